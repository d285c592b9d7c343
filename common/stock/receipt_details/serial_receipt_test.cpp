// Serial-numbered receipts on a temporary company under scripts: the reuse
// rules of a serial number, the range form, the entry page's checks, and
// the unit-by-unit receipt.
#include "common/stock/receipt_details/serial_receipt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/pallets_lots/pallets.h"
#include "common/stock/receipt_details/receipt_details.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/stock.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/read_back.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;
using read_back::count_of;

const auto* env = temp_company();

// The stock key at its full 22 characters: warehouse 01, then SER'ITEM padded to 20. product()
// takes exactly 22 characters from here, so the trailing blanks have to stay.
constexpr const char* ITEM = "01SER'ITEM            ";
constexpr const char* PRODUCT = "SER'ITEM";

// Builds the row in memory only; a test that needs the product in st/stock.m writes it there
// itself, as the fifo_in test does.
stock_row product() {
    stock_row r{};
    stock_record_clear(r);
    stock_row_key_set(r, std::string_view(ITEM, 22));
    field_set(r.number_of_dp, "0");
    r.serial_numbered[0] = 'S';
    r.traceability[0] = 'B';
    return r;
}

// The layer of a receipt of quantity units of the product, passed on
// 01/01/24.
stque_row received_layer(double quantity) {
    stque_row layer{};
    // The key is laid over the start of the row: size 23 gives 22 characters and a terminator in
    // the byte after them, so it is written before the fields that follow.
    std::snprintf(reinterpret_cast<char*>(&layer), 23, "%-22.22s", ITEM);
    std::snprintf(layer.product, sizeof layer.product + 1, "%-20.20s", PRODUCT);
    field_set(layer.receipt_date, "01/01/24");
    field_set(layer.passed, "Y");
    layer.quantity = quantity;
    return layer;
}

// A layer of the product with serial and quantity (0: it left stock).
void serial_layer(int n, const char* serial, double quantity) {
    stque_row q{};
    // The key is the stock key and n as six digits, so layer 1 ends in 000001. Only n tells the
    // layers made here apart; each call in a test needs its own.
    std::snprintf(reinterpret_cast<char*>(&q), 29, "%-22.22s%06d", ITEM, n);
    std::snprintf(q.product, sizeof q.product + 1, "%-20.20s", PRODUCT);
    field_pad(q.serial_number, 20, serial);
    q.passed[0] = 'Y';
    q.quantity = quantity;
    q.free_quantity = quantity;
    put_row("st/stque.m", q);
}

// The serials of the product's layers that are in stock, in key order.
std::vector<std::string> serials_in_stock() {
    std::vector<std::string> out;
    const int h = dbi_open("st/stque.m", 0, 0, 0);
    stque_row q{};
    // No product is compared: SetUp empties the table and the tests put only this product in it. A
    // table that does not open gives an empty list, not an error.
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &q, sizeof q) >= 0; mode = DBI_NEXT) {
        // A layer with quantity 0 stays in the table after its unit has left, so A002 from SetUp
        // is passed over here.
        if (q.quantity != 0) out.emplace_back(rtrim(field_text(q.serial_number, 20)));
    }
    if (h >= 0) dbi_close(h, 0);
    return out;
}

bool has(const std::string& t, const std::string& part) { return t.find(part) != std::string::npos; }

// Runs body in a screen run of st/lifo_fifo under script with the serial
// characters "@#"; the transcript.
std::string run(const std::function<void()>& body, const std::string& script) {
    // The characters are set before body runs because the formats are read by them: @ stands for a
    // letter and # for a digit, so @### fits B001 and not 1234.
    return stock_test::lifo_fifo_run(
        [] {
            st_settings().serial_chars[0] = '@';
            st_settings().serial_chars[1] = '#';
        },
        body, script);
}

class SerialReceipts : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests change these keys and add layers, so each test gets them afresh. STSNNEXT is
        // not reset here; the tests that depend on it set or remove it themselves.
        clear_table("st/stque.m");
        set_key("BMSNREUSE", "NO");
        set_key("POSNREUSE", "NO");
        set_key("STSNFORMAT", "@###");
        set_key("STSNCHAR", "@#");
        serial_layer(1, "A001", 1);  // in stock
        serial_layer(2, "A002", 0);  // left stock
    }
};

