/*
 * Works out units, costs and currency for purchase order lines, both on a line in memory and
 * across an order's stored lines. A cost entered in the order's currency sets the costs per stock
 * unit first, and the transaction and pricing unit costs are then derived from those; a cost per
 * transaction unit is turned into a stock cost and joins the same path. Changes to a whole order
 * go through rewrite_lines, which applies a callback to each stored row under lock in one
 * transaction. poord_supplier_currency overwrites the header's rate, so a caller that will convert
 * the lines must keep the old rate first.
 */
#include "purchasing/line_costs/line_costs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/form_defs.h"
#include "purchasing/order_locations/location_rows.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "tables/purchase_orders.h"

namespace {

constexpr int PODET_FILE = 47;
constexpr int LINE_SLOT = 4;
// The decimals of a conversion through a rate record: the order currency's
// with POCURECDEC "YES", else STVALDEC (as the line costs).
constexpr int RATE_DECIMALS_RULE = -4;

// Fixed-width fields are passed with their width, and the trailing blanks go, so that texts from
// fields of different widths compare equal.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The initial value of a field of the order entry's line details form, or
// fallback when the form or field is not there or its value is not one
// letter.
char line_form_initial(const char* field, char fallback) {
    const form_def* form = form_find("po", "po_entry", "line_details");
    if (!form) return fallback;
    const int at = form->find(field);
    if (at < 0) return fallback;
    const std::string& value = form->fields[static_cast<size_t>(at)].init;
    return value.size() == 1 ? value[0] : fallback;
}

// The unit factor and operator of the line, a factor of 0 counting as 1
// with '*'.
double line_factor(const podet_row& line, const char** op) {
    double factor = line.unit_factor;
    *op = line.unit_operand[0] == '/' ? "/" : "*";
    // A NaN has to be tested for by itself, as it compares unequal to 0. The operator is reset
    // along with the factor, so a '/' does not survive a factor of 0.
    if (factor == 0 || std::isnan(factor)) {
        factor = 1;
        *op = "*";
    }
    return factor;
}

int line_stock_decimals(const podet_row& line) {
    const std::string dp = text_of(line.stock_unit_dp, sizeof line.stock_unit_dp);
    if (!dp.empty()) return std::atoi(dp.c_str());
    return syskey_int("STQTYDEC", "00");
}

// The rate multiplies base into order currency and is also used as a divisor, so 0 must not get
// through.
double order_rate(const pohead_row& head) { return head.exchange_rate == 0 ? 1 : head.exchange_rate; }

// A blank currency code is what marks an order in the base currency; the rate is not looked at.
bool base_currency(const pohead_row& head) { return trim(field_text(head.currency_code)).empty(); }

// Rewrites the lines of the order that change answers true for (change
// gets each line read with its lock), in one transaction. The number of
// lines rewritten, or -1 when a read or rewrite failed (nothing changed;
// errcode the status).
int rewrite_lines(const pohead_row& head, const std::function<bool(podet_row&)>& change) {
    char key[RECORD_KEY_MAX + 1];
    // The order number is padded with blanks to the 10 characters it fills in the line key, so
    // that "Q1" does not also match the lines of "Q10".
    std::snprintf(key, sizeof key, "%-10.10s", text_of(head.order_no, sizeof head.order_no).c_str());
    const std::string order(key, 10);
    dbi_transaction tx;
    int changed = 0;
    podet_row line{};
    // This read takes no lock and only sets the starting place. If it already gives a row, current
    // makes the loop handle that row before any 'N' read moves on.
    FileRead(PODET_FILE, LINE_SLOT, 'D', 1, key, 0, &line, 0);
    bool current = errcode >= 0;
    for (;;) {
        if (!current && (!FileRead(PODET_FILE, LINE_SLOT, 'N', 1, key, 0, &line, 0) || errcode < 0)) break;
        current = false;
        // The walk runs on into the next order's lines, and the first row with another order
        // number ends it.
        if (std::memcmp(line.order_no, order.data(), 10) != 0) break;
        char line_key[RECORD_KEY_MAX + 1] = {};
        // The key is 14 characters, order number 10 and line number 4; the zeroed buffer supplies
        // the terminator.
        std::memcpy(line_key, line.order_no, 14);
        podet_row locked{};
        // The row is read again under lock into its own buffer, and change works on that copy,
        // since the unlocked one may be out of date by now. The comma expression hands errcode to
        // the wait as the status of each try.
        const int status = wait_for_row_lock(
            [&] { return FileRead(PODET_FILE, LINE_SLOT, 'D', 1, line_key, 1, &locked, 0), errcode; },
            po_logged_wait("podet.m", line_key));
        if (status < 0) {
            tx.abort();
            // Set after the abort, so that the caller gets the status of the read whatever the
            // abort leaves in errcode.
            errcode = status;
            return -1;
        }
        // A line that change turns down is unlocked at once and not counted.
        if (!change(locked)) {
            FileUnlock(PODET_FILE, LINE_SLOT);
            continue;
        }
        if (!FileRewrite(PODET_FILE, LINE_SLOT, &locked)) {
            const int failed = errcode;
            tx.abort();
            errcode = failed;
            return -1;
        }
        ++changed;
    }
    const int status = tx.commit();
    if (status < 0) {
        errcode = status;
        return -1;
    }
    // The walk usually ends on a read that found nothing more, and its status must not look like a
    // failure to the caller.
    errcode = 0;
    return changed;
}

}  // namespace

