// The nominal-ledger posting of letter status changes: amounts collected
// per status, currency, reference and account, written as one posting
// work file (common/ledgers/posting_file) and posted by the nominal
// posting engine; and the marker CMLETTPOST that says letter postings
// wait.
#pragma once
#include <map>
#include <string>

// One entry of the list, keyed "%1.1s%-3.3s%-10.10s%-16.16s" of status,
// currency, reference and account.
struct letter_posting_amounts {
    double base = 0;
    double currency = 0;
};
using letter_posting_list = std::map<std::string, letter_posting_amounts>;

// Sets CMLETTPOST to "YES" under its row lock (written when missing). 1
// when set, 0 when the row could not be had or written.
int cm_lettpost_set();

// Empties the list.
void cm_nl_list_create(letter_posting_list* list);
// Adds amount (and currency_amount) to the entry of the debit account and
// takes it from the entry of the credit account, each of status,
// currency and reference.
void cm_nl_list_add(letter_posting_list* list, char status, const char* reference, const char* debit_account,
                    const char* credit_account, double amount, const char* currency, double currency_amount);

// Writes the list as a posting file ("sl%06d.t" for ledger "R", else
// "pl%06d.t", from uniqueno in WORKDD: a HEADER line, one detail line per
// entry with its " EMU" line where rates are kept) dated date (blank:
// today) and posts it. 0 posted, 1 nothing to post, -1 refused or not
// written: the caller then leaves its letters unposted.
int cm_nl_post_letters(const char* ledger, const letter_posting_list& list, const char* batch_text,
                       const char* date);

// The narrative of a status (20 characters at most; blank for others).
std::string cm_nl_letter_narrative(char status);
