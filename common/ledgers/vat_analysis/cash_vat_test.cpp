/*
 * Checks the cash VAT functions from the bare share arithmetic up to whole payments. The share
 * tests call the formulas directly. The payment tests store invoice rows and VAT codes in a
 * temporary company, run the apportionment with a cash list and a work list, then read back the
 * list entries, register rows and protocol counters. Stored rows and counters carry over between
 * the steps of a test, so the order of payments matters. Tests that switch projects on clear them
 * again at the end, because the projects decide which register table and which rate handling the
 * later tests get.
 */
#include "common/ledgers/vat_analysis/cash_vat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "records/lists/linked_list.h"
#include "tables/vat.h"
#include "tables/vat_register.h"

namespace {

using namespace common_test;

// Initialised at program start, before any test runs. No test reads the pointer; the tests reach
// the company through the table and key helpers.
TempCompanyEnvironment* const company = temp_company();

// The key and nonrec stay zero. With nonrec at 0 the purchase formula keeps the whole rate: 20 − 0
// × 100 ÷ 100 = 20.
cash_vat_work work(double gross, double net, double rate) {
    cash_vat_work w{};
    w.gross = gross;
    w.net = net;
    w.rate = rate;
    return w;
}

TEST(CashVat, SalesShareOfAPayment) {
    // Gross 120 (net 100, VAT 20 at 20 %): paid 60 leaves 60 with 10 VAT in it.
    const auto half = cash_vat_sales_share(work(120, 100, 20), 60, 120, 1, 2, 2, "SL");
    EXPECT_DOUBLE_EQ(half.vat, 10);
    // The net is worked back from the VAT, not shared out by itself: 10 × 100 ÷ 20 = 50. Rounding
    // of the VAT therefore carries over into the net.
    EXPECT_DOUBLE_EQ(half.net, 50);
    EXPECT_DOUBLE_EQ(half.base_vat, 10);
    EXPECT_DOUBLE_EQ(cash_vat_sales_share(work(120, 100, 20), 120, 120, 1, 2, 2, "SL").vat, 20);
    EXPECT_DOUBLE_EQ(cash_vat_sales_share(work(120, 100, 20), 0, 120, 1, 2, 2, "SL").vat, 0);
    // Only the ledger "SL" turns the sign with a negative amount, so a refund of 60 gives back the
    // 10 that a payment of 60 takes.
    EXPECT_DOUBLE_EQ(cash_vat_sales_share(work(120, 100, 20), -60, 120, 1, 2, 2, "SL").vat, -10);
    // Without rate records the base VAT is the VAT divided by the rate: 10 ÷ 2 = 5.
    EXPECT_DOUBLE_EQ(cash_vat_sales_share(work(120, 100, 20), 60, 120, 2, 2, 2, "SL").base_vat, 5);
    // VAT that rounds to 0, and a zero total, give nothing.
    EXPECT_DOUBLE_EQ(cash_vat_sales_share(work(100.004, 100, 0), 50, 100, 1, 2, 2, "SL").vat, 0);
    // A gross total of 0 cannot serve as a divisor, so the share has to come out as 0 and not as
    // infinity or NaN.
    EXPECT_DOUBLE_EQ(cash_vat_sales_share(work(120, 100, 20), 60, 0, 1, 2, 2, "SL").vat, 0);
}

TEST(CashVat, PurchaseShareOfAPayment) {
    const auto s = cash_vat_purchase_share(work(120, 100, 20), 60, 120, 1, 2, 2);
    // Purchase shares carry the opposite sign to the amount: −(60 ÷ 120) × 100 × 20 ÷ 100 = −10,
    // and the net −10 × 100 ÷ 20 = −50. Callers must expect this, as the sales share of the same
    // figures is +10.
    EXPECT_DOUBLE_EQ(s.vat, -10);
    EXPECT_DOUBLE_EQ(s.net, -50);
    EXPECT_DOUBLE_EQ(cash_vat_purchase_share(work(120, 100, 0), 60, 120, 1, 2, 2).vat, 0);
    EXPECT_DOUBLE_EQ(cash_vat_purchase_share(work(120, 100, 20), 60, 0, 1, 2, 2).vat, 0);
}

// Stores a sales ledger row of customer C100 for March 2024. The 20 characters of the head are
// year and month (4), "t1" padded to 8, the VAT code (3), the ledger (2) and the type (3). Each
// part is padded to its full width, since one short part would shift the rest of the key.
void put_register(const char* code, const char* type, const char* reference, double net, double vat, double rate,
                  char kind = 'N') {
    cevatreg_row r{};
    char head[21];
    std::snprintf(head, sizeof head, "2403t1      %-3.3sSL%-3.3s", code, type);
    std::memcpy(r.entry_head, head, 20);
    std::snprintf(r.reference, sizeof r.reference + 1, "%-10.10s", reference);
    std::memcpy(r.account, "C100    ", 8);
    std::memcpy(r.currency, "GBP", 3);
    r.rate = rate;
    r.net_amount = net;
    r.vat_amount = vat;
    r.row_kind = kind;
    put_row("ce/cevatreg.m", r);
}

// An empty cash_account stores a code without a cash VAT account, which sends its VAT to the
// payment's fallback account.
void put_code(const char* code, double rate, const char* cash_account) {
    cevat_row r{};
    field_set(r.vat_code, code);
    r.rate = rate;
    field_set(r.nominal_account, "VAT100");
    field_set(r.cash_vat_account, cash_account);
    put_row("ce/cevat.m", r);
}

TEST(CashVat, PaymentsGatherInTheCashVatList) {
    put_code("S1", 20, "VATCASH");
    put_code("Z0", 0, "");
    clear_table("ce/cevatreg.m");
    // Only this row and the next one count towards the invoice: 100 + 20 + 50 + 0 = 170. If one of
    // the three rows after them were let in, the gross would grow and the shares below would
    // change.
    put_register("S1", "INV", "INV0001", 100, 20, 20);
    put_register("Z0", "INV", "INV0001", 50, 0, 0);
    put_register("S1", "CRN", "INV0001", 500, 100, 20, 'C');  // a contra row takes no part
    put_register("S1", "INV", "INV0002", 500, 100, 20);   // another invoice
    put_register("S1", "ORD", "INV0001", 999, 99, 20);    // another type
    EXPECT_EQ(in_process([] {
                  ll_list cash{}, work{};
                  cash_vat_list_create(&cash);
                  cash_vat_work_create(&work);
                  // The initialiser is positional: fallback account, rate 1, amount 85, invoice
                  // reference, two decimals for both currencies, then account, ledger, period,
                  // year, text and the two list references. A field inserted into the middle of
                  // the struct would shift these values.
                  cash_vat_payment p{"FALLBACK", 1, 85, "INV0001", 2, 2, "C100", "SL", "03", "2024", "text",
                                     "LISTREF001", ""};
                  // Gross 170: paying 85 is half of every code.
                  EXPECT_EQ(vat_cash_apportion(p, &cash, &work), 1);
                  // The work list must come back empty, because the next payment uses it again and
                  // leftover codes would be shared a second time.
                  EXPECT_EQ(work.count, 0);
                  // 34 ÷ 170 is 0.2, so S1 adds 20 × 0.2 = 4 to its first 10. Currency, account,
                  // period and reference are unchanged, so the sum goes into the same entry. The
                  // result is still 1, as Z0 has no base VAT to count.
                  p.amount = 34;  // a fifth more
                  EXPECT_EQ(vat_cash_apportion(p, &cash, &work), 1);
                  ASSERT_EQ(cash.count, 2);  // S1 on the cash account, Z0 on the fallback
                  cash_vat_entry e{};
                  // The list is in key order and the currency is the same throughout, so "VATCASH"
                  // sorts after "FALLBACK" and the S1 entry is the last one.
                  ll_read0(&cash, 'L', &e);
                  EXPECT_EQ(std::string(e.vat_account, 16), "VATCASH         ");
                  EXPECT_NEAR(e.vat, 14, 1e-9);
                  EXPECT_NEAR(e.base_vat, 14, 1e-9);
                  EXPECT_EQ(std::string(e.list_reference), "LISTREF001");

                  double base = 100, total = 100;
                  // Both entries are in GBP, and together they take 14 + 0 off each total: 100 −
                  // 14 = 86.
                  vat_list_subtract(&cash, &base, &total, "GBP", "03", "2024", "INV0001");
                  EXPECT_NEAR(base, 86, 1e-9);
                  // No entry is in USD, so nothing more comes off and the total keeps the 86 left
                  // by the GBP call.
                  vat_list_subtract(&cash, &base, &total, "USD", "03", "2024", "INV0001");
                  EXPECT_NEAR(total, 86, 1e-9);

                  ll_list analysis{};
                  cash_vat_list_create(&analysis);
                  for (int m = ll_read0(&cash, 'F', &e); m; m = ll_read0(&cash, 'N', &e))
                      vat_analysis_list_add(&analysis, e);
                  // After the loop e still holds the last entry read, S1 on VATCASH. Adding it
                  // again must sum into its entry, 14 + 14 = 28, and leave the count at 2.
                  vat_analysis_list_add(&analysis, e);
                  EXPECT_EQ(analysis.count, 2);
                  ASSERT_TRUE(vat_analysis_list_next(true, &analysis, &e));
                  // The first read gave the fallback entry; this second one gives VATCASH, whose
                  // doubled VAT is checked next.
                  ASSERT_TRUE(vat_analysis_list_next(false, &analysis, &e));
                  EXPECT_NEAR(e.vat, 28, 1e-9);
                  EXPECT_FALSE(vat_analysis_list_next(false, &analysis, &e));
                  ll_destroy(&cash);
                  ll_destroy(&work);
                  ll_destroy(&analysis);
              }).status,
              0);
}

TEST(CashVat, LineListSumsByKeyInKeyOrder) {
    ll_list list{};
    vat_line_list_init(&list);
    // REF2 goes in before REF1, so reading REF1 first shows that the list sorts by key and does
    // not keep the order of insertion.
    vat_line_list_add(&list, "REF2", "2024", "03", "4000", "C100", "S1", "t", "/", 10, 5, 2, 'V');
    vat_line_list_add(&list, "REF1", "2024", "03", "4000", "C100", "S1", "t", "*", 1, 1, 2, 'V');
    vat_line_list_add(&list, "REF2", "2024", "03", "4000", "C100", "S1", "u", "*", 10, 5, 3, 'V');
    vat_line_entry e{};
    ASSERT_TRUE(vat_line_list_next(true, &list, &e));
    EXPECT_EQ(std::string(e.reference, 10), "REF1      ");
    ASSERT_TRUE(vat_line_list_next(false, &list, &e));
    // The third add differs from the first only in text, operator and rate, none of which belong
    // to the 44-byte key. It therefore sums into the first entry: 10 + 10 and 5 + 5.
    EXPECT_DOUBLE_EQ(e.amount1, 20);
    EXPECT_DOUBLE_EQ(e.amount2, 10);
    // Text and rate stay those of the add that created the entry; the later "u" and 3 are dropped.
    EXPECT_STREQ(e.text, "t");
    EXPECT_STREQ(e.rate_operator, "*");
    EXPECT_DOUBLE_EQ(e.exchange_rate, 2);
    EXPECT_FALSE(vat_line_list_next(false, &list, &e));
    ll_destroy(&list);
}


// ---------------------------------------------------------------- register entries

void put_register_row(const char* ledger, const char* code, const char* reference, double net, double vat,
                      double rate, const char* currency = "GBP") {
    cevatreg_row r{};
    char head[21];
    std::snprintf(head, sizeof head, "2403t1      %-3.3s%-2.2sINV", code, ledger);
    std::memcpy(r.entry_head, head, 20);
    std::snprintf(r.reference, sizeof r.reference + 1, "%-10.10s", reference);
    std::memcpy(r.account, "C100    ", 8);
    std::memcpy(r.currency, currency, 3);
    // The register fields are filled with blanks, as a row without a register and number holds
    // spaces there and not the zero bytes of the initialiser.
    std::memset(r.register_prefix, ' ', sizeof r.register_prefix);
    std::memset(r.register_number, ' ', sizeof r.register_number);
    r.rate = rate;
    r.net_amount = net;
    r.vat_amount = vat;
    r.row_kind = 'N';
    put_row("ce/cevatreg.m", r);
}


// A payment at rate 1 in GBP for account C100. "PLREF" comes into play for the ledger "PL" alone,
// where it takes the invoice reference's place in the list key.
cash_vat_payment payment(const char* ledger, double amount, const char* reference) {
    cash_vat_payment p{"FALLBACK", 1, amount, reference, 2, 2, "C100", ledger, "03", "2024", "text",
                       "LISTREF001", "PLREF"};
    p.currency = "GBP";
    p.date = "15/03/24";
    // The register entry keeps just the first six characters, "PAY001"; the rest shows that the
    // key is cut.
    p.doc_key = "PAY001XYZ";
    p.extra = "EXTRA";
    return p;
}

TEST(CashVat, InvoiceGrossAndScaledRows) {
    clear_table("ce/cevatreg.m");
    put_register_row("SL", "S1", "INV0050", 100, 20, 20);
    put_register_row("SL", "S2", "INV0050", 50, 2.5, 5);
    put_register_row("PL", "S1", "INV0050", 999, 99, 20);  // the other ledger
    struct gross_case {
        const char* reference;
        double value;
        bool found;
        double gross;
    };
    // The two S rows add up to 100 + 20 + 50 + 2.5 = 172.5. The PL row has the same reference and
    // account but its type begins with the other ledger, so it stays out.
    const gross_case cases[] = {
        {"INV0050", 10, true, 172.5},
        {"INV0050", -10, true, -172.5},  // the sign of the document
        {"INV0051", 10, false, 0},
    };
    EXPECT_EQ(in_process([&cases] {
                  for (const gross_case& c : cases) {
                      // The odd starting values of currency and gross show that both outputs are
                      // set even when no row matches: the currency becomes empty and the gross 0.
                      char currency[4] = "?";
                      double gross = -1;
                      EXPECT_EQ(vat_invoice_gross("C100", c.reference, "SL", currency, &gross, c.value, 2), c.found)
                          << c.reference;
                      EXPECT_NEAR(gross, c.gross, 1e-9) << c.reference << " " << c.value;
                      EXPECT_STREQ(currency, c.found ? "GBP" : "");
                  }
              }).status,
              0);

    vat_register_view row{};
    row.net = 100;
    row.vat = 20;
    row.rate = 20;
    vat_register_view scaled{};
    // A third of 100 is 33.33 and a third of 20 is 6.67, each rounded by itself to two decimals.
    // The rate is a percentage and is carried over unscaled.
    vat_reg_amounts_scale(row, &scaled, 1, 3, 2);
    EXPECT_DOUBLE_EQ(scaled.net, 33.33);
    EXPECT_DOUBLE_EQ(scaled.vat, 6.67);
    EXPECT_DOUBLE_EQ(scaled.rate, 20);
    vat_reg_amounts_scale(row, &scaled, 1, 0, 2);  // nothing to scale by
    EXPECT_DOUBLE_EQ(scaled.net, 100);
}

// The cash VAT register row of the reference, ledger and type.
bool read_cash_row(const char* ledger, const char* type, const char* reference, cevatreg_row* out) {
    char key[64];
    // The key runs through year and period, "t1", code, ledger, type, reference, account and
    // currency, 41 characters in all. It holds no protocol number, which is why later payments of
    // the same type and period meet in one row here.
    std::snprintf(key, sizeof key, "2403%-8.8s%-3.3s%-2.2s%-3.3s%-10.10s%-8.8sGBP", "t1", "S1", ledger, type,
                  reference, "C100");
    const int h = dbi_open("ce/cevatreg.m", 0, 0, 0);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, out, sizeof *out) >= 0;
    dbi_close(h, 0);
    return found;
}

