// Serial ranges on a temporary company: the successor under the mask
// keys, and the ranges printed on a spool of their own through a line
// form with five range rows.
#include "sales/document_print/serial_ranges.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/screens/testing/same_process.h"
#include "platform/print/print.h"
#include "records/lists/linked_list.h"
#include "sales/document_print/document_print_test_support.h"

namespace {

using namespace document_print_test;

const auto* env = temp_company();

// A line form with five range rows on pages of `page` lines, and a
// continuation section.
std::string range_form(int page) {
    return "form print_form3 page " + std::to_string(page) +
           "\n"
           "section serial_range" + (page > 0 ? " upto " + std::to_string(page - 1) : std::string()) + "\n"
           "|{range_prompt    }"
           "{from_serial[1]  }{range_delimiter[1]}{to_serial[1]    }"
           "{from_serial[2]  }{range_delimiter[2]}{to_serial[2]    }"
           "{from_serial[3]  }{range_delimiter[3]}{to_serial[3]    }"
           "{from_serial[4]  }{range_delimiter[4]}{to_serial[4]    }"
           "{from_serial[5]  }{range_delimiter[5]}{to_serial[5]    }\n"
           "section page_tail\n"
           "|--- continued ---\n";
}

// A unique list of 20-character serial keys holding the serials.
struct serial_list {
    ll_list list{};
    explicit serial_list(const std::vector<std::string>& serials) {
        list.data_size = SERIAL_RANGE_KEY + 1;
        list.dup_mode = 'U';
        list.key_count = 1;
        list.key_length[0] = SERIAL_RANGE_KEY;
        ll_create(&list);
        for (const std::string& s : serials) {
            char record[SERIAL_RANGE_KEY + 1];
            std::snprintf(record, sizeof record, "%-20.20s", s.c_str());
            ll_write_quiet(&list, record);
        }
    }
    ~serial_list() { ll_destroy(&list); }
};

// The printed lines of the newest spool with runs of blanks made one.
std::vector<std::string> printed_lines() {
    std::vector<std::string> out;
    std::istringstream in(newest_spool_text());
    for (std::string line; std::getline(in, line);) {
        std::string squeezed;
        for (char c : line) {
            if (c == '\f' || (c == ' ' && (squeezed.empty() || squeezed.back() == ' '))) continue;
            squeezed += c;
        }
        while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
        if (!squeezed.empty()) out.push_back(squeezed);
    }
    return out;
}

int tails = 0;
void page_tail(void*) {
    ++tails;
    printtxt("page_tail");
    printpg();
}

// Prints the serials with the form and answers the lines
// printed (and the continuations in tails_out).
std::vector<std::string> print_ranges(const std::vector<std::string>& serials, int page = 0,
                                      int* tails_out = nullptr) {
    const child_result run = in_process([&] {
        const fixture_print_forms forms(range_form(page));
        ASSERT_GT(spoolopn(13, "ranges"), 0);
        ASSERT_EQ(useprint("print_form3"), 0);
        serial_list l(serials);
        tails = 0;
        op_print_serial_ranges(&l.list, SERIAL_RANGES_DOCUMENT, page_tail, nullptr);
        spoolcl();
        FILE* f = std::fopen((temp_company()->root() / "tails").c_str(), "w");
        std::fprintf(f, "%d\n", tails);
        std::fclose(f);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    if (tails_out) *tails_out = std::atoi(slurp(temp_company()->root() / "tails").c_str());
    return printed_lines();
}

TEST(SerialRanges, SuccessorUnderTheMask) {
    struct Case {
        const char* mask;
        const char* chars;  // null: key missing
        const char* serial;
        const char* next;
        int expected;
    } cases[] = {
        {"######", "@#", "000101", "000102", -1},
        {"######", "@#", "000109", "000110", -1},     // carry
        {"######", "@#", "000101", "000103", 0},      // a gap
        {"######", "@#", "000109", "00010A", 0},      // a letter where the mask counts digits
        {"######", "@#", "000101    ", "000102 ", -1},  // trailing blanks do not count
        {"@@##", "@#", "AZ99", "BA00", -1},           // letters carry too
        {"@@##", nullptr, "AZ99", "BA00", -1},         // mask characters by default
        {"XX##", "X#", "AB19", "AB20", -1},            // the site's own mask characters
        {"######", "@#", "000102", "000101", 0},      // not backwards
        {"######", "@#", "", "", 0},                  // a blank serial follows nothing
    };
    for (const Case& c : cases) {
        set_key("STSNFORMAT", c.mask);
        set_key("STSNCHAR", c.chars);
        errcode = 77;
        EXPECT_EQ(op_serial_is_successor(c.serial, c.next), c.expected) << c.mask << " " << c.serial << " " << c.next;
        EXPECT_EQ(errcode, 77);
    }
    // The keys are read at each test, not kept from the first.
    set_key("STSNFORMAT", "######");
    set_key("STSNCHAR", "@#");
    EXPECT_EQ(op_serial_is_successor("A1", "A2"), -1);
    set_key("STSNFORMAT", "XXXXXX");  // no counting position: nothing follows
    EXPECT_EQ(op_serial_is_successor("A1", "A2"), 0);
}

TEST(SerialRanges, ConsecutiveSerialsPrintAsOneRange) {
    set_key("STSNFORMAT", "######");
    set_key("STSNCHAR", "@#");
    const auto lines = print_ranges({"000105", "000101", "000103", "000102"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Serial numbers: 000101 to 000103 000105");
}

TEST(SerialRanges, FiveRangesALineAndTheHeadingOnTheFirstOnly) {
    set_key("STSNFORMAT", "######");
    set_key("STSNCHAR", "@#");
    const auto lines = print_ranges({"000010", "000020", "000030", "000040", "000050", "000060", "000070"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Serial numbers: 000010 000020 000030 000040 000050");
    EXPECT_EQ(lines[1], "000060 000070");
}

TEST(SerialRanges, NothingForAnEmptyList) {
    EXPECT_TRUE(print_ranges({}).empty());
}

TEST(SerialRanges, AFullPageIsContinuedAndTheLinePrintedAgain) {
    set_key("STSNFORMAT", "######");
    set_key("STSNCHAR", "@#");
    std::vector<std::string> serials;
    for (int n = 1; n <= 15; ++n) {
        char s[8];
        std::snprintf(s, sizeof s, "%06d", n * 10);
        serials.push_back(s);
    }
    int tails_printed = 0;
    const auto lines = print_ranges(serials, 3, &tails_printed);
    EXPECT_EQ(tails_printed, 1);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Serial numbers: 000010 000020 000030 000040 000050");
    EXPECT_EQ(lines[1], "000060 000070 000080 000090 000100");
    EXPECT_EQ(lines[2], "--- continued ---");
    EXPECT_EQ(lines[3], "000110 000120 000130 000140 000150");
}

}  // namespace
