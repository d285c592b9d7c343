// Bundles on a back order made from an order (or on the order a quotation
// or standard order becomes): the bundle line is copied by the caller, its
// components here, allocated again for whole bundles against the free
// stock of the moment.
#pragma once

struct opdet_row;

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
// in full and no stock record is read.
int bundle_back_order(opdet_row& bundle, int line_handle, const char* source_order, int source_bundle, bool move,
                      int& last_line, bool stock = true);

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
