/*
 * Moves the prices of sales, purchase and requisition lines into working fields, runs the shared
 * price routines on them and writes the results back into the line. For a lookup, a fill function
 * prepares a binding of state, line and working fields, and the matching lookup function then
 * calls price_lookup and stores what the fields hold. The fill must come first, because it sets
 * the line pointer and the state's pointers into the working fields. Restating and checking typed
 * prices need no binding: they load the line, call price_restate or price_validate and store the
 * outcome within one call.
 */
#include "common/orders/prices/price_lines.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/prices/price_entry.h"
#include "common/stock/units/units.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "records/catalogue/catalogue.h"
#include "tables/purchase_orders.h"
#include "tables/requisitions.h"
#include "tables/sales_orders.h"

namespace {

constexpr int SALES_LIST_FILE = 12;
constexpr int SALES_DISCOUNT_FILE = 14;
constexpr int PURCHASE_LIST_FILE = 11;
constexpr int PURCHASE_DISCOUNT_FILE = 13;
constexpr int SLOT = 1;

// A field of the line by offset: the row is packed, so its doubles are
// read and written through copies.
double get(const opdet_row* line, size_t offset) {
    // The offset must be that of a double member: eight bytes are taken from there whatever the
    // member's type, and neither the compiler nor this function checks it.
    double v = 0;
    std::memcpy(&v, reinterpret_cast<const char*>(line) + offset, sizeof v);
    return v;
}

void put(opdet_row* line, size_t offset, double value) {
    std::memcpy(reinterpret_cast<char*>(line) + offset, &value, sizeof value);
}

// The line's conversion from its selling unit to the stock unit; a factor
// of 0 counts as 1 with '*'.
void line_conversion(const opdet_row* line, double* factor, char (&op)[2]) {
    *factor = get(line, offsetof(opdet_row, unit_factor));
    // Anything but '/' counts as '*', a blank operator included, so callers see just these two
    // characters.
    op[0] = line->unit_operator[0] == '/' ? '/' : '*';
    op[1] = 0;
    if (*factor == 0) {
        *factor = 1;
        // The operator is reset together with the factor, so a row with factor 0 and '/' gives 1
        // with '*'.
        op[0] = '*';
    }
}

// The account whose prices the line takes, by the price key type.
std::string_view price_account(const ophead_row& header, char type) {
    // Stays empty for a type other than the three capitals, so the last line treats an unknown
    // type like a blank account. For example, type 'I' with a blank invoice account and type 'X'
    // both give the customer.
    std::string_view account;
    if (type == 'G') account = field_text(header.group_reference);
    else if (type == 'I') account = field_text(header.invoice_account);
    else if (type == 'S') account = field_text(header.statement_account);
    // Trimming serves the blank test alone; the account itself is returned as field_text gave it.
    return rtrim(account).empty() ? field_text(header.customer) : account;
}

// The nine prices of the line: per price unit, selling unit and stock unit.
struct line_prices {
    // Byte offsets into opdet_row rather than pointers, so one load and one store serve the three
    // sets of prices.
    size_t list, net, discount;
};
constexpr line_prices PER_PRICE{offsetof(opdet_row, price_list_price), offsetof(opdet_row, price_net_price),
                                offsetof(opdet_row, price_discount)};
constexpr line_prices PER_LINE{offsetof(opdet_row, sell_list_price), offsetof(opdet_row, sell_net_price),
                               offsetof(opdet_row, sell_discount)};
constexpr line_prices PER_BASE{offsetof(opdet_row, list_price), offsetof(opdet_row, net_price),
                               offsetof(opdet_row, discount)};

// Takes list, net and discount in the same order as store. They are all doubles, so a swapped pair
// compiles without complaint and would exchange prices on the line.
void load(const opdet_row* line, const line_prices& at, double* list, double* net, double* discount) {
    *list = get(line, at.list);
    *net = get(line, at.net);
    *discount = get(line, at.discount);
}

void store(opdet_row* line, const line_prices& at, double list, double net, double discount) {
    put(line, at.list, list);
    put(line, at.net, net);
    put(line, at.discount, discount);
}

// Points the state at the line's price fields.
void bind(price_state& s, price_line_fields& f) {
    // The state gets addresses, not values, so price_lookup changes f directly and the fields may
    // be filled before or after this call. As f sits beside the state in the binding, a binding
    // copied after this point would still lead to the fields of the original.
    s.price_flag = &f.flag;
    s.vat_code = f.vat_code;
    s.price_unit = f.price_unit;
    s.price_op = f.price_op;
    s.price_factor = &f.price_factor;
    s.list_price = &f.list;
    s.net_price = &f.net;
    s.discount = &f.discount;
    s.list_price_line = &f.list_line;
    s.net_price_line = &f.net_line;
    s.discount_line = &f.discount_line;
    s.list_price_base = &f.list_base;
    s.net_price_base = &f.net_base;
    s.discount_base = &f.discount_base;
}

// A validation block on the working price fields, its percentage and the
// three further amounts of the line.
price_entry_block block_on(price_line_fields& f, const char* list_text, char* discount_text, size_t discount_text_size,
                           double* percentage, double (&further)[3], int price_decs, int convert_units) {
    // The block owns none of the price fields: its pointers lead to the caller's f, percentage and
    // further, which must live until price_validate has returned. The unit conversions, unit names
    // and restate flag are not set here; callers that need them fill them in afterwards.
    price_entry_block b;
    // A null text is passed on as an empty one; discount_text gets no such treatment and goes
    // through as given.
    b.list_price_text = list_text ? list_text : "";
    b.discount_text = discount_text;
    b.discount_text_size = discount_text_size;
    b.percentage = percentage;
    b.discount = &f.discount;
    b.discount_line = &f.discount_line;
    b.discount_base = &f.discount_base;
    b.list_price = &f.list;
    b.list_price_line = &f.list_line;
    b.list_price_base = &f.list_base;
    b.net_price = &f.net;
    b.net_price_line = &f.net_line;
    b.net_price_base = &f.net_base;
    // The amounts are handed over by address too, so the caller finds any change in its own array
    // and decides whether to store it in the line.
    for (int i = 0; i < 3; ++i) b.further[i] = &further[i];
    b.price_flag = &f.flag;
    b.price_decs = price_decs;
    b.convert_units = convert_units;
    return b;
}

// A fresh state on the sales or the purchase price tables with the
// caller's options.
void state_start(price_state& s, int is_purchase, const char* alt_list, int price_decs, int qty_decs,
                 int account_only, int convert_units, int keep_price_unit) {
    // Clears whatever an earlier use of the binding left, the pointers set by bind included. It
    // must therefore run before any other state field is filled, and bind must follow it before a
    // lookup.
    s = price_state{};
    // One flag picks both tables, so a state cannot pair a sales price list with purchase
    // discounts.
    s.list_handle = FileOpen(is_purchase ? PURCHASE_LIST_FILE : SALES_LIST_FILE, SLOT);
    s.disc_handle = FileOpen(is_purchase ? PURCHASE_DISCOUNT_FILE : SALES_DISCOUNT_FILE, SLOT);
    s.is_purchase = is_purchase;
    s.alt_list_code = alt_list ? alt_list : "";
    s.price_decs = price_decs;
    s.qty_decs = qty_decs;
    s.account_only = account_only;
    s.convert_units = convert_units;
    s.keep_price_unit = keep_price_unit;
}

}  // namespace

