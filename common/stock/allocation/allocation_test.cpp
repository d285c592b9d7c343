// The allocation of queue layers to order lines on a temporary company:
// the order the layers are taken in, the rows written, the release, the
// rules that pass layers over, the waits for rows another process holds,
// and two processes allocating one product's layers at once.
#include "common/stock/allocation/allocation.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/allocation/reservation_hooks.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "tables/extensions_stock.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;
using stock_test::start;

// Runs as a static initialiser, before the first test, and the company it sets up is shared by the
// whole file. Rows and settings would therefore carry over from test to test, which is why the
// fixture clears tables before each one and puts settings back after it.
const auto* env = temp_company();

// The blanks are part of the key: the record copies below take 22 bytes from here, and a layer key
// is these 22 followed by a 6-digit sequence, 28 in all.
constexpr const char* ITEM = "01WIDGET              ";  // warehouse and product, 22
constexpr const char* LINE = "00000001  0001";          // order number and line
// One type letter in front of the 14 characters of LINE, so 15 in all. It must stay in step with
// LINE, since allocate passes LINE while the expected rows are built from REF.
constexpr const char* REF = "S00000001  0001";          // the order reference of LINE

std::string layer_key(const char* sequence) { return std::string(ITEM) + sequence; }

stock_row product(char tracking = 'N', double shelf_life = 0) {
    stock_row r = stock_test::widget_record(ITEM, tracking);
    r.shelf_life = shelf_life;
    return r;
}

// Writes one queue row. quantity and free are given apart, so a test can start with stock already
// allocated or reserved: 10 and 6 mean that 4 are spoken for. An expiry_day of 0 means no expiry
// date.
void layer(const char* sequence, double quantity, double free, char passed = 'Y', long expiry_day = 0) {
    stque_row q{};
    std::memcpy(q.stock_key, ITEM, 22);
    field_set(q.sequence, sequence);
    q.passed[0] = passed;
    if (expiry_day) {
        field_set(q.expiry_date, datconv(expiry_day));
        // The expiry index: stock key, expiry day and sequence.
        char k[40];
        std::snprintf(k, sizeof k, "%.22s%06ld%s", ITEM, expiry_day, sequence);
        field_set(q.expiry_key, k);
    } else {
        char k[40];
        // An undated layer gets 999999 in place of the day, so on the expiry index it sorts behind
        // the dated layers of the product.
        std::snprintf(k, sizeof k, "%.22s999999%s", ITEM, sequence);
        field_set(q.expiry_key, k);
    }
    q.quantity = quantity;
    q.free_quantity = free;
    q.unit_cost = 2;
    put_row("st/stque.m", q);
}

void allocation(const char* sequence, const char* ref, double qty) {
    stalloc_row a{};
    // Fills the head of the row as one 43-character key, 28 of layer key and 15 of reference. The
    // size of 44 leaves room for the terminator, which lands just behind the key, so the quantity
    // is set only afterwards.
    std::snprintf(reinterpret_cast<char*>(&a), 44, "%-28.28s%-15.15s", layer_key(sequence).c_str(), ref);
    a.alloc_qty = qty;
    put_row("st/stalloc.m", a);
}

// Every allocation row by its 43-character key.
std::map<std::string, double> allocations() {
    std::map<std::string, double> out;
    const int h = dbi_open("st/stalloc.m", 0, 0, 0);
    stalloc_row a{};
    // The first pass reads from the start of the first key and the later ones step on, so the rows
    // come in key order. A table that does not open gives an empty map.
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &a, sizeof a) >= 0; mode = DBI_NEXT)
        out[std::string(reinterpret_cast<const char*>(&a), 43)] = a.alloc_qty;
    if (h >= 0) dbi_close(h, 0);
    return out;
}

double free_of(const char* sequence) {
    stque_row q{};
    const int h = dbi_open("st/stque.m", 0, 0, 0);
    char key[40];
    std::snprintf(key, sizeof key, "%s", layer_key(sequence).c_str());
    const int found = dbi_read(h, DBI_EQUAL, key, 1, 0, &q, sizeof q);
    dbi_close(h, 0);
    // A missing layer gives -1, which no expected free quantity equals, so it cannot pass for a
    // layer that is used up.
    return found >= 0 ? q.free_quantity : -1;
}

