// Order amounts looked at in the alternative currency during order entry,
// and the conversion of order amounts to the base currency.
#include "common/orders/alt_currency/order_alt_currency.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_totals/line_details.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/sales_orders.h"

namespace {

// Borrows the shared rate record to show order amounts in a second currency, waits for F14 and
// then writes the order's own figures back. Both displays first copy the shared rate state into a
// guard, then choose the currency and set up its rate, and then format each amount through one
// helper that reads that shared record. The order totals come from a registered callback, and the
// VAT and gross texts from a process-wide store filled earlier by the tax hook. The base-currency
// conversion at the end uses the same callback for its rounding switch but opens no form.
constexpr int TEXT_MAX = 27;
opdet_order_figures_fn figures_source = nullptr;

// One instance serves the whole process, so the texts stay until the next operation 2 replaces
// them, even if another line has become current meanwhile.
struct saved_line {
    std::string indicator, vat, gross;
    bool held = false;
} saved;

// The shared rate record and the current-rate block, given back on every
// way out of a display.
class rate_kept {
public:
    // Must be constructed before the rate is set up, because it copies whatever the shared record
    // and block hold at that moment.
    rate_kept() : record_(curr_last_rate()), block_(curr_rate_now) {}
    ~rate_kept() {
        curr_set_last_rate(record_);
        curr_rate_now = block_;
    }
    // Not copyable, so one display restores the state exactly once.
    rate_kept(const rate_kept&) = delete;
    rate_kept& operator=(const rate_kept&) = delete;

private:
    rate_record record_;
    current_rate_block block_;
};

std::string text_of(const char* s, size_t width) { return std::string(rtrim(field_text(s, width))); }

// A source that fails may already have filled some fields, so the result is reset to zeros and
// switches off. Callers that must tell "no figures" from "all zero" pass known; the others pass
// null.
alt_order_figures figures_of(const order_entry_context* context, bool* known) {
    alt_order_figures f;
    const bool ok = figures_source && figures_source(context, &f) == 0;
    if (known) *known = ok;
    if (!ok) f = alt_order_figures{};
    return f;
}

// The converted amount under rule, formatted with the decimals of
// format_rule of the alternative currency.
std::string converted(double amount, int rule, int format_rule, const char* currency) {
    // Works on a local copy, so the conversion call is never handed the shared record itself.
    rate_record record = curr_last_rate();
    const double value = curr_apply_rate(amount, &record, rule);
    const int decimals = curr_decimals_rule(currency, format_rule);
    char text[64];
    // A negative answer from the decimals rule prints 9 decimals instead of passing a negative
    // precision to the format.
    std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 9 : decimals, value);
    return text;
}

// True only when the whole trimmed text is a number: "10.00" gives 10, while "10 off" and an empty
// text give false. On false, value may still have been overwritten, so read it only after true.
bool numeric(const std::string& text, double* value) {
    const std::string t(trim(text));
    if (t.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(t.c_str(), &end);
    return end && *end == '\0';
}

// The currency block wins as soon as it exists, even with a blank code; the decimals block is
// asked only when there is no currency block. A blank result means the order is in the base
// currency.
std::string order_currency_of(const order_entry_context* context) {
    if (context && context->currency) return text_of(context->currency->code, sizeof context->currency->code);
    if (context && context->decimals) return text_of(context->decimals->currency, sizeof context->decimals->currency);
    return "";
}

// F14 is the one key allowed while the converted figures stand. Afterwards the key list is emptied
// and fnkey cleared, so the caller does not take the F14 that ended the wait for a new request.
void wait_f14() {
    fkeys(fmsg("f14_currtoggle"));
    allowkey({KEY_F14, 0});
    WRecordSourceLocation("GETKEY", "order_alt_currency", __LINE__);
    getkey();
    allowkey({0});
    fnkey = 0;
}

}  // namespace

void opdet_set_order_figures(opdet_order_figures_fn fn) {
    hook_note("opdet_set_order_figures", fn != nullptr);
    figures_source = fn;
}

