/*
 * Compares an invoice's legal-paper header with its order's, tells whether an order line bears
 * IPI, and puts tax fields on forms. The check reads both rows, walks a table of paired fields and
 * writes the invoice's row back, so it changes stored data as well as reporting. The exemption
 * test leaves the tax rules to lp_line_tax_rates and looks at one character of what comes back.
 * The two display functions only read the rows they are given.
 */
#include "common/tax/brazil_taxes/po_tax_headers.h"

#include <cstdio>
#include <string>

#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"

namespace {

// A field of the invoice's header and the order's, with the message that
// tells them apart.
struct header_field {
    // Points into the caller's invoice row, so a value set through it ends up in the row that is
    // written back; the order's side is only read.
    char* invoice;
    size_t invoice_width;
    const char* order;
    size_t order_width;
    const char* message;
};

// Both sides of a comparison pass through here, so padding alone does not count as a difference
// and a field of spaces gives an empty string.
std::string text(const char* field, size_t width) { return std::string(trim(field_text(field, width))); }

std::string amount_text(double value, int decimals) {
    char out[64];
    // Left-justified in 20 places: 12.5 with 2 decimals gives "12.50" and 15 spaces. A negative
    // precision would make printf fall back to six decimals, hence the floor of 0.
    std::snprintf(out, sizeof out, "%-20.*f", decimals < 0 ? 0 : decimals, value);
    return out;
}

}  // namespace

int lp_inv_header_check(const char* order_key, const char* invoice_key, poinvhl_row* invoice_header_lp) {
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s", order_key ? order_key : "");
    poheadl_row order{};
    // Leaves before invoice_header_lp is touched, so the caller's row keeps what it held and
    // nothing is written.
    if (!lp_record_read(LP_READ_EQUAL, 1, key, 0, &order, LP_PO_HEAD)) return -1;

    std::snprintf(key, sizeof key, "%-18.18s", invoice_key ? invoice_key : "");
    poinvhl_row& invoice = *invoice_header_lp;
    // The outcome is needed twice: a new row gets its key here, and the write at the end adds it
    // instead of rewriting it.
    const bool exists = lp_record_read(LP_READ_EQUAL, 1, key, 0, &invoice, LP_PO_INV_HEAD) != 0;
    if (!exists) std::snprintf(invoice.invoice_key, sizeof invoice.invoice_key, "%-18.18s", invoice_key ? invoice_key : "");

    header_field fields[] = {
        {invoice.ipi_tax_op, sizeof invoice.ipi_tax_op, order.ipi_tax_op, sizeof order.ipi_tax_op, "diff_ipi_tax_op"},
        {invoice.icms_tax_op, sizeof invoice.icms_tax_op, order.icms_tax_op, sizeof order.icms_tax_op,
         "diff_icms_tax_op"},
        {invoice.del_state, sizeof invoice.del_state, order.del_state, sizeof order.del_state, "diff_state"},
        {invoice.ipi_on_icms, sizeof invoice.ipi_on_icms, order.ipi_on_icms, sizeof order.ipi_on_icms,
         "diff_ipi_on_icms"},
        {invoice.transit_code, sizeof invoice.transit_code, order.transit_code, sizeof order.transit_code,
         "diff_transit_code"},
    };
    int result = -1;
    for (auto& f : fields) {
        const std::string mine = text(f.invoice, f.invoice_width);
        const std::string theirs = text(f.order, f.order_width);
        // Blank fields are filled even after a difference was found, as only the other branch
        // looks at result. With "1" against "2", then "3" against "4", then a blank field, one
        // message is shown, the blank is filled and the result is 0.
        if (mine.empty()) {
            field_set(f.invoice, f.invoice_width, field_text(f.order, f.order_width));
        } else if (result == -1 && mine != theirs) {
            fpopmsg(f.message, mine, theirs);
            result = 0;
        }
    }
    // Written whatever the result, so the filled fields are kept also when a difference was shown;
    // a differing field keeps the invoice's value.
    lp_record_write(exists ? LP_WRITE_REWRITE : LP_WRITE_ADD, 1, &invoice, LP_PO_INV_HEAD);
    return result;
}

int lp_line_ipi_exempt(const poheadl_row* header_lp, const podet_row* line) {
    lp_tax_matrix matrix{};
    char block[LP_COMMENT_KEY];
    cestate_row state{};
    stockl_row item{};
    const std::string warehouse(field_text(line->warehouse));
    const std::string product(field_text(line->product));
    const bool found = lp_line_tax_rates(header_lp->icms_tax_op, header_lp->ipi_tax_op, &matrix, block, &item, &state,
                                         header_lp->del_state, line->line_type[0], warehouse.c_str(), product.c_str());
    // block starts uninitialised and is read only once found is true, so the order of the two
    // tests matters.
    return found && block[LP_IPI_TYPE_AT] == '1' ? 0 : -1;
}

void lp_po_header_tax_show(const poheadl_row* header_lp) {
    const char* form = "header_details";
    putfield(form, "ipi_tax_op_msg", fmsg("ipi_tax_op_msg"));
    putfield(form, "icms_tax_op_msg", fmsg("icms_tax_op_msg"));
    putfield(form, "del_state_msg", fmsg("del_state_msg"));
    putfield(form, "ipi_on_icms_msg", fmsg("icms_on_ipi_msg"));
    putfield(form, "ipi_tax_op", field_text(header_lp->ipi_tax_op));
    putfield(form, "icms_tax_op", field_text(header_lp->icms_tax_op));
    putfield(form, "del_state", field_text(header_lp->del_state));
    putfield(form, "ipi_on_icms", field_text(header_lp->ipi_on_icms));
}

void lp_inv_line_tax_show(const poinvdl_row* lp_line, int decimals, double quantity, double price) {
    const char* form = "extra_info";
    for (const char* label :
         {"amount_msg", "tax_rate_msg", "disc_rate_msg", "disc_amt_msg", "icms_msg", "ipi_msg", "use_code_msg"})
        putfield(form, label, fmsg(label));
    putfield(form, "ipi", amount_text(lp_line->ipi_value, decimals));
    putfield(form, "icms", amount_text(lp_line->icms_value, decimals));
    putfield(form, "ipi_rate", amount_text(lp_line->ipi_rate, decimals));
    putfield(form, "icms_rate", amount_text(lp_line->icms_rate, decimals));
    putfield(form, "icms_disc", amount_text(lp_line->icms_reduction, decimals));
    putfield(form, "icms_disc_rate", amount_text(lp_line->icms_red_rate, decimals));
    // Rounded before it is formatted: 3 at 1.25 with 2 decimals shows 3.75.
    putfield(form, "value", amount_text(pellround(quantity * price, decimals), decimals));
    putfield(form, "use_code", field_text(lp_line->use_code));
}
