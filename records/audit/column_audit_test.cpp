/*
 * Runs the column audit of order rows against a test company and reads back what it stores. The
 * fixture names two order tables, lists the columns to audit and makes one call that loads that
 * list, so the list must be complete before that call. Amendments and deletions work through a
 * numbered slot: a keep call stores the row as it stood, and the later call compares with it or
 * writes it out, while a creation needs only the new row. Results are checked at fixed byte
 * offsets of the stored rows. The last tests take references straight from the counter key
 * CEAUSEQNO.
 */
#include "records/audit/column_audit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/print/runlog.h"
#include "records/audit/audit_test_support.h"
#include "records/catalogue/catalogue.h"
#include "records/tables/dbfuncs.h"

namespace {

TempCompanyEnvironment* const company = audit_company();

// The audit calls take the table as the character whose code is its file number: ',' is 44 and '%'
// is 37.
constexpr int kHeaderFile = 44;    // ophead.m
constexpr int kHeaderEcFile = 37;  // opheade.m
constexpr int kHeaderRow = 1059;
constexpr int kHeaderEcRow = 74;
constexpr int kAuditRow = 186;

// Offsets of the order header columns the tests audit.
constexpr int kCustomer = 22;
constexpr int kStatus = 338;
constexpr int kDiscount = 374;
constexpr int kEcText = 11;

// Columns not given stay zero, so two rows built here differ only where a test makes them differ.
// The discount goes in by memcpy because offset 374 is not a multiple of eight, where a double
// could not portably be stored through a pointer.
std::vector<char> header(const char* order, const char* customer, char status, double discount) {
    std::vector<char> row(kHeaderRow, '\0');
    std::snprintf(row.data(), 11, "%s", order);
    std::snprintf(row.data() + kCustomer, 9, "%s", customer);
    row[kStatus] = status;
    std::memcpy(row.data() + kDiscount, &discount, sizeof discount);
    return row;
}

// The names fill bytes 0 to 39, the flags stand at 41, 43 and 45 and the reason at 47. The middle
// flag governs amendments: a column with NYN gives a row when it changes but none at a creation.
void put_audited_column(const char* table, const char* column, const char* flags, const char* reason) {
    char row[51] = {};
    std::snprintf(row, sizeof row, "%-20.20s%-20.20s", table, column);
    row[41] = flags[0];
    row[43] = flags[1];
    row[45] = flags[2];
    std::snprintf(row + 47, 4, "%s", reason);
    // A failed ASSERT leaves only this helper, not the test or fixture that called it.
    const int h = dbi_open("op/opaudd.m", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
}

// The column audit rows of an order, in the order they were written.
std::vector<std::string> audit_rows(const char* table, const char* order) {
    // Both parts are blank-padded to their full width, 20 and 10, so that SO100 does not also find
    // an order such as SO1001.
    char prefix[31];
    std::snprintf(prefix, sizeof prefix, "%-20.20s%-10.10s", table, order);
    return stored_rows_from("op/opaud.m", kAuditRow, prefix);
}

std::string column_of(const std::string& row) { return std::string(row.c_str() + 45); }

// Set in SetUpTestSuite, because the pop-up is expected while the list is built, before the first
// test runs.
int unknown_column_popups = 0;

class ColumnAudit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The order tables under the names the column audit knows them by.
        const db_description* current = FileDbt(kHeaderFile);
        std::vector<test_column> columns;
        // The header keeps the columns of its current definition, so the offsets above still apply
        // under the new name.
        for (const db_column& c : current->columns)
            columns.push_back({c.name, c.type, c.position, c.width, c.terminated});
        define_test_table(kHeaderFile, "sop_order_header", kHeaderRow, columns, {"order_number"});
        define_test_table(kHeaderEcFile, "sop_header_ec", kHeaderEcRow,
                          {{"order_number", 1, 0, 11}, {"ec_text", 1, kEcText, 51}}, {"order_number"});
        put_audited_column("sop_order_header", "customer", "YYY", "");
        put_audited_column("sop_order_header", "order_discount", "NYN", "");
        put_audited_column("sop_order_header", "status", "NYN", "010");
        // The header has no such column: this entry must cause the single column_missing pop-up.
        put_audited_column("sop_order_header", "colour", "YYY", "");
        put_audited_column("sop_header_ec", "ec_text", "YYY", "");
        // The status column asks for a reason under 010, so a code must exist there for the reason
        // test to enter.
        put_narrative_code("010", "R1", "Agreed with the customer");
        // The first call builds the list of audited columns.
        test_popups screen("F9\n");
        std::vector<char> nothing(kHeaderEcRow, '\0');
        errcode = 0;
        audit_sop_amend(5, '%', nothing.data());
        unknown_column_popups = screen.count("column_missing");
    }
    // A test may end with errcode at DUPLICATE, and a creation is not audited while it stands.
    void SetUp() override { errcode = 0; }
};

