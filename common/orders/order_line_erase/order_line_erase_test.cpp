// The erase of order lines and the project rows of lines on a temporary
// company.
#include "common/orders/order_line_erase/order_line_erase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/line_codes.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;
using stock_test::item;
using stock_test::stored;

// Runs the erase, the delete and the project-row functions against rows in real tables, then reads
// the tables again to see what was left. A test puts its settings, stock and lines in place first,
// and the code under test then runs inside in_process, where erase_pass builds the work area from
// the line on file. Tests that must answer a question or close a message also pass in_process a
// script of keys. The figures checked afterwards come from the tables, so they show what was
// committed and not just what the work area says.
TempCompanyEnvironment* const company = temp_company();

// The bit that matters to erase_pass is 0x2. 0x12 contains it, so the line's allocated quantity
// becomes the before-value; INVOICE (0x5) and CREDIT_RECLAIM (0x209) do not, so the despatched
// quantity is taken.
constexpr int ORDER_ENTRY = 0x12;
constexpr int INVOICE = 0x1 | 0x4;
constexpr int CREDIT_RECLAIM = 0x1 | 0x8 | 0x200;


// Tests that loop over cases call this again for the same product, which puts units and allocation
// back to known figures before the next erase. decimals is the item's own setting and is text, not
// a number.
void put_item(const char* product, double units, double allocated = 0, const char* decimals = "0") {
    stock_row r = stock_test::widget_record(item(product).c_str(), 'N', decimals);
    r.units = units;
    r.allocated_qty = allocated;
    put_row("st/stock.m", r);
}


// A line of order E1 with the same quantity in all six quantity fields and one unit throughout, so
// a test can follow a single number whichever field the erase reads. The cost of 3 is there so
// that a cost cleared to 0 can be noticed.
opdet_row a_line(int number, char type, const char* product, double qty, char mark = ' ') {
    opdet_row line{};
    opdet_x x{};
    opdet_new_line(line, x, "E1", number, "EA");
    line.line_type[0] = type;
    field_set(line.warehouse, "01");
    field_set(line.product, product);
    field_set(line.unit, "EA");
    field_set(line.line_state, " ");
    line.ordered_qty = line.allocated_qty = line.despatched_qty = qty;
    line.sell_ordered_qty = line.sell_allocated_qty = line.sell_despatched_qty = qty;
    line.unit_cost = 3;
    line.reversed_mark = mark;
    return line;
}

// Reads by order and line number with -1 in place of an open handle, so it needs no erase_pass and
// can be called after in_process has returned.
bool line_there(int number) {
    opdet_row r{};
    opdet_x x{};
    return opdet_read(-1, "E1", number, 0, r, x) == 1;
}

void put_project_row(const char* key, const char* project) {
    opdetpr_row r{};
    field_set(r.line_key, key);
    field_set(r.project, project);
    put_row("op/opdetpr.m", r);
}

// Also false when the table cannot be opened. The handle is tested before the read and again
// before the close, so a failed open reaches neither.
bool project_row_there(const char* key) {
    opdetpr_row r{};
    char k[32];
    std::snprintf(k, sizeof k, "%s", key);
    const int h = dbi_open("op/opdetpr.m", 0, 0, 0);
    const bool found = h >= 0 && dbi_read(h, DBI_EQUAL, k, 1, 0, &r, sizeof r) >= 0;
    if (h >= 0) dbi_close(h, 0);
    return found;
}

