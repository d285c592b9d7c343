// Test support of despatch confirmation and the runs built on it (the
// ASCII despatch file, its serial and batch allocation, bulk despatch,
// despatch by pick list): the rows of orders, stock, layers and
// allocations they start from on the temporary company, the ASCII file
// and its run log, and a company of its own for the programs run under
// the script driver.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "records/testing/read_back.h"
#include "tables/common_browses.h"
#include "tables/currencies.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace despatch_test {

constexpr int CUSTOMER_FILE = 18;  // slcust.m in the catalogue

// ---------------------------------------------------------------- rows of the temporary company

// The line key "%-10.10s%4d" of the order's line.
inline std::string line_key(const char* order, int number) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, number);
    return key;
}

// The stock record of product in warehouse 01 with its units, allocated
// quantity and cost (its tracking left as a cleared record has it).
inline stock_row product_row(const char* code, double units, double allocated, double cost = 1.5,
                             const char* decimals = "2") {
    stock_row r{};
    stock_record_clear(r);
    stock_row_key_set(r, stock_test::item(code));
    field_set(r.description, "Widget");
    field_set(r.number_of_dp, decimals);
    r.units = units;
    r.allocated_qty = allocated;
    r.standard_cost = cost;
    r.current_cost = cost;
    return r;
}
inline void product(const char* code, double units, double allocated, double cost = 1.5, const char* decimals = "2") {
    common_test::put_row("st/stock.m", product_row(code, units, allocated, cost, decimals));
}
inline stock_row stock_of(const char* code) {
    return read_back::row_of<stock_row>("st/stock.m", stock_test::item(code).c_str());
}

// A passed layer of the product's queue; free is what no line holds.
inline void layer(const char* code, const char* sequence, double quantity, double free, double cost = 2) {
    stque_row q{};
    const std::string key = stock_test::item(code);
    std::memcpy(q.stock_key, key.data(), 22);
    field_set(q.sequence, sequence);
    q.passed[0] = 'Y';
    char k[40];
    std::snprintf(k, sizeof k, "%.22s999999%s", key.c_str(), sequence);
    field_set(q.expiry_key, k);
    q.quantity = quantity;
    q.free_quantity = free;
    q.unit_cost = cost;
    common_test::put_row("st/stque.m", q);
}

// The product's layer of the sequence as stored; none when it is gone.
inline std::optional<stque_row> queue_layer(const char* code, const char* sequence) {
    const std::string key = stock_test::item(code) + sequence;
    for (const stque_row& q : read_back::rows_of<stque_row>("st/stque.m"))
        if (std::string(q.stock_key, 22) + std::string(field_text(q.sequence, 6)) == key) return q;
    return std::nullopt;
}

// The allocation rows of the order line (its line key).
inline std::vector<stalloc_row> line_allocations(const std::string& line) {
    std::vector<stalloc_row> out;
    for (const stalloc_row& a : read_back::rows_of<stalloc_row>("st/stalloc.m"))
        if (std::string(a.order_ref + 1, 14) == line) out.push_back(a);
    return out;
}

// Allocates qty of the layer to the order line (its line key).
inline void allocation(const char* code, const char* sequence, const std::string& line, double qty) {
    stalloc_row a{};
    char k[48];
    std::snprintf(k, sizeof k, "%.22s%-6.6sS%-14.14s", stock_test::item(code).c_str(), sequence, line.c_str());
    std::memcpy(&a, k, 43);
    a.alloc_qty = qty;
    common_test::put_row("st/stalloc.m", a);
}

inline opdet_row line_of(const char* order, int number) {
    int h = -1;
    AOpen("op/opdet.m", nullptr, 0, &h, 0, 0);
    opdet_row l{};
    opdet_x x{};
    opdet_read(h, order, number, 0, l, x);
    dbi_close(h, 0);
    return l;
}

// ---------------------------------------------------------------- the ASCII despatch file

inline std::filesystem::path company_dir() { return temp_company()->root() / "t1"; }

// The run's work file in the directory of WORKDD, the run log of mode "A".
inline std::filesystem::path work_file() {
    char path[512];
    buildpath(path, "WORKDD", "opdent.tmp");
    return path;
}
inline std::string work_log() { return common_test::slurp(work_file()); }

// A field line: the name in columns 1-18, the value from column 20.
inline std::string field(const char* name, const std::string& value) {
    char l[128];
    std::snprintf(l, sizeof l, "%-18.18s %s", name, value.c_str());
    return l;
}

// Writes the lines as a file of the company's folder and returns its path.
inline std::string write_file(const std::vector<std::string>& lines, const char* name = "desp.txt") {
    const std::filesystem::path p = company_dir() / name;
    std::ofstream out(p);
    for (const std::string& l : lines) out << l << "\n";
    return p.string();
}

