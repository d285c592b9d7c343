// Direct-entry stock movements of invoice and credit-note lines on a
// temporary company: the quantity differences moved, a changed product,
// value-only lines, a short issue and the cost an issue is valued at.
#include "common/orders/direct_entry_stock/direct_entry_stock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/second_clerk.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/common_browses.h"
#include "tables/cost_helpers.h"
#include "tables/extensions_stock.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;
using stock_test::item;
using stock_test::stored;

// Initialised at namespace scope, so the call is made once for the whole program rather than per
// test. Rows and keys therefore outlast a single test, which is why the fixture and some tests
// reset what they rely on.
TempCompanyEnvironment* const company = temp_company();

// The two document kinds share bit 0x1 and differ in the other bit. A test may OR a further flag
// on top, as the return test does with OPMODE_CREDIT_STOCK.
constexpr int INVOICE = 0x1 | 0x4;
constexpr int CREDIT = 0x1 | 0x8;


// The default cost of 4 is deliberately unlike the 9 that invoice_line puts on a line, so a cost
// test can tell from the result which of the two was used. Loops call this again for the same
// product so that each case counts from its starting units.
void put_item(const char* product, double units, double cost = 4) {
    stock_row r = stock_test::widget_record(item(product).c_str(), 'N', "0");
    r.units = units;
    r.standard_cost = cost;
    put_row("st/stock.m", r);
}


// Builds a line of document DI1 for the given product in warehouse 01. The extension record x is
// needed only by opdet_new_line and is dropped; the caller gets the line alone.
opdet_row invoice_line(const char* product, double qty, const char* unit = "EA", double cost = 9) {
    opdet_row line{};
    opdet_x x{};
    opdet_new_line(line, x, "DI1", 1, unit);
    field_set(line.line_type, "P");
    field_set(line.warehouse, "01");
    field_set(line.product, product);
    field_set(line.unit, unit);
    // Both quantity fields start equal, so a test can check that a short issue lowers the two
    // together.
    line.despatched_qty = line.sell_despatched_qty = qty;
    line.unit_cost = line.sell_unit_cost = cost;
    return line;
}

// The blocks of one direct-entry line pass.
struct direct_pass : order_line_test::order_line_blocks {
    // Build it after stock_test::start, as each test does, because it opens the stock and line
    // files at once. The header file is not opened here; a test that needs it sets handles.header
    // itself. Quantities are kept to whole units and values to two decimals.
    explicit direct_pass(int mode) : order_line_blocks("DI1", mode) {
        field_set(header.date_despatched, "01/03/26");
        decimals.qty_dp = 0;
        decimals.unit_qty_dp = 0;
        decimals.value_dp = 2;
        handles.stock = FileOpen(STOCK_FILE, 2);
        handles.line = FileOpen(OPDET_FILE, 2);
        context.stock_update = -1;
        product.kind = 2;
    }
    // A line on file with before-values was (product, quantity, unit) and
    // now stands as now.
    void amended(const opdet_row& was, const opdet_row& now) {
        work.amend = -1;
        work.read_row = -1;
        work.last_line = 1;
        // The before-quantity the movement is measured against: with 2 here and 5 on the line now,
        // an invoice issues 3.
        work.image.second_qty = was.despatched_qty;
        work.image.unit_cost = was.unit_cost;
        field_set(work.image.line_type, "P");
        // The image keeps at most six characters of the unit. "*value" is exactly six long, so a
        // line that was value-only is still recognised after the cut.
        field_set(work.image.unit, std::string(field_text(was.unit)).substr(0, 6));
        // The old key is made from the old line's warehouse and product, so a changed product
        // shows as a difference between this key and the line's present product.
        stock_key(work.image.stock_key, field_text(was.warehouse), field_text(was.product));
        work.line = now;
    }
    // A new line has no before-values: the image stays as the blocks were built, so the whole
    // quantity is to be moved. Use a fresh pass for each line, since nothing here clears what
    // amended() set.
    void entered(const opdet_row& now) {
        work.last_line = 0;
        work.line = now;
    }
    // Runs the movement inside a transaction of its own, so a test must have committed its own
    // set-up first. The commit is expected to succeed even when the movement was refused, and the
    // movement's answer is handed back for the test to check.
    int move() {
        dbi_beginx();
        const int r = oi_direct_entry_movement(context, work, product);
        EXPECT_EQ(dbi_commitx(), 0);
        return r;
    }
};

