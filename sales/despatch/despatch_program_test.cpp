// Despatch confirmation as the clerk and the despatch runs use it: the real
// vestrad under the script driver on a company of its own, and the rows it
// leaves.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/orders/order_records/order_records.h"
#include "common/orders/original_orders/original_orders.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/print/spool.h"
#include "platform/screen/screen_state.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/process_start.h"
#include "sales/despatch/despatch.h"
#include "sales/despatch/despatch_internal.h"
#include "sales/despatch/despatch_test_support.h"
#include "tables/common_browses.h"
#include "tables/currencies.h"
#include "tables/original_orders.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace fs = std::filesystem;

namespace {

using despatch_test::CUSTOMER_FILE;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

struct run_result {
    int status = -1;
    std::string transcript;
    std::string err;
};

// A line of a test order: product line with quantities in stock units
// (the line's unit is the stock unit) at a price per unit.
struct test_line {
    int number;
    double ordered;
    double allocated;
    double despatched = 0;
    char state = ' ';
    double price = 10;
    char type = 'P';
};

// A company of its own with a customer C1 and the keys a confirmation
// needs: stock control off, no stock queue, no nominal ledger.
class despatch_company : public despatch_test::program_company {
public:
    despatch_company() : program_company("dc", "Despatch tests", "Customer C1", true) {}

    // Installs project code for the programs run afterwards.
    void install_project(const char* code) { install_projects(std::string(code) + "\n"); }

    // A header of the order at status, with discount and hold indicator.
    void add_order(const char* number, char status, double discount = 0, char hold = ' ', char ship_note = 'N') {
        ophead_row h{};
        ophead_x x{};
        std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", number);
        std::snprintf(h.customer, sizeof h.customer, "%-8.8s", "C1");
        std::snprintf(h.invoice_account, sizeof h.invoice_account, "%-8.8s", "C1");
        std::snprintf(h.statement_account, sizeof h.statement_account, "%-8.8s", "C1");
        std::snprintf(h.address1, sizeof h.address1, "Customer C1");
        h.status[0] = status;
        h.hold[0] = hold;
        h.ship_note_flag[0] = ship_note;
        h.order_discount = discount;
        std::snprintf(h.date_received, sizeof h.date_received, "15/01/24");
        std::snprintf(h.date_entered, sizeof h.date_entered, "15/01/24");
        const int handle = FileOpen(OPHEAD_FILE, 1);
        ASSERT_GE(handle, 0);
        EXPECT_TRUE(ophead_write(handle, h, x)) << number << " " << errcode;
    }

    void add_line(const char* number, const test_line& l) {
        opdet_row row{};
        opdet_x x{};
        ASSERT_EQ(opdet_new_line(row, x, number, l.number, "EACH"), 0);
        row.line_type[0] = l.type;
        std::snprintf(row.warehouse, sizeof row.warehouse, "W1");
        std::snprintf(row.product, sizeof row.product, "PROD%d", l.number);
        row.ordered_qty = row.sell_ordered_qty = l.ordered;
        row.allocated_qty = row.sell_allocated_qty = l.allocated;
        row.despatched_qty = row.sell_despatched_qty = l.despatched;
        row.net_price = row.sell_net_price = l.price;
        row.list_price = row.sell_list_price = l.price;
        row.net_value = l.ordered * l.price;
        row.line_state[0] = l.state;
        const int handle = FileOpen(OPDET_FILE, 1);
        ASSERT_GE(handle, 0);
        EXPECT_TRUE(opdet_write(handle, row, x)) << number << " " << errcode;
    }

    // A stock record of the product with units on hand and allocated.
    void add_stock(const char* warehouse, const char* product, double units, double allocated) {
        stock_row stock{};
        char key[40];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
        std::memcpy(stock.warehouse, key, sizeof stock.warehouse);
        std::snprintf(stock.product, sizeof stock.product, "%-20.20s", product);
        field_set(stock.description, "Despatched product");
        stock.units = units;
        stock.allocated_qty = allocated;
        const int h = FileOpen(STOCK_FILE, 1);
        ASSERT_GE(h, 0);
        EXPECT_GE(AWrite(h, &stock, sizeof stock, 0), 0) << dbi_errmsg();
    }

    std::string run_log() const { return read_file(dir() / "dc" / "log" / "system.log"); }

    std::string key(const char* name) const {
        const int h = dbi_open("sysdir.m", 0, 0, 0);
        sysdir_rec row{};
        char key[16];
        std::snprintf(key, sizeof key, "%s", name);
        const bool found = h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) == 0;
        if (h >= 0) dbi_close(h, 0);
        return found ? text_of(row.value) : "<missing>";
    }

