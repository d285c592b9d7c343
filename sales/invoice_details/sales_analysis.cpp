// Sales analysis of an invoice or credit note: a history record per priced
// line, a "DISCOUNT" record when the order discount is not spread over the
// lines, and the summary rows per customer, warehouse and product.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/sales_analysis/sales_analysis.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "sales/invoice_details/details_common.h"
#include "sales/invoice_details/invoice_details.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/sales_orders.h"
#include "tables/sales_tables.h"

namespace {

// Turns the despatched lines of one order into analysis records and running totals, in base
// currency and with credit notes negated. The entry function opens its tables, settles how the
// order discount is carried, then walks the lines; each record is filled from the header and the
// line, written, and then added to its summary row. A history handle below 0 sends the records to
// the detail table instead. The first failed write is logged and ends the work, leaving earlier
// rows for the caller's transaction to undo.
static_assert(sizeof(opsahist_row) == OPSADET_IMAGE, "a history record is the analysis detail image");

// Order header and line fields the record takes that the layouts leave
// unnamed.
constexpr int HEADER_RATE_DATE = 976;    // the document's rate date, 10
constexpr int LINE_SOURCE_ORDER = 483;   // a consolidated line's source order, 10


bool credit_note(const invoice_run_context& ctx) {
    return ctx.is_credit_note || std::strncmp(ctx.order_header.order_number, "CN", 2) == 0;
}

bool foreign(const invoice_run_context& ctx) { return !rtrim(field_text(ctx.doc_currency)).empty(); }

// A value of the document's currency in base currency.
double to_base(const invoice_run_context& ctx, double value) {
    // The factor is document currency per unit of base currency, hence the division: 100.00 at a
    // factor of 1.25 gives 80.00. With a factor of 0 the value comes back unconverted.
    if (!foreign(ctx) || ctx.doc_rate_factor == 0) return value;
    return pellround(value / ctx.doc_rate_factor, ctx.local_decimals);
}

// The fields every record takes from the order header.
void header_fields(const invoice_run_context& ctx, opsahist_row& r) {
    // put_text clears each field and cuts the text at width - 1, so the text always ends in a NUL.
    // The order codes set here are those of the invoiced order; source_order_codes may replace
    // them for a consolidated line, so this has to run first.
    const ophead_row& h = ctx.order_header;
    put_text(r.customer, sizeof r.customer, field_text(h.customer));
    put_text(r.document, sizeof r.document, field_text(ctx.doc_number));
    put_text(r.rate_date, sizeof r.rate_date, field_text(reinterpret_cast<const char*>(&h) + HEADER_RATE_DATE, 10));
    put_text(r.invoice_account, sizeof r.invoice_account, field_text(h.invoice_account));
    put_text(r.statement_account, sizeof r.statement_account, field_text(h.statement_account));
    put_text(r.group_account, sizeof r.group_account, field_text(h.group_reference));
    put_text(r.alpha, sizeof r.alpha, field_text(h.cust_alpha));
    put_text(r.territory, sizeof r.territory, field_text(h.territory));
    put_text(r.industry_class, sizeof r.industry_class, field_text(h.industry_class));
    put_text(r.region, sizeof r.region, field_text(h.grid_code));
    put_text(r.order_tran_code1, sizeof r.order_tran_code1, field_text(h.tran_code1));
    put_text(r.order_tran_code2, sizeof r.order_tran_code2, field_text(h.tran_code2));
    put_text(r.order_tran_code3, sizeof r.order_tran_code3, field_text(h.tran_code3));
}

// The list value of the line (price x quantity net of VAT), in base
// currency.
double list_value(const invoice_run_context& ctx, const opdet_row& l, double quantity) {
    const bool net_price = l.vat_inclusive[0] == 'N';
    double value;
    if (net_price) {
        value = l.list_price * quantity;
        if (!foreign(ctx)) return pellround(value, ctx.doc_decimals);
        return to_base(ctx, value);
    }
    if (std::strncmp(ctx.order_header.order_number, "CN", 2) == 0) {
        value = quantity * l.list_price + l.vat_amount;
    } else {
        const double rate = l.vat_rate;
        // The VAT contained in one unit's price: 120 at a rate of 20 holds 120 * 20 / 120 = 20, so
        // three units are worth 300 net. The test for a sum of 0 keeps a rate of -100 from
        // dividing by zero.
        const double included = 100 + rate == 0 ? 0 : pellround(l.list_price * rate / (100 + rate), ctx.doc_decimals);
        value = (l.list_price - included) * quantity;
    }
    if (!foreign(ctx)) return pellround(value, ctx.doc_decimals);
    return ctx.doc_rate_factor == 0 ? pellround(value, ctx.local_decimals)
                                    : pellround(value / ctx.doc_rate_factor, ctx.local_decimals);
}

// The cost value of the line's quantity in base currency; with DA0515
// the customs share of its cost is added to the cost price.
double line_cost(const invoice_run_context& ctx, const opdet_row& l, const opdet_x& x, double quantity) {
    // Customs is worked out per unit: a customs cost of 50 at 10 percent adds 5 to the cost price.
    // For a foreign document it is added after the price has been divided by the rate factor, so
    // it is not converted itself.
    const double customs = using_da0515() ? x.cost_for_customs * x.customs_rate / 100 : 0;
    if (!foreign(ctx)) {
        if (using_da0515()) return pellround((l.unit_cost + customs) * quantity, ctx.local_decimals);
        return l.unit_cost * quantity;
    }
    if (using_da0515()) {
        const double price = ctx.doc_rate_factor == 0 ? l.unit_cost : l.unit_cost / ctx.doc_rate_factor;
        return pellround((price + customs) * quantity, ctx.doc_decimals);
    }
    return to_base(ctx, l.unit_cost * quantity);
}

// The summary key of a record: customer, warehouse and product joined.
void summary_key(const opsahist_row& r, char* key) {
    // Each part is cut or padded with blanks to its width, 8 + 2 + 20 = 30 characters, so the
    // warehouse always starts at offset 8 and the product at 10. The caller's buffer must hold 33
    // bytes.
    std::snprintf(key, 33, "%-8.8s%-2.2s%-20.20s", std::string(field_text(r.customer)).c_str(),
                  std::string(field_text(r.warehouse)).c_str(), std::string(field_text(r.product)).c_str());
}

// Adds the record to its summary row. 0, or the failed write's status.
int add_to_summary(int handle, const opsahist_row& r) {
    opsasumm_row s{};
    char key[33];
    summary_key(r, key);
    char read_key[40] = {};
    std::memcpy(read_key, key, 30);
    const bool found = ARead(handle, DBI_EQUAL, read_key, 1, 1, &s, sizeof s) >= 0;
    if (!found) {
        // Cleared again so that nothing a failed read may have left in s reaches the new row.
        s = opsasumm_row{};
        std::memcpy(s.summary_key, key, 30);
        s.value = s.value2 = r.sales_value;
        s.quantity = s.quantity2 = r.quantity;
        s.cost = s.cost2 = r.cost_value;
        s.reserved_80 = 0;
        return AWrite(handle, &s, sizeof s, 0) < 0 ? errcode : 0;
    }
    s.value += r.sales_value;
    s.value2 += r.sales_value;
    s.quantity += r.quantity;
    s.quantity2 += r.quantity;
    s.cost += r.cost_value;
    s.cost2 += r.cost_value;
    return ARewrite(handle, &s, sizeof s, 0) < 0 ? errcode : 0;
}

// Writes the record to the history table, or as a detail record (its row
// as written copied to detail when given). 0, or the failed write's status.
int write_record(int history, const opsahist_row& r, char* detail = nullptr) {
    if (history < 0) {
        char record[OPSADET_RECORD];
        // The cast relies on opsahist_row having the layout of the detail image; the static
        // assertion above checks only that the sizes agree.
        opsadet_build(reinterpret_cast<const char*>(&r), record);
        // The callers take only a negative status as failure, so DBI_ERROR stands in when a
        // refused write has left no negative errcode.
        if (!opsadet_write(2, record)) return errcode < 0 ? errcode : DBI_ERROR;
        if (detail) std::memcpy(detail, record, OPSADET_RECORD);
        return 0;
    }
    return AWrite(history, &r, sizeof r, 0) < 0 ? errcode : 0;
}

// The transaction codes of a consolidated line's source order (read when
// it differs from the one read last); the invoiced order's own when the
// source is missing.
struct source_codes {
    char order[11] = {};
    char codes[3][11] = {};
    // Stays false after a miss, so the following lines of the same missing order do not read for
    // it again.
    bool found = false;
};

void source_order_codes(invoice_run_context& ctx, const opdet_row& l, source_codes& s, opsahist_row& r) {
    const char* source = reinterpret_cast<const char*>(&l) + LINE_SOURCE_ORDER;
    // Neighbouring lines of one source order share a single read; sources in the order A, B, A
    // take three.
    if (std::strncmp(s.order, source, 10) != 0) {
        std::memcpy(s.order, source, 10);
        s.found = false;
        const std::string dir = invp_table_path(ctx.order_dir, "OPFILESDD", "ophead.m");
        int handle = ctx.ophead_handle;
        dbi_handle own;
        if (handle < 0) {
            AOpen(dir.c_str(), nullptr, 0, own.out(), 0, 0);
            handle = own.get();
        }
        ophead_row h{};
        char key[16] = {};
        std::snprintf(key, sizeof key, "%-10.10s", s.order);
        const int kept = errcode;
        if (handle >= 0 && ARead(handle, DBI_EQUAL, key, 1, 0, &h, sizeof h) >= 0) {
            s.found = true;
            std::memcpy(s.codes[0], h.tran_code1, 11);
            std::memcpy(s.codes[1], h.tran_code2, 11);
            std::memcpy(s.codes[2], h.tran_code3, 11);
        }
        errcode = kept;
    }
    // Returning without touching r keeps the codes that header_fields took from the invoiced
    // order.
    if (!s.found) return;
    put_text(r.order_tran_code1, sizeof r.order_tran_code1, field_text(s.codes[0], 11));
    put_text(r.order_tran_code2, sizeof r.order_tran_code2, field_text(s.codes[1], 11));
    put_text(r.order_tran_code3, sizeof r.order_tran_code3, field_text(s.codes[2], 11));
}

// Logs a failed write of the analysis and answers its status.
int failed(invoice_run_context& ctx, const char* table, int status) {
    invp_details_log_error(ctx, fmsg("analysis_not_written", table, std::string(rtrim(ctx.order_no)), status));
    return status;
}

}  // namespace

