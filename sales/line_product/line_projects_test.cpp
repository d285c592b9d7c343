// The defaults a new line takes where installed projects and legal papers
// ask for more than the stock record gives: the tax-inclusive prices of an
// Australian sale, the Indian excise and use codes and assessed value, the
// assessable value of a product or service, the long description of a
// fiscal product, and the cost and currency of a line whose warehouse has
// a cost source.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_product/line_product.h"
#include "tables/common_browses.h"
#include "tables/cost_helpers.h"
#include "tables/excise.h"
#include "tables/extensions_stock.h"
#include "tables/legal_paper_screens.h"
#include "tables/prices.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

constexpr const char* ORDER = "SO77";
constexpr int ORDER_MODE = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;

// A stock record of product in warehouse, sold at price, costed at cost,
// its own VAT-inclusive flag 'N'.
stock_row put_product(const char* warehouse, const char* product, double price, double cost) {
    char key[32];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
    stock_row r = stock_test::widget_record(key, 'N', "0");
    field_set(r.unit_code, "EA");
    field_set(r.long_description, "The product's own text");
    field_set(r.vat_ind, "N");
    r.units = 100;
    r.price = price;
    r.standard_cost = cost;
    put_row("st/stock.m", r);
    return r;
}

// One pass of a new line on an order in the local currency.
struct project_pass : order_line_test::order_line_blocks {
    order_decimal_formats formats{};
    slcust_x customer_x{};

    project_pass() : order_line_blocks(ORDER, ORDER_MODE) {
        header.status[0] = '5';
        header.back_to_back[0] = 'n';
        context.back_orders = -1;
        context.customer_x = &customer_x;
        context.formats = &formats;
        decimals.value_dp = 2;
        formats.value_dp = 2;
        formats.currency_dp = 2;
        field_set(formats.base_currency, "GBP");
        field_set(formats.year, "24");
        field_set(formats.currency_type, "SP");
        field_set(formats.period, "03");
        opdet_new_line(work.line, work.line_x, ORDER, 1, "EA");
        field_set(work.line_key, field_text(work.line.line_key));
    }
    void row(const char* warehouse, const char* product) {
        field_set(work.line.warehouse, warehouse);
        field_set(work.line.product, product);
    }
    void product_of(const stock_row& s) {
        product.stock = s;
        product.kind = LINE_KIND_PRODUCT;
        work.line.line_type[0] = 'P';
        std::snprintf(product.stock_key, sizeof product.stock_key, "%-2.2s%-20.20s", s.warehouse, s.product);
        row(std::string(field_text(s.warehouse)).c_str(), std::string(field_text(s.product)).c_str());
    }
};