// ---------------------------------------------------------------- new lines

void poord_line_init(podet_row& line, const pohead_row& head) {
    // The 14 bytes run past order_no into the line number behind it. They are saved first because
    // the whole row is cleared next.
    char key[14];
    std::memcpy(key, line.order_no, sizeof key);
    line = podet_row{};
    std::memcpy(line.order_no, key, sizeof key);
    std::memcpy(line.date_required, head.required_date, sizeof line.date_required);
    std::memcpy(line.tran_code_1, head.tran_code_1, sizeof line.tran_code_1);
    std::memcpy(line.tran_code_2, head.tran_code_2, sizeof line.tran_code_2);
    std::memcpy(line.tran_code_3, head.tran_code_3, sizeof line.tran_code_3);
    line.level_of_detail[0] = line_form_initial("level_of_detail", ' ');
    const char grn = line_form_initial("grn_req", 'N');
    // Anything but a yes or no letter in the form's initial value becomes 'N'; the letter's case
    // is kept.
    line.grn_required[0] = (grn == 'Y' || grn == 'y' || grn == 'N' || grn == 'n') ? grn : 'N';
    line.log_inv_by_qty[0] = 'Y';
    line.new_rec_this_run[0] = 'Y';
    line.pricing_unit_op[0] = '*';
    line.pricing_unit_fact = 1;
    line.unit_operand[0] = '*';
    line.unit_factor = 1;
    line.cost_per_unit = 1;
}

// ---------------------------------------------------------------- units

double poord_stock_qty_from_tran(const podet_row& line, double tran_qty) {
    const char* op = "*";
    const double factor = line_factor(line, &op);
    return unit_qty_apply(tran_qty, line_stock_decimals(line), factor, op);
}

void poord_line_quantities(podet_row& line) {
    line.qty_ordered = poord_stock_qty_from_tran(line, line.tran_order_qty);
    line.orig_qty = poord_stock_qty_from_tran(line, line.tran_orig_orderq);
}

// ---------------------------------------------------------------- costs

int poord_cost_decimals(const pohead_row& head) {
    if (syskey_yes("POCURECDEC", "00")) {
        if (base_currency(head)) return syskey_int("LOCALDEC", "00");
        const std::string code = text_of(head.currency_code, sizeof head.currency_code);
        // A negative answer means no decimals for this currency, and the order falls through to
        // STVALDEC.
        const int decimals = currency_dec_places(code.c_str());
        if (decimals >= 0) return decimals;
    }
    return syskey_int("STVALDEC", "00");
}

void poord_pricing_unit_costs(podet_row& line) {
    if (syskey_yes("POSTERN", "00")) return;
    const char* op = "*";
    const double factor = line_factor(line, &op);
    double discount = line.discount;
    // Copying avoids a needless rounding at 9 decimals. A factor of 1 with '/' takes the other
    // branch.
    if (factor == 1 && op[0] == '*') {
        line.tran_exp_cost = line.local_expect_cost;
        line.tran_exp_fcost = line.foreign_exp_cost;
        line.list_cost_tran_u = line.list_cost_stock_u;
    } else {
        // Costs follow the unit at full precision; the prices shown round them.
        constexpr int precision = 9;
        line.tran_exp_cost = unit_qty_apply3(line.local_expect_cost, precision, factor, op);
        line.tran_exp_fcost = unit_qty_apply3(line.foreign_exp_cost, precision, factor, op);
        line.list_cost_tran_u = unit_qty_apply3(line.list_cost_stock_u, precision, factor, op);
        // Only a discount of kind 'Y' is scaled like a cost: 0.50 a stock unit becomes 3 for a
        // pack of 6. Otherwise it is carried over unchanged.
        if (line.foreign_exp_cost != 0 && line.foreign_exp_cost != line.list_cost_stock_u &&
            line.value_disc_flag[0] == 'Y')
            discount = unit_qty_apply3(line.discount, precision, factor, op);
    }
    line.discount_tran_u = discount;
    line.discount_price_u = discount;
    line.list_cost_price_u = line.list_cost_tran_u;
    line.cost_price_u = line.tran_exp_fcost;
    char unit[8];
    std::snprintf(unit, sizeof unit, "%-6.6s", text_of(line.unit_code, sizeof line.unit_code).c_str());
    field_set(line.pricing_unit, unit);
}

