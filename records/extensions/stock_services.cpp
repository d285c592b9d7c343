#include "records/extensions/stock_services.h"

#include <cstring>

#include "records/catalogue/system_keys.h"

namespace {

// Advances one character within [first, last]; true when it wrapped.
bool advance(char& c, char first, char last) {
    if (c == last) {
        c = first;
        return true;
    }
    ++c;
    return false;
}

}  // namespace

int mask_increment(const char* mask, const char* markers, char* code) {
    const char letter = markers[0];
    const char digit = markers[0] ? markers[1] : '\0';
    const size_t code_length = std::strlen(code);
    for (size_t i = std::strlen(mask); i-- > 0;) {
        if (i >= code_length) continue;
        char& c = code[i];
        bool carry = true;
        if (mask[i] == letter && letter) {
            if (c == ' ') {
                c = 'A';
                carry = false;
            } else if (c >= 'A' && c <= 'Z') {
                carry = advance(c, 'A', 'Z');
            } else if (c >= 'a' && c <= 'z') {
                carry = advance(c, 'a', 'z');
            }
        } else if (mask[i] == digit && digit) {
            if (c == ' ') {
                c = '0';
                carry = false;
            } else if (c >= '0' && c <= '9') {
                carry = advance(c, '0', '9');
            }
        }
        if (!carry) break;
    }
    return -1;
}

int st_audit_converted() {
    static const int converted = std::strcmp(syskey_get("STAUDITNT", "10"), "CONVERTED") == 0 ? 1 : 0;
    return converted;
}
