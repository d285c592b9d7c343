// Giving back what a split allocated: the whole receipt line, part of it,
// and the invoice allocations of an invoice line or a whole invoice.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "purchasing/location_split/split_internal.h"
#include "purchasing/order_locations/location_rows.h"
#include "purchasing/order_locations/order_locations.h"
#include "records/access/record_access.h"
#include "tables/goods_receipt.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_order_locations.h"

namespace {

// The receipt split's list of the line, without presets.
poxloc_context receipt_list(const podet_row& line, const porecp2_row& receipt) {
    poxloc_context ctx;
    char key[16];
    // The key is exactly 12 characters, cut or blank-padded, so a shorter receipt key still
    // matches the fixed width.
    std::snprintf(key, sizeof key, "%-12.12s", receipt.grn_key);
    poxloc_build(ctx, 'R', line, key, 0, false);
    return ctx;
}

// The location row of the entry with lock: its 'P' row, else its 'R' row.
bool entry_location(const poxloc_entry& e, polocros_row& row) {
    if (poxloc_location_locked('P', e.doc_number, e.doc_line, row)) return true;
    return poxloc_location_locked('R', e.doc_number, e.doc_line, row);
}

void rewrite_location(polocros_row& row) {
    if (!FileRewrite(POLOCROS_FILE, POXLOC_SLOT, &row)) poxloc_write_failed("polocros.m");
    FileUnlock(POLOCROS_FILE, POXLOC_SLOT);
}

}  // namespace

// Takes the receipt's amounts off the location rows but leaves the polocrec.m rows standing. Those
// rows supply the amounts, so this must run before poxloc_receipt_delete, and a second run would
// subtract them again.
void poxloc_receipt_reverse(const podet_row& line, const porecp2_row& receipt) {
    const poxloc_context ctx = receipt_list(line, receipt);
    for (const poxloc_entry& e : ctx.entries) {
        polocrec_row rec{};
        if (!poxloc_receipt_row(ctx, e, false, rec)) continue;
        polocros_row row{};
        if (!entry_location(e, row)) continue;
        row.received_qty -= rec.qty;
        row.received_value -= rec.value;
        rewrite_location(row);
    }
}

// Erases the receipt rows without touching the received totals of the locations;
// poxloc_receipt_reverse does that part.
void poxloc_receipt_delete(const podet_row& line, const porecp2_row& receipt) {
    const poxloc_context ctx = receipt_list(line, receipt);
    for (const poxloc_entry& e : ctx.entries) {
        polocrec_row rec{};
        if (!poxloc_receipt_row(ctx, e, true, rec)) continue;
        if (!FileErase(POLOCREC_FILE, POXLOC_SLOT)) poxloc_write_failed("polocrec.m");
        FileUnlock(POLOCREC_FILE, POXLOC_SLOT);
    }
}

// Works through the entries in list order until qty is used up. With qty 5 and rows of 3 and 4,
// the first row is erased, 2 stays in left, and the second row is cut to 2.
void poxloc_receipt_reduce(const podet_row& line, const porecp2_row& receipt, double qty) {
    const poxloc_context ctx = receipt_list(line, receipt);
    double left = qty;
    for (const poxloc_entry& e : ctx.entries) {
        if (left <= 0) break;
        polocrec_row rec{};
        if (!poxloc_receipt_row(ctx, e, true, rec)) continue;
        polocros_row row{};
        // The receipt row is already held here, so it has to be released before skipping. left
        // stays as it was, and later entries take up the quantity.
        if (!entry_location(e, row)) {
            FileUnlock(POLOCREC_FILE, POXLOC_SLOT);
            continue;
        }
        if (rec.qty <= left) {
            left -= rec.qty;
            row.received_qty -= rec.qty;
            row.received_value -= rec.value;
            if (!FileErase(POLOCREC_FILE, POXLOC_SLOT)) poxloc_write_failed("polocrec.m");
        } else {
            // Value goes in proportion to quantity: taking 2 from a row of 4 worth 48 moves 2 *
            // (48 / 4) = 24. The same share leaves both rows, which keeps them in step.
            const double share = rec.qty == 0 ? 0 : left * (rec.value / rec.qty);
            row.received_qty -= left;
            row.received_value -= share;
            rec.qty -= left;
            rec.value -= share;
            if (!FileRewrite(POLOCREC_FILE, POXLOC_SLOT, &rec)) poxloc_write_failed("polocrec.m");
            left = 0;
        }
        FileUnlock(POLOCREC_FILE, POXLOC_SLOT);
        rewrite_location(row);
    }
}

