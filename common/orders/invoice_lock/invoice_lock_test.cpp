#include "common/orders/invoice_lock/invoice_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "common/orders/invoice_lock/pauses.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_scripted.h"
#include "records/catalogue/system_keys.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// The lock row as it stands: its value without trailing blanks, and its
// description; "missing" when there is no row.
struct lock_row {
    std::string value;
    std::string description;
};

lock_row stored() {
    const int h = dbi_open("sysdir.m", 0, 0, 0);
    sysdir_rec row{};
    char key[16] = "OPINVLOCK";
    const bool found = h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    if (h >= 0) dbi_close(h, 0);
    if (!found) return {"missing", ""};
    return {std::string(rtrim(std::string_view(row.value, strnlen(row.value, sizeof row.value)))),
            std::string(row.descr, strnlen(row.descr, sizeof row.descr))};
}

void put_value(const char* value) {
    sysdir_rec row{};
    field_set(row.key, "OPINVLOCK");
    std::snprintf(row.value, sizeof row.value, "%s", value);
    put_row("sysdir.m", row);
}

void remove_row() { set_key("OPINVLOCK", nullptr); }

// Takes the lock in mode on the company's sysdir.m; the answer of
// invlock_set.
int take(const char* mode) {
    const int h = dbi_open("sysdir.m", 1, 0, 1);
    if (h < 0) return -99;
    const int result = invlock_set(h, &syrec, mode);
    dbi_close(h, 0);
    return result;
}

std::string share(int count) {
    char v[32];
    std::snprintf(v, sizeof v, "%-10.10s%8d", "LOCK", count);
    return v;
}

std::string exclusive(const char* user, const char* device) {
    char v[40];
    std::snprintf(v, sizeof v, "%-10.10s%-8.8s%-12.12s", "EXCLUSIVE", user, device);
    return std::string(rtrim(std::string_view(v)));
}

// A program of its own process holding the lock: it takes it in mode when
// started and, when told, gives it back ('r'), ends normally ('n'), ends
// fatally ('f'), ends fatally inside a transaction that has written ('t')
// or is killed without its finish handlers ('k').
class holder {
public:
    explicit holder(const char* mode, int start_fd = -1) {
        int up[2], down[2];
        EXPECT_EQ(pipe(up), 0);
        EXPECT_EQ(pipe(down), 0);
        dbi_shutdown();
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            _testing = 0;  // a program without a clerk: no pop-ups
            if (start_fd >= 0) {
                // Programs started together wait for the row in real
                // seconds, as they would at a site: without them a busy
                // machine lets the wait's bound pass before the other
                // program has written.
                unsetenv("SLEEP");
                char go = 0;
                if (read(start_fd, &go, 1) != 1) _exit(3);
            }
            db_company_open("t1");
            const char answer = take(mode) == 0 ? 'y' : 'n';
            // The run and invoice entry close every table of theirs while
            // they hold the lock: their presence must outlive that.
            dbi_close(-1, 0);
            if (write(up[1], &answer, 1) != 1) _exit(3);
            char order = 0;
            if (read(down[0], &order, 1) != 1) _exit(3);
            switch (order) {
                case 'r': invlock_release(); break;
                case 't': {
                    dbi_beginx();
                    sysdir_rec other{};
                    field_set(other.key, "HOLDERTX");
                    const int h = dbi_open("sysdir.m", 1, 0, 1);
                    dbi_write(h, &other, sizeof other, 0);
                    aborterr("ended by the test inside a transaction");
                }
                case 'f': aborterr("ended by the test");
                case 'k': _exit(0);
                default: break;
            }
            finish(0);
        }
        close(up[1]);
        close(down[0]);
        from_ = up[0];
        to_ = down[1];
        db_company_open("t1");
    }
    ~holder() {
        if (pid_ > 0 && !ended_) end('n');
        close(from_);
        close(to_);
    }
    // True when the holder took the lock.
    bool took() {
        char c = 0;
        return read(from_, &c, 1) == 1 && c == 'y';
    }
    void end(char how) {
        ended_ = true;
        if (write(to_, &how, 1) != 1) return;
        int status = 0;
        waitpid(pid_, &status, 0);
        // The database server lets go of a killed session's locks a moment
        // after its process has gone; the next step must not see it still
        // there.
        if (how == 'k' && env_text("VESTRA_BACKEND") == "pg") usleep(1500 * 1000);
    }

private:
    pid_t pid_ = -1;
    int from_ = -1, to_ = -1;
    bool ended_ = false;
};

