/*
 * Checks that a batch of nominal postings across several companies is expanded so that each
 * company balances by itself, and checks the helpers for file names and rounding accounts. An
 * expansion test stores company pairs with multi_company, builds lines with posting and hands them
 * to expand, which writes a file, runs intco_expand_file over it and returns the output for checks
 * by column. In the expansion results -1 means success and 0 failure. The tests share one
 * temporary company with its system keys and tables, so what one test leaves behind is there for
 * the next unless it is cleared.
 */
#include "common/ledgers/intercompany/intercompany.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/common_journals.h"
#include "tables/nominal_validation.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, before a test body runs; company_path needs it to find the
// temporary company's directory.
TempCompanyEnvironment* const company = temp_company();

// A missing or blank key leaves the bare table name. Otherwise a slash is added where the
// directory does not end in one, so "x" and "x/" both give "x/nlcode.m".
std::string nl(const char* table) {
    std::string dir = key_value("NLFILESDD");
    if (dir == "<missing>") dir.clear();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + table;
}
std::string company_path(const char* name) { return (company->root() / "t1" / name).string(); }

// Two-character companies: codes such as "C1-1000".
void multi_company(std::initializer_list<std::array<const char*, 4>> pairs) {
    set_key("NLMULTI", "YES");
    set_key("NLCCSTR", "2");
    set_key("NLCODESTR", "2-4");
    // Both tables are emptied before the new pairs go in, so an empty list leaves no pair at all,
    // and no short code of an earlier test can be picked up.
    clear_table(nl("nlintco.m").c_str());
    clear_table(nl("nlcode.m").c_str());
    for (const auto& p : pairs) {
        nlintco_row row{};
        // An entry reads from company, to company, from code, to code, all in the order in which
        // the row stores them.
        field_pad(row.from_company, sizeof row.from_company, p[0]);
        field_pad(row.to_company, sizeof row.to_company, p[1]);
        field_set(row.from_code, p[2]);
        field_set(row.to_code, p[3]);
        field_pad(row.from_ref, sizeof row.from_ref, "REF-FROM");
        field_pad(row.to_ref, sizeof row.to_ref, "REF-TO");
        put_row(nl("nlintco.m").c_str(), row);
    }
}

// Tests vary the code, the amount and the origin; the rest is fixed. The three amounts start out
// equal with a rate of 1, so each can be checked on its own for being copied, reversed or split.
nl_posting_line posting(const char* code, double amount, const char* origin = "NJ") {
    nl_posting_line l{};
    field_set(l.nlcode, code);
    field_set(l.journal_no, "REF0001");
    field_set(l.journal_date, "01/05/24");
    field_set(l.journal_desc, "Posting text");
    l.journal_value = amount;
    field_set(l.direct, "N");
    field_set(l.origin, origin);
    field_set(l.period_to, "05");
    field_set(l.period_from, "05");
    l.journal_tran = amount;
    l.journal_rept = amount;
    field_set(l.transaction_date, "02/05/24");
    field_set(l.currency_type, "01");
    l.rate = 1;
    field_set(l.rate_indicator, "O");
    field_set(l.rate_operator, "*");
    l.form = NLPF_SHORT;
    return l;
}

// The newline is taken off so that the text compares equal to a line read back with std::getline.
// A failed EXPECT in here marks the test as failed but does not stop it.
std::string line_text(const nl_posting_line& l) {
    std::string t;
    EXPECT_EQ(nlpf_detail_text(l, &t), 0);
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
}

// The outcome of one expansion. When the header was written, lines[0] holds it and the postings
// start at lines[1].
struct expansion {
    int result = 0;
    std::string message;
    std::string own;
    std::vector<std::string> lines;  // the expanded file
};

// Works on two fixed paths that the next call overwrites, so everything a test needs is copied
// into the returned value.
expansion expand(const std::vector<nl_posting_line>& postings, bool header = true) {
    const std::string in_path = company_path("intco-in.t");
    const std::string out_path = company_path("intco-out.t");
    {
        // The inner block closes the stream, and so flushes it, before the reader opens the same
        // file.
        std::ofstream out(in_path);
        if (header) {
            nl_posting_header h{};
            nlpf_header_defaults(&h);
            field_set(h.batch_reference, "GRP0000001");
            std::string t;
            nlpf_header_text(h, &t);
            out << t;
        }
        for (const auto& p : postings) out << line_text(p) << "\n";
    }
    expansion x;
    nl_posting_reader reader;
    std::string message;
    EXPECT_EQ(nlpf_open(&reader, in_path.c_str(), &message), 0) << message;
    FILE* out = std::fopen(out_path.c_str(), "w");
    // Zero-filled, so that it is a terminated string even if the expansion ends without storing a
    // company.
    char own[17] = {};
    x.result = intco_expand_file(&reader, out, &x.message, -1, -1, -1, own);
    // Must come before the file is read back, or lines still in the buffer would be absent from
    // x.lines.
    std::fclose(out);
    nlpf_close(&reader, 1);
    x.own = own;
    std::ifstream in(out_path);
    for (std::string line; std::getline(in, line);) x.lines.push_back(line);
    return x;
}