class DirectEntryStock : public ::testing::Test {
protected:
    // Resets the tables and keys that tests here change, so that one test's OPAMENDCST, FIFO
    // setting or projects do not reach the next. Keys set by one test only, such as STPERIOD or
    // OPTRCOST, are not covered and are removed by that test.
    void SetUp() override {
        for (const char* t : {"st/stock.m", "st/stque.m", "op/opdet.m", "op/opmem.m"}) clear_table(t);
        set_key("STLIFOFIFO", "");
        set_key("STINSPECT", "NONE");
        set_key("STBATINFO", "NO");
        set_key("OPAMENDCST", nullptr);
        set_key("STBATCHRET", nullptr);
        set_projects({});
    }
};

// The products named by the demand log lines, in the order written.
std::vector<std::string> moved_products() {
    // Scans the run log line by line; a line counts only when it names both the product and
    // document DI1. The order of the result is therefore the order in which the movements were
    // logged.
    std::vector<std::string> products;
    std::istringstream in(slurp(runlog_path()));
    std::string l;
    while (std::getline(in, l))
        for (const char* p : {"NEWPROD", "OLDPROD"})
            if (l.find(p) != std::string::npos && l.find("DI1") != std::string::npos) products.push_back(p);
    return products;
}

TEST_F(DirectEntryStock, ChangedProductMovesTheWholeQuantityOnEach) {
    put_item("OLDPROD", 10);
    put_item("NEWPROD", 10);
    // The log may hold lines from earlier tests, which moved_products would count too.
    std::filesystem::remove(runlog_path());
    ASSERT_EQ(in_process([] {
                  stock_test::start(0);
                  direct_pass pass(INVOICE);
                  pass.amended(invoice_line("OLDPROD", 3), invoice_line("NEWPROD", 3));
                  EXPECT_EQ(pass.move(), -1);
                  EXPECT_DOUBLE_EQ(pass.work.line.despatched_qty, 3);
              }).status,
              0);
    // The new product issues its whole quantity, 10 - 3 = 7, and the old one gets its 3 back, 10 +
    // 3 = 13. The quantity is 3 on both lines, so a plain difference would have moved nothing.
    EXPECT_DOUBLE_EQ(stored("NEWPROD").units, 7);
    EXPECT_DOUBLE_EQ(stored("OLDPROD").units, 13);
    // The order matters as well as the content: the issue of the new product is logged before the
    // return of the old one.
    EXPECT_EQ(moved_products(), (std::vector<std::string>{"NEWPROD", "OLDPROD"}));
}

TEST_F(DirectEntryStock, QuantityDifferencesMoveByDocumentKind) {
    struct row {
        const char* what;
        int mode;
        double was, now, units;
    };
    // Each case starts from 10 units. An invoice raised from 2 to 5 issues 3 and leaves 7, and one
    // lowered from 5 to 2 gives 3 back and leaves 13. A credit note moves the same differences the
    // other way.
    const std::vector<row> cases = {
        {"invoice raised", INVOICE, 2, 5, 7},  {"invoice lowered", INVOICE, 5, 2, 13},
        {"credit raised", CREDIT, 2, 5, 13},   {"credit lowered", CREDIT, 5, 2, 7},
        {"unchanged", INVOICE, 4, 4, 10},
    };
    for (const row& c : cases) {
        put_item("ITEM", 10);
        ASSERT_EQ(in_process([&] {
                      stock_test::start(0);
                      direct_pass pass(c.mode);
                      pass.amended(invoice_line("ITEM", c.was), invoice_line("ITEM", c.now));
                      EXPECT_EQ(pass.move(), -1) << c.what;
                      // The line must end with its full new quantity, not the difference: raised
                      // from 2 to 5 it reads 5 although only 3 units moved.
                      EXPECT_DOUBLE_EQ(pass.work.line.despatched_qty, c.now) << c.what;
                  }).status,
                  0)
            << c.what;
        EXPECT_DOUBLE_EQ(stored("ITEM").units, c.units) << c.what;
    }
}

TEST_F(DirectEntryStock, ValueOnlyLinesMoveNothing) {
    put_item("ITEM", 10);
    ASSERT_EQ(in_process([] {
                  stock_test::start(0);
                  direct_pass pass(INVOICE);
                  pass.entered(invoice_line("ITEM", 6, "*value"));
                  EXPECT_EQ(pass.move(), -1);
                  // A line that was value-only counts as nothing moved before.
                  direct_pass again(INVOICE);
                  // The old 6 never left the stock, so the whole 2 is issued: 10 - 2 = 8. Had the
                  // 6 counted as moved, the change from 6 to 2 would have given 4 back and left
                  // 14.
                  again.amended(invoice_line("ITEM", 6, "*value"), invoice_line("ITEM", 2));
                  EXPECT_EQ(again.move(), -1);
              }).status,
              0);
    EXPECT_DOUBLE_EQ(stored("ITEM").units, 8);
}

