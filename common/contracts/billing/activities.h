// The activities of a coverage group: the work or items it covers, each
// with a usage type and a covered quantity. Coverage-group maintenance
// asks for an activity number, then shows and maintains the activity.
#pragma once

#include "common/contracts/billing/maint_context.h"

// Asks for an activity number of the context's group and runs its screen;
// gotkey 4 after an activity was entered (the caller asks again), else 1.
// A read-only group is refused at once with gotkey 1.
void RBEnterActivityKey(rb_maint_context* context);
// The screen of the context's activity; form "" opens "enter_activity".
void RBEnterActivity(const char* form, rb_maint_context* context);
// Shows the activity on form (when named), asks for confirmation and
// erases it: 1 when deleted.
int RBDeleteActivity(const char* form, rb_maint_context* context);
// The activity codes: narrative codes of type "040", with stock products
// and services offered when stock and sales orders are installed. True
// with the chosen code in code (21 bytes).
bool RBActivityBrowse(char* code);
