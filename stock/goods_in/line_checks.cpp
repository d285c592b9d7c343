// The checks of a goods-in line: its quantity against the decimals and
// the maximum stock level, the default cost texts by the valuation letter,
// and the validation of a page before it is left or posted.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/alternatives/alternatives.h"
#include "common/stock/units/units.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"
#include "stock/goods_in/goods_in.h"

namespace {

// Both numbers are marked together before each stock read below, so one FileReadx fills the stock
// row and its companion row under the same key.
constexpr int STOCK_FILE = 8;
constexpr int STKVAX_FILE = 629;

// Trailing blanks are dropped, so a field holding only blanks comes back as an empty string and
// counts as not filled in.
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Anything but '0' to '9', such as the 'S' mark or a cleared byte, gives the fallback, so calls
// can be nested into an order of preference.
int digit(char c, int fallback) { return c >= '0' && c <= '9' ? c - '0' : fallback; }

// The bound is fixed at 21 bytes, so every buffer passed must hold 20 characters and the
// terminator; a longer number is cut.
void put_number(char* out, const char* format, double v) { std::snprintf(out, 21, format, v); }

// A cost text read at the value decimals, a leading 'V' skipped on a value
// line. 0 when it is a number at those decimals, else the refusal's
// message key: not a number, or too many decimals.
const char* cost_of(const char* text_in, int dp, bool value_line, double* out) {
    std::string t(rtrim(text_in));
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    // On a value line "V12.50" is read as 12.50. On a line with a quantity the V stays in the text
    // and goes to numchk with the rest.
    if (value_line && !t.empty() && (t[0] == 'V' || t[0] == 'v')) t.erase(0, 1);
    *out = 0;
    // An empty text, or a lone V on a value line, is accepted as a cost of zero.
    if (t.empty()) return nullptr;
    const int status = numchk(t, dp, out);
    return status == 0 ? nullptr : status == -2 ? "decimals_invalid" : "cost_not_number";
}

bool blank(const char* t) { return text(t, 20).empty(); }

}  // namespace

// Puts a line back to its neutral state. The typed quantity and cost texts belong to the run, not
// to the page, so the caller must clear them itself.
void st_grn_blank_line(goods_in_page& p, int i) {
    std::memset(p.product[i], 0, sizeof p.product[i]);
    std::memset(p.unit[i], 0, sizeof p.unit[i]);
    std::memset(p.description[i], 0, sizeof p.description[i]);
    std::memset(p.back_ind[i], 0, sizeof p.back_ind[i]);
    std::memset(p.decimals[i], 0, sizeof p.decimals[i]);
    std::memset(p.bin[i], 0, sizeof p.bin[i]);
    std::memset(p.lot[i], 0, sizeof p.lot[i]);
    std::memset(p.unit_decimals[i], 0, sizeof p.unit_decimals[i]);
    p.quantity[i] = p.unit_cost[i] = p.posted_value[i] = p.posted_labour[i] = p.posted_overhead[i] =
        p.posted_sub[i] = p.unit_labour[i] = p.unit_overhead[i] = p.unit_sub[i] = 0;
    // -1 stands for no expiry date, the same value a product without shelf life gets in the
    // validation.
    p.expiry[i] = -1;
    // Factor 1 with '*' is the same neutral conversion the validation falls back to when a unit
    // gives none.
    p.factor[i] = 1;
    p.op[i][0] = '*';
    p.op[i][1] = '\0';
}

