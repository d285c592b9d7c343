/*
 * Checks a nominal code against its segment lengths and writes it back with hyphens. Hyphens in
 * the input are dropped first, then the running sum of the lengths is compared with what is left:
 * lengths 4, 3, 2 give 4, 7 and 9, so "ABCD123" ends at 7, returns 2 and becomes "ABCD-123".
 */
#include "common/ledgers/nominal_codes/code_split.h"

#include <cctype>
#include <cstring>
#include <string>

#include "common/ledgers/nominal_codes/code_structure.h"

namespace {

constexpr size_t kCodeMax = 16;
constexpr int kSegmentsMax = 5;

bool code_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '!' || c == '*' || c == '?';
}

}  // namespace

int op_split_code(char* code, size_t size, const int* lengths) {
    if (!code || !lengths) return -1;
    std::string text(code, strnlen(code, size));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.size() > kCodeMax) return -1;
    std::string compact;
    for (char c : text) {
        if (!code_char(c)) return -1;
        if (c != '-') compact += c;
    }
    int segments = 0;
    while (segments < kSegmentsMax && lengths[segments] > 0) ++segments;
    size_t sum = 0;
    for (int i = 0; i < segments; ++i) {
        sum += static_cast<size_t>(lengths[i]);
        // An empty code matches no sum, since each counted length is above 0, and so ends in -1.
        if (sum != compact.size()) continue;
        char hyphenated[64];
        code_insert_hyphens(lengths, hyphenated, sizeof hyphenated, compact.c_str());
        // A code whose hyphenated form does not fit is not taken as fitting.
        const size_t length = std::strlen(hyphenated);
        // Equal is already too long, because the NUL needs a byte as well.
        if (length >= size) return -1;
        std::memcpy(code, hyphenated, length + 1);
        return i + 1 < segments ? i + 1 : 0;
    }
    return -1;
}
