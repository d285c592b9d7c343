// Supersession of products on order lines.
#include "common/stock/supersession/supersession.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "common/stock/alternatives/alternatives.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/supersession.h"

namespace {

constexpr int SLSUPS_FILE = 828;
constexpr int ROW = static_cast<int>(sizeof(stock_row));
constexpr int EXT = static_cast<int>(sizeof(stock_x));
constexpr int KEY_LENGTH = 22;

// The 22-character stock key of text (blank-padded, cut at 22).
std::string key22(std::string_view text) {
    char out[KEY_LENGTH + 1];
    const std::string t(text.substr(0, std::min<size_t>(text.size(), KEY_LENGTH)));
    std::snprintf(out, sizeof out, "%-22.22s", t.c_str());
    return out;
}

bool blank(std::string_view text) { return rtrim(text).empty(); }

// Reads the stock record of key with its extension struct (lock when
// lock is set) on handle. The read's status.
int read_stock(int handle, const std::string& key, int lock, stock_row& row, stock_x& x) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    FXMarkColumns(STOCK_FILE, -1);
    FileReadx(STOCK_FILE, -1, handle, 'D', 1, k, lock, &row, &x, 0, ROW, EXT);
    return errcode;
}

// As read_stock with lock; while another user holds the record the pop-up
// "stock_locked" paces the tries (the caller's "record_in_use" may mean
// its own document, not the stock record).
int read_stock_waiting(int handle, const std::string& key, int lock, stock_row& row, stock_x& x) {
    const std::string shown(rtrim(key));
    row_lock_policy policy;
    policy.popup = "stock_locked";
    policy.popup_text = shown.c_str();
    policy.give_up = [&] { runlog_write(fmsg("stock_locked", shown)); };
    return wait_for_row_lock([&] { return read_stock(handle, key, lock, row, x); }, policy);
}

// The day of a date text; 0 for a blank text, -1 for an invalid one.
long text_day(const char* text, size_t width) {
    const std::string_view t = rtrim(field_text(text, width));
    return t.empty() ? 0 : valdat(t);
}

// Takes the customer's supersession row of the stock key valid on day
// into the successor fields of row and x. True when one was taken.
bool customer_successor(const std::string& customer, const std::string& stock_key, long day, stock_row& row,
                        stock_x& x) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s%-22.22s", customer.c_str(), stock_key.c_str());
    slsups_row s{};
    if (!FileRead(SLSUPS_FILE, 1, 'D', 1, key, 0, &s, 0)) return false;
    if (s.start_date > day || (s.end_date != 0 && s.end_date < day)) return false;
    stock_super_set(row, key22(field_text(s.successor, sizeof s.successor)));
    field_set(row.super_date, sizeof row.super_date, datconv(s.start_date));
    field_set(x.stesupdt, sizeof x.stesupdt, datconv(s.end_date));
    return true;
}

// Takes the second successor of the x struct into the successor fields
// when it is in force on day. True when taken.
bool second_successor(long day, stock_row& row, stock_x& x) {
    if (blank(field_text(x.stsup2, sizeof x.stsup2))) return false;
    const long start = text_day(x.stsup2dt, sizeof x.stsup2dt);
    const long end = text_day(x.stesup2dt, sizeof x.stesup2dt);
    if (!(start > 0) || start > day || (end != 0 && end < day)) return false;
    stock_super_set(row, key22(field_text(x.stsup2, sizeof x.stsup2)));
    field_set(row.super_date, sizeof row.super_date, rtrim(field_text(x.stsup2dt, sizeof x.stsup2dt)));
    std::memcpy(x.stesupdt, x.stesup2dt, sizeof x.stesupdt);
    return true;
}

// Puts the warehouse and product of stock_key (and the description, when
// given) on row of the line form; nothing when the form is not open.
void show_on_row(int row, const std::string& stock_key, const char* description) {
    if (row < 1) return;
    const errcode_kept keep;
    putarray("line_details", "warehouse", row, rtrim(stock_key.substr(0, 2)));
    putarray("line_details", "product", row, rtrim(stock_key.substr(2)));
    if (description) putarray("line_details", "description", row, rtrim(field_text(description, 21)));
}

}  // namespace

