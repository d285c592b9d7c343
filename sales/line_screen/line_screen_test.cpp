// The line screen's step tables run through scripted steps that record
// which real step stood in their cell, the browse menu and the legends,
// and the service and comment steps on the scripted screen.
#include "sales/line_screen/line_screen.h"

#include <gtest/gtest.h>

#include "common/orders/order_lots/order_lots.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_state.h"
#include "records/catalogue/catalogue.h"
#include "records/services/branches.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_details/line_details.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_price/line_price.h"
#include "sales/line_product/line_product.h"
#include "sales/line_save/line_save.h"
#include "sales/line_screen/line_browse.h"
#include "sales/line_screen/line_steps.h"
#include "sales/testing/line_entry_test_support.h"
#include "tables/branches.h"
#include "tables/common_browses.h"
#include "tables/cost_helpers.h"
#include "tables/legal_paper_screens.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr int ORDER_ENTRY = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;
constexpr int INVOICE = OPMODE_DIRECT | OPMODE_INVOICE;
constexpr int CREDIT = OPMODE_DIRECT | OPMODE_CREDIT;

// ---------------------------------------------------------------- recorded steps

// The name of each real step of the tables.
std::string step_name(line_step s) {
    static const std::map<line_step, std::string> names{
        {opdet_service_first_step, "service_product"},
        {opdet_validate_line, "product_then_price"},
        {opdet_comment_first_step, "comment_reset"},
        {opdet_service_details, "service_details"},
        {opdet_line_details, "line_details"},
        {opdet_comment_entry, "comments"},
        {opdet_price_step, "price"},
        {opdet_accept_price, "accept_price"},
        {opdet_price_entry, "list_price"},
        {opdet_price_save_step, "unit_refresh"},
        {opdet_details_page2, "net_price"},
        {opdet_discount_step, "discount"},
        {opdet_nominal_codes, "line_codes"},
        {opdet_check_reversal, "reversal_check"},
        {opdet_check_reversal_held, "reversal_check"},
        {opdet_complete_order_line, "complete_order_line"},
        {opdet_finish_line, "finish_line"},
        {opdet_credit_note_line, "credit_note_line"},
        {opdet_step_next, "nothing"},
        {opdet_step_end, "end"},
    };
    auto it = names.find(s);
    return it == names.end() ? "other" : it->second;
}

// What the recorded steps saw and answer.
struct recording {
    const line_step_row* real = nullptr;  // the real table being stood in for
    std::vector<std::string> ran;
    std::deque<int> answers;  // scripted answers; then completion and end answer -99, others 1
    // Called before a step answers: what a step would change on the way.
    std::function<void(int step, line_entry_work& work)> on_step;
};
recording rec;

template <int R, int C>
int recorded(order_entry_context&, line_entry_work& work, product_work&) {
    const line_step real = rec.real[R][C];
    const std::string name = step_name(real);
    rec.ran.push_back(name);
    if (rec.on_step) rec.on_step(R, work);
    if (!rec.answers.empty()) {
        const int a = rec.answers.front();
        rec.answers.pop_front();
        return a;
    }
    return name == "end" || name == "complete_order_line" || name == "finish_line" ? STEP_FINISHED : STEP_NEXT;
}

constexpr int MAX_ROWS = 13;

template <int R, int... C>
constexpr std::array<line_step, LINE_STEP_COLUMNS> recorded_row(std::integer_sequence<int, C...>) {
    return {recorded<R, C>...};
}
template <int... R>
std::array<std::array<line_step, LINE_STEP_COLUMNS>, MAX_ROWS> recorded_cells(std::integer_sequence<int, R...>) {
    return {recorded_row<R>(std::make_integer_sequence<int, LINE_STEP_COLUMNS>())...};
}

// A stand-in of a real table: the same shape, every cell a recorded step.
struct recorded_table {
    line_step_row rows[MAX_ROWS + 1] = {};
    explicit recorded_table(const line_step_row* real) {
        static const auto cells = recorded_cells(std::make_integer_sequence<int, MAX_ROWS>());
        for (int r = 0; real && r < MAX_ROWS; ++r) {
            bool any = false;
            for (int c = 0; c < LINE_STEP_COLUMNS; ++c) any |= real[r][c] != nullptr;
            if (!any) break;
            for (int c = 0; c < LINE_STEP_COLUMNS; ++c) rows[r][c] = real[r][c] ? cells[r][c] : nullptr;
        }
    }
};

// Runs the line of kind in mode through the stand-in of its real table;
// answers the final index.
int run_recorded(int mode, int kind, std::initializer_list<int> answers = {}) {
    order_line_test::order_line_blocks b("S1", mode);
    opdet_set_step_tables(nullptr);
    const line_step_row* real = opdet_step_table(mode);
    EXPECT_NE(real, nullptr);
    if (!real) return 0;
    recorded_table stand_in(real);
    const line_step_tables tables{stand_in.rows, stand_in.rows, stand_in.rows};
    opdet_set_step_tables(&tables);
    rec = recording{};
    rec.real = real;
    rec.answers = answers;
    const int index = opdet_run_line_steps(b.context, b.work, b.product, opdet_step_table(mode), opdet_step_column(kind));
    opdet_set_step_tables(nullptr);
    return index;
}

using names = std::vector<std::string>;

TEST(LineStepTables, ProductLineOfOrderEntryRunsItsTenSteps) {
    EXPECT_EQ(run_recorded(ORDER_ENTRY, LINE_KIND_PRODUCT), 9 + STEP_FINISHED);
    EXPECT_EQ(rec.ran, (names{"product_then_price", "line_details", "accept_price", "list_price", "unit_refresh",
                              "net_price", "discount", "line_codes", "reversal_check", "complete_order_line"}));
}

TEST(LineStepTables, CreditNoteProductLineTakesTheCreditedLineBeforeThePrice) {
    EXPECT_EQ(run_recorded(CREDIT, LINE_KIND_PRODUCT), 11 + STEP_FINISHED);
    EXPECT_EQ(rec.ran, (names{"product_then_price", "line_details", "nothing", "credit_note_line", "accept_price",
                              "list_price", "unit_refresh", "net_price", "discount", "line_codes", "reversal_check",
                              "finish_line"}));
}

TEST(LineStepTables, InvoicesCompleteWithDirectInvoiceEntry) {
    run_recorded(INVOICE, LINE_KIND_PRODUCT);
    EXPECT_EQ(rec.ran.back(), "finish_line");
    run_recorded(INVOICE, LINE_KIND_SERVICE);
    EXPECT_EQ(rec.ran, (names{"service_product", "service_details", "price", "line_details", "accept_price",
                              "list_price", "unit_refresh", "net_price", "discount", "line_codes", "finish_line"}));
}

