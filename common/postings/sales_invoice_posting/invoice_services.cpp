/*
 * Works on whole invoices around the posting run: it corrects base amounts, picks a credit
 * category, keeps history rows and finds free batch numbers. The functions do not call one another
 * and can be used in any order. Those that look for invoice rows position on a key prefix and read
 * forward, comparing the leading key bytes to see where the batch or invoice ends. Rows to be
 * changed are read with a lock first and then rewritten or erased through the same handle.
 */
#include "common/postings/sales_invoice_posting/invoice_services.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/refno_ranges.h"
#include "tables/common_sales_invoice_posting.h"

namespace {

constexpr int SLINV_FILE = 156;
constexpr int SLINVH_FILE = 1020;


// Rounds a running sum to the base currency's decimals.
double round_base(double value, int decimals) { return decimals >= 0 ? pellround(value, decimals, 0) : value; }

std::string amount_text(double value, const char* format) {
    char s[64];
    std::snprintf(s, sizeof s, format, value);
    return std::string(trim(s));
}

}  // namespace

// Works in two passes: the first reads all rows without locks, sums them and picks the line to
// adjust, the second locks and rewrites them. An invoice that already agrees is therefore left
// without a lock or a write.
int sl_invoice_reconcile(int handle, rate_record* rate, const char* batch, const char* customer, const char* invoice,
                         int popup, int log) {
    app_context_scope app("sl", "system", 10);
    const std::string base = std::string(rtrim(syskey_value("BASECURR") ? syskey_value("BASECURR") : ""));
    const int decimals = curr_decimals_rule(base.c_str(), -1);
    const int h = handle == -1 ? FileOpen(SLINV_FILE, 4) : handle;
    if (h < 0) return 0;

    char prefix[32];
    // Each part is cut and padded to its width, 6 + 8 + 10 = 24 characters, to match the start of
    // the row keys.
    std::snprintf(prefix, sizeof prefix, "%-6.6s%-8.8s%-10.10s", batch ? batch : "", customer ? customer : "",
                  invoice ? invoice : "");
    std::vector<slinv_row> rows;
    char key[40];
    std::snprintf(key, sizeof key, "%s", prefix);
    slinv_row row{};
    // Only sets the position; its result is ignored because the bare prefix lacks the row number.
    // The reads that follow walk on from there until the first 24 bytes differ.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 && std::memcmp(row.invoice_key, prefix, 24) == 0)
        rows.push_back(row);
    if (rows.empty()) return 0;

    // The sums and the line to adjust.
    double base_sum = 0, currency_sum = 0;
    int chosen_row = -1, chosen_slot = -1;
    // Below any size, so the first slot is taken even when its base amount is zero and there is
    // always a line to adjust.
    double chosen = -1;
    bool goods_met = false;
    for (size_t r = 0; r < rows.size(); ++r)
        for (int i = 0; i < SL_INVOICE_SLOTS; ++i) {
            const slinv_slot s = slinv_slot_get(rows[r], i);
            // Rounded after each addition, so binary fractions do not build up over many lines.
            base_sum = round_base(base_sum + s.base, decimals);
            currency_sum += s.amount;
            const double size = std::fabs(s.base);
            const bool goods = s.type == 'G' && s.base != 0;
            // The first goods line with an amount replaces any earlier choice, even a larger one;
            // from then on only larger goods lines count, and ties keep the earlier line. With V
            // 300, G 100, G 250 and T 400 the choice goes from 300 to 100 to 250, and the 400 is
            // passed over.
            if (goods && !goods_met) {
                goods_met = true;
                chosen = size;
                chosen_row = static_cast<int>(r);
                chosen_slot = i;
            } else if ((goods || !goods_met) && size > chosen) {
                chosen = size;
                chosen_row = static_cast<int>(r);
                chosen_slot = i;
            }
        }
    // Without a rate the currency total is taken as the base total unchanged.
    const double converted = rate ? curr_apply_rate(currency_sum, rate, -1) : currency_sum;
    if (converted == base_sum || chosen_row < 0) return 0;
    // The sums can differ by less than the currency's smallest unit; rounding turns that into zero
    // and the invoice is left alone.
    const double difference = round_base(converted - base_sum, decimals);
    if (difference == 0) return 0;

    const char* format = curr_amount_format(base.c_str(), -1);
    for (size_t r = 0; r < rows.size(); ++r) {
        slinv_row current{};
        std::snprintf(key, sizeof key, "%.28s", rows[r].invoice_key);
        // Reads the row afresh under a lock, so the rewrite starts from its present content and
        // not from the copy of the first pass. On a failure here the rows before it have already
        // been rewritten.
        if (ARead(h, DBI_EQUAL, key, 1, 1, &current, sizeof current) < 0) return -1;
        if (static_cast<int>(r) == chosen_row) {
            const slinv_slot s = slinv_slot_get(current, chosen_slot);
            // With a converted total of 100.00 and a base sum of 99.98 the difference is 0.02, and
            // a chosen line of 60.00 becomes 60.02.
            slinv_slot_put_base(current, chosen_slot, round_base(s.base + difference, decimals));
        }
        if (ARewrite(h, &current, sizeof current, 0) < 0) return -1;
        // Byte 24 of the key is the slash, so the row number starts at 25.
        const std::string row_no(current.invoice_key + 25, 3);
        // The parts of the key adjoin without a NUL between them, so each is cut out by its width.
        const std::string args[] = {std::string(rtrim(field_text(current.invoice_key, 6))),
                                    std::string(rtrim(std::string_view(current.invoice_key + 6, 8))),
                                    std::string(trim(std::string_view(current.invoice_key + 14, 10))),
                                    row_no,
                                    std::to_string(chosen_slot + 1),
                                    amount_text(difference, format),
                                    amount_text(base_sum, format),
                                    amount_text(converted, format)};
        if (popup) fpopmsg("reconcile_invoice", args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
        if (log) printlog(fmsg("reconcile_invoice", args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]));
    }
    return 1;
}

