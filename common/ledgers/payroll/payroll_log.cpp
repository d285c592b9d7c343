/*
 * Writes the change log row by row through one table handle that stays open between calls.
 * py_log_begin finds the day's next sequence and builds the head, and py_log_line copies that head
 * and the entry's time into the rows it writes, which ties the lines of an entry together. The
 * line builders only make text and pass it to py_log_line, so an entry must be begun before they
 * are used.
 */
#include "common/ledgers/payroll/payroll_log.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/payroll/payroll_marks.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/services/record_services.h"
#include "tables/payroll.h"

namespace {

constexpr int HEAD = 40;
constexpr int TEXT_MAX = 106;
constexpr int SEQUENCE_MAX = 999999;
constexpr int OPEN_TRIES = 60;
constexpr double NEAR_ZERO = 1e-8;

struct log_state {
    // Negative while the table is not open; py_log_line then refuses to write.
    int handle = -1;
    bool yymmdd = false;  // the log's date stamps are yymmdd, not day numbers
    char time[9] = {};
    // Kept until the next entry is begun, so further lines fall under the latest head.
    char head[HEAD + 8] = {};
};
log_state state;

std::string stamp_today() {
    char stamp[16];
    if (state.yymmdd) {
        int y = 0, m = 0, d = 0;
        dayparts(today(), y, m, d);
        std::snprintf(stamp, sizeof stamp, "%02d%02d%02d", y % 100, m, d);
    } else {
        std::snprintf(stamp, sizeof stamp, "%06ld", today() % 1000000);
    }
    return stamp;
}

std::string amount_text(double value, int decimals) {
    char format[16], out[64];
    std::snprintf(format, sizeof format, "%%12.%df", decimals < 0 || decimals > 9 ? 2 : decimals);
    std::snprintf(out, sizeof out, format, value);
    return out;
}

std::string cut(const std::string& text, size_t n) { return text.size() > n ? text.substr(0, n) : text; }

// The value of element i of a table of count texts of width bytes.
std::string element(const char* values, int i, int width) {
    return std::string(rtrim(field_text(values + static_cast<size_t>(i) * width, width)));
}

// The first line of a from/to pair and its continuation lines: the two
// texts make the columns, with blanks in their place after the first.
void change_columns(const std::string& label, const std::string* old_values, const std::string* new_values,
                    int count, int width) {
    // The texts stand apart from the values they name.
    const std::string from = cut(fmsg("log_change_from", label), 81) + " ";
    const std::string to = " " + cut(fmsg("log_change_to"), 81) + " ";
    for (int i = 0; i < count; ++i) {
        // A later pair that is blank on both sides is passed over. The first is printed even then,
        // because it carries the two texts; the lines after it have blanks of the same length
        // there, which keeps the values in columns.
        if (i > 0 && old_values[i].empty() && new_values[i].empty()) continue;
        char line[512];
        std::snprintf(line, sizeof line, "%*s%-*s%*s%-*s", static_cast<int>(from.size()), i == 0 ? from.c_str() : "",
                      width, old_values[i].c_str(), static_cast<int>(to.size()), i == 0 ? to.c_str() : "", width,
                      new_values[i].c_str());
        py_log_line(line);
    }
}

}  // namespace

