// The choice of bins on a temporary company: the list of a product's bins,
// the clerk's choice under scripts, the automatic fill, the bin-by-bin
// allocation it steers, and the inspection-bin memory.
#include "common/screens/testing/same_process.h"
#include "common/stock/bin_choice/bin_choice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/lists/linked_list.h"
#include "tables/stock.h"
#include "tables/stock_bins.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;

// Runs the choice, allocation, enquiry and inspection-bin calls on tables of a temporary company,
// then checks return values, rows and the screen transcript. The fixture puts the same two bins
// and three layers in place before each test. A test sets its projects and keys first, then hands
// a body to in_process, with the clerk's keys as a script when a form is to be worked. A body that
// chooses, allocates or enquires calls start before it does so.
const auto* env = temp_company();

constexpr const char* ITEM = "01WIDGET              ";

stock_row product() {
    return stock_test::widget_record(ITEM, 'N');
}

// Layer 3 gets the key ITEM followed by 000003, 22 + 6 = 28 bytes, copied over the start of the
// row without a terminator. Keeping quantity and free apart lets a test have a layer that is there
// but wholly allocated.
void layer(int n, const char* bin, double quantity, double free) {
    stque_row q{};
    char key[40];
    std::snprintf(key, sizeof key, "%s%06d", ITEM, n);
    std::memcpy(&q, key, 28);
    field_set(q.bin, bin);
    q.passed[0] = 'Y';
    q.quantity = quantity;
    q.free_quantity = free;
    put_row("st/stque.m", q);
}

void bin(const char* code, const char* priority, const char* description) {
    stkbin_row b{};
    std::memcpy(b.warehouse, "01", 2);
    field_set(b.bin_number, code);
    field_set(b.priority, priority);
    field_set(b.description, description);
    put_row("st/stkbin.m", b);
}

// Each output is null: the call is made only to load the settings that st_settings() gives
// afterwards. It comes after the test's set_key calls, so that the load can pick them up.
void start() {
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The chosen quantity of each bin of the list.
std::map<std::string, double> chosen_of(ll_list* list) {
    std::map<std::string, double> out;
    bin_node n{};
    // 'F' starts at the first node and 'N' goes on from there, which moves the list's position;
    // call this when bin_select_total is done with the list.
    for (int mode = 'F'; ll_read0(list, static_cast<char>(mode), &n); mode = 'N')
        if (n.chosen > 0) out[std::string(rtrim(n.bin))] = n.chosen;
    return out;
}

int queue_handle() { return dbi_open("st/stque.m", 0, 0, 0); }

class BinChoice : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stque.m", "st/stkbin.m", "st/stalloc.m"}) clear_table(t);
        bin("A", "0002", "Bin A");
        bin("B", "0003", "Bin B");
        // Ten free in A and five in B make 15, so a need of 12 that starts with A takes 10 + 2 and
        // leaves 3 in B.
        layer(1, "A", 6, 6);
        layer(2, "A", 4, 4);  // the same bin: one line of 10
        layer(3, "B", 5, 5);
    }
    void TearDown() override {
        // Puts back the bin regime only. STBINCTRL, STBINZONE and STBININSPA are reset by the
        // tests that set them.
        set_projects({});
        set_key("STBINISS", nullptr);
    }
};

