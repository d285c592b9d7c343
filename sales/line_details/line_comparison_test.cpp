// The comparison of a corrected invoice line in a credit reclaim, on a
// temporary company.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/orders/order_values/order_values.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_scripted.h"
#include "sales/line_details/line_details.h"
#include "sales/line_details/line_details_test_support.h"

namespace {

using namespace common_test;
using namespace line_details_test;

// The initialiser runs during static initialisation, so temp_company() has been called before
// gtest starts a test. The pointer itself is not read again below.
TempCompanyEnvironment* const company = temp_company();

constexpr int CREDIT_RECLAIM = OPMODE_DIRECT | OPMODE_CREDIT | OPMODE_CREDIT_RECLAIM;

// The invoiced line of order: 5 at list 10, 10% off, worth 45.
opdet_row invoiced_line(const char* order, int number) {
    // Each price and the discount stand in three fields (sell, plain and price), set alike here so
    // that a test finds the same amount whichever it reads. 10 less 10% gives 9, and 5 at 9 gives
    // the net value 45; changing one group alone would leave the row at odds with itself.
    opdet_row line = product_line(order, number, "P1", 5, 6);
    line.sell_list_price = line.list_price = line.price_list_price = 10;
    line.sell_net_price = line.net_price = line.price_net_price = 9;
    line.sell_discount = line.discount = line.price_discount = 10;
    line.net_value = 45;
    line.price_factor = 1;
    field_set(line.tran_code1, "A1");
    field_set(line.vat_code, "S");
    return line;
}

// Reads the line afresh from the order and not from the pass, so a test sees what was written. A
// failed read is a non-fatal failure: the test goes on with the row as the read left it.
opdet_row stored(const char* order, int number) {
    opdet_row r{};
    opdet_x x{};
    EXPECT_TRUE(opdet_read(-1, order, number, 0, r, x)) << order << " " << number;
    return r;
}

int lines_of(const char* order) {
    opdet_row r{};
    opdet_x x{};
    int n = 0, after = 0;
    while (opdet_next(-1, order, after, r, x)) {
        ++n;
        // The number just found becomes the start of the next search; without this the walk would
        // not move on. It ends when opdet_next finds no further line, so an order without lines
        // counts 0.
        after = opdet_line_number(r);
    }
    return n;
}

// A pass of line entry standing on line number of order, loaded for
// amendment on row 1.
struct reclaim_pass : line_pass {
    // The context holds pointers to formats and totals, so both live in the pass and must outlast
    // each comparison run on it. A copied pass would still point into the original.
    order_decimal_formats formats{};
    double totals[11] = {};
    reclaim_pass(const char* order, int number) : line_pass(order, CREDIT_RECLAIM) {
        formats.value_dp = formats.currency_dp = 2;
        std::strcpy(formats.value_format, "%20.2f");
        std::strcpy(formats.currency_format, "%20.2f");
        context.formats = &formats;
        context.totals = totals;
        oi_tran_code_keys(context.tran_code_keys);
        // The result of the read is not checked, because one test opens a pass on a line that is
        // not there and fills work.line itself.
        opdet_read(handles.line, order, number, 0, work.line, work.line_x);
        // -1 marks a line read from the file. A test of a line entered in this pass sets 0
        // instead, and F1 then takes the line off the order.
        work.read_row = -1;
        work.current_row = 1;
        work.last_line = number;
    }
};

struct LineComparison : ::testing::Test {
    void SetUp() override {
        // The three keys are given null before each test, so the tests start alike whatever ran
        // earlier.
        for (const char* k : {"OPTRANCOA", "OPTRANCOB", "OPTRANCOC"}) set_key(k, nullptr);
    }
    // Runs the comparison of line number of order under keys.
    int compare(reclaim_pass& pass, const std::string& keys, std::string* shown = nullptr) {
        // The keys drive the comparison inside the lambda, and the screen text comes back as one
        // string. The application scope closes with the lambda, so a test that looks up a message
        // text afterwards has to set the application itself.
        int result = 0;
        const std::string t = screen_scripted(keys, [&] {
            app_context_scope app("op", "order_entry", 10);
            result = opcomp_compare_line(pass.context, pass.work, pass.product);
        });
        if (shown) *shown = t;
        return result;
    }
};

TEST_F(LineComparison, NegatingTurnsTheFourQuantitiesAndNothingElse) {
    opdet_row line = invoiced_line("X", 1);
    // 3 differs from the line's quantity of 5, so an allocation negated or overwritten by mistake
    // would show.
    line.allocated_qty = 3;
    opcomp_negate_quantities(line);
    EXPECT_EQ(double(line.despatched_qty), -5);
    EXPECT_EQ(double(line.sell_despatched_qty), -5);
    EXPECT_EQ(double(line.ordered_qty), -5);
    EXPECT_EQ(double(line.sell_ordered_qty), -5);
    EXPECT_EQ(double(line.allocated_qty), 3);
    EXPECT_EQ(double(line.net_value), 45);
}

TEST_F(LineComparison, ALineThatHasGoneIsIgnored) {
    // Only the order is put, not the line, so the row filled in below exists in memory alone. The
    // comparison must then answer 1 without drawing its form or asking for a key.
    put_order("CRGONE", "1");
    reclaim_pass pass("CRGONE", 1);
    pass.work.line = invoiced_line("CRGONE", 1);
    std::string shown;
    EXPECT_EQ(compare(pass, "", &shown), 1);
    EXPECT_EQ(shown.find("FORM comparison"), std::string::npos) << shown;
}

TEST_F(LineComparison, F1LeavesTheOldLineAsItWasNotReversed) {
    put_order("CR1", "1");
    put_line(invoiced_line("CR1", 1));
    reclaim_pass pass("CR1", 1);
    std::string shown;
    EXPECT_EQ(compare(pass, "F1\n", &shown), OPCOMP_BACK_TO_STEP);
    // The screen showed the reversal beside the old values.
    EXPECT_NE(shown.find("old_quantity = \"        -5\""), std::string::npos) << shown;
    // The reversed value is -5 at 9, so -45.00, while the discount keeps its sign: a percentage is
    // the same for the reversal.
    EXPECT_NE(shown.find("old_value = \"    -45.00\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("old_discount = \"10%\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("new_quantity = \"         5\""), std::string::npos) << shown;
    const opdet_row after = stored("CR1", 1);
    EXPECT_EQ(after.reversed_mark, ' ');
    EXPECT_EQ(double(after.despatched_qty), 5);
    EXPECT_EQ(double(after.sell_ordered_qty), 5);
    EXPECT_EQ(double(after.net_value), 45);
    EXPECT_EQ(lines_of("CR1"), 1);
    // The row in memory is turned back as well as the stored one left alone; otherwise the next
    // step would go on with -5. It still counts as read from the file.
    EXPECT_EQ(double(pass.work.line.despatched_qty), 5);
    EXPECT_EQ(pass.work.read_row, -1);
}

TEST_F(LineComparison, F1OnANewLineTakesItOffTheOrderAgain) {
    put_order("CR7", "1");
    put_line(invoiced_line("CR7", 1));
    reclaim_pass pass("CR7", 1);
    pass.work.read_row = 0;  // the line was entered in this pass
    pass.work.last_line = 1;
    std::string shown;
    EXPECT_EQ(compare(pass, "F1\n", &shown), OPCOMP_BACK_TO_STEP) << shown;
    EXPECT_EQ(lines_of("CR7"), 0) << shown;
    // The last line number falls from 1 to 0 with the line, so the number is free when the line is
    // entered again.
    EXPECT_EQ(pass.work.last_line, 0);
    EXPECT_EQ(pass.work.read_row, 0);
    EXPECT_EQ(pass.work.step_switch, 0);
}

TEST_F(LineComparison, TheDiscountIsCheckedAndTheLineRepricedOnF8) {
    put_order("CR2", "1");
    put_line(invoiced_line("CR2", 1));
    const struct {
        const char* typed;
        const char* popup;      // "" none
        const char* net_price;  // new net price shown after F8
    } cases[] = {
        {"12.5%", "", "8.75"},
        {"12.5", "", "8.75"},
        {"101", "discount_invalid", ""},
        {"abc", "discount_invalid", ""},
    };
    // One stored line serves the four cases, because each leaves with F1 and so writes nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        reclaim_pass pass("CR2", 1);
        std::string shown;
        // Four TABs reach the discount and F8 reprices. A refused entry needs one more key, ENTER,
        // to close the pop-up before F1 can leave the form.
        const std::string keys = std::string("TAB\nTAB\nTAB\nTAB\n=") + c.typed + "\nF8\n" + (*c.popup ? "ENTER\n" : "") +
                                 "F1\n";
        EXPECT_EQ(compare(pass, keys, &shown), OPCOMP_BACK_TO_STEP);
        if (*c.popup) {
            EXPECT_NE(shown.find(c.popup), std::string::npos) << shown;
        } else {
            EXPECT_EQ(shown.find("POPUP"), std::string::npos) << shown;
            // 10 less 12.5% is 8.75, with or without the percent sign typed. The field is ten
            // wide: six blanks, then the four characters.
            EXPECT_NE(shown.find(std::string("new_net_price = \"      ") + c.net_price + "\""), std::string::npos)
                << shown;
        }
        EXPECT_EQ(stored("CR2", 1).reversed_mark, ' ');
    }
}

