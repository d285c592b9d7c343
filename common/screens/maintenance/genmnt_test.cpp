/*
 * Drives the maintenance screen with scripts of key presses and checks what it leaves behind. In a
 * script a line beginning with = types text into the current field and any other line presses the
 * named key. The tests run the screen through in_process, then look at the transcript of what was
 * shown and read the rows or spool jobs back with calls of their own. Two fixtures prepare company
 * c1: one with a small table made for the purpose, the other with the currency table and its
 * extension columns. Callbacks near their tests stand in for a program that adjusts the screen
 * through its descriptor.
 */
#include "common/screens/maintenance/genmnt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/maintenance/mask_numbers.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/spool.h"
#include "records/services/services_test_support.h"

namespace {

// A table of the test's own with its maintenance form.
const char* const kTable = R"(table rwtest.m rw_test 64 CEFILESDD
  title Maintenance test rows
  col code         text 0 9
  col description  text 9 31
  col amount       double 40 8 dec=2
  col quantity     long 48 4
  key 1 unique code
end
)";
// The order of the fields is the order in which TAB walks them, so the scripts reach amount with
// one TAB from description and quantity with two. S8 and S30 leave one byte of their 9 and 31 byte
// columns for the terminating null.
const char* const kForm = R"(form main title="Test rows"
  field code         S8    2 20 label="Code"
  field description  S30   4 20 label="Description" init="new row"
  field amount       N12.2 5 20 label="Amount"
  field quantity     N6    6 20 label="Quantity"
end
)";
// The form names match the descriptor's defaults, list for every row and print for one, so tests
// need not set them. The two headers differ so that a spooled job shows which form produced it.
const char* const kPrint = R"([rw/rw_test]
form list
section header
|Test rows on {date    }
section detail
|{code    } {description                  } {amount      }
section totals
|{no_of_records} rows
form print
section header
|One test row
section detail
|{code    } {description                  } {amount      }
)";

#pragma pack(push, 1)
// Image of one record, laid out at the offsets given in kTable: code at 0, description at 9,
// amount at 40, quantity at 48. A column moved in one place must be moved in the other, because
// rows are read and written as raw bytes.
struct test_row {
    char code[9];
    char description[31];
    double amount;
    int32_t quantity;
    char rest[12];
};
#pragma pack(pop)
// 9 + 31 + 8 + 4 + 12 = 64, the record length on the table line of kTable; rest fills the 12 bytes
// that no column describes.
static_assert(sizeof(test_row) == 64);

// Gives each test the table, its form and its print forms in company c1. run goes through the
// screen, while read goes straight to the table, so a check does not depend on the screen that it
// checks.
class GenericMaintenance : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        use_test_home({{"tables/genmnt_test.tbl", kTable},
                       {"forms/rw/rw_test.frm", kForm},
                       {"print/rw_test.prt", kPrint}});
        make_company("c1");
    }

    // Runs the screen on the test table under the script.
    child_run run(const std::string& script, bool reserve = false) {
        // The lambda captures reserve by value, and the descriptor is local to it, so no setting
        // carries over from one run to the next.
        return in_process(
            [reserve] {
                open_company("c1");
                genmnt_descriptor d;
                // Mode 1 allows writing. genmnt_init clears the whole descriptor, so any option
                // has to be set after it, as the next line does.
                genmnt_init(&d, "rw", "rw_test", "Test rows", "1");
                d.reserve_new_keys = reserve;
                genmnt_main(&d, nullptr);
            },
            script);
    }

    // Looks up one row by its full code and tells whether it is there. The company is opened and
    // the database shut down again within the call, so it can be used between two runs of the
    // screen.
    bool read(const char* code, test_row& row) {
        open_company("c1");
        const int h = dbi_open("ce/rwtest.m", 0, 0, 0);
        // Zero filled, so a short code such as A1 is followed by nulls over the full 9 bytes of
        // the key column.
        char key[16] = {};
        std::snprintf(key, sizeof key, "%s", code);
        // A table that could not be opened counts as a row not found, so a false result alone does
        // not tell the two apart.
        const bool found = h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
        if (h >= 0) dbi_close(h, 0);
        dbi_shutdown();
        return found;
    }
};

