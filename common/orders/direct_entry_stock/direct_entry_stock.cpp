// The stock movements of product lines in direct invoice entry.
#include "common/orders/direct_entry_stock/direct_entry_stock.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_memos/order_memos.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/stock_history/stock_history.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/supersession/supersession.h"
#include "common/stock/units/units.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_idle.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/extensions/fx_switches.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/cost_helpers.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

oi_free_of_charge_fn free_of_charge = nullptr;

constexpr int MODE_INVOICE = 0x4;
constexpr int MODE_CREDIT = 0x8;
constexpr int MODE_UPDATES_STOCK = 0x800 | 0x1000;
constexpr int REFUSED = -2;

bool differs(double a, double b) { return (a + 5e-11) - b > 1e-8 || (b + 5e-11) - a > 1e-8; }

bool value_unit(const char* unit) { return std::strncmp(unit, "*value", 6) == 0; }

bool blank(const char* text, size_t width) {
    for (size_t i = 0; i < width && text[i]; ++i)
        if (text[i] != ' ') return false;
    return true;
}

int switch_on(const char* name) {
    const fx_switch_fn fn = fx_switch_find(name);
    return fn ? fn() : 0;
}

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The first four characters of the text of a message key.
std::string narrative_of(const char* key) { return fmsg(key).substr(0, 4); }

stock_settings& settings_of(order_entry_context& context) {
    return context.settings ? *context.settings : st_settings();
}

char demand_letter(const order_entry_context& context) {
    return context.demand_update && context.demand_update[0] ? context.demand_update[0] : 'A';
}

int value_dp(const order_entry_context& context) {
    return context.decimals ? context.decimals->value_dp : settings_of(const_cast<order_entry_context&>(context)).value_dp;
}

std::string order_number(const order_entry_context& context) {
    return context.header ? text_of(context.header->order_number, sizeof context.header->order_number) : "";
}

// The line's key, or for a line not yet on file the key of the next line
// number (kept in the work area).
std::string line_key_or_next(order_entry_context& context, line_entry_work& work) {
    if (work.amend || work.read_row) return std::string(field_text(work.line.line_key, 14));
    char key[OPDET_KEY_SIZE] = {};
    order_line_key(key, order_number(context).c_str(), work.last_line + 1);
    std::snprintf(work.line_key, sizeof work.line_key, "%s", key);
    return key;
}

// Reads the stock record of stock_key into the product work area for a
// movement: with lock (a record held by another user waited for with its
// pop-up), or, under deferred update lists, without. A missing record ends
// the program as a stock error. The record's quantity decimals.
int read_for_move(order_entry_context& context, product_work& product, const char* stock_key) {
    const int handle = context.handles->stock;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", stock_key);
    std::snprintf(product.stock_key, sizeof product.stock_key, "%s", key);
    if (using_da0651()) {
        if (ARead(handle, DBI_EQUAL, key, 1, 0, &product.stock, sizeof product.stock) < 0) op_stock_error_exit(errcode);
    } else if (!oi_stock_read_locked(handle, product.stock, key, 0)) {
        op_stock_error_exit(-2);
    }
    const char c = product.stock.number_of_dp[0];
    return c >= '0' && c <= '9' ? c - '0' : settings_of(context).qty_dp;
}

// Under deferred update lists, the record read again with lock: 0 read;
// -2 after "stock_locked" when another user holds it. Other failures end
// the program as a stock error.
int relock_for_lists(order_entry_context& context, product_work& product) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", product.stock_key);
    const int status = ARead(context.handles->stock, DBI_EQUAL, key, 1, 1, &product.stock, sizeof product.stock);
    if (status == LOCKED) {
        fpopmsg("stock_locked", std::string(rtrim(key)));
        return REFUSED;
    }
    if (status < 0) op_stock_error_exit(status);
    return 0;
}