// A line of an order: its number, type, warehouse 01 and product, ordered
// (and allocated) quantity, despatch state, serial indicator and bundle
// link.
struct line_spec {
    int number;
    char type = 'P';
    const char* product = "W1";
    double ordered = 10;
    char state = ' ';
    char serial = ' ';
    const char* bundle = "";
};

inline void put_line(const char* order, const line_spec& l, const char* stock_decimals = "") {
    opdet_row row{};
    opdet_x x{};
    opdet_new_line(row, x, order, l.number, "EACH");
    row.line_type[0] = l.type;
    row.line_state[0] = l.state;
    row.serial_indicator[0] = l.serial;
    if (l.type == 'P') field_set(row.warehouse, "01");
    field_set(row.product, l.product);
    field_set(row.description, "Widget");
    field_set(row.bundle_link, l.bundle);
    if (*stock_decimals) field_set(row.stock_qty_decs, stock_decimals);
    row.ordered_qty = row.sell_ordered_qty = l.ordered;
    row.allocated_qty = row.sell_allocated_qty = l.ordered;
    common_test::put_row("op/opdet.m", row);
}

// The header of an order of C1 at status, and its lines.
inline void put_order(const char* order, const std::vector<line_spec>& lines, const char* status = "6",
                      const char* stock_decimals = "") {
    ophead_row h{};
    field_set(h.order_number, order);
    field_set(h.customer, "C1");
    field_set(h.status, status);
    common_test::put_row("op/ophead.m", h);
    for (const line_spec& l : lines) put_line(order, l, stock_decimals);
}

// The stock record of product with its tracking, units and allocation.
inline void put_stock(const char* product, char tracking, double units = 0, double allocated = 0) {
    stock_row r = stock_test::widget_record(stock_test::item(product).c_str(), tracking);
    r.units = units;
    r.allocated_qty = allocated;
    common_test::put_row("st/stock.m", r);
}

inline void currency_row(const char* key10, const char* op, int decimals) {
    cencur_row r{};
    std::memcpy(&r, key10, 10);
    field_set(r.operator_, op);
    field_set(r.frequency, "Y");
    r.decimals = decimals;
    common_test::put_row("ce/cencur.m", r);
}

// The settings a run of mode "A" starts from: pounds, no nominal ledger,
// stock control as asked, a customer C1.
inline void run_settings(bool stock = false) {
    using common_test::set_key;
    set_key("ST_INSTAL", stock ? "YES" : "NO");
    set_key("STPRODCONV", "NO");
    set_key("OPMULTUNIT", "NO");
    set_key("NL_INSTAL", "NO");
    set_key("STQTYDEC", "2");
    set_key("STVALDEC", "2");
    set_key("LOCALDEC", "2");
    set_key("OPINDEMAND", "NOUPDATE");
    set_key("BASECURR", "GBP");
    set_key("SLYEAR", "24");
    set_key("SLCURRTYPE", "YR");
    set_key("SLPERIOD", "01");
    set_key("OPALLOCSER", "IN");
    currency_row("     GBP  ", "*", 2);
    currency_row("        YR", "*", 0);
    slcust_row c{};
    std::snprintf(c.customer, sizeof c.customer, "%-8.8s", "C1");
    std::snprintf(c.name, sizeof c.name, "Customer C1");
    c.credit_limit = -2;
    common_test::put_row("sl/slcust.m", c);
}

// ---------------------------------------------------------------- a company of its own

