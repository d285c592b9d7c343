// VAT of amounts and running totals, requisition net values and the VAT
// matrix.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "tables/requisitions.h"
#include "tables/vat.h"

namespace {

// The numbers name the tables to the record access layer; this file reads them through their first
// key.
constexpr int VAT_FILE = 3;
constexpr int MATRIX_FILE = 9;
constexpr int REQUISITION_LINE_FILE = 256;
constexpr int SLOT = 1;

// The code's rate when it is flagged inclusive: true with the rate.
bool inclusive_rate(const char* code, double* rate) {
    // A null or blank code leaves before any read, so the callers treat it like a code that is not
    // flagged inclusive.
    if (!code || _scomp(field_text(code, 4), "") == 0) return false;
    char key[8];
    std::snprintf(key, sizeof key, "%-3.3s", code);
    cevat_row row{};
    cevat_ext x{};
    FXMarkColumns(VAT_FILE, -1);
    // A code that cannot be read also counts as not inclusive; rate is then left as the caller set
    // it.
    if (!FileReadx(VAT_FILE, SLOT, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return false;
    if (x.inclusive[0] != 'Y' && x.inclusive[0] != 'y') return false;
    *rate = row.rate;
    return true;
}

// Works the VAT out afresh from the whole total instead of adding up rounded parts. Two inclusive
// amounts of 10 at 20 % give 200/120 = 1.67 and then 400/120 = 3.33, so the second call returns
// 1.66 and the parts add up to the VAT of 20.
double running(double* vat, double* total, double amount, double rate, int decimals, bool inclusive) {
    const double previous = *vat;
    *total += amount;
    // An inclusive rate of -100 makes the divisor 0; the VAT becomes 0 instead of being divided.
    const double divisor = inclusive ? rate + 100 : 100;
    *vat = divisor != 0 ? pellround(rate * *total / divisor, decimals, 0) : 0;
    // The difference of two rounded values can carry a binary remainder, hence the second
    // rounding.
    return pellround(*vat - previous, decimals, 0);
}

// Writes code_out on a hit and leaves it alone on a miss, so vat_matrix_lookup can try one key
// after another.
bool matrix_read(const char* key, char* code_out) {
    cevatmat_row row{};
    char k[24];
    std::snprintf(k, sizeof k, "%s", key);
    if (!FileRead(MATRIX_FILE, SLOT, 'D', 1, k, 0, &row, 0)) return false;
    field_set(code_out, 4, field_text(row.vat_code));
    return true;
}

}  // namespace

double vat_running_inclusive(double* vat, double* total, double amount, double rate, int decimals) {
    return running(vat, total, amount, rate, decimals, true);
}

double vat_running_exclusive(double* vat, double* total, double amount, double rate, int decimals) {
    return running(vat, total, amount, rate, decimals, false);
}

double vat_included_amount(double amount, const char* code) {
    double rate = 0;
    if (!inclusive_rate(code, &rate) || rate + 100 == 0) return 0;
    // 120 at 20 % contains 120 - 12000/120 = 20.
    return amount - amount * 100 / (rate + 100);
}

double vat_inclusive_gross(double amount, const char* code) {
    double rate = 0;
    if (!inclusive_rate(code, &rate)) return amount;
    return amount + amount * rate / 100;
}

double req_lines_net_value(const char* kind, const char* requisition) {
    if (!kind || std::strcmp(kind, "R") != 0) return 0;
    char number[11];
    std::snprintf(number, sizeof number, "%-10.10s", requisition ? requisition : "");
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", number);
    poreqd_row line{};
    double total = 0;
    // The number alone is the start of the lines' keys: the first line is
    // the one after the position it leaves.
    bool found = FileRead(REQUISITION_LINE_FILE, SLOT, 'D', 1, key, 0, &line, 0) ||
                 FileRead(REQUISITION_LINE_FILE, SLOT, 'N', 1, key, 0, &line, 0);
    // The number is padded to ten characters like the stored field, so the comparison ends the sum
    // at the first line of another requisition.
    while (found && std::memcmp(line.requisition_number, number, sizeof line.requisition_number) == 0) {
        char code[4];
        field_set(code, field_text(line.line_vat_code));
        total += line.total_cost - vat_included_amount(line.total_cost, code);
        found = FileRead(REQUISITION_LINE_FILE, SLOT, 'N', 1, key, 0, &line, 0);
    }
    return total;
}

void vat_matrix_lookup(char* code_out, const char* party_class, const char* item_class, const char* default_code) {
    const std::string party(field_text(party_class ? party_class : "", 10));
    const std::string item(field_text(item_class ? item_class : "", 10));
    char key[24];
    // The item class comes first in the key although the party class comes first in the
    // parameters; both are padded to ten.
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", item.c_str(), party.c_str());
    if (matrix_read(key, code_out)) return;
    std::snprintf(key, sizeof key, "%10.10s%-10.10s", "", party.c_str());
    if (matrix_read(key, code_out)) return;
    std::snprintf(key, sizeof key, "%-10.10s%10.10s", item.c_str(), "");
    if (matrix_read(key, code_out)) return;
    field_set(code_out, 4, field_text(default_code ? default_code : "", 3));
}
