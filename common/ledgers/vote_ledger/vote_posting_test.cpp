/*
 * Posts vote batch rows and hand-made posting files into the vote ledger and compares
 * transactions, balances, system keys and the run log with what each case should leave. The tests
 * take one of two paths: batch_row and vl_post_document go from a document's rows through the work
 * files to the ledger, while write_file and post_file give the engine a file directly. Each run
 * registers the vote company hook first, since mode "V" finds its ledger through it. The suite is
 * repeated for each store that backends() names, and the parameter is also the company name that
 * the runs open.
 */
#include "common/ledgers/vote_ledger/vote_posting.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/ledgers/nominal_posting/nominal_posting.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "common/ledgers/vote_ledger/vote_documents.h"
#include "common/ledgers/vote_ledger/vote_test_support.h"
#include "common/ledgers/nominal_validation/nl_master_layout.h"
#include "common/screens/testing/same_process.h"
#include "platform/print/runlog.h"

namespace {

using namespace vote_test;

// The log grows through a test, so a search can hit text of an earlier step. Where that matters
// the test remembers the size beforehand and looks at the rest only.
std::string run_log() { return slurp(runlog_path()); }

class VotePosting : public ::testing::TestWithParam<std::string> {
public:
    // The skip returns from SetUp before any table is prepared, and the test body is then not run.
    void SetUp() override {
        if (!open_backend(GetParam())) GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG";
        vote_ledger_company();
    }
    // Goes back to company t1 so that whatever runs next does not stay on this test's store. It is
    // also called after a skipped set-up.
    void TearDown() override { db_company_open("t1"); }
    const char* co() const { return GetParam().c_str(); }

