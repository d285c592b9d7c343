/*
 * Shows the stock allocated to, or despatched for, an order or one of its lines, and lets the
 * clerk change a line's allocation. alloc_enquiry fills an enquiry and opens the form, then pages
 * reads the rows once and runs the key loop. Each page is drawn by show_page and show_row, which
 * look up the layer, stock and pallet details at that moment. The key that ended the loop travels
 * back in the global gotkey. batch_allocations_popup relies on this: it shows the enquiry, acts on
 * the key and shows it again until key 1.
 */
#include "common/stock/allocation_enquiry/allocation_enquiry.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/stock/allocation/allocation.h"
#include "common/stock/pallets_lots/queue_attr.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/dir_table.h"
#include "records/services/using.h"
#include "tables/extensions_stock.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

constexpr int ORDER_LENGTH = 10;
constexpr int LINE_LENGTH = 4;
constexpr int KEY_LEFT = 33;
constexpr int KEY_RIGHT = 34;

// One allocation row as the enquiry shows it.
struct enq_row {
    std::string line;
    std::string warehouse;
    std::string product;
    // The full 28-character layer key: warehouse (2), product (20) and sequence (6). Whole, it
    // finds the layer by key 1 of the queue; its first 22 characters find the stock record.
    std::string queue_key;
    double qty = 0;
};

// What one enquiry shows and how.
struct enquiry {
    std::string order;
    std::string line;  // blank in the whole-order view
    bool one_line = false;
    bool despatched = false;  // the despatch memos instead of the allocation rows
    bool serial = false;
    bool pallets = false;
    std::string qty_format;  // the one-line view's; blank: per row
    std::string unit;        // the one-line view's unit
    std::string forms[2];
    int bank = 0;
    int per_page = 0;
    std::vector<enq_row> rows;
    size_t top = 0;   // the first row of the page shown
    size_t shown = 0; // rows on it
    // Both tables belong to pages, which lends them here while its loop runs and sets them back to
    // null before it returns.
    dir_table* queue = nullptr;
    dir_table* stock = nullptr;
};

// Trailing blanks go, so a blank field becomes an empty string; alloc_enquiry depends on that to
// tell the whole-order view from the one-line view.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The quantity format "%-20.<d>f" of the decimals text, or of the settings'
// quantity decimals when it is blank.
std::string qty_format(const char* decimals) {
    const std::string d = text_of(decimals ? decimals : "", 1);
    // A first character of '3' gives "%-20.3f"; a blank or anything but a digit falls back to the
    // settings.
    const int dp = !d.empty() && d[0] >= '0' && d[0] <= '9' ? d[0] - '0' : st_settings().qty_dp;
    char f[16];
    std::snprintf(f, sizeof f, "%%-20.%df", dp);
    return f;
}

// The text is used as a printf format, so it must hold exactly one conversion, for a double.
// Results beyond 63 characters are cut.
std::string formatted(const std::string& format, double value) {
    char out[64];
    std::snprintf(out, sizeof out, format.c_str(), value);
    return out;
}

// One row of the enquiry: the order line, and the layer (warehouse,
// product, sequence) its quantity was allocated or issued from.
enq_row enq_row_of(const char* line, const char* layer_key, double qty) {
    enq_row r;
    r.line = text_of(line, LINE_LENGTH);
    // Copied at fixed length and not trimmed, because the blanks inside a key hold its parts in
    // position.
    r.queue_key = std::string(layer_key, 28);
    r.warehouse = text_of(layer_key, 2);
    r.product = text_of(layer_key + 2, 20);
    r.qty = qty;
    return r;
}

