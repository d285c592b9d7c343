#include "records/lists/project_codes.h"

#include <cstdlib>
#include <cstring>

namespace {
int kept_first = 0;
int kept_second = 0;
constexpr int PROJECT_CODE_MAX = 20;
}  // namespace

int project_code_lengths(int set, const char* text, int* first, int* second) {
    if (set) {
        const char* dash = text ? std::strchr(text, '-') : nullptr;
        const int n = text ? std::atoi(text) : 0;
        const int m = dash ? std::atoi(dash + 1) : 0;
        if (n <= 0 || m <= 0 || n + m + 1 > PROJECT_CODE_MAX) return 0;
        kept_first = n;
        kept_second = m;
    }
    if (first) *first = kept_first;
    if (second) *second = kept_second;
    return -1;
}
