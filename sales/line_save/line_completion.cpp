// Completion of an order line: the values that follow from the entered
// fields, the save, the line's share of the running totals, the header
// status from the back-order lines, the commit point of the stock queue and
// the stock side of an amended product line.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/orders/line_values/line_values.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_status/order_status.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/allocation_enquiry/allocation_enquiry.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/supersession/supersession.h"
#include "common/stock/units/units.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/env.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_price/line_price.h"
#include "sales/line_price/price_support.h"
#include "sales/line_save/line_save.h"
#include "sales/line_save/line_save_internal.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

order_totals& totals_of(order_entry_context& context) {
    static order_totals none;
    return context.totals ? *reinterpret_cast<order_totals*>(context.totals) : none;
}

int qty_decimals(const order_entry_context& context) {
    if (context.formats) return context.formats->qty_dp;
    return context.decimals ? context.decimals->qty_dp : st_settings().qty_dp;
}

int currency_decimals(const order_entry_context& context) {
    if (context.formats) return context.formats->currency_dp;
    return context.decimals ? context.decimals->currency_dp : 2;
}

const char* currency_format(const order_entry_context& context) {
    if (context.formats) return context.formats->currency_format;
    return context.decimals ? context.decimals->currency_format : "%20.2f";
}

const char* value_format(const order_entry_context& context) {
    if (context.formats) return context.formats->value_format;
    return context.decimals ? context.decimals->value_format : "%20.2f";
}

// The decimals line values round to: the currency's where line values use
// the currency decimals, else the value decimals.
int value_decimals(const order_entry_context& context) {
    if (context.formats) return oi_value_decimals(*context.formats);
    if (!context.decimals) return 2;
    return syskey_yes("OPCURECDEC", "00") ? context.decimals->currency_dp : context.decimals->value_dp;
}

bool standard_or_quotation(const order_entry_context& context) {
    return (context.mode & (OPMODE_STANDARD | OPMODE_QUOTATION)) != 0;
}

bool blank(std::string_view text) { return rtrim(text).empty(); }

// The row of the current line as it stands on file, kept before the save
// replaces it: its amounts are the ones that leave the totals.
void hold_stored_line(order_entry_context& context, line_entry_work& work) {
    work.stored_line_held = 0;
    if (work.read_row == 0) return;
    errcode_kept kept;
    char order[OPHEAD_KEY_SIZE] = {};
    std::memcpy(order, work.line.line_key, OPHEAD_KEY_SIZE - 1);
    const int handle = context.handles && context.handles->line > 0 ? context.handles->line : -1;
    opdet_row row{};
    opdet_x x{};
    if (opdet_read(handle, order, opdet_line_number(work.line), 0, row, x)) {
        work.stored_line = row;
        work.stored_line_x = x;
        work.stored_line_held = 1;
        work.stored_line_legal = opdetl_row{};
        char key[OPDET_KEY_SIZE] = {};
        std::memcpy(key, row.line_key, OPDET_KEY_SIZE - 1);
        lp_record_read(LP_READ_EQUAL, 1, key, 0, &work.stored_line_legal, LP_ORDER_LINE);
    }
}

// The part of a line's value that is legal-paper tax (legal papers naming
// a document type), 0 for bundle component lines.
double legal_tax_of(const opdet_row& line, const opdetl_row& legal) {
    if (!using_legal_paper_doc()) return 0;
    return value_unless_b_line(&line, legal.icms_value - legal.icms_discount);
}

// The before-values of the amended line as a row: the stored row where it
// was held, its figures overlaid by the line image the loader took.
opdet_row old_line(const line_entry_work& work) {
    opdet_row old = work.stored_line_held ? work.stored_line : opdet_row{};
    std::memcpy(old.line_type, work.image.line_type, sizeof work.image.line_type);
    std::memcpy(old.line_state, work.image.line_state, sizeof work.image.line_state);
    old.ordered_qty = work.image.ordered_qty;
    old.unit_cost = work.image.unit_cost;
    old.net_value = work.image.line_value;
    field_set(old.bundle_link, field_text(work.image.bundle_link));
    // While the old values leave, a line whose own link is blank counts
    // with the link the image holds.
    if (blank(field_text(old.bundle_link))) field_set(old.bundle_link, field_text(work.line.bundle_link));
    return old;
}

