// The cash-book payment and receipt entry, run as a clerk runs it: the
// real vestrap and vestrad bundles started by name on a temporary company
// under the script driver (keys in, transcript out), with the rows and
// prints read back afterwards.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/postings/cash_book/cash_book_test_support.h"
#include "common/ledgers/vote_ledger/vote_test_support.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "tables/cash_book.h"
#include "tables/cash_entry.h"
#include "tables/common_journals.h"
#include "tables/currencies.h"
#include "tables/extensions_base.h"
#include "tables/letters.h"
#include "tables/nominal.h"
#include "tables/nominal_validation.h"
#include "tables/project_bom.h"
#include "tables/project_ledger.h"
#include "tables/projects.h"
#include "tables/vat.h"
#include "tables/vat_register.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace cb_test;

struct run_result {
    int status = -1;
    std::string transcript;
    std::string err;
};

std::vector<std::string> run_environment(const std::string& user = "clerk") {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("VESTRA_SCRIPT=", 0) != 0 && v.rfind("VESTRA_TRANSCRIPT=", 0) != 0 &&
            v.rfind("VESTRA_USER=", 0) != 0 && v.rfind("VESTRA_TODAY=", 0) != 0)
            env.push_back(v);
    }
    if (!std::getenv("VESTRA_HOME")) env.push_back(std::string("VESTRA_HOME=") + build_source_dir());
    env.push_back("VESTRA_TODAY=20090415");
    env.push_back("VESTRA_TIME=10:00:00");
    env.push_back("VESTRA_USER=" + user);
    env.push_back("SLEEP=0");
    return env;
}

int runs = 0;

// Runs "<bundle> pay_receipt_entry <kind>" under the script.
run_result run(const std::string& kind, const std::string& script, const std::vector<std::string>& extra = {},
               const char* bundle = VESTRAP_BIN) {
    const fs::path dir = company->root();
    const std::string tag = std::to_string(++runs);
    const fs::path script_path = dir / ("cpe-script-" + tag);
    const fs::path transcript = dir / ("cpe-transcript-" + tag);
    const fs::path err = dir / ("cpe-stderr-" + tag);
    std::ofstream(script_path) << script;
    std::vector<std::string> env = run_environment();
    for (const std::string& e : extra) env.push_back(e);
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    run_result r;
    dbi_shutdown();
    r.status = run_program({bundle, "pay_receipt_entry", kind}, env, err);
    db_company_open("t1");
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    return r;
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void master(const char* code) {
    nlmast_row r{};
    field_set(r.nominal_code, code);
    field_set(r.description, std::string("Code ") + code);
    r.direct_posting = 'Y';
    r.status = ' ';
    put_row("nl/nlmast.m", r);
}

void vat_code(const char* code, double rate) {
    cevat_row v{};
    field_set(v.vat_code, code);
    field_set(v.description, "Standard");
    v.rate = rate;
    put_row("ce/cevat.m", v);
}

void currency(const char* code) {
    cencur_row c{};
    std::memset(&c, ' ', 11);
    std::memcpy(c.currency_b, code, 3);
    c.terminator = '\0';
    field_set(c.description, code);
    field_set(c.operator_, "*");
    c.decimals = 2;
    put_row("ce/cencur.m", c);
}

void currency_type(const char* type) {
    cencur_row c{};
    std::memset(&c, ' ', 11);
    std::memcpy(c.currency_type, type, 2);
    c.terminator = '\0';
    field_set(c.type_description, "Daily");
    put_row("ce/cencur.m", c);
}

template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> rows;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    Row r{};
    char key[128] = {};
    for (int s = dbi_read(h.get(), DBI_FIRST, key, 1, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, key, 1, 0, &r, sizeof r))
        rows.push_back(r);
    return rows;
}

// The vote ledger's own keys (vl/sysdir.m) of its period 04 of 2009.
void vote_ledger_keys() {
    const std::pair<const char*, const char*> vl[] = {
        {"NLFILESDD", "vl"},    {"NLCODESTR", "4"},     {"NLCCSTR", nullptr},   {"NLACSTR", nullptr},
        {"NLPERIOD", "04"},     {"NLYEAR", "09"},       {"NLBASECURR", "GBP"},  {"BASECURR", "GBP"},
        {"NLCURRTYPE", "01"},   {"NLROUNDACC", "9999"}, {"NLROUNDTOL", "0.01"}, {"LOCALDEC", "2"},
        {"NLMULTI", nullptr},   {"LASTPERIOD", "12"},   {"NLLASTJRN", "000000012 "},
    };
    for (const auto& [k, v] : vl) vote_test::set_vl_key(k, v);
}

cbbataud_row batch_audit(const char* batch) {
    cbbataud_row r{};
    for (const cbbataud_row& b : rows_of<cbbataud_row>("cb/cbbataud.m"))
        if (std::string(rtrim(field_text(b.batch, 8))) == batch) r = b;
    return r;
}

class PayReceiptEntry : public ::testing::Test {
protected:
    void SetUp() override {
        cash_book_company();
        for (const char* t : {"nl/nlmast.m", "nl/nlacc.m", "nl/nlcost.m", "nl/nlcode.m", "nl/nltran.m", "nl/nltrane.m",
                              "nl/nltrnvp.m", "nl/nljrn.m", "nl/nlintco.m", "ce/cevat.m", "ce/cencur.m", "cb/cbbataud.m",
                              "cb/cbnlpt.m", "cb/prcb.m", "ce/restrict.m", "ce/cevatrg.m", "ce/cevatreg.m", "pl/plsupp.m",
                              "sl/slcust.m"})
            clear_table(t);
        const std::pair<const char*, const char*> keys[] = {
            {"NLCODESTR", "4"},     {"NLCCSTR", nullptr},   {"NLACSTR", nullptr},     {"NLPERIOD", "04"},
            {"NLYEAR", "09"},       {"NLBASECURR", "GBP"},  {"BASECURR", "GBP"},         {"NLCURRTYPE", "01"},
            {"NLROUNDACC", "9999"}, {"NLROUNDTOL", "0.01"}, {"LOCALDEC", "2"},        {"NLSEQUENCE", "0000000100"},
            {"NLSEQGROUP", "0000000500"}, {"NLMULTI", nullptr}, {"NLPOSTZERO", nullptr}, {"NLAUTO", nullptr},
            {"CBBANK01", "BANK1"},  {"CBLASTPAY", "000100"}, {"CBLASTREC", "000000"}, {"CBNEXTPOST", "00000"},
            {"CBNLPOST", "YES"},    {"NL_INSTAL", "YES"},   {"VL_INSTAL", "NO"},      {"PR_INSTAL", "NO"},
            {"VLDETAIL", nullptr},  {"VLBANK01", nullptr},
            {"CBCURRTYPE", ""},     {"CHEQLANG", "NO"},     {"CHEQUEFILL", ""},       {"CBREMPRINT", "NO"},
            {"CBPRINTBAT", "NO"},   {"CBCHEQREM", "NO"},    {"CBSPLITCHQ", "NO"},    {"CBLASTVPP", "000000"}, {"CBLASTVPR", "000000"},
        };
        for (const auto& [k, v] : keys) set_key(k, v);
        for (const char* c : {"1200", "2000", "2100", "4000", "9999"}) master(c);
        currency("GBP");
        currency_type("01");
        vat_code("S", 17.5);
        vat_code("Z", 0.0);
        // The payee account of the items: a supplier and a customer.
        std::array<char, 919> supplier{};
        std::memcpy(supplier.data(), "ACC1", 4);
        std::memcpy(supplier.data() + 20, "Supplier One", 12);
        put_row("pl/plsupp.m", supplier);
        std::array<char, 1302> customer{};
        std::memcpy(customer.data(), "ACC1", 4);
        std::memcpy(customer.data() + 20, "Customer One", 12);
        put_row("sl/slcust.m", customer);
        cbbank_row b{};
        field_set(b.bank_account, "BANK1");
        field_set(b.nominal_account, "1200");
        put_row("cb/cbbank.m", b);
    }
};

