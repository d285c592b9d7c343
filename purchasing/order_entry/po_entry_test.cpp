// Purchase order entry run whole through the vestrap bundle under the
// script driver: numbering, the order held, statuses, the header screens
// and the finish, with the rows they leave read back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/orders/order_xref/order_xref.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "purchasing/order_entry/po_entry_test_support.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/brazil_taxes.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// From the number screen: a new order by F6 for supplier, the address
// entry and the extra header accepted, the lines' stand-in answered, the
// finish key, then F1 on the number.
std::string new_order(const std::string& supplier, const std::string& finish_key = "F9") {
    return "F6\nTAB\nTAB\n=" + supplier + "\nF9\n=2 Quay Road\nF9\nF9\nF1\n" + finish_key + "\nF1\n";
}

// An existing order opened and accepted as it is up to the finish key.
std::string amend_order(const std::string& number, const std::string& finish_key = "F9") {
    return "=" + number + "\nF9\nF9\nF9\nF9\nF1\n" + finish_key + "\nF1\n";
}

}  // namespace

TEST(PoEntry, NewOrderTakesTheNextFreeNumberAndIsWrittenWaiting) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_order("000124", "S001");
    const poord_result r = co.run(new_order("S001"));
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "HEADER \"Purchase order entry\" \"Z9/6.314.1.22\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "order_no = \"000125\"")) << r.transcript;
    // The number stands in the key's value padded with blanks to the 31
    // characters of a system key's value.
    EXPECT_EQ(co.key("POLASTORD"), "000125" + std::string(25, ' '));
    const auto h = co.order("000125");
    ASSERT_TRUE(h.has_value()) << r.transcript;
    EXPECT_EQ(h->status[0], ' ');
    EXPECT_EQ(h->hold[0], ' ');
    EXPECT_EQ(row_text(h->order_date), "15/01/24");
    EXPECT_EQ(row_text(h->required_date), "15/01/24");
    EXPECT_EQ(row_text(h->supplier_no), "S001");
    EXPECT_EQ(row_text(h->order_alpha), "ACME");
    EXPECT_EQ(std::string(h->order_no, 10), "000125    ");
    EXPECT_EQ(row_text(h->address_1), "2 Quay Road");
    EXPECT_EQ(row_text(h->currency_code), "");
    EXPECT_DOUBLE_EQ(h->exchange_rate, 1);
}

// ---------------------------------------------------------------- numbering

// A new order's number that is no code (a blank inside or in front, a
// semicolon) is refused with its message and asked again: no order is
// made of it. A number with a quote is a code like any other, and an
// order on file opens by its number whatever it holds.
TEST(PoEntryNumbering, ATypedNumberThatIsNoCodeIsRefused) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_order("A'1", "S001");
    co.add_order("B;1", "S001");
    const poord_result r = co.run("=12 3;X\nF9\nENTER\n= 123\nF9\nENTER\n=12;3\nF9\nENTER\n"
                                  "=B;1\nF9\nF9\nF9\nF9\nF1\nF9\n" + amend_order("A'1"));
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP order_no_invalid (\"12 3;X\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP order_no_invalid (\" 123\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP order_no_invalid (\"12;3\")")) << r.transcript;
    EXPECT_FALSE(co.order("12 3;X").has_value());
    EXPECT_FALSE(co.order(" 123").has_value());
    EXPECT_FALSE(co.order("12;3").has_value());
    EXPECT_FALSE(has(r.transcript, "POPUP order_no_invalid (\"B;1\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "order_no = \"B;1\"")) << r.transcript;
    EXPECT_TRUE(co.order("A'1").has_value());
}

TEST(PoEntryNumbering, SeriesWrapsPassesOrdersOnFileAndRefusesWithoutItsKey) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_order("000001", "S001");
    // After the last number the series starts again, passing 000001 on file.
    co.set_key("POLASTORD", "999999");
    poord_result r = co.run(new_order("S001"), "", "wrap");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(co.order("000002").has_value()) << r.transcript;
    EXPECT_EQ(std::string(rtrim(co.key("POLASTORD"))), "000002");

    // No key: "last_gone", nothing written, the number is asked again.
    co.drop_key("POLASTORD");
    r = co.run("F6\nENTER\nF1\n", "", "gone");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP last_gone")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM order_header")) << r.transcript;
}

