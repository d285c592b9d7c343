// Charge-scheme maintenance on a temporary company: the checks of the
// scheme header in their order, the save of a header with its "SPIL" row
// and two-digit priority, the deletion of a whole scheme in one go, and
// the program under the scripted driver from both bundles (refused
// without DA0514, a new scheme left without a rule leaving no row, a
// second clerk on the same scheme told it is in use).
#include "sales/charge_maintenance/scheme_header.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_schemes.h"

namespace {

using namespace common_test;
namespace fs = std::filesystem;

// Set up once, before the first test, and shared by them, so rows written by one test are still
// there for the next unless SetUp clears their table.
const auto* env = temp_company();

// Cuts a value that is too long to N - 1 bytes and ends it with a zero byte, so a field filled
// here can be read as a C string.
template <size_t N>
void set(char (&field)[N], const char* value) {
    std::snprintf(field, N, "%s", value);
}

// Walks the table by its key 1 from the first row until a read returns a negative status. Row has
// to be the struct of that table, since its size is the length read. A table that cannot be opened
// gives an empty vector, just like one without rows.
template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> out;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    if (!h.ok()) return out;
    Row r{};
    char key[128] = {};
    for (int mode = DBI_FIRST; dbi_read(h.get(), mode, key, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT) out.push_back(r);
    return out;
}

// A header as the form leaves it.
cgchgsch_row header(const char* code, const char* priority, const char* level, const char* calculation,
                    const char* after = "", const char* foc = "N", const char* services = "N") {
    // Starts from zero bytes, so what is not set below, such as charge_class and new_record, is
    // empty. The save test relies on that when it expects "DISC" afterwards.
    cgchgsch_row h{};
    set(h.scheme_code, code);
    set(h.priority, priority);
    set(h.order_line, level);
    set(h.calculation, calculation);
    set(h.after_discount, after);
    set(h.foc, foc);
    set(h.include_services, services);
    return h;
}

// The status stays -1 until the program has run. The transcript also holds the program's error
// output, so one search covers both.
struct run_result {
    int status = -1;
    std::string transcript;
};

// Runs "<bundle> charge_scheme_entry_main ''" under the script.
run_result run_entry(const char* bundle, const std::string& script) {
    // The process id and this counter together give each run its own script, transcript and error
    // files. A transcript left by an earlier run is therefore not read by mistake.
    static int runs = 0;
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(++runs);
    const fs::path script_path = env->root() / ("cs-script-" + tag);
    const fs::path transcript = env->root() / ("cs-transcript-" + tag);
    const fs::path err = env->root() / ("cs-err-" + tag);
    // The unnamed stream is closed at the end of the statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(script_path) << script;
    std::vector<std::string> e = program_environment(env->root(), "t1");
    e.push_back("VESTRA_SCRIPT=" + script_path.string());
    e.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    // The test closes its own database session for the time the program runs. It is opened again
    // before returning, because callers go on to read tables with rows_of.
    dbi_shutdown();
    run_result r;
    r.status = run_program({bundle, "charge_scheme_entry_main", ""}, e, err);
    db_company_open("t1");
    r.transcript = read_file(transcript) + read_file(err);
    return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SchemeHeader : public ::testing::Test {
protected:
    // Clears the tables these tests count rows in. Without it the exact sizes expected below would
    // depend on which tests ran before.
    void SetUp() override {
        for (const char* t : {"ce/cgchgsch.m", "ce/cggrpsch.m", "ce/cgsrule.m", "ce/cgchcode.m", "ce/cgcrit.m",
                              "ce/cgchgdet.m"})
            clear_table(t);
        set_key("NLCODESTR", "4");
        // The posting code the schemes charge to.
        static char row[1192] = {};
        // The code stands at the very start of the row and the rest stays zero. The cases below
        // use "4000" as the posting code on file and "9999" as the one that is not.
        std::memcpy(row, "4000", 4);
        const dbi_handle nl(dbi_open("nl/nlmast.m", 1, 0, 1));
        ASSERT_TRUE(nl.ok());
        dbi_write(nl.get(), row, sizeof row, 0);
    }
};

TEST_F(SchemeHeader, ChecksInTheirOrder) {
    struct check_case {
        const char* what;
        cgchgsch_row h;
        const char* as_read;
        const char* gl;
        int cursor;  // 0: passes
        const char* message;
    };
    // The first two cases differ in the calculation apart from their codes: after scheme "AB", K
    // is refused at field 6 while G passes. G passes although SetUp has left no scheme "AB" on
    // file, so the check does not ask for that row.
    const check_case cases[] = {
        {"order K after a scheme", header("OK", "05", "O", "K", "AB"), "", "4000", 6, "no_after_discount"},
        {"order G after a scheme", header("OG", "05", "O", "G", "AB"), "", "4000", 0, ""},
        {"line N", header("LN", "05", "L", "N"), "", "4000", 5, "linecalc_error"},
        {"priority AB", header("P1", "AB", "L", "L"), "", "4000", 1, "incorrect_priority"},
        {"priority 7", header("P7", "7", "L", "L"), "", "4000", 0, ""},
        {"empty G/L", header("GL", "05", "L", "L"), "", "", 10, "not_empty_posting"},
        {"G/L not on file", header("GX", "05", "L", "L"), "", "9999", 10, "invalid_posting"},
        {"neither order nor line", header("NL", "05", "X", "L"), "", "4000", 3, "lineorder_error"},
        {"manual made automatic", header("MA", "05", "L", "L"), "M", "4000", 1, "must_be_manual"},
        {"automatic made manual", header("AM", "M", "L", "L"), "05", "4000", 1, "invalid_manual"},
        {"after itself", header("SS", "05", "L", "D", "SS"), "", "4000", 6, "not_same_scheme"},
        {"free and manual", header("FM", "M", "L", "", "", "Y"), "", "4000", 4, "no_foc_manual"},
        {"free with a calculation", header("FC", "05", "L", "L", "", "Y"), "", "4000", 5, "no_calc_foc"},
        {"D without after", header("DA", "05", "L", "D"), "", "4000", 6, "after_disc_needed"},
        {"services on a line", header("SL", "05", "L", "L", "", "N", "Y"), "", "4000", 7, "no_include_service"},
    };
    std::string keys;
    // One ENTER for each case closes the pop-ups. Of the 15 cases 13 are refused and 2 pass, so
    // two keys are left over.
    for (size_t i = 0; i < std::size(cases); ++i) keys += "ENTER\n";
    const child_result r = in_process(
        [&] {
            for (const auto& c : cases) {
                int cursor = 0;
                // A fresh writable copy for each case, because the check rewrites the code in
                // place and c.gl points to a string literal.
                char gl[17] = {};
                std::snprintf(gl, sizeof gl, "%s", c.gl);
                // The check answers -1 for a header that may be saved and 0 for a refused one, so
                // the expected value is the reverse of what a reader may assume.
                EXPECT_EQ(charge_scheme_header_check(c.h, &cursor, c.as_read, gl), c.cursor ? 0 : -1) << c.what;
                if (c.cursor) {
                    EXPECT_EQ(cursor, c.cursor) << c.what;
                }
            }
        },
        keys);
    EXPECT_EQ(r.status, 0) << r.transcript;
    for (const auto& c : cases) {
        if (c.cursor) {
            // One transcript serves the whole table of cases. The refused cases have different
            // messages, so finding a message here shows its own case raised it.
            EXPECT_TRUE(has(r.transcript, std::string("POPUP ") + c.message)) << c.what << r.transcript;
        }
    }
}

TEST_F(SchemeHeader, SaveWritesTheGroupRowAndATwoDigitPriority) {
    cgchgsch_row h = header("NS", "7", "L", "L");
    set(h.new_record, "NEWREC");
    // The header goes in with priority "7", no charge class and the "NEWREC" marker. The rows read
    // back show what the save itself adds or changes.
    ASSERT_EQ(charge_scheme_header_save(h), 0);
    const auto headers = rows_of<cgchgsch_row>("ce/cgchgsch.m");
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(std::string(field_text(headers[0].priority)), "07");
    EXPECT_EQ(std::string(field_text(headers[0].charge_class)), "DISC");
    EXPECT_EQ(std::string(field_text(headers[0].new_record)), "") << "the marker is cleared";
    const auto groups = rows_of<cggrpsch_row>("ce/cggrpsch.m");
    ASSERT_EQ(groups.size(), 1u);
    // Compared as 20 raw bytes, since the group code is padded with blanks: "SPIL" and 16 blanks.
    // A zero-padded key would fail here.
    EXPECT_EQ(std::string(groups[0].group_code, 20), "SPIL                ");
    EXPECT_EQ(std::string(field_text(groups[0].member_code)), "NS");
    EXPECT_EQ(std::string(field_text(groups[0].group_flag)), "S");
    // Saved again: still one group row, "M" kept as entered.
    set(h.priority, "M");
    // The second save meets a header and a group row already on file, so it has to rewrite the one
    // and leave the other single.
    ASSERT_EQ(charge_scheme_header_save(h), 0);
    EXPECT_EQ(rows_of<cggrpsch_row>("ce/cggrpsch.m").size(), 1u);
    EXPECT_EQ(std::string(field_text(rows_of<cgchgsch_row>("ce/cgchgsch.m")[0].priority)), "M");
}

TEST_F(SchemeHeader, TheProgramFromBothBundles) {
    // Without DA0514 the program ends at once, with a status that says so.
    install_projects({});
    for (const char* bundle : {VESTRAD_BIN, VESTRAP_BIN}) {
        const run_result r = run_entry(bundle, "");
        EXPECT_NE(r.status, 0) << bundle;
        EXPECT_TRUE(has(r.transcript, "Project DA0514 is not installed")) << r.transcript;
    }
    install_projects({"DA0514"});
    // A new scheme left with F1 before any rule is saved leaves no row.
    for (const char* bundle : {VESTRAD_BIN, VESTRAP_BIN}) {
        // The script types a code and takes it with F9, which opens the header form. One F1 leaves
        // that form and the other the program.
        const run_result r = run_entry(bundle, "=NEW1\nF9\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "FORM header_details")) << r.transcript;
        EXPECT_TRUE(rows_of<cgchgsch_row>("ce/cgchgsch.m").empty()) << bundle;
    }
    // A blank code is refused; a code with a quote too.
    const run_result blank = run_entry(VESTRAD_BIN, "F9\nENTER\n=A\"B\nF9\nENTER\nF1\n");
    EXPECT_TRUE(has(blank.transcript, "POPUP blank_scheme")) << blank.transcript;
    EXPECT_TRUE(has(blank.transcript, "POPUP invalid_scheme_code")) << blank.transcript;
    EXPECT_TRUE(rows_of<cgchgsch_row>("ce/cgchgsch.m").empty());
    install_projects({});
}

TEST_F(SchemeHeader, ASecondClerkOnTheSameSchemeIsToldItIsInUse) {
    install_projects({"DA0514"});
    cgchgsch_row h = header("HELD", "05", "L", "L");
    ASSERT_EQ(charge_scheme_header_save(h), 0);
    // The first clerk, another process, holds the header until the second
    // clerk's run has ended.
    dbi_shutdown();
    // Two pipes put the processes in step: over ready the first clerk reports that the header is
    // held, over done the test tells it to let go. No waiting time has to be guessed.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // The fork comes after dbi_shutdown, so the child does not inherit an open database session.
    // Each process opens the company for itself.
    const pid_t first = fork();
    if (first == 0) {
        close(ready[0]);
        // The child must close its copy of the write end. Otherwise its read on done could not see
        // the end of the pipe if the test stopped early, and it would wait for good.
        close(done[1]);
        db_company_open("t1");
        // The lock is taken inside a transaction that stays open until the go-ahead arrives. It is
        // then aborted, as the child has changed nothing.
        dbi_beginx();
        char key[RECORD_KEY_MAX + 1] = "HELD";
        cgchgsch_row held{};
        const char ok = FileRead(CG_SCHEMES_FILE, 2, 'D', 1, key, 1, &held, 0) ? 'Y' : 'N';
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        char go = 0;
        if (read(done[0], &go, 1) < 0) _exit(1);
        dbi_abortx();
        // _exit leaves without running exit handlers or returning into the test runner, which
        // would otherwise go on with the remaining tests in the child too.
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    char ok = 'N';
    // Blocks until the child has tried its locked read, so the second clerk cannot start before
    // the header is held.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    db_company_open("t1");
    EXPECT_EQ(ok, 'Y');
    const run_result r = run_entry(VESTRAD_BIN, "=HELD\nF9\nENTER\nF1\n");
    // Written only after the program has ended, which keeps the header locked during the whole run
    // of the second clerk.
    if (write(done[1], "x", 1) != 1) ADD_FAILURE() << "the first clerk could not be let go";
    close(done[1]);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP record_locked")) << r.transcript;
    EXPECT_EQ(rows_of<cgchgsch_row>("ce/cgchgsch.m").size(), 1u) << "the scheme stays as it was";
    install_projects({});
}

TEST_F(SchemeHeader, DeletingASchemeTakesAllItsRows) {
    cgchgsch_row h = header("DL", "05", "L", "L");
    ASSERT_EQ(charge_scheme_header_save(h), 0);
    // A second scheme with a rule of its own shows that the deletion keeps to its scheme: "KP"
    // must still have its header, rule and group row.
    cgchgsch_row other = header("KP", "05", "L", "L");
    ASSERT_EQ(charge_scheme_header_save(other), 0);
    ASSERT_EQ(cg_save_rule("DL", 1, "0001", "Rule one", 'S', "001_WAREHOUSE==\"01\""), 0);
    ASSERT_EQ(cg_save_rule("KP", 1, "0001", "Kept", 'S', "001_WAREHOUSE==\"02\""), 0);
    // Declined, nothing goes; confirmed, the whole scheme.
    const child_result declined = in_process([] { EXPECT_EQ(charge_scheme_delete("DL"), 0); }, "F1\n");
    EXPECT_EQ(declined.status, 0) << declined.transcript;
    EXPECT_EQ(rows_of<cgchgsch_row>("ce/cgchgsch.m").size(), 2u);
    const child_result confirmed = in_process([] { EXPECT_EQ(charge_scheme_delete("DL"), -1); }, "F9\n");
    EXPECT_EQ(confirmed.status, 0) << confirmed.transcript;
    const auto headers = rows_of<cgchgsch_row>("ce/cgchgsch.m");
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(std::string(field_text(headers[0].scheme_code)), "KP");
    const auto rules = rows_of<cgsrule_row>("ce/cgsrule.m");
    ASSERT_EQ(rules.size(), 1u);
    // The rule key starts with the scheme code padded to four characters, hence "KP" and two
    // blanks.
    EXPECT_EQ(std::string(rules[0].rule_key, 4), "KP  ");
    for (const cgcrit_row& c : rows_of<cgcrit_row>("ce/cgcrit.m"))
        EXPECT_NE(std::string(c.crit_owner, 4), "DL  ") << "no criteria of the deleted scheme";
    const auto groups = rows_of<cggrpsch_row>("ce/cggrpsch.m");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(std::string(field_text(groups[0].member_code)), "KP");
}

// F10 prints the header as the form holds it.
TEST_F(SchemeHeader, TheHeaderPrints) {
    const child_result r = in_process([] {
        const app_context_scope app("op", "charge_scheme_entry", 2);
        // This header is not saved, so the text found in the print can only come from the struct
        // handed over and not from the table.
        cgchgsch_row h = header("PR", "07", "O", "G", "AB");
        set(h.description, "Order discount");
        print_scheme_header(h, "4000");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The test does not know the name of the spool file, so it joins the text files of the spool
    // directory and searches them together.
    std::string printed;
    for (const auto& entry : fs::directory_iterator(env->root() / "t1" / "spool"))
        if (entry.path().extension() == ".txt") printed += read_file(entry.path());
    EXPECT_TRUE(has(printed, "Charge scheme PR")) << printed;
    EXPECT_TRUE(has(printed, "Order discount")) << printed;
    EXPECT_TRUE(has(printed, "G/L code 4000")) << printed;
    EXPECT_TRUE(has(printed, "After discount of AB")) << printed;
}

}  // namespace
