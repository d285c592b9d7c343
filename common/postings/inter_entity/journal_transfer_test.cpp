// The transfer of inter-entity journals on both back ends: the companies
// of the audit header by status, the GL details numbered from 1 for each
// journal, a journal number holding a quote, and the transaction number
// recorded in the journal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/postings/inter_entity/ie_companies.h"
#include "common/postings/inter_entity/ie_journal_transfer.h"
#include "common/ledgers/journals/journal_record.h"
#include "common/projects/journal_projects/journal_projects.h"
#include "common/ledgers/journals/user_activity.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/ledgers.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/access.h"
#include "records/access/record_access.h"
#include "records/tables/journal_io.h"
#include "records/testing/backend_company.h"
#include "records/testing/second_company.h"
#include "tables/common_journals.h"
#include "tables/common_ledger_analysis.h"
#include "tables/inter_entity.h"
#include "tables/ledger_controls.h"
#include "tables/user_activity.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_process;
using common_test::install_projects;
using common_test::put_row;
using common_test::set_key;

// Writes inter-entity journals, transfers them and reads back the audit headers, the details and
// the number stored in the journal. The fixture empties the tables and sets the series to 0 before
// a test, so expected numbers can be written out in full. Writing, transferring and reading are
// mostly separate runs of in_process, which means the transfer works from stored rows. The plain
// tests at the end need no transfer: they call the checks of the project defaults and the lookup
// of a target project directly.
TempCompanyEnvironment* const company_env = temp_company();

// Writes a one-page journal with its inter-entity details.
void write_journal(const char* number, char status, const char* iec, const char* phantom, int lines) {
    nljrn_record r{};
    // The key is the number filled out with blanks to 14 characters. read_back builds its key the
    // same way, and the two must agree or the journal is not found.
    std::snprintf(r.key, sizeof r.key, "%-14.14s", number);
    field_set(r.posting_period, "03");
    // In the native layout the first line of a page sits in slot 1, in the other in slot 0.
    // Writing from the wrong slot would shift the lines.
    const int first = nljrn_native_layout() ? 1 : 0;
    for (int n = 0; n < lines; ++n) {
        field_set(r.code[first + n], "1234-100-AA");
        // The amounts alternate between 10 and -10, so two lines add up to 0 and three leave 10.
        r.base_amount[first + n] = n % 2 ? -10 : 10;
        // The narrative repeats the journal number, which lets a detail be traced to its journal
        // by a second field.
        field_set(r.narrative[first + n], number);
    }
    nljrn_x x{};
    x.ie_status[0] = status;
    field_set(x.orig_source_co, "AAA");
    field_set(x.orig_target_co, "BBB");
    field_set(x.iec_co, iec);
    field_set(x.phantom_co, phantom);
    field_set(x.short_name, "JNL");
    // A failed ASSERT_TRUE leaves only this function, so the caller goes on to its next statement.
    // The failure itself is still recorded.
    ASSERT_TRUE(nljrn_slot_writex(&r, &x, 1)) << errcode;
    FileClosex(NLJRN_FILE, 1);
}

// The company open with inter-entity installed, its series at 0 and no
// journals or transfers.
void prepare_company() {
    set_key("IE_INSTAL", "YES");
    // With the series at 0 the first transfer is numbered 0000000001.
    set_key("IESEQNUM", "0000000000");
    // read_back walks the audit headers and details from end to end, so rows left by an earlier
    // test would appear among the results.
    for (const char* t : {"nl/nljrn.m", "nl/nljrnie.m", "nl/nljrnauth.m", "nl/nljrng.m", "nl/nljrne.m",
                          "nl/nljrngv.m", "ie/ieauhdr.m", "ie/ieauhdrx1.m", "ie/iegljhd.m", "ie/iegljdt.m",
                          "ie/iecmtab.m"})
        clear_table(t);
    // The column mapping for GLJ transfers has to be on file. ColumnMappingsAndKinds in
    // transfer_test.cpp shows that a mapping name missing from this table ends the run.
    iecmtab_row m{};
    field_set(m.trans_type, "GLJ");
    field_set(m.mapping_name, "ie_glj_header");
    put_row("ie/iecmtab.m", m);
}

