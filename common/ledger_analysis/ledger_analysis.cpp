/*
 * Reads, writes and deletes rows of analysis codes kept in three tables, one for each of the
 * ledger letters n, s and p. A single static state holds the open handles and the current ledger,
 * and the row functions work on the ledger last selected through analysis_file, so a caller
 * selects first. They open that table on demand. A row is found by a 24-character key of two
 * document columns and a line number, in the layout that analysis_key builds. The functions at the
 * end return fixed results.
 */
#include "common/ledger_analysis/ledger_analysis.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/journals/journal_numbers.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"

namespace {

constexpr int kLedgers = 3;
// Position 0 belongs to letter n, 1 to s and 2 to p, as ledger_index gives them; the arrays of
// kLedgers entries must keep this order.
constexpr const char* kTables[kLedgers] = {"nlanal.m", "slanal.m", "planal.m"};
constexpr const char* kDirKeys[kLedgers] = {"NLFILESDD", "SLFILESDD", "PLFILESDD"};
// The SQL names of the two document columns of each ledger's table.
constexpr const char* kFirstColumn[kLedgers] = {"journal", "customer", "supplier"};
constexpr const char* kSecondColumn[kLedgers] = {"page_no", "invoice", "invoice"};

struct open_state {
    // -1 marks a closed table. Ledger 0 is current until a letter selects another.
    int handle[kLedgers] = {-1, -1, -1};
    int current = 0;
    // The nominal table follows the journal company hold: the path is
    // worked out again when the hold changes.
    std::string path[kLedgers];
    // The company hold that path[0] was worked out for. analysis_file also compares it with the
    // present hold to tell whether an open nominal handle is out of date.
    std::string held_for;
};
open_state& state() {
    static open_state s;
    return s;
}

// A letter outside the three gives -1, which analysis_file takes as "stay on the current ledger";
// current_handle passes a space for that purpose.
int ledger_index(char letter) {
    switch (letter) {
        case 'n': case 'N': return 0;
        case 's': case 'S': return 1;
        case 'p': case 'P': return 2;
        default: return -1;
    }
}

// The path of the ledger's table: the table name in its directory (of the
// held journal company for the nominal table).
const std::string& table_path(int ledger) {
    open_state& s = state();
    const std::string held = nl_jrn_held_company();
    // A changed hold only clears the path here; the empty path then makes the block below work it
    // out again.
    if (ledger == 0 && held != s.held_for) {
        s.path[0].clear();
        s.held_for = held;
    }
    if (s.path[ledger].empty()) {
        std::string dir;
        if (ledger == 0 && !held.empty()) {
            char company[9] = {};
            std::snprintf(company, sizeof company, "%s", held.c_str());
            char out[512] = {};
            if (co_path(company, kDirKeys[0], out, sizeof out)) dir = out;
        } else {
            char value[32] = {};
            t_rdsys(-1, kDirKeys[ledger], value, 0, 1);
            dir = value;
        }
        // An empty directory gets no slash, so the path is then the bare table name and does not
        // point at the root.
        if (!dir.empty() && dir.back() != '/') dir += '/';
        s.path[ledger] = dir + kTables[ledger];
    }
    return s.path[ledger];
}

// The current ledger's handle, opened when closed; -1 when it cannot be.
int current_handle() {
    open_state& s = state();
    // Only a closed table goes through ANAL_OPEN, where a changed company hold is noticed. An open
    // handle is used as it is, so after a change of hold the nominal table has to be opened
    // explicitly.
    if (s.handle[s.current] < 0) analysis_file(' ', ANAL_OPEN, 0);
    return s.handle[s.current];
}

// A text field of a row as a NUL-ended code (11 bytes).
void code_of(const char* field, char* out) {
    // Copies the full width of the field, padding included, so out needs ANALYSIS_CODE bytes and
    // the code is not trimmed.
    std::memcpy(out, field, ANALYSIS_CODE - 1);
    out[ANALYSIS_CODE - 1] = '\0';
}

// Fills the row's three code fields.
void put_codes(analysis_row* row, const char* c1, const char* c2, const char* c3) {
    // A null code is stored as an empty one, and a code too long for its field is cut.
    std::snprintf(row->anal1, sizeof row->anal1, "%s", c1 ? c1 : "");
    std::snprintf(row->anal2, sizeof row->anal2, "%s", c2 ? c2 : "");
    std::snprintf(row->anal3, sizeof row->anal3, "%s", c3 ? c3 : "");
}

// A refused SQL set delete ends the program with its text.
[[noreturn]] void delete_refused(int status) {
    // Callers go on after this call as if the delete had worked, so it must not return.
    const char* key = status == DUPLICATE ? "integrity_violation"
                      : status == MISSING ? "syntax_error"
                      : status == LOCKED  ? "lock_encountered"
                                          : "unknown_error";
    aborterr(fmsg(key));
}

}  // namespace

