// Receipt details on a temporary company under scripts: inspection by the
// product's frequency and by the supplier's, the checks of the details
// form, the works-order receipt that waits for inspection, and the status
// and held totals of a receipt.
#include "common/stock/receipt_details/receipt_details.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_status/stock_status.h"
#include "extensions/purchasing_stock.h"
#include "extensions/stock.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/testing/read_back.h"
#include "tables/stock.h"
#include "tables/stock_bins.h"
#include "tables/stock_queue.h"
#include "tables/stock_status.h"

namespace {

using namespace common_test;
using read_back::count_of;

// Initialised before main runs, so the temporary company stands before the first test opens a
// table.
const auto* env = temp_company();

// Exactly 22 characters: the warehouse in the first 2, the product blank-padded to 20. The padding
// counts, since the helpers and tests copy 2 and 20 bytes straight out of this text.
constexpr const char* ITEM = "01INSPECTED           ";

// A stock record of ITEM whose count of receipts starts at nothing. A frequency of 0 means that
// the product's own sampling never makes an inspection due, which lets a test bring the form up by
// another route.
stock_row product(int frequency) {
    stock_row r{};
    stock_record_clear(r);
    stock_row_key_set(r, std::string_view(ITEM, 22));
    field_set(r.number_of_dp, "0");
    r.traceability[0] = 'F';
    r.inspection_cycle = frequency;
    return r;
}

stque_row new_layer(double quantity, const char* passed) {
    stque_row q{};
    // The 22 characters of the item and the 6 of the number go over the start of the record as one
    // text. Size 29 leaves room for the terminator, which falls on the byte after them, so this
    // write must come before the fields are set.
    std::snprintf(reinterpret_cast<char*>(&q), 29, "%-22.22s%-6.6s", ITEM, "000004");
    std::memcpy(q.product, ITEM + 2, 20);
    field_set(q.batch_number, "B1");
    field_set(q.receipt_date, "02/01/24");
    field_set(q.passed, passed);
    q.quantity = quantity;
    return q;
}

bool has(const std::string& t, const std::string& part) { return t.find(part) != std::string::npos; }

// Runs body in a screen run of st/lifo_fifo under script, with inspection
// as given and without bins; the transcript.
std::string run(char inspect, const std::function<void()>& body, const std::string& script) {
    // The settings are made before the body runs, so a body can override them, as the tests of run
    // mode and bin control do.
    return stock_test::lifo_fifo_run(
        [&] {
            st_settings().inspect = inspect;
            st_settings().bin_control = 'N';
            st_settings().batch_info = 'Y';
            st_settings().lifo_fifo = 'F';
        },
        body, script);
}

// The status totals of the item by (type, code).
std::map<std::string, double> totals() {
    // The key is the three-character type joined to the trimmed code, such as "062QUARANTINE".
    // Warehouse and product are left out of it, so rows of two items with the same code would fall
    // on one entry; the tests here keep to one item. A table that does not open gives an empty
    // map.
    std::map<std::string, double> out;
    const int h = dbi_open("st/ststcode.m", 0, 0, 0);
    ststcode_row row{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
        out[std::string(row.code_type, 3) + std::string(rtrim(field_text(row.code)))] = row.status_qty;
    if (h >= 0) dbi_close(h, 0);
    return out;
}

// Counts the rows without looking into them, so one plain buffer serves tables of different
// layouts. A table that does not open counts as 0.
int rows_of(const char* path) {
    int n = 0;
    const int h = dbi_open(path, 0, 0, 0);
    char buffer[512];
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, buffer, sizeof buffer) >= 0;
         mode = DBI_NEXT)
        ++n;
    if (h >= 0) dbi_close(h, 0);
    return n;
}

class ReceiptDetails : public ::testing::Test {
protected:
    // Totals and audit rows are compared as whole tables, so each test must start with them empty.
    // The projects are cleared too, because some tests switch one on and it would otherwise carry
    // over into the next.
    void SetUp() override {
        for (const char* t : {"st/ststcode.m", "st/ststataud.m", "st/stheldaud.m"}) clear_table(t);
        set_projects({});
    }
};

