// The stock issue: the one routine through which every program takes
// stock out of a warehouse. It takes a quantity of one product out of its
// stock queue layers (stque.m), first the layers allocated to the document
// line, then the project's reserved layers, then the free layers in queue
// order (or expiry order), or by the clerk's choice of batches, bins and
// pallets; it values what it took at the layers' costs, writes the issue
// memo and the stock history of every layer, receives transfers into the
// destination warehouse, brings the stock record in line and posts the
// movement. A site without a stock queue issues straight from the stock
// record.
//
// Everything runs in the caller's transaction on the caller's stock record,
// read with lock; the record buffer comes back rewritten and still locked.
// Messages are those of the application st/"lifo_fifo"; the caller's
// application context is given back on every way out.
//
// Movement letters: B (one batch back to a supplier), D, I, J, K, N (bin to
// bin), R (reversal), S (sale with despatch), T (warehouse to warehouse),
// V (sale without despatch), W (works order), X, and 'x' for subcontract
// stock when subcontract stock is installed.
#pragma once

struct stock_row;
struct stque_row;
struct stock_movement;

constexpr int STOCK_ISSUE_NARRATIVE = 61;  // transfer narrative of both sides

// The extension of a layer that the issue reads beside the row: from the
// layer's attribute row (stquea.m) its lot, pallet, status, held flag and
// held reason, from its time row (stquet.m) the receipt time. 184 bytes.
struct stque_ext {
    char lot[10];           // 0
    char pallet[21];        // 10
    char receipt_time[11];  // 31
    char spare_42[8];       // 42
    char status[11];        // 50
    char held[2];           // 61: "y" held
    char held_reason[11];   // 63
    char spare_74[110];     // 74
};
static_assert(sizeof(stque_ext) == 184, "the layer extension is 184 bytes");

// The allocation adjustment: a calling program (despatch in per-line
// commit mode) sets it to what it raised the product's allocated quantity
// by for the line it despatches; an S issue adds it to the allocated
// quantity it rewrites and sets it back to 0. The issue never sets it
// otherwise.
extern double fifo_alloc_adjust;

// Issues qty of the product of stock (the caller's row of stock.m read
// with lock through stock_handle) for a movement:
//   movement      the letter (see above);
//   mode          the calling module, "op", "st", "po", "bm" or "ou"
//                 (3 bytes at least); "ou" comes back "st" where
//                 organisation units are installed;
//   date          movement date (8 characters): expiry is judged against
//                 it, history and memo rows carry it;
//   account       account of the movement (10), kept on the memo;
//   reference     document reference (up to 14);
//   move_code     movement code of the history row (4);
//   description   history narrative (60); for T and N the destination
//                 stock key (22);
//   second_ref    kept on the memo (10);
//   batch_text    for B the batch to issue (blank: the clerk chooses); for
//                 T and N up to 61 characters of narrative for both sides,
//                 blanked in the caller's buffer once taken; else a text
//                 kept on the memo;
//   move_time     movement time (10), kept where DA0526 is installed;
//   failure       out: 0, or 1 when the stock record could not be read
//                 again under DA0651 (the transaction is then aborted);
//   project       the project issued for (20; used under DA0558).
// The quantity issued, rounded to the product's quantity decimals; it may
// be less than asked. 0 when refused ("bad_que_qty" for a quantity of 0 or
// less, "bad_movement" for an unknown letter, "curr_differs" for a
// purchasing or works issue from a warehouse kept in another currency
// under DA0398), when nothing can be issued or the clerk abandons (an R
// abandoned sets fnkey and gotkey to 1), and when a write failed (the
// transaction is then aborted). The four values of move hold the value of
// what was issued; its cost-of-sale block (filled by the caller for a sales
// line) goes to the history rows, its purchase order and line to the
// variances and the posting, its project references to the project cost
// lists. errcode: the status of the last table call; LOCKED after a write
// the store answered so that another writer could go first (the rows of
// the issue's own tables given back, the transaction aborted): the caller
// gives its rows back too and runs its unit again.
double fifo_issue(char movement, char* mode, int stock_handle, stock_row& stock, double qty, const char* date,
                  const char* account, const char* reference, const char* move_code, const char* description,
                  const char* second_ref, char* batch_text, const char* move_time, int* failure,
                  const char* project, stock_movement& move);

// The automatic issue by queue order, for fifo_issue and for the rest of
// a quantity after the clerk's batch choice: the arguments of fifo_issue
// with the document number in place of the reference and the full
// reference before the movement time; the project as settled by the
// issue. Takes the line's allocated layers (S and W), the project's
// reserved layers (DA0558), then free layers in key or expiry order under
// the layer rules (held layers only for T, X and N; uninspected layers
// only for K, T, X, N and B, or after "take_uninspected"; expired free
// layers never, expired allocated layers after "expired_msg"), then
// updates the stock record once. The values of what it issued in move.
// The quantity issued; 0 when a table cannot be opened or a write failed
// (the caller's transaction is then aborted). errcode: the status of the
// last table call.
double fifo_issue_queue(char movement, const char* mode, int stock_handle, stock_row& stock, double qty,
                        const char* date, const char* account, const char* document, const char* move_code,
                        const char* description, const char* second_ref, const char* batch_text,
                        const char* full_reference, const char* move_time, int* failure, const char* project,
                        stock_movement& move);

