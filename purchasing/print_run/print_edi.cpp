// The EDI output of purchase orders: the day's header and detail files in
// the EDI directory, the decision whether an order goes out as EDI (and,
// for an order sent before, as an amendment or a cancellation), its rows
// and its totals.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen.h"
#include "purchasing/print_run/print_run_internal.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "tables/purchasing_print_run.h"
#include "tables/sales_despatch_print.h"

static_assert(sizeof(eoph_row) == 268);
static_assert(offsetof(eoph_row, total_value) == 250);
static_assert(offsetof(eoph_row, detail_rows) == 258);
static_assert(offsetof(eoph_row, kind) == 266);
static_assert(sizeof(eopd_row) == 144);
static_assert(offsetof(eopd_row, quantity) == 112);
static_assert(sizeof(eostat2_row) == 2000);

namespace {

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string directory_of(const char* key) {
    std::string dir(rtrim(syskey_get(key, "01") ? syskey_get(key, "01") : ""));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// The EDI error: a pop-up in a run, a sys_error line in the run log.
void edi_error(const poprint_run& run, const char* key, const std::string& what) {
    if (!run.instant) fpopmsg(key, what);
    poprint_log_error(fmsg(key, what));
}

// Reads the day header row of the order with lock, waiting while another
// process holds it; the read's status.
int read_header_row(poprint_run& run, eoph_row& row) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", run.header.order_no);
    return poprint_wait_row(
        [&] { return dbi_read(run.edi.header_table, DBI_EQUAL, key, 1, 1, &row, sizeof row); });
}

// Erases the order's rows of the day (a second print of the same day
// replaces them).
void erase_day_rows(poprint_run& run) {
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", run.header.order_no);
    eopd_row row{};
    dbi_read(run.edi.detail_table, DBI_EQUAL, key, 1, 0, nullptr, 0);
    for (;;) {
        const int status = poprint_wait_row(
            [&] { return dbi_read(run.edi.detail_table, DBI_NEXT, key, 1, 1, &row, sizeof row); });
        if (status < 0 || std::strncmp(row.line_key, run.header.order_no, 10) != 0) break;
        dbi_erase(run.edi.detail_table, 0);
    }
    dbi_unlock(run.edi.detail_table, 0);
}

// The EDI header of the order (step init_edi_header); false when it could
// not be written.
bool write_header(poprint_run& run) {
    const pohead_row& h = run.header;
    eoph_row old{};
    if (read_header_row(run, old) >= 0) {
        erase_day_rows(run);
        dbi_erase(run.edi.header_table, 0);
    }
    dbi_unlock(run.edi.header_table, 0);
    eoph_row row{};
    field_set(row.order_no, text_of(h.order_no, sizeof h.order_no));
    field_set(row.supplier_no, text_of(h.supplier_no, sizeof h.supplier_no));
    field_set(row.address_1, text_of(h.address_1, 34));
    field_set(row.address_2, text_of(h.address_2, 34));
    field_set(row.address_3, text_of(h.address_3, 34));
    field_set(row.address_4, text_of(h.address_4, 34));
    field_set(row.address_5, text_of(h.address_5, 34).substr(0, 10));
    field_set(row.order_date, text_of(h.order_date, 10));
    field_set(row.reference, text_of(h.reference, 22));
    field_set(row.required_date, text_of(h.required_date, 10));
    row.total_value = 0;
    row.detail_rows = 0;
    field_set(row.kind, h.status[0] != 'P' ? "N" : run.edi.answer == 5 ? "D" : "A");
    if (dbi_write(run.edi.header_table, &row, sizeof row, 0) >= 0) return true;
    edi_error(run, "err_write_edi_hd", text_of(h.order_no, 10));
    return false;
}

// The supplier's EDI partner flag of plsupp.m: false when the supplier is
// missing or takes paper orders ('N').
bool supplier_takes_edi(const char* supplier) {
    char path[512];
    buildpath(path, "PLFILESDD", "plsupp.m");
    dbi_handle suppliers(dbi_open(path, 0, 0, 0));
    if (!suppliers.ok()) return false;
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", supplier);
    char row[919] = {};
    if (dbi_read(suppliers.get(), DBI_EQUAL, key, 1, 0, row, sizeof row) < 0) return false;
    return row[650] != 'N';
}

}  // namespace

std::string poprint_edi_file_name(const char* prefix, const char* date) {
    const std::string d(date ? date : "");
    auto part = [&](size_t at) { return d.size() >= at + 2 ? d.substr(at, 2) : std::string(); };
    return std::string(prefix) + part(0) + part(3) + part(6) + ".";
}