TEST(LineStepTables, CommentLineIsFinishedAfterThreeSteps) {
    for (const auto& [mode, completion] :
         {std::pair{ORDER_ENTRY, "complete_order_line"}, std::pair{CREDIT, "finish_line"}}) {
        EXPECT_EQ(run_recorded(mode, LINE_KIND_COMMENT), 2 + STEP_FINISHED);
        EXPECT_EQ(rec.ran, (names{"comment_reset", "comments", completion})) << mode;
    }
}

TEST(LineStepTables, StandardCommentInsertedAtStepOneFinishesTheRow) {
    // The comment step answers -99 when it inserted a standard comment.
    EXPECT_EQ(run_recorded(ORDER_ENTRY, LINE_KIND_COMMENT, {STEP_NEXT, STEP_FINISHED}), 1 + STEP_FINISHED);
    EXPECT_EQ(rec.ran, (names{"comment_reset", "comments"}));
}

TEST(LineStepTables, MovesBackAndForthAndAbandonFromTheFirstSteps) {
    // -2 on the details (step 1) abandons the line.
    EXPECT_EQ(run_recorded(ORDER_ENTRY, LINE_KIND_PRODUCT, {STEP_NEXT, STEP_BACK_2}), -1);
    EXPECT_EQ(rec.ran, (names{"product_then_price", "line_details"}));
    // A refused product (-1 at step 0) abandons too.
    EXPECT_EQ(run_recorded(ORDER_ENTRY, LINE_KIND_PRODUCT, {STEP_BACK}), -1);
    // 0 repeats a step; -4 from the completion goes back to the net price
    // entry, whose -1 goes back to the unit refresh.
    run_recorded(ORDER_ENTRY, LINE_KIND_PRODUCT,
                 {1, 1, 1, 0, 1, 1, 1, 1, 1, 1, STEP_BACK_TO_DETAILS, STEP_BACK, 1, 1, 1, 1, 1});
    EXPECT_EQ(rec.ran, (names{"product_then_price", "line_details", "accept_price", "list_price", "list_price",
                              "unit_refresh", "net_price", "discount", "line_codes", "reversal_check",
                              "complete_order_line", "net_price", "unit_refresh", "net_price", "discount",
                              "line_codes", "reversal_check", "complete_order_line"}));
}

TEST(LineStepTables, KindsChooseTheirColumnAndModesTheirTable) {
    const std::pair<int, int> columns[] = {{LINE_KIND_SERVICE, 0},
                                           {LINE_KIND_PRODUCT, 1},
                                           {LINE_KIND_PRODUCT | LINE_KIND_BUNDLE, 1},
                                           {LINE_KIND_PRODUCT | LINE_KIND_BUNDLE_COMPONENT, 1},
                                           {LINE_KIND_COMMENT, 2},
                                           {LINE_KIND_CONFIGURATION, 3},
                                           {LINE_KIND_PRODUCT | LINE_KIND_FREE_OF_CHARGE, 4},
                                           {LINE_KIND_PRODUCT | LINE_KIND_BUNDLE | LINE_KIND_FREE_OF_CHARGE, 4}};
    for (const auto& [kind, column] : columns) EXPECT_EQ(opdet_step_column(kind), column) << kind;

    opdet_set_step_tables(nullptr);
    const line_step_tables& t = opdet_step_tables();
    EXPECT_EQ(opdet_step_table(ORDER_ENTRY), t.order_entry);
    EXPECT_EQ(opdet_step_table(ORDER_ENTRY | OPMODE_PICK_CONFIRM), t.order_entry);
    EXPECT_EQ(opdet_step_table(INVOICE), t.invoice);
    EXPECT_EQ(opdet_step_table(CREDIT), t.credit);
    EXPECT_EQ(opdet_step_table(CREDIT | OPMODE_CREDIT_RECLAIM), t.credit);
    EXPECT_EQ(opdet_step_table(OPMODE_DIRECT), nullptr);
    // A pass in no step mode abandons the line without running a step.
    order_line_test::order_line_blocks b("S1", OPMODE_DIRECT);
    EXPECT_LT(opdet_run_line_steps(b.context, b.work, b.product, nullptr, 1), 0);
}

TEST(LineStepTables, ConfigurationAndFreeOfChargeStepsNeedTheirUnits) {
    // Configuration lines of credit notes end at once; in order entry
    // their steps come from the configuration unit.
    EXPECT_EQ(run_recorded(CREDIT, LINE_KIND_CONFIGURATION), STEP_FINISHED);
    EXPECT_EQ(rec.ran, (names{"end"}));
    run_recorded(ORDER_ENTRY, LINE_KIND_PRODUCT | LINE_KIND_FREE_OF_CHARGE);
    EXPECT_EQ(rec.ran, (names{"other", "reversal_check", "complete_order_line"}));
}

// ---------------------------------------------------------------- the browse menu

