/*
 * Checks the prompt line, the rotating buffers and the string helpers. The fixture points
 * VESTRA_HOME at a directory with a small message file and calls msg_reload after each change of
 * the variable, so that the texts come from the right place. The split and strip test needs no
 * messages and runs without the fixture.
 */
#include "records/screen_helpers/screen_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/messages.h"

namespace {

class ScreenHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        home_ = std::filesystem::temp_directory_path() / ("vestra-sh-" + std::to_string(getpid()));
        std::filesystem::create_directories(home_ / "data/messages");
        // f2 has no text, which gives the case of an empty message. There is no line for 11, so
        // that key comes back as its own text.
        std::ofstream(home_ / "data/messages/k.msg") << "f1 F1 Abandon\nf9 F9 Accept\nseparator ,\n"
                                                        "f2\nf3_disc F3 Discount\n0 zero\n";
        // Copied into a string, because the pointer from getenv need not survive the setenv below.
        old_ = std::getenv("VESTRA_HOME") ? std::getenv("VESTRA_HOME") : "";
        setenv("VESTRA_HOME", home_.c_str(), 1);
        msg_reload();
    }
    void TearDown() override {
        setenv("VESTRA_HOME", old_.c_str(), 1);
        msg_reload();
        std::filesystem::remove_all(home_);
    }
    std::filesystem::path home_;
    std::string old_;
};

TEST_F(ScreenHelpers, PromptLineJoinsKeyTexts) {
    EXPECT_STREQ(fnkey_prompt({"1", "9"}), "F1 Abandon, F9 Accept");
    // An empty text adds nothing, not even a separator; 0 and 11 are keys as they stand.
    EXPECT_STREQ(fnkey_prompt({"1", "2", "", "f3_disc"}), "F1 Abandon, F3 Discount");
    EXPECT_STREQ(fnkey_prompt({"0", "11"}), "zero, 11");
}

TEST_F(ScreenHelpers, RingsKeepNineteenResults) {
    const char* first = int_format(1, 3);
    EXPECT_STREQ(first, "  1");
    // These 19 calls fill the other 19 slots, so the first result is still whole.
    for (int i = 2; i <= 20; ++i) int_format(i, 3);
    EXPECT_STREQ(first, "  1");
    int_format(21, 3);
    EXPECT_STREQ(first, " 21");  // the 21st call reuses the first one's slot
    EXPECT_STREQ(real_format(2.5, 6, 2), "  2.50");
    EXPECT_STREQ(char_text('x'), "x");
}

TEST(ScreenHelperStrings, SplitAndStrip) {
    char a[16], b[16];
    split_at_char("ABC/12", a, b, '/');
    EXPECT_STREQ(a, "ABC");
    EXPECT_STREQ(b, "12");
    split_at_char("ABC", a, b, '/');
    EXPECT_STREQ(a, "ABC");
    EXPECT_STREQ(b, "");
    // The middle part, B, goes to neither output.
    split_at_char("A/B/C", a, b, '/');
    EXPECT_STREQ(a, "A");
    EXPECT_STREQ(b, "C");
    EXPECT_STREQ(strip_hyphens("12-34-56"), "123456");
}

}  // namespace
