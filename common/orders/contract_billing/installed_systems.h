// Installed systems of contract billing: a free number for a new system
// whose number is taken, and whether covered equipment still refers to a
// system or one of its components before either is deleted.
#pragma once

#include "common/orders/contract_billing/maint_context.h"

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
