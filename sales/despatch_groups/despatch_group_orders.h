// The despatch orders of a despatch group: the group's listed lines moved
// out of each source order into a despatch order of its own (through the
// back-order run in its despatch-group mode), the confirmation of those
// despatch orders through despatch confirmation, and the group's orders
// handed to the picking-list run.
#pragma once

struct oppick_run;

// Collects the group's lines into a work file "op%05.5dg.t" (WORKDD),
// records the group's orders in opdespo.m and makes the despatch orders
// (dg_split_orders). pass_through goes to the back-order run as its hold
// flag; status (2 bytes) receives the group status the split leaves. -1
// when the group held at least one order, else 0 (no work is left
// behind either way).
int dg_make_despatch_orders(const char* group, int detail_handle, int despo_handle, int pass_through, char* status);
// One despatch order per opdespo.m row of the group whose despatch order
// is still blank: each source order, read with lock, goes through the
// back-order run and the row takes the number made (or is erased when
// none was), each order in a transaction of its own, so that an order is
// moved wholly or not at all. status becomes 'P', or 'A' while a source
// order stays at '5' or below. The number of despatch orders made.
int dg_split_orders(const char* group, int despo_handle, int pass_through, const char* work_file, char* status);
// Confirms each despatch order of the group through despatch confirmation
// in mode "N" (dg_confirm_transfers: only those whose header is a transfer
// 'T' at status 'D'). The number of orders passed to it.
int dg_confirm_all(const char* group, int despo_handle);
int dg_confirm_transfers(const char* group, int despo_handle);

// The despatch orders of the group r.group put into the batch of a
// picking-list run: their count, 0 when the group has none.
int dg_pick_group_orders(oppick_run& r);
