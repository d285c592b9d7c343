/*
 * Gathers posting amounts in keyed lists, adds them later to the balance and supplier rows, and
 * writes a run's prepared transactions to nltran.m. A caller creates a list, finds or makes
 * entries while it posts, and applies the list at the end; applying goes on after an entry fails
 * and counts the failures. Balance entries take one of two paths, additive SQL updates or a locked
 * read and rewrite, which have to change the same columns. nl_trans_write_list works apart from
 * the lists: it numbers each work row, writes it and, where the project asks for it, links its
 * texts.
 */
#include "common/ledgers/posting/balance_lists.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/posting/nl_text_rows.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/sequence_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "records/services/using.h"

namespace {

// List codes hold up to 18 characters but rows are looked up by 16, so two entries of one type
// that differ only after the sixteenth are both added to the same row.
constexpr int kCodeWidth = 16;
constexpr int kNlmastRow = 1192;
constexpr int kNlaccRow = 1190;

// Offsets of the balance columns in the native rows.
struct balance_offsets {
    int opening_year_bal, current_balance, prev_year_adj, open_year_bal_rep, current_bal_rep, prev_adj_rep;
    int open_per_bal, open_per_bal_rep;  // -1: not in the row
    int period_actual, period_actual_re, futr_year_moveme, futr_year_rep;
    int row_length;
};
// The values follow the member order of balance_offsets, so both must change together. A period
// array takes 8 bytes a period: period 18 of futr_year_moveme is at 568 + 17 * 8 = 704, right
// before open_year_bal_rep at 712.
constexpr balance_offsets kNlmast{248, 256, 560, 712, 720, 1168, 232, 240, 272, 736, 568, 880, kNlmastRow};
constexpr balance_offsets kNlacc{204, 212, 660, 668, 676, 1124, -1, -1, 228, 692, 372, 836, kNlaccRow};

// A number for SQL text: shortest exact form, "." whatever the locale.
std::string sql_number(double value) {
    std::array<char, 64> text{};
    const auto r = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), r.ptr);
}

// Appends one additive assignment, such as "current_balance = current_balance + -12.5". The
// database adds to the value it holds, so the SQL path needs no read beforehand.
void add_clause(std::string& clauses, const char* column, double value) {
    if (!clauses.empty()) clauses += ", ";
    clauses += column;
    clauses += " = ";
    clauses += column;
    clauses += " + ";
    clauses += sql_number(value);
}

// Builds the two-digit column name from a period counted from 1: period 7 of period_actual is
// period_actual07.
void add_period_clause(std::string& clauses, const char* column, int period, double value) {
    char name[40];
    std::snprintf(name, sizeof name, "%s%02d", column, period);
    add_clause(clauses, name, value);
}

bool is_nominal(const nl_balance_entry& e) { return e.type == 'N'; }

std::string entry_code(const nl_balance_entry& e) { return std::string(e.code, strnlen(e.code, kCodeWidth)); }

// One entry by set-wise updates; the first failing status, or 0.
int apply_sql(const nl_balance_entry& e, const int flags[NL_PERIODS], const nl_apply_handles& h) {
    const bool nominal = is_nominal(e);
    const int handle = nominal ? h.nlmast : h.nlacc;
    char quoted[2 * kCodeWidth + 1];
    if (DBStringToSQL(quoted, sizeof quoted, entry_code(e).c_str(), kCodeWidth) < 0) return DBI_ERROR;
    const std::string condition = std::string(nominal ? "nominal_code" : "account_code") + " = '" + quoted + "'";
    std::string clauses;
    add_clause(clauses, "opening_year_bal", e.opening_year_bal);
    add_clause(clauses, "current_balance", e.current_balance);
    add_clause(clauses, "prev_year_adj", e.prev_year_adj);
    add_clause(clauses, "open_year_bal_rep", e.open_year_bal_rep);
    add_clause(clauses, "current_bal_rep", e.current_bal_rep);
    // Only nominal rows have the open period columns; the same test in apply_native keeps the -1
    // offsets of kNlacc from being used.
    if (nominal) {
        add_clause(clauses, "open_per_bal", e.open_per_bal);
        add_clause(clauses, "open_per_bal_rep", e.open_per_bal_rep);
    }
    add_clause(clauses, "prev_adj_rep", e.prev_adj_rep);
    int status = DBUpdate(handle, -1, clauses.c_str(), condition.c_str());
    // A code without a balance row meets no row: a failure, as the locked
    // read of the other form reports it.
    if (status == 0 && DBRowCount() == 0) status = MISSING;
    // f counts from 1 for the column names, the arrays from 0. A failing status, also one from the
    // update above, ends the loop, so no later period is sent for this entry.
    for (int f = 1; f <= NL_PERIODS && status >= 0; ++f) {
        if (!flags[f - 1]) continue;
        const size_t i = static_cast<size_t>(f - 1);
        std::string period;
        add_period_clause(period, "futr_year_rep", f, nominal ? e.futr_year_rep[i] : e.acc_futr_year_rep[i]);
        add_period_clause(period, "period_actual", f, e.period_actual[i]);
        add_period_clause(period, "futr_year_moveme", f,
                          nominal ? e.futr_year_moveme[i] : e.acc_futr_year_moveme[i]);
        add_period_clause(period, "period_actual_re", f, e.period_actual_re[i]);
        status = DBUpdate(handle, -1, period.c_str(), condition.c_str());
    }
    return status;
}

