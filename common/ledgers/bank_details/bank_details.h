// Validation of a customer's bank details by the rule of the country: the
// Spanish account code (rule 1: bank 4 digits, branch 4, account 10, two
// control digits modulo 11) and the French account code (rule 2: bank 5,
// branch 5, account 11 letters or digits, a key that makes the whole
// number divisible by 97). Rule 0 is none.
#pragma once
#include <cstddef>

// Result codes of cm_bank_validate.
enum cm_bank_result : int {
    CM_BANK_VALID = 0,
    CM_BANK_BAD_BANK = 1,       // bank code empty, too long or not digits
    CM_BANK_BAD_BRANCH = 2,     // branch code empty, too long or not digits
    CM_BANK_BAD_ACCOUNT = 3,    // account empty, too long or not digits
    CM_BANK_BAD_CONTROL = 4,    // control digits not two digits
    CM_BANK_MISMATCH = 5,       // control digits or key do not match
    CM_BANK_BAD_LETTER = 6,     // French account with a character not A-Z, 0-9
};

// Validates the details under rule (0: the rule of CMVALBANK). The four
// buffers hold the texts as entered; on success the bank code is written
// back zero-padded to its length ("%-10.10s" with DA0417 installed,
// "%-8.8s" otherwise; the buffer must hold 11 or 9 bytes), the branch code
// as "%-8.8s" (9 bytes) and, where the rule rewrites it, the account as
// "%-20.20s" (21 bytes). Returns a cm_bank_result; errcode unchanged.
int cm_bank_validate(char* bank_code, char* branch_code, char* account, const char* control, int rule);
// The rule of a country: -1 with the rule in *rule when one applies, 0
// (and *rule 0) when none. errcode unchanged.
int cm_bank_rule(const char* country, int* rule);
// Shows the pop-up of a result code 1 to 6 (others show nothing).
void cm_bank_error(int code, int rule);
// out (width + 1 bytes) becomes text right-aligned in width characters
// (cut to width when longer) with the leading blanks turned into zeros.
void str_zero_pad(int width, const char* text, char* out);
// One Spanish control digit of a string of digits.
int cm_ccc_digit(const char* digits);
// Replaces the upper-case letters of account by their digits in place;
// false when a character is neither an upper-case letter nor a digit.
bool cm_rib_letters(char* account);