double gross_of(const opdet_row& line, const opdet_x& x) {
    double gross = line.net_value + line.vat_amount + line.second_vat_amount;
    if (using_legal_paper_india()) gross += x.excise_amount;
    return gross;
}

// The volume of qty of the line's product (with volumes in use), read
// through a handle of its own so that the held stock record keeps its
// place.
double line_volume(const opdet_row& line, double qty) {
    if (!using_da0450()) return 0;
    errcode_kept kept;
    const int handle = FileOpen(STOCK_FILE, 4);
    const double volume = oi_product_volume(nullptr, handle, std::string(field_text(line.warehouse)).c_str(),
                                            std::string(field_text(line.product)).c_str());
    return value_unless_b_line(&line, volume * qty);
}

// A line held as amended whose old amounts count in the totals.
bool old_values_leave(const line_entry_work& work) { return work.read_row != 0 && work.image.line_type[0] != 'C'; }

void show_totals(order_entry_context& context) {
    order_totals& totals = totals_of(context);
    totals.margin = oi_margin_pct(totals, using_legal_paper_doc() ? 1 : 0);
    if (!context.header) return;
    oi_show_order_totals(totals, *context.header, context.margins, context.order_discount, currency_format(context),
                         currency_decimals(context));
}

// The status of the order from its back-order line count.
char status_for_count(char status, int count) {
    if (count > 0) {
        if (status == '2') return '3';
        if (status >= '5') return '4';
    } else {
        if (status == '3') return '2';
        if (status == '4') return '5';
    }
    return status;
}

// The line's texts on its row of the line form (direct invoice entry).
void show_row_texts(const order_entry_context& context, const line_entry_work& work) {
    if (work.current_row < 1 || work.current_row > 8 || work.display_off) return;
    errcode_kept kept;
    const opdet_row& line = work.line;
    const char* form = oi_line_form_name();
    const int row = work.current_row;
    const bool bundle = value_unless_b_line(&line, 1.0) == 0;
    // Where the clerk sees costs instead of prices, the value column holds
    // the line's cost.
    const bool costs = using_da0432() && work.cost_option == 'Y';
    const double shown = costs ? pellround(line.sell_despatched_qty * line.unit_cost, currency_decimals(context))
                               : line.net_value;
    char text[64];
    if (bundle) text[0] = '\0';
    else std::snprintf(text, sizeof text, currency_format(context), shown);
    putarray(form, "value", row, trim(text));
    putarray(form, "quantity", row, encnum(line.sell_despatched_qty, qty_decimals(context)));
    std::snprintf(text, sizeof text, value_format(context),
                  context.price_list_pricing ? line.net_price : line.sell_net_price);
    putarray(form, "price", row, trim(text));
    std::snprintf(text, sizeof text, "%-20.5f", line.unit_weight * line.despatched_qty);
    putarray(form, "weight", row, trim(text));
    if (context.margins) {
        std::snprintf(text, sizeof text, "%20.5f", line.margin_percent);
        putarray(form, "margin", row, trim(text));
    }
}

// Whether an opdet_batch_choices_after_lines lasts.
bool choices_after_lines = false;

// Whether an opdet_line_failure_later lasts, and the status of the failed
// store it keeps (0: none).
bool failure_later = false;
int failure_kept = 0;

// The failed store of the line itself, shown with its status, or kept for
// the caller to tell while an opdet_line_failure_later lasts.
void line_store_failed() {
    errcode_kept kept;
    if (failure_later) {
        failure_kept = errcode < 0 ? errcode : DBI_ERROR;
        return;
    }
    fpopmsg("line_write_failed", std::to_string(errcode));
}

