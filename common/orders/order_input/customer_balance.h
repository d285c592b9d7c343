// The customer's side of order input: the credit position shown on the
// order header (limit, open items, balance) and the credit-stop answer,
// the balance kept in step with the order being entered, the customer
// choice of the header form and the "system_error" pop-up.
#pragma once

struct order_entry_context;
struct ophead_row;
struct slcust_row;
struct slitem_row;

// Works out the credit position of the order's customer and shows it on
// form "main". customer_buffer (a slcust.m row) ends holding the order's
// customer (zeroed when it cannot be read). stop_out receives -1 for a
// credit stop, else 0; open_items_out the open items' total; date_out the
// day number of the last aged item's date; the three texts (at least 21
// bytes each) the formatted limit, open total and balance. check_switch -1
// lets the limit and the overdue test stop the order; overdue_day is the
// day before which an open invoice is overdue; add_balance non-zero adds
// the balance to the exposure; previous_value is taken off the balance
// when the header's customer is customer_code or customer_code is blank.
// item_key_buffer and item_buffer are the caller's work areas for the item
// walk (null: own ones). Result 0. errcode: the last table call's status.
int oi_credit_check(int customer_handle, const ophead_row* header, slcust_row* customer_buffer, double previous_value,
                    int* stop_out, double* open_items_out, int check_switch, int item_handle, char* item_key_buffer,
                    long* date_out, long overdue_day, char* limit_text, char* open_text, char* balance_text,
                    const char* number_format, int add_balance, double order_value, slitem_row* item_buffer,
                    const char* document_type, int use_bill_to, const char* customer_code);

// The credit check of a direct invoice: as oi_credit_check, but each open
// item counts at its outstanding amount in the base currency (offset 72)
// and is aged by its outstanding amount at offset 80 (OPSLCRED takes no
// part); a limit of -2.0 shows "no_credit_check" in the field
// "cr_limit_message" of "main" with the six figure fields blank.
int oi_credit_check_direct(int customer_handle, const ophead_row* header, slcust_row* customer_buffer,
                           double previous_value, int* stop_out, double* open_items_out, int check_switch,
                           int item_handle, long* date_out, long overdue_day, const char* number_format,
                           int add_balance, double order_value, const char* document_type, int use_bill_to,
                           const char* customer_code);

// Adds the order's value to the balance of its account (the statement
// account with use_bill_to when the header names one, else the customer):
// the whole new_value on the first pass (*first_switch set, then cleared),
// new_value - old_value afterwards. A row held by another user is waited
// for behind the "customer_locked" pop-up (a run without a clerk gives up
// after about a minute with the message in the run log). Then the order's
// customer is read again (no lock) into customer_buffer. Result: the
// status of that read (0 or more found); a failed rewrite answers its own
// status with "customer_write_error" shown, a row that stayed locked
// LOCKED; the balance is unchanged then. errcode as the result.
int oi_customer_balance_update(int customer_handle, slcust_row* customer_buffer, const ophead_row* header,
                               int* first_switch, double new_value, double old_value, int use_bill_to);

// The same for direct invoice entry: the change is subtracted for a credit
// note (credit_switch set), added otherwise.
int oi_customer_balance_direct(const ophead_row* header, slcust_row* customer_buffer, int customer_handle,
                               int credit_switch, int* first_switch, double new_value, double old_value,
                               int use_bill_to);

// Takes the lock of the account whose balance oi_customer_balance_direct
// changes for header, waiting for another user's hold behind the quiet
// "customer_locked" pop-up as that call would (a run without a clerk
// gives up after about a minute). A caller locks it so before it writes
// anything of the transaction the balance change belongs to: the wait
// then holds no write, and the change later in the transaction finds the
// row its own. The lock is given back by the change, or by
// dbi_unlock(customer_handle, 0). The status of the locked read (LOCKED
// when given up, MISSING for an account not on file), also in errcode.
int oi_customer_balance_hold(const ophead_row* header, int customer_handle, int use_bill_to);

// The same for the account whose balance oi_customer_balance_update
// changes for header, behind the "customer_locked" pop-up with the account
// as that call shows it; the first try waits in line for about a second
// before the pop-up. For a caller that has written nothing yet.
int oi_customer_balance_update_hold(const ophead_row* header, int customer_handle, int use_bill_to);

// Lets the clerk choose the order's customer in the customer browse.
// *result_out is always set to -1. Result 1 when a customer was chosen
// and is not blank (the header's account and alpha code and form "main"
// show it), else 0: with restore_switch -1 the stored header (and its
// legal-paper row into header_legal_paper, when given) is read back by
// order_number and shown again; otherwise the account and the address
// lines are emptied.
int oi_customer_choose(int* result_out, ophead_row* header, int header_handle, int customer_handle,
                       slcust_row* customer_record, int restore_switch, const char* order_number,
                       void* header_legal_paper);

// Shows the pop-up "system_error" with status. errcode untouched.
void oi_system_error(int status);

// The outstanding and sales ledger balances the last credit check of this
// process showed (0 after a check without credit checking), for the
// order's displays in another currency; always 0 (given). context is not
// read: one order is entered at a time. errcode untouched.
int oi_credit_saved_balances(const order_entry_context* context, double* outstanding, double* sl_balance);
