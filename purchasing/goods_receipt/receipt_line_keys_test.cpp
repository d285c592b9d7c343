// The keys of a receipt line through vestrap under the script driver: the
// look-up of the order's lines, the delivery note's quantity, quantities
// converted from another unit, the technical pages and the stock roll.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "purchasing/goods_receipt/receipt_test_support.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/read_back.h"
#include "tables/extensions_purchasing_stock.h"
#include "tables/purchasing_order_locations.h"
#include "tables/receipt_helpers.h"
#include "tables/stock_posting.h"

namespace {

// Two F1 presses that close a script. The scripts in this file end with it after their last entry,
// so a test whose keys already leave the line open still needs both of them to get out of the
// program.
const std::string END = "F1\nF1\n";

// The keys that receive one quantity on the line under the cursor: "=" types the text into the
// field, ENTER takes it and F9 confirms. A minus sign goes through as typed, so row("-2") sends
// two back.
std::string row(const std::string& qty) { return "=" + qty + "\nENTER\nF9\n"; }

// Changes line n of order 000125 as change says.
void line_change(int n, const std::function<void(podet_row&)>& change) {
    const int h = FileOpen(47, 1);
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s%4d", "000125", n);
    podet_row line{};
    // A fatal assertion in a helper leaves the helper alone: the test is marked as failed, but its
    // body runs on with the line unchanged. Look at this failure first when a later expectation
    // fails with it.
    ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &line, sizeof line), 0);
    change(line);
    // The whole record goes back as it was read, so a change sets just the fields it is about and
    // the rest keep the values the order was made with.
    ASSERT_GE(ARewrite(h, &line, sizeof line, 0), 0);
}

// Changes the stock record of P1 as change says.
void stock_change(const std::function<void(stock_row&)>& change, const char* product = "P1") {
    // The record must be on file already, as this reads and rewrites but never adds. A test that
    // uses another product than P1 makes its stock first and passes the product here.
    const int h = FileOpen(8, 1);
    char key[24];
    // Warehouse in two characters, then the product padded to twenty: the same key the look-up and
    // the stock roll build from an order line.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", product);
    stock_row stock{};
    ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &stock, sizeof stock), 0);
    change(stock);
    ASSERT_GE(ARewrite(h, &stock, sizeof stock, 0), 0);
    // The record is let go before the caller starts a receipt, which works on the same stock
    // record.
    dbi_unlock(h, 0);
}

// Drives F10 from the key to the stored line. The look-up returns the position of the chosen line
// among the order's keys, and the program has to turn that into a page and a row; the quantity
// typed next shows where the cursor really landed.
TEST(GoodsReceiptLineKeys, TheLookUpGoesToTheLineChosenAndShowsTheSuppliersCode) {
    grn_company co;
    co.printed_order("000125", {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {10, 0}});
    // 17 is the total of the eight lines, seven ones and a ten.
    co.stock("P1", 0, 17);
    posinf_row info{};
    char key[40];
    // The supplier in eight characters, then warehouse and product as one text of 22, "01P1"
    // padded. That is the same 30 characters the work table's fill builds from supplier, warehouse
    // and product in three pieces, so the supplier's code is found for the lines.
    std::snprintf(key, sizeof key, "%-8.8s%-22.22s", "S001", "01P1");
    field_set(info.supplier_key, key);
    field_set(info.supplier_code, "SUP-P1");
    common_test::put_row("po/posinf.m", info);
    // The last line of the look-up, chosen, stands on the second page.
    const poord_result r = co.receipt(header_script("000125") + "F10\nEND\nF9\n" + row("3") + END, "lookup");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "BROWSE \"Lines of the order\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "SUP-P1")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "page_no = \" 2\"")) << r.transcript;
    const std::vector<podet_row> lines = co.lines("000125");
    // The unary plus here and below makes a plain value of the record's field, so the macro does
    // not bind a reference to a member of the record.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(+lines[i].qty_received, 0) << i;
    EXPECT_EQ(+lines[7].qty_received, 3);
}

