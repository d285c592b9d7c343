/*
 * Posts, reverses, releases and stages purchase commitments against the tables of a temporary
 * company and checks the rows that come out, then does the same for the budget browse. A test sets
 * its configuration keys, empties the tables it uses, puts in coding and document rows, and runs
 * the posting function inside in_process or in_child, often with scripted key presses. It then
 * reads the tables back through helpers such as history, releases, summary_amounts and
 * staged_rows, which list rows in key order, so the checks can index them. Keys, project switches
 * and tables outlive a test, so each test sets up what it needs, and tests that switch projects on
 * switch them off at the end.
 */
#include "common/purchasing/commitments/commitment_postings.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/purchasing/commitments/budget_browse.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/testing/second_company.h"
#include "tables/nominal.h"
#include "tables/extensions_purchasing.h"
#include "tables/purchasing_order_locations.h"
#include "tables/po_numbers.h"
#include "tables/purchase_invoices.h"
#include "tables/project_bom.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, before main runs the tests. The pointer is kept because
// refuse_inserts walks company->root() to find the store file that holds the project commitments.
TempCompanyEnvironment* const company = temp_company();

using key_values = std::vector<std::pair<const char*, const char*>>;

// Gives a test a known configuration: the switches listed are removed first, then the common
// values are set, then the test's own. A key that is neither listed nor set here, such as
// NLCODESTR, POPLPOST or PONLDEFCOM, is not reset, so a test that depends on one has to name it.
void keys(const key_values& values) {
    for (const char* k : {"POCOMMST", "NL_INSTAL", "NLCOMMCURR", "NLCOMMGRS", "PR_INSTAL", "VL_INSTAL", "POPLMULTI",
                          "PRPERIOD", "NLBASECURR"})
        set_key(k, nullptr);
    set_key("NLFILESDD", "nl");
    set_key("POFILESDD", "po");
    set_key("PRFILESDD", "pr");
    // Year 24 and period 3 are what the project rows show as 202403, the period part of the keys
    // that the project test builds by hand.
    set_key("POYEAR", "24");
    set_key("POPERIOD", "3");
    // The test's own values come last, so they win over the defaults above and over the removals,
    // as when a test switches NLCOMMCURR on again.
    for (const auto& [name, value] : values) set_key(name, value);
}

// Empties the tables that most posting tests touch. Others are left alone, among them
// vl/nlcohis.m, po/poinvd.m, nl/nlintcom.m, nl/nlmast.m and the gross project summaries, so a test
// that counts rows in one of those clears it itself.
void clear_all() {
    for (const char* t : {"nl/nlcohis.m", "nl/nlcohisg.m", "po/ponlcode.m", "po/ponlext.m", "pr/prco.m", "pr/prcog.m",
                          "pr/prsj.m", "pr/prsg.m", "pr/prse.m", "pr/prst.m", "pr/prpj.m", "pr/prer.m", "po/podetc.m",
                          "nl/nlpocom.m", "po/poreqd.m"})
        clear_table(t);
}

// A coding row of the document line (letter, 14-character line key) with
// its sequence, account and value; with a project, its ponlext.m row.
void code_row(char letter, const char* line_key, int sequence, const char* account, double value,
              const char* project = nullptr, const char* expense = nullptr) {
    ponlcode_row row{};
    char key[40];
    // The coding key is 29 characters: the letter, the line key padded to 22 and a zero-filled
    // sequence of six. 'O' with "000125       1" and sequence 1 gives "O000125       1", eight
    // blanks and "000001". The ponlext.m row below must carry the same key to belong to this
    // coding row.
    std::snprintf(key, sizeof key, "%c%-22.22s%06d", letter, line_key, sequence);
    field_set(row.coding_key, key);
    field_set(row.account, account);
    // Value and base value are equal, so the amounts the tests expect involve no currency
    // conversion.
    row.value = value;
    row.base_value = value;
    put_row("po/ponlcode.m", row);
    // Without a project the expense code is ignored and no extension row is written. The calls
    // that pass a project pass an expense code with it.
    if (!project) return;
    ponlext_row ext{};
    field_set(ext.coding_key, key);
    field_set(ext.project_code, project);
    field_set(ext.exprev_code, expense);
    put_row("po/ponlext.m", ext);
}

pohead_row order_header(const char* number) {
    pohead_row h{};
    field_set(h.order_no, number);
    return h;
}

// Builds an order line whose 14-character line key is the number padded to ten and the line
// right-aligned in four: "000125" and 1 give "000125       1". Everything not set here is zero, so
// tests fill in quantities and prices themselves.
podet_row order_line(const char* number, int line, char type = 'P') {
    podet_row l{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", number, line);
    // The copy runs from order_no over the whole 14-byte key and adds no terminator. The tests
    // that build a podetc row copy the same 14 bytes back out from order_no to link it to the
    // line.
    std::memcpy(l.order_no, key, 14);
    l.line_type[0] = type;
    field_set(l.long_description, "Widgets");
    return l;
}

// One commitment history row in readable form. All four keys are kept, since the tests check how
// each is put together; value is the amount of the movement and os what is still outstanding on
// it.
struct history_row {
    std::string key, key2, key3, key4, type;
    double value, os;
};

// Reads a whole history table through its first key. Account comes first in that key, so the rows
// of one account stand together whatever order they were written in, and the tests index the
// result on that basis.
std::vector<history_row> history(const char* path) {
    std::vector<history_row> out;
    const dbi_handle table(dbi_open(path, 0, 0, 0));
    // A table that does not open gives the same empty list as a table without rows, so a test that
    // wants rows checks the size first.
    if (table.get() < 0) return out;
    nlcohis_row row{};
    for (int mode = DBI_FIRST; dbi_read(table.get(), mode, nullptr, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
        out.push_back({std::string(field_text(row.prcokey_string)), std::string(field_text(row.prcokey2_string)),
                       std::string(field_text(row.prcokey3_string)), std::string(field_text(row.prcokey4_string)),
                       std::string(field_text(row.transtype)), row.transvalue, row.ostransvalue});
    return out;
}

// The third and fourth amounts of the summary row of key in table.
std::pair<double, double> summary_amounts(const char* path, const std::string& key, size_t third) {
    // The argument third is the byte offset of the third amount in the raw row, and it differs by
    // table: the callers pass 43 for prsj.m, 110 for prse.m and prst.m, and 90 for prsg.m.
    const dbi_handle table(dbi_open(path, 0, 0, 0));
    char k[80];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    char row[160] = {};
    // A row that is not on file answers -1 and -1, which keeps it apart from a row whose amounts
    // have gone back to 0. The reversal checks rely on that difference.
    if (table.get() < 0 || dbi_read(table.get(), DBI_EQUAL, k, 1, 0, row, sizeof row) < 0) return {-1, -1};
    // The fourth amount lies eight bytes after the third. With the largest offset used, 110, the
    // reads end at byte 126, inside the 160-byte buffer.
    return {field_double(row + third), field_double(row + third + 8)};
}

TEST(CommitmentPostings, OrderLineCommitsEachCodingRowAndAgainUnderTheNextSequence) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}});
    clear_all();
    code_row('O', "000125       1", 0, "4000-100", 60.0);
    code_row('O', "000125       1", 1, "4000-200", 40.0);
    const pohead_row h = order_header("000125");
    const podet_row l = order_line("000125", 1);
    podetc_row link{};
    std::memcpy(link.line_key, l.order_no, 14);
    field_set(link.commit_ref, "A             ");
    // The same line is committed twice without a reversal between. The second run must not replace
    // the first: each coding row gets a further row under movement sequence 2, so two coding rows
    // make four history rows.
    EXPECT_EQ(in_process([&] {
                  EXPECT_EQ(ponlcom_order_line_commit(h, l, &link, false), 1);
                  EXPECT_EQ(ponlcom_order_line_commit(h, l, &link, false), 1);
              }).status,
              0);
    const auto rows = history("nl/nlcohis.m");
    ASSERT_EQ(rows.size(), 4u);
    // Key 1 is 43 characters: account in 16, the digit 2 that order rows carry, the line key in
    // 14, the coding sequence in six and the movement sequence in six. Both movements of 4000-100
    // therefore sort ahead of those of 4000-200, though the first 4000-200 row was written before
    // the second 4000-100 row.
    EXPECT_EQ(rows[0].key, "4000-100        2000125       1     0     1");
    EXPECT_EQ(rows[1].key, "4000-100        2000125       1     0     2");
    EXPECT_EQ(rows[2].key, "4000-200        2000125       1     1     1");
    // Key 2 turns the order round: the line key in 14, then the account in 16, then the two
    // sequences. Keys 3 and 4 hold the 14-character commit_ref of the podetc row in place of the
    // line key, key 3 behind the account and key 4 in front of it.
    EXPECT_EQ(rows[0].key2, "000125       14000-100             0     1");
    EXPECT_EQ(rows[0].key3, "4000-100        A                  0     1");
    EXPECT_EQ(rows[0].key4, "A             4000-100             0     1");
    EXPECT_EQ(rows[0].type, "C");
    EXPECT_DOUBLE_EQ(rows[0].value, 60.0);
    // Row 2 is the first commitment of the second coding row. Nothing has been received or
    // invoiced, so its whole 40.0 is still outstanding.
    EXPECT_DOUBLE_EQ(rows[2].os, 40.0);

    // Reversing the line takes every row of it away.
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_reverse(h, l), 1); }).status, 0);
    EXPECT_TRUE(history("nl/nlcohis.m").empty());
}

TEST(CommitmentPostings, PorderKeysCarryBlanksAndGrossTermsGoToTheGrossTable) {
    keys({{"POCOMMST", "PORDER"}, {"NL_INSTAL", "YES"}, {"NLCOMMCURR", "YES"}, {"NLCOMMGRS", "YES"}});
    set_projects({"DA0585"});
    clear_all();
    code_row('O', "000126       1", 0, "4000-100", 25.0);
    const pohead_row h = order_header("000126");
    const podet_row l = order_line("000126", 1);
    EXPECT_EQ(in_process([&] {
                  // The switches chosen by set_projects outside are taken up here, inside the
                  // in_process body and ahead of the commit that depends on them.
                  see_projects();
                  EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, false), 1);
              }).status,
              0);
    const auto current = history("nl/nlcohis.m");
    const auto gross = history("nl/nlcohisg.m");
    ASSERT_EQ(current.size(), 1u);
    ASSERT_EQ(gross.size(), 1u);
    // No podetc row was passed, so the 14 characters of the reference are blanks. Key 3 still has
    // its full width, and the sequences stay in the same columns as in a key with a reference.
    EXPECT_EQ(current[0].key3, "4000-100                           0     1");
    EXPECT_EQ(gross[0].key4, "              4000-100             0     1");
    // The order's rows go with it, from both tables.
    EXPECT_EQ(in_process([&] {
                  see_projects();
                  EXPECT_EQ(ponlcom_order_reverse(h), 1);
              }).status,
              0);
    EXPECT_TRUE(history("nl/nlcohis.m").empty());
    EXPECT_TRUE(history("nl/nlcohisg.m").empty());
    // Project switches outlast the test, so they are emptied here for the tests that follow.
    set_projects({});
}

