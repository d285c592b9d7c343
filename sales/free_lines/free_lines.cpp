/*
 * Creates, links and removes the order lines that goods given free of charge add to an order. The
 * charge repository holds what is to be given, either for one paying line or for the whole order.
 * Each entry with a usable stock row becomes a line of its own, and a link row ties that line to
 * its paying key. Removal starts from the link rows, takes back the stock effects, and then erases
 * the line and its link. Recalculation therefore removes the old free lines before it writes new
 * ones. Database failures come back as negative results, with the detail in the shared errcode.
 */
#include "sales/free_lines/free_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/orders/bundle_lines/bundle_allocation.h"
#include "common/orders/forward_orders/line_stock_reads.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_price/line_price.h"
#include "sales/line_price/price_support.h"
#include "sales/line_product/line_product.h"
#include "sales/line_save/line_save.h"
#include "tables/common_browses.h"
#include "tables/charge_repository.h"
#include "tables/cost_helpers.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// A line key is the order number in 10 characters followed by the line number in 4, which is why
// line numbers are read from offset ORDER_LEN.
constexpr int LINE_KEY_LEN = 14;
constexpr int ORDER_LEN = 10;

// Shared by the whole module and held as -1 or 0. It says that the free lines of a paying line are
// due to be worked out again.
int calc_flag = 0;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

int line_handle(const order_entry_context& context) { return context.handles ? context.handles->line : -1; }
// A context handle of 0 or below counts as not open, and the stock file is then opened here.
int stock_handle(const order_entry_context& context) {
    return context.handles && context.handles->stock > 0 ? context.handles->stock : FileOpen(STOCK_FILE, 2);
}

// The paying key as the free lines' rows hold it: a line key, or the order
// number with four tildes.
std::string paying_prefix(const char* key, int order_level) {
    // Both forms fill exactly 14 characters. Order "12345" gives "12345", five blanks and "~~~~",
    // so the tildes stand where a line number would.
    char out[LINE_KEY_LEN + 1] = {};
    if (order_level)
        std::snprintf(out, sizeof out, "%-10.10s~~~~", key ? key : "");
    else
        std::snprintf(out, sizeof out, "%-14.14s", key ? key : "");
    return out;
}

// The order a paying key belongs to.
std::string order_of(const char* key) { return text_of(key ? key : "", ORDER_LEN); }

// The active "FOC" entries of a paying key (the repository's entity key:
// the line key, or the order number + "~~~~").
std::vector<cgrepos_row> free_entries(const std::string& entity) {
    std::vector<cgrepos_row> out;
    int first = 1;
    cgrepos_row row{};
    while (CGRepNext(3, 'Y', "DISC", "OPORD", entity.c_str(), &row, &first))
        if (text_of(row.chg_type, sizeof row.chg_type) == "FOC") out.push_back(row);
    // The status that ended the scan is cleared, so that a later test of errcode does not take it
    // for a failure of its own.
    errcode = 0;
    return out;
}

// The link rows of the free lines of a paying key: key 2 the paying key
// and a sequence (the paying line's own row holds its key alone).
std::vector<opdeth_row> free_links(const std::string& prefix) {
    // The rows are gathered before any is used, because the caller erases link rows as it goes and
    // that must not disturb this walk.
    std::vector<opdeth_row> out;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", prefix.c_str());
    opdeth_row row{};
    // The paying key alone may have a row or not. If it has none, the walk starts with the next
    // row, and it ends at the first row whose leading 14 characters differ.
    int found = FileRead(OPDETH_HISTORY_FILE, 3, 'D', 2, k, 0, &row, 0) && errcode == 0;
    if (!found) found = FileRead(OPDETH_HISTORY_FILE, 3, 'N', 2, k, 0, &row, 0) && errcode == 0;
    for (; found && std::strncmp(row.line_key, prefix.c_str(), LINE_KEY_LEN) == 0;
         found = FileRead(OPDETH_HISTORY_FILE, 3, 'N', 2, k, 0, &row, 0) && errcode == 0)
        if (text_of(row.line_key, sizeof row.line_key).size() > LINE_KEY_LEN) out.push_back(row);
    errcode = 0;
    return out;
}

