// The MRP orders run on a temporary company: a recommendation raised from
// the stock roll's direct mode, and the batch run over the table.
#include "planning/orders_run/orders_run.h"
#include "planning/orders_run/orders_run_test_support.h"
#include "planning/stock_roll/roll_enquiry.h"
#include "planning/stock_roll/roll_forecasts.h"
#include "planning/stock_roll/stock_roll.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/common_browses.h"
#include "tables/planning.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"
#include "tables/works_bills.h"
#include "tables/works_orders.h"
#include "tables/currencies.h"
#include "tables/units.h"
#include "tables/narrative.h"
#include "tables/receipt_helpers.h"
#include "records/access/extension_engine.h"
#include "extensions/stock.h"
#include "extensions/purchasing_stock.h"
#include "extensions/purchasing.h"

namespace {

using namespace common_test;
using namespace orders_run_test;

TempCompanyEnvironment* const company = temp_company();

void product(const char* name, const char* buyer = "") {
    stock_row s{};
    std::memcpy(s.warehouse, "01", 2);
    field_set(s.product, name);
    field_set(s.description, name);
    field_set(s.number_of_dp, "0");
    field_set(s.unit_code, "EACH");
    field_set(s.buyer, buyer);
    put_row("st/stock.m", s);
}

void supplier(const char* code) {
    plsupp_row s{};
    field_set(s.supplier, code);
    field_set(s.name, code);
    put_row("pl/plsupp.m", s);
}

mrmrpr_row recommendation(const char* product, const char* tag, const char* supplier, const char* order) {
    mrmrpr_row m{};
    m.rec_type = 'P';
    std::memcpy(m.warehouse, "01", 2);
    std::snprintf(m.product, sizeof m.product + 1, "%-20.20s", product);
    std::memcpy(m.key_rest, "      ", 6);
    std::memcpy(m.tag_number, tag, 6);
    m.key_end = ' ';
    std::snprintf(m.supplier, sizeof m.supplier + 1, "%-8.8s", supplier);
    std::snprintf(m.existing_order, sizeof m.existing_order + 1, "%-10.10s", order);
    m.action = 'N';
    m.rec_date = today() + 20;
    std::memcpy(m.order_warehouse, "01", 2);
    m.quantity = 10;
    m.order_qty = 10;
    m.base_price = 4.5;
    m.reference_price = 4.5;
    m.status_wanted = ' ';
    std::memset(m.works_ref, ' ', sizeof m.works_ref);
    return m;
}

std::string notes() { return (company->root() / "notes.txt").string(); }
void note(const std::string& s) { std::FILE* f = std::fopen(notes().c_str(), "a"); std::fprintf(f, "%s\n", s.c_str()); std::fclose(f); }

class OrdersRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The header's contract extension too: a row left under a number
        // the next order takes would give that order the other's contract.
        for (const char* t : {"st/stock.m", "po/pohead.m", "po/pohdct.m", "po/podet.m", "mr/mrmrpr.m", "pl/plsupp.m"})
            clear_table(t);
        std::remove(notes().c_str());
        for (const char* k : {"PO_INSTAL", "PL_INSTAL", "MR_INSTAL"}) set_key(k, "YES");
        for (const char* k : {"POPRINTPO", "POBUYAUTH", "MRORDSTAT", "MRLOCK", "STPRODCONV", "POMULTUNIT"})
            set_key(k, nullptr);
        set_key("POLASTORD", "000041");
        product("LAMP");
        supplier("SUPA");
    }
};

// A new order from the recommendation: its number the next of POLASTORD,
// the MRP flags set, one line, the on-order quantity raised and the
// recommendation gone.
TEST_F(OrdersRun, ADirectRaiseCreatesTheOrder) {
    const mrmrpr_row m = recommendation("LAMP", "000001", "SUPA", "");
    put_row("mr/mrmrpr.m", m);
    const child_result r = in_process(
        [&] {
            char reply[16] = {};
            const int result = raise_direct(m, reply);
            note("RESULT " + std::to_string(result) + " [" + reply + "]");
            mr_order_message(result, reply);
        },
        "F9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(slurp(notes()).find("RESULT 2 [P000042    ]"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP order_created"), std::string::npos) << r.transcript;
    pohead_row h{};
    ASSERT_TRUE(read_row("po/pohead.m", "000042    ", h));
    EXPECT_EQ(h.mrp_flag[0], 'Y');
    EXPECT_EQ(h.mrp_firm_planned[0], 'N');
    EXPECT_EQ(std::string(rtrim(field_text(h.supplier_no))), "SUPA");
    podet_row l{};
    ASSERT_TRUE(read_row("po/podet.m", "000042       1", l));
    EXPECT_DOUBLE_EQ(l.qty_ordered, 10);
    EXPECT_DOUBLE_EQ(l.local_expect_cost, 4.5);
    stock_row s{};
    ASSERT_TRUE(read_row("st/stock.m", "01LAMP                ", s));
    EXPECT_DOUBLE_EQ(s.on_order_qty, 10);
    mrmrpr_row gone{};
    EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(m), gone));
    EXPECT_EQ(key_value("POLASTORD").substr(0, 6), "000042");
}

// Under planning version 1 the recommendation's note moves to the order
// line raised.
TEST_F(OrdersRun, ThePlanningNoteMovesToTheLine) {
    set_key("MRVERSION", "1");
    clear_table("mr/mrmrtext.m");
    clear_table("mr/mrpotext.m");
    const mrmrpr_row m = recommendation("LAMP", "000091", "SUPA", "");
    put_row("mr/mrmrpr.m", m);
    mrmrtext_row note{};
    std::memset(&note, ' ', sizeof note);
    std::snprintf(note.text_key, sizeof note.text_key, "%-35.35s", key_of(m).c_str());
    std::snprintf(note.comment_1, sizeof note.comment_1, "%-60.60s", "Ask for the brass finish");
    std::snprintf(note.author, sizeof note.author, "%-6.6s", "ANN");
    note.note_date = 82000;
    put_row("mr/mrmrtext.m", note);
    in_process([&] {
        char reply[16] = {};
        raise_direct(m, reply);
    }, "F9\nENTER\n");
    set_key("MRVERSION", nullptr);
    mrpotext_row moved{};
    ASSERT_TRUE(read_row("mr/mrpotext.m", "000042       1", moved));
    EXPECT_EQ(std::string(rtrim(field_text(moved.comment_1))), "Ask for the brass finish");
    EXPECT_EQ(moved.note_date, 82000);
    mrmrtext_row gone{};
    EXPECT_FALSE(read_row("mr/mrmrtext.m", key_of(m), gone));
}