class JournalTransfer : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // A skip in the base SetUp returns only from that function. Without this line the tables
        // would be cleared although the back end was never made ready.
        if (IsSkipped()) return;
        prepare_company();
    }
};

// What a run wrote, read back in a child: audit headers and details.
struct written {
    std::vector<std::string> audit;    // seqno|journal|source|second|third
    std::vector<std::string> details;  // header|detail|journal|narrative
    std::string to_seqno;
};

// The audit headers and details of the whole company are returned, whatever journal is asked for.
// The journal parameter only chooses the record whose to_trans_seqno is read.
written read_back(const char* company, const char* journal) {
    const std::string path = (company_env->root() / "transfer-out").string();
    in_process(
        [&] {
            // Results travel through a text file, one row a line with a leading letter for its
            // kind, so nothing depends on the run sharing its variables with the test.
            FILE* f = std::fopen(path.c_str(), "w");
            char key[RECORD_KEY_MAX] = {};
            ieauhdr_row a{};
            // Mode F reads the first row and N the ones after it. The loop ends when a read finds
            // nothing or errcode turns negative.
            for (char mode = 'F'; FileRead(IE_FILE_AUDIT_HEADER, 1, mode, 1, key, 0, &a, 0) && errcode >= 0;
                 mode = 'N')
                std::fprintf(f, "A %s|%s|%s|%s|%s\n", a.trans_seqno, a.trans_key, a.curr_source_co, a.curr_target_co,
                             a.final_dest_co);
            // The key still holds the last audit header and is blanked before it is used to walk
            // another file.
            std::memset(key, 0, sizeof key);
            iegljdt_row d{};
            for (char mode = 'F'; FileRead(426, 1, mode, 1, key, 0, &d, 0) && errcode >= 0; mode = 'N')
                std::fprintf(f, "D %.10s|%.10s|%s|%s\n", d.header_key, d.detail_no, d.journal_no, d.narrative);
            nljrn_record r{};
            nljrn_x x{};
            std::snprintf(key, sizeof key, "%-14.14s", journal);
            nljrn_slot_readx(&r, &x, 0, 1, 'D', 1, key);
            std::fprintf(f, "T %s\n", x.to_trans_seqno);
            std::fclose(f);
        },
        "", company, false);
    written w;
    const std::string all = common_test::slurp(path);
    size_t at = 0;
    while (at < all.size()) {
        const size_t end = all.find('\n', at);
        const std::string line = all.substr(at, end - at);
        // A last line without a newline is still taken: end is then npos, and moving to the end of
        // the text stops the loop.
        at = end == std::string::npos ? all.size() : end + 1;
        if (line.rfind("A ", 0) == 0) w.audit.push_back(line.substr(2));
        if (line.rfind("D ", 0) == 0) w.details.push_back(line.substr(2));
        if (line.rfind("T ", 0) == 0) w.to_seqno = line.substr(2);
    }
    return w;
}

