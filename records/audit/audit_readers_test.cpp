// The readers of the audit trail on a temporary company: row-image table
// definitions with their joins, keys between rows and key records, saved
// values read back, the key rows of a range, archive sets, and the row
// audit enquiry under the script driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/screen_scripted.h"
#include "records/access/record_access.h"
#include "records/audit/archive_sets.h"
#include "records/audit/audit_control.h"
#include "records/audit/audit_report.h"
#include "records/audit/audit_rows.h"
#include "records/audit/audit_services.h"
#include "records/audit/audit_switches.h"
#include "records/audit/audit_test_support.h"
#include "records/audit/row_enquiry.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "records/tables/dbfuncs.h"

namespace {

TempCompanyEnvironment* const company = audit_company();

// The three tables share one row layout and differ in their keys and in how a change is saved:
// SetUpTestSuite() gives the first two a control row and the third none.
constexpr int kImages = 197;   // slbank.m: row images, key of three columns
constexpr int kValues = 198;   // plbank.m: column values, key of one column
constexpr int kPlain = 199;    // slcustt.m: a two-column key, not audited

// code (10, full), part (4, full), day (8 digits of a day number, full),
// name, price.
const std::vector<test_column> kThree = {{"code", 1, 0, 10, false}, {"part", 1, 10, 4, false},
                                         {"day", 8, 14, 8, false},  {"name", 1, 22, 21},
                                         {"price", 5, 43, 8, false}};
// The last column, price, starts at 43 and takes 8 bytes, which makes 51. A change to kThree has
// to be carried over here and to the offsets in three_row().
constexpr int kThreeRow = 51;

// The columns are filled from left to right because snprintf() ends each text with a zero byte
// that falls on the first byte of the next column: code fills bytes 0 to 9 and its zero lands on
// byte 10, which part then overwrites. Short key texts are padded with blanks, so the first 22
// bytes can serve as the key text as they stand.
std::string three_row(const char* code, const char* part, const char* day, const char* name, double price) {
    std::string row(kThreeRow, '\0');
    std::snprintf(&row[0], 11, "%-10.10s", code);
    std::snprintf(&row[10], 5, "%-4.4s", part);
    std::snprintf(&row[14], 9, "%-8.8s", day);
    // Name is not padded: it keeps at most 20 characters and its closing zero within bytes 22 to
    // 42. Price goes in as raw bytes, since offset 43 is not aligned for a double.
    std::snprintf(&row[22], 21, "%s", name);
    std::memcpy(&row[43], &price, sizeof price);
    return row;
}

class AuditReaders : public ::testing::Test {
protected:
    // Runs once for the whole suite, so rows written by one test are still there for the next.
    // Tests that write rows therefore use codes of their own, such as IMG1, VAL1 or HIS1, and NONE
    // has to stay unwritten for the test of an empty history.
    static void SetUpTestSuite() {
        define_test_table(kImages, "test_readers_img", kThreeRow, kThree, {"code", "part", "day"});
        put_control("test_readers_img", "ALL", "RRRN");
        au_row_create("test_readers_img");
        au_row_check("test_readers_img");
        define_test_table(kValues, "test_readers_val", kThreeRow, kThree, {"code"});
        put_control("test_readers_val", "ALL", "ECEN");
        define_test_table(kPlain, "test_readers_plain", kThreeRow, kThree, {"code", "part"});
        BuildAuditableTables();
    }
};

TEST_F(AuditReaders, RowImageTablesAreDefinedWithTheirTwoJoins) {
    db_description* d = db_describe("test_readers_imga", 0);
    ASSERT_NE(d, nullptr);
    // An image row carries 16 bytes ahead of the copied row, so its length is 51 + 16 = 67 and
    // code moves from position 0 to 16.
    EXPECT_EQ(d->reclen, kThreeRow + 16);
    EXPECT_EQ(db_findcol(d, "code")->position, 16);
    EXPECT_EQ(d->file.back(), 'a');
    ASSERT_EQ(d->joins.size(), 2u);
    EXPECT_EQ(d->joins[0].name, "ce_audit_event");
    EXPECT_EQ(d->joins[0].type, "MO");
    EXPECT_EQ(d->joins[0].columns, std::vector<std::string>{"audit_reference"});
    EXPECT_EQ(d->joins[1].related, "test_readers_img");
    EXPECT_EQ(d->joins[1].columns, (std::vector<std::string>{"code", "part", "day"}));
    EXPECT_EQ(d->joins[1].related_columns, d->joins[1].columns);
    db_undescribe(d);
    // A second call writes nothing.
    EXPECT_TRUE(au_row_create("test_readers_img"));
    d = db_describe("test_readers_imga", 0);
    EXPECT_EQ(d->joins.size(), 2u);
    db_undescribe(d);
}

// With 1 the name keeps at most 17 characters before the added a, so 20 letters come back as 18.
// With 0 the suffix .m turns into .a, but a long file name loses its suffix and is cut in the same
// way.
TEST(AuditRowNames, TableAndFileNames) {
    EXPECT_STREQ(au_row_name("abcdefghijklmnop", 1), "abcdefghijklmnopa");
    EXPECT_STREQ(au_row_name("abcdefghijklmnopqrst", 1), "abcdefghijklmnopqa");
    EXPECT_STREQ(au_row_name("ophead.m", 0), "ophead.a");
    EXPECT_STREQ(au_row_name("abcdefghijklmnopqrstuv.m", 0), "abcdefghijklmnopqa");
}

TEST_F(AuditReaders, AKeySplitsIntoSlotsAndEncodesBack) {
    const db_description* d = FileDbt(kImages);
    const std::string row = three_row("CODE1", "P1", "00046000", "Name", 1);
    audit_key_record key{};
    AudExtractPrimaryKey(d, &key, row.data());
    // Slots keep the blanks that pad the column, which is why encoding them gives back the same 10
    // + 4 + 8 = 22 characters that start the row.
    EXPECT_STREQ(key.values[0], "CODE1     ");
    EXPECT_STREQ(key.values[1], "P1  ");
    EXPECT_STREQ(key.values[2], "00046000");
    char text[RECORD_KEY_MAX + 1];
    ASSERT_EQ(AudEncodePrimaryKey(d, &key, text, sizeof text), 22);
    EXPECT_EQ(std::string(text), row.substr(0, 22));
    // A date slot shows as a date, and "0" as an empty field.
    std::snprintf(key.table, sizeof key.table, "%s", "test_readers_img");
    std::snprintf(key.values[2], sizeof key.values[2], "%s", "0");
    const au_fields fields = au_key_value_list(&key, "", dd_unique_key(d, "test"), 1);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[2].name, "key_column_value3");
    EXPECT_EQ(fields[2].text, "");
    EXPECT_EQ(fields[0].text, "CODE1     ");
    EXPECT_TRUE(au_key_slot_blank("0", DB_DATEDIGITS));
    EXPECT_FALSE(au_key_slot_blank("46000", DB_DATEDIGITS));
    EXPECT_TRUE(au_key_slot_blank("   ", DB_TEXT));
    // A buffer too small for the key is refused.
    char small[10];
    EXPECT_EQ(AudEncodePrimaryKey(d, &key, small, sizeof small), -1);
}

