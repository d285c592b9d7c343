// The print-and-post engine on the temporary company: its start-up and
// refusals, the order loop with doubles of the document units, the end of
// a run and two processes invoicing at once. Each call runs under the
// script driver on the company opened afresh, as a program's call of the
// engine would (in a child where the run ends the program); the tables are
// read back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "common/orders/invoice_lock/invoice_lock.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "records/catalogue/system_keys.h"
#include "sales/invoice_run/invoice_run_test_support.h"

namespace {

using namespace invoice_run_test;
namespace fs = std::filesystem;

const auto* env = temp_company();

// Runs the engine over the run selection: the doubles of install, the run
// option; the engine's result is checked against expect.
child_result run_engine(const std::string& script = "", const char* option = "", int expect = OPINV_DONE,
                        void (*install)(invoice_units&) = install_doubles, const char* batch = "SI0001") {
    const std::string selection = selection_file();
    return in_process(
        [&] {
            install(invp_context().units);
            EXPECT_EQ(opinv_print_post(batch, "31/12/24", "15/01/24", selection.c_str(), 0, -1, option, ""), expect);
        },
        script);
}

// The same in a child, for a run that ends the program.
child_result run_engine_to_its_end(const std::string& script) {
    const std::string selection = selection_file();
    return in_child(
        [&] {
            install_doubles(invp_context().units);
            opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", "");
        },
        script);
}

// Invoices one order in instant mode.
child_result run_instant(const char* order, const std::string& script = "", int expect = OPINV_DONE,
                         const char* batch = "SI0100") {
    return in_process(
        [&] {
            install_doubles(invp_context().units);
            const int hh = dbi_open("op/ophead.m", 1, 0, 1);
            EXPECT_EQ(opinv_print_post(batch, "15/01/24", "INSTANT", order, 0, hh, "", ""), expect);
        },
        script);
}

// The same in a child, for a run that ends the program.
child_result run_instant_to_its_end(const char* order, const std::string& script) {
    return in_child(
        [&] {
            install_doubles(invp_context().units);
            const int hh = dbi_open("op/ophead.m", 1, 0, 1);
            opinv_print_post("SI0100", "15/01/24", "INSTANT", order, 0, hh, "", "");
        },
        script);
}

std::string edition_log_text() {
    std::string all;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(env->root() / "t1" / "elog", ec)) all += slurp(e.path());
    return all;
}

int spool_jobs() {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(env->root() / "t1" / "spool", ec))
        if (e.path().extension() == ".txt") ++n;
    return n;
}

class InvoiceEngine : public ::testing::Test {
protected:
    void SetUp() override {
        engine_company();
        fs::create_directories(env->root() / "t1" / "elog");
        for (const auto& e : fs::directory_iterator(env->root() / "t1" / "elog")) fs::remove(e.path());
        set_key("VXLOGGING", "YES");
        set_key("VXLOGDD", "elog");
        std::error_code ec;
        fs::remove(runlog_path(), ec);
    }
};

// ---------------------------------------------------------------- the order loop