TEST_F(LineComparison, AcceptingAnUnchangedLineAsksFirst) {
    put_order("CR3", "1");
    put_line(invoiced_line("CR3", 1));
    reclaim_pass pass("CR3", 1);
    std::string shown;
    // F9 with nothing changed asks; F1 there goes back to the fields.
    EXPECT_EQ(compare(pass, "F9\nF1\nF1\n", &shown), OPCOMP_BACK_TO_STEP);
    // The application is set just for this lookup and cleared again, so that it does not reach
    // later tests.
    msg_set_application("op", "order_entry");
    const std::string asked = fmsg("cr_all_fields_match");
    msg_set_application("", "");
    // The question stands whole in the pop-up, wrapped within its width.
    std::string joined;
    // Each pop-up line opens with a five-character mark, so its text starts at at + 5. The search
    // for its end starts at at + 1 to pass over the newline inside the mark. Joining the pieces
    // with a blank undoes the wrapping.
    for (size_t at = shown.find("\n  | "); at != std::string::npos; at = shown.find("\n  | ", at + 1)) {
        const size_t end = shown.find('\n', at + 1);
        joined += (joined.empty() ? "" : " ") + shown.substr(at + 5, end == std::string::npos ? end : end - at - 5);
    }
    EXPECT_NE(joined.find(asked), std::string::npos) << shown;
    EXPECT_EQ(lines_of("CR3"), 1);
}

