// The asset templates named by the line slots of sales and purchase
// invoices: the category's additions account and the nominal mask test,
// the check of a line's value against its template, showing the slots'
// codes, deleting the templates of unposted invoices, saving them into a
// work table before an invoice is edited and putting them back, and
// keeping each template's cost equal to its slot's amount.
//
// A work table of saved templates is made by fa_template_work_create in
// WORKDD, named from uniqueno; its rows are the key "%-28s%4d" (invoice row
// key and slot) or "%-4s%-8s" ("temp" and a template code), the template
// row and its extension.
#pragma once
#include <cstddef>

struct fatemp_row;

// 0 when every character of code equals the mask's at that place or the
// mask has 'x' there (over the length of code); -1 otherwise.
int mask_match(const char* code, const char* mask);

// The additions account of a category into account (17 bytes), falling
// back to the row of its first two characters; 1 when found, else 0 (the
// pop-up "can't_find_additions" when report is 1).
int fa_category_additions(const char* directory, const char* category, char* account, int report);

// The check of a purchase line against its template: the line's nominal
// code against the category's additions account ("fa_glcode_match"; with
// confirm the clerk may accept it with F9), and the line's value against
// the template's cost ("fa_value_wrong": F9 stores the value as the cost,
// any other key puts the template's cost into value). 1 when the template
// exists and the checks passed or were accepted, else 0.
int fa_template_check(const char* directory, int confirm, const char* code, const char* nl_code, double* value);

// Puts the ten template codes of an invoice's extension codes (10 x 10
// characters) into the form array "fa_tempno" (elements 1 to 10).
void fa_invoice_templates_show(const char* form, const char* codes);

// The invoice line (0 to 9) of the field on which the last read of the
// current form ended (fieldnum), among elements 1 to 10 of the line arrays
// "nl_code", "vat_code", "amount", "gorv", "goods_vat", "expense_code" and
// "project_code"; 10 when it is none of them.
void fa_invoice_line_of_field(int* line);
// The same among "nl_code", "vat_code", "amount", "gorv", "project_code"
// and "expense_code" (no goods VAT column).
void fa_line_field_index(int* index);

// Deletes a template (with confirm -1 after the clerk's confirmation);
// a blank code shows "fa_no_delete". 1 when erased.
int fa_template_delete(const char* code, const char* directory, int confirm);
// The erase step on an open template table: waits while the row is held
// (F1 gives up), "read_err_temp" on another failure. 1 when erased.
int fa_template_erase(const char* code, int templates, int confirm);

// The invoice sides: 's' sales (slinv.m with slinvfa.m), 'p' purchase
// (plinv.m with its extension).
// For every unposted invoice row whose first key_length characters equal
// key: deletes the templates of the slots flagged 'y' (by_flag set) or of
// every slot with a code; with a work table and by_flag -1 the slots
// flagged 'c' are then put back from it. The number deleted.
int fa_invoice_templates_drop(char side, const char* key, int key_length, int by_flag, int work, const char* directory);
// Saves the templates of every row of the invoice (24-character key) into
// the work table, once per row and slot; the number saved.
int fa_invoice_templates_save(char side, const char* directory, int work, const char* invoice_key);
// Puts back the templates of the slots flagged 'c' from the work table
// (rewritten when the template exists, else written); 0 or the failing
// status.
int fa_invoice_templates_restore(char side, const char* directory, const char* invoice_key, int work);
// Sets each template's capital cost to its slot's base amount; a missing
// template is put back from the work table when work is given and create
// is set. 0 or the failing status.
int fa_invoice_templates_cost_update(char side, const char* directory, int create, const char* invoice_key, int work);
// One template saved under "temp" and its code, and put back from there.
int fa_template_save_one(const char* directory, const char* code, int work);
int fa_template_line_write(const char* directory, const char* code, int work);

// Replaces the 'x' characters of a nominal code mask (in place), left to
// right, by the characters of department code FADEPTNO (1 to 9: the
// template's analysis field of that number); unchanged while FADEPTNO is 0
// or the template is not on file.
void fa_nl_code_fill(const char* code, char* mask);

// A work table for saved templates in WORKDD, named from uniqueno ("fat"
// prefix); its path into path. The open handle, or a negative status.
int fa_template_work_create(char* path, size_t size);
