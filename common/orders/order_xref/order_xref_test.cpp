/*
 * Runs the cross reference functions against a real opxref.m in a temporary company directory,
 * which the fixture empties before each test. Records are written through xref_write and checked
 * by lookup, by counting rows, or by reading the raw record. The browse test also fills an order
 * line table and feeds function keys to the screen, then searches the transcript for what was
 * shown.
 */
#include "common/orders/order_xref/order_xref.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/order_xref.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

// Set up during static initialisation, so the company exists before the first test asks for its
// directory.
TempCompanyEnvironment* const company = temp_company();

std::string directory() { return key_value("OPFILESDD"); }

// Walks the table along key 1 to its end. A table that cannot be opened counts as 0 rows.
int count_rows() {
    const std::string path = directory() + "/opxref.m";
    const int h = dbi_open(path.c_str(), 0, 0, 0);
    int n = 0;
    opxref_row row{};
    char key[32] = {};
    while (h >= 0 && dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) ++n;
    if (h >= 0) dbi_close(h, 0);
    return n;
}

// Copies the answer at once, because the next lookup overwrites the static area, and turns null
// into a text that EXPECT_EQ can compare.
std::string other(int key_number, const char* key) {
    const char* found = xref_read_other(directory().c_str(), key_number, key);
    return found ? std::string(found) : std::string("<none>");
}

class OrderXref : public ::testing::Test {
protected:
    void SetUp() override { clear_table((directory() + "/opxref.m").c_str()); }
};

TEST_F(OrderXref, WritingALineTwiceKeepsOneRecordWithTheSecondOrder) {
    ASSERT_GE(xref_write(directory().c_str(), "1234         1", "PO100"), 0);
    ASSERT_GE(xref_write(directory().c_str(), "1234         1", "PO200"), 0);
    EXPECT_EQ(count_rows(), 1);
    EXPECT_EQ(rtrim(other(1, "1234         1")), "PO200");
    // By purchase order the whole 14-character line key comes back.
    EXPECT_EQ(other(2, "PO200"), "1234         1");
    // The rewrite replaced the number in place, so the first purchase order no longer leads to the
    // line.
    EXPECT_EQ(other(2, "PO100"), "<none>");

    opxref_row row{};
    const std::string path = directory() + "/opxref.m";
    const int h = dbi_open(path.c_str(), 0, 0, 0);
    char key[32] = "1234         1";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    dbi_close(h, 0);
    // Eleven characters take in the NUL: the number must be blank filled to 10 and then
    // terminated. The filler is checked the same way, 39 blanks and a NUL.
    EXPECT_EQ(std::string(row.po_number, 11), std::string("PO200     ") + '\0');
    EXPECT_EQ(std::string(row.filler, 40), std::string(39, ' ') + '\0');
}

TEST_F(OrderXref, DeletingByOrderNumberRemovesThatOrdersLinesOnly) {
    const std::string dir = directory();
    // 1233 and 1235 lie on either side of 1234 in key order, and 12345 shares its digits, so an
    // erase that ran too far or matched too loosely would show.
    for (const char* line : {"1234         1", "1234         2", "12345        1", "1233         9", "1235         1"})
        ASSERT_GE(xref_write(dir.c_str(), line, "PO1"), 0);
    ASSERT_GE(xref_write(dir.c_str(), "7000         1", "PO10"), 0);
    EXPECT_GE(xref_delete(dir.c_str(), 1, "1234"), 0);
    EXPECT_EQ(other(1, "1234         1"), "<none>");
    EXPECT_EQ(other(1, "1234         2"), "<none>");
    // An order whose number merely begins with the same digits keeps its lines.
    for (const char* kept : {"12345        1", "1233         9", "1235         1", "7000         1"})
        EXPECT_NE(other(1, kept), "<none>") << kept;
    // By purchase order: PO1 goes, PO10 stays.
    EXPECT_GE(xref_delete(dir.c_str(), 2, "PO1"), 0);
    // Three PO1 records were left after the first delete; all go now and only the PO10 record
    // remains.
    EXPECT_EQ(count_rows(), 1);
    EXPECT_EQ(other(2, "PO10"), "7000         1");
}

TEST_F(OrderXref, ExistsOnlyForARaisedPurchaseOrder) {
    const std::string dir = directory();
    ASSERT_GE(xref_write(dir.c_str(), "2000         1", ""), 0);
    ASSERT_GE(xref_write(dir.c_str(), "2000         2", "PO7"), 0);
    // Order 20001 begins with the digits of 2000, so a loose match would wrongly count its PO8.
    ASSERT_GE(xref_write(dir.c_str(), "20001        1", "PO8"), 0);
    struct row {
        int key_number;
        const char* prefix;
        int expected;
    } cases[] = {
        {1, "2000         1", 0},  // blank purchase order
        {1, "2000         2", 1},
        {1, "2000", 1},            // some line of the order has one
        {1, "3000", 0},            // no record
        {2, "PO7", 1},
        {2, "PO", 0},              // a purchase order number, not a part of one
        {3, "2000", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(xref_exists(dir.c_str(), c.key_number, c.prefix), c.expected) << c.prefix;
    ASSERT_GE(xref_delete(dir.c_str(), 1, "2000         2"), 0);
    EXPECT_EQ(xref_exists(dir.c_str(), 1, "2000"), 0);
}

// Fields not given stay zero, so the quantities of these lines are 0.
opdet_row line(const char* key, const char* type, const char* warehouse, const char* product) {
    opdet_row r{};
    field_set(r.line_key, key);
    field_set(r.line_type, type);
    field_set(r.warehouse, warehouse);
    field_set(r.product, product);
    return r;
}

TEST_F(OrderXref, BrowseShowsEachProductLinesPurchaseOrderOrWhyThereIsNone) {
    const std::string dir = directory();
    // The browse takes its table directory from this key, not from an argument, so it must be set
    // before the browse runs.
    set_key("OPFILESDD", dir.c_str());
    const std::string lines = dir + "/opdet.m";
    clear_table(lines.c_str());
    put_row(lines.c_str(), line("5000         1", "P", "W1", "BOLT"));
    put_row(lines.c_str(), line("5000         2", "P", "W1", "NUT"));
    put_row(lines.c_str(), line("5000         3", "P", "W2", "WASHER"));
    put_row(lines.c_str(), line("5000         4", "C", "", "a comment"));
    put_row(lines.c_str(), line("5001         1", "P", "W9", "OTHER"));
    ASSERT_GE(xref_write(dir.c_str(), "5000         1", "PO55"), 0);
    ASSERT_GE(xref_write(dir.c_str(), "5000         2", ""), 0);
    const child_result r = in_process([&] {
        const int h = dbi_open(lines.c_str(), 0, 0, 0);
        // F9 rings the bell and the browse goes on, F2 runs the bell function, and F1 ends it with
        // result 1.
        EXPECT_EQ(xref_browse(h, "5000"), 1);
    }, "F9\nF2\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("W1BOLT"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("PO55"), std::string::npos);
    EXPECT_NE(r.transcript.find("W1NUT"), std::string::npos);
    EXPECT_NE(r.transcript.find(fmsg("not_raised")), std::string::npos);
    EXPECT_NE(r.transcript.find("W2WASHER"), std::string::npos);
    EXPECT_NE(r.transcript.find(fmsg("satisfied")), std::string::npos);
    EXPECT_EQ(r.transcript.find("a comment"), std::string::npos);
    EXPECT_EQ(r.transcript.find("OTHER"), std::string::npos);
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos);
}

}  // namespace
