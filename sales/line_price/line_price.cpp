/*
 * Takes a sales order line from its price look-up through its list price, discount and net price
 * pages to a settled value. The look-up works on a copy of the line, and the caller decides which
 * of the found prices the line takes over. Both pages loop: they show the line, read a key, check
 * the typed texts, rework margin and tax, and either read again or return a step code. They share
 * the price texts and flags in the work record, and two saved sets of prices. The steps that fill
 * a saved set and its kept price must run before the page that restores from it or compares with
 * it.
 */
#include "sales/line_price/line_price.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "common/orders/alt_currency/order_alt_currency.h"
#include "common/orders/last_prices/last_prices.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/order_totals/line_details.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/prices/discount_display.h"
#include "common/orders/prices/price_lines.h"
#include "common/screens/extended_texts/extended_texts.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/units/units.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/excise/excise.h"
#include "common/orders/legal_paper_screens/legal_paper_details.h"
#include "extensions/common_currency.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_contracts/line_contracts.h"
#include "sales/line_details/line_details.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_price/price_support.h"
#include "sales/line_save/line_save.h"
#include "tables/excise.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

// The day the order's prices are taken at: its price date, else today.
int price_date(const ophead_row& header) {
    // The check's answer is used as a date when it is above zero. Any other answer, as for a field
    // that gives no date, falls back to today, so a look-up is never made for day 0.
    const long day = datchk(std::string(rtrim(field_text(header.price_date))));
    return static_cast<int>(day > 0 ? day : today());
}

bool existing_line(const line_entry_work& work) { return work.read_row == -1; }

// The line's value is a packed column: the tax routine takes its address
// as bytes.
double* value_cell(opdet_row& line) {
    return reinterpret_cast<double*>(reinterpret_cast<char*>(&line) + offsetof(opdet_row, net_value));
}

// The selling quantity the line's tax and value are reckoned on: invoiced
// in direct invoice entry, allocated for a line despatched in part, else
// ordered.
double quantity_basis(const order_entry_context& context, const line_entry_work& work, const product_work& product) {
    // Direct invoice entry is tested first, so it wins even for a line despatched in part. The
    // result is in selling units, to go with the selling prices it is used with;
    // assessed_value_again makes the same choice among the stock unit quantities.
    if (context.mode & OPMODE_DIRECT) return work.line.sell_despatched_qty;
    if (product.partly_despatched == -1) return work.line.sell_allocated_qty;
    return work.line.sell_ordered_qty;
}

// The legal-paper quantity basis of the order matches the quantity the
// line's tax is reckoned on: invoice, order (a line despatched in part) or
// quotation basis.
void set_qty_basis(order_entry_context& context, line_entry_work& work, const product_work& product) {
    // These tests follow the same order as quantity_basis. Change the two together, or the
    // legal-paper basis and the quantity handed to the tax routine would describe different
    // quantities.
    if (context.mode & OPMODE_DIRECT) lp_qty_basis(context, work, lp_type_invoice);
    else if (product.partly_despatched == -1) lp_qty_basis(context, work, lp_type_order);
    else lp_qty_basis(context, work, lp_type_quote);
}

// India legal papers: the assessed value of the line for the quantity its
// tax is reckoned on, in stock units.
void assessed_value_again(const order_entry_context& context, line_entry_work& work, const product_work& product) {
    // Without the Indian legal paper the stored assessed value is left as it is. With it, a unit
    // value of 20 and a basis quantity of 3 store 60.
    if (!using_legal_paper_india()) return;
    const opdet_row& line = work.line;
    const double qty = (context.mode & OPMODE_DIRECT)           ? line.despatched_qty
                       : product.partly_despatched == -1 ? line.allocated_qty
                                                         : line.ordered_qty;
    work.line_x.assessed_value = lp_assessable_unit(work) * qty;
}

// When this holds, the two pages leave out the price fields and act as if F9 had been pressed,
// without waiting for a key.
bool cost_option_skips(const line_entry_work& work) { return using_da0432() && work.cost_option == 'Y'; }

// The line's VAT details, when the order shows VAT: the tax display opens
// its own form.
void show_vat_details(order_entry_context& context, line_entry_work& work) {
    // The guard must stay the same as the one in close_vat_details, so that forms are closed under
    // the same conditions as they are opened. A generated line puts nothing on the screen.
    if (!context.show_vat || lp_generated(work)) return;
    char texts[15][21] = {};
    order_decimal_formats& f = lp_formats(context);
    if (using_da0418()) {
        // An Australian line shows its sales tax on the tax details' own form.
        app_context_scope app("op", "tax_details", 10);
        // The form belongs to another application context, which the scope object holds until this
        // block is left. If the form cannot be opened the line simply goes without its tax
        // display; pricing carries on.
        if (openform("vat_details") < 0) return;
        aus_line_tax_show(&work.line, 1, f.currency_dp, "vat_details");
        return;
    }
    oi_vat_detail_values(texts, work.line, 1, f.currency_dp, *context.header, f, 0, &work.line_legal,
                         context.legal_header, &work.line_x);
}

void close_vat_details(order_entry_context& context, line_entry_work& work) {
    // Both forms are closed without asking which one show_vat_details used.
    if (!context.show_vat || lp_generated(work)) return;
    closform("vat_details");
    closform("svat_details");
}

