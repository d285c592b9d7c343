/*
 * Gives order entry tests a throwaway company in a temporary folder, the means to fill and read
 * its tables, and a way to run the real program against it as a child process. Constructing an
 * opord_company points the process environment at the folder and opens the company; destroying it
 * puts the environment back and removes the folder. Tests write rows directly through the record
 * layer, start the program with a key script, then compare its transcript, logs and table rows.
 * The environment variables and the open company are shared by the whole test process, so a second
 * company made while one is alive would take both over.
 */
#include "sales/order_entry/order_entry_test_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "common/tax/ec_trade/ec_records.h"
#include "tables/common_browses.h"
#include "tables/currencies.h"
#include "tables/edition.h"
#include "tables/prices.h"
#include "tables/stock.h"
#include "tables/vat.h"


namespace fs = std::filesystem;

namespace {

// Numbers by which FileOpen picks a table. put() accepts any Row type, so a number paired with the
// wrong struct compiles and writes bytes of another layout into the table.
constexpr int CUSTOMER_FILE = 18;
constexpr int WAREHOUSE_FILE = 15;
constexpr int PRICE_LIST_FILE = 12;
constexpr int VAT_FILE = 3;
constexpr int STOCK_FILE = 8;

// Writes row on the handle of the file, replacing the row of its key.
template <class Row>
void put(int file, const char* key_text, const Row& row) {
    // The ASSERT leaves put() only, not the caller: the test goes on, marked as failed, unless the
    // caller checks for it.
    const int h = FileOpen(file, 1);
    ASSERT_GE(h, 0) << FileName(file);
    char key[64];
    std::snprintf(key, sizeof key, "%s", key_text);
    Row old{};
    // This read passes 1 where plain lookups in this file pass 0, because a rewrite of the same
    // row may follow; the unlock at the end releases it. ARead answers a negative number when the
    // key is not there, which selects the write instead.
    if (ARead(h, DBI_EQUAL, key, 1, 1, &old, sizeof old) >= 0)
        EXPECT_GE(ARewrite(h, &row, sizeof row, 0), 0) << FileName(file) << " " << key_text;
    else
        EXPECT_GE(AWrite(h, &row, sizeof row, 0), 0) << FileName(file) << " " << key_text;
    dbi_unlock(h, 0);
}

}  // namespace

// Returns a copy without the trailing padding, so the text stays valid after the row it came from
// is gone. A field holding "PROD1" and blanks gives "PROD1".
std::string row_text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

namespace {

// Writes row to the table of the EC kind as a new row.
void put_ec_row(int kind, const void* row, int length) {
    // Unlike put(), this does not look for an existing row first, so a test adds each key once.
    // The row arrives as a bare pointer, so the caller must pass the struct that belongs to the
    // kind, with its size.
    const int file = ec_kind_file(kind);
    const int h = FileOpen(file, 1);
    ASSERT_GE(h, 0) << "EC kind " << kind;
    EXPECT_GE(AWrite(h, row, length, 1), 0) << "EC kind " << kind;
    FileClose(file, 1);
}

// Answers false both when the table can't be opened and when the key has no row, so callers can't
// tell these apart. The file is closed only if the open succeeded.
bool read_ec_row(int kind, const std::string& key, void* row, int length) {
    const int file = ec_kind_file(kind);
    const int h = FileOpen(file, 1);
    char k[64];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    const bool found = h >= 0 && ARead(h, DBI_EQUAL, k, 1, 0, row, length) >= 0;
    if (h >= 0) FileClose(file, 1);
    return found;
}

std::string ec_line_key(const char* order, int line) {
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, line);
    return key;
}

}  // namespace

void put_ec_header(const char* order, const char* client_state, const char* client_regno) {
    opheade_row row{};
    field_set(row.doc_key, order);
    field_set(row.client_vat_state, client_state);
    field_set(row.client_reg_no, client_regno);
    put_ec_row(EC_SO_HEADER, &row, sizeof row);
}

