/*
 * Drives cb_batch_post from outside: a test writes a batch file, has it posted, then reads back
 * the transactions, the bank row, the keys, the run log and whether the file is still there.
 * Posting goes through post, which runs inside the test process, or through post_to_its_end, which
 * uses a child process because the run is expected to end the program. Both read current_company,
 * which SetUp points at the company under test and TearDown puts back to "t1". Tests that fork for
 * themselves shut the database down first and open the company again in each process.
 */
#include "common/postings/cash_book/batch_posting.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/postings/cash_book/cash_book_test_support.h"
#include "common/screens/testing/same_process.h"
#include "records/testing/backend_company.h"
#include "tables/common_browses.h"

namespace {

using namespace cb_test;

// The 99 is neither of the answers cb_batch_post gives (0 and -1), so a run that never answered
// cannot be taken for a refused file.
struct post_result {
    int status = 0;    // of the process
    int result = 99;   // of cb_batch_post, 99 when the run ended before it answered
    std::string transcript;
};

const char* current_company = "t1";

// Posts the batch file as a run started afresh (screen false: a run
// without a user).
post_result post(const std::string& path, const char* script = "ENTER\n", bool screen = true) {
    post_result out;
    // The lambda writes straight into out, which works because the run shares this process's
    // memory; post_to_its_end cannot do that and goes through a file.
    const child_result run = in_process([&] { out.result = cb_batch_post(path.c_str()); }, script, current_company,
                                        screen);
    out.status = run.status;
    out.transcript = run.transcript;
    return out;
}

// As post, for a run that ends the program (a fatal end, or the clerk's
// keys running out while it waits): in a process of its own.
post_result post_to_its_end(const std::string& path, const char* script = "ENTER\n") {
    const std::string result_file = (cb_test::company->root() / "post-result").string();
    // An answer left by an earlier call must go first: if this run ends before it answers, the old
    // number would be read as its own.
    std::filesystem::remove(result_file);
    const child_result run = in_child(
        [&] {
            const int r = cb_batch_post(path.c_str());
            // The stream is a temporary, so it is flushed and closed at the end of this statement
            // and the answer is on disk before the child ends.
            std::ofstream(result_file) << r << "\n";
        },
        script, current_company);
    post_result out;
    out.status = run.status;
    out.transcript = run.transcript;
    // When the child wrote no file the stream does not open, the extraction below fails without
    // touching out.result, and it stays 99.
    std::ifstream in(result_file);
    in >> out.result;
    return out;
}

// On both back ends: the company of the parameter.
class BatchPosting : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // set-up would carry on for a back end that is not there.
        if (IsSkipped()) return;
        current_company = company();
        cash_book_company();
        bank("BANK1");
        // The run log is searched for text by several tests, so lines of an earlier test must not
        // be found in it.
        std::filesystem::remove(runlog_path());
    }
    void TearDown() override {
        current_company = "t1";
        BackendCompanyTest::TearDown();
    }
};

BACKEND_TESTS(BatchPosting);

