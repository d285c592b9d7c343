/*
 * Builds and takes apart nominal keys by fixed character positions, so packing and unpacking must
 * keep to the same offsets.
 */
#include "records/tables/nominal_keys.h"

#include <cstdio>
#include <cstring>

#include "platform/base/strings.h"

int nltran_key1_pack(char* key, const void* row) {
    const char* r = static_cast<const char*>(row);
    // The precision cuts each field at its width and the width pads it, which gives 2 + 16 + 2 =
    // 20 characters.
    return std::snprintf(key, 21, "%*.*s%*.*s%*.*s", 2, 2, r + 21, 16, 16, r + 3, 2, 2, r);
}

void nltran_key1_unpack(const char* key, void* row) {
    char* r = static_cast<char*>(row);
    const std::string_view k(key, strnlen(key, 20));
    s_cpsubstr(r + 21, 3, k, 0, 2);
    s_cpsubstr(r + 3, 17, k, 2, 16);
    s_cpsubstr(r, 3, k, 18, 2);
}

void nlcode_key_split(const char* code, char* fields) {
    const std::string_view c(code, strnlen(code, 10));
    s_cpsubstr(fields, 11, c, 0, 10);
    s_cpsubstr(fields + 11, 5, c, 2, 4);
}
