// The lot screen of one sales order line and the hooks that hand the lots
// to their callers (see lot_maintenance.h).
#include "sales/order_lots/lot_maintenance.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_lots/order_lots.h"
#include "common/orders/order_stock/line_work.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/services/using.h"
#include "sales/despatch/despatch_lines.h"
#include "sales/despatch_layout/despatch_layout.h"
#include "tables/sales_orders.h"

namespace {

// Edits the lots of one sales order line on a paged screen and hands them to despatch, the prints
// and the erase of a line. lot_maintenance fills the expiry data of the context and opens the
// form, then the screen loop works on a list loaded for the line. Each turn builds the page from
// the list, waits for a key, writes the page back to the list and only then acts on the key. The
// stored lots change only when F9 saves the list. Entries, rows and pages count from 1, the vector
// from 0.
constexpr int PAGE_ROWS = 10;
constexpr int MAX_PAGES = 100;
constexpr const char* FORM = "main";

bool blank(const char* text, size_t width) { return rtrim(field_text(text, width)).empty(); }
// A quantity that rounds to zero counts as none, so a tiny remainder does not make a row look
// used.
bool zero_at_5(double qty) { return pellround(qty, 5) == 0; }

// Expiry dates are calculated (and only shown) for this product.
bool expiry_shown_only(const order_lot_context& context) {
    return lot_expiry_calculated() && context.expiry_days != 0;
}

// The fields of one row of the page, bound to the screen.
struct row_fields {
    char lot[ORDER_LOT_NUMBER + 1] = "";
    double quantity = 0;
    char calc_date[9] = "";
    char expiry_date[9] = "";
};

// The screen fields refer straight to these members, so the object has to outlive the newget that
// fills them. per_row is the number of fields bound in a row and turns a field number back into a
// row.
struct page_state {
    row_fields rows[PAGE_ROWS];
    int per_row = 4;
};

// Page 3, row 4 is entry (3 - 1) * 10 + 4 = 24, held at entries[23].
int entry_number(int page, int row) { return (page - 1) * PAGE_ROWS + row; }

// lot_build_page: the page's rows from the list (missing entries appended
// empty, shown with the context's dates), bound as fields.
int lot_build_page(const order_lot_context& context, std::vector<order_lot_entry>& entries, int page,
                   page_state& p) {
    int counter = 0;
    const bool shown_only = expiry_shown_only(context);
    // A date that is only shown takes no field number, so the row is one field shorter. Cursor
    // arithmetic and lot_check_page must use this same figure.
    p.per_row = shown_only ? 3 : 4;
    for (int row = 1; row <= PAGE_ROWS; ++row) {
        row_fields& f = p.rows[row - 1];
        f = row_fields{};
        const int n = entry_number(page, row);
        // Rows past the highest entry number are blanked and bound to nothing; the count returned
        // covers real fields only.
        if (n > ORDER_LOT_MAX) {
            putarray(FORM, "lot_num", row, "");
            putarray(FORM, "lot_unit", row, "");
            putarray(FORM, "calc_date", row, "");
            putarray(FORM, "exp_date", row, "");
            continue;
        }
        if (n <= static_cast<int>(entries.size())) {
            const order_lot_entry& e = entries[n - 1];
            field_set(f.lot, rtrim(field_text(e.lot)));
            f.quantity = e.quantity;
            field_set(f.calc_date, rtrim(field_text(e.calc_date)));
            field_set(f.expiry_date, rtrim(field_text(e.expiry_date)));
        } else {
            // The default dates go into the bound row only. The entry appended below stays empty
            // until lot_store_page copies the row back.
            field_set(f.calc_date, rtrim(field_text(context.base_date)));
            field_set(f.expiry_date, rtrim(field_text(context.expiry_date)));
            while (static_cast<int>(entries.size()) < n) entries.push_back(order_lot_entry{});
        }
        // The order lot, quantity, calculated date, expiry date is fixed: lot_check_page works out
        // the field to return to from it.
        usefield(++counter, "lot_num", row, field_ref(f.lot, sizeof f.lot));
        usefield(++counter, "lot_unit", row, field_ref(&f.quantity));
        usefield(++counter, "calc_date", row, field_ref(f.calc_date, sizeof f.calc_date));
        if (shown_only) putarray(FORM, "exp_date", row, f.expiry_date);
        else usefield(++counter, "exp_date", row, field_ref(f.expiry_date, sizeof f.expiry_date));
    }
    return counter;
}

// lot_store_page: the page's rows back into the list at their numbers.
void lot_store_page(std::vector<order_lot_entry>& entries, int page, const page_state& p) {
    for (int row = 1; row <= PAGE_ROWS; ++row) {
        const int n = entry_number(page, row);
        if (n > ORDER_LOT_MAX) break;
        order_lot_entry e{};
        const row_fields& f = p.rows[row - 1];
        field_set(e.lot, rtrim(field_text(f.lot)));
        // A NaN or infinity would spoil the sum and the comparison in lot_check_page, so it is
        // stored as 0.
        e.quantity = std::isfinite(f.quantity) ? f.quantity : 0;
        field_set(e.calc_date, rtrim(field_text(f.calc_date)));
        field_set(e.expiry_date, rtrim(field_text(f.expiry_date)));
        if (n <= static_cast<int>(entries.size())) entries[n - 1] = e;
        else entries.push_back(e);
    }
}

int page_count(const std::vector<order_lot_entry>& entries) {
    // 10 entries give 9 / 10 + 1 = 1 page, 11 give 2. The empty list is answered first because
    // size() - 1 would wrap round on an unsigned zero.
    return entries.empty() ? 1 : static_cast<int>((entries.size() - 1) / PAGE_ROWS + 1);
}

std::string three(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%3d", n);
    return b;
}

// The screen of one line: the list is the line's lots until F1 or F9.
void lot_maint_screen(const order_lot_context& context, const char* line_key) {
    std::vector<order_lot_entry> entries = lot_load_line(line_key);
    int page = 1;
    int cursor = 1;
    const bool calc = lot_expiry_calculated();
    std::string keys = fmsg("lot_keys") + "  " + fmsg("f4_insert") + "  " + fmsg("f5_delete_line");
    if (calc) keys += "  " + fmsg("f8_calc");
    page_state p;
    for (;;) {
        fkeys(keys);
        allowkey({1, 3, 4, 5, 6, 7, 8, 9, 0});
        // Building comes before page_count because it extends the list to cover the page shown.
        const int fields = lot_build_page(context, entries, page, p);
        putfield(FORM, "page", three(page));
        putfield(FORM, "pages", three(page_count(entries)));
        flushscr();
        // The cursor may be left over from a page with more fields; outside 1 to fields it goes
        // back to the first.
        const int key = newget(cursor < 1 || cursor > fields ? 1 : cursor, 0);
        allowkey({0});
        // The typed values go into the list before the key is looked at, so that every action
        // below sees them. On F1 this changes only the list in memory.
        lot_store_page(entries, page, p);
        const int at = fieldnum > 0 ? fieldnum : 1;
        cursor = at;
        if (key == 1) return;
        // Only the keys that leave the page or save are tested. F4, F5 and F8 work on half-filled
        // rows too.
        if (key == 3 || key == 6 || key == 7 || key == 9) {
            const int refused = lot_check_page(context, entries, page, p.per_row, key == 9);
            if (refused) {
                cursor = refused;
                continue;
            }
        }
        // With four fields a row, field 4 gives 3 / 4 + 1 = row 1 and field 5 gives row 2; with
        // three a row, field 4 is already in row 2.
        const int row = (at - 1) / p.per_row + 1;
        const int n = entry_number(page, row);
        switch (key) {
            case 3:
                page = 1;
                cursor = 1;
                break;
            case 4:
                if (static_cast<int>(entries.size()) >= ORDER_LOT_MAX) {
                    // The list may hold the empty entries of the page shown:
                    // room is made from an empty one at the end.
                    const order_lot_entry& last = entries.back();
                    if (blank(last.lot, sizeof last.lot) && zero_at_5(last.quantity)) {
                        entries.pop_back();
                    } else {
                        fpopmsg("too_many_lines");
                        break;
                    }
                }
                // The empty entry goes in front of the cursor's entry and the later ones move up a
                // number. Inserted before A, B, C and saved, it leaves them stored as 2, 3 and 4.
                entries.insert(entries.begin() + std::min<int>(n - 1, static_cast<int>(entries.size())),
                               order_lot_entry{});
                break;
            case 5:
                // The later entries close up, so deleting B from A, B, C makes C entry 2.
                if (n <= static_cast<int>(entries.size())) entries.erase(entries.begin() + (n - 1));
                break;
            case 6:
                if (page >= MAX_PAGES) {
                    fpopmsg("no_further_pages");
                } else {
                    ++page;
                    cursor = 1;
                }
                break;
            case 7:
                if (page <= 1) {
                    fpopmsg("first_page");
                } else {
                    --page;
                    cursor = 1;
                }
                break;
            case 8:
                lot_recalc_expiry(context, entries);
                break;
            case 9:
                // Recalculated once more so that a calculated date changed since the last F8 is
                // not saved with its old expiry date. If the save fails the loop goes on and the
                // typed lots stay on the screen.
                lot_recalc_expiry(context, entries);
                if (!lot_save_line(line_key, entries)) {
                    fpopmsg("lot_save_failed", errcode);
                    break;
                }
                return;
            default:
                break;
        }
    }
}

}  // namespace

