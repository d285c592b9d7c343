// The listing of an order with its lines on a spool file of the program.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "purchasing/order_locations/side_records.h"
#include "records/services/company_address.h"
#include "records/services/using.h"
#include "tables/brazil_taxes.h"

namespace {

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string number(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return std::string(trim(text));
}

// True when the order is in another currency than the base one.
bool foreign(const poord_run& r) {
    const std::string currency = text_of(r.o.header.currency_code, 4);
    return !currency.empty() && currency != r.s.base_currency;
}

void detail_print(const poord_run& r, const podet_row& line) {
    const bool other = foreign(r);
    const std::string& cost_format = r.s.cost_format;
    const double value = pellround(line.tran_order_qty * line.tran_exp_fcost, r.o.value_dp);
    const double st_value = pellround(line.qty_ordered * line.foreign_exp_cost, r.o.value_dp);
    const double local = pellround(line.tran_order_qty * line.tran_exp_cost, r.s.local_dp);
    const double st_local = pellround(line.qty_ordered * line.local_expect_cost, r.s.local_dp);
    printfld_list("detail_line",
                  {{"warehouse", text_of(line.warehouse, 4)},
                   {"product", text_of(line.product, 22)},
                   {"unit", text_of(line.unit_code, 12)},
                   {"short_des", text_of(line.description, 22)},
                   {"long_des", text_of(line.long_description, 42)},
                   {"required_date", text_of(line.date_required, 10)},
                   {"detail_date_required", text_of(line.date_required, 10)},
                   {"st_quantity", number(r.s.qty_format, line.qty_ordered)},
                   {"quantity", number(r.s.qty_format, line.tran_order_qty)},
                   {"st_cost", number(cost_format.c_str(), line.foreign_exp_cost)},
                   {"st_list_cost", number(cost_format.c_str(), line.list_cost_stock_u)},
                   {"tran_cost", number(cost_format.c_str(), line.tran_exp_fcost)},
                   {"tr_list_cost", number(cost_format.c_str(), line.list_cost_tran_u)},
                   {"tran_discount", number(cost_format.c_str(), line.discount_tran_u)},
                   {"stock_discount", number(cost_format.c_str(), line.discount)},
                   {"pricing_unit", text_of(line.pricing_unit, 7)},
                   {"cost", number(cost_format.c_str(), line.cost_price_u)},
                   {"list_cost", number(cost_format.c_str(), line.list_cost_price_u)},
                   {"discount", number(cost_format.c_str(), line.discount_price_u)},
                   {"st_value", number(r.o.value_format, st_value)},
                   {"value", number(r.o.value_format, value)},
                   {"local_cost", other ? number(cost_format.c_str(), line.tran_exp_cost) : std::string()},
                   {"local_value", other ? number(r.s.local_format, local) : std::string()},
                   {"st_local_cost", other ? number(cost_format.c_str(), line.local_expect_cost) : std::string()},
                   {"st_local_value", other ? number(r.s.local_format, st_local) : std::string()},
                   {"tran_code_1", text_of(line.tran_code_1, 11)},
                   {"tran_code_2", text_of(line.tran_code_2, 11)},
                   {"tran_code_3", text_of(line.tran_code_3, 11)}});
}

// With legal papers, the ICMS of the order: the order-currency cost of its
// ICMS line (the line whose legal-paper row is marked '1'), rounded to the
// value decimals; 0 without one.
double icms_value(const poord_run& r) {
    if (!using_legal_paper_doc()) return 0;
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", r.o.header.order_no);
    podet_row line{};
    double value = 0;
    dbi_read(r.t.line, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(r.t.line, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.order_no, r.o.header.order_no, 10) == 0) {
        char line_key[24];
        std::snprintf(line_key, sizeof line_key, "%-14.14s", line.order_no);
        podetl_row lp{};
        if (lp_record_read(LP_READ_EQUAL, 2, line_key, 0, &lp, LP_PO_LINE) && lp.line_kind[0] == '1') {
            value = pellround(line.tran_order_qty * line.tran_exp_fcost, r.o.value_dp);
            break;
        }
    }
    return value;
}

}  // namespace

