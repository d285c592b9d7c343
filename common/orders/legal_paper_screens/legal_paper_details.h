// The legal-paper details of an order, quotation, invoice or despatch: the
// checks of the details screen, the transit digit that a destination
// state calls for, and the checks of the legal-paper code tables.
//
// Truth values are -1 and 0. Handles of -1 stand for the catalogue's own
// open table.
#pragma once
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

// The fields of the details form in screen order: the field number that
// lp_details_check gives back for the first field that failed.
enum lp_details_field : int {
    LPD_THIRD_PARTY = 1,
    LPD_DEL_STATE2,
    LPD_TRANSIT_CODE,
    LPD_FREIGHT_COMP,
    LPD_USE_CODE,
    LPD_DOC_TYPE,
    LPD_DOC_LAYOUT,
    LPD_SURCHARGE,
    LPD_MODE_OF_TRAN,
    LPD_LICENCE,
    LPD_HOUR_OF_SHIP,
    LPD_MIN_OF_SHIP,
    LPD_VEHICLE_STATE,
    LPD_COMMENTS,
    LPD_LABEL_NAME,
    LPD_LABEL_NO,
    LPD_ICMS_SUB_VAL,
    LPD_ICMS_SUB_BASE,
    LPD_COMMENT1,
    LPD_COMMENT2,
    LPD_FREIGHT_VAL,
    LPD_INSURANCE_VAL,
    LPD_OTHER_EXPENSES,
    LPD_GROSS_WT,
};

// Document kinds whose details must be complete (shipping time, vehicle,
// carrier): invoice 4, despatch 5 and incoming 8.
bool lp_kind_strict(int kind);

// The default transit digit ('1' to '7') for the destination state of the
// header: local (system key LPLOCSTATE) '1' incoming, '5' outgoing; export
// (LPEXPORT) '3' / '7'; any other '2' / '6'.
char lp_transit_default(const opheadl_row* head, int incoming);

// -1 when the transit digit fits the state for the direction (0: none,
// else outgoing unless incoming is set); otherwise 0 after the pop-up
// "invalid_transit_code" with the kind of state and the digit expected.
int lp_transit_check(char digit, const char* state, int direction, int incoming);

// The checks of F7 and F9 on the details of mode "ENTRY" (the order's own
// set) or "ENTRY2" (the second document's set, checked in the first set's
// places and put back afterwards) for the document kind. -1 when all
// pass; else 0, after the failing check's pop-up, with the field's number
// (lp_details_field) in field. Both rows come back as they came in, apart
// from the second set's values that passed in "ENTRY2".
int lp_details_check(const ophead_row* order, opheadl_row* head, int* field, int state_handle, int opcode_handle,
                     const char* mode, int kind);

// Checks of the code tables: -1 when the code's row exists, else 0 after
// the pop-up ("invalid_op_code" for transit digit + use code in ceopcod.m,
// "invalid_state_code" in cestate.m) when show is set.
int lp_op_code_check(int handle, const char* code, int show);
int lp_state_check(int handle, const char* code, int show);

// The legal-paper details screen of an order (header and legal-paper
// header rows): mode "ENTRY" edits the order's own details, "ENTRY2" the
// second document's, any other value shows them. kind chooses the form
// (16 order, 64 quotation, 4 invoice, 5 despatch, else the general one)
// and the checks (lp_details_check). decimals are those of the amounts;
// opdet is an open opdet.m handle for F4, which recomputes freight,
// insurance and other expenses from the lines. Leaving without F7 or F9
// puts both rows back byte for byte as they came. -1 when the clerk left
// with F7, else 0.
int lp_details_entry(const char* mode, ophead_row* order, opheadl_row* head, int decimals, int opdet,
                     char* freight_product, char* insurance_product, int kind);

// The F2 look-up of field (lp_details_field) of the entry: states,
// carriers, narrative codes, operation codes, customers and comments; the
// chosen code goes into its place in the rows of the mode. -1 when one was
// chosen, else 0.
int lp_details_zoom(int field, const char* mode, ophead_row* order, opheadl_row* head, int state_handle,
                    int opcode_handle);

// Browses; -1 when the clerk chose with F9 (the code copied into code).
// Operation codes (transit digit and use code, 3 characters and NUL).
int lp_op_code_browse(int handle, char* code);
// States (2 characters and NUL).
int lp_state_browse(int handle, char* code);
// Standard comments of opcomm.m (6 characters and NUL).
int lp_comment_browse(int handle, char* code);

// The comment keys of a line: its IPI and ICMS comment codes (7 bytes) and
// object and tax type digits (2 bytes). Mode "DISPLAY" shows them; else F4
// takes the new values passed, F9 checks and stores, F1 leaves them as
// they came. -1 when accepted with F9, else 0.
int lp_comment_keys_entry(const char* mode, char* ipi_object, char* ipi_tax_type, char* icms_object,
                          char* icms_tax_type, char* ipi_comment, char* icms_comment, const char* new_ipi_comment,
                          const char* new_icms_comment, const char* new_icms_tax_type, const char* new_ipi_tax_type,
                          const char* new_icms_object, const char* new_ipi_object, int comment_handle);

// Transit digits in use (one line per distinct first digit of the
// operation codes); -1 with the digit in code (2 bytes) when chosen.
int lp_transit_browse(int handle, char* code);
// The use codes of one transit digit (code: the digit, or digit and use
// code to start from); -1 with the two characters of the use code in
// use_code (3 bytes) when chosen.
int lp_use_code_pick(int handle, const char* code, char* use_code);
// Legal-paper sales descriptions (stsdescl.m) from the sales type in
// sales_type (21 bytes); -1 with the chosen row's sales type there and
// the row in row (when not null, 86 bytes) when chosen.
int lp_sales_desc_browse(int handle, char* sales_type, void* row);
