#include "sales/line_price/line_price.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/tax/australian_tax/australian_tax.h"
#include "extensions/common_currency.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/system_keys.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_entry/line_step.h"
#include "sales/testing/shirt_line_test_support.h"
#include "tables/excise.h"
#include "tables/prices.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/units.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr int ORDER_MODE = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;
constexpr int STOCK_CREDIT_MODE = OPMODE_DIRECT | OPMODE_CREDIT | OPMODE_CREDIT_STOCK;

oplist_row list_price(const char* product, double value) {
    oplist_row r{};
    field_pad(r.list_code, sizeof r.list_code, "L1");
    field_pad(r.product, sizeof r.product, product);
    field_pad(r.sequence, sizeof r.sequence, "");
    field_pad(r.customer, sizeof r.customer, "");
    r.price = value;
    field_set(r.vat_code, "1");
    return r;
}

// 5 % from 10 on, 10 % from 50 on, for group GRP and discount code D1.
opdscnt_row breaks() {
    opdscnt_row d{};
    std::snprintf(d.discount_key, sizeof d.discount_key, "%-4.4s/%-8.8s/%-3.3s", "GRP", "D1", "L1");
    d.discount_type = '1';
    d.threshold_1 = 10;
    d.break_value_1 = -5;
    d.threshold_2 = 50;
    d.break_value_2 = -10;
    return d;
}

// One pass of order line entry on order A100 for product SHIRT in
// warehouse W1 (unit EA), with the order's formats at 2 value decimals.
struct price_pass : line_entry_test::shirt_line_blocks {
    explicit price_pass(int mode) : shirt_line_blocks(mode) {
        field_set(header.invoice_account, "INV1");
        field_set(header.discount_code, "GRP");
        field_set(header.price_list, "L1");
        context.decimal_point = ' ';
        formats.qty_dp = formats.stock_unit_dp = formats.line_unit_dp = 0;
        std::snprintf(formats.value_picture, sizeof formats.value_picture, "N20.2");
        std::snprintf(formats.currency_picture, sizeof formats.currency_picture, "N20.2");
        opdet_row& l = work.line;
        std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4d", "A100", 1);
        field_set(l.discount_group, "D1");
        field_set(l.price_unit, "EA");
        field_set(l.works_order_flag, "N");
        l.price_operator = '*';
        l.price_factor = 1;
        field_set(work.unit_text, "EA");
        std::memcpy(product.stock.warehouse, "W1", 2);
        field_set(product.stock.product, "SHIRT");
        field_set(product.stock.unit_code, "EA");
        std::snprintf(product.stock_key, sizeof product.stock_key, "%-2.2s%-20.20s", "W1", "SHIRT");
        line_run().fixed_price = static_cast<char>(opdet_fixed_price(mode));
    }
    // The line as loaded from the order, its stock key as given.
    void loaded(const char* stock_key) {
        work.read_row = -1;
        std::snprintf(work.image.stock_key, sizeof work.image.stock_key, "%-22.22s", stock_key);
        work.image.line_type[0] = 'P';
    }
    void prices(double list, double net, double discount, double qty) {
        opdet_row& l = work.line;
        l.price_list_price = l.sell_list_price = l.list_price = list;
        l.price_net_price = l.sell_net_price = l.net_price = net;
        l.price_discount = l.sell_discount = l.discount = discount;
        l.ordered_qty = l.sell_ordered_qty = qty;
        l.despatched_qty = l.sell_despatched_qty = qty;
        std::snprintf(work.list_price_text, sizeof work.list_price_text, "%.2f", list);
        std::snprintf(work.price_text, sizeof work.price_text, "%.2f", net);
        std::snprintf(work.discount_text, sizeof work.discount_text, "%.0f%%", -discount);
    }
};

class LinePrice : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"op/oplist.m", "op/opdscnt.m", "st/stunitd.m", "st/stunitc.m"}) clear_table(t);
        set_projects({});
        set_key("OPCHECKPRC", nullptr);
        set_key("OPFIXPRICE", nullptr);
        stunitd_row ea{};
        field_set(ea.unit_code, "EA");
        field_set(ea.no_of_decs, "0");
        put_row("st/stunitd.m", ea);
        put_row("op/oplist.m", list_price("SHIRT", 20));
        put_row("op/opdscnt.m", breaks());
        cevat_row vat{};
        field_set(vat.vat_code, "1");
        put_row("ce/cevat.m", vat);
    }
};

