// Goods in run as a clerk runs it (vestras vstr_stkgrn under a script) on
// a company of its own: the mode refused, the numbers and their lock, the
// line checks, posting into the stock queue with the last supplier and
// the product-supplier cross reference, value lines of the weighted
// average, and the per-line commit mode with a line rolled back.
#include "stock/goods_in/goods_in.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "common/screens/startup/programs.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/stock/stock_audit/stock_audit.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/db/store.h"
#include "platform/print/print.h"
#include "platform/print/spool.h"
#include "platform/screen/test_programs.h"
#include "records/access/change_faults.h"
#include "records/access/record_access.h"
#include "records/testing/read_back.h"
#include "stock/document_locks/document_locks_test_support.h"
#include "stock/stock_maint/stock_maint_test_support.h"
#include "tables/branches.h"
#include "tables/edition.h"
#include "tables/goods_in.h"
#include "tables/stock_audit.h"
#include "tables/stock_history.h"
#include "tables/stock_product_suppliers.h"
#include "tables/stock_queue.h"
#include "tables/units.h"
#include "tables/works_orders.h"

namespace {

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

using read_back::rows_of;
namespace fs = std::filesystem;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// A company with the stock settings of goods in and the lamps of the
// tests: P1 with nothing on hand, P2 with 50 on hand at 2.00.
struct grn_company : stkcr_company {
    explicit grn_company(bool postgres = false) : stkcr_company(postgres) {
        set_key("STLASTGRN", "00041");
        set_key("STLASTRET", "00000");
        set_key("STLASTPRD", "00000");
        set_key("STQTYDEC", "2");
        set_key("STVALDEC", "2");
        set_key("STMAXVAL", "999999");
        set_key("STLIFOFIFO", "FIFO");
        set_key("STWTAVCOST", "NO");
        // Current-cost valuation puts the cost fields on the line screen,
        // where the scripts type the costs.
        set_key("STGRNVAL", "C");
        set_key("STINSPECT", "NONE");
        set_key("STBATINFO", "NO");
        set_key("STBINCTRL", "NONE");
        set_key("STPRODXREF", "YES");
        set_key("STAUDREP", "YES");
        set_key("BM_INSTAL", "NO");
        set_key("MR_INSTAL", "NO");
        set_key("PL_INSTAL", "NO");
        set_key("SL_INSTAL", "NO");
        add_stock("01", "P1", [](stock_row& r, stock_x&) { field_set(r.unit_code, "EACH"); });
        add_stock("01", "P2", [](stock_row& r, stock_x&) {
            field_set(r.unit_code, "EACH");
            r.units = 50;
            r.standard_cost = 2;
        });
    }
    stkcr_run grn(const std::string& script, const char* type = "G") const {
        return run_entry("vstr_stkgrn", {type}, script);
    }
};

// The header of a new transaction: warehouse 01 and the source.
std::string header(const char* source) { return std::string("TAB\n=01\nTAB\n=") + source + "\nF9\n"; }
// One line: product, quantity, cost (the other cost fields left).
std::string line(const char* product, const char* qty, const char* cost) {
    return std::string("=") + product + "\nTAB\n=" + qty + "\nTAB\n=" + cost + "\n";
}

int layers_of(const char* product) {
    int n = 0;
    for (const stque_row& q : rows_of<stque_row>("st/stque.m"))
        if (std::strncmp(q.stock_key + 2, product, std::strlen(product)) == 0) ++n;
    return n;
}

std::string key_text_of(const char* name) {
    const int h = dbi_open("sysdir.m", 0, 0, 0);
    sysdir_rec row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    if (h >= 0) dbi_close(h, 0);
    return found ? text_of(row.value, sizeof row.value) : "<missing>";
}

std::vector<std::string> audit_keys() {
    std::vector<std::string> out;
    for (const stkaud_row& r : rows_of<stkaud_row>("st/stkaud.m")) out.push_back(text_of(r.audit_key, 10));
    return out;
}

TEST(GoodsIn, AWrongModeEndsTheProgram) {
    grn_company co;
    const stkcr_run r = co.run_entry("vstr_stkgrn", {"X"}, "");
    EXPECT_NE(r.status, 0);
    EXPECT_NE((r.transcript + r.err).find("Goods in takes G"), std::string::npos) << r.transcript << r.err;
}

TEST(GoodsIn, NewNumbersSkipUsedOnesAndAreHeldWhileEntered) {
    grn_company co;
    // G00042 is used already.
    goods_in_page used{};
    std::snprintf(used.key, sizeof used.key, "G000420001");
    co.put_row("st/stkaud.m", &used, sizeof used);
    // F6 gives 00043, held in stlock.m while the header is entered; F1 at
    // the header and F1 at the prompt.
    const stkcr_run r = co.grn("F6\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("transaction = \"00043\""), std::string::npos) << r.transcript;
    // The key keeps 00043; the lock row went at the prompt; nothing written.
    const std::vector<std::string> keys = audit_keys();
    EXPECT_EQ(keys, std::vector<std::string>{"G000420001"});
    EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
    const stkcr_run again = co.grn("F6\nF1\nF1\n");
    EXPECT_NE(again.transcript.find("transaction = \"00044\""), std::string::npos) << again.transcript;
}

class GoodsInHeldNumbers : public stkcr_backend_test {};

