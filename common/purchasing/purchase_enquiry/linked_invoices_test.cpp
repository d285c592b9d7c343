/*
 * Runs the linked invoice enquiry with scripted keys and checks the screen transcript it leaves.
 * The suite stores one set of orders, an invoice header and lines, which its tests then read
 * without changing. Helpers cut the transcript into one block for each showing of the form and
 * look up single fields in a block. The last test swaps in forms of its own to reach the path
 * where the enquiry ends the program.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_enquiry/purchase_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/env.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/form_defs.h"
#include "platform/screen/screen_state.h"
#include "tables/purchase_invoices.h"

namespace {

using namespace common_test;

// Shared by the whole test program; its root directory also holds the data homes made by
// use_enquiry_form.
TempCompanyEnvironment* const company = temp_company();

// One invoice line as the tests state it. The values are given by position, so the order of the
// members matters to the table in SetUpTestSuite.
struct line_spec {
    const char* supplier;
    const char* invoice;
    int line;
    const char* order;
    int order_line;
    double qty, price, foreign_price;
    const char* flag;
    double value, foreign_value;
};

void put_line(const line_spec& l) {
    poinvd_row row{};
    char text[64];
    // Lays the key fields side by side in their fixed widths, 8, 10, 4, 10 and 4, so they start at
    // offsets 0, 8, 18, 22 and 32. The copies below depend on these offsets and take the padding
    // blanks along, with no terminating zero.
    std::snprintf(text, sizeof text, "%-8.8s%-10.10s%4d%-10.10s%4d", l.supplier, l.invoice, l.line, l.order,
                  l.order_line);
    std::memcpy(row.supplier_no, text, sizeof row.supplier_no);
    std::memcpy(row.invoice_no, text + 8, sizeof row.invoice_no);
    std::memcpy(row.line_no, text + 18, sizeof row.line_no);
    std::memcpy(row.order_no, text + 22, sizeof row.order_no);
    std::memcpy(row.order_line_no, text + 32, sizeof row.order_line_no);
    // The buffer is used again here, so the key fields must have been copied out before this step.
    std::snprintf(text, sizeof text, "Item of line %d", l.line);
    field_set(row.description, text);
    field_set(row.product, "PROD-A");
    field_set(row.unit_code, "EACH");
    // Reference, status and next id differ from those of the invoice header (OURREF1, 20, ANN), so
    // a test can tell which record a shown text came from.
    field_set(row.our_reference, "LINEREF");
    field_set(row.status, "10");
    field_set(row.next_id, "BOB");
    row.qty_invoiced = l.qty;
    row.price = l.price;
    row.foreign_price = l.foreign_price;
    field_set(row.value_flag, l.flag);
    row.value = l.value;
    row.foreign_value = l.foreign_value;
    put_row("po/poinvd.m", row);
}

// The form blocks of a transcript, in the order they were shown.
std::vector<std::string> form_blocks(const std::string& transcript) {
    std::vector<std::string> blocks;
    // Each block runs from one form heading up to the next, and the last one to the end of the
    // transcript. Text before the first heading is dropped, and a transcript without a heading
    // gives an empty list.
    for (size_t at = transcript.find("FORM invoice"); at != std::string::npos;) {
        // The search starts one character on, since from the same position it would find the same
        // heading again.
        const size_t next = transcript.find("FORM invoice", at + 1);
        blocks.push_back(transcript.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return blocks;
}

// Whether the block shows the text in the field; an empty field is not
// listed at all.
bool shows(const std::string& block, const std::string& field, const std::string& text) {
    // An empty text also matches a field listed with an empty value, which the search below finds.
    if (text.empty() && block.find("  " + field + " = ") == std::string::npos) return true;
    return block.find("  " + field + " = \"" + text + "\"\n") != std::string::npos;
}

// The records are written once for the suite, before its first test.
class LinkedInvoices : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        purchase_test::currencies_once();
        // Three decimals make a quantity of 2 appear as 2.000 in ten characters.
        set_key("STQTYDEC", "3");
        // The receipt date differs from the invoice date 10/03/24, so the date shown on a line
        // tells whether its header was found. PO9 gets a header but no lines.
        purchase_test::put_order("PO7", "", "", "", "14/03/24");
        purchase_test::put_order("PO9", "", "", "", "01/02/24");
        poinvh_row head{};
        // Copies exactly the field width; the literal carries its own blanks because the supplier
        // is part of the header's key.
        std::memcpy(head.supplier_no, "SUSD    ", sizeof head.supplier_no);
        field_set(head.invoice_no, "INV1      ");
        field_set(head.our_reference, "OURREF1");
        field_set(head.invoice_date, "10/03/24");
        field_set(head.status, "20");
        field_set(head.next_id, "ANN");
        // Yen has no decimals, which sets its line values apart from the two decimals of a line
        // without a currency.
        field_set(head.currency_code, "JPY");
        head.exchange_rate = 150.5;
        put_row("po/poinvh.m", head);
        // Invoice INV2 has lost its header.
        const line_spec lines[] = {
            {"SUSD", "INV1", 1, "PO7", 1, 2, 10, 1505, "", 0, 0},
            {"SUSD", "INV1", 2, "PO7", 2, 3, 1.5, 225.75, "", 0, 0},
            {"SUSD", "INV1", 3, "PO7", 3, 1, 100, 15050, "", 0, 0},
            {"SUSD", "INV1", 4, "PO7", 3, 0.5, 100, 15050, "", 0, 0},  // the same order line again
            {"SGONE", "INV2", 1, "PO7", 4, 1, 999, 999, "N", 7.25, 7.25},
            {"SGONE", "INV2", 2, "PO7", 5, 1, 999, 999, "N", 3, 3},
            {"SUSD", "INV1", 5, "PO70", 1, 9, 9, 9, "", 0, 0},  // another order
        };
        // PO7 ends up with six lines, one more than the five rows of the form. The line of PO70
        // shares the prefix of the order number and must stay out of both list and totals.
        for (const line_spec& l : lines) put_line(l);
    }
};

TEST_F(LinkedInvoices, TotalsAndPages) {
    const child_result r = in_process(
        [] {
            // Sets an application other than the enquiry's own, so that its return can be seen
            // afterwards.
            setapp("po", "po_entry", 1);
            linked_invoice_enquiry("PO7");
            EXPECT_STREQ(c_appid, "po/po_entry");  // the caller's application again
        },
        "F6\nF6\nF6\nF3\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    // The blocks follow the keys: page 1 at the start, page 2, page 1 by wrapping, page 2 again,
    // then page 1 by F3. The third F6 is there so that F3 has another page to leave.
    const std::vector<std::string> blocks = form_blocks(r.transcript);
    ASSERT_GE(blocks.size(), 5u) << r.transcript;
    const std::string& first = blocks[0];
    EXPECT_TRUE(shows(first, "order_prompt", "Purchase order")) << first;
    EXPECT_TRUE(shows(first, "order_number", "PO7")) << first;
    EXPECT_TRUE(shows(first, "page_no", " 1")) << first;
    EXPECT_TRUE(shows(first, "page_of", " 2")) << first;
    // 20 + 4.5 + 100 + 50 and the stored 7.25 and 3; the same in yen.
    EXPECT_TRUE(shows(first, "total_value", "           184.75000")) << first;
    // In yen the lines are 3010 + 677.25 + 15050 + 7525, and the stored 7.25 and 3 are added to
    // them.
    EXPECT_TRUE(shows(first, "total_fvalue", "         26272.50000")) << first;
    EXPECT_TRUE(shows(first, "last_gr_date", "14/03/24")) << first;
    struct {
        int row;
        const char* field;
        const char* text;
    } page_one[] = {
        {1, "line_no", "   1"},        {1, "supplier", "SUSD"},          {1, "invoice_no", "INV1"},
        {1, "our_reference", "OURREF1"}, {1, "invoice_date", "10/03/24"}, {1, "status", "20"},
        {1, "next_id", "ANN"},         {1, "quantity", "     2.000"},   {1, "unit", "EACH"},
        {1, "description", "Item of line 1"},
        {1, "line_value", "                3010"},  // yen: no decimals
        {1, "exchange_rate", "  150.500000"},
        {4, "line_no", "   4"},        {4, "quantity", "     0.500"},
        // A line without its invoice header: its own fields, the order's
        // last receipt, the local value.
        {5, "supplier", "SGONE"},      {5, "invoice_no", "INV2"},        {5, "our_reference", "LINEREF"},
        {5, "invoice_date", "14/03/24"}, {5, "status", "10"},             {5, "next_id", "BOB"},
        {5, "line_value", "                7.25"}, {5, "exchange_rate", ""},
    };
    // Array fields are listed with their row in brackets, counted from 1, as in "line_no[4]".
    for (const auto& c : page_one)
        EXPECT_TRUE(shows(first, std::string(c.field) + "[" + std::to_string(c.row) + "]", c.text))
            << c.row << " " << c.field << "\n" << first;
    // F6: the second page holds the last line, the other rows are cleared.
    const std::string& second = blocks[1];
    EXPECT_TRUE(shows(second, "page_no", " 2")) << second;
    EXPECT_TRUE(shows(second, "line_no[1]", "   2")) << second;
    EXPECT_TRUE(shows(second, "invoice_no[1]", "INV2")) << second;
    EXPECT_TRUE(shows(second, "line_no[2]", "")) << second;
    EXPECT_TRUE(shows(second, "invoice_no[5]", "")) << second;
    // F6 after the last page goes back to the first; F3 goes to the first.
    for (size_t b : {2u, 4u}) {
        EXPECT_TRUE(shows(blocks[b], "page_no", " 1")) << blocks[b];
        EXPECT_TRUE(shows(blocks[b], "line_no[5]", "   1")) << blocks[b];
    }
    EXPECT_NE(r.transcript.find("KEYS \"F1 Exit  F3 First page  F6 Next page\""), std::string::npos) << r.transcript;
}

TEST_F(LinkedInvoices, OrderWithoutInvoices) {
    // One order has a header and no lines, the other has no record at all. Both must show one
    // empty page, and F6 must stay on it.
    for (const char* order : {"PO9", "NOORDER"}) {
        const child_result r = in_process([order] { linked_invoice_enquiry(order); }, "F6\nF1\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        const std::vector<std::string> blocks = form_blocks(r.transcript);
        ASSERT_FALSE(blocks.empty()) << r.transcript;
        for (const std::string& b : blocks) {
            EXPECT_TRUE(shows(b, "page_no", " 1")) << b;
            EXPECT_TRUE(shows(b, "page_of", " 1")) << b;
            EXPECT_TRUE(shows(b, "total_value", "             0.00000")) << b;
            EXPECT_TRUE(shows(b, "line_no[1]", "")) << b;
        }
        // Building a std::string makes this compare the characters, not the two pointers.
        EXPECT_TRUE(shows(blocks[0], "last_gr_date", order == std::string("PO9") ? "01/02/24" : "")) << blocks[0];
    }
}

// A data home of the test's own whose enquiry form is the one given, every
// other file being the installed one (linked, never written through).
void use_enquiry_form(const std::string& form_text) {
    namespace fs = std::filesystem;
    // The installed home must be looked up before VESTRA_HOME is changed below.
    const fs::path installed = fs::path(vestra_home()) / "data";
    // The process id keeps the homes of different processes apart; making a link where one already
    // exists would throw.
    const fs::path home = company->root() / ("home-" + std::to_string(getpid()));
    const fs::path data = home / "data";
    // The directories down to pq are real ones, so the new form lands in the test's home. Were
    // forms or pq a link, the write would reach the installed files.
    fs::create_directories(data / "forms" / "pq");
    for (const auto& entry : fs::directory_iterator(installed))
        if (entry.path().filename() != "forms") fs::create_directory_symlink(entry.path(), data / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(installed / "forms"))
        if (entry.path().filename() != "pq")
            fs::create_directory_symlink(entry.path(), data / "forms" / entry.path().filename());
    // The stream is a temporary that closes at the end of this statement, so the form is
    // completely on disk before the reload.
    std::ofstream(data / "forms" / "pq" / "linked_enquiry.frm") << form_text;
    setenv("VESTRA_HOME", home.c_str(), 1);
    // Both reloads come after the change of home, so that definitions and messages read earlier
    // are not used any longer.
    form_defs_reload();
    msg_reload();
}

TEST_F(LinkedInvoices, FormWithoutRowsEndsTheProgram) {
    // Two ways to end up without rows: a form that opens but lacks the invoice_no array, and a
    // file that has no form named invoice.
    const char* const forms[] = {
        "form invoice title=\"Invoices\"\n  field order_number -S10 1 2\nend\n",  // no rows
        "form other title=\"Other\"\n  field invoice_no -S10 1 2 array=5\nend\n",  // no such form
    };
    for (const char* form : forms) {
        const child_result r = in_child(
            [form] {
                // The screen as a program starts it: no key line left by an
                // enquiry run before in the test program.
                screen_state_forget();
                use_enquiry_form(form);
                linked_invoice_enquiry("PO7");
                // Reached only if the enquiry returns, whereas it should have ended the program at
                // its row check.
                ADD_FAILURE() << "the enquiry went on without rows";
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP screen_invalid"), std::string::npos) << r.transcript;
        // The key line is set after the row check, so it must be absent when the program ends
        // there.
        EXPECT_EQ(r.transcript.find("KEYS"), std::string::npos) << r.transcript;
    }
}

}  // namespace