// Orders awaiting invoicing are numbered from the series, stamped '8' with
// their number, batch, period and year; held orders and orders in other
// states are passed by; an order of comment lines only is invoiced; an
// order without lines stays as it was.
TEST_F(InvoiceEngine, RunInvoicesTheOrdersAwaitingInvoicingOnly) {
    add_order("A1");
    add_order("A2", '7', 1, false, "C1", 'H');
    add_order("A3", '8');
    add_order("A4", '1');
    add_order("A5", '7', 2, true);
    add_order("A6", '7', 0);
    const child_result r = run_engine();
    ASSERT_EQ(r.status, 0) << r.transcript;

    const ophead_row a1 = read_order("A1");
    EXPECT_EQ(a1.status[0], '8');
    EXPECT_EQ(header_invoice(a1), "OP/0000125");
    const char* raw = reinterpret_cast<const char*>(&a1);
    EXPECT_EQ(std::string(raw + 663, 6), "SI0001");
    EXPECT_EQ(std::string(raw + 670, 2), "03");
    EXPECT_EQ(std::string(raw + 673, 2), "24");
    EXPECT_EQ(read_order("A5").status[0], '8') << "comment lines only are invoiced";
    EXPECT_EQ(header_invoice(read_order("A5")), "OP/0000126");
    EXPECT_EQ(read_order("A2").status[0], '7') << "held";
    EXPECT_EQ(header_invoice(read_order("A2")), "");
    EXPECT_EQ(read_order("A3").status[0], '8');
    EXPECT_EQ(header_invoice(read_order("A3")), "");
    EXPECT_EQ(read_order("A4").status[0], '1');
    EXPECT_EQ(read_order("A6").status[0], '7') << "no lines";
    EXPECT_EQ(key_value("OPLASTINV"), "0000126");
    EXPECT_EQ(row_count("sl/slinv.m"), 2);
    const std::string log = edition_log_text();
    EXPECT_NE(log.find("A1           8 OP/0000125"), std::string::npos) << log;
    // The end screen counts the documents of each stream; only the
    // ordinary stream's rows carry money.
    for (const char* count : {"edi_invamt", "edi_crnamt", "prodinv_invamt", "prodinv_crnamt", "dirdeb_invamt",
                              "dirdeb_crnamt"})
        EXPECT_NE(r.transcript.find(std::string("  ") + count + " = \"0\"\n"), std::string::npos)
            << count << r.transcript;
    EXPECT_NE(r.transcript.find("  inv_number = \"2\""), std::string::npos) << r.transcript;
}

// The work files lie wherever the temporary folder is: a long path to the
// selection file or the company is no reason to refuse the run.
TEST_F(InvoiceEngine, WorkFilesInADeepFolder) {
    add_order("D1");
    const fs::path deep = env->root() / std::string(120, 'd');
    fs::create_directories(deep);
    const fs::path moved = deep / "selection";
    fs::rename(selection_file(), moved);
    const child_result r = in_process(
        [&] {
            install_doubles(invp_context().units);
            EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", moved.c_str(), 0, -1, "", ""), OPINV_DONE);
        },
        "");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(read_order("D1").status[0], '8');
    EXPECT_FALSE(fs::exists(moved)) << "the work file is removed once read";
}

