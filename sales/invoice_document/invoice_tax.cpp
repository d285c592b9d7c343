// Tax of the invoice lines: each line valued by the order-line tax, its
// texts, cost and totals, its VAT into the document's ten slots; at the
// end of the document the slots' VAT rounded and posted.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/rounding_rules/rounding_rules.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/order_tax/tax_details.h"
#include "common/orders/order_values/order_values.h"
#include "common/stock/units/unit_convert.h"
#include "common/tax/excise/excise.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/tax/tax.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_document/invoice_document_internal.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/vat.h"
#include "tables/vat_register.h"

namespace {

// True for empty text as well as for text of spaces.
bool blank(std::string_view s) { return trim(s).empty(); }

// The slots of the context and the slot table of the order tax hold the
// same five sums; the shared accumulation runs on a copy of them.
void slots_to_table(const invoice_run_context& ctx, tax_rate_slot* table) {
    // Runs before tax_accumulate, and table_to_slots brings the result back. A sum added to one
    // direction must be added to the other, or it is lost on the next line.
    for (int i = 0; i < TAX_RATE_SLOTS; ++i) {
        const invp_vat_slot& s = ctx.vat_slots[i];
        tax_rate_slot& t = table[i];
        std::memset(&t, 0, sizeof t);
        // The copy is sized by the target here and by the slot on the way back, so both code
        // arrays must have the same length. The '}' of a free slot travels with it.
        std::memcpy(t.code, s.vat_code, sizeof t.code);
        t.rate = s.rate;
        t.taxable = s.goods;
        t.tax = s.vat;
        t.taxable_plus_tax = s.extra;
        t.second_base = s.base;
    }
}

// The exact reverse of slots_to_table; it overwrites every slot, changed or not.
void table_to_slots(const tax_rate_slot* table, invoice_run_context& ctx) {
    for (int i = 0; i < TAX_RATE_SLOTS; ++i) {
        invp_vat_slot& s = ctx.vat_slots[i];
        const tax_rate_slot& t = table[i];
        std::memcpy(s.vat_code, t.code, sizeof s.vat_code);
        s.rate = t.rate;
        s.goods = t.taxable;
        s.vat = t.tax;
        s.extra = t.taxable_plus_tax;
        s.base = t.second_base;
    }
}

// The cost of the line in the document currency (0 where no cost is
// carried).
double line_cost_value(const invoice_run_context& ctx, const opdet_row& l) {
    if (trim(field_text(l.unit)) == "*value") return 0;
    // A credit note drops its cost only when OPCNSTOCK is not yes and OPCOSCRED is yes; either key
    // alone leaves the cost in place.
    if (ctx.is_credit_note && !syskey_yes("OPCNSTOCK", "00") && syskey_yes("OPCOSCRED", "00")) return 0;
    if (ctx.run_option[0] == 'R') return 0;
    const double quantity = l.despatched_qty, unit_cost = l.unit_cost;
    // Rounded before the conversion, not after it. The converted result stays unrounded until
    // invp_line_values adds it to the document's total.
    double cost = pellround(quantity * unit_cost, ctx.doc_decimals);
    const double rate = std::atof(std::string(field_text(l.rate)).c_str());
    // A rate of zero or a blank one skips the conversion, which also keeps the division clear of
    // zero. With cost 100 and rate 1.25, operator '/' gives 80 and any other operator gives 125.
    if (syskey_yes("OPCOSADJ", "00") && rate > 0) {
        cost = l.rate_operator == '/' ? cost / rate : cost * rate;
        if (!using_da0659()) {
            cost *= ctx.doc_rate_factor;
        } else if (!trim(field_text(ctx.doc_currency)).empty()) {
            // From the base currency back into the document's, unrounded.
            cost = curr_apply_rate_inverse(cost, &ctx.doc_rate_record, CURR_UNROUNDED);
        }
    }
    // An infinite or undefined cost becomes 0, since one such value would spoil the document's
    // running cost total.
    return std::isfinite(cost) ? cost : 0;
}

// The run's commercial units (OPCOMUNIT1 to 5) with their decimals, read
// once; a unit without a unit record is logged and left out.
void commercial_units_load(invoice_run_context& ctx) {
    // The flag lives in the run's context, so a change of the keys during a run has no effect on
    // it.
    if (ctx.commercial_units_read) return;
    unit_block block{};
    for (int i = 0; i < 5; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "OPCOMUNIT%1d", i + 1);
        const char* value = syskey_value(key);
        // A null value counts as blank, and longer codes are cut to six characters.
        field_set(block.units[i], trim(value ? std::string_view(value) : std::string_view()).substr(0, 6));
    }
    unit_conv_missing_log(block, -1, ctx.stock_qty_decimals);
    // Copied after the check for unit records, so that the units it left out stay blank in the
    // context and commercial_units skips them.
    std::memcpy(ctx.unit_codes, block.units, sizeof ctx.unit_codes);
    std::memcpy(ctx.unit_decimals, block.decimals, sizeof ctx.unit_decimals);
    ctx.commercial_units_read = -1;
}

