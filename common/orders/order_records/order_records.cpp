/*
 * Reads, writes and erases order headers and order lines together with their extensions, and
 * builds the fixed-width keys they are found by. A function that takes an order number first makes
 * the key; if that fails, the file is not touched and the caller gets 0 with errcode MISSING, or
 * -1 from the functions that only build something. Header and line calls share one record slot,
 * while the customer lookup uses another. The remaining functions work on line rows in memory:
 * line number, comparison, bundle link, starting values and the decimal formats.
 */
#include "common/orders/order_records/order_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/fixed_text.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

constexpr int ORDER_NUMBER_LENGTH = 10;
constexpr int RECORD_SLOT = 1;

// The order number as a key holds it; false (after the message) when it
// would not fit.
bool order_number_fits(const char* order_number) {
    const std::string_view number = rtrim(order_number ? order_number : "");
    if (number.size() <= ORDER_NUMBER_LENGTH) return true;
    fpopmsg("order_number_too_long", number);
    return false;
}

// A key buffer of the record layer's size holding key.
struct record_key {
    // Zero-filled, and the copy leaves the last byte alone, so the text always ends. The buffer is
    // writable because the read calls take it as a plain char pointer.
    char text[RECORD_KEY_MAX + 1] = {};
    explicit record_key(const char* key) { std::strncpy(text, key, sizeof text - 1); }
};

// Makes a key that could not be built look to the caller like a record that was not found.
int refused() {
    errcode = MISSING;
    return 0;
}

int read_header(int handle, char* key, int lock, ophead_row& row, ophead_x& x) {
    // The column marking comes right before the extended call, as in every read, write and rewrite
    // of headers and lines here.
    FXMarkColumns(OPHEAD_FILE, -1);
    return FileReadx(OPHEAD_FILE, RECORD_SLOT, handle, 'D', 1, key, lock, &row, &x, 0, sizeof row, sizeof x);
}

}  // namespace

// The output is emptied first, so after -1 it holds an empty string and not an old key. A null
// number gives a key of blanks.
int order_key(char* out, const char* order_number) {
    out[0] = 0;
    if (!order_number_fits(order_number)) return -1;
    fixed_field(out, OPHEAD_KEY_SIZE, order_number ? order_number : "", ORDER_NUMBER_LENGTH);
    return 0;
}

int order_line_key(char* out, const char* order_number, int line) {
    out[0] = 0;
    if (!order_number_fits(order_number)) return -1;
    // The key has four columns for the line, so a number outside the range is refused before
    // anything is written to it.
    if (line < 0 || line > ORDER_LINE_MAX) {
        fpopmsg("line_number_out_of_range", line);
        return -1;
    }
    // "%-10.10s%4d", written without printf: a key is made for every line read.
    fixed_field(out, OPDET_KEY_SIZE, order_number ? order_number : "", ORDER_NUMBER_LENGTH);
    fixed_int(out + ORDER_NUMBER_LENGTH, OPDET_KEY_SIZE - ORDER_NUMBER_LENGTH, line, 4);
    return 0;
}

int order_last_line_key(char* out, const char* order_number) {
    out[0] = 0;
    if (!order_number_fits(order_number)) return -1;
    // A tilde sorts after digits and blanks, so this key stands behind every numbered line of the
    // order.
    std::snprintf(out, OPDET_KEY_SIZE, "%-10.10s~~~~", order_number ? order_number : "");
    return 0;
}

int ophead_read(int handle, const char* order_number, int lock, ophead_row& row, ophead_x& x) {
    char key[OPHEAD_KEY_SIZE];
    if (order_key(key, order_number) != 0) return refused();
    record_key k(key);
    return read_header(handle, k.text, lock, row, x);
}