void put_ec_line(const char* order, int line, const char* commodity) {
    opdete_row row{};
    field_set(row.line_key, ec_line_key(order, line));
    field_set(row.commodity_code, commodity);
    put_ec_row(EC_SO_LINE, &row, sizeof row);
}

// The two values are joined by one blank. A row whose fields are both blank gives " ", which a
// test can tell from "none", the answer when no row was read.
std::string ec_header_of(const char* order) {
    opheade_row row{};
    if (!read_ec_row(EC_SO_HEADER, order, &row, sizeof row)) return "none";
    return row_text(row.client_vat_state) + " " + row_text(row.client_reg_no);
}

// An existing row without a commodity code gives an empty string; "none" means that no row was
// read.
std::string ec_line_of(const char* order, int line) {
    opdete_row row{};
    if (!read_ec_row(EC_SO_LINE, ec_line_key(order, line), &row, sizeof row)) return "none";
    return row_text(row.commodity_code);
}

// The checks in here are EXPECTs because a gtest ASSERT returns from its function, which a
// constructor doesn't allow. A company that fails to open therefore marks the test as failed but
// doesn't stop it.
opord_company::opord_company() {
    const std::string root = temp_folder_make("vestra-opord");
    dir_ = root;
    // The old values must be taken before the first setenv below. The destructor restores only the
    // names in this list, so a variable newly set here has to be added to it. An empty optional
    // records that the variable was not set, which differs from set but empty.
    for (const char* name : {"VESTRA_HOME", "VESTRA_ROOT", "VESTRA_COMPANY", "VESTRA_TODAY", "SLEEP"}) {
        const char* value = std::getenv(name);
        kept_environment_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    if (!std::getenv("VESTRA_HOME")) setenv("VESTRA_HOME", build_source_dir(), 1);
    setenv("VESTRA_ROOT", dir_.c_str(), 1);
    setenv("VESTRA_COMPANY", "oe", 1);
    // The fixed day keeps results independent of the clock. It agrees with the "15/01/24" dates of
    // add_order and with year 24, period 01 in add_currency, so change them together.
    setenv("VESTRA_TODAY", "20240115", 1);
    setenv("SLEEP", "1", 1);
    EXPECT_EQ(db_company_create("oe", "Order entry tests"), 0) << dbi_errmsg();
    EXPECT_EQ(db_company_open("oe"), 0) << dbi_errmsg();
    // Starting values that each test can set over again: add_dress, for one, turns ST_INSTAL to
    // YES. These writes need the company opened above.
    set_key("ST_INSTAL", "NO");
    set_key("STPRODCONV", "NO");
    set_key("OPLASTORD", "000041");
    set_key("OPLASTQUOT", "000041");
    set_key("OPLASTSORD", "000041");
    set_key("OPLASTINO", "000042");
    set_key("OPFWDDAYS", "10");
    set_key("OPBKORDLIM", "9");
    set_key("OPTRANCO1", "NO");
}

// The order matters: handlers run while the database is still up, the database layer shuts down
// before its stores are dropped, and the folder goes last because the stores are found by its
// path.
opord_company::~opord_company() {
    run_finish_handlers();
    dbi_shutdown();
    pg_stores_drop_under(dir_.string());
    temp_folder_remove(dir_.string());
    std::optional<std::string> company;
    for (const auto& [name, value] : kept_environment_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
        if (name == "VESTRA_COMPANY") company = value;
    }
    // Reopens the company that was named in the environment before this one, if there was one and
    // its directory is found. This comes after the loop so that the lookup runs with the restored
    // variables.
    if (company && !db_company_dir(*company).empty()) db_company_open(company->c_str());
}

void opord_company::set_key(const char* name, const char* value) {
    const dbi_handle h(dbi_open("sysdir.m", 1, 0, 1));
    ASSERT_GE(h.get(), 0) << dbi_errmsg();
    sysdir_rec row{};
    char key[16];
    std::snprintf(key, sizeof key, "%s", name);
    // An existing row is read whole, so the rewrite below keeps its fields other than key and
    // value; a new row has zeros there. The dbi calls answer 0 for success, whereas ARead and
    // AWrite are tested for not being negative.
    const bool found = dbi_read(h.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row) == 0;
    field_set(row.key, name);
    field_set(row.value, value);
    if (found)
        EXPECT_EQ(dbi_rewrt(h.get(), &row, sizeof row, 0), 0) << name;
    else
        EXPECT_EQ(dbi_write(h.get(), &row, sizeof row, 0), 0) << name;
}

// Opens the table anew on each call, so it can be used to see what a finished program stored.
// "<missing>" stands for an absent key or a table that didn't open; a key with a blank value gives
// an empty string.
std::string opord_company::key(const char* name) const {
    const dbi_handle h(dbi_open("sysdir.m", 0, 0, 0));
    sysdir_rec row{};
    char key[16];
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = h.ok() && dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) == 0;
    return found ? row_text(row.value) : "<missing>";
}

