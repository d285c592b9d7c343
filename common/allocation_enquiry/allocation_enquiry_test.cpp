// The allocation enquiry and the batch allocation pop-up under scripts on
// a temporary company: paging, the two banks, erased layers, the sum of a
// line's allocations and the pop-up's release and allocation of the rest.
#include "common/allocation_enquiry/allocation_enquiry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/allocation/allocation.h"
#include "common/stock_record/stock_record.h"
#include "common/stock_settings/stock_settings.h"
#include "common/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/stock.h"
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

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void start() {
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
}

class AllocationEnquiry : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stalloc.m"}) clear_table(t);
        put_row("st/stock.m", product());
    }
};

TEST_F(AllocationEnquiry, PagesBanksAndErasedLayers) {
    for (int n = 1; n <= 7; ++n) {
        if (n != 6) layer(n, 10, 9);  // the layer of row 6 has been erased
        allocation(n, "S00000001  0001", n);
    }
    allocation(1, "S00000001  0002", 50);  // another line of the order
    const auto r = in_child(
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
    const auto r = in_child(
        [] {
            start();
            char project[ALLOC_PROJECT_SIZE] = "";
            batch_allocations_popup(product(), 12, "00000001", "0001", "", project);
        },
        // release with nothing allocated, allocate the line, again on the
        // full line, release everything, leave
        "F8\nENTER\nF9\nF9\nENTER\nF8\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP non_allocated")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP fully_allocated")) << r.transcript;
    EXPECT_DOUBLE_EQ(sum_allocations("S00000001  0001"), 0);
    const int h = dbi_open("st/stque.m", 0, 0, 0);
    stque_row q{};
    char key[40];
    std::snprintf(key, sizeof key, "%s", layer_key(2).c_str());
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &q, sizeof q), 0);
    dbi_close(h, 0);
    EXPECT_DOUBLE_EQ(q.free_quantity, 10);
}

}  // namespace