// The keys of a new batch of bank 01 in period 04, dated today.
std::string new_batch(const char* batch) {
    // The last F9 takes the batch date as its default effective date.
    return std::string("=") + batch + "\nF9\nF9\n=01\nENTER\nENTER\n=04\nF9\nF9\n";
}

// An item: reference, account, payee, amount, then its distribution
// lines (code, amount, VAT code, G or V, narrative) and F9.
struct line {
    const char* code;
    const char* amount;
    const char* vat;
    const char* gorv;
    const char* narrative;
};
std::string item(const char* reference, const char* payee, const char* amount, const std::vector<line>& lines) {
    std::string s = std::string("F3\n=") + reference + "\nF9\n=ACC1\nENTER\n=" + payee +
                    "\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n=" + amount + "\nF9\n";
    for (const line& l : lines)
        s += std::string("=") + l.code + "\nENTER\n=" + l.amount + "\nENTER\n=" + l.vat + "\nENTER\n=" + l.gorv +
             "\nENTER\n=" + l.narrative + "\nENTER\n";
    return s + "F9\n";
}

const std::vector<line> two_lines = {{"2000", "100.00", "S", "G", "Stationery"}, {"2100", "17.50", "S", "V", "VAT"}};
const std::vector<line> one_line = {{"4000", "50.00", "Z", "G", "Donation"}};

TEST_F(PayReceiptEntry, ParametersAndAccess) {
    const run_result bad = run("X", "ENTER\n");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.transcript.find("POPUP param_invalid (\"X\")"), std::string::npos) << bad.transcript;

    dbi_drop("ce/restrict.m", 0, 0);
    const run_result missing = run("P", "ENTER\n");
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.transcript.find("POPUP no_restrict_file"), std::string::npos) << missing.transcript;

    restrict_row row{};
    field_pad(row.group, sizeof row.group, "");
    field_pad(row.module, sizeof row.module, "cb");
    field_pad(row.option, sizeof row.option, "cb_payment");
    row.access = 'N';
    row.maintain = row.remove = row.post = 'Y';
    put_row("ce/restrict.m", row);
    const run_result refused = run("P", "ENTER\n");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.transcript.find("POPUP option_restricted"), std::string::npos) << refused.transcript;

    // The receipts option is not refused: the clerk reaches the batch.
    const run_result allowed = run("R", "F1\n");
    EXPECT_EQ(allowed.status, 0) << allowed.transcript << allowed.err;
    EXPECT_NE(allowed.transcript.find("READ main.batch"), std::string::npos) << allowed.transcript;
    EXPECT_NE(allowed.transcript.find("Cash-book receipts"), std::string::npos) << allowed.transcript;
}

TEST_F(PayReceiptEntry, PaymentBatchPostsEverywhere) {
    const std::string script = new_batch("B001") + item("REF1", "Acme Stationers", "117.50", two_lines) +
                               item("REF2", "Town Charity", "50.00", one_line) +
                               // The cheques did not print well the first time: printed again.
                               "F10\nF9\nENTER\nF1\nF9\nENTER\nF1\n";
    const run_result r = run("P", script);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("POPUP batch_posted (\"B001\""), std::string::npos) << run_log();

    // The cash book: one transaction a payment, the bank down by both.
    const auto trans = transactions();
    ASSERT_EQ(trans.size(), 2u) << r.transcript;
    EXPECT_DOUBLE_EQ(trans[0].amount + trans[1].amount, -167.50);
    EXPECT_DOUBLE_EQ(bank_row("BANK1").current_balance, -167.50);
    // The nominal ledger: the lines and the bank's two lines.
    const auto nominal = rows_of<nltran_row>("nl/nltran.m");
    EXPECT_EQ(nominal.size(), 5u);
    const auto rows = rows_of<cbnlpt_row>("cb/cbnlpt.m");
    ASSERT_EQ(rows.size(), 5u);
    double sum = 0;
    for (const auto& n : rows) sum += n.amount;
    EXPECT_NEAR(sum, 0.0, 1e-9);
    EXPECT_EQ(std::string(field_text(rows[0].row_key, 5)), "CBPMT");
    // The cheques: numbered on from CBLASTPAY, with payee and words.
    EXPECT_EQ(key_value("CBLASTPAY"), "000102");
    const std::string cheques = newest_spool_text();
    EXPECT_NE(cheques.find("Acme Stationers"), std::string::npos) << cheques;
    EXPECT_NE(cheques.find("117.50"), std::string::npos) << cheques;
    EXPECT_NE(cheques.find("ONE HUNDREDS ONE TENS SEVEN UNITS 50 PENCE"), std::string::npos) << cheques;
    // The cheques printed again keep their numbers.
    EXPECT_NE(cheques.find("No 000101"), std::string::npos) << cheques;
    EXPECT_NE(cheques.find("No 000102"), std::string::npos) << cheques;
    EXPECT_EQ(count_of(r.transcript, "CONFIRM"), 3) << r.transcript;
    // The VAT registers: a row per item and VAT code, numbered in the
    // cash book's payment series.
    EXPECT_EQ((rows_of<std::array<char, 8>>("ce/cevatreg.m").size()), 2u);
    EXPECT_EQ(key_value("CBLASTVPP"), "000002");
    // Cleared down and marked posted.
    EXPECT_TRUE(rows_of<cbbatch_row>("cb/cbbatch.m").empty());
    EXPECT_EQ(batch_audit("B001").state, 'P');
    // Its number is used.
    const run_result again = run("P", "=B001\nF9\nENTER\nF1\n");
    EXPECT_NE(again.transcript.find("POPUP batch_number_used (\"B001\")"), std::string::npos) << again.transcript;
}

