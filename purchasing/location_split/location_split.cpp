// The split itself: the paged screen "location_quantities" over the
// line's locations, its checks, and the writing of the allocation rows
// and the received or invoiced amounts of the location rows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/location_split/split_internal.h"
#include "purchasing/order_locations/order_locations.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_order_locations.h"

namespace {

// Divides a received or invoiced amount over the delivery locations of an order line and writes
// the result. poxloc_split builds the list in a context, asks the clerk on the paged screen when
// there are several locations and the split is not automatic, and then applies it or leaves it
// with the receipt hold in scope. The screen changes the entered amounts in the context, and apply
// turns them into allocation rows and new location amounts within one transaction. The hold is
// found through a file-wide pointer, so it must exist before poxloc_split is called.
constexpr const char* FORM = "location_quantities";

// An amount as the screen shows it, without its leading blanks.
std::string amount(double v, int dp) { return std::string(trim(poxloc_amount(v, dp))); }

// An invoice may cover what was received beyond the order: ordered 5, received 6 and invoiced 2
// leave 4. For a receipt the result goes below zero once more than ordered has come in.
double outstanding(const poxloc_context& ctx, const poxloc_entry& e) {
    if (ctx.type == 'I') return std::max(e.ordered, e.received) - e.invoiced;
    return e.ordered - e.received;
}

double done_of(const poxloc_context& ctx, const poxloc_entry& e) { return ctx.type == 'I' ? e.invoiced : e.received; }

const char* done_word(const poxloc_context& ctx) { return ctx.type == 'I' ? "invoiced" : "received"; }

// Sums the whole list, not just the page on the screen.
double entered_total(const poxloc_context& ctx) {
    double sum = 0;
    for (const poxloc_entry& e : ctx.entries) sum += e.entered;
    return sum;
}

bool totals_differ(const poxloc_context& ctx) {
    return pellround(entered_total(ctx), ctx.decimals) != pellround(ctx.total, ctx.decimals);
}

// The hold in scope, or null. It is set and cleared by the hold's constructor and destructor and
// owns nothing.
poxloc_receipt_hold* held = nullptr;

// Writes the split in list order; false when a write failed (the split's
// transaction, and any it joined, aborted).
bool apply(poxloc_context& ctx) {
    dbi_transaction tx;
    // What was written is taken back before the clerk is told of the
    // failure, so that no pop-up waits with the split's writes held.
    const auto failed = [&tx](const char* table) {
        // The error code is kept across the abort, so that the message reports the failed write
        // and not the outcome of the abort.
        const int status = errcode;
        tx.abort();
        errcode = status;
        poxloc_write_failed(table);
        return false;
    };
    // This has to come before the location rows are read below: it gives the earlier allocation
    // back to those same rows, and a copy read before it would write the old amounts back.
    if (ctx.type == 'I') poxloc_invoice_remove(ctx, 22);
    const bool single = ctx.entries.size() == 1;
    for (poxloc_entry& e : ctx.entries) {
        // With one location the screen is not shown, so nobody has entered an amount and the
        // location takes the whole total.
        if (single) e.entered = ctx.total;
        polocros_row row{};
        if (!poxloc_location_locked(e.doc_type, e.doc_number, e.doc_line, row)) {
            char key[24];
            std::snprintf(key, sizeof key, "%c%-10.10s%-4.4s", e.doc_type, e.doc_number, e.doc_line);
            // A missing location row is reported and passed over, with no allocation row written
            // for it, while the other locations go on. Any other error takes back the whole split.
            if (errcode == MISSING) {
                fpopmsg("file_row_missing", "polocros.m", key);
                continue;
            }
            return failed("polocros.m");
        }
        const double value = e.entered * ctx.unit_cost;
        const char* failed_table = nullptr;
        if (ctx.type == 'I') {
            polocinv_row inv{};
            std::memcpy(&inv, ctx.invoice_key, 22);
            std::snprintf(inv.split_seq, sizeof inv.split_seq, "%04d", e.sequence);
            std::snprintf(inv.location, sizeof inv.location, "%-10.10s", e.location);
            char doc[13];
            std::snprintf(doc, sizeof doc, "%c%-10.10s", e.doc_type, e.doc_number);
            // The type and the ten-character number make 11 characters, and the twelfth byte
            // copied is the terminator.
            std::memcpy(inv.doc_ref, doc, 12);
            std::snprintf(inv.doc_line, sizeof inv.doc_line, "%-4.4s", e.doc_line);
            std::snprintf(inv.inv_flag, sizeof inv.inv_flag, "n");
            if (ctx.value_mode) {
                inv.qty = 0;
                inv.value = e.entered;
                // By value only the value moves: the quantity invoiced
                // there stays what the quantity invoices made it.
                row.invoiced_value += e.entered;
            } else {
                // By quantity both amounts move: 3 entered at a unit cost of 2.50 adds 3 to the
                // quantity invoiced and 7.50 to the value.
                inv.qty = e.entered;
                inv.value = value;
                row.invoiced_value += value;
                row.invoiced_qty += e.entered;
            }
            if (FileWrite(POLOCINV_FILE, POXLOC_SLOT, &inv, 0) == 0) failed_table = "polocinv.m";
        } else {
            polocrec_row rec{};
            const std::string key = poxloc_receipt_row_key(ctx.receipt, e.location, ctx.receipt_line, e.sequence);
            std::memcpy(rec.receipt, key.data(), 22);
            std::snprintf(rec.split_seq, sizeof rec.split_seq, "%04d", e.sequence);
            std::snprintf(rec.order_no, sizeof rec.order_no, "%-10.10s", ctx.order_no);
            std::snprintf(rec.order_line, sizeof rec.order_line, "%-4.4s", ctx.order_line);
            std::snprintf(rec.doc_no, sizeof rec.doc_no, "%-10.10s", e.doc_number);
            std::snprintf(rec.doc_line, sizeof rec.doc_line, "%-4.4s", e.doc_line);
            rec.qty = e.entered;
            rec.value = value;
            rec.spare_amount = 0;
            row.received_qty += e.entered;
            row.received_value += value;
            if (FileWrite(POLOCREC_FILE, POXLOC_SLOT, &rec, 0) == 0) failed_table = "polocrec.m";
        }
        // The location row is rewritten only after its allocation row went in, and failed_table
        // keeps the name of the first table that failed.
        if (!failed_table && !FileRewrite(POLOCROS_FILE, POXLOC_SLOT, &row)) failed_table = "polocros.m";
        // The lock is released on success and failure alike; the error code is carried over the
        // unlock because failed reads it next.
        const int status = errcode;
        FileUnlock(POLOCROS_FILE, POXLOC_SLOT);
        errcode = status;
        if (failed_table) return failed(failed_table);
    }
    if (tx.commit() < 0) {
        poxloc_write_failed("polocros.m");  // the commit took it back
        return false;
    }
    return true;
}

// The state of one run of the screen. The entered texts are the buffers the input fields are bound
// to, one for each row of the page, so rows may not exceed 64.
struct screen_state {
    poxloc_context& ctx;
    int rows = 0;
    int pages = 0;
    int page = 1;
    char entered[64][23] = {};
};

void page_show(screen_state& s) {
    poxloc_context& ctx = s.ctx;
    double ordered = 0, open = 0, done = 0;
    // The totals at the foot cover every location of the line, whichever page is shown.
    for (const poxloc_entry& e : ctx.entries) {
        ordered += e.ordered;
        open += e.ordered - done_of(ctx, e);
        done += done_of(ctx, e);
    }
    putfield(FORM, "current_page", std::to_string(s.page), "total_entered_value",
             amount(entered_total(ctx), ctx.decimals), "total_ord_value", amount(ordered, ctx.decimals),
             "total_out_value", amount(open, ctx.decimals), "total_rec_or_inv_val", amount(done, ctx.decimals));
    for (int r = 1; r <= s.rows; ++r) {
        // Turns page and row into a list index: with 5 rows, row 1 of page 2 is (2 - 1) * 5 + 1 -
        // 1 = 5, the sixth entry.
        const size_t i = static_cast<size_t>((s.page - 1) * s.rows + r - 1);
        if (i >= ctx.entries.size()) {
            // Rows past the end of the list are blanked, or a short last page would keep the texts
            // of the page before.
            for (const char* f : {"location_code", "requisition", "ord_value", "rec_or_inv_value", "outstanding_value"})
                putarray(FORM, f, r, "");
            s.entered[r - 1][0] = '\0';
            continue;
        }
        const poxloc_entry& e = ctx.entries[i];
        putarray(FORM, "location_code", r, e.location);
        putarray(FORM, "requisition", r, e.doc_number);
        putarray(FORM, "ord_value", r, amount(e.ordered, ctx.decimals));
        putarray(FORM, "rec_or_inv_value", r, amount(done_of(ctx, e), ctx.decimals));
        putarray(FORM, "outstanding_value", r, amount(outstanding(ctx, e), ctx.decimals));
        std::snprintf(s.entered[r - 1], sizeof s.entered[r - 1], "%s", amount(e.entered, ctx.decimals).c_str());
    }
}

int page_count(const screen_state& s) {
    // With 12 entries and 5 rows, page 3 has 12 - 10 = 2 left, so only two rows take input.
    const int left = static_cast<int>(s.ctx.entries.size()) - (s.page - 1) * s.rows;
    return std::max(0, std::min(s.rows, left));
}

// Stores the page's entered texts into the list and checks its rows. 0
// when the key stands, else the row (from 1) the check stopped on; key
// becomes F9 after a receipt's warning.
int store_and_check(screen_state& s, int& key) {
    poxloc_context& ctx = s.ctx;
    const int n = page_count(s);
    // The whole page is stored before the first check, because a check that stops early leads to a
    // redraw from the list and unstored texts would be lost.
    for (int r = 1; r <= n; ++r)
        ctx.entries[static_cast<size_t>((s.page - 1) * s.rows + r - 1)].entered = numval(s.entered[r - 1]);
    for (int r = 1; r <= n; ++r) {
        const poxloc_entry& e = ctx.entries[static_cast<size_t>((s.page - 1) * s.rows + r - 1)];
        if (pellround(e.entered, ctx.decimals) > pellround(outstanding(ctx, e), ctx.decimals)) {
            if (ctx.type == 'I') {
                fpopmsg("entered_gt_out");
                key = 0;
                return r;
            }
            fpopmsg("warn_ent_gt_out", rtrim(e.location));
            // For a receipt, too much is only warned of and the remaining rows are still checked.
            // The caller then goes on to its total check and confirmation instead of acting on the
            // key that was pressed.
            key = 9;
        }
        // Negative amounts are allowed as far as they take back what is already there: with 3
        // received, -3 passes and -4 is refused.
        if (pellround(done_of(ctx, e) + e.entered, ctx.decimals) < 0) {
            fpopmsg("less_than_allowed", fmsg(done_word(ctx)));
            key = 0;
            return r;
        }
    }
    return 0;
}

// The screen; true when the clerk accepted the split.
bool run_screen(poxloc_context& ctx) {
    // The caller's screen steps aside while the split stands in its place
    // and comes back with the caller's next read.
    const std::string caller = _useform;
    if (!caller.empty()) hideform(caller);
    if (openform(FORM) < 0) {
        if (!caller.empty()) useform(caller);
        return false;
    }
    screen_state s{ctx};
    const int size = arraylim("location_code");
    if (size <= 0) {
        fpopmsg("locqty_form_invalid");
        closform(FORM);
        if (!caller.empty()) useform(caller);
        return true;
    }
    const int count = static_cast<int>(ctx.entries.size());
    s.rows = std::min({size, count, 64});
    // Twelve entries in 5 rows give (12 - 1) / 5 + 1 = 3 pages. The list has at least two entries
    // here and size is above zero, so rows is never zero.
    s.pages = (count - 1) / s.rows + 1;
    putfield(FORM, "total_pages", std::to_string(s.pages), "received_or_invoiced", fmsg(done_word(ctx)),
             "value_entered", amount(ctx.total, ctx.decimals), "title",
             fmsg(ctx.type == 'I' ? "invoice" : "receipt"), "warehouse", ctx.warehouse, "product", ctx.product,
             "product_desc", ctx.description);
    int start = 1;
    bool accepted = false;
    for (;;) {
        page_show(s);
        const int n = page_count(s);
        // The fields are bound again on each pass, since the number of rows in use changes with
        // the page.
        for (int r = 1; r <= n; ++r) usefield(r, "entered_value", r, s.entered[r - 1]);
        setkeys({{1, 1}, {3, 2}, {4, 2}, {6, 2}, {7, 2}, {9, 2}, {10, 2}});
        fkeys(fnkey_prompt({"1", "F4Address", "9", "10"}), fmsg("f3_f6_f7_a"));
        int key = newget(start);
        // Holds the field number within the rows in use, as it serves as a list position for F4
        // and as the next starting row.
        const int row = std::max(1, std::min(fieldnum, n));
        start = 1;
        // F1 skips the row checks. The texts are stored only so that the invoice total can be
        // compared for the message; the split is not accepted either way.
        if (key == 1) {
            for (int r = 1; r <= n; ++r)
                ctx.entries[static_cast<size_t>((s.page - 1) * s.rows + r - 1)].entered = numval(s.entered[r - 1]);
            if (ctx.type == 'I' && totals_differ(ctx)) fpopmsg("total_val_invalid", fmsg("invoiced"));
            break;
        }
        // Every other key, paging and printing included, passes the checks first, so a page with a
        // refused row cannot be left except by F1.
        const int stopped = store_and_check(s, key);
        if (stopped) {
            start = stopped;
            continue;
        }
        if (key == 3) {
            if (s.page == 1) fpopmsg("on_first_page");
            s.page = 1;
        } else if (key == 4) {
            const size_t i = static_cast<size_t>((s.page - 1) * s.rows + row - 1);
            if (i < ctx.entries.size()) po_location_address(ctx.entries[i].location);
            start = row;
        } else if (key == 6) {
            if (s.page >= s.pages) fpopmsg("last_page");
            else ++s.page;
        } else if (key == 7) {
            if (s.page <= 1) fpopmsg("first_page");
            else --s.page;
        } else if (key == 10) {
            // Prints the amounts just stored from the page, before anything is accepted or
            // written.
            poxloc_print(ctx, ctx.entries);
        } else if (key == 9) {
            // The amounts over all pages must add up to the total before F9 is accepted.
            if (totals_differ(ctx)) {
                fpopmsg("total_val_invalid", fmsg(done_word(ctx)));
                continue;
            }
            // A receipt needs a second F9 in the confirmation; another answer returns to the
            // screen with the amounts kept. An invoice is accepted at once.
            if (ctx.type == 'R' &&
                poplist_keys({fmsg("final_confirmation"), fnkey_prompt({"1", "9"})}, {1, 9}) != 9)
                continue;
            accepted = true;
            break;
        }
    }
    setkeys({});
    closform(FORM);
    if (!caller.empty()) useform(caller);
    return accepted;
}

}  // namespace

