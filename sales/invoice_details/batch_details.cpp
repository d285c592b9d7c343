// Batch and serial details under a product line of an invoice or credit
// note: from the issue memos of the line (invoice) or the stock queue rows
// returned under the credit note (credit note), printed one "batch_line"
// a row, as serial numbers in columns, or as serial ranges.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/print_forms.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/document_print/invoice_fields.h"
#include "sales/document_print/serial_ranges.h"
#include "sales/invoice_details/details_common.h"
#include "sales/invoice_details/invoice_details.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

// Gathers the batch and serial rows behind one document line into a vector, then lays them out by
// what the loaded form and the stock item call for. invp_batch_details picks the layout and must
// create the range list before rows are laid out, because with ranges on the layouts only collect
// serials and the ranges are printed at the end. Credit note rows come from invp_crn_queue_next,
// which keeps its place per stock key in a list held in the run's details state. That place
// outlives the call, so a later line for the same stock carries on after the rows already taken.
constexpr int STOCK_KEY = 22;
constexpr int QUEUE_KEY = 29;               // stock key and sequence
// The two keys take 22 + 29 = 51 bytes; the rest of the record stays zero.
constexpr int RETURNED_RECORD = 53;         // stock key, queue key read last
constexpr int MAX_COLUMNS = 10;
// Holds a serial padded to 20 characters and its terminator; also the stride between columns in
// the texts buffer.
constexpr int COLUMN_TEXT = 22;

// One detail row: its queue row (blank when missing), quantity and the
// memo's purchase serial number.
struct detail_row {
    stque_row queue{};
    // The memo's quantity on an invoice; 1 for a returned queue row on a credit note.
    double quantity = 0;
    // Stays empty on a credit note, where no memo is read.
    std::string serial;
};

// How the details of the line print.
struct detail_print {
    invoice_run_context* ctx = nullptr;
    const opdet_row* line = nullptr;
    bool purchase_serials = false;  // the line's serials come from purchases
    // When set, the layouts put serials in range_list and print no detail blocks.
    bool ranges = false;
    bool expiry = false;            // DA0467 with a shelf life: "batch_expiry" from the queue row
    bool trans_qty = false, trans_unit = false;
    ll_list range_list{};
    // Runs on each exit from invp_batch_details, including when ranges are off and the list was
    // never created.
    ~detail_print() { ll_destroy(&range_list); }
};

void page_tail(invoice_run_context& ctx) {
    if (ctx.units.page_tail) ctx.units.page_tail(ctx);
}

// Adapts page_tail to the untyped callback of the range printer; the context passed there must be
// the invoice_run_context.
void ranges_page_tail(void* context) { page_tail(*static_cast<invoice_run_context*>(context)); }

// The quantity and unit texts of a detail row.
void quantity_texts(const invoice_run_context& ctx, const opdet_row& line, double quantity, char* qty, char* unit) {
    char own_format[16];
    std::snprintf(own_format, sizeof own_format, "%%20.%df", ctx.stock_qty_decimals);
    const char* format = ctx.qty_format[0] ? ctx.qty_format : own_format;
    invp1_unit_price(&ctx.stock, &line, quantity, qty, 32, unit, format, 0, ctx.stock_qty_decimals);
    // The trimmed text is copied out first, since snprintf must not read from the buffer it is
    // writing.
    const std::string trimmed(trim(qty));
    std::snprintf(qty, 32, "%s", trimmed.c_str());
}

// The serial text of a detail row: the memo's purchase serial, else the
// queue row's batch number.
std::string serial_text(const detail_print& p, const detail_row& r) {
    if (p.purchase_serials) return std::string(rtrim(r.serial));
    return std::string(rtrim(field_text(r.queue.serial_number, 21)));
}

// Blank serials are skipped so they cannot become part of a range. The others are padded or cut to
// 20 characters, giving keys of equal length.
void add_range_serial(detail_print& p, const std::string& serial) {
    if (rtrim(serial).empty()) return;
    char record[SERIAL_RANGE_KEY + 1];
    std::snprintf(record, sizeof record, "%-20.20s", serial.c_str());
    ll_write_quiet(&p.range_list, record);
}