// A new line is priced before any quantity counts, so that no quantity
// break applies to it; a line on file is priced at its own quantity.
TEST_F(LinePrice, NewLineIsPricedBeforeItsQuantityCounts) {
    const struct {
        bool on_file;
        double net, discount;
    } cases[] = {{false, 20, 0}, {true, 18, -10}};
    for (const auto& c : cases) {
        EXPECT_EQ(in_process([&] {
                      price_pass p(ORDER_MODE);
                      p.prices(0, 0, 0, 60);
                      // A new line has its quantity typed after it is priced:
                      // only the selling quantity of an earlier pass stands.
                      if (c.on_file) p.loaded("W1SHIRT");
                      else p.work.line.ordered_qty = 0;
                      EXPECT_EQ(opdet_price_step(p.context, p.work, p.product), STEP_NEXT);
                      EXPECT_DOUBLE_EQ(double(p.work.line.price_net_price), c.net) << c.on_file;
                      EXPECT_DOUBLE_EQ(double(p.work.line.price_list_price), 20) << c.on_file;
                      if (!c.on_file) {
                          EXPECT_DOUBLE_EQ(double(p.work.line.discount), c.discount);
                          EXPECT_STREQ(p.work.list_price_text, "20.00");
                      }
                  }).status,
                  0)
            << c.on_file;
    }
}

// A line on file whose product changed loses the old product's discounts
// and its back order before the new product is priced.
TEST_F(LinePrice, ChangedProductLosesDiscountsAndBackOrder) {
    EXPECT_EQ(in_process([] {
                  price_pass p(ORDER_MODE);
                  p.prices(30, 27, -10, 5);
                  p.loaded("W1OLDSHIRT");
                  field_set(p.work.line.line_state, "B");
                  EXPECT_EQ(opdet_price_step(p.context, p.work, p.product), STEP_NEXT);
                  const opdet_row& l = p.work.line;
                  EXPECT_DOUBLE_EQ(double(l.discount), 0);
                  EXPECT_DOUBLE_EQ(double(l.sell_discount), 0);
                  EXPECT_DOUBLE_EQ(l.price_discount, 0);
                  EXPECT_EQ(l.line_state[0], ' ');
                  EXPECT_DOUBLE_EQ(double(l.list_price), 20);  // the new product's price
                  EXPECT_DOUBLE_EQ(double(l.net_price), 20);
              }).status,
              0);
    // The same product keeps its discount.
    EXPECT_EQ(in_process([] {
                  price_pass p(ORDER_MODE);
                  p.prices(30, 27, -10, 5);
                  p.loaded("W1SHIRT");
                  EXPECT_EQ(opdet_price_step(p.context, p.work, p.product), STEP_NEXT);
                  EXPECT_DOUBLE_EQ(double(p.work.line.discount), -10);
                  EXPECT_DOUBLE_EQ(double(p.work.line.list_price), 30);
              }).status,
              0);
}

// A line in the unit "*value" counts one for one with the stock unit.
TEST_F(LinePrice, ValueUnitTakesFactorOne) {
    EXPECT_EQ(in_process([] {
                  price_pass p(ORDER_MODE);
                  p.context.selling_units = 1;
                  field_set(p.work.line.unit, "*value");
                  field_set(p.work.line.unit_operator, "/");
                  p.work.line.unit_factor = 12;
                  field_set(p.work.qty_text, "3");
                  opdet_check_line_unit(p.context, p.work, p.product, 0);
                  EXPECT_EQ(p.work.line.unit_operator[0], '*');
                  EXPECT_DOUBLE_EQ(double(p.work.line.unit_factor), 1);
              }).status,
              0);
}

