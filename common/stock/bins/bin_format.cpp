// Bin numbers against the site's format mask, with the check letter that
// catches a mistyped number.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/bins/bins.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"

namespace {

// Checks a bin number character by character against a mask whose placeholders stand for a letter,
// a digit, either of the two, or the check letter; other mask characters must appear as they are.
// bin_mask_check does the comparison and completes the number in the caller's buffer, while
// bin_format_check takes mask and placeholders from the settings and turns a misfit into a
// message.
constexpr size_t kBinKept = 11;  // characters of the bin the check looks at

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Each byte is weighted by its position, so that swapped characters can change the letter: A1
// gives 65 + 2*49 = 163, remainder 7, letter H, while 1A gives 49 + 2*65 = 179, remainder 23,
// letter X.
char bin_check_letter(const char* start, const char* end) {
    long sum = 0;
    long position = 1;
    for (const char* p = start; p < end; ++p, ++position) sum += position * static_cast<unsigned char>(*p);
    return static_cast<char>('A' + sum % 26);
}

int bin_mask_check(const char* mask, const char* chars, char* bin, int verify) {
    const std::string m(rtrim(mask ? mask : ""));
    if (m.empty()) return BIN_MASK_FITS;
    std::string b(rtrim(bin ? bin : ""));
    if (b.size() > kBinKept) b.resize(kBinKept);
    char letter = '\0', digit = '\0', either = '\0', check = '\0';
    if (chars) {
        const std::string_view c(chars, strnlen(chars, 4));
        if (c.size() > 0) letter = c[0];
        if (c.size() > 1) digit = c[1];
        if (c.size() > 2) either = c[2];
        if (c.size() > 3) check = c[3];
    }
    // The check letter may be left out: its placeholder stands for it.
    if (b.size() + 1 == m.size()) b += check;
    size_t i = 0;
    while (i < m.size() && i < b.size()) {
        const char mc = m[i];
        const char bc = b[i];
        if (mc == letter) {
            if (!is_letter(bc)) return BIN_MASK_FORMAT;
        } else if (mc == digit) {
            if (!is_digit(bc)) return BIN_MASK_FORMAT;
        } else if (mc == either) {
            if (!is_letter(bc) && !is_digit(bc)) return BIN_MASK_FORMAT;
        } else if (mc == check) {
            const char expected = bin_check_letter(b.data(), b.data() + i);
            // With chars A9XC and mask A9C, B7 became B7C above; 66 + 2*55 = 176 leaves 20, so the
            // C is replaced by U. With verify set the placeholder is refused and only U passes.
            if (verify ? bc != expected : bc != check && bc != expected) return BIN_MASK_CHECK_LETTER;
            b[i] = expected;
            ++i;
            break;
        } else if (mc != bc) {
            return BIN_MASK_FORMAT;
        }
        ++i;
    }
    // The check letter ends the walk, so anything after it in the mask or the number is a misfit
    // here.
    if (i < m.size() || i < b.size()) return BIN_MASK_FORMAT;
    // The completed number is no longer than the mask (at most 10).
    std::snprintf(bin, BIN_NUMBER_SIZE, "%s", b.c_str());
    return BIN_MASK_FITS;
}

// Answers -1 when bin fits, with its check letter filled in, and 0 after a message.
int bin_format_check(char* bin, int verify) {
    app_context_scope app("st", "st_bin_maintenance", 10);
    const stock_settings& s = st_settings();
    char chars[5] = {};
    std::memcpy(chars, s.bin_chars, sizeof s.bin_chars);
    const std::string mask(rtrim(s.bin_format));
    switch (bin_mask_check(mask.c_str(), chars, bin, verify)) {
    case BIN_MASK_FITS: return -1;
    case BIN_MASK_CHECK_LETTER: fpopmsg("bin_digit_bad", mask); break;
    case BIN_MASK_FORMAT: fpopmsg("bin_format_bad", mask); break;
    default: fpopmsg("binok_return_bad", mask); break;
    }
    return 0;
}
