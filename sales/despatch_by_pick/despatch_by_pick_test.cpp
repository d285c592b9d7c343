// Despatch by pick list on a temporary company: the pick of an order
// against its picking-list rows (allocations, stock record, status '5',
// the rows erased), the taking back of a line, a bundle that cannot be
// picked, and the program as a clerk runs it (vestrad desppk_run) under
// the script driver, through the despatch of the orders picked.
#include "sales/despatch_by_pick/despatch_by_pick.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "records/testing/backend_company.h"
#include "records/testing/read_back.h"
#include "sales/despatch/despatch_test_support.h"
#include "tables/common_browses.h"
#include "tables/currencies.h"
#include "tables/order_picking.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;
using read_back::rows_of;

const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using despatch_test::allocation;
using despatch_test::layer;
using despatch_test::line_key;
using despatch_test::line_of;
using despatch_test::stock_of;
using stock_test::item;

// The stock record of the product, not tracked, with its back order.
void product(const char* code, double units, double allocated, double back_ordered = 0) {
    stock_row r = despatch_test::product_row(code, units, allocated, 2);
    r.traceability[0] = 'N';
    r.back_order_qty = back_ordered;
    put_row("st/stock.m", r);
}
double free_of(const char* code, const char* sequence) {
    const auto q = despatch_test::queue_layer(code, sequence);
    return q ? static_cast<double>(q->free_quantity) : -1;
}
double allocated_in_queue(const std::string& line) {
    double sum = 0;
    for (const stalloc_row& a : despatch_test::line_allocations(line)) sum += a.alloc_qty;
    return sum;
}

void put_header(const char* order, char status = '6', char hold = ' ') {
    ophead_row h{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", order);
    field_set(h.customer, "C1");
    field_set(h.invoice_account, "C1");
    field_set(h.statement_account, "C1");
    field_set(h.address1, "Acme Trading");
    field_set(h.date_entered, "01/12/26");
    field_set(h.picking_status, "000123");
    h.status[0] = status;
    h.hold[0] = hold;
    h.ship_note_flag[0] = 'N';
    put_row("op/ophead.m", h);
}
ophead_row header_of(const char* order) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", order);
    return read_back::row_of<ophead_row>("op/ophead.m", key);
}

void put_line(const char* order, int number, char type, const char* code, double ordered, double allocated,
              const char* bundle_link = "") {
    opdet_row l{};
    opdet_x x{};
    ASSERT_EQ(opdet_new_line(l, x, order, number, "EACH"), 0);
    l.line_type[0] = type;
    l.line_state[0] = ' ';
    field_set(l.warehouse, "01");
    field_set(l.product, code);
    field_set(l.description, "Widget");
    field_set(l.label_type, "L");
    if (*bundle_link) field_set(l.bundle_link, bundle_link);
    l.ordered_qty = l.sell_ordered_qty = ordered;
    l.allocated_qty = l.sell_allocated_qty = allocated;
    l.net_price = l.sell_net_price = l.list_price = l.sell_list_price = 10;
    l.net_value = ordered * 10;
    field_set(l.stock_qty_decs, "2");
    field_set(l.sell_qty_decs, "2");
    int h = -1;
    AOpen("op/opdet.m", nullptr, 0, &h, 1, 0);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(opdet_write(h, l, x)) << errcode;
    dbi_close(h, 0);
}
// A row of picking list 000123 for the order line: picked quantity.
void pick_row(const char* order, int line, double picked, const char* sequence = "0001", char status = ' ',
              const char* list = "000123") {
    oppick_row p{};
    std::memset(&p, ' ', sizeof p);
    std::memcpy(p.list_number, list, 6);
    std::memcpy(p.warehouse_part, "01", 2);
    std::memcpy(p.sequence, sequence, 4);
    const std::string key = line_key(order, line);
    std::memcpy(p.line_ref, key.data(), 14);
    p.line_ref[14] = '\0';
    p.pick_qty = picked;
    p.bo_pick_qty = 0;
    p.row_status[0] = status;
    p.row_status[1] = '\0';
    put_row("op/oppick.m", p);
}
int pick_rows_of(const char* order) {
    int n = 0;
    for (const oppick_row& p : rows_of<oppick_row>("op/oppick.m"))
        if (std::string(p.line_ref, 10) == line_key(order, 0).substr(0, 10)) ++n;
    return n;
}

