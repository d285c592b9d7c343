// The bin unit's own helpers, shared by its check, browse and maintenance
// screens: keys, status texts, the zone rows of DA0771 and the interface
// bin of the organisation units.
#pragma once
#include <string>

#include "tables/stock_bins.h"

constexpr int BIN_KEY_LENGTH = 12;  // warehouse (2) and bin number (10)

// The stkbin.m key "%-2.2s%-10.10s" into out (BIN_KEY_LENGTH + 1 bytes).
void bin_row_key(char* out, const char* warehouse, const char* bin);
// The bin number of a row, without trailing blanks.
std::string bin_row_number(const stkbin_row& row);
// The text of a status letter padded to 9 ("active", "empty", "full"; 9
// blanks for any other letter), in the current application's texts.
std::string bin_status_text(char status);
// A row as a new bin starts: status 'E', every text blank, volume 0, the
// reserved text spaces; warehouse and bin number kept.
void bin_row_defaults(stkbin_row& row);

// The zone row of the bin (DA0771): written new (with empty priority and
// zone keys) or rewritten with the priority, zone and their keys of row;
// erased. Each the status of the last table call (0 or more is success).
int bin_zone_row_write(const stkbin_row& row);
int bin_zone_row_save(const stkbin_row& row, const char* zone);
int bin_zone_row_erase(const stkbin_row& row);
// The zone of the bin's zone row into zone (7 bytes); false when the bin
// has none.
bool bin_zone_row_read(const stkbin_row& row, char* zone);

// The warehouse's interface bin (oupwhb.m): true when the warehouse has a
// row, bin (11 bytes) then receives its bin (blank: none).
bool bin_interface_read(const char* warehouse, char* bin);
// Moves the warehouse's interface row so that it names the bin (on set)
// or no bin (off). The status of the last table call.
int bin_interface_set(const char* warehouse, const char* bin, bool on);
