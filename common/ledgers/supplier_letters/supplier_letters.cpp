/*
 * Splits a supplier item's amount into payment letters by its payment terms, stores them, and
 * prints stored letters on a form. Both entry points that store letters go through one splitting
 * routine, which hands each part with its due date to a callback; one callback writes a numbered
 * letter and a matching purchase-ledger item, the other writes invoice letter rows. Each of these
 * entry points runs in its own transaction, so a failed write rolls back the letters before it.
 * The numbered run can also fill a list of fixed-width entries, which the printing function takes
 * apart again to find the letter and its supplier.
 */
#include "common/ledgers/supplier_letters/supplier_letters.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/payment_terms/payment_tables.h"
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
#include "records/access/record_access.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/amounts_in_words.h"
#include "records/services/record_services.h"
#include "tables/common_browses.h"
#include "tables/letters.h"
#include "tables/payment_terms.h"
#include "tables/purchase_ledger_items.h"
#include "tables/supplier_letters.h"

namespace {

// Upper bound on the tries for a free number, matching the six-character numbers asked for in
// write_letter. Without it, a file with every number taken would keep the loop going for ever.
constexpr long LETTER_NUMBERS = 999999;

// Messages go to a popup when a user is present and to the run log otherwise, so the same code can
// serve screen and unattended runs.
template <class... A>
void tell(std::string_view key, const A&... args) {
    if (user_present()) fpopmsg(key, args...);
    else runlog_write(fmsg(key, args...));
}

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// One term, from the item's letter terms or the payment terms.
struct pl_term {
    int days = 0;
    // Takes precedence over the fixed amount and the balance mark: each_letter looks at those only
    // when this is not above zero at six decimals.
    double percentage = 0;
    double fixed = 0;
    bool balance = false;
    std::string pay_type;
    // Filled from the payment terms only. Item terms leave it empty, and the letter then gets
    // status "N".
    std::string status;
};

// The item's own letter terms (polttrm.m rows of supplier and reference).
std::vector<pl_term> item_terms(const cm_pl_letter_run& run) {
    // An empty result means either no rows or a file that did not open; each_letter treats both
    // alike and turns to the payment terms.
    std::vector<pl_term> out;
    int handle = -1;
    if (cm_table_file(&handle, "CMFILESDD", "polttrm.m", CM_OPEN, 0) < 0) return out;
    char key[RECORD_KEY_MAX + 1] = {};
    // Both parts are padded to full width, so the prefix is 18 characters: supplier "S1" and
    // reference "INV7" give "S1", six blanks, "INV7", six blanks.
    std::snprintf(key, sizeof key, "%-8.8s%-10.10s", run.supplier, run.reference);
    const std::string prefix(key, 18);
    polttrm_row row{};
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(handle, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) {
        // The read moves on through the file in key order, so the first row of another supplier or
        // reference ends the set.
        if (std::string(row.supplier_ref, 18) != prefix) break;
        pl_term t;
        t.days = std::atoi(text_of(row.terms, sizeof row.terms).c_str());
        t.percentage = row.percentage;
        t.fixed = row.amount;
        // The cast matters because toupper is undefined for negative char values. A lower-case "b"
        // also marks the balance term.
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
    // True when the file was not open yet, so this function opens it and must close it. A handle
    // that was already open is left open for whoever holds it.
    const bool opened = cm_payterm_file(CM_HANDLE, 0) < 0;
    if (opened && cm_payterm_file(CM_OPEN, 0) < 0) return out;
    char code[16];
    std::snprintf(code, sizeof code, "%-14.14s", run.terms_code ? run.terms_code : "");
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
bool write_letter(cmpllet_row& letter) {
    for (long tries = 0; tries < LETTER_NUMBERS; ++tries) {
        char number[16] = {};
        // Each try draws a fresh number, so a duplicate is never retried with the same key. The
        // number stays in the caller's record, where write_item and the print entry pick it up.
        if (!seqkey_next("CMPLLETTNO", number, 6)) return false;
        field_set(letter.letter_no, rtrim(number));
        int handle = -1;
        if (cm_table_file(&handle, "CMFILESDD", "cmpllet.m", CM_OPEN, 1) < 0) return false;
        const int status = AWrite(handle, &letter, static_cast<int>(sizeof letter), 0);
        // The close may change errcode, so the write's own code is put back afterwards. The
        // duplicate test below and the caller's message both depend on it.
        const int kept = errcode;
        cm_table_file(&handle, "", "", CM_CLOSE, 0);
        errcode = kept;
        if (status >= 0) return true;
        if (errcode != DUPLICATE) return false;
    }
    tell("numbers_exhausted", "CMPLLETTNO");
    return false;
}

// The letter's purchase-ledger item: "CP" and its number under the
// supplier, type "COP", its amounts negated (the company owes them).
bool write_item(const cm_pl_letter_run& run, const cmpllet_row& letter, const std::string& due) {
    plitem_row item{};
    char key[24];
    std::snprintf(key, sizeof key, "%-8.8s", run.supplier);
    std::memcpy(item.supplier_no, key, 8);
    // The padding makes exactly the ten characters copied below: letter number 123456 becomes
    // "CP123456" and two blanks.
    std::snprintf(key, sizeof key, "CP%-8.8s", text_of(letter.letter_no, sizeof letter.letter_no).c_str());
    std::memcpy(item.invoice_no, key, 10);
    field_set(item.item_type, "COP");
    // Only the first character of the run's status is used; a null or empty one gives "N". This is
    // the item's status, separate from the letter's, which comes from the term.
    const std::string status = run.status && *run.status ? std::string(run.status).substr(0, 1) : "N";
    field_set(item.status, status);
    field_set(item.currency, std::string(run.currency ? run.currency : "").substr(0, 3));
    char day[16];
    std::snprintf(day, sizeof day, "%8ld", datchk(due.c_str()));
    field_set(item.due_day, day);
    item.amount = item.outstanding = -letter.amount;
    item.base_amount = item.outstanding_base = -letter.base_amount;
    field_set(item.pay_type, text_of(letter.pay_type, sizeof letter.pay_type));
    int handle = -1;
    if (cm_table_file(&handle, "PLFILESDD", "plitem.m", CM_OPEN, 1) < 0) return false;
    const int written = AWrite(handle, &item, static_cast<int>(sizeof item), 0);
    const int kept = errcode;
    cm_table_file(&handle, "", "", CM_CLOSE, 0);
    errcode = kept;
    return written >= 0;
}

}  // namespace

std::string cm_letter_status_text(char status) {
    // Default for "N" and every other code without a case of its own.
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
// several letters. emit(term, amount, due date) is called for each letter
// and answers false to stop (false is then answered). A term whose payment
// type is not on file ends the program.
template <typename Emit>
bool each_letter(const cm_pl_letter_run& run, double amount_total, Emit emit) {
    // All shares are rounded to the run's decimals in the same way in both passes, so the balance
    // worked out first agrees with the shares handed out later.
    const auto rnd = [&](double v) { return pellround(v, run.decimals, 0); };
    std::vector<pl_term> terms = item_terms(run);
    if (terms.empty()) terms = payment_terms(run);

    // First pass: what the percentage and fixed terms take, so that the
    // balance term gets the rest.
    double counted = 0;
    bool has_balance = false;
    // For 1000 with terms of 30 percent, fixed 200 and balance, counted becomes 300 + 200 = 500
    // and the balance term gets 500. Because this is known before any letter is made, the balance
    // term may stand anywhere in the list.
    for (const pl_term& t : terms) {
        if (pellround(t.percentage, 6, 0) > 0) counted += rnd(amount_total * t.percentage / 100);
        else if (t.fixed > 0) counted += rnd(t.fixed);
        else if (t.balance) has_balance = true;
    }
    // Can come out zero or negative when the other terms use up the amount; the second pass then
    // gives the balance term no letter.
    const double balance = has_balance ? amount_total - counted : 0;

    double total = 0;
    for (const pl_term& t : terms) {
        // Stops once the amount is used up. Both sides are rounded so that a tiny floating-point
        // remainder does not start another term. A zero or negative amount stops here at once,
        // giving no letters and a true result.
        if (!(rnd(total) < rnd(amount_total))) break;
        double share = 0;
        if (pellround(t.percentage, 6, 0) > 0) share = rnd(amount_total * t.percentage / 100);
        else if (t.fixed > 0) share = rnd(t.fixed);
        else if (t.balance && balance > 0) share = rnd(balance);
        if (!(share > 0)) continue;
        // Terms that ask for too much are cut to what is left: with 100 to split, 60 percent takes
        // 60 and a following fixed 70 gets only 40. Setting total to the full amount makes the
        // next pass end the loop.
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
            // Rolls back first, so that letters already written for earlier terms do not outlast
            // the run.
            if (dbi_intrans()) dbi_abortx();
            tell("payment_type_missing", t.pay_type);
            aborterr(fmsg("payment_type_missing", t.pay_type));
        }
        // Zero stands for no limit, whether the type has no maximum or the share already fits
        // within it.
        const double maximum = type.max_amount > 0 && type.max_amount < share ? type.max_amount : 0;
        const std::string due = cm_due_dates(run.payment_days, run.item_date, t.days, run.payment_category, 0, "",
                                             text_of(type.forbidden_dates, sizeof type.forbidden_dates).c_str());
        // A share of 2500 with a maximum of 1000 gives letters of 1000, 1000 and 500, all with the
        // same due date. Rounding the rest each time lets it reach exactly zero, where the loop
        // ends.
        for (double rest = share; rest > 0;) {
            const double amount = maximum > 0 && rest > maximum ? maximum : rnd(rest);
            rest = rnd(rest - amount);
            if (!emit(t, amount, due)) return false;
        }
    }
    return true;
}

}  // namespace

// Returns the number of letters written, or -1 with nothing kept. The amount is passed on with its
// sign, so a zero or negative one yields 0 letters.
int cm_pl_letters_generate(const cm_pl_letter_run& run) {
    dbi_beginx();
    int written = 0;
    int sequence = 0;
    const std::string supplier_ref = [&] {
        char k[24];
        std::snprintf(k, sizeof k, "%-8.8s%-10.10s", run.supplier, run.reference);
        return std::string(k);
    }();
    // The transaction test is needed because this also runs after a failed commit. The print list
    // is emptied completely, since its entries would name letters that were rolled back; entries
    // the caller had put there earlier go too.
    auto fail = [&] {
        if (dbi_intrans()) dbi_abortx();
        if (run.print_list) run.print_list->clear();
        return -1;
    };
    const bool done = each_letter(run, run.amount, [&](const pl_term& t, double amount, const std::string& due) {
        cmpllet_row l{};
        field_set(l.supplier_ref, supplier_ref);
        field_set(l.reference, run.reference);
        char seq[8];
        // Starts at "001"; the modulo keeps it to three digits, so a thousandth letter would get
        // "000".
        std::snprintf(seq, sizeof seq, "%03d", ++sequence % 1000);
        field_set(l.sequence, seq);
        field_set(l.item_date, run.item_date);
        field_set(l.due_date, due);
        field_set(l.status, t.status.empty() ? "N" : t.status.substr(0, 1));
        field_set(l.pay_type, t.pay_type);
        field_set(l.currency, std::string(run.currency ? run.currency : "").substr(0, 3));
        l.exchange_rate = 1.0;
        l.amount = l.base_amount = l.amount_copy = amount;
        field_set(l.payment_category, run.payment_category ? run.payment_category : "");
        // The order matters: write_letter puts the number into the record, and write_item builds
        // its invoice number from it.
        if (!write_letter(l) || !write_item(run, l, due)) {
            tell("pl_letter_write_failed", run.reference, errcode);
            return false;
        }
        ++written;
        if (run.print_list) {
            char entry[24];
            // Eight characters of supplier and six of letter number; cm_pl_letters_print cuts
            // entries at these same positions.
            std::snprintf(entry, sizeof entry, "%-8.8s%-6.6s", run.supplier,
                          text_of(l.letter_no, sizeof l.letter_no).c_str());
            run.print_list->push_back(entry);
        }
        return true;
    });
    if (!done) return fail();
    if (dbi_commitx() < 0) {
        tell("pl_letter_write_failed", run.reference, DBI_ERROR);
        return fail();
    }
    return written;
}

// Returns the number of rows written, or -1 after rolling back. Unlike cm_pl_letters_generate it
// draws no letter numbers, writes no ledger items and leaves the print list alone.
int cm_pl_invoice_letters(const cm_pl_letter_run& run) {
    int handle = -1;
    if (cm_table_file(&handle, "CMFILESDD", "cmilett.m", CM_OPEN, 1) < 0) {
        tell("pl_letter_write_failed", run.reference, errcode);
        return -1;
    }
    dbi_beginx();
    int written = 0;
    // The letters carry the invoice's amount negated: the company owes an
    // invoice's, a credit's are owed to it.
    const bool done = each_letter(run, std::fabs(run.amount), [&](const pl_term& t, double amount,
                                                                   const std::string& due) {
        cmilett_row l{};
        l.ledger = 'P';
        // Appending eight blanks before copying ensures there are eight characters to read even
        // for a null or short supplier. The invoice field does the same with ten.
        std::memcpy(l.account, std::string(run.supplier ? run.supplier : "").append(8, ' ').data(), 8);
        std::memcpy(l.invoice, std::string(run.reference ? run.reference : "").append(10, ' ').data(), 10);
        char seq[16];
        // Counted before the write because the number also serves as the row's sequence, "01" for
        // the first. After a failed write the count is dropped in favour of -1.
        ++written;
        if (written < 10) std::snprintf(seq, sizeof seq, "0%1d", written);
        else std::snprintf(seq, sizeof seq, "%2d", written % 100);
        field_set(l.sequence, seq);
        field_set(l.payment_type, t.pay_type);
        field_set(l.due_date, due);
        field_set(l.letter_status, t.status.empty() ? "N" : t.status.substr(0, 1));
        field_set(l.payment_cat, run.payment_category ? run.payment_category : "");
        // An invoice of 250 in one letter is stored as -250, a credit of -250 as 250.
        l.amount = l.open_amount = run.amount < 0 ? amount : -amount;
        if (dbi_write(handle, &l, sizeof l, 0) < 0) {
            tell("pl_letter_write_failed", run.reference, errcode);
            return false;
        }
        return true;
    });
    if (!done || dbi_commitx() < 0) {
        if (dbi_intrans()) dbi_abortx();
        cm_table_file(&handle, "", "", CM_CLOSE, 0);
        return -1;
    }
    cm_table_file(&handle, "", "", CM_CLOSE, 0);
    return written;
}

// Returns how many letters were printed, which can be fewer than the entries: those whose letter
// or supplier cannot be read are passed over. A spool of zero or less makes the function open its
// own and close it at the end; one handed in stays open.
int cm_pl_letters_print(const std::vector<std::string>& list, int spool) {
    saveapp();
    setapp("cm", "cm_pl_letter_spool", 10);
    const bool own = spool <= 0;
    const int target = own ? spoolopn(4, "Supplier payment letters") : spool;
    if (target < 0) {
        // The application context saved above has to be restored on this early return as well.
        restapp();
        return 0;
    }
    useprint("letter_form", target);
    int letters = -1, suppliers = -1;
    cm_table_file(&letters, "CMFILESDD", "cmpllet.m", CM_OPEN, 0);
    cm_table_file(&suppliers, "PLFILESDD", "plsupp.m", CM_OPEN, 0);
    std::string company[6];
    for (int i = 0; i < 6; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "COMPADDR%d", i + 1);
        company[i] = std::string(rtrim(syskey_value(name)));
    }
    int printed = 0;
    plsupp_row supplier{};
    std::string supplier_code;
    bool supplier_found = false;
    for (const std::string& entry : list) {
        const std::string code = std::string(rtrim(entry.substr(0, 8)));
        // The size test keeps substr from throwing on an entry shorter than eight characters.
        const std::string number = entry.size() > 8 ? std::string(rtrim(entry.substr(8, 6))) : "";
        cmpllet_row l{};
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", number.c_str());
        if (letters < 0 || dbi_read(letters, DBI_EQUAL, key, 1, 0, &l, sizeof l) < 0) continue;
        // The supplier is read again only when the code changes, so entries grouped by supplier
        // cost one read per group. A failed read is remembered too, and a blank code matches the
        // initial empty one and is skipped as not found.
        if (code != supplier_code) {
            supplier_code = code;
            char skey[RECORD_KEY_MAX + 1] = {};
            std::snprintf(skey, sizeof skey, "%s", code.c_str());
            supplier_found = suppliers >= 0 && dbi_read(suppliers, DBI_EQUAL, skey, 1, 0, &supplier, sizeof supplier) >= 0;
        }
        if (!supplier_found) continue;
        // The form shows the amount without its sign, whichever way it was stored.
        const double amount = std::fabs(l.amount);
        char amount_text[32];
        std::snprintf(amount_text, sizeof amount_text, "%20.2f", amount);
        // The same amount without the leading blanks of the form's 20-character field, as input
        // for the wording in lang_load.
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.2f", amount);
        lang_lines words{};
        lang_load(words, "LOC", digits, "letter_form", 1);
        const std::vector<print_pair> fields = {
            {"letter_number", text_of(l.letter_no, sizeof l.letter_no)},
            {"supplier_name", text_of(supplier.name, sizeof supplier.name)},
            {"letter_amount", amount_text},
            {"supplier_address1", text_of(supplier.address1, sizeof supplier.address1)},
            {"supplier_address2", text_of(supplier.address2, sizeof supplier.address2)},
            {"supplier_address3", text_of(supplier.address3, sizeof supplier.address3)},
            {"supplier_address4", text_of(supplier.address4, sizeof supplier.address4)},
            {"supplier_address5", text_of(supplier.address5, sizeof supplier.address5)},
            {"bank_account", text_of(supplier.bank_account, sizeof supplier.bank_account)},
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
        printfld_list("letter", fields);
        ++printed;
    }
    cm_table_file(&letters, "", "", CM_CLOSE, 0);
    cm_table_file(&suppliers, "", "", CM_CLOSE, 0);
    endprint("letter_form");
    if (own) spoolcl(target);
    restapp();
    return printed;
}
