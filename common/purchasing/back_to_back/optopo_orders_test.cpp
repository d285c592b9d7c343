// Back-to-back purchase orders raised from order entry: one purchase
// order per qualifying line with its cross reference, the quantities on
// order, the exchange rate of the supplier's currency, and the lines and
// suppliers that get no order.
#include "common/purchasing/back_to_back/optopo_orders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/purchasing/back_to_back/b2b_common.h"
#include "common/purchasing/back_to_back/b2b_orders.h"
#include "common/purchasing/back_to_back/b2b_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/tax/ec_trade/ec_party.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/testing/second_company.h"
#include "records/testing/without_clerk.h"
#include "tables/currencies.h"
#include "tables/line_codes.h"
#include "tables/order_xref.h"
#include "tables/po_line_coding.h"

namespace {

using namespace b2b_test;

// Raises back-to-back purchase orders in a temporary company and checks what they leave in the
// tables. A test seeds suppliers, products, sales orders and system keys, calls the order-entry
// functions inside in_process, and reads the rows back afterwards. System keys and the active
// project list are shared by the tests and outlast them, so a test that switches on something
// special puts it back at its end. The number series starts from POLASTORD, which makes the
// expected order numbers predictable.
TempCompanyEnvironment* const company = temp_company();

// The purchase order number of the line's cross reference; "<none>"
// without one.
std::string xref_of(const char* order, int line) {
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, line);
    for (const opxref_row& r : rows_of<opxref_row>(XREFS))
        if (std::string(r.line_key, 14) == key) return text(field_text(r.po_number));
    return "<none>";
}

void put_xref(const char* order, int line, const char* po) {
    opxref_row r{};
    char key[32];
    // The key is the order number padded to 10 characters and the line right-aligned in 4: "SO800"
    // and 7 give "SO800", five blanks, three blanks and "7", 14 characters in all.
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, line);
    field_set(r.line_key, key);
    field_set(r.po_number, po);
    put_row(XREFS, r);
}

// Writes to the company open at the moment of the call. With 000123 as the last number used, the
// first order raised is 000124; a test that needs another start sets POLASTORD after this call.
void settings(const char* choice) {
    set_key("OPPOBACK", "YES");
    set_key("STSUPPSEL", choice);
    set_key("POLASTORD", "000123");
}

// Of the seven sales lines only 1, 2 and 6 qualify. The others each break one condition, so a
// count other than 3 shows that a condition was dropped or added.
TEST(OrderEntryB2b, EachQualifyingLineGetsAPurchaseOrderOfItsOwn) {
    clear_all();
    settings("P");
    put_supplier("SUPPA");
    // P1 starts with 1 on order, so that the check at the end shows the ordered quantity being
    // added to the old figure and not replacing it.
    put_product("P1", "SUPPA", "", 1);
    put_product("P2", "SUPPA");
    put_product("P3", "SUPPA");
    put_order("SO800", {{1, 'P', "P1", 2},
                        {2, 'P', "P2", 3},
                        {3, 'P', "P1", 1, "", 1},  // allocated already
                        {4, 'C', "dd", 0},
                        {5, 'P', "P2", 0},          // no quantity
                        {6, 'P', "P3", 4},
                        {7, 'P', "P3", 5}});        // raised before
    // Seeded before the run: a line that already has a purchase order number must be passed over
    // and must keep that number.
    put_xref("SO800", 7, "000099");
    int count = -1;
    const child_result r = in_process([&] {
        count = optopo_create_pos(sales_header("SO800"), "N");
        EXPECT_EQ(count, 3);
    });
    // Stops the test here on failure, as the checks below index into rows that a failed run would
    // not have written.
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(po_numbers(), (std::vector<std::string>{"000124", "000125", "000126"}));
    // The key holds the last number used, not the next free one: 123 and three orders make 126.
    EXPECT_EQ(key_value("POLASTORD"), "000126");
    for (const char* number : {"000124", "000125", "000126"}) EXPECT_EQ(po_lines_of(number).size(), 1u) << number;
    EXPECT_EQ(text(field_text(po_lines_of("000125")[0].product)), "P2");
    EXPECT_EQ(xref_of("SO800", 1), "000124");
    EXPECT_EQ(xref_of("SO800", 2), "000125");
    EXPECT_EQ(xref_of("SO800", 6), "000126");
    // Lines that never qualified have no cross reference row, unlike lines that qualified but
    // failed, which keep a blank one (see the next test).
    EXPECT_EQ(xref_of("SO800", 3), "<none>");
    EXPECT_EQ(xref_of("SO800", 5), "<none>");
    EXPECT_EQ(xref_of("SO800", 7), "000099");
    EXPECT_DOUBLE_EQ(on_order("P1"), 3);
    EXPECT_DOUBLE_EQ(on_order("P2"), 3);
    EXPECT_DOUBLE_EQ(on_order("P3"), 4);
    // The delivery address stays empty without OPPOADDR.
    EXPECT_EQ(rows_of<pohead_row>(PO_HEADS)[0].del_address_1[0], '\0');
}

