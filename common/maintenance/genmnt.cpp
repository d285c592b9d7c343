/*
 * Lets a clerk look up, add, change and erase rows of one table through a form whose fields are
 * built at run time from the table's dictionary description. genmnt_main opens the form, has
 * describe open the table and sort its columns into key and body fields, then repeats key entry,
 * one_pass and clear_body until the clerk leaves. Values pass between the raw record, the bound
 * field variables and the form; load and store convert between the first two. The descriptor
 * carries the record, the handle and the new_row flag from step to step. Rewrite and erase name no
 * key and act on the handle's current row, so that row must be read under lock first, and read
 * again after a browse.
 */
#include "common/maintenance/genmnt.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/screen_helpers/screen_helpers.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"

namespace {

// Compared with the descriptor's key_columns when that is set, otherwise with the number of parts
// in the table's first key.
constexpr int kMaxKeyColumns = 5;

// The kind decides which variable of column_field holds the value: text uses text, real uses real,
// and both whole and day use whole.
enum class field_kind { text, whole, real, day };

// One column on the form: the variable bound to its field.
struct column_field {
    // Points into the columns of the descriptor's description, so it is valid until close_screen
    // gives the description back.
    const db_column* col = nullptr;
    field_kind kind = field_kind::text;
    // One byte longer than the column, so a value that fills an unterminated column still ends in
    // a zero byte; stays empty for the other kinds.
    std::vector<char> text;
    double real = 0;
    long whole = 0;
    // Kept without the leading minus of a protected field, which bind adds, so the same field can
    // be bound either way.
    std::string format;
};

// The state of one genmnt_main run. The form is bound to variables inside keys and body, so
// neither vector may grow or move once bind has run.
struct screen {
    genmnt_descriptor* d;
    void* user;
    std::vector<column_field> keys;
    std::vector<column_field> body;
    bool reserved = false;  // the new row was written when its key was taken
};

char* rec(screen& s) { return s.d->record->data(); }
int reclen(const screen& s) { return static_cast<int>(s.d->record->size()); }

// Dictionary types held as characters in the row. make_field and browse_rows both rely on this
// list, so a type added here changes the form and the browse together.
bool is_text_type(int t) { return t == 1 || t == 2 || t == 4 || t == 8 || t == 10 || t == 50 || t == 53; }

// The field of a column by its dictionary type; false for a type the
// screen cannot edit (the clerk is told, the column gets no field).
bool make_field(const db_column& c, column_field& f) {
    f.col = &c;
    char format[32];
    if (is_text_type(c.type)) {
        f.kind = field_kind::text;
        f.text.assign(static_cast<size_t>(c.width) + 1, '\0');
        // A terminated column gives up one position to its zero byte: width 9 becomes "S8", or
        // "D8" for type 53, while an unterminated width 9 becomes "S9".
        const int width = c.terminated && c.width > 1 ? c.width - 1 : c.width;
        std::snprintf(format, sizeof format, "%c%d", c.type == 53 ? 'D' : 'S', width);
    } else if (c.type == 3 || c.type == 51 || c.type == 52) {
        f.kind = field_kind::whole;
        // The widths hold the longest value with its sign: -32768 takes 6 characters, -2147483648
        // takes 11.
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

// Copies one column from the row into its field variable. Numbers go through memcpy because a
// column may start at any byte offset, where a direct read through a typed pointer could be
// misaligned.
void load(column_field& f, const char* row) {
    const db_column& c = *f.col;
    const char* at = row + c.position;
    switch (f.kind) {
    case field_kind::text: {
        std::string_view v = field_text(at, static_cast<size_t>(c.width));
        // Unterminated columns are padded with blanks in the row; the padding is cut here and put
        // back by store. "AB" in a width of 8 loads as two characters and is stored with six
        // blanks after it.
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

// The reverse of load. It touches just the bytes of its own column, so columns without a field on
// the form keep what the record already holds.
void store(const column_field& f, char* row) {
    const db_column& c = *f.col;
    char* at = row + c.position;
    switch (f.kind) {
    case field_kind::text: {
        const size_t width = static_cast<size_t>(c.width);
        // A terminated column takes at most width - 1 characters, so the fill on the next line
        // always leaves a closing zero byte.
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

// Ties the form to the field variables, numbering them from 1 in vector order. The current_field
// value that newget starts at, including the one a save_check returns, counts in this order. Keys
// and body are bound in turn, so each stage must bind its own set before it reads the form.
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
    // Parts are taken as raw bytes from their places in the record, numbers included, so the
    // record must be filled by store_all first. Parts of 2 and 8 bytes give a key of 10.
    for (const db_keypart& p : s.d->description->keys.front().parts)
        k.append(row + p.position, static_cast<size_t>(p.length));
    return k;
}
// The key trimmed for messages; reads use key_text, which keeps the full length.
std::string key_shown(const screen& s) {
    const std::string k = key_text(s, s.d->record->data());
    return std::string(rtrim(field_text(k.data(), k.size())));
}

// Decides in read_key between a lookup and stepping to the next row. A numeric key column of 0
// counts as blank, so a key made up of just a zero number steps on as well.
bool key_blank(const screen& s) {
    for (const column_field& f : s.keys) {
        if (f.kind == field_kind::text ? !rtrim(field_text(f.text.data(), f.text.size())).empty()
                                       : (f.whole != 0 || f.real != 0))
            return false;
    }
    return true;
}

void show_keys(screen& s) {
    for (const column_field& f : s.keys) {
        if (f.kind == field_kind::text) putfield("", f.col->name, field_text(f.text.data(), f.text.size()));
    }
}

// Needs the form to be open already, because FieldExistence decides which columns get a field. On
// false the handle, description and record may be partly set up; genmnt_main then calls
// close_screen, which copes with each of them being absent.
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
    const db_key& key = d.description->keys.front();
    // key_columns can make fewer columns the entry key than the table's key has. With 1 set on a
    // two-part key, the second part is edited among the body fields, yet key_text still includes
    // it.
    const int count = d.key_columns > 0 ? d.key_columns : static_cast<int>(key.parts.size());
    if (count > kMaxKeyColumns) {
        fpopmsg("too_many_key_cols", count);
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
    // With no key column on the form there is nothing to look rows up by, so the screen does not
    // start.
    return !s.keys.empty();
}

// Also serves a describe that stopped halfway, hence the tests on handle and description; the
// record may be null, which delete accepts. The fields' col pointers are dead after this.
void close_screen(screen& s) {
    genmnt_descriptor& d = *s.d;
    closform(d.main_form);
    if (d.handle >= 0) dbi_close(d.handle, 0);
    d.handle = -1;
    if (d.description) db_undescribe(d.description);
    d.description = nullptr;
    delete d.record;
    d.record = nullptr;
}

// Reads the row of the typed key, or with a blank key the next row that
// the filter lets through. True when the key is taken (found or new).
bool read_key(screen& s) {
    genmnt_descriptor& d = *s.d;
    const int lock = d.read_only ? 0 : 1;
    if (!key_blank(s)) {
        store_all(s.keys, rec(s));
        std::string key = key_text(s, rec(s));
        // The read goes to a separate buffer so that the record keeps the typed key for the
        // messages and for a new row.
        std::vector<char> found(d.record->size());
        const int status = ARead(d.handle, DBI_EQUAL, key.data(), 1, lock, found.data(), reclen(s));
        if (status >= 0) {
            std::memcpy(rec(s), found.data(), found.size());
            d.new_row = 0;
            return true;
        }
        // A locked row does exist, so it must be turned away before the code below takes the key
        // as new.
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
        // Continues from the handle's present position, so entering a blank key again and again
        // walks through the table in key order.
        const int status = ARead(d.handle, DBI_NEXT, key.data(), 1, lock, rec(s), reclen(s));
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
        // The rejected row was locked by the read; without this release the locks would outlive
        // the search.
        if (lock) dbi_unlock(d.handle, 0);
    }
    load_all(s.keys, rec(s));
    d.new_row = 0;
    return true;
}

// The numeric layout of a browse column: width, decimals, size in bytes.
struct br_layout {
    int width, decimals, size;
};
// The size must equal the bytes the column takes in the row, since the browse reads the number
// straight from there. Type 7 has no layout and is therefore left out of the browse.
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

// Browses the rows from the key typed; the chosen row goes to row. The
// key that ended the browse.
int browse_rows(screen& s, std::vector<char>& row) {
    genmnt_descriptor& d = *s.d;
    BrTitle(d.title);
    int n = 0;
    for (const db_column& c : d.description->columns) {
        // Counts columns actually given to the browse; those skipped for lack of a field or a
        // layout use up no number.
        if (n == 20) break;
        if (FieldExistence("", d.main_form, c.name) != 2) continue;
        const std::string title = msg_exists(c.name) ? fmsg(c.name) : c.name;
        br_layout l{};
        if (is_text_type(c.type)) {
            BrFormat(++n, title, BR_TEXT, c.width > 40 ? 40 : c.width, 0, row.data() + c.position);
        } else if (browse_layout(c, l)) {
            BrFormat(++n, title, BR_NUMBER, l.width, l.decimals, row.data() + c.position, l.size);
        }
    }
    if (d.row_filter) BrSelrec(d.row_filter);
    store_all(s.keys, rec(s));
    std::string key = key_text(s, rec(s));
    key.resize(512, '\0');
    // Taken afresh because key itself has just been padded to 512 bytes as a working buffer for
    // the browse.
    const int key_length = static_cast<int>(key_text(s, rec(s)).size());
    return browse(n, d.handle, key.data(), key_length, 1, row.data(), reclen(s));
}

// The key entry: F1 ends (1); F9 takes the key (9). With retry the key is
// taken as typed, without reading.
int get_key(screen& s, bool retry) {
    genmnt_descriptor& d = *s.d;
    // On a retry the record holds the row as edited and must survive; with single_record the
    // fields are left as they are.
    if (!retry && !d.single_record) {
        std::memset(rec(s), 0, d.record->size());
        load_all(s.keys, rec(s));
        load_all(s.body, rec(s));
        newput();
    }
    bind(s.keys, d.single_record != 0);
    if (retry) {
        fkeys(fnkey_prompt({"1", "9"}));
        keys_allow_only({1, 9});
    } else {
        fkeys(fnkey_prompt({"1", "2", "9"}));
        keys_allow_only({1, 2, 9});
    }
    keys_apply();
    for (;;) {
        int k = newget(d.current_field > 0 ? d.current_field : 1, 0);
        d.current_field = 0;
        if (k == 1) return 1;
        if (k == 2 && !retry) {
            std::vector<char> chosen(d.record->size(), '\0');
            const int b = browse_rows(s, chosen);
            if (b == 9) {
                load_all(s.keys, chosen.data());
                newput();
                // A row chosen in the browse goes on as if its key had been typed and F9 pressed,
                // so it still passes key_check and is read under lock.
                k = 9;
            } else {
                if (b == 1) {
                    std::memset(rec(s), 0, d.record->size());
                    load_all(s.keys, rec(s));
                }
                newput();
                continue;
            }
        }
        if (k != 9 && k != 0) {
            bell();
            continue;
        }
        store_all(s.keys, rec(s));
        if (d.key_check && !d.key_check(rec(s), s.user)) {
            // The key fields are protected here, so asking again could never give a different key.
            if (d.single_record) return 1;
            continue;
        }
        if (retry) {
            // No lookup is needed: the write that follows in write_new reports a duplicate itself.
            d.new_row = 1;
            return 9;
        }
        if (!read_key(s)) continue;
        show_keys(s);
        return 9;
    }
}

// The body fields take the other columns of a row the clerk chooses; the
// key stays. The table is positioned on the current row again.
void copy_row(screen& s) {
    genmnt_descriptor& d = *s.d;
    store_all(s.body, rec(s));
    // The browse stores key fields into the record, so the edited row is kept aside and put back.
    // The chosen values live in the field variables alone until F9 stores them.
    std::vector<char> own(rec(s), rec(s) + reclen(s));
    std::vector<char> chosen(d.record->size(), '\0');
    if (browse_rows(s, chosen) == 9) load_all(s.body, chosen.data());
    std::memcpy(rec(s), own.data(), own.size());
    // The browse moved the handle, and a later rewrite or erase would hit the wrong row. A new key
    // that was not reserved has no row to return to.
    if (!d.new_row || s.reserved) {
        std::string key = key_text(s, rec(s));
        std::vector<char> scratch(d.record->size());
        ARead(d.handle, DBI_EQUAL, key.data(), 1, 1, scratch.data(), reclen(s));
    }
    bind(s.body, false);
    newput();
}

// The body of the row: F1 leaves it (1), F5 erased it (5), F9 saves (9).
int edit_record(screen& s) {
    genmnt_descriptor& d = *s.d;
    // A reserved row also comes this way, since new_row stays set, and so starts from the form's
    // initial values instead of the zeros just written.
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
        }
    } else {
        load_all(s.body, rec(s));
    }
    bind(s.body, d.read_only != 0);
    newput();
    if (d.read_only) {
        fkeys(fnkey_prompt({"1"}));
        keys_allow_only({1});
    } else if (d.new_row) {
        fkeys(fnkey_prompt({"1", "copy", "9"}));
        keys_allow_only({1, 4, 9});
    } else {
        fkeys(fnkey_prompt({"1", "copy", "5", "9"}));
        keys_allow_only({1, 4, 5, 9});
    }
    keys_apply();
    for (;;) {
        const int k = d.read_only ? getkey() : newget(d.current_field > 0 ? d.current_field : 1, 0);
        d.current_field = 0;
        if (k == 1) return 1;
        if (d.read_only) continue;
        if (k == 4) {
            copy_row(s);
            continue;
        }
        if (k == 5 && !d.new_row) {
            if (d.erase_check && !d.erase_check(rec(s), s.user)) continue;
            const std::string key = key_shown(s);
            if (!confdel(d.handle, 0, key)) continue;
            if (AErase(d.handle) < 0) {
                fpopmsg("genmnt_erase_failed", key, errcode);
                continue;
            }
            runlog_write(fmsg("record_erased", rtrim(std::string_view(d.table)), key));
            return 5;
        }
        if (k == 9 || k == 0) {
            store_all(s.body, rec(s));
            if (d.save_check) {
                // A non-zero answer is the number of the field to return to: 3 makes the next
                // newget start at the third body field. Zero lets the save go ahead.
                const int back = d.save_check(rec(s), s.user);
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
        const int status = AWrite(d.handle, rec(s), reclen(s), 0);
        if (status >= 0) return true;
        if (status != DUPLICATE) {
            fpopmsg("genmnt_write_failed", key_shown(s), status);
            return false;
        }
        fpopmsg("already_used", key_shown(s));
        // The key entry puts the new key over the row as it was edited.
        if (get_key(s, true) == 1) return false;
    }
}

// Removes the last row's values from the form before the next key entry. All three variables are
// reset whatever the kind, as the text of a numeric field is empty and the fill does nothing.
void clear_body(screen& s) {
    for (column_field& f : s.body) {
        std::fill(f.text.begin(), f.text.end(), '\0');
        f.real = 0;
        f.whole = 0;
    }
    bind(s.body, false);
    newput();
}

void one_pass(screen& s) {
    genmnt_descriptor& d = *s.d;
    s.reserved = false;
    if (d.new_row) {
        // Wipes what the previous row or a lookup left, so in a new row the columns without a
        // field on the form are zero bytes.
        std::memset(rec(s), 0, d.record->size());
        store_all(s.keys, rec(s));
        if (d.reserve_new_keys && !d.read_only) {
            if (!write_new(s)) return;
            std::string key = key_text(s, rec(s));
            // Reading the row back under lock makes it the current row, which the later rewrite,
            // or the erase of an abandoned key, depends on.
            if (ARead(d.handle, DBI_EQUAL, key.data(), 1, 1, rec(s), reclen(s)) >= 0) s.reserved = true;
        }
    }
    const int k = edit_record(s);
    if (k == 9 && !d.read_only) {
        // An unreserved new row is written for the first time here; a reserved one already exists
        // and is rewritten like an old row.
        if (d.new_row && !s.reserved) {
            write_new(s);
        } else if (ARewrite(d.handle, rec(s), reclen(s), 0) < 0) {
            fpopmsg("genmnt_rewrite_failed", key_shown(s), errcode);
        }
    } else if (k != 5 && s.reserved) {
        // An abandoned new key leaves no row behind.
        if (AErase(d.handle) < 0) fpopmsg("genmnt_erase_failed", key_shown(s), errcode);
    }
    // Releases the row locked by the key entry or the reservation, whichever way the edit ended.
    if (!d.read_only) dbi_unlock(d.handle, 0);
}

}  // namespace

// Resets the whole descriptor, so filters, checks and options such as single_record must be set
// after this call and before genmnt_main. A mode beginning with '2' makes the screen read-only; a
// missing or empty module becomes "rw".
void genmnt_init(genmnt_descriptor* d, const char* module, const char* table, const char* title, const char* mode) {
    if (!table) aborterr(fmsg("bad_dbtable"));
    *d = genmnt_descriptor{};
    std::snprintf(d->module, sizeof d->module, "%s", module && module[0] ? module : "rw");
    std::snprintf(d->table, sizeof d->table, "%s", table);
    std::snprintf(d->title, sizeof d->title, "%s", title ? title : "");
    d->read_only = mode && mode[0] == '2';
    d->handle = -1;
}

// Returns 0 after a normal end and -1 when the form or the table could not be opened. user is
// handed unchanged to key_check, erase_check and save_check.
int genmnt_main(genmnt_descriptor* d, void* user) {
    screen s{d, user, {}, {}};
    setapp(d->module, d->table, 10);
    if (!d->main_form[0]) std::snprintf(d->main_form, sizeof d->main_form, "main");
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

// The plain variant for a table that needs no hooks: no filter or checks are set, and user is
// null.
void genmnt_run(const char* module, const char* table, const char* mode) {
    genmnt_descriptor d;
    genmnt_init(&d, module, table, "1.15.1.1", mode);
    genmnt_main(&d, nullptr);
    finish(0);
}
