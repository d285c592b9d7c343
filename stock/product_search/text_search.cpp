#include "stock/product_search/text_search.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/strings.h"

namespace {

// Cuts the trailing blanks of s, keeping the first blank of a text that
// has nothing else. The length left.
size_t cut_trailing_blanks(char* s) {
    size_t n = std::strlen(s);
    while (n > 1 && s[n - 1] == ' ') --n;
    s[n] = '\0';
    return n;
}

bool same(char a, char b, bool ignore_case) {
    if (ignore_case) return (a | 0x20) == (b | 0x20);
    return a == b;
}

}  // namespace

int str_find_text(char* text, char* pattern, int ignore_case) {
    if (!text || !pattern || !*pattern) return 0;
    const size_t p = cut_trailing_blanks(pattern);
    const size_t t = cut_trailing_blanks(text);
    if (p > t) return 0;
    for (size_t start = 0; start + p <= t; ++start) {
        size_t i = 0;
        while (i < p && same(text[start + i], pattern[i], ignore_case != 0)) ++i;
        if (i == p) return static_cast<int>(start) + 1;
    }
    return 0;
}

int str_like_text(const char* text, const char* pattern) {
    const std::string_view t = rtrim(text ? text : "");
    // The pattern stands anywhere: it is matched as if it began and ended
    // with '%'. A failing step goes back to the last '%' seen and lets it
    // take one character more.
    const std::string p = "%" + std::string(rtrim(pattern ? pattern : "")) + "%";
    size_t ti = 0, pi = 0;
    size_t star = std::string::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == '%') {
            star = pi++;
            mark = ti;
        } else if (pi < p.size() && (p[pi] == '_' || same(t[ti], p[pi], true))) {
            ++ti;
            ++pi;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return 0;
        }
    }
    while (pi < p.size() && p[pi] == '%') ++pi;
    return pi == p.size() ? 1 : 0;
}
