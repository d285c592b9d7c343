// Purchase order numbers from POLASTORD and the commitment rows of lines.
#include "common/purchasing/po_numbers/po_numbers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/po_numbers.h"
#include "tables/purchase_orders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

void add_order(const char* number, const char* co = "t1") {
    pohead_row r{};
    field_set(r.order_no, number);
    const std::string path = co == std::string("t1") ? "po/pohead.m" : std::string("../") + co + "/po/pohead.m";
    put_row(path.c_str(), r);
}

struct taken {
    int result = 99;
    std::string number;
    std::string shown;
};

// po_number_next_company on the company opened afresh (system keys are
// read once for the company open), with cycle numbers in the series when
// given.
taken take(const char* pl_company, int cycle = 0, const std::string& script = "ENTER\n") {
    const std::string out = (temp_company()->root() / "taken").string();
    std::remove(out.c_str());
    const child_result r = in_process(
        [&] {
            if (cycle) po_number_cycle_set(cycle);
            const int h = dbi_open("po/pohead.m", 0, 0, 0);
            char number[PO_NUMBER_LEN + 1] = "junk";
            const int result = po_number_next_company(pl_company, number, h);
            FILE* f = std::fopen(out.c_str(), "w");
            std::fprintf(f, "%d|%s", result, number);
            std::fclose(f);
            po_number_cycle_set(0);
        },
        script);
    taken t;
    t.shown = r.transcript;
    const std::string text = slurp(out);
    const size_t bar = text.find('|');
    if (bar != std::string::npos) {
        t.result = std::stoi(text.substr(0, bar));
        t.number = text.substr(bar + 1);
    }
    return t;
}

// The raw value of POLASTORD: its 31 characters and the NUL after them.
std::string stored_raw() {
    const int h = dbi_open("sysdir.m", 0, 0, 0);
    sysdir_rec row{};
    char key[16] = "POLASTORD";
    const bool found = h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    if (h >= 0) dbi_close(h, 0);
    return found ? std::string(row.value, sizeof row.value) : "<missing>";
}

class PoNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("po/pohead.m");
        set_key("POPLMULTI", nullptr);
        set_key("POLASTORD", "000041");
        set_projects({});
    }
};

TEST_F(PoNumbers, NextNumberPassesOrdersInUseAndWraps) {
    const struct {
        const char* stored;
        const char* in_use;
        const char* number;
        const char* kept;
    } cases[] = {
        {"000041", "", "000042    ", "000042"},
        {"000041", "000042    ", "000043    ", "000043"},
        {"999999", "", "000001    ", "000001"},
        {"999998", "999999    ", "000001    ", "000001"},
    };
    for (const auto& c : cases) {
        clear_table("po/pohead.m");
        if (*c.in_use) add_order(c.in_use);
        set_key("POLASTORD", c.stored);
        const taken t = take("");
        EXPECT_EQ(t.result, 1) << c.stored << t.shown;
        EXPECT_EQ(t.number, c.number) << c.stored;
        EXPECT_EQ(stored_raw(), std::string(c.kept) + std::string(25, ' ') + '\0') << c.stored;
    }
}

