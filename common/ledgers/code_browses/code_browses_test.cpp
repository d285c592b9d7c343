// The code browses on a temporary company under the script driver: the job
// browse's order that lasts for the run, expense and revenue codes by
// type, general addresses with their title, and posting codes in a given
// code structure.
#include "common/ledgers/code_browses/code_browses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/services/services_test_support.h"

namespace {

// The job-costing tables as the browses read them; their own definitions
// belong to job costing, so the tests bring theirs.
constexpr const char* kJobTables = R"(
table jcmast.m jc_jobs 358 -
  col code         text 0 11
  col alpha        text 12 9
  col description  text 76 31
  key 1 unique code
  key 2 dups alpha
end

table jcexps.m jc_expenses 56 -
  col code         text 0 11
  col description  text 12 21
  col type         text 46 1 full
  key 1 unique code
end
)";

// Builds a whole jcmast.m row at the offsets declared in kJobTables. The sizes given to snprintf
// count the NUL, so a code keeps at most 10 characters and an alpha 8; the rest of the row stays
// zero.
std::string job(const char* code, const char* alpha, const char* description) {
    std::string r(358, '\0');
    std::snprintf(r.data(), 11, "%s", code);
    std::snprintf(r.data() + 12, 9, "%s", alpha);
    std::snprintf(r.data() + 76, 31, "%s", description);
    return r;
}

std::string expense(const char* code, const char* description, char type) {
    std::string r(56, '\0');
    std::snprintf(r.data(), 11, "%s", code);
    std::snprintf(r.data() + 12, 21, "%s", description);
    // The type is a single byte without a NUL, so it is set directly.
    r[46] = type;
    return r;
}

// Builds a ceaddr.m row with the description at 11 and the name at 72. The "About" in front makes
// the two texts differ, so one cannot be taken for the other.
std::string address(const char* code, const char* name) {
    std::string r(429, '\0');
    std::snprintf(r.data(), 11, "%s", code);
    std::snprintf(r.data() + 11, 61, "About %s", name);
    std::snprintf(r.data() + 72, 33, "%s", name);
    return r;
}

// Builds an nlmast.m row: up to 16 characters of code at the front, a text made from the code at
// 88 and the status at 184. The text lets a test look for one particular row in the transcript.
std::string posting(const char* code, char status) {
    std::string r(1192, '\0');
    std::snprintf(r.data(), 17, "%s", code);
    std::snprintf(r.data() + 88, 31, "Code %s", code);
    r[122] = 'Y';
    r[184] = status;
    return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CodeBrowses : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Comes first because jcmast.m and jcexps.m are defined in this home, and the rows put in
        // below are for those tables.
        use_test_home({{"tables/code_browses_test.tbl", kJobTables}});
        make_company("c1");
        // The two orders differ on purpose of the checks: by code the rows run J100, J200, J300,
        // by alpha J200, J300, J100. The code chosen therefore tells which order was in force.
        put_rows("c1", "jcmast.m",
                 {job("J100", "ZULU", "Zulu works"), job("J200", "ALPHA", "Alpha works"),
                  job("J300", "MIKE", "Mike works")});
        put_rows("c1", "jcexps.m",
                 {expense("E1", "Travel", 'E'), expense("E2", "Hotels", 'E'), expense("R1", "Fees", 'R')});
        put_rows("c1", "ce/ceaddr.m", {address("CARRIER", "Fast Carriers"), address("HAULIER", "Slow Hauliers")});
    }
};

TEST_F(CodeBrowses, JobTypedByAlphaStartsByAlphaForTheRestOfTheRun) {
    // The three browses share one run because the order lives in a variable of the process. The
    // first F9 takes MIKE and the second takes ALPHA. In the third, DOWN moves from ALPHA to MIKE,
    // F4 changes to code order starting at J300, and the last F9 takes that row.
    const child_run run = in_process(
        [] {
            open_company("c1");
            const int h = dbi_open("jcmast.m", 0, 0, 0);
            note("order_before", jc_job_browse_order());
            char code[11] = "A/MIKE";
            note("first", jc_job_browse(h, code) ? 1 : 0);
            note("code", code);
            note("order_after", jc_job_browse_order());
            // An empty code has no "A/" in front, so an alpha order here can come just from the
            // first browse.
            char next[11] = "";
            note("second", jc_job_browse(h, next) ? 1 : 0);
            note("next", next);
            // F4 switches back to the code order, from the row under the
            // cursor.
            char third[11] = "";
            note("third", jc_job_browse(h, third) ? 1 : 0);
            note("third_code", third);
            note("order_end", jc_job_browse_order());
            dbi_close(h, 0);
        },
        "F9\nF9\nDOWN\nF4\nF9\n");
    EXPECT_EQ(child_value(run.out, "order_before"), "1");
    EXPECT_EQ(child_value(run.out, "first"), "1") << run.transcript;
    EXPECT_EQ(child_value(run.out, "code"), "J300");
    EXPECT_EQ(child_value(run.out, "order_after"), "2");
    // The second browse of the run starts by alpha: ALPHA first.
    EXPECT_EQ(child_value(run.out, "next"), "J200") << run.transcript;
    EXPECT_EQ(child_value(run.out, "third_code"), "J300") << run.transcript;
    EXPECT_EQ(child_value(run.out, "order_end"), "1");
    const size_t first = run.transcript.find("BROWSE \"Jobs\"");
    ASSERT_NE(first, std::string::npos) << run.transcript;
    // By alpha the alpha column comes first and the page starts at MIKE.
    EXPECT_TRUE(has(run.transcript.substr(first), "Alpha     Code")) << run.transcript;
    EXPECT_TRUE(has(run.transcript.substr(first), ">  MIKE")) << run.transcript;
}