std::string run(const std::function<void()>& body) {
    const auto r = in_process(
        [&] {
            see_projects();
            body();
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    return r.transcript;
}

opserv_row put_service(const char* code) {
    opserv_row service{};
    field_set(service.service, code);
    field_set(service.description, "Fitting");
    field_set(service.unit, "HR");
    field_set(service.vat_inclusive, "N");
    service.price = 40;
    service.cost = 25;
    put_row("op/opserv.m", service);
    return service;
}

// ---------------------------------------------------------------- Australian sales

// The prices of an Australian sale of type 'I' include the sales tax: a
// new product or service line says so whatever its product says.
TEST(LineProjectDefaults, AnAustralianInclusiveSaleMakesEveryNewLineInclusive) {
    const stock_row s = put_product("W1", "ROO", 10, 4);
    put_service("SURVEY");
    struct inclusive_case {
        bool installed;
        char sale_type;
        const char* flag;
    } cases[] = {{true, 'I', "Y"}, {true, ' ', "N"}, {false, 'I', "N"}};
    for (const auto& c : cases) {
        if (c.installed) set_projects({"DA0418"});
        else set_projects({});
        run([&] {
            project_pass p;
            p.header.cust_code2[0] = c.sale_type;
            p.product_of(s);
            ASSERT_EQ(opdet_product_defaults(p.context, p.work, p.product), 1);
            EXPECT_EQ(field_text(p.work.line.vat_inclusive), c.flag) << c.installed << c.sale_type;

            project_pass q;
            q.header.cust_code2[0] = c.sale_type;
            q.row("  ", "SURVEY");
            q.work.line.line_type[0] = 'S';
            ASSERT_EQ(opdet_service_product_step(q.context, q.work, q.product), 1);
            EXPECT_EQ(field_text(q.work.line.vat_inclusive), c.flag) << c.installed << c.sale_type;
        });
    }
    set_projects({});
}

// ---------------------------------------------------------------- India

ceexmat_row excise_matrix(const char* item, const char* account, const char* code) {
    ceexmat_row r{};
    field_pad(r.item_type, sizeof r.item_type, item);
    field_set(r.account_type, account);
    field_set(r.excise_code, code);
    return r;
}

ceusemat_row use_matrix(const char* item, const char* account, const char* code) {
    ceusemat_row r{};
    field_pad(r.item_type, sizeof r.item_type, item);
    field_set(r.account_type, account);
    field_set(r.use_code, code);
    return r;
}

// With Indian legal papers the excise and use codes of a new line come from
// the matrices of the customer's and the product's types; a product whose
// types have no row leaves none of the codes the line had before; the
// assessed value is the price of the ordered quantity.
TEST(LineProjectDefaults, IndianLinesTakeTheirCodesFromTheMatrices) {
    set_key("LEGALPAPER", "INDIA");
    clear_table("ce/ceexmat.m");
    clear_table("ce/ceusemat.m");
    put_row("ce/ceexmat.m", excise_matrix("GOODS", "TRADER", "E1"));
    put_row("ce/ceusemat.m", use_matrix("GOODS", "TRADER", "U-RESALE"));
    const stock_row s = put_product("W1", "BOLT", 12.5, 4);
    struct india_case {
        const char* item_type;
        const char* excise;
        const char* use;
    } cases[] = {{"GOODS", "E1", "U-RESALE"}, {"OTHER", "", ""}};
    for (const auto& c : cases) {
        run([&] {
            project_pass p;
            field_set(p.customer_x.excise_type, "TRADER");
            field_set(p.customer_x.use_type, "TRADER");
            p.product_of(s);
            field_set(p.product.stock_ext.excise_type, c.item_type);
            field_set(p.product.stock_ext.use_type, c.item_type);
            field_set(p.product.stock_ext.excise_included, "Y");
            // Codes of the product the line had before.
            field_set(p.work.line_x.excise_code, "OLD");
            field_set(p.work.line_x.use_code, "OLD-USE");
            p.work.line.ordered_qty = 4;
            ASSERT_EQ(opdet_product_defaults(p.context, p.work, p.product), 1);
            EXPECT_EQ(field_text(p.work.line_x.excise_code), c.excise) << c.item_type;
            EXPECT_EQ(field_text(p.work.line_x.use_code), c.use) << c.item_type;
            EXPECT_EQ(field_text(p.work.line_x.excise_included), "Y");
            EXPECT_DOUBLE_EQ(p.work.line_x.assessed_value, 50) << c.item_type;
        });
    }
    set_key("LEGALPAPER", nullptr);
}

// ---------------------------------------------------------------- assessable value and fiscal products

TEST(LineProjectDefaults, TheAssessableValueComesFromTheProduct) {
    // A process settles the extension columns of the installed projects
    // once, and a test before this one settled them without its projects:
    // the test runs in a program of its own.
    constexpr const char* kFresh = "LINE_PROJECTS_ASSESSABLE_VALUE";
    if (!std::getenv(kFresh)) {
        EXPECT_TRUE(passes_in_fresh_program("LineProjectDefaults.TheAssessableValueComesFromTheProduct", kFresh));
        return;
    }
    const stock_row s = put_product("W1", "VALUED", 10, 4);
    for (const bool installed : {true, false}) {
        if (installed) set_projects({"DA0483"});
        else set_projects({});
        run([&] {
            project_pass p;
            p.product_of(s);
            p.product.stock_ext.assess_value = 8.75;
            ASSERT_EQ(opdet_product_defaults(p.context, p.work, p.product), 1);
            EXPECT_DOUBLE_EQ(p.work.line_x.assess_value, installed ? 8.75 : 0);
        });
    }
    set_projects({});
}

// With legal-paper documents a line entered by its fiscal product code
// takes that code's description as its long description; without a
// description (or a code) the product's own.
TEST(LineProjectDefaults, AFiscalProductGivesItsDescription) {
    set_key("LEGALPAPER", "INVOICE");
    clear_table("st/stsdescl.m");
    stsdescl_row d{};
    field_set(d.sales_type, "FISC-1");
    field_set(d.warehouse, "W1");
    field_set(d.product, "SHOE");
    field_set(d.description, "Leather shoe, stitched sole, size forty");
    put_row("st/stsdescl.m", d);
    field_set(d.sales_type, "FISC-2");
    field_set(d.description, "");
    put_row("st/stsdescl.m", d);
    const stock_row s = put_product("W1", "SHOE", 30, 12);
    struct fiscal_case {
        const char* code;
        const char* description;
    } cases[] = {{"FISC-1", "Leather shoe, stitched sole, size forty"},
                 {"FISC-2", "The product's own text"},
                 {"", "The product's own text"}};
    for (const auto& c : cases) {
        run([&] {
            project_pass p;
            p.product_of(s);
            std::snprintf(p.work.line_legal.gap_151, sizeof p.work.line_legal.gap_151, "%s", c.code);
            opdet_product_defaults(p.context, p.work, p.product);
            EXPECT_EQ(field_text(p.work.line.long_description), c.description) << c.code;
        });
    }
    set_key("LEGALPAPER", nullptr);
}

// ---------------------------------------------------------------- cost sources

void put_warehouse(const char* code, const char* currency, const char* owner, const char* access) {
    stkwh_row w{};
    field_set(w.warehouse, code);
    put_row("st/stkwh.m", w);
    stkwhmt_row x{};
    field_set(x.base_key, code);
    field_set(x.currency, currency);
    field_set(x.company, owner);
    field_set(x.central_local, access);
    put_row("st/stkwhmt.m", x);
}

void put_list_price(const char* list, const char* product, double price) {
    oplist_row r{};
    field_pad(r.list_code, sizeof r.list_code, list);
    field_pad(r.product, sizeof r.product, product);
    field_pad(r.sequence, sizeof r.sequence, "  ");
    field_pad(r.customer, sizeof r.customer, "");
    r.price = price;
    field_set(r.price_unit, "EA");
    put_row("op/oplist.m", r);
}

// A line of a warehouse that keeps its stock in dollars for another
// company is costed at the price of the warehouse's cost look-up lists,
// else at its cost by cost type, and its prices and cost come into the
// order's pounds at the dollar's rate (1.25 dollars to the pound).
TEST(LineProjectDefaults, AWarehouseOfAnotherCompanyCostsFromItsPriceLists) {
    // The rates and price lists of the tests before this one, and the
    // extension columns they settled, are not this test's: it runs in a
    // program of its own.
    constexpr const char* kFresh = "LINE_PROJECTS_OTHER_COMPANY_COSTS";
    if (!std::getenv(kFresh)) {
        EXPECT_TRUE(passes_in_fresh_program("LineProjectDefaults.AWarehouseOfAnotherCompanyCostsFromItsPriceLists", kFresh));
        return;
    }
    currency_test::write_classic("t1");
    set_key("BASECURR", "GBP");
    set_key("LOCALDEC", "2");
    set_key("STMULTCOMP", "YES");
    set_key("STMULTCURR", "YES");
    set_key("OPTRCOST", "YES");
    put_warehouse("W1", "GBP", "t1", "L");
    put_warehouse("W2", "USD", "other", "c");
    opwhlup_row lookup{};
    field_set(lookup.warehouse, "W2");
    field_set(lookup.price_list1, "L1");
    put_row("op/opwhlup.m", lookup);
    put_list_price("L1", "LISTED", 7.5);
    const stock_row listed = put_product("W2", "LISTED", 25, 5);
    put_product("W2", "UNLISTED", 25, 5);
    put_product("W1", "HOME", 25, 5);
    put_product("W9", "HOME", 25, 5);
    set_projects({"DA0398"});
    struct cost_case {
        const char* warehouse;
        const char* product;
        int accepted;
        double price;
        double cost;
    } cases[] = {
        {"W2", "LISTED", 1, 20, 6},    // 7.50 dollars from the list
        {"W2", "UNLISTED", 1, 20, 4},  // no list price: 5 dollars by cost type
        {"W1", "HOME", 1, 25, 5},      // the company's own warehouse in pounds
        {"W9", "HOME", 0, 0, 0},       // no such warehouse
    };
    for (const auto& c : cases) {
        const auto t = run([&] {
            project_pass p;
            p.row(c.warehouse, c.product);
            ASSERT_EQ(opdet_stock_product_step(p.context, p.work, p.product), c.accepted) << c.product;
            if (!c.accepted) return;
            EXPECT_DOUBLE_EQ(double(p.work.line.list_price), c.price) << c.product;
            EXPECT_DOUBLE_EQ(double(p.work.line.net_price), c.price) << c.product;
            EXPECT_DOUBLE_EQ(double(p.work.line.unit_cost), c.cost) << c.product;
        });
        // A warehouse that is not there is refused with its reason.
        EXPECT_EQ(t.find(fmsg("warehouse_missing", "W9")) != std::string::npos, c.accepted == 0) << c.warehouse << t;
    }
    // A line the size by colour matrix fills takes its defaults without
    // the product step: the defaults find the cost source themselves.
    run([&] {
        project_pass p;
        p.product_of(listed);
        ASSERT_EQ(opdet_product_defaults(p.context, p.work, p.product), 1);
        EXPECT_DOUBLE_EQ(double(p.work.line.unit_cost), 6);
        EXPECT_DOUBLE_EQ(double(p.work.line.list_price), 20);
    });
    set_projects({});
    for (const char* k : {"STMULTCOMP", "STMULTCURR", "OPTRCOST"}) set_key(k, nullptr);
}

}  // namespace
