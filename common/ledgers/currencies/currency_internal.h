// What the units of the currency library share and nobody else uses.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "common/ledgers/currencies/currency_records.h"

namespace currency_detail {

// True while the currency pair tables hold the currencies.
bool pair_family();

// The text of a fixed-width field (up to its NUL), and that text cut to n.
std::string text_of(const char* field, size_t width);
// "%-<n>.<n>s" of a text.
std::string padded(std::string_view text, size_t n);
// A code is blank when it compares equal to "".
bool blank(std::string_view text);
bool blank(const char* text);
// Equal as texts padded with blanks.
bool same(std::string_view a, std::string_view b);

// Key of a currency row of cencur.m ("     %-3.3s  "), of a type row
// ("        %-2.2s") and of a rate definition
// ("%-3.3s%02d%-3.3s%-2.2s").
std::string currency_key(std::string_view code);
std::string type_key(std::string_view type);
std::string definition_key(std::string_view first, int year, std::string_view second, std::string_view type);

// The default extension of a cencur.m row: zeros, indicators "N".
void ext_default(currency_ext& ext);
// Reads a cencur.m row by file number in slot (mode and key as FileRead)
// with the facts of its extension: read from cencure.m when that table is
// installed (a missing row reads as the default), else zeros. True when
// the base row was read; errcode as that read left it.
bool cencur_read_ext(int slot, char mode, int keyno, char* key, currency_rec* row, currency_ext* ext);
// The extension of the cencur.m row with that 10-character key.
void cencur_ext_of(int slot, std::string_view cencur_key, currency_ext* ext);

// Forgets the base currency, read once per process.
void base_currency_forget();

// Forget the caches of each unit (after the current company changed).
void currency_cache_forget();
void company_cache_forget();
void pair_caches_forget();

// The cencur.m key (11 bytes out) of the definition of A/B by its pair key
// in cencure.m in slot, A+B first, then B+A.
bool pair_definition_key_in(int slot, const char* a, const char* b, char* key);

// Reads a row of a pair table by its full key 1 in slot; true when found.
bool pair_table_read(int file, int slot, std::string_view key, void* row);

}  // namespace currency_detail