TEST(LineBrowseMenu, EntriesFollowModeStockFolioAndLegend) {
    constexpr int PICK = ORDER_ENTRY | OPMODE_PICK_CONFIRM;
    struct menu_case {
        int mode;
        bool stock, folio, legend, da0432;
        std::vector<std::string> keys;
        std::vector<int> actions;
    };
    const menu_case cases[] = {
        {PICK, true, true, false, true, {"product_folio", "service_browse", "comment_browse"}, {6, 4, 5}},
        {PICK, true, false, false, true, {"service_browse", "comment_browse"}, {4, 5}},
        {CREDIT, true, true, false, true,
         {"product_folio", "product_browse", "alpha_browse", "service_browse", "comment_browse", "product_store",
          "family_browse"},
         {6, 2, 3, 4, 5, 11, 12}},
        {ORDER_ENTRY, true, true, true, true,
         {"product_folio", "product_browse", "alpha_browse", "service_browse", "comment_browse", "cust_info_br"},
         {6, 2, 3, 4, 5, 8}},
        {ORDER_ENTRY, true, true, false, true,
         {"product_folio", "product_browse", "alpha_browse", "service_browse", "comment_browse", "config_browse",
          "cust_info_br", "product_store", "family_browse"},
         {6, 2, 3, 4, 5, 7, 8, 11, 12}},
        {CREDIT, false, true, false, true, {"product_folio", "service_browse", "comment_browse"}, {6, 4, 5}},
        {ORDER_ENTRY, false, true, true, true, {"product_folio", "service_browse", "comment_browse"}, {6, 4, 5}},
        {ORDER_ENTRY, false, true, false, true,
         {"product_folio", "service_browse", "comment_browse", "config_browse"},
         {6, 4, 5, 7}},
        {CREDIT, true, false, false, true,
         {"product_browse", "alpha_browse", "service_browse", "comment_browse", "product_store", "prod_long_desc",
          "prod_alpha_long_desc"},
         {2, 3, 4, 5, 11, 9, 10}},
        {CREDIT, true, false, false, false,
         {"product_browse", "alpha_browse", "service_browse", "comment_browse", "product_store"},
         {2, 3, 4, 5, 11}},
        {ORDER_ENTRY, true, false, true, true,
         {"product_browse", "alpha_browse", "service_browse", "comment_browse", "cust_info_br"},
         {2, 3, 4, 5, 8}},
        {ORDER_ENTRY, true, false, false, true,
         {"product_browse", "alpha_browse", "service_browse", "comment_browse", "config_browse", "cust_info_br",
          "product_store", "family_browse", "prod_long_desc", "prod_alpha_long_desc"},
         {2, 3, 4, 5, 7, 8, 11, 12, 9, 10}},
        {ORDER_ENTRY, true, false, false, false,
         {"product_browse", "alpha_browse", "service_browse", "comment_browse", "config_browse", "cust_info_br",
          "product_store", "family_browse"},
         {2, 3, 4, 5, 7, 8, 11, 12}},
        {CREDIT, false, false, false, true, {"service_browse", "comment_browse"}, {4, 5}},
        {ORDER_ENTRY, false, false, true, true, {"service_browse", "comment_browse"}, {4, 5}},
        {ORDER_ENTRY, false, false, false, true, {"service_browse", "comment_browse", "config_browse"}, {4, 5, 7}},
    };
    for (const menu_case& c : cases) {
        const auto menu = oi_line_browse_menu(c.mode, c.stock, c.folio, c.legend, false, c.da0432);
        std::vector<std::string> keys;
        std::vector<int> actions;
        for (const auto& e : menu) {
            keys.push_back(e.message);
            actions.push_back(e.action);
        }
        const std::string label = "mode " + std::to_string(c.mode) + " stock " + std::to_string(c.stock) +
                                  " folio " + std::to_string(c.folio) + " legend " + std::to_string(c.legend);
        EXPECT_EQ(keys, c.keys) << label;
        EXPECT_EQ(actions, c.actions) << label;
    }
    // Legal-paper documents offer their sales types in place of the
    // stock browse, except in the short menu of the legend.
    EXPECT_STREQ(oi_line_browse_menu(ORDER_ENTRY, true, false, false, true, false)[0].message, "sales_type_browse");
    EXPECT_STREQ(oi_line_browse_menu(ORDER_ENTRY, true, false, true, true, false)[0].message, "product_browse");
}

TEST(LineBrowseMenu, PickConfirmationNeverOffersAStockBrowse) {
    for (bool stock : {false, true})
        for (bool folio : {false, true})
            for (bool legend : {false, true})
                for (const auto& e : oi_line_browse_menu(ORDER_ENTRY | OPMODE_PICK_CONFIRM, stock, folio, legend,
                                                         false, true)) {
                    EXPECT_NE(e.action, LINE_BROWSE_STOCK);
                    EXPECT_NE(e.action, LINE_BROWSE_ALPHA);
                    EXPECT_NE(e.action, LINE_BROWSE_STORE);
                }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- service details

// A pass of order entry on the scripted screen of op/order_entry.
struct screen_pass : order_line_test::order_line_blocks {
    explicit screen_pass(int mode = ORDER_ENTRY, const char* status = "2") : order_line_blocks("S1", mode) {
        field_set(header.status, status);
        decimals.value_dp = 2;
        field_set(decimals.value_picture, "N20.2");
        setapp("op", "order_entry", 10);
    }
};

TEST(ServiceDetails, ProductLineBecomesAServiceOnlyOnStandardOrdersAndQuotations) {
    const child_result refused = in_process(
        [] {
            screen_pass p(ORDER_ENTRY, "5");
            p.work.read_row = -1;
            field_set(p.work.image.line_type, "P");
            EXPECT_EQ(opdet_service_details(p.context, p.work, p.product), STEP_BACK_2);
        },
        "ENTER\n");
    EXPECT_EQ(refused.status, 0) << refused.transcript;
    EXPECT_NE(refused.transcript.find("POPUP cannot_change_to_service"), std::string::npos) << refused.transcript;
    EXPECT_EQ(refused.transcript.find("READ service_details"), std::string::npos);

    const child_result allowed = in_process(
        [] {
            screen_pass p(ORDER_ENTRY | OPMODE_QUOTATION, "Q");
            p.work.read_row = -1;
            field_set(p.work.image.line_type, "P");
            EXPECT_EQ(opdet_service_details(p.context, p.work, p.product), STEP_NEXT);
        },
        "F9\n");
    EXPECT_EQ(allowed.status, 0) << allowed.transcript;
    EXPECT_NE(allowed.transcript.find("READ service_details.description"), std::string::npos) << allowed.transcript;
}

TEST(ServiceDetails, CostIsReadBackAndABadCostKeepsTheFormOpen) {
    const child_result r = in_process(
        [] {
            screen_pass p;
            field_set(p.work.line.description, "Fitting");
            p.work.line.unit_cost = 4;
            EXPECT_EQ(opdet_service_details(p.context, p.work, p.product), STEP_NEXT);
            EXPECT_DOUBLE_EQ(double(p.work.line.unit_cost), 12.5);
            EXPECT_STREQ(line_run().service_cost_text, "12.5");
            EXPECT_EQ(rtrim(field_text(p.work.line.long_description)), "Two hours on site");
            EXPECT_EQ(p.product.field, 1);
        },
        "ENTER\n=Two hours on site\nENTER\n=abc\nF9\nENTER\n=12.5\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_number"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ service_details.cost = \"4.00\""), std::string::npos) << r.transcript;

    const child_result abandoned = in_process(
        [] {
            screen_pass p;
            p.work.line.unit_cost = 4;
            std::snprintf(line_run().service_cost_text, sizeof line_run().service_cost_text, "old");
            EXPECT_EQ(opdet_service_details(p.context, p.work, p.product), STEP_BACK_2);
            EXPECT_DOUBLE_EQ(double(p.work.line.unit_cost), 4);
            EXPECT_STREQ(line_run().service_cost_text, "");
        },
        "ENTER\nENTER\n=9\nF1\n");
    EXPECT_EQ(abandoned.status, 0) << abandoned.transcript;
}