// Erases the link row of key 1 link_key. 0, or the failed erase's status.
int erase_link(const char* link_key) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%.14s", link_key);
    opdeth_row held{};
    // FileErase below names no key, so the row has to be read first. A row that is already missing
    // counts as erased and gives 0, which lets a removal be repeated.
    if (!FileRead(OPDETH_HISTORY_FILE, 2, 'D', 1, k, 1, &held, 0) || errcode != 0) {
        const int status = errcode;
        errcode = 0;
        return status == MISSING ? 0 : status;
    }
    if (!FileErase(OPDETH_HISTORY_FILE, 2) || errcode < 0) return errcode < 0 ? errcode : DBI_ERROR;
    return 0;
}

// Whether the order is a forward order, a standard order or a quotation:
// its free lines hold no stock.
bool holds_no_stock(const order_entry_context& context) {
    // A context without a header is not taken for a forward order; the mode bits then decide
    // alone.
    const bool forward = context.header && context.header->status[0] == '1';
    return forward || (context.mode & (OPMODE_STANDARD | OPMODE_QUOTATION));
}

// The free stock of the line's product in stock units, kept in the product
// work area as the quantity step of line entry leaves it.
double free_stock(const order_entry_context& context, product_work& product) {
    const int dp = context.decimals ? context.decimals->qty_dp : 0;
    // The stock record and its extension must already be read into product, as
    // opdsc_foc_line_write does before it fills a line.
    product.free_qty = stock_free_qty(product.stock, reinterpret_cast<const char*>(&product.stock_ext), dp);
    return product.free_qty;
}

}  // namespace

// With -1 it returns the flag and changes nothing. With any other value it sets the flag, non-zero
// as -1, and returns 0 rather than the former state.
int opdsc_calc_flag(int op) {
    if (op == -1) return calc_flag;
    calc_flag = op ? -1 : 0;
    return 0;
}

// Returns -1 when the row exists and 0 when it does not, after a message to the log in batch or on
// the screen otherwise. The key is 2 characters of warehouse and 20 of product.
int opdsc_stock_exists(const char* stock_key, int batch) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-22.22s", stock_key ? stock_key : "");
    stock_row stock{};
    // The caller's errcode is put back after the read, so a missing stock row does not look like a
    // database failure.
    const int kept = errcode;
    const bool found = FileRead(STOCK_FILE, 3, 'D', 1, k, 0, &stock, 0) && errcode == 0;
    errcode = kept;
    if (found) return -1;
    const std::string shown(rtrim(k));
    if (batch)
        printlog(fmsg("stock_missing", shown));
    else
        fpopmsg("stock_missing", shown);
    return 0;
}

namespace {

constexpr int WAREHOUSES_FILE = 15;

// The description of a stock row's warehouse, for the warehouse browse.
int warehouse_description(char* out, size_t size, const char* row) {
    // The first two characters of the row are its warehouse. The browse calls this while it is
    // reading, so errcode is restored here too, and an unknown warehouse just shows a blank
    // description.
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.2s", row);
    stkwh_row wh{};
    const int kept = errcode;
    const bool found = FileRead(WAREHOUSES_FILE, 3, 'D', 1, key, 0, &wh, 0) && errcode == 0;
    errcode = kept;
    std::snprintf(out, size, "%s", found ? std::string(rtrim(field_text(wh.description))).c_str() : "");
    return 0;
}

}  // namespace

// Returns true only when a row was chosen with key 9; otherwise warehouse keeps its old value. The
// buffer needs room for 3 characters.
bool opdsc_wh_browse(const char* product, char* warehouse) {
    const int handle = FileOpen(STOCK_FILE, 3);
    if (handle < 0) return false;
    char from[32] = {}, to[32] = {};
    std::snprintf(from, sizeof from, "%-20.20s", product ? product : "");
    // The browse key is the product in 20 characters followed by the warehouse. "~" sorts after
    // letters and digits, so the range covers the warehouses of this one product.
    std::snprintf(to, sizeof to, "%-20.20s~~", product ? product : "");
    brformat(1, fmsg("warehouse"), BR_TEXT, 2, 0);
    brfmtfld(2, warehouse_description);
    brformat(2, fmsg("description"), BR_TEXT, 20, 0);
    BrTitle(fmsg("wh_browse_title", std::string(rtrim(product ? product : ""))));
    brrange(from, to);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", from);
    stock_row row{};
    if (browse(2, handle, key, 22, 2, &row, sizeof row) != 9) return false;
    std::snprintf(warehouse, 3, "%.2s", row.warehouse);
    return true;
}

