// The stock roll-on enquiry, the pegging enquiry and the simple roll as a
// clerk drives them under the scripted screen: the product walk, the
// options, the keys of the roll page, the order raised from a
// recommendation, and the tag pages.
#include "planning/stock_roll/roll_enquiry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "planning/planning_locks/planning_locks.h"
#include "planning/stock_roll/roll_forecasts.h"
#include "planning/stock_roll/roll_lines.h"
#include "planning/stock_roll/simple_roll.h"
#include "planning/stock_roll/tag_enquiry.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_state.h"
#include "records/testing/second_company.h"
#include "tables/planning.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::string log_path() { return (company->root() / "raised.txt").string(); }

void stock(const char* warehouse, const char* product, double on_hand) {
    stock_row s{};
    std::memcpy(s.warehouse, warehouse, 2);
    field_set(s.product, product);
    field_set(s.description, product);
    field_set(s.number_of_dp, "0");
    s.units = on_hand;
    put_row("st/stock.m", s);
}

void po_line(const char* order, double ordered) {
    pohead_row h{};
    field_set(h.order_no, order);
    field_set(h.status, " ");
    put_row("po/pohead.m", h);
    podet_row l{};
    char no[11];
    std::snprintf(no, sizeof no, "%-10.10s", order);
    std::memcpy(l.order_no, no, 10);
    std::memcpy(l.order_line_no, "   1", 4);
    field_set(l.line_type, "P");
    field_set(l.warehouse, "01");
    field_set(l.product, "LAMP");
    field_set(l.date_required, datconv(today() + 30));
    l.qty_ordered = ordered;
    put_row("po/podet.m", l);
}

mrmrpr_row recommendation(const char* tag, char action, int tags) {
    mrmrpr_row m{};
    m.rec_type = 'P';
    std::memcpy(m.warehouse, "01", 2);
    std::memcpy(m.product, "LAMP                ", 20);
    std::memcpy(m.key_rest, "      ", 6);
    std::memcpy(m.tag_number, tag, 6);
    m.action = action;
    m.rec_date = today() + 10;
    std::memcpy(m.order_warehouse, "01", 2);
    m.quantity = 25;
    m.tag_count = tags;
    std::memcpy(m.peg_order, "S1        ", 10);
    std::memcpy(m.peg_line, "     1", 6);
    field_set(m.peg_type, "S");
    m.peg_quantity = 25;
    return m;
}

std::string key_of(const mrmrpr_row& m) {
    char k[36];
    std::snprintf(k, sizeof k, "%.35s", reinterpret_cast<const char*>(&m));
    return k;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The planning entry ends the program when the clerk leaves it, so its
// cases run in a child; a roll or pegging called from another program
// returns, and runs here.
//
// Runs a roll called from another program in this process: the work table
// it leaves open for the process is dropped after it, as the end of the
// program drops it.
child_result called_roll(const std::function<void()>& body, const std::string& script) {
    return in_process(
        [&] {
            body();
            mr_roll_drop_work();
        },
        script);
}

class RollEnquiry : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stock.m", "po/pohead.m", "po/podet.m", "op/ophead.m", "op/opdet.m", "mr/mrmrpr.m",
                              "mr/mrtags.m", "mr/mrgrph.m", "mr/mrgrpd.m", "mr/mrgrpr.m"})
            clear_table(t);
        for (const char* k : {"MR_INSTAL", "ST_INSTAL", "PO_INSTAL"}) set_key(k, "YES");
        // The keys the other roll tests set, too: a fence left set would
        // stand on the first row of every page.
        for (const char* k : {"MRMULTIWH", "STDEFLTWH", "MRTAGGING", "OP_INSTAL", "BM_INSTAL", "MRLOCK", "MRGRPFENCE",
                              "MRMPSFENCE", "MRGRPUSEUP", "MRMPSUSEUP", "MRHIDERESH", "MRINSPECT", "MRHELDO",
                              "MRTRIALWO", "POSHIPDATE", "OPSHIPDATE"})
            set_key(k, nullptr);
        std::remove(log_path().c_str());
        // The runs below start from the keys just set.
        mr_roll_settings_forget();
    }
};

