/*
 * Turns stored audit rows into texts for screens and prints, in two stages. First an event is
 * found by its reference, and its saved columns are gathered into a linked list, either from whole
 * row images or from the four value tables, with notes hung on the lines. Then keys, events and
 * notes are flattened into lists of named text fields, which can be bound to a print section or
 * put on a form. The caller creates the list before any filling routine runs and releases a column
 * list with au_column_list_free, because its lines own heap copies of their notes. The value-table
 * scan depends on the read position of the audit file, so its reads must stay in sequence.
 */
#include "records/audit/audit_rows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/print/print.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/audit/audit_control.h"
#include "records/audit/audit_services.h"
#include "records/audit/audit_switches.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "records/services/narrative_codes.h"
#include "records/tables/dbfuncs.h"
#include "records/tables/generic.h"

namespace {

constexpr int kImagePrefix = 16;  // reference, image letter and filler before a saved row
// Widest format given to a key value; a column of 78 or more, or one that cannot be found, is
// shown as "-S78".
constexpr int kSlotMax = 78;

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// Cuts text that is too long and always ends it with NUL. The size must be at least 1, because
// size - 1 is unsigned and would wrap round at 0.
void text_into(char* out, size_t size, std::string_view text) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Both line structs start with their name, so the key at offset 0 over 20 bytes is the column
// name; keep name as their first member. The list is cleared first, so calling this on a list in
// use would lose its lines.
void list_make(ll_list* list, int32_t size) {
    std::memset(list, 0, sizeof *list);
    list->data_size = size;
    list->dup_mode = 'U';
    list->key_count = 1;
    list->key_offset[0] = 0;
    list->key_length[0] = 20;
    ll_create(list);
}

// Gives null when there is no description, so callers test the result before using type or width.
const db_column* key_column(const db_description* d, const db_key* key, size_t part) {
    return d ? db_findcol(d, key->parts[part].column.c_str()) : nullptr;
}

// The notes of the event under the column name, read into notes; false
// when there are none.
bool read_notes(const audit_event_row* event, const char* column, audit_notes_record* notes) {
    std::memset(notes, 0, sizeof *notes);
    std::memcpy(notes->reference, event->reference, sizeof notes->reference);
    // The notes key is the reference plus the column name blank-padded to 20, so "ALL" is looked
    // up as ALL and 17 blanks.
    std::snprintf(notes->column, sizeof notes->column, "%-20.20s", column);
    if (FileRead(AUDIT_NOTES_FILE, 1, 'D', 1, nullptr, 0, notes, 0)) return true;
    // The key fields were filled for the read, so they are cleared again here. au_event_view_build
    // ignores the result and relies on finding an empty record when there are no notes.
    std::memset(notes, 0, sizeof *notes);
    return false;
}

// Only a change has a value before it, so previous values and the "*" mark both depend on this
// test.
bool is_change(const audit_event_row* event) { return event->action == 'C'; }

}  // namespace

// The counter is the last number already used, not the next free one: with counter 4 and three
// fields, the fields become 5, 6 and 7, and 7 is returned for the next call.
int au_fields_bind(const au_fields& fields, int counter) {
    for (const au_field& f : fields) usefield_text(++counter, f.name, f.element, f.text, f.format);
    return counter;
}

void au_fields_put(const char* form, const au_fields& fields) {
    for (const au_field& f : fields) {
        if (f.element > 0)
            putarray(form, f.name, f.element, f.text);
        else
            putfield(form, f.name, f.text);
    }
}

std::string au_table_path(const db_description* d) {
    if (d->directory.empty()) return d->file;
    // The master path is joined without a separator, so _mdpath has to end with its own.
    if (d->directory == "@master") return std::string(_mdpath) + d->file;
    char path[600];
    buildpath(path, d->directory.c_str(), d->file.c_str());
    return path;
}

