#include "records/access/contract_keys.h"

#include <cstring>

#include "records/access/waiting_read.h"

namespace {

// Copies width characters from position (counted from 1) of row.
const char* extract(char* out, const char* row, int position, int width) {
    std::memset(out, 0, static_cast<size_t>(width) + 1);
    // A key text may end before the field: nothing past its NUL is read.
    if (!std::memchr(row, '\0', static_cast<size_t>(position - 1)))
        std::strncpy(out, row + position - 1, static_cast<size_t>(width));
    return out;
}

}  // namespace

const char* ExtractContract(const char* row, int file) {
    static char out[16];
    if ((file >= 105 && file <= 112) || (file >= 115 && file <= 117) || file == 119 || file == 126)
        return extract(out, row, 1, 15);
    if (file == 161 || file == 162) return extract(out, row, 11, 15);
    FileNotDefined("ExtractContract", file, nullptr);
    out[0] = '\0';
    return out;
}

const char* ExtractCoverageGroup(const char* row, int file) {
    static char out[11];
    if ((file >= 107 && file <= 112) || file == 119) return extract(out, row, 16, 10);
    if ((file >= 115 && file <= 117) || file == 126) return extract(out, row, 24, 10);
    if (file == 161 || file == 162) return extract(out, row, 26, 10);
    FileNotDefined("ExtractCoverageGroup", file, nullptr);
    out[0] = '\0';
    return out;
}
