/*
 * Records the price of a despatched order line in a row found by the line's key, and keeps the
 * number of rows per product and customer within the limit on the customer product record. An
 * update locks that record first and the last-price row second, fills and writes the row, then
 * lets go of both, so two processes on one pair take turns at the count. Rows carry the pair and
 * then a day and minute stamp, which lets the pruning and the browse both start from the oldest.
 * The browse passes its pair and decimals to its callbacks through two variables of this unit, set
 * before the callbacks run.
 */
#include "common/orders/last_prices/last_prices.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/customer_products/customer_products.h"
#include "common/orders/order_values/order_values.h"
#include "common/works/clock_times/clock_times.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

namespace {

constexpr int FILE_OPLASTPR = 67;
constexpr int FILE_OPCUSTIN = 68;
constexpr int SLOT = 2;
// Product (20) and customer (8) stand side by side in the row, at 15 to 34 and 35 to 42, so one
// comparison of 28 bytes from R_PRODUCT tests both.
constexpr int PAIR = 28;

// Last-price row offsets.
constexpr int R_PRODUCT = 15;
constexpr int R_CUSTOMER = 35;
// Twelve digits and a terminator: 43 + 13 = 56, where the warehouse starts.
constexpr int R_STAMP = 43;
constexpr int R_WAREHOUSE = 56;
constexpr int R_UNIT = 59;
constexpr int R_TYPE = 70;
constexpr int R_CUSTOMER_ORDER = 72;
constexpr int R_ALPHA = 93;
constexpr int R_RECEIVED = 102;
constexpr int R_QUANTITY = 111;
constexpr int R_LIST = 119;
constexpr int R_DISCOUNT = 127;
// The last field: 135 + 8 gives LAST_PRICE_ROW, 143.
constexpr int R_PRICE = 135;
// Header offsets.
constexpr int H_ALPHA = 12;
constexpr int H_CUSTOMER = 22;
constexpr int H_RECEIVED = 242;
constexpr int H_CUSTOMER_ORDER = 282;
// Line offsets.
constexpr int L_TYPE = 16;
constexpr int L_WAREHOUSE = 18;
constexpr int L_PRODUCT = 22;
constexpr int L_UNIT = 66;
constexpr int L_DISCOUNT_TYPE = 188;
constexpr int L_DESPATCHED = 218;
constexpr int L_LIST = 226;
constexpr int L_PRICE = 234;
constexpr int L_DISCOUNT = 242;
// Customer product record offsets.
constexpr int C_TO_HOLD = 112;
constexpr int C_HELD = 120;

double get_double(const char* row, int offset) { return field_double(row + offset); }
void put_double(char* row, int offset, double d) { field_put_double(row + offset, d); }

std::string text_at(const char* row, int offset, int width) {
    return std::string(rtrim(field_text(row + offset, static_cast<size_t>(width))));
}

// Copies a text into a field of width characters, padded with blanks and
// not terminated.
void put_padded(char* row, int offset, int width, std::string_view text) {
    // The blanks go in first, so a short text needs no padding of its own: "BOLT" in a width of 20
    // leaves 16 blanks. A longer text is cut at width.
    std::memset(row + offset, ' ', static_cast<size_t>(width));
    std::memcpy(row + offset, text.data(), text.size() < static_cast<size_t>(width) ? text.size() : width);
}

// Reads a row through read with lock, each try paced by "record_locked"
// with text. The status.
template <class Read>
int locked_read(const std::string& text, Read read) {
    row_lock_policy policy;
    policy.popup = "record_locked";
    // Only a pointer is stored here; text belongs to the caller and outlives the wait.
    policy.popup_text = text.c_str();
    policy.give_up = [text] { runlog_write(fmsg("record_locked", text)); };
    return wait_for_row_lock(read, policy);
}

// The customer and product kept for the computed columns of the browse.
std::string browse_pair;
int browse_decimals = 2;

}  // namespace

bool last_price_enabled() { return syskey_yes("OPLASTPR", "00") != 0; }