// Goes through memcpy because a column need not lie on an 8-byte boundary in the row; nlacc.m has
// one at 204.
void add_at(char* row, int offset, double value) {
    double d;
    std::memcpy(&d, row + offset, sizeof d);
    d += value;
    std::memcpy(row + offset, &d, sizeof d);
}

// One entry by a locked read and rewrite; the status.
int apply_native(const nl_balance_entry& e, const int flags[NL_PERIODS], const nl_apply_handles& h) {
    const bool nominal = is_nominal(e);
    const int handle = nominal ? h.nlmast : h.nlacc;
    const balance_offsets& o = nominal ? kNlmast : kNlacc;
    std::array<char, kNlmastRow> row{};
    char key[kCodeWidth + 1] = {};
    std::snprintf(key, sizeof key, "%s", entry_code(e).c_str());
    int status = read_locked_waiting(handle, key, row.data(), o.row_length, key, false);
    if (status < 0) return status;
    add_at(row.data(), o.opening_year_bal, e.opening_year_bal);
    add_at(row.data(), o.current_balance, e.current_balance);
    add_at(row.data(), o.prev_year_adj, e.prev_year_adj);
    add_at(row.data(), o.open_year_bal_rep, e.open_year_bal_rep);
    add_at(row.data(), o.current_bal_rep, e.current_bal_rep);
    add_at(row.data(), o.prev_adj_rep, e.prev_adj_rep);
    if (nominal) {
        add_at(row.data(), o.open_per_bal, e.open_per_bal);
        add_at(row.data(), o.open_per_bal_rep, e.open_per_bal_rep);
    }
    for (int f = 0; f < NL_PERIODS; ++f) {
        if (!flags[f]) continue;
        const size_t i = static_cast<size_t>(f);
        add_at(row.data(), o.period_actual + 8 * f, e.period_actual[i]);
        add_at(row.data(), o.period_actual_re + 8 * f, e.period_actual_re[i]);
        add_at(row.data(), o.futr_year_moveme + 8 * f, nominal ? e.futr_year_moveme[i] : e.acc_futr_year_moveme[i]);
        add_at(row.data(), o.futr_year_rep + 8 * f, nominal ? e.futr_year_rep[i] : e.acc_futr_year_rep[i]);
    }
    status = ARewrite(handle, row.data(), o.row_length, 1);
    dbi_unlock(handle, 0);
    return status;
}

// A list with one unique key at the record's start.
void keyed_list_create(ll_list* list, int record_size, int key_length) {
    std::memset(list, 0, sizeof *list);
    list->data_size = record_size;
    list->dup_mode = 'U';
    list->key_count = 1;
    list->key_length[0] = key_length;
    ll_create(list);
}

}  // namespace

void nl_balance_list_create(ll_list* list) { keyed_list_create(list, sizeof(nl_balance_entry), NL_BALANCE_KEY); }