bool py_log_open() {
    if (state.handle >= 0) return true;
    // The set-up is run only when no directory is known, because it also blanks the current
    // payroll.
    if (py_directory().empty() && !py_payroll_setup()) return false;
    const std::string path = py_directory() + "pylog.m";
    // A clerk paces the tries; a run without one gives up after about a minute.
    row_lock_policy policy;
    policy.bound = OPEN_TRIES + 1;
    policy.popup = "log_locked";
    policy.give_up = [] {};
    wait_for_row_lock(
        [&] {
            // A held table comes back as FLOCKED. It is passed on as LOCKED, the status of a held
            // row, so that the wait tries again; any other result ends the wait and is judged by
            // the handle below.
            state.handle = dbi_open(path.c_str(), 1, 0, 1);
            return state.handle == FLOCKED ? static_cast<int>(LOCKED) : 0;
        },
        policy);
    if (state.handle < 0) {
        errcode = state.handle;
        state.handle = -1;
        return false;
    }
    // Kept open across calls: a close by the runtime (every handle, when a
    // company is opened anew) leaves it unset, to be opened again.
    HandleResetOnClose(&state.handle, nullptr);
    // The empty key places the read ahead of the first row, which NEXT then fetches. A stamp that
    // starts with 9 marks a yymmdd log; an empty log takes day numbers.
    char key[64] = {};
    pylog_row first{};
    dbi_read(state.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    const bool any = dbi_read(state.handle, DBI_NEXT, key, 1, 0, &first, sizeof first) >= 0;
    state.yymmdd = any && first.stamp[0] == '9';
    return true;
}

int py_log_begin(const char* code1, const char* code2, const char* reference, const char* text) {
    // The failed open may have left errcode at zero or above, and the caller must still get a
    // negative status.
    if (state.handle < 0 && !py_log_open()) return errcode < 0 ? errcode : DBI_ERROR;
    gettime();
    std::snprintf(state.time, sizeof state.time, "%s", systime);
    const std::string stamp = stamp_today();
    dbi_scroll(state.handle, 1);
    char key[64];
    // The search goes back from the highest sequence the day can have. If it finds 000041 under
    // today's stamp, the new entry is 000042; if it finds another day's row or none, the sequence
    // stays 0.
    std::snprintf(key, sizeof key, "%-6.6s999999", stamp.c_str());
    pylog_row last{};
    // The day's last entry: the one at the highest sequence itself, else
    // the one before where it would stand.
    int sequence = 0;
    const bool at_highest = dbi_read(state.handle, DBI_EQUAL, key, 2, 0, &last, sizeof last) >= 0;
    if ((at_highest || dbi_read(state.handle, DBI_PREVIOUS, key, 2, 0, &last, sizeof last) >= 0) &&
        field_text(last.stamp, 6) == stamp)
        sequence = std::atoi(std::string(field_text(last.sequence, 6)).c_str()) + 1;
    dbi_scroll(state.handle, 0);
    // A last entry of 999999 leads to 1000000, which the six digits cannot hold.
    if (sequence > SEQUENCE_MAX) {
        fpopmsg("numbers_exhausted", "pylog.m " + stamp);
        return errcode = DBI_ERROR;
    }
    // The parts fill 2 + 2 + 24 + 6 + 6 = 40 characters. Their order and widths must match the
    // start of pylog_row, since py_log_line copies them over the row as one block.
    std::snprintf(state.head, sizeof state.head, "%-2.2s%-2.2s%-24.24s%-6.6s%06d", code1 ? code1 : "",
                  code2 ? code2 : "", reference ? reference : "", stamp.c_str(), sequence % (SEQUENCE_MAX + 1));
    return py_log_line(text);
}

int py_log_line(const char* text) {
    if (state.handle < 0) return errcode = DBI_ERROR;
    pylog_row row{};
    std::memcpy(&row, state.head, HEAD);
    field_set(row.entry_time, state.time);
    field_set(row.user_name, sizeof row.user_name, cut(ch_getuser(), 11));
    field_set(row.text, sizeof row.text, cut(text ? text : "", TEXT_MAX));
    const int status = dbi_write(state.handle, &row, sizeof row, 0);
    dbi_unlock(state.handle, 0);
    // Set after the unlock, so that errcode tells how the write went.
    return errcode = status;
}

// The log table stays open across calls from py_log_open to here.
void py_log_close() {
    if (state.handle >= 0) dbi_close(state.handle, 0);
    state.handle = -1;
}

const char* py_log_head() { return state.head; }

void py_log_new_texts(const char* label, const char* values, int count, int width) {
    const std::string l = label ? label : "";
    // The first value is written even when blank, so the table needs at least one element. Later
    // lines have blanks as long as the label, and blank values are left out.
    py_log_line(fmsg("log_new", l, element(values, 0, width)).c_str());
    for (int i = 1; i < count; ++i) {
        const std::string v = element(values, i, width);
        if (v.empty()) continue;
        py_log_line((std::string(l.size(), ' ') + fmsg("log_new", "", v)).c_str());
    }
}

void py_log_new_amount(const char* label, double value, int decimals) {
    py_log_line(fmsg("log_new", label ? label : "", amount_text(value, decimals)).c_str());
}

void py_log_new_amounts(const char* label, const double* values, int decimals, int count) {
    const std::string l = label ? label : "";
    for (int i = 0; i < count; ++i) {
        // The first amount is logged even when it is zero. After it a zero ends the list: 5, 0, 7
        // logs only the 5.
        if (i > 0 && std::fabs(values[i]) < NEAR_ZERO) break;
        const std::string v = amount_text(values[i], decimals);
        py_log_line(i == 0 ? fmsg("log_new", l, v).c_str() : (std::string(l.size(), ' ') + fmsg("log_new", "", v)).c_str());
    }
}

void py_log_change_texts(const char* label, const char* old_values, const char* new_values, int count, int width) {
    // The tables are compared as whole blocks. One changed element is enough to have the unchanged
    // pairs written as well.
    if (count <= 0 || std::memcmp(old_values, new_values, static_cast<size_t>(count) * width) == 0) return;
    std::vector<std::string> olds, news;
    for (int i = 0; i < count; ++i) {
        olds.push_back(element(old_values, i, width));
        news.push_back(element(new_values, i, width));
    }
    change_columns(label ? label : "", olds.data(), news.data(), count, width);
}

void py_log_change_amount(const char* label, double old_value, double new_value, int decimals) {
    if (std::fabs(old_value - new_value) <= NEAR_ZERO) return;
    py_log_line(
        fmsg("log_change", label ? label : "", amount_text(old_value, decimals), amount_text(new_value, decimals)).c_str());
}

void py_log_change_amounts(const char* label, const double* old_values, const double* new_values, int decimals,
                           int count) {
    if (count <= 0 || std::memcmp(old_values, new_values, static_cast<size_t>(count) * sizeof(double)) == 0) return;
    std::vector<std::string> olds, news;
    for (int i = 0; i < count; ++i) {
        // Ends at the first position where both amounts are zero. A change from 100, 0 to 100, 25
        // gives two lines, the first with 100 on both sides.
        if (std::fabs(old_values[i]) < NEAR_ZERO && std::fabs(new_values[i]) < NEAR_ZERO) break;
        olds.push_back(amount_text(old_values[i], decimals));
        news.push_back(amount_text(new_values[i], decimals));
    }
    if (olds.empty()) return;
    // 12 is the width that amount_text pads to.
    change_columns(label ? label : "", olds.data(), news.data(), static_cast<int>(olds.size()), 12);
}

void py_log_range(const char* label_key, const char* from, const char* to) {
    const std::string f(rtrim(from ? from : ""));
    const std::string t(rtrim(to ? to : ""));
    // A to made only of tildes stands for the upper end. Blank to "~~" is logged as the whole
    // range, but "A" to "~~" is logged with both ends.
    const bool highest = !t.empty() && t.find_first_not_of('~') == std::string::npos;
    if (!f.empty() || (!t.empty() && !highest))
        py_log_line(fmsg("log_range", fmsg(label_key), f, t).c_str());
    else
        py_log_line(fmsg("log_range_all", fmsg(label_key)).c_str());
}

void py_log_group(const char* label_key, const char* group) {
    const std::string g(rtrim(group ? group : ""));
    py_log_line(g.empty() ? fmsg("log_group_all", fmsg(label_key)).c_str() : fmsg("log_group", fmsg(label_key), g).c_str());
}
