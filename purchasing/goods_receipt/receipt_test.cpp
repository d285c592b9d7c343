// Goods receipt through the vestrap bundle under the script driver on a
// temporary company: receipts of order lines with the order line, stock
// queue, on-order quantity and receipt records read back; the checks of a
// quantity; receipt numbers; the walk through a supplier's orders and
// receive all; the on-order update with a quote in the product code; and
// two receipts at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/orders/order_xref/order_xref.h"
#include "common/purchasing/contracts/contract_orders.h"
#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/stock/po_variance/po_variance.h"
#include "common/screens/testing/common_test_support.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "purchasing/goods_receipt/receipt_test_support.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/audit.h"
#include "tables/extensions_ledgers.h"
#include "tables/brazil_taxes.h"
#include "tables/extensions_purchasing_stock.h"
#include "tables/po_line_coding.h"
#include "tables/po_variance.h"
#include "tables/receipt_helpers.h"
#include "tables/sales_orders.h"
#include "tables/stock_product_suppliers.h"
#include "tables/stock_reservations.h"
#include "tables/vat.h"

namespace {

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// A row of line 1 entered: quantity, more-to-come flag, accepted.
std::string row(const std::string& qty, const std::string& more = "") {
    std::string s = qty.empty() ? "ENTER\n" : "=" + qty + "\nENTER\n";
    if (!more.empty()) s += "=" + more + "\n";
    return s + "F9\n";
}

// The end of a receipt: F1 on the order prompt, F1 on the number.
const std::string END = "F1\nF1\n";

// ---------------------------------------------------------------- parameters

TEST(GoodsReceipt, WrongParametersEndTheProgramBeforeAnyReceipt) {
    struct parameter_case {
        std::vector<std::string> projects, params;
        const char* popup;
    };
    const std::vector<parameter_case> cases = {
        {{}, {"X"}, "POPUP invalid_parameter (\"X\")"},
        {{"DA0569"}, {"Q"}, "POPUP invalid_args (\"Q\")"},
    };
    for (const parameter_case& c : cases) {
        SCOPED_TRACE(c.popup);
        grn_company co;
        co.install(c.projects);
        const poord_result r = co.receipt("ENTER\n", "params", {}, false, c.params);
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(has(r.transcript, c.popup)) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "FORM receipt_details")) << r.transcript;
    }
}

// ---------------------------------------------------------------- a receipt

TEST(GoodsReceipt, APartReceiptClosedShortLeavesLineQueueRecordAndFlag) {
    grn_company co;
    co.set_key("PORECPOST", "NO");
    co.printed_order("000125", {{10, 0}});
    const poord_result r = co.receipt(header_script("000125") + row("6", "n") + END, "part");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "transaction_no = \"00042\"")) << r.transcript;

    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(+lines[0].qty_received, 6);
    EXPECT_EQ(+lines[0].qty_ordered, 6);
    EXPECT_EQ(lines[0].status[0], 'R');
    // The line closed at six takes all ten off order.
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 0);
    EXPECT_EQ(+co.stock_of("P1").units, 6);
    const std::vector<stque_row> layers = co.layers();
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(+layers[0].quantity, 6);
    EXPECT_EQ(text(layers[0].batch_number, sizeof layers[0].batch_number), "Q00042");

    // The narrow record: no line sequence, no order line number; no
    // reservation is left.
    const std::vector<porecp_row> records = co.narrow_rows();
    ASSERT_EQ(records.size(), 1u) << r.transcript;
    EXPECT_EQ(text(records[0].grn_number, 8), "Q00042");
    EXPECT_EQ(text(records[0].order_no, 12), "000125");
    EXPECT_EQ(text(records[0].supp_no, 10), "S001");
    EXPECT_EQ(+records[0].qty_received, 6);
    EXPECT_EQ(+records[0].local_cost, 5);
    EXPECT_EQ(text(records[0].more_to_come, 2), "n");
    EXPECT_EQ(co.key("PORECPOST"), "YES");
    EXPECT_EQ(co.key("POLASTREC"), "00042");
}

TEST(GoodsReceipt, TheProductKeepsTheDateGoodsLastCameFromTheSupplier) {
    grn_company co;
    co.set_key("STPRODXREF", "YES");
    co.printed_order("000125", {{10, 0}});
    poord_result r = co.receipt(header_script("000125") + row("2") + END, "first");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    r = co.receipt(header_script("000125") + row("2") + END, "second");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const int h = dbi_open("st/stkpsx.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    std::vector<stkpsx_row> rows;
    stkpsx_row row{};
    char key[40] = "";
    for (int s = dbi_read(h, DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
         s = dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row))
        rows.push_back(row);
    dbi_close(h, 0);
    // One row of the product and supplier, however often it came.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text(rows[0].product, sizeof rows[0].product), "P1");
    EXPECT_EQ(text(rows[0].supplier, sizeof rows[0].supplier), "S001");
    EXPECT_EQ(text(rows[0].last_receipt, sizeof rows[0].last_receipt), "15/01/24");
}

TEST(GoodsReceipt, TheSupplierProductTakesTheLastCostUnlessTurnedOff) {
    for (const char* update : {"", "NO"}) {
        SCOPED_TRACE(update);
        grn_company co;
        co.set_key("POUPSICOST", update);
        co.printed_order("000125", {{10, 0}});
        posinf_row info{};
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s%-22.22s", "S001", "01P1");
        field_set(info.supplier_key, key);
        info.last_price = 3;
        const int h = dbi_open("po/posinf.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        ASSERT_GE(dbi_write(h, &info, sizeof info, 0), 0);
        const poord_result r = co.receipt(header_script("000125") + row("2") + END, "price");
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &info, sizeof info), 0);
        dbi_close(h, 0);
        EXPECT_EQ(+info.last_price, *update ? 3 : 5);
    }
}

TEST(GoodsReceipt, TheWideTableKeepsTheLineSequenceAndOrderLine) {
    grn_company co;
    co.install({"DA0526"});
    co.printed_order("000125", {{10, 0}, {4, 0}});
    co.stock("P1", 0, 14);
    const poord_result r = co.receipt(header_script("000125") + row("3") + row("4") + END, "wide");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<porecp2_row> records = co.wide_rows();
    ASSERT_EQ(records.size(), 2u) << r.transcript;
    EXPECT_EQ(text(records[0].grn_key, 13), "Q00042000001");
    EXPECT_EQ(text(records[0].po_line_key, 15), "000125       1");
    EXPECT_EQ(text(records[1].grn_key, 13), "Q00042000002");
    EXPECT_EQ(text(records[0].more_to_come, 2), "y");
    EXPECT_EQ(text(records[1].more_to_come, 2), "n");
    // Three of ten with more to come: three off order; four of four: four.
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 7);
    EXPECT_EQ(co.lines("000125")[0].status[0], ' ');
}

// ---------------------------------------------------------------- checks of a quantity

struct quantity_case {
    const char* name;
    double ordered, received, units;
    std::string script;              // the row's keys after the header
    std::vector<std::string> keys;   // system keys name=value
    std::string message;             // expected on the transcript ("" none)
    double received_after, ordered_after, on_order_after;
    char serial = 'N';
    bool back_to_back = false;       // the order was bought for sales order SO0001
};

