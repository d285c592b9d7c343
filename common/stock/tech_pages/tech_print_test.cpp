// Technical pages printed under a document line on a temporary company:
// page lists, pages carried over printed pages, and the text rows written
// beside the print.
#include "common/screens/testing/same_process.h"
#include "common/stock/tech_pages/tech_print.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/env.h"
#include "platform/base/messages.h"
#include "platform/print/print.h"
#include "platform/print/print_forms.h"

namespace {

using common_test::in_process;

const auto* env = temp_company();

// A document form with a part for the pages: one without page ends, one
// of six lines a page.
const char* kForms = R"(form tech_doc
section tech_line
|>{tech_desc                                                    }{tech_comment}
form tech_short page 6
section tech_line
|>{tech_desc                                                    }{tech_comment}
form tech_five page 5
section tech_line
|>{tech_desc                                                    }{tech_comment}
)";

// Writes page `page` of the stock key with the given lines (at most 12).
void put_page(const char* stock_key, int page, const std::vector<std::string>& lines) {
    char row[820] = {};
    std::snprintf(row, 26, "%-22.22s%03d", stock_key, page);
    for (size_t r = 0; r < lines.size() && r < 12; ++r) std::snprintf(row + 26 + 62 * r, 62, "%-61.61s", lines[r].c_str());
    const int h = dbi_open("st/sttech.m", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
}

// One line naming its page.
std::vector<std::string> page_lines(int page) { return {"Page " + std::to_string(page)}; }

struct printed {
    std::string results;  // tech_print's answers, one digit a call
    std::vector<std::string> lines;  // the spooled lines, "--" at a page end
};

class TechPrint : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        namespace fs = std::filesystem;
        home_ = env->root() / "tech-home";
        const fs::path data = home_ / "data";
        const fs::path source = fs::path(vestra_home()) / "data";
        fs::create_directories(data / "print");
        for (const fs::directory_entry& e : fs::directory_iterator(source))
            if (e.path().filename() != "print") fs::create_directory_symlink(e.path(), data / e.path().filename());
        std::ofstream(data / "print" / "tech_test.prt") << kForms;
    }
    void SetUp() override { common_test::clear_table("st/sttech.m"); }

    // Prints list for the stock key on the form as a document would: a new
    // printed page after every answer 4.
    static printed run(const char* stock_key, const std::string& list, const char* form = "tech_doc") {
        const std::string out = (env->root() / "tech-results").string();
        const auto r = in_process([&] {
            setenv("VESTRA_HOME", home_.c_str(), 1);
            print_forms_reload();
            msg_reload();
            ASSERT_EQ(print_form_find(form) != nullptr, true) << (print_forms_errors().empty() ? "" : print_forms_errors().front());
            int spool = 0;
            ASSERT_GT(spoolopn(20, "Pages", &spool), 0);
            ASSERT_EQ(useprint(form), 0);
            std::string results;
            for (int call = 0; call < 20; ++call) {
                const int answer = tech_print(stock_key, list.c_str(), "tech_line");
                results += std::to_string(answer);
                if (answer != TECH_PRINT_MORE) break;
                printpg();
            }
            spoolcl(spool);
            std::ofstream(out) << results;
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
        printed p;
        p.results = common_test::slurp(out);
        std::string text = common_test::newest_spool_text();
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line[0] == '\f') {
                p.lines.push_back("--");
                line.erase(0, 1);
            }
            p.lines.push_back(std::string(rtrim(line)));
            start = end + 1;
        }
        while (!p.lines.empty() && p.lines.back().empty()) p.lines.pop_back();
        return p;
    }
    static std::filesystem::path home_;
};
std::filesystem::path TechPrint::home_;

// The text lines printed (">text"), without the blank ones after pages.
std::vector<std::string> texts(const printed& p) {
    std::vector<std::string> out;
    for (const auto& l : p.lines)
        if (l != ">" && !l.empty()) out.push_back(l);
    return out;
}

