/*
 * Exercises the row audit from outside: the tests define small tables, store control rows, write,
 * rewrite and erase through the record layer, and read the audit tables back. They note
 * last_reference before the step they check and look only at later events, so what other tests
 * left behind does not count. Audited changes go through slot 2 after a locked read, and each set
 * of control letters has a file number of its own. Forms and pop-ups are answered by a test_popups
 * object with scripted keys, which has to exist while the audited call runs.
 */
#include "records/audit/row_audit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/audit/audit_control.h"
#include "records/audit/audit_services.h"
#include "records/audit/audit_switches.h"
#include "records/audit/audit_test_support.h"
#include "records/audit/row_enquiry.h"
#include "records/catalogue/catalogue.h"

namespace {

// Set up while static objects are initialised, so the company is there before the first suite
// defines its table.
TempCompanyEnvironment* const company = audit_company();

constexpr int kColumnsFile = 190;  // ceusemat.m: values of changed columns
constexpr int kOneColumnFile = 192;  // ceextyp.m: one audited column
constexpr int kCostFile = 193;     // ceexmat.m: values or images by cost
constexpr int kAsAddFile = 221;    // cercode.m: change-as-add
constexpr int kNotesFile = 223;    // certype.m: notes
constexpr int kClearFile = 227;    // ceforms.m: clears
constexpr int kKeyFailFile = 228;  // cetaxfrm.m: a key row that cannot be written
constexpr int kClearNotesFile = 249;  // cetaxrph.m: notes of a clear
constexpr int kPlainFile = 296;    // cecaldr.m: not audited
constexpr int kImagesFile = 191;   // ceexcod.m: row images, two key columns

// A table of code (key), name, price, quantity, a memo too long for the
// value tables, and a flag.
const std::vector<test_column> kWide = {{"code", 1, 0, 11},   {"name", 1, 11, 31}, {"price", 5, 42, 8, false},
                                        {"qty", 3, 50, 4, false}, {"memo", 1, 54, 100}, {"flag", 2, 154, 1, false}};
// flag starts at 154 and takes one byte, which makes 155. Keep this, kWide and wide_row in step.
constexpr int kWideRow = 155;

// All members are char or char arrays, so there is no padding and the offsets are those of kWide:
// price starts at 11 + 31 = 42. That is not an aligned place for a double, which is why numbers go
// in and out by memcpy.
struct wide_row {
    char code[11];
    char name[31];
    char price[8];
    char qty[4];
    char memo[100];
    char flag;
};
static_assert(sizeof(wide_row) == kWideRow);

// The row starts zeroed, so the bytes after each text and the whole of memo are known when rows
// are compared or read back as images.
wide_row make_row(const char* code, const char* name, double price, int qty) {
    wide_row r{};
    std::snprintf(r.code, sizeof r.code, "%s", code);
    std::snprintf(r.name, sizeof r.name, "%s", name);
    std::memcpy(r.price, &price, sizeof price);
    std::memcpy(r.qty, &qty, sizeof qty);
    r.flag = 'N';
    return r;
}

// Reads the row of code with lock in slot 2, so that a rewrite or erase follows.
wide_row read_locked(int file, const char* code) {
    wide_row r{};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", code);
    EXPECT_EQ(FileRead(file, 2, 'D', 1, key, 1, &r, 0), 1) << code << " " << errcode;
    return r;
}

std::string text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// The value row of an event's column, read through the record layer.
bool read_value(int file, const audit_event_row& event, const char* column, audit_value_record* out) {
    // The value tables are keyed by the reference and then the column name padded to 20
    // characters, the way write_value stores it.
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-12.12s%-20.20s", event.reference, column);
    std::memset(out, 0, sizeof *out);
    return FileRead(file, 1, 'D', 1, key, 0, out, 0) == 1;
}

// The field is a plain char array with no alignment for a double, so its bytes are copied out.
double value_double(const char* field) {
    double d;
    std::memcpy(&d, field, sizeof d);
    return d;
}

// The tests of this suite share one table, so each uses row codes of its own, and before_ marks
// where its events begin. A test that needs a row to start with can move before_ on, which leaves
// that first add out of events().
class RowAudit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        define_test_table(kColumnsFile, "test_row_audit", kWideRow, kWide, {"code"});
        // The four letters stand for add, change, delete and clear, in that order: "ECEN" keeps
        // just the event for adds and deletes, the values for changes, and nothing for clears. The
        // name column has an entry besides ALL to show that a value covered twice is stored once.
        put_control("test_row_audit", "ALL", "ECEN");
        put_control("test_row_audit", "name", "ECEN");
        au_row_create("test_row_audit");
        au_row_check("test_row_audit");
    }
    void SetUp() override { before_ = last_reference(); }
    std::vector<audit_event_row> events() const { return audit_events_after(before_); }

    std::string before_;
};