struct InvoiceLock : ::testing::Test {
    void SetUp() override { remove_row(); }
};

// ---------------------------------------------------------------- the test of a row

TEST_F(InvoiceLock, ARowIsTestedAgainstTheModeAsked) {
    const std::string run = exclusive("clerk7", "pts/9");
    struct {
        std::string value;
        const char* mode;
        int state;
        std::string stamped;  // the value after the stamp, for a lock given
        std::string popup;    // the pop-up of a refusal
    } cases[] = {
        {"", "LOCK", INVLOCK_FREE, share(1), ""},
        {share(1), "LOCK", INVLOCK_SHARED, share(2), ""},
        {share(41), "L", INVLOCK_SHARED, share(42), ""},
        {run, "LOCK", INVLOCK_REFUSED, "",
         "POPUP inv_key_locked (\"Invoicing      \", \"clerk7  \", \"pts/9\")"},
        {share(2), "EXCLUSIVE", INVLOCK_REFUSED, "", "POPUP inv_key_locked (\"Invoice entry  \")"},
        {run, "EXCLUSIVE", INVLOCK_REFUSED, "",
         "POPUP inv_key_locked1 (\"Invoicing      \", \"clerk7  \", \"pts/9\")"},
        {"", "E", INVLOCK_FREE, exclusive(ch_getuser().c_str(), getdev().c_str()), ""},
    };
    const int h = dbi_open("sysdir.m", 1, 0, 1);
    ASSERT_GE(h, 0);
    for (const auto& c : cases) {
        sysdir_rec row{};
        field_set(row.key, "OPINVLOCK");
        std::snprintf(row.value, sizeof row.value, "%s", c.value.c_str());
        int state = -1;
        const std::string shown = screen_scripted("ENTER\n", [&] { state = invlock_check(&row, c.mode, h); });
        EXPECT_EQ(state, c.state) << c.value << " " << c.mode;
        if (c.popup.empty()) {
            EXPECT_EQ(shown.find("POPUP"), std::string::npos) << shown;
            invlock_stamp(&row, c.mode);
            EXPECT_EQ(rtrim(std::string_view(row.value)), c.stamped) << c.value << " " << c.mode;
        } else {
            EXPECT_NE(shown.find(c.popup), std::string::npos) << shown;
        }
    }
    dbi_close(h, 0);
}

// ---------------------------------------------------------------- programs taking and giving back

TEST_F(InvoiceLock, AFreshCompanyGetsTheRowFromTheFirstEntry) {
    ASSERT_EQ(stored().value, "missing");
    holder entry("LOCK");
    ASSERT_TRUE(entry.took());
    const lock_row row = stored();
    EXPECT_EQ(row.value, share(1));
    char description[64];
    std::snprintf(description, sizeof description, "%-50.50s", fmsg("oplock_msg").c_str());
    EXPECT_EQ(row.description, description);
    entry.end('r');
    EXPECT_EQ(stored().value, "");
}

TEST_F(InvoiceLock, EntriesShareTheLockAndTheLastOneLeavingFreesIt) {
    holder first("LOCK");
    ASSERT_TRUE(first.took());
    holder second("LOCK");
    ASSERT_TRUE(second.took());
    EXPECT_EQ(stored().value, share(2));
    second.end('r');  // leaves by the direct call; its end gives back nothing more
    EXPECT_EQ(stored().value, share(1));
    first.end('n');  // leaves through its finish handlers
    EXPECT_EQ(stored().value, "");
    // Now a run may start.
    holder run("EXCLUSIVE");
    ASSERT_TRUE(run.took());
    EXPECT_EQ(stored().value.substr(0, 9), "EXCLUSIVE");
    run.end('r');
    EXPECT_EQ(stored().value, "");
}

TEST_F(InvoiceLock, ARunAndAnEntryKeepEachOtherOut) {
    struct {
        const char* holder_mode;
        const char* asked;
        const char* popup;
    } cases[] = {
        {"LOCK", "EXCLUSIVE", "POPUP inv_key_locked (\"Invoice entry  \")"},
        {"EXCLUSIVE", "LOCK", "POPUP inv_key_locked (\"Invoicing      \""},
        {"EXCLUSIVE", "EXCLUSIVE", "POPUP inv_key_locked1 (\"Invoicing      \""},
    };
    for (const auto& c : cases) {
        remove_row();
        holder h(c.holder_mode);
        ASSERT_TRUE(h.took());
        const std::string before = stored().value;
        int result = 0;
        const child_result r = in_process([&] { result = take(c.asked); EXPECT_EQ(result, -1); }, "ENTER\n");
        EXPECT_EQ(r.status, 0) << c.holder_mode << " " << c.asked;
        EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << r.transcript;
        if (std::string(c.holder_mode) == "EXCLUSIVE") {
            // The pop-up names the run's user and device.
            char who[32];
            std::snprintf(who, sizeof who, "\"%-8.8s\"", ch_getuser().c_str());
            EXPECT_NE(r.transcript.find(who), std::string::npos) << r.transcript;
        }
        EXPECT_EQ(stored().value, before) << "a refusal changes nothing";
        h.end('r');
    }
}

