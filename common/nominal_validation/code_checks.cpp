/*
 * Fits a typed code to the segment lengths and rewrites it in place with hyphens between the
 * segments. Both entries share split_code and differ only in the characters accepted besides
 * letters, digits and hyphens. A result of -1 leaves the code unchanged.
 */
#include "common/nominal_validation/code_checks.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "common/nominal_validation/nl_context.h"
#include "platform/base/strings.h"

namespace {

constexpr size_t CODE_MAX = 16;

int split_code(char* code, size_t size, const int* lengths, std::string_view extra) {
    if (!code || !lengths) return -1;
    const std::string_view text = rtrim(std::string_view(code, strnlen(code, size)));
    if (text.size() > CODE_MAX) return -1;
    std::string compact;
    for (char c : text) {
        if (c == '-') continue;
        if (!std::isalnum(static_cast<unsigned char>(c)) && extra.find(c) == std::string_view::npos) return -1;
        compact += c;
    }
    int segments = 0;
    while (segments < NL_SEGMENTS && lengths[segments] > 0) ++segments;
    size_t sum = 0;
    // The code must end exactly at a segment boundary. With lengths 4, 3, 2, "100020030" becomes
    // "1000-200-30" and gives 0; "1000200" becomes "1000-200" and gives 2, the segments filled;
    // "10002" gives -1, as does an empty code.
    for (int k = 1; k <= segments; ++k) {
        sum += static_cast<size_t>(lengths[k - 1]);
        if (compact.size() != sum) continue;
        std::string hyphenated;
        size_t at = 0;
        for (int i = 0; i < k; ++i) {
            if (i > 0) hyphenated += '-';
            hyphenated += compact.substr(at, static_cast<size_t>(lengths[i]));
            at += static_cast<size_t>(lengths[i]);
        }
        if (hyphenated.size() + 1 > size) return -1;
        std::memcpy(code, hyphenated.c_str(), hyphenated.size() + 1);
        return k == segments ? 0 : k;
    }
    return -1;
}

}  // namespace

int code_check_struct(char* code, size_t size, const int* lengths) { return split_code(code, size, lengths, ""); }

int op_split_code(char* code, size_t size, const int* lengths) { return split_code(code, size, lengths, "!*?"); }