// Refusals leave the recommendation; a supplier not on file still uses
// up the number taken for it.
TEST_F(OrdersRun, RefusedRaisesLeaveTheRecommendation) {
    struct {
        const char* product;
        const char* supplier;
        const char* order;
        const char* message;
        const char* last;
    } cases[] = {
        {"LAMP", "NOSUCH", "", "supp_missing", "000042"},
        {"LAMP", "SUPA", "900", "po_wrong_supp", "000041"},
        // The line fails: the new order goes with it, its number stays used.
        {"NONE", "SUPA", "", "stock_missing", "000042"},
    };
    pohead_row other{};
    field_set(other.order_no, "900");
    field_set(other.supplier_no, "SUPB");
    put_row("po/pohead.m", other);
    for (const auto& c : cases) {
        set_key("POLASTORD", "000041");
        const mrmrpr_row m = recommendation(c.product, "000002", c.supplier, c.order);
        put_row("mr/mrmrpr.m", m);
        const child_result r = in_process(
            [&] {
                char reply[16] = {};
                note("RESULT " + std::to_string(raise_direct(m, reply)));
            },
            "F9\nENTER\n");
        EXPECT_NE(slurp(notes()).find("RESULT 0"), std::string::npos) << c.message << r.transcript;
        EXPECT_NE(r.transcript.find(c.message), std::string::npos) << r.transcript;
        mrmrpr_row kept{};
        EXPECT_TRUE(read_row("mr/mrmrpr.m", key_of(m), kept)) << c.message;
        EXPECT_EQ(key_value("POLASTORD").substr(0, 6), c.last) << c.message;
        podet_row l{};
        EXPECT_FALSE(read_row("po/podet.m", "900          1", l));
        pohead_row h{};
        EXPECT_FALSE(read_row("po/pohead.m", "000042    ", h)) << c.message;
        clear_table("mr/mrmrpr.m");
    }
}

// The batch: two recommendations naming one order add two lines to it, a
// zero due date is logged and rejected, a held one is passed over.
// Not passing yet: the batch reads no recommendation from the exclusively
// opened table (under investigation).
TEST_F(OrdersRun, TheBatchRaisesOntoOneOrder) {
    mrmrpr_row a = recommendation("LAMP", "000011", "SUPA", "000500");
    mrmrpr_row b = recommendation("LAMP", "000012", "SUPA", "000500");
    b.rec_date = today() + 5;
    mrmrpr_row zero = recommendation("LAMP", "000013", "SUPA", "");
    zero.rec_date = 0;
    mrmrpr_row held = recommendation("LAMP", "000014", "SUPA", "");
    held.status_wanted = 'H';
    for (const mrmrpr_row& m : {a, b, zero, held}) put_row("mr/mrmrpr.m", m);
    const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); },
                                    "=p\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Some recommendations were rejected"), std::string::npos) << r.transcript;
    podet_row l{};
    EXPECT_TRUE(read_row("po/podet.m", "000500       1", l));
    EXPECT_TRUE(read_row("po/podet.m", "000500       2", l));
    pohead_row h{};
    ASSERT_TRUE(read_row("po/pohead.m", "000500    ", h));
    EXPECT_EQ(std::string(rtrim(field_text(h.required_date))), datconv(today() + 5));
    mrmrpr_row row{};
    EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(a), row));
    EXPECT_TRUE(read_row("mr/mrmrpr.m", key_of(zero), row));
    EXPECT_TRUE(read_row("mr/mrmrpr.m", key_of(held), row));
    EXPECT_NE(slurp(runlog_path()).find("zero due date"), std::string::npos);
    EXPECT_NE(newest_spool_text().find("Orders raised: 2"), std::string::npos) << newest_spool_text();
    // Taken while the run went (the row is made) and free again.
    EXPECT_EQ(key_value("MRLOCK"), "");
}

// Under planning version 1 a recommendation without a note is raised as
// any other, from the stock roll and in the batch.
TEST_F(OrdersRun, UnderPlanningVersionOneARecommendationWithoutANote) {
    set_key("MRVERSION", "1");
    clear_table("mr/mrmrtext.m");
    const mrmrpr_row direct = recommendation("LAMP", "000021", "SUPA", "");
    const mrmrpr_row batch = recommendation("LAMP", "000022", "SUPA", "000600");
    put_row("mr/mrmrpr.m", direct);
    in_process([&] {
        char reply[16] = {};
        note("RESULT " + std::to_string(raise_direct(direct, reply)) + " [" + reply + "]");
    }, "F9\nENTER\n");
    put_row("mr/mrmrpr.m", batch);
    const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, "=p\nF9\nENTER\nF1\n");
    set_key("MRVERSION", nullptr);
    EXPECT_NE(slurp(notes()).find("RESULT 2 [P000042    ]"), std::string::npos) << slurp(notes());
    EXPECT_NE(r.transcript.find("All recommendations were raised"), std::string::npos) << r.transcript;
    podet_row l{};
    EXPECT_TRUE(read_row("po/podet.m", "000042       1", l));
    EXPECT_TRUE(read_row("po/podet.m", "000600       1", l));
    mrmrpr_row gone{};
    EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(direct), gone));
    EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(batch), gone));
}

