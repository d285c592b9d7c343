// Serial numbers of sales order lines on a temporary company, the screen
// under scripts: how entered serials are assigned to the lines and stored,
// the duplicate, format and blank rules, generation and paging.
#include "sales/order_serials/order_serials.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "records/lists/linked_list.h"
#include "tables/sales_order_serials.h"
#include "tables/sales_orders.h"
#include "tables/stock_history.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr const char* ORDER = "0005'0";  // a quote in the number selects only its rows
constexpr const char* OTHER_ORDER = "000600";

std::string opdir() { return key_value("OPFILESDD"); }

std::string line_key(const char* order, int line) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, line);
    return key;
}

void line(const char* order, int number, const char* product, double units, bool serialised = true,
          const char* type = "P") {
    opdet_row r{};
    field_set(r.line_key, line_key(order, number));
    field_set(r.line_type, type);
    field_set(r.warehouse, "01");
    field_set(r.product, product);
    field_set(r.serial_indicator, serialised ? "P" : "");
    r.allocated_qty = units;
    put_row((opdir() + "/opdet.m").c_str(), r);
}

void stored(const char* order, int number, int unit, const char* serial) {
    opserial_row r{};
    char key[32];
    std::snprintf(key, sizeof key, "%s%06d", line_key(order, number).c_str(), unit);
    field_set(r.serial_key, key);
    field_set(r.serial_number, serial);
    put_row((opdir() + "/opserial.m").c_str(), r);
}

// The stored serials of the order by their key.
std::map<std::string, std::string> serials(const char* order = ORDER) {
    char prefix[11];
    std::snprintf(prefix, sizeof prefix, "%-10.10s", order);
    std::map<std::string, std::string> out;
    const int h = dbi_open((opdir() + "/opserial.m").c_str(), 0, 0, 0);
    opserial_row r{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT)
        if (std::strncmp(r.serial_key, prefix, 10) == 0)
            out[std::string(field_text(r.serial_key))] = std::string(rtrim(field_text(r.serial_number)));
    if (h >= 0) dbi_close(h, 0);
    return out;
}

std::string key_of(const char* order, int number, int unit) {
    char key[32];
    std::snprintf(key, sizeof key, "%s%06d", line_key(order, number).c_str(), unit);
    return key;
}

bool has(const std::string& t, const std::string& part) { return t.find(part) != std::string::npos; }

// Script lines that type one row of the screen (warehouse, product,
// serial), ending with key.
std::string row(const char* product, const char* serial, const char* key = "ENTER") {
    return std::string("=01\nENTER\n=") + product + "\nENTER\n=" + serial + "\n" + key + "\n";
}

// Runs body in pick confirmation under script; the transcript.
std::string run(const std::function<void()>& body, const std::string& script) {
    const child_result r = in_process(
        [&] {
            st_settings().serial_chars[0] = '@';
            st_settings().serial_chars[1] = '#';
            app_context_scope app("op", "pick_confirmation", 10);
            body();
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    return r.transcript;
}

std::string enter(const std::string& script) {
    return run([] { opserial_enter(ORDER); }, script);
}

class OrderSerials : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"opdet.m", "opserial.m", "opmem.m"}) clear_table((opdir() + "/" + t).c_str());
        set_key("OPSNDUPLIC", "FORBIDDEN");
        set_key("OPSNBLANK", "NO");
        set_key("STSNFORMAT", "@###");
        set_key("STSNCHAR", "@#");
        line(ORDER, 1, "WIDGET", 2);
        line(ORDER, 2, "WIDGET", 1);
        line(ORDER, 3, "WIDGET", 4, false);  // not serialised
        line("0005'01", 1, "WIDGET", 1);     // an order whose number begins the same
        stored("0005'01", 1, 1, "N001");
    }
};

TEST_F(OrderSerials, EnteredSerialsGoToTheLinesOfTheirProductInLineOrder) {
    run([] { EXPECT_EQ(opserial_needed(ORDER), -1); }, "");
    const std::string t = enter(row("WIDGET", "S001") + row("WIDGET", "S002") + row("WIDGET", "S003", "F9"));
    EXPECT_TRUE(has(t, "page = \"Page 1 of 1\"")) << t;
    const std::map<std::string, std::string> expected{
        {key_of(ORDER, 1, 1), "S001"}, {key_of(ORDER, 1, 2), "S002"}, {key_of(ORDER, 2, 1), "S003"}};
    EXPECT_EQ(serials(), expected);
    // Entered again: the stored serials come back and are replaced as a whole.
    const std::string again = enter("ENTER\nENTER\n=S009\nF9\n");
    EXPECT_TRUE(has(again, "serial[3] = \"S003\"")) << again;
    EXPECT_EQ(serials().at(key_of(ORDER, 1, 1)), "S009");
    EXPECT_EQ(serials().size(), 3u);
    EXPECT_EQ(serials("0005'01").at(key_of("0005'01", 1, 1)), "N001");  // the neighbour's serial stays
    // An order without serialised lines needs none and has no screen.
    run([] { EXPECT_EQ(opserial_needed("0005'01"), -1); EXPECT_EQ(opserial_needed("000777"), 0); }, "");
    const std::string none = run([] { opserial_enter("000777"); }, "ENTER\n");
    EXPECT_TRUE(has(none, "POPUP no_serial")) << none;
}

