/*
 * Checks the status, hold and page-count texts by drawing the order header form and reading the
 * field values back from the transcript. The expected texts are mostly fetched by message key, so
 * those tests hold whatever the wording; the picking texts are compared with literal words and
 * need no form. Tests that draw the form are skipped where it does not exist.
 */
#include "common/orders/order_status/order_status.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/orders/sales_orders/sales_orders.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// The value a field of the screen showed last in the transcript.
std::string last_shown(const std::string& transcript, const std::string& field) {
    // The two leading blanks and the quote keep the mark from matching a longer field name that
    // merely ends in field.
    const std::string mark = "  " + field + " = \"";
    // Searches from the end, because a field drawn more than once appears several times and the
    // last value counts.
    const size_t at = transcript.rfind(mark);
    // A marker instead of "", so that a field missing from the transcript cannot pass for one
    // shown blank.
    if (at == std::string::npos) return "<not shown>";
    const size_t from = at + mark.size();
    return transcript.substr(from, transcript.find('"', from) - from);
}

// Runs body on the open order header form of order entry and gives the
// transcript with the screen drawn afterwards.
std::string on_main_form(const std::function<void()>& body) {
    const child_result r = in_process([&] {
        setapp("op", "order_entry", 10);
        // A failed assertion leaves only this lambda: body and the final draw are passed over, and
        // on_main_form still goes on to check the status.
        ASSERT_EQ(openform("main"), 0);
        body();
        flushscr();
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    return r.transcript;
}

bool main_form_exists() { return FieldExistence("op/order_entry", "main", "status_message") == 2; }

TEST(OrderStatus, TextsOfEachCodeAndMode) {
    if (!main_form_exists()) GTEST_SKIP() << "needs the form main of order entry";
    struct status_case {
        const char* status;
        int flags;
        const char* hold;
        const char* status_key;  // "" for a blank text
        const char* hold_key;
    };
    // Flags 16, 32 and 64 contain neither 8 nor 0x200, so they must leave the ordinary texts in
    // place. The last two rows are statuses outside the codes: the status text is blank, yet the
    // hold text still follows its own argument.
    const status_case cases[] = {
        {"1", 0, " ", "forward_order", ""},
        {"5", 0, "H", "awaiting_despatch", "order_held"},
        {"6", 16, "", "despatch_note_sent", ""},
        {"7", 16, "", "order_despatched", ""},
        {"7", 8, "", "credit_note", ""},
        {"8", 8, "", "credit_note_sent", ""},
        {"7", 0x200, "", "credit_reclaim", ""},
        {"8", 0x208, "", "credit_reclaim_sent", ""},  // the reclaim bit wins
        {"9", 0, "N", "order_deleted", ""},
        {"S", 32, "", "standard_order", ""},
        {"Q", 64, "", "quotation", ""},
        {"C", 0, "", "consolidated", ""},
        {" ", 0, "H", "", "order_held"},
        {"X", 0, "", "", ""},
    };
    for (const status_case& c : cases) {
        const std::string shown = on_main_form([&] {
            // Both fields start with "old", so a blank expected text proves that the call cleared
            // the field rather than left it alone.
            putfield("main", "status_message", "old", "hold_message", "old");
            op_status_text("main", c.status, c.flags, c.hold);
        });
        // An empty key stands for a blank text and is not looked up as a message.
        const std::string want_status = *c.status_key ? fmsg(c.status_key) : "";
        const std::string want_hold = *c.hold_key ? fmsg(c.hold_key) : "";
        EXPECT_EQ(last_shown(shown, "status_message"), want_status) << c.status << " flags " << c.flags;
        EXPECT_EQ(last_shown(shown, "hold_message"), want_hold) << c.status << " hold " << c.hold;
        EXPECT_EQ(std::string(op_status_key(c.status, c.flags)), c.status_key) << c.status << " flags " << c.flags;
    }
}

// The texts are kept per set of flags: the same status shows another text
// as soon as the flags change, and the first call fills them with flags 0.
TEST(OrderStatus, TextsFollowTheFlagsFromCallToCall) {
    if (!main_form_exists()) GTEST_SKIP() << "needs the form main of order entry";
    const std::string shown = on_main_form([] {
        op_status_text("main", "7", 0, "");
        // Draws after each call, so that the transcript holds every text in turn; the third is
        // drawn by on_main_form. Going back to flags 0 shows that the credit note text is not
        // kept.
        flushscr();
        op_status_text("main", "7", 8, "");
        flushscr();
        op_status_text("main", "7", 0, "");
    });
    std::string sequence;
    const std::string mark = "  status_message = \"";
    // Collects all values in drawing order, each closed by "|", so a missing or extra draw also
    // changes the sequence.
    for (size_t at = shown.find(mark); at != std::string::npos; at = shown.find(mark, at + 1)) {
        const size_t from = at + mark.size();
        sequence += shown.substr(from, shown.find('"', from) - from) + "|";
    }
    EXPECT_EQ(sequence, fmsg("order_despatched") + "|" + fmsg("credit_note") + "|" + fmsg("order_despatched") + "|")
        << shown;
}

void add_lines(const char* order, int count) {
    for (int i = 1; i <= count; ++i) {
        opdet_row line{};
        // The order number is padded to ten characters and the line number right-aligned in four,
        // which keeps the keys of ORD0 and ORD0X apart.
        std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", order, i);
        put_row("op/opdet.m", line);
    }
}

// A page holds eight lines: 8 lines give 1 page, 9 give 2 and 17 give 3. An order without lines
// still has one page.
TEST(OrderStatus, PageCountsOfTheLineScreen) {
    if (!main_form_exists()) GTEST_SKIP() << "needs the form main of order entry";
    clear_table("op/opdet.m");
    add_lines("ORD0X", 3);  // begins like ORD0 but is another order
    add_lines("ORD8", 8);
    add_lines("ORD9", 9);
    add_lines("ORD17", 17);
    struct page_case {
        const char* order;
        int pages;
    };
    for (const page_case& c : {page_case{"ORD0", 1}, page_case{"ORD8", 1}, page_case{"ORD9", 2},
                               page_case{"ORD17", 3}}) {
        const std::string shown = on_main_form([&] {
            const int h = dbi_open("op/opdet.m", 0, 0, 0);
            char key[16];
            // Line number 0 belongs to no stored line, since add_lines counts from 1; the key
            // serves only to name the order.
            std::snprintf(key, sizeof key, "%-10.10s%4d", c.order, 0);
            EXPECT_EQ(op_count_line_pages("main", h, key), c.pages) << c.order;
            dbi_close(h, 0);
        });
        EXPECT_EQ(last_shown(shown, "page_count"), fmsg("pages", "1", std::to_string(c.pages))) << c.order;
    }
    // A line count straight from the caller, on a later page.
    for (const auto& [count, pages] : {std::pair{0, 1}, std::pair{8, 1}, std::pair{9, 2}, std::pair{-3, 1}}) {
        const std::string shown = on_main_form([&] {
            int total = 0;
            // The current page, 2, is shown as passed even when the total is 1, and a negative
            // count gives one page like a count of 0.
            op_set_page_total("main", count, 2, &total);
            EXPECT_EQ(total, pages) << count;
        });
        EXPECT_EQ(last_shown(shown, "page_count"), fmsg("pages", "2", std::to_string(pages))) << count;
    }
}

}  // namespace

// Blanks alone count as not picked, and blanks around a number are dropped before it goes into the
// text. The short form tells only yes or no, without the number.
TEST(OrderStatus, PickedTextOfThePickingListNumber) {
    const struct {
        const char* list;
        int short_form;
        const char* text;
    } cases[] = {
        {"", 0, "Not picked"},       {"      ", 0, "Not picked"}, {"PL0042", 0, "Picked on list PL0042"},
        {" 17  ", 0, "Picked on list 17"}, {"", 1, "No"},        {"PL0042", 1, "Yes"},
    };
    // Each result is compared before the next call, which overwrites the buffer it points to.
    for (const auto& c : cases)
        EXPECT_STREQ(openq_picked_text(c.list, c.short_form), c.text) << '"' << c.list << '"' << c.short_form;
}
