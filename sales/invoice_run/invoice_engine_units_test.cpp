// The engine with the units of the other folders: the nominal tables that
// the line checks validate against, the run totals as the document units
// add them, the automatic credit note and the VAT protocol numbers. Each
// call runs under the script driver on the company opened afresh, as a
// program's would.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <optional>
#include <string>
#include <vector>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/print/runlog.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "common/orders/order_records/order_records.h"
#include "platform/base/messages.h"
#include "tables/sales_ledger.h"
#include "sales/invoice_ledger/invoice_ledger.h"
#include "sales/invoice_run/invoice_run_program.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "sales/invoice_run/invoice_run_test_support.h"
#include "tables/australian_tax.h"
#include "tables/nominal.h"
#include "tables/sales_invoice_ledger.h"
#include "tables/sales_tax_window.h"
#include "tables/vat.h"

namespace {

using namespace invoice_run_test;
namespace fs = std::filesystem;

const auto* env = temp_company();

class InvoiceEngineUnits : public ::testing::Test {
protected:
    void SetUp() override {
        engine_company();
        install_projects({});
        std::error_code ec;
        fs::remove(runlog_path(), ec);
    }
};

child_result run_with(void (*install)(invoice_units&), const char* vat_protocol = "",
                      const std::string& script = "", int expect = OPINV_DONE) {
    const std::string selection = selection_file();
    return in_process([&] {
        install(invp_context().units);
        EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", vat_protocol),
                  expect);
        EXPECT_EQ(invp_context().nl_check, nullptr) << "the nominal tables are closed at the end";
    }, script);
}

// The same in a child, for a run that ends the program.
child_result run_to_its_end(void (*install)(invoice_units&), const std::string& script) {
    const std::string selection = selection_file();
    return in_child([&] {
        install(invp_context().units);
        opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", "");
    }, script);
}

// ---------------------------------------------------------------- nominal tables of the line checks

nlmast_row posting_code(const char* code) {
    nlmast_row r{};
    field_set(r.nominal_code, code);
    field_set(r.description, std::string("Code ") + code);
    r.direct_posting = 'Y';
    r.status = ' ';
    return r;
}

// The body checks the accounts of a line whose sales account is no code,
// through the real ledger unit, and logs what the check answered.
int body_checking_a_line(invoice_run_context& ctx) {
    invoice_units ledger{};
    invp_invoice_ledger_install(ledger);
    std::snprintf(ctx.order_line.line_key, sizeof ctx.order_line.line_key, "%-10.10s%4d", ctx.order_no, 1);
    field_set(ctx.order_line.line_type, "P");
    field_set(ctx.order_line.nominal_code1, "NONE-100-AA");
    const int replaced = ledger.line_accounts_check ? ledger.line_accounts_check(ctx) : -99;
    printlog("LINE CHECK " + std::to_string(replaced) + " " + std::string(rtrim(ctx.order_line.nominal_code1)) +
             (ctx.nl_check ? " open" : " none"));
    return body_double(ctx);
}
void install_checking(invoice_units& u) {
    install_doubles(u);
    u.document_body = body_checking_a_line;
}

// With the nominal ledger installed the run's codes are checked at the
// start and the tables stay open for the lines: an account of a line that
// is no code is replaced by the default, never passed as valid.
TEST_F(InvoiceEngineUnits, LineAccountsAreCheckedAgainstTheNominalTables) {
    for (const char* t : {"nl/nlmast.m", "nl/nlcode.m", "nl/nlcost.m", "nl/nlacc.m", "ce/cevat.m"}) clear_table(t);
    set_key("NLCODESTR", "4-3-2");
    set_key("NLCCSTR", nullptr);
    set_key("NLACSTR", nullptr);
    for (const char* code : {"GOOD-100-AA", "SALE-100-AA", "DISC-100-AA", "VATA-100-AA"})
        put_row("nl/nlmast.m", posting_code(code));
    cevat_row vat{};
    field_set(vat.vat_code, "S");
    vat.rate = 20;
    field_set(vat.nominal_account, "VATA-100-AA");
    put_row("ce/cevat.m", vat);
    set_key("OPVATCODE", "S");
    set_key("OPNLGDS", "GOOD-100-AA");
    set_key("OPNLSALES", "SALE-100-AA");
    set_key("OPNLDISC", "DISC-100-AA");
    set_key("NL_INSTAL", "YES");
    add_order("N1");

    const child_result r = run_with(install_checking, "", "ENTER\n");
    set_key("NL_INSTAL", nullptr);
    set_key("OPVATCODE", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(read_order("N1").status[0], '8') << r.transcript;
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("LINE CHECK 1 GOOD-100-AA open"), std::string::npos) << log;
    EXPECT_NE(r.transcript.find("POPUP account_code_errs"), std::string::npos) << r.transcript;
}

