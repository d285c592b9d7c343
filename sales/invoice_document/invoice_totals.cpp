// The order discount of a document as a line of its own, and the totals of
// the document in the base currency added to the run's totals.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/line_values/line_values.h"
#include "common/rounding_rules/rounding_rules.h"
#include "common/vat/vat.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "records/services/using.h"
#include "sales/document_print/invoice_fields.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_document/invoice_document_internal.h"
#include "sales/invoice_run/invoice_run_context.h"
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

}  // namespace

void invp_post(invoice_run_context& ctx, const char* type, const char* nominal, const char* vat_code, double amount) {
    field_set(ctx.post_type, type);
    field_set(ctx.post_nominal, nominal ? nominal : "");
    field_set(ctx.post_vat_code, vat_code ? vat_code : "");
    field_set(ctx.post_ec_flag, " ");
    field_set(ctx.post_ec_nature, "N");
    ctx.post_amount = std::isfinite(amount) ? amount : 0;
    if (ctx.units.post_amount) ctx.units.post_amount(ctx);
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
        field_set(ctx.post_type, "G");
        field_set(ctx.post_nominal, ctx.nl_disc_acc);
        field_set(ctx.post_vat_code, code);
        field_set(ctx.post_ec_flag, " ");
        field_set(ctx.post_ec_nature, "N");
        ctx.post_amount = d;
        if (!charge_lines && ctx.units.vat_split)
            ctx.units.vat_split(ctx);
        else if (ctx.units.post_amount)
            ctx.units.post_amount(ctx);
        return;
    }

    double base = d;
    const double settlement = h.settlement_percent;
    if (ctx.settle_disc_total && settlement > 0) {
        const double settled = round_min_unit(d - d * settlement / 100, CUSTOMER_FILE_NO, customer.c_str());
        if (!ctx.settle_disc_vat) base = settled;
    }
    double vat = pellround(rate * base / 100, dp);
    vat = round_min_unit(vat, CUSTOMER_FILE_NO, customer.c_str());
    char supp_code[4] = {};
    const double supp_rate = discount_supp_vat(ctx, code, supp_code);
    double supp = supp_rate != 0 ? pellround(supp_rate * base / 100, dp) : 0;
    supp = round_min_unit(supp, CUSTOMER_FILE_NO, customer.c_str());
    ctx.line_vat_base = base;
    ctx.line_vat = vat;
    ctx.line_supp_vat = supp;
    ctx.line_gross = pellround(d + vat + supp, dp);
    ctx.doc_goods_total += pellround(d, dp);
    ctx.doc_vat_total += pellround(vat + supp, dp);
    ctx.doc_gross_total += pellround(ctx.line_gross, dp);
    if (d == 0) return;

    invp_slot_add(ctx, code, rate, d, vat, 0);
    if (supp != 0) invp_slot_add(ctx, supp_code, supp_rate, d, supp, 0);
    invp_post(ctx, "G", ctx.nl_disc_acc, charge_lines ? "" : code, d);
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
    if (ctx.vat_register_on) ctx.doc_gross_total = ctx.doc_goods_total + ctx.doc_vat_total;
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
    double goods = ctx.doc_goods_total, vat = ctx.doc_vat_total, cost = ctx.doc_cost_total;
    if (!blank(field_text(ctx.doc_currency)))
        invp1_currency(&ctx.order_header, &goods, &vat, &cost, ctx.slcust_handle, 0, date.c_str(), nullptr);
    ctx.print_goods = goods;
    ctx.print_vat = vat;
    ctx.print_cost = cost;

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
    const int stream = ctx.stream >= 0 && ctx.stream < INVP_STREAMS ? ctx.stream : INVP_STREAM_NORMAL;
    ctx.stream_totals[stream][kind] =
        pellround(ctx.stream_totals[stream][kind] + ctx.doc_goods_total + ctx.doc_vat_total + withholding, dp);
}