// Covers the ways out of the F5 window: a quantity taken with F9, the window left with F1, and a
// refused entry typed again. The quantity received stays at ten throughout, since the delivery
// note's figure is kept beside it and does not replace it.
TEST(GoodsReceiptLineKeys, TheDeliveryNotesQuantityIsKeptWithTheReceipt) {
    struct dnq_case {
        const char* name;
        std::vector<std::string> projects;
        std::string keys;  // before the row
        double kept;
        bool offered;
    };
    // "left" types 9 but F1 breaks out of the window before the value is stored, so 0 is kept. In
    // "refused_then_typed" the -2 is below zero, the message comes up, ENTER clears it and the
    // loop asks again, so 8 is kept. "without_tolerances" lacks DA0533 and expects F5 not to be
    // offered, so it presses nothing.
    const std::vector<dnq_case> cases = {
        {"typed", {"DA0533", "DA0526"}, "F5\n=9\nF9\n", 9, true},
        {"left", {"DA0533", "DA0526"}, "F5\n=9\nF1\n", 0, true},
        {"refused_then_typed", {"DA0533", "DA0526"}, "F5\n=-2\nF9\nENTER\n=8\nF9\n", 8, true},
        {"without_tolerances", {"DA0526"}, "", 0, false},
    };
    for (const dnq_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.install(c.projects);
        co.printed_order("000125", {{10, 0}});
        const poord_result r = co.receipt(header_script("000125") + c.keys + row("10") + END, c.name);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        // Compared with the flag rather than simply expected, so the last case also proves that
        // the key is absent from the transcript.
        EXPECT_EQ(has(r.transcript, "F5 Delivery note"), c.offered) << r.transcript;
        // One side is made a std::string so that the texts are compared; two plain char pointers
        // would compare addresses.
        if (c.name == std::string("refused_then_typed")) {
            EXPECT_TRUE(has(r.transcript, "POPUP invalid_dnq")) << r.transcript;
        }
        const int h = dbi_open("po/porcdnq.m", 0, 0, 0);
        ASSERT_GE(h, 0);
        // The receipt number followed by its line in six digits, here the first line of Q00042.
        // The record is read in all four cases, so it has to exist even where no delivery quantity
        // was given; its quantity is then 0.
        char k[16] = "Q00042000001";
        porcdnq_row ext{};
        ASSERT_GE(dbi_read(h, DBI_EQUAL, k, 1, 0, &ext, sizeof ext), 0) << r.transcript;
        dbi_close(h, 0);
        EXPECT_EQ(+ext.delivery_note_qty, c.kept);
        EXPECT_EQ(+co.lines("000125").at(0).qty_received, 10);
    }
}

// Runs F7 in both its modes. With MULTIPLE the line's own factor converts, and with BUY the
// product's purchase unit does. The order is always ten stock units, so the cases differ in how
// the same goods are counted.
TEST(GoodsReceiptLineKeys, QuantitiesConvertFromTheLinesOrTheBuyingUnit) {
    struct unit_case {
        const char* name;
        const char* mode;     // POMULTUNIT
        double factor;        // the line's unit factor
        const char* op;
        std::string keys;     // the row
        const char* message;  // on the transcript, "" none
        double received;      // stock units afterwards
        double tran_received;
    };
    // Ten ordered: five boxes of two (a '*' factor), or ten boxes of a
    // '/' factor; the buying unit is a pack of ten (0.1 packs a unit).
    const std::vector<unit_case> cases = {
        {"line_unit", "MULTIPLE", 2, "*", "F7\n=8\nF9\nENTER\nF9\n", "", 8, 4},
        {"not_whole_stock_units", "MULTIPLE", 4, "/", "=6\nENTER\nF9\nENTER\nF1\n", "POPUP invalid_qty_conv", 0, 0},
        {"not_a_quantity_field", "MULTIPLE", 2, "*", "ENTER\nF7\nENTER\nF1\n", "POPUP no_united_fld", 0, 0},
        {"buying_unit", "BUY", 1, "*", "F7\n=1\nF9\nENTER\nF9\n", "", 10, 10},
        {"buying_unit_left", "BUY", 1, "*", "F7\n=1\nF1\n=3\nENTER\nF9\n", "", 3, 3},
    };
    for (const unit_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.set_key("POMULTUNIT", c.mode);
        co.printed_order("000125", {{10, 0}});
        line_change(1, [&](podet_row& l) {
            l.unit_factor = c.factor;
            field_set(l.unit_operand, c.op);
            // Restates the ten stock units in the line's unit: 10 / 2 = 5 for the '*' factor of 2,
            // 10 * 4 = 40 for the '/' factor of 4, and 10 where the factor is 1. Changing the
            // factor without these two would leave an order whose quantities disagree.
            l.tran_order_qty = l.tran_orig_orderq = c.op[0] == '*' ? 10 / c.factor : 10 * c.factor;
        });
        // In the buying mode F7 is allowed only when the product has a purchase unit and a factor
        // above zero, so both are set. The MULTIPLE cases do not look at them; there the line's
        // factor must be neither 0 nor 1, which 2 and 4 satisfy.
        stock_change([](stock_row& s) {
            field_set(s.purchase_units, "PACK");
            s.purchase_factor = 0.1;
        });
        const poord_result r = co.receipt(header_script("000125") + c.keys + END, c.name);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, "F7 Units")) << r.transcript;
        if (*c.message) { EXPECT_TRUE(has(r.transcript, c.message)) << r.transcript; }
        const podet_row line = co.lines("000125").at(0);
        EXPECT_EQ(+line.qty_received, c.received) << r.transcript;
        EXPECT_EQ(+line.tran_recd_qty, c.tran_received);
        // Stock moves by stock units and not by the line's unit: in "line_unit" it is 8 that
        // arrive, though the line counts 4.
        EXPECT_EQ(+co.stock_of("P1").units, c.received);
    }
}

