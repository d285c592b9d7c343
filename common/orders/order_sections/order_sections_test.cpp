// Order sections on a temporary company: the code picture and its
// numbering, the next code of an order (never onto an existing section),
// the completion check, the status from the lines, and the removal of a
// section; with the switches off nothing is read or written.
#include "common/orders/order_sections/order_sections.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/original_orders/original_orders.h"
#include "common/orders/original_orders/original_orders_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;
using namespace original_orders_test;

// Set up during static initialisation, so one temporary company serves all the cases; SetUp
// empties the tables between them.
const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Pads base and code to ten characters, as in a section key. The description starts with "Section
// ", which lets a test tell that a row is still the one it put there.
opsect_row section(const char* base, const char* code, const char* status = " ") {
    opsect_row r{};
    std::snprintf(r.base_order, sizeof r.base_order + 1, "%-10.10s", base);
    std::snprintf(r.section_code, sizeof r.section_code, "%-10.10s", code);
    field_set(r.status, status);
    field_set(r.description1, std::string("Section ") + code);
    return r;
}

// The key is the order padded to ten and the number in four places: "ORD1" and 3 give "ORD1
// 3", the form the queries below pass as literals. A comment line (type 'C') gets no product.
opdet_row line(const char* order, int number, char type, double ordered, double allocated, char state = ' ') {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    r.line_type[0] = type;
    field_set(r.warehouse, "W1");
    field_set(r.product, type == 'C' ? "" : "BOLT");
    r.line_state[0] = state;
    r.ordered_qty = ordered;
    r.allocated_qty = allocated;
    return r;
}


// The first ten characters of the section key are the base order and the rest is the code, so a
// line in no section gives an empty string.
std::string code_of(const oporigx_row& r) { return std::string(rtrim(field_text(r.section_key).substr(10))); }

// Each case starts from empty section, original-order and line tables with the switches on, and
// TearDown clears the switches so that no later suite inherits them.
class OrderSections : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table(SECTIONS);
        clear_table(ORIGINALS);
        clear_table(LINES);
        // DA0277 is the switch that order sections ask for; SwitchOffReadsAndWritesNothing sets
        // the list again without it.
        set_projects({"DA0277", "DA0282"});
        set_key("OPSECFIRST", "S1");
    }
    void TearDown() override { set_projects({}); }
};

TEST_F(OrderSections, CodesStepByThePicture) {
    struct step_case {
        const char* picture;
        const char* code;
        const char* next;
    };
    // A carry runs from right to left: in AZ99 both digits wrap to 0, Z wraps to A and the first A
    // becomes B, giving BA00. It passes over the hyphen unchanged (B1-99 to B2-00), and lower case
    // stays lower (az to ba). A blank place takes the first value of its kind and stops the carry,
    // so "A 99" gives AA00 and two blanks under A9 give " 0".
    const std::vector<step_case> cases = {
        {"AA99", "AA09", "AA10"}, {"AA99", "AZ99", "BA00"}, {"AA99", "A 99", "AA00"}, {"AA99", "ZZ99", "AA00"},
        {"A9-99", "B1-99", "B2-00"}, {"A9-99", "Z9-99", "A0-00"}, {"AA", "ab", "ac"}, {"AA", "az", "ba"},
        {"99", "09", "10"}, {"A9", "  ", " 0"},
    };
    for (const auto& c : cases) {
        char code[SECT_CODE_SIZE] = {};
        std::snprintf(code, sizeof code, "%s", c.code);
        sect_code_increment(c.picture, "A9", code);
        EXPECT_STREQ(code, c.next) << c.picture << " " << c.code;
    }
}

