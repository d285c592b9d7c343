/*
 * Checks the set of posting files kept by year and period, and the multi-company code checks,
 * against a temporary company. The set tests clear a set, open places through one helper and then
 * look at the set's own arrays, indexed by year and then period. Success is expected as -1 and
 * refusal as 0, for opening and for code checks alike. Contents are compared only after the set is
 * closed, because stdio may still hold written lines in its buffer.
 */
#include "common/posting_file/posting_file_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "tables/nominal.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::filesystem::path in_company(const std::string& name) { return company->root() / "t1" / name; }

struct opened {
    int result;
    int period_index;
    int year_index;
};

// The nominal year is fixed at "11", so a line of year 11 belongs in row 0 and one of year 12 in
// row 1.
opened open_in(postfile_set& set, postfile_names& names, const char* year, const char* period,
               const char* base = "sln00042") {
    opened o{};
    // No valid index is -9, so a test can tell an output that was left alone from one that was
    // set.
    o.period_index = o.year_index = -9;
    o.result = postfile_open("11", year, period, "HEADER this year\n", "HEADER next year\n", &set, &names,
                             &o.period_index, &o.year_index, base);
    return o;
}

TEST(PostingFileSet, EachYearAndPeriodGetsItsOwnFileWithItsHeader) {
    postfile_set set;
    postfile_names names{};
    postfile_clear(&set);
    struct place {
        const char* year;
        const char* period;
        int period_index;
        int year_index;
        const char* suffix;
        const char* header;
    };
    // A four-digit year compares by its last two digits.
    const place places[] = {
        {"11", "01", 0, 0, ".T01", "HEADER this year\n"},
        {"2011", "12", 11, 0, ".T12", "HEADER this year\n"},
        {"12", "01", 0, 1, ".N01", "HEADER next year\n"},
        {"2012", "18", 17, 1, ".N18", "HEADER next year\n"},
    };
    // All four places stay open together until the close below. For example, year "2012" with
    // period "18" must give row 1, index 17 and the suffix .N18.
    for (const place& p : places) {
        const opened o = open_in(set, names, p.year, p.period);
        EXPECT_EQ(o.result, -1) << p.suffix;
        EXPECT_EQ(o.period_index, p.period_index) << p.suffix;
        EXPECT_EQ(o.year_index, p.year_index) << p.suffix;
        // An assertion that ends the test, since a stream from the set is written to further down.
        ASSERT_NE(set.files[p.year_index][p.period_index], nullptr) << p.suffix;
        EXPECT_EQ(std::string(names.names[p.year_index][p.period_index]), std::string("sln00042") + p.suffix);
    }
    // A second line of a place that is open goes into the same file.
    std::FILE* first = set.files[0][0];
    // Period "1" must find the place opened as "01": the number counts, not its text.
    EXPECT_EQ(open_in(set, names, "2011", "1").result, -1);
    EXPECT_EQ(set.files[0][0], first);
    std::fputs("a line\n", set.files[0][0]);
    postfile_close_all(&set);
    for (const place& p : places) {
        EXPECT_EQ(set.files[p.year_index][p.period_index], nullptr);
        // The header is expected once, so a second open that wrote it again would fail here.
        const std::string expected = std::string(p.header) + (std::strcmp(p.suffix, ".T01") == 0 ? "a line\n" : "");
        EXPECT_EQ(slurp(in_company(std::string("sln00042") + p.suffix)), expected) << p.suffix;
    }
    for (const place& p : places) std::filesystem::remove(in_company(std::string("sln00042") + p.suffix));
}

TEST(PostingFileSet, APeriodOutsideTheSetIsRefusedBeforeAnyPlaceIsTouched) {
    postfile_set set;
    postfile_names names{};
    postfile_clear(&set);
    // Zero and 19 lie just outside the periods 1 to 18; the empty text has no number at all.
    for (const char* period : {"0", "19", "-1", "", "99"}) {
        const opened o = open_in(set, names, "11", period, "slnbad");
        EXPECT_EQ(o.result, 0) << period;
        EXPECT_EQ(errcode, -1) << period;
        EXPECT_EQ(o.period_index, -9) << period;
    }
    for (auto& row : set.files)
        for (std::FILE* f : row) EXPECT_EQ(f, nullptr);
    // Period "0" would give this name if the file were created before the range check.
    EXPECT_FALSE(std::filesystem::exists(in_company("slnbad.T00")));
}

TEST(PostingFileSet, AFileThatCannotBeOpenedIsNamedAndLeavesItsPlaceEmpty) {
    const child_result r = in_child(
        [] {
            postfile_set set;
            postfile_names names{};
            postfile_clear(&set);
            // The period is valid and only the directory is missing, so the refusal must come from
            // opening the file. Period "03" is index 2.
            const opened o = open_in(set, names, "11", "03", "no_such_dir/sln00007");
            EXPECT_EQ(o.result, 0);
            EXPECT_EQ(errcode, -1);
            EXPECT_EQ(set.files[0][2], nullptr);
            EXPECT_EQ(postfile_post_all(&set, &names, ""), -1);  // nothing open, nothing refused
        },
        "F9\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("no_such_dir/sln00007.T03 cannot be opened"), std::string::npos) << r.transcript;
}

TEST(PostingFileSet, MultiCompanyCodesAreCheckedOnlyWhenBothSwitchesAreOn) {
    // With B000 as the only code in the table, A000 must pass for company B and fail for company
    // C, whose letter turns it into C000.
    clear_table("nl/nlmast.m");
    nlmast_row code{};
    field_set(code.nominal_code, "B000");
    put_row("nl/nlmast.m", code);
    struct code_case {
        const char* nominal;
        const char* multi;
        const char* company;
        const char* code;
        int expect;
        const char* after;
    };
    const code_case cases[] = {
        {"NO", "YES", "B", "ZZZZ", -1, "ZZZZ"},   // off: any code, unread and unchanged
        {"YES", "NO", "B", "ZZZZ", -1, "ZZZZ"},
        {"YES", "YES", "B", "A000", -1, "B000"},  // the company's letter in front
        {"YES", "YES", "C", "A000", 0, "C000"},
    };
    for (const code_case& c : cases) {
        // A writable copy, because the check changes the code in place, even when it then refuses
        // it.
        char text[17];
        std::snprintf(text, sizeof text, "%s", c.code);
        EXPECT_EQ(mc_code_check(-1, c.nominal, text, c.company, c.multi), c.expect) << c.company << c.code;
        EXPECT_STREQ(text, c.after);
    }
    EXPECT_EQ(mc_code_ok("a", "b", "", "", "", "", "a", "b", "", "", "", ""), -1);
    // The two groups of six are compared by position: "b" against "c" in the second place is
    // enough to refuse.
    EXPECT_EQ(mc_code_ok("a", "b", "", "", "", "", "a", "c", "", "", "", ""), 0);
}

}  // namespace