// These three read fixed columns counted from 0: the code in 0-15, the base amount in 54-73 and
// the transaction amount in 99-118. substr throws when a line ends before the start column, so the
// amounts can be asked of full detail lines but not of a short one.
std::string code_of(const std::string& line) { return std::string(rtrim(line.substr(0, 16))); }
double base_of(const std::string& line) { return std::strtod(line.substr(54, 20).c_str(), nullptr); }
double txn_of(const std::string& line) { return std::strtod(line.substr(99, 20).c_str(), nullptr); }

// No pair is stored, so this also shows that lines of the own company need none. Three lines are
// expected: the header and the two postings.
TEST(Intercompany, ABatchOfTheOwnCompanyIsCopiedUnchanged) {
    multi_company({});
    const std::vector<nl_posting_line> postings = {posting("C1-1000", 100), posting("C1-2000", -100)};
    const expansion x = expand(postings);
    ASSERT_EQ(x.result, -1) << x.message;
    EXPECT_EQ(x.own, "C1");
    ASSERT_EQ(x.lines.size(), 3u);
    EXPECT_EQ(x.lines[0].substr(0, 6), "HEADER");
    EXPECT_EQ(x.lines[1], line_text(postings[0]));
    EXPECT_EQ(x.lines[2], line_text(postings[1]));
}

// The first line makes C1 the own company, so it is the C2 line that gets a pair. With -100 on C1
// and 100 on C2, the pair puts 100 on C1-9100 and -100 on C2-9200: five lines with the header, and
// both companies come to 0.
TEST(Intercompany, ALineOfAnotherCompanyGetsItsPairOfLines) {
    struct Case {
        const char* name;
        std::array<const char*, 4> stored;  // from, to, first code, second code
        const char* from_code;
        const char* to_code;
    };
    const Case cases[] = {
        {"stored as (own, other)", {"C1", "C2", "C1-9100", "C2-9200"}, "C1-9100", "C2-9200"},
        {"stored as (other, own): used swapped", {"C2", "C1", "C2-9200", "C1-9100"}, "C1-9100", "C2-9200"},
    };
    // Both cases must give the same output, whichever way round the row is stored; multi_company
    // removes the row of the case before.
    for (const Case& c : cases) {
        multi_company({c.stored});
        const std::vector<nl_posting_line> postings = {posting("C1-1000", -100), posting("C2-1000", 100)};
        const expansion x = expand(postings);
        ASSERT_EQ(x.result, -1) << c.name << ": " << x.message;
        // An ASSERT, because the checks below index up to lines[4].
        ASSERT_EQ(x.lines.size(), 5u) << c.name;
        EXPECT_EQ(x.lines[1], line_text(postings[0])) << c.name;
        EXPECT_EQ(x.lines[2], line_text(postings[1])) << c.name;
        // The "from" line: the pair's first code, the same amounts.
        EXPECT_EQ(code_of(x.lines[3]), c.from_code) << c.name;
        EXPECT_DOUBLE_EQ(base_of(x.lines[3]), 100) << c.name;
        EXPECT_EQ(rtrim(x.lines[3].substr(34, 20)), "Intercompany from") << c.name;
        // Apart from code and description, the "from" line repeats its source line: the 18
        // characters between the two, and everything from column 54 on.
        EXPECT_EQ(x.lines[3].substr(16, 18), x.lines[2].substr(16, 18)) << c.name;
        EXPECT_EQ(x.lines[3].substr(54), x.lines[2].substr(54)) << c.name;
        // The "to" line: the second code, every amount reversed.
        EXPECT_EQ(code_of(x.lines[4]), c.to_code) << c.name;
        EXPECT_DOUBLE_EQ(base_of(x.lines[4]), -100) << c.name;
        EXPECT_DOUBLE_EQ(txn_of(x.lines[4]), -100) << c.name;
        EXPECT_DOUBLE_EQ(std::strtod(x.lines[4].substr(119, 20).c_str(), nullptr), -100) << c.name;
        // The stretch between the first two amounts (columns 74-98) and all that follows the third
        // (from 139) stay as in the source line.
        EXPECT_EQ(x.lines[4].substr(74, 25), x.lines[2].substr(74, 25)) << c.name;
        EXPECT_EQ(x.lines[4].substr(139), x.lines[2].substr(139)) << c.name;
        // Each company balances by itself.
        double c1 = 0;
        double c2 = 0;
        // Starts at 1 to pass over the header; the first two characters of a detail line are its
        // company.
        for (size_t i = 1; i < x.lines.size(); ++i) (x.lines[i].substr(0, 2) == "C1" ? c1 : c2) += base_of(x.lines[i]);
        EXPECT_DOUBLE_EQ(c1, 0) << c.name;
        EXPECT_DOUBLE_EQ(c2, 0) << c.name;
    }
}

