// The enquiry of requisition and order lines by delivery location, on the
// temporary company's tables and under the script.
#include "purchasing/location_enquiry/location_enquiry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_order_locations.h"
#include "tables/requisitions.h"

namespace {

using namespace common_test;

// Drives the location enquiry with scripted keys against rows laid down in the temporary company,
// then looks for texts in the transcript or the newest spool. The fixture empties five tables
// before each test, the test puts its own location, order, requisition, coding or place rows, and
// in_process runs the enquiry. What the clerk would have seen is judged by substring, over the
// whole transcript or over one showing of a form cut out of it. The company pointer is set while
// the globals are initialised and is not read again here.
TempCompanyEnvironment* const company = temp_company();

// A location row at DOCK: kind 'R' with its requisition line (ordered or
// not yet), or kind 'P' with its order line.
void put_row_at(char kind, const char* doc, const char* order, double ordered, double received, double invoiced,
                const char* location = "DOCK") {
    polocros_row r{};
    char k[24];
    // Kind, document and line make a key of 1 + 10 + 4 = 15 characters. It is copied over the
    // start of the row without its terminator, so these three fields must stay the first 15 bytes
    // of the row.
    std::snprintf(k, sizeof k, "%c%-10.10s%4d", kind, doc, 1);
    std::memcpy(&r, k, 15);
    if (order && *order) {
        std::snprintf(k, sizeof k, "%-10.10s%4d", order, 1);
        std::memcpy(r.order_no, k, 14);
    } else {
        // A row without an order carries 14 blanks here, not the zero bytes the initialiser left.
        std::memset(r.order_no, ' ', 14);
    }
    field_set(r.location, location);
    r.ordered_qty = ordered;
    r.received_qty = received;
    r.invoiced_qty = invoiced;
    // Values are three times the quantities, so that 5 ordered is worth 15 and the two cannot be
    // mistaken for each other on a form.
    r.ordered_value = ordered * 3;
    r.received_value = received * 3;
    r.invoiced_value = invoiced * 3;
    put_row("po/polocros.m", r);
    char line_key[16];
    std::snprintf(line_key, sizeof line_key, "%-10.10s%4d", doc, 1);
    // The document line behind the location row is written as well, with the document number
    // inside its product code (RP-REQ-NEW, OP-PO-OPEN). A search for a document number can
    // therefore match the product text too.
    if (kind == 'R') {
        poreqd_row l{};
        std::memcpy(l.requisition_number, line_key, 10);
        std::memcpy(l.line_number, line_key + 10, 4);
        field_set(l.product_code, std::string("RP-") + doc);
        field_set(l.description, "Requisitioned");
        put_row("po/poreqd.m", l);
    } else {
        podet_row l{};
        std::memcpy(l.order_no, line_key, 14);
        field_set(l.product, std::string("OP-") + doc);
        field_set(l.description, "Ordered");
        field_set(l.log_inv_by_qty, "Y");
        put_row("po/podet.m", l);
    }
}

void put_coding(char letter, const char* doc, int sequence, const char* account) {
    char line_key[16];
    std::snprintf(line_key, sizeof line_key, "%-10.10s%4d", doc, 1);
    ponlcode_row c{};
    ponl_key(letter, line_key, sequence, c.coding_key);
    field_set(c.account, account);
    put_row("po/ponlcode.m", c);
}

bool shows(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The n-th (from 1) showing of the form, up to the next form shown.
std::string showing(const std::string& transcript, const std::string& form, int n) {
    // Each search starts one past the last hit, or it would find the same showing again. The
    // result is empty when the form was shown fewer than n times, so an EXPECT_FALSE on a showing
    // means something only beside an EXPECT_TRUE on the same text.
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = transcript.find("FORM " + form, i == 0 ? 0 : at + 1);
        if (at == std::string::npos) return "";
    }
    // The cut runs to the next form of whatever name, so pop-ups raised in between belong to the
    // earlier showing.
    const size_t next = transcript.find("\nFORM ", at + 1);
    return transcript.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

class LocationEnquiry : public ::testing::Test {
protected:
    void SetUp() override {
        install_projects({"DA0361"});
        for (const char* t : {"po/polocros.m", "po/poreqd.m", "po/podet.m", "po/ponlcode.m", "po/polocs.m"})
            clear_table(t);
    }
};

TEST_F(LocationEnquiry, OutstandingHidesWhatIsFullyReceivedOrInvoiced) {
    // These 'P' rows start with a blank order part; the loop below puts the same keys again with
    // the order filled in, which counts on put_row replacing a row.
    put_row_at('P', "PO-RECD", "", 5, 5, 0);      // fully received
    // Only 2 of 5 are received, so it is the invoiced quantity alone that must hide this line.
    put_row_at('P', "PO-INVD", "", 5, 2, 5);      // fully invoiced
    put_row_at('P', "PO-OPEN", "", 5, 2, 1);      // still open
    put_row_at('R', "REQ-NEW", "", 4, 0, 0);      // not ordered yet
    // This requisition line is on order PO-RECD, so under Y that number has to be absent twice
    // over: as a row of its own and as the order of REQ-DONE.
    put_row_at('R', "REQ-DONE", "PO-RECD", 5, 5, 5);
    put_row_at('P', "PO-ELSE", "", 5, 0, 0, "YARD");  // another location
    // Fill the order part of the 'P' rows.
    for (const char* doc : {"PO-RECD", "PO-INVD", "PO-OPEN", "PO-ELSE"})
        put_row_at('P', doc, doc, 5, std::string(doc) == "PO-RECD" ? 5 : 2,
                   std::string(doc) == "PO-INVD" ? 5 : std::string(doc) == "PO-OPEN" ? 1 : 0,
                   std::string(doc) == "PO-ELSE" ? "YARD" : "DOCK");
    struct flag_case {
        const char* flag;
        std::vector<const char*> shown, hidden;
    };
    // The small y must act as Y. N brings the finished lines back but still keeps out PO-ELSE,
    // since the location restricts the list whatever the flag.
    for (const flag_case& c : {flag_case{"Y", {"PO-OPEN", "REQ-NEW"}, {"PO-RECD", "PO-INVD", "REQ-DONE", "PO-ELSE"}},
                               flag_case{"y", {"PO-OPEN", "REQ-NEW"}, {"PO-RECD", "REQ-DONE"}},
                               flag_case{"N", {"PO-OPEN", "REQ-NEW", "PO-RECD", "PO-INVD", "REQ-DONE"}, {"PO-ELSE"}}}) {
        SCOPED_TRACE(c.flag);
        const std::string flag = c.flag;
        const child_result r = in_process([flag] { po_loc_enquiry("DOCK", flag.c_str()); }, "F1\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        for (const char* s : c.shown) EXPECT_TRUE(shows(r.transcript, s)) << s << "\n" << r.transcript;
        for (const char* s : c.hidden) EXPECT_FALSE(shows(r.transcript, s)) << s << "\n" << r.transcript;
    }
    // Nothing at the location at all.
    const child_result r = in_process([] { po_loc_enquiry("NOWHERE", "N"); }, "ENTER\n");
    // The script holds only the ENTER for the pop-up and no F1: with nothing to list, the enquiry
    // returns by itself.
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "POPUP no_live_reqpo (\"NOWHERE\")")) << r.transcript;
}

class LocationEnquiryPages : public LocationEnquiry {
protected:
    void SetUp() override {
        // The base clears the tables, so it has to run before the 25 rows go in.
        LocationEnquiry::SetUp();
        // 25 requisition lines REQ01..REQ25, each on order ORD25..ORD01
        // (so that the order sort runs the other way).
        for (int i = 1; i <= 25; ++i) {
            char req[12], ord[12];
            std::snprintf(req, sizeof req, "REQ%02d", i);
            std::snprintf(ord, sizeof ord, "ORD%02d", 26 - i);
            put_row_at('R', req, ord, 2, 0, 0);
        }
    }
};

TEST_F(LocationEnquiryPages, PagesAndTheLastPage) {
    const child_result r = in_process([] { po_loc_enquiry("DOCK", "N"); }, "F6\nF6\nF6\nENTER\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "total_pages = \"3\"")) << r.transcript;
    const std::string third = showing(r.transcript, "enquiry1", 3);
    EXPECT_TRUE(shows(third, "primary_index[1] = \"REQ21")) << third;
    EXPECT_TRUE(shows(third, "primary_index[5] = \"REQ25")) << third;
    // Row 6 held REQ16 on the page before, so this also shows that the rows past the end are
    // blanked.
    EXPECT_FALSE(shows(third, "primary_index[6] = \"REQ")) << third;
    EXPECT_TRUE(shows(r.transcript, "POPUP last_page")) << r.transcript;
    EXPECT_FALSE(shows(r.transcript, "UNUSED")) << r.transcript;
}