TEST_F(ReceiptDetails, EveryThirdReceiptIsInspectedAndTheOthersPassOnTheirReceiptDate) {
    // Module "st" needs no form for a receipt that passes; the third asks
    // the inspection (lot, bin, three dates, then passed and inspector).
    const std::string t = run(
        'W',
        [] {
            // One stock record serves all three receipts, because the count lives on it: 1, then
            // 2, then the third reaches the frequency of 3 and sets it back to 0. The layer and
            // its extension are new each time.
            stock_row stock = product(3);
            for (int n = 1; n <= 3; ++n) {
                stque_row layer = new_layer(4, "");
                stque_x x{};
                EXPECT_EQ(fifo_receipt_details('G', "st", stock, layer, x, "", nullptr, nullptr), -1) << n;
                EXPECT_DOUBLE_EQ(layer.free_quantity, 4);
                if (n < 3) {
                    EXPECT_STREQ(layer.passed, "Y") << n;
                    EXPECT_STREQ(layer.inspection_date, "02/01/24") << n;
                    EXPECT_EQ(int{stock.batches_received}, n);
                } else {
                    EXPECT_STREQ(layer.passed, "N");
                    EXPECT_STREQ(layer.inspector, "QC");
                    EXPECT_EQ(int{stock.batches_received}, 0) << "the count starts again";
                }
            }
        },
        "ENTER\nENTER\nENTER\nENTER\nENTER\n=n\nENTER\n=QC\nF9\n");
    // The script passes the lot once and does not come back to it, so the number of its reads is
    // the number of forms shown.
    EXPECT_EQ(count_of(t, "READ batch_inspection.lot_number"), 1) << "one form only\n" << t;
}

TEST_F(ReceiptDetails, TheInspectionFieldsAreCheckedBeforeTheDetailsAreTaken) {
    const std::string t = run(
        'W',
        [] {
            // With frequency 0 the product's sampling asks for nothing; the form comes up because
            // the layer arrives with "N" in its passed flag.
            stock_row stock = product(0);
            stque_row layer = new_layer(2, "N");
            stque_x x{};
            // A transfer with its passed flag given asks the inspection.
            EXPECT_EQ(fifo_receipt_details('T', "st", stock, layer, x, "", nullptr, nullptr), -1);
            // The clerk types a small y and the layer holds a capital one.
            EXPECT_STREQ(layer.passed, "Y");
            EXPECT_STREQ(layer.inspector, "JS");
            EXPECT_STREQ(layer.inspection_date, "03/01/24");
            EXPECT_STREQ(layer.lot_number, "L7");
            EXPECT_STREQ(layer.sellby_date, "31/12/24") << "sell-by defaults to the expiry";
        },
        // lot L7, expiry; passed 'x'; then 'y' without inspector; then complete
        "=L7\nENTER\nENTER\n=31/12/24\nENTER\nENTER\nENTER\n=x\nF9\nENTER\n=y\nF9\nENTER\n=JS\nENTER\n=03/01/24\nF9\n");
    // Each refused F9 raises its pop-up and the next ENTER closes it. The form keeps what was
    // entered: after the refused y the script goes on with the inspector alone, and lot and expiry
    // still reach the layer.
    EXPECT_TRUE(has(t, "POPUP pass_invalid")) << t;
    EXPECT_TRUE(has(t, "POPUP must_enter_insp")) << t;
}

TEST_F(ReceiptDetails, AWorksOrderReceiptUnderForbiddenWaitsForInspectionWithoutAForm) {
    const std::string t = run(
        'F',
        [] {
            // By frequency alone a first receipt out of 3 would pass. Here it is marked "N" and
            // the count stays at 0, so the receipt was not taken into the sampling at all.
            stock_row stock = product(3);
            stque_row layer = new_layer(5, "");
            stque_x x{};
            EXPECT_EQ(fifo_receipt_details('F', "bm", stock, layer, x, "", nullptr, nullptr), -1);
            EXPECT_STREQ(layer.passed, "N");
            EXPECT_EQ(int{stock.batches_received}, 0);
        },
        "");
    EXPECT_FALSE(has(t, "batch_inspection")) << t;
}