void program_keys() {
    for (const auto& [name, value] : {std::pair{"BASECURR", "GBP"}, std::pair{"SLYEAR", "24"},
                                      std::pair{"SLCURRTYPE", "YR"}, std::pair{"SLPERIOD", "01"},
                                      std::pair{"OPINDEMAND", "NOUPDATE"}, std::pair{"ST_INSTAL", "YES"},
                                      std::pair{"STLIFOFIFO", "FIFO"}, std::pair{"STQTYDEC", "2"},
                                      std::pair{"STVALDEC", "2"}, std::pair{"LOCALDEC", "2"},
                                      std::pair{"NL_INSTAL", "NO"}, std::pair{"STINSPECT", "NONE"}})
        set_key(name, value);
    for (const char* key10 : {"     GBP  ", "        YR"}) {
        cencur_row row{};
        std::memcpy(&row, key10, 10);
        field_set(row.operator_, "*");
        field_set(row.frequency, "Y");
        row.decimals = 2;
        put_row("ce/cencur.m", row);
    }
    slcust_row c{};
    std::snprintf(c.customer, sizeof c.customer, "%-8.8s", "C1");
    std::snprintf(c.name, sizeof c.name, "Customer C1");
    c.credit_limit = -2;
    put_row("sl/slcust.m", c);
}

struct program_result {
    int status = -1;
    std::string transcript;
};

// Runs "vestrad desppk_run ''" on the test company under script.
program_result run_program_script(const std::string& script) {
    static int runs = 0;
    const auto dir = env->root();
    const std::string tag = std::to_string(++runs);
    const std::string script_path = (dir / ("pk-script-" + tag)).string();
    const std::string transcript = (dir / ("pk-transcript-" + tag)).string();
    std::ofstream(script_path) << script;
    std::vector<std::string> vars = program_environment(dir, "t1");
    vars.push_back("VESTRA_SCRIPT=" + script_path);
    vars.push_back("VESTRA_TRANSCRIPT=" + transcript);
    program_result r;
    const auto err = dir / ("pk-stderr-" + tag);
    r.status = run_program({VESTRAD_BIN, "desppk_run", ""}, vars, err);
    r.transcript = read_file(transcript) + read_file(err);
    return r;
}

std::string run_log() { return slurp(runlog_path()); }

// The stock settings as the program loads them at its start.
void stock_settings_loaded() {
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
}

class DespatchByPick : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stalloc.m", "st/stkhst.m", "op/ophead.m", "op/opdet.m",
                              "op/opmem.m", "op/oppick.m"})
            clear_table(t);
        program_keys();
        set_projects({"DA0627"});
        std::remove(runlog_path().c_str());
        setapp("op", "op_pick_by_list", 5);
    }
};

// The widget order of the picking list: line 1 allocated 5 from layer 1
// (5, none free), layer 2 holding 5 more free; the list says picked.
void widget_order(const char* order, double picked) {
    product("WIDGET", 10, 5, 5);
    layer("WIDGET", "000001", 5, 0);
    layer("WIDGET", "000002", 5, 5);
    put_header(order);
    put_line(order, 1, 'P', "WIDGET", 10, 5);
    allocation("WIDGET", "000001", line_key(order, 1), 5);
    pick_row(order, 1, picked);
}