TEST_F(ColumnAudit, ColumnsTheTableLacksAreLeftOut) { EXPECT_EQ(unknown_column_popups, 1); }

TEST_F(ColumnAudit, ACreationWritesTheCreatedColumns) {
    const auto row = header("SO100", "CUST1", '5', 2.5);
    audit_sop_create(',', row.data());
    const auto rows = audit_rows("sop_order_header", "SO100");
    // Status and discount are filled as well, but their flags are NYN, so customer alone gives a
    // row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][43], 'C');
    EXPECT_EQ(column_of(rows[0]), "customer");
    EXPECT_STREQ(rows[0].c_str() + 70, "CUST1");
    EXPECT_EQ(audit_get_i32(rows[0].data() + 66), 1);
    EXPECT_GT(std::atol(rows[0].substr(30, 12).c_str()), 0);
    // A creation whose write failed is not audited.
    errcode = DUPLICATE;
    audit_sop_create(',', header("SO101", "CUST1", '5', 0).data());
    // The error belongs to the caller's failed write, so the audit call must leave it standing.
    EXPECT_EQ(errcode, DUPLICATE);
    EXPECT_TRUE(audit_rows("sop_order_header", "SO101").empty());
}

TEST_F(ColumnAudit, AnAmendmentWritesTheChangedColumnsAndKeepsTheNewRow) {
    auto row = header("SO200", "CUST1", '5', 0);
    // Slot 1 now holds the row with discount 0; the amendment below is compared with it and finds
    // only the discount changed, to 7.25.
    audit_sop_keep(1, ',', row.data());
    const double discount = 7.25;
    std::memcpy(row.data() + kDiscount, &discount, sizeof discount);
    audit_sop_amend(1, ',', row.data());
    auto rows = audit_rows("sop_order_header", "SO200");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][43], 'A');
    EXPECT_EQ(column_of(rows[0]), "order_discount");
    double stored;
    // A number's new value stands at byte 115, a text's at byte 70. The odd offset calls for
    // memcpy again.
    std::memcpy(&stored, rows[0].data() + 115, sizeof stored);
    EXPECT_EQ(stored, 7.25);
    // The new row is the slot's before-image now: the same row again
    // changes nothing.
    audit_sop_amend(1, ',', row.data());
    EXPECT_EQ(audit_rows("sop_order_header", "SO200").size(), 1u);
}

