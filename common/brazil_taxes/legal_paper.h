// The legal-paper services that the purchase taxes stand on: the purchase
// side's legal-paper rows (order and invoice headers and lines, and the
// rows of their nominal coding) read and written by record type, and the
// tax rules of a line: which taxes its tax operations, delivery state and
// item give, and the IPI and ICMS amounts they come to.
//
// Every row call does nothing when legal papers are not in use
// (using_legal_paper_doc). Truth values are -1 and 0.
#pragma once
#include "tables/brazil_taxes.h"

// The record types held here: the tax operation codes and the product's
// row, and the purchase side's rows.
enum legal_paper_record_type : int {
    LP_TAX_OP = 2,         // cetaxop.m
    LP_PRODUCT = 4,        // stockl.m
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
// with a base reduction.
constexpr int LP_TAX_OP_ICMS_TYPE_AT = 37;

// Row length of a record type held here; 0 for any other type.
int lp_record_length(int type);

// Reads the row of key (key 1) of the record type into row (cleared first)
// through the handle slot of the selector (0, 1, 2 for slots 1, 2, 0),
// with lock when lock is set. -1 when found; 0 otherwise, status in
// errcode. With legal papers off: nothing read, errcode kept, 0. A type
// this service does not hold: the pop-up "unknown_rec_type" and 0.
int lp_record_read(int mode, int slot, const char* key, int lock, void* row, int type);
// Mode 4 adds the row; mode 5 reads its key with lock, rewrites it and
// unlocks. Other modes and legal papers off do nothing. -1 when written,
// else 0; status in errcode.
int lp_record_write(int mode, int slot, const void* row, int type);
// Erases the row of key (a blank key: the row last read in that slot);
// nothing when it is missing or legal papers are off. -1 when erased. The
// product's table (type 4) is closed in that slot afterwards.
int lp_record_erase(int slot, const char* key, int type);
// Unlocks the table of the record type in the selector's slot; 0 always,
// errcode kept.
int lp_record_unlock(int slot, int type);

// The item's ICMS rates as the tax rules give them.
struct lp_item_rates {
    double icms_rate = 0;
    double icms_red_rate = 0;
};

// The tax block of a line: the IPI tax type at [2], the ICMS tax type at
// [13] (each a digit; "1" taxed, "4" taxed with a base reduction).
constexpr int LP_TAX_BLOCK = 24;
constexpr int LP_IPI_TYPE_AT = 2;
constexpr int LP_ICMS_TYPE_AT = 13;

// Finds the tax rules of a line: the ICMS operation must be an ICMS one
// and the IPI operation an IPI one, the state must be on file
// ("missing_state"), the item must have its rates (a service: its
// poservl.m row, blank when missing; goods: the stockl.m row of warehouse
// and product, "no_stock_lp" when missing), and both tax types must be
// given ("invalid_tax_det"). -1 with block (LP_TAX_BLOCK bytes), state and
// item filled; 0 after the pop-up.
int lp_line_tax_rates(const char* icms_op, const char* ipi_op, char* block, cestate_row* state, lp_item_rates* item,
                      const char* state_code, char line_type, const char* warehouse, const char* product);

// The IPI of base: with tax type "1" pellround(base x rate / 100) at the
// VAT code's rate (0 when the code has none), the rate in *rate; other
// types 0 (and the rate 0).
double lp_taxed_amount(int decimals, double base, const char* code, double* rate, const char* tax_type);

// True when gross and reference (rounded to the decimals), warehouse and
// product equal those kept from a line's last ICMS reduction (warehouse 3
// and product 21 characters, blank-padded).
bool lp_kept_matches(double gross, double reference, const char* warehouse, const char* product, double kept_gross,
                     double kept_reference, const char* kept_warehouse, const char* kept_product, int decimals);

// The ICMS of a line (tax types "1" and "4"): base raised by added when
// added_flag is "Y"/"y"; *tax = pellround(rate / 100 x base) (0 for a rate
// that rounds to 0 at 6 decimals). For type "4" with a reduction rate: when
// gross, reference, warehouse and product equal those kept from the last
// calculation, the reduction kept in *reduction is first added back to
// *gross; then *reduction = pellround(base x reduction rate / 100), *gross
// is lowered by it, and gross, reference, warehouse (3) and product (21)
// are kept. Otherwise *reduction is 0; other types leave *tax 0. -1.
int lp_tax_amount(const char* tax_type, double rate, double red_rate, double* tax, double* reduction, double base,
                  double added, const char* added_flag, double* gross, const char* warehouse, const char* product,
                  double reference, double* kept_gross, char* kept_warehouse, char* kept_product,
                  double* kept_reference, int decimals);

// The code tables of the legal-paper details. Each check is -1 when the
// code's row exists (tax operations in cetaxop.m by key 1, use codes in
// ceopcod.m by key 2) and 0 otherwise, after the pop-up
// "invalid_tax_op_code" or "invalid_use_code" with the code when show is
// set; handle is the table's open handle, or -1 for the catalogue's own.
// errcode holds the status of the read.
int lp_tax_op_check(int handle, const char* code, int show);
int lp_use_code_check(int handle, const char* code, int show);
// Browses of the same tables from the code on; -1 when the clerk chose a
// row with F9, whose code (3 characters for a tax operation, 2 for a use
// code) is then copied into code, else 0.
int lp_tax_op_browse(int handle, char* code, int show);
int lp_use_code_browse(int handle, char* code, int show);
