// The document state of the invoice detail units, their run-log line and
// the units' entries in the engine's table.
#include "sales/invoice_details/invoice_details.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/screens/edition/edition_paths.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "sales/invoice_details/details_common.h"
#include "sales/invoice_run/invoice_run_context.h"

// Keeps one set of working lists per document and gives the detail units shared helpers for
// reading rows, finding tables and logging errors. The state hangs on the run context through a
// shared pointer; when the order or document number changes it is replaced, and this destructor
// frees its four lists. The path and logging helpers put errcode back, so a unit's own status
// survives them. The install function hands the units to the engine as table entries.
invp_details_state::~invp_details_state() {
    ll_destroy(&returned_stock);
    ll_destroy(&grid_lines);
    ll_destroy(&grid_members);
    ll_destroy(&grid_sizes);
}

bool invp_read_on(int handle, const char* key, int keyno, void* row, int length, bool first) {
    char buf[128] = {};
    std::snprintf(buf, sizeof buf, "%s", key ? key : "");
    // When the exact read misses, control falls to the next read: with rows A and C, starting at B
    // gives C. Later calls pass first as false and go on from the row read last on this handle.
    if (first && ARead(handle, DBI_EQUAL, buf, keyno, 0, row, length) >= 0) return true;
    return ARead(handle, DBI_NEXT, buf, keyno, 0, row, length) >= 0;
}

invp_details_state& invp_details(invoice_run_context& ctx) {
    // A new document starts with lists of its own.
    if (!ctx.details || std::strcmp(ctx.details->order, ctx.order_no) != 0 ||
        std::strcmp(ctx.details->document, ctx.doc_number) != 0) {
        // Replacing the pointer drops the old state, so a reference taken from an earlier call
        // must not be kept across a change of document.
        ctx.details = std::make_shared<invp_details_state>();
        std::memcpy(ctx.details->order, ctx.order_no, sizeof ctx.details->order);
        std::memcpy(ctx.details->document, ctx.doc_number, sizeof ctx.details->document);
    }
    return *ctx.details;
}

std::string invp_table_path(const std::string& ctx_dir, const char* dir_key, const char* name) {
    std::string dir = ctx_dir;
    if (dir.empty()) {
        const int kept = errcode;
        dir = syskey_value(dir_key);
        errcode = kept;
    }
    char path[256];
    edition_path(path, sizeof path, dir.c_str(), name);
    return path;
}

void invp_details_log_error(invoice_run_context& ctx, const std::string& text) {
    const int kept = errcode;
    gettime();
    sysopen();
    useprint("sys_form");
    printfld("err_line", "errmess", text, "failed_time", systime, "failed_date", sysdate);
    sysclose();
    ++ctx.error_count;
    errcode = kept;
}

namespace {

int print_line_details(invoice_run_context& ctx) { return invp_batch_details(ctx); }
int print_grid(invoice_run_context& ctx) { return invp_grid_print_sizes(ctx); }

}  // namespace

void invp_invoice_details_install(invoice_units& u) {
    u.print_line_details = print_line_details;
    u.print_grid = print_grid;
    u.tax_report_rows = invp_tax_report_detail;
    u.sales_analysis = invp_sales_analysis;
    u.grid_build = invp_grid_build;
    u.grid_next_line = invp_grid_next_line;
    u.grid_member = invp_grid_member;
    u.grid_release = invp_grid_release;
    u.tax_report_header = invp_tax_report_header;
}