// The effective date typed on the run's form survives the start-up and
// dates the reference numbers.
TEST_F(InvoiceEngine, EffectiveDateOfTheFormIsKept) {
    add_order("E1");
    const std::string selection = selection_file();
    const child_result r = in_process([&] {
        install_doubles(invp_context().units);
        invp_context().units.document_body = [](invoice_run_context& ctx) {
            seen().calls = std::string(ctx.effective_date) + "|" + ctx.refno_date;
            return 0;
        };
        field_set(invp_context().effective_date, "20/01/24");
        EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""), OPINV_DONE);
        EXPECT_EQ(seen().calls, "20/01/24|20/01/24");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// The line pass works out each goods line's tax and margin again and
// rewrites it with the order; comment lines are left alone.
TEST_F(InvoiceEngine, LinePassRewritesTheGoodsLines) {
    add_order("LP", '7', 0);
    opdet_row goods = line("LP", 1, ' ', 10, 1);
    goods.unit_cost = 6;
    put_row("op/opdet.m", goods);
    opdet_row comment = line("LP", 2, 'C', 10, 1);
    comment.unit_cost = 6;
    put_row("op/opdet.m", comment);
    const child_result r = run_engine("", "", OPINV_DONE, [](invoice_units& u) {
        install_doubles(u);
        u.line_tax = [](invoice_run_context& ctx) {
            ctx.order_line.vat_amount = 2;
            return 0;
        };
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const int h = dbi_open("op/opdet.m", 0, 0, 0);
    opdet_row row{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", "LP", 1);
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    EXPECT_DOUBLE_EQ(row.margin_percent, 40);
    EXPECT_DOUBLE_EQ(row.vat_amount, 2);
    std::snprintf(key, sizeof key, "%-10.10s%4d", "LP", 2);
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    EXPECT_DOUBLE_EQ(row.margin_percent, 0);
    EXPECT_DOUBLE_EQ(row.vat_amount, 0);
    dbi_close(h, 0);
}

// The run option 'R' invoices only the orders whose number begins "CR";
// any other run never does.
TEST_F(InvoiceEngine, RunOptionRTakesOnlyCrOrders) {
    add_order("CR1");
    add_order("B1");
    ASSERT_EQ(run_engine().status, 0);
    EXPECT_EQ(read_order("CR1").status[0], '7');
    EXPECT_EQ(read_order("B1").status[0], '8');

    add_order("B2");
    ASSERT_EQ(run_engine("", "R", OPINV_DONE, install_doubles, "SI0002").status, 0);
    EXPECT_EQ(read_order("CR1").status[0], '8');
    EXPECT_EQ(read_order("B2").status[0], '7');
}

// A failed write of the invoice rows aborts the order's transaction: the
// order stays awaiting invoicing, its row and its number are given back,
// the failure is in the run log and counted.
TEST_F(InvoiceEngine, FailedLedgerWriteLeavesTheOrderAwaitingInvoicing) {
    add_order("F1");
    const child_result r = run_engine("", "", OPINV_DONE, [](invoice_units& u) {
        install_doubles(u);
        u.ledger_write = ledger_failing;
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(read_order("F1").status[0], '7');
    EXPECT_EQ(header_invoice(read_order("F1")), "");
    EXPECT_EQ(row_count("sl/slinv.m"), 0) << "the row written before the failure is rolled back";
    EXPECT_EQ(key_value("OPLASTINV"), "0000124") << "the number is not used up";
    EXPECT_EQ(row_count("sl/slbataud.m"), 0);
    EXPECT_NE(slurp(runlog_path()).find("F1"), std::string::npos);
}

// A series row that is missing stops the document: the order stays '7'.
TEST_F(InvoiceEngine, MissingSeriesKeyStopsTheDocument) {
    add_order("M1");
    set_key("OPLASTINV", nullptr);
    const child_result r = run_engine("ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP system_key_missing (\"OPLASTINV\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(read_order("M1").status[0], '7');
}

// A spool that may not be opened leaves the order for a later run, which
// the end of the run asks for; with nothing written the batch is not
// posted, even where the run posts to the sales ledger.
TEST_F(InvoiceEngine, RefusedSpoolLeavesTheOrderAndAsksForARerun) {
    add_order("S1");
    set_key("OPSLPOST", "YES");
    const child_result r = run_engine("ENTER\n", "", OPINV_DONE, [](invoice_units& u) {
        install_doubles(u);
        u.choose_spool = spool_refused;
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(read_order("S1").status[0], '7');
    EXPECT_EQ(key_value("OPLASTINV"), "0000124");
    // The end says how many orders wait and why, on the screen and in the
    // run log.
    EXPECT_NE(r.transcript.find("POPUP orders_left_spool (\"1\""), std::string::npos) << r.transcript;
    EXPECT_NE(slurp(runlog_path()).find("1 orders were left for a later run: their documents could not be spooled"),
              std::string::npos)
        << slurp(runlog_path());
    EXPECT_EQ(edition_log_text().find("Before S/L Post"), std::string::npos) << "nothing written, nothing posted";
}

// The run registers its batch in slbataud.m with its first invoice, once.
TEST_F(InvoiceEngine, FirstInvoiceRegistersTheBatch) {
    add_order("R1");
    add_order("R2");
    ASSERT_EQ(run_engine().status, 0);
    ASSERT_EQ(row_count("sl/slbataud.m"), 1);
    const int h = dbi_open("sl/slbataud.m", 0, 0, 0);
    slbataud_row row{};
    dbi_read(h, DBI_FIRST, nullptr, 1, 0, &row, sizeof row);
    dbi_close(h, 0);
    EXPECT_EQ(std::string(rtrim(field_text(row.batch))), "SI0001");
    EXPECT_EQ(row.kind[0], 'I');
    EXPECT_EQ(row.state[0], 'E');
}

// A consolidated order that the consolidation hands to the list keeps
// its status 'C' when invoiced.
TEST_F(InvoiceEngine, ConsolidatedOrderStaysC) {
    add_order("K1", 'C');
    set_key("OPCONINV", "YES");
    invoice_selection s{};
    s.sequence[0] = 'O';
    s.back_to_back[0] = 'B';
    s.consolidate[0] = 'Y';
    invsel_fill_high(s);
    const std::string path = (env->root() / "selection-consolidated").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(&s, 1, sizeof s, f);
    std::fclose(f);
    const child_result r = in_process([&] {
        install_doubles(invp_context().units);
        static const opinv_later_services services{
            [](invoice_run_context& ctx) {
                dsplst_add("K1", ctx.ophead_handle, 'o', DSPLST_ADD, -1, -1, -1);
                return 0;
            },
            nullptr, nullptr, nullptr, nullptr, nullptr};
        opinv_set_later_services(&services);
        EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", path.c_str(), 0, -1, "", ""), OPINV_DONE);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(read_order("K1").status[0], 'C');
    EXPECT_EQ(header_invoice(read_order("K1")), "OP/0000125");
}

// ---------------------------------------------------------------- instant mode

// An instant order already invoiced is printed again with its own number:
// no new number, "REPRINT" in the edition log, "inv_reprinted" at the end.
TEST_F(InvoiceEngine, InstantReprintKeepsTheNumber) {
    add_order("I8", '8');
    {
        ophead_row h = read_order("I8");
        std::memcpy(h.reserved_354, "OP/0000042", 10);
        put_row("op/ophead.m", h);
    }
    const child_result r = run_instant("I8");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(key_value("OPLASTINV"), "0000124");
    EXPECT_EQ(row_count("sl/slinv.m"), 0);
    EXPECT_NE(edition_log_text().find("REPRINT"), std::string::npos) << edition_log_text();
    EXPECT_NE(edition_log_text().find("OP/0000042"), std::string::npos);
    EXPECT_NE(slurp(runlog_path()).find("Invoice printed again"), std::string::npos) << slurp(runlog_path());
}

// An instant order that is held cannot be accessed: the program ends
// (non-zero), nothing invoiced.
TEST_F(InvoiceEngine, InstantHeldOrderEndsTheProgram) {
    add_order("IH", '7', 1, false, "C1", 'H');
    const child_result r = run_instant_to_its_end("IH", "ENTER\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP unable_to_access"), std::string::npos) << r.transcript;
    EXPECT_EQ(read_order("IH").status[0], '7');
}

// An instant order without lines: "no_invoice_lines", nothing numbered.
TEST_F(InvoiceEngine, InstantOrderWithoutLines) {
    add_order("IN", '7', 0);
    const child_result r = run_instant("IN", "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_invoice_lines"), std::string::npos) << r.transcript;
    EXPECT_EQ(key_value("OPLASTINV"), "0000124");
}

// The instant batch is the OPIBATCH batch; "user" stands for "SI" and the
// user name cut or padded to four characters; another batch, or one that
// is not a plain name, is refused before anything is opened.
TEST_F(InvoiceEngine, InstantBatchMustBeTheEntryBatch) {
    add_order("IB");
    struct batch_case {
        const char* opibatch;
        const char* user;
        const char* batch;
        int expect;
    };
    const batch_case cases[] = {
        {"SI0100", "clerk", "SI0101", OPINV_REFUSED},
        {"user", "clerk", "SIcler", OPINV_DONE},
        {"user", "ab", "SIab", OPINV_DONE},
        {"user", "ab", "SIabcd", OPINV_REFUSED},
        {"SI0100", "clerk", "SI/../x", OPINV_REFUSED},
    };
    for (const batch_case& c : cases) {
        set_key("OPIBATCH", c.opibatch);
        setenv("VESTRA_USER", c.user, 1);
        const child_result r = run_instant("IB", "ENTER\nENTER\n", c.expect, c.batch);
        EXPECT_EQ(r.status, 0) << c.batch << r.transcript;
        if (c.expect == OPINV_REFUSED) {
            EXPECT_NE(r.transcript.find("POPUP invalid_inst_inv"), std::string::npos) << c.batch << r.transcript;
        }
    }
    unsetenv("VESTRA_USER");
    std::error_code ec;
    EXPECT_FALSE(fs::exists(env->root() / "t1" / "x.t", ec));
}

// Two clerks invoicing single orders at once get distinct numbers.
TEST_F(InvoiceEngine, TwoInstantInvoicesAtOnceGetDistinctNumbers) {
    add_order("P0");
    add_order("P1");
    std::ofstream(env->root() / "at-once-script") << "";
    set_key("OPIBATCH", "user");  // each clerk invoices into a batch of his own
    at_once(2, [](int p) {
        const std::string dir = env->root().string();
        screen_configure(dir + "/at-once-script", dir + "/at-once-" + std::to_string(p));
        install_doubles(invp_context().units);
        const int hh = dbi_open("op/ophead.m", 1, 0, 1);
        const std::string order = "P" + std::to_string(p), user = "us" + std::to_string(p);
        setenv("VESTRA_USER", user.c_str(), 1);
        const std::string batch = "SI" + user;
        return opinv_print_post(batch.c_str(), "15/01/24", "INSTANT", order.c_str(), 0, hh, "", "") == OPINV_DONE ? 0 : 1;
    });
    const std::string n0 = header_invoice(read_order("P0")), n1 = header_invoice(read_order("P1"));
    EXPECT_NE(n0, n1);
    EXPECT_TRUE((n0 == "OP/0000125" && n1 == "OP/0000126") || (n0 == "OP/0000126" && n1 == "OP/0000125"))
        << n0 << " " << n1;
    EXPECT_EQ(key_value("OPLASTINV"), "0000126");
}

// ---------------------------------------------------------------- start-up

// The refusals of the start-up, each with its message and result.
TEST_F(InvoiceEngine, StartUpRefusals) {
    add_order("U1");
    // No selection.
    child_result r = in_process([] { EXPECT_EQ(opinv_print_post("SI0001", "", "15/01/24", "", 0, -1, "", ""), -1); },
                              "ENTER\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP invalid_count"), std::string::npos) << r.transcript;
    // A selection work file that is not there.
    r = in_process([] { EXPECT_EQ(opinv_print_post("SI0001", "", "15/01/24", "/nonexistent/op1.t", 0, -1, "", ""), -1); },
                 "ENTER\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP cant_open_tmp_file"), std::string::npos) << r.transcript;
    // A discount VAT code that does not exist.
    set_key("OPDISCVAT", "ZZ9");
    r = run_engine("ENTER\n", "", OPINV_REFUSED);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP dis_vat_type_missing"), std::string::npos) << r.transcript;
    set_key("OPDISCVAT", nullptr);
    // An Indian company's discount excise class that does not exist.
    set_key("LEGALPAPER", "INDIA");
    set_key("OPDISCEXC", "NOSUCH");
    r = run_engine("ENTER\n", "", OPINV_REFUSED);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("Excise type INOSUCH"), std::string::npos) << r.transcript;
    set_key("OPDISCEXC", nullptr);
    set_key("LEGALPAPER", nullptr);
    // The nominal ledger installed and the sales account not a code.
    set_key("NL_INSTAL", "YES");
    r = run_engine("ENTER\n", "", OPINV_REFUSED);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP invalid_sales_acc"), std::string::npos) << r.transcript;
    set_key("NL_INSTAL", nullptr);
    // The technical pages not accepted.
    set_key("ST_INSTAL", "YES");
    r = run_engine("F1\n", "", OPINV_REFUSED);
    EXPECT_EQ(r.status, 0) << r.transcript;
    set_key("ST_INSTAL", nullptr);
    EXPECT_EQ(read_order("U1").status[0], '7');
}

// The refusals of the start-up that need a set-up of their own: the
// Intrastat table not available, the order table held while the run would
// consolidate (the clerk leaves with F1), and a reference range that cannot
// number every selected document.
TEST_F(InvoiceEngine, StartUpRefusalsOfInstalledParts) {
    add_order("V1");
    set_key("IS_INSTAL", "YES");
    child_result r = run_engine("ENTER\n", "", OPINV_REFUSED);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP isstat_missing"), std::string::npos) << r.transcript;
    set_key("IS_INSTAL", nullptr);

    set_key("OPCONINV", "YES");
    set_key("OPCONINVEX", "YES");
    const std::string consolidating = selection_file('B', "", "", 'Y');
    with_table_held("op/ophead.m", [&] {
        const child_result held = in_process(
            [&] {
                install_doubles(invp_context().units);
                EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", consolidating.c_str(), 0, -1, "", ""),
                          OPINV_REFUSED);
            },
            "F1\n");
        EXPECT_EQ(held.status, 0) << held.transcript;
        EXPECT_NE(held.transcript.find("The order file is in use by another program"), std::string::npos) << held.transcript;
    });
    set_key("OPCONINV", nullptr);
    set_key("OPCONINVEX", nullptr);

    install_projects({"DA0687"});
    set_key("OPLASTINV", "INVSER");
    cestype_row type{};
    std::memcpy(type.series_name, "INVSER    ", 10);
    std::memcpy(type.range_code, "R1        ", 10);
    char types[512];
    buildpath(types, "CEFILESDD", "cestype.m");
    put_row(types, type);
    r = run_engine("ENTER\nENTER\nENTER\n", "", OPINV_REFUSED);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP end_of_range_reached"), std::string::npos) << r.transcript;
    install_projects({});
    EXPECT_EQ(read_order("V1").status[0], '7');
}

// An empty nominal code key ends the program with a non-zero status.
TEST_F(InvoiceEngine, EmptyNominalKeyEndsTheProgram) {
    set_key("OPNLSALES", "");
    const child_result r = run_engine_to_its_end("ENTER\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP empty_syskey (\"OPNLSALES\")"), std::string::npos) << r.transcript;
}

// The batch table held by another run: result 1, "batch_locked", no order
// touched.
TEST_F(InvoiceEngine, BatchHeldByAnotherRun) {
    add_order("L1");
    char path[512];
    buildpath(path, "WORKDD", "SI0001.t");
    dbi_drop(path, 0, 0);
    ASSERT_EQ(dbi_create(path, 0, INVP_BATCH_ROW_BYTES, 0, 0, {{0, 30}}), 0);
    with_table_held(path, [&] {
        const child_result r = run_engine("ENTER\n", "", OPINV_BATCH);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.transcript.find("POPUP batch_locked (\"SI0001\")"), std::string::npos) << r.transcript;
    });
    EXPECT_EQ(read_order("L1").status[0], '7');
    dbi_drop(path, 0, 0);
}

// ---------------------------------------------------------------- end of the run

// A run that found nothing opens no spool, shows zero totals and gives
// the invoicing lock back.
TEST_F(InvoiceEngine, EmptyRunReleasesTheLock) {
    const child_result r = in_process([] {
        install_doubles(invp_context().units);
        ASSERT_EQ(invlock_set(sysdir_handle(1, 1), &syrec, INVLOCK_EXCLUSIVE), 0);
        const std::string selection = selection_file();
        EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""), 0);
        EXPECT_EQ(key_value("OPINVLOCK"), "") << "released by the engine, not at the end";
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(spool_jobs(), 0);
    EXPECT_NE(r.transcript.find("FORM totals"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("inv_amount = \"0.00\""), std::string::npos) << r.transcript;
    EXPECT_EQ(key_value("OPINVLOCK"), "");
}

// Only credit notes: the run's tail goes on the credit-note spool; the
// gross profit is the gross value less the gross cost.
TEST_F(InvoiceEngine, CreditNotesOnlyTailOnTheCreditNoteSpool) {
    add_order("CN1");
    ophead_row h = read_order("CN1");
    h.net_total = 1000;
    put_row("op/ophead.m", h);
    const child_result r = run_engine();
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(spool_jobs(), 1);
    const std::string spool = newest_spool_text();
    EXPECT_NE(spool.find("DOC OP/0000125"), std::string::npos) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("Credit notes +1 "))) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("Invoices +0 "))) << spool;
    const std::string log = slurp(runlog_path());
    EXPECT_TRUE(std::regex_search(log, std::regex("Gross value +-1000\\.00"))) << log;
}

