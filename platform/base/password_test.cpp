// The stored form of passwords: one-way, keyed by NLPWKEY with the
// built-in key as its default, and blank for a user without a password.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/base/password.h"

namespace {

std::string stored(const char* password) {
    char out[PWCRYP_LENGTH + 1];
    pwcryp(password, out);
    return out;
}

struct key_setting {
    explicit key_setting(const char* value) {
        if (value) setenv("NLPWKEY", value, 1);
        else unsetenv("NLPWKEY");
    }
    ~key_setting() { unsetenv("NLPWKEY"); }
};

TEST(Password, TheStoredFormIsTenPrintableCharactersOfAKeyedDigest) {
    const key_setting none(nullptr);
    const std::string a = stored("secret");
    ASSERT_EQ(a.size(), PWCRYP_LENGTH);
    for (char c : a) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '/') << a;
    EXPECT_EQ(a.find("secret"), std::string::npos);
    EXPECT_EQ(stored("secret"), a);           // the same every time
    EXPECT_NE(stored("secreT"), a);           // and another for another password
    EXPECT_EQ(stored(""), std::string(PWCRYP_LENGTH, ' '));
    EXPECT_EQ(stored("   "), std::string(PWCRYP_LENGTH, ' '));
}

TEST(Password, TheKeyIsTheSettingOrTheBuiltInOne) {
    std::string built_in, own;
    {
        const key_setting none(nullptr);
        built_in = stored("secret");
        EXPECT_TRUE(pwcryp_matches("secret", built_in.c_str()));
        EXPECT_FALSE(pwcryp_matches("Secret", built_in.c_str()));
    }
    {
        const key_setting site("site-key-1");
        own = stored("secret");
        EXPECT_NE(own, built_in);
        EXPECT_TRUE(pwcryp_matches("secret", own.c_str()));
        EXPECT_FALSE(pwcryp_matches("secret", built_in.c_str()));
    }
    const key_setting none(nullptr);
    EXPECT_FALSE(pwcryp_matches("secret", own.c_str()));
    // A blank stored form is a user without a password.
    EXPECT_TRUE(pwcryp_matches("", "          "));
    EXPECT_FALSE(pwcryp_matches("x", "          "));
}

}  // namespace