TEST(PoEntryNumbering, HeldKeyAndHeldOrderAreRefusedWhileAnotherUserHasThem) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_order("000200", "S001");
    // This process holds the series key: each answer to "last_lock" tries
    // again (the script ends the run while the key is still held).
    ASSERT_EQ(dbi_beginx(), 0);
    const int sysdir = dbi_open("sysdir.m", 1, 0, 1);
    char key[16] = "POLASTORD";
    sysdir_rec row{};
    ASSERT_GE(dbi_read(sysdir, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0);
    poord_result r = co.run("F6\nENTER\n", "", "heldkey");
    EXPECT_NE(r.status, 0);
    const size_t first = r.transcript.find("POPUP last_lock");
    ASSERT_NE(first, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP last_lock", first + 1), std::string::npos) << r.transcript;
    dbi_abortx();
    dbi_close(sysdir, 0);
    EXPECT_EQ(std::string(rtrim(co.key("POLASTORD"))), "000123");

    // This process holds the order: "order_locked", and the number again.
    ASSERT_EQ(dbi_beginx(), 0);
    const int head = FileOpen(48, 1);
    char number[16] = "000200    ";
    pohead_row h{};
    ASSERT_GE(dbi_read(head, DBI_EQUAL, number, 1, 1, &h, sizeof h), 0);
    r = co.run("=000200\nF9\nENTER\nF1\n", "", "heldorder");
    dbi_abortx();
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP order_locked (\"000200\")")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "READ order_header")) << r.transcript;
}

TEST(PoEntryNumbering, TwoClerksTakingNumbersGetDifferentOnes) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    std::vector<int> pids;
    std::vector<std::filesystem::path> transcripts;
    for (int i = 0; i < 2; ++i) {
        const auto dir = co.dir();
        const auto script = dir / ("two" + std::to_string(i) + ".txt");
        transcripts.push_back(dir / ("two" + std::to_string(i) + ".out"));
        // Keys to spare: a clerk who finds the series held by the other
        // answers "last_lock" and tries again.
        std::ofstream(script) << "F6\nF1\nF1\nF1\nF1\nF1\n";
        std::vector<std::string> env = co.environment();
        env.push_back("VESTRA_SCRIPT=" + script.string());
        env.push_back("VESTRA_TRANSCRIPT=" + transcripts.back().string());
        pids.push_back(start_program({VESTRAP_BIN, "vstr_poord", "-", ""}, env, dir / ("two" + std::to_string(i) + ".err")));
    }
    for (int pid : pids) {
        int status = 0;
        ASSERT_GT(pid, 0);
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string a = read_file(transcripts[0]), b = read_file(transcripts[1]);
    const bool first = has(a, "order_no = \"000124\"") && has(b, "order_no = \"000125\"");
    const bool second = has(a, "order_no = \"000125\"") && has(b, "order_no = \"000124\"");
    EXPECT_TRUE(first || second) << a << b;
    EXPECT_EQ(std::string(rtrim(co.key("POLASTORD"))), "000125");
}

// ---------------------------------------------------------------- statuses

TEST(PoEntryStatus, DeletedAndCompletedOrdersAreRefusedAndASupervisorReopens) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_order("000301", "S001", '9');
    co.add_order("000302", "S001", 'C');
    const struct {
        const char* number;
        const char* mode;
        const char* popup;
    } refused[] = {{"000301", "", "order_deleted"}, {"000301", "S", "order_deleted"}, {"000302", "", "order_completed"}};
    for (const auto& c : refused) {
        const poord_result r = co.run("=" + std::string(c.number) + "\nF9\nENTER\nF1\n", c.mode, "refused");
        EXPECT_EQ(r.status, 0) << c.number << r.transcript;
        EXPECT_TRUE(has(r.transcript, "POPUP " + std::string(c.popup))) << c.number << c.mode << r.transcript;
        EXPECT_FALSE(has(r.transcript, "READ order_header")) << r.transcript;
    }
    EXPECT_EQ(co.order("000302")->status[0], 'C');

    // A supervisor leaving the question with F1 keeps the order complete.
    poord_result r = co.run("=000302\nF9\nF1\nF1\n", "S", "kept");
    EXPECT_TRUE(has(r.transcript, "| F9 Reopen the completed order")) << r.transcript;
    EXPECT_EQ(co.order("000302")->status[0], 'C');
    // F9 reopens it as printed, its status date blanked, and the header follows.
    r = co.run("=000302\nF9\nF9\nF1\nF1\n", "S", "reopen");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ order_header.order_date")) << r.transcript;
    const auto h = co.order("000302");
    EXPECT_EQ(h->status[0], 'P');
    EXPECT_EQ(row_text(h->status_date), "");
}

