/*
 * Shows the rows of a table, or the stored audit keys of a table, in a browse and hands back the
 * one chosen. au_browse_rows is the centre: au_browse_table, au_browse_by_key and au_key_choose
 * describe what to show and pass it on, while BrowseAuditKey runs its own loop over the key table.
 * Both loops fill the array shown before calling browse, and the show_column functions read it as
 * the rows are drawn. A search or a row display returns to the loop, which declares the browse
 * again.
 */
#include "records/audit/audit_browse.h"

#include <cstdio>
#include <cstdlib>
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
#include "records/audit/audit_rows.h"
#include "records/audit/audit_switches.h"
#include "records/audit/row_enquiry.h"
#include "records/catalogue/catalogue.h"
#include "records/tables/dbfuncs.h"
#include "records/tables/generic.h"

namespace {

constexpr char kSearchForm[] = "Asearch_key";
// Bounds the columns added after the key columns, so the slots they use in shown go no higher than
// 18.
constexpr int kMaxColumns = 19;
constexpr int kShownMax = 77;

// What a computed column shows: the characters at offset (at most width),
// a date when date is set. The browse being shown is this unit's.
struct shown_column {
    int offset = 0;
    int width = 0;
    bool date = false;     // a day number in digits
    bool day = false;      // a 32-bit day number
};
// Slot n belongs to browse column n + 1. The array is shared by every browse here, so it has to be
// filled again before each one.
shown_column shown[21];

// A column function receives just the output buffer and the row, so the slot it serves is fixed at
// compile time as N.
template <int N>
int show_column(char* out, size_t size, const char* row) {
    const shown_column& c = shown[N];
    if (c.day) {
        int32_t day = 0;
        // Copied out because a column may start at any offset in the row. A day of zero or less
        // shows as blank.
        std::memcpy(&day, row + c.offset, sizeof day);
        std::snprintf(out, size, "%s", day > 0 ? datconv(day).c_str() : "");
        return 0;
    }
    const std::string text(field_text(row + c.offset, static_cast<size_t>(c.width)));
    if (c.date) {
        char day[16] = "";
        std::snprintf(day, sizeof day, "%s", text.c_str());
        DbValToExternal(out, day, DB_DATEDIGITS, 0, 0, "", static_cast<int>(size) - 1, 1);
    } else {
        std::snprintf(out, size, "%s", text.c_str());
    }
    return 0;
}

// Turns a slot number known at run time into its function. It needs one entry for each slot of
// shown, 21 in all.
constexpr br_column_fn kShowColumn[] = {show_column<0>,  show_column<1>,  show_column<2>,  show_column<3>,
                                        show_column<4>,  show_column<5>,  show_column<6>,  show_column<7>,
                                        show_column<8>,  show_column<9>,  show_column<10>, show_column<11>,
                                        show_column<12>, show_column<13>, show_column<14>, show_column<15>,
                                        show_column<16>, show_column<17>, show_column<18>, show_column<19>,
                                        show_column<20>};

std::string caption(const std::string& column) {
    // The message key is "c_" and at most 18 characters of the column name, 20 in all. The message
    // is used if it exists and its text is a plain name; otherwise the column's own name is the
    // heading.
    const std::string key = "c_" + column.substr(0, 18);
    if (msg_exists(key) && is_plain_name(fmsg(key).c_str())) return fmsg(key);
    return column;
}

// A terminated column gives one byte to its zero, so a width of 21 shows 20 characters.
int text_chars(const db_column& c) { return c.terminated && c.width > 0 ? c.width - 1 : c.width; }

// Declares the key columns at their places in the key, then the other
// columns that fit; the count of columns.
int declare_columns(const db_description* d, const db_key* key, const char* decimals) {
    int n = 0;
    // Offsets are summed from the first part, which relies on the key's parts lying side by side
    // in the row. With a first part at 10 and lengths 10 and 4, the parts are read at 10 and 20.
    int offset = key->parts.empty() ? 0 : key->parts.front().position;
    for (const db_keypart& part : key->parts) {
        const db_column* c = db_findcol(d, part.column.c_str());
        const bool date = c && c->type == DB_DATEDIGITS;
        shown[n] = {offset, part.length < kShownMax ? part.length : kShownMax, date};
        // The place is 0 because the function set on the next line finds the text itself through
        // shown.
        brformat(n + 1, caption(part.column), BR_TEXT, date ? 8 : shown[n].width, 0);
        brfmtfld(n + 1, kShowColumn[n]);
        ++n;
        offset += part.length;
    }
    // Null or empty decimals mean two places; "3" gives three.
    const int places = decimals && *decimals ? std::atoi(decimals) : 2;
    for (const db_column& c : d->columns) {
        if (n >= kMaxColumns) break;
        // Key columns are already on the left and would otherwise appear twice.
        if (dd_key_has_column(c.name.c_str(), key)) continue;
        const std::string title = caption(c.name);
        switch (c.type) {
            case DB_TEXT:
            case DB_DIGITS:
                // Read by the browse straight from the row. n still moves on, so the slot stays
                // unused and slots and column numbers keep in step.
                brformat(++n, title, BR_TEXT, text_chars(c) < kShownMax ? text_chars(c) : kShownMax, c.position);
                break;
            case DB_LONG: brformat(++n, title, BR_NUMBER, 10, c.position, 0, 4); break;
            case DB_DOUBLE: brformat(++n, title, BR_NUMBER, 14, c.position, places, 8); break;
            case DB_DATE:
                shown[n] = {c.position, 4, false, true};
                brformat(n + 1, title, BR_TEXT, 8, 0);
                brfmtfld(n + 1, kShowColumn[n]);
                ++n;
                break;
            case DB_SHORT: brformat(++n, title, BR_NUMBER, 6, c.position, 0, 2); break;
            case DB_INT: brformat(++n, title, BR_NUMBER, 10, c.position, 0, 4); break;
            // A column of any other type is left out and takes no number.
            default: break;
        }
    }
    return n;
}

// Looks for the key's own number, not its place in the list. The result points into the
// description and is valid as long as that is.
const db_key* key_numbered(const db_description* d, int number) {
    for (const db_key& k : d->keys)
        if (k.number == number) return &k;
    return nullptr;
}

// The description of a table by name; the caller releases it.
struct described {
    db_description* d;
    explicit described(const char* name) : d(db_describe(name, 0)) {}
    ~described() {
        if (d) db_undescribe(d);
    }
    // A copy would release the same description twice.
    described(const described&) = delete;
    described& operator=(const described&) = delete;
};

}  // namespace

