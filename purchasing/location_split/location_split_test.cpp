// The delivery location split of receipts and invoices, its reversal and
// its print, on the temporary company's tables and under the script.
#include "purchasing/location_split/location_split.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "tables/goods_receipt.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_order_locations.h"

namespace {

using namespace common_test;

// Checks the split end to end: a test puts location rows for order line PO1/1, runs poxloc_split
// under in_process with a script of entries and keys, then looks at the transcript and reads the
// tables back. The calls pass the kind ('R' receipt, 'I' invoice), the order line, the document
// key, the amount to split, the unit cost as text, the decimals and the automatic flag. Two things
// are compared after a split: the allocation rows and the running received and invoiced amounts of
// the locations. The tests share the company's tables, so the fixture empties them first, and the
// helpers spell out the fixed-width keys themselves.
TempCompanyEnvironment* const company = temp_company();

// The order line PO1/1 at cost 2 a unit, invoiced by quantity unless
// by_value.
podet_row order_line(bool by_value = false) {
    podet_row l{};
    // The 14 characters are the order number padded to 10 and the line number right-justified in
    // 4, so the copy runs on from order_no into the line number behind it. Without the padding the
    // split would not match the location rows, which it compares over the same 14 characters.
    std::memcpy(l.order_no, "PO1          1", 14);
    field_set(l.warehouse, "01");
    field_set(l.product, "P1");
    field_set(l.description, "Blue shirt");
    // 'N' here is what makes an invoice split work in values; a receipt split works in quantities
    // whatever this says.
    field_set(l.log_inv_by_qty, by_value ? "N" : "Y");
    l.tran_exp_fcost = 2;
    return l;
}

// A location row of PO1/1: kind 'P' for the order's own, 'R' for a
// requisition line (document REQ<n>).
void put_location(const char* location, char kind, const char* doc, double ordered, double received = 0,
                  double invoiced_qty = 0, double invoiced_value = 0) {
    polocros_row r{};
    char k1[24];
    // Key 1 is 15 characters: kind, document padded to 10, line right-justified in 4. Two
    // locations therefore need a different kind or document, which is why the tests give SOUTH a
    // requisition of its own beside NORTH.
    std::snprintf(k1, sizeof k1, "%c%-10.10s%4d", kind, doc, 1);
    std::memcpy(&r, k1, 15);
    std::memcpy(r.order_no, "PO1          1", 14);
    field_set(r.location, location);
    r.ordered_qty = ordered;
    // Ordered and received values follow the quantity at cost 2, as in order_line. The invoiced
    // value is passed separately, because an invoice by value raises it without touching the
    // invoiced quantity.
    r.ordered_value = ordered * 2;
    r.received_qty = received;
    r.received_value = received * 2;
    r.invoiced_qty = invoiced_qty;
    r.invoiced_value = invoiced_value;
    put_row("po/polocros.m", r);
}

// What a location row has received and invoiced so far. The defaulted comparison is exact on
// doubles, which suits the whole amounts expected in these tests.
struct location_amounts {
    double received_qty, received_value, invoiced_qty, invoiced_value;
    bool operator==(const location_amounts&) const = default;
};

// Reads the location table from start to end, keyed by the trimmed location code. Looking up a
// code that has no row through operator[] gives four zeros.
std::map<std::string, location_amounts> locations() {
    std::map<std::string, location_amounts> out;
    const int h = dbi_open("po/polocros.m", 0, 0, 0);
    polocros_row r{};
    // A failed open leaves the handle negative: the loop is then skipped, nothing is closed, and
    // the map comes back empty.
    while (h >= 0 && dbi_read(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0)
        out[std::string(rtrim(field_text(r.location, sizeof r.location)))] = {
            static_cast<double>(r.received_qty), static_cast<double>(r.received_value),
            static_cast<double>(r.invoiced_qty), static_cast<double>(r.invoiced_value)};
    if (h >= 0) dbi_close(h, 0);
    return out;
}

// One allocation row, of a receipt or an invoice, reduced to its key text and its amounts so that
// whole tables can be compared as vectors.
struct allocation {
    std::string key;
    double qty, value;
    bool operator==(const allocation&) const = default;
};

// These printers give readable amounts when a comparison fails. gtest finds them through the
// namespace of their types, so they must stay in it.
std::ostream& operator<<(std::ostream& o, const allocation& a) { return o << a.key << " " << a.qty << "/" << a.value; }
std::ostream& operator<<(std::ostream& o, const location_amounts& a) {
    return o << a.received_qty << "/" << a.received_value << " inv " << a.invoiced_qty << "/" << a.invoiced_value;
}

std::vector<allocation> receipts() {
    std::vector<allocation> out;
    const int h = dbi_open("po/polocrec.m", 0, 0, 0);
    polocrec_row r{};
    while (h >= 0 && dbi_read(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0)
        out.push_back({std::string(r.receipt, 26), static_cast<double>(r.qty), static_cast<double>(r.value)});
    if (h >= 0) dbi_close(h, 0);
    return out;
}

// The key text is the 22 characters of supplier, invoice and line, the sequence of 4, then "@" and
// the location. The first allocation of a line at NORTH thus reads as the line's key followed by
// "0001@NORTH".
std::vector<allocation> invoices() {
    std::vector<allocation> out;
    const int h = dbi_open("po/polocinv.m", 0, 0, 0);
    polocinv_row r{};
    while (h >= 0 && dbi_read(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0)
        out.push_back({std::string(r.inv_supplier, 22) + std::string(r.split_seq, 4) + "@" +
                           std::string(rtrim(field_text(r.location, sizeof r.location))),
                       static_cast<double>(r.qty), static_cast<double>(r.value)});
    if (h >= 0) dbi_close(h, 0);
    return out;
}

// The expected key of a receipt allocation, written out here and not taken from
// poxloc_receipt_row_key, so that a change of layout there shows up. DOCK with sequence 1 gives
// "Q00042DOCK      0000010001".
std::string rec_key(const char* location, int seq, const char* receipt_line = "000001") {
    char k[40];
    std::snprintf(k, sizeof k, "Q00042%-10.10s%-6.6s%04d", location, receipt_line, seq);
    return k;
}

// The receipt line as the reduce, reverse and delete calls take it. Its key has to name the same
// receipt and line as the text given to poxloc_split, "Q00042000001" for the default line.
porecp2_row receipt_record(const char* line = "000001") {
    porecp2_row r{};
    std::snprintf(r.grn_key, sizeof r.grn_key, "Q00042%s", line);
    return r;
}

// An invoice line key: supplier, invoice, line (right-justified 8, 10, 4).
std::string invoice_key(const char* invoice, int line) {
    char k[32];
    std::snprintf(k, sizeof k, "%8.8s%10.10s%4d", "S001", invoice, line);
    return k;
}

// The text of the receipt's last question.
const std::string CONFIRM = "Split the receipt over the locations as entered?";

bool shows(const std::string& transcript, const std::string& part) { return transcript.find(part) != std::string::npos; }

// Clearing before a test, not after it, means that a test which stopped halfway leaves no rows to
// the next one. The address table is among the four because the paging test puts a row in it.
class LocationSplit : public ::testing::Test {
protected:
    void SetUp() override {
        install_projects({"DA0361"});
        for (const char* t : {"po/polocros.m", "po/polocrec.m", "po/polocinv.m", "po/polocs.m"}) clear_table(t);
    }
};

TEST_F(LocationSplit, NoLocationsOrOneOrAutomaticNeedNoScreen) {
    // No location rows: accepted, nothing written, no screen.
    child_result r = in_process([] { EXPECT_TRUE(poxloc_split('R', order_line(), "Q00042000001", 4, "2", 2, false)); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(shows(r.transcript, "location_quantities")) << r.transcript;
    EXPECT_TRUE(receipts().empty());

    // One location takes the whole amount at once.
    put_location("DOCK", 'P', "PO1", 10);
    // The cost given here, 2.50, differs from the 2 on the order line. The expected value of 10 (4
    // at 2.50) shows that a receipt is valued at the cost passed in.
    r = in_process([] { EXPECT_TRUE(poxloc_split('R', order_line(), "Q00042000001", 4, "2.50", 2, false)); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(shows(r.transcript, "location_quantities")) << r.transcript;
    EXPECT_EQ(receipts(), (std::vector<allocation>{{rec_key("DOCK", 1), 4, 10}}));
    EXPECT_EQ(locations()["DOCK"], (location_amounts{4, 10, 0, 0}));

    // Automatic: each location what it still has to receive, no screen.
    clear_table("po/polocros.m");
    clear_table("po/polocrec.m");
    // NORTH has 6 ordered and 1 received, so 5 open; SOUTH has 3 ordered and 4 received, which
    // counts as 0 and not as -1. Together they make up the 5 being received.
    put_location("NORTH", 'P', "PO1", 6, 1);
    put_location("SOUTH", 'R', "REQ1", 3, 4);
    r = in_process([] { EXPECT_TRUE(poxloc_split('R', order_line(), "Q00042000002", 5, "2", 2, true)); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(shows(r.transcript, "location_quantities")) << r.transcript;
    // SOUTH gets a row even though it takes nothing, so the sequence numbers match the positions
    // in the location list.
    EXPECT_EQ(receipts(), (std::vector<allocation>{{rec_key("NORTH", 1, "000002"), 5, 10},
                                                   {rec_key("SOUTH", 2, "000002"), 0, 0}}));
    EXPECT_EQ(locations()["NORTH"], (location_amounts{6, 12, 0, 0}));
}

// Two locations with 5 outstanding each share a receipt of 8, which forces the screen. The cases
// differ in the script and in whether the split ends up applied.
TEST_F(LocationSplit, ReceiptScreenWarnsAboveOutstandingAndRefusesAWrongTotal) {
    put_location("NORTH", 'P', "PO1", 5);
    put_location("SOUTH", 'R', "REQ1", 5);
    struct script_case {
        const char* name;
        std::string script;
        double total;
        bool applied;
        std::vector<std::string> popups;  // in order
        std::vector<std::string> absent;
    };
    // In the third case -1 and 9 do add up to 8, so it has to be the check on the row itself that
    // refuses them. In the second, 3.99 and 4 make 7.99 and the total is refused until the first
    // entry is 4.
    const std::vector<script_case> cases = {
        // 7 at a location with 5 outstanding: a warning, then straight on
        // to the checks of F9 and its confirmation.
        {"above_outstanding", "=7\nENTER\n=1\nF6\nENTER\nF9\n", 8, true, {"POPUP warn_ent_gt_out (\"NORTH\")", CONFIRM}, {"POPUP total_val_invalid"}},
        // Off by one in the last decimal: refused, then put right.
        {"wrong_total", "=3.99\nENTER\n=4\nF9\nENTER\n=4\nF9\nF9\n", 8, true, {"POPUP total_val_invalid (\"Received\")", CONFIRM}, {"POPUP warn_ent_gt_out"}},
        // Below what the location received: refused on that row.
        {"below_nothing", "=-1\nENTER\n=9\nF9\nENTER\nF1\n", 8, false, {"POPUP less_than_allowed (\"Received\")"}, {CONFIRM}},
        // The confirmation answered F1 goes back to the screen.
        {"confirmation_declined", "=4\nENTER\n=4\nF9\nF1\nF1\n", 8, false, {CONFIRM}, {}},
    };
    for (const script_case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_table("po/polocrec.m");
        // An applied case has added to the received amounts, so both rows are put back to 5
        // ordered and nothing received before the next script runs.
        put_location("NORTH", 'P', "PO1", 5);
        put_location("SOUTH", 'R', "REQ1", 5);
        const bool applied = c.applied;
        const double total = c.total;
        const child_result r = in_process(
            [applied, total] {
                EXPECT_EQ(poxloc_split('R', order_line(), "Q00042000001", total, "2", 2, false), applied);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(shows(r.transcript, "location_quantities")) << r.transcript;
        size_t at = 0;
        for (const std::string& p : c.popups) {
            // The search goes on from the previous match, so a popup that came before its
            // predecessor in the list is not found.
            at = r.transcript.find(p, at);
            EXPECT_NE(at, std::string::npos) << p << "\n" << r.transcript;
            // Stops at the first popup not found, since a search starting from npos would report
            // the rest as missing too.
            if (at == std::string::npos) break;
        }
        for (const std::string& p : c.absent) EXPECT_FALSE(shows(r.transcript, p)) << r.transcript;
        EXPECT_FALSE(shows(r.transcript, "UNUSED")) << r.transcript;
        EXPECT_EQ(receipts().size(), applied ? 2u : 0u);
    }
}

// Entering an invoice line again must first take back what that line invoiced before, otherwise
// its amounts would count twice. The second half removes one line and then the whole invoice.
TEST_F(LocationSplit, ReenteredInvoiceSplitReplacesTheEarlierOne) {
    put_location("NORTH", 'P', "PO1", 5, 5);
    put_location("SOUTH", 'R', "REQ1", 5, 5);
    const std::string line1 = invoice_key("INV9", 1), line2 = invoice_key("INV9", 2);
    // First 3 and 1; entered again, the screen starts from 3 and 1 and the
    // clerk makes it 2 and 2.
    child_result r = in_process(
        [line1] { EXPECT_TRUE(poxloc_split('I', order_line(), line1.c_str(), 4, "2", 2, false)); },
        "=3\nENTER\n=1\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(locations()["NORTH"], (location_amounts{5, 10, 3, 6}));
    r = in_process([line1] { EXPECT_TRUE(poxloc_split('I', order_line(), line1.c_str(), 4, "2", 2, false)); },
                 "=2\nENTER\n=2\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    // The second screen showed what this line invoiced before as entered,
    // and the location's invoiced amount without it.
    const size_t second = r.transcript.find("entered_value");
    EXPECT_NE(second, std::string::npos) << r.transcript;
    EXPECT_EQ(invoices(), (std::vector<allocation>{{line1 + "0001@NORTH", 2, 4}, {line1 + "0002@SOUTH", 2, 4}}));
    // NORTH went from 3 to 2: the earlier 3 came off before the new 2 was added. Adding alone
    // would have left 5.
    EXPECT_EQ(locations()["NORTH"], (location_amounts{5, 10, 2, 4}));
    EXPECT_EQ(locations()["SOUTH"], (location_amounts{5, 10, 2, 4}));

    // Above outstanding is refused for an invoice; F1 then leaves, told
    // that the amounts do not add up.
    r = in_process([line2] { EXPECT_FALSE(poxloc_split('I', order_line(), line2.c_str(), 4, "2", 2, false)); },
                 "=9\nF9\nENTER\nF1\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "POPUP entered_gt_out")) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "POPUP total_val_invalid (\"Invoiced\")")) << r.transcript;

    // A second line of the invoice, then the whole invoice removed: both
    // lines give back what they invoiced.
    r = in_process([line2] { EXPECT_TRUE(poxloc_split('I', order_line(), line2.c_str(), 2, "2", 2, false)); },
                 "=1\nENTER\n=1\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(invoices().size(), 4u);
    poxloc_invoice_line_remove(line2.c_str());
    EXPECT_EQ(invoices().size(), 2u);
    EXPECT_EQ(locations()["NORTH"], (location_amounts{5, 10, 2, 4}));
    const std::string later = invoice_key("INV9", 3);
    poxloc_invoice_remove_all(later.c_str());  // any line of the invoice names it
    EXPECT_TRUE(invoices().empty());
    EXPECT_EQ(locations()["NORTH"], (location_amounts{5, 10, 0, 0}));
    EXPECT_EQ(locations()["SOUTH"], (location_amounts{5, 10, 0, 0}));
}

// By value the amount to split is money, here 15 as 6 and 9. The rows carry quantity 0, and the
// invoiced quantity of the location stays at what it was.
TEST_F(LocationSplit, InvoiceByValueSplitsValuesAndLeavesTheQuantity) {
    // NORTH had 2 invoiced by quantity before (4.00).
    put_location("NORTH", 'P', "PO1", 5, 5, 2, 4);
    put_location("SOUTH", 'R', "REQ1", 5, 5, 0, 0);
    const std::string line1 = invoice_key("INV7", 1);
    const child_result r = in_process(
        [line1] { EXPECT_TRUE(poxloc_split('I', order_line(true), line1.c_str(), 15, "2", 2, false)); },
        "=6\nENTER\n=9\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    // Outstanding at NORTH by value: 10.00 ordered less 4.00 invoiced.
    EXPECT_TRUE(shows(r.transcript, "outstanding_value[1] = \"6.00\"")) << r.transcript;
    EXPECT_EQ(invoices(), (std::vector<allocation>{{line1 + "0001@NORTH", 0, 6}, {line1 + "0002@SOUTH", 0, 9}}));
    // The value rises from 4 to 10 while the quantity stays at the 2 invoiced before.
    EXPECT_EQ(locations()["NORTH"], (location_amounts{5, 10, 2, 10}));
    EXPECT_EQ(locations()["SOUTH"], (location_amounts{5, 10, 0, 9}));

    // A cheap line: 8 received at 0.25 is 2.00, not 8, beside the 2.00
    // ordered, so nothing is left outstanding there by value.
    clear_table("po/polocros.m");
    clear_table("po/polocinv.m");
    put_location("CHEAP", 'P', "PO1", 8, 8);
    {
        // Built by hand because put_location values everything at 2 a unit, which would give 16
        // where this row needs 2.
        polocros_row r{};
        char k1[24];
        std::snprintf(k1, sizeof k1, "%c%-10.10s%4d", 'P', "PO1", 1);
        std::memcpy(&r, k1, 15);
        std::memcpy(r.order_no, "PO1          1", 14);
        field_set(r.location, "CHEAP");
        r.ordered_qty = 8;
        r.ordered_value = r.received_value = 2;
        r.received_qty = 8;
        put_row("po/polocros.m", r);
        put_location("OTHER", 'R', "REQ1", 8, 8);
    }
    const std::string line2 = invoice_key("INV7", 2);
    const child_result cheap = in_process(
        [line2] {
            podet_row l = order_line(true);
            // The split takes the ordered value as ordered quantity times this cost: 8 at 0.25 is
            // 2.00. The entry of 3 is therefore above outstanding, although 8 units were ordered.
            l.tran_exp_fcost = 0.25;
            EXPECT_FALSE(poxloc_split('I', l, line2.c_str(), 2, "0.25", 2, false));
        },
        "=3\nF9\nENTER\nF1\nENTER\n");
    EXPECT_EQ(cheap.status, 0) << cheap.transcript;
    EXPECT_TRUE(shows(cheap.transcript, "outstanding_value[1] = \"2.00\"")) << cheap.transcript;
    EXPECT_TRUE(shows(cheap.transcript, "POPUP entered_gt_out")) << cheap.transcript;
}

// A reduction works through the allocations in sequence, emptying one location before it touches
// the next. The location amounts must go down by the same quantity and value as the rows.
TEST_F(LocationSplit, LoweredReceiptGivesBackFromTheFirstLocationOn) {
    struct reduce_case {
        const char* name;
        double take_off;
        std::vector<allocation> left;
        location_amounts north, south;
    };
    // 4 went to NORTH (8.00) and 3 to SOUTH (6.00).
    const std::vector<reduce_case> cases = {
        {"less_than_first", 1, {{rec_key("NORTH", 1), 3, 6}, {rec_key("SOUTH", 2), 3, 6}}, {3, 6, 0, 0}, {3, 6, 0, 0}},
        {"more_than_first", 5, {{rec_key("SOUTH", 2), 2, 4}}, {0, 0, 0, 0}, {2, 4, 0, 0}},
        {"exactly_first", 4, {{rec_key("SOUTH", 2), 3, 6}}, {0, 0, 0, 0}, {3, 6, 0, 0}},
    };
    for (const reduce_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"po/polocros.m", "po/polocrec.m"}) clear_table(t);
        put_location("NORTH", 'P', "PO1", 5);
        put_location("SOUTH", 'R', "REQ1", 5);
        // The first F9 closes the entry and the second answers the receipt's confirmation; the
        // invoice scripts get by with one.
        child_result r = in_process([] { EXPECT_TRUE(poxloc_split('R', order_line(), "Q00042000001", 7, "2", 2, false)); },
                                  "=4\nENTER\n=3\nF9\nF9\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        const double take_off = c.take_off;
        r = in_process([take_off] { poxloc_receipt_reduce(order_line(), receipt_record(), take_off); });
        ASSERT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(receipts(), c.left);
        EXPECT_EQ(locations()["NORTH"], c.north);
        EXPECT_EQ(locations()["SOUTH"], c.south);
    }
}

TEST_F(LocationSplit, ReversedReceiptGivesEverythingBackAndLeavesOtherReceipts) {
    put_location("NORTH", 'P', "PO1", 10);
    put_location("SOUTH", 'R', "REQ1", 10);
    // Two lines of one receipt are split alike, 2 and 3, so their allocation keys differ in the
    // receipt line alone. This shows whether undoing one line leaves the other in place.
    for (const char* line : {"000001", "000002"}) {
        const std::string key = std::string("Q00042") + line;
        const child_result r = in_process(
            [key] { EXPECT_TRUE(poxloc_split('R', order_line(), key.c_str(), 5, "2", 2, false)); },
            "=2\nENTER\n=3\nF9\nF9\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
    }
    EXPECT_EQ(locations()["NORTH"], (location_amounts{4, 8, 0, 0}));
    poxloc_receipt_reverse(order_line(), receipt_record("000002"));
    poxloc_receipt_delete(order_line(), receipt_record("000002"));
    EXPECT_EQ(receipts(), (std::vector<allocation>{{rec_key("NORTH", 1), 2, 4}, {rec_key("SOUTH", 2), 3, 6}}));
    EXPECT_EQ(locations()["NORTH"], (location_amounts{2, 4, 0, 0}));
    EXPECT_EQ(locations()["SOUTH"], (location_amounts{3, 6, 0, 0}));
}

TEST_F(LocationSplit, PagesAddressAndPrint) {
    // Eleven locations over the screen's eight rows: two pages.
    for (int i = 1; i <= 11; ++i) {
        char code[12], doc[12];
        std::snprintf(code, sizeof code, "LOC%02d", i);
        // A document for each location keeps key 1 different; with a common one the eleven rows
        // would have the same key.
        std::snprintf(doc, sizeof doc, "REQ%02d", i);
        put_location(code, 'R', doc, 1);
    }
    polocs_row place{};
    field_set(place.location_code, "LOC02");
    field_set(place.address_1, "2 Harbour Lane");
    field_set(place.postcode, "HB2 2AA");
    put_row("po/polocs.m", place);
    // F7 on the first page and the second F6 on the last page each bring up a popup that ENTER
    // answers. DOWN moves to LOC02, the one location with an address, before F4. F10 prints and F1
    // leaves without a split.
    const child_result r = in_process(
        [] { EXPECT_FALSE(poxloc_split('R', order_line(), "Q00042000001", 11, "2", 2, false)); },
        "F7\nENTER\nDOWN\nF4\nENTER\nF6\nF6\nENTER\nF3\nF10\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "POPUP first_page")) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "POPUP last_page")) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "2 Harbour Lane")) << r.transcript;
    EXPECT_TRUE(shows(r.transcript, "LOC11")) << r.transcript;
    EXPECT_FALSE(shows(r.transcript, "UNUSED")) << r.transcript;
    // The print has to hold the first and the last location, so it covers the whole list and not
    // just the page on the screen.
    const std::string print = newest_spool_text();
    EXPECT_TRUE(shows(print, "LOC01")) << print;
    EXPECT_TRUE(shows(print, "LOC11")) << print;
    EXPECT_TRUE(shows(print, "Totals")) << print;
    EXPECT_TRUE(receipts().empty());
}

// With the allocation table held, its write fails. The single location needs no screen, so the
// script's ENTER is there for the error popup, and the received amounts must not have moved.
TEST_F(LocationSplit, AFailedWriteLeavesTheLocationsAsTheyWere) {
    put_location("DOCK", 'P', "PO1", 10);
    with_table_held("po/polocrec.m", [] {
        const child_result r = in_process(
            [] { EXPECT_FALSE(poxloc_split('R', order_line(), "Q00042000001", 4, "2", 2, false)); }, "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        // The text looked for ends after the table name because the popup goes on with the status
        // of the failed write.
        EXPECT_TRUE(shows(r.transcript, "POPUP loc_split_not_written (\"polocrec.m\"")) << r.transcript;
    });
    EXPECT_TRUE(receipts().empty());
    EXPECT_EQ(locations()["DOCK"], (location_amounts{0, 0, 0, 0}));
}

}  // namespace
