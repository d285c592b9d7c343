// A product line entered through vestrap under the script driver: the row
// accepted, the product replaced by its successor, the details in their
// three phases, the line saved with its on-order quantity and coding.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_records/order_records.h"
#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "purchasing/order_entry/po_entry_test_support.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/back_to_back.h"
#include "tables/extensions_purchasing_stock.h"
#include "tables/nominal.h"
#include "tables/po_line_coding.h"
#include "tables/purchase_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {


bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

stock_row stock_of(const char* product) {
    stock_row row{};
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", product);
    const int h = FileOpen(STOCK_FILE, 1);
    if (h >= 0) dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    return row;
}

TEST(PoLineDetailsProgram, SupersededProductEnteredThroughTheDetails) {
    poord_company co;
    co.set_key("ST_INSTAL", "YES");
    co.set_key("NLCODESTR", "4");
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_stock("01", "P1", "");
    co.add_stock("01", "P2", "");
    co.add_order("000125", "S001");
    {
        // P1 is superseded by P2 (no date: at once).
        char key[40];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P1");
        const int h = FileOpen(STOCK_FILE, 1);
        stock_row p1{};
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &p1, sizeof p1), 0);
        stock_super_set(p1, "01P2");
        ASSERT_GE(dbi_rewrt(h, &p1, sizeof p1, 0), 0);
        const int n = dbi_open("nl/nlmast.m", 1, 0, 1);
        ASSERT_GE(n, 0);
        nlmast_row m{};
        field_set(m.nominal_code, "4000");
        m.direct_posting = 'Y';
        ASSERT_GE(dbi_write(n, &m, sizeof m, 0), 0);
        dbi_close(n, 0);
    }
    const poord_result r = co.run(
        "=000125\nF9\nF9\nF9\nF9\n"
        // the row: warehouse 01, product P1; its successor taken
        "=01\nENTER\n=P1\nF9\nF9\n"
        // the details: a quantity of 6
        "=6\nF9\n"
        // the price as it is, then the account
        "F9\nENTER\n=4000\nF9\n"
        // leave the lines, finish, leave the program
        "F1\nF9\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "Product 01P1 is superseded by 01P2")) << r.transcript;
    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(row_text(lines[0].product), "P2");
    EXPECT_DOUBLE_EQ(lines[0].tran_order_qty, 6);
    EXPECT_DOUBLE_EQ(lines[0].qty_ordered, 6);
    EXPECT_DOUBLE_EQ(stock_of("P2").on_order_qty, 6);
    EXPECT_DOUBLE_EQ(stock_of("P1").on_order_qty, 0);
    ponlcode_row code{};
    const int h = dbi_open("po/ponlcode.m", 0, 0, 0);
    ASSERT_GE(dbi_read(h, DBI_FIRST, nullptr, 1, 0, &code, sizeof code), 0) << r.transcript;
    dbi_close(h, 0);
    EXPECT_EQ(row_text(code.account), "4000");
}

// ---------------------------------------------------------------- on both back ends

