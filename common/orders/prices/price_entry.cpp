/*
 * Turns a list price and discount typed by a clerk into a line's price fields, and turns such
 * fields back into the texts and columns that are shown. price_validate settles the list price
 * first, then tries the discount as a word, a blank, a plain number and a percentage in that
 * order, writing through the pointers of the block. The text functions work out the kind of
 * discount again from the percentage, the net and list prices and the indicator. The list checks
 * and the default cost stand apart from this flow.
 */
#include "common/orders/prices/price_entry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/prices/price_rows.h"
#include "common/orders/prices/prices.h"
#include "common/stock/units/units.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "tables/stock.h"

namespace {

// Twenty characters and the terminator; the output buffers passed to the text functions must hold
// this much.
constexpr size_t COLUMN = 21;

// The first four characters of a message text, upper-cased, without
// trailing blanks: the word a clerk types.
std::string word_of(const char* key) {
    return std::string(rtrim(std::string_view(upcase(fmsg(key))).substr(0, 4)));
}

bool is_word(std::string_view typed, const std::string& word) {
    // An empty word matches nothing, so a blank message cannot swallow a blank discount. Four
    // characters decide, so SPECIAL matches SPEC; the typed text must already be upper-cased.
    return !word.empty() && rtrim(typed.substr(0, 4)) == word;
}

// Values per line unit and per base unit of a value per price unit.
void per_units(const price_entry_block& b, double value, double* line, double* base) {
    // Restating passes the value through both conversions and reads back the list figures; the
    // other path converts the base figure alone.
    if (b.restate) {
        price_values per_line, per_base;
        price_restate(b.price_unit, b.base_unit, {value, value, value}, b.price_decs, b.line_factor, b.line_op,
                      b.price_factor, b.price_op, 'Y', per_line, per_base);
        *line = per_line.list;
        *base = per_base.list;
        return;
    }
    *line = value;
    *base = b.convert_units ? unit_qty_unapply(value, b.price_decs, b.line_factor, b.line_op) : value;
}

void clear_discounts(price_entry_block& b) {
    *b.discount = *b.discount_line = *b.discount_base = 0;
    if (b.percentage) *b.percentage = 0;
}

void clear_text(price_entry_block& b) {
    if (b.discount_text && b.discount_text_size) b.discount_text[0] = 0;
}

void column(char* out, const char* format, double value) {
    if (out) std::snprintf(out, COLUMN, format, value);
}

void text_of(char* out, std::string_view text) {
    if (out) field_set(out, COLUMN, text);
}

// A percentage as the clerk reads it: the number without trailing zeros.
std::string percent_text(double p) {
    std::string t = encnum(p, 5);
    // Zeros are stripped only behind a decimal point; without this test 100 would turn into 1.
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
    }
    return t + "%";
}

}  // namespace

