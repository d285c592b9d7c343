/*
 * Turns one table operation into audit rows. DoFileAudit lets mark_rows pick the control rows that
 * apply and settle a level ('E' event only, 'C' changed values, 'R' row images), then writes the
 * event, its key row and the images or values, and runs the notes forms. The helpers share one
 * audit_run with the operation, the event being filled and the running cost. The event goes first,
 * since its 12-character reference is copied into the other rows. A super event leaves its
 * reference behind for the file; later events copy it as their parent until AuditSuperEnd closes
 * the group.
 */
#include "records/audit/row_audit.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/dates.h"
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
#include "records/audit/audit_control.h"
#include "records/audit/audit_services.h"
#include "records/audit/audit_tables.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/tables/dbfuncs.h"
#include "records/tables/generic.h"

namespace {

constexpr char kNotesForm[] = "Aaudit_notes_entry";
constexpr char kSubNotesForm[] = "Aaudit_notes_sub";

// The value table of a column, what its value row counts in the level
// choice, its text kind and how many bytes of the value are kept.
struct value_place {
    int file = -1;  // -1: no value table, the event needs row images
    // Added to audit_run::cost for each changed column; write_event weighs the sum against the
    // cost of row images.
    int cost = 0;
    char kind = 0;
    int bytes = 0;
    bool text = false;
};

// Characters a column holds (a terminated text keeps one byte for its end).
int column_chars(const db_column& c) { return c.terminated && c.width > 0 ? c.width - 1 : c.width; }

// Chooses by type and by character count, not by byte width: a terminated text of width 31 holds
// 30 characters and goes to AUDIT_VALUE_FEW, one of width 81 holds 80 and still fits
// AUDIT_VALUE_MANY, and one of width 100 holds 99 and gets the empty place with file -1. The empty
// place pushes an event to row images in mark_rows, so a new column type needs a case here before
// its values can be kept one by one.
value_place place_of(const db_column& c) {
    const int chars = column_chars(c);
    switch (c.type) {
        case DB_TEXT:
            if (chars <= 32) return {AUDIT_VALUE_FEW, 143, 'F', 32, true};
            if (chars <= 80) return {AUDIT_VALUE_MANY, 239, 'M', 80, true};
            return {};
        case DB_LONG:
        case DB_DATE:
        case DB_INT: return {AUDIT_VALUE_COMMON, 144, 0, 4, false};
        case DB_DOUBLE: return {AUDIT_VALUE_COMMON, 144, 0, 8, false};
        case DB_DATETEXT:
            if (chars <= 10) return {AUDIT_VALUE_COMMON, 144, 0, 10, true};
            return {};
        case DB_YESNO: return {AUDIT_VALUE_OTHER, 164, 0, 1, false};
        case DB_DIGITS:
            if (chars <= 8) return {AUDIT_VALUE_OTHER, 164, 0, 8, true};
            return {};
        case DB_DATEDIGITS:
            if (chars <= 6) return {AUDIT_VALUE_OTHER, 164, 0, 6, true};
            return {};
        case DB_TIMEDIGITS:
            if (chars <= 5) return {AUDIT_VALUE_OTHER, 164, 0, 5, true};
            return {};
        case DB_TIME:
        case DB_SECONDS:
        case DB_MINUTES:
        case DB_TIMEMIN: return {AUDIT_VALUE_OTHER, 164, 0, 4, false};
        case DB_SHORT: return {AUDIT_VALUE_OTHER, 164, 0, 2, false};
        default: return {};
    }
}

// The control row's letter and notes type for an action (adds and special
// events share theirs).
char letter_for(const audit_control_row& r, char action) {
    switch (action) {
        case 'A':
        case 'S': return r.add[0];
        case 'C': return r.change[0];
        case 'D': return r.erase[0];
        case 'B': return r.clear[0];
        default: return 'N';
    }
}

// The view points into r and must not outlive the control row. An unknown action or a blank type
// gives an empty view, which callers take as no notes.
std::string_view notes_type_for(const audit_control_row& r, char action) {
    const char* t = nullptr;
    switch (action) {
        case 'A':
        case 'S': t = r.add_notes; break;
        case 'C': t = r.change_notes; break;
        case 'D': t = r.erase_notes; break;
        case 'B': t = r.clear_notes; break;
        default: return {};
    }
    return trim(field_text(t, 4));
}

// A null row on either side counts as different, so under letter 'C' an operation with no previous
// row takes in every column. Index -1 is how mark_rows asks about the row as a whole.
bool column_differs(const db_description* d, int index, const char* image, const char* previous) {
    if (!image || !previous) return true;
    return dd_compare_rows(d, index, image, previous) != 0;
}

// Copies the value of a column from a row into a value field (81 bytes).
void copy_value(char* out, const db_column& c, const value_place& p, const char* row) {
    // The field is cleared in full first, so a short value ends in zeros and a text of 80 bytes
    // still has a zero after it in the 81st. With no row the field stays zero.
    std::memset(out, 0, 81);
    if (!row) return;
    if (p.text) {
        const std::string_view v = field_text(row + c.position, static_cast<size_t>(c.width));
        std::memcpy(out, v.data(), v.size() < static_cast<size_t>(p.bytes) ? v.size() : static_cast<size_t>(p.bytes));
    } else {
        // Binary values are copied as stored, in the smaller of the two sizes, so neither the
        // column nor the kept length is overrun.
        std::memcpy(out, row + c.position, static_cast<size_t>(p.bytes < c.width ? p.bytes : c.width));
    }
}

// State of one DoFileAudit call. The row pointers are borrowed from the caller and are good only
// for that call. mark_rows and write_event fill event; the functions after them read its
// reference.
struct audit_run {
    const char* code;
    char action;
    int super;
    int file;
    const char* image;
    const char* previous;
    const db_description* d;
    const db_key* unique;
    audit_event_row event{};
    audit_key_record key{};
    // Stays 0 until a control row applies. Once it is 'R' it is not lowered again.
    char level = 0;
    long cost = 0;
};

// Marks the control rows that apply and works out the level, the value
// flags and the notes flag of the event.
void mark_rows(audit_run& a, audit_control_row* rows, int count) {
    bool all_costed = false;
    // While a parent event is open and SubAuditNotes is off, the notes flag is held back, so
    // DoFileAudit opens no notes form for the single events.
    const bool parent_without_notes = SuperAuditRef(a.file) && !SubAuditNotes(a.file);
    for (int i = 0; i < count; ++i) {
        audit_control_row& r = rows[i];
        const char letter = letter_for(r, a.action);
        const int index = audit_get_i32(r.column_index);
        // 'S' applies to super events only; 'N' and other letters leave the row out.
        bool marked = letter == 'E' || letter == 'C' || letter == 'R' || (letter == 'S' && a.super);
        // A change marks a control row only if its own column differs, so a row for name alone
        // gives no event when just a quantity changed. Other actions skip the comparison.
        if (marked && a.action == 'C')
            marked = index < 0 ? column_differs(a.d, -1, a.image, a.previous)
                               : column_differs(a.d, index, a.image, a.previous);
        // Written for rows that do not apply as well, so a mark from an earlier operation cannot
        // linger in the caller's rows.
        audit_put_i32(r.mark, marked ? 1 : 0);
        if (!marked) continue;
        if (!notes_type_for(r, a.action).empty() && !parent_without_notes) a.event.notes = 'Y';
        // A super event stays at 'E' whatever its letter, so it gets neither images nor value
        // rows.
        if (a.super) {
            a.level = 'E';
            continue;
        }
        if (letter == 'C') {
            if (a.level != 'R') a.level = 'C';
            std::vector<int> columns;
            // A whole-row entry covers the named columns too. Costs added by named rows before it
            // are dropped and named rows after it are skipped, so a changed name with entries for
            // both ALL and name is counted once in either order.
            if (index < 0) {
                a.cost = 0;
                all_costed = true;
                for (int c = 0; c < static_cast<int>(a.d->columns.size()); ++c)
                    if (column_differs(a.d, c, a.image, a.previous)) columns.push_back(c);
            } else if (!all_costed && index < static_cast<int>(a.d->columns.size())) {
                columns.push_back(index);
            }
            for (int c : columns) {
                const value_place p = place_of(a.d->columns[c]);
                // One such column moves the whole event to row images. Flags already set for other
                // columns go back to 'N' in write_event.
                if (p.file < 0) {
                    a.level = 'R';
                    continue;
                }
                a.cost += p.cost;
                // The distance from AUDIT_VALUE_FEW is the flag's place, so a changed short text
                // sets the first flag.
                a.event.values[p.file - AUDIT_VALUE_FEW] = 'Y';
            }
        } else if (letter == 'R') {
            a.level = 'R';
        } else if (letter == 'E' && !a.level) {
            // 'E' only fills an empty level and cannot lower the 'C' or 'R' of an earlier row.
            a.level = 'E';
        }
    }
}

// Completes and writes the event row; false when the audit stops here.
bool write_event(audit_run& a) {
    if (!audit_reference_next(a.event.reference)) {
        fpopmsg("audit_sequence");
        return false;
    }
    // A super event becomes the parent of later events and names none itself. Another event copies
    // the open parent's reference, if there is one.
    if (a.super)
        SetSuperAuditRef(a.file, a.event.reference);
    else if (const char* parent = SuperAuditRef(a.file))
        std::snprintf(a.event.parent, sizeof a.event.parent, "%s", parent);
    // Weighs the values against whole images, two of them for a change. For a 35-byte row that is
    // (35 + 38) * 2 = 146: two short texts at 143 each make 286 and raise the level to 'R', while
    // one number at 144 leaves it at 'C'.
    long image_cost = FileRecLen(a.file) + 38L;
    if (a.action == 'C') image_cost *= 2;
    if (a.level == 'C' && a.cost > image_cost) a.level = 'R';
    // The flags tell which value tables hold rows of the event, so they are all 'N' when the level
    // ends as 'E' or 'R'.
    if (a.level != 'C') std::memset(a.event.values, 'N', sizeof a.event.values);
    AuditKeyFile(a.file);
    field_set(a.event.user, ch_getuser());
    field_set(a.event.program, getprog());
    audit_put_i32(a.event.date, static_cast<int32_t>(sysdate[0] ? datchk(sysdate) : today()));
    audit_put_i32(a.event.time, static_cast<int32_t>(systimn(eff_time())));
    a.event.key_table = AuditKeyTableInd(a.file);
    a.event.level = a.level;
    field_set(a.event.program_name, prog_name_or_blank());
    field_set(a.event.event_code, a.code ? a.code : "");
    if (!FileWrite(AUDIT_EVENT_FILE, 2, &a.event, 0)) {
        fpopmsg("aud_fail_write_event", a.action, a.d->name, a.event.reference);
        // Later events must not name a parent that was never written.
        if (a.super) SetSuperAuditRef(a.file, nullptr);
        return false;
    }
    return true;
}

// A clear has no image, so its key row carries the table name and the reference with the key
// columns left empty.
void write_key(audit_run& a) {
    field_set(a.key.table, a.d->name);
    std::memcpy(a.key.reference, a.event.reference, sizeof a.key.reference);
    if (a.image) {
        int first = 0;
        PrimaryKeyProperties(a.d, &first, nullptr, nullptr);
        AudExtractPrimaryKey(a.d, &a.key, a.image + first);
    }
    const int key_file = AuditKeyFile(a.file);
    // A table of more than eight key columns has no key table: its events
    // are kept without a key row.
    if (key_file < 0 || !FileWrite(key_file, 2, &a.key, 0))
        fpopmsg("aud_fail_write_key", a.d->name, a.event.reference);
}

// An image row is a 16-byte head followed by the table row: the reference in bytes 0 to 11, the
// letter in byte 12, zeros up to 15. A change gives two rows under one reference, told apart by
// the letter: 'C' with the new row and 'P' with the old one.
void write_images(audit_run& a) {
    const int handle = AuditRowHandle(a.file, "aud_fail_open_row");
    if (handle < 0) return;
    const int length = FileRecLen(a.file);
    std::vector<char> row(static_cast<size_t>(length) + 16);
    auto put = [&](char letter, const char* image) {
        // One buffer serves both rows, so it is cleared before each; a null image leaves the data
        // part zero.
        std::fill(row.begin(), row.end(), '\0');
        std::memcpy(row.data(), a.event.reference, 12);
        row[12] = letter;
        if (image) std::memcpy(row.data() + 16, image, static_cast<size_t>(length));
        if (dbi_write(handle, row.data(), length + 16, 0) < 0)
            fpopmsg("aud_fail_write_row", a.d->name, a.event.reference);
    };
    put(a.action, a.image);
    if (a.action == 'C') put('P', a.previous);
}

// The name is padded with spaces to 20 characters, and a reader must build its key with the same
// padding. The previous value stays zero unless the action is a change.
void write_value(audit_run& a, int index, const char* column_name) {
    const db_column& c = a.d->columns[index];
    const value_place p = place_of(c);
    // mark_rows has already raised the level to 'R' for a column without a value table, so at
    // level 'C' this return is a backstop.
    if (p.file < 0) return;
    audit_value_record v{};
    std::memcpy(v.reference, a.event.reference, sizeof v.reference);
    std::snprintf(v.column, sizeof v.column, "%-20.20s", column_name);
    audit_put_i32(v.type, c.type);
    audit_put_i32(v.kind, p.kind);
    copy_value(v.value, c, p, a.image);
    if (a.action == 'C') copy_value(v.previous, c, p, a.previous);
    if (!FileWrite(p.file, 2, &v, 0)) fpopmsg("aud_fail_write_value", a.d->name, c.name, a.event.reference);
}

// The description of an event for the notes forms.
std::string event_description(const char* code, char action, const std::string& table) {
    if (action == 'S') return fmsg(std::string("auddesc_") + code, table);
    return fmsg(std::string("audnote_") + action, table);
}

}  // namespace