TEST_F(RollEnquiry, ABlankProductWalksTheStockRecords) {
    stock("01", "CHAIR", 1);
    stock("01", "LAMP", 2);
    const child_result r = in_child([] { mr_stock_roll("", "mr_stock_roll", "", 0, 0); },
                                    "F9\nF1\nF9\nF1\nF9\nENTER\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t chair = r.transcript.find("CHAIR");
    const size_t lamp = r.transcript.find("LAMP", chair);
    const size_t end = r.transcript.find("POPUP endfile", lamp);
    ASSERT_NE(chair, std::string::npos) << r.transcript;
    ASSERT_NE(lamp, std::string::npos) << r.transcript;
    ASSERT_NE(end, std::string::npos) << r.transcript;
    // After the end the walk starts again at the first record.
    EXPECT_NE(r.transcript.find("CHAIR", end), std::string::npos) << r.transcript;
}

TEST_F(RollEnquiry, AMissingProductIsAskedAgain) {
    const child_result r =
        in_child([] { mr_stock_roll("", "mr_stock_roll", "", 0, 0); }, "=01\nTAB\n=NONE\nF9\nENTER\nF1\n");
    EXPECT_NE(r.transcript.find("POPUP stock_missing"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.status, 0);
}

TEST_F(RollEnquiry, OptionAnswersOtherThanYesOrNoAreRefused) {
    stock("01", "LAMP", 2);
    const child_result r = in_child([] { mr_stock_roll("", "mr_stock_roll", "", 0, 0); },
                                    "=01\nTAB\n=LAMP\nF9\nTAB\n=x\nF9\nENTER\n=n\nF9\nF1\nF1\n");
    EXPECT_NE(r.transcript.find("POPUP bad_mr_gr_option"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM details"), std::string::npos) << r.transcript;
}

TEST_F(RollEnquiry, TheKeysOfTheRollPage) {
    stock("01", "LAMP", 2);
    // A first page without a line offers key 1 only: F6 rings.
    child_result r = called_roll([] { mr_stock_roll("st", "st_goods_in", "01LAMP", 0, 0); }, "F6\nF1\n");
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("** No stock movements **"), std::string::npos);
    EXPECT_NE(r.transcript.find("KEYS \"F1 Back\""), std::string::npos) << r.transcript;
    // A page that ends the roll: F6 rings and the page stays.
    po_line("PO1", 5);
    r = called_roll([] { mr_stock_roll("st", "st_goods_in", "01LAMP", 0, 0); }, "F6\nF1\n");
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("PO1"), std::string::npos);
    // A foreign call with a blank key touches nothing.
    r = called_roll([] { EXPECT_EQ(mr_stock_roll("st", "st_goods_in", "      ", 0, 0), 1); }, "ENTER\n");
    EXPECT_NE(r.transcript.find("POPUP bad_func_call"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("FORM details"), std::string::npos);
}

int raise(const char* mode, void*, int, char* reply) {
    std::ofstream(log_path(), std::ios::app) << mode << "\n";
    std::strcpy(reply, "PPO900    ");
    return 2;
}

// Key 11 raises the order of a new recommendation through the run and
// the line becomes the order raised; on a changed recommendation or a
// purchase line it only rings.
TEST_F(RollEnquiry, KeyElevenRaisesANewRecommendation) {
    stock("01", "LAMP", 2);
    set_key("MRTAGGING", "YES");
    po_line("PO1", 5);
    put_row("mr/mrmrpr.m", recommendation("000001", 'N', 1));
    const char* script = "F9\n=y\nTAB\n=y\nTAB\n=y\nF9\nF11\nDOWN\nF11\nF1\nF1\n";
    const child_result r = in_child(
        [script] {
            mr_roll_set_orders_run({raise, nullptr});
            mr_roll_set_later_loaders({mr_roll_load_forecast, mr_roll_load_mrp});
            mr_stock_roll("", "mr_stock_roll", "", 0, 0);
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(slurp(log_path()), "C\n") << r.transcript;
    EXPECT_NE(r.transcript.find("PO900"), std::string::npos) << r.transcript;
    EXPECT_GE(count(r.transcript, "BELL"), 1u) << r.transcript;
}

// The run's questions are drawn on the rows of the roll: the roll is off
// the screen while the run asks them.
int raise_noting_the_roll(const char*, void*, int, char* reply) {
    const open_form* roll = find_open_form("details");
    const open_form* product = find_open_form("main");
    std::ofstream(log_path(), std::ios::app) << (roll && roll->visible ? "roll shown" : "roll hidden")
                                             << (product && product->visible ? ", product shown" : "") << "\n";
    std::strcpy(reply, "PPO900    ");
    return 2;
}

TEST_F(RollEnquiry, KeyElevenTakesTheRollOffTheScreenWhileTheRunAsks) {
    stock("01", "LAMP", 2);
    set_key("MRTAGGING", "YES");
    put_row("mr/mrmrpr.m", recommendation("000001", 'N', 1));
    const child_result r = in_child(
        [] {
            mr_roll_set_orders_run({raise_noting_the_roll, nullptr});
            mr_roll_set_later_loaders({mr_roll_load_forecast, mr_roll_load_mrp});
            mr_stock_roll("", "mr_stock_roll", "", 0, 0);
        },
        "F9\n=y\nTAB\n=y\nTAB\n=y\nF9\nF11\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("PO900"), std::string::npos) << r.transcript;
    // The roll comes back with the order raised on its line.
    EXPECT_EQ(slurp(log_path()), "roll hidden\n") << r.transcript;
}

TEST_F(RollEnquiry, KeyElevenOnAChangeOnlyRings) {
    stock("01", "LAMP", 2);
    set_key("MRTAGGING", "YES");
    mrmrpr_row m = recommendation("000001", 'C', 1);
    put_row("mr/mrmrpr.m", m);
    const child_result r = in_child(
        [] {
            mr_roll_set_orders_run({raise, nullptr});
            mr_roll_set_later_loaders({mr_roll_load_forecast, mr_roll_load_mrp});
            mr_stock_roll("", "mr_stock_roll", "", 0, 0);
        },
        "F9\n=y\nTAB\n=y\nTAB\n=y\nF9\nF11\nF1\nF1\n");
    EXPECT_EQ(slurp(log_path()), "") << r.transcript;
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;
}

TEST_F(RollEnquiry, TagsComeTwelveToAPage) {
    mrmrpr_row m = recommendation("000042", 'N', 25);
    put_row("mr/mrmrpr.m", m);
    for (int i = 1; i <= 24; ++i) {
        mrtags_row t{};
        std::memcpy(t.tag_number, "000042", 6);
        char s[16];
        std::snprintf(s, sizeof s, "%08d", i);
        std::memcpy(t.tag_sequence, s, 8);
        std::snprintf(s, sizeof s, "T%-9d", i);
        std::memcpy(t.order_number, s, 10);
        std::memcpy(t.line_ref, "     1", 6);
        t.quantity = i;
        field_set(t.tag_type, "S");
        put_row("mr/mrtags.m", t);
    }
    const std::string key = key_of(m);
    const child_result r = in_process([key] { EXPECT_EQ(mr_tag_enquiry(key.c_str(), 0, 0, nullptr), 1); },
                                    "F7\nENTER\nF6\nF6\nF6\nENTER\nF3\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP first_page"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP last_page"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("T24"), std::string::npos);
    EXPECT_NE(r.transcript.find("000042000025"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("000042000026"), std::string::npos);
}

TEST_F(RollEnquiry, ATagOfItsOwnIsShownWithoutReadingTheTags) {
    mrmrpr_row m = recommendation("000043", 'N', 1);
    put_row("mr/mrmrpr.m", m);
    mrtags_row t{};
    std::memcpy(t.tag_number, "000043", 6);
    std::memcpy(t.tag_sequence, "00000001", 8);
    std::memcpy(t.order_number, "NOTSHOWN  ", 10);
    field_set(t.tag_type, "S");
    put_row("mr/mrtags.m", t);
    const std::string key = key_of(m);
    const child_result r = in_process([key] { mr_tag_enquiry(key.c_str(), 0, 0, nullptr); }, "F1\n");
    EXPECT_NE(r.transcript.find("S1"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("NOTSHOWN"), std::string::npos) << r.transcript;
}

TEST_F(RollEnquiry, DrillingDownAndLeavingAllLevels) {
    mrmrpr_row a = recommendation("000051", 'N', 2);
    mrmrpr_row b = recommendation("000052", 'N', 2);
    mrmrpr_row c = recommendation("000053", 'N', 1);
    for (mrmrpr_row* m : {&a, &b, &c}) put_row("mr/mrmrpr.m", *m);
    auto tag = [](const char* owner, const mrmrpr_row& to) {
        mrtags_row t{};
        std::memcpy(t.tag_number, owner, 6);
        std::memcpy(t.tag_sequence, "00000001", 8);
        std::memcpy(t.order_number, "MRPLINK   ", 10);
        field_set(t.tag_type, "P");
        std::memcpy(t.pegged_key, key_of(to).c_str(), 35);
        put_row("mr/mrtags.m", t);
    };
    tag("000051", b);
    tag("000052", c);
    const std::string key = key_of(a);
    // Row 2 of each level is the tag of the next recommendation.
    child_result r = in_process([key] { EXPECT_EQ(mr_tag_enquiry(key.c_str(), 0, 0, nullptr), 0); },
                              "DOWN\nF9\nDOWN\nF9\nF5\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("MRP-000053"), std::string::npos) << r.transcript;
    r = in_process([key] { EXPECT_EQ(mr_tag_enquiry(key.c_str(), 0, 0, nullptr), 1); }, "DOWN\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// From the roll's recommendation into its pegging, down to the
// recommendation it is pegged to, F8 the roll of that one's product nested
// inside, F1 back to the pegging, F5 out of every level onto the roll.
TEST_F(RollEnquiry, TheRollAndThePeggingNestInEachOther) {
    stock("01", "LAMP", 2);
    set_key("MRTAGGING", "YES");
    mrmrpr_row a = recommendation("000061", 'N', 2);
    mrmrpr_row b = recommendation("000062", 'N', 1);
    b.rec_date = today() + 20;
    put_row("mr/mrmrpr.m", a);
    put_row("mr/mrmrpr.m", b);
    mrtags_row t{};
    std::memcpy(t.tag_number, "000061", 6);
    std::memcpy(t.tag_sequence, "00000001", 8);
    std::memcpy(t.order_number, "MRPLINK   ", 10);
    field_set(t.tag_type, "P");
    std::memcpy(t.pegged_key, key_of(b).c_str(), 35);
    put_row("mr/mrtags.m", t);
    const child_result r = in_child(
        [] {
            mr_roll_set_later_loaders({mr_roll_load_forecast, mr_roll_load_mrp});
            mr_stock_roll("", "mr_stock_roll", "", 0, 0);
        },
        "=01\nTAB\n=LAMP\nF9\n=n\nTAB\n=n\nTAB\n=y\nF9\nF9\nDOWN\nF9\nF8\nF1\nF5\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("mr_level = \"02\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("F8 Stock roll"), std::string::npos) << r.transcript;
    const size_t nested = r.transcript.find("KEY F8");
    ASSERT_NE(nested, std::string::npos);
    EXPECT_NE(r.transcript.find("FORM details", nested), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("END"), std::string::npos);
}

// A program that opens a second company rolls and pegs that company's
// orders: the settings, the work table and the tables' directories of the
// first are not used for it.
TEST_F(RollEnquiry, ASecondCompanyOpenedRollsAndPegsItsOwnOrders) {
    const mrmrpr_row m = recommendation("000043", 'N', 1);
    auto company_with = [&m](const char* order, const char* pegged) {
        for (const char* t : {"st/stock.m", "po/pohead.m", "po/podet.m", "mr/mrmrpr.m", "mr/mrtags.m"}) clear_table(t);
        for (const char* k : {"MR_INSTAL", "ST_INSTAL", "PO_INSTAL"}) set_key(k, "YES");
        stock("01", "LAMP", 2);
        po_line(order, 5);
        mrmrpr_row own = m;
        std::memcpy(own.peg_order, pegged, 10);
        put_row("mr/mrmrpr.m", own);
    };
    open_second_company("mr2");
    company_with("PO2", "S2        ");
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    company_with("PO1", "S1        ");
    const std::string key = key_of(m);
    const child_result r = in_process(
        [&key] {
            mr_stock_roll("st", "st_goods_in", "01LAMP", 0, 0);
            mr_tag_enquiry(key.c_str(), 0, 0, nullptr);
            ASSERT_EQ(db_company_open("mr2"), 0) << dbi_errmsg();
            std::ofstream(log_path()) << "second company\n";
            mr_stock_roll("st", "st_goods_in", "01LAMP", 0, 0);
            mr_tag_enquiry(key.c_str(), 0, 0, nullptr);
            mr_roll_drop_work();
        },
        "F1\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t second = r.transcript.find("FORM details", r.transcript.find("FORM tag_details"));
    ASSERT_NE(second, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.substr(0, second).find("PO1"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("PO2", second), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("PO1", second), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("S2", second), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("S1 ", second), std::string::npos) << r.transcript;
}

// The roll's work table lives for the process, in the work store of the
// company it was made in: a second company opened drops the first one's,
// which nothing would read or drop again.
TEST_F(RollEnquiry, ASecondCompanyOpenedLeavesNoWorkTableInTheFirst) {
    open_second_company("mr2");
    clear_table("st/stock.m");
    stock("01", "LAMP", 2);
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    clear_table("st/stock.m");
    stock("01", "LAMP", 2);
    const child_result r = in_process(
        [] {
            mr_stock_roll("st", "st_goods_in", "01LAMP", 0, 0);
            const std::string first = db_resolve_path(mr_roll_init(0).work_table);
            ASSERT_EQ(dbi_exists(first.c_str()), 1) << first;
            ASSERT_EQ(db_company_open("mr2"), 0) << dbi_errmsg();
            EXPECT_EQ(dbi_exists(first.c_str()), 0) << first;
            mr_stock_roll("st", "st_goods_in", "01LAMP", 0, 0);
            const std::string second = db_resolve_path(mr_roll_init(0).work_table);
            EXPECT_EQ(dbi_exists(second.c_str()), 1) << second;
            mr_roll_drop_work();
            EXPECT_EQ(dbi_exists(second.c_str()), 0) << second;
            ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
        },
        "F1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(RollEnquiry, TheSimpleRollOfAProductWithoutEntries) {
    stock("01", "LAMP", 7);
    const child_result r = in_process([] { mr_stock_roll_simple("st", "st_goods_in", "01LAMP"); }, "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("** No stock movements **"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("7"), std::string::npos);
}

TEST_F(RollEnquiry, ACalledSimpleRollShowsOrdersOnly) {
    stock("01", "LAMP", 0);
    po_line("PO1", 5);
    put_row("mr/mrmrpr.m", recommendation("000001", 'N', 1));
    // The planning lock held exclusively by another run: a called roll
    // does not ask for it. In a child, since the hold taken for the other
    // run is this process's until it ends.
    const child_result r = in_child([] {
        mr_lock_set_holder(4242, "other", "tty9");
        EXPECT_EQ(mr_lock("ME", "mr", "mr_run"), 0);
        mr_lock_set_holder(0, nullptr, nullptr);
        mr_stock_roll_simple("st", "st_goods_in", "01LAMP");
    }, "F1\n");
    EXPECT_NE(r.transcript.find("PO1"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("MRP buy"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("loading_mr"), std::string::npos);
}

// With project reservations the options ask for the project lines too;
// with the recommendations shown they are left out, and the clerk is told.
TEST_F(RollEnquiry, RecommendationsOverrideTheProjectLines) {
    set_key("PR_INSTAL", "YES");
    install_projects({"DA0558"});
    stock("01", "LAMP", 2);
    const child_result r = in_child([] { mr_stock_roll("", "mr_stock_roll", "", 0, 0); },
                                    "=01\nTAB\n=LAMP\nF9\n=n\nTAB\n=n\nTAB\n=y\nTAB\n=y\nF9\nENTER\nF1\nF1\n");
    install_projects({});
    set_key("PR_INSTAL", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM k_mr_gr_option_pr"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP override_inc_pro"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM details"), std::string::npos) << r.transcript;
}

TEST_F(RollEnquiry, WithAllWarehousesTheFiguresAreTotals) {
    set_key("MRMULTIWH", "YES");
    stock("01", "LAMP", 2);
    stock("02", "LAMP", 3);
    const child_result r = in_child([] { mr_stock_roll("", "mr_stock_roll", "", 0, 0); },
                                    "=01\nTAB\n=LAMP\nF9\nF1\nF1\n");
    EXPECT_NE(r.transcript.find("on_hand = \"5\""), std::string::npos) << r.transcript;
}

// The simple roll as a program: a shortage inside the lead time is
// marked while the balance is negative, forecasts and recommendations stay
// out with both options 'n', and a product shown again is not loaded again.
TEST_F(RollEnquiry, TheSimpleRollAsAProgram) {
    stock_row s{};
    std::memcpy(s.warehouse, "01", 2);
    field_set(s.product, "LAMP");
    field_set(s.number_of_dp, "0");
    s.units = -10;
    s.manufactured_lead = 60;
    put_row("st/stock.m", s);
    po_line("PO1", 5);  // in 30 days: inside the lead time, the balance still -5
    put_row("mr/mrmrpr.m", recommendation("000001", 'N', 1));
    const char* show = "=01\nTAB\n=LAMP\nF9\nF9\nF1\n";
    const child_result r = in_child(
        [] {
            mr_stock_roll_simple("", "mr_stock_roll", "");
        },
        std::string(show) + show + "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("PO1"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("MRP buy"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("dflag[1] = \"*\""), std::string::npos) << r.transcript;
    // Loaded again, the line would stand twice on the second showing.
    EXPECT_EQ(r.transcript.find("order[2] = \"PO1\""), std::string::npos) << r.transcript;
}

}  // namespace