// stock_key is both input and output and must hold 23 characters. Just its warehouse part can
// change, and only when the clerk accepts with key 9; key 1 leaves it as it was.
bool opdsc_manual_wh_entry(char* stock_key) {
    const app_context_scope app("op", "manual_wh_entry", 2);
    if (useform("manual_wh_entry") < 0) return false;
    char product[23] = {};
    std::snprintf(product, sizeof product, "%.20s", stock_key + 2);
    char warehouse[3] = {};
    std::snprintf(warehouse, sizeof warehouse, "%.2s", stock_key);
    putfield("manual_wh_entry", "prod", product);
    fkeys(fmsg("man_wh_keys"));
    for (;;) {
        usefield(1, "wh", 0, field_ref(warehouse), "S2");
        allowkey({1, 2, 9});
        const int key = newget(1, 0);
        if (key == 1) {
            closform("manual_wh_entry");
            return false;
        }
        if (key == 2) {
            char chosen[3] = {};
            if (opdsc_wh_browse(product, chosen)) std::snprintf(warehouse, sizeof warehouse, "%s", chosen);
            // The browse has used the screen, so the entry form is made current again before the
            // field is read.
            useform("manual_wh_entry");
            continue;
        }
        if (key != 9) continue;
        // A warehouse code is a plain two-character code.
        const std::string typed(rtrim(warehouse));
        // Trailing blanks are already trimmed, so the one-character code "A" passes and is padded
        // again in the key, while a leading or inner blank is refused.
        if (typed.empty() || typed.find_first_of("\"|() ") != std::string::npos) {
            fpopmsg("invalid_warehouse", typed);
            continue;
        }
        std::snprintf(stock_key, 23, "%-2.2s%-20.20s", typed.c_str(), product);
        closform("manual_wh_entry");
        return true;
    }
}

// Expects the product's stock record to be read already. False means that a step turned the line
// down, and the caller then writes nothing.
bool opdsc_foc_line_fill(order_entry_context& context, line_entry_work& work, product_work& product,
                         const cgrepos_row& entry) {
    opdet_row& line = work.line;
    if (opdet_validate_line(context, work, product) == STEP_BACK) return false;
    const double free = free_stock(context, product);
    field_set(line.unit, text_of(entry.rateval, 10));
    // The entry's baseval is the free quantity in selling units, and the first 10 characters of
    // its rateval are the unit. A direct order despatches it at once, other orders allocate it,
    // and those that hold no stock do neither.
    const double q = entry.baseval;
    line.sell_ordered_qty = q;
    if (context.mode & OPMODE_DIRECT)
        line.sell_despatched_qty = q;
    else if (!holds_no_stock(context))
        line.sell_allocated_qty = q;
    // The stock quantities follow from the selling quantities, so those and the unit have to be
    // set first.
    line.ordered_qty = bundle_line_stock_qty(line, line.sell_ordered_qty);
    line.allocated_qty = bundle_line_stock_qty(line, line.sell_allocated_qty);
    line.despatched_qty = bundle_line_stock_qty(line, line.sell_despatched_qty);
    // What the free stock allows: the rest stays a back order.
    if (context.mode & OPMODE_DIRECT) {
        line.line_state[0] = 'D';
    } else if ((context.mode & OPMODE_ORDER_ENTRY) && context.stock_installed && *context.stock_installed == -1 &&
               !holds_no_stock(context)) {
        if (free > 0 && free < line.allocated_qty) {
            // The ratio turns stock units back into selling units. With 2 boxes of 12 ordered and
            // 6 pieces free it is 2 / 24, so 6 pieces and 0.5 box are allocated and the line
            // becomes a back order. With 24 or more free the allocation stays whole.
            const double ratio = line.ordered_qty != 0 ? line.sell_ordered_qty / line.ordered_qty : 1;
            line.allocated_qty = free;
            line.sell_allocated_qty = free * ratio;
            line.line_state[0] = 'B';
        } else if (free <= 0) {
            // Nothing is free, so nothing is allocated, but the ordered quantity stays on the
            // line.
            line.allocated_qty = line.sell_allocated_qty = 0;
            line.line_state[0] = 'B';
        }
    }
    if (opdet_accept_price(context, work, product) == STEP_BACK) return false;
    if (!opdet_price_line(context, work, product, 0)) return false;
    opdet_price_save_step(context, work, product);
    oi_line_work unit_work = lp_line_work(context, work, product);
    oi_reprice_line(unit_work);
    // Free lines carry no price, whatever the price routines proposed.
    line.net_price = line.sell_net_price = line.price_net_price = 0;
    opdet_price_values(context, work, product);
    opdet_discount_step(context, work, product);
    // The value and discount steps work on this same line after the first clearing, so the prices
    // are cleared again before the line goes back to the caller.
    line.net_price = line.sell_net_price = line.price_net_price = 0;
    const int system_handle = context.handles && context.handles->sysdir ? *context.handles->sysdir : -1;
    line_nominal_defaults(&line, 0, 0, "", "", "", system_handle, -1, "");
    return true;
}