void price_state_sales_line(sales_price_line& p, opdet_row* line, const ophead_row& header, double qty_base,
                            double qty, int price_decs, int qty_decs, int account_only, int convert_units,
                            int keep_price_unit, int order_date, const char* base_unit, const char* alt_list,
                            char price_key_type, double orig_qty, const stock_row* stock, int qty_choice,
                            int warn_vat_change, char* excise_code) {
    // The line is kept by address for the later write-back, so the row must stay in place until
    // price_lookup_sales_line has run.
    p.line = line;
    price_state& s = p.state;
    state_start(s, 0, alt_list, price_decs, qty_decs, account_only, convert_units, keep_price_unit);
    s.qty_base = qty_base;
    s.qty = qty;
    s.orig_qty = orig_qty;
    s.price_date = order_date;
    field_set(s.list_code, field_text(header.price_list, 3));
    field_set(s.account_disc_code, field_text(header.discount_code, 4));
    field_set(s.account_code, price_account(header, price_key_type));
    field_set(s.product, field_text(line->product, 20));
    // Starts equal to the product, from the same field of the line.
    field_set(s.check_product, field_text(line->product, 20));
    field_set(s.prod_disc_code, field_text(line->discount_group, 8));
    field_set(s.base_unit, field_text(base_unit ? base_unit : "", 6));
    field_set(s.line_unit, field_text(line->unit, 6));
    line_conversion(line, &s.line_factor, s.line_op);
    // Needs line_factor and line_op from the step before. An original quantity of zero or less
    // gives 0 without any conversion.
    s.orig_qty_base = orig_qty > 0 ? unit_qty_apply(orig_qty, qty_decs, s.line_factor, s.line_op) : 0;
    // Folds a small 'p' into 'P'; other types pass unchanged.
    s.line_type = line->line_type[0] == 'P' || line->line_type[0] == 'p' ? 'P' : line->line_type[0];
    s.stock_record = stock;
    s.qty_choice = qty_choice;
    s.warn_vat_change = warn_vat_change;
    s.excise_code = excise_code;

    // An indicator that is a zero byte becomes a space, and the lookup function writes the flag
    // back, so the line ends up with a real character even if the lookup leaves the flag alone.
    p.f.flag = line->discount_type[0] ? line->discount_type[0] : ' ';
    field_set(p.f.vat_code, field_text(line->vat_code, 1));
    field_set(p.f.price_unit, field_text(line->price_unit, 6));
    p.f.price_op[0] = line->price_operator == '/' ? '/' : '*';
    p.f.price_factor = get(line, offsetof(opdet_row, price_factor));
    // Set on the working copy, not on the line. The line's own 0 turns into 1 when
    // price_lookup_sales_line stores the factor.
    if (p.f.price_factor == 0) p.f.price_factor = 1;
    load(line, PER_PRICE, &p.f.list, &p.f.net, &p.f.discount);
    load(line, PER_LINE, &p.f.list_line, &p.f.net_line, &p.f.discount_line);
    load(line, PER_BASE, &p.f.list_base, &p.f.net_base, &p.f.discount_base);

    bind(s, p.f);
}