TEST_F(LocationEnquiryPages, SearchSkipsToTheEntryAndBackKeysWalkTheSkip) {
    const child_result r = in_process([] { po_loc_enquiry("DOCK", "N"); },
                                    "F2\n=REQ15\nF9\nF7\nF7\nF7\nENTER\nF2\n=REQ99\nF9\nENTER\nF11\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    struct page_case {
        int showing;
        const char* page;
        const char* first;
    };
    // 1: the first page; 2: after the search; 3 and 4: after F7 twice.
    for (const page_case& c : {page_case{2, "2", "REQ15"}, page_case{3, "1", "REQ05"}, page_case{4, "1", "REQ01"}}) {
        SCOPED_TRACE(c.showing);
        const std::string s = showing(r.transcript, "enquiry1", c.showing);
        EXPECT_TRUE(shows(s, std::string("current_page = \"") + c.page + "\"")) << s;
        EXPECT_TRUE(shows(s, std::string("primary_index[1] = \"") + c.first)) << s;
    }
    EXPECT_TRUE(shows(showing(r.transcript, "enquiry1", 2), "primary_index[10] = \"REQ24")) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "POPUP first_page")) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "POPUP reqpo_not_found (\"Requisition\", \"REQ99\")")) << r.transcript;
    // F11: sorted by order, the order number first.
    const std::string by_order = showing(r.transcript, "enquiry1", 5);
    // Neither the refused F7 nor the failed search shows the form again, so the fifth showing is
    // the one after F11. ORD01 is the order of REQ25, which proves the pairing as well as the
    // sort.
    EXPECT_TRUE(shows(by_order, "primary_index_text = \"Order")) << by_order;
    EXPECT_TRUE(shows(by_order, "primary_index[1] = \"ORD01")) << by_order;
    EXPECT_TRUE(shows(by_order, "secondary_index[1] = \"REQ25")) << by_order;
    EXPECT_FALSE(shows(r.transcript, "UNUSED")) << r.transcript;
}