TEST(CashVat, PaymentsWriteCashVatRegisterEntries) {
    clear_table("ce/cevatreg.m");
    put_code("S1", 20, "VATCASH");
    put_register_row("SL", "S1", "INV0060", 100, 20, 20);
    put_register_row("PL", "S1", "INV0061", 100, 20, 20);
    // The sales counter starts from a known number, while the purchase counter is removed so that
    // the first PL entry has to begin a series.
    set_key("SLLASTVPI", "000123");
    set_key("PLLASTVPI", nullptr);
    struct entry_case {
        const char* ledger;
        const char* reference;
        double amount;
        const char* type;
        const char* protocol;
    };
    // Paid 60 of 120: 10 of VAT on a net of 50, written positive; a
    // negative sales payment turns the entry round.
    const entry_case cases[] = {
        {"SL", "INV0060", 60, "VCB", "000124"},
        {"SL", "INV0060", -60, "VCC", "000125"},
        {"PL", "INV0061", 60, "VCB", "000001"},  // a new series starts at 1
    };
    // The cases run in this order on purpose: the second sales payment must find the counter where
    // the first left it. The entries do not disturb the invoice's gross, as VCB and VCC are not
    // among the types that count as invoice rows.
    for (const entry_case& c : cases) {
        EXPECT_EQ(in_process([&c] {
                      ll_list cash{}, work{};
                      cash_vat_list_create(&cash);
                      cash_vat_work_create(&work);
                      EXPECT_EQ(vat_cash_apportion(payment(c.ledger, c.amount, c.reference), &cash, &work), 1);
                      // The return value counts codes with base VAT whether or not their entry
                      // could be written, so a failed write shows only in errcode.
                      EXPECT_EQ(errcode, 0);
                      ll_destroy(&cash);
                      ll_destroy(&work);
                  }).status,
                  0)
            << c.ledger << " " << c.amount;
        cevatreg_row r{};
        ASSERT_TRUE(read_cash_row(c.ledger, c.type, c.reference, &r)) << c.ledger << " " << c.amount;
        EXPECT_DOUBLE_EQ(r.rate, 20);
        EXPECT_DOUBLE_EQ(r.vat_amount, 10);
        EXPECT_DOUBLE_EQ(r.net_amount, 50);
        EXPECT_DOUBLE_EQ(r.base_vat, 10);
        EXPECT_DOUBLE_EQ(r.base_net, 50);
        EXPECT_EQ(r.row_kind, 'N');
        EXPECT_EQ(std::string(r.register_number, 6), c.protocol);
    }
    EXPECT_EQ(key_value("SLLASTVPI"), "000125");
    EXPECT_EQ(key_value("PLLASTVPI"), "000001");

    // A second payment in the period adds to the invoice's cash entry.
    EXPECT_EQ(in_process([] {
                  ll_list cash{}, work{};
                  cash_vat_list_create(&cash);
                  cash_vat_work_create(&work);
                  // 30 of 120 is a quarter, giving 5 of VAT and 25 of net. The gross is still 120
                  // despite the entries already written, and the sums become 10 + 5 and 50 + 25.
                  EXPECT_EQ(vat_cash_apportion(payment("SL", 30, "INV0060"), &cash, &work), 1);
                  ll_destroy(&cash);
                  ll_destroy(&work);
              }).status,
              0);
    cevatreg_row both{};
    ASSERT_TRUE(read_cash_row("SL", "VCB", "INV0060", &both));
    EXPECT_DOUBLE_EQ(both.vat_amount, 15);
    EXPECT_DOUBLE_EQ(both.net_amount, 75);

    // A zero payment shares no VAT and writes no entry.
    EXPECT_EQ(in_process([] {
                  ll_list cash{}, work{};
                  cash_vat_list_create(&cash);
                  cash_vat_work_create(&work);
                  EXPECT_EQ(vat_cash_apportion(payment("SL", 0, "INV0060"), &cash, &work), 0);
                  ll_destroy(&cash);
                  ll_destroy(&work);
              }).status,
              0);
    // The second payment used up a number although it was summed into an existing row; the zero
    // payment used none.
    EXPECT_EQ(key_value("SLLASTVPI"), "000126");
}

