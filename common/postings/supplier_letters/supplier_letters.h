// Supplier payment letters: a purchase-ledger item settled by letters
// (bills of exchange drawn on the company in favour of the supplier),
// split by the letter terms of the item, else by the payment terms of the
// supplier's method, class and sales type. Each letter is numbered from
// CMPLLETTNO, written to cmpllet.m and booked as a purchase-ledger item of
// its own (type "COP", keyed "CP" and the letter number), audited in
// cmpltaud.m with the letters module.
#pragma once
#include <string>
#include <vector>

#include "common/postings/letter_due_dates/letter_due_dates.h"

// What the caller hands the generation.
struct cm_pl_letter_run {
    const char* supplier = "";        // 8 characters
    const char* reference = "";       // the item's reference (10)
    double amount = 0;                // the amount the letters cover
    int decimals = 2;
    const char* item_date = "";       // dd/mm/yy
    cm_payment_days payment_days;     // the supplier's three due days
    const char* payment_category = "";
    // The payment terms (category 4, class 8, sales type 2) used when the
    // item has no letter terms of its own.
    const char* terms_code = "";
    const char* currency = "";
    // The default status of a letter's item ("N" when empty): taken where
    // the status matrix does not control the letter's own.
    const char* status = "";
    // Receives supplier (8) and letter number (6) of every letter written.
    std::vector<std::string>* print_list = nullptr;
    // The item's amount in base currency: with the letters in another
    // currency converted (DA0659, DA0766), the last letter takes what the
    // others left of it. 0: every letter converted on its own.
    double base_amount = 0;
    // The company's bank that pays the letters (two characters after
    // CBBANK): printed as their presenting bank.
    const char* bank = "";
};

// Bank details that replace the supplier's and the letter's on a print
// run (a letter presented through another account). Used when account is
// not blank.
struct cm_pl_bank {
    std::string name;
    std::string account;
    std::string code;
    std::string branch;
    std::string control;
    std::string country;
};

// The letters of one item, in one transaction with their items (and
// their audit rows): the number written, 0 when the terms made none. A
// letter carries the supplier's bank and the letter type (the posting
// class of its payment type); its item's status is the letter's where the
// status matrix has a row for the payment type and that status with an
// action, else run.status. A debit letter type "D" books its item with
// the amounts as they are and nothing outstanding. -1 when a letter or its item
// could not be written or no number could be taken: nothing of the item's
// letters stays (the transaction is aborted). A term whose payment type is
// not on file ends the program ("payment_type_missing").
int cm_pl_letters_generate(const cm_pl_letter_run& run);

// The letters of a purchase invoice or credit (run.reference its number,
// run.amount its amount as its header holds it, a credit's negative) into
// cmilett.m, split as cm_pl_letters_generate splits an item, numbered
// within the invoice "01" to "99", each carrying its share negated (an
// invoice's letters negative, a credit's positive), in one transaction;
// in another currency (DA0659, DA0766) with their base amounts and rates
// in cmilette.m, the last taking what the others left of run.base_amount.
// The number written; -1 when a write failed (none stays). A missing
// payment type ends the program.
int cm_pl_invoice_letters(const cm_pl_letter_run& run);

// Prints the letters of the list (supplier 8 and letter number 6 each, as
// cm_pl_letters_generate fills it) on the form "letter_form" of
// "cm"/"cm_pl_letter_spool", one section "letter" each: the letter, its
// supplier's name, address, numbers and bank (those of override_bank
// when given with an account), the amount and the amount in words, the
// company's address (COMPADDR1 to COMPADDR6), the dates, the payment
// category and type, the presenting bank (the cbbank.m account that
// CBBANK plus the letter's bank names, when on file) and, with DA0659,
// the currencies. A letter or supplier not on file is passed over. spool:
// the caller's open spool, or 0 for a spool job of its own (opened and
// closed here). The number of letters printed.
int cm_pl_letters_print(const std::vector<std::string>& list, int spool, const cm_pl_bank* override_bank = nullptr);

// Sets the supplier letters' posting marker CMPLLTPOST to value under its
// row lock (written when missing; a row held by another process is waited
// for). 1 when set, 0 when the row could not be had or written.
int cm_pl_post_key_set(const char* value);

// The status text of a letter status (the message cut to 20 characters):
// A accepted, C closed, D dishonoured, H honoured, I dishonoured and
// honoured, U unaccepted, any other not yet posted.
std::string cm_letter_status_text(char status);