// C3 has no pair with the own company C1. The C2 line behind it does have one, so its absence from
// the output shows that the run stops at C3 instead of passing over it. The message arguments are
// the own company first, then the other.
TEST(Intercompany, AMissingPairFailsTheExpansionNamingBothCompanies) {
    multi_company({{"C1", "C2", "C1-9100", "C2-9200"}});
    const expansion x = expand({posting("C1-1000", -100), posting("C3-1000", 60), posting("C2-1000", 40)});
    EXPECT_EQ(x.result, 0);
    EXPECT_EQ(x.message, "interco_err_cos");
    EXPECT_EQ(intco_message_arg(0), "C1");
    EXPECT_EQ(intco_message_arg(1), "C3");
    // Nothing after the line without a pair was written.
    for (const std::string& line : x.lines) EXPECT_NE(line.substr(0, 2), "C2") << line;
}

// The same batch expands without trouble in the test of pairs. The installed project makes the
// difference: with it a posting needs a euro line, and this batch has none.
TEST(Intercompany, APostingWithoutItsEuroLineFailsTheExpansion) {
    multi_company({{"C1", "C2", "C1-9100", "C2-9200"}});
    install_projects({"DA0659"});
    const expansion x = expand({posting("C1-1000", -100), posting("C2-1000", 100)});
    // Taken out before the checks so that later tests run without the project. expand uses EXPECT
    // and not ASSERT, so a failed check in there still gets this far.
    install_projects({});
    EXPECT_EQ(x.result, 0);
    EXPECT_EQ(x.message, "emu_line_missing");
}

// With origin SI the own company comes from the last line, C2, where the NJ batches take it from
// the first. The -100 on C1-1000 therefore gets the pair, -100 on C2-9200 and 100 on C1-9100, and
// the pair stands directly behind its line, ahead of C2-1000.
TEST(Intercompany, TheOwnCompanyIsTheLastLinesUnlessTheFirstIsANominalOrigin) {
    multi_company({{"C1", "C2", "C1-9100", "C2-9200"}});
    const expansion x = expand({posting("C1-1000", -100, "SI"), posting("C2-1000", 100, "SI")});
    ASSERT_EQ(x.result, -1) << x.message;
    EXPECT_EQ(x.own, "C2");
    // Now the first line is the other company's: it gets the pair, whose
    // row is stored the other way round.
    ASSERT_EQ(x.lines.size(), 5u);
    EXPECT_EQ(code_of(x.lines[2]), "C2-9200");
    EXPECT_DOUBLE_EQ(base_of(x.lines[2]), -100);
    EXPECT_EQ(code_of(x.lines[3]), "C1-9100");
    EXPECT_DOUBLE_EQ(base_of(x.lines[3]), 100);
    EXPECT_EQ(code_of(x.lines[4]), "C2-1000");
}