// F2 and F8 both leave the line for other screens, after which the program reads the line's stock
// record again and goes back to the receipt's form. Receiving four afterwards shows that the line,
// its form and its stock record are all usable again.
TEST(GoodsReceiptLineKeys, TechnicalPagesAndTheStockRollLeaveTheLineToBeReceived) {
    grn_company co;
    co.printed_order("000125", {{10, 0}});
    // The technical page is laid out by hand as 820 bytes. The braces zero it all, so whatever is
    // not written below stays a zero byte.
    struct page_row {
        char bytes[820];
    } page{};
    // Warehouse in two characters, product in twenty and the page number in three make 25, copied
    // without a terminator. The text starts at offset 26 and leaves byte 25 zero; its limit of 62
    // includes the terminator, so at most 61 characters fit.
    std::memcpy(page.bytes, "01P1                  001", 25);
    std::snprintf(page.bytes + 26, 62, "%s", "Unpack upright");
    common_test::put_row("st/sttech.m", page);
    // F2: the menu of the page's lines, F9 the pages of line 1, F1 and F1
    // back; F8: the bundle's stock roll of the planning version, the roll
    // of the line's product with the order's line due in, F1 back; the
    // line is still received.
    const poord_result r =
        co.receipt(header_script("000125") + "F2\nF9\nF1\nF1\nF8\nF1\n" + row("4") + END, "pages");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "F2 Technical pages")) << r.transcript;
    // POMULTUNIT is not set in this test, and without a unit mode the program does not offer the
    // conversion.
    EXPECT_FALSE(has(r.transcript, "F7 Units")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Unpack upright")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "F4 Back orders")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "F8 Stock roll")) << r.transcript;
    // The roll's own form has to come up. Finding the F8 label alone would not prove it, as the
    // label shows that the key is offered and not that it did anything.
    EXPECT_TRUE(has(r.transcript, "FORM details (st/mr_stock_roll)")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "order[1] = \"000125       1\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "stock_roll_unavailable")) << r.transcript;
    EXPECT_EQ(+co.lines("000125").at(0).qty_received, 4);
    EXPECT_EQ(+co.stock_of("P1").units, 4);
}

// F4 looks at the product's stock record first: a line whose product
// has none (a service without warehouse) is told so and goes on.
TEST(GoodsReceiptLineKeys, BackOrdersNeedTheProductOnFile) {
    struct key_case {
        const char* name;
        char type;
        const char* keys;
        const char* shown;   // on the transcript
        bool backorders;     // the back orders were asked for
    };
    // The service line has type 'S' and a blank warehouse, so its stock key starts with two blanks
    // and does not match the record of P1 in warehouse 01. The ENTER in its keys clears the
    // message; without it the quantity typed next would not reach the line.
    const std::vector<key_case> cases = {
        {"back_orders", 'P', "F4\n", "F4 Back orders", true},
        {"service_back_orders", 'S', "F4\nENTER\n", "POPUP prod_not_on_file (\"P1\")", false},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.printed_order("000125", {{10, 0}});
        if (c.type == 'S')
            line_change(1, [](podet_row& l) {
                l.line_type[0] = 'S';
                field_set(l.warehouse, "");
            });
        const poord_result r = co.receipt(header_script("000125") + c.keys + row("4") + END, c.name, {}, true);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, c.shown)) << r.transcript;
        // The log shows whether the back orders were really asked for, which the label on the
        // screen cannot; for the service line the call must be missing.
        EXPECT_EQ(has(r.log, "backorders 01P1"), c.backorders) << r.log;
        EXPECT_EQ(+co.lines("000125").at(0).qty_received, 4);
    }
}

}  // namespace

namespace {

// Puts together the text of each file that stands directly in a directory called "spool", however
// deep that lies under the root. The order in which a directory is walked is not defined, so with
// several spool files a caller must not rely on which comes first.
std::string spool_of(const std::filesystem::path& root) {
    std::string all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().parent_path().filename() == "spool") all += read_file(e.path());
    return all;
}