TEST(GoodsReceipt, QuantitiesAreCheckedAgainstTheOrderAndTheStock) {
    const std::vector<quantity_case> cases = {
        {"over_refused", 10, 0, 0, row("12") + "ENTER\nF1\n", {"POGDSREC=NO"}, "POPUP exceeds_order", 0, 10, 10},
        {"over_accepted", 10, 0, 0, row("12") + "F9\n", {}, "The quantity exceeds the order", 12, 12, 0},
        {"over_declined", 10, 0, 0, row("12") + "F1\nF1\n", {}, "The quantity exceeds the order", 0, 10, 10},
        // Ordered 10, received 5: receiving 8 takes the five still on order.
        {"rest_of_order", 10, 5, 5, row("8") + "F9\n", {}, "The quantity exceeds the order", 13, 13, 0},
        // Nothing entered and 'n': the line is closed short.
        {"closed_short", 10, 5, 5, row("", "n"), {}, "", 5, 5, 0},
        {"serial_whole", 10, 0, 0, row("1.5") + "ENTER\nF1\n", {"STQTYDEC=2"}, "POPUP invalid_sn_quantity", 0, 10, 10, 'S'},
        {"below_zero", 10, 5, 5, row("-6") + "ENTER\nF1\n", {}, "POPUP invalid_quantity", 5, 10, 5},
        {"no_free_stock", 10, 5, 2, row("-3") + "ENTER\nF1\n", {}, "POPUP no_free_stock", 5, 10, 5},
        // Goods bought for a sales order are not sent back here.
        {"back_to_back", 10, 5, 5, row("-2") + "ENTER\nF1\n", {"OP_INSTAL=YES", "OPPOBACK=YES"},
         "POPUP invalid_quantity", 5, 10, 5, 'N', true},
    };
    for (const quantity_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        for (const std::string& k : c.keys) {
            const size_t eq = k.find('=');
            co.set_key(k.substr(0, eq).c_str(), k.substr(eq + 1).c_str());
        }
        co.printed_order("000125", {{c.ordered, c.received}});
        co.stock("P1", c.units, c.ordered - c.received, c.serial);
        if (c.back_to_back) {
            ophead_row head{};
            field_set(head.order_number, "SO0001");
            head.status[0] = '3';
            common_test::put_row("op/ophead.m", head);
            ASSERT_GE(xref_write("op/", "SO0001       1", "000125"), 0);
        }
        const poord_result r = co.receipt(header_script("000125") + c.script + END, c.name);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        if (!c.message.empty()) { EXPECT_TRUE(has(r.transcript, c.message)) << r.transcript; }
        const podet_row line = co.lines("000125").at(0);
        EXPECT_EQ(+line.qty_received, c.received_after) << r.transcript;
        EXPECT_EQ(+line.qty_ordered, c.ordered_after);
        EXPECT_EQ(+co.stock_of("P1").on_order_qty, c.on_order_after);
    }
}

TEST(GoodsReceipt, TheLinesNominalCodingFollowsTheValueTheReceiptLeaves) {
    struct coding_case {
        const char* name;
        std::string script;
        double first, second;  // the two coding records afterwards
    };
    // Ten at five: fifty coded thirty and twenty.
    const std::vector<coding_case> cases = {
        {"closed_at_six", row("6", "n"), 18, 12},
        {"grown_to_twelve", row("12") + "F9\n", 36, 24},
        {"open", row("6"), 30, 20},
    };
    for (const coding_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.printed_order("000125", {{10, 0}});
        const int h = dbi_open("po/ponlcode.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        for (int i = 0; i < 2; ++i) {
            ponlcode_row coding{};
            char key[40];
            std::snprintf(key, sizeof key, "O%-10.10s%4d%8s%06d", "000125", 1, "", i);
            field_set(coding.coding_key, key);
            field_set(coding.account, i ? "5100" : "5000");
            coding.value = coding.base_value = i ? 20 : 30;
            ASSERT_GE(dbi_write(h, &coding, sizeof coding, 0), 0);
        }
        dbi_close(h, 0);
        const poord_result r = co.receipt(header_script("000125") + c.script + END, c.name);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        std::vector<double> values;
        const int g = dbi_open("po/ponlcode.m", 0, 0, 0);
        ponlcode_row coding{};
        char key[64] = "";
        for (int st = dbi_read(g, DBI_FIRST, key, 1, 0, &coding, sizeof coding); st >= 0;
             st = dbi_read(g, DBI_NEXT, key, 1, 0, &coding, sizeof coding))
            values.push_back(coding.value);
        dbi_close(g, 0);
        EXPECT_EQ(values, (std::vector<double>{c.first, c.second})) << r.transcript;
    }
}

TEST(GoodsReceipt, TodaysRateValuesTheReceiptOfAForeignOrderWhenAsked) {
    struct rate_case {
        const char* name;
        const char* current_rate;  // POCURRRAT
        double rate_after, base_cost;
        double record_rate = 0;        // with rate records (DA0659): the order's
        double record_rate_after = 0;  // and after the receipt
    };
    // Ordered at 0.8 (1.25 the pound); since the tenth the dollar stands at
    // 2, the order's rate then 0.5. Five dollars a unit. With rate records
    // the order keeps 2.5 dollars the pound in its record, and the costs
    // convert through it.
    const std::vector<rate_case> cases = {
        {"kept", "", 0.8, 6.25},
        {"today", "YES", 0.5, 10},
        {"record", "", 0.8, 2, 2.5, 2.5},
        {"record_today", "YES", 0.8, 10, 2.5, 0.5},
    };
    for (const rate_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        if (c.record_rate != 0) co.install({"DA0659"});
        co.set_key("POCURRRAT", c.current_rate);
        currency_test::rate_spec usd{"GBP", "USD", "SP", 24, "10/01/24", "", 2};
        cerate_row rate{};
        std::memcpy(&rate, currency_test::rate_key(usd).data(), 20);
        rate.rate = usd.rate;
        currency_test::write_row("pe", "cerate.m", &rate, sizeof rate);
        // The same day's rate as rate records define it: dollars the pound.
        currency_test::rate_spec per_pound{"USD", "GBP", "SP", 24, "10/01/24", "", 0.5};
        std::memcpy(&rate, currency_test::rate_key(per_pound).data(), 20);
        rate.rate = per_pound.rate;
        currency_test::write_row("pe", "cerate.m", &rate, sizeof rate);
        co.add_order("000125", "S001", 'P', ' ', "20/01/24", "USD", 0.8);
        co.add_line("000125", 1, 10, 5, "20/01/24", 0, "P1");
        {
            const int h = FileOpen(47, 1);
            char key[24];
            std::snprintf(key, sizeof key, "%-10.10s%4d", "000125", 1);
            podet_row line{};
            ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &line, sizeof line), 0);
            line.foreign_exp_cost = line.tran_exp_fcost = 5;
            ASSERT_GE(ARewrite(h, &line, sizeof line, 0), 0);
        }
        if (c.record_rate != 0) {
            poheadeu_row record{};
            field_set(record.base_key, "000125    ");
            record.exrate1 = c.record_rate;
            field_set(record.exop1, "*");
            common_test::put_row("po/poheadeu.m", record);
        }
        const poord_result r = co.receipt(header_script("000125") + row("4") + END, c.name);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_DOUBLE_EQ(co.order("000125")->exchange_rate, c.rate_after);
        if (c.record_rate != 0) {
            const int h = dbi_open("po/poheadeu.m", 0, 0, 0);
            char key[16] = "000125    ";
            poheadeu_row record{};
            ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &record, sizeof record), 0);
            dbi_close(h, 0);
            EXPECT_DOUBLE_EQ(record.exrate1, c.record_rate_after);
        }
        const std::vector<porecp_row> records = co.narrow_rows();
        ASSERT_EQ(records.size(), 1u) << r.transcript;
        EXPECT_EQ(+records[0].foreign_cost, 5);
        EXPECT_EQ(+records[0].local_cost, c.base_cost);
        EXPECT_EQ(+co.lines("000125").at(0).local_expect_cost, c.base_cost);
    }
}

TEST(GoodsReceipt, ContractsAndCommitmentsOfReceivedLinesGoToTheirUnits) {
    struct later_case {
        const char* name;
        std::string rows;
        std::string log;  // what the doubles were asked
    };
    // Two lines of ten, both closed short: the first at six, the second
    // with none.
    const std::vector<later_case> cases = {
        {"closed", row("6", "n") + row("", "n"),
         "contract 000125       1 6\ncommitment 000125       1 10>6 short\n"
         "contract 000125       2 0\ncommitment 000125       2 10>0 short\n"},
        {"open", row("6") + row("2"), "commitment 000125       1 10>10\ncommitment 000125       2 10>10\n"},
    };
    for (const later_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.install({"DA0534", "DA0269"});
        co.printed_order("000125", {{10, 0}, {10, 0}});
        co.stock("P1", 0, 20);
        const poord_result r = co.receipt(header_script("000125") + c.rows + END, c.name, {}, true);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(r.log, c.log) << r.transcript;
    }
    // The commitments are given the row of the line's VAT code, POVATCODE's
    // for a line without one, with its unrecoverable share.
    {
        grn_company co;
        co.install({"DA0269", "DA0370"});
        co.printed_order("000125", {{10, 0}});
        co.stock("P1", 0, 20);
        co.set_key("POVATCODE", "S");
        cevat_row vat{};
        field_set(vat.vat_code, "S");
        vat.rate = 20;
        common_test::put_row("ce/cevat.m", vat);
        cevatg_row share{};
        field_set(share.base_key, "S");
        share.non_recov_rate = 25;
        common_test::put_row("ce/cevatg.m", share);
        const poord_result r = co.receipt(header_script("000125") + row("6") + END, "vat", {}, true);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(r.log, "commitment 000125       1 10>10 vat S 20 25\n") << r.transcript;
    }
    // vestrap's own contracts side books nothing for lines that no contract
    // line links to, and says nothing; commitments are kept by vestrap's own
    // unit, which records nothing while the company keeps no commitments
    // (no POCOMMST).
    grn_company co;
    co.install({"DA0534", "DA0269"});
    co.printed_order("000125", {{10, 0}, {10, 0}});
    co.stock("P1", 0, 20);
    const poord_result r = co.receipt(header_script("000125") + row("6", "n") + row("3", "n") + END, "none");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    size_t contracts = 0, commitments = 0;
    for (size_t at = 0; (at = r.transcript.find("POPUP contracts_not_in_use", at)) != std::string::npos; ++at) ++contracts;
    for (size_t at = 0; (at = r.transcript.find("POPUP commitments_not_in_use", at)) != std::string::npos; ++at) ++commitments;
    EXPECT_EQ(contracts, 0u) << r.transcript;
    EXPECT_EQ(commitments, 0u) << r.transcript;
    EXPECT_EQ(+co.lines("000125").at(1).qty_received, 3);
}

