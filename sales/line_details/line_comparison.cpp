// The comparison of a corrected invoice line in a credit reclaim: the old
// line becomes its own reversal and a corrected copy with new analysis
// codes, list price or discount is written behind it.
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "sales/line_details/line_details.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_price/line_price.h"
#include "sales/line_save/line_save.h"
#include "tables/sales_orders.h"

namespace {

constexpr int FIELD_LIST_PRICE = 4;

std::string order_of(const order_entry_context& context) {
    return std::string(rtrim(field_text(context.header->order_number)));
}

// The first four characters of the text of a price word.
std::string word_of(const char* key) { return std::string(rtrim(upcase(fmsg(key)).substr(0, 4))); }

std::string fixed(const char* format, int decimals, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, decimals, value);
    return text;
}

// The list price, price and discount of the line as the comparison reads
// and writes them: the prices per selling unit.
double list_price(const opdet_row& line) { return line.sell_list_price; }
double net_price(const opdet_row& line) { return line.sell_net_price; }
void set_list_price(opdet_row& line, double price) { line.sell_list_price = price; }

// True when text is the special-price or free-of-charge word.
bool is_price_word(const char* text) {
    const std::string typed = upcase(trim(text));
    return typed == word_of("special_price") || typed == word_of("free_of_charge");
}

void negate_value(opdet_row& line) { line.net_value = -line.net_value; }

// Puts the line on its row of the line array.
void show_on_row(order_entry_context& context, line_entry_work& work) {
    if (!context.formats || work.current_row < 1 || work.current_row > LINE_ROWS) return;
    oi_put_line_array(context.selling_units, work.line, *context.formats, work.current_row, context.margins,
                      context.header->status[0], work.line_legal, 1, work.line_x, context.original_orders);
}

// The old values the corrected line is compared with.
struct old_values {
    char codes[3][11];
    double list_price;
    double discount;
    char discount_text[24];
};

bool matches_old(const line_entry_work& work, const old_values& old) {
    const char* codes[3] = {work.line.tran_code1, work.line.tran_code2, work.line.tran_code3};
    for (int i = 0; i < 3; ++i)
        if (rtrim(field_text(codes[i], 11)) != rtrim(field_text(old.codes[i]))) return false;
    const opdet_row& line = work.line;
    return amounts_equal(line.sell_list_price, old.list_price) &&
           trim(field_text(work.discount_text)) == trim(field_text(old.discount_text));
}

// Prices the candidate line from the list price and discount texts (by
// the price step's own check) and values it at its invoiced quantity. 1
// priced, 0 refused (after the price check's pop-up).
int reprice(order_entry_context& context, line_entry_work& work, product_work& product) {
    field_set(work.texts.prices[1], trim(field_text(work.list_price_text)));
    field_set(work.texts.prices[0], trim(field_text(work.discount_text)));
    const int field = product.field;
    const int accepted = opdet_price_line(context, work, product, 0);
    product.field = field;
    if (!accepted) return 0;
    order_tax_calc(&work.line.net_value, work.line.despatched_qty, work.line.net_price, &work.line,
                   context.decimals->currency_dp, &work.line_legal, context.legal_header, &work.line_x);
    opcomp_discount_text(context, work);
    return 1;
}

void recalc_totals(order_entry_context& context) {
    if (!context.formats || !context.totals) return;
    order_totals totals{};
    order_line_counts counts{};
    static_assert(std::is_trivially_copyable_v<order_totals>);
    std::memcpy(static_cast<void*>(&totals), context.totals, sizeof totals);
    oi_calc_order_totals(context.mode, *context.header, totals, *context.formats,
                         context.handles ? context.handles->line : -1, counts, context.margins ? -1 : 0,
                         context.order_discount ? -1 : 0, nullptr);
    std::memcpy(context.totals, &totals, sizeof totals);
}

