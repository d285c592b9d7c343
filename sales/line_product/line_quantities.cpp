// The quantities of an order line: the typed ordered, allocated and
// invoiced quantities checked in the line's selling unit and converted to
// stock units, the free stock of the product and the back-order state it
// gives the line, the quantity fields of the details form and the reset of
// a comment line.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/order_values/order_values.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/units/units.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_price/price_support.h"
#include "sales/line_product/line_product.h"
#include "sales/line_product/line_product_internal.h"
#include "tables/sales_orders.h"

namespace {

// A serial-numbered line counts single pieces: both quantity checks read its quantities at 0
// decimals, and qty_fault gives it a reason of its own.
bool serial_line(const opdet_row& line) { return line.serial_indicator[0] == 'S'; }

// The tolerance absorbs binary rounding: 2.9999999999 counts as 3, while 2.999 does not.
bool whole(double v) { return std::fabs(v - std::round(v)) < 1e-9; }

// Without a header the answer is a blank, which matches none of the statuses tested in this code,
// so the status rules are simply not applied.
char order_status(const order_entry_context& context) {
    return context.header ? context.header->status[0] : ' ';
}

// lprod_delivery_flag has already lowered the letter and turned everything but 'y' and 'c' into
// 'n', so two comparisons are enough.
bool direct_delivery(const order_entry_context& context) {
    const char f = lprod_delivery_flag(context);
    return f == 'y' || f == 'c';
}

// Only the capital letter counts here, whereas product_line also takes 'b': a 'b' line without a
// bundle link still goes through the stock rule.
bool bundle_line(const opdet_row& line) { return line.line_type[0] == 'B'; }

bool has_bundle_link(const opdet_row& line) { return !trim(field_text(line.bundle_link)).empty(); }

bool product_line(const line_entry_work& work, const product_work& product) {
    // The sign is tested before the bit because a negative kind has its high bits set and could
    // match the flag by chance. The line type is asked as well, so a line is recognised even when
    // kind is not filled.
    return (product.kind > 0 && (product.kind & LINE_KIND_PRODUCT)) || work.line.line_type[0] == 'P' ||
           work.line.line_type[0] == 'B' || work.line.line_type[0] == 'b';
}

// Back orders are picked line by line: the back-order pick quantity is
// entered.
bool pick_by_line() {
    // Both the project and the key are needed. When either is missing, opdet_qty_fields shows no
    // pick field and opdet_check_order_qty stores a pick quantity of 0.
    return using_project("DA0609", 0) && trim(rtrim(syskey_get("OPBACKPICK", "00"))) == "LINES";
}

// The line state shown on the details form, unless the line is filled
// without the screen.
void show_state(const line_entry_work& work) {
    if (work.display_off == -1 && using_da0729()) return;
    putfield("", "back_ind", field_text(work.line.line_state));
}

// Stock units of a selling-unit quantity of the line.
double to_stock(const order_entry_context& context, const opdet_row& line, double qty) {
    // A zero factor is read as 1 and an empty operator as "*", so a line with no conversion set
    // keeps its quantity instead of losing it to a factor of zero.
    return unit_qty_apply(qty, lprod_stock_dp(context), line.unit_factor ? line.unit_factor : 1,
                          line.unit_operator[0] ? line.unit_operator : "*");
}

// The way back from to_stock, with the same defaults for factor and operator; the two must stay in
// step, or an allocation cut to the free stock would show a wrong selling quantity.
double to_selling(const order_entry_context& context, const opdet_row& line, double qty) {
    return unit_qty_unapply(qty, lprod_selling_dp(context), line.unit_factor ? line.unit_factor : 1,
                            line.unit_operator[0] ? line.unit_operator : "*");
}

bool same_stock_key(const line_entry_work& work) {
    // The key is two characters of warehouse followed by the product, and trailing blanks do not
    // count. The min keeps substr from throwing when the image's key is shorter than two
    // characters.
    return field_text(work.line.warehouse).substr(0, 2) == std::string_view(work.image.stock_key).substr(0, 2) &&
           rtrim(field_text(work.line.product)) == rtrim(std::string_view(work.image.stock_key).substr(
                                                       std::min<size_t>(2, std::strlen(work.image.stock_key))));
}

// A read_row of -1 marks a line that was on file. The tax recalculation, the return of the line's
// earlier quantity to free stock and the limit on a credit all depend on it.
bool existing_line(const line_entry_work& work) { return work.read_row == -1; }

// Reads a quantity text at decimals into *out; the text is written again
// in the number's own form when it is valid. 0 valid, else numchk's error.
int read_qty(char* text, size_t width, int decimals, double* out) {
    double v = 0;
    // The value is handed out even when the check fails, so callers must look at the return code
    // before they rely on it.
    const int rc = numchk(trim(field_text(text, width)), decimals, &v);
    *out = v;
    // An invalid text is left as typed, because refuse_qty quotes it in its message.
    if (rc == 0) field_set(text, width, encnum(v, decimals));
    return rc;
}

// A quantity typed on the unit screen must come in whole packs.
bool whole_packs(const order_entry_context& context, const line_entry_work& work, const product_work& product,
                 double qty) {
    // The rule applies only with selling units in use and a quantity from the unit screen;
    // otherwise any quantity passes.
    if (context.selling_units <= 0 || !work.unit_screen) return true;
    return qty_is_multiple(qty, product.pack_qty) != 0;
}

// The tax of a line on file recomputed for quantity (selling unit) on the
// basis given (the legal-paper quantity basis of the line).
void retax(order_entry_context& context, line_entry_work& work, double quantity, bool invoice_basis) {
    // The basis has to be set before order_tax_calc runs, since the calculation is handed the
    // line's legal-paper record.
    lp_qty_basis(context, work, invoice_basis ? lp_type_invoice : lp_type_order);
    // Storage for lprod_formats to fill when the context carries no formats; it has to live as
    // long as the reference returned.
    order_decimal_formats local{};
    const int dp = oi_value_decimals(lprod_formats(context, local));
    order_tax_calc(&work.line.net_value, quantity, work.line.sell_net_price, &work.line, dp, &work.line_legal,
                   context.legal_header, &work.line_x);
}

// The free stock of the line's product as this line may take it: in
// stock less allocated and held back, plus the line's own quantity where
// it belongs to a bundle, the stock reserved for its project, and what the
// line allocated (or invoiced) before while it is amended.
double free_for_line(const order_entry_context& context, const line_entry_work& work, const product_work& product) {
    const opdet_row& line = work.line;
    const int qty_dp = lprod_stock_dp(context);
    double f = stock_free_qty(product.stock, reinterpret_cast<const char*>(&product.stock_ext), qty_dp);
    // With 6 free and 4 ordered on a bundle's line, the line may take 10. opdet_back_indicator
    // takes the 4 off again once its tests are done.
    if (has_bundle_link(line)) f = pellround(f + line.ordered_qty, qty_dp);
    if (!trim(field_text(work.project)).empty()) {
        char key[LINE_STOCK_KEY_SIZE];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
        f += oi_project_reserved_qty(key, work.project);
    }
    // With 10 in stock and 4 of them held by this line, the record shows 6 free; giving the 4 back
    // lets the line be raised to 9. If the warehouse or product has changed, the old quantity
    // belongs to another stock record and must not be added.
    if (existing_line(work) && work.image.line_type[0] == 'P' && same_stock_key(work)) f += work.image.second_qty;
    return pellround(f, qty_dp);
}

int refuse(product_work& product, const char* key, int field) {
    // The field number tells the caller which entry to return to: 1 for the quantity, 2 for the
    // allocation, 3 for the back-order pick. The 0 returned is passed straight on as the refusal.
    product.field = field;
    fpopmsg(key);
    return 0;
}

// Why a typed quantity is refused, as the text its pop-up ends with; ""
// when it is not. rc is read_qty's answer for the text, dp its decimals;
// least is the smallest quantity the field takes (above 0 for an ordered
// or invoiced quantity, 0 for an allocation).
enum class qty_least { above_zero, zero };
std::string qty_fault(int rc, int dp, bool serial, double v, qty_least least, bool packs) {
    // A serial-numbered line takes no decimals: that is the reason to give.
    if (serial && (rc == -2 || (rc == 0 && !whole(v)))) return fmsg("qty_why_serial");
    if (rc == -2) return fmsg("qty_why_decimals", dp);
    if (rc != 0) return fmsg("qty_why_number");
    // The two limits differ only at zero: an ordered or invoiced quantity of 0 is refused, an
    // allocation or pick of 0 is accepted.
    if (least == qty_least::above_zero && v <= 0) return fmsg("qty_why_positive");
    if (least == qty_least::zero && v < 0) return fmsg("qty_why_negative");
    // Packs come last, as the question makes sense only for a readable number. Callers pass true
    // when the text could not be read, so that the reading error is the reason given.
    if (!packs) return fmsg("qty_why_packs");
    return "";
}

// The refusal of a quantity with the text typed and why it is refused.
int refuse_qty(product_work& product, const char* key, int field, const char* text, size_t width,
               const std::string& why) {
    product.field = field;
    fpopmsg(key, std::string(trim(field_text(text, width))), why);
    return 0;
}

}  // namespace

