// The receipt of stock into a warehouse: kinds, values, layers (new ones,
// per pallet, per serial unit, or back into the layers issued from), the
// stock record, the history and the posting of the movement.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/project_costs/project_costs.h"
#include "common/stock/po_variance/po_variance.h"
#include "common/stock/pallets_lots/lots.h"
#include "common/stock/pallets_lots/pallets.h"
#include "common/stock/receipt_details/receipt_details.h"
#include "common/stock/receipt_details/serial_receipt.h"
#include "common/stock/stock_history/stock_history.h"
#include "common/stock/stock_posting/stock_posting.h"
#include "common/stock/stock_queue/stock_queue.h"
#include "common/stock/stock_receipt/receipt_internal.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_returns/stock_returns.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_status/stock_status.h"
#include "common/stock/stock_trace/stock_trace.h"
#include "extensions/purchasing_stock.h"
#include "extensions/sales.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/ou_feed.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

constexpr int kWarehouseFile = 15;
constexpr int kWarehouseSlot = 3;
constexpr int kWarehouseCurrencyFile = 310;  // stkwhmt.m
constexpr int kCustomerFile = 18;
constexpr int kCustomerLocationFile = 643;  // slcustloc.m
constexpr int kOrderHeaderFile = 44;
// Both are byte counts into a row that is read raw, without a record struct, so they must match
// the layout of polocs.m. The department is taken as FIFO_DEPARTMENT_SIZE bytes from this offset.
constexpr int kLocationDepartment = 288;  // in a delivery location row
constexpr int kLocationRow = 305;

// Shared by the whole process. The receipt reads the issue date, time and stock key of a transfer
// from it and does not clear it, so whatever it holds when fifo_in starts is what a carried
// transfer gets.
fifo_transfer_context g_transfer;
// The extension columns of the layer being received. A receipt_run holds this object by reference
// and receipt_describe_layer clears it, so a second fifo_in started inside a first would overwrite
// the outer one's columns.
stque_x g_layer_x;
char g_held_before = 'n';

// The four receipt values of the movement.
struct receipt_values {
    // The order is value, labour, overhead, outwork. It matches unit_cost to unit_cost_4 of a
    // layer and the indexes of cost_diff, so the loops over four rely on it.
    double v[4] = {};
    static receipt_values of(const stock_movement& m) {
        receipt_values r;
        r.v[0] = m.value;
        r.v[1] = m.labour;
        r.v[2] = m.overhead;
        r.v[3] = m.outwork;
        return r;
    }
    void put(stock_movement& m) const {
        m.value = v[0];
        m.labour = v[1];
        m.overhead = v[2];
        m.outwork = v[3];
    }
};

// Only these four amounts are cleared. The order number, line, project and uplift percentage in
// the movement stay, and a refused receipt may still need them for its variance.
void zero_values(stock_movement& m) { receipt_values{}.put(m); }

// The text of a caller's argument, cut to width and blank-padded.
std::string padded(const char* text, int width) {
    // Width serves as both minimum and maximum, so "AB" at 4 becomes "AB" and two blanks, and
    // "ABCDEF" becomes "ABCD". Null gives all blanks. The buffer holds widths up to 63.
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text ? text : "");
    return out;
}

bool blank(const char* text) { return !text || rtrim(text).empty(); }

// The warehouse's currency differs from the base currency (DA0398, for
// purchase and works-order receipts).
bool warehouse_currency_differs(const stock_row& stock) {
    // A warehouse that cannot be read and one with a blank currency both count as no difference,
    // so neither stops the receipt.
    stkwh_row wh{};
    stkwh_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.2s", stock.warehouse);
    FXMarkColumns(kWarehouseFile, kWarehouseCurrencyFile);
    if (!FileReadx(kWarehouseFile, kWarehouseSlot, -1, 'D', 1, key, 0, &wh, &x, 0, sizeof wh, sizeof x)) return false;
    const std::string currency(rtrim(field_text(x.currency)));
    return !currency.empty() && currency != rtrim(syskey_basecurr());
}

