// The values of report parameters: time and duration tests, the shown and
// stored forms of durations, dates, open upper bounds, limits and blank
// values; the quantity decimals of lines.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/report_prompts/param_internal.h"
#include "common/screens/report_prompts/report_prompts.h"
#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"

namespace qmx_detail {

// kept_ is filled before the body switches the section, so it holds the caller's one. Guards can
// therefore nest, as when value_test runs inside another section.
msg_section_scope::msg_section_scope() : kept_(msg_application()) { msg_set_application("rw", "rw_parameters"); }

msg_section_scope::~msg_section_scope() {
    // The section kept is "module/application", split at the first slash. Without a slash there is
    // nothing to go back to and the section is cleared.
    const size_t slash = kept_.find('/');
    if (slash == std::string::npos) msg_set_application("", "");
    else msg_set_application(kept_.substr(0, slash), kept_.substr(slash + 1));
}

namespace {

// One less than the largest 32-bit integer, which leaves token_value a value just above it to mark
// a number as too big.
constexpr long long LARGEST_DURATION = 2147483646;
// Four units, each with a number and a unit text.
constexpr int MAX_TOKENS = 8;

// The index u runs from days (0) to seconds (3) in all four tables below and in duration, so their
// rows must keep the same order. These are message keys: what the user types is matched with the
// texts of the current section.
const char* const unit_keys[4][3] = {
    {"day_char", "day_word", "days_word"},
    {"hour_char", "hour_word", "hours_word"},
    {"minute_char", "minute_word", "minutes_word"},
    {"second_char", "second_word", "seconds_word"},
};
// Fixed unit words, read only by qmx_duration_display, which replaces them with the one-letter
// message texts.
const char* const unit_literals[4][3] = {
    {"d", "day", "days"}, {"h", "hour", "hours"}, {"m", "minute", "minutes"}, {"s", "second", "seconds"}};
// Fixed letters, so the stored form does not change with the message texts.
const char stored_letters[4] = {'d', 'h', 'm', 's'};
const long long unit_seconds[4] = {86400, 3600, 60, 1};

bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The unit (0 days .. 3 seconds) a token names by the unit texts; -1.
int unit_of(const std::string& token) {
    // The texts come from the current message section, so callers must hold a msg_section_scope.
    // The match is exact, case included.
    for (int u = 0; u < 4; ++u)
        for (const char* key : unit_keys[u])
            if (token == fmsg(key)) return u;
    return -1;
}

// The one-character unit shown to the user.
std::string unit_char(int u) { return fmsg(unit_keys[u][0]).substr(0, 1); }

// A number token's value, capped above the largest duration so that a
// long run of digits cannot overflow.
long long token_value(const std::string& token) {
    // At most 12 digits are converted. Even 999999999999 days come to about 8.6e16 seconds, which
    // fits a long long, so duration_total cannot overflow. Longer runs count as 2147483647, which
    // duration_range refuses.
    if (token.size() > 12) return LARGEST_DURATION + 1;
    return std::atoll(token.c_str());
}

}  // namespace

std::string split_digits(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // Nothing is added at the end or beside an existing blank, so "1d 2h" becomes "1 d 2 h"
        // without double blanks.
        if (i + 1 >= text.size() || text[i + 1] == ' ' || text[i] == ' ') continue;
        // The cast matters: isdigit is undefined for the negative values that a plain char can
        // have.
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        const bool next_digit = std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0;
        if (digit != next_digit) out += ' ';
    }
    return out;
}

int tokenize(const std::string& text, std::vector<std::string>& tokens) {
    tokens.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        // The count tells that there were too many, but tokens keeps the first 8. Callers that
        // must refuse such a text have to test the count.
        if (tokens.size() == MAX_TOKENS) return MAX_TOKENS + 1;
        tokens.push_back(text.substr(start, i - start));
    }
    return static_cast<int>(tokens.size());
}