// ---------------------------------------------------------------- the period end

// The end of the sales-ledger period comes from the financial calendar
// and dates the documents of a run without an effective date; a calendar
// without the period ends the program.
TEST_F(InvoiceEngineUnits, PeriodEndFromTheCalendar) {
    add_order("E1");
    const std::string selection = selection_file();
    child_result r = in_process([&] {
        install_doubles(invp_context().units);
        invp_context().units.document_body = [](invoice_run_context& ctx) {
            printlog(std::string("PERIOD END ") + ctx.sl_period_end);
            return body_double(ctx);
        };
        EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""), OPINV_DONE);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(slurp(runlog_path()).find("PERIOD END 31/03/24"), std::string::npos) << slurp(runlog_path());

    add_order("E2");
    set_key("SLPERIOD", "04");
    r = run_to_its_end(install_doubles, "ENTER\n");
    set_key("SLPERIOD", "03");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP cant_get_eff_date"), std::string::npos) << r.transcript;
    EXPECT_EQ(read_order("E2").status[0], '7');
}

// ---------------------------------------------------------------- run totals of the real units

// The spool choice without counting: the document units count the
// documents themselves.
int spool_only(invoice_run_context& ctx) {
    const int kind = ctx.is_credit_note ? 1 : 0;
    int& spool = ctx.stream_spools[INVP_STREAM_NORMAL][kind];
    if (spool <= 0) spool = spoolopn(13, kind ? "credit_notes_file" : "invoices_file");
    ctx.stream = INVP_STREAM_NORMAL;
    return 0;
}
void install_real_units(invoice_units& u) {
    u = invoice_units{};
    invoice_units_install(u);
    u.choose_spool = spool_only;
}