// key must have room for width + 1 bytes. It changes only when true is returned.
bool au_search_key(char* key, int width) {
    // The entry field takes 78 characters, so a longer key can be searched by its first 78 at
    // most.
    const int limit = width < 78 ? width : 78;
    if (openform(kSearchForm) < 0) return false;
    char typed[256] = "";
    std::snprintf(typed, sizeof typed, "%s", key);
    bool taken = false;
    for (;;) {
        allowkey({1, 9, 0});
        usefield(1, "search_key", 0, typed, "S78");
        const int answer = newget(1, 0);
        if (answer == 1) break;
        if (answer != 9 && answer != 0) continue;
        if (static_cast<int>(std::strlen(typed)) > limit) {
            fpopmsg("search_key_too_long", limit);
            // The typed text is kept, so the clerk can shorten it.
            continue;
        }
        std::snprintf(key, static_cast<size_t>(limit) + 1, "%s", typed);
        taken = true;
        break;
    }
    allowkey({0});
    closform(kSearchForm);
    return taken;
}

// A negative handle makes the call open the table itself, and keyno 0 lets the clerk pick the key
// unless there is just one. True is returned only when choose_mode is 1 and a row was accepted;
// key_text and row are then filled where given.
bool au_browse_rows(const db_description* d, int handle, int keyno, char* key_text, char* row, int choose_mode,
                    const au_browse_options* options) {
    const app_context_scope context("au", "tables", 0);
    // The table is closed at the end only when this call opened it.
    dbi_handle own;
    int h = handle;
    if (h < 0) {
        own.reset(au_table_open(d));
        h = own.get();
        if (h < 0) {
            fpopmsg("file_not_available", d->name);
            return false;
        }
    }
    if (keyno == 0) {
        if (d->keys.size() == 1) {
            keyno = d->keys.front().number;
        } else {
            char number[3] = "";
            if (!dd_key_browse(number, d->name.c_str(), fmsg("select_browse_key", d->name).c_str())) return false;
            keyno = std::atoi(number);
        }
    }
    const db_key* key = key_numbered(d, keyno);
    if (!key) {
        fpopmsg("browse_invalid_index", keyno, d->name);
        return false;
    }
    if (key->parts.empty() || !db_findcol(d, key->parts.front().column.c_str())) {
        fpopmsg("invalid_dbkey", d->name);
        return false;
    }
    std::vector<char> buffer(static_cast<size_t>(d->reclen) + 1);
    // Zero filled, so without key_text or row the browse starts from an empty key. When both are
    // given, key_text wins.
    std::vector<char> start(static_cast<size_t>(key->length) + 1);
    if (key_text)
        std::snprintf(start.data(), start.size(), "%.*s", key->length, key_text);
    else if (row)
        std::memcpy(start.data(), row + key->parts.front().position, static_cast<size_t>(key->length));
    const bool display = !(options && options->no_row_display);
    const char* decimals = options && options->decimals ? options->decimals : "";
    for (;;) {
        // Declared on every pass, because each browse needs its columns, title, range and keys set
        // beforehand.
        const int columns = declare_columns(d, key, options ? options->decimals : nullptr);
        BrTitle(options && options->title[0] ? std::string(options->title)
                                              : fmsg("browse_rows_title", d->name, d->title));
        if (options && options->select) BrSelrec(options->select);
        if (options && options->range_from && options->range_to) brrange(options->range_from, options->range_to);
        brfunc(2, brhold);
        if (display) brfunc(8, brhold);
        // With nothing to choose and no row display, accepting a row would do nothing, so the
        // browse is made view only.
        if (choose_mode == 0 && !display) {
            BrViewOnly();
            brmsg(1, fmsg("browse_no_accept"));
        }
        if (choose_mode == 1 && display) brmsg(2, fmsg("browse_disp_row"));
        const int answer = browse(columns, h, start.data(), key->length, keyno, buffer.data(), d->reclen);
        if (answer == 2) {
            // An abandoned search leaves start as it was, so the result need not be tested.
            au_search_key(start.data(), key->length);
            continue;
        }
        // With choose_mode 0, accepting a row shows it just as key 8 does; with choose_mode 1,
        // answer 9 falls through to the choice below.
        if ((answer == 8 && display) || (answer == 9 && choose_mode == 0 && display)) {
            au_row_enquiry(d, buffer.data(), 1, "Y", options ? options->comment : "", decimals);
            if (options && options->context_browse)
                au_head_redisplay(options->context_browse, options->context_description, options->context_row,
                                  options->comment);
            // Moves the start to the row just shown, so the browse comes back to it and not to
            // where it first began.
            std::memcpy(start.data(), buffer.data() + key->parts.front().position, static_cast<size_t>(key->length));
            continue;
        }
        if (answer == 9 && choose_mode == 1) {
            // Exactly key->length bytes are copied and no terminator is added, so the caller's
            // buffer must hold that many.
            if (key_text) std::memcpy(key_text, buffer.data() + key->parts.front().position, static_cast<size_t>(key->length));
            if (row) std::memcpy(row, buffer.data(), static_cast<size_t>(d->reclen));
            return true;
        }
        return false;
    }
}

