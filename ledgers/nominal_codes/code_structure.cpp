/*
 * Turns a structure string into segment lengths, and segment lengths into the length of the
 * hyphenated code they describe.
 */
#include "ledgers/nominal_codes/code_structure.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr size_t kStructureMax = 31;
}  // namespace

int codestr_parse(const char* structure, int* lengths) {
    for (int i = 0; i < NL_SEGMENTS; ++i) lengths[i] = 0;
    const std::string text(structure ? structure : "", 0,
                           structure ? std::min(std::strlen(structure), kStructureMax) : 0);
    int stored = 0;
    int last = 0;
    size_t start = 0;
    // A trailing hyphen leaves start equal to the size, so an empty run is stored as 0: "4-" gives
    // 4, 0 and returns 0.
    while (stored < NL_SEGMENTS && start <= text.size()) {
        const size_t hyphen = text.find('-', start);
        const std::string run = text.substr(start, hyphen == std::string::npos ? std::string::npos : hyphen - start);
        last = lengths[stored++] = std::atoi(run.c_str());
        if (hyphen == std::string::npos) break;
        start = hyphen + 1;
    }
    return last;
}

int codeseg_length(const int* lengths, int count) {
    int total = 0;
    for (int i = 0; i < count && i < NL_SEGMENTS; ++i)
        if (lengths[i] != 0) total += lengths[i] + 1;
    // Every length added a hyphen, one too many: 4, 3, 2 total 12, giving 11.
    return total > 0 ? total - 1 : 0;
}