// The code is padded to eight characters, as the lookups in customer() and change_customer()
// expect: "C1" is stored with six blanks after it. Adding the same code again replaces the
// customer.
void opord_company::add_customer(const opord_customer& c) {
    slcust_row row{};
    std::snprintf(row.customer, sizeof row.customer, "%-8.8s", c.code);
    std::snprintf(row.alpha, sizeof row.alpha, "%-8.8s", c.alpha);
    std::snprintf(row.name, sizeof row.name, "Customer %s", c.code);
    std::snprintf(row.address1, sizeof row.address1, "%s", c.address1);
    std::snprintf(row.currency, sizeof row.currency, "%s", c.currency);
    row.credit_limit = c.credit_limit;
    row.balance = c.balance;
    put(CUSTOMER_FILE, row.customer, row);
}

// Replaces the extension columns of an existing customer as a whole. What is read into old is not
// merged into x, so a test must fill in x each column it wants to keep; the base row goes back as
// it was read.
void opord_company::set_customer_columns(const char* code, const slcust_x& x) {
    const int h = FileOpen(CUSTOMER_FILE, 1);
    ASSERT_GE(h, 0);
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    slcust_row row{};
    slcust_x old{};
    FXMarkColumns(CUSTOMER_FILE, -1);
    ASSERT_TRUE(FileReadx(CUSTOMER_FILE, 1, h, 'D', 1, key, 1, &row, &old, 0, sizeof row, sizeof old)) << code;
    FXMarkColumns(CUSTOMER_FILE, -1);
    EXPECT_TRUE(FileRewritex(CUSTOMER_FILE, 1, h, &row, &x, nullptr, sizeof row, sizeof x)) << code << " " << errcode;
    dbi_unlock(h, 0);
}

void opord_company::add_warehouse(const char* code) {
    stkwh_row row{};
    std::snprintf(row.warehouse, sizeof row.warehouse, "%-2.2s", code);
    std::snprintf(row.description, sizeof row.description, "Warehouse %s", code);
    put(WAREHOUSE_FILE, row.warehouse, row);
}

