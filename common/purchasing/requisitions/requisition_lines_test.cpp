// Requisition lines on the temporary company: numbering, insertion and
// deletion with the lines' coding and extension rows, the failure of a
// renumbering half way, the change test, VAT accounts, pages and the split
// list.
#include "common/purchasing/requisitions/requisition_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <thread>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ledgers/vat/vat.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

// Rows are put straight into the company's tables with dbi helpers, the requisition functions run
// on them, and the tables are read back through separate handles, so a check sees what was stored
// and not what a function reported. Lines, nominal coding and VAT extension rows are tied together
// by one 14-character line key, which key() builds for the helpers and the tests. Tests that need
// scripted keystrokes, or a company opened afresh, run their body through in_process or in_child
// and then judge the status and the transcript. The fixture empties the tables before each test,
// so requisition numbers such as R1 can be used again.
TempCompanyEnvironment* const company = temp_company();

std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

std::string key(const char* req, int n) {
    char k[16];
    std::snprintf(k, sizeof k, "%-10.10s%04d", req, n);
    return k;
}

// A stock line whose description names it.
poreqd_row line(const char* req, int n, const char* description, char type = 'P') {
    poreqd_row r{};
    // The size 11 is the ten padded characters and the closing NUL. The padding has to match
    // key(), or the row would not be found under the key the tests ask for.
    std::snprintf(r.requisition_number, 11, "%-10.10s", req);
    std::snprintf(r.line_number, sizeof r.line_number, "%04d", n);
    r.line_type[0] = type;
    field_set(r.description, description);
    r.quantity = n;
    return r;
}

void put_line(const poreqd_row& r) { put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), r); }

// Writes the record at index 0 under type 'R', the same one accounts() looks up, so a coding
// record that moved with its line shows up under the new line number.
void put_code(const std::string& line_key, const char* account) {
    ponlcode_row row{};
    ponl_key('R', line_key.c_str(), 0, row.coding_key);
    field_set(row.account, account);
    put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), row);
}

// "0001:first" for each line of the requisition, in key order.
std::vector<std::string> lines_of(const char* req) {
    std::vector<std::string> out;
    const int h = dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0);
    char k[16];
    std::snprintf(k, sizeof k, "%-10.10s", req);
    poreqd_row r{};
    dbi_read(h, DBI_EQUAL, k, 1, 0, &r, sizeof r);
    while (dbi_read(h, DBI_NEXT, k, 1, 0, &r, sizeof r) >= 0 && std::strncmp(r.requisition_number, k, 0) == 0) {
        // The table holds the lines of all requisitions in one key order, so the walk ends at the
        // first row whose ten-character number is another one.
        if (std::string(r.requisition_number, 10) != std::string(key(req, 0), 0, 10)) break;
        out.push_back(std::string(r.line_number, 4) + ":" + std::string(field_text(r.description)));
    }
    dbi_close(h, 0);
    return out;
}

// The account of the first coding record of each line key given, "-" for none.
std::vector<std::string> accounts(const char* req, int from, int to) {
    std::vector<std::string> out;
    const int h = dbi_open(path_of(PONL_FILE, "ponlcode.m").c_str(), 0, 0, 0);
    for (int n = from; n <= to; ++n) {
        char k[32];
        ponl_key('R', key(req, n).c_str(), 0, k);
        ponlcode_row row{};
        // A missing record becomes "-" and keeps its place in the list, so a test can see both a
        // gap and a record left behind after the last line.
        out.push_back(dbi_read(h, DBI_EQUAL, k, 1, 0, &row, sizeof row) >= 0 ? std::string(field_text(row.account))
                                                                               : "-");
    }
    dbi_close(h, 0);
    return out;
}

bool has_vat_row(const std::string& line_key) {
    const int h = dbi_open(path_of(472, "poreqdx1.m").c_str(), 0, 0, 0);
    // A table that cannot be opened counts as having no row.
    if (h < 0) return false;
    char k[16];
    std::snprintf(k, sizeof k, "%s", line_key.c_str());
    // No buffer is passed: only whether the key exists is of interest, not the columns.
    const bool found = dbi_read(h, DBI_EQUAL, k, 1, 0, nullptr, 0) >= 0;
    dbi_close(h, 0);
    return found;
}

