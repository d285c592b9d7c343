// A day's work on the demonstration company by clerks at scripted
// terminals: the company is made as ./setup demo makes it, each step runs
// a real program of the three bundles (keys in, screen text out), and after
// every step the company's invariants must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include "platform/base/build_paths.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/print/spool.h"
#include "platform/screen/test_programs.h"
#include "tables/extensions_base.h"
#include "tables/purchase_orders.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tests/e2e/invariants.h"

namespace {

namespace fs = std::filesystem;

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> rows;
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return rows;
    Row r{};
    for (int s = dbi_read(h, DBI_FIRST, nullptr, 1, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r))
        rows.push_back(r);
    dbi_close(h, 0);
    return rows;
}

// What one program run left: its exit status and its transcript.
struct clerk_run {
    int status = -1;
    std::string transcript;
    std::string err;
};

// A stock record's figures, all zero when the record is not there.
struct stock_figures {
    double units = 0;
    double allocated = 0;
    double on_order = 0;
    int layers = 0;
};

// The day runs on each back end: the embedded store always, the SQL back
// end where VESTRA_PG names a server that answers.
class DayOfWork : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "pg") {
            std::string why;
            if (!std::getenv("VESTRA_PG") || !pg_server_reachable(why))
                GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG, or run the tests with ./setup test";
        }
        root_ = temp_folder_make("vestra-day");
        ASSERT_FALSE(root_.empty());
        setenv("VESTRA_ROOT", root_.c_str(), 1);
        setenv("VESTRA_COMPANY", "demo", 1);
        setenv("VESTRA_BACKEND", GetParam().c_str(), 1);
        env_ = program_environment(root_, "demo");
        if (const char* path = std::getenv("PATH")) env_.push_back(std::string("PATH=") + path);
        // The company is made as ./setup demo makes it, by the build's own
        // company tool and programs.
        const char* home = std::getenv("VESTRA_HOME");
        const fs::path source = home ? home : build_source_dir();
        const fs::path build = fs::path(VESTRA_COMPANY_BIN).parent_path().parent_path();
        const int made = run_program({"/bin/bash", (source / "tools" / "demo-company").string(), build.string(), "demo"},
                                     env_, root_ / "demo.err");
        ASSERT_EQ(made, 0) << read_file(root_ / "demo.err");
        ASSERT_EQ(db_company_open("demo"), 0) << dbi_errmsg();
        company_invariants_printed_before();
        expect_invariants("the demo company is made");
    }

    void TearDown() override {
        dbi_shutdown();
        if (root_.empty()) return;
        pg_stores_drop_under(root_.string());
        temp_folder_remove(root_.string());
    }

    // Runs program of bundle with its parameter under the script of keys.
    clerk_run clerk(const char* bundle, const char* program, const char* parameter, const std::string& keys) {
        return clerk(bundle, program, parameter ? std::vector<std::string>{parameter} : std::vector<std::string>{},
                     keys);
    }
    clerk_run clerk(const char* bundle, const char* program, const std::vector<std::string>& parameters,
                    const std::string& keys) {
        const std::string name = std::to_string(++runs_);
        const fs::path script = root_ / (name + ".script");
        const fs::path transcript = root_ / (name + ".transcript");
        std::ofstream(script) << keys;
        std::vector<std::string> args{bundle, "--script", script.string(), "--transcript", transcript.string(), program};
        args.insert(args.end(), parameters.begin(), parameters.end());
        clerk_run r;
        r.status = run_program(args, env_, root_ / (name + ".err"));
        r.transcript = read_file(transcript);
        r.err = read_file(root_ / (name + ".err"));
        return r;
    }

    void expect_invariants(const std::string& after) {
        const std::vector<std::string> faults = company_invariants_check();
        EXPECT_TRUE(faults.empty()) << "after " << after << ":\n" << company_invariants_text(faults);
    }

    static stock_figures stock(const char* warehouse, const char* product) {
        stock_figures f;
        for (const stock_row& s : rows_of<stock_row>("st/stock.m"))
            if (text(s.warehouse, sizeof s.warehouse) == warehouse && text(s.product, sizeof s.product) == product) {
                f.units = s.units;
                f.allocated = s.allocated_qty;
                f.on_order = s.on_order_qty;
            }
        const std::string key = std::string(warehouse) + product;
        for (const stque_row& q : rows_of<stque_row>("st/stque.m"))
            if (text(q.stock_key, sizeof q.stock_key) == key) ++f.layers;
        return f;
    }

    // What the spool holds at the end of the day: the programs of its
    // jobs in order, each job closed.
    std::vector<std::string> spool_programs() const {
        std::vector<std::string> programs;
        for (const spool_info& job : spool_list((root_ / "demo" / "spool").string())) {
            EXPECT_EQ(job.state, "closed") << job.file;
            programs.push_back(job.program);
        }
        return programs;
    }

    // The spool jobs of the company whose program is program.
    std::vector<std::string> documents(const char* program) const {
        std::vector<std::string> texts;
        const fs::path spool = root_ / "demo" / "spool";
        for (const spool_info& job : spool_list(spool.string()))
            if (job.program == program) texts.push_back(read_file(spool / job.file));
        return texts;
    }

    void take_orders();

    static std::optional<ophead_row> order(const char* number) {
        for (const ophead_row& h : rows_of<ophead_row>("op/ophead.m"))
            if (text(h.order_number, sizeof h.order_number) == number) return h;
        return std::nullopt;
    }
    static char status_of(const char* number) {
        const auto h = order(number);
        return h ? h->status[0] : '?';
    }
    static std::vector<opdet_row> lines_of(const char* number) {
        std::vector<opdet_row> lines;
        for (const opdet_row& l : rows_of<opdet_row>("op/opdet.m"))
            if (text(l.line_key, 10) == number) lines.push_back(l);
        return lines;
    }

    fs::path root_;
    std::vector<std::string> env_;
    int runs_ = 0;
};

// The keys of a new sales order for customer up to its line screen.
std::string new_order(const char* customer) {
    return std::string("F6\nTAB\nTAB\nTAB\nTAB\n=") + customer + "\nF9\nF9\nF9\n";
}

// The demonstration company issues its batch-kept stock from a FIFO
// queue: an allocated line asks whether its batches are chosen now, and
// the clerks of the day leave that to the picking.
const std::string ALLOCATE_LATER = "F1\n";

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

