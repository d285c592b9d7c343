// Browses of nominal posting codes and short codes for the screens that
// ask for a nominal code.
#pragma once

// The segment lengths (five) by which nl_code_browse tells complete codes
// and first segments; nl_code_browse_std sets them from NLCODESTR.
void nl_browse_segments_set(const int* lengths);
// The segment lengths (five) last set for the browse.
const int* nl_browse_segments();

// Browses the posting codes of the open nlmast.m handle. row (1192 bytes)
// holds the starting code and receives the chosen row. With select_length
// above 0 that many rows may be marked. The filters are their first
// characters: type 'D' shows complete codes only; direct 'D' shows only
// codes of direct posting 'Y' or 'G' (either case) and implies type 'D';
// status 'S' shows suspended codes too; prefix (up to 17 characters)
// keeps the codes whose first segment equals it. Codes the user group may
// not see are never shown. The key that ended the browse (9 chosen), also
// in fnkey. errcode: the status of the browse's last read.
int nl_code_browse(int handle, void* row, int select_length, const char* type_filter, const char* direct_filter,
                   const char* status_filter, const char* prefix);

// nl_code_browse with the segments of the standard code structure
// (NLCODESTR). True when a code was chosen with F9 (its row in row).
bool nl_code_browse_std(int handle, void* row, int select_length, const char* type_filter,
                        const char* direct_filter, const char* status_filter, const char* prefix);

// Browses the short codes of the open nlcode.m handle (rows of 340 bytes),
// each code once. row holds the starting code and receives the chosen row.
// The key that ended the browse (9 chosen), also in fnkey. errcode: the
// status of the browse's last read.
int short_code_browse(int handle, void* row);
