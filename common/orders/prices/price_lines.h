// The price routines on a sales order line (opdet.m): a price state filled
// from the line and its order header, the lookup written back into the
// line, the line's prices restated in its units, and the typed list price
// and discount of the line checked and taken.
//
// A line row is packed, so its doubles cannot be handed out as pointers:
// the binding holds the line's price fields while the lookup runs and
// writes them back into the line afterwards.
#pragma once
#include <cstddef>

#include "common/orders/prices/prices.h"

struct opdet_row;
struct ophead_row;
struct podet_row;
struct pohead_row;
struct poreqd_row;
struct stock_row;

// The price fields of a line while the lookup works on them: the state's
// pointers lead here.
struct price_line_fields {
    char flag = ' ';
    char vat_code[2] = {};
    char price_unit[7] = {};
    char price_op[2] = "*";
    double price_factor = 1;
    double list = 0, net = 0, discount = 0;
    double list_line = 0, net_line = 0, discount_line = 0;
    double list_base = 0, net_base = 0, discount_base = 0;
};

// A price state bound to one sales order line.
struct sales_price_line {
    price_state state;
    opdet_row* line = nullptr;
    price_line_fields f;
};

// Fills the binding for the line: sales price lists and discounts (oplist.m,
// opdscnt.m), the header's price list and discount code, the account by
// the price key type ('G' the group reference, 'I' the invoice account, 'S'
// the statement account, else or when that is blank the customer), the
// line's product, discount code, units, conversions, prices and indicator;
// excise_code (2 bytes, may be null) receives the price row's excise column
// under the Indian legal paper. Searches the lists as a new line.
void price_state_sales_line(sales_price_line& p, opdet_row* line, const ophead_row& header, double qty_base,
                            double qty, int price_decs, int qty_decs, int account_only, int convert_units,
                            int keep_price_unit, int order_date, const char* base_unit, const char* alt_list,
                            char price_key_type, double orig_qty, const stock_row* stock, int qty_choice,
                            int warn_vat_change, char* excise_code);
// price_lookup on the bound line, its results written into the line: the
// result of price_lookup.
int price_lookup_sales_line(sales_price_line& p);
// Restates the line's prices per price unit into its prices per selling
// unit and per stock unit (price_restate with the line's conversions).
void price_units_sales_line(opdet_row* line, const char* base_unit, int price_decs);
// price_validate on the line's list price and discount as typed: the
// prices per price unit, selling unit and stock unit of the line, its
// value and its two VAT amounts cleared for a free-of-charge line.
// percentage (may be null) receives the percentage typed; field_to_reenter
// (may be null) 2 when the discount must be entered again. 1 accepted, 0
// after the pop-up.
int price_validate_sales_line(opdet_row* line, const char* list_price_text, char* discount_text,
                              size_t discount_text_size, double* percentage, int price_decs, int convert_units,
                              int restate, const char* base_unit, int* field_to_reenter);

// A price state of a new purchase line raised from a requisition line.
struct requisition_price_line {
    price_state state;
    poreqd_row* line = nullptr;
    price_line_fields f;
};

// Fills the binding for a new purchase line from the requisition line:
// purchase price lists and discounts (polist.m, podscnt.m), price date
// today, no quantities, the supplier's prices (supplier: the account the
// line is bought from), the line's product, the base unit as line and
// price unit with conversions of 1, no discounts and every price the
// line's cost per stock unit.
void price_state_po_new(requisition_price_line& p, poreqd_row* line, const char* supplier, const char* base_unit,
                        const char* list_code, int price_decs, int qty_decs, int convert_units, int keep_price_unit,
                        const stock_row* stock);
// price_lookup on the bound requisition line: the list price per stock
// unit found becomes the line's cost per stock unit. The result of
// price_lookup.
int price_lookup_po_new(requisition_price_line& p);

// price_validate on a requisition line's cost and discount as typed: the
// cost per purchase unit (foreign_cost) and the net cost
// (net_foreign_cost) of the line, its discount (kept positive on the line:
// its sign changes for the check, so that the line then holds the check's
// negative discount); the indicator, the percentage and the values per
// line and stock unit are the check's own. convert_units: the line has a
// purchase unit of its own (its factor and operator to the stock unit).
// field_to_reenter (may be null) 2 when the discount must be entered
// again. 1 accepted, 0 after the pop-up.
int price_validate_req_line(poreqd_row* line, char* discount_text, size_t discount_text_size, const char* cost_text,
                            int convert_units, int price_decs, int* field_to_reenter);

// A price state bound to one purchase order line (podet.m).
struct po_price_line {
    price_state state;
    podet_row* line = nullptr;
    price_line_fields f;
    int from_source = 0;  // the per-price-unit values are the state's own
};

// Fills the binding for a purchase order line: purchase price lists and
// discounts (polist.m, podscnt.m), the header's order date as the price
// date (today when it has none), its supplier, price list and discount
// code, the line's discount code, product, units, conversions, quantities,
// prices and value-discount flag. The VAT code is the binding's own and
// blank, so no VAT change is ever reported for the line.
void price_state_po_line(po_price_line& p, podet_row* line, const pohead_row& header, int price_decs, int qty_decs,
                         int account_only, int convert_units, int keep_price_unit, const char* base_unit,
                         const char* alt_list, const stock_row* stock, int warn_vat_change);
// Fills the binding for a purchase line that the order generation builds:
// the price date is the line's date required (today when it has none),
// quantities, product, line type and the prices per line unit and per
// stock unit come from the line, price list, discount code and supplier
// from the header. The price unit starts blank, the price conversion as
// the line's with its operator inverted, and the prices per price unit as
// the line's prices per stock unit; they are the binding's own and never
// written into the line.
void price_state_po_from_source(po_price_line& p, podet_row* line, const pohead_row& header, int price_decs,
                                int qty_decs, int account_only, int convert_units, int keep_price_unit,
                                const char* base_unit, const char* alt_list, const stock_row* stock);
// price_lookup on the bound purchase line, its results written into the
// line (the prices per price unit, the price unit and its conversion only
// for a binding of price_state_po_line). The result of price_lookup.
int price_lookup_po_line(po_price_line& p);
// Restates the line's costs per pricing unit into its costs per order
// unit and per stock unit (price_restate with the line's conversions).
void price_units_po_line(podet_row* line, const char* base_unit, int price_decs);
// price_validate on a purchase line's list cost and discount as typed: the
// costs per pricing unit, order unit and stock unit of the line. The
// percentage, the price indicator and the three further amounts are the
// check's own, so the line keeps its value-discount flag. field_to_reenter
// (may be null) 2 when the discount must be entered again. 1 accepted, 0
// after the pop-up.
int price_validate_po_line(podet_row* line, const char* list_price_text, char* discount_text,
                           size_t discount_text_size, int price_decs, int convert_units, int restate,
                           const char* base_unit, int* field_to_reenter);
