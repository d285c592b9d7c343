// The stock effects of a sales order line: the allocation of a line by the
// customer's allocation rule and of its stock queue layers, the reversal
// of a line's effects in its six modes, and the update of the stock record
// when a line's quantities change.
//
// A line moves three figures of its stock record: allocated (626),
// back-ordered (634) and forward-ordered (642), each rounded to the
// order's quantity decimals when changed; where stock is issued LIFO or
// FIFO its allocated quantity is also held as allocations of queue layers
// under the line's allocation reference "S" + line key.
#pragma once

struct opdet_row;
struct stock_row;
struct order_entry_context;
struct line_entry_work;
struct product_work;
struct batch_choice_store;

// ---------------------------------------------------------------- allocation

// Decides the stock of one order line. A service line, and a product line
// while stock_switch is 0, is allocated in full without reading stock.
// Otherwise the stock record of the line's warehouse and product is read
// with lock on stock_handle (a record held by another user is waited for
// with "stock_locked"; any other failure ends the program as a stock
// error): an order due after the horizon (due_day > horizon_day, both day
// numbers) only adds the line to the forward orders; else the free stock
// (in stock less allocated, less reservations, less the uninspected
// quantity when inspect starts with 'F') decides by rule, and the stock
// record is rewritten (a failed rewrite ends the program as a stock error).
// rule is the allocation letter (project DA0546 makes it 'N');
// default_decimals and decimals_switch choose the quantity decimals when
// the line has none of its own. decimals_out, back_order_out (1 back
// order, 0 allocated) and free_out may be null.
void oi_line_stock_allocate(opdet_row& line, stock_row& stock, const char* rule, const char* inspect,
                            int stock_handle, int stock_switch, int default_decimals, int* decimals_out,
                            int due_day, int horizon_day, int* back_order_out, double* free_out,
                            int decimals_switch);

// Applies the allocation rule to the line and the stock record in memory:
// 'A' all or nothing, 'B' as much as is free and the rest back-ordered,
// 'E' all whatever is free, any other letter nothing (back order). 1 when
// the line is wholly or partly back-ordered (its state becomes "B"), else 0.
int oi_allocation_rule(const char* rule, stock_row& stock, opdet_row& line, double free_qty, int decimals);

// Brings the queue allocations of the line's allocation reference in line
// with its allocated quantity: gives back what an amended line holds too
// much (or all it held under another stock key), then allocates qty from
// the queue, automatically for a product whose batch flag is 'N', else
// after the batch choice. amended is the work area's amend switch,
// line_number_base the last line number used, old_allocated the
// before-value of the allocated quantity, stock_key and old_stock_key the
// held and the before stock keys (22 characters), due_date_text the date
// expiry is judged against. Where choices is given, what was given back
// is stored through it before the batch choice is asked, and the batch
// pop-up stores each of the clerk's choices through it. ROW_GIVEN_WAY when
// a write it made by itself (what was given back, an automatic
// allocation) failed because the store gave way to another writer: the
// caller's transaction is then aborted, for the caller to run it again;
// 0 otherwise.
int oi_line_queue_allocate(opdet_row& line, const stock_row& stock, const char* order_number, int stock_handle,
                            int amended, int line_number_base, double qty, double old_allocated,
                            const char* stock_key, const char* old_stock_key, const char* due_date_text,
                            const batch_choice_store* choices = nullptr);

// While on, oi_line_queue_allocate holds the batch choice of a line kept
// by batch (the question and the batch allocation pop-up) instead of
// asking it, so that it is asked once the line is stored: the clerk then
// chooses with nothing of the line waiting to be written. What is given
// back or allocated automatically is done at once as before. Off by
// default; one choice a line is held, its last.
void oi_batch_choice_hold(bool on);
// True when the batch choice of the line (by the order number and line
// number of its key) is held.
bool oi_batch_choice_held(const opdet_row& line);
// True when a batch choice of any line is held (a bundle's components
// hold one each).
bool oi_batch_choice_pending();
// Asks the held batch choice of the line, each of the clerk's choices
// stored through choices where given, and forgets every held choice;
// nothing when none of this line is held.
void oi_batch_choice_ask(const opdet_row& line, const batch_choice_store* choices);
// Asks every held batch choice in the order the choices were held (the
// components of a bundle one after the other), each of the clerk's
// choices stored through choices where given, and forgets them.
void oi_batch_choice_ask_all(const batch_choice_store* choices);
// Forgets the held batch choice.
void oi_batch_choice_forget();

// ---------------------------------------------------------------- reversal

// Results of oi_reverse_line.
constexpr int OI_REVERSE_DONE = 1;
constexpr int OI_REVERSE_REFUSED = 0;   // mode 2 could not read the stock record
constexpr int OI_REVERSE_RESTART = -2;  // modes 3 and 4: the transaction was begun again

// Applies or undoes the stock effects of the work area's current line:
// 1 release the line (demand and queue allocations), 2 take up the line,
// 3 issue again what an erased credit-note line received, 4 receive back
// what an erased invoice line issued, 5 take off the line's quantities,
// 6 take off the before-values of an amended line. A bundle header line
// and a mode outside 1 to 6 change nothing and give 1. 1 done; 0 when
// mode 2 under deferred update lists could not read the stock record;
// -2 when a movement of mode 3 or 4 was refused (the transaction was
// aborted or begun again and the order header relocked). Modes 5 and 6
// leave the rewrite of the stock record to the caller.
int oi_reverse_line(order_entry_context& context, line_entry_work& work, product_work& product, int mode);

// ---------------------------------------------------------------- changed lines

// Applies the line's allocated and outstanding quantities to its stock
// record, read again with lock and left locked in the product work area
// for the caller to rewrite: a forward order adds to the forward orders;
// otherwise an allocation above the free stock is cut ("reducing_allocated",
// the line becomes a back order). 1 done (or nothing to do: a partly
// despatched line); 0 when the stock record cannot be read
// ("stock_locked", "prod_not_on_file1").
int oi_line_stock_quantities(order_entry_context& context, line_entry_work& work, product_work& product);

// An allocated quantity below 0 becomes 0, with "correct_neg_allocs" and a
// "negative_stalloc" line on the system log form. errcode is kept.
void oi_correct_neg_alloc(stock_row& stock);

// How a reversed quantity goes back to stock: 0 nothing to choose (or the
// clerk's choice is not asked), 4 update the demand, 8 do not. qty 0 gives
// 0; a stock_update switch of 0 gives 8; mode letter 'U' or 'N' (unless
// no_default) 4 or 8; with ask set the clerk chooses with F4 or F8 on
// "list_48".
int oi_stock_return_choice(double qty, int stock_update, char mode_letter, int ask, int no_default,
                           const stock_row& stock);

// Reads the order header again with lock (waiting with "order_locked")
// and, for a line on file, the current line again with its extension.
// 1 done; 0 when the header or the line could not be read (errcode).
int oi_relock_order_line(order_entry_context& context, line_entry_work& work);

// Adds to the stock return work table (fifo_return_collect_line) the returnable layers of every line of
// order_number whose warehouse and product are stock's. The number of rows
// added; *total grows by the returnable quantities, *mark becomes -1 when a
// memo row carried 'Z'. -1 when the sales order lines cannot be opened.
int fifo_return_collect_order(int work_handle, const char* order_number, const stock_row& stock, int memo_handle,
                              double* total, int* mark, int decimals);
