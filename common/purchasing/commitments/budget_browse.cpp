// The browse of posting codes with their budgets: beside each code its
// budget for the year, what purchase orders and requisitions have
// committed, what has been posted, and the budget still available.
#include "common/purchasing/commitments/budget_browse.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_validation/code_checks.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "platform/base/messages.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

// Browses the nominal master and works out four amounts beside each posting code as the row is
// shown. ponl_budget_browse opens the tables, settles which budget code and year apply, and leaves
// all of it in the shared state. The column functions and the row filter are handed nothing but
// the row, so they take the rest from state, which must be complete before browse() is called. The
// table handles stay open between calls until a company is opened.
constexpr int NLMAST_FILE = 244;
constexpr int NLCOHIS_FILE = 725;
constexpr int NLCOHISG_FILE = 981;
constexpr int ROW_LENGTH = 1192;
constexpr int KEY_LENGTH = 18;
constexpr size_t DIRECT_POSTING = 122;
constexpr size_t MOVEMENTS = 272;
constexpr size_t NEXT_MOVEMENTS = 568;
constexpr size_t BUDGETS = 112;
constexpr size_t BUDGET_TOTAL = 416;
constexpr int PERIODS = 18;

// A key that does not exist reads as empty, so callers cannot tell it from a blank one.
std::string key_text(const char* name) {
    char buffer[40] = {};
    if (!syskey_copy(name, buffer)) return std::string();
    return std::string(rtrim(buffer));
}

// Two digits are taken as 1970 to 2069: "27" gives 2027 and "85" gives 1985. Longer text is used
// as it stands, and an empty key counts as 2000.
int four_digit_year(const std::string& year) {
    const int y = std::atoi(year.c_str());
    if (year.size() > 2) return y;
    return y < 70 ? 2000 + y : 1900 + y;
}

// What one browse works with; kept across calls of the company open, as the
// tables opened by path stay open for later browses.
struct browse_state {
    int lengths[6] = {};
    std::string budget_code;
    bool next_year = false;
    int budgets = -1;         // nlforc.m
    int commitments = -1;     // nlpocom.m, nlcohis.m or nlcohisg.m
    bool requisition_rows = false;  // nlpocom.m
    bool gross = false;       // PONLDEFCOM "G": every row counts
    bool selectable = false;  // DA0585
    bool warned = false;      // "system_key_invalid" shown once
    bool opened = false;
};
browse_state state;
// The tables were opened on the company open then and closed with it: a
// company opened anew has its own opened at its first browse (the handles
// only let go, as their numbers may already be the new company's), and is
// told of a bad NLBUDNEXT once again.
[[maybe_unused]] const bool state_forgotten_on_open =
    (db_on_company_open("budget browse", [] { state = browse_state{}; }), true);

// Returns -1 when the table cannot be opened. The column functions take that as "no such table"
// and show 0 instead of failing.
int open_by_path(const std::string& directory, const char* name) {
    int handle = -1;
    const std::string path = directory.empty() ? std::string(name) : directory + "/" + name;
    if (AOpen(path.c_str(), nullptr, 0, &handle, 0, 0) < 0) return -1;
    return handle;
}

std::string padded_code(const char* row) {
    char code[24];
    // Padded to 16 characters because the table keys hold the code at that width; a trimmed code
    // would not match them.
    std::snprintf(code, sizeof code, "%-16.16s", std::string(field_text(row, 17)).c_str());
    return code;
}

double sum_doubles(const char* row, size_t at) {
    double total = 0;
    // Reads 18 doubles in a row, so starting at 272 the last one begins at 408 and ends before
    // 416.
    for (int i = 0; i < PERIODS; ++i) total += field_double(row + at + 8 * static_cast<size_t>(i));
    return total;
}

double budget_of(const char* row) {
    if (state.budgets < 0) return 0;
    char key[32];
    // Budget rows are keyed by 4 characters of budget code and 16 of posting code. A code without
    // such a row has a budget of 0.
    std::snprintf(key, sizeof key, "%-4.4s%-16.16s", state.budget_code.c_str(), padded_code(row).c_str());
    char budget[512] = {};
    if (dbi_read(state.budgets, DBI_EQUAL, key, 1, 0, budget, sizeof budget) < 0) return 0;
    return sum_doubles(budget, BUDGETS) + field_double(budget + BUDGET_TOTAL);
}

double movement_of(const char* row) { return sum_doubles(row, state.next_year ? NEXT_MOVEMENTS : MOVEMENTS); }

