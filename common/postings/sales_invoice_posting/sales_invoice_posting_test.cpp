#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>
#include <vector>
#include <thread>
#include <chrono>

#include "common/ledgers/job_costing/job_costing_posting.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/postings/sales_invoice_posting/invoice_services.h"
#include "common/postings/sales_ledger_items/transaction_xrefs.h"
#include "common/postings/tax_documents/tax_documents.h"
#include "common/projects/project_ledger/project_ledger.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/sales_cash_posting.h"
#include "records/tables/sales_cash_io.h"
#include "extensions/ledgers_cash.h"
#include "tables/job_costing.h"
#include "tables/ledger_xrefs.h"
#include "tables/common_ledger_analysis.h"
#include "tables/common_sales_invoice_posting.h"
#include "tables/currencies.h"
#include "tables/extensions_sales.h"
#include "tables/ledger_services.h"
#include "tables/line_codes.h"
#include "tables/commitments.h"
#include "tables/nominal.h"
#include "tables/project_bom.h"
#include "tables/project_ledger.h"
#include "tables/projects.h"
#include "tables/sales_order_advances.h"
#include "tables/sales_orders.h"
#include "tables/vat.h"
#include "tables/vat_register.h"
#include "tables/vat_registers.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// ---------------------------------------------------------------- the company

void master(const char* code) {
    nlmast_row r{};
    field_set(r.nominal_code, code);
    field_set(r.description, std::string("Code ") + code);
    r.direct_posting = 'Y';
    r.status = ' ';
    put_row("nl/nlmast.m", r);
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

void customer(const char* code, double credit_limit = 0) {
    slcust_row c{};
    field_set(c.customer, code);
    field_set(c.name, std::string("Customer ") + code);
    c.credit_limit = credit_limit;
    put_row("sl/slcust.m", c);
}

void contra(const char* account) {
    cecont_row c{};
    std::snprintf(c.contra_key, sizeof c.contra_key, "%-10.10s", "R");
    field_set(c.control_account, account);
    put_row("ce/cecont.m", c);
}

struct line_spec {
    const char* code;
    double base;
    char type;
    const char* vat;
    const char* narrative = "";
};

// One invoice row: batch, customer, invoice number, row number, its lines.
slinv_row invoice_row(const char* batch, const char* cust, const char* number, int row_no,
                      const std::vector<line_spec>& lines, const char* posted = "N") {
    slinv_row r{};
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s/%03d", batch, cust, number, row_no);
    std::memcpy(r.invoice_key, key, 28);
    field_set(r.order_no, "ORD0000001");
    field_set(r.invoice_date, "02/05/26");
    field_set(r.due_date, "01/06/26");
    field_set(r.customer_name, "Invoice narrative");
    r.exchange_rate = 1;
    double total = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::snprintf(r.nominal_code + i * 18, 18, "%s", lines[i].code);
        std::snprintf(reinterpret_cast<char*>(&r) + 322 + i * 32, 32, "%s", lines[i].narrative);
        r.dist_type[i * 2] = lines[i].type;
        std::snprintf(r.vat_code + i * 4, 4, "%s", lines[i].vat);
        slinv_slot_put_amount(r, static_cast<int>(i), lines[i].base);
        slinv_slot_put_base(r, static_cast<int>(i), lines[i].base);
        total += lines[i].base;
    }
    r.gross_amount = total;
    r.base_amount = total;
    field_set(r.posted, posted);
    return r;
}

void put_invoice(const slinv_row& r) { put_row("sl/slinv.m", r); }

// The posted indicator of every row of the batch, in key order.
std::string indicators(const char* batch) {
    const int h = dbi_open("sl/slinv.m", 0, 0, 0);
    std::string out;
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s", batch);
    slinv_row r{};
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0 && std::strncmp(r.invoice_key, batch, 6) == 0)
        out += r.posted[0];
    dbi_close(h, 0);
    return out;
}

struct item_view {
    bool found = false;
    std::string type, status;
    double amount = 0, outstanding = 0, vat = 0;
};

item_view item(const char* cust, const char* number) {
    item_view v;
    const int h = dbi_open("sl/slitem.m", 0, 0, 0);
    char key[40];
    std::snprintf(key, sizeof key, "%-8.8s%-10.10s", cust, number);
    char row[sizeof(slitem_row)];
    if (h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, row, sizeof row) >= 0) {
        v.found = true;
        v.type = std::string(rtrim(row_text_at(row, sl_item::TYPE, 4)));
        v.status = row_text_at(row, sl_item::STATUS, 2);
        v.amount = row_double_at(row, sl_item::AMOUNT);
        v.outstanding = row_double_at(row, sl_item::OUTSTANDING);
        v.vat = row_double_at(row, sl_item::VAT);
    }
    if (h >= 0) dbi_close(h, 0);
    return v;
}

int count_rows(const char* path) {
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return 0;
    int n = 0;
    for (int m = DBI_FIRST; dbi_read(h, m, nullptr, 1, 0, nullptr, 0) >= 0; m = DBI_NEXT) ++n;
    dbi_close(h, 0);
    return n;
}

double turnover(const char* code) {
    const int h = dbi_open("sl/slcust.m", 0, 0, 0);
    char key[40];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    slcust_row c{};
    const int st = dbi_read(h, DBI_EQUAL, key, 1, 0, &c, sizeof c);
    dbi_close(h, 0);
    return st < 0 ? -999 : c.turnover_period;
}

std::string read_log() { return slurp(runlog_path()); }

// The posting work files kept by the run (DEBUG "Y"), by name.
std::vector<std::filesystem::path> work_files() {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(company->root()))
        if (e.path().filename().string().rfind("sln", 0) == 0) out.push_back(e.path());
    return out;
}

void remove_work_files() {
    for (const auto& p : work_files()) std::filesystem::remove(p);
}