// The despatch memo rows of the order (and line), in the order of key 2
// (order number and line).
std::vector<enq_row> despatched_rows_of(const enquiry& e) {
    std::vector<enq_row> out;
    dir_table memos("OPFILESDD", "opmem.m", 0, 0);
    if (!memos.ok()) return out;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", e.order.c_str());
    if (e.one_line) std::snprintf(key, sizeof key, "%-10.10s%-4.4s", e.order.c_str(), e.line.c_str());
    opmem_row row{};
    // Mode 0 means the exact read has already filled row, so the first pass uses it without
    // reading on. If there was no exact match, the walk starts with DBI_NEXT and relies on that
    // giving the first row after the key sought.
    for (int mode = ARead(memos.handle, DBI_EQUAL, key, 2, 0, &row, sizeof row) >= 0 ? 0 : DBI_NEXT;
         mode == 0 || ARead(memos.handle, DBI_NEXT, nullptr, 2, 0, &row, sizeof row) >= 0; mode = DBI_NEXT) {
        // Rows come in key order, so the first one of another order ends the walk. Without this
        // test it would run on to the end of the table.
        if (fixed_text_differs(row.document_number, e.order.c_str(), ORDER_LENGTH)) break;
        const char* line = row.document_number + ORDER_LENGTH;
        if (e.one_line && fixed_text_differs(line, e.line.c_str(), LINE_LENGTH)) break;
        out.push_back(enq_row_of(line, row.layer_key, row.quantity));
    }
    return out;
}

// The allocation rows of the order (and line), in the order of key 2.
std::vector<enq_row> rows_of(const enquiry& e) {
    if (e.despatched) return despatched_rows_of(e);
    std::vector<enq_row> out;
    dir_table allocs("STFILESDD", "stalloc.m", 0, 0);
    if (!allocs.ok()) return out;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "S%-10.10s", e.order.c_str());
    if (e.one_line) std::snprintf(key, sizeof key, "S%-10.10s%-4.4s", e.order.c_str(), e.line.c_str());
    stalloc_row row{};
    for (int mode = ARead(allocs.handle, DBI_EQUAL, key, 2, 0, &row, sizeof row) >= 0 ? 0 : DBI_NEXT;
         mode == 0 || ARead(allocs.handle, DBI_NEXT, nullptr, 2, 0, &row, sizeof row) >= 0; mode = DBI_NEXT) {
        if (row.order_ref[0] != 'S' || fixed_text_differs(row.order_ref + 1, e.order.c_str(), ORDER_LENGTH)) break;
        const char* line = row.order_ref + 1 + ORDER_LENGTH;
        if (e.one_line && fixed_text_differs(line, e.line.c_str(), LINE_LENGTH)) break;
        out.push_back(enq_row_of(line, row.queue_key, row.alloc_qty));
    }
    return out;
}

// Blanks the rows of the bank's form.
void clear_rows(const enquiry& e) {
    // One list serves both banks and both views, so a field added to show_row must be added here
    // too, or its old text stays on rows that a shorter page leaves unused.
    static const char* const fields[] = {"lno", "warehouse", "product", "allocated", "batch", "lot",
                                         "bin", "expiry_date", "date_received", "sno_start", "sno_end",
                                         "serial_number", "unit_code", "c_o_c", "unit_cost", "batch_type",
                                         "unit_desc"};
    const std::string& form = e.forms[e.bank];
    for (int r = 1; r <= e.per_page; ++r) {
        for (const char* f : fields) putarray(form, f, r, "");
        if (e.pallets) putarray(form, "pallet_number", r, "");
    }
}

// The quantity text of a row and its unit: the one-line view's, or the
// row's own stock record's (a missing one gives a blank unit).
void row_qty(const enquiry& e, const enq_row& r, std::string& qty, std::string& unit) {
    if (e.one_line) {
        qty = formatted(e.qty_format, r.qty);
        unit = e.unit;
        return;
    }
    // The rows of a whole order can be of different products, so each takes its decimals and unit
    // from its own stock record. With no record the settings' decimals apply.
    stock_row s{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", r.queue_key.substr(0, 22).c_str());
    const bool found = e.stock && e.stock->ok() && ARead(e.stock->handle, DBI_EQUAL, key, 1, 0, &s, sizeof s) >= 0;
    qty = formatted(qty_format(found ? s.number_of_dp : ""), r.qty);
    unit = found ? text_of(s.unit_code, 10) : "";
}

// The row's layer; false when it has gone.
bool layer_of(const enquiry& e, const enq_row& r, stque_row& layer) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", r.queue_key.c_str());
    // Read when the row is drawn, not when the list is built. If the layer has gone, show_row
    // still shows the line, warehouse, product and quantity, which come from the enquiry row, and
    // blanks the layer's own fields.
    return e.queue->ok() && ARead(e.queue->handle, DBI_EQUAL, key, 1, 0, &layer, sizeof layer) >= 0;
}