bool au_browse_table(const char* table) {
    const described t(table);
    if (!t.d) {
        fpopmsg("table_not_described", std::string(rtrim(table ? table : "")));
        return false;
    }
    return au_browse_rows(t.d, -1, 0, nullptr, nullptr, 0, nullptr);
}

void au_browse_by_key(const char* table, const char* key_text, const char* keyno_text) {
    const std::string name(rtrim(table ? table : ""));
    described t(name.c_str());
    if (name.empty() || !t.d) {
        char chosen[21] = "";
        // Without a usable table name the clerk picks tables one after another until the picker is
        // abandoned.
        while (dd_table_browse(chosen, "SAU")) {
            const described picked(chosen);
            if (picked.d) au_browse_rows(picked.d, -1, 0, nullptr, nullptr, 0, nullptr);
        }
        return;
    }
    const db_description* d = t.d;
    const std::string text = key_text ? key_text : "";
    int keyno = keyno_text ? std::atoi(keyno_text) : 0;
    // A key number out of range becomes 1 when there is text to look up and 0 otherwise. With two
    // keys, "7" and the text "Q1" use key 1; "7" alone leads to the choice of a key.
    if (keyno < 1 || keyno > static_cast<int>(d->keys.size())) keyno = text.empty() ? 0 : 1;
    if (keyno == 0) {
        au_browse_rows(d, -1, 0, nullptr, nullptr, 0, nullptr);
        return;
    }
    const db_key* key = key_numbered(d, keyno);
    if (!key) aborterr("can't find index");
    int covered = 0;
    // Checks only the key columns that the text reaches. With parts of 10 and 4, a text of 10
    // characters checks the first part and one of 12 checks both.
    for (const db_keypart& part : key->parts) {
        if (covered >= static_cast<int>(text.size())) break;
        if (!db_findcol(d, part.column.c_str())) aborterr("can't find key column");
        covered += part.length;
    }
    // A text that fills the whole of key 1 names a single row, which is shown directly without a
    // browse.
    if (keyno == 1 && !d->generic && static_cast<int>(text.size()) >= key->length) {
        au_show_row_by_key(d, 1, text.c_str(), 1, "Y", "", 2, 0);
        return;
    }
    // The rows whose key begins with the text: from the text to the text
    // followed by the highest character for the rest of the key (a text
    // that ends inside a column is a beginning of that column too).
    (void)covered;
    char from[RECORD_KEY_MAX + 1];
    std::snprintf(from, sizeof from, "%.*s", key->length, text.c_str());
    std::string to = text.substr(0, static_cast<size_t>(key->length));
    // With a key of 10 and the text "Q1", the range runs from "Q1" to "Q1" followed by eight
    // highest characters.
    to.append(static_cast<size_t>(key->length) - to.size(), HighChar());
    au_browse_options options{};
    // The options hold pointers to from and to, so both must live until the browse returns.
    options.range_from = from;
    options.range_to = to.c_str();
    char start[RECORD_KEY_MAX + 1];
    // Given as the starting key, so the browse opens at the beginning of the range.
    std::snprintf(start, sizeof start, "%s", from);
    au_browse_rows(d, -1, keyno, start, nullptr, 0, &options);
}