// The blocks of one line pass on the line loaded from file.
struct erase_pass : order_line_test::order_line_blocks {
    // Brings the blocks to the point where the clerk stands on an existing line: files open, line
    // read, before-values noted. The handles must be opened before the read, which goes through
    // handles.line. The before-values must follow it, since they are copied from the line.
    erase_pass(int mode, int number) : order_line_blocks("E1", mode) {
        field_set(header.status, "2");
        decimals.qty_dp = 2;
        handles.stock = FileOpen(STOCK_FILE, 2);
        handles.line = FileOpen(OPDET_FILE, 2);
        handles.header = FileOpen(OPHEAD_FILE, 2);
        context.stock_update = -1;
        work.amend = -1;
        work.read_row = -1;
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns from the function
        // and cannot be used in a constructor. If the line is absent the pass carries on with what
        // the blocks held, so a failure here explains later ones.
        EXPECT_EQ(opdet_read(handles.line, "E1", number, 0, work.line, work.line_x), 1);
        work.last_line = number;
        const bool order_entry = (mode & 2) != 0;
        // The image is what the line holds on file. The order-entry erase takes these quantities
        // off the stock record, so an image that disagreed with the stored line would leave the
        // wrong allocation behind.
        work.image.ordered_qty = work.line.ordered_qty;
        work.image.second_qty = order_entry ? work.line.allocated_qty : work.line.despatched_qty;
        work.image.unit_cost = work.line.unit_cost;
        field_set(work.image.line_type, field_text(work.line.line_type));
        field_set(work.image.line_state, field_text(work.line.line_state));
        field_set(work.image.unit, "EA");
        stock_key(work.image.stock_key, field_text(work.line.warehouse), field_text(work.line.product));
    }
    // The commit must succeed, so this suits only an erase that is expected to finish; after one
    // that had to stop, the caller should abort instead.
    int erase() {
        dbi_beginx();
        const int r = oi_erase_line(context, work, product);
        EXPECT_EQ(dbi_commitx(), 0);
        return r;
    }
    // Also fits a delete that is declined or refused before it changes anything, since the commit
    // still returns 0 then. It does not fit a refusal by the header step, which gives up the
    // transaction and makes the commit fail.
    int remove() {
        dbi_beginx();
        const int r = oi_delete_line(context, work, product);
        EXPECT_EQ(dbi_commitx(), 0);
        return r;
    }
};

class OrderLineErase : public ::testing::Test {
protected:
    // Runs once per test, not once per case of a loop, so looping tests renew their own rows.
    // Settings and projects are reset as well as tables, because several tests switch them on and
    // the next one must not inherit them.
    void SetUp() override {
        for (const char* t : {"st/stock.m", "op/opdet.m", "op/opdetpr.m", "op/opmem.m"}) clear_table(t);
        set_key("STLIFOFIFO", "");
        set_key("STINSPECT", "NONE");
        set_key("STBATINFO", "NO");
        set_key("PR_INSTAL", nullptr);
        set_key("STQTYDEC", "0");
        install_projects({});
    }
};

// What an order-entry line holds on file leaves its stock record with the
// erase, and the line becomes the deleted line its header step saves.
TEST_F(OrderLineErase, OrderEntryLineLeavesItsStockAndBecomesDeleted) {
    // Of the 7 allocated, 4 belong to the line and 3 to other demand. The erase must take off just
    // its own share: 7 - 4 = 3, the figure checked at the end.
    put_item("ITEM", 20, 7);
    put_row("op/opdet.m", a_line(1, 'P', "ITEM", 4));
    ASSERT_EQ(in_process([] {
                  stock_test::start(0);
                  erase_pass pass(ORDER_ENTRY, 1);
                  EXPECT_EQ(pass.erase(), -1);
                  // The work area is checked here because erase() runs no header step, and it is
                  // that step's save of the 'D' line that removes the row.
                  const opdet_row& l = pass.work.line;
                  EXPECT_EQ(l.line_type[0], 'D');
                  EXPECT_DOUBLE_EQ(l.ordered_qty, 0);
                  EXPECT_DOUBLE_EQ(l.allocated_qty, 0);
                  EXPECT_DOUBLE_EQ(l.unit_cost, 0);
                  EXPECT_DOUBLE_EQ(l.sell_ordered_qty, 0);
                  EXPECT_DOUBLE_EQ(l.sell_unit_cost, 0);
                  EXPECT_EQ(pass.work.step_switch, -1);
              }).status,
              0);
    EXPECT_DOUBLE_EQ(stored("ITEM").allocated_qty, 3);
}

TEST_F(OrderLineErase, DirectEntryLinesGiveTheirStockBackUnlessNothingMoved) {
    struct row {
        const char* what;
        char type;
        const char* unit;
        double qty;
        const char* decimals;
        double units;  // after the erase
    };
    // Stock starts at 10 in each case. The invoice line gives back its 4, making 14, while the
    // comment and value-only lines moved nothing. The last two differ only in the item's decimals:
    // 0.3 rounds to 0 with none, so stock stays at 10, and is kept with one, giving 10.3.
    const std::vector<row> cases = {
        {"invoice line", 'P', "EA", 4, "0", 14},
        {"comment line", 'C', "EA", 4, "0", 10},
        {"value-only line", 'P', "*value", 4, "0", 10},
        {"quantity rounding to 0", 'P', "EA", 0.3, "0", 10},
        {"quantity kept at 1 decimal", 'P', "EA", 0.3, "1", 10.3},
    };
    for (const row& c : cases) {
        put_item("ITEM", 10, 0, c.decimals);
        opdet_row l = a_line(1, c.type, "ITEM", c.qty);
        field_set(l.unit, c.unit);
        put_row("op/opdet.m", l);
        ASSERT_EQ(in_process([&] {
                      stock_test::start(0);
                      erase_pass pass(INVOICE, 1);
                      EXPECT_EQ(pass.erase(), -1) << c.what;
                  }).status,
                  0)
            << c.what;
        // Compared with a tolerance because 0.3 has no exact binary form.
        EXPECT_NEAR(stored("ITEM").units, c.units, 1e-9) << c.what;
    }
}