// A number taken at another terminal is refused while that terminal's
// program runs; once it was killed (or lost its line) the number is taken
// over at once, told in the run log, entered and let go.
TEST_P(GoodsInHeldNumbers, ANumberIsRefusedOnlyWhileItsHolderRuns) {
    const auto has = [](const std::string& text, const char* part) { return text.find(part) != std::string::npos; };
    const struct {
        const char* what;
        bool killed;
        std::string script;
    } cases[] = {
        {"holder running", false, "=00043\nF9\nF9\nF1\n"},
        {"holder killed", true, "=00043\nF9\n" + header("S001") + line("P1", "10", "2.50") + "F9\nF9\nF1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grn_company co(pg());
        st_doc_lock_holder holder("sm", "G000430001");
        ASSERT_TRUE(holder.held()) << "the other terminal could not take G00043";
        if (c.killed) holder.kill_now();
        const stkcr_run r = co.grn(c.script);
        EXPECT_RAN(r);
        EXPECT_EQ(has(r.transcript, "POPUP record_in_use (\"G000430001\")"), !c.killed) << r.transcript;
        EXPECT_EQ(has(r.log, "G000430001 was held by a terminal that has ended: taken over"), c.killed) << r.log;
        EXPECT_EQ(audit_keys(), c.killed ? std::vector<std::string>{"G000430001"} : std::vector<std::string>{});
        EXPECT_EQ(layers_of("P1"), c.killed ? 1 : 0);
        // The running holder keeps its row; a taken-over one went with the entry.
        EXPECT_EQ(rows_of<stlock_row>("st/stlock.m").size(), c.killed ? 0u : 1u);
    }
}

STKCR_BACKEND_TESTS(GoodsInHeldNumbers);

TEST(GoodsIn, TheLastNumbers) {
    grn_company co;
    co.set_key("STLASTGRN", "99998");
    stkcr_run r = co.grn("F6\nF1\nF1\n");
    EXPECT_NE(r.transcript.find("transaction = \"99999\""), std::string::npos) << r.transcript;
    r = co.grn("F6\nF9\nF1\n");
    EXPECT_NE(r.transcript.find("POPUP syskey_invalid"), std::string::npos) << r.transcript;
}

TEST(GoodsIn, AbandonedEntryLeavesNoPages) {
    grn_company co;
    const stkcr_run r = co.grn("F6\n" + header("S001") + line("P1", "10", "2.50") + "F1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(audit_keys().empty());
    EXPECT_EQ(layers_of("P1"), 0);
}

TEST(GoodsIn, LineChecks) {
    grn_company co;
    struct probe {
        const char* name;
        const char* qty;
        const char* cost;
        const char* popup;
    } cases[] = {
        {"too many decimals", "1.234", "1", "POPUP decimals_invalid"},
        {"letters", "ab", "1", "POPUP qty_not_number"},
        {"letters in the cost", "1", "1x", "POPUP cost_not_number"},
        {"too many decimals in the cost", "1", "1.234", "POPUP decimals_invalid"},
        {"below zero", "-1", "1", "POPUP zero_qty"},
        {"value line without weighted average", "0", "V250", "POPUP zero_qty"},
    };
    for (const probe& c : cases) {
        const stkcr_run r = co.grn("F6\n" + header("S001") + line("P1", c.qty, c.cost) + "F9\nF9\nF1\nF1\n");
        EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.name << "\n" << r.transcript;
        // The refusal stands over the line screen's keys, not those the
        // successor search leaves.
        EXPECT_EQ(r.transcript.find("F6 Successor"), std::string::npos) << c.name << "\n" << r.transcript;
    }
    // Cost and labour together.
    stkcr_run r = co.grn("F6\n" + header("S001") + line("P1", "1", "10") + "TAB\n=2\nF9\nF9\nF1\nF1\n");
    EXPECT_NE(r.transcript.find("POPUP both_not_allowed"), std::string::npos) << r.transcript;
    // STMAXVAL 1000: 5 x 100 on hand and 60 at 9 pass it.
    co.add_stock("01", "P5", [](stock_row& s, stock_x&) {
        field_set(s.unit_code, "EACH");
        s.units = 100;
        s.standard_cost = 5;
    });
    co.set_key("STMAXVAL", "1000");
    r = co.grn("F6\n" + header("S001") + line("P5", "60", "9") + "F9\nF9\nF1\nF1\n");
    EXPECT_NE(r.transcript.find("POPUP excess_value"), std::string::npos) << r.transcript;
    co.set_key("STMAXVAL", "999999");
    // Maximum stock 100 with 90 on hand: 12 more asks, F9 takes it.
    co.add_stock("01", "P6", [](stock_row& s, stock_x&) {
        field_set(s.unit_code, "EACH");
        s.units = 90;
        s.maximum_stock = 100;
    });
    r = co.grn("F6\n" + header("S001") + line("P6", "12", "1") + "F9\nF9\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("the maximum stock level"), std::string::npos) << r.transcript;
    EXPECT_EQ(layers_of("P6"), 1) << r.transcript;
}

// A date that is no date is named at the header and stays to be put right.
TEST(GoodsIn, AnInvalidHeaderDateIsNamedAndKept) {
    grn_company co;
    const stkcr_run r = co.grn("F6\n=31/02/24\nF9\nENTER\nF1\nF1\n");
    EXPECT_RAN(r);
    const size_t told = r.transcript.find("POPUP invalid_date (\"31/02/24\")");
    ASSERT_NE(told, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ main1.date = \"31/02/24\"", told), std::string::npos) << r.transcript;
}

TEST(GoodsIn, PostingAGoodsReceipt) {
    grn_company co;
    const stkcr_run r = co.grn("F6\n" + header("S001") + line("P1", "10", "2.50") + "F9\nF9\nF1\n");
    EXPECT_RAN(r);
    // One layer of 10; the last supplier; the cross reference with the date;
    // the report is due.
    ASSERT_EQ(layers_of("P1"), 1) << r.transcript;
    const auto layers = rows_of<stque_row>("st/stque.m");
    EXPECT_EQ(+layers.front().quantity, 10);
    const auto stock = co.stock("01", "P1");
    ASSERT_TRUE(stock);
    EXPECT_EQ(text_of(stock->last_supplier, 8), "S001");
    EXPECT_EQ(+stock->units, 10);
    const auto xref = rows_of<stkpsx_row>("st/stkpsx.m");
    ASSERT_EQ(xref.size(), 1u);
    EXPECT_EQ(text_of(xref.front().product, 20), "P1");
    EXPECT_EQ(text_of(xref.front().supplier, 8), "S001");
    EXPECT_EQ(text_of(xref.front().last_receipt, 8), "15/01/24");
    const auto pages = rows_of<stkaud_row>("st/stkaud.m");
    ASSERT_EQ(pages.size(), 1u);
    goods_in_page page{};
    std::memcpy(&page, &pages.front(), sizeof page);
    EXPECT_EQ(text_of(page.key, 10), "G000420001");
    EXPECT_EQ(+page.quantity[0], 10);
    EXPECT_EQ(+page.posted_value[0], 0);
    EXPECT_EQ(+page.unit_cost[0], 2.5);
}

TEST(GoodsIn, ABlankSourceWritesNoCrossReference) {
    grn_company co;
    const stkcr_run r = co.grn("F6\nTAB\n=01\nF9\n" + line("P1", "4", "1") + "F9\nF9\nF1\n");
    EXPECT_RAN(r);
    const auto stock = co.stock("01", "P1");
    ASSERT_TRUE(stock);
    EXPECT_EQ(text_of(stock->last_supplier, 8), "NONE");
    EXPECT_TRUE(rows_of<stkpsx_row>("st/stkpsx.m").empty());
}

TEST(GoodsIn, ValueLinesMoveTheWeightedAverage) {
    struct probe {
        double on_hand;
        double cost;
        double parts;
        const char* value;
        double new_cost;
        double posted;
        bool clamp;
    } cases[] = {
        {50, 2, 0, "V100", 4, 100, false},
        {0, 2, 0, "V100", 0, 0, false},
        {50, 4, 1, "V-300", 0, -200, true},
    };
    for (const probe& c : cases) {
        grn_company co;
        co.set_key("STWTAVCOST", "YES");
        co.add_stock("01", "P7", [&](stock_row& s, stock_x&) {
            field_set(s.unit_code, "EACH");
            s.units = c.on_hand;
            s.standard_cost = c.cost;
            s.standard_labour = s.standard_ohead = s.standard_subcon = s.std_mat_cost = c.parts;
        });
        const stkcr_run r =
            co.grn("F6\n" + header("S001") + line("P7", "0", c.value) + "F9\nF9\n" + (c.clamp ? "F9\n" : "") + "F1\n");
        EXPECT_RAN(r);
        const auto stock = co.stock("01", "P7");
        ASSERT_TRUE(stock);
        EXPECT_DOUBLE_EQ(+stock->standard_cost, c.new_cost) << c.value << "\n" << r.transcript;
        const auto pages = rows_of<stkaud_row>("st/stkaud.m");
        ASSERT_EQ(pages.size(), 1u);
        goods_in_page page{};
        std::memcpy(&page, &pages.front(), sizeof page);
        EXPECT_DOUBLE_EQ(+page.posted_value[0], c.posted) << c.value;
        EXPECT_EQ(r.transcript.find("POPUP adj_lt_zero") != std::string::npos, c.clamp) << r.transcript;
        if (c.clamp) {
            EXPECT_EQ(+stock->standard_labour, 0);
            EXPECT_EQ(+stock->standard_ohead, 0);
        }
    }
}

// The receipt double of the per-line tests: the second receipt of a run
// cannot complete, as a receipt that aborts its line's transaction.
int receipts = 0;
double second_rolled_back(char kind, char* module, int handle, stock_row& stock, double qty, fifo_receipt_args& args,
                          stock_movement& move) {
    if (++receipts == 2) {
        dbi_abortx();
        args.error_flag = 1;
        return 0;
    }
    return fifo_in(kind, module, handle, stock, qty, args, move);
}

std::vector<double> layer_quantities(const char* product) {
    std::vector<double> out;
    for (const stque_row& q : rows_of<stque_row>("st/stque.m"))
        if (std::strncmp(q.stock_key + 2, product, std::strlen(product)) == 0) out.push_back(q.quantity);
    return out;
}

TEST(GoodsIn, PerLineCommitLeavesARolledBackLineToPostLater) {
    grn_company co;
    co.set_projects({"DA0651"});
    const std::string next = "TAB\nTAB\nTAB\nTAB\nTAB\n";
    const std::string entry = "F6\n" + header("S001") + line("P1", "1", "1") + next + line("P1", "2", "1") + next +
                              line("P1", "3", "1") + "F9\nF9\n";
    // The rolled-back line is told at the end of the posting.
    const stkcr_run r = co.child(
        [&] {
            setenv("TITLE", "NIGHT RUN", 1);
            receipts = 0;
            st_grn_set_receipt(second_rolled_back);
            const char* values[] = {"G"};
            program_params params{1, values};
            vstr_stkgrn(params);
        },
        entry + "F9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Some lines are not posted"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("unposted[2] = \"*\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.log.find("NIGHT RUN"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("transaction G00042"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("line 2"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("line 1"), std::string::npos) << r.log;
    EXPECT_EQ(layer_quantities("P1"), (std::vector<double>{1, 3}));
    {
        const auto pages = rows_of<stkaud_row>("st/stkaud.m");
        ASSERT_EQ(pages.size(), 1u);
        goods_in_page page{};
        std::memcpy(&page, &pages.front(), sizeof page);
        EXPECT_EQ(+page.quantity[0], 1);
        EXPECT_EQ(+page.quantity[1], 0);
        EXPECT_EQ(+page.quantity[2], 3);
    }
    // A page held by another user while its lines post ends the posting.
    co.with_row_locked("st/stkaud.m", "G000420001", [&] {
        const stkcr_run held = co.grn("=00042\nF9\nF9\nF4\nF9\nF1\n");
        EXPECT_NE(held.status, 0);
        EXPECT_NE((held.transcript + held.err).find("posting ends here"), std::string::npos)
            << held.transcript << held.err;
    });
    EXPECT_EQ(layer_quantities("P1"), (std::vector<double>{1, 3}));
    // The view offers F4, which posts line 2 and nothing else.
    const stkcr_run view = co.grn("=00042\nF9\nF9\nF4\nF1\n");
    EXPECT_RAN(view);
    EXPECT_NE(view.transcript.find("F4 Post the unposted lines"), std::string::npos) << view.transcript;
    EXPECT_EQ(layer_quantities("P1"), (std::vector<double>{1, 3, 2}));
    const auto stock = co.stock("01", "P1");
    ASSERT_TRUE(stock);
    EXPECT_EQ(+stock->units, 6);
    // Nothing is left to post.
    const stkcr_run after = co.grn("=00042\nF9\nF1\nF1\n");
    EXPECT_EQ(after.transcript.find("F4 Post"), std::string::npos) << after.transcript;
}

class GoodsInPerLine : public stkcr_backend_test {};

// In the per-line commit mode each line is its own transaction: a line
// whose stock record or product-supplier cross reference another clerk
// holds waits for it behind the same pop-up before the line writes
// anything, so that no other clerk's writes wait while its clerk reads it.
// Once the row is free the line posts as before.
TEST_P(GoodsInPerLine, AHeldRowIsWaitedForBeforeTheLineWrites) {
    const struct {
        const char* name;
        const char* path;
        const char* popup;
    } cases[] = {
        {"the stock record", "st/stock.m", "POPUP stock_rec_locked"},
        {"the cross reference", "st/stkpsx.m", "POPUP xref_locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co(pg());
        co.set_projects({"DA0651"});
        // The supplier's cross reference of P1 stands from an earlier receipt.
        EXPECT_RAN(co.grn("F6\n" + header("S001") + line("P1", "1", "1") + "F9\nF9\nF1\n"));
        ASSERT_EQ(rows_of<stkpsx_row>("st/stkpsx.m").size(), 1u);
        const fs::path check = fs::path(::testing::TempDir()) / ("grn-per-line-idle-" + std::to_string(getpid()));
        fs::remove(check);
        const std::string entry = "F6\n" + header("S001") + line("P1", "2", "1") + "F9\nF9\n";
        common_test::with_child_holding(
            "sm",
            [&] {
                const int h = dbi_open(c.path, 1, 0, 1);
                char key[64] = {};
                if (h < 0 || dbi_read(h, DBI_FIRST, key, 1, 1, nullptr, 0) < 0) return false;
                return true;
            },
            [&] {
                const common_test::idle_check_scope listed(check.string());
                const stkcr_run held = co.grn(entry + "ENTER\nENTER\n");
                EXPECT_NE(held.transcript.find(c.popup), std::string::npos) << held.transcript;
            },
            "hold the row");
        std::ifstream in(check);
        const std::string listed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(listed, "") << "the clerk waited for the row with the line's writes held";
        fs::remove(check);
        // The line was not posted while the row was held; given again it is.
        EXPECT_EQ(+co.stock("01", "P1")->units, 1);
        EXPECT_RAN(co.grn("=00043\nF9\nF9\nF4\nF1\n"));
        EXPECT_EQ(+co.stock("01", "P1")->units, 3);
    }
}

STKCR_BACKEND_TESTS(GoodsInPerLine);

// A unit of measure with its quantity decimals.
void unit(const grn_company& co, const char* code, const char* decimals) {
    stunitd_row u{};
    field_set(u.unit_code, code);
    field_set(u.description, code);
    field_set(u.no_of_decs, decimals);
    co.put_row("st/stunitd.m", &u, sizeof u);
}

// Sizes S01.. and colours C01.. of the edition, and the family LAMPFM of
// the lamps in warehouse 01 with a product for each size and colour given.
void family(const grn_company& co, const std::vector<std::pair<int, int>>& cells, const char* family_unit = "EACH") {
    for (int n = 1; n <= 12; ++n) {
        opprdsiz_row code{};
        std::snprintf(code.code, sizeof code.code, "S%02d", n);
        std::snprintf(code.sequence, sizeof code.sequence, "%04d", n);
        std::snprintf(code.description, sizeof code.description, "Size %d", n);
        co.put_row("op/opprdsiz.m", &code, sizeof code);
        std::snprintf(code.code, sizeof code.code, "C%02d", n);
        std::snprintf(code.description, sizeof code.description, "Colour %d", n);
        co.put_row("op/opprdcol.m", &code, sizeof code);
    }
    co.add_stock("01", "LAMPFM", [&](stock_row& r, stock_x&) { field_set(r.unit_code, family_unit); });
    unit(co, "EACH", "2");
    for (const auto& [size, colour] : cells) {
        char product[21];
        std::snprintf(product, sizeof product, "LAMPFMS%02dC%02d", size, colour);
        co.add_stock("01", product, [](stock_row& r, stock_x&) { field_set(r.unit_code, "EACH"); });
    }
}

// To the product field of the next line (past the five cost fields).
const std::string NEXT_LINE = "TAB\nTAB\nTAB\nTAB\nTAB\n";

TEST(GoodsIn, AFamilyLineBecomesTheLinesOfItsCells) {
    grn_company co;
    family(co, {{1, 1}, {1, 2}});
    // The family line and F9 open the grid: 2.5 and 0 in the two cells.
    const stkcr_run r = co.grn("F6\n" + header("S001") + "=LAMPFM\nF9\n=2.5\nTAB\n=0\nF9\n" +
                               "F9\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("FORM matrix"), std::string::npos) << r.transcript;
    EXPECT_EQ(layer_quantities("LAMPFMS01C01"), std::vector<double>{2.5}) << r.transcript;
    EXPECT_TRUE(layer_quantities("LAMPFMS01C02").empty());
}

TEST(GoodsIn, TheGridLaysTheLinesOntoThePagesAgain) {
    grn_company co;
    family(co, {{1, 1}, {1, 2}, {1, 3}});
    for (int n = 1; n <= 17; ++n) {
        char product[21];
        std::snprintf(product, sizeof product, "PLAIN%02d", n);
        co.add_stock("01", product, [](stock_row& r, stock_x&) { field_set(r.unit_code, "EACH"); });
    }
    std::string script = "F6\n" + header("S001");
    auto lines = [&](int from, int to) {
        for (int n = from; n <= to; ++n) {
            char product[21];
            std::snprintf(product, sizeof product, "PLAIN%02d", n);
            script += line(product, "1", "1");
            if (n < to) script += NEXT_LINE;
        }
    };
    lines(1, 10);
    script += "F9\nF6\n";  // page 1 stored; page 2
    lines(11, 17);
    script += "F9\nF7\n";  // page 2 stored; back to page 1
    // Line 10 becomes the family; the grid makes three lines.
    for (int f = 1; f < 9 * 7 + 1; ++f) script += "TAB\n";
    script += "=LAMPFM\nTAB\n=\nTAB\n=\nF9\n=1\nTAB\n=2\nTAB\n=3\nF9\n";
    // F9 on page 1: check all pages first, page 2; F9 there posts.
    script += "F9\nF9\nF9\nF9\nF9\nF1\n";
    const stkcr_run r = co.grn(script);
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("POPUP check_all_pages"), std::string::npos) << r.transcript;
    const auto pages = rows_of<stkaud_row>("st/stkaud.m");
    ASSERT_EQ(pages.size(), 2u) << r.transcript;
    goods_in_page p1{}, p2{};
    std::memcpy(&p1, &pages[0], sizeof p1);
    std::memcpy(&p2, &pages[1], sizeof p2);
    EXPECT_EQ(text_of(p1.product[8], 20), "PLAIN09");
    EXPECT_EQ(text_of(p1.product[9], 20), "LAMPFMS01C01");
    EXPECT_EQ(text_of(p2.product[0], 20), "LAMPFMS01C02");
    EXPECT_EQ(text_of(p2.product[1], 20), "LAMPFMS01C03");
    EXPECT_EQ(text_of(p2.product[2], 20), "PLAIN11");
    EXPECT_EQ(text_of(p2.product[8], 20), "PLAIN17");
    EXPECT_EQ(text_of(p2.product[9], 20), "");
    EXPECT_EQ(layer_quantities("LAMPFMS01C03"), std::vector<double>{3});
    EXPECT_EQ(layer_quantities("PLAIN17"), std::vector<double>{1});
}

TEST(GoodsIn, TheProductBrowseFillsNoMoreLinesThanThePageHolds) {
    grn_company co;
    for (const char* p : {"P3", "P4", "P5", "P6"})
        co.add_stock("01", p, [](stock_row& r, stock_x&) { field_set(r.unit_code, "EACH"); });
    co.add_stock("02", "ELSEWHERE");
    // F2 on line 8: four products marked, three taken.
    std::string script = "F6\n" + header("S001");
    for (int f = 1; f < 7 * 7 + 1; ++f) script += "TAB\n";
    script += "F2\nSPACE\nDOWN\nSPACE\nDOWN\nSPACE\nDOWN\nSPACE\nF9\nF9\nF1\nF1\n";
    const stkcr_run r = co.grn(script);
    EXPECT_RAN(r);
    // The page as the browse left it.
    const size_t after = r.transcript.find("FORM main1", r.transcript.rfind("BROWSE"));
    ASSERT_NE(after, std::string::npos) << r.transcript;
    const std::string last = r.transcript.substr(after, r.transcript.find("KEY F1", after) - after);
    EXPECT_NE(last.find("product[8] = \"P1\""), std::string::npos) << last;
    EXPECT_NE(last.find("product[9] = \"P2\""), std::string::npos) << last;
    EXPECT_NE(last.find("product[10] = \"P3\""), std::string::npos) << last;
    EXPECT_EQ(last.find("\"P4\""), std::string::npos) << last;
    EXPECT_NE(r.transcript.find("POPUP browse_select_limit (\"3\")"), std::string::npos);
    EXPECT_EQ(r.transcript.find("ELSEWHERE"), std::string::npos);
}

TEST(GoodsIn, AZeroCostUnderWeightedAverageIsAsked) {
    grn_company co;
    co.set_key("STWTAVCOST", "YES");
    // F1 refuses the line, F8 takes it.
    const stkcr_run r = co.grn("F6\n" + header("S001") + line("P1", "3", "0") + "F9\nF1\nF9\nF8\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(count_of(r.transcript, "POPLIST"), 2) << r.transcript;
    EXPECT_NE(r.transcript.find("has no cost"), std::string::npos) << r.transcript;
    EXPECT_EQ(layer_quantities("P1"), std::vector<double>{3});
}

TEST(GoodsIn, ABlankNumberWalksTheTransactions) {
    grn_company co;
    for (const char* key : {"G000100001", "G000100002", "G000120001", "R000010001"}) {
        goods_in_page p{};
        std::snprintf(p.key, sizeof p.key, "%s", key);
        std::snprintf(p.warehouse, sizeof p.warehouse, "01");
        co.put_row("st/stkaud.m", &p, sizeof p);
    }
    // Enter on a blank number: the next first page of the type.
    const stkcr_run r = co.grn("F9\nF1\n=\nF9\nF1\n=\nF9\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(r.transcript.find("transaction = \"00010\"") < r.transcript.find("transaction = \"00012\""))
        << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP end_file"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("00001\""), std::string::npos) << r.transcript;
}

TEST(GoodsIn, TwoAtOnceGetTheirOwnNumbersAndLayers) {
    grn_company co;
    const fs::path dir = co.dir();
    std::vector<int> pids;
    dbi_shutdown();
    for (const char* product : {"P1", "P2"}) {
        const fs::path script = dir / (std::string("two-") + product + ".script");
        std::ofstream(script) << "F6\n" + header("S001") + line(product, "5", "1") + "F9\nF9\nF1\n";
        std::vector<std::string> env = co.environment();
        env.push_back("VESTRA_SCRIPT=" + script.string());
        env.push_back("VESTRA_TRANSCRIPT=" + (dir / (std::string("two-") + product + ".tr")).string());
        pids.push_back(start_program({stkcr_bundle_path(), "vstr_stkgrn", "G"}, env, dir / "two.err"));
    }
    for (const int pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir / "two.err");
    }
    db_company_open("sm");
    std::vector<std::string> keys = audit_keys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"G000420001", "G000430001"}));
    EXPECT_EQ(layer_quantities("P1"), std::vector<double>{5});
    EXPECT_EQ(layer_quantities("P2"), std::vector<double>{5});
}