// The order of the tests matters. A line sold at list price with no discount would also pass the
// second test, so "V" is decided first. With a list price of 10 and a blank discount type: price
// 10 gives "V", price 8 without discount "S", price 9 with discount 10 "P".
char price_type_code(const char* line) {
    const char type = line[L_DISCOUNT_TYPE];
    if (type == 'Y' || type == 'y' || get_double(line, L_LIST) == get_double(line, L_PRICE)) return 'V';
    if ((type == ' ' || type == '\0') && get_double(line, L_DISCOUNT) == 0) return 'S';
    return 'P';
}

bool last_price_custinf_check(char* custinf_row, const char* customer, const char* product) {
    char key[PAIR + 1];
    // Product comes first in the key, though customer comes first among the parameters. Both are
    // padded and cut to their fixed widths.
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", product, customer);
    const auto read = [&] {
        // The key is built anew for each try, so no try depends on what the one before left in the
        // buffer.
        char k[RECORD_KEY_MAX + 1] = {};
        std::memcpy(k, key, PAIR);
        FileRead(FILE_OPCUSTIN, SLOT, 'D', 1, k, 1, custinf_row, 0);
        return errcode;
    };
    int status = locked_read(key, read);
    if (status == MISSING) {
        if (!custinf_main('A', customer, product)) return false;
        // The add does not fill custinf_row here, so the new record is read again, this time with
        // the lock.
        status = locked_read(key, read);
    }
    if (status < 0) return false;
    if (get_double(custinf_row, C_TO_HOLD) == 0) {
        // Nothing is to be kept for this pair, so the lock goes at once; the guard keeps the
        // unlock from changing errcode for the caller.
        const errcode_kept kept;
        FileUnlock(FILE_OPCUSTIN, SLOT);
        return false;
    }
    return true;
}

bool last_price_read_locked(const char* customer, const char* line, char* row) {
    // This text serves the lock message alone; the row is found by the first 14 characters of the
    // line.
    const std::string text = std::string(rtrim(field_text(customer, 8))) + " " + text_at(line, L_PRODUCT, 20);
    char key[16] = {};
    std::memcpy(key, line, 14);
    const int status = locked_read(text, [&] {
        char k[RECORD_KEY_MAX + 1] = {};
        std::memcpy(k, key, 14);
        FileRead(FILE_OPLASTPR, SLOT, 'D', 1, k, 1, row, 0);
        return errcode;
    });
    // On false, errcode still tells a missing row from a failed read, and last_price_update
    // creates a row only for the first.
    return status >= 0;
}

bool last_price_drop_oldest(const char* product_customer) {
    char pair[PAIR + 1] = {};
    std::memcpy(pair, product_customer, PAIR);
    char row[LAST_PRICE_ROW];
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, pair, PAIR);
    // This read takes no lock and its result is not looked at: it places the file at the bare
    // pair, just before the pair's first stamp. The next read then yields the oldest row.
    FileRead(FILE_OPLASTPR, SLOT, 'D', 2, key, 0, row, 0);
    // The next row may belong to another pair, or there may be none; then nothing is erased.
    if (!FileRead(FILE_OPLASTPR, SLOT, 'N', 2, key, 0, row, 0) || std::memcmp(row + R_PRODUCT, pair, PAIR) != 0)
        return false;
    // The row was found without a lock, so it is read again by its line key with one before the
    // erase.
    const std::string line_key = text_at(row, 0, 14);
    const int status = locked_read(std::string(pair), [&] {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", line_key.c_str());
        FileRead(FILE_OPLASTPR, SLOT, 'D', 1, k, 1, row, 0);
        return errcode;
    });
    return status >= 0 && FileErase(FILE_OPLASTPR, SLOT);
}