// The projects are switched on once for the whole suite and taken back at its end, while the
// tables are emptied before each test. A test may therefore rely on finding no lines, coding, VAT
// extension rows or headers but its own.
class RequisitionLines : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        set_projects({"DA0361", "DA0370"});
        see_projects();
    }
    static void TearDownTestSuite() {
        set_projects({});
        see_projects();
    }
    void SetUp() override {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        clear_table(path_of(472, "poreqdx1.m").c_str());
        clear_table("po/poreq.m");
    }
    // Three lines "one" to "three" of R1, each coded to its own account.
    static void three_lines() {
        const char* names[] = {"one", "two", "three"};
        const char* codes[] = {"ACC1", "ACC2", "ACC3"};
        for (int n = 1; n <= 3; ++n) {
            put_line(line("R1", n, names[n - 1]));
            put_code(key("R1", n), codes[n - 1]);
        }
    }
};

// Opens the lines for changing, where the reading helpers above open with zeros. Each call gives a
// handle of its own.
int lines_handle() { return dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 1, 0, 1); }

TEST_F(RequisitionLines, NextNumberCountsOnlyTheRequisitionsOwnLines) {
    const int h = lines_handle();
    EXPECT_EQ(poreq_line_next_number(h, "R1"), 1);
    put_line(line("R2", 1, "other"));
    EXPECT_EQ(poreq_line_next_number(h, "R1"), 1);
    three_lines();
    EXPECT_EQ(poreq_line_next_number(h, "R1"), 4);
    EXPECT_EQ(poreq_line_next_number(h, "R2"), 2);
    dbi_close(h, 0);
}

TEST_F(RequisitionLines, InsertingBeforeTheFirstLineMovesEveryLineWithItsCoding) {
    three_lines();
    put_code(key("R1", 0), "NEWACC");  // the coding line entry gave the new line
    EXPECT_EQ(in_process([] {
                  const int heads = dbi_open("po/poreq.m", 1, 0, 1);
                  poreq_row header{};
                  poreq_x hx{};
                  // Saving a line also rewrites the header and locks it again, so the header has
                  // to be on file before poreq_line_save is called.
                  ASSERT_EQ(poreq_create(heads, "R1", "CLERK", header, hx), 1);
                  const int h = lines_handle();
                  poreqd_row fresh = line("R1", 1, "new");
                  poreqd_x x{};
                  field_set(x.vat_account, "VATNEW");
                  char current[15] = "";
                  // The mark is set on "two" at 0002 before the save. Afterwards it has to be
                  // found at 0003, and 0002, now holding the unmarked "one", must have none.
                  poreq_split_add(key("R1", 2).c_str());
                  EXPECT_EQ(poreq_line_save(h, current, fresh, x, heads, header, hx), 1);
                  EXPECT_EQ(std::string(current), key("R1", 1));
                  EXPECT_EQ(poreq_split_find(key("R1", 2).c_str()), 0) << "the mark moved with its line";
                  EXPECT_NE(poreq_split_find(key("R1", 3).c_str()), 0);
              }).status,
              0);
    EXPECT_EQ(lines_of("R1"), (std::vector<std::string>{"0001:new", "0002:one", "0003:two", "0004:three"}));
    EXPECT_EQ(accounts("R1", 0, 4), (std::vector<std::string>{"-", "NEWACC", "ACC1", "ACC2", "ACC3"}));
    EXPECT_TRUE(has_vat_row(key("R1", 1)));
}

