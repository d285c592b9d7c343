/*
 * Compares, trims, cuts and joins text held in NUL-ended buffers or in fixed-width fields whose
 * unused end is blanks or NULs. Text copied into a buffer or field is cut silently to the size
 * given. Nothing here keeps state, and the views returned point into the caller's own bytes, so
 * they last only as long as those do.
 */
#include "platform/base/strings.h"

#include <cctype>
#include <cstring>

// Each side ends at its first NUL, and the shorter is read as if padded with blanks: "AB" equals
// "AB  ", while "AB" against "AB\t" gives 1, as a blank (32) is above a tab (9).
int _scomp(std::string_view a, std::string_view b) {
    const size_t an = a.find('\0') == std::string_view::npos ? a.size() : a.find('\0');
    const size_t bn = b.find('\0') == std::string_view::npos ? b.size() : b.find('\0');
    const size_t n = an > bn ? an : bn;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = i < an ? static_cast<unsigned char>(a[i]) : ' ';
        const unsigned char cb = i < bn ? static_cast<unsigned char>(b[i]) : ' ';
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

// A start at or past the end of src gives an empty string. With dest_size 4, "ABCDEF" from 2 for 9
// is cut to 4, then to 3: "CDE".
char* s_cpsubstr(char* dest, size_t dest_size, std::string_view src, size_t start, size_t len) {
    if (dest_size == 0) return dest;
    size_t n = 0;
    if (start < src.size()) {
        n = src.size() - start;
        if (n > len) n = len;
        if (n > dest_size - 1) n = dest_size - 1;
        if (n) std::memcpy(dest, src.data() + start, n);
    }
    dest[n] = '\0';
    return dest;
}

char* s_rspace(char* s) {
    size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ') s[--n] = '\0';
    return s;
}

std::string_view rtrim(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return s.substr(0, n);
}

std::string_view trim(std::string_view s) {
    s = rtrim(s);
    size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return s.substr(b);
}

char* s_upcase(char* s) {
    for (char* p = s; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return s;
}

std::string upcase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

char* s_joinstr(char* dest, size_t dest_size, std::initializer_list<std::string_view> parts) {
    if (dest_size == 0) return dest;
    size_t n = 0;
    for (std::string_view p : parts) {
        size_t k = p.size();
        // n never passes dest_size - 1, so this unsigned subtraction cannot wrap; once dest is
        // full, later parts add nothing.
        if (k > dest_size - 1 - n) k = dest_size - 1 - n;
        if (k) std::memcpy(dest + n, p.data(), k);
        n += k;
    }
    dest[n] = '\0';
    return dest;
}

char HighChar() { return '\xff'; }

// A field filled to its width has no NUL, so the search must stop at width.
std::string_view field_text(const char* field, size_t width) {
    const void* nul = std::memchr(field, '\0', width);
    return std::string_view(field, nul ? static_cast<const char*>(nul) - field : width);
}

// The last byte is kept for a NUL: "ABCD" in width 4 becomes "ABC".
void field_set(char* field, size_t width, std::string_view text) {
    if (width == 0) return;
    size_t n = text.size() < width - 1 ? text.size() : width - 1;
    if (n) std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, width - n);
}

void field_pad(char* field, size_t width, std::string_view text) {
    size_t n = text.size() < width ? text.size() : width;
    if (n) std::memcpy(field, text.data(), n);
    std::memset(field + n, ' ', width - n);
}

// Unlike field_set, text may take the full width and leave no NUL; field_text still reads it back
// whole.
void field_fill(char* field, size_t width, std::string_view text) {
    size_t n = text.size() < width ? text.size() : width;
    if (n) std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, width - n);
}

double field_double(const char* field) {
    double value = 0;
    // Copied bytewise because a field inside a record need not be aligned for a double.
    std::memcpy(&value, field, sizeof value);
    return value;
}

void field_put_double(char* field, double value) { std::memcpy(field, &value, sizeof value); }

// One dot may stand anywhere: "a.b" and ".b" pass, "a.b.c" and ".." fail at the second dot, and
// "." is refused at the end.
bool plain_file_name(std::string_view name, size_t max) {
    if (name.empty() || name.size() > max) return false;
    int dots = 0;
    for (const char c : name) {
        if (c == '.') {
            if (++dots > 1) return false;
        } else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') {
            return false;
        }
    }
    return name != ".";
}
