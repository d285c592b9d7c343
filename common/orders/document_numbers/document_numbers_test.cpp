/*
 * Checks GetTranNo against real tables of a temporary company: which number comes out, and what
 * the series row holds afterwards. Most tests set series keys and orders first, draw through a
 * helper that runs the call as a program of its own would, and compare buffer, result and screen
 * text. Others set two processes against one series, or hold the series row locked from outside to
 * see how a run with and without a clerk reacts. Each test starts from SetUp, because the tables
 * are shared by all of them.
 */
#include "common/orders/document_numbers/document_numbers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

// Calls temp_company() while the program starts, ahead of the first test.
TempCompanyEnvironment* const company = temp_company();

// Makes a number taken. Callers pass it blank-padded to ten characters, "CN" included for a credit
// note, which is the form GetTranNo looks up.
void add_order(const char* number) {
    ophead_row r{};
    field_set(r.order_number, number);
    put_row("op/ophead.m", r);
}


// GetTranNo on the company opened afresh, as a program starts (the system
// keys read are kept for the company open), on an open ophead.m; the
// buffer afterwards, the result and what the screen showed.
struct draw {
    // 99 is no result of GetTranNo, so it shows that the run ended before it wrote its answer.
    int result = 99;
    std::string number;
    std::string shown;
};

draw draw_number(int type, const char* prefix, int cycle = 0) {
    const std::string out = (temp_company()->root() / "drawn").string();
    // An answer left by an earlier draw must not be read as this one's if the run stops early.
    std::remove(out.c_str());
    const child_result r = in_process([&] {
        if (cycle) tran_series_cycle_set(cycle);
        const int h = dbi_open("op/ophead.m", 1, 0, 1);
        char buffer[TRAN_NUMBER_SIZE] = {};
        std::snprintf(buffer, sizeof buffer, "%s", prefix);
        const int result = GetTranNo(h, type, buffer);
        FILE* f = std::fopen(out.c_str(), "w");
        // Result and buffer are parted by a bar, as in "0|A000124   "; the number keeps its
        // trailing blanks, so the tests compare the full width.
        std::fprintf(f, "%d|%s", result, buffer);
        std::fclose(f);
        if (h >= 0) dbi_close(h, 0);
        // The cycle length is a process-wide setting; 0 brings back the full cycle for later
        // draws.
        tran_series_cycle_set(0);
    }, "ENTER\n");
    draw d;
    d.shown = r.transcript;
    const std::string text = slurp(out);
    const size_t bar = text.find('|');
    if (bar != std::string::npos) {
        d.result = std::stoi(text.substr(0, bar));
        d.number = text.substr(bar + 1);
    }
    return d;
}

class DocumentNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("op/ophead.m");
        // Includes the prefixed series the cases use. A key that a new case sets belongs in this
        // list too, or its value would carry over into the cases after it.
        for (const char* k : {"OPPREFIX", "OPPSTPREFX", "OPLASTINO", "OPLASTORD", "OPLASTSORD", "OPLASTQUOT",
                              "OPLASTCR", "OPLASTAOR", "OPLASTABOR", "OPLASTAIN", "OPLAST'OR"})
            set_key(k, nullptr);
    }
};

