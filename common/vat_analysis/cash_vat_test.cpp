/*
 * Checks the share formulas against hand-worked figures, then the lists built from them. The
 * payment test puts codes and register rows into a temporary company's tables and, through
 * in_child, runs two apportionments, then a subtraction and an analysis that both read the cash
 * list filled by them. The line list test works on a list alone and needs no tables.
 */
#include "common/vat_analysis/cash_vat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "records/lists/linked_list.h"
#include "tables/vat.h"
#include "tables/vat_register.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// key and nonrec stay zero, so the purchase formula sees the VAT as fully recoverable.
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
    EXPECT_DOUBLE_EQ(half.net, 50);
    EXPECT_DOUBLE_EQ(half.base_vat, 10);
    EXPECT_DOUBLE_EQ(cash_vat_sales_share(work(120, 100, 20), 120, 120, 1, 2, 2, "SL").vat, 20);
    EXPECT_DOUBLE_EQ(cash_vat_sales_share(work(120, 100, 20), 0, 120, 1, 2, 2, "SL").vat, 0);
    // The share is worked out on 60 and its sign turned afterwards, since the ledger is SL.
    EXPECT_DOUBLE_EQ(cash_vat_sales_share(work(120, 100, 20), -60, 120, 1, 2, 2, "SL").vat, -10);
    // Exchange rate 2 turns the VAT of 10 into a base VAT of 5.
    EXPECT_DOUBLE_EQ(cash_vat_sales_share(work(120, 100, 20), 60, 120, 2, 2, 2, "SL").base_vat, 5);
    // VAT that rounds to 0, and a zero total, give nothing.
    EXPECT_DOUBLE_EQ(cash_vat_sales_share(work(100.004, 100, 0), 50, 100, 1, 2, 2, "SL").vat, 0);
    EXPECT_DOUBLE_EQ(cash_vat_sales_share(work(120, 100, 20), 60, 0, 1, 2, 2, "SL").vat, 0);
}

TEST(CashVat, PurchaseShareOfAPayment) {
    // Half of net 100 at 20 % is 10, negated by the formula; the net follows as -10 × 100 ÷ 20 =
    // -50.
    const auto s = cash_vat_purchase_share(work(120, 100, 20), 60, 120, 1, 2, 2);
    EXPECT_DOUBLE_EQ(s.vat, -10);
    EXPECT_DOUBLE_EQ(s.net, -50);
    EXPECT_DOUBLE_EQ(cash_vat_purchase_share(work(120, 100, 0), 60, 120, 1, 2, 2).vat, 0);
    EXPECT_DOUBLE_EQ(cash_vat_purchase_share(work(120, 100, 20), 60, 0, 1, 2, 2).vat, 0);
}

void put_register(const char* code, const char* type, const char* reference, double net, double vat, double rate,
                  char kind = 'N') {
    cevatreg_row r{};
    char head[21];
    // After twelve leading characters, code, ledger and type fall on offsets 12, 15 and 17, where
    // vat_cash_apportion and vat_reg_row_matches look for them.
    std::snprintf(head, sizeof head, "2403t1      %-3.3sSL%-3.3s", code, type);
    std::memcpy(r.entry_head, head, 20);
    // The terminator falls on the byte after the reference, the first of account, so account has
    // to be filled after this line.
    std::snprintf(r.reference, sizeof r.reference + 1, "%-10.10s", reference);
    std::memcpy(r.account, "C100    ", 8);
    std::memcpy(r.currency, "GBP", 3);
    r.rate = rate;
    r.net_amount = net;
    r.vat_amount = vat;
    r.row_kind = kind;
    put_row("ce/cevatreg.m", r);
}