    std::optional<ophead_row> order(const char* number) const {
        ophead_row h{};
        ophead_x x{};
        if (!ophead_read(FileOpen(OPHEAD_FILE, 1), number, 0, h, x)) return std::nullopt;
        return h;
    }
    double balance(const char* code) const {
        const int h = FileOpen(CUSTOMER_FILE, 1);
        char key[16];
        std::snprintf(key, sizeof key, "%-8.8s", code);
        slcust_row row{};
        if (ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return -999;
        return row.balance;
    }

    // Runs "vestrad vstr_opdent <params>" under the script.
    run_result run(const std::vector<std::string>& params, const std::string& script, const std::string& name = "") const {
        std::vector<std::string> args{"vstr_opdent"};
        args.insert(args.end(), params.begin(), params.end());
        run_result r;
        r.status = run_vestrad(args, script, name);
        r.transcript = transcript(name);
        r.err = stderr_text(name);
        return r;
    }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---------------------------------------------------------------- start

TEST(DespatchStart, ParametersAndSettingsThatStopTheProgramBeforeAnyScreen) {
    struct start_case {
        std::vector<std::string> params;
        const char* key;    // a system key set for the case ("" none)
        const char* value;
        const char* project;  // a project installed for the case ("" none)
        const char* popup;  // the message the run ends with
    };
    const start_case cases[] = {
        {{"X"}, "", "", "", "POPUP invalid_parameter"},
        {{"N", ""}, "", "", "", "POPUP invalid_parameter"},
        {{"I", "  "}, "", "", "", "POPUP invalid_parameter"},
        {{""}, "OPMULTUNIT", "SELL", "", "POPUP STPRODCONV_incomp"},
        {{"B"}, "", "", "DA0740", "POPUP no_bulk"},
        {{"N", "X1"}, "OPAMENDCST", "YES", "DA0398", "POPUP both_cost_keys_yes"},
        {{""}, "OPNLSALES", "NOSUCHCODE", "", "POPUP opnlsales_invalid"},
    };
    for (const start_case& c : cases) {
        despatch_company co;
        if (std::string(c.key) == "OPMULTUNIT") {
            co.set_key("ST_INSTAL", "YES");
            co.set_key("STPRODCONV", "YES");
        }
        if (std::string(c.key) == "OPAMENDCST") co.set_key("OPTRCOST", "YES");
        if (std::string(c.key) == "OPNLSALES") co.set_key("NL_INSTAL", "YES");
        if (*c.key) co.set_key(c.key, c.value);
        if (*c.project) co.install_project(c.project);
        const run_result r = co.run(c.params, "ENTER\n");
        EXPECT_NE(r.status, 0) << c.popup << "\n" << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, c.popup)) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "FORM main1")) << "no screen before the refusal\n" << r.transcript;
    }
}

TEST(DespatchStart, MultipleUnitsAllowProductConversion) {
    despatch_company co;
    co.set_key("ST_INSTAL", "YES");
    co.set_key("OPMULTUNIT", "YES");
    co.set_key("STPRODCONV", "YES");
    const run_result r = co.run({""}, "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "FORM main1")) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "Z9/6.305.1.12")) << r.transcript;
}

// ---------------------------------------------------------------- order choice

TEST(DespatchOrderChoice, TheClerkMayConfirmOnlyOrdersWhoseDespatchNoteWasSent) {
    despatch_company co;
    co.add_order("A5", '5');
    co.add_order("A6H", '6', 0, 'H');
    co.add_order("A6", '6');
    co.add_line("A6", {1, 5, 5});
    const run_result r = co.run({""}, "=A5\nF9\nENTER\n=A6H\nF9\nENTER\n=NONE\nF9\nENTER\n=CN1\nF9\n=A6\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP despatch_not_sent (\"A5\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP order_suspended (\"A6H\")")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP despatch_not_sent (\"A6H\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP order_not_on_file (\"NONE\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM header")) << r.transcript;
    // F1 on the header leaves the order as it was and unlocked.
    EXPECT_EQ(co.order("A6")->status[0], '6');
    EXPECT_EQ(co.lines("A6")[0].line_state[0], ' ');
    // The end of the session says what it did, on the screen and in the
    // run log: the refused orders were never opened.
    const char* said = "Orders confirmed as despatched: 0; orders opened and left as they were: 1";
    EXPECT_TRUE(has(r.transcript, std::string("  session_end = \"") + said + "\"")) << r.transcript;
    EXPECT_TRUE(has(co.run_log(), said)) << co.run_log();
}

