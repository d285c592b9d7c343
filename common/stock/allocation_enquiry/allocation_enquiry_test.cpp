// The allocation enquiry and the batch allocation pop-up under scripts on
// a temporary company: paging, the two banks, erased layers, the sum of a
// line's allocations and the pop-up's release and allocation of the rest.
#include "common/screens/testing/same_process.h"
#include "common/stock/allocation_enquiry/allocation_enquiry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

constexpr const char* ITEM = "01WIDGET              ";

stock_row product() {
    stock_row r{};
    stock_record_clear(r);
    stock_row_key_set(r, std::string_view(ITEM, 22));
    field_set(r.number_of_dp, "0");
    field_set(r.unit_code, "EA");
    r.traceability[0] = 'N';
    return r;
}

std::string layer_key(int n) {
    char k[40];
    std::snprintf(k, sizeof k, "%s%06d", ITEM, n);
    return k;
}

void layer(int n, double quantity, double free) {
    stque_row q{};
    std::memcpy(&q, layer_key(n).data(), 28);
    q.quantity = quantity;
    q.free_quantity = free;
    char batch[16];
    std::snprintf(batch, sizeof batch, "B%02d", n);
    field_set(q.batch_number, batch);
    field_set(q.certificate, "C-1");
    q.unit_cost = 2.5;
    put_row("st/stque.m", q);
}

void allocation(int n, const char* ref, double qty) {
    stalloc_row a{};
    std::snprintf(reinterpret_cast<char*>(&a), 44, "%-28.28s%-15.15s", layer_key(n).c_str(), ref);
    a.alloc_qty = qty;
    put_row("st/stalloc.m", a);
}

// A despatch memo of qty from layer n to the order line (order number and
// line, 14 characters).
void despatched(int n, const char* order_line, double qty, int number) {
    opmem_row m{};
    std::memcpy(m.layer_key, layer_key(n).data(), 28);
    std::snprintf(m.memo_number, sizeof m.memo_number, "%06u", static_cast<unsigned>(number) % 1000000u);
    std::snprintf(m.document_number, sizeof m.document_number, "%-14.14s", order_line);
    m.quantity = qty;
    put_row("op/opmem.m", m);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void start() {
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
}

class AllocationEnquiry : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stalloc.m", "op/opmem.m"}) clear_table(t);
        put_row("st/stock.m", product());
    }
};