bool last_price_fill(const char* header, const char* line, char* row, char* custinf_row, bool create) {
    if (create) {
        std::memset(row, 0, LAST_PRICE_ROW);
        std::memcpy(row, line, 14);
    }
    // The old pair must be taken before the next lines overwrite it; the moved test below depends
    // on it.
    const std::string old_product = text_at(row, R_PRODUCT, 20);
    const std::string old_customer = text_at(row, R_CUSTOMER, 8);
    const std::string product = text_at(line, L_PRODUCT, 20);
    const std::string customer = text_at(header, H_CUSTOMER, 8);
    put_padded(row, R_PRODUCT, 20, product);
    put_padded(row, R_CUSTOMER, 8, customer);
    field_set(row + R_WAREHOUSE, 3, text_at(line, L_WAREHOUSE, 2));
    field_set(row + R_UNIT, 11, text_at(line, L_UNIT, 10));
    field_set(row + R_CUSTOMER_ORDER, 21, text_at(header, H_CUSTOMER_ORDER, 20));
    field_set(row + R_ALPHA, 9, text_at(header, H_ALPHA, 8));
    field_set(row + R_RECEIVED, 9, text_at(header, H_RECEIVED, 8));

    gettime();
    int minutes = 0;
    time_parse_minutes(numtim(systimn(eff_time()), ":").substr(0, 5), &minutes);
    char stamp[16];
    // Zero padding makes the stamps sort as text in order of time. 14:05 is 845 minutes, stored as
    // "000845" after the six digits of the day.
    std::snprintf(stamp, sizeof stamp, "%6.6ld%6.6d", today(), minutes);
    std::memcpy(row + R_STAMP, stamp, 12);
    row[R_STAMP + 12] = '\0';

    // A new row was zeroed above, so its old pair is empty and would always look moved; create
    // rules that out.
    const bool moved = !create && (old_product != product || old_customer != customer);
    const char type = price_type_code(line);
    const double list = get_double(line, L_LIST);
    const double price = get_double(line, L_PRICE);
    put_double(row, R_QUANTITY, get_double(line, L_DESPATCHED));
    put_double(row, R_LIST, list);
    put_double(row, R_PRICE, price);
    row[R_TYPE] = type;
    row[R_TYPE + 1] = '\0';
    // For "V" the discount is an amount: list 10 and price 7.5 store 2.5. For "P" it is the line's
    // own percentage.
    put_double(row, R_DISCOUNT, type == 'V' ? list - price : type == 'S' ? 0 : get_double(line, L_DISCOUNT));

    if (create) {
        char pair[PAIR + 1];
        std::snprintf(pair, sizeof pair, "%-20.20s%-8.8s", product.c_str(), customer.c_str());
        // The oldest row goes before the new one is written, so the new row cannot be the one
        // dropped.
        if (custinf_count_held_price(custinf_row)) last_price_drop_oldest(pair);
        return FileWrite(FILE_OPLASTPR, SLOT, row, 0);
    }
    if (moved) {
        // The row now counts for its new pair, no longer for the old one.
        custinf_count_held_price(custinf_row);
        char old_row[CUSTINF_ROW];
        if (last_price_custinf_check(old_row, old_customer.c_str(), old_product.c_str())) {
            const double held = get_double(old_row, C_HELD);
            // The count of the old pair goes down by one and stops at 0.
            put_double(old_row, C_HELD, held > 0 ? held - 1 : 0);
            FileRewrite(FILE_OPCUSTIN, SLOT, old_row);
            const errcode_kept kept;
            FileUnlock(FILE_OPCUSTIN, SLOT);
        }
    }
    return FileRewrite(FILE_OPLASTPR, SLOT, row);
}

int last_price_update(const char* header, const char* line) {
    if (!last_price_enabled() || (line[L_TYPE] != 'P' && line[L_TYPE] != 'B')) return 1;
    const app_context_scope app("op", "last_price_update", 99);
    const std::string customer = text_at(header, H_CUSTOMER, 8);
    const std::string product = text_at(line, L_PRODUCT, 20);
    char custinf[CUSTINF_ROW] = {};
    // From here the customer product record stays locked until the end of the function, covering
    // both the count and the row.
    if (!last_price_custinf_check(custinf, customer.c_str(), product.c_str())) return 1;
    char row[LAST_PRICE_ROW] = {};
    if (last_price_read_locked(customer.c_str(), line, row)) {
        last_price_fill(header, line, row, custinf, false);
        const errcode_kept kept;
        FileUnlock(FILE_OPLASTPR, SLOT);
    } else if (errcode == MISSING) {
        // Reached only when the row does not exist. After any other failed read nothing is
        // written, and the lock on the customer product record is still released below.
        last_price_fill(header, line, row, custinf, true);
    }
    const errcode_kept kept;
    FileUnlock(FILE_OPCUSTIN, SLOT);
    return 1;
}

