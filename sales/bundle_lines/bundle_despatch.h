// The despatch of a bundle: its components issued from the stock queue in
// full, their costs rolled up to the bundle line, all in one transaction.
#pragma once

struct opdent_line_run;
struct opdet_row;
struct opdet_x;

// Despatches the bundle line (its allocated quantity) with its component
// lines, each for its share (component ordered ÷ bundle ordered) issued
// from the stock queue and costed (where costs follow the warehouse,
// DA0398, from its cost source in its currency, converted into the
// customer's); components and bundle become 'D' when
// wholly despatched, else 'P'; the bundle's unit cost is the sum of its
// components' per bundle unit. A component the queue cannot issue in full
// shows "must_fully_despatch" on screen (F1 gives the bundle up, another
// key tries the rest again) and refuses the bundle at once without one;
// a component whose share comes to nothing in its stock unit while it
// holds a quantity refuses the bundle too ("bundle_nothing_despatched").
// All of it commits together or not at all. The number of lines
// despatched (the bundle and its components); 0 when the bundle is left
// as it was; -1 when a write failed (reported).
int bundle_despatch(opdent_line_run& run, opdet_row& bundle, opdet_x& bundle_x, bool on_screen);
