/*
 * Runs the free-stock message through a table of order lines against one stock record of 12.5
 * units with 2.5 allocated. Each case builds a zeroed line, registers or clears the reservation
 * service, and compares the returned text. The form is null, so only the returned string is
 * checked.
 */
#include "common/order_totals/line_details.h"

#include <gtest/gtest.h>

#include <string>

#include "common/stock_record/stock_record.h"
#include "common/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Plays the reservation service. Trailing blanks are cut before the comparison, so a padded
// product still matches; PROJ gets 5, which turns the free 10 into the expected 15.00.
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
        // Registering null drops the function left by the case before: the third case has the same
        // PROJ line and must come back to 10.00.
        oi_set_project_reserved_qty(c.reservations ? reservation_of_project_line : nullptr);
        opdet_row line{};
        field_set(line.product, c.product);
        field_set(line.line_type, c.line_type);
        field_set(line.stock_qty_decs, c.decimals);
        EXPECT_EQ(oi_free_stock_message(line, stock, c.stocked, c.mode, 2, nullptr), c.expect);
    }
    // The registration outlives the test, so it is cleared for whatever runs next in the process.
    oi_set_project_reserved_qty(nullptr);
}

}  // namespace
