// The order discount of a document as a line of its own, and the totals of
// the document in the base currency added to the run's totals.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/rounding_rules/rounding_rules.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/line_values/line_values.h"
#include "common/tax/excise/excise.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/document_print/invoice_fields.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_document/invoice_document_internal.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/excise.h"
#include "tables/vat.h"

namespace {

constexpr int CUSTOMER_FILE_NO = 18;  // slcust.m: round_min_unit by the customer

bool blank(std::string_view s) { return trim(s).empty(); }

}  // namespace

// The discount's VAT code (4 bytes) and rate: the VAT matrix of the order's
// VAT class and the run's discount class, falling back to the default code.
double invp_discount_vat(invoice_run_context& ctx, char* code) {
    const std::string fallback(trim(field_text(ctx.default_vat_code).substr(0, 3)));
    const std::string party(trim(field_text(ctx.order_header.customer_code)));
    const std::string item(trim(field_text(ctx.disc_vat_code)));
    vat_matrix_lookup(ctx.doc_disc_vat_code, party.c_str(), item.c_str(), fallback.c_str());
    std::snprintf(code, 4, "%s", ctx.doc_disc_vat_code);
    cevat_row row{};
    if (!blank(code) && trim(code) != fallback &&
        vat_code_check(code, &row, VAT_CHECK_SILENT, 0, ctx.vat_register_on ? "R " : "", nullptr)) {
        const double rate = row.rate;
        return rate;
    }
    std::snprintf(code, 4, "%s", fallback.c_str());
    return ctx.default_vat_rate;
}

namespace {

// The discount's excise under Indian legal papers: the code of the excise
// matrix for the order's excise type and the run's discount class, and its
// rate (0 with no code). An exempt code ('Y') is kept with no excise.
struct discount_excise {
    char code[4] = {};
    double rate = 0;
    bool exempt = false;
};
discount_excise discount_excise_of(const invoice_run_context& ctx) {
    discount_excise e;
    const std::string account(trim(field_text(ctx.order_header_x.excise_type, sizeof ctx.order_header_x.excise_type)));
    const std::string item(trim(field_text(ctx.disc_excise)));
    if (item.empty() || !excmatrix_read(e.code, account.c_str(), item.c_str())) {
        e.code[0] = '\0';
        return e;
    }
    ceexcod_row row{};
    if (!excise_code_exists(e.code, &row, 0, 0)) {
        e.code[0] = '\0';
        return e;
    }
    e.exempt = row.exempt[0] == 'Y';
    e.rate = row.rate;
    return e;
}

// The supplementary VAT code (4 bytes) that the discount's VAT code links
// to, and its rate; 0 and an empty code where none is linked or the linked
// code is not valid.
double discount_supp_vat(const invoice_run_context& ctx, const char* code, char* supp) {
    supp[0] = '\0';
    const char* registers = ctx.vat_register_on ? "R " : "";
    cevat_row row{};
    if (!vat_code_check(code, &row, VAT_CHECK_SILENT, 0, registers, nullptr)) return 0;
    const std::string partner(trim(field_text(row.partner_code, sizeof row.partner_code)));
    cevat_row linked{};
    if (partner.empty() || !vat_code_check(partner.c_str(), &linked, VAT_CHECK_SILENT, 0, registers, nullptr))
        return 0;
    std::snprintf(supp, 4, "%s", partner.c_str());
    return linked.rate;
}

// The document's VAT analysis for its bills of exchange: one entry a used
// slot, the totals running over the slots in slot order.
void letters_vat(invoice_run_context& ctx) {
    const invp_document_services* services = invp_document_get_services();
    if (!services || !services->letters_vat) return;
    invp_letter_vat entries[INVP_VAT_SLOTS] = {};
    int count = 0;
    double taxable = 0, vat = 0;
    for (const invp_vat_slot& slot : ctx.vat_slots) {
        if (slot.vat_code[0] == '}') continue;
        taxable += slot.goods;
        vat += slot.vat;
        invp_letter_vat& e = entries[count++];
        std::snprintf(e.code, sizeof e.code, "%.3s", slot.vat_code);
        e.taxable = e.taxable_again = taxable;
        e.vat = e.vat_again = vat;
    }
    services->letters_vat(ctx, entries, count);
}

// The order's advance (DA0688) and what the document leaves to pay, in
// the document's value format; blank without advances.
void advance_texts(invoice_run_context& ctx) {
    ctx.advance_text[0] = ctx.balance_text[0] = '\0';
    if (!using_da0688()) return;
    constexpr int OPHEAD_FILE = 44;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", ctx.order_header.order_number);
    ophead_row header{};
    ophead_x x{};
    FXMarkColumns(OPHEAD_FILE, -1);
    double advance = 0;
    if (FileReadx(OPHEAD_FILE, 3, -1, 'D', 1, key, 0, &header, &x, 0, sizeof header, sizeof x))
        advance = x.advance_amnt;
    std::snprintf(ctx.advance_text, sizeof ctx.advance_text, "%20.*f", ctx.doc_decimals, advance);
    std::snprintf(ctx.balance_text, sizeof ctx.balance_text, "%20.*f", ctx.doc_decimals,
                  ctx.doc_gross_total - advance);
}

}  // namespace

