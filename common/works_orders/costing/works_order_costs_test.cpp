// Works order costing on a temporary company: the cost lines of an
// order's bill per scenario, their extension and retyping, the cost-only
// explosion over a phantom, the planned cost of an operation and the
// roll-up of an order with rejects.
#include "common/works_orders/costing/works_order_costs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/works_orders/wo_create/works_order_create.h"
#include "extensions/projects_works.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/bundle_structures.h"
#include "tables/stock.h"
#include "tables/works_bills.h"
#include "tables/works_orders.h"
#include "tables/works_routes.h"

namespace {

using namespace common_test;

// The tests share this one company, so rows and system keys one test leaves behind are seen by the
// next. That is why each test, or each round of its loop, starts with two_level_bill.
TempCompanyEnvironment* const company = temp_company();

// Reads the table forward on key 1 until a read answers below 0. A table that does not open gives
// an empty vector, just as an empty table does.
template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> out;
    const dbi_handle t(dbi_open(path, 0, 0, 0));
    Row r{};
    while (t.ok() && dbi_read(t.get(), DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0) out.push_back(r);
    return out;
}

// The standard cost is stored as the material cost too, so whatever a test expects of a component
// lands in the material figures, such as amount[0] or unit_cost_1.
void put_stock(const char* product, double standard) {
    stock_row r = stock_test::widget_record(stock_test::item(product).c_str(), ' ');
    r.standard_cost = standard;
    r.std_mat_cost = standard;
    put_row("st/stock.m", r);
}

void put_bill(const char* assembly, bool phantom) {
    bmassh_row h{};
    field_set(h.assembly, stock_test::item(assembly));
    field_set(h.phantom, phantom ? "Y" : "N");
    put_row("bm/bmassh.m", h);
}

// Copies fixed widths: item must give at least 22 characters for the parent key and line must have
// 3, such as "001". The quantity is per one of the assembly, with no decimals.
void put_line(const char* assembly, const char* component, const char* line, double per) {
    bmassd_row l{};
    const std::string a = stock_test::item(assembly);
    std::memcpy(l.parent_key, a.data(), 22);
    std::memcpy(l.position, line, 3);
    l.alternative = '0';
    // The highest six-digit expiry keeps this version of the line in force on the day the test
    // runs; the last test adds a line with a low one to get the opposite.
    std::memcpy(l.expiry_day, "999999", 6);
    field_set(l.sequence, " ");
    std::memcpy(l.comp_warehouse, "01", 2);
    field_set(l.comp_product, component);
    field_set(l.comp_type, "P");
    field_set(l.qty_decimals, "0");
    l.qty_per_bundle = per;
    put_row("bm/bmassd.m", l);
}

// ASSY: C1 x 2 (standard 3) and the phantom PH x 1 of C2 x 4 (standard 5).
void two_level_bill() {
    // The cost lines, orders, resources and operations are emptied along with the bills, so a call
    // also wipes what an earlier run wrote. Calling it in the middle of a test would lose the
    // lines under check.
    for (const char* t : {"bm/bmassh.m", "bm/bmassd.m", "bm/bmwocstln.m", "bm/bmwocst.m", "bm/bmwod.m", "bm/bmwoh.m",
                          "st/stock.m", "ws/wsmc.m", "ws/wsem.m", "ws/wswop.m"})
        clear_table(t);
    set_key("ST_INSTAL", "YES");
    set_key("BM_INSTAL", "YES");
    set_key("BMLEVELS", "5");
    set_key("STCOSTTYPE", "STANDARD");
    set_key("STVALDEC", "2");
    // The number of the last works order: the next one created takes 000011, which the creation
    // test looks for in its keys.
    set_key("BMLASTWNO", "000010");
    set_key("STQTYDEC", "0");
    // The assembly and the phantom cost nothing themselves, so a total can only come from C1 and
    // C2.
    put_stock("ASSY", 0);
    put_stock("C1", 3);
    put_stock("C2", 5);
    put_stock("PH", 0);
    put_bill("ASSY", false);
    put_bill("PH", true);
    put_line("ASSY", "C1", "001", 2);
    put_line("ASSY", "PH", "002", 1);
    put_line("PH", "C2", "001", 4);
}

// Builds the header in memory only. No bmwoh row is written, so the routines under test have to
// work from the header they are given.
bmwoh_row order_header(const char* number, double quantity) {
    bmwoh_row h{};
    field_set(h.order_number, number);
    std::memcpy(h.warehouse, "01", 2);
    field_set(h.product, "ASSY");
    field_set(h.date_required, datconv(today()));
    field_set(h.status, "A");
    field_set(h.quantity_decimals, "0");
    h.quantity_required = quantity;
    return h;
}

// The cost lines on file: key -> the line.
std::map<std::string, bmwocstln_row> cost_lines() {
    // The map sorts by key, so for one line "A" comes before "M" and "M" before "S". The expected
    // key lists in the tests are written in that order.
    std::map<std::string, bmwocstln_row> out;
    for (const auto& r : rows_of<bmwocstln_row>("bm/bmwocstln.m")) out[std::string(field_text(r.line_key))] = r;
    return out;
}

// A body that ends its program with another status than 0 fails the test here. What a body wrote
// is checked afterwards by reading the tables.
void in_run(const std::function<void()>& body) { EXPECT_EQ(in_child(body, "", "t1", false).status, 0); }

}  // namespace

