#include "common/orders/document_numbers/order_numbering.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/orders/document_numbers/document_numbers.h"
#include "common/orders/order_extras/order_extras.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

void add_order(const char* number) {
    ophead_row r{};
    field_set(r.order_number, number);
    put_row("op/ophead.m", r);
}

// What a call on the company opened afresh, as a program starts (the
// system keys read are kept for the company open), gave: its result, the
// number buffer afterwards and the screen.
struct outcome {
    int result = 99;
    std::string number;
    std::string shown;
};

// Runs call(handle of ophead.m, number buffer) on the company opened
// afresh; the buffer starts as start. A call whose clerk is asked until
// the script ends (a series another process holds) runs in a child
// instead (here false): the script's end ends the process.
outcome run(const std::function<int(int, char*)>& call, const char* start, const std::string& script = "ENTER\n",
            bool here = true) {
    const std::string out = (temp_company()->root() / "numbered").string();
    std::remove(out.c_str());
    const auto body = [&] {
        const int h = dbi_open("op/ophead.m", 1, 0, 1);
        char buffer[OP_NUMBER_SIZE + 8] = {};
        std::snprintf(buffer, OP_NUMBER_SIZE, "%s", start);
        const int result = call(h, buffer);
        FILE* f = std::fopen(out.c_str(), "w");
        std::fprintf(f, "%d|%s", result, buffer);
        std::fclose(f);
        if (h >= 0) dbi_close(h, 0);
    };
    const child_result r = here ? in_process(body, script) : in_child(body, script);
    outcome o;
    o.shown = r.transcript;
    const std::string text = slurp(out);
    const size_t bar = text.find('|');
    if (bar != std::string::npos) {
        o.result = std::stoi(text.substr(0, bar));
        o.number = text.substr(bar + 1);
    }
    return o;
}

outcome next_number(const char* kind, const char* typed, int cycle = 0) {
    return run(
        [&](int h, char* buffer) {
            if (cycle) tran_series_cycle_set(cycle);
            const int result = op_next_number(h, kind, buffer);
            tran_series_cycle_set(0);
            return result;
        },
        typed);
}

class OrderNumbering : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("op/ophead.m");
        for (const char* k : {"OPPREFIX", "OPPSTPREFX", "OPLASTINO", "OPLASTORD", "OPLASTSORD", "OPLASTQUOT",
                              "OPLASTAOR", "OPLASTABOR", "OPLASTAIN", "OPLASTABIN", "OPLASTABQU", "OPBKORDLIM",
                              "OPBCKOVRDE"})
            set_key(k, nullptr);
    }
};

TEST_F(OrderNumbering, NextNumberOfEachSeries) {
    struct number_case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        std::vector<const char*> orders;
        const char* kind;
        const char* typed;
        const char* number;
        const char* series;
        const char* series_value;
    };
    const number_case cases[] = {
        {"counts up", {{"OPLASTORD", "999998"}}, {}, "", "", "999999    ", "OPLASTORD", "999999"},
        {"wraps after 999999", {{"OPLASTORD", "999999"}}, {}, "", "", "000001    ", "OPLASTORD", "000001"},
        {"an order passes over the last invoice number",
         {{"OPLASTORD", "000041"}, {"OPLASTINO", "000042"}}, {}, "", "", "000043    ", "OPLASTORD", "000043"},
        {"a quotation may take it",
         {{"OPLASTQUOT", "000041"}, {"OPLASTINO", "000042"}}, {}, "Q", "", "000042    ", "OPLASTQUOT", "000042"},
        {"a standard order has its own series", {{"OPLASTSORD", "000007"}, {"OPLASTORD", "000500"}}, {}, "S", "",
         "000008    ", "OPLASTSORD", "000008"},
        {"an existing order is passed over; the key keeps the number given",
         {{"OPLASTORD", "000042"}}, {"000043    "}, "", "", "000044    ", "OPLASTORD", "000044"},
        {"two-character prefix from what was typed",
         {{"OPPREFIX", "Y"}, {"OPLASTABOR", "000123"}}, {}, "", "AB123", "AB000124  ", "OPLASTABOR", "000124"},
        {"one-character prefix", {{"OPPREFIX", "Y"}, {"OPLASTAOR", "000009"}}, {}, "", "A", "A000010   ",
         "OPLASTAOR", "000010"},
        {"a prefixed quotation series", {{"OPPREFIX", "Y"}, {"OPLASTABQU", "000001"}}, {}, "Q", "AB",
         "AB000002  ", "OPLASTABQU", "000002"},
        {"prefixes not in use: the plain series", {{"OPLASTORD", "000005"}}, {}, "", "AB123", "000006    ",
         "OPLASTORD", "000006"},
        {"blank typed number with prefixes in use: the plain series",
         {{"OPPREFIX", "Y"}, {"OPLASTORD", "000005"}}, {}, "", "", "000006    ", "OPLASTORD", "000006"},
    };
    for (const number_case& c : cases) {
        SetUp();
        for (const auto& [k, v] : c.keys) set_key(k, v);
        for (const char* o : c.orders) add_order(o);
        const outcome o = next_number(c.kind, c.typed);
        EXPECT_EQ(o.result, 0) << c.what << "\n" << o.shown;
        EXPECT_EQ(o.number, c.number) << c.what;
        EXPECT_EQ(key_value(c.series), c.series_value) << c.what;
    }
}

