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
int bundle_back_order(opdet_row& bundle, int line_handle, const char* source_order, int source_bundle, bool move,
                      int& last_line);
