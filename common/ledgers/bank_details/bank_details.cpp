/*
 * Checks a bank code, branch code, account number and control digits against one of two numbering
 * rules. cm_bank_rule finds the rule for a country from the system keys; cm_bank_validate pads the
 * codes, writes them back into the caller's buffers and compares the control digits, by weighted
 * sums modulo 11 for rule 1 and a remainder modulo 97 for rule 2. cm_bank_error turns a failure
 * code into a message, using the lengths of the same rule.
 */
#include "common/ledgers/bank_details/bank_details.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

struct rule_lengths {
    int bank, branch, account;
};

rule_lengths lengths_of(int rule) {
    switch (rule) {
    case 1: return {4, 4, 10};
    case 2: return {5, 5, 11};
    // Lengths of 0 make cm_bank_validate refuse every account under an unknown rule.
    default: return {0, 0, 0};
    }
}

std::string trimmed(const char* text) { return std::string(rtrim(text ? text : "")); }

// An empty text passes, so callers test the length themselves.
bool all_digits(const std::string& s) {
    for (unsigned char c : s)
        if (!std::isdigit(c)) return false;
    return true;
}

std::string zero_padded(int width, const std::string& text) {
    std::string out(static_cast<size_t>(width) + 1, '\0');
    str_zero_pad(width, text.c_str(), out.data());
    return std::string(out.c_str());
}

// A code of digits that fits the rule's length, padded and written back
// into buffer ("%-W.Ws").
bool take_code(char* buffer, int length, int written_width, std::string& code) {
    // With length 4, "12" becomes "0012". A refused code leaves buffer as it was; an accepted one
    // needs written_width + 1 bytes there.
    code = trimmed(buffer);
    if (code.empty() || static_cast<int>(code.size()) > length || !all_digits(code)) return false;
    code = zero_padded(length, code);
    std::snprintf(buffer, static_cast<size_t>(written_width) + 1, "%-*.*s", written_width, written_width,
                  code.c_str());
    return true;
}

void write_account(char* account, const std::string& text) { std::snprintf(account, 21, "%-20.20s", text.c_str()); }

// The remainder modulo 97 of a long number given as text, one character at
// a time (a letter counts as its character code less '0', as the digit
// arithmetic of the key does).
int mod97(const std::string& number) {
    // Keeping only the remainder after each digit lets a 23-digit number fit an int: "100" goes 1,
    // 10, 3.
    int remainder = 0;
    for (unsigned char c : number) remainder = (remainder * 10 + (c - '0')) % 97;
    return remainder;
}

}  // namespace

void str_zero_pad(int width, const char* text, char* out) {
    if (width < 0) width = 0;
    // Right-aligns the text with spaces that the loop then turns into zeros: "42" at width 5 gives
    // "00042", and an empty text gives only zeros. Longer text loses its end. out needs width + 1
    // bytes.
    std::snprintf(out, static_cast<size_t>(width) + 1, "%*.*s", width, width, text ? text : "");
    for (char* p = out; *p == ' '; ++p) *p = '0';
}

int cm_ccc_digit(const char* digits) {
    static const int weights[] = {6, 3, 7, 9, 10, 5, 8, 4, 2, 1};
    const size_t n = std::strlen(digits);
    int sum = 0;
    // Weights run from the last digit backwards and repeat after ten. "12" gives 2 * 6 + 1 * 3 =
    // 15, then 11 - 15 % 11 = 7.
    for (size_t i = 0; i < n; ++i) sum += (digits[n - 1 - i] - '0') * weights[i % 10];
    int d = 11 - sum % 11;
    // The subtraction gives 1 to 11, so the two values that are not a single digit are folded to 0
    // and 1.
    if (d == 11) d = 0;
    if (d == 10) d = 1;
    return d;
}

// Converts in place and stops at the first character that is neither a digit nor a capital letter,
// with earlier letters already replaced; cm_bank_validate therefore passes a copy.
bool cm_rib_letters(char* account) {
    static const char* const groups = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // A-I give 1-9, J-R 1-9, S-Z 2-9.
    for (char* p = account; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isdigit(c)) continue;
        if (c < 'A' || c > 'Z') return false;
        const int at = static_cast<int>(std::strchr(groups, c) - groups);
        // J is at 9 and gives 1, R at 17 gives 9, S at 18 gives 2.
        const int digit = at < 9 ? at + 1 : at < 18 ? at - 8 : at - 16;
        *p = static_cast<char>('0' + digit);
    }
    return true;
}

