// The serials and batches an ASCII despatch file names for an order line,
// made the line's allocation before the line is despatched: the layers of
// the stock queue allocated to the line that the file does not name are
// given back, and layers of the named serials or batches are allocated in
// their place. The program registers opdent_file_allocate with
// ascii_set_allocate at its start.
//
// The matching reads the queue without locks and decides; the change of
// one line (or of one bundle component) is then applied in one short
// transaction that reads every layer and allocation row it changes with
// lock and checks again that what it takes is still free, so that two runs
// never allocate one serial or the same free stock twice, and a run that
// dies inside it leaves the line's allocation as it was.
#pragma once

struct ascii_despatch_state;
struct opdent_state;
struct opdet_row;
struct stock_row;

// The hook of ascii_set_allocate: the file's serials or batches of line
// (stock its stock record, stock_qty the quantity despatched in stock
// units; for a bundle header its despatched quantity) allocated to it.
// True when the line may be despatched; every refusal is in the run log.
bool opdent_file_allocate(ascii_despatch_state& st, opdet_row& line, stock_row& stock, double stock_qty);

// The line's (or the bundle's) serials or batches allocated as the file
// gives them. despatch_code is the order's despatch code. The line's
// despatched quantity is qty (bundle components: their detail's stock
// quantity). True when allocated.
bool opdent_allocate_from_file(opdent_state& r, stock_row& stock, opdet_row& line, char despatch_code, double qty);
// Each tracked product component of the bundle header in turn; stops at
// the first failure.
bool opdent_allocate_bundle(opdent_state& r, const opdet_row& bundle, char despatch_code);
// Both end, where DA0812 is installed, with opdent_over_despatch, which
// may raise line's quantity to despatch.
bool opdent_match_serials(opdent_state& r, const stock_row& stock, opdet_row& line, const opdet_row* bundle,
                          char despatch_code, double qty);
bool opdent_match_batches(opdent_state& r, const stock_row& stock, opdet_row& line, const opdet_row* bundle,
                          char despatch_code, double qty);

// Where DA0812 is installed: a line despatched above its quantity to
// despatch (qty in stock units) has its allocation topped up to qty from
// free stock (fifo_auto_allocate) when the file's serials or batches
// (matched: their count or total, -1 for none) do not already cover it;
// then the line's quantity to despatch becomes qty, its despatch status a
// blank, and its stock record's allocated quantity grows by the excess
// ("been_over_despatched" in the run log). One transaction: short of free
// stock ("cant_allocate", "batches_held" where every layer is held)
// nothing is kept and the answer is false. A bundle component's row
// (bundle given) is rewritten through line_handle in the same
// transaction; caller_stock, when given, receives the rewritten record.
// True without DA0812.
bool opdent_over_despatch(ascii_despatch_state& st, int stock_handle, int line_handle, opdet_row& line,
                          const opdet_row* bundle, char despatch_code, double qty, double matched,
                          stock_row* caller_stock);

// Moves the allocation of one layer (the stock key of stock and the
// six-character sequence) to the line by after - before: the layer's free
// quantity falls by it (a serial, when given, becomes the layer's), and
// the line's allocation row grows by it, erased when it reaches 0, written
// when new. Runs inside the caller's transaction. 1 changed, 0 when the
// layer is not on file (nothing changes), -1 when it failed: the layer or
// row stayed held by another process past the wait, the layer no longer
// has the free quantity taken, or a write failed (errcode its status).
int opdent_update_allocation(double after, double before, const char* sequence, const char* serial,
                             const stock_row& stock, const opdet_row& line);
