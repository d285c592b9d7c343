/*
 * Runs the ledger analysis functions against real tables in a temporary company, from single rows
 * by key up to the entry screen and the header check. The functions share one current ledger and
 * one open handle per ledger, so a test first closes and empties its table and then opens it.
 * Edits go through a working list that is loaded, changed and saved, and the outcome is read back
 * from the table on a separate handle. Screen tests play a script of keys and then search the
 * transcript for the popups and key lines it must hold.
 */
#include "common/ledgers/ledger_analysis/ledger_analysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/lists/linked_list.h"
#include "records/services/narrative_codes.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, so the temporary company is set up before the first test body
// runs.
TempCompanyEnvironment* const company = temp_company();

// A key that is missing or empty leaves the bare table name, without a slash. Otherwise exactly
// one slash is put in when the directory does not end in one.
std::string in_dir(const char* dirkey, const char* table) {
    std::string dir = key_value(dirkey);
    if (dir == "<missing>") dir.clear();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + table;
}

// The rows of the sales analysis table, keys and codes, in key order.
std::vector<std::string> sales_rows() {
    std::vector<std::string> rows;
    // Opens a handle of its own, so the listing does not depend on the ledger selected in
    // analysis_file. A failed open gives an empty list, the same answer as an empty table.
    const int h = dbi_open(in_dir("SLFILESDD", "slanal.m").c_str(), 0, 0, 0);
    analysis_row row{};
    // The first pass reads with DBI_FIRST and later ones with DBI_NEXT, until a read answers a
    // negative status. The key is taken from the first 24 bytes of the row, which holds only while
    // the three key parts lead the layout.
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
        rows.push_back(std::string(reinterpret_cast<const char*>(&row), ANALYSIS_KEY) + "|" +
                       std::string(rtrim(field_text(row.anal1))) + "|" + std::string(rtrim(field_text(row.anal2))) +
                       "|" + std::string(rtrim(field_text(row.anal3))));
    if (h >= 0) dbi_close(h, 0);
    return rows;
}

// The close comes first so that no handle from an earlier test stays open on the table being
// emptied. It also makes sales the current ledger, but leaves it closed: callers must open it
// again.
void fresh_sales_table() {
    analysis_file('s', ANAL_CLOSE, 0);
    clear_table(in_dir("SLFILESDD", "slanal.m").c_str());
}

std::string key_of(const char* first, const char* second, int line) {
    char key[ANALYSIS_KEY + 1] = {};
    return analysis_key(key, first, second, line);
}

// A code needs two rows to be accepted: its type in cenatype.m and the code itself, filled with
// spaces to ten characters, in cenacode.m under the same type.
void put_narrative(const char* type, const char* code) {
    narr_type_row t{};
    std::snprintf(t.type, sizeof t.type, "%s", type);
    t.validate = 'v';
    std::snprintf(t.code_val, sizeof t.code_val, "%s", "S10");
    std::snprintf(t.desc_val, sizeof t.desc_val, "%s", "S60");
    put_row(in_dir("CEFILESDD", "cenatype.m").c_str(), t);
    narr_code_row c{};
    std::memcpy(c.type, type, sizeof c.type);
    std::snprintf(c.code, sizeof c.code + 1, "%-10.10s", code);
    std::snprintf(c.description, sizeof c.description, "%s", "A code");
    put_row(in_dir("CEFILESDD", "cenacode.m").c_str(), c);
}