class SalesInvoicePosting : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"nl/nlmast.m", "nl/nlacc.m", "nl/nlcost.m", "nl/nlcode.m", "nl/nltran.m",
                              "nl/nltrane.m", "nl/nljrn.m", "ce/cencur.m", "sl/slinv.m", "sl/slitem.m",
                              "sl/slcust.m", "ce/cecont.m", "ce/cevatreg.m"})
            clear_table(t);
        const std::pair<const char*, const char*> keys[] = {
            {"NLCODESTR", "4-3"},   {"NLCCSTR", nullptr},   {"NLACSTR", nullptr},
            {"NLPERIOD", "05"},     {"NLYEAR", "26"},       {"NLBASECURR", "GBP"},
            {"BASECURR", "GBP"},    {"NLCURRTYPE", "01"},   {"NLROUNDACC", "9999-999"},
            {"NLROUNDTOL", "0.01"}, {"LOCALDEC", "2"},      {"NLSEQUENCE", "0000000100"},
            {"NLSEQGROUP", "0000000500"}, {"NLPDETBAL", "YES"}, {"NLYDETBAL", "YES"},
            {"NLADETBAL", "YES"},   {"NLADJPRINT", "YES"},  {"NLADJOPEN", "YES"},
            {"NLMULTI", nullptr},   {"NLREPTBAL", nullptr}, {"NLPOSTZERO", nullptr},
            {"NLAUTO", nullptr},    {"CONNLDISCR", nullptr}, {"NLLASTJRN", "000000012 "},
            {"NL_INSTAL", "YES"},   {"SLNLPOST", "YES"},    {"SLPERIOD", "5"},
            {"SLYEAR", "2026"},     {"SLCURRTYPE", "01"},   {"SLCONTPOST", "DETAIL"},
            {"SLINVPOST", "NO"},    {"SLMULTCOMP", "NO"},   {"SLNLCONTRL", "1100-100"},
            {"NLGROUPNO", "0000000100"}, {"JC_INSTAL", "NO"}, {"PR_INSTAL", "NO"},
            {"SLCREDDAYS", "99999"}, {"SLLASTVPI", "000000"}, {"SLLASTVPC", "000000"},   {"SLCRCHECK", "DUE"},   {"SLCLOSZERO", nullptr},
        };
        for (const auto& [k, v] : keys) set_key(k, v);
        install_projects({});
        for (const char* c : {"4000", "4000-100", "2200", "2200-100", "1100", "1100-100", "9999", "9999-999"}) master(c);
        currency("GBP");
        currency_type("01");
        customer("C0000001");
        contra("1100-100");
        remove_work_files();
        unsetenv("DEBUG");
        unsetenv("INTPHASE");
        unsetenv("VATREG");
    }

    // The standard invoice of 117.50 (17.50 VAT) in batch.
    static void standard_invoice(const char* batch, const char* number = "000000001", const char* cust = "C0000001") {
        put_invoice(invoice_row(batch, cust, number, 1,
                                {{"4000-100", 100.00, 'G', "S"}, {"2200-100", 17.50, 'V', "S"}}));
    }

    // Posts the batch as a run started afresh; answers the run's result.
    static int post(const char* batch, const char* invoice = "", int single = 0, const std::string& script = "") {
        return post_with(batch, [] {}, invoice, single, script);
    }
    // As post, with the services that services registers for the run, as
    // a program registers them at its start; they are taken back after it,
    // so that the next run starts with none.
    static int post_with(const char* batch, const std::function<void()>& services, const char* invoice = "",
                         int single = 0, const std::string& script = "") {
        int posted = -99;
        const child_result r = in_process(
            [&] {
                services();
                posted = sl_invoice_post_entry(batch, invoice, single, "op", 0);
                sl_set_fixed_assets(nullptr, nullptr);
                sl_set_letter_check(nullptr);
                sl_set_jc_post(nullptr);
                sl_set_project_post(nullptr);
                sl_set_tax_numbers(nullptr);
                sl_set_ec_sale_test(nullptr);
                sl_set_advance_journal(nullptr);
                sl_set_letter_post(nullptr);
                sl_set_letter_spool(nullptr);
            },
            script);
        EXPECT_EQ(r.status, 0) << r.transcript << read_log();
        EXPECT_GE(posted, -1) << r.transcript << read_log();
        return posted < 0 ? -1 : posted;
    }
};

// ---------------------------------------------------------------- the run

TEST_F(SalesInvoicePosting, PostsTheBatchOnceWithItemLinesRegisterAndTurnover) {
    standard_invoice("SI0001");
    setenv("DEBUG", "Y", 1);
    ASSERT_EQ(post("SI0001"), 1);
    unsetenv("DEBUG");

    EXPECT_EQ(indicators("SI0001"), "Y");
    const item_view v = item("C0000001", " 000000001");
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.type, "INV");
    EXPECT_EQ(v.status, "O");
    EXPECT_DOUBLE_EQ(v.amount, 117.50);
    EXPECT_DOUBLE_EQ(v.outstanding, 117.50);
    EXPECT_DOUBLE_EQ(v.vat, 17.50);
    EXPECT_EQ(count_rows("ce/cevatreg.m"), 1);
    EXPECT_DOUBLE_EQ(turnover("C0000001"), 100.00);
    EXPECT_EQ(key_value("SLINVPOST"), "YES");
    EXPECT_GT(count_rows("nl/nltran.m"), 0);

    // One work file of this year's period 5, with its header, the two
    // sales lines and the control line.
    const auto files = work_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].filename().string().ends_with(".T05")) << files[0];
    const std::string text = slurp(files[0]);
    EXPECT_EQ(text.rfind("HEADERSI0001", 0), 0u) << text;
    EXPECT_NE(text.find("-100.00000"), std::string::npos) << text;
    EXPECT_NE(text.find("-17.50000"), std::string::npos) << text;
    EXPECT_NE(text.find("117.50000"), std::string::npos) << text;

    const std::string log = read_log();
    EXPECT_NE(log.find("Invoices posted             1"), std::string::npos) << log;
    EXPECT_NE(log.find("117.50000"), std::string::npos) << log;

    // A second run changes nothing.
    const int transactions = count_rows("nl/nltran.m");
    EXPECT_EQ(post("SI0001"), 0);
    EXPECT_EQ(count_rows("nl/nltran.m"), transactions);
    EXPECT_EQ(count_rows("ce/cevatreg.m"), 1);
    EXPECT_DOUBLE_EQ(turnover("C0000001"), 100.00);
}

TEST_F(SalesInvoicePosting, EmptyBatchDuplicateItemAndCreditNote) {
    // An empty batch, and one whose first key belongs to the next batch.
    standard_invoice("SI0003");
    EXPECT_EQ(post("SI0002", "", 0, "ENTER\n"), -1);
    EXPECT_EQ(indicators("SI0003"), "N");

    // An item already in the ledger: reported, rows stay "N".
    {
        char row[sizeof(slitem_row)] = {};
        std::snprintf(row, 19, "%-8.8s%-10.10s", "C0000001", " 000000001");
        row_text_put(row, sl_item::STATUS, 2, "O");
        const int h = dbi_open("sl/slitem.m", 1, 0, 1);
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
        dbi_close(h, 0);
    }
    EXPECT_EQ(post("SI0003"), 0);
    EXPECT_EQ(indicators("SI0003"), "N");
    EXPECT_NE(read_log().find("Already in the sales ledger, not posted: invoice 000000001"), std::string::npos);

    // A credit note: "CRN", positive sales lines, no credit check even over
    // a limit.
    customer("C0000002", 10.0);
    put_invoice(invoice_row("SI0004", "C0000002", "000000002", 1,
                            {{"4000-100", -100.00, 'G', "S"}, {"2200-100", -17.50, 'V', "S"}}));
    setenv("DEBUG", "Y", 1);
    EXPECT_EQ(post("SI0004"), 1);
    unsetenv("DEBUG");
    const item_view v = item("C0000002", " 000000002");
    EXPECT_EQ(v.type, "CRN");
    EXPECT_DOUBLE_EQ(v.amount, -117.50);
    const auto files = work_files();
    ASSERT_EQ(files.size(), 1u);
    const std::string text = slurp(files[0]);
    EXPECT_NE(text.find(" 100.00000"), std::string::npos) << text;
    EXPECT_EQ(read_log().find("Over its credit limit: customer C0000002"), std::string::npos);
}

TEST_F(SalesInvoicePosting, CreditLimitMinusOneIsReportedForEveryDocument) {
    customer("C0000003", -1.0);
    standard_invoice("SI0005", "000000005", "C0000003");
    put_invoice(invoice_row("SI0005", "C0000003", "000000006", 1,
                            {{"4000-100", -10.00, 'G', "S"}, {"2200-100", -1.75, 'V', "S"}}));
    EXPECT_EQ(post("SI0005"), 2);
    const std::string log = read_log();
    EXPECT_NE(log.find("invoice 000000005"), std::string::npos) << log;
    EXPECT_NE(log.find("invoice 000000006"), std::string::npos) << log;
}

