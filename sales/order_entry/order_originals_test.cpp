// An order of a company with order sections and original orders (DA0277,
// DA0282), from the clerk's first key to its despatch through the real
// programs: the lines are put into sections on their details, finishing
// makes a derived order of what is allocated and picks it, the despatch
// note goes out and the despatch is confirmed. The stored rows tell the
// story.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/read_back.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
std::string text(std::string_view s) { return std::string(rtrim(s)); }

// A dress line of quantity (allocating allocate when not empty) put into
// the order's next section on its details, whose screen takes the
// description and promise date.
std::string sectioned_line(const std::string& quantity, const std::string& allocate, const std::string& description,
                           const std::string& promise) {
    std::string keys = "=W1\nTAB\n=DRESS\nF9\n=" + quantity + "\n";
    if (!allocate.empty()) keys += "TAB\n=" + allocate + "\n";
    keys += "F3\n=" + description + "\nTAB\nTAB\nTAB\nTAB\n=" + promise + "\nF9\n";
    return keys + "F9\nF9\nF9\n";  // the details, then the prices
}

struct line_seen {
    std::string key;
    double ordered, allocated, despatched;
    char state;
    bool operator==(const line_seen&) const = default;
};
std::vector<line_seen> lines_of(const opord_company& co, const char* number) {
    std::vector<line_seen> out;
    for (const opdet_row& l : co.lines(number))
        out.push_back({text(field_text(l.line_key)), static_cast<double>(l.ordered_qty),
                       static_cast<double>(l.allocated_qty), static_cast<double>(l.despatched_qty), l.line_state[0]});
    return out;
}
void PrintTo(const line_seen& l, std::ostream* os) {
    *os << l.key << " " << l.ordered << "/" << l.allocated << "/" << l.despatched << " '" << l.state << "'";
}

// Each original-order record as "line key > original line | section key".
std::vector<std::string> links() {
    std::vector<std::string> out;
    for (const oporigx_row& o : read_back::rows_of<oporigx_row>("op/oporigx.m"))
        out.push_back(text(field_text(o.line_key)) + " > " + text(field_text(o.original_key)) + " | " +
                      text(field_text(o.section_key)));
    return out;
}

// Each section as "code status promise description".
std::vector<std::string> sections() {
    std::vector<std::string> out;
    for (const opsect_row& s : read_back::rows_of<opsect_row>("op/opsect.m"))
        out.push_back(text(field_text(s.section_code)) + " " + text(field_text(s.status)) + " " +
                      text(field_text(s.promise_date)) + " " + text(field_text(s.description1)));
    return out;
}

char status_of(const opord_company& co, const char* number) {
    const auto h = co.order(number);
    return h ? h->status[0] : '?';
}

// A company of order sections and original orders, its dress 50 in stock.
void sections_company(opord_company& co) {
    std::ofstream(co.dir() / "oe" / "projects") << "DA0277\nDA0282\n";
    co.add_customer({"C001", "SMITH"});
    co.add_dress();
    co.set_key("OPSECFMT", "AA99");
    co.set_key("OPSECCHAR", "A9");
    co.set_key("OPSECFIRST", "AA00");
    co.set_key("OPINSTDN", "YES");
    co.set_key("OPBACKORD", "YES");
    co.set_key("STLIFOFIFO", "");
    co.set_key("OPLASTPNO", "000001");
}

