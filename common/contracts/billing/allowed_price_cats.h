// The price categories allowed on a coverage group (rballpc.m): only
// those may be given to its charges, covered equipment and live sections.
// The categories are narrative codes of type "032".
#pragma once

#include "common/contracts/billing/maint_context.h"

// Asks for a category and adds it to the context's group, or opens it for
// amendment when it is on the list already.
void RBAddAllowedPriceCat(rb_maint_context* context);
// Shows and amends (or creates) the row of the context's category; form ""
// opens "enter_allowed_pc" itself.
void RBEnterAllowedPriceCat(const char* form, rb_maint_context* context);
// 1 when the context's category is allowed on the group. Otherwise, when
// adding: 0 for a narrative code of type "032" (its description, 40
// characters, left in the context), -1 with "category_not_defined" for
// any other; when not adding: 0 after "category_not_allowed".
int RBCheckPriceCatAllowed(rb_maint_context* context, int adding);
// The group's categories from category: -1 with the chosen one in category
// (11 bytes) when taken with F9, else 0.
int RBPriceCatBrowse(const char* coverage_contract, const char* group, char* category);
// Deletes the context's category after confirmation unless a charge or
// covered equipment uses it: 1 when deleted.
int RBDeleteAllowedPriceCat(const char* form, rb_maint_context* context);