TEST_F(OrderSerials, MoreSerialsOfAProductThanItsLinesTakeAreRefused) {
    line(ORDER, 4, "GADGET", 1);  // a fourth unit: its row may take a fourth WIDGET serial
    const std::string t = enter(row("WIDGET", "S001") + row("WIDGET", "S002") + row("WIDGET", "S003") +
                                row("WIDGET", "S004", "F9") + "ENTER\nF1\n");
    EXPECT_TRUE(has(t, "Product 01WIDGET has more serial numbers than its lines take")) << t;
    EXPECT_TRUE(has(t, "Required 3, entered 4")) << t;
    EXPECT_TRUE(serials().empty());
    // A serial on a product no serialised line has.
    const std::string u = enter(row("WIDGET", "S001") + row("WIDGET", "S002") + row("WIDGET", "S003") +
                                row("BOLT", "S004", "F9") + "ENTER\nF1\n");
    EXPECT_TRUE(has(u, "Product BOLT is not on a line")) << u;
    EXPECT_TRUE(serials().empty());
}

TEST_F(OrderSerials, ADuplicateIsRefusedOrAcceptedOnceByTheDuplicateRule) {
    line(OTHER_ORDER, 1, "WIDGET", 1);
    line(OTHER_ORDER, 2, "GADGET", 1);
    stored(OTHER_ORDER, 1, 1, "S001");  // WIDGET: a duplicate of ours
    stored(OTHER_ORDER, 2, 1, "S777");  // GADGET: not one
    struct dup_case {
        const char* rule;
        const char* answer;  // to the duplicate pop-up, "" when none is shown
        bool stored;
    };
    const dup_case cases[] = {
        {"FORBIDDEN", "F9\n", false},  // any key only closes the pop-up
        {"WARN", "F1\n", false},
        {"WARN", "F9\n", true},
        {"YES", "", true},
        {"", "", true},
    };
    for (const dup_case& c : cases) {
        SetUp();
        line(OTHER_ORDER, 1, "WIDGET", 1);
        line(OTHER_ORDER, 2, "GADGET", 1);
        stored(OTHER_ORDER, 1, 1, "S001");
        stored(OTHER_ORDER, 2, 1, "S777");
        set_key("OPSNDUPLIC", c.rule);
        const std::string log_before = slurp(runlog_path());
        const std::string script = row("WIDGET", "S001") + row("WIDGET", "S777") + row("WIDGET", "S003", "F9") +
                                   c.answer + (c.stored ? "" : "F1\n");
        const std::string t = enter(script);
        EXPECT_EQ(has(t, "Serial number S001 is already in use"), c.answer[0] != '\0') << c.rule << t;
        EXPECT_FALSE(has(t, "S777 is already")) << c.rule << t;
        EXPECT_EQ(serials().count(key_of(ORDER, 1, 1)), c.stored ? 1u : 0u) << c.rule;
        const std::string logged = slurp(runlog_path()).substr(log_before.size());
        EXPECT_EQ(has(logged, "Duplicate serial S001"), std::string(c.rule) == "WARN" && c.stored)
            << c.rule << logged;
        if (std::string(c.rule) == "WARN" && c.stored) {
            EXPECT_TRUE(has(logged, "order 0005'0")) << logged;
            // Loaded again later, the accepted duplicate is not asked again.
            const std::string again = enter("F9\n");
            EXPECT_FALSE(has(again, "already in use")) << again;
        }
    }
    // Two units of our order with one serial are duplicates of each other.
    SetUp();
    set_key("OPSNDUPLIC", "FORBIDDEN");
    const std::string t = enter(row("WIDGET", "S005") + row("WIDGET", "S005") + row("WIDGET", "S006", "F9") +
                                "ENTER\nF1\n");
    EXPECT_TRUE(has(t, "S005 is already in use")) << t;
    // A serial an issue memo of the product holds.
    opmem_row memo{};
    std::memcpy(memo.layer_key, "01WIDGET              000001", 28);
    field_set(memo.memo_number, "000001");
    field_set(memo.serial_number, "S100");
    put_row((opdir() + "/opmem.m").c_str(), memo);
    const std::string m = enter(row("WIDGET", "S100") + row("WIDGET", "S101") + row("WIDGET", "S102", "F9") +
                                "ENTER\nF1\n");
    EXPECT_TRUE(has(m, "S100 is already in use")) << m;
    EXPECT_TRUE(serials().empty());
}

