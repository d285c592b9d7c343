/*
 * Runs the set of posting files against a temporary company: opening by year and period, refusing,
 * closing and posting, and then the nominal code checks. The opening tests go through open_in,
 * which fixes the current year at "11" and gives each row its own header text, so a file's content
 * shows which row it came from. The posting test opens its files directly, with a real HEADER line
 * and the ledger that nominal_ledger sets up. Tests that expect a pop-up run inside in_process
 * with scripted keys and look for its text in the transcript. Tables are shared between tests, so
 * each test clears those it depends on first.
 */
#include "common/ledgers/posting_file/posting_file_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/ledgers/posting_file/posting_file.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "tables/currencies.h"
#include "tables/nominal.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// A base without a directory lands in the company's t1 directory: "sln00042.T01" is looked for as
// t1/sln00042.T01 below the root.
std::filesystem::path in_company(const std::string& name) { return company->root() / "t1" / name; }

struct opened {
    int result;
    int period_index;
    int year_index;
};

opened open_in(postfile_set& set, postfile_names& names, const char* year, const char* period,
               const char* base = "sln00042") {
    opened o{};
    // -9 is an index no successful call stores (0 to 17 and 0 to 1), so finding it afterwards
    // proves that postfile_open returned before setting either one.
    o.period_index = o.year_index = -9;
    o.result = postfile_open("11", year, period, "HEADER this year\n", "HEADER next year\n", &set, &names,
                             &o.period_index, &o.year_index, base);
    return o;
}

TEST(PostingFileSet, EachYearAndPeriodGetsItsOwnFileWithItsHeader) {
    // The file pointers hold garbage until postfile_clear runs, and postfile_open would take a
    // garbage pointer for a file already open. The names can wait, as each is written before its
    // file is opened.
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
    for (const place& p : places) {
        const opened o = open_in(set, names, p.year, p.period);
        EXPECT_EQ(o.result, -1) << p.suffix;
        EXPECT_EQ(o.period_index, p.period_index) << p.suffix;
        EXPECT_EQ(o.year_index, p.year_index) << p.suffix;
        // An assertion that stops the test, because the lines below write through set.files[0][0]
        // and a null stream would crash them.
        ASSERT_NE(set.files[p.year_index][p.period_index], nullptr) << p.suffix;
        EXPECT_EQ(std::string(names.names[p.year_index][p.period_index]), std::string("sln00042") + p.suffix);
    }
    // A second line of a place that is open goes into the same file.
    std::FILE* first = set.files[0][0];
    // "2011" shortens to "11" and "1" reads as the same number as "01", so this is place [0][0]
    // again. Opening it anew with "w" would empty the file.
    EXPECT_EQ(open_in(set, names, "2011", "1").result, -1);
    EXPECT_EQ(set.files[0][0], first);
    std::fputs("a line\n", set.files[0][0]);
    // The written text may still sit in the stream's buffer; closing flushes it, so the contents
    // are compared only after this.
    postfile_close_all(&set);
    for (const place& p : places) {
        EXPECT_EQ(set.files[p.year_index][p.period_index], nullptr);
        // The header is expected once even in .T01, which was asked for twice: only the call that
        // creates a file writes it.
        const std::string expected = std::string(p.header) + (std::strcmp(p.suffix, ".T01") == 0 ? "a line\n" : "");
        EXPECT_EQ(slurp(in_company(std::string("sln00042") + p.suffix)), expected) << p.suffix;
    }
    for (const place& p : places) std::filesystem::remove(in_company(std::string("sln00042") + p.suffix));
}

TEST(PostingFileSet, APeriodOutsideTheSetIsRefusedBeforeAnyPlaceIsTouched) {
    postfile_set set;
    postfile_names names{};
    postfile_clear(&set);
    // The empty period reads as 0 and is refused like "0"; "19" is the first value above the
    // range.
    for (const char* period : {"0", "19", "-1", "", "99"}) {
        const opened o = open_in(set, names, "11", period, "slnbad");
        EXPECT_EQ(o.result, 0) << period;
        EXPECT_EQ(errcode, -1) << period;
        EXPECT_EQ(o.period_index, -9) << period;
    }
    for (auto& row : set.files)
        for (std::FILE* f : row) EXPECT_EQ(f, nullptr);
    // ".T00" is the name period 0 would have produced had it got as far as the formatting.
    EXPECT_FALSE(std::filesystem::exists(in_company("slnbad.T00")));
}