TEST(CommitmentPostings, ProjectCommitmentsAddToTheProjectAndItsAncestorsAndReverseOff) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}, {"PR_INSTAL", "YES"}});
    set_projects({"DA0269"});
    clear_all();
    // Writes a project with its parent in the second key. The two calls below make A the parent of
    // B, which gives the commitment one ancestor to climb to.
    const auto project = [](const char* code, const char* parent) {
        prpj_row p{};
        field_set(p.prpjkey_string, code);
        field_set(p.prpjkey2_string, parent);
        put_row("pr/prpj.m", p);
    };
    project("B", "A");
    project("A", "");
    // Both the full expense code and the part before its hyphen go on file, each with LABOUR in
    // code2. The commitment is later looked for under all three: LAB-01 in prse.m, LAB in prst.m
    // and LABOUR in prsg.m.
    for (const char* code : {"LAB-01", "LAB"}) {
        prer_row e{};
        field_set(e.code, code);
        field_set(e.code2, "LABOUR");
        put_row("pr/prer.m", e);
    }
    code_row('O', "000127       1", 0, "4000-100", 100.0, "B", "LAB-01");
    const pohead_row h = order_header("000127");
    const podet_row l = order_line("000127", 1);
    EXPECT_EQ(in_process([&] {
                  see_projects();
                  EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, false), 1);
              }).status,
              0);
    char b_key[40], a_key[40];
    std::snprintf(b_key, sizeof b_key, "%-20.20s202403", "B");
    std::snprintf(a_key, sizeof a_key, "%-20.20s202403", "A");
    // The project that carries the coding row gets the 100.0 in its third amount, while its
    // ancestor gets it in the fourth. Own commitments and those from below thus stay apart on each
    // summary row.
    EXPECT_EQ(summary_amounts("pr/prsj.m", b_key, 43), std::make_pair(100.0, 0.0));
    EXPECT_EQ(summary_amounts("pr/prsj.m", a_key, 43), std::make_pair(0.0, 100.0));
    char e_key[64], t_key[64], g_key[64];
    std::snprintf(e_key, sizeof e_key, "%-20.20s%-20.20s202403", "B", "LAB-01");
    std::snprintf(t_key, sizeof t_key, "%-20.20s%-20.20s202403", "A", "LAB");
    std::snprintf(g_key, sizeof g_key, "%-20.20s%-10.10s202403", "A", "LABOUR");
    // The same rule holds in the three expense summaries. They are read at different levels on
    // purpose: prse.m at B, where the third amount moves, and prst.m and prsg.m at A, where the
    // fourth does.
    EXPECT_EQ(summary_amounts("pr/prse.m", e_key, 110), std::make_pair(100.0, 0.0));
    EXPECT_EQ(summary_amounts("pr/prst.m", t_key, 110), std::make_pair(0.0, 100.0));
    EXPECT_EQ(summary_amounts("pr/prsg.m", g_key, 90), std::make_pair(0.0, 100.0));
    {
        // The block ends the life of this handle on prco.m before the reversal below has to change
        // the same table.
        const dbi_handle prco(dbi_open("pr/prco.m", 0, 0, 0));
        prco_row row{};
        ASSERT_GE(dbi_read(prco.get(), DBI_FIRST, nullptr, 1, 0, &row, sizeof row), 0);
        char want[80];
        // The project key is project in 20, expense code in 20, the period 202403, the digit 2 of
        // an order row, the order number in ten, the line in four and the sequence in six. In the
        // format string the period and that digit run together as 2024032.
        std::snprintf(want, sizeof want, "%-20.20s%-20.20s2024032%-10.10s%-4.4s%6d", "B", "LAB-01", "000127", "   1", 1);
        EXPECT_EQ(std::string(field_text(row.prcokey_string)), want);
        EXPECT_EQ(std::string(field_text(row.gl_code)), "4000-100");
    }

    // The reversal takes the commitment off again.
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_reverse(h), 1); }).status, 0);
    // The summary rows remain with their amounts at 0. Had the reversal erased them,
    // summary_amounts would answer -1 and -1.
    EXPECT_EQ(summary_amounts("pr/prsj.m", b_key, 43), std::make_pair(0.0, 0.0));
    EXPECT_EQ(summary_amounts("pr/prsj.m", a_key, 43), std::make_pair(0.0, 0.0));

    // A hierarchy that loops (A above B above A) ends.
    project("A", "B");
    // The climb starts at B and goes to A, whose parent is now B again, and must stop there. B is
    // not counted as its own ancestor: its third amount becomes 10.0 and its fourth stays 0.0,
    // while A gets 10.0 in the fourth only.
    EXPECT_EQ(in_process([&] { EXPECT_EQ(prcom_summary_update("B", "LAB-01", "202403", 1, 10.0, false), 1); }).status,
              0);
    EXPECT_EQ(summary_amounts("pr/prsj.m", b_key, 43), std::make_pair(10.0, 0.0));
    EXPECT_EQ(summary_amounts("pr/prsj.m", a_key, 43), std::make_pair(0.0, 10.0));

    // An expense code not on file ends the program before any summary.
    EXPECT_NE(in_child([&] { prcom_summary_update("B", "NONE", "202403", 1, 10.0, false); }).status, 0);
    EXPECT_EQ(summary_amounts("pr/prsj.m", b_key, 43), std::make_pair(10.0, 0.0));
    set_projects({});
}

// The type is filled in whether or not it is on file; the return value tells the two apart. LAB is
// on file, so LAB-01 answers -1, and MAT is not, so MAT-01 answers 0 but still yields "MAT".
TEST(CommitmentPostings, ExpenseTypeIsThePartBeforeTheHyphen) {
    keys({});
    clear_all();
    prer_row e{};
    field_set(e.code, "LAB");
    put_row("pr/prer.m", e);
    EXPECT_EQ(in_process([&] {
                  char type[24];
                  EXPECT_EQ(prcom_expense_type("LAB-01", type), -1);
                  EXPECT_STREQ(type, "LAB");
                  EXPECT_EQ(prcom_expense_type("MAT-01", type), 0);
                  EXPECT_STREQ(type, "MAT");
              }).status,
              0);
}

TEST(CommitmentPostings, DocumentRowsAreFoundByTheirWholeNumber) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}});
    clear_all();
    code_row('O', "000123       1", 0, "4000-100", 10.0);
    const pohead_row h = order_header("000123");
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, order_line("000123", 1), nullptr, false), 1); })
                  .status,
              0);
    const child_result r = in_process([&] {
        const dbi_handle table(dbi_open("nl/nlcohis.m", 0, 0, 0));
        // "00012" is the beginning of "000123", so a search by bare prefix would find the row. The
        // number is padded to its ten characters before it is compared, and the answer must be 0.
        EXPECT_EQ(ponlcom_doc_has_rows('O', "00012     ", table.get()), 0);
        EXPECT_EQ(ponlcom_doc_has_rows('O', "000123    ", table.get()), 1);
        EXPECT_EQ(ponlcom_order_committed(order_header("00012")), 0);
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Finding the order's rows is also told to the user, and the scripted ENTER answers that
    // message.
    EXPECT_NE(r.transcript.find("ord_in_nlcom_file"), std::string::npos) << r.transcript;
}

// Posts a requisition to nlpocom.m, first twice as additions and then once as a negation.
// Movements are appended and never netted in place, so the table ends with a row for each coding
// row and posting.
TEST(CommitmentPostings, RequisitionRowsOfNlpocomAreAddedAndNegated) {
    keys({});
    clear_all();
    poreq_row req{};
    field_set(req.requisition_number, "R00042");
    field_set(req.purchase_order, "000200");
    const auto line = [](const char* number, char type) {
        poreqd_row l{};
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", "R00042");
        std::memcpy(l.requisition_number, key, 10);
        field_set(l.line_number, number);
        l.line_type[0] = type;
        field_set(l.long_description, "Paper");
        put_row("po/poreqd.m", l);
    };
    line("   1", 'P');
    line("   2", 'C');
    code_row('R', "R00042       1", 0, "5000-100", 30.0);
    code_row('R', "R00042       1", 1, "5000-200", 20.0);
    code_row('R', "R00042       2", 0, "5000-300", 99.0);
    EXPECT_EQ(in_process([&] {
                  // A copy is posted because the function takes the header as something it can
                  // change, and req is shared with the enclosing test.
                  poreq_row r = req;
                  EXPECT_EQ(ponlcom_req_post(r, 1, "CLERK"), 1);
                  EXPECT_EQ(ponlcom_req_post(r, 1, "CLERK"), 1);
                  // The second argument 0 posts the same amounts with the sign turned: for
                  // 5000-100 the three postings are 30.0, 30.0 and -30.0.
                  EXPECT_EQ(ponlcom_req_post(r, 0, "CLERK"), 1);
              }).status,
              0);
    const dbi_handle table(dbi_open("nl/nlpocom.m", 0, 0, 0));
    nlpocom_row row{};
    std::vector<std::string> found;
    double sum = 0;
    for (int mode = DBI_FIRST; dbi_read(table.get(), mode, nullptr, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT) {
        found.push_back(std::string(field_text(row.pocomkey)));
        if (std::strncmp(row.pocomkey, "5000-100", 8) == 0) sum += row.basevalue;
    }
    ASSERT_EQ(found.size(), 6u);  // two coding rows of the 'P' line, three times; none of the comment
    // The key here is account in 16, line key in 14 and a movement sequence in six, with no coding
    // sequence. Entries 0 to 2 are the three postings of 5000-100, and 3 to 5 those of 5000-200.
    EXPECT_EQ(found[0], "5000-100        R00042       1     1");
    EXPECT_EQ(found[2], "5000-100        R00042       1     3");
    // 30 + 30 - 30 leaves 30.0 for the first account. A third posting that added instead would
    // make 90.0.
    EXPECT_DOUBLE_EQ(sum, 30.0);
}

// One commit must reach three tables here: the history in current terms, the history in gross
// terms and the vote ledger under vl.
TEST(CommitmentPostings, BothTermsAndTheVoteLedgerGetARowPerCodingRow) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}, {"NLCOMMCURR", "YES"}, {"NLCOMMGRS", "YES"},
          {"VL_INSTAL", "YES"}, {"VLFILESDD", "vl"}});
    set_projects({"DA0585"});
    clear_all();
    clear_table("vl/nlcohis.m");
    // Coding rows 0 and 2 share account 4000-100 and differ only in their coding sequence, so
    // three rows per table show that rows of the same account are not merged. The values are 10,
    // 20 and 30.
    for (int i = 0; i < 3; ++i) code_row('O', "000128       1", i, i == 1 ? "4100-100" : "4000-100", 10.0 * (i + 1));
    const pohead_row h = order_header("000128");
    EXPECT_EQ(in_process([&] {
                  see_projects();
                  EXPECT_EQ(ponlcom_order_line_commit(h, order_line("000128", 1), nullptr, false), 1);
              }).status,
              0);
    EXPECT_EQ(history("nl/nlcohis.m").size(), 3u);
    EXPECT_EQ(history("nl/nlcohisg.m").size(), 3u);
    const auto vote = history("vl/nlcohis.m");
    ASSERT_EQ(vote.size(), 3u);
    // The same kind, document, line and coding row behind the mapped code.
    EXPECT_EQ(vote[0].key.substr(16), std::string("2000128       1     0     1"));
    EXPECT_EQ(in_process([&] {
                  see_projects();
                  EXPECT_EQ(ponlcom_order_reverse(h), 1);
              }).status,
              0);
    EXPECT_TRUE(history("vl/nlcohis.m").empty());
    EXPECT_TRUE(history("nl/nlcohisg.m").empty());
    set_projects({});
}

