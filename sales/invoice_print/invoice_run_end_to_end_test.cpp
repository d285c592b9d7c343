// The invoice run end to end on the temporary company: the engine with the
// real units of every folder (no doubles) invoices an order awaiting
// invoicing, prints it on its spool, writes its ledger, analysis and EDI
// rows, and posts the batch; a run killed inside an order leaves that
// order whole for the next run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/postings/fixed_assets/invoice_assets.h"
#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"
#include "extensions/projects_works.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/print/runlog.h"
#include "platform/print/spool.h"
#include "platform/screen/appctx.h"
#include "platform/screen/test_programs.h"
#include "sales/invoice_print/invoice_print.h"
#include "sales/invoice_run/invoice_run_test_support.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_run/invoice_engine.h"
#include "tables/currencies.h"
#include "tables/ec_parties.h"
#include "tables/ec_trade.h"
#include "tables/edition.h"
#include "tables/extensions_base.h"
#include "sales/charges/charge_test_forms.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"
#include "tables/extensions_projects_works.h"
#include "tables/extensions_sales.h"
#include "tables/fixed_assets.h"
#include "tables/sales_invoice_ledger.h"
#include "tables/ledger_services.h"
#include "tables/nominal.h"
#include "tables/sales_despatch_print.h"
#include "tables/sales_invoice_print.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_tables.h"
#include "tables/stock.h"
#include "tables/vat.h"

namespace {

using namespace invoice_run_test;
namespace fs = std::filesystem;

const auto* env = temp_company();

std::string edition_log_text() {
    std::string all;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(env->root() / "t1" / "elog", ec)) all += slurp(e.path());
    return all;
}

// The spool jobs of the company with their description.
std::vector<spool_info> jobs() { return spool_list((env->root() / "t1" / "spool").string()); }

std::string job_text(const spool_info& info) { return slurp(env->root() / "t1" / "spool" / info.file); }

template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> rows;
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return rows;
    Row r{};
    for (int s = dbi_read(h, DBI_FIRST, nullptr, 1, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r))
        rows.push_back(r);
    dbi_close(h, 0);
    return rows;
}

// An order awaiting invoicing: one line of one unit at net price, its cost
// and VAT code.
void priced_order(const char* order, double price = 100, double cost = 60, const char* customer = "C1") {
    ophead_row h = header(order, customer);
    h.status[0] = '7';
    h.hold[0] = ' ';
    h.back_to_back[0] = 'N';
    h.produce_invs[0] = 'Y';
    field_set(h.statement_account, customer);
    field_set(h.invoice_account, customer);
    field_set(h.date_despatched, "01/01/24");
    h.net_total = price;
    put_row("op/ophead.m", h);
    opdet_row l = line(order, 1, 'P', price, 1);
    field_set(l.warehouse, "01");
    field_set(l.product, "LAMP");
    field_set(l.description, "Desk lamp");
    field_set(l.unit, "EACH");
    l.list_price = l.sell_list_price = price;
    l.sell_net_price = price;
    l.ordered_qty = l.sell_ordered_qty = 1;
    l.sell_despatched_qty = 1;
    l.net_value = price;
    l.unit_cost = cost;
    l.unit_factor = 1;
    field_set(l.vat_code, "S");
    put_row("op/opdet.m", l);
}

class InvoiceRunEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        engine_company();
        // Today (15/01/24) lies in the calendar, as in a company at work: the
        // selection's effective date takes the invoice date and its period.
        cecaldr_row january{};
        field_pad(january.calendar, sizeof january.calendar, "FIN");
        field_pad(january.year, sizeof january.year, "2024");
        field_pad(january.period, sizeof january.period, "01");
        field_pad(january.calendar2, sizeof january.calendar2, "FIN");
        field_pad(january.start_date, sizeof january.start_date, "20240101");
        put_row("ce/cecaldr.m", january);
        for (const char* t : {"op/opsahist.m", "op/opsasumm.m", "ce/cevat.m", "eo/eostatic.m", "st/stock.m"})
            clear_table(t);
        cevat_row vat{};
        field_set(vat.vat_code, "S");
        field_set(vat.description, "Standard rate");
        vat.rate = 17.5;
        put_row("ce/cevat.m", vat);
        slcust_row customer{};
        field_set(customer.customer, "C1");
        field_set(customer.name, "Smith and Sons");
        field_set(customer.address1, "1 High Street");
        put_row("sl/slcust.m", customer);
        set_key("OPVATCODE", "S");
        set_key("EOFILESDD", "eo");
        fs::create_directories(env->root() / "t1" / "elog");
        for (const auto& e : fs::directory_iterator(env->root() / "t1" / "elog")) fs::remove(e.path());
        set_key("VXLOGGING", "YES");
        set_key("VXLOGDD", "elog");
        std::error_code ec;
        fs::remove(runlog_path(), ec);
    }

    child_result run(const char* batch = "SI0001", const char* invoice_date = "15/01/24") {
        const std::string selection = selection_file();
        return in_child([&] {
            invoice_units_install(invp_context().units);
            EXPECT_EQ(opinv_print_post(batch, "31/12/24", invoice_date, selection.c_str(), 0, -1, "", ""), OPINV_DONE);
        });
    }
};

TEST_F(InvoiceRunEndToEnd, OrderIsInvoicedPrintedAnalysedAndPosted) {
    // A company without a nominal ledger: the posting updates the sales
    // ledger only.
    for (const auto& [k, v] : {std::pair{"OPSLPOST", "YES"}, {"SLINVPOST", "NO"}, {"SLNLPOST", "NO"},
                               {"NL_INSTAL", "NO"}, {"BASECURR", "GBP"}, {"SLCURRTYPE", "01"},
                               {"SLCREDDAYS", "99999"}, {"SLMULTCOMP", "NO"}})
        set_key(k, v);
    clear_table("sl/slitem.m");
    priced_order("A1");
    const child_result r = run();
    ASSERT_EQ(r.status, 0) << r.transcript << slurp(runlog_path());

    EXPECT_EQ(read_order("A1").status[0], '8');
    EXPECT_EQ(header_invoice(read_order("A1")), "OP/0000125");

    // The invoice's spool: class 13, closed, the document and the run's tail.
    int invoices = 0;
    for (const spool_info& info : jobs()) {
        if (info.title != "Invoices") continue;
        ++invoices;
        EXPECT_EQ(info.type, 13);
        EXPECT_EQ(info.state, "closed");
        const std::string text = job_text(info);
        EXPECT_NE(text.find("OP/0000125"), std::string::npos) << text;
        EXPECT_NE(text.find("Desk lamp"), std::string::npos) << text;
        EXPECT_NE(text.find("117.50"), std::string::npos) << text;
        EXPECT_TRUE(std::regex_search(text, std::regex("\fInvoice run totals\n\nInvoices +1 value +100\\.00 VAT +17\\.50 amount +117\\.50")))
            << "the print tail of the run, on a page of its own\n" << text;
    }
    EXPECT_EQ(invoices, 1);

    // Sales analysis.
    const auto history = rows_of<opsahist_row>("op/opsahist.m");
    std::string seen;
    for (const opsahist_row& h : history)
        seen += std::string(trim(field_text(h.product))) + " " + std::to_string(h.quantity) + " " +
                std::to_string(h.sales_value) + " " + std::to_string(h.cost_value) + ";";
    ASSERT_EQ(history.size(), 1u) << seen;
    EXPECT_DOUBLE_EQ(history[0].quantity, 1);
    EXPECT_DOUBLE_EQ(history[0].sales_value, 100);
    EXPECT_DOUBLE_EQ(history[0].cost_value, 60);
    const auto summary = rows_of<opsasumm_row>("op/opsasumm.m");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_DOUBLE_EQ(summary[0].value, 100);

    // The edition's log has the order's line.
    const std::string log = edition_log_text();
    EXPECT_NE(log.find("A1           8 OP/0000125"), std::string::npos) << log;
    const std::string run_log = slurp(runlog_path());
    EXPECT_NE(run_log.find("100.00"), std::string::npos) << run_log;
    EXPECT_NE(run_log.find("17.50"), std::string::npos) << run_log;
    EXPECT_NE(run_log.find("117.50"), std::string::npos) << run_log;

    // Posted: the batch's ledger rows went to the sales ledger.
    EXPECT_NE(log.find("After S/L Post"), std::string::npos) << log;
    const auto ledger = rows_of<slinv_row>("sl/slinv.m");
    ASSERT_FALSE(ledger.empty());
    for (const slinv_row& row : ledger) EXPECT_EQ(row.posted[0], 'Y') << slurp(runlog_path());
    EXPECT_EQ(row_count("sl/slitem.m"), 1) << "the invoice's ledger item";
}