int au_table_open(const db_description* d) {
    // The file name comes from a stored row: it must be a name, not a path.
    if (!plain_file_name(d->file, 20)) return errcode = DBI_ERROR;
    // The path is built only after the file name has passed the check above; keep that order,
    // since the name goes into the path as it stands.
    const std::string path = au_table_path(d);
    return dbi_genopen(path.c_str(), d->name.c_str(), 0, d->generic, 0);
}

void au_column_list_make(ll_list* list) { list_make(list, sizeof(au_column_line)); }
void au_row_list_make(ll_list* list) { list_make(list, sizeof(au_row_line)); }

// ---------------------------------------------------------------- keys

int AudEncodePrimaryKey(const db_description* description, const audit_key_record* key, char* out, size_t size) {
    const db_description* d = description;
    if (!d) d = FileDbt(TableFile(key->table, 1));
    const db_key* unique = dd_unique_key(d, "AudEncodePrimaryKey");
    std::string text;
    // Padding each part keeps the later parts at their fixed offsets. With parts of length 3 and
    // 6, the slots "AB" and "1234567" give "AB 123456". At most 8 parts are taken from the record.
    for (size_t i = 0; i < unique->parts.size() && i < 8; ++i) {
        const int length = unique->parts[i].length;
        char part[256];
        std::snprintf(part, sizeof part, "%-*.*s", length, length, key->values[i]);
        text += part;
    }
    // The NUL is counted too, so a 9-character key needs a size of 10. On -1 nothing has been
    // written to out.
    if (text.size() + 1 > size) return -1;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

bool au_key_slot_blank(const char* slot, int type) {
    // An empty slot, blanks and "00000000" all convert to 0, so each counts as no date.
    if (type == DB_DATEDIGITS) return std::atol(slot) == 0;
    return trim(slot).empty();
}

// Still works for a table that is not known: without a description each slot is shown as plain
// text at the widest format. The prefix must not be null here, unlike in au_notes_value_list.
au_fields au_key_value_list(const audit_key_record* key, const char* prefix, const db_key* unique_key, int dates) {
    au_fields fields;
    const int file = TableFile(key->table, 0);
    const db_description* d = file >= 0 ? FileDbt(file) : nullptr;
    for (size_t i = 0; i < unique_key->parts.size() && i < 8; ++i) {
        const db_column* c = key_column(d, unique_key, i);
        std::string shown = key->values[i];
        std::string format = "-S" + std::to_string(c && c->width < kSlotMax ? c->width : kSlotMax);
        if (c && c->type == DB_DATEDIGITS) {
            const long day = std::atol(key->values[i]);
            // With dates set, the slot is read as a day number and converted, and 0 or less is
            // shown as empty. Otherwise the text comes from the separate dates slot of the same
            // part.
            shown = dates ? (day > 0 ? datconv(day) : std::string()) : std::string(key->dates[i]);
            format = "-S8";
        }
        // Parts are numbered from 1, so the first part under the prefix "to" becomes
        // "tokey_column_value1".
        fields.push_back({std::string(prefix) + "key_column_value" + std::to_string(i + 1), 0, shown, format});
    }
    return fields;
}

int au_key_value_fields(const audit_key_record* key, int counter, const char* prefix, const db_key* unique_key,
                        int dates) {
    return au_fields_bind(au_key_value_list(key, prefix, unique_key, dates), counter);
}

au_fields au_key_range_list(const audit_key_record* from, const audit_key_record* to, const db_key* unique_key) {
    au_fields fields = au_key_value_list(from, "", unique_key, 1);
    if (to) {
        // The "to" prefix keeps the upper bound's names apart from the lower bound's, as both go
        // into one list.
        const au_fields upper = au_key_value_list(to, "to", unique_key, 1);
        fields.insert(fields.end(), upper.begin(), upper.end());
    }
    return fields;
}

int au_key_range_fields(const audit_key_record* from, const audit_key_record* to, int counter,
                        const db_key* unique_key) {
    return au_fields_bind(au_key_range_list(from, to, unique_key), counter);
}

// ---------------------------------------------------------------- saved data

int ReadAuditRow(const db_description* description, int handle, const char* reference, char letter, char* row,
                 int pop) {
    if (handle < 0) return 0;
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1];
    // The image key is 13 characters, the reference padded to 12 and then the letter: reference
    // "42" with letter P gives 42, ten blanks and P.
    std::snprintf(key, sizeof key, "%-*.*s%c", 12, 12, reference, letter);
    const int length = description->reclen + kImagePrefix;
    std::vector<char> image(static_cast<size_t>(length));
    if (dbi_read(handle, DBI_EQUAL, key, 1, 0, image.data(), length) < 0) {
        if (pop) fpopmsg("failed_read_row", description->name, trimmed(reference), std::string(1, letter));
        return 0;
    }
    // The saved row starts after the 12 reference bytes, the letter and 3 bytes of filler. The
    // caller's buffer must hold reclen bytes, and it is left untouched when the read fails.
    std::memcpy(row, image.data() + kImagePrefix, static_cast<size_t>(description->reclen));
    return -1;
}