// The contract of order 000125 in its extension row (pohdct.m), as order
// entry keeps it.
void order_contract_set(const char* contract) {
    pohdct_row row{};
    field_set(row.base_key, "000125    ");
    field_set(row.contract_no, contract);
    common_test::put_row("po/pohdct.m", row);
}

// The purchasing contract of an order is checked for receipts as the
// order is chosen, and the contract of each line before it is entered;
// the order shows its contract.
TEST(GoodsReceipt, TheOrdersContractIsCheckedForReceiptsAndShown) {
    struct contract_case {
        const char* name;
        const char* contract;
        bool doubles;
        std::string log;
        double received;
    };
    const std::vector<contract_case> cases = {
        {"taken", "C100", true, "check C100 -\ncheck C100 000125       1\n", 6},
        {"refused", "HALTED", true, "check HALTED -\n", 0},
        // vestrap's own contracts side: a contract not on file holds nothing up.
        {"bundle", "C100", false, "", 6},
    };
    for (const contract_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.install({"DA0534"});
        co.printed_order("000125", {{10, 0}});
        order_contract_set(c.contract);
        const std::string script = c.received > 0 ? header_script("000125") + row("6", "n") + "ENTER\n" + END
                                                  : header_script("000125") + "F1\nF1\n";
        const poord_result r = co.receipt(script, c.name, {}, c.doubles);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        if (c.doubles) {
            EXPECT_EQ(r.log.substr(0, r.log.find("contract ")), c.log) << r.transcript;
        } else {
            EXPECT_FALSE(has(r.transcript, "POPUP contracts_not_in_use")) << r.transcript;
        }
        if (c.received > 0) {
            EXPECT_TRUE(has(r.transcript, "contract_msg = \"Contract\"")) << r.transcript;
            EXPECT_TRUE(has(r.transcript, "contract = \"" + std::string(c.contract) + "\"")) << r.transcript;
        }
        EXPECT_EQ(+co.lines("000125").at(0).qty_received, c.received) << r.transcript;
    }
}

// With vestrap's own contracts side and POCONRECV "YES" a line whose
// contract line is suspended is not received; once the line is open again
// a line closed short of its order gives the rest back to the contract.
TEST(GoodsReceipt, ASuspendedContractLineRefusesTheReceiptAndAShortCloseMovesItsActuals) {
    grn_company co;
    co.install({"DA0534"});
    ASSERT_TRUE(co.projects_seen({"DA0534"}));
    co.printed_order("000125", {{10, 0}});
    co.stock("P1", 0, 20);
    co.set_key("POCONRECV", "YES");
    order_contract_set("C100");
    contract_test::put_header("C100", 0, 50);
    contract_test::line_spec line{1, 'P', "P1", 10, 5, 0, 10};
    contract_test::put_line("C100", line);
    // The line's terms as the contract's entry keeps them (this process
    // took its extension tables before the project was installed).
    poschddc_row terms_row{};
    std::memcpy(terms_row.base_key, contract_line_key("C100", nullptr, 1).c_str(), CONTRACT_LINE_KEY);
    terms_row.line_end_date = 99999;
    terms_row.suspended = 'Y';
    terms_row.complete = 'N';
    common_test::put_row("po/poschddc.m", terms_row);
    contract_po_link link{};
    std::memcpy(&link, "C100      0001000125       1", 28);
    common_test::put_row("po/poconpo.m", link);

    poord_result r = co.receipt(header_script("000125") + "ENTER\n" + END, "suspended");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP contractd_rec_rej (\"C100\", \"0001\")")) << r.transcript;
    EXPECT_EQ(+co.lines("000125").at(0).qty_received, 0);

    terms_row.suspended = 'N';
    common_test::put_row("po/poschddc.m", terms_row);
    r = co.receipt(header_script("000125") + row("6", "n") + "ENTER\n" + END, "short");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(+co.lines("000125").at(0).qty_received, 6) << r.transcript;
    contract_line stored{};
    contract_line_terms terms{};
    ASSERT_TRUE(contract_line_read(FileOpen(POSCHEDD_FILE, 3), contract_line_key("C100", nullptr, 1).c_str(), &stored,
                                   &terms));
    EXPECT_DOUBLE_EQ(stored.quantity, 6);
    contract_header header{};
    contract_header_terms header_terms{};
    ASSERT_GE(contract_header_read(3, "C100", 0, header, header_terms), 0);
    EXPECT_DOUBLE_EQ(header.value, 30);
}