// The lines below write rows: each runs on the native store and, where a
// server answers (VESTRA_PG), on PostgreSQL.
class PoLineDetailsRows : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "pg") {
            const char* pg = std::getenv("VESTRA_PG");
            if (!pg || !*pg) GTEST_SKIP() << "no PostgreSQL server (VESTRA_PG)";
        }
        const char* before = std::getenv("VESTRA_BACKEND");
        const std::string saved = before ? before : "";
        if (GetParam() == "pg") setenv("VESTRA_BACKEND", "pg", 1);
        co = std::make_unique<poord_company>();
        if (saved.empty())
            unsetenv("VESTRA_BACKEND");
        else
            setenv("VESTRA_BACKEND", saved.c_str(), 1);
        // Stock, the product P1, supplier S001, order 000125 and the
        // nominal account 4000 that its lines are coded to.
        co->set_key("ST_INSTAL", "YES");
        co->set_key("NLCODESTR", "4");
        co->add_supplier("S001", "ACME", "1 Mill Lane");
        co->add_stock("01", "P1", "");
        co->add_order("000125", "S001");
        const int n = dbi_open("nl/nlmast.m", 1, 0, 1);
        ASSERT_GE(n, 0);
        nlmast_row m{};
        field_set(m.nominal_code, "4000");
        m.direct_posting = 'Y';
        ASSERT_GE(dbi_write(n, &m, sizeof m, 0), 0);
        dbi_close(n, 0);
    }
    void TearDown() override { co.reset(); }

    poord_result run(const std::string& script, const std::string& name) const {
        std::vector<std::string> env;
        if (GetParam() == "pg") env.push_back("VESTRA_BACKEND=pg");
        return co->run(script, "", name + "_" + GetParam(), false, env);
    }

    // The coding rows of the company: key and account.
    std::vector<std::pair<std::string, std::string>> codings() const {
        std::vector<std::pair<std::string, std::string>> out;
        const int h = dbi_open("po/ponlcode.m", 0, 0, 0);
        ponlcode_row code{};
        for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &code, sizeof code) >= 0;
             mode = DBI_NEXT)
            out.emplace_back(std::string(code.coding_key, 29), row_text(code.account));
        if (h >= 0) dbi_close(h, 0);
        return out;
    }

    std::unique_ptr<poord_company> co;
};

// The order opened and its header screens accepted, up to the line list.
const std::string OPEN = "=000125\nF9\nF9\nF9\nF9\n";
// A new line of six P1 at a list price of 5, coded to 4000.
const std::string NEW_LINE = "=01\nENTER\n=P1\nF9\n=6\nF9\n=5\nF9\nENTER\n=4000\nF9\n";
// Leaving the lines, releasing the order, leaving the program.
const std::string LEAVE = "F1\nF9\nF1\n";

// A new line's coding is stored under the line's own key, so that the line
// opened again and amended finds its account without asking for it.
TEST_P(PoLineDetailsRows, ANewLinesCodingIsKeyedByTheLineAndFoundWhenAmended) {
    const poord_result first = run(OPEN + NEW_LINE + LEAVE, "coded");
    ASSERT_EQ(first.status, 0) << first.transcript << first.err;
    const std::string own = "O" + std::string("000125    ") + "   1" + std::string(8, ' ') + "000000";
    EXPECT_EQ(codings(), (std::vector<std::pair<std::string, std::string>>{{own, "4000"}})) << first.transcript;

    // The quantity amended to eight: the line's account is found and
    // kept, nothing is asked for it.
    const poord_result amended = run(OPEN + "F9\n=8\nF9\nF9\nF9\n" + LEAVE, "amended");
    ASSERT_EQ(amended.status, 0) << amended.transcript << amended.err;
    EXPECT_FALSE(has(amended.transcript, "POPUP enter_code")) << amended.transcript;
    EXPECT_TRUE(has(amended.transcript, "ponlacc = \"4000\"")) << amended.transcript;
    const std::vector<podet_row> lines = co->lines("000125");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].tran_order_qty, 8);
    EXPECT_EQ(codings(), (std::vector<std::pair<std::string, std::string>>{{own, "4000"}}));
}

// A negative list price is refused with the price module's message and
// read again; the line keeps the price typed after it.
TEST_P(PoLineDetailsRows, ANegativeListPriceIsRefused) {
    const poord_result r =
        run(OPEN + "=01\nENTER\n=P1\nF9\n=6\nF9\n=-12\nF9\nENTER\n=12\nF9\nENTER\n=4000\nF9\n" + LEAVE, "negative");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP list_price_invalid")) << r.transcript;
    const std::vector<podet_row> lines = co->lines("000125");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_DOUBLE_EQ(lines[0].list_cost_tran_u, 12);
    EXPECT_DOUBLE_EQ(lines[0].tran_exp_fcost, 12);
    EXPECT_DOUBLE_EQ(lines[0].discount, 0);
}

