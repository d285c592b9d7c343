/*
 * Reads a short tolerance text into an upper and a lower term, turns the terms into limits around
 * a base, and finds which text applies to a product. The syntax check, the limits and the value
 * check go through one parser, and a refusal is kept in file-level state that the error functions
 * read afterwards. The text in force is looked for in the product's extension, then in its
 * group's, then in a system key, and is copied into a static buffer. Database reads report through
 * errcode, which is tested straight after the read.
 */
#include "common/purchasing/tolerances/tolerances.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/stock/stock_record/stock_record.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/system_keys.h"
#include "tables/purchase_users.h"
#include "tables/stock_groups.h"

namespace {

constexpr int STKPG_FILE = 447;
constexpr int STKPGTX_FILE = 531;
constexpr int STOCKXPG_FILE = 480;
// The user test passes 26 as a literal, so the two have to change together.
constexpr int POUSER_FILE = 26;
constexpr int POUSERT_FILE = 625;
constexpr int STOCK_SLOT = 2;

// failed sets both variables together, but tol_error_text with a code changes the key alone. A
// text that parses resets neither.
int last_error = TOLERR_NONE;
const char* last_key = "tolerr_no_error";

// One parsed term: value -1 when there is none; kind '%' or ' '.
struct tol_term {
    // -1 can stand for "no term" because the parser stores magnitudes. 0 is therefore a real term:
    // "0 -2" has an upper term of 0, while "-2" has none.
    double value = -1;
    char kind = ' ';
};

struct tol_terms {
    tol_term upper, lower;
};

const char* error_key(int code) {
    switch (code) {
    case TOLERR_TOO_MANY_PERCENT: return "tolerr_too_many_%s";
    case TOLERR_TOO_MANY_LIMITS: return "tolerr_too_many_lims";
    case TOLERR_LOWER_EXCEEDS: return "tolerr_lower_exceeds";
    case TOLERR_LOWER_TOO_LOW: return "tolerr_lower_too_low";
    case TOLERR_UPPER_LOWER: return "tolerr_upper_lower";
    case TOLERR_TOO_MANY_UP: return "tolerr_too_many_up";
    case TOLERR_TOO_MANY_LOW: return "tolerr_too_many_low";
    case TOLERR_ILLEGAL_CHAR: return "tolerr_illegal_char";
    case TOLERR_TOO_LONG: return "tolerr_too_long";
    default: return "tolerr_unknown_error";
    }
}

// Remembers the failure and answers 0.
int failed(int code) {
    last_error = code;
    last_key = error_key(code);
    return 0;
}

// Parses the text into its terms: 1 when it parses, else 0 with the error
// remembered. A text longer than TOL_TEXT_LEN is refused whole.
int tol_parse(const char* text, tol_terms& out) {
    out = tol_terms{};
    // A null text counts as an empty one: no words, both terms absent, and it parses.
    const std::string_view all(text ? text : "");
    if (all.size() > TOL_TEXT_LEN) return failed(TOLERR_TOO_LONG);
    std::vector<std::string> words;
    size_t at = 0;
    while (at < all.size()) {
        while (at < all.size() && all[at] == ' ') ++at;
        const size_t from = at;
        while (at < all.size() && all[at] != ' ') ++at;
        if (at > from) words.emplace_back(all.substr(from, at - from));
    }
    // The count is tested before the characters, so "1 2 3" is refused for its number of terms.
    if (words.size() > 2) return failed(TOLERR_TOO_MANY_LIMITS);
    bool have_upper = false, have_lower = false;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string term = words[i];
        size_t pos = 0;
        if (term[0] == '+' || term[0] == '-') ++pos;
        char kind = ' ';
        if (pos < term.size() && term[pos] == '%') {
            kind = '%';
            // The '%' becomes a leading zero so that the rest reads as a number: "-%2.5" turns
            // into "-02.5", magnitude 2.5. A '%' still found by the loop below is a second one or
            // stands after a digit, as in "10%".
            term[pos] = '0';
        }
        for (size_t k = pos; k < term.size(); ++k) {
            const char c = term[k];
            if (c == '%') return failed(TOLERR_TOO_MANY_PERCENT);
            if ((c < '0' || c > '9') && c != '.') return failed(TOLERR_ILLEGAL_CHAR);
        }
        // atof would stop at the second point and take "1.2.3" for 1.2, so the points are counted
        // first.
        if (std::count(term.begin() + static_cast<long>(pos), term.end(), '.') > 1)
            return failed(TOLERR_ILLEGAL_CHAR);
        const double magnitude = std::atof(term.c_str() + pos);
        const double value = term[0] == '-' ? -magnitude : magnitude;
        // The sign picks the side, whatever the order: "-5 +10" gives lower 5 and upper 10. Zero
        // has no side of its own and goes by position, first upper and second lower, so "-5 0" is
        // refused as having two lower terms.
        if (value > 0 || (value == 0 && i == 0)) {
            if (have_upper) return failed(TOLERR_TOO_MANY_UP);
            have_upper = true;
            out.upper = {value, kind};
        } else if (value < 0 || (value == 0 && i == 1)) {
            if (have_lower) return failed(TOLERR_TOO_MANY_LOW);
            have_lower = true;
            out.lower = {-value, kind};
            // Only a percentage is capped here. An amount larger than the base can't be known
            // without the base, and tol_limits cuts it off at 0.
            if (kind == '%' && out.lower.value > 100) return failed(TOLERR_LOWER_EXCEEDS);
        } else {
            return failed(TOLERR_UPPER_LOWER);
        }
    }
    return 1;
}

