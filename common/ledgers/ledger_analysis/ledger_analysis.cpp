#include "common/ledgers/ledger_analysis/ledger_analysis.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/journals/journal_numbers.h"
#include "extensions/purchasing.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/narrative_codes.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/purchase_invoices.h"
#include "tables/purchase_orders.h"

namespace {

constexpr int kLedgers = 3;
constexpr const char* kTables[kLedgers] = {"nlanal.m", "slanal.m", "planal.m"};
constexpr const char* kDirKeys[kLedgers] = {"NLFILESDD", "SLFILESDD", "PLFILESDD"};
// The SQL names of the two document columns of each ledger's table.
constexpr const char* kFirstColumn[kLedgers] = {"journal", "customer", "supplier"};
constexpr const char* kSecondColumn[kLedgers] = {"page_no", "invoice", "invoice"};

struct open_state {
    int handle[kLedgers] = {-1, -1, -1};
    int current = 0;
    // The nominal table follows the journal company hold: the path is
    // worked out again when the hold changes.
    std::string path[kLedgers];
    std::string held_for;
};
open_state& state() {
    static open_state s;
    return s;
}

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
        if (!dir.empty() && dir.back() != '/') dir += '/';
        s.path[ledger] = dir + kTables[ledger];
    }
    return s.path[ledger];
}

// The current ledger's handle, opened when closed; -1 when it cannot be.
int current_handle() {
    open_state& s = state();
    if (s.handle[s.current] < 0) analysis_file(' ', ANAL_OPEN, 0);
    return s.handle[s.current];
}

// A text field of a row as a NUL-ended code (11 bytes).
void code_of(const char* field, char* out) {
    std::memcpy(out, field, ANALYSIS_CODE - 1);
    out[ANALYSIS_CODE - 1] = '\0';
}

// Fills the row's three code fields.
void put_codes(analysis_row* row, const char* c1, const char* c2, const char* c3) {
    std::snprintf(row->anal1, sizeof row->anal1, "%s", c1 ? c1 : "");
    std::snprintf(row->anal2, sizeof row->anal2, "%s", c2 ? c2 : "");
    std::snprintf(row->anal3, sizeof row->anal3, "%s", c3 ? c3 : "");
}

// A refused SQL set delete ends the program with its text.
[[noreturn]] void delete_refused(int status) {
    const char* key = status == DUPLICATE ? "integrity_violation"
                      : status == MISSING ? "syntax_error"
                      : status == LOCKED  ? "lock_encountered"
                                          : "unknown_error";
    aborterr(fmsg(key));
}

}  // namespace

// Each ledger's table stays open across calls from its ANAL_OPEN to its
// ANAL_CLOSE.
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
            const std::string& path = table_path(s.current);
            int h = -1;
            AOpen(path.c_str(), nullptr, 1, &h, 1, 0);
            handle = h >= 0 ? h : -1;
            // A handle the runtime closes (a close of every table) is
            // forgotten here too, never used for another table later.
            if (handle >= 0) HandleResetOnClose(&handle, nullptr);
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
    // A line number wider than its four places is cut to the key's width.
    char full[ANALYSIS_KEY + 16];
    std::snprintf(full, sizeof full, "%-10.10s%-10.10s%4d", first ? first : "", second ? second : "", line);
    std::memcpy(key, full, ANALYSIS_KEY);
    key[ANALYSIS_KEY] = '\0';
    return key;
}

bool analysis_row_read(const char* key, int lock, analysis_row* row) {
    const int handle = current_handle();
    if (handle < 0) return false;
    char work[ANALYSIS_KEY + 1] = {};
    std::snprintf(work, sizeof work, "%-24.24s", key);
    return dbi_read(handle, DBI_EQUAL, work, 1, lock ? 1 : 0, row, sizeof *row) >= 0;
}

bool analysis_read_codes(const char* key, char* code1, char* code2, char* code3) {
    analysis_row row{};
    const bool found = analysis_row_read(key, 0, &row);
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
    int status = DBI_ERROR;
    switch (operation) {
        case '1': status = dbi_write(handle, row, sizeof *row, 0); break;
        case '2': status = dbi_rewrt(handle, row, sizeof *row, 0); break;
        case '3': status = dbi_erase(handle, 0); break;
        default: break;
    }
    errcode = status;
    return status >= 0;
}