TEST(GoodsReceipt, AReceiptEntersTheLinesCostVarianceHistory) {
    grn_company co;
    co.install({"DA0403"});
    co.printed_order("000125", {{10, 0}});
    po_variance_order_add(co.lines("000125").at(0), *co.order("000125"), 2, 5, nullptr);
    ASSERT_GE(errcode, 0);
    const poord_result r = co.receipt(header_script("000125") + row("4") + END, "variance");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    std::vector<povhst_row> entries;
    const int h = dbi_open("po/povhst.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    povhst_row entry{};
    char key[64] = "";
    for (int st = dbi_read(h, DBI_FIRST, key, 1, 0, &entry, sizeof entry); st >= 0;
         st = dbi_read(h, DBI_NEXT, key, 1, 0, &entry, sizeof entry))
        entries.push_back(entry);
    dbi_close(h, 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(text(entries[1].entry_type, sizeof entries[1].entry_type), "REC");
    EXPECT_EQ(text(entries[1].grn_number, sizeof entries[1].grn_number), "Q00042");
    EXPECT_EQ(text(entries[1].receipt_seq, sizeof entries[1].receipt_seq), "000001");
    EXPECT_EQ(+entries[1].receipt_qty, 4);
    EXPECT_EQ(+entries[1].receipt_cost, 5);
}

TEST(GoodsReceipt, WithTolerancesTheOriginalReceiptMustBeKnownToTheLinesHistory) {
    struct original_case {
        const char* name;
        bool ordered, received;  // the history has the line's order, the receipt
        std::string answer;      // to the pop-up, then to what follows
        const char* message;
        double received_after;
    };
    const std::string sent_back = "F1\nF1\nF1\n";
    const std::vector<original_case> cases = {
        {"no_history", false, false, "ENTER\nF1\nF1\n" + END, "POPUP grn_number_invalid", 5},
        {"taken_all_the_same", true, false, "F9\n" + sent_back, "Receipt Q00001 is not one of this line", 3},
        {"changed", true, false, "F1\nF1\nF1\n" + END, "Receipt Q00001 is not one of this line", 5},
        {"known", true, true, sent_back, "", 3},
    };
    for (const original_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.install({"DA0533"});
        co.printed_order("000125", {{10, 5}});
        co.stock("P1", 5, 5);
        if (c.ordered) po_variance_order_add(co.lines("000125").at(0), *co.order("000125"), 2, 5, nullptr);
        if (c.received) {
            double qty = 5, cost = 5, rate = 1;
            ASSERT_EQ(po_variance_receipt_record(*co.order("000125"), "000125       1", "Q00001000001", "01/01/24",
                                                 &qty, nullptr, &cost, &rate, nullptr),
                      1);
        }
        const poord_result r = co.receipt(
            header_script("000125") + row("-2") + "=DAM\nENTER\nENTER\nENTER\n=Q00001\nF9\n" + c.answer, c.name);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        if (*c.message) { EXPECT_TRUE(has(r.transcript, c.message)) << r.transcript; }
        if (!*c.message) { EXPECT_FALSE(has(r.transcript, "grn_number_invalid")) << r.transcript; }
        EXPECT_EQ(+co.lines("000125").at(0).qty_received, c.received_after) << r.transcript;
    }
}

TEST(GoodsReceipt, DeliveryTolerancesDecideOverReceiptsAndMoreToCome) {
    struct tolerance_case {
        const char* name;
        std::string script;
        bool goods_beyond;
        const char* message;  // on the transcript; "" none of the warnings
        double received, ordered;
        char status;
    };
    // Ten ordered, ten per cent over and twenty under tolerated.
    const std::vector<tolerance_case> cases = {
        {"within_over", row("11"), true, "", 11, 11, 'R'},
        {"beyond_refused", row("12") + "ENTER\nF1\n", false, "POPUP exceeds_del_tol", 0, 10, ' '},
        {"beyond_accepted", row("12") + "F9\n", true, "beyond the delivery tolerance", 12, 12, 'R'},
        {"below_open", row("7"), true, "", 7, 10, ' '},
        {"within_closed", row("9"), true, "", 9, 9, 'R'},
        {"below_closed", row("7", "n") + "F9\n", true, "below the delivery tolerance", 7, 7, 'R'},
    };
    for (const tolerance_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.install({"DA0533"});
        co.set_key("PORECTOLQ", "+%10 -%20");
        if (!c.goods_beyond) co.set_key("POGDSREC", "NO");
        co.printed_order("000125", {{10, 0}});
        const poord_result r = co.receipt(header_script("000125") + c.script + END, c.name);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        if (*c.message) { EXPECT_TRUE(has(r.transcript, c.message)) << r.transcript; }
        if (!*c.message) { EXPECT_FALSE(has(r.transcript, "the delivery tolerance")) << r.transcript; }
        EXPECT_FALSE(has(r.transcript, "The quantity exceeds the order")) << r.transcript;
        const podet_row line = co.lines("000125").at(0);
        EXPECT_EQ(+line.qty_received, c.received) << r.transcript;
        EXPECT_EQ(+line.qty_ordered, c.ordered);
        EXPECT_EQ(line.status[0] == '\0' ? ' ' : line.status[0], c.status);
    }
}

TEST(GoodsReceipt, ANegativeReceiptGoesBackFromItsReceiptAndIsDueAgain) {
    grn_company co;
    co.printed_order("000125", {{10, 5}});
    co.stock("P1", 5, 5);
    // Five received before (layer Q00001); two sent back with a reason.
    const poord_result r = co.receipt(header_script("000125") + row("-2") + "=DAM\nENTER\n=Broken\nENTER\nENTER\n=Q00001\nF9\n" +
                                          // No return note at the end.
                                          "F1\nF1\nF1\n",
                                      "negative");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const podet_row line = co.lines("000125").at(0);
    EXPECT_EQ(+line.qty_received, 3) << r.transcript;
    EXPECT_EQ(+line.qty_returned, 2);
    EXPECT_EQ(+co.stock_of("P1").units, 3);
    // The open line has the two on order again.
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 7);
    const std::vector<porecp_row> records = co.narrow_rows();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(+records[0].qty_received, -2);
    EXPECT_EQ(+records[0].qty_negative, 2);
    EXPECT_EQ(+records[0].qty_returned, 2);
    EXPECT_EQ(text(records[0].return_code, 11), "DAM");
}

// With supplier inspection (DA0199) the supplier's product information
// counts the batches and the quantity that passed since its last failure:
// goods received add to them as their layer passes, goods sent back let
// the clerk set them to zero.
TEST(GoodsReceipt, TheSuppliersInspectionCountsFollowGoodsInAndBack) {
    struct count_case {
        const char* name;
        std::string script;  // after the header
        double batches, quantity;
        bool inspected = false;  // batches inspected by the warning
    };
    const std::string back = row("-2") + "=DAM\nENTER\n=Broken\nENTER\nENTER\n=Q00001\nF9\n";
    const std::vector<count_case> cases = {
        {"received", row("4") + "F9\n" + END, 6, 54, true},
        {"sent_back_reset", back + "F9\nF1\nF1\nF1\n", 0, 0},
        {"sent_back_kept", back + "F1\nF1\nF1\nF1\n", 5, 50},
    };
    for (const count_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.install({"DA0199"});
        // This process writes the counts too: it must see the project.
        ASSERT_TRUE(co.projects_seen({"DA0199"}));
        if (c.inspected) {
            co.set_key("STINSPECT", "WARNING");
            co.set_key("STBATINFO", "YES");
        }
        co.printed_order("000125", {{10, 5}});
        co.stock("P1", 5, 5);
        posinf_row info{};
        posinf_x counts{};
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s%-22.22s", "S001", "01P1");
        field_set(info.supplier_key, key);
        counts.sibatpass = 5;
        counts.siqtypass = 50;
        FXMarkColumns(28, 630);
        ASSERT_TRUE(FileWritex(28, 1, -1, &info, &counts, 0, sizeof info, sizeof counts));
        const poord_result r = co.receipt(header_script("000125") + c.script, c.name);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        posinf_x after{};
        FXMarkColumns(28, 630);
        ASSERT_TRUE(FileReadx(28, 1, -1, 'D', 1, key, 0, &info, &after, 0, sizeof info, sizeof after));
        EXPECT_EQ(+after.sibatpass, c.batches) << r.transcript;
        EXPECT_EQ(+after.siqtypass, c.quantity);
    }
}

TEST(GoodsReceipt, GoodsSentBackFromAClosedLineAreNotDueAgain) {
    grn_company co;
    co.printed_order("000125", {{10, 5}});
    co.stock("P1", 5, 0);
    {
        // The line was closed at five: 'R'.
        const int h = FileOpen(47, 1);
        char key[24];
        std::snprintf(key, sizeof key, "%-10.10s%4d", "000125", 1);
        podet_row line{};
        ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &line, sizeof line), 0);
        line.status[0] = 'R';
        line.qty_ordered = line.tran_order_qty = 5;
        ASSERT_GE(ARewrite(h, &line, sizeof line, 0), 0);
    }
    const poord_result r = co.receipt(header_script("000125") + "=-2\nF9\n=DAM\nENTER\nENTER\nENTER\n=Q00001\nF9\n" + "F1\nF1\nF1\n", "closed");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(+co.lines("000125").at(0).qty_received, 3) << r.transcript;
    EXPECT_EQ(+co.stock_of("P1").units, 3);
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 0);
}

TEST(GoodsReceipt, AnOrderHeldByAnotherClerkIsNotReceived) {
    grn_company co;
    co.printed_order("000125", {{10, 0}});
    const int h = FileOpen(48, 1);
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", "000125");
    ASSERT_EQ(dbi_beginx(), 0);
    pohead_row held{};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &held, sizeof held), 0);
    // F9 tries again, F1 gives up; then the receipt is left.
    const poord_result r = co.receipt(header_script("000125") + "F9\nF1\nF1\nF1\n", "held");
    dbi_commitx();
    dbi_unlock(h, 0);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "Order 000125 is in use by another user")) << r.transcript;
    EXPECT_EQ(+co.lines("000125").at(0).qty_received, 0);
    EXPECT_TRUE(co.narrow_rows().empty());
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 10);
}

TEST(GoodsReceipt, ANearlyFullReceiptIsOfferedAsFulfilled) {
    grn_company co;
    co.set_key("POPERCFUL", "90");
    co.printed_order("000125", {{100, 0}});
    co.stock("P1", 0, 100);
    // F1 on the offer keeps the line open.
    poord_result r = co.receipt(header_script("000125") + row("95") + "F1\n" + END, "kept");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "received nearly in full")) << r.transcript;
    EXPECT_EQ(co.lines("000125").at(0).status[0], ' ');
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 5);
    // Two more of the rest: F9 accepts the close.
    r = co.receipt(header_script("000125") + row("2") + "F9\n" + END, "closed");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const podet_row line = co.lines("000125").at(0);
    EXPECT_EQ(line.status[0], 'R');
    EXPECT_EQ(+line.qty_ordered, 97);
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 0);
}

