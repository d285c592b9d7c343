#include "records/extensions/stock_services.h"

#include <cstring>

#include "platform/db/company_forgets.h"
#include "records/catalogue/system_keys.h"

namespace {

// Advances a character at a letter position: a blank starts the letters
// at 'A', an upper-case letter runs to 'Z', any other character runs to
// 'z'; true when it wrapped ('Z' to 'A', 'z' and above to 'a').
bool advance_letter(char& c) {
    if (c == ' ') c = '@';
    if (c >= '@' && c <= 'Z') {
        if (c == 'Z') {
            c = 'A';
            return true;
        }
        ++c;
        return false;
    }
    if (static_cast<unsigned char>(c) >= static_cast<unsigned char>('z')) {
        c = 'a';
        return true;
    }
    ++c;
    return false;
}

// Advances a character at a digit position: a blank starts the digits at
// '0', a digit runs to '9' and wraps to '0' (true). Any other character is
// passed over with the carry (true).
bool advance_digit(char& c) {
    if (c == ' ') {
        c = '0';
        return false;
    }
    if (c < '0' || c > '9') return true;
    if (c == '9') {
        c = '0';
        return true;
    }
    ++c;
    return false;
}

}  // namespace

int mask_increment(const char* mask, const char* markers, char* code) {
    const char letter = markers ? markers[0] : '\0';
    const char digit = letter ? markers[1] : '\0';
    size_t m = std::strlen(mask);
    size_t c = std::strlen(code);
    // Mask and code are laid over each other from their last characters.
    while (m > 0 && c > 0) {
        const char kind = mask[--m];
        char& ch = code[--c];
        bool carry = true;
        if (letter && kind == letter) carry = advance_letter(ch);
        else if (digit && kind == digit) carry = advance_digit(ch);
        if (!carry) break;
    }
    return -1;
}

namespace {

// The answer for the company open: 1 until it is read (-1 converted, 0 not).
int kept_converted = 1;

// Whether the trail is converted is the company's: one opened anew is asked.
[[maybe_unused]] const bool converted_forgotten_on_open =
    (db_on_company_open("stock audit form", [] { kept_converted = 1; }), true);

}  // namespace

int st_audit_converted() {
    if (kept_converted > 0) kept_converted = std::strcmp(syskey_get("STAUDITNT", "10"), "CONVERTED") == 0 ? -1 : 0;
    return kept_converted;
}