bool au_key_choose(const db_description* d, audit_key_record* key, const char* decimals) {
    char text[RECORD_KEY_MAX + 1];
    // The present key, encoded as text, is where the browse starts; a negative result ends the
    // choice before anything is shown.
    if (AudEncodePrimaryKey(d, key, text, sizeof text) < 0) return false;
    std::vector<char> row(static_cast<size_t>(d->reclen) + 1);
    au_browse_options options{};
    options.decimals = decimals;
    if (!au_browse_rows(d, -1, 1, text, row.data(), 1, &options)) return false;
    int first = 0;
    PrimaryKeyProperties(d, &first, nullptr, nullptr);
    // The key is taken from the chosen row at the offset where the primary key begins, not from
    // text.
    AudExtractPrimaryKey(d, key, row.data() + first);
    return true;
}

namespace {

// The row filter below receives nothing but the row, so the key table's file number reaches it
// through this variable. BrowseAuditKey sets it before the browse starts.
int key_table_file = -1;

// A key row is shown when its event is there and is not a super event.
int key_row_shown(const char* row) {
    const db_description* k = FileDbt(key_table_file);
    const db_column* reference = db_findcol(k, "audit_reference");
    if (!reference) return 0;
    char event_key[RECORD_KEY_MAX + 1];
    // The reference is 12 characters inside the row, followed by other data or the row's end, so
    // the precision stops the copy.
    std::snprintf(event_key, sizeof event_key, "%.12s", row + reference->position);
    audit_event_row event{};
    if (!FileRead(AUDIT_EVENT_FILE, 1, 'D', 1, event_key, 0, &event, 0)) return 0;
    return au_event_is_super(&event) ? 0 : 1;
}

}  // namespace

