// A row of the contract line list under the script driver on a temporary
// company: what F2 offers on a new row, what a row takes without stock
// control, the company stock is bought for, and numbers typed on the
// detail.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/stock.h"
#include "platform/screen/appctx.h"
#include "purchasing/contracts/contract_line_entry.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/purchasing_order_browses.h"
#include "tables/stock.h"
#include "tables/units.h"

namespace {

using namespace common_test;
using namespace contract_test;

TempCompanyEnvironment* const company = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string tabs(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "TAB\n";
    return out;
}

// The entries of the last choice list shown before the mark.
std::vector<std::string> choices_before(const std::string& transcript, const std::string& mark) {
    const size_t end = mark.empty() ? transcript.size() : transcript.find(mark);
    const size_t at = transcript.rfind("CHOOSE", end);
    std::vector<std::string> out;
    if (at == std::string::npos) return out;
    size_t line = transcript.find('\n', at);
    while (line != std::string::npos && line + 1 < transcript.size()) {
        const size_t next = transcript.find('\n', line + 1);
        std::string l = transcript.substr(line + 1, next == std::string::npos ? std::string::npos : next - line - 1);
        if (l.empty() || (l[0] != ' ' && l[0] != '>' && l[0] != '|')) break;
        std::string t(trim(l));
        if (!t.empty() && (t[0] == '>' || t[0] == '|')) t = std::string(trim(t.substr(1)));
        if (!t.empty()) out.push_back(t);
        line = next;
    }
    return out;
}

struct run_how {
    bool schedule = false;  // a product schedule, not a contract
    char complete = 'N';    // the contract's complete flag
};

child_result run_lines(const std::string& script, const run_how& how = {}) {
    return in_process(
        [how] {
            setapp("pq", "schedule_entry", 10);
            // The keys as this test set them, whatever ran before it.
            po_settings_forget();
            contract_mode_set(!how.schedule);
            contract_decimals_set(2, 2);
            contract_header h{};
            contract_header_terms t{};
            ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
            t.complete[0] = how.complete;
            contract_lines_entry(how.schedule ? "sched_lines" : "contract_lines", how.schedule ? "" : "contract_lines_2",
                                 h, false, false, "clerk", t);
        },
        script);
}

void put_stock(const char* product) {
    stock_row row{};
    stock_x x{};
    std::snprintf(reinterpret_cast<char*>(&row), 23, "%s%s", "01", product);
    field_set(row.description, std::string("Item ") + product);
    field_set(row.unit_code, "EACH");
    using_forget_kept();
    FileExtensionsForget();
    FXMarkColumns(STOCK_FILE, -1);
    ASSERT_GE(FileWritex(STOCK_FILE, 1, -1, &row, &x, 0, sizeof row, sizeof x), 0);
}

void put_standard_comment(const char* code, const char* text1, const char* text3) {
    pocomm_row c{};
    std::memset(&c, ' ', sizeof c);
    std::snprintf(c.comment, sizeof c.comment, "%-6.6s", code);
    char* base = reinterpret_cast<char*>(&c);
    std::memcpy(base + 40, text1, std::strlen(text1));
    std::memcpy(base + 40 + 42 * 2, text3, std::strlen(text3));
    put_row(path_of(24, "pocomm.m").c_str(), c);
}

void header_set(char kind, const char* pl_company) {
    contract_header h{};
    contract_header_terms t{};
    contract_header_read(3, "K1", 0, h, t);
    h.kind = kind;
    field_set(h.pl_company, pl_company);
    contract_header_rewrite(3, h, t);
}

// The lines of K1 as "number type warehouse product description".
std::vector<std::string> lines_of_k1() {
    std::vector<std::string> out;
    const int h = FileOpen(POSCHEDD_FILE, 3);
    for (int n = 1; n <= 20; ++n) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", contract_line_key("K1", nullptr, n).c_str());
        contract_line l{};
        if (ARead(h, DBI_EQUAL, key, 1, 0, &l, sizeof l) < 0) continue;
        contract_line_terms t{};
        contract_line_x_init(t);
        if (!contract_line_read(h, key, &l, &t)) continue;
        out.push_back(std::to_string(n) + " " + l.line_type[0] + " " + std::string(rtrim(field_text(l.warehouse))) +
                      " " + std::string(rtrim(field_text(l.product))) + " " +
                      std::string(rtrim(field_text(t.description))));
    }
    return out;
}