bool duration_parse(const std::vector<std::string>& tokens, duration& d) {
    d = duration{};
    // An odd count leaves a number or a unit without its partner. No tokens at all pass with
    // nothing given, so callers that want a duration must test for an empty text themselves.
    if (tokens.size() % 2 != 0) return false;
    for (size_t i = 0; i < tokens.size(); i += 2) {
        if (!all_digits(tokens[i])) return false;
        const int u = unit_of(tokens[i + 1]);
        // "1h 2 hours" is refused, as both texts name unit 1.
        if (u < 0 || d.given[u]) return false;
        d.given[u] = true;
        d.value[u] = token_value(tokens[i]);
    }
    return true;
}

long long duration_total(const duration& d) {
    long long total = 0;
    // "1d2h30m" gives 86400 + 7200 + 1800 = 95400.
    for (int u = 0; u < 4; ++u)
        if (d.given[u]) total += d.value[u] * unit_seconds[u];
    return total;
}

const char* duration_range(const duration& d) {
    // Tested first, whatever the units: 24855 days (2147472000 seconds) still fit, 24856 do not.
    if (duration_total(d) > LARGEST_DURATION) return "duration_too_big";
    const bool days = d.given[0], hours = d.given[1], mins = d.given[2], secs = d.given[3];
    // The largest unit given has no limit of its own, but the next smaller one must stay below one
    // of it. "36h" passes and "1d36h" fails; "1d90m" passes, since without hours the minutes may
    // go up to 1439.
    if (days) {
        if (hours) {
            if (d.value[1] >= 24) return "bad_days_and_hours";
        } else if (mins) {
            if (d.value[2] >= 1440) return "bad_days_and_mins";
        } else if (secs && d.value[3] >= 86400) {
            return "bad_days_and_secs";
        }
    }
    // Also reached when days are given, so "1d2h90m" passes the test of days and hours and fails
    // here.
    if (hours) {
        if (mins) {
            if (d.value[2] >= 60) return "bad_hours_and_mins";
        } else if (secs && d.value[3] >= 3600) {
            return "bad_hours_and_secs";
        }
    }
    if (mins && secs && d.value[3] >= 60) return "bad_mins_and_secs";
    return nullptr;
}

bool open_bound(char type, const char* default_value) {
    // Only the first 30 characters are looked at, and a shorter text is never an open bound, so a
    // plain default of 999 stays a number.
    if (!default_value || std::strlen(default_value) < 30) return false;
    char high = '9';
    if (type == 'S') high = HighChar();
    else if (type != 'F' && type != 'I' && type != 'M') return false;
    for (int i = 0; i < 30; ++i)
        if (default_value[i] != high) return false;
    return true;
}

}  // namespace qmx_detail

using namespace qmx_detail;

int qmx_check_time(const char* text) {
    const msg_section_scope section;
    const std::string t = text ? text : "";
    // The length is tested first, so t[2] and t[5] are read only where they exist.
    const bool shape = (t.size() == 5 || t.size() == 8) && t[2] == ':' && (t.size() == 5 || t[5] == ':');
    bool digits = shape;
    for (size_t i = 0; digits && i < t.size(); ++i)
        if (i != 2 && i != 5 && !std::isdigit(static_cast<unsigned char>(t[i]))) digits = false;
    if (!digits) {
        fpopmsg("invalid_time", t);
        return 0;
    }
    // All other places are known to be digits by now, so atoi reads exactly two of them. "23:59"
    // passes and "24:00" is refused.
    if (std::atoi(t.substr(0, 2).c_str()) > 23) {
        fpopmsg("invalid_hours", t);
        return 0;
    }
    if (std::atoi(t.substr(3, 2).c_str()) > 59) {
        fpopmsg("invalid_minutes", t);
        return 0;
    }
    if (t.size() == 8 && std::atoi(t.substr(6, 2).c_str()) > 59) {
        fpopmsg("invalid_seconds", t);
        return 0;
    }
    return -1;
}