TEST_F(RowAudit, AnAddIsAnEventWithTheKeyOfTheRow) {
    wide_row r = make_row("ADD1", "Alpha", 10, 1);
    ASSERT_EQ(FileWrite(kColumnsFile, 2, &r, 0), 1);
    const auto e = events();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].action, 'A');
    EXPECT_EQ(e[0].level, 'E');
    EXPECT_EQ(std::string(e[0].values, 4), "NNNN");
    EXPECT_EQ(e[0].key_table, '1');
    EXPECT_EQ(text(e[0].user, 9), ch_getuser());
    EXPECT_EQ(e[0].notes, 'N');
    // A key row for one key column is 63 bytes: the table name padded to 20, the key from 20, the
    // reference from 50.
    const auto keys = stored_rows_from("au/ceaukon.m", 63, "test_row_audit      ADD1");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].substr(50, 12), std::string(e[0].reference));
    // A failed write is not audited.
    EXPECT_EQ(FileWrite(kColumnsFile, 2, &r, 0), 0);
    EXPECT_EQ(errcode, DUPLICATE);
    EXPECT_EQ(events().size(), 1u);
}

// Two columns change. name holds 30 characters and sets the first flag, price is a double and sets
// the third, hence "YNYN". They cost 143 + 144 = 287, less than two images at (155 + 38) * 2 =
// 386, so the level stays 'C'.
TEST_F(RowAudit, AChangeKeepsTheValuesOfTheChangedColumnsOnce) {
    wide_row r = make_row("CHG1", "Alpha", 10, 1);
    ASSERT_EQ(FileWrite(kColumnsFile, 2, &r, 0), 1);
    before_ = last_reference();
    r = read_locked(kColumnsFile, "CHG1");
    std::snprintf(r.name, sizeof r.name, "%s", "Beta");
    const double price = 12.5;
    std::memcpy(r.price, &price, sizeof price);
    ASSERT_EQ(FileRewrite(kColumnsFile, 2, &r), 1);
    const auto e = events();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].action, 'C');
    EXPECT_EQ(e[0].level, 'C');
    EXPECT_EQ(std::string(e[0].values, 4), "YNYN");
    audit_value_record v;
    ASSERT_TRUE(read_value(AUDIT_VALUE_FEW, e[0], "name", &v));
    EXPECT_STREQ(v.value, "Beta");
    EXPECT_STREQ(v.previous, "Alpha");
    ASSERT_TRUE(read_value(AUDIT_VALUE_COMMON, e[0], "price", &v));
    EXPECT_EQ(audit_get_i32(v.type), 5);
    EXPECT_EQ(value_double(v.value), 12.5);
    EXPECT_EQ(value_double(v.previous), 10);
    // The name is audited by the whole-row and by its own control row, and
    // kept once; unchanged columns are not kept.
    EXPECT_EQ(stored_rows_from("au/ceauvf.m", 99, e[0].reference).size(), 1u);
    EXPECT_FALSE(read_value(AUDIT_VALUE_COMMON, e[0], "qty", &v));
}

// memo holds 99 characters, more than the 80 a value table takes, so this one column moves the
// event to row images and the flags read "NNNN".
TEST_F(RowAudit, AChangedLongTextIsKeptAsRowImages) {
    wide_row r = make_row("IMG1", "Alpha", 10, 1);
    ASSERT_EQ(FileWrite(kColumnsFile, 2, &r, 0), 1);
    before_ = last_reference();
    r = read_locked(kColumnsFile, "IMG1");
    std::snprintf(r.memo, sizeof r.memo, "%s", "a memo of its own");
    ASSERT_EQ(FileRewrite(kColumnsFile, 2, &r), 1);
    const auto e = events();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].level, 'R');
    EXPECT_EQ(std::string(e[0].values, 4), "NNNN");
    // The table row starts after a 16-byte head, so memo is at 16 + 54. The new row comes first,
    // under 'C'; the old one follows under 'P', with memo still empty.
    const auto images = stored_rows_from("ce/ceusemat.a", kWideRow + 16, e[0].reference);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0][12], 'C');
    EXPECT_EQ(images[0].substr(16 + 54, 17), "a memo of its own");
    EXPECT_EQ(images[1][12], 'P');
    EXPECT_EQ(images[1][16 + 54], '\0');
    EXPECT_TRUE(stored_rows_from("au/ceauvf.m", 99, e[0].reference).empty());
}

