/*
 * Builds a throwaway company for the purchase order entry tests, runs the program on it as a
 * separate process and collects what that process left behind. The constructor sets the
 * environment before it creates and opens the company, then writes the currency rows and keys. The
 * add functions lay out fixed-width rows and padded keys by hand and pass them to put, so adding a
 * key twice replaces its row. Runs find the same company through the folder in dir_, and order,
 * lines and key then read the stored rows rather than anything held in memory.
 */
#include "purchasing/order_entry/po_entry_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "common/ledgers/currencies/currency_test_support.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/purchase_users.h"
#include "tables/stock.h"

namespace fs = std::filesystem;

namespace {

// Numbers by which FileOpen and FileName pick the tables; the system keys are opened by file name
// instead.
constexpr int POHEAD_FILE = 48;
constexpr int PODET_FILE = 47;
constexpr int PLSUPP_FILE = 19;
constexpr int POUSER_FILE = 26;
constexpr int STOCK_FILE = 8;
constexpr int PLSUPPU_FILE = 1124;

// Writes row on the table, replacing the row of its key.
void put(int file, const char* key_text, const void* row, int length) {
    // A failed ASSERT leaves only this function, so the caller and the test carry on with the
    // failure recorded.
    const int h = FileOpen(file, 1);
    ASSERT_GE(h, 0) << FileName(file);
    char key[64];
    std::snprintf(key, sizeof key, "%s", key_text);
    std::vector<char> old(length + 8);
    // This read decides between the two writes. ARewrite is given no key, so it acts on the row
    // just found and must follow the read directly. The whole row is replaced, and fields the
    // caller left unset do not keep their old values.
    if (ARead(h, DBI_EQUAL, key, 1, 1, old.data(), length) >= 0)
        EXPECT_GE(ARewrite(h, row, length, 0), 0) << FileName(file) << " " << key_text;
    else
        EXPECT_GE(AWrite(h, row, length, 0), 0) << FileName(file) << " " << key_text;
    // Releases any lock left from the read above, so that a program started later can take the
    // same row.
    dbi_unlock(h, 0);
}

}  // namespace

// The width bounds the read, since a field filled to its end need not carry a terminating zero;
// trailing padding is dropped so that tests can compare plain text.
std::string row_text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The environment is process-wide, so two of these objects alive at once would redirect each
// other's root. VESTRA_HOME is kept if already set, while the other variables are overwritten.
// Today is fixed at 15/01/24, which puts add_order's order date five days back and its default
// required date five days ahead.
poord_company::poord_company() {
    dir_ = temp_folder_make("vestra-poord");
    if (!std::getenv("VESTRA_HOME")) setenv("VESTRA_HOME", build_source_dir(), 1);
    setenv("VESTRA_ROOT", dir_.c_str(), 1);
    setenv("VESTRA_COMPANY", "pe", 1);
    setenv("VESTRA_TODAY", "20240115", 1);
    setenv("SLEEP", "1", 1);
    EXPECT_EQ(db_company_create("pe", "Purchase order entry tests"), 0) << dbi_errmsg();
    EXPECT_EQ(db_company_open("pe"), 0) << dbi_errmsg();
    currency_test::write_classic("pe");
    // The purchase ledger's rate of the dollar: 1.25 against the pound,
    // operator '*', from 01/01/24.
    {
        // The key's first ten bytes are laid over the start of the row, so they fill the leading
        // key fields in one copy.
        const std::string key = currency_test::def_key("GBP", 24, "USD", "SP");
        currency_rec row{};
        std::memcpy(&row, key.data(), 10);
        field_set(row.operator_, "*");
        field_set(row.type_description, "Spot rates");
        field_set(row.frequency, "S");
        currency_test::write_row("pe", "cencur.m", &row, sizeof row);
        cencure_row ext{};
        field_set(ext.cencur_key, key);
        // The pair key is the two codes run together, each padded to three characters: "GBPUSD".
        std::snprintf(ext.currency_pair_key, sizeof ext.currency_pair_key, "%-3.3s%-3.3s", "GBP", "USD");
        ext.significant_digits = 4;
        field_set(ext.fixed_indicator, "N");
        field_set(ext.sub_denomination, "N");
        field_set(ext.obsolete_indicator, "N");
        currency_test::write_row("pe", "cencure.m", &ext, sizeof ext);
    }
    currency_test::rate_spec usd{"GBP", "USD", "SP", 24, "01/01/24", "", 1.25};
    cerate_row rate{};
    std::memcpy(&rate, currency_test::rate_key(usd).data(), 20);
    rate.rate = usd.rate;
    currency_test::write_row("pe", "cerate.m", &rate, sizeof rate);
    set_key("ST_INSTAL", "NO");
    set_key("STPRODCONV", "NO");
    set_key("POLASTORD", "000123");
    set_key("LOCALDEC", "2");
    set_key("STVALDEC", "2");
    set_key("STQTYDEC", "2");
    // Year, rate type and base currency repeat the values in the dollar rows written above; change
    // them together.
    set_key("PLYEAR", "24");
    set_key("PLCURRTYPE", "SP");
    set_key("BASECURR", "GBP");
    set_key("PLPERIOD", "10");
}

