// What the units of the location split share: the keys of its tables and
// the locked read of a location row with its wait.
#pragma once

#include <string>

#include "purchasing/location_split/location_split.h"

struct polocros_row;
struct polocrec_row;

// The allocation row key of a receipt line's entry: receipt (6), location
// (10), receipt line (6), sequence "%04d".
std::string poxloc_receipt_row_key(const char* receipt, const char* location, const char* receipt_line,
                                   int sequence);

// The location row of key 1 (kind, document number of 10, line of 4) read
// with lock through the split's slot; while another user holds it the
// clerk is told ("file_row_locked") and the read repeats. True when read.
bool poxloc_location_locked(char kind, const char* doc_number, const char* doc_line, polocros_row& row);
// The same, by the 15 characters of key 1 at key.
bool poxloc_location_locked(const char* key, polocros_row& row);

// The allocation row of the receipt line for the entry, read with lock
// when lock is set (with the same wait); true when it exists and belongs
// to the receipt.
bool poxloc_receipt_row(const poxloc_context& ctx, const poxloc_entry& e, bool lock, polocrec_row& row);

// Handle slot of the split's reads and writes.
constexpr int POXLOC_SLOT = 2;

// An amount of the split as its screen and print give it: "%22.*f".
std::string poxloc_amount(double value, int decimals);

// Tells the clerk that a write of the split failed (with its status).
void poxloc_write_failed(const char* table);
