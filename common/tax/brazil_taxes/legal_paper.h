// Legal papers: the fiscal document details that a site with Brazilian
// fiscal rules keeps beside its customers, suppliers, products, services,
// states, tax operations and operation codes, and beside its sales,
// scheduled and purchase orders and purchase invoices. Each kind of detail
// is a record type in a table of its own, read and written only through
// the record I/O here; the tax rules of a line (which IPI and ICMS
// treatment its state, order and product codes give, and the amounts they
// come to) and the order totals stand on them.
//
// Every row call does nothing when legal papers are not in use
// (using_legal_paper_doc): it answers 0 and leaves its buffer and errcode
// as they were. Truth values are -1 and 0.
#pragma once
#include "tables/brazil_taxes.h"
#include "tables/sales_legal_paper.h"

// The record types: each kind of legal-paper detail in a table of its own.
enum legal_paper_record_type : int {
    LP_CUSTOMER = 1,       // slcustl.m
    LP_TAX_OP = 2,         // cetaxop.m
    LP_SO_SERVICE = 3,     // opservl.m
    LP_PRODUCT = 4,        // stockl.m
    LP_SCHED_HEAD = 5,     // soheadl.m
    LP_SCHED_LINE = 6,     // sodetl.m
    LP_STATE = 7,          // cestate.m
    LP_ORDER_HEAD = 8,     // opheadl.m
    LP_ORDER_LINE = 9,     // opdetl.m
    LP_SUPPLIER = 10,      // plsuppl.m
    LP_OPERATION = 11,     // ceopcod.m
    LP_PO_SERVICE = 12,    // poservl.m
    LP_PO_HEAD = 13,       // poheadl.m
    LP_PO_LINE = 14,       // podetl.m
    LP_PO_INV_HEAD = 15,   // poinvhl.m
    LP_PO_INV_LINE = 16,   // poinvdl.m
    LP_PO_CODING = 17,     // ponlcol.m
};

// Read modes of lp_record_read, write modes of lp_record_write.
constexpr int LP_READ_EQUAL = 1;
constexpr int LP_READ_NEXT = 2;
constexpr int LP_READ_PREVIOUS = 3;
constexpr int LP_WRITE_ADD = 4;
constexpr int LP_WRITE_REWRITE = 5;

// The ICMS tax type of a tax operation code's row (type 2): "4" taxes
// with a discount of the base.
constexpr int LP_TAX_OP_ICMS_TYPE_AT = 37;

// Row length of a record type; 0 for any other number.
int lp_record_length(int type);

// Reads a row of the record type into row (cleared first, the type's row
// length) through the handle slot of the selector (0, 1, 2 for slots 1,
// 2, 0; another value is the slot itself), by key 1: mode 1 the equal key,
// 2 the next, 3 the previous row; any other mode reads nothing. With lock
// when lock is set. -1 when found; 0 otherwise, status in errcode. With
// legal papers off: nothing read, row and errcode kept, 0. A type outside
// 1 to 17: the pop-up "unknown_rec_type" and 0.
int lp_record_read(int mode, int slot, const char* key, int lock, void* row, int type);
// Mode 4 adds the row; mode 5 reads its key with lock, rewrites it and
// unlocks (a failed locked read leaves the table untouched). An order
// header or line row (types 8, 9) is stored with its quantity-basis flag
// 0. Other modes and legal papers off do nothing. -1 when written, else 0;
// status in errcode.
int lp_record_write(int mode, int slot, const void* row, int type);
// Erases the row of key (a blank key: the row the slot is positioned on);
// nothing when it is missing or legal papers are off. -1 when erased. The
// product's table (type 4) is closed in that slot afterwards.
int lp_record_erase(int slot, const char* key, int type);
// Unlocks the table of the record type in the selector's slot; 0 always,
// errcode kept.
int lp_record_unlock(int slot, int type);

// The quantity-basis flag with its bits 3 to 5 kept and the basis set: the
// ordered (1), quotation (2) or invoiced quantity (4).
int lp_type_order(int flag);
int lp_type_quote(int flag);
int lp_type_invoice(int flag);

// Swaps the second document's details into the order's legal-paper header
// for a second document: the whole row is copied into save first, its
// ICMS rates and tax totals are zeroed and its save mark set. -1 when done;
// 0 when the order has no legal-paper header (or the rewrite failed,
// status in errcode).
int lp_order_save(const char* order, opheadl_row* save);
// Puts back what lp_order_save swapped, from saved, and clears the save
// mark. -1 when rewritten, 0 when the header is missing or the rewrite
// failed.
int lp_order_restore(const char* order, const opheadl_row* saved);

// ---------------------------------------------------------------- taxes

// The candidates of a line's taxes: three IPI then three ICMS candidates
// (the state's, a second code's, the product's), each a tax type (2) and
// the code's exemption text (7).
constexpr int LP_MATRIX_TYPE = 2;
constexpr int LP_MATRIX_EXEMPT = 7;
struct lp_tax_matrix {
    char entry[6][LP_MATRIX_TYPE + LP_MATRIX_EXEMPT];
};

// The comment key of a line: IPI object (2), IPI tax type (2), IPI
// exemption text (7), ICMS object, tax type and exemption text alike.
constexpr int LP_COMMENT_KEY = 22;
constexpr int LP_IPI_OBJECT_AT = 0;
constexpr int LP_IPI_TYPE_AT = 2;
constexpr int LP_IPI_EXEMPT_AT = 4;
constexpr int LP_ICMS_OBJECT_AT = 11;
constexpr int LP_ICMS_TYPE_AT = 13;
constexpr int LP_ICMS_EXEMPT_AT = 15;