// The line's quantity in its product's consumer unit with its price and
// list price per consumer unit, and its quantity in the stock unit
// (DA0743, lines other than service lines). Without a conversion to the
// consumer unit those texts stay blank and the conversion is logged as
// missing.
void consumer_unit_texts(invoice_run_context& ctx) {
    constexpr int STOCK_FILE = 8;
    constexpr int STOCK_SLOT = 3;  // not the slot of the run's own stock reads
    // Cleared first, because the returns below would otherwise leave the previous line's texts to
    // be printed.
    ctx.cu_quantity_text[0] = ctx.cu_price_text[0] = ctx.cu_list_price_text[0] = ctx.stock_qty_text[0] = '\0';
    const opdet_row& l = ctx.order_line;
    if (l.line_type[0] == 'S') return;
    const double quantity = l.despatched_qty;
    // Written before the stock read, so the stock quantity appears even when no consumer unit can
    // be found.
    std::snprintf(ctx.stock_qty_text, sizeof ctx.stock_qty_text, "%-20.*f", ctx.stock_qty_decimals, quantity);
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", l.warehouse, l.product);
    // Keeps errcode as it was: a missing stock record here is not an error of the run.
    const errcode_kept kept;
    stock_row stock{};
    stock_x x{};
    FXMarkColumns(STOCK_FILE, -1);
    if (!FileReadx(STOCK_FILE, STOCK_SLOT, -1, 'D', 1, key, 0, &stock, &x, 0, sizeof stock, sizeof x)) return;
    const std::string consumer(trim(field_text(x.consumer_unit, sizeof x.consumer_unit)));
    if (consumer.empty()) return;
    unit_block block{};
    field_set(block.units[0], std::string_view(consumer).substr(0, 6));
    unit_conv_missing_log(block, -1, ctx.stock_qty_decimals);
    // The check above blanks a unit that has no unit record, so the code is tested a second time.
    if (trim(field_text(block.units[0], sizeof block.units[0])).empty()) return;
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", ctx.order_header.order_number);
    const std::string stock_unit(trim(field_text(stock.unit_code, sizeof stock.unit_code)));
    unit_conv_list(stock_unit.c_str(), quantity, ctx.stock_qty_decimals, key, block, order, 0);
    const double consumer_qty = block.quantities[0];
    // Zero stands for no conversion. The test also protects the two divisions below.
    if (consumer_qty <= 0 || !std::isfinite(consumer_qty)) return;
    const int value_dp = ctx.curr_ec_decimals ? ctx.doc_decimals : ctx.stock_value_decimals;
    std::snprintf(ctx.cu_quantity_text, sizeof ctx.cu_quantity_text, "%-20.*f", block.decimals[0], consumer_qty);
    // The line's value is spread over the consumer units: 12 stock units at 2.50 that make 3
    // consumer units give 12 * 2.50 / 3 = 10.00 each.
    std::snprintf(ctx.cu_price_text, sizeof ctx.cu_price_text, "%-20.*f", value_dp,
                  pellround(l.net_price * quantity / consumer_qty, value_dp));
    std::snprintf(ctx.cu_list_price_text, sizeof ctx.cu_list_price_text, "%-20.*f", value_dp,
                  pellround(l.list_price * quantity / consumer_qty, value_dp));
}