TEST_F(OrderLineErase, ProjectRowGoesWithTheLineUnderPrInstal) {
    const std::string key = "E1           1";
    struct row {
        const char* pr_instal;
        std::vector<const char*> projects;
        bool row_kept;
        const char* text;  // oi_detpr_text before the erase
    };
    // Two switches are at work: PR_INSTAL decides whether the erase takes the row, and showing the
    // project needs DA0558 as well. The middle case keeps them apart, with no text shown and yet
    // the row gone.
    const std::vector<row> cases = {
        {"NO", {}, true, ""},
        {"YES", {}, false, ""},           // PR_INSTAL alone: no project shown, the row still erased
        {"YES", {"DA0558"}, false, "PRJ-1"},
    };
    for (const row& c : cases) {
        set_key("PR_INSTAL", c.pr_instal);
        // Only whether the list is empty counts here; its strings are not passed on. A case with a
        // project other than DA0558 would need its own branch.
        if (c.projects.empty()) install_projects({});
        else install_projects({"DA0558"});
        put_item("ITEM", 10);
        // A comment line without product or quantity has no stock effect, which leaves the project
        // row as the thing under test.
        put_row("op/opdet.m", a_line(1, 'C', "", 0));
        put_project_row(key.c_str(), "PRJ-1");
        ASSERT_EQ(in_process([&] {
                      stock_test::start(0);
                      EXPECT_STREQ(oi_detpr_text(key.c_str()), c.text) << c.pr_instal;
                      erase_pass pass(INVOICE, 1);
                      EXPECT_EQ(pass.erase(), -1);
                  }).status,
                  0)
            << c.pr_instal << c.projects.size();
        EXPECT_EQ(project_row_there(key.c_str()), c.row_kept) << c.pr_instal << c.projects.size();
    }
}

TEST_F(OrderLineErase, ProjectRowsAreWrittenAndRead) {
    set_key("PR_INSTAL", "YES");
    install_projects({"DA0558"});
    ASSERT_EQ(in_process([] {
                  // The first write creates the row and the second, on the same key, rewrites it.
                  // The apostrophe checks that a quote in a project code comes back unchanged.
                  EXPECT_EQ(oi_detpr_write("E1           2", "P'ONE"), -1);
                  EXPECT_STREQ(oi_detpr_text("E1           2"), "P'ONE");
                  EXPECT_EQ(oi_detpr_write("E1           2", "P-TWO"), -1);
                  EXPECT_STREQ(oi_detpr_text("E1           2"), "P-TWO");
                  EXPECT_STREQ(oi_detpr_text("E1           3"), "");
                  // No stock item exists in this test, so the 0 comes from the empty project
                  // alone.
                  EXPECT_DOUBLE_EQ(oi_project_reserved_qty(item("ITEM").c_str(), ""), 0);
              }).status,
              0);
    install_projects({});
    ASSERT_EQ(in_process([] {
                  // Without project reservations nothing is written or shown.
                  EXPECT_EQ(oi_detpr_write("E1           4", "P-X"), -1);
                  EXPECT_STREQ(oi_detpr_text("E1           2"), "");
                  // 21 bytes is the size the browse expects, 20 characters and the terminator. The
                  // starting text proves that the code is cleared and not merely left empty.
                  char code[21] = "KEEP";
                  oi_project_code_browse(code);
                  EXPECT_STREQ(code, "");
              }).status,
              0);
    EXPECT_FALSE(project_row_there("E1           4"));
}