int price_lookup_sales_line(sales_price_line& p) {
    // The lookup works on p.f alone and leaves the row to the code below. The write-back happens
    // whatever the result is, so fields the lookup did not touch return with the values loaded by
    // price_state_sales_line, with their defaults applied.
    const int result = price_lookup(p.state);
    opdet_row* line = p.line;
    line->discount_type[0] = p.f.flag;
    // The line keeps a VAT code of three characters: only a changed code is
    // written back, so that the characters after the first stay.
    if (std::string_view(field_text(p.f.vat_code, 1)) != field_text(line->vat_code, 1))
        field_set(line->vat_code, field_text(p.f.vat_code, 1));
    field_set(line->price_unit, field_text(p.f.price_unit, 6));
    line->price_operator = p.f.price_op[0] == '/' ? '/' : '*';
    put(line, offsetof(opdet_row, price_factor), p.f.price_factor);
    store(line, PER_PRICE, p.f.list, p.f.net, p.f.discount);
    store(line, PER_LINE, p.f.list_line, p.f.net_line, p.f.discount_line);
    store(line, PER_BASE, p.f.list_base, p.f.net_base, p.f.discount_base);
    return result;
}

void price_units_sales_line(opdet_row* line, const char* base_unit, int price_decs) {
    double line_factor = 1;
    char line_op[2] = "*";
    line_conversion(line, &line_factor, line_op);
    const char price_op[2] = {line->price_operator == '/' ? '/' : '*', 0};
    price_values per_price, per_line, per_base;
    load(line, PER_PRICE, &per_price.list, &per_price.net, &per_price.discount);
    // A terminated copy of the fixed-width unit field, since price_restate takes a C string. It is
    // a named variable so that the text lives through the call.
    const std::string price_unit(field_text(line->price_unit, 6));
    price_restate(price_unit.c_str(), base_unit ? base_unit : "", per_price, price_decs, line_factor, line_op,
                  get(line, offsetof(opdet_row, price_factor)), price_op, line->discount_type[0], per_line, per_base);
    // The prices per price unit are the source and are not stored again; the other six are
    // replaced outright, whatever they held before.
    store(line, PER_LINE, per_line.list, per_line.net, per_line.discount);
    store(line, PER_BASE, per_base.list, per_base.net, per_base.discount);
}