// Whether a fixed-width text holds anything but blanks.
bool filled(const char* field, size_t width) { return !trim(field_text(field, width)).empty(); }

// The result text of one kind, in its own static buffer.
const char* keep(char (&buffer)[TOL_TEXT_LEN + 1], std::string_view text) {
    std::snprintf(buffer, sizeof buffer, "%.*s", static_cast<int>(text.size()), text.data());
    return buffer;
}

// The text that applies: the product's own, the group's, the default key.
// which 0 for receipt, 1 for call-off.
const char* applicable(int which, int mode, stock_row* stock, const stock_x* ext, const char* line_record) {
    // One buffer for each kind, so a receipt text and a call-off text can be held at the same
    // time. A second call for the same kind overwrites the first text.
    static char texts[2][TOL_TEXT_LEN + 1];
    char(&out)[TOL_TEXT_LEN + 1] = texts[which];
    // Declared outside the block because ext may point to it until the text has been copied out.
    stock_x own{};
    if (mode == 0 && !ext && stock) {
        char key[STOCK_KEY_LENGTH + 1];
        // The key is copied out first, since the read fills the same stock record it comes from.
        std::memcpy(key, stock, STOCK_KEY_LENGTH);
        key[STOCK_KEY_LENGTH] = '\0';
        FXMarkColumns(STOCK_FILE, STOCKXPG_FILE);
        FileReadx(STOCK_FILE, STOCK_SLOT, -1, 'D', 1, key, 0, stock, &own, 0, sizeof *stock, sizeof own);
        // When the read fails ext stays null and the search goes on with the group.
        if (errcode >= 0) ext = &own;
    }
    if (ext) {
        const char* text = which == 0 ? ext->delivery_qty_tol : ext->call_off_qty_tol;
        if (filled(text, 31)) return keep(out, rtrim(field_text(text, 31)));
    }
    const char letter = syskey_get(which == 0 ? "POTOLGROUP" : "POCOTGROUP", "00")[0];
    std::string group;
    if (letter == 'A' || letter == 'B' || letter == 'C') {
        // With letter 'B' k is 1, which picks pgroup_b or the line record's code at 104 + 12 =
        // 116.
        const int k = letter - 'A';
        if (mode == 0 && stock) {
            const char* codes[] = {stock->pgroup_a, stock->pgroup_b, stock->pgroup_c};
            group = std::string(rtrim(field_text(codes[k], 11)));
        } else if (mode != 0 && line_record) {
            group = std::string(rtrim(field_text(line_record + 104 + 12 * k, 11)));
        }
    }
    if (!group.empty()) {
        stkpg_row row{};
        stkpg_x x{};
        char key[sizeof row.code];
        std::snprintf(key, sizeof key, "%s", group.c_str());
        FXMarkColumns(STKPG_FILE, STKPGTX_FILE);
        FileReadx(STKPG_FILE, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x);
        // An unknown group, or one whose text is blank, falls through to the system key.
        if (errcode >= 0) {
            const char* text = which == 0 ? x.delivery_qty_tol : x.call_off_qty_tol;
            if (filled(text, 31)) return keep(out, rtrim(field_text(text, 31)));
        }
    }
    return keep(out, rtrim(field_text(syskey_get(which == 0 ? "PORECTOLQ" : "POCALLTOLQ", "00"), 30)));
}

}  // namespace

