// The detail of one contract or schedule line under the script driver on a
// temporary company: the browse of each field, the product groups of the
// item, what a read-only detail offers, an ordered schedule line, and the
// project codes of a line.
#include "purchasing/contracts/contract_line_detail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/stock.h"
#include "platform/screen/appctx.h"
#include "purchasing/contracts/contract_line_entry.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/nominal.h"
#include "tables/project_bom.h"
#include "tables/project_posting.h"
#include "tables/projects.h"
#include "tables/stock.h"
#include "tables/stock_groups.h"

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

struct run_how {
    bool enquiry = false;
    bool schedule = false;  // a product schedule, not a contract
};

// The lines of K1 under the script; the transcript.
child_result run_lines(const std::string& script, const run_how& how = {}) {
    return in_process(
        [how] {
            setapp("pq", "schedule_entry", 10);
            contract_mode_set(!how.schedule);
            contract_decimals_set(2, 2);
            contract_header h{};
            contract_header_terms t{};
            ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
            contract_lines_entry(how.schedule ? "sched_lines" : "contract_lines", how.schedule ? "" : "contract_lines_2",
                                 h, how.enquiry, false, "clerk", t);
        },
        script);
}

void put_stock(const char* product, const char* group_a, const char* group_b) {
    stock_row row{};
    stock_x x{};
    std::snprintf(reinterpret_cast<char*>(&row), 23, "%s%s", "01", product);
    field_set(row.description, std::string("Item ") + product);
    field_set(row.unit_code, "EACH");
    field_set(row.pgroup_a, group_a);
    field_set(row.pgroup_b, group_b);
    field_set(x.stanald, "GD");
    // The extension columns go with the switches of now, not those this
    // process saw first.
    using_forget_kept();
    FileExtensionsForget();
    FXMarkColumns(STOCK_FILE, -1);
    ASSERT_GE(FileWritex(STOCK_FILE, 1, -1, &row, &x, 0, sizeof row, sizeof x), 0);
}

void put_group(const char* code, const char* description) {
    stkpg_row row{};
    field_set(row.code, code);
    field_set(row.description, description);
    put_row("st/stkpg.m", row);
}

[[maybe_unused]] contract_line stored_line(int number, contract_line_terms* terms = nullptr) {
    contract_line l{};
    contract_line_terms t{};
    contract_line_read(FileOpen(POSCHEDD_FILE, 3), contract_line_key("K1", nullptr, number).c_str(), &l, &t);
    if (terms) *terms = t;
    return l;
}

// Line n of K1 as stored, all zero when there is no such line.
contract_line row_of(int number) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", contract_line_key("K1", nullptr, number).c_str());
    contract_line row{};
    if (ARead(FileOpen(POSCHEDD_FILE, 3), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return contract_line{};
    return row;
}

class ContractLineDetail : public ::testing::Test {
protected:
    void SetUp() override {
        set_projects({"DA0534"});
        see_projects();
        clear_contracts();
        for (const char* k : {"NL_INSTAL", "PR_INSTAL", "POMULTUNIT"}) set_key(k, nullptr);
        clear_table("st/stock.m");
        clear_table("st/stockxpg.m");
        clear_table("st/stkpg.m");
        put_stock("P1", "GA", "GB");
        put_group("GA", "Group A one");
        put_header("K1", 0, 0);
    }
};

// Fields of an existing contract line from "unit_code": the three analysis
// codes, max_qty, max_qty_action, price, discount, nl_code, the two dates,
// the five tolerances, suspended, status_reason.
constexpr int TO_MAX_QTY = 4;
constexpr int TO_NL_CODE = 8;
constexpr int TO_STATUS_REASON = 17;

TEST_F(ContractLineDetail, KeyTwoBrowsesTheFieldItStandsOn) {
    put_line("K1", {1, 'P', "P1", 10, 2});
    struct {
        const char* name;
        int tabs;
        const char* then;  // after F2, to leave the browse
        const char* shown;
    } cases[] = {
        {"the maximum quantity has none", TO_MAX_QTY, "ENTER\n", "POPUP no_browse"},
        {"the status reason browses reasons", TO_STATUS_REASON, "F1\n", "BROWSE \"Narrative codes 058\""},
        {"the account browses accounts", TO_NL_CODE, "F1\n", "Nominal posting codes"},
    };
    for (const auto& c : cases) {
        const child_result r = run_lines("F9\n" + tabs(c.tabs) + "F2\n" + c.then + "F1\nF1\n");
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        EXPECT_TRUE(has(r.transcript, c.shown)) << c.name << "\n" << r.transcript;
    }
}


void make_schedule() {
    contract_header h{};
    contract_header_terms t{};
    contract_header_read(3, "K1", 0, h, t);
    h.kind = 'C';
    contract_header_rewrite(3, h, t);
}

// F6 shows the six groups of the item: a code without a group row reads
// "missing". A line whose item is gone does not open its detail: its
// coding cannot be set up.
TEST_F(ContractLineDetail, KeySixShowsTheItemsProductGroups) {
    // Groups D to F are kept and shown with DA0512.
    set_projects({"DA0534", "DA0512"});
    see_projects();
    clear_table("st/stock.m");
    clear_table("st/stockxpg.m");
    put_stock("P1", "GA", "GB");
    put_line("K1", {1, 'P', "P1", 10, 2});
    put_line("K1", {2, 'P', "P9", 10, 2});  // P9 is not on file
    const child_result r = run_lines("F9\nF6\nENTER\nF1\nF11\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    for (const char* shown : {"product_group[1] = \"GA\"", "product_group_desc[1] = \"Group A one\"",
                              "product_group[2] = \"GB\"", "product_group_desc[2] = \"(missing)\"",
                              "product_group[4] = \"GD\"", "prod_grp_d = \"GD\"", "D_msg = \"D\"",
                              "POPUP product_invalid (\"01P9\")"})
        EXPECT_TRUE(has(r.transcript, shown)) << shown << "\n" << r.transcript;
    EXPECT_FALSE(has(r.transcript, "product_group_desc[3] = \"(missing)\"")) << "a blank group has no description";
    set_projects({"DA0534"});
    see_projects();
    using_forget_kept();
    FileExtensionsForget();
}