TEST(CommitmentPostings, FinalModePostsRequisitionLinesAgainstTheOrderLinesTheyBecame) {
    keys({{"POCOMMST", "FINAL"}, {"NL_INSTAL", "YES"}});
    clear_all();
    const auto line = [](const char* number, char type, const char* comment) {
        poreqd_row l{};
        std::memcpy(l.requisition_number, "R00050    ", 10);
        field_set(l.line_number, number);
        l.line_type[0] = type;
        // Two characters are written straight into the raw row at byte offset 17. They vary
        // between the 'C' lines, "dd" and "dr", and are blank on the lines that commit.
        std::memcpy(reinterpret_cast<char*>(&l) + 17, comment, 2);
        field_set(l.long_description, "Toner");
        put_row("po/poreqd.m", l);
    };
    line("   1", 'P', "  ");
    line("   2", 'C', "dd");
    line("   3", 'S', "  ");
    line("   4", 'C', "dr");
    code_row('O', "000300       1", 0, "4000-100", 12.0);
    code_row('O', "000300       2", 0, "4000-100", 99.0);
    code_row('O', "000300       3", 0, "4000-200", 8.0);
    poreq_row req{};
    field_set(req.requisition_number, "R00050");
    field_set(req.purchase_order, "000300");
    EXPECT_EQ(in_process([&] {
                  poreq_row r = req;
                  EXPECT_EQ(ponlcom_req_commit('O', reinterpret_cast<char*>(&r), 1, "CLERK", false), 1);
                  // The commit stamps the clerk into the header it was handed, padded to eight
                  // characters. That is why it gets the copy r and not req itself.
                  EXPECT_STREQ(r.commit_id, "CLERK   ");
              }).status,
              0);
    const auto rows = history("nl/nlcohis.m");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, "4000-100        2000300       1     0     1");
    EXPECT_EQ(rows[1].key, "4000-200        2000300       3     0     1");
    // Key 4 leads with the requisition line the order row commits for.
    EXPECT_EQ(rows[1].key4.substr(0, 14), "R00050       3");
    // A reversal of the requisition leaves the order's rows.
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_req_reverse(req), 1); }).status, 0);
    EXPECT_EQ(history("nl/nlcohis.m").size(), 2u);
}

// The line is committed as 10 at 10.00 when part of it has already been received or invoiced. The
// commit then writes the commitment and, in the same call, one movement for the larger of the two
// quantities, so 4 received and 4 invoiced give -40.00 and leave 60.00 outstanding.
TEST(CommitmentPostings, AReceivedOrInvoicedLineIsConvertedAtOnce) {
    struct convert_case {
        const char* name;
        double received, invoiced;
        std::vector<const char*> invoices;
        const char* type;
        const char* reference;
        double outstanding;
    };
    // The movement is a receipt, "G", when more was received than invoiced, and otherwise an
    // invoice, "A", ties included. It names a real invoice only when it is an "A" row and a single
    // invoice line is on file for the order line; the other cases carry the reference CONV.
    const convert_case cases[] = {
        {"all received and invoiced", 10, 10, {"INV1"}, "A", "INV1", 0.0},
        {"more received than invoiced", 10, 4, {"INV1"}, "G", "CONV", 0.0},
        {"two invoices", 4, 4, {"INV1", "INV2"}, "A", "CONV", 60.0},
        {"invoiced only", 0, 2, {}, "A", "CONV", 80.0},
    };
    for (const convert_case& c : cases) {
        SCOPED_TRACE(c.name);
        keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}});
        clear_all();
        // The invoice lines are cleared for each case, because the number of them on file decides
        // the reference, and clear_all does not cover this table.
        clear_table("po/poinvd.m");
        code_row('O', "000129       1", 0, "4000-100", 100.0);
        int n = 0;
        for (const char* invoice : c.invoices) {
            poinvd_row i{};
            field_set(i.supplier_no, "S1");
            // Six blanks after a four-character number fill the ten bytes of invoice_no exactly.
            // The line number below works the same way, with three blanks in front of a single
            // digit.
            std::memcpy(i.invoice_no, (std::string(invoice) + "      ").c_str(), 10);
            std::memcpy(i.line_no, ("   " + std::to_string(++n)).c_str(), 4);
            std::memcpy(i.order_no, "000129       1", 14);
            put_row("po/poinvd.m", i);
        }
        podet_row l = order_line("000129", 1);
        l.qty_ordered = l.tran_order_qty = 10;
        l.tran_exp_fcost = 10;
        l.qty_received = l.tran_recd_qty = c.received;
        l.qty_invoiced = l.tran_inv_qty = c.invoiced;
        const pohead_row h = order_header("000129");
        // The last argument is true here, unlike in the other commit calls of these tests, which
        // post lines with nothing yet received or invoiced.
        EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, true), 1); }).status, 0);
        const auto rows = history("nl/nlcohis.m");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].type, "C");
        EXPECT_DOUBLE_EQ(rows[0].os, c.outstanding);
        EXPECT_EQ(rows[1].type, c.type);
        // Character 37 is where the movement sequence starts in key 1, so the conversion is
        // movement 2, directly behind the commitment it belongs to.
        EXPECT_EQ(rows[1].key.substr(37), "     2");
        const dbi_handle table(dbi_open("nl/nlcohis.m", 0, 0, 0));
        nlcohis_row row{};
        char key[64];
        // The row is read again by its exact key, because history does not return the reference.
        // The field is padded, hence the rtrim before it is compared.
        std::snprintf(key, sizeof key, "%s", rows[1].key.c_str());
        ASSERT_GE(dbi_read(table.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
        EXPECT_EQ(std::string(rtrim(field_text(row.grninvno))), c.reference);
        // For 10 received and 4 invoiced this is -(10 x 10) = -100; for nothing received and 2
        // invoiced it is -(2 x 10) = -20.
        EXPECT_DOUBLE_EQ(row.transvalue, -std::max(c.received, c.invoiced) * 10);
    }
}

TEST(CommitmentPostings, AMissingRowIsToldAndAHeldOneWaitedFor) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}});
    clear_all();
    const child_result r = in_process(
        [] {
            const dbi_handle table(dbi_open("nl/nlcohis.m", 1, 0, 1));
            nlcohis_row row{};
            // No history row exists yet, so the lock answers 0 and tells the user, naming the
            // order, its line and the account taken out of the key.
            EXPECT_EQ(ponlcom_row_lock("4000-100        2000131       1     0     1", table.get(), row, true), 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Commitment record missing"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Order 000131       1, nominal code 4000-100"), std::string::npos) << r.transcript;

    code_row('O', "000131       1", 0, "4000-100", 10.0);
    const pohead_row h = order_header("000131");
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, order_line("000131", 1), nullptr, false), 1); })
                  .status,
              0);
    // Held by another process for a moment: the reversal waits, then erases.
    with_row_locked_briefly("nl/nlcohis.m", "4000-100        2000131       1     0     1", 1500, [&] {
        // While the body runs, another process holds the history row the commit has just written,
        // named by its full 43-character key. The reversal has to answer 1 and erase the row, not
        // pass over it.
        EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_reverse(h, order_line("000131", 1)), 1); }).status, 0);
    });
    EXPECT_TRUE(history("nl/nlcohis.m").empty());
}

// The first coding row is complete, but the second names GONE-01, which has no prer.m row, and the
// process ends there. By then the first row is valid on its own, so the test shows that the line
// is written as a whole or not at all, in the history and in prco.m alike.
TEST(CommitmentPostings, AFatalEndMidwayLeavesNoRowOfTheLine) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}, {"PR_INSTAL", "YES"}});
    clear_all();
    prpj_row p{};
    field_set(p.prpjkey_string, "B");
    put_row("pr/prpj.m", p);
    prer_row e{};
    field_set(e.code, "LAB-01");
    put_row("pr/prer.m", e);
    code_row('O', "000132       1", 0, "4000-100", 10.0, "B", "LAB-01");
    code_row('O', "000132       1", 1, "4000-200", 20.0, "B", "GONE-01");
    const pohead_row h = order_header("000132");
    // The end is told once the line's rows are rolled back: no write of
    // them is held while the clerk reads it.
    const std::string check = ::testing::TempDir() + "commitment_idle_check_" + std::to_string(getpid()) + ".txt";
    std::remove(check.c_str());
    // Held in an optional so that the scope can be ended at a chosen point: reset below closes it
    // before the file is read and before the table checks.
    std::optional<idle_check_scope> listed(std::in_place, check);
    const child_result r = in_child([&] { ponlcom_order_line_commit(h, order_line("000132", 1), nullptr, false); },
                                    "ENTER\n");
    listed.reset();
    EXPECT_NE(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("exp_invalid"), std::string::npos) << r.transcript;
    EXPECT_EQ(slurp(check), "") << "the end was told with the line's writes held";
    std::remove(check.c_str());
    EXPECT_TRUE(history("nl/nlcohis.m").empty());
    const dbi_handle prco(dbi_open("pr/prco.m", 0, 0, 0));
    prco_record row{};
    EXPECT_LT(dbi_read(prco.get(), DBI_FIRST, nullptr, 1, 0, &row, sizeof row.row), 0);
}

// With POPLMULTI an order's commitments lie in its purchase-ledger
// company's tables and move with the company.
TEST(CommitmentPostings, ACommittedOrderMovesToItsNewCompanyUnlessThatHoldsTheNumber) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}, {"POPLMULTI", "YES"}});
    clear_all();
    // A static initialiser runs once per process, so the second company is not created again if
    // the test is repeated. Creating it is followed by opening t1, the company the rest of the
    // test starts from.
    static const bool second = [] {
        EXPECT_EQ(db_company_create("t2", "Second company"), 0) << dbi_errmsg();
        db_company_open("t1");
        return true;
    }();
    (void)second;
    code_row('O', "000160       1", 0, "4000-100", 10.0);
    pohead_row in_t1 = order_header("000160");
    field_set(in_t1.pl_company, "t1");
    pohead_row in_t2 = in_t1;
    field_set(in_t2.pl_company, "t2");
    const child_result r = in_process(
        [&] {
            EXPECT_EQ(ponlcom_order_line_commit(in_t1, order_line("000160", 1), nullptr, false), 1);
            EXPECT_EQ(ponlcom_order_committed(in_t1), 1);
            EXPECT_EQ(ponlcom_order_committed(in_t2), 0);
            // The header names the new company and the second argument the old one. An answer of 1
            // means the rows have moved, so t2 now reports the order as committed and t1 does not.
            EXPECT_EQ(ponlcom_order_move(in_t2, "t1"), 1);
            EXPECT_EQ(ponlcom_order_committed(in_t2), 1);
            EXPECT_EQ(ponlcom_order_committed(in_t1), 0);
            // Committed again in t1: t2 already holds the number, nothing moves.
            EXPECT_EQ(ponlcom_order_line_commit(in_t1, order_line("000160", 1), nullptr, false), 1);
            // An answer of 0 means the move was refused because the target already holds the
            // number, and the rows in t1 stay where they are.
            EXPECT_EQ(ponlcom_order_move(in_t2, "t1"), 0);
            EXPECT_EQ(ponlcom_order_committed(in_t1), 1);
        },
        "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP ord_in_nlcom_file"), std::string::npos) << r.transcript;
}

// ---------------------------------------------------------------- receipts

struct release_row {
    std::string key, type, grn, fulfilled;
    double value, os;
};

// The rows come in order of key 1, where the coding sequence stands before the movement sequence.
// For one line each commitment row is therefore followed at once by its own releases, which is why
// the tests find a "C" row at 0 and its first release at 1.
std::vector<release_row> releases(const char* path) {
    std::vector<release_row> out;
    const dbi_handle table(dbi_open(path, 0, 0, 0));
    nlcohis_row row{};
    for (int mode = DBI_FIRST; table.get() >= 0 && dbi_read(table.get(), mode, nullptr, 1, 0, &row, sizeof row) >= 0;
         mode = DBI_NEXT)
        out.push_back({std::string(field_text(row.prcokey_string)), std::string(field_text(row.transtype)),
                       std::string(rtrim(field_text(row.grninvno))), std::string(field_text(row.fulfilled)),
                       row.transvalue, row.ostransvalue});
    return out;
}