TEST_F(OrderSections, CodesMatchThePicture) {
    struct match_case {
        const char* picture;
        const char* code;
        int result;
    };
    // A blank fits a letter or digit place, so AB and even an empty code pass AA99, and blanks
    // after the picture's end do not count. A literal must stand as written: "B1/99" fails A9-99,
    // and so does a blank code, for want of the hyphen. An empty or blank picture matches nothing
    // here.
    const std::vector<match_case> cases = {
        {"AA99", "AB12      ", -1}, {"AA99", "A112", 0},   {"AA99", "AB1X", 0},  {"A9-99", "B1-99", -1},
        {"A9-99", "B1/99", 0},      {"AA99", "    ", -1},  {"AA99", "", -1},     {"", "", 0},
        {"    ", "   ", 0},         {"A9-99", "    ", 0},  {"AA99", "AB", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sect_code_match(c.picture, "A9", c.code), c.result) << "'" << c.picture << "' '" << c.code << "'";
}

TEST_F(OrderSections, NextCodeStartsAtTheFirstAndNeverLandsOnATakenCode) {
    // Put in against code order, so that ZZ99 as the last code can come only from the order of the
    // codes and not from that of insertion.
    put_row(SECTIONS, section("ORD7", "ZZ99"));
    put_row(SECTIONS, section("ORD7", "AA00"));
    const child_result r = in_process(
        [] {
            const int sh = FileOpen(OPSECT_FILE, 1);
            char code[SECT_CODE_SIZE] = {};
            sect_last_code(sh, "ORD1", code);
            EXPECT_STREQ(code, "          ");
            // ORD1/2 is reduced to its base ORD1, which has no section, so the first code is given
            // unstepped.
            EXPECT_EQ(sect_next_code(sh, "ORD1/2", "AA99", "A9", "S1        ", code), -1);
            EXPECT_STREQ(code, "S1        ");
            sect_last_code(sh, "ORD7/1", code);
            EXPECT_STREQ(code, "ZZ99      ");
            // ZZ99 wraps to AA00, which is taken.
            EXPECT_EQ(sect_next_code(sh, "ORD7", "AA99", "A9", "S1", code), 0);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.transcript, "POPUP os_section_exists")) << r.transcript;
    // Both rows still carry their own descriptions: the refused code neither added a row nor wrote
    // over AA00.
    const auto rows = rows_of<opsect_row>(SECTIONS);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& s : rows) EXPECT_EQ(std::string(field_text(s.description1)).substr(0, 8), "Section ");
}

TEST_F(OrderSections, CompletionCheckFollowsTheAllocations) {
    put_row(SECTIONS, section("ORD1", "S1", "B"));
    put_row(SECTIONS, section("ORD1", "S2", "B"));
    put_row(ORIGINALS, link("ORD1", 1, "ORD1", 1, "S1"));
    put_row(ORIGINALS, link("ORD1/1", 2, "ORD1", 2, "S1"));
    put_row(ORIGINALS, link("ORD1", 3, "ORD1", 3, "S1"));
    put_row(ORIGINALS, link("ORD1", 4, "ORD1", 4, "S2"));
    put_row(LINES, line("ORD1", 1, 'P', 5, 5));
    put_row(LINES, line("ORD1/1", 2, 'P', 2.5, 2.5));
    put_row(LINES, line("ORD1", 3, 'C', 0, 0));
    // S2 is short by 0.01 (4.99 of 5), enough to keep it incomplete; in S1 the two product lines
    // are allocated in full and the comment line is not weighed.
    put_row(LINES, line("ORD1", 4, 'P', 5, 4.99));
    const child_result r = in_process(
        [] {
            const int oh = FileOpen(OPORIGX_FILE, 1);
            EXPECT_EQ(oo_section_check(oh, sect_key("ORD1", "S1").c_str()), -1);
            EXPECT_EQ(oo_section_check(oh, sect_key("ORD1", "S2").c_str()), 0);
            // No line lies in S9, which answers 0 like a short section but also shows os_gone.
            EXPECT_EQ(oo_section_check(oh, sect_key("ORD1", "S9").c_str()), 0);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.transcript, "POPUP os_gone")) << r.transcript;
    const auto rows = rows_of<opsect_row>(SECTIONS);
    ASSERT_EQ(rows.size(), 2u);
    // The check writes as well as answers: S1 goes from B to A, while S2 keeps its B.
    EXPECT_EQ(std::string(field_text(rows[0].status)), "A");
    EXPECT_EQ(std::string(field_text(rows[1].status)), "B");
}

