// Sales analysis of invoices on a temporary company: the history records
// of the priced lines, the order discount as its own record or spread over
// the lines, credit notes negative, components recorded but not
// summarised, and a failed write reported to the order loop.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/ledgers/sales_analysis/sales_analysis.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "records/access/record_access.h"
#include "sales/invoice_details/details_test_support.h"
#include "tables/charge_repository.h"
#include "tables/sales_discount_analysis.h"
#include "tables/sales_tables.h"

namespace {

using namespace invoice_details_test;

const auto* env = temp_company();

struct record {
    double quantity, sales, cost, list;
    char component;
};

// The history records by product (the last of a product wins).
std::map<std::string, record> history() {
    std::map<std::string, record> out;
    for (const opsahist_row& r : rows_of<opsahist_row>("op/opsahist.m"))
        out[std::string(rtrim(field_text(r.product)))] = {r.quantity, r.sales_value, r.cost_value, r.list_value,
                                                           r.component};
    return out;
}

// The summary rows by key: value, quantity, cost (each checked to be held
// twice).
std::map<std::string, std::vector<double>> summary() {
    std::map<std::string, std::vector<double>> out;
    for (const opsasumm_row& r : rows_of<opsasumm_row>("op/opsasumm.m")) {
        EXPECT_EQ(r.value, r.value2);
        EXPECT_EQ(r.quantity, r.quantity2);
        EXPECT_EQ(r.cost, r.cost2);
        out[std::string(field_text(r.summary_key))] = {r.value, r.quantity, r.cost};
    }
    return out;
}

class SalesAnalysis : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"op/opdet.m", "op/opsahist.m", "op/opsasumm.m"}) clear_table(t);
    }
    // The order: two priced lines (2 x 30.00 at cost 10.00, 1 x 40.00 at
    // cost 25.00), a comment line, a line not despatched and a bundle
    // component, with the order discount given.
    invoice_run_context order(const char* number, double discount, double goods_total) {
        put_row("op/opdet.m", goods(number, 1, "01", "SHIRT", 2, 60, 10));
        put_row("op/opdet.m", goods(number, 2, "01", "TIE", 1, 40, 25));
        opdet_row comment = goods(number, 3, "01", "NOTE", 1, 99);
        comment.line_type[0] = 'C';
        put_row("op/opdet.m", comment);
        put_row("op/opdet.m", goods(number, 4, "01", "SOCKS", 0, 0));
        opdet_row component = goods(number, 5, "01", "BUTTON", 4, 0, 1);
        component.line_type[0] = 'b';
        put_row("op/opdet.m", component);
        ophead_row h = header(number, "CUST1", "T1", "T2", "T3");
        field_set(h.invoice_account, "INV1");
        field_set(h.cust_alpha, "ALPHA");
        h.order_discount = discount;
        invoice_run_context ctx = context_for(h, "SI/0000042");
        ctx.doc_goods_total = goods_total;
        return ctx;
    }
};

TEST_F(SalesAnalysis, DiscountNotSpreadIsARecordOfItsOwn) {
    invoice_run_context ctx = order("S1", -10, 90);
    ctx.split_disc = 0;
    ASSERT_EQ(invp_sales_analysis(ctx), 0);
    const auto h = history();
    ASSERT_EQ(h.size(), 4u) << "two priced lines, the component and the discount";
    EXPECT_EQ(h.count("NOTE"), 0u);
    EXPECT_EQ(h.count("SOCKS"), 0u);
    EXPECT_DOUBLE_EQ(h.at("SHIRT").quantity, 2);
    EXPECT_DOUBLE_EQ(h.at("SHIRT").sales, 60);
    EXPECT_DOUBLE_EQ(h.at("SHIRT").cost, 20);
    EXPECT_DOUBLE_EQ(h.at("SHIRT").list, 60);
    EXPECT_EQ(h.at("SHIRT").component, 'N');
    EXPECT_DOUBLE_EQ(h.at("TIE").sales, 40);
    EXPECT_EQ(h.at("BUTTON").component, 'Y');
    EXPECT_DOUBLE_EQ(h.at("DISCOUNT").sales, -10);
    EXPECT_DOUBLE_EQ(h.at("DISCOUNT").quantity, 0);
    EXPECT_DOUBLE_EQ(h.at("DISCOUNT").cost, 0);

    const auto s = summary();
    ASSERT_EQ(s.size(), 3u) << "the component is not summarised";
    EXPECT_EQ(s.at("CUST1   01SHIRT               "), (std::vector<double>{60, 2, 20}));
    EXPECT_EQ(s.at("CUST1     DISCOUNT            "), (std::vector<double>{-10, 0, 0}));

    // The fields of the record beside the figures.
    for (const opsahist_row& r : rows_of<opsahist_row>("op/opsahist.m")) {
        EXPECT_STREQ(r.document, "SI/0000042");
        EXPECT_STREQ(r.invoice_account, "INV1");
        EXPECT_STREQ(r.alpha, "ALPHA");
        EXPECT_STREQ(r.order_tran_code1, "T1");
        if (std::string(field_text(r.product)) == "DISCOUNT") {
            EXPECT_STREQ(r.warehouse, "  ");
            EXPECT_STREQ(r.product_group1, "          ");
            EXPECT_STREQ(r.line_tran_code3, "T3") << "the order's codes on the discount";
            EXPECT_STREQ(r.unit, "      ");
        }
    }
}