// The line follows what was picked: more from the queue (7 of 5), the
// excess given back to it (3 of 5), or, when the queue cannot cover the
// pick (12), the order is left wholly as it was.
TEST_F(DespatchByPick, AnOrderIsBroughtInLineWithWhatWasPicked) {
    struct pick_case {
        const char* order;
        double picked;
        bool picked_ok;
        double allocated;      // the line's and the queue's for the line
        double stock_allocated;
        double back_ordered;
        double free;           // the layers' free quantity
        char status;
    } cases[] = {
        {"P100", 7, true, 7, 7, 3, 3, '5'},
        {"P101", 3, true, 3, 3, 7, 7, '5'},
        {"P102", 5, true, 5, 5, 5, 5, '5'},
        {"P103", 12, false, 5, 5, 5, 5, '6'},
    };
    for (const pick_case& c : cases) {
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stalloc.m", "op/oppick.m"}) clear_table(t);
        widget_order(c.order, c.picked);
        const auto r = in_process([&] {
            setapp("op", "op_pick_by_list", 5);
            stock_settings_loaded();
            desppk_context ctx;
            std::ofstream(env->root() / "pick-result") << desppk_pick_order(c.order, ctx, nullptr, nullptr);
        }, c.picked_ok ? "" : "ENTER\n");
        EXPECT_EQ(r.status, 0) << c.order << r.transcript;
        EXPECT_EQ(slurp(env->root() / "pick-result"), c.picked_ok ? "-1" : "0") << c.order << r.transcript;
        const opdet_row l = line_of(c.order, 1);
        EXPECT_DOUBLE_EQ(static_cast<double>(l.allocated_qty), c.allocated) << c.order;
        EXPECT_DOUBLE_EQ(static_cast<double>(l.sell_allocated_qty), c.allocated) << c.order;
        EXPECT_DOUBLE_EQ(allocated_in_queue(line_key(c.order, 1)), c.allocated) << c.order;
        EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("WIDGET").allocated_qty), c.stock_allocated) << c.order;
        EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("WIDGET").back_order_qty), c.back_ordered) << c.order;
        EXPECT_DOUBLE_EQ(free_of("WIDGET", "000002") + free_of("WIDGET", "000001"), c.free) << c.order;
        EXPECT_EQ(header_of(c.order).status[0], c.status) << c.order;
        EXPECT_EQ(pick_rows_of(c.order), c.picked_ok ? 0 : 1) << c.order;
        if (!c.picked_ok) {
            EXPECT_TRUE(has(r.transcript, "line_upd_fail")) << r.transcript;
        }
    }
}

// A cancelled picking-list row does not count; the two picked quantities
// of a row add up.
TEST_F(DespatchByPick, ThePickedQuantityOfALine) {
    put_header("P110");
    put_line("P110", 1, 'P', "WIDGET", 10, 5);
    pick_row("P110", 1, 2, "0001");
    pick_row("P110", 1, 4, "0002", 'X');
    oppick_row p = rows_of<oppick_row>("op/oppick.m")[0];
    p.bo_pick_qty = 1.5;
    put_row("op/oppick.m", p);
    const opdet_row line = line_of("P110", 1);
    const auto r = in_process([&] {
        stock_settings_loaded();
        std::ofstream(env->root() / "picked") << desppk_picked_qty(line);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(slurp(env->root() / "picked"), "3.5");
}

// Taking a line back gives its whole allocation to the queue and the
// back orders, never more, and leaves the line 'B' with nothing allocated;
// a line with nothing allocated stays at 0.
TEST_F(DespatchByPick, TakingALineBackGivesItsAllocationBack) {
    product("WIDGET", 10, 5, 5);
    layer("WIDGET", "000001", 5, 0);
    put_header("P120");
    put_line("P120", 1, 'P', "WIDGET", 10, 5);
    put_line("P120", 2, 'P', "WIDGET", 4, 0);
    allocation("WIDGET", "000001", line_key("P120", 1), 5);
    const auto r = in_process([&] {
        setapp("op", "op_pick_by_list", 5);
        stock_settings_loaded();
        desppk_context ctx;
        std::ofstream out(env->root() / "unpicked");
        for (int n : {1, 2}) out << desppk_unpick_line(ctx, line_of("P120", n)) << " ";
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(slurp(env->root() / "unpicked"), "-1 -1 ") << r.transcript;
    for (int n : {1, 2}) {
        EXPECT_DOUBLE_EQ(static_cast<double>(line_of("P120", n).allocated_qty), 0) << n;
        EXPECT_EQ(line_of("P120", n).line_state[0], 'B') << n;
    }
    EXPECT_DOUBLE_EQ(allocated_in_queue(line_key("P120", 1)), 0);
    EXPECT_DOUBLE_EQ(free_of("WIDGET", "000001"), 5);
    EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("WIDGET").allocated_qty), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("WIDGET").back_order_qty), 10);
}

// A bundle whose second component cannot be allocated is left as it was
// with its first component, the stock records and the queue.
TEST_F(DespatchByPick, ABundleThatCannotBePickedIsLeftAsItWas) {
    product("LAMP", 10, 1);
    layer("LAMP", "000001", 10, 9);
    product("BULB", 1, 1);
    layer("BULB", "000001", 1, 0);
    put_header("P130");
    put_line("P130", 1, 'B', "DESKSET", 2, 1);
    put_line("P130", 2, 'P', "LAMP", 2, 1, "B   1");
    put_line("P130", 3, 'P', "BULB", 2, 1, "B   1");
    allocation("LAMP", "000001", line_key("P130", 2), 1);
    allocation("BULB", "000001", line_key("P130", 3), 1);
    for (int n : {1, 2, 3}) pick_row("P130", n, 2, n == 1 ? "0001" : n == 2 ? "0002" : "0003");
    const auto r = in_process([&] {
        setapp("op", "op_pick_by_list", 5);
        stock_settings_loaded();
        desppk_context ctx;
        EXPECT_EQ(desppk_pick_order("P130", ctx, nullptr, nullptr), 0);
    }, "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "bundle_failed")) << r.transcript;
    for (int n : {1, 2, 3}) {
        EXPECT_DOUBLE_EQ(static_cast<double>(line_of("P130", n).allocated_qty), 1) << n;
        EXPECT_EQ(line_of("P130", n).line_state[0], ' ') << n;
    }
    EXPECT_DOUBLE_EQ(allocated_in_queue(line_key("P130", 2)), 1);
    EXPECT_DOUBLE_EQ(free_of("LAMP", "000001"), 9);
    EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("LAMP").allocated_qty), 1);
    EXPECT_EQ(header_of("P130").status[0], '6');
    EXPECT_EQ(pick_rows_of("P130"), 3);
}

