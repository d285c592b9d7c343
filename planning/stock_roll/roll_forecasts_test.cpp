// The later loaders of the stock roll on a temporary company: forecasts
// consumed by the orders already in the roll and fenced, production
// requirements taken as they stand, MRP recommendations as signed entries;
// and the pegging enquiry's walk of link keys.
#include "planning/stock_roll/roll_forecasts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "planning/stock_roll/tag_enquiry.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "tables/planning.h"

namespace {

using namespace common_test;

// Seeds forecast, requirement and recommendation records in a temporary company, runs the loaders
// on a fresh work table and checks the entries they leave. The load runs inside in_process and
// hands its entries back through the text file roll.txt, which is parsed into entry values, so the
// assertions work on plain text and not on open tables. Settings keys and table rows must be in
// place before the load starts. The pegging tests at the end judge the answer and the screen
// transcript instead.
TempCompanyEnvironment* const company = temp_company();

// One work table row as read back from the text. The key is positional: warehouse at 0, product at
// 2, day at 22, a one-character rank within the day at 28 and the sequence at 29, 33 characters in
// all. The quantity keeps its sign, and an action of zero arrives as a blank.
struct entry {
    std::string key, type, reference, line;
    double quantity;
    std::string action;
    double consumed;
};

// Loads the roll of LAMP in warehouse 01 (as a run does, on the company
// opened afresh) and
// answers the entries in key order.
std::vector<entry> roll(const std::function<void(int, int*)>& load) {
    // The old file goes first, so that a load that stops at a failed assertion cannot pass off the
    // entries of an earlier call as its own.
    const std::string out = (company->root() / "roll.txt").string();
    std::remove(out.c_str());
    in_process(
        [&] {
            setapp("st", "mr_stock_roll", 10);
            const mr_roll_settings& s = mr_roll_init(1);
            ASSERT_FALSE(s.work_table.empty());
            // The key is the first 33 bytes, as in mr_roll_open_tables. The record length is a
            // literal here while that function takes sizeof(mrroll_row), so a change to the row
            // has to be carried over.
            ASSERT_GE(dbi_create(s.work_table.c_str(), 0, 132, -1, 1, {{0, 33}}), 0) << dbi_errmsg();
            const int h = dbi_open(s.work_table.c_str(), 1, 0, 1);
            ASSERT_GE(h, 0) << dbi_errmsg();
            // One counter runs through every writer of the load, so entries written by order_entry
            // and by the loader under test are numbered in one series.
            int sequence = 0;
            load(h, &sequence);
            FILE* f = std::fopen(out.c_str(), "w");
            mrroll_row e{};
            char key[64] = {};
            // Reading by the key gives the order the tests index by. The key is cut at 33
            // characters because no terminator follows it in the row.
            for (int mode = DBI_FIRST; dbi_read(h, mode, key, 1, 0, &e, sizeof e) >= 0; mode = DBI_NEXT)
                std::fprintf(f, "%.33s|%c|%s|%s|%g|%c|%g\n", reinterpret_cast<const char*>(&e), e.entry_type,
                             std::string(rtrim(field_text(e.reference))).c_str(),
                             std::string(rtrim(field_text(e.line_number))).c_str(), e.quantity, e.action ? e.action : ' ', e.consumed);
            std::fclose(f);
            dbi_close(h, 0);
            dbi_drop(s.work_table.c_str(), 0, 0);
        },
        std::string(40, '\n'));
    std::vector<entry> r;
    std::istringstream in(slurp(out));
    std::string row;
    while (std::getline(in, row)) {
        entry e;
        std::vector<std::string> parts;
        size_t start = 0;
        // Cuts at each bar; what follows the last bar is added after the loop. An empty field
        // keeps its place, so "k|S|S1||30|N|30" gives seven parts with an empty line number.
        for (size_t bar; (bar = row.find('|', start)) != std::string::npos; start = bar + 1)
            parts.push_back(row.substr(start, bar - start));
        parts.push_back(row.substr(start));
        // Parts 0 to 4 are used without further tests below, so a shorter line is passed over.
        if (parts.size() < 5) continue;
        r.push_back({parts[0], parts[1], parts[2], parts[3], std::stod(parts[4]), parts.size() > 5 ? parts[5] : "", parts.size() > 6 ? std::stod(parts[6]) : 0});
    }
    return r;
}



// Writes a header, which carries customer and type, and one detail line, which carries product,
// day, quantity and period. Both need the same reference to belong together. The tests see type
// 'S' come back as an 'X' entry and type 'M' as an 'M' entry.
void forecast(const char* reference, const char* customer, char type, long day, int days, double quantity) {
    mrgrph_row h{};
    field_set(h.reference, reference);
    field_set(h.customer, customer);
    h.grp_type = type;
    put_row("mr/mrgrph.m", h);
    mrgrpd_row d{};
    char t[32];
    std::snprintf(t, sizeof t, "%-10.10s", reference);
    std::memcpy(d.reference, t, 10);
    std::memcpy(d.warehouse, "01", 2);
    std::memcpy(d.product, "LAMP                ", 20);
    // Six digits with leading zeros, so that days sort as text in the order they sort as numbers.
    std::snprintf(t, sizeof t, "%06ld", day);
    std::memcpy(d.start_day, t, 6);
    d.quantity = quantity;
    d.period_days = days;
    put_row("mr/mrgrpd.m", d);
}

// A demand already in the roll, as the sales order loader writes it.
void order_entry(int roll, int* sequence, const char* order, const char* customer, long day, double use_up) {
    mrroll_row e{};
    std::memset(&e, 0, sizeof e);
    e.entry_type = 'S';
    e.action = 'N';
    field_set(e.reference, order);
    field_set(e.customer, customer);
    // The three quantities start equal and consumed stays 0, which leaves the whole order open to
    // be taken up by a forecast.
    e.quantity = e.real_quantity = e.use_up = use_up;
    ASSERT_TRUE(mr_roll_write(roll, sequence, e, "01", "LAMP", day, MR_DEMAND));
}

// Answers the first match in key order, or nullptr. The pointer reaches into r, so the vector must
// outlive it.
const entry* find(const std::vector<entry>& r, const std::string& reference, const std::string& type = "") {
    for (const entry& e : r)
        if (e.reference == reference && (type.empty() || e.type == type)) return &e;
    return nullptr;
}

class RollForecasts : public ::testing::Test {
protected:
    // Every test starts with empty planning tables and with the switches unset, so that a fence or
    // use-up setting of one test does not reach the next.
    void SetUp() override {
        for (const char* t : {"mr/mrgrph.m", "mr/mrgrpd.m", "mr/mrgrpr.m", "mr/mrmrpr.m", "mr/mrtags.m"}) clear_table(t);
        set_key("MR_INSTAL", "YES");
        for (const char* k : {"MRMULTIWH", "MRGRPUSEUP", "MRMPSUSEUP", "MRGRPFENCE", "MRMPSFENCE", "MRHIDERESH",
                              "MRTAGGING"})
            set_key(k, nullptr);
    }
};

TEST_F(RollForecasts, OrdersOfThePeriodConsumeTheForecast) {
    set_key("MRGRPUSEUP", "YES");
    set_key("MRGRPFENCE", "0 60");
    // The period of 30 days runs from start to start + 29. S1 and S2 fall inside it and take 30
    // and 50 from F1, which leaves 100 - 80 = 20; F2 then finds both orders used up.
    const long start = today() + 5;
    forecast("F1", "", 'S', start, 30, 100);
    forecast("F2", "", 'S', start, 30, 40);
    const auto r = roll([&](int h, int* seq) {
        order_entry(h, seq, "S1", "ANN", start + 2, 30);
        order_entry(h, seq, "S2", "BOB", start + 10, 50);
        order_entry(h, seq, "S3", "BOB", start + 40, 70);  // after the period
        mr_roll_load_forecast(h, seq, "01", "LAMP", 1, 0);
    });
    const entry* f1 = find(r, "F1");
    const entry* f2 = find(r, "F2");
    ASSERT_TRUE(f1 && f2);
    EXPECT_EQ(f1->type, "X");
    EXPECT_EQ(f1->quantity, 20);
    EXPECT_EQ(f2->quantity, 40);  // nothing left to consume
    for (const auto& [order, consumed] : {std::pair<const char*, double>{"S1", 30}, {"S2", 50}, {"S3", 0}}) {
        const entry* e = find(r, order);
        ASSERT_TRUE(e) << order;
        EXPECT_EQ(e->consumed, consumed) << order;
    }
}

// In plain key order A-GEN would take all 30 of S1 and leave B-ANN at 25. The customer's own
// forecast has to go first: B-ANN takes 25 and drops to 0, and A-GEN gets the remaining 5, which
// gives 95.
TEST_F(RollForecasts, ACustomersForecastConsumesHisOrdersFirst) {
    set_key("MRGRPUSEUP", "YES");
    set_key("MRGRPFENCE", "0 60");
    const long start = today() + 5;
    forecast("A-GEN", "", 'S', start, 30, 100);  // read first by its key
    forecast("B-ANN", "ANN", 'S', start, 30, 25);
    const auto r = roll([&](int h, int* seq) {
        order_entry(h, seq, "S1", "ANN", start + 1, 30);
        mr_roll_load_forecast(h, seq, "01", "LAMP", 1, 0);
    });
    const entry* own = find(r, "B-ANN");
    const entry* general = find(r, "A-GEN");
    const entry* order = find(r, "S1");
    ASSERT_TRUE(own && general && order);
    EXPECT_EQ(own->quantity, 0);
    EXPECT_EQ(general->quantity, 95);
    EXPECT_EQ(order->consumed, 30);
}

TEST_F(RollForecasts, TheDemandFenceZeroesOrMovesASchedule) {
    set_key("MRMPSUSEUP", "YES");
    // The first number is the demand fence, here t + 10. M-IN ends before it and is kept as an
    // entry of quantity 0. M-ACROSS starts before it and runs past it, so its full 70 moves to the
    // fence day and is not cut in proportion.
    set_key("MRMPSFENCE", "10 20");
    const long t = today();
    forecast("M-IN", "", 'M', t + 2, 5, 60);       // wholly inside the fence
    forecast("M-ACROSS", "", 'M', t + 5, 10, 70);  // straddles it
    const auto r = roll([&](int h, int* seq) { mr_roll_load_forecast(h, seq, "01", "LAMP", 0, 1); });
    const entry* in = find(r, "M-IN");
    const entry* across = find(r, "M-ACROSS");
    ASSERT_TRUE(in && across);
    EXPECT_EQ(in->type, "M");
    EXPECT_EQ(in->quantity, 0);
    EXPECT_EQ(across->quantity, 70);
    char day[24];
    std::snprintf(day, sizeof day, "%06ld", t + 10);
    // The day follows two characters of warehouse and twenty of product in the key.
    EXPECT_EQ(across->key.substr(22, 6), day);
}

TEST_F(RollForecasts, ProductionRequirementsAreNeitherFencedNorConsumed) {
    set_key("MRGRPUSEUP", "YES");
    // Day t + 1 lies inside this fence and an order of 30 falls on the same day, so a forecast
    // here would be open to both rules. The requirement must still come out with its 15.
    set_key("MRGRPFENCE", "10 20");
    const long t = today();
    auto requirement = [&](const char* number, char type, double q) {
        mrgrpr_row p{};
        std::memcpy(p.row_number, number, 4);
        std::memcpy(p.warehouse, "01", 2);
        std::memcpy(p.product, "LAMP                ", 20);
        char d[24];
        std::snprintf(d, sizeof d, "%06ld", t + 1);
        std::memcpy(p.req_day, d, 6);
        std::memcpy(p.reference, "PR1       ", 10);
        p.quantity = q;
        p.row_type = type;
        put_row("mr/mrgrpr.m", p);
    };
    requirement("0001", ' ', 15);
    requirement("0002", 'R', 99);  // the calculation's own row
    const auto r = roll([&](int h, int* seq) {
        order_entry(h, seq, "S1", "ANN", t + 1, 30);
        mr_roll_load_forecast(h, seq, "01", "LAMP", 1, 0);
    });
    // PR1 and S1 make two; a third entry would mean that the row of type 'R' had been loaded.
    ASSERT_EQ(r.size(), 2u);
    const entry* requirement_entry = find(r, "PR1");
    const entry* order = find(r, "S1");
    ASSERT_TRUE(requirement_entry && order);
    EXPECT_EQ(requirement_entry->type, "Y");
    EXPECT_EQ(requirement_entry->quantity, 15);
    EXPECT_EQ(order->consumed, 0);
}

// Fills the 35 bytes that lead the record (type, warehouse, product, six blanks, tag), leaving no
// zero byte among them. The tag must have at least six characters. Moves, changes and affected
// orders are left at zero for the tests to set.
mrmrpr_row recommendation(char type, char action, const char* tag, long day, double quantity) {
    mrmrpr_row m{};
    m.rec_type = type;
    std::memcpy(m.warehouse, "01", 2);
    std::memcpy(m.product, "LAMP                ", 20);
    std::memcpy(m.key_rest, "      ", 6);
    std::memcpy(m.tag_number, tag, 6);
    m.action = action;
    m.rec_date = day;
    std::memcpy(m.order_warehouse, "01", 2);
    m.quantity = quantity;
    return m;
}

TEST_F(RollForecasts, ADelayIsAPairOfMoves) {
    const long t = today();
    mrmrpr_row m = recommendation('P', 'B', "000001", t + 3, 40);
    // Ten characters of order number and four of line. The line keeps its leading blanks, so it is
    // expected as "   2".
    std::memcpy(m.affected_order, "PO77         2", 14);
    // Seven days on from t + 3 is t + 10. The pair is -40 on the first day and +40 on the second,
    // so the total stays unchanged.
    m.move_days = 7;
    put_row("mr/mrmrpr.m", m);
    const auto r = roll([](int h, int* seq) { mr_roll_load_mrp(h, seq, "01", "LAMP", 1, stock_row{}); });
    ASSERT_EQ(r.size(), 2u);
    char out[24], in[24];
    std::snprintf(out, sizeof out, "%06ld", t + 3);
    std::snprintf(in, sizeof in, "%06ld", t + 10);
    // Out of the old day as a change, into the new one on the order moved.
    EXPECT_EQ(r[0].key.substr(22, 7), std::string(out) + "5");
    EXPECT_EQ(r[0].quantity, -40);
    EXPECT_EQ(r[0].action, "X");
    EXPECT_EQ(r[0].type, "P");
    EXPECT_EQ(r[1].key.substr(22, 7), std::string(in) + "3");
    EXPECT_EQ(r[1].quantity, 40);
    EXPECT_EQ(r[1].action, "Y");
    EXPECT_EQ(r[1].type, "B");
    EXPECT_EQ(r[1].reference, "PO77");
    EXPECT_EQ(r[1].line, "   2");
}

TEST_F(RollForecasts, RecommendationsByAction) {
    const long t = today();
    set_key("MRHIDERESH", "YES");
    mrmrpr_row zero = recommendation('P', 'B', "000001", t + 3, 0);
    zero.move_days = 4;
    put_row("mr/mrmrpr.m", zero);  // hidden reschedule of nothing
    mrmrpr_row down = recommendation('W', 'D', "000002", t + 3, 50);
    down.move_days = 2;
    // Of the 50, 20 are cut and 30 remain. The remainder moves as -30 and +30 and the cut is -20,
    // three entries in all; the requirement of WO9 is the fourth, and the hidden zero reschedule
    // adds none.
    down.change_qty = 20;
    std::memcpy(down.affected_order, "WO5           ", 14);
    put_row("mr/mrmrpr.m", down);
    mrmrpr_row comp = recommendation('R', 'N', "000003", t + 6, 8);
    std::memcpy(comp.works_ref, "WO9       0001  ", 16);
    put_row("mr/mrmrpr.m", comp);
    const auto r = roll([](int h, int* seq) { mr_roll_load_mrp(h, seq, "01", "LAMP", 1, stock_row{}); });
    ASSERT_EQ(r.size(), 4u) << r.size();
    // The decrease: the move of what stays, and the decrease itself on the new day.
    int moves_out = 0, moves_in = 0, decreases = 0;
    for (const entry& e : r) {
        if (e.action == "X") {
            ++moves_out;
            EXPECT_EQ(e.quantity, -30);
        }
        if (e.action == "Y") {
            ++moves_in;
            EXPECT_EQ(e.quantity, 30);
            EXPECT_EQ(e.type, "W");
        }
        if (e.action == "D") {
            ++decreases;
            EXPECT_EQ(e.quantity, -20);
            EXPECT_EQ(e.key.substr(28, 1), "3");
        }
    }
    EXPECT_EQ(moves_out + moves_in + decreases, 3);
    const entry* need = find(r, "WO9");
    ASSERT_TRUE(need);
    EXPECT_EQ(need->type, "R");
    EXPECT_EQ(need->key.substr(28, 1), "6");
}

TEST(TagEnquiry, WithoutTaggingAnMrpLineOnlyRings) {
    set_key("MR_INSTAL", "YES");
    set_key("MRTAGGING", "NO");
    const child_result c = in_process([] {
        setapp("st", "mr_stock_roll", 10);
        mr_roll_init(1);
        // The key is far shorter than 35 characters, which does not matter here: with tagging off
        // the bell and the answer 1 come before any enquiry is opened.
        EXPECT_EQ(mr_tag_enquiry_if_on("P01LAMP", 0, nullptr), 1);
    });
    EXPECT_NE(c.transcript.find("BELL"), std::string::npos) << c.transcript;
    EXPECT_EQ(c.transcript.find("FORM tag_details"), std::string::npos);
}

TEST(TagEnquiry, ALoopOfLinkKeysRingsAndStops) {
    clear_table("mr/mrmrpr.m");
    set_key("MR_INSTAL", "YES");
    mrmrpr_row a = recommendation('P', 'N', "000001", today(), 5);
    mrmrpr_row b = recommendation('P', 'N', "000002", today(), 5);
    char ka[36], kb[36];
    // The first 35 bytes of the record serve as its key. The text copy would stop at a zero byte,
    // so it relies on recommendation having filled them all.
    std::snprintf(ka, sizeof ka, "%.35s", reinterpret_cast<const char*>(&a));
    std::snprintf(kb, sizeof kb, "%.35s", reinterpret_cast<const char*>(&b));
    // Each record names the other as its link, so a walk that merely followed links would not end.
    // The enquiry has to notice the return, ring and answer 1.
    std::memcpy(a.link_key, kb, 35);
    std::memcpy(b.link_key, ka, 35);
    put_row("mr/mrmrpr.m", a);
    put_row("mr/mrmrpr.m", b);
    std::string key = ka;
    const child_result c = in_process([key] { EXPECT_EQ(mr_tag_enquiry(key.c_str(), 0, 0, nullptr), 1); });
    EXPECT_EQ(c.status, 0) << c.transcript;
    EXPECT_NE(c.transcript.find("BELL"), std::string::npos) << c.transcript;
}

}  // namespace
