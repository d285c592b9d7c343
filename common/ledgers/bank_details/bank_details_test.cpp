// Bank details under the Spanish and French rules on a temporary company:
// control digits and keys, the codes written back, letters in French
// accounts with and without DA0417, and the rule of a country.
#include "common/ledgers/bank_details/bank_details.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"

namespace {

using namespace common_test;

// The call stands at namespace scope, so temp_company() has run before a test body of this file
// touches a system key or a project.
const auto* env = temp_company();

// The sizes are the largest that cm_bank_validate may write back, terminator included: 10
// characters of bank code with DA0417, 8 of branch and 20 of account. Smaller arrays would be
// overrun by the padded texts.
struct details {
    char bank[11] = {};
    char branch[9] = {};
    char account[21] = {};
};

// The arrays are longer than the codes of either rule, so a text one character too long, such as
// the 11-digit account under rule 1, reaches the validation uncut.
details typed(const char* bank, const char* branch, const char* account) {
    details d;
    std::snprintf(d.bank, sizeof d.bank, "%s", bank);
    std::snprintf(d.branch, sizeof d.branch, "%s", branch);
    std::snprintf(d.account, sizeof d.account, "%s", account);
    return d;
}

int validate(details& d, const char* control, int rule) {
    return cm_bank_validate(d.bank, d.branch, d.account, control, rule);
}

// The one key 00-99 that the details pass with under rule 2, or "".
std::string key_for(const char* bank, const char* branch, const char* account) {
    std::string found;
    // The whole range is tried instead of stopping at the first match, because 00 and 97, 01 and
    // 98, 02 and 99 leave the same remainder modulo 97. If both keys of such a pair passed, the
    // answer would be "more than one", which no caller takes for a key.
    for (int k = 0; k < 100; ++k) {
        char key[3];
        std::snprintf(key, sizeof key, "%02d", k);
        // Built afresh for each key, since the validation writes into the buffers and the next
        // attempt must start from the texts as typed.
        details d = typed(bank, branch, account);
        if (validate(d, key, 2) == CM_BANK_VALID) {
            if (!found.empty()) return "more than one";
            found = key;
        }
    }
    return found;
}

// Under rule 1 the control "16" is 1 for bank and branch together (12341234) and 6 for the account
// (1234567890), so "61" has the right digits in the wrong order. Under rule 2 an account higher by
// one raises the whole number by 100, which is 3 modulo 97, so key 83 no longer fits.
TEST(BankDetails, ResultsOfEachRule) {
    struct row {
        const char *bank, *branch, *account, *control;
        int rule, result;
    } cases[] = {
        {"1234", "1234", "1234567890", "16", 1, CM_BANK_VALID},
        {"1234", "1234", "1234567890", "61", 1, CM_BANK_MISMATCH},
        {"12345", "1234", "1234567890", "16", 1, CM_BANK_BAD_BANK},
        {"12a4", "1234", "1234567890", "16", 1, CM_BANK_BAD_BANK},
        {"", "1234", "1234567890", "16", 1, CM_BANK_BAD_BANK},
        {"1234", "12345", "1234567890", "16", 1, CM_BANK_BAD_BRANCH},
        {"1234", "", "1234567890", "16", 1, CM_BANK_BAD_BRANCH},
        {"1234", "1234", "12345678901", "16", 1, CM_BANK_BAD_ACCOUNT},
        {"1234", "1234", "123456789X", "16", 1, CM_BANK_BAD_ACCOUNT},
        {"1234", "1234", "", "16", 1, CM_BANK_BAD_ACCOUNT},
        {"1234", "1234", "1234567890", "1", 1, CM_BANK_BAD_CONTROL},
        {"1234", "1234", "1234567890", "1x", 1, CM_BANK_BAD_CONTROL},
        {"30002", "00550", "00001234567", "83", 2, CM_BANK_VALID},
        {"30002", "00550", "00001234567", "84", 2, CM_BANK_MISMATCH},
        {"30002", "00550", "00001234568", "83", 2, CM_BANK_MISMATCH},
        {"30002", "00550", "0000123456A", "83", 2, CM_BANK_BAD_ACCOUNT},  // letters only with DA0417
        {"1234", "1234", "1234567890", "16", 0, CM_BANK_BAD_ACCOUNT},      // no rule: every length is 0
    };
    for (const row& c : cases) {
        details d = typed(c.bank, c.branch, c.account);
        EXPECT_EQ(validate(d, c.control, c.rule), c.result)
            << c.bank << "/" << c.branch << "/" << c.account << " " << c.control << " rule " << c.rule;
    }
}

// The results are not looked at: "00" does not match here (00210001 has the weighted sum 26,
// remainder 4, digit 7), and the padded codes are expected in the buffers all the same.
TEST(BankDetails, CodesAreWrittenBackZeroPadded) {
    details d = typed("21", "1", "4567");
    validate(d, "00", 1);
    EXPECT_STREQ(d.bank, "0021    ");
    EXPECT_STREQ(d.branch, "0001    ");
    EXPECT_STREQ(d.account, "0000004567          ");

    // Rule 2 pads to its own lengths: the bank to 5 digits where rule 1 stops at 4, the account to
    // 11 where rule 1 stops at 10. The blanks up to the field width follow the zeros.
    details f = typed("3", "550", "1234567");
    validate(f, "00", 2);
    EXPECT_STREQ(f.bank, "00003   ");
    EXPECT_STREQ(f.account, "00001234567         ");
}

// The digit is 11 minus the remainder, where 10 becomes 1 and 11 becomes 0. So remainder 5 gives 6
// and remainder 10 gives 1 directly, while remainder 1 gives 10, hence 1, and remainder 0 gives
// 11, hence 0.
TEST(BankDetails, SpanishControlDigits) {
    struct row {
        const char* digits;
        int digit;
    } cases[] = {
        {"12341234", 1},    // weighted sum 131, remainder 10
        {"1234567890", 6},  // weighted sum 280, remainder 5
        {"0", 0},           // a sum divisible by 11
        {"2", 1},           // weighted sum 12, remainder 1
    };
    for (const row& c : cases) EXPECT_EQ(cm_ccc_digit(c.digits), c.digit) << c.digits;
}

// A text that is too long keeps its left part ("12345" in 3 gives "123"), and an empty one becomes
// all zeros.
TEST(BankDetails, ZeroPadding) {
    struct row {
        int width;
        const char *text, *out;
    } cases[] = {{6, "123", "000123"}, {3, "12345", "123"}, {4, "", "0000"}, {4, "1234", "1234"}};
    for (const row& c : cases) {
        char out[16];
        str_zero_pad(c.width, c.text, out);
        EXPECT_STREQ(out, c.out) << c.width << " " << c.text;
    }
}

// The project is set before the child starts. The script has three ENTER lines, one for each of
// the three pop-ups that the body raises.
TEST(BankDetails, FrenchLettersWithDa0417) {
    set_projects({"DA0417"});
    const child_result r = in_process([] {
        char account[] = "AJSZ19";
        EXPECT_TRUE(cm_rib_letters(account));
        EXPECT_STREQ(account, "112919");
        char lower[] = "12a4";
        EXPECT_FALSE(cm_rib_letters(lower));

        // A and B count as 1 and 2: the key of the digits is the key of the
        // letters, and the account keeps its letters.
        const std::string key = key_for("30002", "00550", "00001234127");
        // The length 2 rules out both other answers of key_for, the empty text and "more than
        // one". By the modulo 97 rule the key of this account is 45.
        ASSERT_EQ(key.size(), 2u) << key;
        EXPECT_EQ(key_for("30002", "00550", "00001234AB7"), key);
        details d = typed("30002", "00550", "1234AB7");
        EXPECT_EQ(validate(d, key.c_str(), 2), CM_BANK_VALID);
        EXPECT_STREQ(d.account, "00001234AB7         ");
        // Ten characters wide here, against eight in the test without DA0417; callers must size
        // the bank buffer for the wider form.
        EXPECT_STREQ(d.bank, "30002     ");

        details low = typed("30002", "00550", "00001234ab7");
        // Lower-case letters are refused, not converted, even though the same account in capitals
        // passes with this key.
        EXPECT_EQ(validate(low, key.c_str(), 2), CM_BANK_BAD_LETTER);
        cm_bank_error(CM_BANK_BAD_LETTER, 2);
        cm_bank_error(CM_BANK_MISMATCH, 2);
        cm_bank_error(CM_BANK_BAD_BANK, 1);
        // Codes 0 and 7 lie outside 1 to 6 and show nothing, so they take no line of the script.
        cm_bank_error(0, 1);
        cm_bank_error(7, 1);
    }, "ENTER\nENTER\nENTER\n");
    // Cleared ahead of the expectations, so the tests that follow run without DA0417.
    set_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The number passed to the message is the length that the rule demands: 11 for a French
    // account, 4 for a Spanish bank code below.
    EXPECT_NE(r.transcript.find("POPUP alpha_numeric_acc (\"11\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_bank_details"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_bank_code (\"4\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
}

// Without the project a letter is reported as a bad account, so code 6 has no message and the
// script can be empty.
TEST(BankDetails, TheLetterMessageNeedsDa0417) {
    const child_result r = in_process([] { cm_bank_error(CM_BANK_BAD_LETTER, 2); }, "");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
}

// CMVALBANK and CMVALBACO hold the home rule and its country; the numbered pairs add further
// countries. PT is listed with a blank rule, which turns validation off for it.
TEST(BankDetails, RuleOfACountry) {
    set_key("CMVALBANK", "1");
    set_key("CMVALBACO", "ES");
    set_key("CMVALBACO1", "FR");
    set_key("CMVALBANK1", "2");
    set_key("CMVALBACO2", "PT");
    set_key("CMVALBANK2", "");
    // Without DA0417 the home rule holds for every country.
    EXPECT_EQ(in_process([] {
        // Starts at a value that is no rule, so the expectation fails if the function leaves it
        // unwritten.
        int rule = -5;
        EXPECT_EQ(cm_bank_rule("FR", &rule), -1);
        EXPECT_EQ(rule, 1);
    }).status, 0);
    set_projects({"DA0417"});
    const child_result r = in_process([] {
        struct row {
            const char* country;
            int result, rule;
        } cases[] = {{"ES", -1, 1}, {"FR", -1, 2}, {"PT", 0, 0}, {"DE", 0, 1}, {"", -1, 1}};
        // An empty country takes the home rule. DE is not listed and gives 0 while rule still
        // reads 1, so callers must decide by the return value and not by the rule.
        for (const row& c : cases) {
            int rule = -5;
            EXPECT_EQ(cm_bank_rule(c.country, &rule), c.result) << c.country;
            EXPECT_EQ(rule, c.rule) << c.country;
        }
    });
    EXPECT_EQ(r.status, 0);
    set_projects({});
    // The keys are taken away again, which also sets up the last case: with none of them present,
    // no rule applies even to ES.
    for (const char* k : {"CMVALBANK", "CMVALBACO", "CMVALBACO1", "CMVALBANK1", "CMVALBACO2", "CMVALBANK2"})
        set_key(k, nullptr);
    EXPECT_EQ(in_process([] {
        int rule = -5;
        EXPECT_EQ(cm_bank_rule("ES", &rule), 0);
        EXPECT_EQ(rule, 0);
    }).status, 0);
}

}  // namespace
