/*
 * Works out the money of sales order lines: VAT, margin, cost, default nominal codes, pack counts,
 * and totals over an order's lines or an account's items. line_vat_calc stores rates, VAT amounts
 * and net value in the line; line_vat_amount returns the VAT of a given value and relies on the
 * stored rates when there is a second VAT code. VAT worked out from rates is rounded by pellround
 * and then by round_min_unit, which remembers the last order and customer asked about until a
 * company is opened. The last cost and the text of currency_or_base are also kept in static
 * storage, so a later call replaces them.
 */
#include "common/orders/line_values/line_values.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/excise/excise.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/language_texts.h"
#include "records/services/using.h"
#include "tables/excise.h"
#include "tables/order_nominal.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int ORDER_HEADER_FILE = 44;
constexpr int CUSTOMER_FILE = 18;
constexpr int SLOT = 1;

bool blank(const char* s, size_t width) { return _scomp(field_text(s, width), "") == 0; }

// The first ten characters of the line key are the order number; the copy gives callers a
// zero-terminated string.
std::string order_of(const opdet_row* line) { return std::string(field_text(line->line_key, 10)); }

// The smallest currency unit of the company open and whether it applies to
// the last order or customer asked about: the company's, so a company
// opened anew reads its own setting and customers, as a program starts.
struct min_unit_state {
    // Set even when the company has no unit, so that CEMINUNIT is looked up once per company and
    // not for every amount.
    bool read = false;
    double unit = 0;
    int decimals = 0;
    // A key is remembered only after its customer was read, so a failed read is tried again at the
    // next call.
    std::string last_order, last_customer;
    // The answer of the customer row read last, whether it was reached through an order or
    // directly.
    bool applies = false;
};

min_unit_state& min_unit() {
    // A local static is built at first use, so it is ready whatever order static objects are set
    // up in.
    static min_unit_state s;
    return s;
}

// The comma expression registers the reset while static objects are set up and then yields true;
// the variable exists only to make that happen.
[[maybe_unused]] const bool min_unit_forgotten_on_open =
    (db_on_company_open("smallest currency unit", [] { min_unit() = min_unit_state{}; }), true);

// Decides from a customer row whether amounts are rounded to the unit.
bool customer_decides(const char* customer) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s", customer);
    slcust_row c{};
    // The result says whether the row was read, not whether rounding applies. That answer goes
    // into the shared state, and it is yes for a customer with a blank currency.
    if (!FileRead(CUSTOMER_FILE, SLOT, 'D', 1, key, 0, &c, 0)) return false;
    min_unit().applies = blank(c.currency, sizeof c.currency);
    return true;
}

bool second_code(const opdet_row* line) { return !blank(line->second_vat_code, sizeof line->second_vat_code); }

// Only a capital Y counts here, while flag_yes also takes a small one.
bool inclusive(const opdet_row* line) { return line->vat_inclusive[0] == 'Y'; }

// The null test is part of the answer: code that reads the excise row, such as excise_on_top_rate,
// does not test the pointer and must be reached through this.
bool india(const opdet_x* excise) { return excise && using_legal_paper_india(); }

bool flag_yes(const char* flag) { return flag[0] == 'Y' || flag[0] == 'y'; }

// The rate of the line's excise code when the excise is charged on top of
// the value: the code on file and not exempt, the line's excise neither
// included nor exempt. 0 otherwise.
double excise_on_top_rate(const opdet_x* excise) {
    if (flag_yes(excise->excise_included) || flag_yes(excise->excise_exempt)) return 0;
    ceexcod_row code{};
    if (!excise_code_read(excise->excise_code, &code, 0) || code.exempt[0] == 'Y') return 0;
    return code.rate;
}

// The part of the value that is VAT of both codes: (r1 + r2) / (r1 + r2 + 100).
double vat_in(double value, double rate, double second_rate, int decimals) {
    // With rates 20 and 5, a value of 125 holds 25 / 125 * 125 = 25 of VAT. The divisor is 0 only
    // when the rates add up to -100.
    const double divisor = second_rate + rate + 100;
    return divisor != 0 ? pellround((rate + second_rate) / divisor * value, decimals, 0) : 0;
}

}  // namespace

