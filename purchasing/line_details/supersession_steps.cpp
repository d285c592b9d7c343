// Supersession and alternative products of the product on a row of the
// purchase order line list.
#include <cmath>
#include <cstdio>
#include <cstring>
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
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/line_details/line_details.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

// The byte sizes that read_stock passes to FileReadx beside the two buffers.
constexpr int ROW = static_cast<int>(sizeof(stock_row));
constexpr int EXT = static_cast<int>(sizeof(stock_x));
// Replacements taken without asking before the clerk is asked again.
constexpr int AUTO_PASSES = 11;

// Makes the fixed 22-character stock key used throughout: two characters of warehouse, then twenty
// of product, padded with blanks or cut. "01P1" becomes "01P1" and 18 blanks. The text is copied
// into a string first because a string_view need not end in a null, which "%s" relies on for a
// short text.
std::string key22(std::string_view text) {
    char out[STOCK_KEY_LENGTH + 1];
    const std::string t(text.substr(0, std::min<size_t>(text.size(), STOCK_KEY_LENGTH)));
    std::snprintf(out, sizeof out, "%-22.22s", t.c_str());
    return out;
}

bool blank(std::string_view text) { return rtrim(text).empty(); }

// Reads the stock record of key with its extension struct on handle (with
// lock when lock is set). The read's status.
int read_stock(int handle, const std::string& key, int lock, stock_row& row, stock_x& x) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    FXMarkColumns(STOCK_FILE, -1);
    FileReadx(STOCK_FILE, -1, handle, 'D', 1, k, lock, &row, &x, 0, ROW, EXT);
    return errcode;
}

// Reads the product of key for the line: with lock unless deferred update
// lists are in use; while another user holds it the pop-up held_key (with
// the key) paces the tries. The read's status.
int read_for_line(int handle, const std::string& key, const char* held_key, stock_row& row, stock_x& x) {
    const int lock = using_da0651() ? 0 : 1;
    // The tries have no limit: the loop ends at the first status other than LOCKED. A failed read
    // is such a status too, so callers still test for a negative result.
    for (;;) {
        if (read_stock(handle, key, lock, row, x) != LOCKED) return errcode;
        fpopmsg(held_key, std::string(rtrim(key)));
    }
}

// The day of a date text: 0 for blank, -1 for a text that is no date.
long text_day(const char* text, size_t width) {
    const std::string_view t = rtrim(field_text(text, width));
    if (t.empty()) return 0;
    const long d = valdat(t);
    return d > 0 ? d : -1;
}

// Puts the warehouse and product of stock_key (and a description when
// given) on row of the line list; nothing for row 0.
void show_on_row(const poord_run& r, int row, const std::string& stock_key, const char* description,
                 const podet_row& line) {
    if (row < 1) return;
    const errcode_kept keep;
    // The key splits by position, so it must hold at least the two warehouse characters, or
    // substr(2) throws; the keys made by key22 do.
    putarray(r.s.lines_form, "warehouse", row, rtrim(stock_key.substr(0, 2)));
    putarray(r.s.lines_form, "product_code", row, rtrim(stock_key.substr(2)));
    putarray(r.s.lines_form, "unit", row, rtrim(field_text(line.unit_code)));
    if (description) putarray(r.s.lines_form, "description", row, rtrim(field_text(description, 22)));
}

// Only warehouse and product move to the new key; every other field of the line keeps its value.
void take_for_line(podet_row& line, const std::string& key) {
    field_set(line.warehouse, key.substr(0, 2));
    field_set(line.product, rtrim(key.substr(2)));
}

}  // namespace