void invp_post(invoice_run_context& ctx, const char* type, const char* nominal, const char* vat_code, double amount) {
    invp_posting line;
    field_set(line.type, type);
    field_set(line.nominal, nominal ? nominal : "");
    field_set(line.vat_code, vat_code ? vat_code : "");
    field_set(ctx.post_ec_flag, " ");
    field_set(ctx.post_ec_nature, "N");
    line.amount = std::isfinite(amount) ? amount : 0;
    if (ctx.units.post_amount) ctx.units.post_amount(ctx, line);
}

void invp_order_discount(invoice_run_context& ctx) {
    const ophead_row& h = ctx.order_header;
    const int dp = ctx.doc_decimals;
    const std::string customer(trim(field_text(h.customer)));
    char code[4] = {};
    const double rate = invp_discount_vat(ctx, code);
    const bool charge_lines = using_project("DA0514", 0) != 0;
    const double order_discount = h.order_discount;
    const double d = pellround(order_discount, dp);
    ctx.line_net = d;
    ctx.line_vat = ctx.line_supp_vat = 0;
    ctx.line_vat_base = d;

    if (ctx.split_vat) {
        // The VAT of the discount is already in the lines' VAT: the
        // discount only spreads over the VAT codes as goods.
        ctx.line_gross = d;
        ctx.doc_goods_total += d;
        ctx.doc_gross_total += d;
        if (d == 0) return;
        invp_posting line;
        field_set(line.type, "G");
        field_set(line.nominal, ctx.nl_disc_acc);
        field_set(line.vat_code, code);
        field_set(ctx.post_ec_flag, " ");
        field_set(ctx.post_ec_nature, "N");
        line.amount = d;
        if (!charge_lines && ctx.units.vat_split)
            ctx.units.vat_split(ctx, line);
        else if (ctx.units.post_amount)
            ctx.units.post_amount(ctx, line);
        return;
    }

    double base = d;
    const double settlement = h.settlement_percent;
    if (ctx.settle_disc_total && settlement > 0) {
        const double settled = round_min_unit(d - d * settlement / 100, CUSTOMER_FILE_NO, customer.c_str());
        if (!ctx.settle_disc_vat) base = settled;
    }
    char supp_code[4] = {};
    double supp_rate = discount_supp_vat(ctx, code, supp_code);
    const bool excise_on = using_legal_paper_india() != 0;
    discount_excise excise_code;
    double excise = 0, vat = 0, supp = 0;
    if (excise_on) {
        // VAT is charged on the discount with its excise.
        if (!syskey_yes("OPSUPPVAT", "00")) supp_rate = 0;
        excise_code = discount_excise_of(ctx);
        excise = excise_code.exempt ? 0 : pellround(excise_code.rate * base / 100, dp);
        vat = pellround((d + excise) * rate / 100, dp);
        supp = pellround((d + excise) * supp_rate / 100, dp);
    } else {
        vat = pellround(rate * base / 100, dp);
        supp = supp_rate != 0 ? pellround(supp_rate * base / 100, dp) : 0;
    }
    vat = round_min_unit(vat, CUSTOMER_FILE_NO, customer.c_str());
    supp = round_min_unit(supp, CUSTOMER_FILE_NO, customer.c_str());
    ctx.line_vat_base = base;
    ctx.line_vat = vat;
    ctx.line_supp_vat = supp;
    ctx.line_excise = excise;
    ctx.line_gross = pellround(d + vat + supp + excise, dp);
    ctx.doc_goods_total += pellround(d, dp);
    ctx.doc_vat_total += pellround(vat + supp, dp);
    ctx.doc_gross_total += pellround(ctx.line_gross, dp);
    if (excise_on) ctx.doc_excise_total += pellround(excise, dp);
    if (d == 0) return;

    invp_slot_add(ctx, code, rate, d + excise, vat, 0);
    if (supp != 0) invp_slot_add(ctx, supp_code, supp_rate, d + excise, supp, 0);
    if (excise_on && excise_code.code[0] && (excise_code.exempt || pellround(excise, dp) != 0))
        taxcode_totals_add(ctx.excise_slots, excise_code.code, d, excise_code.rate, excise);
    invp_post(ctx, "G", ctx.nl_disc_acc, charge_lines ? "" : code, d);
    if (excise_on && excise != 0) {
        ceexcod_row row{};
        excise_code_read(excise_code.code, &row, 0);
        invp_post(ctx, "G", std::string(trim(field_text(row.account, sizeof row.account))).c_str(),
                  charge_lines ? "" : code, excise);
    }
    // Under VAT registers a code with its own rounding rule is rounded and
    // posted with its slot; OPVATROUND posts every slot. The supplementary
    // VAT is in the document's gross, so it is posted by the same rule: left
    // out, the document would not balance.
    auto by_line = [&](const char* c) {
        return !invp_vat_round_on(ctx) && (!ctx.vat_register_on || !round_rule_apply(c, nullptr, 0));
    };
    if (vat != 0 && by_line(code)) invp_post_vat(ctx, code, vat);
    if (supp != 0 && by_line(supp_code)) invp_post_vat(ctx, supp_code, supp);
}

