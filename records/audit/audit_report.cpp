/*
 * Prints the audit trail and the current rows of one table to the spool, for a range of keys or a
 * single row. SpoolAuditReport() either walks the audit key rows and prints the selected events
 * key by key, or, when only current rows are wanted, walks the table itself. Both walks follow key
 * order up to an upper bound, and a flag held by the caller tells the reader when to position.
 * Values reach the print forms as numbered fields, so a binding continues from the counter the
 * previous one returned. Two browse lists for picking a user or an option complete the code.
 */
#include "records/audit/audit_report.h"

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
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/audit/audit_rows.h"
#include "records/audit/audit_switches.h"
#include "records/catalogue/catalogue.h"
#include "records/extensions/fx_functions.h"
#include "records/lists/linked_list.h"
#include "records/tables/dbfuncs.h"
#include "records/tables/generic.h"

namespace {

constexpr char kHeadingForm[] = "Aaudit_print_heading";
constexpr char kEventForm[] = "Aaudit_print_event";
constexpr char kColumnForm[] = "Aaudit_print_column";
constexpr int kUsersFile = 185;
constexpr int kOptionsFile = 186;

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// The order of a against b over the first n slots, stopping at the first
// difference.
// Slots compare as texts without the blanks that pad them.
int slot_order(const char* a, const char* b) {
    const std::string_view x = rtrim(a);
    const std::string_view y = rtrim(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

int slots_compare(const audit_key_record& a, const audit_key_record& b, int n) {
    for (int i = 0; i < n && i < 8; ++i) {
        const int c = slot_order(a.values[i], b.values[i]);
        if (c) return c;
    }
    return 0;
}

// Every slot of row lies between the slots of from and to.
bool slots_within(const audit_key_record& row, const audit_key_record& from, const audit_key_record& to) {
    // Stricter than key order, since each slot has to fit by itself. With bounds A, 1 and C, 3 the
    // row B, 5 lies between them in key order but fails on its second slot.
    for (int i = 0; i < 8; ++i)
        if (slot_order(row.values[i], from.values[i]) < 0 || slot_order(row.values[i], to.values[i]) > 0) return false;
    return true;
}

// Both bounds count as inside. An empty lower bound lets everything through because no text sorts
// before the empty one, while an empty upper bound needs its own test or it would shut out
// everything but empty values.
bool text_in_range(std::string_view value, const char* from, const char* to) {
    const std::string v = trimmed(value);
    if (v < trimmed(from)) return false;
    const std::string upper = trimmed(to);
    return upper.empty() || v <= upper;
}

bool event_selected(const au_report_control& c, const audit_event_row& e) {
    const long date = audit_get_i32(e.date);
    if (date < c.date_from || (c.date_to != 0 && date > c.date_to)) return false;
    if (!text_in_range(field_text(e.user, sizeof e.user), c.user_from, c.user_to)) return false;
    if (!text_in_range(field_text(e.program_name, sizeof e.program_name), c.option_from, c.option_to)) return false;
    // References stand right-aligned in 12: so are the bounds.
    const auto aligned = [](const char* bound) {
        // The reference 42 becomes ten blanks and 42, so that text order agrees with number order.
        // An empty bound stays empty, which text_in_range() takes as open.
        const std::string t(trim(bound));
        char out[16] = "";
        if (!t.empty()) std::snprintf(out, sizeof out, "%12.12s", t.c_str());
        return std::string(out);
    };
    if (!text_in_range(field_text(e.reference, sizeof e.reference), aligned(c.reference_from).c_str(),
                       aligned(c.reference_to).c_str()))
        return false;
    if (!text_in_range(field_text(e.event_code, sizeof e.event_code), c.event_from, c.event_to)) return false;
    char wanted = 'N';
    switch (e.action) {
        case 'A': wanted = c.add; break;
        case 'B': wanted = c.batch; break;
        case 'C': wanted = c.change; break;
        case 'D': wanted = c.erase; break;
        case 'S': wanted = c.special; break;
        default: break;
    }
    if (wanted != 'Y') return false;
    // An event falls under one of three kinds, tested in the order super, sub, single, and only
    // that kind's switch decides.
    if (au_event_is_super(&e)) return c.super == 'Y';
    if (au_event_is_sub(&e)) return c.sub == 'Y';
    return c.single == 'Y';
}

// The upper bound of a range: the to key with each empty slot of the key
// made open upwards, or the from key itself when there is no to key.
audit_key_record upper_bound(const db_description* d, const audit_key_record* from, const audit_key_record* to) {
    if (!to) return *from;
    audit_key_record upper = *to;
    const db_key* unique = dd_unique_key(d, "SpoolAuditReport");
    // A to key of A with an empty second slot becomes A and 78 high characters, which takes in the
    // second values that sort below them under A.
    const std::string high(78, HighChar());
    for (size_t i = 0; i < unique->parts.size() && i < 8; ++i) {
        const db_column* c = db_findcol(d, unique->parts[i].column.c_str());
        if (au_key_slot_blank(upper.values[i], c ? c->type : DB_TEXT))
            std::snprintf(upper.values[i], sizeof upper.values[i], "%s", high.c_str());
    }
    return upper;
}

// The key column names ("%-18.18s :") and range separators of a print
// line, elements 1 to 8 (empty past the key's columns).
au_fields key_names(const db_key* key, int range) {
    au_fields f;
    for (int i = 0; i < 8; ++i) {
        const bool part = i < static_cast<int>(key->parts.size());
        char name[32] = "";
        if (part) std::snprintf(name, sizeof name, "%-18.18s :", key->parts[static_cast<size_t>(i)].column.c_str());
        f.push_back({"key_column_name", i + 1, name, "-S20"});
        f.push_back({"range_separator", i + 1, part && range ? "-" : "", "-S1"});
    }
    return f;
}

void print_section(const char* section, const au_fields& fields) {
    print_clear_fields();
    printout(section, au_fields_bind(fields, 0));
}

void print_key(const db_description* d, const audit_key_record& key) {
    print_clear_fields();
    const db_key* unique = dd_unique_key(d, "SpoolRowData");
    // The names are bound first and the values go on from the counter that returns, so neither
    // overwrites the other.
    const int counter = au_key_value_fields(&key, au_fields_bind(key_names(unique, 0), 0), "", unique, 1);
    printout("key", counter);
}

// The current row of a key, after its last event.
void print_current(const au_report_control& c, const audit_key_record& key) {
    // Prints nothing unless current rows are asked for and the table is open. A key that does not
    // encode, or whose row is gone, for instance after a deletion, is passed over without a
    // message. The read overwrites c.row.
    if (c.current != 'Y' || c.master < 0) return;
    char encoded[RECORD_KEY_MAX + 1];
    if (AudEncodePrimaryKey(c.description, &key, encoded, sizeof encoded) < 0) return;
    const db_key* unique = dd_unique_key(c.description, "SpoolAuditReport");
    if (dbi_read(c.master, DBI_EQUAL, encoded, unique->number, 0, c.row, c.description->reclen) < 0) return;
    gettime();
    print_section("current", {{"current_date", 0, sysdate, "-S8"}, {"current_time", 0, systime, "-S8"}});
    SpoolRowData(c.description, c.row, c.decimals, 0);
}

// Prints one event as its own section, then its notes if they have a reference, then the column
// lines. An event without columns ends before the column heading.
void print_event(const au_report_control& c, const au_event_view& view, ll_list* columns) {
    print_section(au_event_is_super(&view.event) ? "super_event" : "event", au_event_field_list(&view));
    if (trim(field_text(view.notes.reference, sizeof view.notes.reference)).size())
        print_section("event_notes", au_notes_value_list(&view.notes, ""));
    if (!columns->count) return;
    const bool change = view.event.action == 'C';
    printtxt(change ? "column_head_change" : "column_head");
    au_column_line line;
    for (int ok = ll_read0(columns, 'F', &line); ok; ok = ll_read0(columns, 'N', &line)) {
        // Only change events drop lines; for other actions the mark is not looked at. In a change,
        // a name marked * is printed, while a price without a mark is left out unless unchanged
        // columns are wanted.
        if (change && !line.changed[0] && c.unchanged != 'Y') continue;
        au_fields f = {{"column_name", 0, line.name, "-S20"},
                       {"column_value", 0, line.value, "-S80"},
                       {"prev_column_value", 0, line.previous, "-S80"}};
        if (c.unchanged == 'Y') f.push_back({"value_changed", 0, line.changed, "-S1"});
        print_section("column", f);
        if (line.notes) print_section("column_notes", au_notes_value_list(line.notes, "col_"));
    }
}

// The events of every key row in the range, each key's header before its
// first event and its current row after its last.
void print_events(const au_report_control& c, const audit_key_record* from, const audit_key_record& upper, int all) {
    const int key_file = AuditKeyFileOf(c.table);
    if (key_file < 0) return;
    // Zeroed, so its empty table name differs from that of the first key row and a header is due
    // at once. The printed flag keeps a current row from being looked up for this empty key.
    audit_key_record last{};
    bool printed = false;
    audit_key_record key{};
    int first = 1;
    while (ReadNextAuditKey(key_file, 1, from, &upper, &key, &first)) {
        audit_event_row event{};
        char reference[RECORD_KEY_MAX + 1];
        // The reference in the key row is the link to its event: its 12 characters are the key the
        // event is read by. A key row whose event cannot be read is skipped.
        std::snprintf(reference, sizeof reference, "%.12s", key.reference);
        if (!FileRead(AUDIT_EVENT_FILE, 1, 'D', 1, reference, 0, &event, 0)) continue;
        // These tests come before the list is made, so a rejected event leaves nothing to free.
        // Unless all is set, an event that au_event_shown() hides, such as a super event, is left
        // out.
        if (!all && !au_event_shown(&event)) continue;
        if (!event_selected(c, event)) continue;
        ll_list columns;
        au_column_list_make(&columns);
        au_event_view view;
        if (au_event_view_build(c.file, &key, &view, &columns, c.decimals, 0)) {
            const bool new_key = std::strcmp(key.table, last.table) != 0 || slots_compare(key, last, 8) != 0;
            // When the key changes, the current row of the key before goes first, then the new
            // header. An event that is not shown does not move last on, so the header is still due
            // at the key's next shown event.
            if (new_key && au_event_shown(&event)) {
                if (printed) print_current(c, last);
                print_key(c.description, key);
                last = key;
                printed = true;
            }
            print_event(c, view, &columns);
        }
        au_column_list_free(&columns);
    }
    // The loop prints a current row only when a new key follows, so the last key is finished here.
    if (printed) print_current(c, last);
}

// end_forms() closes the forms in the reverse of this order.
void open_forms() {
    useprint(kHeadingForm);
    useprint(kEventForm);
    useprint(kColumnForm);
}

void end_forms() {
    endprint(kColumnForm);
    endprint(kEventForm);
    endprint(kHeadingForm);
}

au_fields heading(const char* table, const std::string& description, const char* comment) {
    return {{"table_name", 0, table, "-S20"}, {"table_description", 0, description, "-S60"},
            {"comment", 0, comment ? comment : "", "-S78"}};
}

}  // namespace

// Steps to the next key row of the range and returns false at its end. Start with *first not 0;
// the call clears it after positioning, and later calls go on from where the handle stands, so
// nothing else may move that file and slot in between. A missing key function or a file that does
// not open also gives false, which the caller sees as an empty range.
bool ReadNextAuditKey(int key_file, int slot, const audit_key_record* from_key, const audit_key_record* to_key,
                      audit_key_record* row, int* first) {
    // Slots compare without the blanks that pad them in a row.
    const auto plain = [](audit_key_record k) {
        for (char* text : {k.table, k.values[0], k.values[1], k.values[2], k.values[3], k.values[4], k.values[5],
                           k.values[6], k.values[7]}) {
            const std::string t = trimmed(text);
            std::strcpy(text, t.c_str());
        }
        return k;
    };
    const audit_key_record from_plain = plain(*from_key);
    const audit_key_record to_plain = plain(*to_key);
    const audit_key_record* from = &from_plain;
    const audit_key_record* to = &to_plain;
    // The file number carries the number of key columns: the first key file has one, the third
    // three. The same number picks the function that packs and unpacks its rows.
    const int parts = key_file - AUDIT_KEY_FILE_FIRST + 1;
    audit_tables_register();
    const fx_row_key_fn keys = fx_row_key_function("KeysCEAUK" + std::to_string(parts));
    const int handle = FileOpen(key_file, slot);
    if (!keys || handle < 0) return false;
    // The key table's stored rows are read as they lie and unpacked.
    std::vector<char> stored(static_cast<size_t>(FileRecLen(key_file)) + 1);
    if (*first) {
        audit_key_record start = *from;
        std::memset(start.reference, 0, sizeof start.reference);
        // No key row has an empty reference: this positions before the
        // first row of the from key.
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%s", keys(stored.data(), reinterpret_cast<char*>(&start), 'O', 1));
        // The read is expected to miss and its status is not looked at; what counts is the
        // position it leaves for DBI_NEXT.
        dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
        *first = 0;
    }
    for (;;) {
        if (dbi_read(handle, DBI_NEXT, nullptr, 1, 0, stored.data(), FileRecLen(key_file)) < 0) return false;
        audit_key_record unpacked{};
        keys(stored.data(), reinterpret_cast<char*>(&unpacked), 'I', 1);
        std::snprintf(unpacked.reference, sizeof unpacked.reference, "%.12s",
                      stored.data() + (keys(stored.data(), reinterpret_cast<char*>(&unpacked), 'O', 2) - stored.data()));
        const audit_key_record next = plain(unpacked);
        const int table = std::strcmp(next.table, to->table);
        // Rows come in key order, so the first one past the upper bound ends the walk. With bounds
        // A, 1 and B, 3 the row A, 7 is still before the end, so the test below skips it and the
        // loop goes on to B, 1.
        if (table > 0 || (table == 0 && slots_compare(next, *to, parts) > 0)) return false;
        if (std::strcmp(next.table, from->table) == 0 && slots_within(next, *from, *to)) {
            *row = next;
            return true;
        }
    }
}

// The same kind of walk over the table itself, with the same use of *first. The buffer row belongs
// to the caller, needs the full record length, and is also overwritten by rows that are passed
// over, so it holds a wanted row only after true.
bool ReadNextMasterRow(const db_description* description, int handle, const audit_key_record* from,
                       const audit_key_record* to, char* row, int* first) {
    const db_key* unique = dd_unique_key(description, "ReadNextMasterRow");
    for (;;) {
        int status;
        if (*first) {
            char key[RECORD_KEY_MAX + 1];
            if (AudEncodePrimaryKey(description, from, key, sizeof key) < 0) return false;
            status = dbi_read(handle, DBI_EQUAL, key, unique->number, 0, row, description->reclen);
            *first = 0;
            // The from key need not exist: when the exact read misses, the next row in key order
            // starts the range.
            if (status < 0) status = dbi_read(handle, DBI_NEXT, nullptr, unique->number, 0, row, description->reclen);
        } else {
            status = dbi_read(handle, DBI_NEXT, nullptr, unique->number, 0, row, description->reclen);
        }
        if (status < 0) return false;
        audit_key_record key{};
        int first_pos = 0;
        PrimaryKeyProperties(description, &first_pos, nullptr, nullptr);
        AudExtractPrimaryKey(description, &key, row + first_pos);
        if (slots_compare(key, *to, static_cast<int>(unique->parts.size())) > 0) return false;
        if (slots_within(key, *from, *to)) return true;
    }
}

// Prints the row as one line per column, repeating the key's names and values in the fields of
// each line. A with_key other than 0 prints the key section first, for a row that stands alone;
// the report passes 0.
void SpoolRowData(const db_description* description, const char* row, const char* decimals, int with_key) {
    const db_key* unique = dd_unique_key(description, "SpoolRowData");
    audit_key_record key{};
    int first_pos = 0;
    PrimaryKeyProperties(description, &first_pos, nullptr, nullptr);
    AudExtractPrimaryKey(description, &key, row + first_pos);
    std::snprintf(key.table, sizeof key.table, "%s", description->name.c_str());
    if (with_key) print_key(description, key);
    ll_list lines;
    au_row_list_make(&lines);
    BuildColValsFromRow(description, row, &lines, decimals);
    if (lines.count) {
        printtxt("column_head");
        au_row_line line;
        for (int ok = ll_read0(&lines, 'F', &line); ok; ok = ll_read0(&lines, 'N', &line)) {
            print_clear_fields();
            au_fields f = {{"name_or_event", 0, fmsg("event_current"), "-S78"}};
            const au_fields values = au_key_value_list(&key, "", unique, 1);
            f.insert(f.end(), values.begin(), values.end());
            f.push_back({"column_name", 0, line.name, "-S20"});
            f.push_back({"column_value", 0, line.value, "-S80"});
            // The inner call runs first and binds the 16 key name and separator fields from 0; its
            // result is the counter at which the line's own fields go on.
            printout("column", au_fields_bind(f, au_fields_bind(key_names(unique, 0), 0)));
        }
    }
    ll_destroy(&lines);
}

// Binds the report's choices from counter on and returns the next counter. Any kind gets the table
// and decimals, E and R add the event filters, and R alone adds the display choices.
int au_report_selections(const au_report_control* c, int counter) {
    au_fields f = {{"table_name", 0, c->table, "-S20"}, {"decimal_places", 0, c->decimals, "-N2.0"}};
    if (c->kind == 'E' || c->kind == 'R') {
        // A date of 0 or less prints empty, in keeping with a date_to of 0 as an open end.
        const auto date = [](long d) { return d > 0 ? datconv(d) : std::string(); };
        const auto yes = [](char v) { return std::string(1, v ? v : ' '); };
        const au_fields more = {{"audit_date", 0, date(c->date_from), "-D8"},
                                {"audit_date_end", 0, date(c->date_to), "-D8"},
                                {"audit_user", 0, c->user_from, "-S8"},
                                {"audit_user_end", 0, c->user_to, "-S8"},
                                {"option_name", 0, c->option_from, "-S20"},
                                {"option_name_end", 0, c->option_to, "-S20"},
                                {"audit_reference", 0, trimmed(c->reference_from), "-N12.0"},
                                {"audit_reference_end", 0, trimmed(c->reference_to), "-N12.0"},
                                {"event_name", 0, c->event_from, "-S10"},
                                {"event_name_end", 0, c->event_to, "-S10"},
                                {"audit_add", 0, yes(c->add), "-Y1"},
                                {"audit_change", 0, yes(c->change), "-Y1"},
                                {"audit_delete", 0, yes(c->erase), "-Y1"},
                                {"audit_batch_delete", 0, yes(c->batch), "-Y1"},
                                {"special_events", 0, yes(c->special), "-Y1"},
                                {"single_events", 0, yes(c->single), "-Y1"},
                                {"super_events", 0, yes(c->super), "-Y1"},
                                {"sub_events", 0, yes(c->sub), "-Y1"}};
        f.insert(f.end(), more.begin(), more.end());
    }
    if (c->kind == 'R') {
        const auto yes = [](char v) { return std::string(1, v ? v : ' '); };
        f.push_back({"show_unchanged_col", 0, yes(c->unchanged), "-Y1"});
        f.push_back({"current", 0, yes(c->current), "-Y1"});
        f.push_back({"report_header", 0, c->header, "-S20"});
        f.push_back({"run_in_background", 0, yes(c->background), "-Y1"});
    }
    return au_fields_bind(f, counter);
}

void SpoolAuditReport(au_report_control* control, const audit_key_record* from, const audit_key_record* to,
                      int all, int spool_mode) {
    au_report_control& c = *control;
    const app_context_scope context("au", "tables", 0);
    const errcode_kept kept;
    const char flags[] = {c.add, c.change, c.erase, c.batch, c.special, c.single, c.super, c.sub};
    bool any_event = false;
    for (char f : flags) any_event = any_event || f == 'Y';
    // Current rows with no action or event kind chosen make a plain listing of the table. The
    // switches au_report_range() sets, all N with current Y, lead here.
    const bool rows_only = c.current == 'Y' && !any_event;
    if (c.background == 'Y') {
        fpopmsg("run_in_background");
        _bkgflag = -1;
    } else {
        fkeys(fmsg("printing_in_progress"));
    }
    if (spoolopn(spool_mode, prog_name_or_blank()) < 0) {
        fkeys("");
        return;
    }
    printspc(c.header);
    open_forms();
    print_section(rows_only ? "report_heading" : "audit_report_heading",
                  heading(c.table, c.description ? c.description->title : std::string(), c.comment));
    const db_key* unique = dd_unique_key(c.description, "SpoolAuditReport");
    print_clear_fields();
    // The heading shows the bounds as they were given, not upper, whose high characters are there
    // for comparing only.
    printout("key_range", au_key_range_fields(from, to ? to : from, au_fields_bind(key_names(unique, 1), 0), unique));
    if (!rows_only) {
        print_clear_fields();
        printout("audit_selections", au_report_selections(&c, 0));
        printtxt("page_heading");
    }
    const audit_key_record upper = upper_bound(c.description, from, to);
    if (rows_only) {
        if (c.master >= 0) {
            int first = 1;
            while (ReadNextMasterRow(c.description, c.master, from, &upper, c.row, &first))
                SpoolRowData(c.description, c.row, c.decimals, 0);
        }
    } else if (c.file >= 0) {
        print_events(c, from, upper, all);
    }
    end_forms();
    fkeys("");
    spoolcl();
    _bkgflag = 0;
}

// Lists the current rows between two key texts, through the rows-only way of SpoolAuditReport(). A
// negative handle makes this call open the table itself; if that fails, a message appears and
// nothing is printed.
void au_report_range(const db_description* description, int handle, const char* from_key, const char* to_key,
                     int spool_mode, const char* comment, const char* decimals) {
    // The table is closed at the end only when this call opened it.
    dbi_handle own;
    int master = handle;
    if (master < 0) {
        own.reset(au_table_open(description));
        master = own.get();
        if (master < 0) {
            fpopmsg("cannot_open_file", description->name);
            return;
        }
    }
    // The control only points to this buffer, so it has to outlive the report.
    std::vector<char> row(static_cast<size_t>(description->reclen));
    au_report_control c{};
    c.kind = 'R';
    std::snprintf(c.table, sizeof c.table, "%s", description->name.c_str());
    c.description = description;
    c.row = row.data();
    c.master = master;
    c.file = -1;
    std::snprintf(c.comment, sizeof c.comment, "%s", comment ? comment : "");
    std::snprintf(c.decimals, sizeof c.decimals, "%s", decimals ? decimals : "");
    c.add = c.change = c.erase = c.batch = c.special = c.single = c.super = c.sub = 'N';
    c.unchanged = 'N';
    c.current = 'Y';
    c.background = 'N';
    audit_key_record from{};
    audit_key_record to{};
    std::snprintf(from.table, sizeof from.table, "%s", description->name.c_str());
    std::snprintf(to.table, sizeof to.table, "%s", description->name.c_str());
    // A key text shorter than the key is blank-padded first, so that each
    // slot is taken from where it lies.
    int length = 0;
    PrimaryKeyProperties(description, nullptr, &length, nullptr);
    char padded[RECORD_KEY_MAX + 1];
    // With a key of 22 characters CODE1 gets 17 blanks, and a longer text is cut to 22. A null key
    // text becomes all blanks, which in the to key leaves its text slots open upwards.
    std::snprintf(padded, sizeof padded, "%-*.*s", length, length, from_key ? from_key : "");
    AudExtractPrimaryKey(description, &from, padded);
    std::snprintf(padded, sizeof padded, "%-*.*s", length, length, to_key ? to_key : "");
    AudExtractPrimaryKey(description, &to, padded);
    for (auto* k : {&from, &to})
        for (auto& v : k->values) {
            const std::string t = trimmed(v);
            std::snprintf(v, sizeof v, "%s", t.c_str());
        }
    SpoolAuditReport(&c, &from, &to, 0, spool_mode);
}

// Prints a single row that the caller already holds, key section included, so no range is needed.
// When the spool does not open, the progress text is taken away and nothing is printed.
void au_print_row(const db_description* description, const char* row, int spool_mode, const char* comment,
                  const char* decimals) {
    const app_context_scope context("au", "tables", 0);
    fkeys(fmsg("printing_in_progress"));
    if (spoolopn(spool_mode, prog_name_or_blank()) < 0) {
        fkeys("");
        return;
    }
    open_forms();
    print_section("report_heading", heading(description->name.c_str(), description->title, comment));
    SpoolRowData(description, row, decimals, 1);
    end_forms();
    fkeys("");
    spoolcl();
}

namespace {

// Shows a file in a browse list and copies up to length - 1 characters from the start of the
// picked record into row, which has to hold length bytes. If the file does not open or the answer
// is not 9, it returns false and leaves row alone.
bool choose(int file, char* row, int length, const std::vector<std::pair<std::string, int>>& columns) {
    const int handle = FileOpen(file, 1);
    if (handle < 0) {
        fpopmsg("file_not_available", FileName(file));
        return false;
    }
    std::vector<char> buffer(static_cast<size_t>(FileRecLen(file)) + 1);
    int column = 0;
    int offset = 0;
    for (const auto& [title, width] : columns) {
        // Each width counts one byte more than is shown, and the widths add up to the offsets: for
        // options, with 21 and 33, the description starts at byte 21 and shows 32 characters.
        brformat(++column, title, BR_TEXT, width - 1, offset);
        offset += width;
    }
    char key[RECORD_KEY_MAX + 1] = "";
    const int answer = browse(column, handle, key, length - 1, 1, buffer.data(), FileRecLen(file));
    if (answer != 9) return false;
    std::snprintf(row, static_cast<size_t>(length), "%.*s", length - 1, buffer.data());
    return true;
}

}  // namespace

bool au_user_choose(char* row) { return choose(kUsersFile, row, 9, {{col_caption("user"), 9}}); }

// The caller's row needs 21 bytes; the description is only shown, since the copy ends with the
// first column.
bool au_option_choose(char* row) {
    return choose(kOptionsFile, row, 21, {{col_caption("option_name"), 21}, {col_caption("description"), 33}});
}