TEST(WorksOrderCosts, ACostOnlyExplosionOverAPhantomEqualsItsLines) {
    two_level_bill();
    in_run([] {
        bmwoh_row h = order_header("W1", 10);
        bom_explode_counters counters;
        char key[23];
        std::snprintf(key, sizeof key, "%s", stock_test::item("ASSY").c_str());
        EXPECT_EQ(bom_explode(key, h, 10, 1, today(), counters, 1, 0, 0, "", "", 0), 0);
        // The phantom is not counted as a line; its component stands in its place, which leaves C1
        // and C2. Their costs for 10 are 10 x 2 x 3 = 60 and 10 x 1 x 4 x 5 = 200, together 260.
        EXPECT_EQ(counters.lines, 2);
        EXPECT_DOUBLE_EQ(counters.costs.amount[0], 10 * 2 * 3 + 10 * 4 * 5);
        EXPECT_DOUBLE_EQ(counters.value, 260);
    });
    // The explosion was asked for costs only, so it must leave no works order lines on file.
    EXPECT_TRUE(rows_of<bmwod_row>("bm/bmwod.m").empty());
}

// Blank bill code and alternative key: an "S" and an "A" line per
// component; both given: only "M" lines.
TEST(WorksOrderCosts, TheScenariosOfTheBillsCostLines) {
    // The keys are the order number padded to 10, a line number of 4 digits that goes up in tens,
    // and the scenario letter. With a bill code but no alternative key, each component gets an "M"
    // and an "A" line.
    struct scenario {
        const char* code;
        const char* alternative;
        std::vector<std::string> keys;
    };
    const scenario cases[] = {
        {"", "", {"W1        0010A", "W1        0010S", "W1        0020A", "W1        0020S"}},
        {"01SUPER", "V1ALT", {"W1        0010M", "W1        0020M"}},
        {"01SUPER", "", {"W1        0010A", "W1        0010M", "W1        0020A", "W1        0020M"}},
    };
    for (const scenario& c : cases) {
        SCOPED_TRACE(c.code);
        // Set up again in each round; otherwise the key list would still hold the lines of the
        // scenario before.
        two_level_bill();
        const char* code = c.code;
        const char* alternative = c.alternative;
        in_run([&] {
            char key[23];
            std::snprintf(key, sizeof key, "%s", stock_test::item("ASSY").c_str());
            EXPECT_EQ(wo_cost_lines(order_header("W1", 10), key, code, alternative, 0, 0, 'N'), 0);
        });
        std::vector<std::string> keys;
        for (const auto& [k, r] : cost_lines()) keys.push_back(k);
        EXPECT_EQ(keys, c.keys);
    }
    // The table still holds the last scenario, bill code without alternative, so the "M" lines are
    // there to look at. The quantity per of C2 is 1 x 4, taken through the phantom.
    const auto lines = cost_lines();
    EXPECT_DOUBLE_EQ(lines.at("W1        0010M").unit_cost_1, 3);
    EXPECT_DOUBLE_EQ(lines.at("W1        0020M").quantity_per, 4);
}

