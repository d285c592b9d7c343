#include "platform/base/numbers.h"
#include "platform/base/decimal_exact.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>
#include <cstdint>
#include <string>
#include <vector>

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

// The decimal a double stands for, as pellround reads it: its shortest
// text, or the 16 significant digits it holds where the shortest needs 17.
// digits holds the significant digits of the size (no leading or trailing
// zeros; "0" for zero) and the value is 0.digits x 10^point. The result
// is the number of significant digits of the shortest text.
int decimal_of(double value, std::string& digits, int& point) {
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    int significant = 0;
    for (const char* q = buf; q < res.ptr && *q != 'e'; ++q) significant += *q >= '0' && *q <= '9';
    if (significant > 16)
        res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 15);
    digits.clear();
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    int exponent = 0;
    if (p < res.ptr) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    point = exponent + 1;
    return significant;
}

// A non-negative integer of any size, for the exact value of a chain of
// decimal products and quotients: 32-bit limbs, least significant first,
// no leading zero limbs (zero is empty).
struct big_number {
    std::vector<uint32_t> limbs;

    bool zero() const { return limbs.empty(); }
    void trim() {
        while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
    }
    void multiply_small(uint32_t by, uint32_t add = 0) {
        uint64_t carry = add;
        for (uint32_t& limb : limbs) {
            const uint64_t v = static_cast<uint64_t>(limb) * by + carry;
            limb = static_cast<uint32_t>(v);
            carry = v >> 32;
        }
        if (carry) limbs.push_back(static_cast<uint32_t>(carry));
        trim();
    }
    void multiply_pow10(int n) {
        for (; n >= 9; n -= 9) multiply_small(1000000000u);
        static const uint32_t small[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        if (n > 0) multiply_small(small[n]);
    }
    static big_number of_digits(const std::string& digits) {
        big_number b;
        for (const char c : digits) {
            if (b.zero()) b.limbs.push_back(0);
            b.multiply_small(10, static_cast<uint32_t>(c - '0'));
        }
        b.trim();
        return b;
    }
    big_number times(const big_number& other) const {
        big_number r;
        if (zero() || other.zero()) return r;
        r.limbs.assign(limbs.size() + other.limbs.size(), 0);
        for (size_t i = 0; i < limbs.size(); ++i) {
            uint64_t carry = 0;
            for (size_t j = 0; j < other.limbs.size(); ++j) {
                const uint64_t v = static_cast<uint64_t>(limbs[i]) * other.limbs[j] + r.limbs[i + j] + carry;
                r.limbs[i + j] = static_cast<uint32_t>(v);
                carry = v >> 32;
            }
            r.limbs[i + other.limbs.size()] = static_cast<uint32_t>(carry);
        }
        r.trim();
        return r;
    }
    int compare(const big_number& other) const {
        if (limbs.size() != other.limbs.size()) return limbs.size() < other.limbs.size() ? -1 : 1;
        for (size_t i = limbs.size(); i-- > 0;)
            if (limbs[i] != other.limbs[i]) return limbs[i] < other.limbs[i] ? -1 : 1;
        return 0;
    }
    void subtract(const big_number& other) {  // other <= *this
        int64_t borrow = 0;
        for (size_t i = 0; i < limbs.size(); ++i) {
            int64_t v = static_cast<int64_t>(limbs[i]) - borrow - (i < other.limbs.size() ? other.limbs[i] : 0);
            borrow = v < 0;
            if (v < 0) v += int64_t{1} << 32;
            limbs[i] = static_cast<uint32_t>(v);
        }
        trim();
    }
    size_t bits() const {
        if (zero()) return 0;
        size_t n = (limbs.size() - 1) * 32;
        for (uint32_t top = limbs.back(); top; top >>= 1) ++n;
        return n;
    }
    bool bit(size_t i) const { return (limbs[i / 32] >> (i % 32)) & 1u; }
    void double_plus(bool add) {
        uint32_t carry = add;
        for (uint32_t& limb : limbs) {
            const uint32_t next = limb >> 31;
            limb = (limb << 1) | carry;
            carry = next;
        }
        if (carry) limbs.push_back(carry);
    }
    // *this / divisor (not zero) into quotient; *this becomes the remainder.
    big_number divide(const big_number& divisor) {
        big_number quotient, remainder;
        quotient.limbs.assign(limbs.size(), 0);
        for (size_t i = bits(); i-- > 0;) {
            remainder.double_plus(bit(i));
            if (remainder.compare(divisor) >= 0) {
                remainder.subtract(divisor);
                quotient.limbs[i / 32] |= 1u << (i % 32);
            }
        }
        quotient.trim();
        *this = remainder;
        return quotient;
    }
    std::string text() const {
        if (zero()) return "0";
        big_number rest = *this;
        std::string out;
        while (!rest.zero()) {
            uint64_t remainder = 0;
            for (size_t i = rest.limbs.size(); i-- > 0;) {
                const uint64_t v = (remainder << 32) | rest.limbs[i];
                rest.limbs[i] = static_cast<uint32_t>(v / 10);
                remainder = v % 10;
            }
            rest.trim();
            out.insert(out.begin(), static_cast<char>('0' + remainder));
        }
        return out;
    }
};

}  // namespace

