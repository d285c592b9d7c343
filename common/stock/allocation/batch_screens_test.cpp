// The batch screens under scripts on a temporary company: marking layers,
// cutting and amending quantities, the orders of the browse, the search,
// the removal mode and the de-allocation screen.
#include "common/stock/allocation/batch_screens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation/allocation_plan.h"
#include "common/stock/allocation/reservation_hooks.h"
#include "common/stock/stock_queue/stock_queue.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/testing/read_back.h"
#include "tables/extensions_stock.h"
#include "tables/narrative.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;

// Set up during static initialisation, so the company exists before a test body runs; the tests
// share it, and tables and keys one test changes stay changed until something resets them.
const auto* env = temp_company();

// Exactly 22 bytes, blanks included. The layer number follows at offset 22 of a queue key, where
// allocations() cuts it out, so a change of width breaks both the keys and that cut.
constexpr const char* ITEM = "01WIDGET              ";
// 15 bytes, the width allocation() gives the reference in an allocation key.
constexpr const char* REF = "S00000001  0001";

stock_row product() {
    return stock_test::widget_record(ITEM, 'B');
}

// The 28-byte queue key: the 22 bytes of ITEM, then the number in six digits, so layer_key(2) ends
// in "000002". Zero padding keeps key order equal to number order.
std::string layer_key(int n) {
    char k[40];
    std::snprintf(k, sizeof k, "%s%06d", ITEM, n);
    return k;
}

// Writes a layer that has passed inspection. Calling it again with the same number replaces the
// row, which the release test uses to lower the free quantities.
void layer(int n, const char* batch, double quantity, double free) {
    stque_row q{};
    // Copies the 28 key bytes alone, without a terminator, across the leading key part of the row.
    std::memcpy(&q, layer_key(n).data(), 28);
    field_set(q.batch_number, batch);
    q.passed[0] = 'Y';
    q.quantity = quantity;
    q.free_quantity = free;
    put_row("st/stque.m", q);
}

void allocation(int n, double qty) {
    stalloc_row a{};
    // Fills the leading key bytes in one go: 28 of layer key and 15 of order reference, with the
    // 44th byte for the terminator. That last byte falls just past the key, on a row already
    // zeroed, so the quantity has to be set afterwards.
    std::snprintf(reinterpret_cast<char*>(&a), 44, "%-28.28s%-15.15s", layer_key(n).c_str(), REF);
    a.alloc_qty = qty;
    put_row("st/stalloc.m", a);
}

// Reads the whole allocation table, whatever the order, into layer number and quantity. Comparing
// the full map therefore also proves that no unexpected layer was allocated. Two rows on one layer
// would show as one, the later read winning.
std::map<std::string, double> allocations() {
    std::map<std::string, double> out;
    const int h = dbi_open("st/stalloc.m", 0, 0, 0);
    stalloc_row a{};
    // The handle is tested before each read, so a table that cannot be opened gives an empty map.
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &a, sizeof a) >= 0; mode = DBI_NEXT)
        out[std::string(a.queue_key + 22, 6)] = a.alloc_qty;
    if (h >= 0) dbi_close(h, 0);
    return out;
}

stque_row read_layer(int n) { return read_back::row_of<stque_row>("st/stque.m", layer_key(n)); }

bool has(const std::string& t, const std::string& part) { return t.find(part) != std::string::npos; }

// Runs body in a screen run under script; the transcript.
std::string run(const std::function<void()>& body, const std::string& script) {
    return stock_test::lifo_fifo_run(nullptr, body, script);
}

// Allocation mode for the standard line: removal is 0, so no work table is handed over and the
// handle is -1. The project is blank but still needs its full-size buffer, as the parameter is not
// const.
double allocate(double qty) {
    char project[ALLOC_PROJECT_SIZE] = "";
    return fifo_allocate_batches(REF, "op", product(), 0, qty, "", "", 0, -1, project);
}

class BatchScreens : public ::testing::Test {
protected:
    // Each test starts with no allocations and three fully free layers, 10 + 5 + 4 = 19 in all.
    // Tests that need other layers clear the queue again or overwrite rows.
    void SetUp() override {
        for (const char* t : {"st/stque.m", "st/stalloc.m"}) clear_table(t);
        layer(1, "B10", 10, 10);
        layer(2, "B20", 5, 5);
        layer(3, "B30", 4, 4);
    }
    // Clears the starting order of the browse, so a letter set by one test does not decide the
    // order in the next.
    void TearDown() override { set_key("STBATMAN", ""); }
};