// The receipt double of the kill tests: the process dies at the second
// receipt, as a power cut would take it.
double killed_at_second(char kind, char* module, int handle, stock_row& stock, double qty, fifo_receipt_args& args,
                        stock_movement& move) {
    if (++receipts == 2) raise(SIGKILL);
    return fifo_in(kind, module, handle, stock, qty, args, move);
}

const std::string THREE_LINES = "F6\n" + std::string("TAB\n=01\nTAB\n=S001\nF9\n") + "=P1\nTAB\n=1\nTAB\n=1\n" +
                                "TAB\nTAB\nTAB\nTAB\nTAB\n" + "=P1\nTAB\n=2\nTAB\n=1\n" +
                                "TAB\nTAB\nTAB\nTAB\nTAB\n" + "=P1\nTAB\n=3\nTAB\n=1\n" + "F9\nF9\nF1\n";

stkcr_run killed_run(const grn_company& co) {
    return co.child(
        [] {
            receipts = 0;
            st_grn_set_receipt(killed_at_second);
            const char* values[] = {"G"};
            vstr_stkgrn(program_params{1, values});
        },
        THREE_LINES);
}

TEST(GoodsIn, AProcessKilledWhilePostingLeavesNothingOfItsTransaction) {
    grn_company co;
    const stkcr_run r = killed_run(co);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(audit_keys().empty());
    EXPECT_TRUE(layer_quantities("P1").empty());
    EXPECT_EQ(+co.stock("01", "P1")->units, 0);
    // The number was taken before the transaction: the next one is free.
    EXPECT_EQ(key_text_of("STLASTGRN"), "00042");
}