// Follows the chain of replacements one product a round. Each product taken becomes stock and sx,
// so the next round looks for its own successor: P1 replaced by P2 and P2 by P3 ends with P3 on
// the line and the result 2. The chain ends at a blank successor, a date not in force, a record
// that cannot be read or a refusal by the clerk.
int poord_supersession(poord_run& r, podet_row& line, stock_row& stock, stock_x& sx, int row) {
    const bool da0650 = using_da0650() != 0;
    // The day on which a supersession must be in force. A blank or invalid required date leaves it
    // at today. With today 15/01/24 and the order required on 20/01/24, a successor dated 18/01/24
    // is reached only under REQUIRED.
    long compare = today();
    if (da0650 && std::strncmp(syskey_get("POSUPERDAT", ""), "REQUIRED", 8) == 0) {
        const long req = text_day(r.o.header.required_date, sizeof r.o.header.required_date);
        if (req > 0) compare = req;
    }
    bool automatic = da0650 && std::strncmp(syskey_get("POSUPERMAN", ""), "AUTO", 4) == 0;
    int passes = 0;
    int taken = 0;
    for (;;) {
        if (da0650) {
            // This bounds a chain that leads back to itself: rounds 1 to 11 run unasked, and round
            // 12 turns the automatic mode off, so from there each replacement needs the clerk's
            // F9.
            if (automatic && passes >= AUTO_PASSES) {
                fpopmsg("over_10_supers");
                automatic = false;
            } else {
                ++passes;
            }
            // A pending supersession that has come into force takes the place of the current one.
            const long start = text_day(sx.stsup2dt, sizeof sx.stsup2dt);
            const long end = text_day(sx.stesup2dt, sizeof sx.stesup2dt);
            // An end day of 0 means no end. An end text that is no date gives -1 and fails both
            // tests, so the pending supersession is then left alone.
            if (!blank(field_text(sx.stsup2)) && start > 0 && start <= compare && (end == 0 || end >= compare)) {
                stock_super_set(stock, key22(field_text(sx.stsup2)));
                field_set(stock.super_date, rtrim(field_text(sx.stsup2dt)));
                std::memcpy(sx.stesupdt, sx.stesup2dt, sizeof sx.stesupdt);
            }
        }
        const std::string next = key22(stock_super_key(stock));
        if (blank(next)) break;
        const long date = text_day(stock.super_date, sizeof stock.super_date);
        // A blank date means in force at once, and the end date is then not looked at. Both limits
        // are inclusive: a start or an end on the compared day still counts.
        if (date != 0) {
            if (date < 0 || date > compare) break;
            if (da0650) {
                const long end = text_day(sx.stesupdt, sizeof sx.stesupdt);
                if (end < 0 || (end > 0 && end < compare)) break;
            }
        }
        const std::string current = key22(stock_row_key(stock));
        stock_row next_row{};
        stock_x next_x{};
        // The successor is first read without lock, so nobody is kept from it while the clerk
        // thinks about the question.
        if (read_stock(r.t.stock, next, 0, next_row, next_x) < 0) {
            fpopmsg("missing_super", std::string(rtrim(next)));
            read_for_line(r.t.stock, current, "record_in_use", stock, sx);
            break;
        }
        // The preset 9 stands for the clerk's yes when the automatic mode skips the question.
        int key = 9;
        if (!automatic) {
            for (;;) {
                key = poplist_keys({fmsg("superceded", std::string(rtrim(current)), std::string(rtrim(next)),
                                         std::string(rtrim(field_text(next_row.description))))},
                                   {1, 9});
                if (key == 1 || key == 9) break;
            }
        }
        if (key != 9) break;
        // The current record is let go before the successor is waited for, so this clerk does not
        // hold one stock record while queuing for another. That is why a failure below has to read
        // the current one again.
        dbi_unlock(r.t.stock, 0);
        if (read_for_line(r.t.stock, next, "record_in_use", next_row, next_x) < 0) {
            // Gone between the look and the locked read: the line keeps its product.
            fpopmsg("missing_super", std::string(rtrim(next)));
            read_for_line(r.t.stock, current, "record_in_use", stock, sx);
            break;
        }
        stock = next_row;
        sx = next_x;
        take_for_line(line, next);
        show_on_row(r, row, next, nullptr, line);
        ++taken;
    }
    fkeys(fmsg("fkeys_9"), fmsg("fkeys_6"));
    return taken;
}

// Offers the product's alternatives and returns 1 when one replaced the product on the line, else
// 0. With 0 the line is unchanged, and stock and sx still describe its own product.
int poord_alternatives(poord_run& r, podet_row& line, stock_row& stock, stock_x& sx, int row) {
    const std::string own = key22(stock_row_key(stock));
    // Swaps the line to alt. The lock on the own record is given up first, so when alt cannot be
    // read the own record is read again before 0 is returned.
    auto take = [&](const std::string& alt) {
        dbi_unlock(r.t.stock, 0);
        stock_row next{};
        stock_x next_x{};
        if (read_for_line(r.t.stock, alt, "stock_locked", next, next_x) < 0) {
            read_for_line(r.t.stock, own, "stock_locked", stock, sx);
            return 0;
        }
        stock = next;
        sx = next_x;
        take_for_line(line, alt);
        show_on_row(r, row, alt, stock.description, line);
        return 1;
    };
    int result = 0;
    if (using_da0650()) {
        if (blank(key22(stock_alt_key(stock, 1)))) {
            fpopmsg("no_alternatives", std::string(rtrim(own)));
        } else {
            const int n = alt_products_browse(&stock);
            // The browse's answer is used as a slot number, and anything outside the slots takes
            // nothing. key22 copies the key out of stock before take overwrites that row.
            if (n >= 1 && n <= STOCK_ALTERNATIVES) result = take(key22(stock_alt_key(stock, n)));
        }
    } else {
        bool found = false;
        bool answered_last = false;
        bool done = false;
        for (int k = 1; k <= STOCK_ALTERNATIVES && !done; ++k) {
            answered_last = false;
            const std::string alt = key22(stock_alt_key(stock, k));
            if (blank(alt)) continue;
            stock_row shown{};
            stock_x shown_x{};
            if (read_stock(r.t.stock, alt, 0, shown, shown_x) < 0) continue;
            found = true;
            // The alternative is shown on the row before it is taken, so the row has to be put
            // back below when none is.
            show_on_row(r, row, alt, shown.description, line);
            for (;;) {
                const int key = poplist_keys({fmsg("list_10"), std::string(rtrim(alt)) + "  " +
                                                                   std::string(rtrim(field_text(shown.description)))},
                                             {1, 4, 9});
                if (key == 1) {
                    done = true;
                } else if (key == 9) {
                    result = take(alt);
                    done = true;
                } else if (key != 4) {
                    continue;
                }
                break;
            }
            answered_last = true;
        }
        // The closing pop-up comes only when the last slot was blank or unreadable; after an
        // answer to the last slot the clerk already knows the list is at its end.
        if (!done && !answered_last) fpopmsg(found ? "no_more_alter" : "no_alternatives", std::string(rtrim(own)));
        if (!result) show_on_row(r, row, own, nullptr, line);
    }
    if (row >= 1) {
        const errcode_kept keep;
        putarray(r.s.lines_form, "description", row, "");
    }
    return result;
}