// The cost reaches the completion step as the clerk typed it: "-0" (the
// cost is the price) is not made "0.00" on the way, so that the line's cost
// becomes its price of 50.00; a cost of more decimals than the order's
// values take is refused and the form stays open.
TEST(ServiceDetails, TheTypedCostReachesTheCostRuleAsTyped) {
    struct cost_case {
        const char* typed;
        const char* kept;
        double line_cost;  // after the completion's cost rule, price 50
    };
    const cost_case cases[] = {{"-0", "-0", 50}, {"-0.00", "-0.00", 50}, {"-10", "-10", 45}, {"0", "0", 0},
                               {"12.5", "12.5", 12.5}};
    for (const cost_case& c : cases) {
        SCOPED_TRACE(c.typed);
        const child_result r = in_process(
            [&] {
                screen_pass p;
                p.work.line.unit_cost = 4;
                EXPECT_EQ(opdet_service_details(p.context, p.work, p.product), STEP_NEXT);
                EXPECT_STREQ(line_run().service_cost_text, c.kept);
                opdet_row line = p.work.line;
                line.line_type[0] = 'S';
                line.net_price = 50;
                line.unit_factor = 1;
                opdet_service_cost(line, line_run().service_cost_text, 2);
                EXPECT_DOUBLE_EQ(double(line.unit_cost), c.line_cost);
            },
            std::string("ENTER\nENTER\n=") + c.typed + "\nF9\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    const child_result r = in_process(
        [] {
            screen_pass p;
            EXPECT_EQ(opdet_service_details(p.context, p.work, p.product), STEP_NEXT);
            EXPECT_STREQ(line_run().service_cost_text, "1.25");
        },
        "ENTER\nENTER\n=1.234\nF9\nENTER\n=1.25\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP too_many_decimals (\"2\")"), std::string::npos) << r.transcript;
}

// Runs the service details as step 1 of a line, reached forward and, when
// backwards is set, once more from step 2; expects the run's final index.
// The transcript of the run.
std::string service_details_reached(bool backwards, const char* application, const char* script, int expected) {
    const child_result r = in_process(
        [&] {
            screen_pass p;
            setapp("op", application, 10);
            static bool back_once;
            back_once = backwards;
            static const line_step_row table[] = {
                {[](order_entry_context&, line_entry_work&, product_work&) { return STEP_NEXT; }},
                {opdet_service_details},
                {[](order_entry_context&, line_entry_work&, product_work&) {
                    if (!back_once) return STEP_FINISHED;
                    back_once = false;
                    return STEP_BACK;
                }},
                {nullptr},
            };
            EXPECT_EQ(opdet_run_line_steps(p.context, p.work, p.product, table, 0), expected);
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    return r.transcript;
}

TEST(ServiceDetails, FormWithoutFieldsIsPassedOverForwardAndBackwards) {
    // Forward, nothing to enter: the line goes on without the form.
    std::string t = service_details_reached(false, "line_screen_bare", "", 2 + STEP_FINISHED);
    EXPECT_EQ(t.find("READ"), std::string::npos) << t;
    // Back into it without fields: passed over backwards, which abandons
    // the line from step 1.
    t = service_details_reached(true, "line_screen_bare", "", -1);
    EXPECT_EQ(t.find("READ"), std::string::npos) << t;
    // With its fields the form is shown going forward and again going back.
    t = service_details_reached(true, "order_entry", "F9\nF9\n", 2 + STEP_FINISHED);
    const auto first = t.find("READ service_details.description");
    ASSERT_NE(first, std::string::npos) << t;
    EXPECT_NE(t.find("READ service_details.description", first + 1), std::string::npos) << t;
}

// ---------------------------------------------------------------- comment lines

TEST(CommentEntry, AttachValueMustBeBlankNextOrPrevious) {
    set_projects({"DA0431"});
    const child_result r = in_process(
        [] {
            see_projects();
            screen_pass p;
            EXPECT_EQ(opdet_comment_entry(p.context, p.work, p.product), STEP_NEXT);
            EXPECT_EQ(rtrim(field_text(p.work.line.long_description)), "Deliver after 6pm");
            EXPECT_EQ(p.work.line_x.attach_comment_to[0], 'p');
        },
        "=Deliver after 6pm\nENTER\n=x\nF9\nENTER\n=p\nF9\n");
    set_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("READ comments_1.comment"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_attach_to (\"x\")"), std::string::npos) << r.transcript;
}

TEST(CommentEntry, LoadedLineBecomesACommentOnlyOnStandardOrdersAndQuotations) {
    struct comment_case {
        char old_type;
        const char* status;
        int answer;
        const char* text_after;  // the comment text once entered (or kept)
    };
    const comment_case cases[] = {
        {'P', "5", STEP_BACK_2, "Widget long text"},  // refused: the line keeps its text
        {'S', "5", STEP_BACK_2, "Widget long text"},
        {'P', "Q", STEP_NEXT, "Now a comment"},       // a quotation's product line starts an empty comment
        {'C', "5", STEP_NEXT, "Widget long text"},    // an existing comment is amended
    };
    for (const comment_case& c : cases) {
        const child_result r = in_process(
            [&] {
                screen_pass p(ORDER_ENTRY, c.status);
                p.work.read_row = -1;
                p.work.image.line_type[0] = c.old_type;
                field_set(p.work.line.long_description, "Widget long text");
                EXPECT_EQ(opdet_comment_entry(p.context, p.work, p.product), c.answer);
                EXPECT_EQ(rtrim(field_text(p.work.line.long_description)), c.text_after);
            },
            c.old_type == 'P' && c.answer == STEP_NEXT ? "=Now a comment\nF9\n" : "F9\n");
        EXPECT_EQ(r.status, 0) << c.old_type << c.status << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP cannot_change_line") != std::string::npos, c.answer == STEP_BACK_2)
            << r.transcript;
    }
}

}  // namespace

// ---------------------------------------------------------------- the line array

namespace {

constexpr const char* ORDER = "S1";

opdet_row stored_line(int number, char type = 'P', const char* product = "ITEM") {
    opdet_row l{};
    opdet_x x{};
    opdet_new_line(l, x, ORDER, number, "EA");
    l.line_type[0] = type;
    std::snprintf(l.warehouse, sizeof l.warehouse, "W1");
    std::snprintf(l.product, sizeof l.product, "%-20s", product);
    std::snprintf(l.description, sizeof l.description, "Line %d", number);
    std::snprintf(l.unit, sizeof l.unit, "EA");
    l.line_state[0] = ' ';
    l.sell_ordered_qty = l.ordered_qty = 2;
    l.net_value = 10;
    return l;
}

// A pass of line entry standing on the first line of the order, with the
// line form open as order entry opens it; the step tables are those of
// the real tables, every step recorded.
struct array_pass : line_entry_test::line_form_pass {
    recorded_table order_entry{nullptr};
    line_step_tables tables{};
    explicit array_pass(int mode = ORDER_ENTRY) : line_form_pass(ORDER, mode) {
        header.status[0] = '2';
        handles.stock = FileOpen(STOCK_FILE, 1);
        work.view = 1;
        show_first_page();
        start_rows();
        advance();

        opdet_set_step_tables(nullptr);
        rec = recording{};
        rec.real = opdet_step_table(mode);
        order_entry = recorded_table(rec.real);
        tables = {order_entry.rows, order_entry.rows, order_entry.rows};
        opdet_set_step_tables(&tables);
    }
    ~array_pass() { opdet_set_step_tables(nullptr); }
    int screen() { return opdet_line_screen(context, work, product); }
};

using line_entry_test::cell;

class LineScreen : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"op/opdet.m", "op/ophead.m", "st/stock.m", "op/opcomm.m", "op/opdeth.m"})
            clear_table(t);
        for (int n = 1; n <= 2; ++n) {
            put_row("op/opdet.m", stored_line(n));
            // The display sequence of the lines, for sites that insert
            // lines: each line its own anchor.
            opdeth_row seq{};
            std::snprintf(seq.link_key, sizeof seq.link_key, "%-10.10s%4d", ORDER, n);
            std::snprintf(seq.line_key, sizeof seq.line_key, "%-10.10s%4d    ", ORDER, n);
            put_row("op/opdeth.m", seq);
        }
        set_projects({});
    }
};