TEST(WorksOrderCosts, ExtendingFillsTheVariantsScenarioAndRetypingMovesLines) {
    two_level_bill();
    in_run([] {
        char key[23];
        std::snprintf(key, sizeof key, "%s", stock_test::item("ASSY").c_str());
        EXPECT_EQ(wo_cost_lines(order_header("W1", 10), key, "", "", 0, 0, 'N'), 0);
        // With 'N' the quantity is extended, 10 x 2 = 20 for C1, but the costs of the "S" and "A"
        // lines stay at 0.
        EXPECT_EQ(wo_cost_lines_extend("W1        ", 10, 'N'), 0);
    });
    auto lines = cost_lines();
    EXPECT_DOUBLE_EQ(lines.at("W1        0010S").extended_quantity, 20);
    EXPECT_DOUBLE_EQ(lines.at("W1        0010S").s_cost_1, 0);
    EXPECT_DOUBLE_EQ(lines.at("W1        0010A").a_cost_1, 0);
    // With 'S' only the "S" lines are costed: 20 x 3 = 60 for C1 and 40 x 5 = 200 for C2, while
    // the "A" line keeps its 0.
    in_run([] { EXPECT_EQ(wo_cost_lines_extend("W1        ", 10, 'S'), 0); });
    lines = cost_lines();
    EXPECT_DOUBLE_EQ(lines.at("W1        0010S").s_cost_1, 60);
    EXPECT_DOUBLE_EQ(lines.at("W1        0020S").s_cost_1, 200);
    EXPECT_DOUBLE_EQ(lines.at("W1        0010A").a_cost_1, 0);

    // The "S" and "A" lines of the first half must go, or the retyped keys could not be told from
    // them.
    clear_table("bm/bmwocstln.m");
    in_run([] {
        char key[23];
        std::snprintf(key, sizeof key, "%s", stock_test::item("ASSY").c_str());
        EXPECT_EQ(wo_cost_lines(order_header("W1", 10), key, "01SUPER", "V1ALT", 0, 0, 'N'), 0);
        EXPECT_EQ(wo_cost_lines_retype('S', order_header("W1", 10)), 0);
        // W9 has no cost lines. The call still answers 0 and must not touch the lines of W1, which
        // stay "S" below.
        EXPECT_EQ(wo_cost_lines_retype('A', order_header("W9", 10)), 0);
    });
    std::vector<std::string> keys;
    for (const auto& [k, r] : cost_lines()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"W1        0010S", "W1        0020S"}));
}

// Rates of 60 an hour are a unit a minute: 25 in batches of 10 take 3
// set-ups of 10 minutes, a run of 6 minutes per 10 charges 2.5 runs.
TEST(WorksOrderCosts, ThePlannedCostOfAnOperation) {
    two_level_bill();
    set_key("WSRATEFACT", "1");
    wsmc_row m{};
    field_set(m.code, "MC1");
    m.setup_rate = 60;
    m.run_rate = 120;
    put_row("ws/wsmc.m", m);
    wsem_row e{};
    field_set(e.code, "OP1");
    e.rate = 60;
    put_row("ws/wsem.m", e);
    in_run([] {
        op_cost_input op;
        op.quantity = 25;
        op.mc_type = 'M';
        std::snprintf(op.mc_code, sizeof op.mc_code, "MC1");
        op.run_type = 'O';
        std::snprintf(op.run_code, sizeof op.run_code, "OP1");
        op.setup_minutes = 10;
        op.run_minutes = 6;
        op.run_quantity = 10;
        op.overhead_percent = 10;
        op_cost_totals t;
        EXPECT_EQ(ws_op_cost(op, t, 10), -1);
        // Set-ups are counted whole and runs in fractions: 3 set-ups of 10 minutes at 1 make 30,
        // and 6 x 2.5 = 15 minutes at 2 make 30. The operator's 15 minutes at 1 go to amount[1],
        // and amount[6] and amount[7] hold the 30 and 15 minutes themselves.
        EXPECT_DOUBLE_EQ(t.amount[2], 10 * 1 * 3 + 6 * 2.5 * 2);
        EXPECT_DOUBLE_EQ(t.amount[1], 6 * 2.5 * 1);
        EXPECT_DOUBLE_EQ(t.amount[6], 30);
        EXPECT_DOUBLE_EQ(t.amount[7], 15);
        EXPECT_DOUBLE_EQ(t.amount[5], (60 + 15) * 0.1);

        op_cost_totals outside;
        // The same op is changed step by step from here on, so each setting stays until it is put
        // back. Work done outside moves the 60 and 15 into amount[3] as one sum of 75.
        op.subcontract = 'Y';
        ws_op_cost(op, outside, 10);
        EXPECT_DOUBLE_EQ(outside.amount[3], 75);
        EXPECT_DOUBLE_EQ(outside.amount[1] + outside.amount[2], 0);

        op_cost_totals none;
        // An operation of type 'C' costs nothing and answers 0 where a costed one answers -1,
        // although it is still marked as subcontracted.
        op.op_type = 'C';
        EXPECT_EQ(ws_op_cost(op, none, 0), 0);
        EXPECT_DOUBLE_EQ(none.amount[3], 0);

        op_cost_totals whole;
        op.op_type = ' ';
        op.subcontract = ' ';
        // Without a run quantity the 6 run minutes count once for the whole operation, and with
        // batch size 0 there is one set-up of 10 minutes.
        op.run_quantity = 0;
        ws_op_cost(op, whole, 0);
        EXPECT_DOUBLE_EQ(whole.amount[7], 6);
        EXPECT_DOUBLE_EQ(whole.amount[6], 10);
    });
}