TEST_F(GenericMaintenance, AddsAmendsAndDeletesARow) {
    // F9 takes the key A1 and moves to the body, the two TABs lead on to amount and quantity, the
    // second F9 saves, and F1 on the key fields ends the screen.
    const auto added = run("=A1\nF9\n=First row\nTAB\n=12.50\nTAB\n=3\nF9\nF1\n");
    EXPECT_EQ(added.status, 0) << added.transcript;
    test_row row{};
    ASSERT_TRUE(read("A1", row)) << added.transcript;
    EXPECT_STREQ(row.description, "First row");
    EXPECT_DOUBLE_EQ(row.amount, 12.5);
    EXPECT_EQ(row.quantity, 3);

    // Only the description is typed this time. The amount must still be 12.5 afterwards, which
    // shows that the row was read before it was rewritten and not built afresh.
    const auto amended = run("=A1\nF9\n=Changed\nF9\nF1\n");
    EXPECT_EQ(amended.status, 0) << amended.transcript;
    ASSERT_TRUE(read("A1", row));
    EXPECT_STREQ(row.description, "Changed");
    EXPECT_DOUBLE_EQ(row.amount, 12.5);

    // F5 asks for the erase and the F9 after it confirms.
    const auto erased = run("=A1\nF9\nF5\nF9\nF1\n");
    EXPECT_EQ(erased.status, 0) << erased.transcript;
    EXPECT_FALSE(read("A1", row)) << erased.transcript;
    EXPECT_NE(erased.out.find("A1 erased"), std::string::npos) << erased.out;
}

TEST_F(GenericMaintenance, NewRowsTakeTheFormsInitialValues) {
    // The first F9 takes the key and the second saves an untouched body, so the description can
    // only come from the init text of the form.
    const auto added = run("=B7\nF9\nF9\nF1\n");
    EXPECT_EQ(added.status, 0) << added.transcript;
    test_row row{};
    ASSERT_TRUE(read("B7", row));
    EXPECT_STREQ(row.description, "new row");
}

TEST_F(GenericMaintenance, BlankKeysStepThroughTheRowsToTheEnd) {
    // Two rows are needed to show the order of stepping; they are entered in one run, since saving
    // a row returns to the key entry.
    run("=A1\nF9\n=one\nF9\n=A2\nF9\n=two\nF9\nF1\n");
    // F9 on a blank key: A1, then A2, then the end, then A1 again.
    const auto r = run("F9\nF1\nF9\nF1\nF9\nENTER\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t one = r.transcript.find("description = \"one\"");
    const size_t two = r.transcript.find("description = \"two\"");
    const size_t end = r.transcript.find("POPUP end_of_file");
    ASSERT_NE(one, std::string::npos) << r.transcript;
    ASSERT_NE(two, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(one, two);
    EXPECT_LT(two, end);
    // Searching from the end_of_file message onwards finds only a later display of A1, which
    // proves that stepping starts again at the first row.
    EXPECT_NE(r.transcript.find("description = \"one\"", end), std::string::npos);
}

TEST_F(GenericMaintenance, AnAbandonedReservedKeyLeavesNoRow) {
    // With reserve_new_keys the row R1 is written as soon as its key is taken. The first F1
    // abandons the body, which must erase it again, and the second ends the screen.
    const auto r = run("=R1\nF9\nF1\nF1\n", true);
    EXPECT_EQ(r.status, 0) << r.transcript;
    test_row row{};
    EXPECT_FALSE(read("R1", row));
    // The counterpart: a reserved key that is saved with F9 must stay, with the text typed after
    // the reservation.
    const auto kept = run("=R2\nF9\n=kept\nF9\nF1\n", true);
    EXPECT_TRUE(read("R2", row)) << kept.transcript;
    EXPECT_STREQ(row.description, "kept");
}

TEST_F(GenericMaintenance, UnknownTableEndsTheScreen) {
    const auto r = in_process(
        [] {
            open_company("c1");
            genmnt_descriptor d;
            genmnt_init(&d, "rw", "no_such_table", "x", "1");
            // The failure comes from genmnt_main and not from genmnt_init, which accepts any table
            // name that is not null.
            EXPECT_EQ(genmnt_main(&d, nullptr), -1);
        },
        "F9\n");
    EXPECT_NE(r.transcript.find("no_such_table"), std::string::npos) << r.transcript;
}

}  // namespace

