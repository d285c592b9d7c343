/*
 * Keeps the row audit's switches and answers whether a file, a handle or a named event is audited.
 * The master switch and the special events are looked up on first need and then held in static
 * variables, so a stored setting changed later is not noticed while the held answer lasts.
 * Clearing a file is judged first by its own control rows and then by those of its extension
 * tables. A special event passes from its ceaucts.m row through AuditEventDesc, which supplies the
 * table name, into a control row shaped like those of ceauctl.m.
 */
#include "records/audit/audit_switches.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/audit/audit_control.h"
#include "records/audit/audit_tables.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"
#include "records/tables/dbfuncs.h"

namespace {

int audit_on = -1;  // -1 until AU_ON has been read
bool suspended = false;
bool change_as_add = false;

constexpr int kOrderHeaderFile = 44;  // ophead.m

// One cached special event: its code, whether it is audited, and its
// control row.
struct special_event {
    // Must stay the first member, because the list is told that its key is 10 bytes at offset 0.
    char code[11];
    char on;
    audit_control_row row;
};
static_assert(sizeof(special_event) == 85);

// Null until SpecialEventOn first needs it, and null again after SpecialEventsRelease.
ll_list* special_events = nullptr;

// A row of ceaucts.m.
struct special_control_row {
    char code[11];
    char type;
    char terminator;
    char column[21];
    char notes[4];
};
static_assert(sizeof(special_control_row) == 38);

// One matching row of the file is enough, and a file without control rows gives false because the
// loop does not run. Only the first character of clear is looked at.
bool clear_audited(int file, bool any) {
    int count = 0;
    const audit_control_row* rows = AuditControl(file, &count);
    for (int i = 0; i < count; ++i) {
        const char letter = rows[i].clear[0];
        if (letter == 'C' || letter == 'E' || letter == 'R' || (any && letter == 'S')) return true;
    }
    return false;
}

// The file's own rows can settle the answer before its extensions are looked up. An item that
// names the file itself is skipped, as its rows have been tested by then, and so are items not
// installed or marked rolled.
bool audited_on_clear(int file, bool any) {
    if (!AuditOn() || OtherCompanyActive()) return false;
    if (clear_audited(file, any)) return true;
    if (!FileExtensionsDefined(file)) return false;
    for (const fx_item& item : Fxi(file)->items)
        if (item.installed && !item.rolled && item.file != file && clear_audited(item.file, any)) return true;
    return false;
}

}  // namespace

bool AuditOn() {
    if (audit_on < 0) {
        // The first call reads a system key, later ones read nothing. Putting errcode back makes
        // both kinds of call look the same to a caller that still has to test its own last
        // operation.
        const int saved = errcode;
        audit_on = syskey_yes("AU_ON", "00") ? 1 : 0;
        errcode = saved;
    }
    return audit_on == 1;
}

void AuditSuspend() { suspended = true; }
void AuditResume() { suspended = false; }
bool AuditSuspended() { return suspended; }

void AuditChangeAsAddOn() {
    change_as_add = true;
    FileFinishRegister();
}
void AuditChangeAsAddOff() { change_as_add = false; }
bool AuditChangeAsAdd() { return change_as_add; }

bool AuditExempt(int) { return false; }

bool AuditIsHistoryTable(const char* name) {
    static const char* const kHistory[] = {"ce_retention_audit", "pop_variance_hist",  "rb_actual_charge",
                                           "rb_charge_run_hist", "rb_warning_log",     "rb_inv_history",
                                           "rb_inv_vat",         "rb_inv_pr_hist",     "rb_inv_run_history",
                                           "st_gltran_hst"};
    static const char* const kCurrency[] = {"ce_currency", "ce_currency_euro", "rb_inv_hist_eu"};
    for (const char* h : kHistory)
        if (_scomp(name, h) == 0) return true;
    // The currency tables count as history only while using_da0659() holds; the first list counts
    // without condition.
    if (using_da0659())
        for (const char* h : kCurrency)
            if (_scomp(name, h) == 0) return true;
    return false;
}

int AuditKeyTableFile(char indicator, int mode) {
    // The digit is the offset into the eight key tables: '3' gives 165 + 2 = 167.
    if (indicator >= '1' && indicator <= '8') return AUDIT_KEY_FILE_FIRST + (indicator - '1');
    constexpr char kText[] = "AuditKeyTableFile - invalid call";
    if (mode == -1) poplist({kText, "", fmsg("press_label", "F9")});
    if (mode == 1) aborterr(kText);
    return -1;
}

int AuditKeyFileOf(const char* name) { return AuditKeyFile(TableFile(name, 1)); }

bool AuditControlNext(int handle, char* row) {
    if (handle < 0) return FileRead(AUDIT_CONTROL_FILE, 1, 'N', 1, row, 0, row, 0) != 0;
    return dbi_read(handle, DBI_NEXT, row, 1, 0, row, AUDIT_CONTROL_STORED) >= 0;
}