TEST_F(SalesInvoicePosting, VatregNoInPhaseModeWritesNoRegisterRows) {
    standard_invoice("SI0006");
    setenv("VATREG", "NO", 1);
    EXPECT_EQ(post("SI0006"), 1);
    unsetenv("VATREG");
    EXPECT_EQ(count_rows("ce/cevatreg.m"), 0);
    EXPECT_EQ(indicators("SI0006"), "Y");
}

TEST_F(SalesInvoicePosting, IndicatorsLowerAndUpperCaseAndEmptyVatCode) {
    put_invoice(invoice_row("SI0007", "C0000001", "000000007", 1, {{"4000-100", 50, 'G', "S"}}, "y"));
    put_invoice(invoice_row("SI0007", "C0000001", "000000008", 1,
                            {{"4000-100", 50, 'G', "S"}, {"4000-100", 20, 'G', ""}, {"2200-100", 8.75, 'V', "S"}},
                            "n"));
    EXPECT_EQ(post("SI0007"), 1);
    EXPECT_EQ(indicators("SI0007"), "yY");
    // The line without a VAT code is goods, not VAT.
    EXPECT_DOUBLE_EQ(item("C0000001", " 000000008").vat, 8.75);
}

TEST_F(SalesInvoicePosting, QuoteInTheBatchPostsExactlyItsRows) {
    standard_invoice("SI'001", "000000011");
    standard_invoice("SI'002", "000000012");
    EXPECT_EQ(post("SI'001"), 1);
    EXPECT_EQ(indicators("SI'001"), "Y");
    EXPECT_EQ(indicators("SI'002"), "N");
}

TEST_F(SalesInvoicePosting, SingleInvoicePostsOnlyThatInvoice) {
    standard_invoice("SI0008", "000000021");
    standard_invoice("SI0008", "000000022");
    EXPECT_EQ(post("SI0008", " 000000022", -1), 1);
    EXPECT_EQ(indicators("SI0008"), "NY");
    // An invoice not in the batch posts nothing, the run still ends.
    EXPECT_EQ(post("SI0008", " 000000099", -1), 0);
    EXPECT_EQ(indicators("SI0008"), "NY");
}

TEST_F(SalesInvoicePosting, RefusedPostingFileLeavesEverythingUnposted) {
    // A line on a code the ledger does not hold: the engine refuses the
    // file, and no journal can be made of it (no journal numbers).
    set_key("NLLASTJRN", nullptr);
    put_invoice(invoice_row("SI0009", "C0000001", "000000031", 1,
                            {{"5555-555", 100.00, 'G', "S"}, {"2200-100", 17.50, 'V', "S"}}));
    EXPECT_EQ(post("SI0009", "", 0, "ENTER\nENTER\nENTER\n"), -1);
    EXPECT_EQ(indicators("SI0009"), "N");
    EXPECT_FALSE(item("C0000001", " 000000031").found);
    EXPECT_EQ(count_rows("ce/cevatreg.m"), 0);
    EXPECT_DOUBLE_EQ(turnover("C0000001"), 0);
    EXPECT_EQ(key_value("SLINVPOST"), "NO");
    EXPECT_NE(read_log().find("nothing of the batch was posted"), std::string::npos);
}

TEST_F(SalesInvoicePosting, RefusedPostingFileKeptAsHeldJournalLetsTheRunGoOn) {
    put_invoice(invoice_row("SI0013", "C0000001", "000000061", 1,
                            {{"5555-555", 100.00, 'G', "S"}, {"2200-100", 17.50, 'V', "S"}}));
    EXPECT_EQ(post("SI0013", "", 0, "ENTER\nENTER\nENTER\n"), 1);
    EXPECT_EQ(indicators("SI0013"), "Y");
    EXPECT_TRUE(item("C0000001", " 000000061").found);
    EXPECT_NE(read_log().find("it was kept as journal"), std::string::npos) << read_log();
}

TEST_F(SalesInvoicePosting, LockedInvoiceIsPassedOverAndCountedAsAnError) {
    standard_invoice("SI0010", "000000041");
    standard_invoice("SI0010", "000000042");
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s/001", "SI0010", "C0000001", "000000042");
    with_row_locked("sl/slinv.m", key, [&] { EXPECT_EQ(post("SI0010"), 1); });
    EXPECT_EQ(indicators("SI0010"), "YN");
    const std::string log = read_log();
    EXPECT_NE(log.find("Invoice 000000042 of customer C0000001 in batch SI0010 is in use"), std::string::npos)
        << log;
    char errors[64];
    std::snprintf(errors, sizeof errors, "Errors             %10d", 1);
    EXPECT_NE(log.find(errors), std::string::npos) << log;
    // The next run posts the other one.
    EXPECT_EQ(post("SI0010"), 1);
    EXPECT_EQ(indicators("SI0010"), "YY");
}

TEST_F(SalesInvoicePosting, TwoProcessesPostEachInvoiceOnce) {
    for (int i = 0; i < 6; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%09d", 51 + i);
        standard_invoice("SI0011", number);
    }
    at_once(2, [](int) { return sl_invoice_post_entry("SI0011", "", 0, "op", 0) >= 0 ? 0 : 0; });
    EXPECT_EQ(indicators("SI0011"), "YYYYYY");
    EXPECT_EQ(count_rows("sl/slitem.m"), 6);
    EXPECT_EQ(count_rows("ce/cevatreg.m"), 6);
    EXPECT_DOUBLE_EQ(turnover("C0000001"), 600.00);
}

TEST_F(SalesInvoicePosting, KilledRunLeavesNothingAndTheNextRunPostsOnce) {
    for (int i = 0; i < 40; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%09d", 101 + i);
        standard_invoice("SI0012", number);
    }
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        db_company_open("t1");
        // Stops the run in its middle: the twentieth customer read.
        sl_set_ec_sale_test([](const char*) {
            static int n = 0;
            if (++n == 20) raise(SIGKILL);
            return 0;
        });
        sl_invoice_post_entry("SI0012", "", 0, "op", 0);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    db_company_open("t1");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(indicators("SI0012"), std::string(40, 'N'));
    EXPECT_EQ(count_rows("sl/slitem.m"), 0);
    EXPECT_EQ(post("SI0012"), 40);
    EXPECT_EQ(indicators("SI0012"), std::string(40, 'Y'));
    EXPECT_EQ(count_rows("sl/slitem.m"), 40);
}

// The number of lines of text that hold needle.
int lines_with(const std::string& text, const std::string& needle) {
    int n = 0;
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        if (text.substr(from, end - from).find(needle) != std::string::npos) ++n;
    return n;
}

TEST_F(SalesInvoicePosting, ControlLinesPerInvoiceOrPerBatch) {
    struct table_case {
        const char* mode;
        int control_lines;
    };
    for (const table_case c : {table_case{"DETAIL", 2}, table_case{"BATCH", 1}}) {
        SCOPED_TRACE(c.mode);
        clear_table("sl/slinv.m");
        clear_table("sl/slitem.m");
        clear_table("ce/cevatreg.m");
        remove_work_files();
        set_key("SLCONTPOST", c.mode);
        standard_invoice("SI0020", "000000201");
        standard_invoice("SI0020", "000000202");
        setenv("DEBUG", "Y", 1);
        EXPECT_EQ(post("SI0020"), 2);
        unsetenv("DEBUG");
        const auto files = work_files();
        ASSERT_EQ(files.size(), 1u);
        const std::string text = slurp(files[0]);
        EXPECT_EQ(lines_with(text, "1100-100"), c.control_lines) << text;
        EXPECT_EQ(lines_with(text, "4000-100"), 2) << text;
    }
}

