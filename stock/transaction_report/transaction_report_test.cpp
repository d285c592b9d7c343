// The stock transaction report run as a clerk runs it (vestras
// st_transaction_rep and sc_transaction_rep under a script) over pages
// written into the audit trail: the sections of every type, the values of
// goods-in lines, the uplift of transfers, the ranges, and the
// report-state key that only a whole run over everything sets.
#include "stock/transaction_report/transaction_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/works/subcontract_audit/subcontract_audit.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/spool.h"
#include "platform/screen/appctx.h"
#include "platform/screen/test_programs.h"
#include "stock/goods_in/goods_in_page.h"
#include "stock/stock_maint/stock_maint_test_support.h"
#include "tables/common_browses.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace fs = std::filesystem;

namespace {

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

// The selection with blank ranges, in the foreground.
const std::string RUN_ALL = "TAB\nTAB\nTAB\nTAB\nTAB\n=N\nF9\n";

goods_in_page blank_page(const char* key, const char* warehouse) {
    goods_in_page p{};
    std::snprintf(p.key, sizeof p.key, "%s", key);
    std::snprintf(p.date, sizeof p.date, "15/01/24");
    std::snprintf(p.warehouse, sizeof p.warehouse, "%s", warehouse);
    for (int i = 0; i < GRN_LINES; ++i) {
        p.expiry[i] = -1;
        p.factor[i] = 1;
        p.op[i][0] = '*';
    }
    return p;
}

void line(goods_in_page& p, int i, const char* product, double qty, double cost, double value) {
    std::snprintf(p.product[i], sizeof p.product[i], "%s", product);
    std::snprintf(p.unit[i], sizeof p.unit[i], "EACH  ");
    p.quantity[i] = qty;
    p.unit_cost[i] = cost;
    p.posted_value[i] = value;
    p.decimals[i][0] = '2';
    p.unit_decimals[i][0] = '2';
}

// Writes a row into the table at path.
void put(const char* path, const void* row, int length) {
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << path;
    EXPECT_GE(dbi_write(h, row, length, 0), 0) << path << ": " << dbi_errmsg();
    dbi_close(h, 0);
}

// A page of the trail in its older form (one row of stkaud.m).
void write_page(const goods_in_page& p) { put("st/stkaud.m", &p, sizeof p); }

// A page of the split form: its header row and, with detail, its detail
// row (the key zero-filled to 12 bytes, then the page's last 557 bytes).
void write_split_page(const goods_in_page& p, bool detail) {
    put("st/stkaudh.m", &p, 1902);
    if (!detail) return;
    char row[569] = {};
    std::memcpy(row, p.key, 10);
    std::memcpy(row + 12, reinterpret_cast<const char*>(&p) + 1902, 557);
    put("st/stkauds.m", row, sizeof row);
}

std::string key_of(const stkcr_company&, const char* name) {
    const int h = dbi_open("sysdir.m", 0, 0, 0);
    sysdir_rec row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    if (h >= 0) dbi_close(h, 0);
    return found ? std::string(rtrim(field_text(row.value, sizeof row.value))) : "<missing>";
}

// The positions of the texts in s, in their order; false when one is
// missing or out of order.
bool in_order(const std::string& s, std::initializer_list<const char*> texts) {
    size_t at = 0;
    for (const char* t : texts) {
        const size_t found = s.find(t, at);
        if (found == std::string::npos) return false;
        at = found + 1;
    }
    return true;
}

TEST(TransactionReport, AnEmptyTrailPrintsEverySectionAndSetsTheStateKey) {
    stkcr_company co;
    co.set_key("STAUDREP", "NO");
    co.set_key("STVALDEC", "2");
    const stkcr_run r = co.run_entry("st_transaction_rep", {""}, RUN_ALL);
    EXPECT_RAN(r);
    const std::string spool = co.newest_spool();
    EXPECT_TRUE(in_order(spool, {"Stock adjustments", "Despatches", "Goods received", "Goods issued",
                                 "Production receipts", "Customer returns", "Stock transfers", "Scrapped stock"}))
        << spool;
    EXPECT_EQ(count_of(spool, "Transactions 0"), 8) << spool;
    EXPECT_EQ(count_of(spool, "Total value 0.00"), 8) << spool;
    EXPECT_NE(r.transcript.find("Report completed"), std::string::npos) << r.transcript;
    EXPECT_EQ(key_of(co, "STAUDREP"), "YES");
    EXPECT_NE(r.log.find("Stock transaction report ended"), std::string::npos) << r.log;
}

TEST(TransactionReport, GoodsInLinesTransfersUpliftAndBinMoves) {
    stkcr_company co;
    co.set_key("STAUDREP", "NO");
    co.set_key("STVALDEC", "2");
    // A goods receipt of 10 at 2.50 (posted value 0: valued from its cost).
    goods_in_page g = blank_page("G000010001", "01");
    line(g, 0, "P1", 10, 2.5, 0);
    write_page(g);
    // A value adjustment on goods in.
    goods_in_page v = blank_page("G000020001", "01");
    line(v, 0, "P2", 0, 0, 100);
    write_page(v);
    // A bin move never prints.
    goods_in_page b = blank_page("B000010001", "01");
    line(b, 0, "BINMOVE", 3, 1, 77);
    write_page(b);
    // A transfer of 200 in two pages with an uplift of 5 percent.
    goods_in_page t1 = blank_page("T000010001", "01");
    std::snprintf(t1.warehouse2, sizeof t1.warehouse2, "02");
    std::snprintf(t1.comment, sizeof t1.comment, "cost uplift %%5");
    line(t1, 0, "P1", 4, 30, 120);
    write_page(t1);
    goods_in_page t2 = t1;
    std::snprintf(t2.key, sizeof t2.key, "T000010002");
    line(t2, 0, "P3", 2, 40, 80);
    write_page(t2);
    // A type outside the list is passed by.
    goods_in_page z = blank_page("Z000010001", "01");
    line(z, 0, "ODD", 1, 1, 999);
    write_page(z);

    const stkcr_run r = co.run_entry("st_transaction_rep", {"U"}, RUN_ALL);
    EXPECT_RAN(r);
    const std::string spool = co.newest_spool();
    EXPECT_TRUE(in_order(spool, {"Goods received", "G00001", "P1", "25.00", "Transaction total 25.00", "G00002",
                                 "Value adjustment", "Transaction total 100.00", "Transactions 2",
                                 "Total value 125.00"}))
        << spool;
    EXPECT_EQ(spool.find("BINMOVE"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("77.00"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("ODD"), std::string::npos) << spool;
    // The transfer: a header on each page, one total of both pages.
    EXPECT_TRUE(in_order(spool, {"Stock transfers", "T000010001", "T000010002", "Transaction total 200.00", "Uplift",
                                 "10.00", "Uplifted value 210.00", "Transactions 1", "Total value 200.00"}))
        << spool;
    EXPECT_EQ(key_of(co, "STAUDREP"), "YES");
}

// A stock history row as the receipts and the despatches write it.
void history(const char* stock_key, const char* reference, const char* code, double quantity, double cost,
             const char* running) {
    stkhst_row h{};
    std::snprintf(h.stock_key, sizeof h.stock_key, "%-21.21s", stock_key);
    std::snprintf(h.history_day, sizeof h.history_day, "82907");
    std::snprintf(h.running_number, sizeof h.running_number, "%s", running);
    std::snprintf(h.reference, sizeof h.reference, "%-10.10s", reference);
    std::snprintf(h.history_date, sizeof h.history_date, "15/01/24");
    std::snprintf(h.movement_code, sizeof h.movement_code, "%-4.4s", code);
    std::snprintf(h.description, sizeof h.description, "%-60.60s", "Moved today");
    h.quantity = quantity;
    h.unit_cost = cost;
    put("st/stkhst.m", &h, sizeof h);
}

// The movements that only the stock history holds go to their sections:
// a purchase receipt after the goods in under "Goods received", the issues
// of a despatch under "Despatches"; the goods in's own history rows, other
// movements and rows outside the ranges stay out.
TEST(TransactionReport, ReceiptsAndDespatchesOfTheStockHistory) {
    stkcr_company co;
    co.set_key("STAUDREP", "NO");
    co.set_key("STVALDEC", "2");
    goods_in_page g = blank_page("G000010001", "01");
    line(g, 0, "P1", 10, 2.5, 0);
    write_page(g);
    history("01P1", "G00001", "Good", 10, 2.5, "000000");    // the goods in's own row
    history("01P1", "Q00001", "recp", 4, 3, "000001");       // a purchase receipt
    history("01P2", "Q00001", "recp", 2, 5, "000002");
    history("02P1", "Q00002", "recp", 7, 1, "000003");       // in warehouse 02
    history("01P1", "000900", "Sale", -3, 2.5, "000004");    // a despatch
    history("01P2", "000900", "Sale", -1, 5, "000005");
    history("01P1", "000901", "Sale", 1, 2.5, "000006");     // back into stock: not a despatch
    history("01P1", "T00001", "Tran", -2, 2.5, "000007");    // another movement

    const stkcr_run r = co.run_entry("st_transaction_rep", {""}, "F9\n");
    EXPECT_RAN(r);
    std::string spool = co.newest_spool();
    EXPECT_TRUE(in_order(spool, {"Despatches", "000900", "P1", "3.00", "7.50", "P2", "5.00",
                                 "Transaction total 12.50", "Transactions 1", "Total value 12.50", "Goods received",
                                 "G00001", "Transaction total 25.00", "Q00001", "P1", "12.00", "P2", "10.00",
                                 "Transaction total 22.00", "Q00002", "Transaction total 7.00", "Transactions 3",
                                 "Total value 54.00", "Goods issued"}))
        << spool;
    EXPECT_EQ(spool.find("000901"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("T00001"), std::string::npos) << spool;
    EXPECT_EQ(count_of(spool, "G00001"), 1) << spool;
    EXPECT_NE(r.transcript.find("  transactions = \"4 "), std::string::npos) << r.transcript;
    EXPECT_EQ(key_of(co, "STAUDREP"), "YES");

    // Warehouse 01 only, products from P2: the receipt in 02 and the lines
    // of P1 stay out.
    const stkcr_run ranged = co.run_entry("st_transaction_rep", {""}, "=01\nTAB\n=01\nTAB\n=P2\nF9\n");
    EXPECT_RAN(ranged);
    spool = co.newest_spool();
    EXPECT_TRUE(in_order(spool, {"Despatches", "000900", "P2", "Transaction total 5.00", "Transactions 1",
                                 "Goods received", "Q00001", "P2", "Transaction total 10.00", "Transactions 1"}))
        << spool;
    EXPECT_EQ(spool.find("Q00002"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("7.50"), std::string::npos) << spool;
}

// Each line of the report as the warehouse reads it: the labour,
// overhead and subcontract columns and the material left of them are the
// parts of the line's value on goods in as on every other line; a
// transfer, which enters no cost, shows what its value gives a unit; a
// purchase receipt is its supplier's; a transaction longer than a page
// goes on over the next with none of its lines lost; every line within
// 80 columns under the company's name.
TEST(TransactionReport, EachLineReadsOneWayAndFitsItsPage) {
    stkcr_company co;
    co.set_key("STVALDEC", "2");
    co.set_key("COMPADDR1", "Vestra Stock Ltd");
    // Goods in valued at its entry cost of 3, of which 1 is labour.
    goods_in_page g = blank_page("G000010001", "01");
    line(g, 0, "GIN", 4, 3, 0);
    g.unit_labour[0] = 1;
    write_page(g);
    // Goods in of forty lines over four pages.
    for (int page = 0; page < 4; ++page) {
        char key[16];
        std::snprintf(key, sizeof key, "G00002%04d", page + 1);
        goods_in_page many = blank_page(key, "01");
        for (int i = 0; i < GRN_LINES; ++i) {
            char product[8];
            std::snprintf(product, sizeof product, "L%02d", page * GRN_LINES + i + 1);
            line(many, i, product, 1, 0, 1);
        }
        write_page(many);
    }
    // A transfer of 5 worth 6.00.
    goods_in_page t = blank_page("T000010001", "02");
    std::snprintf(t.warehouse2, sizeof t.warehouse2, "01");
    line(t, 0, "TRF", 5, 0, 6);
    write_page(t);
    // A purchase receipt of S002's goods: its layer keeps its number.
    history("01REC", "Q00001", "recp", 4, 3, "000001");
    stque_row layer{};
    std::memcpy(layer.stock_key, "01REC                 ", sizeof layer.stock_key);
    std::snprintf(layer.sequence, sizeof layer.sequence, "000001");
    field_set(layer.batch_number, "Q00001");
    field_set(layer.source_reference, "S002");
    layer.quantity = 4;
    put("st/stque.m", &layer, sizeof layer);
    plsupp_row supplier{};
    field_set(supplier.supplier, "S002");
    field_set(supplier.name, "Dales Wool Mills");
    put("pl/plsupp.m", &supplier, sizeof supplier);

    const stkcr_run r = co.run_entry("st_transaction_rep", {""}, RUN_ALL);
    EXPECT_RAN(r);
    const std::string spool = co.newest_spool();
    std::istringstream in(spool);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        EXPECT_LE(l.size(), 80u) << l << "\n" << spool;
        lines.push_back(l);
    }
    const auto line_after = [&](const std::string& start) {
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].rfind(start, 0) == 0) return lines[i + 1];
        return std::string("<none>");
    };
    const auto has_line = [&](const std::string& pattern) {
        const std::regex re(pattern);
        for (const std::string& l : lines)
            if (std::regex_search(l, re)) return true;
        return false;
    };
    // Value 12.00: material 8.00 and labour 4.00 of it.
    EXPECT_TRUE(has_line("^GIN +4\\.00 EACH +3\\.00 +12\\.00$")) << spool;
    EXPECT_TRUE(std::regex_search(line_after("GIN "), std::regex(" 8\\.00 +4\\.00 +0\\.00 +0\\.00$"))) << spool;
    EXPECT_TRUE(has_line("^TRF +5\\.00 EACH +1\\.20 +6\\.00$")) << spool;
    EXPECT_TRUE(has_line("^Source S002 +Dales Wool Mills$")) << spool;
    for (int n = 1; n <= 40; ++n) {
        char product[8];
        std::snprintf(product, sizeof product, "L%02d ", n);
        EXPECT_TRUE(has_line(std::string("^") + product)) << product << "\n" << spool;
    }
    EXPECT_TRUE(in_order(spool, {"L40 ", "Transaction total 40.00", "Q00001", "Transactions 3", "Total value 64.00"}))
        << spool;
    EXPECT_GT(count_of(spool, "Goods received    "), 1) << "the section goes on under its heading\n" << spool;
    EXPECT_NE(spool.find("Vestra Stock Ltd"), std::string::npos) << spool;
}

// The source of a despatch is the customer of its order, by account and
// name as the sales ledger holds them; never the delivery address the
// history row carries. An order no longer on file names no source.
TEST(TransactionReport, TheSourceOfADespatchIsItsCustomer) {
    stkcr_company co;
    co.set_key("STAUDREP", "NO");
    ophead_row order{};
    field_set(order.order_number, "000900");
    field_set(order.customer, "C001");
    field_set(order.address1, "2 Low Road");
    put("op/ophead.m", &order, sizeof order);
    slcust_row customer{};
    field_set(customer.customer, "C001");
    field_set(customer.name, "Lamp Shop Ltd");
    put("sl/slcust.m", &customer, sizeof customer);
    history("01P1", "000900", "Sale", -3, 2.5, "000001");
    history("01P1", "000901", "Sale", -1, 2.5, "000002");  // its order is gone

    const stkcr_run r = co.run_entry("st_transaction_rep", {""}, "F9\n");
    EXPECT_RAN(r);
    const std::string spool = co.newest_spool();
    struct source_case {
        const char* reference;
        const char* source;
    };
    // A despatch whose order is gone has no source: no line of it.
    const source_case cases[] = {{"Transaction 000900", "Source C001         Lamp Shop Ltd\n"},
                                 {"Transaction 000901", ""}};
    for (const source_case& c : cases) {
        const size_t at = spool.find(c.reference);
        ASSERT_NE(at, std::string::npos) << c.reference << "\n" << spool;
        const size_t source = spool.find("Source", at);
        if (!*c.source) {
            EXPECT_LT(spool.find("Product", at), source) << c.reference << "\n" << spool;
            continue;
        }
        ASSERT_NE(source, std::string::npos) << spool;
        const size_t end = spool.find('\n', source);
        std::string shown = spool.substr(source, end + 1 - source);
        // The line as printed, its trailing blanks dropped.
        shown = std::string(rtrim(shown.substr(0, shown.size() - 1))) + "\n";
        EXPECT_EQ(shown, c.source) << c.reference << "\n" << spool;
    }
    EXPECT_EQ(spool.find("Moved today"), std::string::npos) << spool;
}

TEST(TransactionReport, RangesAndTheirRefusals) {
    stkcr_company co;
    co.set_key("STAUDREP", "NO");
    goods_in_page g = blank_page("G000010001", "01");
    line(g, 0, "P1", 10, 2.5, 0);
    line(g, 1, "Q9", 1, 7, 0);
    write_page(g);
    goods_in_page g2 = blank_page("G000020001", "02");
    line(g2, 0, "P1", 1, 9, 0);
    write_page(g2);
    // Warehouses 02 to 01: refused; then 01 to 01, products P to P9.
    const std::string script = "=02\nTAB\n=01\nTAB\nTAB\nTAB\nTAB\n=N\nF9\nF9\n"  // refused
                               "=01\nTAB\n=01\nTAB\n=P\nTAB\n=P9\nTAB\nTAB\n=N\nF9\n";
    const stkcr_run r = co.run_entry("st_transaction_rep", {""}, script);
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("The last warehouse comes before the first"), std::string::npos) << r.transcript;
    const std::string spool = co.newest_spool();
    EXPECT_TRUE(in_order(spool, {"G00001", "25.00", "Transactions 1", "Total value 25.00"})) << spool;
    EXPECT_EQ(spool.find("Q9"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("G000020001"), std::string::npos) << spool;
    // A run with a range is not a run over everything.
    EXPECT_EQ(key_of(co, "STAUDREP"), "NO");
}

TEST(TransactionReport, AFailedReadIsToldAndLeavesTheStateKey) {
    stkcr_company co;
    co.set_key("STAUDREP", "NO");
    co.set_key("STAUDITNT", "CONVERTED");
    // The detail of the first page is missing: its read fails.
    goods_in_page g = blank_page("G000010001", "01");
    line(g, 0, "P1", 10, 2.5, 0);
    write_split_page(g, false);
    goods_in_page g2 = blank_page("G000020001", "01");
    line(g2, 0, "P1", 1, 2.5, 0);
    write_split_page(g2, true);
    const stkcr_run r = co.run_entry("st_transaction_rep", {""}, RUN_ALL + "F9\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("could not be read"), std::string::npos) << r.transcript;
    EXPECT_NE(r.log.find("could not be read"), std::string::npos) << r.log;
    EXPECT_EQ(key_of(co, "STAUDREP"), "NO");
}

TEST(TransactionReport, TheSubcontractFormReadsThePagePairAndItsOwnKey) {
    stkcr_company co;
    co.set_key("STAUDREP", "NO");
    co.set_key("SCAUDREP", "NO");
    co.child(
        [] {
            ASSERT_EQ(sc_audit_open(1, 1, 0), 0);
            goods_in_page g = blank_page("G000050001", "01");
            line(g, 0, "SUBP", 4, 2.5, 0);
            EXPECT_TRUE(sc_audit_write(reinterpret_cast<char*>(&g), "X", 1, 0));
            goods_in_page j = blank_page("J000010001", "01");
            line(j, 0, "JLINE", 4, 2.5, 50);
            EXPECT_TRUE(sc_audit_write(reinterpret_cast<char*>(&j), "X", 1, 0));
            sc_audit_close(1);
        },
        "");
    const stkcr_run r = co.run_entry("sc_transaction_rep", {""}, RUN_ALL);
    EXPECT_RAN(r);
    const std::string spool = co.newest_spool();
    EXPECT_TRUE(in_order(spool, {"Stock adjustments", "Goods received", "SUBP", "10.00", "Goods issued",
                                 "Scrapped stock"}))
        << spool;
    EXPECT_EQ(spool.find("Despatches"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("JLINE"), std::string::npos) << spool;
    EXPECT_EQ(key_of(co, "SCAUDREP"), "YES");
    EXPECT_EQ(key_of(co, "STAUDREP"), "NO");
}

// At a terminal the run's count stays on the screen until the clerk has
// read it; by then the report is whole in the spool, closed, and the state
// key set, so that a clerk who reads the spool from the count, or whose
// terminal is lost there, finds the report done.
TEST(TransactionReport, TheReportIsClosedInTheSpoolWhileTheCountIsShown) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    stkcr_company co;
    co.set_key("STAUDREP", "NO");
    terminal_pane pane(tmux, co.dir());
    ASSERT_TRUE(pane.start(co.environment(), {stkcr_bundle_path(), "st_transaction_rep", ""}));
    ASSERT_TRUE(pane.wait_for("Background")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Report completed")) << pane.screen();
    ASSERT_TRUE(pane.wait_for("F9 Continue")) << pane.screen();
    std::vector<spool_info> jobs;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(co.dir(), ec))
        if (e.is_directory() && e.path().filename() == "spool")
            for (const spool_info& job : spool_list(e.path().string())) jobs.push_back(job);
    ASSERT_EQ(jobs.size(), 1u) << pane.screen();
    EXPECT_EQ(jobs[0].state, "closed") << pane.screen();
    EXPECT_NE(co.newest_spool().find("Scrapped stock"), std::string::npos) << co.newest_spool();
    EXPECT_EQ(key_of(co, "STAUDREP"), "YES");
    pane.keys({"F9"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
}

// The handles of this process that are open now (handles are numbered
// from 0, the lowest free one first).
int open_handles() {
    int open = 0;
    for (int h = 0; h < 256; ++h)
        if (dbi_keycount(h) >= 0) ++open;
    return open;
}

// A caller that runs the report several times in one process (the
// goods-in benchmark does) gets back every table the run opened: the
// audit trail as well as the stock table.
void runs_leave_no_table_open(bool postgres) {
    stkcr_company co(postgres);
    goods_in_page g = blank_page("G000010001", "01");
    line(g, 0, "P1", 10, 2.5, 25);
    write_page(g);
    const stkcr_run r = co.child(
        [] {
            setapp("st", "st_transaction_rep", 10);
            st_audrep_subcontract(0);
            int job = 0;
            ASSERT_GE(spoolopn(2, "Stock transaction report", nullptr, &job), 0);
            // The first run opens what the catalogue keeps open for the
            // process; the later ones find it open.
            int after_first = 0;
            for (int run = 1; run <= 3; ++run) {
                st_audrep_totals totals;
                EXPECT_TRUE(st_audrep_run("", "", "", "", false, false, totals));
                EXPECT_EQ(totals.transactions, 1);
                if (run == 1) after_first = open_handles();
                else EXPECT_EQ(open_handles(), after_first) << "after run " << run;
            }
            spoolcl(job);
        },
        "");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
}

class TransactionReportBackends : public stkcr_backend_test {};
TEST_P(TransactionReportBackends, ARunLeavesNoTableOpen) { runs_leave_no_table_open(pg()); }
STKCR_BACKEND_TESTS(TransactionReportBackends);

TEST(TransactionReport, TheStateKeyIsChangedOnlyWhenItExists) {
    stkcr_company co;
    co.set_key("STAUDREP", nullptr);
    co.set_key("SCAUDREP", "YES");
    const stkcr_run r = co.child(
        [] {
            st_audrep_subcontract(0);
            st_audrep_mark_due();
            EXPECT_TRUE(st_audrep_is_reported("ST"));
            st_audrep_subcontract(1);
            st_audrep_mark_due();
            EXPECT_FALSE(st_audrep_is_reported("SC"));
            st_audrep_mark_reported();
            EXPECT_TRUE(st_audrep_is_reported("SC"));
            st_audrep_mark_due();
        },
        "");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(key_of(co, "STAUDREP"), "<missing>");
    EXPECT_EQ(key_of(co, "SCAUDREP"), "NO");
}

}  // namespace
