// The day's EDI invoice tables that an outside translation reads: one
// header row per document with its totals per VAT code, one detail row per
// printed line. A document written again the same day replaces its rows.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "sales/invoice_print/invoice_print.h"
#include "sales/invoice_print/invoice_print_state.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/sales_despatch_print.h"
#include "tables/sales_invoice_print.h"

namespace {

// DD/MM/YY (or DDMMYY) as DDMMYY; anything else blank.
void ddmmyy(const char* date, char* out, size_t size) {
    const std::string d(trim(date));
    if (d.size() == 8)
        std::snprintf(out, size, "%.2s%.2s%.2s", d.c_str(), d.c_str() + 3, d.c_str() + 6);
    else if (d.size() == 6)
        std::snprintf(out, size, "%s", d.c_str());
    else if (size > 0)
        out[0] = '\0';
}

void put_double(char* array, int i, double v) { std::memcpy(array + 8 * i, &v, 8); }

// The header row's key: the order and the partner account.
void header_key(const invoice_run_context& ctx, const invp_print_state& p, char* key, size_t size) {
    std::snprintf(key, size, "%-10.10s%-8.8s", ctx.order_header.order_number, p.edi_account);
}

// Reads the row of key with lock, waiting a second between tries while
// another process holds it; after about a minute the run-log line names the
// order and the read gives up (LOCKED). The run has no clerk to ask. The
// read's status.
int read_locked(int handle, const char* key, void* row, int length, const invoice_run_context& ctx) {
    const std::string order(trim(field_text(ctx.order_header.order_number)));
    row_lock_policy policy;
    policy.give_up = [&] { printlog(fmsg("edi_header_locked", order)); };
    return wait_for_row_lock(
        [&] {
            char k[64] = {};
            std::snprintf(k, sizeof k, "%s", key);
            return ARead(handle, DBI_EQUAL, k, 1, 1, row, length);
        },
        policy);
}

// Reads the document's header row with lock. The read's status.
int read_header_locked(const invoice_run_context& ctx, const invp_print_state& p, eoinvh_row& row) {
    char key[24];
    header_key(ctx, p, key, sizeof key);
    return read_locked(p.edi_header, key, &row, sizeof row, ctx);
}

// Erases the order's earlier detail rows. 0, or the failed status.
int erase_details(const invoice_run_context& ctx, const invp_print_state& p) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", ctx.order_header.order_number);
    for (;;) {
        eoinvd_row row{};
        const int status = read_locked(p.edi_detail, key, &row, sizeof row, ctx);
        if (status == MISSING || status == ENDFILE) return 0;
        if (status < 0) return status;
        if (std::strncmp(row.order_number, key, 10) != 0) return 0;
        if (AErase(p.edi_detail) < 0) return errcode;
    }
}

// The settlement discount amount of the document.
double settlement_amount(const invoice_run_context& ctx) {
    const double percent = ctx.order_header.settlement_percent;
    if (!ctx.settle_disc_total || percent == 0 || !std::isfinite(percent)) return 0;
    const double base = ctx.settle_calc_gross ? ctx.doc_gross_total : ctx.doc_goods_total;
    return pellround(base * percent / 100.0, ctx.doc_decimals);
}

}  // namespace

std::string invp_edi_table_name(const char* prefix, const char* date) {
    char day[8];
    ddmmyy(date, day, sizeof day);
    char name[16];
    std::snprintf(name, sizeof name, "%3s%-6.6s", prefix, day);
    return name;
}

int invp_edi_open(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    invp_edi_close(ctx);
    gettime();
    char path[512];
    buildpath(path, "EOFILESDD", "eostatic.m");
    if (dbi_exists(path) != 1) return -1;
    // The handles are kept current by the runtime: a table closed by
    // another route (the close of all tables before the ledger posting)
    // leaves its variable at -1, never a number another table may reuse.
    if (copenr(path, 0, &p.edi_static) < 0) {
        p.edi_static = -1;
        return -1;
    }
    buildpath(path, "EOFILESDD", invp_edi_table_name("eoH", sysdate).c_str());
    cgopen(path, eoinvh_row::dictionary_name, 0, &p.edi_header);
    buildpath(path, "EOFILESDD", invp_edi_table_name("eoD", sysdate).c_str());
    cgopen(path, eoinvd_row::dictionary_name, 0, &p.edi_detail);
    if (p.edi_header < 0 || p.edi_detail < 0) {
        // Without both day tables the documents go out as any other.
        invp_edi_close(ctx);
        return -1;
    }
    return 0;
}