// A rewrite that alters the key column gives two events: first the delete under the old key, then
// the add under the new one, each with its own reference.
TEST_F(RowAudit, AKeyChangeIsADeleteAndAnAdd) {
    wide_row r = make_row("OLD1", "Alpha", 10, 1);
    ASSERT_EQ(FileWrite(kColumnsFile, 2, &r, 0), 1);
    before_ = last_reference();
    r = read_locked(kColumnsFile, "OLD1");
    std::snprintf(r.code, sizeof r.code, "%s", "NEW1");
    ASSERT_EQ(FileRewrite(kColumnsFile, 2, &r), 1);
    const auto e = events();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].action, 'D');
    EXPECT_EQ(e[1].action, 'A');
    EXPECT_EQ(e[0].event_code[0], '\0');
    // OLD1 also has the key row of its first add, so the delete's is the last one with this
    // prefix.
    EXPECT_EQ(stored_rows_from("au/ceaukon.m", 63, "test_row_audit      OLD1").back().substr(50, 12),
              std::string(e[0].reference));
    EXPECT_EQ(stored_rows_from("au/ceaukon.m", 63, "test_row_audit      NEW1").back().substr(50, 12),
              std::string(e[1].reference));
}

// FileErase takes no row, so the locked read in slot 2 has to come first. The event is then found
// under the key of the row that was read.
TEST_F(RowAudit, ADeleteNamesTheRowAsItWasRead) {
    wide_row r = make_row("DEL1", "Alpha", 10, 1);
    ASSERT_EQ(FileWrite(kColumnsFile, 2, &r, 0), 1);
    before_ = last_reference();
    read_locked(kColumnsFile, "DEL1");
    ASSERT_EQ(FileErase(kColumnsFile, 2), 1);
    const auto e = events();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].action, 'D');
    EXPECT_EQ(e[0].level, 'E');
    EXPECT_EQ(stored_rows_from("au/ceaukon.m", 63, "test_row_audit      DEL1").back().substr(50, 12),
              std::string(e[0].reference));
}

// Calls on a handle from FileOpen give the same events as the record calls: an add, then a change
// whose value row holds the new name.
TEST_F(RowAudit, TheHandleApiIsAuditedAsWell) {
    const int h = FileOpen(kColumnsFile, 4);
    ASSERT_TRUE(HandleAudited(h));
    wide_row r = make_row("API1", "Alpha", 10, 1);
    ASSERT_GE(AWrite(h, &r, sizeof r, 0), 0);
    char key[RECORD_KEY_MAX + 1] = "API1";
    ASSERT_GE(ARead(h, 1, key, 1, 1, &r, sizeof r), 0);
    std::snprintf(r.name, sizeof r.name, "%s", "Gamma");
    ASSERT_GE(ARewrite(h, &r, sizeof r, 1), 0);
    const auto e = events();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].action, 'C');
    audit_value_record v;
    ASSERT_TRUE(read_value(AUDIT_VALUE_FEW, e[1], "name", &v));
    EXPECT_STREQ(v.value, "Gamma");
    // Odd slots are opened read-only and never audited.
    EXPECT_FALSE(HandleAudited(FileOpen(kColumnsFile, 3)));
}

// The history is asked for by the key padded to its 10 characters. HIS1 has two events to list;
// HIS2 has none and brings up a message instead.
TEST_F(RowAudit, TheHistoryOfARowListsItsEvents) {
    wide_row r = make_row("HIS1", "Alpha", 10, 1);
    ASSERT_EQ(FileWrite(kColumnsFile, 2, &r, 0), 1);
    r = read_locked(kColumnsFile, "HIS1");
    std::snprintf(r.name, sizeof r.name, "%s", "Beta");
    ASSERT_EQ(FileRewrite(kColumnsFile, 2, &r), 1);
    const auto e = events();
    ASSERT_EQ(e.size(), 2u);
    std::string shown;
    {
        // The block ends this scripted screen before the second one is made. The text is copied
        // out because the checks below still need it.
        test_popups screen("F1\n");
        au_row_history(FileDbt(kColumnsFile), kColumnsFile, "HIS1      ", 1, "N", "");
        shown = screen.shown();
    }
    EXPECT_NE(shown.find("HIS1"), std::string::npos) << shown;
    // The lines come in the order of the references: the add, then the change.
    const size_t added = shown.find("name_or_event[1] = \"Added\"");
    const size_t changed = shown.find("name_or_event[2] = \"Changed\"");
    EXPECT_NE(added, std::string::npos) << shown;
    EXPECT_NE(changed, std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string(e[1].reference)), std::string::npos);
    // Another row's events are not listed.
    EXPECT_EQ(shown.find("no_row_history"), std::string::npos);
    test_popups none("F9\n");
    au_row_history(FileDbt(kColumnsFile), kColumnsFile, "HIS2      ", 1, "N", "");
    EXPECT_NE(none.shown().find("No audit events are recorded for this row"), std::string::npos) << none.shown();
}