// The rate is left in the shared record, where the formatting helper picks it up, so a caller that
// must not disturb that record has to hold a guard around this call.
int opdet_alt_currency_rate(const order_entry_context* context, char* currency) {
    std::string alt;
    if (context && context->customer_x)
        alt = text_of(static_cast<const slcust_x*>(context->customer_x)->alt_currcode, 4);
    // Cut to three characters because a currency code has three: a key of "EURO" selects "EUR".
    if (alt.empty()) alt = std::string(rtrim(syskey_get("SLALTCURR", "00"))).substr(0, 3);
    // Written before the code is checked, so a caller gets the rejected code, such as "XYZ",
    // together with the -1.
    if (currency) field_set(currency, 4, alt);
    if (alt.empty() || !curr_load(alt.c_str())) {
        fpopmsg("alt_curr_not_avail", alt);
        return -1;
    }
    std::string source = order_currency_of(context);
    if (source.empty()) source = std::string(rtrim(syskey_get("BASECURR", "01")));
    gettime();
    const std::string type(rtrim(syskey_get("SLCURRTYPE", "00")));
    const std::string year(rtrim(syskey_get("SLYEAR", "00")));
    const std::string period(rtrim(syskey_get("SLPERIOD", "00")));
    // The alternative currency goes first as the target and the order's currency second as the
    // source, so multiplying out an order amount yields the alternative one.
    const int failed = curr_convert_by_type(alt.c_str(), source.c_str(), type.c_str(), year.c_str(), period.c_str(),
                                            sysdate, "", 1, 0);
    return failed ? -1 : 0;
}

// The figures and the header are checked before any rate is set up or any field written, so each
// early return leaves the form as it was.
void opdet_alt_currency_totals(const order_entry_context* context, int page) {
    const errcode_kept kept;
    const rate_kept rate;
    bool known = false;
    const alt_order_figures f = figures_of(context, &known);
    char alt[4] = {};
    if (!context || !context->header || !known) {
        fpopmsg("alt_curr_not_avail", "");
        fnkey = 0;
        return;
    }
    if (opdet_alt_currency_rate(context, alt) != 0) {
        fnkey = 0;
        return;
    }
    const ophead_row& h = *context->header;
    putfield("main", "currcode", alt);
    putfield("main", "currdesc", curr_description(alt));
    // Under the cost option the order value field carries the cost total, the same figure as
    // order_cost below.
    putfield("main", "order_value", converted(f.cost_option ? f.cost_total : f.value_total, -1, -1, alt));
    putfield("main", "order_value_g", converted(f.gross_total, -1, -1, alt));
    putfield("main", "order_cost", converted(f.cost_total, -1, -1, alt));
    if (f.show_discount) {
        rate_record record = curr_last_rate();
        // The header holds the discount as a negative amount, so the sign is turned for display:
        // -50 at 1.13 shows as 56.50.
        double discount = -curr_apply_rate(h.order_discount, &record, -1);
        const int d = curr_decimals_rule(alt, -1);
        // An amount that rounds to nothing is set to plain zero, otherwise the format could print
        // "-0.00".
        if (pellround(discount, d < 0 ? 9 : d) == 0) discount = 0;
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", d < 0 ? 9 : d, discount);
        putfield("main", "order_discount", text);
    }
    // A credit limit of -2 leaves the three balance fields untouched. The same flag guards the
    // restore below, so fields that were not converted are not rewritten either.
    const bool balances = h.credit_limit != -2;
    if (balances) {
        putfield("main", "credit_limit", converted(h.credit_limit, -1, -1, alt));
        putfield("main", "outstanding_balance", converted(f.outstanding_balance, -1, -1, alt));
        putfield("main", "sl_balance", converted(f.sl_balance, -1, -1, alt));
    }

    // The page's rows: converted for the display, the order's own texts kept.
    const int rows = context->rows > 0 && context->rows <= 8 ? context->rows : 8;
    // Eight entries match the limit on rows: a context with 0 or 12 rows is treated as having 8,
    // so row - 1 stays inside both arrays.
    std::string own_value[8], own_cost[8];
    const char status = h.status[0];
    const bool despatched = status == '7' || status == '8' || status == '9';
    const int value_decimals = context->decimals ? context->decimals->value_dp : 2;
    for (int row = 1; row <= rows; ++row) {
        char key[RECORD_KEY_MAX + 1] = {};
        // The key is the order number padded to ten characters and the line number right-aligned
        // in four. With 8 rows, row 1 of page 2 is line (2 - 1) * 8 + 1 = 9.
        std::snprintf(key, sizeof key, "%-10.10s%4d", h.order_number, (page - 1) * rows + row);
        opdet_row line{};
        std::string shown_value, shown_cost;
        if (FileRead(OPDET_FILE, 3, 'D', 1, key, 0, &line, 0) && line.line_type[0] != 'C' &&
            line.line_type[0] != ' ' && line.line_type[0] != '\0') {
            // Lines matched here show a cost but leave the value blank, both while converted and
            // after the restore.
            const bool bundle = line.line_type[0] == 'b' || line.bundle_link[0] == 'B';
            const double value =
                f.cost_option ? pellround(line.sell_ordered_qty * line.unit_cost, curr_decimals_rule(alt, -1))
                              : line.net_value;
            // From status 7 to 9 the cost follows what was despatched: unit cost 10 with 3 ordered
            // and 2 despatched gives 20, not 30.
            const double cost = line.unit_cost * (despatched ? line.despatched_qty : line.ordered_qty);
            char text[64];
            if (!bundle) {
                std::snprintf(text, sizeof text, "%.*f", value_decimals, value);
                own_value[row - 1] = text;
                shown_value = converted(value, -1, -1, alt);
            }
            std::snprintf(text, sizeof text, "%.*f", value_decimals, cost);
            own_cost[row - 1] = text;
            shown_cost = converted(cost, -1, -1, alt);
        }
        // Written for rows without a usable line too, with empty texts, so nothing from before
        // stays on the page beside converted rows.
        putarray("line_details", "value", row, shown_value);
        putarray("line_details", "line_cost", row, shown_cost);
    }
    wait_f14();

    // Everything back in the order's currency.
    const std::string own = order_currency_of(context);
    putfield("main", "currcode", own);
    putfield("main", "currdesc", own.empty() ? "" : curr_description(own.c_str()));
    // These decimals format the restored totals; the line rows were already formatted with
    // value_dp when their own texts were kept.
    const int d = context->decimals ? (f.value_decimals_switch ? context->decimals->currency_dp
                                                               : context->decimals->value_dp)
                                    : 2;
    const auto own_text = [&](double amount) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", d, amount);
        return std::string(text);
    };
    putfield("main", "order_value", own_text(f.cost_option ? f.cost_total : f.value_total));
    putfield("main", "order_value_g", own_text(f.gross_total));
    putfield("main", "order_cost", own_text(f.cost_total));
    if (f.show_discount) putfield("main", "order_discount", own_text(pellround(-h.order_discount, d)));
    if (balances) {
        putfield("main", "credit_limit", own_text(h.credit_limit));
        putfield("main", "outstanding_balance", own_text(f.outstanding_balance));
        putfield("main", "sl_balance", own_text(f.sl_balance));
    }
    // Puts back the texts kept in the first loop, so the records are not read a second time.
    for (int row = 1; row <= rows; ++row) {
        putarray("line_details", "value", row, own_value[row - 1]);
        putarray("line_details", "line_cost", row, own_cost[row - 1]);
    }
    fnkey = 0;
}