// A named order not on file is made with that number; POPRINTPO "NO"
// makes it printed; a supplier in euros whose rate is 2.5 by '*' gives
// the order the rate 0.4.
TEST_F(OrdersRun, ANamedOrderIsMadeWithItsNumber) {
    currency_test::write_classic("t1");
    cerate_row rate{};
    std::memcpy(&rate, currency_test::rate_key({"EUR", "GBP", "YR", 24, "", "", 2.5}).data(), 20);
    rate.rate = 2.5;
    put_row("ce/cerate.m", rate);
    set_key("BASECURR", "GBP");
    set_key("PLCURRTYPE", "YR");
    set_key("PLYEAR", "24");
    set_key("PLPERIOD", "03");
    set_key("POPRINTPO", "NO");
    plsupp_row s{};
    field_set(s.supplier, "SUPE");
    field_set(s.name, "Euro supplier");
    std::memcpy(reinterpret_cast<char*>(&s) + 224, "EUR", 3);
    put_row("pl/plsupp.m", s);
    const mrmrpr_row m = recommendation("LAMP", "000003", "SUPE", "ZZ100");
    put_row("mr/mrmrpr.m", m);
    const child_result r = in_process(
        [&] {
            char reply[16] = {};
            note("RESULT " + std::to_string(raise_direct(m, reply)) + " [" + reply + "]");
        },
        "F9\nENTER\n");
    EXPECT_NE(slurp(notes()).find("RESULT 2 [PZZ100     ]"), std::string::npos) << r.transcript;
    pohead_row h{};
    ASSERT_TRUE(read_row("po/pohead.m", "ZZ100     ", h));
    EXPECT_EQ(h.status[0], 'P');
    EXPECT_EQ(std::string(h.currency_code, 3), "EUR");
    EXPECT_DOUBLE_EQ(h.exchange_rate, 0.4);
    EXPECT_EQ(key_value("POLASTORD").substr(0, 6), "000041");
    for (const char* k : {"BASECURR", "PLCURRTYPE", "PLYEAR", "PLPERIOD"}) set_key(k, nullptr);
}

// With POBUYAUTH "AUTO" a new order whose products have one buyer gets
// that buyer at the end of the batch; two buyers leave it blank.
TEST_F(OrdersRun, TheAutomaticBuyer) {
    set_key("POBUYAUTH", "AUTO");
    product("LAMP", "ANN");
    product("DESK", "BOB");
    product("SOFA", "ANN");
    supplier("SUPB");
    for (const mrmrpr_row& m :
         {recommendation("LAMP", "000021", "SUPA", "000601"), recommendation("DESK", "000022", "SUPA", "000601"),
          recommendation("LAMP", "000023", "SUPB", "000602"), recommendation("SOFA", "000024", "SUPB", "000602")})
        put_row("mr/mrmrpr.m", m);
    const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, "=p\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    pohead_row h{};
    ASSERT_TRUE(read_row("po/pohead.m", "000601    ", h));
    EXPECT_EQ(std::string(rtrim(field_text(h.buyer_id))), "");
    ASSERT_TRUE(read_row("po/pohead.m", "000602    ", h));
    EXPECT_EQ(std::string(rtrim(field_text(h.buyer_id))), "ANN");
}

void assembly(const char* name, bool phantom) {
    put_row("st/stock.m", stock_test::widget_record(stock_test::item(name).c_str(), ' '));
    bmassh_row h{};
    field_set(h.assembly, stock_test::item(name));
    field_set(h.description, name);
    field_set(h.phantom, phantom ? "Y" : "N");
    put_row("bm/bmassh.m", h);
}

// Works orders: one raised (its components' requirement rows erased with
// it), a number already on file logged and kept, a phantom assembly
// neither logged nor counted.
TEST_F(OrdersRun, WorksOrdersInTheBatch) {
    for (const char* t : {"bm/bmwoh.m", "bm/bmwod.m", "bm/bmassh.m", "bm/bmassd.m", "bm/bmmat.m"}) clear_table(t);
    set_key("BM_INSTAL", "YES");
    set_key("BMLEVELS", "5");
    set_key("BMLASTWNO", "000123");
    assembly("ASSY", false);
    assembly("PHAN", true);
    bmwoh_row taken{};
    field_set(taken.order_number, "000900");
    put_row("bm/bmwoh.m", taken);
    auto works = [](const char* product, const char* tag, const char* order) {
        mrmrpr_row m = recommendation(product, tag, "", order);
        m.rec_type = 'W';
        return m;
    };
    const mrmrpr_row raised = works("ASSY", "000031", "");
    const mrmrpr_row duplicate = works("ASSY", "000032", "000900");
    const mrmrpr_row phantom = works("PHAN", "000033", "");
    mrmrpr_row component = recommendation("C1", "000034", "", "");
    component.rec_type = 'R';
    std::memcpy(component.works_ref, "MRP-000031      ", 16);
    for (const mrmrpr_row& m : {raised, duplicate, phantom, component}) put_row("mr/mrmrpr.m", m);
    const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, "=w\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("raised_wo = \"   1\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("invalid_wo = \"   1\""), std::string::npos) << r.transcript;
    mrmrpr_row row{};
    EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(raised), row));
    EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(component), row));
    EXPECT_TRUE(read_row("mr/mrmrpr.m", key_of(duplicate), row));
    EXPECT_TRUE(read_row("mr/mrmrpr.m", key_of(phantom), row));
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("000900"), std::string::npos) << log;
    EXPECT_EQ(log.find("phantom"), std::string::npos) << log;
    bmwoh_row made{};
    ASSERT_TRUE(read_row("bm/bmwoh.m", "000124    ", made));
    EXPECT_EQ(made.mrp_firm_planned[0], 'N');

    // From the stock roll: the works order made, or the phantom's pop-up.
    const mrmrpr_row direct = works("ASSY", "000035", "");
    put_row("mr/mrmrpr.m", direct);
    std::remove(notes().c_str());
    const child_result d = in_process(
        [&] {
            char reply[16] = {};
            note("RESULT " + std::to_string(raise_direct(direct, reply)) + " [" + reply + "]");
            note("PHANTOM " + std::to_string(raise_direct(phantom, reply)) + " [" + reply + "]");
        },
        "F9\nF9\nENTER\n");
    EXPECT_NE(slurp(notes()).find("RESULT 2 [W000125    ]"), std::string::npos) << slurp(notes()) << d.transcript;
    EXPECT_NE(slurp(notes()).find("PHANTOM 0 [W          ]"), std::string::npos) << slurp(notes());
    EXPECT_NE(d.transcript.find("phantom assembly"), std::string::npos) << d.transcript;
    EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(direct), row));
}