TEST_F(SerialReceipts, ASerialInStockIsRefusedForEveryKindAndOneThatLeftComesBackByTheKindsAllowed) {
    struct reuse_case {
        const char* bm;
        const char* po;
        char kind;
        const char* serial;
        int expected;
        const char* script;  // the answer to the confirmation, when one is asked
    };
    // A001 is in stock and refused even with both keys YES. A002 has left: R and V take it back
    // with both keys NO, G asks only when POSNREUSE is YES, and F only when BMSNREUSE is YES. The
    // answer then decides, F9 giving 0 and F1 giving -1. The YES/NO row for G shows that the other
    // key does not help it. A999 is in no layer and passes.
    const reuse_case cases[] = {
        {"YES", "YES", 'A', "A001", -1, ""}, {"YES", "YES", 'F', "A001", -1, ""},
        {"YES", "YES", 'G', "A001", -1, ""}, {"YES", "YES", 'R', "A001", -1, ""},
        {"YES", "YES", 'V', "A001", -1, ""}, {"YES", "YES", 'T', "A001", -1, ""},
        {"NO", "NO", 'R', "A002", 0, ""},    {"NO", "NO", 'V', "A002", 0, ""},
        {"NO", "NO", 'G', "A002", -1, ""},   {"YES", "NO", 'G', "A002", -1, ""},
        {"NO", "NO", 'F', "A002", -1, ""},   {"NO", "NO", 'T', "A002", -1, ""},
        {"NO", "YES", 'G', "A002", 0, "F9\n"}, {"NO", "YES", 'G', "A002", -1, "F1\n"},
        {"YES", "NO", 'F', "A002", 0, "F9\n"}, {"NO", "NO", 'G', "A999", 0, ""},
    };
    for (const reuse_case& c : cases) {
        set_key("BMSNREUSE", c.bm);
        set_key("POSNREUSE", c.po);
        const std::string t = run(
            [&c] {
                EXPECT_EQ(fifo_serial_reuse_check(c.kind, -1, PRODUCT, c.serial), c.expected)
                    << c.kind << " " << c.serial << " BM " << c.bm << " PO " << c.po;
            },
            c.script);
        // A script is given exactly where a question is expected, so the comparison below fails
        // both when a question is missing and when one appears uncalled for.
        const bool asked = c.script[0] != '\0';
        // The question stands wrapped within the pop-up.
        EXPECT_EQ(has(t, c.kind == 'F' ? "works order that took the product apart" : "supplier returns it"), asked)
            << c.kind << t;
    }
    // While the layer itself is written nobody is asked.
    set_key("POSNREUSE", "YES");
    run([] { EXPECT_EQ(fifo_serial_reuse_check('G', -1, PRODUCT, "A002", 1), 0); }, "");
}

TEST_F(SerialReceipts, ARangeFillsTheFreeRowsByTheFormat) {
    struct range_case {
        const char* script;
        int limit;
        std::vector<std::string> rows;
        // A code and not the number of rows: B008 to B011 fills four rows and gives 3. In these
        // tests 2 means that the limit was used up, 3 that there was room left, and 0 that nothing
        // was filled.
        int result;
    };
    // In the last case the format has one letter and one digit: after A8 and A9 the digit returns
    // to 0 and carries into the letter, which gives B0.
    const range_case cases[] = {
        // blank end, quantity 3
        {"=@###\nENTER\n=B001\nENTER\nENTER\n=3\nF9\n", 10, {"B001", "B002", "B003"}, 3},
        // an end stops the range
        {"=@###\nENTER\n=B008\nENTER\n=B011\nF9\n", 10, {"B008", "B009", "B010", "B011"}, 3},
        // the limit stops it
        {"=@###\nENTER\n=B001\nF9\n", 2, {"B001", "B002"}, 2},
        // a letter position carries
        {"=@#\nENTER\n=A8\nENTER\nENTER\n=3\nF9\n", 10, {"A8", "A9", "B0"}, 3},
    };
    for (const range_case& c : cases) {
        run(
            [&c] {
                // The rows start empty, since an empty string marks a free row. The format starts
                // empty too: with 1 as last argument the script types it first, while the next
                // test passes a ready format with 0 and types the start at once.
                char rows[10][SERIAL_ENTRY_SIZE] = {};
                char format[SERIAL_ENTRY_SIZE] = "";
                const int result = serial_range_entry(10, c.limit, rows, format, 1);
                std::vector<std::string> filled;
                // Only rows with text are gathered, so the comparison checks how many were filled
                // and in what order, but not which row each one stands in.
                for (auto& r : rows) {
                    if (r[0]) filled.emplace_back(r);
                }
                EXPECT_EQ(filled, c.rows) << c.script;
                EXPECT_EQ(result, c.result) << c.script;
            },
            c.script);
    }
}