TEST(GoodsReceipt, ABundleComponentFollowsTheLineBeforeIt) {
    grn_company co;
    co.printed_order("000125", {{10, 0}, {20, 0}});
    co.stock("P1", 0, 30);
    {
        // Line 2 is a component of line 1's bundle.
        const int h = FileOpen(47, 1);
        char key[24];
        std::snprintf(key, sizeof key, "%-10.10s%4d", "000125", 2);
        podet_row line{};
        ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &line, sizeof line), 0);
        field_set(line.bundle_line_ref, "1");
        ASSERT_GE(ARewrite(h, &line, sizeof line, 0), 0);
    }
    const poord_result r = co.receipt(header_script("000125") + row("5") + END, "bundle");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<podet_row> lines = co.lines("000125");
    EXPECT_EQ(+lines[0].qty_received, 5);
    EXPECT_EQ(+lines[1].qty_received, 10) << r.transcript;
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 15);
}

TEST(GoodsReceipt, F11GoesToTheLineAskedOnItsPage) {
    grn_company co;
    co.printed_order("000125", {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {10, 0}});
    co.stock("P1", 0, 17);
    // Line 99 does not exist; line 8 stands on the second page.
    const poord_result r =
        co.receipt(header_script("000125") + "F11\n=99\nF9\nENTER\n=8\nF9\n" + row("3") + END, "goto");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP line_no_invalid (\"99\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "page_no = \" 2\"")) << r.transcript;
    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 8u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(+lines[i].qty_received, 0) << i;
    EXPECT_EQ(+lines[7].qty_received, 3);
}

// ---------------------------------------------------------------- legal papers

// Where legal papers are in use an order carries its IPI and ICMS as tax
// lines. They are not received by hand: the share of each goods line's
// taxes that arrives goes to them as a receipt record when the clerk goes
// on, and the recoverable ICMS does not count in the value of the goods.
TEST(GoodsReceipt, TheTaxLinesOfAnOrderTakeTheShareOfTaxesReceived) {
    struct legal_case {
        const char* name;
        std::string script;              // after the header (order taken with key)
        const char* key;
        double goods, ipi, icms;         // the costs of the three records
        double received;                 // of the goods line
    };
    const std::vector<legal_case> cases = {
        {"half", row("1") + END, "F9", 100, 5, 18, 1},
        {"receive_all", "ENTER\n" + END, "F4", 100, 10, 36, 2},
    };
    for (const legal_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.set_key("LEGALPAPER", "INVOICE");
        co.add_order("000125", "S001", 'P');
        // Two at 100 with IPI 10 and ICMS 36; the IPI line of code IP5; the
        // ICMS line.
        co.add_line("000125", 1, 2, 100, "20/01/24", 0, "P1");
        co.add_line("000125", 2, 1, 10, "20/01/24", 0, "IPI", 'S');
        co.add_line("000125", 3, 1, 36, "20/01/24", 0, "ICMS", 'S');
        const int h = FileOpen(47, 1);
        for (int n = 1; n <= 3; ++n) {
            char key[24];
            std::snprintf(key, sizeof key, "%-10.10s%4d", "000125", n);
            podet_row line{};
            ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &line, sizeof line), 0);
            line.local_expect_cost = line.foreign_exp_cost = line.tran_exp_fcost;
            line.goods_vat_ind[0] = n == 1 ? 'G' : 'V';
            field_set(line.new_vat_code, n == 3 ? "" : "IP5");
            if (n > 1) field_set(line.warehouse, "");
            ASSERT_GE(ARewrite(h, &line, sizeof line, 0), 0);
            podetl_row lp{};
            field_set(lp.line_key, std::string(key, 14));
            lp.line_kind[0] = n == 1 ? '0' : n == 2 ? '2' : '1';
            if (n == 1) {
                lp.ipi_value = 10;
                lp.icms_value = 36;
            }
            common_test::put_row("po/podetl.m", lp);
        }
        co.stock("P1", 0, 2);
        const poord_result r = co.receipt(header_script("000125", c.key) + c.script, c.name);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        const std::vector<podet_row> lines = co.lines("000125");
        EXPECT_EQ(+lines.at(0).qty_received, c.received) << r.transcript;
        EXPECT_EQ(+lines.at(1).qty_received, 0);
        EXPECT_EQ(+lines.at(2).qty_received, 0);
        const std::vector<porecp_row> records = co.narrow_rows();
        ASSERT_EQ(records.size(), 3u) << r.transcript;
        EXPECT_EQ(+records[0].qty_received, c.received);
        EXPECT_EQ(+records[0].foreign_cost, c.goods);
        EXPECT_EQ(+records[1].qty_received, 1);
        EXPECT_EQ(+records[1].foreign_cost, c.ipi);
        EXPECT_EQ(+records[1].local_cost, c.ipi);
        EXPECT_EQ(+records[2].qty_received, 1);
        EXPECT_EQ(+records[2].foreign_cost, c.icms);
        // The goods are worth their price less the ICMS they bring.
        EXPECT_DOUBLE_EQ(co.stock_of("P1").current_cost, (c.received * 100 - c.icms) / c.received);
    }
}

// ---------------------------------------------------------------- the note

std::string spool_text(const std::filesystem::path& root) {
    std::string all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().parent_path().filename() != "spool") continue;
        all += read_file(e.path());
    }
    return all;
}

TEST(GoodsReceipt, TheNoteListsTheLinesAndAReservationAloneIsAnError) {
    grn_company co;
    co.printed_order("000125", {{10, 0}});
    // Without POPRINTGRN no note is printed.
    poord_result r = co.receipt(header_script("000125") + row("4") + END, "none");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(spool_text(co.dir()), "");

    co.set_key("POPRINTGRN", "ALWAYS");
    r = co.receipt(header_script("000125") + row("3") + END, "note");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    std::string note = spool_text(co.dir());
    EXPECT_TRUE(has(note, "Goods received note Q00043")) << note;
    EXPECT_TRUE(has(note, "000125")) << note;
    EXPECT_FALSE(has(note, "no lines received")) << note;

    // A receipt left before any line: only its reservation, an error block.
    r = co.receipt(header_script("000125") + "F1\n" + END, "empty");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    note = spool_text(co.dir());
    EXPECT_TRUE(has(note, "Receipt Q00044")) << note;
    EXPECT_TRUE(has(note, "has no lines received")) << note;
    EXPECT_EQ(co.narrow_rows().size(), 2u);
}

// The note as the warehouse reads it from the narrow receipt table, which
// keeps the order but not its line: each line names its order line and
// the quantity ordered (two lines of one product each their own), every
// line within 80 columns, the company the goods came to at its head.
TEST(GoodsReceipt, TheNoteNamesEachOrderLineWithinItsPage) {
    grn_company co;
    co.set_key("POPRINTGRN", "ALWAYS");
    co.set_key("COMPADDR1", "Vestra Receiving Ltd");
    co.set_key("COMPADDR2", "Dock Road");
    co.printed_order("000125", {{10, 0}, {6, 0}});
    const poord_result r = co.receipt(header_script("000125") + row("3") + row("2") + END, "lines");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    ASSERT_FALSE(co.narrow_rows().empty());
    const std::string note = spool_text(co.dir());
    std::istringstream lines(note);
    std::vector<std::string> all, items, figures;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line << "\n" << note;
        all.push_back(line);
    }
    // An item's line, its descriptions where it has them, then its
    // figures.
    const std::regex figure_line("^ +[0-9]");
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].rfind("000125 ", 0) == 0) {
            items.push_back(all[i]);
            size_t next = i + 1;
            while (next < all.size() && !std::regex_search(all[next], figure_line)) ++next;
            figures.push_back(next < all.size() ? all[next] : std::string());
        }
    ASSERT_EQ(items.size(), 2u) << note;
    EXPECT_TRUE(std::regex_search(items[0], std::regex("^000125 +1 01 P1 "))) << note;
    EXPECT_TRUE(std::regex_search(items[1], std::regex("^000125 +2 01 P1 "))) << note;
    // Received, then ordered.
    EXPECT_TRUE(std::regex_search(figures[0], std::regex("^ +3 +10 "))) << note;
    EXPECT_TRUE(std::regex_search(figures[1], std::regex("^ +2 +6 "))) << note;
    const auto by_line = std::regex::ECMAScript | std::regex::multiline;
    EXPECT_TRUE(std::regex_search(note, std::regex("^Vestra Receiving Ltd\nDock Road\n", by_line))) << note;
}

// ---------------------------------------------------------------- back to back

