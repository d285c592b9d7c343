// The postcode in the address lines of documents: how the site's system
// key POSTCODE places the postcode of an address in its fourth line just
// before the address is shown or printed. Only the record in memory is
// changed, never the stored row.
#pragma once
#include <cstddef>

// Address line 4 (32 characters and a NUL) lies at this offset of both
// address layouts; the postcode of a customer-style record (module codes
// beginning with 'O') at 769, of a supplier-style record ('P' or 'C') at
// 505.
constexpr size_t ADDR_LINE4 = 156;
constexpr size_t ADDR_LINE_SIZE = 33;
constexpr size_t ADDR_POSTCODE_CUSTOMER = 769;
constexpr size_t ADDR_POSTCODE_SUPPLIER = 505;

// Rewrites address line 4 of record by the first letter of POSTCODE: 'C'
// line 4, a blank and the postcode right-aligned in the rest of the line
// (unchanged when no room is left); 'O' the postcode alone; 'L' the
// postcode appended after one blank. An empty line 4 takes the postcode
// alone whatever the mode. A module code that begins with another letter
// than 'O', 'P' or 'C' changes nothing and reads nothing. Afterwards syrec
// holds the POSTCODE row read. errcode: that of the read.
void addr_postcode_fmt(char* record, const char* module);

// Writes into line (at least 33 bytes) the line without trailing blanks,
// one blank and text without trailing blanks, cut to 32 characters and
// blank-padded to 32.
void addr_line_append(char* line, const char* text);