void poprint_edi_open(poprint_run& run) {
    poprint_edi& e = run.edi;
    e.directory = directory_of("EOFILESDD");
    gettime();
    e.header_path = e.directory + poprint_edi_file_name("ph", sysdate);
    e.detail_path = e.directory + poprint_edi_file_name("pd", sysdate);
    // The header file held by another process is waited for like a row.
    const int status = poprint_wait_row([&] {
        e.header_table = dbi_genopen(e.header_path.c_str(), "po_edi_header", 1, 0, 1);
        return e.header_table == FLOCKED ? LOCKED : e.header_table;
    });
    if (status < 0) {
        e.header_table = -1;
        e.files_held = true;
        return;
    }
    e.detail_table = dbi_genopen(e.detail_path.c_str(), "po_edi_detail", 1, 0, 1);
    if (e.detail_table < 0) {
        poprint_edi_close(run);
        e.files_held = true;
    }
}

// The run's EDI files take the rows of every order it prints: open from
// poprint_edi_open to here.
void poprint_edi_close(poprint_run& run) {
    poprint_edi& e = run.edi;
    if (e.header_table >= 0) dbi_close(e.header_table, 0);
    if (e.detail_table >= 0) dbi_close(e.detail_table, 0);
    e.header_table = e.detail_table = -1;
}

bool poprint_edi_start(poprint_run& run) {
    poprint_edi& e = run.edi;
    const pohead_row& h = run.header;
    e.order_edi = supplier_takes_edi(h.supplier_no);
    char path[512];
    snprintf(path, sizeof path, "%seostat2.m", e.directory.c_str());
    dbi_handle partners(dbi_open(path, 0, 0, 0));
    if (!partners.ok()) {
        fpopmsg("unable_open_edi_maint_file_msg");
        return false;
    }
    char key[16];
    std::snprintf(key, sizeof key, "%-11.11s", h.supplier_no);
    eostat2_row partner{};
    const bool found = dbi_read(partners.get(), DBI_EQUAL, key, 1, 0, &partner, sizeof partner) >= 0;
    const bool amend = partner.po_amend_ok != 'N';
    const bool cancel = partner.po_cancel_ok != 'N';
    const bool before = h.status[0] == 'P';
    if (!found || (before && !amend && !cancel)) e.order_edi = false;
    if (!e.order_edi) return true;
    if (before) {
        const char* question = !amend ? "create_edi_cancel" : !cancel ? "create_edi_amend" : "create_edi_amdcan";
        if (!amend)
            allowkey({1, 5, 0});
        else if (!cancel)
            allowkey({1, 9, 0});
        else
            allowkey({1, 5, 9, 0});
        int answer = 0;
        do answer = poplist({fmsg(question)});
        while (answer != 1 && answer != 5 && answer != 9);
        allowkey({0});
        if (answer == 1) {
            e.order_edi = false;
            return true;
        }
        e.answer = answer;
    }
    if (e.header_table < 0 || e.detail_table < 0) {
        // The day files stayed held elsewhere: the order waits for the next run.
        printlog(fmsg("err_edi_hd", text_of(h.order_no, 10)));
        e.order_edi = false;
        return false;
    }
    if (!write_header(run)) {
        edi_error(run, "err_edi_hd", text_of(h.order_no, 10));
        e.order_edi = false;
        return false;
    }
    return true;
}

void poprint_edi_detail(poprint_run& run, const podet_row& line, bool comment) {
    poprint_edi& e = run.edi;
    eopd_row row{};
    std::snprintf(row.line_key, sizeof row.line_key, "%-*.14s", 18, line.order_no);
    field_set(row.warehouse, text_of(line.warehouse, sizeof line.warehouse));
    field_set(row.product, text_of(line.product, sizeof line.product));
    field_set(row.unit_code, text_of(line.unit_code, sizeof line.unit_code).substr(0, 6));
    field_set(row.long_description, text_of(line.long_description, sizeof line.long_description));
    field_set(row.date_required, text_of(line.date_required, sizeof line.date_required));
    if (!comment) {
        row.quantity = run.s.edi_trans ? line.tran_order_qty : line.qty_ordered;
        row.price = run.s.edi_trans ? line.tran_exp_fcost : line.foreign_exp_cost;
        row.price_2 = row.price;
    }
    if (dbi_write(e.detail_table, &row, sizeof row, 0) >= 0) {
        e.rows += 1;
        return;
    }
    edi_error(run, "err_write_edi_dt", std::string(line.order_no, 14));
}

void poprint_edi_finish(poprint_run& run) {
    poprint_edi& e = run.edi;
    eoph_row row{};
    if (read_header_row(run, row) < 0) return;
    row.total_value = e.total;
    row.detail_rows = e.rows;
    if (ARewrite(e.header_table, &row, sizeof row, 0) < 0)
        edi_error(run, "err_write_edi_hd", text_of(run.header.order_no, 10));
    dbi_unlock(e.header_table, 0);
}