// The line's quantity in the five commercial units (DA0743): added to the
// document's totals and given as texts at each unit's decimals, with the
// document's totals so far; blank for a unit without code. The quantity is
// the line's in its stock unit, else its despatched, else its ordered one
// in the line's unit.
void commercial_units(invoice_run_context& ctx) {
    const opdet_row& l = ctx.order_line;
    // Has to come before the copy below, which takes codes and decimals from the context.
    commercial_units_load(ctx);
    unit_block block{};
    std::memcpy(block.units, ctx.unit_codes, sizeof block.units);
    std::memcpy(block.decimals, ctx.unit_decimals, sizeof block.decimals);
    const std::string stock_unit(trim(field_text(ctx.stock.unit_code, sizeof ctx.stock.unit_code)));
    std::string base(trim(field_text(l.unit, 6)));
    double quantity = 0;
    // Quantity and unit are chosen together: the despatched quantity is in stock units, while the
    // two fallbacks are in the line's own unit. Mixing them would convert from the wrong unit.
    if (l.despatched_qty > 0 && !stock_unit.empty()) {
        quantity = l.despatched_qty;
        base = stock_unit;
    } else {
        quantity = l.sell_despatched_qty > 0 ? l.sell_despatched_qty : l.sell_ordered_qty;
    }
    char stock_key[32] = {};
    // A service line leaves the stock key empty, as it has no stock record to convert by.
    if (l.line_type[0] != 'S')
        std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", l.warehouse, l.product);
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", ctx.order_header.order_number);
    {
        // The block limits how long errcode is held; it is back to its former value before the
        // texts are written.
        const errcode_kept kept;
        unit_conv_list(base.c_str(), quantity, ctx.stock_qty_decimals, stock_key, block, order, 0);
    }
    for (int i = 0; i < 5; ++i) {
        ctx.unit_texts[i][0] = ctx.unit_total_texts[i][0] = '\0';
        if (blank(field_text(ctx.unit_codes[i], sizeof ctx.unit_codes[i]))) continue;
        const int d = ctx.unit_decimals[i];
        // The total collects unrounded quantities and is rounded only for its text. Three lines of
        // 0.4 at no decimals each show 0, while the total shows 1 for 1.2.
        ctx.unit_totals[i] += block.quantities[i];
        std::snprintf(ctx.unit_texts[i], sizeof ctx.unit_texts[i], "%-20.*f", d, block.quantities[i]);
        std::snprintf(ctx.unit_total_texts[i], sizeof ctx.unit_total_texts[i], "%-20.*f", d,
                      pellround(ctx.unit_totals[i], d));
    }
}

// The sales-tax library values the line for the document (mode 2 for an
// invoice, 3 for a credit note) with the order's invoice date set to the
// document's for the call. What it reports is not acted on: the line is
// taken as the library leaves it.
void sales_tax_library(invoice_run_context& ctx) {
    ophead_row& h = ctx.order_header;
    // Remembers whether the order had a date of its own, so that only a borrowed date is removed
    // after the call.
    const bool dated = !blank(field_text(h.invoice_date));
    if (!dated) field_set(h.invoice_date, field_text(ctx.doc_date).substr(0, 8));
    tax_work work{};
    // The order line goes in as writable memory: the library's result is whatever it leaves there,
    // and line_tax_calc works on that line next.
    CalculateOrderTax(reinterpret_cast<const char*>(&h), reinterpret_cast<const char*>(&ctx.order_header_x),
                      reinterpret_cast<char*>(&ctx.order_line), reinterpret_cast<const char*>(&ctx.order_line_x),
                      &work, ctx.is_credit_note ? 3 : 2, ctx.doc_number);
    // Without this the order header would keep the document's date and look invoiced to later
    // readers.
    if (!dated) std::memset(h.invoice_date, 0, sizeof h.invoice_date);
}

}  // namespace

