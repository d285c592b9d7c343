// New contract-billing rows: each initialiser clears the row, fills the
// columns after the key from the initial values of the entry form (blank
// initial values written too) and sets the key. A blank or null form only
// clears and keys the row.
#pragma once

#include "common/contracts/billing/maint_context.h"

// "Y" when the form's initial value of the field is blank, else "N" (the
// form is opened, its status left in errcode).
const char* RBFormInitYesNo(const char* form, const char* field);

// Contract: the context's contract; with a form discount_blank from
// "discount_percent"; contract type "S" and renewal status "N" always.
void RBInitContract(const rb_maint_context* context, char* row, const char* form);
void RBInitAuthUser(const char* contract, const char* user, char* row, const char* form);
// The link takes its dates from the coverage group row (when given).
void RBInitConCoverage(const char* contract, const char* group, char* row, const char* form,
                       const char* coverage_group_row);
void RBInitCoverage(const char* contract, const char* group, char* row, const char* form);
void RBInitActivity(const char* contract, const char* group, const char* activity, char* row, const char* form);
// With a form the blank flags of "discount_percent" and "charge_quantity".
void RBInitCharge(const char* contract, const char* group, const char* charge, char* row, const char* form);
// The description from the group's allowed price category; the allowance
// period and unit, band type and price basis from the earliest version of
// the same category of the charge.
void RBInitPriceCat(const char* contract, const char* group, const char* charge, const char* category, long date,
                    char* row, const char* form);
// System: location and owner are the customer.
void RBInitSystem(const char* system, const char* customer, char* row, const char* form);
// Component: its dates, warranty, status and location lines come from the
// system row.
void RBInitComponent(const char* system, const char* component, char* row, const char* system_row, const char* form);
void RBInitAllowedPriceCat(const char* contract, const char* group, const char* category, char* row);
void RBInitUsageTypeRow(const char* code, char* row);
void RBInitModelRow(const char* model, char* row);
void RBInitModelUsage(const char* model, const char* usage_type, char* row, const char* form);
// The item number is given as text and keyed right-aligned in 5.
void RBInitModelItem(const char* model, const char* usage_type, const char* item, char* row, const char* form);
void RBInitConSection(const char* contract, const char* user, const char* group, char* row, const char* form);
void RBInitEquipment(const char* contract, const char* user, const char* group, const char* system,
                     const char* component, char* row, const char* form);
// No key: the caller sets it.
void RBInitUsage(char* row, const char* form);
