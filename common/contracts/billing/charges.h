// The charges of a coverage group: the key screen that adds them, the
// charge screen with its checks, the price categories that price a
// charge, and the deletion and erasure of a charge with what hangs under
// it.
#pragma once

#include "common/contracts/billing/edit_texts.h"
#include "common/contracts/billing/maint_context.h"

// Field numbers of the charge screens, in the order the clerk enters
// them; the lockable block ends with RB_CH_DEBIT_OR_CREDIT.
enum rb_charge_field : int {
    RB_CH_CREDITED_BY = 1,
    RB_CH_EFFECTIVE_FROM,
    RB_CH_CHARGE_PERIOD,
    RB_CH_CHARGE_PERIOD_MESS,
    RB_CH_PRICE_PERIOD,
    RB_CH_PRICE_PERIOD_MESS,
    RB_CH_DEF_PRICE_CATEGORY,
    RB_CH_CHARGE_LAG,
    RB_CH_CHARGE_LAG_MESS,
    RB_CH_CYCLE_DATE_TYPE,
    RB_CH_CYCLE_DATE,
    RB_CH_EQUIP_RELATED,
    RB_CH_DEBIT_OR_CREDIT,
    RB_CH_DESCRIPTION,
    RB_CH_EFFECTIVE_TO,
    RB_CH_CHARGE_TERM,
    RB_CH_CHARGE_TERM_MESS,
    RB_CH_CHARGE_QUANTITY,
    RB_CH_MINIMUM_QUANTITY,
    RB_CH_MAXIMUM_QUANTITY,
    RB_CH_USAGE_TYPE,
    RB_CH_POOL_USAGE,
    RB_CH_AVERAGE_USAGE,
    RB_CH_DISCOUNT,
    RB_CH_PRICE_FORMULA,
    RB_CH_CHARGE_TYPE,
    RB_CH_INVOICE_LAG,
    RB_CH_INVOICE_LAG_MESS,
    RB_CH_INVOICE_REL_TO,
    RB_CH_DEFER_GL_POST,
    RB_CH_ANALYSIS1,
    RB_CH_ANALYSIS2,
    RB_CH_ANALYSIS3,
    RB_CH_CREDIT_CHARGE_NO,
    RB_CH_ITEM_VAT_TYPE,
    RB_CH_PRO_RATA,
    RB_CH_POOL_MIN_MAX,
    RB_CH_POOL_MIN_MAX_ACT,
    RB_CH_POOL_ALLOWANCE,
    RB_CH_GL_RULE,
};

// Asks for a charge number of the context's group and runs its screen:
// gotkey 4 after a charge was entered (the caller asks again), 1 when
// abandoned. F1 leaves a group without charges too: the group's entry
// does not keep a new group that has none.
void RBEnterChargeKey(rb_maint_context* context);
// The screen of the context's charge: form names an open form for an
// existing charge; "" opens "enter_charge" (or "enter_charge_full" for a
// new charge) here.
void RBEnterCharge(const char* form, rb_maint_context* context);
// The checks of the charge screen over row (its codes, flags and dates as
// entered) and texts (its numbers and units), which fill the row's
// numbers and units as they pass. crediting_charge: the charge that
// credits this one ("" none). -1 when the charge is valid, else the field
// to go back to, after its pop-up.
int RBValidateCharge(int is_new, rb_maint_context* context, const char* stored_usage_type, char* row,
                     rb_charge_texts* texts, const char* crediting_charge);
// The price categories of the context's charge after it was accepted:
// the first one asked for when there is none, then the tree menu of the
// charge's categories (form: the tree's form).
void RBMaintainChargePriceCats(const char* form, rb_maint_context* context);
// Shows the charge on form (when named), asks for confirmation and
// deletes it unless charges were raised on it, a contract takes its
// shared group on, or another charge credits it: 1 when deleted.
int RBDeleteCharge(const char* form, rb_maint_context* context);
// Erases the charge's price categories with their bands and then the
// charge row, which the caller has read in slot 2 of rbcharg.m; the key
// goes to the charge key store. false when a write failed (the caller
// aborts its transaction).
bool RBEraseCharge(const char* coverage_contract, const char* group, const char* charge);
