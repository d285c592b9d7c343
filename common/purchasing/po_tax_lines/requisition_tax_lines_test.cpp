// The tax lines of requisitions on the temporary company: one IPI line per
// VAT code of the goods lines, the same after a rerun, none for an IPI of
// 0 or a service that is not on file, the account under the header's
// nominal company (kept as it is with NECONLY), and the ICMS line.
#include "common/purchasing/po_tax_lines/requisition_tax_lines.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/brazil_taxes.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

// Set up during static initialisation, before a test body runs, since the helpers below write into
// this company's tables.
TempCompanyEnvironment* const company = temp_company();

std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

// The rate of 10 matters only where poreq_line_lp_taxes computes the IPI. The tests of the tax
// lines put the IPI on the goods lines themselves and use just the service and account of this
// row.
void vat(const char* code, const char* service, const char* account) {
    cevat_row r{};
    field_set(r.vat_code, code);
    r.rate = 10;
    field_set(r.tax_service, service);
    field_set(r.nominal_account, account);
    put_row("ce/cevat.m", r);
}

// Builds the raw 293-byte row by offset: code at 0, description at 22, unit at 86. These must
// agree with the offsets poreq_tax_line_new reads from.
void service(const char* code) {
    char row[293] = {};
    std::snprintf(row, 22, "%-21.21s", code);
    std::snprintf(row + 22, 22, "%s tax", code);
    std::snprintf(row + 86, 12, "%s", "EACH");
    put_row(path_of(22, "poserv.m").c_str(), row);
}

// Stores a goods line with its taxes already in the extension struct, in place of a run of
// poreq_line_lp_taxes. The ASSERT at the end returns from this helper only, which is why it has to
// be a void function.
void goods_line(int n, const char* vat_code, double ipi, double icms) {
    poreqd_row r{};
    std::snprintf(r.requisition_number, 11, "%-10.10s", "R1");
    std::snprintf(r.line_number, sizeof r.line_number, "%04d", n);
    field_set(r.line_type, "P");
    field_set(r.warehouse, "01");
    field_set(r.product_code, "WIDGET");
    field_set(r.line_vat_code, vat_code);
    field_set(r.goods_vat_ind, "G");
    r.quantity = r.stock_quantity = 1;
    r.net_unit_cost = 100;
    poreqd_x x{};
    x.ipi_amount = ipi;
    x.icms_amount = icms;
    FXMarkColumns(POREQD_FILE, -1);
    FileWritex(POREQD_FILE, 1, -1, &r, &x, 0, sizeof r, sizeof x);
    ASSERT_GE(errcode, 0);
}

// The header of the requisition goods_line writes to. Its rate of 0 lets the tests see it replaced
// by 1, and nl_company "AB" is what gets laid over the accounts.
poreq_row header() {
    poreq_row h{};
    h.current_status = '5';
    std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", "R1");
    field_set(h.nl_company, "AB");
    h.currency_rate = 0;
    return h;
}

// What the tests compare of a stored tax line, with trailing blanks removed from the texts. The
// account comes from the line's coding row, so it also shows that the coding was written.
struct tax_line {
    std::string key;
    std::string product;
    std::string vat_code;
    double cost;
    std::string account;
    double local_cost;
};

// Reads the tax lines of "R1" back in key order, both IPI and ICMS since both carry "V". It is
// called after in_process has returned, so it checks what was stored and not what the code held in
// memory.
std::vector<tax_line> tax_lines() {
    std::vector<tax_line> out;
    const int h = dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0);
    char key[32] = "R1        ";
    poreqd_row r{};
    // Positions on the bare number, so that the first DBI_NEXT gives the first line. Nothing else
    // uses this handle during the loop, so it need not be set back as in the code under test.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0 && std::strncmp(r.requisition_number, "R1  ", 4) == 0) {
        if (r.goods_vat_ind[0] != 'V') continue;
        const std::string k = std::string(r.requisition_number, 10) + std::string(r.line_number, 4);
        out.push_back({k, std::string(rtrim(field_text(r.product_code))), std::string(rtrim(field_text(r.line_vat_code))),
                       r.total_fcost, std::string(rtrim(std::string(ponl_line_account(k.c_str(), 'R')))), r.total_cost});
    }
    dbi_close(h, 0);
    return out;
}

