// Size and colour code maintenance at a real terminal: the bundle runs in
// a tmux pane of 80 by 24 and gets the keys a clerk would press; a second
// clerk, scripted, works on the same table at the same time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "sales/sizcol/sizcol_test_support.h"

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

    // Starts vstr_sizcol with the company's environment; the exit status
    // goes to the file "status" when it ends.
    bool start(const sizcol_company& co, const std::string& parameter) const {
        std::string cmd = "env -i";
        for (const std::string& e : co.environment())
            if (e.rfind("VESTRA_", 0) == 0 || e.rfind("PATH=", 0) == 0) cmd += " '" + e + "'";
        cmd += " TERM=screen '" + sizcol_bundle_path() + "' vstr_sizcol " + parameter + "; echo exit=$? > '" +
               (dir_ / "status").string() + "'; sleep 30";
        return tmux({"new-session", "-d", "-x", "80", "-y", "24", "-s", "t", cmd}) == 0;
    }

    std::string screen() const {
        std::string s;
        tmux({"capture-pane", "-p", "-t", "t"}, &s);
        return s;
    }
    // Waits until the pane shows text; false after about 10 seconds (the
    // sanitizer builds under a parallel test run are slow).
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

class SizeColourTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmux = find_on_path("tmux");
        if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
        pane_ = std::make_unique<pane>(tmux, co_.dir());
    }

    sizcol_company co_;
    std::unique_ptr<pane> pane_;
};

TEST_F(SizeColourTerminal, AClerkAddsAmendsListsAndDeletesSizes) {
    co_.add('S', "001", "0001", "Small");
    ASSERT_TRUE(pane_->start(co_, "S"));
    ASSERT_TRUE(pane_->wait_for("Size code maintenance")) << pane_->screen();
    EXPECT_NE(pane_->screen().find("F6 Next code"), std::string::npos) << pane_->screen();

    // F6 proposes 002 and opens it with its sequence.
    pane_->keys({"F6"});
    ASSERT_TRUE(pane_->wait_for("0002")) << pane_->screen();
    pane_->keys({"Tab"});
    pane_->type("Medium");
    pane_->keys({"Enter"});
    pane_->type("Medium size");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F10 Print")) << pane_->screen();

    // A code of the wrong length is refused with the field kept.
    pane_->type("1");
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("is not a size code")) << pane_->screen();
    pane_->keys({"Enter"});

    // Amend 001, then delete 002.
    pane_->type("001");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F5 Delete")) << pane_->screen();
    pane_->keys({"Tab"});
    pane_->type("Petite");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F10 Print")) << pane_->screen();
    pane_->type("002");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F5 Delete")) << pane_->screen();
    pane_->keys({"F5"});
    ASSERT_TRUE(pane_->wait_for("Delete 002?")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F10 Print")) << pane_->screen();

    // The list, then the end.
    pane_->keys({"F10"});
    ASSERT_TRUE(pane_->wait_for("1 sizes listed in spool job")) << pane_->screen();
    pane_->keys({"Enter"});
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();

    const auto rows = co_.rows('S');
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(sizcol_text(rows[0].code), "001");
    EXPECT_EQ(sizcol_text(rows[0].description), "Petite");
    EXPECT_NE(co_.last_spool_job().find("001         0001  Petite"), std::string::npos) << co_.last_spool_job();
}

TEST_F(SizeColourTerminal, ACodeBeingEditedIsRefusedToASecondClerk) {
    co_.add('S', "001", "0001", "Small");
    co_.add('S', "002", "0002", "Medium");
    ASSERT_TRUE(pane_->start(co_, "S"));
    ASSERT_TRUE(pane_->wait_for("Size code maintenance")) << pane_->screen();
    pane_->type("001");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F5 Delete")) << pane_->screen();

    // While the first clerk edits 001, the second gets 001 refused and
    // may edit 002.
    const sizcol_run second = co_.run("S", "=001\nF9\nENTER\n=002\nF9\nTAB\n=Mid\nF9\nF1\n");
    EXPECT_EQ(second.status, 0) << second.transcript << second.err;
    EXPECT_NE(second.transcript.find("POPUP record_locked (\"001\")"), std::string::npos) << second.transcript;
    EXPECT_EQ(sizcol_text(co_.row('S', "002")->description), "Mid");

    // Once the first clerk has saved, 001 is free again.
    pane_->keys({"Tab"});
    pane_->type("Tiny");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F10 Print")) << pane_->screen();
    const sizcol_run third = co_.run("S", "=001\nF9\nTAB\n=Little\nF9\nF1\n");
    EXPECT_EQ(third.transcript.find("record_locked"), std::string::npos) << third.transcript;
    EXPECT_EQ(sizcol_text(co_.row('S', "001")->description), "Little");
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
}

}  // namespace