TEST(GoodsIn, PerLineAProcessKilledWhilePostingLeavesItsLinesToPost) {
    grn_company co;
    co.set_projects({"DA0651"});
    const stkcr_run r = killed_run(co);
    EXPECT_NE(r.status, 0);
    // Line 1 is complete with its layer; lines 2 and 3 wait.
    EXPECT_EQ(layer_quantities("P1"), std::vector<double>{1});
    const auto pages = rows_of<stkaud_row>("st/stkaud.m");
    ASSERT_EQ(pages.size(), 1u);
    // F4 in the view posts the rest once.
    const stkcr_run view = co.grn("=00042\nF9\nF9\nF4\nF1\n");
    EXPECT_RAN(view);
    EXPECT_EQ(layer_quantities("P1"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(+co.stock("01", "P1")->units, 6);
    const stkcr_run again = co.grn("=00042\nF9\nF1\nF1\n");
    EXPECT_EQ(again.transcript.find("F4 Post"), std::string::npos) << again.transcript;
    EXPECT_EQ(layer_quantities("P1").size(), 3u);
}

TEST(GoodsIn, TheSupplierIsLookedUpWithThePurchaseLedger) {
    grn_company co;
    co.set_key("PL_INSTAL", "YES");
    char supplier[919] = {};
    std::snprintf(supplier, 9, "S001");
    std::snprintf(supplier + 20, 33, "Lamp Company Limited");
    co.put_row("pl/plsupp.m", supplier, sizeof supplier);
    // An unknown supplier is refused; S001 takes its name onto the page.
    const stkcr_run r = co.grn("F6\n" + header("S999") + "F9\n=S001\nF9\n" + line("P1", "1", "1") + "F9\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("  | Supplier S999 is not on file\n"), std::string::npos) << r.transcript;
    const auto pages = rows_of<stkaud_row>("st/stkaud.m");
    ASSERT_EQ(pages.size(), 1u);
    goods_in_page page{};
    std::memcpy(&page, &pages.front(), sizeof page);
    EXPECT_EQ(text_of(page.source_name, 32), "Lamp Company Limited");
}

// The refusal of a source not on file says what the source was looked up
// as, so that the clerk knows which table lacks it.
TEST(GoodsIn, ASourceNotOnFileIsNamedByItsKind) {
    const struct {
        const char* type;
        const char* ledger;
        const char* said;
    } cases[] = {
        {"G", "PL_INSTAL", "  | Supplier X999 is not on file\n"},
        {"R", "SL_INSTAL", "  | Customer X999 is not on file\n"},
    };
    for (const auto& c : cases) {
        grn_company co;
        co.set_key(c.ledger, "YES");
        const stkcr_run r = co.grn("F6\n" + header("X999") + "F1\nF1\nF1\n", c.type);
        EXPECT_NE(r.transcript.find(c.said), std::string::npos) << c.type << "\n" << r.transcript;
        EXPECT_TRUE(rows_of<stkaud_row>("st/stkaud.m").empty()) << c.type;
    }
}

TEST(GoodsIn, ATypedNumberPassesTheBranchTestBeforeItIsShown) {
    grn_company co;
    co.set_projects({"DA0744"});
    for (const auto& [branch, warehouse] : {std::pair{"B1", "01"}, {"B2", "02"}}) {
        stkwbr_row row{};
        field_set(row.branch, branch);
        field_set(row.warehouse, warehouse);
        co.put_row("st/stkwbr.m", &row, sizeof row);
    }
    stkubr_row user{};
    std::memcpy(user.user_name, "clerk   ", 8);
    std::memcpy(user.branch, "B1", 2);
    co.put_row("st/stkubr.m", &user, sizeof user);
    for (const auto& [key, warehouse] : {std::pair{"G000500001", "02"}, {"G000510001", "01"}}) {
        goods_in_page p{};
        std::snprintf(p.key, sizeof p.key, "%s", key);
        std::snprintf(p.warehouse, sizeof p.warehouse, "%s", warehouse);
        std::snprintf(p.comment, sizeof p.comment, "Page of %s", warehouse);
        co.put_row("st/stkaud.m", &p, sizeof p);
    }
    const stkcr_run r = co.child(
        [] {
            setenv("VESTRA_USER", "clerk", 1);
            const char* values[] = {"G"};
            vstr_stkgrn(program_params{1, values});
        },
        "=00050\nF9\nF9\n=00051\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_branch (\"B2\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("Page of 02"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Page of 01"), std::string::npos) << r.transcript;
}

// At a real terminal: the bundle in a tmux pane of 80 by 24 columns.
TEST(GoodsInTerminal, AClerkBooksGoodsAndPrintsTheReport) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    grn_company co;
    // Each program its own pane folder (socket, captures, exit status).
    fs::create_directories(co.dir() / "pane-grn");
    fs::create_directories(co.dir() / "pane-report");
    {
        terminal_pane pane(tmux, co.dir() / "pane-grn");
        ASSERT_TRUE(pane.start(co.environment(), {stkcr_bundle_path(), "vstr_stkgrn", "G"}));
        ASSERT_TRUE(pane.wait_for("F6 New number")) << pane.screen();
        pane.keys({"F6"});
        ASSERT_TRUE(pane.wait_for("F8 Check")) << pane.screen();
        pane.keys({"Tab"});
        pane.type("01");
        pane.keys({"Tab"});
        pane.type("S001");
        pane.keys({"F9"});
        ASSERT_TRUE(pane.wait_for("F4 Alternative")) << pane.screen();
        pane.type("P1");
        pane.keys({"Tab"});
        pane.type("4");
        pane.keys({"Tab"});
        pane.type("1.5");
        pane.keys({"F9"});
        ASSERT_TRUE(pane.wait_for("F9 Post")) << pane.screen();
        // The accepted line shows its unit, and what the product is.
        const std::string lines = pane.screen();
        EXPECT_NE(lines.find("P1                   EACH   4"), std::string::npos) << lines;
        EXPECT_NE(lines.find("\n P1"), std::string::npos) << lines;
        pane.keys({"F9"});
        ASSERT_TRUE(pane.wait_for("F6 New number")) << pane.screen();
        pane.keys({"F1"});
        EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    }
    EXPECT_EQ(layer_quantities("P1"), std::vector<double>{4});
    {
        terminal_pane pane(tmux, co.dir() / "pane-report");
        ASSERT_TRUE(pane.start(co.environment(), {stkcr_bundle_path(), "st_transaction_rep", ""}));
        ASSERT_TRUE(pane.wait_for("F9 Run")) << pane.screen();
        for (int i = 0; i < 5; ++i) pane.keys({"Tab"});
        pane.type("N");
        pane.keys({"F9"});
        // The run ends on its screen with its count until the clerk goes on.
        ASSERT_TRUE(pane.wait_for("F9 Continue")) << pane.screen();
        const std::string end = pane.screen();
        EXPECT_NE(end.find("Report completed"), std::string::npos) << end;
        EXPECT_TRUE(std::regex_search(end, std::regex("Transactions +1\\b"))) << end;
        pane.keys({"F9"});
        EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    }
    EXPECT_EQ(key_text_of("STAUDREP"), "YES");
}

TEST(GoodsIn, BinLotAndExpiryOfTheLinesWithBatchInformation) {
    grn_company co;
    co.set_key("STBATINFO", "YES");
    co.set_key("STBINTRACK", "YES");
    const std::string script = "F6\n" + std::string("TAB\n=01\nTAB\n=S001\nTAB\n=LOT9\nF9\n") +
                               line("P1", "2", "1") + "F9\n" +          // to the extra details
                               "=A1\nTAB\nTAB\n=31/12/24\nF9\n" +  // bin, the default lot, expiry
                               "F8\nF9\nF9\nF1\n";                  // shown read-only, then posted
    const stkcr_run r = co.grn(script);
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("FORM extra_details"), std::string::npos) << r.transcript;
    const auto pages = rows_of<stkaud_row>("st/stkaud.m");
    ASSERT_EQ(pages.size(), 1u);
    goods_in_page page{};
    std::memcpy(&page, &pages.front(), sizeof page);
    EXPECT_EQ(text_of(page.bin[0], 10), "A1");
    EXPECT_EQ(text_of(page.lot[0], 10), "LOT9");
    EXPECT_GT(page.expiry[0], 0);
    const auto layers = rows_of<stque_row>("st/stque.m");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(text_of(layers.front().bin, 10), "A1");
}

TEST(GoodsIn, ASuccessorTakenReplacesTheProduct) {
    grn_company co;
    co.add_stock("01", "OLDLAMP", [](stock_row& r, stock_x&) {
        field_set(r.unit_code, "EACH");
        std::memcpy(r.super_ware, "01", 2);
        field_set(r.super_prod, "P2");
        field_set(r.super_date, "01/01/24");
    });
    const stkcr_run r = co.grn("F6\n" + header("S001") + line("OLDLAMP", "2", "1") + "F9\nF9\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(layer_quantities("P2"), std::vector<double>{2}) << r.transcript;
    EXPECT_TRUE(layer_quantities("OLDLAMP").empty());
}

TEST(GoodsIn, ACustomerReturnTakesTheStandardCostAndKeepsThePostedValue) {
    grn_company co;
    co.set_key("STLASTRET", "00007");
    const stkcr_run r = co.grn("F6\nTAB\n=01\nTAB\n=C001\nF9\n=P2\nTAB\n=3\nF9\nF9\nF1\n", "R");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("FORM main3"), std::string::npos) << r.transcript;
    EXPECT_EQ(layer_quantities("P2"), std::vector<double>{3});
    const auto pages = rows_of<stkaud_row>("st/stkaud.m");
    ASSERT_EQ(pages.size(), 1u);
    goods_in_page page{};
    std::memcpy(&page, &pages.front(), sizeof page);
    EXPECT_EQ(text_of(page.key, 10), "R000080001");
    EXPECT_DOUBLE_EQ(+page.unit_cost[0], 2);
    EXPECT_DOUBLE_EQ(+page.posted_value[0], 6);
    // A return does not change the last supplier.
    EXPECT_EQ(text_of(co.stock("01", "P2")->last_supplier, 8), "");
}

// The planning roll of the F7 tests: writes the stock key it was asked
// for into the file rolled_file.
std::string rolled_file;
void roll_double(const char* module, const char* application, const char* stock_key) {
    std::ofstream(rolled_file) << module << "/" << application << " [" << stock_key << "]";
}

