// Stock record maintenance at a real terminal: the bundle runs in a tmux
// pane of 80 by 24 and gets the keys a clerk would press, while a second
// clerk (scripted) or another process works on the same records.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/base/strings.h"
#include "stock/stock_maint/stock_maint_test_support.h"

extern char** environ;

namespace {

std::string find_on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= p.size();) {
        const size_t colon = p.find(':', start);
        const std::string dir = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return "";
}

// One tmux server of the test's own, with one pane "t".
class pane {
public:
    pane(std::string tmux, std::filesystem::path dir) : tmux_(std::move(tmux)), dir_(std::move(dir)) {}
    ~pane() { tmux({"kill-server"}); }

    int tmux(const std::vector<std::string>& args, std::string* out = nullptr) const {
        std::vector<std::string> a{tmux_, "-S", (dir_ / "tmux.sock").string()};
        a.insert(a.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        const std::string capture = (dir_ / "tmux.out").string();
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

    // Starts vstr_stkcr with the option; the exit status goes to the file
    // "status" when it ends.
    bool start(const stkcr_company& co, const std::string& option) const {
        std::string cmd = "env -i";
        for (const std::string& e : co.environment())
            if (e.rfind("VESTRA_", 0) == 0 || e.rfind("PATH=", 0) == 0) cmd += " '" + e + "'";
        cmd += " TERM=screen '" + stkcr_bundle_path() + "' vstr_stkcr " + option + "; echo exit=$? > '" +
               (dir_ / "status").string() + "'; sleep 30";
        return tmux({"new-session", "-d", "-x", "80", "-y", "24", "-s", "t", cmd}) == 0;
    }

    std::string screen() const {
        std::string s;
        tmux({"capture-pane", "-p", "-t", "t"}, &s);
        return s;
    }
    // Waits until the pane shows text; false after about 10 seconds.
    bool wait_for(const std::string& text) const {
        for (int i = 0; i < 200; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void keys(const std::vector<std::string>& k) const {
        std::vector<std::string> a{"send-keys", "-t", "t"};
        a.insert(a.end(), k.begin(), k.end());
        tmux(a);
    }
    void type(const std::string& text) const { tmux({"send-keys", "-t", "t", "-l", text}); }
    // The exit line of the program, "" when it has not ended within 10 seconds.
    std::string status() const {
        for (int i = 0; i < 200; ++i) {
            const std::string s = read_file(dir_ / "status");
            if (!s.empty()) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }

private:
    std::string tmux_;
    std::filesystem::path dir_;
};

class StockRecordTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmux = find_on_path("tmux");
        if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
        pane_ = std::make_unique<pane>(tmux, co_.dir());
    }

    // Opens the record of warehouse and product at the pane's key prompt.
    void open(const char* warehouse, const char* product) {
        ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
        pane_->type(warehouse);
        pane_->keys({"Tab"});
        pane_->type(product);
        pane_->keys({"F9"});
        ASSERT_TRUE(pane_->wait_for("F5 Delete")) << pane_->screen();
    }

    stkcr_company co_;
    std::unique_ptr<pane> pane_;
};

TEST_F(StockRecordTerminal, ARecordBeingEditedIsRefusedToASecondClerk) {
    co_.add_stock("01", "WIDGET");
    ASSERT_TRUE(pane_->start(co_, "ALL"));
    ASSERT_TRUE(pane_->wait_for("Stock record maintenance")) << pane_->screen();
    open("01", "WIDGET");
    EXPECT_NE(pane_->screen().find("Main"), std::string::npos) << pane_->screen();

    // The second clerk is told at once and goes back to the prompt.
    const stkcr_run second = co_.run({"ALL"}, "=01\nTAB\n=WIDGET\nF9\nENTER\nF1\n");
    EXPECT_EQ(second.status, 0) << second.transcript << second.err;
    EXPECT_NE(second.transcript.find("POPUP record_locked (\"01WIDGET\")"), std::string::npos) << second.transcript;

    // The first clerk renames it and saves; then the record is free.
    pane_->keys({"C-u"});
    pane_->type("Blue widget");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    const stkcr_run third = co_.run({"ALL", "ENQ"}, "=01\nTAB\n=WIDGET\nF9\nF1\nF1\n");
    EXPECT_EQ(third.transcript.find("record_locked"), std::string::npos) << third.transcript;
    EXPECT_EQ(std::string(rtrim(field_text(co_.stock("01", "WIDGET")->description))), "Blue widget");
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
}

TEST_F(StockRecordTerminal, ASaveWhoseRecordCannotBeWrittenKeepsNothingAndSaysSo) {
    ASSERT_TRUE(pane_->start(co_, "ALL"));
    ASSERT_TRUE(pane_->wait_for("Stock record maintenance")) << pane_->screen();
    open("01", "NEWONE");
    pane_->type("Mine");
    // Meanwhile another program makes the same product.
    co_.add_stock("01", "NEWONE", [](stock_row& r, stock_x&) { field_set(r.description, "Theirs"); });
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("was not saved")) << pane_->screen();
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    EXPECT_EQ(std::string(rtrim(field_text(co_.stock("01", "NEWONE")->description))), "Theirs");
    EXPECT_EQ(co_.system_log().find("New record"), std::string::npos) << co_.system_log();
}

// At 80 by 24 each screen of the record shows its own texts only: the key
// lines of page one reach F14 and F12; the EC details (F13) and the
// technical pages show nothing of page one; after F9 the key prompt shows
// nothing of the record it left.
TEST_F(StockRecordTerminal, EachScreenOfARecordShowsOnlyItsOwnTexts) {
    co_.add_stock("01", "WIDGET", [](stock_row& r, stock_x&) {
        field_set(r.description, "Blue widget");
        field_set(r.long_description, "Blue widget, brushed steel");
    });
    ASSERT_TRUE(pane_->start(co_, "ALL"));
    ASSERT_TRUE(pane_->wait_for("Stock record maintenance")) << pane_->screen();
    open("01", "WIDGET");
    std::string shown = pane_->screen();
    EXPECT_NE(shown.find("Blue widget"), std::string::npos) << shown;
    for (const char* key : {"F14 Languages", "F12 Skip checks", "F13 EC", "F1 Abandon"})
        EXPECT_NE(shown.find(key), std::string::npos) << key << "\n" << shown;

    pane_->keys({"S-F1"});
    ASSERT_TRUE(pane_->wait_for("Commodity code")) << pane_->screen();
    shown = pane_->screen();
    EXPECT_EQ(shown.find("Blue widget"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Description"), std::string::npos) << shown;
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F14 Languages")) << pane_->screen();

    // The pages after page one, up to the technical pages.
    bool technical = false;
    for (int i = 0; i < 10 && !technical; ++i) {
        pane_->keys({"F6"});
        for (int tick = 0; tick < 20 && !technical; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            technical = pane_->screen().find("Go to the page") != std::string::npos;
        }
    }
    ASSERT_TRUE(technical) << pane_->screen();
    shown = pane_->screen();
    EXPECT_EQ(shown.find("Blue widget"), std::string::npos) << shown;
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F5 Delete")) << pane_->screen();

    pane_->keys({"F3"});
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    shown = pane_->screen();
    EXPECT_EQ(shown.find("Blue widget"), std::string::npos) << shown;
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
}

}  // namespace
