// The reversal of an order line's stock effects, by mode: release, take
// up, the direct-entry issue and receipt of an erased line, taking off the
// line's quantities and the before-values of an amended line.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/order_stock/order_stock_internal.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/stock/updates/updlist.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_idle.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/sales_orders.h"

using namespace order_stock_detail;

namespace {

constexpr int MODE_CREDIT_NOTE = 0x8;

// What every mode of one call works with.
struct reversal {
    order_entry_context& context;
    line_entry_work& work;
    product_work& product;
    opdet_row& line;
    const line_image& image;
    stock_row& stock;
    int handle;
    int dp;
    bool lists;       // deferred update lists are in use
    bool component;   // the line is a bundle component
    bool forward;     // the order is a forward order
    char queue;       // 'L', 'F' or 0
    int stock_switch;
};

std::string header_text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

char demand_setting(const order_entry_context& context) {
    return context.demand_update && context.demand_update[0] ? context.demand_update[0] : 'A';
}

int stock_period(const order_entry_context& context) {
    return context.settings ? context.settings->stock_period : st_settings().stock_period;
}

// Logs (and, as answered, applies) a demand change of the line.
int log_demand(reversal& r, const std::string& key, int ask, int update, double change, int credit, int preset) {
    const ophead_row* header = r.context.header;
    const std::string due = header ? header_text(header->date_required, sizeof header->date_required) : "";
    return op_demand_change_prompt(key.c_str(), r.handle, r.stock, stock_period(r.context), ask, update, change, r.dp,
                                   demand_setting(r.context), due.c_str(), credit,
                                   static_cast<const long*>(r.context.period_dates), preset);
}

// The line's key: its own, or for a new line the key of the next number.
std::string line_key_or_next(reversal& r) {
    if (r.work.amend) return line_key_text(r.line);
    const std::string number = r.context.header ? header_text(r.context.header->order_number, 11) : "";
    char key[OPDET_KEY_SIZE + 8] = {};
    std::snprintf(key, sizeof key, "%-10.10s%4d", number.c_str(), r.work.last_line + 1);
    std::snprintf(r.work.line_key, sizeof r.work.line_key, "%s", key);
    return key;
}

std::string allocation_reference(const opdet_row& line) {
    char ref[ALLOC_REF_LENGTH + 1] = {};
    fifo_order_ref(ref, 'S', line_key_text(line).c_str());
    return ref;
}

// Changes of the stock record in memory, each rounded, with the
// correction of an allocation below 0.
void add_allocated(reversal& r, double change, int step) {
    const double after = pellround(r.stock.allocated_qty + change, r.dp);
    alloc_trace(r.stock, step, 1, r.stock.allocated_qty, after);
    r.stock.allocated_qty = after;
    oi_correct_neg_alloc(r.stock);
}
void add_back_ordered(reversal& r, double change) {
    r.stock.back_order_qty = pellround(r.stock.back_order_qty + change, r.dp);
}
void add_forward(reversal& r, double change) {
    r.stock.forward_order_qty = pellround(r.stock.forward_order_qty + change, r.dp);
}

// The refusal of a movement under deferred update lists: the line's
// transaction is given up and a new one begun, the header locked again,
// the reason shown (when given). -2.
int refuse_and_restart(reversal& r, const char* message, const std::string& text) {
    if (dbi_intrans()) dbi_abortx();
    dbi_beginx();
    oi_relock_order_line(r.context, r.work);
    if (message) fpopmsg(message, text);
    return OI_REVERSE_RESTART;
}

// A movement that fell short: under deferred update lists, or in a run
// without pop-ups, it is refused at once (the transaction begun again, the
// header relocked, the message shown). Otherwise the clerk is told and the
// movement is tried again on any key but F1, which refuses it the same
// way. True when refused.
bool refused_again(reversal& r, const char* message, const std::string& text) {
    if (r.lists || alloc_unattended()) {
        refuse_and_restart(r, message, text);
        return true;
    }
    if (fpopmsg(message, text) != 1) return false;
    refuse_and_restart(r, nullptr, text);
    return true;
}

// ---------------------------------------------------------------- modes

int release_line(reversal& r) {
    const bool back = r.line.line_state[0] == 'B';
    const double q = back || r.forward ? r.line.ordered_qty : r.line.allocated_qty;
    log_demand(r, line_key_text(r.line), r.work.ask_switch, r.work.update_switch, -q, 0, 0);
    if (r.queue && r.line.allocated_qty > 0)
        fifo_auto_return(allocation_reference(r.line).c_str(), "op", r.stock, 0, r.line.allocated_qty, "", "", -1,
                         -1);
    return OI_REVERSE_DONE;
}

int take_up_line(reversal& r) {
    opdet_row& line = r.line;
    const bool partly = r.product.partly_despatched == -1;
    const bool loaded = r.work.amend != 0;
    const bool key_changed = std::strncmp(r.product.stock_key, r.image.stock_key, STOCK_KEY_CHARS) != 0;
    const std::string order_number = r.context.header ? header_text(r.context.header->order_number, 11) : "";
    if (!r.lists || r.component) {
        const double q = line.allocated_qty - line.despatched_qty;
        if (r.queue && line.allocated_qty > 0) {
            fkeys("");
            const std::string due =
                r.context.header ? header_text(r.context.header->date_required, sizeof r.context.header->date_required)
                                 : "";
            const alloc_give_way_to_caller told_here;
            if (oi_line_queue_allocate(line, r.stock, order_number.c_str(), r.handle, r.work.amend, r.work.last_line,
                                       q, r.image.second_qty, r.product.stock_key, r.image.stock_key,
                                       due.c_str()) == ROW_GIVEN_WAY) {
                // The line's pass went back with the allocation's writes, so
                // that another writer could go first: the clerk accepts the
                // line again.
                refuse_and_restart(r, "line_stock_locked", std::string(rtrim(stock_row_key(r.stock))));
                return OI_REVERSE_REFUSED;
            }
        } else if (r.queue && line.allocated_qty == 0 && r.image.second_qty > 0) {
            fifo_auto_return(allocation_reference(line).c_str(), "op", r.stock, 0, r.image.second_qty, "", "", -1,
                             -1);
        }
        if (!partly) {
            if (r.forward) {
                if (r.lists && r.component)
                    updlist_add_totals(&r.stock, line.ordered_qty, 0, 0, 0, r.dp);
                else
                    add_forward(r, line.ordered_qty);
            } else {
                const bool back = line.line_state[0] == 'B';
                if (back) {
                    const double change = line.ordered_qty - line.allocated_qty;
                    if (r.lists && r.component) {
                        if (qty_differs_at(line.ordered_qty, r.image.ordered_qty, r.dp) ||
                            qty_differs_at(line.allocated_qty, r.image.second_qty, r.dp))
                            updlist_add_values(&r.stock, 0, change, 0);
                    } else {
                        add_back_ordered(r, change);
                    }
                }
                if (!r.component && line.allocated_qty > 0) add_allocated(r, line.allocated_qty, back ? 5 : 6);
            }
        }
    } else {
        const double q = line.ordered_qty - (loaded && !key_changed ? r.image.ordered_qty : 0);
        const char setting = demand_setting(r.context);
        if (!partly && line.line_type[0] == 'P' && r.stock_switch == -1 && loaded &&
            (line.ordered_qty < r.image.ordered_qty || key_changed) && q != 0 && setting != 'U' && setting != 'N') {
            const std::string held(rtrim(std::string_view(r.product.stock_key)));
            r.work.preset_answer = static_cast<char>(poplist_keys({fmsg("list_48", held)}, {4, 8}));
        }
        if (!oi_line_stock_quantities(r.context, r.work, r.product)) return OI_REVERSE_REFUSED;
    }
    if (partly) return OI_REVERSE_DONE;

    if (line.line_type[0] == 'P' && r.stock_switch == -1) {
        r.work.ask_switch = loaded && (line.ordered_qty < r.image.ordered_qty || key_changed) ? -1 : 0;
        const std::string key = line_key_or_next(r);
        const double q = loaded && !key_changed ? line.ordered_qty - r.image.ordered_qty : line.ordered_qty;
        r.work.update_switch = log_demand(r, key, r.work.ask_switch, -1, q, 0, r.work.preset_answer);
    }
    if (!(r.lists && r.component)) {
        const int status = stock_rewrite(r.handle, r.stock);
        if (status < 0) stock_error_end(status);
    }
    return OI_REVERSE_DONE;
}

// The narrative of a movement: the first 4 characters of the message text.
std::string narrative_of(const char* key) { return fmsg(key).substr(0, 4); }

// The stock record read again with lock for a line that moves no stock
// under deferred update lists.
int reread_for_lists(reversal& r) {
    const int status = stock_read_locked(r.handle, line_stock_key(r.line), r.stock, nullptr, false);
    if (status == LOCKED) {
        fpopmsg("stock_locked", std::string(rtrim(stock_row_key(r.stock))));
        return OI_REVERSE_RESTART;
    }
    if (status < 0) stock_error_end(status);
    return OI_REVERSE_DONE;
}

// Records the cost of sales of the line in the stock history (DA0398):
// the cost-of-sale block of its movement.
void history_cost(reversal& r, stock_movement& move) {
    if (!using_project("DA0398", 0) || !r.context.header) return;
    const char* currency = r.context.currency ? r.context.currency->code : "";
    OPStockHistoryCOS(r.context.header, r.line.warehouse, "", nullptr, &r.stock, opc_cost_date(r.context.header),
                      currency, 1, r.line.unit_cost, move.cos);
}

// A bundle component's short issue, in a pass that had written nothing
// before it: what the issue wrote goes back (the transaction begun again,
// the header relocked) before the clerk is told, so that no write of the
// company waits for his key. Any key but F1 tries the whole issue again
// on the stock record read again with lock: true. F1 refuses it: false.
bool short_issue_given_back(reversal& r, const std::string& stock_text) {
    refuse_and_restart(r, nullptr, stock_text);
    if (fpopmsg("must_fully_despatch", stock_text) == 1) return false;
    const std::string key(stock_row_key(r.stock));
    const int status = stock_read_locked(r.handle, key, r.stock, nullptr, true);
    if (status < 0) stock_error_end(status);
    return true;
}

int reissue_credit_line(reversal& r) {
    double q = r.line.despatched_qty;
    const std::string key = line_key_text(r.line);
    const std::string stock_text(rtrim(stock_row_key(r.stock)));
    int preset = 0;
    if (r.lists)
        preset = oi_stock_return_choice(q, r.work.update_switch, demand_setting(r.context), r.work.ask_switch, -1,
                                        r.stock);
    const std::string narrative = narrative_of("credit_note_reverse");
    if (r.context.stock_update == -1) {
        stock_movement move;
        history_cost(r, move);
        const ophead_row* h = r.context.header;
        const std::string date = h ? header_text(h->date_despatched, sizeof h->date_despatched) : "";
        const std::string account = h ? header_text(h->customer, sizeof h->customer) : "";
        const std::string description = h ? header_text(h->address1, sizeof h->address1) : "";
        double wanted = q;
        double issued = 0;
        // Whether the line's pass had written before this issue: one that had
        // not gives a short issue back before the clerk is asked again.
        const bool pass_wrote = dbi_idle_holds_writes();
        for (;;) {
            char mode[4] = "op";
            char memo_text[16] = {};
            if (h) std::snprintf(memo_text, sizeof memo_text, "%s", header_text(h->date_entered, 9).c_str());
            int failure = 0;
            issued += fifo_issue('R', mode, r.handle, r.stock, wanted, date.c_str(), account.c_str(), key.c_str(),
                                 narrative.c_str(), description.c_str(), "", memo_text, "", &failure,
                                 r.work.project, move);
            // The issue could not write the stock record and gave up the
            // transaction: the line's transaction is begun again.
            if (failure) return refuse_and_restart(r, "stock_locked", stock_text);
            if (!r.component || !qty_differs(issued, q)) break;
            // A bundle component is issued in full or not at all.
            if (!pass_wrote && !r.lists && !alloc_unattended()) {
                if (!short_issue_given_back(r, stock_text)) return OI_REVERSE_RESTART;
                wanted = q;
                issued = 0;
                move = stock_movement{};
                history_cost(r, move);
                continue;
            }
            if (refused_again(r, "must_fully_despatch", stock_text)) return OI_REVERSE_RESTART;
            wanted = q - issued;
        }
        q = pellround(issued, r.dp);
    } else if (r.lists) {
        const int status = reread_for_lists(r);
        if (status != OI_REVERSE_DONE) return status;
    }
    log_demand(r, key, r.work.ask_switch, r.work.update_switch, q, (r.context.mode & MODE_CREDIT_NOTE) ? 1 : 0,
               preset);
    dbi_unlock(r.handle, 0);
    return OI_REVERSE_DONE;
}

// The unit cost of the receipt of an erased invoice line in the base
// currency.
double receipt_unit_cost(reversal& r) {
    const double c = r.line.unit_cost;
    if (using_project("DA0398", 0)) {
        const char* letters = r.context.cost_letters;
        return cost_by_cost_type(&r.stock, letters, ' ');
    }
    const order_currency* currency = r.context.currency;
    if (!currency || blank_text(currency->code, sizeof currency->code)) return c;
    double rate = currency->rate == 0 ? 1.0 : currency->rate;
    if (using_project("DA0659", 0)) {
        rate_record record{};
        std::snprintf(record.target, sizeof record.target, "%s", currency->code);
        record.rate = rate;
        record.op[0] = currency->op[0] == '/' ? '/' : '*';
        return curr_apply_rate(c, &record, -2);
    }
    return currency->op[0] == '/' ? c / rate : c * rate;
}

int receive_invoice_line(reversal& r) {
    double q = r.line.despatched_qty;
    const std::string key = line_key_text(r.line);
    const std::string stock_text(rtrim(stock_row_key(r.stock)));
    int preset = 0;
    if (r.lists)
        preset = oi_stock_return_choice(q, r.work.update_switch, demand_setting(r.context), r.work.ask_switch, 0,
                                        r.stock);
    const stock_settings& settings = r.context.settings ? *r.context.settings : st_settings();
    stock_movement move;
    move.value = receipt_unit_cost(r);
    op_scale_line(&r.stock, q, &settings, &move);
    const double saved[4] = {move.value, move.labour, move.overhead, move.outwork};
    const std::string narrative = narrative_of("sale_reverse");

    if (r.context.stock_update == -1) {
        history_cost(r, move);
        const ophead_row* h = r.context.header;
        const std::string number = h ? header_text(h->order_number, 11) : "";
        const std::string reference = syskey_yes("STBATCHRET", "00") ? key : number;
        char reservation[21] = {};
        if (using_pr_da0558() && !blank_text(r.work.project, sizeof r.work.project)) {
            const std::string project(rtrim(field_text(r.work.project)));
            if (poplist_keys({fmsg("return_to_res", project)}, {1, 9}) == 9)
                std::snprintf(reservation, sizeof reservation, "%s", project.c_str());
        }
        const std::string date = h ? header_text(h->date_despatched, sizeof h->date_despatched) : "";
        const std::string credited(rtrim(field_text(r.line.credited_order)));
        const std::string description = h ? header_text(h->address1, sizeof h->address1) : "";
        for (;;) {
            fifo_receipt_args args;
            args.receipt_date = date.c_str();
            args.source_ref = credited.c_str();
            std::snprintf(args.batch, sizeof args.batch, "%s", reference.c_str());
            args.history_type = narrative.c_str();
            args.description = description.c_str();
            std::snprintf(args.bin, sizeof args.bin, "%.10s", r.stock.standard_bin);
            args.project = reservation;
            char mode[4] = "op";
            const double received = pellround(fifo_in('V', mode, r.handle, r.stock, q, args, move), r.dp);
            // The receipt could not write the stock record and gave up the
            // transaction: the line's transaction is begun again.
            if (args.error_flag) return refuse_and_restart(r, "stock_locked", stock_text);
            if (received != 0) {
                q = received;
                break;
            }
            if (refused_again(r, "must_ent_bin", stock_text)) return OI_REVERSE_RESTART;
            move.value = saved[0];
            move.labour = saved[1];
            move.overhead = saved[2];
            move.outwork = saved[3];
        }
    } else if (r.lists) {
        const int status = reread_for_lists(r);
        if (status != OI_REVERSE_DONE) return status;
    }
    const std::string log_key = line_key_or_next(r);
    log_demand(r, log_key, -1, r.work.update_switch, -q, (r.context.mode & MODE_CREDIT_NOTE) ? 1 : 0, preset);
    dbi_unlock(r.handle, 0);
    return OI_REVERSE_DONE;
}

int take_off_line(reversal& r) {
    const opdet_row& line = r.line;
    const bool to_list = r.lists && updlist_active();
    if (r.forward) {
        if (to_list)
            updlist_add_totals(&r.stock, -line.ordered_qty, 0, 0, 0, r.dp);
        else
            add_forward(r, -line.ordered_qty);
        return OI_REVERSE_DONE;
    }
    if (line.line_state[0] == 'B') {
        const double back = line.ordered_qty - line.allocated_qty;
        if (to_list)
            updlist_add_values(&r.stock, 0, -back, 0);
        else
            add_back_ordered(r, -back);
        if (line.allocated_qty > 0) {
            if (to_list)
                updlist_add_values(&r.stock, -line.allocated_qty, 0, 0);
            else
                add_allocated(r, -line.allocated_qty, 3);
        }
        return OI_REVERSE_DONE;
    }
    if (to_list)
        updlist_add_values(&r.stock, -line.allocated_qty, 0, 0);
    else
        add_allocated(r, -line.allocated_qty, 4);
    return OI_REVERSE_DONE;
}

int take_off_image(reversal& r) {
    const line_image& image = r.image;
    const bool list_component = r.lists && r.component;
    if (r.forward) {
        if (list_component)
            updlist_add_totals(&r.stock, -image.ordered_qty, 0, 0, 0, r.dp);
        else
            add_forward(r, -image.ordered_qty);
    } else if (image.line_state[0] == 'B') {
        const double change = image.second_qty - image.ordered_qty;
        if (list_component) {
            if (qty_differs_at(image.second_qty, r.line.allocated_qty, r.dp) ||
                qty_differs_at(image.ordered_qty, r.line.ordered_qty, r.dp))
                updlist_add_values(&r.stock, 0, change, 0);
        } else {
            add_back_ordered(r, change);
        }
        if (image.second_qty > 0 && !r.component) add_allocated(r, -image.second_qty, 1);
    } else if (!r.component) {
        if (r.lists && updlist_active()) updlist_add_values(&r.stock, -pellround(image.second_qty, r.dp), 0, 0);
        add_allocated(r, -image.second_qty, 2);
    }
    if (r.line.line_type[0] == 'P' && r.stock_switch == -1 &&
        std::strncmp(r.product.stock_key, image.stock_key, STOCK_KEY_CHARS) != 0)
        log_demand(r, line_key_text(r.line), 0, r.work.update_switch, -image.ordered_qty, 0, 0);
    return OI_REVERSE_DONE;
}

}  // namespace

int oi_reverse_line(order_entry_context& context, line_entry_work& work, product_work& product, int mode) {
    if (bundle_header(work.line) || mode < 1 || mode > 6) return OI_REVERSE_DONE;
    reversal r{context,
               work,
               product,
               work.line,
               work.image,
               product.stock,
               context.handles ? context.handles->stock : -1,
               order_qty_dp(context),
               updlist_enabled() != 0,
               bundle_component(work.line),
               forward_order(context),
               queue_rule(context),
               context.stock_installed ? *context.stock_installed : 0};
    switch (mode) {
    case 1: return release_line(r);
    case 2: return take_up_line(r);
    case 3: return reissue_credit_line(r);
    case 4: return receive_invoice_line(r);
    case 5: return take_off_line(r);
    default: return take_off_image(r);
    }
}
