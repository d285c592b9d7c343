// The transfer interface on a temporary company: transfer file names and
// the listing of the inbound directory, the code mapping through a plan's
// patterns, the column mappings, the journal numbers of imported journals
// and the start of the error report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/postings/inter_entity/ie_code_mapping.h"
#include "common/postings/inter_entity/ie_transfer.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/lists/linked_list.h"
#include "records/tables/layout_calls.h"
#include "table_modules/row_layouts.h"
#include "tables/common_journals.h"
#include "tables/inter_entity.h"
#include "tables/journal.h"
#include "tables/ledger_services.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_child;
using common_test::in_process;
using common_test::key_value;
using common_test::put_row;
using common_test::set_key;
using common_test::slurp;

// Prepares tables, system keys and directories, calls the transfer interface in a run of its own,
// and checks the results inside the run and the popups or stored rows after it. The helpers
// put_plan, put_pattern and map hide the byte layouts of the code mapping, so its tests read as
// codes in and codes out. run_report puts a program that records its arguments in place of the
// report runtime, which makes the command itself the thing tested. Keys that would change other
// tests are reset when a test is done.
TempCompanyEnvironment* const company = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The directory is emptied as well as made. run_report is called many times with the same name,
// and a file from an earlier call would look like a result of the present one.
std::filesystem::path scratch(const char* name) {
    const std::filesystem::path dir = company->root() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// ---------------------------------------------------------------- transfer files

TEST(TransferFiles, NamesOfTransferFiles) {
    // A valid name gives -1 and a refused one 0. The second argument decides whether a refusal is
    // shown, so the script holds four ENTERs for four popups and none for the last call.
    const child_result r = in_process([] {
        EXPECT_EQ(ie_ascii_name_valid("TRANS01.iuf", 1), -1);
        EXPECT_EQ(ie_ascii_name_valid("TRANS01.IUF", 1), -1);
        EXPECT_EQ(ie_ascii_name_valid(".IUF", 1), 0);
        EXPECT_EQ(ie_ascii_name_valid("TRANS01", 1), 0);
        EXPECT_EQ(ie_ascii_name_valid("TRANS01.TXT", 1), 0);
        EXPECT_EQ(ie_ascii_name_valid("../x.IUF", 1), 0);
        EXPECT_EQ(ie_ascii_name_valid("TRANS01.TXT", 0), 0);  // quietly
    }, "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP ie_ascii_format_err (\".IUF\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP ie_ascii_format_err (\"TRANS01\")")) << r.transcript;
    // A name with another suffix gets a message of its own. A missing stem, a missing suffix and a
    // path all count as errors of format.
    EXPECT_TRUE(has(r.transcript, "POPUP ie_ascii_suffix_err (\"TRANS01.TXT\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP ie_ascii_format_err (\"../x.IUF\")")) << r.transcript;
}