// ---------------------------------------------------------------- the program

// The clerk runs list 000123 asking about each order: both answers 'Y'
// and then none are refused; fully picked, the order is picked, its rows
// erased and despatched by despatch confirmation; the summary counts it.
TEST_F(DespatchByPick, TheProgramPicksAndDespatchesAnOrderOfTheList) {
    widget_order("P200", 7);
    const program_result r = run_program_script(
        "=000123\nF9\nF9\n"                        // the list, run from it (no file named)
        "=Y\nENTER\n=Y\nF9\nENTER\n"               // fully and partially: only one
        "=N\nENTER\n=N\nF9\nENTER\n"               // none: one must be chosen
        "=Y\nF9\n"                                 // fully picked
        "F9\n");                                   // the summary read
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP only_choose_one")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP must_choose_action")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM run_summary")) << r.transcript;
    for (const char* shown : {"order_reads = \"         1\"", "order_fully_picked = \"         1\"",
                              "order_despatched = \"         1\"", "order_failed = \"         0\""})
        EXPECT_TRUE(has(r.transcript, shown)) << shown << "\n" << r.transcript;
    EXPECT_EQ(pick_rows_of("P200"), 0);
    const opdet_row l = line_of("P200", 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(l.despatched_qty), 7) << r.transcript;
    EXPECT_EQ(header_of("P200").status[0], '7') << r.transcript;
    EXPECT_DOUBLE_EQ(static_cast<double>(stock_of("WIDGET").units), 3);
}

// F8 at the prompt takes every order of the list as fully picked, and the
// summary counts it so, as it counts an order the clerk answered "fully".
TEST_F(DespatchByPick, EveryOrderTakenAsFullyPickedIsCountedSo) {
    widget_order("P200", 7);
    const program_result r = run_program_script("=000123\nF8\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    for (const char* shown : {"order_reads = \"         1\"", "order_fully_picked = \"         1\"",
                              "order_part_picked = \"         0\"", "order_despatched = \"         1\""})
        EXPECT_TRUE(has(r.transcript, shown)) << shown << "\n" << r.transcript;
    EXPECT_EQ(header_of("P200").status[0], '7') << r.transcript;
}