// Builds the same 43 characters that allocations() uses as its map key. The reference is padded
// with blanks to 15, so a shorter one still compares equal to a stored row.
std::string row_key(const char* sequence, const char* ref = REF) {
    char k[64];
    std::snprintf(k, sizeof k, "%-28.28s%-15.15s", layer_key(sequence).c_str(), ref);
    return k;
}

// The company's run log.
std::string run_log() { return slurp(runlog_path()); }

// The usual call of the tests: type S, line LINE, no project. A negative qty goes through the same
// entry and releases instead. An empty ref_date is passed on as it is.
double allocate(double qty, const char* ref_date = "") {
    char project[ALLOC_PROJECT_SIZE] = "";
    return fifo_allocate_select('S', "op", product(), 0, qty, ref_date, LINE, "", project);
}

class Allocation : public ::testing::Test {
protected:
    void SetUp() override {
        // Only these four tables are emptied here. A test that writes others, such as the
        // reservation tables, has to clear them itself.
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stquea.m", "st/stalloc.m"}) clear_table(t);
        put_row("st/stock.m", product());
        // The log is removed so that text found in it later was written by the test at hand.
        std::remove(runlog_path().c_str());
    }
    void TearDown() override {
        // Puts back the settings that the tests change, because the next test works on the same
        // company. PR_INSTAL is not among them; the test that sets it clears it.
        for (const char* k : {"STEXPIRY", "STWARNDAYS"}) set_key(k, nullptr);
        set_key("STLIFOFIFO", "FIFO");
        set_key("STINSPECT", "NONE");
        set_key("STBATINFO", "NO");
        set_projects({});
    }
    // Runs body in the given run mode; the run's status.
    static int run(const std::function<void()>& body, int run_mode = 2) {
        // The body runs after start, so settings and rows written before run are in place when the
        // stock code starts up. Run mode 2 is the unattended run the tests use by default; mode 0
        // is used where popups are expected.
        return in_process([&] {
                   start(run_mode);
                   body();
               })
            .status;
    }
};

TEST_F(Allocation, FifoTakesTheOlderLayerFirstAndOneRowPerLayerAndLine) {
    layer("000001", 5, 5);   // A
    layer("000002", 10, 10); // B
    ASSERT_EQ(run([] {
                  EXPECT_DOUBLE_EQ(allocate(8), 8);
                  EXPECT_DOUBLE_EQ(st_settings().alloc_value, 16);  // 8 at the layers' cost of 2
              }),
              0);
    // 8 asked: A gives all of its 5, B the remaining 3, which leaves B with 10 - 3 = 7 free.
    const std::map<std::string, double> rows = {{row_key("000001"), 5}, {row_key("000002"), 3}};
    EXPECT_EQ(allocations(), rows);
    EXPECT_DOUBLE_EQ(free_of("000001"), 0);
    EXPECT_DOUBLE_EQ(free_of("000002"), 7);

    // Allocating again to the line adds to its row of the layer.
    ASSERT_EQ(run([] { EXPECT_DOUBLE_EQ(allocate(2), 2); }), 0);
    // A has nothing free, so the 2 come from B, whose row grows from 3 to 5 instead of a second
    // row appearing.
    const std::map<std::string, double> added = {{row_key("000001"), 5}, {row_key("000002"), 5}};
    EXPECT_EQ(allocations(), added);
    EXPECT_DOUBLE_EQ(free_of("000002"), 5);
}

TEST_F(Allocation, AQuantityAboveTheFirstLayerSpillsIntoTheNext) {
    layer("000001", 6, 6);
    layer("000002", 6, 6);
    ASSERT_EQ(run([] { EXPECT_DOUBLE_EQ(allocate(10), 10); }), 0);
    const std::map<std::string, double> rows = {{row_key("000001"), 6}, {row_key("000002"), 4}};
    EXPECT_EQ(allocations(), rows);
    EXPECT_DOUBLE_EQ(free_of("000001"), 0);
    // 2 stay free for the next step, where 5 are asked and the call returns the 2 it could get.
    EXPECT_DOUBLE_EQ(free_of("000002"), 2);
    // What the queue does not hold is not allocated.
    ASSERT_EQ(run([] { EXPECT_DOUBLE_EQ(allocate(5), 2); }), 0);
    EXPECT_DOUBLE_EQ(free_of("000002"), 0);
}