// Ends the pass's transaction, committing it when commit is true (else
// aborting it), and begins a new one under a fresh lock of the header, the
// line's hold through the commit. The commit's status (-1 when aborted).
int commit_and_relock(order_entry_context& context, const line_entry_work& work, bool commit) {
    const int header_handle = context.handles && context.handles->header > 0 ? context.handles->header : -1;
    dbi_unlock(header_handle > 0 ? header_handle : FileOpen(OPHEAD_FILE, 1), 0);
    int committed = -1;
    if (commit)
        committed = dbi_commitx();
    else
        dbi_abortx();
    dbi_beginx();
    line_entry_work probe = work;
    probe.read_row = 0;  // only the header is read again here
    oi_relock_order_line(context, probe);
    return committed;
}

// The line whose batches the clerk chooses after the queue's commit point.
struct batch_line {
    order_entry_context* context;
    const line_entry_work* work;
};

// Stores what the clerk's last batch choice wrote, so that nothing stays
// written and uncommitted while he looks at the batches again: the line
// itself was stored at the commit point, and its queue allocations agree
// with it after each choice. A commit that fails is told; what it held is
// gone, and the screen shows what stands.
bool batch_choice_stored(void* data) {
    const batch_line& b = *static_cast<const batch_line*>(data);
    const int committed = commit_and_relock(*b.context, *b.work, true);
    if (committed >= 0) return true;
    errcode_kept kept;
    fpopmsg("batch_choice_not_stored", std::to_string(committed));
    return false;
}

// The commit point of the stock queue: the header is rewritten and the
// pass's transaction committed; a new one begins under a fresh header lock,
// in which the line is allocated from the queue, each of the clerk's batch
// choices stored as he makes it. The line stands once the pass is
// committed: an allocation whose store gave way to another writer is taken
// back whole and run again under a fresh lock, and one that still gives
// way after about a minute leaves the line as "allocate later" leaves it,
// which the clerk is told.
bool queue_commit_point(order_entry_context& context, line_entry_work& work, product_work& product) {
    ophead_row& header = *context.header;
    // A header that cannot be stored, or an order value that cannot reach
    // the customer's balance, sends the pass back as a failed commit does.
    const bool stored = opdet_header_store(context);
    if (commit_and_relock(context, work, stored) < 0) return false;
    opdet_row& line = work.line;
    char order[OPHEAD_KEY_SIZE] = {};
    std::snprintf(order, sizeof order, "%s", std::string(field_text(header.order_number)).c_str());
    batch_line held{&context, &work};
    const batch_choice_store choices{batch_choice_stored, &held};
    const alloc_give_way_to_caller rerun;
    for (int tries = 1;; ++tries) {
        const int allocated = oi_line_queue_allocate(
            line, product.stock, order, context.handles ? context.handles->stock : -1, work.read_row,
            work.last_line - 1, line.allocated_qty - line.despatched_qty, work.image.second_qty, product.stock_key,
            work.image.stock_key, std::string(field_text(header.date_required)).c_str(), &choices);
        if (allocated != ROW_GIVEN_WAY) return true;
        // The try's rows went back with its abort; the pause lets the
        // writer it gave way to take them first.
        commit_and_relock(context, work, false);
        if (tries >= ROW_LOCK_TRIES) break;
        lock_retry_pause();
    }
    errcode_kept kept;
    fpopmsg("queue_alloc_given_up", std::string(rtrim(field_text(line.line_key))));
    return true;
}

}  // namespace

bool opdet_apart_from_pass(order_entry_context& context, const std::function<void()>& work) {
    const int header_handle = context.handles && context.handles->header > 0 ? context.handles->header : -1;
    dbi_unlock(header_handle > 0 ? header_handle : FileOpen(OPHEAD_FILE, 1), 0);
    const int committed = dbi_commitx();
    work();
    dbi_beginx();
    auto probe = std::make_unique<line_entry_work>();
    probe->read_row = 0;  // only the header is read again here
    oi_relock_order_line(context, *probe);
    if (committed < 0) errcode = committed;
    return committed >= 0;
}

int opdet_pass_commit(order_entry_context& context, const line_entry_work& work, bool commit) {
    if (!commit) {
        commit_and_relock(context, work, false);
        return 0;
    }
    const bool stored = opdet_header_store(context);
    const int status = commit_and_relock(context, work, stored);
    return status < 0 ? status : 0;
}