// The demonstration company is the small business the README describes,
// and it holds together before anyone has worked on it.
TEST_P(DayOfWork, TheDemoCompanyIsASmallBusiness) {
    int jumpers = 0;
    std::vector<std::string> warehouses_with_layers;
    for (const stock_row& s : rows_of<stock_row>("st/stock.m")) {
        const std::string product = text(s.product, sizeof s.product);
        if (product.rfind("JUMPERWOOL01", 0) == 0 && product.size() == 20) ++jumpers;
    }
    EXPECT_EQ(jumpers, 8 * 5) << "the jumper family in eight sizes and five colours";
    for (const stque_row& q : rows_of<stque_row>("st/stque.m")) {
        const std::string warehouse = text(q.stock_key, 2);
        if (std::find(warehouses_with_layers.begin(), warehouses_with_layers.end(), warehouse) ==
            warehouses_with_layers.end())
            warehouses_with_layers.push_back(warehouse);
    }
    EXPECT_EQ(warehouses_with_layers.size(), 2u) << "stock in the queue of both warehouses";
    const stock_figures dress = stock("01", "SUMMERDRESS10012SAND");
    EXPECT_DOUBLE_EQ(dress.units, 19);
    EXPECT_EQ(dress.layers, 1);
    EXPECT_DOUBLE_EQ(stock("02", "WIDGET").units, 50);

    // Each customer's order balance is the net value of its open orders,
    // as order entry leaves it.
    std::map<std::string, double> open_orders;
    for (const ophead_row& h : rows_of<ophead_row>("op/ophead.m"))
        if (h.status[0] < '8') open_orders[text(h.customer, sizeof h.customer)] += h.net_total;
    for (const slcust_row& c : rows_of<slcust_row>("sl/slcust.m")) {
        const std::string customer = text(c.customer, sizeof c.customer);
        EXPECT_DOUBLE_EQ(c.balance, open_orders[customer]) << customer;
    }
    EXPECT_DOUBLE_EQ(open_orders["C001"], 120);
    EXPECT_DOUBLE_EQ(open_orders["C002"], 84);
    // Every stock record converts its units and opens in its maintenance,
    // page by page: the lamp's first page, alternatives, costs, planning
    // and its technical pages, then back to the key and out.
    for (const stock_row& s : rows_of<stock_row>("st/stock.m")) {
        EXPECT_GT(s.purchase_factor, 0) << text(s.product, sizeof s.product);
        EXPECT_GT(s.selling_factor, 0) << text(s.product, sizeof s.product);
    }
    const clerk_run lamp =
        clerk(VESTRAS_BIN, "vstr_stkcr", "ALL", "=01\nTAB\n=LAMP\nF9\nF6\nF6\nF6\nF6\nF6\nF6\nF1\nF1\nF1\n");
    EXPECT_RAN(lamp);
    EXPECT_EQ(lamp.transcript.find("POPUP"), std::string::npos) << lamp.transcript;
    EXPECT_NE(lamp.transcript.find("READ tech_details.page = \"003\""), std::string::npos) << lamp.transcript;
    // The ship-note run finds its keys and comes to its print prompt.
    const clerk_run ship = clerk(VESTRAD_BIN, "vstr_opshippr", "P", "F9\nF1\nF1\n");
    EXPECT_RAN(ship);
    EXPECT_EQ(ship.transcript.find("POPUP"), std::string::npos) << ship.transcript;
    EXPECT_NE(ship.transcript.find("FORM pagedef"), std::string::npos) << ship.transcript;

    // Dupont orders in euros at the day's rate; Brown's order is stopped
    // for credit.
    const std::string widgets = "=01\nTAB\n=WIDGET\nF9\n=4\nF9\nF9\nF9\nF1\nF9\nF1\n";
    const clerk_run euros = clerk(VESTRAD_BIN, "vstr_opord", "", new_order("C003") + widgets);
    EXPECT_RAN(euros);
    EXPECT_EQ(status_of("000002"), '5') << euros.transcript;
    EXPECT_EQ(lines_of("000002").size(), 1u) << euros.transcript;
    const clerk_run stopped = clerk(VESTRAD_BIN, "vstr_opord", "", new_order("C004") + widgets);
    EXPECT_RAN(stopped);
    EXPECT_EQ(status_of("000003"), '2') << stopped.transcript;
    expect_invariants("the orders of the customers abroad and on credit stop");
}

// A purchase order for the jumper family through the grid, printed,
// received in part and then in full: stock and its queue layers grow, the
// quantity on order falls.
TEST_P(DayOfWork, PurchaseRoad) {
    const char* navy[] = {"JUMPERWOOL010008NAVY", "JUMPERWOOL010010NAVY", "JUMPERWOOL010012NAVY"};
    // Supplier S002, then the family on the first line: ten of sizes 8, 10
    // and 12 in navy, each line asked its price and account (5000, offered
    // to the next); F10 releases and prints the order.
    const clerk_run order = clerk(VESTRAP_BIN, "vstr_poord", "",
                                  "F6\nTAB\nTAB\n=S002\nF9\nF9\nF9\n=01\nENTER\n=JUMPERWOOL01\nF9\n"
                                  "=10\nENTER\n=10\nENTER\n=10\nF9\nTAB\n=5000\nF9\nF9\nF9\nF1\nF10\nF9\nF1\n");
    EXPECT_RAN(order);
    EXPECT_NE(order.transcript.find("FORM matrix"), std::string::npos) << order.transcript;
    const std::vector<std::string> printed = documents("vstr_poord");
    ASSERT_EQ(printed.size(), 1u) << order.transcript;
    EXPECT_NE(printed[0].find("PURCHASE ORDER 000001"), std::string::npos) << printed[0];
    for (const char* product : navy) {
        const stock_figures s = stock("01", product);
        EXPECT_DOUBLE_EQ(s.on_order, 10) << product;
        EXPECT_DOUBLE_EQ(s.units, 0) << product;
    }
    expect_invariants("the purchase order");

    // Four of the first line and all ten of the second arrive.
    const std::string receipt_header = "F6\nF9\nTAB\n=S002\nTAB\nTAB\nTAB\nTAB\nTAB\n=000001\n";
    const clerk_run part = clerk(VESTRAP_BIN, "vstr_porecp", nullptr, receipt_header + "F9\n=4\nF9\n=10\nF9\nF1\nF1\nF1\n");
    EXPECT_RAN(part);
    const struct {
        double units, on_order;
        int layers;
    } after_part[] = {{4, 6, 1}, {10, 0, 1}, {0, 10, 0}};
    for (int i = 0; i < 3; ++i) {
        const stock_figures s = stock("01", navy[i]);
        EXPECT_DOUBLE_EQ(s.units, after_part[i].units) << navy[i] << part.transcript;
        EXPECT_DOUBLE_EQ(s.on_order, after_part[i].on_order) << navy[i];
        EXPECT_EQ(s.layers, after_part[i].layers) << navy[i];
    }
    expect_invariants("the receipt in part");

    // The rest arrives: F4 receives every outstanding line.
    const clerk_run rest = clerk(VESTRAP_BIN, "vstr_porecp", nullptr, receipt_header + "F4\nENTER\nF1\nF1\n");
    EXPECT_RAN(rest);
    EXPECT_NE(rest.transcript.find("All lines of the order have been received"), std::string::npos) << rest.transcript;
    const int layers_after[] = {2, 1, 1};
    for (int i = 0; i < 3; ++i) {
        const stock_figures s = stock("01", navy[i]);
        EXPECT_DOUBLE_EQ(s.units, 10) << navy[i] << rest.transcript;
        EXPECT_DOUBLE_EQ(s.on_order, 0) << navy[i];
        EXPECT_EQ(s.layers, layers_after[i]) << navy[i];
    }
    for (const podet_row& line : rows_of<podet_row>("po/podet.m"))
        EXPECT_DOUBLE_EQ(line.qty_received, line.qty_ordered) << text(line.product, sizeof line.product);
    // Both goods received notes are on the spool.
    EXPECT_EQ(documents("vstr_porecp").size(), 2u);
    expect_invariants("the receipt in full");
    EXPECT_EQ(spool_programs(), (std::vector<std::string>{"vstr_poord", "vstr_porecp", "vstr_porecp"}));
}