// The document, ledger and detail units add the run's counts and totals:
// one invoice of 1000.00 with a cost of 600.00 shows a profit of 400.00 on
// the form "totals", the run log's tail and the invoice spool's tail.
TEST_F(InvoiceEngineUnits, RunTotalsOfTheDocumentUnits) {
    for (const char* t : {"ce/cevat.m", "sl/slcust.m"}) clear_table(t);
    cevat_row vat{};
    field_set(vat.vat_code, "Z");
    put_row("ce/cevat.m", vat);
    set_key("OPVATCODE", "Z");
    slcust_row customer{};
    field_set(customer.customer, "C1");
    field_set(customer.name, "Customer one");
    put_row("sl/slcust.m", customer);
    add_order("T1", '7', 0);
    opdet_row l = line("T1", 1, ' ', 100, 10);
    l.net_value = 1000;
    l.sell_net_price = 100;
    l.sell_despatched_qty = 10;
    l.unit_cost = 60;
    field_set(l.vat_code, "Z");
    field_set(l.product, "P1");
    put_row("op/opdet.m", l);

    const child_result r = run_with(install_real_units);
    set_key("OPVATCODE", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(read_order("T1").status[0], '8');
    EXPECT_NE(r.transcript.find("inv_number = \"1\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("cr_number = \"0\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("inv_value = \"1000.00\""), std::string::npos) << r.transcript;
    const std::string log = slurp(runlog_path());
    EXPECT_TRUE(std::regex_search(log, std::regex("Gross value +1000\\.00 cost +600\\.00 profit +400\\.00"))) << log;
    EXPECT_TRUE(std::regex_search(newest_spool_text(), std::regex("Invoices +1 "))) << newest_spool_text();
}

// One order awaiting invoicing, one line of 100.00 at 17.5 % VAT with a
// cost of 60.00, through the real units into batch SI0015 without posting
// to the sales ledger: the order is stamped invoiced with its number and
// batch, the document's one ledger row carries its amounts, the batch is
// registered, and the customer takes the cost and loses the goods from its
// order value, once.
TEST_F(InvoiceEngineUnits, OneOrderBecomesOneInvoiceOfTheBatch) {
    constexpr int COST_TOTAL = 407, ORDER_VALUE = 423;
    for (const char* t : {"ce/cevat.m", "sl/slcust.m", "sl/slinv.m", "sl/slbataud.m"}) clear_table(t);
    cevat_row vat{};
    field_set(vat.vat_code, "S");
    field_set(vat.nominal_account, "2200");
    vat.rate = 17.5;
    put_row("ce/cevat.m", vat);
    set_key("OPVATCODE", "S");
    set_key("OPSLPOST", "NO");
    slcust_row customer{};
    field_set(customer.customer, "C1");
    field_set(customer.name, "Customer one");
    row_double_put(&customer, COST_TOTAL, 10);
    row_double_put(&customer, ORDER_VALUE, 500);
    put_row("sl/slcust.m", customer);
    add_order("T1", '7', 0);
    opdet_row l = line("T1", 1, ' ', 100, 1);
    l.line_type[0] = 'P';
    l.net_value = 100;
    l.sell_net_price = 100;
    l.sell_despatched_qty = 1;
    l.unit_cost = 60;
    field_set(l.vat_code, "S");
    field_set(l.product, "P1");
    put_row("op/opdet.m", l);

    const std::string selection = selection_file();
    const child_result r = in_process([&] {
        install_real_units(invp_context().units);
        EXPECT_EQ(opinv_print_post("SI0015", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""), OPINV_DONE);
    });
    set_key("OPVATCODE", nullptr);
    set_key("OPSLPOST", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript << slurp(runlog_path());

    const ophead_row h = read_order("T1");
    const char* raw = reinterpret_cast<const char*>(&h);
    EXPECT_EQ(h.status[0], '8');
    EXPECT_EQ(std::string(raw + 354, 10), "OP/0000125");
    EXPECT_EQ(std::string(raw + 663, 6), "SI0015");

    std::vector<slinv_row> rows;
    {
        const int hh = dbi_open("sl/slinv.m", 0, 0, 0);
        slinv_row row{};
        for (int st = dbi_read(hh, DBI_FIRST, nullptr, 1, 0, &row, sizeof row); st >= 0;
             st = dbi_read(hh, DBI_NEXT, nullptr, 1, 0, &row, sizeof row))
            rows.push_back(row);
        dbi_close(hh, 0);
    }
    ASSERT_EQ(rows.size(), 1u);
    char key[40];
    std::snprintf(key, sizeof key, "SI0015%-8.8sOP/0000125/001", "C1");
    EXPECT_STREQ(rows[0].invoice_key, key);
    EXPECT_DOUBLE_EQ(rows[0].gross_amount, 117.5);
    EXPECT_DOUBLE_EQ(rows[0].vat_amount, 17.5);
    EXPECT_DOUBLE_EQ(rows[0].base_amount, 117.5);
    EXPECT_DOUBLE_EQ(rows[0].exchange_rate, 1.0);
    EXPECT_STREQ(rows[0].posted, "n");
    EXPECT_STREQ(rows[0].source, "o");

    ASSERT_EQ(row_count("sl/slbataud.m"), 1);
    const int hb = dbi_open("sl/slbataud.m", 0, 0, 0);
    slbataud_row batch{};
    dbi_read(hb, DBI_FIRST, nullptr, 1, 0, &batch, sizeof batch);
    dbi_close(hb, 0);
    EXPECT_EQ(reinterpret_cast<const char*>(&batch)[8], 'I');
    EXPECT_EQ(reinterpret_cast<const char*>(&batch)[10], 'E');

    slcust_row after{};
    const int hc = dbi_open("sl/slcust.m", 0, 0, 0);
    char account[16] = "C1";
    dbi_read(hc, DBI_EQUAL, account, 1, 0, &after, sizeof after);
    dbi_close(hc, 0);
    EXPECT_DOUBLE_EQ(row_double_at(&after, COST_TOTAL), 70);
    EXPECT_DOUBLE_EQ(row_double_at(&after, ORDER_VALUE), 400);
}

// ---------------------------------------------------------------- automatic credit notes

// The body of a document worth 150.00.
int body_of_150(invoice_run_context& ctx) {
    ctx.doc_gross_total = 150;
    return body_double(ctx);
}
void install_150(invoice_units& u) {
    install_doubles(u);
    u.document_body = body_of_150;
}
void note_credit_note(invoice_run_context& ctx, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "AUTO CREDIT %s %.2f", std::string(rtrim(ctx.order_no)).c_str(), value);
    printlog(text);
}

// With automatic credit notes the run prepares them after its start-up, a
// credit note awaiting invoicing raises one with its value negated, an
// invoice none, and the end of the run finishes them.
TEST_F(InvoiceEngineUnits, CreditNoteRaisesTheAutomaticCreditNote) {
    install_projects({"DA0611"});
    add_order("CN5");
    add_order("A5");
    const std::string selection = selection_file();
    const child_result r = in_process([&] {
        install_150(invp_context().units);
        static opinv_later_services services{};
        services.auto_credit_note = note_credit_note;
        services.auto_credit_begin = [](invoice_run_context&) { printlog("AUTO CREDITS BEGIN"); };
        services.auto_credit_end = [](invoice_run_context&) { printlog("AUTO CREDITS END"); };
        opinv_set_later_services(&services);
        EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""), OPINV_DONE);
    });
    install_projects({});
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("AUTO CREDIT CN5 -150.00"), std::string::npos) << log;
    EXPECT_EQ(log.find("AUTO CREDIT A5"), std::string::npos) << log;
    const size_t begin = log.find("AUTO CREDITS BEGIN"), raised = log.find("AUTO CREDIT CN5"),
                 end = log.find("AUTO CREDITS END");
    ASSERT_NE(begin, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(begin, raised);
    EXPECT_LT(raised, end);
}

