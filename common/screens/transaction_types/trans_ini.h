// The transaction types file trans.ini of the company's common files
// directory (CEFILESDD): one section "[%3s]" per short name, holding lines
// KEY="value". A missing file is created empty.
#pragma once

// -1 when the short name is blank or the file holds its section, else 0;
// with show set a missing section also pops up "shortname_not_found".
// module is the caller's module code ("SL", "IE"). errcode unchanged.
int trans_ini_method(const char* short_name, const char* module, int show);
// The value of key in the short name's section (the last line of the key
// counts), or deflt when the section or the key is missing. The result
// lives in a buffer of this unit until the next call. errcode unchanged.
const char* trans_ini_value(const char* short_name, const char* key, const char* deflt);
// Browses the types (short name and description). True when the user chose
// one with F9: its short name is then copied into short_name (4 bytes).
// fnkey holds the key that ended the browse, 0 when there was nothing to
// show ("no_recs"). errcode unchanged.
bool trans_ini_browse(char* short_name);
