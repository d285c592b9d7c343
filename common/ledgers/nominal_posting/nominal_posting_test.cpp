/*
 * Tests the posting engine end to end on the tables of a temporary company. The fixture empties
 * the ledger tables and sets the keys, helpers build rows and posting files, and the engine then
 * runs, for the most part in a child process. What it did is read back from the tables, the keys,
 * the run log and the screen transcript. Tables, keys, installed projects and the run log outlive
 * a single run, so a test that loops over cases calls SetUp again or clears what its checks depend
 * on. Tests of held rows and killed runs fork by themselves and reopen the database on both sides.
 */
#include "common/ledgers/nominal_posting/nominal_posting.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/tables/journal_io.h"
#include "tables/common_journals.h"
#include "tables/currencies.h"
#include "tables/extensions_base.h"
#include "tables/extensions_ledgers_cash.h"
#include "tables/nominal.h"
#include "tables/nominal_validation.h"

namespace {

using namespace common_test;

// Set during static initialisation, so the company exists before the first fixture runs. Its root
// is the parent of the company's own directory: files placed directly in the root, or in a sibling
// such as t2, lie outside the company.
TempCompanyEnvironment* const company = temp_company();

// A byte offset from the start of nlmast_row, counted from 0. It is written through a char
// pointer, so the compiler does not notice when a change of the row layout moves the field.
constexpr int kConsolidateAt = 123;  // the consolidate indicator of a posting code

// ---------------------------------------------------------------- the company

void master(const char* code, char direct = 'Y', char consolidate = ' ') {
    // The row starts as zeros, so the balances of a new code are 0 and a test can compare them
    // with the posted amount directly. By default the code is open to direct posting and is not
    // consolidated.
    nlmast_row r{};
    field_set(r.nominal_code, code);
    field_set(r.description, std::string("Code ") + code);
    r.direct_posting = direct;
    reinterpret_cast<char*>(&r)[kConsolidateAt] = consolidate;
    r.status = ' ';
    put_row("nl/nlmast.m", r);
}

// Puts a currency row. The first 11 bytes are blanked before the code goes in, so the currency
// type within the key stays blank; currency_type fills the other part of the same table's key.
// Blanks matter here, since zero bytes would make a different key.
void currency(const char* code) {
    cencur_row c{};
    std::memset(&c, ' ', 11);
    std::memcpy(c.currency_b, code, 3);
    c.terminator = '\0';
    field_set(c.description, code);
    field_set(c.operator_, "*");
    c.decimals = 2;
    put_row("ce/cencur.m", c);
}

// The counterpart of currency: the code stays blank and the two-character type is filled, which
// makes it a row for the type alone. A posting needs both rows on file, one for its currency and
// one for its type.
void currency_type(const char* type) {
    cencur_row c{};
    std::memset(&c, ' ', 11);
    std::memcpy(c.currency_type, type, 2);
    c.terminator = '\0';
    field_set(c.type_description, "Daily");
    put_row("ce/cencur.m", c);
}

// Puts one line of a short code with its targets and their percentages. The codes start at byte 40
// in steps of 18 and the percentages at byte 220 in steps of 8. Since 40 + 10 * 18 = 220, ten
// targets fill the space exactly, and callers must not pass more.
void short_code(const char* code, int line, const std::vector<std::pair<const char*, double>>& targets) {
    nlcode_row r{};
    field_pad(r.short_code, sizeof r.short_code, code);
    // The line number is stored right-aligned in four characters without a terminator, so 1
    // becomes three blanks and "1". It is formatted in a larger buffer because snprintf adds a
    // zero byte that must not reach the row.
    char n[8];
    std::snprintf(n, sizeof n, "%4d", line);
    std::memcpy(r.line_no, n, 4);
    field_set(r.description, code);
    char* row = reinterpret_cast<char*>(&r);
    for (size_t i = 0; i < targets.size(); ++i) {
        std::snprintf(row + 40 + i * 18, 18, "%s", targets[i].first);
        // Copied as raw bytes because the target is a plain byte offset in the row, where a store
        // through a double pointer would depend on alignment.
        std::memcpy(row + 220 + i * 8, &targets[i].second, 8);
    }
    put_row("nl/nlcode.m", r);
}

// The state each test starts from: empty ledger tables, a fixed set of keys, no installed projects
// and a small chart of codes. Tests with several cases call SetUp themselves at the top of the
// loop, so it has to undo whatever the previous case left in these tables and keys.
class NominalPosting : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"nl/nlmast.m", "nl/nlacc.m", "nl/nlcost.m", "nl/nlcode.m", "nl/nltran.m",
                              "nl/nltrane.m", "nl/nltrnvp.m", "nl/nljrn.m", "nl/nlintco.m", "ce/cencur.m"})
            clear_table(t);
        // The starting values are chosen so that a change shows. NLSEQUENCE at 100 makes
        // 0000000101 the first transaction number, and NLLASTJRN at 12 makes 000000013 the first
        // held journal. The balance flags start at "YES", so a posting that resets one leaves a
        // visible "NO". A key that a test sets and that is missing from this list must be reset by
        // that test.
        const std::pair<const char*, const char*> keys[] = {
            {"NLCODESTR", "4-3"},   {"NLCCSTR", nullptr},        {"NLACSTR", nullptr},
            {"NLPERIOD", "05"},     {"NLYEAR", "24"},            {"NLBASECURR", "GBP"},
            {"BASECURR", "GBP"},    {"NLCURRTYPE", "01"},        {"NLROUNDACC", "9999-999"},
            {"NLROUNDTOL", "0.01"}, {"LOCALDEC", "2"},           {"NLSEQUENCE", "0000000100"},
            {"NLSEQGROUP", "0000000500"}, {"NLPDETBAL", "YES"},  {"NLYDETBAL", "YES"},
            {"NLADETBAL", "YES"},   {"NLADJPRINT", "YES"},       {"NLADJOPEN", "YES"},
            {"NLMULTI", nullptr},   {"NLREPTBAL", nullptr},      {"NLPOSTZERO", nullptr},
            {"NLAUTO", nullptr},    {"CONNLDISCR", nullptr},     {"NLLASTJRN", "000000012 "},
        };
        for (const auto& [k, v] : keys) set_key(k, v);
        install_projects({});
        // Each code is present with its parent level, "1000" for "1000-100", because a posting
        // also rolls into the parent and is refused when the parent is not on file. 9999-999 is
        // the rounding account named in NLROUNDACC.
        for (const char* c : {"1000", "1000-100", "2000", "2000-100", "2000-200", "9999", "9999-999"}) master(c);
        currency("GBP");
        currency_type("01");
    }
};

// ---------------------------------------------------------------- files

nl_posting_header header(const char* batch = "GRP0000001") {
    // A header that asks for nothing special: current year, no consolidation, no held journal
    // after a refusal and no future periods. Tests change single fields of the returned copy.
    nl_posting_header h{};
    field_set(h.batch_date, "02/05/24");
    field_set(h.description, "Batch of the test");
    field_set(h.consolidate, "N");
    field_set(h.year_indicator, " ");
    field_set(h.journal_on_failure, "N");
    field_set(h.future_periods, "N");
    field_set(h.batch_reference, batch);
    return h;
}

nl_posting_line line(const char* code, double amount, const char* reference = "REF0000001",
                     const char* period = "05", const char* origin = "SJ") {
    // A line whose base and transaction amounts are equal, with rate 1 and operator "*", so the
    // two agree unless a test changes one of them. period_from stays "05" whatever period is
    // passed; a test that needs another sets it afterwards.
    nl_posting_line l{};
    field_set(l.nlcode, code);
    field_set(l.journal_no, reference);
    field_set(l.journal_date, "01/05/24");
    field_set(l.journal_desc, "Line of the test");
    l.journal_value = amount;
    field_set(l.origin, origin);
    field_set(l.period_to, period);
    field_set(l.period_from, "05");
    l.journal_tran = amount;
    field_set(l.transaction_date, "01/05/24");
    l.rate = 1;
    field_set(l.rate_indicator, "O");
    field_set(l.rate_operator, "*");
    l.form = NLPF_SHORT;
    return l;
}

// Writes a posting file in the work directory; its path.
std::string write_file(const char* name, const nl_posting_header* h, const std::vector<nl_posting_line>& lines) {
    // The header is optional, a null h writes a file with lines only, and when present it goes in
    // before the first line. The lines carry neither rates nor second references here; a test that
    // needs those uses the writer itself.
    char path[512];
    buildpath(path, "WORKDD", name);
    nl_posting_writer w;
    EXPECT_EQ(nlpf_create(&w, path), 0);
    if (h) {
        EXPECT_EQ(nlpf_put_header(&w, *h), 0);
    }
    for (const auto& l : lines) EXPECT_EQ(nlpf_put_posting(&w, l, nullptr, nullptr), 0);
    EXPECT_EQ(nlpf_finish(&w), 0);
    return path;
}

// The result starts at 99, which is neither 0 nor -1. When the child ends before it writes its
// answer, the read leaves this value in place and a check for either outcome fails.
struct post_result {
    int result = 99;
    std::string transcript;
    std::string journal;
};

// Posts the file in a child process (keys and switches are read afresh, as
// by a program run); the answer, the screen transcript and the journal
// made.
post_result post(const std::string& path, const char* script = "") {
    // The file that carries the answer from the child to this process. It is removed first,
    // otherwise a child that died early would appear to have given the answer of the run before
    // it.
    const std::string result_file = (company->root() / "post-result").string();
    std::filesystem::remove(result_file);
    const child_result run = in_process(
        [&] {
            const int r = nl_post_file(path.c_str(), "");
            // The journal number is asked for in the same process as the posting, because the
            // engine keeps it per process; the parent would not see it. It goes on a line of its
            // own, as it can be empty or end in a blank.
            std::ofstream(result_file) << r << "\n" << nl_post_last_journal() << "\n";
        },
        script);
    post_result out;
    std::ifstream in(result_file);
    in >> out.result;
    // Reading the number leaves its line end in the stream. This getline consumes it, so that the
    // next one gets the journal line whole, with its trailing blank: "000000013 " must arrive as
    // ten characters.
    std::string rest;
    std::getline(in, rest);
    std::getline(in, out.journal);
    out.transcript = run.transcript;
    return out;
}

