/*
 * Works out the totals of an order from its lines, shows and stores them, and changes the prices
 * and discounts they rest on. The full calculation walks the lines twice, since the tax of a line
 * needs the goods total of the whole order. Quantity-break repricing and the order discount adjust
 * existing totals instead, taking the old amount out before adding the new one. Discounts are kept
 * as negative numbers and shown with the sign turned. Price lookup works on copies of the line's
 * fields and writes them back afterwards.
 */
#include "common/orders/order_totals/order_totals.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/line_values/line_values.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/prices/prices.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/prices.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int OPLIST_FILE = 12;
constexpr int OPDSCNT_FILE = 14;
constexpr int BREAK_ENTRIES = 7;
constexpr int GROUP_KEYS = 7;

// Reads the row of key on the caller's handle, or on slot 1 of the file
// when the handle is negative. 1 when found; errcode the status.
int read_row(int file, int handle, const char* key, void* row) {
    // The key is copied into a zeroed buffer of the full record key size, since the read calls get
    // a writable array; a longer key is cut off at RECORD_KEY_MAX.
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key);
    return handle >= 0 ? HandleFileRead(file, handle, 'D', 1, k, 0, row, 0) : FileRead(file, 1, 'D', 1, k, 0, row, 0);
}

// The text of a fixed field up to its NUL (at most width characters).
std::string text_of(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

double threshold(const opdscnt_row& r, int e) {
    // The seven separate columns are gathered into an array so that the break rule can step
    // through them; e must be 0 to 6. break_value does the same for the amounts, and equal indexes
    // belong together.
    const double t[BREAK_ENTRIES] = {r.threshold_1, r.threshold_2, r.threshold_3, r.threshold_4,
                                     r.threshold_5, r.threshold_6, r.threshold_7};
    return t[e];
}

double break_value(const opdscnt_row& r, int e) {
    const double v[BREAK_ENTRIES] = {r.break_value_1, r.break_value_2, r.break_value_3, r.break_value_4,
                                     r.break_value_5, r.break_value_6, r.break_value_7};
    return v[e];
}

// The amount as text in the printf format (a "%20.Nf" of the block).
std::string amount_text(const char* format, double amount) {
    char out[64];
    // A null or empty format falls back to two decimals. The padding of the format is trimmed
    // away: 1234.5 by "%20.2f" gives "1234.50".
    std::snprintf(out, sizeof out, format && format[0] ? format : "%20.2f", amount);
    return std::string(trim(out));
}

// One discount group of the repricing run.
struct break_group {
    std::string code;
    // The total is complete only after the first pass over the lines, and the percent stays 0
    // until it is looked up from that total.
    double total = 0;
    double percent = 0;
};

// Reads the first of the 7 keys of group (customer discount code c,
// group g, price code p, in the order c/g/p, c/g/-, c/-/p, c/-/-, -/g/p,
// -/g/-, -/-/p) that finds a row. 1 when one was found.
int read_group_row(int handle, const std::string& c, const std::string& g, const std::string& p,
                   opdscnt_row& row) {
    const std::string none;
    const std::string* parts[GROUP_KEYS][3] = {{&c, &g, &p},       {&c, &g, &none},    {&c, &none, &p},
                                               {&c, &none, &none}, {&none, &g, &p},    {&none, &g, &none},
                                               {&none, &none, &p}};
    // The order of the keys is the priority: the first row found ends the search, whatever its
    // discount type. A row for customer and group therefore hides one for the group alone.
    for (const auto& k : parts) {
        char key[32];
        // Each part is cut and padded to its fixed width and an absent part becomes blanks, so the
        // key always has 17 characters. Customer code A, group SHOES and price code 1 give "A
        // /SHOES   /1  ".
        std::snprintf(key, sizeof key, "%-4.4s/%-8.8s/%-3.3s", k[0]->c_str(), k[1]->c_str(), k[2]->c_str());
        if (read_row(OPDSCNT_FILE, handle, key, &row)) return 1;
    }
    return 0;
}

// The line's value and gross parts as the totals count them (zero for a
// bundle line).
double line_value(const opdet_row& line) { return value_unless_b_line(&line, line.net_value); }
double line_gross(const opdet_row& line) {
    return value_unless_b_line(&line, line.net_value + line.vat_amount + line.second_vat_amount);
}

// Prices the line at the percent d from its list prices (d 0: the list
// prices themselves), moving the totals from its old value to the new one.
void reprice_line(order_totals& totals, opdet_row& line, opdet_x& x, double d, int decimals) {
    // The old amounts must come off first, because they are computed from the line's present net
    // value and VAT, which the repricing below replaces.
    totals.value -= line_value(line);
    totals.gross -= line_gross(line);
    line.discount = d;
    line.sell_discount = d;
    if (d == 0) {
        line.net_price = line.list_price;
        line.sell_net_price = line.sell_list_price;
    } else {
        const double list = line.list_price;
        const double sell_list = line.sell_list_price;
        // A reduction is a negative percent. With list price 20, d -5 and two decimals the inner
        // rounding gives -1.00 and the price becomes 19.00. Base and selling prices are rounded
        // separately.
        line.net_price = pellround(list + pellround(list * d / 100, decimals), decimals);
        line.sell_net_price = pellround(sell_list + pellround(sell_list * d / 100, decimals), decimals);
    }
    // The net value is worked out again from the new selling price before the totals take the line
    // back in. The cost total is not touched, as a new price leaves it the same.
    order_tax_calc(&line.net_value, line.sell_ordered_qty, line.sell_net_price, &line, decimals, nullptr, nullptr,
                   &x);
    totals.value += line_value(line);
    totals.gross += line_gross(line);
    line_margin_percent(&line, decimals, nullptr, &x);
}

// Reads line n of the order with lock, lets change alter it and rewrites
// it. 1 when rewritten (or missing: the run goes on); -1 when the rewrite
// failed (errcode its status).
template <class Change>
int rewrite_line(int handle, const char* order, int n, Change change) {
    opdet_row line{};
    opdet_x x{};
    // The line is read again here, so change works on the stored record and not on the copy held
    // by the walking loop.
    if (!opdet_read(handle, order, n, 1, line, x)) return 1;
    change(line, x);
    if (!opdet_rewrite(handle, line, x)) return -1;
    return 1;
}

}  // namespace