// The line on the details form and, where they apply, its discount breaks.
void show_line(order_entry_context& context, line_entry_work& work, product_work& product) {
    if (lp_generated(work)) return;
    lp_show_details(context, work, product);
    // The discount breaks follow the details form and use the same basis quantity as the tax, so
    // the break shown belongs to the quantity being charged.
    if (!using_da0514() && !cost_option_skips(work) && disc_struct_breaks() > 0) {
        const double qty = quantity_basis(context, work, product);
        show_discounts(0, 0, qty, qty, work.line.sell_list_price);
    }
}

// Margin and tax of the line after a price change, and its price texts
// again.
void line_values_again(order_entry_context& context, line_entry_work& work, product_work& product) {
    order_decimal_formats& f = lp_formats(context);
    opdet_row& line = work.line;
    // The quantity basis and the assessed value come first because the tax calculation below is
    // handed the records they update.
    set_qty_basis(context, work, product);
    assessed_value_again(context, work, product);
    const bool legal = using_legal_paper_doc() != 0;
    // The margin is worked out once, but its place depends on the legal papers. Without them it
    // comes before the tax; with them it comes after, so that it sees the line's legal and
    // extension records as the tax calculation leaves them.
    if (!legal) line_margin_percent(&line, f.currency_dp, &work.line_legal, &work.line_x);
    order_tax_calc(value_cell(line), quantity_basis(context, work, product), line.sell_net_price, &line, f.currency_dp,
                   &work.line_legal, context.legal_header, &work.line_x);
    if (legal) line_margin_percent(&line, f.currency_dp, &work.line_legal, &work.line_x);
    // The texts are formatted last, so that they show the figures just worked out. Callers that
    // read a typed text must do so before they come here.
    lp_format_prices(context, work, product);
}

// The line in the order's alternative currency (F14).
void alt_currency_line(order_entry_context& context, line_entry_work& work) {
    // Both pages call this after line_values_again, so the texts handed over have already been
    // formatted from the repriced line.
    alt_line_texts texts;
    texts.line = &work.line;
    texts.list_price = work.list_price_text;
    texts.price = work.price_text;
    texts.value = work.value_text;
    texts.discount = work.discount_text;
    texts.cost = work.cost_text;
    texts.pricing_unit = work.line.price_unit;
    opdet_alt_currency_line(&context, texts);
}

// The legal-paper comment keys of the line (F3), offered with the keys its
// tax operations give.
void legal_comment_keys(order_entry_context& context, line_entry_work& work) {
    opdetl_row& row = work.line_legal;
    // The proposals start as a copy of the line's own keys and are worked out on that copy, so the
    // line's record is not changed by making them. Without a legal header the proposals are simply
    // the line's present values.
    opdetl_row proposed = row;
    if (context.legal_header) opdet_tax_comment(*context.legal_header, proposed);
    lp_comment_keys_entry("ENTRY", row.ipi_object, row.ipi_tax_type, row.icms_object, row.icms_tax_type,
                          row.ipi_exempt, row.icms_exempt, proposed.ipi_exempt, proposed.icms_exempt,
                          proposed.icms_tax_type, proposed.ipi_tax_type, proposed.icms_object, proposed.ipi_object,
                          context.handles ? context.handles->comment : -1);
}

// Prices are compared as they stand at the given decimals. With 2 decimals, 10.004 and 10.00 count
// as the same price, while 10.01 and 10.00 differ, so digits below the last decimal do not mark a
// price as changed.
bool rounded_differ(double a, double b, int decimals) { return pellround(a, decimals) != pellround(b, decimals); }

// The key the last read ended with, as the step acts on it: Enter on the
// last field counts as accepting.
int key_read(int start) {
    const int key = newget(start, 0);
    return key == 0 ? KEY_F9 : key;
}

// Null until opdet_set_discount_schemes is called. opdet_price_entry tests it once on entry and
// calls it only when it was set.
opdet_discount_schemes_fn discount_schemes = nullptr;

// Answers the keys both price pages take alike. F1 puts back the prices
// the page was opened with (saved) and closes the VAT details: result
// STEP_BACK_2. Key 2 browses the customer's last prices of the product
// where they are kept, else rings the bell: result KEY_ANSWERED, the page
// reads again. 0 for any other key, which the page handles itself.
constexpr int KEY_ANSWERED = -1000;
int shared_price_key(order_entry_context& context, line_entry_work& work, product_work& product, int key,
                     const oi_saved_prices& saved, bool last_prices, int value_dp) {
    opdet_row& line = work.line;
    if (key == KEY_F1) {
        // The prices go back first, because the texts are then formatted from the line. The typed
        // texts are thrown away unchecked, so F1 works even when a field holds something that is
        // not a price.
        oi_restore_line_prices(line, saved);
        lp_format_prices(context, work, product);
        close_vat_details(context, work);
        return STEP_BACK_2;
    }
    if (key == 2) {
        if (last_prices)
            last_price_browse(std::string(rtrim(field_text(context.header->customer))).c_str(),
                              std::string(rtrim(field_text(line.product))).c_str(), value_dp);
        else
            bell();
        // The page must test for this answer before its test for non-zero, or it would return
        // KEY_ANSWERED to its caller as a step code.
        return KEY_ANSWERED;
    }
    return 0;
}