opprdsiz_row size_code(const char* code, const char* sequence, const char* description) {
    opprdsiz_row r{};
    field_set(r.code, code);
    field_set(r.sequence, sequence);
    field_set(r.description, description);
    return r;
}

// A line of the shirt family (family 6, size 3, colour 3) at 20.00.
void shirt_line(const char* order, int number, const char* product, double quantity) {
    opdet_row l = line(order, number, 'P', 20, quantity);
    field_set(l.warehouse, "01");
    field_set(l.product, product);
    field_set(l.description, "Shirt");
    field_set(l.long_description, "Shirt, cotton");
    field_set(l.unit, "EACH");
    l.list_price = l.sell_list_price = l.sell_net_price = 20;
    l.ordered_qty = l.sell_ordered_qty = l.sell_despatched_qty = quantity;
    l.net_value = 20 * quantity;
    l.unit_cost = 8;
    l.unit_factor = 1;
    l.vat_rate = 17.5;
    field_set(l.vat_code, "S");
    put_row("op/opdet.m", l);
}

// The pages of a spool job's text, split at its form feeds.
std::vector<std::string> pages_of(const std::string& text) {
    std::vector<std::string> pages;
    size_t from = 0;
    for (size_t feed = text.find('\f'); feed != std::string::npos; feed = text.find('\f', from)) {
        pages.push_back(text.substr(from, feed - from));
        from = feed + 1;
    }
    pages.push_back(text.substr(from));
    return pages;
}

// A run of two invoices, the first with three shirts of a family in two
// sizes and a lamp: each invoice holds the customer's document only, every
// line within 80 columns, no label of a field or feature left empty, its
// amounts at two decimals, its free texts whole, the family as one line
// with its sizes under it, and its own page numbers; the run's totals
// stand on a page of their own after the last invoice.
TEST_F(InvoiceRunEndToEnd, EachInvoiceIsTheCustomersDocumentWithinItsPage) {
    set_key("VXFAMCODE", "6");
    set_key("VXSIZCODE", "3");
    set_key("VXCOLCODE", "3");
    for (const char* t : {"op/opprdsiz.m", "op/opprdcol.m"}) clear_table(t);
    stock_row family{};
    std::memcpy(family.warehouse, "01", 2);
    field_set(family.product, "SHIRT1");
    field_set(family.description, "Shirt");
    put_row("st/stock.m", family);
    put_row("op/opprdcol.m", size_code("RED", "0001", "Red"));
    put_row("op/opprdsiz.m", size_code("S", "0001", "Small"));
    put_row("op/opprdsiz.m", size_code("M", "0002", "Medium"));
    priced_order("A1");
    shirt_line("A1", 2, "SHIRT1M  RED", 2);
    shirt_line("A1", 3, "SHIRT1S  RED", 1);
    ophead_row a1 = read_order("A1");
    a1.net_total = 160;
    put_row("op/ophead.m", a1);
    priced_order("A2", 50, 30, "C2");
    const child_result r = run();
    ASSERT_EQ(r.status, 0) << r.transcript << slurp(runlog_path());
    ASSERT_EQ(read_order("A1").status[0], '8');
    ASSERT_EQ(read_order("A2").status[0], '8');

    std::string text;
    for (const spool_info& info : jobs())
        if (info.title == "Invoices") text = job_text(info);
    const std::vector<std::string> pages = pages_of(text);
    ASSERT_EQ(pages.size(), 3u) << "two invoices and the run's totals\n" << text;
    std::vector<std::string> free_texts;
    {
        app_context_scope application("op", "spool_invoices", 10);
        for (const char* key : {"special_1", "special_2", "end_1", "end_2"}) free_texts.push_back(fmsg(key));
    }
    const std::regex stray("(^|\n)(Tax|Credits|Customer tax|Delivered to|Shipping|Currency) *(\n|$)|"
                           " despatched *\n|printed *\n|Ship *\n");
    const std::regex long_decimals("[0-9]\\.[0-9]{3,}");
    for (size_t n = 0; n < 2; ++n) {
        const std::string& page = pages[n];
        std::istringstream lines(page);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 80u) << "invoice " << n + 1 << ": " << line;
            if (line.rfind("Weight", 0) != 0) {
                EXPECT_FALSE(std::regex_search(line, long_decimals)) << "an amount at the currency's decimals: " << line;
            }
        }
        EXPECT_FALSE(std::regex_search(page, stray)) << "a label without its field\n" << page;
        for (const std::string& t : free_texts) EXPECT_NE(page.find(t), std::string::npos) << t << "\n" << page;
        EXPECT_NE(page.find("Page 1\n"), std::string::npos) << "its own page numbers\n" << page;
        EXPECT_EQ(page.find("Page 2"), std::string::npos) << page;
        EXPECT_EQ(page.find("Invoice run totals"), std::string::npos) << "no run totals on a customer's page\n" << page;
        EXPECT_EQ(page.find("profit"), std::string::npos) << page;
    }
    EXPECT_NE(pages[0].find("OP/0000125"), std::string::npos) << pages[0];
    EXPECT_NE(pages[1].find("OP/0000126"), std::string::npos) << pages[1];
    EXPECT_TRUE(std::regex_search(pages[0], std::regex("\nSHIRT1 +Shirt Red +3\\.00 +20\\.00 +60\\.00 S\n")))
        << "the family in one colour as one line\n" << pages[0];
    EXPECT_TRUE(std::regex_search(pages[0], std::regex("\n +RED +Red\n +Small +Medium\n +1\\.00 +2\\.00\n")))
        << "its sizes under it, in their sequence, with their quantities\n" << pages[0];
    EXPECT_EQ(pages[0].find("SHIRT1M"), std::string::npos) << "the family's lines print in the grid\n" << pages[0];
    EXPECT_NE(pages[0].find("LAMP"), std::string::npos) << pages[0];
    EXPECT_EQ(pages[2].find("Invoice run totals"), 0u) << pages[2];
    EXPECT_TRUE(std::regex_search(pages[2], std::regex("Invoices +2 value +210\\.00 VAT +36\\.75 amount +246\\.75")))
        << pages[2];
    EXPECT_EQ(pages[2].find("INVOICE"), std::string::npos) << "no document on the totals page\n" << pages[2];
}

TEST_F(InvoiceRunEndToEnd, EdiPartnerGetsTheDayRowsAndNoPrintOrdersTheirOwnSpool) {
    set_key("EO_INSTAL", "YES");
    set_key("EOSOPINV", "YES");
    eostatic_row partner{};
    field_set(partner.customer, "C1");
    partner.export_flag = 'Y';
    put_row("eo/eostatic.m", partner);
    gettime();
    for (const char* prefix : {"eoH", "eoD"}) dbi_drop(("eo/" + invp_edi_table_name(prefix, sysdate)).c_str(), 0, 0);
    priced_order("A1");
    priced_order("A2", 50, 30, "C2");
    ophead_row a2 = read_order("A2");
    a2.produce_invs[0] = 'N';
    a2.direct_debit[0] = 'D';
    put_row("op/ophead.m", a2);
    const child_result r = run();
    ASSERT_EQ(r.status, 0) << r.transcript << slurp(runlog_path());

    gettime();
    const auto headers = rows_of<eoinvh_row>(("eo/" + invp_edi_table_name("eoH", sysdate)).c_str());
    const auto details = rows_of<eoinvd_row>(("eo/" + invp_edi_table_name("eoD", sysdate)).c_str());
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(trim(field_text(headers[0].order_number)), "A1");
    EXPECT_EQ(trim(field_text(headers[0].invoice_number)), "OP/0000125");
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(trim(field_text(details[0].vat_code)), "S");
    double goods = 0;
    std::memcpy(&goods, headers[0].goods, 8);
    EXPECT_DOUBLE_EQ(goods, 100);

    std::string titles;
    for (const spool_info& info : jobs()) titles += info.title + ";";
    EXPECT_NE(titles.find("EDI invoices;"), std::string::npos) << titles;
    EXPECT_NE(titles.find("Invoices not printed;"), std::string::npos) << titles;
    EXPECT_EQ(titles.find("Invoices;"), std::string::npos) << "no plain invoice " << titles;
}

