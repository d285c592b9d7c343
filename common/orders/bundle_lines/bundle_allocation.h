// The allocation of a bundle's components for whole bundles: a bundle is
// supplied only when every component of it is, so the scarcest component
// decides how many bundles are short, and what the other components took
// beyond that is given back.
#pragma once

struct bundle_node;
struct opdet_row;
struct opdet_x;

// Mode bits of the bundle services beside the order modes of
// order_records.h: the stock runs (the release of back orders), the
// whole-order stock update within them, and a run that logs instead of
// asking.
constexpr int BUNDLE_MODE_STOCK_RUN = 0x100;
constexpr int BUNDLE_MODE_ORDER_UPDATE = 0x400;
constexpr int BUNDLE_MODE_RUN_LOG = 0x2000;

// True when the quantity is not within 1e-8 of 0.
bool bundle_qty_nonzero(double value);

// The whole-bundle pass: allocates on the component stock records for
// quantity bundles of the list, raising shortfall (whole bundles, from its
// value in) while a component's free stock cannot supply its share (only
// with back_orders), then gives back what components took for the short
// bundles. With full set, each node's quantity per bundle unit is worked
// out again from bundle_qty. Each stock record is read with lock (held
// records waited for as the stock services wait), rewritten and let go
// before the next. False when a stock record could not be read or
// rewritten (errcode holds the status; the nodes done so far keep their
// allocations for bundle_release_allocations).
bool bundle_shortfall(double& shortfall, double quantity, double bundle_qty, bundle_node* head, bool back_orders,
                      bool full, int mode);

// The shortfall bundle_shortfall would come to from shortfall, counted
// without writing or locking anything (the stock records read as they
// stand); the nodes are left as they were. False when a stock record could
// not be read (errcode holds the status).
bool bundle_shortfall_count(double& shortfall, double quantity, double bundle_qty, bundle_node* head,
                            bool back_orders, bool full, int mode);

// Allocates the components of the list for the bundle line: the quantity
// to process by mode (ordered for standard orders, quotations; allocated
// less quantity_base in order mode; ordered less the base in the stock
// runs; despatched less the base otherwise). With a shortfall and ask set,
// "short_fall" shows the quantity and what can be supplied; any key but
// F9 refuses. The bundle line's allocated (or despatched) quantity falls
// by the shortfall. Where back orders are picked by line
// (bundle_back_pick_lines), an order-mode shortfall asks "pick_qty" (with
// ask; without it the components keep their own, mode 1): F8 no
// back-order pick quantity (mode 0, the bundle's extension's pick
// quantities 0), F9 the whole shortfall (mode 2, the extension's pick
// quantity the ordered less the allocated quantity), any other key mode 1;
// accepted without a shortfall it is mode 1. back_pick_mode receives the
// mode (0 elsewhere). The shortfall is counted and asked before anything
// is allocated, so that the question waits with no write held; stock taken
// by another user meanwhile asks again after the allocation. -1 accepted,
// 0 refused (anything allocated, after a question asked again, stays for
// the caller to release), 1 a stock record failed.
int bundle_allocate_components(int mode, bool back_orders, bundle_node* head, opdet_row& bundle,
                               double quantity_base, bool full, bool ask, int* back_pick_mode,
                               opdet_x* bundle_x = nullptr);

// True when back orders are picked by line: DA0609 with OPBACKPICK
// "LINES".
bool bundle_back_pick_lines();

// Takes the allocation of every product node back from its stock record
// and sets it to 0. False when a record failed (errcode).
bool bundle_release_allocations(bundle_node* head);

// The stock-unit form of a selling-unit quantity of the line (its factor,
// operator and stock quantity decimals; a factor of 0 counts as 1, an
// operator other than '/' as '*').
double bundle_line_stock_qty(const opdet_row& line, double selling_qty);

// The release run's hold on a bundle (OPRELLOCK tries): every product
// component's stock record (read through line_handle from the bundle
// line) is locked through the stock table of slot 2, each read up to
// tries times, five lock pauses apart. When one stays held, every lock of
// the stock table is given back, "bundle_locked" with its key goes to the
// run log (log set) or is shown, and false is answered: the bundle stays
// as it was. reads (optional) receives the number of reads made.
bool bundle_lock_components(int line_handle, const opdet_row& bundle, int tries, bool log, int* reads = nullptr);
