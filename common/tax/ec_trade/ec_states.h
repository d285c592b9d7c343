// Member states and VAT registrations: which state and country codes are
// valid, which states belong to the EC, the company's own VAT registration
// number in a state, and the VAT number check of a state.
//
// With project DA0370 the member-state file ecvreg.m is the authority;
// without it only ECSTATE, NONECSTATE and the "VATREG<state>" keys are
// used, and every code other than NONECSTATE counts as an EC state.
#pragma once

// ecvreg.m by key 1 with the state "%-2.2s". Missing: false ("invalid_state"
// with messages). Marked 'N'/'n' while must_be_ec is set: false
// ("not_ecstate" with messages). Otherwise true.
bool ec_state_check(const char* state, bool messages, bool must_be_ec);
// ecvreg.m by key 2; missing: false ("invalid_country" with messages).
bool ec_country_check(const char* code, bool messages);
// The F2 look-ups of a state field (key 1) and of a country field (key 2)
// over ecvreg.m; F9 on a row puts its code into field (4 bytes) and
// answers true. A negative handle opens the catalogue's table.
bool ec_state_browse(char* field, int ecvreg_handle);
bool ec_country_browse(char* field, int ecvreg_handle);
// The company's own VAT registration number in state (up to 30
// characters, empty when none). The last state asked and its answer are
// kept while the company stays open, so that asking again reads nothing.
const char* ec_our_vat_regno(const char* state);
// True when the company can trade under its own VAT registration in state
// (blank: ECSTATE). A failing state check sets *field to field_number_state
// (the caller's own-VAT-state field); no own number: "no_reg_no".
bool ec_vat_state_registered(const char* state, int* field);
// The VAT number check of a state: the routine "VALIDVAT<state>" of the
// check table; none: "no_function", invalid. A failing routine shows
// "<routine>_failed" when that message has a text.
bool ec_vat_number_check(const char* state, const char* number);
// The check routines and their helpers.
bool ec_vat_number_check_it(const char* number);
bool ec_vat_number_accept(const char* number);
int ec_vat_check_find(const char* name);
// Sum over the digits of twice each digit, less 9 when the double exceeds 9.
int ec_digit_sum(const char* digits, int count);

// Whether a state counts as outside the EC: for the statistics and own
// state fields (by country code), and for the party and header screens
// (by state with EC membership). Blank states are inside.
bool ec_outside_by_country(const char* state);
bool ec_outside_by_state(const char* state);
