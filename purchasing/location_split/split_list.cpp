// The location list of a split: one entry per location row of the order
// line, with what the location ordered, received and (for an invoice)
// invoiced before this invoice line.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "purchasing/location_split/split_internal.h"
#include "purchasing/order_locations/location_rows.h"
#include "purchasing/order_locations/order_locations.h"
#include "records/access/record_access.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_order_locations.h"

namespace {

// Builds the context and the entries of a split from the order line and its location rows, and
// supplies the shared keys and reads for allocation and location rows. poxloc_build first walks
// the location rows by key 2, then fills in per entry what was invoiced before or what is preset.
// The reads go through POXLOC_SLOT and leave their outcome in errcode, so it must be looked at
// before the next file call. Texts copied here are cut to their width and have NULs turned into
// spaces, which keeps keys built from them at full width.
void copy_text(char* out, size_t size, const char* in, size_t width) {
    const size_t n = std::min(size - 1, width);
    std::memcpy(out, in, n);
    out[n] = '\0';
    for (size_t i = 0; i < n; ++i)
        if (out[i] == '\0') out[i] = ' ';
}

// This invoice line's earlier allocation row of the entry (same document
// and line), when there is one.
bool earlier_invoice_row(const poxloc_context& ctx, const poxloc_entry& e, polocinv_row& out) {
    char key[RECORD_KEY_MAX + 1];
    // The 22 characters are only the front of the row key, with the sequence still to follow. The
    // exact read can therefore miss, and the next read then gives the first row behind that point.
    std::snprintf(key, sizeof key, "%-22.22s", ctx.invoice_key);
    polocinv_row row{};
    FileRead(POLOCINV_FILE, POXLOC_SLOT, 'D', 1, key, 0, &row, 0);
    bool ok = errcode >= 0;
    if (!ok) ok = FileRead(POLOCINV_FILE, POXLOC_SLOT, 'N', 1, key, 0, &row, 0) && errcode >= 0;
    while (ok && std::memcmp(&row, ctx.invoice_key, 22) == 0) {
        char doc[12];
        std::snprintf(doc, sizeof doc, "%c%-10.10s", e.doc_type, e.doc_number);
        // Matched on document and line, not on the sequence, so the row is found even if the entry
        // now stands at another place in the list.
        if (std::memcmp(row.doc_ref, doc, 11) == 0 && std::memcmp(row.doc_line, e.doc_line, 4) == 0) {
            out = row;
            return true;
        }
        ok = FileRead(POLOCINV_FILE, POXLOC_SLOT, 'N', 1, key, 0, &row, 0) && errcode >= 0;
    }
    return false;
}

}  // namespace

std::string poxloc_receipt_row_key(const char* receipt, const char* location, const char* receipt_line,
                                   int sequence) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-6.6s%-10.10s%-6.6s%04d", receipt, location, receipt_line, sequence);
    return key;
}

bool poxloc_location_locked(const char* key15, polocros_row& row) {
    // The caller's 15 characters need no terminator; the zeroed buffer supplies it.
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, key15, 15);
    // FileRead leaves its status in errcode, so the lambda hands that back for the wait to judge.
    // On success the row stays locked when this returns.
    const int status = poloc_wait_popup(
        key, [&] { return FileRead(POLOCROS_FILE, POXLOC_SLOT, 'D', 1, key, 1, &row, 0), errcode; });
    return status >= 0;
}

bool poxloc_location_locked(char kind, const char* doc_number, const char* doc_line, polocros_row& row) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%c%-10.10s%-4.4s", kind, doc_number, doc_line);
    return poxloc_location_locked(key, row);
}

bool poxloc_receipt_row(const poxloc_context& ctx, const poxloc_entry& e, bool lock, polocrec_row& row) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s",
                  poxloc_receipt_row_key(ctx.receipt, e.location, ctx.receipt_line, e.sequence).c_str());
    int status;
    if (lock)
        status = poloc_wait_popup(
            key, [&] { return FileRead(POLOCREC_FILE, POXLOC_SLOT, 'D', 1, key, 1, &row, 0), errcode; });
    else
        status = (FileRead(POLOCREC_FILE, POXLOC_SLOT, 'D', 1, key, 0, &row, 0), errcode);
    if (status < 0) return false;
    // A row of another receipt counts as not found. Its lock is given up here, because a caller
    // told false has no row to release.
    if (std::memcmp(row.receipt, ctx.receipt, 6) != 0) {
        if (lock) FileUnlock(POLOCREC_FILE, POXLOC_SLOT);
        return false;
    }
    return true;
}

std::string poxloc_amount(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%22.*f", decimals, value);
    return text;
}