// The description is put together by hand with a first column wider than a slot. Key text is taken
// by each part's position: b is read from 90, not from 78, where the kept part of a ends.
TEST(AuditKeySlots, AWideColumnKeeps78AndTheNextStartsAfterItsWidth) {
    db_description d;
    d.name = "wide";
    d.columns = {{"a", 1, 0, 90, false, 0}, {"b", 1, 90, 4, false, 0}};
    db_key k;
    k.number = 1;
    k.primary = true;
    k.parts = {{"a", 0, 90, true}, {"b", 90, 4, true}};
    k.length = 94;
    d.keys.push_back(k);
    const std::string text = std::string(90, 'x') + "BBBB";
    audit_key_record key{};
    AudExtractPrimaryKey(&d, &key, text.data());
    EXPECT_EQ(std::strlen(key.values[0]), 78u);
    EXPECT_STREQ(key.values[1], "BBBB");
}

TEST_F(AuditReaders, AChangeSavedAsImagesMarksOnlyChangedColumns) {
    std::string row = three_row("IMG1", "P1", "00046000", "Before", 1.5);
    ASSERT_EQ(FileWrite(kImages, 2, row.data(), 0), 1);
    // Taken after the insert, so that the events read back later hold the change alone.
    const std::string before = last_reference();
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", row.substr(0, 22).c_str());
    ASSERT_EQ(FileRead(kImages, 2, 'D', 1, key, 1, &row[0], 0), 1);
    std::snprintf(&row[22], 21, "%s", "After");
    ASSERT_EQ(FileRewrite(kImages, 2, row.data()), 1);
    const auto events = audit_events_after(before);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].level, 'R');
    ll_list list;
    au_column_list_make(&list);
    // Two lines come back, name and price, so the three key columns are not listed. Price is
    // listed although it kept 1.5, and only its empty mark tells it from a changed column.
    EXPECT_EQ(au_event_columns(kImages, &events[0], &list, "", 0), 2);
    au_column_line line{};
    char name_key[21] = "name";
    char price_key[21] = "price";
    ASSERT_TRUE(ll_read(&list, 'D', 0, name_key, &line));
    EXPECT_STREQ(line.value, "After");
    EXPECT_STREQ(line.previous, "Before");
    EXPECT_STREQ(line.changed, "*");
    ASSERT_TRUE(ll_read(&list, 'D', 0, price_key, &line));
    EXPECT_STREQ(line.changed, "");
    au_column_list_free(&list);
    // Without the image before the change the list stays empty.
    audit_event_row no_before = events[0];
    std::snprintf(no_before.reference, sizeof no_before.reference, "%12s", "999999999");
    au_column_list_make(&list);
    EXPECT_EQ(au_event_columns(kImages, &no_before, &list, "", 0), 0);
    au_column_list_free(&list);
}