// The arguments of one issue as the automatic issue and the clerk's
// choice of layers pass them on (see fifo_issue_queue). Texts may be null.
struct fifo_issue_args {
    char letter = ' ';
    const char* mode = "st";
    int stock_handle = -1;
    stock_row* stock = nullptr;      // the locked stock record
    const char* date = nullptr;
    const char* account = nullptr;
    const char* document = nullptr;
    const char* move_code = nullptr;
    const char* description = nullptr;  // the destination stock key for T and N
    const char* second_ref = nullptr;
    const char* batch_text = nullptr;
    const char* full_reference = nullptr;
    const char* move_time = nullptr;
    int* failure = nullptr;
    const char* project = nullptr;
    stock_movement* move = nullptr;  // the movement under way (required)
};

// Issues take from layer (read with lock by the caller) as the automatic
// issue issues a layer: values it at the layer's costs (the stock record's
// standard costs under cost-update modes 1 and 2) into the values of the
// args' movement, receives it into the destination for T and N, writes
// the issue memo and the history row, and lowers the layer's quantity in
// the buffer (the caller rewrites it, with its free quantity, allocation
// and reservation as its rules say). The quantity taken: take, or 0 when
// a transfer's destination is gone ("stock_gone") or received nothing;
// -1 when a write failed or a wait was given up (the caller fails the
// issue). The take's values are added to the issue's totals.
double fifo_issue_layer_take(const fifo_issue_args& a, stque_row& layer, double take);
// Puts the issue's value totals, rounded to the value decimals, into the
// four values of move.
void fifo_issue_totals_out(stock_movement& move);

// Read a layer of stque.m through handle on its key (keyno 1, equal),
// the next or the previous row, with lock when lock is 1, and fill ext
// from the layer's attribute and time rows (stque_attr_fill). True when
// read; errcode: the read's status.
bool stque_read(int handle, const char* key, stque_row& row, stque_ext& ext, int lock);
bool stque_read_next(int handle, stque_row& row, stque_ext& ext, int lock);
bool stque_read_prev(int handle, stque_row& row, stque_ext& ext, int lock);
// Fills ext of layer: blank, then, where DA0405, DA0545 or DA0526 is
// installed, the lot, pallet, status, held flag and held reason of its
// stquea.m row and the receipt time of its stquet.m row. errcode is kept.
void stque_attr_fill(const stque_row& layer, stque_ext& ext);

// Brings the stock record in line with an issue of the signed quantity
// qty (negative for an issue): the movement totals of the letter, the
// allocated quantity for S (with fifo_alloc_adjust, never below 0), the
// special allocation for W, the period issues and their value for S, V,
// D, I, J and W, the period demand outside mode "op", the last issue date
// for D, I, J, S, V and W, the uninspected quantity by uninspected, the
// physical stock, and the project's reserved total by reserved (DA0558);
// the period issue value is the value of move.
// Under the deferred update list of the sales programs the changes go to
// the list instead and nothing is rewritten. 0 when done; -1 when the
// record could not be read again under DA0651 (failure set to 1) or the
// rewrite failed. The record buffer holds the rewritten row, read again
// with lock. errcode: the status of the last table call.
int fifo_issue_stock_update(char letter, int stock_handle, stock_row& stock, const char* date, double qty,
                            const char* mode, int* failure, double uninspected, const char* project,
                            double reserved, const stock_movement& move);

// The whole issue where no stock queue is kept: at most the physical
// stock for B, D, I, J and X (after the "issue_reduced" list), valued at
// the stock record's costs by STCOSTTYPE, T and N received into the
// destination stock key of description, one history row, and the stock
// record update. The values of what it issued in move. The quantity
// issued; 0 when nothing could be issued.
double fifo_issue_unqueued(char letter, const char* mode, int stock_handle, stock_row& stock, double qty,
                           const char* date, const char* document, const char* move_code, const char* description,
                           const char* move_time, int* failure, const char* project, stock_movement& move);

// The shortfall pop-up after an issue: when the run shows pop-ups and the
// requested quantity is above the issued one at the product's decimals,
// one list of "issue_reduced", "issued_only" and "press_label" (keys 9, 1
// and 31), told once the transaction it is part of has committed. errcode
// and the application context are as they were.
void fifo_warn_reduced(const stock_row& stock, double issued, double requested);
