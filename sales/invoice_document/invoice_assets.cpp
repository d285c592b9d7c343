// The fixed assets of an invoiced order line: its asset templates are
// carried out inside the order's transaction and reported on the run's
// report "fai_creation", opened at the first such line of the run; the log
// lines go to the run log. The callers decide when a line makes its assets.
#include <cstdio>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "platform/base/messages.h"
#include "platform/db/dbi.h"
#include "platform/print/current_spool.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/fixed_assets.h"

void invp_assets_create(invoice_run_context& ctx) {
    // The report of the run: one spool, its headings once.
    static int report = -1;
    static int headings = 1;
    fa_context fa;
    fa_int_init(fa);
    const int kept = print_current_spool();
    if (report < 0 || print_use_spool(report) != 0) {
        std::string title;
        {
            const app_context_scope app("fa", "fa_integration", 10);
            title = fmsg("rprt_hdr_fa");
        }
        report = spoolopn(2, title);
        headings = 1;
    }
    print_use_spool(kept);
    fa_table_handles tables;
    fa_tables_open(tables, fa);
    dbi_handle templates;
    fa_template_open(templates.out(), 0, fa.fa_dir, 0);
    char line_key[16];
    std::snprintf(line_key, sizeof line_key, "%-14.14s", ctx.order_line.line_key);
    fatemp_row record{};
    sysopen();
    fa_create_from_invoice(SYSTEM_LOG, templates.get(), report, line_key, fa, &record, &headings);
    sysclose();
    fa_tables_close(tables);
}