TEST(CashVat, ProtocolNumbersRollOver) {
    struct protocol_case {
        const char* stored;
        const char* ledger;
        const char* kind;
        const char* same;  // VATPROTSAM
        const char* key;
        const char* next;
    };
    // The counter has six digits and goes from 999999 to 000001, leaving out 0. With VATPROTSAM at
    // "YES" a credit note of SL or PL draws on the same key as the invoices, while "CB" counts in
    // a key of its own.
    const protocol_case cases[] = {
        {"000041", "SL", "INV", "NO", "SLLASTVPI", "000042"},
        {"999999", "SL", "INV", "NO", "SLLASTVPI", "000001"},
        {"999998", "SL", "INV", "NO", "SLLASTVPI", "999999"},
        {"000007", "PL", "CRN", "YES", "PLLASTVPI", "000008"},
        {"000007", "CB", "CRN", "YES", "CBLASTVPR", "000008"},
        {"000007", "SL", "CRN", "YES", "SLLASTVPI", "000008"},
    };
    for (const protocol_case& c : cases) {
        set_key(c.key, c.stored);
        set_key("VATPROTSAM", c.same);
        EXPECT_EQ(in_process([&c] {
                      char number[7] = "?";
                      // The result −1 means success. The buffer takes six digits and the
                      // terminator.
                      EXPECT_EQ(vatprot_increment(number, c.ledger, c.kind, VATPROT_MISSING_START), -1);
                      EXPECT_STREQ(number, c.next);
                  }).status,
                  0);
        EXPECT_EQ(key_value(c.key), c.next) << c.stored;
    }
    // The key is removed again so that later tests number their entries under the default setting.
    set_key("VATPROTSAM", nullptr);
}