// The cheque of a payment within 80 columns: its amount in words once,
// on its lines, with the words run together on a security line only for
// stationery that has one (CHEQLAYOUT YES), and the company paying named
// under it.
TEST_F(PayReceiptEntry, TheChequeCarriesItsAmountInWordsOnceWithinItsForm) {
    set_key("COMPADDR1", "Vestra Paying Ltd");
    const struct {
        const char* layout;
        const char* batch;
        const char* reference;
        bool security_line;
    } cases[] = {{nullptr, "B010", "REF10", false}, {"YES", "B011", "REF11", true}};
    for (const auto& c : cases) {
        set_key("CHEQLAYOUT", c.layout);
        const run_result r =
            run("P", new_batch(c.batch) + item(c.reference, "Acme Stationers", "120.00", {{"4000", "120.00", "Z", "G", "Paper"}}) +
                         "F10\nF9\nENTER\nF9\nENTER\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        const std::string cheque = newest_spool_text();
        EXPECT_NE(cheque.find("ONE HUNDREDS TWO TENS ZERO UNITS 00 PENCE"), std::string::npos) << cheque;
        EXPECT_EQ(cheque.find("ONEHUNDREDSTWOTENSZEROUNITS00PENCE") != std::string::npos, c.security_line)
            << (c.layout ? c.layout : "no CHEQLAYOUT") << "\n" << cheque;
        EXPECT_NE(cheque.find("For Vestra Paying Ltd"), std::string::npos) << cheque;
        std::istringstream lines(cheque);
        for (std::string line; std::getline(lines, line);) {
            if (line.find('=') != std::string::npos) continue;  // the job's own lines
            EXPECT_LE(line.size(), 80u) << line << "\n" << cheque;
        }
    }
    set_key("CHEQLAYOUT", nullptr);
    set_key("COMPADDR1", nullptr);
}

TEST_F(PayReceiptEntry, ReceiptBatchPostsAndPaymentBatchIsRefused) {
    const std::string script = new_batch("R001") + item("RC1", "Local Council", "117.50", two_lines) +
                               "F10\nF9\nENTER\nF1\n";
    const run_result r = run("R", script, {}, VESTRAD_BIN);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const auto trans = transactions();
    ASSERT_EQ(trans.size(), 1u) << r.transcript;
    EXPECT_DOUBLE_EQ(trans[0].amount, 117.50);
    EXPECT_EQ(key_value("CBLASTREC"), "000001");
    EXPECT_EQ(key_value("CBLASTPAY"), "000100");
    const auto rows = rows_of<cbnlpt_row>("cb/cbnlpt.m");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::string(field_text(rows[0].row_key, 5)), "CBREC");

    // A payment batch is not taken by a receipts run, nor the reverse.
    const run_result p = run("P", new_batch("P001") + "F1\nF1\n");
    EXPECT_EQ(p.status, 0) << p.transcript;
    const run_result wrong = run("R", "=P001\nF9\nENTER\nF1\n");
    EXPECT_NE(wrong.transcript.find("POPUP payment_batch (\"P001\")"), std::string::npos) << wrong.transcript;
}

TEST_F(PayReceiptEntry, AnItemsAccountIsOneOfTheLedgers) {
    // A payment's account is a supplier: an unknown one is refused, a
    // known one gives an item without a name its name.
    // Its currency is one of the currencies.
    const run_result r = run("P", new_batch("B007") + "F3\n=REF1\nF9\n=NOPE\nF9\nENTER\n=ACC1\nF9\nENTER\n"
                                                      "=100\nENTER\n=XXX\nF9\nENTER\n=GBP\nF9\nF1\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("POPUP currency_not_on_file (\"XXX\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM pay_form"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP acc_not_on_file (\"NOPE\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("name_line[1] = \"Supplier One\""), std::string::npos) << r.transcript;
}

// A distribution line without a VAT code is asked for its code; a code
// that is not on file is named.
TEST_F(PayReceiptEntry, ALinesVatCodeIsAskedForOrNamed) {
    const struct {
        const char* batch;
        const char* vat;
        const char* popup;
    } cases[] = {{"B021", "", "POPUP vat_blank (\"1\")"}, {"B022", "Q", "POPUP invalid_vat (\"Q\")"}};
    for (const auto& c : cases) {
        const run_result r =
            run("P", new_batch(c.batch) + item("REF1", "Acme", "50.00", {{"4000", "50.00", c.vat, "G", "Gift"}}) +
                         "ENTER\nF1\nF1\nF1\nF1\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("VAT code \"\" is not on file"), std::string::npos) << r.transcript;
    }
}

// A yearly rate of the dollar against the pound for 2009, rate type 01:
// a dollar is worth rate pounds.
void dollar_rate(double rate) {
    currency("USD");
    cencur_row d{};
    std::memcpy(&d, "USD09GBP01", 10);
    d.terminator = '\0';
    field_set(d.description, "Dollar");
    field_set(d.operator_, "*");
    field_set(d.frequency, "Y");
    d.decimals = 2;
    put_row("ce/cencur.m", d);
    cerate_row r{};
    std::memcpy(&r, "USD09GBP01          ", 20);
    r.rate = rate;
    put_row("ce/cerate.m", r);
}

// An item of a payment in a currency: the amount, then the currency.
std::string item_in(const char* reference, const char* currency, const char* amount, const std::vector<line>& lines) {
    std::string s = item(reference, "Boston Supplies", amount, lines);
    const std::string typed = std::string("=") + amount + "\nF9\n";
    s.replace(s.find(typed), typed.size(), std::string("=") + amount + "\nENTER\n=" + currency + "\nF9\n");
    return s;
}