// Sets up GBP as the base currency and one yearly rate for code against it. Both the definition
// and the rate are filed under year 24, matching the SLYEAR set here.
void opord_company::add_currency(const char* code, char op, double rate, int decimals) {
    set_key("BASECURR", "GBP");
    set_key("SLCURRTYPE", "YR");
    set_key("SLYEAR", "24");
    set_key("SLPERIOD", "01");
    // The key is the first ten bytes of the row: currency 3, year 2, base 3, type 2. For USD it is
    // "USD24GBPYR". Only these ten bytes are copied, without the terminating null, so that the
    // fields after them stay untouched.
    auto definition = [&](const char* a, const char* year, const char* b, const char* type, char oper, char freq) {
        cencur_row r{};
        char key[16];
        std::snprintf(key, sizeof key, "%-3.3s%-2.2s%-3.3s%-2.2s", a, year, b, type);
        std::memcpy(&r, key, 10);
        r.operator_[0] = oper;
        r.frequency[0] = freq;
        r.decimals = decimals;
        return r;
    };
    {
        dbi_handle h;
        AOpen("ce/cencur.m", nullptr, 0, h.out(), 1, 0);
        ASSERT_GE(h.get(), 0) << dbi_errmsg();
        // The first two rows are the same for every currency, so a second call finds them and
        // leaves them as they are. A definition already there for code is kept too, with its old
        // operator and decimals.
        for (const cencur_row& r : {definition("", "", "GBP", "", '*', ' '), definition("", "", "", "YR", ' ', 'Y'),
                                    definition(code, "24", "GBP", "YR", op, 'Y')}) {
            cencur_row old{};
            char key[16] = {};
            // The zeroed buffer supplies the null after the ten copied bytes.
            std::memcpy(key, &r, 10);
            if (ARead(h.get(), DBI_EQUAL, key, 1, 0, &old, sizeof old) < 0) {
                EXPECT_GE(AWrite(h.get(), &r, sizeof r, 0), 0) << code;
            }
        }
    }
    cerate_row row{};
    char definition_key[16];
    // Must spell the same ten bytes as the last definition above, since this is what ties the rate
    // to it.
    std::snprintf(definition_key, sizeof definition_key, "%-3.3s24GBPYR", code);
    std::memcpy(row.definition, definition_key, 10);
    // One memset blanks two neighbouring fields, which relies on period following rate_date
    // directly in the struct.
    std::memset(row.rate_date, ' ', sizeof row.rate_date + sizeof row.period);
    row.rate = rate;
    dbi_handle h;
    AOpen("ce/cerate.m", nullptr, 0, h.out(), 1, 0);
    ASSERT_GE(h.get(), 0) << dbi_errmsg();
    EXPECT_GE(AWrite(h.get(), &row, sizeof row, 0), 0) << code;
}

// Builds the heading row as raw text: code from byte 0, currency at 34, description at 40. It
// lives in the same table as the product prices of add_priced_product, told apart by a blank
// product part in the key. The code is copied at its full length, so it must not exceed three
// characters.
void opord_company::add_price_list(const char* code, const char* currency) {
    char row[120];
    std::memset(row, ' ', sizeof row);
    std::memcpy(row, code, std::strlen(code));
    // Writes four characters and a null, which lands on byte 38; the next line turns that byte
    // back into a blank.
    std::snprintf(row + 34, 5, "%-4.4s", currency);
    row[38] = ' ';
    std::snprintf(row + 40, 21, "%-20.20s", "Price list");
    char key[40];
    std::snprintf(key, sizeof key, "%-3.3s%30s", code, "");
    const int h = FileOpen(PRICE_LIST_FILE, 1);
    ASSERT_GE(h, 0);
    EXPECT_GE(AWrite(h, row, sizeof row, 0), 0) << code;
}

