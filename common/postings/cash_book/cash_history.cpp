/*
 * Copies posted cash-book transactions into the history tables and keeps two temporary stores that
 * the copy draws on, the distribution work table and the transfer list, both held in file-level
 * variables. cb_history_post is the main path: it builds the history row, lets cb_history_write
 * settle its number, and then stores the distribution or cheque rows that go with its source.
 * Those rows carry the final history key, so the history row has to be written first. The two
 * temporary stores must be filled before the posting, which reads them but adds nothing to them.
 */
#include "common/postings/cash_book/cash_history.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/postings/cash_book/cash_book_tables.h"
#include "common/postings/cash_book/purchase_cash.h"
#include "extensions/ledgers.h"
#include "extensions/ledgers_cash.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/cash.h"
#include "tables/sales_ledger.h"
#include "tables/common_browses.h"

using namespace cb_layout;

namespace {

// Width given to a payee line of the cheque row; longer ledger address lines are fitted to it.
constexpr int PAYEE_WIDTH = 32;

// The handle and the path are kept apart on purpose: when the runtime closes the table it sets the
// handle back to -1, but the path stays, so the file can still be found and dropped.
int work_handle = -1;
char work_path[256] = "";
ll_list transfer_list{};
// True while transfer_list holds a created list; ll_destroy is called on the list under this flag.
bool transfer_made = false;

// Blank-fills the target first, so a shorter source leaves trailing blanks and no null byte is
// added. Bytes beyond N are cut off. The source must have at least min(N, width) readable bytes.
template <size_t N>
void copy_field(char (&to)[N], const char* from, size_t width) {
    std::memset(to, ' ', N);
    std::memcpy(to, from, std::min(N, width));
}
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The rate of a distribution with DA0659: the second amount over the first,
// to nine decimals.
void dist_rate(cbdisth_row& d) {
    // Without DA0659 the rate that the caller put in the row is left as it is.
    if (!using_da0659()) return;
    // An amount of 200 with a second amount of 250 gives the rate 1.25; a zero amount gives 0
    // instead of a division by zero.
    d.rate = d.amount != 0 ? pellround(d.second_amount / d.amount, 9, 0) : 0;
}

// A message: a pop-up for the clerk, a run-log line for a run without one.
template <class... A>
void tell(const char* key, const A&... args) {
    if (user_present()) fpopmsg(key, args...);
    else runlog_write(fmsg(key, args...));
}

// Takes the full width of the field, blanks included, because the key is split by position and not
// by separators.
std::string history_key(const cbtranh_row& h) { return std::string(h.hist_key, sizeof h.hist_key); }

// Starts the cheque row shared by the three cb_cheque_store functions. The history key supplies
// bank, year, month and number, and the transaction's reference serves as the cheque number in the
// key. The row is cleared to zero bytes, so payee lines the caller does not set stay empty.
void cheque_row_init(cbchq_row& c, const cbtranh_row& h) {
    std::memset(&c, 0, sizeof c);
    std::string bank, year, month;
    const int number = cbtranh_key_unpack(history_key(h).c_str(), bank, year, month);
    const std::string cheque = text(h.reference, sizeof h.reference);
    field_fill(c.chq_key, sizeof c.chq_key, cbchq_key_pack(std::string(trim(bank)).c_str(), cheque.c_str()));
    field_fill(c.year, sizeof c.year, year);
    field_fill(c.month, sizeof c.month, month);
    char n[8];
    // The number is right-aligned in five characters: 42 becomes three blanks and "42".
    std::snprintf(n, sizeof n, "%5d", number);
    field_fill(c.history_no, sizeof c.history_no, n);
    field_fill(c.account, sizeof c.account, field_text(h.account, sizeof h.account));
    c.status = 'O';
    gettime();
    // Today's date is a default: each of the three callers replaces it when it finds the ledger or
    // batch row that carries the payment's own date.
    field_fill(c.cheque_date, sizeof c.cheque_date, sysdate);
}

// Lets the callers fill the payee lines in a loop. The line counts from 0 and must be 0 to 5, as
// it is not checked.
char* payee(cbchq_row& c, int line) {
    char* lines[6] = {c.payee1, c.payee2, c.payee3, c.payee4, c.payee5, c.payee6};
    return lines[line];
}

int cheque_write(const cbchq_row& c) {
    if (!cbchq_write(&c, 2, 0)) return 0;
    return 1;
}

// The key "%-6.6s%-8.8s%-10.10s/001" of a ledger document's first line.
std::string document_key(const cbtranh_row& h) {
    char key[40];
    // Each part is cut or blank-padded to its column, so the key has 28 characters: batch "B1",
    // account "A100" and reference "R7" give "B1    A100    R7        /001".
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s/001", text(h.batch, sizeof h.batch).c_str(),
                  text(h.account, sizeof h.account).c_str(), text(h.doc_reference, sizeof h.doc_reference).c_str());
    return key;
}

}  // namespace

