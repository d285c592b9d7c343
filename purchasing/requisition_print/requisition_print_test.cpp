// The requisition print on the temporary company, read back from the
// spool: header and final trailer of a requisition without lines, the
// rate of one in local currency, the header again after a page break, and
// the print program run as a clerk would.
#include "purchasing/requisition_print/requisition_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

using namespace common_test;

// Set at namespace scope, so the temporary company is made during program start, ahead of the
// tests that use its tables.
TempCompanyEnvironment* const company = temp_company();

std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

// Leaves the currency code empty with a rate of 1, which makes this a local currency requisition
// with a total of 240. The number is padded to ten characters, the width the other helpers pad
// their keys to, so that lines and lookups meet it.
void put_header(const char* number) {
    poreq_row h{};
    h.current_status = '3';
    std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", number);
    field_set(h.supplier_code, "SUP1");
    field_set(h.supplier_name, "First Supplier");
    field_set(h.description, "Office chairs");
    h.currency_rate = 1;
    h.total_cost = 240;
    put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
}

// The same text goes into both descriptions, so an item shows it twice in the print. Type 'C'
// makes a comment line without a product. Quantity 2 and cost 20 are the figures the column test
// looks for.
void put_line(const char* number, int n, char type, const char* text) {
    poreqd_row r{};
    std::snprintf(r.requisition_number, 11, "%-10.10s", number);
    std::snprintf(r.line_number, sizeof r.line_number, "%04d", n);
    r.line_type[0] = type;
    field_set(r.product_code, type == 'C' ? "" : "CHAIR");
    field_set(r.description, text);
    field_set(r.long_description, text);
    r.quantity = 2;
    r.stock_quantity = 2;
    r.total_cost = 20;
    put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), r);
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Gives back the newest spool text whether or not this call printed anything. If nothing was
// printed, that is the text of an earlier print, so a test of a missing requisition has to compare
// with the text from before.
std::string printed(const char* number) {
    const child_result r = in_process([&] { poreq_print(number); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    return newest_spool_text();
}

class RequisitionPrint : public ::testing::Test {
protected:
    // Empties headers and lines, so that each test can use the number R1 again. The spool is not
    // emptied here, and earlier prints may still be read.
    void SetUp() override {
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
    }
};

TEST_F(RequisitionPrint, ARequisitionWithoutLinesPrintsItsHeaderAndTheFinalTrailer) {
    put_header("R1");
    const std::string text = printed("R1");
    EXPECT_EQ(count(text, "Requisition R1"), 1) << text;
    EXPECT_TRUE(text.find("First Supplier") != std::string::npos) << text;
    // The newline is part of the check: a rate printed with decimals, such as "Rate 1.0000", would
    // not match.
    EXPECT_TRUE(text.find("Rate 1\n") != std::string::npos) << "no currency prints the rate 1\n" << text;
    EXPECT_EQ(count(text, "Page      1"), 1) << text;
    EXPECT_EQ(count(text, "Continued"), 0) << text;
}

TEST_F(RequisitionPrint, APageBreakPrintsTheHeaderAgainBeforeTheLineThatDidNotFit) {
    put_header("R1");
    for (int n = 1; n <= 30; ++n) put_line("R1", n, n % 10 == 0 ? 'C' : 'P', ("Line " + std::to_string(n)).c_str());
    const std::string text = printed("R1");
    EXPECT_EQ(count(text, "Requisition R1"), 2) << text;
    EXPECT_EQ(count(text, "Continued"), 1) << text;
    // The second search starts one character past the first header. With no header at all, npos +
    // 1 wraps to 0 and the search fails again, which the assertion below catches.
    const size_t second_header = text.find("Requisition R1", text.find("Requisition R1") + 1);
    ASSERT_NE(second_header, std::string::npos);
    // Every line is printed once, the one that did not fit after the header:
    // a comment line its text, an item its description and, under it, its
    // long description.
    for (int n = 1; n <= 30; ++n) {
        const std::regex word("\\bLine " + std::to_string(n) + "\\b");
        const auto found = std::distance(std::sregex_iterator(text.begin(), text.end(), word), std::sregex_iterator());
        EXPECT_EQ(found, n % 10 == 0 ? 1 : 2) << n << "\n" << text;
    }
    const size_t first_after = text.find("Line ", second_header);
    const size_t before = text.rfind("Line ", second_header);
    ASSERT_NE(first_after, std::string::npos);
    ASSERT_NE(before, std::string::npos);
    // Five is the length of "Line ", so atoi starts at the number and stops at the first character
    // that is not a digit.
    const int last_on_first = std::atoi(text.c_str() + before + 5);
    const int first_on_second = std::atoi(text.c_str() + first_after + 5);
    // An item torn by the page break, with its description on one page and its long description on
    // the next, would give the same number on both sides and fail here. A line lost at the break
    // would leave a gap of two.
    EXPECT_EQ(first_on_second, last_on_first + 1) << text;
}

// The figures of a line end where the names of their columns end.
TEST_F(RequisitionPrint, TheFiguresOfALineStandUnderTheirColumns) {
    put_header("R1");
    put_line("R1", 1, 'P', "Chair");
    const std::string text = printed("R1");
    // Headings and lines take two lines each: the item and its quantity,
    // then its long description and costs.
    std::string heading, heading_2, line, line_2;
    std::istringstream in(text);
    // Heading and item are known by how they start, and previous lets the row after each be picked
    // up as its second half. "P " with its blank is the type of the item and does not match a row
    // that starts with "Page".
    for (std::string l, previous; std::getline(in, l); previous = l) {
        if (previous.rfind("T Wh ", 0) == 0) heading_2 = l;
        if (previous.rfind("P ", 0) == 0) line_2 = l;
        if (l.rfind("T Wh ", 0) == 0) heading = l;
        if (l.rfind("P ", 0) == 0) line = l;
    }
    ASSERT_FALSE(heading.empty()) << text;
    ASSERT_FALSE(line.empty()) << text;
    // Gives the column just after the part, which is how figures set to the right are compared. If
    // "Quantity" starts at 40 it ends at 48, so " 2" has to start at 46.
    const auto end_of = [](const std::string& l, const std::string& part) { return l.find(part) + part.size(); };
    // The blank before the 2 keeps the search from stopping at a 2 inside a longer figure.
    EXPECT_EQ(end_of(line, " 2"), end_of(heading, "Quantity")) << text;
    EXPECT_EQ(end_of(line_2, " 20.00"), end_of(heading_2, "Total")) << text;
    EXPECT_EQ(line.find("Chair"), heading.find("Description")) << text;
}

// The requisition as the buyer reads it: every line within 80 columns,
// the company at its head, the fields the requisition has with their
// labels and none of those it leaves empty.
TEST_F(RequisitionPrint, TheRequisitionFitsItsPageUnderTheCompany) {
    set_key("COMPADDR1", "Vestra Requisitions Ltd");
    set_key("COMPADDR2", "2 Mill Lane");
    put_header("R1");
    {
        // The stored row is read first and only three fields are changed, so the rewrite keeps
        // what put_header wrote. The supplier name of 34 characters and the address of 30 put the
        // limit of 80 columns to the test.
        poreq_row h{};
        const int t = dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1);
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", "R1");
        ASSERT_GE(dbi_read(t, DBI_EQUAL, key, 1, 1, &h, sizeof h), 0);
        field_set(h.supplier_name, "First Supplier of Office Furniture");
        field_set(h.address_1, "14 Long Industrial Estate Road");
        field_set(h.buyer_id, "BUYER01");
        ASSERT_GE(dbi_rewrt(t, &h, sizeof h, 0), 0);
        dbi_close(t, 0);
    }
    put_line("R1", 1, 'P', "A chair of twenty c");
    const std::string text = printed("R1");
    // Cleared only after the text has been read back, so the print itself still finds both address
    // lines.
    set_key("COMPADDR1", nullptr);
    set_key("COMPADDR2", nullptr);
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) EXPECT_LE(l.size(), 80u) << l << "\n" << text;
    // Searching backwards from position 0 can match only at the very start, so nothing may be
    // printed above the company.
    EXPECT_EQ(text.rfind("Vestra Requisitions Ltd\n2 Mill Lane\n", 0), 0u) << text;
    EXPECT_NE(text.find("Buyer BUYER01"), std::string::npos) << text;
    EXPECT_NE(text.find("14 Long Industrial Estate Road"), std::string::npos) << text;
    // These words are looked for in the whole text, not just among the labels, so no test data
    // here may contain them; a supplier called "Alpha" would fail the test.
    for (const char* empty : {"Manager", "Budget holder", "Final authoriser", "Committed", "Amended", "Alpha"})
        EXPECT_EQ(text.find(empty), std::string::npos) << empty << "\n" << text;
}