bool opdet_header_totals(order_entry_context& context) {
    // The stock runs that complete lines keep no running totals.
    if (!context.header || !context.totals || !(context.mode & OPMODE_ORDER_ENTRY) ||
        (context.mode & OPMODE_STOCK_RUN))
        return true;
    errcode_kept kept;
    ophead_row& header = *context.header;
    oi_order_totals_put(header, context.totals);
    double* on_balance = context.value_on_balance;
    if (!on_balance || pellround(header.net_total - *on_balance, currency_decimals(context)) == 0) return true;
    slcust_row buffer{};
    int first = 0;
    const int handle = context.handles && context.handles->customer > 0 ? context.handles->customer : -1;
    const int status = oi_customer_balance_update(handle, &buffer, &header, &first, header.net_total, *on_balance,
                                                  context.statement_orders ? 1 : 0);
    if (status < 0 && status != MISSING) return false;
    *on_balance = header.net_total;
    return true;
}

bool opdet_header_store(order_entry_context& context) {
    if (!context.header) return true;
    if (!opdet_header_totals(context)) return false;
    errcode_kept kept;
    ophead_row& header = *context.header;
    const int handle = context.handles && context.handles->header > 0 ? context.handles->header : -1;
    // Without the header's extension block in the context, the stored one
    // is kept.
    ophead_x stored_x{};
    if (!context.header_x) {
        ophead_row stored{};
        ophead_read(handle, std::string(field_text(header.order_number)).c_str(), 1, stored, stored_x);
    }
    if (ophead_rewrite(handle, header, context.header_x ? *context.header_x : stored_x)) return true;
    fpopmsg("order_rewrite_failed", std::to_string(errcode));
    return false;
}

bool opdet_is_minus_zero(const char* text) {
    if (!text) return false;
    while (*text == ' ') ++text;
    if (*text != '-') return false;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ') ++end;
    return *end == '\0' && value == 0;
}

bool opdet_service_cost(opdet_row& line, const char* cost_text, int decimals) {
    if (line.line_type[0] != 'S') return false;
    // A cost typed as minus zero is stored as 0: a text left from another
    // line does not turn a cost of its own into the price.
    if (line.unit_cost == 0 && cost_text && *cost_text && opdet_is_minus_zero(cost_text)) {
        line.unit_cost = line.net_price;
    } else if (line.unit_cost < 0) {
        line.unit_cost = line.net_price * (1 + line.unit_cost / 100);
    } else {
        return false;
    }
    // The selling unit holds factor stock units ('*') or a factor-th of one.
    const double factor = line.unit_factor == 0 ? 1 : line.unit_factor;
    const double sell = line.unit_operator[0] == '/' ? line.unit_cost / factor : line.unit_cost * factor;
    line.sell_unit_cost = pellround(sell, decimals);
    return true;
}

void opdet_line_values(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    order_totals& totals = totals_of(context);
    const bool skip = (product.kind & LINE_KIND_COMMENT) || work.step_switch != 0;
    if (!skip) {
        lp_qty_basis(context, work, lp_type_invoice);
        order_tax_calc(&line.net_value, line.sell_despatched_qty, line.sell_net_price, &line,
                       currency_decimals(context), using_legal_paper_doc() ? &work.line_legal : nullptr,
                       context.legal_header, &work.line_x);
        opdet_service_cost(line, line_run().service_cost_text, value_decimals(context));
        line_margin_percent(&line, currency_decimals(context), nullptr, &work.line_x);
        totals.value += value_unless_b_line(&line, line.net_value);
        totals.gross += value_unless_b_line(&line, gross_of(line, work.line_x));
        totals.cost += value_unless_b_line(&line, line.despatched_qty * line.unit_cost);
        totals.weight += value_unless_b_line(&line, line.despatched_qty * line.unit_weight);
        totals.volume += line_volume(line, line.despatched_qty);
        totals.legal_tax += legal_tax_of(line, work.line_legal);
        show_row_texts(context, work);
    }
    if (old_values_leave(work)) {
        // The old line leaves on the basis it entered: its invoiced quantity.
        const opdet_row old = old_line(work);
        const double invoiced = work.image.second_qty;
        totals.value -= value_unless_b_line(&old, old.net_value);
        totals.gross -= value_unless_b_line(&old, gross_of(old, work.stored_line_x));
        totals.cost -= value_unless_b_line(&old, invoiced * old.unit_cost);
        totals.weight -= value_unless_b_line(&old, invoiced * old.unit_weight);
        totals.volume -= line_volume(old, invoiced);
        if (work.stored_line_held) totals.legal_tax -= legal_tax_of(old, work.stored_line_legal);
    }
    show_totals(context);
}