// The order matters: finish handlers run while the database layer is still up, and the folder goes
// last, once nothing should be using the files in it.
poord_company::~poord_company() {
    run_finish_handlers();
    dbi_shutdown();
    pg_stores_drop_under(dir_.string());
    temp_folder_remove(dir_.string());
}

void poord_company::set_key(const char* name, const char* value) { currency_test::set_key("pe", name, value); }

void poord_company::install(const std::vector<std::string>& projects) {
    // Opening the file truncates it, so each call replaces the whole list and an empty vector
    // leaves an empty file. The name is appended directly, so the company directory must end in a
    // separator.
    std::ofstream out(db_company_dir("pe") + "projects");
    for (const std::string& p : projects) out << p << "\n";
}

void poord_company::drop_key(const char* name) {
    const dbi_handle h(dbi_open("sysdir.m", 1, 0, 1));
    ASSERT_GE(h.get(), 0);
    char key[16];
    std::snprintf(key, sizeof key, "%s", name);
    sysdir_rec row{};
    // The erase takes no key and removes the row this read found. A key that is absent is left
    // alone and is not a failure.
    if (dbi_read(h.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0) {
        EXPECT_GE(dbi_erase(h.get(), 0), 0);
    }
}

std::string poord_company::key(const char* name) const {
    const dbi_handle h(dbi_open("sysdir.m", 0, 0, 0));
    sysdir_rec row{};
    char key[16];
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = h.ok() && dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) == 0;
    // The value comes back without rtrim, unlike row_text. The marker lets a test tell an absent
    // key from a blank one.
    return found ? std::string(field_text(row.value, sizeof row.value)) : "<missing>";
}

void poord_company::add_supplier(const char* code, const char* alpha, const char* address1, const char* currency) {
    // The supplier row is built as raw bytes at fixed offsets, blank-filled first so that unset
    // fields read as spaces. An alpha longer than ten characters would run into the address at
    // offset 20.
    char row[919];
    std::memset(row, ' ', sizeof row);
    std::snprintf(row, 9, "%-8.8s", code);
    // snprintf ended the eight-character code with a zero at this position; the blank is put back
    // so the row has no terminator in its middle.
    row[8] = ' ';
    std::memcpy(row + 10, alpha, std::strlen(alpha));
    std::memcpy(row + 20, address1, std::strlen(address1));
    std::memcpy(row + 224, currency, std::strlen(currency));
    row[918] = '\0';
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    put(PLSUPP_FILE, key, row, sizeof row);
}

void poord_company::await_authorisation(const char* supplier) {
    char row[10] = {};
    std::snprintf(row, sizeof row, "%s", supplier);
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", supplier);
    put(PLSUPPU_FILE, key, row, sizeof row);
}

void poord_company::add_buyer(const char* code, double order_limit, bool may_authorise) {
    pouser_row user{};
    field_set(user.user_id, code);
    field_set(user.users_name, "Buyer");
    user.status_1 = may_authorise ? 'Y' : 'N';
    user.order_limit = order_limit;
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    put(POUSER_FILE, key, &user, sizeof user);
}