TEST(TransferFiles, TheInboundDirectoryIsListed) {
    const std::filesystem::path in = scratch("inbound");
    std::filesystem::create_directories(in / "day1");
    std::filesystem::create_directories(in / "empty");
    // The names are created out of order, since the listing has to sort them. ABCDEFGHIJKLM.IUF
    // has exactly 17 characters, the most that fit an entry of 18 with its terminator. NOTE.TXT is
    // left out for its suffix.
    for (const char* name : {"TRANS02.IUF", "TRANS01.IUF", "ABCDEFGHIJKLMNOPQR.IUF", "ABCDEFGHIJKLM.IUF", "NOTE.TXT"})
        std::ofstream(in / "day1" / name) << "x";
    // This file lies one level above day1, where only a name with ".." in it could reach it.
    std::ofstream(in / "OUTSIDE.IUF") << "x";
    // The directory is taken as it stands, here from the company's root.
    set_key("IEINDD", "inbound/");
    const child_result r = in_process([&] {
        // The inbound directory is given as a relative path, so the listing works only from the
        // company's root.
        ASSERT_EQ(chdir(company->root().c_str()), 0);
        // Blanks around the sub-directory are dropped. A sub-directory or file name that holds a
        // path gives an empty string, so the caller must test for that before opening anything.
        EXPECT_STREQ(ie_in_path(" day1 ", "TRANS01.IUF"), "inbound/day1/TRANS01.IUF");
        EXPECT_STREQ(ie_in_path("../day1", "TRANS01.IUF"), "");
        EXPECT_STREQ(ie_in_path("a/b", "TRANS01.IUF"), "");
        EXPECT_STREQ(ie_in_path("day1", "../OUTSIDE.IUF"), "");

        ll_list list{};
        ASSERT_EQ(ie_ascii_file_list(&list, "day1"), 3);
        char entry[18] = {};
        std::string names;
        for (int f = ll_read(&list, 'F', 0, nullptr, entry); f; f = ll_read(&list, 'N', 0, nullptr, entry))
            names += std::string(rtrim(entry)) + ",";
        // The name of 18 characters is not listed.
        EXPECT_EQ(names, "ABCDEFGHIJKLM.IUF,TRANS01.IUF,TRANS02.IUF,");
        // The list that held three names is used again. The result of 0 is the count for the new
        // directory, not for what was there before.
        EXPECT_EQ(ie_ascii_file_list(&list, "empty"), 0);
        // A sub-directory that is not a plain name lists nothing.
        EXPECT_EQ(ie_ascii_file_list(&list, "../inbound"), 0);
        EXPECT_EQ(ie_ascii_file_list(&list, "day1/.."), 0);
        ll_destroy(&list);

        char chosen[18] = "TRANS01.IUF";
        // The browse opens on the name already chosen: one DOWN from TRANS01.IUF reaches
        // TRANS02.IUF. Had it opened at the top, DOWN would have ended on TRANS01.IUF.
        EXPECT_EQ(ie_ascii_file_pick(chosen, "day1"), 3);
        EXPECT_STREQ(chosen, "TRANS02.IUF");
        EXPECT_EQ(ie_ascii_file_pick(chosen, "empty"), 0);
        // With nothing to pick, the earlier choice stays as it was.
        EXPECT_STREQ(chosen, "TRANS02.IUF");
    }, "ENTER\nENTER\nDOWN\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP ie_ascii_format_err (\"../inbound\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP no_files_found")) << r.transcript;
    set_key("IEINDD", "");
}

// ---------------------------------------------------------------- code mapping

void put_plan(const char* plan) {
    // A plan carries two default codes, and the kind passed to map decides between them. The texts
    // with "D" in front are fallbacks for patterns that leave them blank.
    gcmaph_row h{};
    field_set(h.map_code, plan);
    field_set(h.plan_default, "DEFAULT");
    field_set(h.plan_default_b, "DEFAULT-B");
    field_set(h.default_description, "Plan text");
    // The account type and the short name are copied as three bare characters with no terminator.
    std::memcpy(h.default_account_type, "DAT", 3);
    std::memcpy(h.default_short_name, "DSN", 3);
    put_row("gc/gcmaph.m", h);
}

void put_pattern(const char* plan, const char* pattern, const char* tmpl, const char* account_type) {
    gcmapd_row d{};
    field_fill(d.plan_code, sizeof d.plan_code, plan);
    field_pad(d.pattern, sizeof d.pattern, pattern);
    field_set(d.code_template, tmpl);
    field_set(d.map_kind, "K");
    // At most three characters are copied, and a shorter type leaves zero bytes from the
    // initialised row. An empty type therefore stays blank, and the plan's default takes its
    // place.
    std::memcpy(d.account_type, account_type, std::strlen(account_type) < 3 ? std::strlen(account_type) : 3);
    put_row("gc/gcmapd.m", d);
}

struct mapped {
    std::string code, account_type, short_name, description, map_kind;
};