int oi_supersession(stock_row& stock_row, stock_x& stock_x, const ophead_row& header, opdet_row& line,
                    char* key_out, int stock_handle, int row, int bundle_check, int interactive, int mode_flags) {
    ::stock_row saved_row = stock_row;
    ::stock_x saved_x = stock_x;
    long day = today();
    const bool customer_rules = (mode_flags & (SUPER_MODE_CREDIT_NOTE | SUPER_MODE_CREDIT_STOCK)) == 0;
    bool automatic = false;
    if (customer_rules) {
        automatic = std::strcmp(syskey_get("OPSUPERMAN", ""), "AUTO") == 0;
        if (std::strcmp(syskey_get("OPSUPERDAT", ""), "REQUIRED") == 0) {
            const long required = text_day(header.date_required, sizeof header.date_required);
            if (required > 0) day = required;
        }
    }
    const std::string customer(rtrim(field_text(header.customer, sizeof header.customer)));
    const bool lock = !using_da0651();
    // A chain that comes back to a product it passed ends there.
    std::set<std::string> passed{key22(stock_row_key(stock_row))};
    int accepted = 0;
    for (int steps = 0; steps < SUPER_MAX_STEPS; ++steps) {
        const std::string current = key22(stock_row_key(stock_row));
        if (customer_rules) {
            // The step after the last automatic one warns and asks.
            if (automatic && steps > SUPER_AUTO_STEPS) {
                fpopmsg("over_10_supers");
                automatic = false;
            }
            if (!customer_successor(customer, current, day, stock_row, stock_x)) second_successor(day, stock_row, stock_x);
        }
        const std::string successor = key22(stock_super_key(stock_row));
        if (blank(successor)) return accepted;  // nothing supersedes the product
        if (!blank(field_text(stock_row.super_date, sizeof stock_row.super_date))) {
            const long start = text_day(stock_row.super_date, sizeof stock_row.super_date);
            if (start < 0 || start > day) break;
            if (customer_rules) {
                const long end = text_day(stock_x.stesupdt, sizeof stock_x.stesupdt);
                if (end < 0 || (end > 0 && end < day)) break;
            }
        }
        if (passed.count(successor)) break;
        ::stock_row next{};
        ::stock_x next_x{};
        if (read_stock(stock_handle, successor, 0, next, next_x) < 0) {
            fpopmsg("missing_super", std::string(rtrim(successor)));
            break;
        }
        const bool bundle_line = line.line_type[0] == 'b' || line.line_type[0] == 'B' || !blank(field_text(line.bundle_link, sizeof line.bundle_link));
        if (bundle_check && bundle_line) {
            if (interactive) fpopmsg("warn_super", std::string(rtrim(successor)));
            break;
        }
        if (!(automatic && customer_rules) && interactive) {
            if (poplist_keys({fmsg("superseded", std::string(rtrim(current)), std::string(rtrim(successor)))}, {1, 9}) != 9) {
                stock_row = saved_row;
                stock_x = saved_x;
                break;
            }
        }
        if (lock) dbi_unlock(stock_handle, 0);
        if (read_stock_waiting(stock_handle, successor, lock ? 1 : 0, stock_row, stock_x) < 0) break;
        const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(stock_row.stock_type[0])));
        if (kind == 'b') line.line_type[0] = kind;
        saved_row = stock_row;
        saved_x = stock_x;
        field_set(line.warehouse, sizeof line.warehouse, successor.substr(0, 2));
        field_set(line.product, sizeof line.product, rtrim(successor.substr(2)));
        std::snprintf(key_out, KEY_LENGTH + 1, "%s", successor.c_str());
        if (interactive) show_on_row(row, successor, nullptr);
        passed.insert(successor);
        ++accepted;
    }
    // Stand the handle on the product the walk ended on again.
    ::stock_row probe{};
    ::stock_x probe_x{};
    read_stock(stock_handle, key22(stock_row_key(stock_row)), 0, probe, probe_x);
    return accepted;
}