// The first failing check decides the result, in the order account, bank, branch, control digits,
// comparison. Buffers rewritten before a later failure stay rewritten.
int cm_bank_validate(char* bank_code, char* branch_code, char* account, const char* control, int rule) {
    if (rule == 0) rule = syskey_int("CMVALBANK", "01");
    const bool da = using_da0417() != 0;
    const rule_lengths len = lengths_of(rule);

    const std::string entered = trimmed(account);
    // entered keeps the letters for writing back, while converted becomes the digits used in the
    // check.
    std::string converted = entered;
    if (entered.empty() || static_cast<int>(entered.size()) > len.account) return CM_BANK_BAD_ACCOUNT;
    if (da && rule == 2) {
        if (!cm_rib_letters(converted.data())) return CM_BANK_BAD_LETTER;
    } else if (!da && !all_digits(entered)) {
        return CM_BANK_BAD_ACCOUNT;
    }

    std::string bank, branch;
    if (!take_code(bank_code, len.bank, da ? 10 : 8, bank)) return CM_BANK_BAD_BANK;
    if (!take_code(branch_code, len.branch, 8, branch)) return CM_BANK_BAD_BRANCH;

    const std::string key = control ? std::string(control).substr(0, 2) : std::string();
    if (key.size() < 2 || !all_digits(key)) return CM_BANK_BAD_CONTROL;

    // With the setting on, rule 1 leaves the account unpadded; missing leading zeros add nothing
    // to the sum in cm_ccc_digit, which counts from the right.
    if (!da) {
        converted = zero_padded(len.account, converted);
        write_account(account, converted);
    } else if (rule == 2) {
        converted = zero_padded(11, converted);
        write_account(account, zero_padded(11, entered));
    }

    if (rule == 1) {
        // Bank and branch together give the first control digit and the account the second: 0 and
        // 7 make "07".
        const int first = cm_ccc_digit((bank + branch).c_str());
        const int second = cm_ccc_digit(converted.c_str());
        char digits[8];
        std::snprintf(digits, sizeof digits, "%2.2d", first * 10 + second);
        if (key != digits) return CM_BANK_MISMATCH;
    } else if (rule == 2) {
        char number[32];
        std::snprintf(number, sizeof number, "%5s%5s%11s%2s", bank.c_str(), branch.c_str(), converted.c_str(),
                      key.c_str());
        // The control digits end the 23-digit number and must make it divisible by 97.
        if (mod97(number) != 0) return CM_BANK_MISMATCH;
    }
    return CM_BANK_VALID;
}

int cm_bank_rule(const char* country, int* rule) {
    *rule = 0;
    int result = 0;
    const std::string home_rule = trimmed(syskey_get("CMVALBANK", "01"));
    if (!home_rule.empty()) {
        *rule = syskey_int("CMVALBANK", "01");
        result = -1;
    }
    if (!using_da0417()) return result;

    const std::string wanted = trimmed(country);
    char home[32] = {};
    if (syskey_copy("CMVALBACO", home)) {
        const std::string home_country = trimmed(std::string(home, strnlen(home, sizeof home)).c_str());
        // A foreign country withdraws the home result, but *rule keeps the home value, so callers
        // must test the result first.
        if (!wanted.empty() && !home_country.empty() && wanted != home_country) result = 0;
    }
    if (wanted.empty()) return result;

    // The table reads below can change errcode, which is put back before returning.
    const int kept = errcode;
    const int sysdir = FileOpen(0, 2);
    sysdir_rec row{};
    char key[sizeof row.key + 1] = "CMVALBACO";
    // Only positions the handle; the loop then walks the longer keys that start with CMVALBACO.
    ARead(sysdir, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    while (ARead(sysdir, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
           std::strncmp(row.key, "CMVALBACO", 9) == 0) {
        if (trimmed(std::string(row.value, strnlen(row.value, sizeof row.value)).c_str()) != wanted) continue;
        char name[16];
        // The tenth character links the two keys: a country found under CMVALBACOB takes its rule
        // from CMVALBANKB.
        std::snprintf(name, sizeof name, "CMVALBANK%c", row.key[9]);
        char value[32] = {};
        if (syskey_copy(name, value)) {
            const std::string r = trimmed(std::string(value, strnlen(value, sizeof value)).c_str());
            *rule = r.empty() ? 0 : std::atoi(r.c_str());
            result = r.empty() ? 0 : -1;
        }
        break;
    }
    errcode = kept;
    return result;
}

// Needs the actual rule number: the replacement of rule 0 happens only inside cm_bank_validate,
// and 0 here would show lengths of 0.
void cm_bank_error(int code, int rule) {
    const rule_lengths len = lengths_of(rule);
    switch (code) {
    case CM_BANK_BAD_BANK: fpopmsg("invalid_bank_code", len.bank); break;
    case CM_BANK_BAD_BRANCH: fpopmsg("invalid_branch_code", len.branch); break;
    case CM_BANK_BAD_ACCOUNT: fpopmsg("invalid_account_number", len.account); break;
    case CM_BANK_BAD_CONTROL: fpopmsg("invalid_control_digit"); break;
    case CM_BANK_MISMATCH: fpopmsg("invalid_bank_details"); break;
    case CM_BANK_BAD_LETTER:
        if (using_da0417()) fpopmsg("alpha_numeric_acc", len.account);
        break;
    default: break;
    }
}
