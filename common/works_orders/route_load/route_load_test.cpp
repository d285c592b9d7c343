// The route load on a temporary company: the loss cascade over the main
// operations, the batch quantity of the route, the lines of an operation,
// the subcontract operation of one done outside and the superseding
// route.
#include "common/screens/testing/same_process.h"
#include "common/works_orders/route_load/route_load.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/works/works_tables/works_lines.h"
#include "common/works_orders/route_load/subcontract_details.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/stock_code_lookups.h"
#include "tables/works_lines.h"
#include "tables/works_orders.h"
#include "tables/works_routes.h"

namespace {

using namespace common_test;

// Runs at static initialisation, before a test starts. All tests here share this one company and
// the order number 000500, so each begins with fresh() to drop the rows of the one before.
TempCompanyEnvironment* const company = temp_company();

// Gathers the table in the order DBI_NEXT delivers it, and the tests pick rows by position. A
// table that does not open gives an empty vector, and a negative status ends the loop whether it
// means end of table or an error, so callers assert the size before they index.
template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> out;
    const dbi_handle t(dbi_open(path, 0, 0, 0));
    Row r{};
    while (t.ok() && dbi_read(t.get(), DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0) out.push_back(r);
    return out;
}

// The helpers below copy 22 bytes from this key with memcpy, so it must hold at least 22
// characters, trailing blanks included.
const std::string kRoute = stock_test::item("ASSY");

// The path is a parameter because wsrouth.m and the alternative header table wsaltrh.m are both
// filled with the same row type.
void put_route(const char* path, const std::string& key, double batch) {
    wsrouth_row route{};
    field_set(route.assembly, key);
    route.batch_quantity = batch;
    put_row(path, route);
}

// The route must have 22 characters and the number 3, as both are copied by length without a
// terminator. The blank kind makes it a main operation, one that takes part in the loss cascade.
void put_operation(const char* path, const std::string& route, const char* number, double loss,
                   const char* outside = "N") {
    wsroutd_row op{};
    std::memcpy(op.route_key, route.data(), 22);
    std::memcpy(op.operation, number, 3);
    op.kind = ' ';
    op.loss_percent = loss;
    field_set(op.subcontract, outside);
    put_row(path, op);
}

// Besides emptying the route and order tables it puts the settings back, so a test that turns on a
// project or depends on SCOPDATE or WSSUPERLD starts from the same state whatever ran before.
// Tables not listed here keep their rows between tests.
void fresh() {
    for (const char* t : {"ws/wsrouth.m", "ws/wsroutd.m", "ws/wswop.m", "ws/wsaltrh.m", "ws/wsaltrd.m",
                          "ws/wsaltrx.m", "ws/wsscrd.m", "ws/wsscwop.m"})
        clear_table(t);
    set_key("SCOPDATE", "1");
    set_key("WSSUPERLD", "NO");
    set_projects({});
}

// The date required lies 1000 days after the date entered, which leaves ample room to plan an
// operation back from it. The default batch of 0 lets the order take the route's batch quantity.
bmwoh_row order(double quantity, double batch = 0) {
    bmwoh_row h{};
    field_set(h.order_number, "000500    ");
    field_set(h.quantity_decimals, "0");
    field_set(h.date_entered, datconv(daynum(2026, 1, 1)));
    field_set(h.date_required, datconv(daynum(2026, 1, 1) + 1000));
    h.quantity_required = quantity;
    h.batch_quantity = batch;
    return h;
}

// Runs the body as a program run and expects it to end with status 0. What the body stores is read
// back from the tables afterwards, while the header and the key are checked inside it because they
// are its local variables.
void in_run(const std::function<void()>& body) { EXPECT_EQ(in_process(body, "", "t1", false).status, 0); }

}  // namespace

