// The stored form of passwords: slow and salted by the key and the user,
// the old keyed form still recognised, blank for a user without one.
#include "platform/base/password.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string stored(const char* password, const char* user = "BOSS", const char* key = PWCRYP_BUILT_IN_KEY) {
    char out[PWCRYP_LENGTH + 1];
    pwcryp(password, user, key, out);
    return out;
}

std::string old_stored(const char* password, const char* key = PWCRYP_BUILT_IN_KEY) {
    char out[PWCRYP_LENGTH + 1];
    pwcryp_old(password, key, out);
    return out;
}

bool form_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '/'; }

TEST(Password, TheStoredFormIsSaltedByTheKeyAndTheUser) {
    const std::string a = stored("secret");
    ASSERT_EQ(a.size(), PWCRYP_LENGTH);
    EXPECT_EQ(a[0], '$');
    for (size_t i = 1; i < a.size(); ++i) EXPECT_TRUE(form_character(a[i])) << a;
    EXPECT_EQ(a.find("secret"), std::string::npos);
    EXPECT_EQ(stored("secret"), a);                  // the same every time
    EXPECT_EQ(stored("secret", "BOSS    "), a);      // the user without its blanks
    EXPECT_NE(stored("secreT"), a);                  // another password
    EXPECT_NE(stored("secret", "CLERK"), a);         // another user
    EXPECT_NE(stored("secret", "BOSS", "site"), a);  // another key
    EXPECT_EQ(stored(""), std::string(PWCRYP_LENGTH, ' '));
    EXPECT_EQ(stored("   "), std::string(PWCRYP_LENGTH, ' '));
}

TEST(Password, EachGuessIsSlow) {
    // A form that could be recomputed at speed would let a stolen table be
    // tried against a dictionary: one check takes tens of milliseconds.
    const auto start = std::chrono::steady_clock::now();
    stored("a guess");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
}

TEST(Password, TheCheckKnowsTheNewFormAndTheOldOne) {
    // The old form of "secret" under the built-in key, as stored before.
    ASSERT_EQ(old_stored("secret"), "CHrKFtCBLZ");
    ASSERT_EQ(old_stored("secret", "site-key-1"), "3dfNcC0KpV");
    const std::string now = stored("secret");
    struct check_case {
        const char* password;
        const char* user;
        const char* key;
        std::string kept;
        pwcryp_result want;
    };
    const check_case cases[] = {
        {"secret", "BOSS", PWCRYP_BUILT_IN_KEY, now, pwcryp_result::right},
        {"secret", "BOSS    ", PWCRYP_BUILT_IN_KEY, now, pwcryp_result::right},
        {"Secret", "BOSS", PWCRYP_BUILT_IN_KEY, now, pwcryp_result::wrong},
        {"secret", "CLERK", PWCRYP_BUILT_IN_KEY, now, pwcryp_result::wrong},
        {"secret", "BOSS", "site-key-1", now, pwcryp_result::wrong},
        {"secret", "BOSS", PWCRYP_BUILT_IN_KEY, "CHrKFtCBLZ", pwcryp_result::right_old_form},
        {"secret", "ANYONE", "site-key-1", "3dfNcC0KpV", pwcryp_result::right_old_form},
        {"secret", "BOSS", PWCRYP_BUILT_IN_KEY, "3dfNcC0KpV", pwcryp_result::wrong},
        // A user without a password passes no check, blank or not: that a
        // user without one may be acted as is the administrator's choice.
        {"", "BOSS", PWCRYP_BUILT_IN_KEY, std::string(PWCRYP_LENGTH, ' '), pwcryp_result::wrong},
        {"x", "BOSS", PWCRYP_BUILT_IN_KEY, std::string(PWCRYP_LENGTH, ' '), pwcryp_result::wrong},
        {"", "BOSS", PWCRYP_BUILT_IN_KEY, "", pwcryp_result::wrong},
        {"", "BOSS", PWCRYP_BUILT_IN_KEY, now, pwcryp_result::wrong},
    };
    for (const check_case& c : cases)
        EXPECT_EQ(pwcryp_check(c.password, c.user, c.key, c.kept.c_str()), c.want)
            << c.password << " / " << c.user << " / " << c.key << " / " << c.kept;
}

TEST(Password, TheEnvironmentNamesNoKey) {
    const std::string before = stored("secret");
    setenv("NLPWKEY", "site-key-1", 1);
    EXPECT_EQ(stored("secret"), before);
    EXPECT_EQ(old_stored("secret"), "CHrKFtCBLZ");
    unsetenv("NLPWKEY");
}

}  // namespace