// The run with the services of this build's units: a credit note made
// from an invoice and to be matched is collected at its invoicing and, at
// the end of a run that posts to the sales ledger, set against the invoice
// it credits by a sales journal of its own batch; a run that does not post
// names it in the run log and journals nothing.
TEST_F(InvoiceEngineUnits, BuiltAutomaticCreditNotesAreMatchedByTheRunsJournal) {
    install_projects({"DA0611"});
    for (const char* t : {"op/opheadn.m", "sl/slitem.m", "sl/sljrn.m"}) clear_table(t);
    set_key("SLLASTJRN", "0041");
    const auto put_linked = [](const char* order, char status, const char* invoice, const char* credited,
                               const char* created) {
        ophead_row h = header(order, "C1");
        h.status[0] = status;
        h.back_to_back[0] = 'N';
        field_set(h.statement_account, "C1");
        field_set(h.date_despatched, "01/01/24");
        std::memcpy(h.reserved_354, invoice, std::strlen(invoice));
        h.net_total = 100;
        ophead_x x{};
        field_set(x.acn_from_order, credited);
        field_set(x.acn_created, created);
        field_set(x.match_items, *credited ? "y" : "");
        const dbi_handle table(dbi_open("op/ophead.m", 1, 0, 1));
        EXPECT_TRUE(ophead_write(table.get(), h, x)) << order;
    };
    slitem_row item{};
    field_pad(item.account, sizeof item.account, "C1");
    field_pad(item.reference, sizeof item.reference, "OP/0000001");
    item.status[0] = ' ';
    item.outstanding = 150;
    put_row("sl/slitem.m", item);

    const struct {
        const char* posting;
        int journal_rows;
        const char* logged;
    } cases[] = {{nullptr, 0, "no_acn_post_1"}, {"YES", 1, ""}};
    for (const auto& c : cases) {
        for (const char* t : {"sl/sljrn.m", "op/opdet.m", "op/ophead.m", "op/opheadn.m", "sl/slinv.m"}) clear_table(t);
        put_linked("INV1", '8', "OP/0000001", "", "CN5");
        put_linked("CN5", '7', "", "INV1", "");
        put_row("op/opdet.m", line("CN5", 1, ' ', 10, 1));
        set_key("OPSLPOST", c.posting);
        std::error_code ec;
        fs::remove(runlog_path(), ec);
        const std::string selection = selection_file();
        const child_result r = in_process([&] {
            install_150(invp_context().units);
            // As the ledger unit does, the credit note's totals are turned
            // to the ledger's sign when its rows are written.
            invp_context().units.ledger_write = [](invoice_run_context& ctx) {
                if (ctx.is_credit_note) ctx.doc_gross_total = -ctx.doc_gross_total;
                return ledger_double(ctx);
            };
            opinv_set_later_services(opinv_later_services_built());
            EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""),
                      OPINV_DONE);
        }, "F9\nF9\nF9\n");
        set_key("OPSLPOST", nullptr);
        ASSERT_EQ(r.status, 0) << r.transcript;
        const std::string log = slurp(runlog_path());
        EXPECT_EQ(read_order("CN5").status[0], '8') << log;
        if (*c.logged) {
            EXPECT_NE(log.find(fmsg(c.logged, "CN5")), std::string::npos) << log;
        }
        EXPECT_EQ(row_count("sl/sljrn.m"), c.journal_rows) << log << r.transcript;
        if (c.journal_rows == 0) continue;
        const dbi_handle table(dbi_open("sl/sljrn.m", 0, 0, 0));
        char row[1952] = {};
        ASSERT_GE(dbi_read(table.get(), DBI_FIRST, nullptr, 1, 0, row, sizeof row), 0);
        EXPECT_EQ(std::string(row, 24), "SJ0042C1      SJ0042/001");
        EXPECT_EQ(std::string(rtrim(field_text(row + 174, 12))), "OP/0000001");
        EXPECT_EQ(std::string(rtrim(field_text(row + 186, 12))), header_invoice(read_order("CN5")));
        EXPECT_DOUBLE_EQ(field_double(row + 542), 150) << "set against the invoice";
        EXPECT_DOUBLE_EQ(field_double(row + 550), -150) << "set against the credit note";
    }
    install_projects({});
}

