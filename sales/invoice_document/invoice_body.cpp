// The body of one invoice or credit note: counted and headed, its lines
// (the size and colour grid's first, then the order's own) checked,
// valued, taxed and printed, then the comments-only summary, the order
// discount, the VAT slots and the totals, and the tail.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_tax/tax_details.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/line_codes.h"

namespace {

constexpr int OPDETPR_FILE = 381;

int call(invoice_run_context& ctx, invp_unit_fn fn) { return fn ? fn(ctx) : 0; }

// Whether the batch or serial details of a product line follow it.
bool details_follow(const invoice_run_context& ctx) {
    if (ctx.order_line.line_type[0] != 'P') return false;
    const stock_row& s = ctx.stock;
    switch (ctx.batch_print_mode) {
    case 'A':
        return true;
    case 'T':
        return s.traceability[0] == 'B' || s.traceability[0] == 'F';
    case 'S':
        return s.serial_numbered[0] == 'S' ||
               (s.serial_numbered[0] == 'P' && stock_po_serials_on() && !ctx.is_credit_note);
    default:
        return false;
    }
}

// The single line of a document of comments only: the document's totals
// under the text of "comment_only".
void comments_only_line(invoice_run_context& ctx) {
    const std::string text = fmsg("comment_only");
    ctx.order_line = opdet_row{};
    ctx.order_line_x = opdet_x{};
    ctx.order_line.line_type[0] = 'P';
    field_set(ctx.order_line.description, std::string_view(text).substr(0, 20));
    field_set(ctx.order_line.long_description, std::string_view(text).substr(0, 40));
    ctx.line_net = ctx.doc_goods_total;
    ctx.line_vat = ctx.doc_vat_total;
    ctx.line_gross = ctx.doc_gross_total;
    if (using_legal_paper_india()) {
        // Its excise texts are those of the whole document.
        ctx.line_excise = ctx.doc_excise_total;
        ctx.line_excise_base = ctx.doc_excise_base_total;
        ctx.order_line_x.excise_amount = ctx.doc_excise_total;
        ctx.order_line_x.assessed_value = ctx.doc_excise_base_total;
    }
    call(ctx, ctx.units.print_line);
}

// The contract component a credit note's product line gives back: it must
// be readable with lock and, where it is the main component, the new main
// component must be live. A failure is logged on the run log; the document
// goes on.
void component_checks(invoice_run_context& ctx) {
    if (!using_da0476() || !ctx.is_credit_note || ctx.order_line.line_type[0] != 'P') return;
    const opdet_x& x = ctx.order_line_x;
    const std::string component(rtrim(field_text(x.cn_component_number, sizeof x.cn_component_number)));
    if (component.empty()) return;
    const invp_document_services* services = invp_document_get_services();
    if (!services) return;
    auto log = [&](const std::string& text) {
        ctx.message = text;
        call(ctx, ctx.units.acc_error_log);
    };
    std::string failure;
    const std::string system(rtrim(field_text(x.cn_system_number, sizeof x.cn_system_number)));
    if (services->component_read_locked &&
        services->component_read_locked(ctx, component.c_str(), system.c_str(), failure) != 0)
        log(failure);
    if (component != "00001" || !services->component_live) return;
    const std::string main(rtrim(field_text(x.cn_new_main_comp, sizeof x.cn_new_main_comp)));
    failure.clear();
    if (services->component_live(ctx, main.c_str(), failure) != 0) log(failure);
}

// The legal-paper row of the current line (zeros when missing or legal
// papers are not on documents).
void line_legal_read(invoice_run_context& ctx) {
    ctx.legal_line = opdetl_row{};
    if (!using_legal_paper_doc()) return;
    char key[16] = {};
    std::memcpy(key, ctx.order_line.line_key, 14);
    const errcode_kept kept;
    if (!lp_record_read(LP_READ_EQUAL, 0, key, 0, &ctx.legal_line, LP_ORDER_LINE)) ctx.legal_line = opdetl_row{};
}

}  // namespace