// Read-only, a contract line offers its item's technical pages and the
// orders raised from it until F1; a schedule line waits for one key.
TEST_F(ContractLineDetail, AReadOnlyDetailOffersPagesAndOrders) {
    put_line("K1", {1, 'P', "P1", 10, 2});
    const child_result contract = run_lines("F9\nF4\nENTER\nF6\nF1\nF1\nF1\n", {true, false});
    EXPECT_EQ(contract.status, 0) << contract.transcript;
    for (const char* shown : {"KEYS \"F1 Leave  F4 Technical pages  F6 Orders\"", "POPUP no_tech_recs", "POPUP no_pos_for_line"})
        EXPECT_TRUE(has(contract.transcript, shown)) << shown << "\n" << contract.transcript;

    make_schedule();
    const child_result schedule = run_lines("F9\nENTER\nF1\n", {true, true});
    EXPECT_EQ(schedule.status, 0) << schedule.transcript;
    EXPECT_TRUE(has(schedule.transcript, "KEYS \"Press ")) << schedule.transcript;
    EXPECT_FALSE(has(schedule.transcript, "F6 Orders")) << schedule.transcript;
}

// What is left to order on a contract line stands on its detail, with its
// label, only where the line is looked at, not while it is changed; a
// schedule line keeps no such count.
TEST_F(ContractLineDetail, TheRemainingQuantityStandsOnADetailLookedAt) {
    struct {
        const char* name;
        run_how how;
        const char* script;
        const char* form;
        bool shown;
    } cases[] = {
        {"a contract line in enquiry", {true, false}, "F9\nF1\nF1\n", "FORM contract_line_entry ", true},
        {"a contract line changed", {false, false}, "F9\nF1\nF1\n", "FORM contract_line_entry ", false},
        {"a schedule line in enquiry", {true, true}, "F9\nENTER\nF1\n", "FORM product_entry ", false},
    };
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", 0, 0);
        if (c.how.schedule) make_schedule();
        put_line("K1", {1, 'P', "P1", 10, 2, 0, 4});
        const child_result r = run_lines(c.script, c.how);
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        const size_t at = r.transcript.rfind(c.form);
        ASSERT_NE(at, std::string::npos) << c.name << r.transcript;
        const size_t end = r.transcript.find("\nKEYS", at);
        const std::string detail = r.transcript.substr(at, end == std::string::npos ? std::string::npos : end - at);
        EXPECT_EQ(has(detail, "remaining = \"6\""), c.shown) << c.name << "\n" << detail;
        EXPECT_EQ(has(detail, "remaining_msg = \"Remaining\""), c.shown) << c.name << "\n" << detail;
        EXPECT_TRUE(has(detail, "quantity = \"4\"")) << c.name << "\n" << detail;
    }
}