// Every price, unit and discount that a look-up gave the copy of a line,
// per price unit, selling unit and stock unit.
void take_looked_up_prices(opdet_row& line, const opdet_row& copy) {
    // The VAT code is not among the columns taken here: opdet_price_lookup copies it itself, while
    // opdet_price_step leaves the line's own code in place.
    std::memcpy(line.price_unit, copy.price_unit, sizeof line.price_unit);
    line.price_operator = copy.price_operator;
    line.price_factor = copy.price_factor;
    line.price_list_price = copy.price_list_price;
    line.price_net_price = copy.price_net_price;
    line.price_discount = copy.price_discount;
    line.sell_list_price = copy.sell_list_price;
    line.sell_net_price = copy.sell_net_price;
    line.sell_discount = copy.sell_discount;
    line.list_price = copy.list_price;
    line.net_price = copy.net_price;
    line.discount = copy.discount;
    line.discount_type[0] = copy.discount_type[0];
}

// The price lookup of the line for the quantities given (stock and
// selling unit) into copy, a copy of the line: the lists, discounts and
// quantity breaks of the order's header and customer. amending: the line
// is on file. The lookup's result (PRICE_NO_UNITS when a unit conversion
// could not be settled); the excise column of the price row goes to the
// line's extension under the Indian legal paper.
int lookup_line(order_entry_context& context, line_entry_work& work, product_work& product, double stock_qty,
                double sell_qty, bool amending, opdet_row& copy) {
    // Bundle quantity and line state are read from the line itself, while the look-up writes to
    // the copy. A caller that resets the line must do so before it takes the copy, so that both
    // agree.
    const opdet_row& line = work.line;
    order_decimal_formats& f = lp_formats(context);
    const int value_dp = oi_value_decimals(f);
    double bundle_qty = line.bundle_qty;
    // A line in state 'B' passes its bundle quantity as a negative: 4 becomes -4. A quantity
    // already negative is left alone, so the sign is not turned twice.
    if (line.line_state[0] == 'B' && bundle_qty > 0) bundle_qty = -bundle_qty;
    // The buffer is one byte longer than what is copied into it and starts as zeros, so the text
    // is always terminated. Without a customer record the list stays empty.
    char alt_list[4] = {};
    if (context.customer) std::memcpy(alt_list, reinterpret_cast<const char*>(context.customer) + 435, 3);
    char excise[4] = {};
    // The look-up gets a terminated copy of the two-character column, not the column itself. It is
    // copied back after the look-up, and then only when the units could be settled.
    std::memcpy(excise, work.line_x.excise_included, 2);
    sales_price_line state;
    price_state_sales_line(state, &copy, *context.header, stock_qty, sell_qty, value_dp, f.qty_dp,
                           context.price_list_mandatory, context.selling_units > 0 ? 1 : 0,
                           context.price_list_pricing, price_date(*context.header), work.unit_text, alt_list,
                           context.decimal_point, bundle_qty, &product.stock, 0, 0, excise);
    state.state.amending = amending ? 1 : 0;
    if (context.decimals) field_set(state.state.document_currency, field_text(context.decimals->currency));
    state.state.from_base_currency = lp_order_currency_converter(context, value_dp);
    const int result = price_lookup_sales_line(state);
    if (result != PRICE_NO_UNITS && using_legal_paper_india()) std::memcpy(work.line_x.excise_included, excise, 2);
    return result;
}

}  // namespace

void opdet_set_discount_schemes(opdet_discount_schemes_fn fn) {
    // Passing null takes the schemes away again: the next time the list price page is opened it no
    // longer offers key 4.
    hook_note("opdet_set_discount_schemes", fn != nullptr);
    discount_schemes = fn;
}

int opdet_price_lookup(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    const bool order_entry = (context.mode & OPMODE_ORDER_ENTRY) != 0;
    // Order entry prices the ordered quantity, the other modes the despatched one. Both units must
    // come from the same pair, since quantity breaks are looked up with them.
    const double stock_qty = order_entry ? line.ordered_qty : line.despatched_qty;
    const double sell_qty = order_entry ? line.sell_ordered_qty : line.sell_despatched_qty;
    opdet_row copy = line;
    const int result = lookup_line(context, work, product, stock_qty, sell_qty, existing_line(work), copy);
    // The look-up wrote its prices to the copy, so at this point the line still has its old prices
    // and the caller can refuse the change without undoing anything.
    if (result == PRICE_NO_UNITS) return 0;
    // Nothing on file prices the line: it keeps the prices its texts show
    // (those the clerk typed, or those the grid gave it).
    if (result == PRICE_NONE && copy.discount == 0) return opdet_price_line(context, work, product, 0);
    // This is also reached when no price was found but the copy carries a discount: the copy's
    // columns are then taken as they stand.
    take_looked_up_prices(line, copy);
    std::memcpy(line.vat_code, copy.vat_code, sizeof line.vat_code);
    lp_format_prices(context, work, product);
    return 1;
}

// ---------------------------------------------------------------- price step