// Gross value 1000.00 and cost 600.00 give a profit of 400.00.
TEST_F(InvoiceEngine, GrossProfitOfTheRun) {
    add_order("G1");
    ophead_row h = read_order("G1");
    h.net_total = 1000;
    put_row("op/ophead.m", h);
    ASSERT_EQ(run_engine().status, 0);
    const std::string log = slurp(runlog_path());
    EXPECT_TRUE(std::regex_search(log, std::regex("Gross value +1000\\.00 cost +600\\.00 profit +400\\.00"))) << log;
}

// The totals page of the run counts the documents of each stream in whole
// numbers and shows money at the local currency's decimals.
TEST_F(InvoiceEngine, TotalsPageCountsDocumentsAndShowsMoney) {
    add_order("T1");
    ophead_row h = read_order("T1");
    h.net_total = 1000;
    put_row("op/ophead.m", h);
    ASSERT_EQ(run_engine().status, 0);
    const std::string spool = newest_spool_text();
    const size_t page = spool.find("Invoice run totals");
    ASSERT_NE(page, std::string::npos) << spool;
    const std::string tail = spool.substr(page);
    const char* lines[] = {"Invoices +1 +value +1000\\.00 ",
                           "Letter charges +0\\.00\n",
                           "EDI invoices +0 +credit notes +0\n",
                           "Separate invoices +0 +credit notes +0\n",
                           "Direct debit invoices +0 +credit notes +0\n",
                           "Gross value +1000\\.00 +cost +600\\.00 +profit +400\\.00\n",
                           "Errors +0\n"};
    for (const char* line : lines) EXPECT_TRUE(std::regex_search(tail, std::regex(line))) << line << "\n" << tail;
}