void invp_line_project(invoice_run_context& ctx) {
    const opdet_row& line = ctx.order_line;
    const int number = opdet_line_number(line);
    ctx.line_project_ref[0] = '\0';
    opdetpr_row row{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", line.line_key, number);
    bool found = FileRead(OPDETPR_FILE, 1, 'D', 1, key, 0, &row, 0) && errcode == 0;
    const std::string source(trim(field_text(ctx.order_header.source_order)));
    if (!found && !source.empty()) {
        std::snprintf(key, sizeof key, "%-10.10s%4d", source.c_str(), number);
        found = FileRead(OPDETPR_FILE, 1, 'D', 1, key, 0, &row, 0) && errcode == 0;
    }
    if (found) field_set(ctx.line_project_ref, field_text(row.project));
}

void invp_doc_count(invoice_run_context& ctx) {
    const int kind = ctx.is_credit_note ? 1 : 0;
    const int stream = ctx.stream >= 0 && ctx.stream < INVP_STREAMS ? ctx.stream : INVP_STREAM_NORMAL;
    ctx.doc_count[stream][kind] += 1;
    ctx.batch_print_mode = kind ? ctx.batch_info_crn : ctx.batch_info_inv;
    ctx.order_doc_count += 1;
    call(ctx, ctx.units.print_header);
}

int invp_doc_body(invoice_run_context& ctx) {
    char order[OPHEAD_KEY_SIZE] = {};
    std::snprintf(order, sizeof order, "%-10.10s", ctx.order_header.order_number);

    ctx.letters_wanted = 0;
    const invp_document_services* services = invp_document_get_services();
    if (services && services->payment_terms) services->payment_terms(ctx);
    invp_doc_count(ctx);
    ctx.order_lines_total = using_da0514_da0864() ? 0 : order_lines_value(order, ctx.opdet_handle);
    ctx.doc_line_count = 0;
    ctx.invp_line_source = 2;
    ctx.comments_only = ctx.order_header.comment_only[0] == 'Y' ? -1 : 0;
    call(ctx, ctx.units.grid_build);
    // The tax report of the legal papers, unless the document is reprinted.
    const std::string legal(trim(syskey_value("LEGALPAPER")));
    const bool tax_report =
        (legal == "INVOICE" || legal == "COMMERCIAL" || legal == "INDIA") &&
        !invp_printed_again(ctx);

    int result = 0;
    int after = 0;
    // The line as read, so that one the document leaves as it was is not
    // written again.
    opdet_row as_read{};
    opdet_x as_read_x{};
    for (;;) {
        bool from_grid = false;
        if (ctx.invp_line_source == 1) {
            if (!ctx.units.grid_next_line || ctx.units.grid_next_line(ctx) != -1) {
                ctx.invp_line_source = 2;
                continue;
            }
            if (std::strncmp(ctx.order_line.line_key, order, 10) != 0) continue;
            from_grid = true;
        } else {
            opdet_row next{};
            opdet_x next_x{};
            if (!opdet_next(ctx.opdet_handle, order, after, next, next_x)) {
                // Only the end of the order's lines ends the document; a
                // document cut short by a failed read would pass for whole.
                if (errcode != ENDFILE) result = -1;
                break;
            }
            after = opdet_line_number(next);
            // The line stays locked until the document's transaction ends.
            if (!opdet_read(ctx.opdet_handle, order, after, 1, ctx.order_line, ctx.order_line_x)) {
                result = -1;
                break;
            }
            as_read = ctx.order_line;
            as_read_x = ctx.order_line_x;
        }
        opdet_row& line = ctx.order_line;
        line_legal_read(ctx);
        const bool member = !from_grid && ctx.units.grid_member && ctx.units.grid_member(ctx) != 0;
        if (!member) ctx.doc_line_count += 1;

        const char type = line.line_type[0];
        ctx.line_print_flag = 0;
        if (type == 'C') {
            if (std::strncmp(line.warehouse, "di", 2) != 0) continue;
            ctx.line_print_flag = -1;
        }
        if ((type == 'P' || type == 'S' || type == 'B' || type == 'b') && line.bundle_link[0] != 'B') {
            if (ctx.project_installed) invp_line_project(ctx);
            // A replaced account is logged by the check; the document goes on.
            if (call(ctx, ctx.units.line_accounts_check) == 1) ctx.account_error = -1;
        }
        if (member) continue;

        if (invp_line_values(ctx) != 0 && !from_grid &&
            opdet_changed(as_read, as_read_x, line, ctx.order_line_x)) {
            // The line keeps its VAT codes and derived discount.
            if (!opdet_rewrite(ctx.opdet_handle, line, ctx.order_line_x)) {
                result = -1;
                break;
            }
        }
        if (!ctx.comments_only || ctx.line_print_flag) call(ctx, ctx.units.print_line);
        if (details_follow(ctx)) call(ctx, ctx.units.print_line_details);
        // A reporting row not written leaves the order whole for a later run.
        if (tax_report && call(ctx, ctx.units.tax_report_rows) < 0) {
            result = -1;
            break;
        }
        component_checks(ctx);
    }
    call(ctx, ctx.units.grid_release);
    if (result != 0) return result;
    if (tax_report && call(ctx, ctx.units.tax_report_header) < 0) return -1;
    if (ctx.comments_only) comments_only_line(ctx);
    // Where charge schemes or the sales-tax library are in use the order's
    // charge lines take the place of the discount line.
    if (!using_da0514() && !using_da0263()) call(ctx, ctx.units.discount_lines);
    else call(ctx, ctx.units.charge_lines);
    invp_order_discount(ctx);
    invp_vat_slots_post(ctx);
    invp_doc_totals(ctx);
    call(ctx, ctx.units.print_tail);
    return 0;
}

void invp_invoice_document_install(invoice_units& units) {
    units.document_header = invp_doc_header;
    units.document_body = invp_doc_body;
    units.line_tax = invp_line_tax;
}
