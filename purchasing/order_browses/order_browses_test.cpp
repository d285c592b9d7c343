// The purchase order browses on a temporary company under the script
// driver: the choice of sequence, the filters, the product browse, the line
// item browse with contract items and the supplier and user comments.
#include "purchasing/order_browses/order_browses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "purchasing/order_browses/line_item_browse.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/branches.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_order_browses.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, ahead of the test run, so the temporary company is requested
// before a fixture's SetUp touches a table.
TempCompanyEnvironment* const company = temp_company();

// File numbers for FileOpen, FXMarkColumns and FileWritex. They must stay in step with the paths
// the rows are written to by name, po/pohead.m and po/podet.m, or the browses would read another
// table than the one filled.
constexpr int FILE_POHEAD = 48;
constexpr int FILE_PODET = 47;

// Builds an order header from zeroed memory, so a field not set here is zero. The order type is
// not part of this row; it goes into the pohead_x extension row in the order type test.
pohead_row header(const char* order, const char* supplier, const char* alpha, char status) {
    pohead_row h{};
    field_set(h.order_no, order);
    field_set(h.supplier_no, supplier);
    field_set(h.order_alpha, alpha);
    // A waiting order has a blank here, which is a status letter of its own and differs from the
    // zero byte the initialisation leaves.
    h.status[0] = status;
    h.exchange_rate = 1;
    return h;
}

// Builds a product line that carries no supplier. The supplier filter of the line browse therefore
// needs a pohead.m row with the same order number.
podet_row line(const char* order, int n, const char* product, char status) {
    podet_row r{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10s%4d", order, n);
    // Copies the 14 key characters without the terminator, running from order_no on through the
    // line number, so the number must follow directly in the row.
    std::memcpy(r.order_no, key, 14);
    field_set(r.line_type, "P");
    field_set(r.warehouse, "01");
    field_set(r.product, product);
    field_set(r.description, product);
    r.status[0] = status;
    // Two decimals for the quantity, so the 5 below is shown as "5.00", which the line browse test
    // looks for.
    r.trans_unit_dp[0] = '2';
    r.tran_order_qty = 5;
    return r;
}

// Builds a stock row for one product in one warehouse; the same product in several warehouses
// means several rows that differ in their first two characters.
stock_row stock(const char* wh, const char* product, const char* alpha, const char* desc) {
    stock_row r{};
    char key[24];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", wh, product);
    // The key opens the row: 2 characters of warehouse, 20 of product, and the terminator as the
    // 23rd byte. Warehouse "01" and "BOLT" start the row with "01BOLT" followed by blanks.
    std::memcpy(&r, key, 23);
    field_set(r.alpha_code, alpha);
    field_set(r.description, desc);
    field_set(r.unit_code, "EACH");
    return r;
}

poserv_row service(const char* code, const char* desc) {
    poserv_row r{};
    field_set(r.service, code);
    field_set(r.description, desc);
    field_set(r.unit, "HOUR");
    return r;
}

// Ties an item to a contract. item_key has the stock key's layout, warehouse then product, so a
// product is "01BOLT" while a service has two blanks for the warehouse, "  FREIGHT".
poschddm_row contract_item(const char* item_key, const char* contract, char type) {
    poschddm_row r{};
    char key[23];
    std::snprintf(key, sizeof key, "%-22.22s", item_key);
    // Both keys are blank-padded to full width and copied without a terminator: 22 characters here
    // and 10 for the contract reference below.
    std::memcpy(r.item_key, key, 22);
    char ref[11];
    std::snprintf(ref, sizeof ref, "%-10.10s", contract);
    std::memcpy(r.contract_ref, ref, 10);
    r.item_type = type;
    return r;
}

pousc_row comment(const char* supplier, const char* user, const char* code, const char* desc) {
    pousc_row r{};
    // The key is built by the same function the comment test uses for its start key, so stored
    // rows and searches agree on the padding: 8 characters of supplier, 8 of user, 6 of code.
    supp_comm_key(r.comm_key, supplier, user, code);
    field_set(r.description, desc);
    return r;
}

// The lines of the transcript block that starts with a line containing
// head: the lines after it that begin with "  ", up to the first that does
// not.
std::vector<std::string> block_after(const std::string& transcript, const std::string& head) {
    std::vector<std::string> lines;
    const size_t at = transcript.find(head);
    // A missing head gives an empty list, the same answer as a head with no indented lines, so
    // callers print the transcript or assert that rows exist.
    if (at == std::string::npos) return lines;
    // Moves to the end of the head line, which is thereby left out of the result.
    size_t pos = transcript.find('\n', at);
    // pos stands on the newline before the next line. The second condition stops at the
    // transcript's final newline, so no empty line is taken after it.
    while (pos != std::string::npos && pos + 1 < transcript.size()) {
        const size_t end = transcript.find('\n', pos + 1);
        // A last line without a newline is still taken whole; pos then becomes npos below and the
        // loop ends.
        const std::string l = transcript.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        if (l.rfind("  ", 0) != 0) break;
        lines.push_back(l);
        pos = end;
    }
    return lines;
}

// The texts of the first choice list of the transcript.
std::vector<std::string> choices(const std::string& transcript) {
    std::vector<std::string> out;
    for (const std::string& l : block_after(transcript, "CHOOSE")) {
        std::string text(trim(l));
        // Drops one leading '>' or '|' and the blanks after it, so that an entry compares equal
        // wherever the marker stands: "  > Order" and "    Order" both give "Order".
        if (!text.empty() && (text[0] == '>' || text[0] == '|')) text = std::string(trim(text.substr(1)));
        out.push_back(text);
    }
    return out;
}

// Gives each test empty tables, stock control on and no project numbers. Tests that need DA
// numbers, or stock control off, set them after this has run.
class PoBrowses : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"po/pohead.m", "po/podet.m", "st/stock.m", "po/poserv.m", "po/pocomm.m", "po/pousc.m",
                              "po/poschddm.m", "po/pohdrt.m"})
            clear_table(t);
        set_projects({});
        set_key("ST_INSTAL", "YES");
        set_key("PR_INSTAL", nullptr);
    }
};

