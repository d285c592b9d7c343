// Delivery locations and the location rows of requisitions and orders, on
// the temporary company's tables.
#include "purchasing/order_locations/order_locations.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "tables/extensions_purchasing.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_order_locations.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

using namespace common_test;

// Called while the program's globals are set up, so the temporary company is asked for before a
// test body runs.
TempCompanyEnvironment* const company = temp_company();

// Rows go in by put_row and not by po_location_write, so the read and browse tests do not depend
// on the writer and no row is left held.
void put_location(const char* code, const char* description, const char* address) {
    polocs_row r{};
    field_set(r.location_code, code);
    field_set(r.location_desc, description);
    field_set(r.address_1, address);
    field_set(r.cost_centre, "CC1");
    put_row("po/polocs.m", r);
}

void put_order_line(const char* order, int n, double qty, double cost) {
    podet_row l{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, n);
    // Copies 14 characters at once: ten of order number and the four of the line number that
    // follow it in the record.
    std::memcpy(l.order_no, key, 14);
    field_set(l.line_type, "P");
    l.tran_order_qty = qty;
    l.tran_exp_fcost = cost;
    put_row("po/podet.m", l);
}

// Writes the header and its extension under the same padded number, because poreq_loc_rebuild
// reads the two together and takes the location from the extension.
void put_requisition(const char* number, const char* location, const char* consolidated) {
    poreq_row r{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    field_set(r.requisition_number, key);
    r.current_status = '5';
    put_row("po/poreq.m", r);
    poreqx1_row x{};
    field_set(x.base_key, key);
    field_set(x.consolidated, consolidated);
    field_set(x.location, location);
    put_row("po/poreqx1.m", x);
}

void put_requisition_line(const char* number, int n, const char* type, double qty, double cost) {
    poreqd_row l{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", number, n);
    std::memcpy(l.requisition_number, key, 10);
    std::memcpy(l.line_number, key + 10, 4);
    field_set(l.line_type, type);
    l.quantity = qty;
    l.unit_cost = cost;
    put_row("po/poreqd.m", l);
}

// Every location row, in key 1 order.
std::vector<polocros_row> rows() {
    std::vector<polocros_row> out;
    const int h = dbi_open("po/polocros.m", 0, 0, 0);
    if (h < 0) return out;
    polocros_row r{};
    while (dbi_read(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0) out.push_back(r);
    dbi_close(h, 0);
    return out;
}

// A line key "%-10.10s%4d", with a kind in front when given.
std::string line_key(const char* document, int n, char kind = 0) {
    // With a kind in front the result is a key 1 of 15 characters; without it, the 14-character
    // line key that poreq_loc_update takes.
    char k[32];
    std::snprintf(k, sizeof k, "%-10.10s%4d", document, n);
    return kind ? std::string(1, kind) + k : std::string(k);
}

// Reads across neighbouring fields from kind on: 1 for the kind, 10 for the document number and 4
// for its line. key2 does the same from order_no with 10, 4 and 10 for the location.
std::string key1(const polocros_row& r) { return std::string(&r.kind, 15); }
std::string key2(const polocros_row& r) { return std::string(r.order_no, 24); }

class OrderLocations : public ::testing::Test {
protected:
    void SetUp() override {
        install_projects({"DA0361"});
        // Each test starts from empty tables; the exact row counts checked below depend on it.
        for (const char* t : {"po/polocros.m", "po/podet.m", "po/poreq.m", "po/poreqd.m", "po/poreqx1.m",
                              "po/polocs.m"})
            clear_table(t);
    }
};

TEST_F(OrderLocations, ReadAnswersOnlyForARowRead) {
    put_location("DOCK1", "Loading dock", "1 Quay Street");
    EXPECT_EQ(po_location_read(1, "DOCK1"), 1);
    EXPECT_EQ(po_location_read(1, "DOCK2"), 0);
    EXPECT_EQ(po_location_read(1, "   "), 0);
    polocs_row row{};
    EXPECT_EQ(po_location_fetch(1, "DOCK1", row), 1);
    EXPECT_EQ(std::string(field_text(row.address_1)), "1 Quay Street");
    EXPECT_EQ(po_location_fetch(1, "DOCK2", row), 0);
    // The same row held DOCK1 a moment ago, so this shows that a failed fetch clears it.
    EXPECT_EQ(std::string(field_text(row.location_code)), "");
    // A table that cannot be read is no location either.
    with_table_held("po/polocs.m", [] {
        EXPECT_EQ(po_location_read(1, "DOCK1"), 0);
        EXPECT_LT(errcode, 0);
        // Both a held table and an absent code answer 0; only errcode tells them apart.
        EXPECT_NE(errcode, MISSING);
    });
}

TEST_F(OrderLocations, WriteReadsTheRowBackHeldAndLockedShowsAnotherHolder) {
    polocs_row row{};
    field_set(row.location_code, "STORE");
    field_set(row.location_desc, "Main store");
    po_location_context ctx;
    ctx.slot = 2;
    ASSERT_EQ(po_location_write(ctx, row), 1);
    EXPECT_EQ(std::string(ctx.code), "STORE     ");
    // The write left the row locked through slot 2. It is released here so that the later checks
    // see only the locks they set up themselves.
    FileUnlock(POLOCS_FILE, 2);
    po_location_context again;
    EXPECT_EQ(po_location_write(again, row), 0);
    EXPECT_EQ(errcode, DUPLICATE);
    // The failed duplicate write must leave the context's code empty, which is how it began.
    EXPECT_EQ(std::string(again.code), "");
    EXPECT_EQ(po_location_locked(1, "STORE"), 0);
    with_row_locked("po/polocs.m", "STORE", [] { EXPECT_EQ(po_location_locked(1, "STORE"), 1); });
    // Asking released the row again: another process may take it.
    with_row_locked("po/polocs.m", "STORE", [] {});
}

TEST_F(OrderLocations, BrowseLeavesOutTheGivenCode) {
    put_location("ALPHA", "First", "1 A Road");
    put_location("BETA", "Second", "2 B Road");
    put_location("GAMMA", "Third", "3 C Road");
    const child_result r = in_process(
        [] {
            char code[11] = "";
            EXPECT_EQ(po_browse_locations(code, "BETA"), 1);
            EXPECT_EQ(std::string(code), "GAMMA     ");
            char kept[11] = "ALPHA";
            EXPECT_EQ(po_browse_locations(kept, ""), 0);
            EXPECT_EQ(std::string(kept), "ALPHA");
        },
        "DOWN\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t first = r.transcript.find("BROWSE");
    ASSERT_NE(first, std::string::npos) << r.transcript;
    const size_t second = r.transcript.find("BROWSE", first + 1);
    // Cuts the transcript at the second browse, so BETA's absence is checked in the first one
    // alone.
    const std::string leaving_out = r.transcript.substr(first, second - first);
    EXPECT_EQ(leaving_out.find("BETA"), std::string::npos) << r.transcript;
    EXPECT_NE(leaving_out.find("GAMMA"), std::string::npos);
    EXPECT_NE(leaving_out.find("1 A Road"), std::string::npos);
    // BETA shows again in the second browse: a code left out once does not carry over to the next
    // call.
    EXPECT_NE(r.transcript.substr(second).find("BETA"), std::string::npos) << r.transcript;
}

TEST_F(OrderLocations, MissingCodeIsToldUnderTheLocationTexts) {
    const child_result r = in_process([] { po_location_missing("NOWHERE"); }, "ENTER\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP loc_code_not_found (\"NOWHERE\")"), std::string::npos) << r.transcript;
    // The full sentence proves that the text was looked up under the location section, not just
    // that the right message name was used.
    EXPECT_NE(r.transcript.find("Delivery location NOWHERE does not exist"), std::string::npos);
}

TEST_F(OrderLocations, OrderRebuildWritesOneRowPerLineAndKeepsRequisitionRows) {
    // Quantities 2, 4 and 6 at a cost of 1.5 give values 3, 6 and 9, which is the 3 * n checked
    // below.
    for (int n = 1; n <= 3; ++n) put_order_line("PO1", n, 2 * n, 1.5);
    put_order_line("PO2", 1, 1, 1);
    put_requisition("R1", "DOCK", " ");
    put_requisition_line("R1", 1, "P", 4, 2);
    ASSERT_EQ(poreq_loc_rebuild("R1"), 1);
    ASSERT_EQ(poreq_loc_update(line_key("R1", 1).c_str(), line_key("PO1", 1).c_str()), 1);
    ASSERT_EQ(poloc_order_rebuild("PO2", "YARD"), 1);

    EXPECT_EQ(poloc_order_rebuild("PO1", "DOCK"), 3);
    EXPECT_EQ(poloc_order_rebuild("PO1", "STORE"), 3);  // again: the rows replaced
    const auto all = rows();
    // Three rows of PO1, one of PO2 and the requisition's one.
    ASSERT_EQ(all.size(), 5u);
    int of_po1 = 0;
    for (const auto& r : all) {
        if (r.kind != 'P' || std::string(r.order_no, 10) != "PO1       ") continue;
        ++of_po1;
        const int n = std::atoi(std::string(r.order_line, 4).c_str());
        EXPECT_EQ(std::string(r.doc_number, 10), std::string(r.order_no, 10));
        EXPECT_EQ(std::string(r.doc_line, 4), std::string(r.order_line, 4));
        EXPECT_EQ(std::string(field_text(r.location)), "STORE     ");
        EXPECT_DOUBLE_EQ(r.ordered_qty, 2 * n);
        EXPECT_DOUBLE_EQ(r.ordered_value, 3 * n);
        EXPECT_DOUBLE_EQ(r.received_qty, 0);
    }
    EXPECT_EQ(of_po1, 3);
    // The requisition's row, now naming the order's first line, is kept.
    EXPECT_EQ(key1(all[4]), line_key("R1", 1, 'R'));
    EXPECT_EQ(key2(all[4]), line_key("PO1", 1) + "DOCK      ");

    EXPECT_EQ(poloc_order_delete("PO1"), 3);
    const auto left = rows();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].kind, 'P');
    EXPECT_EQ(std::string(left[0].order_no, 3), "PO2");
    EXPECT_EQ(left[1].kind, 'R');
}

TEST_F(OrderLocations, RequisitionRowsLeaveOutDescriptionLines) {
    put_requisition("R2", "DOCK", " ");
    put_requisition_line("R2", 1, "P", 3, 2.5);
    put_requisition_line("R2", 2, "d ", 0, 0);
    put_requisition_line("R2", 3, "S", 1, 10);
    put_requisition("R3", "DOCK", " ");
    put_requisition_line("R3", 1, "dd", 0, 0);
    put_requisition_line("R3", 2, "dx", 0, 0);
    EXPECT_EQ(poreq_loc_rebuild("R2"), 1);
    EXPECT_EQ(poreq_loc_rebuild("R3"), 1);
    EXPECT_EQ(poreq_loc_rebuild("R2"), 1);  // again: no row twice
    auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(key1(all[0]), line_key("R2", 1, 'R'));
    // No order has been given yet, so the order part of key 2 is 14 blanks.
    EXPECT_EQ(key2(all[0]), std::string(14, ' ') + "DOCK      ");
    EXPECT_DOUBLE_EQ(all[0].ordered_qty, 3);
    EXPECT_DOUBLE_EQ(all[0].ordered_value, 7.5);
    EXPECT_EQ(key1(all[1]), line_key("R2", 3, 'R'));
    EXPECT_EQ(poreq_loc_rebuild("NOREQ"), 0);
    EXPECT_EQ(poreq_loc_delete("R2"), 2);
    EXPECT_TRUE(rows().empty());
    // The rows were just deleted, so the update finds nothing to rewrite and answers 0.
    EXPECT_EQ(poreq_loc_update(line_key("R2", 1).c_str(), line_key("PO9", 1).c_str()), 0);  // no row any more
}

TEST_F(OrderLocations, ConsolidatedRequisitionOfAnOrder) {
    struct {
        const char* mark;
        bool order_row_first;
        // Only a lower-case "c" counts as consolidated. The last case has the mark too but expects
        // 0, because an order row comes first.
        int expected;
    } cases[] = {{"c", false, 1}, {"C", false, 0}, {" ", false, 0}, {"c", true, 0}};
    for (const auto& c : cases) {
        // The cases reuse R4 and PO4, so rows of the previous round must go before the next one.
        for (const char* t : {"po/polocros.m", "po/poreq.m", "po/poreqx1.m", "po/poreqd.m", "po/podet.m"})
            clear_table(t);
        put_requisition("R4", "DOCK", c.mark);
        put_requisition_line("R4", 1, "P", 1, 1);
        ASSERT_EQ(poreq_loc_rebuild("R4"), 1);
        ASSERT_EQ(poreq_loc_update(line_key("R4", 1).c_str(), line_key("PO4", 1).c_str()), 1);
        if (c.order_row_first) {
            // "AAA" sorts before "DOCK" under the same order line, so the first row by key 2 is
            // the order's own and the requisition's mark is not reached.
            put_order_line("PO4", 1, 1, 1);
            // The order's own row sorts first under the same order line
            // when its location is lower.
            ASSERT_EQ(poloc_order_rebuild("PO4", "AAA"), 1);
        }
        EXPECT_EQ(poloc_req_consolidated("PO4"), c.expected) << c.mark << c.order_row_first;
    }
    EXPECT_EQ(poloc_req_consolidated("PO5"), 0);
}

TEST_F(OrderLocations, HeldRequisitionRowIsWaitedForAndGivenUpWithoutAClerk) {
    put_requisition("R5", "DOCK", " ");
    put_requisition_line("R5", 1, "P", 1, 1);
    ASSERT_EQ(poreq_loc_rebuild("R5"), 1);
    with_row_locked("po/polocros.m", line_key("R5", 1, 'R').c_str(), [] {
        // No clerk is present in this run, so the wait ends by its own bound and not by a key; the
        // test takes as long as that wait.
        EXPECT_EQ(poreq_loc_update(line_key("R5", 1).c_str(), line_key("PO5", 1).c_str()), 0);
        // The status has to survive the unlock that poreq_loc_update does on its way out.
        EXPECT_EQ(errcode, LOCKED);
    });
    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    // The row given up on is unchanged: its order part is still blank and its location is kept.
    EXPECT_EQ(key2(all[0]), std::string(14, ' ') + "DOCK      ");
}

}  // namespace
