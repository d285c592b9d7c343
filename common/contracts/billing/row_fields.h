// Reading and writing the fields of a packed contract-billing row: a text
// of a width (trailing blanks dropped), a double and a day number at an
// offset. The row layouts themselves stand in
// data/tables/contract_billing.tbl.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/strings.h"

inline std::string rb_text(const char* row, int offset, int width) {
    return std::string(rtrim(field_text(row + offset, width)));
}
inline double rb_number(const char* row, int offset) {
    double value = 0;
    std::memcpy(&value, row + offset, sizeof value);
    return value;
}
inline long rb_day(const char* row, int offset) {
    int32_t value = 0;
    std::memcpy(&value, row + offset, sizeof value);
    return value;
}
// The text blank-padded to width and ended by its NUL at offset + width.
inline void rb_put_text(char* row, int offset, int width, const char* text) {
    std::snprintf(row + offset, static_cast<size_t>(width) + 1, "%-*.*s", width, width, text ? text : "");
}
inline void rb_put_number(char* row, int offset, double value) { std::memcpy(row + offset, &value, sizeof value); }
inline void rb_put_day(char* row, int offset, long day) {
    const int32_t value = static_cast<int32_t>(day);
    std::memcpy(row + offset, &value, sizeof value);
}
// Codes compare apart from trailing blanks.
inline bool rb_same_code(const char* a, const char* b) {
    return rtrim(a ? a : "") == rtrim(b ? b : "");
}
