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