TEST(DespatchOrderChoice, ModeIAcceptsAnOrderAwaitingDespatchAndRefusesOthersWithoutReadingThem) {
    despatch_company co;
    co.add_order("B5", '5');
    co.add_line("B5", {1, 5, 5, 5, 'D'});
    co.add_order("B7", '7');
    // '5' is accepted in mode "I": the header comes, F1 abandons.
    run_result r = co.run({"I", "B5"}, "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "FORM header")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "F6 Despatch the whole order")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "F7 Despatch line by line")) << "mode I despatches the whole order\n" << r.transcript;
    r = co.run({"I", "B7"}, "ENTER\n", "b7");
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_order_status (\"B7\")")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM header")) << r.transcript;
    r = co.run({"I", "CN0001"}, "", "cn");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
}

// ---------------------------------------------------------------- completion

// Order at '6' with a discount of 10.00, one line of 10 at 10.00 of which 4
// were despatched: F7 goes straight to the completion (no line is left to
// confirm), F3 drops the rest.
TEST(DespatchCompletion, DroppingTheRestKeepsTheDespatchedPartAndItsShareOfTheDiscount) {
    despatch_company co;
    co.add_order("D1", '6', 10.0);
    co.add_line("D1", {1, 10, 10, 4, 'P'});
    const run_result r = co.run({""}, "=D1\nF9\nF7\nF3\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<opdet_row> lines = co.lines("D1");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(lines[0].line_state[0], 'D');
    EXPECT_DOUBLE_EQ(lines[0].net_value, 40.0);
    const ophead_row h = *co.order("D1");
    EXPECT_EQ(h.status[0], '7');
    EXPECT_NEAR(h.order_discount, 4.0, 1e-9);
    // The order is worth 66.00 less on its customer's balance: lines of
    // 100.00 and a discount of 10.00 became 40.00 and 4.00.
    EXPECT_NEAR(co.balance("C1"), -66.0, 1e-9);
    // The order's totals are stored again (the lines, and the discount as
    // the order totals count it).
    EXPECT_NEAR(h.net_total, 44.0, 1e-9);
}

TEST(DespatchCompletion, TheClerkMayLeaveTheRestOnTheOrder) {
    despatch_company co;
    co.add_order("D2", '6', 10.0);
    co.add_line("D2", {1, 10, 10, 4, 'P'});
    const run_result r = co.run({""}, "=D2\nF9\nF7\nF1\nF8\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "BELL")) << "F1 is no answer\n" << r.transcript;
    const ophead_row h = *co.order("D2");
    EXPECT_EQ(h.status[0], '6');
    EXPECT_DOUBLE_EQ(h.order_discount, 10.0);
    ASSERT_EQ(co.lines("D2").size(), 1u);
    EXPECT_EQ(co.lines("D2")[0].line_state[0], 'P');
}

TEST(DespatchCompletion, ModeNDropsWhatCouldNotBeDespatchedAndEndsAtStatus7) {
    despatch_company co;
    co.add_order("N1", '6', 10.0);
    co.add_line("N1", {1, 10, 10, 4, 'P'});
    co.add_line("N1", {2, 5, 0, 0, ' '});
    const run_result r = co.run({"N", "N1"}, "");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<opdet_row> lines = co.lines("N1");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(lines[0].line_state[0], 'D');
    const ophead_row h = *co.order("N1");
    EXPECT_EQ(h.status[0], '7');
    // Goods 10 x 10 (the unallocated line adds nothing): 40 of 100.
    EXPECT_NEAR(h.order_discount, 4.0, 0.001);
    EXPECT_FALSE(has(r.transcript, "POPUP")) << "no pop-up without a clerk\n" << r.transcript;
}

TEST(DespatchCompletion, AnOrderWithNothingDespatchedStillEndsAt7InModeN) {
    despatch_company co;
    co.add_order("N2", '6');
    co.add_line("N2", {1, 5, 0, 0, ' '});
    const run_result r = co.run({"N", "N2"}, "");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    // Nothing despatched is no part despatch: nothing is dropped.
    ASSERT_EQ(co.lines("N2").size(), 1u) << r.transcript;
    EXPECT_EQ(co.lines("N2")[0].line_state[0], ' ');
    EXPECT_EQ(co.order("N2")->status[0], '7');
}

TEST(DespatchCompletion, ModeNRefusesOrdersItMayNotTouchWithoutAPopUp) {
    despatch_company co;
    co.add_order("H1", '6', 0, 'H');
    co.add_line("H1", {1, 5, 5, 2, 'P'});
    co.add_order("S3", '3');
    co.add_line("S3", {1, 5, 5, 2, 'P'});
    for (const char* number : {"H1", "S3", "MISSING"}) {
        const run_result r = co.run({"N", number}, "", number);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    }
    // Each refusal is in the run log with its order.
    const std::string log = co.run_log();
    EXPECT_TRUE(has(log, "Order H1 is not awaiting despatch")) << log;
    EXPECT_TRUE(has(log, "Order S3 is not awaiting despatch")) << log;
    EXPECT_TRUE(has(log, "Order MISSING is not on file")) << log;
    EXPECT_EQ(co.order("H1")->status[0], '6');
    EXPECT_EQ(co.lines("H1")[0].line_state[0], 'P');
    EXPECT_EQ(co.order("S3")->status[0], '3');
}

}  // namespace

namespace {

// OPBACKDESP "YES": a part-despatched order gets a back order of what is
// left, in each mode that makes one; the order itself ends at '7' with the
// despatched part. Modes "I" and "N" back order what was never allocated
// (the despatch took the whole allocation); F6 and the picking-list
// despatch "P" what the despatch left of the allocation.
TEST(DespatchCompletion, BackOrderOfTheRestInEveryModeThatMakesOne) {
    struct back_case {
        std::vector<std::string> params;
        const char* script;
        double allocated;
    };
    const back_case cases[] = {
        // The back-order run tells the clerk once that EC trade statistics
        // are not kept here (a pop-up of its own), and its new number.
        {{"N", "BO"}, "", 4},
        {{"P", "BO"}, "", 10},
        {{""}, "=BO\nF9\nF7\nF6\nENTER\nENTER\nF1\n", 10},
    };
    for (const back_case& c : cases) {
        despatch_company co;
        co.set_key("OPBACKDESP", "YES");
        co.set_key("OPBKORDLIM", "9");
        co.add_order("BO", '6');
        co.add_line("BO", {1, 10, c.allocated, 4, 'P'});
        const run_result r = co.run(c.params, c.script);
        const std::string mode = c.params[0];
        EXPECT_EQ(r.status, 0) << mode << "\n" << r.transcript << r.err;
        const ophead_row h = *co.order("BO");
        EXPECT_EQ(h.status[0], '7') << mode << "\n" << r.transcript;
        const std::string back = text_of(h.derived_order);
        ASSERT_FALSE(back.empty()) << mode << "\n" << r.transcript << r.err;
        const std::vector<opdet_row> rest = co.lines(back.c_str());
        ASSERT_EQ(rest.size(), 1u) << mode << " " << back;
        EXPECT_DOUBLE_EQ(rest[0].ordered_qty, 6) << mode;
        const std::vector<opdet_row> kept = co.lines("BO");
        ASSERT_GE(kept.size(), 1u) << mode;
        EXPECT_DOUBLE_EQ(kept[0].despatched_qty, 4) << mode;
        EXPECT_EQ(kept[0].line_state[0], 'D') << mode;
        if (mode != "") { EXPECT_FALSE(has(r.transcript, "POPUP")) << "no pop-up without a clerk\n" << r.transcript; }
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    }
}

// The back order of a part despatch is made whole or not at all: killed
// at each point where the run commits, in turn, the company holds the
// order's 10 once (the despatched 4 on the order, the 6 left open on the
// order or on a back order, never on both and never on neither), and a
// back order on file has its line. Before, each row of the back order was committed
// by itself, and a run killed between them left the rest twice or not at
// all.
TEST(DespatchCompletion, ARunKilledWhileItMakesTheBackOrderLeavesItWholeOrNotMade) {
    int points = 0;
    for (int n = 1;; ++n) {
        ASSERT_LE(n, 200) << "the run never ended by itself";
        despatch_company co;
        co.set_key("OPBACKDESP", "YES");
        co.set_key("OPBKORDLIM", "9");
        co.add_order("BO", '6');
        co.add_line("BO", {1, 10, 4, 4, 'P'});
        const std::string name = "kill" + std::to_string(n);
        co.script(name, "");
        std::vector<std::string> env = co.env(name);
        env.push_back("VESTRA_CRASH_AT=" + std::to_string(n));
        dbi_shutdown();
        const int status = run_program({build_program_path("bundles/vestrad"), "vstr_opdent", "N", "BO"}, env,
                                       co.dir() / (name + "stderr.txt"));
        db_company_open("dc");
        const bool killed = status == -1;
        if (!killed) {
            EXPECT_EQ(status, 0) << co.transcript(name) << co.stderr_text(name);
        }
        double open = 0, despatched = 0;
        int lines = 0;
        const int h = FileOpen(OPHEAD_FILE, 1);
        char key[16] = {};
        ophead_row header{};
        for (int st = ARead(h, DBI_FIRST, key, 1, 0, &header, sizeof header); st >= 0;
             st = ARead(h, DBI_NEXT, key, 1, 0, &header, sizeof header)) {
            const std::string number = text_of(header.order_number);
            const std::vector<opdet_row> of_order = co.lines(number.c_str());
            if (number != "BO") {
                EXPECT_EQ(of_order.size(), 1u) << "back order " << number << " at point " << n;
            }
            for (const opdet_row& l : of_order) {
                if (l.line_state[0] != 'D') open += l.ordered_qty - l.despatched_qty;
                despatched += l.despatched_qty;
                ++lines;
            }
        }
        EXPECT_DOUBLE_EQ(open, 6) << "left open at point " << n << ": " << lines << " lines";
        EXPECT_DOUBLE_EQ(despatched, 4) << "at point " << n;
        if (!killed) break;
        points = n;
    }
    std::printf("commit points of the back order's despatch: %d\n", points);
}

}  // namespace

namespace {

// With stock control: mode "N" despatches every allocated line through the
// stock issue of the line unit and completes the order at '7'; the stock
// record gives up what left.
TEST(DespatchWholeOrder, ModeNIssuesTheAllocatedStockAndCompletesTheOrder) {
    despatch_company co;
    co.set_key("ST_INSTAL", "YES");
    co.add_stock("W1", "PROD1", 50, 10);
    co.add_order("S1", '6');
    co.add_line("S1", {1, 10, 10, 0, ' '});
    const run_result r = co.run({"N", "S1"}, "");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<opdet_row> lines = co.lines("S1");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].line_state[0], 'D') << r.transcript << r.err;
    EXPECT_DOUBLE_EQ(lines[0].despatched_qty, 10);
    EXPECT_EQ(co.order("S1")->status[0], '7');
    const stock_row stock = co.stock("W1", "PROD1");
    EXPECT_DOUBLE_EQ(stock.units, 40);
    EXPECT_DOUBLE_EQ(stock.allocated_qty, 0);
}

}  // namespace