// An account refused as not on file is typed again in the account field:
// the price stays the price, the account the one typed next.
TEST_P(PoLineDetailsRows, ARefusedAccountIsTypedAgainInItsOwnField) {
    const poord_result r =
        run(OPEN + "=01\nENTER\n=P1\nF9\n=6\nF9\n=5\nF9\nENTER\n=ZZZZ\nF9\nENTER\n=4000\nF9\n" + LEAVE, "refused");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t refused = r.transcript.find("POPUP post_code_missing (\"ZZZZ\")");
    ASSERT_NE(refused, std::string::npos) << r.transcript;
    const size_t next_read = r.transcript.find("READ ", refused);
    ASSERT_NE(next_read, std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.substr(next_read, 25), "READ line_details.ponlacc") << r.transcript.substr(refused);
    const std::vector<podet_row> lines = co->lines("000125");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_DOUBLE_EQ(lines[0].tran_exp_fcost, 5);
    const std::string own = "O" + std::string("000125    ") + "   1" + std::string(8, ' ') + "000000";
    EXPECT_EQ(codings(), (std::vector<std::pair<std::string, std::string>>{{own, "4000"}})) << r.transcript;
}

// A line bought for a sales order: 'y' in update_ack passes its ship date
// to its link and marks the sales order's acknowledgement to go again.
TEST_P(PoLineDetailsRows, UpdateAckPassesTheShipDateToTheLinkedSalesOrder) {
    co->set_key("OP_INSTAL", "YES");
    co->set_key("OPPOBACK", "YES");
    co->set_key("OPFILESDD", "op/");
    const poord_result first = run(OPEN + NEW_LINE + LEAVE, "line");
    ASSERT_EQ(first.status, 0) << first.transcript << first.err;
    char po_key[16], sales_key[16];
    std::snprintf(po_key, sizeof po_key, "%-10.10s%4d", "000125", 1);
    std::snprintf(sales_key, sizeof sales_key, "%-10.10s%4d", "SO0001", 1);
    {
        // The line's ship date, the sales order and the link between them.
        const int d = FileOpen(PODET_FILE, 1);
        podet_row line{};
        char key[24];
        std::snprintf(key, sizeof key, "%s", po_key);
        ASSERT_GE(dbi_read(d, DBI_EQUAL, key, 1, 1, &line, sizeof line), 0);
        field_set(line.ship_date, "20/02/24");
        ASSERT_GE(dbi_rewrt(d, &line, sizeof line, 0), 0);
        ophead_row head{};
        field_set(head.order_number, "SO0001");
        head.status[0] = '4';
        head.acknowledgement[0] = 'N';
        const int h = dbi_open("op/ophead.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        ASSERT_GE(dbi_write(h, &head, sizeof head, 0), 0);
        dbi_close(h, 0);
        ASSERT_GE(b2b_link_write(sales_key, 1, sales_key, po_key, "20/01/24", "", "N"), 0);
    }
    // The links browsed on opening the order (F1 leaves the browse); the
    // line's fields walked to update_ack, 'y', then price and account.
    std::string fields;
    for (int i = 0; i < 9; ++i) fields += "ENTER\n";
    const poord_result r =
        run("=000125\nF9\nF1\nF9\nF9\nF9\nF9\n=6\n" + fields + "=y\nF9\nF9\nF9\n" + LEAVE, "ack");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    optopo_row link{};
    ASSERT_EQ(b2b_link_read_key(sales_key, 1, &link), -1);
    EXPECT_EQ(std::string(link.ship_date, 8), "20/02/24") << r.transcript;
    const int h = dbi_open("op/ophead.m", 0, 0, 0);
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", "SO0001");
    ophead_row head{};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &head, sizeof head), 0);
    dbi_close(h, 0);
    EXPECT_EQ(head.acknowledgement[0], 'y') << r.transcript;
}

