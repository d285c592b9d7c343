// Receipt of stock into a warehouse: the layers of the stock queue written
// for a receipt of any kind, with their attribute, project and reservation
// rows, and the stock record brought up to date afterwards (movement
// totals, last and stock cost, quantity in stock and awaiting inspection).
//
// A receipt runs inside the caller's transaction: the caller begins it,
// calls fifo_in, and commits (or aborts) it; nothing here commits.
//
// Receipt kinds: 'G' goods received, 'P' production, 'F' finished product
// of a works order, 'K' stock returned from a works order, 'J' reversal of
// a 'J' issue, 'R' customer return, 'V' reversal of a sales issue, 'T'
// transfer into this warehouse, 'N' receipt side of a transfer that keeps
// the issued layer's details.
#pragma once

struct stock_row;
struct stock_x;
struct stque_row;
struct stque_x;
struct posinf_x;
struct stock_movement;

constexpr int FIFO_TEXT_BATCH = 15;    // batch: 10, or 14 for sales reversals and returns
constexpr int FIFO_DEPARTMENT_SIZE = 11;

// What a receipt carries besides its kind, module, product and quantity.
// Text pointers may be null (empty). The arrays are in and out: fifo_in
// copies the layer's final values back into them.
struct fifo_receipt_args {
    const char* receipt_date = nullptr;       // 8: layer receipt date, history and posting date
    const char* source_ref = nullptr;         // 10: supplier, or the order of a sales return
    char batch[FIFO_TEXT_BATCH] = {};         // in/out: batch; for 'R'/'V' cut to 10 when returns apply
    const char* history_type = nullptr;       // history type ("recp", ...)
    const char* description = nullptr;        // history, returns and posting narrative
    char bin[11] = {};                        // in/out
    char lot[11] = {};                        // in/out
    char expiry[9] = {};                      // in/out
    char passed[2] = {};                      // in/out: 'Y' or 'N' when the caller knows
    char inspector[5] = {};                   // in/out
    char inspection_date[9] = {};             // in/out
    const char* supplier_inspection_key = nullptr;  // "%8s%22s" supplier and stock key
    posinf_x* supplier_inspection = nullptr;  // inspection counters of that supplier product
    stock_x* stock_ext = nullptr;             // extension columns of the stock record (null: none)
    char certificate[21] = {};                // in/out
    const char* best_before = nullptr;        // 8
    const char* sell_by = nullptr;            // 8
    const char* serial = nullptr;             // 20: the unit's serial for receipts that take none themselves
    const char* receipt_time = nullptr;       // 10
    int error_flag = 0;                       // out: 1 when the stock record could not be read again
    const char* project = nullptr;            // project the received layer is reserved for
    const char* transfer_batch = nullptr;     // batch of 'T' and 'N' receipts under STBATCHTRN
};

// The transfer context, set before a 'T' or 'N' receipt by the issue that
// feeds the transfer (the uplift travels with the movement). fifo_in reads
// it and leaves it as it is.
struct fifo_transfer_context {
    int carry_date_time = 0;       // non-zero: an 'N' layer keeps the issued layer's date and time
    double lot_transfer = 0;       // the lot-transfer value (the lot service here
                                   // takes issued_stock_key instead)
    char issued_date[9] = {};      // receipt date of the issued layer
    char issued_time[11] = {};     // receipt time of the issued layer
    char issued_sequence[7] = {};  // sequence of the issued layer
    char issued_stock_key[23] = {};  // stock key the layer was issued from (lot transfer)
};

// The process's transfer context.
fifo_transfer_context& fifo_transfer();

// The extension struct of the layer being received: carries the pallet
// number, receipt time, status code, held flag and held reason between the
// steps of a receipt (details form, pallet entry, layer write, stock
// update). fifo_in clears it at the start of each receipt.
stque_x& fifo_layer_x();
// The held flag the layer had before the receipt details form ran
// ('n' or 'y'): the details form sets it, the stock record update reads
// it to tell a layer newly held from one held already.
char fifo_held_before();
void fifo_set_held_before(char flag);