namespace {

// The clerk's F6 despatches the whole order; the order asks for a ship
// note, which F10 prints through the despatch print engine; F10 again
// prints it once more, marked as printed again.
TEST(DespatchWholeOrder, F6DespatchesTheOrderAndF10PrintsItsShipNote) {
    despatch_company co;
    co.set_key("ST_INSTAL", "YES");
    co.add_stock("W1", "PROD1", 50, 10);
    co.set_key("LASTSHNO", "000100");
    co.set_key("LASTSHFM", "");
    co.add_order("S2", '6', 0, ' ', 'Y');
    co.add_line("S2", {1, 10, 10, 0, ' '});
    // F10, the engine's print settings accepted with F9, F10 and F9 again
    // for the reprint, then F1 leaves the reprint offer and F1 the program.
    std::error_code ec;
    std::filesystem::remove_all(co.dir() / "dc" / "spool", ec);
    const run_result r = co.run({""}, "=S2\nF9\nF6\nF10\nF9\nF10\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(co.lines("S2")[0].line_state[0], 'D');
    const ophead_row h = *co.order("S2");
    EXPECT_EQ(h.status[0], '7');
    EXPECT_EQ(h.ship_note_flag[0], 'P') << "printed once\n" << r.transcript;
    // What went is what was ordered: the customer's balance is unchanged.
    EXPECT_NEAR(co.balance("C1"), 0.0, 1e-9);
    EXPECT_EQ(std::atol(co.key("LASTSHNO").c_str()), 101) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "KEYS \"F10 Reprint the ship note, F1 End\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    std::vector<std::string> notes;
    for (const spool_info& job : spool_list((co.dir() / "dc" / "spool").string())) {
        const std::string text = read_file(co.dir() / "dc" / "spool" / job.file);
        if (has(text, "SHIP NOTE")) notes.push_back(text);
    }
    ASSERT_EQ(notes.size(), 2u) << r.transcript;
    EXPECT_FALSE(has(notes[0], "REPRINT")) << notes[0];
    EXPECT_TRUE(has(notes[1], "SHIP NOTE REPRINT")) << notes[1];
}

// Where lots are kept (DA0740) the whole order leaves on F6 only when it
// carries its lots: an order without them asks, F1 keeps the header on
// the screen with nothing despatched, F9 accepts it without lots.
TEST(DespatchWholeOrder, F6AsksForTheLotsOfAnOrderThatHasNone) {
    struct {
        const char* what;
        const char* answer;
        char state;
        char status;
    } cases[] = {
        {"F1 amends", "F1\nF1\n", ' ', '6'},
        {"F9 accepts", "F9\nF1\n", 'D', '7'},
    };
    for (const auto& c : cases) {
        despatch_company co;
        co.install_project("DA0740");
        co.set_key("ST_INSTAL", "YES");
        co.add_stock("W1", "PROD1", 50, 10);
        co.add_order("S3", '6');
        co.add_line("S3", {1, 10, 10, 0, ' '});
        const run_result r = co.run({""}, std::string("=S3\nF9\nF6\n") + c.answer + "F1\nF1\n");
        EXPECT_EQ(r.status, 0) << c.what << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, "Lots incomplete")) << c.what << r.transcript;
        EXPECT_EQ(co.lines("S3")[0].line_state[0], c.state) << c.what << r.transcript;
        EXPECT_EQ(co.order("S3")->status[0], c.status) << c.what;
    }
}