TEST_F(RowAudit, NothingIsWrittenWhileSuspended) {
    AuditSuspend();
    wide_row r = make_row("SUS1", "Alpha", 10, 1);
    // EXPECT and not ASSERT: a failed ASSERT would return before AuditResume and leave the audit
    // suspended for the tests that follow.
    EXPECT_EQ(FileWrite(kColumnsFile, 2, &r, 0), 1);
    AuditResume();
    EXPECT_TRUE(events().empty());
}

// A read-only slot is never associated for audit: its changes are not
// audited, and the clerk gets no pop-up at every save for it.
TEST_F(RowAudit, AChangeThroughAReadOnlySlotIsNotAuditedAndSaysNothing) {
    wide_row r = make_row("RO1", "Alpha", 10, 1);
    ASSERT_EQ(FileWrite(kColumnsFile, 2, &r, 0), 1);
    before_ = last_reference();
    char key[RECORD_KEY_MAX + 1] = "RO1";
    // The same locked read as in read_locked, but in slot 1, so the rewrite goes through a slot
    // that is not audited.
    ASSERT_EQ(FileRead(kColumnsFile, 1, 'D', 1, key, 1, &r, 0), 1);
    std::snprintf(r.name, sizeof r.name, "%s", "Gamma");
    // No keys are scripted, as no pop-up is expected.
    test_popups popups("");
    ASSERT_EQ(FileRewrite(kColumnsFile, 1, &r), 1);
    EXPECT_EQ(popups.count("aud_fail_curr_change"), 0);
    EXPECT_TRUE(events().empty());
    // The same change through an audited slot is kept.
    r = read_locked(kColumnsFile, "RO1");
    std::snprintf(r.name, sizeof r.name, "%s", "Delta");
    ASSERT_EQ(FileRewrite(kColumnsFile, 2, &r), 1);
    // Just one event, so the rewrite through slot 1 has added none.
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].action, 'C');
}

// One audited column, added rows kept as images, deletes not audited.
class OneColumn : public RowAudit {
protected:
    // Hides the set-up of RowAudit, so googletest runs this one for the OneColumn suite while
    // events() and before_ are still inherited.
    static void SetUpTestSuite() {
        define_test_table(kOneColumnFile, "test_one_column", kWideRow, kWide, {"code"});
        put_control("test_one_column", "name", "RCNN");
        au_row_create("test_one_column");
        au_row_check("test_one_column");
    }
};

TEST_F(OneColumn, OnlyTheAuditedColumnCounts) {
    wide_row r = make_row("ONE1", "Alpha", 10, 1);
    ASSERT_EQ(FileWrite(kOneColumnFile, 2, &r, 0), 1);
    auto e = events();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].level, 'R');
    // An add has no old row, so there is one image, under 'A', and no 'P'.
    const auto images = stored_rows_from("ce/ceextyp.a", kWideRow + 16, e[0].reference);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0][12], 'A');
    EXPECT_EQ(images[0].substr(16, 4), "ONE1");

    before_ = last_reference();
    r = read_locked(kOneColumnFile, "ONE1");
    // qty has no control row. name is unchanged, so nothing is marked and no event is written,
    // although the row itself is rewritten.
    const int qty = 5;
    std::memcpy(r.qty, &qty, sizeof qty);
    ASSERT_EQ(FileRewrite(kOneColumnFile, 2, &r), 1);
    EXPECT_TRUE(events().empty());

    // Now name differs and its control row applies. before_ need not move, because the change of
    // qty left no event.
    r = read_locked(kOneColumnFile, "ONE1");
    std::snprintf(r.name, sizeof r.name, "%s", "Delta");
    ASSERT_EQ(FileRewrite(kOneColumnFile, 2, &r), 1);
    e = events();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].level, 'C');
    audit_value_record v;
    ASSERT_TRUE(read_value(AUDIT_VALUE_FEW, e[0], "name", &v));
    EXPECT_STREQ(v.previous, "Alpha");

    // The third letter is 'N', so the erase succeeds and leaves nothing behind.
    before_ = last_reference();
    read_locked(kOneColumnFile, "ONE1");
    ASSERT_EQ(FileErase(kOneColumnFile, 2), 1);
    EXPECT_TRUE(events().empty());
}

