// The printed text of a bound program variable, by the format the program
// gave when it bound it.
//
// Formats: "" prints the value as it is (a number in its shortest form);
// "S20", "U20", "L20", "D8", "Y1" print at most that many characters ("U"
// in upper case, "L" in lower case); "N12.2", "12.2" and "N12" print a
// number right-aligned in that width with those decimals; a printf
// conversion ("%-15.2f", "%6d", "%-20.20s") prints as printf would, with
// the value converted to the conversion's kind. A leading '-' (as in "-D8")
// is accepted and left-aligns. Not-a-number and infinity print as blanks.
#pragma once
#include <string>
#include <string_view>

#include "platform/base/form_fields.h"

// The text of value in format. A format that is none of the above prints
// the value as it is.
std::string print_format_value(const field_ref& value, std::string_view format);

// The same for a text already in hand.
std::string print_format_text(std::string_view text, std::string_view format);