// While F6 despatches the order, what it asks stands over a header the
// clerk can still read: the order's dates and territory are not drawn
// over, and the progress is told on the key line.
TEST(DespatchWholeOrder, F6KeepsTheHeaderInSightWhileTheOrderGoes) {
    despatch_company co;
    co.set_key("ST_INSTAL", "YES");
    co.set_key("STLIFOFIFO", "FIFO");
    despatch_test::product("BOLT", 10, 5);
    despatch_test::layer("BOLT", "000001", 10, 5, 2.0);
    co.add_order("S3", '6');
    despatch_test::put_line("S3", {1, 'P', "BOLT", 5});
    despatch_test::allocation("BOLT", "000001", despatch_test::line_key("S3", 1), 5);
    const run_result r = co.run({""}, "=S3\nF9\nF6\nSCREEN\nF9\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t shot = r.transcript.find("SCREEN 80x24");
    ASSERT_NE(shot, std::string::npos) << r.transcript;
    const std::string screen = r.transcript.substr(shot, r.transcript.find("END SCREEN", shot) - shot);
    EXPECT_TRUE(has(screen, "F9 Issue the stock of S3")) << screen;
    EXPECT_TRUE(has(screen, "Entered 15/01/24")) << screen;
    EXPECT_TRUE(has(screen, "Territory")) << screen;
    EXPECT_TRUE(has(screen, "|Despatching the order")) << screen;
    EXPECT_EQ(co.order("S3")->status[0], '7');
}

}  // namespace

namespace {

// An order held by another user: mode "N" tries about a minute (a moment
// between tries under SLEEP), names the order in the run log and leaves
// it; once it is free the same call confirms it.
TEST(DespatchLocks, ModeNPassesOverAnOrderHeldByAnotherUserAndLogsIt) {
    despatch_company co;
    co.add_order("L1", '6');
    co.add_line("L1", {1, 10, 10, 4, 'P'});
    {
        const int h = dbi_open("op/ophead.m", 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        char key[16] = "L1        ";
        ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0), 0) << dbi_errmsg();
        const run_result r = co.run({"N", "L1"}, "", "held");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
        EXPECT_TRUE(has(co.run_log(), "Order L1 is in use by another user")) << co.run_log();
        EXPECT_EQ(co.order("L1")->status[0], '6');
        dbi_unlock(h, 0);
        dbi_close(h, 0);
    }
    const run_result r = co.run({"N", "L1"}, "", "free");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(co.order("L1")->status[0], '7');
    EXPECT_EQ(co.lines("L1")[0].line_state[0], 'D');
}

}  // namespace

namespace {

// The direct call of the despatch runs in this process with the screen
// under the script, the services given set for the call only: -1 gives
// 10, 0 gives 20, anything else 30.
int direct_call(const despatch_company& co, const char* mode, const char* order, const std::string& script,
                opdent_equipment_fn equipment = nullptr, const opdent_derived_services* derived = nullptr,
                opdent_order_discounts_fn discounts = nullptr, opdent_asset_templates_fn assets = nullptr) {
    const fs::path script_path = co.dir() / (std::string("direct-") + mode + "-script.txt");
    const fs::path transcript_path = co.dir() / (std::string("direct-") + mode + "-transcript.txt");
    std::ofstream(script_path) << script;
    // The run starts as a program starts: the company opened afresh, the
    // process's kept answers forgotten, the screen with no form open.
    const int testing_before = _testing;
    dbi_shutdown();
    forget_process_kept();
    screen_state_forget();
    EXPECT_EQ(db_company_open("dc"), 0) << dbi_errmsg();
    screen_configure(script_path.string(), transcript_path.string());
    opdent_set_equipment(equipment);
    opdent_set_derived(derived);
    opdent_set_order_discounts(discounts);
    opdent_set_asset_templates(assets);
    const int result = opdent_run(mode, order);
    opdent_set_equipment(nullptr);
    opdent_set_derived(nullptr);
    opdent_set_order_discounts(nullptr);
    opdent_set_asset_templates(nullptr);
    screen_configure_forget();
    _testing = testing_before;
    dbi_shutdown();
    db_company_open("dc");
    return result == -1 ? 10 : result == 0 ? 20 : 30;
}

TEST(DespatchDirectCall, ResultsOfTheModesTheDespatchRunsUse) {
    despatch_company co;
    co.add_order("R1", '6');
    co.add_line("R1", {1, 10, 10, 4, 'P'});
    co.add_order("R2", '6');
    co.add_line("R2", {1, 10, 10, 4, 'P'});
    co.add_order("R3", '6');
    co.add_line("R3", {1, 10, 10, 4, 'P'});
    // Mode "I": F1 on the header abandons (0), F6 confirms (-1).
    EXPECT_EQ(direct_call(co, "I", "R1", "F1\n"), 20);
    EXPECT_EQ(co.order("R1")->status[0], '6');
    EXPECT_EQ(direct_call(co, "I", "R2", "F6\n"), 10);
    EXPECT_EQ(co.order("R2")->status[0], '7');
    // Mode "N": 0 whatever became of the order.
    EXPECT_EQ(direct_call(co, "N", "R3", ""), 20);
    EXPECT_EQ(co.order("R3")->status[0], '7');
    EXPECT_EQ(direct_call(co, "N", "NONE", ""), 20);
}

}  // namespace

