#include "common/screens/maintenance/genmnt.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/screens/maintenance/mask_numbers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/screen_helpers/screen_helpers.h"

namespace {

constexpr int kMaxKeyColumns = 5;

enum class field_kind { text, whole, real, day };

// One column on the form: the variable bound to its field.
struct column_field {
    const db_column* col = nullptr;
    field_kind kind = field_kind::text;
    std::vector<char> text;
    double real = 0;
    long whole = 0;
    std::string format;
};

struct screen {
    genmnt_descriptor* d;
    void* user;
    std::vector<column_field> keys;
    std::vector<column_field> body;
    bool reserved = false;  // the new row was written when its key was taken
};

char* rec(screen& s) { return s.d->record->data(); }
int reclen(const screen& s) { return static_cast<int>(s.d->record->size()); }
char* ext(screen& s) { return s.d->extension ? s.d->extension->data() : nullptr; }
int extlen(const screen& s) { return s.d->extension ? static_cast<int>(s.d->extension->size()) : 0; }

// The row (and its extension columns when the screen keeps them) by the
// runtime's read mode; the status.
int read_row(screen& s, int mode, char* key, int lock, char* buffer) {
    genmnt_descriptor& d = *s.d;
    if (!d.extension) return ARead(d.handle, mode, key, 1, lock, buffer, reclen(s));
    static const char letters[] = " DNPFL";
    FXMarkColumns(d.file, -1);
    FileReadx(d.file, 0, d.handle, letters[mode], 1, key, lock, buffer, ext(s), 0, reclen(s), extlen(s));
    return errcode;
}
int write_row(screen& s) {
    genmnt_descriptor& d = *s.d;
    if (!d.extension) return AWrite(d.handle, rec(s), reclen(s), 0);
    FXMarkColumns(d.file, -1);
    FileWritex(d.file, 0, d.handle, rec(s), ext(s), 0, reclen(s), extlen(s));
    return errcode;
}
int rewrite_row(screen& s) {
    genmnt_descriptor& d = *s.d;
    if (!d.extension) return ARewrite(d.handle, rec(s), reclen(s), 0);
    FXMarkColumns(d.file, -1);
    FileRewritex(d.file, 0, d.handle, rec(s), ext(s), nullptr, reclen(s), extlen(s));
    return errcode;
}
// The current row, with its extension rows when the table has extension
// tables (whether or not the screen shows their columns).
int erase_row(screen& s) {
    genmnt_descriptor& d = *s.d;
    if (d.file < 0 || !FileExtensionsDefined(d.file)) return AErase(d.handle);
    FileErasex(d.file, 0, d.handle, FXExtKey(Fxi(d.file), rec(s)), 1);
    return errcode;
}

bool is_text_type(int t) { return t == 1 || t == 2 || t == 4 || t == 8 || t == 10 || t == 50 || t == 53; }

// The field of a column by its dictionary type; false for a type the
// screen cannot edit (the clerk is told, the column gets no field).
bool make_field(const db_column& c, column_field& f) {
    f.col = &c;
    char format[32];
    if (is_text_type(c.type)) {
        f.kind = field_kind::text;
        f.text.assign(static_cast<size_t>(c.width) + 1, '\0');
        const int width = c.terminated && c.width > 1 ? c.width - 1 : c.width;
        std::snprintf(format, sizeof format, "%c%d", c.type == 53 ? 'D' : 'S', width);
    } else if (c.type == 3 || c.type == 51 || c.type == 52) {
        f.kind = field_kind::whole;
        std::snprintf(format, sizeof format, "N%d", c.type == 51 ? 6 : 11);
    } else if (c.type == 5 || c.type == 6 || c.type == 60) {
        f.kind = field_kind::real;
        if (c.decimals > 0) std::snprintf(format, sizeof format, "N16.%d", c.decimals);
        else std::snprintf(format, sizeof format, "N16.");
    } else if (c.type == 7) {
        f.kind = field_kind::day;
        std::snprintf(format, sizeof format, "D8");
    } else {
        fpopmsg("unsupported_type", c.name);
        return false;
    }
    f.format = format;
    return true;
}

void load(column_field& f, const char* row) {
    const db_column& c = *f.col;
    const char* at = row + c.position;
    switch (f.kind) {
    case field_kind::text: {
        std::string_view v = field_text(at, static_cast<size_t>(c.width));
        if (!c.terminated) v = rtrim(v);
        std::fill(f.text.begin(), f.text.end(), '\0');
        std::memcpy(f.text.data(), v.data(), v.size());
        break;
    }
    case field_kind::whole:
        if (c.type == 51) {
            int16_t v;
            std::memcpy(&v, at, sizeof v);
            f.whole = v;
        } else {
            int32_t v;
            std::memcpy(&v, at, sizeof v);
            f.whole = v;
        }
        break;
    case field_kind::real: std::memcpy(&f.real, at, sizeof f.real); break;
    case field_kind::day: {
        int32_t v;
        std::memcpy(&v, at, sizeof v);
        f.whole = v;
        break;
    }
    }
}

void store(const column_field& f, char* row) {
    const db_column& c = *f.col;
    char* at = row + c.position;
    switch (f.kind) {
    case field_kind::text: {
        const size_t width = static_cast<size_t>(c.width);
        const size_t n = strnlen(f.text.data(), c.terminated && width > 0 ? width - 1 : width);
        std::memset(at, c.terminated ? '\0' : ' ', width);
        std::memcpy(at, f.text.data(), n);
        break;
    }
    case field_kind::whole:
        if (c.type == 51) {
            const int16_t v = static_cast<int16_t>(f.whole);
            std::memcpy(at, &v, sizeof v);
        } else {
            const int32_t v = static_cast<int32_t>(f.whole);
            std::memcpy(at, &v, sizeof v);
        }
        break;
    case field_kind::real: std::memcpy(at, &f.real, sizeof f.real); break;
    case field_kind::day: {
        const int32_t v = static_cast<int32_t>(f.whole);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    }
}

void bind(std::vector<column_field>& fields, bool protect) {
    int n = 0;
    for (column_field& f : fields) {
        const std::string format = protect ? "-" + f.format : f.format;
        ++n;
        switch (f.kind) {
        case field_kind::text: usefield(n, f.col->name, 0, field_ref(f.text.data(), f.text.size()), format); break;
        case field_kind::whole:
        case field_kind::day: usefield(n, f.col->name, 0, field_ref(&f.whole), format); break;
        case field_kind::real: usefield(n, f.col->name, 0, field_ref(&f.real), format); break;
        }
    }
}

void load_all(std::vector<column_field>& fields, const char* row) {
    for (column_field& f : fields) load(f, row);
}
void store_all(const std::vector<column_field>& fields, char* row) {
    for (const column_field& f : fields) store(f, row);
}

// The key text of the record: its first key's parts in order.
std::string key_text(const screen& s, const char* row) {
    std::string k;
    for (const db_keypart& p : s.d->description->keys.front().parts)
        k.append(row + p.position, static_cast<size_t>(p.length));
    return k;
}
std::string key_shown(const screen& s) {
    const std::string k = key_text(s, s.d->record->data());
    return std::string(rtrim(field_text(k.data(), k.size())));
}

bool key_blank(const screen& s) {
    if (s.d->key_fields) {
        const std::string k = key_text(s, s.d->record->data());
        return k.find_first_not_of(std::string(" \0", 2)) == std::string::npos;
    }
    for (const column_field& f : s.keys) {
        if (f.kind == field_kind::text ? !rtrim(field_text(f.text.data(), f.text.size())).empty()
                                       : (f.whole != 0 || f.real != 0))
            return false;
    }
    return true;
}

// The key fields and the body fields: the program's own when it declares
// them (bound straight to the record), else one a column.
void store_keys(screen& s) {
    if (!s.d->key_fields) store_all(s.keys, rec(s));
}
void load_keys(screen& s, const char* row) {
    if (!s.d->key_fields) {
        load_all(s.keys, row);
        return;
    }
    if (row == rec(s)) return;
    for (const db_keypart& p : s.d->description->keys.front().parts)
        std::memcpy(rec(s) + p.position, row + p.position, static_cast<size_t>(p.length));
}
void bind_keys(screen& s) {
    if (s.d->key_fields) s.d->key_fields(rec(s), s.user);
    else bind(s.keys, s.d->single_record != 0);
}
void store_body(screen& s) {
    if (!s.d->body_fields) store_all(s.body, rec(s));
}
void load_body(screen& s) {
    if (!s.d->body_fields) load_all(s.body, rec(s));
}
void bind_body(screen& s) {
    if (s.d->body_fields) s.d->body_fields(rec(s), s.user, 0, ext(s));
    else bind(s.body, s.d->read_only != 0);
}

void show_keys(screen& s) {
    if (s.d->key_fields) {
        newput();
        return;
    }
    for (const column_field& f : s.keys) {
        if (f.kind == field_kind::text) putfield("", f.col->name, field_text(f.text.data(), f.text.size()));
    }
}

bool describe(screen& s) {
    genmnt_descriptor& d = *s.d;
    d.description = db_describe(d.table, 0);
    if (!d.description || d.description->keys.empty()) {
        fpopmsg("bad_dbtable_name", rtrim(std::string_view(d.table)));
        return false;
    }
    char path[512] = {};
    if (d.description->directory.empty()) std::snprintf(path, sizeof path, "%s", d.description->file.c_str());
    else buildpath(path, d.description->directory.c_str(), d.description->file.c_str());
    d.handle = -1;
    AOpen(path, d.description->name.c_str(), d.read_only ? 0 : 1, &d.handle, d.read_only ? 0 : 1, 0);
    if (d.handle < 0) {
        fpopmsg("bad_dbtable_name", rtrim(std::string_view(d.table)));
        return false;
    }
    d.record = new std::vector<char>(static_cast<size_t>(d.description->reclen), '\0');
    d.file = TableFile(d.description->name.c_str(), 0);
    if (d.file >= 0 && d.extension_size > 0 && FileExtensionsDefined(d.file))
        d.extension = new std::vector<char>(static_cast<size_t>(d.extension_size), '\0');
    const db_key& key = d.description->keys.front();
    const int count = d.key_columns > 0 ? d.key_columns : static_cast<int>(key.parts.size());
    if (count > kMaxKeyColumns) {
        fpopmsg("too_many_key_cols", count);
        return false;
    }
    const int kx = d.key_extra.function ? d.key_extra.key : 0;
    if (kx && (kx == 1 || kx == 2 || kx == 9 || kx == 10 || (kx == 6 && d.numbered) || !is_function_key(kx))) {
        fpopmsg("bad_kefkey", kx);
        return false;
    }
    const int bx = d.body_extra.function ? d.body_extra.key : 0;
    if (bx && (bx == 1 || bx == 10 || !is_function_key(bx) ||
               (!d.read_only && (bx == 2 || bx == 4 || bx == 5 || bx == 9)))) {
        fpopmsg("bad_defkey", bx);
        return false;
    }
    std::vector<std::string> key_names;
    for (int i = 0; i < count && i < static_cast<int>(key.parts.size()); ++i) key_names.push_back(key.parts[i].column);
    for (const db_column& c : d.description->columns) {
        bool is_key = false;
        for (const std::string& k : key_names) is_key = is_key || k == c.name;
        column_field f;
        // Columns not on the main form are left alone.
        if (FieldExistence("", d.main_form, c.name) != 2) continue;
        if (!make_field(c, f)) continue;
        (is_key ? s.keys : s.body).push_back(std::move(f));
    }
    return d.key_fields || !s.keys.empty();
}

// The descriptor's table stays open from the screen's start to here.
void close_screen(screen& s) {
    genmnt_descriptor& d = *s.d;
    closform(d.main_form);
    if (d.handle >= 0) dbi_close(d.handle, 0);
    d.handle = -1;
    if (d.description) db_undescribe(d.description);
    d.description = nullptr;
    delete d.record;
    d.record = nullptr;
    delete d.extension;
    d.extension = nullptr;
}

// Reads the row of the typed key, or with a blank key the next row that
// the filter lets through. True when the key is taken (found or new).
bool read_key(screen& s) {
    genmnt_descriptor& d = *s.d;
    const int lock = d.read_only ? 0 : 1;
    if (!key_blank(s)) {
        store_keys(s);
        std::string key = key_text(s, rec(s));
        std::vector<char> found(d.record->size());
        const int status = read_row(s, DBI_EQUAL, key.data(), lock, found.data());
        if (status >= 0) {
            std::memcpy(rec(s), found.data(), found.size());
            d.new_row = 0;
            return true;
        }
        if (status == LOCKED) {
            fpopmsg("record_in_use", key_shown(s));
            return false;
        }
        if (d.read_only) {
            fpopmsg("record_not_found", key_shown(s));
            return false;
        }
        d.new_row = 1;
        return true;
    }
    std::vector<char> key(512, '\0');
    for (;;) {
        const int status = read_row(s, DBI_NEXT, key.data(), lock, rec(s));
        if (status == LOCKED) {
            fpopmsg("record_in_use", std::string(rtrim(std::string_view(key.data()))));
            return false;
        }
        if (status < 0) {
            fpopmsg("end_of_file");
            std::vector<char> start(512, '\0');
            ARead(d.handle, DBI_EQUAL, start.data(), 1, 0, nullptr, 0);
            return false;
        }
        if (!d.row_filter || d.row_filter(rec(s))) break;
        if (lock) dbi_unlock(d.handle, 0);
    }
    load_keys(s, rec(s));
    d.new_row = 0;
    return true;
}

// The numeric layout of a browse column: width, decimals, size in bytes.
struct br_layout {
    int width, decimals, size;
};
bool browse_layout(const db_column& c, br_layout& out) {
    switch (c.type) {
    case 3:
    case 52: out = {11, 0, 4}; return true;
    case 51: out = {6, 0, 2}; return true;
    case 5:
    case 6:
    case 60: out = {14, 2, 8}; return true;
    default: return false;
    }
}

// Browses the rows from the key typed (the program's own browse when it
// gives one); the chosen row goes to row. The key that ended the browse.
int browse_rows(screen& s, std::vector<char>& row) {
    genmnt_descriptor& d = *s.d;
    store_keys(s);
    if (d.browse) {
        std::memcpy(row.data(), rec(s), row.size());
        enquiry_pre_hook_a();
        enquiry_pre_hook_b();
        const int k = d.browse(d.handle, row.data(), s.user);
        enquiry_post_hook_a();
        enquiry_post_hook_b();
        useform(d.main_form);
        return k;
    }
    BrTitle(d.title);
    int n = 0;
    for (const db_column& c : d.description->columns) {
        if (n == 20) break;
        if (!d.all_columns_in_browse && FieldExistence("", d.main_form, c.name) != 2) continue;
        const std::string title = msg_exists(c.name) ? fmsg(c.name) : c.name;
        br_layout l{};
        if (is_text_type(c.type)) {
            BrFormat(++n, title, BR_TEXT, c.width > 40 ? 40 : c.width, 0, row.data() + c.position);
        } else if (browse_layout(c, l)) {
            BrFormat(++n, title, BR_NUMBER, l.width, l.decimals, row.data() + c.position, l.size);
        }
    }
    if (d.row_filter) BrSelrec(d.row_filter);
    std::string key = key_text(s, rec(s));
    const int key_length = static_cast<int>(key.size());
    key.resize(512, '\0');
    return browse(n, d.handle, key.data(), key_length, 1, row.data(), reclen(s));
}

// ---------------------------------------------------------------- printing

// The fields of a printed row: the program's own, or one a column.
struct print_fields {
    std::vector<column_field> columns;
};

void print_bind(screen& s, print_fields& p) {
    genmnt_descriptor& d = *s.d;
    if (d.body_fields) {
        d.body_fields(rec(s), s.user, 1, ext(s));
        return;
    }
    int n = 0;
    for (column_field& f : p.columns) {
        load(f, rec(s));
        ++n;
        switch (f.kind) {
        case field_kind::text: usefield(n, f.col->name, 0, field_ref(f.text.data(), f.text.size())); break;
        case field_kind::whole:
        case field_kind::day: usefield(n, f.col->name, 0, field_ref(&f.whole)); break;
        case field_kind::real: usefield(n, f.col->name, 0, field_ref(&f.real)); break;
        }
    }
}

// Prints the current row on the print form, or every row that the filter
// lets through on the list form with their count; the record, extension
// and the table's position are as they were afterwards.
void print_rows(screen& s, bool all_rows) {
    genmnt_descriptor& d = *s.d;
    const char* form = all_rows ? d.list_form : d.print_form;
    if (d.print) {
        d.print(d.handle, rec(s), s.user, all_rows ? 1 : 0, form, ext(s));
        useform(d.main_form);
        return;
    }
    if (spoolopn(2, getprog()) < 0) return;
    fkeys(fmsg("printing_in_progress"));
    print_fields p;
    if (!d.body_fields) {
        for (const db_column& c : d.description->columns) {
            column_field f;
            if (make_field(c, f)) p.columns.push_back(std::move(f));
        }
    }
    useprint(form);
    gettime();
    printfld("header", "date", sysdate, "time", systime);
    if (all_rows) {
        const std::vector<char> own(rec(s), rec(s) + reclen(s));
        const std::vector<char> own_ext = d.extension ? *d.extension : std::vector<char>();
        const std::string current = key_text(s, rec(s));
        std::vector<char> key(512, '\0');
        int count = 0;
        for (int mode = DBI_FIRST; read_row(s, mode, key.data(), 0, rec(s)) >= 0; mode = DBI_NEXT) {
            if (d.row_filter && !d.row_filter(rec(s))) continue;
            print_bind(s, p);
            printout("detail");
            ++count;
        }
        printfld("totals", "no_of_records", std::to_string(count));
        std::memcpy(rec(s), own.data(), own.size());
        if (d.extension) *d.extension = own_ext;
        std::string k = current;
        k.resize(512, '\0');
        ARead(d.handle, DBI_EQUAL, k.data(), 1, 0, nullptr, 0);
    } else {
        print_bind(s, p);
        printout("detail");
    }
    endprint(form);
    spoolcl();
    print_clear_fields();
    useform(d.main_form);
}

// ---------------------------------------------------------------- key entry

// Takes the next number of the numbered key into its column.
bool next_number(screen& s) {
    genmnt_descriptor& d = *s.d;
    const auto& columns = d.description->columns;
    if (d.number_column < 0 || d.number_column >= static_cast<int>(columns.size())) return false;
    char number[32] = {};
    if (!mask_next_number(d.counter_key, d.format_key, d.letters_key, number, d.handle)) return false;
    const db_column& c = columns[static_cast<size_t>(d.number_column)];
    for (column_field& f : s.keys) {
        if (f.col != &c || f.kind != field_kind::text) continue;
        std::fill(f.text.begin(), f.text.end(), '\0');
        std::snprintf(f.text.data(), f.text.size(), "%s", number);
        return true;
    }
    // A key the program declares itself lies in the record.
    char* at = rec(s) + c.position;
    std::memset(at, c.terminated ? '\0' : ' ', static_cast<size_t>(c.width));
    std::memcpy(at, number, std::min(std::strlen(number), static_cast<size_t>(c.terminated ? c.width - 1 : c.width)));
    return true;
}

void key_keys(screen& s, bool retry) {
    genmnt_descriptor& d = *s.d;
    const bool numbered = d.numbered && !d.read_only;
    const int extra = d.key_extra.function ? d.key_extra.key : 0;
    if (retry) {
        fkeys(fnkey_prompt({"1", numbered ? "next_number" : "", "9"}));
        keys_allow_only({1, 9});
    } else {
        fkeys(fnkey_prompt({"1", "2", numbered ? "next_number" : "", "9", "10", extra ? d.key_extra.label : ""}));
        keys_allow_only({1, 2, 9, 10});
        if (extra) keys_allow_more({extra});
    }
    if (numbered) keys_allow_more({6});
    keys_apply();
}

// The key entry: F1 ends (1); F9 (or F6 with the next number) takes the
// key (9). With retry the key is taken as typed, without reading.
int get_key(screen& s, bool retry) {
    genmnt_descriptor& d = *s.d;
    if (!retry && !d.single_record) {
        std::memset(rec(s), 0, d.record->size());
        load_keys(s, rec(s));
        load_body(s);
        newput();
    }
    bind_keys(s);
    key_keys(s, retry);
    for (;;) {
        int k = newget(d.current_field > 0 ? d.current_field : 1, 0);
        d.current_field = 0;
        if (k == 1) return 1;
        if (k == 2 && !retry) {
            std::vector<char> chosen(d.record->size(), '\0');
            const int b = browse_rows(s, chosen);
            bind_keys(s);
            key_keys(s, retry);
            if (b == 9) {
                load_keys(s, chosen.data());
                newput();
                k = 9;
            } else {
                if (b == 1) {
                    std::memset(rec(s), 0, d.record->size());
                    load_keys(s, rec(s));
                }
                newput();
                continue;
            }
        }
        if (k == 6 && d.numbered && !d.read_only) {
            store_keys(s);
            const bool taken = next_number(s);
            bind_keys(s);
            key_keys(s, retry);
            newput();
            if (!taken) continue;
            k = 9;
        }
        if (k == 10 && !retry) {
            print_rows(s, true);
            bind_keys(s);
            key_keys(s, retry);
            continue;
        }
        if (!retry && d.key_extra.function && k == d.key_extra.key) {
            store_keys(s);
            d.key_extra.function(d.handle, rec(s), s.user);
            useform(d.main_form);
            load_keys(s, rec(s));
            bind_keys(s);
            key_keys(s, retry);
            newput();
            continue;
        }
        if (k != 9 && k != 0) {
            bell();
            continue;
        }
        store_keys(s);
        if (d.key_check && !d.key_check(rec(s), s.user)) {
            if (d.single_record) return 1;
            continue;
        }
        if (retry) {
            d.new_row = 1;
            return 9;
        }
        if (!read_key(s)) continue;
        show_keys(s);
        return 9;
    }
}

// ---------------------------------------------------------------- body

// The body takes the other columns of a row the clerk chooses; the key
// stays. The table is positioned on the current row again.
void copy_row(screen& s) {
    genmnt_descriptor& d = *s.d;
    store_body(s);
    const std::vector<char> own(rec(s), rec(s) + reclen(s));
    const std::vector<char> own_ext = d.extension ? *d.extension : std::vector<char>();
    std::vector<char> chosen(d.record->size(), '\0');
    if (browse_rows(s, chosen) == 9) {
        std::string key = key_text(s, chosen.data());
        key.resize(512, '\0');
        if (read_row(s, DBI_EQUAL, key.data(), 0, chosen.data()) >= 0) {
            std::memcpy(rec(s), chosen.data(), chosen.size());
            for (const db_keypart& p : d.description->keys.front().parts)
                std::memcpy(rec(s) + p.position, own.data() + p.position, static_cast<size_t>(p.length));
        } else if (d.extension) {
            *d.extension = own_ext;
        }
    }
    if (!d.new_row || s.reserved) {
        std::string key = key_text(s, rec(s));
        key.resize(512, '\0');
        std::vector<char> scratch(d.record->size());
        ARead(d.handle, DBI_EQUAL, key.data(), 1, 1, scratch.data(), reclen(s));
    }
    load_body(s);
    bind_body(s);
    newput();
}

void body_keys(screen& s) {
    genmnt_descriptor& d = *s.d;
    const int extra = d.body_extra.function ? d.body_extra.key : 0;
    const char* label = extra ? d.body_extra.label : "";
    if (d.read_only) {
        fkeys(fnkey_prompt({"1", "10", label}));
        keys_allow_only({1, 10});
    } else {
        fkeys(fnkey_prompt({"1", d.field_help ? "2" : "", "copy", d.new_row ? "" : "5", "9", "10", label}));
        keys_allow_only({1, 4, 9, 10});
        if (!d.new_row) keys_allow_more({5});
        if (d.field_help) keys_allow_more({2});
    }
    if (extra) keys_allow_more({extra});
    keys_apply();
}

// Back on the body after a call of the program, which may have changed
// the record and used other forms: the body shown again from the record,
// the read going on at the field where the call was made.
void back_from_call(screen& s, int field) {
    useform(s.d->main_form);
    load_body(s);
    bind_body(s);
    body_keys(s);
    newput();
    s.d->current_field = field;
}

// The body of the row: F1 leaves it (1), F5 erased it (5), F9 saves (9).
int edit_record(screen& s) {
    genmnt_descriptor& d = *s.d;
    if (d.new_row) {
        for (column_field& f : s.body) {
            char init[256] = {};
            getinitval(f.col->name, init);
            switch (f.kind) {
            case field_kind::text: std::snprintf(f.text.data(), f.text.size(), "%s", init); break;
            case field_kind::whole:
            case field_kind::day: f.whole = std::atol(init); break;
            case field_kind::real: f.real = std::atof(init); break;
            }
            // The program's own fields read the initial values from the record.
            if (d.body_fields) store(f, rec(s));
        }
    } else {
        load_body(s);
    }
    bind_body(s);
    newput();
    body_keys(s);
    for (;;) {
        const int k = d.read_only ? getkey() : newget(d.current_field > 0 ? d.current_field : 1, 0);
        const int field = d.read_only ? 0 : fieldnum;
        d.current_field = 0;
        if (k == 1) return 1;
        if (k == 10) {
            store_body(s);
            print_rows(s, false);
            bind_body(s);
            body_keys(s);
            continue;
        }
        if (d.body_extra.function && k == d.body_extra.key) {
            store_body(s);
            d.body_extra.function(rec(s), s.user, field);
            back_from_call(s, field);
            continue;
        }
        if (d.read_only) continue;
        if (k == 2 && d.field_help) {
            store_body(s);
            d.field_help(rec(s), s.user, field, ext(s));
            back_from_call(s, field);
            continue;
        }
        if (k == 4) {
            copy_row(s);
            body_keys(s);
            continue;
        }
        if (k == 5 && !d.new_row) {
            if (d.erase_check && !d.erase_check(rec(s), s.user)) continue;
            const std::string key = key_shown(s);
            if (!confdel(d.handle, 0, key)) continue;
            if (erase_row(s) < 0) {
                fpopmsg("genmnt_erase_failed", key, errcode);
                continue;
            }
            runlog_write(fmsg("record_erased", rtrim(std::string_view(d.table)), key));
            return 5;
        }
        if (k == 9 || k == 0) {
            store_body(s);
            if (d.save_check) {
                const int back = d.save_check(rec(s), s.user, ext(s));
                if (back) {
                    d.current_field = back;
                    continue;
                }
            }
            return 9;
        }
        bell();
    }
}

// Writes the new row; a key taken meanwhile asks for another key until a
// write succeeds or the clerk leaves. True when written.
bool write_new(screen& s) {
    genmnt_descriptor& d = *s.d;
    for (;;) {
        const int status = write_row(s);
        if (status >= 0) return true;
        if (status != DUPLICATE) {
            fpopmsg("genmnt_write_failed", key_shown(s), status);
            return false;
        }
        fpopmsg("already_used", key_shown(s));
        // The key entry puts the new key over the row as it was edited.
        if (get_key(s, true) == 1) return false;
        bind_body(s);
        useform(d.main_form);
    }
}

void clear_body(screen& s) {
    for (column_field& f : s.body) {
        std::fill(f.text.begin(), f.text.end(), '\0');
        f.real = 0;
        f.whole = 0;
    }
    if (s.d->body_fields) std::memset(rec(s), 0, s.d->record->size());
    bind_body(s);
    newput();
}

void one_pass(screen& s) {
    genmnt_descriptor& d = *s.d;
    s.reserved = false;
    const bool is_new = d.new_row != 0;
    if (is_new) {
        // A new row starts empty but for its key (which lies in the record
        // itself when the program declares the key fields).
        const std::vector<char> typed(rec(s), rec(s) + reclen(s));
        std::memset(rec(s), 0, d.record->size());
        load_keys(s, typed.data());
        store_keys(s);
        if (d.extension) std::fill(d.extension->begin(), d.extension->end(), '\0');
        txn_begin_hook();
        if (d.reserve_new_keys && !d.read_only) {
            if (!write_new(s)) {
                txn_end_hook();
                return;
            }
            std::string key = key_text(s, rec(s));
            key.resize(512, '\0');
            if (ARead(d.handle, DBI_EQUAL, key.data(), 1, 1, rec(s), reclen(s)) >= 0) s.reserved = true;
        }
    }
    const int k = edit_record(s);
    if (k == 9 && !d.read_only) {
        if (d.new_row && !s.reserved) {
            write_new(s);
        } else if (rewrite_row(s) < 0) {
            fpopmsg("genmnt_rewrite_failed", key_shown(s), errcode);
        }
    } else if (k != 5 && s.reserved) {
        // An abandoned new key leaves no row behind.
        if (erase_row(s) < 0) fpopmsg("genmnt_erase_failed", key_shown(s), errcode);
    }
    if (!d.read_only) dbi_unlock(d.handle, 0);
    if (is_new) txn_end_hook();
}

}  // namespace

void genmnt_init(genmnt_descriptor* d, const char* module, const char* table, const char* title, const char* mode) {
    if (!table) aborterr(fmsg("bad_dbtable"));
    *d = genmnt_descriptor{};
    std::snprintf(d->module, sizeof d->module, "%s", module && module[0] ? module : "rw");
    std::snprintf(d->table, sizeof d->table, "%s", table);
    std::snprintf(d->title, sizeof d->title, "%s", title ? title : "");
    d->read_only = mode && mode[0] == '2';
    d->handle = -1;
    d->file = -1;
}

int genmnt_main(genmnt_descriptor* d, void* user) {
    screen s{d, user, {}, {}};
    setapp(d->module, d->table, 10);
    if (!d->main_form[0]) std::snprintf(d->main_form, sizeof d->main_form, "main");
    if (!d->print_form[0]) std::snprintf(d->print_form, sizeof d->print_form, "print");
    if (!d->list_form[0]) std::snprintf(d->list_form, sizeof d->list_form, "list");
    if (!d->no_header) {
        blkscn();
        header(d->title);
    }
    if (openform(d->main_form) < 0) {
        fpopmsg("bad_dbtable_name", rtrim(std::string_view(d->table)));
        return -1;
    }
    if (!describe(s)) {
        close_screen(s);
        return -1;
    }
    for (;;) {
        if (get_key(s, false) == 1) break;
        one_pass(s);
        clear_body(s);
        if (d->single_record) break;
    }
    close_screen(s);
    return 0;
}

void genmnt_run(const char* module, const char* table, const char* mode, const char* code) {
    genmnt_descriptor d;
    genmnt_init(&d, module, table, "1.15.1.1", mode);
    const std::string c = code ? std::string(rtrim(std::string_view(code))) : "";
    if (!d.read_only && !c.empty()) {
        d.numbered = 1;
        char m[3] = {}, k[5] = {};
        std::snprintf(m, sizeof m, "%-2.2s", d.module);
        std::snprintf(k, sizeof k, "%-4.4s", c.c_str());
        s_upcase(m);
        s_upcase(k);
        std::snprintf(d.counter_key, sizeof d.counter_key, "%sLAST%s", m, k);
        std::snprintf(d.format_key, sizeof d.format_key, "%sFORM%s", m, k);
    }
    genmnt_main(&d, nullptr);
    finish(0);
}
