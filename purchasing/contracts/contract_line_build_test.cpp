// New contract lines on a temporary company: the unit and price each takes
// from the supplier's product information, the supplier's price list or
// the product's cost; lines whose unit converts to the stock unit, through
// the detail under the script driver; and dates past the two-digit-year
// window kept through the detail.
#include "purchasing/contracts/contract_line_build.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/screens/testing/same_process.h"
#include "platform/screen/appctx.h"
#include "purchasing/contracts/contract_line_checks.h"
#include "purchasing/contracts/contract_line_entry.h"
#include "records/access/record_access.h"
#include "tables/common_browses.h"
#include "tables/prices.h"
#include "tables/purchasing_order_locations.h"
#include "tables/receipt_helpers.h"
#include "tables/stock.h"
#include "tables/units.h"

namespace {

using namespace common_test;
using namespace contract_test;

// The pointer is set once while the program loads, before a test runs. The tests here share this
// company, and two of them use its root folder for the small files that carry results out of a
// child process.
TempCompanyEnvironment* const company = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The code doubles as the description, and the decimals are given as the text the row stores.
void unit(const char* code, const char* decimals) {
    stunitd_row u{};
    field_set(u.unit_code, code);
    field_set(u.description, code);
    field_set(u.no_of_decs, decimals);
    put_row("st/stunitd.m", u);
}

// The factor is how many of the second unit make one of the first: BOX to EA at 12 means a box
// holds twelve.
void conversion(const char* from, const char* to, double factor) {
    stunitc_row c{};
    field_pad(c.from_unit, sizeof c.from_unit, from);
    field_pad(c.to_unit, sizeof c.to_unit, to);
    c.method = ' ';
    c.conv_factor = factor;
    c.conv_method[0] = '*';
    put_row("st/stunitc.m", c);
}

void product(const char* code, const char* purchase_unit, double standard_cost) {
    stock_row row{};
    // Warehouse and product are written as one string over the start of the row. The size 23 is 2
    // characters of warehouse, 20 of product and the terminating null, so the other fields are set
    // only afterwards.
    std::snprintf(reinterpret_cast<char*>(&row), 23, "%s%s", "01", code);
    field_set(row.description, std::string("Item ") + code);
    // The stock unit is EA for each product made here. An empty purchase unit therefore leaves a
    // new line in EA, and the standard cost counts per EA.
    field_set(row.unit_code, "EA");
    field_set(row.purchase_units, purchase_unit);
    field_set(row.number_of_dp, "0");
    row.standard_cost = standard_cost;
    put_row("st/stock.m", row);
}

// The header K1 (supplier SUP1) with a price list.
void header_price_list(const char* list) {
    // The header is read first and rewritten whole, so that only its price list changes. A failed
    // ASSERT leaves just this helper; the calling test goes on.
    contract_header h{};
    contract_header_terms t{};
    ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
    field_set(h.price_list, list);
    ASSERT_GE(contract_header_rewrite(3, h, t), 0);
}

// The system keys the tests set, given back as they were afterwards: the
// company is shared with the other line tests.
const char* const keys_set[] = {"NL_INSTAL",  "ST_INSTAL",  "POMULTUNIT", "STPRODCONV", "POCOSTTYPE",
                                 "STCOSTTYPE", "POPRICING",  "STVALDEC",   "PONLACC"};

// Each test starts from the same small set-up: three units, two conversions and the header K1,
// with no products, services or prices. A test adds the rows it needs itself.
class ContractLineBuild : public ::testing::Test {
protected:
    // The old key values, in the order of keys_set; TearDown pairs the two by position, so the
    // order must stay the same. The framework makes a new fixture for each test, so the list
    // starts empty.
    std::vector<std::string> kept;

    void TearDown() override {
        // This list has po/polocs.m besides the tables SetUp clears, because the nominal test puts
        // a location there.
        for (const char* t : {"st/stock.m", "st/stunitd.m", "st/stunitc.m", "po/posinf.m", "po/polist.m", "po/poserv.m",
                              "po/polocs.m"})
            clear_table(t);
        // Running to the size of kept restores only what was really saved. A key that read as
        // "<missing>" is given back as a null, since otherwise that marker text would become its
        // value.
        for (size_t i = 0; i < kept.size(); ++i)
            set_key(keys_set[i], kept[i] == "<missing>" ? nullptr : kept[i].c_str());
    }