TEST_P(BatchPosting, ALinePostsATransactionAndTheBalances) {
    cb_line l;
    const std::string path = batch_file("cbr1", {format(l)});
    const post_result r = post(path);
    EXPECT_EQ(r.result, 0) << r.transcript;
    const auto rows = transactions();
    ASSERT_EQ(rows.size(), 1u);
    // The bank is right-aligned in 16 characters, so the five of BANK1 follow eleven blanks; then
    // come the slash and the number in five places.
    EXPECT_EQ(key_of(rows[0]), std::string(11, ' ') + "BANK1/    1");
    EXPECT_EQ(period_of(rows[0]), "0904C");
    EXPECT_DOUBLE_EQ(rows[0].amount, 100.0);
    EXPECT_EQ(std::string(field_text(rows[0].reference)), "REF001");
    EXPECT_EQ(std::string(rows[0].source, 3), "C/B");
    const cbbank_row b = bank_row("BANK1");
    EXPECT_DOUBLE_EQ(b.current_balance, 100.0);
    EXPECT_DOUBLE_EQ(period_amount(b, cb_layout::BANK_CURRENT_YEAR, 4), 100.0);
    EXPECT_EQ(b.last_tran, 1);
    EXPECT_EQ(key_value("CBCSHPOST"), "YES");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The period flag of a line: from the calendar, or with INTPHASE 4 from
// the PERDATE keys, which never give 'P'.
TEST_P(BatchPosting, PeriodFlags) {
    // Each case gives the line's period as YYMM, the INTPHASE setting or none, the period and flag
    // expected on the transaction, the bank table that must take the amount, and whether the
    // previous balance takes it too. The two 0811 cases differ in INTPHASE alone: the same line
    // goes to the previous year as 'P' without it and to the current year as 'C' with it.
    struct {
        const char* period;
        const char* intphase;
        const char* flag;
        int table;
        bool prev_balance;
    } cases[] = {
        {"0905", nullptr, "0905F", cb_layout::BANK_CURRENT_YEAR, false},
        {"1002", nullptr, "1002F", cb_layout::BANK_NEXT_YEAR, false},
        {"0811", nullptr, "0811P", cb_layout::BANK_PREVIOUS_YEAR, true},
        {"0811", "4", "0811C", cb_layout::BANK_CURRENT_YEAR, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.period) + (c.intphase ? " INTPHASE" : ""));
        // Company and bank are set up anew for each case, because the checks expect exactly one
        // transaction and balances of exactly 100 or 0.
        cash_book_company();
        bank("BANK1");
        set_key("PERDATE04", "01/04/09");
        set_key("PERDATE11", "01/11/08");
        if (c.intphase) setenv("INTPHASE", c.intphase, 1);
        cb_line l;
        l.period = c.period;
        const post_result r = post(batch_file("cbr2", {format(l)}));
        // Cleared before the checks: ASSERT_EQ leaves the test at once, and a variable still set
        // would change the flags of later tests in this process.
        unsetenv("INTPHASE");
        EXPECT_EQ(r.result, 0) << r.transcript;
        const auto rows = transactions();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(period_of(rows[0]), c.flag);
        const cbbank_row b = bank_row("BANK1");
        // The month part of the period picks the place in the table: "1002" gives 2, so the amount
        // is looked for in period 2 of the next year.
        const int p = std::atoi(std::string(c.period + 2, 2).c_str());
        EXPECT_DOUBLE_EQ(period_amount(b, c.table, p), 100.0);
        EXPECT_DOUBLE_EQ(b.prev_balance, c.prev_balance ? 100.0 : 0.0);
        // Only a line of the future goes past the current balance.
        EXPECT_DOUBLE_EQ(b.current_balance, c.flag[4] == 'F' ? 0.0 : 100.0);
    }
}

// The number has five places in the key, so 100000 would not fit; after 99999 the two lines get 1
// and 2, and last_tran follows them.
TEST_P(BatchPosting, TheNumberAfter99999IsOne) {
    bank("BANK1", 99999);
    cb_line a, b;
    b.reference = "REF002";
    EXPECT_EQ(post(batch_file("cbr3", {format(a), format(b)})).result, 0);
    const auto rows = transactions();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(key_of(rows[0]), std::string(11, ' ') + "BANK1/    1");
    EXPECT_EQ(key_of(rows[1]), std::string(11, ' ') + "BANK1/    2");
    EXPECT_EQ(bank_row("BANK1").last_tran, 2);
}