std::string pallet_of(const enquiry& e, const enq_row& r) {
    if (!e.pallets) return "";
    stquea_row attr{};
    const int kept = errcode;
    const bool found = queue_attr_read(r.queue_key.c_str(), &attr, 1) != 0;
    errcode = kept;
    return found ? text_of(attr.pallet_number, 20) : "";
}

// Fills row at, counted from 1, of the current bank's form. The first bank describes the layer
// (batch, lot, bin, dates, serial number), the second gives unit, certificate and cost.
void show_row(const enquiry& e, int at, const enq_row& r) {
    const std::string& form = e.forms[e.bank];
    std::string qty, unit;
    row_qty(e, r, qty, unit);
    stque_row layer{};
    const bool found = layer_of(e, r, layer);
    putarray(form, "lno", at, r.line);
    putarray(form, "warehouse", at, r.warehouse);
    putarray(form, "product", at, r.product);
    putarray(form, "allocated", at, qty);
    if (e.pallets) {
        putfield(form, "pallet_msg", fmsg("pallet_msg"));
        putarray(form, "pallet_number", at, pallet_of(e, r));
    }
    if (e.bank == 0) {
        putarray(form, "batch", at, found ? text_of(layer.batch_number, 10) : "");
        putarray(form, "lot", at, found ? text_of(layer.lot_number, 10) : "");
        putarray(form, "bin", at, found ? text_of(layer.bin, 10) : "");
        putarray(form, "expiry_date", at, found ? text_of(layer.expiry_date, 8) : "");
        putarray(form, "date_received", at, found ? text_of(layer.receipt_date, 8) : "");
        if (e.one_line && e.serial) {
            putfield(form, "sno_start", fmsg("serial_start"));
            putfield(form, "sno_end", fmsg("serial_end"));
            putarray(form, "serial_number", at, found ? text_of(layer.serial_number, 20) : "");
        }
    } else {
        // The one-line view already has the unit in its heading, h_unit_code, so it is not
        // repeated on the rows.
        putarray(form, "unit_code", at, e.one_line ? "" : unit);
        char cost_format[16];
        std::snprintf(cost_format, sizeof cost_format, "%%20.%df", st_settings().value_dp);
        putarray(form, "c_o_c", at, found ? text_of(layer.certificate, 20) : "");
        putarray(form, "unit_cost", at, found ? formatted(cost_format, layer.unit_cost) : "");
    }
}

// Shows the page from row start; false when it holds nothing (the page
// shown before stays).
bool show_page(enquiry& e, size_t start) {
    useform(e.forms[e.bank]);
    size_t n = 0;
    for (size_t i = start; i < e.rows.size() && n < static_cast<size_t>(e.per_page); ++i, ++n) {
        // Cleared only once there is a first row to show, so a start beyond the last row leaves
        // the old page on the screen, with top and shown still describing it.
        if (n == 0) clear_rows(e);
        show_row(e, static_cast<int>(n) + 1, e.rows[i]);
    }
    if (n == 0) {
        // With shown at 0 no page is up yet, so an order without rows opens as an empty form and
        // no message.
        if (e.shown > 0) fpopmsg("no_pages");
        return false;
    }
    e.top = start;
    e.shown = n;
    return true;
}