TEST_F(SalesInvoicePosting, TwoPeriodsGoToTwoFilesAndAnotherYearToItsOwn) {
    slinv_row a = invoice_row("SI0021", "C0000001", "000000211", 1,
                              {{"4000-100", 100.00, 'G', "S"}, {"2200-100", 17.50, 'V', "S"}});
    slinv_row b = invoice_row("SI0021", "C0000001", "000000212", 1,
                              {{"4000-100", 100.00, 'G', "S"}, {"2200-100", 17.50, 'V', "S"}});
    field_set(b.posting_period, "6");
    field_set(b.posting_year, "2026");
    slinv_row c = invoice_row("SI0021", "C0000001", "000000213", 1,
                              {{"4000-100", 100.00, 'G', "S"}, {"2200-100", 17.50, 'V', "S"}});
    field_set(c.posting_period, "01");
    field_set(c.posting_year, "2027");
    for (const auto& r : {a, b, c}) put_invoice(r);
    setenv("DEBUG", "Y", 1);
    EXPECT_EQ(post("SI0021", "", 0, "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n"), 3);
    unsetenv("DEBUG");
    std::vector<std::string> names;
    for (const auto& f : work_files()) names.push_back(f.extension().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".N01", ".T05", ".T06"}));
}

TEST_F(SalesInvoicePosting, InterfacePhaseFourPostsOneFileToTheControlAccount) {
    standard_invoice("SI0022", "000000221");
    standard_invoice("SI0022", "000000222");
    setenv("INTPHASE", "4", 1);
    setenv("DEBUG", "Y", 1);
    EXPECT_EQ(post("SI0022"), 2);
    unsetenv("DEBUG");
    unsetenv("INTPHASE");
    const auto files = work_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".t");
    const std::string text = slurp(files[0]);
    // One control line for the batch, on SLNLCONTRL with the batch reference.
    EXPECT_EQ(lines_with(text, "1100-100        SI0022"), 1) << text;
    EXPECT_EQ(indicators("SI0022"), "YY");
    // Outside phase mode VATREG has no effect: the entries are written.
    EXPECT_EQ(count_rows("ce/cevatreg.m"), 2);
}

TEST_F(SalesInvoicePosting, TwoRowsLineCodesAndNarratives) {
    slinv_row one = invoice_row("SI0030", "C0000001", "000000301", 1,
                                {{"4000-100", 40.00, 'G', "S", "Own narrative"}, {"2200-100", 7.00, 'V', "S"}});
    slinv_row two = invoice_row("SI0030", "C0000001", "000000301", 2,
                                {{"4000-100", 60.00, 'G', "S"}, {"4000-100", 0.00, 'G', "S"}, {"2200-100", 10.50, 'V', "S"}});
    for (slinv_row* r : {&one, &two}) {
        std::snprintf(r->tran_code, 11, "%s", "INVCODE1");
        r->gross_amount = r->base_amount = 117.50;
        put_invoice(*r);
    }
    // The second line of row 2 has codes of its own (line number 11).
    {
        slanal_row a{};
        char key[32];
        std::snprintf(key, sizeof key, "%-10.10s%-10.10s%4d", "C0000001", " 000000301", 11);
        std::memcpy(&a, key, 24);
        field_set(a.anal1, "LINECODE");
        put_row("sl/slanal.m", a);
    }
    setenv("DEBUG", "Y", 1);
    EXPECT_EQ(post("SI0030"), 1);
    unsetenv("DEBUG");
    EXPECT_EQ(indicators("SI0030"), "YY");
    EXPECT_DOUBLE_EQ(item("C0000001", " 000000301").vat, 17.50);
    const auto files = work_files();
    ASSERT_EQ(files.size(), 1u);
    const std::string text = slurp(files[0]);
    EXPECT_EQ(lines_with(text, "Own narrative"), 1) << text;
    EXPECT_EQ(lines_with(text, "Invoice narrative"), 4) << text;
    EXPECT_EQ(lines_with(text, "LINECODE"), 1) << text;
    EXPECT_EQ(lines_with(text, "INVCODE1"), 5) << text;  // four lines and the control line
}

TEST_F(SalesInvoicePosting, HistoryRowWrittenWithTheSwitchAndNoNominalPosting) {
    set_key("SLNLPOST", "NO");
    install_projects({"DA0848"});
    standard_invoice("SI0033", "000000331");
    EXPECT_EQ(post("SI0033"), 1);
    install_projects({});
    EXPECT_EQ(indicators("SI0033"), "Y");
    EXPECT_TRUE(work_files().empty());
    const int h = dbi_open("sl/slinvh.m", 0, 0, 0);
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s", "SI0033", "C0000001", "000000331");
    slinvh_row hist{};
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &hist, sizeof hist), 0);
    EXPECT_EQ(field_text(hist.posted), "Y");
    dbi_close(h, 0);
}

TEST_F(SalesInvoicePosting, ZeroInvoiceClosedWithSlcloszero) {
    set_key("SLCLOSZERO", "YES");
    put_invoice(invoice_row("SI0031", "C0000001", "000000311", 1, {{"4000-100", 0.00, 'G', "S"}}));
    EXPECT_EQ(post("SI0031"), 1);
    EXPECT_EQ(item("C0000001", " 000000311").status, "C");
}

TEST_F(SalesInvoicePosting, MissingControlAccountIsAFatalEndBeforeAnything) {
    set_key("SLNLCONTRL", "7777-777");
    standard_invoice("SI0032");
    setenv("INTPHASE", "4", 1);
    const child_result r = in_child([] { sl_invoice_post_entry("SI0032", "", 0, "op", 0); });
    unsetenv("INTPHASE");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(read_log().find("control account 7777-777 is not on file"), std::string::npos) << read_log();
    EXPECT_EQ(indicators("SI0032"), "N");
    EXPECT_EQ(count_rows("sl/slitem.m"), 0);
}

