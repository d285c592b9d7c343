/*
 * Turns the 'T' slots of a posted invoice and the positive withholding amounts of a payment into
 * numbered document rows. Both entry points first check their input for something to write, then
 * lock the series key with series_read, write through write_numbered while the last number stays
 * in a local variable, and finish with series_store. The key changes only in that last step, so a
 * failure on the way leaves the old number in it. A return added after a successful series_read
 * must call series_release first, or the lock is kept.
 */
#include "common/postings/tax_documents/tax_documents.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "extensions/common_currency.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/sales_cash_posting.h"
#include "tables/sales_invoices.h"
#include "tables/sales_tax_window.h"

namespace {

constexpr int kInvoiceFile = 156;   // slinv.m
constexpr int kTaxCodeFile = 523;   // cestax.m
constexpr int kTaxDocFile = 525;    // cestaxa.m
constexpr int kWhtCodeFile = 535;   // cewtax.m
constexpr int kWhtDocFile = 537;    // cewtaxa.m
constexpr int kSlot = 3;
// Ten nines need more than 32 bits, so the series relies on a 64-bit long.
constexpr long kSeriesLast = 9999999999L;

std::string rtrimmed(std::string_view text) { return std::string(rtrim(text)); }

// The series key read with lock (held in file 0, slot 2 until released).
// The last number given; false when the key could not be read (a missing
// key ends the program).
bool series_read(const char* name, long* number) {
    char row[sizeof(sysdir_rec)] = {};
    int missing = 0;
    const char* value = sysdir_read_locked(name, row, &missing);
    if (missing) {
        dbi_unlock(FileOpen(0, 2), 0);
        aborterr(fmsg("no_system_key", name, " "));
    }
    if (errcode < 0 || !value) return false;
    *number = std::atol(value);
    return true;
}

// Stores the last number given under the key's lock and releases it.
bool series_store(const char* name, long number) {
    char row[sizeof(sysdir_rec)] = {};
    int missing = 0;
    sysdir_read_locked(name, row, &missing);
    bool ok = !missing && errcode >= 0;
    if (ok) {
        // The rewrite replaces the whole row, so the row is read again and only its value changes.
        // Clearing the field first leaves nothing of the old text behind the ten digits, for
        // example 0000000043.
        sysdir_rec* r = reinterpret_cast<sysdir_rec*>(row);
        std::memset(r->value, 0, sizeof r->value);
        std::snprintf(r->value, sizeof r->value, "%010ld", number);
        ok = ARewrite(FileOpen(0, 2), row, static_cast<int>(sizeof row), 1) >= 0;
    }
    dbi_unlock(FileOpen(0, 2), 0);
    return ok;
}

void series_release() { dbi_unlock(FileOpen(0, 2), 0); }

// Writes a document row under the next free number after *number: a
// number on file is passed over, at most one full cycle of the series.
// true with *number the one used; false after another failure or a full
// cycle ("numbers_exhausted" on the run log).
template <class Write>
bool write_numbered(const char* series, long* number, Write write) {
    long n = *number;
    for (long tries = 0; tries < kSeriesLast; ++tries) {
        // With 41 in *number and 42 on file, the first write returns DUPLICATE and the second try
        // uses 43. The callback must put n into its row each time it is called.
        n = tax_doc_next(n);
        const int st = write(n);
        if (st >= 0) {
            *number = n;
            return true;
        }
        if (st != DUPLICATE) return false;
    }
    printlog(fmsg("numbers_exhausted", series));
    return false;
}

const char* bytes(const void* row) { return static_cast<const char*>(row); }

}  // namespace

// A negative n also gives 1, and 0 is never returned.
long tax_doc_next(long n) { return n >= kSeriesLast || n < 0 ? 1 : n + 1; }