TEST_F(PayReceiptEntry, ForeignItemsPostInTheBaseCurrency) {
    clear_table("ce/cerate.m");
    clear_table("cb/cbtranmc.m");
    install_projects({"DA0659", "DA0813"});
    set_key("CBCURRTYPE", "01");
    dollar_rate(0.8);
    // One item in dollars, one in pounds: the dollars are posted at the
    // rate in pounds, each ledger keeping the dollar amount beside them.
    const std::string script = new_batch("B020") + item_in("REF1", "USD", "117.50", two_lines) +
                               item("REF2", "Town Charity", "50.00", one_line) + "F10\nF9\nENTER\nF9\nENTER\nF1\n";
    const run_result r = run("P", script);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    ASSERT_NE(r.transcript.find("POPUP batch_posted (\"B020\""), std::string::npos) << r.transcript << run_log();

    const auto trans = transactions();
    ASSERT_EQ(trans.size(), 2u);
    EXPECT_DOUBLE_EQ(trans[0].amount + trans[1].amount, -144.00);
    EXPECT_DOUBLE_EQ(bank_row("BANK1").current_balance, -144.00);
    // With the currency columns of the cash book the dollars stay with the
    // transaction.
    int dollar_rows = 0;
    for (const auto& x : rows_of<std::array<char, 52>>("cb/cbtranmc.m"))
        if (std::string(x.data(), x.size()).find("USD") != std::string::npos) ++dollar_rows;
    EXPECT_EQ(dollar_rows, 1);

    // The nominal rows: the dollar item's lines at 80 and 14 pounds, its
    // bank line at 94; the batch balances in pounds.
    std::map<std::string, double> by_code;
    double sum = 0;
    for (const auto& n : rows_of<cbnlpt_row>("cb/cbnlpt.m")) {
        by_code[std::string(rtrim(field_text(n.nlcode, sizeof n.nlcode)))] += n.amount;
        sum += n.amount;
    }
    EXPECT_NEAR(sum, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(by_code["2000"], 80.00);
    EXPECT_DOUBLE_EQ(by_code["2100"], 14.00);
    EXPECT_DOUBLE_EQ(by_code["1200"], -144.00);
    // The nominal ledger has the base amounts and the dollars with them.
    bool dollars = false;
    for (const auto& n : rows_of<nltran_row>("nl/nltran.m"))
        if (std::string(rtrim(field_text(n.currency, sizeof n.currency))) == "USD") {
            dollars = true;
            EXPECT_NEAR(n.base_amount, n.amount * 0.8, 0.005);
        }
    EXPECT_TRUE(dollars);
    // The VAT register row of the dollar item: dollars and pounds.
    bool registered = false;
    for (const auto& v : rows_of<cevatreg_row>("ce/cevatreg.m"))
        if (std::string(v.currency, 3) == "USD") {
            registered = true;
            EXPECT_DOUBLE_EQ(v.net_amount, 100.00);
            EXPECT_DOUBLE_EQ(v.vat_amount, 17.50);
            EXPECT_DOUBLE_EQ(v.base_net, 80.00);
            EXPECT_DOUBLE_EQ(v.base_vat, 14.00);
        }
    EXPECT_TRUE(registered);
    // The cheque is written in dollars and says so.
    const std::string cheques = newest_spool_text();
    EXPECT_NE(cheques.find("117.50"), std::string::npos) << cheques;
    EXPECT_NE(cheques.find("USD"), std::string::npos) << cheques;
    install_projects({});
}

TEST_F(PayReceiptEntry, AForeignItemWithoutARateIsNotPosted) {
    clear_table("ce/cerate.m");
    set_key("CBCURRTYPE", "01");
    currency("USD");
    const run_result r = run("P", new_batch("B021") + item_in("REF1", "USD", "117.50", two_lines) + "F10\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("POPUP rate_missing (\"09\", \"USD\", \"01\")"), std::string::npos) << r.transcript;
    // Nothing printed, nothing posted: the item stays to be posted.
    EXPECT_EQ(key_value("CBLASTPAY"), "000100");
    EXPECT_TRUE(transactions().empty());
    EXPECT_TRUE(rows_of<cbnlpt_row>("cb/cbnlpt.m").empty());
    EXPECT_EQ(rows_of<cbbatch_row>("cb/cbbatch.m").size(), 1u);
    EXPECT_NE(batch_audit("B021").state, 'P');
}

// In a ledger of several companies (the first segment of a code names its
// company) a line of another company than the bank's (12-00: company 12)
// needs the intercompany accounts of the two companies.
TEST_F(PayReceiptEntry, ALineOfAnotherCompanyNeedsIntercompanyAccounts) {
    set_key("NLMULTI", "YES");
    set_key("NLCODESTR", "2-2");
    set_key("NLCCSTR", "2");
    set_key("NLACSTR", "2");
    nlacc_row account{};
    field_set(account.account_code, "00");
    put_row("nl/nlacc.m", account);
    for (const char* company : {"12", "20"}) {
        nlcost_row cost{};
        field_set(cost.cost_code, company);
        field_set(cost.description, std::string("Company ") + company);
        put_row("nl/nlcost.m", cost);
        master((std::string(company) + "-00").c_str());
    }
    clear_table("cb/cbbank.m");
    cbbank_row b{};
    field_set(b.bank_account, "BANK1");
    field_set(b.nominal_account, "12-00");
    put_row("cb/cbbank.m", b);
    const std::vector<line> other = {{"20-00", "50.00", "Z", "G", "Stationery"}};
    const run_result refused = run("P", new_batch("B050") + item("REF1", "Payee", "50.00", other) + "F1\nF1\nF1\nF1\nF1\nF1\n");
    EXPECT_EQ(refused.status, 0) << refused.transcript << refused.err;
    EXPECT_NE(refused.transcript.find("POPUP cant_interco (\"1\", \"20\", \"12\")"), std::string::npos)
        << refused.transcript;
    // The bank's own company needs none; with the accounts of the pair the
    // line of the other is taken.
    nlintco_row pair{};
    field_pad(pair.from_company, sizeof pair.from_company, "12");
    field_pad(pair.to_company, sizeof pair.to_company, "20");
    field_set(pair.from_code, "12-00");
    field_set(pair.to_code, "20-00");
    put_row("nl/nlintco.m", pair);
    const std::vector<line> both = {{"20-00", "30.00", "Z", "G", "Stationery"}, {"12-00", "20.00", "Z", "G", "Own"}};
    const run_result taken = run("P", new_batch("B051") + item("REF1", "Payee", "50.00", both) + "F1\nF1\nF1\nF1\n");
    EXPECT_EQ(taken.status, 0) << taken.transcript << taken.err;
    EXPECT_EQ(taken.transcript.find("POPUP cant_interco"), std::string::npos) << taken.transcript;
    int stored = 0;
    for (const cbbatch_row& r : rows_of<cbbatch_row>("cb/cbbatch.m"))
        if (std::string(field_text(r.batch_key, 8)) == "B051    ") ++stored;
    EXPECT_EQ(stored, 1) << taken.transcript;
}

TEST_F(PayReceiptEntry, TheItemListIsPaged) {
    // Nine items: eight a page, the ninth on the next; paging past either
    // end keeps the page.
    std::string script = new_batch("B030");
    for (int i = 1; i <= 9; ++i) script += item(("REF" + std::to_string(i)).c_str(), "Town Charity", "50.00", one_line);
    script += "PGDN\nPGDN\nPGUP\nPGUP\nF1\nF1\n";
    const run_result r = run("P", script);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t down = r.transcript.find("KEY PGDN");
    ASSERT_NE(down, std::string::npos) << r.transcript;
    const std::string before = r.transcript.substr(0, down);
    const size_t last_form = before.rfind("FORM main");
    const std::string first_page = before.substr(last_form);
    EXPECT_NE(first_page.find("items_page = \"Items 1 to 8 of 9"), std::string::npos) << first_page;
    EXPECT_EQ(first_page.find("REF9"), std::string::npos) << first_page;
    const size_t up = r.transcript.find("KEY PGUP");
    const std::string second_page = r.transcript.substr(down, up - down);
    EXPECT_NE(second_page.find("items_page = \"Items 9 to 9 of 9"), std::string::npos) << second_page;
    EXPECT_NE(second_page.find("item_line[1] = \"REF9 "), std::string::npos) << second_page;
    EXPECT_EQ(second_page.find("REF1 "), std::string::npos) << second_page;
    // The second PgDn finds no further page: the list stays.
    const size_t again = r.transcript.find("KEY PGDN", down + 1);
    EXPECT_EQ(r.transcript.substr(again, up - again).find("item_line"), std::string::npos) << second_page;
    const std::string back = r.transcript.substr(up);
    EXPECT_NE(back.find("item_line[1] = \"REF1 "), std::string::npos) << back;
    EXPECT_EQ(back.find("Items 9 to 9"), std::string::npos) << back;
    EXPECT_EQ(count_of(back, "POPUP"), 0) << back;
}

TEST_F(PayReceiptEntry, DatesOutsideThePeriodAreRefused) {
    // Period 03 is behind the cash book's period 04; a date of last year too.
    const run_result r = run("P", "=B002\nF9\nF9\n=01\nENTER\nENTER\n=03\nF9\nENTER\n"
                                  "=15/04/08\nENTER\n=04\nF9\nENTER\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(count_of(r.transcript, "POPUP post_period_error"), 2) << r.transcript;

    // The effective date of a new batch lies in a period the clerk may
    // post to: the current one alone without CBPERS of his group.
    const run_result e = run("P", "=B009\nF9\nF9\n=01\nENTER\nENTER\n=04\nF9\n=15/06/09\nF9\nENTER\n=20/04/09\nF9\nF1\nF1\n");
    EXPECT_EQ(e.status, 0) << e.transcript << e.err;
    EXPECT_NE(e.transcript.find("FORM default_eff_date"), std::string::npos) << e.transcript;
    EXPECT_EQ(count_of(e.transcript, "POPUP"), 1) << e.transcript;
    EXPECT_EQ(std::string(field_text(batch_audit("B009").eff_date, 8)), "20/04/09");
}

TEST_F(PayReceiptEntry, ClosedVatRegisterRefusesThePosting) {
    install_projects({"DA0370"});
    clear_table("ce/ceregs.m");
    clear_table("ce/cevregc.m");
    char reg[41] = {};
    std::memcpy(reg, "R1", 2);
    std::memcpy(reg + 4, "Purchases", 9);
    put_row("ce/ceregs.m", reg);
    char closing[14] = {};
    std::memcpy(closing, "R1", 2);
    std::memcpy(closing + 4, "30/04/09", 8);
    put_row("ce/cevregc.m", closing);
    // The register is typed on the item's last field.
    std::string entry = item("REF1", "Acme", "117.50", two_lines);
    entry.replace(entry.find("=117.50\nF9\n"), 11, "=117.50\nENTER\nENTER\n=R1\nF9\n");
    const run_result entered = run("P", new_batch("B003") + entry + "F1\nF1\n");
    ASSERT_EQ(entered.status, 0) << entered.transcript << entered.err;
    const auto registers = rows_of<std::array<char, 198>>("cb/cbbatchg.m");
    ASSERT_EQ(registers.size(), 1u);
    EXPECT_STREQ(registers[0].data() + 34, "R1");
    const run_result r = run("P", "=B003\nF9\nF9\nF10\nENTER\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("POPUP vat_reg_close"), std::string::npos) << r.transcript;
    EXPECT_TRUE(transactions().empty());
    EXPECT_EQ(rows_of<cbbatch_row>("cb/cbbatch.m").size(), 1u);
    EXPECT_EQ(batch_audit("B003").state, ' ');
    EXPECT_EQ(key_value("CBLASTPAY"), "000100");
    install_projects({});
}

// With the vote ledger installed and its enhanced posting (VLDETAIL
// ENHANCED) the batch is posted a second time there: its lines by VAT code
// and the bank's line, under the reference "CB" and the batch.
TEST_F(PayReceiptEntry, PaymentBatchReachesTheVoteLedger) {
    for (const char* t : {"vl/nlmast.m", "vl/nlcode.m", "vl/nltran.m", "vl/nlprAt", "vl/nljrn.m", "nl/vlbatch.m"})
        clear_table(t);
    const std::pair<const char*, const char*> keys[] = {
        {"VL_INSTAL", "YES"}, {"VLDETAIL", "ENHANCED"}, {"VLBANK01", "9000"}, {"VLSPBANK01", "9000"}, {"VLVATMETH", "22"},
        {"VLCOMPANY", nullptr}, {"VLVATCONTS", "9999"}, {"JCVOTE", nullptr}, {"NLGROUPNO", "0000000001"},
    };
    for (const auto& [k, v] : keys) set_key(k, v);
    vote_ledger_keys();
    vote_test::set_vl_key("VLVATCONTS", "9999");
    for (const char* c : {"2000", "2100", "4000", "9000", "9999"}) vote_test::vl_code(c);
    const std::string script = new_batch("B004") + item("REF1", "Acme Stationers", "117.50", two_lines) +
                               item("REF2", "Town Charity", "50.00", one_line) + "F10\nF9\nENTER\nF9\nENTER\nF1\n";
    const run_result r = run("P", script, {"VOTE=Y"});
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("POPUP batch_posted (\"B004\""), std::string::npos) << run_log() << r.transcript;
    const auto votes = rows_of<nltran_row>("vl/nltran.m");
    EXPECT_FALSE(votes.empty()) << run_log();
    double sum = 0, debits = 0;
    for (const nltran_row& v : votes) {
        sum += v.amount;
        if (v.amount > 0) debits += v.amount;
    }
    EXPECT_NEAR(sum, 0.0, 1e-6);

    // An item in dollars reaches the vote ledger in pounds.
    clear_table("ce/cerate.m");
    set_key("CBCURRTYPE", "01");
    dollar_rate(0.8);
    const run_result f = run("P", new_batch("B005") + item_in("REF3", "USD", "117.50", two_lines) +
                                      "F10\nF9\nENTER\nF9\nENTER\nF1\n", {"VOTE=Y"});
    EXPECT_NE(f.transcript.find("POPUP batch_posted (\"B005\""), std::string::npos) << run_log() << f.transcript;
    double after = 0;
    for (const nltran_row& v : rows_of<nltran_row>("vl/nltran.m"))
        if (v.amount > 0) after += v.amount;
    EXPECT_NEAR(after - debits, 94.00, 1e-6) << run_log();
    set_key("CBCURRTYPE", "");
    set_key("VL_INSTAL", "NO");
}

// What the ledgers would refuse the batch for is asked before its cheques:
// a bank without a vote-ledger account, or a posting series that is not
// there, prints no cheque and takes no number, and the batch stays to be
// posted.
TEST_F(PayReceiptEntry, ABatchTheLedgersWouldRefusePrintsNoChequeAndTakesNoNumber) {
    struct refusal {
        const char* batch;
        std::vector<std::pair<const char*, const char*>> keys;  // set for the run, then put back
        const char* popup;
    } refusals[] = {
        {"B011", {{"VL_INSTAL", "YES"}}, "POPUP vote_bank_missing (\"01\")"},
        {"B012", {{"CBNEXTPOST", nullptr}}, "POPUP syskey_unavailable (\"CBNEXTPOST\")"},
    };
    for (const refusal& c : refusals) {
        SCOPED_TRACE(c.batch);
        for (const auto& [k, v] : c.keys) set_key(k, v);
        const std::string before = newest_spool_text();
        const run_result r =
            run("P", new_batch(c.batch) + item("REF1", "Acme Stationers", "117.50", two_lines) + "F10\nENTER\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("starting_cheq_no"), std::string::npos) << r.transcript;
        EXPECT_EQ(key_value("CBLASTPAY"), "000100");
        EXPECT_EQ(newest_spool_text(), before);
        const std::vector<cbbatch_row> items = rows_of<cbbatch_row>("cb/cbbatch.m");
        ASSERT_EQ(items.size(), 1u);
        // No cheque number stands with the item (its field at 837).
        EXPECT_EQ(std::string(rtrim(field_text(reinterpret_cast<const char*>(&items[0]) + 837, 11))), "");
        EXPECT_EQ(batch_audit(c.batch).state, ' ');
        EXPECT_TRUE(transactions().empty());
        set_key("VL_INSTAL", "NO");
        set_key("CBNEXTPOST", "00000");
        clear_table("cb/cbbatch.m");
    }
    EXPECT_EQ(key_value("CBNEXTPOST"), "00000");
}

// The nominal ledger refuses a batch whose code has gone from its master
// since the item was saved: the clerk is not asked for a key while the
// batch's writes are held, is told the ledger's reason once they are
// rolled back, and the batch stays unposted with nothing of it kept.
TEST_F(PayReceiptEntry, ARefusalOfTheNominalLedgerIsToldOnceTheBatchIsRolledBack) {
    const run_result saved = run("P", new_batch("B060") + item("REF1", "Acme Stationers", "117.50", two_lines) + "F1\nF1\n");
    ASSERT_EQ(saved.status, 0) << saved.transcript << saved.err;
    clear_table("nl/nlmast.m");
    for (const char* c : {"1200", "2100", "4000", "9999"}) master(c);

    const fs::path check = company->root() / "nominal-refusal-idle-check";
    fs::remove(check);
    const run_result r = run("P", "=B060\nF9\nF9\nF10\nF9\nENTER\nF9\nENTER\nENTER\nF1\nF1\n",
                             {"VESTRA_IDLE_CHECK=" + check.string()});
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t refused = r.transcript.find("POPUP nl_posting_failed");
    ASSERT_NE(refused, std::string::npos) << r.transcript << run_log();
    EXPECT_LT(refused, r.transcript.find("POPUP batch_not_posted")) << r.transcript;
    EXPECT_EQ(read_file(check), "") << "a clerk's wait held the batch's writes";
    EXPECT_TRUE(transactions().empty());
    EXPECT_TRUE(rows_of<nltran_row>("nl/nltran.m").empty());
    EXPECT_EQ(batch_audit("B060").state, ' ');
    EXPECT_EQ(rows_of<cbbatch_row>("cb/cbbatch.m").size(), 1u);
}

// Where the vote ledger posts the items' own vote entries (no VLDETAIL
// ENHANCED), an item is analysed on its vote entry before it is saved: one
// left without its entry is not saved; one with it posts its entry into
// the vote ledger with the batch, and the entry goes with a deleted item.
TEST_F(PayReceiptEntry, AnItemIsSavedWithItsVoteEntryAndPostsIt) {
    for (const char* t : {"vl/nlmast.m", "vl/nlcode.m", "vl/nltran.m", "vl/nlprAt", "vl/nljrn.m", "nl/vlbatch.m"})
        clear_table(t);
    // An item saved before the vote ledger was in use has no vote entry.
    const run_result early = run("P", new_batch("B014") + item("REF9", "Acme Stationers", "50.00", one_line) + "F1\nF1\n");
    EXPECT_EQ(early.status, 0) << early.transcript << early.err;
    const std::pair<const char*, const char*> keys[] = {
        {"VL_INSTAL", "YES"}, {"VLBANK01", "9000"}, {"VLDEFAULT", "V1"}, {"VLCOMPANY", nullptr},
        {"PLCURRTYPE", "01"}, {"NLGROUPNO", "0000000001"}, {"NLLASTJRN", "000000012 "},
    };
    for (const auto& [k, v] : keys) set_key(k, v);
    vote_ledger_keys();
    vote_test::set_vl_key("STVALDEC", "2");
    for (const char* c : {"2000", "9000", "9999"}) vote_test::vl_code(c);
    vote_test::vote_code("V1", {{"2000", 100}});
    // Its batch is refused before a cheque is printed.
    const run_result refused = run("P", "=B014\nF9\nF9\nF10\nENTER\nENTER\nF1\nF1\n");
    EXPECT_NE(refused.transcript.find("POPUP no_vote_entry (\"Payee No ACC1"), std::string::npos) << refused.transcript;
    EXPECT_NE(refused.transcript.find("POPUP vote_entry_missing (\"REF9\")"), std::string::npos) << refused.transcript;
    EXPECT_EQ(refused.transcript.find("starting_cheq_no"), std::string::npos) << refused.transcript;
    EXPECT_EQ(key_value("CBLASTPAY"), "000100");
    clear_table("cb/cbbatch.m");
    // The vote entry starts at VLDEFAULT over the item's amount: F1 leaves
    // it empty, F9 takes it.
    const std::string left = new_batch("B013") + item("REF1", "Acme Stationers", "50.00", one_line) + "F1\nENTER\nF1\nF1\nF1\n";
    const run_result l = run("P", left);
    EXPECT_EQ(l.status, 0) << l.transcript << l.err;
    EXPECT_NE(l.transcript.find("POPUP no_vote_entry"), std::string::npos) << l.transcript;
    EXPECT_TRUE(rows_of<cbbatch_row>("cb/cbbatch.m").empty()) << l.transcript;
    EXPECT_TRUE(rows_of<vlbatch_row>("nl/vlbatch.m").empty());

    const std::string kept = "=B013\nF9\nF9\n" + item("REF1", "Acme Stationers", "50.00", one_line) + "F9\n" +
                             item("REF2", "Town Charity", "20.00", {{"4000", "20.00", "Z", "G", "Gift"}}) + "F9\n" +
                             "F5\n=REF2\nF9\nF9\nF1\nF1\n";
    const run_result k = run("P", kept);
    EXPECT_EQ(k.status, 0) << k.transcript << k.err;
    EXPECT_EQ(rows_of<cbbatch_row>("cb/cbbatch.m").size(), 1u) << k.transcript;
    std::vector<vlbatch_row> entries = rows_of<vlbatch_row>("nl/vlbatch.m");
    ASSERT_EQ(entries.size(), 1u) << k.transcript;
    EXPECT_DOUBLE_EQ(entries[0].control_total, 50.00);
    EXPECT_EQ(std::string(rtrim(field_text(entries[0].vb_key, 12))), "CPB013    RE");
    // The payee's account at characters 15-22 of the item's key.
    const auto payee = [](const vlbatch_row& e) {
        std::string k(field_text(e.vb_key, sizeof e.vb_key));
        k.resize(24, ' ');
        return k.substr(16);
    };
    EXPECT_EQ(payee(entries[0]), "ACC1    ");
    // The entry's account (and first analysis code) is the payee's.
    EXPECT_EQ(std::string(rtrim(field_text(entries[0].account, sizeof entries[0].account))), "ACC1");

    // The item paid to no account instead: its entry is made again under
    // it, and the entry of ACC1 goes, so that the batch posts one.
    const run_result changed = run("P", "=B013\nF9\nF9\nF4\n=REF1\nF9\n=\nF9\nF9\nF9\nF1\nF1\n");
    EXPECT_EQ(changed.status, 0) << changed.transcript << changed.err;
    entries = rows_of<vlbatch_row>("nl/vlbatch.m");
    ASSERT_EQ(entries.size(), 1u) << changed.transcript;
    EXPECT_EQ(payee(entries[0]), "        ") << changed.transcript;

    const run_result posted = run("P", "=B013\nF9\nF9\nF10\nF9\nENTER\nF9\nENTER\nENTER\nF1\nF1\n", {"VOTE=Y"});
    EXPECT_EQ(posted.status, 0) << posted.transcript << posted.err;
    EXPECT_NE(posted.transcript.find("POPUP batch_posted (\"B013\""), std::string::npos) << run_log() << posted.transcript;
    entries = rows_of<vlbatch_row>("nl/vlbatch.m");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].status[0], 'Y');
    double sum = 0, bank = 0;
    for (const nltran_row& v : rows_of<nltran_row>("vl/nltran.m")) {
        sum += v.amount;
        if (vote_test::code_of(v) == "9000") bank += v.amount;
    }
    EXPECT_NEAR(sum, 0.0, 1e-6) << run_log();
    EXPECT_NEAR(bank, -50.00, 1e-6) << run_log();
    set_key("VL_INSTAL", "NO");
}

// With the project ledger installed a line coded by project and expense
// (kept in prcb.m by the distribution's project page) becomes a project
// transaction of its own.
TEST_F(PayReceiptEntry, ProjectLinesReachTheProjectLedger) {
    for (const char* t : {"pr/prpj.m", "pr/prer.m", "pr/preg.m", "pr/prtr.m", "pr/prsj.m", "pr/prsg.m", "pr/prst.m",
                          "pr/prse.m"})
        clear_table(t);
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
             {"PR_INSTAL", "YES"}, {"PRSEQNUM", "0000000041"}, {"PRPERIOD", "0904"}, {"PRTRANPOST", "NO"},
             {"PRGLRECON", "YES"}, {"PBPOSTCB", nullptr}})
        set_key(k, v);
    prpj_row project{};
    field_set(project.prpjkey_string, "P1");
    char key2[48];
    std::snprintf(key2, sizeof key2, "%-20.20s%-20.20s", "", "P1");
    field_set(project.prpjkey2_string, key2);
    field_set(project.description, "Project P1");
    put_row("pr/prpj.m", project);
    prer_row expense{};
    field_set(expense.code, "LAB");
    field_set(expense.code2, "G1");
    field_set(expense.code_type, "E");
    field_set(expense.description, "Labour");
    put_row("pr/prer.m", expense);
    preg_row group{};
    field_set(group.key_string, "G1");
    field_set(group.description, "Group G1");
    put_row("pr/preg.m", group);

    // F6 on a line opens the line's project page; an item abandoned
    // afterwards leaves no project codes behind.
    const run_result paged = run("P", new_batch("B005") +
                                          "F3\n=REF9\nF9\nENTER\n=Acme\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n"
                                          "=10.00\nF9\nF6\nF1\nF1\nF1\nF1\nF1\nF1\n");
    EXPECT_EQ(paged.status, 0) << paged.transcript << paged.err;
    EXPECT_NE(paged.transcript.find("FORM project_detail"), std::string::npos) << paged.transcript;
    EXPECT_NE(paged.transcript.find("F6 Project of the line"), std::string::npos) << paged.transcript;
    EXPECT_TRUE((rows_of<std::array<char, 432>>("cb/prcb.m").empty()));
    EXPECT_TRUE(rows_of<cbbatch_row>("cb/cbbatch.m").empty());

    const run_result entered = run("P", "=B005\nF9\nF9\n" + item("REF1", "Acme Stationers", "117.50", two_lines) + "F1\nF1\n");
    ASSERT_EQ(entered.status, 0) << entered.transcript << entered.err;
    const auto items = rows_of<cbbatch_row>("cb/cbbatch.m");
    ASSERT_EQ(items.size(), 1u);
    std::array<char, 432> codes{};
    std::memcpy(codes.data(), items[0].batch_key, 32);
    std::memcpy(codes.data() + 32, "P1", 2);    // line 1's project
    std::memcpy(codes.data() + 232, "LAB", 3);  // and expense
    put_row("cb/prcb.m", codes);

    // The project posting's progress is shown on the key line: a clerk is
    // not asked for a key while the posting holds the store.
    const fs::path check = company->root() / "project-posting-idle-check";
    fs::remove(check);
    const run_result r = run("P", "=B005\nF9\nF9\nF10\nF9\nENTER\nF9\nENTER\nF1\n",
                             {"VESTRA_IDLE_CHECK=" + check.string()});
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("POPUP batch_posted (\"B005\""), std::string::npos) << run_log() << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
    EXPECT_EQ(read_file(check), "");
    const auto trans = rows_of<prtr_row>("pr/prtr.m");
    ASSERT_EQ(trans.size(), 1u) << run_log();
    EXPECT_TRUE((rows_of<std::array<char, 432>>("cb/prcb.m").empty()));
    set_key("PR_INSTAL", "NO");
}