// An empty cash_account makes vat_cash_apportion use the payment's fallback account.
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
    put_register("S1", "INV", "INV0001", 100, 20, 20);
    put_register("Z0", "INV", "INV0001", 50, 0, 0);
    put_register("S1", "CRN", "INV0001", 500, 100, 20, 'C');  // a contra row takes no part
    put_register("S1", "INV", "INV0002", 500, 100, 20);   // another invoice
    put_register("S1", "ORD", "INV0001", 999, 99, 20);    // another type
    EXPECT_EQ(in_child([] {
                  ll_list cash{}, work{};
                  cash_vat_list_create(&cash);
                  cash_vat_work_create(&work);
                  cash_vat_payment p{"FALLBACK", 1, 85, "INV0001", 2, 2, "C100", "SL", "03", "2024", "text",
                                     "LISTREF001", ""};
                  // Gross 170: paying 85 is half of every code.
                  EXPECT_EQ(vat_cash_apportion(p, &cash, &work), 1);
                  // The call above counts 1 because Z0 carries no VAT, though it gets a list entry
                  // too.
                  EXPECT_EQ(work.count, 0);
                  p.amount = 34;  // a fifth more
                  // S1 has 120 of the 170: this payment leaves 96 of it with 16 VAT inside, so 4
                  // joins the 10 from before.
                  EXPECT_EQ(vat_cash_apportion(p, &cash, &work), 1);
                  // The second payment meets the same two keys, so it adds no entry.
                  ASSERT_EQ(cash.count, 2);  // S1 on the cash account, Z0 on the fallback
                  cash_vat_entry e{};
                  // VATCASH sorts after FALLBACK in the key, so the last entry is that of S1.
                  ll_read0(&cash, 'L', &e);
                  EXPECT_EQ(std::string(e.vat_account, 16), "VATCASH         ");
                  EXPECT_NEAR(e.vat, 14, 1e-9);
                  EXPECT_NEAR(e.base_vat, 14, 1e-9);
                  EXPECT_EQ(std::string(e.list_reference), "LISTREF001");

                  double base = 100, total = 100;
                  vat_list_subtract(&cash, &base, &total, "GBP", "03", "2024", "INV0001");
                  EXPECT_NEAR(base, 86, 1e-9);
                  // No entry is in USD, so both totals stay at 86.
                  vat_list_subtract(&cash, &base, &total, "USD", "03", "2024", "INV0001");
                  EXPECT_NEAR(total, 86, 1e-9);

                  ll_list analysis{};
                  cash_vat_list_create(&analysis);
                  for (int m = ll_read0(&cash, 'F', &e); m; m = ll_read0(&cash, 'N', &e))
                      vat_analysis_list_add(&analysis, e);
                  // The loop's last read finds nothing and e still holds the S1 entry, so this
                  // adds it a second time: 14 + 14 = 28, with no third entry.
                  vat_analysis_list_add(&analysis, e);
                  EXPECT_EQ(analysis.count, 2);
                  ASSERT_TRUE(vat_analysis_list_next(true, &analysis, &e));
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
    vat_line_list_add(&list, "REF2", "2024", "03", "4000", "C100", "S1", "t", "/", 10, 5, 2, 'V');
    // Added second but read first, as REF1 sorts before REF2.
    vat_line_list_add(&list, "REF1", "2024", "03", "4000", "C100", "S1", "t", "*", 1, 1, 2, 'V');
    // Text, operator and rate differ from the first line but are no part of the key, so the two
    // are summed to 20 and 10. The operator turns to *, while text t and rate 2 stay.
    vat_line_list_add(&list, "REF2", "2024", "03", "4000", "C100", "S1", "u", "*", 10, 5, 3, 'V');
    vat_line_entry e{};
    ASSERT_TRUE(vat_line_list_next(true, &list, &e));
    EXPECT_EQ(std::string(e.reference, 10), "REF1      ");
    ASSERT_TRUE(vat_line_list_next(false, &list, &e));
    EXPECT_DOUBLE_EQ(e.amount1, 20);
    EXPECT_DOUBLE_EQ(e.amount2, 10);
    EXPECT_STREQ(e.text, "t");
    EXPECT_STREQ(e.rate_operator, "*");
    EXPECT_DOUBLE_EQ(e.exchange_rate, 2);
    EXPECT_FALSE(vat_line_list_next(false, &list, &e));
    ll_destroy(&list);
}

}  // namespace