// Each line gets a text, an account and a VAT account that carry its own number, so after the
// deletion every part can be traced to the line it came from.
TEST_F(RequisitionLines, DeletingALineClosesTheGapAndLeavesNoRowBehind) {
    three_lines();
    put_line(line("R1", 4, "four"));
    put_code(key("R1", 4), "ACC4");
    EXPECT_EQ(in_process([] {
                  // Every line has its VAT extension row.
                  const int h = lines_handle();
                  for (int n = 1; n <= 4; ++n) {
                      poreqd_row r{};
                      poreqd_x x{};
                      ASSERT_EQ(poreq_line_read(h, key("R1", n).c_str(), r, &x), 1);
                      field_set(x.vat_account, ("V" + std::to_string(n)).c_str());
                      // The columns are marked before the extended write, as they are before each
                      // FileRewritex and FileWritex in these tests.
                      FXMarkColumns(POREQD_FILE, -1);
                      char k[16];
                      std::snprintf(k, sizeof k, "%s", key("R1", n).c_str());
                      // The row is read again with lock before it is rewritten, and unlocked
                      // afterwards, so that the deletion below does not meet a lock left by this
                      // loop.
                      dbi_read(h, DBI_EQUAL, k, 1, 1, nullptr, 0);
                      ASSERT_TRUE(FileRewritex(POREQD_FILE, 1, h, &r, &x, k, sizeof r, sizeof x));
                      dbi_unlock(h, 0);
                  }
                  EXPECT_EQ(poreq_line_delete(h, key("R1", 2).c_str()), 1);
                  poreqd_row r{};
                  poreqd_x x{};
                  ASSERT_EQ(poreq_line_read(h, key("R1", 2).c_str(), r, &x), 1);
                  EXPECT_EQ(std::string(field_text(x.vat_account)), "V3");
                  EXPECT_EQ(poreq_line_delete(h, key("R1", 7).c_str()), 1) << "a missing line changes nothing";
              }, "ENTER\n").status,
              0);
    EXPECT_EQ(lines_of("R1"), (std::vector<std::string>{"0001:one", "0002:three", "0003:four"}));
    EXPECT_EQ(accounts("R1", 1, 4), (std::vector<std::string>{"ACC1", "ACC3", "ACC4", "-"}));
    // After the move down, number 0004 is no longer used. An extension row still there would be
    // picked up by the next line given that number.
    EXPECT_FALSE(has_vat_row(key("R1", 4)));
}