// The commitment is 10 x 5.00 = 50.00, coded 30 and 20. Receipts are released by that 60 to 40
// split, first in part and then to the end of the line.
TEST(CommitmentReleases, AReceiptTakesItsShareOffEachCodingRow) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}});
    clear_all();
    code_row('O', "000140       1", 0, "4000-100", 30.0);
    code_row('O', "000140       1", 1, "4000-200", 20.0);
    const pohead_row h = order_header("000140");
    podet_row before = order_line("000140", 1);
    before.tran_orig_orderq = before.tran_order_qty = before.qty_ordered = 10;
    before.tran_exp_fcost = 5;
    podetc_row link{};
    std::memcpy(link.line_key, before.order_no, 14);
    field_set(link.commit_ref, "A             ");
    link.unit_price = 5;
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, before, &link, false), 1); }).status, 0);

    // The quantities on a line are running totals, and what is released is the step from the line
    // before to the line after. The first call goes from 0 to 4; the second goes from part to
    // full, so from 4 to 10, and releases 6.
    podet_row part = before;
    part.tran_recd_qty = part.qty_received = 4;
    podet_row full = part;
    full.tran_recd_qty = full.qty_received = 10;
    full.status[0] = 'C';
    EXPECT_EQ(in_process([&] {
                  EXPECT_EQ(ponlcom_receipt_release("R000007", h, part, &link, before, 2), 1);
              }).status,
              0);
    auto rows = releases("nl/nlcohis.m");
    ASSERT_EQ(rows.size(), 4u);
    // Sixty and forty per cent of 4 x 5.00; what stays outstanding of 6 x 5.00.
    EXPECT_EQ(rows[0].type, "C");
    EXPECT_DOUBLE_EQ(rows[0].os, 18.0);
    EXPECT_EQ(rows[1].type, "G");
    EXPECT_DOUBLE_EQ(rows[1].value, -12.0);
    EXPECT_EQ(rows[1].grn, "R000007");
    // The line is still open after the first receipt, so its release is marked as not fulfilled.
    // The closing receipt below carries "y".
    EXPECT_EQ(rows[1].fulfilled, "n");
    EXPECT_EQ(rows[1].key, "4000-100        2000140       1     0     2");
    EXPECT_DOUBLE_EQ(rows[2].os, 12.0);
    EXPECT_DOUBLE_EQ(rows[3].value, -8.0);

    // The rest arrives and closes the line: nothing stays outstanding.
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_receipt_release("R000008", h, full, &link, part, 2), 1); }).status,
              0);
    rows = releases("nl/nlcohis.m");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_DOUBLE_EQ(rows[0].os, 0.0);
    // The second receipt is 6 x 5.00 = 30.00, and 60 per cent of that is 18.00. The rows are now
    // the commitment and two receipts of coding row 0, then the same three for coding row 1, so
    // index 3 is the second commitment.
    EXPECT_DOUBLE_EQ(rows[2].value, -18.0);
    EXPECT_EQ(rows[2].fulfilled, "y");
    EXPECT_DOUBLE_EQ(rows[3].os, 0.0);
}

// Ten are ordered at 5.00 and four are already invoiced by quantity, so 30.00 is outstanding.
// Receiving those same four changes nothing and answers 0. With six received the larger quantity
// is 6, and (10 - 6) x 5.00 = 20.00 is left.
TEST(CommitmentReleases, GoodsAlreadyInvoicedLeaveTheOutstandingValue) {
    podet_row before{};
    before.tran_orig_orderq = before.tran_order_qty = 10;
    before.log_inv_by_qty[0] = 'Y';
    before.tran_inv_qty = 4;
    podet_row after = before;
    after.tran_recd_qty = 4;
    double n = -1;
    EXPECT_EQ(ponlcom_receipt_outstanding(30.0, &n, after, 5.0, before, 2), 0);
    after.tran_recd_qty = 6;
    EXPECT_EQ(ponlcom_receipt_outstanding(30.0, &n, after, 5.0, before, 2), 1);
    EXPECT_DOUBLE_EQ(n, 20.0);
    // Nothing outstanding any more: a receipt changes nothing.
    EXPECT_EQ(ponlcom_receipt_outstanding(0.0, &n, after, 5.0, before, 2), 0);
}

// The coding row exists but the line was never committed, so there is no row to release from. The
// release tells the user, answers 0 and leaves the history empty.
TEST(CommitmentReleases, AnUncommittedLineIsToldAndWritesNothing) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}});
    clear_all();
    code_row('O', "000141       1", 0, "4000-100", 50.0);
    podet_row before = order_line("000141", 1);
    before.tran_order_qty = 10;
    before.tran_exp_fcost = 5;
    podet_row after = before;
    after.tran_recd_qty = 4;
    const pohead_row h = order_header("000141");
    const child_result r = in_process([&] { EXPECT_EQ(ponlcom_receipt_release("R000009", h, after, nullptr, before, 2), 0); },
                                    "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Commitment record missing"), std::string::npos) << r.transcript;
    EXPECT_TRUE(releases("nl/nlcohis.m").empty());
}

// Recalculation works out the outstanding values from the movements alone. Receipts add up to 50
// and invoices to 40; since both can stand for the same goods, only the larger sum comes off the
// 100, which leaves 50.
TEST(CommitmentReleases, RecalculationTakesTheLargerReleaseOffTheCommitment) {
    keys({});
    clear_all();
    const dbi_handle table(dbi_open("nl/nlcohis.m", 1, 0, 1));
    const struct {
        const char* type;
        double value;
    } movements[] = {{"C", 100}, {"G", -30}, {"G", -20}, {"A", -40}};
    int sequence = 0;
    for (const auto& m : movements) {
        nlcohis_row row{};
        char key[64], key2[64];
        std::snprintf(key, sizeof key, "%-16.16s2%-14.14s%6d%6d", "4000-100", "000150       1", 0, ++sequence);
        // Key 2 leads with the line key, which is what the recalculation below is told to work on.
        // Both keys are built by hand because the rows are written directly and not by a commit.
        std::snprintf(key2, sizeof key2, "%-14.14s%-16.16s%6d%6d", "000150       1", "4000-100", 0, sequence);
        field_set(row.prcokey_string, key);
        field_set(row.prcokey2_string, key2);
        field_set(row.transtype, m.type);
        row.exrate = 1;
        row.transvalue = m.value;
        // An outstanding value that fits none of the movements, so each of the four rows must be
        // recalculated for the checks below to pass.
        row.ostransvalue = 999;
        ASSERT_GE(dbi_write(table.get(), &row, sizeof row, 0), 0);
    }
    EXPECT_EQ(in_process([&] {
                  const dbi_handle t(dbi_open("nl/nlcohis.m", 1, 0, 1));
                  EXPECT_EQ(ponlcom_line_recalc(t.get(), -1, "000150       1", 2, 2), 1);
              }).status,
              0);
    const auto rows = releases("nl/nlcohis.m");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_DOUBLE_EQ(rows[0].os, 50.0);  // the commitment less the receipts
    // The running balance after each movement: 100 - 30 = 70, then 70 - 20 = 50. The invoice of 40
    // stays below the 50 already received, so its row shows 50 as well.
    EXPECT_DOUBLE_EQ(rows[1].os, 70.0);
    EXPECT_DOUBLE_EQ(rows[2].os, 50.0);
    EXPECT_DOUBLE_EQ(rows[3].os, 50.0);  // the invoice released less than the receipts
}

TEST(CommitmentReleases, ALineClosedShortWritesOffItsGrossCommitment) {
    keys({{"POCOMMST", "PORDER"}, {"NL_INSTAL", "YES"}, {"NLCOMMCURR", "YES"}, {"NLCOMMGRS", "YES"}});
    set_projects({"DA0585"});
    clear_all();
    code_row('O', "000151       1", 0, "4000-100", 50.0);
    const pohead_row h = order_header("000151");
    podet_row l = order_line("000151", 1);
    EXPECT_EQ(in_process([&] {
                  see_projects();
                  EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, false), 1);
                  l.status[0] = 'C';
                  EXPECT_EQ(ponlcom_order_close_gross("R000010", h, l, nullptr), 1);
              }).status,
              0);
    const auto rows = releases("nl/nlcohisg.m");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].os, 0.0);
    EXPECT_EQ(rows[1].type, "X");
    EXPECT_EQ(rows[1].fulfilled, "y");
    EXPECT_EQ(rows[1].grn, "R000010");
    EXPECT_DOUBLE_EQ(rows[1].value, 0.0);
    // The current terms are untouched.
    EXPECT_DOUBLE_EQ(releases("nl/nlcohis.m").at(0).os, 50.0);
    set_projects({});
}

// Releases made under a free reference name their line by text, "000170/1", and the account. The
// header and line are put on file first, because the release call is handed no rows of its own.
TEST(CommitmentReleases, AReleaseUnderAReferenceLowersTheGrossCommitmentToNoLessThanNothing) {
    keys({{"POCOMMST", "PORDER"}, {"NL_INSTAL", "YES"}, {"NLCOMMCURR", "YES"}, {"NLCOMMGRS", "YES"}});
    set_projects({"DA0585"});
    clear_all();
    clear_table("po/pohead.m");
    clear_table("po/podet.m");
    code_row('O', "000170       1", 0, "4000-100", 50.0);
    const pohead_row h = order_header("000170");
    const podet_row l = order_line("000170", 1);
    put_row("po/pohead.m", h);
    put_row("po/podet.m", l);
    EXPECT_EQ(in_process([&] {
                  see_projects();
                  EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, false), 1);
                  EXPECT_EQ(ponlcom_line_release("REL1", "000170/1", "4000-100", "", "", 20.0), 1);
                  // Only 30.0 is left after the first release, 50 - 20, so a request for 45.0 is
                  // cut down to 30.0 and the call still answers 1.
                  EXPECT_EQ(ponlcom_line_release("REL2", "000170/1", "4000-100", "", "", 45.0), 1);
              }).status,
              0);
    const auto rows = releases("nl/nlcohisg.m");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(rows[0].os, 0.0);
    EXPECT_EQ(rows[1].type, "R");
    EXPECT_EQ(rows[1].grn, "REL1");
    EXPECT_DOUBLE_EQ(rows[1].value, -20.0);
    EXPECT_DOUBLE_EQ(rows[1].os, 30.0);
    // More than is left: the release takes what there is.
    EXPECT_DOUBLE_EQ(rows[2].value, -30.0);
    EXPECT_DOUBLE_EQ(rows[2].os, 0.0);
    // The undo gives the releases back and takes their rows away.
    EXPECT_EQ(in_process([&] {
                  see_projects();
                  // The undo takes no reference and reverses both releases. It has to give back
                  // what was really taken, 20 + 30, and not the 65 that was asked for.
                  EXPECT_EQ(ponlcom_rrows_undo(), 1);
              }).status,
              0);
    const auto after = releases("nl/nlcohisg.m");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_DOUBLE_EQ(after[0].os, 50.0);  // what the two releases took
    set_projects({});
}