// An EDI header row that another user holds for longer than the run
// waits: the order is left whole for a later run, with its run-log line and
// an error counted; the next order goes on.
TEST_F(InvoiceRunEndToEnd, HeldEdiRowLeavesTheOrderForALaterRun) {
    set_key("EO_INSTAL", "YES");
    set_key("EOSOPINV", "YES");
    eostatic_row partner{};
    field_set(partner.customer, "C2");
    partner.export_flag = 'Y';
    put_row("eo/eostatic.m", partner);
    priced_order("A1", 50, 30, "C2");
    priced_order("A2");
    gettime();
    const std::string head = "eo/" + invp_edi_table_name("eoH", sysdate);
    dbi_drop(head.c_str(), 0, 0);
    const int h = dbi_genopen(head.c_str(), eoinvh_row::dictionary_name, 0, 0, 1);
    ASSERT_GE(h, 0);
    eoinvh_row earlier{};
    field_set(earlier.order_number, "A1");
    field_set(earlier.edi_account, "C2");
    ASSERT_GE(dbi_write(h, &earlier, sizeof earlier, 0), 0);
    dbi_close(h, 0);
    with_row_locked(head.c_str(), "A1        C2", [&] {
        const child_result r = run();
        EXPECT_EQ(r.status, 0) << r.transcript;
    });
    EXPECT_EQ(read_order("A1").status[0], '7');
    EXPECT_EQ(header_invoice(read_order("A1")), "");
    EXPECT_EQ(read_order("A2").status[0], '8');
    EXPECT_EQ(header_invoice(read_order("A2")), "OP/0000125") << "A1's number was not used";
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("The EDI header row of order A1 is in use by another user"), std::string::npos) << log;
    EXPECT_NE(log.find("Order A1 was not invoiced: its EDI rows could not be written"), std::string::npos) << log;
    EXPECT_TRUE(rows_of<opsahist_row>("op/opsahist.m").size() == 1u);
}

// ---------------------------------------------------------------- a run killed between two orders

// The real unit that the kill stands in front of, and the order it kills.
invp_unit_fn unit_before_kill = nullptr;
std::string order_to_kill;

// Ends the process as a kill would, when the order is the one to kill,
// before the real unit runs: the earlier orders are committed, this one's
// document already printed into the run's open spool job.
int kill_at_order(invoice_run_context& ctx) {
    if (std::string(rtrim(ctx.order_no)) == order_to_kill) raise(SIGKILL);
    return unit_before_kill(ctx);
}

class InvoiceRunKilled : public InvoiceRunEndToEnd {
protected:
    void SetUp() override {
        InvoiceRunEndToEnd::SetUp();
        // The sales ledger posts each invoice on to the nominal ledger in
        // detail: goods, VAT and the debtors' control account.
        for (const char* t : {"sl/slitem.m", "nl/nlmast.m", "nl/nlacc.m", "nl/nltran.m", "nl/nltrane.m",
                              "nl/nljrn.m", "ce/cencur.m", "ce/cecont.m", "ce/cevatreg.m"})
            clear_table(t);
        for (const auto& [k, v] :
             {std::pair{"OPSLPOST", "YES"}, {"SLINVPOST", "NO"}, {"SLNLPOST", "YES"}, {"NL_INSTAL", "YES"},
              {"BASECURR", "GBP"}, {"NLBASECURR", "GBP"}, {"SLCURRTYPE", "01"}, {"NLCURRTYPE", "01"},
              {"SLCREDDAYS", "99999"}, {"SLMULTCOMP", "NO"}, {"SLCONTPOST", "DETAIL"}, {"SLNLCONTRL", "1100"},
              {"NLCODESTR", "4"}, {"NLROUNDACC", "9999"}, {"NLROUNDTOL", "0.01"}, {"NLPERIOD", "03"},
              {"NLYEAR", "24"}, {"NLSEQUENCE", "0000000000"}, {"NLSEQGROUP", "0000000000"},
              {"NLGROUPNO", "0000000100"}, {"NLLASTJRN", "000000000"}, {"NLPDETBAL", "YES"},
              {"NLYDETBAL", "YES"}, {"NLADETBAL", "YES"}, {"SLLASTVPI", "000000"}, {"SLLASTVPC", "000000"}})
            set_key(k, v);
        for (const char* code : {"1100", "2200", "4000", "4100", "4200", "9999"}) {
            nlmast_row account{};
            field_set(account.nominal_code, code);
            field_set(account.description, std::string("Account ") + code);
            account.direct_posting = 'Y';
            account.status = ' ';
            put_row("nl/nlmast.m", account);
            nlacc_row balances{};
            field_set(balances.account_code, code);
            put_row("nl/nlacc.m", balances);
        }
        // The base currency and the ledgers' currency type.
        cencur_row currency{};
        std::memset(&currency, ' ', 11);
        std::memcpy(currency.currency_b, "GBP", 3);
        currency.terminator = '\0';
        field_set(currency.description, "GBP");
        field_set(currency.operator_, "*");
        currency.decimals = 2;
        put_row("ce/cencur.m", currency);
        cencur_row type{};
        std::memset(&type, ' ', 11);
        std::memcpy(type.currency_type, "01", 2);
        type.terminator = '\0';
        field_set(type.type_description, "Daily");
        put_row("ce/cencur.m", type);
        cecont_row control{};
        std::snprintf(control.contra_key, sizeof control.contra_key, "%-10.10s", "R");
        field_set(control.control_account, "1100");
        put_row("ce/cecont.m", control);
        cevat_row vat{};
        field_set(vat.vat_code, "S");
        field_set(vat.description, "Standard rate");
        field_set(vat.nominal_account, "2200");
        vat.rate = 17.5;
        put_row("ce/cevat.m", vat);
        slcust_row second{};
        field_set(second.customer, "C2");
        field_set(second.name, "Jones Brothers");
        put_row("sl/slcust.m", second);
    }

    // A run of batch killed when its ledger write reaches order: the
    // process ends by the signal, with nothing of its end run.
    void run_killed_at(const char* batch, const char* order) {
        const std::string selection = selection_file();
        const child_result r = in_child([&] {
            invoice_units_install(invp_context().units);
            unit_before_kill = invp_context().units.ledger_write;
            order_to_kill = order;
            invp_context().units.ledger_write = kill_at_order;
            opinv_print_post(batch, "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", "");
        });
        ASSERT_EQ(r.status, -1) << "the run was killed\n" << r.transcript;
    }

    // The posting indicators of the batch's rows, in key order.
    static std::string indicators(const char* batch) {
        std::string out;
        for (const slinv_row& row : rows_of<slinv_row>("sl/slinv.m"))
            if (std::strncmp(row.invoice_key, batch, 6) == 0) out += row.posted[0];
        return out;
    }

    // An order of priced_order whose lines sell to the goods account.
    static void coded_order(const char* order, double price = 100, double cost = 60, const char* customer = "C1") {
        priced_order(order, price, cost, customer);
        for (opdet_row line : rows_of<opdet_row>("op/opdet.m"))
            if (trim(field_text(line.line_key, 10)) == order) {
                field_set(line.nominal_code1, "4000");
                put_row("op/opdet.m", line);
            }
    }

    // The nominal transactions' sum of each batch, and their count.
    static std::map<std::string, double> nominal_batches(int* count = nullptr) {
        std::map<std::string, double> sums;
        const auto rows = rows_of<nltran_row>("nl/nltran.m");
        for (const nltran_row& t : rows) sums[std::string(trim(field_text(t.batch_reference)))] += t.base_amount;
        if (count) *count = static_cast<int>(rows.size());
        return sums;
    }

    // The ledger items by invoice number.
    static std::string items() {
        std::string out;
        for (const slitem_row& item : rows_of<slitem_row>("sl/slitem.m"))
            out += std::string(trim(field_text(item.reference))) + ";";
        return out;
    }
};