// Returns the value of the last threshold that total has reached. With thresholds 10, 50 and 100
// and values -5, -10 and -15, a total of 60 passes two entries and stops at 100, giving -10; a
// total of 5 gives 0. Reaching a threshold exactly counts.
double oi_break_value(const opdscnt_row& row, double total) {
    int e = 0;
    for (; e < BREAK_ENTRIES; ++e) {
        const double t = threshold(row, e);
        // The walk stops at the first threshold above total, so the entries must be in rising
        // order. A pair of zeros marks the end of the table, while a threshold of 0 with a value
        // is a real entry that applies from the start.
        if (t > total || (t == 0 && break_value(row, e) == 0)) break;
    }
    return e == 0 ? 0 : break_value(row, e - 1);
}

// The margin is a percentage of the value, not of the cost: value 100 and cost 60 give 40. With 20
// of legal tax taken out the base is 80 and the margin 25. A value of zero or less gives 0, and
// the result is held between -999 and 9999.
double oi_margin_pct(const order_totals& totals, int legal_papers) {
    if (!(totals.value > 0)) return 0;
    double base = totals.value;
    if (legal_papers && totals.legal_tax > 0) base -= totals.legal_tax;
    // A base of zero (all of the value is legal-paper tax) has no margin.
    if (base == 0) return 0;
    const double margin = (base - totals.cost) * 100 / base;
    if (margin > 9999) return 9999;
    if (margin < -999) return -999;
    return margin;
}

