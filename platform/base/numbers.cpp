#include "platform/base/numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>

namespace {

// The rounding of pellround done on the shortest decimal text of a
// non-negative finite value: digits holds its significant digits (no
// leading zeros) and the value is 0.digits x 10^(point). The result is the
// double of the rounded text, or -1 when the text is exact at these
// decimals already (the value is then the text itself).
double round_decimal_text(std::string digits, int point, int decimals, int mode) {
    const long keep = static_cast<long>(point) + decimals;  // digits before the rounding position
    if (keep >= static_cast<long>(digits.size())) return -1;  // exact at these decimals already
    bool up = false;
    if (keep < 0) {
        up = mode == 1;  // below the first kept position: less than half a unit
    } else if (mode == 0) {
        up = digits[static_cast<size_t>(keep)] >= '5';
    } else if (mode == 1) {
        up = digits.find_first_not_of('0', static_cast<size_t>(keep)) != std::string::npos;
    }
    std::string kept = keep > 0 ? digits.substr(0, static_cast<size_t>(keep)) : std::string("0");
    if (up) {
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i - 1];
    }
    // kept counts units of 10^-decimals.
    const std::string text = kept + "e" + std::to_string(-decimals);
    double r = 0;
    std::from_chars(text.data(), text.data() + text.size(), r);
    return r;
}

}  // namespace

double pellround(double value, int decimals, int mode) {
    if (!std::isfinite(value)) return 0.0;
    if (decimals > 15) decimals = 15;
    if (decimals < -15) decimals = -15;
    if (value == 0) return 0.0;
    // The value is rounded as its shortest decimal text reads (2.675 is
    // 2.675, not the 2.67499999... that the double holds), so that an
    // exact or already rounded value never changes and a tie is a tie only
    // where the text has one, at any size. A double that needs all 17
    // digits is read to the 16 it holds: a product such as 3 x 1.115
    // (3.3449999999999998) is the tie 3.345 it stands for.
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    int significant = 0;
    for (const char* q = buf; q < res.ptr && *q != 'e'; ++q) significant += *q >= '0' && *q <= '9';
    if (significant > 16)
        res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 15);
    std::string digits;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    int exponent = 0;
    if (p < res.ptr) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    double r = round_decimal_text(digits, exponent + 1, decimals, mode);
    if (r < 0) {
        if (significant <= 16) return value;
        std::from_chars(buf, res.ptr, r);  // the 16-digit text is the value
    }
    if (r == 0) return 0.0;  // no negative zero
    return value < 0 ? -r : r;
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

std::string format_plain_number(const char* format, double value) {
    static const std::regex plain("%-?[0-9]{0,2}(\\.[0-9]{1,2})?[fF]");
    char out[64];
    if (format && std::regex_match(format, plain))
        std::snprintf(out, sizeof out, format, value);
    else
        std::snprintf(out, sizeof out, "%.2f", value);
    return out;
}