TEST_F(DirectEntryStock, ShortIssueLowersTheInvoicedQuantity) {
    // Stock must come from queue layers here, so that the queue's 2 units, not the line's 5, limit
    // the issue.
    set_key("STLIFOFIFO", "FIFO");
    put_item("ITEM", 0);
    ASSERT_EQ(in_process([] {
                  stock_test::start(2);
                  // Two units in the queue.
                  const int h = FileOpen(STOCK_FILE, 2);
                  stock_row s{};
                  char key[64];
                  std::snprintf(key, sizeof key, "%s", item("ITEM").c_str());
                  // The receipt has a transaction of its own, committed before the pass is built,
                  // because move() begins another.
                  dbi_beginx();
                  ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &s, sizeof s), 0);
                  fifo_receipt_args args;
                  args.receipt_date = "01/02/26";
                  char module[4] = "st";
                  stock_movement move;
                  move.value = 4;
                  ASSERT_DOUBLE_EQ(fifo_in('G', module, h, s, 2, args, move), 2);
                  ASSERT_EQ(dbi_commitx(), 0);

                  direct_pass pass(INVOICE);
                  pass.entered(invoice_line("ITEM", 5));
                  EXPECT_EQ(pass.move(), -1);
                  // Of the 5 asked for, the queue could give 2. The line is accepted at that
                  // quantity, and the selling quantity must follow so that the two do not drift
                  // apart.
                  EXPECT_DOUBLE_EQ(pass.work.line.despatched_qty, 2);
                  EXPECT_DOUBLE_EQ(pass.work.line.sell_despatched_qty, 2);
              }).status,
              0);
    EXPECT_DOUBLE_EQ(stored("ITEM").units, 0);
}