// ---------------------------------------------------------------- reading the ledger

std::vector<nltran_row> transactions() {
    // Reads the transactions along key 2, whereas balance and table_rows use key 1. The tests
    // index the result and expect rising transaction numbers, so rows[0] is the first transaction
    // written and a rounding line comes last.
    std::vector<nltran_row> rows;
    const int h = dbi_open("nl/nltran.m", 0, 0, 0);
    nltran_row r{};
    char key[64] = {};
    for (int s = dbi_read(h, DBI_FIRST, key, 2, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h, DBI_NEXT, key, 2, 0, &r, sizeof r))
        rows.push_back(r);
    dbi_close(h, 0);
    return rows;
}

nlmast_row balance(const char* code) {
    nlmast_row r{};
    char key[32];
    // The key is blank-padded and cut to 16 characters, the width in which codes are stored.
    // "1000" without its twelve blanks would not be an equal key.
    std::snprintf(key, sizeof key, "%-16.16s", code);
    const int h = dbi_open("nl/nlmast.m", 0, 0, 0);
    // A code that is not on file fails the test at this point, with the code in the message, so
    // callers need no check of their own.
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r), 0) << code;
    dbi_close(h, 0);
    return r;
}

// The raw rows of a table in key order, for comparing whole tables.
std::vector<std::string> table_rows(const char* path, int length) {
    // The length passed in must be the record length of the table. Each row is kept with its zero
    // bytes, since the string is built from pointer and size, so a comparison covers the whole
    // record and not just the text before the first zero.
    std::vector<std::string> rows;
    const int h = dbi_open(path, 0, 0, 0);
    std::vector<char> r(static_cast<size_t>(length));
    char key[128] = {};
    for (int s = dbi_read(h, DBI_FIRST, key, 1, 0, r.data(), length); s >= 0;
         s = dbi_read(h, DBI_NEXT, key, 1, 0, r.data(), length))
        rows.emplace_back(r.data(), r.size());
    dbi_close(h, 0);
    return rows;
}

// A snapshot of what a refused, killed or aborted run must leave alone: transactions, code
// balances, account balances and the last transaction number. Equality is byte for byte. Journals
// and the other keys are not part of it, so tests check those separately.
struct ledger_image {
    std::vector<std::string> tran, mast, acc;
    std::string seq;
    bool operator==(const ledger_image& o) const {
        return tran == o.tran && mast == o.mast && acc == o.acc && seq == o.seq;
    }
};

// The numbers are the record lengths of the three tables and have to follow any change of those
// records.
ledger_image ledger() {
    return {table_rows("nl/nltran.m", 403), table_rows("nl/nlmast.m", 1192), table_rows("nl/nlacc.m", 1190),
            key_value("NLSEQUENCE")};
}