int price_validate(price_entry_block& b) {
    b.field_to_reenter = 0;
    double list = 0;
    // A refused list price returns before any price field is written, and field_to_reenter stays
    // 0.
    if (numchk(b.list_price_text, b.price_decs, &list) != 0) {
        fpopmsg("list_price_invalid");
        return 0;
    }
    *b.list_price = list;
    per_units(b, list, b.list_price_line, b.list_price_base);
    *b.list_price_line = list;

    // The discount as typed: trimmed on the left, upper-cased.
    std::string typed(trim(field_text(b.discount_text ? b.discount_text : "", b.discount_text_size ? b.discount_text_size : 1)));
    typed = upcase(typed);
    if (b.discount_text && b.discount_text_size) field_set(b.discount_text, b.discount_text_size, typed);
    const std::string special = word_of("special_price"), free_of_charge = word_of("free_of_charge");

    // The net prices are left untouched: a special price keeps whatever net the caller already
    // holds.
    if (is_word(typed, special)) {
        clear_discounts(b);
        return 1;
    }
    if (is_word(typed, free_of_charge)) {
        *b.net_price = *b.net_price_line = *b.net_price_base = 0;
        for (double* f : b.further)
            if (f) *f = 0;
        clear_discounts(b);
        return 1;
    }
    if (typed.empty()) {
        *b.net_price = *b.list_price;
        *b.net_price_line = *b.list_price_line;
        *b.net_price_base = *b.list_price_base;
        clear_discounts(b);
        return 1;
    }

    double value = 0;
    // A text with a percent sign fails this test and falls through to the percentage branch below.
    if (numchk(typed, b.price_decs, &value) == 0) {
        // A value off the price.
        if (b.price_flag) *b.price_flag = 'Y';
        *b.net_price = pellround(*b.list_price - value, b.price_decs, 0);
        double per_line = value, per_base = value;
        per_units(b, value, &per_line, &per_base);
        // The comparison is made per base unit. The flag and net_price are already set here, so 60
        // off 50 is refused with 'Y' and -10 left in the line.
        if (per_base > *b.list_price_base) {
            fpopmsg("disc_greater_price");
            b.field_to_reenter = 2;
            return 0;
        }
        *b.net_price_line = pellround(*b.list_price_line - per_line, b.price_decs, 0);
        *b.net_price_base = pellround(*b.list_price_base - per_base, b.price_decs, 0);
        // A value discount lives on as the gap between list and net, so both its text and the
        // discount fields are emptied.
        clear_text(b);
        clear_discounts(b);
        return 1;
    }

    const std::string_view text = rtrim(typed);
    if (text.empty() || text.back() != '%') {
        fpopmsg("disc_invalid_format");
        b.field_to_reenter = 2;
        return 0;
    }
    double p = 0;
    // The size test refuses a lone "%", whatever numchk makes of the empty number. Exactly 100
    // passes.
    if (numchk(text.substr(0, text.size() - 1), 9, &p) != 0 || text.size() == 1 || p > 100) {
        fpopmsg("discount_invalid");
        b.field_to_reenter = 2;
        return 0;
    }
    // An 'M' indicator survives a percentage; any other becomes blank.
    if (b.price_flag && *b.price_flag != 'M') *b.price_flag = ' ';
    if (p == 0) {
        clear_text(b);
        return 1;
    }
    if (b.percentage) *b.percentage = p;
    *b.discount = *b.discount_line = *b.discount_base = -p;
    // The discount is rounded before it is added, then the sum is rounded again: 10% on 50 gives
    // -5, then 45. The three list prices are discounted separately, not derived from one another.
    auto net = [&](double list_value) {
        return pellround(pellround(-p * list_value / 100, b.price_decs, 0) + list_value, b.price_decs, 0);
    };
    *b.net_price = net(*b.list_price);
    *b.net_price_line = net(*b.list_price_line);
    *b.net_price_base = net(*b.list_price_base);
    return 1;
}

int price_list_check(int handle, int is_purchase, const char* list, const char* account, int mandatory, int show) {
    const bool blank = !list || _scomp(list, "") == 0;
    if (blank && !mandatory) return -1;
    if (!blank) {
        char key[RECORD_KEY_MAX + 1];
        // The key parts are blank-padded to fixed widths, 33 characters in all. Purchase keys
        // begin with the 8-character account; sales keys begin with the 3-character list and end
        // in 8 blanks, so the account has no effect on a sales check.
        if (is_purchase)
            std::snprintf(key, sizeof key, "%-*.*s%-*.*s%-*.*s%-*.*s", 8, 8, account ? account : "", 3, 3, list, 20, 20,
                          "", 2, 2, "");
        else
            std::snprintf(key, sizeof key, "%-*.*s%-*.*s%-*.*s%-*.*s", 3, 3, list, 20, 20, "", 2, 2, "", 8, 8, "");
        if (ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0) return -1;
    }
    // show governs the pop-up alone; the result is 0 either way.
    if (show) fpopmsg(blank ? "mandatory_list" : "list_not_on_file", list ? list : "");
    return 0;
}