// A clerk started on the test company who runs on by himself: his process,
// transcript and error output.
struct clerk_run {
    int pid = -1;
    fs::path transcript, err;
};
clerk_run start_clerk(const std::string& kind, const std::string& script, const std::string& user) {
    const fs::path dir = company->root();
    const std::string tag = user + std::to_string(++runs);
    clerk_run c;
    const fs::path script_path = dir / ("cpe-script-" + tag);
    c.transcript = dir / ("cpe-transcript-" + tag);
    c.err = dir / ("cpe-stderr-" + tag);
    std::ofstream(script_path) << script;
    std::vector<std::string> env = run_environment(user);
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + c.transcript.string());
    c.pid = start_program({VESTRAP_BIN, "pay_receipt_entry", kind}, env, c.err);
    return c;
}
bool waits(const clerk_run& c, const std::string& what) {
    for (int i = 0; i < 600; ++i) {
        if (read_file(c.transcript).find("WAIT \"" + what + "\"") != std::string::npos) return true;
        usleep(50 * 1000);
    }
    return false;
}
int finished(const clerk_run& c) {
    int status = 0;
    waitpid(c.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two clerks: the batch one of them enters is refused to the other; their
// postings, run at the same moment, take distinct cheque and posting
// numbers.
TEST_F(PayReceiptEntry, TwoClerksPostAtOnce) {
    const fs::path dir = company->root();
    fs::remove(dir / "a_go");
    fs::remove(dir / "b_go");
    const std::string posting = "F10\nF9\nENTER\nF9\nENTER\nF1\nF1\n";
    dbi_shutdown();
    const clerk_run a = start_clerk("P", new_batch("B001") + item("REF1", "Acme Stationers", "117.50", two_lines) +
                                             item("REF2", "Town Charity", "50.00", one_line) + "WAIT a_go\n" + posting,
                                    "anne");
    ASSERT_TRUE(waits(a, "a_go")) << read_file(a.transcript);
    const clerk_run b = start_clerk("P", "=B001\nF9\nENTER\n" + new_batch("B002") +
                                             item("REF3", "Office Supplies", "117.50", two_lines) +
                                             item("REF4", "Sports Club", "50.00", one_line) + "WAIT b_go\n" + posting,
                                    "bert");
    ASSERT_TRUE(waits(b, "b_go")) << read_file(b.transcript);
    std::ofstream(dir / "a_go") << "";
    std::ofstream(dir / "b_go") << "";
    EXPECT_EQ(finished(a), 0) << read_file(a.transcript) << read_file(a.err);
    EXPECT_EQ(finished(b), 0) << read_file(b.transcript) << read_file(b.err);
    db_company_open("t1");
    EXPECT_NE(read_file(b.transcript).find("POPUP batch_lock (\"B001\")"), std::string::npos) << read_file(b.transcript);
    const cbbataud_row one = batch_audit("B001"), two = batch_audit("B002");
    EXPECT_EQ(one.state, 'P');
    EXPECT_EQ(two.state, 'P');
    EXPECT_NE(one.posting_no, two.posting_no);
    std::set<std::string> cheques;
    const auto trans = transactions();
    ASSERT_EQ(trans.size(), 4u) << run_log();
    for (const cbtran_row& t : trans) cheques.insert(std::string(rtrim(field_text(t.further_text, sizeof t.further_text))));
    EXPECT_EQ(cheques.size(), 4u);
    EXPECT_EQ(key_value("CBLASTPAY"), "000104");
    EXPECT_DOUBLE_EQ(bank_row("BANK1").current_balance, -335.00);
}

// At a clerk's terminal of 80 by 24: a payment batch entered and posted.
TEST_F(PayReceiptEntry, AtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    const terminal_pane pane(tmux, company->root());
    ASSERT_TRUE(pane.start(run_environment(), {VESTRAP_BIN, "pay_receipt_entry", "P"}));
    ASSERT_TRUE(pane.wait_for("F9 Take the batch")) << pane.screen();
    EXPECT_NE(pane.screen().find("Cash-book payments"), std::string::npos) << pane.screen();
    pane.type("T001");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F9 create it")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Accept the bank")) << pane.screen();
    pane.type("01");
    pane.keys({"Enter", "Enter"});
    pane.type("04");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Accept the effective date")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F10 Post")) << pane.screen();
    pane.keys({"F3"});
    ASSERT_TRUE(pane.wait_for("Reference of the new item")) << pane.screen();
    pane.type("REF1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F2 Accounts")) << pane.screen();
    pane.type("ACC1");
    pane.keys({"Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter"});
    pane.type("50.00");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Accept the distribution")) << pane.screen();
    pane.type("4000");
    pane.keys({"Enter"});
    pane.type("50.00");
    pane.keys({"Enter"});
    pane.type("Z");
    pane.keys({"Enter"});
    pane.type("G");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Supplier One")) << pane.screen();
    pane.keys({"F10"});
    ASSERT_TRUE(pane.wait_for("give the starting cheque number")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("printed well")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("is posted")) << pane.screen();
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("F9 Take the batch")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    db_company_open("t1");
    EXPECT_EQ(transactions().size(), 1u);
    EXPECT_EQ(batch_audit("T001").state, 'P');
}