TEST_F(InvoiceLock, EndsGiveTheHoldBackAndAKilledHolderLeavesItsStamp) {
    struct {
        const char* mode;
        char end;
        bool blank_after;
    } cases[] = {
        {"LOCK", 'n', true},  {"LOCK", 'f', true},  {"EXCLUSIVE", 'f', true}, {"LOCK", 't', true},
        {"LOCK", 'k', false}, {"EXCLUSIVE", 'k', false},
    };
    for (const auto& c : cases) {
        remove_row();
        holder h(c.mode);
        ASSERT_TRUE(h.took());
        const std::string held = stored().value;
        h.end(c.end);
        EXPECT_EQ(stored().value, c.blank_after ? "" : held) << c.mode << " " << c.end;
    }
    EXPECT_FALSE(syskey_exists("HOLDERTX")) << "the open transaction kept nothing";
    // The killed run's stamp names who held it.
    EXPECT_EQ(stored().value, exclusive(ch_getuser().c_str(), "batch"));
}

// A run killed outright leaves its stamp, but it is gone: the next run or
// entry takes the lock over, where a living run keeps everyone out.
TEST_F(InvoiceLock, TheStampOfAKilledRunIsTakenOver) {
    for (const char* asked : {"EXCLUSIVE", "LOCK"}) {
        remove_row();
        {
            holder h("EXCLUSIVE");
            ASSERT_TRUE(h.took());
            h.end('k');
        }
        ASSERT_EQ(stored().value.rfind("EXCLUSIVE", 0), 0u);
        int result = -1;
        const child_result r = in_child([&] { result = take(asked); EXPECT_EQ(result, 0); }, "ENTER\n");
        EXPECT_EQ(r.status, 0) << asked << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << asked << r.transcript;
        // The taker's own hold was given back at its end.
        EXPECT_EQ(stored().value, "") << asked;
    }
    // A run that was taken over is itself seen as there while it runs.
    remove_row();
    {
        holder dead("EXCLUSIVE");
        ASSERT_TRUE(dead.took());
        dead.end('k');
    }
    holder alive("EXCLUSIVE");
    ASSERT_TRUE(alive.took());
    const child_result r = in_child([] { EXPECT_EQ(take("EXCLUSIVE"), -1); }, "ENTER\n");
    EXPECT_NE(r.transcript.find("POPUP inv_key_locked1"), std::string::npos) << r.transcript;
    alive.end('r');
    EXPECT_EQ(stored().value, "");
}

