// Before a bundle is despatched: every product component's stock record
// must be on file and, when asked, the free stock of each component
// product must cover all the bundle's components of that product
// together (one bundle may hold the same product twice).
#pragma once

// Checks the bundle line (its 14-character key; warehouse and product of
// the bundle for the messages) of opdet.m: the despatched quantities in
// stock units of its components, added up per product in a work table
// "op%05.5da.t" in the directory of WORKDD that lives only for the call.
// A held stock record is waited for with "bstock_locked" (the clerk paces
// it). 0 when the bundle may be despatched; 1 when not, after
// "bcannot_despatch" with "bstock_missing", "btemp_file_error" or
// "bnot_enough_stock".
int bundle_stock_check(const char* line_key, const char* warehouse, const char* product, bool free_stock);

// Closes the tables of the check and drops its work table (path); the
// handles below 0 are passed over.
void bundle_stock_check_close(int line_handle, int work_handle, int stock_handle, const char* work_path);
