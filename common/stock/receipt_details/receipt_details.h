// The details of a receipt into the stock queue, settled before its layer
// is written: the free quantity and the fields every new layer starts
// with, inspection sampling (every n-th receipt of a product, or of a
// supplier's product), the form "batch_inspection" on which the clerk
// gives lot, bin, dates, status and held codes and the inspection result,
// and, after the stock record is updated, the status-code and held-reason
// totals of the receipt with their audit rows.
//
// The screens run in application st/lifo_fifo and give the caller's
// application back on every way out. In a run without pop-ups (the stock
// settings' run mode 2 or more) notices go to the run log.
#pragma once

struct stock_row;
struct stque_row;
struct stque_x;
struct stock_x;
struct posinf_x;

// The switches of the receipt under way, set by the receipt itself: the
// organisation-unit caller (a receipt fed by the units' interface, whose
// details form runs at once and takes the serial given) and the
// interactive switch (pop-ups of each serial posted and of missing
// numbers). Both start cleared and interactive.
void fifo_receipt_switches(int ou_caller, int interactive);
int fifo_receipt_ou_caller();
int fifo_receipt_interactive();

// Settles the details of the layer about to be received: the free
// quantity, the quantities and references every new layer starts with,
// the inspection sampling counters (of the stock record, of its extension
// stock_ext for works-order receipts, of the supplier's product record
// supplier for purchase receipts; each may be null where it does not
// apply), the passed flag, and the details form when one is due. -1 when
// the layer may be written; 0 when the clerk left the form (nothing is to
// be received). The form records the held flag it found
// (fifo_set_held_before) for the stock record update. errcode is left
// alone.
int fifo_receipt_details(char kind, const char* module, stock_row& stock, stque_row& layer, stque_x& layer_x,
                         const char* supplier_key, posinf_x* supplier, stock_x* stock_ext);

// Sampling by the product's inspection frequency: counts the receipt on
// the stock record; below the frequency (or without one) the layer passes
// with the receipt date as inspection date, and modules other than "po",
// "op" and "bm" need no form; otherwise the count starts again and the
// form asks the inspection. -1 settled, 0 left.
int fifo_inspect_by_frequency(const char* module, stock_row& stock, stock_x* stock_ext, stque_row& layer,
                              stque_x& layer_x, char kind);

// Sampling by the supplier's product record: as by frequency on the
// supplier's counters, the form always shown; a form left by the clerk
// puts the supplier's counters back as they were before the receipt.
// -1 settled, 0 left.
int fifo_inspect_by_supplier(const char* supplier_key, posinf_x* supplier, stque_row& layer, stque_x& layer_x,
                             char kind, const char* module, stock_row& stock, stock_x* stock_ext);

// The form "batch_inspection": ask_inspection 0 asks the inspection fields
// (passed, inspector, date, certificate); automatic non-zero shows no form.
// On acceptance the layer gets lot, bin, dates, the three date keys and,
// under held stock, the status code, held flag and held reason in layer_x.
// -1 accepted (or no form), 0 left with key 1.
int fifo_receipt_form(int ask_inspection, stque_row& layer, stque_x& layer_x, int automatic, stock_row& stock,
                      const char* supplier_key, posinf_x* supplier, stock_x* stock_ext, char kind,
                      const char* module);

// The details forms of a unit of work that makes its receipts in one
// transaction and can run again from its start (a direct document's
// deletion): while such a scope stands, a details form due while the
// transaction holds writes is not asked there. The transaction is rolled
// back, the form asked with nothing held, its answer kept, and the
// receipt answers that nothing was received; the unit sees gave_back()
// and runs again. A form due with nothing held is asked where it falls.
// In a run again each form met in turn takes the answer the clerk gave it
// before while it offers the same values for the same layer, so that no
// form is asked twice. At most give_backs forms are asked with the
// transaction given back; later ones are asked where they fall. One scope
// at a time.
class fifo_details_ahead {
public:
    explicit fifo_details_ahead(int give_backs);
    ~fifo_details_ahead();
    fifo_details_ahead(const fifo_details_ahead&) = delete;
    fifo_details_ahead& operator=(const fifo_details_ahead&) = delete;
    // True when the run since the last call gave its transaction back to
    // ask a form: the unit runs again.
    bool gave_back();
};

// True while the receipt under way has given its transaction back to ask
// its details form (see fifo_details_ahead): the receipt then ends at once.
bool fifo_details_given_back();

// Adds the received quantity to the held-reason total (held set; erased
// when it falls to 0 or below) and to the status-code total of the
// layer's status code (never erased), each read with lock, and writes the
// held and status audit rows. Nothing when the receipt is not held and its
// status code is blank, or when a status table cannot be opened. errcode:
// the status of the last table call.
void fifo_status_totals(const stock_row& stock, int held, double quantity, const stque_row& layer,
                        const stque_x& layer_x, const char* lot);
