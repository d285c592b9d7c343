// What the line details show from the line-entry work area beside the
// line itself: the current cost for a customer who sees costs, the product
// tax indicator, the back-order pick text, the second stock message by the
// site's free-quantity formula and the free-quantity discount text.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/orders/order_totals/line_details.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/free_quantity/free_quantity.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/sales.h"
#include "platform/base/env.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "tables/cost_helpers.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// The project file under this company's root is shared by the tests here, which is why each of
// them ends by emptying the project list.
TempCompanyEnvironment* const company = temp_company();

// A details form with the fields these texts go to, in a data home of the
// test's own (for the run).
void use_details_form() {
    namespace fs = std::filesystem;
    const fs::path home = company->root() / "details-texts-home";
    // The copy is made once: later cases find the data directory in place and skip both the
    // copying and the writing of the form. A field added to the list below therefore shows up only
    // in a newly made home.
    if (!fs::exists(home / "data")) {
        fs::create_directories(home);
        fs::copy(fs::path(vestra_home()) / "data", home / "data", fs::copy_options::recursive);
        fs::create_directories(home / "data" / "forms" / "ot");
        // The directory, file and form names must agree with the calls below: setapp is given "ot"
        // and "texts", openform "details". The eleven fields take the numbers 1 to 11 from row.
        std::ofstream out(home / "data" / "forms" / "ot" / "texts.frm");
        out << "form details title=\"Line\"\n";
        int row = 1;
        for (const char* f : {"list_price", "price", "discount", "value", "current_cost_prompt", "current_cost",
                              "vat_code", "product_tax_ind", "bo_pick_qty", "stock_message", "stock_message_x"})
            out << "  field " << f << " -S30 " << row++ << " 20\n";
        out << "end\n";
    }
    // The old home has served as the source of the copy by now, so it can be replaced. The
    // messages are reloaded and the form opened after this line so that they come from the copied
    // home.
    setenv("VESTRA_HOME", home.c_str(), 1);
    msg_reload();
    setapp("ot", "texts", 0);
    openform("details");
}

// The installed projects, as set_projects does for a list known at
// compile time.
void use_projects(const std::vector<const char*>& codes) {
    static long stamp = 500000;
    const std::string file = (company->root() / "t1" / "projects").string();
    {
        // The inner block closes the stream before utimes runs; a flush after it would set the
        // modification time again and undo the stamp.
        std::ofstream out(file);
        for (const char* c : codes) out << c << "\n";
    }
    // Each call gives the file a new time, one second later than the last, even when two cases run
    // within the same second. Braced values are evaluated left to right, so both entries carry the
    // raised stamp: 1500001 on the first call.
    const timeval times[2] = {{static_cast<time_t>(1000000 + ++stamp), 0}, {static_cast<time_t>(1000000 + stamp), 0}};
    utimes(file.c_str(), times);
}

// One row of a case table: the settings that run_cases and show apply, then what the transcript
// must contain. The shown entries are written as field = "text", the empty ones as bare field
// names.
struct shown_case {
    const char* name;
    std::vector<const char*> projects;
    const char* pick_key;  // OPBACKPICK
    char cost_option;
    int display_off;
    std::vector<const char*> shown, empty;  // field texts shown; fields left empty
};