// ------------------------------------------------------------------ rounding

double invp_vat_round_up(double amount, int decimals, int currency_decimals) {
    // Works on the amount already rounded to the currency, so stray digits beyond its decimals
    // cannot push it up a step.
    const double c = pellround(amount, currency_decimals);
    if (c == 0) return 0;
    // The target is as fine as the currency or finer, so there is nothing to round up.
    if (decimals >= currency_decimals) return c;
    // Adds half a target step less one currency unit, so any remainder reaches the next step and
    // an exact amount stays. To one decimal with a currency of two: 10.01 becomes 10.05 and rounds
    // to 10.1, while 10.00 becomes 10.04 and stays 10.0.
    const double up = pellround(std::fabs(c) + 0.5 * std::pow(10.0, -decimals) - std::pow(10.0, -currency_decimals),
                                decimals);
    // The magnitude was rounded, so negative amounts move away from zero: -10.01 gives -10.1.
    return amount < 0 ? -up : up;
}

int invp_vat_round_on(const invoice_run_context& ctx) {
    // Takes effect only when OPVATROUND is filled and the document has no currency code. The
    // answer is -1 or 0, like the context's other flags.
    return !blank(syskey_value("OPVATROUND")) && blank(field_text(ctx.doc_currency)) ? -1 : 0;
}

void invp_slot_add(invoice_run_context& ctx, const char* code, double rate, double taxable, double vat,
                   double second_base) {
    // The slots make a full round trip through a local table on each call, so tax_accumulate can
    // be shared with the order tax without knowing the context.
    tax_rate_slot table[TAX_RATE_SLOTS];
    slots_to_table(ctx, table);
    tax_accumulate(code, rate, taxable, vat, table, second_base);
    table_to_slots(table, ctx);
}

// ------------------------------------------------------------------ one line

void invp_line_discount_text(invoice_run_context& ctx, char* out) {
    opdet_row& l = ctx.order_line;
    const double discount = l.discount, list = l.list_price, price = l.net_price;
    std::string text;
    // A negative discount is shown by its amount, without the sign.
    if (discount < 0) {
        char number[32];
        std::snprintf(number, sizeof number, "%.2f", std::fabs(discount));
        text = number;
    } else if (discount == 0 && price == 0) {
        text = fmsg("free_of_charge");
    } else if (discount == 0 && price != list) {
        char number[32] = {};
        // List 200 and price 150 give 25.00. A list price of zero goes to the other branch, which
        // avoids the division.
        if (l.discount_type[0] == 'Y' && list != 0) {
            std::snprintf(number, sizeof number, "%.2f", (list - price) * 100 / list);
        } else {
            // This branch also stores the percentage in the order line, so the call changes more
            // than the text.
            l.discount = oi_discount_pct(number, list, price, 0);
        }
        text = std::string(trim(number));
    } else {
        // Reached by a positive discount, or by a price equal to the list price: the text is three
        // spaces.
        text = "   ";
    }
    // Cuts the text at ten characters; the caller's buffer must hold eleven.
    std::snprintf(out, 11, "%s", text.c_str());
}

int invp_line_tax(invoice_run_context& ctx) {
    opdet_row& line = ctx.order_line;
    // The first argument receives the result: the line's net value is recalculated in place from
    // the despatched selling quantity and the net selling price.
    order_tax_calc(&line.net_value, line.sell_despatched_qty, line.sell_net_price, &line, ctx.doc_decimals, nullptr,
                   nullptr, &ctx.order_line_x);
    return 0;
}

