// The maintenance locks of contract billing: while a screen maintains a
// contract, a coverage group or an installed system, the row that heads it
// (rbconth.m, rbcovgp.m, rbinsys.m) is held, read with lock in slot 2.
// One locked key per kind is remembered for the whole program.
#pragma once

#include "common/contracts/billing/maint_context.h"

// The key the contract is locked under: the context's contract, else the
// coverage contract, else 15 blanks (which locks nothing). A buffer of its
// own.
const char* RBLockKey(const rb_maint_context* context, const char* coverage_contract);

// Object 105 contract, 108 coverage group, 113 system, -1 every kind
// ("L": the wanted ones, "U": all). Actions: 'A' 1 when the remembered key
// of the object is the context's current one; 'D' shows the remembered
// keys; 'I' forgets them without releasing; 'L' takes the locks in the
// order contract, coverage group, system, stopping at the first refusal
// (1 all taken, 0 refused, the context's lock failure -1, -2 or -3); 'U'
// releases and forgets. Every call clears the lock failure first and sets
// the stop flag from it at the end.
int RBContractMaintLock(char action, rb_maint_context* context, int object);

// The bill-to for the customer-details pop-up of a customer of the
// contract (kind 106 an authorised user, 116 a live section): a given
// bill-to as it stands; else the user's or the contract's default, else
// the customer's own bill-to, else the customer, where a bill-to in
// another currency than the customer's gives the customer. A buffer of
// its own.
const char* RBEffectiveContractBillTo(const char* contract, const char* customer, const char* bill_to, int kind);
