// The first steps of an order line on a temporary company: the kind a row
// takes from its warehouse and product, the defaults a product or service
// gives the line, the quantity checks and the back-order rule against the
// free stock of the product, and the reset of a comment line.
#include "sales/line_product/line_product.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/projects/project_authority/project_authority.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_reservations/reservation_screens.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "tables/common_browses.h"
#include "tables/line_codes.h"
#include "tables/project_authority.h"
#include "tables/projects.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;
using order_line_test::order_line_blocks;

const auto* env = temp_company();

constexpr const char* ORDER = "SO42";

// A stock record of product in warehouse W1, in stock and allocated as
// given, sold by the each at 12.50.
stock_row put_product(const char* product, double in_stock, double allocated = 0, double reorder = 0,
                      char bundle = ' ') {
    char key[32];
    std::snprintf(key, sizeof key, "W1%-20.20s", product);
    stock_row r = stock_test::widget_record(key, 'N', "0");
    field_set(r.unit_code, "EA");
    field_set(r.standard_bin, "BIN-7");
    field_set(r.discount_code, "DG1");
    field_set(r.sales_cat, "CAT");
    field_set(r.pgroup_a, "GRPA");
    field_set(r.long_description, "A long widget");
    r.units = in_stock;
    r.allocated_qty = allocated;
    r.minimum_stock = reorder;
    r.price = 12.5;
    r.weight = 0.25;
    r.stock_type[0] = bundle;
    put_row("st/stock.m", r);
    return r;
}

// The blocks of one line of an order in status, mode and back-order
// switch given; the header flag 511 'n' (no direct delivery).
struct line_pass : order_line_blocks {
    line_pass(int mode, char status = '5', int back_orders = -1) : order_line_blocks(ORDER, mode) {
        header.status[0] = status;
        header.back_to_back[0] = 'n';
        field_set(header.warehouse, "W1");
        context.back_orders = back_orders;
        decimals.qty_dp = 0;
        decimals.unit_qty_dp = 0;
        decimals.value_dp = 2;
        opdet_new_line(work.line, work.line_x, ORDER, 1, "EA");
        field_set(work.line_key, field_text(work.line.line_key));
    }
    // The current row holds warehouse and product: a new line.
    void row(const char* warehouse, const char* product) {
        field_set(work.line.warehouse, warehouse);
        field_set(work.line.product, product);
    }
    // The current row holds a line on file of warehouse and product,
    // ordered and allocated (stock units) as given.
    void loaded(const char* warehouse, const char* product, double ordered, double allocated, char type = 'P') {
        row(warehouse, product);
        field_set(work.old_warehouse, warehouse);
        field_set(work.old_product, product);
        work.read_row = -1;
        work.line.line_type[0] = type;
        work.image.line_type[0] = type;
        std::snprintf(work.image.stock_key, sizeof work.image.stock_key, "%-2.2s%-20.20s", warehouse, product);
        work.image.ordered_qty = ordered;
        work.image.second_qty = allocated;
        work.image.sell_ordered_qty = ordered;
        work.image.sell_second_qty = allocated;
    }
    // The product is read into the product work area as the product
    // step leaves it.
    void product_of(const stock_row& s) {
        product.stock = s;
        product.kind = LINE_KIND_PRODUCT;
        work.line.line_type[0] = 'P';
        std::snprintf(product.stock_key, sizeof product.stock_key, "%-2.2s%-20.20s", s.warehouse, s.product);
    }
    void quantities(const char* ordered, const char* allocated) {
        field_set(work.qty_text, ordered);
        field_set(work.alloc_text, allocated);
    }
};

// Runs body at a screen that answers every pop-up; the
// transcript.
std::string run(const std::function<void()>& body) {
    const auto r = in_process(body, "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    return r.transcript;
}

bool popped(const std::string& transcript, const char* key) {
    return transcript.find(std::string("POPUP ") + key) != std::string::npos;
}

int configured(order_entry_context&, line_entry_work&) { return -1; }

// The steps ask line paging whether a loaded line is partly despatched; a
// new line never is.
bool paging_built() {
    ophead_row header{};
    header.status[0] = '5';
    opdet_row line{};
    line_image image{};
    return oi_partly_despatched(0, 0, header, line, image) == 0;
}

// ---------------------------------------------------------------- kinds

TEST(LineKinds, WarehouseAndProductDecideTheKindOfARow) {
    put_product("PLAIN", 10);
    put_product("KIT", 10, 0, 0, 'B');
    struct kind_case {
        const char* name;
        const char* warehouse;
        const char* product;
        char order_flag;
        bool configuration;
        int kind;
        const char* type;
    } cases[] = {
        {"di is a comment", "di", "ANYTHING", 'n', false, LINE_KIND_COMMENT, "C"},
        {"dd on a c order is a comment", "dd", "ANYTHING", 'c', false, LINE_KIND_COMMENT, "C"},
        {"dd elsewhere is a product", "dd", "ANYTHING", 'n', false, LINE_KIND_PRODUCT, "P"},
        {"two blanks are a service", "  ", "FITTING", 'n', false, LINE_KIND_SERVICE, "S"},
        {"two blanks with a configuration", "  ", "FITTING", 'n', true, LINE_KIND_CONFIGURATION, ""},
        {"a stock product", "W1", "PLAIN", 'n', false, LINE_KIND_PRODUCT, "P"},
        {"a bundle product", "W1", "KIT", 'n', false, LINE_KIND_PRODUCT | LINE_KIND_BUNDLE, "B"},
        {"no product", "W1", "", 'n', false, LINE_KIND_REFUSED, " "},
    };
    for (const auto& c : cases) {
        const auto t = run([&] {
            line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
            p.header.back_to_back[0] = c.order_flag;
            p.row(c.warehouse, c.product);
            opdet_set_config_exists(c.configuration ? configured : nullptr);
            EXPECT_EQ(opdet_check_line_type(p.context, p.work, p.product, 0), c.kind) << c.name;
            EXPECT_EQ(field_text(p.work.line.line_type), c.type) << c.name;
            EXPECT_EQ(p.product.kind, c.kind) << c.name;
        });
        EXPECT_EQ(t.find("POPUP"), std::string::npos) << c.name << t;
    }
}

TEST(LineKinds, RowsThatMayNotChangeAreRefusedAndPutBack) {
    put_product("PLAIN", 10);
    put_product("OTHER", 10);
    put_product("KIT", 10, 0, 0, 'B');
    struct refusal {
        const char* name;
        int mode;
        int read_row;      // -1 a loaded line of PLAIN
        char loaded_type;
        const char* warehouse;
        const char* product;
        bool configuration;
        bool stock_off;
        const char* message;
        bool put_back;
    } cases[] = {
        {"pick confirmation, other product", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER | OPMODE_PICK_CONFIRM, -1, 'P',
         "W1", "OTHER", false, false, "cant_change_pick", true},
        {"pick confirmation, configuration", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER | OPMODE_PICK_CONFIRM, -1, 'P',
         "  ", "PLAIN", true, false, "cant_change_pick", true},
        {"pick confirmation, same stock line", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER | OPMODE_PICK_CONFIRM, -1,
         'P', "W1", "PLAIN", false, false, "cant_enter_stock", false},
        {"bundle line, other product", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, -1, 'B', "W1", "OTHER", false, false,
         "cant_change_bundle", true},
        {"amended line to a bundle", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, -1, 'P', "W1", "KIT", false, false,
         "cant_chg_to_bundle", false},
        {"stock not installed", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, 0, ' ', "W1", "PLAIN", false, true,
         "stock_not_inst", false},
    };
    for (const auto& c : cases) {
        const auto t = run([&] {
            line_pass p(c.mode);
            if (c.read_row == -1) p.loaded("W1", "PLAIN", 5, 5, c.loaded_type);
            p.row(c.warehouse, c.product);
            if (c.stock_off) p.stock_switch = 0;
            opdet_set_config_exists(c.configuration ? configured : nullptr);
            EXPECT_EQ(opdet_check_line_type(p.context, p.work, p.product, 0), LINE_KIND_REFUSED) << c.name;
            EXPECT_EQ(field_text(p.work.line.line_type), " ") << c.name;
            if (c.put_back) {
                EXPECT_EQ(field_text(p.work.line.warehouse), "W1") << c.name;
                EXPECT_EQ(field_text(p.work.line.product), "PLAIN") << c.name;
            }
        });
        EXPECT_TRUE(popped(t, c.message)) << c.name << t;
    }
    // A line added during pick confirmation may take any product.
    run([] {
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER | OPMODE_PICK_CONFIRM);
        p.row("W1", "OTHER");
        EXPECT_EQ(opdet_check_line_type(p.context, p.work, p.product, -1), LINE_KIND_PRODUCT);
    });
}

