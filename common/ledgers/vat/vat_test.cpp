/*
 * Runs the VAT functions against real table rows that the fixture clears and refills before each
 * of its tests. Most checks run inside in_process or in_child, whose status must be 0 and whose
 * transcript shows the pop-ups that were raised. Project settings are made before such a run
 * starts, because the functions under test choose their checks by them. The running totals need no
 * tables and are tested without the fixture.
 */
#include "common/ledgers/vat/vat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "tables/extensions_ledgers.h"
#include "tables/requisitions.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, so the environment is requested before a test body uses the
// tables.
TempCompanyEnvironment* const company = temp_company();

// Fields that are not passed stay zero; by default a code has neither an account nor a partner.
cevat_row code_row(const char* code, double rate, const char* account = "", const char* partner = "") {
    cevat_row r{};
    field_set(r.vat_code, code);
    field_set(r.description, std::string("VAT ") + code);
    r.rate = rate;
    field_set(r.nominal_account, account);
    field_set(r.partner_code, partner);
    return r;
}

// Builds the extension row that carries a code's ledger, pending account and non-recoverable
// percentage. A code without such a row is a case of its own, see "Z" below.
cevatg_row general_ext(const char* code, char ledger, const char* pending, double non_recoverable) {
    cevatg_row r{};
    field_set(r.base_key, code);
    r.ledger = ledger;
    field_set(r.pending_account, pending);
    r.non_recov_rate = non_recoverable;
    return r;
}

// Sets the first byte of the flag; the second stays NUL from the initialisation.
cevati_row inclusive_ext(const char* code, char flag) {
    cevati_row r{};
    field_set(r.base_key, code);
    r.inclusive[0] = flag;
    return r;
}

// The classes are padded to the field width because vat_matrix_lookup searches with blank-padded
// keys; an empty class becomes the blank one that stands for any item or any party.
cevatmat_row matrix_row(const char* item, const char* party, const char* code) {
    cevatmat_row r{};
    field_pad(r.item_class, sizeof r.item_class, item);
    field_pad(r.party_class, sizeof r.party_class, party);
    field_set(r.vat_code, code);
    return r;
}

// The number is padded because req_lines_net_value compares the whole field, blanks included.
poreqd_row req_line(const char* number, const char* line, double value, const char* code) {
    poreqd_row r{};
    field_pad(r.requisition_number, sizeof r.requisition_number, number);
    field_set(r.line_number, line);
    r.total_cost = value;
    field_set(r.line_vat_code, code);
    return r;
}

// Each test starts from the same five codes and with no project installed; a test that needs a
// project or more rows adds them itself.
class Vat : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"ce/cevat.m", "ce/cevatg.m", "ce/cevati.m", "ce/cevatmat.m", "po/poreqd.m"}) clear_table(t);
        put_row("ce/cevat.m", code_row("S", 20, "2200"));
        put_row("ce/cevat.m", code_row("P", 17.5, "2210"));
        put_row("ce/cevat.m", code_row("Z", 0, "2220"));
        // The one code with a partner: "EC" stands for the pair of "S" and "EC".
        put_row("ce/cevat.m", code_row("EC", 15, "2230", "S"));
        put_row("ce/cevat.m", code_row("I", 20, "2240"));
        // The rows give three kinds of ledger: "P" has a purchase ledger, "S" a blank one, and "Z"
        // has no extension row, so its ledger reads as NUL.
        put_row("ce/cevatg.m", general_ext("P", 'P', "2300", 40));
        put_row("ce/cevatg.m", general_ext("S", ' ', "", 0));
        put_row("ce/cevati.m", inclusive_ext("I", 'Y'));
        set_projects({});
    }
};