// The orders of the sales road, entered by clerks: Jones's dresses
// through the grid, Smith's widgets and bolts line by line (the bolts
// back-ordered), the quotation converted. The invariants hold after each.
void DayOfWork::take_orders() {
    // Jones's dresses through the grid: sizes 8, 10 and 12 in navy.
    const clerk_run grid = clerk(VESTRAD_BIN, "vstr_opord", "",
                                 new_order("C002") + "=01\nTAB\n=SUMMERDRESS1\nF9\n=2\nTAB\n=3\nTAB\n=1\nF9\n" +
                                     ALLOCATE_LATER + ALLOCATE_LATER + ALLOCATE_LATER + "F1\nF9\nF1\n");
    EXPECT_RAN(grid);
    EXPECT_NE(grid.transcript.find("FORM matrix"), std::string::npos) << grid.transcript;
    // Each line the grid makes asks how its batches are chosen over its own
    // details, the product and quantity of its cell, as a keyed line does.
    const struct {
        const char* product;
        const char* quantity;
    } asked[] = {{"SUMMERDRESS10008NAVY", "2.00"}, {"SUMMERDRESS10010NAVY", "3.00"}, {"SUMMERDRESS10012NAVY", "1.00"}};
    // The key line is written once, before the first question; each
    // question is answered by a key of its own.
    size_t after = grid.transcript.find("KEYS \"F1 Allocate later");
    ASSERT_NE(after, std::string::npos) << grid.transcript;
    size_t earliest = grid.transcript.rfind("FORM details ", after);
    for (const auto& a : asked) {
        const size_t question = grid.transcript.find("\nKEY F1\n", after);
        ASSERT_NE(question, std::string::npos) << a.product << "\n" << grid.transcript;
        const size_t form = grid.transcript.rfind("FORM details ", question);
        ASSERT_TRUE(form != std::string::npos && form >= earliest) << a.product << "\n" << grid.transcript.substr(after);
        const std::string shown = grid.transcript.substr(form, question - form);
        EXPECT_NE(shown.find(std::string("  product = \"") + a.product + "\""), std::string::npos) << shown;
        EXPECT_NE(shown.find(std::string("  quantity = \"") + a.quantity + "\""), std::string::npos) << shown;
        after = earliest = question + 1;
    }
    ASSERT_EQ(lines_of("000002").size(), 3u) << grid.transcript;
    for (const opdet_row& l : lines_of("000002")) {
        EXPECT_DOUBLE_EQ(l.net_price, 39.99) << text(l.product, sizeof l.product);
        EXPECT_DOUBLE_EQ(l.allocated_qty, l.ordered_qty) << text(l.product, sizeof l.product);
    }
    EXPECT_NEAR(order("000002")->net_total, 6 * 39.99, 0.005);
    EXPECT_EQ(status_of("000002"), '5');
    EXPECT_DOUBLE_EQ(stock("01", "SUMMERDRESS10010NAVY").allocated, 3);
    expect_invariants("the order through the grid");

    // Smith's widgets and bolts line by line: there are no bolts, so they
    // wait on a back order of their own.
    const clerk_run lines = clerk(VESTRAD_BIN, "vstr_opord", "",
                                  new_order("C001") + "=01\nTAB\n=WIDGET\nF9\n=10\nF9\nF9\nF9\n"
                                                      "=01\nTAB\n=BOLT10\nF9\n=100\nF9\nENTER\n=0\nF9\nF9\nF9\n"
                                                      "F1\nF6\nENTER\nENTER\nF9\nF1\n");
    EXPECT_RAN(lines);
    EXPECT_NE(lines.transcript.find("Back order 000003/1 has been created"), std::string::npos) << lines.transcript;
    EXPECT_EQ(status_of("000003"), '5');
    EXPECT_EQ(status_of("000003/1"), '4');
    EXPECT_NEAR(order("000003")->net_total, 25, 0.005);
    EXPECT_NEAR(order("000003/1")->net_total, 35, 0.005);
    expect_invariants("the order line by line and its back order");

    // The quotation of five widgets becomes an order and is gone.
    const clerk_run converted = clerk(VESTRAD_BIN, "vstr_opord", "", "F6\nF4\n=000001\nF9\nF8\nF1\nF9\nF1\n");
    EXPECT_RAN(converted);
    EXPECT_FALSE(order("000001")) << converted.transcript;
    ASSERT_EQ(lines_of("000004").size(), 1u) << converted.transcript;
    EXPECT_DOUBLE_EQ(lines_of("000004")[0].allocated_qty, 5);
    EXPECT_EQ(status_of("000004"), '5');
    EXPECT_DOUBLE_EQ(stock("01", "WIDGET").allocated, 15);
    expect_invariants("the quotation converted");

}

// The stock transaction report after a small day: the demo's goods in,
// a purchase receipt of jumpers and the despatch of lamp order 000900.
// Every movement is in its section: the receipt beside the goods in under
// "Goods received", the lamps under "Despatches"; the clerk only presses
// F9 (the run stays in the foreground).
TEST_P(DayOfWork, TheStockTransactionReportHoldsEveryMovementOfTheDay) {
    const clerk_run order = clerk(VESTRAP_BIN, "vstr_poord", "",
                                  "F6\nTAB\nTAB\n=S002\nF9\nF9\nF9\n=01\nENTER\n=JUMPERWOOL01\nF9\n"
                                  "=10\nENTER\n=10\nF9\nTAB\n=5000\nF9\nF9\nF1\nF10\nF9\nF1\n");
    EXPECT_RAN(order);
    const clerk_run receipt = clerk(VESTRAP_BIN, "vstr_porecp", nullptr,
                                    "F6\nF9\nTAB\n=S002\nTAB\nTAB\nTAB\nTAB\nTAB\n=000001\nF9\n=4\nF9\n=10\nF9\nF1\nF1\nF1\n");
    EXPECT_RAN(receipt);
    const clerk_run despatch = clerk(VESTRAD_BIN, "vstr_opdent", "", "=000900\nF9\nF6\nF9\nF1\n");
    EXPECT_RAN(despatch);
    ASSERT_EQ(status_of("000900"), '7') << despatch.transcript;
    const clerk_run report = clerk(VESTRAS_BIN, "st_transaction_rep", "", "F9\n");
    EXPECT_RAN(report);
    EXPECT_NE(report.transcript.find("  background = \"N\""), std::string::npos) << report.transcript;
    const std::vector<std::string> printed = documents("st_transaction_rep");
    ASSERT_EQ(printed.size(), 1u) << report.transcript;
    const std::string& text = printed[0];
    const size_t despatches = text.find("Despatches");
    const size_t received = text.find("Goods received");
    const size_t issued = text.find("Goods issued");
    ASSERT_TRUE(despatches != std::string::npos && received != std::string::npos && issued != std::string::npos)
        << text;
    const std::string despatch_section = text.substr(despatches, received - despatches);
    const std::string receipt_section = text.substr(received, issued - received);
    for (const char* expected : {"Transaction 000900", "LAMP", "Desk lamp", "2.00", "12.00", "Transaction total 24.00",
                                 "Transactions 1", "Total value 24.00"})
        EXPECT_NE(despatch_section.find(expected), std::string::npos) << expected << "\n" << despatch_section;
    // The demo's three goods-in transactions and the purchase receipt.
    for (const char* expected : {"Transaction G000010001", "Transaction G000030001", "Transaction Q00001",
                                 "JUMPERWOOL010008NAVY", "JUMPERWOOL010010NAVY", "Transaction total 294.00",
                                 "Transactions 4", "Total value 3042.00"})
        EXPECT_NE(receipt_section.find(expected), std::string::npos) << expected << "\n" << receipt_section;
    expect_invariants("the stock transaction report");
}

// Sales orders through the grid and line by line (one back-ordered), a
// quotation converted, and the picking list of one printed.
TEST_P(DayOfWork, SalesOrdersArePicked) {
    take_orders();
    if (HasFatalFailure()) return;
    // The picking list of the dresses.
    const clerk_run picking = clerk(VESTRAD_BIN, "vstr_oppickle", nullptr,
                                    "=C\nF9\n=i\nENTER\nENTER\nENTER\nENTER\n=000002\nF9\nF9\nF9\nF6\nF9\nF9\nF1\n");
    EXPECT_RAN(picking);
    ASSERT_EQ(documents("vstr_oppickle").size(), 1u) << picking.transcript;
    EXPECT_NE(documents("vstr_oppickle")[0].find("SUMMERDRESS10010NAVY"), std::string::npos)
        << documents("vstr_oppickle")[0];
    expect_invariants("the picking list");
    EXPECT_EQ(spool_programs(), (std::vector<std::string>{"vstr_oppickle"}));
}

