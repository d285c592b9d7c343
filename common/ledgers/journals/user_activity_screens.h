// The screens of the user activity table: the browses of its users (all,
// those allowed, those who may authorise a value), the system's user
// master, the authoriser prompt of a held journal and the login of the
// user who authorises.
#pragma once

// Browses nluact.m from user (9 bytes); allowed_only keeps the users with
// allow 'y' and a limit other than 0. The key that ended it; after 9 the
// chosen user is in user.
int nluact_browse(char* user, int allowed_only);
// Browses the system's user master: the ending key, the user after 9.
int user_browse(char* user);
// Asks which list to browse and runs it: the ending key of the browse.
int nluact_user_pick(char* user);
// Browses the users who may authorise a journal of value (copied into a
// work table "ub<n>.t" of WORKDD): the ending key, the user after 9; 0
// with "no_workfile" when the work table cannot be made.
int nluact_authoriser_browse(char* user, double value);
// The authoriser prompt of a journal of value raised by raiser, offering
// his default authoriser: the chosen authoriser after F9, default_user
// after F1. The text lives in a static buffer.
const char* nluact_authoriser_prompt(const char* default_user, const char* raiser, double value);
// The user who authorises: the current user at once when accept_current
// is set and he has a row; otherwise the user typed on the form "login",
// with his password asked when he is not the current user and has one
// (three wrong ones given "passwd_wrong", the fourth "too_many_retries").
// "" when nobody was identified. The text lives in a static buffer.
const char* nluact_login(int accept_current);