std::string au_column_text(const char* table, const db_column& column, const char* row, const char* decimals) {
    char out[81] = "";
    const int period = dd_period_unit_column(table, column.name.c_str());
    // Only text columns pass their width; other types pass 0. Null decimals are accepted and
    // passed on as an empty text.
    const int width = db_type_is_text(column.type) ? column.width : 0;
    DbValToExternal(out, row + column.position, column.type, period, width, decimals ? decimals : "", 80, 1);
    return out;
}

void AttachAudValNotes(const audit_event_row* event, const char* column, au_column_line* line) {
    // The event's own flag is tested first, which saves a read of the notes table for each column
    // of an event without notes.
    if (event->notes != 'Y') return;
    audit_notes_record notes;
    if (!read_notes(event, column, &notes)) return;
    // The copy belongs to the line. Once the line is in a list, au_column_list_free deletes it;
    // until then the caller must.
    line->notes = new audit_notes_record(notes);
}

void BuildAudValsFromRow(const db_description* description, const audit_event_row* event, const char* image,
                         const char* previous, ll_list* list, const char* decimals) {
    const db_key* unique = dd_unique_key(description, "BuildAudValsFromRow");
    for (size_t i = 0; i < description->columns.size(); ++i) {
        const db_column& c = description->columns[i];
        // Key columns are left out because the key record already carries their values.
        if (dd_key_has_column(c.name.c_str(), unique)) continue;
        au_column_line line{};
        text_into(line.name, sizeof line.name, c.name);
        // A null image leaves the value empty, and the line is still added.
        if (image) text_into(line.value, sizeof line.value, au_column_text(description->name.c_str(), c, image, decimals));
        if (is_change(event) && previous) {
            text_into(line.previous, sizeof line.previous,
                      au_column_text(description->name.c_str(), c, previous, decimals));
            // The two images are compared, not the shown texts, because those are cut to 80
            // characters and could look alike when the columns differ.
            if (image && dd_compare_rows(description, static_cast<int>(i), image, previous) != 0)
                std::strcpy(line.changed, "*");
        }
        AttachAudValNotes(event, c.name.c_str(), &line);
        // The list takes over the notes only when it accepts the line. A refused line, such as a
        // second one with the same name, would otherwise leak them.
        if (!ll_write_quiet(list, &line)) delete line.notes;
    }
}

void au_value_rows(const char* table, const audit_event_row* event, ll_list* list, int value_file, char flag,
                   const char* decimals) {
    if (flag != 'Y') return;
    audit_value_record v{};
    std::memcpy(v.reference, event->reference, sizeof v.reference);
    // Only sets the position for the 'N' reads below, so its result is ignored: the key has a
    // reference but no column name, and need not match a row.
    FileRead(value_file, 1, 'D', 1, nullptr, 0, &v, 0);
    for (;;) {
        audit_value_record row{};
        if (!FileRead(value_file, 1, 'N', 1, nullptr, 0, &row, 0)) break;
        // Rows of one reference lie together in key order, so the first row with another reference
        // ends the event.
        if (std::strncmp(row.reference, event->reference, 12) != 0) break;
        au_column_line line{};
        const std::string column = trimmed(field_text(row.column, sizeof row.column));
        text_into(line.name, sizeof line.name, column);
        au_value_external(table, &row, row.value, decimals, line.value);
        if (is_change(event)) {
            au_value_external(table, &row, row.previous, decimals, line.previous);
            // Nothing is compared here: a value row of a change is marked as changed simply
            // because it is there.
            std::strcpy(line.changed, "*");
        }
        AttachAudValNotes(event, column.c_str(), &line);
        if (!ll_write_quiet(list, &line)) delete line.notes;
    }
}