// The run's sales-tax totals on the screen and in the run log's tail:
// shown where the run works out sales taxes, in the documents' own
// currency too where those amounts are kept, and neither label nor value
// where it does not.
TEST_F(InvoiceEngine, SalesTaxTotalsAtTheEndOfTheRun) {
    add_order("T1");
    add_order("CN2");
    auto install = [](invoice_units& u) {
        install_doubles(u);
        u.document_body = [](invoice_run_context& ctx) {
            const int kind = ctx.is_credit_note ? 1 : 0;
            ctx.total_tax[kind] += kind ? 3 : 8;
            ctx.total_taxf[kind] += kind ? 4 : 10;
            return body_double(ctx);
        };
    };
    struct kept {
        std::initializer_list<const char*> projects;
        const char *inv_tax, *inv_taxf, *cr_tax, *cr_taxf, *label;
    };
    const kept cases[] = {{{"DA0460", "DA0525"}, "8.00", "10.00", "3.00", "4.00", "Invoice sales taxes"},
                          {{"DA0460"}, "8.00", "", "3.00", "", "Invoice sales taxes"},
                          {{}, "", "", "", "", ""}};
    for (const kept& c : cases) {
        install_projects(c.projects);
        for (const char* order : {"T1", "CN2"}) {
            ophead_row h = read_order(order);
            h.status[0] = '7';
            put_row("op/ophead.m", h);
        }
        clear_table("sl/slinv.m");
        std::error_code ec;
        std::filesystem::remove(runlog_path(), ec);
        const child_result r = run_engine("", "", OPINV_DONE, install);
        ASSERT_EQ(r.status, 0) << r.transcript;
        const std::string t = r.transcript;
        const std::string tag = c.inv_tax[0] ? c.inv_taxf[0] ? "both" : "base only" : "none";
        EXPECT_NE(t.find(std::string("inv_tax = \"") + c.inv_tax + "\""), std::string::npos) << tag << t;
        EXPECT_NE(t.find(std::string("inv_taxf = \"") + c.inv_taxf + "\""), std::string::npos) << tag << t;
        EXPECT_NE(t.find(std::string("cr_tax = \"") + c.cr_tax + "\""), std::string::npos) << tag << t;
        EXPECT_NE(t.find(std::string("cr_taxf = \"") + c.cr_taxf + "\""), std::string::npos) << tag << t;
        EXPECT_NE(t.find(std::string("invoice_tax = \"") + c.label + "\""), std::string::npos) << tag << t;
        const std::string log = slurp(runlog_path());
        std::string line = "Sales taxes invoices";
        for (const char* v : {c.inv_tax, c.inv_taxf, "credit notes", c.cr_tax, c.cr_taxf})
            if (v[0]) line += std::string(" +") + v;
        line += " *$";
        EXPECT_TRUE(std::regex_search(log, std::regex(line, std::regex::multiline))) << tag << "\n" << log;
    }
    set_projects({});
}

}  // namespace