int qmx_check_duration(const char* text) {
    const msg_section_scope section;
    std::vector<std::string> tokens;
    const int count = tokenize(split_digits(std::string(rtrim(text ? text : ""))), tokens);
    duration d;
    // Both count tests are needed: duration_parse accepts an empty list, and with more than 8
    // tokens the 8 that were kept might parse by themselves.
    if (count == 0 || count > 8 || !duration_parse(tokens, d)) {
        fpopmsg("invalid_duration", fmsg("day_char"), fmsg("hour_char"), fmsg("minute_char"), fmsg("second_char"));
        return 0;
    }
    if (const char* fault = duration_range(d)) {
        // text cannot be null here, since a null one gives no tokens and has returned above.
        fpopmsg(fault, std::string(rtrim(text)));
        return 0;
    }
    return -1;
}

long qmx_duration_seconds(const char* text) {
    const msg_section_scope section;
    std::vector<std::string> tokens;
    duration d;
    if (tokenize(split_digits(std::string(rtrim(text ? text : ""))), tokens) > 8 || !duration_parse(tokens, d))
        return 0;
    const long long total = duration_total(d);
    // No valid duration is larger than the limit, so the total also fits where long has 32 bits.
    return total > LARGEST_DURATION ? 0 : static_cast<long>(total);
}

void qmx_duration_normalise(const char* text, char* out, size_t size) {
    if (!out || size == 0) return;
    const msg_section_scope section;
    std::vector<std::string> tokens;
    tokenize(split_digits(std::string(rtrim(text ? text : ""))), tokens);
    long long value[4] = {};
    bool given[4] = {};
    // Starts at the second token, because a unit counts only with a number right before it. Other
    // tokens are passed over, and of a repeated unit the last wins: "1h 2h" gives "2h".
    for (size_t i = 1; i < tokens.size(); ++i) {
        const int u = unit_of(tokens[i]);
        if (u < 0 || !all_digits(tokens[i - 1])) continue;
        given[u] = true;
        value[u] = token_value(tokens[i - 1]);
    }
    std::string stored;
    // Written from days to seconds whatever the order typed, so "30 minutes 2 h" becomes "2h30m".
    // A unit given as 0 is kept.
    for (int u = 0; u < 4; ++u)
        if (given[u]) stored += std::to_string(value[u]) + stored_letters[u];
    field_set(out, size, stored);
}

void qmx_duration_display(const char* text, char* out, size_t size) {
    if (!out || size == 0) return;
    const msg_section_scope section;
    std::vector<std::string> tokens;
    const std::string source(rtrim(text ? text : ""));
    // Too many tokens to be a duration: the text is shown as it came, less its trailing blanks.
    if (tokenize(split_digits(source), tokens) > 8) {
        field_set(out, size, source);
        return;
    }
    std::vector<std::pair<std::string, bool>> parts;  // text, is a unit
    for (const auto& token : tokens) {
        int unit = -1;
        for (int u = 0; u < 4 && unit < 0; ++u)
            for (const char* literal : unit_literals[u])
                if (token == literal) unit = u;
        // A token that is no unit word is kept as it stands, and no blank follows it.
        parts.emplace_back(unit >= 0 ? unit_char(unit) : token, unit >= 0);
    }
    int last_unit = -1;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].second) last_unit = static_cast<int>(i);
    std::string shown;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string piece = parts[i].first;
        if (parts[i].second && static_cast<int>(i) != last_unit) piece += ' ';
        // Stops before a piece that would pass 80 characters, so no number or unit is cut in half.
        if (shown.size() + piece.size() > 80) break;
        shown += piece;
    }
    field_set(out, size, shown);
}

void qmx_date_normalise(char* date, size_t size) {
    if (!date || size == 0) return;
    const long day = valdat(trim(field_text(date, size)));
    field_set(date, size, day > 0 ? datconv4(day) : std::string());
}