// A text field without its trailing blanks.
std::string text(const char* field, size_t width) {
    // strnlen stops at the field width, so a field that is filled to its end without a terminator
    // is still read within its bounds. "SJ  " becomes "SJ", and a blank field becomes an empty
    // string.
    std::string s(field, strnlen(field, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool file_exists(const std::string& path) { return std::filesystem::exists(db_resolve_path(path)); }

// Gives the whole log as it stands, which can include earlier runs. Tests that check that a text
// is absent, or that repeat a message between cases, remove the log file before they post.
std::string run_log() { return slurp(runlog_path()); }

// ---------------------------------------------------------------- a posted batch

TEST_F(NominalPosting, ABalancedBatchPostsTheSameInEveryBalanceMode) {
    struct mode_case {
        const char* name;
        std::vector<const char*> projects;
        const char* discrete;
    };
    // The three ways the engine can update balances: without the project, with DA0651, and with
    // DA0651 while CONNLDISCR is "YES". The first one serves as the reference for the other two.
    const mode_case modes[] = {{"direct", {}, nullptr},
                               {"list", {"DA0651"}, nullptr},
                               {"blocks", {"DA0651"}, "YES"}};
    std::vector<ledger_image> images;
    for (const mode_case& m : modes) {
        // Starts each mode from the same balances and the same transaction number. Without it the
        // images could not be equal, because the second mode would number its rows from 103 and
        // add to the balances of the first.
        SetUp();
        if (m.projects.empty())
            install_projects({});
        else
            install_projects({"DA0651"});
        set_key("CONNLDISCR", m.discrete);
        const nl_posting_header h = header();
        const std::string path =
            write_file("nlpost01.t", &h, {line("1000-100", 100), line("2000-100", -100, "REF0000002")});
        const post_result r = post(path);
        ASSERT_EQ(r.result, 0) << m.name << "\n" << r.transcript;
        EXPECT_TRUE(r.journal.empty());

        const auto rows = transactions();
        ASSERT_EQ(rows.size(), 2u) << m.name;
        // The first 20 bytes of the balance key are the year in two characters, the code padded to
        // sixteen and the period in two: "24", "1000-100" with eight blanks, "05".
        EXPECT_EQ(std::string(rows[0].balance_key, 20), "241000-100        05") << m.name;
        EXPECT_EQ(std::string(rows[1].balance_key, 20), "242000-100        05") << m.name;
        EXPECT_EQ(text(rows[0].sequence, 11), "0000000101") << m.name;
        EXPECT_EQ(text(rows[1].sequence, 11), "0000000102") << m.name;
        EXPECT_EQ(std::string(rows[0].transaction_group, 10), "GRP0000001") << m.name;
        EXPECT_EQ(rows[0].base_amount, 100);
        EXPECT_EQ(rows[1].base_amount, -100);
        EXPECT_EQ(key_value("NLSEQUENCE"), "0000000102") << m.name;
        // One posting of 100 to 1000-100 shows on that code and also on its parent 1000. The
        // opening balance of the period stays 0 because the line is in the current period, 05.
        for (const auto& [code, amount] : std::vector<std::pair<const char*, double>>{
                 {"1000", 100}, {"1000-100", 100}, {"2000", -100}, {"2000-100", -100}}) {
            const nlmast_row b = balance(code);
            EXPECT_EQ(b.current_balance, amount) << m.name << " " << code;
            EXPECT_EQ(b.period_actual05, amount) << m.name << " " << code;
            EXPECT_EQ(b.current_bal_rep, amount) << m.name << " " << code;
            EXPECT_EQ(b.open_per_bal, 0) << m.name << " " << code;
        }
        // A posting to the current period turns the period and year flags to "NO" and leaves the
        // adjustment flag alone. These are the values SetUp had put to "YES".
        EXPECT_EQ(key_value("NLPDETBAL"), "NO") << m.name;
        EXPECT_EQ(key_value("NLYDETBAL"), "NO") << m.name;
        EXPECT_EQ(key_value("NLADETBAL"), "YES") << m.name;
        EXPECT_FALSE(file_exists(path)) << m.name;
        images.push_back(ledger());
    }
    // Compares whole records, so a mode that filled a field differently would fail here even if
    // the amounts checked above agreed.
    EXPECT_TRUE(images[0] == images[1]) << "list mode differs from the direct mode";
    EXPECT_TRUE(images[0] == images[2]) << "block mode differs from the direct mode";
    install_projects({});
}

TEST_F(NominalPosting, YearIndicatorsAndPeriodsMoveTheirColumns) {
    struct year_case {
        const char* name;
        const char* indicator;
        const char* future;
        const char* period;
        // Expected on "1000-100" and "1000" alike.
        double current, period_actual, open_per_bal, future_move, prev_adj, opening;
        int moved_period;
        const char* pdetbal;
        const char* ydetbal;
        const char* adetbal;
        const char* adjprint;
        const char* year;  // of the balance key
    };
    // The current period is 05 of year 24. A line for 03 moves the actual of period 03 and also
    // the opening balance of the current period. With future periods on, 02 lies before 05 and so
    // counts as next year: it moves the future column and gets key year 25. An adjustment goes to
    // year 23 and leaves the current balance alone, while an opening entry moves the current,
    // period opening and year opening balances.
    const year_case cases[] = {
        {"current", " ", "N", "05", 100, 100, 0, 0, 0, 0, 5, "NO", "NO", "YES", "YES", "24"},
        {"earlier period", " ", "N", "03", 100, 100, 100, 0, 0, 0, 3, "YES", "NO", "YES", "YES", "24"},
        {"future periods", " ", "Y", "02", 0, 0, 0, 100, 0, 0, 2, "YES", "NO", "YES", "YES", "25"},
        {"next year", "N", "N", "05", 0, 0, 0, 100, 0, 0, 5, "YES", "YES", "YES", "YES", "25"},
        {"adjustment", "A", "N", "05", 0, 0, 0, 0, 100, 0, 5, "YES", "YES", "NO", "NO", "23"},
        {"opening", "O", "N", "05", 100, 0, 100, 0, 0, 100, 5, "YES", "NO", "YES", "YES", "24"},
    };
    for (const year_case& c : cases) {
        SetUp();
        nl_posting_header h = header();
        field_set(h.year_indicator, c.indicator);
        field_set(h.future_periods, c.future);
        const std::string path = write_file("nlpost02.t", &h,
                                            {line("1000-100", 100, "REF1", c.period), line("2000-100", -100, "REF2", c.period)});
        const post_result r = post(path);
        ASSERT_EQ(r.result, 0) << c.name << "\n" << r.transcript;
        for (const char* code : {"1000", "1000-100"}) {
            const nlmast_row b = balance(code);
            // Treats the monthly columns as an array that starts at month 01, which relies on them
            // being adjacent doubles in the row. Period 3 is therefore read at index 2.
            const double* actual = &b.period_actual01;
            const double* future = &b.futr_year_moveme01;
            EXPECT_EQ(b.current_balance, c.current) << c.name << " " << code;
            EXPECT_EQ(actual[c.moved_period - 1], c.period_actual) << c.name << " " << code;
            EXPECT_EQ(b.open_per_bal, c.open_per_bal) << c.name << " " << code;
            EXPECT_EQ(future[c.moved_period - 1], c.future_move) << c.name << " " << code;
            EXPECT_EQ(b.prev_year_adj, c.prev_adj) << c.name << " " << code;
            EXPECT_EQ(b.opening_year_bal, c.opening) << c.name << " " << code;
        }
        EXPECT_EQ(key_value("NLPDETBAL"), c.pdetbal) << c.name;
        EXPECT_EQ(key_value("NLYDETBAL"), c.ydetbal) << c.name;
        EXPECT_EQ(key_value("NLADETBAL"), c.adetbal) << c.name;
        EXPECT_EQ(key_value("NLADJPRINT"), c.adjprint) << c.name;
        const auto rows = transactions();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(text(rows[0].balance_key, 2), c.year) << c.name;
    }
}

// The batch balances and its codes are on file, so the closed adjustment period is the one reason
// to refuse it. The script supplies ENTER for the pop-ups, as the run would otherwise wait for a
// clerk.
TEST_F(NominalPosting, AnAdjustmentWhileTheAdjustmentPeriodIsClosedIsRefused) {
    set_key("NLADJOPEN", "NO");
    nl_posting_header h = header();
    field_set(h.year_indicator, "A");
    const std::string path = write_file("nlpost03.t", &h, {line("1000-100", 100), line("2000-100", -100)});
    const post_result r = post(path, "ENTER\nENTER\n");
    EXPECT_EQ(r.result, -1);
    EXPECT_NE(r.transcript.find("POPUP cannot_post_adjm"), std::string::npos) << r.transcript;
    EXPECT_TRUE(transactions().empty());
}

// ---------------------------------------------------------------- refusals leave the ledger as it was

TEST_F(NominalPosting, AMissingParentLevelRefusesTheBatchAndLeavesTheLedgerUnchanged) {
    // Runs once without projects and once with DA0651, because the two update balances differently
    // and each has to take back what it had done.
    for (const char* lists : {"", "DA0651"}) {
        SetUp();
        if (lists[0]) install_projects({"DA0651"});
        clear_table("nl/nlmast.m");
        for (const char* c : {"1000", "1000-100", "2000-100"}) master(c);  // "2000" is missing
        // Taken after the codes were replaced, so that the comparison covers just the run. The
        // line for 1000-100 is valid by itself, which means the equality also shows that nothing
        // of the good line stays behind.
        const ledger_image before = ledger();
        const nl_posting_header h = header();
        const std::string path =
            write_file("nlpost04.t", &h, {line("1000-100", 100, "REF1"), line("2000-100", -100, "REF2")});
        const post_result r = post(path, "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(r.result, -1) << lists;
        EXPECT_TRUE(before == ledger()) << lists << ": the ledger was changed";
        EXPECT_EQ(key_value("NLSEQUENCE"), "0000000100") << lists;
        EXPECT_EQ(key_value("NLPDETBAL"), "YES") << lists;
        EXPECT_NE(r.transcript.find("POPUP nl_posting_failed"), std::string::npos) << r.transcript;
        const std::string log = run_log();
        EXPECT_NE(log.find("Nominal code 2000 is not on file"), std::string::npos) << log;
        EXPECT_FALSE(file_exists(path));
    }
    install_projects({});
}

// Under DA0304 with postings to suspense controlled, the engine asks the
// vote-ledger mapping of a code it must create; a code that maps nowhere
// is created suspended. Without the project, or with the control off, it
// is created open.
TEST_F(NominalPosting, ACodeCreatedWithoutASuspenseMappingIsSuspended) {
    // Status 'Y' is expected where both conditions meet, the project and a value in NLSUSPACT. The
    // last two cases take away one condition each and expect an open code.
    struct {
        bool da0304;
        const char* action;
        char status;
    } cases[] = {{true, "STOP", 'Y'}, {true, "WARN", 'Y'}, {true, nullptr, ' '}, {false, "STOP", ' '}};
    for (const auto& c : cases) {
        SetUp();
        clear_table("gc/gclist.m");
        // Splits a code into a cost centre of four characters and an account of three, so 1000-300
        // is made of 1000 and 300. NLAUTO then lets the run create the code, which is not among
        // those put by SetUp.
        set_key("NLCCSTR", "4");
        set_key("NLACSTR", "3");
        set_key("NLAUTO", "YES");
        set_key("NLSUSPACT", c.action);
        if (c.da0304) install_projects({"DA0304"});
        // The cost centre 1000 and the account 300 both carry the create flag 'Y'. They are the
        // two halves of the missing code 1000-300.
        nlcost_row cost{};
        field_set(cost.cost_code, "1000");
        field_set(cost.description, "Head office");
        field_set(cost.currency, "GBP");
        cost.status = ' ';
        cost.create_flag = 'Y';
        put_row("nl/nlcost.m", cost);
        nlacc_row account{};
        field_set(account.account_code, "300");
        account.status = ' ';
        account.create_flag = 'Y';
        put_row("nl/nlacc.m", account);
        const nl_posting_header h = header();
        const std::string path =
            write_file("nlpost30.t", &h, {line("1000-300", 100, "REF1"), line("2000-100", -100, "REF2")});
        post(path, "ENTER\nENTER\nENTER\n");
        const std::string what = std::string(c.da0304 ? "DA0304 " : "") + (c.action ? c.action : "-");
        // The outcome of the run itself is not tested here, just the created code; balance fails
        // the test if it was not created. A status other than 'Y' is folded to a blank, so "open"
        // may be stored in more than one way.
        EXPECT_EQ(balance("1000-300").status == 'Y' ? 'Y' : ' ', c.status) << what;
    }
    // NLSUSPACT is not among the keys that SetUp sets, so it would stay in force for the tests
    // that follow.
    set_key("NLSUSPACT", nullptr);
    install_projects({});
}

TEST_F(NominalPosting, AMissingFileIsRefusedWithoutAWorkTable) {
    const post_result r = post("work/nosuchfile.t", "ENTER\n");
    EXPECT_EQ(r.result, -1);
    EXPECT_NE(r.transcript.find("POPUP posting_file_missing (\"work/nosuchfile.t\")"), std::string::npos)
        << r.transcript;
    EXPECT_NE(run_log().find("The posting file work/nosuchfile.t cannot be opened"), std::string::npos);
    // rfind with start position 0 matches at the beginning of the name or not at all, so 0 means a
    // file whose name starts with "nle". No such file may be left in the work directory after the
    // refusal.
    for (const auto& e : std::filesystem::directory_iterator(db_resolve_path("work")))
        EXPECT_NE(e.path().filename().string().rfind("nle", 0), 0u) << e.path();
}

// A posting file named outside the company's folders (and its work
// folder) is neither posted nor removed, however the name leads there.
TEST_F(NominalPosting, AFileOutsideTheCompanyIsNeitherPostedNorRemoved) {
    const nl_posting_header h = header();
    const std::string inside = write_file("nlpost09.t", &h, {line("1000-100", 100), line("2000-100", -100)});
    const std::filesystem::path root = company->root();
    std::filesystem::create_directories(root / "t2" / "work");
    // Two copies outside the company: one beside its directory and one in the work folder of a
    // neighbouring directory. The names below reach them by an absolute path, by "..", and by a
    // path that starts in the company's own work folder and then climbs out.
    const std::filesystem::path outside[] = {root / "nlpost09.t", root / "t2" / "work" / "nlpost09.t"};
    for (const std::filesystem::path& f : outside) std::filesystem::copy_file(inside, f);
    const ledger_image before = ledger();
    const std::string names[] = {outside[0].string(), "../nlpost09.t", "../t2/work/nlpost09.t",
                                 "work/../../t2/work/nlpost09.t"};
    for (const std::string& name : names) {
        const post_result r = post(name, "ENTER\n");
        EXPECT_EQ(r.result, -1) << name;
        EXPECT_NE(r.transcript.find("POPUP path_outside"), std::string::npos) << name << r.transcript;
        EXPECT_TRUE(before == ledger()) << name << ": the ledger was changed";
        // Both copies are checked after each name, not just the one the name leads to.
        for (const std::filesystem::path& f : outside) EXPECT_TRUE(std::filesystem::exists(f)) << name << " " << f;
    }
    // The file of the company's own work folder is posted and goes.
    EXPECT_EQ(post(inside).result, 0);
    // Shows that the refusals above came from the place of the file and not from its contents: the
    // outside copies are the same batch.
    EXPECT_FALSE(std::filesystem::exists(inside));
}

// ---------------------------------------------------------------- balance and rounding

TEST_F(NominalPosting, BatchTotalsWithinTheToleranceAreRoundedAndLargerOnesRefused) {
    struct round_case {
        double credit;
        int result;
        const char* message;  // on the run log
        double rounding;      // the rounding line's amount, 0 for none
    };
    // With a tolerance of 0.01 the first batch is over by 100 - 99.99 = 0.01 and gets a rounding
    // line of -0.01. In the second the difference is -0.004, which is 0.00 at two decimals, so no
    // line is made. The third is out by 0.02 and is refused.
    const round_case cases[] = {
        {-99.99, 0, "Rounding difference 0.010000 posted to 9999-999", -0.01},
        {-100.004, 0, nullptr, 0},  // 0.00 at LOCALDEC decimals: balanced
        {-99.98, -1, "The postings do not balance: difference 0.02", 0},
    };
    for (const round_case& c : cases) {
        SetUp();
        const nl_posting_header h = header();
        // The last line gets a reference and periods that differ from the first line's. That way
        // the checks on the rounding row can tell that its period, reference and period_from were
        // taken from the last line of the batch.
        nl_posting_line last = line("2000-100", c.credit, "REF0000002", "04");
        field_set(last.period_from, "04");
        const std::string path = write_file("nlpost05.t", &h, {line("1000-100", 100, "REF0000001"), last});
        const post_result r = post(path, "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(r.result, c.result) << c.credit << "\n" << r.transcript;
        if (c.message) {
            EXPECT_NE(run_log().find(c.message), std::string::npos) << c.credit << "\n" << run_log();
        }
        const auto rows = transactions();
        if (c.result != 0) {
            EXPECT_TRUE(rows.empty());
            EXPECT_NE(r.transcript.find("POPUP nl_posting_failed"), std::string::npos) << r.transcript;
            continue;
        }
        if (c.rounding == 0) {
            EXPECT_EQ(rows.size(), 2u) << c.credit;
            continue;
        }
        EXPECT_NE(r.transcript.find("POPUP diff_to_round"), std::string::npos) << r.transcript;
        ASSERT_EQ(rows.size(), 3u) << c.credit;
        const nltran_row& round = rows[2];
        EXPECT_EQ(std::string(round.balance_key, 20), "249999-999        04");
        EXPECT_EQ(text(round.reference, 12), "REF0000002");
        EXPECT_EQ(text(round.period_from, 4), "04");
        EXPECT_EQ(text(round.origin, 4), "SJ");
        // Compared with a margin because 100 - 99.99 is not exactly 0.01 in binary floating point.
        EXPECT_NEAR(round.base_amount, c.rounding, 1e-9);
        EXPECT_NEAR(balance("9999").period_actual04, c.rounding, 1e-9);
    }
}

// Tests the edge of the tolerance. 100 - 99.98 is not exactly 0.02 as a double, so a plain
// comparison of raw amounts could fall on either side; the batch must still count as within 0.02.
// At 99.97 the difference is 0.03 and the batch is refused.
TEST_F(NominalPosting, ATotalEqualToTheToleranceIsRoundedAndACentMoreIsNot) {
    set_key("NLROUNDTOL", "0.02");
    const nl_posting_header h = header();
    std::string path = write_file("nlpost06.t", &h, {line("1000-100", 100), line("2000-100", -99.98)});
    EXPECT_EQ(post(path, "ENTER\n").result, 0);
    SetUp();
    // Set again because SetUp has just put the tolerance back to 0.01.
    set_key("NLROUNDTOL", "0.02");
    path = write_file("nlpost06.t", &h, {line("1000-100", 100), line("2000-100", -99.97)});
    EXPECT_EQ(post(path, "ENTER\nENTER\n").result, -1);
    EXPECT_NE(run_log().find("difference 0.03"), std::string::npos);
}

// The difference of 0.01 is within the tolerance, so the batch would post if its rounding account
// were on file. 8888-888 is not, and the refusal has to name it on the run log.
TEST_F(NominalPosting, ARoundingAccountThatDoesNotValidateRefusesTheBatch) {
    set_key("NLROUNDACC", "8888-888");
    const nl_posting_header h = header();
    const std::string path = write_file("nlpost07.t", &h, {line("1000-100", 100), line("2000-100", -99.99)});
    const post_result r = post(path, "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.result, -1) << r.transcript;
    EXPECT_TRUE(transactions().empty());
    EXPECT_NE(run_log().find("8888-888"), std::string::npos) << run_log();
}

// ---------------------------------------------------------------- short codes and consolidation

TEST_F(NominalPosting, AShortCodeIsSplitAndTheLastTargetTakesTheRemainder) {
    // The percentages reach 100 at the second target. Of 100.01, 60 % is 60.006 and rounds to
    // 60.01; the second target then gets what is left, 100.01 - 60.01 = 40.00, so the parts add up
    // to the line. The third target still names 10 % but nothing remains for it.
    short_code("SALES", 1, {{"1000-100", 60}, {"2000-200", 40}, {"9999-999", 10}});
    const nl_posting_header h = header();
    const std::string path = write_file("nlpost08.t", &h, {line("SALES", 100.01), line("2000-100", -100.01)});
    const post_result r = post(path);
    ASSERT_EQ(r.result, 0) << r.transcript;
    EXPECT_DOUBLE_EQ(balance("1000-100").current_balance, 60.01);
    EXPECT_DOUBLE_EQ(balance("2000-200").current_balance, 40.00);
    // After 100 % a later target takes nothing.
    EXPECT_DOUBLE_EQ(balance("9999-999").current_balance, 0);
    // Two parts of the short code and the credit line. The target that takes nothing makes no
    // transaction either.
    const auto rows = transactions();
    EXPECT_EQ(rows.size(), 3u);
}

// 60 + 39.99 = 99.99, so the code falls short by a hundredth of a percent. The refusal happens
// although the batch itself balances, and the target that was complete gets no amount.
TEST_F(NominalPosting, AShortCodeShortOfAHundredPercentIsRefused) {
    short_code("SALES", 1, {{"1000-100", 60}, {"2000-200", 39.99}});
    const nl_posting_header h = header();
    const std::string path = write_file("nlpost09.t", &h, {line("SALES", 100), line("2000-100", -100)});
    const post_result r = post(path, "ENTER\n");
    EXPECT_EQ(r.result, -1);
    EXPECT_NE(run_log().find("The percentages of short code SALES do not add up to 100"), std::string::npos);
    EXPECT_TRUE(transactions().empty());
    EXPECT_DOUBLE_EQ(balance("1000-100").current_balance, 0);
}

// Consolidation needs both indicators, the one of the code and the one of the header, so both are
// set to "Y". The lines of 30 and 20 share code and period and become one transaction of 50; the
// line of 50 in period 04 keeps its own.
TEST_F(NominalPosting, ConsolidationMergesOneKeyButNeverTwoPeriods) {
    master("1000-100", 'Y', 'Y');
    nl_posting_header h = header();
    field_set(h.consolidate, "Y");
    const std::string path = write_file(
        "nlpost10.t", &h,
        {line("1000-100", 30, "REF1"), line("1000-100", 20, "REF2"), line("1000-100", 50, "REF3", "04"),
         line("2000-100", -100, "REF4")});
    const post_result r = post(path);
    ASSERT_EQ(r.result, 0) << r.transcript;
    std::map<std::string, nltran_row> by_key;
    // Collecting by balance key would hide a second row on the same key. If 30 and 20 had not been
    // merged, the entry would hold one of the two, and the check for 50 would fail.
    for (const auto& t : transactions()) by_key[std::string(t.balance_key, 20)] = t;
    ASSERT_EQ(by_key.size(), 3u);
    const nltran_row& merged = by_key["241000-100        05"];
    EXPECT_EQ(merged.base_amount, 50);
    // Different references: the header has none, so year and period.
    EXPECT_EQ(text(merged.reference, 12), "2405");
    EXPECT_EQ(text(merged.narrative, 22), "Batch of the test");
    EXPECT_EQ(by_key["241000-100        04"].base_amount, 50);
    const nlmast_row b = balance("1000-100");
    EXPECT_EQ(b.period_actual05, 50);
    EXPECT_EQ(b.period_actual04, 50);
    // Just the line of period 04 moves the opening balance of the current period 05; the merged 50
    // belongs to the current period and does not.
    EXPECT_EQ(b.open_per_bal, 50);
}

// 3000-100 was never put on file and NLAUTO is not set, so nothing creates it. The log has to name
// the code, because the pop-up tells no more than that the posting failed.
TEST_F(NominalPosting, ALineToACodeThatDoesNotValidateRefusesTheBatchWithItsMessage) {
    const nl_posting_header h = header();
    const std::string path = write_file("nlpost11.t", &h, {line("1000-100", 100), line("3000-100", -100)});
    const post_result r = post(path, "ENTER\n");
    EXPECT_EQ(r.result, -1);
    const std::string log = run_log();
    EXPECT_NE(log.find("3000-100"), std::string::npos) << log;
    EXPECT_NE(r.transcript.find("POPUP nl_posting_failed"), std::string::npos) << r.transcript;
    EXPECT_TRUE(transactions().empty());
}

// Each posting's currency and currency type are on file, whatever the
// postings before it were in: one not on file refuses the batch by name,
// in any place of the batch.
TEST_F(NominalPosting, APostingInACurrencyOrTypeNotOnFileRefusesTheBatch) {
    currency("EUR");
    struct currency_case {
        const char* name;
        const char* currencies[3];
        const char* types[3];
        // In the failing cases a known currency or type stands before the unknown one, and in two
        // of them known ones follow as well. A check of just the first or the last line would let
        // one of these through.
        const char* message;  // "" when the batch posts
    } cases[] = {
        {"all known", {"GBP", "EUR", "GBP"}, {"01", "01", "01"}, ""},
        {"unknown currency last", {"GBP", "GBP", "USD"}, {"01", "01", "01"}, "Currency USD is not on file"},
        {"unknown currency between", {"EUR", "USD", "EUR"}, {"01", "01", "01"}, "Currency USD is not on file"},
        {"unknown type after known", {"GBP", "GBP", "GBP"}, {"01", "02", "01"}, "Currency type 02 is not on file"},
    };
    for (const currency_case& c : cases) {
        // SetUp is not repeated here, so the balances grow from case to case and are not looked
        // at. The transactions are cleared for the row count, and the log is removed because two
        // cases expect the same message.
        clear_table("nl/nltran.m");
        std::filesystem::remove(runlog_path());
        const nl_posting_header h = header();
        std::vector<nl_posting_line> lines = {line("1000-100", 100), line("2000-100", -60), line("2000-200", -40)};
        for (size_t i = 0; i < lines.size(); ++i) {
            field_set(lines[i].currency, c.currencies[i]);
            field_set(lines[i].currency_type, c.types[i]);
        }
        const std::string path = write_file("nlpost_cur.t", &h, lines);
        const post_result r = post(path, "ENTER\n");
        const std::string log = run_log();
        if (!*c.message) {
            EXPECT_EQ(r.result, 0) << c.name << "\n" << log;
            EXPECT_EQ(transactions().size(), 3u) << c.name;
            continue;
        }
        EXPECT_EQ(r.result, -1) << c.name;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << "\n" << log;
        EXPECT_TRUE(transactions().empty()) << c.name;
    }
}

// ---------------------------------------------------------------- processes

TEST_F(NominalPosting, TwoProcessesPostingAtOnceGetDistinctNumbersAndBothBalances) {
    // Process 0 posts 10 and process 1 posts 11, so a lost update would leave a balance of 10 or
    // 11 instead of 21. Both files are written before the processes start, which leaves the
    // posting itself as the part that runs at once.
    const nl_posting_header h = header();
    for (int p = 0; p < 2; ++p) {
        const std::string name = "nlpost2p" + std::to_string(p) + ".t";
        write_file(name.c_str(), &h,
                   {line("1000-100", 10 + p, p ? "REFB" : "REFA"),
                    line("2000-100", -(10 + p), p ? "REFB" : "REFA")});
    }
    at_once(2, [](int p) {
        char path[512];
        const std::string name = "nlpost2p" + std::to_string(p) + ".t";
        buildpath(path, "WORKDD", name.c_str());
        return nl_post_file(path, "") == 0 ? 0 : 1;
    });
    const auto rows = transactions();
    ASSERT_EQ(rows.size(), 4u);
    std::vector<std::string> numbers;
    for (const auto& t : rows) numbers.push_back(text(t.sequence, 11));
    // Comparing with the full list shows more than distinct numbers: the four follow each other
    // without a gap, and the key ends on the last one.
    EXPECT_EQ(numbers, (std::vector<std::string>{"0000000101", "0000000102", "0000000103", "0000000104"}));
    EXPECT_EQ(balance("1000").current_balance, 21);
    EXPECT_EQ(balance("2000-100").current_balance, -21);
    EXPECT_EQ(key_value("NLSEQUENCE"), "0000000104");
}

// The file must survive a killed run, since it is deleted at the end of a run, and posting it
// again must count once. The second run gets the numbers 101 and 102, so the killed run used up
// none.
TEST_F(NominalPosting, AProcessKilledInsideTheUpdateLeavesTheLedgerAndPostingAgainPostsOnce) {
    const nl_posting_header h = header();
    const std::string path =
        write_file("nlpost12.t", &h, {line("1000-100", 100, "REF1"), line("2000-100", -100, "REF2")});
    const ledger_image before = ledger();
    // The second row's code is held by another user, so the engine stands
    // inside its update pass, the first row written, when it is killed.
    with_row_locked("nl/nlmast.m", "2000            ", [&] {
        // The database is closed before the fork so that parent and child do not share one
        // connection; each opens the company for itself afterwards. The flush keeps buffered
        // output from being copied into the child and written twice.
        dbi_shutdown();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open("t1");
            // No clerk is asked in this child. With SLEEP unset its tries for the held row are not
            // cut short, so it should still be waiting when the parent kills it after three
            // seconds.
            _testing = 0;
            unsetenv("SLEEP");
            nl_post_file(path.c_str(), "");
            _exit(0);
        }
        sleep(3);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // True if the child was ended by the signal. Had it finished or given up before, the
        // comparison with the earlier ledger would say nothing about a killed run.
        EXPECT_TRUE(WIFSIGNALED(status));
        db_company_open("t1");
    });
    EXPECT_TRUE(before == ledger()) << "a killed run changed the ledger";
    ASSERT_TRUE(file_exists(path));
    const post_result r = post(path);
    ASSERT_EQ(r.result, 0) << r.transcript;
    EXPECT_EQ(transactions().size(), 2u);
    EXPECT_EQ(balance("1000").current_balance, 100);
    EXPECT_EQ(key_value("NLSEQUENCE"), "0000000102");
}

// ---------------------------------------------------------------- the run log

TEST_F(NominalPosting, ARefusedBatchPrintsItsDistributionUnlessItIsALedgerFile) {
    // The same unbalanced batch under two names. The distribution is printed for nlpost13.t and
    // not for slnlP13.t, so the name of the file decides. Both files are deleted after the
    // refusal.
    for (const char* name : {"nlpost13.t", "slnlP13.t"}) {
        SetUp();
        std::filesystem::remove(runlog_path());
        const nl_posting_header h = header();
        const std::string path = write_file(name, &h, {line("1000-100", 100), line("2000-100", -90)});
        const post_result r = post(path, "ENTER\nENTER\n");
        EXPECT_EQ(r.result, -1);
        const std::string log = run_log();
        const bool printed = log.find("Postings of the refused batch") != std::string::npos;
        EXPECT_EQ(printed, name[0] == 'n') << name << "\n" << log;
        if (printed) {
            EXPECT_NE(log.find("-90.00000"), std::string::npos) << log;
        }
        EXPECT_TRUE(r.journal.empty());
        EXPECT_FALSE(file_exists(path)) << name;
    }
}

// The variable is set in this process and inherited by the child that posts. It is unset directly
// after the run, because later tests expect their files to be deleted.
TEST_F(NominalPosting, DebugKeepsTheFileAndWritesABaseLinePerPosting) {
    const nl_posting_header h = header();
    const std::string path = write_file("nlpost14.t", &h, {line("1000-100", 100), line("2000-100", -100)});
    setenv("DEBUG", "Y", 1);
    const post_result r = post(path);
    unsetenv("DEBUG");
    ASSERT_EQ(r.result, 0) << r.transcript;
    EXPECT_TRUE(file_exists(path));
    const std::string debug = slurp(db_resolve_path("NL.debug"));
    EXPECT_EQ(debug, "base is           100.000000\nbase is          -100.000000\n");
    // The engine kept the file because of DEBUG, so the test has to remove it.
    std::filesystem::remove(db_resolve_path(path));
}

// The code is marked for consolidation on purpose: without a header that asks for it, the lines of
// 40 and 60 stay two transactions. The batch date then comes from today's date and the transaction
// group is ten blanks.
TEST_F(NominalPosting, AFileWithoutHeaderPostsWithTodayAndNoConsolidation) {
    master("1000-100", 'Y', 'Y');
    const std::string path = write_file("nlpost15.t", nullptr,
                                        {line("1000-100", 40, "REF1"), line("1000-100", 60, "REF2"),
                                         line("2000-100", -100, "REF3")});
    const post_result r = post(path);
    ASSERT_EQ(r.result, 0) << r.transcript;
    const auto rows = transactions();
    ASSERT_EQ(rows.size(), 3u);
    gettime();
    EXPECT_EQ(text(rows[0].batch_date, 10), std::string(sysdate));
    EXPECT_EQ(std::string(rows[0].transaction_group, 10), std::string(10, ' '));
}

// The apostrophe must come back unchanged, neither ending a quoted text early nor being doubled.
// The third line has amount 0 and makes no transaction while NLPOSTZERO is not set.
TEST_F(NominalPosting, ReferencesWithQuotesAndZeroRowsArePostedAsWritten) {
    const nl_posting_header h = header();
    const std::string path = write_file("nlpost16.t", &h,
                                        {line("1000-100", 100, "O'BRIEN"), line("2000-100", -100, "O'BRIEN"),
                                         line("2000-200", 0, "ZERO")});
    const post_result r = post(path);
    ASSERT_EQ(r.result, 0) << r.transcript;
    const auto rows = transactions();
    ASSERT_EQ(rows.size(), 2u) << "a zero line is not posted";
    EXPECT_EQ(text(rows[0].reference, 12), "O'BRIEN");
}

}  // namespace

namespace {

// ---------------------------------------------------------------- journals of refused batches

std::string journal_hold(const char* number) {
    // Pads a short number to the ten characters of the key but does not cut a longer one, so
    // "000000050 /001" can be passed to read a single journal line. The hold is taken from byte 48
    // of the raw row, and "<missing>" stands for a row that is not there.
    char key[32];
    std::snprintf(key, sizeof key, "%-10s", number);
    const int h = dbi_open("nl/nljrn.m", 0, 0, 0);
    char row[4000] = {};
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, row, sizeof row) >= 0;
    dbi_close(h, 0);
    return found ? std::string(row + 48, strnlen(row + 48, 2)) : "<missing>";
}

TEST_F(NominalPosting, ARefusedBatchBecomesAHeldJournalWhenItsHeaderAsksForOne) {
    struct journal_case {
        const char* last;
        const char* journal;
    };
    // The new journal takes the number after NLLASTJRN: 12 gives 13. After 999999999 the nine
    // digits are used up and numbering starts again at 1.
    for (const journal_case& c : {journal_case{"000000012 ", "000000013 "}, journal_case{"999999999 ", "000000001 "}}) {
        SetUp();
        clear_table("nl/nljreg.m");
        set_key("NLLASTJRN", c.last);
        std::filesystem::remove(runlog_path());
        nl_posting_header h = header();
        field_set(h.journal_on_failure, "Y");
        // The difference of 0.02 is above the tolerance of 0.01, so the batch is refused by its
        // totals while both of its lines are valid and can go into a journal.
        const std::string path = write_file("nlpost20.t", &h, {line("1000-100", 100), line("2000-100", -99.98)});
        const post_result r = post(path, "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(r.result, -1) << r.transcript;
        EXPECT_EQ(r.journal, c.journal) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP journal_created"), std::string::npos) << r.transcript;
        EXPECT_EQ(journal_hold(c.journal), "H");
        EXPECT_EQ(key_value("NLLASTJRN"), text(c.journal, 10));
        const std::string log = run_log();
        EXPECT_NE(log.find("The postings do not balance: difference 0.02"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("Journal ") + c.journal), std::string::npos) << log;
        // The journal holds the lines: no distribution is printed.
        EXPECT_EQ(log.find("Postings of the refused batch"), std::string::npos) << log;
        EXPECT_TRUE(transactions().empty());
    }
}

// Refused inside its caller's transaction, the batch's pop-ups wait for
// that transaction's end: its commit tells the refusal and the journal
// kept; its rollback leaves no journal and tells the refusal alone.
TEST_F(NominalPosting, ARefusalInsideACallersTransactionIsToldWhenItEnds) {
    // Each case pairs the way the caller's transaction ends with what must remain: after a commit
    // the held journal and both messages, after a rollback no journal and the refusal alone.
    struct ending {
        bool commit;
        const char* journal;  // its hold, "<missing>" when none was kept
        bool journal_told;
    };
    for (const ending& c : {ending{true, "H", true}, ending{false, "<missing>", false}}) {
        SCOPED_TRACE(c.commit ? "committed" : "rolled back");
        SetUp();
        clear_table("nl/nljreg.m");
        set_key("NLLASTJRN", "000000012 ");
        nl_posting_header h = header();
        field_set(h.journal_on_failure, "Y");
        const std::string path = write_file("nlpost23.t", &h, {line("1000-100", 100), line("2000-100", -99.98)});
        const child_result run = in_process(
            [&] {
                {
                    // The transaction lives in a block of its own. When commit is not called,
                    // leaving the block rolls it back, and the pop-ups that waited for its end are
                    // told at that point, still inside the child.
                    dbi_transaction caller;
                    EXPECT_EQ(nl_post_file(path.c_str(), ""), -1);
                    if (c.commit) {
                        EXPECT_EQ(caller.commit(), 0);
                    }
                }
                // Told once only: a later transaction's end tells nothing more.
                dbi_transaction later;
                EXPECT_EQ(later.commit(), 0);
            },
            "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(run.status, 0) << run.transcript;
        // Counts the occurrences instead of looking for one, so that a message told again at the
        // end of the later transaction would be noticed.
        size_t told = 0;
        for (size_t at = run.transcript.find("POPUP nl_posting_failed"); at != std::string::npos;
             at = run.transcript.find("POPUP nl_posting_failed", at + 1))
            ++told;
        EXPECT_EQ(told, 1u) << run.transcript;
        EXPECT_EQ(run.transcript.find("POPUP journal_created") != std::string::npos, c.journal_told) << run.transcript;
        EXPECT_EQ(journal_hold("000000013 "), c.journal);
        EXPECT_TRUE(transactions().empty());
    }
}

// The answer of nl_post_last_journal belongs to the process. The first run makes journal 13 from a
// batch that is out by 1.00; the second posts and has to clear that number, or a caller would take
// the old journal for its own.
TEST_F(NominalPosting, APostedBatchAfterARefusedOneNamesNoJournal) {
    nl_posting_header h = header();
    field_set(h.journal_on_failure, "Y");
    std::string path = write_file("nlpost21.t", &h, {line("1000-100", 100), line("2000-100", -99)});
    // Both runs in one process: the second forgets the first's journal.
    const std::string result_file = (company->root() / "post-result").string();
    const child_result run = in_process(
        [&] {
            EXPECT_EQ(nl_post_file(path.c_str(), ""), -1);
            EXPECT_STREQ(nl_post_last_journal(), "000000013 ");
            const std::string again = write_file("nlpost22.t", &h, {line("1000-100", 100), line("2000-100", -100)});
            EXPECT_EQ(nl_post_file(again.c_str(), ""), 0);
            EXPECT_STREQ(nl_post_last_journal(), "");
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
}

// ---------------------------------------------------------------- held rows

TEST_F(NominalPosting, ABalanceRowHeldPastTheWaitRefusesTheBatchWithoutAClerk) {
    // Nobody can be asked in this run, so a row that stays locked has to end in a refusal with a
    // message on the log instead of an endless wait.
    const nl_posting_header h = header();
    const std::string path = write_file("nlpost23.t", &h, {line("1000-100", 100, "REF1"), line("2000-100", -100, "REF2")});
    const ledger_image before = ledger();
    int status = -1;
    with_row_locked("nl/nlmast.m", "1000            ", [&] {
        dbi_shutdown();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open("t1");
            _testing = 0;  // no clerk at the terminal; SLEEP keeps the tries short
            // The exit code is turned round: 0 reports that the posting was refused as expected, 1
            // that it was not.
            _exit(nl_post_file(path.c_str(), "") == -1 ? 0 : 1);
        }
        waitpid(pid, &status, 0);
        db_company_open("t1");
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the batch was not refused";
    EXPECT_TRUE(before == ledger());
    EXPECT_NE(run_log().find("Nominal code 1000 is in use by another user"), std::string::npos) << run_log();
}

// With a clerk present, each failed try shows the pop-up and the next try waits for the answer.
// Two ENTERs in the script must therefore give at least two pop-ups for the same code while the
// row stays held.
TEST_F(NominalPosting, AClerkPacesTheRetriesOfAHeldRowWithThePopUp) {
    const nl_posting_header h = header();
    const std::string path = write_file("nlpost24.t", &h, {line("1000-100", 100, "REF1"), line("2000-100", -100, "REF2")});
    const ledger_image before = ledger();
    // While the clerk reads the pop-up the run holds no write of its batch,
    // which on SQLite would keep every other clerk of the company from
    // writing.
    const std::string check = common_test::idle_check_file("nl-post-idle");
    std::string transcript;
    {
        // While this scope lives, a question to the clerk with writes open is noted in the check
        // file. The file must be empty at the end.
        const idle_check_scope listed(check);
        with_row_locked("nl/nlmast.m", "2000            ", [&] {
            // The clerk answers twice; then the script ends the program
            // while the row is still held.
            transcript = in_child([&] { nl_post_file(path.c_str(), ""); }, "ENTER\nENTER\n").transcript;
        });
    }
    const size_t first = transcript.find("POPUP account_locked (\"2000\")");
    ASSERT_NE(first, std::string::npos) << transcript;
    EXPECT_NE(transcript.find("POPUP account_locked (\"2000\")", first + 1), std::string::npos) << transcript;
    EXPECT_EQ(slurp(check), "") << "the clerk was asked with the batch's writes open";
    std::remove(check.c_str());
    EXPECT_TRUE(before == ledger()) << "an ended run left part of its batch";
}

// A clerk who stands at the pop-up for a held row keeps none of the other
// rows of his batch: another clerk rewrites one of them meanwhile, at one
// try, and on SQLite can write at all.
TEST_F(NominalPosting, AClerkWaitingForAHeldRowHoldsNoneOfHisOtherRows) {
    // The batch touches 1000 and 1000-100 as well as the held 2000. While its clerk stands at the
    // pop-up for 2000, this process must be able to lock and rewrite the other two.
    const nl_posting_header h = header();
    const std::string path = write_file("nlpost25.t", &h, {line("1000-100", 100, "REF1"), line("2000-100", -100, "REF2")});
    const ledger_image before = ledger();
    const std::filesystem::path dir = company->root();
    const std::string transcript_path = (dir / "nlpost25-transcript").string();
    const std::string script_path = (dir / "nlpost25-script").string();
    std::filesystem::remove(dir / "nlpost25-go");
    // Makes the clerk's script stop at the pop-up until the go file appears. An old go file is
    // removed first, otherwise the clerk would not wait at all.
    std::ofstream(script_path) << "WAIT nlpost25-go\n";
    with_row_locked("nl/nlmast.m", "2000            ", [&] {
        dbi_shutdown();
        std::fflush(nullptr);
        const pid_t clerk = fork();
        if (clerk == 0) {
            db_company_open("t1");
            screen_configure(script_path, transcript_path);
            nl_post_file(path.c_str(), "");
            _exit(0);
        }
        db_company_open("t1");
        bool asked = false;
        // Waits until the transcript shows that the clerk has reached the pop-up, for at most 600
        // * 50 ms = 30 seconds. Writing any earlier would prove nothing, as the posting might not
        // have touched its rows yet.
        for (int i = 0; i < 600 && !asked; ++i) {
            asked = slurp(transcript_path).find("WAIT \"nlpost25-go\"") != std::string::npos;
            if (!asked) usleep(50 * 1000);
        }
        EXPECT_TRUE(asked) << slurp(transcript_path);
        if (asked) {
            dbi_transaction other;
            const int h = dbi_open("nl/nlmast.m", 1, 0, 1);
            nlmast_row row{};
            for (const char* code : {"1000", "1000-100"}) {
                char key[32];
                std::snprintf(key, sizeof key, "%-16.16s", code);
                EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0) << code << " is held";
                // The row goes back exactly as it was read. The second clerk's write leaves the
                // contents alone, which is why the ledger can still be compared with the snapshot
                // at the end.
                EXPECT_GE(dbi_rewrt(h, &row, sizeof row, 0), 0) << code << ": " << dbi_errmsg();
            }
            EXPECT_GE(other.commit(), 0) << dbi_errmsg();
            dbi_close(h, 0);
        }
        // Written even when the pop-up was never seen, so that a waiting child can go on and the
        // waitpid below returns.
        std::ofstream(dir / "nlpost25-go") << "";
        waitpid(clerk, nullptr, 0);
    });
    EXPECT_NE(slurp(transcript_path).find("POPUP account_locked (\"2000\")"), std::string::npos)
        << slurp(transcript_path);
    EXPECT_TRUE(before == ledger()) << "an ended run left part of its batch";
}

// ---------------------------------------------------------------- reporting balance and warnings

TEST_F(NominalPosting, ReportingAmountsBalancePerCurrencyWithinItsTolerance) {
    set_key("NLREPTBAL", "YES");
    // The currency's reporting rounding account and tolerance.
    cencur_row c{};
    // Replaces the plain GBP row of the fixture with one that also names a rounding account and a
    // tolerance of 0.05 for reporting amounts. These are separate from NLROUNDACC and NLROUNDTOL,
    // which apply to base amounts.
    std::memset(&c, ' ', 11);
    std::memcpy(c.currency_b, "GBP", 3);
    c.terminator = '\0';
    field_set(c.description, "GBP");
    field_set(c.operator_, "*");
    c.decimals = 2;
    field_set(c.further_text, "9999-999");
    c.further_number = 0.05;
    put_row("ce/cencur.m", c);
    struct rept_case {
        double rept;
        int result;
        size_t rows;
    };
    // A rept of 0 stands for a balanced -100. With -99.97 the difference of 0.03 is within 0.05
    // and adds a third row; with -99.90 it is 0.10 and the batch is refused. The base amounts
    // balance in each case.
    for (const rept_case& k : {rept_case{0, 0, 2}, rept_case{-99.97, 0, 3}, rept_case{-99.90, -1, 0}}) {
        clear_table("nl/nltran.m");
        clear_table("nl/nlmast.m");
        for (const char* code : {"1000", "1000-100", "2000", "2000-100", "9999", "9999-999"}) master(code);
        const nl_posting_header h = header();
        nl_posting_line debit = line("1000-100", 100);
        debit.journal_rept = 100;
        nl_posting_line credit = line("2000-100", -100);
        credit.journal_rept = k.rept == 0 ? -100 : k.rept;
        const std::string path = write_file("nlpost25.t", &h, {debit, credit});
        const post_result r = post(path, "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(r.result, k.result) << k.rept << "\n" << r.transcript;
        EXPECT_EQ(transactions().size(), k.rows) << k.rept;
        if (k.rows == 3) {
            EXPECT_NE(r.transcript.find("POPUP diff_to_rept_round"), std::string::npos) << r.transcript;
            // The rounding row carries a reporting amount of -0.03 and no base amount, so the base
            // balance of the rounding account stays 0.
            EXPECT_NEAR(balance("9999-999").current_bal_rep, -0.03, 1e-9);
            EXPECT_EQ(balance("9999-999").current_balance, 0);
        }
        if (k.result != 0) {
            EXPECT_NE(run_log().find("The reporting amounts in GBP do not balance: difference 0.10"),
                      std::string::npos)
                << run_log();
        }
    }
}

// Direct posting is closed on the code and the line is marked as direct. This combination is no
// reason to refuse the batch, but the log has to carry a warning that names the code.
TEST_F(NominalPosting, ADirectLineToACodeClosedForDirectPostingIsPostedWithAWarning) {
    master("1000-100", 'N');
    const nl_posting_header h = header();
    nl_posting_line direct = line("1000-100", 100);
    field_set(direct.direct, "Y");
    const std::string path = write_file("nlpost26.t", &h, {direct, line("2000-100", -100)});
    const post_result r = post(path);
    EXPECT_EQ(r.result, 0) << r.transcript;
    EXPECT_NE(run_log().find("WARNING Nominal code 1000-100 is not open to direct posting"), std::string::npos)
        << run_log();
}

// ---------------------------------------------------------------- the vote-ledger company

int vote_system_table(char* company_code) {
    // Stands in for the vote-ledger interface. It gives the company code, at most eight characters
    // and a terminator, and opens the system table of the test company itself, so a mode "V" run
    // posts to the tables that transactions() reads.
    std::snprintf(company_code, 9, "%s", "VL");
    return dbi_open("sysdir.m", 2, 0, 1);
}

TEST_F(NominalPosting, TheVoteLedgerCompanyIsPostedOnlyThroughARegisteredService) {
    const nl_posting_header h = header();
    std::string path = write_file("nlpost27.t", &h, {line("1000-100", 100), line("2000-100", -100)});
    const std::string result_file = (company->root() / "post-result").string();
    child_result run = in_process([&] { EXPECT_EQ(nl_post_routine(path.c_str(), "", "V"), -1); }, "ENTER\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.transcript.find("POPUP vote_ledger_not_available"), std::string::npos) << run.transcript;
    // The file is consumed once the nominal tables have been opened. Here the run ends before
    // that, so the same file can be posted by the second run below.
    EXPECT_TRUE(file_exists(path)) << "a refused run without its tables keeps the file";
    run = in_process([&] {
        // Registered inside the child, so the registration ends with it and the other tests still
        // run without a vote-ledger company.
        nl_set_vote_company(vote_system_table);
        EXPECT_EQ(nl_post_routine(path.c_str(), "", "V"), 0);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(transactions().size(), 2u);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- several companies

class MultiCompanyPosting : public NominalPosting {
protected:
    // Extends the base fixture to several companies in one ledger. The base SetUp has to run
    // first, because the keys and codes set here replace its values: a code is now a two-character
    // company and a four-character account, as in "C1-1000".
    void SetUp() override {
        NominalPosting::SetUp();
        clear_table("nl/nlintco.m");
        clear_table("nl/nlmast.m");
        set_key("NLMULTI", "YES");
        set_key("NLCCSTR", "2");
        set_key("NLCODESTR", "2-4");
        set_key("NLACSTR", "4");
        // The rounding account has to follow the new structure; the 9999-999 of the base fixture
        // would not fit it.
        set_key("NLROUNDACC", "C1-9999");
        for (const char* c : {"C1", "C1-1000", "C1-9100", "C1-9999", "C2", "C2-1000", "C2-9200"}) master(c);
        for (const char* cc : {"C1", "C2"}) {
            nlcost_row cost{};
            field_set(cost.cost_code, cc);
            field_set(cost.description, cc);
            put_row("nl/nlcost.m", cost);
        }
        for (const char* a : {"1000", "9100", "9200", "9999"}) {
            nlacc_row account{};
            field_set(account.account_code, a);
            put_row("nl/nlacc.m", account);
        }
    }
    // Puts one intercompany row: for a pair of companies, the account each side uses for what it
    // owes or is owed. Without such a row a batch across the two companies is refused.
    void pair(const char* from, const char* to, const char* from_code, const char* to_code) {
        nlintco_row row{};
        field_pad(row.from_company, sizeof row.from_company, from);
        field_pad(row.to_company, sizeof row.to_company, to);
        field_set(row.from_code, from_code);
        field_set(row.to_code, to_code);
        put_row("nl/nlintco.m", row);
    }
};

// Like balance, but for the table of accounts, where an account such as 1000 collects the amounts
// of every company that posts to it.
double account_balance(const char* code) {
    nlacc_row r{};
    char key[32];
    std::snprintf(key, sizeof key, "%-16.16s", code);
    const int h = dbi_open("nl/nlacc.m", 0, 0, 0);
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r), 0) << code;
    dbi_close(h, 0);
    return r.current_balance;
}

TEST_F(MultiCompanyPosting, ALineOfAnotherCompanyIsBalancedOnTheIntercompanyAccounts) {
    struct pair_case {
        const char* name;
        std::array<const char*, 4> stored;
    };
    // The same pair stored in either direction. The engine must find it both ways and still use
    // C1-9100 for C1 and C2-9200 for C2.
    for (const pair_case& c : {pair_case{"stored for the two companies", {"C2", "C1", "C2-9200", "C1-9100"}},
                               pair_case{"stored the other way round", {"C1", "C2", "C1-9100", "C2-9200"}}}) {
        SetUp();
        pair(c.stored[0], c.stored[1], c.stored[2], c.stored[3]);
        const nl_posting_header h = header();
        // The batch balances as a whole, but C1 is left with +100 and C2 with -100. The run adds
        // -100 on C1-9100 and +100 on C2-9200, which makes four transactions and brings both
        // companies to 0.
        const std::string path = write_file("nlpost30.t", &h, {line("C1-1000", 100), line("C2-1000", -100)});
        const post_result r = post(path);
        ASSERT_EQ(r.result, 0) << c.name << "\n" << r.transcript << run_log();
        EXPECT_EQ(transactions().size(), 4u) << c.name;
        EXPECT_EQ(balance("C1-1000").current_balance, 100) << c.name;
        EXPECT_EQ(balance("C2-1000").current_balance, -100) << c.name;
        // Each company balances by itself.
        EXPECT_EQ(balance("C1").current_balance, 0) << c.name;
        EXPECT_EQ(balance("C2").current_balance, 0) << c.name;
        EXPECT_EQ(std::fabs(balance("C1-9100").current_balance), 100) << c.name;
        EXPECT_EQ(balance("C1-9100").current_balance, -balance("C2-9200").current_balance) << c.name;
        // Account 1000 gets +100 from C1 and -100 from C2, so its balance across the companies is
        // 0.
        EXPECT_EQ(account_balance("1000"), 0) << c.name;
        EXPECT_FALSE(file_exists(path));
    }
}

// The batch balances and its codes are on file; just the intercompany row is missing, since SetUp
// emptied that table.
TEST_F(MultiCompanyPosting, ALineOfACompanyWithoutAPairRefusesTheBatch) {
    const nl_posting_header h = header();
    const std::string path = write_file("nlpost31.t", &h, {line("C1-1000", 100), line("C2-1000", -100)});
    const post_result r = post(path, "ENTER\nENTER\n");
    EXPECT_EQ(r.result, -1);
    EXPECT_NE(run_log().find("No intercompany accounts between company"), std::string::npos) << run_log();
    EXPECT_TRUE(transactions().empty());
    EXPECT_FALSE(file_exists(path));
}

TEST_F(MultiCompanyPosting, ARefusedRunErasesTheUnpostedLinesOfItsJournal) {
    const int h = nljrn_handle(3, 0);
    ASSERT_GE(h, 0);
    // A journal's own row, one of its lines and the row of the next journal. The run is given
    // journal 50, so the first two must go and the third must stay, which shows that the erasing
    // stops at the number.
    for (const char* key : {"000000050", "000000050 /001", "000000051"}) {
        nljrn_record record{};
        std::snprintf(record.key, sizeof record.key, "%s", key);
        // A bare number is stored blank-padded to ten characters. The line key already has its
        // blank before "/001" and is left as it is.
        if (std::strlen(key) == 9) std::snprintf(record.key, sizeof record.key, "%-10.10s", key);
        record.hold[0] = 'I';
        nljrn_awrite(h, &record);
        ASSERT_GE(errcode, 0) << key;
    }
    // Closes the handle that wrote the rows and reopens the company before the child is started.
    dbi_shutdown();
    db_company_open("t1");
    const nl_posting_header hd = header();
    const std::string path = write_file("nlpost32.t", &hd, {line("C1-1000", 100), line("C1-1000", -90)});
    const std::string result_file = (company->root() / "post-result").string();
    const child_result run =
        in_process([&] { EXPECT_EQ(nl_post_file(path.c_str(), "000000050 "), -1); }, "ENTER\nENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(journal_hold("000000050"), "<missing>");
    EXPECT_EQ(journal_hold("000000050 /001"), "<missing>");
    EXPECT_EQ(journal_hold("000000051"), "I");
}

}  // namespace

namespace {

// ---------------------------------------------------------------- installed projects

TEST_F(NominalPosting, RatesAndSecondReferencesOfTheLinesGoWithTheirTransactions) {
    install_projects({"DA0659", "DA0838"});
    clear_table("nl/nltrnvp.m");
    const nl_posting_header h = header();
    char path[512];
    buildpath(path, "WORKDD", "nlpost40.t");
    {
        nl_posting_writer w;
        ASSERT_EQ(nlpf_create(&w, path), 0);
        ASSERT_EQ(nlpf_put_header(&w, h), 0);
        nl_posting_emu emu{};
        emu.txn_rate1 = 1;
        field_set(emu.txn_op1, "*");
        emu.rep_rate1 = 1;
        field_set(emu.rep_op1, "*");
        nl_posting_0838 x{};
        field_set(x.second_ref, "SECOND0001");
        field_set(x.account, "ACC00001");
        // Just this line is given a second reference, and its origin is "PI". Both lines carry
        // rates, so two rate rows but a single second-reference row are expected.
        ASSERT_EQ(nlpf_put_posting(&w, line("1000-100", 100, "REF1", "05", "PI"), &emu, &x), 0);
        ASSERT_EQ(nlpf_put_posting(&w, line("2000-100", -100, "REF2"), &emu, nullptr), 0);
        ASSERT_EQ(nlpf_finish(&w), 0);
    }
    const post_result r = post(path);
    // Done before the assertion, because a failed ASSERT leaves the test at once and the projects
    // would stay installed for the tests after it.
    install_projects({});
    ASSERT_EQ(r.result, 0) << r.transcript << run_log();
    const auto rates = table_rows("nl/nltrane.m", sizeof(nltrane_row));
    ASSERT_EQ(rates.size(), 2u);
    nltrane_row e{};
    std::memcpy(&e, rates[0].data(), sizeof e);
    EXPECT_EQ(e.txn_rate1, 1);
    EXPECT_EQ(text(e.txn_op1, 2), "*");
    const auto seconds = table_rows("nl/nltrnvp.m", sizeof(nltrnvp_row));
    ASSERT_EQ(seconds.size(), 1u) << "only the purchase invoice line has a second reference";
    nltrnvp_row v{};
    std::memcpy(&v, seconds[0].data(), sizeof v);
    EXPECT_EQ(text(v.second_ref, 11), "SECOND0001");
    EXPECT_EQ(text(v.account, 9), "ACC00001");
}

TEST_F(NominalPosting, JournalLinesAreLinkedToTheirTextRowsInEveryMode) {
    for (const char* lists : {"", "DA0651"}) {
        SetUp();
        clear_table("ce/cegtext.m");
        if (lists[0])
            install_projects({"DA0583", "DA0651"});
        else
            install_projects({"DA0583"});
        char line_key[64], journal_key[64];
        // Both keys are 46 characters long: 6 + 10 + 10 + 4 + 16 for the text of one line, and 6 +
        // 10 + 30 for the text of the whole journal. In the second, the line number is blank.
        std::snprintf(line_key, sizeof line_key, "NL001 %-10.10s%-10.10s%-4.4s%-16.16s", "JRN0000001", "", "   1", "");
        std::snprintf(journal_key, sizeof journal_key, "NL001 %-10.10s%-30.30s", "JRN0000001", "");
        for (const char* key : {line_key, journal_key}) {
            std::array<char, 575> row{};
            std::memcpy(row.data(), key, std::strlen(key));
            put_row("ce/cegtext.m", row);
        }
        const nl_posting_header h = header();
        nl_posting_line first = line("1000-100", 100, "JRN0000001", "05", "NJ");
        first.form = NLPF_LONG_TEXT;
        std::memcpy(first.journal_text, "       1", 9);
        nl_posting_line second = line("2000-100", -100, "JRN0000001", "05", "NJ");
        second.form = NLPF_LONG_TEXT;
        std::memcpy(second.journal_text, "       2", 9);
        const std::string path = write_file("nlpost41.t", &h, {first, second});
        const post_result r = post(path);
        ASSERT_EQ(r.result, 0) << lists << r.transcript << run_log();
        std::map<std::string, std::string> links;
        // The link starts at byte 47, behind the 46 characters of the key and one more byte.
        for (const std::string& row : table_rows("ce/cegtext.m", 575))
            links[text(row.data(), 46)] = text(row.data() + 47, 26);
        // The link of a line's text is the prefix, the reference and the number of the
        // transaction, here 0000000101. The text of the whole journal is linked by the reference
        // alone, as it belongs to no single transaction.
        EXPECT_EQ(links[text(line_key, 46)], "NL001 JRN00000010000000101") << lists;
        EXPECT_EQ(links[text(journal_key, 46)], "NL001 JRN0000001") << lists;
        EXPECT_EQ(links.size(), 2u) << "a missing text row is not made";
    }
    install_projects({});
}

}  // namespace

namespace {

// ---------------------------------------------------------------- currencies

TEST_F(NominalPosting, CurrenciesOfTheLinesAreCheckedAndALedgerLineWithoutARateIsPostedAtOne) {
    struct currency_case {
        const char* name;
        const char* line_currency;
        const char* line_type;
        int result;
        const char* log;  // on the run log
    };
    const currency_case cases[] = {
        {"no rate for the company currency", "", "", 0,
         "WARNING No exchange rate for year 24, currency EUR, type 01: rate 1 used"},
        {"currency not on file", "USD", "", -1, "Currency USD is not on file"},
        {"type not on file", "EUR", "07", -1, "Currency type 07 is not on file"},
    };
    for (const currency_case& c : cases) {
        SetUp();
        // The company currency is now EUR while the nominal base currency stays GBP. A ledger line
        // without a currency then falls back to EUR and a line of origin "NJ" to GBP, so the test
        // can tell the two defaults apart.
        set_key("BASECURR", "EUR");
        currency("EUR");
        std::filesystem::remove(runlog_path());
        const nl_posting_header h = header();
        nl_posting_line ledger_line = line("1000-100", 100);
        field_set(ledger_line.currency, c.line_currency);
        field_set(ledger_line.currency_type, c.line_type);
        nl_posting_line nominal_line = line("2000-100", -100, "REF0000002", "05", "NJ");
        const std::string path = write_file("nlpost50.t", &h, {ledger_line, nominal_line});
        const post_result r = post(path, "ENTER\nENTER\n");
        EXPECT_EQ(r.result, c.result) << c.name << "\n" << r.transcript;
        EXPECT_NE(run_log().find(c.log), std::string::npos) << c.name << "\n" << run_log();
        if (c.result == 0) {
            const auto rows = transactions();
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(text(rows[0].currency, 4), "EUR");
            // No rate for EUR is on file, so the line is posted at 1 with a warning and its base
            // amount stays 100.
            EXPECT_EQ(rows[0].rate, 1);
            EXPECT_EQ(rows[0].base_amount, 100);
            EXPECT_EQ(text(rows[1].currency, 4), "GBP") << "a nominal line takes the nominal base currency";
        }
    }
}

}  // namespace

namespace {

TEST_F(NominalPosting, RateIndicatorXAndZeroLines) {
    struct zero_case {
        const char* name;
        const char* postzero;
        const char* indicator;
        double tran;
        size_t rows;          // transactions of the batch
        double third_tran;    // the third row's transaction amount
        const char* stored;   // its rate indicator
    };
    // The third line has a base amount of 0 and a transaction amount of 5. Without NLPOSTZERO it
    // is dropped; with it the line is kept and its 5 stored. Indicator "X" also keeps the line but
    // stores a transaction amount of 0, and the indicator is written as "O".
    const zero_case cases[] = {
        {"zero line dropped", nullptr, "O", 5, 2, 0, ""},
        {"zero line kept with NLPOSTZERO", "YES", "O", 5, 3, 5, "O"},
        {"indicator X zeroes the transaction amount", "YES", "X", 5, 3, 0, "O"},
    };
    for (const zero_case& c : cases) {
        SetUp();
        set_key("NLPOSTZERO", c.postzero);
        const nl_posting_header h = header();
        nl_posting_line zero = line("2000-200", 0, "REF0000003", "05", "NJ");
        zero.journal_tran = c.tran;
        field_set(zero.rate_indicator, c.indicator);
        const std::string path =
            write_file("nlpost60.t", &h, {line("1000-100", 100), line("2000-100", -100, "REF0000002"), zero});
        const post_result r = post(path);
        ASSERT_EQ(r.result, 0) << c.name << "\n" << r.transcript;
        const auto rows = transactions();
        ASSERT_EQ(rows.size(), c.rows) << c.name;
        if (c.rows == 3) {
            EXPECT_EQ(rows[2].amount, c.third_tran) << c.name;
            EXPECT_EQ(text(rows[2].rate_indicator, 2), c.stored) << c.name;
        }
    }
}

}  // namespace

namespace {

// Runs the same batch twice, first with an abort and then with a commit by the caller. SetUp is
// not repeated between them, so postings left by the aborted run would show as four transactions
// and a balance of 200.
TEST_F(NominalPosting, TheUpdateJoinsTheCallersTransaction) {
    const nl_posting_header h = header();
    const ledger_image before = ledger();
    for (const bool commit : {false, true}) {
        // Written anew for each pass, because the engine deletes the file at the end of its run
        // and the caller's abort does not bring it back.
        const std::string path = write_file("nlpost70.t", &h, {line("1000-100", 100), line("2000-100", -100)});
        const child_result run = in_process([&] {
            ASSERT_EQ(dbi_beginx(), 0);
            EXPECT_EQ(nl_post_file(path.c_str(), ""), 0);
            // The engine must not end a transaction that it did not begin. If it had committed,
            // the caller's abort would have nothing left to take back.
            EXPECT_EQ(dbi_intrans(), 1) << "the caller's transaction is still open";
            EXPECT_EQ(commit ? dbi_commitx() : dbi_abortx(), 0);
        });
        EXPECT_EQ(run.status, 0) << run.transcript;
        if (!commit) {
            EXPECT_TRUE(before == ledger()) << "the caller's abort took the postings back";
        }
    }
    EXPECT_EQ(transactions().size(), 2u);
    EXPECT_EQ(balance("1000").current_balance, 100);
}

}  // namespace
