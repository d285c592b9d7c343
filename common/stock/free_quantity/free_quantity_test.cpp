// The free-quantity formula: what parses, and what a parsed formula gives
// for a stock record.
#include "common/stock/free_quantity/free_quantity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

const auto* env = temp_company();

// "P-V" and "P-H" are well formed; they are refused because the switches for V and H are not on
// here.
TEST(FreeQuantity, FormulasParseIntoLettersAndSigns) {
    const struct {
        const char* formula;
        bool valid;
        const char* letters;
        const char* signs;
    } cases[] = {
        {"P-A-D", true, "PAD", "+--"}, {"-P+D", true, "PD", "-+"}, {"P-A-", true, "PA", "+-"},
        {"", true, "", ""},            {"P - A", true, "PA", "+-"}, {"PA", false, "", ""},
        {"P*A", false, "", ""},        {"P--A", false, "", ""},     {"P-V", false, "", ""},
        {"P-H", false, "", ""},
    };
    for (const auto& c : cases) {
        // The outputs start as "?", so the valid empty formula passes only if the parser really
        // writes its empty results.
        char letters[32] = "?", signs[32] = "?";
        EXPECT_EQ(fqty_formula_parse(c.formula, letters, signs) != 0, c.valid) << c.formula;
        // After a refusal the outputs may be half written, so they are not compared.
        if (!c.valid) continue;
        EXPECT_STREQ(letters, c.letters) << c.formula;
        EXPECT_STREQ(signs, c.signs) << c.formula;
    }
}

// The record's back orders of 7 count in full, as no works order takes a share of them: P-F-B is
// 100-5-7 = 88. P-Y takes off 10 at a yield of 90, so 100-9 = 91.
TEST(FreeQuantity, TheFormulaAddsAndSubtractsTheRecordsQuantities) {
    stock_row r{};
    r.units = 100;
    r.allocated_qty = 30;
    r.on_order_qty = 20;
    r.forward_order_qty = 5;
    r.back_order_qty = 7;
    r.uninspected = 10;
    r.inspection_yield = 90;
    const struct {
        const char* formula;
        double free;
    } cases[] = {{"P-A", 70}, {"P-A+D", 90}, {"-P+D", -80}, {"P-F-B", 88}, {"U", 10}, {"P-Y", 91}, {"", 0}};
    for (const auto& c : cases) {
        char letters[32], signs[32];
        ASSERT_NE(fqty_formula_parse(c.formula, letters, signs), 0) << c.formula;
        EXPECT_DOUBLE_EQ(fqty_formula_eval(letters, signs, r), c.free) << c.formula;
    }
}

// DA0558 together with PR_INSTAL brings V into force. "PV" is still refused, now for the missing
// sign and not for the letter.
TEST(FreeQuantity, ReservedStockIsALetterOnlyWithProjectReservations) {
    common_test::set_projects({"DA0558"});
    common_test::set_key("PR_INSTAL", "YES");
    const auto r = common_test::in_process([] {
        char letters[32], signs[32];
        ASSERT_NE(fqty_formula_parse("P-A-V", letters, signs), 0);
        EXPECT_STREQ(letters, "PAV");
        EXPECT_STREQ(signs, "+--");
        EXPECT_EQ(fqty_formula_parse("PV", letters, signs), 0) << "two letters need a sign between";
    });
    EXPECT_EQ(r.status, 0);
    // Both settings are put back, since the test of the parser expects V to be refused.
    common_test::set_key("PR_INSTAL", nullptr);
    common_test::set_projects({});
}

// Requisition lines count for their own warehouse while their header is
// open (status '0' to '4').
TEST(FreeQuantity, OutstandingRequisitionsCountForTheirWarehouseWhileOpen) {
    common_test::clear_table("po/poreq.m");
    common_test::clear_table("po/poreqd.m");
    auto head = [](const char* number, char status) {
        poreq_row h{};
        h.current_status = status;
        field_set(h.requisition_number, number);
        common_test::put_row("po/poreq.m", h);
    };
    // The number is padded to exactly 10 characters, the width of the key by which the header is
    // looked up. The quantities 4, 8, 16, 32 and 1.5 give each choice of lines its own total, so a
    // wrong sum tells which line was counted or missed.
    auto line = [](const char* number, const char* line_no, const char* warehouse, const char* product, double qty) {
        poreqd_row l{};
        std::memcpy(l.requisition_number, (std::string(number) + "          ").data(), 10);
        field_set(l.line_number, line_no);
        field_set(l.warehouse, warehouse);
        field_set(l.product_code, product);
        l.stock_quantity = qty;
        common_test::put_row("po/poreqd.m", l);
    };
    head("R1", '2');
    head("R2", '5');
    line("R1", "0001", "01", "WIDGET", 4);
    line("R1", "0002", "02", "WIDGET", 8);    // another warehouse
    // WIDGETS begins with the wanted code, so this row shows that the whole product code is
    // compared and not just its start.
    line("R1", "0003", "01", "WIDGETS", 16);  // another product
    line("R2", "0001", "01", "WIDGET", 32);   // a closed requisition
    // '0' is the lowest open status, and the '5' of R2 is the first one past the open range.
    head("R3", '0');
    line("R3", "0001", "01", "WIDGET", 1.5);
    stock_row r{};
    stock_record_clear(r);
    stock_row_key_set(r, "01", "WIDGET");
    r.units = 10;
    // R1 gives 4 and R3 gives 1.5; the other three lines fall out by warehouse, product and
    // status.
    EXPECT_DOUBLE_EQ(req_outstanding_qty(r), 5.5);
    char letters[32], signs[32];
    ASSERT_NE(fqty_formula_parse("P+R", letters, signs), 0);
    EXPECT_DOUBLE_EQ(fqty_formula_eval(letters, signs, r), 15.5);
}

// The line is of the record's own warehouse, which is what leads to the header lookup; in another
// warehouse it would be skipped before that.
TEST(FreeQuantity, ALineWithoutItsRequisitionHeaderEndsTheProgram) {
    common_test::clear_table("po/poreq.m");
    common_test::clear_table("po/poreqd.m");
    poreqd_row l{};
    std::memcpy(l.requisition_number, "R9        ", 10);
    field_set(l.line_number, "0001");
    field_set(l.warehouse, "01");
    field_set(l.product_code, "WIDGET");
    l.stock_quantity = 3;
    common_test::put_row("po/poreqd.m", l);
    // The missing header ends the program, so the call is made in a child and the test itself
    // lives on to check the status.
    const auto r = common_test::in_child([] {
        stock_row s{};
        stock_record_clear(s);
        stock_row_key_set(s, "01", "WIDGET");
        req_outstanding_qty(s);
        ADD_FAILURE() << "the program went on";
    });
    EXPECT_NE(r.status, 0);
}

// 99.96 at 1 carries through every digit: "099.96" loses its 6 and becomes "100.0". The exact 3
// stays 3, and -1.231 moves away from zero to -1.24.
TEST(FreeQuantity, RoundingUpCarriesAnyFurtherDigit) {
    const struct {
        double value;
        int decimals;
        double up;
    } cases[] = {{9.995, 2, 10},  {1.2301, 2, 1.23}, {1.2341, 2, 1.24}, {99.96, 1, 100},
                 {2.5, 0, 3},     {3, 0, 3},         {-1.231, 2, -1.24}, {0, 3, 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(roundup(c.value, c.decimals), c.up) << c.value << " at " << c.decimals;
}

}  // namespace
