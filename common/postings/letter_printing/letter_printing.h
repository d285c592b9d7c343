// Letter printing: the letters that a letter run sorted into its print
// work table (print groups "00" to "14") printed, one spool job per group,
// each letter on the layout of its group, filled from the letter, its
// customer, the company's address keys, the order and the amount in words.
#pragma once

struct letter_print_row;

// Prints the letters of the print work table named run (source "R"
// contract billing, "B" service billing, anything else sales orders) and
// drops the table. Each group with rows has a spool job of its own titled
// by "spool_job_name", unless the letters module is in use, a caller's
// spool is given (spool not null, *spool its handle) and CMSEPLETT is
// "NO": then every letter goes into that spool. -1 when the work table
// could be opened (a blank run prints nothing and answers 0), else 0.
int spool_letter_invoices(const char* run, const char* source, const int* spool);

// Prints one letter of the print work row on spool (its group's layout).
// shared: the caller holds the letters table open. -1 when printed; 0
// when the letter or, for source "I" (an order's invoice), its order is
// not on file.
int cm_letter_print(const letter_print_row& row, const char* source, int spool, int shared);

// The layout forms of a print group: "print_letter0" ("00"), "print_letter2"
// ("13"), "print_letter3" ("14"), else "print_letter1"; the continuation
// form is the same name with "_cont".
const char* cm_letter_layout(const char* group);

// Forgets that the header section was printed (test fixtures).
void cm_letter_print_forget();
