// Rules of the values of system keys, as their readers apply them.
#include "tools/system_key_rules.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/messages.h"

namespace {

bool ends_with(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A key read as a whole number within low and high.
struct number_key {
    const char* name;
    int low, high;
};
// The product code parts (the edition's configuration refuses a length out
// of range), cheque number digits, and the decimals of amounts and
// quantities (the programs format them with 0 to 9 decimals).
constexpr number_key number_keys[] = {
    {"VXFAMCODE", 1, 16}, {"VXSIZCODE", 1, 10}, {"VXCOLCODE", 1, 10}, {"CECHEQNUM", 1, 10},
    {"LOCALDEC", 0, 9},   {"STQTYDEC", 0, 9},   {"STVALDEC", 0, 9},   {"STWEIGHTDP", 0, 9},
    // The asset register's decimals, and its periods in a year (the first
    // depreciation period wraps by them).
    {"FAVALDEC", 0, 9},   {"FAPERIODS", 1, 99},
};
constexpr const char* code_part_keys[] = {"VXFAMCODE", "VXSIZCODE", "VXCOLCODE"};
constexpr int code_length_limit = 20;

// A key that takes one of a few words.
struct choice_key {
    const char* name;
    const char* choices[6];
};
constexpr choice_key choice_keys[] = {
    {"STLIFOFIFO", {"FIFO", "LIFO", ""}},
    {"STCOSTTYPE", {"STANDARD", "CURRENT", "EXPECTED"}},
    {"STINSPECT", {"NONE", "WARNING", "FORBIDDEN"}},
    {"STBINCTRL", {"NONE", "WARNING", "FULL", "WARNING CREATE", "FULL CREATE"}},
    {"STBATMAN", {"L", "E", "S", "B", ""}},
};

std::string choice_list(const choice_key& k) {
    std::string out;
    for (const char* c : k.choices) {
        if (!c) break;
        if (!out.empty()) out += ", ";
        out += *c ? c : "(empty)";
    }
    return out;
}

}  // namespace

std::string system_key_refusal(const std::string& name, const std::string& current, const std::string& value,
                               system_key_lookup lookup) {
    // The value column holds 31 characters; a control character would reach
    // the screens and prints that show the key.
    if (value.size() > 31) return fmsg("tool_key_text", name);
    for (unsigned char c : value)
        if (c < 0x20 || c > 0x7e) return fmsg("tool_key_text", name);

    // Readers compare with "YES": any other text, "yes" too, reads as no.
    if (ends_with(name, "_INSTAL") || current == "YES" || current == "NO") {
        if (value != "YES" && value != "NO") return fmsg("tool_key_yes_no", name);
        return {};
    }
    for (const number_key& k : number_keys) {
        if (name != k.name) continue;
        const int n = all_digits(value) && value.size() <= 3 ? std::atoi(value.c_str()) : -1;
        if (n < k.low || n > k.high) return fmsg("tool_key_range", name, k.low, k.high);
        bool part = false;
        for (const char* p : code_part_keys) part = part || name == p;
        if (!part) return {};
        int total = n;
        for (const char* p : code_part_keys) {
            std::string other;
            if (name != p && lookup(p, other)) total += std::atoi(other.c_str());
        }
        if (total > code_length_limit) return fmsg("tool_key_codes_long", total, code_length_limit);
        return {};
    }
    // The asset register's period "PP/YY" and its last asset number (ten
    // digits).
    if (name == "FAPERIOD") {
        const bool form = value.size() == 5 && all_digits(value.substr(0, 2)) && value[2] == '/' &&
                          all_digits(value.substr(3, 2)) && std::atoi(value.substr(0, 2).c_str()) >= 1;
        if (!form) return fmsg("tool_key_fa_period", name);
        return {};
    }
    if (name == "FALASTNO") {
        if (!all_digits(value) || value.size() != 10) return fmsg("tool_key_fa_number", name);
        return {};
    }
    // Periods and years of the ledgers (the period functions read "01" to
    // "12" and a two-digit year).
    if (ends_with(name, "PERIOD") && current.size() <= 2) {
        const int n = all_digits(value) && value.size() == 2 ? std::atoi(value.c_str()) : 0;
        if (n < 1 || n > 12) return fmsg("tool_key_period", name);
        return {};
    }
    if (ends_with(name, "YEAR") && all_digits(current) && current.size() == 2) {
        if (!all_digits(value) || value.size() != 2) return fmsg("tool_key_year", name);
        return {};
    }
    for (const choice_key& k : choice_keys)
        if (name == k.name) {
            for (const char* c : k.choices)
                if (c && value == c) return {};
            return fmsg("tool_key_choice", name, choice_list(k));
        }
    // The programs read their tables from the directory keys.
    if ((ends_with(name, "DD") || ends_with(name, "DIR")) && value.empty()) return fmsg("tool_key_directory", name);
    return {};
}