// An open order rejecting 10 percent is costed at 90 percent of its
// quantity with BMREJCOST NO, at all of it with YES.
TEST(WorksOrderCosts, TheRollUpCostsTheYieldOfAnOpenOrder) {
    for (const char* rejcost : {"NO", "YES"}) {
        SCOPED_TRACE(rejcost);
        two_level_bill();
        set_key("BMREJCOST", rejcost);
        set_projects({"DA0501"});
        // 100 less 10 percent gives 90 x 7 = 630; with the rejects costed it is 100 x 7 = 700.
        const double expected = std::string(rejcost) == "NO" ? 90 * 7 : 100 * 7;
        in_run([expected] {
            see_projects();
            stock_row product = stock_test::stored("ASSY");
            // Changed in this copy only; the stock row on file keeps its cost of 0. The expected
            // figure therefore shows that the roll-up uses the product row it is handed.
            product.std_mat_cost = 7;
            bmwoh_row h = order_header("W1", 100);
            h.amount_592 = 10;
            bmwocst_row c{};
            EXPECT_EQ(wo_cost_rollup(c, h, product), -1);
            EXPECT_DOUBLE_EQ(c.standard_cost_1, expected);
        });
    }
    // Switches DA0501 off again so that later tests do not run under it.
    set_projects({});
}

// Under DA0501 creation writes an "M" cost line per works order line.
TEST(WorksOrderCosts, CreationCostsEveryLine) {
    two_level_bill();
    set_projects({"DA0501"});
    in_run([] {
        see_projects();
        bmwoh_row r{};
        // The fill with spaces also covers the numeric fields, which is why the quantity and the
        // batch quantity get real values below.
        std::memset(&r, ' ', sizeof r);
        std::memcpy(r.warehouse, "01", 2);
        field_set(r.product, "ASSY");
        // A blank order number makes the creation give the next one, 000011 after the key
        // BMLASTWNO set to 000010.
        field_set(r.order_number, std::string(10, ' '));
        field_set(r.date_entered, "");
        field_set(r.date_required, "");
        r.quantity_required = 5;
        r.batch_quantity = 0;
        bmwoh_x x{};
        char out[16];
        int count = 0, bill = 0, route = 0;
        EXPECT_EQ(wo_create(r, x, &count, 0, 0, "", out, 1, 0, 0, &bill, "", "", &route, "", ""), 0);
        EXPECT_EQ(count, 2);
        // The roll-up of the two levels equals the sum of the order's lines.
        const auto headers = rows_of<bmwoh_row>("bm/bmwoh.m");
        ASSERT_EQ(headers.size(), 1u);
        bmwocst_row c{};
        EXPECT_EQ(wo_cost_rollup(c, headers[0], stock_test::stored("ASSY")), -1);
        // For 5 of ASSY, C1 costs 5 x 2 x 3 = 30 and C2 costs 5 x 4 x 5 = 100. The lines and the
        // bill must both come to 130, and with only "M" lines the alternative bill stays at 0.
        EXPECT_DOUBLE_EQ(c.line_cost_1, 5 * 2 * 3 + 5 * 4 * 5);
        EXPECT_DOUBLE_EQ(c.bill_cost_1, 5 * 2 * 3 + 5 * 4 * 5);
        EXPECT_DOUBLE_EQ(c.alt_bill_cost_1, 0);
    });
    set_projects({});
    std::vector<std::string> keys;
    for (const auto& [k, r] : cost_lines()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"000011    0010M", "000011    0020M"}));
    EXPECT_DOUBLE_EQ(cost_lines().at("000011    0020M").quantity_per, 4);
}

// A bill line whose versions end too early stops the explosion with -110
// and the program goes on.
TEST(WorksOrderCosts, VersionsOutOfOrderStopTheExplosionOnly) {
    two_level_bill();
    bmassd_row l{};
    const std::string a = stock_test::item("ASSY");
    std::memcpy(l.parent_key, a.data(), 22);
    std::memcpy(l.position, "003", 3);
    l.alternative = '0';
    // The low expiry puts this version's end before the day of the explosion. The error must come
    // back as a return value, since in_run also expects the program to end with status 0.
    std::memcpy(l.expiry_day, "000100", 6);
    field_set(l.sequence, " ");
    std::memcpy(l.comp_warehouse, "01", 2);
    field_set(l.comp_product, "C1");
    field_set(l.comp_type, "P");
    put_row("bm/bmassd.m", l);
    in_run([] {
        bmwoh_row h = order_header("W1", 10);
        bom_explode_counters counters;
        char key[23];
        std::snprintf(key, sizeof key, "%s", stock_test::item("ASSY").c_str());
        EXPECT_EQ(bom_explode(key, h, 10, 1, today(), counters, 1, 0, 0, "", "", 0), WO_BAD_VERSIONS);
    });
}