void opdet_line_totals(order_entry_context& context, line_entry_work& work, int kind) {
    opdet_row& line = work.line;
    order_totals& totals = totals_of(context);
    const int qdp = qty_decimals(context);
    const bool da0690 = using_da0690() != 0;
    int back_order_delta = 0;
    if (old_values_leave(work)) {
        const opdet_row old = old_line(work);
        const opdet_x& old_x = work.stored_line_x;
        totals.value -= value_unless_b_line(&old, old.net_value);
        totals.gross -= value_unless_b_line(&old, gross_of(old, old_x));
        totals.cost -= value_unless_b_line(&old, old.ordered_qty * old.unit_cost);
        totals.weight -= value_unless_b_line(&old, old.ordered_qty * old.unit_weight);
        totals.volume -= line_volume(old, old.ordered_qty);
        if (work.stored_line_held) totals.legal_tax -= legal_tax_of(old, work.stored_line_legal);
        totals.allocated = pellround(totals.allocated - work.image.second_qty, qdp);
        if (context.line_count) --*context.line_count;
        if (da0690 && work.stored_line_held) {
            totals.assessable -= old_x.assessable_value * old.ordered_qty;
            totals.surcharge -= old_x.surcharge * old.ordered_qty;
            totals.gross -= old_x.surcharge * old.ordered_qty;
        }
        if (work.image.line_state[0] == 'B') --back_order_delta;
    }
    const bool enters = !(kind & LINE_KIND_COMMENT) && work.step_switch == 0 && line.line_type[0] != 'D';
    if (enters) {
        totals.value += value_unless_b_line(&line, line.net_value);
        totals.gross += value_unless_b_line(&line, gross_of(line, work.line_x));
        totals.cost += value_unless_b_line(&line, line.ordered_qty * line.unit_cost);
        totals.weight += value_unless_b_line(&line, line.ordered_qty * line.unit_weight);
        totals.volume += line_volume(line, line.ordered_qty);
        totals.legal_tax += legal_tax_of(line, work.line_legal);
        totals.allocated = pellround(totals.allocated + line.allocated_qty, qdp);
        if (context.line_count) ++*context.line_count;
        if (da0690) {
            totals.assessable += work.line_x.assessable_value * line.ordered_qty;
            totals.surcharge += work.line_x.surcharge * line.ordered_qty;
            totals.gross += work.line_x.surcharge * line.ordered_qty;
        }
        if (line.line_state[0] == 'B') ++back_order_delta;
    }
    if (da0690 && context.header_x) {
        context.header_x->tot_assess_value = totals.assessable;
        context.header_x->tot_surcharge = totals.surcharge;
    }
    show_totals(context);
    if (standard_or_quotation(context) || !context.header) return;
    ophead_row& header = *context.header;
    int count = context.back_order_count ? *context.back_order_count : 0;
    count += back_order_delta;
    if (count < 0) count = 0;
    if (context.original_orders && !blank(field_text(header.derived_order))) count = 0;
    if (context.back_order_count) *context.back_order_count = count;
    header.status[0] = status_for_count(header.status[0], count);
    const opdet_save_services* services = opdet_save_services_of();
    if (context.original_orders && services && services->original_order_filed && header.status[0] > '4' &&
        header.status[0] != '9' &&
        services->original_order_filed(std::string(field_text(header.order_number)).c_str()))
        header.status[0] = '4';
    errcode_kept kept;
    op_status_text("main", header.status, context.mode, header.hold);
}

