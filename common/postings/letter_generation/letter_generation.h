// The letter generation run: one sales invoice split into receivable
// letters by the letter terms of its order, each instalment cut into
// letters of at most the maximum amount, numbered from CMLASTLETT, written
// to the letter table with the bank charges each bears, and the printable
// ones sorted into print groups of a letter print work table for the
// letter spooling.
//
// The whole run is one transaction: a run that stops ("cant_continue", a
// failed write) or dies leaves no letter of the invoice, and the print
// work table it made is dropped.
#pragma once
#include <cstddef>
#include <vector>

#include "common/postings/letter_due_dates/letter_due_dates.h"

struct slcust_row;
struct slcust_x;
struct slpaym_row;

// One VAT code of the invoice that the letters share: its taxable amount
// and VAT, and what of each the letters written so far left.
struct cm_letter_vat {
    char code[4] = {};
    double base = 0;
    double base_left = 0;
    double vat = 0;
    double vat_left = 0;
};

// What the caller hands the run.
struct cm_letter_run {
    double amount = 0;             // the invoice amount to split
    int decimals = 2;              // rounding of every amount
    cm_payment_days payment_days;  // the order's three payment days
    const char* order_code = "";   // three characters of the order
    const char* period_date = "";  // the order's period date
    const char* order_number = "";    // key of the letter terms (10)
    const char* invoice_number = "";  // 10 characters
    const char* invoice_date = "";    // dd/mm/yy
    const char* issue_date = "";      // the raise date of every letter
    // Receives the name of the print work table ("pap%d.t"). With
    // add_to_work and a name already in it, that table is kept: the
    // letters of several invoices then print together.
    char* work_name = nullptr;
    size_t work_name_size = 0;
    bool add_to_work = false;
    // Without the letters module: the payment-category argument of the
    // due dates and the order's payment method.
    const char* method_arg = "";
    const slpaym_row* payment_method = nullptr;
    const slcust_row* customer = nullptr;
    const slcust_x* customer_ext = nullptr;
    const char* currency = "";
    // "FUNC1", "FUNC2", "SI..." (how the charges are billed) or "".
    const char* charge_mode = "";
    // The order's open line table (opdet.m), for charges billed as its
    // lines ("FUNC1" and the invoice run's estimate).
    int order_lines = -1;
    // The invoice's VAT by code (VAT registers in use): each letter takes
    // its share into cecpvat.m, the remainders going down; none: no shares.
    std::vector<cm_letter_vat>* vat_list = nullptr;
    // With the letters module: the sender bank (blank: SLBANK) and the
    // run's payment category.
    const char* bank = "";
    const char* payment_category = "";
};

// The number of letters written; 0 when the run wrote none (no terms and
// no amount, "cant_continue", CMLASTLETT missing, a failed write). A
// missing payment type while splitting ends the program.
int cm_letters_generate(const cm_letter_run& run);

// The invoice run's estimate of the charges that the letters of run will
// bear, before the document is valued: the split of cm_letters_generate
// without numbering, writing or printing a letter; the charges found go
// onto the order as service lines (run.order_lines) and their sum, VAT
// included, into *total. A missing payment type or "cant_continue" is
// told and bills nothing (*total 0). 0, or -1 when an order line could
// not be written (errcode holds the status; *total 0).
int cm_letter_charges_total(const cm_letter_run& run, double* total);

// The twelve upper bounds of the amount bands CMBREAK01 to CMBREAK12,
// loaded once per process. A missing key ends the program with
// "syskey_not_found", a value that does not parse (or, from the third
// band, starts below the band before) with "invalid_syskey".
const double* cm_amount_bands();
// A band text "LOW to HIGH": 0 and the two whole bounds, or -1. A point
// in a number is a thousands separator and must have three digits after
// it (1.500 is 1500).
int cm_band_parse(const char* text, double* low, double* high);
// The print group of a letter: "13" due today, "14" when the spooling is
// off, "00" for no-letter text "0", else the first band whose bound is not
// below the amount ("01".."12"); "" above every band.
const char* cm_print_group(const char* due_date, bool spool_off, const char* no_letter, double amount);

// Forgets the bands (test fixtures).
void cm_letter_generation_forget();