int opdet_price_step(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    const bool existing = existing_line(work);
    // This comes before the quantities are read below, so the look-up is given them as this call
    // leaves them.
    if ((context.mode & OPMODE_CREDIT_RECLAIM) && existing && line.reversed_mark == 'X')
        opcomp_negate_quantities(line);

    const bool order_entry = (context.mode & OPMODE_ORDER_ENTRY) != 0;
    const double stock_qty = order_entry ? line.ordered_qty : line.despatched_qty;
    // A new line has no selling quantity to look up with yet, so it passes a figure just above
    // zero instead of zero. The stock quantity is passed as the line holds it.
    const double sell_qty = existing ? (order_entry ? line.sell_ordered_qty : line.sell_despatched_qty) : 1e-9;

    // A line that changed its product keeps nothing of the old product's
    // discounts or back order.
    const bool changed = existing && opdet_stock_key_changed(work);
    // The clearing must come before the copy is taken, so that the look-up starts without the old
    // discounts. The blank line state also stops lookup_line from turning the bundle quantity
    // negative.
    if (changed) {
        line.price_discount = 0;
        line.sell_discount = 0;
        line.discount = 0;
        field_set(line.line_state, " ");
    }

    opdet_row copy = line;
    // If the units cannot be settled the step goes back before any looked-up price reaches the
    // line. Discounts cleared above for a changed product stay cleared.
    if (lookup_line(context, work, product, stock_qty, sell_qty, existing, copy) == PRICE_NO_UNITS) return STEP_BACK;

    if (!existing) {
        // A new line has no prices of its own yet: it takes every price the
        // lists gave, per price unit, selling unit and stock unit.
        take_looked_up_prices(line, copy);
    } else if (!context.price_list_pricing) {
        // An existing line takes over just the values per price unit. Its list and net price per
        // stock unit stay as agreed on the order unless the product changed, which is dealt with
        // below. Under price list pricing the values per price unit are kept too.
        std::memcpy(line.price_unit, copy.price_unit, sizeof line.price_unit);
        line.price_operator = copy.price_operator;
        line.price_factor = copy.price_factor;
        line.price_list_price = copy.price_list_price;
        line.price_net_price = copy.price_net_price;
    }
    // An existing line gets its texts from its own prices, except when it was loaded with type
    // 'C'. That line and a new one go through the line defaults instead.
    if (existing && work.image.line_type[0] != 'C') {
        if (changed) {
            line.list_price = copy.list_price;
            line.net_price = copy.net_price;
        }
        oi_line_price_texts(context, work);
    } else {
        oi_line_defaults(context, work);
    }
    lp_format_prices(context, work, product);
    // The sign is turned for display, so a stored -5 shows as 5. Zero is handled apart because
    // negating it would give a negative zero, which can print with a minus sign.
    if (!existing) work.discount_shown = copy.discount == 0 ? 0 : -copy.discount;

    double kept = 0;
    const int value_dp = oi_value_decimals(lp_formats(context));
    // The list price page compares the typed price with this one to tell whether the clerk changed
    // it. It is read back from the text, so it equals what was shown; a text that is not a number
    // counts as 0.
    work.kept_list_price = numchk(work.list_price_text, -1, &kept) == 0 ? pellround(kept, value_dp) : 0;
    if (!work.display_off) opdet_details_prompts(context, work, product);
    return STEP_NEXT;
}

int opdet_accept_price(order_entry_context& context, line_entry_work& work, product_work& product) {
    // The flags are cleared before the price is checked, so a mark from an earlier pass does not
    // survive a refusal.
    work.list_price_changed = 0;
    work.net_price_changed = 0;
    if (!opdet_price_changed(context, work, product)) return STEP_BACK;
    double kept = 0;
    // Kept for opdet_details_page2, which sets net_price_changed when the price typed there
    // differs from this one.
    work.kept_net_price = numchk(work.price_text, -1, &kept) == 0 ? pellround(kept, lp_value_decimals(context)) : 0;
    // The first saved set is what F1 on the list price page puts back, so it must be taken after
    // the price has been accepted and before that page opens.
    oi_save_line_prices(work.line, work.saved_prices[0]);
    return STEP_NEXT;
}

void opdet_price_values(order_entry_context& context, line_entry_work& work, product_work& product) {
    line_values_again(context, work, product);
}

int opdet_price_save_step(order_entry_context&, line_entry_work& work, product_work&) {
    work.net_price_changed = 0;
    // The second saved set is what F1 on the net price page puts back. It is apart from the first
    // set so that going back there does not also undo what the list price page settled.
    oi_save_line_prices(work.line, work.saved_prices[1]);
    return STEP_NEXT;
}

int opdet_price_line(order_entry_context& context, line_entry_work& work, product_work& product, int zero_discount) {
    // With zero_discount the line is checked as if "0" had been typed, and the clerk's own text is
    // then put back whether or not the price was accepted. A typed 10 is thus still in the field
    // for the second check that follows the discount schemes.
    char typed[sizeof work.discount_text];
    std::memcpy(typed, work.discount_text, sizeof typed);
    if (zero_discount) field_set(work.discount_text, "0");
    double percentage = 0;
    int reenter = 0;
    const int accepted = price_validate_sales_line(
        &work.line, work.list_price_text, work.discount_text, sizeof work.discount_text, &percentage,
        lp_value_decimals(context), context.selling_units > 0 ? 1 : 0, context.price_list_pricing, work.unit_text,
        &reenter);
    if (zero_discount) std::memcpy(work.discount_text, typed, sizeof typed);
    if (accepted) work.discount_shown = percentage;
    // Field 2 is set when the check asks for the second field again; any other outcome points to
    // field 1. The shown discount changes only when the line was accepted.
    product.field = reenter == 2 ? 2 : 1;
    return accepted ? 1 : 0;
}