namespace {

// Adds nothing to the fixture; it only groups the tests below under a suite name of their own.
class GenericMaintenanceMore : public GenericMaintenance {};

TEST_F(GenericMaintenanceMore, BrowseChoosesAndCopyTakesTheOtherColumns) {
    run("=A1\nF9\n=source\nTAB\n=5\nF9\nF1\n");
    // F2 on the key: the browse from the first row, F9 takes A1.
    const auto browsed = run("F2\nF9\nF1\nF1\n");
    EXPECT_EQ(browsed.status, 0) << browsed.transcript;
    EXPECT_NE(browsed.transcript.find("BROWSE"), std::string::npos) << browsed.transcript;
    EXPECT_NE(browsed.transcript.find("description = \"source\""), std::string::npos) << browsed.transcript;

    // A new key copies A1's other columns and keeps its own key.
    const auto copied = run("=C1\nF9\nF4\nF9\nF9\nF1\n");
    EXPECT_EQ(copied.status, 0) << copied.transcript;
    test_row row{};
    ASSERT_TRUE(read("C1", row)) << copied.transcript;
    EXPECT_STREQ(row.description, "source");
    EXPECT_DOUBLE_EQ(row.amount, 5);
    ASSERT_TRUE(read("A1", row));
}

// Another user takes the new key while this one is entering it.
int take_key_meanwhile(const char*, void*, void*) {
    // Only the first save meets a rival. The check runs again when the row is saved as N2, and
    // must then leave the table alone.
    static bool done = false;
    if (!done) {
        done = true;
        test_row other{};
        std::snprintf(other.code, sizeof other.code, "N1");
        std::snprintf(other.description, sizeof other.description, "other");
        const int h = dbi_open("ce/rwtest.m", 1, 0, 1);
        dbi_write(h, &other, sizeof other, 0);
        dbi_close(h, 0);
    }
    // Zero lets the save go on, so the clash is found by the write itself and not by this check.
    return 0;
}

TEST_F(GenericMaintenanceMore, AKeyTakenMeanwhileIsAskedAgain) {
    const auto r = in_process(
        [] {
            open_company("c1");
            genmnt_descriptor d;
            genmnt_init(&d, "rw", "rw_test", "Test rows", "1");
            d.save_check = take_key_meanwhile;
            genmnt_main(&d, nullptr);
        },
        "=N1\nF9\n=mine\nF9\nF9\n=N2\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP already_used"), std::string::npos) << r.transcript;
    test_row row{};
    ASSERT_TRUE(read("N1", row));
    EXPECT_STREQ(row.description, "other");
    ASSERT_TRUE(read("N2", row)) << r.transcript;
    EXPECT_STREQ(row.description, "mine");
}

TEST_F(GenericMaintenanceMore, ReadOnlyScreensOnlyShow) {
    run("=A1\nF9\n=shown\nF9\nF1\n");
    const auto r = in_process(
        [] {
            open_company("c1");
            genmnt_descriptor d;
            // The leading 2 of the mode makes the screen read only.
            genmnt_init(&d, "rw", "rw_test", "Test rows", "2");
            genmnt_main(&d, nullptr);
        },
        "=A1\nF9\nF9\nF5\nF1\n=ZZ\nF9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("description = \"shown\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP record_not_found"), std::string::npos) << r.transcript;
    test_row row{};
    ASSERT_TRUE(read("A1", row));
    EXPECT_STREQ(row.description, "shown");
    EXPECT_FALSE(read("ZZ", row));
}

}  // namespace

