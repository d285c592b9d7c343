// The line screen's step tables run through scripted steps that record
// which real step stood in their cell, the browse menu and the legends,
// and the service and comment steps on the scripted screen.
#include "sales/line_screen/line_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/order_records/order_records.h"
#include "common/order_stock/line_work.h"
#include "common/testing/common_test_support.h"
#include "common/testing/order_line_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_details/line_details.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_price/line_price.h"
#include "sales/line_product/line_product.h"
#include "sales/line_save/line_save.h"
#include "sales/line_screen/line_browse.h"
#include "sales/line_screen/line_steps.h"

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
};
recording rec;

template <int R, int C>
int recorded(order_entry_context&, line_entry_work&, product_work&) {
    const line_step real = rec.real[R][C];
    const std::string name = step_name(real);
    rec.ran.push_back(name);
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
        for (int r = 0; r < MAX_ROWS; ++r) {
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