TEST(GoodsReceiptLineKeys, TheNoteShowsTheBinEachLineWentTo) {
    // The same receipt without projects and with DA0432. Either way the bin of the stock record
    // has to reach both the printed note and the stock layer.
    for (const std::vector<std::string>& projects : {std::vector<std::string>{}, std::vector<std::string>{"DA0432"}}) {
        SCOPED_TRACE(projects.empty() ? "default bin" : "bin of the layer");
        grn_company co;
        co.install(projects);
        co.set_key("POPRINTGRN", "ALWAYS");
        co.printed_order("000125", {{10, 0}});
        // Set before the receipt runs, since both the note and the layer are made during it.
        stock_change([](stock_row& s) { field_set(s.standard_bin, "RACK-7"); });
        const poord_result r = co.receipt(header_script("000125") + row("4") + END, "bin");
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        const std::string note = spool_of(co.dir());
        EXPECT_TRUE(has(note, "RACK-7")) << note;
        EXPECT_EQ(co.layers().at(0).bin[0], 'R');
    }
}

}  // namespace

namespace {

// Checks the landed costs in three places: the unit cost of the stock layer, the landed cost
// record and the reference asked for on the screen. The goods are worth 4 * 5 = 20 in each case
// that receives them.
TEST(GoodsReceiptLineKeys, LandedCostsJoinTheValueOfALineOfAShipment) {
    struct landed_case {
        const char* name;
        std::string script;  // after the header
        double received, unit_cost;
        const char* reference;  // of the landed cost record, "" none
        const char* mode = "ESTIMATED";
        double cost_1 = 2, cost_2 = 3;  // of the record
    };
    // Four at five. Estimated: the code adds ten per cent of the value and
    // three. Actual: the clerk keys the costs the shipment really had.
    const std::string line = "=4\nENTER\nF9\nENTER\n=SHIP1\nF9\n";
    // Estimated: 10% of 20 is 2, plus 3, so 25 over four units is 6.25 each. "actual_keyed": 7 and
    // 1 make 28, so 7 each. "actual_left" leaves the cost entry with F1: the goods are still
    // received at 5 and the record is written with zero costs. "left" presses F1 at the reference
    // instead, and nothing is received at all.
    const std::vector<landed_case> cases = {
        {"asked", line, 4, 6.25, "SHIP1"},
        {"blank_refused", "=4\nENTER\nF9\nENTER\nF9\nENTER\n=SHIP2\nF9\n", 4, 6.25, "SHIP2"},
        {"left", "=4\nENTER\nF9\nENTER\nF1\nF1\n", 0, 0, ""},
        {"actual_keyed", line + "=7\nENTER\n=1\nF9\n", 4, 7, "SHIP1", "ACTUAL", 7, 1},
        {"actual_left", line + "=7\nF1\n", 4, 5, "SHIP1", "ACTUAL", 0, 0},
    };
    for (const landed_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.set_key("POLANDCOST", c.mode);
        co.printed_order("000125", {{10, 0}});
        // The product's category has to name the same LC1 that the landed cost code below carries
        // in its key; that is what ties the code to this line.
        stock_change([](stock_row& s) { field_set(s.st_nl_cat, "LC1"); });
        poadmat_row code{};
        field_set(code.landed_key, "   LC1");
        // The Y makes the first amount a percentage of the value, and the N makes the second a
        // fixed sum: 2 and 3 on goods worth 20.
        code.amount_1 = 10;
        field_set(code.percent_1, "Y");
        code.amount_2 = 3;
        field_set(code.percent_2, "N");
        field_set(code.debit_acc_1, "1100");
        field_set(code.credit_acc_1, "2100");
        field_set(code.debit_acc_2, "1100");
        field_set(code.credit_acc_2, "2200");
        common_test::put_row("po/poadmat.m", code);
        const poord_result r = co.receipt(header_script("000125") + c.script + END, c.name);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(+co.lines("000125").at(0).qty_received, c.received) << r.transcript;
        const std::vector<stque_row> layers = co.layers();
        // A lambda called on the spot, so that the list can be const and the table is closed
        // before the checks start.
        const std::vector<polandc_row> records = [] {
            std::vector<polandc_row> out;
            const int h = dbi_open("po/polandc.m", 0, 0, 0);
            polandc_row row{};
            char key[64] = "";
            // A table that cannot be opened starts the loop at -1 and gives an empty list, the
            // same result as a table without rows. Otherwise the first read positions on the first
            // row and each further one moves on until a negative status.
            for (int s = h < 0 ? -1 : dbi_read(h, DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
                 s = dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row))
                out.push_back(row);
            if (h >= 0) dbi_close(h, 0);
            return out;
        }();
        // Nothing received means no layer and no landed cost record either. The case ends here
        // because the checks below read the first element of both lists.
        if (c.received == 0) {
            EXPECT_TRUE(layers.empty());
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(layers.size(), 1u);
        // The unit cost is the result of a division, so it is compared with the small tolerance
        // for doubles rather than bit by bit.
        EXPECT_DOUBLE_EQ(layers[0].unit_cost, c.unit_cost);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(std::string(rtrim(field_text(records[0].receipt_ref, sizeof records[0].receipt_ref))), c.reference);
        EXPECT_EQ(+records[0].cost_1, c.cost_1);
        EXPECT_EQ(+records[0].cost_2, c.cost_2);
        // The value of the goods alone: the landed costs stand beside it in the record and are not
        // added in, so it is 20 in both modes.
        EXPECT_EQ(+records[0].receipt_value, 20);
        EXPECT_TRUE(has(r.transcript, "ship_ref = \"" + std::string(c.reference) + "\"")) << r.transcript;
    }
}

}  // namespace

namespace {

// The location rows are put on file before the receipt runs, under the number Q00042 that the
// receipt is going to get. The note then has to gather them by location, with a page for each
// place that took part of a received line.
TEST(GoodsReceiptLineKeys, TheNoteByLocationGivesEachLocationItsPage) {
    grn_company co;
    co.install({"DA0361", "DA0526"});
    co.set_key("POPRINTGRN", "ALWAYS");
    co.printed_order("000125", {{10, 0}});
    struct split {
        const char* location;
        const char* line;
        double qty;
        const char* address;
    };
    // Line 1 of the receipt went to two places; a row of a line never
    // received is passed over.
    for (const split& s : {split{"DEPOT-A", "000001", 3, "1 Quay Road"}, split{"DEPOT-B", "000001", 1, "9 Hill Street"},
                           split{"DEPOT-C", "000007", 5, "5 Far Lane"}}) {
        polocrec_row row{};
        char key[40];
        // Receipt in six characters, location in ten, receipt line in six and a sequence of four
        // digits: 26 in all. Exactly those are copied into the row, so the terminator does not
        // spill into the field after the key.
        std::snprintf(key, sizeof key, "%-6.6s%-10.10s%-6.6s%04d", "Q00042", s.location, s.line, 1);
        std::memcpy(&row, key, 26);
        field_set(row.order_no, "000125");
        field_set(row.order_line, "   1");
        field_set(row.doc_no, "000125");
        field_set(row.doc_line, "   1");
        row.qty = s.qty;
        common_test::put_row("po/polocrec.m", row);
        polocs_row place{};
        field_set(place.location_code, s.location);
        field_set(place.location_desc, std::string("Depot ") + s.location);
        field_set(place.address_1, s.address);
        common_test::put_row("po/polocs.m", place);
    }
    polocros_row ordered{};
    // The letter P, the order number in ten characters and the line in four make the 15 of this
    // key. DEPOT-A alone gets such a row, so DEPOT-B's page also shows that a place is printed
    // without one.
    std::memcpy(&ordered, "P000125       1", 15);
    field_set(ordered.location, "DEPOT-A");
    ordered.ordered_qty = 6;
    common_test::put_row("po/polocros.m", ordered);
    const poord_result r = co.receipt(header_script("000125") + row("4") + END, "locations");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string note = spool_of(co.dir());
    // The addresses serve as marks for the pages, as each belongs to a single location. The slice
    // taken below relies on DEPOT-A being printed before DEPOT-B.
    const size_t a = note.find("1 Quay Road"), b = note.find("9 Hill Street");
    ASSERT_NE(a, std::string::npos) << note;
    ASSERT_NE(b, std::string::npos) << note;
    EXPECT_EQ(note.find("5 Far Lane"), std::string::npos) << note;
    // A page each, each with the receipt's header.
    EXPECT_NE(note.substr(a, b - a).find('\f'), std::string::npos) << note;
    size_t headers = 0;
    // Each search starts one character after the last match, since starting on the match itself
    // would find it again for ever.
    for (size_t at = 0; (at = note.find("Goods received note Q00042", at)) != std::string::npos; ++at) ++headers;
    EXPECT_EQ(headers, 2u) << note;
    // The note by location prints no totals; the plain note does, as the test of the eighty
    // columns checks.
    EXPECT_FALSE(has(note, "Total")) << note;
}

}  // namespace

namespace {

// The lines of a text.
std::vector<std::string> lines_of(const std::string& text) {
    // A form feed ends a line just as a newline does, so the first line of a new page is measured
    // by itself. The loop runs while the position is at most the size: "ab" with a newline gives
    // "ab" and an empty line, and an empty text gives one empty line.
    std::vector<std::string> out;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find_first_of("\n\f", at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Both notes on a page of 80 columns, their fields at their longest: each
// field prints whole, apart from its neighbours, under its heading.
TEST(GoodsReceiptLineKeys, BothNotesFitEightyColumnsWithEveryFieldWhole) {
    // Exactly twenty characters, the full width of a product, so that a column one too narrow
    // would cut it or run it into the bin.
    const char* product = "PRODUCT-TWENTY-CHARS";
    const char* supplier = "Alpha Engineering Supplies Co Ltd";  // as long as a name is
    for (const bool by_location : {false, true}) {
        SCOPED_TRACE(by_location ? "by location" : "plain");
        grn_company co;
        // Wide receipt records, which name the order line the note
        // describes; with them the note goes by location where
        // DA0361 is installed.
        co.install(by_location ? std::vector<std::string>{"DA0361", "DA0526"} : std::vector<std::string>{"DA0526"});
        co.set_key("POPRINTGRN", "ALWAYS");
        co.add_supplier("S001", "ALPHA", supplier);
        co.stock(product, 0, 10);
        // The product is passed because the default would change P1, which is not on this order.
        stock_change([](stock_row& s) { field_set(s.standard_bin, "RACK-70001"); }, product);
        co.printed_order("000125", {{10, 0}}, product);
        line_change(1, [](podet_row& l) {
            // 21 and 41 characters, the full width of the two descriptions. With the indent of
            // five and a blank between them they take 68 of the 80 columns.
            field_set(l.description, "Twenty-one char descr");
            field_set(l.long_description, "Forty-one characters of long description.");
        });
        if (by_location) {
            polocrec_row row{};
            // DEPOT-LONG fills its ten characters, so the 26 of the key stand without any padding.
            std::memcpy(&row, "Q00042DEPOT-LONG0000010001", 26);
            field_set(row.order_no, "000125");
            field_set(row.order_line, "   1");
            field_set(row.doc_no, "REQ0000001");
            field_set(row.doc_line, "   1");
            row.qty = 4;
            common_test::put_row("po/polocrec.m", row);
            polocs_row place{};
            field_set(place.location_code, "DEPOT-LONG");
            field_set(place.location_desc, std::string(30, 'D') + std::string(30, 'E'));
            // The loop sees bare pointers, which no longer carry the size of the array, so the
            // width of 41 is given by hand. Each address line is 39 letters A and a Z: the Z is
            // the last of the forty characters and disappears if the line is cut.
            for (char* line : {place.address_1, place.address_2, place.address_3, place.address_4, place.address_5})
                field_set(line, 41, std::string(39, 'A') + "Z");
            field_set(place.postcode, "PC12 345XY");
            common_test::put_row("po/polocs.m", place);
            polocros_row ordered{};
            // Here the document is a requisition and not the order itself, so the key starts with
            // R and carries the number REQ0000001, matching the document set on the location row
            // above.
            std::memcpy(&ordered, "RREQ0000001   1", 15);
            field_set(ordered.location, "DEPOT-LONG");
            ordered.ordered_qty = 6;
            common_test::put_row("po/polocros.m", ordered);
        }
        const poord_result r = co.receipt(header_script("000125") + row("4") + END, by_location ? "at80loc" : "at80");
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        const std::string note = spool_of(co.dir());
        ASSERT_TRUE(has(note, "Goods received note Q00042")) << note;
        for (const std::string& line : lines_of(note)) EXPECT_LE(line.size(), 80u) << line << "\n" << note;
        // The newline right after the name proves that the supplier was printed to its last letter
        // with nothing behind it.
        EXPECT_TRUE(std::regex_search(note, std::regex(std::string("Supplier S001 +") + supplier + "\n")))
            << note;
        // The line's three lines, under the headings' three.
        const std::string where = by_location ? "Order      Line Wh Product              Bin        Required   Unit   "
                                                "Requisition\n"
                                              : "Order      Line Wh Product              Bin        Required   Unit\n";
        const std::string quantities = by_location
                                           ? "   Received  To deliver     Ordered        Cost   Base cost  M     Returned"
                                           : "   Received     Ordered        Cost   Base cost  M     Returned";
        // The three heading lines are searched for as one block, so a line missing between them or
        // a column moved makes the search fail.
        const size_t headings = note.find(where + "     Description\n" + quantities + "\n");
        ASSERT_NE(headings, std::string::npos) << note;
        const std::vector<std::string> detail = lines_of(note.substr(headings));
        ASSERT_GE(detail.size(), 6u) << note;
        EXPECT_EQ(detail[3], std::string("000125        1 01 PRODUCT-TWENTY-CHARS RACK-70001 20/01/24") +
                                 (by_location ? "          REQ0000001" : ""))
            << note;
        EXPECT_EQ(detail[4], "     Twenty-one char descr Forty-one characters of long description.") << note;
        // 4 received and 10 ordered on both notes; the note by location has the 6 to deliver
        // between them. The blanks are part of the pattern, so the figures have to end under their
        // headings.
        EXPECT_TRUE(std::regex_match(detail[5], std::regex(by_location ? "          4           6          10 .*"
                                                                       : "          4          10 .*")))
            << note;
        if (by_location) {
            EXPECT_TRUE(has(note, "Deliver to DEPOT-LONG              Postcode PC12 345XY\n")) << note;
            EXPECT_TRUE(has(note, "\n           " + std::string(30, 'D') + std::string(30, 'E') + "\n")) << note;
            EXPECT_EQ(read_back::count_of(note, std::string(39, 'A') + "Z\n"), 5) << note;
        } else {
            // Four received at five each.
            EXPECT_TRUE(std::regex_search(note, std::regex("\nTotal +20\\.00 +Base total +20\\.00\n"))) << note;
        }
    }
}

}  // namespace

namespace {

TEST(GoodsReceiptLineKeys, TheReceiptLookUpChoosesTheReceiptToCarryOnOrToSendBackFrom) {
    {
        // Line by line: the receipt to carry on is chosen on the number.
        grn_company co;
        co.install({"DA0651", "DA0526"});
        co.printed_order("000125", {{10, 0}, {10, 0}});
        // The two lines of ten together.
        co.stock("P1", 0, 20);
        // Receives two on the first line and leaves with one F1 more than the other scripts, so
        // that the receipt stays on file to be taken up again by the next run.
        poord_result r = co.receipt(header_script("000125") + row("2") + "F1\n" + END, "first");
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        r = co.receipt("F2\nF9\nF9\n=000125\nF9\n" + std::string("ENTER\nENTER\nF9\n") + row("3") + END, "carry_on");
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, "BROWSE \"Goods receipts\"")) << r.transcript;
        const std::vector<porecp2_row> records = co.wide_rows();
        ASSERT_EQ(records.size(), 2u) << r.transcript;
        EXPECT_EQ(std::string(records[1].grn_key, 12), "Q00042000002");
    }
    {
        // In one transaction: the original receipt of goods sent back; the
        // receipt under way (its reservation) is no choice.
        grn_company co;
        co.printed_order("000125", {{10, 0}});
        poord_result r = co.receipt(header_script("000125") + row("5") + END, "received");
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        // The negative quantity makes this a return, so a return code is asked for, and F2 then
        // lists the receipts the goods may have come from.
        r = co.receipt(header_script("000125") + row("-2") + "=DAM\nENTER\nENTER\nENTER\nF2\nF9\nF9\n" + "F1\n" + END,
                       "sent_back");
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        const size_t browse = r.transcript.find("BROWSE \"Goods receipts\"");
        ASSERT_NE(browse, std::string::npos) << r.transcript;
        // Cuts out the text from the opening of the list to the F9 that chooses from it. The
        // number of the receipt under way may well stand elsewhere in the transcript, so the check
        // for Q00043 has to keep to the list.
        const std::string page = r.transcript.substr(browse, r.transcript.find("KEY F9", browse) - browse);
        EXPECT_TRUE(has(page, "Q00042")) << page;
        EXPECT_FALSE(has(page, "Q00043")) << page;
        // Five received less two sent back; the stock below comes to the same 3.
        EXPECT_EQ(+co.lines("000125").at(0).qty_received, 3) << r.transcript;
        const std::vector<porecp_row> records = co.narrow_rows();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(std::string(rtrim(field_text(records[1].return_code, 11))), "DAM");
        EXPECT_EQ(+co.stock_of("P1").units, 3);
    }
}

}  // namespace

namespace {

// Gives the location rows as pairs of the 26-character key and the quantity. The handle is newly
// opened, so reading on with DBI_NEXT alone starts at the first row and ends at the first negative
// status; a table that cannot be opened gives an empty list.
std::vector<std::pair<std::string, double>> location_receipts() {
    std::vector<std::pair<std::string, double>> out;
    const int h = dbi_open("po/polocrec.m", 0, 0, 0);
    polocrec_row r{};
    while (h >= 0 && dbi_read(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0)
        out.emplace_back(std::string(r.receipt, 26), static_cast<double>(r.qty));
    if (h >= 0) dbi_close(h, 0);
    return out;
}

// Takes the full key, the kind letter P or R with the document and its line, and gives the
// quantity received there. A missing row gives -1 and not 0, so a row whose receipt was taken back
// can be told from one that is gone.
double received_at(const char* kind_key) {
    const int h = dbi_open("po/polocros.m", 0, 0, 0);
    polocros_row r{};
    char key[24];
    std::snprintf(key, sizeof key, "%s", kind_key);
    const bool found = h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r) >= 0;
    if (h >= 0) dbi_close(h, 0);
    return found ? static_cast<double>(r.received_qty) : -1;
}

// The split is checked from three sides that have to agree: a row for each location, the received
// quantity on what each location had ordered, and the order line, which must hold the sum of the
// two.
TEST(GoodsReceiptLineKeys, AReceiptIsSplitOverTheDeliveryLocationsOfItsLine) {
    struct split_case {
        const char* name;
        const char* key;     // that takes the order
        std::string script;  // after the header
        double a, b;         // received at DEPOT-A and DEPOT-B
    };
    const std::vector<split_case> cases = {
        // Four received: the clerk gives 3 and 1 on the split screen and
        // confirms.
        {"on_the_screen", "F9", "=4\nENTER\nF9\n=3\nENTER\n=1\nF9\nF9\n" + END, 3, 1},
        // Receive all: each location what it has outstanding, no screen.
        {"receive_all", "F4", "ENTER\n" + END, 6, 4},
    };
    for (const split_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.install({"DA0361", "DA0526"});
        co.printed_order("000125", {{10, 0}});
        co.stock("P1", 0, 10);
        two_delivery_locations();
        const poord_result r = co.receipt(header_script("000125", c.key) + c.script, c.name);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
        // The screen must appear for F9 and must not for F4, where the split follows from what is
        // outstanding.
        EXPECT_EQ(r.transcript.find("FORM location_quantities") != std::string::npos, std::string(c.key) == "F9")
            << r.transcript;
        const auto rows = location_receipts();
        ASSERT_EQ(rows.size(), 2u) << r.transcript;
        EXPECT_EQ(rows[0], std::make_pair(std::string("Q00042DEPOT-A   0000010001"), c.a));
        EXPECT_EQ(rows[1], std::make_pair(std::string("Q00042DEPOT-B   0000010002"), c.b));
        // DEPOT-A's part hangs on the order itself, hence the P, and DEPOT-B's on the requisition
        // REQ1, hence the R.
        EXPECT_EQ(received_at("P000125       1"), c.a);
        EXPECT_EQ(received_at("RREQ1         1"), c.b);
        EXPECT_EQ(+co.lines("000125").at(0).qty_received, c.a + c.b);
    }
}

}  // namespace

namespace {

TEST(GoodsReceiptLineKeys, LessTakenIntoStockGivesBackItsSplit) {
    struct short_case {
        const char* name;
        std::string serials;  // the serial numbers typed for the four asked
        std::vector<std::pair<std::string, double>> rows;
        double a, b;
    };
    // The clerk splits four as 3 and 1 and then gives fewer serial numbers than that. With two
    // given, the missing two come off DEPOT-A, 3 - 2 = 1, and DEPOT-B keeps its 1. With none given
    // the location rows are gone, yet the ordered rows stay with 0 received rather than the -1 of
    // a missing row.
    const std::vector<short_case> cases = {
        // Two of the four: DEPOT-A gives back two of its three.
        {"two_of_four", "F8\n=E001\nENTER\n=E002\nF9\nF1\nENTER\nENTER\nENTER\nENTER\n",
         {{"Q00042DEPOT-A   0000010001", 1}, {"Q00042DEPOT-B   0000010002", 1}}, 1, 1},
        // None: the split is taken back whole.
        {"none", "F1\nENTER\nENTER\n", {}, 0, 0},
    };
    for (const short_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.install({"DA0361", "DA0526"});
        co.printed_order("000125", {{10, 0}});
        // The 'S' makes the product serial-numbered, so the receipt asks for a number for each
        // unit and can end up with fewer than the four split.
        co.stock("P1", 0, 10, 'S');
        two_delivery_locations();
        // Named after the case, so the two runs do not share a file. The path reaches the program
        // through its environment, and the file must have nothing in it after the run.
        const std::filesystem::path check = co.dir() / (std::string(c.name) + "idle.txt");
        const poord_result r =
            co.receipt(header_script("000125") + "=4\nENTER\nF9\n=3\nENTER\n=1\nF9\nF9\n" + c.serials + END, c.name,
                       {"VESTRA_IDLE_CHECK=" + check.string()});
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        // The shortfall is told once, after the line is stored.
        EXPECT_EQ(read_file(check), "") << "a clerk's wait held the receipt's writes";
        // Told exactly once: the first search has to find the message, and the second, starting
        // behind it, must not.
        const size_t told = r.transcript.find("Not the whole quantity");
        EXPECT_NE(told, std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("Not the whole quantity", told + 1), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
        // Whole lists are compared, so a row too many, or a row left with quantity 0 in the "none"
        // case, fails as well.
        EXPECT_EQ(location_receipts(), c.rows) << r.transcript;
        EXPECT_EQ(received_at("P000125       1"), c.a);
        EXPECT_EQ(received_at("RREQ1         1"), c.b);
    }
}

}  // namespace