// The customer's own category is stored first, so each early return, and a failed read of the
// invoice account, falls back to it.
const char* cust_credit_ref(int sysdir_handle, const void* customer_row) {
    (void)sysdir_handle;
    static char answer[4];
    const auto* customer = static_cast<const slcust_row*>(customer_row);
    field_set(answer, field_text(customer->credit_category));
    // Without the key the mode is "DELIVERY", which like any value but "INVOICE" keeps the
    // customer's own category.
    const std::string mode = syskey_exists("SLCREDREF") ? std::string(rtrim(syskey_value("SLCREDREF"))) : "DELIVERY";
    if (mode != "INVOICE") return answer;
    const std::string account(rtrim(field_text(customer->invoice_account)));
    if (account.empty()) return answer;
    dbi_handle customers;
    AOpen(buildpath("SLFILESDD", "slcust.m").c_str(), "customer", 0, customers.out(), 0, 0);
    const int h = customers.get();
    if (h < 0) return answer;
    char key[40];
    std::snprintf(key, sizeof key, "%-8.8s", account.c_str());
    slcust_row other{};
    if (ARead(h, DBI_EQUAL, key, 1, 0, &other, sizeof other) >= 0) field_set(answer, field_text(other.credit_category));
    return answer;
}

// Fills the history row from the invoice's first row.
static void slinvh_fill(slinvh_row& h, const slinv_row& row) {
    // Copies the 24 bytes without the row number, so an invoice has one history key however many
    // rows it has.
    std::memcpy(h.invoice_key, row.invoice_key, 24);
    h.invoice_key[24] = '\0';
    field_set(h.order_no, field_text(row.order_no));
    field_set(h.invoice_date, field_text(row.invoice_date));
    field_set(h.due_date, field_text(row.due_date));
    field_set(h.narrative, field_text(row.customer_name));
    field_set(h.reference, field_text(row.alpha_code));
    field_set(h.currency, field_text(row.currency));
    h.exchange_rate = row.exchange_rate;
    h.gross_amount = row.gross_amount;
    h.base_amount = row.base_amount;
    h.vat_amount = row.vat_amount;
    h.settle_disc_amount = row.settle_disc_amount;
    field_set(h.settle_disc_date, field_text(row.settle_disc_date));
    field_set(h.posted, field_text(row.posted));
    field_set(h.tran_code1, slinv_tran_code(row, 0));
    field_set(h.tran_code2, slinv_tran_code(row, 1));
    field_set(h.tran_code3, slinv_tran_code(row, 2));
    field_set(h.created_by, field_text(row.created_by));
    field_set(h.created_date, field_text(row.created_date));
    field_set(h.created_time, field_text(row.created_time));
    h.direct_debit = row.direct_debit;
    field_set(h.payment_category, field_text(row.payment_category));
    field_set(h.customer_ref, field_text(row.customer_ref));
    field_set(h.contra_category, field_text(row.contra_category));
    field_set(h.posting_date, field_text(row.posting_date));
    field_set(h.posting_period, field_text(row.posting_period));
    field_set(h.posting_year, field_text(row.posting_year));
    field_set(h.intphase_code, field_text(row.intphase_code));
    field_set(h.control_account, field_text(row.control_account));
    // Copies the shorter of the two lengths, so neither field is overrun if their sizes differ.
    std::memcpy(h.payment_flags, row.letter_flags, sizeof h.payment_flags < sizeof row.letter_flags
                                                       ? sizeof h.payment_flags
                                                       : sizeof row.letter_flags);
}

