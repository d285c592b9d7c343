/*
 * Keeps the set-up of the open company's payroll and the row of one current payroll, and governs
 * who may use a payroll through the in_use count in its row. py_payroll_setup finds the directory
 * and the decimals and blanks the current payroll; py_payroll_lock and py_payroll_read run it
 * before they fill that row again. A lock holds the row only while it writes the new count, so it
 * is the count that lasts until py_payroll_unlock. The employee routines at the end use the same
 * directory or a handle of the caller.
 */
#include "common/ledgers/payroll/payroll_marks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/waiting_read.h"
#include "records/services/record_services.h"

using namespace py_layout;

namespace {

constexpr int GLOBAL_FILE = 764;
constexpr int CATEGORY_AT = 474;
// A name has 21 characters in a space of 22, so category 3 starts at 474 + 2 * 22 = 518.
constexpr int CATEGORY_STRIDE = 22;
constexpr int CATEGORY_WIDTH = 21;
constexpr int KEY_MAX = 64;

struct setup_state {
    // Table names are joined straight on to it, so it must end in its separator.
    std::string directory;
    char amount[16] = "%.2f";
    char quantity[16] = "%.2f";
    char unit_rate[16] = "%.2f";
    char hourly_rate[16] = "%.2f";
    pyglobal_row global{};
};
setup_state setup;
// The payroll last read or locked; a blank code means there is none. Many routines here overwrite
// it, so a caller who needs its values later must copy them.
pypayrol_row current{};

// The set-up and the current payroll are the open company's: a company
// opened anew takes its own directory, global record and categories, and
// gives back none of the other company's payrolls.
[[maybe_unused]] const bool setup_forgotten_on_open = (db_on_company_open("payroll set-up", [] {
                                                           // Runs whenever a company is opened; the
                                                           // registration itself happens once, when the
                                                           // program's static objects are built.
                                                           setup = setup_state{};
                                                           current = pypayrol_row{};
                                                       }),
                                                       true);

// A table of the payroll directory, opened by path for the routine that
// asks and closed at its end.
class py_table {
public:
    // Mode 1 serves the routines that lock and rewrite rows; those that only read pass 0. The
    // directory must be known by now, as the path is made here.
    explicit py_table(const char* name, int mode = 1) {
        const std::string path = setup.directory + name;
        table_.reset(dbi_open(path.c_str(), mode, 0, mode != 0));
    }
    // The caller sees the status of its own last call, not of the close.
    ~py_table() {
        // Declared ahead of the close, so it is destroyed after it and puts errcode back last.
        const errcode_kept kept;
        table_.reset();
    }
    py_table(const py_table&) = delete;
    py_table& operator=(const py_table&) = delete;
    int get() const { return table_.get(); }
    bool ok() const { return table_.ok(); }

private:
    dbi_handle table_;
};

int decimals_of(const char* field) {
    const std::string text(trim(field_text(field, 2)));
    const int d = std::atoi(text.c_str());
    // A blank field gives 0 decimals; a number of more than one digit, such as "12", gives 2.
    return d < 0 || d > 9 ? 2 : d;
}

void format_of(char* out, const char* field) { std::snprintf(out, 16, "%%.%df", decimals_of(field)); }

std::string code_of(const pypayrol_row& row) { return std::string(rtrim(field_text(row.payroll))); }

int in_use_of(const pypayrol_row& row) { return std::atoi(std::string(trim(field_text(row.in_use))).c_str()); }

void in_use_put(pypayrol_row& row, int count) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", count);
    field_set(row.in_use, text);
}