// A schedule line that has been ordered against is only shown, and stays
// as it was.
TEST_F(ContractLineDetail, AnOrderedScheduleLineIsNotAmended) {
    put_line("K1", {1, 'P', "P1", 10, 2, 0, 4});
    make_schedule();
    const child_result r = run_lines("F9\nENTER\nENTER\nF1\n", {false, true});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP cannot_amend_line (\"1\")")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "READ product_entry.")) << "no field is read\n" << r.transcript;
    const contract_line l = stored_line(1);
    EXPECT_DOUBLE_EQ(l.max_qty, 10);
    EXPECT_DOUBLE_EQ(l.quantity, 4);
}


// A new line's item typed again on its detail builds the line afresh for
// it; a unit typed that is not on file is refused and nothing is written.
TEST_F(ContractLineDetail, TheItemAndUnitTypedOnTheDetailAreChecked) {
    put_stock("P2", "", "");
    put_line("K1", {1, 'P', "P1", 10, 2});
    struct {
        const char* name;
        const char* script;
        const char* shown;
        const char* product;  // of line 2, "" when none was written
    } cases[] = {
        {"another product for a new line", "F6\n=01\nTAB\n=P1\nF9\nTAB\n=P2\nF9\nTAB\nTAB\nTAB\nTAB\n=5\nTAB\nTAB\n=3\nF9\nF1\n",
         "description = \"Item P2\"", "P2"},
        {"a product not on file", "F6\n=01\nTAB\n=P1\nF9\nTAB\n=P8\nF9\nENTER\nF1\nF1\n", "POPUP product_invalid (\"01P8\")",
         ""},
        {"a unit not on file", "F9\n=BOX\nF9\nENTER\nF1\nF1\n", "POPUP missing_unit (\"BOX\")", ""},
    };
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", 0, 0);
        put_line("K1", {1, 'P', "P1", 10, 2});
        const child_result r = run_lines(c.script);
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        EXPECT_TRUE(has(r.transcript, c.shown)) << c.name << "\n" << r.transcript;
        EXPECT_EQ(std::string(rtrim(field_text(row_of(2).product))), c.product) << c.name << r.transcript;
        EXPECT_EQ(std::string(rtrim(field_text(row_of(1).unit_code))), "") << c.name;
    }
}

// With the project ledger a line takes a project and expense code: one
// that takes postings today replaces the typed account with the project's
// after a warning, and the line's coding keeps all three; a project that
// is not on file keeps the clerk on the detail and nothing is written.
TEST_F(ContractLineDetail, TheProjectCodesOfALineAreChecked) {
    set_key("NL_INSTAL", "YES");
    set_key("PR_INSTAL", "YES");
    set_key("PRFILESDD", "pr");
    set_key("NLCODESTR", "2-3");
    set_key("PRPERIOD", "2401");
    set_key("PRPOSTMISS", "ERROR");
    for (const char* t : {"ce/cecaldr.m", "ce/cencur.m", "ce/cencure.m", "ce/cerate.m"}) clear_table(t);
    currency_test::write_calendar("t1");
    for (const char* t : {"pr/prpj.m", "pr/prer.m", "pr/prig.m", "pr/prvt.m", "nl/nlmast.m"}) clear_table(t);
    clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
    clear_table(path_of(PONL_EXT_FILE, "ponlext.m").c_str());
    prpj_row project{};
    field_set(project.prpjkey_string, "P1");
    field_set(project.project_status, "LIVE");
    field_set(project.post_status, "P");
    std::memcpy(project.integration_code, "IC2", 3);
    put_row("pr/prpj.m", project);
    prer_row expense{};
    field_set(expense.code, "EXP-1");
    field_set(expense.code_type, "E");
    put_row("pr/prer.m", expense);
    prvt_row allowed{};
    field_set(allowed.project, "P1");
    field_set(allowed.kind, "2");
    field_set(allowed.code, "EXP-1");
    put_row("pr/prvt.m", allowed);
    prig_row integration{};
    field_set(integration.integration_code, "IC2");
    field_set(integration.mask1, "AB-123");
    put_row("pr/prig.m", integration);
    for (const char* code : {"AB-123", "40-000"}) {
        nlmast_row posting{};
        field_set(posting.nominal_code, code);
        posting.code_type[0] = 'P';
        put_row("nl/nlmast.m", posting);
    }
    put_line("K1", {1, 'P', "P1", 10, 2, 0, 0, 'N', today(), today() + 30});
    const std::string key = contract_line_key("K1", nullptr, 1);

    // Account, then on past the terms to the project and expense codes.
    const std::string typed = "F9\n" + tabs(TO_NL_CODE) + "=40-000\n" + tabs(TO_STATUS_REASON - TO_NL_CODE + 2);
    const child_result taken = run_lines(typed + "=P1\nTAB\n=EXP-1\nF9\nENTER\nF1\n");
    EXPECT_EQ(taken.status, 0) << taken.transcript;
    EXPECT_TRUE(has(taken.transcript, "KEYS \"F1 Leave  F9 Accept  F2 Accounts and projects")) << taken.transcript;
    EXPECT_TRUE(has(taken.transcript, "POPUP warn_diff_code (\"40-000\", \"AB-123\")")) << taken.transcript;
    const child_result coded = in_process([&key] {
        EXPECT_EQ(std::string(rtrim(ponl_line_account(key.c_str(), 'S'))), "AB-123");
        EXPECT_EQ(std::string(rtrim(ponl_line_project(key.c_str(), 'S'))), "P1");
        EXPECT_EQ(std::string(rtrim(ponl_line_expense(key.c_str(), 'S'))), "EXP-1");
    });
    EXPECT_EQ(coded.status, 0) << coded.transcript;

    clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
    clear_table(path_of(PONL_EXT_FILE, "ponlext.m").c_str());
    const child_result refused = run_lines(typed + "=NOPE\nTAB\n=EXP-1\nF9\nENTER\nF1\nF1\n");
    EXPECT_EQ(refused.status, 0) << refused.transcript;
    EXPECT_FALSE(has(refused.transcript, "warn_diff_code")) << refused.transcript;
    EXPECT_TRUE(has(refused.transcript, "READ contract_line_entry.pr_proj_code = \"NOPE\"")) << refused.transcript;
    const child_result none = in_process([&key] {
        EXPECT_EQ(std::string(rtrim(ponl_line_project(key.c_str(), 'S'))), "") << "nothing was coded";
    });
    EXPECT_EQ(none.status, 0) << none.transcript;
    for (const char* k : {"NL_INSTAL", "PR_INSTAL", "PRFILESDD", "NLCODESTR", "PRPERIOD", "PRPOSTMISS"})
        set_key(k, nullptr);
}

