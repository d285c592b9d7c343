#include "platform/base/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() / ("vestra-msg-" + std::to_string(getpid()));
        std::filesystem::create_directories(home_ / "data/messages");
        std::ofstream(home_ / "data/messages/a.msg") << "# comment\n"
                                                        "order_locked\tOrder %s is locked by %s\n"
                                                        "swap   %2 before %1\n"
                                                        "pct    100%% of %5.2f\n"
                                                        "lines  one\\ntwo\n"
                                                        "empty\n"
                                                        "[op/order_entry]\n"
                                                        "order_locked\tOrder %s in use\n";
        old_ = std::getenv("VESTRA_HOME") ? std::getenv("VESTRA_HOME") : "";
        setenv("VESTRA_HOME", home_.c_str(), 1);
        msg_reload();
    }
    void TearDown() override {
        setenv("VESTRA_HOME", old_.c_str(), 1);
        msg_set_application("", "");
        msg_reload();
        std::filesystem::remove_all(home_);
    }
    std::filesystem::path home_;
    std::string old_;
};

TEST_F(Messages, TextsTakeTheirArgumentsAsText) {
    EXPECT_EQ(fmsg("order_locked", "000123", "anna"), "Order 000123 is locked by anna");
    EXPECT_EQ(fmsg("swap", "a", "b"), "b before a");
    EXPECT_EQ(fmsg("pct", 2.5), "100% of 2.5");
    EXPECT_EQ(fmsg("lines"), "one\ntwo");
    EXPECT_EQ(fmsg("empty"), "");
    // An argument that looks like a format stays text; a missing one is blank.
    EXPECT_EQ(fmsg("order_locked", "%s%n%x"), "Order %s%n%x is locked by ");
}

TEST_F(Messages, UnknownKeyShowsTheKey) {
    EXPECT_FALSE(msg_exists("no_such_key"));
    EXPECT_EQ(fmsg("no_such_key"), "no_such_key");
    EXPECT_EQ(fmsg("no_such_key", 7, "x"), "no_such_key 7 x");
}

TEST_F(Messages, ApplicationSectionOverridesGeneralText) {
    msg_set_application("op", "order_entry");
    EXPECT_EQ(fmsg("order_locked", "9"), "Order 9 in use");
    EXPECT_EQ(fmsg("swap", "a", "b"), "b before a");
    msg_set_application("st", "st_stock_maint");
    EXPECT_EQ(fmsg("order_locked", "9", "x"), "Order 9 is locked by x");
}

TEST_F(Messages, LanguageOverridesDefaultTextsUntilReset) {
    std::filesystem::create_directories(home_ / "data/messages/fr");
    std::ofstream(home_ / "data/messages/fr/a.msg") << "swap   %1 apres %2\n"
                                                       "[op/order_entry]\n"
                                                       "order_locked\tCommande %s bloquee\n";
    ASSERT_TRUE(msg_set_language("fr"));
    EXPECT_EQ(msg_language(), "fr");
    EXPECT_EQ(fmsg("swap", "a", "b"), "a apres b");
    EXPECT_EQ(fmsg("order_locked", "9", "x"), "Order 9 is locked by x");  // no general French text
    msg_set_application("op", "order_entry");
    EXPECT_EQ(fmsg("order_locked", "9"), "Commande 9 bloquee");
    // A code that is not a plain name never becomes a path.
    EXPECT_FALSE(msg_set_language("../fr"));
    EXPECT_EQ(msg_language(), "fr");
    ASSERT_TRUE(msg_set_language(""));
    EXPECT_EQ(fmsg("swap", "a", "b"), "b before a");
}

}  // namespace