// The list price and discount are fields only where OPFIXPRICE lets the
// document change prices; elsewhere the step reads a key alone.
TEST_F(LinePrice, FixedPricesAreOnlyShown) {
    const struct {
        const char* key;
        int mode;
        bool typed;
    } cases[] = {{"O", ORDER_MODE, false}, {"O", STOCK_CREDIT_MODE, true}, {nullptr, ORDER_MODE, true}};
    for (const auto& c : cases) {
        set_key("OPFIXPRICE", c.key);
        const child_result r = in_process(
            [&] {
                setapp("op", "order_entry", 1);
                price_pass p(c.mode);
                p.prices(20, 20, 0, 2);
                p.work.display_off = 0;
                EXPECT_EQ(opdet_price_entry(p.context, p.work, p.product), STEP_NEXT);
            },
            "F9\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("READ details.list_price") != std::string::npos, c.typed)
            << (c.key ? c.key : "none") << " " << c.mode << "\n"
            << r.transcript;
    }
}

// F1 of the list price entry puts back the prices the line had when they
// were accepted, whatever was typed since.
TEST_F(LinePrice, BackKeyRestoresAcceptedPrices) {
    const child_result r = in_process(
        [] {
            setapp("op", "order_entry", 1);
            price_pass p(ORDER_MODE);
            p.prices(20, 18, -10, 2);
            p.work.display_off = 0;
            p.loaded("W1SHIRT");
            p.work.image.ordered_qty = p.work.image.sell_ordered_qty = 2;
            field_set(p.work.image.unit, "EA");
            p.work.saved_qty = 2;
            ASSERT_EQ(opdet_accept_price(p.context, p.work, p.product), STEP_NEXT);
            EXPECT_DOUBLE_EQ(double(p.work.kept_net_price), 18);
            EXPECT_EQ(opdet_price_entry(p.context, p.work, p.product), STEP_BACK_2);
            EXPECT_DOUBLE_EQ(double(p.work.line.list_price), 20);
            EXPECT_DOUBLE_EQ(double(p.work.line.net_price), 18);
            EXPECT_DOUBLE_EQ(double(p.work.line.discount), -10);
        },
        "=25\nF8\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // F8 took the typed price before F1 put the accepted one back.
    EXPECT_NE(r.transcript.find("READ details.list_price = \"25.00\""), std::string::npos) << r.transcript;
}

// A typed net price replaces the line's discount, and the line's value
// follows it.
TEST_F(LinePrice, TypedNetPriceRemovesTheDiscount) {
    const child_result r = in_process(
        [] {
            setapp("op", "order_entry", 1);
            price_pass p(ORDER_MODE);
            p.prices(20, 18, -10, 2);
            p.work.display_off = 0;
            EXPECT_EQ(opdet_details_page2(p.context, p.work, p.product), STEP_NEXT);
            const opdet_row& l = p.work.line;
            EXPECT_DOUBLE_EQ(double(l.price_net_price), 15);
            EXPECT_DOUBLE_EQ(double(l.net_price), 15);
            EXPECT_DOUBLE_EQ(double(l.discount), 0);
            EXPECT_DOUBLE_EQ(double(l.sell_discount), 0);
            EXPECT_DOUBLE_EQ(l.price_discount, 0);
            EXPECT_DOUBLE_EQ(double(l.net_value), 30);
            EXPECT_EQ(p.work.net_price_changed, 1);
        },
        "=15\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// A credit note that puts goods back into stock may lower a line's price,
// never raise it.
TEST_F(LinePrice, StockCreditNoteRefusesHigherPrice) {
    set_projects({"DA0611"});
    const child_result r = in_process(
        [] {
            see_projects();
            setapp("op", "order_entry", 1);
            price_pass p(STOCK_CREDIT_MODE);
            p.prices(20, 18, 0, 2);
            p.work.display_off = 0;
            EXPECT_EQ(opdet_details_page2(p.context, p.work, p.product), STEP_NEXT);
            EXPECT_DOUBLE_EQ(double(p.work.line.price_net_price), 15);
        },
        "=25\nF9\nENTER\n=15\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP price_exceeded"), std::string::npos) << r.transcript;
    set_projects({});
}

// With fixed assets a product line of a credit note names the contract
// component of the asset it credits before its price is taken: F1 there
// keeps the clerk on the price, F9 (here with nothing named) lets it go;
// without fixed assets it is never asked.
TEST_F(LinePrice, ACreditedAssetNamesItsComponentBeforeThePriceIsTaken) {
    const struct {
        int fixed_assets;
        const char* keys;
        int entries;
    } cases[] = {
        {-1, "F9\nF1\nF9\nF9\n", 2},
        {0, "F9\n", 0},
    };
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&] {
                setapp("op", "order_entry", 1);
                price_pass p(OPMODE_DIRECT | OPMODE_CREDIT);
                p.prices(20, 20, 0, 2);
                p.work.display_off = 0;
                p.product.kind = LINE_KIND_PRODUCT;
                line_run().fixed_assets = c.fixed_assets;
                EXPECT_EQ(opdet_details_page2(p.context, p.work, p.product), STEP_NEXT);
            },
            c.keys);
        EXPECT_EQ(r.status, 0) << r.transcript;
        int entries = 0;
        for (size_t at = r.transcript.find("READ component_entry.contract_number"); at != std::string::npos;
             at = r.transcript.find("READ component_entry.contract_number", at + 1))
            ++entries;
        EXPECT_EQ(entries, c.entries) << r.transcript;
    }
}