TEST(GoodsIn, FutureStockGoesToThePlanningRoll) {
    grn_company co;
    co.set_key("MR_INSTAL", "YES");
    // The bundle's planning selection: the roll-on enquiry of version 1
    // shows the line's product (F1 back to the line).
    stkcr_run r = co.grn("F6\n" + header("S001") + "=P1\nF7\nF1\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("FORM details (st/mr_stock_roll)"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Stock roll of 01P1"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("future_stock_not_in_use"), std::string::npos) << r.transcript;
    rolled_file = (co.dir() / "rolled").string();
    r = co.child(
        [] {
            grn_set_future_stock(roll_double);
            const char* values[] = {"G"};
            vstr_stkgrn(program_params{1, values});
        },
        "F6\n" + header("S001") + "=P1\nF7\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("future_stock_not_in_use"), std::string::npos) << r.transcript;
    EXPECT_EQ(read_file(rolled_file), "st/st_goods_in [01P1                  ]");
}

TEST(GoodsIn, TheWeightedAverageAdjustment) {
    double cost = 2;
    EXPECT_DOUBLE_EQ(st_grn_wtav_adjust(100, cost, 50, 2), 100);
    EXPECT_DOUBLE_EQ(cost, 4);
    cost = 2;
    EXPECT_DOUBLE_EQ(st_grn_wtav_adjust(0, cost, 50, 2), 0);
    EXPECT_DOUBLE_EQ(cost, 2);
    EXPECT_DOUBLE_EQ(st_grn_wtav_adjust(10, cost, 0, 2), 0);
    EXPECT_DOUBLE_EQ(cost, 0);
    cost = 1;
    // 1 + 10/3 rounds to 4.33: what is applied is 3 x 3.33.
    EXPECT_DOUBLE_EQ(st_grn_wtav_adjust(10, cost, 3, 2), 3 * (4.33 - 1));
}

TEST(GoodsIn, TheQuantitiesOfAStoredPageMoveToThePostedColumns) {
    goods_in_page page{};
    stkaud_x x{};
    std::snprintf(page.product[0], sizeof page.product[0], "P1");
    std::snprintf(page.product[2], sizeof page.product[2], "P3");
    page.quantity[0] = 4;
    page.quantity[2] = 7;
    st_grn_posted_qty_swap(0, page, x);
    double posted[GRN_LINES];
    std::memcpy(posted, x.posted_quantity, sizeof posted);
    EXPECT_EQ(+page.quantity[0], 0);
    EXPECT_EQ(posted[0], 4);
    EXPECT_EQ(posted[2], 7);
    EXPECT_EQ(std::string(x.line_status, 3), "UCU");
    st_grn_posted_qty_swap(1, page, x);
    EXPECT_EQ(+page.quantity[2], 7);
}

}  // namespace

TEST(GoodsIn, F4AsksWhichLineToReplaceByAnAlternative) {
    grn_company co;
    // Line 1 holds a product not on file, line 2 P1; F4 with the cursor on
    // line 2 asks for the line: F9 on the empty line 3 rings, F9 on line 1
    // takes line 1; F4 again and F1 goes back.
    const stkcr_run r = co.grn("F6\n" + header("S001") + line("P9", "1", "1") + NEXT_LINE + line("P1", "1", "1") +
                               "F4\nTAB\nF9\nBTAB\nBTAB\nF9\nF4\nF1\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("F9 Choose this line"), std::string::npos) << r.transcript;
    const size_t asked = r.transcript.find("F9 Choose this line");
    EXPECT_NE(r.transcript.find("BELL", asked), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP prod_not_on_file (\"1\")"), std::string::npos) << r.transcript;
    // Line 2 under the cursor was never searched.
    EXPECT_EQ(r.transcript.find("no_alternatives"), std::string::npos) << r.transcript;
    EXPECT_TRUE(audit_keys().empty());
}

TEST(GoodsIn, CostFieldsOnlyWithCurrentCostOrWeightedAverage) {
    struct probe {
        const char* grnval;
        const char* wtav;
        const char* form;
        bool cost_fields;
    } cases[] = {
        {"S", "NO", "main1", false},
        {"Z", "NO", "main1", false},
        {"C", "NO", "main1", true},
        {"S", "YES", "main2", true},
    };
    for (const probe& c : cases) {
        grn_company co;
        co.set_key("STGRNVAL", c.grnval);
        co.set_key("STWTAVCOST", c.wtav);
        // From the quantity, TAB goes to the cost or to the next line.
        const stkcr_run r = co.grn("F6\n" + header("S001") + "=P2\nTAB\n=3\nTAB\nF1\nF1\n");
        EXPECT_RAN(r);
        const std::string why = std::string(c.grnval) + "/" + c.wtav + "\n" + r.transcript;
        EXPECT_EQ(r.transcript.find(std::string("READ ") + c.form + ".cost[1]") != std::string::npos, c.cost_fields)
            << why;
        EXPECT_EQ(r.transcript.find(std::string("READ ") + c.form + ".product[2]") != std::string::npos,
                  !c.cost_fields)
            << why;
        EXPECT_EQ(r.transcript.find("Labour") != std::string::npos, c.cost_fields) << why;
    }
    // Without the fields the line still takes the default valuation: the
    // standard cost's parts.
    grn_company co;
    co.set_key("STGRNVAL", "S");
    co.add_stock("01", "P7", [](stock_row& s, stock_x&) {
        field_set(s.unit_code, "EACH");
        s.standard_cost = 3;
        s.standard_labour = 1;
        s.std_mat_cost = 2;
    });
    const stkcr_run r = co.grn("F6\n" + header("S001") + "=P7\nTAB\n=4\nF9\nF9\nF1\n");
    EXPECT_RAN(r);
    const auto pages = rows_of<stkaud_row>("st/stkaud.m");
    ASSERT_EQ(pages.size(), 1u) << r.transcript;
    goods_in_page page{};
    std::memcpy(&page, &pages.front(), sizeof page);
    EXPECT_DOUBLE_EQ(+page.unit_cost[0], 3) << r.transcript;
    EXPECT_DOUBLE_EQ(+page.unit_labour[0], 1);
    EXPECT_EQ(layer_quantities("P7"), std::vector<double>{4});
}

// The standard valuation (any letter but C, E, S and Z, also none) gives a
// line both the standard cost and its parts. Without the cost fields the
// clerk cannot clear either: the line takes the standard cost and posts.
TEST(GoodsIn, WithoutCostFieldsTheStandardValuationPostsAtTheStandardCost) {
    for (const char* grnval : {"", "A"}) {
        grn_company co;
        co.set_key("STGRNVAL", grnval);
        co.add_stock("01", "P7", [](stock_row& s, stock_x&) {
            field_set(s.unit_code, "EACH");
            s.standard_cost = 3;
            s.standard_labour = 1;
            s.std_mat_cost = 2;
        });
        const stkcr_run r = co.grn("F6\n" + header("S001") + "=P7\nTAB\n=4\nF9\nF9\nF1\n");
        EXPECT_RAN(r);
        EXPECT_EQ(r.transcript.find("both_not_allowed"), std::string::npos) << grnval << "\n" << r.transcript;
        const auto pages = rows_of<stkaud_row>("st/stkaud.m");
        ASSERT_EQ(pages.size(), 1u) << grnval << "\n" << r.transcript;
        goods_in_page page{};
        std::memcpy(&page, &pages.front(), sizeof page);
        EXPECT_DOUBLE_EQ(+page.unit_cost[0], 3) << grnval;
        EXPECT_EQ(layer_quantities("P7"), std::vector<double>{4}) << grnval;
    }
}

TEST(GoodsIn, TheGridTakesTheDecimalsOfTheFamilysUnit) {
    struct probe {
        const char* unit;      // the family's stock unit
        const char* decimals;  // its decimals in stunitd.m (null: not on file)
        const char* cell;
        bool refused;
    } cases[] = {
        {"BOX", "0", "2.5", true},   // STQTYDEC 2 does not count
        {"PACK", "3", "1.125", false},
        {"GONE", nullptr, "2.5", true},
    };
    for (const probe& c : cases) {
        grn_company co;
        family(co, {{1, 1}}, c.unit);
        if (c.decimals) unit(co, c.unit, c.decimals);
        const stkcr_run r = co.grn("F6\n" + header("S001") + "=LAMPFM\nF9\n=" + c.cell + "\nF9\n" +
                                   (c.refused ? "F1\nF1\n" : "") + "F1\nF1\n");
        EXPECT_RAN(r);
        EXPECT_NE(r.transcript.find("FORM matrix"), std::string::npos) << c.unit << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP too_many_decimals (\"0\")") != std::string::npos, c.refused)
            << c.unit << "\n" << r.transcript;
        // A cell taken becomes the line of its product.
        EXPECT_EQ(r.transcript.find("product[1] = \"LAMPFMS01C01\"") != std::string::npos, !c.refused)
            << c.unit << "\n" << r.transcript;
    }
}

// The works-order browse of the F2 test: records where it started and
// chooses works order WO00017.
std::string browsed_file;
bool works_order_double(char* source, char* name) {
    std::ofstream(browsed_file) << "[" << source << "]";
    std::snprintf(source, 11, "%s", "WO00017");
    std::snprintf(name, 33, "%s", "Frame assembly");
    return true;
}

TEST(GoodsIn, F2OnAProductionReceiptsSourceIsTheWorksOrderBrowse) {
    grn_company co;
    const std::string to_source = "F6\nTAB\nTAB\n=A/LAMP\nF2\n";
    // Without works orders installed: the bell.
    stkcr_run r = co.grn(to_source + "F1\nF1\n", "P");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("wo_browse_not_in_use"), std::string::npos) << r.transcript;
    // Installed: the bundle's works order browse offers its orders (F1
    // leaves the choice), not a bell.
    co.set_key("BM_INSTAL", "YES");
    r = co.grn(to_source + "F1\nF1\nF1\n", "P");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("CHOOSE\n  > By works order"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("BELL"), std::string::npos) << r.transcript;
    // By works order from the source typed: F9 on the order takes its
    // number and description.
    bmwoh_row order{};
    field_set(order.order_number, "WO00017");
    field_set(order.description, "Frame assembly");
    co.put_row(buildpath("BMFILESDD", "bmwoh.m").c_str(), &order, sizeof order);
    r = co.grn(to_source + "ENTER\nF9\nF1\nF1\n", "P");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("READ main1.source = \"WO00017\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Frame assembly"), std::string::npos) << r.transcript;
    // The registered browse starts from the source typed and fills source
    // and name.
    browsed_file = (co.dir() / "browsed").string();
    r = co.child(
        [] {
            grn_set_works_order_browse(works_order_double);
            const char* values[] = {"P"};
            vstr_stkgrn(program_params{1, values});
        },
        to_source + "F1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(read_file(browsed_file), "[A/LAMP]");
    EXPECT_NE(r.transcript.find("READ main1.source = \"WO00017\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Frame assembly"), std::string::npos) << r.transcript;
}

