// The SQL calls of the runtime: answered by the SQL back end (PostgreSQL)
// for its tables, and as the runtime's own indexed store answers them for
// the others.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_internal.h"
#include "platform/db/pg_store.h"
#include "platform/db/runtime.h"

namespace {

// A text of a program for one clause: refused when it could reach beyond
// its clause (a ';', a comment, dollar quoting, a quote or parenthesis left
// open, a ')' closing what it did not open). The server judges the rest.
bool sound_clause(std::string_view s) {
    // Counts the parentheses open outside quotes. In (a = ')') the quoted one is skipped, so depth
    // goes 1, 0 and the text passes. An empty text passes too, so a caller that needs one tests
    // for that itself.
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            // E'...' takes backslash escapes; the others only doubled quotes.
            const bool escapes = c == '\'' && i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') &&
                                 (i == 1 || !(std::isalnum(static_cast<unsigned char>(s[i - 2])) || s[i - 2] == '_'));
            size_t j = i + 1;
            for (;; ++j) {
                // Reached when the quote is never closed, also when a backslash was the last
                // character and j has stepped over the end.
                if (j >= s.size()) return false;
                if (escapes && s[j] == '\\') {
                    // Together with the loop's own step this passes the escaped character, so the
                    // middle quote of E'a\'b' does not end the text.
                    ++j;
                    continue;
                }
                if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c) {
                        // A doubled quote stands for one quote inside the text: in 'it''s' the
                        // scan goes on to the last quote.
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            // i now stands on the closing quote, and the outer loop goes on after it.
            i = j;
        } else if (c == ';' || c == '$' || (c == '-' && i + 1 < s.size() && s[i + 1] == '-') ||
                   (c == '/' && i + 1 < s.size() && s[i + 1] == '*')) {
            return false;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Tested at each step, not just at the end: in ") or (" the count would come back to
            // 0, but it falls to -1 first.
            if (--depth < 0) return false;
        }
    }
    return depth == 0;
}

// Records the text in the message. errcode is set after dbi_fail, so the caller gets MISSING
// whatever dbi_fail left there.
int refused(std::string_view text) {
    dbi_fail(fmsg("db_sql_refused", std::string(text)));
    return errcode = MISSING;
}

// Null counts as an empty text, and so does one of blanks only.
std::string trimmed(const char* text) {
    std::string s = text ? text : "";
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The handle when it is a table of the SQL back end; null with DBI_ERROR
// (not open, or the runtime's own store) otherwise.
dbi_handle_rec* sql_handle(int handle) {
    dbi_handle_rec* h = handle_get(handle);
    if (!h) return nullptr;
    if (!store_is_sql(h->ref.se)) {
        dbi_failm("db_not_sql");
        return nullptr;
    }
    return h;
}

// Drops the rows read ahead and the position, which belong to the old condition, so that the next
// read starts afresh under the new one.
void restart(dbi_handle_rec* h) {
    h->ahead.count = 0;
    h->ahead_next = 0;
    h->ahead_size = 0;
    h->state = pos_state::fresh;
    h->current = 0;
}

// Runs a set-wise change of the rows that meet condition: locks them first
// as the record calls would (LOCKED at once when another process holds
// one), applies the change in the open transaction or in one of its own,
// and keeps the locks until the transaction ends.
// Rows the last set-wise change of this process met.
long last_row_count = 0;

int change_rows(dbi_handle_rec* h, const std::string& condition,
                const std::function<int(const std::vector<int64_t>&)>& apply) {
    // Cleared first, so that a change that fails leaves 0 and not the count of an earlier one.
    last_row_count = 0;
    if (!h->writable) return dbi_failm("db_read_only", h->ref.abs);
    store_entry* se = h->ref.se;
    db_store* store = se->store.get();
    const int64_t table = h->table->id;
    if (txn_prepare_write(se) < 0) return errcode;
    pg_setwise guard(store, true);
    if (guard.begin() < 0) return errcode;
    std::vector<int64_t> ids;
    std::vector<int64_t> locked;
    // The row numbers are collected before anything changes; they are what gets locked and what
    // apply is given.
    int st = pg_rows_where(store, h->table, condition, ids);
    // Stops at the first refused row, as LOCKED is negative. If the second of three rows is
    // refused, locked holds one row, apply does not run, the guard ends with false and that one
    // row is released below.
    for (size_t i = 0; st >= 0 && i < ids.size(); ++i) {
        if (!se->locks.row_acquire(table, ids[i])) {
            dbi_fail(fmsg("db_sql_locked", h->ref.abs));
            st = LOCKED;
        } else {
            locked.push_back(ids[i]);
        }
    }
    if (st >= 0) st = apply(ids);
    ++se->changes;
    table_written(h);
    if (st >= 0) st = guard.end(true);
    else guard.end(false);
    txn_write_done();
    // Decided after guard.end, whose failure also makes st negative. Each lock taken above is then
    // either handed to the open transaction or given back, so none stays counted by accident.
    const bool pin = st >= 0 && txn_holds(se);
    for (int64_t id : locked) {
        if (pin) txn_pin(se, table, id);
        else se->locks.row_release(table, id);
    }
    if (st >= 0) last_row_count = static_cast<long>(ids.size());
    // A positive result of apply is turned into 0; the number of rows is told by DBRowCount.
    return errcode = st < 0 ? st : 0;
}

// Eight rotating buffers for the texts the calls hand back.
char* rotating_buffer() {
    // Static, so a text outlives the call that made it, until the eighth buffer handed out after
    // it reuses its place. DBTableNamefd and DBBuiltInFD share the eight.
    static char bufs[8][256];
    static int next = 0;
    char* b = bufs[next];
    next = (next + 1) % 8;
    // A call that fails thus returns an empty text and not an old one.
    b[0] = '\0';
    return b;
}

// The index is the statement number handed to the program; true means in use.
std::vector<bool> statements;

}  // namespace