// The quantities, price and discount typed on the detail of a line: a
// refusal keeps the clerk on the detail and the line as it was; what is
// accepted is stored.
TEST_F(ContractLineDetail, TheQuantitiesPriceAndDiscountTypedAreCheckedOnAccepting) {
    struct {
        const char* name;
        bool schedule;
        int tabs;           // from unit_code to the first field typed
        const char* typed;  // from there
        const char* refused;  // the pop-up, or null
        double max_qty, price, discount;  // stored after
    } cases[] = {
        {"maximum 100 under an action of 120", false, TO_MAX_QTY, "=100\nTAB\n=120\n", "POPUP invalid_max_qty", 10, 2, 0},
        {"maximum 100 without an action", false, TO_MAX_QTY, "=100\nTAB\n=0\n", nullptr, 100, 2, 0},
        {"a discount of 100.0", false, TO_MAX_QTY + 3, "=100.0\n", nullptr, 10, 2, 100},
        {"a discount of 100.01", false, TO_MAX_QTY + 3, "=100.01\n", "POPUP invalid_discount", 10, 2, 0},
        {"a contract line at price 0", false, TO_MAX_QTY + 2, "=0\n", "POPUP invalid_price", 10, 2, 0},
        {"a schedule line at price 0", true, TO_MAX_QTY + 2, "=0\n", nullptr, 10, 0, 0},
    };
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", 0, 0);
        if (c.schedule) make_schedule();
        put_line("K1", {1, 'P', "P1", 10, 2, 0, 0, 'N', today() - 5, today() + 100});
        const std::string script =
            "F9\n" + tabs(c.tabs) + c.typed + "F9\n" + (c.refused ? "ENTER\nF1\nF1\n" : "F1\n");
        const child_result r = run_lines(script, {false, c.schedule});
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.transcript;
        if (c.refused) {
            EXPECT_TRUE(has(r.transcript, c.refused)) << c.name << "\n" << r.transcript;
        } else {
            EXPECT_FALSE(has(r.transcript, "POPUP invalid_")) << c.name << "\n" << r.transcript;
        }
        const contract_line l = stored_line(1);
        EXPECT_DOUBLE_EQ(l.max_qty, c.max_qty) << c.name;
        EXPECT_DOUBLE_EQ(l.price, c.price) << c.name;
        EXPECT_DOUBLE_EQ(l.discount, c.discount) << c.name;
    }
}

}  // namespace
