// Units and costs of a new purchase order line from its product, the
// supplier's product information and the contract line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/strings.h"
#include "purchasing/line_costs/line_costs.h"
#include "tables/prices.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/stock.h"
#include "tables/units.h"

namespace {

using namespace common_test;

// Kept for the effect of the call, which runs before the tests start; no test uses the pointer.
TempCompanyEnvironment* const company = temp_company();

// The product that the tests share. Values that could be mistaken for each other differ on
// purpose: three costs of 3, 2 and 4, categories S1 and P1, units EA and BOX. An expected value
// thus shows which field was picked.
stock_row shirt() {
    stock_row s{};
    stock_record_clear(s);
    stock_row_key_set(s, "01", "SHIRT");
    field_set(s.description, "Shirt");
    field_set(s.long_description, "A shirt of cotton");
    field_set(s.unit_code, "EA");
    field_set(s.purchase_units, "BOX");
    field_set(s.sales_cat, "S1");
    field_set(s.purch_cat, "P1");
    field_set(s.discount_code, "D1");
    s.current_cost = 3;
    s.expected_cost = 2;
    s.standard_cost = 4;
    return s;
}

void put_unit(const char* code, const char* decimals) {
    stunitd_row r{};
    field_set(r.unit_code, code);
    field_set(r.description, code);
    field_set(r.no_of_decs, decimals);
    put_row("st/stunitd.m", r);
}

// One from unit is factor to units: BOX, EA and 6 make a box of six.
void put_conversion(const char* from, const char* to, double factor) {
    stunitc_row r{};
    field_pad(r.from_unit, sizeof r.from_unit, from);
    field_pad(r.to_unit, sizeof r.to_unit, to);
    r.method = ' ';
    r.conv_factor = factor;
    r.conv_method[0] = '*';
    put_row("st/stunitc.m", r);
}

void put_supplier_price(const char* supplier, double price) {
    posinf_row r{};
    char key[40];
    // The same 30 character layout that poord_supplier_info_read builds for a product line.
    // Warehouse and product are those of shirt() and new_line(), so the row is found only for
    // them.
    std::snprintf(key, sizeof key, "%-8.8s%-2.2s%-20.20s", supplier, "01", "SHIRT");
    field_set(r.supplier_key, key);
    field_set(r.short_description, "Supplier shirt");
    field_set(r.long_description, "The supplier's own shirt");
    r.last_price = price;
    put_row("po/posinf.m", r);
}

// A blank currency makes the order one in the base currency, and poord_line_costs then ignores the
// rate.
pohead_row header(const char* supplier, const char* currency, double rate) {
    pohead_row h{};
    field_set(h.order_no, "L1");
    field_set(h.supplier_no, supplier);
    field_set(h.currency_code, currency);
    h.exchange_rate = rate;
    return h;
}

podet_row new_line(const pohead_row& head) {
    podet_row l{};
    std::memcpy(l.order_no, "L1           1", 14);
    // Type, warehouse and product are set after this call, so nothing it does to the line can undo
    // them.
    poord_line_init(l, head);
    field_set(l.line_type, "P");
    field_set(l.warehouse, "01");
    field_set(l.product, "SHIRT");
    return l;
}

// Gives each test the same start: emptied unit, conversion and supplier tables, two units without
// decimals and one conversion. Keys that aren't reset here, such as POMULTUNIT, POCOSTTYPE and
// STVALDEC, have to be set by each test whose result depends on them.
class LineSetup : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stunitd.m", "st/stunitc.m", "po/posinf.m"}) clear_table(t);
        put_unit("EA", "0");
        put_unit("BOX", "0");
        put_conversion("BOX", "EA", 6);
        // The keys a test sets stay in the company: each starts without them.
        for (const char* k : {"POPRICING", "POCOPYSI", "PONLCAT"}) set_key(k, nullptr);
    }
};