TEST_F(AllocationEnquiry, PagesBanksAndErasedLayers) {
    for (int n = 1; n <= 7; ++n) {
        if (n != 6) layer(n, 10, 9);  // the layer of row 6 has been erased
        allocation(n, "S00000001  0001", n);
    }
    allocation(1, "S00000001  0002", 50);  // another line of the order
    const auto r = in_process(
        [] {
            start();
            alloc_enquiry("00000001", 'A', "0001", product());
            EXPECT_EQ(gotkey, 1);
        },
        // next page, back, back again (the first page), the other bank,
        // a page past the end, leave
        "F6\nF7\nF7\nENTER\nRIGHT\nF6\nF6\nENTER\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string& t = r.transcript;
    EXPECT_TRUE(has(t, "POPUP first_page")) << t;
    EXPECT_TRUE(has(t, "POPUP no_pages")) << t;
    EXPECT_FALSE(has(t, "\"50")) << "another line's row shown:\n" << t;
    // Page 2 of bank 1: row 6, whose layer has gone, shows no batch.
    const size_t page2 = t.find("KEY F6");
    const std::string second = t.substr(page2, t.find("KEY F7") - page2);
    EXPECT_TRUE(has(second, "allocated[1] = \"6 ")) << second;
    EXPECT_FALSE(has(second, "batch[1]")) << second;
    EXPECT_TRUE(has(second, "batch[2] = \"B07\"")) << second;
    // Bank 2 shows the rows of page 1 with their costs.
    const size_t bank2 = t.find("FORM line_bank2");
    ASSERT_NE(bank2, std::string::npos) << t;
    EXPECT_TRUE(has(t.substr(bank2), "c_o_c[1] = \"C-1\"")) << t.substr(bank2);
    EXPECT_TRUE(has(t.substr(bank2), "allocated[5] = \"5")) << t.substr(bank2);
}

// The despatched view reads the despatch memos of the order (by order
// number and line), one line or the whole order, never another order's,
// under the heading of its mode; its rows are never allocations to act on.
TEST_F(AllocationEnquiry, TheDespatchedViewShowsTheMemosOfTheOrder) {
    layer(1, 10, 10);
    layer(2, 10, 10);
    despatched(1, "00000001  0001", 3, 999999);
    despatched(2, "00000001  0001", 4, 999999);
    despatched(1, "00000001  0002", 6, 999998);
    despatched(2, "00000002  0001", 70, 999998);  // another order
    struct view {
        const char* name;
        char mode;
        const char* line;
        const char* form;
        const char* head;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    const view views[] = {
        {"one line", 'D', "0001", "FORM line_bank1", "head1 = \"Despatched\"",
         {"allocated[1] = \"3 ", "batch[1] = \"B01\"", "allocated[2] = \"4 ", "batch[2] = \"B02\""},
         {"allocated[3]", "\"6 ", "\"70"}},
        {"whole order", 'D', "", "FORM order_bank1", "head1 = \"Despatched\"",
         {"allocated[1] = \"3 ", "allocated[2] = \"4 ", "allocated[3] = \"6 ", "lno[3] = \"0002\""},
         {"\"70"}},
        {"another letter: no heading", 'X', "0001", "FORM line_bank1", "head1 = \"\"", {"allocated[2] = \"4 "},
         {"\"6 "}},
    };
    for (const view& v : views) {
        SCOPED_TRACE(v.name);
        const auto r = in_process(
            [&] {
                start();
                alloc_enquiry("00000001", v.mode, v.line, product());
                EXPECT_EQ(gotkey, 1);
            },
            "F1\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        const std::string& t = r.transcript;
        EXPECT_TRUE(has(t, v.form)) << t;
        EXPECT_TRUE(has(t, v.head)) << t;
        EXPECT_FALSE(has(t, "F8")) << t;
        for (const std::string& s : v.shown) EXPECT_TRUE(has(t, s)) << s << "\n" << t;
        for (const std::string& s : v.hidden) EXPECT_FALSE(has(t, s)) << s << "\n" << t;
    }
}

// The heading of one line's allocations reads as the clerk's words: each
// label apart from the value before it, whether the line's product is
// traced by batch or by serial number.
TEST_F(AllocationEnquiry, TheHeadingKeepsItsLabelsApart) {
    for (const char traced : {'N', 'S'}) {
        SCOPED_TRACE(traced);
        stock_row item = product();
        item.traceability[0] = traced;
        put_row("st/stock.m", item);
        layer(1, 10, 9);
        allocation(1, "S00000001  0001", 2);
        const auto r = in_process(
            [&] {
                start();
                alloc_enquiry("00000001", 'A', "0001", item);
            },
            "SCREEN\nF1\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        const size_t shot = r.transcript.find("SCREEN 80x24");
        ASSERT_NE(shot, std::string::npos) << r.transcript;
        const std::string screen = r.transcript.substr(shot);
        EXPECT_TRUE(has(screen, "Warehouse 01 ")) << screen;
        EXPECT_TRUE(has(screen, " Product WIDGET ")) << screen;
        EXPECT_FALSE(has(screen, "01Product")) << screen;
    }
}

TEST_F(AllocationEnquiry, PaddedTextsCompareEqual) {
    EXPECT_EQ(fixed_text_differs("ABC\0\0\0", "ABC   ", 6), 0);
    EXPECT_EQ(fixed_text_differs("ABC", "ABC   ", 6), 0);
    EXPECT_EQ(fixed_text_differs("ABD   ", "ABC   ", 6), -1);
    EXPECT_EQ(fixed_text_differs("ABC  X", "ABC", 6), -1);
}

TEST_F(AllocationEnquiry, TheSumTakesTheWholeReferenceOnly) {
    allocation(1, "S00000001  1   ", 4);
    allocation(2, "S00000001  1   ", 2.5);
    allocation(1, "S00000001  10  ", 100);
    allocation(1, "S00000002  1   ", 1000);
    EXPECT_DOUBLE_EQ(sum_allocations("S00000001  1   "), 6.5);
    EXPECT_DOUBLE_EQ(sum_allocations("S00000001  10  "), 100);
    EXPECT_DOUBLE_EQ(sum_allocations("S00000003  1   "), 0);
}

TEST_F(AllocationEnquiry, ThePopUpReleasesAndAllocatesTheRest) {
    layer(1, 10, 10);
    layer(2, 10, 10);
    const auto r = in_process(
        [] {
            start();
            char project[ALLOC_PROJECT_SIZE] = "";
            batch_allocations_popup(product(), 12, "00000001", "0001", "", project);
        },
        // release with nothing allocated, allocate the line, again on the
        // full line, release everything, leave
        "F8\nENTER\nF9\nF9\nENTER\nF8\nSCREEN\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP non_allocated")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP fully_allocated")) << r.transcript;
    EXPECT_DOUBLE_EQ(sum_allocations("S00000001  0001"), 0);
    // After the release the screen shows the line with nothing allocated,
    // not the rows it held before.
    const size_t shot = r.transcript.find("SCREEN 80x24");
    ASSERT_NE(shot, std::string::npos) << r.transcript;
    const std::string released = r.transcript.substr(shot);
    EXPECT_FALSE(has(released, "0001 01 WIDGET")) << released;
    EXPECT_FALSE(has(released, "B01")) << released;
    const int h = dbi_open("st/stque.m", 0, 0, 0);
    stque_row q{};
    char key[40];
    std::snprintf(key, sizeof key, "%s", layer_key(2).c_str());
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &q, sizeof q), 0);
    dbi_close(h, 0);
    EXPECT_DOUBLE_EQ(q.free_quantity, 10);
}

// Each release or allocation the clerk makes is stored before the screen
// waits for him again; a key that changes nothing stores nothing.
TEST_F(AllocationEnquiry, ThePopUpStoresEachChoiceBeforeShowingItAgain) {
    layer(1, 10, 10);
    struct seen {
        int stores = 0;
        std::vector<double> held;  // the line's allocations at each store
    } s;
    const batch_choice_store choices{[](void* data) {
                                         auto& v = *static_cast<seen*>(data);
                                         ++v.stores;
                                         v.held.push_back(sum_allocations("S00000001  0001"));
                                         return true;
                                     },
                                     &s};
    const auto r = in_process(
        [&] {
            start();
            char project[ALLOC_PROJECT_SIZE] = "";
            batch_allocations_popup(product(), 4, "00000001", "0001", "", project, choices);
        },
        // allocate the line, again on the full line, release it, again with
        // nothing allocated, leave
        "F9\nF9\nENTER\nF8\nF8\nENTER\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(s.stores, 2) << r.transcript;
    EXPECT_EQ(s.held, (std::vector<double>{4, 0}));
}

}  // namespace