// ---------------------------------------------------------------- EDI outputs

void install_edi_doubles(invoice_units& u) {
    install_doubles(u);
    u.edi_open = [](invoice_run_context&) {
        printlog("EDI OPEN");
        return 0;
    };
    u.edi_close = [](invoice_run_context&) {
        printlog("EDI CLOSE");
        return 0;
    };
}

// With EDI invoices the outputs are set up by the start-up and closed at
// the end of the run, and also when the start-up refuses after setting
// them up; without EDI invoices they are never touched.
TEST_F(InvoiceEngineUnits, EdiOutputsOpenedAndClosed) {
    add_order("D1");
    set_key("EO_INSTAL", "YES");
    set_key("EOSOPINV", "YES");
    child_result r = run_with(install_edi_doubles);
    ASSERT_EQ(r.status, 0) << r.transcript;
    std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("EDI OPEN"), std::string::npos) << log;
    EXPECT_NE(log.find("EDI CLOSE"), std::string::npos) << log;

    std::error_code ec;
    fs::remove(runlog_path(), ec);
    set_key("ST_INSTAL", "YES");
    add_order("D2");
    r = run_with(install_edi_doubles, "", "F1\n", OPINV_REFUSED);
    set_key("ST_INSTAL", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript;
    log = slurp(runlog_path());
    EXPECT_NE(log.find("EDI CLOSE"), std::string::npos) << "the page definition refused: " << log;
    EXPECT_EQ(read_order("D2").status[0], '7');

    fs::remove(runlog_path(), ec);
    set_key("EOSOPINV", "NO");
    r = run_with(install_edi_doubles);
    set_key("EO_INSTAL", nullptr);
    set_key("EOSOPINV", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(slurp(runlog_path()).find("EDI"), std::string::npos) << slurp(runlog_path());
}

// ---------------------------------------------------------------- scheduled orders

// With scheduled orders the three schedule tables are open for the
// schedule update of every invoiced order; one that cannot be opened (held
// by another process for itself alone) refuses the run.
TEST_F(InvoiceEngineUnits, ScheduleTablesHeldForTheUpdates) {
    add_order("O1");
    set_key("SO_INSTAL", "YES");
    set_key("SOFILESDD", "soinv");
    const fs::path dir = env->root() / "t1" / "soinv";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    child_result r;
    with_table_held("soinv/sosdet.m", [&] { r = run_with(install_doubles, "", "ENTER\n", OPINV_REFUSED); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP sosdet_missing"), std::string::npos) << r.transcript;
    EXPECT_EQ(read_order("O1").status[0], '7');

    const std::string selection = selection_file();
    r = in_process([&] {
        install_doubles(invp_context().units);
        static opinv_later_services services{};
        services.schedule_update = [](invoice_run_context& ctx) {
            const bool open =
                ctx.schedule_handle >= 0 && ctx.schedule_line_handle >= 0 && ctx.schedule_detail_handle >= 0;
            printlog(open ? "SCHEDULE TABLES OPEN" : "SCHEDULE TABLES CLOSED");
            return -1;
        };
        opinv_set_later_services(&services);
        EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""), OPINV_DONE);
        EXPECT_EQ(invp_context().schedule_detail_handle, -1);
    });
    set_key("SO_INSTAL", nullptr);
    set_key("SOFILESDD", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(slurp(runlog_path()).find("SCHEDULE TABLES OPEN"), std::string::npos) << slurp(runlog_path());
    EXPECT_EQ(r.transcript.find("so_errors"), std::string::npos) << r.transcript;
    EXPECT_EQ(read_order("O1").status[0], '8');
}

// ---------------------------------------------------------------- original orders

// With original-order records an order stamped as invoiced brings its
// originating order up to date, inside its transaction; a consolidated
// order that stays 'C' does not, nor any order without the records.
TEST_F(InvoiceEngineUnits, OriginalOrdersOfInvoicedOrders) {
    set_key("OPCONINV", "YES");
    for (const bool records : {true, false}) {
        engine_company();
        set_key("OPCONINV", "YES");
        install_projects(records ? std::initializer_list<const char*>{"DA0282"} : std::initializer_list<const char*>{});
        add_order("R1");
        add_order("R2", 'C');
        const std::string selection = selection_file('B', "", "", 'Y');
        const child_result r = in_process([&] {
            install_doubles(invp_context().units);
            static opinv_later_services services{};
            services.consolidate = [](invoice_run_context& ctx) {
                dsplst_add("R2", ctx.ophead_handle, 'o', DSPLST_ADD, -1, -1, -1);
                return 0;
            };
            services.original_orders = [](invoice_run_context& ctx) {
                printlog(std::string("ORIGIN OF ") + std::string(rtrim(ctx.order_no)) +
                         (dbi_intrans() ? " in transaction" : " outside"));
                return 0;
            };
            opinv_set_later_services(&services);
            EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""),
                      OPINV_DONE);
        });
        install_projects({});
        ASSERT_EQ(r.status, 0) << r.transcript;
        const std::string log = slurp(runlog_path());
        EXPECT_EQ(log.find("ORIGIN OF R1 in transaction") != std::string::npos, records) << log;
        EXPECT_EQ(log.find("ORIGIN OF R2"), std::string::npos) << log;
        EXPECT_EQ(read_order("R1").status[0], '8');
        EXPECT_NE(header_invoice(read_order("R2")), "") << "the consolidated order was invoiced";
        std::error_code ec;
        fs::remove(runlog_path(), ec);
    }
    set_key("OPCONINV", nullptr);
}