// The same steps as for images, on a table whose changes are saved at level C, as column values. A
// saved value stands for a change, so no line has an empty mark.
TEST_F(AuditReaders, AChangeSavedAsValuesMarksEveryLine) {
    std::string row = three_row("VAL1", "", "", "Before", 2);
    ASSERT_EQ(FileWrite(kValues, 2, row.data(), 0), 1);
    const std::string before = last_reference();
    char key[RECORD_KEY_MAX + 1] = "VAL1      ";
    ASSERT_EQ(FileRead(kValues, 2, 'D', 1, key, 1, &row[0], 0), 1);
    std::snprintf(&row[22], 21, "%s", "After");
    ASSERT_EQ(FileRewrite(kValues, 2, row.data()), 1);
    const auto events = audit_events_after(before);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].level, 'C');
    ll_list list;
    au_column_list_make(&list);
    ASSERT_GE(au_event_columns(kValues, &events[0], &list, "", 0), 1);
    au_column_line line{};
    for (int ok = ll_read0(&list, 'F', &line); ok; ok = ll_read0(&list, 'N', &line)) EXPECT_STREQ(line.changed, "*");
    char name_key[21] = "name";
    ASSERT_TRUE(ll_read(&list, 'D', 0, name_key, &line));
    EXPECT_STREQ(line.value, "After");
    au_column_list_free(&list);
    // A type the value texts do not know shows the fallback text.
    audit_value_record v{};
    audit_put_i32(v.type, 99);
    char out[81];
    au_value_external("test_readers_val", &v, v.value, "", out);
    EXPECT_STREQ(out, fmsg("unknown_value").c_str());
}

// The parent's place against the event's own reference 5 decides the kind: a parent of 9 makes it
// a super event, which is not shown, and a parent of 3 makes it a sub event, which is. Without a
// parent the plain text is used.
TEST_F(AuditReaders, EventTextsAndKinds) {
    audit_event_row e{};
    std::snprintf(e.reference, sizeof e.reference, "%12d", 5);
    e.action = 'B';
    EXPECT_EQ(au_event_text(&e), fmsg("event_batch_delete"));
    std::snprintf(e.parent, sizeof e.parent, "%12d", 9);
    EXPECT_TRUE(au_event_is_super(&e));
    EXPECT_FALSE(au_event_shown(&e));
    EXPECT_EQ(au_event_text(&e), fmsg("event_batch_delete_s"));
    std::snprintf(e.parent, sizeof e.parent, "%12d", 3);
    EXPECT_TRUE(au_event_is_sub(&e));
    EXPECT_TRUE(au_event_shown(&e));
    EXPECT_EQ(au_time_text(-1), "");
    EXPECT_FALSE(au_time_text(3600).empty());
}