int opdet_finish_line(order_entry_context& context, line_entry_work& work, product_work& product) {
    const order_totals before = totals_of(context);
    hold_stored_line(context, work);
    opdet_line_values(context, work, product);
    if (!work.required_qty) {
        char key[OPDET_KEY_SIZE] = {};
        std::memcpy(key, work.line.line_key, OPDET_KEY_SIZE - 1);
        const bool linked = using_project("DA0514", 0) && opdeth_exists(key);
        if (!linked) {
            work.line.ordered_qty = work.line.despatched_qty;
            work.line.sell_ordered_qty = work.line.sell_despatched_qty;
        }
    }
    if (opdet_write_line(context, work, product)) return STEP_FINISHED;
    // Nothing of the line is stored: the totals it entered leave again.
    totals_of(context) = before;
    line_store_failed();
    show_totals(context);
    return STEP_BACK_TO_DETAILS;
}

namespace {

// What a line changes in the order, kept for a commit that fails.
struct order_marks {
    order_totals totals;
    char status = ' ';
    int lines = 0;
    int back_orders = 0;
    int last_line = 0;
};

order_marks marks_of(order_entry_context& context, const line_entry_work& work) {
    order_marks m;
    m.totals = totals_of(context);
    m.status = context.header ? context.header->status[0] : ' ';
    m.lines = context.line_count ? *context.line_count : 0;
    m.back_orders = context.back_order_count ? *context.back_order_count : 0;
    m.last_line = work.last_line;
    return m;
}

// The pass was lost with a commit: nothing of the line stands. The clerk
// is told, the order's figures go back to the marks, and the line goes
// back to its details.
int pass_lost(order_entry_context& context, line_entry_work& work, const order_marks& m) {
    errcode_kept kept;
    fpopmsg("line_commit_failed");
    totals_of(context) = m.totals;
    if (context.header) context.header->status[0] = m.status;
    if (context.line_count) *context.line_count = m.lines;
    if (context.back_order_count) *context.back_order_count = m.back_orders;
    work.last_line = m.last_line;
    show_totals(context);
    return STEP_BACK_TO_DETAILS;
}

// The completion of an order line; the batch choices held for the line (its
// own, or those of a new bundle's components) are left for the caller. marks
// receives the order's figures before the line counts in them.
int complete_order_line(order_entry_context& context, line_entry_work& work, product_work& product,
                        order_marks& marks) {
    opdet_row& line = work.line;
    if (!work.step_switch) opdet_service_cost(line, line_run().service_cost_text, value_decimals(context));
    line_margin_percent(&line, currency_decimals(context), nullptr, &work.line_x);
    hold_stored_line(context, work);
    // A new bundle's components are written with it: the batches of those
    // kept by batch are asked once the bundle is stored, as a line's own.
    oi_batch_choice_hold(true);
    const bool written = opdet_write_line(context, work, product);
    oi_batch_choice_hold(false);
    if (!written) {
        line_store_failed();
        return STEP_BACK_TO_DETAILS;
    }
    marks = marks_of(context, work);
    if (!(context.mode & OPMODE_STOCK_RUN)) opdet_line_totals(context, work, product.kind);
    const int stock_handle = context.handles && context.handles->stock > 0 ? context.handles->stock : -1;
    if (stock_handle > 0) dbi_unlock(stock_handle, 0);

    const char queue = context.settings ? context.settings->lifo_fifo : st_settings().lifo_fifo;
    if (using_da0651() && (queue == 'L' || queue == 'F') && line.allocated_qty > 0 && line.line_type[0] == 'P' &&
        blank(field_text(line.bundle_link)) && context.header && !queue_commit_point(context, work, product))
        return pass_lost(context, work, marks);

    // A deleted line ('D') gave its stock back when it was erased.
    const bool amended_product = work.read_row != 0 && work.image.line_type[0] == 'P' && !product.partly_despatched &&
                                 !standard_or_quotation(context) && context.stock_installed &&
                                 *context.stock_installed != 0 && line.line_type[0] != 'B' &&
                                 line.line_type[0] != 'b' && line.line_type[0] != 'D';
    if (!amended_product) return STEP_FINISHED;

    // The old line's stock effect is taken off its own stock record.
    if (!oi_stock_read_locked(stock_handle, product.stock, work.image.stock_key, 0)) op_stock_error_exit(-2);
    // The old figures round to the decimals of the old selling unit: the
    // line's own where it kept some, else the unit's.
    if (!(context.mode & (OPMODE_CREDIT_RECLAIM | OPMODE_STOCK_RUN))) {
        const int order_dp = context.decimals ? context.decimals->qty_dp : 0;
        char own[3] = {};
        if (work.stored_line_held) std::memcpy(own, work.stored_line.sell_qty_decs, 1);
        char decimals_text[2] = {};
        const int old_dp = unit_decimals(1, work.image.unit, decimals_text, own, order_dp);
        if (context.decimals) context.decimals->qty_dp = old_dp;
        oi_reverse_line(context, work, product, 6);
        if (context.decimals) context.decimals->qty_dp = order_dp;
    }
    if (!(using_da0651() && !blank(field_text(line.bundle_link)))) {
        // The reversal may have read other rows through the handle: the
        // old product's record becomes its current row again first.
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", work.image.stock_key);
        stock_row current{};
        ARead(stock_handle, DBI_EQUAL, key, 1, 1, &current, sizeof current);
        if (ARewrite(stock_handle, &product.stock, sizeof product.stock, 0) < 0) {
            errcode_kept kept;
            fpopmsg("stock_rewrite_failed", std::to_string(errcode));
        }
        dbi_unlock(stock_handle, 0);
    }
    return STEP_FINISHED;
}

// The line's batch choices once the line is stored: the line (a bundle
// with its components), its stock records, the order's totals and the
// customer's balance are committed (the order's header stays the clerk's
// under a fresh lock), then the clerk chooses, a bundle's components one
// after the other, each choice stored as he makes it. A commit that fails
// loses the pass as at the stock queue's commit point.
int batches_after_the_save(order_entry_context& context, line_entry_work& work, const order_marks& marks) {
    const bool stored = opdet_header_store(context);
    if (commit_and_relock(context, work, stored) < 0) {
        oi_batch_choice_forget();
        return pass_lost(context, work, marks);
    }
    batch_line held{&context, &work};
    const batch_choice_store choices{batch_choice_stored, &held};
    oi_batch_choice_ask_all(&choices);
    return STEP_FINISHED;
}

}  // namespace

