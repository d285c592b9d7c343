/*
 * Puts up the payroll selection lists and hands the chosen code back to the caller. The table
 * browses share one course: open a table of the payroll directory, define the columns by width and
 * row offset, set the starting key, run the browse, and take the choice only when it ended with
 * F9. The employee browse also leaves the current payroll in current_code, which its row filter
 * and the search called from inside it both read, so it must be set before the browse starts.
 * Categories are chosen from a paged form menu instead of a table.
 */
#include "common/ledgers/payroll/payroll_browses.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/payroll/payroll_checks.h"
#include "common/ledgers/payroll/payroll_marks.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "tables/payroll.h"

using namespace py_layout;

namespace {

// Room for the longest key built here, 12 characters of payroll and employee code, with plenty to
// spare for the reads that write the key back.
constexpr int KEY_MAX = 64;

// The payroll table of the set-up's directory, opened for one browse.
class py_browse_table {
public:
    explicit py_browse_table(const char* name) {
        // An empty directory means the set-up has not been run yet, so it is run before the path
        // is built. A table that cannot be opened shows as a negative get(), which the callers
        // test.
        if (py_directory().empty()) py_payroll_setup();
        table_.reset(dbi_open((py_directory() + name).c_str(), 0, 0, 0));
    }
    int get() const { return table_.get(); }

private:
    dbi_handle table_;
};

int frequency_column(char* out, size_t size, const char* row) {
    // The frequency is one byte at offset 42 of the payroll row; the offset 0 given to brformat
    // for this column is not what gets shown.
    std::snprintf(out, size, "%s", py_frequency_text(row[42]).c_str());
    return 0;
}

int status_column(char* out, size_t size, const char* row) {
    // Works on the employee row, whose status is the single byte at offset 580.
    std::snprintf(out, size, "%s", py_status_text(row[580]).c_str());
    return 0;
}

// Bound to function 2 by py_employee_browse, where the key does nothing but sound the bell.
int ring_bell() {
    bell();
    BrEnsue(0);
    return 0;
}

// The rows of the current payroll alone.
char current_code[3] = {};
// Compares both bytes at the start of the row, so a one-character payroll code has to be padded
// with a blank in current_code as well.
int of_current_payroll(const char* row) { return std::memcmp(row, current_code, 2) == 0; }

// Defines six columns, and both callers pass that 6 to browse as a constant: a column added here
// needs the count changed in both.
void payroll_columns() {
    int n = 0;
    brformat(++n, fmsg("payroll"), BR_TEXT, 3, 0);
    brformat(++n, fmsg("description"), BR_TEXT, 31, 4);
    brformat(++n, fmsg("frequency"), BR_TEXT, 15, 0);
    // Ties the callback to the column just defined, so it has to come before n moves on.
    brfmtfld(n, frequency_column);
    brformat(++n, fmsg("current_period"), BR_TEXT, 3, 48);
    brformat(++n, fmsg("periods_in_year"), BR_TEXT, 3, 44);
    brformat(++n, fmsg("log_year"), BR_TEXT, 5, 56);
}

}  // namespace

