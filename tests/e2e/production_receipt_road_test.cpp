// Works orders on the demonstration company, run as its clerks would: the
// lamps bought in, a works order of desk sets raised by the MRP orders
// run, and the desk sets made received through goods in's production
// receipts, in part and then whole. After each step the works order, the
// stock records and the stock roll agree (nothing counted twice, nothing
// allocated that no order holds), and a production receipt killed at any
// commit point leaves all of it or nothing. A goods receipt whose product
// another clerk holds waits for it holding nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "tables/planning.h"
#include "tables/stock.h"
#include "tables/works_orders.h"
#include "tests/e2e/clerks.h"
#include "tests/e2e/invariants.h"

namespace {

// A step that does not end within this hangs.
constexpr std::chrono::seconds hang_bound{90};

// What the works order and the stock records of the road hold now.
struct road_state {
    char status = '?';                               // of works order 000001
    double finished = 0, lamps_issued = 0, lamps_held = 0;  // its header and lamp line
    double desksets = 0, desksets_on_order = 0, lamps = 0, lamps_allocated = 0;
    bool operator==(const road_state&) const = default;
};

std::ostream& operator<<(std::ostream& out, const road_state& s) {
    return out << "order " << s.status << " finished " << s.finished << ", lamps issued " << s.lamps_issued
               << " held " << s.lamps_held << "; desk sets " << s.desksets << " (" << s.desksets_on_order
               << " on order), lamps " << s.lamps << " (" << s.lamps_allocated << " allocated)";
}

road_state state_now() {
    road_state s;
    for (const bmwoh_row& h : clerk_rows<bmwoh_row>("bm/bmwoh.m"))
        if (clerk_text(h.order_number, sizeof h.order_number) == "000001") {
            s.status = h.status[0];
            s.finished = h.quantity_finished;
        }
    for (const bmwod_row& l : clerk_rows<bmwod_row>("bm/bmwod.m"))
        if (clerk_text(l.line_key, 10) == "000001" && clerk_text(l.component + 2, 20) == "LAMP") {
            s.lamps_issued = l.amount_176;
            s.lamps_held = l.allocated_quantity;
        }
    for (const stock_row& r : clerk_rows<stock_row>("st/stock.m")) {
        if (clerk_text(r.warehouse, sizeof r.warehouse) != "01") continue;
        const std::string product = clerk_text(r.product, sizeof r.product);
        if (product == "DESKSET") {
            s.desksets = r.units;
            s.desksets_on_order = r.on_order_qty;
        } else if (product == "LAMP") {
            s.lamps = r.units;
            s.lamps_allocated = r.allocated_qty;
        }
    }
    return s;
}

// The road's states: the order raised (three desk sets on order, their
// lamps allocated beside the sales orders' eight), two made (two lamps
// gone into them, one still held for the last), all three made.
const road_state raised{'A', 0, 0, 3, 0, 3, 15, 11};
const road_state two_made{'I', 2, 2, 1, 2, 1, 13, 9};
const road_state completed{'C', 3, 3, 0, 3, 0, 12, 8};

// The demo company with five more lamps bought in (a layer of its own)
// and works order 000001 of three desk sets raised from an MRP
// recommendation: one lamp and a delivery a set.
class works_road {
public:
    std::string make(const std::string& backend) {
        std::string why = co_.make(backend);
        if (!why.empty()) return why;
        if (!run(VESTRAS_BIN, "vstr_stkgrn", {"G"},
                 "F6\nTAB\n=01\nTAB\n=S001\nF9\n=LAMP\nTAB\n=5\nTAB\n=12\nF9\nF9\nF1\n", "lamps"))
            return "the lamps were not received";
        // As the company tool puts the row of the README: the key and
        // texts blank-filled, the numbers given, the rest zero.
        mrmrpr_row rec{};
        std::memset(&rec, ' ', offsetof(mrmrpr_row, rec_date));
        rec.rec_type = 'W';
        std::memcpy(rec.warehouse, "01", 2);
        std::memcpy(rec.product, "DESKSET", 7);
        std::memcpy(rec.tag_number, "000001", 6);
        rec.action = 'N';
        rec.rec_date = static_cast<int32_t>(today() + 20);
        field_set(rec.order_warehouse, "01");
        rec.quantity = rec.order_qty = 3;
        rec.tag_count = 1;
        const int h = dbi_open("mr/mrmrpr.m", 1, 0, 1);
        if (h < 0) return "mrmrpr.m does not open";
        const int written = dbi_write(h, &rec, sizeof rec, 0);
        dbi_close(h, 0);
        if (written < 0) return "the recommendation was not written";
        if (!run(VESTRAS_BIN, "mr_orders_run", {}, "=w\nF9\nF1\n", "orders"))
            return "the MRP orders run did not end well";
        return "";
    }