namespace {

// At a clerk's terminal: the real vestrad in a tmux pane.
// The order's value on the header is what its totals count: a set priced
// on its bundle line counts once, though its components (entered before
// they were kept without prices) carry prices of their own.
TEST(DespatchOrderChoice, TheHeaderShowsTheValueOfASetOnce) {
    despatch_company co;
    co.add_order("S1", '6');
    co.add_line("S1", {1, 2, 2, 0, ' ', 30, 'B'});
    co.add_line("S1", {2, 2, 2, 0, ' ', 24, 'P'});
    co.add_line("S1", {3, 2, 2, 0, ' ', 12.5, 'S'});
    for (int n : {2, 3}) {
        opdet_row l{};
        opdet_x x{};
        const int h = FileOpen(OPDET_FILE, 1);
        ASSERT_TRUE(opdet_read(h, "S1", n, 1, l, x));
        field_set(l.bundle_link, "B   1");
        ASSERT_TRUE(opdet_rewrite(h, l, x));
    }
    const run_result r = co.run({""}, "=S1\nF9\nF1\nF1\n", "set");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "  value = \"               60.00\"")) << r.transcript;
}

TEST(DespatchTerminal, AClerkConfirmsAnOrderAndDropsTheRest) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    despatch_company co;
    co.add_order("T1", '6', 10.0);
    co.add_line("T1", {1, 10, 10, 4, 'P'});
    terminal_pane pane(tmux, co.dir());
    ASSERT_TRUE(pane.start(program_environment(co.dir(), "dc"), {VESTRAD_BIN, "vstr_opdent", ""}));
    ASSERT_TRUE(pane.wait_for("Order to confirm as despatched")) << pane.screen();
    pane.type("T1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F7 Despatch line by line")) << pane.screen();
    ASSERT_TRUE(pane.wait_for("Despatch note sent")) << pane.screen();
    pane.keys({"F7"});
    ASSERT_TRUE(pane.wait_for("F3 Drop the rest")) << pane.screen();
    pane.keys({"F3"});
    ASSERT_TRUE(pane.wait_for("Order to confirm as despatched")) << pane.screen();
    pane.keys({"F1"});
    // The end of the session stays on the screen until the clerk has read it.
    ASSERT_TRUE(pane.wait_for("F9 Continue")) << pane.screen();
    EXPECT_NE(pane.screen().find("Orders confirmed as despatched: 1; orders opened and left as they were: 0"),
              std::string::npos)
        << pane.screen();
    pane.keys({"F9"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_EQ(co.order("T1")->status[0], '7');
    EXPECT_NEAR(co.order("T1")->order_discount, 4.0, 1e-9);
    EXPECT_EQ(co.lines("T1")[0].line_state[0], 'D');
}

}  // namespace

namespace {

// F2 on the order number: the browse left with F1 asks the number again;
// an order chosen in the browse is taken as if typed.
TEST(DespatchOrderChoice, TheBrowseChoosesTheOrderOrAsksTheNumberAgain) {
    despatch_company co;
    co.add_order("W1", '6');
    co.add_line("W1", {1, 5, 5, 5, 'D'});
    const run_result r = co.run({""}, "F2\nF1\nF2\nENTER\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t left = r.transcript.find("KEY F1\nREAD main1.order = \"\"");
    EXPECT_NE(left, std::string::npos) << r.transcript;
    const size_t chosen = r.transcript.find("FORM header (op/despatch_confirm)");
    EXPECT_NE(chosen, std::string::npos) << r.transcript;
    EXPECT_LT(left, chosen) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "  order = \"W1\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
}

}  // namespace

namespace {

// Where contract billing is installed, the equipment systems of the
// despatched order are built by the service registered for them; with
// none the run log says they were not built.
void equipment_double(opdent_state& r, bool interactive) {
    std::ofstream(getenv("EQUIPMENT_LOG"), std::ios::app) << opdent_text(r.o.number) << (interactive ? " i" : " u") << "\n";
}

TEST(DespatchDirectCall, EquipmentSystemsOfTheDespatchedOrderWhereContractBillingIsInstalled) {
    despatch_company co;
    co.set_key("RB_INSTAL", "YES");
    co.add_order("E1", '6');
    co.add_line("E1", {1, 10, 10, 10, 'D'});
    co.add_order("E2", '6');
    co.add_line("E2", {1, 10, 10, 10, 'D'});
    const fs::path log = co.dir() / "equipment.log";
    setenv("EQUIPMENT_LOG", log.c_str(), 1);
    EXPECT_EQ(direct_call(co, "N", "E1", "", equipment_double), 20);
    EXPECT_EQ(read_file(log), "E1 i\n");
    EXPECT_EQ(direct_call(co, "N", "E2", ""), 20);
    EXPECT_TRUE(has(co.run_log(), "The equipment systems of order E2 are not built here")) << co.run_log();
    EXPECT_EQ(co.order("E2")->status[0], '7');
}

}  // namespace

