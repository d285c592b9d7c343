/*
 * Writes a table's row length, dictionary name and keys as one line of text and rebuilds the
 * layout from it. The reader takes its text off the front piece by piece, so each step looks only
 * at what is still unread, and it holds every key part against the row length read first. A key's
 * total length and its all_text flag are not in the text; they are worked out again from the
 * parts.
 */
#include "platform/db/store.h"

#include <charconv>

// A layout reads "U 0+6t,6+4b;D 10+20t": per key 'U' (unique) or 'D'
// (duplicates), then its parts as position+length and 't' (text), 'b'
// (bytes) or 'p' (the above-zero flag of a double); keys are separated by ';'. The row length and the dictionary name
// are kept apart: "96|sysdir|U 0+11t".
std::string store_layout_text(const store_layout& layout) {
    std::string s = std::to_string(layout.reclen) + "|" + layout.view + "|";
    for (size_t k = 0; k < layout.keys.size(); ++k) {
        const auto& key = layout.keys[k];
        if (k) s += ';';
        s += key.unique ? "U " : "D ";
        for (size_t p = 0; p < key.parts.size(); ++p) {
            if (p) s += ',';
            s += std::to_string(key.parts[p].position) + "+" + std::to_string(key.parts[p].length) +
                 (key.parts[p].above_zero ? "p" : key.parts[p].text ? "t" : "b");
        }
    }
    return s;
}

namespace {
// Takes a number off the front of s and leaves s at the character after it. On failure, overflow
// included, s stays as it was. A minus sign is accepted, so the caller checks the range.
bool read_int(std::string_view& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec != std::errc() || p == s.data()) return false;
    s.remove_prefix(static_cast<size_t>(p - s.data()));
    return true;
}
}  // namespace

bool store_layout_parse(std::string_view s, store_layout& layout) {
    // The result is reset first and filled as the text is read: after a false return it may hold
    // half a layout.
    layout = store_layout{};
    if (!read_int(s, layout.reclen) || s.empty() || s[0] != '|') return false;
    s.remove_prefix(1);
    const size_t bar = s.find('|');
    if (bar == std::string_view::npos) return false;
    layout.view = std::string(s.substr(0, bar));
    s.remove_prefix(bar + 1);
    while (!s.empty()) {
        store_key key;
        if (s.size() < 2 || (s[0] != 'U' && s[0] != 'D') || s[1] != ' ') return false;
        key.unique = s[0] == 'U';
        s.remove_prefix(2);
        for (;;) {
            db_keypart part;
            if (!read_int(s, part.position) || s.empty() || s[0] != '+') return false;
            s.remove_prefix(1);
            if (!read_int(s, part.length) || s.empty() || (s[0] != 't' && s[0] != 'b' && s[0] != 'p')) return false;
            part.text = s[0] != 'b';
            part.above_zero = s[0] == 'p';
            if (part.above_zero && part.length != 8) return false;
            s.remove_prefix(1);
            if (part.position < 0 || part.length <= 0 || part.position + part.length > layout.reclen) return false;
            // "U 0+6t,6+4b" gives length 10, and all_text false because of the second part.
            key.length += part.length;
            key.all_text = key.all_text && part.text;
            key.parts.push_back(part);
            if (s.empty() || s[0] == ';') break;
            if (s[0] != ',') return false;
            s.remove_prefix(1);
        }
        layout.keys.push_back(std::move(key));
        if (!s.empty()) s.remove_prefix(1);
    }
    // A text that ends after the name, such as "96|sysdir|", is well formed up to here but has no
    // keys and is refused.
    return !layout.keys.empty() && layout.keys.size() <= 8 && layout.reclen > 0;
}