TEST_F(ReceiptDetails, ASupplierFormLeftPutsTheSupplierCountersBack) {
    set_projects({"DA0199"});
    struct supplier_case {
        double since_last;  // receipts since the last inspection before this one
        const char* script;
        int result;
        double since_after;
    };
    // With a cycle of 2, a count of 0 becomes 1 and the receipt passes, while a count of 1 becomes
    // 2 and makes the inspection due. Leaving with F1 must restore 0 or 1; accepting keeps the 1
    // or starts again at 0. The five ENTERs lead to the passed field, where n is accepted without
    // an inspector, unlike y.
    const supplier_case cases[] = {
        {0, "F1\n", 0, 0},                                              // passes, form left
        {1, "ENTER\nENTER\nENTER\nENTER\nENTER\nF1\n", 0, 1},           // inspection due, form left
        {1, "ENTER\nENTER\nENTER\nENTER\nENTER\n=n\nF9\n", -1, 0},     // inspection due, accepted
        {0, "F9\n", -1, 1},                                             // passes, accepted
    };
    for (const supplier_case& c : cases) {
        run(
            'W',
            [&c] {
                stock_row stock = product(0);
                stque_row layer = new_layer(6, "");
                stque_x x{};
                posinf_x supplier{};
                supplier.sicycle = 2;
                supplier.sibatch = c.since_last;
                supplier.sibatpass = 5;
                supplier.siqtypass = 50;
                supplier.sipercent = 10;
                // The key is the supplier padded to 8 characters, followed by warehouse and
                // product.
                EXPECT_EQ(fifo_receipt_details('G', "po", stock, layer, x, "SUPP1   01INSPECTED", &supplier, nullptr),
                          c.result)
                    << c.script;
                EXPECT_DOUBLE_EQ(supplier.sibatch, c.since_after) << c.script;
                // The result is -1 or 0, so it serves as the accepted test. An accepted receipt of
                // 6 takes the batches from 5 to 6 and the quantity from 50 to 56, even when the
                // inspection was answered n; a form left keeps both as they were.
                EXPECT_DOUBLE_EQ(supplier.sibatpass, c.result ? 6 : 5) << c.script;
                EXPECT_DOUBLE_EQ(supplier.siqtypass, c.result ? 56 : 50) << c.script;
            },
            c.script);
    }
}

TEST_F(ReceiptDetails, AHeldTotalReachingNothingGoesAndAStatusTotalStays) {
    ststcode_row held{};
    std::memcpy(held.warehouse, ITEM, 2);
    std::memcpy(held.product, ITEM + 2, 20);
    std::memcpy(held.code_type, "063", 3);
    field_set(held.code, "DAMAGED");
    // Starting at -5 lets a receipt of 5 bring the total to exactly 0, the border at which a held
    // total is erased.
    held.status_qty = -5;
    put_row("st/ststcode.m", held);
    // The copy keeps the item and the -5, so both totals go through the same sums and differ only
    // in type and code.
    ststcode_row status = held;
    std::memcpy(status.code_type, "062", 3);
    field_set(status.code, "QUARANTINE");
    put_row("st/ststcode.m", status);
    const auto receive = [](double quantity) {
        run(
            'W',
            [quantity] {
                stque_row layer = new_layer(quantity, "Y");
                stque_x x{};
                field_set(x.status_code, "QUARANTINE");
                field_set(x.stock_held_flag, "y");
                field_set(x.held_reason_code, "DAMAGED");
                fifo_status_totals(product(0), 1, quantity, layer, x, "LOT1");
            },
            "");
    };
    receive(5);
    // Both totals come to -5 + 5 = 0: the held row is gone, the status row stays with 0.
    EXPECT_EQ(totals(), (std::map<std::string, double>{{"062QUARANTINE", 0}}));
    receive(3);
    // The status row goes from 0 to 3, while the held row has to be created anew, with 3.
    EXPECT_EQ(totals(), (std::map<std::string, double>{{"062QUARANTINE", 3}, {"063DAMAGED", 3}}));
    // One audit row for each receipt in each table, including the receipt that erased the held
    // total.
    EXPECT_EQ(rows_of("st/stheldaud.m"), 2);
    EXPECT_EQ(rows_of("st/ststataud.m"), 2);
}

TEST_F(ReceiptDetails, AReceiptNeitherHeldNorCodedLeavesTheTotalsAlone) {
    run(
        'W',
        [] {
            stque_row layer = new_layer(5, "Y");
            stque_x x{};
            // Neither held nor coded, so these 5 must leave no trace. The second call has a code
            // but is not held: it creates the status total with 2 and writes the single status
            // audit row expected below.
            fifo_status_totals(product(0), 0, 5, layer, x, "");
            field_set(x.status_code, "GOOD");
            fifo_status_totals(product(0), 0, 2, layer, x, "");
        },
        "");
    const std::map<std::string, double> expected = {{"062GOOD", 2}};
    EXPECT_EQ(totals(), expected);
    EXPECT_EQ(rows_of("st/stheldaud.m"), 0);
    EXPECT_EQ(rows_of("st/ststataud.m"), 1);
}

}  // namespace

