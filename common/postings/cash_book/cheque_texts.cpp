#include "common/postings/cash_book/cheque_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/form_fields.h"
#include "platform/base/strings.h"
#include "records/catalogue/system_keys.h"

namespace {

constexpr int TEXT_MAX = 240;
constexpr int LINES = 13;

std::string form_name;
std::string kept_lines[LINES + 1];
std::string pad_result, payee_result, words_result;

std::string key_text(const char* name) { return std::string(syskey_get(name, "10")); }
std::string fill_string() {
    // A fill string of blanks alone fills nothing visible; it is still a
    // fill, as the key holds it.
    std::string f = key_text("CHEQUEFILL");
    const size_t end = f.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : f.substr(0, end + 1);
}
std::string suffix() { return std::string(rtrim(key_text("CHEQPAYSUF"))); }

// The length of the field on the kept form; 0 when it is not there.
int field_length(const char* field) {
    field_info info;
    if (PFieldenq(form_name, field ? field : "", &info) != 1) return 0;
    return info.width;
}
bool filled(int length) { return length > 0 && length <= TEXT_MAX; }

std::string fill(int count) {
    const std::string f = fill_string();
    std::string out;
    if (f.empty()) return out;
    for (int i = 0; i < count && static_cast<int>(out.size()) < TEXT_MAX; ++i) out += f;
    if (out.size() > TEXT_MAX) out.resize(TEXT_MAX);
    return out;
}
int at_least_one(int n) { return std::max(n, 1); }

void right_trim_in_place(char* text) {
    if (text) s_rspace(text);
}

}  // namespace

const char* cheque_field_name(const char* form, int set) {
    if (set) form_name = form ? form : "";
    return form_name.c_str();
}

const char* cheque_field_pad_prefix(const char* text, const char* field) {
    const int n = field_length(field);
    if (!filled(n)) {
        pad_result = text ? text : "";
        return pad_result.c_str();
    }
    const std::string name(rtrim(text ? text : ""));
    const std::string suf = suffix();
    pad_result = name + suf + fill(at_least_one(n - static_cast<int>(name.size() + suf.size())));
    if (pad_result.size() > TEXT_MAX) pad_result.resize(TEXT_MAX);
    return pad_result.c_str();
}

const char* cheque_text_fill(char* text, const char* field, int line) {
    if (fill_string().empty()) return text;
    const int slot = line >= 1 && line <= LINES ? line : 1;
    const int n = field_length(field);
    if (filled(n) && line <= LINES) {
        right_trim_in_place(text);
        const std::string t = text ? text : "";
        kept_lines[slot] = t + fill(at_least_one(n - static_cast<int>(t.size())));
    } else {
        kept_lines[slot] = text ? text : "";
    }
    if (kept_lines[slot].size() > TEXT_MAX) kept_lines[slot].resize(TEXT_MAX);
    return kept_lines[slot].c_str();
}

const char* cheque_payee_text(char* text, const char* field) {
    const std::string f = fill_string();
    if (f.empty()) return text;
    const int n = field_length(field);
    if (!filled(n)) return text;
    right_trim_in_place(text);
    const std::string amount(trim(text ? text : ""));
    const int length = static_cast<int>(std::strlen(text ? text : "")) + 2;
    payee_result = fill(2) + amount + fill(at_least_one(n - length));
    if (payee_result.size() > TEXT_MAX) payee_result.resize(TEXT_MAX);
    return payee_result.c_str();
}

const char* cheque_words_line(const char* first, const char* amount, const char* field) {
    const int n = field_length(field);
    if (!filled(n)) {
        words_result.clear();
        return words_result.c_str();
    }
    std::string head(trim(first ? first : ""));
    head.erase(std::remove(head.begin(), head.end(), ' '), head.end());
    const std::string currency = key_text("CHEQCURRS");
    const std::string figures(trim(amount ? amount : ""));
    const std::string suf = suffix();
    const int used = static_cast<int>(head.size() + currency.size() + figures.size() + suf.size());
    words_result = head + currency + figures + suf + fill(at_least_one(n - used));
    if (words_result.size() > TEXT_MAX) words_result.resize(TEXT_MAX);
    return words_result.c_str();
}
