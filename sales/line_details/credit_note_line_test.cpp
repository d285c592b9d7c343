// Credit-note lines checked against the invoiced order they credit, on a
// temporary company.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_scripted.h"
#include "sales/line_details/line_details.h"
#include "sales/line_details/line_details_test_support.h"

namespace {

using namespace common_test;
using namespace line_details_test;

// Initialised at namespace scope, so the company is asked for at program start, ahead of the suite
// set-up that writes orders into it.
TempCompanyEnvironment* const company = temp_company();

// The OPMODE_CREDIT bit is what opdet_credit_note_line looks for: without it the step returns
// before it opens its form.
constexpr int CREDIT_NOTE = OPMODE_DIRECT | OPMODE_CREDIT;

// The orders are written once and shared by the tests. The code under test only reads them and
// changes the line in memory, so their order does not matter. A test that needs other invoiced
// lines writes them under an order number of its own, because a further P1 line on INV1 would
// shift the totals other tests count on.
struct CreditNoteLines : ::testing::Test {
    static void SetUpTestSuite() {
        // INV1: the product twice (3 at 10, 4 at 12) and another product.
        put_order("INV1", "8");
        // For P1 the check adds up 3 + 4 = 7 invoiced at a cost of 3 * 10 + 4 * 12 = 78, an
        // average of 78 / 7. The P2 line has to be skipped: with its 9 counted, a credit of 8
        // would no longer be too much.
        put_line(product_line("INV1", 1, "P1", 3, 10));
        put_line(product_line("INV1", 2, "P2", 9, 99));
        put_line(product_line("INV1", 3, "P1", 4, 12));
        put_order("INV3", "8");
        put_line(product_line("INV3", 1, "P1", 4, 5));
        put_order("INV0", "8");  // the product invoiced at nothing
        // The line matches but adds nothing to the total, so cost over quantity would be 0 / 0.
        // The check must then leave the unit cost alone.
        put_line(product_line("INV0", 1, "P1", 0, 7));
        put_order("ORD7", "7");
        put_line(product_line("ORD7", 1, "P1", 9, 10));
        put_order("CN000001", "1");
    }
    // Set again before each test, because the last test changes the method, and with neither 'L'
    // nor 'F' the step asks nothing.
    void SetUp() override { st_settings().lifo_fifo = 'F'; }
};

// A credit line of P1 for qty against order.
struct credit_pass : line_pass {
    // The line starts with a unit cost of 0, as the check fills in the average only where no cost
    // stands yet. An empty order leaves the number to be typed on the form.
    credit_pass(double qty, const char* order) : line_pass("CN000001", CREDIT_NOTE) {
        work.line = product_line("CN000001", 1, "P1", qty, 0);
        field_set(work.line.credited_order, order);
    }
};

// The text of the order-entry message key, as a pop-up list shows it.
std::string popup_of(const char* key) {
    // The tests call this after the scripted pass has ended, outside its app_context_scope, so the
    // application has to be chosen here for the key to give the order-entry text.
    msg_set_application("op", "order_entry");
    std::string text = fmsg(key);
    msg_set_application("", "");
    return text;
}

// Calls the check directly, without the form. A refusal returns before the average is worked out,
// so the cost stays 0, while F9 at the quantity question goes on to the average as if nothing had
// been asked.
TEST_F(CreditNoteLines, TheCreditedOrderIsCheckedAgainstItsInvoicedLines) {
    const struct {
        const char* what;
        double qty;
        const char* order;
        const char* keys;
        int result;
        const char* popup;  // message key of the pop-up shown, "" none
        double cost;        // the line's unit cost afterwards
    } cases[] = {
        {"within what was invoiced: average cost", 5, "INV1", "", 1, "", 78.0 / 7},
        {"more than invoiced, F9 goes on", 8, "INV1", "F9\n", 1, "credit_too_much", 78.0 / 7},
        {"more than invoiced, F1 refuses", 8, "INV1", "F1\n", 0, "credit_too_much", 0},
        {"a credit note is never credited", 1, "CN000009", "ENTER\n", 0, "cn_not_allowed", 0},
        {"an order not invoiced", 1, "ORD7", "ENTER\n", 0, "order_not_invoiced", 0},
        {"an order not on file", 1, "NOPE", "ENTER\n", 0, "order_not_on_file", 0},
        {"an invoiced total of nothing gives no average", 0, "INV0", "", 1, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        credit_pass pass(c.qty, c.order);
        // Starts on the cost field, so that the 2 set by a refusal, which sends the clerk to the
        // order number, can be told from a field left alone.
        pass.product.field = 1;
        // Neither of the check's two answers, so a script that ends before the check returns
        // cannot pass for a result.
        int result = -7;
        const std::string shown = screen_scripted(c.keys, [&] {
            app_context_scope app("op", "order_entry", 10);
            result = opdet_check_credited_order(pass.context, pass.work, pass.product);
        });
        EXPECT_EQ(result, c.result) << shown;
        EXPECT_EQ(pass.product.field, c.result ? 1 : 2);
        EXPECT_NEAR(double(pass.work.line.unit_cost), c.cost, 1e-9);
        EXPECT_FALSE(std::isnan(pass.work.line.unit_cost));
        if (*c.popup) {
            EXPECT_TRUE(shown.find(c.popup) != std::string::npos ||
                        shown.find(popup_of(c.popup)) != std::string::npos)
                << shown;
        } else {
            EXPECT_EQ(shown.find("POP"), std::string::npos) << shown;
        }
    }
}

// The invoiced order's lines as the company tool and older programs write
// them, codes padded with blanks; the line being entered holds its codes
// NUL-padded, as the screen leaves them. The codes are the same.
TEST_F(CreditNoteLines, CodesPaddedWithBlanksOnFileMatchTheLineEntered) {
    put_order("INVB", "8");
    opdet_row padded = product_line("INVB", 1, "P1", 4, 6);
    field_pad(padded.warehouse, sizeof padded.warehouse - 1, "01");
    field_pad(padded.product, sizeof padded.product - 1, "P1");
    put_line(padded);
    credit_pass pass(2, "INVB");
    // The premise of the test: "P1" fills two characters and a NUL follows. Were the entered line
    // blank-padded too, both sides would be equal byte for byte and the test would show nothing.
    ASSERT_EQ(pass.work.line.product[2], '\0');
    int result = -7;
    // F1 stands ready for the question about a missing product line: if the codes did not match,
    // the check would be refused and return 0.
    const std::string shown = screen_scripted("F1\n", [&] {
        app_context_scope app("op", "order_entry", 10);
        result = opdet_check_credited_order(pass.context, pass.work, pass.product);
    });
    EXPECT_EQ(result, 1) << shown;
    EXPECT_EQ(shown.find(popup_of("no_detail_line")), std::string::npos) << shown;
    EXPECT_DOUBLE_EQ(double(pass.work.line.unit_cost), 6.0);
}

// With no matching line, F9 makes the check take the quantity to credit as the invoiced total.
// Otherwise 2 against 0 would bring the second question, credit_too_much, as well. No match also
// means no average, so the cost stays 0 either way.
TEST_F(CreditNoteLines, AnOrderWithoutTheProductAsksWhetherToGoOn) {
    put_order("INV2", "8");
    put_line(product_line("INV2", 1, "P2", 5, 20));
    for (const char* key : {"F9", "F1"}) {
        SCOPED_TRACE(key);
        credit_pass pass(2, "INV2");
        int result = -7;
        const std::string shown = screen_scripted(std::string(key) + "\n", [&] {
            app_context_scope app("op", "order_entry", 10);
            result = opdet_check_credited_order(pass.context, pass.work, pass.product);
        });
        EXPECT_NE(shown.find(popup_of("no_detail_line")), std::string::npos) << shown;
        EXPECT_EQ(shown.find(popup_of("credit_too_much")), std::string::npos) << shown;
        EXPECT_EQ(result, key[1] == '9' ? 1 : 0);
        EXPECT_EQ(double(pass.work.line.unit_cost), 0);
    }
}

TEST_F(CreditNoteLines, AnAmendedLineChecksOnlyWhatItAdds) {
    // INV3 invoiced 4: a new line of 5 is too much, an amendment from 3 to
    // 5 against the same order adds 2 only.
    credit_pass fresh(5, "INV3");
    std::string shown = screen_scripted("F1\n", [&] {
        app_context_scope app("op", "order_entry", 10);
        EXPECT_EQ(opdet_check_credited_order(fresh.context, fresh.work, fresh.product), 0);
    });
    EXPECT_NE(shown.find(popup_of("credit_too_much")), std::string::npos) << shown;

    credit_pass amended(5, "INV3");
    // A read_row other than 0 marks a line that was read from file. Together with the same
    // credited order in the image, it makes the check count 5 - 3 = 2 against the 4 invoiced.
    amended.work.read_row = -1;
    amended.work.image.second_qty = 3;
    field_set(amended.work.image.credited_order, "INV3");
    shown = screen_scripted("", [&] {
        app_context_scope app("op", "order_entry", 10);
        EXPECT_EQ(opdet_check_credited_order(amended.context, amended.work, amended.product), 1);
    });
    EXPECT_EQ(shown.find("POP"), std::string::npos) << shown;

    // Against another order than before the whole quantity counts.
    credit_pass moved(5, "INV3");
    moved.work.read_row = -1;
    moved.work.image.second_qty = 3;
    field_set(moved.work.image.credited_order, "INV1");
    shown = screen_scripted("F1\n", [&] {
        app_context_scope app("op", "order_entry", 10);
        EXPECT_EQ(opdet_check_credited_order(moved.context, moved.work, moved.product), 0);
    });
    EXPECT_NE(shown.find(popup_of("credit_too_much")), std::string::npos) << shown;
}

// The script leaves the cost at 0, tabs to the order number, types it and accepts with F9. The
// check then supplies 78 / 7 = 11.142857, which stays unrounded in unit_cost. Only the cost per
// selling unit is rounded: 2 * 11.142857 = 22.285714 gives 22.29, where rounding first would give
// 2 * 11.14 = 22.28.
TEST_F(CreditNoteLines, TheStepTakesTheOrderAndTheCostPerSellingUnit) {
    credit_pass pass(5, "");
    pass.work.line.unit_factor = 2;  // a selling unit of two stock units
    int result = 0;
    const std::string shown = screen_scripted("TAB\n=INV1\nF9\n", [&] {
        app_context_scope app("op", "order_entry", 10);
        result = opdet_credit_note_line(pass.context, pass.work, pass.product);
    });
    EXPECT_EQ(result, STEP_NEXT) << shown;
    EXPECT_NE(shown.find("FORM credit_notes"), std::string::npos) << shown;
    EXPECT_EQ(field_text(pass.work.line.credited_order), "INV1");
    EXPECT_NEAR(double(pass.work.line.unit_cost), 78.0 / 7, 1e-9);
    EXPECT_DOUBLE_EQ(double(pass.work.line.sell_unit_cost), 22.29);
    EXPECT_EQ(shown.find("POP"), std::string::npos) << shown;
}

// The form says what becomes of the goods: back into stock only where the
// lines of credit notes move stock (OPCNSTOCK YES).
TEST_F(CreditNoteLines, TheFormSaysWhetherTheGoodsComeBackToStock) {
    const struct {
        const char* key;
        const char* text;
    } cases[] = {{"YES", "cn_stock_back"}, {"NO", "cn_stock_kept"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The key is set before the step runs, since the step reads it while filling the form.
        set_key("OPCNSTOCK", c.key);
        credit_pass pass(5, "");
        const std::string shown = screen_scripted("TAB\n=INV1\nF9\n", [&] {
            app_context_scope app("op", "order_entry", 10);
            opdet_credit_note_line(pass.context, pass.work, pass.product);
        });
        EXPECT_NE(shown.find("stock_text = \"" + popup_of(c.text) + "\""), std::string::npos) << shown;
    }
    set_key("OPCNSTOCK", nullptr);
}

// The step writes cost and order number into the line before it checks the order, so ORD7 stands
// there after the refusal until the second F9 overwrites it with the emptied field. ENTER answers
// the pop-up, and the refusal has put the cursor on the order number, which is why the script can
// clear it without a TAB.
TEST_F(CreditNoteLines, ATypedCostIsKeptAndARefusedOrderKeepsTheFormOpen) {
    credit_pass pass(5, "");
    int result = 0;
    // ORD7 is refused and the order number is read again; without an order
    // the typed cost alone is taken.
    const std::string shown = screen_scripted("=7.5\nTAB\n=ORD7\nF9\nENTER\n=\nF9\n", [&] {
        app_context_scope app("op", "order_entry", 10);
        result = opdet_credit_note_line(pass.context, pass.work, pass.product);
    });
    EXPECT_EQ(result, STEP_NEXT) << shown;
    EXPECT_NE(shown.find("order_not_invoiced"), std::string::npos) << shown;
    EXPECT_DOUBLE_EQ(double(pass.work.line.unit_cost), 7.5);
    EXPECT_DOUBLE_EQ(double(pass.work.line.sell_unit_cost), 7.5);
    EXPECT_EQ(field_text(pass.work.line.credited_order), "");
}

// F1 is looked at before the fields are checked, so the clerk can leave the form with nothing
// valid in it.
TEST_F(CreditNoteLines, NothingGivenIsRefusedAndF1GoesBack) {
    credit_pass pass(5, "");
    int result = 0;
    const std::string shown = screen_scripted("F9\nENTER\nF1\n", [&] {
        app_context_scope app("op", "order_entry", 10);
        result = opdet_credit_note_line(pass.context, pass.work, pass.product);
    });
    EXPECT_EQ(result, STEP_BACK_2) << shown;
    EXPECT_NE(shown.find("cost_or_order_required"), std::string::npos) << shown;
}

// Each case fails just one of the three conditions for the form: a stock queue, credit mode, a
// product line. The credited order is filled in, so a cost still at 0 shows that it was not looked
// up.
TEST_F(CreditNoteLines, WithoutTheStockQueueOrOnOtherLinesNothingIsAsked) {
    const struct {
        const char* what;
        char method;
        int mode;
        int kind;
    } cases[] = {
        {"no stock queue", 0, CREDIT_NOTE, LINE_KIND_PRODUCT},
        {"an invoice", 'F', OPMODE_DIRECT | OPMODE_INVOICE, LINE_KIND_PRODUCT},
        {"a service line", 'L', CREDIT_NOTE, LINE_KIND_SERVICE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        st_settings().lifo_fifo = c.method;
        credit_pass pass(5, "INV1");
        pass.context.mode = c.mode;
        pass.product.kind = c.kind;
        int result = 0;
        const std::string shown = screen_scripted("", [&] {
            app_context_scope app("op", "order_entry", 10);
            // The step takes its answer from the last key before it tests the conditions. An F1
            // left over from an earlier script would turn STEP_NEXT into STEP_BACK_2.
            fnkey = 9;
            result = opdet_credit_note_line(pass.context, pass.work, pass.product);
        });
        EXPECT_EQ(result, STEP_NEXT);
        EXPECT_EQ(shown.find("FORM credit_notes"), std::string::npos) << shown;
        EXPECT_EQ(double(pass.work.line.unit_cost), 0);
    }
    // Reached going back with F1, the step goes back further.
    st_settings().lifo_fifo = 0;
    credit_pass back(5, "INV1");
    screen_scripted("", [&] {
        fnkey = 1;
        EXPECT_EQ(opdet_credit_note_line(back.context, back.work, back.product), STEP_BACK_2);
    });
}

}  // namespace