// The detail rows of the line: the invoice's memo rows that belong to it
// (with their queue rows), or the credit note's returned queue rows, one
// unit each.
std::vector<detail_row> detail_rows(invoice_run_context& ctx, const opdet_row& line) {
    std::vector<detail_row> rows;
    dbi_handle queue, memos;
    const std::string queue_path = invp_table_path(ctx.stock_dir, "STFILESDD", "stque.m");
    AOpen(queue_path.c_str(), nullptr, 0, queue.out(), 0, 0);
    if (!queue.ok()) return rows;
    if (ctx.is_credit_note) {
        invp_details_state& s = invp_details(ctx);
        // The sign is dropped and a fraction of a unit ignored: -3 gives 3 and 2.5 gives 2. The
        // small addend keeps a stored 2.9999999999 from being floored to 2.
        long units = static_cast<long>(std::floor(std::fabs(line.ordered_qty) + 1e-9));
        detail_row r;
        // The unit count is tested first, so no queue row is consumed beyond the quantity of the
        // line. Running out of matching rows ends the loop early with fewer details.
        while (units-- > 0 && invp_crn_queue_next(queue.get(), &r.queue, line, &s.returned_stock)) {
            r.quantity = 1;
            rows.push_back(r);
        }
        return rows;
    }
    // A consolidated order's memos were copied into the run's work table.
    int memo_handle = ctx.order_header.status[0] == 'C' ? ctx.memo_work_table : -1;
    if (memo_handle < 0) {
        const std::string memo_path = invp_table_path(ctx.order_dir, "OPFILESDD", "opmem.m");
        AOpen(memo_path.c_str(), nullptr, 0, memos.out(), 0, 0);
        memo_handle = memos.get();
    }
    if (memo_handle < 0) return rows;
    char order[11];
    std::memcpy(order, line.line_key, 10);
    order[10] = '\0';
    opmem_row m{};
    char line_key[15] = {};
    std::memcpy(line_key, line.line_key, 14);
    for (bool first = true;; first = false) {
        // Reading starts at the 14-character line key, so memos of earlier lines are not visited.
        // A continue below still goes through the loop's step, which clears first and moves the
        // read on.
        if (!invp_read_on(memo_handle, line_key, 2, &m, sizeof m, first)) break;
        // The rows of the order's later lines are passed as well: a grid
        // line gathers the rows of several lines.
        if (std::memcmp(m.document_number, order, 10) != 0) break;
        if (!invp_grid_batch_match(ctx, reinterpret_cast<const char*>(&m))) continue;
        detail_row r;
        char queue_key[32] = {};
        // The layer key is cut by length because its parts are not terminated. Its six-character
        // number is rewritten with leading zeros, so "    42" becomes "000042" after the
        // 22-character stock key.
        std::snprintf(queue_key, sizeof queue_key, "%-22.22s%06d", std::string(m.layer_key, STOCK_KEY).c_str(),
                      std::atoi(std::string(m.layer_key + STOCK_KEY, 6).c_str()));
        // A memo without its queue row is still kept, with its quantity and serial; only the queue
        // fields are blank.
        if (ARead(queue.get(), DBI_EQUAL, queue_key, 1, 0, &r.queue, sizeof r.queue) < 0) r.queue = stque_row{};
        r.quantity = m.quantity;
        r.serial = std::string(field_text(m.serial_number));
        rows.push_back(r);
    }
    return rows;
}

// Serial numbers in columns, N a printed block (the continuation layout
// "batch_line_c" of the batch form).
void column_layout(detail_print& p, const std::vector<detail_row>& rows, int columns) {
    invoice_run_context& ctx = *p.ctx;
    char texts[MAX_COLUMNS * COLUMN_TEXT] = {};
    int count = 0;
    char qty[32] = {}, unit[16] = {};
    invp1_batch batch{};
    // Count tells the form how many columns are filled. Clearing texts keeps serials of a full
    // block from reappearing in a shorter last one. The quantity and unit are captured by
    // reference, so they are those of the row added last.
    auto flush = [&] {
        invp_print_fitting(ctx, "batch_line_c",
                      [&] { return invp1_batch_line_c(p.line, &batch, qty, unit, texts, count); });
        count = 0;
        std::memset(texts, 0, sizeof texts);
    };
    for (const detail_row& r : rows) {
        quantity_texts(ctx, *p.line, r.quantity, qty, unit);
        const std::string serial = serial_text(p, r);
        if (p.ranges) {
            add_range_serial(p, serial);
            continue;
        }
        // Each serial starts at a multiple of 22, so the third one is at offset 44.
        std::snprintf(texts + COLUMN_TEXT * count, COLUMN_TEXT, "%-20.20s", serial.c_str());
        if (++count == columns) flush();
    }
    if (!p.ranges && count > 0) flush();
}