// The line's transaction is given up and a new one begun, the header
// relocked and message shown: the refusal of a movement. -2.
int refuse(order_entry_context& context, line_entry_work& work, const char* message, const char* stock_key) {
    if (dbi_intrans()) dbi_abortx();
    dbi_beginx();
    oi_relock_order_line(context, work);
    if (message) fpopmsg(message, std::string(rtrim(stock_key)));
    return REFUSED;
}

// A movement that fell short: refused at once under deferred update lists
// or without a clerk; otherwise the clerk is told and it is tried again on
// any key but F1, which refuses it. True when refused.
bool short_refused(order_entry_context& context, line_entry_work& work, const char* message, const char* stock_key) {
    if (using_da0651() || !user_present()) {
        refuse(context, work, message, stock_key);
        return true;
    }
    if (fpopmsg(message, std::string(rtrim(stock_key))) != 1) return false;
    refuse(context, work, nullptr, stock_key);
    return true;
}

// A movement that fell short in a pass that had written nothing before
// it: what it wrote goes back (the transaction begun again, the header
// relocked) before the clerk is told, so that no write of the company
// waits for his key. Any key but F1 tries the whole movement again on the
// stock record read again: true. F1 refuses it: false.
bool short_given_back(order_entry_context& context, line_entry_work& work, product_work& product,
                      const char* message) {
    refuse(context, work, nullptr, product.stock_key);
    if (fpopmsg(message, std::string(rtrim(product.stock_key))) == 1) return false;
    const std::string key(product.stock_key);
    read_for_move(context, product, key.c_str());
    return true;
}

// The order currency's rate as a rate record (a rate of 0 taken as 1).
rate_record rate_of(const order_currency& currency) {
    rate_record r{};
    std::snprintf(r.target, sizeof r.target, "%s", currency.code);
    r.rate = currency.rate == 0 ? 1.0 : currency.rate;
    r.op[0] = currency.op[0] == '/' ? '/' : '*';
    return r;
}

bool foreign(const order_entry_context& context) {
    return context.currency && !blank(context.currency->code, sizeof context.currency->code);
}

// A unit cost of the order currency in the base currency.
double to_base(const order_entry_context& context, double cost) {
    if (!foreign(context)) return cost;
    rate_record r = rate_of(*context.currency);
    if (using_project("DA0659", 0)) return curr_apply_rate(cost, &r, -2);
    return r.op[0] == '/' ? cost / r.rate : cost * r.rate;
}

// A unit cost of the base currency in the order currency, at the value
// decimals.
double to_order_currency(const order_entry_context& context, double cost) {
    const int dp = value_dp(context);
    if (!foreign(context)) return pellround(cost, dp, 0);
    rate_record r = rate_of(*context.currency);
    if (using_project("DA0659", 0)) return curr_apply_rate_inverse(cost, &r, -2);
    return pellround(r.op[0] == '/' ? cost * r.rate : cost / r.rate, dp, 0);
}

// Where the cost of the line's warehouse comes from (DA0398): its
// currency, its look-up row and the rate into the order currency (the
// conversion's rate record as well under DA0659).
struct cost_source {
    bool found = false;
    char currency[4] = {};
    opwhlup_row lookup{};
    rate_record rate{};
    rate_record conversion{};
};

std::string setting_or_key(const char* field, size_t width, const char* key) {
    return field ? text_of(field, width) : std::string(rtrim(syskey_get(key, "00")));
}

cost_source line_cost_source(const order_entry_context& context, const opdet_row& line) {
    cost_source s;
    s.rate.rate = 1;
    s.rate.op[0] = '*';
    char warehouse[3];
    std::snprintf(warehouse, sizeof warehouse, "%-2.2s", line.warehouse);
    const order_decimal_formats* f = context.formats;
    const std::string base = setting_or_key(f ? f->base_currency : nullptr, 4, "BASECURR");
    const std::string year = setting_or_key(f ? f->year : nullptr, 3, "SLYEAR");
    const std::string type = setting_or_key(f ? f->currency_type : nullptr, 3, "SLCURRTYPE");
    const std::string period = setting_or_key(f ? f->period : nullptr, 4, "SLPERIOD");
    gettime();
    s.found = opc_get_cost_source(warehouse, base.c_str(), foreign(context) ? context.currency->code : "", &s.rate,
                                  year.c_str(), type.c_str(), period.c_str(), sysdate, &s.lookup, nullptr, s.currency,
                                  2, nullptr, &s.conversion) != 0;
    return s;
}