mapped map(const char* plan, const char* code, char kind = ' ') {
    char record[128] = {};
    // ie_map_code takes the plan from byte 52 of the first record. In the second it finds the code
    // at the start and the kind at byte 120.
    std::memcpy(record + 52, plan, 4);
    char code_rec[128] = {};
    std::snprintf(code_rec, 18, "%s", code);
    code_rec[120] = kind;
    char result[IE_MAP_RESULT];
    const char* got = ie_map_code(record, code_rec, result);
    mapped m;
    // The code is the returned text. The other values are cut out of result: the map kind at 0,
    // the account type at 2, the short name at 5 and the description at 8.
    m.code = got;
    m.map_kind = std::string(field_text(result, 2));
    // The length is bounded by 3 because the next value follows directly when all three characters
    // are used.
    m.account_type = std::string(result + 2, strnlen(result + 2, 3));
    m.short_name = std::string(result + 5, strnlen(result + 5, 3));
    m.description = std::string(field_text(result + 8, 36));
    return m;
}

TEST(CodeMapping, TheFewestWildcardsWin) {
    clear_table("gc/gcmaph.m");
    clear_table("gc/gcmapd.m");
    put_plan("PL01");
    put_pattern("PL01", "1!!!", "X???", "A3");
    put_pattern("PL01", "10??", "20??", "");
    put_pattern("PL01", "5?", "E?", "E1");     // equal counts: the first in key order
    put_pattern("PL01", "?Q", "F?", "F1");
    put_pattern("PL01", "7?? 9", "NEVER", "");  // a blank in the pattern fails the row
    put_plan("PL02");
    // The same code without any wildcard, but in another plan. It would beat all patterns of PL01
    // if the search did not keep to the plan asked for.
    put_pattern("PL02", "1034", "OTHER", "");
    // The answers must not depend on GCMAPLIST, so the same expectations are run with both
    // settings.
    for (const char* cached : {"NO", "YES"}) {
        set_key("GCMAPLIST", cached);
        const child_result r = in_process([] {
            mapped m = map("PL01", "1034");
            EXPECT_EQ(m.code, "2034");
            EXPECT_EQ(m.map_kind, "K");
            EXPECT_EQ(m.account_type, "DAT");  // blank: the plan's default
            EXPECT_EQ(m.short_name, "DSN");
            EXPECT_EQ(m.description, "Plan text");
            m = map("PL01", "1999");
            EXPECT_EQ(m.code, "X???");  // "1!!!" keeps no character for the template
            m = map("PL01", "5Q");
            EXPECT_EQ(m.code, "EQ");
            EXPECT_EQ(m.account_type, "E1");
            EXPECT_EQ(map("PL01", "7AB 9").code, "DEFAULT");
            EXPECT_EQ(map("PL01", "ZZZ").code, "DEFAULT");
            // Kind b takes the second default of the plan, where the blank kind of the line above
            // takes the first.
            EXPECT_EQ(map("PL01", "ZZZ", 'b').code, "DEFAULT-B");
            // A plan that is not on file has no default to fall back on and gives an empty code.
            EXPECT_EQ(map("NONE", "1034").code, "");
        }, "", "t1", false);
        EXPECT_EQ(r.status, 0) << cached;
    }
    set_key("GCMAPLIST", "NO");
}