// Runs the same product through the three settings. Only MULTIPLE reads the conversion, so only
// there does BOX get its factor of 6.
TEST_F(LineSetup, UnitsOfTheLineByTheMultipleUnitSetting) {
    struct {
        const char* multi;
        const char* unit;
        double factor;
        bool multiple_form;
    } cases[] = {
        {"MULTIPLE", "BOX", 6, true},  // the purchase unit with its conversion
        {"BUY", "EA", 1, false},       // the stock unit, never looked up
        {"", "BOX", 1, false},         // the purchase unit, not looked up: 1:1
    };
    for (const auto& c : cases) {
        // A failed ASSERT_EQ returns from this lambda alone, which is why the status is checked
        // again after it, with the transcript as the message.
        const child_result r = in_process([&c] {
            set_key("POMULTUNIT", c.multi);
            // Must follow set_key, because the settings are read once and don't change with the
            // key afterwards.
            const po_line_settings s = poord_line_settings();
            const stock_row stock = shirt();
            podet_row l = new_line(header("SUP1", "", 1));
            // Starts as true, so the cases that expect false prove that the call wrote it.
            bool form = true;
            ASSERT_EQ(poord_line_units(l, nullptr, &stock, nullptr, true, nullptr, s, &form), 1);
            EXPECT_EQ(std::string(rtrim(field_text(l.unit_code))), c.unit) << c.multi;
            EXPECT_DOUBLE_EQ(l.unit_factor, c.factor) << c.multi;
            EXPECT_EQ(l.unit_operand[0], '*');
            EXPECT_EQ(form, c.multiple_form) << c.multi;
            EXPECT_EQ(std::string(rtrim(field_text(l.pricing_unit))), "EA");
            // Two of the line's unit in stock units.
            l.tran_order_qty = 2;
            poord_line_quantities(l);
            // Two boxes of 6 are 12 in stock units; in the two cases with factor 1 the quantity
            // stays 2.
            EXPECT_DOUBLE_EQ(l.qty_ordered, 2 * c.factor) << c.multi;
        });
        EXPECT_EQ(r.status, 0) << c.multi << r.transcript;
    }
}

