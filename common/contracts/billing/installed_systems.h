// Installed systems of contract billing: a free number for a new system
// whose number is taken, and whether covered equipment still refers to a
// system or one of its components before either is deleted.
#pragma once

#include "common/contracts/billing/maint_context.h"

// Form "another_system": asks for a number no system has (F6 the next of
// RBLASTSYS formatted by RBFORMSYS, accepted at once); a taken one is
// refused ("system_used") and asked again. 1 with the number in the
// context, 0 when the clerk abandons.
int RBEnterAnotherSystemNumber(rb_maint_context* context);
// mode 'S' the context's whole system, 'C' its component: true after the
// pop-up "system_covered" (the system covered as a whole) or
// "component_covered" (for 'S' any component of it, for 'C' that one),
// naming the contract that covers it.
bool RBCheckEquipmentCovered(const rb_maint_context* context, char mode);

// The system screen for the context's system number, new or on file:
// the head form with the system's component tree and menu, the full form
// with every field (F8 from the head form, or at once for a new system or
// one without components). with_full: the caller arrived with F8 (the
// full form at once, F1 there leaves).
void RBEnterSystem(rb_maint_context* context, int with_full = 0);
// The delete confirmation, then RBCheckEquipmentCovered: true when the
// deletion may go ahead.
bool RBConfirmEquipmentDelete(rb_maint_context* context, char mode);
// Erases every component of the context's system with its history and
// asset link, then the system row last read in slot 2, and logs
// "system_deleted".
void RBDeleteSystem(rb_maint_context* context);
// The checks of the full form on the row: -1 when valid, else the
// number of the field to read again. status_at_entry "T" (project DA0476)
// keeps a terminated system terminated.
int RBValidateSystem(char* row, char* term_text, char* unit_text, const char* status_at_entry);
