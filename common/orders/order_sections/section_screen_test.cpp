// The sections screen under the script driver on a temporary company: a
// new section is saved only with a promise date, which its lines then
// take; F1 saves nothing; a line of the section that vanished leaves every
// row as it was; with sections off no screen is shown.
#include "common/orders/order_sections/section_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/original_orders/original_orders_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/second_clerk.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;
using namespace original_orders_test;
using read_back::row_of;

const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

opdet_row line(const char* order, int number, const char* ship_date) {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    r.line_type[0] = 'P';
    field_set(r.warehouse, "W1");
    field_set(r.product, "BOLT");
    field_set(r.ship_date, ship_date);
    return r;
}

std::string line_key(const char* order, int number) {
    char b[16];
    std::snprintf(b, sizeof b, "%-10.10s%4d", order, number);
    return b;
}

std::string ship_date_of(const char* order, int number) {
    return std::string(field_text(row_of<opdet_row>(LINES, line_key(order, number)).ship_date));
}

opsect_row stored_section(const char* base, const char* code) {
    char k[24];
    std::snprintf(k, sizeof k, "%-10.10s%-10.10s", base, code);
    return row_of<opsect_row>(SECTIONS, k);
}

class SectionScreen : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {SECTIONS, ORIGINALS, LINES}) clear_table(t);
        set_projects({"DA0277", "DA0282"});
        // Lines 1 and 2 of ORD1 and line 1 of its derived order ORD1/1 in
        // section S1 (not on file yet); line 3 in no section.
        put_row(LINES, line("ORD1", 1, "01/03/27"));
        put_row(LINES, line("ORD1", 2, ""));
        put_row(LINES, line("ORD1/1", 1, ""));
        put_row(LINES, line("ORD1", 3, ""));
        put_row(ORIGINALS, link("ORD1", 1, "ORD1", 1, "S1"));
        put_row(ORIGINALS, link("ORD1", 2, "ORD1", 2, "S1"));
        put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 4, "S1"));
        put_row(ORIGINALS, link("ORD1", 3, "ORD1", 3));
    }
    void TearDown() override { set_projects({}); }
};

// Line 2 opens the new section: it starts without a promise date, which
// F9 asks for; the saved date goes to every line of the section.
TEST_F(SectionScreen, ANewSectionIsSavedWithItsPromiseDateForEveryLine) {
    const child_result r = in_process(
        [] {
            opdet_row own = line("ORD1", 2, "");
            EXPECT_EQ(sections_screen(FileOpen(OPSECT_FILE, 1), FileOpen(OPORIGX_FILE, 1), "S1",
                                      line_key("ORD1", 2).c_str(), own),
                      -1);
            EXPECT_EQ(std::string(field_text(own.ship_date)), "24/12/26") << "the caller's line takes the date";
        },
        "=Spring range\nF9\nENTER\n=24/12/26\nENTER\n=31/12/26\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM sections (op/sections)")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "lineno = \"2\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "KEYS \"F1 Leave  F9 Save\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP no_promise_date")) << r.transcript;
    const opsect_row s = stored_section("ORD1", "S1");
    EXPECT_EQ(std::string(field_text(s.description1)), "Spring range");
    EXPECT_EQ(std::string(field_text(s.promise_date)), "24/12/26");
    EXPECT_EQ(std::string(field_text(s.due_date)), "31/12/26");
    EXPECT_EQ(ship_date_of("ORD1", 1), "24/12/26");
    EXPECT_EQ(ship_date_of("ORD1/1", 1), "24/12/26") << "a derived order's line of the section";
    EXPECT_EQ(ship_date_of("ORD1", 2), "") << "the caller saves its own line";
    EXPECT_EQ(ship_date_of("ORD1", 3), "") << "a line in no section";
}

// A section on file is edited in place; a new one offers its line's ship
// date as the promise date; Enter on the last field neither saves nor
// leaves; F1 leaves the rows as they were.
TEST_F(SectionScreen, F1LeavesTheSectionAsItWas) {
    opsect_row s{};
    std::snprintf(s.base_order, sizeof s.base_order + 1, "%-10.10s", "ORD1");
    field_set(s.section_code, "S1");
    field_set(s.description1, "Old text");
    field_set(s.promise_date, "01/01/27");
    put_row(SECTIONS, s);
    const child_result r = in_process(
        [] {
            opdet_row own = line("ORD1", 1, "01/03/27");
            const int sh = FileOpen(OPSECT_FILE, 1), oh = FileOpen(OPORIGX_FILE, 1);
            EXPECT_EQ(sections_screen(sh, oh, "S1", line_key("ORD1", 1).c_str(), own), 0);
            EXPECT_EQ(sections_screen(sh, oh, "S2", line_key("ORD1", 1).c_str(), own), 0);
        },
        "=New text\nF1\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "description[1] = \"Old text\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "promise_date = \"01/03/27\"")) << "a new section's promise date:\n" << r.transcript;
    EXPECT_EQ(std::string(field_text(stored_section("ORD1", "S1").description1)), "Old text");
    EXPECT_EQ(std::string(field_text(stored_section("ORD1", "S2").section_code)), "") << "no section S2 written";
}

// A line of the section that has gone: "oo_gone", and neither the section
// nor the lines before it keep anything of the save.
TEST_F(SectionScreen, AVanishedLineLeavesEveryRowAsItWas) {
    put_row(ORIGINALS, link("ORD1/2", 1, "ORD1", 5, "S1"));
    // Told once the rows have gone back: a second clerk stores an order
    // while the first reads why.
    second_clerk other("t1", [] {
        ophead_row header{};
        field_set(header.order_number, "ORD9");
        return AWrite(FileOpen(OPHEAD_FILE, 2), &header, sizeof header, 0) >= 0;
    });
    const child_result r = in_process(
        [] {
            opdet_row own = line("ORD1", 2, "");
            EXPECT_EQ(sections_screen(FileOpen(OPSECT_FILE, 1), FileOpen(OPORIGX_FILE, 1), "S1",
                                      line_key("ORD1", 2).c_str(), own),
                      0);
            EXPECT_EQ(std::string(field_text(own.ship_date)), "");
        },
        "TAB\nTAB\nTAB\nTAB\n=24/12/26\nF9\nWAIT go\nENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(other.status(), 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP oo_gone")) << r.transcript;
    EXPECT_EQ(std::string(field_text(stored_section("ORD1", "S1").section_code)), "");
    EXPECT_EQ(ship_date_of("ORD1", 1), "01/03/27");
}

TEST_F(SectionScreen, NothingIsShownWithSectionsOff) {
    set_projects({});
    const child_result r = in_process([] {
        opdet_row own = line("ORD1", 1, "");
        EXPECT_EQ(sections_screen(FileOpen(OPSECT_FILE, 1), FileOpen(OPORIGX_FILE, 1), "S1",
                                  line_key("ORD1", 1).c_str(), own),
                  0);
        EXPECT_EQ(sect_comment_line_screen("ORD1", "S1"), 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM sections")) << r.transcript;
}

}  // namespace