// Rewrites the line as it stands in row (read with lock first). 1 done,
// else 0 with errcode the status.
int rewrite_line(order_entry_context& context, const opdet_row& row, const opdet_x& x) {
    const std::string order = order_of(context);
    opdet_row held{};
    opdet_x held_x{};
    if (!opdet_read(context.handles->line, order.c_str(), opdet_line_number(row), 1, held, held_x)) return 0;
    return opdet_rewrite(context.handles->line, row, x);
}

}  // namespace

void opcomp_negate_quantities(opdet_row& line) {
    line.despatched_qty = -line.despatched_qty;
    line.sell_despatched_qty = -line.sell_despatched_qty;
    line.ordered_qty = -line.ordered_qty;
    line.sell_ordered_qty = -line.sell_ordered_qty;
}

int opcomp_code_browse(order_entry_context& context, line_entry_work& work, int field) {
    if (field < 1 || field > 3) return 0;
    return oi_tran_code_prompt(nullptr, &work.line, 1, 2, field, context.tran_code_checks[0],
                               context.tran_code_keys);
}

int opcomp_check_codes(order_entry_context& context, line_entry_work& work, int) {
    const int fields[3] = {1, 2, 3};
    int failing = 0;
    return oi_check_tran_code(nullptr, &work.line, fields, &failing, context.tran_code_checks[0],
                              context.tran_code_keys) == -1
               ? 0
               : 1;
}

int opcomp_check_discount(order_entry_context& context, line_entry_work& work) {
    std::string typed = upcase(trim(field_text(work.discount_text)));
    field_set(work.discount_text, typed);
    if (is_price_word(typed.c_str())) {
        work.line.discount = 0;
        return -1;
    }
    const int decimals = context.formats && context.formats->currency_values ? context.decimals->currency_dp
                                                                              : context.decimals->value_dp;
    double number = 0;
    int status = numchk(typed, decimals, &number);
    if (status != 0 && !typed.empty() && typed.back() == '%')
        status = numchk(std::string_view(typed).substr(0, typed.size() - 1), decimals, &number);
    if (status != 0 || number > 100) {
        // Order entry's text of this key speaks of the order's discount:
        // the line's own is in a section of its own.
        const app_context_scope texts("op", "line_comparison", 10);
        fpopmsg("discount_invalid");
        return 0;
    }
    work.line.discount = number;
    return -1;
}

void opcomp_discount_text(order_entry_context& context, line_entry_work& work) {
    const opdet_row& line = work.line;
    std::string text;
    if (work.discount_shown != 0) {
        text = encnum(work.discount_shown, context.decimals->value_dp);
        // The amount as the clerk reads it: no trailing zeros.
        if (text.find('.') != std::string::npos) {
            while (text.back() == '0') text.pop_back();
            if (text.back() == '.') text.pop_back();
        }
        text += "%";
    } else if (line.net_price == 0) {
        text = word_of("free_of_charge");
    } else if (amounts_equal(line.sell_list_price, line.sell_net_price)) {
        text = "      ";
    } else if (line.discount_type[0] != ' ' && line.discount_type[0] != 0) {
        text = encnum(line.sell_list_price - line.sell_net_price, context.decimals->value_dp);
    } else {
        text = word_of("special_price");
    }
    field_set(work.discount_text, text);
}

