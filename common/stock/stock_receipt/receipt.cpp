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
constexpr int kLocationDepartment = 288;  // in a delivery location row
constexpr int kLocationRow = 305;

fifo_transfer_context g_transfer;
stque_x g_layer_x;
char g_held_before = 'n';

// The four receipt values of the movement.
struct receipt_values {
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

void zero_values(stock_movement& m) { receipt_values{}.put(m); }

// The text of a caller's argument, cut to width and blank-padded.
std::string padded(const char* text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text ? text : "");
    return out;
}

bool blank(const char* text) { return !text || rtrim(text).empty(); }

// The warehouse's currency differs from the base currency (DA0398, for
// purchase and works-order receipts).
bool warehouse_currency_differs(const stock_row& stock) {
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
    ophead_row head{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", batch ? batch : "");
    if (!FileRead(kOrderHeaderFile, 1, 'D', 1, key, 0, &head, 0)) return {};
    return std::string(field_text(head.customer));
}

// -1, 0 or 1 as a compares with b at the decimals.
int d_compare(double a, double b, int decimals) {
    const double d = pellround(a, decimals) - pellround(b, decimals);
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

void copy_back(char* out, size_t size, const char* field, size_t width) {
    std::snprintf(out, size, "%.*s", int(width), std::string(field_text(field, width)).c_str());
}

}  // namespace

// ---------------------------------------------------------------- shared

fifo_transfer_context& fifo_transfer() { return g_transfer; }
stque_x& fifo_layer_x() { return g_layer_x; }
char fifo_held_before() { return g_held_before; }
void fifo_set_held_before(char flag) { g_held_before = flag; }

bool receipt_module_is(const char* module, const char* m) { return module && std::strncmp(module, m, 2) == 0; }

bool receipt_queue_stock() {
    const char l = st_settings().lifo_fifo;
    return l == 'L' || l == 'F';
}

bool receipt_tracked(const stock_row& stock) { return stock.traceability[0] != 'N'; }

bool receipt_held_regime(const stock_row& stock) {
    return using_da0545() && receipt_queue_stock() && receipt_tracked(stock);
}

bool receipt_pallet_info(const stock_row& stock, char kind, const char* module) {
    if (!using_da0405() || !receipt_queue_stock() || !receipt_tracked(stock)) return false;
    if (!syskey_yes("STPALINFO", "00")) return false;
    return kind == 'F' || (kind == 'G' && !receipt_module_is(module, "st")) ||
           (kind == 'K' && receipt_module_is(module, "bm"));
}

bool receipt_project_refs(char kind, const char* module) {
    if (!using_bm_prpost()) return false;
    return (kind == 'G' && receipt_module_is(module, "po")) ||
           ((kind == 'F' || kind == 'K') && receipt_module_is(module, "bm")) ||
           (kind == 'J' && receipt_module_is(module, "st"));
}

bool receipt_history(const stock_row& stock, const stque_row& layer, const stque_x& layer_x, const char* date,
                     const char* batch, const char* history_type, const char* description, double quantity,
                     char kind, const stock_movement& movement) {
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
    out[0] = '\0';
    if (!using_da0432() || blank(customer_key)) return out;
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
    if (!(received < asked)) return;
    app_context_scope app("st", "lifo_fifo", 10);
    const int kept = errcode;
    const int dp = receipt_qty_dp(stock);
    char got[40], wanted[40];
    std::snprintf(got, sizeof got, "%.*f", dp, received);
    std::snprintf(wanted, sizeof wanted, "%.*f", dp, asked);
    const std::string key(stock.warehouse, STOCK_KEY_LENGTH);
    if (receipt_unattended()) {
        printlog(fmsg("receipt_reduced", key) + " " + fmsg("received_only", got, wanted));
    } else {
        constexpr int kContinueKey = 31;
        allowkey({9, 1, kContinueKey, 0});
        poplist({fmsg("receipt_reduced", key), fmsg("received_only", got, wanted),
                 fmsg("press_label", getlabel(kContinueKey))});
        allowkey({0});
    }
    errcode = kept;
}

namespace {

// The receipt itself; completed is set when it reached its normal end.
double receive(char kind, char* module, int stock_handle, stock_row& stock, double qty, fifo_receipt_args& args,
               stock_movement& move, bool& completed) {
    app_context_scope app("st", "lifo_fifo", 10);
    stock_settings& set = st_settings();
    const std::string stock_key(stock.warehouse, STOCK_KEY_LENGTH);
    char mod[3] = {};
    std::snprintf(mod, sizeof mod, "%.2s", module ? module : "");

    if (OuInstalled() && receipt_module_is(mod, "ou")) {
        std::snprintf(mod, sizeof mod, "st");
        if (module) std::memcpy(module, "st", 2);
        fifo_receipt_switches(1, 0);
    } else {
        fifo_receipt_switches(0, 1);
    }
    if (using_da0651()) args.error_flag = 0;

    if (using_da0398() && (receipt_module_is(mod, "po") || receipt_module_is(mod, "bm")) &&
        warehouse_currency_differs(stock)) {
        receipt_tell("curr_differs", stock_key);
        return 0;
    }

    const bool serial_product = stock.serial_numbered[0] == 'S';
    double uplift = 0;
    switch (kind) {
        case 'F': case 'G': case 'J': case 'K': case 'P': case 'R': case 'V':
            break;
        case 'T':
        case 'N':
            if (kind == 'T' && move.uplift_pct != 0) {
                uplift = pellround(move.uplift_pct / 100 * move.value, set.value_dp);
                move.value += uplift;
            }
            if (serial_product && blank(args.serial)) {
                receipt_tell("bad_serial_number", stock_key);
                zero_values(move);
                return 0;
            }
            break;
        default:
            receipt_tell("bad_movement_type", std::string(1, kind));
            zero_values(move);
            return 0;
    }

    const bool returns = syskey_yes("STBATCHRET", "00") &&
                         (kind == 'K' || (receipt_module_is(mod, "op") && (kind == 'R' || kind == 'V'))) &&
                         receipt_queue_stock() && receipt_tracked(stock);
    char return_key[FIFO_TEXT_BATCH] = {};
    if (returns) {
        std::snprintf(return_key, sizeof return_key, "%-14.14s", args.batch);
        if (kind == 'R' || kind == 'V') {
            char cut[FIFO_TEXT_BATCH];
            std::snprintf(cut, sizeof cut, "%-10.10s", args.batch);
            std::memcpy(args.batch, cut, sizeof cut);
        }
    }

    std::string customer;
    if (using_da0432() && receipt_module_is(mod, "op")) customer = order_customer(args.batch);

    if (qty < 0) receipt_tell("bad_queue_qty", stock_key);
    if (qty <= 0) {
        zero_values(move);
        return 0;
    }

    const bool held_regime = receipt_held_regime(stock);
    if (held_regime && (ststcode_open(1) < 0 || ststataud_open(1) < 0 || stheldaud_open(1) < 0)) return 0;

    // The layer as the caller describes it.
    stque_row layer{};
    stque_x& layer_x = g_layer_x;
    layer_x = stque_x{};
    const bool carried = kind == 'N' && g_transfer.carry_date_time;
    field_set(layer.batch_number, padded(args.batch, 10));
    field_set(layer.receipt_date, padded(carried ? g_transfer.issued_date : args.receipt_date, 8));
    if (carried && using_da0526()) field_set(layer_x.txntime, padded(g_transfer.issued_time, 10));
    if ((kind == 'N' || kind == 'T') && syskey_yes("STBATCHTRN", "00") && !blank(args.transfer_batch))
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
    std::memcpy(layer_x.lotno, layer.lot_number, sizeof layer_x.lotno);

    const int dp = receipt_qty_dp(stock);
    const int vdp = set.value_dp;
    double asked = pellround(qty, dp);
    qty = asked;
    const receipt_values passed_values = receipt_values::of(move);
    layer.quantity = qty;
    layer.unit_cost = pellround(passed_values.v[0] / qty, vdp);
    layer.unit_cost_2 = pellround(passed_values.v[1] / qty, vdp);
    layer.unit_cost_3 = pellround(passed_values.v[2] / qty, vdp);
    layer.unit_cost_4 = pellround(passed_values.v[3] / qty, vdp);

    double returned = 0;
    double received = 0;
    bool serial_path = false;
    bool new_layers = true;
    const bool lists_wanted = receipt_project_refs(kind, mod) && kind != 'G';
    bool lists = false;  // made for this receipt
    double cost_diff[4] = {};
    receipt_values kept_for_transfer;

    if (returns) {
        if (kind == 'R') {
            returned = fifo_return_to_layers('V', mod, args.description, args.receipt_time, args.receipt_date,
                                             args.history_type, layer, stock, stock_handle, return_key, args.source_ref,
                                             qty, dp, &args.error_flag, args.stock_ext, move);
            if (d_compare(returned, qty, dp) != 0)
                returned += fifo_return_to_layers(kind, mod, args.description, args.receipt_time, args.receipt_date,
                                                  args.history_type, layer, stock, stock_handle, return_key,
                                                  args.source_ref, pellround(qty - returned, dp), dp, &args.error_flag,
                                                  args.stock_ext, move);
        } else {
            returned = fifo_return_to_layers(kind, mod, args.description, args.receipt_time, args.receipt_date,
                                             args.history_type, layer, stock, stock_handle, return_key, args.source_ref,
                                             qty, dp, &args.error_flag, args.stock_ext, move);
        }
        returned = pellround(returned, dp);
        if (using_da0651() && args.error_flag == 1) {
            dbi_abortx();
            return 0;
        }
        if (d_compare(returned, qty, dp) == 0 || kind == 'K')
            new_layers = false;
        else
            qty = pellround(qty - returned, dp);
        layer.quantity = qty;
    }

    const bool pallet_rules = receipt_pallet_info(stock, kind, mod);
    double pallet_qty = 0;
    bool per_pallet = false;
    if (new_layers) {
        if (using_da0405() && receipt_queue_stock() && receipt_tracked(stock)) {
            const bool lot_receipt = (kind == 'G' && receipt_module_is(mod, "po")) ||
                                     ((kind == 'F' || kind == 'K') && receipt_module_is(mod, "bm"));
            if (syskey_yes("STLOTINFO", "00") && lot_receipt) {
                char lot[LOT_NUMBER_SIZE] = {};
                if (!lot_choose(stock_key.c_str(), std::string(field_text(layer.lot_number)).c_str(), lot)) {
                    zero_values(move);
                    if (receipt_module_is(mod, "po") && using_any_da0403_da0533_da0534())
                        po_variance_receipt_add(move.po_number, move.po_line, 0, asked);
                    return 0;
                }
                field_set(layer.lot_number, padded(lot, 10));
                std::memcpy(layer_x.lotno, layer.lot_number, sizeof layer_x.lotno);
                lot_maintain(&stock, "0", lot);
            }
            if (pallet_rules) {
                pallet_qty = pellround(pallet_entry(qty, std::string(field_text(layer.lot_number)).c_str(), stock, dp,
                                                    kind == 'K' && receipt_module_is(mod, "bm"), move.po_number,
                                                    move.po_line),
                                       dp);
                per_pallet = pallet_qty != 0;
                if (!per_pallet) pallet_qty = qty;
            }
        }
        if (lists_wanted) {
            prcost_lists_init();
            lists = true;
        }

        field_pad(layer.stock_key, sizeof layer.stock_key, stock_key);
        field_set(layer.sequence, "");
        field_set(layer.serial_number, "");
        std::memcpy(layer.product, stock.product, sizeof layer.product);
        const char* date = layer.receipt_date;
        const char* time = args.receipt_time;

        if (receipt_queue_stock() && kind != 'T' && kind != 'N' && serial_product) {
            serial_path = true;
            if (fifo_receipt_details(kind, mod, stock, layer, layer_x, args.supplier_inspection_key,
                                     args.supplier_inspection, args.stock_ext)) {
                const int automatic = (kind == 'G' && receipt_module_is(mod, "po")) ? set.run_mode
                                      : fifo_receipt_ou_caller()                     ? -1
                                                                                     : 0;
                if (automatic == -1) field_set(layer.serial_number, padded(args.serial, 20));
                received = fifo_serial_receipt(mod, kind, stock, layer, layer_x, date, args.batch, args.history_type,
                                               args.description, automatic, time, dp, args.project, move);
            }
        } else {
            if (serial_product) field_set(layer.serial_number, padded(args.serial, 20));
            bool history_done = false;
            if (receipt_queue_stock()) {
                if (fifo_receipt_details(kind, mod, stock, layer, layer_x, args.supplier_inspection_key,
                                         args.supplier_inspection, args.stock_ext)) {
                    if (!pallet_rules) {
                        received = fifo_queue_write(mod, kind, -1, stock, layer, layer_x, date, time, dp, args.project,
                                                    move)
                                       ? qty
                                       : 0;
                    } else if (per_pallet) {
                        received = fifo_pallet_layers(mod, kind, -1, stock, layer, layer_x, date, time, args.batch,
                                                      args.history_type, args.description, dp, args.project, move);
                        history_done = true;
                    } else {
                        layer.quantity = pallet_qty;
                        received = fifo_queue_write(mod, kind, -1, stock, layer, layer_x, date, time, dp, args.project,
                                                    move)
                                       ? pallet_qty
                                       : 0;
                    }
                }
                if (kind == 'T' && using_da0405() && !blank(layer.lot_number))
                    lot_transfer(g_transfer.issued_stock_key, stock, std::string(field_text(layer.lot_number)).c_str());
            } else {
                field_set(layer.passed, "Y");
                received = qty;
            }
            stque_row costs_of_receipt = layer;
            if (set.cost_update_mode == 2) {
                layer.unit_cost = stock.standard_cost;
                layer.unit_cost_2 = stock.standard_labour;
                layer.unit_cost_3 = stock.standard_ohead;
                layer.unit_cost_4 = stock.standard_subcon;
                kept_for_transfer = receipt_values::of(move);
            }
            if (received > 0 && !history_done)
                receipt_history(stock, layer, layer_x, date, args.batch, args.history_type, args.description, received,
                                kind, move);
            if (set.cost_update_mode == 2) {
                layer.unit_cost = costs_of_receipt.unit_cost;
                layer.unit_cost_2 = costs_of_receipt.unit_cost_2;
                layer.unit_cost_3 = costs_of_receipt.unit_cost_3;
                layer.unit_cost_4 = costs_of_receipt.unit_cost_4;
                const receipt_values now = receipt_values::of(move);
                const double unit[4] = {layer.unit_cost, layer.unit_cost_2, layer.unit_cost_3, layer.unit_cost_4};
                for (int i = 0; i < 4; ++i) cost_diff[i] = now.v[i] - unit[i] * layer.quantity;
            }
        }
        if (pallet_rules) pallet_table(3, 0);
        passed_values.put(move);

        if (received <= 0) {
            if (using_da0651()) {
                const bool lock = !receipt_updlist_for(mod);
                if (!receipt_stock_reread(stock_handle, stock, args.stock_ext, lock)) args.error_flag = 1;
            }
        } else {
            if (lists) {
                stquepr_row line{};
                if (kind == 'F') field_set(line.project, field_text(move.project));
                prcost_add_movement(line, move);
            }
            if (fifo_stock_update(kind, stock_handle, stock, received, layer.passed[0] == 'Y', mod,
                                  layer_x.stock_held_flag[0] == 'y', layer, layer.lot_number, &args.error_flag,
                                  args.stock_ext, args.receipt_date, move) < 0) {
                // Layers without the stock record that counts them would
                // leave the two apart: the whole receipt is undone.
                args.error_flag = 1;
                dbi_abortx();
                if (lists) prcost_lists_free();
                return 0;
            }
        }
        if (set.cost_update_mode == 2 && !serial_path) {
            move.value += cost_diff[0];
            move.labour += cost_diff[1];
            move.overhead += cost_diff[2];
            move.outwork += cost_diff[3];
        }
    }

    // The end of every receipt that got this far.
    if (using_da0651() && args.error_flag != 0) {
        dbi_abortx();
        if (lists) prcost_lists_free();
        return 0;
    }
    if (returns) {
        received = pellround(received + returned, dp);
        qty = asked;
        receipt_values v = receipt_values::of(move);
        for (double& value : v.v) {
            if (received == 0)
                value = 0;
            else if (kind == 'K' || kind == 'R')
                value = pellround(value, vdp);
            else
                value = pellround(value / received, vdp);
        }
        v.put(move);
    }
    copy_back(args.bin, sizeof args.bin, layer.bin, 10);
    copy_back(args.lot, sizeof args.lot, layer.lot_number, 10);
    copy_back(args.passed, sizeof args.passed, layer.passed, 1);
    copy_back(args.inspector, sizeof args.inspector, layer.inspector, 4);
    copy_back(args.inspection_date, sizeof args.inspection_date, layer.inspection_date, 8);
    copy_back(args.expiry, sizeof args.expiry, layer.expiry_date, 8);
    copy_back(args.certificate, sizeof args.certificate, layer.certificate, 20);
    fkeys("");

    if (received < asked) {
        if (!using_da0651()) fifo_receipt_reduced_msg(stock, asked, received);
        if (receipt_module_is(mod, "po") && using_any_da0403_da0533_da0534())
            po_variance_receipt_add(move.po_number, move.po_line, received, asked);
    }
    if (pellround(received, 9) != 0) {
        char department[FIFO_DEPARTMENT_SIZE];
        fifo_receipt_department(customer.c_str(), department);
        movement_block block = movement_block_of(set, move);
        stock_movement_post(kind, mod, stock, args.batch, args.description, args.receipt_date, 0, block, department,
                            uplift);
    }
    if (kind == 'T') {
        if (set.cost_update_mode == 2) kept_for_transfer.put(move);
        move.value -= uplift;
    }
    if (lists) prcost_lists_free();
    completed = true;
    return received;
}

}  // namespace

double fifo_in(char kind, char* module, int stock_handle, stock_row& stock, double qty, fifo_receipt_args& args,
               stock_movement& move) {
    bool completed = false;
    const double received = receive(kind, module, stock_handle, stock, qty, args, move, completed);
    if (completed) {
        const std::string stock_key(stock.warehouse, STOCK_KEY_LENGTH);
        st_queue_validate(stock_key.c_str(), kind);
    }
    return received;
}
