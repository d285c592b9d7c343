/*
 * Walks text one character at a time, with sequence_at as the single judge of what a valid
 * sequence is. Validation stops at the first position it rejects, while counting, cutting and
 * padding go through char_at, which steps over a bad byte as one character. The control check
 * scans bytes on its own.
 */
#include "platform/base/utf8.h"

namespace {

// The length of the valid sequence that starts text at i, 0 when none does.
size_t sequence_at(std::string_view text, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const size_t left = text.size() - i;
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned lo = 0x80, hi = 0xbf;  // the bounds of the second byte
    // 0xc0 and 0xc1 could only start overlong forms of ASCII, so they fall through to 0.
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) lo = 0xa0;
        if (c == 0xed) hi = 0x9f;  // no surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    // Must come before b(1), which would otherwise read past the end of a sequence cut short.
    if (left < n) return 0;
    if (b(1) < lo || b(1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(k) < 0x80 || b(k) > 0xbf) return 0;
    return n;
}

// The bytes of the character at i: its sequence, or 1 for a stray byte.
size_t char_at(std::string_view text, size_t i) {
    const size_t n = sequence_at(text, i);
    // Never 0, or the loops that advance by it would not end.
    return n ? n : 1;
}

}  // namespace

bool utf8_valid(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = sequence_at(text, i);
        if (!n) return false;
        i += n;
    }
    return true;
}

size_t utf8_chars(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += char_at(text, i)) ++count;
    return count;
}

size_t utf8_prefix(std::string_view text, size_t chars) {
    size_t i = 0;
    for (size_t c = 0; c < chars && i < text.size(); ++c) i += char_at(text, i);
    return i;
}

size_t utf8_fit(std::string_view text, size_t bytes) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = char_at(text, i);
        // For "Größe" and 5 bytes, i is 4 after the ö; the ß would end at 6, so 4 is returned.
        if (i + n > bytes) break;
        i += n;
    }
    return i;
}

bool utf8_has_control(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return true;
        // U+0080 to U+009F are encoded as 0xc2 and a byte of the same value; 0xc2 0xa0 and above
        // are printable or blank.
        if (c == 0xc2 && i + 1 < text.size()) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            if (d >= 0x80 && d <= 0x9f) return true;
        }
    }
    return false;
}

std::string utf8_pad(std::string_view text, size_t chars) {
    const size_t cut = utf8_prefix(text, chars);
    std::string out(text.substr(0, cut));
    const size_t have = utf8_chars(out);
    // Counted in characters, so the result may be longer than chars in bytes.
    if (have < chars) out.append(chars - have, ' ');
    return out;
}