// With surcharges, a percentage kind takes its percent of the net price,
// any other kind the figure itself; the assessable value adds it.
TEST_F(LinePrice, SurchargeByKindOfExciseCode) {
    const struct {
        char kind;
        double surcharge, assessable;
    } cases[] = {{'y', 10, 210}, {'n', 5, 205}};
    set_projects({"DA0690"});
    for (const auto& c : cases) {
        clear_table("ce/ceexcod.m");
        clear_table("ce/cesurch.m");
        const child_result r = in_process(
            [&] {
                see_projects();
                ceexcod_row row{};
                field_set(row.excise_code, "E1");
                ceexcod_x x{};
                x.sur_perc_ind[0] = c.kind;
                FXMarkColumns(191, -1);
                ASSERT_TRUE(FileWritex(191, 1, -1, &row, &x, 0, sizeof row, sizeof x));
                setapp("op", "order_entry", 1);
                price_pass p(ORDER_MODE);
                p.prices(200, 200, 0, 1);
                field_set(p.work.line_x.excise_code, "E1");
                p.work.display_off = 0;
                EXPECT_EQ(opdet_details_page2(p.context, p.work, p.product), STEP_NEXT);
                EXPECT_DOUBLE_EQ(p.work.line_x.surcharge_perc, 5);
                EXPECT_DOUBLE_EQ(p.work.line_x.surcharge, c.surcharge);
                EXPECT_DOUBLE_EQ(double(p.work.line_x.assessable_value), c.assessable);
            },
            "ENTER\n=5\nF9\n");
        EXPECT_EQ(r.status, 0) << c.kind << "\n" << r.transcript;
    }
    set_projects({});
}

// The tax routines read the quantity basis from the order's legal-paper
// row: the net price step sets it there for the quantity the line's tax is
// reckoned on (quotation basis for an order line, order basis for one
// despatched in part, invoice basis in direct entry).
TEST_F(LinePrice, TheOrdersQuantityBasisFollowsTheLine) {
    set_key("LEGALPAPER", "INVOICE");
    const struct {
        int mode;
        int partly;
        int basis;
    } cases[] = {{ORDER_MODE, 0, 2}, {ORDER_MODE, -1, 1}, {OPMODE_DIRECT | OPMODE_INVOICE, 0, 4}};
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&] {
                setapp("op", "order_entry", 1);
                price_pass p(c.mode);
                opheadl_row legal_header{};
                legal_header.qty_basis = 4 | 8;  // another basis, and a bit that is not the basis
                p.context.legal_header = &legal_header;
                p.product.partly_despatched = c.partly;
                p.prices(20, 18, -10, 2);
                p.work.display_off = 0;
                EXPECT_EQ(opdet_details_page2(p.context, p.work, p.product), STEP_NEXT);
                EXPECT_EQ(legal_header.qty_basis & 7, c.basis) << c.mode << " " << c.partly;
                EXPECT_EQ(legal_header.qty_basis & 8, 8);
            },
            "F9\nENTER\nENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    set_key("LEGALPAPER", nullptr);
}