TEST_F(Allocation, LifoTakesTheNewerLayerFirst) {
    set_key("STLIFOFIFO", "LIFO");
    layer("999999", 5, 5);    // A, older: LIFO sequences count down
    layer("999998", 10, 10);  // B
    ASSERT_EQ(run([] { EXPECT_DOUBLE_EQ(allocate(8), 8); }), 0);
    // In both modes the lower sequence goes first. Here that is the newer layer, and its 10 cover
    // the 8, so the older one gets no row.
    const std::map<std::string, double> rows = {{row_key("999998"), 8}};
    EXPECT_EQ(allocations(), rows);
    EXPECT_DOUBLE_EQ(free_of("999999"), 5);
    EXPECT_DOUBLE_EQ(free_of("999998"), 2);
}

TEST_F(Allocation, TheReleaseGivesBackTheLastRowsFirst) {
    // The free quantities are set to match the rows below: 10 - 4 = 6 for A and 10 - 3 = 7 for B
    // as far as this line's rows go.
    layer("000001", 10, 6);  // A: 4 allocated
    layer("000002", 10, 7);  // B: 3 allocated
    allocation("000001", REF, 4);
    allocation("000002", REF, 3);
    allocation("000002", "S00000002  0001", 2);  // another line's row stays
    ASSERT_EQ(run([] {
                  char ref[16];
                  // Room for the 15 characters of the reference and its terminator.
                  fifo_order_ref(ref, 'S', LINE);
                  EXPECT_STREQ(ref, REF);
                  // Handles of -1 make the release use its own. It walks back from B: 3, then A's
                  // 4, makes 7, which is 2 above the 5 asked. B's row is erased, and A's row, the
                  // last one reached, keeps those 2.
                  EXPECT_DOUBLE_EQ(fifo_auto_return(ref, "op", product(), 0, 5, "", "", -1, -1), 5);
              }),
              0);
    const std::map<std::string, double> rows = {{row_key("000001"), 2}, {row_key("000002", "S00000002  0001"), 2}};
    EXPECT_EQ(allocations(), rows);
    // A gets back 4 - 2 = 2, so 6 becomes 8; B gets its 3, so 7 becomes 10. The other line's row
    // on B counts for nothing here.
    EXPECT_DOUBLE_EQ(free_of("000001"), 8);
    EXPECT_DOUBLE_EQ(free_of("000002"), 10);

    // More than is allocated releases what is; a layer never holds more
    // free than its quantity.
    layer("000001", 10, 9.5);
    ASSERT_EQ(run([] { EXPECT_DOUBLE_EQ(fifo_auto_return(REF, "op", product(), 0, 50, "", "", -1, -1), 2); }), 0);
    EXPECT_EQ(allocations().count(row_key("000001")), 0u);
    EXPECT_DOUBLE_EQ(free_of("000001"), 10);
    // Nothing left: nothing released; a negative quantity through the
    // entry releases.
    ASSERT_EQ(run([] { EXPECT_DOUBLE_EQ(fifo_auto_return(REF, "op", product(), 0, 1, "", "", -1, -1), 0); }), 0);
    allocation("000002", REF, 3);
    // Minus 2 asks for a release of 2 and returns it as a positive number; the row of 3 is
    // rewritten with 1, not erased.
    ASSERT_EQ(run([] { EXPECT_DOUBLE_EQ(allocate(-2), 2); }), 0);
    EXPECT_DOUBLE_EQ(allocations()[row_key("000002")], 1);
}

TEST_F(Allocation, ZeroQuantitiesAreRefused) {
    layer("000001", 5, 5);
    const auto r = in_process(
        [] {
            // Mode 0, because the release tells its message only when the run is attended. Each of
            // the two calls brings up one popup, and each ENTER of the input answers one.
            start(0);
            EXPECT_DOUBLE_EQ(allocate(0), 0);
            EXPECT_DOUBLE_EQ(fifo_auto_return(REF, "op", product(), 0, 0, "", "", -1, -1), 0);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP allocate_zero"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP auto_return_called"), std::string::npos) << r.transcript;
    EXPECT_TRUE(allocations().empty());
    EXPECT_DOUBLE_EQ(free_of("000001"), 5);
}