TEST(AnalysisRows, WriteRewriteAndEraseByKey) {
    fresh_sales_table();
    ASSERT_GE(analysis_file('s', ANAL_OPEN, 0), 0);
    // A blank letter keeps the ledger chosen by the open above, hence index 1 for sales.
    EXPECT_EQ(analysis_file(' ', ANAL_INDEX, 0), 1);
    const std::string key = key_of("CUST01", "INV0000001", 3);
    // Ten characters for each document code and four for the right-aligned line number make up the
    // 24 of the key.
    EXPECT_EQ(key, "CUST01    INV0000001   3");
    ASSERT_TRUE(analysis_record_update(key.c_str(), "A1", "", "C3", '2'));
    // The same key again takes the rewrite path; the row count of 1 below shows that no second row
    // was written.
    ASSERT_TRUE(analysis_record_update(key.c_str(), "A1", "B2", "C3", '2'));
    char c1[ANALYSIS_CODE], c2[ANALYSIS_CODE], c3[ANALYSIS_CODE];
    ASSERT_TRUE(analysis_read_codes(key.c_str(), c1, c2, c3));
    EXPECT_STREQ(c2, "B2");
    EXPECT_EQ(sales_rows().size(), 1u);
    ASSERT_TRUE(analysis_record_update(key.c_str(), "", "", "", '3'));
    EXPECT_FALSE(analysis_read_codes(key.c_str(), c1, c2, c3));
    // A failed read must blank the buffers, otherwise the codes of the previous read would still
    // stand in them.
    EXPECT_STREQ(c1, "");
    // Erasing a row that is not there is no fault.
    EXPECT_TRUE(analysis_record_update(key.c_str(), "", "", "", '3'));
    analysis_file('s', ANAL_CLOSE, 0);
}

TEST(AnalysisRows, ADocumentDeleteTakesExactlyItsRowsEvenWithAQuoteInItsCode) {
    fresh_sales_table();
    analysis_file('s', ANAL_OPEN, 0);
    // The neighbours are chosen to catch a loose match: the same customer with another invoice,
    // the same name without the quote, and a shorter code that is its beginning. Four documents of
    // two lines give 8 rows, and deleting one document leaves 6.
    const char* docs[][2] = {{"O'BRIEN", "INV1"}, {"O'BRIEN", "INV2"}, {"OBRIEN", "INV1"}, {"O", "INV1"}};
    for (const auto& d : docs)
        for (int line = 1; line <= 2; ++line)
            ASSERT_TRUE(analysis_record_update(key_of(d[0], d[1], line).c_str(), "X", "", "", '2'));
    ASSERT_EQ(sales_rows().size(), 8u);
    // On the SQL back end the delete is one set delete, else row by row.
    EXPECT_EQ(DBIsTablefd(analysis_file('s', ANAL_HANDLE, 0)), Ansisql());
    ASSERT_TRUE(analysis_doc_delete("O'BRIEN", "INV1"));
    const std::vector<std::string> rows = sales_rows();
    ASSERT_EQ(rows.size(), 6u);
    // The first 20 characters are the two document codes; cutting off the line number compares the
    // document whatever the line.
    for (const std::string& r : rows) EXPECT_NE(r.substr(0, 20), key_of("O'BRIEN", "INV1", 0).substr(0, 20)) << r;
    // A code that would close the literal early deletes nothing else.
    ASSERT_TRUE(analysis_doc_delete("x' or 'a'='a", "INV1"));
    EXPECT_EQ(sales_rows().size(), 6u);
    analysis_file('s', ANAL_CLOSE, 0);
}

