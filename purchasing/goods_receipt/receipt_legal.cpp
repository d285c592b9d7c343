// The fiscal values of a receipt where legal papers are in use: the tax
// lines of an order (its IPI lines and its ICMS line) are not received by
// hand; instead the share of each line's IPI and ICMS that arrived is
// collected as its goods come in, and when the clerk goes on to the next
// order each tax line gets a receipt record of what was collected for it.
// The stock side takes the line's recoverable ICMS off the value of the
// goods.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/purchasing/po_tax_lines/po_tax_lines.h"
#include "common/tax/brazil_taxes/po_taxes.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "purchasing/goods_receipt/receipt_internal.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

constexpr int POSERV_FILE = 22;
constexpr int LP_SLOT = 2;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The share of the line's full amounts that this receipt brought.
double share_of(const porecp_entry& e) {
    const double ordered = e.before.tran_order_qty;
    return ordered == 0 ? 0 : e.entered / ordered;
}

// The order's cost decimals: LOCALDEC for an order in the base currency,
// else its currency's (STVALDEC with POSTVALDEC).
int cost_decimals(const porecp_run& r, const pohead_row& header) {
    const std::string currency = text_of(header.currency_code, sizeof header.currency_code);
    if (currency.empty() || currency == r.s.base_currency) return r.s.local_dp;
    return r.s.value_stvaldec ? r.s.value_dp : curr_decimals(currency.c_str());
}

}  // namespace

bool porecp_legal() { return using_legal_paper_doc() != 0; }

char porecp_legal_kind(const podet_row& line) {
    if (!porecp_legal()) return ' ';
    podetl_row lp{};
    if (!porecp_legal_row(line, lp)) return ' ';
    return lp.line_kind[0];
}

bool porecp_legal_row(const podet_row& line, podetl_row& lp) {
    char key[24];
    std::snprintf(key, sizeof key, "%-15.15s", std::string(line.order_no, 14).c_str());
    const errcode_kept kept;
    if (lp_record_read(LP_READ_EQUAL, LP_SLOT, key, 0, &lp, LP_PO_LINE)) return true;
    lp = podetl_row{};
    return false;
}

void porecp_legal_header(porecp_run& r) {
    r.o.legal = poheadl_row{};
    if (!porecp_legal()) return;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", r.o.header.order_no);
    const errcode_kept kept;
    if (!lp_record_read(LP_READ_EQUAL, LP_SLOT, key, 0, &r.o.legal, LP_PO_HEAD)) r.o.legal = poheadl_row{};
}

bool porecp_legal_cost(porecp_run& r, porecp_entry& e, int cost_dp) {
    if (!porecp_legal() || e.line.tran_exp_fcost == 0) return true;
    podetl_row lp{};
    if (!porecp_legal_row(e.line, lp)) {
        field_set(lp.line_key, std::string(e.line.order_no, 14));
        lp_record_write(LP_WRITE_ADD, LP_SLOT, &lp, LP_PO_LINE);
    }
    char supplier[919] = {};
    supplier_for_company(text_of(r.o.header.pl_company, sizeof r.o.header.pl_company).c_str(), r.rc.supplier,
                         supplier);
    const std::string currency = text_of(r.o.header.currency_code, sizeof r.o.header.currency_code);
    const int foreign = !currency.empty() && currency != r.s.base_currency;
    if (!lp_po_line_taxes(&r.o.legal, &lp, &e.line, cost_dp, foreign, &r.o.header, supplier, e.stock_dp, ""))
        return false;
    if (!lp_record_write(LP_WRITE_REWRITE, LP_SLOT, &lp, LP_PO_LINE)) {
        fpopmsg("legal_not_saved", std::string(e.line.order_no, 14), errcode);
        return false;
    }
    r.rc.legal_retaxed = true;
    return true;
}

double porecp_legal_fiscal_share(const porecp_run& r, const porecp_entry& e) {
    if (!porecp_legal()) return 0;
    char letter = r.s.valuation == 'Z' ? r.s.st_cost_type : r.s.valuation;
    if (letter == 'S' || letter == 'A') return 0;
    podetl_row lp{};
    if (!porecp_legal_row(e.line, lp)) return 0;
    // The ICMS the line's value holds, less its reduction, is recovered:
    // the goods are not worth it.
    return share_of(e) * (lp.icms_value - lp.icms_reduction);
}