// Per purchase-ledger company: the key of that company is counted and the
// number carries the company's two letters; without POPLMULTI the company
// given changes nothing.
TEST_F(PoNumbers, PerCompanyNumbersTakeTheCompanysKey) {
    static bool made = false;
    if (!made) {
        ASSERT_EQ(db_company_create("AB", "Second company"), 0) << dbi_errmsg();
        db_company_open("t1");
        made = true;
    }
    set_key("POPLMULTI", "YES");
    {
        const int h = dbi_open("../AB/sysdir.m", 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        sysdir_rec row{};
        char key[16] = "POLASTORD";
        const bool found = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
        field_set(row.key, "POLASTORD");
        field_set(row.value, "000041");
        ASSERT_GE(found ? dbi_rewrt(h, &row, sizeof row, 0) : dbi_write(h, &row, sizeof row, 0), 0) << dbi_errmsg();
        dbi_close(h, 0);
    }
    set_key("POLASTORD", "000500");
    const taken t = take("AB");
    EXPECT_EQ(t.result, 1) << t.shown;
    EXPECT_EQ(t.number, "AB000042  ");
    EXPECT_EQ(key_value("POLASTORD"), "000500") << "the own company's key is not touched";

    set_key("POPLMULTI", nullptr);
    const taken own = take("AB");
    EXPECT_EQ(own.number, "000501    ");
}

// No number: the clerk is told why, the key stays as it was and the
// buffer holds nothing that could be used.
TEST_F(PoNumbers, RefusalsLeaveTheKeyAlone) {
    for (const char* n : {"000001    ", "000002    ", "000003    "}) add_order(n);
    set_key("POLASTORD", "000002");
    const taken full = take("", 3);
    EXPECT_EQ(full.result, 0);
    EXPECT_EQ(full.number, "");
    EXPECT_NE(full.shown.find("POPUP numbers_exhausted (\"POLASTORD\")"), std::string::npos) << full.shown;
    EXPECT_EQ(key_value("POLASTORD"), "000002");

    set_key("POLASTORD", nullptr);
    const taken gone = take("");
    EXPECT_EQ(gone.result, 0);
    EXPECT_EQ(gone.number, "");
    EXPECT_NE(gone.shown.find("POPUP last_gone"), std::string::npos) << gone.shown;
    EXPECT_EQ(key_value("POLASTORD"), "<missing>");
}

std::vector<std::string>& logged() {
    static std::vector<std::string> lines;
    return lines;
}

// A held POLASTORD: a clerk is asked again for each try; a run without a
// clerk gives up with a run-log line naming the key. Nothing changes.
TEST_F(PoNumbers, HeldKeyWaitsForTheClerkOrEndsARun) {
    set_key("POLASTORD", "000100");
    with_row_locked("sysdir.m", "POLASTORD", [] {
        const child_result asked = in_child(
            [] {
                char number[PO_NUMBER_LEN + 1];
                po_number_next_company("", number, -1);
            },
            "ENTER\nENTER\n");
        EXPECT_NE(asked.status, 0) << "the script's end stops the waiting clerk";
        size_t times = 0;
        for (size_t at = asked.transcript.find("POPUP last_lock ("); at != std::string::npos;
             at = asked.transcript.find("POPUP last_lock (", at + 1))
            ++times;
        EXPECT_EQ(times, 3u) << asked.transcript;

        const child_result run = in_child([] {
            _testing = 0;
            setenv("SLEEP", "1", 1);
            set_runlog_sink([](std::string_view line) { logged().emplace_back(line); });
            char number[PO_NUMBER_LEN + 1] = "x";
            EXPECT_EQ(po_number_next_company("", number, -1), 0);
            EXPECT_STREQ(number, "");
            ASSERT_EQ(logged().size(), 1u);
            EXPECT_NE(logged()[0].find("POLASTORD"), std::string::npos) << logged()[0];
        });
        EXPECT_EQ(run.status, 0) << run.transcript;
    });
    EXPECT_EQ(key_value("POLASTORD"), "000100");
}

// Another writer, holding the store, waits for the series row the clerk
// holds: the clerk's store gives way, reads the series again after the
// other's commit and numbers after it. Before, the clerk got no number.
TEST_F(PoNumbers, AStoreAnotherWriterWaitsForGivesWayAndNumbersAfterIt) {
    set_key("POLASTORD", "000200");
    taken t;
    // While the other writer holds the series the clerk is asked to wait.
    std::string answers;
    for (int i = 0; i < 200000; ++i) answers += "ENTER\n";
    with_writer_waiting_for_key("OPLASTQUOT", "POLASTORD", "000500", [&] { t = take("", 0, answers); });
    EXPECT_EQ(t.result, 1) << t.shown;
    if (stores_on_server()) {
        EXPECT_EQ(t.number, "000201    ");
        EXPECT_EQ(key_value("POLASTORD"), "000500");
    } else {
        EXPECT_EQ(t.number, "000501    ");
        EXPECT_EQ(key_value("POLASTORD"), "000501");
    }
}

// An order line of the given key, quantity decimals 2 and unit price.
podet_row order_line(const char* order, int line, double price) {
    podet_row r{};
    char key[15];
    std::snprintf(key, sizeof key, "%-10s%4d", order, line);
    std::memcpy(r.order_no, key, 14);
    field_set(r.trans_unit_dp, "2");
    r.tran_exp_fcost = price;
    return r;
}

podetc_row commit_row(const char* key) {
    podetc_row row{};
    const int h = dbi_open("po/podetc.m", 0, 0, 0);
    char k[16] = {};
    std::snprintf(k, sizeof k, "%s", key);
    if (h >= 0) {
        if (dbi_read(h, DBI_EQUAL, k, 1, 0, &row, sizeof row) < 0) row = podetc_row{};
        dbi_close(h, 0);
    }
    return row;
}

TEST_F(PoNumbers, CommitmentRowIsWrittenOnceAndRewritten) {
    clear_table("po/podetc.m");
    const std::string dir = (temp_company()->root() / "t1" / "po").string() + "/";
    EXPECT_EQ(po_commit_update(dir.c_str(), order_line("000042", 3, 12.5), 2), 1);
    EXPECT_DOUBLE_EQ(commit_row("000042       3").unit_price, 12.5);
    EXPECT_EQ(po_commit_update(dir.c_str(), order_line("000042", 3, 14.25), 2), 1) << "a second creation";
    const podetc_row again = commit_row("000042       3");
    EXPECT_DOUBLE_EQ(again.unit_price, 14.25);
    EXPECT_EQ(std::string(again.commit_ref, sizeof again.commit_ref), std::string(sizeof again.commit_ref, '\0'));

    // A line with goods received, invoiced quantity or posted invoice value
    // gets no row; amounts below the decimals count as none.
    const struct {
        double received, invoiced, posted;
        int result;
    } cases[] = {{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 5, 0}, {0.001, 0, 0.004, 1}};
    int line = 10;
    for (const auto& c : cases) {
        podet_row r = order_line("000043", ++line, 1);
        r.tran_recd_qty = c.received;
        r.tran_inv_qty = c.invoiced;
        r.inv_value_posted = c.posted;
        EXPECT_EQ(po_commit_update(dir.c_str(), r, 2), c.result) << line;
        char key[15];
        std::snprintf(key, sizeof key, "%-10s%4d", "000043", line);
        EXPECT_EQ(commit_row(key).line_key[0] != '\0', c.result == 1) << line;
    }
}

}  // namespace