TEST(GoodsReceipt, ACoveredBackToBackSalesOrderGoesToDespatch) {
    for (const std::string mode : {"I", "N"}) {
        SCOPED_TRACE(mode);
        grn_company co;
        co.set_key("OP_INSTAL", "YES");
        co.set_key("OPPOBACK", "YES");
        co.printed_order("000125", {{10, 0}});
        {
            ophead_row head{};
            field_set(head.order_number, "SO0001");
            head.status[0] = '4';
            head.hold[0] = ' ';
            const int h = dbi_open("op/ophead.m", 1, 0, 1);
            ASSERT_GE(h, 0);
            ASSERT_GE(dbi_write(h, &head, sizeof head, 0), 0);
            dbi_close(h, 0);
            opdet_row line{};
            std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", "SO0001", 1);
            line.ordered_qty = 10;
            line.allocated_qty = 10;
            const int d = dbi_open("op/opdet.m", 1, 0, 1);
            ASSERT_GE(d, 0);
            ASSERT_GE(dbi_write(d, &line, sizeof line, 0), 0);
            dbi_close(d, 0);
            char order_line[24];
            std::snprintf(order_line, sizeof order_line, "%-10.10s%4d", "SO0001", 1);
            ASSERT_GE(xref_write("op/", order_line, "000125"), 0);
            // The status of sales order headers is audited.
            char audited[51] = {};
            std::snprintf(audited, sizeof audited, "%-20.20s%-20.20s", "sop_order_header", "status");
            audited[41] = 'N';
            audited[43] = 'Y';
            audited[45] = 'N';
            const int a = dbi_open("op/opaudd.m", 1, 0, 1);
            ASSERT_GE(dbi_write(a, audited, sizeof audited, 0), 0);
            dbi_close(a, 0);
        }
        const poord_result r = co.receipt(header_script("000125") + row("10") + END, "b2b" + mode, {}, true,
                                          mode == "N" ? std::vector<std::string>{"N"} : std::vector<std::string>{});
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        const int h = dbi_open("op/ophead.m", 0, 0, 0);
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", "SO0001");
        ophead_row head{};
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &head, sizeof head), 0);
        dbi_close(h, 0);
        EXPECT_EQ(head.status[0], '5') << r.transcript;
        EXPECT_EQ(r.log, "despatch " + mode + " SO0001\n") << r.transcript;
        // The change of status is in the order's audit.
        const int a = dbi_open("op/opaud.m", 0, 0, 0);
        ASSERT_GE(a, 0);
        opaud_row audit{};
        char none[64] = "";
        ASSERT_GE(dbi_read(a, DBI_FIRST, none, 1, 0, &audit, sizeof audit), 0) << r.transcript;
        dbi_close(a, 0);
        EXPECT_EQ(text(audit.order_number, sizeof audit.order_number), "SO0001");
        EXPECT_EQ(text(audit.column_name, sizeof audit.column_name), "status");
        EXPECT_EQ(audit.audit_event[0], 'A');
        EXPECT_EQ(text(audit.character_value, sizeof audit.character_value), "5");
    }
}

// The sales order a back-to-back order was bought for is held and shown
// while the order's lines are received; when the order ends, a sales order
// waiting for goods whose lines are no longer back-ordered moves on.
TEST(GoodsReceipt, TheLinkedSalesOrderIsHeldShownAndMovedOnAtTheOrdersEnd) {
    struct link_case {
        const char* name;
        const char* linked;  // the sales order of the cross reference
        char line_state;     // of its line
        bool held;           // by another user
        const char* shown;   // on the transcript
        char status_after;
        double received;
    };
    const std::vector<link_case> cases = {
        {"moved_on", "SO0001", ' ', false, "sales_order = \"SO0001\"", '2', 4},
        {"back_ordered", "SO0001", 'B', false, "customer = \"C001\"", '3', 4},
        {"held", "SO0001", ' ', true, "POPUP back_to_back_locked (\"SO0001\")", '3', 0},
        {"missing", "SO0009", ' ', false, "POPUP back_to_back_missing (\"SO0009\")", '3', 0},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.set_key("OP_INSTAL", "YES");
        co.set_key("OPPOBACK", "YES");
        co.printed_order("000125", {{10, 0}});
        co.stock("P1", 0, 10);
        ophead_row head{};
        field_set(head.order_number, "SO0001");
        field_set(head.customer, "C001");
        field_set(head.cust_alpha, "CUSTONE");
        field_set(head.address1, "Customer One");
        head.status[0] = '3';
        head.hold[0] = ' ';
        common_test::put_row("op/ophead.m", head);
        opdet_row line{};
        std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", "SO0001", 1);
        line.line_state[0] = c.line_state;
        line.ordered_qty = 10;
        common_test::put_row("op/opdet.m", line);
        char order_line[24];
        std::snprintf(order_line, sizeof order_line, "%-10.10s%4d", c.linked, 1);
        ASSERT_GE(xref_write("op/", order_line, "000125"), 0);
        const int h = dbi_open("op/ophead.m", 1, 0, 1);
        if (c.held) {
            ASSERT_EQ(dbi_beginx(), 0);
            char key[16] = "SO0001    ";
            ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &head, sizeof head), 0);
        }
        const std::string script =
            header_script("000125") + (c.received > 0 ? row("4") + END : std::string("ENTER\nF1\nF1\n"));
        const poord_result r = co.receipt(script, c.name);
        if (c.held) {
            dbi_commitx();
            dbi_unlock(h, 0);
        }
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, c.shown)) << r.transcript;
        char key[16] = "SO0001    ";
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &head, sizeof head), 0);
        dbi_close(h, 0);
        EXPECT_EQ(head.status[0], c.status_after);
        EXPECT_EQ(+co.lines("000125").at(0).qty_received, c.received);
    }
}

TEST(GoodsReceipt, GoodsForABackToBackSalesLineAreAllocatedToIt) {
    grn_company co;
    co.set_key("OP_INSTAL", "YES");
    co.set_key("OPPOBACK", "YES");
    co.printed_order("000125", {{10, 0}});
    {
        const int h = FileOpen(8, 1);
        char key[40];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P1");
        stock_row stock{};
        ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &stock, sizeof stock), 0);
        stock.back_order_qty = 10;
        ASSERT_GE(ARewrite(h, &stock, sizeof stock, 0), 0);
        dbi_unlock(h, 0);
        ophead_row head{};
        field_set(head.order_number, "SO0001");
        head.status[0] = '4';
        head.hold[0] = ' ';
        const int o = dbi_open("op/ophead.m", 1, 0, 1);
        ASSERT_GE(dbi_write(o, &head, sizeof head, 0), 0);
        dbi_close(o, 0);
        opdet_row line{};
        std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", "SO0001", 1);
        line.ordered_qty = 10;
        line.line_state[0] = 'B';
        const int d = dbi_open("op/opdet.m", 1, 0, 1);
        ASSERT_GE(dbi_write(d, &line, sizeof line, 0), 0);
        dbi_close(d, 0);
        char order_line[24];
        std::snprintf(order_line, sizeof order_line, "%-10.10s%4d", "SO0001", 1);
        ASSERT_GE(xref_write("op/", order_line, "000125"), 0);
    }
    auto sales_line = [] {
        opdet_row line{};
        const int d = dbi_open("op/opdet.m", 0, 0, 0);
        char key[24];
        std::snprintf(key, sizeof key, "%-10.10s%4d", "SO0001", 1);
        dbi_read(d, DBI_EQUAL, key, 1, 0, &line, sizeof line);
        dbi_close(d, 0);
        return line;
    };
    auto allocated_in_queue = [] {
        double total = 0;
        const int h = dbi_open("st/stalloc.m", 0, 0, 0);
        stalloc_row row{};
        char key[64] = "";
        for (int s = h < 0 ? -1 : dbi_read(h, DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
             s = dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row))
            total += row.alloc_qty;
        if (h >= 0) dbi_close(h, 0);
        return total;
    };
    // Six of ten: the sales line has six of them, the product six allocated
    // and four on back order; the order stays linked.
    poord_result r = co.receipt(header_script("000125") + row("6") + END, "part", {}, true);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(+sales_line().allocated_qty, 6) << r.transcript;
    EXPECT_EQ(+co.stock_of("P1").allocated_qty, 6);
    EXPECT_EQ(+co.stock_of("P1").back_order_qty, 4);
    EXPECT_EQ(allocated_in_queue(), 6);
    EXPECT_NE(xref_read_other("op/", 2, "000125    "), nullptr);
    EXPECT_EQ(r.log, "");
    // The rest covers the sales line: the link goes, the order moves on.
    r = co.receipt(header_script("000125") + row("4") + END, "rest", {}, true);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(+sales_line().allocated_qty, 10);
    EXPECT_EQ(+co.stock_of("P1").allocated_qty, 10);
    EXPECT_EQ(+co.stock_of("P1").back_order_qty, 0);
    EXPECT_EQ(allocated_in_queue(), 10);
    EXPECT_EQ(xref_read_other("op/", 2, "000125    "), nullptr);
    EXPECT_EQ(r.log, "despatch I SO0001\n") << r.transcript;
}

