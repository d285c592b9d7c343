// Order advances of the sales invoice posting: the advance a customer paid
// on a sales order is taken off the outstanding amounts of the order's
// invoice, and the advance receipts are allocated to that invoice.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/tables/sales_cash_io.h"
#include "tables/sales_ledger.h"
#include "tables/sales_order_advances.h"
#include "tables/sales_orders.h"

namespace {

// File numbers are those the record access calls take; kOrderAdvance is a byte offset within the
// extension struct.
constexpr int kOrderFile = 44;       // ophead.m
constexpr int kOrderExt = 522;       // its extension struct
constexpr int kOrderAdvance = 170;   // the advance amount in it (ophadv.m)
constexpr int kCustomerFile = 18;    // slcust.m
constexpr int kAdvanceFile = 878;    // opadvd.m
constexpr int kAllocations = 30;

// The receipt's allocation p (1 to 30): reference and amount.
constexpr int alloc_reference(int p) { return 162 + 12 * p; }
// Because p starts at 1, the references lie at 174 to 533 in steps of 12 bytes and the amounts
// begin at 542 in steps of 8. For p = 3 they are at 198 and 558.
constexpr int alloc_amount(int p) { return 534 + 8 * p; }

std::string shown(std::string_view text) { return std::string(trim(text)); }

// Cuts or blank-fills to exactly width characters, as fixed-width key parts need.
std::string padded(std::string_view text, size_t width) {
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

// Finds the customer's receipt whose reference is advance on handle and
// reads it with lock into cash. 1 found, 0 none, -1 a read failed.
int advance_receipt(int handle, const std::string& customer, const std::string& advance, char* cash) {
    char key[40];
    std::snprintf(key, sizeof key, "%s", customer.c_str());
    // Sets the position at the customer's first receipt in index 2; the loop reads on from there
    // without locks until the customer changes.
    dbi_read(handle, DBI_EQUAL, key, 2, 0, nullptr, 0);
    for (;;) {
        slcash_read_key_next(handle, key, 2, 0, cash, nullptr, 0);
        if (errcode < 0 || std::memcmp(cash + 6, customer.data(), 8) != 0) return 0;
        if (std::memcmp(cash + 14, advance.data(), 10) != 0) continue;
        // The matching receipt is read again by its 30-byte row key, this time with lock, so the
        // allocations examined later are those of the locked row.
        char row_key[40];
        std::memcpy(row_key, cash, 30);
        row_key[30] = '\0';
        row_lock_policy policy;
        const int st = wait_for_row_lock(
            [&] {
                slcash_read(handle, row_key, 1, cash, nullptr, 0);
                // The read reports through errcode, so the status is taken directly after it,
                // before another call can change it.
                return errcode;
            },
            policy);
        return st < 0 ? -1 : 1;
    }
}

// Called with each receipt after its rewrite; a result other than 0 stops the run of allocations.
// Null means no journal.
sl_advance_journal_fn journal_hook = nullptr;

}  // namespace

// Returns the advance to take off the invoice's outstanding amounts, and changes nothing. It is 0
// for a blank order number, an order that cannot be read, an advance that is not positive, or a
// customer without a row.
double sl_order_advance(const char* order) {
    char key[40];
    std::snprintf(key, sizeof key, "%-10.10s", order ? order : "");
    if (std::string(trim(std::string_view(key))).empty()) return 0;
    ophead_row header{};
    char x[kOrderExt] = {};
    FXMarkColumns(kOrderFile, -1);
    if (!FileReadx(kOrderFile, 3, -1, 'D', 1, key, 0, &header, x, 0, 0, kOrderExt)) return 0;
    const double advance = row_double_at(x, kOrderAdvance);
    if (!(advance > 0)) return 0;
    // The order's invoice account comes before its customer. The customer row is read only to
    // prove that it exists.
    std::string customer(rtrim(field_text(header.invoice_account)));
    if (customer.empty()) customer = std::string(rtrim(field_text(header.customer)));
    char ckey[40];
    std::snprintf(ckey, sizeof ckey, "%-8.8s", customer.c_str());
    slcust_row cust{};
    if (!FileRead(kCustomerFile, 3, 'D', 1, ckey, 0, &cust, 0)) return 0;
    return advance;
}

// Expects the item image just written, with customer and invoice number in its first 18 bytes, and
// the open handle of the item table. Returns 0 when done and -1 after a failure. Rows rewritten
// before a failure are not restored here, so the caller has to abort its transaction, as the
// invoice posting does.
int sl_advance_apply(const void* item, int handle) {
    const char* row = static_cast<const char*>(item);
    const std::string customer(row, 8);
    const std::string invoice(row + 8, 10);
    // The item's order field is 11 bytes wide but the key part is 10, so the text is trimmed and
    // padded again.
    const std::string order = padded(rtrim(row_text_at(row, sl_item::ORDER_REF, 11)), 10);
    const int advances = FileOpen(kAdvanceFile, 1);
    if (advances < 0) return 0;  // no advance was ever allocated
    int cash = -1;
    char key[40];
    std::snprintf(key, sizeof key, "%s%s", customer.c_str(), order.c_str());
    const std::string prefix(key, 18);
    // The cross references of the item's customer and order, gathered
    // first: each is then read again with lock, applied and erased.
    std::vector<std::string> keys;
    opadvd_row xref{};
    ARead(advances, DBI_EQUAL, key, 1, 0, nullptr, 0);
    // The locked reads and erases below use this same handle and would move a scan still under
    // way. The 28 bytes kept are the key each row is read by again.
    while (ARead(advances, DBI_NEXT, key, 1, 0, &xref, sizeof xref) >= 0 &&
           std::memcmp(&xref, prefix.data(), 18) == 0)
        keys.emplace_back(reinterpret_cast<const char*>(&xref), 28);
    int status = 0;
    for (const std::string& k : keys) {
        char xkey[40];
        std::snprintf(xkey, sizeof xkey, "%s", k.c_str());
        row_lock_policy policy;
        const int xst =
            wait_for_row_lock([&] { return ARead(advances, DBI_EQUAL, xkey, 1, 1, &xref, sizeof xref); }, policy);
        // A row that has gone since the keys were gathered leaves nothing to apply.
        if (xst == MISSING) continue;
        if (xst < 0) {
            status = -1;
            break;
        }
        // The receipts are opened once, at the first cross reference that needs them. If that
        // fails, found is 0 and the advance is reported as having no receipt.
        if (cash < 0) cash = FileOpen(SLCASH_FILE, 3);
        char receipt[SLCASH_NATIVE_LENGTH] = {};
        const std::string advance(xref.advance_number, 10);
        const int found = cash < 0 ? 0 : advance_receipt(cash, customer, advance, receipt);
        if (found < 0) {
            status = -1;
            break;
        }
        // The first free allocation of the receipt takes the invoice.
        int slot = 0;
        // Stops at the first blank reference: with allocations 1 and 2 filled, slot becomes 3. It
        // stays 0 when all 30 are taken or no receipt was found.
        for (int p = 1; found && p <= kAllocations && !slot; ++p)
            if (std::string(trim(field_text(receipt + alloc_reference(p), 12))).empty()) slot = p;
        // This is reported but is no failure: the cross reference stays on file, the locks are
        // released and the next advance is tried.
        if (!slot) {
            printfld("run_error", "error_text",
                     fmsg(found ? "no_adv_slot" : "no_adv_xref", shown(advance), shown(customer)));
            if (found) dbi_unlock(cash, 0);
            dbi_unlock(advances, 0);
            continue;
        }
        row_text_put(receipt, alloc_reference(slot), 12, rtrim(invoice));
        row_double_put(receipt, alloc_amount(slot), xref.amount);
        slcash_rewrite(cash, receipt, nullptr, 0);
        // The order matters: the journal sees a receipt only after its rewrite succeeded.
        if (errcode < 0 || (journal_hook && journal_hook(receipt) != 0)) {
            status = -1;
            break;
        }
        // The advance invoice's item is open again by the amount.
        char ikey[40];
        // The advance has an item of its own under the customer and the advance number, separate
        // from the item passed in.
        std::snprintf(ikey, sizeof ikey, "%s%s", customer.c_str(), advance.c_str());
        char advance_item[sizeof(slitem_row)] = {};
        const int ist = wait_for_row_lock(
            [&] { return ARead(handle, DBI_EQUAL, ikey, 1, 1, advance_item, sizeof advance_item); }, policy);
        // With 0 outstanding and a cross reference of 40.00, the item ends with 40.00 outstanding.
        // A missing item is accepted, and the cross reference is still erased.
        if (ist >= 0) {
            row_double_put(advance_item, sl_item::OUTSTANDING,
                           row_double_at(advance_item, sl_item::OUTSTANDING) + xref.amount);
            row_double_put(advance_item, sl_item::OUTSTANDING_CUR,
                           row_double_at(advance_item, sl_item::OUTSTANDING_CUR) + xref.amount);
            if (ARewrite(handle, advance_item, static_cast<int>(sizeof advance_item), 0) < 0) {
                status = -1;
                break;
            }
        } else if (ist != MISSING) {
            status = -1;
            break;
        }
        // The erase names no key and relies on the locked read above, so nothing else may be read
        // on this handle in between. Erasing last also keeps the same advance from being allocated
        // twice.
        if (AErase(advances) < 0) {
            status = -1;
            break;
        }
    }
    // Reached after a break as well, so no lock outlives a failure. The handles themselves stay
    // open.
    dbi_unlock(advances, 0);
    if (cash >= 0) dbi_unlock(cash, 0);
    return status;
}

// Replaces the hook for later calls; null removes it.
void sl_set_advance_journal(sl_advance_journal_fn fn) {
    hook_note("sl_set_advance_journal", fn != nullptr);
    journal_hook = fn;
}