char lprod_delivery_flag(const order_entry_context& context) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    const char f = context.header ? static_cast<char>(std::tolower(static_cast<unsigned char>(context.header->back_to_back[0]))) : 'n';
    return (f == 'y' || f == 'c') ? f : 'n';
}

int lprod_stock_dp(const order_entry_context& context) {
    // The order's own formats win, then the context's decimals, then the stock settings. Checks
    // and conversions must share this order, or a quantity could be rounded two ways.
    if (context.formats) return context.formats->stock_unit_dp;
    return context.decimals ? context.decimals->qty_dp : st_settings().qty_dp;
}

int lprod_selling_dp(const order_entry_context& context) {
    if (context.formats) return context.formats->line_unit_dp;
    // The last resort is the same settings figure as for stock units, so without formats or
    // decimals both units are rounded alike.
    return context.decimals ? context.decimals->unit_qty_dp : st_settings().qty_dp;
}

// Returns either the context's own formats, where a change would reach the whole order, or the
// caller's local copy, which must outlive the reference.
order_decimal_formats& lprod_formats(order_entry_context& context, order_decimal_formats& local) {
    if (context.formats) return *context.formats;
    local = order_decimal_formats{};
    local.qty_dp = lprod_stock_dp(context);
    local.stock_unit_dp = local.qty_dp;
    local.line_unit_dp = lprod_selling_dp(context);
    if (context.decimals) {
        local.local_dp = context.decimals->local_dp;
        local.value_dp = context.decimals->value_dp;
        local.currency_dp = context.decimals->currency_dp;
        field_set(local.currency, field_text(context.decimals->currency));
    }
    // Runs last, after the decimals and currency known from the context have been filled in.
    oi_line_formats(local);
    return local;
}