// A refused line differs from a failed file: the answer is -1 in both, but here the good line
// stays posted, the file is deleted and the posting is flagged done.
TEST_P(BatchPosting, AnUnknownBankIsLoggedAndItsLineSkipped) {
    cb_line unknown, known;
    unknown.bank = "NOBANK";
    const std::string path = batch_file("cbr4", {format(unknown), format(known)});
    const post_result r = post(path);
    EXPECT_EQ(r.result, -1);
    EXPECT_NE(r.transcript.find("see_syslog"), std::string::npos) << r.transcript;
    EXPECT_NE(run_log().find("Bank account NOBANK"), std::string::npos) << run_log();
    EXPECT_EQ(transactions().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(key_value("CBCSHPOST"), "YES");
}

// cbbank_period_add passes over a period outside its range without a word, so the refusal is what
// shows that nothing was posted for month 18.
TEST_P(BatchPosting, APeriodOutsideTheBanksTablesIsRefused) {
    cb_line l;
    l.period = "0918";
    const post_result r = post(batch_file("cbr5", {format(l)}));
    EXPECT_EQ(r.result, -1);
    EXPECT_TRUE(transactions().empty());
    EXPECT_NE(run_log().find("outside the bank's periods"), std::string::npos) << run_log();
}

TEST_P(BatchPosting, EuroFiles) {
    // The header alone posts nothing and still flags the posting done.
    std::string path = batch_file("cbr6", {" EMUHEADER"});
    EXPECT_EQ(post(path).result, 0);
    EXPECT_TRUE(transactions().empty());
    EXPECT_EQ(key_value("CBCSHPOST"), "YES");
    EXPECT_FALSE(std::filesystem::exists(path));

    // Each line takes its euro amount and currency.
    set_key("CBCSHPOST", "NO");
    cb_line a;
    // The line itself carries 100 and 45.5, so the 61.25 checked below can have come from nowhere
    // but the detail line.
    a.second = 45.5;
    path = batch_file("cbr7", {" EMUHEADER", format(a), euro_detail("EUR", 61.25)});
    EXPECT_EQ(post(path).result, 0);
    auto rows = transactions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].amount, 61.25);

    // A last line without its detail line: nothing of the file posts, the
    // file stays and the posting is not flagged.
    cash_book_company();
    bank("BANK1");
    cb_line b;
    b.reference = "REF002";
    // The first line has its detail and is good by itself; no transactions and a last_tran of 0
    // afterwards show that it was undone with the second.
    path = batch_file("cbr8", {" EMUHEADER", format(a), euro_detail("EUR", 10), format(b)});
    const post_result r = post_to_its_end(path);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.result, 99);
    EXPECT_TRUE(transactions().empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(key_value("CBCSHPOST"), "NO");
    EXPECT_EQ(bank_row("BANK1").last_tran, 0);
}