TEST_F(LineScreen, ProductLineRunsItsStepsAndAbandoningShowsTheStoredLine) {
    const child_result r = in_process(
        [] {
            array_pass p;
            ASSERT_EQ(p.work.read_row, -1);
            EXPECT_EQ(p.screen(), 1);
            EXPECT_EQ(rec.ran, (names{"product_then_price", "line_details", "accept_price", "list_price",
                                      "unit_refresh", "net_price", "discount", "line_codes", "reversal_check",
                                      "complete_order_line"}));

            // The details answer -2: the line is abandoned, the row and the
            // work area hold the stored line again, and the screen reads
            // the same row once more.
            rec.ran.clear();
            rec.answers = {STEP_NEXT, STEP_BACK_2};
            rec.on_step = [](int step, line_entry_work& w) {
                if (step != 0) return;
                field_set(w.line.product, "CHANGED");
                putarray("line_details", "product", w.current_row, "CHANGED");
            };
            EXPECT_EQ(p.screen(), 0);
            EXPECT_EQ(rec.ran, (names{"product_then_price", "line_details"}));
            EXPECT_EQ(rtrim(field_text(p.work.line.product)), "ITEM");
            EXPECT_EQ(cell("product", 1), "ITEM");
        },
        "F9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(LineScreen, PickConfirmationIgnoresDeleteOnAnExistingLine) {
    const child_result r = in_process(
        [] {
            array_pass p(ORDER_ENTRY | OPMODE_PICK_CONFIRM);
            EXPECT_EQ(p.screen(), 0);
            opdet_row l{};
            opdet_x x{};
            EXPECT_EQ(opdet_read(-1, ORDER, 1, 0, l, x), 1);
            EXPECT_EQ(rec.ran, names{});
        },
        "F5\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("CONFIRM"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
}

// Under DA0740 at pick confirmation F13 offers the line's lots: the lot
// screen opens on the line for its picked quantity and saves them; F1 then
// checks the order's lots before the lines are left (line 2 has none: the
// clerk accepts).
TEST_F(LineScreen, PickConfirmationKeepsTheLotsOfALine) {
    clear_table("op/oplott.m");
    for (int n = 1; n <= 2; ++n) {
        opdet_row l = stored_line(n);
        l.allocated_qty = 2;
        put_row("op/opdet.m", l);
    }
    set_projects({"DA0740"});
    const child_result r = in_process(
        [] {
            see_projects();
            array_pass p(ORDER_ENTRY | OPMODE_PICK_CONFIRM);
            EXPECT_EQ(p.screen(), 0);
        },
        "F13\nF4\n=L1\nTAB\n=2\nTAB\nTAB\n=01/03/24\nF9\nF1\nF9\n");
    set_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM main (op/lot_maintenance)"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Lots incomplete"), std::string::npos) << r.transcript;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", ORDER, 1);
    const std::vector<order_lot_entry> lots = lot_load_line(key);
    ASSERT_EQ(lots.size(), 1u) << r.transcript;
    EXPECT_STREQ(lots[0].lot, "L1");
    EXPECT_DOUBLE_EQ(lots[0].quantity, 2);
}

TEST_F(LineScreen, NoInsertBeforeTheFirstLineOfTheOrder) {
    set_projects({"DA0619"});
    const child_result r = in_process(
        [] {
            see_projects();
            array_pass p;
            EXPECT_EQ(p.screen(), 0);
            EXPECT_EQ(p.work.insert_switch, 0);
        },
        "F8\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_insert_on_p1_l1"), std::string::npos) << r.transcript;
}

// The original-order records the go-to key sees: five original lines.
int g_positioned = 0;
const opdet_original_line_services five_lines{
    [](const char*) { return 5; },
    [](order_entry_context&, line_entry_work&, int number) { g_positioned = number; },
};