void invp_doc_totals(invoice_run_context& ctx) {
    const int dp = ctx.doc_decimals;
    if (ctx.vat_register_on) ctx.doc_gross_total = invp_gross_rebuilt(ctx);
    if (ctx.letters_wanted && ctx.vat_register_on && !using_da0417()) letters_vat(ctx);
    const double withholding = ctx.doc_withholding != 0 && using_da0460() ? ctx.doc_withholding : 0;
    ctx.doc_gross_total += withholding;

    // The totals in the base currency at the run's conversion date.
    std::string date = datconv(today());
    if (!ctx.instant_mode) {
        if (!blank(field_text(ctx.effective_date)))
            date = std::string(trim(field_text(ctx.effective_date)));
        else if (!blank(field_text(ctx.sl_period_end)))
            date = std::string(trim(field_text(ctx.sl_period_end)));
    }
    advance_texts(ctx);
    const bool excise_on = using_legal_paper_india() != 0;
    double goods = ctx.doc_goods_total, vat = ctx.doc_vat_total, cost = ctx.doc_cost_total;
    double excise = excise_on ? ctx.doc_excise_total : 0;
    if (!blank(field_text(ctx.doc_currency)) && using_da0659()) {
        // The document's own rate record, set up for the same date: it
        // converts from the document currency into the base currency.
        for (double* amount : {&goods, &vat, &cost, &excise})
            *amount = curr_apply_rate(*amount, &ctx.doc_rate_record, CURR_UNROUNDED);
    } else if (!blank(field_text(ctx.doc_currency))) {
        invp1_currency(&ctx.order_header, &goods, &vat, &cost, ctx.slcust_handle, 0, date.c_str(), &excise);
    }
    ctx.print_goods = goods;
    ctx.print_vat = vat;
    ctx.print_cost = cost;
    ctx.print_excise = excise_on ? excise : 0;

    const int kind = ctx.is_credit_note ? 1 : 0;
    ctx.total_goods[kind] = pellround(ctx.total_goods[kind] + goods, dp);
    ctx.total_vat[kind] = pellround(ctx.total_vat[kind] + vat, dp);
    // Each document adds its own withholding, credit notes as invoices: a
    // total accumulated over the run would count earlier documents again.
    ctx.total_gross[kind] = pellround(ctx.total_gross[kind] + goods + vat + withholding, dp);
    ctx.total_tax[kind] = pellround(ctx.total_tax[kind] + (withholding != 0 ? ctx.doc_withholding_local : 0), dp);
    ctx.total_taxf[kind] = pellround(ctx.total_taxf[kind] + withholding, dp);
    // One cost total for the run: credit notes take their cost back.
    ctx.total_cost[0] = pellround(ctx.total_cost[0] + (kind ? -cost : cost), dp);
    if (excise_on) ctx.total_excise[kind] = pellround(ctx.total_excise[kind] + ctx.print_excise, dp);
    // Both kinds carry their excise in the stream's total: a credit note
    // takes back what its invoice counted.
    const int stream = ctx.stream >= 0 && ctx.stream < INVP_STREAMS ? ctx.stream : INVP_STREAM_NORMAL;
    if (using_da0417() && ctx.letters_wanted) ctx.run_letters_total += pellround(goods + vat, dp);
    ctx.stream_totals[stream][kind] = pellround(ctx.stream_totals[stream][kind] + ctx.doc_goods_total +
                                                    ctx.doc_vat_total + (excise_on ? ctx.doc_excise_total : 0) +
                                                    withholding,
                                                dp);
}
