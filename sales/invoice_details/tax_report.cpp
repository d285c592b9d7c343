// The tax report rows of documents with legal papers: a detail row per
// invoiced line, a header row per document, each built once in a zeroed
// buffer and written once.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/excise/excise.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "sales/invoice_details/details_common.h"
#include "sales/invoice_details/invoice_details.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/sales_tax_report.h"

namespace {

// Fields of the legal-paper rows the tax report copies, by offset: some
// lie between the rows' named columns.
constexpr int HEAD_DOC_TYPE = 11, HEAD_DOC_LAYOUT = 22, HEAD_COMMENTS = 33, HEAD_TRANSIT = 64, HEAD_USE = 66,
              HEAD_DEL_STATE = 69, HEAD_IPI_TOTAL = 84, HEAD_ICMS_B = 106, HEAD_ICMS_ACCOUNT = 108,
              HEAD_ICMS_RATE = 142, HEAD_ICMS_DISC_RATE = 150, HEAD_FULL_POSTING = 298;
constexpr int LINE_NOMENCLATURE = 19, LINE_CODE1 = 59, LINE_CODE2 = 65, LINE_CODE3 = 67, LINE_ICMS_VALUE = 91,
              LINE_ICMS_DISCOUNT = 99, LINE_MEMO_WAREHOUSE = 115;


// The order's legal-paper header row (zeros when missing).
void order_legal(const invoice_run_context& ctx, char* row) {
    std::memset(row, 0, sizeof(opheadl_row));
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", ctx.order_header.order_number);
    const int kept = errcode;
    if (!lp_record_read(LP_READ_EQUAL, 0, key, 0, row, LP_ORDER_HEAD)) std::memset(row, 0, sizeof(opheadl_row));
    errcode = kept;
}

// The current line's legal-paper row (zeros when missing).
void line_legal(const invoice_run_context& ctx, char* row) {
    std::memset(row, 0, sizeof(opdetl_row));
    char key[16] = {};
    std::memcpy(key, ctx.order_line.line_key, 14);
    const int kept = errcode;
    if (!lp_record_read(LP_READ_EQUAL, 0, key, 0, row, LP_ORDER_LINE)) std::memset(row, 0, sizeof(opdetl_row));
    errcode = kept;
}

// Copies width bytes of a row field into the buffer at offset at.
void copy_raw(char* out, int at, const char* row, int from, int width) { std::memcpy(out + at, row + from, width); }

// Formats text into the buffer at offset at (NUL left out when it would
// pass the width).
void put_formatted(char* out, int at, int width, const char* format, const std::string& text) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, text.c_str());
    std::memcpy(out + at, buf, std::strlen(buf) < static_cast<size_t>(width) ? std::strlen(buf) : width);
}

bool instant_reprint(const invoice_run_context& ctx, const char* statuses) {
    return (ctx.instant_mode || ctx.reprinting) && std::strchr(statuses, ctx.order_header.status[0] ? ctx.order_header.status[0] : '-');
}

// Writes the row to the table in the common directory; 0 or the status.
int write_row(invoice_run_context& ctx, const char* table, const void* row, int length) {
    dbi_handle t;
    const std::string path = invp_table_path(ctx.common_dir, "CEFILESDD", table);
    int status = 0;
    if (AOpen(path.c_str(), nullptr, 0, t.out(), 1, 0) < 0 || !t.ok())
        status = errcode < 0 ? errcode : DBI_ERROR;
    else if (AWrite(t.get(), row, length, 0) < 0)
        status = errcode < 0 ? errcode : DBI_ERROR;
    if (status < 0)
        invp_details_log_error(ctx, fmsg("tax_report_not_written", table, std::string(rtrim(ctx.order_no)), status));
    return status;
}

// The prefix and reference of an Indian document's reporting rows.
constexpr const char* INDIA_PREFIX = "SINV";
std::string india_reference(const invoice_run_context& ctx) {
    return std::string(rtrim(field_text(ctx.order_header.order_number).substr(0, 10)));
}

// The reporting line of an Indian invoice line: lines that are valued and
// posted, i.e. neither comments nor bundles priced through their bundle,
// on a document that is not an invoiced order printed again. Its value and
// VAT join the document's reporting total.
int india_line(invoice_run_context& ctx) {
    const opdet_row& l = ctx.order_line;
    const char status = ctx.order_header.status[0];
    if (instant_reprint(ctx, "8C") || status == '8') return 0;
    if (l.line_type[0] == 'C' || l.line_type[0] == 'b' || l.bundle_link[0] == 'B') return 0;
    const std::string reference = india_reference(ctx);
    if (taxrep_line(INDIA_PREFIX, reference.c_str(), &l, &ctx.order_line_x, "", "", ctx.doc_rate_factor,
                    ctx.local_decimals)) {
        ctx.tax_report_total += l.net_value + l.vat_amount;
        return 0;
    }
    const int status_code = errcode < 0 ? errcode : DBI_ERROR;
    invp_details_log_error(ctx, fmsg("tax_report_not_written", "cetaxrpd.m", reference, status_code));
    return status_code;
}

// The reporting header of an Indian document with its total, which then
// starts again from 0.
int india_header(invoice_run_context& ctx) {
    if (instant_reprint(ctx, "8C")) return 0;
    const ophead_row& h = ctx.order_header;
    const std::string reference = india_reference(ctx);
    const std::string customer(rtrim(field_text(h.customer))), account(rtrim(field_text(h.invoice_account)));
    const double total = ctx.tax_report_total;
    ctx.tax_report_total = 0;
    if (taxrep_row(total, INDIA_PREFIX, reference.c_str(), customer.c_str(), account.c_str())) return 0;
    const int status_code = errcode < 0 ? errcode : DBI_ERROR;
    invp_details_log_error(ctx, fmsg("tax_report_not_written", "cetaxrph.m", reference, status_code));
    return status_code;
}

}  // namespace

