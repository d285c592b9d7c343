// Supplier contacts: the keyed read through the shared handle, and the
// screen as a clerk uses it under the script driver.
#include "common/purchasing/supplier_contacts/supplier_contacts.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_scripted.h"
#include "records/testing/second_company.h"
#include "tables/supplier_contacts.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

bool read_contacts(const char* supplier, plcont_row& row) {
    plcont_file(1, 0);
    const bool found = plcont_read(supplier, 0, row);
    plcont_file(2, 0);
    return found;
}

// Viewing a supplier without contacts says so; amending creates the row
// blank, F1 leaves it as read, F9 stores what was typed, and a view shows it.
TEST(SupplierContacts, ViewAmendAndLeaveAsRead) {
    clear_table("pl/plcont.m");
    std::string t = screen_scripted("ENTER\n", [] { plcont_maint(0, "S001"); });
    EXPECT_TRUE(has(t, "POPUP no_contacts")) << t;
    plcont_row row{};
    EXPECT_FALSE(read_contacts("S001", row));

    dbi_beginx();
    t = screen_scripted("=Jane Doe\nF1\n", [] { plcont_maint(1, "S001"); });
    EXPECT_EQ(dbi_commitx(), 0);
    ASSERT_TRUE(read_contacts("S001", row)) << t;
    EXPECT_EQ(text(row.supplier, sizeof row.supplier), "S001");
    EXPECT_EQ(text(row.name_1, sizeof row.name_1), "");

    dbi_beginx();
    t = screen_scripted("=Jane Doe\nTAB\n=Buyer\nTAB\n=0123 456\nF9\n", [] { plcont_maint(1, "S001"); });
    EXPECT_EQ(dbi_commitx(), 0);
    ASSERT_TRUE(read_contacts("S001", row)) << t;
    EXPECT_EQ(text(row.name_1, sizeof row.name_1), "Jane Doe");
    EXPECT_EQ(text(row.position_1, sizeof row.position_1), "Buyer");
    EXPECT_EQ(text(row.telephone_1, sizeof row.telephone_1), "0123 456");

    t = screen_scripted("ENTER\n", [] { plcont_maint(0, "S001"); });
    EXPECT_TRUE(has(t, "Jane Doe")) << t;
    EXPECT_FALSE(has(t, "POPUP")) << t;
    EXPECT_EQ(plcont_file(0, 0), -1) << "the screen closes the table";
}

// The contacts are the company's: a second company opened in the same
// program reads its own table, and the first, opened again, its own again.
TEST(SupplierContacts, TheContactsAreOfTheCompanyOpen) {
    clear_table("pl/plcont.m");
    plcont_row kept{};
    field_set(kept.supplier, "S004");
    field_set(kept.name_1, "Of the first company");
    put_row("pl/plcont.m", kept);
    plcont_row row{};
    ASSERT_TRUE(read_contacts("S004", row));
    open_second_company("t2");
    clear_table("pl/plcont.m");
    ASSERT_EQ(db_company_open("t2"), 0) << dbi_errmsg();
    EXPECT_FALSE(read_contacts("S004", row)) << text(row.name_1, sizeof row.name_1);
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    ASSERT_TRUE(read_contacts("S004", row));
    EXPECT_EQ(text(row.name_1, sizeof row.name_1), "Of the first company");
}

// Amending refuses to work outside a transaction; a row another process
// holds is left as it is.
TEST(SupplierContacts, AmendNeedsATransactionAndWaitsForNoHeldRow) {
    clear_table("pl/plcont.m");
    const child_result r = in_child([] { plcont_maint(1, "S002"); });
    EXPECT_NE(r.status, 0);
    plcont_row row{};
    EXPECT_FALSE(read_contacts("S002", row));

    {
        plcont_row held{};
        field_set(held.supplier, "S003");
        field_set(held.name_1, "Kept");
        put_row("pl/plcont.m", held);
    }
    with_row_locked("pl/plcont.m", "S003", [] {
        dbi_beginx();
        const std::string t = screen_scripted("ENTER\n", [] { plcont_maint(1, "S003"); });
        dbi_commitx();
        EXPECT_TRUE(has(t, "POPUP details_in_use")) << t;
        EXPECT_FALSE(has(t, "Supplier contacts")) << t;
    });
    ASSERT_TRUE(read_contacts("S003", row));
    EXPECT_EQ(text(row.name_1, sizeof row.name_1), "Kept");
}

}  // namespace