// Lists the audit keys recorded for d's table and copies the chosen one to key, which stays
// untouched on every false return.
bool BrowseAuditKey(const db_description* d, audit_key_record* key) {
    const app_context_scope context("au", "tables", 0);
    const int file = AuditKeyFileOf(d->name.c_str());
    if (file < 0) return false;
    const int handle = FileOpen(file, 1);
    if (handle < 0) {
        fpopmsg("file_not_available", FileName(file));
        return false;
    }
    const db_description* k = FileDbt(file);
    const db_key* unique = dd_unique_key(d, "BrowseAuditKey");
    const db_key* stored_key = key_numbered(k, 1);
    const int key_length = stored_key ? stored_key->length : 0;
    // Stored keys begin with the table name padded to 20 characters, so this serves as the lower
    // end of the range and as the prefix of each search.
    char table20[21];
    std::snprintf(table20, sizeof table20, "%-20.20s", d->name.c_str());
    char start[RECORD_KEY_MAX + 1];
    std::snprintf(start, sizeof start, "%s", table20);
    std::vector<char> row(static_cast<size_t>(FileRecLen(file)) + 1);
    key_table_file = file;
    for (;;) {
        int n = 0;
        // At most eight key values are shown, headed by the audited table's own column names; the
        // loop ends early if the key table has no column for a value.
        for (int i = 0; i < 8 && i < static_cast<int>(unique->parts.size()); ++i) {
            const db_column* c = db_findcol(k, ("key_value" + std::to_string(i + 1)).c_str());
            if (!c) break;
            const db_column* audited = db_findcol(d, unique->parts[static_cast<size_t>(i)].column.c_str());
            const bool date = audited && audited->type == DB_DATEDIGITS;
            shown[n] = {c->position, c->width < kShownMax ? c->width : kShownMax, date};
            brformat(n + 1, unique->parts[static_cast<size_t>(i)].column, BR_TEXT, date ? 8 : shown[n].width, 0);
            brfmtfld(n + 1, kShowColumn[n]);
            ++n;
        }
        const std::string upper = std::string(table20) + std::string(static_cast<size_t>(key_length - 20), HighChar());
        brrange(table20, upper.c_str());
        BrSelrec(key_row_shown);
        // Leaves the 12 characters of the reference out of the comparison, so a key with several
        // events is listed once. A stored key of 42 is compared on its first 30.
        if (key_length > 12) BrNodupl(key_length - 12);
        BrTitle(fmsg("browse_audit_title", d->name, d->title));
        brfunc(2, brhold);
        const int answer = browse(n, handle, start, key_length, 1, row.data(), FileRecLen(file));
        if (answer == 2) {
            char typed[RECORD_KEY_MAX + 1] = "";
            // The clerk types the values alone, so the table name (20) and the reference (12) come
            // off the length: a stored key of 42 leaves 10. The table name is put back in front.
            if (au_search_key(typed, key_length - 20 - 12)) std::snprintf(start, sizeof start, "%s%s", table20, typed);
            continue;
        }
        if (answer != 9) return false;
        // The chosen stored row read again as the key record.
        audit_key_record chosen{};
        if (!FileRead(file, 1, 'D', 1, start, 0, &chosen, 0)) return false;
        // Cleared because the reference belongs to one event of the key, while the caller is given
        // the key as a whole.
        std::memset(chosen.reference, 0, sizeof chosen.reference);
        *key = chosen;
        return true;
    }
}
