// Settlement discount terms of a document: up to four steps, each a
// percentage that applies when the document is paid within a number of
// days of its document date. The terms come from a category (cesett.m),
// may be changed on a form and are carried between the terms record and
// the document rows by builder and copier pairs.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int SETDISC_STEPS = 4;

// The terms of one document while its header is being accepted. The
// caller fills it, passes it by address and copies it whole.
struct setdisc_terms {
    char category[3];                      // 2 characters and NUL; blank: none
    char step_date[SETDISC_STEPS][10];     // "DD/MM/YY" of each step; blank: no date
    char doc_date[10];                     // the days are counted from here
    char due_date[10];                     // blank when the document has none
    char account[11];                      // customer or supplier account
    char rate_text[SETDISC_STEPS][6];      // entry text of each rate
    char days_text[SETDISC_STEPS][5];      // entry text of each number of days
    char amount_text[SETDISC_STEPS][21];   // display text of each amount
    double rate[SETDISC_STEPS];            // discount percentage of each step
    double amount[SETDISC_STEPS];          // discount amount of each step
    double base;                           // the amount the percentages are taken on
    int32_t days[SETDISC_STEPS];           // days after the document date
    int32_t decimals;                      // decimal places of amounts
    int32_t account_handle;                // the caller's account table; carried only
    int32_t category_handle;               // the caller's open cesett.m
};

// Where a refusal of the terms puts the cursor: a field of the terms form
// ("rate", "days") or of the amounts-and-dates form ("amount", "date") and
// its occurrence 1 to 4.
struct setdisc_field {
    char name[8];
    int occurrence;
};

// The terms entry for a document of the ledger ("OP"/"SO" sales orders,
// "PL"/"SL" ledger documents, "PO" purchase orders; any other code gets
// neither derivation nor clearing) with the category code now on the
// document. fnkey on entry says whether the user asked for the form (3 on
// orders, 10 on ledger and purchase documents). Result: 0 when the
// category cannot be read (pop-up "invalid_setdisc") or the user left the
// form with F1; 1 when the form was accepted with F9; -1 when the terms
// were settled without the form. fnkey is 9 after an accepted form and 0
// after an abandoned one. errcode is that of the category read.
int setdisc_entry(const char* ledger, setdisc_terms* terms, const char* category);

// Tests the terms before they are accepted. -1 when every step passes
// (the step dates are then rewritten from the days); 0 at the first
// refusal, whose pop-up has been shown and whose field is in *cursor.
// With a category the days, rates and amounts are first taken from the
// entry texts. The pop-ups are those of the terms' application whatever
// the caller's. errcode unchanged.
int setdisc_check(const char* ledger, setdisc_terms* terms, setdisc_field* cursor);

// Derivations of the steps from the category row (51 bytes of cesett.m)
// for the new category code; the category still in the record tells
// whether it changed. The ledger form (codes "PL", "SL", "PO") keeps
// stored dates and amounts of an unchanged category and moves a step past
// the due date back to it; the order form ("OP", "SO") keeps stored days
// and rates of an unchanged category and empties a step past the due
// date. Neither changes the record's category. errcode unchanged.
void setdisc_derive_ledger(const char* ledger, setdisc_terms* terms, const char* category, const void* category_row);
void setdisc_derive_order(setdisc_terms* terms, const char* category, const void* category_row);

// Clears the category, the dates, the texts, rates, amounts and days.
void setdisc_clear(setdisc_terms* terms);

// Builders: fill the terms from a document row (the order header ophead.m,
// the purchase-ledger invoice plinv.m, the rows b and c of ledger
// documents, the purchase order) and the arguments; dates, texts and
// amounts that the row does not store stay blank or zero. All but the
// row-c builder first clear the whole record.
void setdisc_from_order(const void* row, setdisc_terms* terms, const char* account, int account_handle,
                        int category_handle, int decimals, double base);
void setdisc_from_plinv(const void* row, setdisc_terms* terms, const char* account, int account_handle,
                        int category_handle, int decimals, double base);
void setdisc_from_doc_b(const void* row, setdisc_terms* terms, const char* account, int account_handle,
                        int category_handle, int decimals, double base);
void setdisc_from_doc_c(const void* row, setdisc_terms* terms, const char* account, int account_handle,
                        int category_handle, int decimals, double base);
void setdisc_from_po(const void* row, setdisc_terms* terms, const char* account, int account_handle,
                     int category_handle, int decimals, double base);
// Copiers: write the category and the four steps (rate and days, or
// amount and date, as the row stores them) back into the row.
void setdisc_to_order(void* row, const setdisc_terms* terms);
void setdisc_to_plinv(void* row, const setdisc_terms* terms);
void setdisc_to_doc_b(void* row, const setdisc_terms* terms);
void setdisc_to_doc_c(void* row, const setdisc_terms* terms);
void setdisc_to_po(void* row, const setdisc_terms* terms);

// Reads the category (its first 2 characters) from the open cesett.m into
// row (51 bytes). 1 when found, else 0; errcode holds the read status.
int setdisc_cat_read(const char* category, int category_handle, void* row);
// Browses the categories from code (3 bytes, in and out). 1 when the user
// chose one with F9 (its code is then in code), else 0. errcode holds the
// browse's last read status.
int setdisc_cat_browse(char* code, int category_handle);
// The description of a category row: "rate days" pairs of the steps in
// use, judged by the days from the last step backwards ("" when none),
// into out (size bytes).
void setdisc_cat_describe(char* out, size_t size, const void* category_row);