// Fills the history row from the transaction. Callers blank the row first, because fields not
// named here, and the financial period when none is found, keep what they held. The key built here
// uses the transaction's own number and is a first proposal, which cb_history_write may change.
void cb_tran_to_history(cbtranh_row& h, const cbtran_row& t) {
    const std::string bank(t.tran_key, 16);
    // The period is split by position: "2407" gives year "24" and month "07".
    const std::string year(t.period, 2);
    const std::string month(t.period + 2, 2);
    const int number = cbtran_key_number(std::string(t.tran_key, sizeof t.tran_key).c_str());
    field_fill(h.hist_key, sizeof h.hist_key, cbtranh_key_pack(bank.c_str(), year.c_str(), month.c_str(), number));
    copy_field(h.source, t.source, sizeof t.source);
    copy_field(h.reference, t.reference, std::strlen(t.reference) < sizeof t.reference ? std::strlen(t.reference) : sizeof t.reference);
    copy_field(h.tran_date, t.tran_date, sizeof h.tran_date);
    // Copies the trimmed length, so whatever follows the account text in the source turns into
    // blanks.
    copy_field(h.account, t.account, text(t.account, sizeof t.account).size());
    h.amount = t.amount;
    copy_field(h.history_no, t.history_no, sizeof h.history_no);
    copy_field(h.further_code, t.further_code, sizeof h.further_code);
    copy_field(h.second_date, t.second_date, sizeof h.second_date);
    h.second_amount = t.second_amount;
    copy_field(h.user_name, t.user_name, sizeof h.user_name);
    copy_field(h.entry_date, t.entry_date, sizeof h.entry_date);
    copy_field(h.entry_time, t.entry_time, sizeof h.entry_time);
    copy_field(h.analysis1, t.analysis1, sizeof h.analysis1);
    copy_field(h.analysis2, t.analysis2, sizeof h.analysis2);
    copy_field(h.analysis3, t.analysis3, sizeof h.analysis3);
    copy_field(h.further_text, t.further_text, sizeof h.further_text);
    copy_field(h.last_text, t.last_text, sizeof h.last_text);
    // The financial period of the transaction date (of the second date
    // when the transaction has none).
    std::string date = text(t.tran_date, sizeof t.tran_date);
    if (date.empty()) date = text(t.second_date, sizeof t.second_date);
    char period[8] = {}, fin_year[8] = {};
    // With no date at all, or a date outside the calendar, the financial period and year are left
    // untouched.
    if (!date.empty() && cal_period_of(date.c_str(), period, fin_year)) {
        char p[8];
        // Periods below 10 get a leading zero, so period 3 is stored as "03".
        std::snprintf(p, sizeof p, "%02d", std::atoi(period));
        field_fill(h.fin_period, sizeof h.fin_period, p);
        const std::string y = fin_year;
        // Keeps the last two digits of a longer year: "2024" is stored as "24".
        field_fill(h.fin_year, sizeof h.fin_year, y.size() > 2 ? y.substr(y.size() - 2) : y);
    }
}