TEST_F(OrderLineErase, CreditReclaimDeletesTheCorrectedHalfOnly) {
    struct row {
        const char* what;
        const char* next_product;
        char next_type;
        char next_mark;
        bool next_erased;
    };
    // Each refusing case breaks one condition of the match, the product, the type or the mark, and
    // keeps the others, so a failure points to the condition that was lost.
    const std::vector<row> cases = {
        {"corrected half", "ITEM", 'P', ' ', true},
        {"another product", "OTHER", 'P', ' ', false},
        {"a comment", "ITEM", 'C', ' ', false},
        {"another reversed half", "ITEM", 'P', 'X', false},
    };
    for (const row& c : cases) {
        clear_table("op/opdet.m");
        put_item("ITEM", 10);
        put_row("op/opdet.m", a_line(1, 'P', "ITEM", 2, 'X'));
        put_row("op/opdet.m", a_line(2, c.next_type, c.next_product, 2, c.next_mark));
        put_row("op/opdet.m", a_line(3, 'P', "ITEM", 2));
        const child_result r = in_process(
            [&] {
                stock_test::start(0);
                // Row and header steps that leave the rows to the delete.
                oi_set_erase_step(OI_STEP_BLANK_ROW,
                                  [](order_entry_context&, line_entry_work&, product_work&) { return -1; });
                oi_set_erase_step(OI_STEP_HEADER_UPDATE,
                                  [](order_entry_context&, line_entry_work&, product_work&) { return -1; });
                erase_pass pass(CREDIT_RECLAIM, 1);
                EXPECT_EQ(pass.remove(), -1) << c.what;
                // The work area still holds the deleted line for the caller.
                EXPECT_EQ(opdet_line_number(pass.work.line), 1);
            },
            "F9\n");
        ASSERT_EQ(r.status, 0) << c.what << r.transcript;
        EXPECT_EQ(line_there(2), !c.next_erased) << c.what;
        EXPECT_TRUE(line_there(3)) << c.what;
        EXPECT_DOUBLE_EQ(stored("ITEM").units, 10) << c.what;  // a credit reclaim moves no stock
    }
}