int invp_tax_report_detail(invoice_run_context& ctx) {
    if (using_legal_paper_india()) return india_line(ctx);
    if (!using_legal_paper_doc() || instant_reprint(ctx, "C")) return 0;
    const ophead_row& h = ctx.order_header;
    const opdet_row& l = ctx.order_line;
    char head[sizeof(opheadl_row)], line[sizeof(opdetl_row)];
    order_legal(ctx, head);
    line_legal(ctx, line);

    char row[sizeof(cerepdl_row)] = {};
    row[0] = 'S';
    put_formatted(row, 1, 8, "%-8.8s", std::string(field_text(h.customer)));
    put_formatted(row, 9, 10, "%-10.10s", std::string(field_text(h.order_number)));
    put_formatted(row, 19, 2, "%-2.2s", std::string(field_text(h.invoice_date)));
    put_formatted(row, 21, 1, "%-1.1s", std::string(head + HEAD_TRANSIT, 1));
    copy_raw(row, 22, head, HEAD_USE, 3);
    std::memset(row + 25, ' ', 10);
    row[35] = head[HEAD_TRANSIT];
    put_formatted(row, 36, 2, "%-2.2s", std::string(field_text(head + HEAD_USE, 3)));
    copy_raw(row, 38, line, LINE_CODE1, 2);
    std::memset(row + 40, ' ', 10);
    row[50] = head[HEAD_TRANSIT];
    put_formatted(row, 51, 2, "%-2.2s", std::string(field_text(head + HEAD_USE, 3)));
    copy_raw(row, 53, line, LINE_CODE2, 2);
    copy_raw(row, 55, line, LINE_NOMENCLATURE, 36);
    const std::string date(field_text(h.invoice_date));
    if (rtrim(date).empty()) {
        std::memset(row + 91, ' ', 8);
    } else if (ctx.tax_report_flag) {
        const long day = datchk(date);
        ctx.tax_report_day = day;
        char text[16];
        std::snprintf(text, sizeof text, "%08ld", day);
        std::memcpy(row + 91, text, 8);
    } else {
        // "DD/MM/YY" becomes "YY/MM/DD".
        char text[16];
        std::snprintf(text, sizeof text, "%2.2s/%2.2s/%2.2s", date.size() > 6 ? date.c_str() + 6 : "",
                      date.size() > 3 ? date.c_str() + 3 : "", date.c_str());
        std::memcpy(row + 91, text, 8);
    }
    row[99] = '\0';
    row_put_double(row, 100, row_double(line, LINE_ICMS_VALUE));
    row_put_double(row, 108, row_double(line, LINE_ICMS_DISCOUNT));
    row_put_double(row, 116, row_double(head, HEAD_IPI_TOTAL));
    row_put_double(row, 124, l.vat_rate);
    copy_raw(row, 132, line, LINE_CODE3, 2);
    copy_raw(row, 134, head, HEAD_ICMS_B, 2);
    const double value = l.net_value + l.vat_amount;
    row_put_double(row, 136, value);
    if (l.line_type[0] != 'C' && l.line_type[0] != 'c')
        row[144] = rtrim(field_text(line + LINE_MEMO_WAREHOUSE, 3)).empty() ? 'S' : 'P';

    const int status = write_row(ctx, "cerepdl.m", row, sizeof row);
    if (status < 0) return status;
    ctx.tax_report_total += value;
    return 0;
}

int invp_tax_report_header(invoice_run_context& ctx) {
    if (using_legal_paper_india()) return india_header(ctx);
    if (!using_legal_paper_doc() || instant_reprint(ctx, "8C")) return 0;
    const ophead_row& h = ctx.order_header;
    char head[sizeof(opheadl_row)];
    order_legal(ctx, head);

    char row[sizeof(cerephl_row)] = {};
    char key[32];
    if (ctx.is_credit_note && head[HEAD_FULL_POSTING] == 'n')
        std::snprintf(key, sizeof key, "P%-8.8s%-10.10s", std::string(field_text(h.customer)).c_str(),
                      std::string(field_text(h.order_number)).c_str());
    else
        std::snprintf(key, sizeof key, "S%s", std::string(field_text(h.order_number)).c_str());
    std::memcpy(row, key, std::strlen(key) < 20 ? std::strlen(key) : 19);
    copy_raw(row, 20, head, HEAD_DEL_STATE, 3);
    copy_raw(row, 23, head, HEAD_ICMS_ACCOUNT, 17);
    copy_raw(row, 40, head, HEAD_DOC_TYPE, 11);
    copy_raw(row, 51, head, HEAD_DOC_LAYOUT, 11);
    std::memcpy(row + 71, h.invoice_date, 9);
    copy_raw(row, 80, head, HEAD_COMMENTS, 31);
    row_put_double(row, 111, row_double(head, HEAD_ICMS_RATE));
    row_put_double(row, 119, row_double(head, HEAD_ICMS_DISC_RATE));
    row_put_double(row, 127, ctx.tax_report_total);

    const int status = write_row(ctx, "cerephl.m", row, sizeof row);
    ctx.tax_report_total = 0;
    return status;
}