// The EDI tables take the rows of every document of the run: open from
// invp_edi_open to here (or to the end of the print state).
int invp_edi_close(invoice_run_context& ctx) {
    if (!ctx.print) return 0;
    invp_print_state& p = *ctx.print;
    for (int* h : {&p.edi_header, &p.edi_detail, &p.edi_static}) {
        if (*h >= 0) dbi_close(*h, 0);
        *h = -1;
    }
    return 0;
}

int invp_edi_header_write(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    p.edi_written = 0;
    std::memset(p.edi_codes, 0, sizeof p.edi_codes);
    std::memset(p.edi_counts, 0, sizeof p.edi_counts);
    if (!p.edi_doc || p.edi_header < 0) return 0;

    eoinvh_row row{};
    const int status = read_header_locked(ctx, p, row);
    if (status < 0 && status != MISSING) return status;
    const bool overwrite = status >= 0;

    const ophead_row& h = ctx.order_header;
    row = eoinvh_row{};
    field_set(row.order_number, field_text(h.order_number).substr(0, 10));
    field_set(row.edi_account, p.edi_account);
    field_set(row.customer, field_text(h.customer));
    char* lines[5] = {row.address1, row.address2, row.address3, row.address4, row.address5};
    const char source = p.edi_partner.address_source;
    if (source == 'C') {
        const char* own[4] = {ctx.customer.address1, ctx.customer.address2, ctx.customer.address3,
                              ctx.customer.address4};
        for (int i = 0; i < 4; ++i) field_set(lines[i], 34, field_text(own[i], 34).substr(0, 33));
        field_set(row.postcode, field_text(ctx.customer.postcode).substr(0, 10));
    } else if (source == 'O') {
        const char* order[5] = {h.address1, h.address2, h.address3, h.address4, h.address5};
        for (int i = 0; i < 5; ++i) field_set(lines[i], 34, field_text(order[i], 34).substr(0, 33));
    } else if (source == 'E') {
        const eostatic_row& e = p.edi_partner;
        const char* own[5] = {e.address1, e.address2, e.address3, e.address4, e.address5};
        for (int i = 0; i < 5; ++i) field_set(lines[i], 34, field_text(own[i], 34).substr(0, 33));
        field_set(row.postcode, field_text(e.address5, 34).substr(0, 11));
    }
    ddmmyy(ctx.doc_date, row.invoice_date, sizeof row.invoice_date);
    field_set(row.customer_order, field_text(h.customer_order));
    ddmmyy(std::string(field_text(h.date_entered)).c_str(), row.order_date, sizeof row.order_date);
    field_set(row.invoice_number, field_text(ctx.doc_number).substr(0, 11));
    ddmmyy(std::string(field_text(h.date_despatched)).c_str(), row.despatch_date, sizeof row.despatch_date);
    if (ctx.is_credit_note) {
        field_set(row.credited_invoice, p.crn_reference);
        field_set(row.credited_date, p.crn_date);
    }
    std::memset(row.vat_codes, 0, sizeof row.vat_codes);
    row.order_discount = h.order_discount;

    if (overwrite) {
        if (ARewrite(p.edi_header, &row, sizeof row, 0) < 0) return errcode;
        sysopen();
        useprint("sys_form");
        char text[96];
        std::snprintf(text, sizeof text, "%s", fmsg("edi_overwritten", rtrim(field_text(row.order_number))).c_str());
        printfld("edi_warn", "edi_warn_line", std::string(text));
        endprint("sys_form");
        sysclose();
        const int erased = erase_details(ctx, p);
        if (erased < 0) return erased;
    } else if (AWrite(p.edi_header, &row, sizeof row, 0) < 0) {
        return errcode;
    }
    p.edi_written = -1;
    return 0;
}