// Values of changed columns, or row images when those cost less.
struct cost_row {
    char code[11];
    char f1[10];
    char f2[10];
    char f3[4];
};
static_assert(sizeof(cost_row) == 35);

// Two images come to (35 + 38) * 2 = 146. Changing f1 and f2 costs 286 and goes over; changing f3
// alone costs 144 and stays just under. The margin is two, so another row width or other costs in
// place_of can tip either case.
TEST(RowAuditCost, ImagesWhenValuesWouldCostMore) {
    define_test_table(kCostFile, "test_cost", 35,
                      {{"code", 1, 0, 11}, {"f1", 1, 11, 10}, {"f2", 1, 21, 10}, {"f3", 3, 31, 4, false}}, {"code"});
    put_control("test_cost", "ALL", "ECEN");
    au_row_create("test_cost");
    au_row_check("test_cost");
    cost_row r{};
    std::snprintf(r.code, sizeof r.code, "%s", "C1");
    ASSERT_EQ(FileWrite(kCostFile, 2, &r, 0), 1);
    // Two text values (143 each) cost more than two images of 35 + 38.
    std::string before = last_reference();
    char key[RECORD_KEY_MAX + 1] = "C1";
    ASSERT_EQ(FileRead(kCostFile, 2, 'D', 1, key, 1, &r, 0), 1);
    std::snprintf(r.f1, sizeof r.f1, "%s", "one");
    std::snprintf(r.f2, sizeof r.f2, "%s", "two");
    ASSERT_EQ(FileRewrite(kCostFile, 2, &r), 1);
    auto e = audit_events_after(before);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].level, 'R');
    EXPECT_EQ(stored_rows_from("ce/ceexmat.a", 35 + 16, e[0].reference).size(), 2u);
    // One number (144) costs less.
    before = last_reference();
    ASSERT_EQ(FileRead(kCostFile, 2, 'D', 1, key, 1, &r, 0), 1);
    const int32_t n = 9;
    std::memcpy(r.f3, &n, sizeof n);
    ASSERT_EQ(FileRewrite(kCostFile, 2, &r), 1);
    e = audit_events_after(before);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].level, 'C');
    EXPECT_EQ(std::string(e[0].values, 4), "NNYN");
}

// Under row images a delete keeps the row as it was read, and the key row
// of a table of two key columns names both.
TEST(RowAuditImages, ADeleteKeepsTheRowAsItWasRead) {
    // The key columns are not terminated, so code and branch lie side by side as 14 characters:
    // "D1" padded to 10 and "B2" padded to 4.
    define_test_table(kImagesFile, "test_images", 47,
                      {{"code", 1, 0, 10, false}, {"branch", 1, 10, 4, false}, {"name", 1, 14, 33}},
                      {"code", "branch"});
    put_control("test_images", "ALL", "RRRN");
    au_row_create("test_images");
    au_row_check("test_images");
    char row[47] = {};
    // snprintf puts its closing zero in row[14], the first byte of name, so the key has to be
    // written before the name.
    std::snprintf(row, 15, "%-10.10s%-4.4s", "D1", "B2");
    std::snprintf(row + 14, 33, "%s", "Gone soon");
    ASSERT_EQ(FileWrite(kImagesFile, 2, row, 0), 1);
    // Taken after the add, which is audited as well under "RRRN".
    const std::string before = last_reference();
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%.14s", row);
    char read[47];
    ASSERT_EQ(FileRead(kImagesFile, 2, 'D', 1, key, 1, read, 0), 1);
    ASSERT_EQ(FileErase(kImagesFile, 2), 1);
    const auto e = audit_events_after(before);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].action, 'D');
    EXPECT_EQ(e[0].level, 'R');
    EXPECT_EQ(e[0].key_table, '2');
    const auto images = stored_rows_from("ce/ceexcod.a", 47 + 16, e[0].reference);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0][12], 'D');
    EXPECT_EQ(images[0].substr(16, 47), std::string(row, 47));
    // With two key columns the key row is 85 bytes: the table name to 20, code from 20, branch
    // from 50 and the reference from 72.
    std::string prefix = "test_images";
    prefix.resize(20, ' ');
    std::string both = prefix + "D1";
    both.resize(50, ' ');
    both += "B2";
    const auto keys = stored_rows_from("au/ceauktw.m", 85, both);
    ASSERT_EQ(keys.size(), 2u);  // the add and the delete
    EXPECT_EQ(keys[1].substr(72, 12), std::string(e[0].reference));
}