TEST_F(RequisitionLines, ARenumberingThatFailsHalfWayChangesNothing) {
    three_lines();
    put_line(line("R1", 4, "four"));
    put_code(key("R1", 4), "ACC4");
    const auto before_lines = lines_of("R1");
    // The range goes one past the last line, because opening the gap first moves 0004 to 0005.
    // Coding left at 0005 by the failed attempt would show here.
    const auto before_codes = accounts("R1", 1, 5);
    // Line 0002 is held by another clerk: the gap opened from the top
    // reaches it after moving 0004 and 0003.
    with_row_locked(path_of(POREQD_FILE, "poreqd.m").c_str(), key("R1", 2).c_str(), [&] {
        const child_result r = in_process(
            [] {
                const int h = lines_handle();
                EXPECT_EQ(poreq_lines_open_gap(h, key("R1", 1).c_str()), 0);
                EXPECT_EQ(poreq_line_delete(h, key("R1", 1).c_str()), 0);
            },
            "ENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("could not be renumbered"), std::string::npos) << r.transcript;
    });
    EXPECT_EQ(lines_of("R1"), before_lines);
    EXPECT_EQ(accounts("R1", 1, 5), before_codes);
}

TEST_F(RequisitionLines, TheLastPossibleLineRefusesAnother) {
    put_line(line("R9", 9998, "almost"));
    put_line(line("R9", 9999, "last"));
    const child_result r = in_process(
        [] {
            const int h = lines_handle();
            // The next number is not held at the limit: 9999 + 1 is returned as it is, and the
            // refusal is left to the functions that store or move lines.
            EXPECT_EQ(poreq_line_next_number(h, "R9"), 10000);
            // A gap at 9998 would push 9999 to 10000, which does not fit the four digits of the
            // key.
            EXPECT_EQ(poreq_lines_open_gap(h, key("R9", 9998).c_str()), 0);
            const int heads = dbi_open("po/poreq.m", 1, 0, 1);
            poreq_row header{};
            poreq_x hx{};
            ASSERT_EQ(poreq_create(heads, "R9", "CLERK", header, hx), 1);
            // The number 9999 is taken, so this save has to open a gap at the last line and is
            // refused for the same reason.
            poreqd_row more = line("R9", 9999, "more");
            poreqd_x x{};
            char current[15] = "";
            EXPECT_EQ(poreq_line_save(h, current, more, x, heads, header, hx), 0);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("9999 lines"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines_of("R9"), (std::vector<std::string>{"9998:almost", "9999:last"}));
}

TEST_F(RequisitionLines, ChangesThatCountAndThePricePerCodeThatDoesNot) {
    // The settings are kept for the company open: the comparison runs on
    // the company opened afresh, as a program starts.
    EXPECT_EQ(in_process([] {
    poreqd_row stored = line("R1", 1, "one");
    stored.quantity = 5;
    // The row itself says at how many decimals its quantity is compared. At two, 5.001 rounds to
    // 5.00 and equals 5, while 5.01 is a change.
    stored.qtydp[0] = '2';
    stored.net_unit_cost = 1.25;
    poreqd_row same = stored;
    field_set(same.price_per, "100");
    EXPECT_EQ(poreq_line_compare(stored, same), 0);
    poreqd_row tiny = stored;
    tiny.quantity = 5.001;
    EXPECT_EQ(poreq_line_compare(stored, tiny), 0) << "within the quantity decimals";
    poreqd_row more = stored;
    more.quantity = 5.01;
    EXPECT_EQ(poreq_line_compare(stored, more), 1);
    poreqd_row described = stored;
    field_set(described.description, "other");
    EXPECT_EQ(poreq_line_compare(stored, described), 1);
    poreqd_row vat = stored;
    field_set(vat.line_vat_code, "S");
    EXPECT_EQ(poreq_line_compare(stored, vat), 1);
    put_line(stored);
    const int h = lines_handle();
    EXPECT_EQ(poreq_line_differs(h, same), 0);
    EXPECT_EQ(poreq_line_differs(h, more), 1);
    EXPECT_EQ(poreq_line_differs(h, line("R1", 2, "none")), 1);
    dbi_close(h, 0);
              }).status,
              0);
}

TEST_F(RequisitionLines, ABlankVatCodeTakesTheAccountsOfPovatcode) {
    clear_table(path_of(3, "cevat.m").c_str());
    // The setting is made before the in_process block opens the company, since settings are kept
    // from that moment on.
    set_key("POVATCODE", "S  ");
    EXPECT_EQ(in_process([] {
                  cevat_row vat{};
                  cevat_ext vx{};
                  field_set(vat.vat_code, "S");
                  vat.rate = 20;
                  field_set(vat.nominal_account, "VATACC");
                  vx.non_recov_rate = 10;
                  field_set(vx.podebit, "DEBIT");
                  field_set(vx.pocredit, "CREDIT");
                  FXMarkColumns(3, -1);
                  ASSERT_TRUE(FileWritex(3, 1, -1, &vat, &vx, 0, sizeof vat, sizeof vx));
                  poreqd_row r = line("R1", 1, "one");
                  // The VAT value follows from this cost and the rate of the code: 50 at 20
                  // percent is 10.
                  r.total_cost = 50;
                  const int h = lines_handle();
                  poreqd_x x{};
                  FXMarkColumns(POREQD_FILE, -1);
                  // The line has to be on file first, as the accounts are stored in the extension
                  // columns of the existing row.
                  ASSERT_TRUE(FileWritex(POREQD_FILE, 1, h, &r, &x, 0, sizeof r, sizeof x));
                  // The amount 1.5 is chosen to differ from a calculated one: 10 percent of the
                  // VAT value 10 would be 1. Finding 1.5 below proves that the amount given was
                  // stored.
                  poreq_line_vat_accounts(r, 1.5);
                  poreqd_row back{};
                  ASSERT_EQ(poreq_line_read(h, key("R1", 1).c_str(), back, &x), 1);
                  EXPECT_EQ(std::string(field_text(x.vat_account)), "VATACC");
                  EXPECT_EQ(std::string(field_text(x.debit_account)), "DEBIT");
                  EXPECT_EQ(std::string(field_text(x.credit_account)), "CREDIT");
                  EXPECT_DOUBLE_EQ(x.vat_percent, 20);
                  EXPECT_DOUBLE_EQ(x.non_rec_percent, 10);
                  EXPECT_DOUBLE_EQ(x.vat_value, 10);
                  EXPECT_DOUBLE_EQ(x.non_recov_value, 1.5);
              }).status,
              0);
    // Taken back so that the setting does not reach later tests.
    set_key("POVATCODE", nullptr);
}

// Twelve lines at five to a page make pages of 5, 5 and 2. The line of R2 follows directly in the
// table and must not fill up the third page.
TEST_F(RequisitionLines, PagesWalkForwardAndBack) {
    for (int n = 1; n <= 12; ++n) put_line(line("R1", n, ("l" + std::to_string(n)).c_str()));
    put_line(line("R2", 1, "other"));
    const int h = lines_handle();
    char keys[5][15];
    int page = 0;
    auto shown = [&](int count) {
        std::vector<int> out;
        // The line number starts after the ten characters of the requisition number. The page call
        // is the argument of shown, so keys is filled before it is read here.
        for (int i = 0; i < count; ++i) out.push_back(std::atoi(keys[i] + 10));
        return out;
    };
    EXPECT_EQ(shown(poreq_line_page(h, "R1", 0, 5, keys, &page)), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(shown(poreq_line_page(h, "R1", 1, 5, keys, &page)), (std::vector<int>{6, 7, 8, 9, 10}));
    EXPECT_EQ(shown(poreq_line_page(h, "R1", 1, 5, keys, &page)), (std::vector<int>{11, 12}));
    EXPECT_EQ(page, 3);
    // Page 3 places two keys; the third slot held a key of page 2 and has to be cleared.
    EXPECT_EQ(keys[2][0], '\0');
    EXPECT_EQ(shown(poreq_line_page(h, "R1", 2, 5, keys, &page)), (std::vector<int>{6, 7, 8, 9, 10}));
    EXPECT_EQ(page, 2);
    EXPECT_EQ(shown(poreq_line_page(h, "R1", 3, 5, keys, &page)), (std::vector<int>{6, 7, 8, 9, 10}));
    EXPECT_EQ(poreq_line_page(h, "R3", 0, 5, keys, &page), 0);
    dbi_close(h, 0);
}

// The header another clerk holds is waited for, the clerk pacing the tries;
// once it is free the header is written and held again.
TEST_F(RequisitionLines, TheHeaderHeldByAnotherClerkIsWaitedFor) {
    {
        const int h = dbi_open("po/poreq.m", 1, 0, 1);
        poreq_row header{};
        poreq_x hx{};
        ASSERT_EQ(poreq_create(h, "R5", "CLERK", header, hx), 1);
        dbi_close(h, 0);
    }
    const auto root = temp_company()->root();
    const std::string release = (root / "release").string();
    const std::string go = (root / "go").string();
    // Files left by an earlier run would let the holder go, or the clerk answer, too early.
    std::remove(release.c_str());
    std::remove(go.c_str());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The database is closed before the fork so that the two processes do not share one
    // connection. Each opens the company for itself afterwards, and the lock then stands between
    // two separate users.
    dbi_shutdown();
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        db_company_open("t1");
        const int h = dbi_open("po/poreq.m", 1, 0, 1);
        char k[16] = "R5        ";
        const char c = h >= 0 && dbi_read(h, DBI_EQUAL, k, 1, 1, nullptr, 0) >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        // The holder keeps the lock until the release file appears, but for no more than 600 waits
        // of 0.1 seconds, about a minute, so a failed test does not leave it running.
        for (int i = 0; i < 600 && access(release.c_str(), F_OK) != 0; ++i) usleep(100 * 1000);
        // Leaves at once, without running the test program's own exit handlers in the forked copy.
        _exit(0);
    }
    // With the parent's writing end closed, the read below returns 0 if the holder dies before it
    // answers, instead of waiting forever.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    db_company_open("t1");
    ASSERT_EQ(c, 'y');
    // Once the clerk waits at the pop-up the holder lets go, then the clerk
    // answers it.
    std::thread later([&] {
        usleep(800 * 1000);
        std::ofstream(release) << "";
        // The holder must have ended, and its lock with it, before the go file lets the clerk
        // press ENTER. In the other order the next try could meet the lock again.
        waitpid(holder, nullptr, 0);
        std::ofstream(go) << "";
    });
    const child_result r = in_process(
        [] {
            const int heads = dbi_open("po/poreq.m", 1, 0, 1);
            poreq_row header{};
            poreq_x hx{};
            char k[16] = "R5        ";
            ASSERT_GE(dbi_read(heads, DBI_EQUAL, k, 1, 0, &header, sizeof header), 0);
            field_set(header.description, "after the wait");
            // The row this process rewrites must be its current one.
            dbi_read(heads, DBI_EQUAL, k, 1, 0, nullptr, 0);
            poreq_header_relock(heads, header, hx);
            // The relock reads the header back from the table, so this text shows that the rewrite
            // was stored after the wait.
            EXPECT_EQ(std::string(field_text(header.description)), "after the wait");
        },
        "WAIT go\nENTER\n");
    later.join();
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("in use by another user"), std::string::npos) << r.transcript;
}

TEST_F(RequisitionLines, AHeaderGoneEndsTheProgram) {
    // Runs through in_child because poreq_header_relock is expected to end the program and not
    // return. No header GONE exists, as the fixture has emptied the table.
    const child_result r = in_child(
        [] {
            const int heads = dbi_open("po/poreq.m", 1, 0, 1);
            poreq_row header{};
            poreq_x hx{};
            std::snprintf(header.requisition_number, sizeof header.requisition_number, "%-10.10s", "GONE");
            poreq_header_relock(heads, header, hx);
            ADD_FAILURE() << "the program went on";
        },
        "ENTER\nENTER\n");
    EXPECT_NE(r.status, 0);
}

TEST(RequisitionSplitList, MarksAreSlotsThatGrowByTenAndAreReused) {
    // The list is kept in the program's memory, not in a table, so marks from earlier tests have
    // to be cleared here.
    poreq_split_clear();
    EXPECT_EQ(poreq_split_count(), 0);
    EXPECT_EQ(poreq_split_list(), nullptr);
    for (int n = 1; n <= 11; ++n) EXPECT_EQ(poreq_split_add(key("R1", n).c_str()), 1);
    // The count is that of the slots, not of the marks: ten were full, and the eleventh mark added
    // ten more.
    EXPECT_EQ(poreq_split_count(), 20);
    EXPECT_EQ(poreq_split_find(key("R1", 11).c_str()), 11);
    EXPECT_EQ(poreq_split_add(key("R1", 3).c_str()), 1);
    EXPECT_EQ(poreq_split_find(key("R1", 3).c_str()), 3) << "not added twice";
    poreq_split_remove(key("R1", 3).c_str());
    EXPECT_EQ(poreq_split_find(key("R1", 3).c_str()), 0);
    // Removing a mark empties its slot but does not shorten the list, so the other marks keep
    // their slot numbers.
    EXPECT_EQ(poreq_split_count(), 20);
    EXPECT_EQ(poreq_split_add(key("R1", 30).c_str()), 1);
    EXPECT_EQ(poreq_split_find(key("R1", 30).c_str()), 3) << "the first empty slot";
    // Slots count from 1 and the array from 0, so slot 3 is at index 2.
    EXPECT_EQ(std::string(poreq_split_list()[2]), key("R1", 30));
    poreq_split_clear();
    EXPECT_EQ(poreq_split_count(), 0);
    EXPECT_EQ(poreq_split_find(key("R1", 1).c_str()), 0);
}

}  // namespace
