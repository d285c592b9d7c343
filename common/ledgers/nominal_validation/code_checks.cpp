#include "common/ledgers/nominal_validation/code_checks.h"

#include <cstring>
#include <string>

int code_check_struct(char* code, size_t size, const int* lengths) {
    // A posting code is a pattern without the pattern characters.
    if (!code || std::strpbrk(std::string(code, strnlen(code, size)).c_str(), "!*?")) return -1;
    return op_split_code(code, size, lengths);
}
