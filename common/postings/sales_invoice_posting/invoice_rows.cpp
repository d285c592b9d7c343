/*
 * Gives the posting code typed access to the packed invoice and ledger rows, so that callers need
 * not know where a value lies. Slot values are found by arithmetic, the start of a block plus the
 * slot number times the entry width, and slot numbers are not checked against the range. The
 * functions keep no state and touch no table: a changed row reaches the file only when the caller
 * rewrites it.
 */
#include "common/postings/sales_invoice_posting/invoice_rows.h"

#include <cstring>

#include "platform/base/strings.h"

namespace {

// Byte offsets from the start of the row. The two amount blocks adjoin, 902 + 10 x 8 = 982, and
// the base amount of slot 3 is at 982 + 24 = 1006.
constexpr int NARRATIVE_AT = 322;  // 10 x 32
constexpr int AMOUNT_AT = 902;     // 10 x 8
constexpr int BASE_AT = 982;       // 10 x 8

const char* bytes(const slinv_row& row) { return reinterpret_cast<const char*>(&row); }
char* bytes(slinv_row& row) { return reinterpret_cast<char*>(&row); }

std::string trimmed(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

}  // namespace

slinv_slot slinv_slot_get(const slinv_row& row, int slot) {
    slinv_slot s;
    s.nominal = trimmed(row.nominal_code + slot * 18, 17);
    s.narrative = trimmed(bytes(row) + NARRATIVE_AT + slot * 32, 31);
    s.job = trimmed(row.job_no + slot * 12, 11);
    s.job_cost = trimmed(row.job_cost_code + slot * 12, 11);
    // Types are two bytes apart; an empty one becomes a blank, so callers can compare the
    // character directly.
    s.type = row.dist_type[slot * 2] ? row.dist_type[slot * 2] : ' ';
    s.vat_code = std::string(field_text(row.vat_code + slot * 4, 4));
    // Offset 902 is not a multiple of 8, so the amounts go through the field helpers instead of a
    // double pointer.
    s.amount = field_double(bytes(row) + AMOUNT_AT + slot * 8);
    s.base = field_double(bytes(row) + BASE_AT + slot * 8);
    return s;
}

void slinv_slot_put_base(slinv_row& row, int slot, double base) {
    field_put_double(bytes(row) + BASE_AT + slot * 8, base);
}

void slinv_slot_put_amount(slinv_row& row, int slot, double amount) {
    field_put_double(bytes(row) + AMOUNT_AT + slot * 8, amount);
}

std::string slinv_tran_code(const slinv_row& row, int i) { return trimmed(row.tran_code + i * 11, 11); }

// NULs become blanks so that the parts keep their places, customer at 6 and invoice at 14, and the
// key can be used as a C string without ending early.
std::string slinv_invoice_key(const slinv_row& row) {
    std::string key(row.invoice_key, 24);
    for (char& c : key)
        if (c == '\0') c = ' ';
    return key;
}

double row_double_at(const void* row, int offset) { return field_double(static_cast<const char*>(row) + offset); }

void row_double_put(void* row, int offset, double value) { field_put_double(static_cast<char*>(row) + offset, value); }

void row_text_put(void* row, int offset, int width, std::string_view text) {
    field_set(static_cast<char*>(row) + offset, static_cast<size_t>(width), text);
}

std::string row_text_at(const void* row, int offset, int width) {
    return std::string(field_text(static_cast<const char*>(row) + offset, static_cast<size_t>(width)));
}

// Only pads: "3" becomes "03", "12" stays, and an empty period becomes "0".
std::string two_digit_period(std::string period) {
    if (period.size() < 2) period = "0" + period;
    return period;
}

std::string last_two(std::string_view year) {
    // Trimmed before the cut, otherwise "24" followed by two blanks would give just the blanks.
    const std::string_view y = rtrim(year);
    return std::string(y.size() > 2 ? y.substr(y.size() - 2) : y);
}