TEST_F(OrderSections, StatusFollowsTheLastBackOrderedOrDespatchedLine) {
    put_row(SECTIONS, section("ORD1", "S1"));
    put_row(ORIGINALS, link("ORD1", 1, "ORD1", 1, "S1"));
    put_row(ORIGINALS, link("ORD1", 2, "ORD1", 2, "S1"));
    put_row(LINES, line("ORD1", 1, 'P', 5, 5, 'D'));
    put_row(LINES, line("ORD1", 2, 'P', 5, 0, 'B'));
    const child_result r = in_process([] {
        sect_status_refresh(FileOpen(OPORIGX_FILE, 1), FileOpen(OPSECT_FILE, 1), sect_key("ORD1", "S1").c_str(), 0);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::string(field_text(rows_of<opsect_row>(SECTIONS)[0].status)), "B");
}

TEST_F(OrderSections, RemovingASectionLeavesItsLinesInNone) {
    put_row(SECTIONS, section("ORD1", "S1"));
    put_row(SECTIONS, section("ORD1", "S2"));
    put_row(ORIGINALS, link("ORD1", 1, "ORD1", 1, "S1"));
    put_row(ORIGINALS, link("ORD1/1", 2, "ORD1", 2, "S1"));
    put_row(ORIGINALS, link("ORD1", 3, "ORD1", 3, "S2"));
    const child_result r = in_process([] {
        const opdet_row l = line("ORD1/1", 2, 'P', 1, 1);
        EXPECT_EQ(sect_remove(FileOpen(OPSECT_FILE, 1), FileOpen(OPORIGX_FILE, 1), "S1", "ORD1/1", l), -1);
    });
    EXPECT_EQ(r.status, 0);
    const auto sections = rows_of<opsect_row>(SECTIONS);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(std::string(rtrim(field_text(sections[0].section_code))), "S2");
    const auto links = rows_of<oporigx_row>(ORIGINALS);
    ASSERT_EQ(links.size(), 3u);
    for (const auto& l : links) {
        const std::string key(rtrim(field_text(l.line_key)));
        EXPECT_EQ(code_of(l), key == "ORD1         3" ? "S2" : "") << key;
        // Only the code part of the key is blanked; the base order stays, so the records are still
        // found under their order.
        EXPECT_EQ(std::string(field_text(l.section_key)).substr(0, 10), "ORD1      ");
    }
}

TEST_F(OrderSections, RemovingTheSectionOfALineWithoutARecordEndsTheProgram) {
    put_row(SECTIONS, section("ORD1", "S1"));
    // Run through in_child because the routine ends the program at the missing record, which must
    // not end the test run.
    const child_result r = in_child([] {
        sect_remove(FileOpen(OPSECT_FILE, 1), FileOpen(OPORIGX_FILE, 1), "S1", "ORD1", line("ORD1", 5, 'P', 1, 1));
    });
    EXPECT_NE(r.status, 0);
    // The erased row is back: the program ended before the transaction was committed.
    EXPECT_EQ(rows_of<opsect_row>(SECTIONS).size(), 1u);
}

TEST_F(OrderSections, QueriesOfALinesSection) {
    put_row(SECTIONS, section("ORD1", "S1"));
    put_row(SECTIONS, section("ORD1", "S2"));
    put_row(ORIGINALS, link("ORD1/1", 2, "ORD1", 2, "S1"));
    // This line has a record but a blank code, the second way for sect_key_of_line to answer 0.
    put_row(ORIGINALS, link("ORD1", 3, "ORD1", 3, ""));
    const child_result r = in_process([] {
        const int oh = FileOpen(OPORIGX_FILE, 1);
        const int sh = FileOpen(OPSECT_FILE, 1);
        char key[32] = {};
        EXPECT_EQ(sect_key_of_line(oh, "ORD1/1       2", key), -1);
        EXPECT_STREQ(key, "ORD1      S1        ");
        EXPECT_EQ(sect_key_of_line(oh, "ORD1         3", key), 0);
        EXPECT_EQ(sect_of_original_line(oh, "ORD1         2", key), -1);
        char code[SECT_CODE_SIZE] = "S2";
        // The order of these two calls matters: the first finds S1 against S2 and copies S1 into
        // code, so the second compares S1 with S1 and answers 0.
        EXPECT_EQ(oo_section_differs(code, oh, "ORD1/1       2", 1), -1);
        EXPECT_STREQ(code, "S1        ");
        EXPECT_EQ(oo_section_differs(code, oh, "ORD1/1       2", 0), 0);
        char first[16] = {};
        // The first record of S1 belongs to ORD1/1, not to the base order itself, hence -1 and
        // that line's key.
        EXPECT_EQ(sect_original_order(oh, "S1", "ORD1", first), -1);
        EXPECT_STREQ(first, "ORD1/1       2");
        EXPECT_EQ(sect_count_for_line(oh, sh, "ORD1         3"), 2);
        EXPECT_EQ(sect_exists(sh, "S2", "ORD1/4"), -1);
        EXPECT_EQ(sect_exists(sh, "S3", "ORD1"), 0);
        // A blank code counts as existing, so a caller can accept "no section" without a test of
        // its own.
        EXPECT_EQ(sect_exists(sh, "", "ORD1"), -1);
        // Filled with "x" so that the failed read for S9 can be seen to leave the buffers alone.
        char c[SECT_CODE_SIZE] = "x", d[61] = "x", s[2] = "x", p[9] = "x", u[9] = "x", h[9] = "x";
        EXPECT_EQ(sect_read_fields(sh, "ORD1      S9        ", c, d, s, p, u, h), 0);
        EXPECT_STREQ(c, "x");
        EXPECT_EQ(sect_read_fields(sh, "ORD1      S1        ", c, d, s, p, u, h), -1);
        EXPECT_STREQ(c, "S1        ");
        EXPECT_STREQ(d, "Section S1");
    });
    EXPECT_EQ(r.status, 0);
}

TEST_F(OrderSections, EnsureMakesAMissingSectionOnce) {
    const child_result r = in_process([] {
        const int sh = FileOpen(OPSECT_FILE, 1);
        EXPECT_EQ(sect_ensure(sh, "ORD1      BACK      "), -1);
        // The second call finds the row made by the first and still answers -1; the single row
        // checked below shows that it wrote none.
        EXPECT_EQ(sect_ensure(sh, "ORD1      BACK      "), -1);
    });
    EXPECT_EQ(r.status, 0);
    const auto rows = rows_of<opsect_row>(SECTIONS);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::string(field_text(rows[0].description1)), "Back-ordered lines");
    EXPECT_EQ(std::string(field_text(rows[0].promise_date)).size(), 8u);
}

TEST_F(OrderSections, SwitchOffReadsAndWritesNothing) {
    set_projects({"DA0282"});
    // The line does lie in S1, so the 0 from sect_key_of_line below comes from the switch and not
    // from a missing record.
    put_row(ORIGINALS, link("ORD1", 1, "ORD1", 1, "S1"));
    const child_result r = in_process([] {
        const int sh = FileOpen(OPSECT_FILE, 1);
        const int oh = FileOpen(OPORIGX_FILE, 1);
        // A value set by hand, so that a routine touching errcode while switched off would show.
        errcode = -7;
        EXPECT_EQ(sect_ensure(sh, "ORD1      S1        "), 0);
        EXPECT_EQ(errcode, -7);
        char key[32] = {};
        EXPECT_EQ(sect_key_of_line(oh, "ORD1         1", key), 0);
        EXPECT_EQ(errcode, -7);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(rows_of<opsect_row>(SECTIONS).empty());
}

}  // namespace