TEST_F(SalesAnalysis, DiscountSpreadOverTheLines) {
    invoice_run_context ctx = order("S2", -10, 90);
    ctx.split_disc = -1;
    ASSERT_EQ(invp_sales_analysis(ctx), 0);
    const auto h = history();
    EXPECT_EQ(h.count("DISCOUNT"), 0u);
    EXPECT_DOUBLE_EQ(h.at("SHIRT").sales, 54);
    EXPECT_DOUBLE_EQ(h.at("TIE").sales, 36);
    EXPECT_DOUBLE_EQ(h.at("SHIRT").list, 60) << "the list value is the price's";

    // Summaries add up across documents of the customer.
    invoice_run_context again = order("S3", 0, 100);
    ASSERT_EQ(invp_sales_analysis(again), 0);
    EXPECT_EQ(summary().at("CUST1   01SHIRT               "), (std::vector<double>{114, 4, 40}));
}

TEST_F(SalesAnalysis, NothingToSpreadOverGivesTheDiscountRecord) {
    // Lines worth nothing: the spread would divide by zero.
    put_row("op/opdet.m", goods("S4", 1, "01", "FREEBIE", 3, 0));
    ophead_row hd = header("S4", "CUST1");
    hd.order_discount = -5;
    invoice_run_context ctx = context_for(hd, "SI/0000043");
    ctx.doc_goods_total = -5;
    ctx.split_disc = -1;
    ASSERT_EQ(invp_sales_analysis(ctx), 0);
    const auto h = history();
    EXPECT_DOUBLE_EQ(h.at("FREEBIE").sales, 0);
    EXPECT_DOUBLE_EQ(h.at("DISCOUNT").sales, -5);
}

TEST_F(SalesAnalysis, CreditNoteFiguresAreNegative) {
    invoice_run_context ctx = order("CN1", 0, 100);
    ASSERT_EQ(invp_sales_analysis(ctx), 0);
    const auto h = history();
    EXPECT_DOUBLE_EQ(h.at("SHIRT").quantity, -2);
    EXPECT_DOUBLE_EQ(h.at("SHIRT").sales, -60);
    EXPECT_DOUBLE_EQ(h.at("SHIRT").cost, -20);
    EXPECT_DOUBLE_EQ(h.at("SHIRT").list, -60);
    EXPECT_EQ(summary().at("CUST1   01TIE                 "), (std::vector<double>{-40, -1, -25}));
}

TEST_F(SalesAnalysis, ForeignCurrencyIsRecordedInBaseCurrency) {
    invoice_run_context ctx = order("S5", 0, 100);
    field_set(ctx.doc_currency, "USD");
    ctx.doc_rate_factor = 2;
    ASSERT_EQ(invp_sales_analysis(ctx), 0);
    const auto h = history();
    EXPECT_DOUBLE_EQ(h.at("SHIRT").sales, 30);
    EXPECT_DOUBLE_EQ(h.at("SHIRT").cost, 10);
    EXPECT_DOUBLE_EQ(h.at("SHIRT").list, 30);
}

TEST_F(SalesAnalysis, ATableThatCannotBeWrittenFailsTheOrder) {
    invoice_run_context ctx = order("S6", 0, 100);
    ctx.order_dir = "/proc/vestra-none";  // a directory that cannot be made
    EXPECT_LT(invp_sales_analysis(ctx), 0);
    EXPECT_EQ(ctx.error_count, 1);
    EXPECT_TRUE(rows_of<opsahist_row>("op/opsahist.m").empty());
    const std::string log = slurp(temp_company()->root() / "t1" / "log" / "system.log");
    EXPECT_NE(log.find("The sales analysis of order S6 could not be written to opsahist.m"), std::string::npos) << log;
}

