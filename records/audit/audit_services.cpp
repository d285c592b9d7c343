/*
 * Derives the definition of a row-image table from the audited table's own, creates the file
 * behind it, and carries keys, notes and saved values from audit records to forms and texts. For a
 * new table au_row_create has to run before au_row_check, because the check reads the definition
 * that the first one writes. Both get the table's name from au_row_name, whose single static text
 * is overwritten by the next call, so they copy it into a string at once. The form functions work
 * on records that the caller owns and write some of their results back into them.
 */
#include "records/audit/audit_services.h"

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
#include "platform/db/dictionary_sync.h"
#include "platform/db/table_defs.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/audit/audit_control.h"
#include "records/audit/audit_rows.h"
#include "records/audit/audit_tables.h"
#include "records/catalogue/catalogue.h"
#include "records/extensions/fx_functions.h"
#include "records/services/narrative_codes.h"
#include "records/tables/dbfuncs.h"

namespace {

constexpr int kPrefix = 16;  // audit reference, image letter and filler before the saved row

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// The row-image table's definition made from the table's own.
db_description row_image_definition(const db_description& base) {
    db_description d;
    // Copied into the definition here, before the call for the file name below overwrites the same
    // static text.
    d.name = au_row_name(base.name.c_str(), 1);
    char title[80];
    // At most 49 characters of the title, a blank and ten of the caption make 60, so the cut on
    // the next line never loses part of the caption.
    std::snprintf(title, sizeof title, "%.49s %-10.10s", trimmed(base.title).c_str(), fmsg("audit_dd_desc").c_str());
    d.title = std::string(title).substr(0, 60);
    d.file = au_row_name(base.file.c_str(), 0);
    d.directory = base.directory;
    d.kind = 0;
    d.reclen = base.reclen + kPrefix;
    // The widths of these three columns, 12 + 2 + 2, have to add up to kPrefix, or the saved row
    // would overlap them.
    d.columns.push_back({"audit_reference", DB_TEXT, 0, 12, false, 0});
    d.columns.push_back({"audit_type", DB_TEXT, 12, 2, true, 0});
    d.columns.push_back({"audit_pad", DB_TEXT, 14, 2, true, 0});
    // Works on a copy, so the base definition keeps its positions. A column at 0 moves to 16 here;
    // its name and type stay the same.
    for (db_column c : base.columns) {
        c.position += kPrefix;
        d.columns.push_back(c);
    }
    db_key key;
    key.name = "i_audit_reference";
    key.number = 1;
    // The reference's 12 bytes and the first byte of the image type. au_row_check creates the file
    // with the same length of 13, and the two must stay equal.
    key.length = 13;
    key.primary = true;
    key.parts.push_back({"audit_reference", 0, 12, true});
    key.parts.push_back({"audit_type", 12, 1, true});
    d.keys.push_back(key);
    // Each image belongs to one event, and to the row of the table whose
    // key it holds (the base columns keep their names).
    db_join event;
    event.name = "ce_audit_event";
    event.type = "MO";
    event.related = "ce_audit_event";
    event.columns = {"audit_reference"};
    event.related_columns = {"audit_reference"};
    d.joins.push_back(event);
    for (const db_key& k : base.keys) {
        // Only key 1 identifies the row. When the table has none, the definition ends with the
        // event join alone, which au_row_create recognises by the count.
        if (k.number != 1) continue;
        db_join row;
        row.name = base.name.substr(0, 20);
        row.type = "MO";
        row.related = base.name;
        for (size_t p = 0; p < k.parts.size() && p < 8; ++p) {
            row.columns.push_back(k.parts[p].column);
            row.related_columns.push_back(k.parts[p].column);
        }
        d.joins.push_back(row);
    }
    return d;
}

// True when the definition is a row-image table: of kind S, its file name
// ending in 'a'.
bool row_image_definition_fits(const db_description& d) {
    return d.kind == 0 && !d.file.empty() && d.file.back() == 'a';
}

}  // namespace