// Right alignment makes references compare as text in number order: 99 becomes ten spaces and 99,
// 100 nine spaces and 100, and a space sorts before a digit. On failure reference is left
// untouched, so test the result before using it.
bool audit_reference_next(char* reference) {
    const long n = seqno();
    if (n < 0) return false;
    char text[32];
    std::snprintf(text, sizeof text, "%12ld", n);
    std::snprintf(reference, 13, "%.12s", text);
    return true;
}

void DoFileAudit(const char* code, char action, int super, int file, const char* image, const char* previous,
                 audit_control_row* rows, int count) {
    audit_run a{code, action, super, file, image, previous, FileDbt(file), nullptr};
    a.unique = dd_unique_key(a.d, "DoFileAudit");
    a.event.action = action;
    // mark_rows only turns flags to 'Y', so they must start as 'N'.
    std::memset(a.event.values, 'N', sizeof a.event.values);
    a.event.notes = 'N';
    mark_rows(a, rows, count);
    // No control row applied: the operation leaves no audit rows and uses up no reference.
    if (!a.level) return;
    if (!write_event(a)) return;
    write_key(a);
    // Tested after write_event, which may have raised 'C' to 'R' by cost.
    if (a.level == 'R') write_images(a);

    // A marked whole-row entry writes all the changed columns itself. The named rows must then
    // write none, or the same column would be written twice under one reference.
    bool all_values = false;
    for (int i = 0; i < count; ++i)
        if (audit_get_i32(rows[i].mark) && letter_for(rows[i], action) == 'C' &&
            audit_get_i32(rows[i].column_index) < 0)
            all_values = true;
    for (int i = 0; i < count; ++i) {
        audit_control_row& r = rows[i];
        if (!audit_get_i32(r.mark)) continue;
        const std::string column(ExtractAuditColumnName(reinterpret_cast<char*>(&r), AUDIT_CONTROL_FILE));
        const int index = audit_get_i32(r.column_index);
        if (a.level == 'C' && letter_for(r, action) == 'C') {
            if (index < 0) {
                for (int c = 0; c < static_cast<int>(a.d->columns.size()); ++c)
                    if (column_differs(a.d, c, image, previous)) write_value(a, c, a.d->columns[c].name.c_str());
            } else if (!all_values) {
                write_value(a, index, column.c_str());
            }
        }
        const std::string_view type = notes_type_for(r, action);
        // The type is tested again because the event's flag may come from another control row.
        // Leaving the form writes no note but keeps the event, with its flag still 'Y'.
        if (a.event.notes == 'Y' && !type.empty()) {
            audit_notes_record notes{};
            std::memcpy(notes.reference, a.event.reference, sizeof notes.reference);
            field_set(notes.column, column);
            field_set(notes.type, type);
            if (AuditNotesEntry(file, super, &notes, &a.event, &a.key, image, previous, a.unique, &r) &&
                !FileWrite(AUDIT_NOTES_FILE, 2, &notes, 1))
                fpopmsg("aud_fail_write_notes", a.d->name, column, a.event.reference);
        }
    }
    // After the notes of the super event itself, the user settles once whether the events that
    // follow get notes. If none of the letters is 'C', 'E' or 'R' nothing is asked and the file's
    // setting is left alone.
    if (super && a.event.notes == 'Y') {
        bool asked = false;
        for (int i = 0; i < count && !asked; ++i) {
            const char letter = letter_for(rows[i], action);
            asked = letter == 'C' || letter == 'E' || letter == 'R';
        }
        if (asked) SetSubAuditNotes(file, AuditSubNotesAsk(code, action, file) ? 1 : 0);
    }
}