void poord_company::add_stock(const char* warehouse, const char* product, const char* buyer) {
    stock_row stock{};
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
    // The key starts with the two-character padded warehouse, so the field is filled from there.
    std::memcpy(stock.warehouse, key, sizeof stock.warehouse);
    std::snprintf(stock.product, sizeof stock.product, "%-20.20s", product);
    field_set(stock.buyer, buyer);
    put(STOCK_FILE, key, &stock, sizeof stock);
}

// Only the header is written; neither the supplier nor any line is created or checked for.
void poord_company::add_order(const char* number, const char* supplier, char status, char hold, const char* required,
                              const char* currency, double rate) {
    pohead_row h{};
    std::snprintf(h.order_no, sizeof h.order_no, "%-10.10s", number);
    field_set(h.supplier_no, supplier);
    field_set(h.order_alpha, "ALPHA");
    field_set(h.order_date, "10/01/24");
    field_set(h.required_date, required);
    field_set(h.currency_code, currency);
    h.exchange_rate = rate;
    h.status[0] = status;
    h.hold[0] = hold;
    field_set(h.pl_company, "pe");
    put(POHEAD_FILE, h.order_no, &h, sizeof h);
}

void poord_company::add_line(const char* number, int line, double qty, double cost, const char* required,
                             double received, const char* product, char type) {
    podet_row row{};
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s%4d", number, line);
    std::memcpy(row.order_no, key, 14);
    row.line_type[0] = type;
    field_set(row.warehouse, "01");
    field_set(row.product, product);
    field_set(row.date_required, required);
    row.qty_ordered = qty;
    row.tran_order_qty = qty;
    row.qty_received = received;
    row.tran_recd_qty = received;
    row.tran_exp_cost = cost;
    row.tran_exp_fcost = cost;
    put(PODET_FILE, key, &row, sizeof row);
}

void poord_company::set_order_buyer(const char* number, const char* buyer) {
    std::optional<pohead_row> h = order(number);
    // Returns before the empty optional is dereferenced when the order is not on file.
    ASSERT_TRUE(h.has_value()) << number;
    field_set(h->buyer_id, buyer);
    put(POHEAD_FILE, h->order_no, &*h, sizeof *h);
}

// Gives a copy of the stored row, or nullopt when the table cannot be opened or the order is not
// found.
std::optional<pohead_row> poord_company::order(const char* number) const {
    const int h = FileOpen(POHEAD_FILE, 1);
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    pohead_row row{};
    if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return std::nullopt;
    return row;
}

std::vector<podet_row> poord_company::lines(const char* number) const {
    std::vector<podet_row> out;
    const int h = FileOpen(PODET_FILE, 1);
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    podet_row row{};
    // The key has the order number but no line number, so this read serves only to position the
    // file and its result is ignored. The reads that follow step through the lines in key order.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    // Stops at the end of the file or at the first row whose number differs in its first six
    // characters, so the orders of a test must differ within those six.
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 && std::strncmp(row.order_no, number, 6) == 0)
        out.push_back(row);
    return out;
}

std::vector<std::string> poord_company::environment() const { return program_environment(dir_, "pe"); }

// The name prefixes the run's files, so runs with different names keep their scripts and results
// side by side, while a repeated name overwrites them.
poord_result poord_company::run(const std::string& script, const std::string& mode, const std::string& name,
                                bool doubles, const std::vector<std::string>& extra) const {
    const fs::path script_path = dir_ / (name + "script.txt");
    const fs::path transcript = dir_ / (name + "transcript.txt");
    const fs::path err = dir_ / (name + "stderr.txt");
    const fs::path log = dir_ / (name + "doubles.log");
    // Old output is removed first, so that a run which writes none cannot be judged by the
    // transcript or log of an earlier one.
    fs::remove(transcript);
    fs::remove(log);
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(script_path) << script;
    std::vector<std::string> env = environment();
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    env.push_back("POORD_LOG=" + log.string());
    env.insert(env.end(), extra.begin(), extra.end());
    poord_result r;
    r.status = run_program({doubles ? POORD_TEST_BUNDLE : VESTRAP_BIN, "vstr_poord", "-", mode}, env, err);
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    r.log = read_file(log);
    return r;
}
