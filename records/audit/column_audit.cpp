/*
 * Compares sales order header rows column by column and writes an audit row for each listed column
 * that an action touches. A public call turns the table letter into a name, row length and
 * before-images, and audit_columns walks the column list and hands each match to write_column,
 * which numbers and stores the value and may ask for a reason. The list and the table descriptions
 * are loaded once, on first use, and live with the before-images in one process-wide state. A
 * caller keeps a row in a slot before it amends or deletes it, since the slot supplies the old
 * values.
 */
#include "records/audit/column_audit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/audit_tables.h"
#include "records/audit/row_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/tables/dbfuncs.h"

namespace {

constexpr char kHeaderTable[] = "sop_order_header";
constexpr char kHeaderEcTable[] = "sop_header_ec";
// The row lengths are copied blindly into and out of the slots, so they must equal the stored
// lengths of the two tables, and callers must pass rows at least that long.
constexpr int kHeaderRow = 1059;
constexpr int kHeaderEcRow = 74;
constexpr int kSlots = 6;
constexpr int kAuditFile = 57;   // opaud.m
constexpr int kReasonFile = 58;  // opaudr.m
constexpr int kColumnsFile = 56; // opaudd.m
constexpr char kReasonForm[] = "audit_reason_input";
// A row of opaudd.m: the audited column, its flags per action and the
// narrative type of its reason.
struct audited_column {
    // Table and column are padded to 20 characters without a terminator, so they are read by
    // width. Side by side they form the 40-byte key of the column list.
    char table[20];
    char column[20];
    char terminator;
    char create[2];
    char amend[2];
    char erase[2];
    char reason_type[4];
};
// Rows are read straight into the struct, so its size must be the sum of its fields: 20 + 20 + 1 +
// 2 + 2 + 2 + 4.
static_assert(sizeof(audited_column) == 51);

// An entry of the column list: the row and the column's index in its
// table's description.
struct column_entry {
    audited_column row;
    char index[4];
};
static_assert(sizeof(column_entry) == 55);

// One row holds one column's value, in the field that suits its type; the other value fields stay
// zero. Numbers are byte arrays because they lie at odd offsets such as 111, where an int32_t
// member would bring padding.
struct sop_audit_row {
    char key[43];  // table 20, order number 10, reference 12
    char action[2];
    char column[21];
    char type[4];
    char text[41];
    char integer[4];
    char real[8];
    char date[4];
    char datetext[9];
    char audit_date[4];
    char audit_time[4];
    char user[9];
    char program[33];
};
static_assert(sizeof(sop_audit_row) == 186);
static_assert(offsetof(sop_audit_row, action) == 43 && offsetof(sop_audit_row, type) == 66 &&
              offsetof(sop_audit_row, text) == 70 && offsetof(sop_audit_row, integer) == 111 &&
              offsetof(sop_audit_row, real) == 115 && offsetof(sop_audit_row, date) == 123 &&
              offsetof(sop_audit_row, datetext) == 127 && offsetof(sop_audit_row, audit_date) == 136 &&
              offsetof(sop_audit_row, user) == 144 && offsetof(sop_audit_row, program) == 153);

// The reference repeats the last 12 characters of the audit row's key and ties the two rows
// together.
struct sop_reason_row {
    char reference[13];
    char type[4];
    char code[11];
    char notes1[61];
    char notes2[61];
};
static_assert(sizeof(sop_reason_row) == 150);

// The images start as zero bytes and are filled by audit_sop_keep and audit_sop_amend.
struct column_audit_state {
    bool tried = false;
    db_description* header = nullptr;
    db_description* header_ec = nullptr;
    ll_list* columns = nullptr;
    char header_images[kSlots][kHeaderRow] = {};
    char header_ec_images[kSlots][kHeaderEcRow] = {};
};

// Rows that could not be written or numbered, for audit_sop_failures.
long failures = 0;

column_audit_state& state() {
    static column_audit_state s;
    return s;
}

// Ends by putting a fresh state in place, which also clears tried, so a later call would load
// everything again. The failure count lives outside the state and is kept.
void release() {
    column_audit_state& s = state();
    if (s.columns) {
        ll_destroy(s.columns);
        delete s.columns;
    }
    if (s.header) db_undescribe(s.header);
    if (s.header_ec) db_undescribe(s.header_ec);
    s = column_audit_state{};
}

// The column list, made on first use; null when either table cannot be
// described (told once).
ll_list* column_list() {
    column_audit_state& s = state();
    if (s.tried) return s.columns;
    // Set before the work starts, so that a failure is neither retried nor told again on every
    // audited change.
    s.tried = true;
    onfinish(1, release);
    s.header = db_describe(kHeaderTable, 0);
    s.header_ec = db_describe(kHeaderEcTable, 0);
    if (!s.header || !s.header_ec) {
        fpopmsg("aud_db_desc_failed");
        return nullptr;
    }
    s.columns = new ll_list{};
    s.columns->data_size = sizeof(column_entry);
    s.columns->dup_mode = 'U';
    s.columns->key_count = 1;
    // The key is the table name and the column name together, bytes 0 to 39 of an entry.
    s.columns->key_offset[0] = 0;
    s.columns->key_length[0] = 40;
    ll_create(s.columns);
    const int handle = FileOpen(kColumnsFile, 1);
    column_entry entry{};
    // The first read uses mode 4 and the following ones mode 2, until a read fails. If the file
    // cannot be opened the loop does not run, and the list is empty rather than null: nothing is
    // audited and no message appears.
    for (int mode = 4; handle >= 0 && ARead(handle, mode, nullptr, 1, 0, &entry.row, sizeof entry.row) >= 0;
         mode = 2) {
        // Any table name other than the header's is looked up in the EC description. A row of some
        // third table may thus enter the list, but audit_columns passes over it by name.
        const bool header = _scomp(std::string_view(entry.row.table, 20), kHeaderTable) == 0;
        const std::string column(rtrim(std::string_view(entry.row.column, 20)));
        int index = -1;
        // A column the dictionary does not know is left out of the list.
        if (dd_column_check(header ? s.header : s.header_ec, column.c_str(), 'A', 1, nullptr, &index)) {
            audit_put_i32(entry.index, index);
            ll_write_quiet(s.columns, &entry);
        }
    }
    return s.columns;
}

// The table's name, row length and before-image slots by its letter.
struct table_of_letter {
    const char* name = nullptr;
    int length = 0;
    // The slots lie one after another, so slot 2 of the header starts at byte 2 * 1059 = 2118. The
    // slot is not checked here; callers do that first.
    char* image(int slot) const { return images ? images + slot * length : nullptr; }
    char* images = nullptr;
};

// For any other letter the name is null, which the public functions take as the sign to do
// nothing.
table_of_letter table_for(char letter) {
    column_audit_state& s = state();
    if (letter == ',') return {kHeaderTable, kHeaderRow, &s.header_images[0][0]};
    if (letter == '%') return {kHeaderEcTable, kHeaderEcRow, &s.header_ec_images[0][0]};
    return {};
}

// The word completes a field name of the reason form: type 5 leads to "new_value_dbl". The types
// listed here are those write_column accepts, so the empty word is not reached from there.
const char* type_word(int type) {
    switch (type) {
        case 1: return "char";
        case 7:
        case 53: return "date";
        case 5: return "dbl";
        case 3: return "int";
        default: return "";
    }
}

// The reason form of one audited column; true when a reason was accepted.
bool reason_entry(const column_entry& entry, const db_column& column, sop_reason_row* reason,
                  const sop_audit_row& audit, const char* before, const char* after) {
    bool switched = false;
    // If the form does not open in the current application, the call switches to the one named
    // below and tries again. Each way out after saveapp has to call restapp, or the user's
    // application would stay switched.
    if (openform(kReasonForm) < 0) {
        saveapp();
        switched = true;
        setapp("op", "audit_reason", 0);
        if (openform(kReasonForm) < 0) {
            restapp();
            return false;
        }
    }
    const std::string word = type_word(column.type);
    char text[256];
    // The 23 bytes from offset 20 of the key are the order number, the reference and the
    // terminator.
    putfield(kReasonForm, "table_name", std::string(audit.key, 20), "table_key", field_text(audit.key + 20, 23),
             "event", field_text(audit.action, 2), "column_name", field_text(audit.column, 21));
    dd_value_text(&column, text, sizeof text, after + column.position, 6);
    putfield(kReasonForm, "new_value_" + word, text);
    // Only an amendment has two values to show. For a deletion the new value field shows the
    // deleted value, since the kept image is passed as the row.
    if (audit.action[0] == 'A' && before) {
        dd_value_text(&column, text, sizeof text, before + column.position, 6);
        putfield(kReasonForm, "old_value_:", fmsg("old_value_:"), "old_value_" + word, text);
    }
    const std::string type(rtrim(field_text(entry.row.reason_type, 4)));
    bool accepted = false;
    for (;;) {
        keys_allow_only({2, 9});
        keys_apply();
        WRecordSourceLocation("GETFIELD", "column_audit");
        // The form works directly on the fields of reason, which therefore carry what was entered
        // back to the caller.
        const int key = getfield(kReasonForm, 0,
                                 {{"reason", "S10", field_ref(reason->code, sizeof reason->code)},
                                  {"notes1", "S60", field_ref(reason->notes1, sizeof reason->notes1)},
                                  {"notes2", "S60", field_ref(reason->notes2, sizeof reason->notes2)}});
        // A negative result leaves the loop without an accepted reason. Key 2 picks a code from a
        // list, and key 9 accepts the entry only if the code is valid for the type; otherwise the
        // form asks again.
        if (key < 0) break;
        if (key == 2) {
            char description[61] = "";
            if (narr_code_browse(type.c_str(), reason->code, description))
                putfield(kReasonForm, "reason_description", description);
        } else if (key == 9) {
            if (narr_code_check(type.c_str(), reason->code, 1, 0)) {
                accepted = true;
                break;
            }
            putfield(kReasonForm, "reason_description", "");
        }
    }
    keys_allow_only({});
    keys_apply();
    closform(kReasonForm);
    if (switched) restapp();
    return accepted;
}

// Writes the audit row of one column (and its reason).
void write_column(const column_entry& entry, const db_column& column, const char* table, const char* row,
                  const char* before, char action) {
    // The value is taken first, so a column of an unsupported type returns before a reference is
    // used up for it.
    sop_audit_row audit{};
    switch (column.type) {
        case 1: {
            const std::string_view v = field_text(row + column.position, static_cast<size_t>(column.width));
            // A longer text is audited by its first 40 characters only.
            field_set(audit.text, v.substr(0, 40));
            break;
        }
        case 3: std::memcpy(audit.integer, row + column.position, 4); break;
        case 5: std::memcpy(audit.real, row + column.position, 8); break;
        case 7: std::memcpy(audit.date, row + column.position, 4); break;
        case 53: field_set(audit.datetext, field_text(row + column.position, static_cast<size_t>(column.width)).substr(0, 9)); break;
        default: return;
    }
    char reference[13];
    if (!audit_seqno(reference)) {
        ++failures;
        fpopmsg("audit_sequence");
        return;
    }
    // 20 + 10 + 12 characters and the terminator fill the 43 bytes exactly; longer parts are cut,
    // shorter ones padded. The order number is taken from the first 10 bytes of the row, so both
    // tables must begin with it.
    std::snprintf(audit.key, sizeof audit.key, "%-*.*s%-*.*s%-*.*s", 20, 20, table, 10, 10,
                  std::string(field_text(row, 10)).c_str(), 12, 12, reference);
    audit.action[0] = action;
    field_set(audit.column, rtrim(std::string_view(entry.row.column, 20)));
    audit_put_i32(audit.type, column.type);
    // The program's own date comes first, if it is set; the calendar date is used otherwise.
    audit_put_i32(audit.audit_date, static_cast<int32_t>(sysdate[0] ? datchk(sysdate) : today()));
    audit_put_i32(audit.audit_time, static_cast<int32_t>(systimn(eff_time())));
    field_set(audit.user, ch_getuser());
    field_set(audit.program, getprog());
    if (AWrite(FileOpen(kAuditFile, 2), &audit, sizeof audit, 0) < 0) {
        ++failures;
        fpopmsg("audit_write_failed", table, field_text(row, 10), field_text(audit.column, 21));
        // Without an audit row no reason is asked for, as it would refer to nothing. The reference
        // is already used, which leaves a gap in the numbers.
        return;
    }
    const std::string_view type = trim(field_text(entry.row.reason_type, 4));
    if (type.empty()) return;
    sop_reason_row reason{};
    std::snprintf(reason.reference, sizeof reason.reference, "%.12s", reference);
    field_set(reason.type, type);
    // The result is not used: the reason row is written even when the user leaves the form, so
    // that the audit row still has its partner.
    reason_entry(entry, column, &reason, audit, before, row);
    if (AWrite(FileOpen(kReasonFile, 2), &reason, sizeof reason, 0) < 0) {
        ++failures;
        fpopmsg("reason_write_failed", table, field_text(row, 10), field_text(audit.column, 21));
    }
}

// Audits the listed columns of the table for the action.
void audit_columns(const char* table, const char* before, const char* after, char action) {
    ll_list* list = column_list();
    if (!list || !after) return;
    column_audit_state& s = state();
    // A list that is not null means both tables were described, so d is not null here.
    const db_description* d = std::strcmp(table, kHeaderTable) == 0 ? s.header : s.header_ec;
    column_entry entry{};
    for (int ok = ll_read0(list, 'F', &entry); ok; ok = ll_read0(list, 'N', &entry)) {
        if (_scomp(std::string_view(entry.row.table, 20), table) != 0) continue;
        // Each action has its own flag, and only 'Y' switches the audit on. A column may be
        // audited when amended but not when created.
        const char flag = action == 'C' ? entry.row.create[0] : action == 'A' ? entry.row.amend[0] : entry.row.erase[0];
        if (flag != 'Y') continue;
        const int index = audit_get_i32(entry.index);
        if (index < 0 || index >= static_cast<int>(d->columns.size())) continue;
        const db_column& column = d->columns[index];
        // Only amendments are compared. A creation or deletion writes each flagged column,
        // whatever its value.
        if (action == 'A' &&
            dd_compare_values(&column, before + column.position, after + column.position, 6, 1) == 0)
            continue;
        write_column(entry, column, table, after, before, action);
    }
}

}  // namespace

