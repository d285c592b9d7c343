// The on-close table and the close-all routine that programs call before
// they finish.
#pragma once

using onclose_handler = void (*)();

// Number of slots of the on-close table.
constexpr int ONCLOSE_SLOTS = 16;

// With register_flag set, stores handler in the lowest free slot of the
// process's on-close table; when all 16 are taken the program ends through
// aborterr with the text of "onclose_too_many". With register_flag clear,
// empties the slot that holds handler (the lowest one when it was
// registered twice); nothing when none holds it. errcode is not touched.
void onclose_handler_register(int register_flag, onclose_handler handler);

// Runs every handler of the on-close table in slot order, empties the
// table, then closes every open table of the database runtime
// (dbi_close(-1, 0)). Returns the status of that close, also left in
// errcode.
int close_all_tables();