void AuditSuperEnd(int file) {
    const char* parent = SuperAuditRef(file);
    if (!parent) return;
    // The record calls below can change errcode, so the caller's value is put back at the end.
    const int saved = errcode;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", parent);
    audit_event_row row{};
    if (FileReadRetry(AUDIT_EVENT_FILE, 2, key, &row, nullptr, -1, 2)) {
        // The closing reference goes into the parent field of the super event's own row, which is
        // free because such an event names no parent. The group's events then fall between the
        // two: opened at 100 and closed at 105, they lie in 101 to 104.
        if (!audit_reference_next(row.parent))
            fpopmsg("audit_sequence");
        else if (!FileRewrite(AUDIT_EVENT_FILE, 2, &row))
            fpopmsg("aud_fail_write_event", row.action, FileDbt(file)->name, field_text(row.reference, 12));
        FileUnlock(AUDIT_EVENT_FILE, 2);
    }
    // Cleared even if the event row could not be read or rewritten, so later events do not join a
    // finished group.
    SetSuperAuditRef(file, nullptr);
    errcode = saved;
}

// ---------------------------------------------------------------- notes forms

bool AuditNotesEntry(int file, int super, audit_notes_record* notes, const audit_event_row* event,
                     const audit_key_record* key, const char* image, const char* previous, const db_key* unique_key,
                     const audit_control_row* row) {
    const db_description* d = FileDbt(file);
    saveapp();
    setapp("au", "tables", 0);
    if (openform(kNotesForm) < 0) {
        fpopmsg("aud_fail_form_notes", d->name);
        restapp();
        return false;
    }
    const std::string code(rtrim(field_text(event->event_code, sizeof event->event_code)));
    const std::string description = event_description(code.c_str(), event->action, d->name);
    putfield(kNotesForm, "notes_event_desc", super ? fmsg("audnote_super_start", description) : description);
    if (!super && SuperAuditRef(file)) {
        const std::string parent = event->action == 'S' ? fmsg("auddesc_" + code, d->name) : fmsg("audnote_B_S", d->name);
        putfield(kNotesForm, "notes_super_desc", fmsg("audnote_super_sub", parent));
    }
    // With AUFORCENOT on, F1 is left out of the prompt and the loop below refuses it.
    const bool forced = syskey_yes("AUFORCENOT", "00") != 0;
    putfield(kNotesForm, "table_name", field_text(key->table, sizeof key->table), "audit_reference",
             field_text(event->reference, sizeof event->reference), "audit_event", std::string(1, event->action),
             "options", forced ? fnkey_prompt({"2", "f9_accept"}) : fnkey_prompt({"1", "2", "f9_accept"}));
    if (image && unique_key) {
        char slots[8][21];
        dd_key_fields_put(kNotesForm, slots, unique_key, 0);
        audit_key_record shown = *key;
        au_key_column_fields(kNotesForm, &shown, "", unique_key, 1);
    }
    const int index = audit_get_i32(row->column_index);
    const bool named = index >= 0;
    putfield(kNotesForm, "notes_for",
             named ? fmsg("notes_for_column", rtrim(field_text(row->column, 20)))
                   : fmsg(super ? "notes_for_super" : "notes_for_row"));
    // A whole-row entry has an index below 0 and so no single value to show. v carries just the
    // name and type and serves both the new and the old value, because the value itself is passed
    // straight from the row.
    if (image && named && index < static_cast<int>(d->columns.size())) {
        const db_column& c = d->columns[index];
        audit_value_record v{};
        field_set(v.column, c.name);
        audit_put_i32(v.type, c.type);
        char text[81];
        au_value_external(d->name.c_str(), &v, image + c.position, "", text);
        putfield(kNotesForm, "column_value_:", fmsg("column_value_:"), "column_value", text);
        if (event->action == 'C' && previous) {
            au_value_external(d->name.c_str(), &v, previous + c.position, "", text);
            putfield(kNotesForm, "prev_column_value_:", fmsg("prev_column_value_:"), "prev_column_value", text);
        }
    }
    const std::string type(field_text(notes->type, sizeof notes->type));
    bool accepted = false;
    bool first = true;
    // Ends with F1, where notes are not forced, or with F9 on an acceptable note. F9 with neither
    // code nor text is refused, and a code that narr_code_check turns down sends the user round
    // again.
    for (;;) {
        au_notes_fields(kNotesForm, notes, "");
        keys_allow_only({1, 2, 9});
        keys_apply();
        const int key_pressed = au_notes_text_entry(kNotesForm, 1, first ? 1 : 0, notes);
        first = false;
        if (key_pressed == 1) {
            if (!forced) break;
            bell();
            fpopmsg("invalid_fkey");
        } else if (key_pressed == 2) {
            char description_text[61] = "";
            if (narr_code_browse(type.c_str(), notes->code, description_text))
                putfield(kNotesForm, "notes_code_desc", description_text);
        } else if (key_pressed == 9) {
            if (trim(notes->code).empty() && trim(notes->line1).empty() && trim(notes->line2).empty()) {
                fpopmsg("blank_notes");
            } else if (narr_code_check(type.c_str(), notes->code, 1, 1)) {
                accepted = true;
                break;
            }
        }
    }
    allowkey({0});
    closform(kNotesForm);
    restapp();
    return accepted;
}