class ContractLineRow : public ::testing::Test {
protected:
    void SetUp() override {
        set_projects({"DA0534"});
        see_projects();
        clear_contracts();
        for (const char* k : {"NL_INSTAL", "PR_INSTAL", "POMULTUNIT"}) set_key(k, nullptr);
        set_key("ST_INSTAL", "YES");
        clear_table("st/stock.m");
        clear_table(path_of(24, "pocomm.m").c_str());
        clear_table(path_of(559, "pousc.m").c_str());
        put_stock("P1");
        put_standard_comment("STD1", "Deliver before noon", "Ring the bell");
        put_header("K1", 0, 0);
    }
    void TearDown() override { set_key("ST_INSTAL", "YES"); }
};

// F2 on a new row: a contract offers the stock, services and comments
// (only comments once complete), a schedule the stock and services. A
// product chosen stands on the row; a comment chosen becomes comment
// lines of its texts.
TEST_F(ContractLineRow, KeyTwoOnANewRowOffersWhatTheContractMayTake) {
    struct {
        const char* name;
        run_how how;
        std::vector<std::string> offered;
        std::vector<std::string> stored;
    } cases[] = {
        {"an open contract", {},
         {"Products", "Products by alpha code", "Services", "Standard comments", "Supplier and user comments"}, {}},
        {"a product schedule", {true}, {"Stock by product", "Stock by alpha code", "Services"}, {}},
        {"a complete contract", {false, 'Y'}, {"Standard comments", "Supplier and user comments"},
         {"1 C d  Deliver before noon", "2 C d  Ring the bell"}},
    };
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", 0, 0);
        if (c.how.schedule) header_set('C', "t1");
        // F2 from the product field, the first entry, the first row; F9
        // takes the row (a product's detail is left again with F1).
        const bool product = c.stored.empty();
        const child_result r = run_lines(std::string("TAB\nF2\nENTER\nF9\nF9\n") + (product ? "F1\n" : "") + "F1\n", c.how);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.transcript;
        EXPECT_EQ(choices_before(r.transcript, ""), c.offered) << c.name << "\n" << r.transcript;
        if (product) {
            EXPECT_TRUE(has(r.transcript, "product[1] = \"P1\"")) << c.name << "\n" << r.transcript;
            EXPECT_TRUE(has(r.transcript, "description = \"Item P1\"")) << c.name << "\n" << r.transcript;
        }
        EXPECT_EQ(lines_of_k1(), c.stored) << c.name << "\n" << r.transcript;
    }
}

// Without stock control a row names a service: only its product is read,
// and a product line already on file does not open.
TEST_F(ContractLineRow, WithoutStockControlARowNamesAService) {
    put_line("K1", {1, 'P', "P1", 10, 2});
    set_key("ST_INSTAL", "NO");
    const child_result r = run_lines("F9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP st_not_installed")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "READ contract_lines.warehouse")) << r.transcript;
}

// Stock is bought for this company, for the purchase ledger's company or
// for a header without one; another company's contract takes no product.
TEST_F(ContractLineRow, AProductLineIsTakenOnlyForTheStockCompany) {
    struct {
        const char* company;
        bool refused;
    } cases[] = {{"t1", false}, {"", false}, {"OTHER", true}};
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", 0, 0);
        header_set('A', c.company);
        const child_result r = run_lines("=01\nTAB\n=P1\nF9\nENTER\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << c.company << "\n" << r.transcript;
        EXPECT_EQ(has(r.transcript, "POPUP stock_company_bad"), c.refused) << c.company << "\n" << r.transcript;
        EXPECT_EQ(has(r.transcript, "contract_line_entry"), !c.refused) << c.company << "\n" << r.transcript;
    }
}