// The print of a run that raises both kinds: the works order with the
// action of the recommendation it meets, the purchase line with the date
// its order was entered; each order on two lines within 80 columns under
// the company's name.
TEST_F(OrdersRun, TheOrdersRaisedPrintShowsEachOrdersActionAndEntryDate) {
    for (const char* t : {"bm/bmwoh.m", "bm/bmwod.m", "bm/bmassh.m", "bm/bmassd.m", "bm/bmmat.m"}) clear_table(t);
    set_key("BM_INSTAL", "YES");
    set_key("BMLEVELS", "5");
    set_key("BMLASTWNO", "000123");
    set_key("COMPADDR1", "Vestra Planning Ltd");
    assembly("ASSY", false);
    mrmrpr_row made = recommendation("ASSY", "000061", "", "");
    made.rec_type = 'W';
    const mrmrpr_row bought = recommendation("LAMP", "000062", "SUPA", "");
    for (const mrmrpr_row& m : {made, bought}) put_row("mr/mrmrpr.m", m);
    const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, "=b\nF9\nENTER\nF1\n");
    set_key("COMPADDR1", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string text = newest_spool_text();
    EXPECT_NE(text.find("Orders raised: 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Vestra Planning Ltd"), std::string::npos) << text;
    std::istringstream lines(text);
    std::string works, purchase;
    for (std::string line, previous; std::getline(lines, line); previous = line) {
        EXPECT_LE(line.size(), 80u) << line << "\n" << text;
        if (previous.find("000124") != std::string::npos) works = line;
        if (previous.find("000042") != std::string::npos) purchase = line;
    }
    EXPECT_TRUE(std::regex_search(works, std::regex(" NEW$"))) << text;
    // Under the order's line: its description, then its dates.
    EXPECT_TRUE(std::regex_search(purchase, std::regex("^  LAMP +" + datconv(today()) + " "))) << text;
    EXPECT_TRUE(std::regex_search(purchase, std::regex(" NEW$"))) << text;
    set_key("BM_INSTAL", nullptr);
}

// A batch run that finds the recommendations held by another run says so
// and ends with a non-zero status, the planning lock given back.
TEST_F(OrdersRun, ASecondRunFindsTheTableHeld) {
    put_row("mr/mrmrpr.m", recommendation("LAMP", "000041", "SUPA", ""));
    with_table_held("mr/mrmrpr.m", [] {
        const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, "F1\n");
        EXPECT_NE(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("FORM exclusive"), std::string::npos) << r.transcript;
    });
    EXPECT_EQ(key_value("MRLOCK").find("mr_mrp_orders"), std::string::npos) << key_value("MRLOCK");
    podet_row l{};
    EXPECT_FALSE(read_row("po/podet.m", "000042       1", l));
}

// Key 11 of the stock roll raises the chosen recommendation through the
// run, and the roll line becomes the order raised.
TEST_F(OrdersRun, KeyElevenOfTheStockRollRaisesTheOrder) {
    for (const char* t : {"op/ophead.m", "op/opdet.m", "mr/mrtags.m", "mr/mrgrph.m", "mr/mrgrpd.m"}) clear_table(t);
    for (const char* k : {"MR_INSTAL", "ST_INSTAL"}) set_key(k, "YES");
    for (const char* k : {"MRMULTIWH", "STDEFLTWH", "OP_INSTAL", "BM_INSTAL"}) set_key(k, nullptr);
    set_key("MRTAGGING", "YES");
    mrmrpr_row m = recommendation("LAMP", "000051", "SUPA", "");
    m.tag_count = 1;
    put_row("mr/mrmrpr.m", m);
    const child_result r = in_child(
        [] {
            mr_roll_settings_forget();
            mr_roll_set_orders_run({mr_orders_run, mr_order_message});
            mr_roll_set_later_loaders({mr_roll_load_forecast, mr_roll_load_mrp});
            mr_stock_roll("", "mr_stock_roll", "", 0, 0);
        },
        "F9\n=y\nTAB\n=y\nTAB\n=y\nF9\nF11\nF9\nENTER\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Order 000042 created"), std::string::npos) << r.transcript;
    pohead_row h{};
    EXPECT_TRUE(read_row("po/pohead.m", "000042    ", h)) << r.transcript;
    mrmrpr_row gone{};
    EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(m), gone));
}

// The answers of the selection screen are checked before anything runs.
TEST_F(OrdersRun, WrongAnswersAreRefused) {
    put_row("mr/mrmrpr.m", recommendation("LAMP", "000061", "SUPA", ""));
    const struct {
        const char* keys;
        const char* message;
    } cases[] = {
        {"=x\nF9\n", "Answer p, w or b"},
        {"=p\nTAB\n=Y\nF9\n", "Answer y or n (lower case)"},
        {"=p\nTAB\nTAB\n=01/01/20\nF9\n", "The cut-off date is before today"},
        {"=p\nTAB\nTAB\nTAB\n=x\nF9\n", "Answer r (recommended date) or t (today)"},
    };
    for (const auto& c : cases) {
        const child_result r =
            in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, std::string(c.keys) + "ENTER\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find(c.message), std::string::npos) << c.keys << r.transcript;
        podet_row l{};
        EXPECT_FALSE(read_row("po/podet.m", "000042       1", l)) << c.keys;
    }
}

// Without a clerk the run takes the form's answers and raises everything;
// two raises from two processes at once take two numbers.
TEST_F(OrdersRun, RunsWithoutAClerk) {
    put_row("mr/mrmrpr.m", recommendation("LAMP", "000071", "SUPA", ""));
    const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, "", "t1", false);
    EXPECT_EQ(r.status, 0) << slurp(runlog_path());
    podet_row l{};
    EXPECT_TRUE(read_row("po/podet.m", "000042       1", l));

    const mrmrpr_row first = recommendation("LAMP", "000072", "SUPA", "");
    const mrmrpr_row second = recommendation("LAMP", "000073", "SUPA", "");
    put_row("mr/mrmrpr.m", first);
    put_row("mr/mrmrpr.m", second);
    at_once(2, [&](int n) {
        char reply[16] = {};
        return raise_direct(n == 0 ? first : second, reply) == 2 ? 0 : 1;
    });
    pohead_row h{};
    EXPECT_TRUE(read_row("po/pohead.m", "000043    ", h));
    EXPECT_TRUE(read_row("po/pohead.m", "000044    ", h));
    mrmrpr_row row{};
    EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(first), row));
    EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(second), row));
}