double pellround(double value, int decimals, int mode) {
    if (!std::isfinite(value)) return 0.0;
    if (decimals > 15) decimals = 15;
    if (decimals < -15) decimals = -15;
    if (value == 0) return 0.0;
    if (decimals >= 0) {
        // Most values are already exact at their decimals (a price, a
        // quantity): when the whole number n of units reads back as the
        // value itself, the value is the double nearest n x 10^-decimals,
        // so its shortest text has no more decimals and it stays as it is.
        static constexpr double kTens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double units = std::nearbyint(value * kTens[decimals]);
        if (std::fabs(units) < 9007199254740992.0 && units / kTens[decimals] == value) return value;
    }
    // The value is rounded as its shortest decimal text reads (2.675 is
    // 2.675, not the 2.67499999... that the double holds), so that an
    // exact or already rounded value never changes and a tie is a tie only
    // where the text has one, at any size. A double that needs all 17
    // digits is read to the 16 it holds: a product such as 3 x 1.115
    // (3.3449999999999998) is the tie 3.345 it stands for.
    std::string digits;
    int point = 0;
    const int significant = decimal_of(value, digits, point);
    double r = round_decimal_text(digits, point, decimals, mode);
    if (r < 0) {
        if (significant <= 16) return value;
        // The 16-digit text is the value.
        const std::string text = "0." + digits + "e" + std::to_string(point);
        std::from_chars(text.data(), text.data() + text.size(), r);
    }
    if (r == 0) return 0.0;  // no negative zero
    return value < 0 ? -r : r;
}

double pellround_exact(double value, const decimal_step* steps, int count, int decimals, int mode) {
    if (!std::isfinite(value)) return 0.0;
    if (decimals > 15) decimals = 15;
    if (decimals < -15) decimals = -15;
    // The exact value is numerator / denominator x 10^scale, each number
    // read as the decimal it was typed as.
    std::string digits;
    int point = 0;
    decimal_of(value, digits, point);
    big_number numerator = big_number::of_digits(digits), denominator = big_number::of_digits("1");
    long scale = point - static_cast<long>(digits.size());
    bool negative = value < 0;
    for (int i = 0; i < count; ++i) {
        const double by = steps[i].by;
        if (!std::isfinite(by)) return 0.0;
        decimal_of(by, digits, point);
        const big_number factor = big_number::of_digits(digits);
        const long factor_scale = point - static_cast<long>(digits.size());
        negative = negative != (by < 0);
        if (steps[i].op == '*') {
            numerator = numerator.times(factor);
            scale += factor_scale;
        } else {
            if (factor.zero()) return 0.0;
            denominator = denominator.times(factor);
            scale -= factor_scale;
        }
    }
    if (numerator.zero()) return 0.0;
    // Units of 10^-decimals: numerator x 10^(scale + decimals) / denominator.
    const long shift = scale + decimals;
    if (shift > 400 || shift < -400) {
        // Beyond what a double holds, or far below a unit: the double's own
        // product, which pellround makes 0 when it overflowed.
        double plain = value;
        for (int i = 0; i < count; ++i) plain = steps[i].op == '*' ? plain * steps[i].by : plain / steps[i].by;
        return pellround(plain, decimals, mode);
    }
    if (shift >= 0)
        numerator.multiply_pow10(static_cast<int>(shift));
    else
        denominator.multiply_pow10(static_cast<int>(-shift));
    big_number units = numerator.divide(denominator);  // numerator holds the remainder now
    bool up = false;
    if (mode == 0) {
        numerator.double_plus(false);
        up = numerator.compare(denominator) >= 0;
    } else if (mode == 1) {
        up = !numerator.zero();
    }
    if (up) {
        if (units.zero()) units.limbs.push_back(0);
        units.multiply_small(1, 1);
    }
    if (units.zero()) return 0.0;
    const std::string text = units.text() + "e" + std::to_string(-decimals);
    double r = 0;
    std::from_chars(text.data(), text.data() + text.size(), r);
    return negative ? -r : r;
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