// The stock-history cost of sales of a movement (DA0398): a credit note
// gives the cost it was sold at (value), an invoice lets the cost source
// find it.
void history_cost(order_entry_context& context, const opdet_row& line, const stock_row& stock,
                  const cost_source& source, bool value_passed, double value, stock_movement& move) {
    if (!using_project("DA0398", 0) || !context.header) return;
    OPStockHistoryCOS(context.header, line.warehouse, value_passed ? "" : source.currency,
                      value_passed ? nullptr : &source.lookup, &stock, opc_cost_date(context.header),
                      foreign(context) ? context.currency->code : "", value_passed ? 1 : 0, value_passed ? value : 0,
                      move.cos);
}

// The unit cost of an issue under DA0398, u being the issued cost per unit
// in the base currency: with OPTRCOST YES the cost of sales the history
// step found (when it ran), else u raised by the cost-of-sales discount;
// without it u. Then into the order currency by the cost source's rate
// (the order's rate when the warehouse has no cost source), at the value
// decimals.
double cost_of_sales(const order_entry_context& context, const cost_source& source, double u, bool history_ran,
                     const movement_cost_of_sale& cos) {
    const int dp = value_dp(context);
    const bool conversion = using_da0659() != 0;
    double cost = u;
    if (syskey_yes("OPTRCOST", "00")) {
        cost = history_ran ? cos.value : 0;
        if (cost == 0) {
            rate_record r = source.rate;
            if (conversion && foreign(context)) {
                r.target_decimals =
                    context.formats ? context.formats->currency_dp : curr_decimals(context.currency->code);
            }
            // The percentage is the cost-of-sales context's discount.
            cost = opc_apply_discount(&r, u, cos.discount, -1, conversion ? 1 : 0, 1, dp);
        }
    }
    // Without a cost source the order's own rate converts it.
    if (!source.found) return to_order_currency(context, cost);
    return opc_convert_currency(&source.rate, cost, -1, -1, -1, dp, conversion ? &source.conversion : nullptr);
}

// The queue details a credit note's return takes from the layer the
// credited invoice line was issued from (DA0611): found only for a credit
// note that updates stock, in the unit the line was invoiced in, whose
// invoice line's memo rows name one layer.
bool credited_layer(const order_entry_context& context, const line_entry_work& work, const std::string& key,
                    stque_row& layer) {
    if (!IsProjectInstalled(611)) return false;
    if (!(context.mode & MODE_CREDIT) || !(context.mode & OPMODE_CREDIT_STOCK)) return false;
    if (text_of(work.line.unit, 6) != text_of(work.image.unit, sizeof work.image.unit)) return false;
    return oi_line_queue_record(context.credited_order, key.c_str(), layer) == -1;
}

// The demand step of a movement of the line.
int log_demand(order_entry_context& context, line_entry_work& work, product_work& product, const std::string& key,
               int ask, double change, int dp, int preset) {
    const ophead_row* h = context.header;
    const std::string due = h ? text_of(h->date_required, sizeof h->date_required) : "";
    const int credit = (context.mode & MODE_CREDIT) ? 1 : 0;
    return op_demand_change_prompt(key.c_str(), context.handles->stock, product.stock, settings_of(context).stock_period,
                                   ask, work.update_switch, change, dp, demand_letter(context), due.c_str(), credit,
                                   static_cast<const long*>(context.period_dates), preset);
}