template <class Row>
int count_rows(const char* path) {
    const dbi_handle t(dbi_open(path, 0, 0, 0));
    Row r{};
    int n = 0;
    while (t.get() >= 0 && dbi_read(t.get(), DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0) ++n;
    return n;
}

// A run without a clerk that finds an order held by another user waits
// its bound, logs the order and goes on with the others.
TEST_F(OrdersRun, AHeldOrderIsLoggedAndPassedOver) {
    setenv("SLEEP", "1", 1);
    pohead_row held{};
    field_set(held.order_no, "000700");
    field_set(held.supplier_no, "SUPA");
    put_row("po/pohead.m", held);
    const mrmrpr_row waits = recommendation("LAMP", "000081", "SUPA", "000700");
    const mrmrpr_row raised = recommendation("LAMP", "000082", "SUPA", "");
    put_row("mr/mrmrpr.m", waits);
    put_row("mr/mrmrpr.m", raised);
    with_row_locked("po/pohead.m", "000700    ", [] {
        const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, "", "t1", false);
        EXPECT_EQ(r.status, 0);
    });
    unsetenv("SLEEP");
    mrmrpr_row row{};
    EXPECT_TRUE(read_row("mr/mrmrpr.m", key_of(waits), row));
    EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(raised), row));
    podet_row l{};
    EXPECT_FALSE(read_row("po/podet.m", "000700       1", l));
    EXPECT_NE(slurp(runlog_path()).find("Purchase order 000700 is in use"), std::string::npos);
}

// A run killed midway leaves every recommendation raised whole or not at
// all; a second run raises the rest once.
TEST_F(OrdersRun, AKilledRunLeavesWholeRecommendations) {
    static constexpr int COUNT = 500;
    for (int i = 0; i < COUNT; ++i) {
        char tag[8];
        std::snprintf(tag, sizeof tag, "%06d", 100 + i);
        put_row("mr/mrmrpr.m", recommendation("LAMP", tag, "SUPA", ""));
    }
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        db_company_open("t1");
        mr_orders_run("B", nullptr, -1, nullptr);
        _exit(0);
    }
    usleep(100 * 1000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    db_company_open("t1");
    auto check = [](int expected_left) {
        const int left = count_rows<mrmrpr_row>("mr/mrmrpr.m");
        const int lines = count_rows<podet_row>("po/podet.m");
        EXPECT_EQ(left + lines, COUNT);
        EXPECT_EQ(count_rows<pohead_row>("po/pohead.m"), lines);
        stock_row s{};
        EXPECT_TRUE(read_row("st/stock.m", "01LAMP                ", s));
        EXPECT_DOUBLE_EQ(s.on_order_qty, 10.0 * lines);
        if (expected_left >= 0) {
            EXPECT_EQ(left, expected_left);
        }
    };
    check(-1);
    set_key("MRLOCK", nullptr);  // the killed run's hold
    const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); }, "", "t1", false);
    EXPECT_EQ(r.status, 0) << slurp(runlog_path());
    check(0);
}

// Under POMULTUNIT "MULTIPLE" a line is bought in the product's purchase
// unit, rounded to whole purchase units, and the on-order quantity takes
// what those units hold; a purchase unit that does not convert gives way
// to the stock unit, as does the stock unit setting.
TEST_F(OrdersRun, TheLineIsBoughtInThePurchaseUnit) {
    for (const char* t : {"st/stunitd.m", "st/stunitc.m"}) clear_table(t);
    for (const char* code : {"EACH", "BOX", "CRATE"}) {
        stunitd_row u{};
        field_set(u.unit_code, code);
        field_set(u.no_of_decs, "0");
        put_row("st/stunitd.m", u);
    }
    stunitc_row box{};
    field_pad(box.from_unit, sizeof box.from_unit, "BOX");
    field_pad(box.to_unit, sizeof box.to_unit, "EACH");
    box.method = ' ';
    box.conv_factor = 12;
    box.conv_method[0] = '*';
    put_row("st/stunitc.m", box);
    struct {
        const char* multi;
        const char* purchase_unit;
        const char* unit;
        double raised, bought, on_order;
    } cases[] = {
        {"MULTIPLE", "BOX", "BOX", 40, 3, 36},  // 40 each are 3.33 boxes: 3 boxes
        // Five each would be no box at all: they are bought each.
        {"MULTIPLE", "BOX", "EACH", 5, 5, 5},
        {"MULTIPLE", "CRATE", "EACH", 40, 40, 40},
        {nullptr, "BOX", "EACH", 40, 40, 40},
    };
    for (const auto& c : cases) {
        clear_table("po/pohead.m");
        clear_table("po/podet.m");
        set_key("POMULTUNIT", c.multi);
        set_key("POLASTORD", "000041");
        stock_row s{};
        std::memcpy(s.warehouse, "01", 2);
        field_set(s.product, "LAMP");
        field_set(s.description, "LAMP");
        field_set(s.number_of_dp, "0");
        field_set(s.unit_code, "EACH");
        field_set(s.purchase_units, c.purchase_unit);
        put_row("st/stock.m", s);
        mrmrpr_row m = recommendation("LAMP", "000031", "SUPA", "");
        m.order_qty = c.raised;
        put_row("mr/mrmrpr.m", m);
        const child_result r = in_process([&] {
            char reply[16] = {};
            note("RESULT " + std::to_string(raise_direct(m, reply)));
        }, "F9\nENTER\n");
        podet_row l{};
        ASSERT_TRUE(read_row("po/podet.m", "000042       1", l)) << c.purchase_unit << r.transcript;
        EXPECT_EQ(std::string(rtrim(field_text(l.unit_code))), c.unit) << c.purchase_unit;
        EXPECT_DOUBLE_EQ(l.tran_order_qty, c.bought) << c.purchase_unit;
        EXPECT_DOUBLE_EQ(l.qty_ordered, c.on_order) << c.purchase_unit;
        ASSERT_TRUE(read_row("st/stock.m", "01LAMP                ", s));
        EXPECT_DOUBLE_EQ(s.on_order_qty, c.on_order) << c.purchase_unit;
    }
}