namespace {

// Adds access to the spool, for the tests that print. Most tests of counters, extra keys and
// callbacks also use it, for the table alone.
class GenericMaintenanceKeys : public GenericMaintenance {
protected:
    // The text of the company's last spool job.
    std::string last_spool() {
        // Looks for the highest job number and does not rely on the order in which spool_list
        // returns the jobs. Without any job the text is empty, which the test of a program's own
        // print relies on.
        const std::string dir = (root_ / "c1" / "spool").string();
        const auto jobs = spool_list(dir);
        if (jobs.empty()) return "";
        const spool_info* last = &jobs.front();
        for (const spool_info& j : jobs)
            if (j.job > last->job) last = &j;
        std::FILE* f = std::fopen((dir + "/" + last->file).c_str(), "r");
        std::string text;
        // The character is held in an int so that EOF stays distinct from every byte value. If the
        // file did not open, the loop ends at once and the text is empty.
        for (int c; f && (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
        if (f) std::fclose(f);
        return text;
    }
};

TEST_F(GenericMaintenanceKeys, F10PrintsEveryRowOrTheCurrentOne) {
    run("=A1\nF9\n=one\nTAB\n=1.25\nF9\n=A2\nF9\n=two\nF9\nF1\n");
    // F10 on the key fields prints the list of every row; further down it is pressed on the body
    // of A2 and prints that row alone.
    const auto all = run("F10\nF1\n");
    EXPECT_EQ(all.status, 0) << all.transcript;
    const std::string list = last_spool();
    EXPECT_NE(list.find("Test rows on"), std::string::npos) << list;
    EXPECT_NE(list.find("one"), std::string::npos) << list;
    EXPECT_NE(list.find("1.25"), std::string::npos) << list;
    EXPECT_NE(list.find("two"), std::string::npos) << list;
    // The totals line begins with the number of rows, so a count of 2 stands right after a line
    // break.
    EXPECT_NE(list.find("\n2 "), std::string::npos) << list;  // the count of rows
    EXPECT_NE(list.find("rows"), std::string::npos) << list;

    const auto one = run("=A2\nF9\nF10\nF1\nF1\n");
    EXPECT_EQ(one.status, 0) << one.transcript;
    const std::string row = last_spool();
    EXPECT_NE(row.find("One test row"), std::string::npos) << row;
    EXPECT_NE(row.find("two"), std::string::npos) << row;
    // The search minds upper and lower case, so the header One test row does not match; only the
    // description of A1 would.
    EXPECT_EQ(row.find("one"), std::string::npos) << row;
}

TEST_F(GenericMaintenanceKeys, F6TakesTheNextNumberOfTheSeries) {
    // The counter holds the last number given out, so with the mask @### the first F6 yields N008
    // and the second N009.
    set_key("c1", "RWLASTT", "N007");
    set_key("c1", "RWFORMT", "@###");
    const auto r = in_process(
        [] {
            open_company("c1");
            genmnt_descriptor d;
            genmnt_init(&d, "rw", "rw_test", "Test rows", "1");
            d.numbered = 1;
            std::snprintf(d.counter_key, sizeof d.counter_key, "RWLASTT");
            std::snprintf(d.format_key, sizeof d.format_key, "RWFORMT");
            genmnt_main(&d, nullptr);
        },
        "F6\n=numbered\nF9\nF6\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    test_row row{};
    ASSERT_TRUE(read("N008", row)) << r.transcript;
    EXPECT_STREQ(row.description, "numbered");
    EXPECT_TRUE(read("N009", row)) << r.transcript;
}

TEST_F(GenericMaintenanceKeys, SeriesCountersSkipNumbersOnFile) {
    set_key("c1", "RWLASTC", "A0008");
    set_key("c1", "RWFORMC", "@####");
    set_key("c1", "RWLASTX", "8");
    set_key("c1", "RWFORMX", "#");
    const auto r = in_process(
        [] {
            open_company("c1");
            const int h = dbi_open("ce/rwtest.m", 1, 0, 1);
            ASSERT_GE(h, 0);
            // Puts A0009 in the way of the first series and 9 and 0 to 7 in the way of the second,
            // whose counter stands at 8.
            for (const char* code : {"A0009", "9", "0", "1", "2", "3", "4", "5", "6", "7"}) {
                test_row row{};
                std::snprintf(row.code, sizeof row.code, "%s", code);
                dbi_write(h, &row, sizeof row, 0);
            }
            char number[32] = {};
            EXPECT_EQ(mask_next_number("RWLASTC", "RWFORMC", nullptr, number, h), 1);
            EXPECT_STREQ(number, "A0010");  // A0009 is on file
            // MASK_NO_TABLE skips the look in the table. The result A0011 also shows that the call
            // before it stored A0010 in the counter.
            EXPECT_EQ(mask_next_number("RWLASTC", "RWFORMC", nullptr, number, MASK_NO_TABLE), 1);
            EXPECT_STREQ(number, "A0011");
            // A missing counter: no number and no message.
            EXPECT_EQ(mask_next_number("RWLASTNONE", nullptr, nullptr, number, MASK_NO_TABLE), 0);
            // Every number of the one-digit series is on file.
            EXPECT_EQ(mask_next_number("RWLASTX", "RWFORMX", nullptr, number, h), 0);
            dbi_close(h, 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The single message belongs to the exhausted series, which confirms that the missing counter
    // raised none.
    EXPECT_EQ(count_lines(r.transcript, "POPUP"), 1) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_more_numbers"), std::string::npos) << r.transcript;
}

// The extra keys do nothing when pressed; the test is about which key numbers are accepted at the
// start.
void extra_key(int, char*, void*) {}
void extra_body_key(char*, void*, int) {}

TEST_F(GenericMaintenanceKeys, ExtraKeysThatTheScreenUsesAreRefused) {
    // Each case sets an extra key number for the key fields or for the body, 0 meaning none. F6
    // clashes only when the key is numbered, and F5 on the body only when rows can be erased, so
    // both appear once refused and once accepted.
    struct {
        int key_extra, body_extra, numbered;
        const char* mode;
        const char* message;  // null: the screen runs
    } cases[] = {
        {9, 0, 0, "1", "bad_kefkey"},  {10, 0, 0, "1", "bad_kefkey"}, {6, 0, 1, "1", "bad_kefkey"},
        {6, 0, 0, "1", nullptr},       {0, 5, 0, "1", "bad_defkey"},  {0, 10, 0, "1", "bad_defkey"},
        {0, 5, 0, "2", nullptr},
    };
    for (const auto& c : cases) {
        const auto r = in_process(
            [&c] {
                open_company("c1");
                genmnt_descriptor d;
                genmnt_init(&d, "rw", "rw_test", "Test rows", c.mode);
                d.numbered = c.numbered;
                if (c.key_extra) d.key_extra = {c.key_extra, "f6", extra_key};
                if (c.body_extra) d.body_extra = {c.body_extra, "f5", extra_body_key};
                // A refused key ends the screen with -1 before the first key entry; otherwise F1
                // ends it normally with 0.
                EXPECT_EQ(genmnt_main(&d, nullptr), c.message ? -1 : 0);
            },
            "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.message) EXPECT_NE(r.transcript.find(std::string("POPUP ") + c.message), std::string::npos) << r.transcript;
        else EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
    }
}

}  // namespace

namespace {

// The program's own callbacks: a browse that always chooses A2, field
// help that fills the description, an erase check that refuses.
int choose_a2(int, char* record, void*) {
    std::memset(record, 0, 9);
    std::snprintf(record, 9, "A2");
    return 9;
}
// Writes into the record at byte 9, the description column, to show that the screen displays and
// saves what field help changes. The user pointer is a counter of callback calls, shared with
// refuse_erase.
void help_fills(char* record, void* user, int field, void*) {
    std::snprintf(record + 9, 31, "help on field %d", field);
    ++*static_cast<int*>(user);
}
// Zero refuses the erase, so the row has to survive F5.
int refuse_erase(const char*, void* user) {
    ++*static_cast<int*>(user);
    return 0;
}

TEST_F(GenericMaintenanceKeys, TheProgramsOwnBrowseHelpAndEraseCheck) {
    run("=A1\nF9\n=one\nF9\n=A2\nF9\n=two\nF9\nF1\n");
    const auto r = in_process(
        [] {
            open_company("c1");
            genmnt_descriptor d;
            genmnt_init(&d, "rw", "rw_test", "Test rows", "1");
            d.browse = choose_a2;
            d.field_help = help_fills;
            d.erase_check = refuse_erase;
            int calls = 0;
            genmnt_main(&d, &calls);
            // One call from the field help and one from the erase check. The browse does not count
            // itself.
            EXPECT_EQ(calls, 2);
        },
        // F2 browses (A2 chosen), F2 on the description asks for help, F5
        // is refused by the check, F9 saves.
        "F2\nF2\nF5\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    test_row row{};
    ASSERT_TRUE(read("A2", row));
    // Body fields are numbered without the key, so description is field 1 although it is the
    // second field of the form.
    EXPECT_STREQ(row.description, "help on field 1");
    ASSERT_TRUE(read("A1", row));
    EXPECT_STREQ(row.description, "one");
}

// Currencies keep the facts of a currency pair in extension columns;
// the screen shows the description and the fixed indicator of the pair.
const char* const kCurrencyForm = R"(form main title="Currencies"
  field currency_a     S3   2 20 label="Currency A"
  field year           S2   3 20 label="Year"
  field currency_b     U3   4 20 label="Currency"
  field currency_type  S2   5 20 label="Type"
  field description    S32  7 20 label="Description"
  field fixed_indicator U1  8 20 label="Fixed"
end
)";

// Binds one field to the table's record and one to the extension buffer, so a single body shows
// columns kept in two tables. The description follows 11 bytes of key; the indicator is one
// character and its null at byte 19 of the extension. The result must equal the number of fields
// bound.
int currency_body(char* record, void*, int, void* extension) {
    usefield(1, "description", 0, field_ref(record + 11, 32));
    usefield(2, "fixed_indicator", 0, field_ref(static_cast<char*>(extension) + 19, 2));
    return 2;
}

// Supplies only a form, not a table definition, so the tests work on the ce_currency table that
// the dictionary already describes.
class GenericMaintenanceExtensions : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        use_test_home({{"forms/ce/ce_currency.frm", kCurrencyForm}});
        make_company("c1");
        set_projects("c1", {"DA0659"});
    }
    child_run run(const std::string& script) {
        return in_process(
            [] {
                open_company("c1");
                genmnt_descriptor d;
                genmnt_init(&d, "ce", "ce_currency", "Currencies", "1");
                // Extension columns are kept only when this size is set; 33 bytes and the 11 of
                // the key make the 44 byte row that the test reads.
                d.extension_size = 33;
                d.body_fields = currency_body;
                genmnt_main(&d, nullptr);
            },
            script);
    }
    // The rows of a table of the company, in key order.
    std::vector<std::string> rows(const char* path, int length) {
        open_company("c1");
        std::vector<std::string> out;
        const int h = dbi_open(path, 0, 0, 0);
        std::string row(static_cast<size_t>(length), '\0');
        for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, row.data(), length) >= 0;
             mode = DBI_NEXT)
            out.push_back(row);
        if (h >= 0) dbi_close(h, 0);
        dbi_shutdown();
        return out;
    }
};

TEST_F(GenericMaintenanceExtensions, ExtensionColumnsGoWithTheRow) {
    // The first two TABs pass over currency_a and year, which stay blank, so the key is made by
    // currency_b alone.
    const auto added = run("TAB\nTAB\n=XAU\nF9\n=Gold\nTAB\n=Y\nF9\nF1\n");
    EXPECT_EQ(added.status, 0) << added.transcript;
    auto base = rows("ce/cencur.m", 112);
    auto facts = rows("ce/cencure.m", 44);
    ASSERT_EQ(base.size(), 1u) << added.transcript;
    EXPECT_STREQ(base[0].c_str() + 11, "Gold");
    ASSERT_EQ(facts.size(), 1u) << added.transcript;
    // A row of the extension table starts with the 11 bytes of key, so byte 19 of the extension
    // struct is byte 30 of the row.
    EXPECT_EQ(facts[0][11 + 19], 'Y');

    // Amending the description keeps the pair's facts, read with the row.
    const auto amended = run("TAB\nTAB\n=XAU\nF9\n=Fine gold\nF9\nF1\n");
    EXPECT_EQ(amended.status, 0) << amended.transcript;
    EXPECT_NE(amended.transcript.find("fixed_indicator = \"Y\""), std::string::npos) << amended.transcript;
    base = rows("ce/cencur.m", 112);
    facts = rows("ce/cencure.m", 44);
    ASSERT_EQ(base.size(), 1u);
    EXPECT_STREQ(base[0].c_str() + 11, "Fine gold");
    ASSERT_EQ(facts.size(), 1u);
    EXPECT_EQ(facts[0][11 + 19], 'Y');

    // Erasing the currency takes its facts with it.
    const auto erased = run("TAB\nTAB\n=XAU\nF9\nF5\nF9\nF1\n");
    EXPECT_EQ(erased.status, 0) << erased.transcript;
    EXPECT_TRUE(rows("ce/cencur.m", 112).empty()) << erased.transcript;
    EXPECT_TRUE(rows("ce/cencure.m", 44).empty()) << erased.transcript;
}

}  // namespace

namespace {

// The program declares the key field itself, bound to the record.
int own_key_field(char* record, void*) {
    usefield(1, "code", 0, field_ref(record, 9), "U8");
    return 1;
}

TEST_F(GenericMaintenanceKeys, KeyFieldsOfTheProgramsOwn) {
    const auto r = in_process(
        [] {
            open_company("c1");
            genmnt_descriptor d;
            genmnt_init(&d, "rw", "rw_test", "Test rows", "1");
            d.key_fields = own_key_field;
            genmnt_main(&d, nullptr);
        },
        "=k1\nF9\n=keyed\nF9\n=K1\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    test_row row{};
    ASSERT_TRUE(read("K1", row)) << r.transcript;
    EXPECT_STREQ(row.description, "keyed");
    // The second pass read the row back.
    EXPECT_EQ(count_lines(r.transcript, "description = \"keyed\""), 2) << r.transcript;
}

TEST_F(GenericMaintenanceKeys, ReadyMadeEntryNumbersTheKeyOfItsCode) {
    set_key("c1", "RWLASTCODE", "R19");
    set_key("c1", "RWFORMCODE", "@##");
    // The code is given in small letters, while the counter and mask are stored under names in
    // capitals. From R19 the mask @## leads to R20. genmnt_run does not return, so nothing can
    // follow it in the lambda.
    const auto r = in_process([] { genmnt_run("rw", "rw_test", "1", "code"); }, "F6\n=run\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    test_row row{};
    ASSERT_TRUE(read("R20", row)) << r.transcript;
    EXPECT_STREQ(row.description, "run");
    // Read only: no numbers are taken, F6 only rings.
    const auto ro = in_process([] { genmnt_run("rw", "rw_test", "2", "code"); }, "F6\nF1\n");
    EXPECT_EQ(ro.status, 0) << ro.transcript;
    EXPECT_FALSE(read("R21", row));
}

}  // namespace

namespace {

// What the program's own print was asked for: all rows or one, and the form.
void print_of_own(int, char* record, void* user, int all_rows, const char* form, void*) {
    auto& calls = *static_cast<std::vector<std::string>*>(user);
    calls.push_back(std::to_string(all_rows) + " " + form + " " + record);
}

TEST_F(GenericMaintenanceKeys, PrintOfTheProgramsOwn) {
    const auto r = in_process(
        [] {
            open_company("c1");
            genmnt_descriptor d;
            genmnt_init(&d, "rw", "rw_test", "Test rows", "1");
            d.print = print_of_own;
            std::snprintf(d.list_form, sizeof d.list_form, "all_rows");
            std::vector<std::string> calls;
            genmnt_main(&d, &calls);
            // F10 on the still empty key fields asks for all rows with the form name set above; on
            // the body of P1 it asks for one row with the default form print. P1 is never saved,
            // so the record handed over is the one on the screen.
            EXPECT_EQ(calls, (std::vector<std::string>{"1 all_rows ", "0 print P1"}));
        },
        "F10\n=P1\nF9\nF10\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The program's print takes the place of the screen's own, so no spool job may appear.
    EXPECT_TRUE(last_spool().empty());
}

}  // namespace