// F8 at the prompt takes every order as fully picked; the first held order
// shows its pop-up, F8 there silences the later ones; a partial pick
// gives back the allocation of the line not marked.
TEST_F(DespatchByPick, HeldOrdersAndAPartialPick) {
    product("WIDGET", 20, 2, 0);
    layer("WIDGET", "000001", 20, 18);
    for (const char* o : {"P210", "P211"}) {
        put_header(o, '6', 'H');
        put_line(o, 1, 'P', "WIDGET", 1, 1);
        pick_row(o, 1, 1, o[3] == '0' ? "0001" : "0002");
    }
    const program_result held = run_program_script("=000123\nF8\nF9\nF8\nF9\n");
    EXPECT_EQ(held.status, 0) << held.transcript;
    EXPECT_EQ(held.transcript.find("Order P210 is on hold"), held.transcript.rfind("Order P210 is on hold"))
        << held.transcript;
    EXPECT_FALSE(has(held.transcript, "Order P211 is on hold")) << "silenced\n" << held.transcript;
    EXPECT_FALSE(has(held.transcript, "FORM run_summary") && has(held.transcript, "UNUSED")) << held.transcript;
    for (const char* o : {"P210", "P211"}) EXPECT_EQ(header_of(o).status[0], '6') << o;

    clear_table("op/oppick.m");
    product("BOLT", 20, 6, 0);
    layer("BOLT", "000001", 20, 14);
    put_header("P220");
    put_line("P220", 1, 'P', "BOLT", 3, 3);
    put_line("P220", 2, 'P', "BOLT", 3, 3);
    allocation("BOLT", "000001", line_key("P220", 1), 3);
    allocation("BOLT", "000001", line_key("P220", 2), 3);
    pick_row("P220", 1, 3, "0001");
    pick_row("P220", 2, 3, "0002");
    // Partially picked; line 1 marked (F8), F9 picks it.
    const program_result part = run_program_script("=000123\nF9\nF9\nTAB\n=Y\nF9\nF8\nF9\nF9\n");
    EXPECT_EQ(part.status, 0) << part.transcript;
    EXPECT_TRUE(has(part.transcript, "order_part_picked = \"         1\"")) << part.transcript;
    if (std::getenv("SHOW_TRANSCRIPT")) std::printf("%s", part.transcript.c_str());
    EXPECT_DOUBLE_EQ(static_cast<double>(line_of("P220", 1).despatched_qty), 3) << part.transcript;
    EXPECT_DOUBLE_EQ(allocated_in_queue(line_key("P220", 2)), 0) << part.transcript;
    EXPECT_DOUBLE_EQ(free_of("BOLT", "000001"), 17) << "line 1 issued, line 2 given back";
}

// Without the project the program ends at once as a fatal end; a file
// name that is not a plain name is refused and nothing is opened.
TEST_F(DespatchByPick, TheProgramRefusesWhatItMayNotDo) {
    set_projects({});
    const program_result off = run_program_script("ENTER\n");
    EXPECT_NE(off.status, 0) << off.transcript;
    EXPECT_TRUE(has(off.transcript, "DA0627")) << off.transcript;
    EXPECT_FALSE(has(off.transcript, "FORM main")) << off.transcript;

    set_projects({"DA0627"});
    const program_result bad = run_program_script("TAB\n=../x\nF9\nENTER\nF9\n");
    EXPECT_EQ(bad.status, 0) << bad.transcript;
    EXPECT_TRUE(has(bad.transcript, "POPUP ascii_file_error")) << bad.transcript;
    EXPECT_TRUE(has(run_log(), "The ASCII despatch file ../x cannot be opened")) << run_log();
}

// A field line of an ASCII despatch file.
std::string field(const char* name, const std::string& value) {
    char l[128];
    std::snprintf(l, sizeof l, "%-18.18s %s", name, value.c_str());
    return l;
}

