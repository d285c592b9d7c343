// What was ordered against a contract line, under the scripted screen
// driver on both back ends: the order lines of a contract line with their
// date range, the receipts and invoices of an order line (never its
// ordered entry) and the search by a reference that holds a quote.
#include "common/purchasing/contracts/contract_browses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/stock/po_variance/po_variance.h"
#include "platform/base/dates.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_scripted.h"
#include "records/access/record_access.h"
#include "records/testing/backend_company.h"
#include "tables/po_variance.h"
#include "tables/purchase_invoices.h"
#include "tables/purchase_orders.h"

namespace {

using namespace contract_test;

constexpr int PODET = 47;
constexpr int POINVH = 50;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void put(int file, const void* row, int size) {
    const int h = FileOpen(file, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    ASSERT_GE(dbi_write(h, row, size, 0), 0) << dbi_errmsg();
}

void order_line(const char* order, int line, double ordered, double received, const char* date) {
    podet_row l{};
    std::snprintf(l.order_no, sizeof l.order_no + 1, "%-10.10s", order);
    char n[5];
    std::snprintf(n, sizeof n, "%4d", line);
    std::memcpy(l.order_line_no, n, 4);
    l.line_type[0] = 'P';
    field_set(l.date_required, date);
    field_set(l.status, "P");
    l.trans_unit_dp[0] = '0';
    l.tran_order_qty = ordered;
    l.qty_ordered = ordered;
    l.tran_recd_qty = received;
    put(PODET, &l, sizeof l);
}

void link(const char* contract, int contract_line, const char* order, int line) {
    contract_po_link k{};
    std::snprintf(k.contract, sizeof k.contract + 1, "%-10.10s", contract);
    char n[8];
    std::snprintf(n, sizeof n, "%4.4d", contract_line);
    std::memcpy(k.contract_line, n, 4);
    std::snprintf(k.order_number, sizeof k.order_number + 1, "%-10.10s", order);
    std::snprintf(k.order_line, sizeof k.order_line, "%4d", line);
    put(POCONPO_FILE, &k, sizeof k);
}

void history(const char* order, const char* line, int seq, const char* type, long day, const char* grn,
             const char* invoice, double qty) {
    povhst_row h{};
    std::memcpy(&h, po_variance_key(order, line, seq), POVHST_KEY_LEN);
    field_set(h.entry_type, type);
    h.entry_date = static_cast<int32_t>(day);
    field_set(h.supplier_code, "SUP1");
    field_set(h.unit, "EACH");
    h.qty_decimals[0] = '0';
    h.cost_decimals[0] = '2';
    field_set(h.currency, "GBP");
    h.order_cost = 4.5;
    field_set(h.grn_number, grn);
    field_set(h.invoice_number, invoice);
    if (std::strcmp(type, "REC") == 0) h.receipt_qty = qty;
    else h.invoice_qty = qty;
    put(POVHST_FILE, &h, sizeof h);
}

class ContractOrderBrowses : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        for (const auto& [file, name] : {std::pair{POCONPO_FILE, "poconpo.m"}, {PODET, "podet.m"},
                                         {POVHST_FILE, "povhst.m"}, {POINVH, "poinvh.m"}})
            common_test::clear_table(path_of(file, name).c_str());
        base = today();
        // Line 1 of K1 was ordered on two orders a month apart; line 2
        // on a third order that its browse never shows.
        order_line("000501", 1, 10, 4, datconv(base).c_str());
        order_line("000502", 3, 7, 0, datconv(base + 30).c_str());
        order_line("000503", 1, 99, 0, datconv(base).c_str());
        link("K1", 1, "000501", 1);
        link("K1", 1, "000502", 3);
        link("K1", 2, "000503", 1);
        // Order line 000501/1: its ordered entry, two receipts and an invoice.
        history("000501", "   1", 1, "ORD", base - 5, "", "", 10);
        history("000501", "   1", 2, "REC", base, "G'100", "", 3);
        history("000501", "   1", 3, "REC", base + 20, "G200", "", 1);
        history("000501", "   1", 4, "INV", base + 25, "", "INV'7", 3);
        poinvh_row inv{};
        std::snprintf(inv.supplier_no, sizeof inv.supplier_no + 1, "%-8.8s", "SUP1");
        field_set(inv.invoice_no, "INV'7");
        field_set(inv.our_reference, "OURREF9");
        put(POINVH, &inv, sizeof inv);
    }
    long base = 0;
};

TEST_P(ContractOrderBrowses, OrderLinesOfAContractLineWithTheirDateRange) {
    contract_line line{};
    std::memcpy(line.contract, "K1        ", 10);
    contract_po_link chosen{};
    const std::string from = datconv(base + 10);
    const std::string t = screen_scripted(
        // An end before the start is refused; then from ten days on: the
        // later order alone. F5 all again; a range in the past leaves
        // nothing, and every order is shown again.
        "F8\n=" + from + "\nENTER\n=" + datconv(base) + "\nF9\nENTER\nENTER\n=" + datconv(base + 60) + "\nF9\n" +
            "F5\nF8\n=" + datconv(base - 60) + "\nENTER\n=" + datconv(base - 50) + "\nF9\nENTER\nF1\n",
        [&] { contract_line_po_browse(line, "0001", chosen); });
    EXPECT_TRUE(has(t, "Orders of contract K1 line 0001")) << t;
    EXPECT_TRUE(has(t, "000501        1")) << t;
    EXPECT_TRUE(has(t, "000502        3")) << t;
    EXPECT_FALSE(has(t, "000503")) << "another contract line's order\n" << t;
    EXPECT_TRUE(has(t, "POPUP invalid_browse_dates")) << t;
    EXPECT_TRUE(has(t, "POPUP no_pos_for_date")) << t;
    // Ordered 10, received 4: 6 outstanding.
    EXPECT_TRUE(has(t, "10         " + datconv(base) + "   4          6")) << t;
    // After the range from ten days on, the page holds the later order alone.
    const size_t ranged = t.find("BROWSE", t.find("POPUP invalid_browse_dates"));
    ASSERT_NE(ranged, std::string::npos) << t;
    const std::string page = t.substr(ranged, t.find("KEYS", ranged) - ranged);
    EXPECT_TRUE(has(page, "000502")) << page;
    EXPECT_FALSE(has(page, "000501")) << page;
}