// ---------------------------------------------------------------- line units

int opdet_check_line_unit(order_entry_context& context, line_entry_work& work, product_work& product, int) {
    opdet_row& line = work.line;
    order_decimal_formats& f = lp_formats(context);
    // The product's own number of decimals is a digit character, so '3' gives 3. Anything else in
    // that column, such as a blank, falls back to the order's quantity decimals.
    const int own = product.stock.number_of_dp[0] >= '0' && product.stock.number_of_dp[0] <= '9'
                        ? product.stock.number_of_dp[0] - '0'
                        : f.qty_dp;
    const bool order_entry = (context.mode & OPMODE_ORDER_ENTRY) != 0;
    double ordered = 0;
    double second = 0;
    // A quantity text that does not read as a number is not refused here; the line's present
    // quantity takes its place.
    if (numchk(work.qty_text, -1, &ordered) != 0) ordered = line.sell_ordered_qty;
    if (numchk(work.alloc_text, -1, &second) != 0) second = order_entry ? line.sell_allocated_qty : line.sell_despatched_qty;
    ordered = pellround(ordered, own);
    second = pellround(second, own);

    const std::string unit(rtrim(field_text(line.unit, 7)));
    const std::string loaded(rtrim(field_text(work.image.unit)));
    const bool changed_key = opdet_stock_key_changed(work);
    // Nothing is converted when unit, quantities and product are as loaded. Both sides are rounded
    // alike first: at 2 decimals, a typed 5.004 against a loaded 5 is no change. Without this way
    // out, reopening a line could convert its prices again.
    if (existing_line(work) && unit == loaded && ordered == pellround(work.image.sell_ordered_qty, own) &&
        second == pellround(work.image.sell_second_qty, own) && !changed_key)
        return 1;

    oi_line_work w = lp_line_work(context, work, product);
    // The quantities are brought up to date before the price unit is converted. The conversion
    // works on local copies of operator and factor, so a refusal leaves those two columns as they
    // were, though the quantities have already been reworked.
    const auto convert_price_unit = [&]() {
        oi_line_qty_from_units(context.mode, context.back_orders, work.required_qty, f, line);
        line_unit_qtys(reinterpret_cast<char*>(&line), oi_value_decimals(f));
        char from[8] = {};
        std::snprintf(from, sizeof from, "%.6s", line.price_unit);
        double factor = line.price_factor;
        // A zero byte as operator is read as multiply, both here and for the unit operator below.
        char op[3] = {line.price_operator ? line.price_operator : '*', '\0'};
        const char line_op[2] = {line.unit_operator[0] ? line.unit_operator[0] : '*', '\0'};
        if (!unit_conv_check(product.stock_key, from, work.unit_text, unit.c_str(), &factor, op, line.unit_factor,
                             line_op, &product.stock, UNIT_USE_SALES, UNIT_OPT_PRODUCT))
            return 0;
        line.price_operator = op[0];
        line.price_factor = factor;
        return 1;
    };

    // This unit is not looked up: it counts as the stock unit, with factor 1 and the order's
    // quantity decimals. The price unit must still convert, and the line formats are rebuilt only
    // once it does.
    if (unit == "*value") {
        f.line_unit_dp = f.qty_dp;
        field_set(line.unit_operator, "*");
        line.unit_factor = 1;
        if (!convert_price_unit()) return 0;
        oi_line_formats(f);
        return 1;
    }
    // A zero here ends the check, while a negative value skips the unit check below but can still
    // reach the price unit conversion.
    if (context.selling_units == 0) return 1;
    if (context.selling_units > 0) {
        char code[8] = {};
        // A leading '*' is not part of the code that is checked, so "*BOX" is looked up as "BOX".
        std::snprintf(code, sizeof code, "%s", unit.c_str()[0] == '*' ? unit.c_str() + 1 : unit.c_str());
        char digits[2] = {};
        char op[3] = {};
        double factor = line.unit_factor;
        double from_to = 0;
        double to_from = 0;
        // The results go to local variables and reach the line only after the unit is accepted.
        // The order matters: the conversion further down uses the line's new unit factor and
        // operator.
        if (!unit_check(product.stock_key, &product.stock, code, digits, UNIT_USE_SALES, op, &factor, 1, f.qty_dp, 1,
                        &from_to, &to_from, UNIT_OPT_PRODUCT, 0))
            return 0;
        if (digits[0] >= '0' && digits[0] <= '9') line.sell_qty_decs[0] = digits[0];
        field_set(line.unit_operator, op[0] ? op : "*");
        line.unit_factor = factor;
        if (digits[0] >= '0' && digits[0] <= '9') f.line_unit_dp = digits[0] - '0';
        oi_line_formats(f);
    }
    // The unit screen shows the quantities in the stock unit while the line
    // is in another unit.
    const std::string stock_unit(rtrim(field_text(work.unit_text)));
    if (context.selling_units > 0 && !work.unit_screen && unit != stock_unit && !lp_generated(work)) {
        if (oi_unit_screen_open(w, lp_details_form(context, work))) work.unit_screen = 1;
    }
    int answer = 1;
    if (existing_line(work) || (syskey_yes("STPRODCONV", "00") && !context.price_list_pricing)) {
        // The unit prices are kept before the conversion, because convert_price_unit replaces the
        // price operator and factor they go with.
        if (syskey_yes("STPRODCONV", "00") && (unit != loaded || changed_key)) oi_line_keep_unit_prices(line);
        answer = convert_price_unit();
    }
    // The screen is closed once the line is back in its stock unit, even when the conversion
    // failed, and the flag is cleared so that a later change of unit can open it again.
    if (work.unit_screen && unit == stock_unit && !lp_generated(work)) {
        closform("mult_unit_screen");
        work.unit_screen = 0;
    }
    return answer;
}