int tol_check_syntax(const char* text) {
    tol_terms terms;
    return tol_parse(text, terms);
}

int tol_last_error() { return last_error; }

const char* tol_error_text(int code) {
    if (code != 0) {
        last_key = error_key(code);
        return nullptr;
    }
    // Static because the caller gets a pointer into it, good until the next call with code 0.
    static std::string text;
    text = fmsg(last_key);
    return text.c_str();
}

int tol_limits(const char* text, double base, double* upper, double* lower) {
    tol_terms t;
    if (!tol_parse(text, t)) return 0;
    // A missing upper term allows nothing above base, while a missing lower term allows everything
    // down to 0. "+%5 -%10" around 200 gives 210 and 180.
    if (t.upper.value < 0)
        *upper = base;
    else
        *upper = t.upper.kind == '%' ? base + base * t.upper.value / 100 : base + t.upper.value;
    if (t.lower.value < 0) {
        *lower = 0;
    } else {
        *lower = t.lower.kind == '%' ? base - base * t.lower.value / 100 : base - t.lower.value;
        if (*lower < 0) *lower = 0;
    }
    return 1;
}

int tol_check_value(const char* text, double base, double value, int decimals) {
    double upper = base, lower = base;
    // "-1" is caught before parsing, where it would mean one unit less is allowed. Both limits
    // then stay at base.
    if (trim(text ? text : "") != "-1" && !tol_limits(text, base, &upper, &lower)) return 0;
    // The difference is rounded, not the value: 55.004 against an upper limit of 55 rounds to 0 at
    // two decimals and passes, 55.01 does not.
    if (pellround(value - lower, decimals) < 0) return -1;
    if (pellround(value - upper, decimals) > 0) return 1;
    return 0;
}

const char* tol_receipt_text(int mode, stock_row* stock, const stock_x* ext, const char* line_record) {
    return applicable(0, mode, stock, ext, line_record);
}

const char* tol_calloff_text(int mode, stock_row* stock, const stock_x* ext, const char* line_record) {
    return applicable(1, mode, stock, ext, line_record);
}

void tol_user_groups(tol_record& out) {
    pouser_row row{};
    pouser_x x{};
    char key[sizeof row.user_id];
    std::snprintf(key, sizeof key, "%s", ch_getuser().c_str());
    FXMarkColumns(POUSER_FILE, POUSERT_FILE);
    FileReadx(POUSER_FILE, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x);
    if (errcode < 0) return;
    // The lengths are those of the target fields, so the extension's fields must be at least as
    // wide.
    std::memcpy(out.delivery_qty, x.rdelqtytol, sizeof out.delivery_qty);
    std::memcpy(out.invoice_price, x.rinvprtol, sizeof out.invoice_price);
    std::memcpy(out.invoice_qty, x.rinvqtytol, sizeof out.invoice_qty);
    std::memcpy(out.invoice_value, x.rinvvaltol, sizeof out.invoice_value);
    std::memcpy(out.invoice_total, x.rinvtotvaltol, sizeof out.invoice_total);
    std::memcpy(out.call_off, x.rconcalltol, sizeof out.call_off);
}