// With Indian legal papers the assessed value follows the accepted price
// for the quantity of the line's tax: ordered in order entry, invoiced in
// direct entry.
TEST_F(LinePrice, IndianAssessedValueFollowsThePrice) {
    set_key("LEGALPAPER", "INDIA");
    const struct {
        int mode;
        double assessed;
    } cases[] = {{ORDER_MODE, 2 * 15}, {OPMODE_DIRECT | OPMODE_INVOICE, 3 * 15}};
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&] {
                setapp("op", "order_entry", 1);
                price_pass p(c.mode);
                p.prices(20, 18, -10, 2);
                p.work.line.despatched_qty = p.work.line.sell_despatched_qty = 3;
                p.work.display_off = 0;
                EXPECT_EQ(opdet_details_page2(p.context, p.work, p.product), STEP_NEXT);
                EXPECT_DOUBLE_EQ(p.work.line_x.assessed_value, c.assessed) << c.mode;
            },
            "=15\nF9\nENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    set_key("LEGALPAPER", nullptr);
}

// The VAT details beside a line open in their own application; on an
// Australian order they show the line's sales tax.
TEST_F(LinePrice, AustralianVatDetailsShowTheSalesTax) {
    for (const bool installed : {true, false}) {
        if (installed) set_projects({"DA0418"});
        else set_projects({});
        const child_result r = in_process(
            [&] {
                see_projects();
                setapp("op", "order_entry", 1);
                price_pass p(ORDER_MODE);
                p.context.show_vat = 1;
                p.prices(20, 18, -10, 2);
                p.work.display_off = 0;
                p.work.line.vat_rate = 10;
                p.work.line.vat_amount = 3.6;
                EXPECT_EQ(opdet_details_page2(p.context, p.work, p.product), STEP_NEXT);
            },
            "F9\nENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("FORM vat_details") != std::string::npos, true) << r.transcript;
        // Both show the rate to three places; the Australian display fills
        // only its own fields, never the legal-paper amounts.
        EXPECT_NE(r.transcript.find("vatpc = \"              10.000\""), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("icms_tax_amt = \"                0.00\"") == std::string::npos, installed)
            << r.transcript;
    }
    set_projects({});
}

// Where discount schemes are installed the list price entry hands the line
// to the schemes' service (F4 offered only with one), and the line takes
// the discount it leaves; without a service the typed discount stands.
int schemes_calls = 0;
int twenty_five_percent(order_entry_context&, line_entry_work& work, product_work&, int) {
    ++schemes_calls;
    field_set(work.discount_text, "25%");
    return 1;
}

TEST_F(LinePrice, DiscountSchemesTakeOverTheDiscount) {
    set_projects({"DA0514"});
    const struct {
        bool service;
        double discount;
        const char* legend;
    } cases[] = {{true, -25, "F4 Discounts"}, {false, -10, "F1 Back  F8 Calculate  F9 Accept"}};
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&] {
                schemes_calls = 0;
                see_projects();
                setapp("op", "order_entry", 1);
                opdet_set_discount_schemes(c.service ? twenty_five_percent : nullptr);
                price_pass p(ORDER_MODE);
                p.prices(20, 18, -10, 2);
                p.work.display_off = 0;
                EXPECT_EQ(opdet_price_entry(p.context, p.work, p.product), STEP_NEXT);
                EXPECT_DOUBLE_EQ(double(p.work.line.discount), c.discount);
                EXPECT_EQ(schemes_calls, c.service ? 1 : 0);
            },
            "F9\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find(c.legend), std::string::npos) << r.transcript;
    }
    set_projects({});
}