// Quantity 100, losses of 10 and 20 percent on the first two main
// operations: 100, 90 and 72. A batch quantity of 0 takes the route's.
TEST(RouteLoad, LossesCascadeOverTheMainOperations) {
    fresh();
    put_route("ws/wsrouth.m", kRoute, 25);
    put_operation("ws/wsroutd.m", kRoute, "010", 10);
    put_operation("ws/wsroutd.m", kRoute, "020", 20);
    // The last loss is 0, but its value would not show in the quantities: a loss lowers what
    // reaches the next operation, and none follows.
    put_operation("ws/wsroutd.m", kRoute, "030", 0);
    in_run([] {
        bmwoh_row h = order(100);
        // 22 characters and the terminator. The key is a writable buffer, not a literal, because
        // route_load may replace it with a superseding route.
        char key[23];
        std::snprintf(key, sizeof key, "%s", kRoute.c_str());
        EXPECT_EQ(route_load(key, h, "", 0, -1), 0);
        EXPECT_EQ(h.batch_quantity, 25);
        EXPECT_EQ(h.operation_count, 3);
        EXPECT_EQ(field_text(h.text_416), "030 ");
        char none[23];
        std::snprintf(none, sizeof none, "%s", stock_test::item("C1").c_str());
        // No header was put for item C1 after fresh(), so this is the path without a route. The
        // three rows counted below also show that it wrote no operation.
        EXPECT_EQ(route_load(none, h, "", 0, -1), -100);
    });
    const auto ops = rows_of<wswop_row>("ws/wswop.m");
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(field_text(ops[0].op_key), "000500    010 ");
    EXPECT_EQ(ops[0].quantity, 100);
    EXPECT_EQ(ops[1].quantity, 90);
    EXPECT_EQ(ops[2].quantity, 72);
    // The sequence counts from 0, so the third operation has 2.
    EXPECT_EQ(ops[2].sequence, 2);
}

// A run without a clerk keeps the order's own batch quantity.
TEST(RouteLoad, ARunKeepsADifferentBatchQuantityOfTheOrder) {
    fresh();
    put_route("ws/wsrouth.m", kRoute, 25);
    in_run([] {
        // 40 differs from the route's 25 and is not 0, so only a clerk's yes could change it. The
        // route has no operations either, and the load still returns 0.
        bmwoh_row h = order(100, 40);
        char key[23];
        std::snprintf(key, sizeof key, "%s", kRoute.c_str());
        EXPECT_EQ(route_load(key, h, "", 0, -1), 0);
        EXPECT_EQ(h.batch_quantity, 40);
    });
}

// SCOPDATE 1 plans a subcontracted operation back from the date required
// over its duration; without its subcontract detail the operation holds
// only its key ("invalid_outwork").
TEST(RouteLoad, SubcontractedOperationsArePlanned) {
    fresh();
    set_projects({"DA0553"});
    put_route("ws/wsrouth.m", kRoute, 0);
    put_operation("ws/wsroutd.m", kRoute, "010", 0, "Y");
    put_operation("ws/wsroutd.m", kRoute, "020", 0, "Y");
    // Only 010 gets a detail, so 020 takes the path without one.
    wsscrd_row d{};
    std::memcpy(d.assembly, kRoute.data(), 22);
    field_set(d.sequence, "010");
    field_set(d.description, "Plating");
    d.duration = 5;
    put_row("ws/wsscrd.m", d);
    const long due = daynum(2026, 1, 1) + 1000;
    in_run([] {
        // The project set outside is picked up inside the run here, before the load that depends
        // on it.
        see_projects();
        bmwoh_row h = order(10);
        char key[23];
        std::snprintf(key, sizeof key, "%s", kRoute.c_str());
        EXPECT_EQ(route_load(key, h, "", 0, -1), 0);
    });
    set_projects({});
    const auto outside = rows_of<wsscwop_row>("ws/wsscwop.m");
    ASSERT_EQ(outside.size(), 2u);
    EXPECT_EQ(rtrim(field_text(outside[0].subcontractor)), "Plating");
    // With a duration of 5 the work ends on the date required, day 1000 after entry, and starts on
    // day 995.
    EXPECT_EQ(datchk(field_text(outside[0].start_date)), due - 5);
    EXPECT_EQ(datchk(field_text(outside[0].end_date)), due);
    // The row of 020 is written even without a detail, so the order still shows that the operation
    // is done outside; its dates stay blank.
    EXPECT_EQ(field_text(outside[1].op_key), "000500    020 ");
    EXPECT_TRUE(trim(field_text(outside[1].start_date)).empty());
}