TEST_F(OrderLineErase, DeclinedDeleteChangesNothing) {
    put_item("ITEM", 20, 4);
    put_row("op/opdet.m", a_line(1, 'P', "ITEM", 4));
    // F1 declines the question that F9 confirms in the other tests. remove() commits afterwards,
    // so anything changed before the question was answered would show in the stock check below.
    const child_result r = in_process(
        [] {
            stock_test::start(0);
            erase_pass pass(ORDER_ENTRY, 1);
            EXPECT_EQ(pass.remove(), 0);
            EXPECT_EQ(pass.work.line.line_type[0], 'P');
        },
        "F1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_DOUBLE_EQ(stored("ITEM").allocated_qty, 4);
}

// Without line entry's row and header steps (nothing started it) a
// confirmed delete is refused before anything changes; a header step that
// refuses undoes the erase.
TEST_F(OrderLineErase, TheDeleteNeedsItsRowAndHeaderSteps) {
    struct row {
        const char* what;
        oi_erase_step_fn blank_row;
        oi_erase_step_fn header;
        bool refusal_shown;
    };
    const oi_erase_step_fn done = [](order_entry_context&, line_entry_work&, product_work&) { return -1; };
    const oi_erase_step_fn refused = [](order_entry_context&, line_entry_work&, product_work&) { return 0; };
    // A missing step is refused with a message before any change. A header step that answers 0 is
    // reached after the erase has done its work, so that case shows no message and relies on the
    // transaction to restore everything.
    const std::vector<row> cases = {
        {"no steps", nullptr, nullptr, true},
        {"no header step", done, nullptr, true},
        {"no row step", nullptr, done, true},
        {"the header step refuses", done, refused, false},
    };
    // With PR_INSTAL on, the erase takes the project row too. Finding it afterwards shows that the
    // rollback covers dependent rows as well as stock.
    set_key("PR_INSTAL", "YES");
    for (const row& c : cases) {
        put_item("ITEM", 20, 4);
        put_row("op/opdet.m", a_line(1, 'P', "ITEM", 4));
        put_project_row("E1           1", "PRJ-1");
        const child_result r = in_process(
            [&] {
                stock_test::start(0);
                // Registering nullptr leaves the step unregistered and also removes what an
                // earlier case may have set.
                oi_set_erase_step(OI_STEP_BLANK_ROW, c.blank_row);
                oi_set_erase_step(OI_STEP_HEADER_UPDATE, c.header);
                erase_pass pass(ORDER_ENTRY, 1);
                // The transaction is opened here and not through remove(), which expects its
                // commit to succeed. When the header step refuses, the commit has to return a
                // negative value.
                dbi_beginx();
                EXPECT_EQ(oi_delete_line(pass.context, pass.work, pass.product), 0) << c.what;
                // The refused step gave up the caller's transaction with it.
                EXPECT_EQ(dbi_commitx() < 0, !c.refusal_shown) << c.what;
            },
            "F9\nENTER\n");
        ASSERT_EQ(r.status, 0) << c.what << r.transcript;
        EXPECT_EQ(r.transcript.find("erase_not_available") != std::string::npos, c.refusal_shown)
            << c.what << r.transcript;
        EXPECT_TRUE(line_there(1)) << c.what;
        EXPECT_TRUE(project_row_there("E1           1")) << c.what;
        EXPECT_DOUBLE_EQ(stored("ITEM").allocated_qty, 4) << c.what;
    }
}

TEST_F(OrderLineErase, BundleLinesNeedTheirOwnEraseStep) {
    put_row("op/opdet.m", a_line(1, 'B', "KIT", 1));
    const child_result r = in_process(
        [] {
            stock_test::start(0);
            erase_pass pass(ORDER_ENTRY, 1);
            // One pass serves both attempts: the refusal leaves the 'B' line as it was, so
            // registering the bundle step is the only difference before the second remove().
            EXPECT_EQ(pass.remove(), 0);
            oi_set_erase_step(OI_STEP_BUNDLE_ERASE,
                              [](order_entry_context&, line_entry_work&, product_work&) { return -1; });
            EXPECT_EQ(pass.remove(), -1);
        },
        "ENTER\nF9\nENTER\nENTER\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("erase_not_available"), std::string::npos) << r.transcript;
}

}  // namespace

namespace {

// A feature in force keeps rows of the line that its own erase step takes
// away: while nothing registered that step the delete is refused before
// anything changes, instead of leaving those rows behind; once the step is
// registered the line goes.
TEST_F(OrderLineErase, AFeatureInForceNeedsItsEraseStep) {
    struct row {
        const char* what;
        void (*install)();
        oi_erase_step step;
    };
    // Each case puts one feature in force, so only that feature's step is wanted. The order
    // discounts case installs two projects together.
    const std::vector<row> cases = {
        {"order-line lots", [] { install_projects({"DA0740"}); }, OI_STEP_LOTS},
        {"asset templates", [] { install_projects({"DA0476"}); }, OI_STEP_TEMPLATES},
        {"order discounts", [] { install_projects({"DA0514", "DA0864"}); }, OI_STEP_DISCOUNTS},
    };
    const oi_erase_step_fn done = [](order_entry_context&, line_entry_work&, product_work&) { return -1; };
    for (const row& c : cases) {
        c.install();
        put_item("ITEM", 20, 4);
        put_row("op/opdet.m", a_line(1, 'P', "ITEM", 4));
        // The row and header steps are registered here, so the feature's missing step is the only
        // thing left that can cause the refusal.
        const child_result refused = in_process(
            [&] {
                stock_test::start(0);
                oi_set_erase_step(OI_STEP_BLANK_ROW, done);
                oi_set_erase_step(OI_STEP_HEADER_UPDATE, done);
                erase_pass pass(ORDER_ENTRY, 1);
                EXPECT_EQ(pass.remove(), 0) << c.what;
                EXPECT_EQ(pass.work.line.line_type[0], 'P') << c.what;
            },
            "F9\nENTER\n");
        ASSERT_EQ(refused.status, 0) << c.what << refused.transcript;
        EXPECT_NE(refused.transcript.find("erase_not_available"), std::string::npos) << c.what << refused.transcript;
        EXPECT_DOUBLE_EQ(stored("ITEM").allocated_qty, 4) << c.what;

        // Runs on the same rows without renewing them, which works only because the refused
        // attempt left the line and its allocation of 4 in place. This time the 4 comes off and
        // leaves 0.
        const child_result erased = in_process(
            [&] {
                stock_test::start(0);
                oi_set_erase_step(OI_STEP_BLANK_ROW, done);
                oi_set_erase_step(OI_STEP_HEADER_UPDATE, done);
                oi_set_erase_step(c.step, done);
                erase_pass pass(ORDER_ENTRY, 1);
                EXPECT_EQ(pass.remove(), -1) << c.what;
            },
            "F9\n");
        ASSERT_EQ(erased.status, 0) << c.what << erased.transcript;
        EXPECT_EQ(erased.transcript.find("erase_not_available"), std::string::npos) << c.what << erased.transcript;
        EXPECT_DOUBLE_EQ(stored("ITEM").allocated_qty, 0) << c.what;
    }
}

}  // namespace