// Receives qty of the product of stock (its stock.m row, rewritten through
// stock_handle) into stock with the receipt kind and module ("po", "st",
// "op", "bm", or "ou", which becomes "st" in the caller's text when
// organisation units are installed; module holds 3 bytes or more). Under
// queue stock writes the layers, asks the details, takes serials or
// returns to the layers issued from; in every case updates the stock
// record, writes the history and values and posts the movement. The value,
// labour, overhead and out-work of move are the receipt's values on entry
// and come back as the caller passed them (per unit, or totals for 'K' and
// 'R', when returns to layers applied); its purchase order and line, project
// with expense codes and references, and fiscal value are the receipt's. The quantity
// received (may be less than qty; 0 when nothing was received). A bad kind
// ("bad_movement_type"), a negative quantity ("bad_queue_qty"), a missing
// serial for a 'T' or 'N' of a serial-numbered product
// ("bad_serial_number") write nothing and answer 0. A stock record that
// cannot be rewritten (or, under the master database, read again) aborts
// the caller's transaction, sets args.error_flag to 1 and answers 0.
// errcode: the status of the last table call.
double fifo_in(char kind, char* module, int stock_handle, stock_row& stock, double qty, fifo_receipt_args& args,
               stock_movement& move);

// Writes one layer (stque.m, with its receipt time) and its attribute,
// project and reservation rows; layer holds the stock key, batch, dates and
// inspection details, layer_x its extension. queue_handle is an open
// stque.m handle or -1 for the table opened here and kept. The layer gets
// the next free sequence (stepped from the issued one for 'T' and 'N');
// its project row carries the project and expense codes of move;
// another user taking the sequence first makes it try the next one. -1
// when written; 0 for a quantity not above 0 ("bad_queue_qty"), no free
// sequence ("no_more_queue"), a serial refused ("serial_number_used") or a
// table that cannot be opened. Any other failed write ends the program
// through the fatal end ("queue_write_fail"). errcode: the layer write's.
int fifo_queue_write(const char* module, char kind, int queue_handle, const stock_row& stock, stque_row& layer,
                     stque_x& layer_x, const char* receipt_date, const char* receipt_time, int decimals,
                     const char* project, const stock_movement& move);

// The project rights of the user (DA0555): non-zero when the user may
// reserve stock for project. Registered by the projects side; with none
// registered under DA0555 no received layer is reserved, and a clerk is
// told so ("resv_rights_not_available").
using fifo_project_rights_fn = int (*)(const char* project);
void fifo_set_project_rights(fifo_project_rights_fn fn);

// Writes one layer per pallet of the receipt's pallet list, each with its
// pallet number and its history row. The total quantity written.
double fifo_pallet_layers(const char* module, char kind, int queue_handle, const stock_row& stock, stque_row& layer,
                          stque_x& layer_x, const char* receipt_date, const char* receipt_time, const char* batch,
                          const char* history_type, const char* description, int decimals, const char* project,
                          const stock_movement& move);

// The department of the customer's delivery location (out holds
// FIFO_DEPARTMENT_SIZE bytes); empty when cost types (DA0432) are not in
// use, the key is blank or nothing is found. Returns out.
char* fifo_receipt_department(const char* customer_key, char* out);

// When received < asked: the "receipt_reduced" pop-up with the stock key,
// "received_only" with both quantities at the product's decimals and
// "press_label"; in a run without pop-ups (run mode 2 or more) a run-log
// line instead. The caller's application context is kept. Inside a
// transaction it is told once that has committed (nothing when it is
// aborted).
void fifo_receipt_reduced_msg(const stock_row& stock, double asked, double received);

// Brings the stock record up to date after qty was received by kind:
// movement totals of the kind, costs (fifo_stock_cost_update), quantity in
// stock, quantity awaiting inspection (when not passed), rewritten through
// stock_handle (or handed to the deferred update list for "op"), and the
// status totals of the receipt under held stock. held is non-zero when the
// layer is held now; move holds the receipt's values. 0 when done; -1 with *error_flag 1 when the record
// cannot be read again or rewritten; inside a transaction the failed
// rewrite is told once the receipt has rolled it back. errcode: the last
// table call's.
int fifo_stock_update(char kind, int stock_handle, stock_row& stock, double qty, int passed, const char* module,
                      int held, const stque_row& layer, const char* lot, int* error_flag, stock_x* stock_ext,
                      const char* receipt_date, const stock_movement& move);

// The cost update of a receipt of qty by kind: last cost and its parts
// from the receipt values of move (unless a purchase receipt at
// standard), stock cost and its parts averaged under STWTAVCOST; material
// is the rest, a negative material absorbed by labour, overhead or
// out-work. Uses the quantity in stock before the receipt.
void fifo_stock_cost_update(stock_row& stock, double qty, char kind, const char* module,
                            const stock_movement& move);

// 0 for a purchase receipt ('G' from "po") when POGRNVAL is "STANDARD"
// and POUPDCUR is YES (read once per run), else 1.
int fifo_cost_update_wanted(char kind, const char* module);
// Forgets what fifo_cost_update_wanted read.
void fifo_cost_update_reset();