// With approved suppliers a product that needs them is bought only from a
// supplier approved for it; nothing is written and no number is used for
// a refused one.
TEST_F(OrdersRun, ApprovedSuppliersOnly) {
    for (const char* t : {"st/stkvax.m", "po/posinf.m", "po/posivax.m"}) clear_table(t);
    set_projects({"DA0199"});
    stock_row s{};
    std::memcpy(s.warehouse, "01", 2);
    field_set(s.product, "LAMP");
    field_set(s.description, "LAMP");
    field_set(s.number_of_dp, "0");
    field_set(s.unit_code, "EACH");
    stock_x sx{};
    field_set(sx.approved, "Y");
    clear_table("st/stock.m");
    FXMarkColumns(8, -1);
    ASSERT_TRUE(FileWritex(8, 1, -1, &s, &sx, 0, sizeof s, sizeof sx)) << errcode;
    auto info = [](const char* supplier, const char* approved) {
        posinf_row row{};
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s%-22.22s", supplier, "01LAMP");
        field_set(row.supplier_key, key);
        posinf_x x{};
        field_set(x.siapproved, approved);
        FXMarkColumns(28, -1);
        EXPECT_TRUE(FileWritex(28, 1, -1, &row, &x, 0, sizeof row, sizeof x)) << errcode;
    };
    supplier("SUPB");
    supplier("SUPC");
    info("SUPA", "Y");
    info("SUPB", "N");
    struct {
        const char* supplier;
        const char* message;  // null: raised
    } cases[] = {{"SUPB", "no_app_supp2"}, {"SUPC", "no_supp_info2"}, {"SUPA", nullptr}};
    for (const auto& c : cases) {
        set_key("POLASTORD", "000041");
        const mrmrpr_row m = recommendation("LAMP", "000032", c.supplier, "");
        put_row("mr/mrmrpr.m", m);
        const child_result r = in_process([&] {
            char reply[16] = {};
            note("RESULT " + std::to_string(raise_direct(m, reply)));
        }, "F9\nENTER\n");
        pohead_row h{};
        mrmrpr_row kept{};
        if (c.message) {
            EXPECT_NE(r.transcript.find(c.message), std::string::npos) << r.transcript;
            EXPECT_FALSE(read_row("po/pohead.m", "000042    ", h)) << c.supplier;
            EXPECT_TRUE(read_row("mr/mrmrpr.m", key_of(m), kept)) << c.supplier;
            EXPECT_EQ(key_value("POLASTORD").substr(0, 6), "000041") << c.supplier;
        } else {
            EXPECT_TRUE(read_row("po/pohead.m", "000042    ", h)) << r.transcript;
            EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(m), kept));
        }
    }
    set_projects({});
}

// With order types, a new order carries the type of MRP orders; a type
// that is not on file stops the run before any screen.
TEST_F(OrdersRun, OrderTypesOfMrpOrders) {
    set_projects({"DA0569"});
    clear_table("ce/cenacode.m");
    clear_table("po/pohdrt.m");
    cenacode_row type{};
    std::memcpy(type.type, "061", 3);
    field_set(type.code, "MRP");
    field_set(type.description, "Planned purchases");
    put_row("ce/cenacode.m", type);
    set_key("POTYPEMRP", "MRP");
    const mrmrpr_row m = recommendation("LAMP", "000033", "SUPA", "");
    put_row("mr/mrmrpr.m", m);
    const child_result r = in_process([&] {
        char reply[16] = {};
        note("RESULT " + std::to_string(raise_direct(m, reply)));
    }, "F9\nENTER\n");
    EXPECT_NE(slurp(notes()).find("RESULT 2"), std::string::npos) << r.transcript;
    pohead_row h{};
    pohead_x hx{};
    char key[16] = "000042    ";
    FXMarkColumns(48, -1);
    ASSERT_TRUE(FileReadx(48, 1, -1, 'D', 1, key, 0, &h, &hx, 0, sizeof h, sizeof hx));
    EXPECT_EQ(std::string(hx.typenum, 20), "MRP       000042    ");
    EXPECT_EQ(std::string(rtrim(field_text(hx.type_description))), "Planned purchases");

    set_key("POTYPEMRP", "NOSUCH");
    const mrmrpr_row n = recommendation("LAMP", "000034", "SUPA", "");
    put_row("mr/mrmrpr.m", n);
    // The stop ends the program: in a child.
    const child_result refused = in_child([&] {
        char reply[16] = {};
        raise_direct(n, reply);
    }, "F1\n");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.transcript.find("POTYPEMRP: order type NOSUCH is not on file"), std::string::npos)
        << refused.transcript;
    mrmrpr_row kept{};
    EXPECT_TRUE(read_row("mr/mrmrpr.m", key_of(n), kept));
    set_key("POTYPEMRP", nullptr);
    set_projects({});
}

// With a bill supersession mode the screen asks whether superseding bills
// are loaded; the answer is checked (and used) only with its project.
TEST_F(OrdersRun, TheSupersedingBillsAnswer) {
    set_key("BMSUPERLD", "ALWAYS");
    const struct {
        bool project;
        const char* answer;
        const char* popup;  // null: accepted, the run raises the order
    } cases[] = {{true, "x", "POPUP bom_super_invalid"}, {true, "n", nullptr}, {false, "x", nullptr}};
    for (const auto& c : cases) {
        clear_table("po/podet.m");
        clear_table("po/pohead.m");
        set_key("POLASTORD", "000041");
        put_row("mr/mrmrpr.m", recommendation("LAMP", "000062", "SUPA", ""));
        if (c.project) set_projects({"DA0492"});
        else set_projects({});
        const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); },
                                        std::string("=p\nTAB\nTAB\n=") + c.answer + "\nF9\nENTER\nF1\n");
        EXPECT_NE(r.transcript.find("Load superseding bills"), std::string::npos) << r.transcript;
        podet_row l{};
        if (c.popup) {
            EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.answer << r.transcript;
            EXPECT_FALSE(read_row("po/podet.m", "000042       1", l)) << c.answer;
        } else {
            EXPECT_TRUE(read_row("po/podet.m", "000042       1", l)) << c.answer << r.transcript;
        }
        clear_table("mr/mrmrpr.m");
    }
    set_projects({});
    set_key("BMSUPERLD", nullptr);
}