bool AuditSubNotesAsk(const char* code, char action, int file) {
    saveapp();
    setapp("au", "tables", 0);
    // If the form cannot open the answer is no, so the events that follow ask for no notes.
    if (openform(kSubNotesForm) < 0) {
        restapp();
        return false;
    }
    // A negative file gives an empty table name and leaves the table field off the form.
    const std::string table = file >= 0 ? FileDbt(file)->name : std::string();
    const char* parent = SuperAuditRef(file);
    putfield(kSubNotesForm, "notes_super_desc",
             fmsg("audnote_super_start", event_description(code ? code : "", action, table)), "audit_event",
             std::string(1, action), "super_audit_ref", parent ? parent : "", "options",
             fnkey_prompt({"f1_abandon", "f9_accept"}));
    if (file >= 0) {
        field_label_put(kSubNotesForm, "table_name");
        putfield(kSubNotesForm, "table_name", table);
    }
    char answer[2] = "";
    bool yes = false;
    // F9 counts only with an answer that chk_yes_no accepts; otherwise the field is asked again.
    // F1 leaves with no.
    for (;;) {
        allowkey({1, 9, 0});
        usefield(1, "sub_audit_notes", 0, answer, "Y1");
        const int key = newget(1, 0);
        if (key == 1) break;
        if (key == 9 && chk_yes_no(answer, "sub_audit_notes", "sub_audit_notes", nullptr, 0)) {
            yes = answer[0] == 'Y';
            break;
        }
    }
    allowkey({0});
    closform(kSubNotesForm);
    restapp();
    return yes;
}