// Takes the filter off; sql_base is set only while there is one. h->table must go back to the base
// before sql_view is reset, since the reset frees the table it pointed to. Rows read ahead came
// through the filter and are dropped, but unlike restart this keeps the position state.
void handle_clear_sql_filter(dbi_handle_rec* h) {
    if (!h->sql_base) return;
    h->table = h->sql_base;
    h->sql_base = nullptr;
    h->sql_view.reset();
    h->ahead.count = 0;
    h->ahead_next = 0;
}

int Ansisql() {
    // The question must not disturb the error a program may still want to look at, so errcode is
    // put back whatever the lookups do to it.
    const int saved = errcode;
    // With no company open yet, the one the environment names is opened first, so the answer can
    // be had before any table is opened.
    if (current_company_dir().empty() && env_set("VESTRA_COMPANY")) db_init();
    int st = 0;
    store_entry* se = current_company_dir().empty() ? nullptr : store_at(current_company_dir(), false, &st);
    errcode = saved;
    return store_is_sql(se) ? 1 : 0;
}

int DBIsTablefd(int handle) {
    const int saved = errcode;
    // Only the result counts here: what handle_get does to errcode is undone on the next line.
    dbi_handle_rec* h = handle_get(handle);
    errcode = saved;
    return h && store_is_sql(h->ref.se) ? 1 : 0;
}

const char* DBTableNamefd(int handle) {
    char* out = rotating_buffer();
    dbi_handle_rec* h = sql_handle(handle);
    if (!h) return out;
    std::snprintf(out, 256, "%s", pg_table_sqlname(h->ref.se->store.get(), h->table).c_str());
    errcode = 0;
    return out;
}

int DBFilter(int handle, const char* condition) {
    dbi_handle_rec* h = sql_handle(handle);
    if (!h) return errcode;
    const std::string text = trimmed(condition);
    if (text.empty()) {
        handle_clear_sql_filter(h);
        restart(h);
        return errcode = 0;
    }
    if (!sound_clause(text)) return refused(text);
    int st = 0;
    // A new filter starts from the unfiltered table and replaces the old one: after "a = 1", a
    // filter "b = 2" also lets through rows where a is 2.
    store_table* base = h->sql_base ? h->sql_base : h->table;
    std::unique_ptr<store_table> view = pg_table_filtered(h->ref.se->store.get(), base, text, &st);
    // h has not been touched yet, so after a failure the former filter still applies.
    if (!view) return errcode = st;
    h->sql_base = base;
    // The move frees the former view, which h->table may still point to, so the next line must
    // follow before h->table is used.
    h->sql_view = std::move(view);
    h->table = h->sql_view.get();
    restart(h);
    return errcode = 0;
}

int DBUpdate(int handle, int, const char* clauses, const char* condition) {
    dbi_handle_rec* h = sql_handle(handle);
    if (!h) return errcode;
    const std::string set = trimmed(clauses);
    const std::string where = trimmed(condition);
    // A change needs at least one clause, while an empty condition is let through.
    if (set.empty() || !sound_clause(set)) return refused(set);
    if (!sound_clause(where)) return refused(where);
    const std::vector<store_key> keys = h->table->layout.keys;
    db_store* store = h->ref.se->store.get();
    store_table* table = h->table;
    return change_rows(h, where, [&](const std::vector<int64_t>& ids) {
        // Called back with a row to build its keys anew; out must have room for one string for
        // each key of the table. The captured references hold because change_rows finishes before
        // DBUpdate returns.
        return pg_rows_update(store, table, set, where, ids, [&](const unsigned char* row, std::string* out) {
            for (size_t k = 0; k < keys.size(); ++k) row_key(keys[k], row, out[k]);
        });
    });
}

long DBRowCount() { return last_row_count; }

int DBDelete(int handle, const char* condition) {
    dbi_handle_rec* h = sql_handle(handle);
    if (!h) return errcode;
    const std::string where = trimmed(condition);
    if (!sound_clause(where)) return refused(where);
    db_store* store = h->ref.se->store.get();
    // While a filter is on, this is the filtered view and not the base table.
    store_table* table = h->table;
    return change_rows(h, where, [&](const std::vector<int64_t>& ids) {
        return pg_rows_delete(store, table, where, ids);
    });
}