// A reference is split at the slash, and the line number is filled to four places behind the
// ten-character document. The order reference gets blanks, "   1", while the requisition reference
// gets zeros, "0012", so the two kinds of key must not be built the same way.
TEST(CommitmentReleases, LineReferencesSplitIntoDocumentAndLine) {
    const struct {
        const char* reference;
        const char* document;
        const char* line_key;
    } cases[] = {
        {"000170/1", "000170", "000170       1"},
        {"R00042/12", "R00042", "R00042    0012"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string document, line_key;
        ponlcom_line_ref_parse(document, line_key, c.reference);
        EXPECT_EQ(document, c.document) << c.reference;
        EXPECT_EQ(line_key, c.line_key) << c.reference;
    }
}

// ---------------------------------------------------------------- budgets

void nominal_code(const char* code, char flag, double movement) {
    nlmast_row row{};
    field_set(row.nominal_code, code);
    row.direct_posting = flag;
    field_put_double(reinterpret_cast<char*>(&row) + 272, movement);
    put_row("nl/nlmast.m", row);
}

// The key is the budget code in four characters followed by the account in 16. The two amounts go
// into the raw row at bytes 112 and 416, and the browse shows their sum, so 100.0 and 25.0 appear
// as 125.
void budget(const char* budget_code, const char* code, double period_budget, double total) {
    nlforc_row row{};
    char key[32];
    std::snprintf(key, sizeof key, "%-4.4s%-16.16s", budget_code, code);
    field_set(row.forc_key, key);
    field_put_double(reinterpret_cast<char*>(&row) + 112, period_budget);
    field_put_double(reinterpret_cast<char*>(&row) + 416, total);
    put_row("nl/nlforc.m", row);
}

TEST(BudgetBrowse, ShowsBudgetCommitmentsPostingsAndWhatIsLeft) {
    keys({{"NLCODESTR", "4-3"}, {"NLBUDCODE", "B1"}});
    clear_all();
    clear_table("nl/nlmast.m");
    clear_table("nl/nlforc.m");
    // Of the three flags, 'Y' and 'g' are listed and 'N' is not. The account in the middle is the
    // hidden one, so a single DOWN from 4000-100 has to land on 4000-300.
    nominal_code("4000-100", 'Y', 50.0);
    nominal_code("4000-200", 'N', 0.0);
    nominal_code("4000-300", 'g', 20.0);
    budget("B1", "4000-100", 100.0, 25.0);
    // Without the history tables the requisition rows of nlpocom.m count.
    nlpocom_row committed{};
    field_set(committed.pocomkey, "4000-100        R00042       1     1");
    committed.basevalue = 30.0;
    put_row("nl/nlpocom.m", committed);
    const child_result r = in_process(
        [] {
            char account[17] = "4000-100";
            EXPECT_EQ(ponl_budget_browse(account), 1);
            // The browse starts at the account it is given and writes the one chosen with F9 back
            // into the same buffer, which has room for 16 characters and the terminator.
            EXPECT_STREQ(account, "4000-300");
        },
        "DOWN\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("125.00000"), std::string::npos) << r.transcript;  // budget
    EXPECT_NE(r.transcript.find("30.00000"), std::string::npos) << r.transcript;   // committed
    EXPECT_NE(r.transcript.find("45.00000"), std::string::npos) << r.transcript;   // 125 - (50 + 30)
    // No budget row: 0 budget, and the postings take the available amount below 0.
    EXPECT_NE(r.transcript.find("-20.00000"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("4000-200"), std::string::npos) << r.transcript;
}

// The tables a browse opened are the company's: a company opened anew
// shows its own budgets, and the test company its own again after it.
TEST(BudgetBrowse, ACompanyOpenedAnewShowsItsOwnBudgets) {
    // Refills the tables of whichever company is open at the time. It clears nlpocom.m too, so no
    // commitment left by another test comes off the amounts.
    const auto budgets_of = [](double period_budget, double total) {
        keys({{"NLCODESTR", "4-3"}, {"NLBUDCODE", "B1"}});
        clear_table("nl/nlmast.m");
        clear_table("nl/nlforc.m");
        clear_table("nl/nlpocom.m");
        nominal_code("4000-100", 'Y', 0.0);
        budget("B1", "4000-100", period_budget, total);
    };
    const auto browse = [] {
        char account[17] = "4000-100";
        ponl_budget_browse(account);
    };
    budgets_of(100.0, 25.0);
    const child_result first = in_process(browse, "F1\n");
    EXPECT_NE(first.transcript.find("125.00000"), std::string::npos) << first.transcript;
    open_second_company("t2");
    budgets_of(60.0, 0.0);
    const child_result second = in_process(browse, "F1\n", "t2");
    EXPECT_NE(second.transcript.find("60.00000"), std::string::npos) << second.transcript;
    // The figure of the first company must not show up here. It would if the browse went on
    // reading tables it had opened for that company.
    EXPECT_EQ(second.transcript.find("125.00000"), std::string::npos) << second.transcript;
    // Nothing is written again before this browse: the first company's 125 has to come from its
    // own tables, which the rows put into the second company have not touched.
    const child_result again = in_process(browse, "F1\n");
    EXPECT_NE(again.transcript.find("125.00000"), std::string::npos) << again.transcript;
}

// The same two projects are on as in the next test, but here PONLDEFCOM is not given. The browse
// then tells invdefcomm, answers 0 and never opens, which is why the transcript may not contain a
// BROWSE.
TEST(BudgetBrowse, UndefinedCommitmentTermsRefuseTheBrowse) {
    keys({{"NLCODESTR", "4-3"}, {"NLBUDCODE", "B1"}});
    set_projects({"DA0269", "DA0585"});
    const child_result r = in_process(
        [] {
            see_projects();
            char account[17] = "";
            EXPECT_EQ(ponl_budget_browse(account), 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("invdefcomm"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("BROWSE"), std::string::npos) << r.transcript;
    set_projects({});
}

// NLYEAR is 2010 and PLYEAR 2011, so the browse looks at next year and wants the budget of
// NLBUDNEXT. B2 has no budget rows, so it tells the user and shows the 100.0 of NLBUDCODE instead.
TEST(BudgetBrowse, NextYearWithoutItsBudgetCodeFallsBackOnce) {
    keys({{"NLCODESTR", "4-3"}, {"NLBUDCODE", "B1"}, {"NLBUDNEXT", "B2"}, {"NLYEAR", "2010"}, {"PLYEAR", "2011"},
          {"PONLDEFCOM", "C"}});
    set_projects({"DA0269", "DA0585"});
    clear_table("nl/nlmast.m");
    clear_table("nl/nlforc.m");
    nlmast_row row{};
    field_set(row.nominal_code, "4000-100");
    row.direct_posting = 'Y';
    field_put_double(reinterpret_cast<char*>(&row) + 272, 11.0);
    // Next year's postings lie at byte 568 of the raw row and this year's at 272. The two differ,
    // 7.0 and 11.0, so the transcript shows which year was read.
    field_put_double(reinterpret_cast<char*>(&row) + 568, 7.0);
    put_row("nl/nlmast.m", row);
    budget("B1", "4000-100", 100.0, 0.0);
    const child_result r = in_process(
        [] {
            see_projects();
            char account[17] = "";
            ponl_budget_browse(account);
            // The second browse in the same process must fall back without another message. The
            // script holds one ENTER for the message and one F1 for each browse.
            ponl_budget_browse(account);
        },
        "ENTER\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t first = r.transcript.find("system_key_invalid");
    ASSERT_NE(first, std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("system_key_invalid", first + 1), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("100.00000"), std::string::npos) << r.transcript;  // NLBUDCODE's budget
    EXPECT_NE(r.transcript.find("7.00000"), std::string::npos) << r.transcript;    // next year's postings
    set_projects({});
}

// The account menu of the coding screen offers the browse once it is
// registered, and the code chosen there becomes the row's account.
TEST(BudgetBrowse, TheCodingScreensBudgetChoiceOpensItAndTakesTheCode) {
    keys({{"NLCODESTR", "4"}, {"NLBUDCODE", "B1"}, {"POUSERBUDG", "YES"}, {"NL_INSTAL", "YES"}});
    set_projects({"DA0246"});
    clear_all();
    clear_table("nl/nlmast.m");
    nominal_code("4000", 'Y', 0.0);
    nominal_code("5000", 'Y', 0.0);
    budget("B1", "5000", 70.0, 0.0);
    const child_result r = in_process(
        [] {
            see_projects();
            // The coding screen reaches the browse only through this registration, so it has to
            // come before the line screen is opened.
            ponl_set_budget_browse(ponl_budget_browse);
            ponl_setup("", 1);
            ponl_screen_call call{};
            call.letter = 'O';
            std::snprintf(call.line_key, sizeof call.line_key, "PO1");
            call.line_value = 100;
            call.decimals = 2;
            ponl_line_screen(&call);
        },
        "F2\nDOWN\nDOWN\nENTER\nDOWN\nF9\nF1\n");
    EXPECT_NE(r.transcript.find("BROWSE \"Posting codes and budgets\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("70.00000"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("accounts[1] = \"5000\""), std::string::npos) << r.transcript;
    set_projects({});
}

}  // namespace

// A value-matched invoice of 20.00 against a line committed at 10 x 5.00
// coded 60/40: "A" rows of its shares, 30.00 left outstanding.
TEST(CommitmentReleases, AnInvoiceTakesItsShareOffEachCodingRow) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}});
    clear_all();
    code_row('O', "000142       1", 0, "4000-100", 30.0);
    code_row('O', "000142       1", 1, "4000-200", 20.0);
    const pohead_row h = order_header("000142");
    podet_row line = order_line("000142", 1);
    line.tran_orig_orderq = line.tran_order_qty = line.qty_ordered = 10;
    line.tran_exp_fcost = 5;
    podetc_row link{};
    std::memcpy(link.line_key, line.order_no, 14);
    field_set(link.commit_ref, "A             ");
    link.unit_price = 5;
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, line, &link, false), 1); }).status, 0);

    // The invoice line is handed over as raw bytes addressed by the PIL_ offsets. The amount is
    // copied in with memcpy because the offset need not suit the alignment of a double.
    char invoice[256] = {};
    const double value = 20.0;
    std::memcpy(invoice + PIL_VALUE, &value, sizeof value);
    // This is the running total invoiced on the line and already includes the invoice being
    // released: 20.0 now, and 50.0 once the final 30.0 is added.
    line.inv_value_posted = 20.0;
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_invoice_release("INV0042", invoice, h, line, &link, 2), 1); }).status,
              0);
    auto rows = releases("nl/nlcohis.m");
    ASSERT_EQ(rows.size(), 4u);
    // Sixty per cent of 20.00 is 12.00, so the first commitment goes from 30 to 18. The second
    // gives up 8.00 and goes from 20 to 12, and together that is the 30.00 still to be invoiced.
    EXPECT_DOUBLE_EQ(rows[0].os, 18.0);
    EXPECT_EQ(rows[1].type, "A");
    EXPECT_DOUBLE_EQ(rows[1].value, -12.0);
    EXPECT_EQ(rows[1].grn, "INV0042");
    EXPECT_EQ(rows[1].fulfilled, "n");
    EXPECT_DOUBLE_EQ(rows[2].os, 12.0);
    EXPECT_DOUBLE_EQ(rows[3].value, -8.0);

    // The final invoice completes the line: nothing stays outstanding and
    // the release says so.
    const double rest = 30.0;
    std::memcpy(invoice + PIL_VALUE, &rest, sizeof rest);
    invoice[PIL_COMPLETES] = 'y';
    line.inv_value_posted = 50.0;
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_invoice_release("INV0043", invoice, h, line, &link, 2), 1); }).status,
              0);
    rows = releases("nl/nlcohis.m");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_DOUBLE_EQ(rows[0].os, 0.0);
    EXPECT_DOUBLE_EQ(rows[2].value, -18.0);
    EXPECT_EQ(rows[2].fulfilled, "y");
    EXPECT_DOUBLE_EQ(rows[3].os, 0.0);

    // Recalculated from its movements the line keeps what the releases left.
    EXPECT_EQ(in_process([&] {
                  const dbi_handle table(dbi_open("nl/nlcohis.m", 0, 0, 0));
                  // Worked out from the movements, the first coding row is 30 - 12 - 18 = 0, the
                  // same as the releases left it.
                  EXPECT_EQ(ponlcom_os_recalc(table.get(), -1, "000142       1", 2, 2), 1);
              }).status,
              0);
    EXPECT_DOUBLE_EQ(releases("nl/nlcohis.m")[0].os, 0.0);
}