    void SetUp() override {
        // The values must be read before the set_key calls below, or TearDown would give back the
        // test's own settings. PONLACC is kept too, although only the nominal test changes it.
        for (const char* k : keys_set) kept.push_back(key_value(k));
        // Here, as wherever this file changes the projects, see_projects follows set_projects.
        set_projects({"DA0534"});
        see_projects();
        clear_contracts();
        for (const char* t : {"st/stock.m", "st/stunitd.m", "st/stunitc.m", "po/posinf.m", "po/polist.m", "po/poserv.m"})
            clear_table(t);
        // With the nominal ledger off, a line's VAT account is not checked; the one case that
        // needs the check switches this key to YES.
        set_key("NL_INSTAL", "N");
        set_key("ST_INSTAL", "YES");
        set_key("POMULTUNIT", "MULTIPLE");
        set_key("STPRODCONV", "NO");
        set_key("POCOSTTYPE", "S");
        set_key("STCOSTTYPE", "S");
        // Supplier's pricing is the starting point; the first test switches this key to "P" for
        // its price-list cases.
        set_key("POPRICING", "S");
        set_key("STVALDEC", "2");
        unit("EA", "0");
        unit("BOX", "0");
        // Three decimals make a quantity of 5 thousands show as "5.000", while EA and BOX show
        // whole numbers.
        unit("TH", "3");
        conversion("BOX", "EA", 12);
        conversion("TH", "EA", 1000);
        // The header goes in after clear_contracts, which would otherwise remove it again.
        put_header("K1", 0, 0);
    }
};

// The defaults are what a caller gets when no complete result could be read back, so ok is false
// unless the child reported success.
struct built {
    bool ok = false;
    std::string unit;
    double factor = 0;
    char op = 0;
    double price = 0;
};

// A new line of K1 built in a child; what it came out as.
built build(char type, const char* product_code, bool contract_mode = true) {
    // What the child sets in its own memory does not reach the test, so it writes the built line
    // to this file and the test parses it.
    const std::string out = (company->root() / "built").string();
    // A file left by an earlier case must not be read as the result of this one.
    std::remove(out.c_str());
    in_process(
        [&] {
        // Mode and decimals are set inside the child, before anything is built, so they hold for
        // this one build and do not depend on an earlier test.
        contract_mode_set(contract_mode);
        contract_decimals_set(2, 2);
        contract_header h{};
        contract_header_terms t{};
        ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
        contract_line_place place;
        place.header = &h;
        place.header_terms = &t;
        place.number = 1;
        place.contract_mode = contract_mode;
        contract_line_entry_buffer entry;
        // Only a product has a warehouse. The unit, quantity and price texts stay empty, as for a
        // row without those columns, so unit and price must come from the defaults.
        entry.warehouse = type == 'P' ? "01" : "";
        entry.product = product_code;
        contract_line line{};
        contract_line_terms terms{};
        const bool ok = type == 'P' ? contract_line_new_product(place, entry, line, terms)
                                    : contract_line_new_service(place, entry, line, terms);
        FILE* f = std::fopen(out.c_str(), "w");
        // The fields are split by bars, as in 1|BOX|12.000000000|*|4.500000000. An operator that
        // was not set is written as '-', because a null character would end the text for the
        // reader.
        std::fprintf(f, "%d|%s|%.9f|%c|%.9f", ok ? 1 : 0, std::string(rtrim(field_text(line.unit_code))).c_str(),
                     line.unit_factor, line.unit_operator[0] ? line.unit_operator[0] : '-', line.price);
        std::fclose(f);
        },
        "ENTER\nENTER\n");
    built b;
    const std::string text = slurp(out);
    char unit_text[16] = {};
    int ok = 0;
    // The unit pattern needs at least one character. A refused line with a blank unit gives "0||",
    // so parsing stops after the first value, the count is not 5 and the result keeps its
    // defaults.
    if (std::sscanf(text.c_str(), "%d|%15[^|]|%lf|%c|%lf", &ok, unit_text, &b.factor, &b.op, &b.price) == 5) {
        b.ok = ok == 1;
        b.unit = unit_text;
    }
    return b;
}

TEST_F(ContractLineBuild, ANewLineTakesItsUnitAndPriceFromTheSupplierTheListOrTheProduct) {
    product("P1", "", 3.5);
    product("P2", "", 3.5);
    product("P3", "", 3.5);
    {
        // The supplier buys P1 in boxes at 4.5.
        posinf_row info{};
        // The key is 8 characters of supplier, 2 of warehouse and 20 of product, each filled with
        // blanks, so a short code like P1 still takes its full width.
        std::snprintf(info.supplier_key, sizeof info.supplier_key, "%-8s%-2s%-20s", "SUP1", "01", "P1");
        field_set(info.supplier_unit, "BOX");
        // This price is expected on the line unchanged: 4.5 per stock unit, although the line's
        // unit is BOX. It is not divided by twelve.
        info.last_price = 4.5;
        put_row("po/posinf.m", info);
        // His list L1 prices P2 at 24 a box.
        polist_row list{};
        // The key takes 8 + 3 + 20 + 2 = 33 characters and the null makes 34. The price and its
        // unit are set afterwards, so the null cannot overwrite them.
        std::snprintf(reinterpret_cast<char*>(&list), 34, "%-8s%-3s%-20s%-2s", "SUP1", "L1", "P2", "  ");
        // A list price counts per its own price unit, so 24 a box of twelve must arrive on the
        // line as 24 / 12 = 2 per stock unit.
        list.price = 24;
        field_set(list.price_unit, "BOX");
        put_row("po/polist.m", list);
    }
    // Each case differs from a neighbour in one setting or one product, so a failure points to the
    // rule that broke. P3 has no list row and falls back to its standard cost, and P2 does the
    // same when the list is not used.
    struct {
        const char* name;
        const char* pricing;
        const char* list;
        const char* product;
        bool contract_mode;
        built expect;
    } cases[] = {
        {"the supplier's unit and price", "S", "", "P1", true, {true, "BOX", 12, '*', 4.5}},
        {"the supplier's unit, no price on a schedule", "S", "", "P1", false, {true, "BOX", 12, '*', -1}},
        {"the list's unit, its price per stock unit", "P", "L1", "P2", true, {true, "BOX", 12, '*', 2}},
        {"no list row: the standard cost", "P", "L1", "P3", true, {true, "EA", 1, '*', 3.5}},
        {"price-list pricing without a list: the standard cost", "P", "", "P2", true, {true, "EA", 1, '*', 3.5}},
        {"supplier's pricing ignores the list", "S", "L1", "P2", true, {true, "EA", 1, '*', 3.5}},
    };
    for (const auto& c : cases) {
        // The key and the header's list are changed before build, because the child reads both
        // afresh from the company.
        set_key("POPRICING", c.pricing);
        header_price_list(c.list);
        const built b = build('P', c.product, c.contract_mode);
        EXPECT_EQ(b.ok, c.expect.ok) << c.name;
        EXPECT_EQ(b.unit, c.expect.unit) << c.name;
        EXPECT_DOUBLE_EQ(b.factor, c.expect.factor) << c.name;
        EXPECT_EQ(b.op, c.expect.op) << c.name;
        EXPECT_DOUBLE_EQ(b.price, c.expect.price) << c.name;
    }
}

TEST_F(ContractLineBuild, ServicesAndMissingItems) {
    poserv_row service{};
    field_set(service.service, "FIT");
    field_set(service.unit, "EA");
    put_row("po/poserv.m", service);
    const built fit = build('S', "FIT");
    EXPECT_TRUE(fit.ok);
    EXPECT_EQ(fit.unit, "EA");
    EXPECT_DOUBLE_EQ(fit.price, -1);  // a service has no price of its own
    // A refusal shows a message before it returns false; the ENTERs in the script that build
    // passes are there to close it.
    EXPECT_FALSE(build('S', "NOSUCH").ok);
    EXPECT_FALSE(build('P', "NOSUCH").ok);
}

// Through the list and its detail: the typed line unit's price comes back
// otherwise per stock unit, and what is stored is per stock unit.
TEST_F(ContractLineBuild, APriceOfSevenPerThousandComesBackAsTenAndIsStoredPerStockUnit) {
    // TH as the purchase unit puts the new line in thousands without a unit being typed, and the
    // zero cost keeps a looked-up price from mattering.
    product("P1", "TH", 0);
    struct {
        const char* name;
        const char* answer;  // to "stock_price_change"
        bool stored;
    } cases[] = {
        {"the adjusted price taken", "F9\n", true},
        {"the adjusted price refused", "F1\nF1\n", false},
    };
    for (const auto& c : cases) {
        // Both cases start without lines, so the line is number 1 each time and the refused case
        // cannot find the line the first one stored.
        clear_contracts();
        put_header("K1", 0, 0);
        // The script types a quantity of 5 and a price of 7, then F9 to accept. That brings up the
        // question: 7 / 1000 = 0.007 per stock unit rounds to 0.01 at two decimals, which is 10
        // per thousand. The last F1 leaves the list.
        const child_result r = in_process(
            [] {
                setapp("pq", "schedule_entry", 10);
                contract_mode_set(true);
                contract_decimals_set(2, 2);
                contract_header h{};
                contract_header_terms t{};
                ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
                contract_lines_entry("contract_lines", "contract_lines_2", h, false, false, "clerk", t);
            },
            // Past the warehouse, product and three analysis codes (the
            // unit is only chosen with F3 under multiple units).
            std::string("=01\nTAB\n=P1\nF9\nTAB\nTAB\nTAB\nTAB\nTAB\n=5\nTAB\nTAB\n=7\nF9\n") + c.answer + "F1\n");
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        EXPECT_TRUE(has(r.transcript, "Per stock unit this price comes back as 10")) << c.name << "\n" << r.transcript;
        // The key line names the price that F9 takes.
        EXPECT_TRUE(has(r.transcript, "F1 Change the price  F9 Take 10")) << c.name << "\n" << r.transcript;
        contract_line l{};
        char key[RECORD_KEY_MAX + 1] = {};
        // The key is copied into a buffer of its own, because the string that contract_line_key
        // returns is gone at the end of the statement.
        std::snprintf(key, sizeof key, "%s", contract_line_key("K1", nullptr, 1).c_str());
        const bool found = ARead(FileOpen(POSCHEDD_FILE, 3), DBI_EQUAL, key, 1, 0, &l, sizeof l) >= 0;
        EXPECT_EQ(found, c.stored) << c.name << r.transcript;
        // The refused case ends here: no line on file is its whole result, and there are no fields
        // to compare.
        if (!found) continue;
        // The list shows the saved line in its own unit again.
        EXPECT_TRUE(has(r.transcript, "\"5.000\"")) << r.transcript;
        EXPECT_EQ(std::string(rtrim(field_text(l.unit_code))), "TH");
        EXPECT_EQ(l.unit_operator[0], '*');
        EXPECT_DOUBLE_EQ(l.unit_factor, 1000);
        // 5 thousands are stored as 5 x 1000 = 5000 in the stock unit.
        EXPECT_DOUBLE_EQ(l.max_qty, 5000);
        EXPECT_DOUBLE_EQ(l.price, 0.01);
        // The value follows the adjusted price, 5000 x 0.01 = 50, and not the typed 5 x 7 = 35.
        EXPECT_DOUBLE_EQ(contract_line_value(l), 50);
    }
}

TEST_F(ContractLineBuild, QuantitiesAndPricesBetweenTheLineUnitAndTheStockUnit) {
    contract_decimals_set(2, 2);
    // Quantity and price move in opposite directions, so their product stays the same: 60 x 2.5
    // and 5 x 30 are both 150. With '/' and 2 the sides swap: 3 at 4 becomes 6 at 2. The row with
    // factor 0 must pass through untouched, as there is nothing to divide by.
    struct {
        const char* name;
        char op;
        double factor;
        char decimals;
        double stored_qty, stored_price;
        double shown_qty, shown_price;
    } cases[] = {
        {"boxes of twelve", '*', 12, '0', 60, 2.5, 5, 30},
        {"thousands", '*', 1000, '3', 5000, 0.01, 5, 10},
        {"an old row without a conversion", '\0', 0, '0', 7, 3, 7, 3},
        {"halves", '/', 2, '0', 3, 4, 6, 2},
    };
    for (const auto& c : cases) {
        contract_line l{};
        l.unit_operator[0] = c.op;
        l.unit_factor = c.factor;
        l.unit_qty_decimals[0] = c.decimals;
        l.max_qty = c.stored_qty;
        l.price = c.stored_price;
        // One quantity alone, as the browses show it, comes out the same.
        EXPECT_DOUBLE_EQ(contract_line_qty_in_unit(l, c.stored_qty), c.shown_qty) << c.name;
        contract_line_to_line_unit(l);
        EXPECT_DOUBLE_EQ(l.max_qty, c.shown_qty) << c.name;
        EXPECT_DOUBLE_EQ(l.price, c.shown_price) << c.name;
        // Storing back must give exactly the figures it began with, so that opening and accepting
        // a detail does not shift a line. The figures are chosen so that no rounding loses
        // anything.
        contract_line_to_stock_unit(l);
        EXPECT_DOUBLE_EQ(l.max_qty, c.stored_qty) << c.name;
        EXPECT_DOUBLE_EQ(l.price, c.stored_price) << c.name;
    }
    // -1 means no price and is not an amount. Converted like one it would become -1 / 12, about
    // -0.08, and no longer be recognised.
    contract_line none{};
    none.unit_operator[0] = '*';
    none.unit_factor = 12;
    none.price = -1;
    contract_line_to_stock_unit(none);
    EXPECT_DOUBLE_EQ(none.price, -1);
}

TEST_F(ContractLineBuild, APriceCarriedToAnotherUnit) {
    contract_decimals_set(2, 2);
    contract_line each{};
    each.unit_operator[0] = '*';
    each.unit_factor = 1;
    contract_line box = each;
    box.unit_factor = 12;
    contract_line thousand = each;
    thousand.unit_factor = 1000;
    EXPECT_DOUBLE_EQ(contract_line_price_reunit(each, box, 2.5), 30);
    EXPECT_DOUBLE_EQ(contract_line_price_reunit(box, each, 30), 2.5);
    // The price passes through the stock unit and is rounded there: 7 / 12 = 0.5833 becomes 0.58,
    // and 0.58 x 1000 = 580 rather than 583.33.
    EXPECT_DOUBLE_EQ(contract_line_price_reunit(box, thousand, 7), 580);  // 0.58 each
    // Even between equal units the price is not simply handed back: 0.007 becomes 0.01 per stock
    // unit, and so 10 per thousand.
    EXPECT_DOUBLE_EQ(contract_line_price_reunit(thousand, thousand, 7), 10);
}

// A new line's product that gives way to its successor on the detail: the
// line takes the successor's unit and category as a line typed for it
// would, keeps what was typed per stock unit, and looks a price up only
// when it has none.
TEST_F(ContractLineBuild, ASuccessorTakenOnTheDetailBringsItsOwnDefaults) {
    product("P1", "", 3.5);
    product("P2", "BOX", 2);
    {
        stock_row row{};
        std::snprintf(reinterpret_cast<char*>(&row), 23, "%s%s", "01", "P1");
        field_set(row.description, "Item P1");
        field_set(row.unit_code, "EA");
        field_set(row.number_of_dp, "0");
        row.standard_cost = 3.5;
        // The old product has category C1 and the successor C2, so the category on the stored line
        // shows whose defaults it took.
        field_set(row.purch_cat, "C1");
        field_set(row.sales_cat, "C1");
        // The successor is named by its warehouse and product. The warehouse is copied as exactly
        // two characters, without a terminating null.
        std::memcpy(row.super_ware, "01", 2);
        field_set(row.super_prod, "P2");
        put_row("st/stock.m", row);
        stock_row next{};
        std::snprintf(reinterpret_cast<char*>(&next), 23, "%s%s", "01", "P2");
        field_set(next.description, "Item P2");
        field_set(next.unit_code, "EA");
        // The successor is bought in boxes while the old product has only its stock unit, so
        // taking it also changes the line's unit.
        field_set(next.purchase_units, "BOX");
        field_set(next.number_of_dp, "0");
        next.standard_cost = 2;
        field_set(next.purch_cat, "C2");
        field_set(next.sales_cat, "C2");
        put_row("st/stock.m", next);
    }
    // Shown prices are per box and stored ones per EA: 3.5 x 12 = 42, 4 x 12 = 48 and, from the
    // successor's own cost, 2 x 12 = 24.
    struct {
        const char* name;
        const char* price;  // typed over the looked-up price; null: left
        const char* shown;  // the price the detail shows for the successor
        double stored_price;
    } cases[] = {
        {"the old product's price kept", nullptr, "\"42.0\"", 3.5},
        {"a typed price kept per stock unit", "4", "\"48.0\"", 4},
        {"no price: the successor's cost", "", "\"24.0\"", 2},
    };
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", 0, 0);
        std::string script = "=01\nTAB\n=P1\nF9\nTAB\nTAB\nTAB\nTAB\nTAB\n=24\n";
        // A null types nothing and leaves the looked-up 3.5. An empty text still sends "=", which
        // clears the price field, so the line has no price when the successor is taken.
        if (c.price) script += std::string("TAB\nTAB\n=") + c.price + "\n";
        // F9 meets the successor: take it, read the warning, accept.
        script += "F9\nF9\nENTER\nF9\nF1\n";
        const child_result r = in_process(
            [] {
                setapp("pq", "schedule_entry", 10);
                contract_mode_set(true);
                contract_decimals_set(2, 2);
                contract_header h{};
                contract_header_terms t{};
                ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
                contract_lines_entry("contract_lines", "contract_lines_2", h, false, false, "clerk", t);
            },
            script);
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        EXPECT_TRUE(has(r.transcript, "Product 01P1 is superseded by 01P2")) << c.name << "\n" << r.transcript;
        EXPECT_TRUE(has(r.transcript, "POPUP supersede_warn")) << c.name << "\n" << r.transcript;
        // The warning stands over the line as it now is: the successor in
        // its own unit.
        const size_t warned = r.transcript.find("POPUP supersede_warn");
        // The form appears in the transcript many times. Searching backwards from the warning
        // finds its last showing before it, which must already hold the successor's values.
        const size_t shown = r.transcript.rfind("FORM contract_line_entry", warned);
        ASSERT_NE(shown, std::string::npos) << r.transcript;
        const std::string screen = r.transcript.substr(shown, warned - shown);
        EXPECT_TRUE(has(screen, "unit_code = \"BOX\"")) << c.name << "\n" << screen;
        // 24 was typed while the line was still in EA; in boxes of twelve that is 2.
        EXPECT_TRUE(has(screen, "max_qty = \"2\"")) << c.name << "\n" << screen;
        EXPECT_TRUE(has(screen, std::string("price = ") + c.shown)) << c.name << "\n" << screen;
        contract_line l{};
        contract_line_terms t{};
        ASSERT_TRUE(contract_line_read(FileOpen(POSCHEDD_FILE, 3), contract_line_key("K1", nullptr, 1).c_str(), &l, &t))
            << c.name << r.transcript;
        EXPECT_EQ(std::string(rtrim(field_text(l.product))), "P2") << c.name;
        EXPECT_EQ(std::string(rtrim(field_text(l.unit_code))), "BOX") << c.name;
        EXPECT_DOUBLE_EQ(l.unit_factor, 12) << c.name;
        EXPECT_EQ(std::string(rtrim(field_text(l.nominal_category))), "C2") << c.name;
        EXPECT_DOUBLE_EQ(l.max_qty, 24) << c.name;  // two boxes
        EXPECT_DOUBLE_EQ(l.price, c.stored_price) << c.name;
    }
}

