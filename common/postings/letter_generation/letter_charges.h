// Bank charges of letters: the charge codes a payment type names, the
// charges and VAT of one letter amount, and the charge work table in which
// a letter run collects the charge and VAT lines per payment type for the
// billing of the charges.
//
// Amounts are rounded with pellround(value, decimals, 0) to the decimals
// the caller passes.
#pragma once
#include <map>
#include <string>

struct cmpaytyp_row;
struct rate_record;

constexpr int CMCHARGE_FILE = 276;
constexpr int CHARGE_PARTS = 10;
constexpr int CHARGE_WORK_LINES = 20;

// The charge code row (cmcharge.m, 564 bytes) with its ten components as
// arrays; the stored row is laid out the same.
#pragma pack(push, 1)
struct charge_code_row {
    char code[3];
    char description[21];
    char part_desc[CHARGE_PARTS][21];
    char part_nominal[CHARGE_PARTS][17];
    char part_type[CHARGE_PARTS][2];
    double part_value[CHARGE_PARTS];
    char part_base[CHARGE_PARTS][2];
    char part_vat[CHARGE_PARTS][4];
};

// One row of the charge work table per payment type (1265 bytes, keyed on
// the first four). Lines are filled from the first; a line with an empty
// nominal code or an amount of 0 or less ends the row's lines.
struct charge_work_row {
    char pay_type[5];
    char nominal[CHARGE_WORK_LINES][17];
    char description[CHARGE_WORK_LINES][32];
    double amount[CHARGE_WORK_LINES];
    char kind[CHARGE_WORK_LINES][2];  // "G" a charge line, "V" its VAT line
    char vat_code[CHARGE_WORK_LINES][4];
};
#pragma pack(pop)
static_assert(sizeof(charge_code_row) == 564, "charge code row");
static_assert(sizeof(charge_work_row) == 1265, "charge work row");

// The charges of a run not yet given to a letter, and those that are, by
// "%-10.10s%-3.3s" of the letter part (ten blanks while unclaimed) and the
// VAT code: the base (the charge) and its VAT.
struct charge_vat_entry {
    double base = 0;
    double vat = 0;
};
using charge_vat_list = std::map<std::string, charge_vat_entry>;

// The opener of cmcharge.m (CMFILESDD) after the convention of the letter
// tables' openers (cm_open_op).
int cm_charge_file(int operation, int value);
// The charge code row of code (two characters) through the opener. 1 when
// found.
int cm_charge_read(const char* code, int lock, charge_code_row* row);

// The charge codes of the open cmcharge.m at handle from code on; F9
// copies the chosen row into *row and answers 1, else 0.
int cm_charge_browse(int handle, const char* code, charge_code_row* row);

// The charge work table: created under a name "%sch%06d.t" of the
// right-trimmed WORKDD value and a uniqueno number; the path into path
// (its size given). 1 when made; the status in errcode.
int cm_charge_work_create(char* path, size_t size);
// Drops the table at path (the handle closes with it).
int cm_charge_work_drop(const char* path);

// Adds the charge and VAT lines of amount under charge into work (writing
// from its first line) and answers the charges plus VAT. vat_handle is an
// open cevat.m, nominal_handle an open nlmast.m or -1 when it failed to
// open (VAT line descriptions stay empty). With DA0370 and a list, the
// unclaimed entry of each VAT code grows by the charge and its VAT. With
// rate (a letter in another currency, DA0417 with DA0659 and DA0766) a
// fixed component, kept in base currency, is converted into the letter's
// currency by the reverse of the rate.
double cm_charge_lines(double amount, int decimals, const charge_code_row& charge, int vat_handle,
                       charge_work_row* work, int nominal_handle, charge_vat_list* vat_list,
                       const rate_record* rate = nullptr);

// The charges of amount for the payment type's charge code, added to
// *charges and to the work row of the type in the work table at
// work_handle. "charge_file_not_open", "vat_file_not_open",
// "charge_not_found": no charges, 0 answered; otherwise 1. A failed write
// or rewrite of the work row answers -1 and adds nothing.
int cm_letter_charges(double amount, const cmpaytyp_row& type, int work_handle, int decimals, double* charges,
                      charge_vat_list* vat_list, const rate_record* rate = nullptr);

// The sum of every line (charges and VAT) of the work table at handle.
double cm_charge_work_total(int handle);

// Forgets the cached handle (end of a program, test fixtures).
void cm_charges_forget();
