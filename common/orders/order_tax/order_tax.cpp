/*
 * Prices a sales order line and works out its taxes. order_tax_calc rounds quantity times price
 * into the caller's value, then hands the line to one tax routine, chosen by the project switches.
 * line_tax_calc starts from a stored line and carries net, goods, excise and two VAT amounts
 * through a chain of steps: rates, opening amounts, VAT, ICMS, order discount, settlement
 * discount, smallest-unit rounding and final overrides. The steps share local variables and read
 * what earlier ones left, so their order decides the result.
 */
#include "common/orders/order_tax/order_tax.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/rounding_rules/rounding_rules.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/excise/excise.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "platform/tax/tax.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/brazil_taxes.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/vat_register.h"

namespace {

// These numbers go to round_min_unit with a key: the first with an order number, the second with a
// customer code. Number and key must be kept paired.
constexpr int ORDER_HEADER_FILE = 44;
constexpr int CUSTOMER_FILE = 18;

bool yes_flag(char c) { return c == 'Y' || c == 'y'; }

bool blank(std::string_view field) { return trim(field).empty(); }

// The order number is the first ten characters of the line key; what follows it in the key is left
// out.
std::string order_of(const opdet_row& line) { return std::string(field_text(line.line_key, 10)); }

bool credit_note(const std::string& order) { return order.compare(0, 2, "CN") == 0; }

// p / (p + 100) x amount, the tax inside an amount that includes it; 0
// where the divisor is 0.
double tax_inside(double rate, double amount) { return rate + 100 != 0 ? rate / (rate + 100) * amount : 0; }

// True when the VAT code names a rounding rule that is on file.
bool has_rounding_rule(const char* code) {
    // The call is made with an amount of 0 because only its return value matters here: nonzero
    // means that a rule was found. The rule row it receives is dropped.
    cerrule_row rule{};
    return round_rule_apply(code, &rule, 0) != 0;
}

// The quantity that the header's legal-paper quantity bits name for the
// gross base: 2 the ordered, else 1 the allocated, else 4 the despatched,
// else the ordered selling quantity.
double gross_quantity(const opdet_row& line, const opheadl_row* legal_header) {
    const int bits = legal_header ? legal_header->qty_basis : 0;
    // The tests run in the order 2, 1, 4, so the first match wins when several bits are set: 3
    // gives the ordered quantity and 5 the allocated one.
    if (bits & 2) return line.sell_ordered_qty;
    if (bits & 1) return line.sell_allocated_qty;
    if (bits & 4) return line.sell_despatched_qty;
    return line.sell_ordered_qty;
}

// The base percentage of the header's delivery state for a reduced ICMS
// base; 0 after "invalid_icms_value" when the state cannot be read.
double state_base_percent(const opheadl_row& legal_header) {
    const std::string state(rtrim(field_text(legal_header.del_state)));
    cestate_row row{};
    if (!lp_record_read(LP_READ_EQUAL, 0, state.c_str(), 0, &row, LP_STATE)) {
        fpopmsg("invalid_icms_value", state);
        return 0;
    }
    return row.fa_base_percent;
}

}  // namespace

void order_tax_calc(double* value, double quantity, double price, opdet_row* line, int decimals, opdetl_row* legal_line,
                    const opheadl_row* legal_header, opdet_x* line_x) {
    const std::string order = order_of(*line);
    // Rounding goes to the decimals first and to the order's smallest unit second: 3 x 33.3333 =
    // 99.9999 becomes 100.00 before round_min_unit sees it.
    const double amount = round_min_unit(pellround(quantity * price, decimals, 0), ORDER_HEADER_FILE, order.c_str());
    // The value usually lies in a packed row, where a double need not be
    // aligned.
    std::memcpy(value, &amount, sizeof amount);

    // The VAT base starts as the line value. Excise that is not inside that value is added, so 100
    // with 10 of excise is taxed on 110; included excise leaves the base at 100.
    double base = amount;
    if (using_legal_paper_india() && line_x) {
        line_x->excise_rate = excise_rate(line_x->excise_code);
        // This must run before excise_amount is read below, as it sets that amount from the line
        // value.
        excise_line_set(line_x, amount, decimals);
        if (!yes_flag(line_x->excise_included[0])) base = amount + line_x->excise_amount;
    }

    // DA0263 is asked first and so wins if DA0418 is on as well. Both of these branches work from
    // the plain line value; only line_vat_calc receives the base with excise.
    if (using_da0263()) {
        // The library reads no header in this mode; it is given zeros.
        std::array<char, TAX_HEADER_SIZE> header{};
        std::array<char, TAX_HEADER_X_SIZE> header_x{};
        std::array<char, TAX_LINE_X_SIZE> no_line_x{};
        tax_work work{};
        // Without an extension row the library gets a zeroed block of the same size, not a null
        // pointer.
        const char* x = line_x ? reinterpret_cast<const char*>(line_x) : no_line_x.data();
        if (!CalculateOrderTax(header.data(), header_x.data(), reinterpret_cast<char*>(line), x, &work, 1, nullptr))
            fpopmsg("vst_bad_calctax", work.reason);
    } else if (using_da0418()) {
        aus_line_tax_set(amount, line, decimals, aus_tax_buffer(nullptr), quantity);
    } else {
        line_vat_calc(base, line, decimals, legal_line, legal_header, line_x);
    }
}