TEST(CashVat, RegistersTakeTheDocumentsProtocolAndFilter) {
    // This project brings in the VAT registers, so invoice rows are read from cevatrg.m and the
    // cash entries are written there too.
    set_projects({"DA0370"});
    clear_table("ce/cevatrg.m");
    put_code("S1", 20, "VATCASH");
    auto put = [](const char* protocol, const char* document, const char* filter, double net, double vat) {
        cevatrg_row r{};
        char head[42];
        std::snprintf(head, sizeof head, "2403%-8.8sS1 SLINV%-10.10s%-8.8sGBP", "t1", "INV0100", "C100");
        // The first 41 characters of the row are its key up to the currency, copied in one piece.
        // The 13 characters of the protocol field follow and complete the 54-character key, so
        // here two rows may differ in register and number alone.
        std::memcpy(&r, head, 41);
        std::memcpy(r.protocol, protocol, 13);
        std::memset(r.register_prefix, ' ', sizeof r.register_prefix);
        std::memset(r.register_number, ' ', sizeof r.register_number);
        field_pad(r.document, sizeof r.document, document);
        field_pad(r.filter, sizeof r.filter, filter);
        r.rate = 20;
        r.net_amount = net;
        r.vat_amount = vat;
        r.further_vat = vat;
        r.row_kind = 'N';
        put_row("ce/cevatrg.m", r);
    };
    put("R01000777    ", "PAY001", "F1", 100, 20);
    put("R02000888    ", "OTHER", "F2", 500, 100);  // another run's rows take no part
    set_key("SLLASTVPI", "000300");
    // The first document pays twice: its entries share one register row.
    for (const char* doc_key : {"PAY001XYZ", "PAY002XYZ", "PAY001XYZ"}) {
        // PAY001 matches the document of the stored F1 row, so its entry takes over that row's
        // register and number. PAY002 has no row and draws 000301. The third run repeats the key
        // of the first and is summed into it.
        EXPECT_EQ(in_process([doc_key] {
                      ll_list cash{}, work{};
                      cash_vat_list_create(&cash);
                      cash_vat_work_create(&work);
                      cash_vat_payment p = payment("SL", 60, "INV0100");
                      p.doc_key = doc_key;
                      p.filter = "F1";
                      EXPECT_EQ(vat_cash_apportion(p, &cash, &work), 1);
                      EXPECT_EQ(errcode, 0);
                      cash_vat_entry e{};
                      ASSERT_TRUE(ll_read0(&cash, 'F', &e));
                      EXPECT_NEAR(e.vat, 10, 1e-9);  // half of 120 paid: only the F1 row counts
                      ll_destroy(&cash);
                      ll_destroy(&work);
                  }).status,
                  0)
            << doc_key;
    }
    // The first payment's document had register rows: their register and
    // protocol; the second took a protocol number of its own.
    const int h = dbi_open("ce/cevatrg.m", 0, 0, 0);
    // PAY001 paid twice, so its row holds 10 + 10 of VAT and 50 + 50 of net; PAY002 paid once. The
    // number sits after three characters of register, blank for an entry without one.
    const struct {
        const char* protocol;
        double vat, net;
    } written[] = {{"R01000777    ", 20, 100}, {"   000301    ", 10, 50}};
    for (const auto& w : written) {
        char key[64];
        std::snprintf(key, sizeof key, "2403%-8.8sS1 SLVCB%-10.10s%-8.8sGBP%s", "t1", "INV0100", "C100", w.protocol);
        cevatrg_row r{};
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r), 0) << w.protocol;
        EXPECT_DOUBLE_EQ(r.vat_amount, w.vat) << w.protocol;
        EXPECT_DOUBLE_EQ(r.net_amount, w.net) << w.protocol;
        EXPECT_EQ(std::string(r.document, 3), "PAY");
    }
    dbi_close(h, 0);
    // Three payments moved the counter by one, because those of PAY001 reused the number of their
    // document.
    EXPECT_EQ(key_value("SLLASTVPI"), "000301");
    set_projects({});
}