// Lines of one discount group share the break that their joint quantity earns. The first pass
// marks the lines with 'M' and adds up the groups, then each group gets its percent, and the
// second pass reprices the marked lines. Returns how many lines the second pass handled. On -1 the
// totals already include the lines repriced up to then.
int oi_quantity_break_reprice(order_totals& totals, const ophead_row& header, int discount_handle,
                              int line_handle, int price_list_handle, int value_decimals) {
    const std::string order = text_of(header.order_number, sizeof header.order_number);
    const std::string customer_code = text_of(header.discount_code, sizeof header.discount_code);
    const std::string price_code = text_of(header.price_list, sizeof header.price_list);
    const std::string account = text_of(header.customer, sizeof header.customer);
    std::vector<break_group> groups;
    auto find_group = [&](const std::string& code) -> break_group* {
        for (auto& g : groups)
            if (g.code == code) return &g;
        return nullptr;
    };

    // First pass: mark the lines that take part and sum their groups.
    opdet_row line{};
    opdet_x x{};
    // The walk goes by line number, continuing after the last one seen, so rewriting a line on the
    // way does not disturb it.
    for (int after = 0; opdet_next(line_handle, order.c_str(), after, line, x);) {
        const int n = opdet_line_number(line);
        after = n;
        const bool marked = line.discount_type[0] == 'M';
        // A line takes part when its net price is still its list price, or when an earlier run
        // marked it. A line with some other discount is left alone; without the mark a line
        // repriced before would be taken for one of those.
        if (!(line.list_price == line.net_price || marked)) continue;
        {
            char key[40];
            std::snprintf(key, sizeof key, "%-3.3s%-22.22s%-8.8s", price_code.c_str(),
                          text_of(line.product, sizeof line.product).c_str(), account.c_str());
            oplist_row price{};
            // A price row for this price list, product and customer takes the line out of the
            // breaks. Clearing the discount type makes the second pass skip it, and its quantity
            // does not count towards the group.
            if (read_row(OPLIST_FILE, price_list_handle, key, &price)) {
                if (rewrite_line(line_handle, order.c_str(), n,
                                 [](opdet_row& l, opdet_x&) { std::memset(l.discount_type, 0, sizeof l.discount_type); }) < 0)
                    return -1;
                continue;
            }
        }
        const std::string group = text_of(line.discount_group, sizeof line.discount_group);
        break_group* g = find_group(group);
        if (!g) {
            opdscnt_row row{};
            // Only a row of type '4' makes a break group. A group without one is not remembered,
            // so its next line searches again.
            if (!read_group_row(discount_handle, customer_code, group, price_code, row) || row.discount_type != '4') {
                // The group has no breaks: a marked line returns to its list price.
                if (marked && rewrite_line(line_handle, order.c_str(), n, [&](opdet_row& l, opdet_x& lx) {
                        l.discount_type[0] = ' ';
                        l.discount_type[1] = 0;
                        reprice_line(totals, l, lx, 0, value_decimals);
                    }) < 0)
                    return -1;
                continue;
            }
            groups.push_back({group, 0, 0});
            // The pointer is taken after push_back, which may move the elements of the vector.
            g = &groups.back();
        }
        // Two lines of 6 and 8 in the same group make 14, and both are then priced at the break
        // for 14.
        g->total += line.ordered_qty;
        if (!marked && rewrite_line(line_handle, order.c_str(), n, [](opdet_row& l, opdet_x&) {
                l.discount_type[0] = 'M';
                l.discount_type[1] = 0;
            }) < 0)
            return -1;
    }

    // The percent of each group by the break rule over its total.
    for (auto& g : groups) {
        opdscnt_row row{};
        if (read_group_row(discount_handle, customer_code, g.code, price_code, row) && row.discount_type == '4')
            g.percent = oi_break_value(row, g.total);
    }

    // Second pass: every marked line takes its group's percent.
    int repriced = 0;
    for (int after = 0; opdet_next(line_handle, order.c_str(), after, line, x);) {
        const int n = opdet_line_number(line);
        after = n;
        // The marks are read back from the stored lines, so this pass relies on the first having
        // written or cleared them.
        if (line.discount_type[0] != 'M') continue;
        const break_group* g = find_group(text_of(line.discount_group, sizeof line.discount_group));
        const double d = g ? g->percent : 0;
        if (rewrite_line(line_handle, order.c_str(), n,
                         [&](opdet_row& l, opdet_x& lx) { reprice_line(totals, l, lx, d, value_decimals); }) < 0)
            return -1;
        ++repriced;
    }
    return repriced;
}