TEST_F(LineScreen, GoToLineAsksAgainForZeroAndStopsAtTheLastOriginalLine) {
    set_projects({"DA0282"});
    const child_result r = in_process(
        [] {
            see_projects();
            opdet_set_original_line_services(&five_lines);
            array_pass p;
            p.context.original_orders = -1;
            EXPECT_EQ(p.screen(), 1);
            EXPECT_EQ(g_positioned, 5);
            EXPECT_EQ(fnkey, 8);
        },
        "F10\n=0\nF9\n=9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto first = r.transcript.find("READ goto_line.line_no");
    ASSERT_NE(first, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ goto_line.line_no", first + 1), std::string::npos) << r.transcript;
}

// F9 on a line of an original order first asks for the order line to
// work on: left, the row is read again; chosen, the steps run, and a line
// carried back to its original order leaves the row with fnkey 8.
int g_browsed = 0;
int g_carried = 0;
const opdet_original_line_services browsed_lines{
    [](const char*) { return 5; },
    [](order_entry_context&, line_entry_work&, int) {},
    [](order_entry_context&, line_entry_work&) { return ++g_browsed == 1 ? 0 : -1; },
    [](order_entry_context&, line_entry_work&) {
        ++g_carried;
        return -1;
    },
};

TEST_F(LineScreen, F9ChoosesTheOrderLineOfAnOriginalLineAndACarriedLineLeavesTheRow) {
    set_projects({"DA0282"});
    const child_result r = in_process(
        [] {
            see_projects();
            opdet_set_original_line_services(&browsed_lines);
            array_pass p;
            p.context.original_orders = -1;
            EXPECT_EQ(p.screen(), 1);
            EXPECT_EQ(g_browsed, 2) << "asked again after the clerk left it";
            EXPECT_EQ(g_carried, 1);
            EXPECT_EQ(fnkey, 8);
            EXPECT_EQ(rec.ran.size(), 10u) << "the steps ran once, after the choice";
        },
        "F9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(LineScreen, TwelveTogglesTheViews) {
    struct toggle_case {
        const char* project;
        bool backwards;  // Left, which the toggle views alone accept
        int from;
        std::vector<int> views;  // the views F12 (or Left) leads to in turn
    };
    const toggle_case cases[] = {
        {"DA0730", false, 1, {2, 1, 2, 1}},
        {"DA0431", false, 1, {2, 3, 4, 1, 2}},
        {"DA0431", true, 4, {3, 2, 1}},
        {"DA0431 DA0730", false, 1, {2, 3, 4, 1}},
    };
    for (const toggle_case& c : cases) {
        if (std::string(c.project).find(' ') != std::string::npos) set_projects({"DA0431", "DA0730"});
        else set_projects({c.project});
        const child_result r = in_process([&] {
            see_projects();
            std::vector<int> views;
            int view = c.from;
            for (size_t i = 0; i < c.views.size(); ++i) views.push_back(view = opdet_next_view(view, c.backwards));
            EXPECT_EQ(views, c.views);
        });
        EXPECT_EQ(r.status, 0) << c.project;
    }
    // On the screen: F12 shows the three toggle forms in turn and comes
    // back to the line form, where F1 leaves.
    set_projects({"DA0431"});
    const child_result r = in_process(
        [] {
            see_projects();
            array_pass p;
            EXPECT_EQ(p.screen(), 0);
            EXPECT_EQ(p.work.view, 1);
        },
        "F12\nF12\nF12\nF12\nF1\n");
    set_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto t1 = r.transcript.find("FORM toggle_1");
    const auto t2 = r.transcript.find("FORM toggle_2");
    const auto t3 = r.transcript.find("FORM toggle_3");
    const auto back = r.transcript.find("READ line_details.warehouse[1]", t3);
    EXPECT_TRUE(t1 < t2 && t2 < t3 && t3 < back && back != std::string::npos) << r.transcript;
}

using line_entry_test::a_comment;

TEST_F(LineScreen, StandardCommentCodeOnANewRowInsertsItsLines) {
    put_row("op/opcomm.m", a_comment("TERMS", {"Net 30 days", "Carriage paid", "", "Thank you"}));
    const child_result r = in_process(
        [] {
            array_pass p;
            opdet_set_step_tables(nullptr);  // the real steps of comment lines
            p.advance(2);
            ASSERT_EQ(p.work.current_row, 3);
            ASSERT_EQ(p.work.read_row, 0);
            EXPECT_EQ(p.screen(), 1);
            EXPECT_EQ(p.lines, 3);
            EXPECT_EQ(cell("description2", 3), "Net 30 days");
            EXPECT_EQ(cell("description2", 4), "Carriage paid");
            EXPECT_EQ(cell("description2", 5), "Thank you");
            opdet_row line{};
            opdet_x x{};
            ASSERT_EQ(opdet_read(-1, ORDER, 5, 0, line, x), 1);
            EXPECT_EQ(line.line_type[0], 'C');
            EXPECT_EQ(rtrim(field_text(line.long_description)), "Thank you");
            EXPECT_NE(opdet_read(-1, ORDER, 6, 0, line, x), 1);
        },
        "=d\nENTER\n=TERMS\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(LineScreen, StoreBrowseWithoutAProductRefusesAndLeavesTheRow) {
    const child_result r = in_process(
        [] {
            array_pass p;
            p.advance(2);
            char key[LINE_STOCK_KEY_SIZE] = "W1";
            field_set(p.work.line.warehouse, "W1");
            oi_line_browse(p.context, p.work, p.product, 3, 2, key);
            EXPECT_EQ(gotkey, 1);
            EXPECT_EQ(rtrim(field_text(p.work.line.product)), "");
            EXPECT_EQ(cell("product", 3), "");
        },
        // The seventh entry of the order-entry menu is the store browse.
        "DOWN\nDOWN\nDOWN\nDOWN\nDOWN\nDOWN\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_product_specified"), std::string::npos) << r.transcript;
}

TEST_F(LineScreen, DetailsLegendHoldsAtMostSixTextsARow) {
    set_projects({"DA0263", "DA0746", "DA0820", "DA0277", "DA0282"});
    set_key("RB_INSTAL", "YES");
    const child_result r = in_process([] {
        see_projects();
        line_details_legend_inputs in;
        in.mode = ORDER_ENTRY;
        in.stock_item_flags = 2;
        in.stock_installed = in.bom_installed = true;
        in.trial_kit = in.stock_roll = true;
        in.units_switch = 1;
        in.multi_unit = true;
        in.unit_details_fields = 2;
        in.contract_allowed = true;
        in.ec_trade = true;
        in.transport_status = '1';
        const line_details_legend l = oi_line_details_legend(in);
        EXPECT_EQ(l.row_a, (names{"f6_contract", "f2_browse", "f4_trial_kit", "f8_future_stock", "f7_unit_details",
                                  "f3_next_section_no"}));
        EXPECT_EQ(l.row_b, (names{"f1_abandon", "f14_ec_dets", "tax_fnkey_msg", "f13_transport", "f10_amend_section",
                                  "f9_accept"}));
        std::vector<int> keys = l.keys;
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
        // Pick confirmation shows no EC details.
        in.mode |= OPMODE_PICK_CONFIRM;
        const line_details_legend m = oi_line_details_legend(in);
        EXPECT_EQ(std::count(m.row_b.begin(), m.row_b.end(), "f14_ec_dets"), 0);
    });
    set_projects({});
    set_key("RB_INSTAL", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(LineScreen, ArrayLegendJoinsItsTextsInOrder) {
    set_projects({"DA0730", "DA0282"});
    const child_result r = in_process([] {
        see_projects();
        oi_line_fkey_sets(-1, ORDER_ENTRY, 2, 0, 0, 0, 0, 0, -1);
        EXPECT_EQ(std::string(oi_line_legend_text(2)),
                  fmsg("f1_f9") + ", " + fmsg("ord_fnkey_line4") + ", " + fmsg("f10_goto_line") + fmsg("f6_move"));
        EXPECT_EQ(std::string(oi_line_legend_text(1)), fmsg("f2_f3_f4_f5_f6_f7"));
        // In pick confirmation the first line offers no delete, and browse
        // only on a line added during the confirmation.
        oi_line_fkey_sets(-1, ORDER_ENTRY | OPMODE_PICK_CONFIRM, 2, 0, 0, 0, 0, 0, -1);
        EXPECT_EQ(std::string(oi_line_legend_text(1)), fmsg("f3_f6_f7"));
        oi_line_fkey_sets(-1, ORDER_ENTRY | OPMODE_PICK_CONFIRM, 2, 0, 0, -1, 0, 0, 0);
        EXPECT_EQ(std::string(oi_line_legend_text(1)), fmsg("f2_f3_f6_f7"));
    });
    set_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(LineScreen, FiscalProductCodeTypedWithoutWarehouseNamesItsStockRecord) {
    clear_table("st/stsdescl.m");
    stsdescl_row d{};
    field_set(d.sales_type, "NCM1");
    field_set(d.warehouse, "W1");
    field_set(d.product, "HAT");
    put_row("st/stsdescl.m", d);
    set_key("LEGALPAPER", "INVOICE");
    const child_result r = in_process(
        [] {
            array_pass p;
            p.advance(2);
            std::string seen;
            rec.on_step = [&](int step, line_entry_work& w) {
                if (step == 0)
                    seen = std::string(field_text(w.line.warehouse)) + "/" +
                           std::string(rtrim(field_text(w.line.product))) + "/" +
                           std::string(rtrim(std::string_view(w.line_legal.gap_151)));
            };
            rec.answers = {STEP_BACK};
            EXPECT_EQ(p.screen(), 0);
            EXPECT_EQ(seen, "W1/HAT/NCM1");
        },
        "ENTER\n=NCM1\nF9\nF1\n");
    set_key("LEGALPAPER", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(LineScreen, BrowseFromTheWarehouseFieldEndsWhenNoWarehouseIsChosen) {
    put_row("st/stkwh.m", [] {
        stkwh_row w{};
        field_set(w.warehouse, "W1");
        return w;
    }());
    const child_result r = in_process(
        [] {
            array_pass p;
            p.handles.warehouse = FileOpen(15, 1);
            char key[LINE_STOCK_KEY_SIZE] = "W1ITEM";
            oi_line_browse(p.context, p.work, p.product, 1, 1, key);
            EXPECT_EQ(gotkey, 1);
            EXPECT_EQ(rtrim(field_text(p.work.line.product)), "ITEM");
        },
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("BROWSE"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("MENU"), std::string::npos) << r.transcript;
}

TEST_F(LineScreen, ServiceChosenFromTheMenuHasNoWarehouse) {
    opserv_row sv{};
    field_set(sv.service, "FIT");
    field_set(sv.description, "Fitting");
    put_row("op/opserv.m", sv);
    const child_result r = in_process(
        [] {
            array_pass p(ORDER_ENTRY | OPMODE_PICK_CONFIRM);
            p.handles.service = FileOpen(7, 1);
            p.advance(2);
            char key[LINE_STOCK_KEY_SIZE] = "W1";
            field_set(p.work.line.warehouse, "W1");
            oi_line_browse(p.context, p.work, p.product, 3, 1, key);
            EXPECT_EQ(gotkey, 9);
            EXPECT_EQ(std::string(p.work.line.warehouse), "  ");
            EXPECT_EQ(rtrim(field_text(p.work.line.product)), "FIT");
            EXPECT_EQ(rtrim(field_text(p.work.line.description)), "Fitting");
            EXPECT_EQ(std::string(key), "  FIT                 ");
        },
        // Pick confirmation offers services first.
        "F9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(LineScreen, MoveListKeepsAnExistingLineAndIsIgnoredOnANewRow) {
    const child_result r = in_child(
        [] {
            array_pass p;
            // F6, then "keep the line and go on": the row is put back and
            // the line counts as amended.
            p.work.amend = 0;
            EXPECT_EQ(p.screen(), 1);
            EXPECT_NE(p.work.amend, 0);
            // F6, then "previous page" (F7 in the list) goes back a page.
            EXPECT_EQ(p.screen(), -1);
            // On a new row keeping and advancing are ignored; F1 leaves.
            p.advance(2);
            ASSERT_EQ(p.work.read_row, 0);
            EXPECT_EQ(p.screen(), 0);
            EXPECT_EQ(rec.ran, names{});
        },
        "F6\nF4\nF6\nF7\nF6\nF4\nF6\nF9\nF7\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
}

TEST_F(LineScreen, StockCreditNoteKeepsTheStockKeyOfItsLinesAndTakesNewCommentsOnly) {
    set_projects({"DA0611"});
    const child_result r = in_process(
        [] {
            see_projects();
            array_pass p(CREDIT | OPMODE_CREDIT_STOCK);
            ASSERT_EQ(p.work.read_row, -1);
            // The stock key as loaded: the line's steps run (and here
            // abandon it at once).
            rec.answers = {STEP_BACK};
            EXPECT_EQ(p.screen(), 0);
            EXPECT_EQ(rec.ran, (names{"product_then_price"}));
            // Another product on the same line is refused before any step.
            rec.ran.clear();
            EXPECT_EQ(p.screen(), 0);
            EXPECT_EQ(rec.ran, names{});
        },
        "F9\nF1\nTAB\n=OTHER\nF9\nENTER\nF1\n");
    set_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP cannot_change_whprod"), std::string::npos) << r.transcript;
}

// The order sections of a test order: S0001 and S0002 exist, codes are an
// S and four digits, and the sections screen adds the section it is shown.
std::vector<std::string> g_sections;
std::vector<std::string> g_screens;
const opdet_section_services test_sections{
    nullptr,
    [](const order_entry_context&, const line_entry_work&, char* out) { out[0] = '\0'; },
    nullptr,
    nullptr,
    [](const order_entry_context&, const char* section) {
        const std::string s(rtrim(section));
        return std::find(g_sections.begin(), g_sections.end(), s) != g_sections.end() ? -1 : 0;
    },
    [](const order_entry_context&, const char* section) {
        const std::string s(rtrim(section));
        return s.size() == 5 && s[0] == 'S' && s.find_first_not_of("0123456789", 1) == std::string::npos ? -1 : 0;
    },
    [](const order_entry_context&, char* out) { std::snprintf(out, 11, "S%04zu", g_sections.size() + 1); },
    [](order_entry_context&, const char* section) {
        g_screens.push_back(std::string(rtrim(section)));
        g_sections.push_back(std::string(rtrim(section)));
    },
    nullptr,
};

TEST(CommentSections, NextSectionAndUnknownOrBadCodes) {
    set_projects({"DA0277", "DA0282"});
    const child_result r = in_process(
        [] {
            see_projects();
            opdet_set_section_services(&test_sections);
            screen_pass p;
            field_set(p.header.date_required, "20260105");
            g_sections = {"S0001", "S0002"};
            // F6 proposes the section after S0002 and opens its screen;
            // F9 then takes it.
            EXPECT_EQ(opdet_comment_entry(p.context, p.work, p.product), STEP_NEXT);
            EXPECT_EQ(rtrim(field_text(p.work.section)), "S0003");
            EXPECT_EQ(rtrim(field_text(p.work.line.ship_date)), "20260105");
            EXPECT_EQ(g_screens, (names{"S0003"}));
            // A code that does not exist opens the sections screen; one that
            // does not fit the format is refused.
            g_screens.clear();
            EXPECT_EQ(opdet_comment_entry(p.context, p.work, p.product), STEP_BACK_2);
            EXPECT_EQ(g_screens, (names{"X1"}));
            opdet_set_section_services(nullptr);
        },
        "=Deliver Monday\nF6\nF9\n=Note\nTAB\n=X1\nF9\nF9\nENTER\nF1\n");
    set_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("READ comments.section"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP os_bad_section"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
}

// The key a row slot holds.
std::string row_slot(int row) {
    char key[ROW_KEY_SIZE] = {};
    oi_row_key_slot(row, key, ROW_SLOT_GET);
    return std::string(rtrim(key));
}

std::string line_key_of(int number) {
    char key[ROW_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-10.10s%4d", ORDER, number);
    return key;
}

// A line inserted before another and finished stays on its row as an
// existing line: the page is drawn again in the order of the sequence, the
// row steps back by one so that the next row is the inserted line again,
// and the insert switch is cleared. On the first row of a page the row
// steps back to the last row of the page before, which the next row turns
// into this page again without drawing it.
TEST_F(LineScreen, FinishedInsertedLineStaysOnItsRowAsAnExistingLine) {
    set_projects({"DA0619"});
    const struct {
        int rows;          // rows of a page
        int steps;         // rows gone on from the first before the insertion
        int page_after;    // page once the driver went on to the next row
        const char* rows_after[2];  // lines on the first two rows then
    } cases[] = {
        {8, 1, 1, {"1", "4"}},  // line 4 before line 2 on row 2 of page 1
        {2, 2, 2, {"4", "3"}},  // line 4 before line 3 on row 1 of page 2
    };
    for (const auto& c : cases) {
        // Lines 1 to 3, each its own anchor.
        for (const char* t : {"op/opdet.m", "op/opdeth.m"}) clear_table(t);
        for (int n = 1; n <= 3; ++n) {
            put_row("op/opdet.m", stored_line(n));
            opdeth_row seq{};
            std::snprintf(seq.link_key, sizeof seq.link_key, "%-10.10s%4d", ORDER, n);
            std::snprintf(seq.line_key, sizeof seq.line_key, "%-10.10s%4d    ", ORDER, n);
            put_row("op/opdeth.m", seq);
        }
        const child_result r = in_process(
            [&] {
                see_projects();
                array_pass p;
                p.context.rows = c.rows;
                line_entry_work fresh{};
                fresh.view = 1;
                p.work = fresh;
                opdet_show_first_page(p.context);
                p.work.redraw_off = -1;
                oi_line_context_init(p.work, p.handles.line, ORDER);
                oi_next_line(p.context, p.work);
                oi_load_current_line(p.context, p.work);
                for (int i = 0; i < c.steps; ++i) {
                    oi_next_line(p.context, p.work);
                    oi_load_current_line(p.context, p.work);
                }
                const int row = p.work.current_row;
                const int page = p.work.page;

                EXPECT_EQ(p.screen(), 1);  // F8: line 4 stands on the row
                ASSERT_EQ(p.work.insert_switch, -1);
                ASSERT_EQ(row_slot(row), line_key_of(4));
                oi_load_current_line(p.context, p.work);
                EXPECT_EQ(p.screen(), 1);  // entered and finished

                EXPECT_EQ(p.work.insert_switch, 0);
                EXPECT_EQ(p.work.read_row, -1);
                EXPECT_EQ(row_slot(row), line_key_of(4));
                EXPECT_EQ(row_slot(row + 1), line_key_of(c.steps == 1 ? 2 : 3));
                if (row == 1) {
                    EXPECT_EQ(p.work.current_row, c.rows);
                    EXPECT_EQ(p.work.page, page - 1);
                    EXPECT_EQ(p.work.redraw_off, -1);
                } else {
                    EXPECT_EQ(p.work.current_row, row - 1);
                    EXPECT_EQ(p.work.page, page);
                }

                // The driver goes on to the next row: the inserted line.
                oi_next_line(p.context, p.work);
                oi_load_current_line(p.context, p.work);
                EXPECT_EQ(p.work.page, c.page_after);
                EXPECT_EQ(p.work.current_row, row);
                EXPECT_EQ(std::string(rtrim(p.work.line_key)), line_key_of(4));
                // Drawn in the order of the sequence: line 2 after the inserted line.
                if (c.rows == 8) { EXPECT_EQ(cell("lineno", 3), "2"); }
                EXPECT_EQ(row_slot(1), line_key_of(std::atoi(c.rows_after[0])));
                EXPECT_EQ(row_slot(2), line_key_of(std::atoi(c.rows_after[1])));
            },
            "F8\n=d\nTAB\n=Note\nF9\n");
        EXPECT_EQ(r.status, 0) << c.rows << "\n" << r.transcript;
    }
    set_projects({});
}

// With branches in use the browses of the line array offer only what the
// user's branches allow: the warehouse browse shows the branch column while
// the call runs, the restriction is off again after it, and a user without
// any branch gets no browse at all.
TEST_F(LineScreen, BrowsesRunUnderTheBranchRestriction) {
    put_row("st/stkwh.m", [] {
        stkwh_row w{};
        field_set(w.warehouse, "W1");
        return w;
    }());
    stkwbr_row wb{};
    std::memcpy(wb.branch, "N1", 2);
    std::memcpy(wb.warehouse, "W1", 2);
    put_row("st/stkwbr.m", wb);
    stkubr_row ub{};
    std::memcpy(ub.user_name, "clerk   ", 8);
    ub.branch[0] = ub.branch[1] = HighChar();
    put_row("st/stkubr.m", ub);
    const struct {
        const char* projects;
        const char* user;
        bool browsed, branch_column;
    } cases[] = {
        {"DA0744", "clerk", true, true},
        {"DA0744", "nobody", false, false},
        {"", "clerk", true, false},
    };
    for (const auto& c : cases) {
        if (*c.projects) set_projects({c.projects});
        else set_projects({});
        const child_result r = in_process(
            [&] {
                see_projects();
                setenv("VESTRA_USER", c.user, 1);
                array_pass p;
                p.handles.warehouse = FileOpen(15, 1);
                char key[LINE_STOCK_KEY_SIZE] = "W1ITEM";
                oi_line_browse(p.context, p.work, p.product, 1, 1, key);
                EXPECT_EQ(branch_restrict_flag(2), 0);
            },
            "F1\n");
        EXPECT_EQ(r.status, 0) << c.projects << " " << c.user << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("BROWSE") != std::string::npos, c.browsed) << c.user << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find(" Br ") != std::string::npos, c.branch_column) << c.projects << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP no_branches") != std::string::npos, !c.browsed) << r.transcript;
    }
    set_projects({});
}

}  // namespace