TEST_F(SalesInvoicePosting, SalesLedgerScreenConfirmsPostsAndShowsTotals) {
    standard_invoice("SI0040", "000000401");
    standard_invoice("SI0040", "000000402");
    standard_invoice("SI0040", "000000403");
    // F1 leaves without posting.
    child_result r = in_process([] { sl_invoice_post_entry("SI0040", "", 0, "sl", 0); }, "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(indicators("SI0040"), "NNN");
    // A single invoice chosen from "sl" starts the run there and goes on.
    r = in_process([] { sl_invoice_post_entry("SI0040", " 000000402", -1, "sl", 0); }, "F9\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(indicators("SI0040"), "NYY");
    EXPECT_NE(r.transcript.find("POPUP run_in_progress"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Press a key to continue"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("235.00000"), std::string::npos) << r.transcript;
}

TEST_F(SalesInvoicePosting, SalesTaxSlotsGetConsecutiveDocumentNumbers) {
    // DA0460 installed for this test only.
    const std::filesystem::path projects = db_company_dir("t1") + "projects";
    auto install = [&](const char* code, int step) {
        { std::ofstream(projects) << code; }
        std::filesystem::last_write_time(projects, std::filesystem::file_time_type::clock::now() +
                                                       std::chrono::seconds(20 + step));
        projects_forget();
        using_forget_kept();
    };
    install("DA0460\n", 1);
    clear_table("ce/cestaxa.m");
    set_key("CELASTSTAX", "0000000100");
    put_invoice(invoice_row("SI0070", "C0000001", "000000701", 1,
                            {{"4000-100", 100.00, 'G', "S"}, {"2200-100", 5.00, 'T', "ST1"}, {"2200-100", 3.00, 'T', "ST2"}}));
    put_invoice(invoice_row("SI0070", "C0000001", "000000702", 1, {{"4000-100", 50.00, 'G', "S"}}));
    const int r = post_with("SI0070", [] {
        sl_set_tax_numbers(tax_doc_numbers_sales);
    });
    install("", 2);
    EXPECT_EQ(r, 2) << read_log();
    EXPECT_EQ(count_rows("ce/cestaxa.m"), 2);
    EXPECT_EQ(key_value("CELASTSTAX"), "0000000102");
    EXPECT_EQ(indicators("SI0070"), "YY");
}

TEST_F(SalesInvoicePosting, JobCostLinesHandedToJobCosting) {
    set_key("JC_INSTAL", "YES");
    set_key("SLJCPOST", "YES");
    set_key("JCR", "000000R");
    slinv_row r = invoice_row("SI0050", "C0000001", "000000501", 1,
                              {{"4000-100", 100.00, 'G', "S", "Fitting"}, {"2200-100", 17.50, 'V', "S"}});
    std::snprintf(r.job_no, 12, "%s", "JOB1");
    std::snprintf(r.job_cost_code, 12, "%s", "LAB");
    put_invoice(r);
    const std::string copy = (company->root() / "jc-copy.txt").string();
    static std::string copy_path;
    copy_path = copy;
    const int c = post_with("SI0050", [] {
        sl_set_jc_post([](const char* path) {
            std::filesystem::copy_file(path, copy_path, std::filesystem::copy_options::overwrite_existing);
            return 0;
        });
    });
    EXPECT_EQ(c, 1) << read_log();
    const std::string text = slurp(copy);
    EXPECT_EQ(text, "JOB1      LAB       02/05/26Fitting             R                               100.00000"
                    "C0000001   000000501\n");
    // Without a job-costing posting the run says so and posts the invoice.
    standard_invoice("SI0051", "000000511");
    EXPECT_EQ(post("SI0051"), 1);
    EXPECT_NE(read_log().find("Job costing is not available"), std::string::npos);
}

// With the job-costing posting itself: the job cost reaches the job's
// transactions and summary; a job-costing posting that cannot write
// abandons the invoice posting with nothing posted.
TEST_F(SalesInvoicePosting, JobCostsPostedToTheJobCostingLedger) {
    set_key("JC_INSTAL", "YES");
    set_key("SLJCPOST", "YES");
    set_key("JCR", "REC N R");
    for (const char* t : {"jc/jcmast.m", "jc/jcexps.m", "jc/jcsumm.m", "jc/jcpert.m", "jc/jcyert.m"})
        clear_table(t);
    jcmast_row j{};
    field_set(j.job, "JOB1");
    put_row("jc/jcmast.m", j);
    jcexps_row e{};
    field_set(e.code, "LAB");
    e.percentage = 100;
    put_row("jc/jcexps.m", e);
    const auto invoice = [](const char* batch, const char* number) {
        slinv_row r = invoice_row(batch, "C0000001", number, 1,
                                  {{"4000-100", 100.00, 'G', "S", "Fitting"}, {"2200-100", 17.50, 'V', "S"}});
        std::snprintf(r.job_no, 12, "%s", "JOB1");
        std::snprintf(r.job_cost_code, 12, "%s", "LAB");
        put_invoice(r);
    };
    const auto count = [](const char* path) {
        const dbi_handle h(dbi_open(path, 0, 0, 0));
        char key[64] = {};
        int n = 0;
        for (int s = dbi_read(h.get(), DBI_FIRST, key, 1, 0, nullptr, 0); s >= 0;
             s = dbi_read(h.get(), DBI_NEXT, key, 1, 0, nullptr, 0))
            ++n;
        return n;
    };
    invoice("SI0052", "000000521");
    const int c = post_with("SI0052", [] {
        sl_set_jc_post(jc_post_sales);
    });
    EXPECT_EQ(c, 1) << read_log();
    EXPECT_EQ(indicators("SI0052"), "Y");
    EXPECT_EQ(count("jc/jcpert.m"), 1);
    {
        const dbi_handle h(dbi_open("jc/jcsumm.m", 0, 0, 0));
        jcsumm_row sum{};
        char key[64] = {};
        ASSERT_GE(dbi_read(h.get(), DBI_FIRST, key, 1, 0, &sum, sizeof sum), 0);
        EXPECT_DOUBLE_EQ(sum.total1, 100.0);
    }

    invoice("SI0053", "000000531");
    set_key("JCFILESDD", "");
    // The clerk is told the job costs were not posted (ENTER answers it).
    const int failed = post_with("SI0053", [] { sl_set_jc_post(jc_post_sales); }, "", 0, "ENTER\n");
    set_key("JCFILESDD", "jc");
    EXPECT_NE(failed, 1) << read_log();
    EXPECT_EQ(indicators("SI0053"), "N");
    EXPECT_EQ(count("jc/jcpert.m"), 1);
    EXPECT_FALSE(item("C0000001", " 000000531").found);
}

// ---------------------------------------------------------------- installed projects

// The extension columns of an invoice row: VAT register, normal register,
// register flag, and the two rates with their operators.
struct invoice_ext {
    const char* reg = "";
    const char* normal = "";
    char flag = ' ';
    double rate1 = 0, rate2 = 0;
    const char* op1 = "";
    const char* op2 = "";
};

// Writes the invoice row with its extension columns through the record
// layer, as a run of its own (its slot handles closed after it).
void put_invoice_ext(const slinv_row& row, const invoice_ext& e) {
    static slinv_row r;
    static invoice_ext x;
    r = row;
    x = e;
    const child_result c = in_process([] {
        char ext[362] = {};
        std::snprintf(ext + 0, 4, "%s", x.reg);
        std::snprintf(ext + 4, 4, "%s", x.normal);
        ext[8] = x.flag;
        std::memcpy(ext + 342, &x.rate1, 8);
        std::memcpy(ext + 350, &x.rate2, 8);
        std::snprintf(ext + 358, 2, "%s", x.op1);
        std::snprintf(ext + 360, 2, "%s", x.op2);
        FXMarkColumns(156, -1);
        FileWritex(156, 1, -1, &r, ext, 0, 0, 362);
        EXPECT_GE(errcode, 0);
    });
    ASSERT_EQ(c.status, 0) << c.transcript;
}

template <class Row>
std::vector<Row> all_rows(const char* path) {
    std::vector<Row> out;
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return out;
    Row row{};
    for (int m = DBI_FIRST; dbi_read(h, m, nullptr, 1, 0, &row, sizeof row) >= 0; m = DBI_NEXT) out.push_back(row);
    dbi_close(h, 0);
    return out;
}

void put_register(const char* code, char type, const char* normal, const char* last, const char* date) {
    ceregs_row g{};
    field_set(g.register_, code);
    field_set(g.description, std::string("Register ") + code);
    g.type[0] = type;
    field_set(g.normal_register, normal);
    put_row("ce/ceregs.m", g);
    cevprot_row p{};
    field_set(p.register_, code);
    field_set(p.last_protocol, last);
    p.last_date = static_cast<int32_t>(datchk(date));
    put_row("ce/cevprot.m", p);
}

std::string protocol_of(const char* code) {
    for (const cevprot_row& p : all_rows<cevprot_row>("ce/cevprot.m"))
        if (std::strncmp(p.register_, code, 3) == 0) return std::string(field_text(p.last_protocol));
    return "";
}

class InvoicePostingProjects : public SalesInvoicePosting {
protected:
    void SetUp() override {
        SalesInvoicePosting::SetUp();
        for (const char* t : {"ce/ceregs.m", "ce/cevprot.m", "ce/cevatrg.m", "ce/cevatrgi.m", "ce/cevatrge.m",
                              "sl/slinvg.m", "sl/slinve.m", "sl/slitemg.m", "sl/sliteme.m", "op/ophead.m",
                              "op/ophadv.m", "op/opadvd.m", "sl/slcash.m", "jc/jcexps.m"})
            clear_table(t);
        cevat_row code{};
        field_set(code.vat_code, "S");
        code.rate = 17.5;
        field_set(code.nominal_account, "2200-100");
        put_row("ce/cevat.m", code);
        set_key("VATPROTSEQ", "YES");
        set_key("VATPROTSAM", "NO");
    }
    void TearDown() override { install_projects({}); }
};

TEST_F(InvoicePostingProjects, VatProtocolsNumberTheItemAndTheRegisterOrRefuseTheInvoice) {
    install_projects({"DA0370"});
    put_register("N01", 'N', "", "0000000009", "01/05/26");
    put_register("C01", 'C', "N01", "0000000041", "01/05/26");
    put_invoice_ext(invoice_row("SI0060", "C0000001", "000000601", 1,
                                {{"4000-100", 100.00, 'G', "S"}, {"2200-100", 17.50, 'V', "S"}}),
                    {"N01", "", 'N'});
    // A pair of registers: the invoice's own and its normal register both
    // take their next number.
    put_invoice_ext(invoice_row("SI0060", "C0000001", "000000602", 1, {{"4000-100", 50.00, 'G', "S"}}),
                    {"C01", "N01", 'C'});
    ASSERT_EQ(post("SI0060"), 2) << read_log();
    EXPECT_EQ(indicators("SI0060"), "YY");
    EXPECT_EQ(protocol_of("N01"), "0000000011");
    EXPECT_EQ(protocol_of("C01"), "0000000042");

    // The item carries the register, its flag and the protocol number.
    std::vector<std::string> item_protocols;
    for (const slitemg_row& x : all_rows<slitemg_row>("sl/slitemg.m"))
        item_protocols.push_back(std::string(field_text(x.vat_register)) + "/" + x.vat_type[0] + "/" +
                                 std::string(field_text(x.vat_protocol)));
    EXPECT_EQ(item_protocols, (std::vector<std::string>{"N01/N/0000000010", "C01/C/0000000042"}));

    // The register row of the first invoice (goods and VAT of code S in
    // one) carries register and protocol.
    int numbered = 0;
    for (const cevatrg_row& g : all_rows<cevatrg_row>("ce/cevatrg.m"))
        if (std::string(g.reference, 10).find("000000601") != std::string::npos) {
            EXPECT_EQ(std::string(g.protocol, 13), "N010000000010");
            ++numbered;
        }
    EXPECT_EQ(numbered, 1);

    // A posting date before the register's last protocol date is refused:
    // the invoice stays unposted and the run log names it.
    put_register("N01", 'N', "", "0000000011", "31/12/69");
    put_invoice_ext(invoice_row("SI0061", "C0000001", "000000611", 1, {{"4000-100", 10.00, 'G', "S"}}),
                    {"N01", "", 'N'});
    EXPECT_EQ(post("SI0061"), 0);
    EXPECT_EQ(indicators("SI0061"), "N");
    EXPECT_EQ(protocol_of("N01"), "0000000011");
    const std::string log = read_log();
    EXPECT_NE(log.find("No protocol number in VAT register N01"), std::string::npos) << log;
    EXPECT_NE(log.find("000000611"), std::string::npos) << log;
}

TEST_F(InvoicePostingProjects, RateRecordsGiveEuroLinesAndTheItemsRates) {
    install_projects({"DA0659"});
    put_invoice_ext(invoice_row("SI0062", "C0000001", "000000621", 1,
                                {{"4000-100", 100.00, 'G', "S"}, {"2200-100", 17.50, 'V', "S"}}),
                    {"", "", ' ', 1.25, 0.8, "*", "/"});
    setenv("DEBUG", "Y", 1);
    ASSERT_EQ(post("SI0062"), 1) << read_log();
    unsetenv("DEBUG");
    const auto files = work_files();
    ASSERT_EQ(files.size(), 1u);
    const std::string text = slurp(files[0]);
    // Every detail line is followed by its euro line with the invoice's
    // rates and operators.
    const std::string emu = " EMU         1.250000000         0.800000000*/         0.000000000         0.000000000  \n";
    size_t lines = 0, emus = 0;
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) ++lines;
    for (size_t at = 0; (at = text.find(emu, at)) != std::string::npos; ++at) ++emus;
    EXPECT_EQ(emus, 3u) << text;             // two sales lines and the control line
    EXPECT_EQ(lines, 1u + 2u * emus) << text;  // the header, then pairs
    const auto rates = all_rows<sliteme_row>("sl/sliteme.m");
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_DOUBLE_EQ(rates[0].exrate1, 1.25);
    EXPECT_DOUBLE_EQ(rates[0].exrate2, 0.8);
    EXPECT_EQ(field_text(rates[0].exop1), "*");
    EXPECT_EQ(field_text(rates[0].exop2), "/");
}

TEST_F(InvoicePostingProjects, DeferredNumberingNumbersTheRunsRegisterRowsFromSllastvpi) {
    install_projects({"DA0651"});
    set_key("SLLASTVPI", "000200");
    standard_invoice("SI0063", "000000631");
    standard_invoice("SI0063", "000000632");
    ASSERT_EQ(post("SI0063"), 2) << read_log();
    std::vector<std::string> numbers;
    for (const cevatreg_row& g : all_rows<cevatreg_row>("ce/cevatreg.m"))
        numbers.push_back(std::string(g.register_number, 6));
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"000201", "000202"}));
    EXPECT_EQ(key_value("SLLASTVPI"), "000202");
}