TEST(PoEntryStatus, CompletionKeyRingsTheBellOutsideSupervisorMode) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_order("000310", "S001", 'P');
    poord_result r = co.run("=000310\nF9\nF8\nF1\nF1\n", "", "bell");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "BELL")) << r.transcript;
    EXPECT_EQ(co.order("000310")->status[0], 'P');
    // In supervisor mode the key goes to the completion, which says it is
    // not available until it is built in.
    r = co.run("=000310\nF9\nF8\nENTER\nF1\nF1\n", "S", "complete");
    EXPECT_FALSE(has(r.transcript, "BELL")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "list_125890") || has(r.transcript, "F8 Complete")) << r.transcript;
}

// ---------------------------------------------------------------- finishing

TEST(PoEntryFinish, MaximumOrderValueHoldsAnOrderAboveIt) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.set_key("POMAXVAL", "1000");
    const struct {
        const char* number;
        double cost;
        bool held;
    } cases[] = {{"000401", 1000.00, false}, {"000402", 1000.01, true}};
    for (const auto& c : cases) {
        co.add_order(c.number, "S001");
        co.add_line(c.number, 1, 1, c.cost);
        const poord_result r = co.run(amend_order(c.number, c.held ? "ENTER" : "F9"), "", c.number);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(has(r.transcript, "POPUP too_big"), c.held) << c.number << r.transcript;
        EXPECT_EQ(co.order(c.number)->hold[0], c.held ? 'H' : ' ') << c.number;
    }
    // Without the key every order with a value is held.
    co.drop_key("POMAXVAL");
    co.add_order("000403", "S001");
    co.add_line("000403", 1, 1, 0.01);
    const poord_result r = co.run(amend_order("000403", "ENTER"), "", "nomax");
    EXPECT_TRUE(has(r.transcript, "POPUP too_big")) << r.transcript;
    EXPECT_EQ(co.order("000403")->hold[0], 'H');
}

namespace {

// The header's pages and total of order 000124 as the clerk opens it.
void header_counts_on(const std::string& backend) {
    const company_on_backend<poord_company> made(backend);
    poord_company& co = *made.co;
    const std::vector<std::string>& env = made.env;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.set_key("POMAXVAL", "100000");
    co.add_order("000124", "S001");
    for (int n = 1; n <= 8; ++n) co.add_line("000124", n, 10, 5);
    co.add_order("000125", "S001");
    for (int n = 1; n <= 9; ++n) co.add_line("000125", n, 1, 0.05);
    // F6 on the first line skips the page: the cursor stands on the new
    // line of page 2.
    const poord_result r = co.run("=000124\nF9\nF9\nF9\nF9\nF6\nF1\nF9\nF1\n", "", "pages", false, env);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string& t = r.transcript;
    const size_t lines = t.find("READ order_lines.warehouse");
    ASSERT_NE(lines, std::string::npos) << t;
    const std::string opened = t.substr(0, lines);
    EXPECT_TRUE(has(opened, "page_of = \" 1\"")) << opened;
    EXPECT_FALSE(has(opened, "page_of = \" 3\"")) << opened;
    EXPECT_TRUE(has(opened, "total_value = \"400.00\"")) << opened;
    EXPECT_FALSE(has(t, "total_value = \"0.45\"")) << t;
    const size_t second = t.find("page_no = \" 2\"", lines);
    ASSERT_NE(second, std::string::npos) << t;
    const size_t shown = t.find("page_of = ", second);
    ASSERT_NE(shown, std::string::npos) << t;
    EXPECT_EQ(t.substr(shown, 14), "page_of = \" 2\"") << t.substr(second, 200);
    // The number screen the clerk is back on holds no page count.
    const size_t back = t.rfind("READ order_number.order_no");
    const size_t form = t.rfind("FORM order_number", back);
    ASSERT_NE(form, std::string::npos) << t;
    const std::string number_screen = t.substr(form, back - form);
    EXPECT_TRUE(has(number_screen, "page_no = \"\"")) << number_screen;
    EXPECT_TRUE(has(number_screen, "page_of = \"\"")) << number_screen;
    EXPECT_EQ(co.order("000124")->hold[0], ' ') << "released at the finish";
}

}  // namespace