// The key loop; the key that ended it.
int pages(enquiry& e) {
    int first = 0, last = 0;
    useform(e.forms[0]);
    // The page size is measured on an array field of the form in use: limits 1 and 12 give 12 rows
    // a page. The minimum of one below keeps the later casts to size_t from turning a negative
    // size into a huge one.
    arraylim(e.one_line ? (e.serial ? "serial_number" : "allocated") : "product", &first, &last);
    e.per_page = last - first + 1;
    if (e.per_page < 1) e.per_page = 1;
    dir_table queue("STFILESDD", "stque.m", 0, 0);
    std::unique_ptr<dir_table> stock;
    // Only the whole-order view reads stock records; in the one-line view row_qty returns before
    // it looks at this table.
    if (!e.one_line) stock = std::make_unique<dir_table>("STFILESDD", "stock.m", 0, 0);
    e.queue = &queue;
    e.stock = stock.get();
    // The list stays as read here until pages returns. A changed allocation appears only because
    // the pop-up calls alloc_enquiry again, which builds a new list.
    e.rows = rows_of(e);
    // The form may still show the rows of the enquiry before (the pop-up
    // shows it again after each action): a line left with no allocation
    // shows none.
    useform(e.forms[0]);
    clear_rows(e);
    show_page(e, 0);
    for (;;) {
        const bool choices = e.one_line && !e.despatched;  // F8 and F9 act on allocations
        fkeys(fmsg("list_1367"), choices ? fmsg("list_89") : std::string());
        if (choices)
            allowkey({1, 3, 6, 7, 8, 9, KEY_LEFT, KEY_RIGHT, 0});
        else
            allowkey({1, 3, 6, 7, KEY_LEFT, KEY_RIGHT, 0});
        const int key = getkey();
        allowkey({0});
        fkeys("");
        switch (key) {
            case 1: case 8: case 9:
                e.queue = nullptr;
                e.stock = nullptr;
                return key;
            case 3:
                // Resetting shown keeps show_page from giving the "no_pages" message when the
                // enquiry is empty.
                e.shown = 0;
                show_page(e, 0);
                break;
            case 6:
                // With 30 rows and 12 a page the pages start at 0, 12 and 24. From the last, which
                // shows 6, the next start would be 30, so show_page refuses and the page stays.
                show_page(e, e.top + e.shown);
                break;
            case 7: {
                if (e.shown > 0 && e.top + e.shown <= static_cast<size_t>(e.per_page)) fpopmsg("first_page");
                // top is unsigned, so the comparison comes before the subtraction: from 24 the
                // page goes back to 12, and from 12 or less to 0.
                const size_t back = e.top > static_cast<size_t>(e.per_page) ? e.top - e.per_page : 0;
                show_page(e, back);
                break;
            }
            case KEY_LEFT: case KEY_RIGHT:
                if (e.shown == 0) break;
                // The second bank's form is closed when it is left, while the first stays open
                // throughout.
                if (e.bank == 1) closform(e.forms[1]);
                // There are two banks, so either arrow key switches to the other one. The same
                // rows are then drawn again from top.
                e.bank = 1 - e.bank;
                show_page(e, e.top);
                break;
            default:
                fpopmsg("invalid_key");
                break;
        }
    }
}

}  // namespace

// Compares two fixed-width fields over n characters and returns 0 when equal, else -1, which says
// nothing about their order. A null pointer or a text that ends early counts as blanks, and
// nothing is read past its NUL: over 4 characters "7" equals "7   ".
int fixed_text_differs(const char* a, const char* b, int n) {
    bool a_end = false, b_end = false;
    for (int i = 0; i < n; ++i) {
        const char ca = a_end || !a || a[i] == '\0' ? ' ' : a[i];
        const char cb = b_end || !b || b[i] == '\0' ? ' ' : b[i];
        if (a && !a_end && a[i] == '\0') a_end = true;
        if (b && !b_end && b[i] == '\0') b_end = true;
        if (ca != cb) return -1;
    }
    return 0;
}

