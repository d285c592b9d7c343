// Copying contract lines (all lines of a contract into a new one, or one
// line repeated over later periods) and turning a standard comment code
// into comment lines. Lines are written only through the line services of
// contract_records.h, each with its nominal coding in one transaction, and
// the running total follows every line written.
#pragma once

#include <string_view>

#include "common/purchasing/contracts/contract_records.h"

// A repeat period of the copy dialog: 'M' one month, 'D' days, 'W' weeks
// (count days or weeks per period).
struct contract_repeat_period {
    char unit = 0;
    int count = 0;
};

// "M" alone, or one or two digits (not 0) followed by D or W ("2W" reads
// as "02W"); the text is trimmed first. false for any other text.
bool contract_repeat_period_parse(std::string_view text, contract_repeat_period& out);
// The day a date moves to after copies periods (cumulative for days and
// weeks, by calendar months for 'M').
long contract_period_shift(long day, const contract_repeat_period& period, int copies);
// The day number months calendar months after day; a day the target month
// lacks becomes its last day (31 January + 1 = 28 or 29 February). Day 0
// (no date) or a day number out of range comes back unchanged.
long date_add_months(long day, int months);
// True when the first copy would start on or before the line's end date.
bool contract_copy_overlaps(const contract_line_terms& terms, const contract_repeat_period& period);

// Writes count copies of the line of slot_key after the last line of its
// contract and schedule date: quantity 0, complete 'N', dates moved on by
// the period, coded at price x max_qty. false after "copy_error_pq" (the
// line cannot be read) or "copy_error_nl"; copies written before stay.
bool contract_line_copy_write(const char* slot_key, const contract_header& header,
                              const contract_repeat_period& period, int count);
// The copy dialog of one line ("copy_contract_line"): period and count,
// their checks and the overlap question; copies on F9. True when copied.
bool contract_line_copy(const char* slot_key, const contract_header& header);

// Copies every line of source_contract to the contract of new_header under
// the same numbers, with quantity 0 and complete 'N', each coded at the
// source line's price x ordered quantity. false after "copy_error_nl"
// (lines copied before stay).
bool contract_lines_copy_all(const char* source_contract, const contract_header& new_header);
// The copy of a contract's lines as posched_entry asks for it: 0, or -1
// when a line could not be copied.
int contract_lines_copy_hook(const char* source, const char* target);

// Writes the comment lines of the comment code of line (its product): the
// supplier and user comment of the header's supplier and buyer (unless
// from_standard, the code chosen among the standard comments), else the
// standard comment. Each non-blank text becomes a comment line, the first
// under the line's own number (rewriting it when existing), the others
// under the numbers after it. A number already taken by another line is
// never overwritten: the expansion stops there with "comment_lines_taken".
// false after "standard_comm_missing", a refused number or a failed write.
bool contract_comment_expand(bool existing, bool from_standard, const contract_header& header,
                             const contract_line& line, const contract_line_terms& terms);