void audit_sop_keep(int slot, char table, const char* row) {
    const table_of_letter t = table_for(table);
    // A negative errcode means that the read failed and row holds nothing worth keeping; the slot
    // then keeps its earlier image.
    if (errcode < 0 || slot < 0 || slot >= kSlots || !t.name || !row) return;
    std::memcpy(t.image(slot), row, static_cast<size_t>(t.length));
}

void audit_sop_create(char table, const char* row) {
    const table_of_letter t = table_for(table);
    if (errcode < 0 || !t.name) return;
    // The audit's own database calls change errcode, while the caller still has to see the result
    // of its order write. A null row is caught in audit_columns.
    const int saved = errcode;
    audit_columns(t.name, row, row, 'C');
    errcode = saved;
}

void audit_sop_amend(int slot, char table, const char* row) {
    const table_of_letter t = table_for(table);
    if (slot < 0 || slot >= kSlots || !t.name || !row) return;
    const int saved = errcode;
    // The comparison needs the old image, so the slot is overwritten only afterwards. A second
    // amendment in the same slot is then compared with this row: 5 to 7 and 7 to 8 give two
    // audits, each with its own step. A slot that was never filled compares against zero bytes.
    audit_columns(t.name, t.image(slot), row, 'A');
    std::memcpy(t.image(slot), row, static_cast<size_t>(t.length));
    errcode = saved;
}