// Reads the quantity text into the page and weighs it against the maximum stock. It needs the
// line's decimals, factor and operator to be set already. True with a quantity of zero only means
// the text was readable: the caller decides whether a zero line may stand.
bool st_qty_check(goods_in_page& page, const stock_row& stock, const char* qty_text, int line, bool multi_unit) {
    // The unit's decimals come first, then the product's, then 0. With unit decimals '2' the text
    // may have two; with that byte cleared and the product marked 'S' it may have none.
    const int dp = digit(page.unit_decimals[line][0], digit(page.decimals[line][0], 0));
    double q = 0;
    std::string t(rtrim(qty_text));
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    char line_text[12];
    std::snprintf(line_text, sizeof line_text, "%d", line + 1);
    const int number = t.empty() ? 0 : numchk(t, dp, &q);
    if (number != 0) {
        // Letters are not a quantity; a number has only too many decimals.
        fpopmsg(number == -2 ? "decimals_invalid" : "qty_not_number", line_text);
        return false;
    }
    page.quantity[line] = q;
    if (q < 0) {
        fpopmsg("zero_qty", line_text);
        return false;
    }
    // A zero quantity adds nothing to the stock, so the maximum is not looked at.
    if (q == 0) return true;
    // The maximum is held in stock units, so the quantity is converted at the product's own
    // decimals first; 'S' products count in whole units.
    const int stock_dp = page.decimals[line][0] == 'S' ? 0 : digit(page.decimals[line][0], dp);
    const double stock_qty = multi_unit ? unit_qty_apply(q, stock_dp, page.factor[line], page.op[line]) : q;
    // A maximum of 0 switches the check off. With 40 in stock and a maximum of 100, a receipt of
    // 60 passes without a question and 61 asks.
    if (stock.maximum_stock > 0 && stock.maximum_stock < stock_qty + stock.units) {
        // The key that started the validation is kept across the question, as the pop-up would
        // otherwise leave its own answer in the global.
        const int kept = gotkey;
        fkeys(fmsg("list_19c"));
        allowkey({1, 9, 0});
        const int answer = poplist({fmsg("exceeds_max", line_text)});
        gotkey = kept;
        // Only key 9 accepts the excess; any other answer refuses the line.
        return answer == 9;
    }
    return true;
}

// Fills the cost texts from the product's record. 'C', 'E' and 'Z' write the single cost only and
// leave the four part texts as they were, so the caller should pass those blank.
void st_cost_default_text(const stock_row& stock, const goods_in_page& page, const char* format, char valuation,
                          char* cost, char* labour, char* overhead, char* material, char* sub, int line,
                          int value_dp, bool multi_unit) {
    // The record's costs are per stock unit; with several units they are converted to the line's
    // unit by its factor and operator, which must be set before the call.
    auto conv = [&](double v) {
        return multi_unit ? unit_qty_apply3(v, value_dp, page.factor[line], page.op[line]) : v;
    };
    auto parts = [&] {
        put_number(labour, format, conv(stock.standard_labour));
        put_number(overhead, format, conv(stock.standard_ohead));
        put_number(material, format, conv(stock.std_mat_cost));
        put_number(sub, format, conv(stock.standard_subcon));
    };
    switch (valuation) {
        case 'C': put_number(cost, format, conv(stock.current_cost)); break;
        case 'E': put_number(cost, format, conv(stock.expected_cost)); break;
        case 'Z': cost[0] = '\0'; break;
        case 'S':
            // The single cost stays empty so that the validation adds the line's cost up from the
            // parts.
            cost[0] = '\0';
            parts();
            break;
        default:
            put_number(cost, format, conv(stock.standard_cost));
            parts();
            break;
    }
}

// Used when costs are not entered: the standard figures go straight to the page as numbers, with
// no text between. Material has no field of its own here and is not copied separately.
void st_cost_default_copy(const stock_row& stock, int line, goods_in_page& page, int value_dp, bool multi_unit) {
    auto conv = [&](double v) {
        return multi_unit ? unit_qty_apply3(v, value_dp, page.factor[line], page.op[line]) : v;
    };
    page.unit_cost[line] = conv(stock.standard_cost);
    page.unit_labour[line] = conv(stock.standard_labour);
    page.unit_overhead[line] = conv(stock.standard_ohead);
    page.unit_sub[line] = conv(stock.standard_subcon);
}

bool form_has_unit_field(const char* form) { return fieldenq(form, "unit") == 1; }