int oi_quantity_break_offer(order_totals& totals, const ophead_row& header, int discount_handle, int line_handle,
                            int price_list_handle, int value_decimals, const char* display_format) {
    // A key other than 9 declines the offer and leaves lines, totals and screen as they are.
    if (poplist_keys({fmsg("f1_f9pcd")}, {1, 9}) != 9) return 0;
    const int repriced =
        oi_quantity_break_reprice(totals, header, discount_handle, line_handle, price_list_handle, value_decimals);
    // The guard starts after the repricing, so the errcode of a failed rewrite is what the caller
    // sees, not one from the screen calls below. The fields are filled even when repriced is -1.
    const errcode_kept keep;
    putfield("main", "order_value", amount_text(display_format, totals.value));
    putfield("main", "order_value_g", amount_text(display_format, totals.gross));
    putfield("main", "order_cost", amount_text(display_format, totals.cost));
    return repriced;
}

double oi_order_discount_proposal(const ophead_row& header, int discount_handle, double value, int value_decimals,
                                  int* found) {
    char key[8];
    // The order discount row is keyed by the customer's discount code alone, padded to four
    // characters, unlike the three-part keys of the line groups.
    std::snprintf(key, sizeof key, "%-4.4s", text_of(header.discount_code, sizeof header.discount_code).c_str());
    opdscnt_row row{};
    const int got = read_row(OPDSCNT_FILE, discount_handle, key, &row);
    if (found) *found = got;
    if (!got) return 0;
    const double v = oi_break_value(row, value);
    // Type '6' holds a percent, other types an amount. For a value of 1000 a break of -5 gives -50
    // as type '6' and -5 otherwise.
    return row.discount_type == '6' ? pellround(v * value / 100, value_decimals) : v;
}

// Takes the old discount out of the totals, proposes one from the breaks and puts in what the user
// types. With an old discount of -20, a value of 980 and a type '6' break of -5, the value goes
// back to 1000, 50 is shown, and accepting it leaves the header at -50 and the value at 950.
// Returns 1 when a discount was entered, 0 when the offer was declined or the field could not be
// read.
int oi_order_discount(order_totals& totals, ophead_row& header, int discount_handle, int ask, int value_decimals,
                      const char* field_format, const char* display_format) {
    const std::string order = text_of(header.order_number, sizeof header.order_number);
    const double rate = oi_discount_vat_rate(header.customer_code);
    auto min_unit = [&](double amount) { return round_min_unit(amount, OPHEAD_FILE, order.c_str()); };
    auto gross_of = [&](double discount) {
        return rate != 0 ? discount + min_unit(pellround(discount * rate / 100, value_decimals)) : discount;
    };
    const double old_discount = header.order_discount;
    const double old_gross = min_unit(rate != 0 ? old_discount + pellround(old_discount * rate / 100, value_decimals)
                                                : old_discount);
    char key[8];
    std::snprintf(key, sizeof key, "%-4.4s", text_of(header.discount_code, sizeof header.discount_code).c_str());
    opdscnt_row row{};
    const int found = read_row(OPDSCNT_FILE, discount_handle, key, &row);
    // The question comes before the totals are touched, so declining needs nothing undone. Without
    // a break row there is no question, and the old discount is proposed again.
    if (found && ask && poplist_keys({fmsg("f1_f9ovd")}, {1, 9}) != 9) return 0;
    totals.value -= old_discount;
    totals.gross -= old_gross;
    double proposed = old_discount;
    if (found) {
        // The break is chosen by the value without the old discount; otherwise an earlier discount
        // could push the order below its own threshold.
        const double v = oi_break_value(row, totals.value);
        proposed = min_unit(row.discount_type == '6' ? pellround(v * totals.value / 100, value_decimals) : v);
    }
    double shown = -proposed;
    // Turning the sign of 0 gives a negative zero, which would print as "-0.00"; amounts that
    // round to nothing are shown as plain 0 too.
    if (pellround(shown, value_decimals) == 0) shown = 0;
    char text[32];
    std::snprintf(text, sizeof text, display_format && display_format[0] ? display_format : "%.2f", shown);
    // trim gives back part of text itself, so the characters pass through a temporary string;
    // snprintf must not read from the buffer it writes.
    std::snprintf(text, sizeof text, "%s", std::string(trim(text)).c_str());
    double typed = 0;
    for (;;) {
        // Only key 9 is allowed while the field is open. Both ways out of the loop call allowkey
        // with 0 again, and a new exit has to do the same.
        allowkey({9});
        const int k = getfield("main", 0, {{"order_discount", field_format ? field_format : "", field_ref(text)}});
        if (k < 0) {
            // Without the field nothing can be entered: the old discount stays.
            totals.value += old_discount;
            totals.gross += old_gross;
            allowkey({0});
            return 0;
        }
        if (k != 9) {
            fpopmsg("invalid_fkey");
            continue;
        }
        if (numchk(trim(text), value_decimals, &typed) != 0) {
            fpopmsg("discount_invalid", std::string(trim(text)));
            continue;
        }
        break;
    }
    allowkey({0});
    const double x = min_unit(typed);
    // The user types a reduction as a positive number, so the sign is turned back for storing. At
    // a VAT rate of 20 a typed 50 takes 50 off the value and 60 off the gross.
    header.order_discount = -x;
    totals.value += -x;
    totals.gross += gross_of(-x);
    return 1;
}

