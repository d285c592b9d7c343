// The coverage groups of a contract: attaching a group through its link
// (rbcontc.m) with the contract's own dates and usage limit, turning a
// shared group into a private copy of the contract, and detaching a group
// with the live sections of every user under it.
#pragma once

#include "common/contracts/billing/maint_context.h"

// Field numbers of the link screen.
enum rb_link_field : int {
    RB_CC_EFFECTIVE_FROM = 1,
    RB_CC_EFFECTIVE_TO,
    RB_CC_MAXIMUM_USAGE,
    RB_CC_MAXIMUM_USAGE_TYPE,
    RB_CC_MAXIMUM_USAGE_IND,
};

// Asks for group codes to attach to the context's contract until one is
// attached, F1 or a stop.
void RBEnterContractCoverageKey(rb_maint_context* context);
// 1 when the typed group may be taken further; 0 when refused (with its
// message, none for a shared group that is not available).
int RBCheckContractCoverageKey(rb_maint_context* context);
// Offers a private group of the typed code (F9 and a confirmation): 1
// when its entry ran.
int RBCreateOwnCoverageGroup(const char* form, rb_maint_context* context);
// The link screen of the context's coverage group; form "" opens
// "enter_contract_cg".
void RBEnterContractCoverage(const char* form, rb_maint_context* context);
// The link's dates and usage limit: -1 valid, else the field.
int RBValidateContractCoverage(char* link_row, const char* usage_text, rb_maint_context* context);
// F9 or F1 under "f9_conf_make_private" (after F8) or "f9_conf_own_group":
// 1 confirmed, with the key that led here restored.
int RBConfirmPrivateGroup();
// Copies the shared group with everything below it to the contract and
// points the link at the copy, in one transaction, then runs the entry of
// the private group. false when nothing was changed.
bool RBMakeCoverageGroupPrivate(const char* form, rb_maint_context* context, int new_link);
// Shows the link on form (when named), asks for confirmation and detaches
// the group: 1 when detached.
int RBDeleteContractCoverage(const char* form, rb_maint_context* context);
// The refusals and the erasure behind the detach, in one transaction: the
// live section of every user under the group, the link and, for the
// contract's own group, the group with all below it. 1 when erased.
int RBEraseContractCoverage(rb_maint_context* context);