// Selects the ledger and then works on its handle; the selection stays for later calls whatever
// the operation. mode matters only to ANAL_SET_HANDLE, as the handle to store, and an operation
// not listed answers like ANAL_HANDLE.
int analysis_file(char letter, int operation, int mode) {
    open_state& s = state();
    const int index = ledger_index(letter);
    if (index >= 0) s.current = index;
    int& handle = s.handle[s.current];
    switch (operation) {
        case ANAL_OPEN: {
            // A nominal table of another company is opened afresh.
            if (handle >= 0 && s.current == 0 && s.held_for != nl_jrn_held_company()) {
                dbi_close(handle, 0);
                handle = -1;
            }
            if (handle >= 0) return handle;
            // For the nominal table this also moves held_for to the present hold, so the
            // comparison above has to come first; afterwards the two would be equal and an old
            // handle would stay open.
            const std::string& path = table_path(s.current);
            int h = -1;
            AOpen(path.c_str(), nullptr, 1, &h, 1, 0);
            // The state keeps plain -1 for any failure, while the caller receives the value AOpen
            // left in h.
            handle = h >= 0 ? h : -1;
            return h;
        }
        case ANAL_CLOSE:
            if (handle >= 0) dbi_close(handle, 0);
            handle = -1;
            return -1;
        case ANAL_HANDLE:
            return handle;
        case ANAL_SET_HANDLE:
            handle = mode;
            return handle;
        case ANAL_INDEX:
            return s.current;
        default:
            return handle;
    }
}

char* analysis_key(char* key, const char* first, const char* second, int line) {
    std::snprintf(key, ANALYSIS_KEY + 1, "%-10.10s%-10.10s%4d", first ? first : "", second ? second : "", line);
    return key;
}

bool analysis_row_read(const char* key, int lock, analysis_row* row) {
    const int handle = current_handle();
    if (handle < 0) return false;
    char work[ANALYSIS_KEY + 1] = {};
    // The read gets a copy, so the caller's key stays unchanged and a short key is filled with
    // spaces to the full 24 characters.
    std::snprintf(work, sizeof work, "%-24.24s", key);
    return dbi_read(handle, DBI_EQUAL, work, 1, lock ? 1 : 0, row, sizeof *row) >= 0;
}

bool analysis_read_codes(const char* key, char* code1, char* code2, char* code3) {
    analysis_row row{};
    const bool found = analysis_row_read(key, 0, &row);
    // A missing row and a table that cannot be opened both end here, with the three outputs
    // emptied so that none is left unset.
    if (!found) {
        std::snprintf(code1, ANALYSIS_CODE, "%s", "");
        std::snprintf(code2, ANALYSIS_CODE, "%s", "");
        std::snprintf(code3, ANALYSIS_CODE, "%s", "");
        return false;
    }
    code_of(row.anal1, code1);
    code_of(row.anal2, code2);
    code_of(row.anal3, code3);
    return true;
}

bool analysis_row_put(const analysis_row* row, char operation) {
    const int handle = current_handle();
    if (handle < 0) return false;
    // Stays in place for an operation other than '1', '2' or '3', which therefore fails with
    // DBI_ERROR in errcode.
    int status = DBI_ERROR;
    switch (operation) {
        case '1': status = dbi_write(handle, row, sizeof *row, 0); break;
        case '2': status = dbi_rewrt(handle, row, sizeof *row, 0); break;
        // No key is passed, so the row to erase must be the one the handle was positioned on by an
        // earlier read.
        case '3': status = dbi_erase(handle, 0); break;
        default: break;
    }
    errcode = status;
    return status >= 0;
}

// Operation '2' rewrites the row when it exists and writes a new one otherwise. Operation '3' on a
// missing row counts as done, and any other operation changes nothing and returns true.
bool analysis_record_update(const char* key, const char* code1, const char* code2, const char* code3,
                            char operation) {
    const int handle = current_handle();
    if (handle < 0) return false;
    analysis_row row{};
    // Read with a lock so that the row cannot change between this read and the rewrite or erase;
    // the lock is released at the end.
    const bool found = analysis_row_read(key, 1, &row);
    bool done = true;
    if (operation == '2') {
        if (!found) {
            std::memset(&row, 0, sizeof row);
            // Lays the key over the first 24 bytes of the zeroed row. The ending NUL lands on the
            // byte after them, so the codes are filled in afterwards.
            std::snprintf(reinterpret_cast<char*>(&row), ANALYSIS_KEY + 1, "%-24.24s", key);
        }
        put_codes(&row, code1, code2, code3);
        done = analysis_row_put(&row, found ? '2' : '1');
    } else if (operation == '3') {
        if (found) done = analysis_row_put(&row, '3');
    }
    {
        errcode_kept keep;
        dbi_unlock(handle, 0);
    }
    return done;
}

