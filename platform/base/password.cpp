#include "platform/base/password.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>
#include <string>

#include "platform/base/env.h"

namespace {

// The key every installation had before NLPWKEY: kept as the default so
// that the passwords stored under it go on verifying.
constexpr const char* BUILT_IN_KEY = "_bhwascy";

// 64 characters, so that each digest byte gives one of them evenly.
constexpr const char* ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789./";

bool blank(const char* s, size_t n) {
    for (size_t i = 0; i < n && s[i]; ++i)
        if (s[i] != ' ') return false;
    return true;
}

}  // namespace

void pwcryp(const char* password, char* out) {
    const char* p = password ? password : "";
    std::memset(out, 0, PWCRYP_LENGTH + 1);
    if (blank(p, std::strlen(p))) {
        std::memset(out, ' ', PWCRYP_LENGTH);
        return;
    }
    std::string key = env_text("NLPWKEY");
    if (key.empty()) key = BUILT_IN_KEY;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(p),
         std::strlen(p), digest, &length);
    for (size_t i = 0; i < PWCRYP_LENGTH; ++i) out[i] = ALPHABET[digest[i] & 63];
    OPENSSL_cleanse(digest, sizeof digest);
}

bool pwcryp_matches(const char* password, const char* stored) {
    char given[PWCRYP_LENGTH + 1];
    pwcryp(password, given);
    char kept[PWCRYP_LENGTH + 1] = {};
    std::memcpy(kept, stored ? stored : "", stored ? strnlen(stored, PWCRYP_LENGTH) : 0);
    for (size_t i = std::strlen(kept); i < PWCRYP_LENGTH; ++i) kept[i] = ' ';
    // Every character is compared, so that the time taken tells nothing.
    unsigned char differ = 0;
    for (size_t i = 0; i < PWCRYP_LENGTH; ++i) differ |= static_cast<unsigned char>(given[i] ^ kept[i]);
    OPENSSL_cleanse(given, sizeof given);
    return differ == 0;
}