int last_price_browse_select(const char* row) {
    return std::string(row + R_PRODUCT, PAIR) == browse_pair ? 1 : 0;
}

int last_price_time_text(char* text, size_t size, const char* row) {
    // Both halves of the stamp are copied out first, as the day's six digits run straight into the
    // minutes without a terminator.
    const long day = std::atol(std::string(row + R_STAMP, 6).c_str());
    const int minutes = std::atoi(std::string(row + R_STAMP + 6, 6).c_str());
    char clock[8] = {};
    minutes_to_clock(clock, minutes, 6);
    const std::string full = (day == 0 ? std::string() : datconv(day)) + " at " + std::string(rtrim(clock));
    std::snprintf(text, size, "%.18s", full.c_str());
    return 0;
}

int last_price_discount_text(char* text, size_t size, const char* row) {
    const double discount = get_double(row, R_DISCOUNT);
    char out[64] = {};
    switch (row[R_TYPE]) {
    // A special price is stored with discount 0, so its percentage is worked out from the list
    // price and the price.
    case 'S': oi_discount_pct(out, get_double(row, R_LIST), get_double(row, R_PRICE), 0); break;
    case 'P': std::snprintf(out, sizeof out, "%12.2f%%", discount); break;
    default: std::snprintf(out, sizeof out, "%12.*f", browse_decimals, discount); break;
    }
    std::snprintf(text, size, "%.14s", out);
    return 0;
}

int last_price_browse(const char* customer, const char* product, int decimals) {
    const app_context_scope app("op", "last_price_browse", 99);
    char pair[PAIR + 1];
    std::snprintf(pair, sizeof pair, "%-20.20s%-8.8s", product ? product : "", customer ? customer : "");
    browse_pair.assign(pair, PAIR);
    // Held within 0 to 9, since it becomes a printf precision and a column setting.
    browse_decimals = decimals < 0 ? 0 : decimals > 9 ? 9 : decimals;
    char row[LAST_PRICE_ROW] = {};
    const int handle = FileOpen(FILE_OPLASTPR, SLOT);
    if (handle < 0) return 1;
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, pair, PAIR);
    std::string to(pair, PAIR);
    // High characters in place of the 12 stamp digits put the upper bound after any stamp of the
    // pair, so the range runs from its oldest row to its newest.
    to.append(12, HighChar());
    // Nothing is chosen here: F9 rings the bell and the browse goes on
    // from the row under the cursor.
    for (;;) {
        BrFormat(1, fmsg("time_of_despatch"), BR_TEXT, 20, 0, nullptr);
        brfmtfld(1, last_price_time_text);
        brformat(2, fmsg("sales_order"), BR_TEXT, 9, 0);
        brformat(3, fmsg("despatch_quantity"), BR_NUMBER, 8, R_QUANTITY, 2, 8);
        brformat(4, fmsg("unit_code"), BR_TEXT, 10, R_UNIT);
        brformat(5, fmsg("discounted_price"), BR_NUMBER, 8, R_PRICE, browse_decimals, 8);
        brformat(6, fmsg("list_price"), BR_NUMBER, 8, R_LIST, browse_decimals, 8);
        BrFormat(7, fmsg("discount"), BR_TEXT, 14, 0, nullptr);
        brfmtfld(7, last_price_discount_text);
        brfunc(2, [] {
            bell();
            BrEnsue(0);
            return 0;
        });
        brmsg(1, fmsg("list_13670"));
        brrange(pair, to.c_str());
        BrSelrec(last_price_browse_select);
        const int k = browse(7, handle, key, 40, 2, row, LAST_PRICE_ROW);
        if (k != KEY_F9) return k;
        bell();
    }
}