TEST_F(OrderNumbering, RefusalsWriteNothing) {
    set_key("OPPREFIX", "Y");
    set_key("OPLASTORD", "000050");
    outcome o = next_number("", "ZZ1");
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.number, "ZZ1") << "the typed number stays";
    EXPECT_NE(o.shown.find("POPUP system_key_missing (\"OPLASTZZOR\")"), std::string::npos) << o.shown;

    // Every number of the (shortened) cycle taken: the search stops.
    set_key("OPPREFIX", nullptr);
    set_key("OPLASTORD", "000000");
    for (const char* n : {"000001    ", "000002    ", "000003    ", "000004    ", "000005    "}) add_order(n);
    o = next_number("", "", 5);
    EXPECT_EQ(o.result, -1);
    EXPECT_NE(o.shown.find("POPUP numbers_exhausted (\"OPLASTORD\")"), std::string::npos) << o.shown;
    EXPECT_EQ(key_value("OPLASTORD"), "000000");
}

// The series row held by another user: the clerk is asked at each answer
// and nothing is written.
TEST_F(OrderNumbering, HeldSeriesAsksTheClerk) {
    set_key("OPLASTORD", "000100");
    with_row_locked("sysdir.m", "OPLASTORD", [] {
        const outcome o = run([](int h, char* b) { return op_next_number(h, "", b); }, "", "ENTER\n", false);
        EXPECT_NE(o.shown.find("POPUP system_key_locked (\"OPLASTORD\")"), std::string::npos) << o.shown;
    });
    EXPECT_EQ(key_value("OPLASTORD"), "000100");
}

// Two clerks pressing F6 at once get numbers of their own; the key ends at
// the higher.
TEST_F(OrderNumbering, TwoProcessesGetDistinctNumbers) {
    set_key("OPLASTORD", "000200");
    const std::string out = (temp_company()->root() / "parallel").string();
    std::remove(out.c_str());
    at_once(2, [&](int) {
        const int h = dbi_open("op/ophead.m", 1, 0, 1);
        for (int i = 0; i < 6; ++i) {
            char buffer[OP_NUMBER_SIZE] = {};
            if (op_next_number(h, "", buffer) != 0) return 3;
            FILE* f = std::fopen(out.c_str(), "a");
            std::fprintf(f, "%s\n", buffer);
            std::fclose(f);
        }
        dbi_close(h, 0);
        return 0;
    });
    std::set<std::string> numbers;
    int count = 0;
    std::string text = slurp(out);
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1, ++count)
        numbers.insert(text.substr(at, nl - at));
    EXPECT_EQ(count, 12);
    EXPECT_EQ(numbers.size(), 12u);
    EXPECT_EQ(*numbers.rbegin(), "000212    ");
    EXPECT_EQ(key_value("OPLASTORD"), "000212");
}