// Chooses the IPI and the ICMS treatment of a line from the matrix: type 2
// beats type 3, which beats ICMS type 4 (the state's only), which beats
// type 1; within a type the state beats the second code, which beats the
// product. Fills key (LP_COMMENT_KEY bytes). -1 valid; 0 when a tax type
// is outside its table (key then cleared).
int lp_tax_choose(const lp_tax_matrix* matrix, char* key);
// The matrix of six tax operation codes (4 bytes each: the IPI candidates,
// then the ICMS ones) read from cetaxop.m through handle (IPI candidates
// take ipi_tax, ICMS candidates icms_tax, all the exemption text), and the
// choice into key. -1 when every code was found and the choice is valid,
// else 0.
int lp_tax_comment_keys(const char* codes, char* key, int taxop_handle);
// The same on handles of its own: cetaxop.m of the common directory
// (CEFILESDD), opened by path and closed again. 0 when it cannot be opened.
int lp_tax_comment_keys_open(const char* codes, char* key);
// The tax type of a tax operation code: kind 1 its ipi_tax, kind 2 its
// icms_tax, into destination (2 bytes). -1 found; missing: the pop-up
// "invalid_tax_op" with the code, destination emptied, 0.
int lp_tax_op_type(const char* code, char* destination, int kind);

// Finds the tax treatment of a line: the order's ICMS and IPI operation
// codes, the destination state (state_key; its ICMS and IPI codes) and the
// product's codes (sales type 'S': the service's poservl.m row, empty
// codes when missing; else the stockl.m row of warehouse and product)
// fill matrix, and the choice goes into key. -1 valid, with state and
// product filled; 0 after the pop-up "invalid_tax_op", "missing_state",
// "no_stock_lp" or "invalid_tax_det".
int lp_line_tax_rates(const char* icms_op, const char* ipi_op, lp_tax_matrix* matrix, char* key, stockl_row* product,
                      cestate_row* state, const char* state_key, char sales_type, const char* warehouse,
                      const char* item);

// The IPI of base: with tax type "1" pellround(base x rate / 100) at the
// VAT code's rate (0 when the code has none), the rate in *rate; other
// types 0 (and the rate 0).
double lp_taxed_amount(int decimals, double base, const char* code, double* rate, const char* tax_type);

// True when gross and reference (rounded to the decimals), warehouse and
// product equal those kept from a line's last ICMS discount (warehouse 3
// and product 21 characters, blank-padded).
bool lp_kept_matches(double gross, double reference, const char* warehouse, const char* product, double kept_gross,
                     double kept_reference, const char* kept_warehouse, const char* kept_product, int decimals);

// The ICMS of a line (tax types "1" and "4"): base raised by added when
// added_flag is "Y"/"y"; *tax = pellround(rate / 100 x base) (0 for a rate
// that rounds to 0 at 6 decimals). For type "4" with a discount rate: when
// gross, reference, warehouse and product equal those kept from the last
// calculation, the discount kept in *reduction is first added back to
// *gross; then *reduction = pellround(base x discount rate / 100), *gross
// is lowered by it, and gross, reference, warehouse (3) and product (21)
// are kept. Otherwise *reduction is 0; other types leave *tax 0. -1.
int lp_tax_amount(const char* tax_type, double rate, double red_rate, double* tax, double* reduction, double base,
                  double added, const char* added_flag, double* gross, const char* warehouse, const char* product,
                  double reference, double* kept_gross, char* kept_warehouse, char* kept_product,
                  double* kept_reference, int decimals);

// What an order's tax inputs were when its totals were last worked out.
struct lp_change_memo {
    char code[4][2];
    char flag[2];
    double amount1;
    double amount2;
};
// -1 when any of the four tax types (first character and terminator), the
// flag, or either amount (rounded to 6 decimals) differs from memo, else
// 0; memo takes the new values in every case.
int lp_tax_key_changed(const char* code1, const char* code2, const char* code3, const char* code4, const char* flag,
                       double amount1, double amount2, lp_change_memo* memo);

// The code tables of the legal-paper details. Each check is -1 when the
// code's row exists (tax operations in cetaxop.m by key 1, use codes in
// ceopcod.m by key 2) and 0 otherwise, after the pop-up
// "invalid_tax_op_code" or "invalid_use_code" with the code when show is
// set; handle is the table's open handle, or -1 for the catalogue's own.
// errcode holds the status of the read.
// The same for any code table of the legal papers: -1 when file (by its
// open handle, or the catalogue's own with -1) holds a row under code,
// blank-padded to width, by key keyno; else 0, after the pop-up message
// with the code when message is not null.
int lp_code_exists(int handle, int file, int keyno, const char* code, int width, const char* message);
int lp_tax_op_check(int handle, const char* code, int show);
int lp_use_code_check(int handle, const char* code, int show);
// Browses of the same tables from the code on; -1 when the clerk chose a
// row with F9, whose code (3 characters for a tax operation, 2 for a use
// code) is then copied into code, else 0.
int lp_tax_op_browse(int handle, char* code, int show);
int lp_use_code_browse(int handle, char* code, int show);