// The file must be a known table, since its description is used without a test. The count returned
// is that of the whole list, so start with an empty one to get the event's own count. A level
// other than 'R' or 'C' adds nothing.
int au_event_columns(int file, const audit_event_row* event, ll_list* list, const char* decimals, int pop) {
    const db_description* d = FileDbt(file);
    if (event->level == 'R') {
        const int handle = AuditRowHandle(file, pop ? "failed_open_row" : nullptr);
        if (handle >= 0) {
            std::vector<char> image(static_cast<size_t>(d->reclen));
            std::vector<char> before(static_cast<size_t>(d->reclen));
            // The image is stored under the letter of the action itself, so a change has its new
            // row under 'C' and its old row under 'P'. Lines are built only after every image
            // needed has been read, so a change is never listed with one side missing.
            bool read = ReadAuditRow(d, handle, event->reference, event->action, image.data(), pop) != 0;
            if (read && is_change(event)) read = ReadAuditRow(d, handle, event->reference, 'P', before.data(), pop) != 0;
            if (read) BuildAudValsFromRow(d, event, image.data(), is_change(event) ? before.data() : nullptr, list, decimals);
            CloseAuditRowHandle(file);
        }
    } else if (event->level == 'C') {
        // The order must match the four flags in event->values: flag 0 goes with AUDIT_VALUE_FEW,
        // flag 3 with AUDIT_VALUE_OTHER. The saved_ fields in au_event_field_list use the same
        // order.
        static constexpr int kValueFiles[] = {AUDIT_VALUE_FEW, AUDIT_VALUE_MANY, AUDIT_VALUE_COMMON, AUDIT_VALUE_OTHER};
        for (int i = 0; i < 4; ++i) au_value_rows(d->name.c_str(), event, list, kValueFiles[i], event->values[i], decimals);
    }
    return list->count;
}

void au_column_list_free(ll_list* list) {
    // A list that was never created is left alone, provided its struct was cleared so that state
    // can be trusted.
    if (list->state != LL_CREATED) return;
    au_column_line line;
    // The notes go first, while the lines can still be read. Don't pass a list made by
    // au_row_list_make: its lines have no notes pointer, so delete would be given a stray value.
    for (int ok = ll_read0(list, 'F', &line); ok; ok = ll_read0(list, 'N', &line)) delete line.notes;
    ll_destroy(list);
}

// Works like BuildAudValsFromRow for a single row without an event, so the lines own nothing and a
// refused one needs no cleaning up.
void BuildColValsFromRow(const db_description* description, const char* row, ll_list* list, const char* decimals) {
    const db_key* unique = dd_unique_key(description, "BuildColValsFromRow");
    for (const db_column& c : description->columns) {
        if (dd_key_has_column(c.name.c_str(), unique)) continue;
        au_row_line line{};
        text_into(line.name, sizeof line.name, c.name);
        text_into(line.value, sizeof line.value, au_column_text(description->name.c_str(), c, row, decimals));
        ll_write_quiet(list, &line);
    }
}

// ---------------------------------------------------------------- events