namespace {

constexpr int MODE_STANDARD_ORDER = 0x20;
constexpr int MODE_QUOTATION = 0x40;
constexpr int LINES_PER_PAGE = 8;

bool comment_line(const opdet_row& line) { return line.line_type[0] == 'C'; }

// The stock records of the company, open while the totals read the
// volumes of the lines' products.
struct stock_table {
    dbi_handle table;
    explicit stock_table(bool wanted) {
        // Without volumes the table is not opened and the handle stays as it was constructed; the
        // totals then never ask for a product volume.
        if (!wanted) return;
        char path[512];
        buildpath(path, "STFILESDD", "stock.m");
        *table.out() = dbi_open(path, 1, 0, 1);
    }
    int handle() const { return table.get(); }
};

// Keeps the order's assessable and surcharge totals on its header. 0, or
// -1 when the header could not be rewritten (errcode its status).
int store_assessable(const char* order, const order_totals& totals) {
    constexpr int HEADER_SLOT = 2;
    ophead_row header{};
    ophead_x x{};
    const int handle = FileOpen(OPHEAD_FILE, HEADER_SLOT);
    // A header that cannot be opened or read is no failure here, and the totals carry on. The row
    // goes into a local header, so the caller's copy does not get the two new amounts.
    if (handle < 0 || !ophead_read(handle, order, 1, header, x)) return 0;
    x.tot_assess_value = totals.assessable;
    x.tot_surcharge = totals.surcharge;
    const int written = ophead_rewrite(handle, header, x);
    dbi_unlock(handle, 0);
    return written ? 0 : -1;
}

// The selling and stock quantities that count for the line in the order's
// state.
void counted_quantities(const ophead_row& header, const opdet_row& line, int mode_flags, double& selling,
                        double& stock) {
    const char state = line.line_state[0];
    // For 12 ordered, 10 allocated and 8 despatched, order status '1', line state 'B' or one of
    // the two modes counts 12. Otherwise a blank state counts 10 and the remaining states count 8.
    if (header.status[0] == '1' || state == 'B' || (mode_flags & (MODE_STANDARD_ORDER | MODE_QUOTATION))) {
        selling = line.sell_ordered_qty;
        stock = line.ordered_qty;
    } else if (state == ' ' || state == '\0') {
        selling = line.sell_allocated_qty;
        stock = line.allocated_qty;
    } else {
        selling = line.sell_despatched_qty;
        stock = line.despatched_qty;
    }
}

}  // namespace

