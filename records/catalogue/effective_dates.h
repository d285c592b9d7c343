// Effective dates of postings: whether the period of an effective date
// lies in the range of periods the user's group may post to (with a
// warning for a nominal period already behind), and per document type the
// checks against the document's own date and the last effective date used,
// kept in cedoctype.m (file 1109).
//
// Periods and years are two-character texts; dates DD/MM/YY. The checks
// answer -1 when the date may be used and 0 when not, after a pop-up that
// says why; the caller then asks for the date again.
#pragma once

// nl: the nominal ledger is installed. range: up to three words, the first
// "CURRENT" or the number of periods back (never before period 01 of the
// current year), the third "CURRENT" or the number of periods ahead (at
// most the last period of the year after the current one); an empty text
// allows the current period alone. Pop-ups "prev_nl_period" (F1 re-enter,
// F9 go on), "no_lastperiod", "invalid_xxPOSTyy", "allowed_range".
int effdate_validate(bool nl, const char* range, const char* period, const char* year, const char* date_period,
                     const char* date_year);
// An effective date before the document date is allowed as the type's
// policy says: "3" silently, "2" after the pop-up "eff_lt_doc" (shown when
// messages is non-zero), any other refused (a type without a row too).
int effdate_check_doc(const char* effective, const char* document, const char* type, int messages);
// Refuses an effective date before the type's last one ("eff_out_of_order").
int effdate_check_order(const char* effective, const char* type);
// Stores the date as the type's last effective date (a blank date stores
// nothing): the write or rewrite status, also in errcode (0 for nothing).
int effdate_save_doc(const char* effective, const char* type);
// The current user's group into out (16 bytes).
void user_group_get(char* out);