TEST(PostingFileSet, AFileThatCannotBeOpenedIsNamedAndLeavesItsPlaceEmpty) {
    const child_result r = in_process(
        [] {
            postfile_set set;
            postfile_names names{};
            postfile_clear(&set);
            const opened o = open_in(set, names, "11", "03", "no_such_dir/sln00007");
            EXPECT_EQ(o.result, 0);
            EXPECT_EQ(errcode, -1);
            // Period "03" is column 2. The place stays null after the failed open, so
            // postfile_post_all skips it and keeps its initial answer of -1.
            EXPECT_EQ(set.files[0][2], nullptr);
            EXPECT_EQ(postfile_post_all(&set, &names, ""), -1);  // nothing open, nothing refused
        },
        "F9\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("no_such_dir/sln00007.T03 cannot be opened"), std::string::npos) << r.transcript;
}

TEST(PostingFileSet, MultiCompanyCodesAreCheckedOnlyWhenBothSwitchesAreOn) {
    // With "B000" as the only row on the master, the outcome of a checked code depends on the
    // company letter put in front.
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
    // The fourth case traced: company "C" turns "A000" into "C000", which is not on the master, so
    // the answer is 0. The code stays changed although it was refused.
    const code_case cases[] = {
        {"NO", "YES", "B", "ZZZZ", -1, "ZZZZ"},   // off: any code, unread and unchanged
        {"YES", "NO", "B", "ZZZZ", -1, "ZZZZ"},
        {"YES", "N", "B", "ZZZZ", -1, "ZZZZ"},
        {"YES", "Y", "C", "A000", 0, "C000"},     // the switch counts by its first character
        {"YES", "YES", "B", "A000", -1, "B000"},  // the company's letter in front
        {"YES", "YES", "C", "A000", 0, "C000"},
    };
    for (const code_case& c : cases) {
        // A writable copy, since mc_code_check overwrites the first character in place and a
        // string literal must not be modified.
        char text[17];
        std::snprintf(text, sizeof text, "%s", c.code);
        EXPECT_EQ(mc_code_check(-1, c.nominal, text, c.company, c.multi), c.expect) << c.company << c.code;
        EXPECT_STREQ(text, c.after);
    }
    EXPECT_EQ(mc_code_ok("a", "b", "", "", "", "", "a", "b", "", "", "", ""), -1);
    EXPECT_EQ(mc_code_ok("a", "b", "", "", "", "", "a", "c", "", "", "", ""), 0);
}

// The least of a nominal ledger that posts: a code structure, a year and
// period, the base currency and the codes the lines use.
void nominal_ledger() {
    for (const char* t : {"nl/nlmast.m", "nl/nlacc.m", "nl/nlcost.m", "nl/nlcode.m", "nl/nltran.m", "nl/nltrane.m",
                          "nl/nljrn.m", "ce/cencur.m"})
        clear_table(t);
    const std::pair<const char*, const char*> keys[] = {
        {"NLCODESTR", "4-3"},   {"NLCCSTR", nullptr},         {"NLACSTR", nullptr},      {"NLPERIOD", "05"},
        {"NLYEAR", "24"},       {"NLBASECURR", "GBP"},        {"BASECURR", "GBP"},       {"NLCURRTYPE", "01"},
        {"NLROUNDACC", "9999-999"}, {"NLROUNDTOL", "0.01"},   {"LOCALDEC", "2"},         {"NLSEQUENCE", "0000000100"},
        {"NLSEQGROUP", "0000000500"}, {"NLPDETBAL", "YES"},   {"NLYDETBAL", "YES"},      {"NLADETBAL", "YES"},
        {"NLADJOPEN", "YES"},   {"NLMULTI", nullptr},         {"NLREPTBAL", nullptr},    {"NLPOSTZERO", nullptr},
        {"NLAUTO", nullptr},    {"CONNLDISCR", nullptr},      {"NLLASTJRN", "000000012 "},
    };
    for (const auto& [k, v] : keys) set_key(k, v);
    // With no projects installed a posting is its detail line alone, which is why posting_line
    // builds no " EMU" line.
    install_projects({});
    // The codes that may be posted to. "5555-555" is left out on purpose: the refused file below
    // uses it.
    for (const char* c : {"1000", "1000-100", "2000", "2000-100", "9999", "9999-999"}) {
        nlmast_row r{};
        field_set(r.nominal_code, c);
        field_set(r.description, c);
        r.direct_posting = 'Y';
        r.status = ' ';
        put_row("nl/nlmast.m", r);
    }
    cencur_row currency{};
    // memcpy adds no NUL, so the bytes around the copied characters keep the blanks set here. The
    // second row leaves the currency blank and carries type "01", the value of NLCURRTYPE above.
    std::memset(&currency, ' ', 11);
    std::memcpy(currency.currency_b, "GBP", 3);
    currency.terminator = '\0';
    field_set(currency.operator_, "*");
    currency.decimals = 2;
    put_row("ce/cencur.m", currency);
    cencur_row type{};
    std::memset(&type, ' ', 11);
    std::memcpy(type.currency_type, "01", 2);
    type.terminator = '\0';
    put_row("ce/cencur.m", type);
}

// Builds one sales-type line in the base currency: the currency field stays blank and the rate is
// 1, so the same amount serves as both base and transaction value.
std::string posting_line(const char* code, double amount, const char* period) {
    nl_posting_line l{};
    field_set(l.nlcode, code);
    field_set(l.journal_no, "INV0001");
    field_set(l.journal_date, "01/05/24");
    field_set(l.journal_desc, "Invoice");
    l.journal_value = amount;
    field_set(l.origin, "SI");
    field_set(l.period_to, period);
    field_set(l.period_from, "05");
    l.journal_tran = amount;
    field_set(l.transaction_date, "01/05/24");
    l.rate = 1;
    field_set(l.rate_indicator, "O");
    field_set(l.rate_operator, "*");
    l.form = NLPF_SHORT;
    std::string text;
    EXPECT_EQ(nlpf_detail_text(l, &text), 0);
    return text + "\n";
}

int posted_rows() {
    const int h = dbi_open("nl/nltran.m", 0, 0, 0);
    int n = 0;
    // Reading starts from an empty key and goes on until dbi_read answers below 0. No row buffer
    // is passed, as only the count matters.
    char key[256] = {};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, nullptr, 0) >= 0) ++n;
    dbi_close(h, 0);
    return n;
}