// Starts totals and counts from zero, walks the lines, then settles value, gross and margin, shows
// them and stores them. The header's order discount must be up to date beforehand, since it goes
// into value and gross. Returns -1 when the assessable amounts cannot be stored, before anything
// is shown or value_out is set; otherwise the result of storing the totals.
int oi_calc_order_totals(int mode_flags, ophead_row& header, order_totals& totals,
                         const order_decimal_formats& formats, int line_handle, order_line_counts& counts,
                         int margin_switch, int discount_switch, double* value_out) {
    totals = order_totals{};
    double surcharges = 0;
    counts = order_line_counts{};
    const std::string order = text_of(header.order_number, sizeof header.order_number);
    const int value_dp = oi_value_decimals(formats);
    opdet_row line{};
    opdet_x x{};

    // The goods total of the order goes into the settlement VAT of each line.
    double goods_total = 0;
    for (int after = 0; opdet_next(line_handle, order.c_str(), after, line, x);) {
        after = opdet_line_number(line);
        if (!comment_line(line)) goods_total += value_unless_b_line(&line, line.net_value);
    }

    const bool volumes = using_da0450() != 0;
    const bool duty = using_da0515() != 0;
    const bool assessable = using_da0690() != 0;
    const stock_table stock_records(volumes);
    oi_vat_totals vat;
    for (int after = 0; opdet_next(line_handle, order.c_str(), after, line, x);) {
        after = opdet_line_number(line);
        ++counts.lines;
        // Customs duty is owed on every line, whatever its type.
        if (duty) {
            // The despatched quantity counts once there is one, before that the ordered; the unit
            // cost stands in for a missing customs cost. A rate of 10 on 12 units at 4.5 gives
            // 5.40.
            const double quantity = line.despatched_qty > 0 ? line.despatched_qty : line.ordered_qty;
            const double per_unit = x.cost_for_customs > 0 ? x.cost_for_customs : line.unit_cost;
            totals.duty += x.customs_rate / 100 * per_unit * quantity;
        }
        if (assessable) {
            totals.assessable += x.assessable_value * line.ordered_qty;
            totals.surcharge += x.surcharge * line.ordered_qty;
            surcharges += x.surcharge * line.ordered_qty;
        }
        // Comment lines stop here: they have been counted in lines and in the duty and assessable
        // sums, but have no part in cost, weight, tax or the open and back-order counts.
        if (comment_line(line)) continue;
        double selling = 0, stock = 0;
        counted_quantities(header, line, mode_flags, selling, stock);
        // The cost is rounded line by line before it is added, so the total equals the sum of the
        // rounded line costs.
        totals.cost += value_unless_b_line(&line, pellround(selling * line.sell_unit_cost, value_dp));
        totals.weight += value_unless_b_line(&line, stock * line.unit_weight);
        if (volumes) {
            totals.volume += value_unless_b_line(
                &line, oi_product_volume(nullptr, stock_records.handle(), text_of(line.warehouse, sizeof line.warehouse).c_str(),
                                         text_of(line.product, sizeof line.product).c_str()) *
                           stock);
        }
        // Rounding after each addition keeps small binary errors from building up in the running
        // quantity.
        totals.allocated = pellround(totals.allocated + value_unless_b_line(&line, line.allocated_qty), formats.qty_dp);
        oi_settlement_vat(header, line, goods_total, vat, value_dp, nullptr, nullptr, &x,
                          mode_flags & (TAX_DOC_INVOICE | TAX_DOC_CREDIT));
        if (line.line_state[0] == 'B') ++counts.back_order;
        // A line in state 'B' counts both as back order and as open, since only 'D' and 'P' are
        // left out.
        if (line.line_state[0] != 'D' && line.line_state[0] != 'P') ++counts.open;
    }
    totals.value = vat.net + header.order_discount;
    // The discount is negative, so adding it lowers both amounts; the surcharges go into the gross
    // only. Net 1000, gross 1200, discount -50 and surcharges of 5 give a value of 950 and a gross
    // of 1155 at this point.
    totals.gross = vat.gross + header.order_discount + surcharges;
    if (assessable && store_assessable(order.c_str(), totals) < 0) return -1;
    totals.legal_tax = vat.legal;
    oi_line_vat(header, &totals.gross, &vat.vat, value_dp);
    // The margin reads value, cost and legal tax from totals, so it has to come after all three
    // are set.
    totals.margin = oi_margin_pct(totals, using_legal_paper_doc());
    // An order without lines still has one page; 8 lines fill one page and 9 need two.
    counts.page_total = counts.lines > 0 ? (counts.lines - 1) / LINES_PER_PAGE + 1 : 1;
    if (value_out) *value_out = totals.value;
    oi_show_order_totals(totals, header, margin_switch, discount_switch, formats.currency_format, formats.currency_dp);
    double amounts[11];
    // The totals are stored as eleven doubles in the order of the struct's members. The check
    // stops the build when the size no longer fits, but not when members change places, which
    // would move the stored amounts.
    static_assert(sizeof amounts == sizeof totals);
    std::memcpy(amounts, &totals, sizeof amounts);
    return oi_store_order_totals(order.c_str(), amounts);
}

