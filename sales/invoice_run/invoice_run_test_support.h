// Test support of the invoice run: orders of the temporary company, the
// engine's keys, and doubles of the document units that the order loop
// calls.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/print/print.h"
#include "records/access/record_access.h"
#include "sales/document_print/print_list.h"
#include "sales/document_print/document_print_test_support.h"
#include "sales/invoice_run/invoice_engine.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/invoice_run/invoice_selection.h"
#include "tables/calendar.h"
#include "tables/invoice_run.h"
#include "tables/sales_invoices.h"
#include "tables/sales_orders.h"

namespace invoice_run_test {

using namespace document_print_test;

// The invoice number stored on a header (offset 354).
inline std::string header_invoice(const ophead_row& h) {
    return std::string(rtrim(field_text(h.reserved_354, sizeof h.reserved_354)));
}

// An order awaiting invoicing ('7' unless given) with one goods line
// unless lines is 0; comment lines when comments is set.
inline void add_order(const char* order, char status = '7', int lines = 1, bool comments = false,
                      const char* customer = "C1", char hold = ' ', const char* despatched = "01/01/24") {
    ophead_row h = header(order, customer);
    h.status[0] = status;
    h.hold[0] = hold;
    h.back_to_back[0] = 'N';
    std::snprintf(h.statement_account, sizeof h.statement_account, "%s", customer);
    std::snprintf(h.date_despatched, sizeof h.date_despatched, "%s", despatched);
    h.net_total = 100;
    put_row("op/ophead.m", h);
    for (int i = 1; i <= lines; ++i) put_row("op/opdet.m", line(order, i, comments ? 'C' : ' ', 10, 1));
}

inline ophead_row read_order(const char* order) {
    ophead_row h{};
    const dbi_handle hh(dbi_open("op/ophead.m", 0, 0, 0));
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", order);
    dbi_read(hh.get(), DBI_EQUAL, key, 1, 0, &h, sizeof h);
    return h;
}

inline int row_count(const char* path) {
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    int n = 0;
    char row[2048];
    for (int s = dbi_read(h.get(), DBI_FIRST, nullptr, 1, 0, row, sizeof row); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, nullptr, 1, 0, row, sizeof row))
        ++n;
    return n;
}

// The financial calendar "FIN" with periods 03 and 04 of 2024: the
// sales-ledger period 03/24 ends on 31/03/24.
inline void engine_calendar() {
    clear_table("ce/cecaldr.m");
    set_key("FINPERCAL", "FIN");
    const char* periods[][2] = {{"03", "20240301"}, {"04", "20240401"}};
    for (const auto& p : periods) {
        cecaldr_row r{};
        field_pad(r.calendar, sizeof r.calendar, "FIN");
        field_pad(r.year, sizeof r.year, "2024");
        field_pad(r.period, sizeof r.period, p[0]);
        field_pad(r.calendar2, sizeof r.calendar2, "FIN");
        field_pad(r.start_date, sizeof r.start_date, p[1]);
        put_row("ce/cecaldr.m", r);
    }
}

// The keys the engine needs to start, and a clean company.
inline void engine_company() {
    engine_calendar();
    for (const char* t : {"op/ophead.m", "op/opdet.m", "sl/slinv.m", "sl/slbataud.m", "sl/slcust.m", "op/opaud.m",
                          "op/opaudd.m"})
        clear_table(t);
    for (const char* k : {"NL_INSTAL", "ST_INSTAL", "SO_INSTAL", "IS_INSTAL", "OPLASTCRN", "OPPREFIX", "OPPSTPREFX",
                          "SLMULTCOMP", "OPCONINV", "OPDISCVAT", "OPSLPOST", "PR_INSTAL", "OPNLANAL", "OPINVLOCK",
                          "OPSHIPINV", "OPCOS"})
        set_key(k, nullptr);
    set_key("OPNLGDS", "4000");
    set_key("OPNLSALES", "4100");
    set_key("OPNLDISC", "4200");
    set_key("OPLASTINV", "0000124");
    set_key("OPIBATCH", "SI0100");
    set_key("LOCALDEC", "2");
    set_key("SLPERIOD", "03");
    set_key("SLYEAR", "24");
    std::error_code ec;
    std::filesystem::remove_all(temp_company()->root() / "t1" / "spool", ec);
}