// Killed between its two orders, a run that posts to the sales ledger
// leaves the first order invoiced with its rows unposted in its batch and
// no ledger item. The next run posts that batch as well as its own: every
// invoice once, with one ledger item each; a third run changes nothing.
TEST_F(InvoiceRunKilled, NextRunPostsTheBatchOfTheKilledRun) {
    coded_order("A1");
    coded_order("A2", 50, 30, "C2");
    run_killed_at("SI0009", "A2");
    ASSERT_EQ(read_order("A1").status[0], '8');
    ASSERT_EQ(read_order("A2").status[0], '7');
    ASSERT_EQ(indicators("SI0009"), "n") << "A1's invoice, not posted";
    ASSERT_EQ(items(), "");

    const child_result second = run("SI0010");
    ASSERT_EQ(second.status, 0) << second.transcript << slurp(runlog_path());
    EXPECT_EQ(read_order("A2").status[0], '8');
    EXPECT_EQ(indicators("SI0009"), "Y") << slurp(runlog_path());
    EXPECT_EQ(indicators("SI0010"), "Y");
    EXPECT_EQ(items(), "OP/0000125;OP/0000126;") << "one ledger item per invoice";
    int transactions = 0;
    const auto sums = nominal_batches(&transactions);
    EXPECT_GE(transactions, 6) << "goods, VAT and debtors of each invoice";
    for (const auto& [batch, sum] : sums) EXPECT_NEAR(sum, 0, 0.005) << "nominal batch " << batch;

    const auto ledger = rows_of<slinv_row>("sl/slinv.m");
    const auto batches = rows_of<slbataud_row>("sl/slbataud.m");
    const child_result third = run("SI0011");
    ASSERT_EQ(third.status, 0) << third.transcript;
    EXPECT_EQ(items(), "OP/0000125;OP/0000126;");
    EXPECT_EQ(indicators("SI0009") + indicators("SI0010"), "YY");
    EXPECT_EQ(rows_of<slinv_row>("sl/slinv.m").size(), ledger.size());
    EXPECT_EQ(rows_of<slbataud_row>("sl/slbataud.m").size(), batches.size()) << "the third run wrote nothing";
    int after = 0;
    nominal_batches(&after);
    EXPECT_EQ(after, transactions);
}

// Killed with its documents still in an unfinished spool job, a run leaves
// them for the next run, which prints them again, whole, in its own closed
// job with the documents it makes itself.
TEST_F(InvoiceRunKilled, NextRunPrintsTheDocumentsOfTheKilledRunAgain) {
    // A document of several pages, longer than a print buffer.
    coded_order("A1");
    for (int i = 2; i <= 60; ++i) {
        opdet_row l = line("A1", i, 'P', 1, 1);
        field_set(l.warehouse, "01");
        field_set(l.product, "BULB" + std::to_string(i));
        field_set(l.description, "Bulb of size " + std::to_string(i));
        field_set(l.unit, "EACH");
        l.list_price = l.sell_list_price = l.sell_net_price = l.net_value = 1;
        l.ordered_qty = l.sell_ordered_qty = l.sell_despatched_qty = 1;
        l.unit_factor = 1;
        field_set(l.vat_code, "S");
        field_set(l.nominal_code1, "4000");
        put_row("op/opdet.m", l);
    }
    coded_order("A2", 50, 30, "C2");
    run_killed_at("SI0009", "A2");
    ASSERT_EQ(read_order("A1").status[0], '8');
    for (const spool_info& info : jobs()) {
        ASSERT_EQ(info.state, "unfinished") << "the killed run closed no job";
        EXPECT_EQ(fs::file_size(env->root() / "t1" / "spool" / info.file) % 4096, 0u) << "cut at a buffer's end";
    }

    const child_result second = run("SI0010", "16/01/24");
    ASSERT_EQ(second.status, 0) << second.transcript << slurp(runlog_path());
    std::string closed;
    for (const spool_info& info : jobs())
        if (info.title == "Invoices" && info.state == "closed") closed += job_text(info);
    EXPECT_NE(closed.find("OP/0000125  Date 15/01/24"), std::string::npos) << "its own date\n" << closed;
    EXPECT_NE(closed.find("INVOICE (COPY)"), std::string::npos) << "marked as a copy\n" << closed;
    for (int i = 2; i <= 60; ++i)
        EXPECT_TRUE(std::regex_search(closed, std::regex("Bulb of size " + std::to_string(i) + "([^0-9]|$)")))
            << i << "\n" << closed;
    EXPECT_NE(closed.find("OP/0000126  Date 16/01/24"), std::string::npos) << "the run's own document\n" << closed;
    EXPECT_EQ(header_invoice(read_order("A1")), "OP/0000125") << "printed again under its own number";

    // Printed once again, and no more.
    const size_t before = closed.size();
    ASSERT_EQ(run("SI0011").status, 0);
    std::string after;
    for (const spool_info& info : jobs())
        if (info.title == "Invoices" && info.state == "closed") after += job_text(info);
    EXPECT_EQ(after.size(), before);
}

// An invoice entered at once whose posting is killed stays unposted in
// the entry's batch, which is registered as entered: the next run posts it,
// once.
TEST_F(InvoiceRunKilled, NextRunPostsTheInvoiceOfAKilledEntry) {
    coded_order("I1");
    const child_result killed = in_child([] {
        invoice_units_install(invp_context().units);
        // The posting asks each invoice whether it is an EC sale.
        sl_set_ec_sale_test([](const char*) {
            raise(SIGKILL);
            return 0;
        });
        const int headers = dbi_open("op/ophead.m", 1, 0, 1);
        opinv_print_post("SI0100", "15/01/24", "INSTANT", "I1", 0, headers, "", "");
    });
    ASSERT_EQ(killed.status, -1) << killed.transcript;
    ASSERT_EQ(read_order("I1").status[0], '8');
    ASSERT_EQ(indicators("SI0100"), "n");
    ASSERT_EQ(items(), "");

    const child_result r = run("SI0010");
    ASSERT_EQ(r.status, 0) << r.transcript << slurp(runlog_path());
    EXPECT_EQ(indicators("SI0100"), "Y") << slurp(runlog_path());
    EXPECT_EQ(items(), "OP/0000125;");
    for (const auto& [batch, sum] : nominal_batches()) EXPECT_NEAR(sum, 0, 0.005) << "nominal batch " << batch;
    const auto batches = rows_of<slbataud_row>("sl/slbataud.m");
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].state[0], 'P');

    ASSERT_EQ(run("SI0011").status, 0);
    EXPECT_EQ(items(), "OP/0000125;");
}

// A batch being printed whose run still holds its batch table is that
// run's: the next run neither prints its documents nor posts it.
TEST_F(InvoiceRunKilled, BatchOfARunStillThereIsLeftToIt) {
    coded_order("A1");
    coded_order("A2", 50, 30, "C2");
    run_killed_at("SI0009", "A2");
    char table[512];
    ASSERT_TRUE(buildpath(table, "WORKDD", "SI0009.t"));
    with_table_held(table, [&] {
        const child_result r = run("SI0010");
        EXPECT_EQ(r.status, 0) << r.transcript;
    });
    EXPECT_EQ(indicators("SI0009"), "n");
    EXPECT_EQ(items(), "OP/0000126;");
    std::string closed;
    for (const spool_info& info : jobs())
        if (info.state == "closed") closed += job_text(info);
    EXPECT_EQ(closed.find("OP/0000125"), std::string::npos) << closed;
    const auto batches = rows_of<slbataud_row>("sl/slbataud.m");
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].state[0], 'O') << "still the killed run's";
    EXPECT_EQ(batches[1].state[0], 'P') << "the run's own, printed and posted";
}

// ---------------------------------------------------------------- the program

struct program_run {
    int status = -1;
    std::string transcript;
    std::string err;
};

// Runs "vestrad vstr_opinv <parameter>" under the script.
program_run run_opinv(const std::string& script, const std::string& parameter = "") {
    static int runs = 0;
    const fs::path dir = env->root();
    const std::string tag = std::to_string(++runs);
    const fs::path script_path = dir / ("opinv-script" + tag), transcript = dir / ("opinv-transcript" + tag),
                   err = dir / ("opinv-err" + tag);
    std::ofstream(script_path) << script;
    std::vector<std::string> vars = program_environment(dir, "t1");
    vars.push_back("VESTRA_SCRIPT=" + script_path.string());
    vars.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    program_run r;
    r.status = run_program({VESTRAD_BIN, "vstr_opinv", parameter}, vars, err);
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    if (std::getenv("SHOW_TRANSCRIPT")) std::printf("%s\n", r.transcript.c_str());
    return r;
}

