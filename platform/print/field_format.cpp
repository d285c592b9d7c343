#include "platform/print/field_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/base/fixed_text.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"

namespace {

// A printf conversion taken apart; only what is safe to hand to snprintf.
struct conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    char kind = 0;  // 'f', 'e', 'g', 'E', 'G', 'd', 'i', 'u', 'x', 'X', 's'
};

bool parse_conversion(std::string_view f, conversion& c) {
    size_t i = 0;
    if (i >= f.size() || f[i] != '%') return false;
    ++i;
    while (i < f.size() && std::strchr("-+ 0#", f[i])) c.flags += f[i++];
    auto digits = [&](int& out) {
        size_t start = i;
        long v = 0;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])) && v < 1000) v = v * 10 + (f[i++] - '0');
        if (i > start) out = static_cast<int>(v);
        return i > start;
    };
    digits(c.width);
    if (i < f.size() && f[i] == '.') {
        ++i;
        c.precision = 0;
        digits(c.precision);
    }
    while (i < f.size() && (f[i] == 'l' || f[i] == 'h')) ++i;
    if (i >= f.size() || !std::strchr("feEgGdiuxXs", f[i])) return false;
    c.kind = f[i++];
    return i == f.size() && c.width < 1000 && c.precision < 1000;
}

std::string spec(const conversion& c, const char* length, char kind) {
    std::string s = "%" + c.flags;
    if (c.width >= 0) s += std::to_string(c.width);
    if (c.precision >= 0) s += "." + std::to_string(c.precision);
    s += length;
    s += kind;
    return s;
}

std::string by_conversion(const conversion& c, const field_ref& v, std::string_view text, bool is_text) {
    char buf[2100];
    const bool real = std::strchr("feEgG", c.kind) != nullptr;
    const bool whole = std::strchr("diuxX", c.kind) != nullptr;
    double d = 0;
    long long n = 0;
    if (is_text) {
        d = numval(text);
    } else if (v.kind == field_ref::real) {
        d = *static_cast<const double*>(v.ptr);
    } else if (v.kind == field_ref::integer) {
        d = *static_cast<const int*>(v.ptr);
    } else if (v.kind == field_ref::longint) {
        d = static_cast<double>(*static_cast<const long*>(v.ptr));
    }
    if ((real || whole) && !std::isfinite(d)) return std::string(c.width > 0 ? c.width : 0, ' ');
    if (real) {
        // The plain fixed conversion of amounts and quantities, which every
        // printed line has several of, is written without printf.
        const int decimals = c.precision < 0 ? 6 : c.precision;
        if (c.kind == 'f' && (c.flags.empty() || c.flags == "-") && decimals <= 40) {
            fixed_real(buf, sizeof buf, d, c.width < 0 ? 0 : c.width, decimals, !c.flags.empty());
            return buf;
        }
        std::snprintf(buf, sizeof buf, spec(c, "", c.kind).c_str(), d);
        return buf;
    }
    if (whole) {
        if (!is_text && v.kind == field_ref::integer) n = *static_cast<const int*>(v.ptr);
        else if (!is_text && v.kind == field_ref::longint) n = *static_cast<const long*>(v.ptr);
        else n = std::llround(std::fmax(std::fmin(d, 9e18), -9e18));
        const char k = c.kind == 'i' ? 'd' : c.kind;
        if (k == 'd')
            std::snprintf(buf, sizeof buf, spec(c, "ll", k).c_str(), n);
        else
            std::snprintf(buf, sizeof buf, spec(c, "ll", k).c_str(), static_cast<unsigned long long>(n));
        return buf;
    }
    std::string s(text);
    std::snprintf(buf, sizeof buf, spec(c, "", 's').c_str(), s.c_str());
    return buf;
}

// The value as it is: a text up to its end, a number in its shortest form.
std::string plain_text(const field_ref& v) {
    char buf[64];
    switch (v.kind) {
        case field_ref::text: {
            const char* p = static_cast<const char*>(v.ptr);
            // A const text ends at its NUL; a buffer never beyond its size.
            return v.read_only ? std::string(p) : std::string(p, strnlen(p, v.size));
        }
        case field_ref::real: {
            const double d = *static_cast<const double*>(v.ptr);
            if (!std::isfinite(d)) return {};
            std::snprintf(buf, sizeof buf, "%.15g", d);
            return buf;
        }
        case field_ref::integer:
            return std::to_string(*static_cast<const int*>(v.ptr));
        case field_ref::longint:
            return std::to_string(*static_cast<const long*>(v.ptr));
        default:
            return {};
    }
}

std::string formatted(const field_ref& v, std::string_view text, bool is_text, std::string_view format) {
    if (format.empty()) return std::string(text);
    conversion c;
    if (format[0] == '%') return parse_conversion(format, c) ? by_conversion(c, v, text, is_text) : std::string(text);
    std::string_view f = format;
    const bool left = f[0] == '-';
    if (left) f.remove_prefix(1);
    char letter = 0;
    if (!f.empty() && std::isalpha(static_cast<unsigned char>(f[0]))) {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(f[0])));
        f.remove_prefix(1);
    }
    int width = 0, decimals = -1;
    size_t i = 0;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])) && width < 1000) width = width * 10 + (f[i++] - '0');
    if (i < f.size() && f[i] == '.') {
        decimals = 0;
        ++i;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])) && decimals < 100)
            decimals = decimals * 10 + (f[i++] - '0');
    }
    if (i != f.size()) return std::string(text);
    if (letter == 0 || letter == 'N') {
        if (width == 0 && decimals < 0) return std::string(text);
        c.flags = left ? "-" : "";
        c.width = width;
        c.precision = decimals < 0 ? 0 : decimals;
        c.kind = 'f';
        return by_conversion(c, v, text, is_text);
    }
    std::string s(text);
    if (width > 0 && s.size() > static_cast<size_t>(width)) s.resize(static_cast<size_t>(width));
    if (letter == 'U') s = upcase(s);
    if (letter == 'L')
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

std::string print_format_value(const field_ref& value, std::string_view format) {
    return formatted(value, plain_text(value), value.kind == field_ref::text || value.kind == field_ref::none, format);
}

std::string print_format_text(std::string_view text, std::string_view format) {
    return formatted(field_ref{}, text, true, format);
}