// The invoiced quantity of the line becomes moved, with its selling-unit
// twin.
void set_line_qty(order_entry_context& context, opdet_row& line, double moved) {
    line.despatched_qty = moved;
    const int dp = context.decimals ? context.decimals->unit_qty_dp : settings_of(context).qty_dp;
    line.sell_despatched_qty = unit_qty_unapply(moved, dp, line.unit_factor, line.unit_operator);
}

// The unit cost of the line becomes cost, with its selling-unit twin.
void set_line_cost(order_entry_context& context, opdet_row& line, double cost) {
    line.unit_cost = cost;
    line.sell_unit_cost = unit_qty_apply3(cost, value_dp(context), line.unit_factor, line.unit_operator);
}

}  // namespace

void oi_set_free_of_charge_step(oi_free_of_charge_fn fn) {
    hook_note("oi_set_free_of_charge_step", fn != nullptr);
    free_of_charge = fn;
}

double oi_cost_elements_sum(const char* letters, const stock_movement& s) {
    if (!letters || !*letters) return s.value;
    double sum = 0;
    for (const char* c = letters; *c; ++c) {
        switch (*c) {
            case 'L': sum += s.labour; break;
            case 'O': sum += s.overhead; break;
            case 'S': sum += s.outwork; break;
            case 'M': sum += s.value - s.labour - s.overhead - s.outwork; break;
            default: break;
        }
    }
    return sum;
}

int oi_line_stock_issue(order_entry_context& context, line_entry_work& work, product_work& product, double& qty,
                        double& cost, const char* stock_key) {
    const int dp = read_for_move(context, product, stock_key);
    stock_row& stock = product.stock;
    const int handle = context.handles->stock;
    qty = pellround(qty, dp, 0);
    if (qty == 0) return 0;
    const bool credit = (context.mode & MODE_CREDIT) != 0;
    const bool lists = using_da0651() != 0;
    int preset = 0;
    if (lists)
        preset = oi_stock_return_choice(qty, work.update_switch, demand_letter(context), work.ask_switch, credit ? -1 : 0,
                                        stock);
    const std::string key = line_key_or_next(context, work);
    const std::string narrative = narrative_of(credit ? "credit_note_reverse" : "sale");
    const char kind = credit ? 'R' : 'V';
    stock_settings& s = settings_of(context);
    const bool amend_cost = syskey_yes("OPAMENDCST", "00") != 0;
    const bool queue = s.lifo_fifo == 'L' || s.lifo_fifo == 'F';
    opdet_row& line = work.line;
    const bool cost_sources = using_project("DA0398", 0) != 0;
    cost_source source;
    if (cost_sources) source = line_cost_source(context, line);
    bool history_ran = false;
    stock_movement move;

    if (credit && context.stock_update != -1) {
        // The credit note moves no stock now: only the cost of qty is set.
        if (lists && relock_for_lists(context, product) == REFUSED) return REFUSED;
        move.value = using_project("DA0398", 0) ? cost_by_cost_type(&stock, context.cost_letters, ' ')
                                                 : to_base(context, line.unit_cost);
        if (queue) {
            move.value *= qty;
            move.labour = move.overhead = move.outwork = 0;
        } else {
            op_scale_line(&stock, qty, &s, &move);
        }
    } else {
        double kept_cost[5] = {};
        if (amend_cost && !queue) {
            kept_cost[0] = stock.standard_cost;
            kept_cost[1] = stock.standard_labour;
            kept_cost[2] = stock.standard_ohead;
            kept_cost[3] = stock.std_mat_cost;
            kept_cost[4] = stock.standard_subcon;
            stock.standard_cost = line.unit_cost;
            stock.standard_labour = stock.standard_ohead = stock.std_mat_cost = stock.standard_subcon = 0;
        }
        history_cost(context, line, stock, source, credit, work.image.unit_cost, move);
        history_ran = true;
        const ophead_row* h = context.header;
        const std::string date = h ? text_of(h->date_despatched, sizeof h->date_despatched) : "";
        const std::string account = h ? text_of(h->customer, sizeof h->customer) : "";
        const std::string description = h ? text_of(h->address1, sizeof h->address1) : "";
        const bool component = !blank(line.bundle_link, sizeof line.bundle_link);
        double wanted = qty, issued = 0;
        // Whether the line's pass had written before this issue (the old
        // product given its stock back): one that had not gives a short
        // issue back before the clerk is asked again.
        const bool pass_wrote = dbi_idle_holds_writes();
        for (;;) {
            char mode[4] = "op";
            char memo_text[16] = {};
            if (h) std::snprintf(memo_text, sizeof memo_text, "%s", text_of(h->date_entered, 9).c_str());
            int failure = 0;
            issued += fifo_issue(kind, mode, handle, stock, wanted, date.c_str(), account.c_str(), key.c_str(),
                                 narrative.c_str(), description.c_str(), "", memo_text, "", &failure, work.project,
                                 move);
            issued = pellround(issued, dp, 0);
            if (issued == 0 && IsProjectInstalled(514) && free_of_charge) free_of_charge(context, work, product);
            if (failure && lists) return refuse(context, work, "stock_locked", product.stock_key);
            if (!component || !differs(issued, qty)) break;
            // A bundle component is issued in full or not at all.
            if (!pass_wrote && !amend_cost && !using_da0651() && user_present()) {
                if (!short_given_back(context, work, product, "must_fully_despatch")) return REFUSED;
                wanted = qty;
                issued = 0;
                move = stock_movement{};
                history_cost(context, line, stock, source, credit, work.image.unit_cost, move);
                continue;
            }
            if (short_refused(context, work, "must_fully_despatch", product.stock_key)) return REFUSED;
            wanted = qty - issued;
        }
        qty = issued;
        if (amend_cost && !queue) {
            stock.standard_cost = kept_cost[0];
            stock.standard_labour = kept_cost[1];
            stock.standard_ohead = kept_cost[2];
            stock.std_mat_cost = kept_cost[3];
            stock.standard_subcon = kept_cost[4];
            if (ARewrite(handle, &stock, sizeof stock, 1) < 0) op_stock_error_exit(errcode);
        }
    }
    const int result = log_demand(context, work, product, key, work.ask_switch, qty, dp, preset);
    if (qty != 0 || amend_cost) {
        const double u = context.stock_cost ? stock.standard_cost
                                            : (qty != 0 ? oi_cost_elements_sum(context.cost_letters, move) / qty : 0);
        if (!amend_cost)
            cost = cost_sources ? cost_of_sales(context, source, u, history_ran, move.cos)
                                : to_order_currency(context, u);
    }
    if (qty == 0 && !amend_cost) cost = 0;
    dbi_unlock(handle, 0);
    return result;
}

