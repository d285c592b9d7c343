// Text in UTF-8: the system stores the bytes of what the clerk typed and
// counts a field's width in characters. A byte that does not start or
// continue a valid sequence counts as one character of its own.
//
// None of these calls touches errcode.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// True when text is well-formed UTF-8 (no stray or overlong sequences, no
// surrogates, nothing above U+10FFFF).
bool utf8_valid(std::string_view text);
// The number of characters in text.
size_t utf8_chars(std::string_view text);
// The bytes of the first `chars` characters of text (all of it when it
// holds fewer).
size_t utf8_prefix(std::string_view text, size_t chars);
// The longest start of text that fits in `bytes` bytes without cutting a
// character in half: its length in bytes.
size_t utf8_fit(std::string_view text, size_t bytes);
// True when text holds a control character: a byte below 32, DEL, or one
// of the C1 controls U+0080 to U+009F.
bool utf8_has_control(std::string_view text);
// text cut or padded with blanks to exactly `chars` characters.
std::string utf8_pad(std::string_view text, size_t chars);