// Tries the number in the row's key and, on a duplicate, the highest stored number plus 1. The key
// in row is updated in place, so after success the caller can copy it into the dependent rows.
int cb_history_write(cbtranh_row& row, const void* x) {
    std::string bank, year, month;
    int number = cbtranh_key_unpack(history_key(row).c_str(), bank, year, month);
    const cbtranh_x* cx = static_cast<const cbtranh_x*>(x);
    // One cycle of the numbers at most: a duplicate after the highest
    // number plus one is another process's row written in between.
    for (int tries = 0; tries <= NUMBER_MAX; ++tries) {
        // This also catches a full month: when the highest number is NUMBER_MAX, the next try is
        // one above it and ends here. A starting number outside the range ends here too, without a
        // search.
        if (number < 1 || number > NUMBER_MAX) {
            tell("cb_history_full", std::string(trim(bank)), year + month);
            return 0;
        }
        field_fill(row.hist_key, sizeof row.hist_key,
                   cbtranh_key_pack(bank.c_str(), year.c_str(), month.c_str(), number));
        cbtranh_write_ext(&row, cx, 2, 0);
        if (errcode >= 0) return number;
        // A duplicate is the one error that another number can cure; after any other error the
        // loop stops with 0.
        if (errcode != DUPLICATE) return 0;
        char key[RECORD_KEY_MAX] = {};
        // Five high characters in the number's place sort after the digits, so the row just before
        // this key is the last one of the bank and month.
        std::snprintf(key, sizeof key, "%s", (bank + year + month + std::string(5, HighChar())).c_str());
        // Called to place the search at the high key; its result is not needed. The next call
        // steps back from there.
        cbtranh_findkey(key, 1, 'D', 1);
        std::string b, y, m;
        int highest = 0;
        if (cbtranh_findkey(key, 1, 'P', 1)) {
            const int found = cbtranh_key_unpack(key, b, y, m);
            // The previous row may belong to another bank or month. Then highest stays 0 and
            // numbering begins at 1; with 41 as the highest, the next try is 42.
            if (b == bank && y == year && m == month) highest = found;
        }
        number = highest + 1;
    }
    return 0;
}

// The kind sets how much of the work key must match: 'B' takes the rows of the whole table, 'R'
// those of the batch and document whatever their account, and other kinds need batch, document and
// account. The work rows stay in the table after copying.
int cb_history_dist_post(const cbtranh_row& row, char kind) {
    // Type 3 opens a new, empty table when none is open, and then the count is simply 0.
    const int handle = cb_dist_work_table(3);
    if (handle < 0) return 0;
    char work[WORK_ROW] = {};
    char key[RECORD_KEY_MAX] = {};
    const std::string batch = text(row.batch, sizeof row.batch);
    const std::string document = text(row.doc_reference, sizeof row.doc_reference);
    const std::string account = kind == 'R' ? std::string() : text(row.account, sizeof row.account);
    char want[WORK_KEY + 1];
    std::snprintf(want, sizeof want, "%-8.8s%-10.10s%-8.8s", batch.c_str(), document.c_str(), account.c_str());
    // 18 covers batch (8) and document (10); the full 26 adds the account (8).
    const size_t compare = kind == 'R' ? 18 : WORK_KEY;
    int status;
    if (kind == 'B') {
        status = dbi_read(handle, DBI_FIRST, key, 1, 0, work, WORK_ROW);
    } else {
        std::snprintf(key, sizeof key, "%s", want);
        status = dbi_read(handle, DBI_EQUAL, key, 1, 0, work, WORK_ROW);
        // For 'R' the wanted key has a blank account and may match no row exactly, so the read
        // goes on to the first row after it.
        if (status < 0) status = dbi_read(handle, DBI_NEXT, key, 1, 0, work, WORK_ROW);
    }
    int count = 0;
    for (; status >= 0; status = dbi_read(handle, DBI_NEXT, key, 1, 0, work, WORK_ROW)) {
        // Rows come in key order, so the first one that does not match ends the group.
        if (kind != 'B' && std::memcmp(work, want, compare) != 0) break;
        cbdisth_row d{};
        // The distribution starts right after the 26-byte work key; the flag that cb_dist_work_row
        // stores behind it is not copied.
        std::memcpy(&d, work + WORK_KEY, sizeof d);
        // The work row was filled before the history number was known, so its key is replaced by
        // the final one.
        std::memcpy(d.hist_key, row.hist_key, sizeof d.hist_key);
        dist_rate(d);
        // A row that cannot be written is left out of the count, and the loop goes on with the
        // next.
        if (cbdisth_write(&d, 2, 0)) ++count;
    }
    return count;
}

