// The Intrastat records of the invoice run: the statistics table opened
// at the start of a run, and one record per invoiced line that crosses a
// member-state border.
#include <cstring>
#include <string>

#include "common/tax/ec_trade/ec_intrastat.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_run/invoice_run_context.h"

namespace {

constexpr int FILE_ISSTAT = 42;
constexpr int FILE_ISSTATU = 1193;

}  // namespace

int invp_intrastat_open(invoice_run_context& ctx) {
    const int saved = errcode;
    ctx.intrastat_handle = FileOpen(using_isuk2001() ? FILE_ISSTATU : FILE_ISSTAT, 2);
    errcode = saved;
    return ctx.intrastat_handle >= 0 ? 0 : -1;
}

void invp_intrastat_record(invoice_run_context& ctx, double quantity, double value) {
    const opdet_row& line = ctx.order_line;
    // A service line has no warehouse of its own for the statistics.
    const std::string warehouse = line.line_type[0] == 'P' ? std::string(field_text(line.warehouse)) : std::string();
    const std::string product(field_text(line.product));
    const std::string key(field_text(line.line_key));
    const std::string account(field_text(ctx.order_header.customer));
    const double weight = line.unit_weight;
    if (ec_stats_record_write("OP", quantity, warehouse.c_str(), product.c_str(), key.c_str(), "", 'D', ctx.doc_number,
                              ctx.doc_date, ctx.doc_decimals, ctx.local_decimals, value, ctx.doc_rate_factor,
                              ctx.doc_currency, account.c_str(), ' ', weight, 0, ctx.invoice_date) == 0 &&
        errcode < 0)
        ++ctx.error_count;
}