// The header's pages and total are the order's own: an order of eight
// lines worth 400.00 is one page of 400.00 whatever the order after it
// holds; the empty page begun after its eighth line counts as its second;
// back on the number screen no page count stands.
TEST(PoEntry, TheHeaderCountsAndTotalsTheOrdersOwnLines) {
    header_counts_on("native");
    if (std::getenv("VESTRA_PG")) header_counts_on("pg");
}

TEST(PoEntryFinish, BuyerAuthorityDecidesTheKeysOffered) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.set_key("POMAXVAL", "100000");
    co.set_key("POBUYAUTH", "YES");
    co.add_buyer("B1", 500);
    co.add_buyer("B2", 5000);
    const std::string may_print = "KEYS \"F1 Hold  F9 Release  F10 Release and print\"";
    const std::string may_not = "KEYS \"F1 Hold  F9 Release\"";
    const struct {
        const char* number;
        double cost;
        const char* buyer;
        const char* refusal;
    } cases[] = {
        {"000501", 500.00, "B1", ""},
        {"000502", 500.01, "B1", "order_limit_exceeded"},
        {"000503", 10, "", "buyer_not_set"},
    };
    for (const auto& c : cases) {
        co.add_order(c.number, "S001");
        co.set_order_buyer(c.number, c.buyer);
        co.add_line(c.number, 1, 1, c.cost);
        const bool refused = *c.refusal != '\0';
        const poord_result r = co.run(amend_order(c.number, refused ? "ENTER\nF9" : "F9"), "", c.number);
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (refused) {
            EXPECT_TRUE(has(r.transcript, "POPUP " + std::string(c.refusal))) << c.number << r.transcript;
            EXPECT_TRUE(has(r.transcript, may_not)) << c.number << r.transcript;
        } else {
            EXPECT_TRUE(has(r.transcript, may_print)) << c.number << r.transcript;
        }
        EXPECT_EQ(co.order(c.number)->hold[0], ' ') << c.number;
    }

    // AUTO: the buyer comes from the lines' products; two buyers give none.
    co.set_key("POBUYAUTH", "AUTO");
    co.add_stock("01", "P1", "B2");
    co.add_stock("01", "P2", "B1");
    co.add_order("000510", "S001");
    co.add_line("000510", 1, 1, 10, "20/01/24", 0, "P1");
    poord_result r = co.run(amend_order("000510"), "", "auto1");
    EXPECT_TRUE(has(r.transcript, may_print)) << r.transcript;
    EXPECT_EQ(row_text(co.order("000510")->buyer_id), "B2");
    co.add_order("000511", "S001");
    co.add_line("000511", 1, 1, 10, "20/01/24", 0, "P1");
    co.add_line("000511", 2, 1, 10, "20/01/24", 0, "P2");
    r = co.run(amend_order("000511", "ENTER\nF9"), "", "auto2");
    EXPECT_TRUE(has(r.transcript, "POPUP buyer_not_set")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, may_not)) << r.transcript;
    // A buyer from the lines who may not authorise.
    co.add_buyer("B3", 5000, false);
    co.add_stock("01", "P3", "B3");
    co.add_order("000512", "S001");
    co.add_line("000512", 1, 1, 10, "20/01/24", 0, "P3");
    r = co.run(amend_order("000512", "ENTER\nF9"), "", "auto3");
    EXPECT_TRUE(has(r.transcript, "POPUP buyer_invalid (\"B3\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, may_not)) << r.transcript;
}

TEST(PoEntryFinish, LeavingWithF1HoldsOnlyAnUnprintedOrder) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.set_key("POMAXVAL", "100000");
    co.add_order("000601", "S001", ' ');
    co.add_order("000602", "S001", 'P');
    co.run(amend_order("000601", "F1"), "", "a");
    co.run(amend_order("000602", "F1"), "", "b");
    EXPECT_EQ(co.order("000601")->hold[0], 'H');
    EXPECT_EQ(co.order("000602")->hold[0], ' ');
    // POPRINTPO NO: an order released at the finish is printed at once.
    co.set_key("POPRINTPO", "NO");
    co.run(amend_order("000601", "F9"), "", "c");
    EXPECT_EQ(co.order("000601")->hold[0], ' ');
    EXPECT_EQ(co.order("000601")->status[0], 'P');
}

// ---------------------------------------------------------------- the header