// With discount schemes every money discount of an invoiced line follows
// its detail row as a discount row keyed by that row; a free quantity
// gives none, and a credit note's amounts are negated.
class SalesAnalysisDiscounts : public SalesAnalysis {
protected:
    void SetUp() override {
        SalesAnalysis::SetUp();
        for (const char* t : {"op/opsadet.m", "op/opsadisc.m", "ce/cgrepos.m"}) clear_table(t);
        install_projects({"DA0514"});
    }
    void TearDown() override { install_projects({}); }
    static void entry(const char* order, int line, int sequence, const char* scheme, const char* kind,
                      double amount) {
        char entity[20];
        std::snprintf(entity, sizeof entity, "%-10.10s%4d", order, line);
        cgrepos_row e{};
        std::snprintf(e.repos_key1, sizeof e.repos_key1, "%s",
                      CGRepKey('Y', "DISC", "OPORD", entity, CGRepSeqText(sequence)));
        std::snprintf(e.repos_key2, sizeof e.repos_key2, "%s", CGRepPeriodKey("2026", "01", scheme, "0001", "0001"));
        field_set(e.chg_type, kind);
        e.basecurrval = amount;
        field_set(e.basecurrqual, "GBP");
        ASSERT_TRUE(FileWrite(CG_REPOS_FILE, 2, &e, 0));
    }
    struct disc {
        std::string key, scheme;
        double amount;
    };
    static std::vector<disc> discounts() {
        std::vector<disc> out;
        for (const opsadisc_row& r : rows_of<opsadisc_row>("op/opsadisc.m"))
            out.push_back({std::string(field_text(r.sa_key)), std::string(field_text(r.scheme)), r.amount});
        return out;
    }
};

TEST_F(SalesAnalysisDiscounts, MoneyDiscountsOfALineFollowItsDetailRow) {
    entry("S7", 1, 1, "LD01", "PCT", 6);
    entry("S7", 1, 2, "FR01", "FOC", 0);
    entry("S7", 1, 3, "LD02", "AMT", 1.5);
    entry("S7", 2, 1, "LD01", "PCT", 4);
    entry("S8", 1, 1, "LD01", "PCT", 99);  // another order's
    invoice_run_context ctx = order("S7", 0, 100);
    ASSERT_EQ(invp_sales_analysis(ctx), 0);
    const auto rows = discounts();
    ASSERT_EQ(rows.size(), 3u);
    // The key: customer, warehouse, product, day number and sequence of
    // the detail row, and the discount's own sequence.
    const std::string shirt = std::string("CUST1   01SHIRT               ").substr(0, 30);
    EXPECT_EQ(rows[0].key.substr(0, 30), shirt);
    EXPECT_EQ(rows[0].key.size(), 48u);
    EXPECT_EQ(rows[0].key.substr(42), "000001");
    EXPECT_EQ(rows[1].key.substr(42), "000002");
    EXPECT_EQ(rows[0].scheme, "LD01");
    EXPECT_DOUBLE_EQ(rows[0].amount, 6);
    EXPECT_EQ(rows[1].scheme, "LD02");
    EXPECT_DOUBLE_EQ(rows[1].amount, 1.5);
    EXPECT_EQ(rows[2].key.substr(0, 30), std::string("CUST1   01TIE                 "));
    EXPECT_EQ(rows[2].key.substr(42), "000001");
    EXPECT_DOUBLE_EQ(rows[2].amount, 4);
}

TEST_F(SalesAnalysisDiscounts, ACreditNoteNegatesItsDiscounts) {
    entry("CN2", 2, 1, "LD01", "AMT", 2.25);
    invoice_run_context ctx = order("CN2", 0, 100);
    ASSERT_EQ(invp_sales_analysis(ctx), 0);
    const auto rows = discounts();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].amount, -2.25);
}

TEST_F(SalesAnalysisDiscounts, WithoutDiscountSchemesNoRowIsWritten) {
    install_projects({"DA0690"});
    entry("S9", 1, 1, "LD01", "PCT", 6);
    invoice_run_context ctx = order("S9", 0, 100);
    ASSERT_EQ(invp_sales_analysis(ctx), 0);
    EXPECT_TRUE(discounts().empty());
}

}  // namespace