// The first amendment, 11, is refused because layer 1 has 10; ENTER closes the pop-up and 8 is
// typed instead. With 4 from layer 2 the total is 8 + 4 = 12, exactly the requirement, leaving 10
// - 8 = 2 and 5 - 4 = 1 free.
TEST_F(BatchScreens, AmendedQuantitiesAreCheckedAgainstTheLayers) {
    const std::string t = run([] { EXPECT_DOUBLE_EQ(allocate(12), 12); },
                              // mark the first two, take them; amend: 11 is more than B10 has
                              "SPACE\nDOWN\nSPACE\nF9\nF9\n=11\nF9\nENTER\n=8\nENTER\n=4\nF9\nF9\n");
    EXPECT_TRUE(has(t, "POPUP que_qty_bad (\"B10\")")) << t;
    const std::map<std::string, double> rows = {{"000001", 8}, {"000002", 4}};
    EXPECT_EQ(allocations(), rows);
    EXPECT_DOUBLE_EQ(read_layer(1).free_quantity, 2);
    EXPECT_DOUBLE_EQ(read_layer(2).free_quantity, 1);
}

TEST_F(BatchScreens, OneRowAboveTheRequirementIsCutToIt) {
    const std::string t = run([] { EXPECT_DOUBLE_EQ(allocate(6), 6); }, "SPACE\nF9\nF1\nF9\n");
    // The closing quote is left out on purpose of the match, so the decimals the field shows after
    // the 6 do not matter.
    EXPECT_TRUE(has(t, "quantity[1] = \"6")) << t;
    const std::map<std::string, double> rows = {{"000001", 6}};
    EXPECT_EQ(allocations(), rows);
}

TEST_F(BatchScreens, KeyFourMovesToTheNextOrderAndBAfterwardsToL) {
    set_key("STBATMAN", "B");
    const std::string t = run([] { EXPECT_DOUBLE_EQ(allocate(6), 0); }, "F4\nF1\nF1\n");
    const size_t first = t.find("F4 Next order");
    const size_t second = t.find("Issue order: F2 Search");
    ASSERT_NE(first, std::string::npos) << t;
    ASSERT_NE(second, std::string::npos) << t;
    // Both positions are first occurrences, so this shows that the issue-order line appeared only
    // after the browse had offered F4, not at the start.
    EXPECT_LT(first, second);
    EXPECT_TRUE(allocations().empty());
}

// B15 lies between B10 and B20, so the cursor lands on layer 2. The script never presses SPACE:
// the row F9 takes is the one the search found, and 3 of its 5 are allocated.
TEST_F(BatchScreens, ASearchForAMissingBatchLandsOnTheNextHigher) {
    run([] { EXPECT_DOUBLE_EQ(allocate(3), 3); }, "F2\n=B15\nF9\nF9\nF1\nF9\n");
    const std::map<std::string, double> rows = {{"000002", 3}};
    EXPECT_EQ(allocations(), rows);
}

TEST_F(BatchScreens, RemovalWritesTheWorkRowsAndNoAllocation) {
    run(
        [] {
            // The queue table itself plays the caller's work table, having the right row format,
            // so read_layer can check the result. The handle stays the caller's and is closed here
            // after the screen.
            const int work = dbi_open("st/stque.m", 1, 0, 1);
            EXPECT_DOUBLE_EQ(fifo_select_batches(work, REF, "po", product(), 0, 3, "", ""), 3);
            dbi_close(work, 0);
        },
        "DOWN\nSPACE\nF9\nF1\nF9\n");
    EXPECT_TRUE(allocations().empty());
    const stque_row q = read_layer(2);
    // The row's quantity is now the 3 chosen, no longer the 5 in the layer, while its free
    // quantity fell from 5 to 2.
    EXPECT_DOUBLE_EQ(q.quantity, 3);
    EXPECT_DOUBLE_EQ(q.free_quantity, 2);
}