TEST_F(InvoicePostingProjects, ExpenseCodesChangeTheSignOfJobCostLines) {
    set_key("JC_INSTAL", "YES");
    set_key("SLJCPOST", "YES");
    set_key("SLJCEXP", "YES");
    set_key("JCR", "000000R");
    for (const auto& [code, type] : {std::pair{"EXP", "E"}, std::pair{"REV", "R"}}) {
        jcexps_row e{};
        field_set(e.code, code);
        field_set(e.type, type);
        put_row("jc/jcexps.m", e);
    }
    slinv_row r = invoice_row("SI0064", "C0000001", "000000641", 1,
                              {{"4000-100", 100.00, 'G', "S", "Fitting"}, {"4000-100", 40.00, 'G', "S", "Parts"}});
    std::snprintf(r.job_no, 12, "%s", "JOB1");
    std::snprintf(r.job_cost_code, 12, "%s", "EXP");
    std::snprintf(r.job_no + 12, 12, "%s", "JOB1");
    std::snprintf(r.job_cost_code + 12, 12, "%s", "REV");
    put_invoice(r);
    static std::string copy_path;
    copy_path = (company->root() / "jc-exp.txt").string();
    const int c = post_with("SI0064", [] {
        sl_set_jc_post([](const char* path) {
            std::filesystem::copy_file(path, copy_path, std::filesystem::copy_options::overwrite_existing);
            return 0;
        });
    });
    EXPECT_EQ(c, 1) << read_log();
    const std::string text = slurp(copy_path);
    EXPECT_NE(text.find("EXP       02/05/26Fitting             R                              -100.00000"),
              std::string::npos) << text;
    EXPECT_NE(text.find("REV       02/05/26Parts               R                                40.00000"),
              std::string::npos) << text;
}