int price_validate_sales_line(opdet_row* line, const char* list_price_text, char* discount_text,
                              size_t discount_text_size, double* percentage, int price_decs, int convert_units,
                              int restate, const char* base_unit, int* field_to_reenter) {
    price_line_fields f;
    load(line, PER_PRICE, &f.list, &f.net, &f.discount);
    load(line, PER_LINE, &f.list_line, &f.net_line, &f.discount_line);
    load(line, PER_BASE, &f.list_base, &f.net_base, &f.discount_base);
    // Copies, because the packed row cannot lend its doubles by address; they are put back after
    // the check in this same order.
    double further[3] = {get(line, offsetof(opdet_row, net_value)), get(line, offsetof(opdet_row, vat_amount)),
                         get(line, offsetof(opdet_row, second_vat_amount))};
    f.flag = line->discount_type[0] ? line->discount_type[0] : ' ';
    const std::string price_unit(field_text(line->price_unit, 6));
    // A local target lets the check write a percentage even when the caller passed null for it.
    double percent = 0;

    price_entry_block b = block_on(f, list_price_text, discount_text, discount_text_size, &percent, further,
                                   price_decs, convert_units);
    b.restate = restate;
    // The conversions are filled after block_on, which does not set them. A price factor of 0
    // counts as 1 here, but the line keeps its 0, as this function does not store the factor.
    b.price_factor = get(line, offsetof(opdet_row, price_factor));
    if (b.price_factor == 0) b.price_factor = 1;
    b.price_op[0] = line->price_operator == '/' ? '/' : '*';
    line_conversion(line, &b.line_factor, b.line_op);
    b.base_unit = base_unit ? base_unit : "";
    b.price_unit = price_unit.c_str();
    const int accepted = price_validate(b);

    // What the check changed before a refusal stays changed, as on the
    // clerk's screen.
    store(line, PER_PRICE, f.list, f.net, f.discount);
    store(line, PER_LINE, f.list_line, f.net_line, f.discount_line);
    store(line, PER_BASE, f.list_base, f.net_base, f.discount_base);
    // The order follows the loading of further: net value, VAT amount, second VAT amount.
    put(line, offsetof(opdet_row, net_value), further[0]);
    put(line, offsetof(opdet_row, vat_amount), further[1]);
    put(line, offsetof(opdet_row, second_vat_amount), further[2]);
    line->discount_type[0] = f.flag;
    // Handed out on a refusal as well, like the line's prices.
    if (percentage) *percentage = percent;
    if (field_to_reenter) *field_to_reenter = b.field_to_reenter;
    return accepted;
}

void price_state_po_new(requisition_price_line& p, poreqd_row* line, const char* supplier, const char* base_unit,
                        const char* list_code, int price_decs, int qty_decs, int convert_units, int keep_price_unit,
                        const stock_row* stock) {
    p.line = line;
    price_state& s = p.state;
    // The empty alternative list and account_only of 0 are fixed for this path. The quantities and
    // the line conversion are not set below, so they keep what a fresh price_state holds.
    state_start(s, 1, "", price_decs, qty_decs, 0, convert_units, keep_price_unit);
    s.price_date = static_cast<int>(today());
    s.warn_vat_change = -1;
    field_set(s.list_code, field_text(list_code ? list_code : "", 3));
    field_set(s.account_code, field_text(supplier ? supplier : "", 8));
    field_set(s.product, field_text(line->product_code, 20));
    field_set(s.check_product, field_text(line->product_code, 20));
    field_set(s.base_unit, field_text(base_unit ? base_unit : "", 6));
    // The line unit is the base unit as well, because the cost on a requisition line is per stock
    // unit and nothing has to be converted.
    field_set(s.line_unit, field_text(base_unit ? base_unit : "", 6));
    s.line_type = 'P';
    s.stock_record = stock;

    const double cost = line->stock_unit_cost;
    p.f.flag = ' ';
    p.f.vat_code[0] = 0;
    field_set(p.f.price_unit, field_text(base_unit ? base_unit : "", 6));
    p.f.price_op[0] = '*';
    p.f.price_factor = 1;
    // The same cost stands in the list and net price of all three units: a cost of 12.50 gives six
    // fields of 12.50 and three discounts of 0. If the lookup leaves the list price per stock unit
    // alone, the line gets its own cost back.
    p.f.list = p.f.net = p.f.list_line = p.f.net_line = p.f.list_base = p.f.net_base = cost;
    p.f.discount = p.f.discount_line = p.f.discount_base = 0;

    bind(s, p.f);
}