// Jones wants a ship note with his goods: once his dresses are on their
// picking list and their despatch note is sent, the ship-note run prints
// his note as the README's day says, named and addressed to him, the
// family on one line with what the list picked (nothing left to follow)
// and its sizes under it, every line within 80 columns; the despatch at
// the terminal then asks about the printed note (F1 goes on).
TEST_P(DayOfWork, JonesShipNoteFollowsHisPickingList) {
    take_orders();
    if (HasFatalFailure()) return;
    EXPECT_EQ(order("000002")->ship_note_flag[0], 'Y') << "Jones's orders want a ship note";
    EXPECT_RAN(clerk(VESTRAD_BIN, "vstr_oppickle", nullptr,
                     "=C\nF9\n=i\nENTER\nENTER\nENTER\nENTER\n=000002\nF9\nF9\nF9\nF6\nF9\nF9\nF1\n"));
    EXPECT_RAN(clerk(VESTRAD_BIN, "vstr_opdesp", "", "F9\n"));
    const clerk_run ship = clerk(VESTRAD_BIN, "vstr_opshippr", "P", "F9\nF9\n");
    EXPECT_RAN(ship);
    const std::vector<std::string> notes = documents("vstr_opshippr");
    ASSERT_EQ(notes.size(), 1u) << ship.transcript;
    const std::string& note = notes[0];
    EXPECT_EQ(order("000002")->ship_note_flag[0], 'P');
    for (const char* expected : {"SHIP NOTE", "Order 000002", "Customer C002", "Jones Limited", "2 Low Road",
                                 "Ship no 0000000001"})
        EXPECT_NE(note.find(expected), std::string::npos) << expected << "\n" << note;
    EXPECT_TRUE(std::regex_search(note, std::regex("\n1 +SUMMERDRESS1 +Summer dress Navy +6\\.00 +0\\.00 +6\\.00\n")))
        << note;
    EXPECT_TRUE(std::regex_search(note, std::regex("\n +Size 8 +Size 10 +Size 12\n +2\\.00 +3\\.00 +1\\.00\n")))
        << note;
    for (size_t at = 0, end; at < note.size(); at = end + 1) {
        end = note.find('\n', at);
        if (end == std::string::npos) end = note.size();
        EXPECT_LE(end - at, 80u) << note.substr(at, end - at);
    }
    expect_invariants("the ship note");
    const clerk_run despatched = clerk(VESTRAD_BIN, "vstr_opdent", "", "=000002\nF9\nF6\nF9\nF1\nF1\n");
    EXPECT_RAN(despatched);
    EXPECT_NE(despatched.transcript.find("F10 Reprint the ship note"), std::string::npos) << despatched.transcript;
    EXPECT_EQ(status_of("000002"), '7');
    expect_invariants("the despatch after the ship note");
}

// The orders go: despatch notes printed, one order despatched at the
// terminal and two from the warehouse's file; the invoice run prints and
// posts what went.
TEST_P(DayOfWork, SalesOrdersGoAndAreInvoiced) {
    take_orders();
    if (HasFatalFailure()) return;
    // The despatch notes of every order awaiting despatch.
    const clerk_run notes = clerk(VESTRAD_BIN, "vstr_opdesp", "", "F9\n");
    EXPECT_RAN(notes);
    ASSERT_EQ(documents("vstr_opdesp").size(), 1u) << notes.transcript;
    for (const char* number : {"000002", "000003", "000004", "000901", "000902"}) {
        EXPECT_EQ(status_of(number), '6') << number;
        EXPECT_NE(documents("vstr_opdesp")[0].find("Order      " + std::string(number)), std::string::npos) << number;
    }
    expect_invariants("the despatch notes");

    // The dresses go at the terminal: F6 despatches the whole order, its
    // stock issued from the queue.
    const clerk_run terminal = clerk(VESTRAD_BIN, "vstr_opdent", "", "=000002\nF9\nF6\nF9\nF1\nF1\n");
    EXPECT_RAN(terminal);
    EXPECT_EQ(status_of("000002"), '7') << terminal.transcript;
    const stock_figures dress = stock("01", "SUMMERDRESS10010NAVY");
    EXPECT_DOUBLE_EQ(dress.units, 11 - 3);
    EXPECT_DOUBLE_EQ(dress.allocated, 0);
    expect_invariants("the despatch at the terminal");

    // The widgets go as the warehouse's file reports them.
    const fs::path file = root_ / "demo" / "despatches.txt";
    std::ofstream(file) << "# The warehouse's despatches of the day.\n"
                           "HEADER\norder_number       000003\nDETAIL\norder_line_no         1\ndespatched_qty     10\n"
                           "HEADER\norder_number       000004\nDETAIL\norder_line_no         1\ndespatched_qty     5\n";
    const clerk_run from_file = clerk(VESTRAD_BIN, "vstr_opdent", {"A", "", file.string()}, "");
    EXPECT_RAN(from_file);
    EXPECT_EQ(status_of("000003"), '7');
    EXPECT_EQ(status_of("000004"), '7');
    EXPECT_DOUBLE_EQ(stock("01", "WIDGET").units, 40 - 15);
    EXPECT_DOUBLE_EQ(stock("01", "WIDGET").allocated, 0);
    expect_invariants("the despatch from the file");

    // The invoice run: the three orders that went are invoiced, printed
    // and posted to the sales ledger; the back order waits.
    const clerk_run invoices = clerk(VESTRAD_BIN, "vstr_opinv", "", "F9\nF9\n");
    EXPECT_RAN(invoices);
    const std::vector<std::string> printed = documents("vstr_opinv");
    ASSERT_EQ(printed.size(), 1u) << invoices.transcript;
    for (const char* number : {"000002", "000003", "000004"}) {
        EXPECT_EQ(status_of(number), '8') << number;
        const std::string invoice = text(order(number)->reserved_354, sizeof order(number)->reserved_354);
        EXPECT_NE(printed[0].find(invoice), std::string::npos) << number << " " << invoice << "\n" << printed[0];
    }
    EXPECT_EQ(status_of("000003/1"), '4');
    // Jones's dresses print as one line of their family in navy with the
    // sizes under it; every line fits the page's 80 columns, and the run's
    // totals stand on a page of their own after the last invoice.
    EXPECT_TRUE(std::regex_search(printed[0], std::regex("\nSUMMERDRESS1 +Summer dress Navy +6\\.00 +39\\.99 +239\\.94 ")))
        << printed[0];
    EXPECT_TRUE(std::regex_search(printed[0], std::regex("\n +Size 8 +Size 10 +Size 12\n +2\\.00 +3\\.00 +1\\.00\n")))
        << printed[0];
    for (size_t at = 0, end; at < printed[0].size(); at = end + 1) {
        end = printed[0].find('\n', at);
        if (end == std::string::npos) end = printed[0].size();
        EXPECT_LE(end - at, 80u) << printed[0].substr(at, end - at);
    }
    const size_t totals = printed[0].find("\fInvoice run totals\n");
    ASSERT_NE(totals, std::string::npos) << printed[0];
    EXPECT_EQ(printed[0].find("INVOICE", totals), std::string::npos) << "the totals come after the last invoice";
    const std::vector<slinv_row> ledger = rows_of<slinv_row>("sl/slinv.m");
    EXPECT_FALSE(ledger.empty());
    for (const slinv_row& row : ledger) EXPECT_EQ(row.posted[0], 'Y') << text(row.order_no, sizeof row.order_no);
    expect_invariants("the invoice run");
    // The sales ledger posted the invoices on to the nominal ledger: the
    // goods to the sales account, their VAT and the debtors' control, in
    // batches that balance (the invariants sum each batch).
    std::map<std::string, double> accounts;
    std::set<std::string> batches;
    for (const nltran_row& t : rows_of<nltran_row>("nl/nltran.m")) {
        accounts[text(t.account_code, sizeof t.account_code)] += t.base_amount;
        batches.insert(text(t.batch_reference, sizeof t.batch_reference));
    }
    EXPECT_FALSE(batches.empty()) << "nothing was posted to the nominal ledger";
    double net = 0, vat = 0;
    for (const char* number : {"000002", "000003", "000004"}) {
        net += order(number)->net_total;
        vat += order(number)->gross_total - order(number)->net_total;
    }
    EXPECT_NEAR(std::fabs(accounts["4000"]), net, 0.005);
    EXPECT_NEAR(std::fabs(accounts["2200"]), vat, 0.015);
    EXPECT_NEAR(accounts["1100"] + accounts["4000"] + accounts["2200"], 0, 0.005);
    // Every document of the day is on the spool.
    EXPECT_EQ(spool_programs(), (std::vector<std::string>{"vstr_opdesp", "vstr_opinv"}));
}