int alloc_enquiry(const char* order, char mode, const char* line, const stock_row& stock) {
    app_context_scope app("st", "allocation_enquiry", 10);
    enquiry e;
    // Every mode but 'A' reads the despatch memos, though only 'D' gets the "Despatched" heading.
    e.despatched = mode != 'A';
    e.order = text_of(order ? order : "", ORDER_LENGTH);
    e.line = text_of(line ? line : "", LINE_LENGTH);
    e.one_line = !e.line.empty();
    e.serial = e.one_line && stock.serial_numbered[0] == 'S';
    e.forms[0] = e.one_line ? (e.serial ? "line_serial_bank1" : "line_bank1") : "order_bank1";
    e.forms[1] = e.one_line ? "line_bank2" : "order_bank2";
    e.pallets = using_da0405() && syskey_yes("STPALINFO", "00");
    openform(e.forms[0]);
    const std::string head = mode == 'A'   ? fmsg("Allocated").substr(0, 10)
                             : mode == 'D' ? fmsg("Despatched").substr(0, 10)
                                           : std::string();
    putfield(e.forms[0], "head1", head);
    putfield(e.forms[0], "head2", head);
    putfield(e.forms[0], "order_number", e.order);
    putfield(e.forms[0], "line_number", e.line);
    if (e.one_line) {
        e.qty_format = qty_format(stock.number_of_dp);
        e.unit = text_of(stock.unit_code, 10);
        // The stock record is read as raw bytes here: it must begin with the 2 characters of the
        // warehouse followed by the 20 of the product.
        putfield(e.forms[0], "h_warehouse", text_of(reinterpret_cast<const char*>(&stock), 2));
        putfield(e.forms[0], "h_product", text_of(reinterpret_cast<const char*>(&stock) + 2, 20));
        putfield(e.forms[0], "h_unit_code", e.unit);
    }
    const int key = pages(e);
    // The pop-up shows the enquiry again after F8 or F9, on its first bank.
    closform(e.forms[1]);
    if (key == 1) closform(e.forms[0]);
    // The result is always 0, so a caller learns from gotkey alone whether to stop (1) or to act
    // on the allocation (8 or 9).
    gotkey = key;
    return 0;
}

double sum_allocations(const char* reference) {
    // errcode is put back after the inner block, once the table object has been destroyed, so
    // neither the reads nor the closing can alter what the caller sees.
    const int kept = errcode;
    double total = 0;
    {
        dir_table allocs("STFILESDD", "stalloc.m", 0, 0);
        if (allocs.ok()) {
            char key[RECORD_KEY_MAX + 1] = {};
            // The reference is padded to the full key width, letter included, so only rows of that
            // exact order line are added up. The total is 0 when there are none or the table does
            // not open.
            std::snprintf(key, sizeof key, "%-15.15s", reference ? reference : "");
            stalloc_row row{};
            for (int mode = ARead(allocs.handle, DBI_EQUAL, key, 2, 0, &row, sizeof row) >= 0 ? 0 : DBI_NEXT;
                 (mode == 0 || ARead(allocs.handle, DBI_NEXT, nullptr, 2, 0, &row, sizeof row) >= 0) &&
                 !fixed_text_differs(row.order_ref, key, ALLOC_REF_LENGTH);
                 mode = DBI_NEXT)
                total += row.alloc_qty;
        }
    }
    errcode = kept;
    return total;
}

int batch_allocations_popup(const stock_row& stock, double line_qty, const char* order, const char* line,
                            const char* ref_date, char* project, const batch_choice_store& choices) {
    app_context_scope app("op", "batch_allocations", 10);
    char reference[ALLOC_REF_LENGTH + 1];
    std::snprintf(reference, sizeof reference, "S%-10.10s%-4.4s", order ? order : "", line ? line : "");
    // The order and line without the leading "S", 10 and 4 characters with their padding.
    const std::string line_text = std::string(reference + 1, 14);
    for (;;) {
        // Summed afresh on each pass, so a change made in the pass before is counted.
        const double total = sum_allocations(reference);
        alloc_enquiry(order, 'A', line, stock);
        const int key = gotkey;
        if (key == 1) break;
        double change = 0;
        if (key == 8) {
            // With 10 on the line and 4 allocated, key 8 asks for -4, which gives back everything,
            // and key 9 asks for the missing 6.
            if (total != 0)
                change = -total;
            else
                fpopmsg("non_allocated");
        } else if (key == 9) {
            if (total >= line_qty)
                fpopmsg("fully_allocated");
            else
                change = line_qty - total;
        }
        // Nothing to change, either after a message or for another key, so the enquiry is simply
        // shown again.
        if (change == 0) continue;
        fifo_allocate_select('S', "", stock, 0, change, ref_date, line_text.c_str(), " ", project);
        // The choices are stored after every allocation call, not once at the end; a null store
        // skips this.
        if (choices.store) choices.store(choices.data);
    }
    return 0;
}