// From an ASCII despatch file in the despatch files' directory: a report
// only run logs the order and picks nothing; the real run picks the line
// with the file's quantity and despatches the order.
TEST_F(DespatchByPick, TheProgramPicksFromAnAsciiDespatchFile) {
    widget_order("P300", 2);  // the list says 2, the file 7
    char path[512];
    buildpath(path, "OPFILESDD", "desp1");
    {
        std::ofstream f(path);
        for (const std::string& l : {std::string("HEADER"), field("order_number", "P300"), std::string("DETAIL"),
                                     field("order_line_no", "   1"), field("despatched_qty", "7")})
            f << l << "\n";
    }
    const program_result report = run_program_script("TAB\n=desp1\nTAB\nTAB\n=Y\nF9\nF9\n");
    EXPECT_EQ(report.status, 0) << report.transcript;
    EXPECT_EQ(header_of("P300").status[0], '6') << report.transcript;
    EXPECT_DOUBLE_EQ(static_cast<double>(line_of("P300", 1).allocated_qty), 5);
    EXPECT_FALSE(has(report.transcript, "FORM run_summary")) << report.transcript;
    EXPECT_TRUE(has(report.transcript, "POPLIST")) << "the log shown\n" << report.transcript;
    if (std::getenv("SHOW_TRANSCRIPT")) std::printf("%s", report.transcript.c_str());

    const program_result r = run_program_script("TAB\n=desp1\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    EXPECT_DOUBLE_EQ(static_cast<double>(line_of("P300", 1).despatched_qty), 7) << r.transcript << run_log();
    EXPECT_EQ(header_of("P300").status[0], '7') << r.transcript;
    EXPECT_EQ(pick_rows_of("P300"), 0);
}

// Orders on one picking list that share a product, each line allocated
// 2 from a layer of its own, picked 3: the third unit comes from a free
// layer of 20. n orders from number first.
void shared_orders(int first, int n) {
    for (int i = 0; i < n; ++i) {
        const std::string order = "C" + std::to_string(first + i);
        put_header(order.c_str());
        put_line(order.c_str(), 1, 'P', "GADGET", 3, 2);
        char sequence[8];
        std::snprintf(sequence, sizeof sequence, "%06d", first + i);
        layer("GADGET", sequence, 2, 0);
        allocation("GADGET", sequence, line_key(order.c_str(), 1), 2);
        char row[8];
        std::snprintf(row, sizeof row, "%04d", first + i);
        pick_row(order.c_str(), 1, 3, row);
    }
}

// What the stock of GADGET says against its layers: units on hand equal
// the layers' quantities, nothing allocated twice (the layers' free
// quantities and the allocations add up to their quantities).
void gadget_consistent(const std::string& what) {
    double quantity = 0, free = 0;
    for (const stque_row& q : rows_of<stque_row>("st/stque.m")) {
        quantity += q.quantity;
        free += q.free_quantity;
        EXPECT_GE(static_cast<double>(q.free_quantity), -1e-9) << what;
    }
    double allocated = 0;
    for (const stalloc_row& a : rows_of<stalloc_row>("st/stalloc.m")) allocated += a.alloc_qty;
    EXPECT_NEAR(free + allocated, quantity, 1e-6) << what;
    EXPECT_NEAR(static_cast<double>(stock_of("GADGET").units), quantity, 1e-6) << what;
}

// Two clerks run the same picking list at once (every order fully
// picked): each order is picked and despatched once, no unit of stock is
// allocated or issued twice.
TEST_F(DespatchByPick, TwoRunsOfOneListDespatchEachOrderOnce) {
    constexpr int ORDERS = 12;
    product("GADGET", 2 * ORDERS + 20, 2 * ORDERS, ORDERS);
    layer("GADGET", "900000", 20, 20);
    shared_orders(100, ORDERS);
    const auto dir = env->root();
    std::vector<int> pids;
    for (int run = 0; run < 2; ++run) {
        const std::string tag = "twice-" + std::to_string(run);
        // Any pop-up of an order the other run took is answered with F8;
        // the keys left over end the summary, or leave the prompt of a run
        // that finds the list already done.
        std::ofstream(dir / (tag + "-script")) << "=000123\nF8\nF9\n"
                                                      "F8\nF8\nF8\nF8\nF8\nF8\nF8\nF8\nF8\nF8\nF8\nF8\nF8\n"
                                                      "F1\nF1\nF1\n";
        std::vector<std::string> vars = program_environment(dir, "t1");
        vars.push_back("VESTRA_SCRIPT=" + (dir / (tag + "-script")).string());
        vars.push_back("VESTRA_TRANSCRIPT=" + (dir / (tag + "-transcript")).string());
        pids.push_back(start_program({VESTRAD_BIN, "desppk_run", ""}, vars, dir / (tag + "-stderr")));
    }
    for (int pid : pids) {
        int status = 0;
        ASSERT_GT(pid, 0);
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << read_file(dir / "twice-0-transcript") << read_file(dir / "twice-1-transcript");
    }
    for (int i = 0; i < ORDERS; ++i) {
        const std::string order = "C" + std::to_string(100 + i);
        EXPECT_EQ(header_of(order.c_str()).status[0], '7') << order << read_file(dir / "twice-1-transcript");
        EXPECT_DOUBLE_EQ(static_cast<double>(line_of(order.c_str(), 1).despatched_qty), 3) << order;
    }
    EXPECT_NEAR(static_cast<double>(stock_of("GADGET").units), 20 - ORDERS, 1e-6);
    gadget_consistent("after both runs");
}

// A run killed midway (as a power cut) leaves each order picked wholly
// or untouched and each line issued wholly or not; running again
// completes the rest without issuing anything twice.
TEST_F(DespatchByPick, ARunKilledMidwayIsCompletedByTheNextRun) {
    constexpr int ORDERS = 120;
    product("GADGET", 2 * ORDERS + 200, 2 * ORDERS, ORDERS);
    layer("GADGET", "900000", 200, 200);
    shared_orders(200, ORDERS);
    const auto dir = env->root();
    std::ofstream(dir / "killed-script") << "=000123\nF8\nF9\nF9\n";
    std::vector<std::string> vars = program_environment(dir, "t1");
    vars.push_back("VESTRA_SCRIPT=" + (dir / "killed-script").string());
    vars.push_back("VESTRA_TRANSCRIPT=" + (dir / "killed-transcript").string());
    const int pid = start_program({VESTRAD_BIN, "desppk_run", ""}, vars, dir / "killed-stderr");
    ASSERT_GT(pid, 0);
    usleep(150 * 1000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    int untouched = 0;
    for (int i = 0; i < ORDERS; ++i) {
        const std::string order = "C" + std::to_string(200 + i);
        const char status = header_of(order.c_str()).status[0];
        const opdet_row l = line_of(order.c_str(), 1);
        if (status == '6') {
            ++untouched;
            EXPECT_EQ(pick_rows_of(order.c_str()), 1) << order;
            EXPECT_DOUBLE_EQ(static_cast<double>(l.allocated_qty), 2) << order;
        } else {
            EXPECT_EQ(pick_rows_of(order.c_str()), 0) << order;
            EXPECT_TRUE(status == '5' || status == '7') << order << " at " << status;
            EXPECT_TRUE(l.despatched_qty == 0 || l.despatched_qty == 3) << order;
        }
    }
    gadget_consistent("after the kill");
    // Orders picked but not yet despatched are despatched as mode "P" does.
    for (int i = 0; i < ORDERS; ++i) {
        const std::string order = "C" + std::to_string(200 + i);
        if (header_of(order.c_str()).status[0] == '5') {
            std::vector<std::string> again = program_environment(dir, "t1");
            std::ofstream(dir / "p-script") << "";
            again.push_back("VESTRA_SCRIPT=" + (dir / "p-script").string());
            again.push_back("VESTRA_TRANSCRIPT=" + (dir / "p-transcript").string());
            EXPECT_EQ(run_program({VESTRAD_BIN, "vstr_opdent", "P", order}, again, dir / "p-stderr"), 0)
                << order << read_file(dir / "p-stderr") << read_file(dir / "p-transcript");
        }
    }
    // The rest of the list (when the kill left any of it).
    const program_result r = untouched ? run_program_script("=000123\nF8\nF9\nF9\n") : program_result{0, ""};
    EXPECT_EQ(r.status, 0) << untouched << " untouched\n" << r.transcript;
    for (int i = 0; i < ORDERS; ++i) {
        const std::string order = "C" + std::to_string(200 + i);
        EXPECT_EQ(header_of(order.c_str()).status[0], '7') << order << r.transcript;
        EXPECT_DOUBLE_EQ(static_cast<double>(line_of(order.c_str(), 1).despatched_qty), 3) << order;
    }
    EXPECT_NEAR(static_cast<double>(stock_of("GADGET").units), 200 - ORDERS, 1e-6);
    gadget_consistent("after the second run");
}


// ---------------------------------------------------------------- two clerks

// While the first clerk reads that a line of his order could not be
// picked, the order's writes are already rolled back: a second clerk picks
// and despatches an order of another list at once, and the first order
// stays as it was.
class DespatchByPickClerks : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stalloc.m", "st/stkhst.m", "op/ophead.m", "op/opdet.m",
                              "op/opmem.m", "op/oppick.m"})
            clear_table(t);
        program_keys();
        set_projects({"DA0627"}, company());
        setapp("op", "op_pick_by_list", 5);
    }
    std::filesystem::path dir() const { return env->root() / ("pk-clerks-" + GetParam()); }
    std::vector<std::string> environment() const {
        std::vector<std::string> vars = program_environment(env->root(), company());
        vars.push_back("VESTRA_IDLE_CHECK=" + (dir() / "idle_check.txt").string());
        return vars;
    }
};