int price_lookup_po_new(requisition_price_line& p) {
    const int result = price_lookup(p.state);
    // Takes the list price, not the net one; the net price, discount, flag and units found stay in
    // the binding and do not reach the line.
    p.line->stock_unit_cost = p.f.list_base;
    return result;
}

int price_validate_req_line(poreqd_row* line, char* discount_text, size_t discount_text_size, const char* cost_text,
                            int convert_units, int price_decs, int* field_to_reenter) {
    price_line_fields f;
    // Only 'V' is carried into the check; any other indicator counts as blank. The flag is not
    // written back, so the line keeps its own.
    f.flag = line->discount_type[0] == 'V' ? 'V' : ' ';
    // The line has one list cost and one net cost, so each is repeated for the three units, and
    // after the check only the first of each three is stored.
    f.list = f.list_line = f.list_base = line->foreign_cost;
    f.net = f.net_line = f.net_base = line->net_foreign_cost;
    f.discount = f.discount_line = f.discount_base = -line->discount;
    double percentage = 0, further[3] = {};

    price_entry_block b =
        block_on(f, cost_text, discount_text, discount_text_size, &percentage, further, price_decs, convert_units);
    // A factor of 0 gives 1 with '*', whatever the operator. Otherwise '/' and 'R' are both kept,
    // unlike in conversion below, which would turn 'R' into '*': a factor of 12 with 'R' stays 12
    // with 'R'.
    b.line_factor = line->unit_factor != 0 ? line->unit_factor : 1;
    b.line_op[0] = line->unit_factor != 0 && (line->unit_conv[0] == '/' || line->unit_conv[0] == 'R')
                       ? line->unit_conv[0]
                       : '*';
    const int accepted = price_validate(b);
    line->foreign_cost = f.list;
    line->net_foreign_cost = f.net;
    line->discount = f.discount;
    if (field_to_reenter) *field_to_reenter = b.field_to_reenter;
    return accepted;
}