void opdet_alt_currency_line(const order_entry_context* context, const alt_line_texts& texts) {
    const errcode_kept kept;
    const rate_kept rate;
    char alt[4] = {};
    if (opdet_alt_currency_rate(context, alt) != 0) {
        fnkey = 0;
        return;
    }
    // Without a figures source the cost option reads as off and the price fields are shown.
    const alt_order_figures f = figures_of(context, nullptr);
    openform("price_alt_curr");
    putfield("price_alt_curr", "alt_currency", alt);
    const auto number = [](const char* text) { return text ? std::atof(text) : 0.0; };
    if (f.cost_option) {
        const double cost = texts.line ? texts.line->unit_cost : 0;
        char text[32];
        std::snprintf(text, sizeof text, "%-21.21s", converted(cost, -3, -3, alt).c_str());
        putfield("price_alt_curr", "current_cost", text);
        putfield("price_alt_curr", "current_cost_prompt", fmsg("current_cost_prompt"));
    } else {
        putfield("price_alt_curr", "list_price", converted(number(texts.list_price), -3, -3, alt));
        putfield("price_alt_curr", "price", converted(number(texts.price), -3, -3, alt));
        // Converted under the same rule as the prices but formatted with the decimals of rule -1,
        // as the order totals are.
        putfield("price_alt_curr", "value", converted(number(texts.value), -3, -1, alt));
        const bool units = context && context->selling_units != 0;
        putfield("price_alt_curr", "pricing_unit", units && texts.pricing_unit ? texts.pricing_unit : "");
        putfield("price_alt_curr", "list_price_prompt", fmsg("list_price_prompt"));
        putfield("price_alt_curr", "discprice_prompt", fmsg("discprice_prompt"));
        putfield("price_alt_curr", "nett_value_prompt", fmsg("nett_value_prompt"));
        const std::string discount_text(trim(texts.discount ? texts.discount : ""));
        std::string shown;
        double discount = 0;
        // A special price has no discount figure of its own, so the percent is worked out: list
        // 100 and price 80 give 20.00. It is a ratio and is not converted; a list price of 0 gives
        // 0.
        if (discount_text == std::string(trim(fmsg("special_price")))) {
            const double list = number(texts.list_price), price = number(texts.price);
            const double percent = list != 0 ? (list - price) / list * 100 : 0;
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", percent);
            shown = text;
            // Changes the caller's line, not just the screen.
            if (texts.line) texts.line->discount = percent;
        } else if (texts.line && oi_line_earns_free_quantity(*texts.line)) {
            shown = fmsg("free_quantity");
        } else if (!numeric(discount_text, &discount)) {
            shown = discount_text;
        } else {
            // A numeric discount is converted like an amount: 10.00 at 1.13 shows as 11.30.
            shown = converted(discount, -3, -3, alt);
        }
        putfield("price_alt_curr", "discount", shown);
        putfield("price_alt_curr", "discount_prompt", fmsg("discount_prompt"));
    }
    if (syskey_yes("OPAMENDCST", "00")) {
        putfield("price_alt_curr", "cost", converted(number(texts.cost), -3, -3, alt));
        putfield("price_alt_curr", "cost_msg", fmsg("cost_msg"));
    }
    // VAT and gross appear only when tax texts are held; they are the last ones stored, not read
    // from the line passed in.
    if (saved.held) {
        putfield("price_alt_curr", "vat", converted(std::atof(saved.vat.c_str()), -1, -1, alt));
        putfield("price_alt_curr", "gross", converted(std::atof(saved.gross.c_str()), -1, -1, alt));
        putfield("price_alt_curr", "vat_prompt", fmsg("vat_prompt"));
        putfield("price_alt_curr", "gross_prompt", fmsg("gross_prompt"));
    }
    wait_f14();
    closform("price_alt_curr");
}