// The whole program as a clerk runs it: the selection taken as it stands
// with F9, the order invoiced, the totals shown, the run's log lines.
TEST_F(InvoiceRunEndToEnd, ProgramInvoicesUnderTheScriptDriver) {
    set_key("SLLASTINV", "0000");
    priced_order("A1");
    const program_run r = run_opinv("F9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err << slurp(runlog_path());
    EXPECT_EQ(read_order("A1").status[0], '8') << r.transcript;
    // The field shows the four digits; the run is batch SI0001 of the ledger.
    EXPECT_NE(r.transcript.find("batch = \"0001\""), std::string::npos) << "the next batch" << r.transcript;
    const std::string log = edition_log_text();
    const size_t start = log.find("START of Invoicing"), order = log.find("A1           8 OP/0000125"),
                 end = log.find("END of Invoicing");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(order, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(start, order);
    EXPECT_LT(order, end);
    EXPECT_NE(r.transcript.find("117.50"), std::string::npos) << "the run's totals on the screen\n" << r.transcript;
}

// Runs run with the idle check on: the waits for the clerk that held a
// write, as the check lists them. The check of a run around this test is
// given back after.
std::string idle_waits_of(const std::function<void()>& run) {
    const fs::path check = env->root() / "idle-check";
    fs::remove(check);
    const char* outer_check = std::getenv("VESTRA_IDLE_CHECK");
    const std::string outer = outer_check ? outer_check : "";
    setenv("VESTRA_IDLE_CHECK", check.c_str(), 1);
    run();
    if (outer.empty())
        unsetenv("VESTRA_IDLE_CHECK");
    else
        setenv("VESTRA_IDLE_CHECK", outer.c_str(), 1);
    const std::string idle = slurp(check);
    fs::remove(check);
    return idle;
}

// A customer another user holds is waited for, the clerk pacing the tries
// with "customer_locked", before the order writes anything: no write of
// the run (its invoice number, its lines) waits on his answer. A clerk
// who leaves there leaves the order and the series as they were; once the
// customer is free the run invoices it.
TEST_F(InvoiceRunEndToEnd, AHeldCustomerIsWaitedForBeforeTheOrderWritesAnything) {
    set_key("SLLASTINV", "0000");
    priced_order("A1");
    const std::string series = key_value("OPLASTINV");
    program_run held;
    with_row_locked("sl/slcust.m", "C1", [&] {
        const std::string idle = idle_waits_of([&] { held = run_opinv("F9\nENTER\n"); });
        EXPECT_EQ(idle.find("vstr_opinv"), std::string::npos) << idle;
    });
    EXPECT_NE(held.transcript.find("POPUP customer_locked (\"C1\")"), std::string::npos) << held.transcript;
    EXPECT_EQ(read_order("A1").status[0], '7');
    EXPECT_EQ(key_value("OPLASTINV"), series);
    const program_run r = run_opinv("F9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(read_order("A1").status[0], '8') << r.transcript;
}

// A foreign order whose currency has no rate is told with "rate_missing"
// once its transaction is rolled back (its invoice number given back), so
// that no write waits on the clerk's answer; the order is left for a later
// run and the run goes on to the next order.
TEST_F(InvoiceRunEndToEnd, AMissingRateIsToldOnceTheOrderIsRolledBack) {
    set_key("SLLASTINV", "0000");
    set_key("BASECURR", "GBP");
    slcust_row swiss{};
    field_set(swiss.customer, "C2");
    field_set(swiss.name, "Swiss Lamps");
    field_set(swiss.currency, "CHF");
    put_row("sl/slcust.m", swiss);
    priced_order("A1", 100, 60, "C2");
    priced_order("A2");
    program_run r;
    const std::string idle = idle_waits_of([&] { r = run_opinv("F9\nENTER\nF9\n"); });
    EXPECT_EQ(idle.find("vstr_opinv"), std::string::npos) << idle;
    EXPECT_NE(r.transcript.find("POPUP rate_missing"), std::string::npos) << r.transcript;
    EXPECT_EQ(read_order("A1").status[0], '7') << r.transcript;
    EXPECT_EQ(read_order("A2").status[0], '8') << r.transcript;
    EXPECT_EQ(header_invoice(read_order("A2")), "OP/0000125") << "the number of A1 was given back";
}

// With consolidation in use the clerk answers Y to consolidating, then
// F9 on the consolidation form with every option blank: the two orders
// flagged 'O' become one consolidated invoice, which the run invoices as
// one document; the orders are '8' and point to it.
TEST_F(InvoiceRunEndToEnd, ProgramConsolidatesUnderTheScriptDriver) {
    set_key("SLLASTINV", "0000");
    set_key("OPCONINV", "YES");
    set_key("OPLASTINO", "000500");
    for (const char* order : {"A1", "A2"}) {
        priced_order(order);
        ophead_row h = read_order(order);
        field_set(h.consol_flag, "O");
        put_row("op/ophead.m", h);
    }
    std::string keys;
    for (int i = 0; i < 15; ++i) keys += "ENTER\n";
    const program_run r = run_opinv(keys + "=Y\nF9\nF9\nF9\n");
    set_key("OPCONINV", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err << slurp(runlog_path());
    EXPECT_NE(r.transcript.find("FORM consolidate"), std::string::npos) << r.transcript;
    const ophead_row inv = read_order("000501");
    EXPECT_EQ(inv.status[0], 'C') << r.transcript;
    EXPECT_EQ(header_invoice(inv), "OP/0000125");
    for (const char* order : {"A1", "A2"}) {
        const ophead_row h = read_order(order);
        EXPECT_EQ(h.status[0], '8') << order;
        EXPECT_EQ(std::string(trim(field_text(h.consolidated_invoice))), "000501") << order;
    }
    EXPECT_EQ(rows_of<slinv_row>("sl/slinv.m").size(), 1u) << "one document";
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("consolidated into invoice 000501"), std::string::npos) << log;
}

// At a real terminal: the clerk takes the selection as it stands with F9,
// the run invoices the order onto its spool, and its totals stay on the
// screen, with the lock and the spool already given back, until the clerk
// has read them and pressed F9.
TEST_F(InvoiceRunEndToEnd, AClerkRunsTheInvoicingAtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    set_key("SLLASTINV", "0000");
    priced_order("A1");
    const fs::path dir = env->root() / "pane";
    fs::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(env->root(), "t1"), {VESTRAD_BIN, "vstr_opinv", ""}));
    ASSERT_TRUE(pane.wait_for("Despatched up to")) << pane.screen();
    EXPECT_NE(pane.screen().find("Invoice run"), std::string::npos) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F9 Continue")) << pane.screen();
    const std::string totals = pane.screen();
    EXPECT_NE(totals.find("Run completed"), std::string::npos) << totals;
    EXPECT_NE(totals.find("117.50"), std::string::npos) << "the invoice amount\n" << totals;
    EXPECT_EQ(totals.find("Despatched up to"), std::string::npos) << "the selection shows through\n" << totals;
    EXPECT_EQ(totals.find("Year"), std::string::npos) << "the selection shows through\n" << totals;
    EXPECT_GT(pane.program_pid(), 0) << "the program waits for the clerk\n" << totals;
    EXPECT_EQ(read_order("A1").status[0], '8');
    int invoices = 0;
    for (const spool_info& info : jobs()) invoices += info.title == "Invoices" && info.state == "closed";
    EXPECT_EQ(invoices, 1) << "the spool is closed before the wait";
    EXPECT_TRUE(trim(key_value("OPINVLOCK")).empty()) << "the lock is released before the wait";
    pane.keys({"F9"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
}

// A clerk at a real terminal consolidates: Y to consolidating on the
// selection, the consolidation form with its seven answers left blank, F9;
// the two flagged orders come out as one invoice, whose totals stay on
// the screen until F9.
TEST_F(InvoiceRunEndToEnd, AClerkConsolidatesAtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    set_key("SLLASTINV", "0000");
    set_key("OPCONINV", "YES");
    set_key("OPLASTINO", "000500");
    for (const char* order : {"A1", "A2"}) {
        priced_order(order);
        ophead_row h = read_order(order);
        field_set(h.consol_flag, "O");
        put_row("op/ophead.m", h);
    }
    const fs::path dir = env->root() / "pane-consolidate";
    fs::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(env->root(), "t1"), {VESTRAD_BIN, "vstr_opinv", ""}));
    ASSERT_TRUE(pane.wait_for("Despatched up to")) << pane.screen();
    for (int i = 0; i < 15; ++i) pane.keys({"Enter"});
    pane.type("Y");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Orders are consolidated only when they agree")) << pane.screen();
    if (std::getenv("SHOW_TRANSCRIPT")) std::printf("%s\n", pane.screen().c_str());
    EXPECT_NE(pane.screen().find("Territory"), std::string::npos) << pane.screen();
    EXPECT_EQ(pane.screen().find("Back-to-back"), std::string::npos) << "the selection shows through\n"
                                                                     << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F9 Continue")) << pane.screen();
    if (std::getenv("SHOW_TRANSCRIPT")) std::printf("%s\n", pane.screen().c_str());
    EXPECT_NE(pane.screen().find("235.00"), std::string::npos) << "one invoice of both orders\n" << pane.screen();
    pane.keys({"F9"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    set_key("OPCONINV", nullptr);
    EXPECT_EQ(read_order("000501").status[0], 'C');
    EXPECT_EQ(read_order("A1").status[0], '8');
    EXPECT_EQ(read_order("A2").status[0], '8');
}

// A run killed (SIGKILL) inside its second order: the first stays invoiced
// with its rows, the second is left whole (no ledger, analysis or EDI row,
// its number unused), and the next run invoices it with the next number
// without invoicing the first again. The kill comes while the run waits
// for the second order's EDI header row, which another process holds.
TEST_F(InvoiceRunEndToEnd, RunKilledInsideAnOrderLeavesItForTheNextRun) {
    set_key("SLLASTINV", "0000");
    set_key("EO_INSTAL", "YES");
    set_key("EOSOPINV", "YES");
    priced_order("A1");
    priced_order("A2", 50, 30, "C2");
    eostatic_row partner{};
    field_set(partner.customer, "C2");
    partner.export_flag = 'Y';
    put_row("eo/eostatic.m", partner);
    // The day tables of the program's clock, with A2's header row of an
    // earlier print of the day.
    const std::string head = "eo/" + invp_edi_table_name("eoH", "15/01/24");
    const std::string det = "eo/" + invp_edi_table_name("eoD", "15/01/24");
    for (const std::string& t : {head, det}) dbi_drop(t.c_str(), 0, 0);
    const int h = dbi_genopen(head.c_str(), eoinvh_row::dictionary_name, 0, 0, 1);
    ASSERT_GE(h, 0);
    eoinvh_row earlier{};
    field_set(earlier.order_number, "A2");
    field_set(earlier.edi_account, "C2");
    ASSERT_GE(dbi_write(h, &earlier, sizeof earlier, 0), 0);
    dbi_close(h, 0);
    dbi_close(dbi_genopen(det.c_str(), eoinvd_row::dictionary_name, 0, 0, 1), 0);

    const fs::path dir = env->root();
    with_row_locked(head.c_str(), "A2        C2", [&] {
        std::ofstream(dir / "crash-script") << "F9\n";
        // The run waits a second between its tries, as at a site.
        std::vector<std::string> vars;
        for (const std::string& v : program_environment(dir, "t1"))
            if (v.rfind("SLEEP=", 0) != 0) vars.push_back(v);
        vars.push_back("VESTRA_SCRIPT=" + (dir / "crash-script").string());
        vars.push_back("VESTRA_TRANSCRIPT=" + (dir / "crash-transcript").string());
        const int pid = start_program({VESTRAD_BIN, "vstr_opinv", ""}, vars, dir / "crash-err");
        ASSERT_GT(pid, 0);
        // A1 is committed; the run then waits inside A2.
        for (int tries = 0; tries < 200 && read_order("A1").status[0] != '8'; ++tries) usleep(50 * 1000);
        usleep(1500 * 1000);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << read_file(dir / "crash-transcript");
    });

    EXPECT_EQ(read_order("A1").status[0], '8');
    EXPECT_EQ(header_invoice(read_order("A1")), "OP/0000125");
    EXPECT_EQ(read_order("A2").status[0], '7');
    EXPECT_EQ(header_invoice(read_order("A2")), "");
    EXPECT_EQ(key_value("OPLASTINV"), "0000125") << "A2's number is not used";
    auto orders_of = [](const auto& rows) {
        std::string all;
        for (const auto& r : rows) all += std::string(trim(field_text(r.order_no))) + ";";
        return all;
    };
    EXPECT_EQ(orders_of(rows_of<slinv_row>("sl/slinv.m")), "A1;");
    int a2_history = 0;
    for (const opsahist_row& r : rows_of<opsahist_row>("op/opsahist.m")) a2_history += trim(field_text(r.customer)) == "C2";
    EXPECT_EQ(a2_history, 0);
    EXPECT_TRUE(rows_of<eoinvd_row>(det.c_str()).empty());

    // The killed run left its stamp on the invoicing lock: maintenance of
    // the system keys clears it. Then the next run: A2 with the next number,
    // A1 not again.
    EXPECT_NE(key_value("OPINVLOCK"), "");
    set_key("OPINVLOCK", "");
    const program_run r = run_opinv("F9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << slurp(runlog_path());
    EXPECT_EQ(read_order("A2").status[0], '8') << r.transcript;
    EXPECT_EQ(header_invoice(read_order("A2")), "OP/0000126");
    EXPECT_EQ(header_invoice(read_order("A1")), "OP/0000125");
    EXPECT_EQ(orders_of(rows_of<slinv_row>("sl/slinv.m")), "A1;A2;");
    EXPECT_EQ(rows_of<eoinvd_row>(det.c_str()).size(), 1u);
}

}  // namespace

namespace {

// An EC trade company whose customer C1 lies in another member state.
void ec_company() {
    for (const auto& [k, v] : {std::pair{"OPSLPOST", "YES"}, {"SLINVPOST", "NO"}, {"SLNLPOST", "NO"},
                               {"NL_INSTAL", "NO"}, {"BASECURR", "GBP"}, {"SLCURRTYPE", "01"},
                               {"SLCREDDAYS", "99999"}, {"SLMULTCOMP", "NO"}, {"SL_INSTAL", "YES"},
                               {"IS_INSTAL", "YES"}, {"ISUK2001", "YES"}, {"ISUNIQUENO", "41"},
                               {"ISSUMMRUN", "YES"}, {"ECSTATE", "GB"}, {"NONECSTATE", "XN"}, {"STECKGDEC", "2"}})
        set_key(k, v);
    // The EC headers and lines of invoices too: a case before may have
    // invoiced under the same invoice numbers, and the run keeps an
    // invoice's header that is there.
    for (const char* t : {"sl/slitem.m", "is/isstatu.m", "op/opheade.m", "sl/slinvhe.m", "sl/slinvde.m", "st/stkwhe.m",
                          "st/stocke.m"})
        clear_table(t);
    stkwhe_row wh{};
    field_set(wh.warehouse, "01");
    field_set(wh.our_ssd_state, "GB");
    put_row("st/stkwhe.m", wh);
    stocke_row item{};
    field_set(item.item_key, "01LAMP                ");
    field_set(item.commodity_code, "94052000");
    item.weight = 1.5;
    put_row("st/stocke.m", item);
}

void ec_order(const char* order, const char* client_state, const char* customer = "C1") {
    priced_order(order, 100, 60, customer);
    opheade_row head{};
    field_set(head.doc_key, order);
    field_set(head.client_ssd_state, client_state);
    put_row("op/opheade.m", head);
}

}  // namespace

// An invoiced line that leaves for another member state writes its
// numbered Intrastat row in the invoice's own run; a line within our own
// state writes none. Each row takes the next number.
TEST_F(InvoiceRunEndToEnd, InvoicedLinesToAnotherStateWriteNumberedIntrastatRows) {
    ec_company();
    ec_order("E1", "FR");
    ec_order("E2", "");
    ec_order("E3", "DE");
    const std::string selection = selection_file();
    const child_result r = in_child([&] {
        invp_document_set_services(invp_document_services_built());
        opinv_set_later_services(opinv_later_services_built());
        invoice_units_install(invp_context().units);
        EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""), OPINV_DONE);
    });
    ASSERT_EQ(r.status, 0) << r.transcript << slurp(runlog_path());
    const auto rows = rows_of<isstatu_row>("is/isstatu.m");
    std::map<std::string, std::string> by_state;
    for (const isstatu_row& row : rows) {
        by_state[std::string(trim(field_text(row.other_state)))] =
            std::string(trim(field_text(row.unique_no))) + " " + std::string(trim(field_text(row.stats_key))) + " " +
            std::string(1, row.flow) + " " + std::string(trim(field_text(row.doc_type))) + " " +
            std::to_string(static_cast<double>(row.weight));
    }
    ASSERT_EQ(rows.size(), 2u) << slurp(runlog_path());
    EXPECT_EQ(by_state.count("GB"), 0u);
    std::set<std::string> numbers;
    for (const isstatu_row& row : rows) numbers.insert(std::string(trim(field_text(row.unique_no))));
    EXPECT_EQ(numbers, (std::set<std::string>{"0000000042", "0000000043"}));
    EXPECT_NE(by_state["FR"].find("GB 94052000 D OP "), std::string::npos) << by_state["FR"];
    EXPECT_NE(by_state["DE"].find("GB 94052000 D OP "), std::string::npos) << by_state["DE"];
}

namespace {

// An order whose line carries one approved addition template.
void asset_order(const char* order, const char* code) {
    priced_order(order);
    fatemp_row t{};
    fatemp_x x{};
    field_set(t.template_code, code);
    field_set(t.status, "0");
    field_set(t.nl_category, "PLNT");
    field_set(t.description, "Desk lamp asset");
    t.capital_cost = t.wdv = 100;
    field_set(x.fat_module, "op");
    field_set(x.fat_approved, "A");
    field_set(x.fat_template_type, "N");
    fa_context ctx;
    fa_int_init(ctx);
    dbi_handle h;
    ASSERT_TRUE(fa_template_open(h.out(), 1, ctx.fa_dir, 1));
    ASSERT_TRUE(fa_template_write(h.get(), t, &x));
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, 1);
    opdettp_row link{};
    std::memcpy(link.line_key, key, 14);
    field_set(link.template_no, code);
    put_row("op/opdettp.m", link);
    opdetfa_row lx{};
    std::memcpy(lx.base_key, key, 14);
    field_set(lx.templates_attached, "Y");
    field_set(lx.template_type, "N");
    put_row("op/opdetfa.m", lx);
}

std::string template_status(const char* code) {
    const dbi_handle h(dbi_open("fa/fatemp.m", 0, 0, 0));
    fatemp_row t{};
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    if (!h.ok() || dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &t, sizeof t) < 0) return "-";
    return std::string(field_text(t.status)) + " " + std::string(rtrim(field_text(t.asset_no)));
}