// Fills at most eight slots and leaves the others as they were, so a caller that reuses a record
// has to clear it first.
void AudExtractPrimaryKey(const db_description* description, audit_key_record* key, const char* key_text) {
    const db_key* unique = dd_unique_key(description, "AudExtractPrimaryKey");
    if (unique->parts.empty()) return;
    // The text starts at the first part; each part is taken where it lies
    // in the row from there.
    const int first = unique->parts[0].position;
    for (size_t i = 0; i < unique->parts.size() && i < 8; ++i) {
        const db_keypart& part = unique->parts[i];
        const db_column* c = db_findcol(description, part.column.c_str());
        // The column's own width counts when the dictionary knows the column; otherwise the length
        // of the key part is used.
        const size_t width = c ? static_cast<size_t>(c->width) : static_cast<size_t>(part.length);
        // With the first part at offset 10 and this one at 14, the value starts 4 bytes into the
        // text. A part that lies before the first one gives a negative offset, so key_text must
        // point into the whole row and not at a key copied out of it.
        const char* value = key_text + (part.position - first);
        // Stops at a zero byte but keeps trailing blanks, so a padded code comes out at its full
        // width.
        const size_t n = strnlen(value, width < 78 ? width : 78);
        std::memcpy(key->values[i], value, n);
        key->values[i][n] = '\0';
    }
}

const char* au_row_name(const char* name, int is_table) {
    static char out[40];
    // The name is copied before the static text is written, so the result of an earlier call may
    // be passed in. Null counts as an empty name.
    const std::string t = trimmed(name ? name : "");
    if (is_table) {
        std::snprintf(out, sizeof out, "%.17sa", t.c_str());
    } else {
        // The file's last character (the 18th of a longer name) becomes 'a'.
        const std::string kept = t.substr(0, t.size() < 18 ? t.size() : 18);
        // "ophead.m" becomes "ophead.a". An empty name stays empty, as it has no last character to
        // replace.
        std::snprintf(out, sizeof out, "%s", kept.empty() ? "" : (kept.substr(0, kept.size() - 1) + "a").c_str());
    }
    return out;
}

// The runtime's dictionary keeps no index type, so there is nothing for
// AUROWITYPE to choose and no "audit_row_db" notice to give: every
// row-image table is keyed as the runtime keys every table.
bool au_row_create(const char* table) {
    // Kept so that the dictionary calls and popups below do not disturb the error code the caller
    // may still want to read; both ways out put it back.
    const int saved = errcode;
    const std::string name = au_row_name(table);
    if (db_description* existing = db_describe(name.c_str(), 0)) {
        if (!row_image_definition_fits(*existing)) fpopmsg("audit_row_bad_def", name);
        db_undescribe(existing);
        errcode = saved;
        return true;
    }
    bool defined = false;
    if (db_description* base = db_describe(trimmed(table).c_str(), 0)) {
        table_defs defs;
        // The new definition holds copies of the base's texts and columns, so the base can be
        // released straight afterwards.
        defs.tables.push_back(row_image_definition(*base));
        db_undescribe(base);
        // Without the base table's key 1 the join to its row cannot be
        // made, and nothing is written.
        if (defs.tables.front().joins.size() == 2) dictionary_sync(defs);
        // Success is judged by looking the table up again, so a definition that was skipped or did
        // not reach the dictionary ends in the failure popup.
        if (db_description* made = db_describe(name.c_str(), 0)) {
            defined = true;
            db_undescribe(made);
        }
    }
    if (!defined) fpopmsg("audit_create_failed", trimmed(table));
    errcode = saved;
    return defined;
}

int au_row_check(const char* table) {
    const errcode_kept kept;
    const std::string name = au_row_name(table);
    db_description* d = db_describe(name.c_str(), 0);
    // The file name is checked before a path is built from it; a definition that is missing or
    // does not fit ends here with nothing opened or created.
    if (!d || !row_image_definition_fits(*d) || !plain_file_name(d->file, 20)) {
        fpopmsg("audit_row_bad_def", name);
        if (d) db_undescribe(d);
        return 0;
    }
    const std::string path = au_table_path(d);
    dbi_handle handle;
    AOpen(path.c_str(), nullptr, 0, handle.out(), 0, 0);
    // A locked file exists and is in use, so it must not be created again; only another kind of
    // failure leads to creation.
    if (!handle.ok() && errcode != FLOCKED) {
        const dbi_keyspec key{0, 13};
        dbi_gencreate(path.c_str(), name.c_str(), 0, d->reclen, 0, 1, &key, 1);
        // Opened again after creation, because this second open decides whether the file can
        // really be used.
        AOpen(path.c_str(), nullptr, 1, handle.out(), 1, 0);
        if (!handle.ok() && errcode != FLOCKED) {
            fpopmsg("audit_row_failed", name);
            db_undescribe(d);
            return 0;
        }
    }
    db_undescribe(d);
    return -1;
}

