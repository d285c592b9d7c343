// The user activity table of the nominal ledger (nluact.m): the users who
// may authorise held journals, the value each may authorise (-1 any), the
// date after which he may not, and the manager above him. A user who is
// his own manager ends a chain.
#pragma once

struct nljrn_x;

constexpr int NLUACT_FILE = 574;

// The name of the user's row, "" when he has none. The text lives in a
// static buffer that the next call overwrites.
const char* nluact_read(const char* user);
// -1 when the user may authorise a journal of value: a row with allow
// authorise 'y' (lower case only), a limit of -1 or not below value, and
// no expiry date before today. Else 0.
int nluact_check(const char* user, double value);
// -1 when the user has a row with allow 'y' and a limit other than 0.
int nluact_may_authorise(const char* user);
// The default authoriser of a journal of value raised by user: up the
// chain of managers from the user's own row, the first row with allow 'y'
// and a limit of -1 or above value (a limit equal to the value does not
// do here). Where nobody qualifies, the user of the row where the walk
// stopped: the top of the chain, a manager without a row, or the last row
// before the chain closed on itself. A user without a row is answered
// himself. The text lives in a static buffer.
const char* nluact_find_authoriser(const char* user, double value);
// -1 when user may authorise a journal naming authoriser and of value:
// the user's own right, expiry and limit, then the named authoriser
// himself, an authoriser without a row, or one of the managers above the
// authoriser. A chain that closes on itself or loses a row answers 0.
int nluact_authorise_ok(const char* user, const char* authoriser, double value);

// ---------------------------------------------------------------- passwords
//
// A user's password lies in his row (pwcryp's stored form); the key of the
// form is the company's system key NLPWKEY (the built-in key where it is
// missing). Passwords are never shown, logged or kept.

// What the user's row says of his password: -1 no row, 0 none (blank), 1
// a password is stored.
int nluact_password_kind(const char* user);
// True when another user whose row holds no password may be acted as
// without one: only where the company's system key NLPWBLANK is "YES", an
// administrator's choice. Otherwise such a user cannot be acted as.
bool nluact_blank_password_allowed();
// True when password is the user's (his row's stored form). A form of the
// old kind is rewritten in the new one then; a rewrite that fails is
// written to the run log, and the answer stays true.
bool nluact_password_right(const char* user, const char* password);

// The authoriser fields of a new held journal: the default authoriser of
// the source ledger (its first character 'S' SLDEFAUTH, 'P' PLDEFAUTH, 'C'
// CBDEFAUTH, 'F' FADEFAUTH, else NLDEFAUTH; a blank one NLDEFAUTH of the
// company), names from the user activity table, the current user as
// creator and today. Registered with nljrn_set_authoriser_fill.
void nljrn_authoriser_default(nljrn_x* extension, const char* source_ledger);