int oi_line_stock_receive(order_entry_context& context, line_entry_work& work, product_work& product, double& qty,
                          double cost, int ask_switch, const char* stock_key) {
    const int dp = read_for_move(context, product, stock_key);
    stock_row& stock = product.stock;
    const int handle = context.handles->stock;
    qty = pellround(qty, dp, 0);
    if (qty == 0) return -1;
    const bool credit = (context.mode & MODE_CREDIT) != 0;
    const bool lists = using_da0651() != 0;
    const bool same_key = std::strncmp(product.stock_key, work.image.stock_key, 22) == 0;
    int preset = 0;
    if (lists && same_key)
        preset = oi_stock_return_choice(qty, work.update_switch, demand_letter(context), work.ask_switch, credit ? -1 : 0,
                                        stock);
    stock_settings& s = settings_of(context);
    const bool queue = s.lifo_fifo == 'L' || s.lifo_fifo == 'F';
    const double unit = using_project("DA0398", 0) ? cost_by_cost_type(&stock, context.cost_letters, ' ')
                                                    : to_base(context, cost);
    stock_movement move;
    move.value = unit;
    if (credit && queue) {
        move.value = qty * unit;
        move.labour = move.overhead = move.outwork = 0;
    } else {
        op_scale_line(&stock, qty, &s, &move);
    }
    const std::string narrative = narrative_of(credit ? "customer_return" : "sale_reverse");
    const char kind = credit ? 'R' : 'V';
    const double saved[4] = {move.value, move.labour, move.overhead, move.outwork};
    opdet_row& line = work.line;
    const std::string key = line_key_or_next(context, work);

    if (context.stock_update == -1) {
        history_cost(context, line, stock, cost_source{}, true, credit ? line.unit_cost : work.image.unit_cost,
                     move);
        const ophead_row* h = context.header;
        const bool batch_returns = syskey_yes("STBATCHRET", "00") != 0;
        const std::string reference = batch_returns ? key : order_number(context);
        if (!batch_returns && IsProjectInstalled(702)) {
            char kept[64];
            std::snprintf(kept, sizeof kept, "%s", key.c_str());
            fifo_saved_key(2, kept);
        }
        char reservation[21] = {};
        if (using_pr_da0558() && !blank(work.project, sizeof work.project)) {
            const std::string project(rtrim(field_text(work.project)));
            if (poplist_keys({fmsg("return_to_res", project)}, {1, 9}) == 9)
                std::snprintf(reservation, sizeof reservation, "%s", project.c_str());
        }
        const std::string date = h ? text_of(h->date_despatched, sizeof h->date_despatched) : "";
        const std::string credited = text_of(line.credited_order, sizeof line.credited_order);
        const std::string description = h ? text_of(h->address1, sizeof h->address1) : "";
        stque_row layer{};
        const bool from_layer = credited_layer(context, work, key, layer);
        const std::string best_before = text_of(layer.bestbefore_date, sizeof layer.bestbefore_date);
        const std::string sell_by = text_of(layer.sellby_date, sizeof layer.sellby_date);
        const std::string serial = text_of(layer.serial_number, sizeof layer.serial_number);
        for (;;) {
            fifo_receipt_args args;
            args.receipt_date = date.c_str();
            args.source_ref = credited.c_str();
            std::snprintf(args.batch, sizeof args.batch, "%s", reference.c_str());
            args.history_type = narrative.c_str();
            args.description = description.c_str();
            if (from_layer) {
                // The goods go back with the details they left with.
                field_set(args.bin, text_of(layer.bin, sizeof layer.bin));
                field_set(args.lot, text_of(layer.lot_number, sizeof layer.lot_number));
                field_set(args.expiry, text_of(layer.expiry_date, sizeof layer.expiry_date));
                field_set(args.passed, text_of(layer.passed, sizeof layer.passed));
                field_set(args.inspector, text_of(layer.inspector, sizeof layer.inspector));
                field_set(args.inspection_date, text_of(layer.inspection_date, sizeof layer.inspection_date));
                field_set(args.certificate, text_of(layer.certificate, sizeof layer.certificate));
                args.best_before = best_before.c_str();
                args.sell_by = sell_by.c_str();
                args.serial = serial.c_str();
            } else {
                std::snprintf(args.bin, sizeof args.bin, "%.10s", stock.standard_bin);
            }
            args.project = reservation;
            char mode[4] = "op";
            const double received = pellround(fifo_in(kind, mode, handle, stock, qty, args, move), dp, 0);
            if (args.error_flag && lists) return refuse(context, work, "stock_locked", product.stock_key);
            if (received != 0) {
                qty = received;
                break;
            }
            if (short_refused(context, work, "must_ent_bin", product.stock_key)) return REFUSED;
            move.value = saved[0];
            move.labour = saved[1];
            move.overhead = saved[2];
            move.outwork = saved[3];
        }
    } else if (lists && relock_for_lists(context, product) == REFUSED) {
        return REFUSED;
    }
    const int kept_ask = work.ask_switch;
    if (!same_key && (context.mode & MODE_INVOICE)) work.ask_switch = ask_switch;
    log_demand(context, work, product, key, work.ask_switch, -qty, dp, preset);
    work.ask_switch = kept_ask;
    dbi_unlock(handle, 0);
    return -1;
}