TEST_F(SerialReceipts, ARangeRefusesWhatDoesNotFitAndAFullPage) {
    // The first call refuses 1234 (no letter in front), then C005 to C001, then a quantity of 4
    // against the limit of 3; the ENTER after each of these F9 keys answers the pop-up. Quantity 3
    // finally fills C005, C006 and C007. The second call gets the same rows, now without a free
    // one, so C010 is refused and the result is 0.
    const std::string t = run(
        [] {
            char rows[3][SERIAL_ENTRY_SIZE] = {};
            char format[SERIAL_ENTRY_SIZE] = "@###";
            // not the format; end before start; quantity above the limit; then fine
            EXPECT_EQ(serial_range_entry(3, 3, rows, format, 0), 2);
            EXPECT_STREQ(rows[2], "C007");
            EXPECT_EQ(serial_range_entry(3, 3, rows, format, 0), 0);
        },
        "=1234\nF9\nENTER\n=C005\nENTER\n=C001\nF9\nENTER\n=C005\nENTER\n=\nENTER\n=4\nF9\nENTER\n=3\nF9\n"
        "=C010\nF9\nENTER\n");
    EXPECT_TRUE(has(t, "POPUP serial_start_bad")) << t;
    EXPECT_TRUE(has(t, "POPUP serial_range_bad")) << t;
    EXPECT_TRUE(has(t, "POPUP serial_quantity_bad (\"3\")")) << t;
    EXPECT_TRUE(has(t, "POPUP serial_page_full")) << t;
}

TEST_F(SerialReceipts, TheEntryPageMarksDuplicatesAndSerialsInStock) {
    const std::string t = run(
        [] {
            char rows[SERIAL_ENTRY_ROWS][SERIAL_ENTRY_SIZE] = {};
            // Fewer serials than the quantity are accepted: two of three here. The result is the
            // number of units typed, and the two rows hold only what was typed after F5.
            EXPECT_EQ(fifo_serial_entry('G', -1, product(), rows, 3), 2);
            EXPECT_STREQ(rows[0], "B005");
            EXPECT_STREQ(rows[1], "B006");
        },
        // B005 twice and A001 (in stock): both marked; then too many; then two good ones
        "=B005\nENTER\n=A001\nENTER\n=B005\nF9\nENTER\n"
        "=B006\nENTER\n=B007\nENTER\n=B008\nENTER\n=B009\nF9\nENTER\n"
        "F5\n=B005\nENTER\n=B006\nF8\nF9\n");
    // Every row at fault is marked, both places of B005 included, but the pop-up names each reason
    // once: three errors, two texts.
    EXPECT_TRUE(has(t, "  error[1] = \"Given twice\"\n  error[2] = \"Already used\"\n  error[3] = \"Given twice\"\n"
                       "POPUP serial_number_dup (\"Given twice\", \"Already used\")"))
        << t;
    EXPECT_TRUE(has(t, "POPUP serial_qty_bad (\"3\")")) << t;
}

TEST_F(SerialReceipts, ARangeOnTheEntryPageIsCheckedAndAccepted) {
    run(
        [] {
            char rows[SERIAL_ENTRY_ROWS][SERIAL_ENTRY_SIZE] = {};
            // The script has a single F9, the one that ends the range. D001 to D003 make up the
            // whole quantity of 3, so the page is accepted without another key.
            EXPECT_EQ(fifo_serial_entry('G', -1, product(), rows, 3), 3);
            EXPECT_STREQ(rows[2], "D003");
        },
        "F4\n=@###\nENTER\n=D001\nF9\n");
}

// A receipt of quantity units of the product on GRN1, its serial numbers
// asked of the clerk: the units received.
int receive_serials(stock_row& stock, double quantity) {
    stque_row layer = received_layer(quantity);
    stque_x x{};
    // The 0 after the description has the clerk asked for the numbers; receive_from_series passes
    // 1 in that place and takes them from the series.
    return fifo_serial_receipt("po", 'G', stock, layer, x, "01/01/24", "GRN1", "recp", "Receipt", 0, "", 0, "",
                               stock_movement{});
}