// One "batch_line" block a row.
void plain_layout(detail_print& p, const std::vector<detail_row>& rows) {
    invoice_run_context& ctx = *p.ctx;
    const opdet_row& line = *p.line;
    for (const detail_row& r : rows) {
        invp1_batch batch{};
        put_text(batch.bin, sizeof batch.bin, field_text(r.queue.bin));
        put_text(batch.batch, sizeof batch.batch,
                 p.purchase_serials ? std::string_view(r.serial) : field_text(r.queue.serial_number));
        put_text(batch.lot, sizeof batch.lot, field_text(r.queue.lot_number));
        put_text(batch.serial_indicator, sizeof batch.serial_indicator, field_text(line.serial_indicator));
        put_text(batch.certificate, sizeof batch.certificate, field_text(r.queue.certificate));
        put_text(batch.expiry, sizeof batch.expiry, field_text(r.queue.expiry_date));
        char qty[32] = {}, unit[16] = {};
        quantity_texts(ctx, line, r.quantity, qty, unit);
        if (p.ranges) {
            add_range_serial(p, std::string(field_text(batch.batch)));
            continue;
        }
        char trans_qty[24] = {}, trans_unit[16] = {};
        // Worked out under the same switch that allows trans_qty and trans_unit to be set, so the
        // texts are filled whenever they are printed.
        if (using_da0467()) {
            const double back = unit_qty_unapply(r.quantity, std::atoi(std::string(field_text(line.sell_qty_decs)).c_str()),
                                                 line.unit_factor, line.unit_operator);
            std::snprintf(trans_qty, sizeof trans_qty, "%d", static_cast<int>(back));
            put_text(trans_unit, sizeof trans_unit, field_text(line.unit));
        }
        invp_print_fitting(ctx, "batch_line", [&] {
            // Optional fields are numbered on from the standard ones without gaps: if those end at
            // 12 and only expiry and unit are wanted, they become 13 and 14. The final number is
            // returned as the field count.
            int fields = invp1_batch_line(&line, &batch, qty, unit);
            if (p.expiry) usefield_text(++fields, "batch_expiry", 0, field_text(r.queue.expiry_date));
            if (p.trans_qty) usefield_text(++fields, "batch_trans_qty", 0, trans_qty);
            if (p.trans_unit) usefield_text(++fields, "batch_trans_unit", 0, trans_unit);
            return fields;
        });
    }
}

}  // namespace

// Returns -1 with the next queue row of the line's stock whose batch number equals the order
// number, or 0 when none is left. Rows are read straight into queue_row, so after 0 it may hold a
// row of another order or stock. Without a created list nothing is remembered and each call starts
// from the first row.
int invp_crn_queue_next(int queue_handle, stque_row* queue_row, const opdet_row& line, ll_list* stock_list) {
    char stock_key[STOCK_KEY + 1];
    // Two characters of warehouse and twenty of product, space padded, make up the 22-character
    // stock key.
    std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", std::string(field_text(line.warehouse)).c_str(),
                  std::string(field_text(line.product)).c_str());
    const std::string order(rtrim(field_text(line.line_key, 10)));
    char remembered[RETURNED_RECORD] = {};
    const bool known = stock_list && stock_list->state == LL_CREATED &&
                       ll_read(stock_list, 'D', 0, stock_key, remembered);
    // After the row taken last for the stock key, else from its first row.
    char key[48] = {};
    // Reading the remembered row again, without fetching its data, puts the table back in position
    // so that the loop's first read moves past it. The read gets a scratch copy, leaving key
    // intact.
    if (known) {
        std::memcpy(key, remembered + STOCK_KEY, QUEUE_KEY);
        char k[48];
        std::memcpy(k, key, sizeof k);
        ARead(queue_handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
    } else {
        std::memcpy(key, stock_key, STOCK_KEY);
    }
    bool found = false, read = false;
    for (bool first = !known; ; first = false) {
        if (!invp_read_on(queue_handle, key, 1, queue_row, sizeof *queue_row, first)) break;
        if (std::memcmp(queue_row->stock_key, stock_key, STOCK_KEY) != 0) break;
        read = true;
        // The position advances over rows of other orders too, so they are not scanned again by
        // the next call, even after a failed search.
        std::memcpy(key, queue_row->stock_key, STOCK_KEY);
        std::memcpy(key + STOCK_KEY, queue_row->sequence, QUEUE_KEY - STOCK_KEY);
        if (rtrim(field_text(queue_row->batch_number, 11)) == order) {
            found = true;
            break;
        }
    }
    // Nothing is stored when no row of this stock was read. A stock key already in the list has
    // its record rewritten, otherwise one is added.
    if (stock_list && stock_list->state == LL_CREATED && read) {
        char record[RETURNED_RECORD] = {};
        std::memcpy(record, stock_key, STOCK_KEY);
        std::memcpy(record + STOCK_KEY, key, QUEUE_KEY);
        if (known)
            ll_rewrite(stock_list, record);
        else
            ll_write(stock_list, record);
    }
    return found ? -1 : 0;
}