void oi_show_order_totals(const order_totals& totals, const ophead_row& header, int margin_switch,
                          int discount_switch, const char* currency_format, int currency_decimals) {
    const errcode_kept keep;
    putfield("main", "date_entered", rtrim(field_text(header.date_entered, sizeof header.date_entered)));
    putfield("main", "order_val_msg", fmsg(using_da0432() ? "order_cost_int" : "order_value"));
    putfield("main", "order_wgt_msg", fmsg("order_weight"));
    putfield("main", "order_value", amount_text(currency_format, totals.value));
    putfield("main", "order_value_g", amount_text(currency_format, totals.gross));
    putfield("main", "order_weight", amount_text("%20.5f", totals.weight));
    putfield("main", "order_cost", amount_text(currency_format, totals.cost));
    putfield("main", "order_margin_prompt", fmsg("order_margin"));
    putfield("main", "order_margin", margin_switch == -1 ? amount_text("%20.5f", totals.margin) : "");
    const bool duty = using_da0515() != 0;
    // A project that is off gets empty texts, which clears what an earlier display left in these
    // fields. The volume and the order discount further down are different: their fields are not
    // written at all when switched off.
    putfield("main", "customs_duty_prompt", duty ? fmsg("customs_duty_prompt") : "");
    putfield("main", "customs_duty", duty ? amount_text(currency_format, totals.duty) : "");
    const bool assessable = using_da0690() != 0;
    putfield("main", "tot_assessable_promp", assessable ? fmsg("total_adjusted_nett_") : "");
    putfield("main", "total_assessable_val", assessable ? amount_text(currency_format, totals.assessable) : "");
    putfield("main", "tot_surcharge_prompt", assessable ? fmsg("tot_surcharge_prompt") : "");
    putfield("main", "total_surcharge", assessable ? amount_text(currency_format, totals.surcharge) : "");
    if (using_da0450()) putfield("main", "volume", amount_text("%20.5f", totals.volume));
    if (discount_switch == -1) {
        double shown = -header.order_discount;
        if (pellround(shown, currency_decimals) == 0) shown = 0;
        putfield("main", "order_disc_prompt", fmsg("order_discount"));
        putfield("main", "order_discount", amount_text(currency_format, shown));
    }
}