TEST(CashVat, RowsOfAnotherCurrencyAreScaledToThePayment) {
    set_projects({"DA0659"});
    clear_table("ce/cevatreg.m");
    put_code("S1", 20, "VATCASH");
    put_register_row("SL", "S1", "INV0070", 100, 20, 20, "USD");
    EXPECT_EQ(in_process([] {
                  ll_list cash{}, work{};
                  cash_vat_list_create(&cash);
                  cash_vat_work_create(&work);
                  // The invoice of 120 USD is worth 240 EUR: half of it paid.
                  cash_vat_payment p = payment("SL", 120, "INV0070");
                  p.currency = "EUR";
                  // The row is scaled by 240 ÷ 120 = 2, from 100 and 20 USD to 200 and 40 EUR. The
                  // amount of 120 is then half of 240, which gives 20 of VAT.
                  p.document_value = 240;
                  vat_cash_apportion(p, &cash, &work);
                  cash_vat_entry e{};
                  ASSERT_TRUE(ll_read0(&cash, 'F', &e));
                  EXPECT_EQ(std::string(e.currency, 3), "EUR");
                  EXPECT_NEAR(e.vat, 20, 1e-9);
                  EXPECT_STREQ(e.rate_operator, "");  // the rate record goes with the entry
                  EXPECT_DOUBLE_EQ(e.exchange_rate, 0);
                  // Emptied so that the count of 0 below can only come from the second call adding
                  // nothing.
                  ll_clear(&cash);
                  // No register row of the invoice: nothing is shared.
                  EXPECT_EQ(vat_cash_apportion(payment("SL", 60, "INV0071"), &cash, &work), 0);
                  EXPECT_EQ(cash.count, 0);
                  ll_destroy(&cash);
                  ll_destroy(&work);
              }).status,
              0);
    set_projects({});
}


