/*
 * Gives tests direct access to tables, pop-ups and processes. The table helpers open by path
 * through the dbi layer and not through the catalogue, so they do not fill its slots. test_popups
 * feeds keys from a script file and reads what was shown from a transcript. The two fork helpers
 * run code in a child process, one for its exit code and the other to hold a row lock while the
 * test's own code runs.
 */
#include "records/catalogue/catalogue_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_state.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string sysdir_path(const char* company) {
    return company && *company ? db_company_dir(company) + "sysdir.m" : std::string("sysdir.m");
}

}  // namespace

void test_put_key(const char* name, const char* value, const char* company) {
    const dbi_handle table(dbi_open(sysdir_path(company).c_str(), 1, 0, 1));
    const int h = table.get();
    ASSERT_GE(h, 0) << dbi_errmsg();
    char key[13] = {};
    std::snprintf(key, sizeof key, "%s", name);
    // A holder that has just ended may keep its lock a moment longer on a
    // server: the row is held, not missing, until the server lets it go.
    int status = LOCKED;
    // Starting as LOCKED lets the first read happen; 200 tries with 50 ms after each give up after
    // about 10 seconds. The key is filled again each time because dbi_read takes it as a writable
    // buffer.
    for (int tries = 0; status == LOCKED && tries < 200; ++tries) {
        std::snprintf(key, sizeof key, "%s", name);
        status = dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0);
        if (status == LOCKED) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const bool exists = status >= 0;
    char row[96] = {};
    std::snprintf(row, 12, "%s", name);
    // The value starts at byte 12 and has at most 31 characters before its null; test_key_value
    // reads the same place.
    if (value) std::snprintf(row + 12, 32, "%s", value);
    // Erase and rewrite act on the row that the read above found and locked, so that read must
    // come first.
    if (!value) {
        if (exists) {
            EXPECT_GE(dbi_erase(h, 0), 0) << dbi_errmsg();
        }
    } else if (exists) {
        EXPECT_GE(dbi_rewrt(h, row, 96, 0), 0) << dbi_errmsg();
    } else {
        EXPECT_GE(dbi_write(h, row, 96, 0), 0) << dbi_errmsg();
    }
}

std::string test_key_value(const char* name, const char* company) {
    const dbi_handle table(dbi_open(sysdir_path(company).c_str(), 0, 0, 0));
    const int h = table.get();
    char key[13] = {};
    std::snprintf(key, sizeof key, "%s", name);
    char row[96] = {};
    const int status = dbi_read(h, DBI_EQUAL, key, 1, 0, row, 96);
    if (status < 0) return "<missing>";
    return std::string(field_text(row + 12, 32));
}

void test_put_rows(const char* path, const std::vector<std::string>& rows) {
    const dbi_handle table(dbi_open(path, 1, 0, 1));
    const int h = table.get();
    ASSERT_GE(h, 0) << dbi_errmsg();
    for (const std::string& r : rows)
        EXPECT_GE(dbi_write(h, r.data(), static_cast<int>(r.size()), 0), 0) << path << ": " << dbi_errmsg();
}

// Erases the first row until there is none, so no position in the table has to survive an erase.
void test_empty_table(const char* path) {
    const dbi_handle table(dbi_open(path, 1, 0, 1));
    const int h = table.get();
    ASSERT_GE(h, 0) << dbi_errmsg();
    while (dbi_read(h, DBI_FIRST, nullptr, 1, 0, nullptr, 0) >= 0) ASSERT_GE(dbi_erase(h, 0), 0);
}

std::vector<std::string> test_rows(const char* path, int reclen) {
    std::vector<std::string> rows;
    const dbi_handle table(dbi_open(path, 0, 0, 0));
    const int h = table.get();
    // A table that cannot be opened looks the same to the caller as an empty one.
    if (h < 0) return rows;
    std::string row(static_cast<size_t>(reclen), '\0');
    for (int s = dbi_read(h, DBI_FIRST, nullptr, 1, 0, row.data(), reclen); s >= 0;
         s = dbi_read(h, DBI_NEXT, nullptr, 1, 0, row.data(), reclen))
        rows.push_back(row);
    return rows;
}