TEST_F(CodeBrowses, ExpenseAndRevenueCodesByType) {
    struct type_case {
        char type;
        const char* title;
        const char* shown;
        const char* hidden;
        const char* chosen;
    };
    // F9 alone takes the first row shown. For 'R' that is R1, because the filter hides E1 and E2,
    // which come before it by code.
    const type_case cases[] = {
        {'E', "Expense codes", "Hotels", "Fees", "E1"},
        {'R', "Revenue codes", "Fees", "Travel", "R1"},
        {' ', "Expense and revenue codes", "Fees", "", "E1"},
    };
    for (const type_case& c : cases) {
        const child_run run = in_process(
            [&] {
                open_company("c1");
                const int h = dbi_open("jcexps.m", 0, 0, 0);
                char code[11] = "";
                note("chosen", jc_code_browse(h, code, c.type) ? 1 : 0);
                note("code", code);
                dbi_close(h, 0);
            },
            "F9\n");
        EXPECT_EQ(child_value(run.out, "code"), c.chosen) << run.transcript;
        EXPECT_TRUE(has(run.transcript, std::string("BROWSE \"") + c.title + "\"")) << run.transcript;
        EXPECT_TRUE(has(run.transcript, c.shown)) << run.transcript;
        // An empty text means that this case hides nothing; searching for it would match any
        // transcript.
        if (*c.hidden) {
            EXPECT_FALSE(has(run.transcript, c.hidden)) << run.transcript;
        }
    }
}

TEST_F(CodeBrowses, GeneralAddressesWithTheirTitle) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            // The row is input as well as output: its code is where the browse starts, so F9 takes
            // HAULIER although CARRIER comes first in the table.
            char row[429] = "HAULIER";
            char code[11] = "";
            note("chosen", code_name_browse(code, row, "shippers") ? 1 : 0);
            note("code", code);
            // Just the code was filled in beforehand, so the name shows that the whole chosen row
            // came back.
            note("name", std::string(field_text(row + 72, 33)));
            // The second browse is left with F1, and the code must stay as it was. It also runs
            // with a null title key, which sets no title.
            char untouched[11] = "KEEP";
            char row2[429] = {};
            note("left", code_name_browse(untouched, row2, nullptr) ? 1 : 0);
            note("untouched", untouched);
        },
        "F9\nF1\n");
    EXPECT_EQ(child_value(run.out, "code"), "HAULIER") << run.transcript;
    EXPECT_EQ(child_value(run.out, "name"), "Slow Hauliers");
    EXPECT_EQ(child_value(run.out, "left"), "0");
    EXPECT_EQ(child_value(run.out, "untouched"), "KEEP");
    EXPECT_TRUE(has(run.transcript, "BROWSE \"Shippers\"")) << run.transcript;
}

TEST_F(CodeBrowses, PostingCodesInTheGivenStructure) {
    put_rows("c1", "nl/nlmast.m",
             {posting("ABCD", ' '), posting("ABCD-123-XY", ' '), posting("SUSP-123-XY", 'Y')});
    const child_run run = in_process(
        [] {
            open_company("c1");
            const int h = dbi_open("nl/nlmast.m", 0, 0, 0);
            // Segments of 4, 3 and 2 characters fit "ABCD-123-XY", 11 characters with its two
            // separators; the zeros stand for unused segments.
            const int segments[5] = {4, 3, 2, 0, 0};
            char code[17] = "ABCD";
            // The bare "ABCD" is not offered, so the browse starts on ABCD-123-XY and one DOWN
            // reaches SUSP-123-XY. That code comes back with five blanks to fill 16 characters.
            note("chosen", nl_post_code_browse(code, h, segments) ? 1 : 0);
            note("code", code);
            // The padded copy goes into the browse's own row, so after F1 this text is unchanged,
            // without added blanks.
            char kept[17] = "KEPT";
            note("left", nl_post_code_browse(kept, h, segments) ? 1 : 0);
            note("kept", kept);
            dbi_close(h, 0);
        },
        "DOWN\nF9\nF1\n");
    EXPECT_EQ(child_value(run.out, "chosen"), "1") << run.transcript;
    // Suspended codes are offered; the first segment alone is no code.
    EXPECT_EQ(child_value(run.out, "code"), "SUSP-123-XY     ") << run.transcript;
    EXPECT_EQ(child_value(run.out, "left"), "0");
    EXPECT_EQ(child_value(run.out, "kept"), "KEPT");
    // The line end matters: "Code ABCD" alone would also match the text of ABCD-123-XY, which is
    // shown.
    EXPECT_FALSE(has(run.transcript, "Code ABCD\n")) << run.transcript;
}

}  // namespace