namespace {

// ---------------------------------------------------------------- fatal ends and the discount line

// A customer row that cannot be read ends the run: the message with the
// customer and the status shown and logged with the order, non-zero exit.
TEST_F(InvoiceEngine, CustomerErrorEndsTheRun) {
    const child_result r = in_child(
        [] {
            app_context_scope application("op", "spool_invoices", 10);
            invoice_run_context& ctx = invp_context();
            std::snprintf(ctx.order_no, sizeof ctx.order_no, "%-10s", "A1");
            std::snprintf(ctx.order_header.customer, sizeof ctx.order_header.customer, "%s", "C9");
            errcode = DBI_ERROR;
            invp_customer_error();
        },
        "ENTER\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.transcript.find("Customer C9 cannot be read (status -1)"), std::string::npos) << r.transcript;
    const std::string log = slurp(runlog_path());
    EXPECT_TRUE(std::regex_search(log, std::regex("Order A1 +Customer C9 cannot be read"))) << log;
}

const char* const DISCOUNT_FORM =
    "[op/spool_invoices]\n"
    "form fixture_lines page 20\n"
    "section line_details upto 10\n"
    "|line {n}\n"
    "section discount_details upto 10\n"
    "|{discdesc            } {>orddisc        } alt {orddisc_alt}\n";

int continuations = 0;
int continuation_double(invoice_run_context&) {
    ++continuations;
    printpg();
    return 0;
}

// Prints the discount line after lines lines into a spool of its own; the
// spool's text.
std::string discount_print(double discount, int lines) {
    const fs::path out = env->root() / "discount-print";
    fs::remove(out);
    const child_result r = in_process([&] {
        const fixture_print_forms forms(DISCOUNT_FORM);
        app_context_scope application("op", "spool_invoices", 10);
        invoice_run_context& ctx = invp_context();
        ctx.units.page_tail = continuation_double;
        ctx.order_header.order_discount = discount;
        ctx.doc_decimals = 2;
        const int spool = spoolopn(13, "discount");
        useprint("fixture_lines", spool);
        for (int i = 0; i < lines; ++i) printfld("line_details", "n", i + 1);
        continuations = 0;
        invp_discount_lines();
        spoolcl(spool);
        std::ofstream(out) << continuations << "\n" << newest_spool_text();
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    return slurp(out);
}

// An order discount prints its line; none prints nothing; a discount line
// that finds the page full is printed once, after the continuation.
TEST_F(InvoiceEngine, DiscountLine) {
    std::string text = discount_print(-12.5, 2);
    EXPECT_EQ(text.substr(0, 2), "0\n");
    EXPECT_TRUE(std::regex_search(text, std::regex("Order discount +-12\\.50 alt"))) << text;
    text = discount_print(0, 2);
    EXPECT_EQ(text.find("Order discount"), std::string::npos) << text;
    text = discount_print(-7, 10);
    EXPECT_EQ(text.substr(0, 2), "1\n") << text;
    size_t n = 0;
    for (size_t at = text.find("Order discount"); at != std::string::npos; at = text.find("Order discount", at + 1))
        ++n;
    EXPECT_EQ(n, 1u) << text;
}

}  // namespace
