// Menus and browses that several programs share: the batch type menu, the
// browse of interest lists and the browse of purchase order users.
#pragma once
#include <cstddef>

// The five-entry batch type menu (invoices, cash, journals, refunds,
// registered invoices) in form "main" of sy/batch_type, which stays the
// selected application. out (2 bytes) receives the number of the chosen
// entry ("1" to "5"); the key that ended the menu is returned (1, 9 or 10).
int batch_type_menu(char* out);

// Browses the open interest list table from code (in: start; out, 4
// bytes: the chosen list's code); each code shown once. True when F9
// chose one.
bool interest_list_browse(char* code, int handle);
// The browse's column text: the row's code as "%-3.3s".
int interest_list_code_format(char* out, size_t size, const char* row);

// Browses the purchase order users (pouser.m) from user (in and out, 9
// bytes) under the application sy/browse_pop_users; the caller's
// application is restored. -1 when one was chosen, else 0.
int pop_users_browse(char* user);