// An order under contract K1, whose line for P1 has 95 of 100 ordered: ten
// more are refused with the five the line may still take, five pass and
// complete the contract line. The line amended later must keep its
// required date within the contract line's dates.
TEST_P(PoLineDetailsRows, AContractLineRefusesWhatItsLimitsDoNotAllow) {
    co->install({"DA0534"});
    {
        const int h = dbi_open("po/pohdct.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        char row[35] = {};
        std::memcpy(row, "000125    ", 10);
        std::memcpy(row + 12, "K1", 2);
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
        dbi_close(h, 0);
    }
    contract_test::put_header("K1", 0, 0);
    contract_test::put_line("K1", {1, 'P', "P1", 100, 5, 0, 95});
    const std::string key = contract_line_key("K1", nullptr, 1);
    // The line's terms as its entry keeps them.
    auto terms_row = [&](char complete, const char* end) {
        poschddc_row terms{};
        std::memcpy(terms.base_key, key.data(), CONTRACT_LINE_KEY);
        terms.complete = complete;
        terms.suspended = 'N';
        terms.line_start_date = 1;
        terms.line_end_date = static_cast<int32_t>(datchk(end));
        common_test::put_row("po/poschddc.m", terms);
    };
    terms_row('N', "31/12/69");
    const poord_result r =
        run(OPEN + "=01\nENTER\n=P1\nF9\nF9\n=10\nF9\nENTER\n=5\nF9\nENTER\n=4000\nF9\nENTER\n" + LEAVE, "contract");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "More than the line's quantity with its tolerance: at most 5")) << r.transcript;
    std::vector<podet_row> lines = co->lines("000125");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_DOUBLE_EQ(lines[0].qty_ordered, 5);
    contract_line line{};
    contract_line_terms terms{};
    ASSERT_TRUE(contract_line_read(FileOpen(POSCHEDD_FILE, 3), key.c_str(), &line, &terms));
    EXPECT_DOUBLE_EQ(line.quantity, 100) << r.transcript;

    // The contract line ends before the date the line is required: the
    // line amended is refused until its date lies within.
    terms_row('Y', "15/01/24");
    const poord_result amended =
        run(OPEN + "F9\n=5\nF9\nENTER\nENTER\nENTER\nENTER\n=14/01/24\nF9\nF9\n" + LEAVE, "contract_date");
    ASSERT_EQ(amended.status, 0) << amended.transcript << amended.err;
    EXPECT_TRUE(has(amended.transcript, "POPUP invalid_con_date (\"K1\", \"0001\"")) << amended.transcript;
    lines = co->lines("000125");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(row_text(lines[0].date_required), "14/01/24") << amended.transcript;
}

// A new line of an item the contract lists, required after the only
// contract line of it has ended: no line of the contract holds its date,
// and it is refused as one outside that line's dates rather than ordered
// unchecked and booked against nothing.
TEST_P(PoLineDetailsRows, ANewLineOutsideItsContractLinesDatesIsRefused) {
    co->install({"DA0534"});
    {
        const int h = dbi_open("po/pohdct.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        char row[35] = {};
        std::memcpy(row, "000125    ", 10);
        std::memcpy(row + 12, "K1", 2);
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
        dbi_close(h, 0);
    }
    contract_test::put_header("K1", 0, 0);
    contract_test::put_line("K1", {1, 'P', "P1", 100, 5, 0, 0});
    const std::string key = contract_line_key("K1", nullptr, 1);
    poschddc_row terms{};
    std::memcpy(terms.base_key, key.data(), CONTRACT_LINE_KEY);
    terms.complete = 'N';
    terms.suspended = 'N';
    terms.line_start_date = 1;
    terms.line_end_date = static_cast<int32_t>(datchk("15/01/24"));
    common_test::put_row("po/poschddc.m", terms);
    const poord_result r = run(OPEN + "=01\nENTER\n=P1\nF9\nF1\n=5\nF9\nENTER\nF1\n" + LEAVE, "outside");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t refused = r.transcript.find("POPUP invalid_con_date (\"K1\", \"0001\"");
    ASSERT_NE(refused, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("\"15/01/24\")", refused), std::string::npos) << r.transcript;
    EXPECT_TRUE(co->lines("000125").empty()) << r.transcript;
    contract_line line{};
    contract_line_terms kept{};
    ASSERT_TRUE(contract_line_read(FileOpen(POSCHEDD_FILE, 3), key.c_str(), &line, &kept));
    EXPECT_DOUBLE_EQ(line.quantity, 0) << r.transcript;
}

INSTANTIATE_TEST_SUITE_P(BackEnds, PoLineDetailsRows, ::testing::Values("native", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