// Returns 1 when the line is written, 0 when filling or checking turned it down, and -1 on a
// failure. out is set only with 1.
int opdsc_foc_line_write(order_entry_context& context, int* line_counter, const char* stock_key, opdet_row& out,
                         const cgrepos_row& entry) {
    const std::string order = text_of(context.header->order_number, sizeof context.header->order_number);
    const char* next = opdet_next_line_key(order.c_str());
    if (!*next) return -1;
    // For a next key that ends in 0007 this gives 7, and last_line below becomes 6.
    const int number = std::atoi(next + ORDER_LEN);
    // The free line is filled on copies: the caller's context and line
    // stay as they were.
    order_entry_context copy_context = context;
    auto work = std::make_unique<line_entry_work>();
    auto product = std::make_unique<product_work>();
    if (opdet_new_line(work->line, work->line_x, order.c_str(), number, nullptr) < 0) return -1;
    oi_line_defaults(copy_context, *work);
    field_set(work->line.line_type, "P");
    field_set(work->line.warehouse, std::string(field_text(stock_key, 2)));
    field_set(work->line.product, text_of(stock_key + 2, 20));
    // Zero in both marks a line that is not on file yet; opdsc_free_lines_remove sets both to -1
    // for a line it has read.
    work->read_row = 0;
    work->amend = 0;
    work->display_off = -1;
    work->last_line = number - 1;
    field_set(product->stock_key, std::string(field_text(stock_key, 22)));
    product->kind = LINE_KIND_PRODUCT;
    const int handle = stock_handle(copy_context);
    if (oi_stock_read_waiting(handle, product->stock_key, product->stock, &product->stock_ext) < 0) return -1;
    const bool filled = opdsc_foc_line_fill(copy_context, *work, *product, entry) &&
                        opdet_check_reversal(copy_context, *work, *product) == 1;
    if (!filled) {
        // The stock row was read for update, so a line that is turned down has to release it
        // before returning.
        dbi_unlock(handle, 0);
        return 0;
    }
    // Filling the line works on the stock record in memory, so the record is written back before
    // the order line is.
    if (oi_stock_rewrite(handle, product->stock) < 0) return -1;
    if (line_counter) ++*line_counter;
    errcode = 0;
    if (!opdet_write(line_handle(context), work->line, work->line_x) || errcode < 0) return -1;
    // These counters are reached through pointers in the context, so they are the caller's own,
    // and they rise only once the line is on file.
    if (context.line_count) ++*context.line_count;
    if (work->line.line_state[0] == 'B' && context.back_order_count) ++*context.back_order_count;
    out = work->line;
    return 1;
}

