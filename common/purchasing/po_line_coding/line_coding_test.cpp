/*
 * Exercises the splitting of a purchase document line's value over nominal accounts, from single
 * records up to the interactive coding screen. Tests seed the tables directly, call the ponl_
 * functions or feed scripted keys to the screen, then read the tables back and search the
 * transcript for popups and field values. The state lives in one temporary company shared by the
 * tests, so the fixture clears the coding tables and the main settings before a test, and
 * ponl_setup comes before the coding calls. In the calls checked here -1 means the work was done
 * and 0 that it was refused or left.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/ledgers/vat/vat.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/form_defs.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/brazil_taxes.h"
#include "tables/common_browses.h"
#include "tables/extensions_purchasing.h"
#include "tables/line_codes.h"
#include "tables/nominal.h"
#include "tables/nominal_validation.h"
#include "tables/project_bom.h"
#include "tables/project_posting.h"
#include "tables/projects.h"
#include "tables/purchase_invoices.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

// Created during static initialisation, before a test body runs. Later tests also use its root
// directory to build a second data home.
TempCompanyEnvironment* const company = temp_company();

// Joins the directory prefix of a numbered file to a table name, giving the path that clear_table,
// put_row and dbi_open take.
std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

// A coding record as the tests see it.
struct code {
    std::string key;
    std::string account;
    double value = 0;
    double non_recov_vat = 0;
    double recovvat = 0;
    // Compares the doubles exactly, so expected figures must be ones the code reaches without a
    // rounding residue, such as 60 or 3.5. The rescaling test, with its thirds, uses EXPECT_NEAR
    // on the bare values instead.
    bool operator==(const code&) const = default;
};

// Lets googletest print both lists readably when a comparison of records fails.
std::ostream& operator<<(std::ostream& out, const code& c) {
    return out << "{" << c.key << " " << c.account << " " << c.value << " " << c.non_recov_vat << " " << c.recovvat
               << "}";
}

// Builds keys with ponl_key itself, so the tests follow its layout. Elsewhere here the first 23
// characters, the letter and a line key blank padded to 22, serve as the prefix shared by the
// records of a line, with the sequence after them.
std::string key_of(char letter, const char* line, int sequence) {
    char k[32];
    ponl_key(letter, line, sequence, k);
    return k;
}

// Writes a record straight to the table without the rounding, defaults or checks of the functions
// under test. Sequences may therefore have gaps, which the copy and store tests rely on. The
// ASSERT inside leaves only this helper when it fails; the calling test runs on, marked as failed.
void put_code(char letter, const char* line, int sequence, const char* account, double value,
              double non_recov_vat = 0, double recovvat = 0) {
    ponlcode_row row{};
    ponlcode_ext x{};
    ponl_key(letter, line, sequence, row.coding_key);
    field_set(row.account, account);
    row.value = value;
    // The base value equals the value, as if the exchange rate were 1. Only the test that runs
    // ponl_setup with a rate of 2 looks at a base value, and there the record comes from
    // ponl_enter_code.
    row.base_value = value;
    x.non_recov_vat = non_recov_vat;
    x.recovvat = recovvat;
    FXMarkColumns(PONL_FILE, -1);
    ASSERT_TRUE(FileWritex(PONL_FILE, 1, -1, &row, &x, 0, sizeof row, sizeof x)) << dbi_errmsg();
}

// Adds the project row that goes with a coding record. It is tied to it by nothing but the equal
// coding key, so deleting, moving or storing the coding must deal with this row as well.
void put_project(const std::string& key, const char* project, const char* exprev) {
    ponlext_row row{};
    field_set(row.coding_key, key.c_str());
    field_set(row.project_code, project);
    field_set(row.exprev_code, exprev);
    put_row(path_of(PONL_EXT_FILE, "ponlext.m").c_str(), row);
}

// Adds the legal paper row under the same coding key. It goes through lp_record_write, where -1 is
// the successful answer, and is marked as not taxed.
void put_legal(const std::string& key, double amount) {
    ponlcol_row row{};
    field_set(row.coding_key, key.c_str());
    field_set(row.taxed, "n");
    row.amount = amount;
    ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, &row, LP_PO_CODING), -1);
}

bool has_project(const std::string& key) {
    char k[32];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    ponlext_row row{};
    // A successful call is not enough to prove a match; errcode must be zero too, the same
    // condition that codes() puts on its first read.
    return FileRead(PONL_EXT_FILE, 1, 'D', 1, k, 0, &row, 0) && errcode == 0;
}

bool has_legal(const std::string& key) {
    ponlcol_row row{};
    return lp_record_read(LP_READ_EQUAL, 1, key.c_str(), 0, &row, LP_PO_CODING) != 0;
}

// Every coding record whose key starts with prefix, in key order.
std::vector<code> codes(const std::string& prefix) {
    // Works as a positioned scan: one exact read at the prefix sets the place in the index, then
    // next-reads walk on until a key no longer starts with the prefix. Callers add trailing blanks
    // to the prefix when a longer line key must not match.
    std::vector<code> out;
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    ponlcode_row row{};
    ponlcode_ext x{};
    FXMarkColumns(PONL_FILE, -1);
    FileReadx(PONL_FILE, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x);
    // A prefix such as "O" is not a whole key, so this read usually finds no equal record and its
    // row must not be used. The loop then goes directly to the next-read, which carries on from
    // that place.
    bool have = errcode == 0;
    for (;;) {
        // Index order keeps equal prefixes together, so the first record beyond them ends the
        // scan, and records of other lines or letters are left out.
        if (have && std::strncmp(row.coding_key, prefix.c_str(), prefix.size()) == 0) {
            out.push_back({row.coding_key, std::string(field_text(row.account)), row.value, x.non_recov_vat,
                           x.recovvat});
        } else if (have) {
            break;
        }
        char next[64] = {};
        FXMarkColumns(PONL_FILE, -1);
        // Reading past the last record ends the scan as well. That is the usual way out when the
        // prefix is the last one in the table.
        if (!FileReadx(PONL_FILE, 1, -1, 'N', 1, next, 0, &row, &x, 0, sizeof row, sizeof x) || errcode < 0) break;
        have = true;
    }
    return out;
}

// Writes a VAT code with its rate in percent and the percentage of that VAT which cannot be
// recovered. With 20 and 50, an amount of 100 carries 20 of VAT, 10 of it non-recoverable. The VAT
// table is not cleared by the fixture, hence the erase before the write.
void vat_code(const char* c, double rate, double non_recov_rate) {
    cevat_row row{};
    cevat_ext x{};
    field_set(row.vat_code, c);
    row.rate = rate;
    x.non_recov_rate = non_recov_rate;
    // Each test writes its own codes: one an earlier test wrote goes.
    char key[8];
    std::snprintf(key, sizeof key, "%s", c);
    FXMarkColumns(3, -1);
    if (FileRead(3, 1, 'D', 1, key, 1, nullptr, 0)) FileErasex(3, 1, -1, key, 1);
    FXMarkColumns(3, -1);
    ASSERT_TRUE(FileWritex(3, 1, -1, &row, &x, 0, sizeof row, sizeof x)) << dbi_errmsg();
}

// Gives tests a common start: empty coding, project and legal paper tables, no default accounts or
// VAT code, and the project, nominal and legal paper features off. A test turns on what it needs.
class LineCoding : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"ponlcode.m", "ponlcodg.m", "ponlcodrx.m", "ponlext.m", "ponlcol.m"}) {
            clear_table(path_of(PONL_FILE, t).c_str());
        }
        // A setting outside this list has to be cleared by the test that makes it, as the job
        // costing test does with JC_INSTAL and PLJCPOST.
        for (const char* k : {"PR_INSTAL", "NL_INSTAL", "LEGALPAPER", "PONLACC", "PONLACCABC", "POVATCODE", "POUSERBUDG"}) {
            set_key(k, nullptr);
        }
        // The empty list takes back the project codes, such as DA0370, that an earlier test named
        // and that change how coding behaves.
        set_projects({});
    }
};

// Runs body on the company opened afresh and expects it to end well.
void run(const std::function<void()>& body, const std::string& script = "") {
    const child_result r = in_process(body, script);
    // The transcript goes with a failure, since it holds the popups and forms that the body
    // brought up.
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// ---------------------------------------------------------------- single records

TEST_F(LineCoding, VatOfAnAmountSplitsRecoverableAndNot) {
    set_projects({"DA0370"});
    run([] {
        vat_code("S", 20, 50);
        vat_code("Z", 20, 0);
        struct {
            const char* code;
            // Code S splits the 20 of VAT on 100 in half, Z has the same rate but nothing
            // non-recoverable, and Q is not written by this test and yields no VAT at all.
            double amount, non_recoverable, recoverable;
        } cases[] = {{"S", 100, 10, 10}, {"Z", 100, 0, 20}, {"Q", 100, 0, 0}};
        for (const auto& c : cases) {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%s", c.code);
            // Starts at -1 so that an expected 0 proves the function wrote the recoverable part
            // and did not just leave it alone.
            double recoverable = -1;
            EXPECT_DOUBLE_EQ(ponl_vat_amount(buffer, c.amount, &recoverable), c.non_recoverable) << c.code;
            EXPECT_DOUBLE_EQ(recoverable, c.recoverable) << c.code;
        }
        // A blank code takes the purchasing default.
        set_key("POVATCODE", "S");
        char blank[4] = "";
        // The function may be called without a place for the recoverable part. It also writes the
        // code it chose back into the caller's buffer, padded to three characters, so the buffer
        // needs room for four.
        EXPECT_DOUBLE_EQ(ponl_vat_amount(blank, 100, nullptr), 10);
        EXPECT_STREQ(blank, "S  ");
    });
}

TEST_F(LineCoding, WildcardsOfASegmentTakeTheTextsCharacters) {
    struct {
        const char* account;
        int segment;
        const char* text;
        const char* result;
    } cases[] = {
        {"4000-???", 2, "A B C", "4000-ABC"}, {"4000-???", 2, "AB", "4000-AB?"}, {"??00-???", 1, "XYZ", "XY00-???"},
        {"??00-???", 0, "XY", "XY00-???"},     {"4000-???", 2, nullptr, "4000-???"}, {"4000", 3, "AB", "4000"},
    };
    for (const auto& c : cases) {
        char account[17];
        std::snprintf(account, sizeof account, "%s", c.account);
        ponl_fill_segment(c.segment, account, c.text);
        EXPECT_STREQ(account, c.result) << c.account << " " << c.segment;
    }
}

TEST_F(LineCoding, ALineWithoutCodingShowsTheDefaultAccount) {
    // The search goes from the narrow setting to the wide one: PONLACC followed by the category
    // ABC first, then plain PONLACC, then blank.
    struct {
        const char* by_category;
        const char* general;
        const char* shown;
    } cases[] = {{"5000-10", "6000", "5000-10"}, {nullptr, "6000", "6000"}, {nullptr, nullptr, ""}};
    for (const auto& c : cases) {
        set_key("PONLACCABC", c.by_category);
        set_key("PONLACC", c.general);
        run([&] {
            ponl_setup("", 1);
            char account[17] = "";
            // The account comes back twice, as the return value and in the buffer, and the two
            // must agree. Looking up a default must not create a record.
            EXPECT_STREQ(ponl_code_find("PO00000001   1", "ABC", nullptr, nullptr, account, 'O', nullptr, nullptr),
                         c.shown);
            EXPECT_STREQ(account, c.shown);
            EXPECT_TRUE(codes("O").empty()) << "nothing is written";
        });
    }
}

TEST_F(LineCoding, AnApportionedLineShowsManyAndIsLeftAlone) {
    set_key("PR_INSTAL", "YES");
    run([] {
        put_code('O', "PO1", 0, "4000", 60);
        put_code('O', "PO1", 1, "5000", 40);
        // A line with one record, unlike PO1 with two, so its own account, project and expense
        // code can be shown.
        put_code('O', "PO2", 0, "7000", 10);
        put_project(key_of('O', "PO2", 0), "PRJ1", "EXP1");
        ponl_setup("", 1);
        // The two functions differ in form: ponl_line_account pads the word with blanks to the
        // width of an account, while ponl_code_find returns it bare.
        EXPECT_STREQ(ponl_line_account("PO1", 'O'), "Many            ");
        char account[17] = "";
        EXPECT_STREQ(ponl_code_find("PO1", "", nullptr, nullptr, account, 'O', nullptr, nullptr), "Many");
        char project[21] = "", exprev[21] = "";
        // The account buffer may be null, and the project and expense code are filled from the
        // project row of the single record.
        EXPECT_STREQ(ponl_code_find("PO2", "", nullptr, nullptr, nullptr, 'O', project, exprev), "7000");
        EXPECT_STREQ(project, "PRJ1");
        EXPECT_STREQ(exprev, "EXP1");
        EXPECT_STREQ(ponl_line_project("PO2", 'O'), "PRJ1");
        EXPECT_STREQ(ponl_line_account("PO3", 'O'), "");

        char typed[17] = "9999";
        // Typing one account over a split line would destroy the split. The call answers -1, as if
        // done, but both records must keep their accounts and values, so the return value alone
        // does not tell whether 9999 was taken.
        EXPECT_EQ(ponl_enter_code("PO1", typed, 100, nullptr, nullptr, 2, 0, 'O', 0, "", "", ""), -1);
        EXPECT_EQ(codes("OPO1"), (std::vector<code>{{key_of('O', "PO1", 0), "4000", 60}, {key_of('O', "PO1", 1), "5000", 40}}));
    });
}

TEST_F(LineCoding, TheSingleRecordOfALineIsWrittenAndRewritten) {
    set_key("LEGALPAPER", "INVOICE");
    run([] {
        // A rate of 2, so that the base value differs from the value and the conversion can be
        // seen at the end of the test.
        ponl_setup("", 2);
        char account[17] = "4000";
        // The value is rounded to the two decimals passed with it, so 100.004 is stored as 100.
        // The 7.5 is the legal paper amount, written to its own row under the same key.
        EXPECT_EQ(ponl_enter_code("PO1", account, 100.004, nullptr, nullptr, 2, 0, 'O', 7.5, "", "", ""), -1);
        EXPECT_EQ(codes("OPO1"), (std::vector<code>{{key_of('O', "PO1", 0), "4000", 100}}));
        ponlcol_row lp{};
        ASSERT_TRUE(lp_record_read(LP_READ_EQUAL, 1, key_of('O', "PO1", 0).c_str(), 0, &lp, LP_PO_CODING));
        EXPECT_DOUBLE_EQ(lp.amount, 7.5);
        EXPECT_STREQ(field_text(lp.taxed).data(), "n");
        char other[17] = "5000";
        // A second entry for the line must replace record 0 and not add a record 1, otherwise the
        // line would turn into a split one.
        EXPECT_EQ(ponl_enter_code("PO1", other, 50, nullptr, nullptr, 2, 0, 'O', 1, "", "", ""), -1);
        EXPECT_EQ(codes("OPO1"), (std::vector<code>{{key_of('O', "PO1", 0), "5000", 50}}));
        ponlcode_row row{};
        char k[32];
        std::snprintf(k, sizeof k, "%s", key_of('O', "PO1", 0).c_str());
        ASSERT_TRUE(FileRead(PONL_FILE, 1, 'D', 1, k, 0, &row, 0));
        // The value 50 divided by the rate 2 gives 25.
        EXPECT_DOUBLE_EQ(row.base_value, 25) << "at the rate of the setup";
    });
}

TEST_F(LineCoding, ABlankAccountWithoutProjectsIsRefused) {
    const child_result r = in_process(
        [] {
            ponl_setup("", 1);
            char account[17] = "";
            // With projects off, a blank account cannot be filled in later from a project, so the
            // call answers 0, shows a popup and writes nothing. The scripted ENTER dismisses that
            // popup.
            EXPECT_EQ(ponl_enter_code("PO1", account, 100, nullptr, nullptr, 2, 0, 'O', 0, "", "", ""), 0);
            EXPECT_TRUE(codes("O").empty());
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP enter_code"), std::string::npos) << r.transcript;
}

// ---------------------------------------------------------------- whole lines

TEST_F(LineCoding, RescalingPutsTheRoundingDifferenceOnTheLastRecord) {
    // Each value is multiplied by the new total over the old one and rounded, and the last record
    // takes whatever is left. For 30 down to 10, the first two become 3.33 and the last 10 - 6.66
    // = 3.34, so the sum stays exact. A new total of 0 leaves a single record of 0.
    struct {
        std::vector<double> before;
        double old_total, new_total;
        std::vector<double> after;
    } cases[] = {
        {{30, 70}, 100, 50, {15, 35}},
        {{10, 10, 10}, 30, 10, {3.33, 3.33, 3.34}},
        {{10, 10, 10}, 30, 0, {0}},
        {{40, 60}, 0, 80, {40, 40}},  // no old total: a factor of 1, the rest on the last
    };
    for (const auto& c : cases) {
        // SetUp runs once per test, not once per case, so records of the case before have to be
        // removed here.
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        run([&] {
            for (size_t i = 0; i < c.before.size(); ++i) put_code('O', "PO1", static_cast<int>(i), "4000", c.before[i]);
            // A neighbouring line under the same letter, to show that the scan of PO1 stops in
            // time.
            put_code('O', "PO2", 0, "4000", 99);
            ponl_setup("", 1);
            // The new total comes before the old one in this call; swapping them would scale the
            // wrong way.
            EXPECT_EQ(ponl_codes_rescale('O', "PO1", c.new_total, c.old_total, "", 2), -1);
            std::vector<double> values;
            for (const code& x : codes("OPO1")) values.push_back(x.value);
            ASSERT_EQ(values.size(), c.after.size());
            // A tolerance is used because values such as 3.34 come from a subtraction and need not
            // equal the literal bit for bit.
            for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.after[i], 1e-9) << i;
            EXPECT_EQ(codes("OPO2").size(), 1u) << "another line is untouched";
        });
    }
}

TEST_F(LineCoding, AnInvoiceLineRescalesItsCodingToItsPresentValue) {
    // The old total is 100 in both cases. A value of 50 halves 60 and 40 to 30 and 20. With the
    // flag "Y" the stored value of 0 is ignored and 3 × 10 = 30 counts, giving 18 and 12.
    struct {
        const char* flag;  // valued as quantity × price when "Y"
        double value;
        std::vector<double> after;
    } cases[] = {
        {"", 50, {30, 20}},
        {"Y", 0, {18, 12}},  // 3 × 10.00
    };
    for (const auto& c : cases) {
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        run([&] {
            // The line key runs supplier, invoice number and line number, blank padded to 22
            // characters in all, which is the width of the line part of a coding key.
            const char* line = "SUP1    INV1         1";
            put_code('I', line, 0, "4000", 60);
            put_code('I', line, 1, "5000", 40);
            ponl_setup("", 1);
            poinvd_row invoice{};
            std::memcpy(invoice.supplier_no, line, 22);
            invoice.value = c.value;
            invoice.qty_invoiced = 3;
            invoice.price = 10;
            field_set(invoice.value_flag, c.flag);
            EXPECT_EQ(ponl_invoice_line_rescale(&invoice, 100, 2), -1);
            std::vector<double> values;
            for (const code& x : codes(std::string("I") + line)) values.push_back(x.value);
            EXPECT_EQ(values, c.after);
        });
    }
}

TEST_F(LineCoding, DeletingARequisitionLineTakesItsRecordsAlone) {
    set_key("PR_INSTAL", "YES");
    set_key("LEGALPAPER", "INVOICE");
    run([] {
        // The second key begins with the first one, so a deletion that compared only the
        // characters given would take it too. The last belongs to another requisition.
        const char* lines[] = {"REQ00000010001", "REQ00000010001XY", "REQ00000010002", "REQ00000020001"};
        for (const char* l : lines) {
            put_code('R', l, 0, "4000", 1);
            put_code('R', l, 1, "5000", 2);
            // The project row hangs on sequence 0 and the legal paper row on sequence 1, so the
            // checks below show that the side tables are cleared for both records of a line.
            put_project(key_of('R', l, 0), "PRJ", "EXP");
            put_legal(key_of('R', l, 1), 3);
        }
        // The same line key under another letter: documents of different kinds share the table and
        // must not touch one another.
        put_code('O', "REQ00000010001", 0, "4000", 1);
        ponl_setup("", 1);
        // Letter D names one requisition line although its records are stored under R. Letter R,
        // used further down, takes the ten-character number and removes the lines beneath it.
        EXPECT_EQ(ponl_codes_delete_doc("REQ00000010001", 'D'), -1);
        // The two trailing blanks keep the XY line out of this check; it is counted separately
        // just below.
        EXPECT_TRUE(codes("RREQ00000010001  ").empty());
        EXPECT_FALSE(has_project(key_of('R', "REQ00000010001", 0)));
        EXPECT_FALSE(has_legal(key_of('R', "REQ00000010001", 1)));
        EXPECT_EQ(codes("RREQ00000010001XY").size(), 2u);
        EXPECT_EQ(codes("RREQ00000010002").size(), 2u);
        EXPECT_EQ(codes("O").size(), 1u);

        // A whole requisition by its ten characters.
        EXPECT_EQ(ponl_codes_delete_doc("REQ0000001", 'R'), -1);
        EXPECT_TRUE(codes("RREQ0000001").empty());
        EXPECT_EQ(codes("RREQ0000002").size(), 2u);

        double total = 0;
        // Deletes one line by its stored letter and reports the sum of the values removed, here 1
        // + 2 = 3.
        EXPECT_EQ(ponl_codes_delete("REQ00000020001", 'R', &total), -1);
        EXPECT_DOUBLE_EQ(total, 3);
        EXPECT_TRUE(codes("R").empty());
    });
}

TEST_F(LineCoding, AnUnknownLetterEndsTheProgramAndDeletesNothing) {
    run([] { put_code('O', "PO1", 0, "4000", 1); });
    // Runs in a child process because the call ends the program, which would otherwise take the
    // test runner with it. The non-zero status is the proof that it did not return normally.
    const child_result r = in_child([] {
        ponl_setup("", 1);
        ponl_codes_delete_doc("PO1", 'X');
    });
    EXPECT_NE(r.status, 0);
    // Read back afterwards from the parent: the unknown letter has to stop the program before a
    // deletion starts.
    run([] { EXPECT_EQ(codes("O").size(), 1u) << dbi_errmsg(); });
}

TEST_F(LineCoding, CopyingRenumbersAndAnInvoiceCopyDropsTheVat) {
    set_projects({"DA0370", "DA0361"});
    set_key("PR_INSTAL", "YES");
    run([] {
        // Sequences 3 and 7 leave gaps on purpose. The copy numbers its records 0 and 1 in key
        // order.
        put_code('O', "PO1", 3, "4000", 60, 6, 12);
        put_code('O', "PO1", 7, "5000", 40, 4, 8);
        put_code('R', "RQ1", 0, "6000", 10, 1, 2);
        put_project(key_of('R', "RQ1", 0), "PRJ", "EXP");
        ponl_setup("", 1);
        // A copy to an invoice sets both VAT figures to zero, while the later copy from
        // requisition to order keeps its 1 and 2. Accounts and values pass unchanged in both.
        EXPECT_EQ(ponl_codes_copy('O', "PO1", 'I', "INV1"), -1);
        EXPECT_EQ(codes("I"), (std::vector<code>{{key_of('I', "INV1", 0), "4000", 60, 0, 0},
                                                 {key_of('I', "INV1", 1), "5000", 40, 0, 0}}));
        EXPECT_EQ(ponl_codes_copy('R', "RQ1", 'O', "PO9"), -1);
        EXPECT_EQ(codes("OPO9"), (std::vector<code>{{key_of('O', "PO9", 0), "6000", 10, 1, 2}}));
        // The project row is copied along with the coding, under the key of the new line.
        EXPECT_STREQ(ponl_line_project("PO9", 'O'), "PRJ");
        EXPECT_EQ(codes("OPO1").size(), 2u) << "the source stays";
    });
}

TEST_F(LineCoding, MovingKeepsSequencesProjectsAndLegalRows) {
    set_key("PR_INSTAL", "YES");
    set_key("LEGALPAPER", "INVOICE");
    run([] {
        put_code('O', "PO1   1", 0, "4000", 60);
        put_code('O', "PO1   1", 1, "5000", 40);
        put_project(key_of('O', "PO1   1", 1), "PRJ", "EXP");
        put_legal(key_of('O', "PO1   1", 0), 2.5);
        ponl_setup("", 1);
        // Unlike a copy, a move keeps the sequence numbers, and the project and legal paper rows
        // must follow to the new key. A row left behind would attach itself to whatever coding is
        // later written at the old line.
        EXPECT_EQ(ponl_codes_move("PO1   1", "PO1   5", 'O'), -1);
        // The trailing blank limits the check to this line, since without it a line key that
        // merely continues PO1   1 would match as well.
        EXPECT_TRUE(codes("OPO1   1 ").empty());
        EXPECT_EQ(codes("OPO1   5"), (std::vector<code>{{key_of('O', "PO1   5", 0), "4000", 60},
                                                        {key_of('O', "PO1   5", 1), "5000", 40}}));
        EXPECT_TRUE(has_legal(key_of('O', "PO1   5", 0)));
        EXPECT_FALSE(has_legal(key_of('O', "PO1   1", 0)));
        EXPECT_FALSE(has_project(key_of('O', "PO1   1", 1)));
        char k[32];
        std::snprintf(k, sizeof k, "%s", key_of('O', "PO1   5", 1).c_str());
        ponlext_row ext{};
        ASSERT_TRUE(FileRead(PONL_EXT_FILE, 1, 'D', 1, k, 0, &ext, 0));
        // The project is read from the new key to show that its contents moved, not only that a
        // row exists there.
        EXPECT_STREQ(field_text(ext.project_code).data(), "PRJ");
    });
}

TEST_F(LineCoding, SavedCodingComesBackByteForByte) {
    run([] {
        put_code('O', "PO1", 0, "4000", 60);
        put_code('O', "PO1", 1, "5000", 40);
        const std::vector<code> before = codes("OPO1");
        ponl_setup("", 1);
        // The saved list is held by the module until ponl_codes_list_free, so saving, changing,
        // restoring and freeing must come in this order.
        EXPECT_EQ(ponl_codes_save_list("PO1", 'O'), -1);
        // Scales 60 and 40 down to 6 and 4. Together with the added sequence 2 this gives the
        // restore both changed records to put back and an extra one to remove.
        EXPECT_EQ(ponl_codes_rescale('O', "PO1", 10, 100, "", 2), -1);
        put_code('O', "PO1", 2, "6000", 1);
        EXPECT_NE(codes("OPO1"), before);
        EXPECT_EQ(ponl_codes_restore_list("PO1", 'O'), -1);
        EXPECT_EQ(codes("OPO1"), before);
        ponl_codes_list_free();
    });
}

// ---------------------------------------------------------------- rows

TEST_F(LineCoding, ALineWithoutRecordsLoadsOneDefaultRow) {
    set_key("PONLACC", "7000");
    run([] {
        ponl_setup("", 1);
        ponl_row* rows = nullptr;
        // Loading takes the 23-character prefix without the sequence and returns the number of
        // rows. With no records there is one row, holding the default account and the full line
        // value, ready for the screen to edit.
        EXPECT_EQ(ponl_codes_load(key_of('O', "PO1", 0).substr(0, 23).c_str(), &rows, 123.45, nullptr, nullptr, "",
                                  2),
                  1);
        ASSERT_NE(rows, nullptr);
        EXPECT_STREQ(rows->account, "7000");
        EXPECT_DOUBLE_EQ(rows->value, 123.45);
        EXPECT_EQ(rows->next, nullptr);
        EXPECT_TRUE(codes("O").empty());
        // The caller owns the list. Freeing takes the address of the pointer and sets it to null,
        // so a later test of the pointer is reliable.
        ponl_rows_free(&rows);
        EXPECT_EQ(rows, nullptr);
    });
}

TEST_F(LineCoding, StoringFewerRowsRenumbersAndErasesTheRest) {
    set_key("PR_INSTAL", "YES");
    set_key("LEGALPAPER", "INVOICE");
    run([] {
        // The records sit at sequences 0, 2, 4, 6 and 8. Storing has to renumber the kept ones and
        // clear away what was at the old higher sequences.
        for (int i = 0; i < 5; ++i) {
            put_code('O', "PO1", i * 2, "1000", 10 + i);
            put_project(key_of('O', "PO1", i * 2), "PRJ", "EXP");
            put_legal(key_of('O', "PO1", i * 2), i);
        }
        ponl_setup("", 1);
        const std::string prefix = key_of('O', "PO1", 0).substr(0, 23);
        ponl_row* rows = nullptr;
        ASSERT_EQ(ponl_codes_load(prefix.c_str(), &rows, 60, nullptr, nullptr, "", 2), 5);
        // Three rows: the second loses its project, a blank fourth row ends the list.
        ponl_row* r = rows;
        field_set(r->account, "4000");
        r->value = 30;
        r = r->next;
        field_set(r->account, "5000");
        // The second row came from sequence 2 and is stored at 1. With its project blanked, no
        // project row may appear there.
        field_set(r->project, "");
        r->value = 20;
        r = r->next;
        field_set(r->account, "6000");
        r->value = 10;
        r = r->next;
        // A blank account ends the list for storing. The fifth row still holds 1000 behind it and
        // is dropped, leaving three records.
        field_set(r->account, "");
        EXPECT_EQ(ponl_codes_store(prefix.c_str(), rows, "", 2), -1);
        ponl_rows_free(&rows);
        EXPECT_EQ(codes("OPO1"), (std::vector<code>{{key_of('O', "PO1", 0), "4000", 30},
                                                    {key_of('O', "PO1", 1), "5000", 20},
                                                    {key_of('O', "PO1", 2), "6000", 10}}));
        EXPECT_TRUE(has_project(key_of('O', "PO1", 0)));
        EXPECT_FALSE(has_project(key_of('O', "PO1", 1)));
        EXPECT_TRUE(has_project(key_of('O', "PO1", 2)));
        // These are the old sequences beyond the new end. Their side rows must go as well, or they
        // would be orphans of coding that no longer exists.
        for (int seq : {4, 6, 8}) {
            EXPECT_FALSE(has_project(key_of('O', "PO1", seq))) << seq;
            EXPECT_FALSE(has_legal(key_of('O', "PO1", seq))) << seq;
        }
        for (int seq : {0, 1, 2}) EXPECT_TRUE(has_legal(key_of('O', "PO1", seq))) << seq;
    });
}

TEST_F(LineCoding, AnInvoiceRowCarriesItsNonRecoverableVat) {
    // The expected figures below hold with these two project codes on; the fixture starts a test
    // with none.
    set_projects({"DA0370", "DA0361"});
    run([] {
        ponl_setup("", 1);
        const std::string prefix = key_of('I', "INV1", 0).substr(0, 23);
        ponl_row row{};
        field_set(row.account, "4000");
        row.value = 100;
        row.non_recov_vat = 5;
        // For an invoice the stored value includes the non-recoverable VAT, so 100 and 5 become
        // 105, with the 5 and the row's own 100 kept beside it.
        EXPECT_EQ(ponl_codes_store(prefix.c_str(), &row, "", 2), -1);
        EXPECT_EQ(codes("I"), (std::vector<code>{{key_of('I', "INV1", 0), "4000", 105, 5, 100}}));
        ponl_row* rows = nullptr;
        ASSERT_EQ(ponl_codes_load(prefix.c_str(), &rows, 0, nullptr, nullptr, "", 2), 1);
        // Loading reverses the addition, 105 - 5 = 100. Without that, the VAT would be added again
        // each time a line was loaded and stored.
        EXPECT_DOUBLE_EQ(rows->value, 100);
        EXPECT_DOUBLE_EQ(rows->non_recov_vat, 5);
        ponl_rows_free(&rows);
    });
}

// ---------------------------------------------------------------- screen

// The screen on a line "PO1" of 100.00, run with the script; its result.
struct screen_run {
    // Neither 0 nor -1, so a body that ended before the screen returned cannot be mistaken for a
    // refusal or an acceptance.
    int result = 99;
    child_result child;
};

// Sets up the same order line for the screen tests and plays the keys to it. The body writes its
// result into a local variable by reference, which works because it runs in the same process.
screen_run coding_screen(const std::string& script, int view = 0,
                         const std::function<void(ponl_screen_call&)>& adjust = nullptr) {
    screen_run out;
    out.child = in_process(
        [&] {
            ponl_setup("", 1);
            ponl_screen_call call{};
            call.letter = 'O';
            std::snprintf(call.line_key, sizeof call.line_key, "PO1");
            std::snprintf(call.product, sizeof call.product, "WIDGET");
            call.line_value = 100;
            call.decimals = 2;
            call.view = view;
            // Runs last, so a test can override any of the fields set above or add one, such as a
            // default expense code.
            if (adjust) adjust(call);
            out.result = ponl_line_screen(&call);
        },
        script);
    return out;
}

TEST_F(LineCoding, TheScreenRefusesSplitsThatDoNotAddUp) {
    // The scripts type accounts and amounts row by row, press F9 to accept, dismiss the popup with
    // ENTER and leave with F1. F8 switches the entry to percentages. Three times 33.33 makes 99.99
    // and fails as a percentage, just as 50 + 49.99 fails against the line value of 100.00.
    struct {
        const char* name;
        std::string script;
        std::string shown;
    } cases[] = {
        {"percent", "F8\n=4000\nENTER\n=33.33\nENTER\n=5000\nENTER\n=33.33\nENTER\n=6000\nENTER\n=33.33\nF9\nENTER\nF1\n",
         "POPUP not_100_%"},
        {"value", "=4000\nENTER\n=50\nENTER\n=5000\nENTER\n=49.99\nF9\nENTER\nF1\n",
         "POPUP values_not_equal (\"99.99\", \"100.00\")"},
        {"amount without account", "=4000\nENTER\n=50\nENTER\nENTER\n=50\nF9\nENTER\nF1\n", "POPUP no_gl_code"},
        {"account twice", "=4000\nENTER\n=50\nENTER\n=4000\nENTER\n=50\nF9\nENTER\nF1\n",
         "POPUP account_duplicated"},
        {"blank last row", "=4000\nF6\nENTER\nF1\n", "POPUP finish_page"},
        {"first page", "F3\nENTER\nF1\n", "POPUP first_page"},
    };
    for (const auto& c : cases) {
        const screen_run r = coding_screen(c.script);
        EXPECT_EQ(r.child.status, 0) << c.name << "\n" << r.child.transcript;
        EXPECT_EQ(r.result, 0) << c.name;
        EXPECT_NE(r.child.transcript.find(c.shown), std::string::npos) << c.name << "\n" << r.child.transcript;
        // A refused split must leave no partial records, so the table is checked after each case.
        run([] { EXPECT_TRUE(codes("O").empty()); });
    }
}

TEST_F(LineCoding, AnAcceptedSplitIsStoredAsTheLinesRecords) {
    struct {
        const char* name;
        std::string script;
    } cases[] = {
        {"by value", "=4000\nENTER\n=60\nENTER\n=5000\nENTER\n=40\nF9\n"},
        {"by percent", "F8\n=4000\nENTER\n=60\nENTER\n=5000\nENTER\n=40\nF9\n"},
    };
    for (const auto& c : cases) {
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        const screen_run r = coding_screen(c.script);
        EXPECT_EQ(r.child.status, 0) << c.name << "\n" << r.child.transcript;
        EXPECT_EQ(r.result, -1) << c.name << "\n" << r.child.transcript;
        run([] {
            EXPECT_EQ(codes("O"), (std::vector<code>{{key_of('O', "PO1", 0), "4000", 60},
                                                     {key_of('O', "PO1", 1), "5000", 40}}));
        });
    }
    // Leaving with F1 keeps what was stored.
    const screen_run left = coding_screen("=7000\nENTER\n=100\nF1\n");
    // The row typed last adds up to the full 100 and would have been accepted; leaving is what
    // discards it, and the two records from the final case above remain.
    EXPECT_EQ(left.result, 0);
    run([] { EXPECT_EQ(codes("O").size(), 2u); });
}

TEST_F(LineCoding, InViewModeOnlyPagingAndLeavingAreAllowed) {
    run([] {
        put_code('O', "PO1", 0, "4000", 60);
        put_code('O', "PO1", 1, "5000", 40);
    });
    // The last argument turns on view mode. Five of the six keys, F1 to F8, are answered with a
    // bell, and F9 is the one that leaves.
    const screen_run r = coding_screen("F1\nF2\nF4\nF5\nF8\nF9\n", 1);
    EXPECT_EQ(r.child.status, 0) << r.child.transcript;
    EXPECT_EQ(r.result, 0);
    size_t bells = 0;
    // Counts the bells by searching on from one character past the last hit, until nothing more is
    // found.
    for (size_t at = r.child.transcript.find("BELL"); at != std::string::npos;
         at = r.child.transcript.find("BELL", at + 1)) {
        ++bells;
    }
    EXPECT_EQ(bells, 5u) << r.child.transcript;
    run([] {
        EXPECT_EQ(codes("O"), (std::vector<code>{{key_of('O', "PO1", 0), "4000", 60},
                                                 {key_of('O', "PO1", 1), "5000", 40}}));
    });
}

TEST_F(LineCoding, AShortCodeSpreadsItsRowsValueByItsPercentages) {
    set_key("NL_INSTAL", "YES");
    // The accounts in this test are plain four-character codes, and the setting describes that
    // shape.
    set_key("NLCODESTR", "4");
    clear_table("nl/nlcode.m");
    nlcode_row shortcode{};
    // The short code and its line number are padded to the full field width, since they form the
    // key under which the record is looked up.
    field_pad(shortcode.short_code, sizeof shortcode.short_code, "SPLIT");
    field_pad(shortcode.line_no, sizeof shortcode.line_no, "   1");
    field_set(shortcode.posting_code_01, "4000");
    shortcode.percent_01 = 60;
    field_set(shortcode.posting_code_02, "5000");
    shortcode.percent_02 = 40;
    put_row("nl/nlcode.m", shortcode);
    // The short code on the first row, an account in use on the second:
    // the second share is put in before it.
    const screen_run r = coding_screen("=SPLIT\nENTER\n=99.99\nENTER\n=7000\nENTER\n=0.01\nF9\nF1\n");
    EXPECT_EQ(r.child.status, 0) << r.child.transcript;
    const std::string& t = r.child.transcript;
    // The form is drawn several times during the script. Only the last drawing shows the rows
    // after the short code has been spread, so the search starts there.
    const size_t after = t.rfind("FORM main");
    ASSERT_NE(after, std::string::npos) << t;
    const std::string last = t.substr(after);
    for (const char* shown : {"accounts[1] = \"4000\"", "values[1] = \"59.99\"", "accounts[2] = \"5000\"",
                              "values[2] = \"40.00\"", "accounts[3] = \"7000\"", "values[3] = \"0.01\""}) {
        EXPECT_NE(last.find(shown), std::string::npos) << shown << "\n" << last;
    }
    set_key("NL_INSTAL", nullptr);
}

// The job codes of the coding records of line PO1, "job/expense" each.
std::vector<std::string> job_codes() {
    std::vector<std::string> out;
    for (int sequence = 0; sequence < 10; ++sequence) {
        char key[64];
        std::snprintf(key, sizeof key, "%s", key_of('O', "PO1", sequence).c_str());
        ponlcode_row row{};
        if (!FileRead(PONL_FILE, 1, 'D', 1, key, 0, &row, 0) || errcode != 0) break;
        out.push_back(std::string(rtrim(field_text(row.job_code))) + "/" +
                      std::string(rtrim(field_text(row.job_expense_code))));
    }
    return out;
}

TEST_F(LineCoding, JobCostingRowsNeedAnOpenJobAndAnExpenseCode) {
    set_key("JC_INSTAL", "YES");
    set_key("PLJCPOST", "YES");
    auto put_job = [](const char* code, const char* completed) {
        jcmast_row r{};
        field_set(r.job, code);
        field_set(r.completed, completed);
        char path[512];
        buildpath(path, "JCFILESDD", "jcmast.m");
        put_row(path, r);
    };
    auto put_expense = [](const char* code, const char* type) {
        jcexps_row r{};
        field_set(r.code, code);
        field_set(r.type, type);
        char path[512];
        buildpath(path, "JCFILESDD", "jcexps.m");
        put_row(path, r);
    };
    put_job("J1", "");
    // A completion date, whatever its value, marks the job as closed for new postings; the open
    // job J1 has a blank one.
    put_job("J9", "31/12/26");
    put_expense("E1", "E");
    // R1 exists but has type R, so it shows that the type of an expense code is checked and not
    // just its presence.
    put_expense("R1", "R");
    // Each row: account, value, job, job expense.
    auto row = [](const char* account, const char* value, const char* job, const char* expense) {
        return std::string("=") + account + "\nENTER\n=" + value + "\nENTER\n=" + job + "\nENTER\n=" + expense +
               "\nENTER\n";
    };
    // The values add up to 100 in each case, as one row or as 50 + 50, so the refusal comes from
    // the job codes and not from the total.
    struct {
        const char* name;
        std::string rows;
        const char* shown;
    } refused[] = {
        {"job without expense", row("4000", "100", "J1", ""), "POPUP job_needs_exp"},
        {"expense without job", row("4000", "100", "", "E1"), "POPUP exp_needs_job"},
        {"unknown job", row("4000", "100", "J5", "E1"), "POPUP job_code_missing"},
        {"completed job", row("4000", "100", "J9", "E1"), "POPUP job_code_complete"},
        {"unknown expense", row("4000", "100", "J1", "E5"), "POPUP exp_code_missing"},
        {"revenue code", row("4000", "100", "J1", "R1"), "POPUP not_exp_type"},
        {"same account, job and expense twice", row("4000", "50", "J1", "E1") + row("4000", "50", "J1", "E1"),
         "POPUP job_expense_dup"},
    };
    for (const auto& c : refused) {
        const screen_run r = coding_screen(c.rows + "F9\nENTER\nF1\n");
        EXPECT_EQ(r.result, 0) << c.name;
        EXPECT_NE(r.child.transcript.find(c.shown), std::string::npos) << c.name << "\n" << r.child.transcript;
    }
    run([] { EXPECT_TRUE(codes("O").empty()); });
    // One account on two jobs is two shares, stored with their job codes.
    const screen_run ok = coding_screen(row("4000", "60", "J1", "E1") + row("4000", "40", "", "") + "F9\n");
    EXPECT_EQ(ok.result, -1) << ok.child.transcript;
    EXPECT_NE(ok.child.transcript.find("job_code_title = \"Job\""), std::string::npos) << ok.child.transcript;
    run([] { EXPECT_EQ(job_codes(), (std::vector<std::string>{"J1/E1", "/"})); });
    set_key("JC_INSTAL", nullptr);
    set_key("PLJCPOST", nullptr);
}

TEST_F(LineCoding, RowsWithTheirOwnVatShowTheVatTheirValuesHold) {
    set_projects({"DA0940"});
    set_key("POVATCODE", "S");
    run([] {
        // Rate 20 with nothing non-recoverable, so the VAT shown is the plain rate on the row's
        // value.
        vat_code("S", 20, 0);
        vat_code("Z", 0, 0);
    });
    // F13 shows each row's VAT in the value column until a key; a row
    // left without a code takes the purchasing default on acceptance.
    const screen_run r =
        coding_screen("=4000\nENTER\n=60\nENTER\n=S\nENTER\n=n\nENTER\n=5000\nENTER\n=40\nENTER\nENTER\nF13\nENTER\nF9\n");
    EXPECT_EQ(r.result, -1) << r.child.transcript;
    EXPECT_NE(r.child.transcript.find("F13 Show VAT"), std::string::npos) << r.child.transcript;
    // The flag n means the 60 does not contain its VAT, so 20 percent is added on top and shows as
    // 12.00; taken as included, it would be 10.00. The second row has no code at that moment and
    // shows 0.00.
    EXPECT_NE(r.child.transcript.find("values[1] = \"12.00\""), std::string::npos) << r.child.transcript;
    EXPECT_NE(r.child.transcript.find("values[2] = \"0.00\""), std::string::npos) << r.child.transcript;
    run([] {
        // Showing the VAT replaces the value column only for display. The records must hold 60 and
        // 40, not 12 and 0.
        EXPECT_EQ(codes("O"), (std::vector<code>{{key_of('O', "PO1", 0), "4000", 60},
                                                 {key_of('O', "PO1", 1), "5000", 40}}));
    });
    set_projects({});
}

TEST_F(LineCoding, SeveralPostingCodesChosenAtOnceFillTheRowsDownward) {
    set_key("NL_INSTAL", "YES");
    set_key("NLCODESTR", "4");
    clear_table("nl/nlmast.m");
    for (const char* c : {"4000", "5000", "6000"}) {
        nlmast_row m{};
        field_set(m.nominal_code, c);
        // The accounts are marked for direct posting, as suits codes that are offered for choosing
        // on a purchase line.
        m.direct_posting = 'Y';
        put_row("nl/nlmast.m", m);
    }
    // The menu's first choice is the posting codes; 4000 and 6000 marked.
    const screen_run r = coding_screen("F2\nF9\nSPACE\nDOWN\nDOWN\nSPACE\nF9\nENTER\n=60\nENTER\nENTER\n=40\nF9\n");
    EXPECT_EQ(r.result, -1) << r.child.transcript;
    run([] {
        EXPECT_EQ(codes("O"), (std::vector<code>{{key_of('O', "PO1", 0), "4000", 60},
                                                 {key_of('O', "PO1", 1), "6000", 40}}));
    });
    set_key("NL_INSTAL", nullptr);
}

TEST_F(LineCoding, AProjectRowWithoutExpenseCodeShowsTheLinesDefaultCode) {
    set_key("PR_INSTAL", "YES");
    set_projects({"DA0588"});
    run([] {
        put_code('O', "PO1", 0, "4000", 60);
        // This row has a project but no expense code, while the second brings its own. Only the
        // first may be given the line's default.
        put_project(key_of('O', "PO1", 0), "P1", "");
        put_code('O', "PO1", 1, "5000", 40);
        put_project(key_of('O', "PO1", 1), "P2", "OWN");
    });
    // View mode is enough, since the default is filled in when the rows are shown, and F9 then
    // leaves with 0.
    const screen_run r = coding_screen("F9\n", 1, [](ponl_screen_call& call) {
        std::snprintf(call.default_exprev, sizeof call.default_exprev, "DEF");
    });
    EXPECT_EQ(r.result, 0) << r.child.transcript;
    EXPECT_NE(r.child.transcript.find("pa_exprev_code[1] = \"DEF\""), std::string::npos) << r.child.transcript;
    EXPECT_NE(r.child.transcript.find("pa_exprev_code[2] = \"OWN\""), std::string::npos) << r.child.transcript;
    set_projects({});
    set_key("PR_INSTAL", nullptr);
}

TEST_F(LineCoding, ARowsVatCodeComesFromItsDocumentLine) {
    set_projects({"DA0940"});
    set_key("POVATCODE", "S");
    set_key("POINCPRICE", nullptr);
    run([] {
        poinvd_row invoice{};
        field_pad(invoice.supplier_no, sizeof invoice.supplier_no, "SUP1");
        field_pad(invoice.invoice_no, sizeof invoice.invoice_no, "INV1");
        field_pad(invoice.line_no, sizeof invoice.line_no, "   1");
        field_set(invoice.vat_code, "Z");
        put_row(path_of(49, "poinvd.m").c_str(), invoice);
    });
    // The lookup follows the letter: an invoice coding asks its invoice line, an order coding its
    // order line. If that line is missing, the purchasing default S is used, so a row does not
    // start without a code.
    struct {
        char letter;
        const char* line;
        const char* vat;  // code and flag
    } cases[] = {
        {'I', "SUP1    INV1         1", "Z/n"},  // the invoice line's own code
        {'I', "SUP1    INV2         1", "S/n"},  // no such line: the default
        {'O', "PO9        1", "S/n"},            // an order line not on file
    };
    for (const auto& c : cases) {
        run([&] {
            char prefix[32];
            // Pads or cuts the line to 22 characters after the letter, the exact prefix that
            // ponl_codes_load expects.
            std::snprintf(prefix, sizeof prefix, "%c%-22.22s", c.letter, c.line);
            ponl_row* rows = nullptr;
            ASSERT_EQ(ponl_codes_load(prefix, &rows, 10, nullptr, nullptr, "", 2), 1);
            EXPECT_EQ(std::string(rtrim(rows->vat_code)) + "/" + rows->vat_inc, c.vat) << c.line;
            ponl_rows_free(&rows);
        });
    }
    set_projects({});
}

TEST_F(LineCoding, NonRecoverableVatIsApportionedOverTheRowsAndStored) {
    set_projects({"DA0361", "DA0370"});
    set_key("POVATCODE", "S");
    run([] { vat_code("S", 20, 50); });
    // F12 opens the VAT figures, F1 goes back to the coding and F9 accepts it. The line's VAT is
    // 20 on 100, half of it non-recoverable, so 10.00 is shared 60 to 40 as 6.00 and 4.00.
    const screen_run r = coding_screen("=4000\nENTER\n=60\nENTER\n=5000\nENTER\n=40\nF12\nF1\nF9\n");
    EXPECT_EQ(r.result, -1) << r.child.transcript;
    // The rows' shares of the line's 10.00: 6.00 and 4.00.
    EXPECT_NE(r.child.transcript.find("nonrecvat[1] = \"                6.00\""), std::string::npos) << r.child.transcript;
    EXPECT_NE(r.child.transcript.find("nonrecvat[2] = \"                4.00\""), std::string::npos) << r.child.transcript;
    EXPECT_NE(r.child.transcript.find("F12 Non-recoverable VAT"), std::string::npos) << r.child.transcript;
    // The shares must reach the stored records and not just the display.
    run([] {
        const std::vector<code> stored = codes("OPO1");
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_DOUBLE_EQ(stored[0].non_recov_vat, 6);
        EXPECT_DOUBLE_EQ(stored[1].non_recov_vat, 4);
    });
    set_projects({});
}

TEST_F(LineCoding, TheProjectsAccountReplacesATypedOneAfterAWarning) {
    set_key("PR_INSTAL", "YES");
    set_key("PRFILESDD", "pr");
    // Account codes here have two characters, a hyphen and three more, the shape of AB-123.
    set_key("NLCODESTR", "2-3");
    set_key("PRPERIOD", "2401");
    set_key("PRPOSTMISS", "ERROR");
    currency_test::write_calendar("t1");
    for (const char* t : {"pr/prpj.m", "pr/prer.m", "pr/prig.m", "pr/prvt.m"}) clear_table(t);
    // The account is found through a chain: project P1 names integration code IC2, whose mask
    // gives AB-123, which must exist in the nominal table. The project also has to be live and
    // EXP-1 allowed for it; a broken link would stop the replacement before the warning.
    prpj_row project{};
    field_set(project.prpjkey_string, "P1");
    field_set(project.project_status, "LIVE");
    field_set(project.post_status, "P");
    std::memcpy(project.integration_code, "IC2", 3);
    put_row("pr/prpj.m", project);
    prer_row expense{};
    field_set(expense.code, "EXP-1");
    field_set(expense.code_type, "E");
    put_row("pr/prer.m", expense);
    prvt_row allowed{};
    field_set(allowed.project, "P1");
    field_set(allowed.kind, "2");
    field_set(allowed.code, "EXP-1");
    put_row("pr/prvt.m", allowed);
    prig_row integration{};
    field_set(integration.integration_code, "IC2");
    field_set(integration.mask1, "AB-123");
    put_row("pr/prig.m", integration);
    nlmast_row posting{};
    field_set(posting.nominal_code, "AB-123");
    posting.code_type[0] = 'P';
    put_row("nl/nlmast.m", posting);
    // The typed 4000 differs from the project's account, so accepting brings up a warning with
    // both codes. The last ENTER dismisses it, and the line is then stored under AB-123 and the
    // screen answers -1.
    const screen_run r = coding_screen("=4000\nENTER\n=100\nENTER\n=P1\nENTER\n=EXP-1\nF9\nENTER\n");
    EXPECT_EQ(r.result, -1) << r.child.transcript;
    EXPECT_NE(r.child.transcript.find("POPUP warn_diff_code (\"4000\", \"AB-123\")"), std::string::npos)
        << r.child.transcript;
    run([] { EXPECT_EQ(codes("OPO1"), (std::vector<code>{{key_of('O', "PO1", 0), "AB-123", 100}})); });
    set_key("PR_INSTAL", nullptr);
}

// The data home at home for the scope, its messages and forms read from it;
// the home before, and what was read from it, given back at the end.
class data_home_scope {
public:
    explicit data_home_scope(const std::filesystem::path& home) {
        // The old value is copied into a string because setenv may invalidate the pointer that
        // getenv returned. had_ keeps an unset variable apart from one that was set to an empty
        // text.
        if (const char* before = std::getenv("VESTRA_HOME")) before_ = before, had_ = true;
        setenv("VESTRA_HOME", home.c_str(), 1);
        // Messages and form definitions are cached, so changing the variable has no effect until
        // both are read again. The destructor needs the same step after it has put the variable
        // back.
        reread();
    }
    ~data_home_scope() {
        if (had_) setenv("VESTRA_HOME", before_.c_str(), 1);
        else unsetenv("VESTRA_HOME");
        reread();
    }
    // A copy would restore the environment a second time at its own end, perhaps while another
    // scope is active.
    data_home_scope(const data_home_scope&) = delete;
    data_home_scope& operator=(const data_home_scope&) = delete;

private:
    static void reread() {
        msg_reload();
        form_defs_reload();
    }
    std::string before_;
    bool had_ = false;
};

TEST_F(LineCoding, AFormWhoseArraysDoNotMatchIsRefused) {
    namespace fs = std::filesystem;
    const fs::path home = company->root() / "coding-home";
    // Copies the complete data directory, so messages and other forms still load, and replaces the
    // one form. The output stream is closed at the end of this block, before the form is read.
    if (!fs::exists(home / "data")) {
        fs::create_directories(home);
        fs::copy(fs::path(vestra_home()) / "data", home / "data", fs::copy_options::recursive);
        std::ofstream out(home / "data" / "forms" / "po" / "line_nl_code.frm");
        // Accounts has six rows and values five. The screen indexes them side by side, so it must
        // refuse such a form before filling a row.
        out << "form main title=\"Coding\"\n"
               "  field accounts S16 5 2 array=6\n"
               "  field values N20.2 5 22 array=5\n"
               "end\n";
    }
    const child_result r = in_process([&] {
        // Created inside the body, so the normal data home is back by the time the body returns.
        const data_home_scope changed(home);
        ponl_setup("", 1);
        ponl_screen_call call{};
        call.letter = 'O';
        std::snprintf(call.line_key, sizeof call.line_key, "PO1");
        call.line_value = 100;
        call.decimals = 2;
        EXPECT_EQ(ponl_line_screen(&call), 0);
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP inval_screen1"), std::string::npos) << r.transcript;
}

// The budget browse double: chooses account "BUDGET-1".
int budget_double(char* account) {
    std::snprintf(account, 17, "BUDGET-1");
    return 1;
}

TEST_F(LineCoding, TheBudgetChoiceOfTheAccountMenuGoesToTheBudgetBrowse) {
    set_projects({"DA0246"});
    set_key("POUSERBUDG", "YES");
    set_key("NL_INSTAL", "YES");
    set_key("NLCODESTR", "4");
    // The budget entry needs both the setting and a registered browse. Without the browse the menu
    // is one entry shorter, so the same keys land elsewhere and an extra F1 is needed to get out.
    struct {
        const char* name;
        bool registered;
        std::string script;
        bool offered;
    } cases[] = {
        {"registered", true, "F2\nDOWN\nDOWN\nENTER\nF1\n", true},
        // The second choice is then the short codes' browse, left again.
        {"not registered", false, "F2\nDOWN\nDOWN\nENTER\nF1\nF1\n", false},
    };
    for (const auto& c : cases) {
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        const bool registered = c.registered;
        screen_run out;
        out.child = in_process(
            [registered] {
                // The browse is a process-wide setting and the body shares the process with the
                // other tests, so it is taken back at the end of the body.
                ponl_set_budget_browse(registered ? budget_double : nullptr);
                ponl_setup("", 1);
                ponl_screen_call call{};
                call.letter = 'O';
                std::snprintf(call.line_key, sizeof call.line_key, "PO1");
                call.line_value = 100;
                call.decimals = 2;
                ponl_line_screen(&call);
                ponl_set_budget_browse(nullptr);
            },
            c.script);
        EXPECT_EQ(out.child.status, 0) << c.name << "\n" << out.child.transcript;
        const bool shown = out.child.transcript.find("Budget totals") != std::string::npos;
        EXPECT_EQ(shown, c.offered) << c.name << "\n" << out.child.transcript;
        const bool taken = out.child.transcript.find("accounts[1] = \"BUDGET-1\"") != std::string::npos;
        EXPECT_EQ(taken, c.offered) << c.name << "\n" << out.child.transcript;
    }
    set_key("NL_INSTAL", nullptr);
}

// ---------------------------------------------------------------- waiting

// A record another process holds is waited for without spinning, then
// written.
TEST_F(LineCoding, AHeldRecordIsWaitedForThenWritten) {
    run([] { put_code('O', "PO1", 0, "4000", 10); });
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The database is closed before the fork so that parent and child do not share one connection;
    // each opens the company for itself afterwards.
    dbi_shutdown();
    // Empties the output buffers first, otherwise text waiting in them would be inherited by the
    // child and could be printed twice.
    std::fflush(nullptr);
    const pid_t holder = fork();
    if (holder == 0) {
        db_company_open("t1");
        const int h = dbi_open(path_of(PONL_FILE, "ponlcode.m").c_str(), 1, 0, 1);
        char k[32];
        std::snprintf(k, sizeof k, "%s", key_of('O', "PO1", 0).c_str());
        // Reads the record with a lock and reports through the pipe whether that worked. The
        // parent blocks on the pipe, so it cannot start its write before the record is held.
        const char c = dbi_read(h, DBI_EQUAL, k, 1, 1, nullptr, 0) >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        // Keeps the lock for a second and a half after the signal, long enough for the wait to be
        // measured.
        usleep(1500 * 1000);
        dbi_unlock(h, 0);
        dbi_close(h, 0);
        // Leaves with _exit, so the child does not run the exit handlers and clean-up that belong
        // to the parent's test run.
        _exit(0);
    }
    char c = 'n';
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    db_company_open("t1");
    const char* sleep_was = std::getenv("SLEEP");
    // Copied before the body removes the variable, because the pointer from getenv need not stay
    // valid after that.
    const std::string sleep_kept = sleep_was ? sleep_was : "";
    run([] {
        unsetenv("SLEEP");
        ponl_setup("", 1);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        char account[17] = "5000";
        // The write meets the lock here and has to wait, then succeed with the new account and
        // value without an error being reported.
        EXPECT_EQ(ponl_enter_code("PO1", account, 20, nullptr, nullptr, 2, 0, 'O', 0, "", "", ""), -1);
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        getrusage(RUSAGE_SELF, &after);
        const double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                           (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6;
        // Less than the full 1.5 seconds, since part of the hold passes while the parent reopens
        // the company. The processor time must be under half the wait: a loop that kept retrying
        // without a pause would use nearly all of it.
        EXPECT_GT(waited, 0.9);
        EXPECT_LT(cpu, waited / 2) << "the wait leaves the processor idle";
        EXPECT_EQ(codes("OPO1"), (std::vector<code>{{key_of('O', "PO1", 0), "5000", 20}}));
    });
    if (sleep_was) setenv("SLEEP", sleep_kept.c_str(), 1);
    int status = 0;
    // Collects the child so that no finished process is left behind for later tests.
    waitpid(holder, &status, 0);
}

// A purchase service's own expense/revenue code: only under DA0588, and
// blank for a service not on file or one that names none.
TEST_F(LineCoding, AServiceGivesItsExpenseCodeUnderDa0588) {
    clear_table("po/poserv.m");
    clear_table("po/poservp.m");
    for (const char* code : {"SVC1", "SVC2"}) {
        poserv_row service{};
        field_set(service.service, code);
        put_row("po/poserv.m", service);
    }
    // Only SVC1 gets an extension row. SVC2 is on file without one, and NONE is not on file at
    // all.
    poservp_row extension{};
    field_set(extension.base_key, "SVC1");
    field_set(extension.sv_exp_rev_code, "EXP-1");
    put_row("po/poservp.m", extension);
    struct {
        bool installed;
        const char* service;
        const char* code;
    } cases[] = {{true, "SVC1", "EXP-1"}, {true, "SVC2", ""}, {true, "NONE", ""}, {false, "SVC1", ""}};
    for (const auto& c : cases) {
        // Both branches spell out the list type because a bare braced list cannot be an operand of
        // the conditional operator. The last case repeats SVC1 with the project code off and
        // expects a blank.
        set_projects(c.installed ? std::initializer_list<const char*>{"DA0588"} : std::initializer_list<const char*>{});
        run([&c] { EXPECT_EQ(std::string(po_service_exprev_code(c.service)), c.code) << c.service << c.installed; });
    }
}

}  // namespace