// An EC order to another member state (FR) with one line per product, each
// of one unit at 100, and each product's EC stock row.
void ec_order_of(const char* order, const std::vector<std::string>& products, const char* customer = "C1") {
    ec_order(order, "FR", customer);
    int number = 1;
    for (const std::string& product : products) {
        opdet_row l = line(order, number, 'P', 100, 1);
        field_set(l.warehouse, "01");
        field_set(l.product, product);
        field_set(l.description, product);
        field_set(l.unit, "EACH");
        l.list_price = l.sell_list_price = l.sell_net_price = 100;
        l.ordered_qty = l.sell_ordered_qty = l.sell_despatched_qty = 1;
        l.net_value = 100;
        l.unit_cost = 60;
        l.unit_factor = 1;
        field_set(l.vat_code, "S");
        put_row("op/opdet.m", l);
        stocke_row item{};
        field_set(item.item_key, "01" + product + std::string(20 - product.size(), ' '));
        field_set(item.commodity_code, "94052000");
        item.weight = 1.5;
        put_row("st/stocke.m", item);
        ++number;
    }
    ophead_row h = read_order(order);
    h.net_total = 100.0 * static_cast<double>(products.size());
    put_row("op/ophead.m", h);
}

// The Intrastat rows by product, and their unique numbers.
std::map<std::string, int> intrastat_products(std::set<std::string>* numbers = nullptr) {
    std::map<std::string, int> by_product;
    for (const isstatu_row& row : rows_of<isstatu_row>("is/isstatu.m")) {
        ++by_product[std::string(trim(field_text(row.product)))];
        if (numbers) numbers->insert(std::string(trim(field_text(row.unique_no))));
    }
    return by_product;
}

