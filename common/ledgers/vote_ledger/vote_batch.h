// The vote batch row of a ledger document (vlbatch.m, tables/vote_ledger.h):
// its ten vote lines, its key, and the opening of the table beside the
// nominal ledger.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>

#include "tables/vote_ledger.h"

constexpr int VL_LINES = 10;
constexpr int VL_CODE_WIDTH = 17;   // a vote code (16 shown on the screen)
constexpr int VL_DESC_WIDTH = 31;
constexpr int VL_KEY_LENGTH = 42;   // ledger type (2) and document key (40)

static_assert(offsetof(vlbatch_row, vote_code01) == 78);
static_assert(offsetof(vlbatch_row, vote_desc01) == 258);
static_assert(offsetof(vlbatch_row, amount01) == 685);
static_assert(sizeof(vlbatch_row) == 765);

// Line i (0 to 9) of the row: its code, description and amount.
inline char* vb_code(vlbatch_row& r, int i) { return r.vote_code01 + i * (VL_CODE_WIDTH + 1); }
inline const char* vb_code(const vlbatch_row& r, int i) { return r.vote_code01 + i * (VL_CODE_WIDTH + 1); }
inline char* vb_desc(vlbatch_row& r, int i) { return r.vote_desc01 + i * (VL_DESC_WIDTH + 1); }
inline double vb_amount(const vlbatch_row& r, int i) {
    double v = 0;
    std::memcpy(&v, reinterpret_cast<const char*>(&r) + offsetof(vlbatch_row, amount01) + i * sizeof(double),
                sizeof v);
    return v;
}
inline void vb_put_amount(vlbatch_row& r, int i, double v) {
    std::memcpy(reinterpret_cast<char*>(&r) + offsetof(vlbatch_row, amount01) + i * sizeof(double), &v, sizeof v);
}

// The key of a document's row: "%-2s%-40s" of ledger type and document key.
std::string vb_key(const char* ledger_type, const char* document_key);

// Opens vlbatch.m in the NLFILESDD directory for update. While another
// process holds the whole table a clerk is shown "vote_filelocked" before
// each new try; a run without one tries a second apart for about a minute,
// then writes "vote_filelocked" to the run log. The handle, or a negative
// status (FLOCKED when given up).
int vb_open();