int oi_direct_entry_movement(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    const line_image& image = work.image;
    const bool credit = (context.mode & MODE_CREDIT) != 0;
    const bool batch_returns = syskey_yes("STBATCHRET", "00") != 0;
    char new_key[LINE_STOCK_KEY_SIZE];
    stock_key(new_key, field_text(line.warehouse), field_text(line.product));
    const std::string line_key(field_text(line.line_key, 14));
    const bool moves_stock = (product.kind & 2) != 0;

    if (work.amend && std::strncmp(new_key, image.stock_key, 22) != 0) {
        // The product changed: the new one moves the whole quantity, the old
        // one gets back what it had moved.
        int first = 0;
        if (moves_stock && !value_unit(line.unit)) {
            double moved = line.despatched_qty, moved_cost = line.unit_cost;
            int answer;
            if (credit) {
                answer = oi_line_stock_receive(context, work, product, moved, moved_cost, 0, new_key);
            } else {
                if (!batch_returns && !oi_memo_delete(line_key.c_str())) return 0;
                work.ask_switch = 0;
                answer = oi_line_stock_issue(context, work, product, moved, moved_cost, new_key);
            }
            if (answer == REFUSED) return 0;
            first = answer;
            if (differs(moved, line.despatched_qty)) set_line_qty(context, line, moved);
            if (differs(moved_cost, line.unit_cost)) set_line_cost(context, line, moved_cost);
        }
        if (image.line_type[0] == 'P' && !value_unit(image.unit)) {
            double back = image.second_qty, back_cost = image.unit_cost;
            int answer;
            if (credit) {
                answer = oi_line_stock_issue(context, work, product, back, back_cost, image.stock_key);
            } else {
                work.ask_switch = -1;
                answer = oi_line_stock_receive(context, work, product, back, back_cost, first, image.stock_key);
            }
            if (answer == REFUSED) return 0;
        }
        return -1;
    }

    if (!moves_stock) return -1;
    double now = value_unit(line.unit) ? 0 : line.despatched_qty;
    double before = value_unit(image.unit) ? 0 : image.second_qty;
    const bool returns_coded = (IsProjectInstalled(611) || switch_on("using_da0263")) &&
                               (context.mode & MODE_UPDATES_STOCK);
    if (returns_coded) {
        now = work.line_x.update_stk[0] == 'n' ? 0 : line.despatched_qty;
        before = image.return_code[0] == 'n' ? 0 : image.second_qty;
    }
    if (now - before > 0) {
        double r = now - before, r_cost = line.unit_cost;
        int answer;
        if (credit) {
            answer = oi_line_stock_receive(context, work, product, r, r_cost, 0, new_key);
        } else {
            work.ask_switch = 0;
            answer = oi_line_stock_issue(context, work, product, r, r_cost, new_key);
        }
        if (answer == REFUSED) return 0;
        if (differs(line.despatched_qty, before + r)) set_line_qty(context, line, before + r);
        if (differs(r_cost, line.unit_cost)) set_line_cost(context, line, r_cost);
    } else if (now - before < 0) {
        double r = before - now, r_cost = line.unit_cost;
        int answer;
        if (credit) {
            answer = oi_line_stock_issue(context, work, product, r, r_cost, new_key);
        } else {
            work.ask_switch = -1;
            if (!batch_returns && !oi_memo_consume(line_key.c_str(), r)) return 0;
            answer = oi_line_stock_receive(context, work, product, r, r_cost, work.ask_switch, new_key);
        }
        if (answer == REFUSED) return 0;
        const double target = image.second_qty - r;
        if (differs(line.despatched_qty, target) && !value_unit(line.unit)) {
            const bool keep = returns_coded && work.line_x.update_stk[0] == 'n';
            if (!keep) set_line_qty(context, line, target);
        }
        if (differs(r_cost, line.unit_cost)) set_line_cost(context, line, r_cost);
    }
    return -1;
}
