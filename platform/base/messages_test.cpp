/*
 * Checks message lookup against a small throwaway catalogue, then scans the catalogue found
 * through data_path for conflicting texts. The fixture writes the files, points VESTRA_HOME at
 * them and reloads, and its tests then read texts back through fmsg. VESTRA_HOME, the current
 * application and the language outlive a single test, so they have to be put back afterwards. The
 * final scan parses the .msg files itself and makes no lookup calls.
 */
#include "platform/base/messages.h"

#include "platform/base/env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        home_ = std::filesystem::temp_directory_path() / ("vestra-msg-" + std::to_string(getpid()));
        std::filesystem::create_directories(home_ / "data/messages");
        // The temporary stream closes at the end of this statement, so the text is on file before
        // msg_reload. "\\n" writes a backslash and an n, leaving the new line for the lookup to
        // make.
        std::ofstream(home_ / "data/messages/a.msg") << "# comment\n"
                                                        "order_locked\tOrder %s is locked by %s\n"
                                                        "swap   %2 before %1\n"
                                                        "pct    100%% of %5.2f\n"
                                                        "lines  one\\ntwo\n"
                                                        "empty\n"
                                                        "[op/order_entry]\n"
                                                        "order_locked\tOrder %s in use\n";
        // Copied into a string because setenv may invalidate the pointer getenv returned.
        old_ = std::getenv("VESTRA_HOME") ? std::getenv("VESTRA_HOME") : "";
        setenv("VESTRA_HOME", home_.c_str(), 1);
        msg_reload();
    }
    void TearDown() override {
        // Restored before msg_reload, which would otherwise read the temporary folder again.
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
    // The argument is already the text "2.5" when it is put in, so %5.2f neither pads it nor adds
    // a decimal.
    EXPECT_EQ(fmsg("pct", 2.5), "100% of 2.5");
    EXPECT_EQ(fmsg("lines"), "one\ntwo");
    // A key without text is still a known key: it gives "", not its own name.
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
    // The section has no "swap", so the general text still serves.
    EXPECT_EQ(fmsg("swap", "a", "b"), "b before a");
    msg_set_application("st", "st_stock_maint");
    EXPECT_EQ(fmsg("order_locked", "9", "x"), "Order 9 is locked by x");
}

TEST_F(Messages, LanguageOverridesDefaultTextsUntilReset) {
    std::filesystem::create_directories(home_ / "data/messages/fr");
    std::ofstream(home_ / "data/messages/fr/a.msg") << "swap   %1 apres %2\n"
                                                       "[op/order_entry]\n"
                                                       "order_locked\tCommande %s bloquee\n";
    // The French file must exist by now, as no msg_reload follows.
    ASSERT_TRUE(msg_set_language("fr"));
    EXPECT_EQ(msg_language(), "fr");
    EXPECT_EQ(fmsg("swap", "a", "b"), "a apres b");
    EXPECT_EQ(fmsg("order_locked", "9", "x"), "Order 9 is locked by x");  // no general French text
    msg_set_application("op", "order_entry");
    EXPECT_EQ(fmsg("order_locked", "9"), "Commande 9 bloquee");
    // A code that is not a plain name never becomes a path.
    EXPECT_FALSE(msg_set_language("../fr"));
    EXPECT_EQ(msg_language(), "fr");
    // TearDown resets the application but not the language, so the test does that itself.
    ASSERT_TRUE(msg_set_language(""));
    EXPECT_EQ(fmsg("swap", "a", "b"), "b before a");
}

}  // namespace

// The catalogue is written by many hands, one file per unit: a key given
// two texts in one section shows whichever file happens to load last, so
// one of its callers tells the clerk something else than it means.
TEST(MessageCatalogue, NoKeyHasTwoTextsInOneSection) {
    namespace fs = std::filesystem;
    // Maps (folder and section, key) to the first text met and the name of its file.
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> seen;
    std::string clashes;
    for (const auto& entry : fs::recursive_directory_iterator(data_path("messages"))) {
        if (entry.path().extension() != ".msg") continue;
        // Each language folder is a catalogue of its own.
        const std::string folder = entry.path().parent_path().filename().string();
        std::ifstream in(entry.path());
        // Declared for each file, so a section ends with its file and the next one starts in the
        // general texts.
        std::string line, section;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            if (line[0] == '[') {
                section = line.substr(0, line.find(']') + 1);
                continue;
            }
            const size_t key_end = line.find_first_of(" \t");
            if (key_end == std::string::npos) continue;
            const std::string key = line.substr(0, key_end);
            const size_t text_start = line.find_first_not_of(" \t", key_end);
            // A key followed only by blanks has the text ""; substr would throw on npos.
            std::string text = text_start == std::string::npos ? "" : line.substr(text_start);
            while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
            // The same key in "messages", "fr" and "fr[op/order_entry]" fills three slots, so
            // overrides are no clash.
            const auto slot = std::make_pair(folder + section, key);
            // emplace leaves an existing entry alone, so later texts are compared with the first;
            // an identical repeat passes.
            const auto [it, fresh] = seen.emplace(slot, std::make_pair(text, entry.path().filename().string()));
            if (!fresh && it->second.first != text)
                clashes += section + " " + key + ": " + it->second.second + " \"" + it->second.first + "\" / " +
                           entry.path().filename().string() + " \"" + text + "\"\n";
        }
    }
    // Comparing the collected text lists all clashes in one failure.
    EXPECT_EQ(clashes, "");
}
