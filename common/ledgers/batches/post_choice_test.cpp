/*
 * Drives the posting question with scripted keys and checks the answer, the form's transcript and
 * the posting file left on disk. Each case hands in_process a body to run and the keys that answer
 * it; status and transcript come back for the outer checks. The file test compares the file's
 * whole content after the run.
 */
#include "common/ledgers/batches/post_choice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/screen/appctx.h"
#include "records/catalogue/catalogue_test_support.h"

namespace {

using namespace common_test;

class PostChoice : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_financial_calendar(); }
};

TEST_F(PostChoice, OnlyBatchOrItemLeavesTheQuestion) {
    struct {
        const char* keys;
        int answer;
    } cases[] = {
        {"=B\nF9\n", -1},
        {"=I\nF9\n", 0},
        {"ENTER\n", -1},                  // the form's initial choice is a batch
        {"=X\nF9\n=\nF9\n=i\nF9\n", 0},    // neither letter nor an empty answer is taken
        {"F1\n=Q\nENTER\n=I\nENTER\n", 0},  // F1 is no way out
    };
    for (const auto& c : cases) {
        const auto r = in_process(
            [&c] {
                // Sets a context unlike the form's own sl/cb_posting_method, so the check on
                // c_appid below shows that the caller's came back.
                setapp("gl", "caller", 10);
                char period[3] = "05", year[3] = "23";
                std::FILE* file = nullptr;
                const int answer = cb_post_method_ask("15/08/23", "", period, year, &file, 0, 0);
                EXPECT_EQ(answer, c.answer) << c.keys;
                EXPECT_STREQ(c_appid, "gl/caller");
            },
            c.keys);
        EXPECT_EQ(r.status, 0) << c.keys << r.transcript;
        EXPECT_NE(r.transcript.find("15/08/23"), std::string::npos) << r.transcript;
    }
}

TEST_F(PostChoice, PeriodAndYearFromTheCalendarWhenAskedToCheck) {
    const auto r = in_process(
        [] {
            char period[3] = "", year[3] = "";
            std::FILE* file = nullptr;
            // The empty period and year must be filled from the calendar: in the test calendar
            // 15/05/23 lies in period 02 of year 23.
            EXPECT_EQ(cb_post_method_ask("15/05/23", "", period, year, &file, 0, 1), 0);
            EXPECT_STREQ(period, "02");
            EXPECT_STREQ(year, "23");
            // A date outside the calendar is no posting date: nothing is asked.
            EXPECT_EQ(cb_post_method_ask("15/03/22", "", period, year, &file, 0, 1), 0);
        },
        "=I\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("period = \"02\""), std::string::npos) << r.transcript;
    // The date reaches the form after the calendar check, so its absence from the transcript shows
    // that the question was not put.
    EXPECT_EQ(r.transcript.find("15/03/22"), std::string::npos) << r.transcript;
}

TEST_F(PostChoice, ABatchRestartEmptiesThePostingFile) {
    const std::string path = (temp_company()->root() / ("posting-" + std::to_string(getpid()))).string();
    struct {
        const char* keys;
        const char* left;
    } cases[] = {
        {"=I\nF9\n", "earlier lines\nitems\n"},  // item by item keeps what was written
        {"=B\nF9\n", "batch\n"},                 // a batch starts afresh
    };
    for (const auto& c : cases) {
        // Written anew for each case, so that one case's lines cannot pass for the next one's.
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("earlier lines\n", f);
        std::fclose(f);
        const auto r = in_process(
            [&path] {
                char period[3] = "01", year[3] = "24";
                // Opened for appending: with 'I' this handle stays in use and "items" lands after
                // "earlier lines". With 'B' the call closes it and hands back a new one on an
                // emptied file, which then holds "batch" alone.
                std::FILE* file = std::fopen(path.c_str(), "a");
                const int answer = cb_post_method_ask("01/04/24", path.c_str(), period, year, &file, 1, 0);
                ASSERT_NE(file, nullptr);
                std::fputs(answer ? "batch\n" : "items\n", file);
                std::fclose(file);
            },
            c.keys);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(slurp(path), c.left) << c.keys;
    }
    std::remove(path.c_str());

    const auto failed = in_process(
        [] {
            char period[3] = "01", year[3] = "24";
            std::FILE* file = nullptr;
            errcode = 0;
            // A file that cannot be opened does not change the answer, which is still -1 for a
            // batch. The caller learns of the failure from errcode and the null handle.
            EXPECT_EQ(cb_post_method_ask("01/04/24", "/no/such/folder/posting", period, year, &file, 1, 0), -1);
            EXPECT_EQ(file, nullptr);
            EXPECT_EQ(errcode, -1);
        },
        "=B\nF9\n");
    EXPECT_EQ(failed.status, 0) << failed.transcript;
}

}  // namespace