TEST_F(PoBrowses, SequenceChoiceFollowsSupplierOrderTypesAndProjects) {
    struct choice_case {
        bool supplier, types, projects;
        std::vector<std::string> entries;
    };
    // The eight combinations of the three switches. A supplier filter takes "Supplier" out of the
    // list, while order types and projects add their entries at the end in that order, so an
    // entry's position depends on the switches.
    const std::vector<choice_case> cases = {
        {false, true, true, {"Order", "Supplier", "Alpha", "Order type", "Project"}},
        {false, true, false, {"Order", "Supplier", "Alpha", "Order type"}},
        {false, false, true, {"Order", "Supplier", "Alpha", "Project"}},
        {false, false, false, {"Order", "Supplier", "Alpha"}},
        {true, true, true, {"Order", "Alpha", "Order type", "Project"}},
        {true, true, false, {"Order", "Alpha", "Order type"}},
        {true, false, true, {"Order", "Alpha", "Project"}},
        {true, false, false, {"Order", "Alpha"}},
    };
    for (const choice_case& c : cases) {
        // Project numbers are set afresh for each case, including the empty set, because the loop
        // runs within one test and SetUp does not come between cases.
        if (c.types && c.projects) install_projects({"DA0569", "DA0930"});
        else if (c.types) install_projects({"DA0569"});
        else if (c.projects) install_projects({"DA0930"});
        else install_projects({});
        // Project browsing takes both DA0930 and this key at "YES", so the two are switched
        // together.
        set_key("PR_INSTAL", c.projects ? "YES" : nullptr);
        // Runs the lambda with the script as the clerk's keys, one to a line, and gives back a
        // status and the transcript of what was shown. The single F1 leaves at the choice of
        // sequence, so no browse needs rows.
        const auto r = in_process(
            [&] {
                char order[11] = "";
                const int k = po_browse_orders(order, FileOpen(FILE_POHEAD, 1), c.supplier ? "S1" : "", " P");
                EXPECT_EQ(k, 1);
            },
            "F1\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(choices(r.transcript), c.entries)
            << "supplier " << c.supplier << " types " << c.types << " projects " << c.projects << "\n"
            << r.transcript;
    }
}

TEST_F(PoBrowses, StatusLettersPassWaitingAndPrintedOrdersOnly) {
    // One order for each status that matters, all of supplier S1, and a printed one of S2, so the
    // status filter and the supplier filter can be told apart.
    for (const pohead_row& h : {header("000101", "S1", "ALPHA1", ' '), header("000102", "S1", "ALPHA2", 'P'),
                                header("000103", "S1", "ALPHA3", 'C'), header("000104", "S1", "ALPHA4", '9'),
                                header("000105", "S2", "OTHER", 'P')})
        put_row("po/pohead.m", h);
    // By number without a supplier: waiting and printed orders of both
    // suppliers; the clerk takes the second row.
    auto r = in_process(
        [] {
            char order[11] = "";
            // The first F9 takes "Order" from the choice list, DOWN and the second F9 take the
            // second row. The answer is padded to ten characters, hence the four blanks after
            // 000102.
            EXPECT_EQ(po_browse_orders(order, FileOpen(FILE_POHEAD, 1), "", " P"), 9);
            EXPECT_STREQ(order, "000102    ");
        },
        "F9\nDOWN\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    for (const char* shown : {"000101", "000102", "000105"})
        EXPECT_NE(r.transcript.find(shown), std::string::npos) << shown << "\n" << r.transcript;
    for (const char* hidden : {"000103", "000104"})
        EXPECT_EQ(r.transcript.find(hidden), std::string::npos) << hidden << "\n" << r.transcript;
    EXPECT_NE(r.transcript.find("Supplier"), std::string::npos);

    // With a supplier: its orders only, titled with it, no supplier column.
    r = in_process(
        [] {
            char order[11] = "";
            // Under S2 only 000105 is left, so the second F9 takes it without moving.
            EXPECT_EQ(po_browse_orders(order, FileOpen(FILE_POHEAD, 1), "S2", " P"), 9);
            EXPECT_STREQ(order, "000105    ");
        },
        "F9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("BROWSE \"Orders of supplier S2\""), std::string::npos) << r.transcript;
    for (const char* hidden : {"000101", "000102", "000103"})
        EXPECT_EQ(r.transcript.find(hidden), std::string::npos) << hidden << "\n" << r.transcript;
    const auto rows = block_after(r.transcript, "BROWSE \"Orders of supplier S2\"");
    // Stops before front() is called on an empty list; the first line of the block is where the
    // column headings are looked for.
    ASSERT_FALSE(rows.empty()) << r.transcript;
    EXPECT_EQ(rows.front().find("Supplier"), std::string::npos) << rows.front();

    // By alpha from a typed start.
    r = in_process(
        [] {
            // The same buffer carries the start text in and the order number out: "ALPHA3" goes
            // in, "000103" padded to ten comes back. Two DOWNs reach "Alpha", the third entry when
            // no supplier is given.
            char order[11] = "ALPHA3";
            EXPECT_EQ(po_browse_orders(order, FileOpen(FILE_POHEAD, 1), "", "C"), 9);
            EXPECT_STREQ(order, "000103    ");
        },
        "DOWN\nDOWN\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(PoBrowses, OrderTypesNarrowTheOrdersAndHaveABrowseOfTheirOwn) {
    install_projects({"DA0569"});
    // Writes a header and its extension row in one call. The order type lives only in the
    // extension, so put_row with a pohead_row would leave the order without a type.
    const auto typed = [](const pohead_row& h, const char* type) {
        pohead_x x{};
        char typenum[22];
        // The type is padded to 10 and the order number follows: "STANDARD" and 000401 give
        // "STANDARD  000401". The padding keeps the number at a fixed place and groups the rows by
        // type.
        std::snprintf(typenum, sizeof typenum, "%-10.10s%.10s", type, h.order_no);
        field_set(x.typenum, typenum);
        FXMarkColumns(FILE_POHEAD, -1);
        EXPECT_TRUE(FileWritex(FILE_POHEAD, 1, -1, &h, &x, 0, sizeof h, sizeof x)) << errcode;
    };
    // The rows are written inside in_process, without a script, since no keys are needed. The
    // status is asserted afterwards because the browses below mean nothing without these rows.
    auto r = in_process([&] {
        typed(header("000401", "S1", "A1", ' '), "STANDARD");
        typed(header("000402", "S1", "A2", 'P'), "URGENT");
        typed(header("000403", "S2", "A3", 'P'), "STANDARD");
    });
    ASSERT_EQ(r.status, 0);
    // By number, urgent orders only.
    r = in_process(
        [] {
            char order[11] = "";
            // Both S1 and S2 have orders passing " P", so only the type can single out 000402.
            EXPECT_EQ(po_browse_orders_of_type(order, FileOpen(FILE_POHEAD, 1), "", " P", "URGENT"), 9);
            EXPECT_STREQ(order, "000402    ");
        },
        "F9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("000401"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("000403"), std::string::npos) << r.transcript;
    // A later browse without a type is not narrowed by the earlier one.
    r = in_process(
        [] {
            char order[11] = "";
            // F1 leaves the first browse at its choice list. The second then has to start at
            // 000401, a STANDARD order; had the URGENT restriction stayed in force, its first row
            // would be 000402.
            EXPECT_EQ(po_browse_orders_of_type(order, FileOpen(FILE_POHEAD, 1), "", " P", "URGENT"), 1);
            EXPECT_EQ(po_browse_orders(order, FileOpen(FILE_POHEAD, 1), "", " P"), 9);
            EXPECT_STREQ(order, "000401    ");
        },
        "F1\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The order type browse: type and number, the header's columns beside.
    r = in_process(
        [] {
            char order[11] = "STANDARD";
            // With supplier S2 the list is Order, Alpha, Order type, so two DOWNs reach the type
            // browse. 000401 has the same type but belongs to S1, which leaves 000403 as the row
            // taken.
            EXPECT_EQ(po_browse_orders_of_type(order, FileOpen(FILE_POHEAD, 1), "S2", " P", ""), 9);
            EXPECT_STREQ(order, "000403    ");
        },
        "DOWN\nDOWN\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("STANDARD  000403"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("000401"), std::string::npos) << r.transcript;
}

TEST_F(PoBrowses, LineBrowseFiltersByLineStatusAndSupplier) {
    put_row("po/pohead.m", header("000201", "S1", "A", 'P'));
    put_row("po/pohead.m", header("000202", "S2", "B", 'P'));
    put_row("po/podet.m", line("000201", 1, "BOLT", ' '));
    // Fails on status alone, as its order is S1's; the next line fails on supplier alone, as its
    // status passes.
    put_row("po/podet.m", line("000201", 2, "NUT", 'C'));
    put_row("po/podet.m", line("000202", 1, "WASHER", ' '));
    const auto r = in_process(
        [] {
            // Room for the 14 key characters and the terminator. A blank key starts the browse at
            // the first line.
            char key[15] = "";
            // There is no choice of sequence before the line browse, so one F9 is enough.
            EXPECT_EQ(po_line_browse(key, FileOpen(FILE_PODET, 1), "S1", " P"), 9);
            EXPECT_EQ(std::string(key), "000201       1");
        },
        "F9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("BOLT"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("5.00"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("NUT"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("WASHER"), std::string::npos) << r.transcript;
}

TEST_F(PoBrowses, ProductBrowseShowsAProductOfThreeWarehousesOnce) {
    // Three stock rows for one product. DOWN followed by F9 must reach NUT; with a row for each
    // warehouse it would land on BOLT again.
    for (const char* wh : {"01", "02", "03"}) put_row("st/stock.m", stock(wh, "BOLT", "BOLTS", "Bolt M6"));
    put_row("st/stock.m", stock("01", "NUT", "NUTS", "Nut M6"));
    auto r = in_process(
        [] {
            char product[21] = "";
            char row[1734] = {};
            // With -1 the browse opens stock.m itself. The product comes back without padding,
            // unlike an order number, and the row's first two bytes are the warehouse of the stock
            // row chosen.
            EXPECT_EQ(po_product_browse(-1, product, row), 9);
            EXPECT_STREQ(product, "NUT");
            EXPECT_EQ(std::string(row, 2), "01");
        },
        "DOWN\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto rows = block_after(r.transcript, "BROWSE");
    // Counts within the first browse block only, so that BOLT appearing elsewhere in the
    // transcript does not add to the number.
    int bolts = 0;
    for (const std::string& l : rows) bolts += l.find("BOLT") != std::string::npos ? 1 : 0;
    EXPECT_EQ(bolts, 1) << r.transcript;

    set_key("ST_INSTAL", "NO");
    r = in_process(
        [] {
            char product[21] = "";
            // ENTER answers the message, the call gives 1 as if the clerk had left, and the row
            // pointer may be null.
            EXPECT_EQ(po_product_browse(-1, product, nullptr), 1);
        },
        "ENTER\n");
    EXPECT_NE(r.transcript.find("POPUP st_not_installed"), std::string::npos) << r.transcript;
}

TEST_F(PoBrowses, LineItemBrowseWithoutStockControlOffersServicesAndComments) {
    set_key("ST_INSTAL", "NO");
    put_row("po/poserv.m", service("FREIGHT", "Carriage"));
    const auto r = in_process(
        [] {
            char wh[3] = "01";
            char code[21] = "";
            // fieldnum is a global the browse reads to learn which field F2 was pressed on: 2 is
            // the product, so no warehouse browse comes first.
            fieldnum = 2;
            EXPECT_EQ(po_line_item_browse(wh, code), 9);
            // The warehouse typed beforehand is replaced by two blanks, since a service is held in
            // none.
            EXPECT_STREQ(wh, "  ");
            EXPECT_STREQ(code, "FREIGHT");
        },
        "F9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(choices(r.transcript), (std::vector<std::string>{"Services", "Standard comments"})) << r.transcript;
}

TEST_F(PoBrowses, LeavingTheStockBrowseLeavesBranchRestrictionsOff) {
    // Turns on the branch restriction for this test; the two tables filled below link user north
    // to branch N1 and N1 to warehouse 01.
    install_projects({"DA0744"});
    put_row("st/stock.m", stock("01", "BOLT", "BOLTS", "Bolt M6"));
    clear_table("st/stkwbr.m");
    clear_table("st/stkubr.m");
    // Writes the bytes as they are, for tables that have no row builder here. An ASSERT inside a
    // lambda leaves only the lambda, so the test goes on after a failed open.
    const auto put_raw = [](const char* path, const std::string& row) {
        const int h = dbi_open(path, 1, 0, 1);
        ASSERT_GE(h, 0);
        EXPECT_GE(dbi_write(h, row.data(), static_cast<int>(row.size()), 0), 0);
        dbi_close(h, 0);
    };
    // The literal is split because "\001" would be read as one octal character. The length is
    // given since the row contains zero bytes: "N1", zero, "01", zero make 6.
    put_raw("st/stkwbr.m", std::string("N1\0" "01\0", 6));
    // The user is padded to 8, then the branch and a zero byte: 8 + 2 + 1 = 11. It has to match
    // the VESTRA_USER value set below.
    put_raw("st/stkubr.m", std::string("north   N1\0", 11));
    const auto r = in_process(
        [] {
            setenv("VESTRA_USER", "north", 1);
            char wh[3] = "01";
            char code[21] = "";
            fieldnum = 2;
            // ENTER takes the first entry, Products, and F1 leaves the stock browse it opens. The
            // same two keys serve the second call, which goes through po_line_item_browse, so both
            // ways out are checked for a flag left on.
            EXPECT_EQ(powh_product_browse(wh, code, "S1", ""), POWH_LEFT);
            EXPECT_EQ(branch_restrict_flag(2), 0);
            EXPECT_EQ(po_line_item_browse(wh, code), 1);
            EXPECT_EQ(branch_restrict_flag(2), 0);
        },
        "ENTER\nF1\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Shows that the stock browse really opened with a row in it; without that, a flag of 0 would
    // prove nothing.
    EXPECT_NE(r.transcript.find("01BOLT"), std::string::npos) << r.transcript;
}

class PoContractItems : public PoBrowses {
protected:
    void SetUp() override {
        // Has to come first, as it clears the tables filled below and resets the project numbers.
        PoBrowses::SetUp();
        put_row("st/stock.m", stock("01", "BOLT", "BOLTS", "Bolt M6"));
        put_row("st/stock.m", stock("01", "NUT", "NUTS", "Nut M6"));
        put_row("po/poserv.m", service("FREIGHT", "Carriage"));
        put_row("po/poserv.m", service("ASSEMBLY", "Assembly"));
        put_row("po/poschddm.m", contract_item("01BOLT", "K1", 'P'));
        // A contract item without a stock row, which must not be offered.
        put_row("po/poschddm.m", contract_item("01GHOST", "K1", 'P'));
        put_row("po/poschddm.m", contract_item("  FREIGHT", "K1", 'S'));
        // NUT is in stock but has no product item under K1: here it has type 'C', and below it is
        // a product of K2. It must stay hidden on both counts. ASSEMBLY likewise is a service no
        // contract item names.
        put_row("po/poschddm.m", contract_item("01NUT", "K1", 'C'));
        put_row("po/poschddm.m", contract_item("01NUT", "K2", 'P'));
        put_row("po/pousc.m", comment("S1", "ANN", "C1", "Ann's note for S1"));
        put_row("po/pousc.m", comment("S1", "BOB", "C2", "Bob's note for S1"));
        put_row("po/pousc.m", comment("S2", "ANN", "C3", "Ann's note for S2"));
        install_projects({"DA0534"});
    }
};

TEST_F(PoContractItems, ContractModeOffersTheContractsItemsAndCommentsNotStock) {
    const auto r = in_process(
        [] {
            // Contract mode stays on over the calls that follow until it is set to 0, so it has to
            // be ended before the stock file can be offered again.
            ASSERT_EQ(powh_contract_setup(1, "K1"), 0);
            EXPECT_TRUE(powh_contract_mode());
            char wh[3] = "";
            char code[21] = "";
            fieldnum = 2;
            // ENTER opens Products and F9 takes its first row, BOLT. The answer tells which kind
            // of item was chosen, and powh_browse_state(0) gives the same value afterwards.
            EXPECT_EQ(powh_product_browse(wh, code, "S1", "ANN"), POWH_CONTRACT_PRODUCT);
            EXPECT_EQ(powh_browse_state(0), POWH_CONTRACT_PRODUCT);
            EXPECT_STREQ(wh, "01");
            EXPECT_STREQ(code, "BOLT");
            // The contract's service.
            EXPECT_EQ(powh_product_browse(wh, code, "S1", "ANN"), POWH_CONTRACT_SERVICE);
            EXPECT_STREQ(wh, "  ");
            EXPECT_STREQ(code, "FREIGHT");
            ASSERT_EQ(powh_contract_setup(0, ""), 0);
            EXPECT_FALSE(powh_contract_mode());
            // Out of contract mode the stock file is offered again.
            fieldnum = 2;
            // F1 leaves at the choice list, before a stock browse is shown. This matters for the
            // checks on the whole transcript below, since NUT would be listed there.
            EXPECT_EQ(powh_product_browse(wh, code, "S1", "ANN"), POWH_LEFT);
        },
        "ENTER\nF9\nDOWN\nDOWN\nF9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(choices(r.transcript),
              (std::vector<std::string>{"Products", "Products by alpha code", "Services", "Standard comments",
                                        "Supplier and user comments"}))
        << r.transcript;
    EXPECT_EQ(r.transcript.find("GHOST"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("NUT"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("ASSEMBLY"), std::string::npos) << r.transcript;
    // The last list, out of contract mode, offers stock and services.
    const size_t last = r.transcript.rfind("CHOOSE");
    ASSERT_NE(last, std::string::npos);
    // choices() reads the first list of the text it is given, so cutting the transcript at the
    // last "CHOOSE" gives the list shown after contract mode ended.
    EXPECT_EQ(choices(r.transcript.substr(last)),
              (std::vector<std::string>{"Products", "Products by alpha code", "Services", "Standard comments",
                                        "Supplier and user comments"}));
}

TEST_F(PoContractItems, SupplierCommentsOfEveryUserOrOfOneUser) {
    auto r = in_process(
        [] {
            pousc_row row{};
            // A blank user means every user of the supplier. ANN's comment sorts before BOB's, so
            // DOWN and F9 take BOB's, and the chosen row replaces the start key in the same
            // buffer.
            supp_comm_key(row.comm_key, "S1", "", "");
            EXPECT_TRUE(pousc_browse(reinterpret_cast<char*>(&row)));
            EXPECT_EQ(std::string(row.comm_key, 22), "S1      BOB     C2    ");
        },
        "DOWN\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Comments of supplier S1"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Ann's note for S1"), std::string::npos);
    EXPECT_NE(r.transcript.find("Bob's note for S1"), std::string::npos);
    EXPECT_EQ(r.transcript.find("for S2"), std::string::npos);

    r = in_process(
        [] {
            pousc_row row{};
            // The other way round, a blank supplier with a user: ANN's comments for S1 and S2 both
            // pass and BOB's do not. Leaving with F1 gives false.
            supp_comm_key(row.comm_key, "", "ANN", "");
            EXPECT_FALSE(pousc_browse(reinterpret_cast<char*>(&row)));
        },
        "F1\n");
    EXPECT_NE(r.transcript.find("Comments of user ANN"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("for S2"), std::string::npos);
    EXPECT_EQ(r.transcript.find("Bob's"), std::string::npos);
}

}  // namespace