// Carries one order line through the document: clears the line's results, reads its stock,
// computes tax and texts, then cost, then adds to totals and slots, and last calls the postings
// and the statistics. The later steps read what the earlier ones left in the context, so the order
// matters. Returns 0 for a 'C' line and 1 for the others.
int invp_line_values(invoice_run_context& ctx) {
    opdet_row& l = ctx.order_line;
    // The context is reused from line to line, so results of the previous line must go before the
    // early return for 'C' lines.
    ctx.line_net = ctx.line_vat = ctx.line_vat_base = ctx.line_gross = ctx.line_cost = 0;
    ctx.line_supp_vat = ctx.line_vat_rate = ctx.line_supp_rate = 0;
    ctx.line_vat_code[0] = ctx.line_supp_code[0] = '\0';
    ctx.line_discount_text[0] = '\0';
    for (auto& text : ctx.unit_texts) text[0] = '\0';
    invp_unit_texts_clear(ctx);
    if (l.line_type[0] == 'C') return 0;

    ctx.stock = stock_row{};
    if (ctx.stock_installed && ctx.stock_handle >= 0) {
        char key[32] = {};
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", l.warehouse, l.product);
        // Cleared again on a failed read, so that no partly filled record reaches the unit and
        // package steps.
        if (ARead(ctx.stock_handle, DBI_EQUAL, key, 1, 0, &ctx.stock, sizeof ctx.stock) < 0) ctx.stock = stock_row{};
    }

    // Stays 0 for a 'b' header, which skips the tax calculation.
    double assessable = 0;
    ctx.line_excise = ctx.line_excise_base = ctx.line_excise_rate = 0;
    const bool excise_on = using_legal_paper_india() != 0;
    if (excise_on && blank(field_text(l.vat_code)))
        field_set(l.vat_code, field_text(ctx.default_vat_code).substr(0, 3));
    // A bundle header of type 'b' prints its components' totals and bears
    // no tax of its own.
    if (l.line_type[0] != 'b') {
        // Runs before line_tax_calc, which takes the line as the library changed it. Orders of
        // status '8' are left out.
        if (using_da0263() && ctx.order_header.status[0] != '8') sales_tax_library(ctx);
        line_tax_flags flags;
        flags.settlement_on = ctx.settle_disc_total;
        flags.settlement_off = ctx.settle_disc_vat;
        flags.split_on = ctx.split_vat;
        flags.rule_rounding = ctx.vat_register_on;
        flags.document_mode = TAX_DOC_INVOICE;
        line_tax_amounts out;
        const bool legal = using_legal_paper_doc() != 0;
        line_tax_calc(out, ctx.order_header, l, ctx.order_lines_total, ctx.doc_decimals, flags,
                      legal ? &ctx.legal_header : nullptr, legal ? &ctx.legal_line : nullptr, &ctx.order_line_x);
        ctx.line_vat_rate = out.vat_rate;
        ctx.line_supp_rate = out.second_rate;
        ctx.line_vat_base = out.net;
        ctx.line_vat = out.vat;
        ctx.line_supp_vat = out.second_vat;
        ctx.line_net = out.goods;
        assessable = out.assessable;
        if (excise_on) {
            ctx.line_excise = out.excise;
            ctx.line_excise_base = out.excise_base;
            ctx.line_excise_rate = out.excise_rate;
        }
        field_set(ctx.line_vat_code, field_text(out.vat_code));
        field_set(ctx.line_supp_code, field_text(out.second_code));
        // With VAT rounding or the VAT register on, a line without a code takes the default one,
        // so that its amounts gather under a code that can be posted.
        if ((invp_vat_round_on(ctx) || ctx.vat_register_on) && blank(field_text(ctx.line_vat_code)))
            field_set(ctx.line_vat_code, field_text(ctx.default_vat_code).substr(0, 3));
        // The codes go back into the order line, so that later steps reading the line use the same
        // codes as the slots.
        field_set(l.vat_code, field_text(ctx.line_vat_code));
        field_set(l.second_vat_code, field_text(ctx.line_supp_code));
        // The excise part is zero unless excise is on, because it was cleared above and is filled
        // only in that case.
        ctx.line_gross =
            pellround(ctx.line_net + ctx.line_vat + ctx.line_supp_vat + ctx.line_excise, ctx.doc_decimals);
        if (excise_on && using_da0690() && ctx.order_header.status[0] == '8')
            ctx.line_gross += ctx.order_header_x.tot_surcharge;
        // Lines whose unit starts with '*', such as "*value", have no real quantity unit and get
        // neither discount nor unit texts.
        if (l.unit[0] != '*') {
            invp_line_discount_text(ctx, ctx.line_discount_text);
            if (using_da0743()) {
                consumer_unit_texts(ctx);
                commercial_units(ctx);
                invp_distribution_unit_texts(ctx);
            }
        }
    }

    ctx.line_cost = line_cost_value(ctx, l);

    // Bundle headers of type 'b' and bundle components are priced through
    // their bundle: they count nowhere.
    const bool counted = value_unless_b_line(&l, 1) != 0;
    if (counted) {
        const int d = ctx.doc_decimals;
        // Line amounts are rounded before they are added, so the total matches the rounded lines:
        // three lines of 1.004 make 3.00, not 3.01.
        ctx.doc_goods_total += pellround(ctx.line_net, d);
        ctx.doc_vat_total += pellround(ctx.line_vat + ctx.line_supp_vat, d);
        ctx.doc_gross_total += pellround(ctx.line_gross, d);
        ctx.doc_cost_total += pellround(ctx.line_cost, d);
        const double list = l.list_price, quantity = l.despatched_qty;
        // Unlike the totals above, the list value is added unrounded.
        ctx.doc_list_value_total += list * quantity;
        if (excise_on) {
            ctx.doc_excise_total += pellround(ctx.line_excise, d);
            ctx.doc_excise_base_total += pellround(ctx.line_excise_base, d);
        }

        const bool second = !blank(field_text(ctx.line_supp_code));
        // With a second code the first slot gets 0 as its second base and the second slot gets the
        // line's base. A line of 100 under two codes therefore counts as 100 across the slots, not
        // 200.
        invp_slot_add(ctx, ctx.line_vat_code, ctx.line_vat_rate, ctx.line_vat_base, ctx.line_vat,
                      second ? 0 : ctx.line_vat_base);
        if (second) {
            // The second tax is charged on the assessable value under DA0483, on the first VAT
            // under DA0691, and otherwise on the same base as the first.
            const double taxable = using_da0483() ? assessable : using_da0691() ? ctx.line_vat : ctx.line_vat_base;
            invp_slot_add(ctx, ctx.line_supp_code, ctx.line_supp_rate, taxable, ctx.line_supp_vat,
                          ctx.line_vat_base);
        }
        if (excise_on) {
            const opdet_x& x = ctx.order_line_x;
            const std::string excise_code(trim(field_text(x.excise_code, sizeof x.excise_code)));
            if (!excise_code.empty())
                taxcode_totals_add(ctx.excise_slots, excise_code.c_str(), ctx.line_excise_base, ctx.line_excise_rate,
                                   ctx.line_excise);
            const std::string package(trim(field_text(ctx.stock.package, sizeof ctx.stock.package)));
            const int pack_size = std::atoi(std::string(field_text(x.number_in_pack, sizeof x.number_in_pack)).c_str());
            // Part packs count as whole ones: 25 despatched at 10 per pack add 3. The test on the
            // pack size keeps out blank or unreadable text, which atoi turns into 0.
            if (l.line_type[0] == 'P' && !package.empty() && pack_size > 0)
                pack_count_add(ctx.package_slots, package.c_str(), ceil_div(pack_size, l.despatched_qty));
        }
    }
    // May be null when no services are registered, so each use below tests the table and then the
    // entry.
    const invp_document_services* services = invp_document_get_services();
    const char status = ctx.order_header.status[0];
    // Uncounted lines and orders of status '8' end here, without postings or statistics. As status
    // '8' is excluded again inside, assets_create is reached from here by uncounted lines.
    if (!counted || status == '8') {
        if (ctx.order_line_x.templates_attached[0] == 'Y' && status != '8' && services && services->assets_create &&
            using_da0476())
            services->assets_create(ctx);
        return 1;
    }
    if (ctx.units.line_postings) ctx.units.line_postings(ctx);
    // A completed order (status 'C') that is printed again was recorded the first time; a second
    // record would double the statistics.
    if (ctx.intrastat_on && !(invp_printed_again(ctx) && status == 'C') && services && services->intrastat_record) {
        const double quantity = l.despatched_qty;
        services->intrastat_record(ctx, pellround(quantity, ctx.stock_qty_decimals), invp_statistical_value(ctx));
    }
    return 1;
}