TEST(CodeMapping, ColumnMappingsAndKinds) {
    clear_table("ie/iecmtab.m");
    iecmtab_row row{};
    field_set(row.trans_type, "GLJ");
    field_set(row.mapping_name, "ie_glj_header");
    put_row("ie/iecmtab.m", row);
    // in_child is used here and not in_process, because the last call is meant to end the run.
    const child_result r = in_child([] {
        ie_colmap_init();
        char type[4], name[21];
        EXPECT_EQ(ie_colmap_code("ie_glj_header", type), -1);
        EXPECT_STREQ(type, "GLJ");
        EXPECT_EQ(ie_colmap_name("GLJ", name), -1);
        EXPECT_STREQ(name, "ie_glj_header");
        // Only the GLJ row is on file. The lookup of another name gives 0 and empties type, which
        // still held GLJ from the first call.
        EXPECT_EQ(ie_colmap_code("ie_glp_header", type), 0);
        EXPECT_STREQ(type, "");
        ie_colmap_free();

        // The kind belongs in the first two bytes and the mapping name starts at byte 2. Writing
        // "P" with its terminator fills exactly the space in front, so the name is unharmed.
        char entry[33] = {};
        std::memcpy(entry + 2, "IEPeriodMapping", 15);
        EXPECT_EQ(ie_mapping_kind(entry), -1);
        EXPECT_STREQ(entry, "P");
        EXPECT_STREQ(entry + 2, "IEPeriodMapping");
        EXPECT_EQ(ie_mapping_kind_find("E"), -1);
        EXPECT_EQ(ie_mapping_kind_find("X"), 0);
        // A name missing from the table ends the run.
        ie_colmap_init();
        // The table was freed above and is loaded again first, so it is the missing name that ends
        // the run and not an unloaded table.
        ie_colmap_add("ie_no_such_map");
        ADD_FAILURE() << "not ended";
    }, "", "t1", false);
    // The opposite of the other tests: an exit status of 0 would mean that the missing mapping was
    // accepted.
    EXPECT_NE(r.status, 0);
}

// ---------------------------------------------------------------- journal numbers

