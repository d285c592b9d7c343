// Order totals: the running amounts of the order being entered (cost,
// weight, margin, value, gross value, ...), their margin percentage, the
// break rule of the discount tables, the quantity-break repricing of whole
// discount groups, the order-value discount and the price lookup of the
// line being entered.
#pragma once

struct ophead_row;
struct opdet_row;
struct opdscnt_row;
struct stock_row;
struct order_entry_context;
struct order_decimal_formats;

// The 11 amounts that the order context keeps, in this order.
struct order_totals {
    double cost = 0;
    double weight = 0;
    double margin = 0;        // percent, see oi_margin_pct
    double value = 0;         // net
    double gross = 0;         // value plus VAT, surcharges and order discount
    double allocated = 0;     // allocated stock quantity
    double legal_tax = 0;     // part of the value that is legal-paper tax
    double volume = 0;
    double duty = 0;          // customs duty
    double assessable = 0;    // total assessable value
    double surcharge = 0;     // total surcharge
};
static_assert(sizeof(order_totals) == 11 * sizeof(double));

// The second value that the break rule gives for total on a discount row:
// entries are walked from the first; the walk stops at the first whose
// threshold is above total or whose threshold and value are both zero.
// 0 when it stopped at the first entry, else the value of the entry before
// the stop (the seventh when none stopped it). errcode untouched.
double oi_break_value(const opdscnt_row& row, double total);

// The margin percent of the totals: (base - cost) x 100 / base where the
// base is the value, less the legal-paper tax when legal_papers is set and
// that tax is above 0. 0 when the value is not above 0 or the base is 0;
// kept within -999 and 9999. errcode untouched.
double oi_margin_pct(const order_totals& totals, int legal_papers);

// The quantity-break repricing of order order_number (header: its header
// row): lines at their list price or already marked 'M' are summed by
// discount group; each group takes the percent of the first of its 7 keys
// that finds a quantity-break row (type '4'), by the break rule over the
// group's stock quantity, and its lines are repriced from their list
// prices, totals adjusted by the old and new line values. Lines with a
// price list row for the customer, or whose group has no break row, leave
// the mechanism. discount_handle, line_handle and price_list_handle are
// open opdscnt.m, opdet.m and oplist.m handles (-1: slot 1 of the file). Returns the number of lines repriced, -1 when a line
// could not be rewritten (errcode its status).
int oi_quantity_break_reprice(order_totals& totals, const ophead_row& header, int discount_handle,
                              int line_handle, int price_list_handle, int value_decimals);

// The quantity-break repricing as order entry offers it: after F9 to the
// question "f1_f9pcd" the repricing of oi_quantity_break_reprice, then the
// value, gross value and cost on form "main" (when open) in
// display_format. The repricing's result; 0 when the clerk declined.
int oi_quantity_break_offer(order_totals& totals, const ophead_row& header, int discount_handle, int line_handle,
                            int price_list_handle, int value_decimals, const char* display_format);

// The proposal of the order-value discount: the customer's order-value row
// (key of the header's discount code alone) read on discount_handle over
// value; for type '6' pellround(v x value / 100, value_decimals), else the
// row's amount v. 0 with found 0 when there is no row. errcode the status
// of the read.
double oi_order_discount_proposal(const ophead_row& header, int discount_handle, double value,
                                  int value_decimals, int* found);

// The order-value discount on field "order_discount" of form "main": with
// a row for the customer's discount code (and, when ask is set, after F9
// to "f1_f9ovd") the proposal of oi_order_discount_proposal, else the old
// discount, is shown; only F9 with a valid amount ends the entry
// ("invalid_fkey", "discount_invalid"). The amount, rounded to the
// customer's smallest currency unit, becomes the header's discount (stored
// negative) and replaces the old one in the value and, with the VAT of
// the discount code of OPDISCVAT, in the gross value. 1 when an amount was
// taken; 0 when the clerk declined or the form has no such field (nothing
// changed). errcode: the status of the discount read.
int oi_order_discount(order_totals& totals, ophead_row& header, int discount_handle, int ask,
                      int value_decimals, const char* field_format, const char* display_format);

// The counts that the recalculation gives back besides the totals.
struct order_line_counts {
    int lines = 0;       // every line of the order
    int open = 0;        // non-comment lines neither despatched ('D') nor picked ('P')
    int back_order = 0;  // non-comment back-order lines ('B')
    int page = 1;
    int page_total = 1;  // pages of 8 lines, at least 1
};

// Clears and recomputes the totals from the lines of order_number (read on
// line_handle; -1 for slot 1): cost, weight, allocated quantity, value,
// gross value and legal-paper tax, by the quantities of the line's state
// (ordered for forward orders, back-order lines, standard orders and
// quotations; allocated for lines not yet despatched; else invoiced);
// comment lines and the amounts of bundle lines add nothing. The order
// discount of the header is added with its VAT, the margin set, the
// header totals stored and the totals shown on form "main" (when open).
// 1 on success; 0 when the header totals could not be stored (errcode the
// status).
int oi_calc_order_totals(int mode_flags, ophead_row& header, order_totals& totals,
                         const order_decimal_formats& formats, int line_handle, order_line_counts& counts,
                         int margin_switch, int discount_switch, double* value_out);

// Puts the totals on form "main": value (or cost), gross value, weight,
// cost, the margin when margin_switch is -1 and the order discount when
// discount_switch is -1, amounts in currency_format. errcode untouched.
void oi_show_order_totals(const order_totals& totals, const ophead_row& header, int margin_switch,
                          int discount_switch, const char* currency_format, int currency_decimals);

// The price lookup of the line being entered: the price state is filled
// from the line (product, discount group, units, VAT code, prices), the
// header (price list, discount code, customer) and the stock record, with
// the quantities of the mode (order entry, mode flag 2: the ordered
// quantities; else the invoiced ones), and the list price, discount and
// net price per stock unit, line unit and price unit written back into the
// line. With hold set, the breaks are measured without the quantity
// question by the original quantity -1 (one unit). list_handle and
// discount_handle are open oplist.m and opdscnt.m handles. 1 when priced
// (also when no price row exists); 0 when the lookup refuses (a unit
// conversion could not be settled). errcode: as the lookup leaves it.
int oi_line_price_lookup(const ophead_row& header, opdet_row& line, const stock_row* stock, int mode_flags,
                         int list_handle, int discount_handle, int price_decimals, int qty_decimals, int hold);