// A line in another unit than the product's settles its conversion, opens
// the unit screen and, with STPRODCONV YES, keeps the prices it had in its
// previous unit; an unknown unit is refused; back in the stock unit the
// unit screen closes.
TEST_F(LinePrice, ChangedUnitOfANewLine) {
    put_row("st/stunitd.m", [] {
        stunitd_row r{};
        field_set(r.unit_code, "BOX");
        field_set(r.no_of_decs, "0");
        return r;
    }());
    stunitc_row box{};
    field_pad(box.from_unit, sizeof box.from_unit, "BOX");
    field_pad(box.to_unit, sizeof box.to_unit, "EA");
    box.method = ' ';
    box.conv_factor = 12;
    box.conv_method[0] = '*';
    put_row("st/stunitc.m", box);
    set_key("STPRODCONV", "YES");
    const child_result r = in_process(
        [] {
            setapp("op", "order_entry", 1);
            price_pass p(ORDER_MODE);
            p.context.selling_units = 1;
            p.prices(2, 2, 0, 0);
            p.work.line.sell_list_price = 24;
            p.work.display_off = 0;
            field_set(p.work.line.unit, "BOX");
            field_set(p.work.qty_text, "3");
            EXPECT_EQ(opdet_check_line_unit(p.context, p.work, p.product, 0), 1);
            EXPECT_DOUBLE_EQ(double(p.work.line.unit_factor), 12);
            EXPECT_EQ(p.work.line.unit_operator[0], '*');
            EXPECT_EQ(std::string(rtrim(field_text(p.work.line.price_unit))), "BOX");
            EXPECT_DOUBLE_EQ(double(p.work.line.price_list_price), 24);  // the price it had per box
            EXPECT_EQ(p.work.unit_screen, 1);

            field_set(p.work.line.unit, "XX");
            EXPECT_EQ(opdet_check_line_unit(p.context, p.work, p.product, 0), 0);

            field_set(p.work.line.unit, "EA");
            p.work.line.unit_factor = 1;
            opdet_check_line_unit(p.context, p.work, p.product, 0);
            EXPECT_EQ(p.work.unit_screen, 0);
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM mult_unit_screen"), std::string::npos) << r.transcript;
    set_key("STPRODCONV", nullptr);
}

}  // namespace

// A price list names its currency on its header row, blank for the base
// currency. A line of an order in euros priced from a list kept in pounds
// is stated in euros at the order's rate, never charged the pound figure
// as euros; a list of the order's own currency gives its price as it is.
TEST_F(LinePrice, AListInTheBaseCurrencyIsConvertedForAForeignOrder) {
    set_key("BASECURR", "GBP");
    const struct {
        const char* list_currency;  // of list L1's header row; nullptr: no header row
        const char* order_currency;
        double list, net;
    } cases[] = {
        {nullptr, "EUR", 25, 25},    // 20.00 pounds at 1.25 euros the pound
        {"GBP", "EUR", 25, 25},
        {"EUR", "EUR", 20, 20},      // the euro list's own price
        {nullptr, "", 20, 20},       // an order in pounds
    };
    for (const auto& c : cases) {
        EXPECT_EQ(in_process([&] {
                      if (c.list_currency) {
                          oplist_row header = list_price("", 0);
                          field_pad(header.product, sizeof header.product, "");
                          std::memcpy(reinterpret_cast<char*>(&header) + 34, c.list_currency, 3);
                          put_row("op/oplist.m", header);
                      }
                      price_pass p(ORDER_MODE);
                      decimals_block decimals{};
                      decimals.value_dp = decimals.currency_dp = 2;
                      field_set(decimals.currency, c.order_currency);
                      order_currency rate{};
                      field_set(rate.code, c.order_currency);
                      field_set(rate.op, "/");
                      rate.rate = 1.25;
                      p.context.decimals = &decimals;
                      p.context.currency = &rate;
                      p.prices(0, 0, 0, 1);
                      p.work.line.ordered_qty = 0;
                      EXPECT_EQ(opdet_price_step(p.context, p.work, p.product), STEP_NEXT);
                      EXPECT_DOUBLE_EQ(double(p.work.line.price_list_price), c.list);
                      EXPECT_DOUBLE_EQ(double(p.work.line.price_net_price), c.net);
                      EXPECT_DOUBLE_EQ(double(p.work.line.list_price), c.list);
                  }).status,
                  0)
            << (c.list_currency ? c.list_currency : "no header") << " on " << c.order_currency;
    }
}
