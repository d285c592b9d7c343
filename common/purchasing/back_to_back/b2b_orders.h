// Back-to-back purchase orders per supplier: a finished sales order whose
// customer asks for them buys in its product and bundle lines, one
// purchase order per supplier, each sales line linked to its purchase
// line, the products' quantities on order raised and the chosen comment
// lines of the order copied onto every purchase order raised.
#pragma once

struct ophead_row;
struct opdet_row;
struct plsupp_row;
struct pohead_row;
struct podet_row;

// The settings of the company open, read at the first call after the
// company was opened and kept until a company is opened again.
struct b2b_settings {
    int po_multi_units;   // POMULTUNIT under ST_INSTAL: -1 BUY, 1 MULTIPLE or YES
    int op_multi_units;   // OPMULTUNIT under ST_INSTAL: -1 SELL, 1 MULTIPLE or YES
    bool po_pricing;      // POPRICING begins with 'P'
    bool nl_category;     // PONLCAT is YES
    char po_cost_type;    // POCOSTTYPE
    char st_cost_type;    // STCOSTTYPE
    char buyer_auth;      // POBUYAUTH: 'A' looks for one buyer per order
    char qty_decimals[8];  // STQTYDEC
    int value_decimals;    // STVALDEC
    char supplier_choice[32];  // STSUPPSEL
    char pl_dir[32];
    char op_dir[32];
    char st_dir[32];
    char po_dir[32];
    bool deliver_to_customer;  // OPPOADDR is YES
    char comment_codes[32];    // OPPODCOPY: codes apart by blanks or commas
};
const b2b_settings& b2b_settings_read();

// Gives every product and bundle line of the order its ship date (the one
// passed where the line has none, under OPSHIPDATE; else blanks) and its
// supplier (where it has none, the one STSUPPSEL chooses for its product).
// The status of the last table call.
int b2b_lines_prepare(const ophead_row& header, const char* ship_date);

// Raises the purchase orders of the order, one per supplier, and links
// each bought line. The number of purchase orders raised.
int b2b_create_pos(const ophead_row& header, const char* mrp);

// The next free purchase order number from POLASTORD into number_out (11
// bytes): -1 with a number, 0 when none could be taken (the key is then
// left as it was).
int b2b_po_number_next(char* number_out);

// Creates the purchase order header for the supplier: 1 created, 2 the
// supplier is missing, 0 refused or failed (the reason was shown).
int b2b_po_header_create(const char* supplier, const char* date_required, pohead_row& header_out,
                         plsupp_row& supplier_out, const ophead_row& sales_header, bool deliver_to_customer,
                         const char* mrp);

// Adds the sales line as a purchase line of the order: line_out gets the
// written line (all zero when none), buyer_out (9 bytes) the product's
// buyer. -1 when the line was written, 0 otherwise.
int b2b_po_line_add(const char* po_number, const char* ship_date, const opdet_row& sales_line,
                    const pohead_row& po_header, const plsupp_row& supplier, podet_row& line_out, char* buyer_out);

// Adds a comment line to the purchase order at its first free line
// number ("di" is written as "d "). The status of the write.
int b2b_po_comment_add(const char* po_number, const char* text, const char* code);

// True when code is one of the words of list (apart by blanks or commas).
bool b2b_code_in_list(const char* list, const char* code);