// Starts each test without requisition lines and codings, so that line numbers can be foretold.
// Codes A, B and C name a service that is on file, so a line missing for one of them has another
// cause; X names one that is never written.
class RequisitionTaxLines : public ::testing::Test {
protected:
    void SetUp() override {
        set_key("LEGALPAPER", "INVOICE");
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(257, "poreqdlp.m").c_str());
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        vat("A", "IPISRV", "IPI-200");
        vat("B", "IPISRV", "IPI-210");
        vat("C", "IPISRV", "IPI-220");
        vat("X", "NOSUCH", "IPI-230");
        service("IPISRV");
        service("ICMSSRV");
        cestate_row s{};
        field_set(s.statcode, "SP");
        field_set(s.icms_account, "ICMS-300");
        field_set(s.service, "ICMSSRV");
        put_row(path_of(84, "cestate.m").c_str(), s);
    }
};

// Code A has 5 + 3 = 8 and B has 7, so the total goes from 400 to 415. The rerun takes those 15
// off and adds them again. The ICMS of 18 on the lines must not enter the total.
TEST_F(RequisitionTaxLines, OneIpiLinePerVatCodeAndNoMoreAfterARerun) {
    goods_line(1, "A", 5, 18);
    goods_line(2, "B", 7, 18);
    goods_line(3, "A", 3, 18);
    goods_line(4, "C", 0, 0);
    const child_result r = in_process([] {
        poreq_row h = header();
        poreq_x x{};
        double total = 400;
        EXPECT_EQ(poreq_ipi_lines(h, &total, x), -1);
        EXPECT_DOUBLE_EQ(total, 415);
        EXPECT_DOUBLE_EQ(h.currency_rate, 1) << "a rate of 0 is taken as 1";
        EXPECT_EQ(poreq_ipi_lines(h, &total, x), -1);
        EXPECT_DOUBLE_EQ(total, 415) << "the earlier lines are taken off first";
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto lines = tax_lines();
    ASSERT_EQ(lines.size(), 2u) << "code C has no IPI";
    // Follows the four goods lines even after the second run, which shows that the erased lines
    // gave their numbers back.
    EXPECT_EQ(lines[0].key, "R1        0005");
    EXPECT_EQ(lines[0].vat_code, "A");
    EXPECT_DOUBLE_EQ(lines[0].cost, 8);
    EXPECT_EQ(lines[0].product, "IPISRV");
    // "AB" replaces the first two characters of "IPI-200" and the rest stays.
    EXPECT_EQ(lines[0].account, "ABI-200") << "the nominal company over the account";
    EXPECT_EQ(lines[1].key, "R1        0006");
    EXPECT_EQ(lines[1].vat_code, "B");
    EXPECT_DOUBLE_EQ(lines[1].cost, 7);
}

// Where rates are kept (DA0659) a tax line is costed in local currency
// through the requisition's own rates, as its other lines are, not at the
// header's plain rate. The kept rate takes pounds to euros ("/" 1.25: a
// pound is 0.80 EUR), so 10.00 EUR are 12.50 GBP, not 5.00.
TEST_F(RequisitionTaxLines, UnderKeptRatesTheLocalCostComesFromTheRequisitionsRates) {
    goods_line(1, "A", 10, 0);
    currency_test::write_classic("t1");
    const child_result r = in_process([] {
        install_projects({"DA0659"});
        set_key("BASECURR", "GBP");
        poreq_row h = header();
        field_set(h.currency_code, "EUR");
        // Differs from exrate1 on purpose, so that the two ways of costing cannot give the same
        // result: 10 / 2 is 5, while 10 * 1.25 is 12.5.
        h.currency_rate = 2;
        h.create_date = 9000;
        poreq_x x{};
        x.exrate1 = 1.25;
        field_set(x.exop1, "/");
        double total = 100;
        EXPECT_EQ(poreq_ipi_lines(h, &total, x), -1);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto lines = tax_lines();
    ASSERT_EQ(lines.size(), 1u);
    // The cost in the requisition's own currency is the IPI as it stands; only the local cost goes
    // through the rates.
    EXPECT_DOUBLE_EQ(lines[0].cost, 10);
    EXPECT_DOUBLE_EQ(lines[0].local_cost, 12.5);
}

// The rebuild still reports -1, because a code without a service is passed over and does not fail
// the run. The total stays at 100 since nothing was built, and "ENTER" is the input handed over
// for the popup.
TEST_F(RequisitionTaxLines, AMissingServiceMakesNoLine) {
    goods_line(1, "X", 5, 0);
    const child_result r = in_process(
        [] {
            poreq_row h = header();
            poreq_x x{};
            double total = 100;
            EXPECT_EQ(poreq_ipi_lines(h, &total, x), -1);
            EXPECT_DOUBLE_EQ(total, 100);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP missing_service (\"NOSUCH\")"), std::string::npos) << r.transcript;
    EXPECT_TRUE(tax_lines().empty());
}

// The ICMS of the two lines adds up to 30 and makes a single line, whatever their VAT codes.
// Without NECONLY the account would become "ABMS-300".
TEST_F(RequisitionTaxLines, WithNeconlyTheAccountStaysAsTheStateGivesIt) {
    goods_line(1, "A", 0, 18);
    goods_line(2, "B", 0, 12);
    const child_result r = in_process([] {
        // Must be set before the ICMS line is made, as the account is laid out while its coding is
        // written.
        setenv("NECONLY", "1", 1);
        poreq_row h = header();
        poreq_x x{};
        field_set(x.delivery_state, "SP");
        EXPECT_EQ(poreq_icms_line(h, x, 0), -1);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto lines = tax_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].product, "ICMSSRV");
    EXPECT_DOUBLE_EQ(lines[0].cost, 30);
    EXPECT_EQ(lines[0].account, "ICMS-300");
    // An ICMS line is stored without a VAT code, unlike an IPI line, which keeps the code it was
    // built for.
    EXPECT_EQ(lines[0].vat_code, "");
}

// The gross is 2 * 50 = 100. Code A's rate of 10 makes the IPI 10, and the state's 18 makes the
// ICMS 18, or 19.8 when "Y" adds the IPI to the base. The discount is taken on the unit cost, not
// on the gross: 5% of 50 is 2.5, while a plain 3 stays 3.
TEST_F(RequisitionTaxLines, TheTaxesOfALineFromTheHeadersOperationsAndState) {
    cetaxop_row ipi{};
    std::snprintf(ipi.tax_op_code, sizeof ipi.tax_op_code, "%-3.3s", "RP1");
    ipi.ipi_tax[0] = '1';
    ipi.icms_tax[0] = '1';
    put_row(path_of(82, "cetaxop.m").c_str(), ipi);
    // The same row under a second code. State, product and header all name this pair, so the
    // expected figures do not hang on which of them the lookup follows.
    cetaxop_row icms = ipi;
    std::snprintf(icms.tax_op_code, sizeof icms.tax_op_code, "%-3.3s", "RC1");
    put_row(path_of(82, "cetaxop.m").c_str(), icms);
    cestate_row s{};
    field_set(s.statcode, "RS");
    field_set(s.icms_tax, "RC1");
    field_set(s.ipi_tax, "RP1");
    s.icms_rate = 18;
    field_set(s.icms_account, "ICMS-300");
    field_set(s.service, "ICMSSRV");
    put_row(path_of(84, "cestate.m").c_str(), s);
    stockl_row item{};
    std::snprintf(item.warehouse, sizeof item.warehouse + 1, "%-2.2s", "01");
    std::snprintf(item.product, sizeof item.product, "%-20.20s", "WIDGET");
    field_set(item.icms_op, "RC1");
    field_set(item.ipi_op, "RP1");
    put_row(path_of(88, "stockl.m").c_str(), item);
    struct {
        const char* ipi_on_icms;
        const char* discount;
        double ipi;
        double icms;
        double line_discount;
    } cases[] = {
        {"N", "5%", 10, 18, 2.5},
        {"Y", "3", 10, 19.8, 3},
    };
    for (const auto& c : cases) {
        const child_result r = in_process([&] {
            poreq_x header_ext{};
            field_set(header_ext.icms_tax_code, "RC1");
            field_set(header_ext.ipi_tax_code, "RP1");
            field_set(header_ext.delivery_state, "RS");
            field_set(header_ext.ipi_on_icms, c.ipi_on_icms);
            poreqd_row line{};
            field_set(line.line_type, "P");
            field_set(line.warehouse, "01");
            field_set(line.product_code, "WIDGET");
            field_set(line.line_vat_code, "A");
            line.foreign_cost = 50;
            line.net_foreign_cost = 50;
            line.quantity = 2;
            // Cleared, so no ICMS discount from an earlier calculation comes in.
            poreqd_x x{};
            EXPECT_EQ(poreq_line_lp_taxes(header_ext, x, line, 2, c.discount), -1);
            EXPECT_DOUBLE_EQ(x.ipi_amount, c.ipi) << c.ipi_on_icms;
            EXPECT_DOUBLE_EQ(x.ipi_tax_rate, 10);
            // Compared with a tolerance because 19.8 has no exact binary form.
            EXPECT_NEAR(x.icms_amount, c.icms, 1e-9) << c.ipi_on_icms;
            EXPECT_DOUBLE_EQ(x.icms_tax_rate, 18);
            EXPECT_DOUBLE_EQ(x.line_discount, c.line_discount);
            // "0" marks the line as an ordinary one, though it carries both taxes.
            EXPECT_EQ(x.icms_line[0], '0');
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
}

}  // namespace