TEST(PoEntryHeader, SupplierOfAnOrderWithGoodsReceivedCannotChange) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_supplier("S002", "OTHER", "2 Quay Road");
    co.add_order("000701", "S001");
    co.add_line("000701", 1, 5, 10, "20/01/24", 2);
    const poord_result r = co.run("=000701\nF9\nTAB\nTAB\n=S002\nF9\nENTER\nF1\nF1\n", "", "recv");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP cant_change_supplier")) << r.transcript;
    // The old supplier and alpha are back on the form and on file.
    EXPECT_TRUE(has(r.transcript, "supplier_no = \"S001\"")) << r.transcript;
    EXPECT_EQ(row_text(co.order("000701")->supplier_no), "S001");
    EXPECT_EQ(row_text(co.order("000701")->order_alpha), "ALPHA");
}

// A blank supplier is asked for as such; with planning a new order's MRP
// and firm-planned flags start at N, so that the header is accepted as
// the clerk fills it.
TEST(PoEntryHeader, ABlankSupplierIsAskedForAndPlanningFlagsStartAtN) {
    for (const std::string backend : {"native", "pg"}) {
        if (backend == "pg" && !std::getenv("VESTRA_PG")) continue;
        SCOPED_TRACE(backend);
        const company_on_backend<poord_company> made(backend);
        poord_company& co = *made.co;
        co.add_supplier("S001", "ACME", "1 Mill Lane");
        poord_result r = co.run("F6\nF9\nENTER\nF1\nF1\n", "", "blank", false, made.env);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "POPUP supplier_blank")) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "POPUP no_supp")) << r.transcript;
        co.set_key("MR_INSTAL", "YES");
        r = co.run(new_order("S001"), "", "planning", false, made.env);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "mrp_flag = \"N\"")) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "POPUP invalid_mrp_flag")) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "POPUP firm_planned_invalid")) << r.transcript;
        // The refused first order used 000124 up.
        const auto h = co.order("000125");
        ASSERT_TRUE(h.has_value()) << r.transcript;
        EXPECT_EQ(h->mrp_flag[0], 'N');
        EXPECT_EQ(h->mrp_firm_planned[0], 'N');
    }
}

TEST(PoEntryHeader, SupplierCurrencyGivesTheRateAndNoCurrencyTheBase) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_supplier("U001", "YANKEE", "5 Main Street", "USD");
    // A rate of 1.25 with the operator '*' gives an order rate of 0.8.
    poord_result r = co.run(new_order("U001"), "", "usd");
    EXPECT_EQ(r.status, 0) << r.transcript;
    auto h = co.order("000124");
    ASSERT_TRUE(h.has_value()) << r.transcript;
    EXPECT_EQ(row_text(h->currency_code), "USD");
    EXPECT_DOUBLE_EQ(h->exchange_rate, 0.8);
    EXPECT_TRUE(has(r.transcript, "rate = \"0.8000\"")) << r.transcript;
    // Back to a supplier without a currency: base currency, rate 1.
    r = co.run("=000124\nF9\nTAB\nTAB\n=S001\nF9\nF9\nF9\nF1\nF9\nF1\n", "", "base");
    EXPECT_EQ(r.status, 0) << r.transcript;
    h = co.order("000124");
    EXPECT_EQ(row_text(h->currency_code), "");
    EXPECT_DOUBLE_EQ(h->exchange_rate, 1);
    // An amended order moved to the dollar supplier: its lines follow into
    // the new currency (cost 10 in pounds is 8 dollars).
    co.add_order("000900", "S001");
    co.add_line("000900", 1, 2, 10);
    r = co.run("=000900\nF9\nTAB\nTAB\n=U001\nF9\nF9\nF9\nF1\nF9\nF1\n", "", "move");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(row_text(co.order("000900")->currency_code), "USD");
    ASSERT_EQ(co.lines("000900").size(), 1u);
    EXPECT_DOUBLE_EQ(co.lines("000900")[0].tran_exp_fcost, 8);
    EXPECT_DOUBLE_EQ(co.lines("000900")[0].tran_exp_cost, 10);
    // A currency without a rate keeps the clerk on the supplier.
    co.add_supplier("J001", "NIPPON", "Tokyo", "JPY");
    r = co.run("F6\nTAB\nTAB\n=J001\nF9\nENTER\nF1\nF1\n", "", "norate");
    EXPECT_TRUE(has(r.transcript, "POPUP rate_missing")) << r.transcript;
    EXPECT_FALSE(co.order("000125").has_value());
}

