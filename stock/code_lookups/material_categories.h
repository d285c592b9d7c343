// Material categories (stprmc.m) of the stock record, and the checks of
// the project expense codes that cost a product: the defaults of the
// system keys and a product's own material, overhead, labour and outwork
// codes.
//
// System keys: STPRMATEXP, STPROVREXP, STPRLABEXP, STPROUTEXP (the default
// codes) and BMPRMATBRK: "TOTAL" costs the material code alone, so that
// the overhead, labour and outwork codes are not checked.
#pragma once

// Browse of the material categories from code (at least 11 bytes); -1 when
// the clerk chose one with F9 (its code then replaces code), else 0.
// errcode: the status of the browse's last read.
int st_mat_cat_browse(char* code);

// Reads the category row of code (142 bytes) into row, without lock; -1
// when found, else 0. errcode: the status of the read.
int st_mat_cat_read(const char* code, void* row);

// The record of a project expense or revenue code as the programs hold it
// (prer.m's row with its extension columns): the code (20 characters) at 0,
// the type letter at 32, the description (40) at 34.
constexpr int ST_EXPENSE_RECORD = 111;

// -1 when code is a project expense or revenue code on prer.m that suits
// the project type letter and level setting, its record then in row (a
// buffer of ST_EXPENSE_RECORD bytes); otherwise the row is cleared and 0.
// errcode: the status of the read.
int st_expense_code_level_ok(const char* code, void* row);

// Checks the default codes of the system keys: the material code, and
// unless BMPRMATBRK is "TOTAL" the overhead, labour and outwork codes in
// this order. -1 when they are valid; else 0 after the pop-up of the first
// that fails ("inv_def_st_mat_exp", "inv_def_st_ovr_exp",
// "inv_def_st_lab_exp", "inv_def_st_out_exp", with the code).
int st_pr_mat_cat_defaults();

// Checks a product's four codes in the same way (pop-ups "inv_st_mat_exp",
// "inv_st_ovr_exp", "inv_st_lab_exp", "inv_st_out_exp"). -1 when valid;
// else 0, and field (when given) receives the number under which the
// failing code's field ("mat_code", "over_code", "lab_code" or
// "out_code") is bound to the current form, so that the cursor can go
// back to it.
int st_pr_mat_cat_check(const char* material, const char* overhead, const char* labour, const char* outwork,
                        int* field);
