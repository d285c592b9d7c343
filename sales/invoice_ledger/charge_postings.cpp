/*
 * Turns charge-repository entries into postings of the document's distribution. Discount and
 * free-of-charge entries are walked by order or line key; each gets an account and a negated
 * amount, then goes straight to invp_dist_add or, for order-level entries, through invp_vat_split.
 * Sales-tax entries of the current line are posted as VAT with the sign they carry. The caller's
 * posting record is reused from entry to entry, so its VAT code carries over, and the context
 * supplies rounding, the default VAT code and the error count.
 */
#include "sales/invoice_ledger/charge_postings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "sales/invoice_ledger/invoice_distribution.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/charge_repository.h"
#include "tables/cost_helpers.h"

namespace {

// The repository is walked through a slot of its own, so that a walk of
// the caller's is not disturbed.
constexpr int WALK_SLOT = 3;

std::string trimmed(const char* text, size_t width) { return std::string(rtrim(field_text(text, width))); }

// When buildpath gives no path nothing is opened, so callers must test ok() on the handle.
void open_in(dbi_handle& h, const char* dirkey, const char* name, const char* view) {
    char path[512];
    if (buildpath(path, dirkey, name)) AOpen(path, view, 0, h.out(), 0, 0);
}

// The free line the n-th (from 1) history row of key names, or false with
// the line unread.
bool free_line(const char* key, bool has_line, int n, const char* order, opdet_row* line) {
    // Both handles are local, so every return path leaves them to their destructors.
    dbi_handle history, lines;
    open_in(history, "OPFILESDD", "opdeth.m", "op_line_link");
    open_in(lines, "OPFILESDD", "opdet.m", "sop_order_detail");
    if (!history.ok() || !lines.ok()) return false;
    // With a line number the scan starts at the line's own key; without one it starts at the order
    // number followed by "~~~~", which in ASCII sorts above digits and letters and so lies behind
    // the order's numbered lines.
    char start[24];
    if (has_line)
        std::snprintf(start, sizeof start, "%.14s", key);
    else
        std::snprintf(start, sizeof start, "%-10.10s~~~~", key);
    opdeth_row row{};
    // An exact key is the first row itself; a missing one leaves the scan
    // before the first row above it.
    int seen = ARead(history.get(), DBI_EQUAL, start, 1, 0, &row, sizeof row) >= 0 ? 1 : 0;
    // After an exact hit seen is already 1, so n = 1 reads no further and n = 3 steps twice; after
    // a miss n = 1 steps once.
    for (; seen < n; ++seen)
        if (ARead(history.get(), DBI_NEXT, start, 1, 0, &row, sizeof row) < 0) return false;
    char line_key[24];
    std::snprintf(line_key, sizeof line_key, "%.14s", row.line_key);
    if (ARead(lines.get(), DBI_EQUAL, line_key, 1, 0, line, sizeof *line) < 0) return false;
    // The scan has no upper bound and can run into rows of another order, so the line counts only
    // when its first ten characters match the order number.
    return std::strncmp(line->line_key, order, 10) == 0;
}

}  // namespace

