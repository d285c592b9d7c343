// The invoice run program under the script driver, its batch numbers and
// analysis sequence; the numbering of invoices and credit notes; the order
// selection of the run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/orders/invoice_lock/invoice_lock.h"
#include "extensions/projects_works.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "records/catalogue/system_keys.h"
#include "sales/invoice_run/invoice_numbering.h"
#include "sales/invoice_run/invoice_run_program.h"
#include "common/screens/testing/same_process.h"
#include "sales/invoice_run/invoice_run_test_support.h"
#include "tables/extensions_sales.h"
#include "tables/fixed_assets.h"
#include "tables/sales_invoice_ledger.h"

namespace {

using namespace invoice_run_test;
namespace fs = std::filesystem;

const auto* env = temp_company();

// An slinv.m row of the batch.
void add_invoice(const char* batch) {
    slinv_row row{};
    std::snprintf(row.invoice_key, sizeof row.invoice_key, "%-6.6s%-8.8s%-10.10s/001", batch, "C1", "X");
    put_row("sl/slinv.m", row);
}

// ---------------------------------------------------------------- numbering

struct numbering_case {
    const char* name;
    const char* order;
    char status;
    bool instant;
    const char* last_inv;   // null: missing
    const char* last_crn;   // null: missing
    const char* prefix;     // OPPREFIX (null: missing)
    const char* post_prefix;
    const char* header_number;
    const char* expect_number;
    const char* expect_inv;
    const char* expect_crn;
};

class InvoiceNumbering : public ::testing::Test {
protected:
    void SetUp() override { engine_company(); }
};

TEST_F(InvoiceNumbering, SeriesFormatsWrapsAndSources) {
    const numbering_case cases[] = {
        {"shared series", "A1", '7', false, "0000124", nullptr, nullptr, nullptr, "", "OP/0000125", "0000125",
         "<missing>"},
        {"shared wrap", "A1", '7', false, "9999999", nullptr, nullptr, nullptr, "", "OP/0000001", "0000001",
         "<missing>"},
        {"zeros count", "A1", '7', false, "0000000", nullptr, nullptr, nullptr, "", "OP/0000001", "0000001",
         "<missing>"},
        {"credit on the invoice series", "CN000001", '7', false, "0000124", "INVOICE", nullptr, nullptr, "",
         "OP/0000125", "0000125", "INVOICE"},
        {"own credit series with prefix", "CNAB000123", '7', false, "000050", "000016", "Y", "YES", "",
         "AB/C000017", "000050", "000017"},
        {"own invoice series wraps", "A1", '7', false, "999999", "000016", nullptr, nullptr, "", "OP/I000001",
         "000001", "000016"},
        {"invoice prefix from the order", "XY0001", '7', false, "0000124", nullptr, "Y", "YES", "", "XY/0000125",
         "0000125", "<missing>"},
        {"prefix set but not from the order", "XY0001", '7', false, "0000124", nullptr, "Y", "NO", "",
         "OP/0000125", "0000125", "<missing>"},
        {"blank series", "A1", '7', false, "", nullptr, nullptr, nullptr, "", "A1", "", "<missing>"},
        {"text series", "A1", '7', false, "ORDER", nullptr, nullptr, nullptr, "", "A1", "ORDER", "<missing>"},
        {"instant reprint", "A1", '8', true, "0000124", nullptr, nullptr, nullptr, "OP/0000042", "OP/0000042",
         "0000124", "<missing>"},
        {"instant awaiting", "A1", '7', true, "0000124", nullptr, nullptr, nullptr, "", "OP/0000125", "0000125",
         "<missing>"},
    };
    for (const numbering_case& c : cases) {
        set_key("OPLASTINV", c.last_inv);
        set_key("OPLASTCRN", c.last_crn);
        set_key("OPPREFIX", c.prefix);
        set_key("OPPSTPREFX", c.post_prefix);
        const child_result r = in_process([&] {
            invoice_run_context ctx;
            ctx.sysdir_table = sysdir_handle(1, 1);
            std::snprintf(ctx.order_no, sizeof ctx.order_no, "%-10s", c.order);
            ctx.is_credit_note = std::strncmp(c.order, "CN", 2) == 0 ? -1 : 0;
            ctx.instant_mode = c.instant ? -1 : 0;
            ctx.crn_own_series = c.last_crn != nullptr && std::string(c.last_crn) != "INVOICE" ? -1 : 0;
            ctx.order_header.status[0] = c.status;
            std::memcpy(ctx.order_header.reserved_354, c.header_number, std::strlen(c.header_number));
            EXPECT_EQ(invp_doc_number(ctx), INVP_NUMBERED) << c.name;
            EXPECT_EQ(std::string(rtrim(ctx.doc_number)), c.expect_number) << c.name;
        });
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        EXPECT_EQ(key_value("OPLASTINV"), c.expect_inv) << c.name;
        EXPECT_EQ(key_value("OPLASTCRN"), c.expect_crn) << c.name;
    }
}

// A series row another process holds is waited for, then the document is
// stopped with the key in the run log, the series untouched.
TEST_F(InvoiceNumbering, HeldSeriesRowStopsTheDocumentAfterTheWait) {
    set_key("OPLASTINV", "0000124");
    with_row_locked("sysdir.m", "OPLASTINV", [] {
        const child_result r = in_process(
            [] {
                invoice_run_context ctx;
                ctx.sysdir_table = sysdir_handle(1, 1);
                std::snprintf(ctx.order_no, sizeof ctx.order_no, "%-10s", "A1");
                ctx.order_header.status[0] = '7';
                EXPECT_EQ(invp_doc_number(ctx), INVP_NUMBER_STOP);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP system_key_locked (\"OPLASTINV\")"), std::string::npos) << r.transcript;
    });
    EXPECT_EQ(key_value("OPLASTINV"), "0000124");
}

// Another clerk's transaction that has written (and so holds the embedded
// store, one writer at a time) then asks for the series row this run holds
// while the run waits for the store to rewrite it: the run gives the row
// way, reads the series again after the other's commit and numbers the
// document after it, with no pop-up. Before, the run stopped the document
// with "series_write_failed" and the clerk's run was left half done.
TEST_F(InvoiceNumbering, ASeriesRowAnotherWriterAsksForIsGivenWayAndTakenAgain) {
    set_key("OPLASTINV", "0000124");
    set_key("OPLASTORD", "000001");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t other = fork();
    if (other == 0) {
        close(ready[0]);
        db_company_open("t1");
        const int h = dbi_open("sysdir.m", 1, 0, 1);
        sysdir_rec row{};
        char key[13] = "OPLASTORD";
        if (h < 0 || dbi_beginx() < 0 || dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) < 0) _exit(2);
        field_set(row.value, "000002");
        if (dbi_rewrt(h, &row, sizeof row, 0) < 0) _exit(3);
        if (write(ready[1], "y", 1) != 1) _exit(4);
        // The run has read its series by now and waits for the store.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto began = std::chrono::steady_clock::now();
        int got = LOCKED;
        while (got == LOCKED && std::chrono::steady_clock::now() - began < std::chrono::seconds(10)) {
            std::snprintf(key, sizeof key, "OPLASTINV");
            got = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row);
            if (got == LOCKED) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (got < 0) _exit(5);
        field_set(row.value, "0000500");
        if (dbi_rewrt(h, &row, sizeof row, 0) < 0 || dbi_commitx() < 0) _exit(6);
        dbi_unlock(h, 0);
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    db_company_open("t1");
    const child_result r = in_process(
        [] {
            invoice_run_context ctx;
            ctx.sysdir_table = sysdir_handle(1, 1);
            std::snprintf(ctx.order_no, sizeof ctx.order_no, "%-10s", "A1");
            ctx.order_header.status[0] = '7';
            ASSERT_EQ(dbi_beginx(), 0);
            EXPECT_EQ(invp_doc_number(ctx), INVP_NUMBERED);
            EXPECT_EQ(dbi_commitx(), 0);
            dbi_unlock(ctx.sysdir_table, 0);
            // On the server the two writes never wait for each other: the
            // other clerk waits for the run's row instead.
            db_backend backend = db_backend::native;
            if (db_backend_default(backend) && backend == db_backend::postgres) return;
            EXPECT_STREQ(ctx.doc_number, "OP/0000501");
        },
        "ENTER\n");
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
}

// A reference range that gives no number stops the document: the pop-up
// "ref_no_error", a run-log line, and the series row untouched.
TEST_F(InvoiceNumbering, RangeThatGivesNothingStopsTheDocument) {
    install_projects({"DA0687"});
    set_key("OPLASTINV", "0000124");
    const child_result r = in_process(
        [] {
            invoice_run_context ctx;
            ctx.sysdir_table = sysdir_handle(1, 1);
            std::snprintf(ctx.order_no, sizeof ctx.order_no, "%-10s", "A1");
            ctx.order_header.status[0] = '7';
            field_set(ctx.inv_range_code, "NORANGE");
            field_set(ctx.refno_date, "15/01/24");
            EXPECT_EQ(invp_doc_number(ctx), INVP_NUMBER_STOP);
        },
        "ENTER\nENTER\n");
    install_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP ref_no_error"), std::string::npos) << r.transcript;
    EXPECT_EQ(key_value("OPLASTINV"), "0000124");
}

// ---------------------------------------------------------------- selection

class OrderSelection : public ::testing::Test {
protected:
    void SetUp() override { engine_company(); }
};

TEST_F(OrderSelection, HeaderTestAgainstTheSelection) {
    invoice_selection s{};
    s.back_to_back[0] = 'B';
    field_set(s.order_from, "B");
    field_set(s.order_to, "D");
    invsel_fill_high(s);
    auto order = [](const char* number, char status = '7', char hold = ' ', char b2b = 'N',
                    const char* despatched = "10/01/24", const char* statement = "C1") {
        ophead_row h = header(number, "C1");
        h.status[0] = status;
        h.hold[0] = hold;
        h.back_to_back[0] = b2b;
        std::snprintf(h.date_despatched, sizeof h.date_despatched, "%s", despatched);
        std::snprintf(h.statement_account, sizeof h.statement_account, "%s", statement);
        return h;
    };
    const long cutoff = datchk("15/01/24");
    struct row {
        const char* name;
        ophead_row h;
        char b2b_choice;
        char letter;
        long cutoff;
        int expect;
    };
    const row rows[] = {
        {"awaiting", order("C"), 'B', ' ', cutoff, -1},
        {"to bound included", order("D"), 'B', ' ', cutoff, -1},
        {"above the to bound", order("DA"), 'B', ' ', cutoff, 0},
        {"held", order("C", '7', 'H'), 'B', ' ', cutoff, 0},
        {"invoiced", order("C", '8'), 'B', ' ', cutoff, 0},
        {"despatched after the cut-off", order("C", '7', ' ', 'N', "16/01/24"), 'B', ' ', cutoff, 0},
        {"no cut-off", order("C", '7', ' ', 'N', "16/01/24"), 'B', ' ', 0, -1},
        {"back-to-back N", order("C", '7', ' ', 'Y'), 'N', ' ', cutoff, 0},
        {"back-to-back Y takes C", order("C", '7', ' ', 'C'), 'Y', ' ', cutoff, -1},
        {"another company", order("C", '7', ' ', 'N', "10/01/24", "B1"), 'B', 'A', cutoff, 0},
        {"the run's company", order("C", '7', ' ', 'N', "10/01/24", "A1"), 'B', 'A', cutoff, -1},
    };
    for (const row& r : rows) {
        s.back_to_back[0] = r.b2b_choice;
        EXPECT_EQ(opinv_order_selected(r.h, s, r.letter, r.cutoff), r.expect) << r.name;
    }
}

// The scan adds the selected orders between the bounds, passes the held
// ones and those of another run option, and counts the kinds; an order
// number with a quote selects exactly its order.
TEST_F(OrderSelection, ScanFillsThePrintList) {
    add_order("A1");
    add_order("A2", '7', 1, false, "C1", 'H');
    add_order("CN1");
    add_order("CR1");
    add_order("O'1");
    add_order("Z9");
    invoice_selection s{};
    s.sequence[0] = 'O';
    s.back_to_back[0] = 'B';
    field_set(s.order_to, "O'1");
    for (int k = 0; k < 3; ++k) invsel_set_sort_key(s, k, -1);
    invsel_fill_high(s);
    const int hh = dbi_open("op/ophead.m", 1, 0, 1);
    dsplst_add("", -1, 'o', DSPLST_CLEAR, 0, 0, 0);
    int invoices = 0, credits = 0;
    EXPECT_EQ(invp_select_orders(hh, "", ' ', s, "", &invoices, &credits), 3);
    EXPECT_EQ(invoices, 2);
    EXPECT_EQ(credits, 1);
    std::vector<std::string> orders;
    for (const char* k = dsplst_add("", -1, 'o', DSPLST_NEXT, 0, 0, 0); k && *k;
         k = dsplst_add("", -1, 'o', DSPLST_NEXT, 0, 0, 0))
        orders.emplace_back(rtrim(std::string_view(k).substr(DSPLST_ORDER_AT - 1, 10)));
    EXPECT_EQ(orders, (std::vector<std::string>{"A1", "CN1", "O'1"}));
    dsplst_add("", -1, 'o', DSPLST_CLEAR, 0, 0, 0);
    EXPECT_EQ(invp_select_orders(hh, "", ' ', s, "R", &invoices, &credits), 1) << "only CR1";
    dsplst_add("", -1, 'o', DSPLST_CLEAR, 0, 0, 0);
    dbi_close(hh, 0);
}

// With several companies only the orders of the run's company are taken.
TEST_F(OrderSelection, OnlyTheRunsCompany) {
    add_order("M1", '7', 1, false, "A100");
    add_order("M2", '7', 1, false, "B100");
    invoice_selection s{};
    s.sequence[0] = 'O';
    s.back_to_back[0] = 'B';
    invsel_fill_high(s);
    const int hh = dbi_open("op/ophead.m", 1, 0, 1);
    dsplst_add("", -1, 'o', DSPLST_CLEAR, 0, 0, 0);
    EXPECT_EQ(invp_select_orders(hh, "", 'B', s, "", nullptr, nullptr), 1);
    EXPECT_EQ(std::string(rtrim(std::string_view(dsplst_add("", -1, 'o', DSPLST_NEXT, 0, 0, 0)).substr(30, 10))),
              "M2");
    dsplst_add("", -1, 'o', DSPLST_CLEAR, 0, 0, 0);
    dbi_close(hh, 0);
}

// With the fixed-asset register an order is selected only when every asset
// template of its lines can be carried out: an unapproved one leaves its
// order for a later run, after its pop-up.
TEST_F(OrderSelection, AnOrderWhoseTemplatesFailIsLeftOut) {
    install_projects({"DA0476"});
    set_key("FA_INSTAL", "YES");
    for (const char* t : {"fa/fatemp.m", "fa/fatempa.m", "op/opdettp.m", "op/opdetfa.m"}) clear_table(t);
    add_order("FA1");
    add_order("FA2");
    const auto with_template = [](const char* order, const char* code, const char* approved) {
        fatemp_row t{};
        fatemp_x x{};
        field_set(t.template_code, code);
        field_set(t.status, "0");
        field_set(x.fat_approved, approved);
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
    };
    with_template("FA1", "T00001", "A");
    with_template("FA2", "T00002", "N");
    const child_result r = in_process([] {
        invoice_selection s{};
        s.sequence[0] = 'O';
        s.back_to_back[0] = 'B';
        field_set(s.order_from, "FA");
        for (int k = 0; k < 3; ++k) invsel_set_sort_key(s, k, -1);
        invsel_fill_high(s);
        const int hh = dbi_open("op/ophead.m", 1, 0, 1);
        dsplst_add("", -1, 'o', DSPLST_CLEAR, 0, 0, 0);
        EXPECT_EQ(invp_select_orders(hh, "", ' ', s, "", nullptr, nullptr), 1);
        const char* k = dsplst_add("", -1, 'o', DSPLST_NEXT, 0, 0, 0);
        EXPECT_EQ(std::string(rtrim(std::string_view(k ? k : "").substr(DSPLST_ORDER_AT - 1, 10))), "FA1");
        dbi_close(hh, 0);
    }, "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP temp_not_approved_op (\"FA2\", \"T00002\")"), std::string::npos) << r.transcript;
    set_key("FA_INSTAL", nullptr);
    install_projects({});
}

// ---------------------------------------------------------------- batch numbers and sequence

class InvoiceRunProgram : public ::testing::Test {
protected:
    void SetUp() override {
        engine_company();
        set_key("SLLASTINV", "0012");
        set_key("OPEFFDATE", "BLANK");
    }
};

TEST_F(InvoiceRunProgram, NextBatchPassesUsedBatchesAndWraps) {
    add_invoice("SI0013");
    add_invoice("SI0014");
    const int sl = dbi_open("sl/slinv.m", 0, 0, 0);
    char batch[8] = {};
    EXPECT_EQ(opinv_next_batch(sl, batch), 0);
    EXPECT_STREQ(batch, "0015");
    EXPECT_EQ(key_value("SLLASTINV"), "0015");
    set_key("SLLASTINV", "9999");
    EXPECT_EQ(opinv_next_batch(sl, batch), 0);
    EXPECT_STREQ(batch, "0001");
    dbi_close(sl, 0);
    sysdir_handle(2, 0);  // the children of the later tests open their own
}

TEST_F(InvoiceRunProgram, NextBatchFailures) {
    const int sl = dbi_open("sl/slinv.m", 0, 0, 0);
    char batch[8] = {};
    set_key("SLLASTINV", nullptr);
    child_result r = in_process([&] { EXPECT_EQ(opinv_next_batch(sl, batch), -1); }, "ENTER\n");
    EXPECT_NE(r.transcript.find("POPUP system_key_invalid (\"SLLASTINV\")"), std::string::npos) << r.transcript;
    set_key("SLLASTINV", "0012");
    with_row_locked("sysdir.m", "SLLASTINV", [&] {
        const child_result held = in_process(
            [&] {
                const int h = dbi_open("sl/slinv.m", 0, 0, 0);
                EXPECT_EQ(opinv_next_batch(h, batch), -1);
            },
            "ENTER\n");
        EXPECT_NE(held.transcript.find("POPUP system_key_locked (\"SLLASTINV\")"), std::string::npos)
            << held.transcript;
    });
    dbi_close(sl, 0);
    EXPECT_EQ(key_value("SLLASTINV"), "0012");
}

TEST_F(InvoiceRunProgram, AnalysisSortKeys) {
    struct row {
        int places[3];
        int result;
        int32_t keys[3];
    };
    const row rows[] = {
        {{1, 0, 2}, 0, {0, 2, -1}},  {{2, 0, 0}, -1, {}}, {{0, 0, 0}, 0, {-1, -1, -1}},
        {{3, 1, 2}, 0, {1, 2, 0}},   {{1, 1, 0}, -1, {}}, {{4, 0, 0}, -1, {}},
        {{1, 0, 3}, -1, {}},
    };
    for (const row& r : rows) {
        int32_t keys[3] = {9, 9, 9};
        EXPECT_EQ(opinv_sort_keys(r.places, keys), r.result) << r.places[0] << r.places[1] << r.places[2];
        if (r.result == 0) {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(keys[k], r.keys[k]);
        }
    }
}

// ---------------------------------------------------------------- the program under the script

// What the engine double saw.
struct engine_call {
    std::string args[8];
    invoice_selection selection{};
    bool had_file = false;
};
engine_call& last_call() {
    static engine_call call;
    return call;
}
// Whether the engine double invoices: an slinv.m row under the batch.
bool& engine_invoices() {
    static bool invoices = false;
    return invoices;
}
int engine_double(const char* batch, const char* document_date, const char* mode, const char* selection,
                  double rate, int handle, const char* option, const char* vpn) {
    if (engine_invoices()) add_invoice(batch);
    engine_call& c = last_call();
    c.args[0] = batch;
    c.args[1] = document_date;
    c.args[2] = mode;
    c.args[3] = selection;
    c.args[4] = std::to_string(rate);
    c.args[5] = std::to_string(handle);
    c.args[6] = option;
    c.args[7] = vpn;
    FILE* f = std::fopen(selection, "rb");
    c.had_file = f && std::fread(&c.selection, 1, sizeof c.selection, f) == sizeof c.selection;
    if (f) std::fclose(f);
    std::remove(selection);
    return 0;
}

// Runs the program in a child with the script (the run lock is given back
// as the program ends); the child checks the call.
child_result run_program(const std::string& script, const char* parameter,
                         const std::function<void(const engine_call&)>& check, bool invoices = true) {
    return in_child(
        [&] {
            setenv("VESTRA_TODAY", "20240115", 1);
            opinv_set_engine(engine_double);
            engine_invoices() = invoices;
            last_call() = engine_call{};
            EXPECT_EQ(opinv_run(parameter), 0);
            check(last_call());
        },
        script);
}

// All ranges blank, the batch taken from SLLASTINV: the engine gets the
// batch, the dates, the selection file, rate 0, no handle, the option; the
// selection record carries high characters in every blank upper bound.
TEST_F(InvoiceRunProgram, SelectionReachesTheEngine) {
    const child_result r = run_program("F9\n", "RUNOPT", [](const engine_call& c) {
        EXPECT_EQ(c.args[0], "SI0013");
        EXPECT_EQ(c.args[1], "15/01/24");
        EXPECT_EQ(c.args[2], "15/01/24");
        EXPECT_NE(c.args[3].find("op"), std::string::npos);
        EXPECT_EQ(c.args[4], std::to_string(0.0));
        EXPECT_EQ(c.args[5], "-1");
        EXPECT_EQ(c.args[6], "RUNOPT");
        EXPECT_EQ(c.args[7], "");
        ASSERT_TRUE(c.had_file);
        const std::string high8(8, HighChar()), high10(10, HighChar()), high6(6, HighChar());
        const auto* raw = reinterpret_cast<const unsigned char*>(&c.selection);
        EXPECT_EQ(raw[0], 0);
        EXPECT_EQ(std::string(c.selection.customer_to, 8), high8);
        EXPECT_EQ(raw[18], 0);
        EXPECT_EQ(std::string(c.selection.order_to, 10), high10);
        EXPECT_EQ(std::string(c.selection.territory_to, 6), high6);
        EXPECT_EQ(std::string(c.selection.class_to, 6), high6);
        EXPECT_EQ(std::string(c.selection.region_to, 6), high6);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(std::string(c.selection.tranco_to[i], 10), high10);
        EXPECT_EQ(raw[160], 'O');
        EXPECT_EQ(raw[174], 'B');
        for (int k = 0; k < 3; ++k) EXPECT_EQ(invsel_sort_key(c.selection, k), -1);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("HEADER \"Invoice run\" \"Z9/1.55\""), std::string::npos) << r.transcript;
    EXPECT_EQ(key_value("SLLASTINV"), "0013");
    EXPECT_EQ(key_value("OPINVLOCK"), "") << "the lock is given back at the end";
}

// A run that is left, declined or finds nothing to invoice uses up no
// batch number: SLLASTINV stays, and the next run that invoices takes the
// number shown before and keeps it.
TEST_F(InvoiceRunProgram, OnlyARunThatInvoicesUsesUpItsBatchNumber) {
    add_order("P1");
    struct row {
        const char* what;
        const char* keys;
        bool invoices;
        const char* engine_batch;  // "" when the engine is not called
    };
    const row cases[] = {
        {"nothing to invoice", "F9\n", false, "SI0013"},
        {"left after the number was shown", "", false, ""},
        {"prescan declined", "TAB\nTAB\nTAB\n=Y\nF9\nF1\n", false, ""},
    };
    // The sequence is the sixteenth field of the form: a wrong one is
    // refused after the number was shown, and the clerk leaves.
    std::string wrong_sequence;
    for (int i = 0; i < 15; ++i) wrong_sequence += "TAB\n";
    wrong_sequence += "=X\nF9\nENTER\nF1\n";
    for (const row& c : cases) {
        const child_result r = run_program(
            *c.keys ? c.keys : wrong_sequence, "", [&](const engine_call& call) { EXPECT_EQ(call.args[0], c.engine_batch) << c.what; },
            c.invoices);
        ASSERT_EQ(r.status, 0) << c.what << r.transcript;
        EXPECT_NE(r.transcript.find("batch = \"0013\""), std::string::npos) << c.what << r.transcript;
        EXPECT_EQ(key_value("SLLASTINV"), "0012") << c.what;
    }
    const child_result r = run_program("F9\n", "", [](const engine_call& c) { EXPECT_EQ(c.args[0], "SI0013"); });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(key_value("SLLASTINV"), "0013") << "the run that invoiced used it up";
    const child_result typed = run_program("=0040\nF9\n", "", [](const engine_call& c) {
        EXPECT_EQ(c.args[0], "SI0040");
    });
    ASSERT_EQ(typed.status, 0) << typed.transcript;
    EXPECT_EQ(key_value("SLLASTINV"), "0013") << "a typed batch is not the series' number";
}

// A typed SI07 (or 0007) is shown as 0007 and run as SI0007; "NO_VPN"
// hands an empty option and "NO_VPN"; the analysis sequence 1, blank, 2
// gives the sort keys 0, 2, -1.
TEST_F(InvoiceRunProgram, TypedBatchNoVpnAndAnalysisSequence) {
    const std::string keys = "=SI07\nF9\n";
    child_result r = run_program(keys, "NO_VPN", [](const engine_call& c) {
        EXPECT_EQ(c.args[0], "SI0007");
        EXPECT_EQ(c.args[6], "");
        EXPECT_EQ(c.args[7], "NO_VPN");
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("batch = \"0007\""), std::string::npos) << r.transcript;

    // The sequence field: batch, two dates, prescan, the effective date,
    // ten range fields, the sequence: typed 'A', then the sequence screen.
    std::string seq = "=0020\n";
    for (int i = 0; i < 15; ++i) seq += "TAB\n";
    seq += "=A\nF9\n"            // sequence A, accept
           "=2\nF9\n"            // index1 2: a gap
           "ENTER\n"             // the wrong_sequence pop-up
           "=1\nTAB\nTAB\n=2\nF9\n";  // 1, blank, 2
    r = run_program(seq, "", [](const engine_call& c) {
        EXPECT_EQ(c.args[0], "SI0020");
        EXPECT_EQ(c.selection.sequence[0], 'A');
        EXPECT_EQ(invsel_sort_key(c.selection, 0), 0);
        EXPECT_EQ(invsel_sort_key(c.selection, 1), 2);
        EXPECT_EQ(invsel_sort_key(c.selection, 2), -1);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP wrong_sequence"), std::string::npos) << r.transcript;
}

// The batch field holds four characters, the ledger's batch is "SI" and
// them: a typed "SI" is taken off, fewer digits are filled with zeros, and
// anything else is refused with the field read again (with several
// companies the company's letter may lead three digits).
TEST_F(InvoiceRunProgram, ATypedBatchIsFourDigitsAfterSI) {
    struct batch_case {
        const char* typed;
        const char* multi_company;
        const char* shown;      // the field after F9
        const char* refusal;    // the pop-up, "" none
        const char* run_as;     // the engine's batch
    };
    const batch_case cases[] = {
        {"15", "NO", "0015", "", "SI0015"},
        {"SI15", "NO", "0015", "", "SI0015"},
        {"0042", "NO", "0042", "", "SI0042"},
        {"C002", "NO", "", "POPUP invalid_batch (\"C002\")", "SI0031"},
        {"SI", "NO", "", "POPUP invalid_batch (\"SI\")", "SI0031"},
        {"12A4", "YES", "", "POPUP invalid_batch_mc (\"12A4\")", "SI0031"},
        {"c002", "YES", "C002", "", "SIC002"},
    };
    for (const batch_case& c : cases) {
        SCOPED_TRACE(c.typed);
        set_key("SLMULTCOMP", c.multi_company);
        // A refused batch is typed again as 31.
        const std::string keys = std::string("=") + c.typed + "\nF9\n" + (*c.refusal ? "ENTER\n=31\nF9\n" : "");
        const std::string run_as = c.run_as;
        const child_result r = run_program(keys, "", [&](const engine_call& call) { EXPECT_EQ(call.args[0], run_as); },
                                           false);
        ASSERT_EQ(r.status, 0) << r.transcript;
        if (*c.refusal) {
            EXPECT_NE(r.transcript.find(c.refusal), std::string::npos) << r.transcript;
        } else {
            EXPECT_EQ(r.transcript.find("POPUP invalid_batch"), std::string::npos) << r.transcript;
        }
        if (*c.shown) {
            EXPECT_NE(r.transcript.find(std::string("batch = \"") + c.shown + "\""), std::string::npos) << r.transcript;
        }
        EXPECT_EQ(r.transcript.find("batch = \"" + run_as + "\""), std::string::npos) << r.transcript;
    }
    set_key("SLMULTCOMP", "NO");
}

// A batch already used is refused and the form read again from the batch.
TEST_F(InvoiceRunProgram, ExistingBatchIsRefused) {
    add_invoice("SI0007");
    const child_result r = run_program("=0007\nF9\nENTER\n=0008\nF9\n", "", [](const engine_call& c) {
        EXPECT_EQ(c.args[0], "SI0008");
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP batch_exists (\"SI0007\")"), std::string::npos) << r.transcript;
}

// F1 leaves without a run; the selection work file is gone.
TEST_F(InvoiceRunProgram, F1LeavesWithoutARun) {
    const child_result r = run_program("F1\n", "", [](const engine_call& c) { EXPECT_EQ(c.args[0], ""); });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(key_value("OPINVLOCK"), "");
}

// A second run while one holds the invoicing lock is refused with
// "inv_key_locked1".
TEST_F(InvoiceRunProgram, SecondRunIsRefusedWhileOneHoldsTheLock) {
    with_child_holding("t1", [] { return invlock_set(sysdir_handle(1, 1), &syrec, INVLOCK_EXCLUSIVE) == 0; },
                       [] {
                           const child_result r = in_process(
                               [] {
                                   opinv_set_engine(engine_double);
                                   EXPECT_EQ(opinv_run(""), 1);
                               },
                               "ENTER\nENTER\n");
                           EXPECT_NE(r.transcript.find("POPUP inv_key_locked1"), std::string::npos) << r.transcript;
                       },
                       "take the invoicing lock");
}

// The prescan declined: no engine call; the run log still has its start
// and end.
TEST_F(InvoiceRunProgram, DeclinedPrescanRunsNothing) {
    add_order("P1");
    set_key("VXLOGGING", "YES");
    set_key("VXLOGDD", "elog");
    fs::create_directories(env->root() / "t1" / "elog");
    const child_result r = run_program("TAB\nTAB\nTAB\n=Y\nF9\nF1\n", "", [](const engine_call& c) {
        EXPECT_EQ(c.args[0], "") << "no engine call";
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPLIST"), std::string::npos) << r.transcript;
    std::string log;
    for (const auto& e : fs::directory_iterator(env->root() / "t1" / "elog")) log += slurp(e.path());
    EXPECT_NE(log.find("START of Invoicing"), std::string::npos);
    EXPECT_NE(log.find("END of Invoicing"), std::string::npos);
    set_key("VXLOGGING", nullptr);
}

// Without OPEFFDATE "BLANK" an empty effective date takes the invoice
// date: inside the calendar its period and four-digit year are shown and
// passed on; outside it the clerk is told so and the form is read again
// from the invoice date, never shown with a year made up from nothing.
TEST_F(InvoiceRunProgram, EffectiveDateShowsItsCalendarPeriod) {
    set_key("OPEFFDATE", nullptr);
    // Today (15/01/24) lies before the calendar's periods 03 and 04 of 2024.
    const std::string script = "F9\n"               // effective date 15/01/24: outside
                               "ENTER\n"            // post_period_error
                               "=10/03/24\nTAB\nTAB\n=10/03/24\nF9\n";
    const child_result r = run_program(script, "", [](const engine_call& c) {
        EXPECT_EQ(c.args[0], "SI0013");
        EXPECT_EQ(c.args[2], "10/03/24");
        EXPECT_EQ(std::string(rtrim(invp_context().effective_date)), "10/03/24");
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP post_period_error"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("effective_date = \"15/01/24\""), std::string::npos)
        << "the invoice date taken is shown" << r.transcript;
    EXPECT_EQ(r.transcript.find("\"2000\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("period = \"03\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("year = \"2024\""), std::string::npos) << r.transcript;
}

}  // namespace
