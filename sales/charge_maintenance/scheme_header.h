// Charge-scheme maintenance (project DA0514): the program in which a clerk
// creates, amends and deletes the charge schemes the charge engine
// applies, its scheme list, and the scheme header with its checks, its
// save (with the scheme's "SPIL" group row) and the deletion of a whole
// scheme. The header row is held locked while its form is open.
#pragma once

struct cgchgsch_row;

// The scheme list (cgchgsch.m): filter 0 all schemes, 1 manual order-level
// schemes (priority "M", order/line "O"), 2 schemes of priority "X", 3
// manual line-level schemes. -1 with the chosen code in code (5 bytes)
// after F9, else 0.
int charge_scheme_list(char* code, int filter);

// The checks of the header form, in their order: -1 when the header may
// be saved, else 0 after the first failing check's pop-up with the form
// field to return to in *cursor (1 priority ... 10 G/L code).
// priority_as_read is the priority the form was opened with; gl_code (17
// bytes) is rewritten with hyphens between its segments.
int charge_scheme_header_check(const cgchgsch_row& header, int* cursor, const char* priority_as_read, char* gl_code);

// Saves the header after a rule or charge of it: a numeric priority is
// written with two digits ("7": "07"), the marker of a new header is
// cleared, the header written or rewritten and its "SPIL" group row made
// sure of. 0, or the failed write's status (errcode too).
int charge_scheme_header_save(cgchgsch_row& header);

// Reads the header of code again with lock into header, trying again
// after "unable_to_relock" while another user holds it.
void charge_scheme_relock(const char* code, cgchgsch_row& header);

// Erases a whole scheme after the clerk confirmed "remove_all": its rules,
// charge codes, details, rates, base calculations, criteria, header and
// "SPIL" row, in one transaction. -1 when deleted, 0 when declined or when
// an erase failed (nothing erased then; errcode its status).
int charge_scheme_delete(const char* code);

// The header form of one scheme: created when new (written at once with
// the marker "NEWREC"), "record_locked" when another user holds it; a new
// header left without a saved rule or charge is erased again.
void charge_scheme_header_entry(const char* code);

// Prints the header with the G/L code shown for it (print form
// "print_header", one "header" block) to a spool file of the program.
void print_scheme_header(const cgchgsch_row& header, const char* gl_code);