namespace {

// Takes alternative alt as the line's product: the record read (with lock
// unless the stock is read without), the line, the key and the row. 1, or
// 0 when the record could not be read.
int take_alternative(const std::string& alt, stock_row& stock_area, stock_x& stock_x, opdet_row& line, char* key_out,
                     int stock_handle, int row) {
    if (!using_da0651()) dbi_unlock(stock_handle, 0);
    {
        const std::string shown(rtrim(alt));
        row_lock_policy policy;
        policy.popup = "stock_locked";
        policy.popup_text = shown.c_str();
        policy.give_up = [&] { runlog_write(fmsg("stock_locked", shown)); };
        wait_for_row_lock([&] { return read_stock(stock_handle, alt, using_da0651() ? 0 : 1, stock_area, stock_x); },
                          policy);
    }
    if (errcode < 0) return 0;
    field_set(line.warehouse, sizeof line.warehouse, alt.substr(0, 2));
    field_set(line.product, sizeof line.product, rtrim(alt.substr(2)));
    std::snprintf(key_out, KEY_LENGTH + 1, "%s", alt.c_str());
    show_on_row(row, alt, stock_area.description);
    return 1;
}

}  // namespace

int oi_alternative_product(stock_row& stock_area, stock_x& stock_x, opdet_row& line, char* key_out, int stock_handle,
                           int row) {
    // Where the alternatives are browsed, the clerk picks one from the list.
    if (using_da0650() && !blank(key22(stock_alt_key(stock_area, 1)))) {
        const int n = alt_products_browse(&stock_area);
        if (n <= 0) return 0;
        return take_alternative(key22(stock_alt_key(stock_area, n)), stock_area, stock_x, line, key_out,
                                stock_handle, row);
    }
    for (int k = 1; k <= 10; ++k) {
        const std::string alt = key22(stock_alt_key(stock_area, k));
        if (blank(alt)) {
            if (k == 1) fpopmsg("no_alternatives", std::string(rtrim(field_text(key_out, KEY_LENGTH))));
            return 0;
        }
        ::stock_row next{};
        ::stock_x next_x{};
        if (read_stock(stock_handle, alt, 0, next, next_x) < 0) continue;
        show_on_row(row, alt, next.description);
        const int key = poplist_keys({fmsg("list_10"), std::string(rtrim(alt)) + "  " +
                                                           std::string(rtrim(field_text(next.description, sizeof next.description)))},
                                     {1, 4, 9});
        if (key == 1) {
            // The line's own product goes back on the row.
            const std::string own = key22(stock_row_key(stock_area));
            show_on_row(row, own, stock_area.description);
            return 0;
        }
        if (key != 9) continue;
        if (next.stock_type[0] == 'B' || next.stock_type[0] == 'b') {
            fpopmsg("cant_chg_to_bundle");
            continue;
        }
        return take_alternative(alt, stock_area, stock_x, line, key_out, stock_handle, row);
    }
    return 0;
}

int oi_stock_read_locked(int stock_handle, stock_row& stock_row, const char* stock_key, int no_wait) {
    dbi_unlock(stock_handle, 0);
    const std::string key = key22(stock_key ? std::string_view(stock_key) : std::string_view());
    ::stock_x x{};
    // Told once, the clerk who does not wait leaves it; a run without one
    // gives up after about a minute.
    const std::string shown(rtrim(key));
    row_lock_policy policy;
    policy.pace = [&] {
        fpopmsg("stock_locked", shown);
        return !no_wait;
    };
    policy.give_up = [&] { runlog_write(fmsg("stock_locked", shown)); };
    const int status = wait_for_row_lock([&] { return read_stock(stock_handle, key, 1, stock_row, x); }, policy);
    if (status >= 0) return 1;
    if (status == MISSING) {
        // Its callers end the program at once: told once the transaction
        // has gone back with that end.
        fpopmsg_after_end("prod_not_on_file1", {shown});
        return 0;
    }
    if (status == LOCKED) return 0;
    aborterr(fmsg("stock_record_error") + " " + std::to_string(status));
}