// Works down the page, completing each line from its stock record before checking quantity, value
// and cost. It stops at the first refusal and returns the number of the field for the cursor, or
// -1 when all lines pass. Lines before the refused one keep what was filled in, so the page can be
// validated again after a correction.
int st_grn_validate_page(grn_run& r, bool page_new, bool* had_product) {
    goods_in_page& p = r.page;
    // Fields are counted from 1 across the page. With units and cost fields a line has 8: on the
    // third line base is 16, the product is 17, the unit 18, the quantity 19 and the costs 20 to
    // 24.
    const int per_line = 2 + (r.multi_unit ? 1 : 0) + (r.cost_fields ? 5 : 0);
    const int qty_field = r.multi_unit ? 3 : 2;
    const int cost_field = qty_field + 1;
    for (int i = 0; i < r.lines_per_page; ++i) {
        const int base = i * per_line;
        // A refused cost of a form without cost fields puts the cursor on
        // the quantity, never on a field of the next line.
        auto cost_at = [&](int part) { return r.cost_fields ? base + cost_field + part : base + qty_field; };
        char line_text[12];
        std::snprintf(line_text, sizeof line_text, "%d", i + 1);
        // A line without a product is no error, so gaps are allowed; its leftover figures and
        // texts are cleared so that none stay behind on an empty line.
        if (text(p.product[i], 20).empty()) {
            st_grn_blank_line(p, i);
            r.qty_text[i][0] = r.cost_text[i][0] = r.labour_text[i][0] = r.overhead_text[i][0] =
                r.material_text[i][0] = r.sub_text[i][0] = '\0';
            continue;
        }
        char key[RECORD_KEY_MAX + 1] = {};
        // The key is fixed width: two characters of warehouse and twenty of product, padded with
        // blanks. Warehouse "01" and product "ABC" give "01ABC" and 17 blanks.
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", p.warehouse, p.product[i]);
        stock_row stock{};
        stock_x sx{};
        FXMarkColumns(STOCK_FILE, STKVAX_FILE);
        if (!FileReadx(STOCK_FILE, -1, r.stock, 'D', 1, key, 0, &stock, &sx, 0, sizeof stock, sizeof sx)) {
            // The old description is cleared so that it does not stand beside a product that was
            // not found.
            std::memset(p.description[i], 0, sizeof p.description[i]);
            fpopmsg("prod_not_on_file", line_text);
            return base + 1;
        }
        // A successor the clerk takes replaces the product.
        {
            // Holds the 22 key characters and the terminator; the search works on this copy, so
            // key still names the product typed.
            char successor[23];
            std::snprintf(successor, sizeof successor, "%s", key);
            const int superseded = supersession_find(successor, r.stock);
            // The search holds the record it ends on; the posting reads it
            // again with lock, so a page checked holds no stock record and
            // another clerk may receive the product meanwhile.
            dbi_unlock(r.stock, 0);
            // The search leaves its own key line; the pop-ups that follow
            // stand over the line screen's.
            fkeys(fmsg("list_12489"), fmsg(r.mr ? "list_67" : "list_6"));
            if (superseded == 9) {
                // The page receives into one warehouse, so a successor whose key starts with
                // another is refused before the line's product is overwritten.
                if (std::strncmp(successor, p.warehouse, 2) != 0) {
                    fpopmsg("warehouse_error", line_text);
                    return base + 1;
                }
                std::snprintf(p.product[i], sizeof p.product[i], "%s", text(successor + 2, 20).c_str());
                std::snprintf(key, sizeof key, "%-2.2s%-20.20s", p.warehouse, p.product[i]);
                // The row still describes the replaced product, so it is read again; units, costs
                // and stock below must be the successor's.
                FXMarkColumns(STOCK_FILE, STKVAX_FILE);
                if (!FileReadx(STOCK_FILE, -1, r.stock, 'D', 1, key, 0, &stock, &sx, 0, sizeof stock, sizeof sx)) {
                    fpopmsg("prod_not_on_file", line_text);
                    return base + 1;
                }
                // A unit typed for the old product need not exist for the new one; blank, it is
                // replaced by the successor's default just below.
                std::memset(p.unit[i], 0, sizeof p.unit[i]);
            }
        }
        // The unit by the mode, and its conversion to the stock unit.
        char unit[7] = {};
        if (!r.multi_unit || text(p.unit[i], 6).empty()) unit_code_of(unit, &stock, r.unit_use);
        else std::snprintf(unit, sizeof unit, "%-6.6s", p.unit[i]);
        char decimals_text[2] = {};
        char op[2] = "*";
        double factor = 1;
        double step = 0, step2 = 0;
        // The call also fills the unit's decimals, operator, factor and quantity step. Without
        // several units it is skipped and the neutral starting values above stand.
        if (r.multi_unit && !unit_check(key, &stock, unit, decimals_text, r.unit_use, op, &factor, r.multi_unit,
                                        r.qty_dp, -1, &step, &step2, 2, 0))
            return base + 2;
        std::snprintf(p.unit[i], sizeof p.unit[i], "%-6.6s", unit);
        // A factor of zero is taken as 1, so that no later conversion works with zero.
        p.factor[i] = factor == 0 ? 1 : factor;
        p.op[i][0] = op[0] ? op[0] : '*';
        p.op[i][1] = '\0';
        std::snprintf(p.description[i], sizeof p.description[i], "%.20s", stock.description);
        if (stock.serial_numbered[0] == 'S') {
            p.decimals[i][0] = 'S';
        } else {
            p.decimals[i][0] = static_cast<char>('0' + digit(stock.number_of_dp[0], r.qty_dp));
        }
        // This must be settled before st_qty_check reads it. A product marked 'S' without unit
        // decimals gets '0', so 1.5 has too many decimals.
        p.unit_decimals[i][0] = r.multi_unit && decimals_text[0] ? decimals_text[0]
                                : p.decimals[i][0] == 'S'        ? '0'
                                                                 : p.decimals[i][0];
        p.back_ind[i][0] = stock.back_order_qty > 0 ? 'B' : '\0';
        // Defaults are for a line's first pass. On later passes of a page already seen in full,
        // the bin, lot and expiry are left alone, so the clerk's changes survive.
        const bool first_time = page_new || !had_product[i] || !r.all_seen;
        if (first_time) {
            std::snprintf(p.bin[i], sizeof p.bin[i], "%.10s", stock.standard_bin);
            std::snprintf(p.lot[i], sizeof p.lot[i], "%.10s", r.default_lot);
            // One filled cost text is enough to hold back all the defaults, so typed and default
            // costs are never mixed on a line.
            if (r.costs && blank(r.cost_text[i]) && blank(r.labour_text[i]) && blank(r.overhead_text[i]) &&
                blank(r.material_text[i]) && blank(r.sub_text[i]))
                st_cost_default_text(stock, p, r.cost_format, r.grnval, r.cost_text[i], r.labour_text[i],
                                     r.overhead_text[i], r.material_text[i], r.sub_text[i], i, r.value_dp,
                                     r.multi_unit);
            // A shelf life of 30 gives the day number 30 days from today.
            p.expiry[i] = stock.shelf_life == 0 ? -1 : static_cast<int32_t>(today() + stock.shelf_life);
        }
        had_product[i] = true;
        if (!st_qty_check(p, stock, r.qty_text[i], i, r.multi_unit)) return base + qty_field;
        // A quantity of zero makes this a value line, which changes only the value. It needs both
        // the run's setting and a V at the start of one of the five texts: "V50" passes, a plain
        // "50" is refused as a zero quantity.
        const bool value_line = p.quantity[i] == 0;
        if (value_line) {
            const bool v_text = [&] {
                for (const char* t : {r.cost_text[i], r.labour_text[i], r.overhead_text[i], r.material_text[i],
                                      r.sub_text[i]}) {
                    std::string s(rtrim(t));
                    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
                    if (!s.empty() && (s[0] == 'V' || s[0] == 'v')) return true;
                }
                return false;
            }();
            if (!(r.wtav && v_text)) {
                fpopmsg("zero_qty", line_text);
                return base + qty_field;
            }
        }
        // A step of 0 means the unit sets no multiple. The message names the unit, not the line.
        if (r.multi_unit && p.quantity[i] != 0 && step > 0 && !qty_is_multiple(p.quantity[i], step)) {
            fpopmsg("min_qty_invalid", unit);
            return base + qty_field;
        }
        // Without cost entry the line is finished here: the texts, the value limit and the zero
        // cost question below are passed over.
        if (!r.costs) {
            st_cost_default_copy(stock, i, p, r.value_dp, r.multi_unit);
            continue;
        }
        // Parts stored by an earlier validation are wiped, so a line now given as a single cost
        // carries none of them.
        p.unit_cost[i] = p.unit_labour[i] = p.unit_overhead[i] = p.unit_sub[i] = 0;
        // A cost and its parts together are refused where the clerk types
        // them. Without the cost fields on the form the texts are the
        // valuation's own defaults, which for the standard valuation hold
        // both: the cost stands and no line is refused for what the clerk
        // can neither see nor change.
        const bool parts_given = r.cost_fields && (!blank(r.labour_text[i]) || !blank(r.material_text[i]) ||
                                                   !blank(r.overhead_text[i]) || !blank(r.sub_text[i]));
        // Refusals of the value as a whole have no field of their own: the cursor goes to the cost
        // if one was given, else to labour, the first of the parts.
        const int refuse_at = !blank(r.cost_text[i]) ? cost_at(0) : cost_at(1);
        if (!blank(r.cost_text[i]) && parts_given) {
            fpopmsg("both_not_allowed", line_text);
            return cost_at(0);
        }
        // The page's figures lie unaligned in its packed row: each is worked
        // out in a local and stored whole, refused or not, as it is read.
        if (!blank(r.cost_text[i])) {
            double cost = 0;
            const char* refused = cost_of(r.cost_text[i], r.value_dp, value_line, &cost);
            p.unit_cost[i] = cost;
            if (refused) {
                fpopmsg(refused, line_text);
                return cost_at(0);
            }
            // A negative cost may only lower the value of a value line; with a quantity it is
            // refused.
            if (cost < 0 && !value_line) {
                fpopmsg("negative_cost", line_text);
                return cost_at(0);
            }
        } else {
            // Material has no field on the page, so it lives in this local and survives only
            // within the total cost.
            double labour = p.unit_labour[i], overhead = p.unit_overhead[i], sub = p.unit_sub[i], material = 0;
            // Each row ties a text to its local, its message for a negative figure and its place
            // after the cost field; the rows follow the order of the fields, so the first wrong
            // one is reported.
            struct part {
                const char* text;
                double* value;
                const char* negative;
                int field;
            } parts[] = {{r.labour_text[i], &labour, "negative_lab", 1},
                         {r.overhead_text[i], &overhead, "negative_oh", 2},
                         {r.material_text[i], &material, "negative_mat", 3},
                         {r.sub_text[i], &sub, "negative_sub", 4}};
            for (const part& pt : parts) {
                const char* refused = cost_of(pt.text, r.value_dp, value_line, pt.value);
                p.unit_labour[i] = labour;
                p.unit_overhead[i] = overhead;
                p.unit_sub[i] = sub;
                if (refused) {
                    fpopmsg(refused, line_text);
                    return cost_at(pt.field);
                }
                if (*pt.value < 0 && !value_line) {
                    fpopmsg(pt.negative, line_text);
                    return cost_at(pt.field);
                }
            }
            // Labour 2, overhead 1, material 5 and subcontract 0.5 give a unit cost of 8.5; with
            // all four blank the cost is 0.
            p.unit_cost[i] = labour + overhead + material + sub;
        }
        if (!r.wtav_yes || p.unit_cost[i] != 0) {
            // Stock on hand at standard cost plus this receipt may reach the limit but not pass
            // it: 100 units at 10 and 50 received at 12 make 1600, which a limit of 1600 lets
            // through.
            if (stock.standard_cost * stock.units + p.unit_cost[i] * p.quantity[i] > r.maxval) {
                fpopmsg("excess_value", line_text);
                return refuse_at;
            }
        } else {
            // A zero cost under this setting is asked about instead of measured against the limit.
            // Only key 8 lets it stand, and the earlier key is put back as in the quantity check.
            const int kept = gotkey;
            fkeys(fmsg("list_18"));
            allowkey({1, 8, 0});
            const int answer = poplist({fmsg("wtav_zero_cost", line_text)});
            gotkey = kept;
            if (answer != 8) return refuse_at;
        }
    }
    return -1;
}