TEST_F(InvoicePostingProjects, OrderAdvanceReducesTheItemAndIsAllocatedToTheReceipt) {
    install_projects({"DA0688"});
    set_key("OPCONINV", "NO");
    clear_table("sl/slxref.m");
    clear_table("sl/slcashb.m");
    // The order with its advance of 40.00.
    static ophead_row order;
    order = ophead_row{};
    field_set(order.order_number, "ORD0000001");
    field_set(order.customer, "C0000001");
    const child_result w = in_process([] {
        char x[522] = {};
        const double advance = 40.0;
        std::memcpy(x + 170, &advance, 8);
        FXMarkColumns(44, -1);
        FileWritex(44, 1, -1, &order, x, 0, 0, 522);
        EXPECT_GE(errcode, 0);
    });
    ASSERT_EQ(w.status, 0) << w.transcript;
    // The advance invoice's item, its receipt and the cross reference.
    {
        char row[sizeof(slitem_row)] = {};
        std::snprintf(row, 19, "%-8.8s%-10.10s", "C0000001", "ADV0000001");
        row_text_put(row, sl_item::STATUS, 2, "C");
        row_text_put(row, sl_item::TYPE, 4, "INV");
        const int h = dbi_open("sl/slitem.m", 1, 0, 1);
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
        dbi_close(h, 0);
    }
    const child_result cw = in_process([] {
        char cash[SLCASH_NATIVE_LENGTH] = {};
        std::memcpy(cash, "SC0001C0000001ADV0000001/001", 28);
        const double amount = 40.0;
        std::memcpy(cash + 106, &amount, 8);
        std::snprintf(cash + 174, 12, "%s", "ADV0000001");
        std::memcpy(cash + 542, &amount, 8);
        const int h = FileOpen(SLCASH_FILE, 1);
        slcash_write(h, cash, nullptr, 0);
        ASSERT_GE(errcode, 0);
        // The receipt's own allocation was cross-referenced when it was
        // posted.
        slcash_x x{};
        char key[40] = "SC0001C0000001ADV0000001/001";
        slcash_read(h, key, 1, cash, &x, 0);
        x.advxref[2] = 'Y';
        slcash_rewrite(h, cash, &x, 0);
        EXPECT_GE(errcode, 0);
    });
    ASSERT_EQ(cw.status, 0) << cw.transcript;
    opadvd_row xref{};
    std::memcpy(xref.account, "C0000001", 8);
    std::memcpy(xref.order_number, "ORD0000001", 10);
    std::memcpy(xref.advance_number, "ADV0000001", 10);
    xref.amount = 40.0;
    put_row("op/opadvd.m", xref);

    // The advance receipts' cross references are the real service's.
    const auto post_with_xrefs = [](const char* batch) {
        return post_with(batch, [] { sl_set_advance_journal(sl_advance_journal_line); });
    };
    standard_invoice("SI0065", "000000651");
    ASSERT_EQ(post_with_xrefs("SI0065"), 1) << read_log();
    const item_view v = item("C0000001", " 000000651");
    EXPECT_DOUBLE_EQ(v.amount, 117.50);
    EXPECT_DOUBLE_EQ(v.outstanding, 77.50);
    EXPECT_DOUBLE_EQ(item("C0000001", "ADV0000001").outstanding, 40.0);
    EXPECT_EQ(count_rows("op/opadvd.m"), 0);
    // The receipt's second allocation now names the invoice.
    const child_result rc = in_process([] {
        char cash[SLCASH_NATIVE_LENGTH] = {};
        char key[40] = "SC0001C0000001ADV0000001/001";
        slcash_read(FileOpen(SLCASH_FILE, 1), key, 0, cash, nullptr, 0);
        double amount = 0;
        std::memcpy(&amount, cash + 550, 8);
        EXPECT_GE(errcode, 0);
        EXPECT_EQ(std::string(cash + 186), " 000000651");
        EXPECT_DOUBLE_EQ(amount, 40.0);
    });
    EXPECT_EQ(rc.status, 0) << rc.transcript;
    // The receipt is cross-referenced to the invoice, and only to it: its
    // own allocation had been before.
    const auto xrefs = [] {
        std::vector<slxref_row> out;
        const dbi_handle table(dbi_open("sl/slxref.m", 0, 0, 0));
        slxref_row r{};
        for (int m = DBI_FIRST; dbi_read(table.get(), m, nullptr, 1, 0, &r, sizeof r) >= 0; m = DBI_NEXT)
            out.push_back(r);
        return out;
    };
    {
        const auto got = xrefs();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(std::string(got[0].account, 8) + got[0].reference, "C0000001ADV0000001");
        EXPECT_STREQ(got[0].item_reference, " 000000651");
        EXPECT_DOUBLE_EQ(got[0].amount, 40.0);
        EXPECT_STREQ(got[0].item_type, item("C0000001", " 000000651").type.c_str());
    }

    // Without the cross reference's receipt the run says so and the
    // cross reference stays.
    put_row("op/opadvd.m", [] {
        opadvd_row x{};
        std::memcpy(x.account, "C0000001", 8);
        std::memcpy(x.order_number, "ORD0000001", 10);
        std::memcpy(x.advance_number, "ADV0000009", 10);
        x.amount = 10.0;
        return x;
    }());
    standard_invoice("SI0066", "000000661");
    ASSERT_EQ(post_with_xrefs("SI0066"), 1) << read_log();
    EXPECT_EQ(xrefs().size(), 1u);
    EXPECT_EQ(count_rows("op/opadvd.m"), 1);
    EXPECT_NE(read_log().find("Advance invoice ADV0000009 of customer C0000001 has no receipt"), std::string::npos)
        << read_log();
}