bool analysis_record_update(const char* key, const char* code1, const char* code2, const char* code3,
                            char operation) {
    const int handle = current_handle();
    if (handle < 0) return false;
    analysis_row row{};
    const bool found = analysis_row_read(key, 1, &row);
    bool done = true;
    if (operation == '2') {
        if (!found) {
            std::memset(&row, 0, sizeof row);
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

bool analysis_doc_delete(const char* first, const char* second) {
    const int handle = current_handle();
    if (handle < 0) return false;
    const int ledger = state().current;
    if (DBIsTablefd(handle)) {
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
    // The document's rows go together or not at all.
    dbi_transaction transaction;
    dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    bool done = true;
    while (done && dbi_read(handle, DBI_NEXT, key, 1, 1, &row, sizeof row) >= 0) {
        if (std::memcmp(&row, prefix, 20) != 0) {
            dbi_unlock(handle, 0);
            break;
        }
        if (dbi_erase(handle, 0) < 0) done = false;
    }
    if (!done) {
        transaction.abort();
        return false;
    }
    return transaction.commit() >= 0;
}

bool analysis_orphans_delete(int handle) {
    const int anal = analysis_file('s', ANAL_OPEN, 0);
    if (anal < 0) return false;
    if (!DBIsTablefd(anal) || !DBIsTablefd(handle)) return true;
    const std::string other = DBTableNamefd(handle);
    const std::string own = DBTableNamefd(anal);
    const std::string condition = "not exists( select * from " + other + " where " + other + ".customer = " + own +
                                  ".customer and " + own + ".invoice = " + other + ".item )";
    const int status = DBDelete(anal, condition.c_str());
    if (status < 0) delete_refused(status);
    return true;
}

// ---------------------------------------------------------------- working lists of a document

namespace {

constexpr int kPageMax = 10;
constexpr int kColumns = 3;
constexpr int kPoInvoiceLine = 49;  // poinvd.m
constexpr int kPoOrderLine = 47;    // podet.m
constexpr int kSlot = 2;
constexpr int kKeyF2 = 2;

bool blank(const char* code) { return rtrim(field_text(code, ANALYSIS_CODE)).empty(); }

char* work_code(analysis_entry& e, int column) {
    return column == 0 ? e.work.anal1 : column == 1 ? e.work.anal2 : e.work.anal3;
}
const char* stored_code(const analysis_entry& e, int column) {
    return column == 0 ? e.stored.anal1 : column == 1 ? e.stored.anal2 : e.stored.anal3;
}

bool switch_po() { return using_pl_abc_analysis() && analysis_calling_module() == "po"; }

// The entry of line `line` of the document, or null when the list has none.
analysis_entry* entry_of(ll_list* list, const char* first, const char* second, int line) {
    char key[ANALYSIS_KEY + 1] = {};
    analysis_key(key, first, second, line);
    if (!ll_read(list, 'D', 0, key, nullptr)) return nullptr;
    return reinterpret_cast<analysis_entry*>(ll_current_data(list));
}

bool list_created(const ll_list* list) { return list->state == LL_CREATED; }

void list_create(ll_list* list) {
    std::memset(list, 0, sizeof *list);
    list->data_size = sizeof(analysis_entry);
    list->dup_mode = 'U';
    list->key_count = 1;
    list->key_offset[0] = offsetof(analysis_entry, work);
    list->key_length[0] = ANALYSIS_KEY;
    ll_create(list);
}

// The narrative type of a column of the entry screen in the calling
// module; "" when codes there are not checked.
std::string column_type(const std::string& module, int column) {
    if (module == "sl") return "01" + std::to_string(column + 1);
    if ((module == "po" || module == "pl") && using_pl_abc_analysis()) {
        if (module == "po" && syskey_int("PODEPTCODE", "00") == column + 1) return "009";
        return "05" + std::to_string(column + 2);
    }
    return "";
}

bool marked(const char* code1) { return std::strncmp(code1, ANALYSIS_COMMENT_MARK, std::strlen(ANALYSIS_COMMENT_MARK)) == 0; }

}  // namespace

std::string analysis_calling_module() {
    const std::string app = c_appid;
    return app.substr(0, app.find('/'));
}

int analysis_lines_per_page() { return switch_po() ? 8 : 10; }

analysis_entry* analysis_lines_load(ll_list* list, const char* first, const char* second, int page, int count) {
    if (!list_created(list)) list_create(list);
    const int handle = current_handle();
    const int per_page = analysis_lines_per_page();
    analysis_entry* first_entry = nullptr;
    for (int i = 1; i <= per_page; ++i) {
        const int line = (page - 1) * per_page + i;
        analysis_entry* e = entry_of(list, first, second, line);
        if (!e) {
            analysis_entry fresh{};
            std::memset(&fresh, 0, sizeof fresh);
            analysis_key(reinterpret_cast<char*>(&fresh.work), first, second, line);
            char key[ANALYSIS_KEY + 1] = {};
            analysis_key(key, first, second, line);
            if (handle >= 0 &&
                read_locked_waiting(handle, key, &fresh.stored, sizeof fresh.stored, "analysis", true) >= 0) {
                fresh.work = fresh.stored;
                fresh.was_stored = 1;
            }
            ll_write(list, &fresh);
            e = entry_of(list, first, second, line);
        }
        if (e && line > count)
            for (int c = 0; c < kColumns; ++c) field_set(work_code(*e, c), ANALYSIS_CODE, "");
    }
    first_entry = entry_of(list, first, second, (page - 1) * per_page + 1);
    return first_entry;
}

int analysis_lines_edit(ll_list* list, const char* first, const char* second, int in_use, int page) {
    const std::string module = analysis_calling_module();
    const bool po = module == "po" && using_pl_abc_analysis();
    app_context_scope scope(po ? "po" : "ce", "analysis_codes", 0);
    header(fmsg("analysis_title"), "1.22");
    openform("main");
    const int per_page = analysis_lines_per_page();
    char grid[kPageMax][kColumns][ANALYSIS_CODE] = {};
    bool is_marked[kPageMax] = {};
    int lines_shown = 0;
    for (int i = 0; i < per_page; ++i) {
        const int line = (page - 1) * per_page + i + 1;
        analysis_entry* e = entry_of(list, first, second, line);
        if (!e || line > in_use) continue;
        for (int c = 0; c < kColumns; ++c) field_set(grid[i][c], ANALYSIS_CODE, field_text(work_code(*e, c), ANALYSIS_CODE));
        is_marked[i] = po && marked(grid[i][0]);
        lines_shown = i + 1;
    }
    // Fields in line order, the three codes of a line together.
    static const char* const kNames[kColumns] = {"analysis1", "analysis2", "analysis3"};
    int number = 0;
    for (int i = 0; i < lines_shown; ++i)
        for (int c = 0; c < kColumns; ++c)
            usefield(++number, kNames[c], i + 1, field_ref(grid[i][c], ANALYSIS_CODE), is_marked[i] ? "-S1" : "S10");
    for (int i = lines_shown; i < per_page; ++i)
        for (int c = 0; c < kColumns; ++c) putarray("main", kNames[c], i + 1, "");
    const bool browses = module == "sl" || ((module == "po" || module == "pl") && using_pl_abc_analysis());
    fkeys(fmsg(browses ? "analysis_keys_browse" : "analysis_keys"));
    if (browses) allowkey({KEY_F1, kKeyF2, KEY_F9, 0});
    else allowkey({KEY_F1, KEY_F9, 0});

    int start = 1;
    for (;;) {
        const int key = newget(start, 0);
        if (key == KEY_F1) {
            allowkey({0});
            return KEY_F1;
        }
        const int at = fieldnum > 0 ? fieldnum : 1;
        const int line = (at - 1) / kColumns;
        const int column = (at - 1) % kColumns;
        if (key == kKeyF2) {
            const std::string type = column_type(module, column);
            if (!type.empty() && line < lines_shown && !is_marked[line])
                narr_code_browse(type.c_str(), grid[line][column], nullptr);
            start = at;
            continue;
        }
        if (key != KEY_F9) {
            start = at;
            continue;
        }
        int bad = 0;
        for (int i = 0; i < lines_shown && !bad; ++i) {
            if (is_marked[i]) continue;
            for (int c = 0; c < kColumns && !bad; ++c) {
                const std::string type = column_type(module, c);
                if (!type.empty() && !narr_code_check(type.c_str(), grid[i][c], 1, 1)) bad = i * kColumns + c + 1;
            }
        }
        if (bad) {
            start = bad;
            continue;
        }
        break;
    }
    for (int i = 0; i < lines_shown; ++i) {
        analysis_entry* e = entry_of(list, first, second, (page - 1) * per_page + i + 1);
        if (!e) continue;
        for (int c = 0; c < kColumns; ++c) field_set(work_code(*e, c), ANALYSIS_CODE, grid[i][c]);
    }
    allowkey({0});
    return KEY_F9;
}

bool analysis_lines_save(ll_list* list) {
    if (!list_created(list)) return true;
    const int handle = current_handle();
    bool ok = handle >= 0;
    dbi_transaction transaction;
    analysis_entry e{};
    for (int more = ok ? ll_read0(list, 'F', &e) : 0; more && ok; more = ll_read0(list, 'N', &e)) {
        char key[ANALYSIS_KEY + 1] = {};
        std::memcpy(key, &e.work, ANALYSIS_KEY);
        const bool all_blank = blank(e.work.anal1) && blank(e.work.anal2) && blank(e.work.anal3);
        if (e.was_stored) {
            analysis_row row{};
            if (read_locked_waiting(handle, key, &row, sizeof row, "analysis", true) < 0)
                aborterr(fmsg("cannot_find_anal", key));
            if (all_blank) {
                ok = analysis_row_put(&row, '3');
            } else {
                bool changed = false;
                for (int c = 0; c < kColumns; ++c)
                    changed = changed || std::string(rtrim(field_text(work_code(e, c), ANALYSIS_CODE))) !=
                                             std::string(rtrim(field_text(stored_code(e, c), ANALYSIS_CODE)));
                if (changed) {
                    put_codes(&row, e.work.anal1, e.work.anal2, e.work.anal3);
                    ok = analysis_row_put(&row, '2');
                }
            }
        } else if (!all_blank) {
            ok = analysis_row_put(&e.work, '1');
        }
    }
    if (ok) ok = transaction.commit() >= 0;
    else transaction.abort();
    analysis_lines_free(list);
    return ok;
}

void analysis_lines_free(ll_list* list) {
    if (list_created(list)) ll_destroy(list);
    const int handle = analysis_file(' ', ANAL_HANDLE, 0);
    if (handle >= 0) dbi_unlock(handle, 0);
}

int analysis_field_lookup(const int* fields, char (*codes)[ANALYSIS_CODE], int current_field, int* out_field) {
    if (!using_pl_abc_analysis()) return 0;
    for (int i = 0; i < ANALYSIS_FIELDS; ++i) {
        if (fields[i] < 0 || fields[i] != current_field) continue;
        const std::string type = "05" + std::to_string(i + 2);
        narr_code_browse(type.c_str(), codes[i], nullptr);
        *out_field = fields[i];
        return 1;
    }
    return 0;
}

int analysis_codes_valid(const int* fields, char (*codes)[ANALYSIS_CODE], int* out_field) {
    if (!using_pl_abc_analysis()) return 0;
    for (int i = 0; i < ANALYSIS_FIELDS; ++i) {
        if (fields[i] < 0) continue;
        const std::string type = "05" + std::to_string(i + 2);
        if (!narr_code_check(type.c_str(), codes[i], 1, 1)) {
            *out_field = fields[i];
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------- purchase invoice lines

namespace {

// Reads the invoice line of key with its extension (lock: with lock,
// waiting while another user holds it). True when read.
bool invoice_line(const char* key, int lock, poinvd_row* row, poinvd_x* x) {
    char work[64] = {};
    std::snprintf(work, sizeof work, "%s", key);
    if (!lock) return FileReadx(kPoInvoiceLine, kSlot, -1, 'D', 1, work, 0, row, x, 0, 0, sizeof *x) >= 0;
    row_lock_policy policy;
    policy.popup = "record_locked";
    policy.popup_text = "poinvd";
    const int status = wait_for_row_lock(
        [&] {
            FileReadx(kPoInvoiceLine, kSlot, -1, 'D', 1, work, 1, row, x, 0, 0, sizeof *x);
            return errcode;
        },
        policy);
    return status >= 0;
}

void codes_from_column(const char* column, analysis_entry& e) {
    for (int c = 0; c < kColumns; ++c) field_set(work_code(e, c), ANALYSIS_CODE, field_text(column + 11 * c, 11));
}

}  // namespace

bool analysis_po_defaults(ll_list* list, const char* first, const char* second, int page, int lines,
                          const char* const* line_keys, const char (*doc_defaults)[ANALYSIS_CODE]) {
    if (!using_pl_abc_analysis()) return true;
    const int per_page = analysis_lines_per_page();
    for (int i = 0; i < lines && i < per_page; ++i) {
        analysis_entry* e = entry_of(list, first, second, (page - 1) * per_page + i + 1);
        if (!e || !(blank(e->work.anal1) && blank(e->work.anal2) && blank(e->work.anal3))) continue;
        poinvd_row inv{};
        poinvd_x x{};
        if (!invoice_line(line_keys[i], 0, &inv, &x)) continue;
        podet_row order{};
        char order_key[32] = {};
        std::snprintf(order_key, sizeof order_key, "%.10s%.4s", inv.order_no, inv.order_line_no);
        const bool have_order = FileRead(kPoOrderLine, kSlot, 'D', 1, order_key, 0, &order, 0) != 0;
        const char* raw_order = reinterpret_cast<const char*>(&order);
        if (have_order && raw_order[16] == 'C') {
            field_set(e->work.anal1, ANALYSIS_COMMENT_MARK);
            continue;
        }
        if (!rtrim(field_text(x.analysis)).empty()) {
            codes_from_column(x.analysis, *e);
        } else if (have_order && !(rtrim(field_text(raw_order + 431, 11)).empty() &&
                                   rtrim(field_text(raw_order + 442, 11)).empty() &&
                                   rtrim(field_text(raw_order + 453, 11)).empty())) {
            codes_from_column(raw_order + 431, *e);
        } else if (doc_defaults) {
            for (int c = 0; c < kColumns; ++c) field_set(work_code(*e, c), ANALYSIS_CODE, doc_defaults[c]);
        }
    }
    return true;
}

bool analysis_po_load(ll_list* list, const char* first, const char* second, int page, int lines,
                      const char* const* line_keys) {
    if (!using_pl_abc_analysis()) return true;
    const int per_page = analysis_lines_per_page();
    for (int i = 0; i < lines && i < per_page; ++i) {
        analysis_entry* e = entry_of(list, first, second, (page - 1) * per_page + i + 1);
        poinvd_row inv{};
        poinvd_x x{};
        if (e && invoice_line(line_keys[i], 0, &inv, &x)) codes_from_column(x.analysis, *e);
    }
    return true;
}

bool analysis_po_store(ll_list* list, const char* first, const char* second, int page, int lines,
                       const char* const* line_keys) {
    if (!using_pl_abc_analysis()) return true;
    const int per_page = analysis_lines_per_page();
    bool ok = true;
    for (int i = 0; i < lines && i < per_page; ++i) {
        analysis_entry* e = entry_of(list, first, second, (page - 1) * per_page + i + 1);
        if (!e) continue;
        const analysis_entry entry = *e;  // the list's copy moves on the next list call
        poinvd_row inv{};
        poinvd_x x{};
        if (!invoice_line(line_keys[i], 1, &inv, &x)) {
            ok = false;
            continue;
        }
        std::memset(x.analysis, 0, sizeof x.analysis);
        analysis_entry copy = entry;
        for (int c = 0; c < kColumns; ++c)
            std::snprintf(x.analysis + 11 * c, 11, "%.10s", std::string(field_text(work_code(copy, c), ANALYSIS_CODE)).c_str());
        if (FileRewritex(kPoInvoiceLine, kSlot, -1, &inv, &x, nullptr, 0, sizeof x) < 0) ok = false;
        FileUnlock(kPoInvoiceLine, kSlot);
    }
    return ok;
}