int poord_order_print(poord_run& r) {
    const pohead_row& h = r.o.header;
    const bool other = foreign(r);
    fkeys(fmsg("spool_in_progress"));
    flushscr();
    const int spool = spoolopn(4, getprog());
    if (spool < 0) {
        fpopmsg("print_not_available", text_of(h.order_no, 10));
        return 0;
    }
    useprint(r.s.print_form);
    gettime();
    poord_order_totals(r.t.line, h.order_no, r.o.value_dp, r.s.local_dp, &r.o.order_total, &r.o.local_total);
    std::vector<print_pair> head = company_address_fields("company");
    head.insert(head.end(), {{"date", std::string(sysdate)},
                             {"time", std::string(systime)},
                             {"order_number", text_of(h.order_no, 10)},
                             {"price_list", text_of(h.price_list, 4)},
                             {"discount_code", text_of(h.discount_code, 6)},
                             {"address[1]", text_of(h.address_1, 34)},
                             {"address[2]", text_of(h.address_2, 34)},
                             {"address[3]", text_of(h.address_3, 34)},
                             {"address[4]", text_of(h.address_4, 34)},
                             {"address[5]", text_of(h.address_5, 34)},
                             {"date_of_order", text_of(h.order_date, 10)},
                             {"date_required", text_of(h.required_date, 10)},
                             {"supplier_number", text_of(h.supplier_no, 10)},
                             {"reference", text_of(h.reference, 22)},
                             {"po_type_msg", r.s.da0569 ? fmsg("po_type_msg") : std::string()}});
    printfld_list("header_1", head);
    if (other)
        printfld_list("header_2", {{"currency_code", text_of(h.currency_code, 4)},
                                   {"rate", number("%20.5f", poord_rate_value(r.o.x, h))}});
    // The ICMS belongs to the Brazilian legal papers: a company without
    // them has none to show.
    const bool legal = using_legal_paper_doc() != 0;
    printfld_list("header_3", {{"icms_value_prompt", legal ? fmsg("icms_value_prompt") : std::string()},
                               {"icms_value", legal ? number(r.o.value_format, icms_value(r)) : std::string()},
                               {"total_price", number(r.o.value_format, r.o.order_total)}});
    if (other) printfld_list("header_4", {{"local", number("%20.5f", r.o.local_total)}});
    const char st = h.status[0];
    printfld_list("messages", {{"status_message", fmsg(st == 'P' ? "printed" : st == 'C' ? "complete" : "waiting")},
                               {"hold_message", h.hold[0] == 'H' ? fmsg("held") : std::string()}});
    printfld_list("sub_header",
                  {{"proj_title", r.s.pr_installed ? std::string("Project") : std::string()},
                   {"local_cost_header", other ? fmsg("local_cost") : std::string()},
                   {"local_value_header", other ? fmsg("local_value") : std::string()}});
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", h.order_no);
    podet_row line{};
    dbi_read(r.t.line, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(r.t.line, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.order_no, h.order_no, 10) == 0) {
        if (line.line_type[0] == 'C') {
            printfld_list("comment_line", {{"comment_type", text_of(line.warehouse, 4)},
                                           {"comment", text_of(line.long_description, 42)}});
            continue;
        }
        if (line.line_type[0] == 'D') continue;
        detail_print(r, line);
        if (r.s.pr_installed) {
            char line_key[16];
            std::snprintf(line_key, sizeof line_key, "%-14.14s", line.order_no);
            poord_print_project_rows(line_key, r.o.value_dp);
        }
    }
    endprint(r.s.print_form);
    spoolcl(spool);
    fpopmsg("print");
    fkeys(fmsg("list_12590"));
    return 1;
}