double invp_statistical_value(const invoice_run_context& ctx) {
    // The order discount is shared out by value. A line of 200 in an order of 1000 with a discount
    // of 50 gives 200 - 50 * 200 / 1000 = 190. The discount lowers a positive value whichever sign
    // it is stored with.
    const double value = ctx.order_line.net_value, discount = ctx.order_header.order_discount;
    // A zero or non-finite order total cannot share out a discount, so the line's net value is
    // returned as it is.
    if (discount == 0 || ctx.order_lines_total == 0 || !std::isfinite(ctx.order_lines_total)) return value;
    return value - std::fabs(discount) * value / ctx.order_lines_total;
}

// ------------------------------------------------------------------ slots at the end of the document

void invp_vat_account(const invoice_run_context& ctx, const char* code, char* vat_code, char* account,
                      char* contra) {
    // Finds the VAT code, VAT account and contra account for a slot's code. The outputs must hold
    // 5, 33 and 18 characters, as the buffers of both callers do.
    cevat_row row{};
    cevat_ext x{};
    const std::string given(trim(field_text(code, 4)));
    const std::string fallback(trim(field_text(ctx.default_vat_code).substr(0, 3)));
    // Emptied first, because the last step tells by it whether the code supplied a contra account.
    contra[0] = '\0';
    // The default code is not looked up and goes straight to the run's own VAT account. A code
    // that fails the check ends there too, under the default code.
    if (given != fallback &&
        vat_code_check(given.c_str(), &row, VAT_CHECK_SILENT, 0, ctx.vat_register_on ? "R " : "", &x)) {
        std::snprintf(vat_code, 5, "%s", given.c_str());
        // Register kind 'P' posts to the code's pending account, or to the run's when the code has
        // none; other kinds use the nominal account of the code.
        if (ctx.vat_register_kind == 'P') {
            const std::string pending(trim(field_text(x.pending_account)));
            std::snprintf(account, 33, "%s", pending.empty() ? ctx.pending_vat_acc : pending.c_str());
        } else {
            std::snprintf(account, 33, "%s", std::string(trim(field_text(row.nominal_account))).c_str());
        }
        std::snprintf(contra, 18, "%s", std::string(trim(field_text(x.contra_account))).c_str());
    } else {
        std::snprintf(vat_code, 5, "%s", fallback.c_str());
        std::snprintf(account, 33, "%s", ctx.nl_vat_acc);
    }
    if (!contra[0]) std::snprintf(contra, 18, "%s", ctx.contra_vat_acc);
}