TEST(JournalNumbers, NumbersInUseArePassedOver) {
    clear_table("nl/nljrn.m");
    clear_table("nl/nljreg.m");
    set_key("NLSEQJRN", "YES");
    // The series stands at 100. Number 101 is taken by a journal and 102 by the register, so the
    // next free one is 103, and both places have to be looked at to find it.
    set_key("NLLASTJNIE", "000000100");
    set_key("NLFORMJNIE", "#########");
    nljrn_row journal{};
    // The start of the row is blanked before the number goes in, so the bytes after it are blanks
    // and not zeros.
    std::memset(&journal, ' ', 16);
    std::memcpy(journal.journal_no, "000000101 ", 10);
    {
        // Stored as the back end keeps journal lines (narrower on SQL).
        const dbi_handle h(dbi_open("nl/nljrn.m", 1, 0, 1));
        layout_write(journal_layout, journal_layout.table, &journal,
                     [&](const void* row, int length) { dbi_write(h.get(), row, length, 0); });
        ASSERT_GE(errcode, 0) << dbi_errmsg();
    }
    nljreg_row taken{};
    std::memcpy(taken.journal_no, "000000102 ", 10);
    // The number is taken by its row in the register alone, as no journal 102 is written.
    taken.status[0] = 'P';
    put_row("nl/nljreg.m", taken);
    const child_result r = in_process([] {
        char number[11] = {};
        // The format of nine places gives nine digits, and the tenth character of the number is a
        // blank.
        ASSERT_EQ(ie_journal_number(number, 3, 1, 1, 1, 1), -1);
        EXPECT_STREQ(number, "000000103 ");
    }, "", "t1", false);
    EXPECT_EQ(r.status, 0);
    // The series moves on to the number given out, past the two that were skipped, so the next
    // call does not try them again.
    EXPECT_EQ(key_value("NLLASTJNIE"), "000000103");
    const dbi_handle reg(dbi_open("nl/nljreg.m", 0, 0, 0));
    nljreg_row row{};
    char key[16] = "000000103 ";
    ASSERT_GE(dbi_read(reg.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    // Handing out the number also enters it in the register, with status G, so it now counts as
    // taken.
    EXPECT_EQ(row.status[0], 'G');
}

// ---------------------------------------------------------------- error report

// The arguments the report runtime was started with, one a line.
std::string run_report(const char* type, const char* from, const char* to, const char* first, const char* last,
                       const char* background, int* result, const char* home = nullptr) {
    // The report runtime of the company: the folder its VXPROGPATH names.
    const std::filesystem::path bin = company->root() / "t1" / "report-bin";
    std::filesystem::remove_all(bin);
    std::filesystem::create_directories(bin);
    // qmx is the program that ie_error_report starts from this folder. The link puts one in its
    // place that writes down its arguments, so no report is run.
    std::filesystem::create_symlink(ARGV_DUMP, bin / "qmx");
    set_key("VXPROGPATH", "report-bin");
    const std::filesystem::path out = scratch("report-out");
    const child_result r = in_process([&] {
        // Values inherited from whoever started the tests would change the path of the report, so
        // both variables are removed and one is set only when a home is given.
        unsetenv("DEDEZOZED");
        unsetenv("MORPHANE");
        if (home) setenv("MORPHANE", home, 1);
        // The test program writes to the file its first argument names.
        ASSERT_EQ(chdir(out.c_str()), 0);
        const int got = ie_error_report(type, from, to, first, last, background);
        // The result is passed out through a file beside the recorded arguments, so it is there
        // even when the runtime was not started.
        std::ofstream(out / "result") << got;
    }, "", "t1", false);
    set_key("VXPROGPATH", nullptr);
    EXPECT_EQ(r.status, 0);
    *result = std::atoi(slurp(out / "result").c_str());
    // The file is named after the first argument, -n. If it is missing, the program was never
    // started, and the empty string says so.
    return std::filesystem::exists(out / "-n") ? slurp(out / "-n") : "";
}

TEST(ErrorReport, ItsWordsAreArgumentsOfTheirOwn) {
    int result = 0;
    std::string args = run_report("E", "T0001", "T0099", "", "", "N", &result);
    EXPECT_EQ(result, 1);
    // A line holds the length of an argument and its text: start_tran_range= has 17 characters and
    // T0001 has 5, hence 22. Dates left empty are filled with 31/12/1899 and 31/12/2199.
    EXPECT_EQ(args,
              "2:-x\n2:-i\n19:/master/rw/rwieencm\n2:-m\n2:ie\n2:-a\n15:ie_error_report\n15:ie_error_report\n"
              "13:report_type=E\n22:start_tran_range=T0001\n20:end_tran_range=T0099\n"
              "27:start_date_range=31/12/1899\n25:end_date_range=31/12/2199\n12:background=N\n");
    args = run_report("E", "", "", "01/02/2026", "28/02/2026", "Y", &result, "/opt/rw home");
    EXPECT_EQ(result, 1);
    // The home contains a blank, yet the path arrives whole: 12 characters of home and 19 of
    // report make 31. A command line split by a shell would have cut it in two.
    EXPECT_TRUE(has(args, "31:/opt/rw home/master/rw/rwieencm\n")) << args;
    // An empty transaction number is passed on as it is, unlike an empty date, which gets a
    // default.
    EXPECT_TRUE(has(args, "17:start_tran_range=\n")) << args;
    EXPECT_TRUE(has(args, "27:start_date_range=01/02/2026\n")) << args;

    // One value is wrong in each row and the others are acceptable, so a refusal can be put down
    // to that value.
    struct bad {
        const char *type, *from, *to, *first, *last, *background;
    } refused[] = {
        {"E", "", "", "1/2/3;rm", "", "N"},
        {"E", "T0000000001", "", "", "", "N"},   // eleven characters
        {"E", "T 1", "", "", "", "N"},
        {"E", "", "", "", "31-12-2026", "N"},
        {"E", "", "", "", "", "yes"},
        {"E;x", "", "", "", "", "N"},
        {"", "", "", "", "", "N"},
    };
    for (const bad& b : refused) {
        args = run_report(b.type, b.from, b.to, b.first, b.last, b.background, &result);
        // A refusal gives 0, and the check after it makes sure that the runtime was not started
        // first and the error reported later.
        EXPECT_EQ(result, 0) << b.type << "|" << b.from << "|" << b.first << "|" << b.last;
        EXPECT_EQ(args, "") << "started for " << b.from << b.first << b.last;
    }
}

}  // namespace