    // A clerk's run to its end; false (with the failure noted) when it did
    // not end with status 0.
    bool run(const char* bundle, const char* program, const std::vector<std::string>& parameters,
             const std::string& keys, const std::string& name) {
        const int pid = co_.start(bundle, program, parameters, keys, name);
        const int status = clerk_company::wait(pid, hang_bound);
        EXPECT_EQ(status, 0) << program << "\n" << co_.transcript(name) << co_.errors(name);
        return status == 0;
    }
    // Goods in's production receipt of qty desk sets against 000001.
    static std::string receipt(const char* qty) {
        return std::string("F6\nTAB\n=01\nTAB\n=000001\nF9\n=DESKSET\nTAB\n=") + qty + "\nTAB\n=15\nF9\nF9\nF1\n";
    }
    clerk_company& company() { return co_; }

private:
    clerk_company co_;
};

std::string invariants() { return company_invariants_text(company_invariants_check()); }

TEST(ProductionReceiptRoad, AWorksOrderMadeInTwoReceiptsLeavesStockOrderAndRollInAgreement) {
    for (const std::string& backend : clerk_backends()) {
        SCOPED_TRACE(backend);
        works_road road;
        ASSERT_EQ(road.make(backend), "");
        EXPECT_EQ(state_now(), raised);
        EXPECT_EQ(invariants(), "");

        ASSERT_TRUE(road.run(VESTRAS_BIN, "vstr_stkgrn", {"P"}, works_road::receipt("2"), "p1"));
        EXPECT_EQ(state_now(), two_made);
        EXPECT_EQ(invariants(), "");
        // The roll of the desk sets: the two on hand and the one still to
        // come from the order, not three more.
        ASSERT_TRUE(road.run(VESTRAS_BIN, "mr_stock_roll", {}, "=01\nTAB\n=DESKSET\nF9\nF1\nF1\n", "roll"));
        const std::string roll = road.company().transcript("roll");
        EXPECT_EQ(transcript_value(roll, "opening_bal"), "2.00") << roll;
        EXPECT_NE(roll.find("order[2] = \"000001        \""), std::string::npos) << roll;
        EXPECT_NE(roll.find("prod_qty[2] = \"1.00\""), std::string::npos) << roll;

        ASSERT_TRUE(road.run(VESTRAS_BIN, "vstr_stkgrn", {"P"}, works_road::receipt("1"), "p2"));
        EXPECT_EQ(state_now(), completed);
        EXPECT_EQ(invariants(), "");
        // A completed order takes no more receipts.
        ASSERT_TRUE(road.run(VESTRAS_BIN, "vstr_stkgrn", {"P"}, "F6\nTAB\n=01\nTAB\n=000001\nF9\nENTER\nF1\nF1\n",
                             "p3"));
        EXPECT_NE(road.company().transcript("p3").find("POPUP wo_completed"), std::string::npos)
            << road.company().transcript("p3");
        EXPECT_EQ(state_now(), completed);
    }
}

// The completing receipt killed at each commit point in turn, then given
// again by the clerk: the order, the desk sets and the lamps move once.
TEST(ProductionReceiptRoad, AReceiptKilledAtAnyCommitPointMovesTheOrderOnceWhenGivenAgain) {
    int points = 0;
    for (int n = 1; n < 30; ++n) {
        bool ended = false;
        for (const char* after : {"", "+"}) {
            const std::string at = std::to_string(n) + after;
            SCOPED_TRACE("VESTRA_CRASH_AT=" + at);
            works_road road;
            ASSERT_EQ(road.make("sqlite"), "");
            ASSERT_TRUE(road.run(VESTRAS_BIN, "vstr_stkgrn", {"P"}, works_road::receipt("2"), "p1"));
            const int pid = road.company().start(VESTRAS_BIN, "vstr_stkgrn", {"P"}, works_road::receipt("1"), "kill",
                                                 {"VESTRA_CRASH_AT=" + at});
            const int status = clerk_company::wait(pid, hang_bound);
            ASSERT_NE(status, -2) << road.company().transcript("kill");
            ended = status != -1;
            if (!ended) {
                // Killed: the receipt is all there or not at all.
                const road_state killed = state_now();
                EXPECT_TRUE(killed == two_made || killed == completed) << killed;
                EXPECT_EQ(invariants(), "");
                if (killed == two_made) {
                    ASSERT_TRUE(road.run(VESTRAS_BIN, "vstr_stkgrn", {"P"}, works_road::receipt("1"), "again"));
                }
            } else {
                EXPECT_EQ(status, 0) << road.company().transcript("kill");
            }
            EXPECT_EQ(state_now(), completed);
            EXPECT_EQ(invariants(), "");
            if (ended) break;
        }
        if (ended) break;
        points = n;
    }
    std::printf("production receipt: %d commit points\n", points);
    EXPECT_GT(points, 0);
}

// Waits up to a minute for a clerk's transcript to show text.
bool shown_within(const clerk_company& co, const std::string& name, const std::string& text) {
    for (int i = 0; i < 6000; ++i) {
        if (co.transcript(name).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A production receipt whose lamps another clerk holds at the stock
// maintenance: the receipt waits for them a while by itself, then takes
// back all it wrote before it tells the clerk the lamps are held, so that
// while he reads that a second clerk's stock record is stored at once. Given
// again once the lamps are let go, the receipt moves the order as alone.
TEST(ProductionReceiptRoad, AReceiptWhoseComponentIsHeldHoldsNoOtherClerksWrites) {
    for (const std::string& backend : clerk_backends()) {
        SCOPED_TRACE(backend);
        works_road road;
        ASSERT_EQ(road.make(backend), "");
        clerk_company& co = road.company();
        const std::filesystem::path check = co.root() / "idle_check.txt";
        const std::vector<std::string> settings = {"VESTRA_IDLE_CHECK=" + check.string(), "SLEEP=1"};

        const int holder = co.start(VESTRAS_BIN, "vstr_stkcr", {"ALL"}, "=01\nTAB\n=LAMP\nF9\nWAIT let_go\nF1\nF1\n",
                                    "holder", settings);
        ASSERT_TRUE(shown_within(co, "holder", "WAIT \"let_go\"")) << co.transcript("holder") << co.errors("holder");
        const int first = co.start(VESTRAS_BIN, "vstr_stkgrn", {"P"},
                                   "F6\nTAB\n=01\nTAB\n=000001\nF9\n=DESKSET\nTAB\n=2\nTAB\n=15\nF9\nF9\n"
                                   "WAIT read\nENTER\nENTER\nF1\nF1\n",
                                   "first", settings);
        ASSERT_TRUE(shown_within(co, "first", "WAIT \"read\"")) << co.transcript("first") << co.errors("first");
        EXPECT_NE(co.transcript("first").find("POPUP stock_locked (\"01LAMP"), std::string::npos)
            << co.transcript("first");

        const int second =
            co.start(VESTRAS_BIN, "vstr_stkcr", {"ALL"}, "=01\nTAB\n=WIDGET\nF9\nF9\nF1\n", "second", settings);
        EXPECT_EQ(clerk_company::wait(second, std::chrono::seconds(20)), 0)
            << "the second clerk was held up\n"
            << co.transcript("second") << co.errors("second");

        std::ofstream(co.root() / "read") << "go\n";
        EXPECT_EQ(clerk_company::wait(first, hang_bound), 0) << co.transcript("first") << co.errors("first");
        EXPECT_NE(co.transcript("first").find("POPUP posting_abandoned"), std::string::npos) << co.transcript("first");
        // Nothing of the receipt stands.
        EXPECT_EQ(state_now(), raised);
        EXPECT_EQ(invariants(), "");

        std::ofstream(co.root() / "let_go") << "go\n";
        EXPECT_EQ(clerk_company::wait(holder, hang_bound), 0) << co.transcript("holder") << co.errors("holder");
        ASSERT_TRUE(road.run(VESTRAS_BIN, "vstr_stkgrn", {"P"}, works_road::receipt("2"), "again"));
        EXPECT_EQ(state_now(), two_made);
        EXPECT_EQ(invariants(), "");
        EXPECT_EQ(file_text(check), "") << "a clerk's wait held the company's writes";
    }
}

// A goods receipt whose product another clerk holds at the stock
// maintenance: the receipt waits for the stock record behind
// "stock_locked" before it writes anything, so that while its clerk reads
// that a third clerk's stock record is stored at once. Once the holder has
// stored his record, the receipt takes it and counts the widgets once.
// Before, the receipt's pages were written when it met the record, and
// its clerk stood at the pop-up holding the company's writes.
TEST(ProductionReceiptRoad, AGoodsReceiptWhoseProductIsHeldWaitsWithNothingHeld) {
    for (const std::string& backend : clerk_backends()) {
        SCOPED_TRACE(backend);
        clerk_company co;
        ASSERT_EQ(co.make(backend), "");
        const std::filesystem::path check = co.root() / "idle_check.txt";
        const std::vector<std::string> settings = {"VESTRA_IDLE_CHECK=" + check.string()};
        const auto widgets = [] {
            for (const stock_row& r : clerk_rows<stock_row>("st/stock.m"))
                if (clerk_text(r.warehouse, sizeof r.warehouse) == "01" &&
                    clerk_text(r.product, sizeof r.product) == "WIDGET")
                    return r.units;
            return -1.0;
        };
        const double before = widgets();

        // The first clerk's line is checked; he stands at the page before he
        // posts it, and the holder takes the widgets meanwhile.
        const int first = co.start(VESTRAS_BIN, "vstr_stkgrn", {"G"},
                                   "F6\nTAB\n=01\nTAB\n=S001\nF9\n=WIDGET\nTAB\n=5\nTAB\n=1.20\nF9\n"
                                   "WAIT post\nF9\nWAIT read\nENTER\nF1\n",
                                   "first", settings);
        ASSERT_TRUE(shown_within(co, "first", "WAIT \"post\"")) << co.transcript("first") << co.errors("first");
        const int holder = co.start(VESTRAS_BIN, "vstr_stkcr", {"ALL"}, "=01\nTAB\n=WIDGET\nF9\nWAIT let_go\nF9\nF1\n",
                                    "holder", settings);
        ASSERT_TRUE(shown_within(co, "holder", "WAIT \"let_go\"")) << co.transcript("holder") << co.errors("holder");
        std::ofstream(co.root() / "post") << "go\n";
        ASSERT_TRUE(shown_within(co, "first", "WAIT \"read\"")) << co.transcript("first") << co.errors("first");
        EXPECT_NE(co.transcript("first").find("POPUP stock_locked (\"01WIDGET"), std::string::npos)
            << co.transcript("first");
        EXPECT_EQ(file_text(check), "") << "the clerk who waits for the stock record holds the company's writes";

        const int third =
            co.start(VESTRAS_BIN, "vstr_stkcr", {"ALL"}, "=01\nTAB\n=LAMP\nF9\nF9\nF1\n", "third", settings);
        EXPECT_EQ(clerk_company::wait(third, std::chrono::seconds(20)), 0)
            << "the third clerk was held up\n"
            << co.transcript("third") << co.errors("third");

        std::ofstream(co.root() / "let_go") << "go\n";
        EXPECT_EQ(clerk_company::wait(holder, hang_bound), 0) << co.transcript("holder") << co.errors("holder");
        std::ofstream(co.root() / "read") << "go\n";
        EXPECT_EQ(clerk_company::wait(first, hang_bound), 0) << co.transcript("first") << co.errors("first");
        EXPECT_DOUBLE_EQ(widgets(), before + 5) << co.transcript("first");
        EXPECT_EQ(invariants(), "");
        EXPECT_EQ(file_text(check), "") << "a clerk's wait held the company's writes";
    }
}

}  // namespace