TEST(PoEntryHeader, ChangedRequiredDateGoesToTheLinesAsTheKeySays) {
    const struct {
        const char* mode;
        const char* answer;
        const char* line1;
        const char* line2;
    } cases[] = {
        {"MATCH", "F9", "22/01/24", "25/01/24"},
        {"GLOBAL", "F9", "22/01/24", "22/01/24"},
        {"GLOBAL", "F1", "20/01/24", "25/01/24"},
        {"", "", "20/01/24", "25/01/24"},
    };
    for (const auto& c : cases) {
        poord_company co;
        co.add_supplier("S001", "ACME", "1 Mill Lane");
        co.set_key("POCHNGREQD", c.mode);
        co.add_order("000801", "S001", ' ', ' ', "20/01/24");
        co.add_line("000801", 1, 1, 1, "20/01/24");
        co.add_line("000801", 2, 1, 1, "25/01/24");
        const std::string answer = *c.answer ? std::string(c.answer) + "\n" : "";
        const poord_result r = co.run("=000801\nF9\nTAB\n=22/01/24\nF9\n" + answer + "F9\nF9\nF1\nF9\nF1\n", "", "date");
        EXPECT_EQ(r.status, 0) << c.mode << r.transcript;
        const auto lines = co.lines("000801");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(row_text(lines[0].date_required), c.line1) << c.mode << c.answer;
        EXPECT_EQ(row_text(lines[1].date_required), c.line2) << c.mode << c.answer;
        EXPECT_EQ(row_text(co.order("000801")->required_date), "22/01/24");
    }
}

// ---------------------------------------------------------------- start-up

TEST(PoEntryStart, SettingConflictsEndTheRunBeforeAnyScreen) {
    const struct {
        const char* stock;
        const char* multi;
        const char* conv;
        const char* popup;
    } cases[] = {
        {"YES", "BUY", "YES", "STPRODCONV_incomp"},
        {"NO", "MULTIPLE", "YES", "STPRODCONV_incomp"},
        {"YES", "MULTIPLE", "YES", ""},
    };
    for (const auto& c : cases) {
        poord_company co;
        co.set_key("ST_INSTAL", c.stock);
        co.set_key("POMULTUNIT", c.multi);
        co.set_key("STPRODCONV", c.conv);
        const poord_result r = co.run(*c.popup ? "ENTER\n" : "F1\n", "", "conflict");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        if (*c.popup) {
            EXPECT_TRUE(has(r.transcript, "POPUP " + std::string(c.popup))) << c.stock << c.multi << r.transcript;
            EXPECT_FALSE(has(r.transcript, "FORM order_number")) << r.transcript;
        } else {
            EXPECT_TRUE(has(r.transcript, "FORM order_number")) << r.transcript;
        }
    }
}

// ---------------------------------------------------------------- later work behind its hooks

TEST(PoEntryHooks, ReleaseAndPrintHandsTheOrderToThePrint) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.set_key("POMAXVAL", "100000");
    // The doubles' line entry reads no key: the finish follows the header.
    const poord_result r = co.run("F6\nTAB\nTAB\n=S001\nF9\n=2 Quay Road\nF9\nF9\nF10\nF1\n", "", "print", true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.log, "lines 000124 written 0")) << r.log;
    EXPECT_TRUE(has(r.log, "print 000124")) << r.log;
    EXPECT_EQ(co.order("000124")->hold[0], ' ');
    EXPECT_EQ(co.lines("000124").size(), 1u);
    // The real bundle prints the order (F9 on the print's screen) and marks it.
    const poord_result real = co.run(amend_order("000124", "F10\nF9"), "", "realprint");
    EXPECT_EQ(real.status, 0) << real.transcript << real.err;
    EXPECT_EQ(co.order("000124")->status[0], 'P') << real.transcript;
}

TEST(PoEntryHooks, HeaderKeysOfAnExistingOrderGoToTheirSteps) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_order("000130", "S001", 'P');
    poord_result r = co.run("=000130\nF9\nF5\nF10\nF1\nF1\n", "", "keys", true);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.log, "key 5 000130\nkey 10 000130\n");
    r = co.run("=000130\nF9\nF8\nF1\nF1\n", "S", "keys8", true);
    EXPECT_EQ(r.log, "key 8 000130\n");
    // A new order has nothing to delete or print: the keys do nothing.
    r = co.run("F6\nF5\nF10\nF1\nF1\n", "", "newkeys", true);
    EXPECT_EQ(r.log, "");
    // The real bundle's deletion asks for its confirmation; refused, the
    // order stays as it was.
    r = co.run("=000130\nF9\nF5\nF1\nF1\nF1\n", "", "real");
    EXPECT_TRUE(has(r.transcript, "CONFIRM")) << r.transcript;
    EXPECT_TRUE(co.order("000130").has_value());
    EXPECT_EQ(co.order("000130")->status[0], 'P');
}

