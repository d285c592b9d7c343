// The valuation of stock movements on a temporary company: the lines of
// each kind of movement, the types that are not posted, the stgltr.m
// sequences (also with two processes posting at once), the split of a
// value into its cost elements, and a process killed in the middle of a
// movement.
#include "common/stock/stock_posting/stock_posting.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/projects/project_ledger/project_ledger.h"
#include "common/projects/project_ledger/project_line_writers.h"
#include "common/projects/project_posting/project_posting.h"
#include "common/projects/works_projects/works_order_projects.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_posting/movement_projects.h"
#include "common/stock/stock_posting/posting_internal.h"
#include "common/stock/stock_posting/posting_test_support.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/system_keys.h"
#include "records/testing/read_back.h"
#include "records/testing/second_company.h"
#include "tables/extensions_projects_works.h"
#include "tables/nominal.h"
#include "tables/project_bom.h"
#include "tables/project_costs.h"
#include "tables/project_posting.h"
#include "tables/projects.h"
#include "tables/stock.h"
#include "tables/stock_posting.h"

namespace {

using namespace common_test;
using read_back::rows_of;
using namespace posting_test;

// The call runs during static initialisation, before the first test. The project issue tests at
// the end of the file use company->root() as the place for their scratch files.
TempCompanyEnvironment* const company = temp_company();

class StockPosting : public ::testing::Test {
protected:
    // Gives each test of the fixture empty posting tables, an empty project list and the same
    // accounts, so a test can switch a project or key on without undoing it for the next one. A
    // key that is not in this list, such as BMPRPOST or SCNLWIPACC, is not put back here.
    void SetUp() override {
        for (const char* t : {"st/stnlmov.m", "st/stgltr.m", "st/stnlref.m", "st/stprtr.m"}) clear_table(t);
        set_projects({});
        // The key holds the movement letters that may be posted. The full list keeps it from
        // filtering anything, and the test of unlisted letters shortens it to ABC.
        set_key("STNLMOVTYP", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
        set_key("STNLBSACC", "1000");
        set_key("STNLGRNACC", "2100");
        set_key("STNLPORACC", "2000");
        set_key("STNLSTIACC", "5000");
        set_key("STNLADJACC", "5100");
        set_key("STNLWOIACC", "5200");
        set_key("STNLDUTY", "2200");
        // A posting that writes lines turns this flag to YES, so starting from NO lets a test tell
        // whether something was posted.
        set_key("STMOVPOST", "NO");
        set_key("PR_INSTAL", "NO");
        set_key("LOCALDEC", "2");
        set_key("STVALDEC", "2");
    }
};

// One movement and the lines expected from it. The value and duty go in unsigned; the direction (0
// for the receipts, 1 for the issues, 2 for the adjustment) decides the signs found in the lines.
struct movement_case {
    const char* name;
    char type;
    const char* module;
    int direction;
    double value;
    double duty;
    std::vector<line> lines;
};

// The lines of a movement balance. For the receipt with duty, stock takes 100, the duty account
// -10 and the goods received account the remaining -90. With a value of zero the stock line is
// dropped but the contra line is still written. The receipt from module po goes against 2000
// instead of 2100, so the module takes part in choosing the contra account.
TEST_F(StockPosting, EachDirectionWritesItsStockContraAndDutyLines) {
    const std::vector<movement_case> cases = {
        {"receipt with duty", 'G', "st", 0, 100, 10, {{"1000", 100}, {"2100", -90}, {"2200", -10}}},
        {"issue", 'I', "st", 1, 100, 0, {{"1000", -100}, {"5000", 100}}},
        {"adjustment", 'Q', "gi", 2, 100, 0, {{"1000", 100}, {"5100", -100}}},
        {"rounded to the base currency", 'I', "st", 1, 12.345, 0, {{"1000", -12.35}, {"5000", 12.35}}},
        {"a zero value keeps its contra line", 'G', "st", 0, 0, 0, {{"2100", 0}}},
        {"purchase receipt without history", 'G', "po", 0, 50, 0, {{"1000", 50}, {"2000", -50}}},
        {"transfers are posted by their receipt", 'N', "st", 0, 100, 0, {}},
    };
    for (const movement_case& c : cases) {
        clear_table("st/stnlmov.m");
        set_key("STMOVPOST", "NO");
        const child_result r = in_process([&] {
            movement_block b = order_block(c.value);
            stock_movement_post(c.type, c.module, product(), "REF1", "Movement", "05/03/24", c.direction, b, "",
                                c.duty);
            // The rounding case gives this check its point: 12.345 is posted as 12.35, yet the
            // caller must find 12.345 in its block afterwards.
            EXPECT_EQ(b.value, c.value) << c.name << ": the block's value is given back";
        });
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.transcript;
        EXPECT_EQ(stnlmov_lines(), sorted(c.lines)) << c.name;
        // The flag follows the lines: the transfer case writes none and must leave it at NO. That
        // is why the loop sets it back before each case.
        EXPECT_EQ(trimmed(syskey_get("STMOVPOST", "00")), c.lines.empty() ? "NO" : "YES") << c.name;
    }
}

// Two reasons for posting nothing are kept apart: a type with no letter is reported on the screen,
// while a letter left out of STNLMOVTYP is passed over without a word. The ENTER in the first
// script answers that message.
TEST_F(StockPosting, TypesWithoutALetterOrNotListedWriteNothing) {
    // 'J' has no letter without PR_INSTAL: the clerk is told.
    child_result r = in_process([] {
        movement_block b = order_block(100);
        stock_movement_post('J', "st", product(), "REF1", "Project issue", "05/03/24", 1, b, "", 0);
    }, "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("ProcessThisType: transaction type invalid"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("movement J"), std::string::npos) << r.transcript;
    // A letter that STNLMOVTYP does not list: nothing, silently.
    set_key("STNLMOVTYP", "ABC");
    r = in_process([] {
        movement_block b = order_block(100);
        stock_movement_post('I', "st", product(), "REF1", "Issue", "05/03/24", 1, b, "", 0);
        // The result tells the two reasons apart: 0 for I, whose letter is merely unlisted, and -1
        // for Q under module st, although the case table above posts Q under module gi.
        EXPECT_EQ(ProcessThisType('I', "st", 1), 0);
        EXPECT_EQ(ProcessThisType('Q', "st", 2), -1);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    // Silence is proved by the transcript, which must hold neither a message box nor a list.
    EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPLIST"), std::string::npos) << r.transcript;
    EXPECT_TRUE(stnlmov_lines().empty());
    EXPECT_EQ(trimmed(syskey_get("STMOVPOST", "00")), "NO");
}

// Setting the key to nullptr removes it. The posting may update a flag that exists but must not
// create one, and the absent flag must not stop the two lines from being written.
TEST_F(StockPosting, AMissingFlagKeyStaysMissing) {
    set_key("STMOVPOST", nullptr);
    const child_result r = in_process([] {
        movement_block b = order_block(10);
        stock_movement_post('I', "st", product(), "REF1", "Issue", "05/03/24", 1, b, "", 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(stnlmov_lines().size(), 2u);
    EXPECT_FALSE(syskey_exists("STMOVPOST"));
}

// The stgltr.m rows of an account, letter and reference in key order.
std::vector<std::string> sequences_of(const char* account, char letter, const char* reference) {
    std::vector<std::string> out;
    for (const stgltr_row& r : rows_of<stgltr_row>("st/stgltr.m")) {
        if (trimmed(std::string_view(r.nl_account, 16)) != account || r.account_letter != letter) continue;
        // References are stored right-aligned in ten characters, so R2 is compared as eight spaces
        // and R2. The reference passed in must be at most ten characters long, because the padding
        // length is an unsigned subtraction.
        if (std::string(r.reference, 10) != std::string(10 - std::strlen(reference), ' ') + reference) continue;
        out.emplace_back(r.sequence, 6);
    }
    return out;
}

// With DA0403 on, lines go to st/stgltr.m instead of st/stnlmov.m. Numbering starts at 000000 for
// a new combination of account, letter and reference, so the second movement on R'1 gets 000001 on
// both accounts while R2 begins again. The quotes in the reference and order number check that
// such text is stored unchanged.
TEST_F(StockPosting, GeneralLedgerRowsAreNumberedPerAccountLetterAndReference) {
    set_projects({"DA0403"});
    const child_result r = in_process([] {
        movement_block b = order_block(100);
        b.value_dp = 2;
        field_set(b.order_number, "ORD'1");
        stock_movement_post('I', "st", product(), "R'1", "Issue", "05/03/24", 1, b, "", 0);
        stock_movement_post('I', "st", product(), "R'1", "Issue", "05/03/24", 1, b, "", 0);
        stock_movement_post('I', "st", product(), "R2", "Issue", "05/03/24", 1, b, "", 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(stnlmov_lines().empty()) << "a general-ledger site writes no stnlmov.m rows";
    EXPECT_EQ(sequences_of("1000", 'D', "R'1"), (std::vector<std::string>{"000000", "000001"}));
    EXPECT_EQ(sequences_of("5000", 'D', "R'1"), (std::vector<std::string>{"000000", "000001"}));
    EXPECT_EQ(sequences_of("1000", 'D', "R2"), (std::vector<std::string>{"000000"}));
    const auto rows = rows_of<stgltr_row>("st/stgltr.m");
    // Three movements of two lines each.
    ASSERT_EQ(rows.size(), 6u);
    for (const stgltr_row& row : rows) {
        // The last three characters of the right-aligned field are compared, so the two-character
        // R2 shows up with a space before it. The final character tells which of the two
        // references the row carries.
        EXPECT_EQ(std::string(row.reference, 10).substr(7), row.reference[9] == '2' ? " R2" : "R'1");
        EXPECT_EQ(trimmed(field_text(row.order_number)), "ORD'1");
        // The row keeps the date as a day number, so the text date is converted before comparing.
        EXPECT_EQ(long(row.move_date), datchk("05/03/24"));
        EXPECT_EQ(trimmed(field_text(row.description)), "Issue");
    }
}

TEST_F(StockPosting, AUsedUpSequenceRangeEndsTheProgramWithNoneOfTheMovementsLines) {
    set_projects({"DA0403"});
    // The contra account's head is full: the stock line is written first,
    // then the contra line finds no number.
    stgltr_row full{};
    // The row must match the key the posting will look under: the account padded to 16 characters
    // and the reference right-aligned in ten. The sequence is the highest that six digits can
    // hold, and the copy of seven bytes takes its terminator along.
    std::memcpy(full.nl_account, "5000            ", 16);
    full.account_letter = 'D';
    std::memcpy(full.reference, "      FULL", 10);
    std::memcpy(full.sequence, "999999", 7);
    put_row("st/stgltr.m", full);
    // The movement ends the program when it finds no number, so it has to run in a child process.
    // Run mode 2 is a run without a user, and the failure line is reached only if the posting
    // returns.
    const child_result r = in_child([] {
        st_settings().run_mode = 2;
        movement_block b = order_block(100);
        stock_movement_post('I', "st", product(), "FULL", "Issue", "05/03/24", 1, b, "", 0);
        ADD_FAILURE() << "the movement was posted without its contra line";
    });
    EXPECT_NE(r.status, 0);
    const auto rows = rows_of<stgltr_row>("st/stgltr.m");
    // The stock line for account 1000 had been written before the contra line failed. Finding just
    // the prepared row shows that the whole movement was undone, not merely its second half.
    ASSERT_EQ(rows.size(), 1u) << "only the row that was there before";
    EXPECT_EQ(std::string(rows[0].sequence), "999999");
}

// DA0550 together with the three keys sends the lines to st/stprtr.m. The accounts and signs are
// those of an ordinary issue (-100 on 1000, 100 on 5000); what changes is the table they are
// written to.
TEST_F(StockPosting, UnderProjectBomPostingTheLinesBecomeStockToProjectTransactions) {
    set_projects({"DA0550"});
    set_key("PR_INSTAL", "YES");
    set_key("BM_INSTAL", "YES");
    set_key("BMPRPOST", "YES");
    const child_result r = in_process([] {
        movement_block b = order_block(100);
        stock_movement_post('I', "st", product(), "REF1", "Issue", "05/03/24", 1, b, "", 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(stnlmov_lines().empty());
    std::vector<line> got;
    for (const stprtr_row& row : rows_of<stprtr_row>("st/stprtr.m"))
        got.emplace_back(trimmed(std::string_view(row.code, 16)), double(row.amount));
    EXPECT_EQ(sorted(got), sorted({{"1000", -100}, {"5000", 100}}));
}

TEST_F(StockPosting, TwoProcessesPostingAtOnceKeepAllTheirLines) {
    set_projects({"DA0403"});
    constexpr int kEach = 15;
    // Both processes use the same account, letter and reference, so they compete for the same next
    // number. With 15 movements each, the stock account must end with 30 rows.
    at_once(2, [&](int) {
        for (int i = 0; i < kEach; ++i) {
            movement_block b = order_block(1 + i);
            stock_movement_post('I', "st", product(), "SAME", "Issue", "05/03/24", 1, b, "", 0);
        }
        return 0;
    });
    const auto stock = sequences_of("1000", 'D', "SAME");
    ASSERT_EQ(stock.size(), 2u * kEach);
    // The rows come back in key order, so comparing row i with the number i finds both a gap and a
    // number lost to the other process: the run must be 000000 to 000029 without a break.
    for (int i = 0; i < 2 * kEach; ++i) {
        char want[8];
        std::snprintf(want, sizeof want, "%06d", i);
        EXPECT_EQ(stock[i], want);
    }
    EXPECT_EQ(sequences_of("5000", 'D', "SAME").size(), 2u * kEach);
}

// The value is the total of the movement and the next three are parts of it. Material has no field
// because it is what remains: 100 less 20, 10 and 5 gives 65.
struct split_case {
    const char* name;
    double value, labour, overhead, outwork;
    int direction;
    char letter;
    std::vector<line> lines;
};

// In the first case material would be 100 - 80 - 30 = -10. Under letter F labour takes that over
// and posts 70, so the lines still add up to 100. Under letter T material is held at zero and
// labour keeps its 80, so the lines add up to 110. Direction 0 turns the signs of the parts round,
// as the second case shows.
TEST_F(StockPosting, ASplitPostsEachCostElementAndAbsorbsANegativeMaterial) {
    set_projects({"DA0403"});
    const std::vector<split_case> cases = {
        {"negative material absorbed by labour", 100, 80, 30, 0, 1, 'F', {{"LAB", 70}, {"OVH", 30}}},
        {"all four parts, credited", 100, 20, 10, 5, 0, 'F', {{"LAB", -20}, {"MAT", -65}, {"OUT", -5}, {"OVH", -10}}},
        {"variance letters keep it at zero", 100, 80, 30, 0, 1, 'T', {{"LAB", 80}, {"OVH", 30}}},
    };
    for (const split_case& c : cases) {
        clear_table("st/stgltr.m");
        const child_result r = in_process([&] {
            movement_block b = order_block(c.value);
            b.labour = c.labour;
            b.overhead = c.overhead;
            b.outwork = c.outwork;
            stnlmov_row rec{};
            // The four trailing spaces are deliberate: the split cuts them to one and puts further
            // text after it for the separate lines. The caller's record must come back with the
            // single space and without that text.
            field_set(rec.description, "Works order finish    ");
            field_set(rec.reference, "WO1");
            field_set(rec.move_date, "05/03/24");
            movement_split_post("MAT", "LAB", "OVH", "OUT", c.direction, c.letter, rec, b);
            EXPECT_EQ(std::string(rec.description), "Works order finish ") << c.name;
        });
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.transcript;
        std::vector<line> got;
        for (const stgltr_row& row : rows_of<stgltr_row>("st/stgltr.m")) {
            got.emplace_back(trimmed(std::string_view(row.nl_account, 16)), double(row.amount));
            const std::string d = trimmed(field_text(row.description));
            // The stored description is trimmed first, so a match that includes the trailing space
            // also proves that some text follows it.
            EXPECT_EQ(d.rfind("Works order finish ", 0), 0u) << d;
        }
        EXPECT_EQ(sorted(got), sorted(c.lines)) << c.name;
    }
}

// The accounts of the movement keys are those of the company open: each
// company's issue goes to its own accounts, whichever company the process
// opened first.
TEST_F(StockPosting, AnIssueGoesToTheAccountsOfTheCompanyOpen) {
    // The keys set below belong to t2, which is open after this call. Its accounts 1900 and 5900
    // differ from the 1000 and 5000 of t1, so a line posted with the wrong company's keys can be
    // recognised.
    open_second_company("t2");
    clear_table("st/stnlmov.m");
    set_key("STNLMOVTYP", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    set_key("STNLBSACC", "1900");
    set_key("STNLSTIACC", "5900");
    set_key("STMOVPOST", "NO");
    // Both orders are tried because accounts remembered from the company opened first would give
    // right results for that company and wrong ones for the other.
    for (const char* first : {"t1", "t2"}) {
        SCOPED_TRACE(first);
        for (const char* c : {"t1", "t2"}) {
            ASSERT_EQ(db_company_open(c), 0) << dbi_errmsg();
            clear_table("st/stnlmov.m");
        }
        // Both movements run within one in_process call, so whatever the first company leaves in
        // memory is still there when the second one posts. The last round finishes with t1 open.
        const child_result r = in_process([&] {
            for (const char* c : {first, std::string(first) == "t1" ? "t2" : "t1"}) {
                ASSERT_EQ(db_company_open(c), 0) << dbi_errmsg();
                movement_block b = order_block(100);
                stock_movement_post('I', "st", product(), "REF1", "Issue", "05/03/24", 1, b, "", 0);
                const bool second = std::string(c) == "t2";
                EXPECT_EQ(stnlmov_lines(), sorted({{second ? "1900" : "1000", -100}, {second ? "5900" : "5000", 100}}))
                    << c;
            }
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
}

// The split accounts of a transfer belong to the company open: each
// company's transfer is split over its own accounts, whichever company the
// process opened first.
TEST_F(StockPosting, ATransferIsSplitOverTheAccountsOfTheCompanyOpen) {
    // The accounts are built from these names: skipping the six characters of BMNLSP leaves MAT,
    // LAB, OVH or SUB, which gives accounts such as t1-MAT and t2-MAT.
    const char* const split_keys[4] = {"BMNLSPMAT", "BMNLSPLAB", "BMNLSPOVH", "BMNLSPSUB"};
    open_second_company("t2");
    for (const char* c : {"t2", "t1"}) {
        ASSERT_EQ(db_company_open(c), 0) << dbi_errmsg();
        set_projects({"DA0403"}, c);
        for (const char* t : {"st/stnlmov.m", "st/stgltr.m"}) clear_table(t);
        set_key("STNLMOVTYP", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
        // These accounts are the same in both companies, so the split accounts alone can show
        // whose keys were used.
        for (const char* k : {"STNLBSACC", "STNLWOIACC", "BMNLMATACC"}) set_key(k, "1000");
        for (int i = 0; i < 4; ++i) set_key(split_keys[i], (std::string(c) + "-" + (split_keys[i] + 6)).c_str());
    }
    stock_row whole = product();
    std::memcpy(whole.warehouse, "  ", 2);
    for (const char* c : {"t2", "t1"}) {
        SCOPED_TRACE(c);
        ASSERT_EQ(db_company_open(c), 0) << dbi_errmsg();
        movement_block b = order_block(100);
        b.labour = 20;
        b.overhead = 10;
        b.outwork = 5;
        stock_movement_post('W', "bm", whole, "WO1", "Transfer", "05/03/24", 1, b, "", 0);
        // Accounts are gathered from both posting tables, because the checks ask whether an
        // account was used at all and not which table received it.
        std::vector<std::string> accounts;
        for (const stnlmov_row& row : rows_of<stnlmov_row>("st/stnlmov.m"))
            accounts.push_back(trimmed(field_text(row.nl_account)));
        for (const stgltr_row& row : rows_of<stgltr_row>("st/stgltr.m"))
            accounts.push_back(trimmed(std::string_view(row.nl_account, 16)));
        const std::string own = std::string(c) + "-MAT", other = std::string(c) == "t1" ? "t2-MAT" : "t1-MAT";
        EXPECT_NE(std::find(accounts.begin(), accounts.end(), own), accounts.end()) << ::testing::PrintToString(accounts);
        EXPECT_EQ(std::find(accounts.begin(), accounts.end(), other), accounts.end()) << ::testing::PrintToString(accounts);
    }
    // SetUp empties the project list without naming a company, so the list given to t2 is emptied
    // here by name.
    set_projects({}, "t2");
    set_projects({});
}

// The works-order project buffer double of the crash test: the process
// dies inside the movement, after its stock line was written.
bool die_inside(char[21], char[4][21]) {
    raise(SIGKILL);
    return false;
}

// Answers that the line has no project, so the repeated movement takes its ordinary accounts.
bool no_project(char[21], char[4][21]) { return false; }

TEST_F(StockPosting, AProcessKilledInsideAMovementLeavesNoneOfItsLines) {
    set_projects({"DA0553"});
    set_key("SCNLWIPACC", "1500");
    // The same movement is posted by the killed process and by the repeat, so the kill is the one
    // difference between them.
    auto post = [] {
        movement_block b = order_block(40);
        stock_movement_post('Y', "sc", product(), "SC1", "Subcontract", "05/03/24", 0, b, "", 0);
    };
    set_key("SCNLMOVTYP", "1234");
    // The database session is closed before the fork so that parent and child do not share one
    // connection. Each opens t1 again for itself.
    dbi_shutdown();
    const pid_t pid = fork();
    if (pid == 0) {
        db_company_open("t1");
        // Set after the fork, so the deadly double exists in the child alone.
        movement_set_wo_project_buffer(die_inside);
        post();
        _exit(3);  // never reached: the double kills the process
    }
    int status = 0;
    waitpid(pid, &status, 0);
    db_company_open("t1");
    // Without proof that the process died by the kill, an empty table would say nothing: the child
    // might have ended before it posted.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(stnlmov_lines().empty()) << "the stock line written before the kill is gone";
    // The repeat shows that the movement does write two lines when it is left alone, and that the
    // dead process left nothing behind to block it.
    const child_result again = in_process([&] {
        movement_set_wo_project_buffer(no_project);
        post();
        movement_set_wo_project_buffer(nullptr);
    });
    ASSERT_EQ(again.status, 0) << again.transcript;
    EXPECT_EQ(stnlmov_lines(), sorted({{"1500", 40}, {"5200", 40}}));
}

// A works order movement under works-order project postings, through the
// works-order services themselves: the buffer of the order's line gives
// the project and its four codes, and each element goes to the account
// the project gives it, or, when the project refuses the code, to the
// element's own account after a line in the system log. (The stock side
// of the movement goes to the stock-to-project transactions.)
TEST_F(StockPosting, AWorksOrderMovementIsChargedToTheProjectOfItsLine) {
    currency_test::write_calendar("t1");
    set_projects({"DA0553", "DA0550"});
    for (const char* k : {"PR_INSTAL", "BM_INSTAL", "BMPRPOST"}) set_key(k, "YES");
    set_key("SCNLWIPACC", "1500");
    set_key("SCNLMOVTYP", "1234");
    set_key("NLCODESTR", "2-3");
    set_key("PRPERIOD", "2401");
    set_key("PRPOSTMISS", "ERROR");
    set_key("STYEAR", "24");
    set_key("STPERIOD", "03");
    for (const char* t : {"pr/prpj.m", "pr/prer.m", "pr/prig.m", "nl/nlmast.m", "bm/bmwohpr.m", "bm/bmwodpr.m"})
        clear_table(t);
    // The account is reached through a chain of rows: the order's header names project P1, P1
    // carries integration code IC2, the row for IC2 gives AB-123, and the nominal table must know
    // that code. Break one link and the elements have no project account to go to.
    prpj_row p{};
    field_set(p.prpjkey_string, "P1");
    field_set(p.project_status, "LIVE");
    field_set(p.post_status, "O");
    std::memcpy(p.integration_code, "IC2", 3);
    put_row("pr/prpj.m", p);
    // These three are the expense codes that exist. OUT-X on the order header is left out, which
    // is what makes the project refuse the outwork part.
    for (const char* code : {"MAT-1", "OVR-1", "LAB-1"}) {
        prer_row e{};
        field_set(e.code, code);
        field_set(e.code_type, "E");
        put_row("pr/prer.m", e);
    }
    prig_row ig{};
    field_set(ig.integration_code, "IC2");
    field_set(ig.mask1, "AB-123");
    put_row("pr/prig.m", ig);
    nlmast_row n{};
    field_set(n.nominal_code, "AB-123");
    n.code_type[0] = 'P';
    put_row("nl/nlmast.m", n);
    // The codes are spread over two rows: the header holds material, overhead and outwork, the
    // order line holds labour. The buffer has to combine both for the four elements to be charged.
    bmwohpr_row header{};
    field_set(header.base_key, "WO0001");
    field_set(header.project, "P1");
    field_set(header.material_expense, "MAT-1");
    field_set(header.overhead_expense, "OVR-1");
    field_set(header.outwork_expense, "OUT-X");  // not an expense code
    put_row("bm/bmwohpr.m", header);
    bmwodpr_row line{};
    // The key is the order number padded to ten characters, followed by the line number.
    field_set(line.base_key, "WO0001    0010");
    field_set(line.labour_expense, "LAB-1");
    put_row("bm/bmwodpr.m", line);
    // With no breakdown key the value of 100 falls into material 65 (100 - 20 - 10 - 5), overhead
    // 10, labour 20 and outwork 5. With TOTAL it is charged as one line of 100.
    struct charge_case {
        const char* breakdown;
        // The type needs its namespace here because the local variable named line hides it.
        std::vector<posting_test::line> lines;
    } cases[] = {
        // The outwork code is refused: its part goes to the works order
        // issue account.
        {"", {{"AB-123", 65}, {"AB-123", 10}, {"AB-123", 20}, {"5200", 5}}},
        {"TOTAL", {{"AB-123", 100}}},
    };
    for (const charge_case& c : cases) {
        clear_table("st/stnlmov.m");
        set_key("BMPRMATBRK", c.breakdown);
        const child_result r = in_process([&] {
            wo_project_hooks_register();
            // The movement takes project and codes from this buffer, so it must be loaded before
            // posting. The hooks are registered first so that the movement asks the works-order
            // services.
            ASSERT_EQ(wo_project_buffer_load("WO0001", "WO0001    0010"), 0);
            movement_block b = order_block(100);
            b.labour = 20;
            b.overhead = 10;
            b.outwork = 5;
            stock_movement_post('Y', "sc", product(), "WO0001", "Works order issue", "05/03/24", 0, b, "", 0);
        });
        ASSERT_EQ(r.status, 0) << c.breakdown << r.transcript;
        EXPECT_EQ(stnlmov_lines(), sorted(c.lines)) << c.breakdown;
    }
    // SetUp does not touch this key, so it is emptied here.
    set_key("BMPRMATBRK", "");
    set_projects({});
}

TEST_F(StockPosting, APostingTableHeldByThePostingRunIsWaitedForThenGivenUp) {
    // A run without a user: tries for about a minute (no pause under
    // SLEEP), then ends through the fatal end and writes nothing.
    with_table_held("st/stnlmov.m", [] {
        const child_result r = in_child([] {
            st_settings().run_mode = 2;
            movement_block b = order_block(100);
            stock_movement_post('I', "st", product(), "REF1", "Issue", "05/03/24", 1, b, "", 0);
            ADD_FAILURE() << "the movement went on without its table";
        });
        EXPECT_NE(r.status, 0);
    });
    EXPECT_TRUE(stnlmov_lines().empty());
    EXPECT_EQ(trimmed(syskey_get("STMOVPOST", "00")), "NO");
    // A clerk is told, and the open is tried again after each answer.
    with_table_held("st/stgltr.m", [] {
        // The project is switched on so that the movement needs the table being held, st/stgltr.m.
        set_projects({"DA0403"});
        const child_result r = in_child([] {
            movement_block b = order_block(100);
            stock_movement_post('I', "st", product(), "REF1", "Issue", "05/03/24", 1, b, "", 0);
        }, "ENTER\nENTER\n");
        EXPECT_NE(r.status, 0) << "the script ran out while the table was still held";
        size_t shown = 0;
        // The message is expected three times for two answers: once at the first failed open and
        // once after each ENTER. The third finds no answer left, and the child ends.
        for (size_t at = r.transcript.find("stock nominal posting is running"); at != std::string::npos;
             at = r.transcript.find("stock nominal posting is running", at + 1))
            ++shown;
        EXPECT_EQ(shown, 3u) << r.transcript;
    });
}

// The clerk is told once the posting is stored, holding none of its writes.
TEST_F(StockPosting, AProjectIssueThatCannotBePostedGoesToTheIssueAccount) {
    set_key("PR_INSTAL", "YES");
    const std::string nl_path = (company->root() / "nl-lines").string();
    const std::string check = (company->root() / "idle-posting").string();
    std::remove(check.c_str());
    // Held in an optional so that the check can be ended by reset before its file is read, rather
    // than at the end of the test.
    std::optional<idle_check_scope> listed(std::in_place, check);
    const child_result r = in_process([&] {
        movement_set_project_check(pr_post_check);
        // A project issue takes its project, expense code and quantity from this shared context,
        // not from the arguments of the call, so it has to be filled before posting.
        movement_project_ctx& ctx = movement_project_context();
        field_set(ctx.project, "NOPROJECT");
        field_set(ctx.expense, "E1");
        field_set(ctx.reference, "PI1");
        field_set(ctx.date, "05/03/24");
        ctx.quantity = 2;
        ctx.nl_file = std::fopen(nl_path.c_str(), "w");
        movement_block b = order_block(100);
        stock_movement_post('J', "st", product(), "PI1", "Project issue", "05/03/24", 1, b, "", 0);
        // Closing flushes the lines still buffered, and the file is read back further down.
        std::fclose(ctx.nl_file);
    }, "ENTER\n");
    listed.reset();
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(slurp(check), "") << "the clerk was told with the posting's writes held";
    std::remove(check.c_str());
    EXPECT_NE(r.transcript.find("Project NOPROJECT expense code E1 cannot be posted"), std::string::npos)
        << r.transcript;
    EXPECT_EQ(stnlmov_lines(), sorted({{"1000", -100}, {"5000", 100}}));
    // The lines keep the project flag although the value went to the ordinary issue account.
    for (const stnlmov_row& row : rows_of<stnlmov_row>("st/stnlmov.m"))
        EXPECT_EQ(std::string(row.project_flag), "Y");
    const std::string nl = slurp(nl_path);
    // The lines have fixed columns: 16 characters of account, 10 of reference, 8 of date, then the
    // project. The spaces in the search text are therefore part of the check.
    const size_t credit = nl.find("1000            PI1       05/03/24NOPROJECT");
    const size_t debit = nl.find("5000            PI1       05/03/24NOPROJECT");
    EXPECT_NE(credit, std::string::npos) << nl;
    EXPECT_NE(debit, std::string::npos) << nl;
    EXPECT_LT(credit, debit) << "the credit of the stock account comes first";
    EXPECT_NE(nl.find("-100.0"), std::string::npos) << nl;
}

TEST_F(StockPosting, AProjectIssueLineGoesThroughTheProjectLedgersWriterAndReadsBack) {
    set_key("PR_INSTAL", "YES");
    const std::string pr_path = (company->root() / "pr-lines").string();
    const std::string nl_path = (company->root() / "nl-lines").string();
    const child_result r = in_process([&] {
        // The ledger's own writer is registered, so its reader can check below that both agree on
        // the layout of a line.
        movement_set_project_line_writer(pr_movement_line_write);
        movement_set_project_check(pr_post_check);
        movement_project_ctx& ctx = movement_project_context();
        field_set(ctx.project, "NOPROJECT");
        field_set(ctx.expense, "E1-01");
        field_set(ctx.reference, "PI2");
        field_set(ctx.date, "05/03/24");
        field_set(ctx.texts[0], 41, "ORDER9");
        ctx.quantity = 2;
        ctx.nl_file = std::fopen(nl_path.c_str(), "w");
        ctx.project_file = std::fopen(pr_path.c_str(), "w");
        movement_block b = order_block(100);
        stock_movement_post('J', "st", product(), "PI2", "Project issue", "05/03/24", 1, b, "", 0);
        std::fclose(ctx.nl_file);
        std::fclose(ctx.project_file);
        movement_set_project_line_writer(nullptr);
    }, "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string text = slurp(pr_path);
    // The length of exactly one line and its newline shows that the issue side alone is written
    // here, with no line for the stock account.
    ASSERT_EQ(text.size(), static_cast<size_t>(PR_LINE_WIDTH + 1)) << text;
    pr_posting_line line{};
    ASSERT_TRUE(pr_read_line(text.c_str(), &line));
    EXPECT_EQ(std::string(line.project), "NOPROJECT");
    EXPECT_EQ(std::string(line.expense), "E1-01");
    EXPECT_EQ(std::string(line.reference), "PI2");
    EXPECT_EQ(std::string(line.reference2), "ORDER9");
    EXPECT_EQ(std::string(line.nominal), "5000") << "the issue account the failed check fell back to";
    EXPECT_EQ(std::string(line.ledger), "ST");
    EXPECT_EQ(std::string(line.trans_date), "05/03/24");
    EXPECT_DOUBLE_EQ(line.num_units, 2);
    EXPECT_DOUBLE_EQ(line.amount, 100);
}

// Doubles of the works programs' mapping steps, counting their calls.
int machine_calls = 0, labour_calls = 0;
bool machine_result = true, labour_result = true;
void load_codes(const char*, char codes[3][21]) { field_set(codes[0], 21, "EXP1"); }
// Succeeds only when the code put in by load_codes arrives, which proves that the loaded codes are
// handed on to the mapping.
bool map_machine(const char codes[3][21]) {
    ++machine_calls;
    return machine_result && std::string(codes[0]) == "EXP1";
}
bool map_labour(const char[3][21]) {
    ++labour_calls;
    return labour_result;
}

TEST(WorksOperationMapping, LabourIsMappedOnlyAfterTheMachineBookings) {
    // Has to come before the registration below, since it checks the answer with no steps
    // registered.
    EXPECT_EQ(ws_nl_codes_map("OP1"), 0) << "nothing registered: not mapped";
    movement_set_ws_mapping(load_codes, map_machine, map_labour);
    struct mapping_case {
        bool machine, labour;
        int result, labour_calls;
    };
    // The result is -1 when both steps succeed and 0 otherwise. When the machine step fails, the
    // labour step must not be called at all, hence the expected count of 0 in the last case.
    for (const mapping_case c : {mapping_case{true, true, -1, 1}, mapping_case{true, false, 0, 1},
                                 mapping_case{false, true, 0, 0}}) {
        machine_result = c.machine;
        labour_result = c.labour;
        machine_calls = labour_calls = 0;
        EXPECT_EQ(ws_nl_codes_map("OP1"), c.result);
        EXPECT_EQ(machine_calls, 1);
        EXPECT_EQ(labour_calls, c.labour_calls);
    }
    movement_set_ws_mapping(nullptr, nullptr, nullptr);
}

}  // namespace