// The quantities, price and discount of the detail take numbers only, in
// the decimals the line keeps: anything else is refused on the field and
// the line stays as it was.
TEST_F(ContractLineRow, TheDetailTakesNumbersOnlyInTheirDecimals) {
    // From unit_code: analysis a to c, max_qty, max_qty_action, price,
    // discount.
    struct {
        const char* name;
        int tabs;
        const char* typed;
        const char* refusal;
    } cases[] = {
        {"letters as the maximum", 4, "abc", "POPUP invalid_number"},
        {"a maximum of more decimals than the unit has", 4, "1.5", "POPUP too_many_decimals"},
        {"an action quantity with a letter", 5, "5x", "POPUP invalid_number"},
        {"a price with a letter", 6, "2,5x", "POPUP invalid_number"},
        {"a price of three decimals", 6, "2.125", "POPUP too_many_decimals"},
        {"a discount in words", 7, "ten", "POPUP invalid_number"},
    };
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", 0, 0);
        put_line("K1", {1, 'P', "P1", 10, 2, 0, 0, 'N', today() - 5, today() + 100});
        const child_result r = run_lines("F9\n" + tabs(c.tabs) + "=" + c.typed + "\nF9\nENTER\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.transcript;
        EXPECT_TRUE(has(r.transcript, c.refusal)) << c.name << "\n" << r.transcript;
        const int h = FileOpen(POSCHEDD_FILE, 3);
        contract_line l{};
        contract_line_terms t{};
        ASSERT_TRUE(contract_line_read(h, contract_line_key("K1", nullptr, 1).c_str(), &l, &t)) << c.name;
        EXPECT_DOUBLE_EQ(l.max_qty, 10) << c.name;
        EXPECT_DOUBLE_EQ(l.max_qty_action, 0) << c.name;
        EXPECT_DOUBLE_EQ(l.price, 2) << c.name;
        EXPECT_DOUBLE_EQ(l.discount, 0) << c.name;
    }
}

// Multiple units: the product P2 is bought per thousand (TH, three
// decimals) or by the box of 12 (BOX, none) and stocked each (EACH,
// none); the keys and units are given back afterwards.
class ContractLineUnits : public ContractLineRow {
protected:
    const char* keys[6] = {"POMULTUNIT", "STPRODCONV", "POCOSTTYPE", "STCOSTTYPE", "POPRICING", "STVALDEC"};
    std::vector<std::string> kept;
    void SetUp() override {
        ContractLineRow::SetUp();
        for (const char* k : keys) kept.push_back(key_value(k));
        for (const char* t : {"st/stunitd.m", "st/stunitc.m"}) clear_table(t);
        set_key("POMULTUNIT", "MULTIPLE");
        set_key("STPRODCONV", "NO");
        set_key("STVALDEC", "2");
        for (const auto& [code, decimals] : {std::pair{"EACH", "0"}, {"TH", "3"}, {"BOX", "0"}}) {
            stunitd_row u{};
            field_set(u.unit_code, code);
            field_set(u.description, code);
            field_set(u.no_of_decs, decimals);
            put_row("st/stunitd.m", u);
        }
        for (const auto& [from, factor] : {std::pair{"TH", 1000.0}, {"BOX", 12.0}}) {
            stunitc_row c{};
            field_pad(c.from_unit, sizeof c.from_unit, from);
            field_pad(c.to_unit, sizeof c.to_unit, "EACH");
            c.method = ' ';
            c.conv_factor = factor;
            c.conv_method[0] = '*';
            put_row("st/stunitc.m", c);
        }
        stock_row row{};
        std::snprintf(reinterpret_cast<char*>(&row), 23, "%s%s", "01", "P2");
        field_set(row.description, "Item P2");
        field_set(row.unit_code, "EACH");
        field_set(row.purchase_units, "TH");
        field_set(row.number_of_dp, "0");
        put_row("st/stock.m", row);
    }
    void TearDown() override {
        for (const char* t : {"st/stunitd.m", "st/stunitc.m"}) clear_table(t);
        for (size_t i = 0; i < kept.size(); ++i) set_key(keys[i], kept[i] == "<missing>" ? nullptr : kept[i].c_str());
        ContractLineRow::TearDown();
    }
};