// Writes a header alone, with the same customer as its statement and invoice account. Lines come
// from add_line, which doesn't touch the header, so a test that needs net_total to agree with its
// lines must pass the sum itself.
void opord_company::add_order(const char* number, char status, const char* customer, const char* back_to_back,
                              const char* date_required, double net_total, const char* date_promised) {
    ophead_row h{};
    ophead_x x{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", number);
    std::snprintf(h.customer, sizeof h.customer, "%-8.8s", customer);
    std::snprintf(h.statement_account, sizeof h.statement_account, "%-8.8s", customer);
    std::snprintf(h.invoice_account, sizeof h.invoice_account, "%-8.8s", customer);
    h.status[0] = status;
    h.hold[0] = ' ';
    std::snprintf(h.back_to_back, sizeof h.back_to_back, "%s", back_to_back);
    std::snprintf(h.hwo_make, sizeof h.hwo_make, "N");
    std::snprintf(h.date_received, sizeof h.date_received, "15/01/24");
    std::snprintf(h.date_required, sizeof h.date_required, "%s", date_required);
    std::snprintf(h.price_date, sizeof h.price_date, "15/01/24");
    std::snprintf(h.comment_only, sizeof h.comment_only, "N");
    std::snprintf(h.produce_invs, sizeof h.produce_invs, "Y");
    std::snprintf(h.direct_debit, sizeof h.direct_debit, " ");
    std::snprintf(h.date_promised, sizeof h.date_promised, "%s", date_promised);
    h.net_total = net_total;
    std::snprintf(h.ship_note_flag, sizeof h.ship_note_flag, "N");
    h.credit_limit = -2;
    const int handle = FileOpen(OPHEAD_FILE, 1);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(ophead_write(handle, h, x)) << number << " " << errcode;
}

// Reads the order for update, lets edit alter the header and its extension in memory, and writes
// both back, so whatever edit leaves alone is kept. A missing order fails the test before edit is
// called.
void opord_company::change_order(const char* number, const std::function<void(ophead_row&, ophead_x&)>& edit) {
    const int handle = FileOpen(OPHEAD_FILE, 1);
    ASSERT_GE(handle, 0);
    ophead_row h{};
    ophead_x x{};
    ASSERT_TRUE(ophead_read(handle, number, 1, h, x)) << number;
    edit(h, x);
    EXPECT_TRUE(ophead_rewrite(handle, h, x)) << number << " " << errcode;
    dbi_unlock(handle, 0);
}

void opord_company::add_line(const char* number, int line, double allocated, double despatched, double value) {
    opdet_row row{};
    opdet_x x{};
    ASSERT_EQ(opdet_new_line(row, x, number, line, "EACH"), 0);
    row.line_type[0] = 'P';
    std::snprintf(row.product, sizeof row.product, "PROD%d", line);
    row.ordered_qty = 5;
    row.allocated_qty = allocated;
    row.despatched_qty = despatched;
    row.net_value = value;
    const int handle = FileOpen(OPDET_FILE, 1);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(opdet_write(handle, row, x)) << number << " " << errcode;
}

void opord_company::add_dress() {
    set_key("ST_INSTAL", "YES");
    set_key("NL_INSTAL", "NO");
    add_warehouse("W1");
    add_priced_product("W1", "DRESS", 40);
}

// Adds to the DRESS set-up a product family with three sizes in one colour.
void opord_company::add_family() {
    add_dress();
    // These are the lengths of the parts of a product code: 3 for the family, 2 for the size and 2
    // for the colour, so "FAMSBCA" splits into FAM, SB and CA. The codes and products below have
    // to fit these lengths.
    set_key("VXFAMCODE", "3");
    set_key("VXSIZCODE", "2");
    set_key("VXCOLCODE", "2");
    // The code tables are rows of the order directory, keyed by their code.
    auto code = [](const char* path, const char* text, const char* sequence) {
        // The size row struct serves for the colour table as well, so both tables must share that
        // layout.
        const dbi_handle h(dbi_open(path, 1, 0, 1));
        ASSERT_GE(h.get(), 0) << path << " " << dbi_errmsg();
        opprdsiz_row row{};
        field_set(row.code, text);
        field_set(row.sequence, sequence);
        field_set(row.description, std::string("Code ") + text);
        EXPECT_EQ(dbi_write(h.get(), &row, sizeof row, 0), 0) << path << " " << text;
    };
    code("op/opprdcol.m", "CA", "0001");
    code("op/opprdsiz.m", "SA", "0001");
    code("op/opprdsiz.m", "SB", "0002");
    code("op/opprdsiz.m", "SC", "0003");
    // The bare family code is given stock and a price like its three variants.
    for (const char* product : {"FAM", "FAMSACA", "FAMSBCA", "FAMSCCA"}) add_priced_product("W1", product, 10);
}

// Writes what a product needs to be sold: a VAT code at 20 per cent, 50 units of stock in the
// warehouse, and a list price. The rows go through put(), so repeated calls simply write the VAT
// row again.
void opord_company::add_priced_product(const char* warehouse, const char* product, double list_price,
                                       const char* discount_group) {
    cevat_row vat{};
    field_set(vat.vat_code, "1");
    field_set(vat.description, "Standard rate");
    vat.rate = 20;
    put(VAT_FILE, "1   ", vat);
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
    stock_row stock{};
    std::memcpy(stock.warehouse, key, sizeof stock.warehouse);
    std::snprintf(stock.product, sizeof stock.product, "%-20.20s", product);
    field_set(stock.description, "Priced product");
    field_set(stock.vat_type, "1");
    stock.units = 50;
    // Kept without batches: a stock queue issues it without asking.
    stock.traceability[0] = 'N';
    std::snprintf(stock.discount_code, sizeof stock.discount_code, "%s", discount_group);
    put(STOCK_FILE, key, stock);
    oplist_row price{};
    // The key is 33 bytes: list code 3, product 20, then 2 and 8 more, with everything but the
    // product blank. The warehouse is not part of it, so adding the same product to a second
    // warehouse replaces its price for both.
    std::snprintf(key, sizeof key, "%-3.3s%-20.20s%-2.2s%-8.8s", "", product, "", "");
    std::memcpy(&price, key, 33);
    price.price = list_price;
    field_set(price.vat_code, "1");
    put(PRICE_LIST_FILE, key, price);
}

// Each pair is a threshold and the value that applies to it: {{10, 5}, {50, 7.5}} fills
// threshold_1 with 10, break_value_1 with 5, threshold_2 with 50 and break_value_2 with 7.5. The
// caller passes the key already laid out and padded.
void opord_company::add_discount(const char* key, char type, const std::vector<std::pair<double, double>>& breaks) {
    constexpr int DISCOUNT_FILE = 14;  // opdscnt.m
    opdscnt_row row{};
    std::snprintf(row.discount_key, sizeof row.discount_key, "%s", key);
    row.discount_type = type;
    double* thresholds[] = {&row.threshold_1, &row.threshold_2, &row.threshold_3, &row.threshold_4,
                            &row.threshold_5, &row.threshold_6, &row.threshold_7};
    double* values[] = {&row.break_value_1, &row.break_value_2, &row.break_value_3, &row.break_value_4,
                        &row.break_value_5, &row.break_value_6, &row.break_value_7};
    // The row has room for seven breaks; further pairs are dropped without a message, and unused
    // places stay zero.
    for (size_t i = 0; i < breaks.size() && i < 7; ++i) {
        std::memcpy(thresholds[i], &breaks[i].first, sizeof(double));
        std::memcpy(values[i], &breaks[i].second, sizeof(double));
    }
    put(DISCOUNT_FILE, key, row);
}

std::vector<opdet_row> opord_company::lines(const char* number) const {
    std::vector<opdet_row> out;
    const int h = FileOpen(OPDET_FILE, 1);
    opdet_row row{};
    opdet_x x{};
    int after = 0;
    while (opdet_next(h, number, after, row, x)) {
        out.push_back(row);
        after = opdet_line_number(row);
    }
    return out;
}

// Reads without holding the order, so it can be used while a started program is working on it. The
// extension is filled only when the order is found.
std::optional<ophead_row> opord_company::order(const char* number, ophead_x* extension) const {
    ophead_row h{};
    ophead_x x{};
    if (!ophead_read(FileOpen(OPHEAD_FILE, 1), number, 0, h, x)) return std::nullopt;
    if (extension) *extension = x;
    return h;
}

// Edits the base row only; extension columns are the business of set_customer_columns. The row is
// held from the read until the unlock.
void opord_company::change_customer(const char* code, const std::function<void(slcust_row&)>& edit) {
    const int h = FileOpen(CUSTOMER_FILE, 1);
    ASSERT_GE(h, 0);
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    slcust_row row{};
    ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0) << code;
    edit(row);
    EXPECT_GE(ARewrite(h, &row, sizeof row, 0), 0) << code;
    dbi_unlock(h, 0);
}