TEST_F(LineComparison, AnInvalidListPriceKeepsTheClerkOnTheForm) {
    put_order("CR4", "1");
    put_line(invoiced_line("CR4", 1));
    reclaim_pass pass("CR4", 1);
    std::string shown;
    // Three TABs reach the list price, and 1.234 has more decimals than the two set in formats.
    // ENTER closes the pop-up, and the F1 after it shows that the form was still being read.
    EXPECT_EQ(compare(pass, "TAB\nTAB\nTAB\n=1.234\nF8\nENTER\nF1\n", &shown), OPCOMP_BACK_TO_STEP);
    EXPECT_NE(shown.find("list_price_invalid"), std::string::npos) << shown;
}

TEST_F(LineComparison, F9WritesTheReversalAndTheCorrectedLineBehindIt) {
    put_order("CR5", "1");
    put_line(invoiced_line("CR5", 1));
    reclaim_pass pass("CR5", 1);
    std::string shown;
    // F9 follows the typed discount directly, without F8, so accepting must reprice too: 5 at 8.75
    // gives 43.75. The fatal check stops the test here, since the reads below need the written
    // pair.
    ASSERT_EQ(compare(pass, "TAB\nTAB\nTAB\nTAB\n=12.5%\nF9\n", &shown), STEP_FINISHED) << shown;
    const opdet_row old = stored("CR5", 1);
    EXPECT_EQ(old.reversed_mark, 'X');
    EXPECT_EQ(double(old.despatched_qty), -5);
    EXPECT_EQ(double(old.sell_ordered_qty), -5);
    EXPECT_EQ(double(old.net_value), -45);
    EXPECT_EQ(double(old.sell_discount), 10);
    ASSERT_EQ(lines_of("CR5"), 2);
    const opdet_row corrected = stored("CR5", 2);
    EXPECT_EQ(corrected.reversed_mark, ' ');
    EXPECT_EQ(double(corrected.despatched_qty), 5);
    EXPECT_EQ(double(corrected.sell_ordered_qty), 5);
    EXPECT_DOUBLE_EQ(double(corrected.sell_net_price), 8.75);
    EXPECT_DOUBLE_EQ(double(corrected.net_value), 43.75);
    EXPECT_EQ(field_text(corrected.tran_code1), "A1");

    // Compared again, the old line keeps its reversal and the corrected
    // line behind it is reused: no third line.
    reclaim_pass again("CR5", 1);
    // The old line is already at -5 and must not be turned back to 5. The new 20% is taken off the
    // list price 10, giving 8 and a value of 40; off the earlier 8.75 it would give 7.
    ASSERT_EQ(compare(again, "TAB\nTAB\nTAB\nTAB\n=20%\nF9\n", &shown), STEP_FINISHED) << shown;
    EXPECT_EQ(lines_of("CR5"), 2);
    EXPECT_EQ(double(stored("CR5", 1).despatched_qty), -5);
    EXPECT_EQ(stored("CR5", 1).reversed_mark, 'X');
    EXPECT_DOUBLE_EQ(double(stored("CR5", 2).sell_net_price), 8);
    EXPECT_DOUBLE_EQ(double(stored("CR5", 2).net_value), 40);
    EXPECT_EQ(double(stored("CR5", 2).despatched_qty), 5);
}