TEST(RowAuditChangeAsAdd, OneOperationOnly) {
    define_test_table(kAsAddFile, "test_as_add", kWideRow, kWide, {"code"});
    put_control("test_as_add", "ALL", "EEEN");
    std::string before = last_reference();
    // A write in the mode is not audited, and ends the mode.
    AuditChangeAsAddOn();
    wide_row r = make_row("AS1", "Alpha", 1, 1);
    ASSERT_EQ(FileWrite(kAsAddFile, 2, &r, 0), 1);
    EXPECT_FALSE(AuditChangeAsAdd());
    EXPECT_TRUE(audit_events_after(before).empty());
    // A rewrite in the mode is an add.
    r = read_locked(kAsAddFile, "AS1");
    // Turned on after the locked read, right before the rewrite it is meant for, since the mode
    // lasts for one operation.
    AuditChangeAsAddOn();
    std::snprintf(r.name, sizeof r.name, "%s", "Beta");
    ASSERT_EQ(FileRewrite(kAsAddFile, 2, &r), 1);
    // before still dates from the start of the test. The first write left no event, so the single
    // add found here is the rewrite's.
    auto e = audit_events_after(before);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].action, 'A');
    // With AUDUMMY the mode changes nothing.
    test_put_key("AUDUMMY", "YES");
    before = last_reference();
    r = read_locked(kAsAddFile, "AS1");
    AuditChangeAsAddOn();
    std::snprintf(r.name, sizeof r.name, "%s", "Gamma");
    ASSERT_EQ(FileRewrite(kAsAddFile, 2, &r), 1);
    test_put_key("AUDUMMY", "NO");
    e = audit_events_after(before);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].action, 'C');
    // Any table's operation ends the mode.
    AuditChangeAsAddOn();
    char row[63] = "MAIN      209912";
    // The table is not audited and the result of the write is not checked: what counts is that an
    // operation on another table took place.
    FileWrite(kPlainFile, 2, row, 0);
    EXPECT_FALSE(AuditChangeAsAdd());
    // An erase in the mode is not audited.
    before = last_reference();
    // Deletes are audited for this table, as the third letter is 'E', so the absence of an event
    // comes from the mode.
    read_locked(kAsAddFile, "AS1");
    AuditChangeAsAddOn();
    ASSERT_EQ(FileErase(kAsAddFile, 2), 1);
    EXPECT_TRUE(audit_events_after(before).empty());
}

// Notes typed for a change.
class RowAuditNotes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        define_test_table(kNotesFile, "test_notes", kWideRow, kWide, {"code"});
        // The second notes type belongs to changes. Adds have none, so the first write in change()
        // opens no form and needs no keys.
        put_control("test_notes", "ALL", "ECEN", {"", "010"});
        put_narrative_code("010", "R1", "Agreed with the customer");
    }
    // Changes the name of the row code, answering the notes form from keys:
    // the events written, and what the screen showed.
    std::vector<audit_event_row> change(const char* code, const std::string& keys) {
        wide_row r = make_row(code, "Alpha", 1, 1);
        EXPECT_EQ(FileWrite(kNotesFile, 2, &r, 0), 1);
        const std::string before = last_reference();
        r = read_locked(kNotesFile, code);
        std::snprintf(r.name, sizeof r.name, "%s", "Beta");
        // Made just before the rewrite, the call that opens the notes form, and held by the
        // fixture so that a test can still look at the screen after change() returns.
        screen_ = std::make_unique<test_popups>(keys);
        EXPECT_EQ(FileRewrite(kNotesFile, 2, &r), 1);
        return audit_events_after(before);
    }

    std::unique_ptr<test_popups> screen_;
};

TEST_F(RowAuditNotes, AnAcceptedNoteIsKeptWithTheEvent) {
    // The keys type the code R1, move on with ENTER, type a line of text and accept with F9.
    const auto e = change("N1", "=R1\nENTER\n=Price agreed by phone\nF9\n");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].notes, 'Y');
    const auto notes = stored_rows_from("au/ceaunot.m", 170, e[0].reference);
    ASSERT_EQ(notes.size(), 1u);
    // In a notes row the column name starts at 12 ("ALL" for a whole-row entry), the type at 33,
    // the code at 37 and the first line of text at 48.
    EXPECT_EQ(notes[0].substr(12, 20), "ALL                 ");
    EXPECT_STREQ(notes[0].c_str() + 33, "010");
    EXPECT_STREQ(notes[0].c_str() + 37, "R1");
    EXPECT_STREQ(notes[0].c_str() + 48, "Price agreed by phone");
    EXPECT_NE(screen_->shown().find("FORM Aaudit_notes_entry"), std::string::npos);
}