int price_on_list_check(int is_purchase, const char* list, const char* product, const char* account, int handle,
                        const char* date) {
    char row[PRICE_ROW_LENGTH];
    const int day = static_cast<int>(datchk(date ? date : ""));
    // The standing price is looked up only when no dated price is found. The row read is scratch
    // space; just its existence counts.
    if (price_list_dated(is_purchase, list, product, account, row, handle, day, nullptr) ||
        price_list_read(is_purchase, list, product, account, row, handle, nullptr))
        return -1;
    fpopmsg("not_on_list", product ? product : "", list ? list : "");
    return 0;
}

void price_disc_text_alt(char* alt_text, char* alt_list_col, char* alt_net_col, double percentage,
                         double net_price_base, double list_price_base, char indicator, const char* format,
                         const char* text) {
    // The difference is per base unit with two decimals, whatever the column format. Percentages,
    // free lines, equal prices and a blank indicator keep the given text.
    if (percentage == 0 && net_price_base != 0 && net_price_base != list_price_base && indicator != ' ')
        text_of(alt_text, encnum(list_price_base - net_price_base, 2));
    else
        text_of(alt_text, text ? text : "");
    column(alt_list_col, format, list_price_base);
    column(alt_net_col, format, net_price_base);
}

void price_disc_text(char* text, char* list_col, char* net_col, char* alt_text, char* alt_list_col, char* alt_net_col,
                     char* text2, char* list_col2, char* net_col2, double percentage, double net_price,
                     double list_price, double net_price_line, double list_price_line, double net_price_base,
                     double list_price_base, char indicator, const char* format, int per_price_unit,
                     int per_line_unit) {
    const double pair_list = per_line_unit ? list_price_line : list_price_base;
    const double pair_net = per_line_unit ? net_price_line : net_price_base;
    text_of(text, "");
    text_of(text2, "");
    if (percentage != 0) {
        text_of(text, percent_text(percentage));
        if (per_price_unit) text_of(text2, percent_text(percentage));
    } else {
        std::string both;
        bool fixed = true;
        // Order matters: a net of 0 reads as free of charge even when the list price is 0 too, and
        // equal prices give blanks before the indicator is looked at. What remains is a discount
        // by value.
        if (net_price_base == 0) both = word_of("free_of_charge");
        else if (net_price_base == list_price_base) both = "      ";
        else if (indicator == ' ') both = word_of("special_price");
        else fixed = false;
        if (fixed) {
            text_of(text, both);
            text_of(text2, both);
        } else {
            char difference[COLUMN];
            std::snprintf(difference, sizeof difference, format, pair_list - pair_net);
            if (!per_price_unit) {
                text_of(text, difference);
            } else {
                // With a price unit the first text is per price unit and the second per line or
                // base unit: 240 - 216 gives 24.00 and 20 - 18 gives 2.00.
                text_of(text2, difference);
                std::snprintf(difference, sizeof difference, format, list_price - net_price);
                text_of(text, difference);
            }
        }
    }
    if (per_price_unit) {
        column(list_col, format, list_price);
        column(net_col, format, net_price);
        column(list_col2, format, pair_list);
        column(net_col2, format, pair_net);
    } else {
        column(list_col, format, pair_list);
        column(net_col, format, pair_net);
    }
    if (per_line_unit)
        price_disc_text_alt(alt_text, alt_list_col, alt_net_col, percentage, net_price_base, list_price_base,
                            indicator, format, text);
}

void po_default_cost(char cost_type, char fallback, double* cost_out, const stock_row* stock) {
    auto by_type = [&](char type) {
        if (type == 'C' || type == 'L') return stock->current_cost;
        if (type == 'S') return stock->standard_cost;
        return stock->expected_cost;
    };
    // With expected_cost at 0 the fallback decides: current 5, standard 4 and fallback 'S' give 4.
    // An unknown fallback returns expected_cost after all, which is then 0.
    if (cost_type == 'C' || cost_type == 'L' || cost_type == 'S') *cost_out = by_type(cost_type);
    else *cost_out = stock->expected_cost != 0 ? stock->expected_cost : by_type(fallback);
}
