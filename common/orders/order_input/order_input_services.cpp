// Small services of order input.
#include "common/orders/order_input/order_input_services.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/orders/legal_paper_screens/legal_paper_details.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/legal_paper_screens.h"
#include "tables/prices.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// The _FILE constants are the numbers by which FileOpen knows each table.
constexpr int LINE_FILE = 45;
constexpr int ORDER_LIST_FILE = 12;
constexpr int STOCK_FILE = 8;
constexpr int SALES_DESC_FILE = 281;
// Byte offset of the fiscal code in a legal-paper row. The code takes 21 bytes, 20 characters and
// a closing zero, so a row passed in must be at least 172 bytes long.
constexpr int LEGAL_FISCAL_CODE = 151;
constexpr int FISCAL_CODE_WIDTH = 21;
// Made up of 14 characters of record key, one code character and 20 characters of number. The
// field has no closing zero.
constexpr int KEY_FIELD = 35;
constexpr int ORDER_WIDTH = 10;  // the order number at the start of a line key

// Returns a copy without trailing blanks, so the value stays usable after later syskey_get calls.
std::string key_value(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }

// One flag for the whole process and not one per handle, so a filter has to be set and cleared
// through the same header handle.
bool filter_set = false;
double saved_first = 0;
double saved_second = 0;

// Both hooks are null until the setters below are called, and oi_comment_section has a fallback
// for each.
oi_sections_screen_fn sections_screen = nullptr;
oi_next_section_fn next_section = nullptr;

// Positions on the order's lines; calls each line until body answers
// false. The status of the read that ended the walk.
template <class F>
int each_line(int handle, const char* order_key, opdet_row* line, F body) {
    char key[RECORD_KEY_MAX + 1];
    // Pads the order number with blanks, so the part of the key after the order number is blank
    // and sorts before the order's first line.
    std::snprintf(key, sizeof key, "%-15.15s", order_key ? order_key : "");
    const std::string order(rtrim(std::string_view(key, ORDER_WIDTH)));
    // Only sets the position, so its status is not looked at: finding no exact match is the normal
    // case, and the DBI_NEXT below moves on to the first line.
    dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    int status;
    // The first ten characters are compared without trailing blanks, so order 100 ends before
    // 1000. When the walk ends on another order, the caller's line buffer already holds that
    // order's row.
    while ((status = dbi_read(handle, DBI_NEXT, key, 1, 0, line, sizeof *line)) >= 0 &&
           rtrim(field_text(line->line_key, ORDER_WIDTH)) == order)
        if (!body()) break;
    return status;
}

}  // namespace

// Both numbers may have at most six characters: 999999 passes and 1000000 aborts. An unreadable
// OPLASTCRN, or one that holds the word INVOICE, skips both checks; that word has seven characters
// and would otherwise fail the first.
void oi_check_last_numbers(int /*sysdir_handle*/) {
    const char* crn = syskey_get("OPLASTCRN", "00");
    if (errcode < 0 || key_value("OPLASTCRN") == "INVOICE") return;
    if (rtrim(crn).size() > 6) aborterr(fmsg("lastcrn_too_big"));
    if (key_value("OPLASTINV").size() > 6) aborterr(fmsg("lastinv_too_big"));
}

// Returns -1 as soon as one line has state D or P. A result of 0 covers three cases: no such line,
// no lines at all, and a line file that did not open.
int oi_order_has_despatched_lines(const char* order_key) {
    const int h = FileOpen(LINE_FILE, 1);
    if (h < 0) return 0;
    opdet_row line{};
    bool despatched = false;
    each_line(h, order_key, &line, [&] {
        const char state = line.line_state[0];
        despatched = state == 'D' || state == 'P';
        return !despatched;
    });
    return despatched ? -1 : 0;
}