// Writes a selection work file admitting every order and answers its path.
inline std::string selection_file(char back_to_back = 'B', const char* order_from = "", const char* order_to = "",
                                  char consolidate = ' ') {
    invoice_selection s{};
    s.consolidate[0] = consolidate;
    field_set(s.order_from, order_from);
    field_set(s.order_to, order_to);
    s.sequence[0] = 'O';
    s.back_to_back[0] = back_to_back;
    for (int k = 0; k < 3; ++k) invsel_set_sort_key(s, k, -1);
    invsel_fill_high(s);
    static int n = 0;
    const std::string path =
        (temp_company()->root() / ("selection-" + std::to_string(getpid()) + "-" + std::to_string(++n))).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(&s, 1, sizeof s, f);
    std::fclose(f);
    return path;
}

// ---------------------------------------------------------------- doubles of the units

// What the doubles saw, per process.
struct unit_log {
    std::string calls;  // the orders the body was printed for
};
inline unit_log& seen() {
    static unit_log log;
    return log;
}

// The spool choice: one spool per kind of the normal stream, opened on the
// first document of its kind; counts the document.
inline int spool_double(invoice_run_context& ctx) {
    const int kind = ctx.is_credit_note ? 1 : 0;
    int& spool = ctx.stream_spools[INVP_STREAM_NORMAL][kind];
    if (spool <= 0) spool = spoolopn(13, kind ? "credit_notes_file" : "invoices_file");
    ctx.stream = INVP_STREAM_NORMAL;
    ++ctx.doc_count[INVP_STREAM_NORMAL][kind];
    return 0;
}
// A spool choice that may open no further spool.
inline int spool_refused(invoice_run_context&) { return 1; }

// The body: prints the order on its spool and adds its net total as goods
// and 60% of it as cost.
inline int body_double(invoice_run_context& ctx) {
    const int kind = ctx.is_credit_note ? 1 : 0;
    seen().calls += std::string(rtrim(ctx.order_no)) + ";";
    useprint("sys_form", ctx.stream_spools[INVP_STREAM_NORMAL][kind]);
    printfld("tail", "print_message", std::string("DOC ") + ctx.doc_number);
    endprint("sys_form");
    ctx.total_goods[kind] += ctx.order_header.net_total;
    ctx.total_gross[kind] += ctx.order_header.net_total;
    ctx.total_cost[kind] += ctx.order_header.net_total * 0.6;
    return 0;
}

// The ledger write: one slinv.m row of the document in the batch, not
// posted yet.
inline int ledger_double(invoice_run_context& ctx) {
    slinv_row row{};
    std::snprintf(row.invoice_key, sizeof row.invoice_key, "%-6.6s%-8.8s%-10.10s/001", ctx.batch_ref, "C1",
                  ctx.doc_number);
    std::snprintf(row.order_no, sizeof row.order_no, "%.10s", ctx.order_no);
    field_set(row.posted, "n");
    const dbi_handle h(dbi_open("sl/slinv.m", 1, 0, 1));
    const int status = dbi_write(h.get(), &row, sizeof row, 0);
    if (status < 0) return status;
    ctx.slinv_written = -1;
    return 0;
}
// A ledger write whose second write fails after the first went through.
inline int ledger_failing(invoice_run_context& ctx) {
    ledger_double(ctx);
    errcode = DBI_ERROR;
    return DBI_ERROR;
}

inline void install_doubles(invoice_units& u) {
    u = invoice_units{};
    u.choose_spool = spool_double;
    u.document_body = body_double;
    u.ledger_write = ledger_double;
}

}  // namespace invoice_run_test