int invp_edi_detail_write(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    const opdet_row& l = ctx.order_line;
    const char type = l.line_type[0];
    if (!p.edi_written || type == 'C' || std::strncmp(l.warehouse, "di", 2) == 0 || type == 'b' ||
        l.bundle_link[0] == 'B')
        return 0;

    eoinvd_row row{};
    field_set(row.unit, field_text(l.unit).substr(0, 6));
    field_set(row.order_number, field_text(l.line_key).substr(0, 10));
    std::snprintf(row.line_number, sizeof row.line_number, "%d", opdet_line_number(l));
    field_set(row.product, field_text(l.product));
    std::string code(trim(field_text(l.vat_code)).substr(0, 3));
    if (code.empty()) {
        const char* fallback = syskey_value("OPVATCODE");
        code = std::string(trim(std::string_view(fallback ? fallback : "").substr(0, 3)));
        if (code.empty()) code.assign(1, 'V');
    }
    field_set(row.vat_code, code);
    field_set(row.long_description, field_text(l.long_description));
    const bool converted = l.unit_factor != 0 && l.unit_factor != 1;
    row.despatched_qty = converted ? l.sell_despatched_qty : l.despatched_qty;
    row.list_price = converted ? l.sell_list_price : l.list_price;
    row.net_price = converted ? l.sell_net_price : l.net_price;

    // The document's codes: an eleventh distinct one is not counted.
    for (int i = 0; i < 10; ++i) {
        if (p.edi_codes[i][0] == '\0' || code == p.edi_codes[i]) {
            field_set(p.edi_codes[i], code);
            p.edi_counts[i] += 1;
            break;
        }
    }
    row.vat_rate = ctx.line_vat_rate;
    if (AWrite(p.edi_detail, &row, sizeof row, 0) < 0) return errcode;
    return 0;
}

int invp_edi_vat_totals(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    if (!p.edi_written) return 0;
    eoinvh_row row{};
    const int status = read_header_locked(ctx, p, row);
    if (status < 0) return status;

    double goods[10] = {}, vat[10] = {};
    int codes = 0;
    const std::string default_code(trim(field_text(ctx.default_vat_code)).substr(0, 3));
    for (; codes < 10 && p.edi_codes[codes][0] != '\0'; ++codes) {
        std::memcpy(row.vat_codes + 4 * codes, p.edi_codes[codes], 4);
        put_double(row.line_count, codes, p.edi_counts[codes]);
        const std::string code(p.edi_codes[codes]);
        for (const invp_vat_slot& slot : ctx.vat_slots) {
            const std::string slot_code(trim(field_text(slot.vat_code)).substr(0, 3));
            if (slot.vat_code[0] == '}') continue;
            if (slot_code == code || (slot_code.empty() && code == default_code)) {
                put_double(row.vat_rate, codes, slot.rate);
                goods[codes] += slot.goods;
                vat[codes] += slot.vat;
                break;
            }
        }
        put_double(row.goods, codes, goods[codes]);
        put_double(row.vat, codes, vat[codes]);
    }

    // The settlement discount spread over the codes; the largest share
    // takes what rounding leaves over.
    const double settle = settlement_amount(ctx);
    double shares[10] = {}, sum = 0;
    int largest = -1;
    for (int i = 0; i < codes; ++i) {
        double share = 0;
        if (ctx.settle_calc_gross)
            share = ctx.doc_gross_total != 0 ? settle * (goods[i] + vat[i]) / ctx.doc_gross_total : 0;
        else
            share = ctx.doc_goods_total != 0 ? settle * goods[i] / ctx.doc_goods_total : 0;
        if (!std::isfinite(share)) share = 0;
        shares[i] = pellround(share, ctx.doc_decimals);
        sum += shares[i];
        if (largest < 0 || std::fabs(shares[i]) > std::fabs(shares[largest])) largest = i;
    }
    if (largest >= 0) shares[largest] += pellround(settle - sum, ctx.doc_decimals);
    for (int i = 0; i < codes; ++i) put_double(row.settlement, i, shares[i]);

    if (ARewrite(p.edi_header, &row, sizeof row, 0) < 0) return errcode;
    dbi_unlock(p.edi_header, 0);
    return 0;
}
