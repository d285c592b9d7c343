// The stored form of passwords. A password is kept in a field of ten
// characters (the user activity table's), never the password itself and
// never reversible. The form stored now is '$' and nine characters of
// Argon2id (libsodium's password hash), slow to compute by design and
// salted by the site's key and the user, so that each guess costs a tenth
// of a second and the form of one user tells nothing of another's. The
// form stored before ("old form": ten characters of HMAC-SHA-256 of the
// password under the key) still verifies, so that the caller can rewrite
// it in the new form at the user's next good password.
#pragma once
#include <cstddef>

constexpr size_t PWCRYP_LENGTH = 10;

// The key of every installation before a site chose its own: the default
// of the company's setting, so that passwords stored under it verify.
extern const char* const PWCRYP_BUILT_IN_KEY;

// The stored form of user's password under key into out (PWCRYP_LENGTH + 1
// bytes, NUL ended). A blank password gives a blank form (the user has
// none). The user is taken without its trailing blanks.
void pwcryp(const char* password, const char* user, const char* key, char* out);
// The old stored form of password under key (blank for a blank password).
void pwcryp_old(const char* password, const char* key, char* out);

enum class pwcryp_result { wrong, right, right_old_form };
// Whether password gives the stored form stored (its first ten
// characters) of user under key: right for the new form, right_old_form
// for the old one (to be stored anew). A blank stored form, or a blank
// password, is wrong: whether a user without a password may pass is the
// caller's choice, never this check's. Every character is compared
// whatever the first difference, so that the time taken tells nothing.
pwcryp_result pwcryp_check(const char* password, const char* user, const char* key, const char* stored);