// Checks the typed texts in selling units first, then converts them and applies the status,
// despatch-unit and free-stock rules in stock units. Returns 1 when accepted, or 0 with
// product.field at the entry to correct. The line's fields are filled along the way, so after a
// refusal they may already hold the refused figures.
int opdet_check_order_qty(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    const bool serial = serial_line(line);
    const int dp = serial ? 0 : lprod_selling_dp(context);
    // Kept before the next steps overwrite it, so the earlier ordered quantity is still known
    // after a refusal.
    work.saved_qty = line.sell_ordered_qty;

    double ordered = 0;
    const int rc = read_qty(work.qty_text, sizeof work.qty_text, dp, &ordered);
    line.sell_ordered_qty = ordered;
    const std::string why = qty_fault(rc, dp, serial, ordered, qty_least::above_zero,
                                      rc != 0 || whole_packs(context, work, product, ordered));
    if (!why.empty()) return refuse_qty(product, "quantity_invalid", 1, work.qty_text, sizeof work.qty_text, why);

    // Allocation: none for forward, standard and quoted orders and for new
    // product lines of a direct delivery; all of it without back orders.
    const char status = order_status(context);
    // A line already on file as a product is exempt, so amending it does not wipe its allocation.
    const bool new_product_on_b2b =
        direct_delivery(context) && product_line(work, product) && (!existing_line(work) || work.image.line_type[0] != 'P');
    if (status == '1' || (context.mode & (OPMODE_STANDARD | OPMODE_QUOTATION)) || new_product_on_b2b) {
        // The text must become "0" and not blank: a blank allocation is read further down as the
        // whole ordered quantity.
        field_set(work.alloc_text, "0");
        line.sell_allocated_qty = 0;
        line.allocated_qty = 0;
    } else if (context.back_orders == 0 && (context.mode & OPMODE_SALES_ORDER)) {
        // The ordered text has already been rewritten by read_qty, so the copy reads back as
        // exactly the same number.
        field_set(work.alloc_text, field_text(work.qty_text));
    }

    double allocated = 0;
    int alloc_rc = 0;
    if (!trim(field_text(work.alloc_text)).empty()) {
        alloc_rc = read_qty(work.alloc_text, sizeof work.alloc_text, dp, &allocated);
        if (alloc_rc != 0)
            return refuse_qty(product, "quantity_invalid", 2, work.alloc_text, sizeof work.alloc_text,
                              qty_fault(alloc_rc, dp, serial, allocated, qty_least::zero, true));
    } else if (using_project("DA0283", 0) && using_project("DA0546", 0) && product_line(work, product)) {
        // With both projects in use a blank allocation on a product line means nothing is
        // allocated yet.
        allocated = 0;
    } else {
        // Elsewhere a blank allocation means all of it: 10 ordered and nothing typed gives 10
        // allocated.
        allocated = ordered;
    }
    line.sell_allocated_qty = allocated;
    // The reading error is dealt with above, hence the 0. This call covers all routes to the
    // allocation, including the blank one that was never read.
    std::string alloc_why =
        qty_fault(0, dp, serial, allocated, qty_least::zero, whole_packs(context, work, product, allocated));
    if (alloc_why.empty() && allocated > ordered + 1e-9) alloc_why = fmsg("qty_why_over");
    if (!alloc_why.empty())
        return refuse_qty(product, "quantity_invalid", 2, work.alloc_text, sizeof work.alloc_text, alloc_why);

    double pick = 0;
    if (pick_by_line()) {
        const int pick_rc = read_qty(work.pick_text, sizeof work.pick_text, dp, &pick);
        std::string pick_why = qty_fault(pick_rc, dp, serial, pick, qty_least::zero,
                                         pick_rc != 0 || whole_packs(context, work, product, pick));
        // Allocation and pick share the ordered quantity: with 10 ordered and 6 allocated, a pick
        // of 4 passes and one of 5 is refused.
        if (pick_why.empty() && pick + allocated > ordered + 1e-9) pick_why = fmsg("qty_why_pick_over");
        if (!pick_why.empty())
            return refuse_qty(product, "quantity_invalid", 3, work.pick_text, sizeof work.pick_text, pick_why);
    }
    work.line_x.dttrpick = pick;

    // Converted only after the checks, because decimals and packs are judged in the unit the user
    // typed.
    line.ordered_qty = to_stock(context, line, ordered);
    line.allocated_qty = to_stock(context, line, allocated);
    work.line_x.dtpick = pick_by_line() ? to_stock(context, line, pick) : 0;

    if (product.partly_despatched) {
        // Once part of the line has been despatched, neither quantity may move from the image. The
        // comparison is in stock units, where the image keeps them.
        if (!amounts_equal(line.ordered_qty, work.image.ordered_qty) ||
            !amounts_equal(line.allocated_qty, work.image.second_qty))
            return refuse(product, "backorder_line", 1);
    } else if (status == '6' && !amounts_equal(line.ordered_qty, line.allocated_qty) &&
               !(context.mode & OPMODE_PICK_CONFIRM)) {
        // At status '6' the line must be allocated in full, as no remainder can go to back order;
        // confirming a pick is the exception.
        return refuse(product, "qty_inv_no_bckord", 1);
    }

    const char despatch = product.stock.despatch_unit_usage[0];
    if (context.selling_units > 0 && product_line(work, product) &&
        (despatch == 'D' || despatch == 'P' || despatch == 'B')) {
        double out = 0;
        int out_dp = 0;
        // Both quantities must convert to the despatch unit. The allocation is checked separately
        // only when it differs from the ordered quantity, since equal figures give the same
        // answer.
        if (!despatch_conv_check(line.ordered_qty, &out, &out_dp, 0, &product.stock)) {
            product.field = 1;
            return 0;
        }
        if (!amounts_equal(line.allocated_qty, line.ordered_qty) &&
            !despatch_conv_check(line.allocated_qty, &out, &out_dp, 0, &product.stock)) {
            product.field = 2;
            return 0;
        }
    }

    // The stock rule: what is allocated must be free.
    if (product_line(work, product) && context.back_orders == -1 && !bundle_line(line) && !has_bundle_link(line) &&
        lprod_delivery_flag(context) == 'n') {
        // Counted afresh: the figure shown with the details may leave out
        // what this line allocated before.
        product.free_qty = free_for_line(context, work, product);
        const double f = product.free_qty;
        // With 6 free, an allocation of 7 is short and one of 6 is not. With nothing free, or less
        // than nothing, any allocation but 0 is short.
        const bool short_of_stock =
            (f > 0 && line.allocated_qty > f + 1e-9) || (f <= 0 && !amounts_equal(line.allocated_qty, 0));
        if (short_of_stock) {
            if (!using_da0432()) return refuse(product, "insufficient_stock", 2);
            // Instead of being refused, the allocation is cut to what is free: 10 asked with 6
            // free leaves 6, and a negative free stock leaves 0. The stock quantity, selling
            // quantity and text are changed together so that they agree.
            line.allocated_qty = f > 0 ? f : 0;
            line.sell_allocated_qty = to_selling(context, line, line.allocated_qty);
            field_set(work.alloc_text, encnum(line.sell_allocated_qty, dp));
        }
    }
    return 1;
}