TEST(LineKinds, AProjectMustExistAndStaysWithALineThatHasQuantities) {
    prpj_row project{};
    field_set(project.prpjkey_string, "PROJ1");
    put_row("pr/prpj.m", project);
    set_key("PR_INSTAL", "YES");
    set_projects({"DA0558"});
    struct project_case {
        const char* name;
        const char* stored;  // the line's project on file
        double ordered;
        const char* typed;
        int answer;
        const char* message;  // null: none
        const char* after;
    } cases[] = {
        {"a project on file", "", 0, "PROJ1", -1, nullptr, "PROJ1"},
        {"no project", "", 0, "", -1, nullptr, ""},
        {"an unknown project", "", 0, "NOPROJ", 0, "bad_project_code (\"NOPROJ\")", "NOPROJ"},
        {"a line with quantities keeps its project", "PROJ1", 4, "OTHER", 0, "project_code_locked", "PROJ1"},
        {"the same project on such a line", "PROJ1", 4, "PROJ1", -1, nullptr, "PROJ1"},
    };
    for (const auto& c : cases) {
        clear_table("op/opdetpr.m");
        line_pass stored(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        if (*c.stored) {
            opdetpr_row row{};
            field_set(row.line_key, field_text(stored.work.line.line_key));
            field_set(row.project, c.stored);
            put_row("op/opdetpr.m", row);
        }
        const auto t = run([&] {
            see_projects();
            line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
            p.work.line.sell_ordered_qty = c.ordered;
            field_set(p.work.project, c.typed);
            EXPECT_EQ(opdet_check_project_code(p.work), c.answer) << c.name;
            EXPECT_EQ(field_text(p.work.project), c.after) << c.name;
        });
        if (c.message) EXPECT_TRUE(popped(t, c.message)) << c.name << t;
        else EXPECT_EQ(t.find("POPUP"), std::string::npos) << c.name << t;
    }
    set_projects({});
    set_key("PR_INSTAL", nullptr);
}

TEST(LineKinds, BranchRestrictionsKeepStockLinesToTheUsersWarehouses) {
    put_product("PLAIN", 10);
    set_projects({"DA0744"});
    const auto t = run([] {
        see_projects();
        struct { const char* warehouse; const char* product; int kind; } rows[] = {
            {"W1", "PLAIN", LINE_KIND_REFUSED},  // a warehouse of no branch of the user
            {"di", "NOTE", LINE_KIND_COMMENT},
            {"  ", "FITTING", LINE_KIND_SERVICE},
        };
        for (const auto& r : rows) {
            line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
            p.row(r.warehouse, r.product);
            EXPECT_EQ(opdet_check_line_type(p.context, p.work, p.product, 0), r.kind) << r.warehouse;
        }
    });
    set_projects({});
    EXPECT_NE(t.find("POPUP invalid_branch"), std::string::npos) << t;
    EXPECT_EQ(t.find("POPUP invalid_branch"), t.rfind("POPUP invalid_branch")) << "only the stock line" << t;
}

long authority(const char* project) { return std::string(project) == "PROJ1" ? 131072 : 0; }

TEST(LineKinds, WithProjectAuthorityOnlyProjectsTheUserMayReserveFor) {
    for (const char* code : {"PROJ1", "PROJ2"}) {
        prpj_row project{};
        field_set(project.prpjkey_string, code);
        put_row("pr/prpj.m", project);
    }
    set_key("PR_INSTAL", "YES");
    set_projects({"DA0558", "DA0555"});
    const auto t = run([] {
        see_projects();
        st_resv_set_project_authority(authority);
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        field_set(p.work.project, "PROJ1");
        EXPECT_EQ(opdet_check_project_code(p.work), -1);
        field_set(p.work.project, "PROJ2");
        EXPECT_EQ(opdet_check_project_code(p.work), 0);
    });
    set_projects({});
    set_key("PR_INSTAL", nullptr);
    EXPECT_TRUE(popped(t, "cant_reserve_proj (\"PROJ2\")")) << t;
}

// The same check with the bundles' authority service: the clerk's rows of
// project authority give the reserve bit for PROJ1, and a 0 for PROJ2
// keeps the groups' bit away.
TEST(LineKinds, TheClerksProjectAuthorityGivesTheProjectsToReserveFor) {
    for (const char* code : {"PROJ1", "PROJ2"}) {
        prpj_row project{};
        field_set(project.prpjkey_string, code);
        put_row("pr/prpj.m", project);
    }
    for (const auto& [code, value] : {std::pair{"PROJ1", "131072"}, std::pair{"PROJ2", "0"}}) {
        pruspa_row r{};
        field_pad(r.user, sizeof r.user, "LINECLK");
        field_pad(r.project, sizeof r.project, code);
        field_pad(r.code, sizeof r.code, "STOCK");
        field_set(r.authority, value);
        put_row("pr/pruspa.m", r);
    }
    prusg_row member{};
    field_pad(member.user, sizeof member.user, "LINECLK");
    field_pad(member.group_code, sizeof member.group_code, "ALL");
    put_row("pr/prusg.m", member);
    prgpa_row group{};
    field_pad(group.group_code, sizeof group.group_code, "ALL");
    field_pad(group.code, sizeof group.code, "STOCK");
    field_set(group.authority, "131072");
    put_row("pr/prgpa.m", group);
    set_key("PR_INSTAL", "YES");
    set_key("PR_AUTH", "YES");
    set_projects({"DA0558", "DA0555"});
    const auto t = run([] {
        see_projects();
        setenv("VESTRA_USER", "LINECLK", 1);
        st_resv_set_project_authority(pr_auth_project);
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        field_set(p.work.project, "PROJ1");
        EXPECT_EQ(opdet_check_project_code(p.work), -1);
        field_set(p.work.project, "PROJ2");
        EXPECT_EQ(opdet_check_project_code(p.work), 0);
    });
    set_projects({});
    set_key("PR_AUTH", nullptr);
    set_key("PR_INSTAL", nullptr);
    EXPECT_TRUE(popped(t, "cant_reserve_proj (\"PROJ2\")")) << t;
}

// ---------------------------------------------------------------- quantities

TEST(LineQuantities, BackOrdersTakeWhatIsFreeAndMarkTheLine) {
    const stock_row six = put_product("SIX", 6);
    const auto t = run([&] {
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        p.row("W1", "SIX");
        p.product_of(six);
        p.work.line.ordered_qty = 10;
        opdet_back_indicator(p.context, p.work, p.product);
        EXPECT_DOUBLE_EQ(double(p.product.free_qty), 6);
        EXPECT_EQ(p.work.line.line_state[0], 'B');

        p.quantities("10", "8");
        EXPECT_EQ(opdet_check_order_qty(p.context, p.work, p.product), 0) << "8 of 6 free";
        EXPECT_EQ(p.product.field, 2);

        p.quantities("10", "6");
        ASSERT_EQ(opdet_check_order_qty(p.context, p.work, p.product), 1);
        EXPECT_DOUBLE_EQ(double(p.work.line.ordered_qty), 10);
        EXPECT_DOUBLE_EQ(double(p.work.line.allocated_qty), 6);
        EXPECT_DOUBLE_EQ(double(p.work.line.sell_allocated_qty), 6);
        opdet_back_indicator(p.context, p.work, p.product);
        EXPECT_EQ(p.work.line.line_state[0], 'B');

        // Order entry stores the flag of an order not delivered direct as 'N'.
        line_pass upper(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        upper.header.back_to_back[0] = 'N';
        upper.row("W1", "SIX");
        upper.product_of(six);
        upper.quantities("10", "8");
        EXPECT_EQ(opdet_check_order_qty(upper.context, upper.work, upper.product), 0) << "8 of 6 free, flag N";

        // The check counts the free stock itself, whatever was shown before.
        line_pass q(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        q.row("W1", "SIX");
        q.product_of(six);
        q.product.free_qty = 0;
        q.quantities("10", "6");
        EXPECT_EQ(opdet_check_order_qty(q.context, q.work, q.product), 1);
        EXPECT_DOUBLE_EQ(double(q.product.free_qty), 6);
    });
    EXPECT_TRUE(popped(t, "insufficient_stock")) << t;
    EXPECT_FALSE(popped(t, "below_reorder")) << t;
}

// A line that allocates less than it orders becomes a back order of this
// pass, which the re-pricing before completion leaves at its price; a line
// that orders more than is free is a back order as well, but not of this
// kind.
TEST(LineQuantities, AShortAllocationMarksABackOrderOfThePass) {
    const stock_row twelve = put_product("TWELVE", 12);
    const stock_row six = put_product("SIX", 6);
    struct short_case {
        const stock_row* stock;
        double allocated;
        char state;
        int marked;
    } cases[] = {{&twelve, 8, 'B', -1}, {&six, 6, 'B', 0}, {&twelve, 10, ' ', 0}};
    run([&] {
        for (const auto& c : cases) {
            line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
            p.product_of(*c.stock);
            p.row("W1", std::string(field_text(c.stock->product)).c_str());
            p.work.line.ordered_qty = 10;
            p.work.line.allocated_qty = c.allocated;
            opdet_back_indicator(p.context, p.work, p.product);
            EXPECT_EQ(p.work.line.line_state[0], c.state) << c.allocated;
            EXPECT_EQ(p.product.back_order_set, c.marked) << c.allocated;
        }
    });
}

TEST(LineQuantities, WithRestrictedUsersTheAllocationIsCutToWhatIsFree) {
    const stock_row six = put_product("SIX", 6);
    set_projects({"DA0432"});
    const auto t = run([&] {
        see_projects();
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        p.row("W1", "SIX");
        p.product_of(six);
        p.quantities("10", "8");
        ASSERT_EQ(opdet_check_order_qty(p.context, p.work, p.product), 1);
        EXPECT_DOUBLE_EQ(double(p.work.line.allocated_qty), 6);
        EXPECT_DOUBLE_EQ(double(p.work.line.sell_allocated_qty), 6);
        EXPECT_EQ(field_text(p.work.alloc_text), "6");
    });
    set_projects({});
    EXPECT_FALSE(popped(t, "insufficient_stock")) << t;
}

TEST(LineQuantities, WhatStaysFreeBelowTheReorderLevelIsShown) {
    const stock_row twelve = put_product("TWELVE", 12, 0, 5);
    const auto t = run([&] {
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        p.row("W1", "TWELVE");
        p.product_of(twelve);
        p.work.line.ordered_qty = 10;
        p.work.line.allocated_qty = 10;
        opdet_back_indicator(p.context, p.work, p.product);
        EXPECT_EQ(p.work.line.line_state[0], ' ');
        p.quantities("10", "10");
        EXPECT_EQ(opdet_check_order_qty(p.context, p.work, p.product), 1);
    });
    EXPECT_TRUE(popped(t, "below_reorder (\"W1TWELVE\")")) << t;
}

TEST(LineQuantities, AnAmendedLineCountsItsOwnAllocationAsFree) {
    // 6 in stock, 4 of them allocated to this very line.
    const stock_row s = put_product("OWN", 6, 4);
    run([&] {
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        p.loaded("W1", "OWN", 4, 4);
        p.product_of(s);
        p.work.line.ordered_qty = 6;
        p.work.line.allocated_qty = 6;
        p.work.line.sell_ordered_qty = 6;
        p.work.line.sell_net_price = 2.5;
        opdet_back_indicator(p.context, p.work, p.product);
        EXPECT_DOUBLE_EQ(double(p.product.free_qty), 6);
        EXPECT_EQ(p.work.line.line_state[0], ' ');
        EXPECT_DOUBLE_EQ(double(p.work.line.net_value), 15) << "the amended line's value follows its quantity";
        p.quantities("6", "6");
        EXPECT_EQ(opdet_check_order_qty(p.context, p.work, p.product), 1);
        EXPECT_DOUBLE_EQ(double(p.work.line.allocated_qty), 6);

        // Another product on the same row does not inherit it.
        line_pass q(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        q.loaded("W1", "ELSE", 4, 4);
        q.row("W1", "OWN");
        q.product_of(s);
        q.work.line.ordered_qty = 6;
        q.work.line.allocated_qty = 6;
        opdet_back_indicator(q.context, q.work, q.product);
        EXPECT_DOUBLE_EQ(double(q.product.free_qty), 2);
        EXPECT_EQ(q.work.line.line_state[0], 'B');
    });
}

TEST(LineQuantities, AllocationFollowsTheKindOfOrder) {
    const stock_row s = put_product("PLENTY", 100);
    struct alloc_case {
        const char* name;
        int mode;
        char status;
        int back_orders;
        char order_flag;
        const char* typed;
        double allocated;
    } cases[] = {
        {"forward order allocates nothing", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, '1', -1, 'n', "5", 0},
        {"standard order allocates nothing", OPMODE_ORDER_ENTRY | OPMODE_STANDARD, '5', -1, 'n', "5", 0},
        {"quotation allocates nothing", OPMODE_ORDER_ENTRY | OPMODE_QUOTATION, '5', -1, 'n', "5", 0},
        {"direct delivery allocates nothing", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, '5', -1, 'y', "5", 0},
        {"without back orders all is allocated", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, '5', 0, 'n', "5", 10},
        {"with back orders what is typed", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, '5', -1, 'n', "5", 5},
        {"an empty allocation is all", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, '5', -1, 'n', "", 10},
    };
    for (const auto& c : cases) {
        run([&] {
            line_pass p(c.mode, c.status, c.back_orders);
            p.header.back_to_back[0] = c.order_flag;
            p.row("W1", "PLENTY");
            p.product_of(s);
            p.product.free_qty = 100;
            p.quantities("10", c.typed);
            EXPECT_EQ(opdet_check_order_qty(p.context, p.work, p.product), 1) << c.name;
            EXPECT_DOUBLE_EQ(double(p.work.line.ordered_qty), 10) << c.name;
            EXPECT_DOUBLE_EQ(double(p.work.line.allocated_qty), c.allocated) << c.name;
            EXPECT_DOUBLE_EQ(double(p.work.line.sell_allocated_qty), c.allocated) << c.name;
        });
    }
}

TEST(LineQuantities, BadQuantitiesAreRefusedAtTheirField) {
    const stock_row s = put_product("PLENTY", 100);
    struct bad_case {
        const char* name;
        const char* ordered;
        const char* allocated;
        char serial;
        char status;
        const char* message;
        int field;
        double pack = 0;  // on the unit screen
    } cases[] = {
        // Each refusal of a quantity says what was typed and why.
        {"serial line of 2.5", "2.5", "", 'S', '5',
         "quantity_invalid (\"2.5\", \"a serial-numbered product is counted in whole units\")", 1},
        {"nothing ordered", "0", "", ' ', '5', "quantity_invalid (\"0.00\", \"it must be above 0\")", 1},
        {"a quantity below nothing", "-3", "", ' ', '5', "quantity_invalid (\"-3.00\", \"it must be above 0\")", 1},
        {"too many decimals", "1.234", "", ' ', '5', "quantity_invalid (\"1.234\", \"it takes at most 2 decimals\")",
         1},
        {"not a number", "ten", "", ' ', '5', "quantity_invalid (\"ten\", \"it is not a number\")", 1},
        {"more allocated than ordered", "4", "5", ' ', '5',
         "quantity_invalid (\"5.00\", \"more would be allocated than is ordered\")", 2},
        {"an allocation below nothing", "4", "-1", ' ', '5', "quantity_invalid (\"-1.00\", \"it must not be below 0\")",
         2},
        {"despatch note sent, short allocation", "4", "3", ' ', '6', "qty_inv_no_bckord", 1},
        {"not whole packs", "10", "", ' ', '5', "quantity_invalid (\"10.00\", \"it must be a whole number of packs\")",
         1, 6},
        {"allocation not whole packs", "12", "8", ' ', '5',
         "quantity_invalid (\"8.00\", \"it must be a whole number of packs\")", 2, 6},
    };
    for (const auto& c : cases) {
        const auto t = run([&] {
            line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, c.status);
            p.row("W1", "PLENTY");
            p.product_of(s);
            p.product.free_qty = 100;
            p.work.line.serial_indicator[0] = c.serial;
            p.decimals.unit_qty_dp = 2;
            if (c.pack) {
                p.context.selling_units = 1;
                p.work.unit_screen = 1;
                p.product.pack_qty = c.pack;
            }
            p.quantities(c.ordered, c.allocated);
            EXPECT_EQ(opdet_check_order_qty(p.context, p.work, p.product), 0) << c.name;
            EXPECT_EQ(p.product.field, c.field) << c.name;
        });
        EXPECT_TRUE(popped(t, c.message)) << c.name << t;
    }
}

TEST(LineQuantities, InvoicedQuantitiesAreHeldAgainstFreeStock) {
    const stock_row s = put_product("SIX", 6);
    struct invoice_case {
        const char* name;
        const char* unit;
        const char* typed;
        char serial;
        const char* message;  // null: accepted
    } cases[] = {
        {"above free stock", "EA", "8", ' ', "insufficient_free (\"6\", \"EA\")"},
        {"a value line is not held", "*value", "8", ' ', nullptr},
        {"within free stock", "EA", "6", ' ', nullptr},
        {"serial line of 2.5", "EA", "2.5", 'S',
         "invalid_quantity (\"2.5\", \"a serial-numbered product is counted in whole units\")"},
        {"nothing invoiced", "EA", "0", ' ', "invalid_quantity (\"0.00\", \"it must be above 0\")"},
    };
    for (const auto& c : cases) {
        const auto t = run([&] {
            line_pass p(OPMODE_DIRECT | OPMODE_INVOICE, 'C', -1);
            p.row("W1", "SIX");
            p.product_of(s);
            p.product.free_qty = 6;
            p.decimals.unit_qty_dp = 2;
            field_set(p.work.line.unit, c.unit);
            p.work.line.serial_indicator[0] = c.serial;
            p.work.line.sell_ordered_qty = 10;
            field_set(p.work.qty_text, c.typed);
            const int r = opdet_check_invoice_qty(p.context, p.work, p.product);
            EXPECT_EQ(r, c.message ? 0 : 1) << c.name;
            if (!c.message) { EXPECT_EQ(p.work.line.line_state[0], 'D') << c.name; }
        });
        if (c.message) EXPECT_TRUE(popped(t, c.message)) << c.name << t;
        else EXPECT_EQ(t.find("POPUP"), std::string::npos) << c.name << t;
    }
}

TEST(LineQuantities, AStockCreditIsCutBackToWhatWasInvoiced) {
    const stock_row s = put_product("BACK", 6);
    set_projects({"DA0611"});
    const auto t = run([&] {
        see_projects();
        line_pass p(OPMODE_DIRECT | OPMODE_CREDIT | OPMODE_CREDIT_STOCK, 'C', 0);
        p.loaded("W1", "BACK", 3, 3);
        p.product_of(s);
        p.work.line.sell_ordered_qty = 3;
        field_set(p.work.qty_text, "5");
        EXPECT_EQ(opdet_check_invoice_qty(p.context, p.work, p.product), 0);
        EXPECT_DOUBLE_EQ(double(p.work.line.despatched_qty), 3);
        EXPECT_DOUBLE_EQ(double(p.work.line.sell_despatched_qty), 3);
        EXPECT_EQ(field_text(p.work.qty_text), "3");
    });
    set_projects({});
    EXPECT_TRUE(popped(t, "quantity_exceeded")) << t;
}

TEST(LineQuantities, TheDetailsFormAsksTheQuantitiesOfTheMode) {
    struct fields_case {
        const char* name;
        int mode;
        int back_orders;
        char order_flag;
        int fields;
    } cases[] = {
        {"direct invoice entry: the invoiced quantity", OPMODE_DIRECT | OPMODE_INVOICE, -1, 'n', 1},
        {"order with back orders: ordered and allocated", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, -1, 'n', 2},
        {"order without back orders: ordered", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, 0, 'n', 1},
        {"quotation: ordered", OPMODE_ORDER_ENTRY | OPMODE_QUOTATION, -1, 'n', 1},
        {"direct delivery product: ordered", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, -1, 'y', 1},
    };
    for (const auto& c : cases) {
        const auto t = run([&] {
            app_context_scope app("op", "order_entry", 10);
            ASSERT_EQ(openform("details"), 0);
            line_pass p(c.mode, '5', c.back_orders);
            p.header.back_to_back[0] = c.order_flag;
            int counter = 0;
            field_set(p.work.qty_text, "7");
            field_set(p.work.alloc_text, "3");
            opdet_qty_fields(counter, p.context, p.work, 0, c.mode, LINE_KIND_PRODUCT);
            EXPECT_EQ(counter, c.fields) << c.name;
            newput();
            flushscr();
            // Display only: shown, nothing bound.
            counter = 0;
            opdet_qty_fields(counter, p.context, p.work, 1, c.mode, LINE_KIND_PRODUCT);
            EXPECT_EQ(counter, 0) << c.name;
        });
        const char* shown = (c.mode & OPMODE_DIRECT) ? "despatch_quantity = \"7\"" : "  quantity = \"7\"";
        EXPECT_NE(t.find(shown), std::string::npos) << c.name << t;
        if (c.fields == 2) { EXPECT_NE(t.find("all_quantity = \"3\""), std::string::npos) << c.name << t; }
    }
}

// ---------------------------------------------------------------- defaults and resets

TEST(LineDefaults, ANewProductLineTakesItsDefaultsFromTheStockRecord) {
    const stock_row s = put_product("FILLED", 10);
    run([&] {
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        p.row("W1", "FILLED");
        p.product_of(s);
        ASSERT_EQ(opdet_product_defaults(p.context, p.work, p.product), 1);
        const opdet_row& l = p.work.line;
        EXPECT_EQ(field_text(l.description), "Widget");
        EXPECT_EQ(field_text(l.long_description), "A long widget");
        EXPECT_EQ(field_text(l.stock_reference), "BIN-7");
        EXPECT_EQ(field_text(l.discount_group), "DG1");
        EXPECT_EQ(field_text(l.category_code), "CAT");
        EXPECT_EQ(field_text(l.product_group1), "GRPA");
        EXPECT_EQ(rtrim(field_text(l.unit)), "EA");
        EXPECT_EQ(rtrim(field_text(l.price_unit)), "EA");
        EXPECT_DOUBLE_EQ(double(l.list_price), 12.5);
        EXPECT_DOUBLE_EQ(double(l.net_price), 12.5);
        EXPECT_DOUBLE_EQ(double(l.unit_weight), 0.25);
        EXPECT_DOUBLE_EQ(double(l.unit_factor), 1);
        EXPECT_EQ(l.unit_operator[0], '*');
        EXPECT_EQ(field_text(l.label_type), "L");
        EXPECT_EQ(field_text(p.work.unit_text), "EA");

        // A loaded line of the same product keeps what it has.
        line_pass q(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        q.loaded("W1", "FILLED", 2, 2);
        q.product_of(s);
        field_set(q.work.line.description, "Kept text");
        q.work.line.list_price = 9;
        ASSERT_EQ(opdet_product_defaults(q.context, q.work, q.product), 1);
        EXPECT_EQ(field_text(q.work.line.description), "Kept text");
        EXPECT_DOUBLE_EQ(double(q.work.line.list_price), 9);
    });
}

TEST(LineDefaults, PricesOfAForeignCurrencyOrderAreConverted) {
    const stock_row s = put_product("ABROAD", 10);
    struct currency_case {
        const char* op;
        double rate;
        double price;
    } cases[] = {{"*", 2, 6.25}, {"/", 2, 25}, {"*", 0, 12.5}};
    for (const auto& c : cases) {
        run([&] {
            line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
            field_set(p.decimals.currency, "USD");
            field_set(p.currency.op, c.op);
            p.currency.rate = c.rate;
            p.row("W1", "ABROAD");
            p.product_of(s);
            ASSERT_EQ(opdet_product_defaults(p.context, p.work, p.product), 1);
            EXPECT_DOUBLE_EQ(double(p.work.line.list_price), c.price) << c.op << c.rate;
            EXPECT_DOUBLE_EQ(double(p.work.line.net_price), c.price) << c.op << c.rate;
        });
    }
}

// The rates of the currency tests against the base currency GBP: USD at
// 1.25, CHF through the euro (EUR/GBP 1.20, EUR/CHF 0.95), JPY at 0.0053
// the other way round, SEK through the euro that has no SEK rate.
void rate_tables() {
    static bool written = false;
    if (!written) currency_test::write_classic("t1");
    written = true;
    set_key("BASECURR", "GBP");
    set_key("LOCALDEC", "2");
    set_key("SLCURRTYPE", "SP");
    set_key("SLYEAR", "24");
    set_key("SLPERIOD", "03");
}

// With conversion through rate records a base-currency price of 12.50 goes
// into the order currency by the reverse of the order's rate record, at
// the currency's decimals with OPCURECDEC, else at the value decimals; a
// currency without a rate converts to nothing after the service's pop-up.
TEST(LineDefaults, PricesOfAForeignCurrencyOrderGoThroughTheRateRecord) {
    rate_tables();
    const stock_row s = put_product("RATED", 10);
    install_projects({"DA0659"});
    struct rate_case {
        const char* currency;
        const char* own_decimals;
        const char* value_decimals;
        double price;
        bool no_rate;
    } cases[] = {
        {"USD", "YES", "2", 15.63, false},    {"USD", "NO", "3", 15.625, false},
        {"CHF", "YES", "2", 14.25, false},    {"JPY", "YES", "2", 2358, false},
        {"JPY", "NO", "2", 2358.49, false},   {"SEK", "YES", "2", 0, true},
    };
    for (const auto& c : cases) {
        set_key("OPCURECDEC", c.own_decimals);
        set_key("STVALDEC", c.value_decimals);
        const auto t = run([&] {
            line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
            field_set(p.decimals.currency, c.currency);
            // The plain rate is not the one to use.
            field_set(p.currency.op, "*");
            p.currency.rate = 7;
            p.row("W1", "RATED");
            p.product_of(s);
            ASSERT_EQ(opdet_product_defaults(p.context, p.work, p.product), 1);
            EXPECT_DOUBLE_EQ(double(p.work.line.list_price), c.price) << c.currency << c.own_decimals;
            EXPECT_DOUBLE_EQ(double(p.work.line.net_price), c.price) << c.currency << c.own_decimals;
        });
        EXPECT_EQ(t.find("POPUP") != std::string::npos, c.no_rate) << c.currency << "\n" << t;
    }
    install_projects({});
    set_key("OPCURECDEC", "NO");
    set_key("STVALDEC", "2");
}

TEST(LineDefaults, TheProductStepReadsTheProductAndFillsTheLine) {
    if (!paging_built()) GTEST_SKIP() << "needs oi_partly_despatched";
    put_product("STEPPED", 10);
    const auto t = run([&] {
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        p.row("W1", "STEPPED");
        ASSERT_EQ(opdet_stock_product_step(p.context, p.work, p.product), 1);
        EXPECT_EQ(rtrim(p.product.stock_key), "W1STEPPED");
        EXPECT_DOUBLE_EQ(p.product.stock.units, 10);
        EXPECT_EQ(field_text(p.work.line.description), "Widget");
        EXPECT_DOUBLE_EQ(double(p.work.line.list_price), 12.5);

        // Another warehouse than the order's, where the order asks for its own.
        line_pass q(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        q.context.same_warehouse = 2;
        field_set(q.header.warehouse, "W2");
        q.row("W1", "STEPPED");
        EXPECT_EQ(opdet_stock_product_step(q.context, q.work, q.product), 0);

        line_pass r(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        r.row("W1", "NOSUCH");
        EXPECT_EQ(opdet_stock_product_step(r.context, r.work, r.product), 0);
    });
    EXPECT_TRUE(popped(t, "not_same_wh (\"W2\")")) << t;
    EXPECT_TRUE(popped(t, "prod_not_on_file")) << t;
}

TEST(LineDefaults, AFamilyGoesToTheMatrixAndTheOrderTakesItsBackOrderStatus) {
    set_key("VXFAMCODE", "6");
    set_key("VXSIZCODE", "2");
    set_key("VXCOLCODE", "2");
    put_product("SHIRTS", 0);
    struct family_case {
        char status;
        int back_order_lines;
        char after;
    } cases[] = {{'2', 1, '3'}, {'3', 1, '3'}, {'5', 1, '4'}, {'5', 0, '5'}};
    for (const auto& c : cases) {
        line_pass stored(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, c.status);
        put_row("op/ophead.m", stored.header);
        run([&] {
            line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, c.status);
            int32_t back_lines = c.back_order_lines;
            p.context.back_order_count = &back_lines;
            p.row("W1", "SHIRTS");
            dbi_beginx();
            EXPECT_EQ(opdet_stock_product_step(p.context, p.work, p.product), 0) << c.status;
            EXPECT_EQ(p.header.status[0], c.after) << c.status;
            dbi_commitx();
        });
        ophead_row header{};
        ophead_x x{};
        ASSERT_TRUE(ophead_read(-1, ORDER, 0, header, x));
        EXPECT_EQ(header.status[0], c.after) << c.status << " with " << c.back_order_lines << " back-order lines";
    }
    for (const char* k : {"VXFAMCODE", "VXSIZCODE", "VXCOLCODE"}) set_key(k, nullptr);
}

// Whether the company has families is read for the company open: opened
// anew after its family keys were set, a product of a family's length goes
// to the matrix, though the run before it had none.
TEST(LineDefaults, FamiliesAreTheCompanyOpensOwn) {
    for (const char* k : {"VXFAMCODE", "VXSIZCODE", "VXCOLCODE"}) set_key(k, nullptr);
    put_product("SHIRTS", 0);
    for (const bool families : {false, true}) {
        if (families) {
            set_key("VXFAMCODE", "6");
            set_key("VXSIZCODE", "2");
            set_key("VXCOLCODE", "2");
        }
        line_pass stored(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, '2');
        put_row("op/ophead.m", stored.header);
        int step = -1;
        run([&] {
            line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, '2');
            int32_t back_lines = 0;
            p.context.back_order_count = &back_lines;
            p.row("W1", "SHIRTS");
            dbi_beginx();
            step = opdet_stock_product_step(p.context, p.work, p.product);
            dbi_abortx();
        });
        EXPECT_EQ(step == 0, families) << "step " << step << (families ? " with" : " without") << " families";
    }
    for (const char* k : {"VXFAMCODE", "VXSIZCODE", "VXCOLCODE"}) set_key(k, nullptr);
}

TEST(LineDefaults, AProductLineIsPricedOnceItsProductIsAccepted) {
    put_product("PRICED", 10);
    const auto t = run([] {
        app_context_scope app("op", "order_entry", 10);
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        p.row("W1", "PRICED");
        EXPECT_EQ(opdet_validate_line(p.context, p.work, p.product), STEP_NEXT);
        EXPECT_EQ(rtrim(p.product.stock_key), "W1PRICED");

        line_pass q(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        q.row("W1", "NOSUCH");
        EXPECT_EQ(opdet_validate_line(q.context, q.work, q.product), STEP_BACK);

        line_pass c(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        c.row("di", "A NOTE");
        c.work.line.list_price = 5;
        EXPECT_EQ(opdet_comment_first_step(c.context, c.work, c.product), STEP_NEXT);
        EXPECT_DOUBLE_EQ(double(c.work.line.list_price), 0);
        EXPECT_EQ(field_text(c.work.line.line_type), "C");
    });
    EXPECT_TRUE(popped(t, "prod_not_on_file")) << t;
}

TEST(LineDefaults, ASupersededProductGivesWayToItsSuccessor) {
    set_key("OPSUPERMAN", "AUTO");
    stock_row old = put_product("OLDPART", 10);
    std::memcpy(old.super_ware, "W1", 2);
    field_set(old.super_prod, "NEWPART");
    put_row("st/stock.m", old);
    stock_row successor = put_product("NEWPART", 10);
    field_set(successor.description, "Successor");
    successor.price = 20;
    put_row("st/stock.m", successor);
    run([] {
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        p.row("W1", "OLDPART");
        ASSERT_EQ(opdet_stock_product_step(p.context, p.work, p.product), 1);
        EXPECT_EQ(rtrim(field_text(p.work.line.product)), "NEWPART");
        EXPECT_EQ(rtrim(p.product.stock_key), "W1NEWPART");
        EXPECT_EQ(field_text(p.work.line.description), "Successor");
        EXPECT_DOUBLE_EQ(double(p.work.line.list_price), 20);
    });
    set_key("OPSUPERMAN", nullptr);
}

TEST(LineDefaults, APartlyDespatchedLineKeepsItsProduct) {
    put_product("FIRST", 10);
    put_product("SECOND", 10);
    const auto t = run([&] {
        // 10 ordered, 4 of them despatched and allocated no more.
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        p.loaded("W1", "FIRST", 10, 4);
        p.row("W1", "SECOND");
        EXPECT_EQ(opdet_stock_product_step(p.context, p.work, p.product), 0);
        EXPECT_NE(p.product.partly_despatched, 0);

        // Its own product it keeps, with its quantities fixed.
        line_pass q(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        q.loaded("W1", "FIRST", 10, 4);
        ASSERT_EQ(opdet_stock_product_step(q.context, q.work, q.product), 1);
        q.quantities("10", "5");
        EXPECT_EQ(opdet_check_order_qty(q.context, q.work, q.product), 0);
    });
    EXPECT_TRUE(popped(t, "backorder_line")) << t;
}

TEST(LineDefaults, AfterTheMatrixAHeldOrderIsWaitedForBeforeItIsRewritten) {
    set_key("VXFAMCODE", "6");
    set_key("VXSIZCODE", "2");
    set_key("VXCOLCODE", "2");
    put_product("SHIRTS", 0);
    line_pass stored(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, '5');
    put_row("op/ophead.m", stored.header);
    char key[OPHEAD_KEY_SIZE];
    order_key(key, ORDER);
    with_row_locked("op/ophead.m", key, [] {
        // The clerk answers the wait three times, then the script ends.
        const auto r = in_child(
            [] {
                line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, '5');
                int32_t back_lines = 1;
                p.context.back_order_count = &back_lines;
                p.row("W1", "SHIRTS");
                dbi_beginx();
                opdet_stock_product_step(p.context, p.work, p.product);
            },
            "ENTER\nENTER\nENTER\nENTER\n");
        EXPECT_NE(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP order_locked"), std::string::npos) << r.transcript;
    });
    ophead_row header{};
    ophead_x x{};
    ASSERT_TRUE(ophead_read(-1, ORDER, 0, header, x));
    EXPECT_EQ(header.status[0], '5') << "nothing rewritten while the order was held";
    for (const char* k : {"VXFAMCODE", "VXSIZCODE", "VXCOLCODE"}) set_key(k, nullptr);
}

TEST(LineDefaults, DirectDeliveryNeedsAgreeingPurchaseAndSalesUnits) {
    set_key("STSUPPSEL", "P");
    set_key("STPRODCONV", "YES");
    plsupp_row supplier{};
    field_set(supplier.supplier, "SUP1");
    put_row("pl/plsupp.m", supplier);
    stock_row s = put_product("BOXED", 10);
    field_set(s.prefered_supplier, "SUP1");
    field_set(s.purchase_units, "BOX");
    s.purchase_factor = 12;
    put_row("st/stock.m", s);
    const auto t = run([&] {
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        p.header.back_to_back[0] = 'y';
        p.row("W1", "BOXED");
        EXPECT_EQ(opdet_stock_product_step(p.context, p.work, p.product), 0);
    });
    set_key("STPRODCONV", nullptr);
    set_key("STSUPPSEL", nullptr);
    EXPECT_TRUE(popped(t, "inv_prod_spec_b2b")) << t;
}

TEST(LineDefaults, ACommentLineIsResetButKeepsFullyBackCodes) {
    for (const char* code : {"Fully back", "OTHER"}) {
        opdet_row line{};
        opdet_x x{};
        opdet_new_line(line, x, ORDER, 3, "EA");
        line.ordered_qty = 4;
        line.sell_allocated_qty = 2;
        line.list_price = 7;
        line.vat_amount = 1.4;
        field_set(line.description, "Old text");
        field_set(line.tran_code1, code);
        field_set(line.tran_code2, "T2");
        opdet_clear_line_values(line);
        EXPECT_DOUBLE_EQ(double(line.ordered_qty), 0);
        EXPECT_DOUBLE_EQ(double(line.sell_allocated_qty), 0);
        EXPECT_DOUBLE_EQ(double(line.list_price), 0);
        EXPECT_DOUBLE_EQ(double(line.vat_amount), 0);
        EXPECT_EQ(field_text(line.description), std::string(20, ' '));
        EXPECT_EQ(field_text(line.line_type), "C");
        const bool kept = std::string(code) == "Fully back";
        EXPECT_EQ(field_text(line.tran_code1), kept ? code : "") << code;
        EXPECT_EQ(field_text(line.tran_code2), kept ? "T2" : "") << code;
    }
}

TEST(LineDefaults, AServiceLineTakesItsDefaultsFromTheService) {
    if (!paging_built()) GTEST_SKIP() << "needs oi_partly_despatched";
    opserv_row service{};
    field_set(service.service, "FITTING");
    field_set(service.description, "Fitting");
    field_set(service.unit, "HR");
    field_set(service.discount_group, "SDG");
    service.price = 40;
    service.cost = 25;
    put_row("op/opserv.m", service);
    const auto t = run([&] {
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        p.row("  ", "FITTING");
        p.work.line.line_type[0] = 'S';
        EXPECT_EQ(opdet_service_first_step(p.context, p.work, p.product), STEP_NEXT);
        EXPECT_EQ(field_text(p.work.line.description), "Fitting");
        EXPECT_EQ(rtrim(field_text(p.work.line.unit)), "HR");
        EXPECT_EQ(field_text(p.work.line.discount_group), "SDG");
        EXPECT_DOUBLE_EQ(double(p.work.line.list_price), 40);
        EXPECT_DOUBLE_EQ(double(p.work.line.net_price), 40);
        EXPECT_DOUBLE_EQ(double(p.work.line.unit_cost), 25);
        EXPECT_EQ(field_text(p.work.line.label_type), "L");

        // On an order in another currency the prices and cost are converted.
        line_pass f(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        field_set(f.decimals.currency, "USD");
        field_set(f.currency.op, "*");
        f.currency.rate = 2;
        f.row("  ", "FITTING");
        f.work.line.line_type[0] = 'S';
        EXPECT_EQ(opdet_service_first_step(f.context, f.work, f.product), STEP_NEXT);
        EXPECT_DOUBLE_EQ(double(f.work.line.list_price), 20);
        EXPECT_DOUBLE_EQ(double(f.work.line.unit_cost), 12.5);

        // A loaded service line keeps what was typed on it.
        line_pass k(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        k.loaded("  ", "FITTING", 1, 1, 'S');
        field_set(k.work.line.description, "Typed text");
        k.work.line.list_price = 33;
        EXPECT_EQ(opdet_service_first_step(k.context, k.work, k.product), STEP_NEXT);
        EXPECT_EQ(field_text(k.work.line.description), "Typed text");
        EXPECT_DOUBLE_EQ(double(k.work.line.list_price), 33);

        line_pass q(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        q.row("  ", "NOSUCH");
        EXPECT_EQ(opdet_service_first_step(q.context, q.work, q.product), STEP_BACK);
    });
    EXPECT_TRUE(popped(t, "prod_not_on_file")) << t;
}

}  // namespace

// Without back orders a line is never 'B', so the reorder check meets
// every line that takes more than is free: a product with no reorder level
// must not warn of one, while one with a level still does.
TEST(LineQuantities, OnlyAProductWithAReorderLevelWarnsOfIt) {
    const stock_row empty = put_product("EMPTY", 0);
    const stock_row low = put_product("LOW", 0, 0, 5);
    const stock_row plenty = put_product("MANY", 100);
    struct reorder_case {
        const char* what;
        const char* product;
        const stock_row* stock;
        int back_orders;
        bool warned;
    } cases[] = {
        {"no stock, no level, back orders off", "EMPTY", &empty, 0, false},
        {"no stock, level 5, back orders off", "LOW", &low, 0, true},
        {"plenty, no level, back orders off", "MANY", &plenty, 0, false},
        {"no stock, no level, back orders on: the line is 'B'", "EMPTY", &empty, -1, false},
    };
    for (const reorder_case& c : cases) {
        const auto t = run([&] {
            line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, '5', c.back_orders);
            p.row("W1", c.product);
            p.product_of(*c.stock);
            p.work.line.ordered_qty = 10;
            p.work.line.allocated_qty = c.back_orders ? 0 : 10;
            opdet_back_indicator(p.context, p.work, p.product);
        });
        EXPECT_EQ(popped(t, "below_reorder"), c.warned) << c.what << "\n" << t;
    }
}
