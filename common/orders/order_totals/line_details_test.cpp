/*
 * Checks the free-stock message by its returned text, and the details form by what a child run
 * writes to its transcript. The message test calls oi_free_stock_message directly without a form.
 * The form tests open a small form of their own through use_details_form, fill a line and its work
 * by hand, call oi_show_line_details and search the transcript for pieces such as field = "value".
 * Projects, system keys and the registered reservation function outlast a single case, so the
 * tests set them before use.
 */
#include "common/orders/order_totals/line_details.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/env.h"
#include "platform/base/messages.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include "common/screens/testing/common_test_support.h"
#include "extensions/sales.h"
#include "platform/base/strings.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// Shared by the tests here; use_details_form builds its data home below this environment's root.
TempCompanyEnvironment* const company = temp_company();

// Answers 5 for the product PROJ and 0 for others, so an expected 15.00 can only come from the
// registered function being asked about the right line.
double reservation_of_project_line(const opdet_row& line) {
    return std::string(rtrim(field_text(line.product, sizeof line.product))) == "PROJ" ? 5 : 0;
}

TEST(FreeStockMessage, TheMessageShowsFreeStockByLineAndReservation) {
    set_key("BMSPALLOCS", "NO");
    stock_row stock{};
    stock_record_clear(stock);
    stock_row_key_set(stock, "01", "SHIRT");
    field_set(stock.unit_code, "EA");
    stock.units = 12.5;
    stock.allocated_qty = 2.5;  // free 10
    // Free stock is 12.5 - 2.5 = 10, and the reservation makes it 15. Each of the three rows
    // expecting an empty text trips just one condition: stocked 0, the credit-note bit, or the
    // bundle type in lower case. Mode 0x10 leaves bit 0x8 clear, so it does not count as a credit
    // note.
    struct {
        const char* name;
        const char* product;
        const char* line_type;
        const char* decimals;
        int stocked;
        int mode;
        bool reservations;
        const char* expect;
    } cases[] = {
        {"stocked item", "SHIRT", "P", "", 1, 0x10, false, "Free stock 10.00 EA"},
        {"project reservation raises free stock", "PROJ", "P", "", 1, 0x10, true, "Free stock 15.00 EA"},
        {"no reservation service", "PROJ", "P", "", 1, 0x10, false, "Free stock 10.00 EA"},
        {"decimals override 0", "SHIRT", "P", "0", 1, 0x10, false, "Free stock 10 EA"},
        {"the next line has the usual decimals", "SHIRT", "P", "", 1, 0x10, false, "Free stock 10.00 EA"},
        {"service line", "SERV", "S", "", 0, 0x10, false, ""},
        {"credit note", "SHIRT", "P", "", 1, OI_MODE_CREDIT_NOTE, false, ""},
        {"bundle line", "KIT", "b", "", 1, 0x10, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row, so the PROJ row without reservations really runs without the
        // function that the row before it registered.
        oi_set_project_reserved_qty(c.reservations ? reservation_of_project_line : nullptr);
        // A fresh line for each row keeps the decimals override "0" from reaching the row after
        // it, which expects two decimals again.
        opdet_row line{};
        field_set(line.product, c.product);
        field_set(line.line_type, c.line_type);
        field_set(line.stock_qty_decs, c.decimals);
        EXPECT_EQ(oi_free_stock_message(line, stock, c.stocked, c.mode, 2, nullptr), c.expect);
    }
    // The function pointer is process-wide, so it is cleared for whatever runs next in this
    // process.
    oi_set_project_reserved_qty(nullptr);
}

// A details form with the fields the details show, in a data home of
// the test's own (in a child).
void use_details_form() {
    namespace fs = std::filesystem;
    const fs::path home = company->root() / "details-home";
    // The directory stays on disk between children, so the first one builds it and later ones find
    // it ready. The data is copied whole because the environment variable below replaces the
    // entire home, not just the form.
    if (!fs::exists(home / "data")) {
        fs::create_directories(home);
        fs::copy(fs::path(vestra_home()) / "data", home / "data", fs::copy_options::recursive);
        fs::create_directories(home / "data" / "forms" / "ot");
        // The stream is closed at the end of this block, which writes the form out before openform
        // reads it.
        std::ofstream out(home / "data" / "forms" / "ot" / "lines.frm");
        out << "form details title=\"Line\"\n";
        // Each field gets a row of its own, 1 to 17. The form leaves out some fields that the code
        // puts, such as weight; an expectation can only name a field listed here.
        int row = 1;
        for (const char* f : {"warehouse", "product", "quantity", "all_quantity", "despatch_quantity", "unit",
                              "line_cost", "list_price", "price", "discount", "value", "stock_message",
                              "tran_list_price", "tran_price", "package", "product_group_a", "product_group_d"})
            out << "  field " << f << " -S30 " << row++ << " 20\n";
        out << "end\n";
    }
    // The home has to change before the messages are reloaded and the form is opened, as both
    // should come from the new data. The application names in setapp match the path of the form
    // written above.
    setenv("VESTRA_HOME", home.c_str(), 1);
    msg_reload();
    setapp("ot", "lines", 0);
    openform("details");
}

TEST(LineDetails, TheDetailsShowTheLineByItsMode) {
    set_key("BMSPALLOCS", "NO");
    // The quantities 12, 10 and 5 differ, so with a unit cost of 4 each line cost tells which one
    // was used: 48 ordered, 40 allocated, 20 invoiced. The second quantity text is 10 in each row;
    // only the field that receives it changes with the mode.
    struct {
        const char* name;
        int mode, required_qty, back_order_split;
        std::vector<const char*> expect;
    } cases[] = {
        {"order entry", 2, 0, 0,
         {"quantity = \"12\"", "all_quantity = \"10\"", "line_cost = \"48.00\"", "stock_message = \"Free stock 10.00 EA\"",
          "price = \"19.00\"", "tran_price = \"19.50\""}},
        {"back-order split costs the allocated quantity", 2, 0, 1, {"line_cost = \"40.00\""}},
        {"direct invoice entry without the required quantity", 1, 0, 0,
         {"quantity = \"\"", "despatch_quantity = \"10\"", "line_cost = \"20.00\""}},
        {"direct invoice entry with the required quantity", 1, -1, 0, {"quantity = \"12\"", "line_cost = \"48.00\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The form work runs in a child, so its changed home and open form do not reach the next
        // case; the parent sees only the status and the transcript.
        const child_result r = in_process([&] {
            use_details_form();
            stock_row stock{};
            stock_record_clear(stock);
            stock_row_key_set(stock, "01", "SHIRT");
            field_set(stock.unit_code, "EA");
            stock.units = 10;
            opdet_row line{};
            field_set(line.line_type, "P");
            field_set(line.warehouse, "01");
            field_set(line.product, "SHIRT");
            field_set(line.unit, "EA");
            line.ordered_qty = 12;
            line.allocated_qty = 10;
            line.despatched_qty = 5;
            line.unit_cost = 4;
            order_decimal_formats formats{};
            formats.qty_dp = 2;
            // The doubled percent sign leaves "%.2f" in the format, which is then used in place of
            // the "%20.2f" fallback.
            std::snprintf(formats.currency_format, sizeof formats.currency_format, "%%.2f");
            oi_line_work work{};
            work.line = &line;
            work.formats = &formats;
            work.mode = c.mode;
            work.required_qty = c.required_qty;
            std::snprintf(work.texts.qty1, sizeof work.texts.qty1, "12");
            std::snprintf(work.texts.qty2, sizeof work.texts.qty2, "10");
            // Index 2 feeds "price" and index 5 feeds "tran_price"; the latter is shown because
            // the last argument of the call is 1.
            std::snprintf(work.texts.prices[2], sizeof work.texts.prices[2], "19.00");
            std::snprintf(work.texts.prices[5], sizeof work.texts.prices[5], "19.50");
            oi_show_line_details(work, "details", stock, 1, c.back_order_split, 1);
            flushscr();
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
        for (const char* e : c.expect) EXPECT_NE(r.transcript.find(e), std::string::npos) << e << "\n" << r.transcript;
    }
}

TEST(LineDetails, PackageAndProductGroupsShowWhereInstalled) {
    // Both group fields exist on the form, so their absence in the first row is due to the project
    // switch. The package expected there shows that the form was really filled, and not that the
    // transcript was empty.
    struct {
        bool groups;
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {false, {"package = \"BX\""}, {"product_group_a = \"GA\"", "product_group_d = \"GD\""}},
        {true, {"product_group_a = \"GA\"", "product_group_d = \"GD\""}, {}},
    };
    for (const auto& c : cases) {
        if (c.groups)
            set_projects({"DA0512"});
        else
            set_projects({});
        const child_result r = in_process([&] {
            // The projects are set in the parent, so the child takes them up before anything asks
            // for DA0512.
            see_projects();
            use_details_form();
            stock_row stock{};
            stock_record_clear(stock);
            opdet_row line{};
            field_set(line.line_type, "S");
            field_set(line.package_code, "BX");
            field_set(line.product_group1, "GA");
            // Group D is read from this extension record and group A from the line, so the second
            // row covers both sources.
            opdet_x x{};
            field_set(x.dtanald, "GD");
            order_decimal_formats formats{};
            oi_line_work work{};
            work.line = &line;
            work.line_x = &x;
            work.formats = &formats;
            work.mode = 2;
            oi_show_line_details(work, "details", stock, 0, 0, 0);
            flushscr();
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
        for (const char* e : c.shown) EXPECT_NE(r.transcript.find(e), std::string::npos) << e << "\n" << r.transcript;
        for (const char* e : c.hidden) EXPECT_EQ(r.transcript.find(e), std::string::npos) << e << "\n" << r.transcript;
    }
    // Leaves no project installed for later tests.
    set_projects({});
}

}  // namespace