// 60 percent of 100.01 is 60.006 for C1-3000, and C2-3000 takes what is left, 40.004, so the
// targets add up to the amount replaced. The target in C2 then gets a pair of 40.004 and -40.004.
// Six lines in all: header, C1-1000, two targets, two pair lines.
TEST(Intercompany, AShortCodeIsReplacedByItsTargetsTheLastTakingTheRemainder) {
    multi_company({{"C1", "C2", "C1-9100", "C2-9200"}});
    nlcode_row row{};
    field_pad(row.short_code, sizeof row.short_code, "SPLIT");
    field_pad(row.line_no, sizeof row.line_no, "   1");
    field_set(row.posting_code_01, "C1-3000");
    field_set(row.posting_code_02, "C2-3000");
    row.percent_01 = 60;
    row.percent_02 = 40;
    put_row(nl("nlcode.m").c_str(), row);

    const expansion x = expand({posting("C1-1000", -100.01), posting("SPLIT", 100.01)});
    ASSERT_EQ(x.result, -1) << x.message;
    ASSERT_EQ(x.lines.size(), 6u);
    EXPECT_EQ(code_of(x.lines[2]), "C1-3000");
    EXPECT_EQ(rtrim(x.lines[2].substr(54, 20)), "60.00600");
    EXPECT_EQ(code_of(x.lines[3]), "C2-3000");
    EXPECT_DOUBLE_EQ(base_of(x.lines[2]) + base_of(x.lines[3]), 100.01);
    EXPECT_DOUBLE_EQ(txn_of(x.lines[2]) + txn_of(x.lines[3]), 100.01);
    EXPECT_EQ(code_of(x.lines[4]), "C1-9100");
    EXPECT_EQ(code_of(x.lines[5]), "C2-9200");
    // Compared with a tolerance because 40.004 has no exact binary form and is the outcome of a
    // calculation.
    EXPECT_NEAR(base_of(x.lines[5]), -40.004, 1e-9);
    clear_table(nl("nlcode.m").c_str());
}

TEST(Intercompany, ExpandedCopiesOfTwoRunsNeverShareAName) {
    const std::string a = intco_expanded_path();
    const std::string b = intco_expanded_path();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    // Works for a path without a slash too: rfind then gives npos, and npos + 1 wraps to 0.
    const std::string name = a.substr(a.rfind('/') + 1);
    EXPECT_EQ(name.substr(0, 4), "epst");
    EXPECT_EQ(name.substr(name.size() - 2), ".t");
}

// The same pair object goes through the calls, so their order matters: the two cases that must
// leave it blank come before the one that fills it. "NO", or an account of the own company C1,
// needs no pair and still gives -1. C2-9999 with "YES" fetches the stored codes, and C3-9999,
// which has no stored pair, gives 0.
TEST(Intercompany, RoundingAccountPairs) {
    multi_company({{"C1", "C2", "C1-9100", "C2-9200"}});
    intco_pair_entry pair{};
    EXPECT_EQ(intco_rounding_pair(nullptr, &pair, "C2-9999", -1, "C1", "NO"), -1);
    EXPECT_EQ(rtrim(field_text(pair.row.from_code)), "");
    EXPECT_EQ(intco_rounding_pair(nullptr, &pair, "C1-9999", -1, "C1", "YES"), -1);
    EXPECT_EQ(rtrim(field_text(pair.row.from_code)), "");
    EXPECT_EQ(intco_rounding_pair(nullptr, &pair, "C2-9999", -1, "C1", "YES"), -1);
    EXPECT_EQ(rtrim(field_text(pair.row.from_code)), "C1-9100");
    EXPECT_EQ(rtrim(field_text(pair.row.to_code)), "C2-9200");
    EXPECT_EQ(pair.result, -1);
    EXPECT_EQ(intco_rounding_pair(nullptr, &pair, "C3-9999", -1, "C1", "YES"), 0);
}

// Covers a company with an account (C2), one whose row leaves the account blank (C3) and one
// without a row (C4). The last two fall back to the account passed in, RND-1.
TEST(Intercompany, TheRoundingAccountOfALinesCompany) {
    clear_table(nl("nlcost.m").c_str());
    nlcost_row cost{};
    field_set(cost.cost_code, "C2");
    field_set(cost.rounding_acc, "C2-9900");
    put_row(nl("nlcost.m").c_str(), cost);
    nlcost_row blank{};
    field_set(blank.cost_code, "C3");
    put_row(nl("nlcost.m").c_str(), blank);
    const int h = dbi_open(nl("nlcost.m").c_str(), 0, 0, 0);
    ASSERT_GE(h, 0);
    EXPECT_STREQ(intco_company_rounding_acc(line_text(posting("C2-1000", 1)).c_str(), h, "RND-1"), "C2-9900");
    EXPECT_STREQ(intco_company_rounding_acc(line_text(posting("C3-1000", 1)).c_str(), h, "RND-1"), "RND-1");
    EXPECT_STREQ(intco_company_rounding_acc(line_text(posting("C4-1000", 1)).c_str(), h, "RND-1"), "RND-1");
    dbi_close(h, 0);
}

}  // namespace
