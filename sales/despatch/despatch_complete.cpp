// The completion of a despatch confirmation and the ship note.
#include "sales/despatch/despatch_internal.h"

// not built yet
void opdent_complete(opdent_state&) {}
// not built yet
bool opdent_drop_remainder(opdent_state&) { return false; }
// not built yet
bool opdent_ship_totals_entry(opdent_state&, bool) { return false; }
// not built yet
void opdent_ship_note(opdent_state&) {}
// not built yet
int opdent_b2b_line_unmarked(const opdet_row&) { return 0; }