// The key is the type plus at most 18 characters of code, zero-filled; a longer code is cut. The
// same two values are then set in out, so that a new entry can be written as it stands and found
// again by this key. code must not be null.
int list_find_or_new(char type, const char* code, nl_balance_entry* out, ll_list* list) {
    char key[NL_BALANCE_KEY + 1] = {};
    key[0] = type;
    std::strncpy(key + 1, code, NL_BALANCE_KEY - 1);
    const int found = ll_read(list, 'D', 0, key, out);
    if (!found) std::memset(out, 0, sizeof *out);
    out->type = type;
    std::memset(out->code, 0, sizeof out->code);
    std::strncpy(out->code, code, sizeof out->code - 1);
    return found ? 0 : 1;
}

// A failed entry is counted and the rest are still applied. The list is not emptied, so applying
// it twice adds its amounts twice.
int nl_list_apply(ll_list* list, const int period_flags[NL_PERIODS], const nl_apply_handles& handles) {
    // Each table is asked for itself: a set-wise update passes by the audit
    // of the table it changes, so an audited account table takes the locked
    // rewrites even when the nominal table may be updated set-wise.
    const bool sql_nominal = HandleSqlUpdateOk(handles.nlmast) != 0;
    const bool sql_account = HandleSqlUpdateOk(handles.nlacc) != 0;
    nl_balance_entry e{};
    int failed = 0;
    int last_failure = 0;
    for (int more = ll_read0(list, 'F', &e); more; more = ll_read0(list, 'N', &e)) {
        const bool sql = is_nominal(e) ? sql_nominal : sql_account;
        const int status = sql ? apply_sql(e, period_flags, handles) : apply_native(e, period_flags, handles);
        if (status < 0) {
            ++failed;
            last_failure = status;
        }
    }
    errcode = last_failure;
    return failed;
}

namespace {
constexpr int kSupplierRow = 919;
constexpr int kSupplierAmount1 = 418;
constexpr int kSupplierAmount2 = 426;
constexpr int kSupplierText = 356;
}  // namespace

void supp_amount_list_create(ll_list* list) {
    keyed_list_create(list, sizeof(supp_amount_entry), sizeof(supp_amount_entry::supplier) - 1);
}

// An existing entry gains only the amount and keeps the texts of its first call: 100 and then 50
// for one supplier give 150 with the first invoice number. Null texts count as empty, and a code
// longer than 11 characters is cut, so codes alike in the first 11 share an entry.
void supp_amount_add(const char* code, double amount, const char* text, const char* our_ref,
                     const char* invoice_no, ll_list* list) {
    supp_amount_entry e{};
    char key[sizeof e.supplier] = {};
    std::snprintf(key, sizeof key, "%s", code ? code : "");
    if (ll_read(list, 'D', 0, key, &e)) {
        e.amount += amount;
        ll_rewrite(list, &e);
        return;
    }
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.supplier, key, sizeof key);
    e.amount = amount;
    std::snprintf(e.text, sizeof e.text, "%s", text ? text : "");
    std::snprintf(e.our_reference, sizeof e.our_reference, "%s", our_ref ? our_ref : "");
    std::snprintf(e.invoice_number, sizeof e.invoice_number, "%s", invoice_no ? invoice_no : "");
    ll_write(list, &e);
}

int supp_amount_apply(ll_list* list, int supplier_handle) {
    // The handle is unlocked before the first row is read, so a caller must not count on a lock it
    // took through it.
    dbi_unlock(supplier_handle, 0);
    int failed = 0;
    supp_amount_entry e{};
    for (int more = ll_read0(list, 'F', &e); more; more = ll_read0(list, 'N', &e)) {
        std::array<char, kSupplierRow> row{};
        char key[sizeof e.supplier] = {};
        std::memcpy(key, e.supplier, sizeof key);
        int status = read_locked_waiting(supplier_handle, key, row.data(), kSupplierRow, key, false);
        if (status >= 0) {
            add_at(row.data(), kSupplierAmount1, e.amount);
            add_at(row.data(), kSupplierAmount2, e.amount);
            // All 9 bytes are copied, the zero filling included, so a shorter or empty text leaves
            // nothing of the old one behind.
            std::memcpy(row.data() + kSupplierText, e.text, sizeof e.text - 1);
            status = ARewrite(supplier_handle, row.data(), kSupplierRow, 1);
            dbi_unlock(supplier_handle, 0);
        }
        if (status < 0) {
            printfld("supplier_error", "supplier_no_error", std::string(e.supplier), "invoice_no_error",
                     std::string(e.invoice_number), "ourref_no_error", std::string(e.our_reference));
            ++failed;
        }
    }
    return failed;
}