// The cheque numbers stored with the items of the batch, by reference.
std::map<std::string, std::string> stored_cheques() {
    std::map<std::string, std::string> cheques;
    for (const cbbatch_row& r : rows_of<cbbatch_row>("cb/cbbatch.m")) {
        const std::string number(rtrim(field_text(reinterpret_cast<const char*>(&r) + 837, 11)));
        if (!number.empty()) cheques[std::string(rtrim(field_text(r.batch_key + 8, 10)))] = number;
    }
    return cheques;
}

// A run killed at each commit point of the posting leaves the batch
// unposted in every ledger or posted whole; started again it is named as
// interrupted and posted once, its printed cheques keeping their numbers.
TEST_F(PayReceiptEntry, PostingKilledAtEveryCommitPostsOnce) {
    int interrupted = 0;
    for (int point = 1; point < 40; ++point) {
        SetUp();
        const run_result entered = run("P", new_batch("B001") + item("REF1", "Acme Stationers", "117.50", two_lines) +
                                                item("REF2", "Town Charity", "50.00", one_line) + "F1\nF1\n");
        ASSERT_EQ(entered.status, 0) << entered.transcript << entered.err;
        const std::string post = "=B001\nF9\nF9\nF10\nF9\nENTER\nF9\nENTER\nF1\nF1\n";
        const run_result killed = run("P", post, {"VESTRA_CRASH_AT=" + std::to_string(point)});
        if (killed.status == 0) {
            // Past the last commit point: the run posted the batch itself.
            EXPECT_NE(killed.transcript.find("POPUP batch_posted"), std::string::npos) << killed.transcript;
            EXPECT_GT(point, 3);
            break;
        }
        const size_t posted = transactions().size();
        ASSERT_TRUE(posted == 0 || posted == 2) << "point " << point;
        EXPECT_EQ(rows_of<nltran_row>("nl/nltran.m").size(), posted == 0 ? 0u : 5u) << "point " << point;
        EXPECT_EQ(rows_of<cbnlpt_row>("cb/cbnlpt.m").size(), posted == 0 ? 0u : 5u) << "point " << point;
        const char state = batch_audit("B001").state;
        if (posted == 2) {
            EXPECT_EQ(state, 'P') << "point " << point;
            continue;
        }
        EXPECT_TRUE(state == ' ' || state == 'I') << "point " << point;
        if (state == 'I') ++interrupted;
        const auto before = stored_cheques();
        // Started again: the cheques still to print are asked for.
        std::string again = "=B001\nF9\n";
        if (state == 'I') again += "ENTER\n";
        again += "F9\nF10\n";
        again += before.size() == 2 ? "F9\n" : "F9\nENTER\nF9\n";
        again += "ENTER\nF1\nF1\n";
        const run_result rerun = run("P", again);
        EXPECT_EQ(rerun.status, 0) << "point " << point << rerun.transcript << rerun.err;
        EXPECT_EQ(rerun.transcript.find("POPUP post_crash") != std::string::npos, state == 'I') << "point " << point;
        const auto trans = transactions();
        ASSERT_EQ(trans.size(), 2u) << "point " << point << rerun.transcript;
        EXPECT_EQ(rows_of<nltran_row>("nl/nltran.m").size(), 5u) << "point " << point;
        EXPECT_EQ(batch_audit("B001").state, 'P') << "point " << point;
        for (const auto& [reference, number] : before) {
            bool kept = false;
            for (const cbtran_row& t : trans)
                if (std::string(rtrim(field_text(t.reference, sizeof t.reference))) == reference)
                    kept = std::string(rtrim(field_text(t.further_text, sizeof t.further_text))) == number;
            EXPECT_TRUE(kept) << "point " << point << " cheque of " << reference << " " << number;
        }
    }
    // The posting's own transaction was among the points.
    EXPECT_GE(interrupted, 1);
}

}  // namespace
