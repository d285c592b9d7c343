// The real terminal path: the test bundle runs inside a tmux pane of 80 by
// 24, keys are sent as a clerk would press them, and the pane is read back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/screen/screen_test_support.h"

extern char** environ;

namespace {

std::string find_tmux() {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= p.size()) {
        const size_t colon = p.find(':', start);
        const std::string dir = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/tmux";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return "";
}

class TmuxPane {
public:
    TmuxPane(std::string tmux, std::string socket) : tmux_(std::move(tmux)), socket_(std::move(socket)) {}
    ~TmuxPane() { run({"kill-server"}); }

    // Runs tmux with args on the test's own server; the exit status.
    int run(const std::vector<std::string>& args, std::string* out = nullptr) const {
        std::vector<std::string> a{tmux_, "-S", socket_};
        a.insert(a.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        const std::string capture = socket_ + ".out";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int st = -1;
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) waitpid(pid, &st, 0);
        posix_spawn_file_actions_destroy(&fa);
        if (out) *out = read_file(capture);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    std::string screen() const {
        std::string s;
        run({"capture-pane", "-p", "-t", "t"}, &s);
        return s;
    }

    // Waits until the pane shows text; false after about 15 seconds (a
    // loaded machine may take a while to start the program).
    bool wait_for(const std::string& text) const {
        for (int i = 0; i < 300; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void keys(const std::vector<std::string>& k) const {
        std::vector<std::string> a{"send-keys", "-t", "t"};
        a.insert(a.end(), k.begin(), k.end());
        run(a);
    }
    void type(const std::string& text) const { run({"send-keys", "-t", "t", "-l", text}); }

private:
    std::string tmux_, socket_;
};

bool wait_for_file(const std::filesystem::path& p) {
    for (int i = 0; i < 100; ++i) {
        if (!read_file(p).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class RealTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        tmux_ = find_tmux();
        if (tmux_.empty()) GTEST_SKIP() << "tmux is not installed";
        pane_ = std::make_unique<TmuxPane>(tmux_, (home_.dir() / "tmux.sock").string());
    }

    // Starts the bundle with args in a new pane; status file and a stty
    // report are written when it ends.
    void start(const std::string& args) {
        const std::string cmd = "env -u VESTRA_SCRIPT -u VESTRA_TRANSCRIPT VESTRA_HOME='" + home_.home() +
                                "' VESTRA_ROOT='" + (home_.dir() / "root").string() +
                                "' VESTRA_TODAY=20240115 TERM=screen '" + test_bundle_path() + "' " + args +
                                "; echo exit=$? > '" + status_file().string() + "'; stty -a > '" +
                                (home_.dir() / "stty").string() + "'; sleep 30";
        ASSERT_EQ(pane_->run({"new-session", "-d", "-x", "80", "-y", "24", "-s", "t", cmd}), 0);
    }
    std::filesystem::path status_file() const { return home_.dir() / "status"; }

    screen_test_home home_;
    std::string tmux_;
    std::unique_ptr<TmuxPane> pane_;
};

TEST_F(RealTerminal, OrderEntryWorksWithRealKeys) {
    start("vstr_tsorder");
    ASSERT_TRUE(pane_->wait_for("Order number")) << pane_->screen();
    const std::string first = pane_->screen();
    EXPECT_NE(first.find("Test order entry"), std::string::npos);
    EXPECT_NE(first.find("F1 Leave  F2 Customers  F9 Accept"), std::string::npos);

    pane_->type("A100");
    pane_->keys({"Enter"});
    pane_->type("c007");
    pane_->keys({"Tab"});
    pane_->type("31/02/24");
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("Invalid date")) << pane_->screen();
    pane_->keys({"Enter"});
    // The field is read again with the wrong text; Ctrl-U empties it.
    pane_->keys({"C-u"});
    pane_->type("1/3/24");
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("01/03/24")) << pane_->screen();
    pane_->type("12.5");
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("12.50")) << pane_->screen();
    EXPECT_NE(pane_->screen().find("C007"), std::string::npos);

    // F2 on the customer field: the browse, paged with Page Down.
    pane_->keys({"Up", "Up", "Up"});
    pane_->keys({"F2"});
    ASSERT_TRUE(pane_->wait_for("Customers")) << pane_->screen();
    EXPECT_NE(pane_->screen().find("C024"), std::string::npos);  // from the customer typed
    pane_->keys({"NPage"});
    ASSERT_TRUE(pane_->wait_for("C040")) << pane_->screen();
    pane_->keys({"Down"});
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Chosen C026")) << pane_->screen();

    // Esc 9 stands for F9 on terminals without function keys.
    pane_->keys({"Escape"});
    pane_->type("9");
    ASSERT_TRUE(pane_->wait_for("Save order A100?")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Saved order A100 for C026 on 01/03/24, 12.50, confirmed Y")) << pane_->screen();
    pane_->keys({"Enter"});
    ASSERT_TRUE(wait_for_file(status_file()));
    EXPECT_EQ(read_file(status_file()), "exit=0\n");
}

// A field takes no more characters than its width: a character past it
// rings the bell and is not taken, so nothing typed scrolls out of sight.
// A text the field's check refuses stands in the field while the refusal
// is up, where the clerk reads what was refused.
TEST_F(RealTerminal, AFieldTakesItsWidthAndShowsWhatIsRefused) {
    start("vstr_tsorder");
    ASSERT_TRUE(pane_->wait_for("Order number")) << pane_->screen();
    pane_->type("A100");
    pane_->keys({"Enter"});
    pane_->type("c007");
    pane_->keys({"Enter"});
    pane_->type("1/3/24");
    pane_->keys({"Enter"});
    pane_->type("12.5");
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("12.50")) << pane_->screen();
    const auto confirm_line = [&] {
        const std::string screen = pane_->screen();
        const size_t at = screen.find("Confirm");
        const size_t end = screen.find('\n', at);
        std::string line = screen.substr(at, end == std::string::npos ? std::string::npos : end - at);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line;
    };
    pane_->type("NY");
    ASSERT_TRUE(pane_->wait_for("Confirm")) << pane_->screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(confirm_line().back(), 'N') << pane_->screen();  // the Y past the width is not taken
    pane_->keys({"Home"});
    pane_->keys({"DC"});
    pane_->type("X");
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("Enter Y or N")) << pane_->screen();
    EXPECT_EQ(confirm_line().back(), 'X') << pane_->screen();
    pane_->keys({"Enter"});
    for (int tries = 0; tries < 50 && pane_->screen().find("Enter Y or N") != std::string::npos; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(confirm_line().back(), 'X') << pane_->screen();
    pane_->type("N");
    pane_->keys({"Escape"});
    pane_->type("9");
    ASSERT_TRUE(pane_->wait_for("Save order A100?")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("confirmed N")) << pane_->screen();
    pane_->keys({"Enter"});
    ASSERT_TRUE(wait_for_file(status_file()));
}

// A clerk who types on at a refusal does not answer the refusal with his
// next character: it rings the bell, the refusal stands until a key
// answers it, and the refused text comes back as it was.
TEST_F(RealTerminal, ACharacterTypedOnARefusalDoesNotAnswerIt) {
    start("vstr_tsorder");
    ASSERT_TRUE(pane_->wait_for("Order number")) << pane_->screen();
    pane_->type("A100");
    pane_->keys({"Enter"});
    pane_->type("c007");
    pane_->keys({"Enter"});
    pane_->type("1/3/24");
    pane_->keys({"Enter"});
    pane_->type("12.5");
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("12.50")) << pane_->screen();
    pane_->type("X");
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("Enter Y or N")) << pane_->screen();
    pane_->type("N");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(pane_->screen().find("Enter Y or N"), std::string::npos) << pane_->screen();
    pane_->keys({"Enter"});
    for (int tries = 0; tries < 50 && pane_->screen().find("Enter Y or N") != std::string::npos; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pane_->screen().find("Enter Y or N"), std::string::npos) << pane_->screen();
    // The refused text is there to be put right.
    pane_->type("N");
    pane_->keys({"Escape"});
    pane_->type("9");
    ASSERT_TRUE(pane_->wait_for("Save order A100?")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("confirmed N")) << pane_->screen();
    pane_->keys({"Enter"});
    ASSERT_TRUE(wait_for_file(status_file()));
}