std::optional<slcust_row> opord_company::customer(const char* code) const {
    const int h = FileOpen(CUSTOMER_FILE, 1);
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    slcust_row row{};
    if (ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return std::nullopt;
    return row;
}

std::vector<std::string> opord_company::environment() const {
    return program_environment(dir_, "oe");
}

// Waits for the program to end. A test that must act while the program is running calls start(),
// shows() and finished() itself, with the same name for all three.
opord_run_result opord_company::run(const std::string& parameter, const std::string& script, bool with_lines,
                                    const std::string& name) const {
    return finished(start(parameter, script, with_lines, name), name);
}

// The name is put before each file name, so programs running at the same time need different names
// or they would overwrite each other's script and logs. Answers the process number that finished()
// waits for.
int opord_company::start(const std::string& parameter, const std::string& script, bool with_lines,
                         const std::string& name) const {
    const fs::path script_path = dir_ / (name + "script.txt");
    const fs::path transcript = dir_ / (name + "transcript.txt");
    const fs::path err = dir_ / (name + "stderr.txt");
    const fs::path lines = dir_ / (name + "lines.log");
    const fs::path ec = dir_ / (name + "ec.log");
    // Leftovers of an earlier run must go first: the test bundle opens its logs for appending, and
    // shows() would find its text in an old transcript.
    fs::remove(transcript);
    fs::remove(lines);
    fs::remove(ec);
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the program starts.
    std::ofstream(script_path) << script;
    std::vector<std::string> env = environment();
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    env.push_back("OPORD_LINES_LOG=" + lines.string());
    env.push_back("OPORD_EC_LOG=" + ec.string());
    // Variables set by a single test, such as OPORD_PICK_LOG or OPORD_TPLAN_BUSY for the bundle,
    // which are not set above.
    env.insert(env.end(), extra_environment.begin(), extra_environment.end());
    return start_program({with_lines ? OPORD_TEST_BUNDLE : VESTRAD_BIN, program, parameter}, env, err);
}

// Reads the files only after the process has ended, when nothing more is being written to them. If
// the start failed or a signal ended the program, status keeps its initial value. Call it once for
// each start, since waitpid can collect a process only once.
opord_run_result opord_company::finished(int pid, const std::string& name) const {
    opord_run_result r;
    if (pid > 0) {
        int st = 0;
        if (waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    }
    r.transcript = read_file(dir_ / (name + "transcript.txt"));
    r.err = read_file(dir_ / (name + "stderr.txt"));
    r.lines_log = read_file(dir_ / (name + "lines.log"));
    r.ec_log = read_file(dir_ / (name + "ec.log"));
    return r;
}

// Looks at the transcript up to 3000 times, 10 ms apart, so it gives up after at least 30 seconds.
// It doesn't notice that the program has ended: text that never comes costs the full wait.
bool opord_company::shows(const std::string& name, const std::string& text) const {
    for (int i = 0; i < 3000; ++i) {
        if (read_file(dir_ / (name + "transcript.txt")).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The skip returns from SetUp before VESTRA_BACKEND is set. Since gtest constructs the fixture
// before calling SetUp, a company held as a fixture member would be created before the variable is
// set; one made in the test body is created after it.
void opord_backend_test::SetUp() {
    if (GetParam() == "pg") {
        std::string why;
        if (!std::getenv("VESTRA_PG") || !pg_server_reachable(why)) GTEST_SKIP() << "no PostgreSQL server";
    }
    setenv("VESTRA_BACKEND", GetParam().c_str(), 1);
}

// Removes the variable instead of restoring an earlier value. gtest calls this after a skipped
// test too.
void opord_backend_test::TearDown() { unsetenv("VESTRA_BACKEND"); }
