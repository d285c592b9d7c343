// The pick option that sales order entry hands to the picking list it
// starts: whether the clerk chose the picking list from the finish menu
// that offered the instant despatch-note keys.
#pragma once

// True when the clerk chose the picking list from the finish menu that
// offered the instant despatch-note keys. errcode untouched.
bool opord_pick_option_set();
// Forgets the choice: opord_pick_option_set answers false until order
// entry offers the keys again. errcode untouched.
void opord_pick_option_clear();
