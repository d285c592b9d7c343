/*
 * Numbers nominal transaction rows and looks up how a currency is shown against the nominal base
 * currency. The numbering takes its posting kind from the caller or from the row's posting code,
 * draws a group number only when the caller's buffer is blank, then draws a sequence number. The
 * group buffers belong to the caller, so passing them in again keeps later rows in the same group.
 * The amount formatter builds on the currency lookup, which reads one of two table layouts. The
 * kind of the last posting code is kept in file-level variables between calls.
 */
#include "common/ledgers/nominal_codes/posting_helpers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/extensions_base.h"

namespace {

constexpr int kMasterRow = 1192;
constexpr int kMasterDirect = 122;
constexpr int kNumberWidth = 10;
constexpr size_t kCodeAt = 2;
constexpr size_t kCodeWidth = 16;

// The code and kind of the last row numbered through a handle.
std::string last_code;
char last_kind = '\0';
bool have_last = false;

// Null counts as blank and has to be tested first, because a string_view cannot be built from a
// null pointer.
bool blank(const char* text) { return !text || rtrim(std::string_view(text)).empty(); }

// Pads or cuts to exactly three characters, so that codes compare with the fixed-width record
// fields: "GB" becomes "GB " and "EURO" becomes "EUR".
std::string padded3(std::string_view code) {
    char out[4];
    std::snprintf(out, sizeof out, "%-3.3s", std::string(code).c_str());
    return out;
}

// The next number of a sequence key into out (11 bytes); false when none
// could be taken.
bool next_number(const char* key, char* out) {
    // The number is drawn into a local buffer, so the caller's buffer keeps its contents when none
    // can be taken.
    char number[kNumberWidth + 1] = {};
    if (seqkey_next(key, number, kNumberWidth) == 0) return false;
    std::memcpy(out, number, sizeof number);
    return true;
}

}  // namespace

int nl_group_sequence_assign(int handle, char* group, char* g_group, void* row_out, const char* kind) {
    nltran_row* row = static_cast<nltran_row*>(row_out);
    char posting_kind = kind ? kind[0] : '\0';
    if (handle != -1) {
        // The code may fill all 16 bytes without a terminator, so its length is bounded by the
        // field width.
        const std::string code(reinterpret_cast<const char*>(row) + kCodeAt,
                               strnlen(reinterpret_cast<const char*>(row) + kCodeAt, kCodeWidth));
        if (!have_last || code != last_code) {
            char key[RECORD_KEY_MAX] = {};
            std::snprintf(key, sizeof key, "%s", std::string(rtrim(code)).c_str());
            char master[kMasterRow];
            // A failed read is remembered as kind '\0', so further rows of a missing code do not
            // read again and take the branch for kinds other than 'G'.
            last_kind = ARead(handle, DBI_EQUAL, key, 1, 0, master, kMasterRow) >= 0 ? master[kMasterDirect] : '\0';
            last_code = code;
            have_last = true;
        }
        posting_kind = last_kind;
    }
    const char* sequence_key;
    if (posting_kind == 'G') {
        if (blank(g_group) && !next_number("NLGGROUPNO", g_group)) return -1;
        sequence_key = "NLSEQGROUP";
    } else {
        if (blank(group) && !next_number("NLGROUPNO", group)) return -1;
        // Copies the terminator too, so both buffers need 11 bytes. From here on only g_group is
        // used for the row.
        std::memcpy(g_group, group, kNumberWidth + 1);
        sequence_key = "NLSEQUENCE";
    }
    char sequence[kNumberWidth + 1] = {};
    // The row is written only below this point, once both numbers are in hand. A group number
    // drawn above stays in the caller's buffer even when this step fails.
    if (!next_number(sequence_key, sequence)) return -1;
    char transaction_group[kNumberWidth + 1];
    std::snprintf(transaction_group, sizeof transaction_group, "%-10.10s", g_group);
    std::memcpy(row->transaction_group, transaction_group, sizeof row->transaction_group);
    field_set(row->sequence, sequence);
    std::memset(row->batch_reference, ' ', kNumberWidth);
    row->batch_reference[kNumberWidth] = '\0';
    return 0;
}

int nl_currency_record(int handle, const char* currency, currency_rec* record) {
    std::memset(record, 0, sizeof *record);
    const std::string base = padded3(rtrim(syskey_get("NLBASECURR", "00")));
    const std::string code = blank(currency) ? base : padded3(currency);
    bool found = false;
    if (!using_currency_pair_tables()) {
        currency_rec row{};
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%s", code.c_str());
        int first = ARead(handle, DBI_EQUAL, key, 2, 0, &row, sizeof row);
        // Without an equal key the scan goes on to the next row, and the test on currency_b ends
        // it at the first row of another currency.
        if (first < 0) first = ARead(handle, DBI_NEXT, key, 2, 0, &row, sizeof row);
        for (int status = first;
             status >= 0 && std::memcmp(row.currency_b, code.data(), 3) == 0;
             status = ARead(handle, DBI_NEXT, key, 2, 0, &row, sizeof row)) {
            // The base currency against itself multiplies, whichever currency its row was stored
            // against; currency_a is set to the base at the end.
            if (code == base) {
                *record = row;
                field_set(record->operator_, "*");
                found = true;
                break;
            }
            if (std::memcmp(row.currency_a, base.data(), 3) == 0) {
                *record = row;
                found = true;
                break;
            }
        }
    } else {
        char c[4];
        field_set(c, code);
        currency_rec row{};
        if (currency_read(handle, c, &row)) {
            if (code == base) {
                *record = row;
                field_set(record->operator_, "*");
                found = true;
            } else {
                curr_operator_load(base.c_str(), code.c_str());
                const char* op = curr_pair_operator_stored(base.c_str(), code.c_str());
                // A row without a stored operator for the pair counts as not found.
                if (op && *op) {
                    *record = row;
                    field_set(record->operator_, op);
                    found = true;
                }
            }
        }
    }
    if (!found) {
        std::memset(record, 0, sizeof *record);
        return 0;
    }
    std::memcpy(record->currency_a, base.data(), 3);
    return 1;
}

int nl_amount_format(int handle, const char* currency, const char* type, double amount, nl_money_format* format) {
    *format = nl_money_format{};
    currency_rec record{};
    const int found = nl_currency_record(handle, currency, &record);
    format->decimals = found ? record.decimals : 0;
    std::snprintf(format->screen_format, sizeof format->screen_format, "N20.%d", format->decimals);
    // The doubled percent sign leaves a format for later use: 2 decimals give "%20.2f", and an
    // unknown currency gives "%20.0f".
    std::snprintf(format->print_format, sizeof format->print_format, "%%20.%1df", format->decimals);
    field_set(format->op, field_text(record.operator_));
    format->amount = amount;
    currency_rec type_record{};
    if (currency_type_read(handle, type, &type_record))
        field_set(format->type_text, field_text(type_record.type_description));
    return found;
}