// Returns the number of lines stamped or a negative status. The walk stops at the first failure,
// and nothing here undoes the lines already rewritten.
int oi_lines_stamp(const char* order_key, const char* value) {
    const int h = FileOpen(LINE_FILE, 1);
    if (h < 0) return h;
    opdet_row line{};
    int count = 0;
    int failed = 0;
    each_line(h, order_key, &line, [&] {
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%-15.15s", line.line_key);
        // The walk reads without a lock, so the line is read again with one before it is changed.
        // This also picks up anything stored in between.
        if (ARead(h, DBI_EQUAL, key, 1, 1, &line, sizeof line) < 0) {
            failed = errcode;
            return false;
        }
        // The field is exactly 11 characters with no closing zero: a longer value is cut and a
        // shorter one is filled with blanks, so "AB" is followed by nine.
        std::memcpy(line.pick_stamp, value, std::min<size_t>(std::strlen(value), 11));
        if (std::strlen(value) < 11) std::memset(line.pick_stamp + std::strlen(value), ' ', 11 - std::strlen(value));
        // The status is kept before the unlock, which runs whether the rewrite worked or not, so a
        // failure does not leave the line locked.
        const int status = ARewrite(h, &line, sizeof line, 0);
        dbi_unlock(h, 0);
        if (status < 0) {
            failed = status;
            return false;
        }
        // The line's legal-paper row is stored again with it (nothing
        // happens while legal papers are off).
        std::vector<char> legal(static_cast<size_t>(lp_record_length(LP_ORDER_LINE)) + 1);
        if (lp_record_read(LP_READ_EQUAL, 1, key, 0, legal.data(), LP_ORDER_LINE) == -1 &&
            lp_record_write(LP_WRITE_REWRITE, 1, legal.data(), LP_ORDER_LINE) != -1) {
            failed = errcode < 0 ? errcode : DBI_ERROR;
            return false;
        }
        ++count;
        return true;
    });
    if (failed < 0) {
        // Set again because the calls made since the failure may have changed errcode.
        errcode = failed;
        return failed;
    }
    return count;
}

// The bits are tested in the order written and the first match wins, so a mode of 128 + 1 gives 6
// to 6 and not 7 to P. With none of them set both ends are empty, which oi_status_filter takes as
// nothing to do.
std::string oi_status_filter_range(int mode, std::string* to) {
    const char* from = "";
    const char* upto = "";
    if (mode & 128) from = upto = "6";
    else if (mode & 16) from = "1", upto = "6";
    else if (mode & 32) from = upto = "S";
    else if (mode & 64) from = upto = "Q";
    else if (mode & 1) from = "7", upto = "P";
    if (to) *to = upto;
    return from;
}

// A mode that gives no range returns 0 and leaves a filter already set in place, even when called
// to clear it. A clear therefore needs a mode with one of the known bits.
int oi_status_filter(int mode, int header_handle, int set) {
    std::string to;
    const std::string from = oi_status_filter_range(mode, &to);
    if (from.empty()) return 0;
    // The old filter is removed before a new one is set. The flag changes only after the clear has
    // worked, so a failed clear can be tried again.
    if (filter_set) {
        const int status = dbi_clrfltr(header_handle);
        if (status < 0) return status;
        filter_set = false;
    }
    if (!set) return 0;
    const int status = db_filter_range(header_handle, "status", from.c_str(), to.c_str());
    if (status < 0) return status;
    filter_set = true;
    return 0;
}

int oi_status_filter_set(int mode, int header_handle) { return oi_status_filter(mode, header_handle, 1); }
int oi_status_filter_clear(int mode, int header_handle) { return oi_status_filter(mode, header_handle, 0); }

