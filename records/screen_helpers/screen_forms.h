// Screen helpers around forms and applications: opening an application's
// main form under the program header, questions about a form's fields,
// the hooks around units of work and nested enquiries, and the log line
// of a changed field.
#pragma once
#include <string_view>

#include "platform/base/form_fields.h"

// 1 when the runtime's fieldenq answers 1 for the field of the form, else 0.
int field_enquiry_ok(const char* form, const char* field);

// Selects the application (setapp(module, application, 0)); unless
// no_header, takes the time, clears the screen and shows the program
// header with the title; opens form "main". The status of openform, also
// left in errcode (0, or MISSING when the application has no main form).
int app_open_main(const char* module, const char* application, int no_header, const char* title);

// Called at the start and the end of a unit of work (a new row of the
// generic maintenance screen, the framework's work state): each keeps the
// application context and restores it at once.
void txn_begin_hook();
void txn_end_hook();
// Called in pairs around a nested screen that a browse callback opens;
// they do nothing.
void enquiry_pre_hook_a();
void enquiry_pre_hook_b();
void enquiry_post_hook_a();
void enquiry_post_hook_b();

// Appends one line to the system log: a tab and the text of message
// "field_change" with the three texts.
void field_change_log(const char* a, const char* b, const char* c);

// Binds value as field number n of the current form (usefield) and
// answers true when the current application's form has the field.
bool fm_field_exists(int n, const char* field, int row, const field_ref& value, const char* format, const char* form);
// Asks PFieldenq for the field; its answer is left in errcode. -1 when it
// answers 1, else 0.
int fm_field_enquiry(const char* form, const char* field);
// True when the form library table of the application (module "fm"
// application ".m", cut to 11 characters, in the master directory) has
// the row of (a, b). Module and application must be plain names.
bool fm_form_row_exists(const char* module, const char* application, int a, int b);