opdet_line_failure_later::opdet_line_failure_later() {
    failure_later = true;
    failure_kept = 0;
}

opdet_line_failure_later::~opdet_line_failure_later() {
    tell();
    failure_later = false;
}

void opdet_line_failure_later::tell() {
    if (failure_kept == 0) return;
    errcode_kept kept;
    const int status = failure_kept;
    failure_kept = 0;
    fpopmsg("line_write_failed", std::to_string(status));
}

opdet_batch_choices_after_lines::opdet_batch_choices_after_lines() {
    oi_batch_choice_forget();
    choices_after_lines = true;
}

opdet_batch_choices_after_lines::~opdet_batch_choices_after_lines() {
    choices_after_lines = false;
    oi_batch_choice_forget();
}

bool opdet_batch_choices_after_lines::ask(order_entry_context& context, const line_entry_work& work) {
    if (!oi_batch_choice_pending()) return true;
    const bool stored = opdet_header_store(context);
    if (commit_and_relock(context, work, stored) < 0) {
        oi_batch_choice_forget();
        errcode_kept kept;
        fpopmsg("line_commit_failed");
        return false;
    }
    batch_line held{&context, &work};
    const batch_choice_store choices{batch_choice_stored, &held};
    oi_batch_choice_ask_all(&choices);
    return true;
}

int opdet_complete_order_line(order_entry_context& context, line_entry_work& work, product_work& product) {
    order_marks marks;
    const int step = complete_order_line(context, work, product, marks);
    if (choices_after_lines) return step;
    if (step != STEP_FINISHED || !context.header || !oi_batch_choice_pending()) {
        oi_batch_choice_forget();
        return step;
    }
    return batches_after_the_save(context, work, marks);
}