int au_event_view_build(int file, const audit_key_record* key, au_event_view* view, ll_list* list,
                        const char* decimals, int pop) {
    // The view is cleared as raw bytes, so au_event_view must stay plain data without std::string
    // members. The key must not point into the view, or it would be wiped before it is copied.
    std::memset(view, 0, sizeof *view);
    view->key = *key;
    char reference[RECORD_KEY_MAX + 1];
    std::snprintf(reference, sizeof reference, "%.12s", key->reference);
    if (!FileRead(AUDIT_EVENT_FILE, 1, 'D', 1, reference, 0, &view->event, 0)) return 0;
    text_into(view->time, sizeof view->time, au_time_text(audit_get_i32(view->event.time)));
    // Notes on the event as a whole are stored under the column name "ALL"; notes on single
    // columns go on the column lines instead.
    if (view->event.notes == 'Y') read_notes(&view->event, "ALL", &view->notes);
    au_event_columns(file, &view->event, list, decimals, pop);
    // Success means that the event was read. The list may still be empty, for instance when a row
    // image was missing.
    return -1;
}

// References are compared as text, so the order holds only when they are written alike:
// "000000000100" with parent "000000000105" is a super event, while "000000000101" with parent
// "000000000100" is a sub event. With a blank or equal parent it is neither.
bool au_event_is_super(const audit_event_row* event) {
    const std::string_view own = field_text(event->reference, sizeof event->reference);
    const std::string_view parent = field_text(event->parent, sizeof event->parent);
    return !trim(parent).empty() && own < parent;
}

bool au_event_is_sub(const audit_event_row* event) {
    const std::string_view own = field_text(event->reference, sizeof event->reference);
    const std::string_view parent = field_text(event->parent, sizeof event->parent);
    return !trim(parent).empty() && own > parent;
}

std::string au_event_text(const audit_event_row* event) {
    switch (event->action) {
        case 'A': return fmsg("event_add");
        case 'B': return fmsg(au_event_is_super(event) ? "event_batch_delete_s" : "event_batch_delete");
        case 'C': return fmsg("event_change");
        case 'D': return fmsg("event_delete");
        // A special event has no fixed text, so its own code is shown; a letter not listed here is
        // shown as it is.
        case 'S': return trimmed(field_text(event->event_code, sizeof event->event_code));
        case 'Z': return fmsg("event_current");
        default: return std::string(1, event->action);
    }
}

bool au_event_shown(const audit_event_row* event) {
    // Tested before the action, so a super event stays out even when it is a special event whose
    // description asks to be shown.
    if (au_event_is_super(event)) return false;
    if (event->action != 'S') return true;
    char description[76] = {};
    const std::string code = trimmed(field_text(event->event_code, sizeof event->event_code));
    AuditEventDesc(code.c_str(), description);
    // The byte at offset 74 of the description is the show flag. The buffer starts as zeros, so a
    // description that is not filled in leaves the event out.
    return description[74] == 'Y';
}

std::string au_time_text(long time) {
    if (time < 0) return "";
    // The converter is handed the address of a stored value, so the time must first be narrowed to
    // 4 bytes; long is wider on some platforms.
    const int32_t value = static_cast<int32_t>(time);
    char out[41] = "";
    DbValToExternal(out, &value, DB_TIME, 0, 0, "", 40, 1);
    return out;
}