int tax_doc_number_assign(const char* invoice_key, const char* ledger) {
    if (!invoice_key || !ledger || std::strcmp(ledger, "AR") != 0) return 0;
    char key24[25];
    std::snprintf(key24, sizeof key24, "%-24.24s", invoice_key);
    const int inv = FileOpen(kInvoiceFile, kSlot);
    if (inv < 0) return -1;
    // The invoice's rows, each with its slot codes where withholding is kept.
    struct slot {
        char kind;
        std::string code;
        double taxable, tax;
    };
    std::vector<slot> slots;
    std::string date, number;
    double rate = 0;
    std::string currency;
    {
        char key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(key, key24, 24);
        slinv_row row{};
        // Only places the handle, which is why its result is ignored; the NEXT in the loop then
        // fetches the invoice's first row. The loop relies on key being refilled with the key of
        // the row just read and stops at the first one of another invoice.
        dbi_read(inv, DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (dbi_read(inv, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 && std::memcmp(key, key24, 24) == 0) {
            slinv_x x{};
            if (using_da0460()) {
                char k[RECORD_KEY_MAX + 1] = {};
                std::memcpy(k, row.invoice_key, 28);
                slinv_row copy{};
                FXMarkColumns(kInvoiceFile, -1);
                FileReadx(kInvoiceFile, kSlot, -1, 'D', 1, k, 0, &copy, &x, 0, 0, static_cast<int>(sizeof x));
                // The read positions the slot's handle: back to this row.
                dbi_read(inv, DBI_EQUAL, key, 1, 0, nullptr, 0);
            }
            // Taken from the first row that has a date; later rows do not overwrite them.
            if (date.empty()) {
                date = rtrimmed(field_text(row.invoice_date));
                number = std::string(row.invoice_key + 14, 10);
                rate = row.exchange_rate;
                currency = rtrimmed(field_text(row.currency));
            }
            for (int i = 0; i < SL_INVOICE_SLOTS; ++i) {
                const slinv_slot s = slinv_slot_get(row, i);
                if (s.type != 'G' && s.type != 'T') continue;
                // Each slot has four bytes in stax_code, so slot 2 starts at byte 8.
                std::string code = using_da0460() ? rtrimmed(field_text(x.stax_code + i * 4, 4)) : "";
                if (code.empty()) code = rtrimmed(s.vat_code);
                slots.push_back({s.type, code.substr(0, 3), s.amount, s.base});
            }
        }
    }
    // Summed over all rows before a document is written, because every document carries the total,
    // even one whose 'T' slot stands ahead of a goods slot. Goods taxes of 8.00 and 2.00 give
    // 10.00 in each.
    double g_tax = 0, g_taxable = 0;
    bool any = false;
    for (const slot& s : slots) {
        if (s.kind == 'G') {
            g_tax += s.tax;
            g_taxable += s.taxable;
        } else {
            any = true;
        }
    }
    // Leaves before series_read, so an invoice without such a slot never waits for the lock.
    if (!any) return 0;

    long last = 0;
    if (!series_read("CELASTSTAX", &last)) return -1;
    const int codes = FileOpen(kTaxCodeFile, kSlot);
    const int docs = FileOpen(kTaxDocFile, kSlot);
    // The document table is required, while a code table that cannot be opened (codes below zero)
    // only costs the description.
    if (docs < 0) {
        series_release();
        return -1;
    }
    const bool with_x = using_da0460_da0525();
    for (const slot& s : slots) {
        if (s.kind != 'T') continue;
        cestaxa_row doc{};
        field_set(doc.tax_code, s.code);
        std::snprintf(doc.account, sizeof doc.account, "%-8.8s", std::string(key24 + 6, 8).c_str());
        cestax_row code{};
        char ck[RECORD_KEY_MAX + 1] = {};
        std::snprintf(ck, sizeof ck, "%-3.3s", s.code.c_str());
        // An unknown code is no error: the description stays blank. A known one is cut to ten
        // characters, so "State tax of the county" becomes "State tax".
        if (codes >= 0 && dbi_read(codes, DBI_EQUAL, ck, 1, 0, &code, sizeof code) >= 0)
            field_set(doc.description, rtrimmed(field_text(code.description)).substr(0, 10));
        doc.g_tax_total = g_tax;
        doc.tax_amount = s.tax;
        std::snprintf(doc.invoice_date, sizeof doc.invoice_date, "%-8.8s", date.c_str());
        std::snprintf(doc.invoice_no, sizeof doc.invoice_no, "%-10.10s", number.c_str());
        cestaxa_x x{};
        x.inv_amountf = g_taxable;
        x.tax_amountf = s.taxable;
        x.ex_rate = rate;
        field_set(x.curr_code, currency);
        // last runs on from slot to slot, so two documents after 41 get 42 and 43. The number is
        // formatted inside the lambda because a duplicate calls it again with the next one.
        const bool written = write_numbered("CELASTSTAX", &last, [&](long n) {
            std::snprintf(doc.document_no, sizeof doc.document_no, "%010ld", n);
            if (!with_x) return AWrite(docs, &doc, static_cast<int>(sizeof doc), 0);
            FXMarkColumns(kTaxDocFile, -1);
            return FileWritex(kTaxDocFile, kSlot, docs, &doc, &x, 0, static_cast<int>(sizeof doc),
                              static_cast<int>(sizeof x));
        });
        // Documents of earlier slots are not erased here; the -1 leaves undoing them to the
        // caller.
        if (!written) {
            series_release();
            return -1;
        }
    }
    return series_store("CELASTSTAX", last) ? 0 : -1;
}

int tax_doc_numbers_sales(const char* invoice_key) { return tax_doc_number_assign(invoice_key, "AR"); }

int wht_doc_number_assign(const void* payment_row, const wht_block* block, const void* /*purchase_row*/,
                          const wht_block* /*purchase_block*/, const char* ledger) {
    if (!ledger || std::strcmp(ledger, "AR") != 0 || !payment_row || !block) return 0;
    bool any = false;
    // Negative amounts and NaN count as nothing withheld; the negated test in the loop below skips
    // both as well.
    for (double a : block->amount) any = any || a > 0;
    if (!any) return 0;
    const char* pay = bytes(payment_row);
    long last = 0;
    if (!series_read("CELASTWTAX", &last)) return -1;
    const int codes = FileOpen(kWhtCodeFile, kSlot);
    const int docs = FileOpen(kWhtDocFile, kSlot);
    if (docs < 0) {
        series_release();
        return -1;
    }
    const bool with_x = using_da0460_da0525();
    double amount = 0, rate = 0;
    // Offsets 106 and 154 are not multiples of eight, so the doubles are copied out instead of
    // being read through a pointer.
    std::memcpy(&amount, pay + 106, sizeof amount);
    std::memcpy(&rate, pay + 154, sizeof rate);
    for (int i = 0; i < 3; ++i) {
        if (!(block->amount[i] > 0)) continue;
        const std::string code = rtrimmed(field_text(block->code[i], 4));
        cewtaxa_row doc{};
        // The account is padded to eight characters and the code to three, so C0000001 with W1
        // gives C0000001W1 and a blank.
        std::snprintf(doc.payer_code, sizeof doc.payer_code, "%-8.8s%-3.3s", std::string(pay + 6, 8).c_str(),
                      code.c_str());
        cewtax_row c{};
        char ck[RECORD_KEY_MAX + 1] = {};
        std::snprintf(ck, sizeof ck, "%-3.3s", code.c_str());
        if (codes >= 0 && dbi_read(codes, DBI_EQUAL, ck, 1, 0, &c, sizeof c) >= 0)
            field_set(doc.description, rtrimmed(field_text(c.description)).substr(0, 10));
        // A rate that rounds to zero at six decimals counts as 1, which keeps the division below
        // defined. With the extension, 500.00 at a rate of 1.25 is stored as 400.00; without it
        // the amount goes in unconverted.
        const double r = std::fabs(pellround(rate, 6, 0)) < 0.5e-6 ? 1.0 : rate;
        doc.payment_amount = with_x ? pellround(amount / r, 6, 0) : amount;
        doc.wht_amount = block->amount[i];
        field_set(doc.payment_date, rtrimmed(field_text(pay + 30, 10)).substr(0, 8));
        field_set(doc.payment_period, rtrimmed(field_text(pay + 1480, 3)));
        // Ten of the sixteen characters are kept, which drops a row part such as /001 behind the
        // padded payment number.
        field_set(doc.payment_ref, std::string(field_text(pay + 14, 16)).substr(0, 10));
        field_set(doc.cheque_no, rtrimmed(field_text(pay + 92, 12)).substr(0, 10));
        cewtaxa_x x{};
        x.inv_amountf = amount;
        x.tax_amountf = block->base[i];
        // The rate goes in as read, so a zero stays zero here even though the division used 1.
        x.ex_rate = rate;
        const bool written = write_numbered("CELASTWTAX", &last, [&](long n) {
            std::snprintf(doc.document_no, sizeof doc.document_no, "%010ld", n);
            if (!with_x) return AWrite(docs, &doc, static_cast<int>(sizeof doc), 0);
            FXMarkColumns(kWhtDocFile, -1);
            return FileWritex(kWhtDocFile, kSlot, docs, &doc, &x, 0, static_cast<int>(sizeof doc),
                              static_cast<int>(sizeof x));
        });
        if (!written) {
            series_release();
            return -1;
        }
    }
    return series_store("CELASTWTAX", last) ? 0 : -1;
}