namespace {

// The purchase line's conversion from its order unit to the stock unit,
// and from its pricing unit to the order unit; a factor of 0 counts as 1
// with '*'.
void conversion(double factor, char op, double* factor_out, char (&op_out)[2]) {
    *factor_out = factor != 0 ? factor : 1;
    // The operator counts only with a usable factor: 12 with '/' stays so, 0 with '/' becomes 1
    // with '*', and 12 with any other character becomes 12 with '*'.
    op_out[0] = factor != 0 && op == '/' ? '/' : '*';
    op_out[1] = 0;
}

// The nine costs of a purchase line: per pricing unit, order unit and
// stock unit (list, net, discount), in the order's currency.
void load_po(const podet_row* l, price_line_fields& f) {
    // The pairs of fields here must match those in store_po_line_units and store_po; a mismatch
    // would move a cost to another unit on each load and store. The flag is left alone, so callers
    // set it themselves.
    f.list = l->list_cost_price_u;
    f.net = l->cost_price_u;
    f.discount = l->discount_price_u;
    f.list_line = l->list_cost_tran_u;
    f.net_line = l->tran_exp_fcost;
    f.discount_line = l->discount_tran_u;
    f.list_base = l->list_cost_stock_u;
    f.net_base = l->foreign_exp_cost;
    f.discount_base = l->discount;
}

// Kept apart from store_po for callers that must leave the costs per pricing unit as they are: the
// restating, and the lookup on a binding made from a source.
void store_po_line_units(podet_row* l, const price_line_fields& f) {
    l->list_cost_tran_u = f.list_line;
    l->tran_exp_fcost = f.net_line;
    l->discount_tran_u = f.discount_line;
    l->list_cost_stock_u = f.list_base;
    l->foreign_exp_cost = f.net_base;
    l->discount = f.discount_base;
}

void store_po(podet_row* l, const price_line_fields& f) {
    l->list_cost_price_u = f.list;
    l->cost_price_u = f.net;
    l->discount_price_u = f.discount;
    store_po_line_units(l, f);
}

// A date text as a day number; today for a blank or invalid one.
int price_day(std::string_view date) {
    // datchk results of 0 or below count as no date.
    const long day = datchk(rtrim(date));
    return static_cast<int>(day > 0 ? day : today());
}

// What both purchase line fills share: the tables, the header's list,
// discount code and supplier, the line's product, unit and conversion,
// quantities and type.
void po_common(po_price_line& p, podet_row* line, const pohead_row& header, int price_decs, int qty_decs,
               int account_only, int convert_units, int keep_price_unit, const char* base_unit, const char* alt_list,
               const stock_row* stock) {
    p.line = line;
    price_state& s = p.state;
    state_start(s, 1, alt_list, price_decs, qty_decs, account_only, convert_units, keep_price_unit);
    // Both quantities come from the line as they stand: the stock quantity is not worked out from
    // the order quantity and the factor.
    s.qty_base = line->qty_ordered;
    s.qty = line->tran_order_qty;
    field_set(s.list_code, field_text(header.price_list, 3));
    field_set(s.account_disc_code, field_text(header.discount_code, 4));
    field_set(s.account_code, field_text(header.supplier_no, 8));
    field_set(s.product, field_text(line->product, 20));
    field_set(s.check_product, field_text(line->product, 20));
    field_set(s.base_unit, field_text(base_unit ? base_unit : "", 6));
    field_set(s.line_unit, field_text(line->unit_code, 6));
    conversion(line->unit_factor, line->unit_operand[0], &s.line_factor, s.line_op);
    s.line_type = line->line_type[0] == 'p' ? 'P' : line->line_type[0];
    s.stock_record = stock;
    // Needed when a binding is used again: price_state_po_line does not set the VAT code, and
    // price_state_po_from_source sets neither that nor the price unit, so old values would remain.
    // It must come before the flag and the costs are loaded.
    p.f = price_line_fields{};
    p.f.flag = line->value_disc_flag[0] == 'Y' ? 'Y' : ' ';
    load_po(line, p.f);
}

}  // namespace

void price_state_po_line(po_price_line& p, podet_row* line, const pohead_row& header, int price_decs, int qty_decs,
                         int account_only, int convert_units, int keep_price_unit, const char* base_unit,
                         const char* alt_list, const stock_row* stock, int warn_vat_change) {
    po_common(p, line, header, price_decs, qty_decs, account_only, convert_units, keep_price_unit, base_unit, alt_list,
              stock);
    // Set on each fill, because the binding may have served the other kind of line before;
    // price_lookup_po_line relies on it.
    p.from_source = 0;
    price_state& s = p.state;
    s.price_date = price_day(field_text(header.order_date));
    s.warn_vat_change = warn_vat_change;
    field_set(s.prod_disc_code, field_text(line->discount_code, 8));
    field_set(p.f.price_unit, field_text(line->pricing_unit, 6));
    conversion(line->pricing_unit_fact, line->pricing_unit_op[0], &p.f.price_factor, p.f.price_op);
    bind(s, p.f);
}

