// A day's work on the demonstration company by clerks at scripted
// terminals: the company is made as ./setup demo makes it, each step runs
// a real program of the three bundles (keys in, screen text out), and after
// every step the company's invariants must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/print/spool.h"
#include "platform/screen/test_programs.h"
#include "tables/purchase_orders.h"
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

class DayOfWork : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temp_folder_make("vestra-day");
        ASSERT_FALSE(root_.empty());
        setenv("VESTRA_ROOT", root_.c_str(), 1);
        setenv("VESTRA_COMPANY", "demo", 1);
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
        const std::string name = std::to_string(++runs_);
        const fs::path script = root_ / (name + ".script");
        const fs::path transcript = root_ / (name + ".transcript");
        std::ofstream(script) << keys;
        std::vector<std::string> args{bundle, "--script", script.string(), "--transcript", transcript.string(), program};
        if (parameter) args.push_back(parameter);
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

    // The spool jobs of the company whose program is program.
    std::vector<std::string> documents(const char* program) const {
        std::vector<std::string> texts;
        const fs::path spool = root_ / "demo" / "spool";
        for (const spool_info& job : spool_list(spool.string()))
            if (job.program == program) texts.push_back(read_file(spool / job.file));
        return texts;
    }

    fs::path root_;
    std::vector<std::string> env_;
    int runs_ = 0;
};

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

// The demonstration company is the small business the README describes,
// and it holds together before anyone has worked on it.
TEST_F(DayOfWork, TheDemoCompanyIsASmallBusiness) {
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
}

// A purchase order for the jumper family through the grid, printed,
// received in part and then in full: stock and its queue layers grow, the
// quantity on order falls.
TEST_F(DayOfWork, PurchaseRoad) {
    const char* navy[] = {"JUMPERWOOL010008NAVY", "JUMPERWOOL010010NAVY", "JUMPERWOOL010012NAVY"};
    // Supplier S002, then the family on the first line: ten of sizes 8, 10
    // and 12 in navy; F10 releases and prints the order.
    const clerk_run order = clerk(VESTRAP_BIN, "vstr_poord", "",
                                  "F6\nTAB\nTAB\n=S002\nF9\nF9\nF9\n=01\nENTER\n=JUMPERWOOL01\nF9\n"
                                  "=10\nENTER\n=10\nENTER\n=10\nF9\nF1\nF10\nF9\nF1\n");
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
}

}  // namespace