TEST(CashVat, ARegisterRowThatCannotBeWrittenIsReported) {
    set_projects({"DA0370"});
    clear_table("ce/cevatrg.m");
    EXPECT_EQ(in_process(
                  [] {
                      vat_register_entry e{};
                      // This has to come first, because it clears the entry before filling it;
                      // number, reference, code and type set earlier would be lost.
                      vat_cash_reg_base(&e, "C100", "2024", "03", "SL", "text", "15/03/24", "PAY001", "GBP");
                      std::memcpy(e.protocol, "000001", 7);
                      std::snprintf(e.reference, sizeof e.reference, "INV0090");
                      std::snprintf(e.vat_code, sizeof e.vat_code, "S1");
                      std::memcpy(e.type, "INV", 4);
                      e.vat = 20;
                      EXPECT_EQ(vat_register_write(e), -1);
                      // An invoice entry is not summed into a row of the same key as the cash
                      // entries are. The second write returns 0 and leaves the reason in errcode.
                      EXPECT_EQ(vat_register_write(e), 0);  // the same key again
                      EXPECT_EQ(errcode, DUPLICATE);
                  },
                  "F9\n")
                  .status,
              0);
    set_projects({});
}


TEST(CashVat, LineEntriesKeepTheRateRecordWithRateRecords) {
    set_projects({"DA0659"});
    EXPECT_EQ(in_process([] {
                  ll_list list{};
                  vat_line_list_init(&list);
                  rate_record kept{};
                  std::memcpy(kept.target, "USD", 3);
                  kept.rate = 1.25;
                  // The list takes the record from this shared place and not from an argument, so
                  // it must be set before the add. The operator "/" and rate 2 passed to the add
                  // are then not kept.
                  curr_set_last_rate(kept);
                  vat_line_list_add(&list, "REF1", "2024", "03", "4000", "C100", "S1", "t", "/", 10, 5, 2, 'V');
                  // Another set-up in between: reading the entry hands its own record back.
                  curr_set_last_rate(rate_record{});
                  vat_line_entry e{};
                  ASSERT_TRUE(vat_line_list_next(true, &list, &e));
                  EXPECT_STREQ(e.rate_operator, "");
                  EXPECT_DOUBLE_EQ(e.exchange_rate, 0);
                  EXPECT_EQ(std::memcmp(e.rate_record, &kept, sizeof e.rate_record), 0);
                  // Reading an entry also puts its record back as the shared one, so conversions
                  // made while walking the list use the rate of the entry at hand and not that of
                  // the last set-up.
                  EXPECT_EQ(std::memcmp(&curr_last_rate(), &kept, sizeof kept), 0);
                  EXPECT_FALSE(vat_line_list_next(false, &list, &e));
                  ll_destroy(&list);
              }).status,
              0);
    set_projects({});
}

}  // namespace