TEST(TechPageLists, ValidListsAreTrimmedAndInvalidOnesRefused) {
    const struct {
        const char* list;
        int valid;
        const char* kept;
    } cases[] = {
        {"1,3-5", -1, "1,3-5"},  {"1,3-5,", -1, "1,3-5"}, {"5-3", -1, "5-3"},   {"b,2", -1, "b,2"},
        {"1 , 2  ", -1, "1 , 2"}, {"", -1, ""},            {"   ", -1, ""},     {"2,b", 0, "2,b"},
        {"1234", 0, "1234"},      {"1-", 0, "1-"},         {",2", 0, ",2"},    {"1,,2", 0, "1,,2"},
        {"-3", 0, "-3"},          {"1-2-3", 0, "1-2-3"},   {"b,b,1", 0, "b,b,1"}, {"1;2", 0, "1;2"},
        {"b", -1, "b"},           {"999", -1, "999"},
    };
    for (const auto& c : cases) {
        char list[40];
        std::snprintf(list, sizeof list, "%s", c.list);
        EXPECT_EQ(tech_pages_valid(list), c.valid) << "\"" << c.list << "\"";
        EXPECT_STREQ(list, c.kept) << "\"" << c.list << "\"";
    }
}

TEST_F(TechPrint, ListedPagesPrintInTheirOrderAndMissingOnesArePassedOver) {
    for (int page : {1, 2, 3, 4, 5}) put_page("01WIDGET", page, page_lines(page));
    put_page("01OTHER", 6, page_lines(6));
    const struct {
        const char* list;
        const char* results;
        std::vector<std::string> pages;
    } cases[] = {
        {"1,3-5", "1", {">Page 1", ">Page 3", ">Page 4", ">Page 5"}},
        {"1,3-5,", "1", {">Page 1", ">Page 3", ">Page 4", ">Page 5"}},
        {"5-3", "1", {">Page 5"}},
        {"2, 6 ,9", "1", {">Page 2"}},  // 6 is another product's, 9 none
        {"2,1234", "0", {">Page 2"}},   // the pages before the fault are printed
        {",2", "0", {}},
    };
    for (const auto& c : cases) {
        const printed p = run("01WIDGET", c.list);
        EXPECT_EQ(p.results, c.results) << c.list;
        EXPECT_EQ(texts(p), c.pages) << c.list;
    }
}

TEST_F(TechPrint, BlankLinesInsideAPageAreKeptOnlyWhenAsked) {
    put_page("01WIDGET", 2, {"", "Steel", "", "Zinc plated", "", ""});
    EXPECT_EQ(run("01WIDGET", "2").lines, (std::vector<std::string>{">Steel", ">Zinc plated", ">"}));
    // With "b": from the first line to the last that is not blank.
    EXPECT_EQ(run("01WIDGET", "b,2").lines,
              (std::vector<std::string>{">", ">Steel", ">", ">Zinc plated", ">"}));
}

TEST_F(TechPrint, APageThatDoesNotFitGoesOnFromTheLineThatDidNot) {
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back("Line " + std::to_string(i) + std::string(50, '.'));
    put_page("01WIDGET", 1, twelve);
    put_page("01WIDGET", 2, page_lines(2));
    const printed p = run("01WIDGET", "1,2", "tech_short");
    EXPECT_EQ(p.results, "441");
    std::vector<std::string> want;
    for (int i = 1; i <= 12; ++i) {
        want.push_back(">Line " + std::to_string(i) + std::string(50, '.'));
        if (i == 6) want.push_back("--");
    }
    // The blank line after page 1 did not fit: page 2 starts the next page.
    want.insert(want.end(), {"--", ">Page 2", ">"});
    EXPECT_EQ(p.lines, want);
}

