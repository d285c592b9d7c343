#include "platform/base/password.h"

#include <sodium.h>

#include <cstring>
#include <string>

extern const char* const PWCRYP_BUILT_IN_KEY = "_bhwascy";

namespace {

// 64 characters, so that each digest byte gives one of them evenly.
constexpr const char* ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789./";
// Marks the new form: never a character of the old one.
constexpr char NEW_FORM = '$';

// The cost of one Argon2id hash, fixed for good: a stored form is only
// found again with the same. These are libsodium's interactive limits.
constexpr unsigned long long HASH_OPS = 2;
constexpr size_t HASH_MEMORY = 64u * 1024u * 1024u;

bool blank(const char* s) {
    for (; s && *s; ++s)
        if (*s != ' ') return false;
    return true;
}

std::string user_id(const char* user) {
    std::string u(user ? user : "");
    while (!u.empty() && u.back() == ' ') u.pop_back();
    return u;
}

void form_from(const unsigned char* digest, size_t first, char* out) {
    for (size_t i = first; i < PWCRYP_LENGTH; ++i) out[i] = ALPHABET[digest[i] & 63];
}

}  // namespace

void pwcryp(const char* password, const char* user, const char* key, char* out) {
    const char* p = password ? password : "";
    std::memset(out, 0, PWCRYP_LENGTH + 1);
    if (blank(p) || sodium_init() < 0) {
        std::memset(out, ' ', PWCRYP_LENGTH);
        return;
    }
    // The salt: the site's key and the user, each ended by a NUL so that
    // no two pairs run together.
    const std::string salt_text = std::string("vestra password") + '\0' + (key ? key : "") + '\0' + user_id(user);
    unsigned char salt[crypto_pwhash_SALTBYTES];
    crypto_generichash(salt, sizeof salt, reinterpret_cast<const unsigned char*>(salt_text.data()), salt_text.size(),
                       nullptr, 0);
    unsigned char digest[crypto_pwhash_BYTES_MIN < PWCRYP_LENGTH ? PWCRYP_LENGTH : crypto_pwhash_BYTES_MIN] = {};
    if (crypto_pwhash(digest, sizeof digest, p, std::strlen(p), salt, HASH_OPS, HASH_MEMORY,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
        // Out of memory: a form no password gives, so that nothing passes.
        std::memset(out, '*', PWCRYP_LENGTH);
        return;
    }
    out[0] = NEW_FORM;
    form_from(digest, 1, out);
    sodium_memzero(digest, sizeof digest);
}

void pwcryp_old(const char* password, const char* key, char* out) {
    const char* p = password ? password : "";
    std::memset(out, 0, PWCRYP_LENGTH + 1);
    if (blank(p) || sodium_init() < 0) {
        std::memset(out, ' ', PWCRYP_LENGTH);
        return;
    }
    const std::string k(key ? key : "");
    unsigned char digest[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(k.data()), k.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(p), std::strlen(p));
    crypto_auth_hmacsha256_final(&state, digest);
    form_from(digest, 0, out);
    sodium_memzero(digest, sizeof digest);
    sodium_memzero(&state, sizeof state);
}

pwcryp_result pwcryp_check(const char* password, const char* user, const char* key, const char* stored) {
    char kept[PWCRYP_LENGTH + 1] = {};
    std::memcpy(kept, stored ? stored : "", stored ? strnlen(stored, PWCRYP_LENGTH) : 0);
    for (size_t i = std::strlen(kept); i < PWCRYP_LENGTH; ++i) kept[i] = ' ';
    if (blank(kept) || blank(password)) return pwcryp_result::wrong;
    const bool new_form = kept[0] == NEW_FORM;
    char given[PWCRYP_LENGTH + 1];
    if (new_form) pwcryp(password, user, key, given);
    else pwcryp_old(password, key, given);
    const bool same = sodium_memcmp(given, kept, PWCRYP_LENGTH) == 0;
    sodium_memzero(given, sizeof given);
    if (!same) return pwcryp_result::wrong;
    return new_form ? pwcryp_result::right : pwcryp_result::right_old_form;
}