TEST_P(JournalTransfer, CompaniesByStatusAndDetailsFromOneForEachJournal) {
    // The two journals differ in status, in which of the two optional companies is filled and in
    // their count of lines, so a mix-up between them shows in the results.
    in_process(
        [] {
            write_journal("000000071 ", 'T', "", "PHX", 2);
            write_journal("000000072 ", 'S', "CCC", "", 3);
        },
        "", company(), false);
    const child_result run = in_process(
        [] {
            // Both transfers belong to one run, so anything the first leaves in memory is there
            // for the second. Journal 72 must still start at detail 1 after journal 71 ended at 2.
            EXPECT_EQ(ie_journal_transfer("000000071 "), 1);
            EXPECT_EQ(ie_journal_transfer("000000072 "), 1);
        },
        "", company(), false);
    EXPECT_EQ(run.status, 0);
    const written w = read_back(company(), "000000072 ");
    // One header for a journal is expected. ASSERT rather than EXPECT is needed because the lines
    // below index the vector.
    ASSERT_EQ(w.audit.size(), 2u);
    // Status T without a control company: the phantom company second.
    EXPECT_EQ(w.audit[0], "0000000001|000000071 |BBB|PHX|AAA");
    // Status S with a control company: source, control and target.
    EXPECT_EQ(w.audit[1], "0000000002|000000072 |AAA|CCC|BBB");
    // The journal number keeps its trailing blank in the detail, while the narrative comes back
    // without one.
    const std::vector<std::string> details = {
        "0000000001|0000000001|000000071 |000000071", "0000000001|0000000002|000000071 |000000071",
        "0000000002|0000000001|000000072 |000000072", "0000000002|0000000002|000000072 |000000072",
        "0000000002|0000000003|000000072 |000000072"};
    EXPECT_EQ(w.details, details);
    EXPECT_EQ(w.to_seqno, "0000000002");
}

// A second company opened in the same program numbers its transfers from
// its own series, so its first header has the number the first company's
// had: its details are numbered from 1 all the same, not on from the
// first company's.
TEST_P(JournalTransfer, ASecondCompanyOpenedNumbersItsDetailsFromOne) {
    // The name is static so that the function below can use it without a capture. Being derived
    // from the first company's name, it differs whenever that name does.
    static const std::string second = std::string(company()) + "ie";
    open_second_company(second.c_str(), GetParam() == "pg" ? db_backend::postgres : db_backend::native);
    // The second company is the open one here, so this call and the journal after it go to its
    // tables. The first company was prepared by SetUp and is opened again straight after.
    prepare_company();
    write_journal("000000072 ", 'S', "", "", 3);
    ASSERT_EQ(db_company_open(company()), 0) << dbi_errmsg();
    in_process([] { write_journal("000000071 ", 'S', "", "", 2); }, "", company(), false);
    const child_result run = in_process(
        [] {
            EXPECT_EQ(ie_journal_transfer("000000071 "), 1);
            // The company is changed in the middle of the run on purpose. Both transfers get
            // header 0000000001, so a detail counter remembered by header number alone would carry
            // on at 3 instead of starting at 1.
            ASSERT_EQ(db_company_open(second.c_str()), 0) << dbi_errmsg();
            EXPECT_EQ(ie_journal_transfer("000000072 "), 1);
        },
        "", company(), false);
    EXPECT_EQ(run.status, 0);
    const written w = read_back(second.c_str(), "000000072 ");
    const std::vector<std::string> details = {"0000000001|0000000001|000000072 |000000072",
                                              "0000000001|0000000002|000000072 |000000072",
                                              "0000000001|0000000003|000000072 |000000072"};
    EXPECT_EQ(w.details, details);
    // The first company must hold just its own two details, which shows that the three of the
    // second were written after the change and not into the old tables.
    EXPECT_EQ(read_back(company(), "000000071 ").details.size(), 2u);
}

TEST_P(JournalTransfer, AJournalNumberWithAQuoteTakesExactlyItsOwnLines) {
    in_process(
        [] {
            // The two numbers differ only in their sixth character, a quote against a 0. A quote
            // also ends a text literal in SQL, so a number put into a statement as it stands would
            // break it.
            write_journal("00000'073 ", 'S', "", "", 2);
            write_journal("000000073 ", 'S', "", "", 1);
        },
        "", company(), false);
    EXPECT_EQ(in_process([] { EXPECT_EQ(ie_journal_transfer("00000'073 "), 1); }, "", company(), false).status, 0);
    const written w = read_back(company(), "00000'073 ");
    ASSERT_EQ(w.audit.size(), 1u);
    // Status S with neither a control nor a phantom company puts the target second and leaves the
    // third place empty.
    EXPECT_EQ(w.audit[0], "0000000001|00000'073 |AAA|BBB|");
    // Two details, not three: the single line of journal 000000073 must not be drawn in.
    ASSERT_EQ(w.details.size(), 2u);
    for (const std::string& d : w.details) EXPECT_NE(d.find("|00000'073 |00000'073"), std::string::npos) << d;
    EXPECT_EQ(w.to_seqno, "0000000001");
}