// Takes the payee from the supplier's name and address and the date from the first line of the
// ledger document. A supplier that cannot be read does not stop the cheque row: a message text
// fills the first payee line instead.
int cb_cheque_store_supplier(const cbtranh_row& h) {
    cbchq_row c;
    cheque_row_init(c, h);
    plsupp_row s{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", text(h.account, sizeof h.account).c_str());
    const std::string path = buildpath("PLFILESDD", "plsupp.m");
    const dbi_handle supplier(dbi_open(path.c_str(), 0, 0, 0));
    if (supplier.get() >= 0 && dbi_read(supplier.get(), DBI_EQUAL, key, 1, 0, &s, sizeof s) >= 0) {
        const char* lines[6] = {s.name, s.address1, s.address2, s.address3, s.address4, s.address5};
        // The ledger lines are read 34 wide and put into payee lines of 32.
        for (int i = 0; i < 6; ++i) field_set(payee(c, i), PAYEE_WIDTH, rtrim(field_text(lines[i], 34)));
    } else {
        field_set(payee(c, 0), PAYEE_WIDTH, fmsg("supplier_not_found"));
    }
    char item[PL_CASH_ROW] = {};
    std::snprintf(key, sizeof key, "%s", document_key(h).c_str());
    // If the ledger item is not found, the cheque keeps today's date.
    if (pl_item_read(item, 0, 1, 'D', 1, key)) field_fill(c.cheque_date, sizeof c.cheque_date, pl_cash_date(item));
    return cheque_write(c);
}

// Works like the supplier version, with five name and address lines, so the sixth payee line stays
// empty. A customer that is not found leaves the payee lines empty, and the row is still written.
// The date comes from the refund row in slrefd.m when there is one.
int cb_cheque_store_customer(const cbtranh_row& h) {
    cbchq_row c;
    cheque_row_init(c, h);
    slcust_row s{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", text(h.account, sizeof h.account).c_str());
    if (cb_slcust_read(&s, 0, 1, 'D', 1, key)) {
        const char* lines[5] = {s.name, s.address1, s.address2, s.address3, s.address4};
        for (int i = 0; i < 5; ++i) field_set(payee(c, i), PAYEE_WIDTH, rtrim(field_text(lines[i], 34)));
    }
    slrefd_row refund{};
    std::snprintf(key, sizeof key, "%s", document_key(h).c_str());
    const std::string path = buildpath("SLFILESDD", "slrefd.m");
    const dbi_handle refunds(dbi_open(path.c_str(), 0, 0, 0));
    if (refunds.get() >= 0 && dbi_read(refunds.get(), DBI_EQUAL, key, 1, 0, &refund, sizeof refund) >= 0)
        field_fill(c.cheque_date, sizeof c.cheque_date, rtrim(field_text(refund.cash_date, sizeof refund.cash_date)));
    return cheque_write(c);
}

// Takes payee and date from the cash-book batch line itself. Unlike the two ledger versions, it
// writes no cheque row when its source row is missing.
int cb_cheque_store_batch(const cbtranh_row& h) {
    cbchq_row c;
    cheque_row_init(c, h);
    const std::string batch = text(h.batch, sizeof h.batch);
    const std::string document = text(h.doc_reference, sizeof h.doc_reference);
    const std::string account = text(h.account, sizeof h.account);
    const std::string want = cbbatch_key_pack(batch.c_str(), document.c_str(), account.c_str(), 1);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", want.c_str());
    cbbatch_row b{};
    bool found = cbbatch_read(&b, 0, 1, 'D', 1, key) != 0;
    if (!found) found = cbbatch_read(&b, 0, 1, 'N', 1, key) != 0;
    // The 26 characters cover batch, document and account but not the line number, so a first line
    // with a number other than 1 is accepted, while the next transaction's row is refused.
    if (!found || std::memcmp(b.batch_key, want.data(), 26) != 0) {
        tell("system_error", want);
        return 0;
    }
    const char* lines[5] = {b.payee1, b.payee2, b.payee3, b.payee4, b.payee5};
    for (int i = 0; i < 5; ++i) field_set(payee(c, i), PAYEE_WIDTH, rtrim(field_text(lines[i], PAYEE_WIDTH)));
    field_fill(c.cheque_date, sizeof c.cheque_date, rtrim(field_text(b.batch_date, sizeof b.batch_date)));
    return cheque_write(c);
}

// Runs in two stages: the history row, then the rows that depend on it. With number 0 nothing
// further is written. A failure in the second stage does not change the answer, since the history
// row is already stored.
int cb_history_post(const cbtran_row& tran, const char* batch, const char* document, char kind, const void* x,
                    const char* receipt_type) {
    cbtranh_row h;
    // Blanks rather than zero bytes, so text fields that nobody sets read as empty fixed-width
    // text.
    std::memset(&h, ' ', sizeof h);
    cbtranh_x hx{};
    const std::string source(tran.source, sizeof tran.source);
    // For source "C/B" the kinds 'B' and 'R' are both stored as 'R' and others are kept;
    // transactions from other sources are stored as 'C'.
    if (source == "C/B") h.kind = kind == 'B' || kind == 'R' ? 'R' : kind;
    else h.kind = 'C';
    cb_tran_to_history(h, tran);
    field_pad(h.batch, sizeof h.batch, batch ? batch : "");
    field_pad(h.doc_reference, sizeof h.doc_reference, document ? document : "");
    field_pad(h.receipt_type, sizeof h.receipt_type, receipt_type ? receipt_type : "");
    if (x) {
        const cbtran_x* tx = static_cast<const cbtran_x*>(x);
        // The two currency parts are flagged separately. A part without 'Y' is left as zero bytes,
        // which is also what gets written when x is null.
        if (tx->trn_mc_extension[0] == 'Y') {
            std::memcpy(hx.trn_mc_extension, tx->trn_mc_extension, 2);
            std::memcpy(hx.trn_currency, tx->trn_currency, 4);
            hx.trn_amount = tx->trn_amount;
        }
        if (tx->stat_mc_extension[0] == 'Y') {
            std::memcpy(hx.stat_mc_extension, tx->stat_mc_extension, 2);
            std::memcpy(hx.stat_trn_currency, tx->stat_trn_currency, 4);
            hx.stat_trn_amount = tx->stat_trn_amount;
        }
    }
    const int number = cb_history_write(h, &hx);
    if (number == 0) return 0;
    if (source == "TFR") {
        char entry[TRANSFER_ROW] = {};
        // The list is keyed by the kind alone, so a transfer has at most one entry for each kind.
        char key[4] = {kind, 0, 0, 0};
        ll_list* list = cb_transfer_list(3);
        if (list && ll_read(list, 'D', 0, key, entry)) {
            cbdisth_row d{};
            std::memcpy(d.hist_key, h.hist_key, sizeof d.hist_key);
            // The entry is a packed byte row, so its parts are copied from their offsets instead
            // of being read through a struct.
            std::memcpy(d.dist_code, entry + TRANSFER_CODE, sizeof d.dist_code);
            d.amount = field_double(entry + TRANSFER_AMOUNT);
            d.second_amount = field_double(entry + TRANSFER_SECOND);
            std::memcpy(d.currency, entry + TRANSFER_CURRENCY, sizeof d.currency);
            d.rate = field_double(entry + TRANSFER_RATE);
            std::memcpy(d.further_codes, entry + TRANSFER_FURTHER, sizeof d.further_codes);
            // With DA0659 this replaces the rate just taken from the entry by the one worked out
            // from the two amounts.
            dist_rate(d);
            cbdisth_write(&d, 2, 0);
        } else {
            tell("dist_missing", std::string(trim(std::string(tran.tran_key, sizeof tran.tran_key))));
        }
    } else if (source == "C/B") {
        // Passes the stored kind, not the caller's: 'B' has become 'R' by now, so its rows are
        // matched by batch and document without the account.
        cb_history_dist_post(h, h.kind);
        if (h.kind == 'C' || h.kind == 'M') cb_cheque_store_batch(h);
    } else if (source == "P/L" && kind == 'C') {
        cb_cheque_store_supplier(h);
    } else if (source == "S/L" && kind == 'C') {
        cb_cheque_store_customer(h);
    }
    return number;
}

// Number 0 or less stores a new row; a positive number rebuilds that existing row from the
// transaction. In both cases text_in replaces the history-number text that came from the
// transaction.
int cbtranh_number(const cbtran_row& tran, const char* text_in, int number) {
    cbtranh_row h;
    std::memset(&h, ' ', sizeof h);
    if (number <= 0) {
        cb_tran_to_history(h, tran);
        field_pad(h.history_no, sizeof h.history_no, text_in ? text_in : "");
        return cb_history_write(h, nullptr);
    }
    cb_tran_to_history(h, tran);
    std::string bank, year, month;
    cbtranh_key_unpack(history_key(h).c_str(), bank, year, month);
    // cb_tran_to_history has set the key with the transaction's own number, so the key is built
    // again with the history number asked for.
    const std::string key_text = cbtranh_key_pack(bank.c_str(), year.c_str(), month.c_str(), number);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    cbtranh_row old{};
    // When the row does not exist nothing is written, and the number is still returned.
    if (!cbtranh_read(&old, 1, 2, 'D', 1, key)) return number;
    field_fill(h.hist_key, sizeof h.hist_key, key_text);
    std::memcpy(h.kind == ' ' ? &h.kind : &h.kind, &old.kind, 1);
    // The transaction does not supply these fields. They are carried over from the stored row, or
    // the rewrite would replace them with blanks.
    std::memcpy(h.receipt_type, old.receipt_type, sizeof h.receipt_type);
    std::memcpy(h.doc_reference, old.doc_reference, sizeof h.doc_reference);
    std::memcpy(h.batch, old.batch, sizeof h.batch);
    field_pad(h.history_no, sizeof h.history_no, text_in ? text_in : "");
    cbtranh_rewrite(&h, 2);
    cbtranh_unlock(2);
    return number;
}

// Works on a copy, so the caller's row keeps its key and rate. The first 16 characters of the
// source's key are the bank code; the rest of the key is built from period and number.
int cbdisth_row_write(const cbdisth_row& source, long number, const char* period) {
    cbdisth_row d = source;
    const std::string p = period ? period : "";
    const std::string code(source.hist_key, 16);
    const std::string year = p.size() >= 2 ? p.substr(0, 2) : p;
    // A period of "2407" gives year "24" and month "07"; one shorter than four characters gives an
    // empty month.
    const std::string month = p.size() >= 4 ? p.substr(2, 2) : "";
    field_fill(d.hist_key, sizeof d.hist_key,
               cbtranh_key_pack(code.c_str(), year.c_str(), month.c_str(), static_cast<int>(number)));
    dist_rate(d);
    return cbdisth_write(&d, 2, 0);
}

// Stores a row under the key that cb_history_dist_post searches later. The account goes into the
// key for type 'P' alone; for other types it is blank, which fits the 'R' lookup, where the
// account is not compared.
int cb_dist_work_row(const cbdisth_row& source, const char* first_ref, const char* second_ref,
                     const char* third_ref, char type, const char* narrative1, const char* narrative2, char flag) {
    const int handle = cb_dist_work_table(3);
    if (handle < 0) return 0;
    char row[WORK_ROW] = {};
    // The terminator lands on the first byte after the key, so the distribution has to be copied
    // in afterwards, over it.
    std::snprintf(row, WORK_KEY + 1, "%-8.8s%-10.10s%-8.8s", first_ref ? first_ref : "", second_ref ? second_ref : "",
                  type == 'P' && third_ref ? third_ref : "");
    cbdisth_row d = source;
    // With both narratives null the source's own narrative stays; with one null, its ten
    // characters are blank.
    if (narrative1 || narrative2) {
        char narrative[sizeof d.narrative] = {};
        std::snprintf(narrative, sizeof narrative, "%-10.10s%-10.10s", narrative1 ? narrative1 : "",
                      narrative2 ? narrative2 : "");
        std::memcpy(d.narrative, narrative, sizeof d.narrative);
    }
    std::memcpy(row + WORK_KEY, &d, sizeof d);
    row[WORK_KEY + sizeof d] = flag;
    errcode = dbi_write(handle, row, WORK_ROW, 0);
    return errcode >= 0 ? 1 : 0;
}

int cb_dist_work_table(int type) {
    if (type == 2) {
        // The work table stays open across calls from its opening until here.
        if (work_handle >= 0) dbi_close(work_handle, 0);
        if (work_path[0]) dbi_drop(work_path, 0, 0);
        work_handle = -1;
        work_path[0] = '\0';
        return -1;
    }
    if (type == 3 && work_handle >= 0) return work_handle;
    // An unknown type answers -1 and leaves an open table alone.
    if (type != 1 && type != 3) return -1;
    // A table whose handle the runtime closed (close_all_tables) is dropped too.
    if (work_handle >= 0 || work_path[0]) cb_dist_work_table(2);
    char name[32];
    std::snprintf(name, sizeof name, "cbx%ldt", uniqueno());
    if (!buildpath(work_path, "WORKDD", name) || !work_path[0]) return -1;
    // Drops a file of the same name left from earlier, so that the create starts from nothing.
    dbi_drop(work_path, 0, 0);
    // After a failed create the path stays set, and the next call that makes a table drops it
    // first.
    if (dbi_create(work_path, 0, WORK_ROW, -1, 0, {{0, WORK_KEY}}) != 0) return -1;
    work_handle = dbi_open(work_path, 1, 0, 1);
    // Its number may be given to another table once the runtime closes it.
    if (work_handle >= 0) HandleResetOnClose(&work_handle, nullptr);
    return work_handle;
}

ll_list* cb_transfer_list(int type) {
    if (type == 2) {
        if (transfer_made) ll_destroy(&transfer_list);
        transfer_made = false;
        return nullptr;
    }
    // Type 1 begins with an empty list even when an earlier one was never destroyed.
    if (type == 1 && transfer_made) cb_transfer_list(2);
    if (!transfer_made) {
        transfer_list = ll_list{};
        transfer_list.data_size = TRANSFER_ROW;
        transfer_list.dup_mode = 'U';
        transfer_list.key_count = 1;
        // The key is the entry's first byte, the kind, which is what cb_history_post looks up.
        transfer_list.key_offset[0] = 0;
        transfer_list.key_length[0] = 1;
        if (ll_create(&transfer_list) != -1) return nullptr;
        transfer_made = true;
    }
    return &transfer_list;
}
