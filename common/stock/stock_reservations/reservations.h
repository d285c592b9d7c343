// Project stock reservations: quantities of stock queue layers set aside
// for a project (stresrv.m, one row per layer and project while it is not
// zero), the per-product reserved total (stockrv.m), the audit of every
// change (strsvaud.m), and the totals that line entry, allocation, issue
// and the free-quantity formula ask for. Used where project reservations
// are in use (using_pr_da0558); the operations answer result codes whose
// messages st_resv_message shows.
#pragma once

struct stock_row;

// Result codes of the reservation operations.
enum st_resv_code {
    ST_RESV_OK = 0,
    ST_RESV_STOCK_READ = 1,        // reading the stock record failed
    ST_RESV_BAD_PROJECT = 2,       // project code blank
    ST_RESV_BAD_ITEM = 3,          // stock key blank
    ST_RESV_BAD_QTY = 4,           // negative quantity
    ST_RESV_NO_BATCH_TRACK = 5,    // (callers' code)
    ST_RESV_NO_ITEM_TRACK = 6,     // the product is not tracked in the stock queue
    ST_RESV_CANCELLED = 7,         // the user abandoned
    ST_RESV_BAD_KEY = 8,           // another key than those offered
    ST_RESV_NO_LIFO_FIFO = 10,     // (callers' code)
    ST_RESV_NOT_ENOUGH_FREE = 11,  // not enough free stock for the whole quantity
    ST_RESV_NONE_TO_RELEASE = 12,  // release of a reservation that does not exist
    ST_RESV_NOT_ENOUGH_GOOD = 13,  // not enough inspected stock
    ST_RESV_NO_INSPECT = 14,       // uninspected stock may not be used
    ST_RESV_LAYER_SHORT = 100,     // the layer's free quantity is less than the increase
    ST_RESV_QUEUE_BUSY = 101,      // the queue table did not open or the layer is locked
    ST_RESV_NO_LAYER = 102,        // no such layer
    ST_RESV_RESERVE_BUSY = 103,    // a reservation table did not open, a row is locked or a write failed
    ST_RESV_NOT_AUTHORISED = 104,  // (callers' code)
    ST_RESV_NOT_INSTALLED = 105,   // project reservations are not in use
};

// Modes of st_resv_request.
constexpr int ST_RESV_SCREEN = 0;  // the project-batch view with the quantity as target
constexpr int ST_RESV_AUTO = 1;    // reserve over the layers automatically
constexpr int ST_RESV_ASK = 2;     // any other mode: the user chooses

// Sets the reservation of the layer of layer_key (28 characters: stock key
// and sequence) for project to qty (0 releases it). queue_handle is the
// caller's open stque.m handle, or -1 to open and close stque.m here; a
// caller's handle has its layer unlocked at the end. The layer is read
// with lock for the whole change and not waited for (101); the layer's
// free quantity, the reservation row, the product's total and the audit
// row change together in one transaction (joining the caller's), and a
// failed write gives 103 and keeps none of them. A lowered reservation
// brings the project's bill-of-materials commitments down to its new
// total on the product. 6 for a product not tracked in the queue (before
// anything is opened), 4 for a negative qty, 12 to release a reservation
// that does not exist, 100 when the increase is more than the layer has
// free, 102 for a missing layer.
int st_resv_reserve(int queue_handle, const char* layer_key, const char* project, double qty);
// st_resv_reserve with quantity 0.
int st_resv_release(int queue_handle, const char* layer_key, const char* project);

// Reserves qty of the product of stock_key (22 characters) for project
// over its layers: mode ST_RESV_SCREEN runs the project-batch view with
// qty as its target, ST_RESV_AUTO reserves automatically, any other mode
// lets the user choose ("manual_auto": F4 the view, F8 automatic, F1
// abandons with 7). A qty of 0 releases all the project's reservations of
// the product, after asking ("oktodeleteres") unless the mode is
// automatic. Loads the stock settings first; keeps the expiry settings
// (STEXPIRY, STWARNDAYS) for the layers. *reserved receives the quantity
// reserved. 2 for a blank project, 3 for a blank stock key, 4 for a
// negative qty, 1 when the stock record cannot be read, 6 when the product
// is not tracked in the queue.
int st_resv_request(const char* project, const char* stock_key, double qty, double* reserved, int mode);
// The automatic reservation: nothing changes when the project already
// holds exactly qty; otherwise its reservations of the product are
// released and the layers are taken in key order, inspected stock first;
// when that is not enough the user is asked whether uninspected stock may
// be used ("use_uninspected"; allowed only when the stock settings' inspect
// is 'W'). *reserved receives what is reserved. 11 when there is not
// enough free stock, 13 when not enough inspected stock (or the user
// declined), 14 when uninspected stock may not be used.
int st_resv_auto(const char* project, const char* stock_key, double qty, double* reserved);
// One pass over the product's layers in key order while *reserved is
// below qty: layers with quantity and free quantity above 0 that are not
// on hold (their totals noted), not expired and, in pass 1, not awaiting
// inspection, each reserved up to what is still wanted. The code of the
// first failed reservation, else 0.
int st_resv_from_layers(const char* project, const char* stock_key, double qty, double* reserved, int pass);
// Releases every reservation of the project on the product; the code of
// the last release (0 when there was none). *reserved is set to 0.
int st_resv_release_project(const char* project, const char* stock_key, double* reserved);

// The held, expired and uninspected free quantities the last pass of
// st_resv_from_layers passed over.
struct st_resv_skipped {
    double held = 0;
    double expired = 0;
    double uninspected = 0;
};
const st_resv_skipped& st_resv_last_skipped();

// Totals; *status is always set to 0 (it may be null).
// The project's reservation of the layer of layer_key, 0 when none.
double st_resv_qty(const char* project, const char* layer_key, int* status);
// The project's reservations of the product of stock_key.
double st_resv_project_qty(const char* stock_key, const char* project, int* status);
// All projects' reservations of a layer, and of a product.
double st_resv_layer_total(const char* layer_key, int* status);
double st_resv_item_total(const char* stock_key, int* status);
// The allocated quantities (stalloc.m) of a layer, and of a product.
double st_alloc_layer_total(const char* layer_key, int* status);
double st_alloc_item_total(const char* stock_key, int* status);

// 6 when the product is not tracked in the queue, 11 when it has no stock,
// else 0.
int st_resv_item_check(const stock_row& stock);

// Shows the message of a result code as a pop-up under the application of
// the reservations ("No message!!!" for a code without one); the caller's
// application context is kept.
void st_resv_message(int code);

// The quantity decimals of the product: its own, else STQTYDEC.
int st_resv_decimals(const stock_row& stock);