TEST_F(InvoicePostingProjects, ProjectLinesFollowTheNominalPostingAndRemappingRejectsUnknownProjects) {
    set_key("PR_INSTAL", "YES");
    set_key("SLPRREMAP", "NO");
    clear_table("sl/prsi.m");
    standard_invoice("SI0067", "000000671");
    prsi_row p{};
    std::snprintf(p.invoice_key, sizeof p.invoice_key, "%-6.6s%-8.8s%10.10s/001", "SI0067", "C0000001", "000000671");
    std::snprintf(p.project_code, 21, "%s", "PRJ1");
    std::snprintf(p.project_cost, 21, "%s", "LAB");
    put_row("sl/prsi.m", p);
    static std::string copy_path;
    copy_path = (company->root() / "pr-copy.txt").string();
    std::filesystem::remove(copy_path);
    setenv("DEBUG", "Y", 1);
    const int c = post_with("SI0067", [] {
        sl_set_project_post([](const char* path) {
            std::filesystem::copy_file(path, copy_path, std::filesystem::copy_options::overwrite_existing);
            return 0;
        });
    });
    unsetenv("DEBUG");
    EXPECT_EQ(c, 1) << read_log();
    // One project line: the goods line with its codes, negated; the VAT
    // line has no project.
    const std::string text = slurp(copy_path);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.rfind("PRJ1                LAB                 2605", 0), 0u) << text;
    EXPECT_NE(text.find("4000-100"), std::string::npos) << text;
    EXPECT_NE(text.find("-100.00000"), std::string::npos) << text;
    // The nominal line carries the project fields too.
    const auto files = work_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(slurp(files[0]).find("PRJ1                LAB"), std::string::npos) << slurp(files[0]);
    remove_work_files();

    // With remapping, an invoice whose project is not on file is passed
    // over; one without projects is posted.
    set_key("SLPRREMAP", "YES");
    set_key("PRPERIOD", "2605");
    standard_invoice("SI0068", "000000681");
    standard_invoice("SI0068", "000000682");
    std::snprintf(p.invoice_key, sizeof p.invoice_key, "%-6.6s%-8.8s%10.10s/001", "SI0068", "C0000001", "000000681");
    std::snprintf(p.project_code, 21, "%s", "NOSUCH");
    put_row("sl/prsi.m", p);
    EXPECT_EQ(post("SI0068"), 1) << read_log();
    EXPECT_EQ(indicators("SI0068"), "NY");
    EXPECT_NE(read_log().find("Some project lines were not posted"), std::string::npos) << read_log();
}

TEST_F(InvoicePostingProjects, ProjectLinesArePostedToTheProjectLedgerOrTheRunIsUndone) {
    set_key("PR_INSTAL", "YES");
    set_key("SLPRREMAP", "NO");
    set_key("PRSEQNUM", "0000000000");
    set_key("PRPERIOD", "2605");
    for (const char* t : {"sl/prsi.m", "pr/prpj.m", "pr/prer.m", "pr/preg.m", "pr/prtr.m", "pr/prsj.m", "pr/prsg.m",
                          "pr/prst.m", "pr/prse.m"})
        clear_table(t);
    prpj_row project{};
    field_set(project.prpjkey_string, "PRJ1");
    put_row("pr/prpj.m", project);
    prer_row code{};
    field_set(code.code, "LAB");
    field_set(code.code2, "G1");
    put_row("pr/prer.m", code);
    const auto project_lines = [](const char* batch, const char* number, const char* project_code) {
        standard_invoice(batch, number);
        prsi_row p{};
        std::snprintf(p.invoice_key, sizeof p.invoice_key, "%-6.6s%-8.8s%10.10s/001", batch, "C0000001", number);
        std::snprintf(p.project_code, 21, "%s", project_code);
        std::snprintf(p.project_cost, 21, "%s", "LAB");
        put_row("sl/prsi.m", p);
    };
    const auto run = [](const char* batch) {
        return post_with(batch, [] { sl_set_project_post(pr_post_project_hook); });
    };
    const auto kept_files = [] {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(company->root()))
            if (e.path().filename().string().rfind("prs", 0) == 0) out.push_back(e.path());
        return out;
    };

    // The goods line of the invoice becomes one project transaction.
    project_lines("SI0069", "000000691", "PRJ1");
    EXPECT_EQ(run("SI0069"), 1) << read_log();
    EXPECT_EQ(indicators("SI0069"), "Y");
    const auto trans = all_rows<prtr_row>("pr/prtr.m");
    ASSERT_EQ(trans.size(), 1u) << read_log();
    EXPECT_EQ(std::string(trans[0].prtrkey_string).substr(0, 56),
              "PRJ1                G1        LAB                 202605");
    EXPECT_EQ(std::string(trans[0].glcode), "4000-100");
    EXPECT_EQ(std::string(trans[0].prtrkey4_string), "C0000001") << "the customer is the third reference";
    EXPECT_EQ(std::string(trans[0].sec_reference), "ORD0000001");
    EXPECT_EQ(std::string(trans[0].ref_name), "Invoice narrative");
    EXPECT_EQ(std::string(trans[0].source), "SL");
    EXPECT_EQ(std::string(trans[0].trans_date), "02/05/26");
    EXPECT_DOUBLE_EQ(trans[0].amount, -100.00);
    EXPECT_EQ(all_rows<prsj_row>("pr/prsj.m").size(), 1u);
    EXPECT_TRUE(kept_files().empty()) << "a posted project file is removed";

    // A project that is not on file stops the project posting: the
    // invoice stays unposted and the project file is kept.
    project_lines("SI0070", "000000701", "NOSUCH");
    EXPECT_NE(run("SI0070"), 1) << read_log();
    EXPECT_EQ(indicators("SI0070"), "N");
    EXPECT_EQ(all_rows<prtr_row>("pr/prtr.m").size(), 1u);
    EXPECT_EQ(kept_files().size(), 1u);
    EXPECT_NE(read_log().find("was not posted: it is kept"), std::string::npos) << read_log();
    for (const auto& f : kept_files()) std::filesystem::remove(f);
}

TEST_F(InvoicePostingProjects, InvoicesTurnedIntoLettersArePostedThroughTheLetters) {
    set_key("CM_INSTAL", "YES");
    standard_invoice("SI0069", "000000691");
    // The letters refuse: nothing of the invoice is written.
    EXPECT_EQ(post_with("SI0069", [] {
                  sl_set_letter_check([](const void*, const char*) { return 1; });
                  sl_set_letter_post([](int, const void*, const char*, const sl_letter_facts*) { return 3; });
              }),
              0)
        << read_log();
    EXPECT_EQ(indicators("SI0069"), "N");
    EXPECT_FALSE(item("C0000001", " 000000691").found);
    EXPECT_NE(read_log().find("No letters for invoice C0000001 000000691"), std::string::npos) << read_log();

    // The letters take it: without the letters' item columns the invoice
    // has no item of its own, its rows are posted.
    EXPECT_EQ(post_with("SI0069", [] {
                  sl_set_letter_check([](const void*, const char*) { return 1; });
                  sl_set_letter_post(
                      [](int kind, const void*, const char*, const sl_letter_facts*) { return kind == 1 ? 0 : 9; });
              }),
              1)
        << read_log();
    EXPECT_EQ(indicators("SI0069"), "Y");
    EXPECT_FALSE(item("C0000001", " 000000691").found);

    // Letters after the item, with nothing registered to make them: the
    // invoice is posted as a plain item and the run says so.
    standard_invoice("SI0070", "000000701");
    EXPECT_EQ(post_with("SI0070", [] { sl_set_letter_check([](const void*, const char*) { return 2; }); }), 1)
        << read_log();
    EXPECT_EQ(item("C0000001", " 000000701").status, "O");
    EXPECT_NE(read_log().find("Letters are not available"), std::string::npos) << read_log();
    set_key("CM_INSTAL", nullptr);
}

}  // namespace
