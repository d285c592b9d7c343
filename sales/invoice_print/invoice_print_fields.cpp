// The invoice's print fields that other services give (see
// invoice_print_fields.h).
#include "sales/invoice_print/invoice_print_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/stock/ean_codes/ean_codes.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/excise/excise.h"
#include "common/orders/sales_tax_window/sales_tax_window.h"
#include "extensions/sales.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/dir_table.h"
#include "records/services/using.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_print/invoice_print_state.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/order_print_fields/order_print_fields.h"
#include "tables/company_tax.h"

namespace {

// Both lookups of invp_customer_registrations pass this slot, first for the invoice account and
// then for the delivery account.
constexpr int CUSTOMER_SLOT = 3;

bool blank(std::string_view s) { return trim(s).empty(); }

// The template takes the field as an array, so its width N comes from the declaration and a
// pointer will not compile. The result is a string of its own, independent of the record.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

// Decimals are held to 0 to 9 and a value that is not finite prints as zero: 12.5 at 2 decimals
// gives "12.50", NaN at 2 gives "0.00".
std::string amount_text(double value, int decimals) {
    char t[48];
    std::snprintf(t, sizeof t, "%.*f", std::clamp(decimals, 0, 9), std::isfinite(value) ? value : 0.0);
    return t;
}

// The header of an order, read without lock; false when it is missing.
bool read_order_header(const std::string& order, ophead_row& row) {
    if (order.empty()) return false;
    const errcode_kept kept;
    dir_table table("OPFILESDD", "ophead.m", 0, 0);
    if (!table.ok()) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is left-aligned, blank-filled and cut at ten characters: "A123" becomes "A123" and
    // six blanks.
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    // The row is cleared just before the read, so the earlier false returns leave the caller's row
    // as it was. Callers have to test the result before they use the row.
    row = ophead_row{};
    return ARead(table.handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// The six registration fields of a row of the company's or a customer's
// registrations, under prefix.
template <class Row>
void bind_registrations(const Row& x, const char* prefix, invp_binder& b) {
    // An empty prefix binds "cst_reg_no", while "d_" binds "d_cst_reg_no", so two sets can stand
    // in one block.
    const std::string p(prefix);
    b.text(p + "cst_reg_no", text_of(x.cst_reg_no));
    b.text(p + "cst_reg_date", text_of(x.cst_reg_date));
    b.text(p + "sst_reg_no", text_of(x.sst_reg_no));
    b.text(p + "sst_reg_date", text_of(x.sst_reg_date));
    b.text(p + "et_reg_no", text_of(x.et_reg_no));
    b.text(p + "et_reg_date", text_of(x.et_reg_date));
}

// What the shipping fields of a block print, kept while the block may be
// bound again.
struct ship_block {
    ophead_row header{};
    order_print_context print{};
    // print.excise_codes points into this array once fill_tax_form has run. Copying the block
    // after that would leave the copy pointing at the old one, which is why it is shared by
    // pointer.
    taxcode_slot excise[TAXFORM_SLOTS]{};
};

// The fiscal tax form of the document into the print context: its excise
// per code (rate, excise, excisable value), its packages, the excise total
// in words, the company's tax address and the totals.
void fill_tax_form(const invoice_run_context& ctx, ship_block& s) {
    // The slots are copied first because the print context keeps a pointer to them until the
    // service runs, when the context's own slots may hold other values.
    std::memcpy(s.excise, ctx.excise_slots, sizeof s.excise);
    // The cast reads the slots as rows of 28 characters, so it depends on taxcode_slot being
    // exactly 28 bytes long.
    s.print.excise_codes = reinterpret_cast<const char(*)[28]>(s.excise);
    double excisable = 0;
    // Free slots are left out of the excisable total: bases of 100 and 50 with a free slot between
    // them give 150.
    for (const taxcode_slot& slot : ctx.excise_slots)
        if (slot.code[0] != TAXFORM_FREE) excisable += slot.base;
    char format[16];
    // This builds a printf format for taxform_fill; with 2 decimals it comes out as "%20.2f". The
    // doubled percent sign leaves a single one in the result.
    std::snprintf(format, sizeof format, "%%20.%df", std::clamp(ctx.doc_decimals, 0, 9));
    const char* texts[6];
    for (int i = 0; i < 6; ++i) texts[i] = ctx.tax_address[i];
    const std::string currency(rtrim(field_text(ctx.doc_currency)));
    taxform_area area;
    {
        const errcode_kept kept;
        taxform_fill(&area, ctx.excise_slots, ctx.package_slots, ctx.doc_excise_total, excisable, format,
                     currency.c_str(), 0, texts, "print_form4");
    }
    // Both ends are trimmed because amounts made with a 20-wide format carry leading blanks. A
    // text too long for its target is cut and still terminated.
    auto copy = [](char* to, size_t size, const char* from) { std::snprintf(to, size, "%s", std::string(trim(from)).c_str()); };
    for (int i = 0; i < TAXFORM_SLOTS; ++i) {
        copy(s.print.excise_rate[i], sizeof s.print.excise_rate[i], area.rates[i]);
        copy(s.print.excise_amount[i], sizeof s.print.excise_amount[i], area.taxes[i]);
        copy(s.print.excisable_value[i], sizeof s.print.excisable_value[i], area.bases[i]);
        // A free package slot gets the '}' mark and its description and count are passed over. The
        // excise columns above are copied for the slot either way, as excise and packages fill
        // their slots independently.
        if (ctx.package_slots[i].code[0] == TAXFORM_FREE) {
            s.print.package_code[i][0] = '}';
            continue;
        }
        copy(s.print.package_code[i], sizeof s.print.package_code[i], area.pack_codes[i]);
        copy(s.print.package_desc[i], sizeof s.print.package_desc[i], area.pack_descs[i]);
        copy(s.print.number_in_pack[i], sizeof s.print.number_in_pack[i], area.pack_counts[i]);
    }
    copy(s.print.line3, sizeof s.print.line3, area.words[0]);
    copy(s.print.line4, sizeof s.print.line4, area.words[1]);
    for (int i = 0; i < 6; ++i) copy(s.print.tax_address[i], sizeof s.print.tax_address[i], area.texts[i]);
    copy(s.print.total_excise, sizeof s.print.total_excise, area.total);
    copy(s.print.total_excisable, sizeof s.print.total_excisable, area.second_total);
}

}  // namespace

std::string invp_alt(const std::string& amount, char code, int decimals) {
    // A blank amount stays blank without a conversion, so a tax that was blanked for being zero
    // shows nothing in the alternative currency either.
    if (blank(amount)) return "";
    const errcode_kept kept;
    return std::string(trim(op_doc_list(amount.c_str(), code, decimals)));
}

bool invp_gross_sale(const invoice_run_context& ctx) {
    return using_da0418() && aus_is_sale_i(&ctx.order_header);
}

void invp_currency_fields(const invoice_run_context& ctx, invp_binder& b) {
    if (!using_da0659()) {
        b.text("currcode", rtrim(field_text(ctx.doc_currency)));
        return;
    }
    const errcode_kept kept;
    // A null amount is passed here because a currency code is wanted, not a converted figure.
    b.text("currcode", trim(op_doc_list(nullptr, OP_DOC_CUSTOMER, ctx.doc_decimals)));
    b.text("alt_currcode", trim(op_doc_list(nullptr, OP_DOC_ALT_CODE, ctx.doc_decimals)));
}

void invp_company_registrations(const invoice_run_context& ctx, invp_binder& b) {
    if (!using_da0689()) return;
    const errcode_kept kept;
    dir_table table("CEFILESDD", "comptax.m", 0, 0);
    if (!table.ok()) return;
    char key[RECORD_KEY_MAX + 1] = {};
    // The address line is trimmed, then padded or cut to the 30 characters of the key. When no row
    // matches, none of the registration fields are bound.
    std::snprintf(key, sizeof key, "%-30.30s", std::string(rtrim(field_text(ctx.company_address[0]))).c_str());
    comptax_row row{};
    if (ARead(table.handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return;
    // These unprefixed names are the same ones that invp_customer_registrations binds for the
    // invoice customer.
    bind_registrations(row, "", b);
    b.text("et_division", text_of(row.et_division));
    const char* ranges[5] = {row.excise_range1, row.excise_range2, row.excise_range3, row.excise_range4,
                             row.excise_range5};
    // The pointers have lost their array size, so the width of 31 is given by hand. The form's
    // elements count from 1, hence i + 1.
    for (int i = 0; i < 5; ++i) b.text("excise_range", rtrim(field_text(ranges[i], 31)), i + 1);
}

void invp_customer_registrations(const invoice_run_context& ctx, invp_binder& b) {
    if (!using_da0689()) return;
    const ophead_row& h = ctx.order_header;
    const std::string delivery(rtrim(field_text(h.customer)));
    std::string invoice(rtrim(field_text(h.invoice_account)));
    // An order without an invoice account is invoiced to its delivery customer, so both lookups
    // below then read the same account.
    if (invoice.empty()) invoice = delivery;
    slcust_x x{};
    if (invp_customer_tax_registrations(invoice, CUSTOMER_SLOT, x)) bind_registrations(x, "", b);
    // x is used again here, so the lookup's result is tested before the CST number: after a failed
    // lookup x could still hold the invoice customer's values.
    if (invp_customer_tax_registrations(delivery, CUSTOMER_SLOT, x) && !blank(field_text(x.cst_reg_no)))
        bind_registrations(x, "d_", b);
}

void invp_reference_fields(const invoice_run_context& ctx, invp_binder& b) {
    if (!using_da0687() || (using_da0789() && ctx.vat_protocol_on)) return;
    // The number is the reference drawn from the document's range, where
    // one is in force for its kind.
    const bool ranged = (ctx.is_credit_note && !blank(ctx.crn_range_code)) || !blank(ctx.inv_range_code);
    // Without a range the reference is empty. The prompt is then not bound, but "check_no" or
    // "check_not" still is, with a blank value.
    const std::string reference = ranged ? std::string(rtrim(field_text(ctx.doc_number))) : std::string();
    if (!reference.empty() &&
        (fieldenq("print_form1", "check_no_prompt") == 1 || fieldenq("print_form2", "check_no_prompt") == 1))
        b.text("check_no_prompt", fmsg("check_no_prompt"));
    // "check_no" on print_form1 takes precedence; "check_not" on print_form2 is looked for when
    // the first form lacks it.
    if (fieldenq("print_form1", "check_no") == 1)
        b.text("check_no", reference);
    else if (fieldenq("print_form2", "check_not") == 1)
        b.text("check_not", reference);
}

void invp_credited_invoice_field(const invoice_run_context& ctx, invp_binder& b) {
    const std::string credited(trim(field_text(ctx.order_header_x.acn_from_order)));
    if (credited.empty()) return;
    ophead_row row{};
    // The credited order's own number stands in when its header cannot be read. A header that is
    // found replaces it, even with a blank invoice number.
    std::string number = credited;
    if (read_order_header(credited, row)) number = rtrim(field_text(row.reserved_354, sizeof row.reserved_354));
    b.text("acn_inv_no", number);
}

void invp_ship_and_tax_form_fields(const invoice_run_context& ctx, invp_binder& b) {
    // The block is shared with the service bound below, which keeps it alive after this function
    // returns.
    auto s = std::make_shared<ship_block>();
    s->header = ctx.order_header;
    s->print.read_customer = 1;
    s->print.read_payment = 1;
    // Every package starts out marked as unused. fill_tax_form overwrites the mark for packages in
    // use, and without the tax form the marks stay.
    for (auto& code : s->print.package_code) code[0] = '}';
    {
        const errcode_kept kept;
        // The addresses are fetched before the department and the tax form are filled in, since
        // these write to the same print context and their values have to stand.
        op_get_print_addresses(&s->header, &s->print);
    }
    std::snprintf(s->print.shipdept, sizeof s->print.shipdept, "%s",
                  std::string(rtrim(field_text(ctx.order_header.shipping_department))).c_str());
    if (using_legal_paper_india()) fill_tax_form(ctx, *s);
    // The lambda holds its own reference to the block, so it can run later, and more than once,
    // without reading ctx.
    b.service([s](int* count) {
        const errcode_kept kept;
        op_put_ship_fields(&s->header, &s->print, count, nullptr, 0);
    });
}

void invp_original_customer_fields(invoice_run_context& ctx, const std::string& source_order, invp_binder& b) {
    if (ctx.order_header.status[0] != 'C') return;
    // The header is not read when print_form3 has neither field, which spares a table read per
    // line.
    if (fieldenq("print_form3", "orig_cust_code") != 1 && fieldenq("print_form3", "orig_cust_name") != 1) return;
    invp_print_state& p = invp_print(ctx);
    // The last source order read is kept in the print state, misses included. Lines from orders A,
    // A, B cost two reads, and orig_read tells a kept answer from no answer yet.
    if (!p.orig_read || source_order != p.orig_source) {
        std::snprintf(p.orig_source, sizeof p.orig_source, "%.10s", source_order.c_str());
        p.orig_read = 1;
        p.orig_found = read_order_header(source_order, p.orig_header) ? 1 : 0;
    }
    if (!p.orig_found) return;
    b.text("orig_cust_code", rtrim(field_text(p.orig_header.customer)));
    b.text("orig_cust_name", rtrim(field_text(p.orig_header.address1)));
}

void invp_ean_fields(const invoice_run_context& ctx, invp_binder& b) {
    const opdet_row& l = ctx.order_line;
    // Warehouse and product are copied out because the service may run after ctx.order_line has
    // moved on to another line.
    const std::string warehouse(rtrim(field_text(l.warehouse))), product(rtrim(field_text(l.product)));
    const bool service = l.line_type[0] == 'S';
    b.service([warehouse, product, service](int* count) {
        const errcode_kept kept;
        if (service)
            ean_load_fields(count, EAN_OP_SERVICE, warehouse.c_str(), product.c_str());
        else
            ean_load_all_fields(count, warehouse.c_str(), product.c_str());
    });
}

void invp_sales_tax_fields(const invoice_run_context& ctx, invp_binder& b) {
    if (!using_da0460()) return;
    const int d = ctx.doc_decimals;
    const bool foreign_kept = using_da0460_da0525() != 0;
    const std::string currency(trim(field_text(ctx.doc_currency)));
    // A blank document currency counts as the base currency, so its foreign tax amounts stay
    // blank.
    const bool foreign = !currency.empty() && currency != trim(syskey_value("BASECURR"));
    for (int k = 0; k < 3; ++k) {
        const int n = k + 1;
        // The three codes sit in one field, three characters each at a spacing of four: k = 1
        // takes characters 4 to 6, counted from 0.
        b.text("tax_code", trim(std::string_view(ctx.order_header_x.stax_code + 4 * k, 3)), n);
        b.text("tax_description", rtrim(field_text(ctx.tax_descriptions[k])), n);
        const double amount = stax_amount_get(&ctx.order_header_x, k);
        // The test is on the rounded amount: at 2 decimals 0.004 prints blank rather than "0.00",
        // while 12.5 prints "12.50".
        const std::string text = pellround(amount, d) == 0 ? std::string() : amount_text(amount, d);
        b.text("tax_amount", text, n);
        if (foreign_kept) {
            const double foreign_amount = stax_amountf_get(&ctx.order_header_x, k);
            b.text("tax_amountf",
                   foreign && pellround(foreign_amount, d) != 0 ? amount_text(foreign_amount, d) : std::string(), n);
        }
        // The conversion starts from the printed text, not from the stored amount, so it works on
        // the figure already rounded to d decimals.
        b.text("tax_amount_alt", invp_alt(text, OP_DOC_TOTAL, d), n);
    }
}