// With DA0583 each GL detail carries its line's texts and analysis codes;
// with projects on inter-entity journals its project and expense codes.
TEST_P(JournalTransfer, DetailsCarryTheLineTextsAnalysisCodesAndProjects) {
    common_test::set_projects({"DA0583", "DA0582"}, company());
    common_test::see_projects();
    // The two projects and this key work together: the line texts and analysis codes come with
    // one, the project and expense codes with the other. All are switched back at the end of the
    // test.
    set_key("PR_INSTAL", "YES");
    clear_table("nl/nlanal.m");
    clear_table("ce/cegtext.m");
    clear_table("nl/prjx.m");
    clear_table("ie/ieglpdt.m");
    clear_table("ie/ieglphd.m");
    // This journal carries project codes, so the GLP mapping is added beside the GLJ row that
    // prepare_company put there.
    iecmtab_row m{};
    field_set(m.trans_type, "GLP");
    field_set(m.mapping_name, "ie_glp_header");
    put_row("ie/iecmtab.m", m);
    // The first line of the journal, line number 1 of its header record.
    nlanal_row a{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s%4d", "000000081 ", "", 1);
    // Only the 24 characters are copied, without the terminator, which would otherwise land in the
    // first byte after the key.
    std::memcpy(&a, key, 24);
    field_set(a.anal1, "AN1");
    field_set(a.anal2, "AN2");
    field_set(a.anal3, "AN3");
    put_row("nl/nlanal.m", a);
    cegtext_row t{};
    // The text key holds the same 24 characters after the prefix of 6, and 16 blanks after them,
    // 46 in all.
    std::snprintf(t.text_key, sizeof t.text_key, "%-6.6s%-10.10s%-10.10s%4d%-16.16s", "NL001 ", "000000081 ", "", 1, "");
    field_set(t.text_line1, "First text of the line");
    field_set(t.text_line5, "Fifth text");
    put_row("ce/cegtext.m", t);
    const int f = Ansisql() ? 0 : 1;  // the SQL row of a journal line is laid out apart
    in_process(
        [f] {
            write_journal("000000081 ", 'S', "", "", 2);
            prjx_row codes{};
            nl_jrn_ext_create("000000081 ", 0, &codes);
            // The codes of the lines stand 21 bytes apart. With f at 1 the first line's project
            // starts at byte 21, with f at 0 at byte 0. The expense codes follow the same rule.
            std::memcpy(codes.projects + 21 * f, "PRJ-1", 5);
            std::memcpy(codes.projects2 + 21 * f, "EXP-1", 5);
            // In spite of its name, this call is what puts the codes filled in above on file:
            // nothing else is done with them before the transfer finds them.
            ASSERT_TRUE(nl_jrn_ext_get(&codes));
        },
        "", company(), false);
    EXPECT_EQ(in_process([] { EXPECT_EQ(ie_journal_transfer("000000081 "), 1); }, "", company(), false).status, 0);
    const child_result r = in_process(
        [] {
            char key[RECORD_KEY_MAX] = {};
            iegljdt_row d{};
            // Details of a journal with projects are read from file 591, not from the 426 used by
            // read_back, though the row has the same type.
            ASSERT_TRUE(FileRead(591, 1, 'F', 1, key, 0, &d, 0) && errcode >= 0);
            EXPECT_EQ(std::string(rtrim(field_text(d.project))), "PRJ-1");
            EXPECT_EQ(std::string(rtrim(field_text(d.expense))), "EXP-1");
            EXPECT_EQ(std::string(rtrim(field_text(d.line_texts, 61))), "First text of the line");
            // The texts of a line lie end to end in 61 bytes each, so the fifth begins at 4 * 61 =
            // 244.
            EXPECT_EQ(std::string(rtrim(field_text(d.line_texts + 4 * 61, 61))), "Fifth text");
            EXPECT_EQ(std::string(rtrim(field_text(d.analysis, 11))), "AN1");
            // The analysis codes take 11 bytes each, which puts the second at 11 and the third at
            // 22.
            EXPECT_EQ(std::string(rtrim(field_text(d.analysis + 11, 11))), "AN2");
            EXPECT_EQ(std::string(rtrim(field_text(d.analysis + 22, 11))), "AN3");
            // The second line has neither.
            ASSERT_TRUE(FileRead(591, 1, 'N', 1, key, 0, &d, 0) && errcode >= 0);
            EXPECT_EQ(std::string(rtrim(field_text(d.line_texts, 61))), "");
            EXPECT_EQ(std::string(rtrim(field_text(d.analysis, 11))), "");
        },
        "", company(), false);
    EXPECT_EQ(r.status, 0);
    // The tests that follow expect no projects, so the key and the list are put back to nothing.
    set_key("PR_INSTAL", nullptr);
    common_test::set_projects({}, company());
    common_test::see_projects();
}

// TEST_P only describes the cases. They run once the suite is instantiated, so without this line
// none of them would be executed.
BACKEND_TESTS(JournalTransfer);

TEST(ProjectDefaults, ChecksInTheirOrderEachOnItsField) {
    clear_table("nl/nlmast.m");
    clear_table("pr/prpj.m");
    clear_table("pr/prer.m");
    clear_table("nl/nluact.m");
    char project[745] = {};
    std::snprintf(project, 21, "%s", "PRJ1");
    put_row("pr/prpj.m", project);
    char expense[109] = {};
    std::snprintf(expense, 21, "%s", "EXP1");
    put_row("pr/prer.m", expense);
    char code[1192] = {};
    std::snprintf(code, 17, "%s", "1234-100-AA");
    put_row("nl/nlmast.m", code);
    // Global projects: GP1 owned by BBB, GP2 by CCC, GP3 with no owner.
    for (const char* p : {"GP1", "GP2", "GP3"}) {
        // The same buffer served PRJ1 and serves the three global projects in turn. It is wiped
        // first, so nothing of a former row stays behind.
        std::memset(project, 0, sizeof project);
        std::snprintf(project, 21, "%s", p);
        // The description starts at byte 94 and has 41 bytes with its terminator.
        std::snprintf(project + 94, 41, "Global %s", p);
        put_row("global/prpj.m", project);
    }
    for (const auto& [p, owner] : {std::pair{"GP1", "BBB"}, std::pair{"GP2", "CCC"}}) {
        char x1[34] = {};
        std::snprintf(x1, 21, "%s", p);
        // The owner follows the 21 bytes of the project code. GP3 gets no such row, and a project
        // without an owner is accepted for any target tried here.
        std::snprintf(x1 + 21, 4, "%s", owner);
        put_row("global/prpjx1.m", x1);
    }
    nluact_row b{};
    field_set(b.user, "B");
    field_set(b.allow_authorise, "y");
    // The limit itself is allowed: the cases below accept 500 and refuse 500.01.
    b.authorise_limit = 500;
    put_row("nl/nluact.m", b);
    // An empty field and message mean that the checks must pass. Otherwise they name the field the
    // cursor is to go to and the popup that must be shown.
    struct row {
        bool da0594;
        const char *project, *expense, *code, *target, *authoriser;
        double value;
        const char *field, *message;
    } cases[] = {
        {false, "PRJ1", "EXP1", "", "", "", 0, "", ""},
        {false, "", "", "1234-100-AA", "", "", 0, "", ""},
        {false, "NOPE", "", "", "", "", 0, "def_project", "project_not_on_file"},
        {false, "PRJ1", "NOPE", "", "", "", 0, "def_expense", "exp_not_on_file"},
        {false, "", "", "9999-100-AA", "", "", 0, "def_post_code", "account_not_found"},
        {false, "PRJ1", "", "1234-100-AA", "", "", 0, "def_post_code", "error_proj_exp"},
        {false, "", "EXP1", "1234-100-AA", "", "", 0, "def_post_code", "error_proj_exp"},
        {false, "", "", "", "NOPE", "", 0, "def_target_project", "project_not_on_file"},
        {false, "", "", "", "GP1", "", 0, "", ""},
        {false, "", "", "", "GP3", "", 0, "", ""},
        {false, "", "", "", "GP2", "", 0, "def_target_project", "not_owning_company"},
        {true, "", "", "", "", "B", 500, "", ""},
        {true, "", "", "", "", "B", 500.01, "authoriser", "invalid_auth"},
        {true, "", "", "", "", "NOBODY", 1, "authoriser", "invalid_auth"},
    };
    // The cases are run in two passes, without and with DA0594, because the project has to be
    // installed before the run that depends on it.
    for (const bool da0594 : {false, true}) {
        install_projects(da0594 ? std::initializer_list<const char*>{"DA0594"} : std::initializer_list<const char*>{});
        for (const row& c : cases) {
            if (c.da0594 != da0594) continue;
            const child_result r = in_process(
                [&] {
                    nljrn_x x{};
                    // The target company decides who may use a global project: GP1, owned by BBB,
                    // passes, while GP2, owned by CCC, is refused.
                    field_set(x.orig_target_co, "BBB");
                    field_set(x.def_project, c.project);
                    field_set(x.def_expense, c.expense);
                    field_set(x.def_post_code, c.code);
                    field_set(x.def_target_project, c.target);
                    field_set(x.authoriser, c.authoriser);
                    const char* field = nullptr;
                    // The result is -1 when all checks pass and 0 when one fails. The field name
                    // comes back through the last argument.
                    EXPECT_EQ(ie_project_defaults_check(&x, c.value, 1, 0, &field), c.field[0] ? 0 : -1);
                    // On success the name must be an empty string. The pointer starts as null, so
                    // a check that never set it would fail here.
                    EXPECT_STREQ(field, c.field);
                },
                "ENTER\n");
            EXPECT_EQ(r.status, 0) << c.project << "/" << c.code << "/" << c.target << r.transcript;
            if (c.message[0]) {
                EXPECT_NE(r.transcript.find(std::string("POPUP ") + c.message), std::string::npos) << r.transcript;
            }
        }
    }
    install_projects({});
}

TEST(ProjectDefaults, ATargetProjectTheGroupMayNotViewKeepsItsDescription) {
    clear_table("global/prpj.m");
    char project[745] = {};
    std::snprintf(project, 21, "%s", "GP1");
    std::snprintf(project + 94, 41, "%s", "Bridge works");
    put_row("global/prpj.m", project);
    const child_result r = in_process(
        [] {
            // The buffer starts with other text and is reused by the calls below, so an old
            // description left standing would be seen.
            char description[41] = "x";
            EXPECT_EQ(ie_target_project_desc("GP1", description), 1);
            EXPECT_STREQ(description, "Bridge works");
            EXPECT_EQ(ie_target_project_desc("NONE", description), 0);
            EXPECT_STREQ(description, "");
            AddSecTables("pr_project", 0, 0, 0);
            // After AddSecTables the same project gives -1, a result apart from the 0 of an
            // unknown project. The description is emptied in both cases, so a caller that ignores
            // the result shows nothing.
            EXPECT_EQ(ie_target_project_desc("GP1", description), -1);
            EXPECT_STREQ(description, "");
            DeleteSecTables();
        },
        "", "t1", false);
    EXPECT_EQ(r.status, 0) << r.transcript;
}

}  // namespace
