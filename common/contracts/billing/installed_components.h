// Installed components of contract billing: the numbered parts of an
// installed system, their screen with its checks, the history of their
// model, serial number and status, the serial lock that keeps one serial
// number of a model off two live components, and their deletion.
#pragma once

#include "common/contracts/billing/maint_context.h"

// The next component number of the system into number (11 bytes, five
// digits left in ten): the highest number plus one, "00001" for a system
// without components. 0 when the highest is not five digits
// ("last_comp_invalid") or is 99999 ("last_comp_too_big"); the pop-ups
// only with mode -1.
int RBCheckComponentNo(const char* system, char* number, int mode);

// Form "enter_component" asking for a component number (F6 the next one,
// taken at once); a number runs the component screen. gotkey 4 after a
// component screen (the caller asks again), 1 when the clerk leaves.
void RBEnterComponentKey(rb_maint_context* context);

// The component screen for the context's system and component. form is
// an open form to use; blank opens and closes "enter_component".
void RBEnterComponent(const char* form, rb_maint_context* context);

// F4 of the component screen: the usage history of each usage type of the
// component's model not recorded against the system ("no_usage_for" for
// one without usage; "no_usage_history" when the model has none). A type
// recorded against "B" is shown for the context's contract, user and
// group when there is a contract.
void RBShowComponentUsage(const rb_maint_context* context, const char* component_row);

// Erases the context's component: its asset link (project DA0476), its
// history and the row last read in slot 2 of rbincom.m, storing its key.
// caller RB_COMPONENT (the component screens) also relocks and logs
// "component_deleted"; the system deletion passes 0.
void RBDeleteComponent(rb_maint_context* context, int caller);

// The history a saved component change is due (after the component row
// itself is written): a new row of the effective date and its next free
// sequence, the latest row ended on that date when the old serial number
// was not blank. false when no row could be written.
bool RBWriteComponentHistory(const char* component_row, long effective_date, bool had_serial);