TEST_F(Allocation, ARunGivesUpOnARowHeldByAnotherProcessAndChangesNothing) {
    layer("000001", 10, 6);
    layer("000002", 10, 7);
    allocation("000001", REF, 4);
    allocation("000002", REF, 3);
    // The release reads B's row first and gets it, then meets the held row of A. B's 3 do not
    // cover the 5, so A is needed, and the call returns 0 before its writing phase; B's row and
    // both layers must stay as they were.
    with_row_locked("st/stalloc.m", row_key("000001").c_str(), [] {
        EXPECT_EQ(run([] { EXPECT_DOUBLE_EQ(fifo_auto_return(REF, "op", product(), 0, 5, "", "", -1, -1), 0); }), 0);
    });
    const std::string log = run_log();
    EXPECT_NE(log.find("allocation " + row_key("000001")), std::string::npos) << log;
    const std::map<std::string, double> rows = {{row_key("000001"), 4}, {row_key("000002"), 3}};
    EXPECT_EQ(allocations(), rows);
    EXPECT_DOUBLE_EQ(free_of("000001"), 6);
    EXPECT_DOUBLE_EQ(free_of("000002"), 7);

    // A layer held while allocating: nothing is written at all.
    std::remove(runlog_path().c_str());
    layer("000003", 10, 10);
    // 12 need both layer 1 (6 free) and layer 2 (7 free). Layer 3 could cover the rest, but a held
    // layer is not skipped: the whole call gives up, and the 6 already planned from layer 1 must
    // not be written.
    with_row_locked("st/stque.m", layer_key("000002").c_str(), [] {
        EXPECT_EQ(run([] { EXPECT_DOUBLE_EQ(allocate(12), 0); }), 0);
    });
    EXPECT_NE(run_log().find("batch " + layer_key("000002")), std::string::npos) << run_log();
    EXPECT_EQ(allocations(), rows);
    EXPECT_DOUBLE_EQ(free_of("000001"), 6);
}

TEST_F(Allocation, ExpiryAndWarningDaysPassLayersOver) {
    // A fixed reference day, handed to the call, keeps the result independent of the day the test
    // is run.
    const long day = daynum(2026, 4, 10);
    set_key("STEXPIRY", "YES");
    const struct {
        const char* warn_days;
        long expires;  // days after the reference day
        bool used;
    } cases[] = {{"3", 3, true}, {"3", 2, false}, {"3", -1, false}, {"3", 0, false}, {"0", 0, true}, {"0", -1, false}};
    for (const auto& c : cases) {
        clear_table("st/stque.m");
        clear_table("st/stalloc.m");
        set_key("STWARNDAYS", c.warn_days);
        layer("000001", 5, 5, 'Y', day + c.expires);
        layer("000002", 10, 10);  // no expiry date: always usable
        const std::string ref_date = datconv(day);
        ASSERT_EQ(run([&] {
                      char project[ALLOC_PROJECT_SIZE] = "";
                      EXPECT_DOUBLE_EQ(
                          fifo_allocate_select('S', "op", product('N', 30), 0, 7, ref_date.c_str(), LINE, "", project),
                          7);
                  }),
                  0);
        // 7 asked. If the dated layer is usable it gives 5 and the other 2, leaving 0 and 8; if it
        // is passed over the other gives all 7, leaving 5 and 3.
        EXPECT_DOUBLE_EQ(free_of("000001"), c.used ? 0 : 5) << c.warn_days << " " << c.expires;
        EXPECT_DOUBLE_EQ(free_of("000002"), c.used ? 8 : 3) << c.warn_days << " " << c.expires;
    }
}