// Returns the number of lines made, or -1. It does not look for free lines that exist already, so
// calling it twice for one paying key makes them twice; opdsc_line_free_quantity removes the old
// ones first.
int opdsc_free_qty_line(order_entry_context& context, const char* paying_key, const char* warehouse, int* made,
                        int batch, int* line_counter, int order_level) {
    const std::string entity = paying_prefix(paying_key, order_level);
    int count = 0;
    for (const cgrepos_row& entry : free_entries(entity)) {
        // ratequal holds the warehouse in its first 2 characters and the product in the next 20.
        // "01WIDGET" gives warehouse 01 and product WIDGET, and a blank warehouse falls back to
        // the one passed in.
        std::string wh = text_of(entry.ratequal, 2);
        if (wh.empty()) wh = text_of(warehouse ? warehouse : "", 2);
        char stock_key[23] = {};
        std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", wh.c_str(), text_of(entry.ratequal + 2, 20).c_str());
        bool stocked = false;
        if (!batch && context.same_warehouse != 2) {
            // The entry form changes stock_key in place, so each pass tests the warehouse just
            // typed, until one has the product or the clerk gives up.
            while (!(stocked = opdsc_stock_exists(stock_key, 0) != 0))
                if (!opdsc_manual_wh_entry(stock_key)) break;
        } else {
            stocked = opdsc_stock_exists(stock_key, batch) != 0;
        }
        // One entry without stock does not stop the others. The log gets the message even when the
        // clerk has seen it on the screen.
        if (!stocked) {
            const std::string shown(rtrim(paying_key ? paying_key : ""));
            if (!batch) fpopmsg("free_qty_not_created", shown);
            printlog(fmsg("free_qty_not_created", shown));
            continue;
        }
        // Set before the write, because opdsc_foc_line_write works on a copy of the context taken
        // when it starts.
        context.stock_update = (context.mode & OPMODE_DIRECT) ? 0 : -1;
        opdet_row line{};
        const int written = opdsc_foc_line_write(context, line_counter, stock_key, line, entry);
        if (written < 0) return -1;
        if (written == 0) continue;
        opdeth_row link{};
        field_set(link.link_key, text_of(line.line_key, LINE_KEY_LEN));
        // Removal finds free lines through this row alone, so a free line without it would stay
        // behind when its paying line goes.
        if (opdsc_deth_append(paying_prefix(paying_key, order_level).c_str(), link) < 0) return -1;
        if (!order_level && made) *made = -1;
        ++count;
    }
    return count;
}

// Returns the number of lines erased, or -1 with errcode set. A link whose line is already gone is
// cleared up but not counted.
int opdsc_free_lines_remove(order_entry_context& context, const char* key, int order_level, int* back_orders) {
    int removed = 0;
    for (const opdeth_row& link : free_links(paying_prefix(key, order_level))) {
        const std::string free_key = text_of(link.link_key, LINE_KEY_LEN);
        const std::string order = order_of(free_key.c_str());
        // The key has lost its trailing blanks and may be shorter than 10 characters. The offset
        // then stops at its end, and the number reads as 0.
        const int number = std::atoi(free_key.c_str() + std::min<size_t>(free_key.size(), ORDER_LEN));
        auto work = std::make_unique<line_entry_work>();
        auto product = std::make_unique<product_work>();
        if (!opdet_read(line_handle(context), order.c_str(), number, 1, work->line, work->line_x)) {
            if (errcode != MISSING) return -1;
            // A line already gone leaves only its link row.
            errcode = 0;
            if (const int status = erase_link(link.link_key); status < 0) {
                errcode = status;
                return -1;
            }
            continue;
        }
        work->read_row = -1;
        work->amend = -1;
        std::snprintf(work->line_key, sizeof work->line_key, "%s", free_key.c_str());
        oi_take_line_image(work->image, work->line, context.mode, work->line_legal, work->line_x);
        // Noted now because oi_erase_line is handed the work area and may change the line, while
        // the count is corrected only after all the erases succeed.
        const bool back_order = work->line.line_state[0] == 'B';
        // The line's stock effects leave with it, as with a line the
        // clerk deletes.
        if (!oi_erase_line(context, *work, *product)) return -1;
        errcode = 0;
        if (!opdet_erase(line_handle(context), order.c_str(), number) || errcode < 0) return -1;
        // The link goes last. If the run stops after the line is erased, the link still leads the
        // next removal here, which finds the line missing and erases just the link.
        if (const int status = erase_link(link.link_key); status < 0) {
            errcode = status;
            return -1;
        }
        if (back_order && back_orders) --*back_orders;
        if (context.line_count && *context.line_count > 0) --*context.line_count;
        ++removed;
    }
    return removed;
}

// The free lines go first and the paying line's DISC entries after them, so a failed removal
// leaves the entries in place. Returns 0 or -1.
int oi_remove_line_foc(order_entry_context& context, line_entry_work& work, int* back_orders) {
    const std::string key = text_of(work.line.line_key, LINE_KEY_LEN);
    if (opdsc_free_lines_remove(context, key.c_str(), 0, back_orders) < 0) return -1;
    ll_list* classes = CGCodeListNew();
    if (!classes) {
        errcode = DBI_ERROR;
        return -1;
    }
    CGListAdd(classes, "DISC");
    const int erased = CGRepDeleteMatching('Y', classes, "OPORD", paying_prefix(key.c_str(), 0).c_str());
    // The list is freed before the result is looked at, so a failed delete does not leak it.
    CGListFree(classes);
    return erased < 0 ? -1 : 0;
}

