// Bundles on a back order made from an order (or on the order a quotation
// or standard order becomes): the bundle line is copied by the caller, its
// components here, allocated again for whole bundles against the free
// stock of the moment.
#pragma once
#include <map>

struct opdet_row;
struct ophead_row;
struct decimals_block;

// What a back order of a bundle keeps besides the component lines: the
// demand step of order entry for each product component (with the new
// order's required date), the EC trade statistics of the lines copied
// from their source lines, the value of the lines added to value, and
// each line's original-order link where the order keeps original-order
// records.
struct bundle_back_order_args {
    const ophead_row* header = nullptr;     // the order the components go to
    int demand_period = 0;                  // demand bucket index (1 to 13)
    char demand_answer = 0;                 // preset answer of the demand question
    // Answers of the demand question ('U' or 'N') the clerk gave before the
    // writes began, by line number; a component not in it is asked as
    // demand_answer says.
    const std::map<int, char>* demand_answers = nullptr;
    const long* period_dates = nullptr;
    int qty_decimals = 2;
    const decimals_block* decimals = nullptr;
    bool ec_stats = false;
    double* value = nullptr;
    bool original_orders = false;
};

// The original-order link of a component line on a back order (mode 4
// add), kept by the original-order records' service: 0 done, else a
// status. With none registered an order that keeps original-order records
// does not take bundles onto a back order ("oo_not_available").
using bundle_original_link_fn = int (*)(const opdet_row& line, int mode);
void bundle_set_original_link(bundle_original_link_fn fn);

// The components of the source bundle line (line source_bundle of order
// source_order) copied (move false) or moved (true: erased from the
// source) under the order number of bundle, the bundle line as the caller
// will write it. The components are allocated for whole bundles (back
// orders allowed when OPBACKORD is YES); the bundle line's allocated
// quantity becomes what the scarcest component allows; each short
// component is state 'B' and its stock record's back-order quantity
// takes its outstanding quantity (a held stock record is waited for a
// second at a time, about a minute at most). last_line receives the
// number of the last component. The number of component lines that are
// back orders; -1 when a read or write failed (errcode; a pop-up with the
// status was not shown: the caller's failure handling reports it).
// Without stock control (stock false) product components are allocated
// in full and no stock record is read. With DA0514 or DA0619 each line's
// history row goes with it (copied under the new order; the source's
// erased when moved); a moved line's legal-paper row is erased. With args
// the demand, EC statistics, value and original-order links of
// bundle_back_order_args are kept as well; the stock record of a product
// component is rewritten after its back orders were added whether the
// demand step rewrote it or not.
int bundle_back_order(opdet_row& bundle, int line_handle, const char* source_order, int source_bundle, bool move,
                      int& last_line, bool stock = true, const bundle_back_order_args* args = nullptr);

struct oi_release_bundle_args;
// The release of a forward order hands its bundle lines here: the
// components are allocated for whole bundles against free stock (back
// orders only with the release's back-order option), each component line
// and the bundle line take their allocation and state ('B' when short,
// counted in the release's back-order count) and are rewritten; the
// stock records' back orders take the short bundles' components. The
// order-line handle is left on the bundle line, so that the release goes
// on with its components. 0 done; -1 when a read or write failed
// (errcode).
int bundle_forward_release(const opdet_row& bundle, const oi_release_bundle_args& args);