void qmx_param_normalise(int count, qmx_param* params) {
    const msg_section_scope section;
    for (int i = 0; i < count && params; ++i) {
        qmx_param& p = params[i];
        const bool is_blank = trim(field_text(p.value)).empty();
        if (p.type == 'D') {
            qmx_date_normalise(p.value, sizeof p.value);
        } else if (p.type == 'E') {
            // 81 bytes, as in value, so the stored form is not cut on its way back.
            char stored[81];
            qmx_duration_normalise(p.value, stored, sizeof stored);
            field_set(p.value, stored);
        } else {
            // A blank stands for the open bound only if the default was one: 2147483646 for 'I',
            // 1e36 for 'F' and 'M', 80 high characters for 'S'. This must come before the blank
            // values below, which would make it 0 or blanks.
            if (is_blank && open_bound(p.type, p.default_value)) {
                if (p.type == 'I') std::snprintf(p.value, sizeof p.value, "%d", 2147483646);
                else if (p.type == 'F' || p.type == 'M') std::snprintf(p.value, sizeof p.value, "%f", 1e36);
                else if (p.type == 'S') field_set(p.value, std::string(80, HighChar()));
            }
            double number = 0;
            if (!trim(field_text(p.value)).empty() && numchk(trim(field_text(p.value)), -1, &number) == 0) {
                // Values beyond the limits are pulled back to them: 5e36 becomes 1e36, and for 'I'
                // 3000000000 becomes 2147483646. The sign is kept.
                if ((p.type == 'F' || p.type == 'M') && (number > 1e36 || number < -1e36))
                    std::snprintf(p.value, sizeof p.value, "%f", number > 0 ? 1e36 : -1e36);
                if (p.type == 'I' && (number > 2147483646.0 || number < -2147483646.0))
                    std::snprintf(p.value, sizeof p.value, "%d", number > 0 ? 2147483646 : -2147483646);
            }
        }
        // Tested anew, since the steps above may have filled a blank or blanked a date that names
        // no day. Such a date goes on to "1/1/1800".
        if (!trim(field_text(p.value)).empty()) continue;
        switch (p.type) {
            case 'C':
            case 'S':
                field_set(p.value, std::string(80, ' '));
                break;
            case 'D':
                field_set(p.value, "1/1/1800");
                break;
            case 'F':
            case 'M':
                std::snprintf(p.value, sizeof p.value, "%f", 0.0);
                break;
            case 'I':
                std::snprintf(p.value, sizeof p.value, "%d", 0);
                break;
            // Times, durations and free text have no blank value and stay empty.
            default:
                break;
        }
    }
}

int qty_decimals(const void* stock_row, int default_decimals, const char* line_type) {
    // The line type goes before the stock row: a service line has no decimals even when its stock
    // row names some.
    if (line_type && line_type[0] == 'S') return 0;
    if (stock_row) {
        const std::string own(trim(field_text(static_cast<const char*>(stock_row) + 496, 2)));
        // "0" is a setting of its own and gives no decimals; only a blank text falls through to
        // the default.
        if (!own.empty()) return std::atoi(own.c_str());
    }
    return default_decimals;
}

const char* qty_print_format(const void* stock_row, int default_decimals, const char* line_type) {
    static char format[16];
    // The doubled percent sign leaves a single one in the result: 3 decimals give "%20.3f".
    std::snprintf(format, sizeof format, "%%20.%df", qty_decimals(stock_row, default_decimals, line_type));
    return format;
}

const char* qty_field_format(const void* stock_row, int default_decimals, const char* line_type) {
    // Separate from the buffer of qty_print_format, so one format of each kind can be held at the
    // same time.
    static char format[16];
    std::snprintf(format, sizeof format, "N20.%d", qty_decimals(stock_row, default_decimals, line_type));
    return format;
}