// When the record's table has no file or no description, no column can be recognised as a date and
// the stored key texts are shown as they are.
void au_key_column_fields(const char* form, audit_key_record* key, const char* prefix, const db_key* unique_key,
                          int dates) {
    const int file = TableFile(key->table, 0);
    const db_description* d = file >= 0 ? FileDbt(file) : nullptr;
    for (size_t i = 0; i < unique_key->parts.size() && i < 8; ++i) {
        const db_column* c = d ? db_findcol(d, unique_key->parts[i].column.c_str()) : nullptr;
        std::string shown = key->values[i];
        if (c && c->type == DB_DATEDIGITS) {
            // The date text is written back into the record. A later call without dates shows that
            // slot again, so the first call for a record has to set it. Day 0 or less gives an
            // empty text.
            if (dates) {
                const long day = std::atol(key->values[i]);
                std::snprintf(key->dates[i], sizeof key->dates[i], "%s", day > 0 ? datconv(day).c_str() : "");
            }
            shown = key->dates[i];
        }
        putfield(form, std::string(prefix) + "key_column_value" + std::to_string(i + 1), shown);
    }
}

void au_notes_fields(const char* form, const audit_notes_record* notes, const char* prefix) {
    const std::string p = prefix;
    const std::string column = trimmed(field_text(notes->column, sizeof notes->column));
    // Notes on the whole row carry "ALL", and then the caption and the column name are not put on
    // the form. These two fields take no prefix, unlike the type and code fields below.
    if (_scomp(column, "ALL") != 0) {
        putfield(form, "notes_column_name_:", fmsg("notes_column_name_:"));
        putfield(form, "notes_column_name", column);
    }
    const std::string type(field_text(notes->type, sizeof notes->type));
    const std::string code = trimmed(field_text(notes->code, sizeof notes->code));
    putfield(form, p + "notes_type", type);
    putfield(form, p + "notes_type_desc", narr_type_desc(type.c_str()));
    putfield(form, p + "notes_code_:", fmsg("notes_code_:"));
    // An empty code gives an empty description without a lookup.
    putfield(form, p + "notes_code_desc", code.empty() ? "" : narr_code_desc(type.c_str(), code.c_str()));
}

// The entries go straight into the record. Its type has to be filled in beforehand, since it
// decides the format in which the code is read.
int au_notes_text_entry(const char* form, int start, int first, audit_notes_record* notes) {
    useform(form);
    const std::string type(field_text(notes->type, sizeof notes->type));
    WRecordSourceLocation("GET", "audit_notes");
    usefield(1, "notes_code", 0, notes->code, narr_code_fmt(type.c_str()));
    usefield(2, "notes_text1", 0, notes->line1, "S60");
    usefield(3, "notes_text2", 0, notes->line2, "S60");
    return newget(start, first);
}

void au_value_external(const char* table, const audit_value_record* record, const void* value, const char* decimals,
                       char* out) {
    const int type = audit_get_i32(record->type);
    // A type outside this list, such as 6, is passed on with a null value, so the stored bytes are
    // not interpreted as something they are not.
    static constexpr int kShown[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 51, 52, 53, 58, 59};
    bool shown = false;
    for (int t : kShown) shown = shown || t == type;
    const std::string column = trimmed(field_text(record->column, sizeof record->column));
    // The lookup goes by column name, so the blanks that pad the name in the record are cut off
    // first.
    const int period = dd_period_unit_column(table, column.c_str());
    DbValToExternal(out, shown ? value : nullptr, type, period, 0, decimals, 80, 1);
}