std::string ophead_customer_name(const ophead_row& row) {
    // The customer master in a slot of its own, so that no caller's place
    // in it moves.
    constexpr int SLCUST_FILE = 18, NAME_SLOT = 4;
    // The lookup is a side step for the caller: its errcode is put back below, whether or not the
    // customer was found.
    const int saved = errcode;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", std::string(field_text(row.customer)).c_str());
    slcust_row customer{};
    std::string name;
    // A blank customer number is not looked up. It and a missing customer both give an empty name.
    if (!rtrim(key).empty() && FileRead(SLCUST_FILE, NAME_SLOT, 'D', 1, key, 0, &customer, 0))
        name = std::string(rtrim(field_text(customer.name)));
    errcode = saved;
    return name;
}

int ophead_write(int handle, const ophead_row& row, const ophead_x& x) {
    FXMarkColumns(OPHEAD_FILE, -1);
    return FileWritex(OPHEAD_FILE, RECORD_SLOT, handle, &row, &x, 0, sizeof row, sizeof x);
}

int ophead_rewrite(int handle, const ophead_row& row, const ophead_x& x) {
    FXMarkColumns(OPHEAD_FILE, -1);
    return FileRewritex(OPHEAD_FILE, RECORD_SLOT, handle, &row, &x, nullptr, sizeof row, sizeof x);
}

int ophead_erase(int handle, const char* order_number) {
    char key[OPHEAD_KEY_SIZE];
    if (order_key(key, order_number) != 0) return refused();
    record_key k(key);
    ophead_row row{};
    ophead_x x{};
    // The record is read with lock 1 before it is erased; when that read fails, its errcode stays
    // for the caller.
    if (!read_header(handle, k.text, 1, row, x)) return 0;
    return FileErasex(OPHEAD_FILE, RECORD_SLOT, handle, k.text, 1);
}

int opdet_read(int handle, const char* order_number, int line, int lock, opdet_row& row, opdet_x& x) {
    char key[OPDET_KEY_SIZE];
    if (order_line_key(key, order_number, line) != 0) return refused();
    record_key k(key);
    FXMarkColumns(OPDET_FILE, -1);
    return FileReadx(OPDET_FILE, RECORD_SLOT, handle, 'D', 1, k.text, lock, &row, &x, 0, sizeof row, sizeof x);
}

int opdet_next(int handle, const char* order_number, int after, opdet_row& row, opdet_x& x) {
    char key[OPDET_KEY_SIZE];
    if (order_line_key(key, order_number, after) != 0) return refused();
    // Positioned on the line "after" (or where it would stand), the next
    // row in key order is the following line when it is of the order. The
    // positioning reads nothing of the row nor of its extensions.
    record_key k(key);
    // The positioning and the read after it must use the same handle, so a negative one is
    // replaced by an open file first.
    if (handle < 0) handle = FileOpen(OPDET_FILE, RECORD_SLOT);
    // The status is not checked, because the line "after" need not exist: 0 can be given to start
    // at the first line.
    ARead(handle, DBI_EQUAL, k.text, 1, 0, nullptr, 0);
    FXMarkColumns(OPDET_FILE, -1);
    if (!FileReadx(OPDET_FILE, RECORD_SLOT, handle, 'N', 1, k.text, 0, &row, &x, 0, sizeof row, sizeof x))
        return 0;
    // The comparison uses key and not k.text, which was handed to the reads as a writable buffer.
    // On this return row and x already hold the other order's line, so the caller must not use
    // them after 0.
    if (std::strncmp(row.line_key, key, ORDER_NUMBER_LENGTH) != 0) {
        errcode = ENDFILE;
        return 0;
    }
    return 1;
}

int opdet_write(int handle, const opdet_row& row, const opdet_x& x) {
    FXMarkColumns(OPDET_FILE, -1);
    return FileWritex(OPDET_FILE, RECORD_SLOT, handle, &row, &x, 0, sizeof row, sizeof x);
}

int opdet_rewrite(int handle, const opdet_row& row, const opdet_x& x) {
    FXMarkColumns(OPDET_FILE, -1);
    return FileRewritex(OPDET_FILE, RECORD_SLOT, handle, &row, &x, nullptr, sizeof row, sizeof x);
}

