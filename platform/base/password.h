// The one-way form of a password as the tables store it: ten characters
// of a keyed digest (HMAC-SHA-256) of the password, never the password
// itself and never reversible. The key is the setting NLPWKEY (an
// environment variable), or the built-in key where it is unset, so that
// passwords stored before a site chose its own key still verify.
#pragma once
#include <cstddef>

constexpr size_t PWCRYP_LENGTH = 10;

// The stored form of password into out (PWCRYP_LENGTH + 1 bytes, NUL
// ended). A blank password gives a blank form (the user has none).
void pwcryp(const char* password, char* out);
// True when password gives the stored form stored (its first ten
// characters; a blank stored form matches only a blank password).
bool pwcryp_matches(const char* password, const char* stored);