void invp_post_vat(invoice_run_context& ctx, const char* code, double vat) {
    char vat_code[5] = {}, account[33] = {}, contra[18] = {};
    invp_vat_account(ctx, code, vat_code, account, contra);
    invp_post(ctx, "V", account, vat_code, vat);
    // Kind 'C' posts the same VAT twice with opposite signs: VAT of 20 puts 20 on the VAT account
    // and -20 on the contra account, and the contra total falls by 20.
    if (ctx.vat_register_kind == 'C') {
        invp_post(ctx, "V", contra, vat_code, -vat);
        ctx.doc_contra_vat_total += -vat;
    }
}

namespace {

// A slot's VAT posted with its contra amounts; under legal papers on
// documents its IPI also goes against the document's IPI contra account.
void slot_vat_post(invoice_run_context& ctx, const invp_vat_slot& slot) {
    invp_post_vat(ctx, slot.vat_code, slot.vat);
    if (!using_legal_paper_doc()) return;
    char vat_code[5] = {}, account[33] = {}, contra[18] = {};
    // Called again only for the VAT code that was really used, which may be the default; the two
    // accounts are not needed here.
    invp_vat_account(ctx, slot.vat_code, vat_code, account, contra);
    invp_post(ctx, "V", ctx.doc_ipi_contra, vat_code, -slot.vat);
}

}  // namespace

