// The traces a stock queue layer keeps of what entered and left it: one
// stock history row per movement of a layer (stkhst.m, or schst.m for
// subcontract stock; keyed by stock key, day number of the date and a
// running number from 000000) and one issue memo per quantity issued from
// a layer (stmem.m, opmem.m or bmmem.m by the calling module; keyed by the
// layer and a number counting down from 999999).
#pragma once

struct stock_row;
struct stque_row;
struct stock_movement;
struct movement_cost_of_sale;

// One movement of a layer for its history row. Texts may be null (blank).
struct st_history_move {
    const char* date = nullptr;         // movement date; not a valid date: today
    const char* reference = nullptr;    // "%-10.10s"
    const char* code = nullptr;         // movement code, 4 characters
    const char* description = nullptr;  // 60 characters
    double quantity = 0;                // positive received, negative issued
    char letter = ' ';                  // movement letter of the receipt or issue
    const char* time = nullptr;         // movement time (DA0526)
    const char* pallet = nullptr;       // pallet number of the layer (DA0405)
    const char* project = nullptr;      // project of the movement (DA0558)
    int subcontract = 0;                // schst.m in SCFILESDD instead of stkhst.m
    const stock_movement* movement = nullptr;  // its fiscal value and cost of sale; null: none
};

// Writes the history row of a movement of layer (a stque.m row) of the
// product of stock: the layer's batch, lot, expiry, serial and bin (issued
// from for a negative quantity, received into for a positive one), its
// four unit costs (all 0 for a quantity of 0; less the legal-paper share
// of the movement's fiscal value per whole unit where legal papers
// are in use), the user, and the extension columns of the installed
// projects (cost of sale DA0398 for letters R, S and V once the
// movement's cost-of-sale block is filled, fifo_hist_cost_of_sale; movement
// time DA0526, pallet DA0405, the order line's sales values DA0702,
// project DA0558). The
// running number is that of the product's last row of the day plus one;
// a duplicate takes the next. 0 when written. -1 when the history table
// cannot be opened ("hist_open_error"), the day's numbers are used up
// ("no_more_history" with the stock key, nothing written) or the write
// failed ("hist_write_error" with the stock key; a write answered LOCKED,
// the store giving way to another writer, is told to nobody). The first failure of a
// run is shown to the clerk and shown again when the program ends
// ("onfinish_mesg"); every failure writes a line to the system log. In a
// run without pop-ups (stock settings' run mode 2 or more) messages go to
// the run log. errcode: the status of the last table call.
int st_history_write(const stock_row& stock, const stque_row& layer, const st_history_move& move);

// The cost of sale of a history row (project DA0398) from the
// cost-of-sale block cos that OPStockHistoryCOS filled for the sales
// line: amounts in the order's currency (first) and in the currency costs
// are held in (second), both 0 for a quantity of 0. Without a cost given:
// the second is the block's cost at the value decimals, else the stock
// record's standard cost (OPWTCOST YES) or the row's unit cost with the
// block's discount, and the first that converted by the block's rate.
// With a cost given: the first is that cost, converted unless its currency
// is blank or the base currency, and the second that converted back.
void fifo_hist_cost_of_sale(const stock_row& stock, const movement_cost_of_sale& cos, double unit_cost,
                            double quantity, double* first, double* second);

// The texts of an issue memo. Texts may be null (blank).
struct fifo_memo_texts {
    const char* date = nullptr;              // movement date, "%-8.8s"
    const char* account = nullptr;           // "%-10.10s"
    const char* document = nullptr;          // "%-14.14s"
    const char* batch_narrative = nullptr;   // "%-8.8s"
    const char* second_reference = nullptr;  // "%-10.10s"
    const char* serial = nullptr;            // 20 characters
    const char* lot = nullptr;               // 10 characters
    const char* full_reference = nullptr;    // cut to 12 characters
    const char* time = nullptr;              // movement time (DA0526)
};

// Writes the memo of a quantity issued from the layer of layer_key (28
// characters) in the memo table of the module mode ("bm", "op", else the
// stock table; in any case of letters). The memo number is 999999 for the
// layer's first memo, then the last five digits of the layer's lowest
// memo number less one. 0 when written; -1 for a quantity of 0 or less
// ("bad_memo_qty"), a memo table that cannot be opened, the layer's
// numbers used up ("no_more_queue" with the layer key) or a failed write.
// Under DA0651 a duplicate takes the next number and any other failed
// write ends the program ("memo_write_error"); without it the row is
// written once and a failure is reported ("memo_write_failed"; in a run
// without pop-ups on the run log). A write answered LOCKED (the store gave
// way to another writer) is told to nobody: -1 with errcode LOCKED. With
// organisation units installed a sales memo is also fed to the units'
// interface. errcode: the status of the last table call.
int fifo_memo_write(const char* mode, const char* layer_key, double quantity, const fifo_memo_texts& texts);

// Under purchase serial numbers (stock_po_serials_on): writes one memo of
// a single unit for each serial row of the sales line line_key (14
// characters) in opserial.m, with that row's serial number, and erases
// the row, until units memos are written or the line has no more serials.
// The number of memos written; 0 without purchase serial numbers; -1 when
// a memo could not be written (errcode its status), for the caller to
// take its transaction back.
int fifo_serial_memos(const char* mode, const char* layer_key, const char* line_key, int units,
                      const fifo_memo_texts& texts);

// The order line key that the order line services keep across a return:
// kind 2 keeps text (at most 63 characters), kind 1 copies the kept key
// into text (64 bytes). The kept key.
const char* fifo_saved_key(int kind, char* text);