bool FileKeyChanged(int file, const char* a, const char* b) {
    // Each part is compared where it lies: a text part ends at its
    // terminator, so the key is not one run of bytes from the first part.
    const db_key* key = dd_unique_key(FileDbt(file), "FileKeyChanged");
    for (const db_keypart& p : key->parts) {
        const size_t length = static_cast<size_t>(p.length);
        const char* x = a + p.position;
        const char* y = b + p.position;
        // Bytes behind the terminator of a text part do not count: in a part of length 5, two
        // images holding "AB" and a terminator are equal whatever the last two bytes are. Other
        // parts are compared over their full length.
        const bool differs = p.text ? _scomp(std::string_view(x, strnlen(x, length)),
                                             std::string_view(y, strnlen(y, length))) != 0
                                    : std::memcmp(x, y, length) != 0;
        if (differs) return true;
    }
    return false;
}

bool FileAuditedOnClear(int file) { return audited_on_clear(file, false); }
bool FileAuditedOnClearAny(int file) { return audited_on_clear(file, true); }

bool HandleAudited(int handle) {
    const int file = HandleFileNumber(handle);
    // A negative file number stops the test before the control rows are asked for.
    return file >= 0 && LoadedAuditControl(file) > 0;
}

// ---------------------------------------------------------------- special events

void AuditSpecialEvent(const char* code, const char* row) { FileAudit(code, 'S', 0, kOrderHeaderFile, -1, row, errcode); }

void AuditEventDesc(const char* code, char* record) {
    // The caller supplies all 76 bytes. For any code but OPCREDOVER they stay zero, and
    // SpecialEventOn takes the empty name at 51 as "no table".
    std::memset(record, 0, 76);
    if (std::strcmp(code, "OPCREDOVER") != 0) return;
    field_set(record, 51, fmsg(std::string("auddesc_") + code));
    std::snprintf(record + 51, 21, "%s", "sop_order_header");
    record[72] = 'N';
    record[74] = 'Y';
}

bool SpecialEventOn(const char* code, audit_control_row* row) {
    const int saved = errcode;
    if (!special_events) {
        special_events = new ll_list{};
        special_events->data_size = sizeof(special_event);
        special_events->dup_mode = 'U';
        special_events->key_count = 1;
        special_events->key_offset[0] = 0;
        special_events->key_length[0] = 10;
        ll_create(special_events);
        FileFinishRegister();
    }
    char key[11];
    // Padded in the same way as entry.code, so that a short code is found again. Codes that share
    // their first 10 characters share one entry.
    std::snprintf(key, sizeof key, "%-10.10s", code);
    special_event entry{};
    if (!ll_read(special_events, 'D', 0, key, &entry)) {
        std::memset(&entry, 0, sizeof entry);
        std::snprintf(entry.code, sizeof entry.code, "%-10.10s", code);
        special_control_row control{};
        char read_key[RECORD_KEY_MAX + 1];
        std::snprintf(read_key, sizeof read_key, "%s", code);
        // A missing row and type 'N' both leave entry.on at 0.
        if (FileRead(AUDIT_SPECIAL_FILE, 1, 'D', 1, read_key, 0, &control, 0) && control.type != 'N') {
            entry.on = 1;
            char description[76];
            AuditEventDesc(code, description);
            const std::string table(field_text(description + 51, 21));
            const std::string column(rtrim(field_text(control.column, sizeof control.column)));
            int index = -1;
            if (!table.empty() && control.type == 'C') {
                db_description* d = dd_describe(table.c_str(), "SpecialEventOn");
                // Only type 'C' names a single column that has to exist. An unknown one turns the
                // event off, and since that answer is cached too, the message appears once per
                // code while the list lives.
                if (!dd_column_find(d, column.c_str(), nullptr, &index)) {
                    fpopmsg("audit_unknown_column", code, column);
                    entry.on = 0;
                }
                db_undescribe(d);
            }
            if (!table.empty()) {
                // AuditControlKey returns a static text, so it is copied at once. Exactly 40 bytes
                // fill table and column; the terminator behind them is already zero.
                std::memcpy(entry.row.table, AuditControlKey(table.c_str(), column.empty() ? "ALL" : column.c_str()),
                            40);
                audit_put_i32(entry.row.column_index, control.type == 'C' ? index : -1);
            }
            entry.row.add[0] = control.type;
            std::memcpy(entry.row.add_notes, control.notes, sizeof entry.row.add_notes);
        }
        // Written for events that are off as well, which spares a further read of ceaucts.m each
        // time they are asked about.
        ll_write(special_events, &entry);
    }
    // The caller's row is left untouched when the event is off, and a null row just asks the
    // question.
    if (entry.on && row) std::memcpy(row, &entry.row, sizeof entry.row);
    errcode = saved;
    return entry.on != 0;
}

void SpecialEventsRelease() {
    if (!special_events) return;
    // The list releases its contents before its header is deleted. The null pointer lets a later
    // SpecialEventOn build a new list.
    ll_destroy(special_events);
    delete special_events;
    special_events = nullptr;
}