int invp_disc_charge_postings(invoice_run_context& ctx, const char* key, invp_posting& posting) {
    // The length is tested first because key + 10 may be read only when the key is that long. A
    // bare order number padded to ten characters has no line part.
    const bool has_line = std::strlen(key) > 10 && !rtrim(std::string_view(key + 10)).empty();
    const bool split = syskey_yes("OPSPLITVAT", "00") != 0;
    double running = 0;
    double most_negative = 0;
    std::string residue_nominal, residue_vat;
    bool last_line_level = false;
    int free_count = 0;
    int first = 1;
    cgrepos_row entry{};
    while (CGRepNext(WALK_SLOT, 'Y', "DISC", "OPORD", key, &entry, &first)) {
        // The account is replaced for each entry, while the kind stays as the caller set it.
        field_set(posting.nominal, field_text(entry.gl_code));
        last_line_level = entry.lineord[0] == 'L';
        if (std::strncmp(entry.chg_type, "FOC", 3) != 0) {
            // A discount is held as a positive value and lowers the sales account, hence the
            // minus: 15 posts as -15. The rounded amounts are summed in running for the residue
            // below.
            posting.amount = -pellround(entry.chg_value, ctx.doc_decimals);
            running += posting.amount;
        } else {
            opdet_row line{};
            // The n-th free-of-charge entry belongs to the n-th history row. The count rises even
            // when the line is not found, so the entries after it keep their own rows.
            if (!free_line(key, has_line, ++free_count, ctx.order_no, &line)) {
                printlog(fmsg("FOC_line_missing", std::string(rtrim(key)), trimmed(entry.rcode, sizeof entry.rcode)));
                ++ctx.error_count;
                continue;
            }
            // This amount stays out of running, which holds discounts only.
            posting.amount = -(line.list_price * line.despatched_qty);
        }
        if (rtrim(posting.vat_code).empty()) field_set(posting.vat_code, ctx.default_vat_code);
        const int status = split && !last_line_level && ctx.doc_goods_total != 0 ? invp_vat_split(ctx, posting)
                                                                                 : invp_dist_add(ctx, posting);
        if (status < 0) return status;
        // The strict comparison keeps the first of equal amounts, and starting from 0 means only a
        // negative posting can supply the residue's account.
        if (last_line_level && posting.amount < most_negative) {
            most_negative = posting.amount;
            residue_nominal = posting.nominal;
            residue_vat = posting.vat_code;
        }
    }
    // The level of the last entry read decides here; with no entries at all there is no residue
    // either.
    if (!last_line_level) return 0;
    const opdet_row& line = ctx.order_line;
    // With a list value of 100, a net value of 85 and a discount of 10, running is -10 and the
    // residue 100 - 85 - 10 = 5, posted as -5. A discount of 15 would explain the whole difference
    // and leave 0.
    const double residue =
        pellround(line.list_price * line.despatched_qty, ctx.doc_decimals) - line.net_value + running;
    if (pellround(residue, ctx.doc_decimals) == 0 || residue_nominal.empty()) return 0;
    field_set(posting.nominal, residue_nominal);
    field_set(posting.vat_code, residue_vat);
    posting.amount = -pellround(residue, ctx.doc_decimals);
    return invp_dist_add(ctx, posting);
}

int invp_saut_charge_postings(invoice_run_context& ctx) {
    char key[24];
    std::snprintf(key, sizeof key, "%.14s", ctx.order_line.line_key);
    int first = 1;
    cgrepos_row entry{};
    while (CGRepNext(WALK_SLOT, 'Y', "SAUT", "OPORD", key, &entry, &first)) {
        char nominal[17] = {};
        field_set(nominal, field_text(entry.gl_code));
        // An entry without an account of its own takes the one looked up for the default VAT code.
        if (rtrim(nominal).empty()) vat_nl_code(ctx.default_vat_code, nominal, VAT_CHECK_SILENT);
        invp_posting line;
        field_set(line.nominal, nominal);
        line.amount = entry.chg_value;
        // Only the first three characters of the charge code detail serve as VAT code, the width
        // the distribution keeps.
        field_set(line.vat_code, std::string(field_text(entry.chcodedet)).substr(0, 3));
        field_set(line.type, "V");
        if (invp_dist_add(ctx, line) < 0) return -1;
    }
    return 0;
}

int invp_order_charge_postings(invoice_run_context& ctx) {
    char key[16];
    // The key ends after the order number, so invp_disc_charge_postings sees no line part and
    // looks for free lines from the order's "~~~~" key.
    std::snprintf(key, sizeof key, "%-10.10s", ctx.order_no);
    invp_posting line;
    field_set(line.type, "G");
    return invp_disc_charge_postings(ctx, key, line) < 0 ? -1 : 0;
}