TEST_F(SerialReceipts, UnitsTypedAndLeftAreTheUnitsReceived) {
    stock_row stock = product();
    // Two of the three units are typed, and F1 leaves the question about the third. The two ENTER
    // keys at the end answer the serial_posting pop-ups, one for each unit written, which come
    // only after the asking is over.
    const std::string t = run(
        [&stock] { EXPECT_EQ(receive_serials(stock, 3), 2); },
        "F8\n=E001\nENTER\n=E002\nF9\nF1\nENTER\nENTER\n");
    EXPECT_EQ(serials_in_stock(), (std::vector<std::string>{"A001", "E001", "E002"})) << t;
    EXPECT_EQ(count_of(t, "POPUP serial_posting"), 2) << t;
}

// The units are asked page by page before any is written: a serial typed
// again on a later page is refused there, and the clerk is asked for the
// rest as if it had not been typed.
TEST_F(SerialReceipts, ASerialTypedOnAnEarlierPageIsRefusedOnALaterOne) {
    // E001 is not yet in st/stque.m when it is typed the second time, so looking through the stock
    // layers would not find it: the check has to cover the units typed on earlier pages. The
    // refused page counts for nothing, and E002 is then taken as the second unit.
    stock_row stock = product();
    const std::string t = run(
        [&stock] { EXPECT_EQ(receive_serials(stock, 2), 2); },
        "F8\n=E001\nF9\nF8\n=E001\nF9\nENTER\nF8\n=E002\nF9\nENTER\nENTER\n");
    EXPECT_EQ(count_of(t, "POPUP serial_number_used"), 1) << t;
    EXPECT_EQ(serials_in_stock(), (std::vector<std::string>{"A001", "E001", "E002"})) << t;
    EXPECT_EQ(count_of(t, "POPUP serial_posting"), 2) << t;
}

}  // namespace

namespace {

TEST_F(SerialReceipts, AReceiptOfThreeWithTwoNumbersTypedReceivesTwoAndSaysSo) {
    // fifo_in works on an open handle and a row read through it, so here the product has to be in
    // the table and not just in memory.
    stock_row stored = product();
    put_row("st/stock.m", stored);
    // The same keys as for the direct receipt of three above, with one more ENTER for the message
    // that says 2 of 3 were received.
    const std::string t = run(
        [] {
            st_settings().run_mode = 0;
            stock_row stock{};
            int handle = -1;
            AOpen("st/stock.m", nullptr, 0, &handle, 1, 0);
            char key[64];
            std::snprintf(key, sizeof key, "%s", ITEM);
            // A failed ASSERT returns from this lambda only; the checks after run are still
            // carried out.
            ASSERT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 1, &stock, sizeof stock), 0);
            fifo_receipt_args args;
            args.receipt_date = "01/01/24";
            field_set(args.batch, "GRN1");
            args.history_type = "recp";
            args.description = "Receipt";
            stock_movement move;
            move.value = 30;
            char module[4] = "st";
            dbi_transaction tx;
            // The result is the quantity really received, 2, and not the 3 asked for; a caller
            // that goes on with its own figure would book a unit that has no layer.
            EXPECT_DOUBLE_EQ(fifo_in('G', module, handle, stock, 3, args, move), 2);
            tx.commit();
        },
        "F8\n=E001\nENTER\n=E002\nF9\nF1\nENTER\nENTER\nENTER\n");
    EXPECT_TRUE(has(t, "Received 2 of 3")) << t;
    EXPECT_EQ(serials_in_stock(), (std::vector<std::string>{"A001", "E001", "E002"})) << t;
}

}  // namespace

