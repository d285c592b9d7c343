// The joins screen of a row: which joins give a line and with what key,
// and where F9 on a line leads.
#include "records/audit/related_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/db/dictionary_sync.h"
#include "platform/db/table_defs.h"
#include "platform/screen/screen_scripted.h"
#include "records/access/record_access.h"
#include "records/audit/audit_test_support.h"
#include "records/audit/row_enquiry.h"
#include "records/catalogue/catalogue.h"
#include "records/enquiry/enquiry_definitions.h"
#include "tables/generic_enquiry.h"

namespace {

TempCompanyEnvironment* const company = audit_company();

constexpr int kOrders = 210;  // plitem.m: code (6), customer (8), name (20)
constexpr int kLines = 211;   // plitemg.m: order (6), line (4), text (20)
constexpr int kOrderRow = 40;
constexpr int kLineRow = 36;

std::string order_row(const char* code, const char* name) {
    std::string row(kOrderRow, '\0');
    std::snprintf(&row[0], 7, "%-6.6s", code);
    std::snprintf(&row[14], 21, "%s", name);
    return row;
}

std::string line_row(const char* order, const char* line, const char* text) {
    std::string row(kLineRow, '\0');
    std::snprintf(&row[0], 7, "%-6.6s", order);
    std::snprintf(&row[6], 5, "%-4.4s", line);
    std::snprintf(&row[10], 21, "%s", text);
    return row;
}

// Adds a join to the table's dictionary definition.
void add_join(const char* table, const char* name, const char* type, const char* related,
              const std::vector<std::string>& columns, const std::vector<std::string>& related_columns) {
    db_description* d = db_describe(table, 0);
    ASSERT_NE(d, nullptr);
    db_join j;
    j.name = name;
    j.type = type;
    j.related = related;
    j.columns = columns;
    j.related_columns = related_columns;
    d->joins.push_back(j);
    table_defs defs;
    defs.tables.push_back(*d);
    db_undescribe(d);
    ASSERT_GE(dictionary_sync(defs), 0) << dbi_errmsg();
}

class RelatedRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        define_test_table(kOrders, "test_join_orders", kOrderRow,
                          {{"code", 1, 0, 6, false}, {"customer", 1, 6, 8}, {"name", 1, 14, 21}}, {"code"});
        define_test_table(kLines, "test_join_lines", kLineRow,
                          {{"order_code", 1, 0, 6, false}, {"line", 1, 6, 4, false}, {"text", 1, 10, 21}},
                          {"order_code", "line"});
        // An order has many lines; a line belongs to one order. A join on
        // the lines' text finds no key of theirs.
        add_join("test_join_orders", "order_lines", "OM", "test_join_lines", {"code"}, {"order_code"});
        add_join("test_join_orders", "by_text", "OM", "test_join_lines", {"name"}, {"text"});
        add_join("test_join_orders", "ghost", "OM", "test_join_lines", {"nosuch"}, {"order_code"});
        add_join("test_join_lines", "line_order", "MO", "test_join_orders", {"order_code"}, {"code"});
        for (const std::string& r : {order_row("R1", "First"), order_row("R2", "Second")})
            ASSERT_EQ(FileWrite(kOrders, 2, r.data(), 0), 1);
        for (const std::string& r : {line_row("R1", "1", "one of R1"), line_row("R1", "2", "two of R1"),
                                     line_row("R2", "1", "one of R2"), line_row("R9", "1", "orphan")})
            ASSERT_EQ(FileWrite(kLines, 2, r.data(), 0), 1);
    }
    static db_description* orders() { return db_describe("test_join_orders", 0); }
    static db_description* lines() { return db_describe("test_join_lines", 0); }
};