// Reads the history row with a lock and lets the outcome decide: a missing row is added, one that
// was found is rewritten or erased. Any mode other than 1 counts as a write.
int slinvh_write(const void* slinv_row_in, int mode) {
    const auto* row = static_cast<const slinv_row*>(slinv_row_in);
    const int h = FileOpen(SLINVH_FILE, 2);
    if (h < 0) return -1;
    char key[40] = {};
    std::memcpy(key, row->invoice_key, 24);
    slinvh_row hist{};
    const int st = ARead(h, DBI_EQUAL, key, 1, 1, &hist, sizeof hist);
    // Tested before the general failure, because only a row known to be missing may be added.
    if (st == MISSING) {
        if (mode == 1) return 0;
        slinvh_row fresh{};
        slinvh_fill(fresh, *row);
        return AWrite(h, &fresh, sizeof fresh, 0) < 0 ? -1 : 0;
    }
    if (st < 0) return 0;  // locked or unreadable: left alone
    if (mode == 1) return AErase(h) < 0 ? -1 : 0;
    slinvh_fill(hist, *row);
    // The status is kept so that the lock is released before a failed rewrite is reported.
    const int rs = ARewrite(h, &hist, sizeof hist, 0);
    dbi_unlock(h, 0);
    return rs < 0 ? -1 : 0;
}

int sl_next_invoice_no(int slinv_handle, char* out) {
    // Leaves an empty string for the caller when no number is found.
    out[0] = '\0';
    gettime();
    // Every number of the range is tried at most once.
    for (int tries = 0; tries < 1000000; ++tries) {
        char check[REFNO_TEXT] = {};
        char reference[REFNO_TEXT] = {};
        if (refno_allocate("SL", "SLLASTINV", check, "sl", reference, sysdate, "", "") != 1) return 0;
        char batch[8], key[40];
        // Only the first four characters enter the batch: reference "0042" is looked up as
        // "SI0042", and longer references with the same start share that batch.
        std::snprintf(batch, sizeof batch, "SI%-4.4s", reference);
        std::snprintf(key, sizeof key, "%s", batch);
        slinv_row row{};
        dbi_read(slinv_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
        // The first row at or after the prefix decides: if it begins with the batch, the number is
        // in use and the next one is allocated. A failed read, as at the end of the table, counts
        // as free.
        if (dbi_read(slinv_handle, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
            std::memcmp(row.invoice_key, batch, 6) == 0)
            continue;
        std::snprintf(out, 11, "%s", reference);
        return -1;
    }
    return 0;
}