TEST_F(LocationEnquiry, AccountsLayoutsValueLinesAndPrint) {
    put_row_at('P', "PO-QTY", "PO-QTY", 5, 2, 1);
    put_row_at('P', "PO-VAL", "PO-VAL", 5, 2, 1);
    put_row_at('R', "REQ-TWO", "", 4, 0, 0);
    {
        // PO-VAL logs its invoices by value.
        podet_row l{};
        // The same 14-character key that put_row_at wrote, the order padded to ten and the line to
        // four, so this row takes the place of the one logged by quantity.
        std::memcpy(l.order_no, "PO-VAL       1", 14);
        field_set(l.product, "OP-PO-VAL");
        field_set(l.log_inv_by_qty, "N");
        put_row("po/podet.m", l);
    }
    put_coding('O', "PO-QTY", 0, "4000");
    put_coding('R', "REQ-TWO", 0, "5000");
    // A second account on the same line makes the accounts layout say Many, where PO-QTY with its
    // single account shows 4000.
    put_coding('R', "REQ-TWO", 1, "5100");
    polocs_row place{};
    field_set(place.location_code, "DOCK");
    field_set(place.address_1, "1 Quay Street");
    put_row("po/polocs.m", place);
    // Layout 1, then 4 (three to the right), its address, the print and back
    // round to layout 5 on the left.
    const child_result r = in_process([] { po_loc_enquiry("DOCK", "N"); },
                                    "RIGHT\nRIGHT\nRIGHT\nF4\nENTER\nF10\nLEFT\nLEFT\nLEFT\nLEFT\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string first = showing(r.transcript, "enquiry1", 1);
    EXPECT_TRUE(shows(first, "\"By value")) << first;
    EXPECT_TRUE(shows(first, "\"1.00")) << first;  // qty_invoiced of PO-QTY
    const std::string accounts = showing(r.transcript, "enquiry4", 1);
    EXPECT_TRUE(shows(accounts, "\"Many")) << accounts;
    EXPECT_TRUE(shows(accounts, "\"4000")) << accounts;
    EXPECT_FALSE(shows(accounts, "qty_ordered")) << accounts;
    EXPECT_TRUE(shows(r.transcript, "1 Quay Street")) << r.transcript;
    // Four LEFT from layout 4 pass 3, 2 and 1 and wrap round to 5.
    EXPECT_TRUE(shows(r.transcript, "FORM enquiry5")) << r.transcript;
    const std::string print = newest_spool_text();
    EXPECT_TRUE(shows(print, "PO-VAL")) << print;
    // F10 was pressed in layout 4, so the print has the accounts column and not the By value text
    // seen in layout 1.
    EXPECT_FALSE(shows(print, "By value")) << print;
    EXPECT_TRUE(shows(print, "Many")) << print;
    EXPECT_FALSE(shows(r.transcript, "UNUSED")) << r.transcript;
}

TEST_F(LocationEnquiry, TheStartFormPassesTheFlag) {
    put_row_at('P', "PO-RECD", "PO-RECD", 5, 5, 0);
    put_row_at('P', "PO-OPEN", "PO-OPEN", 5, 2, 0);
    polocs_row place{};
    field_set(place.location_code, "DOCK");
    field_set(place.location_desc, "Loading dock");
    put_row("po/polocs.m", place);
    child_result r = in_process([] { po_loc_enquiry_start("DOCK"); }, "=Y\nF9\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "Loading dock")) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "PO-OPEN")) << r.transcript;
    // The fully received order stays away only if the Y typed on the start form reached the
    // enquiry.
    EXPECT_FALSE(shows(r.transcript, "PO-RECD")) << r.transcript;
    // F1 on the start form must leave without opening the enquiry.
    r = in_process([] { po_loc_enquiry_start("DOCK"); }, "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(shows(r.transcript, "FORM enquiry1")) << r.transcript;
}

}  // namespace