namespace {

// An order line of 3 at 10.00 committed in both terms, coded in thirds,
// and an invoice line of value on it (supplier S1, invoice INV0044, line 1).
struct thirds {
    pohead_row header = order_header("000143");
    podet_row line = order_line("000143", 1);
    char invoice[256] = {};
    char document[256] = {};
    thirds() {
        code_row('O', "000143       1", 0, "4000-100", 10.0);
        code_row('O', "000143       1", 1, "4000-200", 10.0);
        code_row('O', "000143       1", 2, "4000-300", 10.0);
        line.tran_orig_orderq = line.tran_order_qty = line.qty_ordered = 3;
        line.tran_exp_fcost = 10;
        // The first 22 bytes identify the invoice line: supplier in eight, invoice number in ten
        // and line in four.
        std::snprintf(invoice, sizeof invoice, "%-8.8s%-10.10s%-4.4s", "S1", "INV0044", "   1");
        // The six characters at byte 150 of the document are the source code. A staged movement
        // carries them at the front of its key, and a later run finds the invoice's rows by them.
        std::memcpy(document + 150, "PIINST", 6);
    }
    void value(double v) { std::memcpy(invoice + PIL_VALUE, &v, sizeof v); }
};

// POPLPOST decides what an invoice release does: DIRECT takes it off the commitments at once,
// STAGED parks the movements in nlintcom.m. That table is cleared here because clear_all does not
// cover it.
void direct_and_staged_keys(const char* posting) {
    keys({{"POCOMMST", "PORDER"}, {"NL_INSTAL", "YES"}, {"NLCOMMCURR", "YES"}, {"NLCOMMGRS", "YES"},
          {"POPLPOST", posting}});
    set_projects({"DA0585"});
    clear_all();
    clear_table("nl/nlintcom.m");
}

std::vector<nlintcom_row> staged_rows() {
    std::vector<nlintcom_row> out;
    const dbi_handle table(dbi_open("nl/nlintcom.m", 0, 0, 0));
    nlintcom_row row{};
    for (int mode = DBI_FIRST; table.get() >= 0 && dbi_read(table.get(), mode, nullptr, 1, 0, &row, sizeof row) >= 0;
         mode = DBI_NEXT)
        out.push_back(row);
    return out;
}

}  // namespace

// Posted directly, an invoice of 10.00 on a line of 30.00 coded in thirds
// takes its share off each row in both terms, the last coding row taking
// what the rounding left of the outstanding value and of the invoice.
TEST(CommitmentReleases, AnInvoiceReleasesBothTermsByShareWithTheRemainderOnTheLastRow) {
    direct_and_staged_keys("DIRECT");
    // Must follow direct_and_staged_keys, which empties the coding table that this constructor
    // fills.
    thirds t;
    t.value(10.0);
    const child_result r = in_process([&] {
        see_projects();
        ASSERT_EQ(ponlcom_order_line_commit(t.header, t.line, nullptr, false), 1);
        t.line.inv_value_posted = 10.0;
        EXPECT_EQ(ponlcom_invoice_release("INV0044", t.invoice, t.header, t.line, nullptr, 2, t.document), 1);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    for (const char* table : {"nl/nlcohis.m", "nl/nlcohisg.m"}) {
        const auto rows = releases(table);
        ASSERT_EQ(rows.size(), 6u) << table;
        // The invoice of 10.00 is split into 3.33 and 3.33, and the last row takes 10.00 - 6.66 =
        // 3.34. The outstanding 20.00 is split on its own into 6.67, 6.67 and 20.00 - 13.34 =
        // 6.66, so both columns add up exactly.
        const double os[] = {6.67, 6.67, 6.66}, value[] = {-3.33, -3.33, -3.34};
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(rows[2 * c].type, "C") << table;
            EXPECT_NEAR(rows[2 * c].os, os[c], 1e-9) << table << c;
            EXPECT_EQ(rows[2 * c + 1].type, "A") << table;
            EXPECT_NEAR(rows[2 * c + 1].value, value[c], 1e-9) << table << c;
            EXPECT_EQ(rows[2 * c + 1].grn, "INV0044") << table;
        }
    }
    EXPECT_TRUE(staged_rows().empty());

    // An invoice that completes the line fulfils every row of each
    // commitment, the commitment row itself included.
    t.value(20.0);
    // The rest of 20.00 brings the running total to 30.00, and this mark says the line is
    // complete. Each of the three commitments then has its own row and two invoice rows, nine in
    // all.
    t.invoice[PIL_COMPLETES] = 'y';
    EXPECT_EQ(in_process([&] {
                  see_projects();
                  t.line.inv_value_posted = 30.0;
                  EXPECT_EQ(ponlcom_invoice_release("INV0045", t.invoice, t.header, t.line, nullptr, 2, t.document), 1);
              }).status,
              0);
    for (const char* table : {"nl/nlcohis.m", "nl/nlcohisg.m"}) {
        const auto rows = releases(table);
        ASSERT_EQ(rows.size(), 9u) << table;
        for (const release_row& row : rows) EXPECT_EQ(row.fulfilled, "y") << table << " " << row.key;
        EXPECT_DOUBLE_EQ(rows[0].os, 0.0) << table;
    }
    set_projects({});
}

// The rounding the shares leave of the gross outstanding value goes to the
// last coding row, and with it to that row's project commitment and the
// project summaries, which so stay with the history.
TEST(CommitmentReleases, TheRoundingOfAGrossInvoiceReachesTheLastProjectRow) {
    direct_and_staged_keys("DIRECT");
    // Set after direct_and_staged_keys, because keys removes PR_INSTAL.
    set_key("PR_INSTAL", "YES");
    for (const char* t : {"pr/prcog.m", "pr/prsjg.m", "pr/prsgg.m", "pr/prseg.m", "pr/prstg.m"}) clear_table(t);
    prpj_row p{};
    field_set(p.prpjkey_string, "P1");
    put_row("pr/prpj.m", p);
    for (const char* code : {"LAB-01", "LAB"}) {
        prer_row e{};
        field_set(e.code, code);
        field_set(e.code2, "LABOUR");
        put_row("pr/prer.m", e);
    }
    thirds t;
    // The constructor's coding rows are thrown away and written again so that the third one, the
    // row that receives the rounding, is the one with a project.
    clear_table("po/ponlcode.m");
    code_row('O', "000143       1", 0, "4000-100", 10.0);
    code_row('O', "000143       1", 1, "4000-200", 10.0);
    code_row('O', "000143       1", 2, "4000-300", 10.0, "P1", "LAB-01");
    t.value(10.0);
    const child_result r = in_process([&] {
        see_projects();
        ASSERT_EQ(ponlcom_order_line_commit(t.header, t.line, nullptr, false), 1);
        t.line.inv_value_posted = 10.0;
        EXPECT_EQ(ponlcom_invoice_release("INV0046", t.invoice, t.header, t.line, nullptr, 2, t.document), 1);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const auto gross = releases("nl/nlcohisg.m");
    ASSERT_EQ(gross.size(), 6u);
    // Index 4 is the commitment of the third coding row. The same 6.66 must then appear in the
    // project row and in the project summary; 6.67 there would mean that the rounding stopped at
    // the history.
    EXPECT_NEAR(gross[4].os, 6.66, 1e-9);
    const dbi_handle projects(dbi_open("pr/prcog.m", 0, 0, 0));
    prco_row first{};
    ASSERT_GE(dbi_read(projects.get(), DBI_FIRST, nullptr, 1, 0, &first, sizeof first), 0);
    EXPECT_EQ(std::string(field_text(first.transtype)), "C");
    EXPECT_NEAR(first.ostransvalue, 6.66, 1e-9);
    EXPECT_NEAR(first.osbasevalue, 6.66, 1e-9);
    const dbi_handle summary(dbi_open("pr/prsjg.m", 0, 0, 0));
    prsjg_row project{};
    ASSERT_GE(dbi_read(summary.get(), DBI_FIRST, nullptr, 1, 0, &project, sizeof project), 0);
    EXPECT_NEAR(project.commit_value, 6.66, 1e-9);
    set_projects({});
}

// Posted in stages, the invoice's movements wait in nlintcom.m, once per
// invoice line; applying them takes them off the commitments and erases
// them, and a staged row whose commitment is gone stays for a later run.
TEST(StagedInvoices, StagedMovementsWaitAndAreAppliedOnce) {
    direct_and_staged_keys("STAGED");
    thirds t;
    t.value(10.0);
    // Puts the invoice line on file from the same bytes that the release is handed, as a raw block
    // of 231 bytes.
    put_row("po/poinvd.m", *reinterpret_cast<const std::array<char, 231>*>(t.invoice));
    const child_result r = in_process([&] {
        see_projects();
        ASSERT_EQ(ponlcom_order_line_commit(t.header, t.line, nullptr, false), 1);
        t.line.inv_value_posted = 10.0;
        // An answer of -1 means that the movements were staged and not applied, as against 1 for a
        // direct release. The repeat answers the same but must add nothing, so three staged rows
        // remain.
        EXPECT_EQ(ponlcom_invoice_release("INV0044", t.invoice, t.header, t.line, nullptr, 2, t.document), -1);
        EXPECT_EQ(ponlcom_invoice_release("INV0044", t.invoice, t.header, t.line, nullptr, 2, t.document), -1)
            << "the invoice line again";
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    auto staged = staged_rows();
    ASSERT_EQ(staged.size(), 3u);
    EXPECT_NEAR(staged[0].transvalue, -3.33, 1e-9);
    EXPECT_NEAR(staged[2].transvalue, -3.34, 1e-9);
    EXPECT_EQ(std::string(staged[0].source_code, 6), "PIINST");
    for (const char* table : {"nl/nlcohis.m", "nl/nlcohisg.m"}) {
        ASSERT_EQ(releases(table).size(), 3u) << table;
        EXPECT_DOUBLE_EQ(releases(table)[0].os, 10.0) << "nothing applied yet";
    }

    // One more staged row, of a commitment that is not on file.
    nlintcom_row orphan = staged[0];
    // 43 bytes are the whole of history key 1 without a terminator. Only the account is changed to
    // one that was never committed, so this row finds no commitment when it is applied.
    std::memcpy(orphan.commit_key, "9999-999        2000143       1     0     2", 43);
    put_row("nl/nlintcom.m", orphan);

    EXPECT_EQ(in_process([&] {
                  see_projects();
                  // The argument is the front of the staged key: the source code in six
                  // characters, the supplier in eight and the invoice number. The answer is 0
                  // while a row had to be kept and 1 once all of them are applied.
                  EXPECT_EQ(ponlcom_stage_post("PIINSTS1      INV0044"), 0) << "one row kept";
              }).status,
              0);
    staged = staged_rows();
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(std::string(staged[0].commit_key, 8), "9999-999");
    // One set of three staged rows serves both terms: applying it writes the three releases into
    // the current table and into the gross one, with the same figures as a direct posting.
    for (const char* table : {"nl/nlcohis.m", "nl/nlcohisg.m"}) {
        const auto rows = releases(table);
        ASSERT_EQ(rows.size(), 6u) << table;
        const double os[] = {6.67, 6.67, 6.66}, value[] = {-3.33, -3.33, -3.34};
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(rows[2 * c].os, os[c], 1e-9) << table << c;
            EXPECT_EQ(rows[2 * c + 1].type, "A") << table;
            EXPECT_NEAR(rows[2 * c + 1].value, value[c], 1e-9) << table << c;
        }
    }
    // Applied again, the kept row is still refused and nothing doubles.
    EXPECT_EQ(in_process([&] {
                  see_projects();
                  EXPECT_EQ(ponlcom_stage_post("PIINSTS1      INV0044"), 0);
              }).status,
              0);
    EXPECT_EQ(staged_rows().size(), 1u);
    EXPECT_EQ(releases("nl/nlcohisg.m").size(), 6u);
    set_projects({});
}

// A run applying staged rows that is killed between two rows leaves each
// row applied and erased or untouched; the next run applies the rest and
// no movement is written twice.
TEST(StagedInvoices, ARunKilledMidwayLeavesEachRowWholeAndTheNextRunTheRest) {
    direct_and_staged_keys("STAGED");
    thirds t;
    t.value(10.0);
    EXPECT_EQ(in_process([&] {
                  see_projects();
                  ASSERT_EQ(ponlcom_order_line_commit(t.header, t.line, nullptr, false), 1);
                  t.line.inv_value_posted = 10.0;
                  EXPECT_EQ(ponlcom_invoice_release("INV0044", t.invoice, t.header, t.line, nullptr, 2, t.document),
                            -1);
              }).status,
              0);
    const auto staged = staged_rows();
    ASSERT_EQ(staged.size(), 3u);
    // The first 71 bytes of a staged row serve as its key, both to lock the row and to recognise
    // it again after the run was killed.
    const std::string second(reinterpret_cast<const char*>(&staged[1]), 71);
    // The second row held by another process: the run applies the first,
    // waits for the second and is killed there.
    with_row_locked_briefly("nl/nlintcom.m", second.c_str(), 3000, [&] {
        // The store is shut down before the fork, since a database connection must not be shared
        // between parent and child. Each process opens the company again for itself.
        dbi_shutdown();
        // Buffered output is written out first, so the child does not start with a copy of text
        // the parent has still to print.
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open("t1");
            ponlcom_stage_post("PIINSTS1      INV0044");
            // Leaves without the exit handlers, which belong to the test program that was forked.
            _exit(0);
        }
        db_company_open("t1");
        // Waits up to 500 x 10 ms, five seconds, for the child to finish the first row, seen by
        // the staged table dropping from three rows to two. The further 200 ms let it reach the
        // second row, which is locked.
        for (int i = 0; i < 500 && staged_rows().size() == 3; ++i) usleep(10 * 1000);
        usleep(200 * 1000);
        // SIGKILL cannot be caught, so no cleanup of the child runs and only what it had already
        // completed stays in the tables.
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // Confirms that the child was still running, waiting for the locked row, when it was
        // killed. A child that had finished by itself would make the checks below mean nothing.
        EXPECT_TRUE(WIFSIGNALED(status));
    });
    const auto left = staged_rows();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&left[0]), 71), second);
    for (const char* table : {"nl/nlcohis.m", "nl/nlcohisg.m"}) {
        const auto rows = releases(table);
        // Three commitments and one invoice row. The first commitment is already down to 6.67
        // while the second still shows its full 10.0, so no row was caught half applied.
        ASSERT_EQ(rows.size(), 4u) << table << ": the first row's movement only";
        EXPECT_EQ(rows[1].type, "A");
        EXPECT_NEAR(rows[0].os, 6.67, 1e-9);
        EXPECT_DOUBLE_EQ(rows[2].os, 10.0);
    }
    EXPECT_EQ(in_process([&] {
                  see_projects();
                  EXPECT_EQ(ponlcom_stage_post("PIINSTS1      INV0044"), 1);
              }).status,
              0);
    EXPECT_TRUE(staged_rows().empty());
    for (const char* table : {"nl/nlcohis.m", "nl/nlcohisg.m"}) {
        const auto rows = releases(table);
        ASSERT_EQ(rows.size(), 6u) << table;
        int actuals = 0;
        for (const release_row& row : rows) actuals += row.type == "A";
        // Three invoice rows and not four: the first movement, applied before the kill, was erased
        // from the staged table with it, so the second run could not apply it again.
        EXPECT_EQ(actuals, 3) << table;
        EXPECT_NEAR(rows[4].os, 6.66, 1e-9) << table;
    }
    set_projects({});
}