    // Runs body on the company (the vote ledger's hook
    // registered as the bundles register it).
    child_result run(const std::function<void()>& body, const std::string& script = "") {
        // The hook is registered inside the run, just before the body, so that a body can post in
        // mode "V" without any preparation of its own.
        return in_process(
            [&] {
                vl_posting_register();
                body();
            },
            script, co());
    }
};

// ---------------------------------------------------------------- posting files

nl_posting_header header(char flag = ' ', const char* journal = "Y") {
    // The flag chooses the balances the file goes to: blank for the current year, 'L' for last
    // year, 'A' for an adjustment. With journal "Y" a refused file is held as a journal, whose
    // name post_file brings back.
    nl_posting_header h{};
    field_set(h.reference, "VB000001");
    field_set(h.batch_date, "20/05/26");
    field_set(h.description, "Vote batch");
    field_set(h.consolidate, "N");
    h.year_indicator[0] = flag;
    field_set(h.journal_on_failure, journal);
    field_set(h.future_periods, " ");
    return h;
}

// The rate is 1, so the base value and the transaction value are the same amount. The sign is the
// caller's: the lines of a file have to add up to zero, apart from the rounding tolerance.
nl_posting_line posting(const char* code, double amount, const char* period = "05") {
    nl_posting_line l{};
    field_set(l.nlcode, code);
    field_set(l.journal_no, "REF0000001");
    field_set(l.journal_date, "10/05/26");
    field_set(l.journal_desc, "Vote line");
    l.journal_value = amount;
    l.journal_tran = amount;
    field_set(l.direct, "N");
    field_set(l.origin, "CB");
    field_set(l.period_to, period);
    field_set(l.period_from, "05");
    field_set(l.transaction_date, "10/05/26");
    field_set(l.currency, "GBP");
    field_set(l.currency_type, "01");
    l.rate = 1;
    field_set(l.rate_indicator, "O");
    field_set(l.rate_operator, "*");
    l.form = NLPF_LONG;
    return l;
}

// The order is fixed: create, header, lines, finish. A null header writes a file without a HEADER
// line. The file lands in WORKDD under a name that the caller keeps different for each step.
std::string write_file(const char* name, const nl_posting_header* h, const std::vector<nl_posting_line>& lines) {
    const std::string path = buildpath("WORKDD", name);
    nl_posting_writer w;
    EXPECT_EQ(nlpf_create(&w, path.c_str()), 0);
    if (h) {
        EXPECT_EQ(nlpf_put_header(&w, *h), 0);
    }
    for (const auto& l : lines) EXPECT_EQ(nlpf_put_posting(&w, l, nullptr, nullptr), 0);
    EXPECT_EQ(nlpf_finish(&w), 0);
    return path;
}

struct post_result {
    // 99 is neither of the routine's answers, 0 and -1, so a run that never wrote its result
    // cannot pass for one that did.
    int result = 99;
    std::string journal;
    std::string transcript;
};

post_result post_file(VotePosting& t, const std::string& path, const char* mode = "V", const std::string& keys = "") {
    const std::string out = (company->root() / "vote-result").string();
    std::filesystem::remove(out);
    const child_result r = in_process(
        [&] {
            vl_posting_register();
            // An empty journal name means that there is no existing journal whose intercompany
            // pages would have to go when the file is refused.
            const int result = vl_posting_routine(path.c_str(), "", mode);
            std::ofstream(out) << result << "\n" << nl_post_last_journal() << "\n";
        },
        keys, t.co());
    post_result p;
    std::ifstream in(out);
    in >> p.result;
    // Reading the number stops before its line end. This first getline takes what is left of that
    // line; without it the journal name would always come out empty.
    std::string rest;
    std::getline(in, rest);
    std::getline(in, p.journal);
    p.transcript = r.transcript;
    return p;
}

// The vote files a run kept (DEBUG), newest last.
std::vector<std::string> kept_vote_files() {
    std::vector<std::string> texts;
    const std::filesystem::path dir = db_resolve_path(buildpath("WORKDD", ""));
    // With an error code a directory that is not there gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind("vlp", 0) == 0) texts.push_back(slurp(e.path()));
    return texts;
}

// The prefix vlp also covers the vlpost files that write_file puts in the same directory. They
// have to go as well before a test counts the files a posting kept.
void remove_kept_vote_files() {
    const std::filesystem::path dir = db_resolve_path(buildpath("WORKDD", ""));
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind("vlp", 0) == 0) std::filesystem::remove(e.path(), ec);
}

// ---------------------------------------------------------------- the vote posting of a document