void price_state_po_from_source(po_price_line& p, podet_row* line, const pohead_row& header, int price_decs,
                                int qty_decs, int account_only, int convert_units, int keep_price_unit,
                                const char* base_unit, const char* alt_list, const stock_row* stock) {
    po_common(p, line, header, price_decs, qty_decs, account_only, convert_units, keep_price_unit, base_unit, alt_list,
              stock);
    p.from_source = 1;
    price_state& s = p.state;
    s.price_date = price_day(field_text(line->date_required));
    s.warn_vat_change = -1;
    // The prices per price unit are taken per stock unit here, so the way from pricing unit to
    // order unit is the line's conversion run backwards: the factor stays, say 12, and the
    // operator is inverted. This needs the line conversion that po_common has just set.
    p.f.price_factor = s.line_factor;
    p.f.price_op[0] = s.line_op[0];
    unit_op_invert(p.f.price_op);
    // The line's own costs per pricing unit, loaded by po_common, are replaced in the binding but
    // not in the line.
    p.f.list = p.f.list_base;
    p.f.net = p.f.net_base;
    p.f.discount = p.f.discount_base;
    bind(s, p.f);
}

int price_lookup_po_line(po_price_line& p) {
    const int result = price_lookup(p.state);
    podet_row* line = p.line;
    // Written for both kinds of binding, before they part. Any flag other than 'Y' leaves the
    // field empty.
    field_set(line->value_disc_flag, p.f.flag == 'Y' ? "Y" : "");
    // For such a binding the pricing unit, its conversion and the three costs per pricing unit are
    // working values, so the early return keeps them from overwriting the line's own.
    if (p.from_source) {
        store_po_line_units(line, p.f);
        return result;
    }
    field_set(line->pricing_unit, field_text(p.f.price_unit, 6));
    field_set(line->pricing_unit_op, p.f.price_op[0] == '/' ? "/" : "*");
    line->pricing_unit_fact = p.f.price_factor;
    store_po(line, p.f);
    return result;
}

void price_units_po_line(podet_row* line, const char* base_unit, int price_decs) {
    double line_factor = 1, price_factor = 1;
    char line_op[2] = "*", price_op[2] = "*";
    conversion(line->unit_factor, line->unit_operand[0], &line_factor, line_op);
    conversion(line->pricing_unit_fact, line->pricing_unit_op[0], &price_factor, price_op);
    price_line_fields f;
    // Loads all nine costs, though the restating reads just the three per pricing unit; the other
    // six are overwritten below before they are stored.
    load_po(line, f);
    const price_values per_price{f.list, f.net, f.discount};
    price_values per_line, per_base;
    const std::string price_unit(field_text(line->pricing_unit, 6));
    price_restate(price_unit.c_str(), base_unit ? base_unit : "", per_price, price_decs, line_factor, line_op,
                  price_factor, price_op, line->value_disc_flag[0] == 'Y' ? 'Y' : ' ', per_line, per_base);
    f.list_line = per_line.list;
    f.net_line = per_line.net;
    f.discount_line = per_line.discount;
    f.list_base = per_base.list;
    f.net_base = per_base.net;
    f.discount_base = per_base.discount;
    store_po_line_units(line, f);
}

int price_validate_po_line(podet_row* line, const char* list_price_text, char* discount_text,
                           size_t discount_text_size, int price_decs, int convert_units, int restate,
                           const char* base_unit, int* field_to_reenter) {
    price_line_fields f;
    load_po(line, f);
    // The check starts from a blank indicator even on a line flagged 'Y', and its indicator is
    // dropped afterwards.
    f.flag = ' ';
    double percentage = 0, further[3] = {};
    // b.price_unit points into this string, so it must outlive the check.
    const std::string price_unit(field_text(line->pricing_unit, 6));

    price_entry_block b = block_on(f, list_price_text, discount_text, discount_text_size, &percentage, further,
                                   price_decs, convert_units);
    b.restate = restate;
    // Both conversions turn a factor of 0 into 1 with '*' for the check only; the line's factors
    // and operators are not rewritten.
    conversion(line->pricing_unit_fact, line->pricing_unit_op[0], &b.price_factor, b.price_op);
    conversion(line->unit_factor, line->unit_operand[0], &b.line_factor, b.line_op);
    b.base_unit = base_unit ? base_unit : "";
    b.price_unit = price_unit.c_str();
    const int accepted = price_validate(b);
    // What the check changed before a refusal stays changed, as on the
    // clerk's screen.
    store_po(line, f);
    // Set whether the entry was accepted or refused; callers tell the two apart by the return
    // value.
    if (field_to_reenter) *field_to_reenter = b.field_to_reenter;
    return accepted;
}