// ---------------------------------------------------------------- staging

TEST(StagedInvoices, AMovementIsStagedOnceAndTopsUpByItsKey) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}});
    clear_all();
    const child_result r = in_process([] {
        nlcohis_row movement{};
        field_set(movement.prcokey_string, "4000-100        2000144       1     0     2");
        field_set(movement.transtype, "A");
        field_set(movement.grninvno, "INV0050");
        movement.transvalue = -12.0;
        ponlcom_stage_extra extra;
        extra.period6 = "202604";
        extra.decimals = 2;
        EXPECT_EQ(ponlcom_stage_write("", "SUPP01INV0050  1", movement, extra), 0);
        movement.transvalue = -99.0;
        // The same reference and commitment key count as the same movement. The second write
        // answers 0 like the first and is dropped, so the -99.0 never reaches the row.
        EXPECT_EQ(ponlcom_stage_write("      ", "SUPP01INV0050  1", movement, extra), 0) << "the duplicate";
        // The existence check compares only as many characters as it is told: 19 cover the source,
        // the supplier and the invoice number, and 12 cover the source and another supplier.
        EXPECT_TRUE(ponlcom_stage_exists("PIINSTSUPP01INV0050", 19));
        EXPECT_FALSE(ponlcom_stage_exists("PIINSTSUPP02", 12));
        // Adds to the staged amount and rounds to the decimals given: -12.00 and -0.015 make
        // -12.015, which is stored as -12.02. The next call names a movement that was never staged
        // and answers 0.
        EXPECT_EQ(ponlcom_stage_add("", "SUPP01INV0050  1", "4000-100        2000144       1     0     2", -0.015,
                                    2),
                  1);
        EXPECT_EQ(ponlcom_stage_add("", "SUPP01INV0050  1", "4000-100        2000144       1     0     9", 1.0, 2),
                  0);
        nlintcom_row row{};
        char key[80] = "PIINST";
        const int table = ponlcom_stage_table();
        ASSERT_GE(dbi_read(table, DBI_FIRST, key, 1, 0, &row, sizeof row), 0);
        EXPECT_DOUBLE_EQ(row.transvalue, -12.02);
        // The document is taken out of the commitment key, the ten characters behind the account
        // and the digit 2.
        EXPECT_EQ(std::string(row.document, 10), "000144    ");
        EXPECT_EQ(std::string(field_text(row.grninvno, 11)), "INV0050");
        EXPECT_EQ(std::string(row.period6), "202604");
        EXPECT_LT(dbi_read(table, DBI_NEXT, key, 1, 0, &row, sizeof row), 0) << "one row staged";
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// Three project rows exist for the same order line: two movements under P1 and one under P2.
// Marking is asked for with the key of the second P1 movement and has to reach both P1 rows,
// whatever their sequence, and leave P2 alone.
TEST(CommitmentReleases, FulfilmentMarksEveryProjectRowOfTheCommitmentOnly) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}, {"PR_INSTAL", "YES"}});
    clear_all();
    auto key = [](const char* project, int sequence) {
        char k[80];
        std::snprintf(k, sizeof k, "%-20.20s%-20.20s%-6.6s2%-14.14s%6d", project, "LAB-01", "202604",
                      "000145       1", sequence);
        return std::string(k);
    };
    const child_result r = in_process([&] {
        for (const auto& [project, sequence] : {std::pair{"P1", 1}, std::pair{"P1", 2}, std::pair{"P2", 1}}) {
            prco_record row{};
            field_set(row.row.prcokey_string, key(project, sequence).c_str());
            field_set(row.row.fulfilled, "n");
            // The rows written here through file number 385 are the ones read back below from
            // pr/prco.m. refuse_inserts is given the same number.
            ASSERT_TRUE(FileWrite(385, 2, &row, 0)) << errcode;
        }
        prco_record movement{};
        field_set(movement.row.prcokey_string, key("P1", 2).c_str());
        EXPECT_EQ(ponlcom_prco_fulfil(movement.row, 'C'), 1);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const dbi_handle prco(dbi_open("pr/prco.m", 0, 0, 0));
    std::vector<std::string> marks;
    prco_row row{};
    for (int mode = DBI_FIRST; dbi_read(prco.get(), mode, nullptr, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
        marks.push_back(std::string(field_text(row.fulfilled)));
    EXPECT_EQ(marks, (std::vector<std::string>{"y", "y", "n"}));
}

// ---------------------------------------------------------------- locations and failures

namespace {

// Makes every new row of the table of file fail (on: a trigger that
// refuses it) or lets rows in again (off). Empty, or why it could not.
std::string refuse_inserts(int file, bool on) {
    // Two stores are possible. If the open file is a server table, the trigger is made over a
    // PostgreSQL connection; otherwise the SQLite file is searched for. A trigger switched on must
    // be switched off again, or later tests cannot write project rows.
    const int h = FileOpen(file, 1);
    if (h < 0) return "the table does not open";
    if (DBIsTablefd(h)) {
        const std::string table = DBTableNamefd(h);
        // The table name comes as a quoted schema and a quoted table. For "s"."t" the match starts
        // at the quote that closes the schema, and taking one character more than its position
        // keeps that quote, which gives "s".
        const size_t dot = table.find("\".\"");
        if (dot == std::string::npos) return "no schema in " + table;
        const std::string schema = table.substr(0, dot + 1);
        const char* connect = std::getenv("VESTRA_PG");
        PGconn* c = PQconnectdb(connect ? connect : "");
        std::string why;
        if (PQstatus(c) != CONNECTION_OK) why = PQerrorMessage(c);
        // The trigger needs its function, so the function is created first and dropped last. Sent
        // in one PQexec call, the statements run as one transaction and take effect together.
        const std::string sql = on ? "CREATE FUNCTION " + schema + ".vx_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                         "$$BEGIN RAISE EXCEPTION 'row refused'; END$$; "
                                         "CREATE TRIGGER vx_refuse BEFORE INSERT ON " + table +
                                         " FOR EACH ROW EXECUTE FUNCTION " + schema + ".vx_refuse();"
                                   : "DROP TRIGGER vx_refuse ON " + table + "; DROP FUNCTION " + schema + ".vx_refuse();";
        if (why.empty()) {
            PGresult* r = PQexec(c, sql.c_str());
            if (PQresultStatus(r) != PGRES_COMMAND_OK) why = PQresultErrorMessage(r);
            PQclear(r);
        }
        // Needed after a failed connection too, since libpq hands back an object that has to be
        // released in either case.
        PQfinish(c);
        return why;
    }
    // The company's directory can hold more than one vestra.db. Each is opened in turn until one
    // lists the project commitment table, and that one alone gets the trigger.
    for (const auto& f : std::filesystem::recursive_directory_iterator(company->root())) {
        if (f.path().filename() != "vestra.db") continue;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(f.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite usually returns a handle even when opening fails, and it has to be closed
            // before the next file is tried.
            sqlite3_close(db);
            continue;
        }
        sqlite3_stmt* st = nullptr;
        long long id = -1;
        // The store keeps its tables under numbered names: the id found here gives the name, so id
        // 7 would mean table t7. An id still at -1 means that this file does not hold the table.
        if (sqlite3_prepare_v2(db, "SELECT id FROM vx_tables WHERE name IN ('pr/prcom', 'prcom')", -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            id = sqlite3_column_int64(st, 0);
        // Done before the trigger is made and the database closed, because a connection cannot be
        // closed while a statement is still pending. After a failed prepare the pointer is null,
        // which this call accepts.
        sqlite3_finalize(st);
        std::string why;
        if (id >= 0) {
            const std::string sql = on ? "CREATE TRIGGER vx_refuse BEFORE INSERT ON t" + std::to_string(id) +
                                             " BEGIN SELECT RAISE(ABORT, 'row refused'); END;"
                                       : std::string("DROP TRIGGER vx_refuse;");
            char* message = nullptr;
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) why = message ? message : "?";
            sqlite3_free(message);
        }
        sqlite3_close(db);
        if (id >= 0) return why;
    }
    return "no store holds the project commitments";
}

// A line of 10 at 5.00 coded 60/40, committed with its podetc.m row.
struct committed_line {
    pohead_row header;
    podet_row line;
    podetc_row link{};
    // Only the coding rows are written here; the header, line and link are filled in memory and
    // the test makes the commitment itself. It has to come after clear_all. With a project, both
    // coding rows carry it under LAB-01, so that project and expense code must be on file before
    // the commit.
    explicit committed_line(const char* number, const char* project = nullptr) {
        header = order_header(number);
        line = order_line(number, 1);
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s%4d", number, 1);
        code_row('O', key, 0, "4000-100", 30.0, project, project ? "LAB-01" : nullptr);
        code_row('O', key, 1, "4000-200", 20.0, project, project ? "LAB-01" : nullptr);
        line.tran_orig_orderq = line.tran_order_qty = line.qty_ordered = 10;
        line.tran_exp_fcost = 5;
        std::memcpy(link.line_key, line.order_no, 14);
        field_set(link.commit_ref, "A             ");
        link.unit_price = 5;
    }
};

}  // namespace

// An order delivered to two locations: a receipt of 4 at one of them
// releases 4 x 5.00 over the line's coding rows, and the outstanding values
// are worked out again from the movements.
TEST(CommitmentReleases, AReceiptPerLocationReleasesWhatThatLocationReceived) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}});
    clear_all();
    for (const char* t : {"po/polocros.m", "po/polocrec.m", "po/polocinv.m", "po/poreq.m", "po/poreqx1.m"})
        clear_table(t);
    committed_line c("000160");
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(c.header, c.line, &c.link, false), 1); }).status, 0);
    // The order line of ten is split into five for each of two locations, each through a
    // requisition of its own. These rows connect the order line to the requisitions that the
    // receipt and the invoice name later.
    for (const auto& [requisition, location] : {std::pair{"REQ0000001", "NORTH"}, std::pair{"REQ0000002", "SOUTH"}}) {
        polocros_row row{};
        row.kind = 'R';
        std::memcpy(row.doc_number, requisition, 10);
        std::memcpy(row.doc_line, "   1", 4);
        std::memcpy(row.order_no, "000160       1", 14);
        std::snprintf(row.location, sizeof row.location, "%-10.10s", location);
        row.ordered_qty = 5;
        put_row("po/polocros.m", row);
    }
    polocrec_row received{};
    // One run of 22 bytes starts at receipt and fills the fields that follow it as well, so the
    // text has to keep its exact spacing.
    std::memcpy(received.receipt, "R00001NORTH          1", 22);
    std::snprintf(received.split_seq, sizeof received.split_seq, "0001");
    std::snprintf(received.order_no, sizeof received.order_no, "000160    ");
    std::snprintf(received.order_line, sizeof received.order_line, "   1");
    std::snprintf(received.doc_no, sizeof received.doc_no, "REQ0000001");
    std::snprintf(received.doc_line, sizeof received.doc_line, "   1");
    received.qty = 4;
    put_row("po/polocrec.m", received);
    poreq_row requisition{};
    field_set(requisition.requisition_number, "REQ0000001");
    put_row("po/poreq.m", requisition);
    poreqx1_row mark{};
    field_set(mark.base_key, "REQ0000001");
    field_set(mark.consolidated, "c");
    put_row("po/poreqx1.m", mark);

    podet_row after = c.line;
    after.tran_recd_qty = after.qty_received = 4;
    set_projects({"DA0682"});
    const child_result r = in_process([&] {
        see_projects();
        // The mark sits on requisition REQ0000001, not on the order, and the order is asked about.
        // 000160 is connected to it by the rows above; 000161 has no such rows and answers 0.
        EXPECT_EQ(ponlcom_req_marked("000160"), 1);
        EXPECT_EQ(ponlcom_req_marked("000161"), 0);
        EXPECT_EQ(ponlcom_loc_receipt_release("R00001", c.header, after, &c.link, 2), 1);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const auto rows = releases("nl/nlcohis.m");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_DOUBLE_EQ(rows[0].os, 18.0);
    EXPECT_EQ(rows[1].type, "G");
    EXPECT_DOUBLE_EQ(rows[1].value, -12.0);
    EXPECT_EQ(rows[1].grn, "R00001");
    // The receipt row carries the balance after it, 30 - 12 = 18, the same figure as its
    // commitment.
    EXPECT_DOUBLE_EQ(rows[1].os, 18.0);
    EXPECT_DOUBLE_EQ(rows[2].os, 12.0);
    EXPECT_DOUBLE_EQ(rows[3].value, -8.0);

    // A receipt that none of the line's locations took in moves nothing.
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_loc_receipt_release("R00002", c.header, after, &c.link, 2), 1); })
                  .status,
              0);
    EXPECT_EQ(releases("nl/nlcohis.m").size(), 4u);

    // An invoice of 10.00 by value at NORTH: "A" rows of its shares, and
    // the outstanding values stay where the larger receipts put them.
    clear_table("po/polocinv.m");
    polocinv_row invoiced{};
    std::memcpy(invoiced.inv_supplier, "S1      INV0050      1", 22);
    std::snprintf(invoiced.split_seq, sizeof invoiced.split_seq, "0001");
    std::snprintf(invoiced.location, sizeof invoiced.location, "%-10.10s", "NORTH");
    std::snprintf(invoiced.doc_ref, sizeof invoiced.doc_ref, "RREQ0000001");
    std::snprintf(invoiced.doc_line, sizeof invoiced.doc_line, "   1");
    invoiced.value = 10;
    put_row("po/polocinv.m", invoiced);
    char invoice[256] = {};
    // The invoice line begins with the same 22 bytes as the location's invoice row, supplier,
    // invoice and line, and is matched to it by them.
    std::memcpy(invoice, "S1      INV0050      1", 22);
    after.inv_value_posted = 10;
    EXPECT_EQ(in_process([&] {
                  EXPECT_EQ(ponlcom_loc_invoice_release("INV0050", invoice, c.header, after, &c.link, 2), 1);
              }).status,
              0);
    const auto invoiced_rows = releases("nl/nlcohis.m");
    ASSERT_EQ(invoiced_rows.size(), 6u);
    EXPECT_EQ(invoiced_rows[2].type, "A");
    // The 10.00 is split 60 to 40 into 6.00 and 4.00. The receipts already took 12.00 and 8.00,
    // which is more, so the outstanding 18.00 and 12.00 do not move.
    EXPECT_DOUBLE_EQ(invoiced_rows[2].value, -6.0);
    EXPECT_EQ(invoiced_rows[2].grn, "INV0050");
    EXPECT_DOUBLE_EQ(invoiced_rows[5].value, -4.0);
    EXPECT_DOUBLE_EQ(invoiced_rows[0].os, 18.0);
    EXPECT_DOUBLE_EQ(invoiced_rows[3].os, 12.0);
    set_projects({});
}