// Uses the same qty_text as the order check, but fills the despatched quantity. The order matters:
// the ordered and allocated quantities are converted again and the stock and credit limits applied
// before the tax is worked out and the state becomes 'D'.
int opdet_check_invoice_qty(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    const bool serial = serial_line(line);
    const int dp = serial ? 0 : lprod_selling_dp(context);
    work.saved_qty = line.sell_despatched_qty;

    int rc = 0;
    if (!trim(field_text(work.qty_text)).empty() || work.required_qty == 0) {
        double v = 0;
        rc = read_qty(work.qty_text, sizeof work.qty_text, dp, &v);
        line.sell_despatched_qty = v;
        // -3: a number, but not in whole packs.
        if (rc == 0 && !whole_packs(context, work, product, v)) rc = -3;
        // Converted only when valid; after a fault despatched_qty still holds its earlier value.
        if (rc == 0) line.despatched_qty = to_stock(context, line, v);
    } else {
        // A blank text with a required quantity takes the image's quantity in both units, and the
        // text is filled in to match.
        line.despatched_qty = work.image.second_qty;
        line.sell_despatched_qty = work.image.sell_second_qty;
        field_set(work.qty_text, encnum(line.sell_despatched_qty, dp));
    }

    // Compared in stock units with the ordered quantity the line already holds, and only where a
    // quantity is required and allocations are not being confirmed.
    const bool above_ordered = context.allocation_confirm == 0 && work.required_qty == -1 &&
                               line.despatched_qty > line.ordered_qty + 1e-9;
    // -3 is this method's own code, so it is passed as 0 and the pack flag supplies the reason.
    std::string why = qty_fault(rc == -3 ? 0 : rc, dp, serial, line.sell_despatched_qty, qty_least::above_zero,
                                rc != -3);
    // A positive selling quantity can still come to nothing when converted to stock units, and
    // that must not be invoiced.
    if (why.empty() && rc == 0 && line.despatched_qty <= 0) why = fmsg("qty_why_positive");
    if (why.empty() && above_ordered) why = fmsg("qty_why_above_ordered");
    if (!why.empty()) return refuse_qty(product, "invalid_quantity", 1, work.qty_text, sizeof work.qty_text, why);

    line.ordered_qty = to_stock(context, line, line.sell_ordered_qty);
    line.allocated_qty = to_stock(context, line, line.sell_allocated_qty);

    if (context.mode & OPMODE_INVOICE) {
        const char method = context.settings ? context.settings->lifo_fifo : st_settings().lifo_fifo;
        const bool by_value = rtrim(field_text(line.unit)).substr(0, 6) == "*value";
        const bool project_held = using_pr_da0558() && !trim(field_text(work.project)).empty();
        // Lines that draw on no free stock of their own are left out: bundles and their parts,
        // lines sold by value and stock held for a project. With method 'L' or 'F' the rule holds
        // even when back orders are off.
        const bool held = product_line(work, product) && !bundle_line(line) && !has_bundle_link(line) &&
                          !by_value && (method == 'L' || method == 'F' || context.back_orders != 0) && !project_held;
        if (held) product.free_qty = free_for_line(context, work, product);
        if (held && line.despatched_qty > product.free_qty + 1e-9) {
            product.field = 1;
            fpopmsg("insufficient_free", encnum(product.free_qty, lprod_stock_dp(context)),
                    std::string(rtrim(field_text(product.stock.unit_code))));
            return 0;
        }
    }

    if ((context.mode & OPMODE_CREDIT_STOCK) && (using_project("DA0611", 0) || using_da0263()) && existing_line(work) &&
        product_line(work, product) && line.despatched_qty > work.image.second_qty + 1e-9) {
        // A credit cannot exceed what the line had. With 5 on file and 7 typed, the line and text
        // go back to 5 before the refusal, so the form shows the largest quantity allowed.
        line.despatched_qty = work.image.second_qty;
        line.sell_despatched_qty = work.image.sell_second_qty;
        field_set(work.qty_text, encnum(line.sell_despatched_qty, dp));
        return refuse(product, "quantity_exceeded", 1);
    }

    // Left until no limit can change the quantity any more; the tax must match the figure that is
    // kept.
    if (existing_line(work)) retax(context, work, line.sell_despatched_qty, true);
    field_set(line.line_state, "D");
    show_state(work);
    return 1;
}