TEST_P(VotePosting, AReceiptBecomesOneBalancedFileOnTheBankAndItsRowIsMarkedPosted) {
    const std::string key = document_key("CR00000001");
    // The second line (index 1) is left blank on purpose: the posting has to step over it and
    // still take V3 from the third. 30.00 and 70.00 make the 100.00 expected on the bank.
    batch_row("CR", key, "EUR", "03", {{0, "V1", 30.00}, {2, "V3", 70.00}});
    remove_kept_vote_files();
    const child_result r = run([&] {
        // DEBUG makes the run keep its work file, which the test then reads back line by line.
        setenv("DEBUG", "Y", 1);
        chdir(company->root().c_str());
        EXPECT_EQ(vl_post_document("CR", "CR00000001", "01"), 1);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::vector<std::string> files = kept_vote_files();
    ASSERT_EQ(files.size(), 1u);
    const std::string& text = files[0];
    std::vector<std::string> lines;
    // Cuts the text at the line ends. A last line without one still counts, and a line end at the
    // very end adds no empty piece, so the count below is the number of records.
    for (size_t from = 0; from < text.size();) {
        const size_t nl = text.find('\n', from);
        lines.push_back(text.substr(from, nl - from));
        from = nl == std::string::npos ? text.size() : nl + 1;
    }
    // One HEADER, two vote lines and one bank line.
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0].substr(0, 6), "HEADER");
    EXPECT_EQ(lines[0].substr(24, 20).find("Cash book"), 0u) << lines[0];
    EXPECT_EQ(lines[0][45], 'P') << "period 03 lies before the vote ledger's period 05";
    EXPECT_EQ(lines[0][46], 'Y');
    nl_posting_line l1{}, l2{}, bank{};
    nlpf_detail_parse(lines[1], &l1);
    nlpf_detail_parse(lines[2], &l2);
    nlpf_detail_parse(lines[3], &bank);
    EXPECT_STREQ(rtrim(l1.nlcode).data(), "V1");
    // A receipt credits its votes and debits the bank: -30.00 and -70.00 against 100.00, so the
    // file adds up to zero.
    EXPECT_DOUBLE_EQ(l1.journal_value, -30.00);
    EXPECT_DOUBLE_EQ(l2.journal_value, -70.00);
    EXPECT_EQ(std::string(rtrim(bank.nlcode)), "9000");
    EXPECT_DOUBLE_EQ(bank.journal_value, 100.00);
    EXPECT_EQ(std::string(l1.origin), "CB");
    EXPECT_EQ(std::string(l1.currency), "EUR");
    EXPECT_EQ(read_batch("CR", key).status[0], 'Y');
    // 'P' also writes the vote ledger's earlier-period table.
    EXPECT_EQ(transactions("vl/nltran.m").size(), 3u);
    EXPECT_EQ(transactions("vl/nlprAt").size(), 3u);
    EXPECT_DOUBLE_EQ(vl_balance("9000").current_balance, 100.00);
    EXPECT_DOUBLE_EQ(vl_balance("3000").current_balance, -70.00);
    // Period 03 is over for a ledger in period 05, so the amount belongs to the opening balance of
    // the period as well as to the current balance.
    EXPECT_DOUBLE_EQ(vl_balance("3000").open_per_bal, -70.00);
    // The posting sets NLYDETBAL to NO and leaves NLPDETBAL at YES. When a posting fails, both
    // have to stay at YES.
    EXPECT_EQ(vl_key("NLYDETBAL"), "NO");
    EXPECT_EQ(vl_key("NLPDETBAL"), "YES");
    remove_kept_vote_files();
}