void lot_recalc_expiry(const order_lot_context& context, std::vector<order_lot_entry>& entries) {
    if (!lot_expiry_calculated()) return;
    // Runs over the whole list, not just the page shown. With 30 days, 01/02/24 gives 02/03/24 in
    // a leap year.
    for (order_lot_entry& e : entries)
        field_set(e.expiry_date, lot_date_plus(e.calc_date, context.expiry_days));
}

int lot_check_page(const order_lot_context& context, const std::vector<order_lot_entry>& entries, int page,
                   int per_row, bool check_total) {
    // Holds the field of the last row with a missing date. It is only a question to the clerk, so
    // it waits until the hard refusals are through.
    int warning = 0;
    bool in_use = false;
    for (int row = 1; row <= PAGE_ROWS; ++row) {
        const int n = entry_number(page, row);
        if (n > static_cast<int>(entries.size())) break;
        const order_lot_entry& e = entries[n - 1];
        // With four fields a row, row 2 starts at field 5: quantity 6, calculated date 7, expiry
        // date 8.
        const int first = (row - 1) * per_row + 1;
        const bool no_lot = blank(e.lot, sizeof e.lot);
        const bool no_qty = zero_at_5(e.quantity);
        if (no_lot && no_qty) continue;
        in_use = true;
        if (no_lot) {
            fpopmsg("no_lotts");
            return first;
        }
        if (no_qty) {
            fpopmsg("no_lotts");
            return first + 1;
        }
        // With three fields a row the expiry date cannot be entered, so the cursor goes to the
        // calculated date it comes from.
        if (blank(e.expiry_date, sizeof e.expiry_date)) warning = per_row >= 4 ? first + 3 : first + 2;
        else if (blank(e.calc_date, sizeof e.calc_date)) warning = first + 2;
    }
    if (check_total && in_use) {
        double total = 0;
        // The sum takes in the entries of all pages. Both sides are rounded alike, so that binary
        // fractions do not refuse lots that add up.
        for (const order_lot_entry& e : entries) total += e.quantity;
        if (pellround(total, 5) != pellround(context.line_qty, 5)) {
            fpopmsg("lot_nomatch");
            return 1;
        }
    }
    if (warning && !lot_accept_without()) return warning;
    return 0;
}