double committed_of(const char* row) {
    const int table = state.commitments;
    if (table < 0) return 0;
    const std::string code = padded_code(row);
    char key[64];
    std::snprintf(key, sizeof key, "%s", code.c_str());
    double total = 0;
    char found[300] = {};
    // Only sets the position; the result does not matter, since the bare code is shorter than a
    // full key. The loop then reads on until the first 16 characters change.
    dbi_read(table, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(table, DBI_NEXT, key, 1, 0, found, sizeof found) >= 0 && std::strncmp(found, code.c_str(), 16) == 0) {
        // In this table every row of the code counts, so nothing is skipped.
        if (state.requisition_rows) {
            total += field_double(found + 142);
            continue;
        }
        const char type = found[173];
        if (type == 'C') total += field_double(found + 278);
        // A J row adds its amount and the walk goes on to the very next row, without the jump
        // below.
        if (state.selectable && type == 'J') {
            total += field_double(found + 262);
            continue;
        }
        // In gross terms the walk carries on row by row. Otherwise it jumps past the rows that
        // share the first 37 key characters, so that a commitment counts once.
        if (state.gross) continue;
        // The rest of the row's commitment adds nothing more.
        key[37] = '~';
        key[38] = '\0';
        // "~" sorts after digits and blanks, so this read places the table behind the last row of
        // the group and the next DBI_NEXT finds the following one.
        dbi_read(table, DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    return total;
}

int amount_column(char* out, size_t size, double value) {
    std::snprintf(out, size, "%20.5f", value);
    return 0;
}
int budget_column(char* out, size_t size, const char* row) { return amount_column(out, size, budget_of(row)); }
int committed_column(char* out, size_t size, const char* row) {
    return amount_column(out, size, committed_of(row));
}
int movement_column(char* out, size_t size, const char* row) { return amount_column(out, size, movement_of(row)); }
int available_column(char* out, size_t size, const char* row) {
    // With a budget of 1000, movements of 300 and commitments of 200 this shows 500. The
    // commitments are walked a second time for this column, so work added to committed_of counts
    // twice for each row shown.
    return amount_column(out, size, budget_of(row) - (movement_of(row) + committed_of(row)));
}

// Decides whether a row is shown at all: the code must fit the code structure and its flag must be
// Y or G, in either case. The check is given a copy, so the row itself stays as read.
int offered(const char* row) {
    char code[24];
    std::snprintf(code, sizeof code, "%s", std::string(rtrim(field_text(row, 17))).c_str());
    if (code_check_struct(code, sizeof code, state.lengths) < 0) return 0;
    const char flag = static_cast<char>(std::toupper(static_cast<unsigned char>(row[DIRECT_POSTING])));
    return flag == 'Y' || flag == 'G' ? 1 : 0;
}

// The budget code of the year shown, and whether that is the next year.
void choose_budget_code() {
    state.budget_code = key_text("NLBUDCODE");
    state.next_year = false;
    if (!state.selectable) return;
    // Compared as full years, since two digits would put "99" after "00".
    if (four_digit_year(key_text("NLYEAR")) >= four_digit_year(key_text("PLYEAR"))) return;
    state.next_year = true;
    const std::string next = key_text("NLBUDNEXT");
    char key[32];
    std::snprintf(key, sizeof key, "%-4.4s", next.c_str());
    char row[512] = {};
    // The key holds only the budget code, so this positions in front of its rows. The code is
    // accepted when the row that follows starts with the same 4 characters, that is, when it has
    // at least one budget.
    dbi_read(state.budgets, DBI_EQUAL, key, 1, 0, nullptr, 0);
    if (!next.empty() && dbi_read(state.budgets, DBI_NEXT, key, 1, 0, row, sizeof row) >= 0 &&
        std::strncmp(row, key, 4) == 0) {
        state.budget_code = next;
        return;
    }
    // Reached when NLBUDNEXT is blank or has no budget rows. The code from NLBUDCODE stays in
    // force, and the message comes once until a company is opened again.
    if (!state.warned) fpopmsg("system_key_invalid", "NLBUDNEXT");
    state.warned = true;
}

}  // namespace

int ponl_budget_browse(char* account) {
    app_context_scope context("pq", "requisition_entry", 1);
    const po_settings* settings = po_settings_load();
    state.selectable = using_da0585() != 0;
    const bool history = using_da0269() != 0;
    if (history && state.selectable) {
        const std::string which = key_text("PONLDEFCOM");
        // Without a valid choice there is no telling which table to total, so the browse ends
        // before anything is opened.
        if (which != "C" && which != "G") {
            fpopmsg("invdefcomm");
            return 0;
        }
        state.gross = which == "G";
        state.requisition_rows = false;
        // The terms can change from one call to the next, so this table is asked for each time,
        // unlike those opened by path, which are opened once.
        state.commitments = FileOpen(state.gross ? NLCOHISG_FILE : NLCOHIS_FILE, 1);
    } else if (!state.opened) {
        state.gross = false;
        state.requisition_rows = !history;
        state.commitments = open_by_path(settings->nl_files_dir, history ? "nlcohis.m" : "nlpocom.m");
    }
    if (!state.opened) state.budgets = open_by_path(settings->nl_files_dir, "nlforc.m");
    state.opened = true;
    // Cleared first, so that no length from an earlier call survives a shorter structure.
    std::memset(state.lengths, 0, sizeof state.lengths);
    codestr_parse(key_text("NLCODESTR").c_str(), state.lengths);
    choose_budget_code();

    char start[KEY_LENGTH + 8] = {};
    std::snprintf(start, sizeof start, "%s", account ? account : "");
    // The result is ignored: a start code that does not fit the structure still opens the browse.
    code_check_struct(start, sizeof start, state.lengths);
    const int masters = FileOpen(NLMAST_FILE, 1);
    char row[ROW_LENGTH] = {};
    const int text = 'S';
    BrFormat(1, fmsg("code"), text, 17, 0, row);
    brformat(2, fmsg("budget"), text, 31, 0);
    // Columns 2 to 5 have no field in the row; the function attached to each one writes its text.
    brfmtfld(2, budget_column);
    brformat(3, fmsg(state.selectable ? "outscom" : "commed"), text, 31, 0);
    brfmtfld(3, committed_column);
    brformat(4, fmsg("movement_amount"), text, 31, 0);
    brfmtfld(4, movement_column);
    brformat(5, fmsg("avail_budget"), text, 31, 0);
    brfmtfld(5, available_column);
    BrTitle(fmsg("posting_codes"));
    BrSelrec(offered);
    const int key = browse(5, masters, start, KEY_LENGTH, 1, row, ROW_LENGTH);
    // Any other way out leaves account as the caller had it.
    if (key != 9) return 0;
    if (account) std::snprintf(account, 17, "%s", std::string(rtrim(field_text(row, 17))).c_str());
    return 1;
}
