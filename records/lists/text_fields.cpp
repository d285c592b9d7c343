#include "records/lists/text_fields.h"

#include <cmath>
#include <cstring>

#include "platform/base/numbers.h"

int text_is_blank(const char* text) {
    if (!text) return -1;
    for (const char* p = text; *p; ++p)
        if (*p != ' ') return 0;
    return -1;
}

char* text_rtrim(char* text) {
    if (!text) return text;
    for (size_t n = std::strlen(text); n > 0; --n) {
        if (text[n - 1] != ' ') {
            text[n] = '\0';
            break;
        }
    }
    return text;
}

char* text_pad(char* text, int size) {
    if (!text || size < 1) return text;
    const size_t width = static_cast<size_t>(size) - 1;
    const size_t n = strnlen(text, width);
    std::memset(text + n, ' ', width - n);
    text[width] = '\0';
    return text;
}

int text_decimals_ok(const char* text, int decimals) {
    const double value = numval(text ? text : "");
    if (value == 0.0) return -1;
    const double scaled = value * std::pow(10.0, decimals);
    if (!std::isfinite(scaled)) return 0;
    // A value such as 1.23 is held in binary just off its decimal text, so
    // 1.23 x 100 is not exactly 123: a difference within the precision of a
    // double is not a decimal place.
    const double fraction = std::fabs(scaled - std::nearbyint(scaled));
    return fraction <= 1e-9 * std::fmax(1.0, std::fabs(scaled)) ? -1 : 0;
}