void real_invoice_services() {
    invp_document_set_services(invp_document_services_built());
    opinv_set_later_services(opinv_later_services_built());
    invoice_units_install(invp_context().units);
}

// The Intrastat record of the invoice run, killing the process (SIGKILL)
// at the second line of the order to kill, after its first line's row
// was written.
std::string intrastat_kill_order;
void intrastat_record_then_kill(invoice_run_context& ctx, double quantity, double value) {
    static int lines_of_order = 0;
    if (std::string(trim(field_text(ctx.order_header.order_number))) == intrastat_kill_order &&
        ++lines_of_order == 2)
        raise(SIGKILL);
    invp_document_services_built()->intrastat_record(ctx, quantity, value);
}

}  // namespace

// With OPFAINT YES an invoiced line's asset templates become assets in the
// order's own transaction, in a run and in an instant invoice alike, each
// reported on the run's asset report.
TEST_F(InvoiceRunEndToEnd, InvoicedLinesMakeTheAssetsOfTheirTemplates) {
    install_projects({"DA0476"});
    for (const char* t : {"fa/famast.m", "fa/famastc.m", "fa/fatemp.m", "fa/fatempa.m", "fa/fahist.m", "op/opdettp.m",
                          "op/opdetfa.m"})
        clear_table(t);
    for (const auto& [k, v] : {std::pair{"FA_INSTAL", "YES"}, {"OPFAINT", "YES"}, {"FAPERIOD", "01/24"},
                               {"FAPERIODS", "12"}, {"FALASTNO", "0000000000"}, {"FAISLINV", "NO"}})
        set_key(k, v);
    asset_order("FA1", "T00001");
    const std::string selection = selection_file();
    child_result r = in_child([&] {
        invp_document_set_services(invp_document_services_built());
        opinv_set_later_services(opinv_later_services_built());
        sl_set_fixed_assets(fa_sl_posting_check, fa_sl_posting_row);
        invoice_units_install(invp_context().units);
        EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""), OPINV_DONE);
    });
    ASSERT_EQ(r.status, 0) << r.transcript << slurp(runlog_path());
    EXPECT_EQ(read_order("FA1").status[0], '8');
    EXPECT_EQ(template_status("T00001"), "1 0000000001");
    EXPECT_EQ(key_value("FALASTNO"), "0000000001");
    bool reported = false;
    for (const spool_info& info : jobs()) {
        if (info.title != "Fixed assets created from invoices") continue;
        const std::string text = job_text(info);
        reported = reported || text.find("Asset 0000000001 Desk lamp asset order FA1") != std::string::npos;
    }
    EXPECT_TRUE(reported);

    asset_order("FA2", "T00002");
    r = in_child([&] {
        invp_document_set_services(invp_document_services_built());
        opinv_set_later_services(opinv_later_services_built());
        sl_set_fixed_assets(fa_sl_posting_check, fa_sl_posting_row);
        invoice_units_install(invp_context().units);
        const int hh = dbi_open("op/ophead.m", 1, 0, 1);
        EXPECT_EQ(opinv_print_post("SI0100", "15/01/24", "INSTANT", "FA2", 0, hh, "", ""), OPINV_DONE);
    });
    ASSERT_EQ(r.status, 0) << r.transcript << slurp(runlog_path());
    EXPECT_EQ(template_status("T00002"), "1 0000000002");

    // An instant invoice of an order whose template is not approved is
    // refused before anything is invoiced.
    asset_order("FA3", "T00003");
    {
        const dbi_handle h(dbi_open("fa/fatempa.m", 1, 0, 1));
        fatempa_row x{};
        char key[16] = "T00003";
        ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 1, &x, sizeof x), 0);
        field_set(x.fat_approved, "N");
        ASSERT_GE(dbi_rewrt(h.get(), &x, sizeof x, 0), 0);
    }
    r = in_child([&] {
        invp_document_set_services(invp_document_services_built());
        opinv_set_later_services(opinv_later_services_built());
        invoice_units_install(invp_context().units);
        const int hh = dbi_open("op/ophead.m", 1, 0, 1);
        EXPECT_EQ(opinv_print_post("SI0100", "15/01/24", "INSTANT", "FA3", 0, hh, "", ""), OPINV_REFUSED);
    }, "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP temp_not_approved_op (\"FA3\", \"T00003\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(read_order("FA3").status[0], '7');
    EXPECT_EQ(template_status("T00003"), "0 ");
    for (const char* k : {"FA_INSTAL", "OPFAINT"}) set_key(k, nullptr);
    install_projects({});
}

