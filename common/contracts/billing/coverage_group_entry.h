// The entry of one coverage group: its header (dates, availability,
// currency and, inside a contract, the contract's own dates and usage
// limit for it), the copy of another group into a new one, its deletion,
// and the loop from the header into its charges, activities and allowed
// price categories.
#pragma once

#include "common/contracts/billing/maint_context.h"

// Field numbers of the coverage group header.
enum rb_group_field : int {
    RB_CG_EFFECTIVE_FROM = 1,
    RB_CG_PRIVATE_SHARED,
    RB_CG_SHORT_DESCRIPTION,
    RB_CG_DESCRIPTION,
    RB_CG_EFFECTIVE_TO,
    RB_CG_AVAILABLE_FROM,
    RB_CG_AVAILABLE_TO,
    RB_CG_CURRENCY,
    RB_CG_MAXIMUM_USAGE,
    RB_CG_MAXIMUM_USAGE_TYPE,
    RB_CG_MAXIMUM_USAGE_IND,
};

// Enters the group named by the context's coverage contract and group
// code: form "" takes "enter_coverage_group" outside a contract and
// "enter_cg_mix" inside one. The group is held by its maintenance lock for
// the whole entry.
void RBEnterCoverageGroup(const char* form, rb_maint_context* context);
// The checks of the header: is_new a group not yet on file; indicator "P"
// or "S" (or blank when not asked); link_row and usage_text the contract's
// link (null outside a contract). -1 valid, else the field.
int RBValidateCoverageGroup(int is_new, rb_maint_context* context, const char* group_row, const char* indicator,
                            const char* link_row, const char* usage_text);
// The lists of the group's charges (form charges_form), activities and
// allowed price categories, between which the clerk moves with F8, F2 and
// F11; 1.
int RBCoverageGroupActions(rb_maint_context* context, const char* charges_form);
// Copies another group into the context's new group after the clerk named
// and confirmed it: 1 when copied.
int RBCopyCoverageGroupAsk(rb_maint_context* context);
// Erases the group with its charges (and what hangs under them), its
// activities and allowed price categories, then the group row. file 108:
// the caller has the row; 105 or 107: it is read first and a missing group
// erases nothing. false when an erase failed (the caller aborts).
bool RBDeleteCoverageGroup(int file, const char* coverage_contract, const char* group);
// The deletion of the context's group after confirmation, refused while a
// contract takes it on ("nd_attached"): 1 when deleted.
int RBDeleteCoverageGroupAsk(rb_maint_context* context);
