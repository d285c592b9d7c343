/*
 * Parses and range-checks two lengths, holding the last accepted pair in process-wide state that
 * later calls read back.
 */
#include "records/lists/project_codes.h"

#include <cstdlib>
#include <cstring>

namespace {
int kept_first = 0;
int kept_second = 0;
constexpr int PROJECT_CODE_MAX = 20;
}  // namespace

int project_code_lengths(int set, const char* text, int* first, int* second) {
    const char* dash = text ? std::strchr(text, '-') : nullptr;
    if (set && dash) {
        // atoi stops at the dash: "8-11" gives 8 and 11, total 20, accepted; "8-12" makes 21.
        const int n = std::atoi(text);
        const int m = std::atoi(dash + 1);
        if (n <= 0 || m <= 0 || n + m + 1 > PROJECT_CODE_MAX) return 0;
        kept_first = n;
        kept_second = m;
    } else if (set && (kept_first <= 0 || kept_second <= 0 || kept_first + kept_second + 1 > PROJECT_CODE_MAX)) {
        // A text without '-' keeps the lengths there are and only checks them.
        return 0;
    }
    // Without set, nothing is checked: before any accepted text this yields zeros and still -1.
    if (first) *first = kept_first;
    if (second) *second = kept_second;
    return -1;
}