void opdet_back_indicator(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    const int qty_dp = lprod_stock_dp(context);
    if (existing_line(work)) {
        const bool partly = product.partly_despatched != 0;
        // A partly despatched line is taxed on its allocated quantity with the invoice basis, any
        // other on the whole ordered quantity with the order basis.
        retax(context, work, partly ? line.sell_allocated_qty : line.sell_ordered_qty, partly);
    }
    // Cleared first so that the back-order state is decided afresh; a 'B' from an earlier pass
    // would otherwise survive a lower quantity.
    field_set(line.line_state, " ");

    const bool product_kind = product_line(work, product) && !bundle_line(line);
    if (product_kind) product.free_qty = free_for_line(context, work, product);

    const char status = order_status(context);
    const bool may_back_order =
        context.back_orders == -1 && !product.partly_despatched && status != '1' && status != 'S' && status != 'Q';
    if (product_kind) {
        // The first way to 'B' is too little stock: 10 ordered with 6 free. This route leaves
        // back_order_set alone.
        if (may_back_order && line.ordered_qty > product.free_qty + 1e-9) {
            field_set(line.line_state, "B");
            show_state(work);
        }
        const bool shown = !(work.display_off == -1 && using_da0729());
        // A product without a reorder level has none to fall below: without
        // back orders a line is never 'B', and what it takes beyond the
        // free stock would otherwise warn on every line.
        const double level = product.stock.minimum_stock;
        // With 12 free, 5 ordered and a level of 10, the 7 left over bring the warning. A line
        // already on back order is not warned about, nor is one filled without the screen.
        if (line.line_state[0] != 'B' && level > 0 && product.free_qty - line.ordered_qty < level - 1e-9 && shown) {
            char key[LINE_STOCK_KEY_SIZE];
            std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
            fpopmsg("below_reorder", std::string(rtrim(key)));
        }
        // Undoes what free_for_line added for a bundle's line, after the tests above have used the
        // larger figure.
        if (has_bundle_link(line)) product.free_qty = pellround(product.free_qty - line.ordered_qty, qty_dp);
    }
    // The second way to 'B' is an allocation below the ordered quantity even though stock would
    // suffice. It is open to lines that are not products too, and it alone sets back_order_set.
    if (may_back_order && line.line_state[0] != 'B' && line.ordered_qty > line.allocated_qty + 1e-9) {
        product.back_order_set = -1;
        field_set(line.line_state, "B");
        show_state(work);
    }
}