TEST_F(BatchScreens, ReleasingAWholeRowErasesItAndFreesItsQuantity) {
    allocation(1, 4);
    allocation(2, 3);
    // Brings the free quantities into line with the allocations just written: 10 - 4 = 6 and 5 - 3
    // = 2. Releasing all 4 of the first row must then bring layer 1 back to 6 + 4 = 10.
    layer(1, "B10", 10, 6);
    layer(2, "B20", 5, 2);
    run([] { EXPECT_DOUBLE_EQ(fifo_deallocate_batches(REF, "op", product(), 0, 4, "", "", 0), 4); },
        "SPACE\nF9\nF1\nF9\n");
    const std::map<std::string, double> rows = {{"000002", 3}};
    EXPECT_EQ(allocations(), rows);
    EXPECT_DOUBLE_EQ(read_layer(1).free_quantity, 10);
}

}  // namespace

namespace {

// The heading line of the first browse in a transcript.
std::string browse_heading(const std::string& t) {
    const size_t at = t.find("BROWSE");
    // An empty heading makes the callers' searches for expected titles fail, so a browse that
    // never opened is reported.
    if (at == std::string::npos) return "";
    const size_t start = t.find('\n', at) + 1;
    return t.substr(start, t.find('\n', start) - start);
}

// A layer with dates, inspection and source, for the columns and warnings.
void dated_layer(int n, const char* batch, const char* expiry, char passed) {
    stque_row q{};
    std::memcpy(&q, layer_key(n).data(), 28);
    field_set(q.batch_number, batch);
    field_set(q.expiry_date, expiry);
    // The batch text doubles as the serial number, so a serial-tracked view has something to show.
    field_set(q.serial_number, batch);
    field_set(q.source_reference, "SUPP01");
    field_set(q.certificate, "CERT-9");
    q.passed[0] = passed;
    q.quantity = 5;
    q.free_quantity = 5;
    // Works on the row in memory, so it comes after the expiry date is set and before the row is
    // written.
    stque_layer_dates(q);
    put_row("st/stque.m", q);
}

}  // namespace

// The columns follow the sort letter (its date first, the other dates
// after the cost), the product's tracking (serial number and no quantity
// for serial-tracked products) and the installed projects (status codes
// of held stock, pallets); the inspection columns are always there.
TEST_F(BatchScreens, TheBrowseShowsTheColumnsOfItsOrderAndProduct) {
    // Drops the undated layers of SetUp, leaving one row whose date and batch can be matched in
    // the transcript.
    clear_table("st/stque.m");
    dated_layer(1, "B10", "31/12/26", 'Y');
    // The layer's status code and its description.
    stquea_row attr{};
    field_set(attr.base_key, layer_key(1));
    field_set(attr.status_code, "QC");
    field_set(attr.stock_held_flag, "n");
    put_row("st/stquea.m", attr);
    cenacode_row code{};
    std::memcpy(code.type, "062", 3);
    // The same code as in the layer's attribute row; this match is what brings "Quality check"
    // into the browse beside QC.
    field_set(code.code, "QC");
    field_set(code.description, "Quality check");
    put_row("ce/cenacode.m", code);
    // One case of the table: titles in in_order must appear in that sequence, though others may
    // stand between them; titles in absent must not appear anywhere in the heading.
    struct view {
        const char* name;
        const char* letter;
        char serial;
        const char* projects;
        std::vector<std::string> in_order;
        std::vector<std::string> absent;
    };
    const view views[] = {
        {"issue order", "L", ' ', "", {"Batch", "Lot", "Bin", "Quantity", "Free", "Cost", "Received", "Expiry",
                                       "Sell by", "Best before", "Source", "Conformity", "I", "Inspected", "Insp"},
         {"Serial number", "Status", "Pallet", "Reserved"}},
        {"expiry order", "E", ' ', "", {"Expiry", "Batch", "Cost", "Received", "Sell by", "Best before"}, {}},
        {"serial-tracked", "L", 'S', "", {"Serial number", "Batch", "Free"}, {"Quantity"}},
        {"held stock", "L", ' ', "DA0545", {"Insp", "Status", "Description"}, {}},
    };
    for (const view& v : views) {
        SCOPED_TRACE(v.name);
        set_key("STBATMAN", v.letter);
        set_key("STLIFOFIFO", "FIFO");
        if (*v.projects) set_projects({v.projects});
        const char serial = v.serial;
        const std::string t = run(
            [serial] {
                stock_row p = product();
                p.serial_numbered[0] = serial;
                char project[ALLOC_PROJECT_SIZE] = "";
                // The clerk abandons, so nothing is allocated and the same layer serves every
                // view.
                EXPECT_DOUBLE_EQ(fifo_allocate_batches(REF, "op", p, 0, 1, "", "", 0, -1, project), 0);
            },
            "F1\nF1\n");
        // Removed before the checks, so the next view starts without the project.
        set_projects({});
        const std::string heading = browse_heading(t);
        size_t at = 0;
        for (const std::string& title : v.in_order) {
            const size_t found = heading.find(title, at);
            EXPECT_NE(found, std::string::npos) << title << " in order in: " << heading;
            // The search goes on behind the title just found; otherwise "Insp" would be satisfied
            // by the start of "Inspected" and a missing column would go unnoticed.
            if (found != std::string::npos) at = found + title.size();
        }
        for (const std::string& title : v.absent) EXPECT_EQ(heading.find(title), std::string::npos) << title;
        if (v.letter[0] == 'E') {
            EXPECT_TRUE(has(t, "31/12/26   B10")) << t;
        }
        if (*v.projects) {
            EXPECT_TRUE(has(t, "QC         Quality check")) << t;
        }
    }
}

