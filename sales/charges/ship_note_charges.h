// The charge repository as the ship-note print needs it: the order's
// "DISC" entries, whether an entry's charge code is flagged for ship notes
// (split_discount 'y' of cgchcode.m), writing an entry back, the order's
// rows by entity and their erasure.
#pragma once

struct opdprint_cg_ops;

// The operations over cgrepos.m and cgchcode.m.
const opdprint_cg_ops* cg_ship_note_ops();