TEST_F(AuditReaders, KeyRowsOfAKeyHoldingAQuoteAreExactlyItsOwn) {
    // Q'2 and Q1 are the neighbours that must stay out of the range: one differs after the quote,
    // the other lacks it.
    for (const char* code : {"Q'1", "Q'2", "Q1"}) {
        const std::string row = three_row(code, "", "", "x", 1);
        ASSERT_EQ(FileWrite(kValues, 2, row.data(), 0), 1);
    }
    audit_key_record from{};
    std::snprintf(from.table, sizeof from.table, "%s", "test_readers_val");
    // Padded to the column's 10 characters, while rows come back without trailing blanks, so the
    // text expected below is the bare Q'1.
    std::snprintf(from.values[0], sizeof from.values[0], "%-10s", "Q'1");
    audit_key_record row{};
    int first = 1;
    int found = 0;
    const int key_file = AuditKeyFileOf("test_readers_val");
    // The same record is both bounds, which limits the walk to one key. The first call sets first
    // to 0, and it has to be left alone until the walk ends.
    while (ReadNextAuditKey(key_file, 1, &from, &from, &row, &first)) {
        EXPECT_STREQ(row.values[0], "Q'1");
        ++found;
    }
    EXPECT_EQ(found, 1);
}

TEST(ArchiveSets, SetAndPathChecks) {
    EXPECT_TRUE(arc_set_check("AB1X", 0));
    EXPECT_FALSE(arc_set_check("A-1", 0));
    EXPECT_TRUE(arc_set_check("", 0));
    EXPECT_TRUE(arc_path_set_check("", "", nullptr, 0));
    int field = 0;
    // The field number tells which entry was refused: 2 for the path, 1 for the set. Two empty
    // texts pass, even with no place to put the number.
    EXPECT_FALSE(arc_path_set_check("/no/such/directory", "AB1", &field, 0));
    EXPECT_EQ(field, 2);
    EXPECT_FALSE(arc_path_set_check("/tmp", "A-1", &field, 0));
    EXPECT_EQ(field, 1);
}

TEST(ArchiveSets, AModuleWithoutArchiveSetsAsksNothing) {
    char path[31] = "kept";
    char set[4] = "K";
    const std::string shown = screen_scripted("", [&] { EXPECT_TRUE(arc_set_choose("zz", "test_readers_val", path, set)); });
    EXPECT_STREQ(path, "kept");
    EXPECT_STREQ(set, "K");
    EXPECT_EQ(shown.find("POPUP"), std::string::npos) << shown;
}

TEST_F(AuditReaders, AnArchiveFileNamedAsAPathOpensNothing) {
    int handle = 0;
    EXPECT_FALSE(arc_file_open(FileDbt(kValues), "/tmp", "../x", 0, &handle, 0));
    EXPECT_EQ(handle, -1);
}

TEST_F(AuditReaders, TheEnquiryOfATwoColumnKeyStartsBigAndF12SwitchesBack) {
    const std::string row = three_row("ENQ1", "P1", "", "Shown", 3);
    ASSERT_EQ(FileWrite(kPlain, 2, row.data(), 0), 1);
    // The script presses F12 twice and then F1. The first appearance of each form in the output
    // gives the order in which they were shown.
    const std::string shown = screen_scripted("F12\nF12\nF1\n", [&] {
        au_row_enquiry(FileDbt(kPlain), row.data(), 1, "Y", "", "");
    });
    const size_t big = shown.find("FORM Abig_row");
    // The blank after the name keeps longer form names that begin with Arow from matching.
    const size_t small = shown.find("FORM Arow ");
    ASSERT_NE(big, std::string::npos) << shown;
    ASSERT_NE(small, std::string::npos) << shown;
    EXPECT_LT(big, small);
    EXPECT_NE(shown.find("Shown"), std::string::npos);
    EXPECT_EQ(shown.find("F8 Joins"), std::string::npos);
}

TEST_F(AuditReaders, TheHistoryHidesNothingOfAKeyAndSaysWhenThereIsNothing) {
    const std::string shown = screen_scripted("F1\n", [&] {
        au_row_history(FileDbt(kValues), kValues, "NONE      ", 0, "N", "");
    });
    EXPECT_NE(shown.find("POPUP no_row_history"), std::string::npos) << shown;
    const std::string row = three_row("HIS1", "", "", "x", 1);
    ASSERT_EQ(FileWrite(kValues, 2, row.data(), 0), 1);
    const std::string history = screen_scripted("F1\n", [&] {
        // One insert is enough for two lines: the row as it is now and the event that added it.
        au_row_history(FileDbt(kValues), kValues, "HIS1      ", 0, "Y", "");
    });
    EXPECT_NE(history.find("FORM Abig_audit_events"), std::string::npos) << history;
    EXPECT_NE(history.find(fmsg("event_current")), std::string::npos) << history;
    EXPECT_NE(history.find(fmsg("event_add")), std::string::npos) << history;
}

}  // namespace