namespace {

// A company without a currency type for the sales ledger trades in its own
// currency: the program starts.
TEST(DespatchStart, ACompanyWithoutASalesCurrencyTypeStarts) {
    despatch_company co;
    co.set_key("SLCURRTYPE", "");
    const run_result r = co.run({""}, "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "FORM main1")) << r.transcript << r.err;
}

}  // namespace

namespace {

// Every line went in full on the line screen: the clerk confirms the order
// despatched (F9) or leaves it open (F8); F1 is no answer.
TEST(DespatchCompletion, AFullyDespatchedOrderIsConfirmedOrLeftOpenAfterTheLineScreen) {
    const struct {
        const char* key;
        char status;
    } cases[] = {{"F9", '7'}, {"F8", '6'}};
    for (const auto& c : cases) {
        despatch_company co;
        co.add_order("F1", '6');
        co.add_line("F1", {1, 10, 10, 10, 'D'});
        const run_result r = co.run({""}, std::string("=F1\nF9\nF7\nF1\n") + c.key + "\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, "F8 Leave the order open  F9 Confirm the order despatched")) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "BELL")) << r.transcript;
        EXPECT_EQ(co.order("F1")->status[0], c.status) << c.key << "\n" << r.transcript;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    }
}

}  // namespace

namespace {

// Derived orders (DA0282) through the services registered for them: the
// rest goes to the order's back-order sections instead of a back order,
// and the status comes from its lines.
bool derived_yes(const ophead_row&) { return true; }
bool derived_section(opdent_state& r) {
    std::ofstream(getenv("DERIVED_LOG"), std::ios::app) << "section " << opdent_text(r.o.number) << "\n";
    return true;
}
char derived_status(opdent_state&) { return '5'; }

TEST(DespatchDirectCall, ADerivedOrderMovesTheRestToItsBackOrderSections) {
    despatch_company co;
    co.install_project("DA0282");
    co.set_key("OPBACKDESP", "YES");
    co.add_order("V1", '6');
    co.add_line("V1", {1, 10, 10, 4, 'P'});
    co.add_order("V2", '6');
    co.add_line("V2", {1, 10, 10, 4, 'P'});
    const fs::path log = co.dir() / "derived.log";
    setenv("DERIVED_LOG", log.c_str(), 1);
    const opdent_derived_services services{derived_yes, derived_section, derived_status};
    EXPECT_EQ(direct_call(co, "P", "V1", "", nullptr, &services), 20) << read_file(co.dir() / "direct-P-transcript.txt");
    EXPECT_EQ(read_file(log), "section V1\n");
    const ophead_row h = *co.order("V1");
    EXPECT_EQ(h.status[0], '5');
    EXPECT_TRUE(text_of(h.derived_order).empty()) << "no back order";
    // Without the services the order makes its own back order.
    EXPECT_EQ(direct_call(co, "P", "V2", ""), 20);
    EXPECT_EQ(co.order("V2")->status[0], '7');
    EXPECT_FALSE(text_of(co.order("V2")->derived_order).empty());
}

// The same with the services of the original-order records: the derived
// order V1/1 despatched 4 of its 10 keeps 4, and the 6 left go back to
// its base order V1 as a new line in the back-order section, with the
// stock's allocation moved to its back orders; V1/1 is then complete.
TEST(DespatchDirectCall, ADerivedOrderSendsItsRestToTheBaseOrder) {
    despatch_company co;
    std::ofstream(co.dir() / "dc" / "projects") << "DA0277\nDA0282\n";
    co.set_key("OPBACKDESP", "YES");
    co.set_key("OPSECTBACK", "BACK");
    co.add_order("V1", '4');
    co.add_order("V1/1", '6');
    co.add_line("V1/1", {1, 10, 10, 4, 'P'});
    co.add_stock("W1", "PROD1", 20, 10);
    oporigx_row link{};
    std::snprintf(link.line_key, sizeof link.line_key, "%-10.10s%4d", "V1/1", 1);
    std::snprintf(link.original_key, sizeof link.original_key, "%-10.10s%4d", "V1", 1);
    std::snprintf(link.section_key, sizeof link.section_key, "%-10.10s%-10.10s", "V1", "S1");
    ASSERT_GE(AWrite(FileOpen(OPORIGX_FILE, 1), &link, sizeof link, 0), 0) << dbi_errmsg();
    EXPECT_EQ(direct_call(co, "P", "V1/1", "", nullptr, opdent_derived_built()), 20)
        << read_file(co.dir() / "direct-P-transcript.txt");
    const auto derived = co.lines("V1/1");
    ASSERT_EQ(derived.size(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<double>(derived[0].allocated_qty), 4);
    const auto base = co.lines("V1");
    ASSERT_EQ(base.size(), 1u) << read_file(co.dir() / "direct-P-transcript.txt");
    EXPECT_DOUBLE_EQ(static_cast<double>(base[0].ordered_qty), 6);
    EXPECT_EQ(base[0].line_state[0], 'B');
    EXPECT_EQ(co.order("V1")->status[0], '4');
    EXPECT_EQ(co.order("V1/1")->status[0], '7');
    EXPECT_TRUE(text_of(co.order("V1/1")->derived_order).empty()) << "no back order of its own";
    const stock_row stock = co.stock("W1", "PROD1");
    EXPECT_DOUBLE_EQ(static_cast<double>(stock.back_order_qty), 6);
}


// The rest of V1/1 cannot go back to V1: the next original line number,
// V1 2, is taken by a line without its record. The move is undone whole
// (V1/1 keeps its allocation of 10, the stock its allocation, V1 gains no
// line), the run log says why, the header keeps '6' and mode "P" answers
// 1, also as the program's exit status.
TEST(DespatchDirectCall, AFailedMoveOfTheRestStopsTheDerivedOrdersDespatch) {
    despatch_company co;
    std::ofstream(co.dir() / "dc" / "projects") << "DA0277\nDA0282\n";
    co.set_key("OPBACKDESP", "YES");
    co.set_key("OPSECTBACK", "BACK");
    co.add_order("V1", '4');
    co.add_line("V1", {2, 3, 0});
    co.add_order("V1/1", '6');
    co.add_line("V1/1", {1, 10, 10, 4, 'P'});
    co.add_stock("W1", "PROD1", 20, 10);
    oporigx_row link{};
    std::snprintf(link.line_key, sizeof link.line_key, "%-10.10s%4d", "V1/1", 1);
    std::snprintf(link.original_key, sizeof link.original_key, "%-10.10s%4d", "V1", 1);
    std::snprintf(link.section_key, sizeof link.section_key, "%-10.10s%-10.10s", "V1", "S1");
    ASSERT_GE(AWrite(FileOpen(OPORIGX_FILE, 1), &link, sizeof link, 0), 0) << dbi_errmsg();
    EXPECT_EQ(direct_call(co, "P", "V1/1", "", nullptr, opdent_derived_built()), 30)
        << read_file(co.dir() / "direct-P-transcript.txt");
    EXPECT_TRUE(has(co.run_log(), "The rest of V1/1         1 could not go back to its base order")) << co.run_log();
    const auto derived = co.lines("V1/1");
    ASSERT_EQ(derived.size(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<double>(derived[0].allocated_qty), 10);
    const auto base = co.lines("V1");
    ASSERT_EQ(base.size(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<double>(base[0].ordered_qty), 3);
    EXPECT_EQ(co.order("V1")->status[0], '4');
    EXPECT_EQ(co.order("V1/1")->status[0], '6');
    const stock_row stock = co.stock("W1", "PROD1");
    EXPECT_DOUBLE_EQ(static_cast<double>(stock.allocated_qty), 10);
    EXPECT_DOUBLE_EQ(static_cast<double>(stock.back_order_qty), 0);
    // The program itself ends with the same answer.
    const run_result r = co.run({"P", "V1/1"}, "");
    EXPECT_EQ(r.status, 1) << r.transcript << r.err;
    EXPECT_EQ(co.order("V1/1")->status[0], '6');
}

}  // namespace

namespace {

// With discount entries (DA0514) the dropped remainder's discount comes
// from their rescaling, registered by the unit that keeps them; without
// it the header's discount keeps its share and the run log says so.
double rescale_double(double new_value, double old_value, const char* order) {
    std::ofstream(getenv("DISCOUNT_LOG"), std::ios::app) << order << " " << new_value << " " << old_value << "\n";
    return 2.5;
}

TEST(DespatchDirectCall, DiscountEntriesOfADroppedRemainder) {
    despatch_company co;
    co.install_project("DA0514");
    co.add_order("X1", '6', 10.0);
    co.add_line("X1", {1, 10, 10, 4, 'P'});
    co.add_order("X2", '6', 10.0);
    co.add_line("X2", {1, 10, 10, 4, 'P'});
    const fs::path log = co.dir() / "discount.log";
    setenv("DISCOUNT_LOG", log.c_str(), 1);
    EXPECT_EQ(direct_call(co, "N", "X1", "", nullptr, nullptr, rescale_double), 20);
    EXPECT_EQ(read_file(log), "X1 40 100\n");
    EXPECT_NEAR(co.order("X1")->order_discount, 2.5, 1e-9);
    EXPECT_EQ(direct_call(co, "N", "X2", ""), 20);
    EXPECT_NEAR(co.order("X2")->order_discount, 4.0, 1e-9);
    EXPECT_TRUE(has(co.run_log(), "The discount entries of order X2 are not rescaled here")) << co.run_log();
}

}  // namespace

namespace {

// A customer held for despatch: the clerk is told and chooses again; a
// run without a clerk passes the order over without a pop-up.
TEST(DespatchOrderChoice, AnOrderOfACustomerHeldForDespatchIsNotConfirmed) {
    despatch_company co;
    co.add_customer("C9", 'Y');
    co.add_order("HC", '6');
    {
        // The order belongs to C9.
        ophead_row h = *co.order("HC");
        ophead_x x{};
        const int handle = FileOpen(OPHEAD_FILE, 1);
        ASSERT_TRUE(ophead_read(handle, "HC", 1, h, x));
        std::snprintf(h.customer, sizeof h.customer, "%-8.8s", "C9");
        ASSERT_TRUE(ophead_rewrite(handle, h, x));
    }
    co.add_line("HC", {1, 10, 10, 4, 'P'});
    run_result r = co.run({""}, "=HC\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP desp_despatch_held")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM header")) << r.transcript;
    r = co.run({"N", "HC"}, "", "n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    EXPECT_EQ(co.order("HC")->status[0], '6');
    EXPECT_EQ(co.lines("HC")[0].line_state[0], 'P');
}

}  // namespace

namespace {

// Fixed-asset templates (DA0476) of a dropped remainder: a line that went
// in part keeps the templates of what went, an erased line none.
int assets_double(opdent_state&, opdet_row& line, opdet_x&, double keep) {
    std::ofstream(getenv("ASSET_LOG"), std::ios::app) << text_of(line.line_key, 15) << " keeps " << keep << "\n";
    return 0;
}

TEST(DespatchDirectCall, FixedAssetTemplatesOfADroppedRemainder) {
    despatch_company co;
    co.install_project("DA0476");
    co.add_order("FA", '6');
    co.add_line("FA", {1, 10, 10, 4, 'P'});
    co.add_line("FA", {2, 5, 0, 0, ' '});
    const fs::path log = co.dir() / "assets.log";
    setenv("ASSET_LOG", log.c_str(), 1);
    EXPECT_EQ(direct_call(co, "N", "FA", "", nullptr, nullptr, nullptr, assets_double), 20);
    EXPECT_EQ(read_file(log), "FA           1 keeps 4\nFA           2 keeps 0\n");
    EXPECT_EQ(co.lines("FA").size(), 1u);
}

}  // namespace