TEST_F(RealTerminal, AFatalEndGivesTheTerminalBack) {
    start("vstr_tsfatal");
    ASSERT_TRUE(pane_->wait_for("About to fail")) << pane_->screen();
    pane_->keys({"Enter"});
    ASSERT_TRUE(wait_for_file(status_file()));
    EXPECT_EQ(read_file(status_file()), "exit=1\n");
    ASSERT_TRUE(wait_for_file(home_.dir() / "stty"));
    const std::string stty = read_file(home_.dir() / "stty");
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
    EXPECT_NE(pane_->screen().find("ts fatal end"), std::string::npos) << pane_->screen();
}

// A message wider than the terminal stands whole in its box: wrapped
// at the blanks, the box within the 80 columns.
TEST_F(RealTerminal, APopUpWiderThanTheTerminalIsWrappedInItsBox) {
    start("vstr_tsnotice");
    ASSERT_TRUE(pane_->wait_for("A100 was saved")) << pane_->screen();
    ASSERT_TRUE(pane_->wait_for("printing-before-the-end-of-the-day)")) << pane_->screen();
    const std::string shown = pane_->screen();
    for (const char* part : {"Order A100 was saved, but its lines wait for the picking run of the main",
                             "warehouse: print the picking list before six so that the goods leave",
                             "tomorrow (see Sales-orders/picking-lists/printing-before-the-end-of-the-day)"})
        EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("A200 was saved")) << pane_->screen();
    EXPECT_NE(pane_->screen().find("F1 No   F9 Yes"), std::string::npos) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(wait_for_file(status_file())) << pane_->screen();
    EXPECT_EQ(read_file(status_file()), "exit=0\n");
}

// Made too small for the form, the terminal says which size it needs and
// takes no key but F1: the clerk still leaves the program with it.
TEST_F(RealTerminal, OnATerminalTooSmallF1StillLeaves) {
    start("vstr_tsorder");
    ASSERT_TRUE(pane_->wait_for("Order number")) << pane_->screen();
    pane_->run({"resize-window", "-t", "t", "-x", "40", "-y", "10"});
    ASSERT_TRUE(pane_->wait_for("This screen needs a terminal")) << pane_->screen();
    pane_->type("A1");
    pane_->keys({"F9"});
    pane_->keys({"F1"});
    pane_->keys({"F1"});  // answers the pop-up that says goodbye
    ASSERT_TRUE(wait_for_file(status_file())) << pane_->screen();
    EXPECT_EQ(read_file(status_file()), "exit=0\n");
}

}  // namespace
