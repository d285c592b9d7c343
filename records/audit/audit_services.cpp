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
#include "records/audit/audit_tables.h"
#include "records/catalogue/catalogue.h"
#include "records/extensions/fx_functions.h"
#include "records/services/narrative_codes.h"
#include "records/tables/dbfuncs.h"

namespace {

constexpr int kPrefix = 16;  // audit reference, image letter and filler before the saved row

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// The path of a table file in the directory its description names.
std::string table_path(const db_description& d) {
    if (d.directory.empty()) return d.file;
    if (d.directory == "@master") return std::string(_mdpath) + d.file;
    char path[600];
    buildpath(path, d.directory.c_str(), d.file.c_str());
    return path;
}

// The row-image table's definition made from the table's own.
db_description row_image_definition(const db_description& base) {
    db_description d;
    d.name = au_row_name(base.name.c_str());
    char title[80];
    std::snprintf(title, sizeof title, "%.49s %-10.10s", trimmed(base.title).c_str(), fmsg("audit_dd_desc").c_str());
    d.title = std::string(title).substr(0, 60);
    d.file = base.file;
    if (!d.file.empty()) d.file.back() = 'a';
    d.directory = base.directory;
    d.kind = 0;
    d.reclen = base.reclen + kPrefix;
    d.columns.push_back({"audit_reference", DB_TEXT, 0, 12, false, 0});
    d.columns.push_back({"audit_type", DB_TEXT, 12, 2, true, 0});
    d.columns.push_back({"audit_pad", DB_TEXT, 14, 2, true, 0});
    for (db_column c : base.columns) {
        c.position += kPrefix;
        d.columns.push_back(c);
    }
    db_key key;
    key.name = "i_audit_reference";
    key.number = 1;
    key.length = 13;
    key.primary = true;
    key.parts.push_back({"audit_reference", 0, 12, true});
    key.parts.push_back({"audit_type", 12, 1, true});
    d.keys.push_back(key);
    return d;
}

// True when the definition is a row-image table: of kind S, its file name
// ending in 'a'.
bool row_image_definition_fits(const db_description& d) {
    return d.kind == 0 && !d.file.empty() && d.file.back() == 'a';
}

}  // namespace

void AudExtractPrimaryKey(const db_description* description, audit_key_record* key, const char* key_text) {
    const db_key* unique = dd_unique_key(description, "AudExtractPrimaryKey");
    if (unique->parts.empty()) return;
    // The text starts at the first part; each part is taken where it lies
    // in the row from there.
    const int first = unique->parts[0].position;
    for (size_t i = 0; i < unique->parts.size() && i < 8; ++i) {
        const db_keypart& part = unique->parts[i];
        const db_column* c = db_findcol(description, part.column.c_str());
        const size_t width = c ? static_cast<size_t>(c->width) : static_cast<size_t>(part.length);
        const char* value = key_text + (part.position - first);
        const size_t n = strnlen(value, width < 78 ? width : 78);
        std::memcpy(key->values[i], value, n);
        key->values[i][n] = '\0';
    }
}

const char* au_row_name(const char* table) {
    static char name[19];
    const std::string t = trimmed(table ? table : "");
    std::snprintf(name, sizeof name, "%.17sa", t.c_str());
    return name;
}