int invp_sales_analysis(invoice_run_context& ctx) {
    const bool as_detail = using_rb_or_da0512_da0514_da0690() != 0;
    dbi_handle history, summary;
    if (!as_detail) {
        const std::string path = invp_table_path(ctx.order_dir, "OPFILESDD", "opsahist.m");
        if (AOpen(path.c_str(), nullptr, 0, history.out(), 1, 0) < 0 || !history.ok())
            return failed(ctx, "opsahist.m", errcode < 0 ? errcode : DBI_ERROR);
    }
    {
        // The summary is needed in both modes, and it is opened before the first record is
        // written, so a failure here leaves nothing half recorded.
        const std::string path = invp_table_path(ctx.order_dir, "OPFILESDD", "opsasumm.m");
        if (AOpen(path.c_str(), nullptr, 0, summary.out(), 1, 0) < 0 || !summary.ok())
            return failed(ctx, "opsasumm.m", errcode < 0 ? errcode : DBI_ERROR);
    }
    const ophead_row& h = ctx.order_header;
    const bool credit = credit_note(ctx);
    const double discount = h.order_discount;
    const double goods = ctx.doc_goods_total;
    // The order discount is spread over the lines in proportion to their
    // values, unless the lines leave nothing to spread it over.
    bool spread = ctx.split_disc != 0;
    // The goods total of a credit note has the opposite sign, so the discount is added instead of
    // taken off. When the result rounds to 0 the discount goes into the DISCOUNT record below, and
    // is not lost.
    if (pellround(credit ? goods + discount : goods - discount, ctx.local_decimals) == 0) spread = false;
    double percent = 0;
    if (discount != 0 && spread) {
        // Takes the discount back out of the goods total to get the sum of the lines. With goods
        // of 90 and a discount of -10 the lines come to 100 and percent is -10, so a line of 50 is
        // recorded as 45. A credit note with goods of -90 gives the same 100.
        const double lines_total = (credit ? -goods : goods) - discount;
        percent = lines_total == 0 ? 0 : 100 * discount / lines_total;
    }
    const bool consolidated = ctx.consolidation_on && ctx.invoice_selection[0] == 'Y' && h.consol_flag[0] == 'O';

    source_codes source;
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", h.order_number);
    opdet_row l{};
    opdet_x x{};
    // after holds the number of the line read last. The loop step also runs on continue, so
    // skipped lines are passed and not read again.
    for (int after = 0; opdet_next(ctx.opdet_handle, key, after, l, x); after = opdet_line_number(l)) {
        if (l.line_type[0] == 'C' || l.despatched_qty == 0) continue;

        opsahist_row r{};
        header_fields(ctx, r);
        // Bundle headers and their components still get a record of their own, marked 'Y', but are
        // kept out of the summary rows.
        const bool component = l.line_type[0] == 'b' || l.bundle_link[0] == 'B';
        double quantity = l.despatched_qty;
        double value = l.net_value;
        if (spread && discount != 0) value += value * percent / 100;
        double sales = to_base(ctx, value);
        double cost = line_cost(ctx, l, x, quantity);
        double list = list_value(ctx, l, quantity);
        // A line in this unit counts as money only: its sales and list values stay, while quantity
        // and cost become 0.
        if (rtrim(field_text(l.unit)) == "*value") {
            quantity = 0;
            cost = 0;
        }
        // Signs are turned last, once every value has been worked out from the line's own figures:
        // 3 units worth 30 become -3 and -30.
        if (credit) {
            quantity = -quantity;
            sales = -sales;
            list = -list;
            cost = -cost;
        }
        put_text(r.warehouse, sizeof r.warehouse, field_text(l.warehouse));
        put_text(r.product, sizeof r.product, field_text(l.product));
        r.quantity = quantity;
        r.sales_value = sales;
        r.cost_value = cost;
        r.list_value = list;
        put_text(r.product_group1, sizeof r.product_group1, field_text(l.product_group1));
        put_text(r.product_group2, sizeof r.product_group2, field_text(l.product_group2));
        put_text(r.product_group3, sizeof r.product_group3, field_text(l.product_group3));
        // Must follow header_fields, whose order codes it overwrites when the source order is
        // found.
        if (consolidated) source_order_codes(ctx, l, source, r);
        put_text(r.line_tran_code1, sizeof r.line_tran_code1, field_text(l.tran_code1));
        put_text(r.line_tran_code2, sizeof r.line_tran_code2, field_text(l.tran_code2));
        put_text(r.line_tran_code3, sizeof r.line_tran_code3, field_text(l.tran_code3));
        put_text(r.unit, sizeof r.unit, field_text(l.unit).substr(0, 6));
        put_text(r.unit_operator, sizeof r.unit_operator, field_text(l.unit_operator).substr(0, 1));
        r.unit_factor = l.unit_factor;
        r.component = component ? 'Y' : 'N';

        char detail[OPSADET_RECORD] = {};
        // detail is filled only when a detail record is written, and the discount rows below need
        // it from there.
        int status = write_record(history.get(), r, detail);
        if (status < 0) return failed(ctx, as_detail ? "opsadet.m" : "opsahist.m", status);
        // The line's money discounts follow its detail row.
        if (as_detail && using_project("DA0514", 0)) {
            char line_key[OPDET_KEY_SIZE];
            std::snprintf(line_key, sizeof line_key, "%.14s", l.line_key);
            if (opdsc_sa_discounts_write(line_key, detail) < 0)
                return failed(ctx, "opsadisc.m", errcode < 0 ? errcode : DBI_ERROR);
        }
        // Takes the finished record, so the tax row is built from base currency values with the
        // credit note's signs applied. It runs for bundle components too.
        if (using_da0418() && !aus_tax_write(reinterpret_cast<const char*>(&r), &h, &l))
            return failed(ctx, "opsatax.m", errcode < 0 ? errcode : DBI_ERROR);
        if (!component && (status = add_to_summary(summary.get(), r)) < 0)
            return failed(ctx, "opsasumm.m", status);
    }

    // Reached when the discount was not shared out above, so it is counted either in the lines or
    // here, never in both. Quantity, cost and list value stay 0 from the initialisation.
    if (discount != 0 && !spread) {
        opsahist_row r{};
        header_fields(ctx, r);
        put_text(r.warehouse, sizeof r.warehouse, "  ");
        put_text(r.product, sizeof r.product, "DISCOUNT");
        // The discount carries its own sign: -10 lowers an invoice's sales by 10 and raises a
        // credit note's by 10.
        const double sales = to_base(ctx, discount);
        r.sales_value = credit ? -sales : sales;
        std::memset(r.product_group1, ' ', 10);
        std::memset(r.product_group2, ' ', 10);
        std::memset(r.product_group3, ' ', 10);
        put_text(r.line_tran_code1, sizeof r.line_tran_code1, field_text(h.tran_code1));
        put_text(r.line_tran_code2, sizeof r.line_tran_code2, field_text(h.tran_code2));
        put_text(r.line_tran_code3, sizeof r.line_tran_code3, field_text(h.tran_code3));
        put_text(r.unit, sizeof r.unit, "      ");
        put_text(r.unit_operator, sizeof r.unit_operator, " ");
        r.component = 'N';
        int status = write_record(history.get(), r);
        if (status < 0) return failed(ctx, as_detail ? "opsadet.m" : "opsahist.m", status);
        if ((status = add_to_summary(summary.get(), r)) < 0) return failed(ctx, "opsasumm.m", status);
    }
    return 0;
}
