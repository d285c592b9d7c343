#include "records/lists/project_keys.h"

#include <cstring>

namespace {

// One "%-*.*s" of width and precision w: the text up to its NUL or w
// characters, blank-padded to w.
void put_field(char* out, const char* text, int w) {
    const size_t n = strnlen(text, static_cast<size_t>(w));
    std::memcpy(out, text, n);
    std::memset(out + n, ' ', static_cast<size_t>(w) - n);
}

}  // namespace

int key_fields_pack(char* key, const char* fields, std::span<const int> widths) {
    int at = 0;
    for (int w : widths) {
        put_field(key + at, fields, w);
        at += w;
        fields += w + 1;
    }
    key[at] = '\0';
    return at;
}

int key_fields_unpack(const char* key, char* fields, std::span<const int> widths) {
    // A key that ends early leaves the fields behind its end blank rather
    // than reading past its NUL.
    bool ended = false;
    int last = 0;
    for (int w : widths) {
        put_field(fields, ended ? "" : key, w);
        fields[w] = '\0';
        if (!ended && strnlen(key, static_cast<size_t>(w)) < static_cast<size_t>(w)) ended = true;
        if (!ended) key += w;
        fields += w + 1;
        last = w;
    }
    return last;
}