bool oi_on_order_list(const ophead_row* header, const char* stock_key) {
    const int h = FileOpen(ORDER_LIST_FILE, 1);
    if (h < 0) return false;
    char key[RECORD_KEY_MAX + 1];
    // The key is 3 characters of price list, 22 of stock key and 8 of customer, each padded with
    // blanks so that the later parts keep their places.
    std::snprintf(key, sizeof key, "%-3.3s%-22.22s%-8.8s", std::string(field_text(header->price_list, 3)).c_str(),
                  stock_key ? stock_key : "", std::string(field_text(header->customer, 8)).c_str());
    oplist_row row{};
    return ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// Returns -1 when a row is found and 0 otherwise, with both outputs left untouched on 0. The
// buffers must hold 3 and 21 bytes.
int oi_fiscal_product_stock(const char* code, char* warehouse, char* product) {
    const int h = FileOpen(SALES_DESC_FILE, 1);
    if (h < 0) return 0;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-20.20s", code ? code : "");
    const std::string wanted(rtrim(key));
    stsdescl_row row{};
    // Positions on the code and takes the next row. That row may belong to a later code, so its
    // sales type is compared before it is used.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    if (dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0 || rtrim(field_text(row.sales_type)) != wanted)
        return 0;
    std::snprintf(warehouse, 3, "%s", std::string(field_text(row.warehouse, 2)).c_str());
    std::snprintf(product, 21, "%s", std::string(field_text(row.product, 20)).c_str());
    return -1;
}

// The browse opens at the fiscal code already in the legal-paper row or, if that is blank, at the
// line's product. Leaving it returns false before anything has changed.
bool oi_fiscal_product_choose(int stsdescl_handle, opdet_row* line, char* legal_paper_row) {
    char code[FISCAL_CODE_WIDTH + 1] = {};
    std::string start(rtrim(field_text(legal_paper_row + LEGAL_FISCAL_CODE, FISCAL_CODE_WIDTH)));
    if (start.empty()) start = rtrim(field_text(line->product));
    std::snprintf(code, sizeof code, "%s", start.c_str());
    if (lp_sales_desc_browse(stsdescl_handle, code, nullptr) != -1) return false;
    const std::string chosen(rtrim(field_text(code, FISCAL_CODE_WIDTH)));
    field_set(line->product, chosen);
    field_pad(legal_paper_row + LEGAL_FISCAL_CODE, FISCAL_CODE_WIDTH - 1, chosen);
    legal_paper_row[LEGAL_FISCAL_CODE + FISCAL_CODE_WIDTH - 1] = '\0';
    // The warehouse is emptied even when a stock product is found for the code; only the
    // description is taken from stock. If the stock read fails, the old description stays and the
    // choice still counts.
    field_set(line->warehouse, "");
    char warehouse[3] = {}, product[21] = {};
    if (oi_fiscal_product_stock(chosen.c_str(), warehouse, product) == -1) {
        stock_row stock{};
        const int h = FileOpen(STOCK_FILE, 1);
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
        if (h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0)
            field_set(line->description, field_text(stock.description));
    }
    return true;
}

// With a stock row given, nothing is read and the handle and keys are ignored. Sizes of 2, 3 and 4
// give 24; a record that cannot be read gives 0, the same as one with a size of zero.
double oi_product_volume(const stock_row* stock, int handle, const char* warehouse, const char* product) {
    stock_row read{};
    if (!stock) {
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse ? warehouse : "", product ? product : "");
        if (ARead(handle, DBI_EQUAL, key, 1, 0, &read, sizeof read) < 0) return 0;
        stock = &read;
    }
    return stock->length_ * stock->width * stock->height;
}

// Action 0 clears the pair, 1 hands it out and 2 stores it. A null pointer is skipped when handing
// out but stores 0 when saving. There is one pair for the process, so a second save replaces the
// first.
void oi_saved_totals(double* first, double* second, int action) {
    if (action == 0) {
        saved_first = saved_second = 0;
    } else if (action == 1) {
        if (first) *first = saved_first;
        if (second) *second = saved_second;
    } else if (action == 2) {
        saved_first = first ? *first : 0;
        saved_second = second ? *second : 0;
    }
}

void oi_order_address(oi_address_block* block) {
    for (int i = 0; i < 5; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "COMPADDR%d", i + 1);
        std::snprintf(block->lines[i], sizeof block->lines[i], "%.33s", syskey_get(name, "00"));
    }
    const std::string account = key_value("OPORDACC");
    // The last character of the account is split off as the code: "12345A" gives account 12345 and
    // code A. A blank value leaves both as the caller set them.
    if (!trim(account).empty()) {
        std::snprintf(block->account, sizeof block->account, "%.*s", static_cast<int>(account.size() - 1),
                      account.c_str());
        block->code = account.back();
    }
}