TEST_F(OrderSerials, ASerialOutsideTheFormatIsAcceptedOnlyWithF9) {
    const std::string refused = enter(row("WIDGET", "1234") + row("WIDGET", "S002") + row("WIDGET", "S003", "F9") +
                                      "F1\nF1\n");
    EXPECT_TRUE(has(refused, "Serial number 1234 does not fit")) << refused;
    EXPECT_TRUE(serials().empty());
    enter(row("WIDGET", "1234") + row("WIDGET", "S002") + row("WIDGET", "S003", "F9") + "F9\n");
    EXPECT_EQ(serials().at(key_of(ORDER, 1, 1)), "1234");
}

TEST_F(OrderSerials, BlankSerialsFollowTheBlankRule) {
    struct blank_case {
        const char* rule;
        std::vector<const char*> serials;  // stored for line 1 unit 1, 2, line 2 unit 1
        int complete;
    };
    const blank_case cases[] = {
        {"NO", {"S001", "S002", "S003"}, -1},
        {"NO", {"S001", "S002"}, 0},
        {"YES", {}, -1},                       // all blank
        {"YES", {"S001", "S002", "S003"}, -1},  // none blank
        {"YES", {"S001"}, 0},                   // one filled, the others blank
        {"BLANK", {}, -1},
    };
    for (const blank_case& c : cases) {
        SetUp();
        set_key("OPSNBLANK", c.rule);
        const int units[][2] = {{1, 1}, {1, 2}, {2, 1}};
        for (size_t i = 0; i < c.serials.size(); ++i) stored(ORDER, units[i][0], units[i][1], c.serials[i]);
        const std::string t = run([&c] { EXPECT_EQ(opserial_complete(ORDER), c.complete) << c.rule; },
                                  c.complete ? "" : "ENTER\n");
        EXPECT_EQ(has(t, "POPUP blank_serial"), c.complete == 0) << c.rule << t;
    }
    // "YES" judges each product alone: WIDGET all blank, GADGET filled.
    SetUp();
    set_key("OPSNBLANK", "YES");
    line(ORDER, 4, "GADGET", 1);
    stored(ORDER, 4, 1, "G001");
    run([] { EXPECT_EQ(opserial_complete(ORDER), -1); }, "");
    // On the screen: "NO" refuses a blank serial, "BLANK" stores what is given.
    SetUp();
    const std::string no = enter(row("WIDGET", "S001") + row("WIDGET", "") + row("WIDGET", "S003", "F9") +
                                 "ENTER\nF1\n");
    EXPECT_TRUE(has(no, "Product 01WIDGET: a serial number must be entered")) << no;
    set_key("OPSNBLANK", "BLANK");
    enter(row("WIDGET", "S001") + row("WIDGET", "") + row("WIDGET", "S003", "F9"));
    const auto s = serials();
    EXPECT_EQ(s.at(key_of(ORDER, 1, 1)), "S001");
    EXPECT_EQ(s.at(key_of(ORDER, 1, 2)), "");
    EXPECT_EQ(s.at(key_of(ORDER, 2, 1)), "S003");
}

TEST_F(OrderSerials, F4GeneratesARangeFromTheCursorRow) {
    // Cursor on the first row's product: three serials from S001 by the format.
    const std::string t = enter("=01\nENTER\n=WIDGET\nF4\n=S001\nF9\nF9\n");
    EXPECT_TRUE(has(t, "FORM serial_number_range")) << t;
    const std::map<std::string, std::string> expected{
        {key_of(ORDER, 1, 1), "S001"}, {key_of(ORDER, 1, 2), "S002"}, {key_of(ORDER, 2, 1), "S003"}};
    EXPECT_EQ(serials(), expected) << t;
}

TEST_F(OrderSerials, PagesTurnWithinTheirBounds) {
    clear_table((opdir() + "/opdet.m").c_str());
    line(ORDER, 1, "WIDGET", 13);  // twelve rows a page: two pages
    const std::string t = enter("F6\nF6\nENTER\nF7\nF7\nF1\n");
    EXPECT_TRUE(has(t, "Page 2 of 2")) << t;
    EXPECT_TRUE(has(t, "POPUP no_more_pages")) << t;
    // F7 on the first page stays there: the last page shown is page 1.
    EXPECT_GT(t.rfind("Page 1 of 2"), t.rfind("Page 2 of 2")) << t;
    EXPECT_TRUE(serials().empty());
}

}  // namespace