void audit_sop_delete(int slot, char table) {
    const table_of_letter t = table_for(table);
    if (slot < 0 || slot >= kSlots || !t.name) return;
    const int saved = errcode;
    // The kept image serves as both rows, so the deleted values are what gets written. The slot is
    // not cleared.
    audit_columns(t.name, t.image(slot), t.image(slot), 'D');
    errcode = saved;
}

long audit_sop_failures() { return failures; }

// The lock on the counter row makes two processes take their numbers in turn. The increase is
// stored before the reference is handed over.
bool audit_seqno(char* reference) {
    char value[32];
    if (!syskey_copy("CEAUSEQNO", value) || _scomp(value, "SEQNO") == 0) {
        return audit_reference_next(reference);
    }
    bool given = false;
    ABegin();
    {
        // The inner block ends the handle's life before ACommit is called.
        dbi_handle handle;
        AOpen("sysdir.m", nullptr, 1, handle.out(), 1, 0);
        char key[RECORD_KEY_MAX + 1] = "CEAUSEQNO";
        row_lock_policy policy;
        policy.give_up = [] { runlog_write(fmsg("audit_counter_locked", "CEAUSEQNO")); };
        const int status =
            wait_for_row_lock([&] { return ARead(handle.get(), 1, key, 1, 1, &syrec, sizeof syrec); }, policy);
        if (status >= 0) {
            const std::string current(trim(field_text(syrec.value, sizeof syrec.value)));
            char number[32];
            // The counter holds the last number given: "41" leads to 42, returned as ten blanks
            // and "42". An empty counter starts from the runtime's series and goes on by itself
            // from there.
            if (!current.empty()) {
                std::snprintf(number, sizeof number, "%ld", std::atol(current.c_str()) + 1);
                given = true;
            } else if (const long n = seqno(); n >= 0) {
                std::snprintf(number, sizeof number, "%ld", n);
                given = true;
            }
            if (given) {
                field_set(syrec.value, number);
                // The number counts as given only once the counter holds it,
                // so that no two events share a reference.
                given = ARewrite(handle.get(), &syrec, sizeof syrec, 1) >= 0;
                if (given) std::snprintf(reference, 13, "%12.12s", number);
            }
        }
    }
    // Reached on failure as well, so the transaction begun above does not stay open.
    ACommit();
    return given;
}