// A chosen layer is marked where it has expired against the reference
// day or was not inspected, and warned of when it expires on the day or
// within the warning days; each may still be taken.
// The expiry keys are read once for a company: one opened anew after they
// changed is read anew, as a program started on it reads them.
TEST_F(BatchScreens, TheExpiryKeysAreReadAnewForACompanyOpened) {
    set_key("STEXPIRY", nullptr);
    set_key("STWARNDAYS", nullptr);
    const auto r = common_test::in_process(
        [] {
            // This first read matters: it fixes the values for the open company, so the later YES
            // and 3 can only come from the reopening.
            EXPECT_EQ(alloc_expiry().expiry, 'N');
            EXPECT_EQ(alloc_expiry().warn_days, 0);
            set_key("STEXPIRY", "YES");
            set_key("STWARNDAYS", "3");
            dbi_shutdown();
            // A failed assertion leaves only this lambda, so the keys are still reset below.
            ASSERT_EQ(db_company_open("t1"), 0);
            EXPECT_EQ(alloc_expiry().expiry, 'Y');
            EXPECT_EQ(alloc_expiry().warn_days, 3);
        },
        "", "t1", false);
    set_key("STEXPIRY", nullptr);
    set_key("STWARNDAYS", nullptr);
    EXPECT_EQ(r.status, 0);
}

// The requirement of 20 equals the four layers of 5, so every row is taken whole. The reference
// day is 15/12/26: SOON is 2 days off and inside the 3 warning days, LATER is 16 days off and
// raises nothing. The three ENTERs answer the three pop-ups.
TEST_F(BatchScreens, ChosenRowsCarryTheirExpiryAndInspectionWarnings) {
    clear_table("st/stque.m");
    set_key("STEXPIRY", "YES");
    set_key("STWARNDAYS", "3");
    set_key("STINSPECT", "WARNING");
    set_key("STBATINFO", "YES");
    dated_layer(1, "OLD", "10/12/26", 'Y');    // expired before 15/12/26
    dated_layer(2, "TODAY", "15/12/26", 'Y');  // expires on the day
    dated_layer(3, "SOON", "17/12/26", 'N');   // within 3 days, not inspected
    dated_layer(4, "LATER", "31/12/26", 'Y');
    const std::string t = run(
        [] {
            char project[ALLOC_PROJECT_SIZE] = "";
            EXPECT_DOUBLE_EQ(fifo_allocate_batches(REF, "op", product(), 0, 20, "15/12/26", "", 0, -1, project), 20);
        },
        "SPACE\nDOWN\nSPACE\nDOWN\nSPACE\nDOWN\nSPACE\nF9\nENTER\nENTER\nENTER\nF1\nF9\n");
    // The keys are put back before the expectations, so they are reset whatever the checks find.
    set_key("STEXPIRY", nullptr);
    set_key("STWARNDAYS", nullptr);
    set_key("STINSPECT", "NONE");
    set_key("STBATINFO", "NO");
    EXPECT_TRUE(has(t, "POPUP expired_msg (\"OLD\")")) << t;
    EXPECT_TRUE(has(t, "POPUP warning_exp_msg1 (\"TODAY\")")) << t;
    EXPECT_TRUE(has(t, "POPUP warning_exp_msg2 (\"SOON\")")) << t;
    EXPECT_FALSE(has(t, "(\"LATER\")")) << t;
    // Expiry takes precedence in this column: the layer had passed inspection with Y, yet shows X.
    EXPECT_TRUE(has(t, "inspected[1] = \"X\"")) << t;
    EXPECT_TRUE(has(t, "status[1] = \"Expired\"")) << t;
    EXPECT_TRUE(has(t, "inspected[2] = \"Y\"")) << t;
    // A layer expiring on the reference day itself is warned of but does not yet count as expired,
    // so its status stays unset.
    EXPECT_FALSE(has(t, "status[2]")) << t;
    EXPECT_FALSE(has(t, "status[4]")) << t;
    EXPECT_TRUE(has(t, "inspected[3] = \"N\"")) << t;
    EXPECT_TRUE(has(t, "status[3] = \"Uninspected\"")) << t;
    EXPECT_EQ(allocations().size(), 4u);
}

