// Rows of the contract-billing tables as the tests write them: a row of
// its length that begins with its key, with texts, numbers and day
// numbers put at their places.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

inline std::string row_of(int length, const std::string& key) {
    std::string r(static_cast<size_t>(length), '\0');
    std::memcpy(r.data(), key.data(), key.size());
    return r;
}
inline void put_text(std::string& r, int offset, const char* text) {
    std::memcpy(r.data() + offset, text, std::strlen(text));
}
inline void put_double(std::string& r, int offset, double v) { std::memcpy(r.data() + offset, &v, sizeof v); }
inline void put_day(std::string& r, int offset, int32_t v) { std::memcpy(r.data() + offset, &v, sizeof v); }