TEST_F(Allocation, UninspectedAndHeldLayersFollowTheirRules) {
    const struct {
        const char* inspect;
        double allocated, from_inspected, from_uninspected;
    } cases[] = {{"WARNING", 8, 5, 3}, {"FORBIDDEN", 5, 5, 0}, {"NONE", 8, 0, 8}};
    for (const auto& c : cases) {
        clear_table("st/stque.m");
        clear_table("st/stalloc.m");
        set_key("STINSPECT", c.inspect);
        set_key("STBATINFO", "YES");
        layer("000001", 10, 10, 'N');  // uninspected, first in issue order
        layer("000002", 5, 5);
        ASSERT_EQ(run([&] { EXPECT_DOUBLE_EQ(allocate(8), c.allocated); }), 0) << c.inspect;
        EXPECT_DOUBLE_EQ(free_of("000002"), 5 - c.from_inspected) << c.inspect;
        EXPECT_DOUBLE_EQ(free_of("000001"), 10 - c.from_uninspected) << c.inspect;
    }

    // A held layer is never taken while held stock is in use.
    set_key("STINSPECT", "NONE");
    // STBATINFO is still YES from the loop above; together with this project and the tracking 'B'
    // of the call below it makes up the setting for held stock.
    set_projects({"DA0545"});
    clear_table("st/stque.m");
    clear_table("st/stalloc.m");
    layer("000001", 10, 10);
    layer("000002", 5, 5);
    stquea_row held{};
    field_set(held.base_key, layer_key("000001"));
    field_set(held.stock_held_flag, "y");
    put_row("st/stquea.m", held);
    ASSERT_EQ(run([] {
                  char project[ALLOC_PROJECT_SIZE] = "";
                  // 8 asked with 10 free on the first layer, yet only the 5 of the second are
                  // given, because the first one's companion row carries the held flag.
                  EXPECT_DOUBLE_EQ(fifo_allocate_select('S', "op", product('B'), 0, 8, "", LINE, "", project), 5);
              }),
              0);
    EXPECT_DOUBLE_EQ(free_of("000001"), 10);
    EXPECT_DOUBLE_EQ(free_of("000002"), 0);
}

// The project reservation services of the stock issue, as doubles: every
// project's reservations may be used, and each bringing up to date of a
// project's reservation is counted.
int resv_updates = 0;
int any_project(const char*) { return -1; }
int count_update(const char* project, const stock_row&) {
    // The code may be blank-padded, so it is trimmed before it is compared.
    if (std::string(rtrim(project)) == "P1") ++resv_updates;
    return -1;
}

// One reservation of the project on the layer, with the product's total.
void reserve(const char* sequence, const char* project, double qty) {
    stresrv_row r{};
    std::memcpy(&r, layer_key(sequence).data(), 28);
    field_set(r.project_code, project);
    r.res_qty = qty;
    put_row("st/stresrv.m", r);
    stockrv_row t{};
    std::memcpy(t.base_key, ITEM, 22);
    // The total is set to this one reservation, not added up, so it is right only while a product
    // has a single reservation.
    t.proj_res_qty = qty;
    put_row("st/stockrv.m", t);
}

template <class Row>
int count_rows(const char* path) {
    // Row fixes the size of the record read, so it must be the row type of the table at path. A
    // table that does not open counts as 0.
    const int h = dbi_open(path, 0, 0, 0);
    int n = 0;
    Row r{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT) ++n;
    if (h >= 0) dbi_close(h, 0);
    return n;
}

