// The audit trail's readers that print and show: the audit report on the
// spool, the browses of audited tables, the event screen and the joins
// key of the row audit enquiry, and archive sets; each on the temporary
// company, the screens under the script driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/db/dictionary_sync.h"
#include "platform/db/table_defs.h"
#include "platform/screen/screen_scripted.h"
#include "records/access/record_access.h"
#include "records/audit/archive_sets.h"
#include "records/audit/audit_browse.h"
#include "records/audit/audit_control.h"
#include "records/audit/audit_report.h"
#include "records/audit/audit_rows.h"
#include "records/audit/audit_services.h"
#include "records/audit/audit_switches.h"
#include "records/audit/audit_test_support.h"
#include "records/audit/related_rows.h"
#include "records/audit/row_audit.h"
#include "records/audit/row_enquiry.h"
#include "records/catalogue/catalogue.h"

namespace {

// Set while the program's statics are initialised, before the first test suite starts.
// newest_spool looks for the spool under this company's root.
TempCompanyEnvironment* const company = audit_company();

constexpr int kReport = 200;  // cbbatch.m: row images, a key of one column
constexpr int kSix = 201;     // cbbatchg.m: a key of six columns

// code (10, full), name (21), price (double), note (21).
const std::vector<test_column> kColumns = {
    {"code", 1, 0, 10, false}, {"name", 1, 10, 21}, {"price", 5, 31, 8, false}, {"note", 1, 39, 21}};
// The columns lie end to end: code at 0 for 10, name at 10 for 21, price at 31 for 8 and note at
// 39 for 21, which ends at 60. make_row and change_name write at these same offsets, so a change
// to kColumns has to be carried into both.
constexpr int kRow = 60;
std::string before_changes;  // the last reference before the suite's changes

// Builds the row as the file holds it: the code padded with blanks to its full width, the texts
// ended by a zero byte, the price as the raw bytes of a double. Texts that are too long are cut,
// the code to 10 characters, name and note to 20.
std::string make_row(const char* code, const char* name, double price, const char* note = "") {
    std::string row(kRow, '\0');
    // The terminator of these ten characters lands on offset 10, the first byte of the name, so
    // the name has to be written after the code.
    std::snprintf(&row[0], 11, "%-10.10s", code);
    std::snprintf(&row[10], 21, "%s", name);
    // Offset 31 is not aligned for a double, so the bytes are copied rather than stored through a
    // double pointer.
    std::memcpy(&row[31], &price, sizeof price);
    std::snprintf(&row[39], 21, "%s", note);
    return row;
}

// A file that cannot be opened gives an empty text, which a test then sees as words missing from
// the report.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text of the newest spool job of the company.
std::string newest_spool() {
    std::filesystem::path newest;
    std::error_code ec;
    // With the error code passed, a spool directory that does not exist yields no entries instead
    // of throwing, and the result is an empty text.
    for (const auto& e : std::filesystem::directory_iterator(company->root() / "t1" / "spool", ec)) {
        if (e.path().extension() != ".txt") continue;
        // Jobs are ranked by the number their name starts with; as text, 9.txt would rank above
        // 10.txt.
        if (newest.empty() || std::atol(e.path().filename().c_str()) > std::atol(newest.filename().c_str()))
            newest = e.path();
    }
    return newest.empty() ? "" : slurp(newest);
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Rewrites one stored row under a new name and so leaves a change event behind. The ASSERT macros
// need a void function and leave only this one when they fail; the caller carries on.
void change_name(const char* code, const char* name) {
    std::string row(kRow, '\0');
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", code);
    // The stored row is read first so that price and note go back unchanged and the name is the
    // only column that differs. The key must be blank-padded to ten characters, as make_row stores
    // it.
    ASSERT_EQ(FileRead(kReport, 2, 'D', 1, key, 1, &row[0], 0), 1);
    std::snprintf(&row[10], 21, "%s", name);
    ASSERT_EQ(FileRewrite(kReport, 2, row.data()), 1);
}

// The table, its three rows and their audit trail are built once and shared by the tests of the
// suite. The tests count on finding R1 as "First again", R2 as "Second again" and R3 still as
// "Third", so a new test should not alter these rows.
class AuditScreens : public ::testing::Test {
protected:
    // The order matters: the table must be in the dictionary before au_row_create can derive its
    // row-image table, and that definition must exist before au_row_check can create the file. The
    // rows are written last, once auditing is set up, so that their adds and changes are recorded.
    static void SetUpTestSuite() {
        define_test_table(kReport, "test_screens_rep", kRow, kColumns, {"code"});
        put_control("test_screens_rep", "ALL", "RRRN");
        au_row_create("test_screens_rep");
        au_row_check("test_screens_rep");
        std::vector<test_column> six;
        // Six key columns of four bytes fill offsets 0 to 23; the rest follows at 24 for 20 bytes,
        // which gives the row length of 44.
        for (int i = 0; i < 6; ++i) six.push_back({"k" + std::to_string(i + 1), 1, i * 4, 4, false});
        six.push_back({"rest", 1, 24, 20});
        define_test_table(kSix, "test_screens_six", 44, six, {"k1", "k2", "k3", "k4", "k5", "k6"});
        BuildAuditableTables();
        const std::string a = make_row("R1", "First", 1.5, "n1");
        const std::string b = make_row("R2", "Second", 2.25, "n2");
        const std::string c = make_row("R3", "Third", 3, "n3");
        for (const std::string* r : {&a, &b, &c}) ASSERT_EQ(FileWrite(kReport, 2, r->data(), 0), 1);
        // Taken after the three adds and before the two renames, so that the events after this
        // reference begin with the changes.
        before_changes = last_reference();
        change_name("R1", "First again");
        change_name("R2", "Second again");
    }
    const db_description* d() const { return FileDbt(kReport); }
};

// The range R1 to R2 includes both ends and leaves out R3, whose name is "Third". The missing
// audit heading and date line show that this form of the report prints rows and not events.
TEST_F(AuditScreens, ACurrentRowsReportPrintsOnlyTheRowsOfTheRange) {
    screen_scripted("", [&] { au_report_range(d(), -1, "R1", "R2", 2, "A comment", ""); });
    const std::string spool = newest_spool();
    EXPECT_NE(spool.find("Rows of test_screens_rep"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("Audit report of"), std::string::npos);
    EXPECT_NE(spool.find("First again"), std::string::npos);
    EXPECT_NE(spool.find("Second again"), std::string::npos);
    EXPECT_EQ(spool.find("Third"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("Dates "), std::string::npos);
    // An empty to key is open upwards.
    screen_scripted("", [&] { au_report_range(d(), -1, "R2", "", 2, "", ""); });
    const std::string open = newest_spool();
    EXPECT_EQ(open.find("First again"), std::string::npos) << open;
    EXPECT_NE(open.find("Third"), std::string::npos) << open;
}

// Fills the report's control record by hand and runs it over two keys with all the kinds of event
// switched on, unchanged columns off and current rows on.
TEST_F(AuditScreens, TheAuditReportPrintsEachKeysEventsThenItsCurrentRowOnce) {
    au_report_control c{};
    c.kind = 'R';
    std::snprintf(c.table, sizeof c.table, "%s", "test_screens_rep");
    c.description = d();
    std::string row(kRow + 1, '\0');
    // The record keeps a pointer into the string, so the string has to outlive the report call.
    c.row = &row[0];
    // The test opens the table itself and closes it after the report has run.
    c.master = au_table_open(d());
    ASSERT_GE(c.master, 0);
    c.file = kReport;
    c.add = c.change = c.erase = c.batch = c.special = c.single = c.super = c.sub = 'Y';
    c.unchanged = 'N';
    c.current = 'Y';
    c.background = 'N';
    audit_key_record from{};
    audit_key_record to{};
    std::snprintf(from.table, sizeof from.table, "%s", "test_screens_rep");
    std::snprintf(to.table, sizeof to.table, "%s", "test_screens_rep");
    std::snprintf(from.values[0], sizeof from.values[0], "%s", "R1");
    std::snprintf(to.values[0], sizeof to.values[0], "%s", "R2");
    screen_scripted("", [&] { SpoolAuditReport(&c, &from, &to, 0, 2); });
    dbi_close(c.master, 0);
    const std::string spool = newest_spool();
    EXPECT_NE(spool.find("Audit report of test_screens_rep"), std::string::npos) << spool;
    // R1 and R2 have an add and a change each, yet only two current rows are expected: one per
    // key, not one per event.
    EXPECT_EQ(count_of(spool, "Current row "), 2u) << spool;
    // The second key's current row comes after its change, at the end.
    EXPECT_LT(spool.find("Second again"), spool.rfind("Current row "));
    // Show-unchanged N: only the changed column of a change.
    const size_t change = spool.find(fmsg("event_change"));
    ASSERT_NE(change, std::string::npos);
    // Cuts out the text from the first change up to the next current row. In that piece the name
    // must appear, because it was changed, and the price must not.
    const std::string after = spool.substr(change, spool.find("Current row ", change) - change);
    EXPECT_NE(after.find("name"), std::string::npos) << after;
    EXPECT_EQ(after.find("price"), std::string::npos) << after;
    EXPECT_EQ(spool.find("Third"), std::string::npos);
}

// The price 1.5 has to come out as 1.50, which shows that the decimals are filled up; 2.25 already
// has two.
TEST_F(AuditScreens, AOneKeyTableIsBrowsedWithoutAskingAndShowsTwoDecimals) {
    const std::string shown = screen_scripted("F1\n", [&] { au_browse_table("test_screens_rep"); });
    EXPECT_NE(shown.find("BROWSE"), std::string::npos) << shown;
    EXPECT_NE(shown.find("1.50"), std::string::npos) << shown;
    EXPECT_NE(shown.find("2.25"), std::string::npos) << shown;
}

// The key column is ten wide, so "R3" with its eight blanks is a whole key and opens the row form
// directly, while "R" alone is only the start of a key and leads to a browse that includes R3. The
// twelve characters typed as a search key are two more than the column holds.
TEST_F(AuditScreens, AWholeKeyOpensTheRowAndAShorterOneBrowsesItsRows) {
    const std::string whole = screen_scripted("F1\n", [&] { au_browse_by_key("test_screens_rep", "R3        ", "1"); });
    EXPECT_NE(whole.find("FORM Arow_head"), std::string::npos) << whole;
    EXPECT_EQ(whole.find("BROWSE"), std::string::npos);
    const std::string part = screen_scripted("F1\n", [&] { au_browse_by_key("test_screens_rep", "R", "1"); });
    EXPECT_NE(part.find("BROWSE"), std::string::npos) << part;
    EXPECT_NE(part.find("Third"), std::string::npos) << part;
    // A search key longer than the key is refused.
    const std::string search = screen_scripted("F2\n=" + std::string(12, 'X') + "\nF9\nF9\nF1\nF1\n",
                                               [&] { au_browse_table("test_screens_rep"); });
    EXPECT_NE(search.find("POPUP search_key_too_long"), std::string::npos) << search;
}

// F9 takes the line the browse opens on, which is the lowest key, R1. The reference stays empty
// because a key is chosen here, not one event of it.
TEST_F(AuditScreens, TheAuditKeyBrowseListsEachKeyOnce) {
    audit_key_record key{};
    bool chosen = false;
    const std::string shown = screen_scripted("F9\n", [&] { chosen = BrowseAuditKey(d(), &key); });
    EXPECT_TRUE(chosen) << shown;
    // The key value can carry the blanks that pad the code to ten characters, so only its first
    // two are compared.
    EXPECT_EQ(std::string(key.values[0]).substr(0, 2), "R1");
    EXPECT_EQ(key.reference[0], '\0');
    // The two counts are compared with each other and not with a fixed number, so the check does
    // not depend on how often the driver writes out a line.
    EXPECT_EQ(count_of(shown, "R1 "), count_of(shown, "R2 ")) << shown;
}

// Splits the driver's output at the F5 key press and checks the two halves apart. Before it only
// the changed name is listed, without a mark; after it the unchanged price is listed too, and an
// asterisk tells the changed column from the others.
TEST_F(AuditScreens, F5SwitchesAnImageChangeBetweenChangedAndAllColumns) {
    const auto events = audit_events_after(before_changes);
    // Points into the events vector, which therefore has to stay alive and unaltered until the
    // screen has returned.
    const audit_event_row* change = nullptr;
    for (const auto& e : events)
        if (e.action == 'C' && e.level == 'R' && !change) change = &e;
    ASSERT_NE(change, nullptr);
    const std::string shown = screen_scripted("F5\nF1\n", [&] { au_event_screen(kReport, change, ""); });
    const size_t first = shown.find("FORM Aaudit_row");
    ASSERT_NE(first, std::string::npos) << shown;
    const size_t switched = shown.find("KEY F5");
    ASSERT_NE(switched, std::string::npos) << shown;
    const std::string before = shown.substr(first, switched - first);
    const std::string after = shown.substr(switched);
    EXPECT_NE(before.find("column_name[1] = \"name\""), std::string::npos) << before;
    EXPECT_EQ(before.find("\"price\""), std::string::npos) << before;
    EXPECT_EQ(before.find("value_changed[1] = \"*\""), std::string::npos) << before;
    EXPECT_NE(after.find("\"price\""), std::string::npos) << after;
    EXPECT_NE(after.find("= \"*\""), std::string::npos) << after;
}

const char* joined_row = nullptr;
// Stands in for the joins screen and keeps only the address it was given. Comparing addresses
// later proves that the enquiry hands on the caller's own row and not a copy of it.
void record_join(const db_description*, const char* row, const char*) { joined_row = row; }

// The same keys are played twice, first without the AUJOIN setting and then with it. Without it F8
// must neither call the joins nor be offered in the key line.
TEST_F(AuditScreens, F8HandsTheRowToTheJoinsOnlyWithAuJoin) {
    const std::string row = make_row("R3", "Third", 3);
    au_related_rows_register(record_join);
    joined_row = nullptr;
    const std::string off = screen_scripted("F8\nF1\n", [&] { au_row_enquiry(d(), row.data(), 1, "Y", "", ""); });
    EXPECT_EQ(joined_row, nullptr);
    EXPECT_EQ(off.find("F8 Joins"), std::string::npos);
    test_put_key("AUJOIN", "YES");
    const std::string on = screen_scripted("F8\nF1\n", [&] { au_row_enquiry(d(), row.data(), 1, "Y", "", ""); });
    EXPECT_EQ(joined_row, row.data()) << on;
    EXPECT_NE(on.find("F8 Joins"), std::string::npos) << on;
    // The setting and the registered function are shared by the whole program, so both are put
    // back for later tests. The checks above are EXPECTs, which carry on after a failure, so these
    // lines are still reached.
    test_put_key("AUJOIN", "NO");
    au_related_rows_register(au_related_rows);
}

TEST_F(AuditScreens, SixKeyColumnsOpenOnTheSmallPage) {
    std::string row(44, '\0');
    // The key columns are filled to their full four bytes with no terminator between them, so the
    // enquiry has to take their ends from the column widths. The row is handed over directly and
    // never written to the file.
    std::memcpy(&row[0], "AAAABBBBCCCCDDDDEEEEFFFF", 24);
    std::snprintf(&row[24], 20, "%s", "rest");
    const std::string shown = screen_scripted("F1\n", [&] { au_row_enquiry(FileDbt(kSix), row.data(), 1, "Y", "", ""); });
    // The blank after the form name matters: without it the text would also match the form
    // Arow_head, which a key of one column opens.
    EXPECT_NE(shown.find("FORM Arow "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("FORM Abig_row"), std::string::npos);
}

// Numbers 7 and 12 share the later date 80001, and 9 has the earlier date 80000. The answer must
// be 12, which is written in the middle, so taking the first or the last record written would
// fail.
TEST_F(AuditScreens, TheLatestArchiveOfADateIsTheGreatestNumber) {
    for (const char* number : {"     7", "    12", "     9"}) {
        archive_control_record a{};
        std::snprintf(a.name, sizeof a.name, "%s", "AB1");
        std::snprintf(a.reserved, sizeof a.reserved, "%s", "000001");
        std::snprintf(a.sequence, sizeof a.sequence, "%s", number);
        std::snprintf(a.table, sizeof a.table, "%s", "test_screens_rep");
        audit_put_i32(a.date, std::strcmp(number, "     9") == 0 ? 80000 : 80001);
        // Takes the last three characters of the six-character number, so "    12" gives the file
        // name "arc 12".
        std::snprintf(a.file, sizeof a.file, "arc%.3s", number + 3);
        ASSERT_EQ(FileWrite(ARCHIVE_CONTROL_FILE, 2, &a, 0), 1) << errcode;
    }
    archive_control_record latest{};
    ASSERT_TRUE(arc_latest("test_screens_rep", &latest));
    EXPECT_STREQ(latest.sequence, "    12");
    // A table for which no archive was recorded gives false.
    EXPECT_FALSE(arc_latest("test_screens_six", &latest));
}

TEST_F(AuditScreens, AFixedSetOfTheModuleIsCutToThreeCharacters) {
    // The settings of a module start with its letters in capitals, so the call for "qx" below
    // reads the three set here.
    test_put_key("QXARCHGEN", "YES");
    test_put_key("QXARCHSET", "AB1X");
    test_put_key("QXARCHDD", "/tmp");
    char path[31] = "";
    // Three characters and a terminator are all that fit, which is why the set "AB1X" must come
    // back as "AB1".
    char set[4] = "";
    const std::string shown = screen_scripted("", [&] { EXPECT_TRUE(arc_set_choose("qx", "test_screens_rep", path, set)); });
    EXPECT_STREQ(set, "AB1") << shown;
    EXPECT_STREQ(path, "/tmp");
    // Three characters is the right length, but the hyphen makes the set invalid; the F9 in the
    // script answers the popup and the call must return false.
    test_put_key("QXARCHSET", "A-1");
    const std::string refused = screen_scripted("F9\n", [&] { EXPECT_FALSE(arc_set_choose("qx", "test_screens_rep", path, set)); });
    EXPECT_NE(refused.find("POPUP archive_invalid_set"), std::string::npos) << refused;
}

// Runs on a real table of the dictionary and checks what the derived definition takes from it: the
// record length, the file name ending in 'a' and the columns moved up by 16 bytes. The second join
// leads back to the table itself, with one column per part of its key.
TEST(RowImageDefinitions, TheOrderHeaderGetsItsRowImageTable) {
    ASSERT_TRUE(au_row_create("sop_order_header"));
    db_description* a = db_describe("sop_order_headera", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->reclen, 1075);
    EXPECT_EQ(a->file, "ophead.a");
    db_description* base = db_describe("sop_order_header", 0);
    ASSERT_NE(base, nullptr);
    const db_column& first = base->columns.front();
    ASSERT_EQ(first.position, 0);
    EXPECT_EQ(db_findcol(a, first.name.c_str())->position, 16);
    ASSERT_EQ(a->joins.size(), 2u);
    EXPECT_EQ(a->joins[1].name, "sop_order_header");
    EXPECT_EQ(a->joins[1].columns.size(), base->keys.front().parts.size());
    // Copied out before the description is released, to compare with the count after a second
    // au_row_create, which must find the definition and leave it as it is.
    const size_t columns = a->columns.size();
    db_undescribe(base);
    db_undescribe(a);
    ASSERT_TRUE(au_row_create("sop_order_header"));
    a = db_describe("sop_order_headera", 0);
    EXPECT_EQ(a->columns.size(), columns);
    db_undescribe(a);
}

// The first name has 16 characters and only gains an 'a'; the second has 20 and is cut to 17,
// "test_twenty_chars", before the 'a' is added.
TEST(RowImageDefinitions, LongNamesAndADefinitionThatIsNoRowImageTable) {
    table_defs defs;
    for (const char* name : {"test_sixteen_chr", "test_twenty_chars_ab"}) {
        db_description d;
        d.name = name;
        d.title = "Name test";
        d.file = "nametest.m";
        d.reclen = 10;
        d.columns = {{"code", 1, 0, 10, false, 0}};
        db_key k;
        k.name = "primary";
        k.number = 1;
        k.primary = true;
        k.length = 10;
        k.parts = {{"code", 0, 10, true}};
        d.keys = {k};
        defs.tables.push_back(d);
    }
    // A definition under a row-image name that is no row-image table.
    db_description bad = defs.tables.front();
    // This is the name au_row_name makes of "test_bad_def", but the file ends in 'm' and not in
    // 'a', so the definition does not pass as a row-image table.
    bad.name = "test_bad_defa";
    bad.file = "baddef.m";
    defs.tables.push_back(bad);
    db_description bad_base = defs.tables.front();
    bad_base.name = "test_bad_def";
    defs.tables.push_back(bad_base);
    ASSERT_GE(dictionary_sync(defs), 0);
    for (const auto& [base, made] : {std::pair{"test_sixteen_chr", "test_sixteen_chra"},
                                     std::pair{"test_twenty_chars_ab", "test_twenty_charsa"}}) {
        ASSERT_TRUE(au_row_create(base));
        db_description* a = db_describe(made, 0);
        EXPECT_NE(a, nullptr) << made;
        if (a) db_undescribe(a);
    }
    // The misfit is reported in a popup but still counts as defined. The checks below show that it
    // is not overwritten: its file name stays and no joins are added.
    bool defined = false;
    const std::string shown = screen_scripted("F9\n", [&] { defined = au_row_create("test_bad_def"); });
    EXPECT_TRUE(defined);
    EXPECT_NE(shown.find("POPUP audit_row_bad_def"), std::string::npos) << shown;
    db_description* kept = db_describe("test_bad_defa", 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->file, "baddef.m");
    EXPECT_TRUE(kept->joins.empty());
    db_undescribe(kept);
}

}  // namespace

namespace {

constexpr int kWide = 206;  // nljrng.m: a key and 25 text columns

}  // namespace

// A browse of a described table shows at most 19 columns: the key and the
// first 18 of the others.
TEST_F(AuditScreens, TwentyFiveTextColumnsBrowseAsNineteen) {
    std::vector<test_column> columns{{"code", 1, 0, 6, false}};
    // The columns follow the six-byte key in steps of four; the last starts at 6 + 24 * 4 = 102
    // and ends at 106, the row length.
    for (int i = 0; i < 25; ++i) columns.push_back({"t" + std::to_string(i + 1), 1, 6 + i * 4, 4});
    define_test_table(kWide, "test_wide_browse", 106, columns, {"code"});
    std::string row(106, '\0');
    std::snprintf(&row[0], 6, "%s", "W1");
    // Two digits keep each value at three characters and its terminator, exactly the four bytes of
    // the column.
    for (int i = 0; i < 25; ++i) std::snprintf(&row[static_cast<size_t>(6 + i * 4)], 4, "v%02d", i + 1);
    ASSERT_EQ(FileWrite(kWide, 2, row.data(), 0), 1) << errcode << " " << dbi_errmsg();
    const std::string shown = screen_scripted("F1\n", [&] { au_browse_table("test_wide_browse"); });
    // t18 is the nineteenth column shown once the key is counted, so it must be the last and t19
    // must be missing, in its heading as well as in its value.
    EXPECT_NE(shown.find(" t18"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" v18"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(" t19"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(" v19"), std::string::npos) << shown;
}

// A key whose only event groups others (a super event) is left out of the
// key browse; its grouped events stay with their own keys.
TEST_F(AuditScreens, TheKeyBrowseLeavesOutKeysWithOnlySuperEvents) {
    int count = 0;
    audit_control_row* rows = AuditControl(kReport, &count);
    ASSERT_GT(count, 0);
    const std::string row = make_row("R9", "Grouping", 9);
    const std::string before = last_reference();
    // Audits the add of a row that is never written to the table, so R9 exists in the audit trail
    // alone. AuditSuperEnd then closes the group, which leaves the single super event asserted
    // below.
    DoFileAudit("", 'A', 1, kReport, row.data(), nullptr, rows, count);
    AuditSuperEnd(kReport);
    const auto events = audit_events_after(before);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(au_event_is_super(&events[0]));
    // The table name is padded to 20 characters in front of the key value. Finding this record
    // proves that R9 is stored, so its absence from the browse means it was left out on purpose.
    ASSERT_FALSE(stored_rows_from("au/ceaukon.m", 63, "test_screens_rep    R9").empty());
    audit_key_record key{};
    const std::string shown = screen_scripted("F1\n", [&] { BrowseAuditKey(d(), &key); });
    EXPECT_NE(shown.find("R3"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("R9"), std::string::npos) << shown;
}