// ---------------------------------------------------------------- list price and discount

int opdet_price_entry(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    // Both flags are cleared before the early return below, so a bundle line that skips this page
    // does not carry a mark from an earlier pass.
    work.list_price_changed = 0;
    work.net_price_changed = 0;
    if (using_da0514() && (line.line_type[0] == 'b' || line.bundle_link[0] == 'B')) return STEP_NEXT;
    set_qty_basis(context, work, product);

    const bool last_prices = last_price_enabled();
    const bool da0514 = using_da0514() != 0;
    const bool schemes = da0514 && discount_schemes != nullptr;
    const bool currency_toggle = using_da0659() != 0;
    // The list ends with a zero. With all options on it holds six keys and that zero, which fits
    // the eight places; a new key must keep room for the end mark and needs a matching legend.
    int keys[8] = {};
    int n = 0;
    keys[n++] = KEY_F1;
    if (last_prices) keys[n++] = 2;
    if (schemes) keys[n++] = 4;
    keys[n++] = 8;
    keys[n++] = KEY_F9;
    if (currency_toggle) keys[n++] = KEY_F14;
    keys[n] = 0;
    const char* legend = last_prices && schemes ? "f1_f2_f4d_f8_f9"
                         : last_prices          ? "list_1289"
                         : schemes              ? "f1_f4d_f8_f9"
                                                : "f1_f8c_f9";
    const char* form = lp_details_form(context, work);
    // When this holds, the page shows the prices as plain text and sets up no input fields, so it
    // waits for a bare key instead of reading a field.
    const bool fixed = line_run().fixed_price == 0;
    const bool shows_prices = !cost_option_skips(work);
    const bool discount_shown = shows_prices && (!da0514 || line.line_type[0] == 'S');
    const int value_dp = lp_value_decimals(context);
    const order_decimal_formats& f = lp_formats(context);
    const char* picture = f.currency_values ? f.currency_picture : f.value_picture;

    // A special price shows as the percent it lies below the list price.
    const std::string special(rtrim(fmsg("special_price")));
    const auto is_special = [&] { return using_da0450() && std::string(rtrim(work.discount_text)) == special; };
    if (is_special()) {
        char out[21] = {};
        line.discount = -oi_discount_pct(out, line.list_price, line.net_price, 0);
    }

    // A pass that is refused, or that ends with a key such as 8, comes back here and redraws the
    // line with its current values. The page is left with F1, F9 or F14.
    for (;;) {
        show_line(context, work, product);
        show_vat_details(context, work);
        openform(form);
        int fields = 0;
        if (shows_prices) {
            putfield(form, "list_price_prompt", fmsg("list_price_prompt"));
            if (!fixed) usefield(++fields, "list_price", 0, work.list_price_text, picture);
            else putfield(form, "list_price", work.list_price_text);
        }
        if (discount_shown) {
            putfield(form, "discount_prompt", fmsg("discount_prompt"));
            if (!fixed) usefield(++fields, "discount", 0, work.discount_text, "S20");
            else putfield(form, "discount", work.discount_text);
        }
        fkeys(fmsg(legend), currency_toggle ? fmsg("f14_currtoggle") : "");
        allowkey(keys);

        int key;
        if (cost_option_skips(work)) key = KEY_F9;
        else if (fields == 0 && line_run().back_into_list_price) key = KEY_F1;
        else if (fields == 0) key = getkey();
        else key = key_read(1);
        if (key == KEY_ENTER_KEY) key = KEY_F9;
        product.field = 1;

        const int shared = shared_price_key(context, work, product, key, work.saved_prices[0], last_prices, value_dp);
        if (shared == KEY_ANSWERED) continue;
        if (shared != 0) return shared;
        if (key == KEY_F14 && !currency_toggle) {
            bell();
            continue;
        }
        const char type = line.line_type[0];
        if (!schemes || type == 'b' || type == 'C' || type == 'S') {
            if (!opdet_price_line(context, work, product, 0)) continue;
        } else {
            // The schemes work on the line's price before its own discount.
            if (!opdet_price_line(context, work, product, 1)) continue;
            // The schemes run between two checks of the line: the first with discount "0", so that
            // they start from the undiscounted price, the second with whatever the discount text
            // then holds. If either the schemes or the second check refuses, the page reads again.
            if (key == 8 || key == KEY_F9 || key == 4) {
                if (!discount_schemes(context, work, product, key) || !opdet_price_line(context, work, product, 0))
                    continue;
            }
        }
        if (key == KEY_F9 || key == KEY_F14) {
            double typed = 0;
            if (numchk(work.list_price_text, -1, &typed) != 0) typed = 0;
            // A kept price of 12.50 and a typed 12.504 are equal at 2 decimals and set no mark;
            // 12.51 sets it. The mark is not cleared within the loop, so it lasts until the page
            // is entered again.
            if (rounded_differ(work.kept_list_price, typed, value_dp)) work.list_price_changed = 1;
        }
        line_values_again(context, work, product);
        close_vat_details(context, work);
        // A value the line's row cannot show is refused here, where it
        // is settled, as a quantity too wide is refused at the quantity.
        int column = 0;
        // This must follow line_values_again, since it tests the value that call has just worked
        // out. It applies to F9 alone, the key that would settle the line.
        if (key == KEY_F9 && oi_row_too_wide(context, line, &column) == ROW_VALUE_TOO_WIDE) {
            fpopmsg("value_too_wide_for_row", column);
            continue;
        }
        if (key == KEY_F9) return opdet_cost_prompt(work, context);
        if (key == KEY_F14) {
            alt_currency_line(context, work);
            // The line has been repriced but not accepted: the caller is told to stay on this
            // step, and entering the page again clears the changed marks.
            return STEP_SAME;
        }
    }
}