// Two invoice runs at once, each of its own orders, number their Intrastat
// rows apart: every row has a number of its own and the last number kept
// is the last one given.
TEST_F(InvoiceRunEndToEnd, TwoRunsAtOnceGiveTheirIntrastatRowsDistinctNumbers) {
    ec_company();
    // Each run invoices a customer of its own: runs of one customer meet at
    // its row, and the second is paced by the pop-up "customer_locked" for
    // its clerk, whom this script does not hold.
    slcust_row second{};
    field_set(second.customer, "C2");
    field_set(second.name, "Jones Brothers");
    put_row("sl/slcust.m", second);
    ec_order_of("E1", {"P11", "P12", "P13"});
    ec_order_of("E2", {"P21", "P22", "P23"});
    ec_order_of("E3", {"P31", "P32", "P33"}, "C2");
    ec_order_of("E4", {"P41", "P42", "P43"}, "C2");
    const std::string selections[2] = {selection_file('B', "E1", "E2"), selection_file('B', "E3", "E4")};
    // Both runs invoice the same customer: a run that finds its row held
    // by the other asks the clerk at each answer ("customer_locked"), and
    // a loaded machine may ask many times before the other lets it go.
    {
        std::ofstream answers(env->root() / "at-once-script");
        for (int i = 0; i < 200000; ++i) answers << "ENTER\n";
    }
    at_once(2, [&](int p) {
        const std::string dir = env->root().string();
        screen_configure(dir + "/at-once-script", dir + "/at-once-" + std::to_string(p));
        real_invoice_services();
        const char* batch = p == 0 ? "SI0001" : "SI0002";
        return opinv_print_post(batch, "31/12/24", "15/01/24", selections[p].c_str(), 0, -1, "", "") == OPINV_DONE
                   ? 0
                   : 1;
    });
    for (const char* order : {"E1", "E2", "E3", "E4"}) EXPECT_EQ(read_order(order).status[0], '8') << order;
    std::set<std::string> numbers;
    const std::map<std::string, int> by_product = intrastat_products(&numbers);
    EXPECT_EQ(by_product.size(), 12u) << slurp(runlog_path());
    for (const auto& [product, rows] : by_product) EXPECT_EQ(rows, 1) << product;
    EXPECT_EQ(numbers.size(), 12u) << "a number of its own for every row";
    std::set<std::string> expected;
    for (int n = 42; n <= 53; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%010d", n);
        expected.insert(number);
    }
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(key_value("ISUNIQUENO"), "0000000053");
}

// A run killed (SIGKILL) between two lines of an invoice leaves the
// invoices before it with all their Intrastat rows and that invoice with
// none; the next run invoices it with all of its rows and adds no second
// row for a line invoiced before.
TEST_F(InvoiceRunEndToEnd, RunKilledWithinAnInvoiceLeavesItsIntrastatRowsWholeOrNone) {
    ec_company();
    ec_order_of("K1", {"LAMP", "BULB"});
    ec_order_of("K2", {"SHADE", "CORD"});
    const std::string selection = selection_file();
    const child_result killed = in_child([&] {
        real_invoice_services();
        static invp_document_services killing = *invp_document_services_built();
        killing.intrastat_record = intrastat_record_then_kill;
        intrastat_kill_order = "K2";
        invp_document_set_services(&killing);
        opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", "");
    });
    ASSERT_EQ(killed.status, -1) << "the run was killed\n" << killed.transcript;
    EXPECT_EQ(read_order("K1").status[0], '8');
    EXPECT_EQ(read_order("K2").status[0], '7');
    EXPECT_EQ(intrastat_products(), (std::map<std::string, int>{{"BULB", 1}, {"LAMP", 1}}));

    set_key("OPINVLOCK", "");
    const child_result again = in_child([&] {
        real_invoice_services();
        EXPECT_EQ(opinv_print_post("SI0002", "31/12/24", "15/01/24", selection_file().c_str(), 0, -1, "", ""),
                  OPINV_DONE);
    });
    ASSERT_EQ(again.status, 0) << again.transcript << slurp(runlog_path());
    EXPECT_EQ(read_order("K2").status[0], '8');
    std::set<std::string> numbers;
    EXPECT_EQ(intrastat_products(&numbers),
              (std::map<std::string, int>{{"BULB", 1}, {"CORD", 1}, {"LAMP", 1}, {"SHADE", 1}}));
    EXPECT_EQ(numbers.size(), 4u);
}

// The whole program on an EC trade company, as a clerk runs it: the
// invoiced line to another member state writes its numbered Intrastat row,
// and the invoice, an EC sale, is posted with the EC sales list marked due.
TEST_F(InvoiceRunEndToEnd, ProgramWritesTheIntrastatRowsOfAnEcInvoice) {
    set_key("SLLASTINV", "0000");
    ec_company();
    set_key("SLESLPOST", "NO");
    ec_order("E1", "FR");
    opheade_row head{};
    field_set(head.doc_key, "E1");
    field_set(head.client_vat_state, "FR");
    field_set(head.client_reg_no, "FR12345678901");
    field_set(head.client_ssd_state, "FR");
    put_row("op/opheade.m", head);
    const program_run r = run_opinv("F9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err << slurp(runlog_path());
    EXPECT_EQ(read_order("E1").status[0], '8') << r.transcript;
    const auto rows = rows_of<isstatu_row>("is/isstatu.m");
    ASSERT_EQ(rows.size(), 1u) << slurp(runlog_path());
    EXPECT_EQ(std::string(trim(field_text(rows[0].other_state))), "FR");
    EXPECT_EQ(std::string(trim(field_text(rows[0].unique_no))), "0000000042");
    EXPECT_EQ(key_value("ISUNIQUENO"), "0000000042");
    EXPECT_EQ(key_value("SLESLPOST"), "YES") << slurp(runlog_path());
}

// Under the charge schemes an invoice of an order with a 10 % discount
// prints the order's charge line on print_form3 in place of the discount
// line, on a form that carries the charge fields.
TEST_F(InvoiceRunEndToEnd, ADiscountedOrderPrintsItsChargeLine) {
    install_projects({"DA0514"});
    clear_table("ce/cgrepos.m");
    priced_order("CG1");
    charge_test::order_discount_charge("CG1", 1, "SD10", 10);
    const std::string selection = selection_file();
    const child_result r = in_child([&] {
        const std::string home = charge_test::charge_form_home("invoice-cg", "sales_invoice_print.prt", "print_form3",
                                                               "section cgsubtot_1\n|  Order discounts {>CG_DISC_CL_chgvalue }\n");
        ASSERT_FALSE(home.empty());
        invoice_units_install(invp_context().units);
        EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""), OPINV_DONE);
        std::error_code ec;
        fs::remove_all(home, ec);
    });
    install_projects({});
    ASSERT_EQ(r.status, 0) << r.transcript << slurp(runlog_path());
    int invoices = 0;
    for (const spool_info& info : jobs()) {
        if (info.title != "Invoices") continue;
        ++invoices;
        const std::string text = job_text(info);
        const size_t at = text.find("Order discounts");
        ASSERT_NE(at, std::string::npos) << text;
        const std::string charge_line = text.substr(at, text.find('\n', at) - at);
        EXPECT_NE(charge_line.find("10.00"), std::string::npos) << charge_line;
        EXPECT_LT(text.find("Desk lamp"), at) << "after the lines\n" << text;
    }
    EXPECT_EQ(invoices, 1);
}

// Under the charge schemes an order discount marked for spreading is
// shared out over the order's lines at invoicing: three lines of 100 take
// 3.33 each and the last the 0.01 that rounding left, the shares add up to
// the order's entry, and no order-level entry is left.
TEST_F(InvoiceRunEndToEnd, ASpreadDiscountBecomesTheLinesOwn) {
    install_projects({"DA0514"});
    clear_table("ce/cgrepos.m");
    clear_table("ce/cgchcode.m");
    priced_order("SP1");
    for (int n = 2; n <= 3; ++n) {
        opdet_row l = line("SP1", n, 'P', 100, 1);
        field_set(l.warehouse, "01");
        field_set(l.product, "LAMP");
        field_set(l.unit, "EACH");
        l.list_price = l.sell_list_price = l.sell_net_price = 100;
        l.ordered_qty = l.sell_ordered_qty = l.sell_despatched_qty = 1;
        l.net_value = 100;
        l.unit_factor = 1;
        field_set(l.vat_code, "S");
        put_row("op/opdet.m", l);
    }
    cgchcode_row code{};
    std::snprintf(code.code_key, sizeof code.code_key, "SD100001");
    code.split_discount[0] = 'y';
    put_row("ce/cgchcode.m", code);
    // Under a later sequence: the entry that goes is the one of its own key.
    charge_test::order_discount_charge("SP1", 3, "SD10", 10);
    const child_result r = run();
    install_projects({});
    ASSERT_EQ(r.status, 0) << r.transcript << slurp(runlog_path());
    double total = 0;
    std::vector<std::string> entities;
    for (const cgrepos_row& e : rows_of<cgrepos_row>("ce/cgrepos.m")) {
        double v = 0;
        std::memcpy(&v, &e.trancurrval, sizeof v);
        total += v;
        entities.emplace_back(std::string(e.repos_key1 + 10, 14) + " " + std::to_string(std::lround(v * 100)));
    }
    EXPECT_NEAR(total, 10, 1e-9);
    EXPECT_EQ(entities, (std::vector<std::string>{"SP1          1 333", "SP1          2 333", "SP1          3 333",
                                                  "SP1          3 1"}));
}
