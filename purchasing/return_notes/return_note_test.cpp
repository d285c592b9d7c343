// The supplier return note of a receipt on the temporary company: what
// it prints of the returned lines, its total, and its pages, read back
// from the spool.
#include "purchasing/return_notes/return_note.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "tables/common_browses.h"
#include "tables/goods_receipt.h"
#include "tables/purchase_orders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ReturnNote : public ::testing::Test {
protected:
    void SetUp() override {
        install_projects({"DA0615"});
        for (const char* t : {"po/porecp2.m", "po/pohead.m", "po/podet.m", "pl/plsupp.m"}) clear_table(t);
        set_key("POPRTPRICE", "YES");
        set_key("STVALDEC", "2");
        set_key("LOCALDEC", "2");
        set_key("STQTYDEC", "0");
        plsupp_row s{};
        field_set(s.supplier, "S1");
        field_set(s.name, "Supplier one");
        put_row("pl/plsupp.m", s);
        pohead_row h{};
        field_set(h.order_no, "000125");
        field_set(h.supplier_no, "S1");
        put_row("po/pohead.m", h);
    }

    // Receipt line seq of Q00042: received, returned at cost; its type.
    static void line(int seq, double received, double returned, double cost = 5, const char* type = "",
                     const char* unit = "EACH", const char* text = "Broken in transit") {
        porecp2_row r{};
        char key[16];
        std::snprintf(key, sizeof key, "Q00042%06d", seq);
        field_set(r.grn_key, key);
        char po[16];
        std::snprintf(po, sizeof po, "%-10.10s%4d", "000125", seq);
        field_set(r.po_line_key, po);
        field_set(r.supp_no, "S1");
        char stock[32];
        std::snprintf(stock, sizeof stock, "01P%-19d", seq);
        field_set(r.stock_key, stock);
        field_set(r.unit_code, unit);
        field_set(r.level_of_detail, type);
        field_set(r.return_text_1, text);
        r.qty_received = received;
        r.qty_returned = returned;
        r.foreign_cost = r.local_cost = cost;
        put_row("po/porecp2.m", r);
    }

    static int print(std::string& note) {
        const std::string before = newest_spool_text();
        // The child ends with the number of pages as its status.
        const child_result r = in_child([] { finish(poret_print_note("Q00042")); });
        note = newest_spool_text();
        if (note == before) note.clear();
        return r.status;
    }
};

TEST_F(ReturnNote, AReceiptWithoutReturnsPrintsNothing) {
    line(1, 10, 0);
    std::string note;
    EXPECT_EQ(print(note), 0);
    EXPECT_TRUE(note.empty()) << note;
}

TEST_F(ReturnNote, TheTotalIsPrintedWrongOrNotAtAllByTheLines) {
    struct total_case {
        const char* name;
        const char* unit;
        const char* type;
        const char* price_key;
        bool total, wrong;
    };
    const std::vector<total_case> cases = {
        {"priced", "EACH", "", "YES", true, false},
        {"unpriced_unit", "*EACH", "", "YES", true, true},
        {"to_be_advised", "EACH", "T", "YES", false, false},
    };
    for (const total_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set_key("POPRTPRICE", c.price_key);
        line(1, 10, 2, 5);
        line(2, 10, 1, 3, c.type, c.unit);
        std::string note;
        EXPECT_EQ(print(note), 1);
        // Two copies of one page each.
        EXPECT_EQ(count_of(note, "Supplier return note"), 2u) << note;
        EXPECT_EQ(count_of(note, "Broken in transit"), 4u) << note;
        EXPECT_EQ(count_of(note, "Total wrong"), c.wrong ? 2u : 0u) << note;
        const std::string total = c.wrong ? "10.00" : "13.00";
        EXPECT_EQ(note.find(total) != std::string::npos, c.total) << note;
        if (std::string(c.type) == "T") { EXPECT_NE(note.find("To be advised"), std::string::npos) << note; }
    }
}

TEST_F(ReturnNote, ALineThatDoesNotFitStartsTheNextPageWhole) {
    // Nine lines of three rows fill the room a page has for lines: the
    // tenth goes whole to page 2.
    for (int seq = 1; seq <= 12; ++seq) line(seq, 10, 1, 5, "", "EACH", "");
    std::string note;
    EXPECT_EQ(print(note), 2) << note;
    EXPECT_EQ(count_of(note, "Continued"), 2u) << note;
    const size_t page2 = note.find("Page 2");
    ASSERT_NE(page2, std::string::npos) << note;
    const size_t copy2 = note.find("Supplier return note (copy)");
    ASSERT_NE(copy2, std::string::npos) << note;
    const std::string first_page = note.substr(0, page2);
    const std::string second_page = note.substr(page2, copy2 - page2);
    EXPECT_EQ(count_of(first_page, "000125"), 9u) << note;
    EXPECT_EQ(count_of(first_page, "Received"), 9u) << note;
    EXPECT_EQ(count_of(second_page, "000125"), 3u) << note;
    EXPECT_EQ(count_of(second_page, "Received"), 3u) << note;
}

}  // namespace