// An SQL table gets one set delete; any other table is walked in key order and its rows erased one
// by one. A refused set delete ends the program, whereas a failed erase only turns the result
// false and the walk goes on.
bool analysis_doc_delete(const char* first, const char* second) {
    const int handle = current_handle();
    if (handle < 0) return false;
    const int ledger = state().current;
    if (DBIsTablefd(handle)) {
        // Room for 10 characters that quoting may double, plus the NUL.
        char a[2 * 10 + 1] = {};
        char b[2 * 10 + 1] = {};
        // Values go into the condition only through the back end's quoting.
        if (DBStringToSQL(a, sizeof a, first ? first : "", 10) < 0 ||
            DBStringToSQL(b, sizeof b, second ? second : "", 10) < 0)
            delete_refused(DBI_ERROR);
        const std::string condition = std::string(kFirstColumn[ledger]) + " = '" + a + "' and " +
                                      kSecondColumn[ledger] + " = '" + b + "'";
        const int status = DBDelete(handle, condition.c_str());
        if (status < 0) delete_refused(status);
        return true;
    }
    char prefix[ANALYSIS_KEY + 1] = {};
    std::snprintf(prefix, sizeof prefix, "%-10.10s%-10.10s", first ? first : "", second ? second : "");
    analysis_row row{};
    char key[ANALYSIS_KEY + 1] = {};
    std::memcpy(key, prefix, 20);
    // The result is ignored: the key holds no line number, and the read only positions the handle
    // so that DBI_NEXT delivers the first line of the document.
    dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    bool done = true;
    while (dbi_read(handle, DBI_NEXT, key, 1, 1, &row, sizeof row) >= 0) {
        // Rows arrive in key order, so the first one with another prefix ends the document. It was
        // read with a lock and is not erased, so it has to be unlocked.
        if (std::memcmp(&row, prefix, 20) != 0) {
            dbi_unlock(handle, 0);
            break;
        }
        if (dbi_erase(handle, 0) < 0) done = false;
    }
    return done;
}

bool analysis_orphans_delete(int handle) {
    // Leaves s as the current ledger for later calls.
    const int anal = analysis_file('s', ANAL_OPEN, 0);
    if (anal < 0) return false;
    // Unless both tables are SQL tables nothing is deleted, and the result is still true.
    if (!DBIsTablefd(anal) || !DBIsTablefd(handle)) return true;
    const std::string other = DBTableNamefd(handle);
    const std::string own = DBTableNamefd(anal);
    // Selects the analysis rows for which the other table has no row of the same customer whose
    // item equals the invoice.
    const std::string condition = "not exists( select * from " + other + " where " + other + ".customer = " + own +
                                  ".customer and " + own + ".invoice = " + other + ".item )";
    const int status = DBDelete(anal, condition.c_str());
    if (status < 0) delete_refused(status);
    return true;
}

// ---------------------------------------------------------------- not built yet

// not built yet
int analysis_lines_per_page() { return 10; }
// not built yet
analysis_entry* analysis_lines_load(ll_list*, const char*, const char*, int, int) { return nullptr; }
// not built yet
int analysis_lines_edit(ll_list*, const char*, const char*, int, int) { return 0; }
// not built yet
bool analysis_lines_save(ll_list*) { return false; }
// not built yet
void analysis_lines_free(ll_list*) {}
// not built yet
int analysis_field_lookup(const int*, char (*)[ANALYSIS_CODE], int, int*) { return 0; }
// not built yet
int analysis_codes_valid(const int*, char (*)[ANALYSIS_CODE], int*) { return 0; }
// not built yet
bool analysis_po_defaults(ll_list*, const char*, const char*, int, int, const char* const*, const char* const*,
                          const char (*)[ANALYSIS_CODE]) { return false; }
// not built yet
bool analysis_po_load(ll_list*, const char*, const char*, int, int, const char* const*) { return false; }
// not built yet
bool analysis_po_store(ll_list*, const char*, const char*, int, int, const char* const*) { return false; }
