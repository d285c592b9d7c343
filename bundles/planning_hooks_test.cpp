// The planning services as the bundles register them: the stock roll of
// goods in reaches the selection with its module, application and stock
// key, and the planning notes of a purchase order line are kept from
// order entry but only shown from the enquiry.
#include "bundles/planning_hooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "planning/stock_roll/roll_select.h"
#include "platform/base/messages.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "purchasing/line_details/line_details.h"
#include "purchasing/line_entry/line_entry.h"
#include "stock/goods_in/goods_in.h"
#include "tables/planning.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::string log_path() { return (company->root() / "rolled.txt").string(); }

TEST(PlanningHooks, GoodsInReachesTheSelectedRollWithItsStockKey) {
    set_key("MR_INSTAL", nullptr);
    std::remove(log_path().c_str());
    in_child([] {
        planning_hooks();
        mr_stock_roll_set_rolls({[](const char* module, const char* application, const char* key, int, int) {
                                     std::ofstream(log_path()) << module << "/" << application << " [" << key << "]";
                                     return 1;
                                 },
                                 nullptr});
        grn_future_stock()("st", "st_goods_in", "01P1                  ");
    });
    EXPECT_EQ(slurp(log_path()), "st/st_goods_in [01P1                  ]");
}

bool note_stored(const char* key) {
    char p[512] = {};
    buildpath(p, "MRFILESDD", "mrpotext.m");
    const dbi_handle t(dbi_open(p, 0, 0, 0));
    char k[64];
    std::snprintf(k, sizeof k, "%-35.35s", key);
    return dbi_read(t.get(), DBI_EQUAL, k, 1, 0, nullptr, 0) >= 0;
}

TEST(PlanningHooks, TheEnquiryOnlyShowsANoteAndOrderEntryKeepsIt) {
    set_key("MRVERSION", "1");
    const char* key = "000777       1";
    child_result r = in_child(
        [key] {
            planning_hooks();
            setapp("po", "po_enquiry", 2);
            poord_mrp_text_entry_in_use()(key);
        },
        "ENTER\n");
    EXPECT_NE(r.transcript.find("POPUP missing_record"), std::string::npos) << r.transcript;
    EXPECT_FALSE(note_stored(key));
    r = in_child(
        [key] {
            planning_hooks();
            setapp("po", "po_entry", 1);
            poord_mrp_text_entry_in_use()(key);
        },
        "=Call first\nF9\n");
    EXPECT_TRUE(note_stored(key)) << r.transcript;
    // The line's deletion erases it.
    in_child([key] {
        planning_hooks();
        EXPECT_EQ(poline_later().mr_texts_delete(key), 1);
    });
    EXPECT_FALSE(note_stored(key));
}

// The lamps of warehouse 01, with purchase order PO77 due in, on a company
// with planning version "1".
void lamps_due_in() {
    for (const char* k : {"MR_INSTAL", "ST_INSTAL", "PO_INSTAL"}) set_key(k, "YES");
    set_key("MRVERSION", "1");
    clear_table("st/stock.m");
    clear_table("po/pohead.m");
    clear_table("po/podet.m");
    stock_row st{};
    std::memcpy(st.warehouse, "01", 2);
    field_set(st.product, "LAMP");
    field_set(st.description, "Desk lamp");
    st.units = 12;
    put_row("st/stock.m", st);
    pohead_row h{};
    field_set(h.order_no, "PO77");
    field_set(h.status, " ");
    put_row("po/pohead.m", h);
    podet_row l{};
    std::memcpy(l.order_no, "PO77      ", 10);
    std::memcpy(l.order_line_no, "   2", 4);
    field_set(l.line_type, "P");
    field_set(l.warehouse, "01");
    field_set(l.product, "LAMP");
    field_set(l.date_required, "15/03/27");
    l.qty_ordered = 40;
    put_row("po/podet.m", l);
}

// Goods in opens the real roll of its line's product in foreign mode: the
// stock figures are not asked, only the roll's page, and F1 gives the
// line back.
TEST(PlanningHooks, GoodsInShowsTheRollOfItsProduct) {
    lamps_due_in();
    const child_result r = in_child(
        [] {
            planning_hooks();
            setapp("st", "st_goods_in", 10);
            grn_future_stock()("st", "st_goods_in", "01LAMP                ");
            EXPECT_EQ(msg_application(), "st/st_goods_in");
        },
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM details"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("PO77"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("52.00"), std::string::npos) << r.transcript;  // 12 on hand + 40 due
    EXPECT_EQ(r.transcript.find("k_mr_gr_option"), std::string::npos) << r.transcript;
}

// Each caller reaches the roll of the installed version in its foreign
// mode and gets its own application back: the sales line details and
// goods receipt through the selection, version "2" the simple roll.
TEST(PlanningHooks, EveryCallerReachesTheRollOfItsVersion) {
    lamps_due_in();
    struct roll_case {
        const char* version;
        const char* module;
        const char* application;
    };
    static const roll_case cases[] = {
        {"1", "op", "order_entry"}, {"1", "po", "purchase_receipts"}, {"2", "op", "order_entry"}};
    for (const roll_case& c : cases) {
        set_key("MRVERSION", c.version);
        const child_result r = in_child(
            [&c] {
                planning_hooks();
                setapp(c.module, c.application, 10);
                mr_stock_roll_select(c.module, c.application, "01LAMP                ");
                EXPECT_EQ(msg_application(), std::string(c.module) + "/" + c.application);
            },
            "F1\n");
        EXPECT_EQ(r.status, 0) << c.version << c.module << r.transcript;
        EXPECT_NE(r.transcript.find("FORM details (st/mr_stock_roll)"), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("PO77"), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("stock_roll_not_in_use"), std::string::npos) << r.transcript;
    }
}

TEST(PlanningHooks, AForeignRollWithoutAProductIsRefused) {
    set_key("MR_INSTAL", "YES");
    set_key("MRVERSION", "1");
    const child_result r = in_child(
        [] {
            planning_hooks();
            grn_future_stock()("st", "st_goods_in", "                      ");
        },
        "ENTER\n");
    EXPECT_NE(r.transcript.find("POPUP bad_func_call\n  | The stock roll was called without"), std::string::npos)
        << r.transcript;
    EXPECT_EQ(r.transcript.find("FORM details"), std::string::npos) << r.transcript;
}

}  // namespace