TEST_F(RowAuditNotes, LeavingWithoutANoteKeepsTheEvent) {
    // The first F9 meets an empty form and brings up blank_notes, the second answers that pop-up,
    // and F1 leaves the form. The event was written before the form opened, so it stays.
    const auto e = change("N2", "F9\nF9\nF1\n");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(screen_->count("blank_notes"), 1);
    EXPECT_TRUE(stored_rows_from("au/ceaunot.m", 170, e[0].reference).empty());
}

TEST_F(RowAuditNotes, ForcedNotesCannotBeLeft) {
    test_put_key("AUFORCENOT", "YES");
    // F1 is refused with a bell and a pop-up, which the first F9 answers. The code R1 without any
    // text is then enough for the second F9 to be accepted.
    const auto e = change("N3", "F1\nF9\n=R1\nF9\n");
    test_put_key("AUFORCENOT", "NO");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(screen_->count("invalid_fkey"), 1);
    EXPECT_NE(screen_->shown().find("BELL"), std::string::npos);
    EXPECT_EQ(stored_rows_from("au/ceaunot.m", 170, e[0].reference).size(), 1u);
}

TEST(RowAuditClear, AClearGroupsTheEventsThatFollowIt) {
    define_test_table(kClearFile, "test_clear", kWideRow, kWide, {"code"});
    put_control("test_clear", "ALL", "EENR");
    // The clear is reported by calling FileAudit directly with no row, so the test loads the
    // control rows itself first.
    LoadAuditControl(kClearFile);
    const std::string before = last_reference();
    FileAudit("", 'B', 1, kClearFile, -1, nullptr, errcode);
    auto e = audit_events_after(before);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].action, 'B');
    EXPECT_EQ(e[0].level, 'E');  // a clear is an event only, whatever its letter
    const std::string parent = e[0].reference;
    ASSERT_NE(SuperAuditRef(kClearFile), nullptr);
    EXPECT_EQ(std::string(SuperAuditRef(kClearFile)), parent);
    {
        test_popups screen("F9\n");
        // A second clear while the first is open brings a pop-up and no event: the only event
        // found after the parent below is the add, and it still names the first clear.
        FileAudit("", 'B', 1, kClearFile, -1, nullptr, errcode);
        EXPECT_EQ(screen.count("audit_super_nested"), 1);
    }
    wide_row r = make_row("CL1", "Alpha", 1, 1);
    ASSERT_EQ(FileWrite(kClearFile, 2, &r, 0), 1);
    e = audit_events_after(parent);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(std::string(e[0].parent), parent);
    EXPECT_TRUE(FileAuditedOnClear(kClearFile));
    EXPECT_FALSE(FileAuditedOnClear(kPlainFile));
    AuditSuperEnd(kClearFile);
    EXPECT_EQ(SuperAuditRef(kClearFile), nullptr);
    // AuditSuperEnd puts the closing reference into the clear's own parent field. It was taken
    // after the add's reference, and both are right-aligned in 12 characters, so comparing them as
    // text gives their number order.
    for (const audit_event_row& event : audit_events())
        if (parent == event.reference) {
            EXPECT_GT(std::string(event.parent), std::string(e[0].reference));
        }
}

TEST(RowAuditClear, TheUserIsAskedWhetherEachRowOfAClearGetsNotes) {
    define_test_table(kClearNotesFile, "test_clear_notes", kWideRow, kWide, {"code"});
    // The fourth notes type belongs to clears, so the clear opens the notes form for itself and
    // then the question about the single rows.
    put_control("test_clear_notes", "ALL", "EENE", {"", "", "", "010"});
    LoadAuditControl(kClearNotesFile);
    const std::string before = last_reference();
    {
        // F1 leaves the notes form without a note; Y and F9 answer the question that follows. The
        // event's notes flag is 'Y' all the same, because it is set before any form is shown.
        test_popups screen("F1\n=Y\nF9\n");
        FileAudit("", 'B', 1, kClearNotesFile, -1, nullptr, errcode);
        EXPECT_NE(screen.shown().find("FORM Aaudit_notes_sub"), std::string::npos);
    }
    const auto e = audit_events_after(before);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].notes, 'Y');
    EXPECT_TRUE(SubAuditNotes(kClearNotesFile));
    // Ending the clear also drops the answer, so it does not carry over to later events of the
    // table.
    AuditSuperEnd(kClearNotesFile);
    EXPECT_FALSE(SubAuditNotes(kClearNotesFile));
}