void opdet_qty_fields(int& field_counter, order_entry_context& context, line_entry_work& work, int display_only,
                      int mode, int kind) {
    const bool show_only = display_only || (using_da0282() && order_status(context) == '6');
    auto field = [&](const char* name, char* text, size_t width, const char* format) {
        if (show_only) {
            // The length is bounded by the buffer's width, because a full field may have no
            // terminating zero.
            putfield("", name, trim(std::string_view(text, strnlen(text, width))));
            return;
        }
        // The counter moves only for fields that take input; those merely shown do not use up a
        // number.
        usefield(++field_counter, name, 0, field_ref(text, width), format);
    };
    if (mode & OPMODE_DIRECT) {
        // Direct entry has one quantity, kept in the same qty_text that opdet_check_invoice_qty
        // reads.
        field("despatch_quantity", work.qty_text, sizeof work.qty_text, "");
        return;
    }
    const bool product_b2b = (kind > 0 && (kind & LINE_KIND_PRODUCT)) && lprod_delivery_flag(context) != 'n';
    // An allocation is asked for only on a sales order that allows back orders and is not
    // delivered direct; elsewhere opdet_check_order_qty settles it from the ordered quantity and
    // the order's state.
    if (context.back_orders != -1 || !(mode & OPMODE_SALES_ORDER) || product_b2b) {
        field("quantity", work.qty_text, sizeof work.qty_text, "");
        return;
    }
    field("quantity", work.qty_text, sizeof work.qty_text, "");
    // The form's initial value is fetched only for a blank text, so an allocation already typed is
    // not overwritten when the fields are set up again.
    if (trim(field_text(work.alloc_text)).empty()) getinitval("all_quantity", work.alloc_text);
    field("all_quantity", work.alloc_text, sizeof work.alloc_text, "N20.");
    if (pick_by_line()) field("bo_pick_qty", work.pick_text, sizeof work.pick_text, "");
}