TEST(AnalysisLines, SavingErasesClearedRowsWritesNewOnesAndKeepsTheRest) {
    fresh_sales_table();
    analysis_file('s', ANAL_OPEN, 0);
    analysis_record_update(key_of("CUST01", "INV9", 1).c_str(), "A1", "B1", "C1", '2');
    analysis_record_update(key_of("CUST01", "INV9", 2).c_str(), "A2", "B2", "C2", '2');
    analysis_record_update(key_of("CUST01", "INV9", 3).c_str(), "A3", "", "", '2');
    ll_list list{};
    // Four lines are in use, but the list is filled for a whole page of 10. Entries 5 to 10 carry
    // blank codes, and the save must not turn them into rows.
    analysis_entry* first = analysis_lines_load(&list, "CUST01", "INV9", 1, 4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->was_stored, 1);
    EXPECT_EQ(list.count, 10);
    // Finds an entry by the key of its working row and makes it the current one of the list. The
    // pointer leads into the list itself, so a change through it is what the save sees.
    auto work = [&](int line) {
        char key[ANALYSIS_KEY + 1] = {};
        analysis_key(key, "CUST01", "INV9", line);
        EXPECT_TRUE(ll_read(&list, 'D', 0, key, nullptr));
        return reinterpret_cast<analysis_entry*>(ll_current_data(&list));
    };
    // Line 1 cleared, line 2 changed, line 3 kept, line 4 new with one code.
    analysis_entry* e = work(1);
    // Only the working row is cleared. The stored copy and was_stored stay as loaded, and that
    // difference tells the save to erase the row.
    field_set(e->work.anal1, ""), field_set(e->work.anal2, ""), field_set(e->work.anal3, "");
    field_set(work(2)->work.anal2, "B2X");
    // One code in the third column is enough for a new row, since only three blank codes count as
    // no analysis.
    field_set(work(4)->work.anal3, "C4");
    ASSERT_TRUE(analysis_lines_save(&list));
    // The save also frees the list, so its entries must not be used after this point.
    EXPECT_NE(list.state, LL_CREATED);
    const std::vector<std::string> rows = sales_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], key_of("CUST01", "INV9", 2) + "|A2|B2X|C2");
    EXPECT_EQ(rows[1], key_of("CUST01", "INV9", 3) + "|A3||");
    EXPECT_EQ(rows[2], key_of("CUST01", "INV9", 4) + "|||C4");
    analysis_file('s', ANAL_CLOSE, 0);
}

TEST(AnalysisLines, AStoredRowThatVanishedEndsTheProgram) {
    fresh_sales_table();
    analysis_file('s', ANAL_OPEN, 0);
    analysis_record_update(key_of("CUST02", "INV1", 1).c_str(), "A1", "", "", '2');
    analysis_file('s', ANAL_CLOSE, 0);
    // The fatal end stops the whole process, so the save runs in a child and the parent looks only
    // at its exit status. The parent closed its table beforehand, and the child opens its own.
    const child_result r = in_child([] {
        analysis_file('s', ANAL_OPEN, 0);
        ll_list list{};
        analysis_lines_load(&list, "CUST02", "INV1", 1, 1);
        analysis_lines_free(&list);  // gives the row back, keeps nothing
        ll_list again{};
        analysis_lines_load(&again, "CUST02", "INV1", 1, 1);
        // Another hand removes the row while the page is open.
        const int h = dbi_open(in_dir("SLFILESDD", "slanal.m").c_str(), 1, 0, 1);
        char key[ANALYSIS_KEY + 1] = {};
        analysis_key(key, "CUST02", "INV1", 1);
        // The load read the row with lock. The lock is given up here so that the second handle can
        // read the row with lock and erase it.
        dbi_unlock(analysis_file('s', ANAL_HANDLE, 0), 0);
        if (dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) dbi_erase(h, 0);
        dbi_close(h, 0);
        // The entry is still marked as stored while its row is gone, which is the case the save
        // must refuse with a fatal end.
        analysis_lines_save(&again);
    });
    EXPECT_NE(r.status, 0);
}

TEST(AnalysisScreen, SalesCodesAreCheckedAgainstTheirTypesBeforeTheyAreTaken) {
    put_narrative("011", "NORTH");
    put_narrative("012", "RETAIL");
    put_narrative("013", "Q1");
    fresh_sales_table();
    const child_result r = in_process(
        [] {
            setapp("sl", "invoice_entry", 0);
            analysis_file('s', ANAL_OPEN, 0);
            ll_list list{};
            analysis_lines_load(&list, "CUST03", "INV1", 1, 2);
            // The edit answers the number of the function key that ended it, so 9 stands for F9,
            // the page checked and taken.
            EXPECT_EQ(analysis_lines_edit(&list, "CUST03", "INV1", 2, 1), 9);
            EXPECT_TRUE(analysis_lines_save(&list));
        },
        // Line 1: a bad first code is refused on F9 and typed again.
        "=SOUTH\nENTER\n=RETAIL\nENTER\nENTER\nENTER\nENTER\nENTER\nF9\nENTER\n=NORTH\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP miss_nacode (\"011\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("KEYS \"F1 Leave  F2 Browse  F9 Accept\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("1.22"), std::string::npos) << r.transcript;
    const std::vector<std::string> rows = sales_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], key_of("CUST03", "INV1", 1) + "|NORTH|RETAIL|");
}