TEST_F(LineComparison, AnUnchangedLineIsWrittenAsAPairWhenTheClerkInsists) {
    put_order("CR6", "1");
    put_line(invoiced_line("CR6", 1));
    reclaim_pass pass("CR6", 1);
    std::string shown;
    // The first F9 raises the question about matching fields and the second answers it, after
    // which the pair is written although no price changed.
    ASSERT_EQ(compare(pass, "F9\nF9\n", &shown), STEP_FINISHED) << shown;
    EXPECT_EQ(lines_of("CR6"), 2);
    EXPECT_EQ(stored("CR6", 1).reversed_mark, 'X');
    EXPECT_DOUBLE_EQ(double(stored("CR6", 2).net_value), 45);
    EXPECT_DOUBLE_EQ(double(stored("CR6", 2).sell_net_price), 9);
}

TEST_F(LineComparison, AnInvalidDiscountIsToldAsTheLinesDiscount) {
    put_order("CR9", "1");
    put_line(invoiced_line("CR9", 1));
    reclaim_pass pass("CR9", 1);
    std::string shown;
    EXPECT_EQ(compare(pass, "TAB\nTAB\nTAB\nTAB\n=150\nF8\nENTER\nF1\n", &shown), OPCOMP_BACK_TO_STEP);
    // The pop-up's text is checked along with its key, since the key alone would also match if the
    // wording came from the texts of another discount.
    EXPECT_NE(shown.find("POPUP discount_invalid\n  | The line discount must be a percentage"), std::string::npos)
        << shown;
    // The comparison form and its texts stand as before the pop-up.
    EXPECT_EQ(shown.find("Settlement"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("order discount"), std::string::npos) << shown;
}

}  // namespace