TEST_F(DirectEntryStock, ComponentIssuedShortIsRetriedUntilTheClerkRefuses) {
    set_key("STLIFOFIFO", "FIFO");
    put_item("ITEM", 0);
    // The order header of DI1 is stored beforehand because this pass also works with the header
    // file, opened below.
    ophead_row h{};
    field_set(h.order_number, "DI1");
    put_row("op/ophead.m", h);
    // The short issue goes back before the clerk is asked: a second clerk
    // stores an order while the first stands at the question.
    second_clerk other("t1", [] {
        // The second clerk opens the header file for itself and stores another order, DI2. The
        // write can succeed only if the first clerk holds no transaction open at the question.
        ophead_row header{};
        field_set(header.order_number, "DI2");
        return AWrite(FileOpen(OPHEAD_FILE, 2), &header, sizeof header, 0) >= 0;
    });
    // The scripted keys drive the questions in order: ENTER answers the first and has the issue
    // tried again, F1 answers the second and gives up. A change in the number of questions needs a
    // matching change in the script.
    const child_result r = in_process(
        [] {
            stock_test::start(0);
            const int handle = FileOpen(STOCK_FILE, 2);
            stock_row s{};
            char key[64];
            std::snprintf(key, sizeof key, "%s", item("ITEM").c_str());
            dbi_beginx();
            ASSERT_GE(ARead(handle, DBI_EQUAL, key, 1, 1, &s, sizeof s), 0);
            fifo_receipt_args args;
            args.receipt_date = "01/02/26";
            char module[4] = "st";
            stock_movement move;
            ASSERT_DOUBLE_EQ(fifo_in('G', module, handle, s, 2, args, move), 2);
            ASSERT_EQ(dbi_commitx(), 0);

            direct_pass pass(INVOICE);
            pass.handles.header = FileOpen(OPHEAD_FILE, 2);
            opdet_row component = invoice_line("ITEM", 5);
            // The bundle link makes the line a component, which must be issued in full. Without it
            // the same shortage, 2 in the queue against 5 asked, is accepted at 2 and answers -1.
            field_set(component.bundle_link, "B   1");
            pass.entered(component);
            // Short: told, tried again with nothing more to issue, told
            // again, F1. The issue's own shortfall is told only once an
            // issue is stored, and this one is taken back.
            EXPECT_EQ(pass.move(), 0);
        },
        "WAIT go\nENTER\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(other.status(), 0) << "the second clerk could not store while the first stood at the question";
    // Counts every telling in the transcript, resuming one character past each match. Two are
    // expected: one for the first attempt and one for the retry.
    size_t told = 0;
    for (size_t at = r.transcript.find("POPUP must_fully_despatch"); at != std::string::npos;
         at = r.transcript.find("POPUP must_fully_despatch", at + 1))
        ++told;
    EXPECT_EQ(told, 2u) << r.transcript;
    EXPECT_EQ(r.transcript.find("Not enough stock of"), std::string::npos) << r.transcript;
    // The refused issue was given up with its transaction.
    EXPECT_DOUBLE_EQ(stored("ITEM").units, 2);
}

TEST_F(DirectEntryStock, AmendCostIssuesAtTheLinesCost) {
    struct row {
        const char* amend_cost;
        double line_cost;  // after the issue
        double value;      // of the movement
    };
    // The movement's value shows in the period's issue value.
    set_key("STPERIOD", "1");
    // With YES the line's own cost of 9 is kept and the 2 units are valued at 2 x 9 = 18. With NO
    // the stock record's 4 replaces it on the line, and the value is 2 x 4 = 8.
    for (const row& c : std::vector<row>{{"YES", 9, 18}, {"NO", 4, 8}}) {
        set_key("OPAMENDCST", c.amend_cost);
        put_item("ITEM", 10, 4);
        ASSERT_EQ(in_process([&] {
                      stock_test::start(0);
                      direct_pass pass(INVOICE);
                      pass.entered(invoice_line("ITEM", 2, "EA", 9));
                      EXPECT_EQ(pass.move(), -1);
                      EXPECT_DOUBLE_EQ(pass.work.line.unit_cost, c.line_cost) << c.amend_cost;
                  }).status,
                  0)
            << c.amend_cost;
        EXPECT_DOUBLE_EQ(stock_series_get(stored("ITEM"), stock_series::issues_value, 1), c.value) << c.amend_cost;
        EXPECT_DOUBLE_EQ(stored("ITEM").standard_cost, 4) << c.amend_cost;  // the record keeps its cost
        EXPECT_DOUBLE_EQ(stored("ITEM").units, 8) << c.amend_cost;
    }
    // SetUp does not reset this key, so it is taken away here before other tests run.
    set_key("STPERIOD", nullptr);
}

TEST_F(DirectEntryStock, CostElementsByLetters) {
    stock_movement move;
    move.value = 100;
    move.labour = 10;
    move.overhead = 20;
    move.outwork = 5;
    struct row {
        const char* letters;
        double sum;
    };
    // 'M' is what the elements leave of the total: 100 - 10 - 20 - 5 = 65. So "SM" gives 5 + 65 =
    // 70, and "MLOS" comes back to 100 whatever the order of the letters. Unknown letters give 0.
    for (const row& c : std::vector<row>{{"", 100}, {"L", 10}, {"LO", 30}, {"SM", 70}, {"MLOS", 100}, {"XZ", 0}})
        EXPECT_DOUBLE_EQ(oi_cost_elements_sum(c.letters, move), c.sum) << c.letters;
}

// With the cost of sales taken from the cost source (DA0398), an issue is
// valued at what the warehouse's look-up gives under OPTRCOST YES (here
// its fixed cost, its lists naming no price), else at the issued cost.
TEST_F(DirectEntryStock, CostOfSalesFromTheWarehouseLookUp) {
    set_projects({"DA0398"});
    set_key("BASECURR", "GBP");
    set_key("LOCALDEC", "2");
    set_key("STMULTCOMP", "YES");
    // These look-up tables are outside the fixture's list, so rows left by others could otherwise
    // be found first.
    for (const char* t : {"st/stkwh.m", "st/stkwhmt.m", "op/opwhlup.m"}) clear_table(t);
    stkwh_row w{};
    field_set(w.warehouse, "01");
    put_row("st/stkwh.m", w);
    stkwhmt_row wx{};
    field_set(wx.base_key, "01");
    field_set(wx.company, "other");  // another company's, open to all
    field_set(wx.central_local, "C");
    put_row("st/stkwhmt.m", wx);
    opwhlup_row l{};
    field_set(l.warehouse, "01");
    // 7.5 differs from both the record's 4 and the line's 9, so the cost on the line shows which
    // source was used.
    l.fixed_cost = 7.5;
    put_row("op/opwhlup.m", l);
    struct row {
        const char* transport_cost;
        double line_cost;
    };
    // OPAMENDCST is unset here, so the line's 9 is not kept in either case: YES gives the
    // look-up's 7.5, NO the issued 4.
    for (const row& c : std::vector<row>{{"YES", 7.5}, {"NO", 4}}) {
        set_key("OPTRCOST", c.transport_cost);
        put_item("ITEM", 10, 4);
        ASSERT_EQ(in_process([&] {
                      stock_test::start(0);
                      direct_pass pass(INVOICE);
                      pass.entered(invoice_line("ITEM", 2, "EA", 9));
                      EXPECT_EQ(pass.move(), -1);
                      EXPECT_DOUBLE_EQ(pass.work.line.unit_cost, c.line_cost) << c.transport_cost;
                  }).status,
                  0)
            << c.transport_cost;
        EXPECT_DOUBLE_EQ(stored("ITEM").units, 8) << c.transport_cost;
    }
    for (const char* k : {"OPTRCOST", "STMULTCOMP", "BASECURR", "LOCALDEC"}) set_key(k, nullptr);
}

// A credit note that updates stock puts the goods back into the queue with
// the details of the layer the credited invoice line took them from
// (DA0611); without the project, or in another unit, at the record's bin.
TEST_F(DirectEntryStock, ReturnTakesTheCreditedLayersDetails) {
    struct row {
        const char* what;
        bool project;
        const char* unit;  // of the line now; it was invoiced in EA
        const char* bin, *lot, *certificate;
    };
    const std::vector<row> cases = {
        {"layer of the invoice", true, "EA", "B9", "LOT7", "CERT1"},
        {"without the project", false, "EA", "", "", ""},
        {"another unit", true, "BOX", "", "", ""},
    };
    set_key("STLIFOFIFO", "FIFO");
    for (const row& c : cases) {
        if (c.project)
            install_projects({"DA0611"});
        else
            install_projects({});
        // Cleared for each case so that the queue starts with the invoice's layer alone and the
        // one received can be told from it.
        for (const char* t : {"st/stque.m", "op/opmem.m"}) clear_table(t);
        put_item("ITEM", 10);
        stque_row q{};
        std::memcpy(q.stock_key, item("ITEM").c_str(), sizeof q.stock_key);
        field_set(q.sequence, "000001");
        field_set(q.bin, "B9");
        field_set(q.lot_number, "LOT7");
        field_set(q.certificate, "CERT1");
        put_row("st/stque.m", q);
        opmem_row m{};
        char layer_key[40];
        // The key that ties the memo to its layer: the stock key padded or cut to 22 characters,
        // then the layer's sequence 000001. It must match the queue row stored above.
        std::snprintf(layer_key, sizeof layer_key, "%-22.22s%s", item("ITEM").c_str(), "000001");
        std::memcpy(m.layer_key, layer_key, sizeof m.layer_key);
        field_set(m.memo_number, "000001");
        // The document number begins with INV1, the same order the pass names as credited_order;
        // that is how the return can find which layer the invoice line took.
        field_set(m.document_number, "INV1         1");
        m.quantity = 5;
        put_row("op/opmem.m", m);
        const child_result run = in_process([&] {
                      stock_test::start(0);
                      direct_pass pass(CREDIT | OPMODE_CREDIT_STOCK);
                      std::snprintf(pass.context.credited_order, sizeof pass.context.credited_order, "INV1");
                      // From 2 to 5 the credit note receives 3, so the units become 10 + 3 = 13 in
                      // each case. The change to BOX affects only which details the layer gets,
                      // not the quantity.
                      pass.amended(invoice_line("ITEM", 2, "EA"), invoice_line("ITEM", 5, c.unit));
                      EXPECT_EQ(pass.move(), -1) << c.what;
                  });
        ASSERT_EQ(run.status, 0) << c.what << run.transcript;
        EXPECT_DOUBLE_EQ(stored("ITEM").units, 13) << c.what;
        // The layer received: the one after the invoice's.
        const int h = dbi_open("st/stque.m", 0, 0, 0);
        ASSERT_GE(h, 0);
        stque_row got{};
        bool found = false;
        // Walks the queue from its first row and stops at the first whose sequence is not 000001.
        // Breaking out leaves that row in got for the checks below.
        for (int mode = DBI_FIRST; dbi_read(h, mode, nullptr, 1, 0, &got, sizeof got) >= 0; mode = DBI_NEXT)
            if (std::string(field_text(got.sequence)) != "000001") {
                found = true;
                break;
            }
        // Closed before the assertion, because a failing ASSERT returns from the test at once and
        // would leave the file open.
        dbi_close(h, 0);
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(std::string(trim(field_text(got.bin))), c.bin) << c.what;
        EXPECT_EQ(std::string(trim(field_text(got.lot_number))), c.lot) << c.what;
        EXPECT_EQ(std::string(trim(field_text(got.certificate))), c.certificate) << c.what;
    }
}

}  // namespace