void line_tax_calc(line_tax_amounts& out, const ophead_row& header, opdet_row& line, double goods_total, int decimals,
                   const line_tax_flags& flags, const opheadl_row* legal_header, opdetl_row* legal_line,
                   const opdet_x* line_x) {
    // Clears whatever the caller's struct held, since some fields, such as second_code and
    // assessable, are written only on certain paths.
    out = line_tax_amounts{};
    const bool legal = using_legal_paper_doc() != 0;
    // A null line_x turns the Indian path off altogether. Every later use of line_x under india
    // relies on this test.
    const bool india = using_legal_paper_india() != 0 && line_x;
    const bool own_tax = using_da0263() != 0;
    const bool wholesale = using_da0418() != 0;
    const bool rule_project = using_da0370() != 0;
    const bool surcharge = using_da0691() != 0;
    const bool gross_calc = legal && syskey_yes("LPGROSCALC", "00");
    const bool post_discount = syskey_yes("OPPOSTDISC", "00") != 0;
    const bool vat_inclusive = line.vat_inclusive[0] == 'Y';
    const bool excise_included = india && yes_flag(line_x->excise_included[0]);
    const bool exempt = india && yes_flag(line_x->excise_exempt[0]);
    const std::string customer(rtrim(field_text(header.customer)));
    const auto round = [decimals](double amount) { return pellround(amount, decimals, 0); };

    bool round_v = true, round_v2 = true;
    // A VAT amount is left unrounded only where the caller applies the
    // code's own rounding rule afterwards.
    const auto vat_round = [&](double amount, bool allowed) {
        return rule_project && flags.rule_rounding && !allowed ? amount : round(amount);
    };

    // Rates: those stored with the line where the document is fiscal, the
    // sales-tax library keeps them, or the order is invoiced or
    // consolidated; else the codes' current ones.
    const char status = header.status[0];
    const bool stored = legal || own_tax || status == 'C' || status == '8';
    double p = 0, q = 0, er = 0;
    if (stored) {
        field_set(out.vat_code, field_text(line.vat_code, 3));
        p = line.vat_rate;
        if (india) er = line_x->excise_rate;
    } else {
        // Also fills out.vat_code, which can differ from the line's code: a blank one is replaced
        // by the default code.
        p = vat_rate_or_default(out.vat_code, line.vat_code);
        if (india) er = excise_rate(line_x->excise_code);
    }
    // Only the code is filled in here; the rate p stays as found above. Three characters are taken
    // because the output field holds three and a terminator.
    if (rule_project) {
        if (blank(field_text(out.vat_code)))
            field_set(out.vat_code, std::string_view(syskey_get("OPVATCODE", "00")).substr(0, 3));
        if (has_rounding_rule(out.vat_code)) round_v = false;
    }
    if (!blank(field_text(line.second_vat_code))) {
        if (stored) {
            field_set(out.second_code, field_text(line.second_vat_code, 3));
            q = line.second_vat_rate;
        } else {
            q = vat_rate_or_default(out.second_code, line.second_vat_code);
        }
    }

    // A VAT-inclusive line is stored with its net and VAT apart, so the VAT is added back to
    // regain the inclusive amount: 100 + 20 = 120.
    const double both_vat = vat_inclusive ? line.vat_amount + line.second_vat_amount : 0;
    double n = 0, eb = 0, w = 0, e = 0;
    if (!india) {
        n = round(line.net_value + both_vat);
        if (wholesale) w = aus_line_tax(line.line_key, AUS_GET, 0);
    } else {
        eb = round(line.net_value + (excise_included ? line_x->excise_amount : 0) + both_vat);
    }
    // Must follow the choice of second_code above, because the rule is looked up by the resolved
    // code, not by the line's field.
    if (rule_project && !blank(field_text(out.second_code)) && has_rounding_rule(out.second_code)) round_v2 = false;
    double g = india ? eb : n;

    if (india) {
        // Included excise is taken out of the total: with 100 net, 10 excise and a rate of 10, eb
        // is 110, e is 10 / 110 x 110 = 10, and goods and base fall to 100. Otherwise e is 10 % of
        // a base of 100. In both cases n is 110, the amount that bears VAT.
        if (excise_included) {
            if (!exempt) e = round(tax_inside(er, eb));
            n = round(line.net_value + e + both_vat);
            g -= e;
            eb = g;
        } else {
            if (!exempt) e = round(er / 100 * eb);
            n = round(line.net_value + e + both_vat);
        }
    }

    double gross_base = 0;
    if (gross_calc) {
        // Only the VAT base is replaced, for example by 12 x 10 = 120; goods keep the value
        // derived from the stored net.
        n = line.sell_list_price * gross_quantity(line, legal_header);
        gross_base = n;
    }

    double v = 0, v2 = 0;
    // Only the tax type "1" bears VAT under legal papers. Without a legal line the exemption
    // cannot apply and VAT is worked out as usual.
    const bool untaxed = legal && legal_line && rtrim(field_text(legal_line->ipi_tax_type)) != "1";
    if (untaxed) {
        v = v2 = 0;
    } else if (vat_inclusive) {
        // A taxable value below n is treated as free of tax: 20 % of 80 is 16. Otherwise the tax
        // is taken from inside it. The lambda captures n by reference, so the second call compares
        // against n already lowered by the first VAT.
        const auto wholesale_tax = [&](double rate) { return w < n ? rate * w / 100 : tax_inside(rate, w); };
        // The two VATs come out in turn: 120 at 20 % gives 20 and leaves 100, and the second is
        // then taken from inside that 100. A surcharge must replace v2 before g is reduced by it.
        v = vat_round(wholesale ? wholesale_tax(p) : tax_inside(p, n), round_v);
        g -= v;
        n = g;
        v2 = vat_round(wholesale ? wholesale_tax(q) : tax_inside(q, n), round_v2);
        if (surcharge) v2 = vat_round(q * v / 100, round_v2);
        g -= v2;
        n = g;
        if (india) n += e;
        if (gross_calc) n = gross_base - v - v2;
    } else if (own_tax) {
        v = line.vat_amount;
        v2 = line.second_vat_amount;
    } else {
        v = vat_round(p * (wholesale ? w : n) / 100, round_v);
        v2 = vat_round(q * (wholesale ? w : n) / 100, round_v2);
        if (surcharge) v2 = vat_round(q * v / 100, round_v2);
    }

    if (legal && legal_header && legal_line) {
        const bool reduced = trim(field_text(legal_header->fixed_asset_sale)) == "Y" ||
                             trim(field_text(legal_header->fixed_asset_sale)) == "y";
        // The state is read only for a reduced base. With 50 % on file a net of 100 gives an ICMS
        // base of 50; an unreadable state gives 0.
        const double icms_base = reduced ? n * state_base_percent(*legal_header) / 100 : n;
        const std::string icms_type(rtrim(field_text(legal_line->icms_tax_type)));
        const std::string added(rtrim(field_text(legal_header->icms_on_ipi)));
        const std::string warehouse(field_text(line.warehouse)), product(field_text(line.product));
        // The row's doubles are not aligned: they travel through locals.
        double icms = legal_line->icms_value, icms_discount = legal_line->icms_discount;
        double memo_net = legal_line->memo_net, memo_price = legal_line->memo_price;
        // Receives g by address and may lower it, so it has to run before the gross amount is
        // summed. It also needs v as settled by the VAT step.
        lp_tax_amount(icms_type.c_str(), legal_header->icms_rate, legal_header->icms_disc_rate, &icms,
                      &icms_discount, icms_base, v, added.c_str(), &g, warehouse.c_str(), product.c_str(),
                      line.list_price, &memo_net, legal_line->memo_warehouse, legal_line->memo_product, &memo_price,
                      decimals);
        legal_line->icms_value = icms;
        legal_line->icms_discount = icms_discount;
        legal_line->memo_net = memo_net;
        legal_line->memo_price = memo_price;
    }

    // Fixed before the discounts below, which therefore never change gross: a line of 100 with VAT
    // 20 stays at 120 even when its net falls to 90.
    out.gross = round(v + v2 + g + (india ? e : 0));

    // The order discount spread over the lines by their share of the goods.
    const double discount = header.order_discount;
    const bool invoice_mode = flags.document_mode == TAX_DOC_INVOICE;
    // Keeps the net from before the spread, so that it can be put back near the end, once the VAT
    // has been worked out on the reduced net.
    double undiscounted = n;
    if (discount != 0 && flags.split_on && !legal) {
        if (goods_total != 0) {
            if (india) {
                // A discount that lowers the order is negative, hence the factor -1. With -100 on
                // goods of 1000, a base of 100 falls to 90, excise at 10 % becomes 9 and n becomes
                // 99. For an inclusive line the VAT is divided out of that sum, and a zero divisor
                // gives 0.
                eb -= round(g / goods_total * discount * -1);
                if (!exempt) e = round(er / 100 * eb);
                const double divisor = p + 100 + q;
                n = vat_inclusive ? (divisor != 0 ? round((eb + e) * 100 / divisor) : 0) : eb + e;
            } else {
                if (post_discount && invoice_mode) undiscounted = n;
                n -= round(discount * -1 / goods_total * n);
            }
            n = round_min_unit(n, CUSTOMER_FILE, customer.c_str());
        }
        // Runs even when goods_total is 0; n is then unreduced and no division by the total takes
        // place. Amounts from the sales-tax library are left as they were.
        if (!own_tax) {
            v = vat_round(p / 100 * n, round_v);
            v2 = vat_round(q / 100 * n, round_v2);
        }
        if (surcharge && q != 0) v2 = vat_round(q / 100 * v, round_v2);
    }

    // The settlement discount lowers the tax, not the net.
    const double settlement = header.settlement_percent;
    if (flags.settlement_on && settlement > 0 && !flags.settlement_off && !legal) {
        // The tax is taken from inside the reduced total: 120 less 2.5 % is 117, and 20 / 120 x
        // 117 gives a VAT of 19.5. n is not written here.
        const double total = n + v + v2;
        const double r = total - settlement / 100 * total;
        if (india) {
            const double with_excise = eb + e;
            // The divisor is tested before the division. With 110 including excise at 10 %, 2.5 %
            // off leaves 107.25 and an excise of 9.75.
            e = exempt || er + 100 == 0 ? 0 : (with_excise - settlement / 100 * with_excise) / (er + 100) * er;
        }
        v = vat_round(tax_inside(p, r), round_v);
        v2 = vat_round(tax_inside(q, r), round_v2);
        if (surcharge && q != 0) v2 = vat_round(q / 100 * v, round_v2);
    }

    v = round_min_unit(v, CUSTOMER_FILE, customer.c_str());
    v2 = round_min_unit(v2, CUSTOMER_FILE, customer.c_str());

    // With the mark 'n' a credit note gives zero amounts, while another document reports its ICMS
    // as goods. This needs icms_value as lp_tax_amount left it.
    if (legal && legal_header && legal_header->full_posting[0] == 'n') {
        if (credit_note(order_of(line))) {
            v = v2 = g = n = 0;
        } else if (legal_line) {
            g = legal_line->icms_value;
        }
    }

    // Puts the net back after the VAT was taken on the discounted one, so an invoice line can show
    // a net of 100 with a VAT of 18.
    if (post_discount && flags.split_on && !india && invoice_mode && discount != 0 && goods_total != 0)
        n = round_min_unit(undiscounted, CUSTOMER_FILE, customer.c_str());

    if (using_da0483() && line_x) {
        const double quantity =
            flags.document_mode & (TAX_DOC_INVOICE | TAX_DOC_CREDIT) ? line.despatched_qty : line.allocated_qty;
        // 5 despatched at 30 each make 150, and a second rate of 10 gives 15. This replaces any v2
        // found so far and so must come after the other steps.
        out.assessable = round(quantity * line_x->assess_value);
        v2 = vat_round(out.assessable * q / 100, round_v2);
        line.second_vat_amount = v2;
    }

    out.vat_rate = p;
    out.second_rate = q;
    out.net = n;
    out.vat = v;
    out.second_vat = v2;
    out.goods = g;
    out.excise = e;
    out.excise_rate = er;
    out.excise_base = eb;
}