// ---------------------------------------------------------------- sales and withholding taxes

// The customer C1 with the tax codes T1 and T9 (inside the child, where the
// extension table is installed).
void taxed_customer() {
    slcust_row row{};
    field_set(row.customer, "C1");
    field_set(row.currency, "GBP");
    slcust_x x{};
    field_set(x.stax_code, 4, "T1");
    field_set(x.stax_code + 4, 4, "T9");
    FXMarkColumns(18, -1);
    char customer[] = "C1";
    if (FileRead(18, 2, 'D', 1, customer, 1, nullptr, 0)) FileErasex(18, 2, -1, customer, 1);
    FXMarkColumns(18, -1);
    ASSERT_TRUE(FileWritex(18, 2, -1, &row, &x, 0, sizeof row, sizeof x)) << errcode;
}

int log_tax_posting(invoice_run_context& ctx, invp_posting& line) {
    char text[96];
    std::snprintf(text, sizeof text, "POSTED %s %s %.2f", line.type, ctx.post_job_no, line.amount);
    printlog(text);
    return 0;
}
int body_logging_taxes(invoice_run_context& ctx) {
    char text[160];
    std::snprintf(text, sizeof text, "WITHHOLDING %.2f [%s] [%s]", ctx.doc_withholding, ctx.tax_descriptions[0],
                  ctx.tax_descriptions[1]);
    printlog(text);
    return body_double(ctx);
}