TEST_P(DespatchByPickClerks, ASecondClerkDespatchesWhileTheFirstReadsWhyHisPickFailed) {
    widget_order("P300", 12);  // more than the queue can cover
    product("GADGET", 10, 2);
    layer("GADGET", "000001", 10, 8);
    put_header("P301");
    put_line("P301", 1, 'P', "GADGET", 2, 2);
    allocation("GADGET", "000001", line_key("P301", 1), 2);
    pick_row("P301", 1, 2, "0001", ' ', "000124");
    std::filesystem::remove_all(dir());
    std::filesystem::create_directories(dir());
    std::ofstream(dir() / "first.script") << "=000123\nF9\nF9\n=Y\nF9\nWAIT go\nENTER\nF9\n";
    std::vector<std::string> first_vars = environment();
    first_vars.push_back("VESTRA_SCRIPT=" + (dir() / "first.script").string());
    first_vars.push_back("VESTRA_TRANSCRIPT=" + (dir() / "first.transcript").string());
    const int first = start_program({VESTRAD_BIN, "desppk_run", ""}, first_vars, dir() / "first.err");
    ASSERT_GT(first, 0);
    bool waiting = false;
    for (int i = 0; i < 2000 && !waiting; ++i) {
        waiting = has(read_file(dir() / "first.transcript"), "WAIT \"");
        if (!waiting) usleep(10 * 1000);
    }
    ASSERT_TRUE(waiting) << read_file(dir() / "first.transcript") << read_file(dir() / "first.err");
    EXPECT_TRUE(has(read_file(dir() / "first.transcript"), "POPUP line_upd_fail")) << read_file(dir() / "first.transcript");

    const int second = run_second_clerk({VESTRAD_BIN, "desppk_run", ""}, environment(), dir(),
                                        "=000124\nF9\nF9\n=Y\nF9\nF9\n", 20);
    EXPECT_EQ(second, 0) << read_file(dir() / "second_transcript.txt") << read_file(dir() / "second_stderr.txt");
    EXPECT_EQ(header_of("P301").status[0], '7') << read_file(dir() / "second_transcript.txt");
    EXPECT_DOUBLE_EQ(static_cast<double>(line_of("P301", 1).despatched_qty), 2);

    std::ofstream(dir() / "go") << "go\n";
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir() / "first.transcript");
    EXPECT_EQ(header_of("P300").status[0], '6');
    EXPECT_DOUBLE_EQ(static_cast<double>(line_of("P300", 1).allocated_qty), 5);
    EXPECT_EQ(pick_rows_of("P300"), 1);
    EXPECT_EQ(read_file(dir() / "idle_check.txt"), "") << "a clerk's wait held the company's writes";
}

BACKEND_TESTS(DespatchByPickClerks);

}  // namespace