// The de-allocation browse shows each allocation with its layer's details
// (an empty layer where it has gone) and the layer's pallet where pallets
// are kept.
TEST_F(BatchScreens, TheReleaseBrowseShowsEachAllocationWithItsLayer) {
    allocation(1, 4);
    // SetUp makes only layers 1 to 3, so this allocation has no queue row behind it.
    allocation(7, 2);  // its layer has gone
    stquea_row attr{};
    field_set(attr.base_key, layer_key(1));
    field_set(attr.pallet_number, "PAL-1");
    field_set(attr.stock_held_flag, "n");
    put_row("st/stquea.m", attr);
    set_projects({"DA0405"});
    set_key("STPALINFO", "YES");
    const std::string t =
        run([] { EXPECT_DOUBLE_EQ(fifo_deallocate_batches(REF, "op", product(), 0, 4, "", "", 0), 0); }, "F1\nF1\n");
    set_key("STPALINFO", nullptr);
    set_projects({});
    const std::string heading = browse_heading(t);
    size_t at = 0;
    for (const char* title : {"Stock", "Batch", "Lot", "Pallet", "Bin", "Allocated", "Cost", "Received", "Expiry",
                              "Source", "Allocation", "Conformity", "I", "Inspected", "Insp"}) {
        const size_t found = heading.find(title, at);
        EXPECT_NE(found, std::string::npos) << title << " in order in: " << heading;
        if (found != std::string::npos) at = found;
    }
    EXPECT_TRUE(has(t, "01WIDGET               B10")) << t;
    EXPECT_TRUE(has(t, "PAL-1")) << t;
    // The row of the erased layer: its stock key, then nothing until its
    // allocated quantity.
    EXPECT_TRUE(std::regex_search(t, std::regex("01WIDGET +2 +0\\.00 +S00000001"))) << t;
    EXPECT_EQ(allocations().size(), 2u);
}

namespace {

// Answers the same for whatever project it is given, so the test needs no project record.
int any_project(const char*) { return -1; }

}  // namespace

// With the project's reservations usable, the browse shows each layer's
// quantity reserved for the line's project beside its free quantity.
TEST_F(BatchScreens, TheBrowseShowsTheProjectsReservedStock) {
    clear_table("st/stresrv.m");
    stresrv_row r{};
    std::memcpy(&r, layer_key(2).data(), 28);
    field_set(r.project_code, "P1");
    // The 3 reserved on layer 2 appear beside its free quantity without reducing it, hence "5 5 3"
    // for B20; B10 has no reservation row and shows 0.
    r.res_qty = 3;
    put_row("st/stresrv.m", r);
    set_projects({"DA0558"});
    set_key("PR_INSTAL", "YES");
    const std::string t = run(
        [] {
            // Registering the service is one condition of several: the installed project, the
            // PR_INSTAL key and a project code that is not blank are set up here as well.
            fifo_resv_services s;
            s.resv_check = any_project;
            fifo_set_resv_services(s);
            char project[ALLOC_PROJECT_SIZE] = "P1";
            EXPECT_DOUBLE_EQ(fifo_allocate_batches(REF, "op", product(), 0, 1, "", "", 0, -1, project), 0);
        },
        "F1\nF1\n");
    set_key("PR_INSTAL", nullptr);
    set_projects({});
    const std::string heading = browse_heading(t);
    const size_t free = heading.find("Free");
    // Must stop the test on failure, since the position found is where the next search starts.
    ASSERT_NE(free, std::string::npos) << heading;
    EXPECT_NE(heading.find("Reserved", free), std::string::npos) << heading;
    EXPECT_TRUE(std::regex_search(t, std::regex("B20 +5 +5 +3 "))) << t;
    EXPECT_TRUE(std::regex_search(t, std::regex("B10 +10 +10 +0 "))) << t;
}