// Reads the payroll of code with lock into row; the status.
int read_payroll(int handle, const char* code, pypayrol_row& row, int lock) {
    char key[KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%.2s", code ? code : "");
    return errcode = dbi_read(handle, DBI_EQUAL, key, 1, lock, &row, sizeof row);
}

// The payroll of code read with lock, waited for as a held row is: the
// pop-up "update_locked" paces the tries of a clerk, a run without one
// waits about a minute. The status.
int read_payroll_waiting(int handle, const char* code, pypayrol_row& row) {
    row_lock_policy policy;
    policy.popup = "update_locked";
    policy.popup_text = code;
    policy.give_up = [code] { runlog_write(fmsg("record_stayed_locked", code)); };
    return wait_for_row_lock([&] { return read_payroll(handle, code, row, 1); }, policy);
}

bool rewrite_count(int handle, pypayrol_row& row, int count) {
    in_use_put(row, count);
    const int status = dbi_rewrt(handle, &row, sizeof row, 0);
    // The row, which the caller has read with lock, is let go whether or not the rewrite worked.
    // errcode is set afterwards, so that it shows the rewrite.
    dbi_unlock(handle, 0);
    errcode = status;
    if (status < 0) {
        fpopmsg("payroll_not_updated", code_of(row), status);
        return false;
    }
    return true;
}

bool shared_lock(const char* code) { return py_payroll_lock(code, MODE_SHARED); }

// The codes of a list (4 bytes each, up to ten, until a blank), or of
// every payroll with employees.
std::vector<std::string> payroll_codes(const char* list) {
    std::vector<std::string> codes;
    if (list) {
        // The first blank ends the list, so codes after a gap are not seen.
        for (int i = 0; i < LIST_MAX; ++i) {
            const std::string code(rtrim(field_text(list + i * 4, 4)));
            if (code.empty()) break;
            codes.push_back(code);
        }
        return codes;
    }
    if (!py_payroll_setup()) return codes;
    py_table payrolls("pypayrol.m", 0);
    if (!payrolls.ok()) return codes;
    pypayrol_row row{};
    char key[KEY_MAX] = {};
    for (int s = dbi_read(payrolls.get(), DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
         s = dbi_read(payrolls.get(), DBI_NEXT, key, 1, 0, &row, sizeof row))
        codes.push_back(code_of(row));
    // Payrolls without employees are dropped only here; a list that was given is taken as it
    // stands.
    std::vector<std::string> with_employees;
    for (const std::string& c : codes)
        if (py_payroll_has_employees(c.c_str())) with_employees.push_back(c);
    return with_employees;
}

}  // namespace

bool py_payroll_setup() {
    char path[512];
    buildpath(path, "PYFILESDD", "");
    // Set before the global record is opened, since py_table builds its path from it. It stays set
    // when that record is not found, so a known directory does not prove that the decimals were
    // read.
    setup.directory = path;
    // This also blanks the row behind py_current_payroll. A code handed to a routine that runs the
    // set-up must therefore not point into that row.
    current = pypayrol_row{};
    py_table global("pyglobal.m", 0);
    char key[KEY_MAX] = "PAYROLL";
    char x[GLOBAL_X] = {};
    FXMarkColumns(GLOBAL_FILE, -1);
    if (!global.ok() ||
        !FileReadx(GLOBAL_FILE, -1, global.get(), 'D', 1, key, 0, &setup.global, x, 0, sizeof setup.global, 0)) {
        fpopmsg("global_not_found");
        return false;
    }
    format_of(setup.amount, setup.global.amount_dec);
    format_of(setup.quantity, setup.global.quantity_dec);
    format_of(setup.unit_rate, setup.global.unit_rate_dec);
    format_of(setup.hourly_rate, setup.global.hourly_rate_dec);
    return true;
}

const std::string& py_directory() { return setup.directory; }
const char* py_amount_format() { return setup.amount; }
const char* py_quantity_format() { return setup.quantity; }
const char* py_unit_rate_format() { return setup.unit_rate; }
const char* py_hourly_rate_format() { return setup.hourly_rate; }

std::string py_category(int n) {
    if (n < 1 || n > CATEGORIES) return "";
    const char* row = reinterpret_cast<const char*>(&setup.global);
    return std::string(rtrim(field_text(row + CATEGORY_AT + (n - 1) * CATEGORY_STRIDE, CATEGORY_WIDTH)));
}

std::string py_current_code() { return code_of(current); }
int py_current_in_use() { return in_use_of(current); }
const pypayrol_row& py_current_payroll() { return current; }

// Takes a payroll for shared or exclusive use. A row held by another program is refused at once,
// not waited for. Call py_payroll_unlock only after true: a payroll refused because of its count
// is still the current one, and unlocking it would lower a count that belongs to others.
bool py_payroll_lock(const char* code, int mode) {
    if (!py_payroll_setup()) return false;
    py_table payrolls("pypayrol.m");
    if (!payrolls.ok()) {
        fpopmsg("payroll_not_found", code);
        return false;
    }
    const int status = read_payroll(payrolls.get(), code, current, 1);
    if (status == MISSING || (status < 0 && status != LOCKED)) {
        current = pypayrol_row{};
        fpopmsg("payroll_not_found", code);
        return false;
    }
    // A held row was not read, so its count is unknown; the 0 is only a filler, and both modes
    // test LOCKED for themselves.
    const int count = status == LOCKED ? 0 : in_use_of(current);
    if (mode == MODE_EXCLUSIVE) {
        if (status == LOCKED || count >= 1) {
            if (status != LOCKED) dbi_unlock(payrolls.get(), 0);
            fpopmsg("no_exclusive_access", code);
            return false;
        }
        return rewrite_count(payrolls.get(), current, IN_USE_EXCLUSIVE);
    }
    if (status == LOCKED || count >= IN_USE_EXCLUSIVE) {
        if (status != LOCKED) dbi_unlock(payrolls.get(), 0);
        fpopmsg("no_access", code);
        return false;
    }
    // Shared users are counted: a third one turns 2 into 3, and exclusive use is refused until the
    // count is back at 0.
    return rewrite_count(payrolls.get(), current, count + 1);
}

// Exclusive mode marks payroll after payroll and stops at the first that is held or in use. Any
// other mode writes 0 into the rows, which clears shared and exclusive marks alike, whoever set
// them.
bool py_payroll_lock_all(int mode) {
    if (!py_payroll_setup()) return false;
    py_table payrolls("pypayrol.m");
    if (!payrolls.ok()) return false;
    char key[KEY_MAX] = {};
    pypayrol_row row{};
    for (int s = dbi_read(payrolls.get(), DBI_FIRST, key, 1, 1, &row, sizeof row);;
         s = dbi_read(payrolls.get(), DBI_NEXT, key, 1, 1, &row, sizeof row)) {
        if (s == ENDFILE) break;
        if (mode == MODE_EXCLUSIVE && (s == LOCKED || (s >= 0 && in_use_of(row) >= 1))) {
            if (s >= 0) dbi_unlock(payrolls.get(), 0);
            // A held row is not read: its code is the key the read stopped at.
            fpopmsg("cant_lock_payroll", s == LOCKED ? std::string(rtrim(field_text(key, 2))) : code_of(row));
            return false;
        }
        // A held row ends the run here in the other modes, without a message.
        if (s < 0) return false;
        if (!rewrite_count(payrolls.get(), row, mode == MODE_EXCLUSIVE ? IN_USE_EXCLUSIVE : 0)) return false;
    }
    return true;
}

bool py_payroll_unlock() {
    // Copied because the read below overwrites the current row. The set-up is not run here, as it
    // would blank the very payroll to be given back.
    const std::string code = code_of(current);
    if (code.empty()) return false;
    py_table payrolls("pypayrol.m");
    // Unlike the lock, this waits for a held row: a count that is not lowered would leave the
    // payroll in use.
    if (!payrolls.ok() || read_payroll_waiting(payrolls.get(), code.c_str(), current) < 0) {
        fpopmsg("unable_to_end", code);
        return false;
    }
    const int count = in_use_of(current);
    // An exclusive mark or a count below 1 becomes 0; otherwise one user is taken off, so 3
    // becomes 2.
    return rewrite_count(payrolls.get(), current, count > IN_USE_EXCLUSIVE - 1 || count < 1 ? 0 : count - 1);
}

bool py_payroll_lock_year_end(const pypayrol_row& row) {
    // Copied first because row may be the current payroll, which py_payroll_lock blanks before it
    // uses the code.
    const std::string code = code_of(row);
    const bool year_end = row.year_end == 'Y' && field_text(row.current_period, 2) == "01";
    if (!year_end) {
        fpopmsg("payroll_not_year_end", code);
        return false;
    }
    return py_payroll_lock(code.c_str(), MODE_EXCLUSIVE);
}

// Takes all the payrolls or none: at the first refusal those already taken are given back, the
// last one first. A check supplied by the caller must therefore take a lock that py_payroll_unlock
// can undo.
bool py_payrolls_lock(const char* list, py_payroll_check check) {
    if (!check) check = shared_lock;
    const std::vector<std::string> codes = payroll_codes(list);
    std::vector<std::string> done;
    for (const std::string& code : codes) {
        if (!check(code.c_str())) {
            // py_payroll_unlock works on the current payroll, so each one is read first to make it
            // current.
            for (auto it = done.rbegin(); it != done.rend(); ++it)
                if (py_payroll_read(it->c_str())) py_payroll_unlock();
            return false;
        }
        done.push_back(code);
    }
    if (done.empty()) {
        fpopmsg("at_least_one_payroll");
        return false;
    }
    return true;
}

void py_payrolls_unlock(const char* list) {
    // The codes are gathered before the loop starts, since each step replaces the current payroll.
    for (const std::string& code : payroll_codes(list))
        if (py_payroll_read(code.c_str())) py_payroll_unlock();
}

bool py_payroll_read(const char* code) {
    if (!py_payroll_setup()) return false;
    py_table payrolls("pypayrol.m", 0);
    // Read without a lock, so in_use is only what it was at this moment. After a failure no
    // payroll is current.
    if (!payrolls.ok() || read_payroll(payrolls.get(), code, current, 0) < 0) {
        current = pypayrol_row{};
        fpopmsg("payroll_not_found", code);
        return false;
    }
    return true;
}

bool py_payroll_field_update(const char* field, const char* value) {
    const std::string code = code_of(current);
    py_table payrolls("pypayrol.m");
    // The rewrite stores the whole row, so it is read afresh under lock; an older copy would undo
    // what other programs have changed since.
    if (!payrolls.ok() || read_payroll_waiting(payrolls.get(), code.c_str(), current) < 0) {
        fpopmsg("payroll_not_found", code);
        return false;
    }
    struct column {
        const char* name;
        char* at;
        size_t width;
    };
    // The pointers lead into the current row, so setting a column changes what is rewritten. Only
    // these names and year_end are accepted, and the payroll code is not among them.
    const column columns[] = {
        {"description", current.description, sizeof current.description},
        {"in_use", current.in_use, sizeof current.in_use},
        {"frequency", current.frequency, sizeof current.frequency},
        {"periods", current.periods, sizeof current.periods},
        {"current_period", current.current_period, sizeof current.current_period},
        {"log_year", current.log_year, sizeof current.log_year},
    };
    for (const column& c : columns)
        if (std::strcmp(c.name, field) == 0) {
            field_set(c.at, c.width, value ? value : "");
            const int status = dbi_rewrt(payrolls.get(), &current, sizeof current, 0);
            dbi_unlock(payrolls.get(), 0);
            errcode = status;
            if (status < 0) fpopmsg("payroll_not_updated", code, status);
            return status >= 0;
        }
    if (std::strcmp(field, "year_end") == 0) {
        // A single character, so it is set apart from the columns above; a null or empty value
        // makes it blank.
        current.year_end = value && *value ? value[0] : ' ';
        const int status = dbi_rewrt(payrolls.get(), &current, sizeof current, 0);
        dbi_unlock(payrolls.get(), 0);
        errcode = status;
        if (status < 0) fpopmsg("payroll_not_updated", code, status);
        return status >= 0;
    }
    // The row was locked before the name was looked up, so an unknown name must let it go too.
    dbi_unlock(payrolls.get(), 0);
    fpopmsg("payroll_no_field", field);
    return false;
}

bool py_payroll_has_employees(const char* code) {
    py_table employees("pyperson.m", 0);
    if (!employees.ok()) return false;
    char key[KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-2.2s", code ? code : "");
    const int kept = errcode;
    // Places the read at the start of the payroll's employees. NEXT then gives the first of them
    // or a row of another payroll, which the comparison of the two code characters rejects.
    dbi_read(employees.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    pyperson_row row{};
    char found[KEY_MAX] = {};
    const bool any = dbi_read(employees.get(), DBI_NEXT, found, 1, 0, &row, sizeof row) >= 0 &&
                     std::memcmp(row.payroll, key, 2) == 0;
    // Puts the status back, so that asking this question leaves the caller's errcode alone.
    errcode = kept;
    return any;
}

// Statuses 'S', 'N' and 'L' always pass; s1 to s4 add others, with a blank for each one not used.
// Given 'C' and 'P', one employee at '0' makes the answer false. A payroll without employees gives
// true.
bool py_payroll_statuses_only(const char* code, char s1, char s2, char s3, char s4) {
    py_table employees("pyperson.m", 0);
    if (!employees.ok()) return true;
    char key[KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-2.2s", code ? code : "");
    dbi_read(employees.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    pyperson_row row{};
    char found[KEY_MAX] = {};
    while (dbi_read(employees.get(), DBI_NEXT, found, 1, 0, &row, sizeof row) >= 0 &&
           std::memcmp(row.payroll, key, 2) == 0) {
        const char s = row.status;
        const bool allowed = s == 'S' || s == 'N' || s == 'L' || (s1 != ' ' && s == s1) ||
                             (s2 != ' ' && s == s2) || (s3 != ' ' && s == s3) || (s4 != ' ' && s == s4);
        if (!allowed) return false;
    }
    return true;
}

// Ends the caller's transaction and begins a new one with the employee locked again. What was
// written so far is committed, so it belongs only where that work can stand by itself. With a
// negative handle only the transaction is renewed. A held employee is refused at once.
bool py_employee_relock(int handle, const char* employee_key, bool skip) {
    if (skip) return true;
    if (handle >= 0) dbi_unlock(handle, 0);
    // A failed commit counts only while a transaction is still open.
    if (dbi_commitx() < 0 && dbi_intrans()) return false;
    dbi_beginx();
    if (handle < 0) return true;
    char key[KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-12.12s", employee_key ? employee_key : "");
    pyperson_row row{};
    const int status = dbi_read(handle, DBI_EQUAL, key, 1, 1, &row, sizeof row);
    errcode = status;
    if (status == LOCKED) {
        fpopmsg("employee_locked", std::string(rtrim(key)));
        return false;
    }
    if (status < 0) {
        fpopmsg("employee_not_on_file", std::string(rtrim(key)));
        return false;
    }
    return true;
}

// Reads a row of 296 bytes with lock into row, which must have that much room. Unless create is
// -1, a missing row also gives true, and the caller has to look for MISSING in errcode. With -1 a
// missing row is written first and then read back with lock.
bool py_employee_row_access(int handle, const char* employee_key, const char* code, char kind, int create,
                            int employee_handle, void* row) {
    constexpr int ROW = 296;
    char key[KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-12.12s%-2.2s", employee_key ? employee_key : "", code ? code : "");
    int status = dbi_read(handle, DBI_EQUAL, key, 1, 1, row, ROW);
    errcode = status;
    if (status == LOCKED) {
        fpopmsg(kind == 'S' ? "no_access_standard" : "no_access_period", std::string(rtrim(key)));
        return false;
    }
    if (status >= 0 || create != -1) return status >= 0 || status == MISSING;
    if (status != MISSING) return false;
    char fresh[ROW] = {};
    // The new row holds its key, 12 characters of employee and 2 of code, and zero bytes after it.
    std::memcpy(fresh, key, 14);
    if (dbi_write(handle, fresh, ROW, 0) < 0) return false;
    if (employee_handle >= 0) {
        dbi_unlock(handle, 0);
        // The relock commits the new row and releases the employee for a moment, so it can fail if
        // another program takes the employee in between.
        if (!py_employee_relock(employee_handle, employee_key, false)) return false;
    }
    status = dbi_read(handle, DBI_EQUAL, key, 1, 1, row, ROW);
    errcode = status;
    return status >= 0;
}

bool py_standard_exists(const char* code, const char* payroll, const char* employee) {
    if (!code || rtrim(code).empty()) return false;
    // Run only when no directory is known, since the set-up would blank the current payroll.
    if (setup.directory.empty() && !py_payroll_setup()) return false;
    py_table standards("pystand.m", 0);
    if (!standards.ok()) return false;
    char key[KEY_MAX] = {};
    // The key is 2 + 10 + 2 blanks + 10 = 24 characters. A null payroll or employee is looked up
    // as blanks.
    std::snprintf(key, sizeof key, "%-2.2s%-10.10s  %-10.10s", payroll ? payroll : "", employee ? employee : "", code);
    const int kept = errcode;
    const bool found = dbi_read(standards.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
    errcode = kept;
    return found;
}