namespace {

TEST_F(ReceiptDetails, WithoutAUserNoFormIsShownAndADueInspectionWaits) {
    const std::string t = run(
        'W',
        [] {
            st_settings().run_mode = 2;
            // A frequency of 1 makes every receipt due for inspection, so the layer must end as
            // not passed when nobody can be asked.
            stock_row stock = product(1);
            stque_row layer = new_layer(3, "");
            stque_x x{};
            EXPECT_EQ(fifo_receipt_details('G', "po", stock, layer, x, "", nullptr, nullptr), -1);
            EXPECT_STREQ(layer.passed, "N");
            // The layer starts zeroed, so a first byte other than null shows that the key was
            // written although no form was shown.
            EXPECT_NE(layer.expiry_key[0], '\0') << "the date keys are built";
        },
        "");
    EXPECT_FALSE(has(t, "batch_inspection")) << t;
}

}  // namespace

namespace {

TEST_F(ReceiptDetails, ATransferKeepsTheHeldCodesItCarriesUnlessTheClerkChangesThem) {
    set_projects({"DA0545"});
    struct held_case {
        const char* script;
        const char* held;
        const char* reason;
    };
    // F9 at once accepts the codes as carried. In the second script five ENTERs pass lot, bin and
    // dates, a sixth passes one more field, and n then lands on the held flag; the reason is
    // cleared with it while the status code stays.
    const held_case cases[] = {
        {"F9\n", "y", "DMG"},
        {"ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n=n\nF9\n", "n", ""},  // not held: no reason
    };
    for (const held_case& c : cases) {
        const std::string t = run(
            'N',
            [&c] {
                stock_row stock = product(0);
                stque_row layer = new_layer(2, "Y");
                stque_x x{};
                field_set(x.status_code, "QC");
                field_set(x.stock_held_flag, "y");
                field_set(x.held_reason_code, "DMG");
                EXPECT_EQ(fifo_receipt_details('T', "st", stock, layer, x, "", nullptr, nullptr), -1);
                EXPECT_STREQ(x.status_code, "QC");
                EXPECT_STREQ(x.stock_held_flag, c.held) << c.script;
                EXPECT_STREQ(x.held_reason_code, c.reason) << c.script;
                // This stays y even where the clerk changed the flag to n, so that the stock
                // record update can tell what the layer was before the form.
                EXPECT_EQ(fifo_held_before(), 'y') << "as the form found it";
            },
            c.script);
        EXPECT_TRUE(has(t, "held_stock = \"y\"")) << t;
    }
}

}  // namespace

namespace {

TEST_F(ReceiptDetails, UnderBinControlOnlyABinOnFileIsTakenAndItsTextShown) {
    clear_table("st/stkbin.m");
    set_key("STBINFMT", "");
    stkbin_row bin{};
    // The bin is filed under the item's own warehouse, 01, so that the receipt finds R01 there.
    std::memcpy(bin.warehouse, ITEM, 2);
    field_set(bin.bin_number, "R01");
    bin.status = 'A';
    field_set(bin.description, "Rack one");
    put_row("st/stkbin.m", bin);
    const std::string t = run(
        'N',
        [] {
            // Replaces the 'N' that run has just set. With bin_create cleared as well, the unknown
            // Z99 is refused.
            st_settings().bin_control = 'F';
            st_settings().bin_create = '\0';
            stock_row stock = product(0);
            stque_row layer = new_layer(2, "Y");
            stque_x x{};
            EXPECT_EQ(fifo_receipt_details('T', "st", stock, layer, x, "", nullptr, nullptr), -1);
            EXPECT_STREQ(layer.bin, "R01");
        },
        // a bin not on file is refused and the form stays on the bin; then R01
        "ENTER\n=Z99\nF9\nENTER\n=R01\nF9\nF1\n");
    EXPECT_TRUE(has(t, "POPUP bin_invalid")) << t;
    EXPECT_TRUE(has(t, "READ batch_inspection.bin = \"Z99\"")) << t;
    EXPECT_TRUE(has(t, "bin_text = \"Rack one\"")) << t;
}

}  // namespace
