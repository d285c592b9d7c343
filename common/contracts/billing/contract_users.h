// The authorised users of a contract (rbcontu.m): the customers who may
// order under it, each with a bill-to of its own, and their live sections
// (rbconts.m): the coverage of one user by one coverage group of the
// contract with its dates, bill-to, price category, discount and analysis.
#pragma once

#include "common/contracts/billing/maint_context.h"

// Field numbers of the live-section screen.
enum rb_section_field : int {
    RB_LS_COVERAGE_START = 1,
    RB_LS_PRICE_CATEGORY,
    RB_LS_BILL_TO,
    RB_LS_COVERAGE_END,
    RB_LS_DISCOUNT,
    RB_LS_ANALYSIS1,
    RB_LS_ANALYSIS2,
    RB_LS_ANALYSIS3,
    RB_LS_ESTIMATES,
    RB_LS_GL_RULE,
};

// Asks for one user code and runs the user screen for it; gotkey 4 after a
// user was entered (the caller shows the tree and asks again), 1 on F1 or
// a stop.
void RBEnterUserKey(rb_maint_context* context);
// The screen of the context's user; form "" opens "enter_user".
void RBEnterUser(const char* form, rb_maint_context* context);
// Shows the user on form (when named), asks for confirmation and deletes
// it unless covered equipment or actual charges hang on it: 1 when
// deleted.
int RBDeleteUser(const char* form, rb_maint_context* context);
// Erases the user's live sections, the user row and their payment
// details, without checks; false when an erase failed (the caller aborts
// its transaction).
bool RBEraseUser(const char* contract, const char* user);
// The payment details of a user row (delete_old: its old ones first).
void RBUserPaymentDetails(rb_maint_context* context, const char* user_row, int delete_old);
// 1 when the customer may bill the contract's user: on file, the clerk
// allowed to use it (with DA0555, "not_auth_cust"), in the currency.
// A blank currency takes any customer.
int RBCheckBillTo(const char* customer, const char* currency);

// The live-section screen of the context's user and coverage group; form
// "" opens "enter_live_section".
void RBEnterLiveSection(const char* form, rb_maint_context* context);
// The checks of a live section row with its discount text: -1 valid, else
// the field to go back to.
int RBValidateLiveSection(int is_new, rb_maint_context* context, char* section_row, const char* discount_text,
                          const char* user_currency, int start_fixed);
// The section's dates against the contract and what was charged: -1
// valid, else the field.
int RBCheckLiveSectionDates(int is_new, rb_maint_context* context, const char* section_row);
// Asks for confirmation and deletes the context's live section unless
// covered equipment, actual charges or usage hang on it: 1 when deleted.
int RBDeleteLiveSection(rb_maint_context* context);
// The payment details of a live section row (delete_old: its old ones
// first).
void RBSectionPaymentDetails(rb_maint_context* context, const char* section_row, int delete_old);