// A clerk's store of the series answered LOCKED because another writer,
// holding the store's write lock, waits for the series row this clerk
// holds: the row is given way, read again after the other's commit, and
// the number follows the other's. Before, the clerk was
// told "system_key_not_written" and got no number. Every way of taking an
// order number gives way alike.
TEST_F(OrderNumbering, AStoreAnotherWriterWaitsForGivesWayAndNumbersAfterIt) {
    const std::pair<const char*, std::function<int(int, char*)>> takers[] = {
        {"order entry", [](int h, char* b) { return op_next_number(h, "", b); }},
        {"document numbers", [](int h, char* b) { return GetTranNo(h, TRAN_ORDER, b); }},
        {"order extras", [](int h, char* b) { return opplus_next_order_number(h, "O", b); }},
    };
    for (const auto& [name, take] : takers) {
        SCOPED_TRACE(name);
        set_key("OPLASTORD", "000200");
        set_key("OPLASTQUOT", "000001");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        dbi_shutdown();
        std::fflush(nullptr);
        const pid_t other = fork();
        if (other == 0) {
            close(ready[0]);
            db_company_open("t1");
            const int h = dbi_open("sysdir.m", 1, 0, 1);
            sysdir_rec row{};
            char key[13] = "OPLASTQUOT";
            if (h < 0 || dbi_beginx() < 0 || dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) < 0) _exit(2);
            field_set(row.value, "000002");
            if (dbi_rewrt(h, &row, sizeof row, 0) < 0) _exit(3);
            if (write(ready[1], "y", 1) != 1) _exit(4);
            // The clerk has read the series by now and waits for its store.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Waits in line for the clerk's row, as the programs do.
            std::snprintf(key, sizeof key, "OPLASTORD");
            if (dbi_read_wait(h, DBI_EQUAL, key, 1, &row, sizeof row, 10000) < 0) _exit(5);
            field_set(row.value, "000500");
            if (dbi_rewrt(h, &row, sizeof row, 0) < 0 || dbi_commitx() < 0) _exit(6);
            dbi_unlock(h, 0);
            _exit(0);
        }
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        db_company_open("t1");
        // While the other writer holds the series the clerk is asked to wait.
        std::string answers;
        for (int i = 0; i < 200000; ++i) answers += "ENTER\n";
        const outcome o = run(take, "", answers, false);
        int status = 0;
        waitpid(other, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(o.result, 0) << o.shown;
        EXPECT_EQ(o.shown.find("system_key_not_written"), std::string::npos) << o.shown;
        // On the server the two writes never wait for each other: the other
        // writer waits for the clerk's row instead and writes after it.
        db_backend backend = db_backend::native;
        if (db_backend_default(backend) && backend == db_backend::postgres) {
            EXPECT_EQ(o.number, "000201    ");
            EXPECT_EQ(key_value("OPLASTORD"), "000500");
        } else {
            EXPECT_EQ(o.number, "000501    ");
            EXPECT_EQ(key_value("OPLASTORD"), "000501");
        }
    }
}

TEST_F(OrderNumbering, PrefixOfAnExistingNumber) {
    struct prefix_case {
        std::vector<const char*> keys;
        const char* number;
        const char* mode;
        const char* prefix;
    };
    const prefix_case cases[] = {
        {{"OPLASTABOR", "OPLASTAOR"}, "AB000123", "O", "AB"},
        {{"OPLASTAOR"}, "AB000123", "O", "A"},
        {{}, "AB000123", "O", ""},
        {{"OPLASTABOR"}, "AB000123", "I", ""},
        {{"OPLASTABIN"}, "AB000123", "I", "AB"},
        {{"OPLASTABIN", "OPPSTPREFX"}, "CNAB000123", "C", "AB"},
        {{"OPLASTABIN"}, "CNAB000123", "C", ""},  // OPPSTPREFX not YES
    };
    for (const prefix_case& c : cases) {
        SetUp();
        set_key("OPPREFIX", "Y");
        for (const char* k : c.keys) set_key(k, std::string(k) == "OPPSTPREFX" ? "YES" : "000001");
        const outcome o = run(
            [&](int, char* b) {
                std::snprintf(b, OP_NUMBER_SIZE, "%s", op_last_number_keys(c.number, c.mode));
                return 0;
            },
            "");
        EXPECT_EQ(o.number, c.prefix) << c.number << " mode " << c.mode;
    }
    // Prefixes not in use: never a prefix.
    SetUp();
    set_key("OPLASTABOR", "000001");
    EXPECT_EQ(run([](int, char* b) {
                  std::snprintf(b, OP_NUMBER_SIZE, "%s", op_last_number_keys("AB000123", "O"));
                  return 0;
              }, "").number,
              "");
}