TEST(AnalysisScreen, PurchaseDepartmentColumnIsCheckedAsItsOwnType) {
    set_key("PLABCANAL", "YES");
    // With the value 2 the second column is checked as type "009". "P1" is set up only under "052"
    // and "DEPT7" only under "009", so the type named in the popup shows which check was made.
    set_key("PODEPTCODE", "2");
    put_narrative("052", "P1");
    put_narrative("009", "DEPT7");
    analysis_file('p', ANAL_CLOSE, 0);
    clear_table(in_dir("PLFILESDD", "planal.m").c_str());
    const child_result r = in_process(
        [] {
            setapp("po", "po_entry", 0);
            EXPECT_EQ(analysis_lines_per_page(), 8);
            analysis_file('p', ANAL_OPEN, 0);
            ll_list list{};
            analysis_lines_load(&list, "SUPP01", "PINV1", 1, 1);
            // The list holds the 8 lines of a purchase page although only one line is in use.
            EXPECT_EQ(list.count, 8);
            EXPECT_EQ(analysis_lines_edit(&list, "SUPP01", "PINV1", 1, 1), 9);
            EXPECT_TRUE(analysis_lines_save(&list));
        },
        // A department code of type "052" is refused in column 2; "DEPT7" is taken.
        "=P1\nENTER\n=P1\nF9\nENTER\n=DEPT7\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP miss_nacode (\"009\""), std::string::npos) << r.transcript;
    // Both keys are taken back because they outlive the test: the header test below begins by
    // expecting the switch to be off.
    set_key("PLABCANAL", nullptr);
    set_key("PODEPTCODE", nullptr);
    const int h = dbi_open(in_dir("PLFILESDD", "planal.m").c_str(), 0, 0, 0);
    analysis_row row{};
    ASSERT_GE(dbi_read(h, DBI_FIRST, nullptr, 1, 0, &row, sizeof row), 0);
    EXPECT_EQ(rtrim(field_text(row.anal1)), "P1");
    EXPECT_EQ(rtrim(field_text(row.anal2)), "DEPT7");
    dbi_close(h, 0);
}

TEST(AnalysisHeader, HeaderCodesAreCheckedInFieldOrderOnlyUnderTheSwitch) {
    const child_result r = in_process(
        [] {
            // Field -1 is absent and is skipped. The bad code stands at index 3, which belongs to
            // field 14 and type "055", counting up from "052" at index 0. The blank codes raise no
            // objection.
            int fields[ANALYSIS_FIELDS] = {11, 12, -1, 14, 15, 16};
            char codes[ANALYSIS_FIELDS][ANALYSIS_CODE] = {"", "", "", "BAD", "", ""};
            int bad = 0;
            EXPECT_EQ(analysis_codes_valid(fields, codes, &bad), 0);  // switch off
            // With the switch off the answer is 0 as well, so a caller can tell it from a bad code
            // only by the field number, which is left untouched.
            EXPECT_EQ(bad, 0);
            set_key("PLABCANAL", "YES");
            put_narrative("055", "GOOD");
            EXPECT_EQ(analysis_codes_valid(fields, codes, &bad), 0);
            EXPECT_EQ(bad, 14);
            std::snprintf(codes[3], ANALYSIS_CODE, "%s", "GOOD");
            EXPECT_EQ(analysis_codes_valid(fields, codes, &bad), 1);
            set_key("PLABCANAL", nullptr);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP miss_nacode (\"055\""), std::string::npos) << r.transcript;
}

}  // namespace