// ---------------------------------------------------------------- numbers

TEST(GoodsReceipt, NumbersWrapSkipUsedOnesAndAreFreedOnLeaving) {
    grn_company co;
    co.set_key("POLASTREC", "99999");
    co.printed_order("000125", {{10, 0}});
    // F6 wraps to 00001; F1 on the header gives the number back.
    poord_result r = co.receipt("F6\nF9\nF1\nF1\n", "wrap");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "00001")) << r.transcript;
    EXPECT_EQ(co.key("POLASTREC"), "00001");
    EXPECT_TRUE(co.narrow_rows().empty());

    // With 00001 used, the series passes it.
    co.set_key("POLASTREC", "99999");
    r = co.receipt(header_script("000125") + row("1") + END, "first");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    co.set_key("POLASTREC", "99999");
    r = co.receipt("F6\nF9\nF1\nF1\n", "skip");
    EXPECT_EQ(co.key("POLASTREC"), "00002") << r.transcript;

    // A used number typed again is refused.
    r = co.receipt("=00001\nF9\nENTER\nF1\n", "used");
    EXPECT_TRUE(has(r.transcript, "POPUP already_used")) << r.transcript;
}

TEST(GoodsReceipt, UnderDeferredUpdatesAUsedNumberContinuesAfterItsLastLine) {
    grn_company co;
    co.install({"DA0651", "DA0526"});
    co.printed_order("000125", {{10, 0}, {10, 0}});
    co.stock("P1", 0, 20);
    poord_result r = co.receipt(header_script("000125") + row("2") + "F1\n" + END, "first");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    // The same number again: the header comes from its first record.
    r = co.receipt("=00042\nF9\n=000125\nF9\n" + row("") + row("3") + END, "again");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<porecp2_row> records = co.wide_rows();
    ASSERT_EQ(records.size(), 2u) << r.transcript;
    EXPECT_EQ(text(records[1].grn_key, 13), "Q00042000002");
    EXPECT_EQ(text(records[1].po_line_key, 15), "000125       2");
}

TEST(GoodsReceipt, AReceiptPastItsLastSequenceEndsWithNothingOfTheLine) {
    grn_company co;
    co.install({"DA0651", "DA0526"});
    co.printed_order("000125", {{10, 0}});
    {
        // The receipt already holds its last line sequence.
        porecp2_row last{};
        std::memset(&last, ' ', sizeof last);
        field_set(last.grn_key, "Q00042999999");
        field_set(last.po_line_key, "000125       1");
        field_set(last.supp_no, "S001");
        field_set(last.date_received, "15/01/24");
        field_set(last.pl_company, "pe");
        last.qty_received = last.local_cost = last.foreign_cost = last.unit_factor = 0;
        last.qty_returned = last.qty_negative = 0;
        const int h = dbi_open("po/porecp2.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        ASSERT_GE(dbi_write(h, &last, sizeof last, 0), 0);
        dbi_close(h, 0);
    }
    const poord_result r = co.receipt("=00042\nF9\n=000125\nF9\n" + row("4") + "ENTER\n", "full");
    EXPECT_NE(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP too_many_grn_lines")) << r.transcript;
    EXPECT_EQ(+co.lines("000125").at(0).qty_received, 0);
    EXPECT_EQ(+co.stock_of("P1").units, 0);
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 10);
    EXPECT_EQ(co.wide_rows().size(), 1u);
    // The receipt is not left held: its lock row is gone.
    const int h = dbi_open("po/porech.m", 0, 0, 0);
    char key[16] = "Q00042 ";
    EXPECT_LT(h < 0 ? MISSING : dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0), 0);
    if (h >= 0) dbi_close(h, 0);
}

// ---------------------------------------------------------------- orders

TEST(GoodsReceipt, OrdersAreCheckedAndABlankNumberWalksTheSupplier) {
    grn_company co;
    co.add_supplier("S002", "OTHER", "2 Mill Lane");
    co.add_order("000130", "S001", ' ');
    co.add_order("000131", "S001", 'C');
    co.add_order("000132", "S002", 'P');
    co.printed_order("000133", {});
    co.printed_order("000134", {});
    // The blank number: both printed orders without lines, then the end;
    // then three orders typed that cannot be received.
    const std::string tries = "=000130\nF9\nENTER\n=000131\nF9\nENTER\n=000132\nF9\nENTER\n";
    const poord_result r = co.receipt("F6\nF9\nENTER\n=S001\nF9\nENTER\n" + tries + "F1\nF1\n", "orders");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP not_printed")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP completed")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP wrong_supplier")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP no_more_orders")) << r.transcript;
}

// A supplier not on file is said and the cursor stands on the supplier
// again. The walk of a blank number then offers every printed order of
// the supplier with lines to receive, each once, in alpha order (one
// complete is passed over), and ends.
void walk_on(const std::string& backend) {
    const company_on_backend<grn_company> made(backend);
    grn_company& co = *made.co;
    co.printed_order("000133", {{10, 0}});
    co.printed_order("000134", {{4, 0}});
    co.add_order("000135", "S001", 'C');
    const poord_result r = co.receipt(
        "F6\nF9\nENTER\n=S999\nF9\nENTER\n=S001\nF9\nF1\nF9\nF1\nF9\nENTER\nF1\nF1\n", "walk", made.env);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string& t = r.transcript;
    const size_t missing = t.find("POPUP supplier_missing (\"S999\")");
    ASSERT_NE(missing, std::string::npos) << t;
    EXPECT_NE(t.find("READ receipt_details.supplier_no", missing), std::string::npos) << t;
    const size_t first = t.find("po_number = \"000133\"");
    const size_t second = t.find("po_number = \"000134\"");
    const size_t end = t.find("POPUP no_more_orders");
    ASSERT_NE(first, std::string::npos) << t;
    ASSERT_NE(second, std::string::npos) << t;
    ASSERT_NE(end, std::string::npos) << t;
    EXPECT_LT(first, second) << t;
    EXPECT_LT(second, end) << t;
    EXPECT_EQ(t.find("po_number = \"000133\"", second), std::string::npos) << "offered twice\n" << t;
    EXPECT_EQ(t.find("po_number = \"000135\""), std::string::npos) << "a complete order\n" << t;
    EXPECT_FALSE(has(t, "UNUSED")) << t;
}

TEST(GoodsReceipt, TheWalkReachesEveryOrderOnceAndAnUnknownSupplierIsSaid) {
    walk_on("native");
    if (std::getenv("VESTRA_PG")) walk_on("pg");
}

TEST(GoodsReceipt, ReceiveAllBooksEveryOutstandingLine) {
    grn_company co;
    co.printed_order("000125", {{10, 0}, {4, 1}});
    co.stock("P1", 1, 13);
    const poord_result r = co.receipt(header_script("000125", "F4") + "ENTER\n" + END, "all");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP order_allocated")) << r.transcript;
    const std::vector<podet_row> lines = co.lines("000125");
    EXPECT_EQ(+lines[0].qty_received, 10);
    EXPECT_EQ(+lines[1].qty_received, 4);
    EXPECT_EQ(lines[0].status[0], 'R');
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 0);
    EXPECT_EQ(+co.stock_of("P1").units, 14);
    EXPECT_EQ(co.narrow_rows().size(), 2u);
}

// ---------------------------------------------------------------- killed

