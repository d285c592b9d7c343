// The allocated quantities of a stock record. A record holds the ordinary
// allocations (orders) and the special ones (works orders): apart, in
// worder_allocations, when the system key BMSPALLOCS is YES; otherwise
// everything is in allocated_qty and the special field is 0. Every
// program reads and sets them through these calls. Beside them: the
// switches on back orders and negative stock, the works-order back orders
// of a product and the total of a product's queue allocations.
#pragma once

struct stock_row;

// 1 when special allocations are held apart (BMSPALLOCS YES), else 0;
// asked once of the company open and kept until a company is opened.
int spall_enabled();
// The value, or 0 when all eight bytes of the double are blanks (a record
// made with a blank field).
double spall_blank_zero(const void* field);
// The allocated total: ordinary plus special when held apart, else the
// ordinary quantity.
double spall_allocated_total(const stock_row& record);
// The special (works-order) allocated quantity.
double spall_special_qty(const stock_row& record);
// The field (eight bytes of the packed record, read and written with
// field_double and memcpy) that receives works-order allocations: the
// special field, first made 0 when it holds blanks, when special
// allocations are held apart; otherwise the ordinary field.
char* spall_special_qty_ref(stock_row& record);
// Stores the ordinary and special allocated quantities, rounded to the
// decimals: apart when held apart, else their sum as ordinary and 0 as
// special.
void spall_set_allocated(double ordinary, double special, stock_row& record, int decimals);
// 0 when the record already holds these quantities as spall_set_allocated
// would store them, else 1.
int spall_alloc_changed(double ordinary, double special, const stock_row& record, int decimals);
// The ordinary quantity when special allocations are held apart and back
// orders are on, else 0.
double spall_plain_alloc(const stock_row& record);

// 1 when back orders are off (OPBACKORD missing or NO), else 0; asked once
// of the company open and kept until a company is opened.
int backorders_off();
// 1 when stock may go negative: no stock queue (STLIFOFIFO blank),
// OPBACKORD not YES and BMWOBOMODE NEGATIVE; else 0. Asked once of the
// company open and kept until a company is opened.
int negative_stock_allowed();

// The works-order back-order quantity of the product of stock_key (22
// characters): the sum over its rows of bmwobo.m (read on its second key,
// which begins with the stock key). 0 when the table cannot be opened.
// errcode is left as it was.
double wobo_quantity(const char* stock_key);

// The quantity allocated from the product's queue layers: the sum of the
// stalloc.m rows whose queue key begins with stock_key. 0 at once without
// a stock queue (the stock settings' lifo_fifo neither 'F' nor 'L'). The
// table is opened on first use and kept while the company stays open; a
// null stock_key closes it, and
// SUM_ALLOC_FORGET forgets it without closing (after the caller closed
// every table); both answer 0.
double sum_stock_allocations(const char* stock_key);
extern const char* const SUM_ALLOC_FORGET;