// CRATE has no row among the units of the fixture, so unit_check can't settle it and the method
// returns 0. The ENTER is the input supplied for the message, whose text is then looked for in the
// transcript.
TEST_F(LineSetup, UnknownUnitIsRefusedUnderMultipleUnits) {
    const child_result r = in_process(
        [] {
            set_key("POMULTUNIT", "MULTIPLE");
            stock_row stock = shirt();
            field_set(stock.purchase_units, "CRATE");
            podet_row l = new_line(header("SUP1", "", 1));
            EXPECT_EQ(poord_line_units(l, nullptr, &stock, nullptr, true, nullptr, poord_line_settings(), nullptr), 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("missing_unit (\"CRATE\")"), std::string::npos) << r.transcript;
}

TEST_F(LineSetup, ServiceAndContractUnits) {
    // Default settings without a look at the system keys, so POMULTUNIT from another test plays no
    // part.
    const po_line_settings s{};
    podet_row service = new_line(header("SUP1", "", 1));
    field_set(service.line_type, "S");
    // A service passes no stock record; its unit comes from the argument alone and serves as both
    // order unit and pricing unit.
    ASSERT_EQ(poord_line_units(service, nullptr, nullptr, "HOUR", true, nullptr, s, nullptr), 1);
    EXPECT_EQ(std::string(rtrim(field_text(service.unit_code))), "HOUR");
    EXPECT_EQ(std::string(rtrim(field_text(service.pricing_unit))), "HOUR");

    po_contract_terms contract;
    contract.present = true;
    // CASE is neither in the units table nor on the product, so the code and the factor of 24 can
    // only have come from the contract.
    field_set(contract.unit, "CASE");
    contract.factor = 24;
    contract.op = '*';
    const stock_row stock = shirt();
    podet_row l = new_line(header("SUP1", "", 1));
    ASSERT_EQ(poord_line_units(l, nullptr, &stock, nullptr, true, &contract, s, nullptr), 1);
    EXPECT_EQ(std::string(rtrim(field_text(l.unit_code))), "CASE");
    EXPECT_DOUBLE_EQ(l.unit_factor, 24);
}

// Goes through the sources that apply without price lists or a contract. In USD at rate 2 the
// stock's cost of 3 is multiplied to 6 and divided back to 3, while the supplier's 5 stays 5 and
// gives 2.5 in base. Under BUY, 5 times a factor of 6 is 30.
TEST_F(LineSetup, CostsFromTheSupplierOrTheProduct) {
    struct {
        const char* multi;
        double supplier_price;  // 0: no supplier row
        double purchase_factor;
        const char* currency;
        double rate;
        double foreign;
        double base;
    } cases[] = {
        {"", 0, 0, "", 1, 3, 3},             // the current cost (POCOSTTYPE C)
        {"", 0, 0, "USD", 2, 6, 3},          // the base cost in the order's currency
        {"", 5, 0, "USD", 2, 5, 2.5},        // the supplier's price is the order's currency
        {"BUY", 5, 6, "", 1, 30, 30},        // the buying unit's factor
        {"BUY", 5, 0, "", 1, 5, 5},          // a factor of 0 keeps the price per stock unit
    };
    for (const auto& c : cases) {
        // SetUp runs once for the test and not for each case, so a supplier row from the case
        // before would otherwise still be found.
        clear_table("po/posinf.m");
        if (c.supplier_price) put_supplier_price("SUP1", c.supplier_price);
        const child_result r = in_process([&c] {
            set_key("POMULTUNIT", c.multi);
            set_key("POCOSTTYPE", "C");
            set_key("STVALDEC", "2");
            // Set in all cases, so those without a supplier row also show that the product's own
            // description stays when there is nothing to copy.
            set_key("POCOPYSI", "YES");
            const po_line_settings s = poord_line_settings();
            stock_row stock = shirt();
            stock.purchase_factor = c.purchase_factor;
            const pohead_row head = header("SUP1", c.currency, c.rate);
            podet_row l = new_line(head);
            ASSERT_EQ(poord_line_units(l, nullptr, &stock, nullptr, true, nullptr, s, nullptr), 1);
            po_supplier_info info;
            // No rate record is passed, so the conversions go through the header's exchange rate.
            ASSERT_EQ(poord_line_costs(l, nullptr, head, stock, s, nullptr, &info), 1);
            EXPECT_EQ(info.found, c.supplier_price != 0);
            EXPECT_DOUBLE_EQ(l.foreign_exp_cost, c.foreign) << c.multi << c.supplier_price << c.currency;
            EXPECT_DOUBLE_EQ(l.local_expect_cost, c.base) << c.multi << c.supplier_price << c.currency;
            EXPECT_DOUBLE_EQ(l.list_cost_stock_u, c.foreign);
            // There is no contract here, so this equality doesn't come from the uplift step, which
            // sets cost_price_u itself.
            EXPECT_DOUBLE_EQ(l.cost_price_u, l.tran_exp_fcost);
            EXPECT_EQ(std::string(rtrim(field_text(l.description))), c.supplier_price ? "Supplier shirt" : "Shirt");
            // PONLCAT was cleared by the fixture, and any value but NO takes the sales category.
            EXPECT_EQ(std::string(rtrim(field_text(l.nl_category))), "S1");
            EXPECT_EQ(std::string(rtrim(field_text(l.discount_code))), "D1");
            EXPECT_EQ(l.goods_vat_ind[0], 'G');
        });
        EXPECT_EQ(r.status, 0) << c.multi << c.supplier_price << c.currency << r.transcript;
    }
}

// The contract's price of 10 with 10 percent uplift gives 11. Had the supplier's 99 been taken,
// the result would be 108.9.
TEST_F(LineSetup, ContractLineTakesItsPriceDiscountToleranceAndUplift) {
    const child_result r = in_process([] {
        set_key("POMULTUNIT", "");
        set_key("STVALDEC", "2");
        set_key("PONLCAT", "NO");
        put_supplier_price("SUP1", 99);  // the contract wins over the supplier's price
        po_contract_terms contract;
        contract.present = true;
        contract.price = 10;
        contract.discount = 5;
        contract.percent = 10;
        // Only the first and last tolerance are filled, with different texts, so a mix-up of their
        // positions would show in the checks on ext below.
        std::snprintf(contract.tolerance[0], 31, "+5");
        std::snprintf(contract.tolerance[3], 31, "+10 -5");
        const stock_row stock = shirt();
        const pohead_row head = header("SUP1", "", 1);
        podet_row l = new_line(head);
        podet_x ext{};
        const po_line_settings s = poord_line_settings();
        ASSERT_EQ(poord_line_units(l, &ext, &stock, nullptr, true, &contract, s, nullptr), 1);
        ASSERT_EQ(poord_line_costs(l, &ext, head, stock, s, &contract, nullptr), 1);
        // Compared with a margin, since 1 + 10 / 100 has no exact binary value and the product
        // isn't rounded after the uplift.
        EXPECT_NEAR(l.foreign_exp_cost, 11, 1e-9);
        EXPECT_NEAR(l.local_expect_cost, 11, 1e-9);
        EXPECT_NEAR(l.tran_exp_fcost, 11, 1e-9);
        // The contract's 5 is stored negative on the line. The blank code checked next shows that
        // the product's D1 was removed.
        EXPECT_DOUBLE_EQ(l.discount_tran_u, -5);
        EXPECT_EQ(std::string(rtrim(field_text(l.discount_code))), "");
        EXPECT_EQ(std::string(rtrim(field_text(l.nl_category))), "P1");
        EXPECT_EQ(std::string(field_text(ext.delivery_qty_tol)), "+5");
        EXPECT_EQ(std::string(field_text(ext.invoice_value_tol)), "+10 -5");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// Checks both ways of calling the price lookup on the same line: first on a copy, then through
// poord_line_costs, which writes to the line.
TEST_F(LineSetup, PriceListsCostTheLineOrACopyOfIt) {
    for (const char* t : {"po/polist.m", "po/podscnt.m"}) clear_table(t);
    // One row has a blank supplier and one is for SUP1. SUP1 gets its own 7.5; SUP2 has no row and
    // falls back to the blank one at 8.
    for (const auto& [supplier, price] : {std::pair{"", 8.0}, {"SUP1", 7.5}}) {
        polist_row r{};
        field_pad(r.supplier, sizeof r.supplier, supplier);
        field_pad(r.list_code, sizeof r.list_code, "P1");
        field_pad(r.product, sizeof r.product, "SHIRT");
        r.price = price;
        put_row("po/polist.m", r);
    }
    const child_result r = in_process([] {
        set_key("POPRICING", "PRICE");
        set_key("POMULTUNIT", "");
        set_key("STVALDEC", "2");
        const po_line_settings s = poord_line_settings();
        ASSERT_TRUE(s.price_lists);
        const stock_row stock = shirt();
        for (const auto& [supplier, expected] : {std::pair{"SUP1", 7.5}, {"SUP2", 8.0}}) {
            pohead_row head = header(supplier, "", 1);
            field_set(head.price_list, "P1");
            field_set(head.order_date, "15/03/24");
            podet_row l = new_line(head);
            ASSERT_EQ(poord_line_units(l, nullptr, &stock, nullptr, true, nullptr, s, nullptr), 1);
            // The unit factor is 1 here, so ordered and stock quantity are the same 3.
            l.tran_order_qty = l.qty_ordered = 3;
            // A look at the price leaves the line as it was.
            const podet_row before = l;
            // The discount starts at 1 so that the expected 0 must have been written by the call.
            double cost = 0, discount = 1;
            int result = 0;
            ASSERT_EQ(poord_price_lookup(l, head, s, &stock, false, &cost, &result, &discount), 1);
            EXPECT_DOUBLE_EQ(cost, expected) << supplier;
            EXPECT_DOUBLE_EQ(discount, 0);
            // Comparing the bytes catches a change to any field of the line, not just the costs.
            EXPECT_EQ(std::memcmp(&before, &l, sizeof l), 0) << supplier;
            // Costing the line takes the list's price into it.
            ASSERT_EQ(poord_line_costs(l, nullptr, head, stock, s, nullptr, nullptr), 1);
            EXPECT_DOUBLE_EQ(l.foreign_exp_cost, expected) << supplier;
            EXPECT_DOUBLE_EQ(l.local_expect_cost, expected);
            EXPECT_DOUBLE_EQ(l.cost_price_u, expected);
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// The record's 1.25 and the header's 0.5 give different results, which shows the one used: 3 times
// 1.25 is 3.75, where the header's rate would give 1.5. Applying the record the other way brings
// 3.75 back to 3.
TEST_F(LineSetup, CostsThroughTheOrdersRateRecord) {
    const child_result r = in_process([] {
        set_key("POMULTUNIT", "");
        set_key("POCOSTTYPE", "C");
        set_key("STVALDEC", "2");
        rate_record rate{};
        field_set(rate.target, "EUR");
        field_set(rate.source, "GBP");
        rate.target_decimals = rate.source_decimals = 2;
        rate.rate = 1.25;
        field_set(rate.op, "*");
        const po_line_settings s = poord_line_settings();
        const stock_row stock = shirt();  // current cost 3 in the base currency
        const pohead_row head = header("SUP1", "EUR", 0.5);  // the record wins over the rate
        podet_row l = new_line(head);
        ASSERT_EQ(poord_line_units(l, nullptr, &stock, nullptr, true, nullptr, s, nullptr), 1);
        ASSERT_EQ(poord_line_costs(l, nullptr, head, stock, s, nullptr, nullptr, &rate), 1);
        EXPECT_DOUBLE_EQ(l.foreign_exp_cost, 3.75);
        EXPECT_DOUBLE_EQ(l.local_expect_cost, 3);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

}  // namespace
