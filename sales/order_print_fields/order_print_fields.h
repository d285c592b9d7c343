// Print fields of the sales documents (quotations, acknowledgements,
// despatch and ship notes, labels, invoices): the addresses and shipping
// data of an order gathered into a print context, the head and line
// fields declared to the print form one by one (usefield), fields that
// only some print forms carry declared only where the form has them, and
// the alternative print currency: a growing list of amounts converted for
// the document, and the rate fixed on the order before it is spooled.
#pragma once

#include "common/orders/shipping/ship_details.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

struct opdet_x;

// The print context of one document, owned by the caller.
struct order_print_context {
    slcust_row customer{};          // the customer (telephone at 190, fax at 803)
    slpaym_row payment{};           // the payment method (description printed)
    char shipdept[3] = {};          // filled by the caller
    ship_address shipper[3] = {};   // name and five address lines each
    ship_address group_ref = {};    // the group reference customer
    ship_address ship_site = {};    // the general address of the ship site
    char total_packages[21] = {};   // "%20ld"
    char shipping_weight[21] = {};  // "%20.5f"
    int read_customer = 0;          // op_get_print_addresses reads the customer
    int read_payment = 0;           // op_get_ship_details reads the payment method
    int skip_shippers = 0;          // op_get_print_addresses leaves the shipping data
    const char (*excise_codes)[28] = nullptr;  // up to four; '}' first = unused
    char excise_rate[4][21] = {};
    char excise_amount[4][21] = {};
    char excisable_value[4][21] = {};
    char line3[101] = {};
    char line4[101] = {};
    char tax_address[6][32] = {};
    char total_excise[21] = {};
    char total_excisable[21] = {};
    char package_code[4][11] = {};  // '}' first = unused
    char package_desc[4][61] = {};
    char number_in_pack[4][21] = {};
};

// Which blocks a selective op_put_ship_fields declares.
enum op_ship_switch : int { OP_SHIPPER1, OP_SHIPPER2, OP_SHIPPER3, OP_GROUP_REF, OP_SHIP_SITE, OP_SHIP_SWITCHES };

// The print line of a document line.
struct order_print_line {
    stock_row stock{};           // the line's product
    char excise_amount[21] = {};
    char excise_rate[21] = {};
    char excisable_value[21] = {};
    char excise_desc[31] = {};
    char use_desc[31] = {};
    int read_stock = 0;          // op_line_excise_fields reads the stock row
};

// Fills the context from the order header: the customer (when
// read_customer is set), the group reference's name and address, the ship
// site's; then, unless skip_shippers is set, op_get_ship_details. A block
// whose row is missing stays empty. errcode: the status of the last read.
void op_get_print_addresses(const ophead_row* header, order_print_context* context);
// The payment method (read_payment set and CM_INSTAL "YES"), the shippers'
// names and addresses, and the packages and weight texts.
void op_get_ship_details(const ophead_row* header, order_print_context* context);
// Declares the head fields of the document (payer, payment, telephone and
// fax, delivery reason, shippers, shipping texts, group reference, ship
// site, and the excise, package and project fields where in use), each as
// the next field number after *field_count, which is advanced. With
// selective set only the blocks whose switches[OP_...] are set among the
// shippers, group reference and ship site are declared.
void op_put_ship_fields(const ophead_row* header, const order_print_context* context, int* field_count,
                        const int* switches, int selective);
// Fills the excise texts of the print line (legal papers "INDIA" only),
// the numbers in the caller's format (a plain "%W.Df"), after reading the
// stock row of a product line when read_stock is set.
void op_line_excise_fields(const opdet_row* line, order_print_line* print_line, const opdet_x* line_extension,
                           const char* format);
// Declares the fields of a document line after *field_count, which is
// advanced.
void op_put_line_fields(const opdet_row* line, const order_print_line* print_line, int* field_count,
                        const opdet_x* line_extension);
// The line and shipping fields of a product label: op_put_line_fields
// with the label's print line (an order_print_line), or without one a
// print line of the line's stock record; op_put_ship_fields with the
// label's print context (an order_print_context), or without one the
// context gathered from the order (its customer, payment method and
// shipping details).
void op_label_line_fields(const opdet_row* line, const stock_row* stock, const void* print_line, int* field_count);
void op_label_ship_fields(const ophead_row* header, const void* print_context, int* field_count);
// With field_count null remembers name as the print form checked by later
// calls. Otherwise declares value (a copy) as field name[subscript] only
// when the remembered form has it: with a subscript (above 0) when it lies
// in the field's element range, without one when the form has the field.
// A declaration advances *field_count and takes its new number. -1 when
// declared, else 0.
int op_usefield_bounded(int* field_count, const char* name, int subscript, const char* value, const char* format);

// Operations of op_doc_list.
constexpr char OP_DOC_START = 'I';      // source: the order header row
constexpr char OP_DOC_EXTENSION = 'P';  // source: the header extension
constexpr char OP_DOC_OFF = 'N';
constexpr char OP_DOC_CUSTOMER = 'C';   // add the customer's currency code
constexpr char OP_DOC_ALT_CODE = 'A';   // add the alternative currency code
constexpr char OP_DOC_TOTAL = 'T';      // add a total converted (source: its text)
constexpr char OP_DOC_DETAIL = 'D';     // add a detail amount converted

// The alternative print list of the document being printed. 'I' starts a
// document: the list is made anew (1000 entries of 30 bytes, grown by 1000
// as it fills; no memory ends the program) and the alternative printing
// is switched on when the order carries a rate fixed by op_fix_spool_rate;
// the program's (setprog) setup row of cealtrp.m for the customer, else
// its default, says whether totals and details convert. The other
// operations as listed above. The result is the entry just added, else an
// empty text; 29 blanks when no list exists yet. The text stays valid
// until the list grows or is made anew.
const char* op_doc_list(const void* source, char operation, int decimals);
// The capacity (entries) and the count of the list, and entry i (0 to
// the count; "" otherwise), for checks.
int op_doc_list_capacity();
int op_doc_list_count();
const char* op_doc_list_entry(int i);

// Fixes the rate of the customer's alternative print currency on the
// order before it is spooled: the rate of currency_type for print_date
// (DD/MM/YY) is stored in the header extension under the header's lock.
// 1 when done or when the customer has none; 0 when refused ("record_locked"
// or "order_not_spooled" with the order number: a pop-up where a clerk is
// present, always a run-log line for the rate), *failure_count (when
// given) then advanced. default_currency stands for a blank customer
// currency. A failed rewrite refuses with "order_not_spooled" too.
int op_fix_spool_rate(const ophead_row* header, int* failure_count, const char* default_currency,
                      const char* currency_type, const char* print_date);