namespace {

std::string period_row(const char* calendar, int year, int period, const char* start) {
    std::string row(63, '\0');
    char text[64];
    // The text is 10 + 4 + 2 = 16 bytes: MAIN, 2023 and 1 give MAIN, six blanks and 202301. Byte
    // 16 stays null, the calendar is repeated at 17 and the 8-digit start date follows at 27.
    std::snprintf(text, sizeof text, "%-10.10s%04d%02d", calendar, year, period);
    std::memcpy(row.data(), text, 16);
    std::memcpy(row.data() + 17, text, 10);
    std::memcpy(row.data() + 27, start, 8);
    std::memcpy(row.data() + 35, "EXTRA1", 6);
    return row;
}

}  // namespace

void test_financial_calendar() {
    test_put_key("FINPERCAL", "MAIN");
    // Rows already there are kept, so a second call adds no duplicates.
    if (!test_rows("ce/cecaldr.m", 63).empty()) return;
    std::vector<std::string> rows;
    for (int year : {2023, 2024}) {
        for (int p = 1; p <= 12; ++p) {
            // The year starts in April: period 1 gives (1 + 2) % 12 + 1 = 4, period 9 gives 12,
            // and period 10 gives 1, dated in the next year, so period 10 of 2023 starts on
            // 20240101.
            const int month = (p + 2) % 12 + 1;
            char start[16];
            std::snprintf(start, sizeof start, "%04d%02d01", p <= 9 ? year : year + 1, month);
            rows.push_back(period_row("MAIN", year, p, start));
        }
    }
    rows.push_back(period_row("ALT", 2022, 1, "20220101"));
    rows.push_back(period_row("ALT", 2022, 2, "20220701"));
    test_put_rows("ce/cecaldr.m", rows);
}

test_popups::test_popups(const std::string& keys) {
    static int n = 0;
    const std::string dir = vestra_root();
    // Process id and counter keep the files of forked children and of several objects apart; n is
    // raised once, so script and transcript share a number.
    const std::string script = dir + "/popups" + std::to_string(getpid()) + "-" + std::to_string(++n) + ".txt";
    transcript_ = dir + "/shown" + std::to_string(getpid()) + "-" + std::to_string(n) + ".txt";
    std::ofstream(script) << keys;
    testing_before_ = _testing;
    screen_configure(script, transcript_);
}

test_popups::~test_popups() {
    screen_configure_forget();
    _testing = testing_before_;
}

std::string test_popups::shown() const { return slurp(transcript_); }

int test_popups::count(const std::string& key) const {
    const std::string text = shown();
    const std::string wanted = "POPUP " + key;
    int n = 0;
    for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
        const size_t end = at + wanted.size();
        // The key must end here, so counting "file" does not count "POPUP file_not_available".
        if (end == text.size() || text[end] == ' ' || text[end] == '\n') ++n;
    }
    return n;
}

int test_in_child(const std::function<int()>& body) {
    // Output still in stdio buffers would be copied by fork and could appear twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open("/dev/null", O_RDONLY);
        if (fd >= 0) dup2(fd, 0);
        // _exit runs no exit handlers or static destructors and flushes no stdio buffers. The
        // parent sees just the low 8 bits of the result: 256 comes back as 0.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool test_with_row_locked(const char* company, const char* path, const char* key, const std::function<void()>& body) {
    int ready[2], done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) return false;
    std::fflush(nullptr);
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        // The holder must drop its own write end of done, or its read below would never see the
        // end of the pipe.
        close(done[1]);
        if (company) db_company_open(company);
        else dbi_close(-1, 0);
        char k[256] = {};
        std::snprintf(k, sizeof k, "%s", key);
        const int h = dbi_open(path, 1, 0, 1);
        const char c = h >= 0 && dbi_read(h, DBI_EQUAL, k, 1, 1, nullptr, 0) >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        char w;
        (void)!read(done[0], &w, 1);  // returns when the test closes its end
        _exit(0);
    }
    // With this end closed, a holder that dies early gives end of file and not an endless wait.
    close(ready[1]);
    close(done[0]);
    char c = 0;
    const bool locked = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    if (locked) body();
    // Closing done lets the holder leave and so drop its lock; waiting first would hang, as the
    // holder itself waits for this close.
    close(done[1]);
    waitpid(holder, nullptr, 0);
    return locked;
}
