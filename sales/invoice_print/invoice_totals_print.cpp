// Totals the print needs before it has them from the document: a bundle
// header's values from its component lines, and the gross total of a
// document by a pass over its lines before it is numbered (bills of
// exchange decide on it).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/order_tax/tax_details.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_print/invoice_print.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/vat.h"

namespace {

bool blank(std::string_view s) { return trim(s).empty(); }

// What line_tax_calc is asked for an invoice of the run.
line_tax_flags invoice_flags(const invoice_run_context& ctx) {
    line_tax_flags flags;
    flags.settlement_on = ctx.settle_disc_total;
    flags.settlement_off = ctx.settle_disc_vat;
    flags.split_on = ctx.split_vat;
    flags.rule_rounding = ctx.vat_register_on;
    flags.document_mode = TAX_DOC_INVOICE;
    return flags;
}

// The quantities of a line on the basis of the flags: stock and
// transaction units.
void basis_quantities(const opdet_row& l, int flags, double& st, double& tr) {
    const bool converted = l.unit_factor != 0 && l.unit_factor != 1;
    if (flags & 4) {
        st = l.despatched_qty;
        tr = converted ? l.sell_despatched_qty : l.despatched_qty;
    } else if (flags & 0x10) {
        st = l.ordered_qty;
        tr = converted ? l.sell_ordered_qty : l.ordered_qty;
    } else {
        st = tr = 0;
    }
}

}  // namespace

void order_bundle_values(const ophead_row& header, opdet_row& kit, int flags, int handle, int decimals,
                         const line_tax_flags& tax_flags, double goods_total, invp_bundle_block& block) {
    block = invp_bundle_block{};
    char order[11];
    std::snprintf(order, sizeof order, "%.10s", kit.line_key);
    const int kit_number = opdet_line_number(kit);
    double kit_st = 0, kit_tr = 0;
    basis_quantities(kit, flags, kit_st, kit_tr);
    const int d = decimals;

    int after = kit_number;
    opdet_row line{};
    opdet_x line_x{};
    while (handle >= 0 && opdet_next(handle, order, after, line, line_x)) {
        after = opdet_line_number(line);
        if (line.line_type[0] == 'C') continue;
        if (line.bundle_link[0] != 'B') break;
        block.unit_weight += line.unit_weight;
        block.weight += line.unit_weight * line.despatched_qty;
        line_tax_amounts out;
        line_tax_calc(out, header, line, goods_total, d, tax_flags, nullptr, nullptr, &line_x);
        block.net += out.goods;
        block.vat += out.vat + out.second_vat;

        // A kit without a quantity of the basis has nothing to weigh its
        // components' prices by: its discount and prices stay zero.
        double st = 0, tr = 0;
        basis_quantities(line, flags, st, tr);
        if (kit_st == 0 || kit_tr == 0) continue;
        block.discount += (line.list_price - line.net_price) / kit_st * st;
        double net = 0, gross = 0;
        const double st_prices[2] = {line.list_price, line.net_price};
        for (int i = 0; i < 2; ++i) {
            line_net_gross(st_prices[i], &line, &header, d, &net, &gross, &line_x);
            block.price_st[2 * i] += net * st / kit_st;
            block.price_st[2 * i + 1] += gross * st / kit_st;
        }
        const bool converted = line.unit_factor != 0 && line.unit_factor != 1;
        const double tr_prices[2] = {converted ? line.sell_list_price : line.list_price,
                                     converted ? line.sell_net_price : line.net_price};
        for (int i = 0; i < 2; ++i) {
            line_net_gross(tr_prices[i], &line, &header, d, &net, &gross, &line_x);
            block.price_tr[2 * i] += net * tr / kit_tr;
            block.price_tr[2 * i + 1] += gross * tr / kit_tr;
        }
    }
    block.gross = block.net + block.vat;
    field_set(block.vat_percent, fmsg("multiple_vat").substr(0, 9));
    for (double* v : {&block.discount, &block.net, &block.vat, &block.gross})
        if (!std::isfinite(*v)) *v = 0;
    for (double* v : {block.price_st, block.price_tr})
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(v[i])) v[i] = 0;
    // The header prints its components' VAT, none of its own.
    kit.vat_code[0] = '\0';
    if (handle >= 0) {
        opdet_row again{};
        opdet_x again_x{};
        opdet_read(handle, order, kit_number, 0, again, again_x);
    }
}

void invp_bundle_totals(invoice_run_context& ctx, int flags, int handle, invp_bundle_block& block) {
    order_bundle_values(ctx.order_header, ctx.order_line, flags, handle, ctx.doc_decimals, invoice_flags(ctx),
                        ctx.order_lines_total, block);
}

int invp_letter_total(invoice_run_context& ctx) {
    const double goods_before = ctx.doc_goods_total;
    const int d = ctx.doc_decimals;
    ctx.letter_total = 0;
    tax_rate_slot slots[TAX_RATE_SLOTS];
    tax_table_clear(slots);
    const line_tax_flags tax_flags = invoice_flags(ctx);
    char order[11];
    std::snprintf(order, sizeof order, "%.10s", ctx.order_header.order_number);
    const std::string default_code(trim(field_text(ctx.default_vat_code)).substr(0, 3));

    int after = 0;
    opdet_row line{};
    opdet_x line_x{};
    while (ctx.opdet_handle >= 0 && opdet_next(ctx.opdet_handle, order, after, line, line_x)) {
        after = opdet_line_number(line);
        if (line.line_type[0] == 'C' && std::strncmp(line.warehouse, "di", 2) != 0) continue;
        line_tax_amounts out;
        line_tax_calc(out, ctx.order_header, line, ctx.order_lines_total, d, tax_flags, nullptr, nullptr, &line_x);
        std::string code(trim(field_text(out.vat_code)));
        if (code.empty() && ctx.vat_register_on) code = default_code;
        ctx.letter_total += pellround(value_unless_b_line(&line, out.goods), d);
        if (line.line_type[0] != 'b' && line.bundle_link[0] != 'B') {
            tax_accumulate(code.c_str(), out.vat_rate, out.net, out.vat, slots, out.net);
            if (!blank(field_text(out.second_code)))
                tax_accumulate(out.second_code, out.second_rate, out.net, out.second_vat, slots, out.net);
        }
    }

    // The order discount, with its VAT where the lines do not carry it.
    const double discount = pellround(ctx.order_header.order_discount, d);
    if (discount != 0 && std::isfinite(discount)) {
        ctx.letter_total += discount;
        if (!ctx.split_vat) {
            char code[4] = {};
            const double rate = invp_discount_vat(ctx, code);
            const double vat = pellround(discount * rate / 100.0, d);
            if (std::fabs(vat) >= 1e-6) tax_accumulate(code, rate, discount, vat, slots, 0);
        }
    }
    for (const tax_rate_slot& s : slots)
        if (s.code[0] != '}') ctx.letter_total += pellround(s.tax, d);
    if (!std::isfinite(ctx.letter_total)) ctx.letter_total = 0;
    ctx.doc_goods_total = goods_before;
    for (invp_vat_slot& s : ctx.vat_slots) {
        s = invp_vat_slot{};
        s.vat_code[0] = '}';
    }
    return 0;
}
