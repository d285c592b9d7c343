// The checks that requisition and schedule screens and the planning runs
// make on what a requisition line names (stock items, services,
// warehouses, suppliers, comments, orders, requisitions), the approval rule
// table behind the system key POJUMPAUTH (which status a requisition moves
// to next), and the value limit of a requisition user.
//
// Tables are opened by path in the company's directories: that of
// POFILESDD for the purchase tables, that of STFILESDD for the stock tables. stock.m and poserv.m stay open between calls; every other table
// is opened and closed on each call. Lookups answer 1 found, 0 missing or
// when the table does not open; the messages belong to the callers.
#pragma once

// Forgets the kept stock.m and poserv.m handles: the next read opens them
// again (after the directories changed, for example).
void po_validation_reset();

// 1 when status is one of the requisition statuses '0' to '5'.
int po_status_valid(char status);

// The approval rule: POJUMPAUTH as a number, 0 when the key is missing or
// its value does not begin with one of "0345" or names no rule of the
// table (such as "30"). Read on the first call and kept for the process.
int po_jump_auth_load();

// 1 when text begins with one of "0345".
int po_jump_auth_valid(const char* text);

// The status that follows status under the approval rule for check kind
// 0-3 (0 over the user's limit, 1 within it; 2 and 3 the same pair under
// the alternative rules), or 0 when none follows or status is not a digit
// '0' to '5'.
char po_jump_auth_check(char status, int kind);

// 1 when a requisition may move from status from to status to for the
// check kind: always to itself; forward only to the next status of the
// table; backward never from '5', else when to has a next status that is
// not above from.
int po_status_move_allowed(char from, char to, int kind);

// Reads the service (poserv.m, 293 bytes) into row when given.
int po_service_read(const char* service, void* row);
// Reads the standard comment (pocomm.m, 292 bytes) into row when given.
int po_comment_read(const char* key, void* row);
// Reads the warehouse (stkwh.m, 669 bytes) into row when given.
int po_warehouse_read(const char* warehouse, void* row);
// Reads the stock row of warehouse and product (stock.m, 1734 bytes; the
// key is the warehouse followed directly by the product) into row when
// given.
int po_stock_read(const char* warehouse, const char* product, void* row);
// Reads the supplier's product information (posinf.m, 153 bytes) by
// supplier, warehouse and product, or by supplier and product alone when
// the warehouse is empty or two blanks.
int po_supplier_info_read(const char* supplier, const char* warehouse, const char* product, void* row);
// 1 when the user's pouser.m row exists and value is at most the user's
// limit; a limit of -1 (none set) admits no value of 0 or more.
int po_value_limit_check(const char* user, double value);
// Reads the requisition (poreq.m, 595 bytes) into row when given; with a
// status (not -1) it counts as found only at that status.
int po_requisition_read(const char* requisition, int status, void* row);
// Reads the purchase order header (pohead.m, 681 bytes) into row when given.
int po_order_read(const char* order, void* row);
// 1 for the order statuses of an open order: blank, 'N' or 'P'.
int po_status_is_open(char status);
// Reads the stock record of warehouse and product with its extension
// struct (343 bytes, cleared first; every extension table marked). The
// read's answer.
int po_stock_record_read(const char* warehouse, const char* product, void* row, void* extension);
// The same for the service record with its 80-byte extension struct.
int po_service_record_read(const char* service, void* row, void* extension);
// -1 when the user's row exists and its limit is -1 (none set), else 0.
int po_user_no_limit(const char* user);
