/*
 * Splits an amount owed to or by a supplier into dated payment letters, stores them and prints
 * them. each_letter does the splitting, by the item's own terms or else its payment terms;
 * cm_pl_letters_generate and cm_pl_invoice_letters collect its results in a plan, fetch one rate
 * through rate_setup and write the plan in a single transaction. The first stores numbered letters
 * with their ledger items and, by switch, audit rows; the second stores letter rows under the
 * invoice itself. Generated letters are handed on as fixed-width entries in run.print_list, the
 * layout cm_pl_letters_print takes apart. The global errcode is shared state: the writing helpers
 * restore it after closing a file, so that the caller's message reports the write and not the
 * close.
 */
#include "common/postings/supplier_letters/supplier_letters.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/postings/letter_statuses/letter_statuses.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "extensions/ledgers.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/amounts_in_words.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/extensions_ledgers_cash.h"
#include "tables/letters.h"
#include "tables/payment_terms.h"
#include "tables/purchase_ledger_items.h"
#include "tables/supplier_letters.h"

namespace {

// The highest six-digit number, matching the width of 6 that write_letter asks of seqkey_next. It
// bounds the retries, so a file with no free number ends in a message instead of an endless loop.
constexpr long LETTER_NUMBERS = 999999;
constexpr int PLSUPP_FILE = 19;
constexpr int CMPLLET_FILE = 579;
constexpr int READ_SLOT = 1;

// A popup would wait for someone to answer it, so a run without a user puts the same text in the
// run log.
template <class... A>
void tell(std::string_view key, const A&... args) {
    if (user_present()) fpopmsg(key, args...);
    else runlog_write(fmsg(key, args...));
}

// Record fields have a fixed width and need not end in a zero byte, so the width has to be passed
// along. Trailing blanks go, which makes a blank field an empty string that callers can test with
// empty().
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// One term, from the item's letter terms or the payment terms.
struct pl_term {
    // Days come through atoi, so blank or non-numeric terms text counts as 0 days.
    int days = 0;
    // Where a term fills more than one of the next three fields, each_letter takes the percentage
    // first, then the fixed amount, then the balance flag.
    double percentage = 0;
    double fixed = 0;
    bool balance = false;
    std::string pay_type;
    // Stays empty for terms read by item_terms; both generators then store the letter with status
    // "N".
    std::string status;
};

// The item's own letter terms (polttrm.m rows of supplier and reference).
std::vector<pl_term> item_terms(const cm_pl_letter_run& run) {
    std::vector<pl_term> out;
    int handle = -1;
    if (cm_table_file(&handle, "CMFILESDD", "polttrm.m", CM_OPEN, 0) < 0) return out;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s%-10.10s", run.supplier, run.reference);
    // The key is 8 characters of supplier and 10 of reference, blank-padded, hence 18. The prefix
    // is copied before reading because key is also handed to the reads.
    const std::string prefix(key, 18);
    polttrm_row row{};
    // Positions the file on the key without fetching data; the DBI_NEXT reads below then deliver
    // the rows. Without the positioning they would have no defined start.
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(handle, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) {
        // The reads run on past the item, so the first row of another supplier or reference ends
        // the list.
        if (std::string(row.supplier_ref, 18) != prefix) break;
        pl_term t;
        t.days = std::atoi(text_of(row.terms, sizeof row.terms).c_str());
        t.percentage = row.percentage;
        t.fixed = row.amount;
        t.balance = std::toupper(static_cast<unsigned char>(row.balance_ind[0])) == 'B';
        t.pay_type = text_of(row.payment_type, sizeof row.payment_type);
        out.push_back(t);
    }
    cm_table_file(&handle, "", "", CM_CLOSE, 0);
    return out;
}

// The lines of the payment terms code.
std::vector<pl_term> payment_terms(const cm_pl_letter_run& run) {
    std::vector<pl_term> out;
    // A negative handle means that the terms file is not open yet. It is then opened here and
    // closed again below; a file the caller already had open is left open.
    const bool opened = cm_payterm_file(CM_HANDLE, 0) < 0;
    if (opened && cm_payterm_file(CM_OPEN, 0) < 0) return out;
    char code[16];
    std::snprintf(code, sizeof code, "%-14.14s", run.terms_code ? run.terms_code : "");
    // Sets the position from which cm_payterm_next_detail walks the lines of the code, so it has
    // to come before the loop.
    ARead(cm_payterm_file(CM_HANDLE, 0), DBI_EQUAL, code, 1, 0, nullptr, 0);
    cmpayt_row row{};
    while (cm_payterm_next_detail(code, 0, &row)) {
        pl_term t;
        t.days = std::atoi(text_of(row.terms, sizeof row.terms).c_str());
        t.percentage = row.apportion;
        t.fixed = row.amount;
        t.balance = std::toupper(static_cast<unsigned char>(row.balance_ind[0])) == 'B';
        t.pay_type = text_of(row.payment_type, sizeof row.payment_type);
        t.status = text_of(row.status, sizeof row.status);
        out.push_back(t);
    }
    if (opened) cm_payterm_file(CM_CLOSE, 0);
    return out;
}

// The next letter number, written under it: a number already in use
// gives way to the next, for at most one cycle.
bool write_letter(cmpllet_row& letter, cmpllet_x& ext) {
    for (long tries = 0; tries < LETTER_NUMBERS; ++tries) {
        char number[16] = {};
        if (!seqkey_next("CMPLLETTNO", number, 6)) return false;
        field_set(letter.letter_no, rtrim(number));
        int handle = -1;
        if (cm_table_file(&handle, "CMFILESDD", "cmpllet.m", CM_OPEN, 1) < 0) return false;
        // The extension rows go with the letter: the engine writes those
        // its switches install.
        FXMarkColumns(CMPLLET_FILE, -1);
        FileWritex(CMPLLET_FILE, 0, handle, &letter, &ext, 0, static_cast<int>(sizeof letter),
                   static_cast<int>(sizeof ext));
        // The outcome of the write is read from errcode, and that must happen before the close,
        // which may set it anew. The value is put back after the close for the DUPLICATE test and
        // for the caller's message.
        const int status = errcode;
        const int kept = errcode;
        cm_table_file(&handle, "", "", CM_CLOSE, 0);
        errcode = kept;
        if (status >= 0) return true;
        // A duplicate goes round again with the next number; any other error would recur, so it
        // ends the attempt.
        if (errcode != DUPLICATE) return false;
    }
    tell("numbers_exhausted", "CMPLLETTNO");
    return false;
}

// The status of a letter's item: the letter's own where the status
// matrix controls it for the payables ("P"), else the caller's default.
std::string item_status(const cm_pl_letter_run& run, const cmpllet_row& letter) {
    const std::string type = text_of(letter.pay_type, sizeof letter.pay_type);
    const char status = letter.status[0] ? letter.status[0] : 'N';
    char account[LETTER_ACCOUNT_SIZE] = {};
    const errcode_kept kept;
    if (cm_status_matrix_found(type.c_str(), status) &&
        cm_status_matrix_apply(type.c_str(), status, "P", "", "", "", text_of(letter.bank, sizeof letter.bank).c_str(),
                               account) == -1)
        return std::string(1, status);
    return run.status && *run.status ? std::string(run.status).substr(0, 1) : "N";
}

// The letter's purchase-ledger item: "CP" and its number under the
// supplier, type "COP", its amounts negated (the company owes them); a
// debit letter's as they are, with nothing outstanding.
bool write_item(const cm_pl_letter_run& run, const cmpllet_row& letter, const std::string& due, std::string* key_out) {
    plitem_row item{};
    char key[24];
    std::snprintf(key, sizeof key, "%-8.8s", run.supplier);
    // Copies exactly 8 bytes, leaving out the terminator that snprintf added; the blanks from the
    // padding are part of the key.
    std::memcpy(item.supplier_no, key, 8);
    std::snprintf(key, sizeof key, "CP%-8.8s", text_of(letter.letter_no, sizeof letter.letter_no).c_str());
    std::memcpy(item.invoice_no, key, 10);
    *key_out = std::string(item.supplier_no, 8) + std::string(item.invoice_no, 10);
    field_set(item.item_type, "COP");
    field_set(item.status, item_status(run, letter));
    field_set(item.currency, std::string(run.currency ? run.currency : "").substr(0, 3));
    char day[16];
    // The due date is stored as the day number from datchk, right-aligned in 8 characters, not as
    // the date text that the letter carries.
    std::snprintf(day, sizeof day, "%8ld", datchk(due.c_str()));
    field_set(item.due_day, day);
    // The letter type is the first character of the payment type's posting class, set by
    // cm_pl_letters_generate. For an amount of 100, type 'D' books 100 with 0 outstanding; any
    // other type books -100 with -100 outstanding.
    if (letter.letter_type[0] == 'D') {
        item.amount = letter.amount;
        item.base_amount = letter.base_amount;
        item.outstanding = item.outstanding_base = 0;
    } else {
        item.amount = item.outstanding = -letter.amount;
        item.base_amount = item.outstanding_base = -letter.base_amount;
    }
    field_set(item.pay_type, text_of(letter.pay_type, sizeof letter.pay_type));
    int handle = -1;
    if (cm_table_file(&handle, "PLFILESDD", "plitem.m", CM_OPEN, 1) < 0) return false;
    const int written = AWrite(handle, &item, static_cast<int>(sizeof item), 0);
    const int kept = errcode;
    cm_table_file(&handle, "", "", CM_CLOSE, 0);
    errcode = kept;
    return written >= 0;
}

// The audit row of a letter's booking: the letter and its type, the item
// it booked, the amount and its negation.
bool write_audit(const cmpllet_row& letter, const std::string& item_key, const std::string& status) {
    cmpltaud_row a{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", text_of(letter.letter_no, sizeof letter.letter_no).c_str());
    std::memcpy(a.letter_no, key, 10);
    field_set(a.letter_type, std::string(1, letter.letter_type[0] ? letter.letter_type[0] : ' '));
    field_set(a.item_key, item_key);
    field_set(a.reference, text_of(letter.reference, sizeof letter.reference));
    field_set(a.letter_date, text_of(letter.item_date, sizeof letter.item_date));
    field_set(a.due_date, text_of(letter.due_date, sizeof letter.due_date));
    a.amount1 = letter.amount;
    a.amount2 = -letter.amount;
    field_set(a.pay_type, text_of(letter.pay_type, sizeof letter.pay_type));
    field_set(a.status, status);
    field_set(a.audit_date, datconv(today()));
    int handle = -1;
    if (cm_table_file(&handle, "CMFILESDD", "cmpltaud.m", CM_OPEN, 1) < 0) return false;
    const int written = AWrite(handle, &a, static_cast<int>(sizeof a), 0);
    const int kept = errcode;
    cm_table_file(&handle, "", "", CM_CLOSE, 0);
    errcode = kept;
    return written >= 0;
}

// The conversion of an item in another currency into base currency
// (DA0659 with DA0766): the rate of PLCURRTYPE for the item's period.
struct pl_rate {
    bool on = false;
    rate_record rate{};
    int base_decimals = 2;
};

// The result stays off when one of the three switches is off, when the currency is blank or when
// it is the base currency. Callers test on before using the rate.
pl_rate rate_setup(const cm_pl_letter_run& run) {
    pl_rate r;
    const std::string currency = run.currency ? std::string(trim(run.currency)) : "";
    const std::string base(trim(syskey_basecurr()));
    if (!using_da0417() || !using_da0659() || !using_da0766() || currency.empty() || currency == base) return r;
    char period[8] = {}, year[8] = {};
    // The rate belongs to the period of the item date, so period and year must be known before the
    // conversion is set up.
    cal_period_of(run.item_date, period, year);
    // A rate that cannot be set up is told by the set-up; the letters then
    // keep their base amounts as their currency amounts.
    if (curr_convert_by_type(base.c_str(), currency.c_str(), syskey_plcurrtype(), year, period, run.item_date, "", 0,
                             1) != CURR_OK)
        return r;
    r.rate = curr_last_rate();
    r.on = true;
    const int decimals = currency_dec_places(base.c_str());
    // A negative answer stands for unknown decimals and is replaced by 2.
    r.base_decimals = decimals < 0 ? 2 : decimals;
    return r;
}

// The supplier with its extension columns; false when not on file.
bool supplier_read(const char* code, plsupp_row* row, plsupp_x* x) {
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", code ? code : "");
    FXMarkColumns(PLSUPP_FILE, -1);
    return FileReadx(PLSUPP_FILE, READ_SLOT, -1, 'D', 1, key, 0, row, x, 0, static_cast<int>(sizeof *row),
                     static_cast<int>(sizeof *x)) != 0;
}

}  // namespace

// Stores value under CMPLLTPOST, adding the row if there is none yet, and answers 1 when stored
// and 0 on failure. A null value is stored as empty, and a longer one is cut to the field size
// less its terminator.
int cm_pl_post_key_set(const char* value) {
    char row[sizeof(sysdir_rec)];
    int missing = 0;
    sysdir_read_locked("CMPLLTPOST", row, &missing);
    // A missing row may also leave errcode negative, so the missing flag is tested first; what
    // remains is a real read error, and nothing is written.
    if (!missing && errcode < 0) return 0;
    sysdir_rec* r = reinterpret_cast<sysdir_rec*>(row);
    std::memset(r->value, 0, sizeof r->value);
    std::snprintf(r->value, sizeof r->value, "%s", value ? value : "");
    if (missing) {
        std::memset(r->key, 0, sizeof r->key);
        std::snprintf(r->key, sizeof r->key, "%s", "CMPLLTPOST");
        return AWrite(FileOpen(0, 2), r, static_cast<int>(sizeof *r), 0) >= 0 ? 1 : 0;
    }
    // The row was read under a lock, which holds off other writers between read and rewrite. The
    // unlock follows whether or not the rewrite succeeded, so a failure does not leave the row
    // locked.
    const int status = ARewrite(FileOpen(0, 2), row, static_cast<int>(sizeof row), 1);
    dbi_unlock(FileOpen(0, 2), 0);
    return status < 0 ? 0 : 1;
}

// Any status not in the list, 'N' included, reads as not yet posted. The text is cut to 20
// characters.
std::string cm_letter_status_text(char status) {
    const char* key = "not_yet_posted";
    switch (status) {
    case 'A': key = "accept_stat"; break;
    case 'C': key = "closed_stat"; break;
    case 'D': key = "dishon_stat"; break;
    case 'H': key = "honoured_stat"; break;
    case 'I': key = "dishonhon_stat"; break;
    case 'U': key = "unaccept_stat"; break;
    default: break;
    }
    return fmsg(key).substr(0, 20);
}

namespace {

// Splits the amount of run by its terms (the item's letter terms, else
// the payment terms): the percentage and fixed terms first, the balance
// term the rest, a share above the payment type's maximum cut into
// several letters. emit(term, type, amount, due date) is called for each letter
// and answers false to stop (false is then answered). A term whose payment
// type is not on file ends the program.
template <typename Emit>
bool each_letter(const cm_pl_letter_run& run, double amount_total, Emit emit) {
    const auto rnd = [&](double v) { return pellround(v, run.decimals, 0); };
    std::vector<pl_term> terms = item_terms(run);
    if (terms.empty()) terms = payment_terms(run);

    // First pass: what the percentage and fixed terms take, so that the
    // balance term gets the rest.
    double counted = 0;
    bool has_balance = false;
    for (const pl_term& t : terms) {
        // The percentage is rounded to 6 decimals first, so a trace left by floating point does
        // not count as a percentage. The order of tests must match that of the second pass, or the
        // balance would be worked out from other shares than those handed out.
        if (pellround(t.percentage, 6, 0) > 0) counted += rnd(amount_total * t.percentage / 100);
        else if (t.fixed > 0) counted += rnd(t.fixed);
        else if (t.balance) has_balance = true;
    }
    // For 1000 with terms of 30 percent and balance, counted is 300 and the balance term gets 700.
    // The balance can fall to zero or below when the other terms use up the amount; its term is
    // then skipped.
    const double balance = has_balance ? amount_total - counted : 0;

    double total = 0;
    for (const pl_term& t : terms) {
        if (!(rnd(total) < rnd(amount_total))) break;
        double share = 0;
        if (pellround(t.percentage, 6, 0) > 0) share = rnd(amount_total * t.percentage / 100);
        else if (t.fixed > 0) share = rnd(t.fixed);
        else if (t.balance && balance > 0) share = rnd(balance);
        if (!(share > 0)) continue;
        // Keeps the letters from exceeding the amount. With two terms of 60 percent on 100, the
        // first takes 60 and the second is cut from 60 to 40; total then equals the amount and the
        // loop ends before a third term.
        if (total + share > amount_total) {
            share = rnd(amount_total - total);
            total = amount_total;
        } else {
            total += share;
        }
        cmpaytyp_row type{};
        const bool opened = cm_paytype_file(CM_HANDLE, 0) < 0;
        if (opened) cm_paytype_file(CM_OPEN, 0);
        const bool found = cm_paytype_read(t.pay_type.c_str(), 0, &type) != 0;
        if (opened) cm_paytype_file(CM_CLOSE, 0);
        if (!found) {
            // The program ends in aborterr, so a transaction that is open at this point is rolled
            // back first. The generators plan before they begin their own, so none of their
            // letters has been written by then.
            if (dbi_intrans()) dbi_abortx();
            tell("payment_type_missing", t.pay_type);
            aborterr(fmsg("payment_type_missing", t.pay_type));
        }
        // Zero means no cutting: the type either has no maximum or one that the share does not
        // exceed.
        const double maximum = type.max_amount > 0 && type.max_amount < share ? type.max_amount : 0;
        // Worked out once for each term, so all letters cut from one share fall due on the same
        // day.
        const std::string due = cm_due_dates(run.payment_days, run.item_date, t.days, run.payment_category, 0, "",
                                             text_of(type.forbidden_dates, sizeof type.forbidden_dates).c_str());
        // A share of 700 with a maximum of 250 gives letters of 250, 250 and 200. The rest is
        // rounded after each step; otherwise a tiny floating-point remainder could produce one
        // more letter.
        for (double rest = share; rest > 0;) {
            const double amount = maximum > 0 && rest > maximum ? maximum : rnd(rest);
            rest = rnd(rest - amount);
            if (!emit(t, type, amount, due)) return false;
        }
    }
    return true;
}

}  // namespace

// Answers the number of letters written, 0 when the terms yield none, or -1 after a failure, in
// which case the whole run is rolled back. Problems have already been told to the user or the log
// by then.
int cm_pl_letters_generate(const cm_pl_letter_run& run) {
    // The letters are planned before any is written, so that the last
    // one is known (it takes the rest of the base amount).
    struct planned {
        pl_term term;
        char type_class;
        double amount;
        std::string due;
    };
    std::vector<planned> plan;
    each_letter(run, run.amount, [&](const pl_term& t, const cmpaytyp_row& type, double amount, const std::string& due) {
        plan.push_back({t, type.posting_class[0], amount, due});
        return true;
    });
    const pl_rate conversion = rate_setup(run);
    plsupp_row supplier{};
    plsupp_x supplier_x{};
    // The row is reset so that nothing of a failed read ends up in the letters; they are still
    // written, with blank bank details.
    if (!supplier_read(run.supplier, &supplier, &supplier_x)) supplier = plsupp_row{};

    dbi_beginx();
    int written = 0;
    int sequence = 0;
    double base_so_far = 0;
    const std::string supplier_ref = [&] {
        char k[24];
        std::snprintf(k, sizeof k, "%-8.8s%-10.10s", run.supplier, run.reference);
        return std::string(k);
    }();
    // Undoes the run as a whole. The print list is emptied too, since its entries name letters
    // that the rollback removes.
    auto fail = [&] {
        if (dbi_intrans()) dbi_abortx();
        if (run.print_list) run.print_list->clear();
        return -1;
    };
    for (size_t i = 0; i < plan.size(); ++i) {
        const planned& p = plan[i];
        cmpllet_row l{};
        cmpllet_x x{};
        field_set(l.supplier_ref, supplier_ref);
        field_set(x.supplier_ref, supplier_ref);
        field_set(l.reference, run.reference);
        char seq[8];
        // Numbers the letters of the item from "001". The remainder keeps the text at three
        // digits, so the thousandth would be "000".
        std::snprintf(seq, sizeof seq, "%03d", ++sequence % 1000);
        field_set(l.sequence, seq);
        field_set(l.item_date, run.item_date);
        field_set(l.due_date, p.due);
        field_set(l.status, p.term.status.empty() ? "N" : p.term.status.substr(0, 1));
        field_set(l.pay_type, p.term.pay_type);
        field_set(l.currency, std::string(run.currency ? run.currency : "").substr(0, 3));
        // The bank details are copied into the letter, so a later change to the supplier does not
        // alter them; printing prefers these copies.
        field_set(l.bank_account, text_of(supplier.bank_account, sizeof supplier.bank_account));
        field_set(l.bank_code, text_of(supplier.bank_code, sizeof supplier.bank_code));
        field_set(l.bank_name, text_of(supplier.bank_name, sizeof supplier.bank_name));
        field_set(l.bank, std::string(run.bank ? run.bank : "").substr(0, 2));
        field_set(l.letter_type, std::string(1, p.type_class ? p.type_class : ' '));
        l.exchange_rate = 1.0;
        l.amount = l.amount_copy = p.amount;
        // Without a conversion the base amount equals the currency amount and the exchange rate
        // stays 1.
        l.base_amount = p.amount;
        if (conversion.on) {
            // A copy for each letter, because the rate functions take a pointer they could write
            // through, while the set-up rate must serve all letters alike.
            rate_record rate = conversion.rate;
            l.exchange_rate = curr_effective_rate(&rate);
            x.exrate1 = rate.rate;
            x.exrate2 = rate.cross_rate;
            field_set(x.exop1, field_text(rate.op, sizeof rate.op));
            field_set(x.exop2, field_text(rate.cross_op, sizeof rate.cross_op));
            // The last letter takes what the others left of the item's
            // base amount, so that the letters add up to it.
            if (i + 1 == plan.size() && run.base_amount != 0)
                l.base_amount = pellround(run.base_amount - base_so_far, conversion.base_decimals, 0);
            else
                l.base_amount = pellround(curr_apply_rate(p.amount, &rate, -1), conversion.base_decimals, 0);
            base_so_far += l.base_amount;
        }
        field_set(l.payment_category, run.payment_category ? run.payment_category : "");
        std::string item_key;
        // The order is fixed by what each step passes on: the letter gets its number, the item
        // builds its key from that number, and the audit row records the key. The first failure
        // skips the remaining writes.
        if (!write_letter(l, x) || !write_item(run, l, p.due, &item_key) ||
            (using_da0417() && !write_audit(l, item_key, item_status(run, l)))) {
            tell("pl_letter_write_failed", run.reference, errcode);
            return fail();
        }
        ++written;
        if (run.print_list) {
            char entry[24];
            // 8 characters of supplier followed by 6 of letter number. cm_pl_letters_print cuts
            // its entries at these positions, so both places must change together.
            std::snprintf(entry, sizeof entry, "%-8.8s%-6.6s", run.supplier,
                          text_of(l.letter_no, sizeof l.letter_no).c_str());
            run.print_list->push_back(entry);
        }
    }
    if (dbi_commitx() < 0) {
        tell("pl_letter_write_failed", run.reference, DBI_ERROR);
        return fail();
    }
    return written;
}

// Answers the number of letters written, or -1 after a failure with nothing kept. Unlike
// cm_pl_letters_generate it draws no letter numbers and books no ledger items; the rows are known
// by ledger, supplier, reference and sequence.
int cm_pl_invoice_letters(const cm_pl_letter_run& run) {
    // The letters carry the invoice's amount negated: the company owes an
    // invoice's, a credit's are owed to it.
    const double sign = run.amount < 0 ? 1 : -1;
    struct planned {
        pl_term term;
        double amount;
        std::string due;
    };
    std::vector<planned> plan;
    each_letter(run, std::fabs(run.amount), [&](const pl_term& t, const cmpaytyp_row&, double amount,
                                                const std::string& due) {
        plan.push_back({t, amount, due});
        return true;
    });
    // A letter in another currency keeps its base amount beside it, the
    // last taking what the others left of the invoice's.
    const pl_rate conversion = rate_setup(run);
    // The second file holds base amounts and rates and is opened just when a conversion applies.
    // Both are opened before the transaction begins, so a failure here has nothing to roll back.
    int handle = -1, base_handle = -1;
    if (cm_table_file(&handle, "CMFILESDD", "cmilett.m", CM_OPEN, 1) < 0 ||
        (conversion.on && cm_table_file(&base_handle, "CMFILESDD", "cmilette.m", CM_OPEN, 1) < 0)) {
        tell("pl_letter_write_failed", run.reference, errcode);
        cm_table_file(&handle, "", "", CM_CLOSE, 0);
        return -1;
    }
    dbi_beginx();
    int written = 0;
    double base_so_far = 0;
    bool done = true;
    for (size_t i = 0; i < plan.size() && done; ++i) {
        const planned& p = plan[i];
        cmilett_row l{};
        l.ledger = 'P';
        // Appending a full width of blanks guarantees that enough bytes can be copied, however
        // short the code is: "AB" becomes "AB" and 6 blanks. A null pointer gives all blanks.
        std::memcpy(l.account, std::string(run.supplier ? run.supplier : "").append(8, ' ').data(), 8);
        std::memcpy(l.invoice, std::string(run.reference ? run.reference : "").append(10, ' ').data(), 10);
        char seq[16];
        ++written;
        // Two characters with a leading zero: the ninth letter is "09", the twelfth "12".
        if (written < 10) std::snprintf(seq, sizeof seq, "0%1d", written);
        else std::snprintf(seq, sizeof seq, "%2d", written % 100);
        field_set(l.sequence, seq);
        field_set(l.payment_type, p.term.pay_type);
        field_set(l.due_date, p.due);
        field_set(l.letter_status, p.term.status.empty() ? "N" : p.term.status.substr(0, 1));
        field_set(l.payment_cat, run.payment_category ? run.payment_category : "");
        l.amount = l.open_amount = sign * p.amount;
        done = dbi_write(handle, &l, sizeof l, 0) >= 0;
        if (done && conversion.on) {
            rate_record rate = conversion.rate;
            double base = pellround(curr_apply_rate(p.amount, &rate, -1), conversion.base_decimals, 0);
            // Works on the absolute base amount because base_so_far adds up unsigned amounts; the
            // sign is applied when the row is filled.
            if (i + 1 == plan.size() && run.base_amount != 0)
                base = pellround(std::fabs(run.base_amount) - base_so_far, conversion.base_decimals, 0);
            base_so_far += base;
            cmilette_row x{};
            // The first 22 bytes of the letter row serve as the key of its base row. The key
            // fields of l must therefore be filled before this line, and a change to the start of
            // cmilett_row also changes this key.
            std::memcpy(x.base_key, &l, 22);
            x.base_amount = x.base_open_amt = sign * base;
            x.exrate1 = rate.rate;
            x.exrate2 = rate.cross_rate;
            field_set(x.exop1, field_text(rate.op, sizeof rate.op));
            field_set(x.exop2, field_text(rate.cross_op, sizeof rate.cross_op));
            field_set(x.currency_code, std::string(trim(run.currency ? run.currency : "")).substr(0, 3));
            done = dbi_write(base_handle, &x, sizeof x, 0) >= 0;
        }
        if (!done) tell("pl_letter_write_failed", run.reference, errcode);
    }
    // A failed write leaves the loop with done false, so the commit is not attempted. A failed
    // commit ends in the same rollback and the same answer of -1.
    if (!done || dbi_commitx() < 0) {
        if (dbi_intrans()) dbi_abortx();
        written = -1;
    }
    cm_table_file(&handle, "", "", CM_CLOSE, 0);
    if (base_handle >= 0) cm_table_file(&base_handle, "", "", CM_CLOSE, 0);
    return written;
}

namespace {

// The presenting bank of a letter: the cbbank.m account that CBBANK plus
// the letter's bank code names. Blank fields when either is missing.
std::vector<print_pair> presenting_bank(const std::string& bank) {
    // The values are filled in by position further down, so the order of these names must match
    // the indexes. Blank pairs are returned on every early exit, so the form still gets a value
    // for each field.
    std::vector<print_pair> f = {
        {"pres_bank_name", ""},     {"pres_bank_account", ""},  {"pres_bank_sort_code", ""},
        {"pres_bank_branch", ""},   {"pres_bank_address1", ""}, {"pres_bank_address2", ""},
        {"pres_bank_address3", ""}, {"pres_bank_address4", ""}, {"pres_bank_cntrl_dig", ""},
    };
    if (bank.empty()) return f;
    const errcode_kept kept;
    char code[32] = {};
    // Two steps lead to the bank: for a letter with bank "01" the system key CBBANK01 holds an
    // account code, and that code is the key into cbbank.m.
    if (!syskey_copy(("CBBANK" + bank).c_str(), code) || rtrim(code).empty()) return f;
    int h = -1;
    if (cm_table_file(&h, "CBFILESDD", "cbbank.m", CM_OPEN, 0) < 0) return f;
    cbbank_row row{};
    cbbank_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", std::string(rtrim(code)).c_str());
    FXMarkColumns(CBBANK_FILE, -1);
    const bool found = FileReadx(CBBANK_FILE, READ_SLOT, h, 'D', 1, key, 0, &row, &x, 0, static_cast<int>(sizeof row),
                                 static_cast<int>(sizeof x)) != 0;
    cm_table_file(&h, "", "", CM_CLOSE, 0);
    if (!found) return f;
    f[0].value = text_of(row.bank_name, sizeof row.bank_name);
    f[1].value = text_of(row.bank_account, sizeof row.bank_account);
    f[2].value = text_of(row.sort_code, sizeof row.sort_code);
    f[3].value = text_of(x.branch_code, sizeof x.branch_code);
    f[4].value = text_of(row.bank_address1, sizeof row.bank_address1);
    f[5].value = text_of(row.bank_address2, sizeof row.bank_address2);
    f[6].value = text_of(row.bank_address3, sizeof row.bank_address3);
    f[7].value = text_of(row.bank_address4, sizeof row.bank_address4);
    f[8].value = text_of(x.control_digit, sizeof x.control_digit);
    return f;
}

}  // namespace

// Answers how many letters were printed. Entries whose letter or supplier is not found are passed
// over without a message, so the count can be lower than the length of the list. It is 0 when no
// spool could be opened.
int cm_pl_letters_print(const std::vector<std::string>& list, int spool, const cm_pl_bank* override_bank) {
    saveapp();
    setapp("cm", "cm_pl_letter_spool", 10);
    // A positive spool belongs to the caller and stays open afterwards; otherwise one is opened
    // here and closed at the end.
    const bool own = spool <= 0;
    const int target = own ? spoolopn(4, "Supplier payment letters") : spool;
    if (target < 0) {
        // The screen context saved above has to be restored on this early exit as well as at the
        // end.
        restapp();
        return 0;
    }
    useprint("letter_form", target);
    int letters = -1;
    cm_table_file(&letters, "CMFILESDD", "cmpllet.m", CM_OPEN, 0);
    std::string company[6];
    for (int i = 0; i < 6; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "COMPADDR%d", i + 1);
        company[i] = std::string(rtrim(syskey_value(name)));
    }
    // The override counts when it names an account; one with a blank account is ignored.
    const bool overridden = override_bank && !trim(override_bank->account).empty();
    int printed = 0;
    plsupp_row supplier{};
    plsupp_x supplier_x{};
    std::string supplier_code;
    bool supplier_found = false;
    for (const std::string& entry : list) {
        const std::string code = std::string(rtrim(entry.substr(0, 8)));
        const std::string number = entry.size() > 8 ? std::string(rtrim(entry.substr(8, 6))) : "";
        cmpllet_row l{};
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", number.c_str());
        if (letters < 0 || dbi_read(letters, DBI_EQUAL, key, 1, 0, &l, sizeof l) < 0) continue;
        // Consecutive entries of one supplier share a single read, so a list sorted by supplier
        // reads the least. An entry with a blank supplier at the head of the list matches the
        // initial empty code, is never looked up and is skipped.
        if (code != supplier_code) {
            supplier_code = code;
            supplier_found = supplier_read(code.c_str(), &supplier, &supplier_x);
        }
        if (!supplier_found) continue;
        const double amount = std::fabs(l.amount);
        char amount_text[32];
        // Two forms of the same amount: this one is right-aligned in 20 columns for the form, the
        // other has no padding and goes to lang_load to be put into words.
        std::snprintf(amount_text, sizeof amount_text, "%20.2f", amount);
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.2f", amount);
        lang_lines words{};
        lang_load(words, "LOC", digits, "letter_form", 1);
        // The letter keeps the supplier's bank it was drawn for; the
        // supplier's own fills what the letter lacks.
        const auto either = [](const std::string& a, const std::string& b) { return a.empty() ? b : a; };
        cm_pl_bank bank;
        bank.name = either(text_of(l.bank_name, sizeof l.bank_name), text_of(supplier.bank_name, sizeof supplier.bank_name));
        bank.account = either(text_of(l.bank_account, sizeof l.bank_account),
                              text_of(supplier.bank_account, sizeof supplier.bank_account));
        bank.code = either(text_of(l.bank_code, sizeof l.bank_code), text_of(supplier.bank_code, sizeof supplier.bank_code));
        bank.branch = text_of(supplier.bank_branch, sizeof supplier.bank_branch);
        bank.control = text_of(supplier_x.control_digit, sizeof supplier_x.control_digit);
        bank.country = text_of(supplier_x.bank_country, sizeof supplier_x.bank_country);
        // Replaces all six bank fields at once, so a field left blank in the override prints blank
        // and does not fall back to the letter or supplier.
        if (overridden) bank = *override_bank;
        std::vector<print_pair> fields = {
            {"letter_number", text_of(l.letter_no, sizeof l.letter_no)},
            {"supplier_name", text_of(supplier.name, sizeof supplier.name)},
            {"letter_amount", amount_text},
            {"supplier_address1", text_of(supplier.address1, sizeof supplier.address1)},
            {"supplier_address2", text_of(supplier.address2, sizeof supplier.address2)},
            {"supplier_address3", text_of(supplier.address3, sizeof supplier.address3)},
            {"supplier_address4", text_of(supplier.address4, sizeof supplier.address4)},
            {"supplier_address5", text_of(supplier.address5, sizeof supplier.address5)},
            {"supplier_address6", text_of(supplier.post_code, sizeof supplier.post_code)},
            {"fax_number", text_of(supplier.fax_number, sizeof supplier.fax_number)},
            {"telex_number", text_of(supplier.telex_number, sizeof supplier.telex_number)},
            {"btx_number", text_of(supplier.btx_number, sizeof supplier.btx_number)},
            {"bank_account", bank.account},
            {"bank_code", bank.code},
            {"bank_name", bank.name},
            {"bank_branch", bank.branch},
            {"bank_control", bank.control},
            {"bank_country", bank.country},
            {"payment_method", text_of(l.payment_category, sizeof l.payment_category)},
            {"payment_type", text_of(l.pay_type, sizeof l.pay_type)},
            {"line1", words[0].data()},
            {"line2", words[1].data()},
            {"company_details1", company[0]},
            {"company_details2", company[1]},
            {"company_details3", company[2]},
            {"company_details4", company[3]},
            {"company_details5", company[4]},
            {"company_details6", company[5]},
            {"raised_date", text_of(l.item_date, sizeof l.item_date)},
            {"due_date", text_of(l.due_date, sizeof l.due_date)},
        };
        for (print_pair& p : presenting_bank(text_of(l.bank, sizeof l.bank))) fields.push_back(std::move(p));
        // The currency fields are passed on just when this switch is on. A letter stored without a
        // currency prints the base currency.
        if (using_da0659()) {
            std::string currency = text_of(l.currency, sizeof l.currency);
            if (currency.empty()) currency = std::string(rtrim(syskey_value("BASECURR")));
            fields.push_back({"currcode", currency});
            fields.push_back({"alt_currcode", text_of(supplier_x.alt_currcode, sizeof supplier_x.alt_currcode)});
        }
        printfld_list("letter", fields);
        ++printed;
    }
    cm_table_file(&letters, "", "", CM_CLOSE, 0);
    endprint("letter_form");
    if (own) spoolcl(target);
    restapp();
    return printed;
}