double round_min_unit(double amount, int file, const char* key) {
    min_unit_state& s = min_unit();
    if (!s.read) {
        s.read = true;
        s.unit = syskey_real("CEMINUNIT", "00");
        if (s.unit > 0) {
            // The decimals are counted in the text of the key, as a double does not keep how many
            // digits were written: "0.05" gives 2, "5" gives 0.
            const std::string_view text = rtrim(std::string_view(syskey_get("CEMINUNIT", "00")));
            const size_t point = text.find('.');
            if (point != std::string_view::npos)
                for (size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++s.decimals;
        }
    }
    // Without a unit above 0 the amount goes back as it came, and no order or customer is read.
    if (s.unit <= 0) return amount;
    // The key is cut to the width of its file, ten characters for an order and eight for a
    // customer, so it compares equal with the one remembered.
    const std::string k(field_text(key ? key : "", file == ORDER_HEADER_FILE ? 10 : 8));
    if (file == ORDER_HEADER_FILE && k != s.last_order) {
        char hkey[RECORD_KEY_MAX + 1];
        std::snprintf(hkey, sizeof hkey, "%-10.10s", k.c_str());
        ophead_row header{};
        if (FileRead(ORDER_HEADER_FILE, SLOT, 'D', 1, hkey, 0, &header, 0) && customer_decides(header.customer))
            s.last_order = k;
    } else if (file == CUSTOMER_FILE && k != s.last_customer) {
        if (customer_decides(k.c_str())) s.last_customer = k;
    }
    if (!s.applies) return amount;
    const double u = s.unit;
    // Half a unit is added away from zero before cutting, so both signs round alike: with unit
    // 0.05, 1.23 gives 25 steps and 1.25, and -1.23 gives -25 steps and -1.25.
    const double steps = amount >= 0 ? std::trunc((amount + u / 2) / u) : std::trunc((amount - u / 2) / u);
    // The product of unit and steps can carry binary noise, which rounding to the unit's own
    // decimals removes.
    return pellround(u * steps, s.decimals, 0);
}

// Falls back to the rate of OPVATCODE when the code is null, blank or not on file. code_out
// receives the code asked for, cut to three characters, even when the rate is that of the
// fallback.
double vat_rate_or_default(char* code_out, const char* code) {
    if (code_out) field_set(code_out, 4, field_text(code ? code : "", 3));
    double rate = 0;
    if (code && _scomp(field_text(code, 4), "") != 0 && vat_rate(code, &rate, VAT_CHECK_SILENT)) return rate;
    char fallback[4];
    field_set(fallback, std::string_view(syskey_get("OPVATCODE", "00")).substr(0, 3));
    vat_rate(fallback, &rate, VAT_CHECK_SILENT);
    return rate;
}

double line_vat_amount(double value, opdet_row* line, int decimals, const opdet_x* excise) {
    // The rates start unknown, so the codes are looked up on each call; a caller with many values
    // for the same codes can keep the rates through line_vat_amount_kept.
    line_vat_rates rates;
    return line_vat_amount_kept(value, line, decimals, excise, rates);
}

double line_vat_amount_kept(double value, opdet_row* line, int decimals, const opdet_x* excise, line_vat_rates& rates) {
    // The stored amounts are the answer here, and value is not looked at.
    if (using_da0263()) return line->vat_amount + line->second_vat_amount;
    // Excise charged on top is itself taxed: 200 at 10 percent excise becomes a base of 220.
    if (india(excise)) value += pellround(excise_on_top_rate(excise) / 100 * value, decimals, 0);
    // Once known, the rates are not compared with the line's codes, so one set of kept rates fits
    // only lines with the same VAT codes.
    if (!rates.known) {
        rates.first = vat_rate_or_default(nullptr, line->vat_code);
        rates.second = 0;
        if (second_code(line)) vat_rate(line->second_vat_code, &rates.second, VAT_CHECK_SILENT);
        rates.known = true;
    }
    const double r1 = rates.first;
    const double r2 = rates.second;
    // For a line with a second code this call changes the line as well: net_value is rewritten
    // from value. The split uses the rates stored in the line, so they must have been set, as
    // line_vat_calc does.
    if (second_code(line)) line->net_value = value - vat_in(value, line->vat_rate, line->second_vat_rate, decimals);
    double vat = 0, base = value;
    if (inclusive(line)) {
        // With one code at 20, a value of 120 holds 20 / 120 * 120 = 20. With codes at 20 and 5, a
        // value of 125 has a net value of 100 and a first VAT of 20; the second adds 5 below.
        vat = second_code(line) ? pellround(r1 / 100 * line->net_value, decimals, 0)
                                : pellround(r1 / (r1 + 100) * value, decimals, 0);
        base = line->net_value;
    } else {
        vat = pellround(r1 / 100 * value, decimals, 0);
    }
    vat += pellround(r2 / 100 * base, decimals, 0);
    // Under legal paper the amounts stored in the line replace everything worked out above.
    if (using_legal_paper_doc())
        vat = pellround(line->vat_amount, decimals, 0) + pellround(line->second_vat_amount, decimals, 0);
    return round_min_unit(vat, ORDER_HEADER_FILE, order_of(line).c_str());
}

namespace {

constexpr int STATE_FILE = 84;
// The delivery state's fixed-asset base percentage (double) in its row.
constexpr size_t STATE_ROW = 129;
// The eight bytes of the double end the row: 121 + 8 = 129. The offset is not aligned for a
// double, so the value is copied out with memcpy and not read through a pointer.
constexpr size_t STATE_FIXED_ASSET_BASE = 121;

bool legal_papers() { return using_legal_paper_doc() != 0; }

bool gross_calc() { return legal_papers() && syskey_yes("LPGROSCALC", "00"); }

// The list price per selling unit times the selling quantity that the
// header's quantity basis names (quotation 2, order 1, invoice 4).
double gross_value(const opdet_row* line, const opheadl_row* legal_header) {
    // The basis is a set of bits tested in the order 2, 1, 4, so 3 still takes the ordered
    // quantity. No header, or none of the bits, gives the ordered quantity too.
    const int basis = legal_header ? legal_header->qty_basis : 0;
    double qty = line->sell_ordered_qty;
    if (basis & 2) qty = line->sell_ordered_qty;
    else if (basis & 1) qty = line->sell_allocated_qty;
    else if (basis & 4) qty = line->sell_despatched_qty;
    return line->sell_list_price * qty;
}

// A legal-paper line whose IPI tax type says it is not taxed ("1" is the
// taxed type; a line without a tax type takes the ordinary VAT).
bool untaxed_legal_line(const opdetl_row* legal_line) {
    if (!legal_papers() || !legal_line) return false;
    const std::string_view type = rtrim(field_text(legal_line->ipi_tax_type));
    return !type.empty() && type != "1";
}

// The ICMS base of x: for a fixed asset sale x at the delivery state's
// fixed-asset base percentage.
double icms_base(double x, const opheadl_row* legal_header) {
    const std::string_view flag = rtrim(field_text(legal_header->fixed_asset_sale));
    if (flag != "Y" && flag != "y") return x;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", std::string(rtrim(field_text(legal_header->del_state))).c_str());
    std::array<char, STATE_ROW> state{};
    // Stays 0 when the state is not on file, so after the message the base is 0. With a percentage
    // of 40, an x of 1000 gives 400.
    double percent = 0;
    if (FileRead(STATE_FILE, SLOT, 'D', 1, key, 0, state.data(), 0))
        std::memcpy(&percent, state.data() + STATE_FIXED_ASSET_BASE, sizeof percent);
    else
        fpopmsg("invalid_icms_value", key);
    return x * percent / 100;
}

// The line's ICMS value and discount into its legal-paper row; the net
// value is lowered by a discount taken.
void legal_line_tax(double x, opdet_row* line, opdetl_row* legal_line, const opheadl_row* legal_header, int decimals) {
    // Called at the end of line_vat_calc because it reads the VAT amount and net value set there.
    // Without both legal rows the line stays as it is.
    if (!legal_line || !legal_header) return;
    const double base = icms_base(x, legal_header);
    // lp_tax_amount gets pointers to these copies, since several are both input and result; they
    // go back into the rows only after the call.
    double value = 0, discount = legal_line->icms_discount, gross = line->net_value;
    double memo_net = legal_line->memo_net, memo_price = legal_line->memo_price;
    const std::string icms_type(rtrim(field_text(legal_line->icms_tax_type)));
    const std::string warehouse(field_text(line->warehouse)), product(field_text(line->product));
    lp_tax_amount(icms_type.c_str(), legal_header->icms_rate, legal_header->icms_disc_rate, &value, &discount, base,
                  line->vat_amount, std::string(field_text(legal_header->icms_on_ipi)).c_str(), &gross,
                  warehouse.c_str(), product.c_str(), line->list_price, &memo_net, legal_line->memo_warehouse,
                  legal_line->memo_product, &memo_price, decimals);
    legal_line->icms_value = value;
    legal_line->icms_discount = discount;
    legal_line->memo_net = memo_net;
    legal_line->memo_price = memo_price;
    line->net_value = gross;
}

}  // namespace

// Fills the line's rates, VAT amounts and net value from x. Under a gross calculation x is
// replaced by list price times quantity, so what the caller passed no longer matters.
void line_vat_calc(double x, opdet_row* line, int decimals, opdetl_row* legal_line, const opheadl_row* legal_header,
                   const opdet_x* excise) {
    if (using_da0263()) return;
    const std::string order = order_of(line);
    const double rate = vat_rate_or_default(nullptr, line->vat_code);
    // The rates are stored even for an untaxed line, whose amounts become 0.
    line->vat_rate = rate;
    const bool gross = gross_calc();
    if (gross) x = gross_value(line, legal_header);
    const bool second = second_code(line);
    double second_rate = 0;
    // An unknown second code gets no default rate, unlike the first, which falls back to
    // OPVATCODE.
    if (second) vat_rate(line->second_vat_code, &second_rate, VAT_CHECK_SILENT);
    line->second_vat_rate = second_rate;
    const double excise_amount = india(excise) ? excise->excise_amount : 0;
    if (untaxed_legal_line(legal_line)) {
        line->vat_amount = 0;
        line->second_vat_amount = 0;
        line->net_value = x;
    } else {
        // This split is final only for an inclusive line; otherwise the net value is set anew from
        // x below.
        if (second) line->net_value = x - vat_in(x, line->vat_rate, second_rate, decimals);
        if (inclusive(line)) {
            const double vat = second ? pellround(rate / 100 * line->net_value, decimals, 0)
                                      : pellround(rate / (rate + 100) * x, decimals, 0);
            line->vat_amount = round_min_unit(vat, ORDER_HEADER_FILE, order.c_str());
            // With one code at 20 and no excise, an x of 120 gives VAT 20 and net 100; an excise
            // of 10 would leave 90. A line with a second code has its excise taken off further
            // down, so it is not deducted twice.
            if (!second && !gross) line->net_value = x - line->vat_amount - excise_amount;
        } else {
            // VAT is charged on x with the excise still in it: x 110 with excise 10 at rate 20
            // gives net 100 and VAT 22.
            line->net_value = gross ? x : x - excise_amount;
            line->vat_amount =
                round_min_unit(pellround(rate / 100 * x, decimals, 0), ORDER_HEADER_FILE, order.c_str());
        }
        if (second) {
            // With using_da0691 the second VAT is a percentage of the first VAT amount, so the
            // first must be finished by now. Otherwise it is charged on the net value of an
            // inclusive line, or on x.
            const double base = using_da0691() ? line->vat_amount : inclusive(line) ? line->net_value : x;
            line->second_vat_amount =
                round_min_unit(pellround(second_rate / 100 * base, decimals, 0), ORDER_HEADER_FILE, order.c_str());
            if (india(excise) && inclusive(line)) line->net_value -= excise_amount;
        } else {
            line->second_vat_amount = 0;
        }
        // The gross price holds both VATs of an inclusive line.
        if (gross && inclusive(line)) line->net_value = x - line->vat_amount - line->second_vat_amount;
    }
    if (legal_papers()) legal_line_tax(x, line, legal_line, legal_header, decimals);
}

void line_margin_percent(opdet_row* line, int decimals, const opdetl_row* legal_line, const opdet_x* excise) {
    double v = line->net_price;
    // A price of 0 or less has no meaningful percentage and would also be the divisor below.
    if (v <= 0) {
        line->margin_percent = 0;
        return;
    }
    if (legal_papers() && legal_line) v = v - legal_line->icms_value + legal_line->icms_discount;
    // VAT comes off before the excise, so the excise is worked out on a price without VAT.
    if (inclusive(line)) v -= line_vat_amount(v, line, decimals, excise);
    if (india(excise) && flag_yes(excise->excise_included)) v -= excise_value(v, excise, decimals);
    // A price of 120 including VAT at 20 leaves 100; with a cost of 75 the margin is 25. A cost of
    // 300 would give -200, which is held at -99.
    double margin = v != 0 ? pellround((v - line->unit_cost) * 100 / v, 5, 0) : 0;
    if (margin < -99) margin = -99;
    if (margin >= 100) margin = 100;
    line->margin_percent = margin;
}

namespace {
// The result of the latest cost_by_cost_type call for whatever stock row it was given; 0 before
// the first one.
double kept_cost = 0;
}  // namespace

double cost_by_cost_type(const stock_row* stock, const char* elements, char line_flag) {
    const char type = syskey_get("STCOSTTYPE", "00")[0];
    const bool alternative = line_flag == 'Y' && using_da0432();
    const bool current = type == 'C' || alternative;
    double cost = 0;
    // Cost type E ignores the element letters and takes a single cost.
    if (type == 'E') {
        cost = alternative ? stock->current_cost : stock->expected_cost;
    } else if (elements && _scomp(elements, "") != 0) {
        // Costs are added letter by letter, so "LM" gives labour plus material. A repeated letter
        // counts twice, and unknown letters add nothing.
        for (const char* e = elements; *e; ++e) {
            switch (*e) {
                case 'L': cost += current ? stock->current_labour : stock->standard_labour; break;
                case 'M': cost += current ? stock->current_material : stock->std_mat_cost; break;
                case 'O': cost += current ? stock->current_overhead : stock->standard_ohead; break;
                case 'S': cost += current ? stock->current_subcontrac : stock->standard_subcon; break;
                default: break;
            }
        }
    } else {
        cost = current ? stock->current_cost : stock->standard_cost;
    }
    kept_cost = cost;
    return cost;
}

double last_cost() { return kept_cost; }

namespace {

// A nominal code with its '?' marks filled from the line's analysis text;
// the default when the result is blank.
void nominal_code(char (&field)[18], std::string_view code, const opdet_row* line, const char* fallback) {
    char text[18];
    field_set(text, sizeof text, code);
    // The marks are filled before the blank test, so a code that comes out blank after filling
    // also takes the default.
    lang_fill_marks(text, std::string(field_text(line->stock_reference)).c_str());
    field_set(field, sizeof field, _scomp(text, "") != 0 ? std::string_view(text) : field_text(fallback ? fallback : "", 17));
}

// The value of a system key of the company whose sysdir.m is open on the
// handle (the current company's when negative); "" when missing.
std::string system_value(int handle, const char* name) {
    if (handle < 0) {
        char value[33] = {};
        return syskey_copy(name, value) ? std::string(rtrim(field_text(value, 32))) : std::string();
    }
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", name);
    sysdir_rec row{};
    // A missing key gives "", which nominal_code then replaces by the caller's default.
    if (dbi_read(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return std::string();
    return std::string(rtrim(field_text(row.value, sizeof row.value)));
}

}  // namespace

void line_nominal_defaults(opdet_row* line, int by_table, int services_too, const char* default_goods,
                           const char* default_second, const char* default_third, int system_handle,
                           int defaults_handle, const char* prefix) {
    // Cleared before the early return, so code 4 is blank whichever way the other codes are
    // chosen.
    field_set(line->nominal_code4, "");
    const char type = line->line_type[0];
    const bool goods_line = type == 'P' || type == 'B' || type == 'b' || (services_too && type == 'S');
    const std::string group(rtrim(field_text(line->category_code, 3)));
    // Without the table, or for other line types, only code 1 can change. It comes from a key
    // named after the group, for example OPNLGDSABC for group ABC, and a blank group leaves codes
    // 1 to 3 as they were.
    if (!by_table || !goods_line) {
        if (group.empty()) return;
        const std::string name = "OPNLGDS" + group;
        nominal_code(line->nominal_code1, system_value(system_handle, name.c_str()), line, default_goods);
        return;
    }
    char key[RECORD_KEY_MAX + 1];
    // Prefix and group are each padded to three characters, so "01" and "AB" give "01 AB ".
    std::snprintf(key, sizeof key, "%-3.3s%-3.3s", prefix ? prefix : "", group.c_str());
    opcos_row row{};
    // The row is emptied after a failed read, so all three codes fall to their defaults.
    if (defaults_handle < 0 || dbi_read(defaults_handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) row = opcos_row{};
    nominal_code(line->nominal_code1, field_text(row.goods_code), line, default_goods);
    nominal_code(line->nominal_code2, field_text(row.second_code), line, default_second);
    nominal_code(line->nominal_code3, field_text(row.third_code), line, default_third);
}

// A line of type b, or one whose bundle link is B, counts as 0; a line of type B itself keeps its
// value.
double value_unless_b_line(const opdet_row* line, double value) {
    return line->line_type[0] == 'b' || line->bundle_link[0] == 'B' ? 0 : value;
}

double value_unless_b_line_alt(const opdet_row* line, double value) { return value_unless_b_line(line, value); }

double line_pack_count(const opdet_row* line, double pack_size, double quantity, const opdetl_row* legal_line) {
    if (legal_line && legal_line->pack_size != 0 && using_legal_paper_india()) pack_size = legal_line->pack_size;
    // Asking for the value of 1 reuses the rule above as a test: 0 means that this line does not
    // count.
    if (value_unless_b_line(line, 1) == 0 || line->line_type[0] == 'B' || pack_size == 0) return 0;
    // A part-filled pack counts as a whole one: 25 in packs of 10 gives 3.
    return std::ceil(quantity / pack_size);
}

double order_value_total(const char* order, int lines_handle) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", order ? order : "");
    const std::string prefix(key, 10);
    // This read by order number alone only sets the position, so its result is not tested; the
    // loop takes the lines from the next row on.
    dbi_read(lines_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    opdet_row line{};
    double total = 0;
    // The comparison includes the padding blanks, so ORD1 does not run on into the lines of ORD10.
    // The first row of another order ends the loop.
    while (dbi_read(lines_handle, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::memcmp(line.line_key, prefix.data(), 10) == 0) {
        if (line.line_type[0] != 'C') total += value_unless_b_line(&line, line.net_value);
    }
    return total;
}

int is_base_currency(const char* code) {
    // A null or blank code stands for the base currency.
    if (!code || _scomp(field_text(code, 4), "") == 0) return 1;
    return rtrim(field_text(code, 3)) == rtrim(std::string_view(syskey_get("BASECURR", "00"))) ? 1 : 0;
}

const char* currency_or_base(const char* code) {
    // The next call overwrites this buffer, so a caller needing two codes at once must copy the
    // first. The text is padded to three characters.
    static char out[4];
    const bool none = !code || _scomp(field_text(code, 4), "") == 0;
    std::snprintf(out, sizeof out, "%-3.3s", none ? syskey_get("BASECURR", "00") : code);
    return out;
}

void convert_by_operator(double* out, double amount, const char* op, double rate, int decimals) {
    // Any operator but '*', a null one included, divides: 100 at 1.25 gives 125 with '*' and 80
    // without. Dividing by a rate of 0 gives 0.
    if (op && op[0] == '*') *out = pellround(amount * rate, decimals, 0);
    else *out = rate != 0 ? pellround(amount / rate, decimals, 0) : 0;
}

// Adds to whatever the two totals already hold, so the caller sets them to 0 first or lets several
// accounts add up.
void batch_inv_crn_totals(const char* account, int items_handle, double* invoices, double* credits, int decimals) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s", account ? account : "");
    const std::string prefix(key, 8);
    dbi_read(items_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    slitem_row item{};
    while (dbi_read(items_handle, DBI_NEXT, key, 1, 0, &item, sizeof item) >= 0 &&
           std::memcmp(item.account, prefix.data(), 8) == 0) {
        // Items with status C are passed over before their type is looked at.
        if (_scomp(field_text(item.status), "C") == 0) continue;
        const std::string_view type = rtrim(field_text(item.item_type));
        // Items are rounded one by one before adding, so the total agrees with the rounded
        // amounts. Types other than INV and CRN go into neither total.
        if (type == "INV") *invoices += pellround(item.outstanding, decimals, 0);
        else if (type == "CRN") *credits += pellround(item.outstanding, decimals, 0);
    }
}