int DBSumCol(int handle, const char* column, const char* condition, double* sum) {
    // Set before any check, so a failed call leaves 0; sum may be null.
    if (sum) *sum = 0;
    dbi_handle_rec* h = sql_handle(handle);
    if (!h) return errcode;
    const std::string where = trimmed(condition);
    if (!sound_clause(where)) return refused(where);
    db_store* store = h->ref.se->store.get();
    pg_setwise guard(store, false);
    if (guard.begin() < 0) return errcode;
    double total = 0;
    const int st = pg_rows_sum(store, h->table, column ? column : "", where, total);
    if (st < 0) {
        guard.end(false);
        return errcode = st;
    }
    // The total is handed over only once the guard has ended well.
    if (guard.end(true) < 0) return errcode;
    if (sum) *sum = total;
    return errcode = 0;
}

const char* DBBuiltInFD(int function, const char* column, int start, int length) {
    char* out = rotating_buffer();
    const std::string c = column ? std::string(rtrim(column)) : std::string();
    // A plain name of at most 63 characters also keeps the text built below well within the 256
    // bytes of the buffer.
    const bool plain = !c.empty() && c.size() < 64 &&
                       std::all_of(c.begin(), c.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; });
    // Function 7 is the only one answered, with positions that start at 1: (7, "code", 2, 3) gives
    // substr(code, 2, 3).
    if (function != 7 || !plain || start < 1 || length < 1) {
        dbi_fail(fmsg("db_sql_bad_function", function, c));
        return out;
    }
    std::snprintf(out, 256, "substr(%s, %d, %d)", c.c_str(), start, length);
    errcode = 0;
    return out;
}

int DBDateFromDMY(int day, int month, int year, db_sqldate* out) {
    if (out) *out = db_sqldate{};
    // A year below 100 is completed by fixyear before the date is checked; the message shows it as
    // it was given.
    const int y = year < 100 ? fixyear(year) : year;
    if (!out || daynum(y, month, day) < 1) {
        return dbi_fail(fmsg("db_sql_bad_date", std::to_string(day) + "/" + std::to_string(month) + "/" +
                                                    std::to_string(year)));
    }
    *out = db_sqldate{y, month, day};
    return errcode = 0;
}

int DBDateFromLong(long day, db_sqldate* out) {
    if (out) *out = db_sqldate{};
    int y = 0, m = 0, d = 0;
    // A null out fails like a bad day number, and *out keeps its empty value unless the day
    // converts.
    if (!out || day < 1 || !dayparts(day, y, m, d)) return dbi_fail(fmsg("db_sql_bad_date", day));
    *out = db_sqldate{y, m, d};
    return errcode = 0;
}

int DBDateToSQL(const db_sqldate* date, char* out, size_t outsize) {
    if (!out || outsize == 0) return errcode = DBI_ERROR;
    out[0] = '\0';
    // The upper limit keeps the year at four digits, as the format below expects.
    if (!date || date->year < 1800 || date->year > 9999 || daynum(date->year, date->month, date->day) < 1)
        return dbi_fail(fmsg("db_sql_bad_date", date ? std::to_string(date->day) + "/" + std::to_string(date->month) +
                                                           "/" + std::to_string(date->year)
                                                     : std::string()));
    // 5 March 2024 becomes DATE '2024-03-05', 17 characters, so outsize must be at least 18.
    const int n = std::snprintf(out, outsize, "DATE '%04d-%02d-%02d'", date->year, date->month, date->day);
    if (n < 0 || static_cast<size_t>(n) >= outsize) {
        // A literal cut short is emptied, so that no half of it can get into a statement.
        out[0] = '\0';
        return errcode = DBI_ERROR;
    }
    return errcode = 0;
}

int DBAllocStmt() {
    if (!Ansisql()) return dbi_failm("db_not_sql");
    auto free_slot = std::find(statements.begin(), statements.end(), false);
    // The lowest free number is used again; with none free the list grows. insert returns the
    // place of the new slot, as the old iterators may no longer hold.
    if (free_slot == statements.end()) free_slot = statements.insert(statements.end(), false);
    *free_slot = true;
    // Numbers start at 0, and on success errcode holds the number itself.
    return errcode = static_cast<int>(free_slot - statements.begin());
}

int DBFreeResults(int statement) {
    // The sign is tested before the cast to an unsigned index. A statement freed twice fails here,
    // as its slot is already false.
    if (statement < 0 || static_cast<size_t>(statement) >= statements.size() || !statements[static_cast<size_t>(statement)])
        return dbi_failm("db_sql_bad_statement", statement);
    // The slot is only marked free and the list never shrinks, so the numbers of other statements
    // stay valid.
    statements[static_cast<size_t>(statement)] = false;
    return errcode = 0;
}