void invp_vat_slots_post(invoice_run_context& ctx) {
    const bool round_on = invp_vat_round_on(ctx) != 0;
    // With neither feature on, the document keeps the VAT and gross totals summed from its lines.
    if (!round_on && !ctx.vat_register_on) return;
    // Text that is not a number gives 0 places, which rounds up to whole currency units.
    const int places = std::atoi(syskey_value("OPVATROUND"));
    // Built afresh from the slots, since rounding per code can differ from the sum of the rounded
    // lines. Slots of 10.01 and 5.00 at one place make 10.1 + 5.0 = 15.1.
    ctx.doc_vat_total = 0;
    for (invp_vat_slot& slot : ctx.vat_slots) {
        if (slot.vat_code[0] == '}') continue;
        if (slot.vat != 0) {
            // OPVATROUND goes before the rounding rule of the code, so a slot is not rounded by
            // both.
            if (round_on) {
                slot.vat = invp_vat_round_up(slot.vat, places, ctx.doc_decimals);
                slot_vat_post(ctx, slot);
            } else {
                cerrule_row rule{};
                if (round_rule_apply(slot.vat_code, &rule, 0)) {
                    // The slot's VAT is rounded in a local copy; base is a required argument whose
                    // result is not used.
                    double vat = slot.vat, base = 0;
                    // Under rate records the rounding converts through the
                    // shared rate record: the document's for the call.
                    const rate_record kept = curr_last_rate();
                    if (using_da0659()) curr_set_last_rate(ctx.doc_rate_record);
                    round_by_rule(&vat, &base, reinterpret_cast<const char*>(&rule), ctx.doc_rate_factor,
                                  ctx.local_decimals, ctx.doc_decimals, ctx.vat_round_mode, ctx.doc_currency);
                    // Put back whether or not it was replaced, so later conversions find the rate
                    // they had.
                    curr_set_last_rate(kept);
                    slot.vat = vat;
                    slot_vat_post(ctx, slot);
                }
            }
        }
        ctx.doc_vat_total += slot.vat;
    }
    // Has to follow the loop, as it reads the VAT total just rebuilt.
    ctx.doc_gross_total = invp_gross_rebuilt(ctx);
}

double invp_gross_rebuilt(const invoice_run_context& ctx) {
    // The lines' surcharges were posted as income: the gross keeps them.
    double gross = ctx.doc_goods_total + ctx.doc_vat_total + ctx.doc_surcharge_total;
    // Under using_legal_paper_india excise is a separate total, so it is added beside the VAT.
    // Goods of 100, VAT of 20.10, a surcharge of 5 and excise of 8 give 133.10.
    if (using_legal_paper_india()) gross += ctx.doc_excise_total;
    return gross;
}
