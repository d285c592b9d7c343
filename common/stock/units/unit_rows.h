// The unit library's own reads of the unit and conversion tables and its
// working storage, shared by the files of common/units.
#pragma once
#include <string_view>

#include "common/stock/units/unit_records.h"
#include "tables/units.h"

// The code as it is looked up: without a leading '*' (then at most the 5
// characters after it), at most 6 characters, trailing blanks removed.
std::string_view unit_lookup_code(const char* code);
// True for a blank code.
bool unit_blank(const char* code);
// True for the code "*value" of lines kept by value.
bool unit_is_value(const char* code);
// True when the two codes agree on their first 6 characters.
bool unit_same(const char* a, const char* b);

// The working conversion row of the library.
struct unit_conversion {
    double factor = 1;
    char op[2] = {'*', 0};
    double from_to_break = 0;
    double to_from_break = 0;
};
unit_conversion& unit_work();
void unit_work_set(double factor, char op);

// Reads the general conversion row of stunitc.m whose key is
// "%-6.6s%-6.6s%-1.1s" of from, to and type (blank for the ordinary
// conversion) into row, through the unit tables' shared handle: true when
// found. errcode: the status of the read.
bool unit_conv_row_read(std::string_view from, std::string_view to, char type, stunitc_row& row);

// Looks up the conversion from the unit of the from row to that of the to
// row (blank method): equal units convert 1:1; otherwise the row of
// stunitc.m, whose factor, method and breaks go to the working conversion.
// A missing row shows "unit_conv_missing" (from, to), a row with an
// unknown method "invalid_method"; both give 0. -1 when converted.
int unit_conversion_find(const stunitd_row& from, const stunitd_row& to);