// A price per thousand that comes back otherwise per stock unit is asked
// about before the discount is checked, and the discount is checked
// against the price taken.
TEST_F(ContractLineUnits, TheAdjustedPriceIsAskedBeforeTheDiscount) {
    // Past the warehouse, product and three analysis codes: maximum 5,
    // price 7, discount 101; F9 takes the price of 10 that comes back.
    const child_result r =
        run_lines("=01\nTAB\n=P2\nF9\n" + tabs(5) + "=5\nTAB\nTAB\n=7\nTAB\n=101\nF9\nF9\nENTER\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t asked = r.transcript.find("Per stock unit this price comes back as 10");
    const size_t refused = r.transcript.find("POPUP invalid_discount");
    ASSERT_NE(asked, std::string::npos) << r.transcript;
    ASSERT_NE(refused, std::string::npos) << r.transcript;
    EXPECT_LT(asked, refused) << r.transcript;
    EXPECT_EQ(lines_of_k1(), std::vector<std::string>{}) << r.transcript;

}

// The terms of an existing contract line are checked dates first, then
// the tolerances' syntax, then the flags: the first fault found is the
// one shown.
TEST_F(ContractLineRow, TheTermsAreCheckedDatesFirstThenTolerancesThenFlags) {
    // From unit_code: analysis a to c, max_qty, max_qty_action, price,
    // discount, nl_code, the two dates, then the call-off tolerance; the
    // other four tolerances, suspended and reason lie before complete.
    constexpr int TO_CALL_OFF = 11;
    constexpr int CALL_OFF_TO_COMPLETE = 7;
    struct {
        const char* name;
        long start;         // 0: none
        const char* call_off;
        const char* complete;
        const char* shown;
        const char* not_shown;
    } cases[] = {
        {"no start date and a bad tolerance", 0, "abc", "N", "POPUP invalid_start_date", "tolerance_syntax"},
        {"a bad tolerance", -5, "abc", "N", "tolerance_syntax", "POPUP invalid_start_date"},
        {"a bad tolerance and a bad complete flag", -5, "abc", "X", "tolerance_syntax", "POPUP invalid_complete"},
        {"a bad complete flag", -5, "", "X", "POPUP invalid_complete", "tolerance_syntax"},
    };
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", 0, 0);
        put_line("K1", {1, 'P', "P1", 10, 2, 0, 0, 'N', c.start ? today() + c.start : 0, today() + 100});
        const std::string script = "F9\n" + tabs(TO_CALL_OFF) + "=" + c.call_off + "\n" + tabs(CALL_OFF_TO_COMPLETE) +
                                   "=" + c.complete + "\nF9\nENTER\nF1\nF1\n";
        const child_result r = run_lines(script);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.transcript;
        EXPECT_TRUE(has(r.transcript, c.shown)) << c.name << "\n" << r.transcript;
        EXPECT_FALSE(has(r.transcript, c.not_shown)) << c.name << "\n" << r.transcript;
    }
}

// F3 on a new line bought per thousand: the quantities take the decimals
// of the unit chosen, so passing them is not refused.
TEST_F(ContractLineUnits, TheQuantitiesTakeTheDecimalsOfTheUnitChosen) {
    // F3 from the first analysis code (the unit is only chosen) and the
    // first unit on file (BOX); on through the analysis codes and both
    // quantities to the discount.
    const child_result r = run_lines("=01\nTAB\n=P2\nF9\nTAB\nTAB\nF3\nHOME\nF9\n" + tabs(6) + "F1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ contract_line_entry.max_qty = \"0\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ contract_line_entry.max_qty_action = \"0\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ contract_line_entry.price")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "too_many_decimals")) << r.transcript;
}

}  // namespace