// A project row of the release that cannot be written takes the whole
// release back: the history is as it was and the release answers 0.
TEST(CommitmentReleases, AFailedProjectWriteLeavesTheHistoryAsItWas) {
    keys({{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}, {"PR_INSTAL", "YES"}});
    clear_all();
    prpj_row p{};
    field_set(p.prpjkey_string, "B");
    put_row("pr/prpj.m", p);
    prer_row e{};
    field_set(e.code, "LAB-01");
    put_row("pr/prer.m", e);
    committed_line c("000162", "B");
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(c.header, c.line, &c.link, false), 1); }).status, 0);
    const auto before = releases("nl/nlcohis.m");
    ASSERT_EQ(before.size(), 2u);
    // Inserts are refused only now, after the commit has written its own project rows. The release
    // that follows can then write its history row but not the project row that goes with it.
    ASSERT_EQ(refuse_inserts(385, true), "");
    podet_row after = c.line;
    after.tran_recd_qty = after.qty_received = 4;
    const child_result r = in_process(
        [&] { EXPECT_EQ(ponlcom_receipt_release("R000020", c.header, after, &c.link, c.line, 2), 0); }, "ENTER\n");
    // The trigger is taken off before the assertions that can leave the test early, so a failure
    // there does not stop later tests from writing project rows.
    EXPECT_EQ(refuse_inserts(385, false), "");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto rows = releases("nl/nlcohis.m");
    ASSERT_EQ(rows.size(), before.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].key, before[i].key);
        // The outstanding value is compared as well as the key, because the release lowers it on
        // the commitment row before it reaches the project row that fails.
        EXPECT_DOUBLE_EQ(rows[i].os, before[i].os) << rows[i].key;
    }
    // Rows in again, the same release goes through.
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_receipt_release("R000020", c.header, after, &c.link, c.line, 2), 1); })
                  .status,
              0);
    EXPECT_EQ(releases("nl/nlcohis.m").size(), 4u);
}

// A requisition counts as committed only by rows of its own kind: order
// rows that name it in key 4 do not.
TEST(CommitmentPostings, ARequisitionWithOnlyOrderRowsUnderItHasNone) {
    keys({});
    clear_all();
    nlcohis_row row{};
    // The digit behind the account is 2, so this is an order row, although its key 4 starts with
    // the requisition number that is searched for below.
    field_set(row.prcokey_string, "4000-100        2000170       1     0     1");
    field_set(row.prcokey2_string, "000170       14000-100             0     1");
    field_set(row.prcokey4_string, "REQ0000009   1     0     1");
    field_set(row.transtype, "C");
    put_row("nl/nlcohis.m", row);
    const child_result r = in_process([] {
        const dbi_handle table(dbi_open("nl/nlcohis.m", 0, 0, 0));
        EXPECT_EQ(ponlcom_doc_has_rows('R', "REQ0000009", table.get()), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// What an invoice line invoices: quantity x price or its value, and with
// DA0361 and DA0370 the share of its VAT that cannot be recovered on top.
TEST(CommitmentReleases, AnInvoiceLineInvoicesItsValueAndTheVatItCannotRecover) {
    struct value_case {
        char by_quantity;
        double quantity, price, value, vat_rate, unrecovered;
        bool vat_projects;
        double expected;
    };
    // By quantity the value field is ignored, so the 99 in the first case must not appear. In the
    // third case the VAT on 10.00 is 2.00, half of it cannot be recovered, and 1.00 is added.
    const value_case cases[] = {
        {'Y', 3, 2.505, 99, 20, 50, false, 7.52},  // 7.515 rounded, no gross-up without the projects
        {'N', 3, 2.5, 12.34, 20, 50, false, 12.34},
        {'N', 0, 0, 10.00, 20, 50, true, 11.00},  // half of 20 per cent on top
        {'Y', 2, 5.0, 0, 10, 0, true, 10.00},     // all of it recoverable
    };
    for (const value_case& c : cases) {
        // Both branches name their type in full, because a conditional expression cannot work one
        // out from bare braces.
        set_projects(c.vat_projects ? std::initializer_list<const char*>{"DA0361", "DA0370"}
                                    : std::initializer_list<const char*>{});
        char line[256] = {};
        line[PIL_BY_QUANTITY] = c.by_quantity;
        std::memcpy(line + PIL_QUANTITY, &c.quantity, sizeof c.quantity);
        std::memcpy(line + PIL_PRICE, &c.price, sizeof c.price);
        std::memcpy(line + PIL_VALUE, &c.value, sizeof c.value);
        char vat[128] = {};
        // In the raw VAT row the rate is at byte 51 and the share that cannot be recovered at 59,
        // directly behind it, both as percentages.
        std::memcpy(vat + 51, &c.vat_rate, sizeof c.vat_rate);
        std::memcpy(vat + 59, &c.unrecovered, sizeof c.unrecovered);
        const child_result r = in_process([&] {
            see_projects();
            EXPECT_DOUBLE_EQ(ponlcom_invoice_value(line, vat, 2), c.expected);
            // Without a VAT row nothing is added, whatever projects are on: the answer is the
            // rounded product when invoiced by quantity, and the line's own value otherwise.
            EXPECT_DOUBLE_EQ(ponlcom_invoice_value(line, nullptr, 2),
                             c.by_quantity == 'Y' ? pellround(c.quantity * c.price, 2) : c.value);
        });
        EXPECT_EQ(r.status, 0) << c.expected;
    }
    set_projects({});
}