// The customer of the order (DA0432, module "op"), blank when none.
std::string order_customer(const char* batch) {
    // The order number is the first ten characters of the batch, padded to the key's width. An
    // order that cannot be read gives an empty customer, for which the department comes out blank
    // as well.
    ophead_row head{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", batch ? batch : "");
    if (!FileRead(kOrderHeaderFile, 1, 'D', 1, key, 0, &head, 0)) return {};
    return std::string(field_text(head.customer));
}

// -1, 0 or 1 as a compares with b at the decimals.
int d_compare(double a, double b, int decimals) {
    // Each side is rounded before the subtraction, so 10.0004 and 10.0001 at three decimals both
    // become 10.000 and compare equal. Comparing the raw doubles would leave a tiny remainder to
    // be received.
    const double d = pellround(a, decimals) - pellround(b, decimals);
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// The layer's fields have a fixed width and need no terminator, so the width goes along to
// field_text. The result is cut to the width, or to size less one if that is shorter, and is
// terminated.
void copy_back(char* out, size_t size, const char* field, size_t width) {
    std::snprintf(out, size, "%.*s", int(width), std::string(field_text(field, width)).c_str());
}

}  // namespace

// ---------------------------------------------------------------- shared

fifo_transfer_context& fifo_transfer() { return g_transfer; }
stque_x& fifo_layer_x() { return g_layer_x; }
char fifo_held_before() { return g_held_before; }
void fifo_set_held_before(char flag) { g_held_before = flag; }

// Two characters decide, so longer text beginning with the code matches too. A null module matches
// nothing.
bool receipt_module_is(const char* module, const char* m) { return module && std::strncmp(module, m, 2) == 0; }

// Any setting other than L or F means there are no layers at all, and receipt_write_layer then
// passes the stock straight into the record.
bool receipt_queue_stock() {
    const char l = st_settings().lifo_fifo;
    return l == 'L' || l == 'F';
}

// Anything but N counts as tracked, a blank included.
bool receipt_tracked(const stock_row& stock) { return stock.traceability[0] != 'N'; }

bool receipt_held_regime(const stock_row& stock) {
    return using_da0545() && receipt_queue_stock() && receipt_tracked(stock);
}

bool receipt_pallet_info(const stock_row& stock, char kind, const char* module) {
    if (!using_da0405() || !receipt_queue_stock() || !receipt_tracked(stock)) return false;
    if (!syskey_yes("STPALINFO", "00")) return false;
    // Kind G from "po" qualifies but G from "st" does not, K needs "bm", and F qualifies from any
    // module. The answer ends up in pallet_rules.
    return kind == 'F' || (kind == 'G' && !receipt_module_is(module, "st")) ||
           (kind == 'K' && receipt_module_is(module, "bm"));
}

// A G receipt from "po" gets true here, yet receipt_new_layers makes no project cost lists for it.
// Whoever changes this test must look at that exception as well.
bool receipt_project_refs(char kind, const char* module) {
    if (!using_bm_prpost()) return false;
    return (kind == 'G' && receipt_module_is(module, "po")) ||
           ((kind == 'F' || kind == 'K') && receipt_module_is(module, "bm")) ||
           (kind == 'J' && receipt_module_is(module, "st"));
}

bool receipt_history(const stock_row& stock, const stque_row& layer, const stque_x& layer_x, const char* date,
                     const char* batch, const char* history_type, const char* description, double quantity,
                     char kind, const stock_movement& movement) {
    // The move holds plain pointers, so these two strings have to live until st_history_write has
    // returned.
    const std::string time(field_text(layer_x.txntime));
    const std::string pallet(field_text(layer_x.pallet_number));
    st_history_move move;
    move.date = date;
    move.reference = batch;
    move.code = history_type;
    move.description = description;
    move.quantity = quantity;
    move.letter = kind;
    move.time = time.c_str();
    move.pallet = pallet.c_str();
    move.movement = &movement;
    return st_history_write(stock, layer, move) == 0;
}

// ---------------------------------------------------------------- receipt

char* fifo_receipt_department(const char* customer_key, char* out) {
    // The result is made empty first, so every early way out leaves a valid blank department. The
    // caller's buffer must hold FIFO_DEPARTMENT_SIZE bytes.
    out[0] = '\0';
    if (!using_da0432() || blank(customer_key)) return out;
    // The lookups below may change errcode. It is put back at the end so that a missing customer
    // or location does not look like a failure of the receipt.
    const int kept = errcode;
    slcust_row customer{};
    slcust_x cx{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", customer_key);
    FXMarkColumns(kCustomerFile, kCustomerLocationFile);
    if (FileReadx(kCustomerFile, 1, -1, 'D', 1, key, 0, &customer, &cx, 0, sizeof customer, sizeof cx)) {
        // The delivery locations belong to purchasing; their row is read
        // by path so that a site without them simply has no department.
        char path[256];
        // Trailing blanks go before the slash is added, otherwise the slash would follow the
        // padding and the path would not open.
        std::snprintf(path, sizeof path, "%s", syskey_get("POFILESDD", "01"));
        s_rspace(path);
        PathEndSlash(path);
        std::strncat(path, "polocs.m", sizeof path - std::strlen(path) - 1);
        dbi_handle locations(dbi_open(path, 0, 0, 0));
        if (locations.get() >= 0) {
            char row[kLocationRow] = {};
            char lkey[RECORD_KEY_MAX + 1] = {};
            std::snprintf(lkey, sizeof lkey, "%s", std::string(field_text(cx.location)).c_str());
            if (dbi_read(locations.get(), DBI_EQUAL, lkey, 1, 0, row, sizeof row) >= 0)
                std::snprintf(out, FIFO_DEPARTMENT_SIZE, "%s",
                              std::string(rtrim(field_text(row + kLocationDepartment, FIFO_DEPARTMENT_SIZE))).c_str());
        }
    }
    errcode = kept;
    return out;
}

void fifo_receipt_reduced_msg(const stock_row& stock, double asked, double received) {
    // Equal or larger quantities say nothing, so callers need not test for a shortfall first.
    if (!(received < asked)) return;
    app_context_scope app("st", "lifo_fifo", 10);
    const int kept = errcode;
    const int dp = receipt_qty_dp(stock);
    char got[40], wanted[40];
    std::snprintf(got, sizeof got, "%.*f", dp, received);
    std::snprintf(wanted, sizeof wanted, "%.*f", dp, asked);
    const std::string key(stock.warehouse, STOCK_KEY_LENGTH);
    // Told once the receipt is stored, so that the clerk reading it holds
    // none of its writes; a receipt given up meanwhile tells nothing.
    if (receipt_unattended()) {
        std::string line = fmsg("receipt_reduced", key) + " " + fmsg("received_only", got, wanted);
        // The line is captured by value because the lambda runs after this function has returned
        // and its locals are gone. The list of lines below is captured the same way for the same
        // reason.
        dbi_after_commit([line] { printlog(line); });
    } else {
        constexpr int kContinueKey = 31;
        std::vector<std::string> lines = {fmsg("receipt_reduced", key), fmsg("received_only", got, wanted),
                                          fmsg("press_label", getlabel(kContinueKey))};
        dbi_after_commit([lines] {
            // The continue key is allowed just around the popup, and the list is emptied again
            // afterwards so that it does not stay in force on the next screen.
            allowkey({9, 1, kContinueKey, 0});
            poplist(lines);
            allowkey({0});
        });
    }
    errcode = kept;
}

namespace {

// One receipt's state, handed from step to step.
struct receipt_run {
    // Stock, arguments and movement are references to the caller's own objects, so each step's
    // changes reach the caller even when the receipt ends early. The quantity is a copy and may
    // shrink freely.
    receipt_run(char k, char* m, int handle, stock_row& s, double q, fifo_receipt_args& a, stock_movement& mv)
        : kind(k), module(m), stock_handle(handle), stock(s), qty(q), args(a), move(mv), set(st_settings()),
          stock_key(s.warehouse, STOCK_KEY_LENGTH), layer_x(g_layer_x) {
        // The run works on its own two-letter copy of the module, since receipt_module may rewrite
        // it. Later steps must test mod, not module, which may also be null.
        std::snprintf(mod, sizeof mod, "%.2s", m ? m : "");
    }
    char kind;
    char* module;
    int stock_handle;
    stock_row& stock;
    double qty;
    fifo_receipt_args& args;
    stock_movement& move;
    stock_settings& set;
    // Taken as STOCK_KEY_LENGTH bytes starting at the warehouse field, so it depends on the order
    // of the fields in stock_row.
    const std::string stock_key;
    char mod[3] = {};
    bool serial_product = false;
    double uplift = 0;
    bool returns = false;
    char return_key[FIFO_TEXT_BATCH] = {};
    std::string customer;
    stque_row layer{};
    stque_x& layer_x;
    int dp = 0;
    int vdp = 0;
    // The rounded quantity asked for, fixed from then on, while qty falls to what new layers must
    // take. With 10 asked and 4 gone back into old layers, asked stays 10 and qty becomes 6.
    double asked = 0;
    // The movement's values as they were before any layer was written, a transfer's uplift
    // included. They are put back before the stock record is booked.
    receipt_values passed_values;
    double returned = 0;
    double received = 0;
    bool serial_path = false;
    // Cleared when the whole quantity went back into old layers, and for kind K whatever was left
    // over.
    bool new_layers = true;
    bool lists = false;  // made for this receipt
    bool pallet_rules = false;
    double pallet_qty = 0;
    bool per_pallet = false;
    // What standard costing adds to each of the four movement values after booking. It stays zero
    // on the serial path and under other cost modes.
    double cost_diff[4] = {};
    receipt_values kept_for_transfer;
};

// An OU receipt books as stock; the switches say which of the two it is.
void receipt_module(receipt_run& r) {
    // Runs before any test of the module, so an "ou" receipt meets the rules for "st" everywhere
    // below.
    if (OuInstalled() && receipt_module_is(r.mod, "ou")) {
        std::snprintf(r.mod, sizeof r.mod, "st");
        // The caller's own text is overwritten too, so module must point to writable memory of at
        // least two characters, not to a literal.
        if (r.module) std::memcpy(r.module, "st", 2);
        fifo_receipt_switches(1, 0);
    } else {
        // Set on every other receipt as well, otherwise the switches of an earlier OU receipt
        // would still be in force.
        fifo_receipt_switches(0, 1);
    }
}

// False, with the values zeroed, when the kind of movement cannot be
// received; a transfer in takes its uplift onto the value here.
bool receipt_kind_accepted(receipt_run& r) {
    // Found before the switch because later steps need it for every kind, not just for transfers.
    r.serial_product = r.stock.serial_numbered[0] == 'S';
    switch (r.kind) {
        case 'F': case 'G': case 'J': case 'K': case 'P': case 'R': case 'V':
            return true;
        case 'T':
        case 'N':
            if (r.kind == 'T' && r.move.uplift_pct != 0) {
                // An uplift of 5 percent on a value of 200.00 gives 10.00, and the value becomes
                // 210.00. Labour, overhead and outwork get none. The amount is kept because
                // receipt_finish passes it to the posting and then takes it off again.
                r.uplift = pellround(r.move.uplift_pct / 100 * r.move.value, r.set.value_dp);
                r.move.value += r.uplift;
            }
            // Transfers of serial-numbered stock make one layer carrying the caller's serial
            // number and skip the entry per unit, so the number has to be there from the start.
            if (r.serial_product && blank(r.args.serial)) {
                receipt_tell("bad_serial_number", r.stock_key);
                zero_values(r.move);
                return false;
            }
            return true;
        default:
            receipt_tell("bad_movement_type", std::string(1, r.kind));
            zero_values(r.move);
            return false;
    }
}

// Whether the receipt goes back into the layers it was issued from (the
// batch of a sales return cut to the order), and the order's customer.
void receipt_sources(receipt_run& r) {
    // Three things must hold: the setting, a kind that returns stock (K from any module, R or V
    // from "op"), and a tracked product with a queue to return to.
    r.returns = syskey_yes("STBATCHRET", "00") &&
                (r.kind == 'K' || (receipt_module_is(r.mod, "op") && (r.kind == 'R' || r.kind == 'V'))) &&
                receipt_queue_stock() && receipt_tracked(r.stock);
    if (r.returns) {
        // The fourteen-character key is saved before the batch is cut to ten. In the other order
        // the last four characters would be lost and the layers issued from could not be found by
        // them.
        std::snprintf(r.return_key, sizeof r.return_key, "%-14.14s", r.args.batch);
        if (r.kind == 'R' || r.kind == 'V') {
            char cut[FIFO_TEXT_BATCH];
            std::snprintf(cut, sizeof cut, "%-10.10s", r.args.batch);
            std::memcpy(r.args.batch, cut, sizeof cut);
        }
    }
    // The customer lookup uses ten characters of the batch, so it gives the same result whether or
    // not the batch was cut above.
    if (using_da0432() && receipt_module_is(r.mod, "op")) r.customer = order_customer(r.args.batch);
}

// The layer as the caller describes it, its quantity at the stock's
// decimals and its unit costs from the movement's values.
void receipt_describe_layer(receipt_run& r) {
    stque_row& layer = r.layer;
    stque_x& layer_x = r.layer_x;
    fifo_receipt_args& args = r.args;
    layer_x = stque_x{};
    const fifo_transfer_context& transfer = g_transfer;
    // Kind N alone can keep the original issue date and time, and then the caller's receipt date
    // is ignored.
    const bool carried = r.kind == 'N' && transfer.carry_date_time;
    field_set(layer.batch_number, padded(args.batch, 10));
    field_set(layer.receipt_date, padded(carried ? transfer.issued_date : args.receipt_date, 8));
    if (carried && using_da0526()) field_set(layer_x.txntime, padded(transfer.issued_time, 10));
    // Replaces the batch set a few lines up, so it must come after it. A blank transfer batch
    // leaves the first one standing.
    if ((r.kind == 'N' || r.kind == 'T') && syskey_yes("STBATCHTRN", "00") && !blank(args.transfer_batch))
        field_set(layer.batch_number, padded(args.transfer_batch, 10));
    field_set(layer.bin, padded(args.bin, 10));
    field_set(layer.lot_number, padded(args.lot, 10));
    field_set(layer.passed, padded(args.passed, 1));
    field_set(layer.inspector, padded(args.inspector, 4));
    field_set(layer.inspection_date, padded(args.inspection_date, 8));
    field_set(layer.expiry_date, padded(args.expiry, 8));
    field_set(layer.source_reference, padded(args.source_ref, 10));
    field_set(layer.certificate, padded(args.certificate, 20));
    field_set(layer.bestbefore_date, padded(args.best_before, 8));
    field_set(layer.sellby_date, padded(args.sell_by, 8));
    field_set(layer.reference, padded("", 10));
    field_set(layer.reference_line, padded("", 4));
    // The lot number is held twice, in the layer and in its extension. Any later change must copy
    // it again, as receipt_lot_and_pallets does.
    std::memcpy(layer_x.lotno, layer.lot_number, sizeof layer_x.lotno);

    r.dp = receipt_qty_dp(r.stock);
    r.vdp = r.set.value_dp;
    r.asked = pellround(r.qty, r.dp);
    r.qty = r.asked;
    r.passed_values = receipt_values::of(r.move);
    layer.quantity = r.qty;
    // Costs are divided over the whole quantity asked, before anything goes back into old layers,
    // so a remainder keeps the same unit cost. A value of 100 over 8 gives 12.50, while 100 over 3
    // gives 33.33 at two decimals.
    layer.unit_cost = pellround(r.passed_values.v[0] / r.qty, r.vdp);
    layer.unit_cost_2 = pellround(r.passed_values.v[1] / r.qty, r.vdp);
    layer.unit_cost_3 = pellround(r.passed_values.v[2] / r.qty, r.vdp);
    layer.unit_cost_4 = pellround(r.passed_values.v[3] / r.qty, r.vdp);
}

// What goes back into the layers issued from (a sales return first into
// those of its credit); what is left makes new layers. False when the
// return failed the receipt, its transaction aborted.
bool receipt_return_to_layers(receipt_run& r) {
    fifo_receipt_args& args = r.args;
    const auto back = [&r, &args](char kind, double qty) {
        return fifo_return_to_layers(kind, r.mod, args.description, args.receipt_time, args.receipt_date,
                                     args.history_type, r.layer, r.stock, r.stock_handle, r.return_key,
                                     args.source_ref, qty, r.dp, &args.error_flag, args.stock_ext, r.move);
    };
    if (r.kind == 'R') {
        // With 10 to return and 6 placed by the pass as V, the second pass runs as R for the
        // remaining 4. When the first pass places everything there is no second one.
        r.returned = back('V', r.qty);
        if (d_compare(r.returned, r.qty, r.dp) != 0) r.returned += back(r.kind, pellround(r.qty - r.returned, r.dp));
    } else {
        r.returned = back(r.kind, r.qty);
    }
    r.returned = pellround(r.returned, r.dp);
    // The abort comes before the held messages are told, so no one reads them while the
    // transaction is still open.
    if (using_da0651() && args.error_flag == 1) {
        dbi_abortx();
        receipt_tell_held();
        return false;
    }
    receipt_tell_held();
    // Kind K makes no new layers even when some is left. If 7 of 10 went back, the receipt ends at
    // 7 and is treated as short by receipt_finish.
    if (d_compare(r.returned, r.qty, r.dp) == 0 || r.kind == 'K')
        r.new_layers = false;
    else
        r.qty = pellround(r.qty - r.returned, r.dp);
    r.layer.quantity = r.qty;
    return true;
}

// The lot of a purchase or works-order receipt and the pallets of new
// layers. False, with the values zeroed, when the clerk chose no lot.
bool receipt_lot_and_pallets(receipt_run& r) {
    if (!using_da0405() || !receipt_queue_stock() || !receipt_tracked(r.stock)) return true;
    const bool lot_receipt = (r.kind == 'G' && receipt_module_is(r.mod, "po")) ||
                             ((r.kind == 'F' || r.kind == 'K') && receipt_module_is(r.mod, "bm"));
    if (syskey_yes("STLOTINFO", "00") && lot_receipt) {
        char lot[LOT_NUMBER_SIZE] = {};
        if (!lot_choose(r.stock_key.c_str(), std::string(field_text(r.layer.lot_number)).c_str(), lot)) {
            // Giving up here skips receipt_finish, so the order line is told at this point that
            // nothing was received of what was asked.
            zero_values(r.move);
            if (receipt_module_is(r.mod, "po") && using_any_da0403_da0533_da0534())
                po_variance_receipt_add(r.move.po_number, r.move.po_line, 0, r.asked);
            return false;
        }
        // A chosen lot replaces the caller's, and must be in the layer before pallet_entry reads
        // it below.
        field_set(r.layer.lot_number, padded(lot, 10));
        std::memcpy(r.layer_x.lotno, r.layer.lot_number, sizeof r.layer_x.lotno);
        lot_maintain(&r.stock, "0", lot);
    }
    if (r.pallet_rules) {
        r.pallet_qty = pellround(pallet_entry(r.qty, std::string(field_text(r.layer.lot_number)).c_str(), r.stock, r.dp,
                                              r.kind == 'K' && receipt_module_is(r.mod, "bm"), r.move.po_number,
                                              r.move.po_line),
                                 r.dp);
        // A pallet quantity of zero means no split. The whole quantity then goes into one layer,
        // and pallet_qty takes over qty so that the writer can use it.
        r.per_pallet = r.pallet_qty != 0;
        if (!r.per_pallet) r.pallet_qty = r.qty;
    }
    return true;
}

// A serial-numbered product received into the queue, a layer per unit.
void receipt_write_serial_layers(receipt_run& r) {
    // Set before the details are asked, so a receipt that stops there still counts as serial and
    // gets no cost difference. Received is then still zero.
    r.serial_path = true;
    fifo_receipt_args& args = r.args;
    if (!fifo_receipt_details(r.kind, r.mod, r.stock, r.layer, r.layer_x, args.supplier_inspection_key,
                              args.supplier_inspection, args.stock_ext))
        return;
    // Goods received from "po" follow the run mode of the settings. Otherwise an OU caller gives
    // -1 and everyone else 0.
    const int automatic = (r.kind == 'G' && receipt_module_is(r.mod, "po")) ? r.set.run_mode
                          : fifo_receipt_ou_caller()                         ? -1
                                                                             : 0;
    // With -1 the unit's number comes from the caller, so it must be in the layer before
    // fifo_serial_receipt is called.
    if (automatic == -1) field_set(r.layer.serial_number, padded(args.serial, 20));
    r.received = fifo_serial_receipt(r.mod, r.kind, r.stock, r.layer, r.layer_x, r.layer.receipt_date, args.batch,
                                     args.history_type, args.description, automatic, args.receipt_time, r.dp,
                                     args.project, r.move);
}

// The receipt's layer (one, or one per pallet) written to the queue, or
// the stock passed at once without a queue, with its history. Under
// standard costs the history carries the standard and the movement the
// difference from what was received.
void receipt_write_layer(receipt_run& r) {
    stque_row& layer = r.layer;
    stque_x& layer_x = r.layer_x;
    fifo_receipt_args& args = r.args;
    stock_movement& move = r.move;
    // Points into the layer itself, so a receipt date changed by the details step is the one that
    // the queue and the history get.
    const char* date = layer.receipt_date;
    const char* time = args.receipt_time;
    if (r.serial_product) field_set(layer.serial_number, padded(args.serial, 20));
    // fifo_pallet_layers is given the history type and description itself. The flag keeps the
    // common history call below from recording the same quantity a second time.
    bool history_done = false;
    if (receipt_queue_stock()) {
        // When the details are refused nothing is written, and received stays at zero.
        if (fifo_receipt_details(r.kind, r.mod, r.stock, layer, layer_x, args.supplier_inspection_key,
                                 args.supplier_inspection, args.stock_ext)) {
            if (!r.pallet_rules) {
                r.received = fifo_queue_write(r.mod, r.kind, -1, r.stock, layer, layer_x, date, time, r.dp,
                                              args.project, move)
                                 ? r.qty
                                 : 0;
            } else if (r.per_pallet) {
                r.received = fifo_pallet_layers(r.mod, r.kind, -1, r.stock, layer, layer_x, date, time, args.batch,
                                                args.history_type, args.description, r.dp, args.project, move);
                history_done = true;
            } else {
                layer.quantity = r.pallet_qty;
                r.received = fifo_queue_write(r.mod, r.kind, -1, r.stock, layer, layer_x, date, time, r.dp,
                                              args.project, move)
                                 ? r.pallet_qty
                                 : 0;
            }
        }
        if (r.kind == 'T' && using_da0405() && !blank(layer.lot_number))
            lot_transfer(g_transfer.issued_stock_key, r.stock, std::string(field_text(layer.lot_number)).c_str());
    } else {
        // Without a queue there is no layer waiting for inspection. The Y is also what
        // receipt_book_stock hands to the stock record as passed.
        field_set(layer.passed, "Y");
        r.received = r.qty;
    }
    // Copied before the standard costs go in, because the layer is still needed afterwards with
    // the costs it was received at.
    stque_row costs_of_receipt = layer;
    if (r.set.cost_update_mode == 2) {
        layer.unit_cost = r.stock.standard_cost;
        layer.unit_cost_2 = r.stock.standard_labour;
        layer.unit_cost_3 = r.stock.standard_ohead;
        layer.unit_cost_4 = r.stock.standard_subcon;
        // Keeps the movement without the cost difference, which is what the caller of a T transfer
        // gets back at the end.
        r.kept_for_transfer = receipt_values::of(move);
    }
    if (r.received > 0 && !history_done)
        receipt_history(r.stock, layer, layer_x, date, args.batch, args.history_type, args.description, r.received,
                        r.kind, move);
    if (r.set.cost_update_mode == 2) {
        // The history has been written by now, and fifo_stock_update is given this layer next, so
        // its received costs must be back in place.
        layer.unit_cost = costs_of_receipt.unit_cost;
        layer.unit_cost_2 = costs_of_receipt.unit_cost_2;
        layer.unit_cost_3 = costs_of_receipt.unit_cost_3;
        layer.unit_cost_4 = costs_of_receipt.unit_cost_4;
        const receipt_values now = receipt_values::of(move);
        const double unit[4] = {layer.unit_cost, layer.unit_cost_2, layer.unit_cost_3, layer.unit_cost_4};
        // A movement value of 105 against 10 units at 10.00 leaves a difference of 5. It is only
        // stored here and is added after the stock record has been booked.
        for (int i = 0; i < 4; ++i) r.cost_diff[i] = now.v[i] - unit[i] * layer.quantity;
    }
}

// The stock record counts what was received (nothing received: it is read
// again). False when it could not count it: the whole receipt is undone.
bool receipt_book_stock(receipt_run& r) {
    fifo_receipt_args& args = r.args;
    // Nothing received is not a failure: the result is true, so that receipt_finish can still
    // report the shortage. A failed reread sets the error flag instead, and receive then aborts.
    if (r.received <= 0) {
        if (using_da0651()) {
            const bool lock = !receipt_updlist_for(r.mod);
            if (!receipt_stock_reread(r.stock_handle, r.stock, args.stock_ext, lock)) args.error_flag = 1;
        }
        return true;
    }
    // The lists exist for kinds other than G alone, and the line carries a project for kind F
    // only. Each way out after they are made has to free them.
    if (r.lists) {
        stquepr_row line{};
        if (r.kind == 'F') field_set(line.project, field_text(r.move.project));
        prcost_add_movement(line, r.move);
    }
    if (fifo_stock_update(r.kind, r.stock_handle, r.stock, r.received, r.layer.passed[0] == 'Y', r.mod,
                          r.layer_x.stock_held_flag[0] == 'y', r.layer, r.layer.lot_number, &args.error_flag,
                          args.stock_ext, args.receipt_date, r.move) < 0) {
        // Layers without the stock record that counts them would leave
        // the two apart.
        args.error_flag = 1;
        dbi_abortx();
        receipt_tell_held();
        if (r.lists) prcost_lists_free();
        return false;
    }
    return true;
}

// New layers for what did not go back into layers issued from. False
// when the receipt ended on the way.
bool receipt_new_layers(receipt_run& r) {
    if (!receipt_lot_and_pallets(r)) return false;
    // Made after the lot and pallets are settled, so a clerk who chooses no lot leaves no lists
    // behind.
    if (receipt_project_refs(r.kind, r.mod) && r.kind != 'G') {
        prcost_lists_init();
        r.lists = true;
    }
    field_pad(r.layer.stock_key, sizeof r.layer.stock_key, r.stock_key);
    field_set(r.layer.sequence, "");
    field_set(r.layer.serial_number, "");
    std::memcpy(r.layer.product, r.stock.product, sizeof r.layer.product);
    // Serial-numbered transfers go to receipt_write_layer in spite of their product, since each
    // brings the one serial number checked earlier.
    if (receipt_queue_stock() && r.kind != 'T' && r.kind != 'N' && r.serial_product)
        receipt_write_serial_layers(r);
    else
        receipt_write_layer(r);
    if (r.pallet_rules) pallet_table(3, 0);
    // The transaction was given back to ask the details: the caller runs
    // the receipt again with the answer, and nothing more is done now.
    if (fifo_details_given_back()) {
        if (r.lists) prcost_lists_free();
        return false;
    }
    // The writers above were given the movement and can change it. The stock record must be booked
    // with the values that came in, so they are restored first.
    r.passed_values.put(r.move);
    if (!receipt_book_stock(r)) return false;
    // Added after booking, so the stock record sees the values passed in and the posting sees them
    // with the difference. Moving this up would change what is booked.
    if (r.set.cost_update_mode == 2 && !r.serial_path) {
        r.move.value += r.cost_diff[0];
        r.move.labour += r.cost_diff[1];
        r.move.overhead += r.cost_diff[2];
        r.move.outwork += r.cost_diff[3];
    }
    return true;
}

// The end of every receipt that got this far: the values of a return per
// unit, the layer's details back to the caller, a short receipt said and
// kept against the order, the movement posted.
void receipt_finish(receipt_run& r) {
    fifo_receipt_args& args = r.args;
    stock_movement& move = r.move;
    const stque_row& layer = r.layer;
    if (r.returns) {
        // The total is what went into new layers plus what went back into old ones: 6 and 4 give
        // 10 again, the quantity asked.
        r.received = pellround(r.received + r.returned, r.dp);
        r.qty = r.asked;
        receipt_values v = receipt_values::of(move);
        for (double& value : v.v) {
            // A zero total is caught before the division. K and R keep the value of the whole
            // quantity, so V is the kind left for division: 90 over 3 received becomes 30.
            if (r.received == 0)
                value = 0;
            else if (r.kind == 'K' || r.kind == 'R')
                value = pellround(value, r.vdp);
            else
                value = pellround(value / r.received, r.vdp);
        }
        v.put(move);
    }
    // The details, lot and pallet steps may have changed the layer, so the caller gets the layer's
    // final text and not its own input.
    copy_back(args.bin, sizeof args.bin, layer.bin, 10);
    copy_back(args.lot, sizeof args.lot, layer.lot_number, 10);
    copy_back(args.passed, sizeof args.passed, layer.passed, 1);
    copy_back(args.inspector, sizeof args.inspector, layer.inspector, 4);
    copy_back(args.inspection_date, sizeof args.inspection_date, layer.inspection_date, 8);
    copy_back(args.expiry, sizeof args.expiry, layer.expiry_date, 8);
    copy_back(args.certificate, sizeof args.certificate, layer.certificate, 20);
    fkeys("");

    if (r.received < r.asked) {
        if (!using_da0651()) fifo_receipt_reduced_msg(r.stock, r.asked, r.received);
        // Reached for a shortfall only. A full receipt adds no variance here.
        if (receipt_module_is(r.mod, "po") && using_any_da0403_da0533_da0534())
            po_variance_receipt_add(move.po_number, move.po_line, r.received, r.asked);
    }
    // Rounded to nine decimals so that a remainder such as 0.000000000001 from the additions
    // counts as zero and no movement is posted for it.
    if (pellround(r.received, 9) != 0) {
        char department[FIFO_DEPARTMENT_SIZE];
        fifo_receipt_department(r.customer.c_str(), department);
        // Built before the transfer values are restored below, so the posting includes the cost
        // difference and the uplift.
        movement_block block = movement_block_of(r.set, move);
        stock_movement_post(r.kind, r.mod, r.stock, args.batch, args.description, args.receipt_date, 0, block,
                            department, r.uplift);
    }
    if (r.kind == 'T') {
        // The order matters: the kept values still contain the uplift, so they go back first and
        // the uplift comes off after. A value of 210.00 with 10.00 uplift returns to the caller as
        // 200.00.
        if (r.set.cost_update_mode == 2) r.kept_for_transfer.put(move);
        move.value -= r.uplift;
    }
    if (r.lists) prcost_lists_free();
}

// The receipt itself; completed is set when it reached its normal end.
double receive(char kind, char* module, int stock_handle, stock_row& stock, double qty, fifo_receipt_args& args,
               stock_movement& move, bool& completed) {
    // Ends in one of two ways. A refusal gives 0 and leaves completed as it was, while the normal
    // end sets it, even if nothing was received.
    app_context_scope app("st", "lifo_fifo", 10);
    receipt_run r(kind, module, stock_handle, stock, qty, args, move);
    receipt_module(r);
    if (using_da0651()) args.error_flag = 0;

    // Tested before any value is changed, so this refusal leaves the movement's values as the
    // caller passed them, unlike the refusals further down that zero them.
    if (using_da0398() && (receipt_module_is(r.mod, "po") || receipt_module_is(r.mod, "bm")) &&
        warehouse_currency_differs(stock)) {
        receipt_tell("curr_differs", r.stock_key);
        return 0;
    }
    if (!receipt_kind_accepted(r)) return 0;
    receipt_sources(r);

    // A negative quantity is reported and zero is passed over silently, but both end the receipt.
    // This must stay ahead of receipt_describe_layer, which divides by the quantity.
    if (qty < 0) receipt_tell("bad_queue_qty", r.stock_key);
    if (qty <= 0) {
        zero_values(move);
        return 0;
    }
    // The three files are opened before the first layer is written, so a failure here has nothing
    // to undo.
    if (receipt_held_regime(stock) && (ststcode_open(1) < 0 || ststataud_open(1) < 0 || stheldaud_open(1) < 0))
        return 0;

    receipt_describe_layer(r);
    // Returns come first because they decide how much, if anything, is left for new layers.
    if (r.returns && !receipt_return_to_layers(r)) return 0;
    r.pallet_rules = receipt_pallet_info(stock, kind, r.mod);
    if (r.new_layers && !receipt_new_layers(r)) return 0;
    // Catches an error flag raised by a step that still answered true, such as the reread when
    // nothing was received.
    if (using_da0651() && args.error_flag != 0) {
        dbi_abortx();
        if (r.lists) prcost_lists_free();
        return 0;
    }
    receipt_finish(r);
    completed = true;
    return r.received;
}

}  // namespace

double fifo_in(char kind, char* module, int stock_handle, stock_row& stock, double qty, fifo_receipt_args& args,
               stock_movement& move) {
    // A received quantity of 0 can mean a refusal or a completed receipt of nothing. The flag
    // tells them apart, so the queue is validated after a normal end and not after an abort.
    bool completed = false;
    const double received = receive(kind, module, stock_handle, stock, qty, args, move, completed);
    if (completed) {
        const std::string stock_key(stock.warehouse, STOCK_KEY_LENGTH);
        st_queue_validate(stock_key.c_str(), kind);
    }
    return received;
}