// Takes errcode as it stands, so call it straight after the failed write, before another file call
// changes it.
void poxloc_write_failed(const char* table) { fpopmsg("loc_split_not_written", table, std::to_string(errcode)); }

void poxloc_build(poxloc_context& ctx, char type, const podet_row& line, const char* doc_key, int decimals,
                  bool preset_auto) {
    // Starts from an empty context, so entries of an earlier split in the same object do not carry
    // over.
    ctx = poxloc_context{};
    ctx.type = type;
    copy_text(ctx.order_no, sizeof ctx.order_no, line.order_no, 10);
    copy_text(ctx.order_line, sizeof ctx.order_line, line.order_line_no, 4);
    // A null key becomes an empty text, and the key parts below then turn into spaces.
    const std::string key_text = doc_key ? doc_key : "";
    if (type == 'I') {
        std::snprintf(ctx.invoice_key, sizeof ctx.invoice_key, "%-22.22s", key_text.c_str());
    } else {
        std::snprintf(ctx.receipt, sizeof ctx.receipt, "%-6.6s", key_text.c_str());
        std::snprintf(ctx.receipt_line, sizeof ctx.receipt_line, "%-6.6s",
                      key_text.size() > 6 ? key_text.c_str() + 6 : "");
    }
    copy_text(ctx.warehouse, sizeof ctx.warehouse, line.warehouse, 2);
    copy_text(ctx.product, sizeof ctx.product, line.product, 20);
    copy_text(ctx.description, sizeof ctx.description, line.description, 20);
    ctx.decimals = decimals;
    ctx.value_mode = type == 'I' && line.log_inv_by_qty[0] == 'N';

    // The rows of the line by key 2; a missing exact key reads on.
    char key[RECORD_KEY_MAX + 1] = {};
    // Copies 14 characters, the order number of 10 and the line of 4 that follows it in the row.
    std::memcpy(key, line.order_no, 14);
    polocros_row row{};
    FileRead(POLOCROS_FILE, POXLOC_SLOT, 'D', 2, key, 0, &row, 0);
    bool ok = errcode >= 0;
    if (!ok) ok = FileRead(POLOCROS_FILE, POXLOC_SLOT, 'N', 2, key, 0, &row, 0) && errcode >= 0;
    while (ok && std::memcmp(row.order_no, line.order_no, 14) == 0) {
        poxloc_entry e;
        // Counts from 1 in key 2 order. The number is part of the receipt allocation key, so a
        // later build has to meet the rows in the same order to find those allocations again.
        e.sequence = static_cast<int>(ctx.entries.size()) + 1;
        copy_text(e.location, sizeof e.location, row.location, 10);
        copy_text(e.doc_number, sizeof e.doc_number, row.doc_number, 10);
        e.doc_type = row.kind;
        copy_text(e.doc_line, sizeof e.doc_line, row.doc_line, 4);
        // By value this is quantity times the order line's cost, not the stored ordered value: 8
        // at 0.25 is 2.00.
        e.ordered = ctx.value_mode ? row.ordered_qty * line.tran_exp_fcost : row.ordered_qty;
        // By value the received amount is a value too, so that it stands
        // beside the ordered and invoiced values.
        e.received = ctx.value_mode ? row.received_value : row.received_qty;
        ctx.entries.push_back(e);
        ok = FileRead(POLOCROS_FILE, POXLOC_SLOT, 'N', 2, key, 0, &row, 0) && errcode >= 0;
    }

    // A second pass, because the reads by key 1 use the same file and slot as the walk by key 2
    // and would disturb its position.
    for (poxloc_entry& e : ctx.entries) {
        if (type == 'I') {
            polocros_row at{};
            char k1[RECORD_KEY_MAX + 1];
            std::snprintf(k1, sizeof k1, "%c%-10.10s%-4.4s", e.doc_type, e.doc_number, e.doc_line);
            polocinv_row earlier{};
            const bool had = earlier_invoice_row(ctx, e, earlier);
            if (FileRead(POLOCROS_FILE, POXLOC_SLOT, 'D', 1, k1, 0, &at, 0) && errcode >= 0) {
                // Leaves out what this same line invoiced earlier. If the location shows 3 and the
                // line's own row is 3, then 0 is invoiced by others and 3 is preset as entered, so
                // entering the line again does not count against itself.
                e.invoiced = ctx.value_mode ? at.invoiced_value - (had ? earlier.value : 0)
                                            : at.invoiced_qty - (had ? earlier.qty : 0);
            }
            if (had) e.entered = ctx.value_mode ? earlier.value : earlier.qty;
        } else if (preset_auto) {
            const double open = e.ordered - e.received;
            // A location that received more than it ordered gets 0: 3 ordered and 4 received would
            // otherwise preset -1.
            e.entered = open > 0 ? open : 0;
        }
    }
}