void opdet_clear_line_values(opdet_row& line) {
    // Packed row: each field is set by name, never through a double pointer.
    line.ordered_qty = 0;
    line.allocated_qty = 0;
    line.despatched_qty = 0;
    line.bundle_qty = 0;
    line.sell_ordered_qty = 0;
    line.sell_allocated_qty = 0;
    line.sell_despatched_qty = 0;
    line.list_price = 0;
    line.net_price = 0;
    line.discount = 0;
    line.sell_list_price = 0;
    line.sell_net_price = 0;
    line.sell_discount = 0;
    line.net_value = 0;
    line.margin_percent = 0;
    line.unit_cost = 0;
    line.unit_weight = 0;
    line.sell_unit_cost = 0;
    line.vat_amount = 0;
    line.vat_rate = 0;
    line.second_vat_amount = 0;
    line.price_list_price = 0;
    line.price_net_price = 0;
    line.price_discount = 0;
    // The text fields are filled with blanks, so nothing of the product the line held before shows
    // through.
    field_set(line.description, std::string(20, ' '));
    field_set(line.unit, std::string(6, ' '));
    field_set(line.stock_reference, std::string(10, ' '));
    field_set(line.line_state, " ");
    field_set(line.serial_indicator, " ");
    field_set(line.vat_code, "   ");
    field_set(line.second_vat_code, "");
    field_set(line.vat_inclusive, " ");
    field_set(line.discount_group, "    ");
    field_set(line.category_code, "   ");
    field_set(line.product_group1, std::string(10, ' '));
    field_set(line.product_group2, std::string(10, ' '));
    field_set(line.product_group3, std::string(10, ' '));
    field_set(line.pick_stamp, std::string(10, ' '));
    // From here on the line is a comment; product_line then says no unless product.kind still has
    // the product bit.
    field_set(line.line_type, "C");
    field_set(line.works_order_flag, "");
    // The ten characters compared are the whole of "Fully back". A line carrying that mark keeps
    // all three codes; on other lines they are emptied.
    if (field_text(line.tran_code1).substr(0, 10) != "Fully back") {
        field_set(line.tran_code1, "");
        field_set(line.tran_code2, "");
        field_set(line.tran_code3, "");
    }
}

// Clears only the line row; the typed texts and the image in work stay as they are. It cannot
// refuse, so the entry moves on to the next step.
int opdet_comment_first_step(order_entry_context&, line_entry_work& work, product_work&) {
    opdet_clear_line_values(work.line);
    return STEP_NEXT;
}
