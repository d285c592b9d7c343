// Small reads shared by the screens of charge-scheme maintenance.
#pragma once
#include <string>

// True when file has a row whose key keyno is key (compared over the
// key's length, trailing blanks ignored).
bool maint_row_exists(int file, int keyno, const std::string& key);
// True when code is one of the units of stunitd.m.
bool maint_unit_exists(const std::string& code);
// True when code is a currency of cencur.m.
bool maint_currency_exists(const std::string& code);
// A code that goes into criteria: no quote, bar, bracket or blank.
bool maint_plain_code(const std::string& code);
// A unit or currency written unquoted: plain, and not one of the words the
// expressions read as operators.
bool maint_plain_word(const std::string& code);
// The text of a fixed field, trailing blanks and NULs dropped.
std::string maint_text(const char* field, size_t width);
template <size_t N>
std::string maint_text(const char (&field)[N]) {
    return maint_text(field, N);
}
// True when a stock record of the product (20 characters) exists.
bool maint_product_exists(const std::string& product);