TEST_F(Allocation, TheProjectsReservedStockIsTakenFirstWhenTheServicesAreThere) {
    set_projects({"DA0558"});
    set_key("PR_INSTAL", "YES");
    // The round without services comes first: the counter is not reset between rounds, and
    // services that have been set cannot then reach the round that is to run without them.
    for (const bool services : {false, true}) {
        for (const char* t : {"st/stque.m", "st/stalloc.m", "st/stresrv.m", "st/stockrv.m", "st/strsvaud.m"})
            clear_table(t);
        // Reserved stock has already left the free quantity, hence 4 held and 0 free. Taking it
        // from the reservation must not lower the free quantity again.
        layer("000001", 4, 0);    // all of it reserved for P1
        layer("000002", 10, 10);  // free
        reserve("000001", "P1", 4);
        ASSERT_EQ(run([&] {
                      if (services) {
                          fifo_resv_services s;
                          s.resv_check = any_project;
                          s.project_resv_take = count_update;
                          fifo_set_resv_services(s);
                      }
                      char project[ALLOC_PROJECT_SIZE] = "P1";
                      EXPECT_DOUBLE_EQ(fifo_allocate_select('S', "op", product(), 0, 6, "", LINE, "", project), 6);
                      EXPECT_EQ(resv_updates, services ? 1 : 0);
                  }),
                  0);
        // The reserved layer's free quantity does not move either way.
        EXPECT_DOUBLE_EQ(free_of("000001"), 0);
        if (services) {
            // 6 asked for P1: its reservation gives 4 and free stock of the second layer gives 2.
            // Without the services the reservation is left alone and all 6 come from the second
            // layer.
            const std::map<std::string, double> rows = {{row_key("000001"), 4}, {row_key("000002"), 2}};
            EXPECT_EQ(allocations(), rows);
            EXPECT_DOUBLE_EQ(free_of("000002"), 8);
            EXPECT_EQ(count_rows<stresrv_row>("st/stresrv.m"), 0);  // taken whole
            EXPECT_EQ(count_rows<strsvaud_row>("st/strsvaud.m"), 1);
            // The product's reserved total falls by what was taken.
            const int h = dbi_open("st/stockrv.m", 0, 0, 0);
            stockrv_row total{};
            ASSERT_GE(dbi_read(h, DBI_FIRST, nullptr, 1, 0, &total, sizeof total), 0);
            dbi_close(h, 0);
            EXPECT_DOUBLE_EQ(total.proj_res_qty, 0);
        } else {
            const std::map<std::string, double> rows = {{row_key("000002"), 6}};
            EXPECT_EQ(allocations(), rows);
            EXPECT_EQ(count_rows<stresrv_row>("st/stresrv.m"), 1);
            EXPECT_EQ(count_rows<strsvaud_row>("st/strsvaud.m"), 0);
        }
    }
    // Cleared here because TearDown does not do it.
    set_key("PR_INSTAL", nullptr);
}

TEST_F(Allocation, TwoProcessesNeverAllocateMoreThanALayerHolds) {
    // Four layers of 7 make 28, against 2 processes with 6 lines of 3 each, 36 in all. As 7 is no
    // multiple of 3, some calls have to take from two layers.
    for (int i = 1; i <= 4; ++i) {
        char seq[8];
        std::snprintf(seq, sizeof seq, "%06d", i);
        layer(seq, 7, 7);
    }
    // The database is closed before the fork, so neither child inherits open handles or locks;
    // each opens the company for itself, and the parent opens it again once both have ended.
    dbi_shutdown();
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        pids[p] = fork();
        if (pids[p] == 0) {
            db_company_open("t1");
            unsetenv("SLEEP");  // the waits are real: a second between tries
            start(2);
            for (int line = 1; line <= 6; ++line) {
                char text[16];
                // The order number is p + 1, so the two processes never share a reference. They
                // compete for the layers, not for allocation rows.
                std::snprintf(text, sizeof text, "%08d%02d%04d", p + 1, 0, line);
                char ref[16];
                fifo_order_ref(ref, 'S', text);
                fifo_auto_allocate(ref, "op", product(), 0, 3, "", "", -1, -1, nullptr);
            }
            dbi_shutdown();
            // Ends the child at once, so that it does not go on with the parent's checks and the
            // rest of the test program.
            _exit(0);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    db_company_open("t1");
    std::map<std::string, double> per_layer;
    double total = 0;
    for (const auto& [key, qty] : allocations()) {
        // Adds up the rows of both processes by the 28 characters of layer key at the head of each
        // row key.
        per_layer[key.substr(0, 28)] += qty;
        total += qty;
    }
    EXPECT_DOUBLE_EQ(total, 28);  // 36 asked, 28 held
    for (int i = 1; i <= 4; ++i) {
        char seq[8];
        std::snprintf(seq, sizeof seq, "%06d", i);
        // What the rows hold and what is still free must make up the layer's 7. A lost update
        // would break the sum even where the overall total came out right.
        EXPECT_DOUBLE_EQ(per_layer[layer_key(seq)] + free_of(seq), 7) << seq;
    }
}

}  // namespace
