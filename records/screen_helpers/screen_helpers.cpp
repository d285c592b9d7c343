/*
 * Formats short texts for screens, keeps the table of accepted keys and holds the end screen of a
 * run. The text functions return static buffers, so a caller frees nothing but must copy what it
 * wants to keep. keys_allow_only and keys_allow_more only mark the table; the runtime learns of it
 * when keys_apply runs. poplist_keys and run_end_read pass their own lists to allowkey and lift
 * them afterwards, so a table applied earlier has to be applied again after them.
 */
#include "records/screen_helpers/screen_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"

namespace {

// next() steps on before it hands out a slot, so the first call gets slot 1, the 20th slot 0 and
// the 21st slot 1 again. Each function has its own static ring, so calls of one do not use up the
// results of another.
template <size_t Slots, size_t Width>
struct ring {
    char slot[Slots][Width] = {};
    size_t at = 0;
    char* next() {
        at = (at + 1) % Slots;
        slot[at][0] = '\0';
        return slot[at];
    }
};

constexpr int kKeyCount = 41;
bool allowed[kKeyCount] = {};

void allow(std::initializer_list<int> keys) {
    for (int k : keys)
        if (k >= 0 && k < kKeyCount) allowed[k] = true;
}

}  // namespace

const char* char_text(char c) {
    static ring<20, 2> r;
    char* s = r.next();
    s[0] = c;
    s[1] = '\0';
    return s;
}

const char* int_format(int n, int width) {
    static ring<20, 21> r;
    char* s = r.next();
    // A negative width acts as printf's '-' flag and aligns n to the left.
    std::snprintf(s, 21, "%*d", width > 20 ? 20 : width, n);
    return s;
}

const char* real_format(double x, int width, int decimals) {
    static ring<20, 21> r;
    char* s = r.next();
    // The buffer size cuts a longer number after 20 characters. Negative decimals count as not
    // given, which printf takes as 6.
    std::snprintf(s, 21, "%*.*f", width > 20 ? 20 : width, decimals > 9 ? 9 : decimals, x);
    return s;
}

const char* fnkey_prompt(std::initializer_list<std::string_view> keys) {
    static ring<20, 100> r;
    char* line = r.next();
    std::string text;
    for (std::string_view k : keys) {
        if (k.empty()) continue;
        std::string key(k);
        const int n = std::atoi(key.c_str());
        // Comparing with the number written back lets only the plain forms through: "9" becomes
        // "f9", while "09" and "9x" stay message keys although atoi reads 9 from both.
        if (n >= 1 && n <= 10 && key == std::to_string(n)) key = "f" + key;
        const std::string t = fmsg(key);
        if (t.empty()) continue;
        // Tests the joined text, not the position in the list, so skipped keys at the front leave
        // no leading separator.
        if (!text.empty()) text += fmsg("separator") + " ";
        text += t;
    }
    std::snprintf(line, 100, "%s", text.c_str());
    return line;
}

void keys_allow_only(std::initializer_list<int> keys) {
    for (bool& a : allowed) a = false;
    allow(keys);
}

void keys_allow_more(std::initializer_list<int> keys) { allow(keys); }

void keys_apply() {
    std::vector<int> list;
    // With the closing 0 the list has at most 32 entries; when more keys are allowed, the highest
    // numbers are left out.
    for (int k = 0; k < kKeyCount && list.size() < 31; ++k)
        if (allowed[k]) list.push_back(k);
    list.push_back(0);
    allowkey(list.data());
}

int poplist_keys(const std::vector<std::string>& lines, std::initializer_list<int> keys) {
    std::vector<int> list(keys);
    list.push_back(0);
    allowkey(list.data());
    const int k = poplist(lines);
    allowkey({0});
    return k;
}

const char* strip_hyphens(const char* code) {
    static char out[256];
    size_t n = 0;
    // A null code gives "". Only kept characters count towards the limit of 255.
    for (const char* p = code; p && *p && n + 1 < sizeof out; ++p)
        if (*p != '-') out[n++] = *p;
    out[n] = '\0';
    return out;
}

int split_at_char(const char* text, char* first, char* second, char c) {
    const char* cut = std::strchr(text, c);
    if (!cut) {
        std::strcpy(first, text);
        second[0] = '\0';
        return 0;
    }
    std::memcpy(first, text, static_cast<size_t>(cut - text));
    first[cut - text] = '\0';
    // strrchr finds something here, because strchr has already found c in the same text.
    std::strcpy(second, std::strrchr(text, c) + 1);
    return 0;
}

void run_end_read(std::string_view keys) {
    if (_testing) return;
    fkeys(keys);
    allowkey({1, 9, 0});
    getkey();
    allowkey({0});
    fkeys("");
}

void run_end_report(std::string_view form, std::string_view field, std::string_view said,
                    std::initializer_list<std::string_view> cleared, std::string_view keys) {
    for (std::string_view counting : cleared) putfield(form, counting, "");
    // Written after the clearing, so the text stays even when field is also among the cleared
    // ones. The flush comes before the read so that the clerk sees the screen while it waits.
    putfield(form, field, said);
    flushscr();
    run_end_read(keys);
}