TEST_F(DocumentNumbers, NextNumberOfEachSeries) {
    // One draw: keys and orders are put in place first, then type and prefix go to GetTranNo. The
    // number is expected at its full ten characters, the series value as six digits.
    struct number_case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        std::vector<const char*> orders;
        int type;
        const char* prefix;
        const char* number;
        const char* series;        // the key written back
        const char* series_value;  // its value afterwards
    };
    // Two traces: with OPLASTINO blank and OPLASTORD at 000200, the search starts at 201, finds it
    // taken by an order and returns 202, written to OPLASTORD. With OPLASTINO at 000123 and
    // OPLASTORD at 000124, 124 is skipped although no order carries it, because it is the last
    // order number, and 125 is given out.
    const number_case cases[] = {
        {"the series wraps after 999999", {{"OPLASTORD", "999999"}}, {}, TRAN_ORDER, "", "000001    ", "OPLASTORD",
         "000001"},
        {"a taken number is passed over", {{"OPLASTSORD", "000041"}}, {"000042    "}, TRAN_STANDARD_ORDER, "",
         "000043    ", "OPLASTSORD", "000043"},
        {"one-character prefix", {{"OPPREFIX", "Y"}, {"OPLASTAOR", "000123"}}, {}, TRAN_ORDER, "A", "A000124   ",
         "OPLASTAOR", "000124"},
        {"two-character prefix", {{"OPPREFIX", "Y"}, {"OPLASTABOR", "000123"}}, {}, TRAN_ORDER, "AB", "AB000124  ",
         "OPLASTABOR", "000124"},
        {"prefixes not kept: the plain series", {{"OPLASTQUOT", "000123"}}, {}, TRAN_QUOTATION, "A", "000124    ",
         "OPLASTQUOT", "000124"},
        {"credit note: its CN number is taken",
         {{"OPLASTINO", "000123"}},
         {"CN000124  "},
         TRAN_CREDIT_NOTE,
         "",
         "000125    ",
         "OPLASTINO",
         "000125"},
        {"credit note without OPPSTPREFX: no prefix",
         {{"OPPREFIX", "Y"}, {"OPLASTINO", "000010"}},
         {},
         TRAN_CREDIT_NOTE,
         "A",
         "000011    ",
         "OPLASTINO",
         "000011"},
        {"credit note with OPPSTPREFX: the prefixed series and CN candidate",
         {{"OPPREFIX", "Y"}, {"OPPSTPREFX", "YES"}, {"OPLASTAIN", "000010"}},
         {"CNA000011 "},
         TRAN_CREDIT_NOTE,
         "A",
         "A000012   ",
         "OPLASTAIN",
         "000012"},
        {"direct invoice skips the last order number",
         {{"OPLASTINO", "000123"}, {"OPLASTORD", "000124"}},
         {},
         TRAN_DIRECT_INVOICE,
         "",
         "000125    ",
         "OPLASTINO",
         "000125"},
        {"blank invoice series goes on with the orders",
         {{"OPLASTINO", " "}, {"OPLASTORD", "000200"}},
         {"000201    "},
         TRAN_DIRECT_INVOICE,
         "",
         "000202    ",
         "OPLASTORD",
         "000202"},
        {"the CR series", {{"OPLASTCR", "000007"}}, {}, TRAN_CR, "", "000008    ", "OPLASTCR", "000008"},
        {"a prefix with a quote names its own series",
         {{"OPPREFIX", "Y"}, {"OPLAST'OR", "000005"}, {"OPLASTORD", "000500"}},
         {"'000006   "},
         TRAN_ORDER,
         "'",
         "'000007   ",
         "OPLAST'OR",
         "000007"},
    };
    for (const number_case& c : cases) {
        // The fixture runs SetUp once per test, not per case, so each case clears the orders and
        // keys of the one before.
        SetUp();
        for (const auto& [k, v] : c.keys) set_key(k, v);
        for (const char* o : c.orders) add_order(o);
        const draw d = draw_number(c.type, c.prefix);
        EXPECT_EQ(d.result, 0) << c.what << "\n" << d.shown;
        EXPECT_EQ(d.number, c.number) << c.what;
        EXPECT_EQ(key_value(c.series), c.series_value) << c.what;
    }
}

TEST_F(DocumentNumbers, RefusalsWriteNothing) {
    set_key("OPPREFIX", "Y");
    set_key("OPLASTORD", "000050");
    // Prefix "A" with the standard order suffix "SO" asks for OPLASTASO, which this test does not
    // set; the plain series is not used in its place.
    draw d = draw_number(TRAN_STANDARD_ORDER, "A");
    EXPECT_EQ(d.result, -1);
    EXPECT_EQ(d.number, "A") << "the buffer keeps the prefix";
    EXPECT_NE(d.shown.find("System key OPLASTASO is missing"), std::string::npos) << d.shown;

    // Type 2 is none of the series types, so it is refused before any series is read.
    d = draw_number(2, "");
    EXPECT_EQ(d.result, -1);
    EXPECT_NE(d.shown.find("Transaction type 2 is not a document series"), std::string::npos) << d.shown;

    // Every number of the (shortened) cycle taken: the search stops.
    set_key("OPLASTQUOT", "000000");
    for (const char* o : {"000001    ", "000002    ", "000003    ", "000004    ", "000005    "}) add_order(o);
    // From 000000 the five tries are 1 to 5, all taken. The series row is therefore not rewritten
    // and keeps 000000, checked below. OPPREFIX is still set, but a blank prefix leads to the
    // plain key.
    d = draw_number(TRAN_QUOTATION, "", 5);
    EXPECT_EQ(d.result, -1);
    EXPECT_NE(d.shown.find("OPLASTQUOT"), std::string::npos) << d.shown;
    EXPECT_EQ(key_value("OPLASTQUOT"), "000000");
    EXPECT_EQ(key_value("OPLASTORD"), "000050");
}

