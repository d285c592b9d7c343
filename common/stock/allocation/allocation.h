// Allocation of stock queue layers to order lines.
//
// An allocation ties a quantity of one layer (stque.m) to one order line:
// a row of stalloc.m per (layer, order line), keyed "%-28.28s%-15.15s" by
// the layer's key and the order reference, while the quantity is out of
// the layer's free quantity. The order programs, picking and despatch
// allocate through fifo_allocate_select or fifo_auto_allocate and give
// stock back through fifo_auto_return; the allocation writes no stock
// record: each caller keeps the allocated quantities of its line and stock
// record from the quantities these calls return.
//
// Order reference: 15 characters, the kind letter of the order line ('S'
// sales order line, 'W' works order, others as callers choose) and
// "%-14.14s" of the order number (10) and line number (4).
//
// Every change locks before it writes: the layers, the reservation rows
// and the allocation rows of a call are all read with lock first and
// written together at the end, in one transaction (joining the caller's).
// In a screen run (stock settings' run mode below 2) a locked row shows
// its pop-up ("queue_locked", "allocation_locked", "alloc_locked",
// "res_rec_locked") and is read again; in a run without pop-ups it is
// waited for about a minute, then the message with the key goes to the
// run log and the call answers 0 with nothing changed. A write that fails
// aborts the transaction ("alloc_write_failed") and the call answers 0.
//
// The calls select the application st/lifo_fifo for their messages and
// give the caller's context back on every way out.
#pragma once

struct stock_row;
struct stque_row;

constexpr int ALLOC_REF_LENGTH = 15;   // order reference
constexpr int ALLOC_KEY_LENGTH = 43;   // queue key (28) and order reference
constexpr int ALLOC_PROJECT_SIZE = 21; // project code buffers: 20 and NUL

// The entry of the order programs. kind is the letter of the order line,
// line_text its 14-character order number and line number; a positive qty
// is allocated, a negative one released. Products kept by batch (STBATINFO
// YES and a tracked product) let the clerk choose automatic allocation or
// batches ("select_batches_alloc": F4, F8, F1 abandons), and under the bin
// regime (DA0771, STBINISS YES) batches or bins ("select_batorbins_all");
// the batch screens are run again ("select_more") until the quantity is
// reached or the clerk stops. A run without pop-ups allocates
// automatically. ref_date is the date expiry is judged against.
// project (ALLOC_PROJECT_SIZE bytes, blank for none) may be replaced when
// the clerk takes over another project's reservation. Reads STEXPIRY and
// STWARNDAYS afresh. A qty of exactly 0 shows "allocate_zero". The
// quantity allocated, or released (positive), or 0. The product's queue is
// checked against its stock record afterwards (st_queue_validate 'A').
// unused and spare are not used.
double fifo_allocate_select(char kind, const char* module, const stock_row& stock, int unused, double qty,
                            const char* ref_date, const char* line_text, const char* spare, char* project);

// Allocates qty of the product to the order reference by walking its
// layers in issue order (by expiry date for a product with a shelf life
// while STEXPIRY is YES), in passes: free stock without uninspected
// layers, then with them; with "use_res_first" accepted, the project's
// reserved stock of each pass before its free stock. Passed over: layers
// expired or within the warning days of their expiry (STEXPIRY,
// STWARNDAYS), uninspected ones under STINSPECT FORBIDDEN, held ones under
// DA0545, layers of other bins than those chosen under the bin regime
// (bin_issue.h). queue_handle and alloc_handle are open
// stque.m and stalloc.m handles, or -1 for tables opened here and kept for
// the run. The quantity allocated; the stock settings' four alloc_value
// fields receive the value of what was allocated from free stock. A qty
// of 0 or less tells "auto_return_called" and answers 0.
double fifo_auto_allocate(const char* order_ref, const char* module, const stock_row& stock, int unused, double qty,
                          const char* ref_date, const char* spare, int queue_handle, int alloc_handle, char* project);

// Releases up to qty of the order reference's allocations, last written
// first: rows are erased or lowered and their quantity goes back to the
// layers' free quantity (never above a layer's quantity). The quantity
// released: the smaller of qty and what was allocated; 0 when nothing is.
// A qty of 0 or less releases nothing: "auto_return_called" is told and
// the smaller of qty and 0 answered. Handles as fifo_auto_allocate.
double fifo_auto_return(const char* order_ref, const char* module, const stock_row& stock, int unused, double qty,
                        const char* spare1, const char* spare2, int queue_handle, int alloc_handle);

// Takes qty from the project's reservation of the layer (stresrv.m): the
// audit row (source "FIFO_ALL", the audit project as other project), the
// product's reserved total lowered, the reservation row lowered or erased
// when it reaches 0. -1 when done, or when qty rounded to the decimals is
// not above 0; 0 when the reservation table cannot be opened
// ("strs_no_res_file"), the row is missing or the clerk abandons its lock
// ("res_rec_locked"), or a write fails. stolen marks stock taken over from
// another project.
int fifo_alloc_from_reservation(const char* project, const char* audit_project, const stque_row& layer, double qty,
                                int decimals, int stolen);

// The order reference "%c%-14.14s" of kind and line text into out
// (ALLOC_REF_LENGTH + 1 bytes).
void fifo_order_ref(char* out, char kind, const char* line_text);