// key_length sets the scope: rows whose first key_length characters equal the invoice key are
// given back and erased. It is held between 0 and 22.
void poxloc_invoice_remove(const poxloc_context& ctx, int key_length) {
    const size_t length = key_length < 0 ? 0 : std::min<size_t>(static_cast<size_t>(key_length), 22);
    // From the first row that can match: the key's first characters and
    // blanks (which sort before any line and sequence).
    char start[RECORD_KEY_MAX + 1];
    std::snprintf(start, sizeof start, "%-26.*s", static_cast<int>(length), ctx.invoice_key);
    // The loop moves on because each pass erases the row it matched. That is why a failed erase
    // has to return: the same row would be found again and its amounts subtracted twice.
    for (;;) {
        // Each pass reads the first row still left from the start key.
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%s", start);
        polocinv_row inv{};
        FileRead(POLOCINV_FILE, POXLOC_SLOT, 'D', 1, key, 0, &inv, 0);
        bool ok = errcode >= 0;
        // When no row has exactly the start key, the next one in key order is taken. The
        // comparison below then ends the loop at the first row outside the prefix.
        if (!ok) ok = FileRead(POLOCINV_FILE, POXLOC_SLOT, 'N', 1, key, 0, &inv, 0) && errcode >= 0;
        if (!ok || std::memcmp(&inv, ctx.invoice_key, length) != 0) return;
        char row_key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(row_key, inv.doc_ref, 11);
        std::memcpy(row_key + 11, inv.doc_line, 4);
        polocros_row row{};
        // The allocation row is erased below whether or not its location was found; a missing
        // location is reported to the user and does not stop the removal.
        if (poxloc_location_locked(row_key, row)) {
            row.invoiced_value -= inv.value;
            row.invoiced_qty -= inv.qty;
            rewrite_location(row);
        } else if (errcode == MISSING) {
            fpopmsg("file_row_missing", "polocros.m", row_key);
        }
        // The row itself, read again with lock to erase it.
        char own[RECORD_KEY_MAX + 1] = {};
        // The first 26 bytes of the row are its full key, the same width the start key is padded
        // to.
        std::memcpy(own, &inv, 26);
        polocinv_row again{};
        if (!FileRead(POLOCINV_FILE, POXLOC_SLOT, 'D', 1, own, 1, &again, 0) || errcode < 0 ||
            !FileErase(POLOCINV_FILE, POXLOC_SLOT)) {
            poxloc_write_failed("polocinv.m");
            FileUnlock(POLOCINV_FILE, POXLOC_SLOT);
            return;
        }
        FileUnlock(POLOCINV_FILE, POXLOC_SLOT);
    }
}

void poxloc_invoice_line_remove(const char* invoice_line_key) {
    poxloc_context ctx;
    ctx.type = 'I';
    std::snprintf(ctx.invoice_key, sizeof ctx.invoice_key, "%-22.22s", invoice_line_key ? invoice_line_key : "");
    poxloc_invoice_remove(ctx, 22);
}

// Compares 18 of the 22 key characters, so lines that differ in the last four are removed
// together.
void poxloc_invoice_remove_all(const char* invoice_line_key) {
    poxloc_context ctx;
    ctx.type = 'I';
    std::snprintf(ctx.invoice_key, sizeof ctx.invoice_key, "%-22.22s", invoice_line_key ? invoice_line_key : "");
    poxloc_invoice_remove(ctx, 18);
}