void lot_maintenance(order_lot_context& context, const char* line_key) {
    app_context_scope app("op", "lot_maintenance", 10);
    // Needs the stock key and base date already set by the caller, and has to run before the
    // screen, which reads the expiry days and default expiry date from the context.
    lot_expiry_days(context);
    if (context.expiry_days == 0 && lot_expiry_calculated()) fpopmsg("no_expire");
    if (openform(FORM) < 0) return;
    lot_maint_screen(context, line_key);
    closform(FORM);
}

void lot_print_rows(const opdet_row* line, std::vector<dl_lot_row>* rows) {
    // Rows are appended to what the caller already holds; a missing line or list adds nothing.
    if (!line || !rows) return;
    for (const order_lot_entry& e : lot_load_line(line->line_key))
        rows->push_back({std::string(rtrim(field_text(e.lot))), e.quantity,
                         std::string(rtrim(field_text(e.expiry_date)))});
}

namespace {

// Despatch confirmation: F13 on a line opens its lots for the quantity
// typed (in stock units); a confirmed line's lots must cover it.
void despatch_lots(opdent_line_run&, opdet_row& line, double qty) {
    order_lot_context context;
    // Warehouse in 2 characters and product in 20, both padded: "01" and "LOTTED" give "01LOTTED"
    // and 14 spaces. The precisions also stop the copy at the field widths.
    std::snprintf(context.stock_key, sizeof context.stock_key, "%-2.2s%-20.20s", line.warehouse, line.product);
    context.line_qty = qty;
    field_set(context.base_date, datconv(today()));
    lot_maintenance(context, line.line_key);
}
// Only the lines that can carry lots (products and bundles, not bundle
// components) and leave with a quantity are tested.
bool despatch_lot_check(opdent_line_run&, const opdet_row& line, double qty) {
    const char type = line.line_type[0];
    if (type != 'P' && type != 'B' && type != 'b') return true;
    if (!rtrim(field_text(line.bundle_link, sizeof line.bundle_link)).empty() || qty == 0) return true;
    // The answer is -1 for covered or accepted and 0 for refused, turned here into true and false.
    return lot_check_line_qty(line.line_key, qty) != 0;
}

// The erase of an order line takes its lots with it.
int erase_lots(order_entry_context&, line_entry_work& work, product_work&) {
    // 0 tells the erase that the step failed, -1 that the lots are gone.
    if (lot_delete_line(work.line.line_key) == 0) {
        fpopmsg("lot_save_failed", errcode);
        return 0;
    }
    return -1;
}

}  // namespace

void lot_services_register() {
    // The callers reach these functions only through the pointers handed over here, so this has to
    // run before a despatch or an erase needs them.
    opdent_set_lots(despatch_lots, despatch_lot_check);
    oi_set_erase_step(OI_STEP_LOTS, erase_lots);
}