TEST_F(BinChoice, TheClerkChoosesGivesBackAndTheRestIsFilled) {
    const auto r = in_process(
        [] {
            start();
            ll_list list{};
            char first[11] = "?";
            double qty = -1;
            const int h = queue_handle();
            ASSERT_EQ(bin_select(0, 0, "", "", "", "S00000001  0001", -1, h, -1, -1, product(), 12, 0, &list, 1,
                                 first, &qty),
                      1);
            EXPECT_STREQ(first, "A         ");
            EXPECT_DOUBLE_EQ(qty, 10);
            // The rest of the bins one by one.
            char next[11] = "";
            double next_qty = 0;
            // bin_select has already handed out A and left the list there, so the first call gives
            // B.
            ASSERT_EQ(bin_select_total(&list, next, &next_qty), 1);
            EXPECT_STREQ(next, "B         ");
            EXPECT_DOUBLE_EQ(next_qty, 2);
            EXPECT_EQ(bin_select_total(&list, next, &next_qty), 0);
            // B gives 5 and A the 7 still needed, 12 in all; with B given back, 12 - 7 = 5 are
            // open. The end is A's whole 10 and the last 2 from B.
            const std::map<std::string, double> expected = {{"A", 10}, {"B", 2}};
            EXPECT_EQ(chosen_of(&list), expected);
            ll_destroy(&list);
        },
        // B, A, B given back, F1 with 5 to choose and back to the browse,
        // then the rest filled automatically
        "DOWN\nF9\nUP\nF9\nDOWN\nF8\nF1\nENTER\nF9\nF4\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string& t = r.transcript;
    EXPECT_NE(t.find("POPUP unallocated_remain"), std::string::npos) << t;
    EXPECT_NE(t.find("| Choose more bins?"), std::string::npos) << t;
    EXPECT_NE(t.find("selqty = \"         5\""), std::string::npos) << t;  // B alone
    EXPECT_NE(t.find("selqty = \"        12\""), std::string::npos) << t;  // B and A
    EXPECT_NE(t.find("key[1] = \"A\""), std::string::npos) << t;
    EXPECT_NE(t.find("qty[1] = \"          10\""), std::string::npos) << "one line for bin A:\n" << t;
}

TEST_F(BinChoice, AbandoningChoosesNothing) {
    const auto r = in_process(
        [] {
            start();
            ll_list list{};
            char first[11] = "";
            double qty = 0;
            EXPECT_EQ(bin_select(0, 0, "", "", "", "S00000001  0001", -1, queue_handle(), -1, -1, product(), 12, 0,
                                 &list, 1, first, &qty),
                      0);
            ll_destroy(&list);
        },
        "F5\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("| Abandon the choice of bins?"), std::string::npos) << r.transcript;
}

TEST_F(BinChoice, ABlankBinShowsAsNoBin) {
    // This layer names no bin and no bin row matches it; its line is expected first in the browse,
    // with a text in place of the blank number.
    layer(4, "", 3, 3);
    const auto r = in_process(
        [] {
            start();
            ll_list list{};
            char first[11] = "";
            double qty = 0;
            bin_select(0, 0, "", "", "", "S00000001  0001", -1, queue_handle(), -1, -1, product(), 1, 0, &list, 1,
                       first, &qty);
            ll_destroy(&list);
        },
        "F4\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("key[1] = \"(no bin)\""), std::string::npos) << r.transcript;
}

// Under the bin regime the allocation takes the bins in priority order,
// whatever the order of the layers.
TEST_F(BinChoice, TheAllocationTakesTheBinsInPriorityOrder) {
    // Priority 0009 puts A behind B's 0003, though layer 1, the first by number, lies in A.
    bin("A", "0009", "Bin A");  // now after B
    set_projects({"DA0771"});
    set_key("STBINISS", "YES");
    set_key("STBINCTRL", "FULL");
    const auto r = in_process([] {
        start();
        st_settings().run_mode = 2;
        char project[ALLOC_PROJECT_SIZE] = "";
        EXPECT_DOUBLE_EQ(fifo_allocate_select('S', "op", product(), 0, 7, "", "00000001  0001", "", project), 7);
    });
    // Done before the assertion, which leaves the test at once when it fails and would skip the
    // reset.
    set_key("STBINCTRL", "NONE");
    ASSERT_EQ(r.status, 0);
    const int h = dbi_open("st/stque.m", 0, 0, 0);
    stque_row q{};
    std::map<int, double> free;
    for (int mode = DBI_FIRST; dbi_read(h, mode, nullptr, 1, 0, &q, sizeof q) >= 0; mode = DBI_NEXT)
        free[std::atoi(std::string(q.sequence, 6).c_str())] = q.free_quantity;
    dbi_close(h, 0);
    // B goes first with its whole 5 (layer 3 falls to 0), then A gives 2 from layer 1, 6 - 2 = 4.
    // Layer 2 is not needed and keeps its 4.
    const std::map<int, double> expected = {{1, 4}, {2, 4}, {3, 0}};
    EXPECT_EQ(free, expected);
}

TEST_F(BinChoice, TheEnquiryShowsFreeAndPhysicalQuantitiesOfEveryLayer) {
    layer(4, "B", 3, 0);  // fully allocated: physical only
    const auto r = in_process(
        [] {
            start();
            const stock_row s = product();
            bin_enquiry(queue_handle(), 0, bin_enquiry_block{s, 1, 0});
        },
        "F1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string& t = r.transcript;
    EXPECT_NE(t.find("FORM browse_wh_stock_benq"), std::string::npos) << t;
    // Layer 4 adds to the physical quantity only: B shows 5 + 0 = 5 free and 5 + 3 = 8 physical.
    EXPECT_NE(t.find("qty[2] = \"           5\""), std::string::npos) << t;
    EXPECT_NE(t.find("physical[2] = \"           8\""), std::string::npos) << t;
    EXPECT_NE(t.find("physical[1] = \"          10\""), std::string::npos) << t;
}

TEST_F(BinChoice, TheInspectionBinIsRememberedForTheSameKeys) {
    set_key("STBININSPA", "YES");
    const auto r = in_process([] {
        char bin[11] = "";
        char kept[11] = "B-7";
        EXPECT_EQ(bin_insp_recall(0, "R1", "0001", kept), 0);
        EXPECT_EQ(bin_insp_recall(1, "R1", "0001", bin), 1);
        EXPECT_STREQ(bin, "B-7");
        EXPECT_EQ(bin_insp_recall(1, "R1", "0002", bin), 0);
        // The failed recall for 0002 did not replace the kept keys, so R1 and 0001 still count as
        // unchanged.
        EXPECT_EQ(bin_insp_changed("R1", "0001"), 0);
        EXPECT_EQ(bin_insp_changed("R2", "0001"), 1);
        EXPECT_EQ(bin_insp_changed("R2", "0001"), 0);
    });
    EXPECT_EQ(r.status, 0);
    set_key("STBININSPA", nullptr);
    const auto off = in_process([] {
        char bin[11] = "";
        char kept[11] = "B-7";
        EXPECT_EQ(bin_insp_recall(0, "R1", "0001", kept), 0);
        // With the memory off nothing was kept: the very keys just given are not recalled, and the
        // next call reports them as changed.
        EXPECT_EQ(bin_insp_recall(1, "R1", "0001", bin), 0);
        EXPECT_EQ(bin_insp_changed("R1", "0001"), 1);
    });
    EXPECT_EQ(off.status, 0);
}

// The automatic fill takes the bins zone by zone and by priority within a
// zone when STBINZONE is YES, by priority alone otherwise.
TEST_F(BinChoice, TheAutomaticFillFollowsZonesWhenTheyAreOn) {
    // Drops the fixture's layers, so that each of the three bins holds exactly 5.
    clear_table("st/stque.m");
    clear_table("st/stkbinx1.m");
    auto zoned = [](const char* code, const char* priority, const char* zone) {
        bin(code, priority, code);
        stkbinx1_row z{};
        char key[16];
        // Two characters of warehouse and the bin padded to ten: C gives 01C and nine blanks, 12
        // characters.
        std::snprintf(key, sizeof key, "01%-10.10s", code);
        field_set(z.bin_key, key);
        field_set(z.zone, zone);
        put_row("st/stkbinx1.m", z);
    };
    zoned("A", "0001", "Z2");
    zoned("B", "0009", "Z1");
    zoned("C", "0002", "Z1");
    layer(1, "A", 5, 5);
    layer(2, "B", 5, 5);
    layer(3, "C", 5, 5);
    set_projects({"DA0771"});
    set_key("STBINCTRL", "FULL");
    struct order {
        const char* zones;
        std::vector<std::pair<std::string, double>> bins;  // in the order handed out
    };
    // With zones, Z1 comes before Z2, and within Z1 priority 0002 before 0009: 5 from C, 5 from B,
    // 2 from A. Without them 0001, 0002 and 0009 alone decide.
    const order orders[] = {
        {"YES", {{"C", 5}, {"B", 5}, {"A", 2}}},
        {"NO", {{"A", 5}, {"C", 5}, {"B", 2}}},
    };
    // Both rounds use the same layers: bin_select only chooses and leaves the free quantities in
    // the table as they are, so the second round finds 5 in each bin again.
    for (const order& o : orders) {
        SCOPED_TRACE(o.zones);
        set_key("STBINZONE", o.zones);
        const auto r = in_process([&] {
            start();
            ll_list list{};
            char bin_out[11] = "";
            double qty = 0;
            ASSERT_EQ(bin_select('X', 0, "", "", "", "S00000001  0001", -1, queue_handle(), -1, -1, product(), 12, 0,
                                 &list, 0, bin_out, &qty),
                      1);
            // The first bin comes from bin_select itself and the others from bin_select_total, so
            // the order handed out is checked across both.
            std::vector<std::pair<std::string, double>> got = {{std::string(rtrim(bin_out)), qty}};
            while (bin_select_total(&list, bin_out, &qty)) got.emplace_back(std::string(rtrim(bin_out)), qty);
            EXPECT_EQ(got, o.bins);
            ll_destroy(&list);
        });
        EXPECT_EQ(r.status, 0);
    }
    set_key("STBINZONE", nullptr);
    set_key("STBINCTRL", "NONE");
}

}  // namespace