// Returns -1 to go on and 0 to send the user back. The postcode itself is not looked at, so the
// caller has to call this only when it is empty.
int oi_check_postcode() {
    const std::string rule = key_value("POSTCODWRN");
    if (rule == "MANDATORY") {
        fpopmsg("error_postcode_empty");
        return 0;
    }
    if (rule == "WARN") {
        // Limits the popup to F1 and F9, so that any answer but the override counts as going back;
        // the limit is lifted again before returning.
        allowkey({1, 9, 0});
        const int key = poplist({fmsg("warning_postcode_empty"), fmsg("f9_override")});
        allowkey({0});
        return key == 9 ? -1 : 0;
    }
    return -1;
}

void oi_set_sections_screen(oi_sections_screen_fn fn) {
    hook_note("oi_set_sections_screen", fn != nullptr);
    sections_screen = fn;
}
void oi_set_next_section(oi_next_section_fn fn) { hook_note("oi_set_next_section", fn != nullptr); next_section = fn; }

// The section buffer must hold 11 bytes. F6 fills in a section and asks again, while F1 and F9 end
// the loop and are returned to the caller.
int oi_comment_section(const char* order, char* section) {
    app_context_scope app("op", "comment_section", 0);
    openform("section");
    fkeys(fmsg("f1_f6_f9"));
    allowkey({1, 6, 9, 0});
    int key = 0;
    for (;;) {
        key = getfield("section", 0, {{"section", "S10", field_ref(section, 11)}});
        if (key == 6) {
            char next[11] = {};
            // Without a hook the first section comes from OPSECFIRST, and the comma expression
            // makes the condition true. A hook that answers false leaves the section as typed.
            if (next_section ? next_section(order, next)
                             : (std::snprintf(next, sizeof next, "%.10s", syskey_get("OPSECFIRST", "00")), true))
                std::snprintf(section, 11, "%s", next);
            continue;
        }
        // F9 on a blank section opens nothing but still ends the loop below.
        if (key == 9 && !trim(section).empty()) {
            if (sections_screen) sections_screen(order, section);
            else fpopmsg("sections_not_available");
        }
        if (key == 1 || key == 9) break;
    }
    allowkey({0});
    closform("section");
    return key;
}

// Replaces the 14 characters of record key and keeps the 21 after them. The result is built in a
// separate buffer because part of it is read from the field being written.
void oi_line_key_refresh(const char* record_key, char* key_field) {
    char out[KEY_FIELD + 1];
    std::snprintf(out, sizeof out, "%-14.14s%-21.21s", record_key, std::string(field_text(key_field + 14, 21)).c_str());
    std::memcpy(key_field, out, KEY_FIELD);
}

std::string oi_record_key14(const char* key_field) { return std::string(key_field, 14); }

// With code Q, number 12.5 and 2 decimals the field ends in Q, 12.50 and blanks up to 35
// characters. A number longer than 20 characters loses its end in the copy.
void oi_line_key_set_qty(double number, char code, int decimals, char* key_field) {
    char out[64];
    const std::string head(key_field, 14);
    std::snprintf(out, sizeof out, "%-14.14s%c%-20.*f", head.c_str(), code, decimals, number);
    std::memcpy(key_field, out, KEY_FIELD);
}

// Reads back what oi_line_key_set_qty wrote. Blank text, text with anything after the number and
// values of zero or less all give 0, so "12x" is not taken as 12. The finite check is needed
// because strtod also accepts "inf" and "nan".
double oi_line_text_amount(int /*decimals*/, char* code, const char* key_field) {
    if (code) *code = key_field[14];
    const std::string text(trim(std::string_view(key_field + 15, 20)));
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0) return 0;
    return value;
}