int invp_batch_details(invoice_run_context& ctx) {
    const opdet_row& line = ctx.order_line;
    const stock_row& stock = ctx.stock;
    invp_details_state& s = invp_details(ctx);
    // Created once and then reused by later lines; creating it anew would lose the positions and
    // hand out the same returned rows twice.
    if (ctx.is_credit_note && s.returned_stock.state != LL_CREATED) {
        s.returned_stock.data_size = RETURNED_RECORD;
        s.returned_stock.dup_mode = 'U';
        s.returned_stock.key_count = 1;
        s.returned_stock.key_length[0] = STOCK_KEY;
        ll_create(&s.returned_stock);
    }

    detail_print p;
    p.ctx = &ctx;
    p.line = &line;
    const bool po_serials = syskey_yes("STPSERIAL", "") != 0;
    const char serial_flag = stock.serial_numbered[0];
    p.purchase_serials = serial_flag == 'P' && po_serials;
    // Invoices and credit notes have separate system keys for range printing.
    p.ranges = using_da0431() && syskey_yes(ctx.is_credit_note ? "OPSERANGEC" : "OPSERANGEI", "") != 0;
    if (p.ranges) {
        p.range_list.data_size = SERIAL_RANGE_KEY + 1;
        p.range_list.dup_mode = 'U';
        p.range_list.key_count = 1;
        p.range_list.key_length[0] = SERIAL_RANGE_KEY;
        ll_create(&p.range_list);
    }

    const std::vector<detail_row> rows = detail_rows(ctx, line);
    const print_form* form = print_form_find("print_form3");
    int first = 0, last = 0;
    const bool has_columns = form && form->field_limits("batch_serial_c", &first, &last);
    if (has_columns && (serial_flag == 'S' || p.purchase_serials)) {
        // Form fields 5 to 8 give 4 columns. Limits that are reversed or not positive give 1, and
        // more than MAX_COLUMNS are cut to it.
        int columns = last >= first && first > 0 ? last - first + 1 : 1;
        if (columns > MAX_COLUMNS) columns = MAX_COLUMNS;
        column_layout(p, rows, columns);
    } else {
        // Set only for the plain layout, and only when the form has the field, so forms without it
        // get no extra fields.
        p.expiry = using_da0467() && stock.shelf_life > 0 && form && form->field("batch_expiry");
        p.trans_qty = using_da0467() && form && form->field("batch_trans_qty");
        p.trans_unit = using_da0467() && form && form->field("batch_trans_unit");
        plain_layout(p, rows);
    }

    const char indicator = line.serial_indicator[0];
    // The choice rests on the line's own serial indicator, not on the stock item's flag used for
    // the layout. The batch tail in the other branch is printed even when no detail rows were
    // found.
    if (p.ranges && (indicator == 'S' || indicator == 'P')) {
        op_print_serial_ranges(&p.range_list, SERIAL_RANGES_DOCUMENT, ranges_page_tail, &ctx);
    } else {
        invp_print_fitting(ctx, "batch_tail", [] { return -1; });
    }
    return 0;
}