// ---------------------------------------------------------------- works orders

// A company where works order WO1 makes three of MADE in warehouse 01
// from one C1 each and a service: the order as its creation leaves it
// (MADE three on order, C1 three allocated to it, its line allocated) and
// c1_in of C1 received through goods in.
struct works_order_company : grn_company {
    works_order_company(bool postgres, const char* c1_in, double made_on_order = 3) : grn_company(postgres) {
        set_key("BM_INSTAL", "YES");
        set_key("STLASTPRD", "00000");
        add_stock("01", "MADE", [made_on_order](stock_row& r, stock_x&) {
            field_set(r.unit_code, "EACH");
            field_set(r.description, "Made product");
            r.on_order_qty = made_on_order;
        });
        add_stock("01", "C1", [](stock_row& r, stock_x&) {
            field_set(r.unit_code, "EACH");
            r.allocated_qty = 3;
        });
        bmwoh_row order{};
        field_set(order.order_number, "WO1");
        std::memcpy(order.warehouse, "01", 2);
        field_set(order.product, "MADE");
        field_set(order.description, "Made product");
        field_set(order.status, "A");
        field_set(order.trial_kit, "N");
        field_set(order.quantity_decimals, "0");
        order.quantity_required = 3;
        put_row(buildpath("BMFILESDD", "bmwoh.m").c_str(), &order, sizeof order);
        const struct {
            const char* key;
            const char* type;
            const char* component;
            double allocated;
        } lines[] = {{"WO1       0010", "P", "01C1", 3}, {"WO1       0020", "S", "  FITTING", 0}};
        for (const auto& l : lines) {
            bmwod_row line{};
            field_set(line.line_key, l.key);
            field_set(line.line_type, l.type);
            field_set(line.component, l.component);
            field_set(line.quantity_decimals, "0");
            line.quantity_required = 3;
            line.quantity_per = 1;
            line.allocated_quantity = l.allocated;
            put_row(buildpath("BMFILESDD", "bmwod.m").c_str(), &line, sizeof line);
        }
        if (*c1_in) {
            EXPECT_RAN(grn("F6\n" + header("S001") + line("C1", c1_in, "2") + "F9\nF9\nF1\n"));
        }
    }
    // A production receipt of product against WO1, posted.
    stkcr_run receive(const char* product, const char* qty, const std::string& answers = "") const {
        return grn("F6\n" + header("WO1") + line(product, qty, "5") + "F9\nF9\n" + answers + "F1\n", "P");
    }
    bmwoh_row order() const {
        const auto rows = rows_of<bmwoh_row>(buildpath("BMFILESDD", "bmwoh.m").c_str());
        return rows.empty() ? bmwoh_row{} : rows[0];
    }
    bmwod_row component_line() const {
        const auto rows = rows_of<bmwod_row>(buildpath("BMFILESDD", "bmwod.m").c_str());
        return rows.empty() ? bmwod_row{} : rows[0];
    }
};

class GoodsInWorksOrders : public stkcr_backend_test {};

