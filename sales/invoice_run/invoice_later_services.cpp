// The services the invoice run calls around its documents that live in
// their own units: consolidation, the scheduled-order update, automatic
// credit notes, the original order of an invoiced derived order, the
// Intrastat table. A member left empty is a feature this build does without;
// the engine then answers for it as its header says.
#include "sales/invoice_run/invoice_engine.h"

#include <cstdio>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/orders/original_orders/original_orders.h"
#include "sales/auto_credit_notes/auto_credit_notes.h"
#include "sales/invoice_consolidation/invoice_consolidation.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_run/invoice_letters.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/schedule_update/schedule_update.h"

const opinv_later_services* opinv_later_services_built() {
    static const opinv_later_services services = [] {
        opinv_later_services s;
        s.auto_credit_note = acn_run_credit_note;
        s.auto_credit_begin = acn_run_begin;
        s.auto_credit_end = acn_run_end;
        s.consolidate = invcons_consolidate;
        s.intrastat_open = invp_intrastat_open;
        s.schedule_update = so_schedule_service;
        // The letters say themselves when they cannot be made; the document
        // goes on either way.
        s.letters = [](invoice_run_context& ctx) { return invp_letters_generate(ctx) > 0 ? 0 : -1; };
        s.letter_charges = invp_letter_charges;
        s.letters_spool = invp_letters_spool;
        // The instant invoice of an order whose asset templates cannot all
        // be carried out is refused (each failing template shows why).
        s.asset_templates = [](invoice_run_context& ctx) {
            fa_context fa;
            fa_int_init(fa);
            char header[16];
            std::snprintf(header, sizeof header, "%-10.10s", ctx.order_no);
            return fa_order_templates_check(header, fa) ? 0 : -1;
        };
        // The base order closes once its last derived order is invoiced.
        s.original_orders = [](invoice_run_context& ctx) {
            oo_invoice_update(ctx.order_no);
            return 0;
        };
        return s;
    }();
    return &services;
}