TEST_F(RelatedRows, EachJoinThatFitsAKeyGivesALineBothWays) {
    db_description* d = orders();
    const std::string row = order_row("R1", "First");
    const std::vector<au_join_line> from_order = au_join_lines(d, row.data());
    db_undescribe(d);
    // The join on the text fits no key of the lines, the one on a column
    // the orders lack builds no key: no line for either.
    ASSERT_EQ(from_order.size(), 2u);
    EXPECT_EQ(from_order[0].shown, "order_lines");
    EXPECT_EQ(from_order[0].related, "test_join_lines");
    EXPECT_EQ(from_order[0].first_column, "code");
    EXPECT_FALSE(from_order[0].single);
    EXPECT_EQ(from_order[0].key_number, 1);
    EXPECT_EQ(from_order[0].key, "R1    ");
    // Many rows: the range runs over the whole key (6 + 4).
    EXPECT_EQ(from_order[0].key_high, std::string("R1    ") + std::string(4, HighChar()));
    // The lines' join to the orders, seen from the order: many lines.
    EXPECT_EQ(from_order[1].shown, "test_join_lines");
    EXPECT_FALSE(from_order[1].single);

    d = lines();
    const std::string line = line_row("R2", "1", "one of R2");
    const std::vector<au_join_line> from_line = au_join_lines(d, line.data());
    db_undescribe(d);
    ASSERT_EQ(from_line.size(), 2u);
    // A line's order is one row, both through its own join and through
    // the order's join read the other way.
    EXPECT_EQ(from_line[0].shown, "line_order");
    EXPECT_TRUE(from_line[0].single);
    EXPECT_EQ(from_line[0].key, "R2    ");
    EXPECT_EQ(from_line[1].shown, "test_join_orders");
    EXPECT_TRUE(from_line[1].single);
}

TEST_F(RelatedRows, F9OpensTheJoinedRowOrBrowsesTheJoinedRows) {
    db_description* d = lines();
    const std::string line = line_row("R2", "1", "one of R2");
    const std::string one = screen_scripted("F9\nF1\nF1\n", [&] { au_related_rows(d, line.data(), ""); });

    EXPECT_NE(one.find("FORM Ajoins"), std::string::npos) << one;
    EXPECT_NE(one.find("FORM Arow_head"), std::string::npos) << one;
    EXPECT_NE(one.find("Second"), std::string::npos) << one;
    // A line whose order is missing.
    const std::string orphan = line_row("R9", "1", "orphan");
    const std::string missing = screen_scripted("F9\nF9\nF1\n", [&] { au_related_rows(d, orphan.data(), ""); });
    EXPECT_NE(missing.find("POPUP no_data_found"), std::string::npos) << missing;
    db_undescribe(d);

    d = orders();
    const std::string order = order_row("R1", "First");
    const std::string many = screen_scripted("F9\nF1\nF1\n", [&] { au_related_rows(d, order.data(), ""); });
    db_undescribe(d);
    EXPECT_NE(many.find("BROWSE"), std::string::npos) << many;
    EXPECT_NE(many.find("two of R1"), std::string::npos) << many;
    EXPECT_EQ(many.find("one of R2"), std::string::npos) << many;
    // An order without lines.
    const std::string bare = order_row("R5", "Fifth");
    d = orders();
    const std::string none = screen_scripted("F9\nF9\nF1\n", [&] { au_related_rows(d, bare.data(), ""); });
    db_undescribe(d);
    EXPECT_NE(none.find("POPUP no_data_found"), std::string::npos) << none;
}

TEST_F(RelatedRows, ATableWithEnquiriesAndNoJoinsShowsOnlyTheLinkedEnquiries) {
    ceenqh_row h{};
    field_set(h.enquiry_name, "ORDERS_BY_CODE");
    field_set(h.description, "Orders");
    field_set(h.related_table, "test_screens_none");
    const int handle = FileOpen(ENQ_HEADER_FILE, 1);
    ASSERT_GE(handle, 0);
    ASSERT_GE(AWrite(handle, &h, sizeof h, 0), 0) << errcode;
    db_description none;
    none.name = "test_screens_none";
    const std::vector<au_join_line> lines = au_join_lines(&none, "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].linked_enquiries);
    EXPECT_EQ(lines[0].shown, "* LINKED ENQUIRIES *");
    // Without enquiries and joins there is nothing to show.
    none.name = "test_screens_void";
    const std::string shown = screen_scripted("F9\n", [&] { au_related_rows(&none, "", ""); });
    EXPECT_NE(shown.find("POPUP no_joins"), std::string::npos) << shown;
}

TEST_F(RelatedRows, F8OfTheRowEnquiryOpensTheJoins) {
    db_description* d = lines();
    const std::string line = line_row("R2", "1", "one of R2");
    test_put_key("AUJOIN", "YES");
    const std::string shown =
        screen_scripted("F8\nF1\nF1\n", [&] { au_row_enquiry(d, line.data(), 1, "Y", "", ""); });
    test_put_key("AUJOIN", "NO");
    db_undescribe(d);
    EXPECT_NE(shown.find("FORM Ajoins"), std::string::npos) << shown;
    EXPECT_NE(shown.find("line_order"), std::string::npos) << shown;
}

}  // namespace