// Pages that end exactly at the foot of a printed page: the blank line
// after the last one does not fit. It starts the next printed page only
// when a listed page the product has is printed there; a page on file
// that the list leaves out, or a listed one the product lacks, never gives
// a printed page holding only that blank line.
TEST_F(TechPrint, PagesEndingAtTheFootStartANewPageOnlyForAListedPage) {
    put_page("01WIDGET", 1, page_lines(1));
    put_page("01WIDGET", 2, page_lines(2));
    put_page("01WIDGET", 3, {"Page 3", "Page 3 foot"});
    put_page("01WIDGET", 4, page_lines(4));
    const std::vector<std::string> six{">Page 1", ">", ">Page 2", ">", ">Page 3", ">Page 3 foot"};
    std::vector<std::string> with_four = six;
    with_four.insert(with_four.end(), {"--", ">", ">Page 4", ">"});
    const struct {
        const char* list;
        const char* results;
        std::vector<std::string> lines;
    } cases[] = {
        {"1-3", "1", six},          // page 4 on file, not listed
        {"1,2,3", "1", six},
        {"1-3,7", "1", six},        // page 7 listed, not on file
        {"1-2,3", "1", six},
        {"1-3,4", "41", with_four},  // the blank line goes over with page 4
        {"1-4", "41", with_four},
    };
    for (const auto& c : cases) {
        const printed p = run("01WIDGET", c.list, "tech_short");
        EXPECT_EQ(p.results, c.results) << c.list;
        EXPECT_EQ(p.lines, c.lines) << c.list;
    }
}

TEST_F(TechPrint, AContinuedPageThatFillsAgainWithNothingLeftIsKept) {
    // Page 1 alone, twelve lines on pages of five: it fills the first
    // printed page, then the second one again with no item left.
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back("Line " + std::to_string(i));
    put_page("01WIDGET", 1, twelve);
    const printed p = run("01WIDGET", "1", "tech_five");
    EXPECT_EQ(p.results, "441");
    std::vector<std::string> want;
    for (int i = 1; i <= 12; ++i) {
        want.push_back(">Line " + std::to_string(i));
        if (i % 5 == 0) want.push_back("--");
    }
    want.push_back(">");
    EXPECT_EQ(p.lines, want);
}

TEST_F(TechPrint, TopLevelPagesCarryTheirComment) {
    put_page("01WIDGET", 1, page_lines(1));
    const std::string out = (env->root() / "tech-top").string();
    const auto r = in_process([&] {
        int spool = 0;
        ASSERT_GT(spoolopn(20, "Pages", &spool), 0);
        tech_top_level(1, 1);
        EXPECT_EQ(tech_top_level(0, 0), 1);
        EXPECT_EQ(tech_print("01WIDGET", "1", "tech_line"), TECH_PRINT_DONE);
        spoolcl(spool);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Without the form the fields print plain, by name.
    const std::string text = common_test::newest_spool_text();
    EXPECT_NE(text.find("tech_comment: Top level"), std::string::npos) << text;
}

TEST_F(TechPrint, TextRowsFollowThePrintedLines) {
    const std::string long_line = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz012";  // 55
    put_page("01WIDGET", 1, {long_line, "", "Short"});
    dbi_drop("techrows.t", 0, 0);
    ASSERT_EQ(dbi_create("techrows.t", 0, 144, 0, 1, {{0, 20}}), 0) << dbi_errmsg();
    const auto r = in_process([&] {
        setenv("VESTRA_HOME", home_.c_str(), 1);
        print_forms_reload();
        int spool = 0;
        ASSERT_GT(spoolopn(20, "Pages", &spool), 0);
        ASSERT_EQ(useprint("tech_doc"), 0);
        const int h = dbi_open("techrows.t", 1, 0, 1);
        ASSERT_GE(h, 0);
        EXPECT_EQ(tech_print_mode(1, h, "Q000123"), -1);
        EXPECT_EQ(tech_print("01WIDGET", "b,1", "tech_line"), TECH_PRINT_DONE);
        EXPECT_EQ(tech_print_mode(0, -1, ""), 0);
        EXPECT_FALSE(tech_text_rows_failed());
        dbi_close(h, 0);
        spoolcl(spool);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const int h = dbi_open("techrows.t", 0, 0, 0);
    ASSERT_GE(h, 0);
    std::vector<std::string> got;
    char row[144];
    while (dbi_read(h, DBI_NEXT, nullptr, 0, 0, row, sizeof row) >= 0)
        got.push_back(std::string(row, 20).c_str() + std::string("|") + std::string(row + 20, 2) + "|" +
                      std::string(row + 58, 40));
    dbi_close(h, 0);
    const std::vector<std::string> want{
        "Q0001230000|d |" + long_line.substr(0, 40),
        "Q0001230001|d |" + long_line.substr(40) + std::string(25, ' '),
        "Q0001230002|d |Short" + std::string(35, ' '),
    };
    EXPECT_EQ(got, want);
}

}  // namespace