// Fills the lookup's state from header and line, runs it and copies the prices back. Returns 0
// with the line unchanged when the lookup answers PRICE_NO_UNITS, and 1 for its other results.
int oi_line_price_lookup(const ophead_row& header, opdet_row& line, const stock_row* stock, int mode_flags,
                         int list_handle, int discount_handle, int price_decimals, int qty_decimals, int hold) {
    constexpr int MODE_ORDER_ENTRY = 2;
    price_state s;
    const bool ordered = (mode_flags & MODE_ORDER_ENTRY) != 0;
    // Order entry is priced by the ordered quantity, other modes by the despatched one, each in
    // selling and in stock units.
    s.qty = ordered ? line.sell_ordered_qty : line.sell_despatched_qty;
    s.qty_base = ordered ? line.ordered_qty : line.despatched_qty;
    s.price_date = static_cast<int>(today());
    s.list_handle = list_handle;
    s.disc_handle = discount_handle;
    s.price_decs = price_decimals;
    s.qty_decs = qty_decimals;
    s.convert_units = 1;
    std::snprintf(s.list_code, sizeof s.list_code, "%s", text_of(header.price_list, sizeof header.price_list).c_str());
    std::snprintf(s.account_disc_code, sizeof s.account_disc_code, "%s",
                  text_of(header.discount_code, sizeof header.discount_code).c_str());
    std::snprintf(s.account_code, sizeof s.account_code, "%s", text_of(header.customer, sizeof header.customer).c_str());
    const std::string product(rtrim(text_of(line.product, sizeof line.product)));
    std::snprintf(s.product, sizeof s.product, "%s", product.c_str());
    std::snprintf(s.check_product, sizeof s.check_product, "%s", product.c_str());
    std::snprintf(s.prod_disc_code, sizeof s.prod_disc_code, "%s",
                  std::string(rtrim(text_of(line.discount_group, sizeof line.discount_group))).c_str());
    std::snprintf(s.line_unit, sizeof s.line_unit, "%s", std::string(rtrim(text_of(line.unit, sizeof line.unit))).c_str());
    // Without a stock record the line's own unit serves as the base unit, so line_unit must be
    // filled before this line.
    std::snprintf(s.base_unit, sizeof s.base_unit, "%s",
                  stock ? std::string(rtrim(text_of(stock->unit_code, sizeof stock->unit_code))).c_str() : s.line_unit);
    s.line_op[0] = line.unit_operator[0] == '/' ? '/' : '*';
    // A factor of 0 is taken as 1, and an operator other than '/' as '*', so an unfilled unit
    // leaves quantities unconverted.
    s.line_factor = line.unit_factor == 0 ? 1 : line.unit_factor;
    s.line_type = line.line_type[0] ? line.line_type[0] : 'P';
    s.stock_record = stock;
    // The lookup writes through pointers: aligned copies of the packed
    // line fields go in and come back out.
    char flag = line.discount_type[0] ? line.discount_type[0] : ' ';
    char vat[2] = {line.vat_code[0], 0};
    char price_unit[7] = {};
    std::snprintf(price_unit, sizeof price_unit, "%s", text_of(line.price_unit, sizeof line.price_unit).c_str());
    char price_op[2] = {line.price_operator == '/' ? '/' : '*', 0};
    // The net price, list price and discount each exist three times: per price unit, per selling
    // unit and per base unit. All nine go in with their present values, so one that the lookup
    // leaves alone comes back unchanged.
    double price_factor = line.price_factor, net = line.price_net_price, list = line.price_list_price,
           disc = line.price_discount, net_line = line.sell_net_price, list_line = line.sell_list_price,
           disc_line = line.sell_discount, net_base = line.net_price, list_base = line.list_price,
           disc_base = line.discount;
    s.price_flag = &flag;
    s.vat_code = vat;
    s.price_unit = price_unit;
    s.price_op = price_op;
    s.price_factor = &price_factor;
    s.net_price = &net;
    s.list_price = &list;
    s.discount = &disc;
    s.net_price_line = &net_line;
    s.list_price_line = &list_line;
    s.discount_line = &disc_line;
    s.net_price_base = &net_base;
    s.list_price_base = &list_base;
    s.discount_base = &disc_base;
    if (hold) {
        // A held line is priced without the quantity question: the
        // original quantity -1 is taken as it stands.
        s.orig_qty_base = s.orig_qty;
        s.orig_qty = -1;
    }
    const int result = price_lookup(s);
    if (result == PRICE_NO_UNITS) return 0;
    // A blank flag goes back as NUL, the reverse of the step above that turned an empty discount
    // type into a blank.
    line.discount_type[0] = flag == ' ' ? '\0' : flag;
    line.vat_code[0] = vat[0];
    field_set(line.price_unit, sizeof line.price_unit, rtrim(price_unit));
    line.price_operator = price_op[0];
    line.price_factor = price_factor;
    line.price_net_price = net;
    line.price_list_price = list;
    line.price_discount = disc;
    line.sell_net_price = net_line;
    line.sell_list_price = list_line;
    line.sell_discount = disc_line;
    line.net_price = net_base;
    line.list_price = list_base;
    line.discount = disc_base;
    return 1;
}