void opdet_saved_line_state(int operation, const char* indicator, const char* vat, const char* gross) {
    if (operation != 2) return;
    const auto cut = [](const char* s) { return std::string(s ? s : "").substr(0, TEXT_MAX); };
    saved.indicator = cut(indicator);
    saved.vat = cut(vat);
    saved.gross = cut(gross);
    // The indicator does not count: storing one with empty VAT and gross leaves nothing held, and
    // storing three empty texts clears the keeper.
    saved.held = !saved.vat.empty() || !saved.gross.empty();
}

// Null skips that text. The other buffers need 28 bytes, the 27 kept characters and the
// terminator.
bool opdet_saved_line_fetch(char* indicator, char* vat, char* gross) {
    if (indicator) field_set(indicator, TEXT_MAX + 1, saved.indicator);
    if (vat) field_set(vat, TEXT_MAX + 1, saved.vat);
    if (gross) field_set(gross, TEXT_MAX + 1, saved.gross);
    return saved.held;
}

double opdet_to_base_currency(double amount, const order_entry_context* context) {
    // Also covers a null context, so the code below may use context freely. The amount comes back
    // unrounded.
    if (order_currency_of(context).empty()) return amount;
    // Depends on the shared record already holding the order's rate; nothing here sets it up.
    if (using_da0659()) return curr_apply_rate_inverse(amount, &curr_last_rate(), -3);
    double rate = context->currency ? context->currency->rate : 1;
    if (rate == 0) {
        rate = 1;
        // The replacement rate is stored in the order's currency block, so later readers see 1 as
        // well.
        if (context->currency) context->currency->rate = 1;
    }
    // Any operator other than '/' divides, since this goes back towards the base: 101 at rate 2
    // gives 50.5 under '*' and 202 under '/'.
    const bool divide = !(context->currency && context->currency->op[0] == '/');
    const double base = divide ? amount / rate : amount * rate;
    const alt_order_figures f = figures_of(context, nullptr);
    const int decimals = context->decimals
                             ? (f.value_decimals_switch ? context->decimals->currency_dp : context->decimals->value_dp)
                             : syskey_int("STVALDEC", "00");
    return pellround(base, decimals);
}
