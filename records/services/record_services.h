// Small services of the record layer that its users share: the waiting
// read of a locked row, the on-close handlers of the close-all routine,
// the INTPHASE switch, the unit-of-work hooks of the nominal code, two
// date-text converters, a results pop-up, and the customer and supplier
// product information.
#pragma once

// True when someone can answer a pop-up: a terminal, or the script driver.
bool user_present();

// Reads the row of key (key 1, equal) with lock on handle into row. While
// another user holds it: with popup set and someone to answer, the pop-up
// "record_locked" naming name paces the tries; otherwise the tries are a
// second apart (none with SLEEP), and a run without a user gives up after
// about a minute with "record_stayed_locked" in the run log. The read
// status, also in errcode (LOCKED when given up).
int read_locked_waiting(int handle, char* key, void* row, int length, const char* name, bool popup);

// With flag set, puts handler into the first free slot of the on-close
// table (a 17th ends the program with "onclose_too_many"); with flag clear,
// empties the slot that holds it (nothing when none does).
void onclose_register(int flag, void (*handler)());

// The INTPHASE switch, worked out once: true unless the variable is set
// to a number (its leading digits) of 4.
bool intphase_check();
// Forgets the answer worked out, as at a program's start. A program never
// calls it: the answer is the process's for its life.
void intphase_forget_kept();

// The unit-of-work hooks of the nominal code: 1 runs the begin hook unless
// it ran without an end since, 2 runs the end hook once after a begin.
void nl_txn_hook(int operation);
// Stores value in *flag and runs the hook: begin for -1, else end.
void nl_txn_flag(int* flag, int value);

// "YYMMDD" to "DD/MM/YY" and "DD/MM/YY" to "YYMMDD", in a shared buffer.
const char* date_yymmdd_to_ddmmyy(const char* text);
const char* date_ddmmyy_to_yymmdd(const char* text);

// Shows the form "results" of the current application after fill(&value,
// argument) has bound its fields, until F1. Nothing when the application
// has no such form.
using results_fill_fn = void (*)(int* value, const void* argument);
void results_popup(const void* argument, results_fill_fn fill);

// Reads the customer product row (opcustin.m, 128 bytes) of key ("%-20.20s
// %-8.8s" of product and customer) into row: 1 when found, the row then
// locked in file 68, slot 2 (while another user holds it the pop-up
// "record_locked" paces the tries); 0 when missing, nothing locked.
int op_cust_prod_read(char* row, const char* key);
// The customer's three texts of a product (21, 21 and 41 bytes): 1 when
// found (the row stays locked as above), else 0 and the texts empty.
int op_cust_prod_info(const char* product, const char* customer, char* text1, char* text2, char* text3);
// The supplier's three texts of a product from posinf.m (code of 2
// characters; supplier right-aligned in 8, product in 20), the fields at
// 34, 56 and 78 of the row (22, 22 and 75 bytes with their NULs): -1 when
// found, else 0 and the texts untouched.
int po_supp_prod_info(const char* code, const char* product, const char* supplier, char* text1, char* text2,
                      char* text3);