TEST(RowAuditFailures, AKeyRowThatCannotBeWrittenStopsNothingElse) {
    define_test_table(kKeyFailFile, "test_key_fail", kWideRow, kWide, {"code"});
    put_control("test_key_fail", "ALL", "ECEN");
    wide_row r = make_row("KF1", "Alpha", 1, 1);
    ASSERT_EQ(FileWrite(kKeyFailFile, 2, &r, 0), 1);
    r = read_locked(kKeyFailFile, "KF1");
    std::snprintf(r.name, sizeof r.name, "%s", "Beta");
    // The key row of the next reference is there already.
    char next[32];
    // Calling seqno uses up a number itself, so the rewrite is expected to get the one after it.
    // The format matches the 12 right-aligned characters of audit_reference_next.
    std::snprintf(next, sizeof next, "%12ld", seqno() + 1);
    // Builds the 63-byte key row that the rewrite will want to write: table name to 20, key to 50,
    // the reference, then a closing zero. With it already stored, the audit's own write of that
    // key fails.
    std::string taken = "test_key_fail       KF1";
    taken.resize(50, ' ');
    taken += next;
    taken.resize(63, '\0');
    const int h = dbi_open("au/ceaukon.m", 1, 0, 1);
    ASSERT_GE(dbi_write(h, taken.data(), 63, 0), 0);
    dbi_close(h, 0);
    test_popups screen("F9\n");
    ASSERT_EQ(FileRewrite(kKeyFailFile, 2, &r), 1);
    EXPECT_EQ(screen.count("aud_fail_write_key"), 1);
    audit_event_row event{};
    // The test knows the reference in advance, so it can look up the value row directly. Finding
    // it shows that the audit went on after the failed key row.
    std::snprintf(event.reference, sizeof event.reference, "%s", next);
    audit_value_record v;
    ASSERT_TRUE(read_value(AUDIT_VALUE_FEW, event, "name", &v));
    EXPECT_STREQ(v.value, "Beta");
}

TEST(SpecialEvents, AnEventIsAuditedAgainstAnOrderHeader) {
    // A control row of a special event is 38 bytes, with the event code from 0 and its letter at
    // 11. It is stored through dbi before the event is raised.
    char control[38] = {};
    std::snprintf(control, 11, "%s", "OPCREDOVER");
    control[11] = 'E';
    const int h = dbi_open("au/ceaucts.m", 1, 0, 1);
    ASSERT_GE(dbi_write(h, control, sizeof control, 0), 0);
    dbi_close(h, 0);
    // A zeroed row of the table's full length with only the order number at its start, which is
    // all the key row below needs.
    std::vector<char> header(static_cast<size_t>(FileRecLen(44)), '\0');
    std::snprintf(header.data(), 11, "%s", "SO1234");
    const std::string before = last_reference();
    AuditSpecialEvent("OPCREDOVER", header.data());
    const auto e = audit_events_after(before);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].action, 'S');
    EXPECT_EQ(e[0].level, 'E');
    EXPECT_STREQ(e[0].event_code, "OPCREDOVER");
    const std::string table = FileDbt(44)->name;
    std::string prefix = table;
    prefix.resize(20, ' ');
    EXPECT_EQ(stored_rows_from("au/ceaukon.m", 63, prefix + "SO1234").size(), 1u);

    // The description takes 76 bytes, with the table name at 51. For the code OTHER the whole
    // buffer comes back as zeros.
    char description[76];
    AuditEventDesc("OPCREDOVER", description);
    EXPECT_STREQ(description + 51, "sop_order_header");
    EXPECT_EQ(description[74], 'Y');
    AuditEventDesc("OTHER", description);
    for (char c : description) ASSERT_EQ(c, '\0');
}

TEST(SpecialEvents, AnEventWithoutControlStaysOffForTheRun) {
    audit_control_row row;
    // Asked first while the event has no control row. That answer holds for the run, so storing
    // the row afterwards does not switch the event on.
    EXPECT_FALSE(SpecialEventOn("NOSUCH", &row));
    char control[38] = {};
    std::snprintf(control, 11, "%s", "NOSUCH");
    control[11] = 'E';
    const int h = dbi_open("au/ceaucts.m", 1, 0, 1);
    ASSERT_GE(dbi_write(h, control, sizeof control, 0), 0);
    dbi_close(h, 0);
    EXPECT_FALSE(SpecialEventOn("NOSUCH", &row));
}

}  // namespace