// With DA0492 a route alternative superseding the route on the day is
// taken when asked to, from the alternative tables.
TEST(RouteLoad, ASupersedingRouteIsTakenWhenAsked) {
    fresh();
    set_projects({"DA0492"});
    put_route("ws/wsrouth.m", kRoute, 0);
    put_operation("ws/wsroutd.m", kRoute, "010", 0);
    // Filled with blanks to the 22 characters that the copies below take.
    const std::string alt = "V1NEWROUTE            ";
    put_route("ws/wsaltrh.m", alt, 0);
    put_operation("ws/wsaltrd.m", alt, "010", 0);
    put_operation("ws/wsaltrd.m", alt, "020", 0);
    wsaltrx_row x{};
    std::memcpy(x.route_key, kRoute.data(), 22);
    std::memcpy(x.alternative, alt.data(), 22);
    std::memcpy(x.route_key_2, kRoute.data(), 22);
    char start[24];
    // The day is stored as six digits with leading zeros and no terminator, so exactly 6 bytes are
    // copied.
    std::snprintf(start, sizeof start, "%06ld", daynum(2026, 1, 1));
    std::memcpy(x.start_day, start, 6);
    // The blank end day leaves the alternative open: the load asks for 1 February, 31 days after
    // the start, and it still applies.
    std::memset(x.end_day, ' ', 6);
    field_set(x.active, "Y");
    put_row("ws/wsaltrx.m", x);
    in_run([] {
        see_projects();
        bmwoh_row h = order(10);
        char key[23];
        std::snprintf(key, sizeof key, "%s", kRoute.c_str());
        EXPECT_EQ(route_load(key, h, "", daynum(2026, 2, 1), 0), 0);  // WSSUPERLD NO: not taken
        EXPECT_EQ(h.operation_count, 1);
        // The second load writes operation 010 of the same order again, so the rows of the first
        // must go.
        clear_table("ws/wswop.m");
        // An option of -1 takes the alternative although WSSUPERLD is still NO. The result 1, the
        // replaced key and the count of 2 show that the operations came from wsaltrd.m, as the
        // route's own table has only one.
        EXPECT_EQ(route_load(key, h, "", daynum(2026, 2, 1), -1), 1);
        EXPECT_EQ(std::string(key), "V1NEWROUTE            ");
        EXPECT_EQ(h.operation_count, 2);
    });
    set_projects({});
}

// Renumbering moves each detail to its new operation even where the new
// numbers are the old ones of others.
TEST(SubcontractDetails, RenumberingSwapsWithoutLosingADetail) {
    fresh();
    for (const char* seq : {"010", "020"}) {
        wsscrd_row d{};
        std::memcpy(d.assembly, kRoute.data(), 22);
        field_set(d.sequence, seq);
        field_set(d.description, std::string("Op ") + seq);
        put_row("ws/wsscrd.m", d);
    }
    in_run([] {
        // The first pair gets the temporary number 000 and the second 001. Both details are parked
        // there before 000 goes to 020 and 001 to 010, so neither overwrites the other.
        sc_renumber_begin();
        sc_renumber_add((kRoute + "010 ").c_str(), (kRoute + "020 ").c_str());
        sc_renumber_add((kRoute + "020 ").c_str(), (kRoute + "010 ").c_str());
        sc_renumber_apply();
        sc_renumber_end();
    });
    const auto rows = rows_of<wsscrd_row>("ws/wsscrd.m");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(field_text(rows[0].sequence), "010");
    // The number belongs to the key and changes, while the description travels with the row: 010
    // now holds what was 020.
    EXPECT_EQ(rtrim(field_text(rows[0].description)), "Op 020");
    EXPECT_EQ(rtrim(field_text(rows[1].description)), "Op 010");
}