// Runs a receipt whose second line waits for P2, held here with lock, and
// kills it there. In one transaction the line waits before its quantity is
// keyed; line by line it waits when its goods go into stock.
void killed_at_second_line(grn_company& co, bool line_by_line) {
    const int h = FileOpen(8, 1);
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P2");
    ASSERT_EQ(dbi_beginx(), 0);
    stock_row held{};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &held, sizeof held), 0);
    std::ofstream(co.dir() / "kill.txt") << header_script("000125") + row("4") + (line_by_line ? row("3") : "");
    for (int i = 0; i < 10; ++i) std::ofstream(co.dir() / "kill.txt", std::ios::app) << "ENTER\n";
    std::vector<std::string> env = co.environment();
    env.push_back("VESTRA_SCRIPT=" + (co.dir() / "kill.txt").string());
    env.push_back("VESTRA_TRANSCRIPT=" + (co.dir() / "kill.out").string());
    const pid_t pid = start_program({VESTRAP_BIN, "vstr_porecp"}, env, co.dir() / "kill.err");
    ASSERT_GT(pid, 0);
    // Killed once it told that P2 is held: it waits for it again then.
    for (int i = 0; i < 600 && !has(read_file(co.dir() / "kill.out"), "POPUP stock_locked"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(has(read_file(co.dir() / "kill.out"), "POPUP stock_locked")) << read_file(co.dir() / "kill.out");
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << read_file(co.dir() / "kill.out");
    dbi_commitx();
    dbi_unlock(h, 0);
}

// Without deferred updates each accepted line is saved whole at once (a
// receipt held open in one transaction would hold every other clerk's
// writes): the first line stays done, the second not at all, and the
// number stays taken by its reservation.
TEST(GoodsReceiptKilled, WithoutDeferredUpdatesEachSavedLineIsWhole) {
    grn_company co;
    co.add_order("000125", "S001", 'P');
    co.add_line("000125", 1, 10, 5, "20/01/24", 0, "P1");
    co.add_line("000125", 2, 10, 5, "20/01/24", 0, "P2");
    co.stock("P2", 0, 10);
    killed_at_second_line(co, false);
    EXPECT_EQ(+co.lines("000125").at(0).qty_received, 4);
    EXPECT_EQ(+co.stock_of("P1").units, 4);
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 6);
    EXPECT_EQ(co.layers().size(), 1u);
    EXPECT_EQ(+co.lines("000125").at(1).qty_received, 0);
    EXPECT_EQ(+co.stock_of("P2").units, 0);
    int lines = 0, reservations = 0;
    for (const porecp_row& record : co.narrow_rows()) {
        EXPECT_EQ(text(record.grn_number, 8), "Q00042");
        ++(text(record.supp_no, 10) == "dummy" ? reservations : lines);
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(reservations, 1);
}

TEST(GoodsReceiptKilled, LineByLineEachLineIsWholeAndTheReceiptContinues) {
    grn_company co;
    co.install({"DA0651", "DA0526"});
    co.add_order("000125", "S001", 'P');
    co.add_line("000125", 1, 10, 5, "20/01/24", 0, "P1");
    co.add_line("000125", 2, 10, 5, "20/01/24", 0, "P2");
    co.stock("P2", 0, 10);
    killed_at_second_line(co, true);
    // The first line is done whole, the second not at all.
    EXPECT_EQ(+co.lines("000125").at(0).qty_received, 4);
    EXPECT_EQ(+co.stock_of("P1").units, 4);
    EXPECT_EQ(co.layers().size(), 1u);
    EXPECT_EQ(co.wide_rows().size(), 1u);
    EXPECT_EQ(+co.lines("000125").at(1).qty_received, 0);

    // The receipt continued: the second line is received, the first not again.
    const poord_result r = co.receipt("=00042\nF9\n=000125\nF9\n" + row("") + row("3") + END, "continued");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(+co.lines("000125").at(0).qty_received, 4);
    EXPECT_EQ(+co.lines("000125").at(1).qty_received, 3);
    EXPECT_EQ(+co.stock_of("P1").units, 4);
    EXPECT_EQ(+co.stock_of("P2").units, 3);
    const std::vector<porecp2_row> records = co.wide_rows();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(text(records[1].grn_key, 13), "Q00042000002");
}

// ---------------------------------------------------------------- on-order update

TEST(GoodsReceipt, OnOrderUpdateSelectsExactlyTheProductWithAQuote) {
    grn_company co;
    co.stock("P'1", 0, 10);
    co.stock("P1", 0, 10);
    stock_row quoted = co.stock_of("P'1");
    EXPECT_EQ(porecp_onorder_update(quoted, -3, 0, -1, nullptr, nullptr), 0);
    EXPECT_EQ(+co.stock_of("P'1").on_order_qty, 7);
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 10);
    // A product without a stock record: the same answer as an unreadable row.
    stock_row missing = quoted;
    std::memcpy(missing.product, "NOSUCH' OR '1'='1   ", 20);
    EXPECT_EQ(porecp_onorder_update(missing, 5, 0, -1, nullptr, nullptr), -108);
    EXPECT_EQ(+co.stock_of("P1").on_order_qty, 10);
}

// ---------------------------------------------------------------- a failed stock update

// The database refuses the stock record's rewrite as the goods go into the
// queue: nothing of the line is kept, in one transaction as line by line.
TEST(GoodsReceipt, AFailedReceiptIntoStockKeepsNothingOfTheLine) {
    struct model_case {
        const char* name;
        std::vector<std::string> projects;
        std::string after;  // keys after the refused row
    };
    const std::vector<model_case> cases = {
        // The receipt's one transaction went with the line: a new receipt.
        {"one_transaction", {}, "ENTER\nENTER\nF1\n"},
        // The line's own transaction went: the row is asked again.
        {"line_by_line", {"DA0651", "DA0526"}, "ENTER\nENTER\nF1\nF1\nF1\n"},
    };
    for (const model_case& c : cases) {
        SCOPED_TRACE(c.name);
        grn_company co;
        co.install(c.projects);
        co.printed_order("000125", {{10, 0}});
        const char status_before = co.lines("000125").at(0).status[0];
        const std::string refused = co.refuse_stock_rewrites();
        ASSERT_EQ(refused, "");
        const poord_result r = co.receipt(header_script("000125") + row("6", "n") + c.after, c.name);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, "POPUP stock_update_failed")) << r.transcript;
        const podet_row line = co.lines("000125").at(0);
        EXPECT_EQ(+line.qty_received, 0);
        EXPECT_EQ(+line.qty_ordered, 10);
        EXPECT_EQ(line.status[0], status_before);
        EXPECT_EQ(+co.stock_of("P1").units, 0);
        EXPECT_EQ(+co.stock_of("P1").on_order_qty, 10);
        EXPECT_TRUE(co.layers().empty());
        EXPECT_TRUE(co.narrow_rows().empty());
        EXPECT_TRUE(co.wide_rows().empty());
    }
}

// ---------------------------------------------------------------- at once

TEST(GoodsReceipt, TwoReceiptsAtOnceTakeDifferentNumbers) {
    grn_company co;
    std::vector<pid_t> pids;
    const std::vector<std::string> env = co.environment();
    for (int i = 0; i < 2; ++i) {
        const std::string name = "once" + std::to_string(i);
        std::ofstream(co.dir() / (name + ".txt")) << "F6\nF9\nF1\nF1\n";
        std::vector<std::string> e = env;
        e.push_back("VESTRA_SCRIPT=" + (co.dir() / (name + ".txt")).string());
        e.push_back("VESTRA_TRANSCRIPT=" + (co.dir() / (name + ".out")).string());
        pids.push_back(start_program({VESTRAP_BIN, "vstr_porecp"}, e, co.dir() / (name + ".err")));
    }
    for (pid_t p : pids) {
        int status = 0;
        waitpid(p, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Each took its own number from the series.
    EXPECT_EQ(co.key("POLASTREC"), "00043");
    const std::string a = read_file(co.dir() / "once0.out"), b = read_file(co.dir() / "once1.out");
    EXPECT_NE(has(a, "\"00042\""), has(b, "\"00042\"")) << a << b;
}

}  // namespace

namespace {

// A completed line (received and invoiced) takes nothing more: the clerk who
// goes to it to send goods back is told why it is passed over, and the
// line and the stock stay as they were.
TEST(GoodsReceipt, ACompletedLineAskedForSaysWhyItIsPassedOver) {
    grn_company co;
    co.printed_order("000125", {{10, 10}, {10, 0}});
    co.stock("P1", 10, 10);
    {
        const int h = FileOpen(47, 1);
        char key[24];
        std::snprintf(key, sizeof key, "%-10.10s%4d", "000125", 1);
        podet_row line{};
        ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &line, sizeof line), 0);
        line.status[0] = 'C';
        ASSERT_GE(ARewrite(h, &line, sizeof line, 0), 0);
    }
    // F11 to line 1 from line 2, the reason answered, then line 2 left.
    const poord_result r = co.receipt(header_script("000125") + "F11\n=1\nF9\nENTER\nF1\n" + END, "completed");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP line_complete (\"1\")")) << r.transcript;
    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(+lines[0].qty_received, 10);
    EXPECT_EQ(lines[0].status[0], 'C');
    EXPECT_EQ(+co.stock_of("P1").units, 10);
    EXPECT_TRUE(co.narrow_rows().empty());
}

}  // namespace