// The first number a back order of original tries.
outcome first_backorder(const char* original) {
    return run(
        [&](int h, char* b) {
            opback_numbering state;
            return opback_number_first(&state, h, original, b);
        },
        "");
}

TEST_F(OrderNumbering, BackOrderNumbers) {
    struct back_case {
        const char* limit;     // OPBKORDLIM, null for none
        const char* override;  // OPBCKOVRDE
        const char* original;
        int result;
        const char* number;
        const char* shown;
    };
    const back_case cases[] = {
        {"9", nullptr, "12345678", 0, "12345678/1", ""},
        {"9", nullptr, "000123/3", 0, "000123/4  ", ""},
        {"9", nullptr, "000123/9", 0, "000301    ", ""},  // the limit reached: a fresh number
        {"9", nullptr, "A1", 0, "A1/1      ", ""},
        {"-5", nullptr, "000123/8", 0, "000123/9  ", ""},  // taken as 9
        {"-5", nullptr, "000123/9", 0, "000301    ", ""},
        {"150", nullptr, "000123/98", 0, "000123/99 ", ""},  // taken as 99
        {"150", nullptr, "000123/99", 0, "000301    ", ""},
        {"0", nullptr, "000123", 0, "000301    ", ""},  // every back order a fresh number
        {"9", nullptr, "123456789", -1, "", "POPUP ord_no_too_big"},
        {"9", "YES", "123456789", 0, "12345678/1", ""},
        {"99", nullptr, "12345678/9", -1, "", "POPUP ord_no_too_big"},  // 12345678/10 is too long
    };
    for (const back_case& c : cases) {
        SetUp();
        set_key("OPLASTORD", "000300");
        if (c.limit) set_key("OPBKORDLIM", c.limit);
        if (c.override) set_key("OPBCKOVRDE", c.override);
        const outcome o = first_backorder(c.original);
        EXPECT_EQ(o.result, c.result) << c.original << " limit " << c.limit << "\n" << o.shown;
        if (c.result == 0) { EXPECT_EQ(o.number, c.number) << c.original << " limit " << c.limit; }
        if (*c.shown) { EXPECT_NE(o.shown.find(c.shown), std::string::npos) << c.original << "\n" << o.shown; }
    }
}

// The writes of the back-order headers meet taken numbers: the suffix is
// raised while below the limit, then fresh numbers are drawn.
TEST_F(OrderNumbering, BackOrderNumberAfterATakenOne) {
    set_key("OPBKORDLIM", "3");
    set_key("OPLASTORD", "000500");
    for (const char* n : {"000123/2  ", "000123/3  ", "000501    "}) add_order(n);
    const std::string out = (temp_company()->root() / "tried").string();
    std::remove(out.c_str());
    run(
        [&](int h, char* b) {
            opback_numbering state;
            std::string tried;
            int result = opback_number_first(&state, h, "000123/1", b);
            // Write as the back-order run does, until a number is free.
            for (int i = 0; result == 0 && i < 10; ++i) {
                tried += std::string(b) + "|";
                ophead_row row{};
                field_set(row.order_number, b);
                if (dbi_write(h, &row, sizeof row, 0) != DUPLICATE) break;
                result = opback_number_next(&state, b);
            }
            FILE* f = std::fopen(out.c_str(), "w");
            std::fprintf(f, "%s", tried.c_str());
            std::fclose(f);
            return result;
        },
        "");
    EXPECT_EQ(slurp(out), "000123/2  |000123/3  |000502    |");
    EXPECT_EQ(key_value("OPLASTORD"), "000502");
}

TEST_F(OrderNumbering, FreshBackOrderNumberKeepsThePrefix) {
    set_key("OPPREFIX", "Y");
    set_key("OPLASTABOR", "000010");
    outcome o = run([](int h, char* b) { return opback_new_number(h, b, 1, "AB000004/2"); }, "");
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.number, "AB000011  ");
    // A series that cannot be read: "no_more_numbers" when asked to report.
    o = run([](int h, char* b) { return opback_new_number(h, b, 1, "CD000004"); }, "", "ENTER\nENTER\n");
    EXPECT_EQ(o.result, 0);
    EXPECT_NE(o.shown.find("POPUP no_more_numbers"), std::string::npos) << o.shown;
}

}  // namespace
