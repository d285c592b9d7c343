// Quantities entered in another unit on a temporary company: the buying,
// selling and line-unit pop-ups and the three-unit screen driven through
// the screen driver, and the lookups of unit decimals, order unit
// conversions and pack multiples.
#include "common/screens/testing/same_process.h"
#include "common/stock/unit_entry/unit_entry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "tables/stock.h"
#include "tables/stock_unit_conversions.h"
#include "tables/units.h"

namespace {

using common_test::in_process;

const auto* env = temp_company();

stock_row product(const char* buying_unit, double buying_factor, const char* selling_unit, double selling_factor) {
    stock_row s{};
    std::memcpy(s.warehouse, "01", 2);
    std::snprintf(s.product, sizeof s.product, "WID'GET");
    std::snprintf(s.unit_code, sizeof s.unit_code, "EACH");
    std::snprintf(s.purchase_units, sizeof s.purchase_units, "%s", buying_unit);
    s.purchase_factor = buying_factor;
    std::snprintf(s.selling_units, sizeof s.selling_units, "%s", selling_unit);
    s.selling_factor = selling_factor;
    return s;
}

void put_unit(const char* code, const char* decimals) {
    stunitd_row u{};
    std::snprintf(u.unit_code, sizeof u.unit_code, "%s", code);
    std::snprintf(u.no_of_decs, sizeof u.no_of_decs, "%s", decimals);
    common_test::put_row("st/stunitd.m", u);
}

// The product's own conversion: one from is factor to (operator op).
void put_product_conversion(const char* from, const char* to, char op, double factor) {
    stunitp_row c{};
    std::snprintf(c.stock_key, sizeof c.stock_key + 1, "%-2.2s%-20.20s", "01", "WID'GET");
    std::snprintf(c.from_unit, sizeof c.from_unit + 1, "%-6.6s", from);
    std::snprintf(c.to_unit, sizeof c.to_unit + 1, "%-6.6s", to);
    c.alt_group[0] = ' ';
    c.conv_operator[0] = op;
    c.factor = factor;
    common_test::put_row("st/stunitp.m", c);
}

struct UnitEntry : ::testing::Test {
    static void SetUpTestSuite() {
        put_unit("EACH", "0");
        put_unit("BOX", "2");
        put_unit("PCE", "0");
        put_product_conversion("BOX", "PCE", '*', 12);
    }
};

// A run of a pop-up: the quantity the caller holds afterwards, the text
// handed back and the transcript.
struct popup_run {
    double qty;
    std::string text;
    std::string transcript;
};

template <class F>
popup_run run_popup(const std::string& script, double start, F call) {
    const auto result_file = temp_company()->root() / "popup_result";
    std::filesystem::remove(result_file);
    const auto r = in_process([&] {
        double q = start;
        const std::string text = call(&q);
        std::ofstream(result_file) << encnum(q, 9) << "\n" << text << "\n";
    }, script);
    EXPECT_EQ(r.status, 0) << script << r.transcript;
    popup_run out{-1, "", r.transcript};
    std::ifstream in(result_file);
    std::string qty;
    if (std::getline(in, qty) && std::getline(in, out.text)) out.qty = std::stod(qty);
    return out;
}

TEST_F(UnitEntry, BuyingUnitsProposeAndRoundUp) {
    struct {
        const char* name;
        const char* unit;
        double factor;
        int decimals;
        const char* script;
        double expected;
        const char* proposed;
    } cases[] = {
        {"one decimal", "DOZ", 12, 1, "=30\nF9\n", 2.5, "24.0\""},
        {"whole units", "DOZ", 12, 0, "=30\nF9\n", 3, "24\""},
        {"no buying unit", "", 12, 0, "=7\nF9\n", 7, "2\""},
        {"zero factor", "DOZ", 0, 0, "=7\nF9\n", 7, "2\""},
        {"F8 then F1", "DOZ", 12, 0, "=36\nF8\nF1\n", 3, "24\""},
        {"bad then good", "DOZ", 12, 0, "=-5\nF9\nENTER\n=12\nF9\n", 1, "24\""},
        {"left at once", "DOZ", 12, 0, "F1\n", 2, "24\""},
    };
    for (const auto& c : cases) {
        const popup_run r = run_popup(c.script, 2, [&c](double* q) {
            po_purchase_units(product(c.unit, c.factor, "", 0), q, c.decimals);
            return std::string();
        });
        EXPECT_DOUBLE_EQ(r.qty, c.expected) << c.name << r.transcript;
        EXPECT_NE(r.transcript.find(std::string("READ unit_details.pur_qty = \"") + c.proposed), std::string::npos)
            << c.name << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP bad_quantity") != std::string::npos, std::string(c.name) == "bad then good")
            << c.name << r.transcript;
    }
}

TEST_F(UnitEntry, SellingUnitsRoundUpBothWays) {
    // 1 stock unit is 3.333 selling units of 0.3: proposed 3.4; 3.3 selling
    // units are 0.99 stock units, taken as 1.0.
    const popup_run r = run_popup("=3.3\nF9\n", 1, [](double* q) {
        sell_units_entry(product("", 0, "PACK", 0.3), q, 1);
        return std::string();
    });
    EXPECT_DOUBLE_EQ(r.qty, 1.0) << r.transcript;
    EXPECT_NE(r.transcript.find("READ unit_details.sell_qty = \"3.4"), std::string::npos) << r.transcript;
    const popup_run plain = run_popup("=4\nF9\n", 1, [](double* q) {
        sell_units_entry(product("", 0, "", 0), q, 0);
        return std::string();
    });
    EXPECT_DOUBLE_EQ(plain.qty, 4) << plain.transcript;
    EXPECT_NE(plain.transcript.find("sell_unit = \"\""), std::string::npos) << plain.transcript;
}

TEST_F(UnitEntry, LineUnitQuantitiesMustBeWholeMultiples) {
    struct {
        const char* name;
        bool purchase;
        const char* script;
        double expected;
        const char* text;
        bool refused;
    } cases[] = {
        // A line of 1 dozen (12 stock units) in multiples of 6.
        {"po refused then taken", true, "=13\nF9\nENTER\n=18\nF9\n", 1.5, "1.50", true},
        {"po left", true, "=18\nF8\nF1\n", 1, "1.00", false},
        {"op taken", false, "=6\nF9\n", 0.5, "0.50", false},
        {"op not a number", false, "=-6\nF9\nENTER\nF1\n", 1, "1.00", false},
    };
    for (const auto& c : cases) {
        const popup_run r = run_popup(c.script, 1, [&c](double* q) {
            const stock_row s = product("", 0, "DOZ", 12);
            return std::string(c.purchase ? po_mult_units(s, q, 12, "*", 0, 2, 6)
                                          : mult_units_entry(s, q, "DOZ", 12, "*", 0, 2, 6));
        });
        EXPECT_DOUBLE_EQ(r.qty, c.expected) << c.name << r.transcript;
        EXPECT_EQ(std::string(rtrim(r.text)), c.text) << c.name;
        EXPECT_EQ(r.transcript.find("POPUP invalid_qty_conv") != std::string::npos, c.refused) << c.name << r.transcript;
        EXPECT_NE(r.transcript.find("READ unit_details.stock_qty = \"12"), std::string::npos) << c.name << r.transcript;
    }
}

TEST_F(UnitEntry, OrderUnitsOfferThePackMultiplesAround) {
    struct {
        const char* name;
        double pack;
        int stock_decimals;
        const char* script;
        double expected;  // selling quantity (= stock quantity here)
        bool choice;
        const char* shows;  // a part of the transcript
    } cases[] = {
        {"exact, pack 0", 0, 0, "=5\nF8\nF1\n", 5, false, "or_qty = \"5\"\n"},
        {"between, pack 0, upper", 0, 0, "=5.5\nF9\nF8\n", 6, true, "st_hi_qty = \"6\""},
        // The choice shows each unit's quantities in its own decimals.
        {"order unit, pack 6, lower", 6, 0, "=BOX\nTAB\n=1.25\nF9\nF4\n", 12, true,
         "lo_qty = \"1.00\"\n  hi_qty = \"1.50\"\n  units = \"BOX\"\n  st_lo_qty = \"12\""},
        {"order unit, pack 6, upper", 6, 0, "=BOX\nTAB\n=1.25\nF9\nF8\n", 18, true, "or_factor = \"12\""},
        {"order unit, pack 6, exact", 6, 0, "=BOX\nTAB\n=1.5\nF8\nF1\n", 18, false, "or_qty = \"1.50\""},
        {"order unit, neither", 6, 0, "=BOX\nTAB\n=1.25\nF9\nF1\n", 15, true, ""},
        {"stock mode", 0, 0, "F7\n=9\nF9\n", 9, false, "READ alt_unit_details.st_qty"},
        {"unknown unit", 0, 0, "=CRATE\nF9\nENTER\nF1\n", 3, false, ""},
        {"no conversion", 0, 0, "=EACH\nF9\nENTER\nF1\n", 3, false, ""},
    };
    for (const auto& c : cases) {
        // The starting cursor is on the order quantity; the cases typing a
        // unit go back to it first.
        std::string script = c.script;
        if (script[0] == '=' && !std::isdigit(static_cast<unsigned char>(script[1]))) script = "UP\n" + script;
        const popup_run r = run_popup(script, 3, [&c](double* q) {
            return std::string(alt_units_entry(product("", 0, "PCE", 1), q, "PCE", 1, "*", c.stock_decimals, 0,
                                               c.pack));
        });
        EXPECT_DOUBLE_EQ(r.qty, c.expected) << c.name << r.transcript;
        EXPECT_EQ(r.transcript.find("lo_qty = \"1") != std::string::npos ||
                      r.transcript.find("lo_qty = \"5") != std::string::npos,
                  c.choice)
            << c.name << r.transcript;
        EXPECT_NE(r.transcript.find(c.shows), std::string::npos) << c.name << r.transcript;
        const std::string name = c.name;
        EXPECT_EQ(r.transcript.find("POPUP invalid_unit") != std::string::npos, name == "unknown unit") << name;
        EXPECT_EQ(r.transcript.find("POPUP no_conv_details") != std::string::npos, name == "no conversion") << name;
    }
}

TEST_F(UnitEntry, AValueLineStartsOnABlankOrderUnit) {
    // Any order unit converts 1:1 into a line kept by value, in whole
    // packs of 1.
    const popup_run r = run_popup("=BOX\nTAB\n=2.5\nF9\nF8\n", 1, [](double* q) {
        return std::string(alt_units_entry(product("", 0, "*value", 0), q, "*value", 0, "", 2, 2, 6));
    });
    EXPECT_DOUBLE_EQ(r.qty, 3) << r.transcript;
    EXPECT_EQ(std::string(rtrim(r.text)), "3.00");
    EXPECT_NE(r.transcript.find("READ alt_unit_details.or_unit = \"\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("st_lo_qty = \"2.00\""), std::string::npos) << r.transcript;
}

TEST_F(UnitEntry, UnitDecimalsAndOrderUnitConversions) {
    const auto r = in_process([] {
        int d = -1;
        EXPECT_EQ(unit_code_decimals("BOX", &d), -1);
        EXPECT_EQ(d, 2);
        EXPECT_EQ(unit_code_decimals("CRATE", &d), 0);
        EXPECT_EQ(d, 2);
        const stock_row s = product("", 0, "EACH", 1);
        double f = 0;
        char op[2] = {};
        EXPECT_EQ(order_unit_conversion(s, "PCE", "BOX", &f, op), -1);
        EXPECT_EQ(f, 12);
        EXPECT_STREQ(op, "*");
        EXPECT_EQ(order_unit_conversion(s, "PCE", "CRATE", &f, op), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The selling unit itself (with or without its '*') and any unit of a
    // value line convert 1:1 even while the conversion tables cannot be
    // opened; another unit then finds no conversion.
    common_test::with_table_held("st/stunitp.m", [] {
        const auto held = in_process([] {
            const stock_row s = product("", 0, "EACH", 1);
            for (const auto& [sell, order] : {std::pair{"EACH", "EACH"}, std::pair{"*EACH", "EACH"},
                                              std::pair{"*value", "BOX"}}) {
                double f = 0;
                char op[2] = {};
                EXPECT_EQ(order_unit_conversion(s, sell, order, &f, op), -1) << sell << order;
                EXPECT_EQ(f, 1);
                EXPECT_STREQ(op, "*");
            }
            double f = 0;
            char op[2] = {};
            EXPECT_EQ(order_unit_conversion(s, "PCE", "BOX", &f, op), 0);
        });
        EXPECT_EQ(held.status, 0) << held.transcript;
    });
}

TEST(UnitLookups, PackMultiplesAndPowers) {
    struct {
        double qty;
        int decimals;
        double pack;
        double lower, upper;
    } cases[] = {
        {13, 0, 6, 12, 18},   {12, 0, 6, 12, 18}, {0.3, 2, 0.1, 0.3, 0.4}, {5, 0, 0, 5, 6},
        {2.3, 1, 0, 2.3, 2.4}, {2.35, 1, 0, 2.3, 2.4}, {7.9, 0, 0, 7, 8},   {3, -1, 0, 3, 4},
    };
    for (const auto& c : cases) {
        double lo = -1, hi = -1;
        qty_bracket_multiples(&lo, &hi, c.qty, c.decimals, c.pack);
        EXPECT_DOUBLE_EQ(lo, c.lower) << c.qty << "/" << c.pack;
        EXPECT_DOUBLE_EQ(hi, c.upper) << c.qty << "/" << c.pack;
    }
    EXPECT_EQ(power_of(10, 3), 1000);
    EXPECT_EQ(power_of(7, 0), 1);
    EXPECT_DOUBLE_EQ(power_of(10, -2), 0.01);
    EXPECT_EQ(power_of(0, -2), 0);  // nothing divided by zero
}

}  // namespace