namespace {
constexpr int kNltranFile = 242;
constexpr int kNltraneFile = 897;
constexpr int kNltrnvpFile = 1028;
// The parts of the work row join up: 72 + 403 = 475, where the extension starts, and 475 + 60 =
// 535, where the text key parts start. A change of one length moves what follows.
constexpr int kNltranRow = 403;
constexpr int kNltranExt = 60;
constexpr int kNltranAt = 72;
constexpr int kNltranExtAt = 475;
constexpr int kTypeAt = 181;
constexpr int kSequenceAt = 381;
constexpr int kNumberWidth = 10;
constexpr int kReferenceAt = 109;
constexpr int kTextPartAt = 535;  // of the work row: the journal line's text key parts
constexpr int kTextLineAt = 539;

// Links the text rows of a nominal journal line (and, once per run, of its
// journal) to the transaction it became.
void link_texts(const char* work_row, const char* number, bool* header_done) {
    // Each field is read up to its width, so one that fills it without an end byte does not run
    // into the next.
    const std::string ref(work_row + kNltranAt + kReferenceAt, strnlen(work_row + kNltranAt + kReferenceAt, 10));
    const std::string part(work_row + kTextPartAt, strnlen(work_row + kTextPartAt, 4));
    const std::string line(work_row + kTextLineAt, strnlen(work_row + kTextLineAt, 4));
    char key[64];
    // Both keys are padded to 46 characters: 6 + 10 + 10 + 4 + 16 for the line here, 6 + 10 + 30
    // for the journal below.
    std::snprintf(key, sizeof key, "NL001 %-10.10s%-10.10s%-4.4s%-16.16s", ref.c_str(), part.c_str(), line.c_str(), "");
    cegtext_nl001_set(key, ref.c_str(), number);
    if (*header_done) return;
    std::snprintf(key, sizeof key, "NL001 %-10.10s%-30.30s", ref.c_str(), "");
    // The journal's row gets an empty number, since it stands for the whole journal and not for
    // one transaction.
    cegtext_nl001_set(key, ref.c_str(), "");
    *header_done = true;
}
}  // namespace

int nl_trans_write_list(int nltran_handle, int work_handle, const char* kinds, int count, char* seq, char* grp) {
    std::array<char, NL_WORK_ROW> row{};
    std::array<char, 256> key{};
    int failed = 0;
    int last_failure = 0;
    int i = 0;
    const bool texts = using_project("DA0583", 0) != 0;
    bool header_done = false;
    // i moves on with each row read, failed writes included, which keeps kinds in step with the
    // rows.
    for (int status = ARead(work_handle, DBI_FIRST, key.data(), 2, 0, row.data(), NL_WORK_ROW); status >= 0;
         status = ARead(work_handle, DBI_NEXT, key.data(), 2, 0, row.data(), NL_WORK_ROW), ++i) {
        const bool group = i < count && kinds[i] == 0;
        char* number = group ? grp : seq;
        // The number is advanced before the write, so a row that fails still uses one up. Kinds of
        // 1, 0, 1 take two numbers from seq and one from grp.
        seq_increment(number, 1, kNumberWidth);
        char* nltran = row.data() + kNltranAt;
        std::memset(nltran + kSequenceAt, 0, kNumberWidth + 1);
        std::memcpy(nltran + kSequenceAt, number, kNumberWidth);
        FXMarkColumns(kNltranFile, kNltraneFile);
        if (using_any_da0789_da0838() && std::memcmp(nltran + kTypeAt, "PI", 2) == 0)
            FXMarkColumns(kNltranFile, kNltrnvpFile);
        const int written = FileWritex(kNltranFile, -1, nltran_handle, nltran, row.data() + kNltranExtAt, 1,
                                       kNltranRow, kNltranExt);
        if (written < 0) {
            ++failed;
            last_failure = written;
        } else if (texts && nltran[kTypeAt] == 'N') {
            // Only a transaction that was written gets its texts linked.
            link_texts(row.data(), number, &header_done);
        }
    }
    // Also 0 when the first read finds no row, as the loop body then never runs.
    errcode = last_failure;
    return failed;
}
