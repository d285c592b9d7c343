// Who a document is from: the company's name and address that heads the
// documents sent to suppliers and the prints the warehouse reads, from the
// system keys COMPADDR1 (the name) to COMPADDR6.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/print/print.h"

// The six lines, each without trailing blanks and cut to 32 characters; a
// missing key is an empty line. errcode is kept.
std::array<std::string, 6> company_address_lines();

// The lines as the fields of a print section: name[1] to name[6].
std::vector<print_pair> company_address_fields(const char* name);