// Two processes without a clerk draw from one series at once; each writes
// an order under every number it gets, as the order programs do.
TEST_F(DocumentNumbers, TwoProcessesGetDistinctNumbers) {
    set_key("OPLASTORD", "000100");
    const std::string out = (temp_company()->root() / "parallel").string();
    std::remove(out.c_str());
    at_once(2, [&](int) {
        _testing = 0;  // a run without a user: waits a second between tries
        // With SLEEP set the tries would follow at once, and the waits between them are part of
        // what this test runs.
        unsetenv("SLEEP");
        const int h = dbi_open("op/ophead.m", 1, 0, 1);
        for (int i = 0; i < 5; ++i) {
            char buffer[TRAN_NUMBER_SIZE] = {};
            // A failed draw ends this process's run early, which also leaves fewer than ten lines
            // in the file.
            if (GetTranNo(h, TRAN_ORDER, buffer) != 0) {
                std::fprintf(stderr, "GetTranNo: errcode %d %s\n", errcode, dbi_errmsg());
                return 3;
            }
            ophead_row r{};
            field_set(r.order_number, buffer);
            dbi_write(h, &r, sizeof r, 0);
            // Opened for append and closed again for each number, so that both processes add to
            // one file.
            FILE* f = std::fopen(out.c_str(), "a");
            std::fprintf(f, "%s\n", buffer);
            std::fclose(f);
        }
        dbi_close(h, 0);
        return 0;
    });
    // The set drops repeated lines while count does not, so a number given out twice would show as
    // 10 lines but fewer than 10 entries.
    std::set<std::string> numbers;
    FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[64];
    int count = 0;
    while (std::fgets(line, sizeof line, f)) {
        numbers.insert(line);
        ++count;
    }
    std::fclose(f);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(numbers.size(), 10u) << "every number given out once";
    // Twice five draws from 000100 with no number taken beforehand: each moves the series on by
    // one, so no number was lost either.
    EXPECT_EQ(key_value("OPLASTORD"), "000110");
}

}  // namespace

namespace {

// The run-log sink below captures nothing, so it needs a place outside itself to put its lines;
// the test reads them here after the run.
std::vector<std::string>& logged() {
    static std::vector<std::string> lines;
    return lines;
}

// A clerk is asked again for as long as the series is held; each answer
// tries once more (the script's end stops the test's clerk).
TEST_F(DocumentNumbers, HeldSeriesAsksTheClerk) {
    set_key("OPLASTORD", "000100");
    with_row_locked("sysdir.m", "OPLASTORD", [] {
        const child_result r = in_child(
            [] {
                const int h = dbi_open("op/ophead.m", 1, 0, 1);
                char buffer[TRAN_NUMBER_SIZE] = {};
                GetTranNo(h, TRAN_ORDER, buffer);
            },
            "ENTER\nENTER\n");
        // The run is stopped while it waits at the third popup, so GetTranNo does not return and
        // the status is not 0.
        EXPECT_NE(r.status, 0);
        size_t asked = 0;
        const std::string text = "POPUP system_key_locked (\"OPLASTORD\")";
        // Each search starts one character after the last hit, so every popup is counted once.
        for (size_t at = r.transcript.find(text); at != std::string::npos; at = r.transcript.find(text, at + 1))
            ++asked;
        EXPECT_EQ(asked, 3u) << "two answered, the third waiting\n" << r.transcript;
    });
    // The clerk's answers only repeat the read; nothing was stored while the row was held.
    EXPECT_EQ(key_value("OPLASTORD"), "000100");
}

// A run without a user gives up on a series another process holds, with a
// run-log line naming the key, and writes nothing.
TEST_F(DocumentNumbers, HeldSeriesEndsARunWithoutAUser) {
    set_key("OPLASTORD", "000100");
    with_row_locked("sysdir.m", "OPLASTORD", [] {
        // The list is static, so lines from an earlier run are dropped before the count below.
        logged().clear();
        EXPECT_EQ(in_process([] {
                      _testing = 0;
                      setenv("SLEEP", "1", 1);  // the tries follow at once
                      set_runlog_sink([](std::string_view line) { logged().emplace_back(line); });
                      const int h = dbi_open("op/ophead.m", 1, 0, 1);
                      char buffer[TRAN_NUMBER_SIZE] = {};
                      // The wait ends with LOCKED, which series_read turns into -1 before any
                      // number is searched.
                      EXPECT_EQ(GetTranNo(h, TRAN_ORDER, buffer), -1);
                      // The sink and SLEEP are process-wide, so both are put back before the run
                      // ends.
                      set_runlog_sink(nullptr);
                      unsetenv("SLEEP");
                  }).status,
                  0);
        // One line in all: the run log is written on giving up, not at each try. ASSERT is needed
        // because the next line takes the first element.
        ASSERT_EQ(logged().size(), 1u);
        EXPECT_NE(logged()[0].find("OPLASTORD"), std::string::npos) << logged()[0];
    });
    EXPECT_EQ(key_value("OPLASTORD"), "000100");
}

}  // namespace