// An operation takes the descriptions of its machine and operators and
// the description, material and tool lines of its route operation,
// numbered from 0 per kind under the order's operation sequence.
TEST(RouteLoad, AnOperationTakesItsLinesAndResourceNames) {
    fresh();
    // fresh() does not empty the machine and operator tables, so it is done here.
    clear_table("ws/wsmc.m");
    clear_table("ws/wsem.m");
    put_route("ws/wsrouth.m", kRoute, 0);
    wsroutd_row op{};
    std::memcpy(op.route_key, kRoute.data(), 22);
    std::memcpy(op.operation, "010", 3);
    op.kind = ' ';
    field_set(op.mc_type, "M");
    field_set(op.mc_code, "MC1");
    field_set(op.run_type, "O");
    field_set(op.run_code, "OP1");
    put_row("ws/wsroutd.m", op);
    wsmc_row m{};
    field_set(m.code, "MC1");
    field_set(m.description, "Press");
    put_row("ws/wsmc.m", m);
    wsem_row e{};
    field_set(e.code, "OP1");
    field_set(e.description, "Ann Smith");
    put_row("ws/wsem.m", e);
    in_run([] {
        char key[40];
        wsroute_row d{};
        // A line key has 30 characters: 22 of the route, 4 for the operation, the kind letter and
        // a line number of three digits. The buffer of 40 is used again for the route key further
        // down.
        std::snprintf(key, sizeof key, "%-22.22s0010D000", kRoute.c_str());
        field_set(d.line_key, key);
        field_set(d.text, "Press the collar");
        EXPECT_TRUE(wsroute_write(&d));
        std::snprintf(key, sizeof key, "%-22.22s0010D001", kRoute.c_str());
        field_set(d.line_key, key);
        field_set(d.text, "Check the seams");
        EXPECT_TRUE(wsroute_write(&d));
        wsroutm_row mat{};
        std::snprintf(key, sizeof key, "%-22.22s0010M000", kRoute.c_str());
        field_set(mat.line_key, key);
        field_set(mat.code, "01THREAD");
        mat.amount_1 = 3;
        EXPECT_TRUE(wsroutm_write(&mat));
        bmwoh_row h = order(10);
        std::snprintf(key, sizeof key, "%s", kRoute.c_str());
        EXPECT_EQ(route_load(key, h, "", 0, -1), 0);
        wswoe_row we{};
        // The order's line key has 10 characters of order number, then 4 for the operation
        // sequence, here 0000 and not the route's 010, then kind and line number.
        char wk[24] = "000500    0000D001";
        ASSERT_TRUE(wswoe_read(wk, 0, &we));
        EXPECT_EQ(rtrim(field_text(we.text)), "Check the seams");
        wswom_row wm{};
        // The material line starts at 000 although two description lines came before it, since
        // numbering restarts for each kind.
        char mk[24] = "000500    0000M000";
        ASSERT_TRUE(wswom_read(mk, 0, &wm));
        EXPECT_EQ(rtrim(field_text(wm.code)), "01THREAD");
        EXPECT_EQ(wm.amount_1, 3);
    });
    const auto ops = rows_of<wswop_row>("ws/wswop.m");
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(rtrim(field_text(ops[0].mc_description)), "Press");
    EXPECT_EQ(rtrim(field_text(ops[0].run_description)), "Ann Smith");
    EXPECT_EQ(rtrim(field_text(ops[0].run_operator)), "OP1");
    EXPECT_EQ(rtrim(field_text(ops[0].machine_code)), "MC1");
}