void poord_cost_entered(podet_row& line, const pohead_row& head, double cost, const rate_record* rate) {
    const int decimals = poord_cost_decimals(head);
    line.foreign_exp_cost = pellround(cost, decimals);
    // The base cost is worked from cost as entered, not from the rounded foreign_exp_cost, so
    // rounding is not applied twice. At a rate of 0.8 a cost of 8 gives a base cost of 10.
    if (base_currency(head))
        line.local_expect_cost = line.foreign_exp_cost;
    else if (rate)
        line.local_expect_cost = pellround(curr_apply_rate_inverse(cost, rate, RATE_DECIMALS_RULE), decimals);
    else
        line.local_expect_cost = pellround(cost / order_rate(head), decimals);
    poord_pricing_unit_costs(line);
}

void poord_stock_cost_from_tran(podet_row& line, const pohead_row& head, double tran_cost, const rate_record* rate) {
    const char* op = "*";
    const double factor = line_factor(line, &op);
    // The transaction costs are then derived again from the rounded stock cost. With 2 decimals,
    // 10 for a pack of 3 gives 3.33 a stock unit and 9.99 a pack.
    poord_cost_entered(line, head, unit_qty_unapply2(tran_cost, 9, factor, op), rate);
}

// ---------------------------------------------------------------- the order's currency

int poord_supplier_currency(pohead_row& head, const char* supplier_currency, bool amended, po_currency_result& out) {
    out = po_currency_result{};
    char wanted[4];
    std::snprintf(wanted, sizeof wanted, "%-3.3s", supplier_currency ? supplier_currency : "");
    const std::string now = text_of(head.currency_code, sizeof head.currency_code);
    const std::string next(rtrim(wanted));
    // Compared before the header is cleared below. It is set even if the rate lookup then fails,
    // so the result has to be looked at first.
    out.changed = amended && now != next;
    // The base currency is put in before the lookup, so that a missing rate leaves a consistent
    // header.
    field_set(head.currency_code, "");
    head.exchange_rate = 1;
    out.decimals = syskey_int("LOCALDEC", "00");
    if (next.empty()) return 1;
    const std::string company = text_of(head.pl_company, sizeof head.pl_company);
    current_rate_block block{};
    if (!currency_rate_for_company(company.c_str(), next.c_str(), nullptr, &block)) {
        out.field = 3;
        return 0;
    }
    field_set(head.currency_code, next);
    double rate = block.rate == 0 ? 1 : block.rate;
    // The header's rate multiplies base into order currency, so a rate with any operator but '/'
    // is turned round: 1.25 becomes 0.8, and 3 becomes 0.333333 when rounded.
    if (block.operator_ != '/') {
        rate = 1 / rate;
        if (std::string(rtrim(syskey_get("EXCHROUND", "00"))) != "NO") rate = pellround(rate, 6);
    }
    head.exchange_rate = rate;
    out.decimals = syskey_yes("POSTVALDEC", "00") ? syskey_int("STVALDEC", "00") : block.decimals;
    return 1;
}

int poord_lines_currency_change(const pohead_row& head, double old_rate, const rate_record* old_record,
                                const rate_record* new_record) {
    if (old_rate == 0) old_rate = 1;
    const double rate = order_rate(head);
    const bool base = base_currency(head);
    const int decimals = poord_cost_decimals(head);
    // curr_apply_rate is given this copy instead of the caller's const record.
    rate_record into{};
    if (new_record) into = *new_record;
    // Left unrounded when the plain rate is used, so that only the step into the new currency
    // rounds.
    const auto to_base = [&](double cost) {
        return old_record ? curr_apply_rate_inverse(cost, old_record, RATE_DECIMALS_RULE) : cost / old_rate;
    };
    const auto to_order = [&](double cost) {
        if (base) return cost;
        return new_record ? curr_apply_rate(cost, &into, RATE_DECIMALS_RULE) : pellround(cost * rate, decimals);
    };
    return rewrite_lines(head, [&](podet_row& line) {
        // List costs are held in the order's currency only, so they go back through the old rate:
        // 8 at 0.8 is 10 in base, then 16 at 1.6.
        line.list_cost_stock_u = to_order(to_base(line.list_cost_stock_u));
        line.list_cost_tran_u = to_order(to_base(line.list_cost_tran_u));
        line.list_cost_price_u = to_order(to_base(line.list_cost_price_u));
        // These start from the stored base costs, which stay as they are, so repeated currency
        // changes do not pile up rounding on them.
        line.foreign_exp_cost = to_order(line.local_expect_cost);
        line.tran_exp_fcost = to_order(line.tran_exp_cost);
        line.cost_price_u = line.tran_exp_fcost;
        return true;
    });
}

int poord_lines_required_date(const pohead_row& head, const char* old_date, char mode) {
    char old_text[sizeof head.required_date + 1] = {};
    // Cut to the width of the date field and trimmed like the line's date. A null old_date counts
    // as blank and so matches lines without a date.
    std::snprintf(old_text, sizeof old_text, "%s", old_date ? old_date : "");
    const std::string old_value(rtrim(old_text));
    return rewrite_lines(head, [&](podet_row& line) {
        // Only 'M' compares dates; with any other mode every line takes the new one.
        if (mode == 'M' && text_of(line.date_required, sizeof line.date_required) != old_value) return false;
        std::memcpy(line.date_required, head.required_date, sizeof line.date_required);
        return true;
    });
}