// A successor kept in a unit of other decimals than the product it
// replaces: the quantities and the price stand in the successor's
// decimals, so accepting the line as shown is not refused on its fields.
TEST_F(ContractLineBuild, ASuccessorInAUnitOfOtherDecimalsShowsItsQuantitiesSo) {
    // KG is the successor's stock unit and has no conversion to EA, so the typed 24 stays 24 and
    // only its decimals change.
    unit("KG", "3");
    {
        stock_row row{};
        std::snprintf(reinterpret_cast<char*>(&row), 23, "%s%s", "01", "P1");
        field_set(row.description, "Item P1");
        field_set(row.unit_code, "EA");
        field_set(row.number_of_dp, "0");
        row.standard_cost = 3.5;
        std::memcpy(row.super_ware, "01", 2);
        field_set(row.super_prod, "P3");
        put_row("st/stock.m", row);
        stock_row next{};
        std::snprintf(reinterpret_cast<char*>(&next), 23, "%s%s", "01", "P3");
        field_set(next.description, "Item P3");
        field_set(next.unit_code, "KG");
        field_set(next.number_of_dp, "3");
        next.standard_cost = 2;
        put_row("st/stock.m", next);
    }
    // F9 meets the successor: take it, read the warning, accept as shown.
    const std::string script = "=01\nTAB\n=P1\nF9\nTAB\nTAB\nTAB\nTAB\nTAB\n=24\nF9\nF9\nENTER\nF9\nF1\n";
    const child_result r = in_process(
        [] {
            setapp("pq", "schedule_entry", 10);
            contract_mode_set(true);
            contract_decimals_set(2, 2);
            contract_header h{};
            contract_header_terms t{};
            ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
            contract_lines_entry("contract_lines", "contract_lines_2", h, false, false, "clerk", t);
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t warned = r.transcript.find("POPUP supersede_warn");
    // This check comes before the backward search, since without the warning there is no position
    // to search from.
    ASSERT_NE(warned, std::string::npos) << r.transcript;
    const size_t shown = r.transcript.rfind("FORM contract_line_entry", warned);
    ASSERT_NE(shown, std::string::npos) << r.transcript;
    const std::string screen = r.transcript.substr(shown, warned - shown);
    EXPECT_TRUE(has(screen, "unit_code = \"KG\"")) << screen;
    EXPECT_TRUE(has(screen, "max_qty = \"24.000\"")) << screen;
    // The quantity the clerk never typed is checked as well: each quantity field must change to
    // three decimals, not only the filled one.
    EXPECT_TRUE(has(screen, "quantity = \"0.000\"")) << screen;
    contract_line l{};
    contract_line_terms t{};
    ASSERT_TRUE(contract_line_read(FileOpen(POSCHEDD_FILE, 3), contract_line_key("K1", nullptr, 1).c_str(), &l, &t))
        << r.transcript;
    // The stored line proves that the last F9 was accepted with the fields as shown; a refused
    // field would have left nothing under this key.
    EXPECT_EQ(std::string(rtrim(field_text(l.product))), "P3");
    EXPECT_DOUBLE_EQ(l.max_qty, 24);
}

// A line ending after 2069 shows a year the two-digit window would read a
// century early; accepting the detail unchanged keeps its dates.
TEST_F(ContractLineBuild, ALineEndingPastTheTwoDigitWindowKeepsItsCentury) {
    product("P1", "", 1);
    // Shown with two digits the year is 75, which the window reads as 1975, long before the line's
    // start.
    const long end = daynum(2075, 12, 31);
    put_line("K1", {1, 'P', "P1", 10, 2, 0, 0, 'N', today() - 5, end});
    // The first F9 opens the stored line, the second accepts it with nothing typed, and F1 leaves
    // the list.
    const child_result r = in_process(
        [] {
            setapp("pq", "schedule_entry", 10);
            contract_mode_set(true);
            contract_decimals_set(2, 2);
            contract_header h{};
            contract_header_terms t{};
            ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
            contract_lines_entry("contract_lines", "contract_lines_2", h, false, false, "clerk", t);
        },
        "F9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // An end date read back as 1975 would fall before the start date, so this message would show
    // that the century was lost.
    EXPECT_FALSE(has(r.transcript, "POPUP invalid_end_date")) << r.transcript;
    contract_line l{};
    contract_line_terms t{};
    ASSERT_TRUE(contract_line_read(FileOpen(POSCHEDD_FILE, 3), contract_line_key("K1", nullptr, 1).c_str(), &l, &t));
    // The dates are compared as day numbers, which carry the full year; the text form appears only
    // in a failure.
    EXPECT_EQ(t.line_end_date, end) << datconv4(t.line_end_date) << "\n" << r.transcript;
    EXPECT_EQ(t.line_start_date, today() - 5);
}

// The coding a line starts its detail with: the default account, under
// DA0361 with the nominal prefix of the header's location on a new line
// only; a line of VAT type V whose VAT code has no account is marked.
TEST_F(ContractLineBuild, TheNominalSetUpTakesTheLocationsPrefixOnANewLine) {
    product("P1", "", 1);
    poserv_row service{};
    field_set(service.service, "FIT");
    field_set(service.unit, "EA");
    service.vat_ind = 'V';
    put_row("po/poserv.m", service);
    // SetUp does not clear the locations, so the test does it here to be sure that NORTH is the
    // only one.
    clear_table("po/polocs.m");
    polocs_row location{};
    field_set(location.location_code, "NORTH");
    // The cost centre is the prefix: 77 takes the place of the first two characters of the default
    // account 5000, which gives 7700.
    field_set(location.cost_centre, "77");
    put_row("po/polocs.m", location);
    set_key("PONLACC", "5000");
    struct {
        const char* name;
        bool da0361;
        bool existing;
        char type;
        const char* nl;
        const char* account;
        bool error;
    } cases[] = {
        {"a new line under DA0361", true, false, 'P', "N", "7700", false},
        {"an existing line keeps its account", true, true, 'P', "N", "5000", false},
        {"without DA0361", false, false, 'P', "N", "5000", false},
        {"a VAT-type V service without a VAT account", false, false, 'S', "YES", "5000", true},
    };
    for (const auto& c : cases) {
        // The projects are set in the test's own process before the child starts, so the child
        // sees the choice for its case.
        if (c.da0361)
            set_projects({"DA0534", "DA0361"});
        else
            set_projects({"DA0534"});
        see_projects();
        set_key("NL_INSTAL", c.nl);
        const std::string out = (company->root() / "coding").string();
        std::remove(out.c_str());
        const child_result r = in_process(
            [&] {
                setapp("pq", "schedule_entry", 10);
                contract_header h{};
                contract_header_terms t{};
                ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
                // The location is set only on the terms in memory; the header on file stays as it
                // was, and the set-up is handed these terms directly.
                field_set(t.location, "NORTH");
                contract_line line{};
                // The key is copied over the start of the line record, so the fields are set after
                // it.
                std::memcpy(&line, contract_line_key("K1", nullptr, 1).data(), CONTRACT_LINE_KEY);
                line.line_type[0] = c.type;
                field_set(line.warehouse, c.type == 'P' ? "01" : "  ");
                field_set(line.product, c.type == 'P' ? "P1" : "FIT");
                contract_line_coding coding;
                // The set-up is expected to return true in the VAT case too: an unusable VAT
                // account is marked in the coding, and false is left for an item that is gone.
                EXPECT_TRUE(contract_line_nominal_setup(h, t, line, c.existing, coding)) << c.name;
                FILE* f = std::fopen(out.c_str(), "w");
                std::fprintf(f, "%s|%d|%s", std::string(rtrim(coding.account)).c_str(), coding.error ? 1 : 0,
                             coding.vat_type);
                std::fclose(f);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        // The VAT type is compared as well: G for a product, and for the service the V from its
        // own record.
        EXPECT_EQ(slurp(out), std::string(c.account) + "|" + (c.error ? "1" : "0") + "|" + (c.type == 'P' ? "G" : "V"))
            << c.name << r.transcript;
        // The message must appear in the marked case and in no other.
        EXPECT_EQ(has(r.transcript, "POPUP inv_vat_gl_code"), c.error) << c.name << r.transcript;
    }
    // The projects are not among the kept keys, so TearDown does not put them back; DA0361 must
    // not stay on for the tests that follow.
    set_projects({"DA0534"});
    see_projects();
}

}  // namespace