// A purchase line entered through its details is coded under its own key,
// so that the line opened again and amended finds its account: the lamps
// of S001 coded to purchases, then eight instead of five.
TEST_P(DayOfWork, APurchaseLineAmendedKeepsItsCoding) {
    const auto codings = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const ponlcode_row& c : rows_of<ponlcode_row>("po/ponlcode.m"))
            out.emplace_back(std::string(c.coding_key, 29), text(c.account, sizeof c.account));
        return out;
    };
    const std::string own = "O" + std::string("000001    ") + "   1" + std::string(8, ' ') + "000000";
    const clerk_run entered = clerk(VESTRAP_BIN, "vstr_poord", "",
                                    "F6\nTAB\nTAB\n=S001\nF9\nF9\nF9\n=01\nENTER\n=LAMP\nF9\n"
                                    "=5\nF9\n=12\nF9\nENTER\n=5000\nF9\nF1\nF9\nF1\n");
    EXPECT_RAN(entered);
    EXPECT_EQ(codings(), (std::vector<std::pair<std::string, std::string>>{{own, "5000"}})) << entered.transcript;
    EXPECT_DOUBLE_EQ(stock("01", "LAMP").on_order, 5);
    expect_invariants("the lamps ordered");

    const clerk_run amended =
        clerk(VESTRAP_BIN, "vstr_poord", "", "=000001\nF9\nF9\nF9\nF9\nF9\n=8\nF9\nF9\nF9\nF1\nF9\nF1\n");
    EXPECT_RAN(amended);
    EXPECT_EQ(amended.transcript.find("POPUP enter_code"), std::string::npos) << amended.transcript;
    EXPECT_EQ(codings(), (std::vector<std::pair<std::string, std::string>>{{own, "5000"}})) << amended.transcript;
    const std::vector<podet_row> lines = rows_of<podet_row>("po/podet.m");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].tran_order_qty, 8);
    EXPECT_DOUBLE_EQ(stock("01", "LAMP").on_order, 8);
    expect_invariants("the lamps amended");
}

// A service line on a sales order: the delivery, typed with the warehouse
// left blank, is stored as a service line and goes with the order's
// widgets through the despatch to the invoice.
TEST_P(DayOfWork, AServiceLineGoesWithItsOrderToTheInvoice) {
    const clerk_run entered = clerk(VESTRAD_BIN, "vstr_opord", "",
                                    new_order("C001") + "=01\nTAB\n=WIDGET\nF9\n=2\nF9\nF9\nF9\n"
                                                        "=\nTAB\n=DELIVERY\nF9\nF9\n=1\nF9\nF9\nF9\n"
                                                        "F1\nF9\nF1\n");
    EXPECT_RAN(entered);
    EXPECT_EQ(entered.transcript.find("POPUP prod_not_on_file"), std::string::npos) << entered.transcript;
    const std::vector<opdet_row> lines = lines_of("000002");
    ASSERT_EQ(lines.size(), 2u) << entered.transcript;
    EXPECT_EQ(lines[1].line_type[0], 'S') << entered.transcript;
    EXPECT_EQ(text(lines[1].product, sizeof lines[1].product), "DELIVERY");
    EXPECT_EQ(text(lines[1].warehouse, sizeof lines[1].warehouse), "");
    EXPECT_EQ(status_of("000002"), '5');
    expect_invariants("the order with a service line");
    // The allocation of the widgets falls in the period it is due: the
    // demand log does not say that the period differs.
    EXPECT_EQ(read_file(root_ / "demo" / "log" / "system.log").find("period differs"), std::string::npos);

    const clerk_run notes = clerk(VESTRAD_BIN, "vstr_opdesp", "", "F9\n");
    EXPECT_RAN(notes);
    const clerk_run despatched = clerk(VESTRAD_BIN, "vstr_opdent", "", "=000002\nF9\nF6\nF9\nF1\nF1\n");
    EXPECT_RAN(despatched);
    EXPECT_EQ(status_of("000002"), '7') << despatched.transcript;
    expect_invariants("the despatch of the order with a service line");

    const clerk_run invoices = clerk(VESTRAD_BIN, "vstr_opinv", "", "F9\nF9\n");
    EXPECT_RAN(invoices);
    EXPECT_EQ(status_of("000002"), '8') << invoices.transcript;
    const std::vector<std::string> printed = documents("vstr_opinv");
    ASSERT_EQ(printed.size(), 1u) << invoices.transcript;
    EXPECT_NE(printed[0].find("DELIVERY"), std::string::npos) << printed[0];
    expect_invariants("the invoice of the order with a service line");
}

// Jones's jumpers through the grid: twelve of one size take the 5 % break
// of the jumpers' discount code, three of another their list price. With
// order-value discounts in use, the clerk leaving the lines is offered
// Jones's 2 % of the order's value and takes it: the lines keep their
// prices and the header carries the discount in its totals.
TEST_P(DayOfWork, QuantityBreakAndOrderValueDiscount) {
    const int set = run_program({VESTRA_COMPANY_BIN, "set-key", "demo", "OPORDDISC", "YES"}, env_, root_ / "key.err");
    ASSERT_EQ(set, 0) << read_file(root_ / "key.err");
    const clerk_run jumpers = clerk(VESTRAD_BIN, "vstr_opord", "",
                                    new_order("C002") + "=01\nTAB\n=JUMPERWOOL01\nF9\n=12\nTAB\n=3\nF9\nF1\n"
                                                        "F9\nF9\nF9\nF1\n");
    EXPECT_RAN(jumpers);
    EXPECT_NE(jumpers.transcript.find("Order value discount"), std::string::npos) << jumpers.transcript;
    const std::vector<opdet_row> lines = lines_of("000002");
    ASSERT_EQ(lines.size(), 2u) << jumpers.transcript;
    const struct {
        const char* product;
        double qty, price, discount;
    } expected[] = {{"JUMPERWOOL010008NAVY", 12, 46.55, -5}, {"JUMPERWOOL010010NAVY", 3, 49.00, 0}};
    double value = 0;
    for (int i = 0; i < 2; ++i) {
        const opdet_row& l = lines[i];
        EXPECT_EQ(text(l.product, sizeof l.product), expected[i].product) << jumpers.transcript;
        EXPECT_DOUBLE_EQ(l.ordered_qty, expected[i].qty);
        EXPECT_DOUBLE_EQ(l.list_price, 49.00);
        EXPECT_NEAR(l.net_price, expected[i].price, 1e-9) << expected[i].product;
        EXPECT_DOUBLE_EQ(l.discount, expected[i].discount) << expected[i].product;
        EXPECT_NEAR(l.net_value, expected[i].qty * expected[i].price, 0.005) << expected[i].product;
        value += l.net_value;
    }
    // 2 % of 705.60.
    const auto h = order("000002");
    ASSERT_TRUE(h);
    EXPECT_NEAR(value, 705.60, 0.005);
    EXPECT_NEAR(h->order_discount, -14.11, 1e-9) << jumpers.transcript;
    EXPECT_NEAR(h->net_total, 705.60 - 14.11, 0.005);
    EXPECT_GT(h->gross_total, h->net_total);
    expect_invariants("the jumpers at their quantity break, with the order-value discount");
}

