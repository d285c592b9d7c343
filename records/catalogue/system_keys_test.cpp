/*
 * Checks the system key readers, their caches, the shared handle and the locked rewrite against
 * real sysdir.m rows of temporary companies. put_key and drop_key change rows directly through
 * dbi, past the caches, so a test can tell a kept value from a fresh one. The caches live as long
 * as the process and are shared by the tests, hence a company is opened again where a fresh answer
 * is needed. Tests that move to t2 come back to t1 before they end.
 */
#include "records/catalogue/system_keys.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/temp_company.h"

namespace {

TempCompanyEnvironment* const company = temp_company();

// Writes or replaces a key of the company's sysdir.m.
void put_key(const char* name, const char* value) {
    // A first read decides between rewriting and adding; its contents are thrown away, so the
    // stored row has nothing but the name and the value.
    sysdir_rec row{};
    char key[13] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const int h = FileOpen(0, 4);
    // A failed ASSERT here returns from put_key alone; the calling test goes on.
    ASSERT_GE(h, 0) << dbi_errmsg();
    const bool exists = dbi_read(h, 1, key, 1, 1, &row, sizeof row) >= 0;
    row = sysdir_rec{};
    std::snprintf(row.key, sizeof row.key, "%s", name);
    std::snprintf(row.value, sizeof row.value, "%s", value);
    if (exists) {
        ASSERT_GE(dbi_rewrt(h, &row, sizeof row, 1), 0) << dbi_errmsg();
    } else {
        ASSERT_GE(dbi_write(h, &row, sizeof row, 0), 0) << dbi_errmsg();
    }
    dbi_unlock(h, 0);
}

// Erases nothing for a key that is not there, so a test may call it without knowing what ran
// before.
void drop_key(const char* name) {
    char key[13] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const int h = FileOpen(0, 4);
    if (dbi_read(h, 1, key, 1, 1, nullptr, 0) >= 0) dbi_erase(h, 1);
}

// Keys made up for the edges: lower case and "YESNO" are not yes, padding blanks are ignored, and
// "42abc" reads as 42 since the number ends at the first letter.
TEST(SystemKeys, TypedReadersOfTheRawValue) {
    put_key("TSTYES", "YES");
    put_key("TSTLOWER", "yes");
    put_key("TSTINT", "42abc");
    put_key("TSTREAL", "2.5");
    put_key("TSTPADDED", "YES                            ");
    put_key("TSTYESNO", "YESNO");
    EXPECT_EQ(syskey_yes("TSTYES", "00"), -1);
    EXPECT_EQ(syskey_yes("TSTPADDED", "00"), -1) << "a value loaded blank-padded to its width";
    EXPECT_EQ(syskey_yes("TSTYESNO", "00"), 0);
    EXPECT_EQ(syskey_yes("TSTLOWER", "00"), 0);
    EXPECT_EQ(syskey_yes("TSTMISSING", "00"), 0);
    EXPECT_EQ(syskey_int("TSTINT", "00"), 42);
    EXPECT_EQ(syskey_int("TSTMISSING", "00"), 0);
    EXPECT_DOUBLE_EQ(syskey_real("TSTREAL", "01"), 2.5);
    char buf[32] = "untouched";
    EXPECT_EQ(syskey_copy("TSTMISSING", buf), 0);
    EXPECT_STREQ(buf, "untouched");
    EXPECT_EQ(syskey_copy("TSTYES", buf), -1);
    EXPECT_STREQ(buf, "YES");
    EXPECT_EQ(syskey_exists("TSTYES"), -1);
    EXPECT_EQ(syskey_exists("TSTMISSING"), 0);
    const char* all[] = {"TSTYES", "TSTINT", nullptr};
    EXPECT_EQ(syskey_all_exist(all), -1);
}

// A cached reader keeps its first answer for the company open: the case
// opens the company again, as a program starts, before it asks.
int fresh_answer(void (*setup)(), int (*reader)()) {
    // The row must change before the opening: the opening drops the kept values and the reader
    // then loads the new row.
    setup();
    EXPECT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    return reader();
}

TEST(SystemKeys, CheckNumberDigitsDefaultToSix) {
    // A missing key reads as 0 and falls below the range 1 to 10, as "0" does; "11" lies above it,
    // and "8" inside is kept.
    EXPECT_EQ(fresh_answer([] { drop_key("CECHEQNUM"); }, syskey_cecheqnum), 6);
    EXPECT_EQ(fresh_answer([] { put_key("CECHEQNUM", "0"); }, syskey_cecheqnum), 6);
    EXPECT_EQ(fresh_answer([] { put_key("CECHEQNUM", "11"); }, syskey_cecheqnum), 6);
    EXPECT_EQ(fresh_answer([] { put_key("CECHEQNUM", "8"); }, syskey_cecheqnum), 8);
}

TEST(SystemKeys, CachedValuesKeepTheFirstFoundValue) {
    // The key is dropped before the company is opened, so the first ask finds neither a kept value
    // nor a row.
    drop_key("SLYEAR");
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    EXPECT_STREQ(syskey_slyear(), "");
    put_key("SLYEAR", "26");
    EXPECT_STREQ(syskey_slyear(), "26");  // missing at first: asked again
    put_key("SLYEAR", "27");
    EXPECT_STREQ(syskey_slyear(), "26");  // found once: kept
    put_key("NLPERIOD", "03");
    EXPECT_STREQ(syskey_nlperiod(), "03");
    put_key("NLPERIOD", "04");
    EXPECT_STREQ(syskey_nlperiod(), "04");  // read on every call
}

// What a reader kept is the company's it was read from: another company
// opened, or the same one opened again, is asked anew.
TEST(SystemKeys, KeptValuesAreOfTheCompanyOpen) {
    // The second half of the condition also opens t2 when it exists, so after this block t2 is the
    // company open and the keys below go there.
    if (db_company_dir("t2").empty() || db_company_open("t2") != 0) {
        ASSERT_EQ(db_company_create("t2", "Second company"), 0) << dbi_errmsg();
        ASSERT_EQ(db_company_open("t2"), 0) << dbi_errmsg();
    }
    put_key("SLYEAR", "31");
    put_key("CECHEQNUM", "9");
    put_key("BASECURR", "EUR");
    put_key("CUCOUNTRY", "NZL");
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    // The test company's own values are put back at the end.
    const std::string year = syskey_value("SLYEAR"), digits = syskey_value("CECHEQNUM"),
                      currency = syskey_value("BASECURR");
    put_key("SLYEAR", "26");
    put_key("CECHEQNUM", "7");
    put_key("BASECURR", "GBP");
    put_key("CUCOUNTRY", "AUS");
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    const struct {
        const char* company;
        const char* year;
        int digits;
        const char* currency;
        int aus;
    } cases[] = {{"t1", "26", 7, "GBP", 1}, {"t2", "31", 9, "EUR", 0}, {"t1", "26", 7, "GBP", 1}};
    for (const auto& c : cases) {
        ASSERT_EQ(db_company_open(c.company), 0) << dbi_errmsg();
        EXPECT_STREQ(syskey_slyear(), c.year) << c.company;
        EXPECT_EQ(syskey_cecheqnum(), c.digits) << c.company;
        EXPECT_STREQ(syskey_basecurr(), c.currency) << c.company;
        EXPECT_EQ(syskey_country_aus(), c.aus) << c.company;
    }
    // The same company opened again after its key changed.
    put_key("SLYEAR", "27");
    // No opening came after the change, so the kept value still answers.
    EXPECT_STREQ(syskey_slyear(), "26");
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    EXPECT_STREQ(syskey_slyear(), "27");
    drop_key("CUCOUNTRY");
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    EXPECT_EQ(syskey_country_aus(), 0);
    put_key("SLYEAR", year.c_str());
    put_key("CECHEQNUM", digits.c_str());
    put_key("BASECURR", currency.c_str());
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
}

// The shared handle was opened on the company open then: a company opened
// anew reads its own keys through it, whatever number the old handle had.
TEST(SystemKeys, TheSharedHandleIsOfTheCompanyOpen) {
    if (db_company_dir("t2").empty() || db_company_open("t2") != 0) {
        ASSERT_EQ(db_company_create("t2", "Second company"), 0) << dbi_errmsg();
        ASSERT_EQ(db_company_open("t2"), 0) << dbi_errmsg();
    }
    // The same key holds a different text in each company, so the text read tells which sysdir.m
    // the handle stands on.
    put_key("TSTSHARED", "second");
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    put_key("TSTSHARED", "first");
    const auto read_shared = [] {
        // Operation 0 only asks for the handle, so a handle left over from another company would
        // be used here rather than replaced.
        const int h = sysdir_handle(0, 0) >= 0 ? sysdir_handle(0, 0) : sysdir_handle(1, 1);
        sysdir_rec row{};
        char key[13] = "TSTSHARED";
        if (h < 0 || dbi_read(h, 1, key, 1, 0, &row, sizeof row) < 0) return std::string("<unread>");
        return std::string(row.value, strnlen(row.value, sizeof row.value));
    };
    EXPECT_EQ(read_shared(), "first");
    // Opened anew as a program starts: every handle of the run before closed.
    dbi_shutdown();
    // After the shutdown a new file may get the number the old shared handle had, which a plain
    // check for a valid number would not notice.
    ASSERT_EQ(db_company_open("t2"), 0) << dbi_errmsg();
    EXPECT_EQ(read_shared(), "second");
    // And switched to without a close in between.
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    EXPECT_EQ(read_shared(), "first");
    drop_key("TSTSHARED");
    ASSERT_EQ(db_company_open("t2"), 0) << dbi_errmsg();
    drop_key("TSTSHARED");
    dbi_shutdown();
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
}

TEST(SystemKeys, BaseCurrencyFallsBackToTheLedgers) {
    // The key exists but is blank, so it is found and still gives way to NLBASECURR. This needs no
    // currency already kept for the company open, as a found value is not read again.
    put_key("BASECURR", "");
    put_key("NLBASECURR", "GBP");
    EXPECT_STREQ(syskey_basecurr(), "GBP");
}

TEST(SystemKeys, SetRewritesOnlyExistingKeys) {
    put_key("TSTSET", "old");
    EXPECT_EQ(syskey_set("TSTSET", "new value"), -1);
    EXPECT_STREQ(syskey_value("TSTSET"), "new value");
    EXPECT_EQ(syskey_set("TSTNOTTHERE", "x"), 0);
    EXPECT_EQ(syskey_exists("TSTNOTTHERE"), 0);
    // The row starts without a value, so the name found in it below was put there by the
    // missing-key branch.
    sysdir_rec row;
    int missing = 0;
    EXPECT_STREQ(sysdir_read_locked("TSTNOTTHERE", reinterpret_cast<char*>(&row), &missing), "");
    EXPECT_EQ(missing, 1);
    EXPECT_STREQ(row.key, "TSTNOTTHERE");
}

TEST(SystemKeys, SetWaitsForTheRowLockOfAnotherProcess) {
    put_key("TSTLOCK", "before");
    // The pipe holds the parent back until the child has the lock; otherwise the rewrite could
    // finish before there was anything to wait for.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        dbi_close(-1, 0);
        sysdir_rec row;
        sysdir_read_locked("TSTLOCK", reinterpret_cast<char*>(&row), nullptr);  // keeps the row locked
        const char c = 'x';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        // Longer than the one second between tries, so the parent meets the held lock before it is
        // let go.
        sleep(2);
        _exit(0);  // the lock dies with the process
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    unsetenv("SLEEP");
    EXPECT_EQ(syskey_set("TSTLOCK", "after"), -1);
    setenv("SLEEP", "1", 1);
    EXPECT_STREQ(syskey_value("TSTLOCK"), "after");
    waitpid(holder, nullptr, 0);
}

TEST(SystemKeys, FenceSettings) {
    // Valid settings only; the refusals show pop-ups (see the scripted tests).
    int a = -1, b = -1;
    // Both numbers start at -1, so the zeros show that a blank setting does write them.
    EXPECT_EQ(syskey_check_mrfences("MRFENCES", "", &a, &b), 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(syskey_check_mrfences("MRFENCES", "12 0", &a, &b), 1);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(syskey_check_mrfences("MRFENCES", "12 30 99", &a, &b), 1);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(syskey_check_mrreqstat("  ", "1"), 1);
    // A '0' passes here because the other setting does not start with '0'.
    EXPECT_EQ(syskey_check_mrreqstat("0 1 4", "1"), 1);
}

}  // namespace