TEST(PoEntryHooks, FatalStockErrorKeepsNothingOfTheOpenTransactionAndFails) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_order("000140", "S001");
    const poord_result r =
        co.run("=000140\nF9\nF9\nF9\nF9\nENTER\n", "", "fatal", true, {"POORD_LINE_FATAL=1"});
    EXPECT_NE(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP syserr_st (\"-99\")")) << r.transcript;
    EXPECT_TRUE(has(r.log, "lines 000140 written 0")) << r.log;
    // The line written in the order's transaction is gone; the header is
    // free for the next clerk.
    EXPECT_TRUE(co.lines("000140").empty());
    const poord_result next = co.run("=000140\nF9\nF1\nF1\n", "", "after");
    EXPECT_FALSE(has(next.transcript, "order_locked")) << next.transcript;
}

TEST(PoEntryNumbering, EmptyNumberWalksTheOrdersAndStartsAgainAfterTheLast) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_order("000200", "S001");
    co.add_order("000300", "S001");
    // Each F9 on an empty number shows the next order; after the last the
    // number stays empty and the walk starts again.
    const poord_result r = co.run("F9\n=\nF9\n=\nF9\n=\nF9\nF9\nF1\nF1\n", "", "walk");
    EXPECT_EQ(r.status, 0) << r.transcript;
    std::vector<std::string> shown;
    for (size_t at = r.transcript.find("READ order_number.order_no = \""); at != std::string::npos;
         at = r.transcript.find("READ order_number.order_no = \"", at + 1)) {
        const size_t start = at + std::strlen("READ order_number.order_no = \"");
        shown.push_back(r.transcript.substr(start, r.transcript.find('"', start) - start));
    }
    ASSERT_GE(shown.size(), 5u) << r.transcript;
    EXPECT_EQ(shown[1], "000200");
    EXPECT_EQ(shown[2], "000300");
    EXPECT_EQ(shown[3], "");
    EXPECT_EQ(shown[4], "000200");
    // F9 on the number shown opens that order.
    EXPECT_TRUE(has(r.transcript, "READ order_header.order_date = \"10/01/24\"")) << r.transcript;
}

// ---------------------------------------------------------------- switched paths

TEST(PoEntrySwitches, CommitmentsNeedTheirKeysAndRefuseOrdersWithoutRequisitions) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.install({"DA0585"});
    // Commitments without either key: the run ends before any screen.
    poord_result r = co.run("ENTER\n", "", "keys");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP inv_sys_key")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM order_number")) << r.transcript;

    // Commitments by nominal code, orders only from requisitions: no F6,
    // and a new number is refused.
    co.install({"DA0269"});
    co.set_key("NL_INSTAL", "YES");
    co.set_key("POCOMMST", "NLCODE");
    co.add_order("000150", "S001");
    r = co.run("=000777\nF9\nENTER\n=000150\nF9\nF1\nF1\n", "", "noreq");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "KEYS \"F1 Exit  F2 Browse  F9 Accept\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP new_po_not_allowed")) << r.transcript;
    EXPECT_FALSE(co.order("000777").has_value());
    EXPECT_TRUE(has(r.transcript, "READ order_header.order_date")) << r.transcript;
    // PONOREQ ALLOW lets new orders in.
    co.set_key("PONOREQ", "ALLOW");
    r = co.run("=000777\nF9\nF1\nF1\n", "", "allow");
    EXPECT_FALSE(has(r.transcript, "new_po_not_allowed")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "F6 Next number")) << r.transcript;
}

TEST(PoEntrySwitches, SupplierAuthorityRefusesASupplierTheUserMayNotOrderFrom) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_supplier("S002", "OTHER", "2 Quay Road");
    co.install({"DA0555"});
    poord_result r = co.run("F6\nTAB\nTAB\n=S002\nF9\nENTER\nF1\nF1\n", "", "refused", true);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP supp_not_auth (\"S002\")")) << r.transcript;
    EXPECT_FALSE(co.order("000124").has_value());
    // The refused order's number was taken: the next one serves.
    co.set_key("POMAXVAL", "100000");
    r = co.run(new_order("S001"), "", "allowed", true);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(co.order("000125").has_value()) << r.transcript;
}