int opdsc_line_discounts_remove(order_entry_context& context, line_entry_work& work, int* back_orders) {
    if (oi_remove_line_foc(context, work, back_orders) < 0) return -1;
    // The removal above uses work areas of its own, so work.line still holds the paying line's key
    // here.
    const std::string key = text_of(work.line.line_key, LINE_KEY_LEN);
    return opdsc_deth_delete(key.c_str()) < 0 ? -1 : 0;
}

// Without create it removes the free lines and discounts whatever the flag says. With create it
// acts only when the flag is set, and replaces the free lines: if an entry goes from 2 to 3, the
// line for 2 is removed and one for 3 is written. Returns 0 or an error status.
int opdsc_line_free_quantity(order_entry_context& context, line_entry_work& work, int create) {
    // A failure that left no negative errcode is reported as DBI_ERROR, so it cannot pass for the
    // 0 of success.
    const auto status = [] { return errcode < 0 ? errcode : DBI_ERROR; };
    if (!create) return opdsc_line_discounts_remove(context, work, context.back_order_count) < 0 ? status() : 0;
    if (!opdsc_calc_flag(-1)) return 0;
    const std::string key = text_of(work.line.line_key, LINE_KEY_LEN);
    if (opdsc_free_lines_remove(context, key.c_str(), 0, context.back_order_count) < 0) return status();
    const std::string warehouse = text_of(work.line.warehouse, 2);
    int made = 0;
    // With the line display off there is no clerk to ask, so missing stock goes to the log and no
    // form is opened.
    const int batch = work.display_off == -1 ? 1 : 0;
    if (opdsc_free_qty_line(context, key.c_str(), warehouse.c_str(), &made, batch, nullptr, 0) < 0) return status();
    // Cleared only after success; a failure above returns with the flag still set, and the next
    // call with create tries again.
    opdsc_calc_flag(0);
    return 0;
}

// Here -1 means success and 0 failure, unlike the removal functions above, where -1 is the
// failure.
int opdsc_erase_line_discounts(order_entry_context&, line_entry_work& work, product_work&) {
    const std::string key = text_of(work.line.line_key, LINE_KEY_LEN);
    if (opdsc_delete_discounts(key.c_str(), 0) < 0) {
        fpopmsg("companion_write_failed", errcode);
        return 0;
    }
    return -1;
}

// Shows a free line and takes its quantity. Key 9 goes on to the next step and any other way out
// goes back. A direct order has no quantity to enter and just waits for the key.
int opdsc_foc_qty_screen(order_entry_context& context, line_entry_work& work, product_work& product) {
    if (opdet_validate_line(context, work, product) == STEP_BACK) return STEP_BACK_2;
    const char* form = (context.mode & OPMODE_PICK_CONFIRM) ? "details_2" : "details";
    for (const char* prompt : {"list_price_prompt", "discount_prompt", "discprice_prompt", "nett_value_prompt"})
        putfield(form, prompt, fmsg(prompt));
    useform(form);
    if (context.mode & OPMODE_DIRECT) {
        allowkey({1, 9});
        return getkey() == 9 ? STEP_NEXT : STEP_BACK_2;
    }
    // The back order pick quantity is offered only with this project installed and the setting at
    // something other than LINES.
    const bool back_pick = IsProjectInstalled(609) && std::string(rtrim(syskey_get("OPBACKPICK", "00"))) != "LINES";
    for (;;) {
        usefield(1, "all_quantity", 0, field_ref(work.alloc_text, sizeof work.alloc_text), "N20.");
        if (back_pick) usefield(2, "bo_pick_qty", 0, field_ref(work.pick_text, sizeof work.pick_text), "N20.");
        allowkey({1, 9});
        if (newget(1, 0) != 9) return STEP_BACK_2;
        // The quantity is checked only when the line updates stock. A refused quantity brings the
        // fields up again, and the back order indicator is worked out only from one that passed.
        if (context.stock_update == -1) {
            if (!opdet_check_order_qty(context, work, product)) continue;
            opdet_back_indicator(context, work, product);
        }
        return STEP_NEXT;
    }
}