// A production receipt of a works order's product: the order counts it
// finished (in progress, completed at its quantity required), the product
// comes off order by what the order had outstanding, the component is
// issued for what the made quantity used and, once the order is
// completed, the allocation it was never issued is given back. The stock
// roll then counts neither the made products nor their components twice.
TEST_P(GoodsInWorksOrders, AProductionReceiptFinishesItsOrderAndIssuesItsComponents) {
    const struct {
        const char* what;
        std::vector<const char*> receipts;  // of MADE, one transaction each
        const char* c1_in;                  // C1 received before
        double made_on_order;               // before (another order's beside WO1's 3)
        char status;
        double finished, on_order, issued, c1_units, c1_allocated, line_allocated;
    } cases[] = {
        {"two of three", {"2"}, "5", 3, 'I', 2, 1, 2, 3, 1, 1},
        {"all three in two receipts", {"2", "1"}, "5", 3, 'C', 3, 0, 3, 2, 0, 0},
        {"four of three, another order on order too", {"4"}, "5", 5, 'C', 4, 2, 3, 2, 0, 0},
        {"only one component in stock", {"3"}, "1", 3, 'C', 3, 0, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        works_order_company co(pg(), c.c1_in, c.made_on_order);
        std::string shown;
        for (const char* q : c.receipts) {
            // A short component shows the issue's shortfall (answered F9).
            const bool short_c1 = std::string(c.c1_in) == "1";
            const stkcr_run r = co.receive("MADE", q, short_c1 ? "F9\n" : "");
            EXPECT_RAN(r);
            shown += r.transcript;
        }
        const bmwoh_row order = co.order();
        EXPECT_EQ(order.status[0], c.status) << c.what << shown;
        EXPECT_DOUBLE_EQ(order.quantity_finished, c.finished) << c.what;
        const stock_row made = co.stock("01", "MADE").value_or(stock_row{});
        EXPECT_DOUBLE_EQ(made.units, c.finished) << c.what;
        EXPECT_DOUBLE_EQ(made.on_order_qty, c.on_order) << c.what;
        const bmwod_row line = co.component_line();
        EXPECT_DOUBLE_EQ(line.amount_176, c.issued) << c.what << " (issued)";
        EXPECT_DOUBLE_EQ(line.allocated_quantity, c.line_allocated) << c.what;
        const stock_row c1 = co.stock("01", "C1").value_or(stock_row{});
        EXPECT_DOUBLE_EQ(c1.units, c.c1_units) << c.what;
        EXPECT_DOUBLE_EQ(c1.allocated_qty, c.c1_allocated) << c.what;
        // The issue left its trace in the works orders' memo and the queue.
        double layered = 0;
        for (const stque_row& q : rows_of<stque_row>("st/stque.m"))
            if (std::strncmp(q.stock_key, "01C1 ", 5) == 0) layered += q.quantity;
        EXPECT_DOUBLE_EQ(layered, c.c1_units) << c.what;
        EXPECT_FALSE(rows_of<bmmem_row>(buildpath("BMFILESDD", "bmmem.m").c_str()).empty()) << c.what;
        if (std::string(c.c1_in) == "1") {
            EXPECT_NE(shown.find("POPLIST\n  | Not enough stock of 01C1"), std::string::npos) << shown;
        }
    }
}

// What is not the order's product is a production receipt of its own; a
// completed order takes no more; one that is gone lets the receipt stand.
TEST_P(GoodsInWorksOrders, OnlyTheOrdersProductOfAnOpenOrderMovesIt) {
    works_order_company co(pg(), "5");
    EXPECT_RAN(co.receive("C1", "1"));
    EXPECT_EQ(co.order().status[0], 'A');
    EXPECT_DOUBLE_EQ(co.order().quantity_finished, 0);
    EXPECT_DOUBLE_EQ(co.stock("01", "C1")->units, 6);
    EXPECT_DOUBLE_EQ(co.stock("01", "MADE")->on_order_qty, 3);
    const stkcr_run made = co.receive("MADE", "3");
    EXPECT_RAN(made);
    ASSERT_EQ(co.order().status[0], 'C') << made.transcript;
    // At the header: "wo_completed", the cursor back on the source.
    const stkcr_run refused = co.grn("F6\n" + header("WO1") + "ENTER\nF1\nF1\n", "P");
    EXPECT_RAN(refused);
    EXPECT_NE(refused.transcript.find("POPUP wo_completed (\"WO1\")"), std::string::npos) << refused.transcript;
    EXPECT_DOUBLE_EQ(co.stock("01", "MADE")->units, 3);
}

// Another user holds the component's stock record: the receipt waits for
// it a while by itself, then gives up, takes back all it wrote and only
// then says so; nothing of the receipt is left, neither the made goods nor
// the order's update.
TEST_P(GoodsInWorksOrders, AHeldComponentIsWaitedForAndThenGivesTheReceiptUp) {
    works_order_company co(pg(), "5");
    co.with_row_locked("st/stock.m", "01C1", [&] {
        // The wait's pauses are short here.
        setenv("SLEEP", "1", 1);
        const stkcr_run held = co.receive("MADE", "2", "ENTER\nENTER\n");
        unsetenv("SLEEP");
        EXPECT_EQ(held.status, 0) << held.transcript;
        const size_t told = held.transcript.find("POPUP stock_locked (\"01C1");
        EXPECT_NE(told, std::string::npos) << held.transcript;
        EXPECT_NE(held.transcript.find("POPUP posting_abandoned", told), std::string::npos) << held.transcript;
    });
    EXPECT_EQ(co.order().status[0], 'A');
    EXPECT_DOUBLE_EQ(co.order().quantity_finished, 0);
    EXPECT_DOUBLE_EQ(co.stock("01", "MADE")->units, 0);
    EXPECT_DOUBLE_EQ(co.stock("01", "MADE")->on_order_qty, 3);
    EXPECT_DOUBLE_EQ(co.stock("01", "C1")->units, 5);
    EXPECT_DOUBLE_EQ(co.component_line().amount_176, 0);
    // Given again with the record free, the receipt goes through.
    EXPECT_RAN(co.receive("MADE", "2"));
    EXPECT_DOUBLE_EQ(co.order().quantity_finished, 2);
    EXPECT_DOUBLE_EQ(co.stock("01", "C1")->units, 3);
}

// In the per-line commit mode a line moves its order within its own
// transaction.
TEST_P(GoodsInWorksOrders, PerLineALineMovesItsOrderWithinItsOwnCommit) {
    works_order_company co(pg(), "5");
    co.set_projects({"DA0651"});
    EXPECT_RAN(co.receive("MADE", "2"));
    EXPECT_EQ(co.order().status[0], 'I');
    EXPECT_DOUBLE_EQ(co.order().quantity_finished, 2);
    EXPECT_DOUBLE_EQ(co.stock("01", "MADE")->on_order_qty, 1);
    EXPECT_DOUBLE_EQ(co.stock("01", "C1")->units, 3);
    EXPECT_DOUBLE_EQ(co.component_line().amount_176, 2);
}

STKCR_BACKEND_TESTS(GoodsInWorksOrders);

// A receipt that takes the entry's transaction with it, as a nested update
// that fails and aborts does: what it received stands on the screen, but
// the commit at the prompt fails.
double received_then_aborted(char kind, char* module, int handle, stock_row& stock, double qty,
                             fifo_receipt_args& args, stock_movement& move) {
    const double received = fifo_in(kind, module, handle, stock, qty, args, move);
    dbi_beginx();
    dbi_abortx();
    return received;
}

class GoodsInFailures : public stkcr_backend_test {};

// The entry's transaction is undone inside the posting, so that its
// commit could only fail: the next write of the posting (the stock
// record's) finds it, the posting stops there and the clerk is told that
// nothing of it is kept, and nothing is (no page, no layer, no stock); the
// number is let go all the same, so that it may be entered again.
TEST_P(GoodsInFailures, ACommitThatFailsIsToldAndKeepsNothing) {
    grn_company co(pg());
    const stkcr_run r = co.child(
        [] {
            st_grn_set_receipt(received_then_aborted);
            const char* values[] = {"G"};
            vstr_stkgrn(program_params{1, values});
        },
        "F6\n" + header("S001") + line("P1", "10", "2.50") + "F9\nF9\nENTER\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP stock_write_fail (\"01P1"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP posting_abandoned (\"G00042\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP commit_failed"), std::string::npos) << r.transcript;
    EXPECT_TRUE(audit_keys().empty());
    EXPECT_TRUE(layer_quantities("P1").empty());
    EXPECT_EQ(+co.stock("01", "P1")->units, 0);
    EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
    // The number stays used; typed again it is a new entry, not one held.
    EXPECT_EQ(key_text_of("STLASTGRN"), "00042");
    const stkcr_run again = co.grn("=00042\nF9\n" + header("S001") + line("P1", "10", "2.50") + "F9\nF9\nF1\n");
    EXPECT_RAN(again);
    EXPECT_EQ(again.transcript.find("POPUP record_in_use"), std::string::npos) << again.transcript;
    EXPECT_EQ(layer_quantities("P1"), std::vector<double>{10});
}

// The number's lock row cannot be written while another process holds the
// write of the store: that is told as such, with its status, not as the
// number being entered at another terminal; nothing is entered.
TEST_P(GoodsInFailures, ALockRowThatCannotBeWrittenIsToldAsSuch) {
    grn_company co(pg());
    common_test::with_child_holding(
        "sm",
        [] {
            const int h = dbi_open("st/stlock.m", 1, 0, 1);
            stlock_row row{};
            field_set(row.lock_key, "G000430001");
            // Left open: the holder keeps the write until it ends.
            return h >= 0 && dbi_beginx() >= 0 && dbi_write(h, &row, sizeof row, 0) >= 0;
        },
        [&] {
            const stkcr_run r = co.child(
                [] {
                    // A store held for a moment counts as busy, not for half a minute.
                    dbi_shutdown();
                    sqlite_store_busy_ms(300);
                    pg_store_busy_ms(300);
                    db_company_open("sm");
                    const char* values[] = {"G"};
                    vstr_stkgrn(program_params{1, values});
                },
                "=00043\nF9\nENTER\nF1\n");
            EXPECT_EQ(r.status, 0) << r.transcript;
            EXPECT_NE(r.transcript.find("POPUP lock_not_written (\"G000430001\""), std::string::npos) << r.transcript;
            EXPECT_EQ(r.transcript.find("POPUP record_in_use"), std::string::npos) << r.transcript;
            EXPECT_EQ(r.transcript.find("READ main1.date"), std::string::npos) << r.transcript;
        },
        "write the lock row");
    EXPECT_TRUE(audit_keys().empty());
    EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
}

// The receipt of P1, whose stock record the store refuses to rewrite, as
// a full disk would: the record layer fails the next change of stock.m
// through the handle of the receipt.
double p1_stock_refused(char kind, char* module, int handle, stock_row& stock, double qty, fifo_receipt_args& args,
                        stock_movement& move) {
    if (text_of(stock.product, sizeof stock.product) == "P1") {
        constexpr int STOCK_FILE = 8;
        AssociateHandle(handle, STOCK_FILE);
        FileFailChange(STOCK_FILE, 1, DBI_ERROR);
    }
    return fifo_in(kind, module, handle, stock, qty, args, move);
}

// The stock record of a line cannot be rewritten inside the receipt (the
// store refuses the change, as a full disk would): the receipt undoes the
// entry's transaction, and the posting stops there. Nothing of the entry
// is kept, not even the line posted before it or what the posting would
// have rewritten after it (stock, cross reference, page); the clerk is
// told once, and the number is let go, so that it may be entered again.
TEST_P(GoodsInFailures, AStockRecordThatCannotBeRewrittenStopsThePostingAndKeepsNothing) {
    grn_company co(pg());
    const std::string entry = "F6\n" + header("S001") + line("P2", "4", "3") + NEXT_LINE + line("P1", "10", "2.50") +
                              "F9\nF9\n";
    const stkcr_run r = co.child(
        [] {
            st_grn_set_receipt(p1_stock_refused);
            const char* values[] = {"G"};
            vstr_stkgrn(program_params{1, values});
        },
        entry + "ENTER\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP stock_write_fail (\"01P1"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP posting_abandoned (\"G00042\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP commit_failed"), std::string::npos) << r.transcript;
    EXPECT_TRUE(audit_keys().empty());
    EXPECT_TRUE(layer_quantities("P1").empty());
    EXPECT_TRUE(layer_quantities("P2").empty());
    for (const char* product : {"P1", "P2"}) {
        const auto stock = co.stock("01", product);
        ASSERT_TRUE(stock) << product;
        EXPECT_EQ(+stock->units, std::string(product) == "P2" ? 50 : 0) << product;
        EXPECT_EQ(text_of(stock->last_supplier, 8), "") << product;
    }
    EXPECT_TRUE(rows_of<stkpsx_row>("st/stkpsx.m").empty());
    EXPECT_TRUE(rows_of<stkhst_row>("st/stkhst.m").empty());
    EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
    // Typed again, the number is a new entry, which posts.
    const stkcr_run again = co.grn("=00042\nF9\n" + header("S001") + line("P2", "4", "3") + NEXT_LINE +
                                   line("P1", "10", "2.50") + "F9\nF9\nF1\n");
    EXPECT_RAN(again);
    EXPECT_EQ(again.transcript.find("POPUP record_in_use"), std::string::npos) << again.transcript;
    EXPECT_EQ(layer_quantities("P1"), std::vector<double>{10});
    EXPECT_EQ(+co.stock("01", "P2")->units, 54);
}

// The writes of the posting after P1's receipt that the store refuses, as
// a full disk would: the stock record rewritten with its last supplier, or
// the page rewritten at the end of the page. (The cross reference, which
// has no file number, is refused by its table name from the start of the
// run: its second write, P1's.)
int refused_file = -1;

double p1_then_refused(char kind, char* module, int handle, stock_row& stock, double qty, fifo_receipt_args& args,
                       stock_movement& move) {
    const double received = fifo_in(kind, module, handle, stock, qty, args, move);
    if (refused_file >= 0 && text_of(stock.product, sizeof stock.product) == "P1")
        FileFailChange(refused_file, 1, DBI_ERROR);
    return received;
}

// A write of the posting after P1's receipt fails. In one transaction the
// posting stops there: nothing of the entry is kept, not P2 before it nor
// P1's receipt, nor the cross reference; the clerk is told what failed and
// once that the entry was not posted, and the number is let go. In the
// per-line mode P1's line is undone and left to post later; P2 stands.
// Typed again, the entry posts, and a cross reference row of the supplier
// written NUL-padded gets the date.
TEST_P(GoodsInFailures, AFailedWriteAfterAReceiptStopsThePostingAndKeepsNothing) {
    constexpr int STOCK_FILE = 8;
    constexpr int AUDIT_FILE = 64;  // stkaud.m
    struct write_case {
        const char* what;
        int file;           // -1: the cross reference
        bool xref_on_file;  // P1's cross reference row with S001 is there
        const char* told;
    };
    const write_case cases[] = {
        {"stock record", STOCK_FILE, false, "POPUP stock_write_fail (\"01P1"},
        {"stock record, cross reference there", STOCK_FILE, true, "POPUP stock_write_fail (\"01P1"},
        {"page", AUDIT_FILE, false, "POPUP page_write_failed (\"G000420001\""},
        {"cross reference", -1, false, "POPUP xref_write_failed (\"P1\""},
    };
    for (const bool per_line : {false, true}) {
        for (const write_case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (per_line ? ", per line" : ""));
            grn_company co(pg());
            if (per_line) co.set_projects({"DA0651"});
            if (c.xref_on_file) {
                stkpsx_row row{};
                field_set(row.product, "P1");
                field_set(row.supplier, "S001");
                field_set(row.last_receipt, "01/01/24");
                co.put_row("st/stkpsx.m", &row, sizeof row);
            }
            const std::string entry = "F6\n" + header("S001") + line("P2", "4", "3") + NEXT_LINE +
                                      line("P1", "10", "2.50") + "F9\nF9\n";
            const int file = c.file;
            const stkcr_run r = co.child(
                [file] {
                    refused_file = file;
                    if (file < 0) TableFailChange("stkpsx.m", 2, DBI_ERROR);
                    st_grn_set_receipt(p1_then_refused);
                    const char* values[] = {"G"};
                    vstr_stkgrn(program_params{1, values});
                },
                entry + (per_line ? "F9\nENTER\nF1\n" : "ENTER\nENTER\nF1\n"));
            EXPECT_EQ(r.status, 0) << r.transcript;
            EXPECT_NE(r.transcript.find(c.told), std::string::npos) << r.transcript;
            EXPECT_EQ(r.transcript.find("POPUP commit_failed"), std::string::npos) << r.transcript;
            EXPECT_TRUE(layer_quantities("P1").empty());
            EXPECT_EQ(text_of(co.stock("01", "P1")->last_supplier, 8), "");
            EXPECT_EQ(+co.stock("01", "P1")->units, 0);
            auto xref = [] {
                std::vector<std::string> out;
                for (const stkpsx_row& row : rows_of<stkpsx_row>("st/stkpsx.m"))
                    out.push_back(text_of(row.product, 20) + " " + text_of(row.last_receipt, 8));
                return out;
            };
            std::vector<std::string> kept;
            if (c.xref_on_file) kept.push_back("P1 01/01/24");
            if (per_line) kept.push_back("P2 15/01/24");
            EXPECT_EQ(xref(), kept);
            EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
            if (per_line) {
                EXPECT_NE(r.transcript.find("unposted[2] = \"*\""), std::string::npos) << r.transcript;
                EXPECT_NE(r.transcript.find("Some lines are not posted"), std::string::npos) << r.transcript;
                EXPECT_EQ(layer_quantities("P2"), std::vector<double>{4});
                EXPECT_EQ(+co.stock("01", "P2")->units, 54);
                EXPECT_EQ(audit_keys(), std::vector<std::string>{"G000420001"});
                continue;
            }
            EXPECT_NE(r.transcript.find("POPUP posting_abandoned (\"G00042\")"), std::string::npos) << r.transcript;
            EXPECT_EQ(count_of(r.transcript, "POPUP posting_abandoned"), 1) << r.transcript;
            EXPECT_TRUE(audit_keys().empty());
            EXPECT_TRUE(layer_quantities("P2").empty());
            EXPECT_EQ(+co.stock("01", "P2")->units, 50);
            EXPECT_TRUE(rows_of<stkhst_row>("st/stkhst.m").empty());
            const stkcr_run again = co.grn("=00042\nF9\n" + header("S001") + line("P2", "4", "3") + NEXT_LINE +
                                           line("P1", "10", "2.50") + "F9\nF9\nF1\n");
            EXPECT_RAN(again);
            EXPECT_EQ(layer_quantities("P1"), std::vector<double>{10});
            EXPECT_EQ(text_of(co.stock("01", "P1")->last_supplier, 8), "S001");
            EXPECT_EQ(xref(), (std::vector<std::string>{"P1 15/01/24", "P2 15/01/24"}));
        }
    }
}