// Where requisitions may be raised the batch asks for works orders and for
// the kind of purchase apart, and its results and log count requisitions;
// requisitions are asked their status first (F1 there goes back to the
// selection).
TEST_F(OrdersRun, TheSelectionWhereRequisitionsMayBeRaised) {
    set_key("POREQS", "YES");
    set_key("MRREQSTAT", "1");
    set_key("POJUMPAUTH", "0");
    const struct {
        const char* keys;
        const char* popup;  // null: the order is raised
    } cases[] = {
        {"=y\nTAB\n=r\nF9\nF1\n", "FORM status_entry"},
        {"=n\nTAB\n=n\nF9\n", "POPUP must_raise_something"},
        {"=n\nTAB\n=x\nF9\n", "POPUP po_invalid"},
        {"=n\nTAB\n=p\nF9\n", nullptr},
    };
    for (const auto& c : cases) {
        put_row("mr/mrmrpr.m", recommendation("LAMP", "000063", "SUPA", ""));
        const child_result r = in_child([] { mr_orders_run("B", nullptr, -1, nullptr); },
                                        std::string(c.keys) + "ENTER\nF1\n");
        EXPECT_NE(r.transcript.find("FORM main_requisitions"), std::string::npos) << r.transcript;
        podet_row l{};
        if (c.popup) {
            EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.keys << r.transcript;
            EXPECT_FALSE(read_row("po/podet.m", "000042       1", l)) << c.keys;
        } else {
            EXPECT_TRUE(read_row("po/podet.m", "000042       1", l)) << r.transcript;
            EXPECT_NE(r.transcript.find("FORM results2"), std::string::npos) << r.transcript;
            EXPECT_NE(r.transcript.find("raised_pq = \"   0\""), std::string::npos) << r.transcript;
            const std::string log = slurp(runlog_path());
            EXPECT_NE(log.find("works N "), std::string::npos) << log;
            EXPECT_NE(log.find("purchases p "), std::string::npos) << log;
        }
    }
    // A direct raise asks whether the purchase is an order or a requisition;
    // a requisition asks its status and schedule, and F1 there goes back.
    clear_table("mr/mrmrpr.m");
    const mrmrpr_row m = recommendation("LAMP", "000064", "SUPA", "");
    put_row("mr/mrmrpr.m", m);
    const child_result r = in_process([&] {
        char reply[16] = {};
        note("RESULT " + std::to_string(raise_direct(m, reply)));
    }, "=r\nF9\nF1\nF1\n");
    EXPECT_NE(r.transcript.find("FORM inst_status_entry"), std::string::npos) << r.transcript;
    EXPECT_NE(slurp(notes()).find("RESULT 0"), std::string::npos) << r.transcript;
    set_key("POREQS", nullptr);
    set_key("MRREQSTAT", nullptr);
    set_key("POJUMPAUTH", nullptr);
}

// With purchasing contracts a recommendation the MRP calculation linked to
// a contract line is ordered on it: the new order is the contract's, the
// line is booked on the contract line and the link goes with the
// recommendation. A suspended contract line refuses it; an order takes
// only lines of its own contract.
TEST_F(OrdersRun, RecommendationsOnContractLines) {
    set_projects({"DA0534", "DA0238"});
    contract_test::clear_contracts();
    // The delivery address of C1 is an extension row of its header: left
    // from a run before, it would refuse the header's write.
    clear_table("po/poschad.m");
    clear_table("mr/mrmrpc.m");
    supplier("SUP1");
    {
        // Contract C1 delivers to the depot.
        contract_header c1{};
        contract_header_terms terms{};
        contract_terms_init(terms);
        std::snprintf(c1.schedule, sizeof c1.schedule, "%-10.10s", "C1");
        c1.kind = 'A';
        c1.suspended = 'N';
        field_set(c1.supplier_code, "SUP1");
        field_set(c1.pl_company, "t1");
        field_set(terms.del_addr_code, "DEPOT");
        FXMarkColumns(POSCHED_FILE, -1);
        FileWritex(POSCHED_FILE, 0, -1, &c1, &terms, 0, sizeof c1, sizeof terms);
        ceaddr_row depot{};
        field_set(depot.address_code, "DEPOT");
        field_set(depot.name, "Main depot");
        field_set(depot.address1, "1 Dock Road");
        put_row("ce/ceaddr.m", depot);
    }
    contract_test::put_line("C1", {1, 'P', "LAMP", 0, 4.5});
    contract_test::put_header("C2", 0, 0);
    contract_test::line_spec held{1, 'P', "LAMP", 0, 4.5};
    held.suspended = 'Y';
    contract_test::put_line("C2", held);
    const struct {
        const char* tag;
        const char* contract;  // blank: no link
        const char* order;
        const char* popup;     // null: raised onto order 000042
    } cases[] = {
        {"000071", "C1", "", nullptr},
        {"000072", "C2", "", "POPUP contract_line_status"},
        {"000073", "", "000042", "POPUP po_another_contract"},
        {"000074", "C1", "000042", nullptr},
    };
    int lines = 0;
    for (const auto& c : cases) {
        const mrmrpr_row m = recommendation("LAMP", c.tag, "SUP1", c.order);
        put_row("mr/mrmrpr.m", m);
        if (*c.contract) {
            mrmrpc_row link{};
            std::memcpy(link.rec_key, key_of(m).data(), 35);
            char number[12];
            std::snprintf(number, sizeof number, "%-10.10s", c.contract);
            std::memcpy(link.contract, number, 10);
            std::memcpy(link.contract_line, "0001", 4);
            put_row("mr/mrmrpc.m", link);
        }
        const child_result r = in_process(
            [&] {
                char reply[16] = {};
                note(std::string(c.tag) + " RESULT " + std::to_string(raise_direct(m, reply)));
            },
            "F9\nENTER\n");
        mrmrpr_row left{};
        mrmrpc_row link{};
        if (c.popup) {
            EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.tag << r.transcript;
            EXPECT_TRUE(read_row("mr/mrmrpr.m", key_of(m), left)) << c.tag;
            continue;
        }
        ++lines;
        EXPECT_FALSE(read_row("mr/mrmrpr.m", key_of(m), left)) << c.tag << r.transcript;
        EXPECT_FALSE(read_row("mr/mrmrpc.m", key_of(m), link)) << c.tag;
        char key[32];
        std::snprintf(key, sizeof key, "000042    %4d", lines % 10000);
        podet_row l{};
        EXPECT_TRUE(read_row("po/podet.m", key, l)) << c.tag << r.transcript;
    }
    pohead_row h{};
    pohead_x x{};
    char key[RECORD_KEY_MAX + 1] = "000042    ";
    FXMarkColumns(48, -1);
    ASSERT_TRUE(FileReadx(48, 0, -1, 'D', 1, key, 0, &h, &x, 0, sizeof h, sizeof x));
    EXPECT_EQ(std::string(rtrim(field_text(x.contract_no))), "C1");
    EXPECT_EQ(std::string(rtrim(field_text(h.del_address_1))), "Main depot");
    EXPECT_EQ(std::string(rtrim(field_text(h.del_address_2))), "1 Dock Road");
    poschedd_row booked{};
    ASSERT_TRUE(read_row("po/poschedd.m", "C1        0000000001", booked));
    EXPECT_DOUBLE_EQ(booked.quantity, 20);
    set_projects({});
}