// The bundle asks the suppliers' authorisation under DA0555: a supplier
// awaiting it is refused and one that is not is taken. Under DA0534 the
// F6 the key line offers reads the order's contract and refuses one that is
// not on file.
TEST(PoEntrySwitches, SwitchedPathsTakeTheBundlesServiceOrSaySo) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_supplier("S002", "OTHER", "2 Quay Road");
    co.await_authorisation("S002");
    co.install({"DA0555"});
    poord_result r = co.run("F6\nTAB\nTAB\n=S002\nF9\nENTER\nF1\nF1\n", "", "awaiting authorisation");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP supp_not_auth (\"S002\")")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "supp_auth_not_available")) << r.transcript;
    EXPECT_FALSE(co.order("000124").has_value());
    r = co.run(new_order("S001"), "", "authorised");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(co.order("000125").has_value()) << r.transcript;

    co.install({"DA0534"});
    r = co.run("F6\nTAB\nTAB\n=S001\nF9\nF6\n=NOSUCH\nF9\nENTER\nF1\nF1\nF1\nF1\n", "", "no contracts");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "KEYS \"F6 Contract")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ order_header.contract")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_contract (\"NOSUCH\")")) << r.transcript;
}

TEST(PoEntrySwitches, OrderRaisedForASalesOrderWarnsAndTakesNoLines) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.set_key("OPPOBACK", "YES");
    co.set_key("POMAXVAL", "100000");
    co.add_order("000160", "S001");
    const std::string op_dir(rtrim(co.key("OPFILESDD")));
    ASSERT_EQ(xref_write(op_dir.c_str(), "SO0001    0001", "000160"), 0);
    const poord_result r = co.run("=000160\nF9\nENTER\nF9\nF9\nF9\nF9\nF1\n", "", "b2b", true);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "| Sales order SO0001")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "| Press Enter to go on") || has(r.transcript, "| Press ")) << r.transcript;
    // Its lines are the sales order's: line entry is not offered.
    EXPECT_FALSE(has(r.log, "lines")) << r.log;
    EXPECT_EQ(co.order("000160")->hold[0], ' ');
}

TEST(PoEntrySwitches, LegalPapersKeepARowBesideEachHeaderWithItsFiscalFields) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.set_key("LEGALPAPER", "INVOICE");
    co.set_key("LPLOCSTATE", "SP");
    co.set_key("POMAXVAL", "100000");
    cestate_row state{};
    field_set(state.statcode, "SP");
    field_set(state.state_name, "Sao Paulo");
    currency_test::write_row("pe", "cestate.m", &state, sizeof state);
    {
        const std::string path = db_company_dir("pe") + std::string(rtrim(co.key("SLFILESDD"))) + "/cetaxop.m";
        const int h = dbi_open(path.c_str(), 1, 0, 1);
        ASSERT_GE(h, 0) << path;
        cetaxop_row op{};
        field_set(op.tax_op_code, "101");
        field_set(op.description, "Purchase");
        ASSERT_EQ(dbi_write(h, &op, sizeof op, 0), 0);
        dbi_close(h, 0);
    }
    co.add_order("000170", "S001");
    // A new order: the fiscal fields after the memos; a transit digit that
    // does not suit goods coming from the local state is refused.
    // Past the nominal company, the three codes, the price list and the memos.
    const std::string fiscal = "TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=SP\nTAB\n=Y\nTAB\n=101\nTAB\n=101\nTAB\n=2\nF9\n"
                               "ENTER\n=1\nF9\n";
    poord_result r = co.run("F6\nTAB\nTAB\n=S001\nF9\nF9\n" + fiscal + "F1\nF9\nF1\n", "", "new");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_transit_code")) << r.transcript;
    // An order on file without its row gets an empty one when opened.
    r = co.run("=000170\nF9\nF1\nF1\n", "", "old");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const int h = FileOpen(95, 1);
    ASSERT_GE(h, 0) << FileName(95);
    for (const char* number : {"000124", "000170"}) {
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", number);
        poheadl_row row{};
        ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0) << number;
        if (std::string(number) == "000124") {
            EXPECT_EQ(row_text(row.del_state), "SP");
            EXPECT_EQ(row_text(row.icms_tax_op), "101");
            EXPECT_EQ(row_text(row.transit_code), "1");
        } else {
            EXPECT_EQ(row_text(row.del_state), "");
        }
    }
}
