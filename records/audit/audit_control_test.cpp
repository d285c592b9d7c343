/*
 * Checks how control rows load, which audit key table a file gets, the list of auditable tables,
 * parent references and the audit switches, against a company set up for the run. Tests define
 * small tables under existing file numbers, write control rows or system keys, and then look at
 * what the catalogue entry holds. What is loaded stays for the whole run, so the order of steps
 * within a test matters, and system keys are set back before a test ends.
 */
#include "records/audit/audit_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/db/dictionary.h"
#include "records/access/record_hooks.h"
#include "records/audit/audit_services.h"
#include "records/audit/audit_switches.h"
#include "records/audit/audit_test_support.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"

namespace {

// Initialised before main, so the company is asked for before any test runs; the pointer is not
// read again.
TempCompanyEnvironment* const company = audit_company();

// Tests that load control rows each use files of their own, because a file's rows are loaded only
// once in the process.
constexpr int kLoadFile = 188;     // ceusecod.m
constexpr int kAllFile = 189;      // ceusetyp.m
constexpr int kHistoryFile = 222;  // ceretaud.m
constexpr int kCalendar = 296;     // cecaldr.m, three key columns
constexpr int kNarrativeTypes = 1; // cenatype.m, one key column
constexpr int kTwoKeysFile = 194;  // stockt.m: two key columns, each with its terminator

// The columns follow each other without gaps: 0 + 11, 11 + 31, 42 + 8, which gives the record
// length of 50 used below.
const std::vector<test_column> kSmall = {
    {"code", 1, 0, 11}, {"name", 1, 11, 31}, {"price", 5, 42, 8, false}};

TEST(AuditControl, ControlRowsAreCheckedAsTheyLoad) {
    define_test_table(kLoadFile, "test_load_rows", 50, kSmall, {"code"});
    put_control("test_load_rows", "ALL", "CENN");     // values for a whole added row
    put_control("test_load_rows", "colour", "ECEN");  // no such column
    put_control("test_load_rows", "name", "NNNN");    // audits nothing
    // The letters stand for add, change, delete and clear in that order, so the R checked below is
    // the one for clear.
    put_control("test_load_rows", "price", "ECER");
    // Differs from the table under test only in its last letter and sorts after it; if reading did
    // not stop there, the count would be 2.
    put_control("test_load_rowz", "ALL", "RRRR");     // the next table's
    // One F9 for each of the two pop-ups expected; the NNNN row must raise none.
    test_popups popups("F9\nF9\n");
    EXPECT_EQ(LoadAuditControl(kLoadFile), 1);
    EXPECT_EQ(popups.count("audit_all_bad_save"), 1);
    EXPECT_EQ(popups.count("audit_unknown_column"), 1);
    int count = 0;
    const audit_control_row* rows = AuditControl(kLoadFile, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::string(rows[0].column, 5), "price");
    // Price is the third column, and the index counts from 0.
    EXPECT_EQ(audit_get_i32(rows[0].column_index), 2);
    EXPECT_EQ(rows[0].clear[0], 'R');
    // Loaded once: later calls answer what was loaded.
    put_control("test_load_rows", "code", "EEEE");
    EXPECT_EQ(LoadAuditControl(kLoadFile), 1);
    EXPECT_EQ(LoadedAuditControl(kLoadFile), 1);
}

TEST(AuditControl, EverythingIsAuditedAsRowImagesUnderAUALL) {
    define_test_table(kAllFile, "test_auall", 50, kSmall, {"code"});
    define_test_table(kHistoryFile, "ce_retention_audit", 50, kSmall, {"code"});
    // The key is on only while the two files load. AuditControl below still answers the AUALL
    // rows, because they are already in the catalogue entries.
    test_put_key("AUALL", "YES");
    EXPECT_EQ(LoadAuditControl(kAllFile), 1);
    EXPECT_EQ(LoadAuditControl(kHistoryFile), 1);
    test_put_key("AUALL", "NO");
    int count = 0;
    const audit_control_row* rows = AuditControl(kAllFile, &count);
    // Table and column fill 20 characters each: 10 + 10 blanks, then 3 + 17 blanks.
    EXPECT_EQ(std::string(rows[0].table, 40), "test_auall          ALL                 ");
    EXPECT_EQ(std::string() + rows[0].add[0] + rows[0].change[0] + rows[0].erase[0] + rows[0].clear[0], "RRRN");
    EXPECT_EQ(audit_get_i32(rows[0].column_index), -1);
    // History tables are audited on clearing as well.
    EXPECT_EQ(AuditControl(kHistoryFile, &count)[0].clear[0], 'R');
    // The row-image table was defined and made.
    db_description* images = db_describe("test_aualla", 0);
    ASSERT_NE(images, nullptr);
    // An image record is 16 bytes longer than the row of the table it belongs to.
    EXPECT_EQ(images->reclen, 50 + 16);
    EXPECT_EQ(images->file, "ceusetyp.a");
    db_undescribe(images);
    EXPECT_GE(AuditRowHandle(kAllFile, nullptr), 0);
}

TEST(AuditControl, KeyTableFollowsTheNumberOfKeyColumns) {
    // The digit is the number of key columns and the file is 164 plus that digit: 3 gives 167, 1
    // gives 165 and 8 gives 172. AuditKeyFile is called before the indicator is read, since it may
    // be what sets the digit.
    EXPECT_EQ(AuditKeyFile(kCalendar), 167);
    EXPECT_EQ(AuditKeyTableInd(kCalendar), '3');
    EXPECT_EQ(AuditKeyFile(kNarrativeTypes), 165);
    EXPECT_EQ(AuditKeyTableInd(kNarrativeTypes), '1');
    EXPECT_EQ(AuditKeyTableFile('8', 0), 172);
    EXPECT_EQ(AuditKeyTableFile('9', 0), -1);
    EXPECT_EQ(AuditKeyFileOf("ce_fin_calendar"), 167);
}

TEST(AuditControlDeath, TablesThatAreNeverAuditedHaveNoKeyTable) {
    // The statement runs in a child process, so the abort does not end the test run. The message
    // carries the file name, not the dictionary name.
    EXPECT_DEATH(AuditKeyFile(AUDIT_EVENT_FILE), "No audit key table for ceaueve.m");
    EXPECT_DEATH(AuditKeyTableFile('X', 1), "AuditKeyTableFile - invalid call");
}

TEST(AuditControl, ATableWithoutIndicatorIsNeverAudited) {
    // The row asks for everything, yet the count is 0: the indicator is tested before control rows
    // are looked for.
    put_control("ce_audit_event", "ALL", "RRRR");
    EXPECT_EQ(LoadAuditControl(AUDIT_EVENT_FILE), 0);
}

TEST(AuditControl, AuditableTablesAreThoseWithDefinitions) {
    ll_list* list = AuditableTables();
    ASSERT_NE(list, nullptr);
    auditable_table entry{};
    char key[21] = "ce_fin_calendar";
    // Looks up on key 1, the 20-character name; key 0 compares only 17.
    ASSERT_TRUE(ll_read(list, 'D', 1, key, &entry));
    EXPECT_EQ(audit_get_i32(entry.file), kCalendar);
    EXPECT_STREQ(entry.description, "Financial calendar periods");
    std::snprintf(key, sizeof key, "%s", "ce_audit_event");
    // The audit event table has no indicator and so is not in the list, although it is in the
    // catalogue.
    EXPECT_FALSE(ll_read(list, 'D', 1, key, &entry));
    std::snprintf(key, sizeof key, "%s", FileDbt(44)->name.c_str());
    EXPECT_TRUE(ll_read(list, 'D', 1, key, &entry)) << key;
    EXPECT_EQ(audit_get_i32(entry.file), 44);
}

TEST(AuditControl, ParentReferencesPerFileAndForTheProcess) {
    // Sixteen characters go in and the first twelve come back.
    SetSuperAuditRef(kCalendar, "1234567890123456");
    EXPECT_STREQ(SuperAuditRef(kCalendar), "123456789012");
    EXPECT_FALSE(SubAuditNotes(kCalendar));
    SetSubAuditNotes(kCalendar, 1);
    EXPECT_TRUE(SubAuditNotes(kCalendar));
    SetSuperAuditRef(kCalendar, nullptr);
    EXPECT_EQ(SuperAuditRef(kCalendar), nullptr);
    // The flag lives in the same record as the reference and goes with it.
    EXPECT_FALSE(SubAuditNotes(kCalendar));
    SetSuperAuditRef(-1, "7");
    EXPECT_STREQ(SuperAuditRef(-1), "7");
    // The process reference is cleared again, as a parent event of any file would be refused while
    // it stands.
    SetSuperAuditRef(-1, nullptr);
    EXPECT_EQ(SuperAuditRef(-1), nullptr);
}

TEST(AuditSwitches, AuditOnIsReadOnce) {
    EXPECT_TRUE(AuditOn());
    test_put_key("AU_ON", "NO");
    // The answer of the first call is kept, so the changed key has no effect in this process.
    EXPECT_TRUE(AuditOn());
    test_put_key("AU_ON", "YES");
}

TEST(AuditSwitches, HistoryTablesAndKeyChanges) {
    EXPECT_TRUE(AuditIsHistoryTable("st_gltran_hst"));
    // Trailing blanks, as in names padded to a fixed width, make no difference.
    EXPECT_TRUE(AuditIsHistoryTable("rb_inv_vat           "));
    EXPECT_FALSE(AuditIsHistoryTable("ce_currency"));  // only with DA0659
    EXPECT_FALSE(AuditIsHistoryTable("stock_record"));
    char a[63] = "MAIN      202601";
    char b[63] = "MAIN      202601";
    b[40] = 'x';  // outside the key
    EXPECT_FALSE(FileKeyChanged(kCalendar, a, b));
    // Index 15 is the last of the key's 16 characters, turning 202601 into 202602.
    b[15] = '2';
    EXPECT_TRUE(FileKeyChanged(kCalendar, a, b));
}

// Key columns that end with a terminator: a change of the second is a key
// change too, and the key record gets each column's value.
TEST(AuditSwitches, EveryKeyColumnCounts) {
    define_test_table(kTwoKeysFile, "test_two_keys", 40,
                      {{"code", 1, 0, 11}, {"branch", 1, 11, 5}, {"name", 1, 16, 24}}, {"code", "branch"});
    char a[40] = {};
    std::snprintf(a, 11, "%s", "C1");
    std::snprintf(a + 11, 5, "%s", "B1");
    char b[40];
    std::memcpy(b, a, sizeof b);
    // Code takes bytes 0 to 10 and branch 11 to 15, so byte 20 lies in name.
    b[20] = 'x';  // outside the key
    EXPECT_FALSE(FileKeyChanged(kTwoKeysFile, a, b));
    // Only the second key column changes; a comparison ending at the terminator of C1 would miss
    // it.
    std::snprintf(b + 11, 5, "%s", "B2");
    EXPECT_TRUE(FileKeyChanged(kTwoKeysFile, a, b));
    audit_key_record key{};
    AudExtractPrimaryKey(FileDbt(kTwoKeysFile), &key, b);
    EXPECT_STREQ(key.values[0], "C1");
    EXPECT_STREQ(key.values[1], "B2");
    // The table has two key columns, so the third value stays empty.
    EXPECT_STREQ(key.values[2], "");
}

}  // namespace