// With sales and withholding taxes the order's taxes are worked out before
// the body: a code of cestax.m keeps its description and posts its tax as
// a sales-tax amount carrying the code; a code not on file posts nothing;
// the total is the document's withholding.
TEST_F(InvoiceEngineUnits, SalesTaxesArePostedBeforeTheBody) {
    install_projects({"DA0460"});
    set_key("BASECURR", "GBP");
    clear_table("ce/cestax.m");
    cestax_row tax{};
    field_set(tax.code, "T1");
    field_set(tax.description, "State tax");
    tax.rate = 10;
    put_row("ce/cestax.m", tax);
    add_order("S1", '7', 0);
    opdet_row l = line("S1", 1, ' ', 200, 1);
    l.net_value = 200;
    field_set(l.product, "PLAIN");
    put_row("op/opdet.m", l);

    const std::string selection = selection_file();
    // The code missing from the tax table is told once the invoice's
    // writes have ended.
    const std::string check = common_test::idle_check_file("invoice-tax-idle");
    std::optional<common_test::idle_check_scope> listed(std::in_place, check);
    const child_result r = in_process(
        [&] {
            taxed_customer();
            install_doubles(invp_context().units);
            invp_context().units.post_amount = log_tax_posting;
            invp_context().units.document_body = body_logging_taxes;
            EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""),
                      OPINV_DONE);
        },
        "ENTER\n");
    listed.reset();
    install_projects({});
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP missing_stax_details"), std::string::npos) << r.transcript;
    EXPECT_EQ(slurp(check), "") << "the missing code was told with the invoice's writes open";
    std::remove(check.c_str());
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("POSTED T T1 20.00"), std::string::npos) << log << r.transcript;
    EXPECT_EQ(log.find("POSTED T T9"), std::string::npos) << log;
    EXPECT_NE(log.find("WITHHOLDING 20.00 [State tax] []"), std::string::npos) << log;
    EXPECT_EQ(read_order("S1").status[0], '8');
}

// ---------------------------------------------------------------- Australian tax

// With the Australian tax the line pass works out each goods line's
// taxable value and rewrites its tax row with the line.
TEST_F(InvoiceEngineUnits, LinePassRewritesTheAustralianTaxRow) {
    install_projects({"DA0418"});
    clear_table("op/opdtaus.m");
    add_order("W1", '7', 0);
    opdet_row l = line("W1", 1, ' ', 40, 5);
    l.net_value = 200;
    l.sell_net_price = 40;
    l.sell_despatched_qty = 5;
    field_set(l.product, "PLAIN");
    put_row("op/opdet.m", l);
    const child_result r = run_with([](invoice_units& u) {
        install_doubles(u);
        invoice_units real{};
        invoice_units_install(real);
        u.line_tax = real.line_tax;
    });
    install_projects({});
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(read_order("W1").status[0], '8');
    const int h = dbi_open("op/opdtaus.m", 0, 0, 0);
    opdtaus_row row{};
    char key[20];
    std::snprintf(key, sizeof key, "%-10.10s%4d", "W1", 1);
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0) << "no tax row of the line";
    dbi_close(h, 0);
    EXPECT_DOUBLE_EQ(row.taxable_value, 200);
}

// ---------------------------------------------------------------- prescan with fixed assets

// Template links of the lines: none for line 1, three for line 2.
int two_links_on_line_2(const char* line_key) { return std::string(line_key, 14).substr(10) == "   2" ? 3 : 0; }