namespace {

// Receives units of the product from the serial series in a transaction
// of its own, in a run without a user; the units received.
int receive_from_series(int units) {
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    // Set after st_settings_load, so that the load cannot replace them. Run mode 2 is a run
    // without a user, where the tests above with a clerk use 0.
    st_settings().run_mode = 2;
    st_settings().serial_chars[0] = '@';
    st_settings().serial_chars[1] = '#';
    stock_row stock = product();
    stque_row layer = received_layer(units);
    stque_x x{};
    dbi_transaction tx;
    const int got =
        fifo_serial_receipt("st", 'G', stock, layer, x, "01/01/24", "B1", "recp", "Receipt", 1, "", 0, "", stock_movement{});
    tx.commit();
    return got;
}

TEST_F(SerialReceipts, TwoProcessesReceivingAtOnceNeverGiveOneSerialTwice) {
    // The stored number is itself the first one given: two processes with four units each use C001
    // to C008.
    set_key("STSNNEXT", "C001");
    // The database is closed before the fork so that no child shares an open handle with the
    // parent or with the other child. The flush keeps output still in the buffers from being
    // written once more by each child.
    dbi_shutdown();
    std::fflush(nullptr);
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        if (child == 0) {
            // Real waits: a row held by the other process is waited for a
            // second at a time, as in a run.
            unsetenv("SLEEP");
            db_company_open("t1");
            const int got = receive_from_series(4);
            // _exit runs no exit handlers and flushes no streams, so both are done by hand first.
            // It is used so that the child does not go on into the test program's own ending.
            run_finish_handlers();
            std::fflush(nullptr);
            // A failed check inside a child would not reach the parent's result, so the count
            // travels in the exit status. The 10 keeps a receipt of no units apart from success: 0
            // units gives 10, 3 units gives 13.
            _exit(got == 4 ? 0 : 10 + got);
        }
    }
    // Both children must have ended before the tables are opened again and read, or layers could
    // still be on their way.
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    }
    db_company_open("t1");
    std::vector<std::string> serials = serials_in_stock();
    // The layers stand in the order in which the two processes wrote them, which differs from run
    // to run. Sorting keeps duplicates, so a serial given twice would still show.
    std::sort(serials.begin(), serials.end());
    const std::vector<std::string> expected = {"A001", "C001", "C002", "C003", "C004",
                                               "C005", "C006", "C007", "C008"};
    EXPECT_EQ(serials, expected) << slurp(runlog_path());
}

}  // namespace

namespace {

TEST_F(SerialReceipts, PalletNumbersAreGivenOneAUnitUntilTheListIsUsedUp) {
    run(
        [] {
            const int h = pallet_table(0, 1);
            ASSERT_GE(h, 0);
            // Each row is a pallet number and the units it takes: 2 and 1 make three numbers
            // given, PAL001 twice and PAL002 once.
            const pallet_row rows[] = {{"PAL001", 2}, {"PAL002", 1}};
            for (const pallet_row& r : rows) ASSERT_GE(dbi_write(h, &r, sizeof r, 0), 0);
            char pallet[PALLET_NUMBER_SIZE] = {};
            // With 1 the call only goes back to the start and tells whether there is a list (-1)
            // or not (0). With 0 it gives the next number, -1 while there is one and 0 at the end,
            // which is what stops the loop below.
            EXPECT_EQ(fifo_pallet_next(pallet, 1), -1);
            std::vector<std::string> given;
            while (fifo_pallet_next(pallet, 0)) given.emplace_back(pallet);
            EXPECT_EQ(given, (std::vector<std::string>{"PAL001", "PAL001", "PAL002"}));
            EXPECT_EQ(fifo_pallet_next(pallet, 1), -1) << "a reset starts the list again";
            EXPECT_EQ(fifo_pallet_next(pallet, 0), -1);
            EXPECT_STREQ(pallet, "PAL001");
            pallet_table(3, 0);
            EXPECT_EQ(fifo_pallet_next(pallet, 1), 0) << "an empty list";
            pallet_table(3, 0);
        },
        "");
}

TEST_F(SerialReceipts, WithoutAUserTheSeriesProblemsGoToTheRunLog) {
    // The test with two processes leaves a counter behind; it has to go, or the units would be
    // numbered from it and no problem would arise.
    set_key("STSNNEXT", nullptr);
    const std::string t = run(
        [] {
            st_settings().run_mode = 2;
            stock_row stock = product();
            stque_row layer{};
            std::snprintf(reinterpret_cast<char*>(&layer), 23, "%-22.22s", ITEM);
            layer.quantity = 2;
            stque_x x{};
            // Not automatic, yet nobody is asked how to number the units.
            EXPECT_EQ(fifo_serial_receipt("st", 'G', stock, layer, x, "01/01/24", "B1", "recp", "Receipt", 0, "", 0,
                                          "", stock_movement{}),
                      0);
        },
        "");
    // Run mode 2 must keep the message off the screen as well as put it in the log, so both are
    // checked.
    EXPECT_FALSE(has(t, "POPUP")) << t;
    EXPECT_TRUE(has(slurp(runlog_path()), "The serial number format or the next serial number is not set up"));
}

}  // namespace
