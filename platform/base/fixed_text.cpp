#include "platform/base/fixed_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// A text of n bytes at text, padded with blanks to width (before it, or
// after it when left), written as snprintf writes its result.
int put_padded(char* out, size_t size, const char* text, size_t n, int width, bool left) {
    const size_t pad = width > 0 && static_cast<size_t>(width) > n ? static_cast<size_t>(width) - n : 0;
    const size_t whole = n + pad;
    if (size == 0) return static_cast<int>(whole);
    const size_t room = size - 1;
    size_t at = 0;
    auto put = [&](const char* from, size_t count, bool blanks) {
        const size_t take = std::min(count, room - at);
        if (blanks) std::memset(out + at, ' ', take);
        else std::memcpy(out + at, from, take);
        at += take;
    };
    if (!left) put(nullptr, pad, true);
    put(text, n, false);
    if (left) put(nullptr, pad, true);
    out[at] = '\0';
    return static_cast<int>(whole);
}

}  // namespace

int fixed_real(char* out, size_t size, double value, int width, int decimals, bool left) {
    char digits[400];
    const auto r = decimals >= 0 && decimals <= 40
                       ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals)
                       : std::to_chars_result{nullptr, std::errc::value_too_large};
    if (r.ec != std::errc()) {
        // Past what the buffer holds (a value near the largest double at
        // many decimals): the library's own text.
        return left ? std::snprintf(out, size, "%-*.*f", width, decimals, value)
                    : std::snprintf(out, size, "%*.*f", width, decimals, value);
    }
    return put_padded(out, size, digits, static_cast<size_t>(r.ptr - digits), width, left);
}

int fixed_int(char* out, size_t size, long long n, int width, bool left) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    return put_padded(out, size, digits, static_cast<size_t>(r.ptr - digits), width, left);
}

int fixed_field(char* out, size_t size, std::string_view text, int width) {
    const size_t limit = std::min(text.size(), static_cast<size_t>(std::max(width, 0)));
    const void* nul = std::memchr(text.data(), '\0', limit);
    const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text.data()) : limit;
    return put_padded(out, size, text.data(), n, width, true);
}