// With fixed-asset integration the prescan writes a line's codes once per
// template link: a line without links adds no code, several add each code
// once. Without the integration, or with no link service, once per line.
TEST_F(InvoiceEngineUnits, PrescanCountsCodesPerTemplateLink) {
    add_order("F1", '7', 0);
    for (int n = 1; n <= 2; ++n) {
        opdet_row l = line("F1", n, ' ', 1, 1);
        char* codes = reinterpret_cast<char*>(&l) + 365;
        for (int i = 0; i < 4; ++i) std::snprintf(codes + 18 * i, 18, "L%dCODE%d", n, i);
        put_row("op/opdet.m", l);
    }
    struct prescan_case {
        const char* what;
        bool integration;
        opinv_line_templates_fn links;
        int codes;
    };
    // The register's own count reads the links of opdettp.m: two on line 2.
    clear_table("op/opdettp.m");
    for (const char* t : {"T00001", "T00002"}) {
        opdettp_row link{};
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s%4d", "F1", 2);
        std::memcpy(link.line_key, key, 14);
        field_set(link.template_no, t);
        put_row("op/opdettp.m", link);
    }
    const prescan_case cases[] = {{"no integration", false, two_links_on_line_2, 8},
                                  {"integration without a link service", true, nullptr, 8},
                                  {"integration: line 1 has no link", true, two_links_on_line_2, 4},
                                  {"integration: the register's links", true, fa_line_template_count, 4}};
    for (const prescan_case& c : cases) {
        set_key("FA_INSTAL", c.integration ? "YES" : "NO");
        if (c.integration) install_projects({"DA0476"});
        const child_result r = in_process([&] {
            char path[512];
            buildpath(path, "WORKDD", "prescan-test.t");
            dbi_drop(path, 0, 0);
            ASSERT_EQ(dbi_create(path, 0, 18, 0, 1, {{0, 18}}), 0);
            const int table = dbi_open(path, 1, 0, 1);
            opinv_set_line_templates(c.links);
            EXPECT_EQ(opinv_prescan_order(read_order("F1"), table), c.codes) << c.what;
            dbi_close(table, 0);
            dbi_drop(path, 0, 0);
        });
        install_projects({});
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
    }
    set_key("FA_INSTAL", nullptr);
}

// ---------------------------------------------------------------- VAT protocol numbers

void put_bytes(std::string& row, int at, const std::string& text) { std::memcpy(row.data() + at, text.data(), text.size()); }
void put_raw(const char* path, const std::string& row) {
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << path;
    EXPECT_GE(dbi_write(h, row.data(), static_cast<int>(row.size()), 0), 0) << path;
    dbi_close(h, 0);
}

// A reference range "ARINVVP" of a blank register, numbering from
// VP000007 since the first of January 2020.
void protocol_range() {
    std::string range(153, '\0');
    char key[40];
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", "ARINVVP", "");
    put_bytes(range, 0, std::string(key, 20));
    put_bytes(range, 22, "Protocol");
    range[64] = 'N';
    const int32_t start = 3, length = 6;
    std::memcpy(range.data() + 66, &start, 4);
    std::memcpy(range.data() + 70, &length, 4);
    std::string detail(219, '\0');
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s%-10.10s", "ARINVVP", "", std::to_string(datchk("01/01/20")).c_str());
    put_bytes(detail, 0, std::string(key, 30));
    put_bytes(detail, 38, "CHK1");
    put_bytes(detail, 70, "VP");
    put_bytes(detail, 114, "VP999999");
    put_bytes(detail, 158, "VP000007");
    for (const char* t : {"ce/ceirang.m", "ce/ceirand.m"}) clear_table(t);
    put_raw("ce/ceirang.m", range);
    put_raw("ce/ceirand.m", detail);
}

// With VAT protocol numbers the document takes the next number of the
// range and the series is left alone; a header that has its number keeps
// it; "NO_VPN" numbers from the series.
TEST_F(InvoiceEngineUnits, VatProtocolNumbers) {
    install_projects({"DA0789"});
    protocol_range();
    add_order("P1");
    add_order("P2");
    {
        ophead_row h = read_order("P2");
        std::memcpy(h.reserved_354, "VP000003  ", 10);
        put_row("op/ophead.m", h);
    }
    child_result r = run_with(install_doubles);
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(header_invoice(read_order("P1")), "VP000007") << r.transcript;
    EXPECT_EQ(header_invoice(read_order("P2")), "VP000003");
    EXPECT_EQ(key_value("OPLASTINV"), "0000124");

    add_order("P3");
    r = run_with(install_doubles, "NO_VPN");
    install_projects({});
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(header_invoice(read_order("P3")), "OP/0000125");
    EXPECT_EQ(key_value("OPLASTINV"), "0000125");
}

}  // namespace