// A company of its own (code under a temporary folder) for the programs
// run under the script driver: the keys a confirmation needs (stock
// control off, no stock queue, no nominal ledger, pounds) and a customer
// C1 of the name given; with currency_types the currency-type rows of
// SLCURRTYPE "YR".
class program_company {
public:
    program_company(const char* code, const char* title, const char* customer_name, bool currency_types)
        : code_(code), customer_name_(customer_name) {
        dir_ = temp_folder_make("vestra-" + code_);
        if (!std::getenv("VESTRA_HOME")) setenv("VESTRA_HOME", build_source_dir(), 1);
        setenv("VESTRA_ROOT", dir_.c_str(), 1);
        setenv("VESTRA_COMPANY", code, 1);
        setenv("VESTRA_TODAY", "20240115", 1);
        setenv("SLEEP", "1", 1);
        EXPECT_EQ(db_company_create(code, title), 0) << dbi_errmsg();
        EXPECT_EQ(db_company_open(code), 0) << dbi_errmsg();
        for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
                 {"ST_INSTAL", "NO"}, {"STPRODCONV", "NO"}, {"OPMULTUNIT", "NO"}, {"NL_INSTAL", "NO"},
                 {"STQTYDEC", "2"}, {"STVALDEC", "2"}, {"LOCALDEC", "2"}, {"OPINDEMAND", "NOUPDATE"},
                 {"STLIFOFIFO", ""}, {"STINSPECT", "NONE"}, {"STBATINFO", "NO"}, {"BASECURR", "GBP"},
                 {"SLYEAR", "24"}, {"SLCURRTYPE", currency_types ? "YR" : ""}, {"SLPERIOD", "01"}})
            set_key(k, v);
        if (currency_types) {
            add_currency("     GBP  ");
            add_currency("        YR");
        }
        add_customer("C1");
    }
    ~program_company() {
        run_finish_handlers();
        dbi_shutdown();
        pg_stores_drop_under(dir_.string());
        temp_folder_remove(dir_.string());
    }
    program_company(const program_company&) = delete;
    program_company& operator=(const program_company&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    const std::string& code() const { return code_; }

    // The projects installed for the programs run afterwards, one a line.
    // The installed projects, seen by this process at its next question.
    void install_projects(const std::string& codes) {
        std::ofstream(dir_ / code_ / "projects") << codes;
        projects_forget();
    }

    void set_key(const char* name, const char* value) {
        const int h = dbi_open("sysdir.m", 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        sysdir_rec row{};
        char key[16];
        std::snprintf(key, sizeof key, "%s", name);
        const bool found = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) == 0;
        field_set(row.key, name);
        field_set(row.value, value);
        if (found)
            EXPECT_EQ(dbi_rewrt(h, &row, sizeof row, 0), 0) << name;
        else
            EXPECT_EQ(dbi_write(h, &row, sizeof row, 0), 0) << name;
        dbi_close(h, 0);
    }

    // A currency or currency type row of cencur.m by its 10-byte key.
    void add_currency(const char* key10) {
        cencur_row row{};
        std::memcpy(&row, key10, 10);
        field_set(row.operator_, "*");
        field_set(row.frequency, "Y");
        row.decimals = 2;
        const int h = dbi_open("ce/cencur.m", 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        EXPECT_GE(dbi_write(h, &row, sizeof row, 0), 0) << dbi_errmsg();
        dbi_close(h, 0);
    }

    // A customer without a credit limit; C1 has the company's customer
    // name, others "Customer <code>".
    void add_customer(const char* code, char despatch_held = ' ') {
        slcust_row row{};
        row.despatch_held[0] = despatch_held;
        std::snprintf(row.customer, sizeof row.customer, "%-8.8s", code);
        if (std::string(code) == "C1") std::snprintf(row.name, sizeof row.name, "%s", customer_name_.c_str());
        else std::snprintf(row.name, sizeof row.name, "Customer %s", code);
        row.credit_limit = -2;
        const int h = FileOpen(CUSTOMER_FILE, 1);
        ASSERT_GE(h, 0);
        EXPECT_GE(AWrite(h, &row, sizeof row, 0), 0);
    }

    stock_row stock(const char* warehouse, const char* product) const {
        char key[40];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
        stock_row row{};
        ARead(FileOpen(STOCK_FILE, 1), DBI_EQUAL, key, 1, 0, &row, sizeof row);
        return row;
    }
    std::vector<opdet_row> lines(const char* number) const {
        std::vector<opdet_row> out;
        const int h = FileOpen(OPDET_FILE, 1);
        opdet_row row{};
        opdet_x x{};
        for (int after = 0; opdet_next(h, number, after, row, x);) {
            out.push_back(row);
            after = opdet_line_number(row);
        }
        return out;
    }

    // The environment of a run of name: the script and transcript files.
    std::vector<std::string> env(const std::string& name) const {
        std::vector<std::string> e = program_environment(dir_, code_);
        e.push_back("VESTRA_SCRIPT=" + (dir_ / (name + "script.txt")).string());
        e.push_back("VESTRA_TRANSCRIPT=" + (dir_ / (name + "transcript.txt")).string());
        return e;
    }
    std::string transcript(const std::string& name) const { return read_file(dir_ / (name + "transcript.txt")); }
    std::string stderr_text(const std::string& name) const { return read_file(dir_ / (name + "stderr.txt")); }
    // Writes the script of run name (and removes its old transcript).
    void script(const std::string& name, const std::string& keys) const {
        std::ofstream(dir_ / (name + "script.txt")) << keys;
        std::filesystem::remove(dir_ / (name + "transcript.txt"));
    }
    // Runs "vestrad <args>" under the script: its exit status.
    int run_vestrad(const std::vector<std::string>& args, const std::string& keys, const std::string& name) const {
        script(name, keys);
        std::vector<std::string> all{build_program_path("bundles/vestrad")};
        all.insert(all.end(), args.begin(), args.end());
        return run_program(all, env(name), dir_ / (name + "stderr.txt"));
    }
    // Starts it and returns its process id at once.
    int start_vestrad(const std::vector<std::string>& args, const std::string& keys, const std::string& name) const {
        script(name, keys);
        std::vector<std::string> all{build_program_path("bundles/vestrad")};
        all.insert(all.end(), args.begin(), args.end());
        return start_program(all, env(name), dir_ / (name + "stderr.txt"));
    }

private:
    std::filesystem::path dir_;
    std::string code_;
    std::string customer_name_;
};

}  // namespace despatch_test