TEST_F(RequisitionPrint, AMissingRequisitionPrintsNothing) {
    const std::string before = newest_spool_text();
    EXPECT_EQ(printed("NONE"), before);
}

// A number not on file is said, and nothing goes to the spool for it.
TEST_F(RequisitionPrint, TheProgramPrintsATypedNumberAndRefusesABlankOrMissingOne) {
    put_header("R7");
    const std::string before = newest_spool_text();
    // The keys make three rounds: F9 on an empty number, then R999, then R7. The ENTER after each
    // F9 answers the popup of that round, and the last F1 ends the program. A popup more or less
    // would shift all the keys after it.
    const child_result r =
        in_child([] { poreq_print_program({}); }, "F9\nENTER\n=R999\nF9\nENTER\n=R7\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP requisition_blank"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP requisition_missing (\"R999\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("requisition_printed (\"R999\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP requisition_printed (\"R7\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(count(newest_spool_text(), "Requisition R7"), 1) << newest_spool_text();
    EXPECT_EQ(count(newest_spool_text(), "R999"), 0) << newest_spool_text();
    EXPECT_NE(newest_spool_text(), before);
}

// Under kept rates the foreign total printed is the local total taken into
// the requisition's currency by its kept rate.
TEST_F(RequisitionPrint, UnderKeptRatesTheForeignTotalIsTheLocalOneAtTheKeptRate) {
    currency_test::write_classic("t1");
    set_key("BASECURR", "GBP");
    install_projects({"DA0659"});
    // The operator says how the kept rate is applied to the local total: 240 * 1.15 = 276.00 and
    // 240 / 1.6 = 150.00.
    const struct {
        double rate;
        const char* op;
        const char* printed;  // of a local total of 240.00
    } cases[] = {{1.15, "*", "Foreign 276.00"}, {1.6, "/", "Foreign 150.00"}};
    for (const auto& c : cases) {
        // Both cases write the same number R9, so the header and its extension row are cleared
        // together; a row left from the first case could bring its rate into the second.
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        clear_table(path_of(POREQ_FILE, "poreqe.m").c_str());
        const child_result r = in_process([&] {
            poreq_row h{};
            h.current_status = '3';
            field_set(h.requisition_number, "R9");
            field_set(h.currency_code, "EUR");
            // The rate in the header itself stays 1 on purpose: a print that used it would show
            // 240.00 in both cases and match neither.
            h.currency_rate = 1;
            h.total_cost = 240;
            poreq_x x{};
            x.exrate1 = c.rate;
            field_set(x.exop1, c.op);
            const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1));
            FXMarkColumns(POREQ_FILE, -1);
            FileWritex(POREQ_FILE, 1, t.get(), &h, &x, 0, sizeof h, sizeof x);
            ASSERT_GE(errcode, 0);
        });
        ASSERT_EQ(r.status, 0) << r.transcript;
        const std::string text = printed("R9");
        EXPECT_NE(text.find(c.printed), std::string::npos) << c.op << c.rate << "\n" << text;
    }
    install_projects({});
    set_key("BASECURR", nullptr);
}

}  // namespace