int opdet_erase(int handle, const char* order_number, int line) {
    opdet_row row{};
    opdet_x x{};
    if (!opdet_read(handle, order_number, line, 1, row, x)) return 0;
    char key[OPDET_KEY_SIZE];
    // Cannot fail here, since the read above built the same key from the same values.
    order_line_key(key, order_number, line);
    record_key k(key);
    return FileErasex(OPDET_FILE, RECORD_SLOT, handle, k.text, 1);
}

// The four columns are copied out to get a closing zero. atoi skips the leading blanks, so "  12"
// gives 12, and four blanks give 0.
int opdet_line_number(const opdet_row& row) {
    char digits[5] = {};
    std::memcpy(digits, row.line_key + ORDER_NUMBER_LENGTH, 4);
    return std::atoi(digits);
}

// Every byte counts, including those behind the end of a text, so the earlier state should be a
// plain copy of the row and extension.
bool opdet_changed(const opdet_row& was, const opdet_x& was_x, const opdet_row& row, const opdet_x& x) {
    return std::memcmp(&was, &row, sizeof row) != 0 || std::memcmp(&was_x, &x, sizeof x) != 0;
}

void opdet_bundle_link(char* out, const opdet_row& bundle) {
    std::snprintf(out, OPDET_BUNDLE_LINK_SIZE, "%c%4u", bundle.line_type[0] ? bundle.line_type[0] : ' ',
                  static_cast<unsigned>(opdet_line_number(bundle)) % 10000u);
}

// The link holds no order number, so both rows must be of the same order. The closing zero is left
// out of the comparison.
bool opdet_in_bundle(const opdet_row& line, const opdet_row& bundle) {
    char link[OPDET_BUNDLE_LINK_SIZE];
    opdet_bundle_link(link, bundle);
    return std::memcmp(line.bundle_link, link, OPDET_BUNDLE_LINK_SIZE - 1) == 0;
}

// Row and extension are cleared before the key is tried, so after -1 the caller is left with empty
// ones.
int opdet_new_line(opdet_row& row, opdet_x& x, const char* order_number, int line, const char* stock_unit) {
    row = opdet_row{};
    x = opdet_x{};
    char key[OPDET_KEY_SIZE];
    if (order_line_key(key, order_number, line) != 0) return -1;
    field_set(row.line_key, key);
    // Factors of 1 with the operator '*' leave quantities and prices unchanged until a real
    // conversion is set.
    row.unit_factor = 1;
    row.second_factor = 1;
    row.price_factor = 1;
    row.unit_operator[0] = '*';
    row.price_operator = '*';
    char price_unit[8];
    // The unit is padded to six columns; a null unit gives six blanks.
    std::snprintf(price_unit, sizeof price_unit, "%-6.6s", stock_unit ? stock_unit : "");
    field_set(row.price_unit, price_unit);
    return 0;
}

void decimals_block_load(decimals_block& block, const char* currency, int currency_dp) {
    block = decimals_block{};
    block.local_dp = syskey_int("LOCALDEC", "00");
    block.qty_dp = syskey_int("STQTYDEC", "00");
    block.unit_qty_dp = block.qty_dp;
    block.qty_dp_copy = block.qty_dp;
    block.value_dp = syskey_int("STVALDEC", "00");
    block.currency_dp = currency_dp;
    // The three quantity entries start out alike. With two decimals the format becomes "%20.2f"
    // and the picture "N20.2"; the doubled percent sign leaves one in the result.
    for (int i = 0; i < 3; ++i) {
        std::snprintf(block.qty_format[i], sizeof block.qty_format[i], "%%20.%df", block.qty_dp);
        std::snprintf(block.qty_picture[i], sizeof block.qty_picture[i], "N20.%d", block.qty_dp);
    }
    std::snprintf(block.value_format, sizeof block.value_format, "%%20.%df", block.value_dp);
    std::snprintf(block.value_picture, sizeof block.value_picture, "N20.%d", block.value_dp);
    // Uses the decimals handed in by the caller, while the quantity and value formats follow the
    // system keys.
    std::snprintf(block.currency_format, sizeof block.currency_format, "%%20.%df", currency_dp);
    std::snprintf(block.currency, sizeof block.currency, "%s", currency ? currency : "");
}