// Entries killed outright leave their count, but they are gone: a run
// takes the lock over; while one entry of the count is still there the run
// is refused, and that entry's leaving blanks the count the dead ones
// left. A count nobody holds (as a version without presence left it) is
// taken over the same way.
TEST_F(InvoiceLock, TheCountOfKilledEntriesIsTakenOver) {
    struct {
        const char* what;
        int killed;         // entries killed outright
        bool alive;         // an entry still there besides them
        const char* stale;  // a value put by hand instead of entries, or null
    } cases[] = {
        {"one killed entry", 1, false, nullptr},
        {"two killed entries", 2, false, nullptr},
        {"a count nobody holds", 0, false, "LOCK            2"},
        {"a killed entry beside a living one", 1, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        remove_row();
        if (c.stale) put_value(c.stale);
        for (int i = 0; i < c.killed; ++i) {
            holder h("LOCK");
            ASSERT_TRUE(h.took());
            h.end('k');
        }
        std::optional<holder> living;
        if (c.alive) {
            living.emplace("LOCK");
            ASSERT_TRUE(living->took());
        }
        const std::string left = stored().value;
        ASSERT_EQ(left.rfind("LOCK", 0), 0u) << left;
        if (c.alive) {
            const child_result refused = in_child([] { EXPECT_EQ(take("EXCLUSIVE"), -1); }, "ENTER\n");
            EXPECT_EQ(refused.status, 0) << refused.transcript;
            EXPECT_NE(refused.transcript.find("POPUP inv_key_locked (\"Invoice entry  \")"), std::string::npos)
                << refused.transcript;
            EXPECT_EQ(stored().value, left) << "a living entry keeps its count";
            living->end('r');
            EXPECT_EQ(stored().value, "") << "the last entry there blanks what the dead left";
        }
        const child_result run = in_child([] {
            EXPECT_EQ(take("EXCLUSIVE"), 0);
            EXPECT_EQ(stored().value.rfind("EXCLUSIVE", 0), 0u);
        }, "ENTER\n");
        EXPECT_EQ(run.status, 0) << run.transcript;
        EXPECT_EQ(run.transcript.find("POPUP"), std::string::npos) << run.transcript;
        EXPECT_EQ(stored().value, "");
    }
}

// An entry beside the count of killed ones counts on from it, and a share
// taken over starts at one.
TEST_F(InvoiceLock, AnEntryAfterKilledOnesStartsAtOne) {
    {
        holder dead("LOCK");
        ASSERT_TRUE(dead.took());
        dead.end('k');
    }
    holder first("LOCK");
    ASSERT_TRUE(first.took());
    EXPECT_EQ(stored().value, share(1));
    holder second("LOCK");
    ASSERT_TRUE(second.took());
    EXPECT_EQ(stored().value, share(2));
    first.end('k');
    second.end('n');
    EXPECT_EQ(stored().value, "") << "the last one there leaves it free though a count of one was left";
}

TEST_F(InvoiceLock, ADamagedCountIsBlankedOnRelease) {
    for (const char* damaged : {"LOCK             0", "LOCK            -3"}) {
        remove_row();
        holder h("LOCK");
        ASSERT_TRUE(h.took());
        put_value(damaged);
        h.end('r');
        EXPECT_EQ(stored().value, "") << damaged;
    }
}

TEST_F(InvoiceLock, TwoEntriesStartingAtOnceCountTwo) {
    for (const bool fresh : {true, false}) {
        remove_row();
        if (!fresh) put_value("");
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        holder a("LOCK", go[0]);
        holder b("LOCK", go[0]);
        ASSERT_EQ(write(go[1], "xx", 2), 2);
        EXPECT_TRUE(a.took());
        EXPECT_TRUE(b.took());
        EXPECT_EQ(stored().value, share(2)) << (fresh ? "no row before" : "a blank row before");
        a.end('r');
        b.end('r');
        EXPECT_EQ(stored().value, "");
        close(go[0]);
        close(go[1]);
    }
}

// ---------------------------------------------------------------- the run log

TEST_F(InvoiceLock, SettingAndReleaseAreLoggedUnlessTurnedOff) {
    const std::filesystem::path logs = company->root() / "t1" / "log";
    set_key("VXLOGGING", "YES");
    const auto clear = [&] {
        for (const auto& f : std::filesystem::directory_iterator(logs))
            if (f.path().filename().string().rfind("z9.vestra", 0) == 0) std::filesystem::remove(f.path());
    };
    for (const bool on : {true, false}) {
        clear();
        const child_result r = in_process([&] {
            invlock_set_logging(on);
            EXPECT_EQ(take("LOCK"), 0);
            invlock_release();
        });
        EXPECT_EQ(r.status, 0);
        std::string text;
        for (const auto& f : std::filesystem::directory_iterator(logs))
            if (f.path().filename().string().rfind("z9.vestra", 0) == 0) text += slurp(f.path());
        if (on) {
            EXPECT_NE(text.find("Setting OPINVLOCK  " + share(1)), std::string::npos) << text;
            EXPECT_NE(text.find("Release OPINVLOCK  \n"), std::string::npos) << text;
        } else {
            EXPECT_EQ(text, "");
        }
    }
    set_key("VXLOGGING", nullptr);
}

// ---------------------------------------------------------------- pauses

TEST(Pauses, SleepForTheTimeAsked) {
    struct {
        int seconds;
        long millis;
        double at_least, below;
    } cases[] = {{0, 0, 0, 0.05}, {-2, -5, 0, 0.05}, {1, 0, 1.0, 1.5}, {0, 150, 0.15, 0.6}};
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(sleep_seconds(c.seconds), 0);
        EXPECT_EQ(sleep_millis(c.millis), 0);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(took, c.at_least) << c.seconds << " " << c.millis;
        EXPECT_LT(took, c.below) << c.seconds << " " << c.millis;
    }
}

}  // namespace