TEST_P(ContractOrderBrowses, TheHistoryShowsReceiptsAndInvoicesAndFindsAQuotedReference) {
    std::string t = screen_scripted("F1\n", [] { order_history_browse("000501", "   1", 0); });
    EXPECT_TRUE(has(t, "Receipts and invoices of order 000501 line 1")) << t;
    EXPECT_TRUE(has(t, "G'100")) << t;
    EXPECT_TRUE(has(t, "G200")) << t;
    EXPECT_TRUE(has(t, "INV'7")) << t;
    EXPECT_TRUE(has(t, "OURREF9")) << "the invoice's own reference\n" << t;
    EXPECT_FALSE(has(t, "ORD")) << "never the ordered entry\n" << t;
    EXPECT_TRUE(has(t, "4.50")) << t;

    // The search by a reference holding a quote lands on its entry.
    t = screen_scripted("F2\n=INV'\nF9\nF1\n", [] { order_history_browse("000501", "   1", 0); });
    EXPECT_FALSE(has(t, "ref_not_found")) << t;
    EXPECT_FALSE(has(t, "filter_failed")) << t;
    char found[32] = {};
    t = screen_scripted("=INV'\nF9\n", [&] { EXPECT_TRUE(order_history_search(po_variance_key("000501", "   1", 0), found)); });
    EXPECT_EQ(std::string(found), po_variance_key("000501", "   1", 4)) << t;
    t = screen_scripted("=G2\nF9\n", [&] { EXPECT_TRUE(order_history_search(po_variance_key("000501", "   1", 0), found)); });
    EXPECT_EQ(std::string(found), po_variance_key("000501", "   1", 3)) << t;
    t = screen_scripted("=G'1X\nF9\nENTER\n", [&] { EXPECT_FALSE(order_history_search(po_variance_key("000501", "   1", 0), found)); });
    EXPECT_TRUE(has(t, "POPUP ref_not_found (\"G'1X\")")) << t;

    // A date range that leaves only the later receipt and the invoice; an
    // order line without receipts says so.
    t = screen_scripted("F8\n=" + datconv(base + 1) + "\nENTER\nF9\nF1\n", [] { order_history_browse("000501", "   1", 0); });
    const size_t ranged = t.rfind("BROWSE");
    ASSERT_NE(ranged, std::string::npos) << t;
    EXPECT_FALSE(has(t.substr(ranged), "G'100")) << t;
    EXPECT_TRUE(has(t.substr(ranged), "G200")) << t;
    t = screen_scripted("ENTER\n", [] { order_history_browse("000502", "   3", 0); });
    EXPECT_TRUE(has(t, "POPUP no_variance")) << t;
}

// On the SQL back end the search's filter is set with the reference quoted
// and its wildcards escaped: a reference holding a quote, '%', '_' or '\'
// selects exactly the entries that begin with it as typed.
TEST_P(ContractOrderBrowses, TheSearchFilterQuotesTheReference) {
    EXPECT_EQ(order_history_search_filter("G'1"),
              "grn_number like 'G''1%' ESCAPE '\\' or invoice_number like 'G''1%' ESCAPE '\\'");
    EXPECT_EQ(order_history_search_filter(""), "grn_number like ' %' ESCAPE '\\' or invoice_number like ' %' ESCAPE '\\'");
    EXPECT_EQ(order_history_search_filter("5%_\\"),
              "grn_number like '5\\%\\_\\\\%' ESCAPE '\\' or invoice_number like '5\\%\\_\\\\%' ESCAPE '\\'");
    history("000509", "   9", 5, "REC", base, "G5%X", "", 1);
    history("000509", "   9", 6, "REC", base, "G5_Y", "", 1);
    history("000509", "   9", 7, "REC", base, "G50Z", "", 1);
    history("000509", "   9", 8, "REC", base, "G5\\W", "", 1);
    const int h = FileOpen(POVHST_FILE, 3);
    ASSERT_GE(h, 0);
    if (!DBIsTablefd(h)) return;
    const struct {
        const char* reference;
        const char* sequences;
    } cases[] = {{"INV'", "   4;"}, {"G5%", "   5;"}, {"G5_", "   6;"}, {"G5\\", "   8;"}, {"G5", "   5;   6;   7;   8;"}};
    for (const auto& c : cases) {
        ASSERT_EQ(DBFilter(h, order_history_search_filter(c.reference).c_str()), 0) << dbi_errmsg();
        std::string seen;
        char key[RECORD_KEY_MAX + 1] = {};
        povhst_row row{};
        for (int s = ARead(h, DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
             s = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row))
            seen += std::string(row.sequence, 4) + ";";
        dbi_clrfltr(h);
        EXPECT_EQ(seen, c.sequences) << c.reference;
    }
}

BACKEND_TESTS(ContractOrderBrowses);

}  // namespace
