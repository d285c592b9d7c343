// The payment terms of sales orders: the header kept in the order record
// (and its extension with the letters module) and the terms as rows of
// oplttrm.m. Nothing here opens a transaction: the order programs call
// these inside the transaction of their save.
#pragma once

struct ophead_row;
struct ophead_x;
struct slcust_row;
struct slcust_x;
struct slpaym_row;
struct oplttrm_row;
struct oplttrm_x;
struct payterms_header;
struct paydet_record;

// The terms of an order on the terms screen. The order is looked up to
// learn whether it is on file (a new order takes its header from the
// customer); on F9 the whole header is copied into order (the caller
// writes it). -1 on F9, else 0.
int op_paydet_entry(const char* order_number, ophead_row* order, const slcust_row* customer, ophead_x* order_x,
                    const slcust_x* customer_x);
// Replaces the order's rows by the lines of its terms code (amounts in the
// customer's currency with the letters module and rate records). 1 when
// every row was written.
int op_paydet_create(const ophead_row* order, const char* order_number, const ophead_x* order_x);
// Overlays the customer's defaults on the order's header (method, class
// and sales type only with with_code; the charge indicator only without
// the letters module). -1.
int op_paydet_to_invoice(ophead_row* order, const slcust_row* customer, ophead_x* order_x,
                         const slcust_x* customer_x, int with_code);
// The order's header and page (from 1) of its rows on the current form. 1
// when the page's last row exists.
int op_paydet_show(const char* order_number, const ophead_row* order, int page, const ophead_x* order_x);
// Writes every row of from_order again under to_order (same term numbers
// and values); from_order keeps its rows. -1; errcode holds the status of
// the last call (a failed write leaves its status).
int op_paydet_copy(const char* from_order, const char* to_order);
// Without the letters module the method's number of terms as "%3.3d"
// (blank for 0) into out (4 bytes); with it out is left alone. 1.
int op_paydet_term_field(const slpaym_row* method, char* out);
// 'D' the row of the order and term number, 'N' the next row of the order,
// unpacked into record. 1 when found.
int op_paydet_read(char mode, const char* order_number, const char* term_no, int lock, paydet_record* record);
// Packs and writes a new row; packs the key and erases the current row.
// 1 when the status is 0 or more.
int op_paydet_write(const char* order_number, const paydet_record* record);
int op_paydet_erase(const char* order_number, const paydet_record* record);
// The header from the order (full: also minimum amount, due-day codes,
// charge indicator and description).
void op_paydet_header_get(payterms_header* header, const ophead_row* order, const ophead_x* order_x, int full);
// The header into the order: minimum amount, due-day codes and
// description always; method, class and sales type with with_code; the
// charge indicator with with_charge.
void op_paydet_header_put(ophead_row* order, ophead_x* order_x, const payterms_header* header, int with_code,
                          int with_charge);
void op_paydet_row_unpack(paydet_record* record, const oplttrm_row* row, const oplttrm_x* ext);
void op_paydet_row_pack(oplttrm_row* row, oplttrm_x* ext, const char* order_number, const paydet_record* record);