// What the stock record of warehouse and product waits for on back order.
double back_ordered(const char* warehouse, const char* product) {
    for (const stock_row& s : rows_of<stock_row>("st/stock.m"))
        if (text(s.warehouse, sizeof s.warehouse) == warehouse && text(s.product, sizeof s.product) == product)
            return s.back_order_qty;
    return 0;
}

// The keys of one product line at order entry: quantity, and with
// allocation the quantity allocated typed over the offered one.
std::string product_line(const char* product, const char* quantity, const char* allocation = nullptr,
                         const char* warehouse = "01") {
    std::string keys = std::string("=") + warehouse + "\nTAB\n=" + product + "\nF9\n=" + quantity + "\nF9\n";
    if (allocation) keys += std::string("ENTER\n=") + allocation + "\nF9\n";
    return keys + "F9\nF9\n";
}

// The keys that open an existing order at its first line.
std::string to_first_line(const char* number) { return std::string("=") + number + "\nF9\nF9\nF9\nF9\nF3\n"; }

// A line deleted at order entry (F5 on its row, confirmed) leaves the
// order: its row, its value and what it held on stock go once, the order
// is despatched and invoiced without it. One of the deleted lines waits
// for more bolts than anyone could deliver.
TEST_P(DayOfWork, ADeletedLineLeavesItsOrderAndItsStock) {
    const double widgets = stock("01", "WIDGET").units;
    const double second_allocated = stock("02", "WIDGET").allocated;
    const double second_back = back_ordered("02", "WIDGET");
    const clerk_run entered =
        clerk(VESTRAD_BIN, "vstr_opord", "",
              new_order("C001") + product_line("WIDGET", "10") + product_line("BOLT10", "9999999", "0") +
                  product_line("WIDGET", "4", nullptr, "02") + "F1\nF1\nF9\nF1\n");
    EXPECT_RAN(entered);
    ASSERT_EQ(lines_of("000002").size(), 3u) << entered.transcript;
    EXPECT_DOUBLE_EQ(back_ordered("01", "BOLT10"), 9999999.0);
    expect_invariants("the order of widgets and bolts");

    // The bolts on the second row and the widgets of the second warehouse
    // on the third are deleted.
    const clerk_run deleted = clerk(VESTRAD_BIN, "vstr_opord", "",
                                    to_first_line("000002") + "F7\nF5\nF9\nF5\nF9\nF1\nF9\nF1\n");
    EXPECT_RAN(deleted);
    const std::vector<opdet_row> left = lines_of("000002");
    ASSERT_EQ(left.size(), 1u) << deleted.transcript;
    EXPECT_EQ(text(left[0].warehouse, sizeof left[0].warehouse), "01");
    EXPECT_EQ(text(left[0].product, sizeof left[0].product), "WIDGET");
    EXPECT_NEAR(order("000002")->net_total, 25, 0.005) << deleted.transcript;
    EXPECT_EQ(status_of("000002"), '5');
    EXPECT_DOUBLE_EQ(back_ordered("01", "BOLT10"), 0);
    EXPECT_DOUBLE_EQ(stock("02", "WIDGET").allocated, second_allocated);
    EXPECT_DOUBLE_EQ(back_ordered("02", "WIDGET"), second_back);
    expect_invariants("two lines deleted");

    // The order goes and is invoiced with its one line.
    EXPECT_RAN(clerk(VESTRAD_BIN, "vstr_opdesp", "", "F9\n"));
    const clerk_run despatched = clerk(VESTRAD_BIN, "vstr_opdent", "", "=000002\nF9\nF6\nF9\nF1\nF1\n");
    EXPECT_RAN(despatched);
    EXPECT_EQ(status_of("000002"), '7') << despatched.transcript;
    EXPECT_DOUBLE_EQ(stock("01", "WIDGET").units, widgets - 10);
    expect_invariants("the order without its deleted lines despatched");
    EXPECT_RAN(clerk(VESTRAD_BIN, "vstr_opinv", "", "F9\nF9\n"));
    EXPECT_EQ(status_of("000002"), '8');
    EXPECT_NEAR(order("000002")->net_total, 25, 0.005);
    expect_invariants("the order without its deleted lines invoiced");
}