TEST_P(BatchPosting, APeriodTheCalendarLacksPostsNothing) {
    cb_line a, b;
    b.period = "1204";  // no calendar for 2012
    const std::string path = batch_file("cbr9", {format(a), format(b)});
    // The good 0904 line comes first, so a balance of 0 shows its 100 was rolled back when the
    // second line ended the program.
    const post_result r = post_to_its_end(path);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(transactions().empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_DOUBLE_EQ(bank_row("BANK1").current_balance, 0.0);
}

TEST_P(BatchPosting, AMissingFileIsRefused) {
    const post_result r = post((cb_test::company->root() / "no-such-file").string());
    EXPECT_EQ(r.result, -1);
    EXPECT_NE(r.transcript.find("cb_posting_not_found"), std::string::npos) << r.transcript;
    EXPECT_EQ(post("").result, -1);
}

TEST_P(BatchPosting, TheHistoryTakesEachTransaction) {
    set_key("CBTRHIST", "YES");
    cb_line a, b;
    b.reference = "REF002";
    EXPECT_EQ(post(batch_file("cbr10", {format(a), format(b)})).result, 0);
    const auto rows = transactions();
    ASSERT_EQ(rows.size(), 2u);
    // The transaction carries the number of its history row, in the same five-place form that ends
    // the history key.
    EXPECT_EQ(std::string(field_text(rows[0].history_no)), "    1");
    EXPECT_EQ(std::string(field_text(rows[1].history_no)), "    2");
    const dbi_handle h(dbi_open("cb/cbtranh.m", 0, 0, 0));
    cbtranh_row t{};
    char key[64] = {};
    ASSERT_GE(dbi_read(h.get(), DBI_FIRST, key, 1, 0, &t, sizeof t), 0);
    // The history key is the bank in 16 places, year, month and a five-place number, 25 characters
    // without separators: BANK1, 09, 04 and 1.
    EXPECT_EQ(std::string(t.hist_key, sizeof t.hist_key), std::string(11, ' ') + "BANK10904    1");
    EXPECT_EQ(std::string(t.source, 3), "C/B");
    EXPECT_EQ(t.kind, 'R');
    EXPECT_DOUBLE_EQ(t.amount, 100.0);
}

// Two runs at once on one bank: every transaction gets a number of its
// own, one after the other.
TEST_P(BatchPosting, TwoRunsOnOneBankNeverShareANumber) {
    constexpr int runs = 2;
    constexpr int lines = 5;
    std::vector<std::string> paths;
    for (int p = 0; p < runs; ++p) {
        std::vector<std::string> file;
        for (int i = 0; i < lines; ++i) {
            cb_line l;
            l.reference = "R" + std::to_string(p) + std::to_string(i);
            file.push_back(format(l));
        }
        paths.push_back(batch_file("cbr-run" + std::to_string(p), file));
    }
    // Connections must not be shared across a fork, so the parent closes its own and each child
    // opens one. The flush keeps buffered output from being copied into the children and written
    // twice.
    dbi_shutdown();
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int p = 0; p < runs; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open(company());
            const int status = cb_batch_post(paths[p].c_str()) == 0 ? 0 : 1;
            // _exit skips the handlers registered for a normal exit, so the run's finish handlers
            // are called by hand. Leaving through _exit also keeps the child from going on with
            // the rest of the test.
            run_finish_handlers();
            _exit(status);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    db_company_open(company());
    const auto rows = transactions();
    ASSERT_EQ(rows.size(), static_cast<size_t>(runs * lines));
    for (size_t i = 0; i < rows.size(); ++i) {
        char want[32];
        // The ten rows must be numbered 1 to 10 without a gap, whichever run posted which; a
        // shared or lost number breaks the sequence or the row count.
        std::snprintf(want, sizeof want, "%16.16s/%5d", "BANK1", static_cast<int>(i + 1));
        EXPECT_EQ(key_of(rows[i]), want);
    }
    const cbbank_row b = bank_row("BANK1");
    EXPECT_EQ(b.last_tran, runs * lines);
    // Two runs of five lines at 100 make 1000; a balance update lost between the runs would leave
    // less.
    EXPECT_DOUBLE_EQ(b.current_balance, 100.0 * runs * lines);
}

// A run killed half way leaves nothing of the file; the rerun posts it once.
TEST_P(BatchPosting, AKilledRunLeavesTheFileWhole) {
    std::vector<std::string> file;
    for (int i = 0; i < 200; ++i) {
        cb_line l;
        l.reference = "K" + std::to_string(i);
        file.push_back(format(l));
    }
    const std::string path = batch_file("cbr-kill", file);
    dbi_shutdown();
    const pid_t pid = fork();
    if (pid == 0) {
        db_company_open(company());
        cb_batch_post(path.c_str());
        _exit(0);
    }
    // Where the kill lands is left to timing: before the commit, after it, or after the child has
    // ended. The checks therefore accept none or all 200 lines, and reject anything between.
    usleep(30 * 1000);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    db_company_open(company());
    const size_t after_kill = transactions().size();
    EXPECT_TRUE(after_kill == 0 || after_kill == file.size()) << after_kill;
    if (after_kill == 0) {
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(post(path).result, 0);
    } else if (std::filesystem::exists(path)) {
        // Killed between its commit and the deletion: the rerun knows it.
        EXPECT_EQ(post(path).result, 0);
    }
    // Whichever way the kill fell, the end state is the same: 200 transactions, a balance of 20000
    // and no file.
    EXPECT_EQ(transactions().size(), file.size());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_DOUBLE_EQ(bank_row("BANK1").current_balance, 100.0 * file.size());
}

// The rerun of a file whose run committed but ended before deleting it
// posts nothing again.
TEST_P(BatchPosting, AFilePostedOnceIsNotPostedAgain) {
    cb_line l;
    const std::string path = batch_file("cbr-twice", {format(l)});
    // The first run deletes the file, so a copy is kept and renamed back to the same path to stand
    // for a run that ended before the deletion.
    std::filesystem::copy_file(path, path + ".keep");
    EXPECT_EQ(post(path).result, 0);
    std::filesystem::rename(path + ".keep", path);
    EXPECT_EQ(post(path).result, 0);
    EXPECT_EQ(transactions().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A bank held by another process: a run without a clerk shows nothing and
// after its wait leaves the file unposted for a rerun; with a clerk
// "bank_locked" paces the tries.
TEST_P(BatchPosting, AHeldBank) {
    cb_line l, other;
    other.bank = "BANK2";
    bank("BANK2");
    char key[40];
    std::snprintf(key, sizeof key, "%s", "BANK1");
    post_result r;
    // The BANK2 line comes first and its bank is free, so the empty transaction table below proves
    // that work done before the held bank is undone as well.
    const std::string path = batch_file("cbr-held", {format(other), format(l)});
    with_row_locked("cb/cbbank.m", key, [&] { r = post(path, "", false); }, company());
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.transcript.find("bank_locked"), std::string::npos);
    EXPECT_NE(run_log().find("stayed in use"), std::string::npos) << run_log();
    EXPECT_TRUE(transactions().empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    // The lock has been released by now, so the same file posts both its lines.
    EXPECT_EQ(post(path).result, 0);
    EXPECT_EQ(transactions().size(), 2u);

    // With a clerk the wait goes on for as long as keys arrive; the two ENTERs run out while the
    // bank is still held, which ends the program, hence the child process.
    with_row_locked(
        "cb/cbbank.m", key, [&] { r = post_to_its_end(batch_file("cbr-held2", {format(l)}), "ENTER\nENTER\n"); }, company());
    EXPECT_NE(r.transcript.find("bank_locked"), std::string::npos) << r.transcript;
}

}  // namespace

namespace {

std::string account_name_of_first() {
    const dbi_handle h(dbi_open("cb/cbtrnac.m", 0, 0, 0));
    char row[57] = {};
    char key[64] = {};
    if (dbi_read(h.get(), DBI_FIRST, key, 1, 0, row, sizeof row) < 0) return "<none>";
    return std::string(rtrim(field_text(row + 24, 33)));
}

void supplier(const char* code, const char* name, const char* pay_to) {
    plsupp_row s{};
    field_set(s.supplier, code);
    field_set(s.name, name);
    field_set(s.pay_to_supplier, pay_to);
    put_row("pl/plsupp.m", s);
}

// With cheque layouts a purchase-ledger payment names the supplier paid:
// the pay-to supplier when the supplier has one on file.
TEST_P(BatchPosting, ACheckLayoutNamesThePayToSupplier) {
    set_key("CHEQLAYOUT", "YES");
    clear_table("pl/plsupp.m");
    clear_table("cb/cbtrnac.m");
    supplier("S1", "Own Name Ltd", "S2");
    supplier("S2", "Factor Finance", "");
    supplier("S3", "Plain Supplier", "");
    supplier("S4", "Lost Payee Ltd", "S9");
    const struct {
        const char* account;
        // S1 pays to S2 and takes that name; S3 has no pay-to supplier and keeps its own; S4
        // points to S9, which is not on file, and also keeps its own; S7 is no supplier at all, so
        // its name cannot come from plsupp.
        const char* name;
    } cases[] = {{"S1", "Factor Finance"}, {"S3", "Plain Supplier"}, {"S4", "Lost Payee Ltd"}, {"S7", "Payer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        clear_table("cb/cbtran.m");
        // account_name_of_first reads the first row of the table, so the row of the case before
        // must be gone.
        clear_table("cb/cbtrnac.m");
        cb_line l;
        l.account = c.account;
        l.source = "P/L";
        const std::string path = batch_file("cbr-pl", {format(l)});
        int result = 99;
        const child_result run = in_process(
            [&] {
                // Posted from the purchase ledger; the module is given back
                // for the cases after it.
                const std::string module_before = _module;
                std::snprintf(_module, sizeof _module, "%s", "pl");
                result = cb_batch_post(path.c_str());
                std::snprintf(_module, sizeof _module, "%s", module_before.c_str());
            },
            "ENTER\n", current_company);
        EXPECT_EQ(result, 0) << run.transcript;
        EXPECT_EQ(account_name_of_first(), c.name);
    }
    // Reached even when a check fails, because the loop uses EXPECT; an ASSERT there would leave
    // the key at "YES".
    set_key("CHEQLAYOUT", "NO");
}

}  // namespace