TEST(PostingFileSet, EveryFileIsPostedAndARefusedOneIsReported) {
    nominal_ledger();
    struct run {
        bool with_refused;
        int expect;
        int rows;
    };
    // Both runs expect 2 rows: the refused file must add none and must not take back those of the
    // good one. The table is cleared each time so that counts do not add up.
    for (const run& c : {run{false, -1, 2}, run{true, 0, 2}}) {
        clear_table("nl/nltran.m");
        const child_result r = in_process([&c] {
            postfile_set set;
            postfile_names names{};
            postfile_clear(&set);
            nl_posting_header h{};
            nlpf_header_defaults(&h);
            field_set(h.batch_date, "02/05/24");
            field_set(h.consolidate, "N");
            // The default header turns a failed batch into a journal; "N" switches that off for
            // the refused file.
            field_set(h.journal_on_failure, "N");
            std::string header;
            EXPECT_EQ(nlpf_header_text(h, &header), 0);
            header += "\n";
            int period = 0, year = 0;
            // Called directly because open_in fixes the current year at "11"; here "2024" matches
            // "24" and gives row 0, column 4.
            EXPECT_EQ(postfile_open("24", "2024", "05", header.c_str(), header.c_str(), &set, &names, &period,
                                    &year, "sln00099"),
                      -1);
            std::fputs((posting_line("1000-100", 100, "05") + posting_line("2000-100", -100, "05")).c_str(),
                       set.files[year][period]);
            if (c.with_refused) {
                EXPECT_EQ(postfile_open("24", "2024", "06", header.c_str(), header.c_str(), &set, &names, &period,
                                        &year, "sln00099"),
                          -1);
                // The amounts, 10 and -10, balance just as 100 and -100 do, so the unknown code
                // "5555-555" is what sets this file apart.
                std::fputs((posting_line("5555-555", 10, "06") + posting_line("2000-100", -10, "06")).c_str(),
                           set.files[year][period]);
            }
            // Period 05 is posted before 06, so the good file's rows are already in when the
            // second is refused and the answer becomes 0.
            EXPECT_EQ(postfile_post_all(&set, &names, ""), c.expect);
            for (auto& row : set.files)
                for (std::FILE* f : row) EXPECT_EQ(f, nullptr);
        }, "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.with_refused) EXPECT_NE(r.transcript.find("POPUP nl_posting_failed"), std::string::npos) << r.transcript;
        else EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
        EXPECT_EQ(posted_rows(), c.rows) << c.with_refused;
    }
}

}  // namespace
