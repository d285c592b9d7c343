// The commitment services that purchase order entry reaches through its
// hooks, registered at the start of vestrap.
#include "bundles/commitment_hooks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/commitments/budget_browse.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "common/purchasing/po_numbers/po_numbers.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_entry/po_entry.h"
#include "purchasing/requisition_orders/requisition_orders.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/po_numbers.h"
#include "tables/purchase_orders.h"

namespace {

constexpr int LINK_SLOT = 3;

bool commits(const podet_row& line) { return line.line_type[0] == 'P' || line.line_type[0] == 'S'; }

// Every line of an order commits when written: DA0585 with POCOMMST
// "PORDER".
bool order_level() { return using_da0585() != 0 && ponlcom_mode() == PONLCOM_PORDER; }

// The line's podetc.m row; false when it has none.
bool line_link(const podet_row& line, podetc_row& link) {
    char key[24];
    std::snprintf(key, sizeof key, "%-14.14s", line.order_no);
    link = podetc_row{};
    return FileRead(PODETC_FILE, LINK_SLOT, 'D', 1, key, 0, &link, 0) != 0;
}

// A line written new (old null), amended, or removed (line null): the old
// line's commitments go, the new line's are posted.
int line_commitments(const pohead_row& header, const podet_row* old_line, const podet_row* line) {
    if (old_line && commits(*old_line) && !ponlcom_order_line_reverse(header, *old_line)) return 0;
    if (!line || !commits(*line)) return 1;
    podetc_row link{};
    const bool linked = line_link(*line, link);
    if (!order_level() && (!linked || rtrim(field_text(link.commit_ref)).empty())) return 1;
    return ponlcom_order_line_commit(header, *line, linked ? &link : nullptr, false);
}

// A received product or service line: what arrived comes off its
// commitment; an order of a consolidated requisition (DA0682) is released
// per delivery location. Nothing to do while no commitments are recorded.
int receipt_commitments(const pohead_row& header, const char* receipt, const podet_row& before,
                        const podet_row& after, const podetc_row* link, int closed_short, const cevat_row* vat,
                        const cevat_ext* vat_x) {
    if (using_da0269() == 0 || ponlcom_mode() == PONLCOM_NONE) return 0;
    // A line of an order entered before commitments were kept was never
    // committed: it is received all the same, and the run log says that
    // its receipt released nothing.
    if (!ponlcom_line_committed(header, after)) {
        runlog_write(fmsg("commitment_none", std::string(after.order_no, 14)));
        return 0;
    }
    const bool moved = after.tran_recd_qty != before.tran_recd_qty || after.status[0] != before.status[0];
    const int decimals = nl_base_decimals(1);
    if (moved) {
        const bool per_location = using_da0682() != 0 && ponlcom_req_marked(after.order_no) != 0;
        const int released = per_location
                                 ? ponlcom_loc_receipt_release(receipt, header, after, link, decimals, vat, vat_x)
                                 : ponlcom_receipt_release(receipt, header, after, link, before, decimals, vat, vat_x);
        if (!released) return -1;
    }
    // A line closed short (at what arrived) has nothing more to come: its
    // gross commitment is written off unless goods received are still to
    // be invoiced against it.
    const bool to_invoice = after.tran_recd_qty > 0 && after.tran_inv_qty > 0 && after.tran_recd_qty > after.tran_inv_qty;
    if (closed_short && !to_invoice && ponlcom_gross_kept() && !ponlcom_order_close_gross(receipt, header, after, link))
        return -1;
    return 0;
}

}  // namespace

void commitment_hooks() {
    poline_later_hooks lines = poline_later();
    lines.ponlcom_line = line_commitments;
    lines.ponlcom_order_reverse = [](const pohead_row& header) { return ponlcom_order_reverse(header); };
    poline_set_later_hooks(lines);
    ponl_set_budget_browse(ponl_budget_browse);
    porecp_set_commitments(receipt_commitments);
    // A requisition deleted past its commitment point unmarks its order.
    poreq_set_po_flag(poreq_po_flag_set);
}

void commitment_po_switches(poord_switch_hooks& switches) {
    switches.commitment_company_change_refused = [](const pohead_row& header, const char* new_company) {
        pohead_row moved = header;
        std::snprintf(moved.pl_company, sizeof moved.pl_company, "%-8.8s", new_company ? new_company : "");
        return ponlcom_order_committed(moved);
    };
    switches.commitment_company_move = [](const pohead_row& header, const char* old_company) {
        return ponlcom_order_move(header, old_company);
    };
}
