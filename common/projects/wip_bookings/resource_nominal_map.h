// The nominal code of a resource's postings, built from its integration
// codes: each names an integration group whose selectors pick resource
// values and whose patterns lay the details of those values into a code.
#pragma once

// Maps resource, project and expense code to a nominal code (18 bytes).
// 1 to 5: the position of the integration code that gave it; 0 nothing
// mapped; -1 resource, -2 project, -10 expense code not on file; -3 the
// resource is not allowed for the project; -4 an integration group not on
// file; -5 every integration code blank; -6 the code does not fit
// NLCODESTR; -7 the code is suspended; -9 not on file under RLPOSTMISS.
// Message flags: bit 0 shows each message as a pop-up, bit 1 logs it.
int rl_nl_code_map(const char* resource, const char* project, const char* expense, char* nominal, int flags);
