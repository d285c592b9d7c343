/*
 * Runs the UTF-8 routines over valid, truncated and malformed text. One table checks validity,
 * character count and fit together, so that each row shows how the three agree on the same bytes.
 */
#include "platform/base/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, CharactersAreCountedAndNeverCutInHalf) {
    const struct {
        const char* text;
        bool valid;
        size_t chars;
        size_t fit5;  // bytes of the longest start within 5 bytes
    } cases[] = {
        {"", true, 0, 0},
        {"Size", true, 4, 4},
        {"Gr\xc3\xb6\xc3\x9f" "e", true, 5, 4},    // Größe: 7 bytes; ß would end at byte 6
        {"\xc2\xa3" "12", true, 3, 4},             // £12
        {"\xe2\x82\xac\xe2\x82\xac", true, 2, 3},  // €€
        {"\xf0\x9f\x91\x95 T", true, 3, 5},        // a 4-byte character
        {"ab\xff" "c", false, 4, 4},               // a stray byte counts as one
        {"\xc3", false, 1, 1},                     // cut short
        {"\xc0\xaf", false, 2, 2},                 // overlong
        {"\xed\xa0\x80", false, 3, 3},             // a surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_valid(c.text), c.valid) << c.text;
        // In a rejected sequence each byte counts alone: the surrogate's three bytes give 3
        // characters.
        EXPECT_EQ(utf8_chars(c.text), c.chars) << c.text;
        EXPECT_EQ(utf8_fit(c.text, 5), c.fit5) << c.text;
    }
    // G and r take one byte each and ö two, so three characters end at byte 4. The literal is
    // split before the e, which would otherwise be read as another hex digit of the escape.
    EXPECT_EQ(utf8_prefix("Gr\xc3\xb6\xc3\x9f" "e", 3), 4u);
    EXPECT_EQ(utf8_pad("Gr\xc3\xb6\xc3\x9f" "e", 7), "Gr\xc3\xb6\xc3\x9f" "e  ");
    EXPECT_EQ(utf8_pad("\xe2\x82\xac\xe2\x82\xac", 1), "\xe2\x82\xac");
}

TEST(Utf8, ControlCharactersAreFound) {
    for (const char* bad : {"a\x1b[2J", "\x01", "tab\there", "del\x7f", "c1 \xc2\x9b"})
        EXPECT_TRUE(utf8_has_control(bad)) << bad;
    // The pound sign and the no-break space also start with 0xc2, but their second byte lies above
    // 0x9f.
    for (const char* good : {"", "plain text", "Gr\xc3\xb6\xc3\x9f" "e", "\xc2\xa3 \xc2\xa0 nbsp"})
        EXPECT_FALSE(utf8_has_control(good)) << good;
}

}  // namespace
