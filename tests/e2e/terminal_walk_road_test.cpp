// What a clerk meets at the terminal off the README's road, run as
// scripted clerks on the demonstration company: a desk set typed into a
// new order shows its lamp and delivery on the rows below it at once, on
// the page and across a page's end, and the next line typed takes the row
// and number after them. The company's invariants are checked after every
// step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/screen/test_programs.h"
#include "tables/sales_orders.h"
#include "tests/e2e/clerks.h"
#include "tests/e2e/invariants.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class TerminalWalk : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::vector<std::string> backends = clerk_backends();
        if (std::find(backends.begin(), backends.end(), GetParam()) == backends.end())
            GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG";
        ASSERT_EQ(co_.make(GetParam()), "");
    }

    // One program of bundle run as a clerk; its transcript. The run must
    // end normally and leave the company sound.
    std::string run(const char* bundle, const char* program, const std::vector<std::string>& parameters,
                    const std::string& keys) {
        const std::string name = "run" + std::to_string(++runs_);
        const int pid = co_.start(bundle, program, parameters, keys, name);
        EXPECT_EQ(clerk_company::wait(pid, std::chrono::seconds(120)), 0)
            << program << "\n" << co_.transcript(name) << co_.errors(name);
        const std::string transcript = co_.transcript(name);
        EXPECT_FALSE(has(transcript, "SCRIPT ENDED")) << transcript;
        const std::vector<std::string> faults = company_invariants_check();
        EXPECT_TRUE(faults.empty()) << "after " << program << ":\n" << company_invariants_text(faults);
        return transcript;
    }

    // The lines of order number: line number and product.
    static std::vector<std::pair<int, std::string>> lines_of(const std::string& number) {
        std::vector<std::pair<int, std::string>> out;
        for (const opdet_row& l : clerk_rows<opdet_row>("op/opdet.m"))
            if (clerk_text(l.line_key, 10) == number)
                out.emplace_back(std::stoi(clerk_text(l.line_key + 10, 4)), clerk_text(l.product, sizeof l.product));
        return out;
    }
    // The number of Smith's order that the demo did not make.
    static std::string new_order_of_smith() {
        for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m")) {
            const std::string n = clerk_text(h.order_number, sizeof h.order_number);
            if (clerk_text(h.customer, sizeof h.customer) == "C001" && n != "000900" && n != "000901") return n;
        }
        return "";
    }

    clerk_company co_;
    int runs_ = 0;
};

// The keys of a new order of Smith's up to its line screen.
const char* const smith_order = "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n";
// A line of quantity widgets, its prices accepted.
std::string widgets(int quantity) { return "=01\nTAB\n=WIDGET\nF9\n=" + std::to_string(quantity) + "\nF9\nF9\nF9\n"; }
// A line of one desk set: its components accepted, the lamp allocated
// from the queue and the allocations left.
const char* const desk_set = "=01\nTAB\n=DESKSET\nF9\n=1\nF9\nF9\nF9\nF9\nF9\nF1\n";
using line_list = std::vector<std::pair<int, std::string>>;

// A set on the first row: the lamp and the delivery stand on rows 2 and 3
// as soon as the set is saved (not only after the order is opened again),
// and the widgets typed next go on row 4 as line 4.
TEST_P(TerminalWalk, ASetsComponentsShowBelowItAsSoonAsItIsSaved) {
    const std::string t = run(VESTRAD_BIN, "vstr_opord", {""},
                              std::string(smith_order) + desk_set + widgets(3) + "F1\nF9\nF1\n");
    EXPECT_TRUE(has(t, "  product[2] = \"LAMP\"\n")) << t;
    EXPECT_TRUE(has(t, "  product[3] = \"DELIVERY\"\n")) << t;
    EXPECT_FALSE(has(t, "READ line_details.warehouse[2]")) << t;
    EXPECT_TRUE(has(t, "READ line_details.warehouse[4]")) << t;
    const std::string number = new_order_of_smith();
    ASSERT_FALSE(number.empty()) << t;
    EXPECT_EQ(lines_of(number), (line_list{{1, "DESKSET"}, {2, "LAMP"}, {3, "DELIVERY"}, {4, "WIDGET"}})) << t;
}

// A set on the page's last row: its components come first on the next
// page; the clerk steps past them (F7) and the widgets take line 11.
TEST_P(TerminalWalk, ASetOnThePagesLastRowShowsItsComponentsOnTheNextPage) {
    std::string keys = smith_order;
    for (int i = 0; i < 7; ++i) keys += widgets(1);
    keys += desk_set;
    keys += "F7\nF7\n" + widgets(2) + "F1\nF9\nF1\n";
    const std::string t = run(VESTRAD_BIN, "vstr_opord", {""}, keys);
    EXPECT_TRUE(has(t, "page_count = \"Page 2 of 2\"\n  lineno[1] = \"9\"")) << t;
    EXPECT_TRUE(has(t, "  product[1] = \"LAMP\"\n")) << t;
    EXPECT_TRUE(has(t, "  product[2] = \"DELIVERY\"\n")) << t;
    const std::string number = new_order_of_smith();
    ASSERT_FALSE(number.empty()) << t;
    line_list expected;
    for (int i = 1; i <= 7; ++i) expected.emplace_back(i, "WIDGET");
    expected.insert(expected.end(), {{8, "DESKSET"}, {9, "LAMP"}, {10, "DELIVERY"}, {11, "WIDGET"}});
    EXPECT_EQ(lines_of(number), expected) << t;
}

INSTANTIATE_TEST_SUITE_P(Backends, TerminalWalk, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