au_fields au_event_field_list(const au_event_view* view) {
    const audit_event_row& e = view->event;
    const long date = audit_get_i32(e.date);
    const std::string parent = trimmed(field_text(e.parent, sizeof e.parent));
    const std::string option = trimmed(field_text(e.program_name, sizeof e.program_name));
    const std::string event_name = trimmed(field_text(e.event_code, sizeof e.event_code));
    // A zero byte in a one-character column becomes a blank, so the text never consists of a lone
    // NUL.
    au_fields f = {
        {"audit_reference", 0, trimmed(field_text(e.reference, sizeof e.reference)), "-N12.0"},
        {"audit_event", 0, std::string(1, e.action ? e.action : ' '), "-U1"},
        {"audit_user", 0, trimmed(field_text(e.user, sizeof e.user)), "-S8"},
        {"audit_program", 0, trimmed(field_text(e.program, sizeof e.program)), "-S32"},
        {"audit_date", 0, date > 0 ? datconv(date) : std::string(), "-D8"},
        {"audit_time", 0, view->time, "-S8"},
        {"audit_key_table", 0, std::string(1, e.key_table ? e.key_table : ' '), "-U1"},
        {"audit_saved", 0, std::string(1, e.level ? e.level : ' '), "-U1"},
        {"saved_few_char", 0, std::string(1, e.values[0] ? e.values[0] : ' '), "-Y1"},
        {"saved_many_char", 0, std::string(1, e.values[1] ? e.values[1] : ' '), "-Y1"},
        {"saved_common", 0, std::string(1, e.values[2] ? e.values[2] : ' '), "-Y1"},
        {"saved_other", 0, std::string(1, e.values[3] ? e.values[3] : ' '), "-Y1"},
        {"maybe_notes", 0, std::string(1, e.notes ? e.notes : ' '), "-Y1"},
    };
    // The number of fields varies: these two appear only with a parent, and event_name_desc only
    // with an event code. Callers that bind must go on from the returned counter, not from a fixed
    // count.
    if (!parent.empty()) {
        // The field name stays the same for both cases and only the label changes: for a super
        // event the reference it carries is the closing one, for a sub event it is that of its
        // super event.
        f.push_back({"super_audit_ref_:", 0, fmsg(au_event_is_super(&e) ? "end_audit_ref_:" : "super_audit_ref_:"), "-S78"});
        f.push_back({"super_audit_ref", 0, parent, "-N12.0"});
    }
    f.push_back({"option_name", 0, option, "-S20"});
    f.push_back({"option_description", 0, option.empty() ? std::string() : prog_desc_or_blank(option.c_str()), "-S32"});
    f.push_back({"event_name", 0, event_name, "-S10"});
    // The message name is built from the code, so a code LOGIN looks up "auddesc_LOGIN".
    if (!event_name.empty()) f.push_back({"event_name_desc", 0, fmsg("auddesc_" + event_name), "-S50"});
    f.push_back({"name_or_event", 0, au_event_text(&e), "-S78"});
    return f;
}

int au_event_fields(const au_event_view* view, int counter) {
    return au_fields_bind(au_event_field_list(view), counter);
}

au_fields au_notes_value_list(const audit_notes_record* notes, const char* prefix) {
    const std::string p = prefix ? prefix : "";
    au_fields f;
    const std::string column = trimmed(field_text(notes->column, sizeof notes->column));
    // Names the column only for notes on a single column. These two fields do not take the prefix,
    // unlike the rest.
    if (_scomp(column, "ALL") != 0) {
        f.push_back({"notes_column_name_:", 0, fmsg("notes_column_name_:"), "-S18"});
        f.push_back({"notes_column_name", 0, column, "-S20"});
    }
    const std::string type = trimmed(field_text(notes->type, sizeof notes->type));
    const std::string code = trimmed(field_text(notes->code, sizeof notes->code));
    f.push_back({p + "notes_type", 0, type, "-S3"});
    f.push_back({p + "notes_type_desc", 0, type.empty() ? std::string() : narr_type_desc(type.c_str()), "-S30"});
    f.push_back({p + "notes_code_:", 0, fmsg("notes_code_:"), "-S18"});
    f.push_back({p + "free_text_:", 0, fmsg("free_text_:"), "-S18"});
    // A notes code is looked up within its type, so both are passed; a blank code gives an empty
    // text without a lookup.
    f.push_back({p + "notes_code_desc", 0, code.empty() ? std::string() : narr_code_desc(type.c_str(), code.c_str()),
                 "-S40"});
    f.push_back({p + "notes_code", 0, code, "-S10"});
    f.push_back({p + "notes_text1", 0, trimmed(field_text(notes->line1, sizeof notes->line1)), "-S60"});
    f.push_back({p + "notes_text2", 0, trimmed(field_text(notes->line2, sizeof notes->line2)), "-S60"});
    return f;
}

int au_notes_value_fields(const audit_notes_record* notes, int counter, const char* prefix) {
    return au_fields_bind(au_notes_value_list(notes, prefix), counter);
}
