/*
 * Works out which IPI and ICMS treatment a line gets and what the taxes come to. Tax operation
 * rows become entries of a six-part matrix, IPI in entries 0 to 2 and ICMS in 3 to 5, each trio in
 * the order state, second code, product. lp_tax_choose ranks each trio and writes the winners into
 * the comment key. The amount functions are separate steps that take a tax type and rates from the
 * caller. What must last between calls, such as the kept discount values and the change memo,
 * lives in the caller's storage.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

namespace {

constexpr int FILE_TAXOP = 82;
constexpr int FILE_STATE = 84;
constexpr int FILE_STOCK_LEGAL = 88;
constexpr int FILE_SERVICE_LEGAL = 94;
constexpr int KIND_IPI = 1;
constexpr int KIND_ICMS = 2;
constexpr int ENTRY = LP_MATRIX_TYPE + LP_MATRIX_EXEMPT;
// The key is two halves of 11 bytes, IPI then ICMS, each holding object, type and exemption text.
static_assert(2 + 2 + 7 + 2 + 2 + 7 == LP_COMMENT_KEY);

// Stops at width even without a null, so fixed-width columns that fill their whole space can be
// passed.
std::string text_of(const char* p, size_t width) {
    size_t n = 0;
    while (n < width && p[n]) ++n;
    return std::string(p, n);
}

// The tax operation code's row read by key 1 through handle (slot 2 of the
// catalogue's table when handle is negative); true when found.
bool read_tax_op(int handle, const char* code, cetaxop_row* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-4.4s", code ? code : "");
    *row = cetaxop_row{};
    // On a given handle the result of ARead decides; through the catalogue both the return value
    // and errcode must agree.
    if (handle >= 0) return ARead(handle, DBI_EQUAL, key, 1, 0, row, cetaxop_row::length) == 0;
    return FileRead(FILE_TAXOP, 2, 'D', 1, key, 0, row, 0) && errcode == 0;
}

// One matrix entry from a tax operation row: its type of the kind and its
// exemption text.
void fill_entry(char* entry, const cetaxop_row& row, int kind) {
    std::memset(entry, 0, ENTRY);
    const char* type = kind == KIND_IPI ? row.ipi_tax : row.icms_tax;
    entry[0] = type[0];
    std::memcpy(entry + LP_MATRIX_TYPE, row.tax_op_exempt, LP_MATRIX_EXEMPT);
    // The last byte is forced to null, so an exemption text keeps at most six characters.
    entry[ENTRY - 1] = '\0';
}

// The rank of a candidate's tax type (candidate 0 the state, 1 the second
// code, 2 the product); 0 for a type outside the table.
int rank_of(char type, int candidate, bool icms) {
    // A lower rank wins. Type 2 gives 1 to 3, type 3 gives 4 to 6, the state's ICMS type 4 gives
    // 7, and type 1 gives 8 whoever holds it. 0 is not a rank but marks the entry as invalid, as
    // for type 4 anywhere else.
    switch (type) {
        case '1': return 8;
        case '2': return 1 + candidate;
        case '3': return 4 + candidate;
        case '4': return icms && candidate == 0 ? 7 : 0;
        default: return 0;
    }
}

// The choice of one tax over its three entries into its part of the key
// (object, type, exemption text: 2 + 2 + 7 bytes). False when invalid.
bool choose_one(const char (*entries)[ENTRY], bool icms, char* part) {
    // Starting at 9 lets any valid rank win the first comparison. For types 1, 3, 2 the ranks are
    // 8, 5, 3, so the product wins with rank 3 and the part gets object 3 and type 2.
    int best = 9, winner = 0;
    for (int i = 0; i < 3; ++i) {
        const int rank = rank_of(entries[i][0], i, icms);
        // One invalid or empty entry rejects the whole trio, even if another entry would have won.
        if (rank == 0) return false;
        if (rank < best) best = rank, winner = i;
    }
    // Both tables are indexed by rank less one and must change together with rank_of: rank 5 reads
    // index 4, object 2 and type 3.
    static const char objects[] = {'1', '2', '3', '1', '2', '3', '1', '1'};
    static const char types[] = {'2', '2', '2', '3', '3', '3', '4', '1'};
    part[0] = objects[best - 1];
    part[2] = types[best - 1];
    // Type 1 carries no exemption text. Six bytes are copied, and the seventh stays null because
    // the caller has cleared the key.
    if (best != 8) std::memcpy(part + 4, entries[winner] + LP_MATRIX_TYPE, LP_MATRIX_EXEMPT - 1);
    return true;
}

}  // namespace

int lp_tax_choose(const lp_tax_matrix* matrix, char* key) {
    std::memset(key, 0, LP_COMMENT_KEY);
    if (!choose_one(matrix->entry, false, key + LP_IPI_OBJECT_AT) ||
        !choose_one(matrix->entry + 3, true, key + LP_ICMS_OBJECT_AT)) {
        // The IPI half may already be written when the ICMS half fails, so the key is cleared
        // again and no half choice gets out.
        std::memset(key, 0, LP_COMMENT_KEY);
        return 0;
    }
    return -1;
}

int lp_tax_comment_keys(const char* codes, char* key, int taxop_handle) {
    lp_tax_matrix matrix{};
    bool all_found = true;
    for (int i = 0; i < 6; ++i) {
        cetaxop_row row{};
        // The codes stand side by side without terminators, four bytes apart; read_tax_op takes no
        // more than four from each. A code not found leaves an empty entry, which makes the choice
        // below fail and clears the key.
        if (!read_tax_op(taxop_handle, codes + 4 * i, &row)) {
            all_found = false;
            continue;
        }
        fill_entry(matrix.entry[i], row, i < 3 ? KIND_IPI : KIND_ICMS);
    }
    const int valid = lp_tax_choose(&matrix, key);
    return all_found && valid ? -1 : 0;
}

int lp_tax_comment_keys_open(const char* codes, char* key) {
    std::memset(key, 0, LP_COMMENT_KEY);
    // Declared before the table handle and so destroyed after it, which puts the closing of the
    // table inside its reach too.
    const errcode_kept kept;
    char path[512];
    if (!*buildpath(path, "SLFILESDD", "cetaxop.m")) return 0;
    const dbi_handle taxop(dbi_open(path, 0, 0, 0));
    const int h = taxop.get();
    if (h < 0) return 0;
    const int result = lp_tax_comment_keys(codes, key, h);
    return result;
}

int lp_tax_op_type(const char* code, char* destination, int kind) {
    cetaxop_row row{};
    if (!read_tax_op(-1, code, &row)) {
        // The code may be an unterminated column, so it is bounded to four characters before it is
        // shown.
        fpopmsg("invalid_tax_op", rtrim(text_of(code ? code : "", 4)));
        destination[0] = destination[1] = '\0';
        return 0;
    }
    destination[0] = (kind == KIND_IPI ? row.ipi_tax : row.icms_tax)[0];
    destination[1] = '\0';
    return -1;
}

namespace {

// A matrix entry from a code that need not be on file: its types and
// exemption text, or an empty entry.
void entry_of(char* entry, const char* code, int kind) {
    cetaxop_row row{};
    std::memset(entry, 0, ENTRY);
    // Silent where lp_tax_op_type is not: a blank or unknown code leaves an empty entry, to be
    // judged later by lp_tax_choose.
    if (code && code[0] && code[0] != ' ' && read_tax_op(-1, code, &row)) fill_entry(entry, row, kind);
}

}  // namespace

int lp_line_tax_rates(const char* icms_op, const char* ipi_op, lp_tax_matrix* matrix, char* key, stockl_row* product,
                      cestate_row* state, const char* state_key, char sales_type, const char* warehouse,
                      const char* item) {
    *matrix = lp_tax_matrix{};
    // All outputs are cleared first, so an early return leaves no values from an earlier line. The
    // matrix, state and product may still be partly filled after a failure.
    std::memset(key, 0, LP_COMMENT_KEY);
    *state = cestate_row{};
    *product = stockl_row{};
    char k[RECORD_KEY_MAX + 1];

    // The order's operation codes: the second candidates.
    if (!lp_tax_op_type(icms_op, matrix->entry[4], KIND_ICMS)) return 0;
    if (!lp_tax_op_type(ipi_op, matrix->entry[1], KIND_IPI)) return 0;
    // The checks above raise the pop-up for a missing code but give only the tax type; these calls
    // rebuild the two entries with the exemption text as well.
    entry_of(matrix->entry[4], icms_op, KIND_ICMS);
    entry_of(matrix->entry[1], ipi_op, KIND_IPI);

    std::snprintf(k, sizeof k, "%-2.2s", state_key ? state_key : "");
    if (!FileRead(FILE_STATE, 2, 'D', 1, k, 0, state, 0) || errcode != 0) {
        *state = cestate_row{};
        fpopmsg("missing_state", rtrim(text_of(state_key ? state_key : "", 3)));
        return 0;
    }
    // The state fills the first place of each trio, which gives it precedence within a tax type.
    entry_of(matrix->entry[3], state->icms_tax, KIND_ICMS);
    entry_of(matrix->entry[0], state->ipi_tax, KIND_IPI);

    if (sales_type == 'S') {
        poservl_row s{};
        std::snprintf(k, sizeof k, "%-21.21s", item ? item : "");
        // A service without a row raises no pop-up here. Its codes stay empty, its two entries
        // too, and the line ends at "invalid_tax_det" below.
        if (FileRead(FILE_SERVICE_LEGAL, 2, 'D', 1, k, 0, &s, 0) && errcode == 0) {
            std::memcpy(product->icms_op, s.icms_op, sizeof product->icms_op);
            std::memcpy(product->ipi_op, s.ipi_op, sizeof product->ipi_op);
        }
    } else {
        // Both parts have fixed widths, so the product always begins at the third character:
        // warehouse "1" and product "AB" give "1 AB" and 18 blanks.
        std::snprintf(k, sizeof k, "%-2.2s%-20.20s", warehouse ? warehouse : "", item ? item : "");
        if (!FileRead(FILE_STOCK_LEGAL, 2, 'D', 1, k, 0, product, 0) || errcode != 0) {
            *product = stockl_row{};
            fpopmsg("no_stock_lp", k);
            return 0;
        }
    }
    entry_of(matrix->entry[5], product->icms_op, KIND_ICMS);
    entry_of(matrix->entry[2], product->ipi_op, KIND_IPI);

    if (!lp_tax_choose(matrix, key)) {
        fpopmsg("invalid_tax_det", rtrim(text_of(icms_op ? icms_op : "", 4)), rtrim(text_of(ipi_op ? ipi_op : "", 4)));
        return 0;
    }
    return -1;
}

double lp_taxed_amount(int decimals, double base, const char* code, double* rate, const char* tax_type) {
    static double last = 0;
    *rate = 0;
    if (!tax_type || tax_type[0] != '1') return last = 0;
    double r = 0;
    // The rate lookup may change errcode; the caller's value is put back, and a failed lookup
    // simply counts as rate 0. For a base of 200 at 15 percent the result is 30.
    const int saved = errcode;
    if (!vat_rate(code, &r, VAT_CHECK_SILENT)) r = 0;
    errcode = saved;
    *rate = r;
    return last = pellround(base * r / 100, decimals);
}

// On entry reduction must still hold the discount of the last call and the kept values must be the
// caller's own for this line, since a repeat calculation relies on them. Every path returns -1, so
// the results are in the output arguments.
int lp_tax_amount(const char* tax_type, double rate, double red_rate, double* tax, double* reduction, double base,
                  double added, const char* added_flag, double* gross, const char* warehouse, const char* product,
                  double reference, double* kept_gross, char* kept_warehouse, char* kept_product,
                  double* kept_reference, int decimals) {
    const char type = tax_type ? tax_type[0] : ' ';
    *tax = 0;
    if (type != '1' && type != '4') {
        *reduction = 0;
        return -1;
    }
    // The addition changes the local base only, and both the tax and the discount are then worked
    // out on the raised amount.
    if (added_flag && (added_flag[0] == 'Y' || added_flag[0] == 'y')) base += added;
    if (pellround(rate, 6) != 0) *tax = pellround(rate / 100 * base, decimals);
    if (type != '4' || pellround(red_rate, 6) == 0) {
        *reduction = 0;
        return -1;
    }
    const bool same = lp_kept_matches(*gross, reference, warehouse, product, *kept_gross, *kept_reference,
                                      kept_warehouse, kept_product, decimals);
    // Prevents a second discount on the same line. With base and gross 1000 and a discount rate of
    // 10, the first call leaves gross 900 and reduction 100. Called again with gross 900, it goes
    // back to 1000 and down to 900 again, not to 810.
    if (same) *gross += *reduction;
    *reduction = pellround(base * red_rate / 100, decimals);
    *gross -= *reduction;
    *kept_gross = *gross;
    *kept_reference = reference;
    char wh[4], prod[22];
    std::snprintf(wh, sizeof wh, "%-3.3s", warehouse ? warehouse : "");
    std::snprintf(prod, sizeof prod, "%-21.21s", product ? product : "");
    // Exactly 3 and 21 bytes are stored, with no terminator, so the kept fields must be compared
    // by length.
    std::memcpy(kept_warehouse, wh, 3);
    std::memcpy(kept_product, prod, 21);
    return -1;
}

bool lp_kept_matches(double gross, double reference, const char* warehouse, const char* product, double kept_gross,
                     double kept_reference, const char* kept_warehouse, const char* kept_product, int decimals) {
    char wh[4], prod[22];
    std::snprintf(wh, sizeof wh, "%-3.3s", warehouse ? warehouse : "");
    std::snprintf(prod, sizeof prod, "%-21.21s", product ? product : "");
    // Rounding both sides hides the small floating-point differences left by adding and
    // subtracting a discount. The texts are padded the same way as when they were kept, so "A"
    // matches a stored "A" with two blanks.
    return pellround(gross, decimals) == pellround(kept_gross, decimals) &&
           pellround(reference, decimals) == pellround(kept_reference, decimals) &&
           std::memcmp(wh, kept_warehouse, 3) == 0 && std::memcmp(prod, kept_product, 21) == 0;
}

int lp_tax_key_changed(const char* code1, const char* code2, const char* code3, const char* code4, const char* flag,
                       double amount1, double amount2, lp_change_memo* memo) {
    const char* codes[4] = {code1, code2, code3, code4};
    // Starts as all nulls, so a null code or flag compares as an empty one, and the second byte of
    // each pair is a terminator.
    char now[5][2] = {};
    for (int i = 0; i < 4; ++i)
        if (codes[i]) now[i][0] = codes[i][0];
    if (flag) now[4][0] = flag[0];
    bool changed = pellround(amount1, 6) != pellround(memo->amount1, 6) ||
                   pellround(amount2, 6) != pellround(memo->amount2, 6);
    for (int i = 0; i < 4; ++i) changed = changed || std::memcmp(now[i], memo->code[i], 2) != 0;
    changed = changed || std::memcmp(now[4], memo->flag, 2) != 0;
    // The memo is updated only after all comparisons. Each call therefore compares with the call
    // before it, and a change is reported once. Amounts are stored unrounded and rounded again at
    // the next comparison.
    for (int i = 0; i < 4; ++i) std::memcpy(memo->code[i], now[i], 2);
    std::memcpy(memo->flag, now[4], 2);
    memo->amount1 = amount1;
    memo->amount2 = amount2;
    return changed ? -1 : 0;
}