TEST(OriginalOrderRun, AnOrderInSectionsIsDespatchedThroughItsDerivedOrder) {
    opord_company co;
    sections_company(co);

    // A new order: 3 dresses for the first delivery, 60 for the second of
    // which 40 can be allocated. F6 at the offer makes the derived order of
    // what is allocated, F10 accepts and picks it.
    const std::string entry = "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n" +
                              sectioned_line("3", "", "First delivery", "01/02/24") +
                              sectioned_line("60", "40", "Second delivery", "01/03/24") + "F1\nF6\nENTER\nF10\nF1\n";
    const opord_run_result r = co.run("", entry);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "FORM sections (op/sections)")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP oo_desp_created (\"000043/1\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "KEYS \"F3 Hold  F9 Accept  F10 Accept and pick\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;

    // The base order keeps what waits for stock, in its section; the
    // derived order holds what is allocated, each line on its original
    // line and in its section.
    EXPECT_EQ(status_of(co, "000043"), '4');
    EXPECT_EQ(lines_of(co, "000043"), (std::vector<line_seen>{{"000043       2", 20, 0, 0, 'B'}}));
    EXPECT_EQ(lines_of(co, "000043/1"),
              (std::vector<line_seen>{{"000043/1     1", 3, 3, 0, ' '}, {"000043/1     2", 40, 40, 0, ' '}}));
    const std::vector<std::string> linked{"000043       2 > 000043       2 | 000043    AA01",
                                          "000043/1     1 > 000043       1 | 000043    AA00",
                                          "000043/1     2 > 000043       2 | 000043    AA01"};
    EXPECT_EQ(links(), linked);
    EXPECT_EQ(sections(), (std::vector<std::string>{"AA00 A 01/02/24 First delivery",
                                                    "AA01 B 01/03/24 Second delivery"}));
    const auto derived = co.order("000043/1");
    ASSERT_TRUE(derived);
    EXPECT_EQ(text(field_text(derived->picking_status)), "000002") << "picked by the derived order's number";
    EXPECT_EQ(text(field_text(co.order("000043")->derived_order)), "000043/1");

    // Its despatch note, then the despatch of the whole derived order.
    co.program = "vstr_opdesp";
    const opord_run_result note = co.run("000043/1", "");
    ASSERT_EQ(note.status, 0) << note.transcript << note.err;
    EXPECT_EQ(status_of(co, "000043/1"), '6');
    co.program = "vstr_opdent";
    const opord_run_result sent = co.run("", "=000043/1\nF9\nF6\nF1\n");
    ASSERT_EQ(sent.status, 0) << sent.transcript << sent.err;
    EXPECT_FALSE(has(sent.transcript, "UNUSED")) << sent.transcript;

    EXPECT_EQ(status_of(co, "000043/1"), '7');
    EXPECT_EQ(lines_of(co, "000043/1"),
              (std::vector<line_seen>{{"000043/1     1", 3, 3, 3, 'D'}, {"000043/1     2", 40, 40, 40, 'D'}}));
    EXPECT_EQ(status_of(co, "000043"), '4') << "the 20 still owed keep the base order open";
    EXPECT_EQ(lines_of(co, "000043"), (std::vector<line_seen>{{"000043       2", 20, 0, 0, 'B'}}));
    EXPECT_EQ(links(), linked);
    stock_row stock{};
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "W1", "DRESS");
    ASSERT_GE(ARead(FileOpen(STOCK_FILE, 1), DBI_EQUAL, key, 1, 0, &stock, sizeof stock), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(stock.units), 7);
    EXPECT_DOUBLE_EQ(static_cast<double>(stock.allocated_qty), 0);
}

class OriginalOrderClerks : public opord_backend_test {};

// The section saved on its screen from a line's details is stored at once:
// while the first clerk goes on typing the line, a second clerk stores an
// order of his own, and the first clerk's order stands as it would alone.
TEST_P(OriginalOrderClerks, ASecondClerkStoresWhileTheFirstTypesTheLineOfASectionHeSaved) {
    opord_company co;
    sections_company(co);
    co.add_customer({"C002", "JONES"});
    co.add_order("E2", '4', "C002");
    const std::filesystem::path check = co.dir() / "idle_check.txt";
    co.extra_environment.push_back("VESTRA_IDLE_CHECK=" + check.string());
    std::string line = sectioned_line("3", "", "First delivery", "01/02/24");
    const std::string after_section = "01/02/24\nF9\n";
    line.insert(line.find(after_section) + after_section.size(), "WAIT go\n");
    const std::string entry = "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n" + line + "F1\nF1\nF9\nF1\n";
    const int first = co.start("", entry, false, "first-");
    ASSERT_TRUE(co.shows("first-", "WAIT \"go\"")) << co.finished(first, "first-").transcript;

    // The second clerk takes up his order without lines and leaves it: it
    // is erased.
    const int second = run_second_clerk({std::string(VESTRAD_BIN), "vstr_opord", ""}, co.environment(),
                                        co.dir(), "=E2\nF9\nF9\nF9\nF9\nF1\nENTER\nF1\n", 20);
    EXPECT_EQ(second, 0) << read_file(co.dir() / "second_transcript.txt") << read_file(co.dir() / "second_stderr.txt");
    EXPECT_FALSE(co.order("E2")) << read_file(co.dir() / "second_transcript.txt");

    std::ofstream(co.dir() / "go") << "go\n";
    const opord_run_result done = co.finished(first, "first-");
    EXPECT_EQ(done.status, 0) << done.transcript << done.err;
    EXPECT_EQ(lines_of(co, "000043"), (std::vector<line_seen>{{"000043       1", 3, 3, 0, ' '}})) << done.transcript;
    EXPECT_EQ(links(), (std::vector<std::string>{"000043       1 > 000043       1 | 000043    AA00"}));
    EXPECT_EQ(sections(), (std::vector<std::string>{"AA00 A 01/02/24 First delivery"}));
    EXPECT_EQ(read_file(check), "") << "a clerk's wait held the company's writes";
}

INSTANTIATE_TEST_SUITE_P(Backends, OriginalOrderClerks, ::testing::Values("sqlite", "pg"),
                         [](const auto& info) { return info.param; });

}  // namespace