// Under two-leg rates an order on a contract in a foreign currency keeps
// the contract's own legs when the contract has its rate, and the day's
// rate record (euros into pounds: divided by 1.16) when it has none.
TEST_F(OrdersRun, AContractOrderKeepsTheContractsRates) {
    set_projects({"DA0534", "DA0659"});
    contract_test::clear_contracts();
    clear_table("mr/mrmrpc.m");
    for (const char* t : {"ce/cencur.m", "ce/cencure.m", "ce/cerate.m"}) clear_table(t);
    currency_test::write_classic("t1");
    set_key("BASECURR", "GBP");
    set_key("PLCURRTYPE", "YR");
    set_key("PLYEAR", "24");
    set_key("PLPERIOD", "03");
    plsupp_row s{};
    field_set(s.supplier, "SUPE");
    field_set(s.name, "Euro supplier");
    std::memcpy(reinterpret_cast<char*>(&s) + 224, "EUR", 3);
    put_row("pl/plsupp.m", s);
    const struct {
        double contract_rate;
        char source;
        double exrate1, exrate2;
        const char *exop1, *exop2;
    } cases[] = {
        {1.5, '1', 1.5, 0.8, "*", "/"},
        {0, '2', 1.16, 0, "/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contract_rate);
        for (const char* t : {"po/pohead.m", "po/pohdct.m", "po/poheadeu.m", "po/podet.m", "mr/mrmrpr.m", "mr/mrmrpc.m"})
            clear_table(t);
        contract_test::clear_contracts();
        clear_table(contract_test::path_of(907, "poschede.m").c_str());
        set_key("POLASTORD", "000041");
        contract_header c3{};
        contract_header_terms terms{};
        contract_terms_init(terms);
        std::snprintf(c3.schedule, sizeof c3.schedule, "%-10.10s", "C3");
        c3.kind = 'A';
        c3.suspended = 'N';
        field_set(c3.supplier_code, "SUPE");
        field_set(c3.pl_company, "t1");
        terms.contract_rate = c.contract_rate;
        if (c.contract_rate != 0) {
            terms.exrate1 = 1.5;
            terms.exrate2 = 0.8;
            field_set(terms.exop1, "*");
            field_set(terms.exop2, "/");
        }
        FXMarkColumns(POSCHED_FILE, -1);
        FileWritex(POSCHED_FILE, 0, -1, &c3, &terms, 0, sizeof c3, sizeof terms);
        contract_test::put_line("C3", {1, 'P', "LAMP", 0, 4.5});
        const mrmrpr_row m = recommendation("LAMP", "000075", "SUPE", "");
        put_row("mr/mrmrpr.m", m);
        mrmrpc_row link{};
        std::memcpy(link.rec_key, key_of(m).data(), 35);
        std::memcpy(link.contract, "C3        ", 10);
        std::memcpy(link.contract_line, "0001", 4);
        put_row("mr/mrmrpc.m", link);
        const child_result r = in_process(
            [&] {
                char reply[16] = {};
                note("RESULT " + std::to_string(raise_direct(m, reply)));
            },
            "F9\nENTER\n");
        pohead_row h{};
        pohead_x x{};
        char key[RECORD_KEY_MAX + 1] = "000042    ";
        FXMarkColumns(48, -1);
        ASSERT_TRUE(FileReadx(48, 0, -1, 'D', 1, key, 0, &h, &x, 0, sizeof h, sizeof x)) << r.transcript;
        EXPECT_EQ(std::string(rtrim(field_text(x.contract_no))), "C3");
        EXPECT_EQ(x.rate_source[0], c.source);
        EXPECT_NEAR(x.exrate1, c.exrate1, 1e-9);
        EXPECT_NEAR(x.exrate2, c.exrate2, 1e-9);
        EXPECT_EQ(std::string(rtrim(field_text(x.exop1))), c.exop1);
        EXPECT_EQ(std::string(rtrim(field_text(x.exop2))), c.exop2);
    }
    for (const char* k : {"BASECURR", "PLCURRTYPE", "PLYEAR", "PLPERIOD"}) set_key(k, nullptr);
    set_projects({});
}

}  // namespace
