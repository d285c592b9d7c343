// Covered equipment of contract billing: an installed system, or one
// component of it, covered under a coverage group of a contract for one
// authorised user, its dates against the coverage window, its limits, the
// first meter readings written when equipment is first covered, the live
// section it needs, and the choice of a system to cover.
#pragma once

#include "common/contracts/billing/maint_context.h"

// Form "attach_system": a system (and component) for the context's
// contract, user and coverage group; a system not on file is entered
// first, then its coverage. users and groups: the contract's counts (a
// count of 1 makes that field display only). gotkey 4 after a system was
// handled (the caller asks again), 1 when the clerk leaves.
void RBAttachSystem(rb_maint_context* context, int users, int groups);

// Form "enter_system_number", behind F4 of the system search: F6 takes
// the next number of RBLASTSYS formatted by RBFORMSYS and enters that
// system for the customer kept by CustomerStore. 1 with the number in
// system (11 bytes) when the system is on file afterwards; 0 on F1.
int RBEnterNewSystemNumber(char* system);

// Form "explode_covd_system": the systems and components covered for the
// context's contract, user and coverage group, under the system lock. F8
// opens the cover of the line, F9 its component or system.
void RBCoveredSystemTree(rb_maint_context* context);

// The covered-equipment screen for the context's contract, user,
// coverage group, system and component.
void RBEnterCoveredEquip(rb_maint_context* context);

// The checks of a covered-equipment row (rbcoveq.m) typed on form
// "enter_covered_equip": -1 when valid, else the number of the field to
// read again. stored: the row as on file (null for a new row).
int RBValidateCoveredEquip(rb_maint_context* context, char* row, const char* stored, char texts[][79]);

// The first meter readings of the covered component (of every component
// for a whole system) that has a model: one usage-history row per metered
// usage type of the model that has none yet, asked on form
// "first_reading".
void RBFirstReadings(const rb_maint_context* context, const char* row);

// Deletes the context's covered row after the confirmation, unless
// charges or real usage hang on it: 1 when deleted.
int RBDeleteCoveredEquip(rb_maint_context* context);