// The same call, "P" against the sales set, fails with the project and passes without it.
TEST_F(Vat, LedgerOfACodeCheckedOnlyWithTheRegisterProject) {
    set_projects({"DA0370"});
    const child_result r = in_process(
        [] {
            // The one pop-up of this run; the ENTER passed to in_process answers it.
            EXPECT_EQ(vat_code_check("P", nullptr, VAT_CHECK_POPUP, 0, "R ", nullptr), 0);
            EXPECT_EQ(vat_code_check("P", nullptr, VAT_CHECK_SILENT, 0, "P ", nullptr), -1);
            EXPECT_EQ(vat_code_check("S", nullptr, VAT_CHECK_SILENT, 0, "P ", nullptr), -1);  // blank ledger
            EXPECT_EQ(vat_code_check("S", nullptr, VAT_CHECK_SILENT, 0, "R ", nullptr), -1);
            EXPECT_EQ(vat_code_check("Z", nullptr, VAT_CHECK_SILENT, 0, "R ", nullptr), -1);  // no row: NUL ledger
            // The handle -1 shows that an empty set is accepted before a read is tried.
            EXPECT_EQ(vat_ledger_allowed("P", "", -1), 1);
            // Starts at a value that no call returns, so the checks prove that the rate was
            // written.
            double rate = -1;
            EXPECT_EQ(vat_nonrec_rate("P", &rate, VAT_CHECK_SILENT, "P "), -1);
            EXPECT_DOUBLE_EQ(rate, 40);
            EXPECT_EQ(vat_nonrec_rate("P", &rate, VAT_CHECK_SILENT, "R "), 0);
            // The refused ledger must reset the 40 of the call before.
            EXPECT_DOUBLE_EQ(rate, 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("invalid_vat_ledger (\"P\")"), std::string::npos) << r.transcript;

    set_projects({});
    EXPECT_EQ(in_process([] { EXPECT_EQ(vat_code_check("P", nullptr, VAT_CHECK_SILENT, 0, "R ", nullptr), -1); }).status,
              0);
}

// The two ENTER keys answer the two pop-ups, for the blank and the missing code; a silent call
// raises none.
TEST_F(Vat, BlankAndMissingCodesByCheckMode) {
    const child_result r = in_child(
        [] {
            EXPECT_EQ(vat_code_check("", nullptr, VAT_CHECK_SILENT, 1, "", nullptr), -1);
            EXPECT_EQ(vat_code_check("   ", nullptr, VAT_CHECK_SILENT, 0, "", nullptr), 0);
            EXPECT_EQ(vat_code_check("", nullptr, VAT_CHECK_POPUP, 0, "", nullptr), 0);
            EXPECT_EQ(vat_code_check("Q", nullptr, VAT_CHECK_POPUP, 0, "", nullptr), 0);
            // The failed read's status must still be there after the pop-up.
            EXPECT_EQ(errcode, MISSING);
            EXPECT_EQ(vat_code_check("Q", nullptr, VAT_CHECK_SILENT, 0, "", nullptr), 0);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP vat_code_blank"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("vat_code_missing (\"Q\")"), std::string::npos);

    // The fatal modes end the program.
    for (int type : {VAT_CHECK_FATAL, VAT_CHECK_DEFAULT}) {
        // These calls do not return, so each runs in a child of its own and is judged by the exit
        // status.
        EXPECT_EQ(in_child([type] { vat_code_check("Q", nullptr, type, 0, "", nullptr); }).status, 1) << type;
        EXPECT_EQ(in_child([type] { vat_code_check("", nullptr, type, 0, "", nullptr); }).status, 1) << type;
    }
}

TEST_F(Vat, ValuesOfACode) {
    set_projects({"DA0370"});
    EXPECT_EQ(in_process([] {
                  double rate = -1;
                  EXPECT_EQ(vat_rate("P", &rate, VAT_CHECK_SILENT), -1);
                  EXPECT_DOUBLE_EQ(rate, 17.5);
                  EXPECT_EQ(vat_rate("Q", &rate, VAT_CHECK_SILENT), 0);
                  EXPECT_DOUBLE_EQ(rate, 0);
                  EXPECT_EQ(vat_rate("", &rate, VAT_CHECK_SILENT), 0);  // blank is not accepted

                  char account[17];
                  EXPECT_EQ(vat_nl_code("S", account, VAT_CHECK_SILENT), -1);
                  EXPECT_STREQ(account, "2200");
                  EXPECT_EQ(vat_nl_code("Q", account, VAT_CHECK_SILENT), 0);
                  EXPECT_STREQ(account, "");

                  struct pending_case {
                      const char* code;
                      const char* side;
                      const char* fallback;
                      const char* expect;
                  };
                  // The cases go down the order of choice for the purchase side, then try another
                  // side and a missing code.
                  const pending_case cases[] = {
                      {"P", "P", "9999", "2300"},  // its own pending account
                      {"S", "P", "9999", "9999"},  // none: the fallback
                      {"S", "P", "", "2200"},      // nor that: the nominal account
                      {"P", "S", "9999", "2210"},  // another side: the nominal account
                      {"Q", "P", "9999", ""},
                  };
                  for (const pending_case& c : cases) {
                      // The result is not looked at; the account alone tells the cases apart, and
                      // for "Q" it must be emptied of the previous case's text.
                      vat_pending_account(c.code, account, VAT_CHECK_SILENT, c.side, c.fallback);
                      EXPECT_STREQ(account, c.expect) << c.code << " " << c.side;
                  }
              }).status,
              0);
}

TEST_F(Vat, PartnerCodesFormPairs) {
    EXPECT_EQ(in_process([] {
                  // second starts with text so that a function that forgot to write it would be
                  // noticed.
                  char code[4] = "EC", second[4] = "x";
                  EXPECT_EQ(vat_code_pair(code, second, "R "), 1);
                  EXPECT_STREQ(code, "S");
                  EXPECT_STREQ(second, "EC");
                  // Feeds the partner back in: "S" has none, so code stays and second, still "EC"
                  // from the first call, is emptied.
                  EXPECT_EQ(vat_code_pair(code, second, "R "), 0);  // S has no partner
                  EXPECT_STREQ(code, "S");
                  EXPECT_STREQ(second, "");
                  char blank[4] = " ";
                  std::strcpy(second, "x");
                  EXPECT_EQ(vat_code_pair(blank, second, ""), 0);
                  EXPECT_STREQ(blank, "");
                  EXPECT_STREQ(second, "");
                  const char entered[4] = "EC";
                  // The entered code must survive, although the pair function underneath
                  // overwrites its argument.
                  EXPECT_EQ(vat_code_has_pair(entered), 1);
                  EXPECT_STREQ(entered, "EC");
                  EXPECT_EQ(vat_code_has_pair("P"), 0);
              }).status,
              0);
}

// The second 10 brings 1.66, not 1.67, because the VAT of 20 is 3.33.
TEST(VatRunning, TotalKeepsItsOwnVat) {
    double vat = 0, total = 0;
    EXPECT_DOUBLE_EQ(vat_running_inclusive(&vat, &total, 10, 20, 2), 1.67);
    EXPECT_DOUBLE_EQ(vat_running_inclusive(&vat, &total, 10, 20, 2), 1.66);
    EXPECT_DOUBLE_EQ(vat, 3.33);
    EXPECT_DOUBLE_EQ(total, 20);
    // Small amounts: the VAT of the total grows where the sum of rounded
    // line VAT would stay 0.
    vat = total = 0;
    // The unrounded VAT runs 0.004, 0.008, 0.012 and 0.016, which rounds to 0, 0.01, 0.01 and
    // 0.02; the steps are the differences.
    const double steps[] = {0, 0.01, 0, 0.01};  // 0.02, 0.04, 0.06, 0.08 at 20 %
    for (double step : steps) EXPECT_DOUBLE_EQ(vat_running_exclusive(&vat, &total, 0.02, 20, 2), step);
    EXPECT_DOUBLE_EQ(vat, 0.02);
}

// Code "I" has the inclusive flag, "S" has no such row and "Q" does not exist; the last two must
// leave amounts unchanged.
TEST_F(Vat, InclusiveCodesAndRequisitionNetValue) {
    set_projects({"DA0940"});
    put_row("po/poreqd.m", req_line("R1", "0001", 120, "I"));
    put_row("po/poreqd.m", req_line("R1", "0002", 50, "S"));
    put_row("po/poreqd.m", req_line("R2", "0001", 1000, "S"));
    EXPECT_EQ(in_process([] {
                  EXPECT_DOUBLE_EQ(vat_included_amount(120, "I"), 20);
                  EXPECT_DOUBLE_EQ(vat_included_amount(120, "S"), 0);
                  EXPECT_DOUBLE_EQ(vat_included_amount(120, "Q"), 0);
                  EXPECT_DOUBLE_EQ(vat_inclusive_gross(100, "I"), 120);
                  EXPECT_DOUBLE_EQ(vat_inclusive_gross(100, "S"), 100);
                  // The line of 120 counts 100 and the line of 50 counts in full. The 1000 of "R2"
                  // must stay out, which proves that the loop stops at the next number.
                  EXPECT_DOUBLE_EQ(req_lines_net_value("R", "R1"), 150);
                  EXPECT_DOUBLE_EQ(req_lines_net_value("P", "R1"), 0);
                  EXPECT_DOUBLE_EQ(req_lines_net_value("R", "R9"), 0);
              }).status,
              0);
}

// Each case removes one match more: the pair, then the pair with another item, then another party,
// then both.
TEST_F(Vat, MatrixTriesPairPartyItemThenDefault) {
    struct matrix_case {
        const char* what;
        const char* party;
        const char* item;
        const char* expect;
    };
    const matrix_case with_rows[] = {
        {"pair", "EXPORT", "FOOD", "Z"},
        {"party row for any item", "EXPORT", "CLOTHES", "EC"},
        {"item row when no pair or party row", "HOME", "FOOD", "P"},
        {"nothing: the default", "HOME", "CLOTHES", "S"},
    };
    put_row("ce/cevatmat.m", matrix_row("FOOD", "EXPORT", "Z"));
    put_row("ce/cevatmat.m", matrix_row("", "EXPORT", "EC"));
    put_row("ce/cevatmat.m", matrix_row("FOOD", "", "P"));
    char code[4];
    for (const matrix_case& c : with_rows) {
        vat_matrix_lookup(code, c.party, c.item, "S");
        EXPECT_STREQ(code, c.expect) << c.what;
    }
    // With no rows left the three reads miss and the default decides.
    clear_table("ce/cevatmat.m");
    // The old text must give way even to an empty default.
    std::strcpy(code, "x");
    vat_matrix_lookup(code, "EXPORT", "FOOD", "");
    EXPECT_STREQ(code, "");  // an empty default is used as it stands
}

}  // namespace