// Each case lets a qualifying line fail for a different reason. The outcome must be the same: a
// count of 0, a popup naming the reason, no new header, and a cross reference row with a blank
// number.
TEST(OrderEntryB2b, LinesWithoutAnOrderKeepAnEmptyCrossReference) {
    struct row {
        const char* name;
        const char* choice;     // STSUPPSEL
        bool product;           // the stock record exists
        long cycle;             // numbers of the series (0: all)
        const char* popup;
    } cases[] = {
        {"no supplier chosen", "X", true, 0, "POPUP supplier_invalid"},
        {"stock record missing", "P", false, 0, "POPUP stock_error"},
        {"every number in use", "P", true, 2, "POPUP pop_numbers_used"},
    };
    for (const row& c : cases) {
        clear_all();
        settings(c.choice);
        // Overrides the start that settings() gave. With a cycle of 2 the series consists of
        // 000001 and 000002, and both are seeded as headers below, so the search for a free number
        // has to give up.
        set_key("POLASTORD", "000001");
        put_supplier("SUPPA");
        if (c.product) put_product("P1", "SUPPA");
        put_order("SO810", {{1, 'P', "P1", 2}});
        if (c.cycle) {
            pohead_row h{};
            for (const char* n : {"000001", "000002"}) {
                field_set(h.order_no, n);
                put_row(PO_HEADS, h);
            }
        }
        // Counted before the run because the last case seeds two headers itself; the check is that
        // the number does not change, not that it is 0.
        const size_t heads = rows_of<pohead_row>(PO_HEADS).size();
        // The scripted ENTER answers the popup that each case brings up.
        const child_result r = in_process(
            [&] {
                b2b_number_cycle_set(c.cycle);
                EXPECT_EQ(optopo_create_pos(sales_header("SO810"), "N"), 0) << c.name;
                // Back to the full series, or the cases and tests after this one would still draw
                // from a shortened one.
                b2b_number_cycle_set(0);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.name << r.transcript;
        EXPECT_EQ(rows_of<pohead_row>(PO_HEADS).size(), heads) << c.name;
        EXPECT_EQ(xref_of("SO810", 1), "") << c.name;
        // A search that finds every number taken must leave the last number as it was.
        if (c.cycle) {
            EXPECT_EQ(key_value("POLASTORD"), "000001") << c.name;
        }
    }
}

// Uses the supplier choice that fails in the test above, but with no clerk present. The message
// must then be found in the run log, and no popup may wait for a key that nobody presses.
TEST(OrderEntryB2b, ARunWithoutAClerkWritesItsMessagesToTheRunLog) {
    clear_all();
    settings("X");
    put_supplier("SUPPA");
    put_product("P1", "SUPPA");
    put_order("SO815", {{1, 'P', "P1", 2}});
    const child_result r = in_process([&] {
        // Lasts to the end of the lambda, so both the run and the reading of its log happen
        // without a clerk.
        const without_clerk nobody;
        EXPECT_EQ(optopo_create_pos(sales_header("SO815"), "N"), 0);
        EXPECT_NE(slurp(runlog_path()).find("W1P1"), std::string::npos);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
    EXPECT_EQ(xref_of("SO815", 1), "");
}

// The header rate is the number by which an amount in the supplier's currency is divided to give
// pounds. A rate stored with "*" is therefore inverted (1 / 1.25 = 0.8), while one stored with "/"
// is taken as it is. A stored 0 falls back to 1.
TEST(OrderEntryB2b, TheHeaderRateFollowsTheSuppliersCurrency) {
    set_key("BASECURR", "GBP");
    set_key("PLYEAR", "27");
    set_key("PLCURRTYPE", "YR");
    set_key("PLPERIOD", "01");
    struct row {
        const char* op;
        double stored;
        const char* rounding;  // EXCHROUND
        double expected;
    } cases[] = {
        {"*", 1.25, "YES", 0.8},
        {"/", 1.25, "YES", 1.25},
        {"*", 3, "YES", 0.333333},
        {"*", 3, "NO", 1.0 / 3},
        {"*", 0, "YES", 1},
    };
    for (const row& c : cases) {
        clear_table("ce/cencur.m");
        clear_table("ce/cerate.m");
        currency_rec def{};
        // The ten key characters go over the start of the record: base currency, year, currency
        // and rate type, matching the BASECURR, PLYEAR and PLCURRTYPE set above. Changing one of
        // those keys without this text leaves the rate unfound.
        std::memcpy(&def, "GBP27USDYR", 10);
        field_set(def.operator_, c.op);
        field_set(def.frequency, "Y");
        put_row("ce/cencur.m", def);
        cerate_row rate{};
        // Two fields of 10 characters fill 20 bytes, and the 21st takes the terminator.
        std::snprintf(reinterpret_cast<char*>(&rate), 21, "%-10.10s%-10.10s", "GBP27USDYR", "");
        rate.rate = c.stored;
        put_row("ce/cerate.m", rate);
        set_key("EXCHROUND", c.rounding);
        const child_result r = in_process([&] {
            pohead_row head{};
            pohead_x ext{};
            field_set(head.currency_code, "USD");
            optopo_po_currency(head, ext);
            // The tolerance is tight enough to tell 0.333333, rounded to six places, from an
            // unrounded third; the two differ by about 3e-7.
            EXPECT_NEAR(head.exchange_rate, c.expected, 1e-12) << c.op << " " << c.stored;
        });
        EXPECT_EQ(r.status, 0) << c.op << " " << c.stored;
    }
    // No rate at all: 1.
    clear_table("ce/cerate.m");
    clear_table("ce/cencur.m");
    const child_result r = in_process([&] {
        pohead_row head{};
        pohead_x ext{};
        field_set(head.currency_code, "USD");
        optopo_po_currency(head, ext);
        EXPECT_DOUBLE_EQ(head.exchange_rate, 1);
    });
    EXPECT_EQ(r.status, 0);
}

// Under rate records the new order keeps the record of today's rate in
// its extension the way every reader of a purchase order takes it up again
// (from the base currency into the order's): an amount in dollars comes
// back in pounds as the rate table says, whichever way the pair is defined.
TEST(OrderEntryB2b, TheStoredRateRecordConvertsAsThePurchaseOrderReadsIt) {
    set_key("BASECURR", "GBP");
    set_key("PLYEAR", "27");
    set_key("PLCURRTYPE", "YR");
    set_key("PLPERIOD", "01");
    // Switches on the rate records that this test is about; the list is emptied again at the end.
    set_projects({"DA0659"});
    // An amount of the second currency, op rate, gives the first.
    const struct {
        // All four cases describe the same rate. With GBP first, pounds come from dollars: 100 *
        // 0.8 or 100 / 1.25 is 80. With USD first, dollars come from pounds: 80 * 1.25 or 80 / 0.8
        // is 100.
        const char* definition;
        const char* op;
        double rate;
        double pounds_of_100_dollars;
    } cases[] = {
        {"GBP27USDYR", "*", 0.8, 80},
        {"GBP27USDYR", "/", 1.25, 80},
        {"USD27GBPYR", "*", 1.25, 80},
        {"USD27GBPYR", "/", 0.8, 80},
    };
    for (const auto& c : cases) {
        clear_table("ce/cencur.m");
        clear_table("ce/cencure.m");
        clear_table("ce/cerate.m");
        // The record of a currency itself shares the table with the pairs; its key has blanks
        // where a pair has its first currency, year and type.
        for (const char* code : {"     GBP  ", "     USD  "}) {
            currency_rec currency{};
            std::memcpy(&currency, code, 10);
            field_set(currency.operator_, "*");
            currency.decimals = 2;
            put_row("ce/cencur.m", currency);
        }
        currency_rec type{};
        // The rate type has a record in the same table too, with only the last two key characters
        // filled.
        std::memcpy(&type, "        YR", 10);
        field_set(type.frequency, "Y");
        put_row("ce/cencur.m", type);
        currency_rec def{};
        std::memcpy(&def, c.definition, 10);
        field_set(def.operator_, c.op);
        field_set(def.frequency, "Y");
        put_row("ce/cencur.m", def);
        // The pair's facts, which a conversion with given rates reads.
        cencure_row facts{};
        field_set(facts.cencur_key, c.definition);
        // Takes characters 0 to 2 and 5 to 7 of the definition, skipping the year: "GBP27USDYR"
        // gives "GBPUSD".
        std::snprintf(facts.currency_pair_key, sizeof facts.currency_pair_key, "%.3s%.3s", c.definition,
                      c.definition + 5);
        field_set(facts.sub_denomination, "N");
        field_set(facts.obsolete_indicator, "N");
        put_row("ce/cencure.m", facts);
        cerate_row rate{};
        std::snprintf(reinterpret_cast<char*>(&rate), 21, "%-10.10s%-10.10s", c.definition, "");
        rate.rate = c.rate;
        put_row("ce/cerate.m", rate);
        const child_result r = in_process([&] {
            pohead_row head{};
            pohead_x ext{};
            field_set(head.currency_code, "USD");
            optopo_po_currency(head, ext);
            // None of the rates in the table is 1, so a 1 here can only be the fallback. A failed
            // ASSERT leaves just the lambda; the cases that follow still run.
            ASSERT_NE(ext.exrate1, 1) << "no rate found";
            // The operators are copied into temporary strings to end them properly; the
            // temporaries live until the whole call has finished.
            ASSERT_EQ(curr_convert_with_rates("USD", "GBP", ext.exrate1, std::string(field_text(ext.exop1)).c_str(),
                                              ext.exrate2, std::string(field_text(ext.exop2)).c_str(), "", "", 0, 0),
                      0);
            // Picks up the record that the conversion just above left behind, so no other
            // conversion may come between the two.
            rate_record stored = curr_last_rate();
            // Checked in both directions, 100 dollars to 80 pounds and 80 pounds to 100 dollars,
            // because a swapped operator would give a plausible figure in one of them.
            EXPECT_NEAR(curr_apply_rate_inverse(100, &stored, 0), c.pounds_of_100_dollars, 1e-9)
                << c.definition << " " << c.op;
            EXPECT_NEAR(curr_apply_rate(c.pounds_of_100_dollars, &stored, 0), 100, 1e-9) << c.definition << " " << c.op;
        });
        EXPECT_EQ(r.status, 0) << c.definition << " " << c.op << r.transcript;
    }
    set_projects({});
}

// Both back-to-back runs take the supplier choice and the delivery address
// rule of the company open: a second company opened in the same program
// raises its orders under its own settings, and the first, opened again,
// under its own again.
TEST(OrderEntryB2b, TheSettingsAreOfTheCompanyOpen) {
    // Asks both runs for their settings, so that a value remembered from the previous company by
    // either of them shows up.
    const auto expect_settings = [](const char* choice, bool to_customer, const char* company) {
        EXPECT_EQ(optopo_config().supplier_choice, choice[0]) << company;
        EXPECT_EQ(optopo_config().deliver_to_customer, to_customer) << company;
        EXPECT_STREQ(b2b_settings_read().supplier_choice, choice) << company;
        EXPECT_EQ(b2b_settings_read().deliver_to_customer, to_customer) << company;
    };
    settings("P");
    set_key("OPPOADDR", "YES");
    // The keys are written first and the company opened afterwards, since opening is the moment
    // from which its settings must apply.
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    expect_settings("P", true, "t1");
    open_second_company("t2");
    settings("L");
    set_key("OPPOADDR", "NO");
    ASSERT_EQ(db_company_open("t2"), 0) << dbi_errmsg();
    expect_settings("L", false, "t2");
    // Nothing is written to t1 this time: its own keys still say "P" and "YES", and only the
    // reopening brings them back into force.
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    expect_settings("P", true, "t1");
    // t1 is open again here, so this resets the company that the other tests use.
    set_key("OPPOADDR", "NO");
}

// Only product lines count. SO820 has its 3 on a line of type C and gives 0, SO821 has 1 on its
// second product line and gives 1, and SO822, which was never seeded, gives 0.
TEST(OrderEntryB2b, AnOrderHasMovedOnWhenAProductLineIsAllocatedOrDespatched) {
    clear_all();
    put_order("SO820", {{1, 'P', "P1", 2}, {2, 'C', "dd", 0, "", 3}});
    put_order("SO821", {{1, 'P', "P1", 2}, {2, 'P', "P2", 2, "", 1}});
    const child_result r = in_process([&] {
        EXPECT_EQ(optopo_order_has_b2b("SO820"), 0);
        EXPECT_EQ(optopo_order_has_b2b("SO821"), 1);
        EXPECT_EQ(optopo_order_has_b2b("SO822"), 0);
    });
    EXPECT_EQ(r.status, 0);
}

TEST(OrderEntryB2b, TheSupplierOfAProductAndTheDeliveryAddress) {
    clear_all();
    settings("P");
    set_key("OPPOADDR", "YES");
    put_supplier("SUPPA");
    put_product("P1", "SUPPA");
    put_product("P9", "NOBODY");
    put_order("SO830", {{1, 'P', "P1", 2}});
    const child_result r = in_process([&] {
        // A row built in memory is enough: the lookups go by its preferred supplier and need no
        // stock record on file.
        stock_row s{};
        field_set(s.prefered_supplier, "SUPPA");
        EXPECT_TRUE(optopo_supplier_exists(&s));
        plsupp_row supplier{};
        EXPECT_TRUE(optopo_read_supplier(&s, &supplier));
        EXPECT_EQ(text(field_text(supplier.supplier)), "SUPPA");
        field_set(s.prefered_supplier, "NOBODY");
        EXPECT_FALSE(optopo_supplier_exists(&s));
        EXPECT_FALSE(optopo_supplier_exists(nullptr));
        // The "Y" passed here is what the mrp_flag check below finds in the new header.
        EXPECT_EQ(optopo_create_pos(sales_header("SO830"), "Y"), 1);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::vector<pohead_row> heads = rows_of<pohead_row>(PO_HEADS);
    // Guards the indexing of heads[0] below.
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(text(field_text(heads[0].del_address_1)), "Customer House");
    EXPECT_EQ(text(field_text(heads[0].del_address_2)), "High Street");
    EXPECT_EQ(text(field_text(heads[0].mrp_flag)), "Y");
    set_key("OPPOADDR", "NO");
}

TEST(OrderEntryB2b, TheSalesLinesProjectGoesOntoThePurchaseLine) {
    clear_all();
    settings("P");
    set_key("PR_INSTAL", "YES");
    set_projects({"DA0558"});
    put_supplier("SUPPA");
    put_product("P1", "SUPPA");
    put_order("SO850", {{1, 'P', "P1", 2}});
    opdetpr_row project{};
    field_set(project.line_key, line_key("SO850", 1));
    field_set(project.project, "PRJ-7");
    put_row("op/opdetpr.m", project);
    const child_result r = in_process([&] { EXPECT_EQ(optopo_create_pos(sales_header("SO850"), "N"), 1); });
    // Switched back before the results are checked, so that the next tests start without projects
    // whatever the outcome.
    set_projects({});
    set_key("PR_INSTAL", "NO");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The extension row is keyed by "O", the 14 characters of order number and line, eight blanks
    // and six zeros, 29 characters together.
    const ponlext_row row = read_back::row_of<ponlext_row>("po/ponlext.m", "O" + line_key("000124", 1) + std::string(8, ' ') + "000000");
    EXPECT_EQ(text(field_text(row.project_code)), "PRJ-7");
}

std::vector<std::string> ec_rows;  // numbers the EC writer was given, with the mode

// Notes the call and reports success. The notes go into a variable outside the function, because
// the writer's own result is only a status.
int ec_writer(const pohead_row& header, int mode) {
    ec_rows.push_back(text(field_text(header.order_no)) + "/" + std::to_string(mode));
    return 0;
}

TEST(OrderEntryB2b, ANewPurchaseOrderGetsItsEcRowThroughTheRegisteredWriter) {
    clear_all();
    settings("P");
    put_supplier("SUPPA");
    put_product("P1", "SUPPA");
    put_order("SO840", {{1, 'P', "P1", 2}});
    const child_result r = in_process([&] {
        ec_rows.clear();
        b2b_set_ec_po_header(ec_writer);
        EXPECT_EQ(optopo_create_pos(sales_header("SO840"), "N"), 1);
        // Taken off again at once, so that orders raised by other tests do not end up in ec_rows.
        b2b_set_ec_po_header(nullptr);
        // Both outcomes are checked: one call with mode 1 where EC trade is in use, and none at
        // all where it is not, even though a writer is registered.
        if (ec_trade_in_use()) {
            EXPECT_EQ(ec_rows, (std::vector<std::string>{"000124/1"}));
        } else {
            EXPECT_TRUE(ec_rows.empty());
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

}  // namespace