// A new entry from S001 of 4 of P2 at 3.00 and 10 of P1 at 2.50, accepted
// at the page prompt.
std::string p2_and_p1_entry() {
    return "F6\n" + header("S001") + line("P2", "4", "3") + NEXT_LINE + line("P1", "10", "2.50") + "F9\nF9\n";
}

// P2's receipt, after which the store refuses the second change of
// stock.m: the first is P2's own rewrite with its last supplier, the
// second the rewrite of the value line after it.
double p2_then_value_refused(char kind, char* module, int handle, stock_row& stock, double qty,
                             fifo_receipt_args& args, stock_movement& move) {
    const double received = fifo_in(kind, module, handle, stock, qty, args, move);
    constexpr int STOCK_FILE = 8;
    if (text_of(stock.product, sizeof stock.product) == "P2") FileFailChange(STOCK_FILE, 2, DBI_ERROR);
    return received;
}

// The stock record of a value line (P7: 50 on hand at 2.00, the line's
// value 100) cannot be rewritten with its new cost. In one transaction
// the posting stops there and nothing of the entry is kept, not P2's
// receipt before it; in the per-line mode the value line is undone and
// left to post with F4, which then moves the cost; P2 stands.
TEST_P(GoodsInFailures, AValueLineWhoseStockCannotBeRewrittenIsNotPosted) {
    for (const bool per_line : {false, true}) {
        SCOPED_TRACE(per_line ? "per line" : "one transaction");
        grn_company co(pg());
        co.set_key("STWTAVCOST", "YES");
        if (per_line) co.set_projects({"DA0651"});
        co.add_stock("01", "P7", [](stock_row& s, stock_x&) {
            field_set(s.unit_code, "EACH");
            s.units = 50;
            s.standard_cost = 2;
        });
        const std::string entry =
            "F6\n" + header("S001") + line("P2", "4", "3") + NEXT_LINE + line("P7", "0", "V100") + "F9\nF9\n";
        const stkcr_run r = co.child(
            [] {
                st_grn_set_receipt(p2_then_value_refused);
                const char* values[] = {"G"};
                vstr_stkgrn(program_params{1, values});
            },
            entry + (per_line ? "F9\nENTER\nF1\n" : "ENTER\nENTER\nF1\n"));
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP stock_write_fail (\"01P7"), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP commit_failed"), std::string::npos) << r.transcript;
        EXPECT_DOUBLE_EQ(+co.stock("01", "P7")->standard_cost, 2);
        EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
        if (!per_line) {
            EXPECT_EQ(count_of(r.transcript, "POPUP posting_abandoned (\"G00042\")"), 1) << r.transcript;
            EXPECT_TRUE(audit_keys().empty());
            EXPECT_TRUE(layer_quantities("P2").empty());
            EXPECT_EQ(+co.stock("01", "P2")->units, 50);
            EXPECT_TRUE(rows_of<stkhst_row>("st/stkhst.m").empty());
            continue;
        }
        EXPECT_NE(r.transcript.find("unposted[2] = \"*\""), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("Some lines are not posted"), std::string::npos) << r.transcript;
        EXPECT_EQ(layer_quantities("P2"), std::vector<double>{4});
        EXPECT_EQ(+co.stock("01", "P2")->units, 54);
        const stkcr_run view = co.grn("=00042\nF9\nF9\nF4\nF1\n");
        EXPECT_RAN(view);
        EXPECT_DOUBLE_EQ(+co.stock("01", "P7")->standard_cost, 4) << view.transcript;
        EXPECT_EQ(layer_quantities("P2"), std::vector<double>{4});
    }
}

// The cross reference cannot be opened (another process holds it
// exclusively): the posting stops before it writes anything, naming the
// table. In one transaction nothing of the entry is kept; in the per-line
// mode its lines wait to be posted, and post once the table is free.
TEST_P(GoodsInFailures, ACrossReferenceThatCannotBeOpenedStopsThePostingBeforeAnythingIsWritten) {
    for (const bool per_line : {false, true}) {
        SCOPED_TRACE(per_line ? "per line" : "one transaction");
        grn_company co(pg());
        if (per_line) co.set_projects({"DA0651"});
        const std::string entry = p2_and_p1_entry();
        stkcr_run r;
        common_test::with_child_holding(
            "sm", [] { return dbi_open("st/stkpsx.m", DBI_EXCLUSIVE, 0, 1) >= 0; },
            [&] { r = co.grn(entry + (per_line ? "F9\nENTER\nF1\n" : "ENTER\nENTER\nF1\n")); },
            "hold the cross reference");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_NE(r.transcript.find("POPUP open_failed (\"stkpsx.m\""), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP commit_failed"), std::string::npos) << r.transcript;
        EXPECT_TRUE(layer_quantities("P1").empty());
        EXPECT_TRUE(layer_quantities("P2").empty());
        EXPECT_EQ(+co.stock("01", "P2")->units, 50);
        EXPECT_EQ(text_of(co.stock("01", "P2")->last_supplier, 8), "");
        EXPECT_TRUE(rows_of<stkhst_row>("st/stkhst.m").empty());
        EXPECT_TRUE(rows_of<stkpsx_row>("st/stkpsx.m").empty());
        EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
        if (!per_line) {
            EXPECT_EQ(count_of(r.transcript, "POPUP posting_abandoned (\"G00042\")"), 1) << r.transcript;
            EXPECT_TRUE(audit_keys().empty());
            continue;
        }
        EXPECT_NE(r.transcript.find("Some lines are not posted"), std::string::npos) << r.transcript;
        EXPECT_EQ(audit_keys(), std::vector<std::string>{"G000420001"});
        const stkcr_run view = co.grn("=00042\nF9\nF9\nF4\nF1\n");
        EXPECT_RAN(view);
        EXPECT_EQ(layer_quantities("P1"), std::vector<double>{10}) << view.transcript;
        EXPECT_EQ(+co.stock("01", "P2")->units, 54);
        EXPECT_EQ(rows_of<stkpsx_row>("st/stkpsx.m").size(), 2u);
    }
}

// P1's receipt, whose layer the store refuses to write (stque.m), as a
// full disk would: the stock engine ends the program there.
double p1_layer_refused(char kind, char* module, int handle, stock_row& stock, double qty, fifo_receipt_args& args,
                        stock_movement& move) {
    constexpr int QUEUE_FILE = 65;  // stque.m
    if (text_of(stock.product, sizeof stock.product) == "P1") FileFailChange(QUEUE_FILE, 1, DBI_ERROR);
    return fifo_in(kind, module, handle, stock, qty, args, move);
}

// The layer of P1's receipt cannot be written: the program ends there,
// with a non-zero status and the reason in the log. That end aborts the
// transaction it was in (the entry's, or in the per-line mode the line's),
// gives back the number held and closes the spool the run had open; the
// rows read afterwards show nothing of the entry, or in the per-line mode
// P2's line alone, with P1's waiting to be posted. The number is then
// free to be entered or posted again.
TEST_P(GoodsInFailures, ALayerThatCannotBeWrittenEndsTheProgramAndKeepsNothingOfItsTransaction) {
    for (const bool per_line : {false, true}) {
        SCOPED_TRACE(per_line ? "per line" : "one transaction");
        grn_company co(pg());
        if (per_line) co.set_projects({"DA0651"});
        const std::string entry = p2_and_p1_entry();
        const stkcr_run r = co.child(
            [] {
                st_grn_set_receipt(p1_layer_refused);
                spoolopn(4, "before the posting");
                const char* values[] = {"G"};
                vstr_stkgrn(program_params{1, values});
            },
            entry + "F9\nENTER\nENTER\nF1\n");
        EXPECT_EQ(r.status, 1) << r.transcript;
        EXPECT_NE(r.log.find("The stock batch of 01P1"), std::string::npos) << r.log;
        EXPECT_TRUE(layer_quantities("P1").empty());
        EXPECT_EQ(+co.stock("01", "P1")->units, 0);
        EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
        const std::vector<spool_info> jobs = spool_list(spool_dir());
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].state, "ended");
        if (!per_line) {
            EXPECT_TRUE(audit_keys().empty());
            EXPECT_TRUE(layer_quantities("P2").empty());
            EXPECT_EQ(+co.stock("01", "P2")->units, 50);
            EXPECT_TRUE(rows_of<stkhst_row>("st/stkhst.m").empty());
            EXPECT_TRUE(rows_of<stkpsx_row>("st/stkpsx.m").empty());
            const stkcr_run again = co.grn("=00042\nF9\n" + header("S001") + line("P1", "10", "2.50") + "F9\nF9\nF1\n");
            EXPECT_RAN(again);
            EXPECT_EQ(again.transcript.find("POPUP record_in_use"), std::string::npos) << again.transcript;
            EXPECT_EQ(layer_quantities("P1"), std::vector<double>{10});
            continue;
        }
        EXPECT_EQ(layer_quantities("P2"), std::vector<double>{4});
        EXPECT_EQ(+co.stock("01", "P2")->units, 54);
        EXPECT_EQ(audit_keys(), std::vector<std::string>{"G000420001"});
        const stkcr_run view = co.grn("=00042\nF9\nF9\nF4\nF1\n");
        EXPECT_RAN(view);
        EXPECT_EQ(view.transcript.find("POPUP record_in_use"), std::string::npos) << view.transcript;
        EXPECT_EQ(layer_quantities("P1"), std::vector<double>{10});
        EXPECT_EQ(+co.stock("01", "P2")->units, 54);
    }
}

STKCR_BACKEND_TESTS(GoodsInFailures);