bool au_row_create(const char* table) {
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
        defs.tables.push_back(row_image_definition(*base));
        db_undescribe(base);
        dictionary_sync(defs);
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
    if (!d || !row_image_definition_fits(*d)) {
        fpopmsg("audit_row_bad_def", name);
        if (d) db_undescribe(d);
        return 0;
    }
    const std::string path = table_path(*d);
    dbi_handle handle;
    AOpen(path.c_str(), nullptr, 0, handle.out(), 0, 0);
    if (!handle.ok() && errcode != FLOCKED) {
        const dbi_keyspec key{0, 13};
        dbi_gencreate(path.c_str(), name.c_str(), 0, d->reclen, 0, 1, &key, 1);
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

void au_row_enquiry(const db_description* description, const char* row, int mode, const char*, const char*, int,
                    const char*) {
    const int saved = errcode;
    std::vector<std::string> lines;
    audit_key_record key{};
    field_set(key.table, description->name);
    int first = 0;
    PrimaryKeyProperties(description, &first, nullptr, nullptr);
    AudExtractPrimaryKey(description, &key, row + first);
    std::string key_text;
    for (const auto& v : key.values) {
        if (!*v) break;
        if (!key_text.empty()) key_text += " ";
        key_text += trimmed(v);
    }
    if (mode == 1) lines.push_back(fmsg("audit_history_title", description->name, key_text));
    const int file = TableFile(description->name.c_str(), 0);
    if (file >= 0 && FileEntry(file, "au_row_enquiry").audit != 0) {
        const int key_file = AuditKeyFile(file);
        fx_row_key_fn keys = nullptr;
        if (key_file >= AUDIT_KEY_FILE_FIRST) {
            audit_tables_register();
            keys = fx_row_key_function("KeysCEAUK" + std::to_string(key_file - AUDIT_KEY_FILE_FIRST + 1));
        }
        const int handle = keys ? FileOpen(key_file, 1) : -1;
        if (handle >= 0) {
            // The stored rows of the key table are read as they lie: their
            // key is the table, the key values and the reference.
            std::vector<char> stored(static_cast<size_t>(FileRecLen(key_file)) + 1);
            char* reference = keys(stored.data(), reinterpret_cast<char*>(&key), 'O', 2);
            const size_t prefix = static_cast<size_t>(reference - stored.data());
            const std::string wanted(stored.data(), prefix);
            char search[RECORD_KEY_MAX + 1];
            std::snprintf(search, sizeof search, "%s", wanted.c_str());
            dbi_read(handle, DBI_EQUAL, search, 1, 0, nullptr, 0);
            while (dbi_read(handle, DBI_NEXT, nullptr, 1, 0, stored.data(), FileRecLen(key_file)) >= 0 &&
                   std::memcmp(stored.data(), wanted.data(), prefix) == 0) {
                char event_key[RECORD_KEY_MAX + 1];
                std::snprintf(event_key, sizeof event_key, "%.12s", stored.data() + prefix);
                audit_event_row event{};
                if (!FileRead(AUDIT_EVENT_FILE, 1, 'D', 1, event_key, 0, &event, 0)) continue;
                lines.push_back(fmsg("audit_history_line", field_text(event.reference, 13),
                                     fmsg(std::string("audit_action_") + event.action),
                                     datconv(audit_get_i32(event.date)), numtim(audit_get_i32(event.time)),
                                     field_text(event.user, 9), field_text(event.program, 33)));
            }
        }
    }
    if (lines.size() <= (mode == 1 ? 1u : 0u)) lines.push_back(fmsg("audit_history_none"));
    lines.push_back("");
    lines.push_back(fmsg("press_label", "F9"));
    allowkey({0});
    poplist(lines);
    errcode = saved;
}

void au_key_column_fields(const char* form, audit_key_record* key, const char* prefix, const db_key* unique_key,
                          int dates) {
    const int file = TableFile(key->table, 0);
    const db_description* d = file >= 0 ? FileDbt(file) : nullptr;
    for (size_t i = 0; i < unique_key->parts.size() && i < 8; ++i) {
        const db_column* c = d ? db_findcol(d, unique_key->parts[i].column.c_str()) : nullptr;
        std::string shown = key->values[i];
        if (c && c->type == DB_DATEDIGITS) {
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
    if (_scomp(column, "ALL") != 0) {
        putfield(form, "notes_column_name_:", fmsg("notes_column_name_:"));
        putfield(form, "notes_column_name", column);
    }
    const std::string type(field_text(notes->type, sizeof notes->type));
    const std::string code = trimmed(field_text(notes->code, sizeof notes->code));
    putfield(form, p + "notes_type", type);
    putfield(form, p + "notes_type_desc", narr_type_desc(type.c_str()));
    putfield(form, p + "notes_code_:", fmsg("notes_code_:"));
    putfield(form, p + "notes_code_desc", code.empty() ? "" : narr_code_desc(type.c_str(), code.c_str()));
}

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
    static constexpr int kShown[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 51, 52, 53, 58, 59};
    bool shown = false;
    for (int t : kShown) shown = shown || t == type;
    const std::string column = trimmed(field_text(record->column, sizeof record->column));
    const int period = dd_period_unit_column(table, column.c_str());
    DbValToExternal(out, shown ? value : nullptr, type, period, 0, decimals, 80, 1);
}
