#include "platform/base/numbers.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

double pellround(double value, int decimals, int mode) {
    if (!std::isfinite(value)) return 0.0;
    if (decimals > 15) decimals = 15;
    if (decimals < -15) decimals = -15;
    const double scale = std::pow(10.0, decimals);
    double x = value * scale;
    if (!std::isfinite(x)) return value;
    // Nudge by a few units in the last place so that 2.675 (held as
    // 2.67499999...) rounds as its decimal text reads.
    x += std::copysign(std::fabs(x) * 4 * DBL_EPSILON, x);
    double r = 0;
    switch (mode) {
        case 1: r = x < 0 ? std::floor(x) : std::ceil(x); break;
        case 2: r = std::trunc(x); break;
        default: r = std::round(x); break;  // halves away from zero
    }
    r /= scale;
    if (r == 0) r = 0;  // no negative zero
    return r;
}

bool amounts_equal(double a, double b) { return pellround(a - b, 9, 0) == 0; }

int numchk(std::string_view text, int decimals, double* out) {
    size_t i = 0, e = text.size();
    while (i < e && (text[i] == ' ' || text[i] == '\0')) ++i;
    while (e > i && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
    if (i == e) {
        if (out) *out = 0;
        return 0;
    }
    std::string s(text.substr(i, e - i));
    size_t p = 0;
    if (s[p] == '+' || s[p] == '-') ++p;
    size_t digits = 0, after = 0;
    bool point = false;
    for (; p < s.size(); ++p) {
        if (std::isdigit(static_cast<unsigned char>(s[p]))) {
            ++digits;
            if (point) ++after;
        } else if (s[p] == '.' && !point) {
            point = true;
        } else {
            return -1;
        }
    }
    if (digits == 0) return -1;
    if (decimals >= 0 && static_cast<int>(after) > decimals) return -2;
    if (out) *out = std::strtod(s.c_str(), nullptr);
    return 0;
}

double numval(std::string_view text) {
    double v = 0;
    return numchk(text, -1, &v) == 0 ? v : 0.0;
}

std::string encnum(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    const double r = pellround(value, decimals, 0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, r == 0 ? 0.0 : r);
    return buf;
}