void porecp_legal_collect(porecp_run& r, const porecp_entry& e) {
    if (!porecp_legal() || e.entered <= 0 || e.line.goods_vat_ind[0] == 'V') return;
    podetl_row lp{};
    if (!porecp_legal_row(e.line, lp) || lp.line_kind[0] == '1' || lp.line_kind[0] == '2') return;
    const double share = share_of(e);
    char key[8];
    std::snprintf(key, sizeof key, "%c%-3.3s", e.line.goods_vat_ind[0] ? e.line.goods_vat_ind[0] : ' ',
                  text_of(e.line.new_vat_code, sizeof e.line.new_vat_code).c_str());
    porecp_receipt& rc = r.rc;
    if (rc.legal_order.empty()) {
        rc.legal_order = text_of(r.o.header.order_no, 10);
        rc.legal_header = r.o.header;
        rc.legal_rate = r.o.rate;
        rc.legal_has_rate = r.o.has_rate;
    }
    rc.legal_ipi[key] += share * lp.ipi_value;
    rc.legal_icms += share * lp.icms_value;
}

bool porecp_legal_apply(porecp_run& r) {
    porecp_receipt& rc = r.rc;
    if (rc.legal_order.empty()) return true;
    bool any = rc.legal_icms != 0;
    for (const auto& [key, value] : rc.legal_ipi) any = any || value != 0;
    bool done = true;
    if (any && porecp_legal()) {
        // The values belong to the order they were collected on, which the
        // records are written for with its own rate.
        porecp_order kept = r.o;
        r.o.header = rc.legal_header;
        r.o.rate = rc.legal_rate;
        r.o.has_rate = rc.legal_has_rate;
        if (rc.legal_retaxed) {
            // Costs keyed on this receipt changed the lines' taxes: the
            // order's tax lines are worked out again first.
            char supplier[919] = {};
            supplier_for_company(text_of(r.o.header.pl_company, sizeof r.o.header.pl_company).c_str(),
                                 rc.supplier, supplier);
            double base = 0, total = 0;
            const std::string vat_code(rtrim(syskey_get("POVATCODE", "00")));
            if (!lp_po_tax_lines_rebuild(&r.o.header, supplier, r.t.line, cost_decimals(r, r.o.header),
                                         FileOpen(POSERV_FILE, 2), vat_code.c_str(), &base, &total))
                done = false;
        }
        const int dp = cost_decimals(r, r.o.header);
        char key[24];
        std::snprintf(key, sizeof key, "%-10.10s", rc.legal_order.c_str());
        podet_row line{};
        ARead(r.t.line, DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (done && ARead(r.t.line, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
               std::strncmp(line.order_no, key, 10) == 0) {
            const char kind = porecp_legal_kind(line);
            double amount = 0;
            if (kind == '1') {
                amount = rc.legal_icms;
            } else if (kind == '2') {
                char code[8];
                std::snprintf(code, sizeof code, "G%-3.3s", text_of(line.new_vat_code, sizeof line.new_vat_code).c_str());
                const auto found = rc.legal_ipi.find(code);
                amount = found == rc.legal_ipi.end() ? 0 : found->second;
            }
            if (amount == 0 || (kind != '1' && kind != '2')) continue;
            // One of the tax line, at what this receipt brought of it.
            porecp_entry e;
            e.line = line;
            e.line.foreign_exp_cost = amount;
            e.line.local_expect_cost = porecp_to_base(r, amount, dp);
            e.delta = 1;
            e.more = 'n';
            if (porecp_line_write(r, e) < 0) {
                fpopmsg("line_write_failed", std::string(line.order_no, 14));
                done = false;
            }
        }
        r.o = kept;
    }
    rc.legal_ipi.clear();
    rc.legal_icms = 0;
    rc.legal_order.clear();
    rc.legal_retaxed = false;
    return done;
}