TEST_P(VotePosting, NextYearRowsTakeFlagNAndTwoCurrenciesOrPeriodsGiveTwoFiles) {
    // Three payers under one reference make three rows of one document. They differ in year,
    // currency or period, so no two of them can share a posting file.
    const std::string key1 = document_key("CR00000002", "PAYER001");
    const std::string key2 = document_key("CR00000002", "PAYER002");
    const std::string key3 = document_key("CR00000002", "PAYER003");
    batch_row("CR", key1, "EUR", "05", {{0, "V1", 10}}, "NY");
    batch_row("CR", key2, "GBP", "05", {{0, "V2", 20}});
    batch_row("CR", key3, "GBP", "04", {{0, "V2", 5}});
    const child_result r = run([&] { EXPECT_EQ(vl_post_document("CR", "CR00000002", "01"), 3); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    for (const auto& k : {key1, key2, key3}) EXPECT_EQ(read_batch("CR", k).status[0], 'Y');
    // Next year's file moves the next year's period, not this year's.
    const nlmast_row v1 = vl_balance("1000");
    EXPECT_DOUBLE_EQ(v1.current_balance, 0);
    // The next-year row of 10 shows in period 05 of the future year, and the current balance of
    // 1000 stays 0. The two rows of this year make 20 + 5 on account 2000.
    EXPECT_DOUBLE_EQ(v1.futr_year_moveme05, -10);
    EXPECT_DOUBLE_EQ(vl_balance("2000").current_balance, -25);
    // Each file carries a single bank line, so the number of bank transactions is the number of
    // files posted.
    int banks = 0;
    for (const auto& t : transactions("vl/nltran.m")) banks += code_of(t) == "9000" ? 1 : 0;
    EXPECT_EQ(banks, 3);

    // Posted rows are never collected again; a document without rows
    // writes nothing.
    const size_t before = transactions("vl/nltran.m").size();
    EXPECT_EQ(run([&] {
                  EXPECT_EQ(vl_post_document("CR", "CR00000002", "01"), 0);
                  EXPECT_EQ(vl_post_document("CR", "CR00000099", "01"), 0);
              }).status,
              0);
    EXPECT_EQ(transactions("vl/nltran.m").size(), before);
}

TEST_P(VotePosting, AReferenceWithAQuotePostsExactlyItsOwnRows) {
    // The two references differ in one character. A quote spliced as it stands into an SQL text
    // would end the literal there, so the rows have to be found by the reference exactly as given.
    const std::string quoted = document_key("CR'0000006");
    const std::string other = document_key("CR00000006");
    batch_row("CR", quoted, "GBP", "05", {{0, "V1", 12}});
    batch_row("CR", other, "GBP", "05", {{0, "V1", 13}});
    EXPECT_EQ(run([&] { EXPECT_EQ(vl_post_document("CR", "CR'0000006", "01"), 1); }).status, 0);
    EXPECT_EQ(read_batch("CR", quoted).status[0], 'Y');
    EXPECT_EQ(read_batch("CR", other).status[0], 'N');
    EXPECT_DOUBLE_EQ(vl_balance("1000").current_balance, -12);
}

// A cash-book batch is its eight characters with their blanks: posting
// batch B1 leaves batch B10's rows for B10.
TEST_P(VotePosting, ACashBookBatchPostsOnlyItsOwnItems) {
    const std::string b1 = "B1      REF1      CURRENT      1";
    const std::string b10 = "B10     REF1      CURRENT      1";
    batch_row("CP", b1, "GBP", "05", {{0, "V1", 12}});
    batch_row("CP", b10, "GBP", "05", {{0, "V1", 13}});
    // The batch is handed over as B1 without its blanks. It has to be compared at its full eight
    // characters, because B10 begins with the same two.
    EXPECT_EQ(run([&] { EXPECT_EQ(vl_post_document("CP", "B1", "01"), 1); }).status, 0);
    EXPECT_EQ(read_batch("CP", b1).status[0], 'Y');
    EXPECT_EQ(read_batch("CP", b10).status[0], 'N');
    // A payment debits its vote, so the balance is plus 12 where a receipt would give minus 12.
    EXPECT_DOUBLE_EQ(vl_balance("1000").current_balance, 12);
}

TEST_P(VotePosting, LastYearPostsToNlprAtAndTheLastYearBalancesOnly) {
    // 8000 is made a balance-sheet account and 9000 is not, so one file shows both ways of
    // treating last year.
    vl_code("8000", 'B');
    vote_code("VB", {{"8000", 100}});
    const nl_posting_header h = header('L');
    const std::string path = write_file("vlpost1.t", &h, {posting("VB", 40), posting("9000", -40)});
    const post_result p = post_file(*this, path);
    EXPECT_EQ(p.result, 0) << p.transcript;
    EXPECT_TRUE(transactions("vl/nltran.m").empty());
    EXPECT_EQ(transactions("vl/nlprAt").size(), 2u);
    const nlmast_row bank = vl_balance("9000");
    // The last-year balances are doubles of eight bytes, one for each period, so period 05 is the
    // fifth and lies 4 * 8 bytes in.
    EXPECT_DOUBLE_EQ(at(&bank, nl_layout::MAST_LAST_YEAR + 4 * 8), -40);
    EXPECT_DOUBLE_EQ(bank.current_balance, 0) << "a revenue account keeps last year to itself";
    const nlmast_row sheet = vl_balance("8000");
    EXPECT_DOUBLE_EQ(at(&sheet, nl_layout::MAST_LAST_YEAR + 4 * 8), 40);
    EXPECT_DOUBLE_EQ(sheet.opening_year_bal, 40) << "a balance-sheet account carries last year into this";
    EXPECT_EQ(vl_key("NLYDETBAL"), "NO");
}

// The steps build on one ledger: what one of them posts is still there for the next, and later
// steps compare with a remembered count instead of an empty table.
TEST_P(VotePosting, TheEngineChecksTheFileBeforeAnyLineIsPosted) {
    // A file of its HEADER alone posts nothing and succeeds.
    nl_posting_header h = header();
    post_result p = post_file(*this, write_file("vlpost2.t", &h, {}));
    EXPECT_EQ(p.result, 0) << p.transcript;
    EXPECT_TRUE(transactions("vl/nltran.m").empty());

    // Out by exactly the tolerance: a rounding line.
    p = post_file(*this, write_file("vlpost3.t", &h, {posting("V1", 10.01), posting("9000", -10)}), "V", "ENTER\n");
    EXPECT_EQ(p.result, 0) << p.transcript;
    EXPECT_NE(p.transcript.find("POPUP diff_to_round"), std::string::npos) << p.transcript;
    EXPECT_NE(run_log().find("Rounding difference"), std::string::npos);
    // The file is out by 10.01 - 10.00 = 0.01. The rounding line of -0.01 on account 9999 brings
    // it back to zero.
    EXPECT_DOUBLE_EQ(vl_balance("9999").current_balance, -0.01);

    // Out by more: refused, held as a journal, nothing posted.
    const size_t posted = transactions("vl/nltran.m").size();
    p = post_file(*this, write_file("vlpost4.t", &h, {posting("V1", 10.02), posting("9000", -10)}), "V",
                  "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(p.result, -1);
    EXPECT_NE(p.transcript.find("POPUP nl_posting_failed"), std::string::npos) << p.transcript;
    EXPECT_NE(run_log().find("do not balance"), std::string::npos);
    EXPECT_FALSE(p.journal.empty()) << p.transcript;
    EXPECT_EQ(transactions("vl/nltran.m").size(), posted);

    // Two bad codes are both listed, with one "accounts_missing".
    const size_t lines_before = run_log().size();
    p = post_file(*this, write_file("vlpost5.t", &h, {posting("7001", 5), posting("7002", -5)}), "V",
                  "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(p.result, -1);
    const std::string log = run_log().substr(lines_before);
    EXPECT_NE(log.find("7001"), std::string::npos) << log;
    EXPECT_NE(log.find("7002"), std::string::npos) << log;
    // The file is refused once, its bad codes each on a line of their own.
    size_t refusals = 0;
    // Each search starts one character after the last hit, so the loop counts the refusals and
    // ends when there is no further one.
    for (size_t at = p.transcript.find("POPUP nl_posting_failed"); at != std::string::npos;
         at = p.transcript.find("POPUP nl_posting_failed", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 1u) << p.transcript;

    // A vote code whose percentages make 99.99.
    vote_code("VX", {{"1000", 50}, {"2000", 49.99}});
    p = post_file(*this, write_file("vlpost6.t", &h, {posting("VX", 5), posting("9000", -5)}), "V",
                  "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(p.result, -1);
    EXPECT_NE(run_log().find("do not add up to 100"), std::string::npos);

    // An adjustment file while the adjustment period is closed.
    const nl_posting_header adjust = header('A');
    p = post_file(*this, write_file("vlpost7.t", &adjust, {posting("V1", 5), posting("9000", -5)}), "V",
                  "ENTER\nENTER\n");
    EXPECT_EQ(p.result, -1);
    EXPECT_NE(p.transcript.find("POPUP cannot_post_adjm"), std::string::npos) << p.transcript;
    EXPECT_EQ(transactions("vl/nltran.m").size(), posted);
}

TEST_P(VotePosting, AFailureInThePostingPhaseLeavesLedgerRowsAndKeysAsTheyWere) {
    const std::string key = document_key("CR00000003");
    batch_row("CR", key, "GBP", "05", {{0, "V1", 30}, {1, "V2", 70}});
    // V2's target lost its row after validation could see it: the posting
    // phase misses the level row of 2000.
    vote_code("V2", {{"2000", 100}});
    {
        const dbi_handle h(dbi_open("vl/nlmast.m", 1, 0, 1));
        char k[32];
        std::snprintf(k, sizeof k, "%-16.16s", "2000");
        ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, k, 1, 1, nullptr, 0), 0);
    }
    // A two-level structure whose upper level 20 is missing for 2000.
    set_vl_key("NLCODESTR", "2-2");
    // The upper levels 10, 30 and 90 get a balance row and 20 gets none. A line on 10-00 can thus
    // be carried up to its upper level, and one on 20-00 cannot.
    for (const char* c : {"10", "30", "90"}) vl_code(c);
    for (const char* c : {"10-00", "20-00", "30-00", "90-00"}) vl_code(c);
    vote_code("V1", {{"10-00", 100}});
    vote_code("V2", {{"20-00", 100}});
    set_key("VLBANK01", "90-00");
    // Read after the structure is set up and before the posting, so the comparison shows the
    // effect of the run alone.
    const nlmast_row before = vl_balance("10-00");
    const child_result r = run([&] { vl_post_document("CR", "CR00000003", "01"); }, "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(run_log().find("20"), std::string::npos);
    EXPECT_TRUE(transactions("vl/nltran.m").empty());
    // V1's line on 10-00 has nothing wrong with it. Its unchanged balance shows that one failing
    // line undoes the whole file, and the row stays 'N' so that the document can be posted again.
    EXPECT_DOUBLE_EQ(vl_balance("10-00").current_balance, before.current_balance);
    EXPECT_EQ(read_batch("CR", key).status[0], 'N');
    EXPECT_EQ(vl_key("NLYDETBAL"), "YES");
    EXPECT_EQ(vl_key("NLPDETBAL"), "YES");
}

TEST_P(VotePosting, WithoutVoteTheCompanyLedgerTakesThePostingsWithAWarning) {
    // The postings are to end up in the company's own ledger, so that ledger needs its own
    // accounts. The file names 1000 and 9000 directly, not through vote codes.
    for (const char* t : {"nl/nlmast.m", "nl/nlcode.m"}) clear_table(t);
    for (const char* c : {"1000", "9000"}) {
        nlmast_row m{};
        field_set(m.nominal_code, c);
        m.direct_posting = 'Y';
        put_row("nl/nlmast.m", m);
    }
    // Settings of the company ledger itself. The code structure "4" is a single level of four
    // characters, so no upper-level rows are needed here.
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
             {"NLCODESTR", "4"}, {"NLPERIOD", "05"}, {"NLYEAR", "26"}, {"NLBASECURR", "GBP"}, {"BASECURR", "GBP"},
             {"NLCURRTYPE", "01"}, {"NLROUNDACC", "9000"}, {"NLROUNDTOL", "0.01"}, {"LOCALDEC", "2"}})
        set_key(k, v);
    set_key("NLCCSTR", nullptr);
    const nl_posting_header h = header();
    const std::string path = write_file("vlpost8.t", &h, {posting("1000", 12), posting("9000", -12)});
    const std::string out = (company->root() / "vote-result").string();
    const child_result r = in_process(
        [&] {
            // VOTE is removed inside the run, after the company was set up with it. The routine
            // then gives its warning and runs in mode "N", although it is called with "V".
            unsetenv("VOTE");
            vl_posting_register();
            std::ofstream(out) << vl_posting_routine(path.c_str(), "", "V") << "\n";
        },
        "", co());
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(slurp(out), "0\n");
    EXPECT_EQ(transactions("nl/nltran.m").size(), 2u);
    // The vote ledger must stay empty: the two lines go to one ledger or the other, never to both.
    EXPECT_TRUE(transactions("vl/nltran.m").empty());
    EXPECT_NE(run_log().find("VOTE is not set"), std::string::npos);
}

TEST_P(VotePosting, TwoProcessesPostEachRowOnceAndAKilledOneLeavesItsFileUnposted) {
    std::vector<std::string> keys;
    for (int i = 0; i < 6; ++i) {
        char party[16];
        std::snprintf(party, sizeof party, "PAYER%03d", i);
        keys.push_back(document_key("CR00000004", party));
        // The currencies alternate, so the document needs more than one file and the two processes
        // have more than one chance to meet. The amounts run from 10 to 15.
        batch_row("CR", keys.back(), i % 2 ? "EUR" : "GBP", "05", {{0, "V1", 10.0 + i}});
    }
    // Two processes of the company at once.
    dbi_shutdown();
    // Text still buffered here would be copied into both children and written more than once.
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open(co());
            vl_posting_register();
            vl_post_document("CR", "CR00000004", "01");
            // _exit skips the handlers of a normal exit, so the closing work of the run is called
            // by hand.
            run_finish_handlers();
            std::fflush(nullptr);
            _exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    db_company_open(co());
    double total = 0;
    for (const auto& k : keys) EXPECT_EQ(read_batch("CR", k).status[0], 'Y');
    // Only the vote lines on 1000 are added, not the bank lines. The six rows make 75: a row
    // posted twice would push the total beyond that, and a lost one would leave it short.
    for (const auto& t : transactions("vl/nltran.m"))
        if (code_of(t) == "1000") total += t.base_amount;
    EXPECT_DOUBLE_EQ(total, -(10 + 11 + 12 + 13 + 14 + 15));

    // A process killed in the middle of its posting (waiting for the bank's
    // balance row, which another process holds, after its other rows were
    // written) leaves the document unposted; the rerun posts it once.
    const std::string key = document_key("CR00000005");
    batch_row("CR", key, "GBP", "05", {{0, "V1", 50}});
    const size_t before = transactions("vl/nltran.m").size();
    char bank[32];
    std::snprintf(bank, sizeof bank, "%-16.16s", "9000");
    // The bank's balance row stays locked while the body runs, so the posting started below has to
    // wait there with its work unfinished.
    with_row_locked(
        "vl/nlmast.m", bank,
        [&] {
            dbi_shutdown();
            const pid_t pid = fork();
            if (pid == 0) {
                db_company_open(co());
                unsetenv("SLEEP");  // a second a try: the wait lasts
                vl_posting_register();
                vl_post_document("CR", "CR00000005", "01");
                _exit(0);
            }
            // A second and a half lets the child get as far as the locked row. SIGKILL cannot be
            // caught, so none of the child's own code can undo what it wrote; the store has to
            // drop it.
            usleep(1500 * 1000);
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            // If the child had ended by itself, the checks that follow would say nothing about a
            // posting cut off in the middle.
            EXPECT_TRUE(WIFSIGNALED(status)) << "the posting ended before it was killed";
            db_company_open(co());
            EXPECT_EQ(read_batch("CR", key).status[0], 'N');
            EXPECT_EQ(transactions("vl/nltran.m").size(), before);
        },
        co());
    EXPECT_EQ(run([&] { vl_post_document("CR", "CR00000005", "01"); }).status, 0);
    EXPECT_EQ(read_batch("CR", key).status[0], 'Y');
    // The rerun adds one vote line and one bank line. A second rerun finds the row marked 'Y' and
    // adds nothing.
    EXPECT_EQ(transactions("vl/nltran.m").size(), before + 2);
    EXPECT_EQ(run([&] { vl_post_document("CR", "CR00000005", "01"); }).status, 0);
    EXPECT_EQ(transactions("vl/nltran.m").size(), before + 2);
}

// Runs each test above once for each name that backends() answers, and that name is what
// GetParam() gives the fixture.
INSTANTIATE_TEST_SUITE_P(Stores, VotePosting, ::testing::ValuesIn(backends()));

}  // namespace