int opcomp_compare_line(order_entry_context& context, line_entry_work& work, product_work& product) {
    const line_entry_work first = work;
    const std::string order = order_of(context);
    const int number = opdet_line_number(work.line);
    const int line_handle = context.handles->line;
    opdet_row as_read{};
    opdet_x as_read_x{};
    if (!opdet_read(line_handle, order.c_str(), number, 0, as_read, as_read_x)) return 1;
    work.line = as_read;
    work.line_x = as_read_x;

    old_values old{};
    field_set(old.codes[0], rtrim(field_text(work.line.tran_code1)));
    field_set(old.codes[1], rtrim(field_text(work.line.tran_code2)));
    field_set(old.codes[2], rtrim(field_text(work.line.tran_code3)));
    old.list_price = list_price(work.line);
    old.discount = work.line.sell_discount;
    work.discount_shown = work.line.sell_discount;
    opcomp_discount_text(context, work);
    field_set(old.discount_text, field_text(work.discount_text));
    const int read_row = work.read_row;

    // The line as the pass stored it is committed with the header before
    // the clerk compares, so that he compares with none of the pass's
    // writes held; the store of a failure has told him why.
    if (dbi_intrans() && opdet_pass_commit(context, first, true) < 0) {
        work = first;
        return 1;
    }

    // The old line is shown as its own reversal while the clerk compares,
    // and stored so with the corrected line once he accepts it; a line
    // compared before already is one.
    const bool already_reversed = work.line.reversed_mark == 'X';
    if (!already_reversed) {
        negate_value(work.line);
        opcomp_negate_quantities(work.line);
        work.line.reversed_mark = 'X';
    }
    work.read_row = -1;
    if (read_row == 0) work.read_row = 0;
    show_on_row(context, work);
    const opdet_row reversed = work.line;
    const opdet_x reversed_x = work.line_x;

    const int value_dp = context.decimals->value_dp, currency_dp = context.decimals->currency_dp;
    openform("comparison");
    putfield("comparison", "old_analysis_1", field_text(old.codes[0]), "old_analysis_2", field_text(old.codes[1]),
             "old_analysis_3", field_text(old.codes[2]));
    putfield("comparison", "old_quantity", fixed("%10.*f", 0, reversed.sell_ordered_qty), "old_list_price",
             fixed("%10.*f", value_dp, old.list_price), "old_discount", field_text(old.discount_text));
    putfield("comparison", "old_net_price", fixed("%10.*f", currency_dp, net_price(work.line)), "old_value",
             fixed("%10.*f", currency_dp, reversed.net_value), "old_vat_code", rtrim(field_text(reversed.vat_code)));

    // The candidate: a corrected line standing behind the old one from an
    // earlier comparison (same product, not itself reversed), else a copy
    // of the old line.
    const line_entry_work second = work;
    opdet_row next{};
    opdet_x next_x{};
    const bool existing = opdet_next(line_handle, order.c_str(), number, next, next_x) &&
                          field_same(next.warehouse, reversed.warehouse) && field_same(next.product, reversed.product) &&
                          next.reversed_mark != 'X';
    if (existing) {
        work.line = next;
        work.line_x = next_x;
        work.line.despatched_qty = reversed.despatched_qty;
        work.line.ordered_qty = reversed.ordered_qty;
        work.line.sell_ordered_qty = reversed.sell_ordered_qty;
        work.line.sell_despatched_qty = reversed.sell_despatched_qty;
        std::memcpy(work.line.vat_code, reversed.vat_code, sizeof work.line.vat_code);
    } else {
        work = second;
    }
    opcomp_negate_quantities(work.line);
    if (!existing) negate_value(work.line);
    work.line.reversed_mark = ' ';

    fkeys(fmsg("comparison_keys"));
    allowkey({1, 2, 8, 9, 0});
    work.discount_shown = work.line.sell_discount;
    opcomp_discount_text(context, work);
    int field = 1;
    int answer = 0;
    for (;;) {
        putfield("comparison", "new_quantity", fixed("%10.*f", 0, work.line.sell_ordered_qty), "new_net_price",
                 fixed("%10.*f", currency_dp, net_price(work.line)), "new_value",
                 fixed("%10.*f", currency_dp, work.line.net_value), "new_vat_code",
                 rtrim(field_text(work.line.vat_code)));
        field_set(work.list_price_text, fixed("%-10.*f", value_dp, list_price(work.line)));
        usefield(1, "new_analysis_1", 0, work.line.tran_code1, "S10");
        usefield(2, "new_analysis_2", 0, work.line.tran_code2, "S10");
        usefield(3, "new_analysis_3", 0, work.line.tran_code3, "S10");
        usefield(4, "new_list_price", 0, work.list_price_text, "S12");
        usefield(5, "new_discount", 0, work.discount_text, "S10");
        get(field);
        field = fieldnum > 0 ? fieldnum : 1;
        if (fnkey == 1) {
            answer = OPCOMP_BACK_TO_STEP;
            break;
        }
        double typed_list = 0;
        if (numchk(trim(field_text(work.list_price_text)), value_dp, &typed_list) != 0) {
            fpopmsg("list_price_invalid");
            field = FIELD_LIST_PRICE;
            continue;
        }
        set_list_price(work.line, typed_list);
        if (fnkey == 2) {
            opcomp_code_browse(context, work, field);
            continue;
        }
        if (fnkey != 8 && fnkey != 9) continue;
        const int failing = opcomp_check_codes(context, work, field);
        if (failing != 0) {
            field = failing;
            continue;
        }
        if (!opcomp_check_discount(context, work)) {
            field = 5;
            continue;
        }
        // A number typed is a percentage off the list price, whether or
        // not the clerk typed its per-cent sign.
        work.discount_shown = work.line.discount;
        if (work.discount_shown != 0)
            opcomp_discount_text(context, work);
        else if (!is_price_word(work.discount_text))
            field_set(work.discount_text, "");
        if (!reprice(context, work, product)) continue;
        if (fnkey == 8) continue;
        if (matches_old(work, old)) {
            allowkey({1, 9, 0});
            const int key = poplist({fmsg("cr_all_fields_match")});
            allowkey({1, 2, 8, 9, 0});
            if (key != 9) continue;
        }
        // The old line becomes its reversal and the corrected line goes
        // behind it, together.
        if (!already_reversed && !rewrite_line(context, reversed, reversed_x)) {
            const int status = errcode;
            opdet_pass_commit(context, first, false);
            fpopmsg("comparison_write_failed", status);
            continue;
        }
        line_entry_work before_save = work;
        work.current_row += 1;
        work.read_row = existing ? -1 : 0;
        const int stored = opdet_finish_line(context, work, product);
        if (stored != STEP_FINISHED) {
            // Not stored: the old line's reversal goes back with it, and
            // the clerk stays on the comparison.
            if (dbi_intrans()) opdet_pass_commit(context, first, false);
            work = before_save;
            continue;
        }
        if (existing) work.last_line += 1;
        show_on_row(context, work);
        work.current_row -= 1;
        oi_next_line(context, work);
        opdet_ec_stats(context, work);
        answer = STEP_FINISHED;
        break;
    }
    allowkey({});
    closform("comparison");

    // After F1 the work area is the one the comparison began with, with
    // the old list price and discount texts.
    const auto restore_first = [&] {
        work = first;
        field_set(work.list_price_text, fixed("%-10.*f", value_dp, old.list_price));
        field_set(work.discount_text, field_text(old.discount_text));
    };
    if (answer == OPCOMP_BACK_TO_STEP) {
        // The old line stays on file as it was before the comparison, its
        // mark blank (rewritten only where it was not).
        if (!already_reversed && as_read.reversed_mark != ' ') {
            as_read.reversed_mark = ' ';
            if (!rewrite_line(context, as_read, as_read_x)) fpopmsg("comparison_write_failed", errcode);
        }
        restore_first();
        show_on_row(context, work);
        if (read_row == 0) {
            // A new line leaves again as it came.
            work.step_switch = -1;
            work.read_row = -1;
            opdet_finish_line(context, work, product);
            work.step_switch = 0;
            work.read_row = 0;
            work.last_line -= 1;
        }
    }
    recalc_totals(context);
    opdet_read(line_handle, order.c_str(), answer == STEP_FINISHED ? opdet_line_number(work.line) : number, 0,
               work.line, work.line_x);
    if (answer == OPCOMP_BACK_TO_STEP) {
        const int last_line = work.last_line;
        restore_first();
        // A new line's number was given back above: it stays given back.
        if (read_row == 0) {
            work.last_line = last_line;
            work.step_switch = 0;
            work.read_row = 0;
        }
    }
    return answer;
}