// The line of the cases: stock 10 free, 4 on order; ordered 12 at a cost
// of 4.5, VAT code "S", product tax indicator "T1", pick text "3".
std::string show(const shown_case& c, const char* formula) {
    // The records and the work area are built inside the lambda, so a case starts from fresh ones
    // and hands back only its status and transcript.
    const child_result r = in_process([&] {
        see_projects();
        use_details_form();
        stock_row stock{};
        stock_record_clear(stock);
        stock_row_key_set(stock, "01", "SHIRT");
        field_set(stock.unit_code, "EA");
        stock.units = 10;
        stock.on_order_qty = 4;
        opdet_row line{};
        field_set(line.line_key, "ORD1         1");
        field_set(line.line_type, "P");
        field_set(line.warehouse, "01");
        field_set(line.product, "SHIRT");
        field_set(line.vat_code, "S");
        line.ordered_qty = 12;
        line.unit_cost = 4.5;
        opdet_x x{};
        field_set(x.product_tax_ind, "T1");
        order_decimal_formats formats{};
        formats.qty_dp = 2;
        // The doubled percent sign leaves "%20.3f" in the buffer. Three decimals here against two
        // in the currency format let a case tell which format was used: the cost 4.5 must appear
        // as "4.500".
        std::snprintf(formats.value_format, sizeof formats.value_format, "%%20.3f");
        std::snprintf(formats.currency_format, sizeof formats.currency_format, "%%20.2f");
        char letters[31] = {};
        char signs[31] = {};
        fqty_formula_parse(formula, letters, signs);
        oi_line_work work{};
        work.line = &line;
        work.line_x = &x;
        work.formats = &formats;
        work.mode = 2;
        work.cost_option = c.cost_option;
        work.display_off = c.display_off;
        work.pick_text = "3";
        work.free_qty_letters = letters;
        work.free_qty_signs = signs;
        // The texts agree with one another: 20.00 less 5 per cent is 19.00. The cases expect the
        // first as the discount and the third as the price.
        std::snprintf(work.texts.prices[0], sizeof work.texts.prices[0], "5.00");
        std::snprintf(work.texts.prices[1], sizeof work.texts.prices[1], "20.00");
        std::snprintf(work.texts.prices[2], sizeof work.texts.prices[2], "19.00");
        oi_show_line_details(work, "details", stock, 1, 0, 0);
        flushscr();
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    return r.transcript;
}

void run_cases(const std::vector<shown_case>& cases, const char* formula = "") {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Projects and key are written before show runs, because the details are filled there and
        // must already see the settings of this case.
        use_projects(c.projects);
        set_key("OPBACKPICK", c.pick_key);
        const std::string t = show(c, formula);
        for (const char* e : c.shown) EXPECT_NE(t.find(e), std::string::npos) << e << "\n" << t;
        // The two leading blanks and the line end pin the whole line, so looking for an empty
        // "price" is not satisfied by an empty "list_price".
        for (const char* e : c.empty)
            EXPECT_NE(t.find("  " + std::string(e) + " = \"\"\n"), std::string::npos) << e << "\n" << t;
    }
}

// The cases pair a project with the switch it works with. The current cost needs both DA0432 and
// cost option 'Y', and then the price fields stay empty; the pick text needs both DA0609 and
// OPBACKPICK at LINES.
TEST(LineDetailsTexts, CostTaxAndPickTextsFollowTheirProjects) {
    set_key("BMSPALLOCS", "NO");
    run_cases({
        {"plain", {}, "", ' ', 0,
         {"price = \"19.00\"", "discount = \"5.00\"", "vat_code = \"S\""},
         {"current_cost", "product_tax_ind", "bo_pick_qty"}},
        {"a customer who sees costs without the project", {}, "", 'Y', 0, {"price = \"19.00\""}, {"current_cost"}},
        {"current cost instead of the prices", {"DA0432"}, "", 'Y', 0, {"current_cost = \"4.500\""},
         {"list_price", "price", "discount"}},
        {"a customer who does not see costs", {"DA0432"}, "", 'N', 0, {"price = \"19.00\""}, {"current_cost"}},
        {"product tax indicator", {"DA0263"}, "", ' ', 0, {"product_tax_ind = \"T1\""}, {}},
        {"no tax texts while the line is filled without the screen", {"DA0263", "DA0729"}, "", ' ', -1, {},
         {"product_tax_ind"}},
        {"pick text kept by line", {"DA0609"}, "LINES", ' ', 0, {"bo_pick_qty = \"3\""}, {}},
        {"pick text not kept by line", {"DA0609"}, "ORDERS", ' ', 0, {}, {"bo_pick_qty"}},
    });
    set_projects({});
}

// With the formula P+D the 10 in stock and the 4 on order make 14.00, shown with the two quantity
// decimals. With only one of the two projects the second message stays empty while the first is
// unchanged.
TEST(LineDetailsTexts, TheFormulaGivesTheSecondStockMessage) {
    set_key("BMSPALLOCS", "NO");
    run_cases(
        {
            {"both projects", {"DA0283", "DA0546"}, "", ' ', 0,
             {"stock_message = \"Free stock 10.00 EA\"", "stock_message_x = \"Free stock 14.00 EA\""}, {}},
            {"one of them", {"DA0283"}, "", ' ', 0, {"stock_message = \"Free stock 10.00 EA\""}, {"stock_message_x"}},
        },
        "P+D");
    set_projects({});
}

TEST(LineDetailsTexts, ALineEarningFreeQuantitiesShowsItInsteadOfItsDiscount) {
    set_key("BMSPALLOCS", "NO");
    opdeth_row link{};
    // The link key equals the line key that show gives its line, which ties this row to it. The
    // row stays for both cases, so the project alone makes the difference.
    field_set(link.link_key, "ORD1         1");
    field_set(link.line_key, "ORD1         0");
    put_row("op/opdeth.m", link);
    // The expected words come from the message itself, so the test holds when its wording changes.
    // The string has to outlive run_cases, since the case keeps only a pointer to its characters.
    const std::string words = "discount = \"" + std::string(rtrim(fmsg("free_quantity"))) + "\"";
    run_cases({
        {"linked line with the project", {"DA0514"}, "", ' ', 0, {words.c_str()}, {}},
        {"without the project", {}, "", ' ', 0, {"discount = \"5.00\""}, {}},
    });
    set_projects({});
}

}  // namespace