// At a terminal of 80 by 24 the line screen shows every line it took: a
// quantity its column cannot show is refused on the quantity, a value
// its column cannot show on the price; a line that fits is kept and the
// screen stays usable after it.
TEST_P(DayOfWork, TheLineScreenRefusesWhatItsColumnsCannotShow) {
    const std::string keys = "SIZE 80x24\n" + new_order("C002") +
                             "=01\nTAB\n=WIDGET\nF9\n"
                             // 14 digits: refused, the quantity read again.
                             "=99999999999999\nTAB\n=0\nF9\nENTER\n"
                             // 9999999 at 2.50 is worth 24999997.50: refused at the price.
                             "=9999999\nTAB\n=0\nF9\nF9\nENTER\nF1\n"
                             // 3999999 at 2.50 fits: the line is kept.
                             "=3999999\nTAB\n=0\nF9\nF9\nF9\n"
                             "F1\nF9\nF1\n";
    const clerk_run r = clerk(VESTRAD_BIN, "vstr_opord", "", keys);
    EXPECT_RAN(r);
    EXPECT_EQ(r.transcript.find("TOO SMALL"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("not taken"), std::string::npos) << r.transcript;
    const size_t quantity = r.transcript.find("POPUP qty_too_wide_for_row (\"10\")");
    ASSERT_NE(quantity, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ details.quantity", quantity), std::string::npos) << r.transcript;
    const size_t value = r.transcript.find("POPUP value_too_wide_for_row (\"10\")", quantity);
    ASSERT_NE(value, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("  quantity[1] = \"3999999.00\"", value), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("  value[1] = \"9999997.50\"", value), std::string::npos) << r.transcript;
    const std::vector<opdet_row> lines = lines_of("000002");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_DOUBLE_EQ(lines[0].ordered_qty, 3999999);
    EXPECT_NEAR(lines[0].net_value, 9999997.5, 0.005);
    expect_invariants("a line as wide as its columns");

    // The order opened again at a real terminal of 80 by 24.
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    terminal_pane pane(tmux, root_);
    ASSERT_TRUE(pane.start(env_, {VESTRAD_BIN, "vstr_opord", ""})) << pane.screen();
    ASSERT_TRUE(pane.wait_for("Order number")) << pane.screen();
    pane.type("000002");
    for (const char* key : {"F9", "F9", "F9", "F9"}) {
        pane.keys({key});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_TRUE(pane.wait_for("3999999.00")) << pane.screen();
    const std::string shown = pane.screen();
    EXPECT_EQ(shown.find("This screen needs"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" 3999999.00 "), std::string::npos) << shown;
    EXPECT_NE(shown.find("9999997.50"), std::string::npos) << shown;
    // Leaving the lines: the order is accepted as it stands (not held).
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F9 Accept")) << pane.screen();
    for (int i = 0; i < 4 && pane.screen().find("F6 Next number") == std::string::npos; ++i) {
        const std::string now = pane.screen();
        pane.keys({now.find("Hold order 000002?") != std::string::npos ? "F1" : "F9"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
}

// A new order whose only line is refused (a product not on file) and one
// whose every line the clerk deletes are not kept: nothing of them stands
// in the despatch queue, and the next order takes the next number.
TEST_P(DayOfWork, AnOrderLeftWithoutLinesIsNotKept) {
    const clerk_run refused = clerk(VESTRAD_BIN, "vstr_opord", "",
                                    new_order("C001") + "=01\nTAB\n=NOSUCHPRODUCT\nF9\nENTER\nF1\nENTER\nF1\n");
    EXPECT_RAN(refused);
    EXPECT_NE(refused.transcript.find("POPUP prod_not_on_file"), std::string::npos) << refused.transcript;
    EXPECT_NE(refused.transcript.find("Order 000002 has no lines and is not kept"), std::string::npos)
        << refused.transcript;
    EXPECT_FALSE(order("000002"));
    EXPECT_TRUE(lines_of("000002").empty());
    expect_invariants("an order of a refused line");

    const clerk_run kept =
        clerk(VESTRAD_BIN, "vstr_opord", "", new_order("C001") + product_line("WIDGET", "4") + "F1\nF9\nF1\n");
    EXPECT_RAN(kept);
    EXPECT_EQ(status_of("000003"), '5') << kept.transcript;
    ASSERT_EQ(lines_of("000003").size(), 1u) << kept.transcript;
    const double allocated = stock("01", "WIDGET").allocated;
    const clerk_run emptied = clerk(VESTRAD_BIN, "vstr_opord", "", to_first_line("000003") + "F5\nF9\nF1\nENTER\nF1\n");
    EXPECT_RAN(emptied);
    EXPECT_NE(emptied.transcript.find("Order 000003 has no lines and is not kept"), std::string::npos)
        << emptied.transcript;
    EXPECT_FALSE(order("000003"));
    EXPECT_TRUE(lines_of("000003").empty());
    EXPECT_DOUBLE_EQ(stock("01", "WIDGET").allocated, allocated - 4);
    expect_invariants("an order whose lines were all deleted");
}

// F6 "Create the back order" on a line of 41 widgets of which the 40 in
// stock are allocated: the 40 stay on the order, the last one waits on the
// back order, and the stock's back-order figure follows the back order
// through the despatch of the original and the deletion of the back order.
TEST_P(DayOfWork, ABackOrderHoldsWhatTheOriginalDoesNot) {
    const double widgets_allocated = stock("01", "WIDGET").allocated;
    const clerk_run entered =
        clerk(VESTRAD_BIN, "vstr_opord", "",
              new_order("C001") + product_line("WIDGET", "41", "40") + "F1\nF6\nENTER\nENTER\nF9\nF1\n");
    EXPECT_RAN(entered);
    EXPECT_NE(entered.transcript.find("Back order 000002/1 has been created"), std::string::npos)
        << entered.transcript;
    ASSERT_EQ(lines_of("000002").size(), 2u) << entered.transcript;  // the line and "back order to follow"
    const opdet_row kept = lines_of("000002")[0];
    EXPECT_DOUBLE_EQ(kept.ordered_qty, 40);
    EXPECT_DOUBLE_EQ(kept.allocated_qty, 40);
    ASSERT_EQ(lines_of("000002/1").size(), 1u);
    EXPECT_DOUBLE_EQ(lines_of("000002/1")[0].ordered_qty, 1);
    EXPECT_EQ(status_of("000002"), '5');
    EXPECT_EQ(status_of("000002/1"), '4');
    EXPECT_DOUBLE_EQ(stock("01", "WIDGET").allocated, widgets_allocated + 40);
    EXPECT_DOUBLE_EQ(back_ordered("01", "WIDGET"), 1);
    expect_invariants("the back order of one widget");

    // The original goes: the back order still waits for its widget.
    EXPECT_RAN(clerk(VESTRAD_BIN, "vstr_opdesp", "", "F9\n"));
    const clerk_run despatched = clerk(VESTRAD_BIN, "vstr_opdent", "", "=000002\nF9\nF6\nF9\nF1\nF1\n");
    EXPECT_RAN(despatched);
    EXPECT_EQ(status_of("000002"), '7') << despatched.transcript;
    EXPECT_DOUBLE_EQ(back_ordered("01", "WIDGET"), 1) << despatched.transcript;
    expect_invariants("the original of the back order despatched");

    // The back order is deleted: nothing waits any more, and nothing less.
    const clerk_run gone = clerk(VESTRAD_BIN, "vstr_opord", "", "=000002/1\nF9\nF5\nF9\nF8\nF1\n");
    EXPECT_RAN(gone);
    EXPECT_FALSE(order("000002/1")) << gone.transcript;
    EXPECT_DOUBLE_EQ(back_ordered("01", "WIDGET"), 0) << gone.transcript;
    expect_invariants("the back order deleted");
}

// A customer who has been invoiced orders again the same day: the invoice
// fell due by his credit category (the demo gives no days: on its date),
// printed and posted with that due date, and his next order, well within
// his limit, is taken as any order is, not stopped for credit.
TEST_P(DayOfWork, AnInvoicedCustomerOrdersAgain) {
    take_orders();
    if (HasFatalFailure()) return;
    EXPECT_RAN(clerk(VESTRAD_BIN, "vstr_opdesp", "", "F9\n"));
    const clerk_run despatched = clerk(VESTRAD_BIN, "vstr_opdent", "", "=000002\nF9\nF6\nF9\nF1\nF1\n");
    EXPECT_RAN(despatched);
    ASSERT_EQ(status_of("000002"), '7') << despatched.transcript;
    const clerk_run invoices = clerk(VESTRAD_BIN, "vstr_opinv", "", "F9\nF9\n");
    EXPECT_RAN(invoices);
    ASSERT_EQ(status_of("000002"), '8') << invoices.transcript;
    expect_invariants("the invoice run");

    // Jones's invoice falls due: on the ledger's batch rows, on his open
    // item and on the printed invoice.
    const std::string invoice_date = text(order("000002")->invoice_date, sizeof order("000002")->invoice_date);
    ASSERT_FALSE(invoice_date.empty());
    EXPECT_EQ(text(order("000002")->due_date, sizeof order("000002")->due_date), invoice_date);
    int rows = 0;
    for (const slinv_row& row : rows_of<slinv_row>("sl/slinv.m"))
        if (text(row.order_no, sizeof row.order_no) == "000002") {
            ++rows;
            EXPECT_EQ(text(row.due_date, sizeof row.due_date), invoice_date) << "slinv.m";
        }
    EXPECT_GT(rows, 0);
    int items = 0;
    for (const slitem_row& item : rows_of<slitem_row>("sl/slitem.m"))
        if (text(item.account, sizeof item.account) == "C002") {
            ++items;
            EXPECT_EQ(text(item.due_date, sizeof item.due_date), invoice_date) << "slitem.m";
        }
    EXPECT_EQ(items, 1);
    const std::vector<std::string> printed = documents("vstr_opinv");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NE(printed[0].find("Due " + invoice_date), std::string::npos) << printed[0];

    // His next order: two widgets, well within his limit of 5000.
    const clerk_run again = clerk(VESTRAD_BIN, "vstr_opord", "",
                                  new_order("C002") + "=01\nTAB\n=WIDGET\nF9\n=2\nF9\nF9\nF9\nF1\nF9\nF1\n");
    EXPECT_RAN(again);
    ASSERT_EQ(lines_of("000005").size(), 1u) << again.transcript;
    EXPECT_EQ(text(order("000005")->customer, sizeof order("000005")->customer), "C002");
    EXPECT_EQ(status_of("000005"), '5') << again.transcript;
    EXPECT_DOUBLE_EQ(lines_of("000005")[0].allocated_qty, 2);
    expect_invariants("the invoiced customer's next order");
}

// The warehouse reports the despatch of a bundle in its file: the desk
// sets go with their lamp (of the batch the file names) and delivery
// components, the lamps leave the
// stock and its queue, and the run's status says nothing was refused.
TEST_P(DayOfWork, ABundleGoesFromTheWarehousesFile) {
    const stock_figures before = stock("01", "LAMP");
    const fs::path file = root_ / "demo" / "bundle-despatches.txt";
    std::ofstream(file) << "# The desk sets of Jones, lamp and delivery.\n"
                           "HEADER\norder_number       000903\n"
                           "DETAIL\norder_line_no         2\ndespatched_qty     2\n"
                           "BATCH\nbatch_number       L2601\ndespatched_qty     2\n"
                           "DETAIL\norder_line_no         3\ndespatched_qty     2\n";
    const clerk_run from_file = clerk(VESTRAD_BIN, "vstr_opdent", {"A", "", file.string()}, "");
    EXPECT_RAN(from_file);
    EXPECT_EQ(status_of("000903"), '7') << from_file.transcript << from_file.err;
    const std::vector<opdet_row> lines = lines_of("000903");
    ASSERT_EQ(lines.size(), 3u);
    for (const opdet_row& l : lines) {
        EXPECT_EQ(l.line_state[0], 'D') << text(l.product, sizeof l.product);
        EXPECT_DOUBLE_EQ(l.despatched_qty, 2) << text(l.product, sizeof l.product);
    }
    const stock_figures after = stock("01", "LAMP");
    EXPECT_DOUBLE_EQ(after.units, before.units - 2);
    EXPECT_DOUBLE_EQ(after.allocated, before.allocated - 2);
    expect_invariants("the bundle despatched from the file");
}

// Smith orders a desk set at order entry: the bundle is exploded into its
// lamp and delivery (reviewed and accepted with F9), the lamp allocated
// for the set; the order is picked and despatched, the lamp issued from
// the queue and the set costed at its lamp.
TEST_P(DayOfWork, ABundleIsEnteredPickedAndDespatched) {
    const stock_figures before = stock("01", "LAMP");
    const clerk_run entered = clerk(VESTRAD_BIN, "vstr_opord", "",
                                    new_order("C001") + "=01\nTAB\n=DESKSET\nF9\n=1\nF9\nF9\nF9\nF9\n" +
                                        "F9\nF1\n" + "F1\nF9\nF1\n");
    EXPECT_RAN(entered);
    const std::vector<opdet_row> lines = lines_of("000002");
    ASSERT_EQ(lines.size(), 3u) << entered.transcript;
    EXPECT_EQ(lines[0].line_type[0], 'B');
    EXPECT_EQ(text(lines[1].product, sizeof lines[1].product), "LAMP");
    EXPECT_EQ(text(lines[1].bundle_link, sizeof lines[1].bundle_link), "B   1");
    EXPECT_EQ(text(lines[2].bundle_link, sizeof lines[2].bundle_link), "B   1");
    EXPECT_DOUBLE_EQ(lines[1].allocated_qty, 1);
    EXPECT_DOUBLE_EQ(stock("01", "LAMP").allocated, before.allocated + 1);
    expect_invariants("a desk set entered");
    EXPECT_EQ(status_of("000002"), '5') << entered.transcript;
    EXPECT_EQ(order("000002")->hold[0], ' ') << entered.transcript;

    EXPECT_RAN(clerk(VESTRAD_BIN, "vstr_oppickle", nullptr,
                     "=C\nF9\n=i\nENTER\nENTER\nENTER\nENTER\n=000002\nF9\nF9\nF9\nF6\nF9\nF9\nF1\n"));
    EXPECT_RAN(clerk(VESTRAD_BIN, "vstr_opdesp", "", "F9\n"));
    const clerk_run despatched = clerk(VESTRAD_BIN, "vstr_opdent", "", "=000002\nF9\nF6\nF9\nF1\nF1\n");
    EXPECT_RAN(despatched);
    const std::vector<opdet_row> gone = lines_of("000002");
    ASSERT_EQ(gone.size(), 3u);
    for (const opdet_row& l : gone) EXPECT_EQ(l.line_state[0], 'D') << text(l.product, sizeof l.product) << despatched.transcript;
    EXPECT_GT(gone[0].unit_cost, 0) << "the set costs its lamp";
    EXPECT_DOUBLE_EQ(gone[0].unit_cost, gone[1].unit_cost);
    EXPECT_DOUBLE_EQ(stock("01", "LAMP").units, before.units - 1);
    expect_invariants("a desk set despatched");
}

// Two clerks ask for one order: while the first is on it, at its header,
// the second is told that another user has it and is turned back to the
// number; once the first has left it, the second gets it.
TEST_P(DayOfWork, TwoClerksAskForOneOrder) {
    const auto start = [&](const std::string& name, const std::string& keys) {
        std::ofstream(root_ / (name + ".script")) << keys;
        return start_program({VESTRAD_BIN, "--script", (root_ / (name + ".script")).string(), "--transcript",
                              (root_ / (name + ".transcript")).string(), "vstr_opord", ""},
                             env_, root_ / (name + ".err"));
    };
    const auto finished = [&](const std::string& name, int pid) {
        clerk_run r;
        int st = 0;
        if (pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
        r.transcript = read_file(root_ / (name + ".transcript"));
        r.err = read_file(root_ / (name + ".err"));
        return r;
    };
    const auto shows = [&](const std::string& name, const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            if (read_file(root_ / (name + ".transcript")).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    const size_t lines_before = lines_of("000901").size();

    // The first clerk takes the lamp order up and stays at its header
    // until the file "first-leaves" is there.
    const int first = start("first", "=000901\nF9\nWAIT first-leaves\nF1\nF1\n");
    ASSERT_TRUE(shows("first", "WAIT \"first-leaves\"")) << finished("first", first).transcript;
    const clerk_run refused = clerk(VESTRAD_BIN, "vstr_opord", "", "=000901\nF9\nENTER\nF1\n");
    std::ofstream(root_ / "first-leaves");
    const clerk_run left = finished("first", first);
    EXPECT_RAN(left);
    EXPECT_RAN(refused);
    EXPECT_NE(refused.transcript.find("POPUP order_locked (\"000901\")"), std::string::npos) << refused.transcript;
    EXPECT_NE(refused.transcript.find("is in use by another user"), std::string::npos) << refused.transcript;
    EXPECT_EQ(refused.transcript.find("FORM main (op/order_entry)"), std::string::npos) << refused.transcript;
    expect_invariants("a second clerk turned away from an order");

    // Now the order is the second clerk's.
    const clerk_run taken = clerk(VESTRAD_BIN, "vstr_opord", "", "=000901\nF9\nF1\nF1\n");
    EXPECT_RAN(taken);
    EXPECT_EQ(taken.transcript.find("order_locked"), std::string::npos) << taken.transcript;
    EXPECT_NE(taken.transcript.find("FORM main (op/order_entry)"), std::string::npos) << taken.transcript;
    EXPECT_EQ(status_of("000901"), '5');
    EXPECT_EQ(lines_of("000901").size(), lines_before);
    expect_invariants("the order taken up by the second clerk");
}

INSTANTIATE_TEST_SUITE_P(Backends, DayOfWork, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
