// Back-to-back purchase orders raised from order entry: when a sales
// order whose back-to-back choice is "y" is finished, every product line
// that has not moved on gets a purchase order of its own, addressed to
// the supplier of its product, numbered from POLASTORD, and a cross
// reference to it. Also the two questions line and order entry ask:
// whether a product has a supplier for such an order, and whether an
// order already has product lines that have moved on.
#pragma once

struct ophead_row;
struct opdet_row;
struct plsupp_row;
struct pohead_row;
struct pohead_x;
struct podet_row;
struct stock_row;
struct stock_x;

// The settings of the company open, read at the first call after the
// company was opened and kept until a company is opened again.
struct optopo_settings {
    char st_dir[32];     // STFILESDD
    char po_dir[32];     // POFILESDD
    char pl_dir[32];     // PLFILESDD
    char op_dir[32];     // OPFILESDD
    char supplier_choice;  // STSUPPSEL: 'P', 'L', else none
    char qty_decimals[8];  // STQTYDEC, as text
    int value_decimals;    // STVALDEC
    char po_cost_type;     // POCOSTTYPE
    char st_cost_type;     // STCOSTTYPE
    char buyer_auth;       // POBUYAUTH: 'A' takes the product's buyer
    int po_multi_units;    // POMULTUNIT: -1 BUY, 1 MULTIPLE or YES, else 0
    int op_multi_units;    // OPMULTUNIT: -1 SELL, 1 MULTIPLE or YES, else 0
    bool po_pricing;       // POPRICING begins with 'P'
    bool nl_category;      // PONLCAT is YES
    bool deliver_to_customer;  // OPPOADDR is YES
};
const optopo_settings& optopo_config();

// The chosen supplier of the stock row's product exists: true, and with
// out given the supplier row is read into it with its postcode line
// formatted for purchase documents.
bool optopo_read_supplier(const stock_row* stock, plsupp_row* out);
bool optopo_supplier_exists(const stock_row* stock);

// 1 when a product line of the order (first 10 characters of order) has
// a quantity allocated or despatched, else 0.
int optopo_order_has_b2b(const char* order);

// Raises a purchase order for every qualifying line of the order (a
// product line with a quantity, nothing allocated and no cross reference
// yet) and writes each line's cross reference (an empty purchase order
// number when none could be raised). The number raised.
int optopo_create_pos(const ophead_row& header, const char* mrp);

// Raises one purchase order for the line: header, its one line, the
// product's quantity on order. The purchase order number (a process-wide
// buffer), or null when none was raised (the reason was shown).
const char* optopo_create_po(const char* stock_key, const char* date_required, const opdet_row& line,
                             const char* mrp, const ophead_row& header);

// The next free purchase order number from POLASTORD into number_out (11
// bytes, "%06d" and four blanks): 1 with a number, 0 when every number is
// in use or the key cannot be read (the key is then left as it was).
int optopo_next_po_number(char* number_out);

// Builds and writes the purchase order header for the stock row's
// supplier: 1 written, 0 supplier missing (or the write failed), -1 the
// supplier refuses purchase orders (the pop-up was shown).
int optopo_po_header(int po_handle, const char* number, const char* date_required, const stock_row& stock,
                     plsupp_row& supplier_out, const ophead_row& header, pohead_row& po_row, const char* mrp);

// Creates the purchase order's line for the sales line: the written line
// (a process-wide copy), or null when the line could not be written.
const podet_row* optopo_po_line(const char* number, const char* date_required, const stock_row& stock,
                                const opdet_row& line, const plsupp_row& supplier, const pohead_row& po_row,
                                const stock_x& stock_ext);

// Sets the header's exchange rate (and, with currency conversion by type,
// the extension's rate fields) from the supplier's currency.
void optopo_po_currency(pohead_row& po_row, pohead_x& ext);

// The EC trade row of a new purchase order (mode 1: silently the default
// row when the order has none). Later work registers the writer; with
// none registered no EC trade row is written.
using b2b_ec_po_header_fn = int (*)(const pohead_row& header, int mode);
void b2b_set_ec_po_header(b2b_ec_po_header_fn fn);