// ---------------------------------------------------------------- net price

namespace {

// The digits in a legend's name are the keys it lists. Without last prices, with F7 and without
// F8, the answer is "f1_f7_f9"; with last prices added it is "list_1279".
const char* net_price_legend(bool f2, bool f7, bool f8) {
    if (f2) return f7 ? (f8 ? "list_12789" : "list_1279") : (f8 ? "list_1289" : "list_129");
    if (f7 && f8 && using_da0588() && syskey_yes("PR_INSTAL", "00")) return "f1_f8c_f9";
    return f7 ? (f8 ? "f1_f7_f8c_f9" : "f1_f7_f9") : (f8 ? "f1_f8c_f9" : "f1_f9");
}

// A stock-updating credit note may lower a line's price but not raise it.
bool credit_price_capped(const order_entry_context& context) {
    // The mode alone is not enough: one of the two options must be on as well, else the price may
    // be raised freely.
    return (context.mode & OPMODE_CREDIT_STOCK) && (using_project("DA0611", 0) || using_da0263());
}

}  // namespace

int opdet_details_page2(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    work.net_price_changed = 0;
    set_qty_basis(context, work, product);
    order_decimal_formats& f = lp_formats(context);
    const int value_dp = oi_value_decimals(f);
    const bool last_prices = last_price_enabled();
    const bool f7 = f.price_entry && !(context.mode & OPMODE_PICK_CONFIRM);
    const bool f8 = !using_da0514();
    const bool surcharges = using_da0690() != 0;
    int keys[12] = {};
    int n = 0;
    keys[n++] = KEY_F1;
    if (last_prices) keys[n++] = 2;
    if (f7) keys[n++] = 7;
    if (f8) keys[n++] = 8;
    keys[n++] = KEY_F9;
    std::string second;
    // The currency toggle and the notes key share one place in the legend. When both options are
    // on the toggle wins and key 13 is not offered.
    if (using_da0659()) {
        keys[n++] = KEY_F14;
        second = fmsg("f14_currtoggle");
    } else if (using_da0720()) {
        keys[n++] = 13;
        second = fmsg("f13_Notes");
    }
    const bool legal_papers = using_legal_paper_doc() != 0;
    if (legal_papers) {
        keys[n++] = 3;
        second = second.empty() ? fmsg("f3_comments") : second + "  " + fmsg("f3_comments");
    }
    keys[n] = 0;
    const char* form = lp_details_form(context, work);
    const bool fixed = line_run().fixed_price == 0;
    const char* picture = f.currency_values ? f.currency_picture : f.value_picture;
    // The text is filled once, before the loop, so a percentage that was refused is still in the
    // field when the page reads again.
    if (surcharges)
        std::snprintf(work.surcharge_text, sizeof work.surcharge_text, "%.2f", work.line_x.surcharge_perc);

    for (;;) {
        show_line(context, work, product);
        show_vat_details(context, work);
        openform(form);
        int fields = 0;
        if (!cost_option_skips(work)) {
            putfield(form, "discprice_prompt", fmsg("discprice_prompt"));
            if (!fixed) usefield(++fields, "price", 0, work.price_text, picture);
            else putfield(form, "price", work.price_text);
        }
        if (surcharges) usefield(++fields, "surcharge_perc", 0, work.surcharge_text, "S10");
        fkeys(fmsg(net_price_legend(last_prices, f7, f8)), second);
        allowkey(keys);

        int key;
        // As on the list price page, a skipped line answers F9 by itself, and a page without
        // fields answers F1 while the run is moving backwards.
        if (cost_option_skips(work)) key = KEY_F9;
        else if (fields > 0 || !line_run().back_into_net_price)
            key = (using_da0514() || fixed || fields == 0) ? getkey() : key_read(1);
        else key = KEY_F1;
        if (key == KEY_ENTER_KEY) key = KEY_F9;
        product.field = 1;

        const int shared = shared_price_key(context, work, product, key, work.saved_prices[1], last_prices, value_dp);
        if (shared == KEY_ANSWERED) continue;
        if (shared != 0) return shared;
        if (key == KEY_F14 && !using_da0659()) {
            bell();
            continue;
        }
        // The notes and the comment keys are answered before the price text is read, so opening
        // them neither checks nor applies a half-typed price.
        if (key == 13) {
            xtext_maintenance(7, std::string(field_text(line.line_key)).c_str(), 0);
            continue;
        }
        if (key == 3 && legal_papers) {
            legal_comment_keys(context, work);
            continue;
        }

        double typed = 0;
        if (numchk(work.price_text, value_dp, &typed) != 0) {
            fpopmsg("price_invalid");
            continue;
        }
        const double before = line.price_net_price;
        // Repricing changes more of the line than the net price, so the whole set is saved first.
        // This is the state before this pass, unlike saved_prices[1], which goes back to when the
        // page was opened.
        const oi_saved_prices kept_prices = [&] {
            oi_saved_prices s{};
            oi_save_line_prices(line, s);
            return s;
        }();
        line.price_net_price = typed;
        oi_line_work w = lp_line_work(context, work, product);
        oi_reprice_line(w);
        // A net price typed by hand replaces the discount. If a line of 100 less 10 percent stands
        // at 90 and 85 is typed, the three discount columns and the shown discount become 0.
        // Typing 90 again leaves them alone.
        if (rounded_differ(before, typed, value_dp)) {
            // The limit is the price before this pass, not the one the page opened with. From 50,
            // a typed 55 is refused and 50 comes back; 45 is taken, and if the page then reads
            // again, 45 is the new limit.
            if (credit_price_capped(context) && pellround(typed, value_dp) > pellround(before, value_dp)) {
                oi_restore_line_prices(line, kept_prices);
                fpopmsg("price_exceeded");
                lp_format_prices(context, work, product);
                continue;
            }
            work.discount_shown = 0;
            line.discount = 0;
            line.price_discount = 0;
            line.sell_discount = 0;
        }

        if (surcharges) {
            double percent = 0;
            if (numchk(work.surcharge_text, -1, &percent) != 0) percent = 0;
            const bool no_excise = std::string(rtrim(field_text(work.line_x.excise_code))).empty();
            // A surcharge needs an excise code to be reckoned on, so a positive percentage without
            // one is refused. A text that is not a number counts as 0 and passes.
            if (percent > 0 && no_excise) {
                fpopmsg("no_excise_code");
                continue;
            }
            opdet_x& x = work.line_x;
            x.surcharge_perc = percent;
            if (no_excise) {
                x.assessable_value = 0;
            } else if (percent != 0) {
                const double net = line.price_net_price;
                double figure = 0;
                char kind = ' ';
                lp_excise_surcharge(x.excise_code, &figure, &kind);
                // The kind returned for the excise code decides how the typed figure is read. With
                // a net price of 200 and 5 typed, kind 'y' gives a surcharge of 10 and an
                // assessable value of 210; any other kind takes 5 as the amount itself and gives
                // 205.
                x.surcharge = kind == 'y' ? percent / 100.0 * net : percent;
                x.assessable_value = net + x.surcharge;
                if (!lp_generated(work)) {
                    putfield(form, "surcharge", encnum(x.surcharge, value_dp));
                    putfield(form, "assessable_value", encnum(x.assessable_value, value_dp));
                }
            }
        }

        // Key 8 is not among these: it reprices the line, shows the result and reads again.
        const bool accept = key == KEY_F9 || key == 7 || key == KEY_F14;
        // An asset credited on a credit note says which contract component
        // it was before the price is taken.
        if ((key == KEY_F9 || key == 7) && line_run().fixed_assets && (context.mode & OPMODE_CREDIT) &&
            product.kind > 0 && (product.kind & LINE_KIND_PRODUCT) && !opdet_component_entry(work, "00001     ")) {
            close_vat_details(context, work);
            continue;
        }
        // This is set before line_values_again, which formats the prices from the same order
        // formats. Key 7 gives 0, and so does any accepting key when the instalment option and its
        // system key are both on; otherwise it is -1.
        if (accept) f.net_price = (key == 7 || (using_da0588() && syskey_yes("PR_INSTAL", "00"))) ? 0 : -1;
        line_values_again(context, work, product);
        close_vat_details(context, work);
        if (!accept) continue;
        // The comparison uses the decimals the price is shown with: the currency's when currency
        // values are on, else those of the order's values.
        const int dp = f.currency_values ? f.currency_dp : value_dp;
        if (rounded_differ(work.kept_net_price, typed, dp)) work.net_price_changed = 1;
        if (key == KEY_F14) {
            // As on the list price page, F14 comes after the repricing and keeps the clerk on this
            // step, while F9 and key 7 go on to the next one.
            alt_currency_line(context, work);
            return STEP_SAME;
        }
        return STEP_NEXT;
    }
}
