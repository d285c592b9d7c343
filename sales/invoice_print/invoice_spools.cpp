// The spools of the invoice run and the binding of a document's print
// forms: invoices and credit notes apart, and within each kind the
// documents of EDI partners, of direct-debit orders, of orders that ask
// for no printed invoice, and all others.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/form_fields.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/print_forms.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "sales/invoice_print/invoice_print.h"
#include "sales/invoice_print/invoice_print_state.h"
#include "sales/invoice_run/invoice_run_context.h"

namespace {

// A run never holds more spools open at once.
constexpr int MAX_OPEN_SPOOLS = 12;

// The forms of a document.
const char* const DOCUMENT_FORMS[] = {"print_form1", "print_form2", "print_form3", "print_form4"};

// Titles of the run's spools by stream and kind.
const char* const SPOOL_TITLES[INVP_STREAMS][2] = {
    {"invoices_file", "credit_notes_file"},
    {"edi_invoices_file", "edi_credit_file"},
    {"dd_invoices_file", "dd_credit_file"},
    {"pi_invoices_file", "pi_credit_file"},
};

// The EDI partner account of the order by EOOPINVREF.
void partner_account(const invoice_run_context& ctx, char* out, size_t size) {
    const std::string kind(trim(ctx.edi_reference_kind));
    const ophead_row& h = ctx.order_header;
    const std::string_view account = kind == "INVOICE" ? field_text(h.invoice_account)
                                     : kind == "GROUP"  ? field_text(h.group_reference)
                                                        : field_text(h.statement_account);
    std::snprintf(out, size, "%.*s", static_cast<int>(account.size()), account.data());
}

// Reads the partner row of the order into the state; true when the
// customer is an EDI customer with a partner row.
bool read_partner(invoice_run_context& ctx, invp_print_state& p) {
    partner_account(ctx, p.edi_account, sizeof p.edi_account);
    if (p.edi_static < 0 || trim(p.edi_account).empty()) return false;
    p.edi_partner = eostatic_row{};
    char key[16];
    std::snprintf(key, sizeof key, "%-9.9s", p.edi_account);
    if (ARead(p.edi_static, DBI_EQUAL, key, 1, 0, &p.edi_partner, sizeof p.edi_partner) < 0) return false;
    return p.edi_partner.export_flag == 'Y';
}

// The stream the document goes to, by its flags.
int stream_of(const invoice_run_context& ctx, const invp_print_state& p) {
    const bool edi_allowed = ctx.is_credit_note ? p.edi_crn_allowed : p.edi_inv_allowed;
    if (p.edi_doc && edi_allowed) return INVP_STREAM_EDI;
    if (p.pi_doc) return INVP_STREAM_SEPARATE;
    if (p.dd_doc) return INVP_STREAM_DIRECT_DEBIT;
    return INVP_STREAM_NORMAL;
}

}  // namespace

int invp_spool_route(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    const ophead_row& h = ctx.order_header;
    ctx.is_credit_note = std::strncmp(h.order_number, "CN", 2) == 0 ? -1 : 0;
    p.edi_doc = p.edi_done_doc = p.edi_inv_allowed = p.edi_crn_allowed = p.dd_doc = p.pi_doc = 0;
    p.edi_account[0] = '\0';

    if (ctx.edi_invoices && read_partner(ctx, p)) {
        p.edi_inv_allowed = p.edi_partner.invoice_mode != 'S' ? -1 : 0;
        p.edi_crn_allowed = p.edi_partner.credit_mode != 'S' ? -1 : 0;
        const bool credit_code = !trim(field_text(p.edi_partner.credit_code, sizeof p.edi_partner.credit_code)).empty();
        const bool edi = !ctx.is_credit_note || credit_code;
        const char status = h.status[0];
        if (status == '7' || (status == 'C' && !invp_printed_again(ctx)))
            p.edi_doc = edi ? -1 : 0;
        else if (status == '8' || (status == 'C' && invp_printed_again(ctx)))
            p.edi_done_doc = edi ? -1 : 0;
    }
    const bool no_print = h.produce_invs[0] == 'N';
    const bool direct_debit = h.direct_debit[0] == 'D';
    p.crn_reference[0] = p.crn_date[0] = '\0';

    const int kind = ctx.is_credit_note ? 1 : 0;
    if (ctx.instant_mode) {
        static const char* const titles[4][2] = {{"edi_invoice", "edi_credit_note"},
                                                 {"dir_deb_invoice", "dir_deb_credit_note"},
                                                 {"no_invoice", "no_credit_note"},
                                                 {"invoice", "credit_note"}};
        const int pick = p.edi_doc || p.edi_done_doc ? 0 : direct_debit ? 1 : no_print ? 2 : 3;
        static const int streams[4] = {INVP_STREAM_EDI, INVP_STREAM_DIRECT_DEBIT, INVP_STREAM_SEPARATE,
                                       INVP_STREAM_NORMAL};
        ctx.stream = streams[pick];
        int handle = 0;
        if (spoolopn(12, fmsg(titles[pick][kind]), &handle) < 0) return 0;
        ctx.stream_spools[ctx.stream][kind] = handle;
        ctx.open_spool_count = 1;
        return 1;
    }

    if (no_print)
        p.pi_doc = -1;
    else if (direct_debit)
        p.dd_doc = -1;
    const int stream = stream_of(ctx, p);
    int& spool = ctx.stream_spools[stream][kind];
    if (spool <= 0) {
        if (ctx.open_spool_count >= MAX_OPEN_SPOOLS) return 0;
        int handle = 0;
        if (spoolopn(13, fmsg(SPOOL_TITLES[stream][kind]), &handle) < 0) return 0;
        spool = handle;
        ctx.open_spool_count += 1;
    }
    ctx.stream = stream;
    return 1;
}

int invp_forms_bind(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    p.doc_weight = 0;
    const int kind = ctx.is_credit_note ? 1 : 0;
    const int spool = ctx.stream_spools[ctx.stream][kind];
    // The size columns of the lines form, at most ten.
    int first = 0, last = 0;
    const print_form* lines = print_form_find("print_form3");
    p.size_columns = lines && lines->field_limits("size", &first, &last) && last > 0 && last <= 10 ? last : 10;

    for (const char* form : DOCUMENT_FORMS) useprint(form, spool);
    ctx.bank_fields_on_form = 0;
    for (const char* form : {"print_form1", "print_form2", "print_form4"})
        for (const char* field : {"bank_name", "branch_number", "branch_address", "bank_acc_no", "bank_sort_code"})
            if (fieldenq(form, field) == 1) ctx.bank_fields_on_form = -1;
    p.supp_vat = syskey_yes("OPSUPPVAT", "00");
    if (p.supp_vat) useprint("print_form4b", spool);
    p.doc_spool = spool;
    p.forms_bound = -1;
    return 0;
}

int invp_forms_close(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    if (!p.forms_bound) return 0;
    for (const char* form : DOCUMENT_FORMS) endprint(form);
    if (p.supp_vat) endprint("print_form4b");
    p.forms_bound = 0;
    return 0;
}

int invp_spools_close(invoice_run_context& ctx) {
    for (int stream = 0; stream < INVP_STREAMS; ++stream)
        for (int kind = 0; kind < 2; ++kind) {
            int& spool = ctx.stream_spools[stream][kind];
            if (spool > 0 && ctx.doc_count[stream][kind] + ctx.reprinted_docs[stream][kind] > 0) {
                if (stream == INVP_STREAM_SEPARATE) _bkgflag = -1;
                spoolcl(spool);
                _bkgflag = 0;
            }
            spool = 0;
        }
    ctx.print.reset();
    return 0;
}