bool py_payroll_browse(char* code) {
    const py_browse_table payrolls("pypayrol.m");
    if (payrolls.get() < 0) return false;
    payroll_columns();
    BrTitle(fmsg("payrolls_title"));
    pypayrol_row row{};
    char key[KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%.2s", code ? code : "");
    // Any other ending leaves the caller's code as it was.
    if (browse(6, payrolls.get(), key, 2, 1, &row, sizeof row) != KEY_F9) return false;
    field_set(code, 3, rtrim(field_text(row.payroll, 2)));
    return true;
}

bool py_payrolls_browse(char* list, bool (*filter)(const char* code)) {
    const py_browse_table payrolls("pypayrol.m");
    if (payrolls.get() < 0) return false;
    // The row filter is a plain function pointer and its lambda can capture nothing, so the
    // caller's filter reaches it through this static, set anew on each call.
    static bool (*pass)(const char*) = nullptr;
    pass = filter;
    payroll_columns();
    if (filter) BrSelrec([](const char* row) { return pass(std::string(field_text(row, 2)).c_str()) ? 1 : 0; });
    BrSelect(1, LIST_MAX);
    BrTitle(fmsg("payrolls_title"));
    pypayrol_row row{};
    char key[KEY_MAX] = {};
    const int ended = browse(6, payrolls.get(), key, 2, 1, &row, sizeof row);
    // The list is LIST_MAX slots of four bytes, blank-filled and without a terminator. It is
    // cleared before the ending is tested, so leaving without F9 empties it too, while a table
    // that could not be opened leaves it alone.
    std::memset(list, ' ', LIST_MAX * 4);
    if (ended != KEY_F9) return false;
    int taken = 0;
    for (int i = 0; i < LIST_MAX; ++i) {
        const std::string k = brselkey(i);
        if (k.empty()) break;
        // Codes are packed from the front, two characters and two blanks each: "01" and "02" give
        // "01  02  ".
        std::memcpy(list + 4 * taken++, k.c_str(), std::min<size_t>(2, k.size()));
    }
    // F9 with nothing selected counts as no choice.
    return taken > 0;
}

bool py_employee_browse(char* code, int order) {
    const py_browse_table employees("pyperson.m");
    if (employees.get() < 0) return false;
    // Set before the filter and the search are installed, since both read it.
    std::snprintf(current_code, sizeof current_code, "%-2.2s", py_current_code().c_str());
    int n = 0;
    int keyno = 1;
    char key[KEY_MAX] = {};
    // The order picks the table's key and puts the column it sorts by first: 1 is surname on key
    // 4, 5 is alpha on key 3, anything else the employee code on key 1.
    if (order == 1) {
        keyno = 4;
        brformat(++n, fmsg("surname"), BR_TEXT, 21, 26);
        brformat(++n, fmsg("employee"), BR_TEXT, 11, 2);
        brformat(++n, fmsg("forename"), BR_TEXT, 15, 84);
    } else if (order == 5) {
        keyno = 3;
        brformat(++n, fmsg("alpha"), BR_TEXT, 11, 14);
        brformat(++n, fmsg("employee"), BR_TEXT, 11, 2);
        brformat(++n, fmsg("surname"), BR_TEXT, 21, 26);
        brformat(++n, fmsg("forename"), BR_TEXT, 15, 84);
    } else {
        brformat(++n, fmsg("employee"), BR_TEXT, 13, 2);
        brformat(++n, fmsg("surname"), BR_TEXT, 21, 26);
        brformat(++n, fmsg("forename"), BR_TEXT, 15, 84);
        brformat(++n, fmsg("alpha"), BR_TEXT, 11, 14);
        // Only this order starts at the caller's code, because key 1 is the payroll followed by
        // the employee; the other two start with an empty key.
        std::snprintf(key, sizeof key, "%-2.2s%s", current_code, code ? code : "");
    }
    brformat(++n, fmsg("status"), BR_TEXT, 31, 0);
    brfmtfld(n, status_column);
    BrSelrec(of_current_payroll);
    brfunc(2, ring_bell);
    // Only the order by code can be moved to a typed code.
    if (keyno == 1) brfunc(3, py_employee_search);
    // The key line has to agree with the binding above, so the search is shown only where function
    // 3 is set.
    brmsg(1, fmsg(keyno == 1 ? "browse_fkeys_C3" : "browse_fkeys_C"));
    BrTitle(fmsg("employees_title", py_current_code()));
    pyperson_row row{};
    // 12 is the payroll's 2 characters plus the employee code's 10.
    if (browse(n, employees.get(), key, keyno == 1 ? 12 : 0, keyno, &row, sizeof row) != KEY_F9) return false;
    field_set(code, 11, rtrim(field_text(row.employee, 10)));
    return true;
}

bool py_all_employee_browse(char* code) {
    const py_browse_table employees("pyperson.m");
    if (employees.get() < 0) return false;
    int n = 0;
    // No payroll filter applies here, so the payroll is a column of its own. The rows run on key
    // 2, which starts with the employee code and not with the payroll.
    brformat(++n, fmsg("employee"), BR_TEXT, 11, 2);
    brformat(++n, fmsg("payroll"), BR_TEXT, 3, 0);
    brformat(++n, fmsg("surname"), BR_TEXT, 21, 26);
    brformat(++n, fmsg("forename"), BR_TEXT, 15, 84);
    brformat(++n, fmsg("alpha"), BR_TEXT, 11, 14);
    brformat(++n, fmsg("status"), BR_TEXT, 31, 0);
    brfmtfld(n, status_column);
    brmsg(1, fmsg("browse_fkeys_B"));
    BrTitle(fmsg("all_employees_title"));
    pyperson_row row{};
    char key[KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", code ? code : "");
    if (browse(n, employees.get(), key, 10, 2, &row, sizeof row) != KEY_F9) return false;
    field_set(code, 11, rtrim(field_text(row.employee, 10)));
    return true;
}

int py_employee_search() {
    // Ten characters of employee code and the terminator.
    char typed[11] = {};
    int key = 0;
    {
        const app_context_scope app("py", "system", 10);
        if (openform("search") < 0) {
            BrEnsue(0);
            return 0;
        }
        putfield("search", "prompt", fmsg("search_prompt"));
        usefield(1, "employee_code", 0, typed);
        allowkey({KEY_F1, KEY_F9});
        key = get(1);
        // Lifts the restriction to F1 and F9 again, so that it does not outlast the form.
        allowkey({});
        closform("search");
    }
    if (key != KEY_F9) {
        // Left without F9: the browse goes on from where it stood, as nothing repositions it.
        BrEnsue(-1);
        return 0;
    }
    const py_browse_table employees("pyperson.m");
    pyperson_row row{};
    char key_text[KEY_MAX] = {};
    std::snprintf(key_text, sizeof key_text, "%-2.2s%-10.10s", current_code, typed);
    // An exact match first, else the next code after it: with B4 and B7 on file, B5 finds B7. NEXT
    // can run on into the following payroll, hence the comparison at the end.
    bool found = employees.get() >= 0 &&
                 (dbi_read(employees.get(), DBI_EQUAL, key_text, 1, 0, &row, sizeof row) >= 0 ||
                  dbi_read(employees.get(), DBI_NEXT, key_text, 1, 0, &row, sizeof row) >= 0) &&
                 std::memcmp(row.payroll, current_code, 2) == 0;
    if (!found && employees.get() >= 0) {
        // Past the payroll's last employee: that one.
        std::snprintf(key_text, sizeof key_text, "%-2.2s~~~~~~~~~~", current_code);
        dbi_read(employees.get(), DBI_EQUAL, key_text, 1, 0, nullptr, 0);
        found = dbi_read(employees.get(), DBI_PREVIOUS, key_text, 1, 0, &row, sizeof row) >= 0 &&
                std::memcmp(row.payroll, current_code, 2) == 0;
    }
    if (found) {
        // Built again from the row that was found, as the code typed need not be on file.
        std::snprintf(key_text, sizeof key_text, "%-2.2s%-10.10s", current_code, std::string(field_text(row.employee, 10)).c_str());
        WBrRepos(key_text);
    }
    BrEnsue(-1);
    return 0;
}

bool py_pension_browse(char* code) {
    const py_browse_table schemes("pypensn.m");
    if (schemes.get() < 0) return false;
    int n = 0;
    // The widths include a terminator and follow the layout: 0 + 11 = 11, 11 + 21 = 32 and 32 + 3
    // = 35.
    brformat(++n, fmsg("scheme_code"), BR_TEXT, 11, 0);
    brformat(++n, fmsg("scheme_number"), BR_TEXT, 21, 11);
    brformat(++n, fmsg("scheme_comps"), BR_TEXT, 3, 32);
    brformat(++n, fmsg("scheme_provider"), BR_TEXT, 33, 35);
    BrTitle(fmsg("pensions_title"));
    pypensn_row row{};
    char key[KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-10.10s", code ? code : "");
    if (browse(n, schemes.get(), key, 10, 1, &row, sizeof row) != KEY_F9) return false;
    field_set(code, 11, rtrim(field_text(row.scheme_code, 10)));
    return true;
}

bool py_unit_browse(char* code, int kind) {
    // Kind 6 means departments and any other value pay points. Both tables have the code at 0, the
    // description at 11 and a third text at 42, so one set of columns and one raw row buffer serve
    // the two.
    const bool departments = kind == 6;
    const py_browse_table units(departments ? "pydept.m" : "pypoint.m");
    if (units.get() < 0) return false;
    int n = 0;
    brformat(++n, fmsg(departments ? "department" : "pay_point"), BR_TEXT, 11, 0);
    brformat(++n, fmsg("description"), BR_TEXT, 31, 11);
    brformat(++n, fmsg(departments ? "manager" : "reference"), BR_TEXT, departments ? 31 : 21, 42);
    BrTitle(fmsg(departments ? "departments_title" : "pay_points_title"));
    char row[128] = {};
    char key[KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-10.10s", code ? code : "");
    if (browse(n, units.get(), key, 10, 1, row, sizeof row) != KEY_F9) return false;
    field_set(code, 11, rtrim(field_text(row, 10)));
    return true;
}

bool py_category_choice(char* name) {
    constexpr int PAGE = 10;
    if (py_directory().empty()) py_payroll_setup();
    // A second page exists only if there is an eleventh category.
    const bool two_pages = !py_category(PAGE + 1).empty();
    const app_context_scope app("py", "category_selection", 10);
    if (openform("category_select") < 0) return false;
    int page = 0;
    bool chosen = false;
    for (;;) {
        // The form fields are bound to these buffers, so they have to outlive the menu call; they
        // are filled afresh for each page.
        char texts[PAGE][22] = {};
        int count = 0;
        for (int i = 0; i < PAGE; ++i) {
            const std::string category = py_category(page * PAGE + i + 1);
            field_set(texts[i], sizeof texts[i], category.c_str());
            // Keeps the position of the last category that has a name, not how many there are:
            // with 1 and 3 filled, the menu has three lines and the blank second one is refused
            // below.
            if (!category.empty()) count = i + 1;
            usefield(i + 1, "categories", i + 1, texts[i]);
        }
        if (count == 0) break;
        fkeys(fmsg(two_pages ? "FK_9_6_1_B" : "FK_9_1_C"));
        if (two_pages) allowkey({KEY_F1, KEY_F9, 6});
        else allowkey({KEY_F1, KEY_F9});
        const int key = menu(count, 1, 0);
        // Read straight after the menu, before another screen call can change it.
        const int field = fieldnum;
        allowkey({});
        if (key == 6 && two_pages) {
            // Flips between page 0, categories 1 to 10, and page 1, categories 11 to 20.
            page = 1 - page;
            continue;
        }
        if (key == KEY_F9 && field >= 1 && field <= count && !rtrim(texts[field - 1]).empty()) {
            field_set(name, 22, rtrim(texts[field - 1]));
            chosen = true;
        }
        break;
    }
    // The loop is left only by break, so the form is closed here on every way out, with or without
    // a choice.
    closform("category_select");
    return chosen;
}