int opdet_price_changed(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    const bool order_mode = (context.mode & OPMODE_ORDER_ENTRY) != 0;
    if (work.read_row == 0 && context.header) {
        char key[OPDET_KEY_SIZE];
        if (order_line_key(key, std::string(field_text(context.header->order_number)).c_str(), work.last_line + 1) ==
            0)
            field_set(line.line_key, key);
    }
    char stock_key[LINE_STOCK_KEY_SIZE];
    std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", std::string(field_text(line.warehouse)).c_str(),
                  std::string(field_text(line.product)).c_str());
    const bool same_product = rtrim(stock_key) == rtrim(field_text(work.image.stock_key));
    const double qty_now = order_mode ? line.ordered_qty : line.despatched_qty;
    const double qty_then = order_mode ? work.image.ordered_qty : work.image.second_qty;
    const double sell_now = order_mode ? line.sell_ordered_qty : line.sell_despatched_qty;
    const bool inputs_same = !line_qty_differs(qty_now, qty_then) && !line_qty_differs(sell_now, work.saved_qty) &&
                             rtrim(field_text(line.unit).substr(0, 6)) == rtrim(field_text(work.image.unit));
    if (work.read_row != 0 && same_product && (line.discount != 0 || inputs_same)) {
        // The price stands; a back-order line with a bundle quantity is
        // priced again keeping its discount, unless it became a back order
        // in this pass for allocating less than it orders.
        if (line.line_state[0] == 'B' && !product.back_order_set && line.bundle_qty > 0 &&
            !opdet_price_line(context, work, product, 0))
            return 0;
    } else if (order_mode && line.line_state[0] == 'D' && line_qty_differs(line.ordered_qty, 0) &&
               line_qty_differs(line.ordered_qty, line.despatched_qty) && context.customer &&
               !blank(std::string_view(reinterpret_cast<const char*>(context.customer) + 381, 1))) {
        // A line despatched in part: the clerk chooses between the price it
        // was despatched at and the price it would have now.
        line_entry_work copy = work;
        product_work copy_product = product;
        if (!opdet_price_lookup(context, copy, copy_product)) return 0;
        if (line_qty_differs(copy.line.list_price, line.list_price)) {
            char then[32];
            char now[32];
            std::snprintf(then, sizeof then, currency_format(context), line.list_price);
            std::snprintf(now, sizeof now, currency_format(context), copy.line.list_price);
            // F1 takes the new price, F9 keeps the line's own.
            const int key = poplist_keys({fmsg("price_changed", std::string(trim(then)), std::string(trim(now))),
                                          fmsg("f1_f9_ignore_accept")},
                                         {1, 9});
            if (key == 1 && !opdet_price_lookup(context, work, product)) return 0;
        }
    } else if (!opdet_price_lookup(context, work, product)) {
        return 0;
    }
    // The legal-paper quantity basis and the quantity the tax is taken on:
    // order entry prices a line despatched in part on what is allocated,
    // another line on what is ordered (the quotation basis); direct entry
    // on what is invoiced.
    double basis_qty = sell_now;
    if (!order_mode) {
        lp_qty_basis(context, work, lp_type_invoice);
    } else if (product.partly_despatched) {
        lp_qty_basis(context, work, lp_type_order);
        basis_qty = line.sell_allocated_qty;
    } else {
        lp_qty_basis(context, work, lp_type_quote);
    }
    if (using_legal_paper_india()) {
        const double stock_qty =
            !order_mode ? line.despatched_qty : product.partly_despatched ? line.allocated_qty : line.ordered_qty;
        work.line_x.assessed_value = lp_assessable_unit(work) * stock_qty;
    }
    // Margin and tax: the margin first unless legal papers name a document.
    const bool legal = using_legal_paper_doc() != 0;
    if (!legal) line_margin_percent(&line, currency_decimals(context), nullptr, &work.line_x);
    order_tax_calc(&line.net_value, basis_qty, line.sell_net_price, &line, currency_decimals(context),
                   legal ? &work.line_legal : nullptr, context.legal_header, &work.line_x);
    if (legal) line_margin_percent(&line, currency_decimals(context), &work.line_legal, &work.line_x);
    lp_format_prices(context, work, product);
    return 1;
}