bool poxloc_split(char type, const podet_row& line, const char* doc_key, double total, const char* unit_cost,
                  int decimals, bool automatic) {
    const app_context_scope app("po", "location_codes", 1);
    poxloc_context ctx;
    poxloc_build(ctx, type, line, doc_key, decimals, automatic && type == 'R');
    ctx.total = total;
    ctx.unit_cost = numval(unit_cost ? unit_cost : "");
    if (ctx.entries.empty()) return true;
    // Leaving the screen returns before the hold or apply is reached, so nothing is kept or
    // written. One location, or an automatic split, goes straight on.
    if (ctx.entries.size() > 1 && !automatic && !run_screen(ctx)) return false;
    if (held && type == 'R') {
        // The context is moved into the hold, taking the place of a split kept earlier, and apply
        // runs on it only when write is called.
        held->ctx_ = std::move(ctx);
        held->kept_ = true;
        return true;
    }
    return apply(ctx);
}

poxloc_receipt_hold::poxloc_receipt_hold() { held = this; }

poxloc_receipt_hold::~poxloc_receipt_hold() {
    // Clears the pointer only if it still names this hold, so that a later one is not unhooked. A
    // split not yet written goes with the object.
    if (held == this) held = nullptr;
}

bool poxloc_receipt_hold::write() {
    if (!kept_) return true;
    // Cleared before the attempt, so that a second call writes nothing, even after a failure.
    kept_ = false;
    return apply(ctx_);
}

void poxloc_receipt_hold::forget() { kept_ = false; }