// An audit row that cannot be written (a row with its key stands already)
// is counted, so that a caller for which the audit belongs to its change
// can refuse it; a row written is not.
TEST_F(ColumnAudit, AnAuditRowThatCannotBeWrittenIsCounted) {
    // With the counter at 500 the next reference is 501, which the blocking row below already
    // uses.
    test_put_key("CEAUSEQNO", "500");
    char blocking[kAuditRow] = {};
    std::snprintf(blocking, 31, "%-20.20s%-10.10s", "sop_order_header", "SO900");
    // Starts on the zero byte that ended the order number, so the key runs on without a gap. The
    // reference is right-aligned in 12 places: nine blanks and 501.
    std::snprintf(blocking + 30, 13, "%12d", 501);
    const int h = dbi_open("op/opaud.m", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    ASSERT_GE(dbi_write(h, blocking, sizeof blocking, 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
    auto row = header("SO900", "CUST1", '5', 0);
    audit_sop_keep(2, ',', row.data());
    double discount = 1.5;
    std::memcpy(row.data() + kDiscount, &discount, sizeof discount);
    // Only the difference is checked, as the count may already stand above zero.
    const long before = audit_sop_failures();
    {
        test_popups screen("ENTER\n");
        audit_sop_amend(2, ',', row.data());
        EXPECT_EQ(screen.count("audit_write_failed"), 1);
    }
    EXPECT_EQ(audit_sop_failures(), before + 1);
    discount = 2.5;
    std::memcpy(row.data() + kDiscount, &discount, sizeof discount);
    // The next reference, 502, is free, so this row is written. The two rows found are the
    // blocking one and this one.
    audit_sop_amend(2, ',', row.data());
    EXPECT_EQ(audit_sop_failures(), before + 1);
    EXPECT_EQ(audit_rows("sop_order_header", "SO900").size(), 2u);
    // The key is shared with the other tests, so it goes back to the series.
    test_put_key("CEAUSEQNO", "SEQNO");
}

TEST_F(ColumnAudit, AReasonMustBeGivenForAColumnThatAsksForOne) {
    auto row = header("SO300", "CUST1", '5', 0);
    audit_sop_keep(2, ',', row.data());
    row[kStatus] = '2';
    // F1 and a blank F9 come before R1 and its text are typed; the bell and the one blank_nacode
    // pop-up show that neither gets past the form.
    test_popups screen("F1\nF9\nF9\n=R1\nENTER\n=Credit stop\nF9\n");
    audit_sop_amend(2, ',', row.data());
    EXPECT_NE(screen.shown().find("BELL"), std::string::npos);
    EXPECT_NE(screen.shown().find("FORM audit_reason_input"), std::string::npos);
    EXPECT_EQ(screen.count("blank_nacode"), 1) << screen.shown();
    const auto rows = audit_rows("sop_order_header", "SO300");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(column_of(rows[0]), "status");
    // The 12-character reference at byte 30 of the audit row is also the start of the reason row's
    // key, which ties the two together.
    const std::string reference = rows[0].substr(30, 12);
    const auto reasons = stored_rows_from("op/opaudr.m", 150, reference);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_STREQ(reasons[0].c_str() + 13, "010");
    EXPECT_STREQ(reasons[0].c_str() + 17, "R1");
    EXPECT_STREQ(reasons[0].c_str() + 28, "Credit stop");
}

TEST_F(ColumnAudit, ADeletionWritesTheKeptRow) {
    const auto row = header("SO400", "CUST9", '5', 0);
    audit_sop_keep(3, ',', row.data());
    // No row is passed, so the values written can only come from what slot 3 kept.
    audit_sop_delete(3, ',');
    const auto rows = audit_rows("sop_order_header", "SO400");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][43], 'D');
    EXPECT_STREQ(rows[0].c_str() + 70, "CUST9");
}

TEST_F(ColumnAudit, SlotsBeyondTheSixthAndOtherTablesAreIgnored) {
    const auto row = header("SO500", "CUST1", '5', 0);
    // Slots count from 0, so 6 is the seventh. The creation below uses a character that stands for
    // neither order table.
    audit_sop_keep(6, ',', row.data());
    audit_sop_amend(6, ',', row.data());
    audit_sop_delete(6, ',');
    audit_sop_create('x', row.data());
    EXPECT_TRUE(audit_rows("sop_order_header", "SO500").empty());
}

TEST_F(ColumnAudit, ALongTextIsKeptWithItsFirstFortyCharacters) {
    std::vector<char> row(kHeaderEcRow, '\0');
    std::snprintf(row.data(), 11, "%s", "SO600");
    std::snprintf(row.data() + kEcText, 51, "%s", "12345678901234567890123456789012345678901234567890");
    audit_sop_create('%', row.data());
    const auto rows = audit_rows("sop_header_ec", "SO600");
    ASSERT_EQ(rows.size(), 1u);
    // The column holds 50 characters; the audit row keeps 40 of them from byte 70.
    EXPECT_STREQ(rows[0].c_str() + 70, "1234567890123456789012345678901234567890");
}

TEST(ColumnAuditReferences, FromTheSeriesOrFromTheCounterKey) {
    char reference[13];
    test_put_key("CEAUSEQNO", "SEQNO");
    ASSERT_TRUE(audit_seqno(reference));
    EXPECT_EQ(std::strlen(reference), 12u);
    test_put_key("CEAUSEQNO", "41");
    ASSERT_TRUE(audit_seqno(reference));
    // The counter is raised first and then used: 41 gives 42, padded with ten blanks to 12 places.
    EXPECT_STREQ(reference, "          42");
    EXPECT_EQ(test_key_value("CEAUSEQNO"), "42");
    // A blank counter starts from the series.
    test_put_key("CEAUSEQNO", "");
    ASSERT_TRUE(audit_seqno(reference));
    // The number taken from the series is also stored in the key, so later references count on
    // from it.
    EXPECT_EQ(std::atol(test_key_value("CEAUSEQNO").c_str()), std::atol(reference));
    EXPECT_GT(std::atol(reference), 0);
    test_put_key("CEAUSEQNO", "SEQNO");
}

// A counter held by another user is tried again without pause under
// SLEEP, but not for ever: no reference is taken, the counter keeps its
// value and the run log says why.
TEST(ColumnAuditReferences, ACounterHeldByAnotherUserIsGivenUp) {
    test_put_key("CEAUSEQNO", "77");
    const std::string log = runlog_path();
    // Remembers where the log ends now, so that an older message about the key cannot satisfy the
    // check below.
    const size_t before = std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;
    // Stays -1 if the child never answers, which tells that case from the 0 of a refused
    // reference.
    int given = -1;
    ASSERT_TRUE(test_with_row_locked(nullptr, "sysdir.m", "CEAUSEQNO", [&] {
        given = test_in_child([] {
            dbi_close(-1, 0);
            setenv("SLEEP", "1", 1);
            char reference[13] = "";
            return audit_seqno(reference) ? 1 : 0;
        });
    }));
    EXPECT_EQ(given, 0);
    EXPECT_EQ(test_key_value("CEAUSEQNO"), "77");
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(all.str().substr(before).find("CEAUSEQNO"), std::string::npos);
    test_put_key("CEAUSEQNO", "SEQNO");
}

}  // namespace
