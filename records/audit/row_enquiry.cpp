/*
 * Shows one table row as a chain of browse screens: its current column values, the audit events
 * recorded for its key, and the detail of one event. Each public screen function builds a list,
 * binds it to a browse, attaches handlers to numbered action slots and loops until the dispatcher
 * returns 1. The handlers share a screen struct living on that function's stack, whose line member
 * is the browse's working record. From the values a user can go to the history, and from there to
 * an event or back to the current row. Nested screens leave the shared head form open, and the
 * caller redraws its own head afterwards.
 */
#include "records/audit/row_enquiry.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/audit/archive_sets.h"
#include "records/audit/audit_control.h"
#include "records/audit/audit_report.h"
#include "records/audit/audit_rows.h"
#include "records/audit/audit_switches.h"
#include "records/audit/related_rows.h"
#include "records/access/record_hooks.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/tables/dbfuncs.h"

namespace {

constexpr char kHeadForm[] = "Arow_head";
constexpr char kColumnForm[] = "Aaudit_column";
constexpr char kNotesForm[] = "Aaudit_notes";
constexpr char kEventForm[] = "Aaudit_event";

// Starts on the built-in routine. au_related_rows_register can replace it, even with an empty one,
// so it is tested before use.
au_related_rows_fn related_rows = au_related_rows;

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// The other page size of a form: "Arow" and "Abig_row" and back.
std::string other_size(const std::string& form) {
    if (form.rfind("Abig_", 0) == 0) return "A" + form.substr(5);
    // Only the leading "A" is dropped here, so the "Aaudit_events" page becomes
    // "Abig_audit_events", and the branch above turns it back. A form used in a browse with a page
    // switch therefore needs a twin under the matching name.
    return "Abig_" + form.substr(1);
}

void switch_size(lb_browse* b) {
    // The new name is worked out from b->form before lb_set_form changes the browse, while the
    // form closed is b->current_form, the one on screen.
    const std::string next = other_size(b->form);
    closform(b->current_form);
    lb_set_form(b, next.c_str(), nullptr, -1);
    lb_redraw(b);
}

// Builds the audit key from a whole row: the primary key starts at offset first, so extraction is
// given row + first. Code that already holds bare key text passes it without an offset.
audit_key_record key_of(const db_description* d, const char* row) {
    audit_key_record key{};
    std::snprintf(key.table, sizeof key.table, "%s", d->name.c_str());
    int first = 0;
    PrimaryKeyProperties(d, &first, nullptr, nullptr);
    AudExtractPrimaryKey(d, &key, row + first);
    return key;
}

void show_head(const db_description* d, const audit_key_record& key, const char* comment) {
    openform(kHeadForm);
    flushscr();
    putfield(kHeadForm, "table_name", d->name, "table_description", d->title, "comment", comment ? comment : "");
    const db_key* unique = dd_unique_key(d, "au_row_enquiry");
    char slots[8][21];
    dd_key_fields_put(kHeadForm, slots, unique, 0);
    // The key arrives const but au_key_column_fields takes a writable pointer, so it works on a
    // copy and the caller's key stays as it was.
    audit_key_record shown = key;
    au_key_column_fields(kHeadForm, &shown, "", unique, 1);
}

int key_parts(const db_description* d) {
    int parts = 0;
    PrimaryKeyProperties(d, nullptr, nullptr, &parts);
    return parts;
}

// The file number of an audited table, -1 when it is not in the list of
// audited tables.
int audited_file(const db_description* d) {
    ll_list* tables = AuditableTables();
    if (!tables) return -1;
    // The list may not exist at all, which gives the same -1 as a table that is not in it.
    auditable_table entry{};
    char key[21] = {};
    // The lookup key is 20 bytes padded with NULs, plus a final NUL. An 8-character name leaves 12
    // bytes of padding; a 25-character name is cut to its first 20.
    std::memcpy(key, d->name.data(), d->name.size() < 20 ? d->name.size() : 20);
    if (!ll_read(tables, 'D', 1, key, &entry)) return -1;
    return audit_get_i32(entry.file);
}

// ---------------------------------------------------------------- current values

struct values_screen {
    // State shared by the handlers of the current-values screen. The description, row and text
    // pointers are borrowed, so what they point to must last until the browse loop ends.
    const db_description* d;
    const char* row;
    const char* comment;
    const char* decimals;
    au_row_line line;
    // Stays -1 unless au_row_enquiry finds the table among the audited ones; values_history is
    // bound only when it is 0 or more.
    int file = -1;
    bool empty = false;
};

// Slot 0 handler: shows the prompts, waits for a key and returns gotkey. Optional prompts depend
// on whether their slot has a routine, so binding or clearing a slot also changes the help text
// and no second list needs updating.
int values_key(lb_browse* b, void* data) {
    const values_screen& s = *static_cast<values_screen*>(data);
    const auto bound = [b](int slot) { return b->actions[slot].routine != nullptr; };
    const std::string line1 = fnkey_prompt({"1", bound(2) ? "f2_search" : "", bound(3) ? "f3_f6_f7_a" : "",
                                            bound(8) ? "f8_join" : "", bound(9) ? "f9_accept" : "", "10"});
    const std::string line2 = fnkey_prompt({s.empty ? "" : (b->form_pages > 1 ? "up_down_left_right" : "up_down"),
                                            bound(11) ? "f11_row_history" : "",
                                            bound(12) ? "f12_toggle_page_size" : "", "f14_notes"});
    fkeys(line1, line2);
    allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 31, 33, 34, 35, 36, 0});
    const int key = getkey();
    allowkey({0});
    // Only keys 1 to 14 are stored in fnkey. Movement codes such as 33 leave its former value
    // alone and reach the dispatcher through gotkey.
    if (key >= 1 && key <= 14) fnkey = key;
    return gotkey;
}

int values_join(lb_browse*, void* data) {
    const values_screen& s = *static_cast<values_screen*>(data);
    ShowRelatedRows(s.d, s.row, s.decimals);
    return 0;
}

int values_full(lb_browse* b, void* data) {
    values_screen& s = *static_cast<values_screen*>(data);
    // Must come before s.line is read: the accept brings the selected list entry into the working
    // record.
    lb_accept(b, nullptr);
    openform(kColumnForm);
    putfield(kColumnForm, "column_name", s.line.name, "column_value", s.line.value);
    fkeys(fnkey_prompt({"f9_continue"}));
    allowkey({9});
    getkey();
    allowkey({0});
    closform(kColumnForm);
    lb_redraw(b);
    return 0;
}

int values_print(lb_browse*, void* data) {
    const values_screen& s = *static_cast<values_screen*>(data);
    au_print_row(s.d, s.row, 2, s.comment, s.decimals);
    return 0;
}

int values_history(lb_browse* b, void* data) {
    const values_screen& s = *static_cast<values_screen*>(data);
    int first = 0;
    int length = 0;
    PrimaryKeyProperties(s.d, &first, &length, nullptr);
    // Built with an explicit length because a key part may contain NUL bytes; a plain C-string
    // copy would stop at the first one. au_row_history takes the full key length back out of this
    // pointer.
    const std::string key(s.row + first, static_cast<size_t>(length));
    // "N" leaves out the current-row line, since the user has just come from that row. Head mode 2
    // draws the head but does not close it on return, so the next call can refill it for this
    // screen.
    au_row_history(s.d, s.file, key.c_str(), 2, "N", s.decimals);
    au_head_redisplay(b, s.d, s.row, s.comment);
    return 0;
}

int values_page(lb_browse* b, void*) {
    switch_size(b);
    return 0;
}

int values_notes(lb_browse*, void*) {
    fpopmsg("not_available_VQ");
    return 0;
}

// ---------------------------------------------------------------- history

struct history_line {
    // One line of the history list, stored by value. The reference comes first, and au_row_history
    // gives the list a 12-byte key. The two-byte members hold one character and its NUL so that
    // they can be bound as text columns.
    char reference[13];
    char action[2];
    char text[79];
    char by[21];
    char user[9];
    char in[21];
    char program[33];
    char date[9];
    char time[41];
    char key_table[2];
    char saved[2];
    char few[2], many[2], common[2], other[2], notes[2];
    char parent[13];
    // The whole event is kept with the line, so history_open can pass it on without reading the
    // event file again.
    audit_event_row event;
};

history_line history_of(const audit_event_row& e) {
    // Zeroing the line also terminates the one-character fields, where only element 0 is assigned
    // below.
    history_line h{};
    // Action 'Z' marks the line au_row_history makes up for the row as it stands now. It has no
    // user or program, so the words "by" and "in" are left blank.
    const bool current = e.action == 'Z';
    std::snprintf(h.reference, sizeof h.reference, "%s", e.reference);
    h.action[0] = e.action;
    std::snprintf(h.text, sizeof h.text, "%s", au_event_text(&e).c_str());
    if (!current) {
        std::snprintf(h.by, sizeof h.by, "%s", fmsg("by").c_str());
        std::snprintf(h.in, sizeof h.in, "%s", fmsg("in").c_str());
    }
    std::snprintf(h.user, sizeof h.user, "%s", e.user);
    std::snprintf(h.program, sizeof h.program, "%s", e.program);
    const long date = audit_get_i32(e.date);
    // A date of 0, as in the made-up current line, shows as blank and is not converted.
    std::snprintf(h.date, sizeof h.date, "%s", date > 0 ? datconv(date).c_str() : "");
    std::snprintf(h.time, sizeof h.time, "%s", au_time_text(audit_get_i32(e.time)).c_str());
    h.key_table[0] = e.key_table;
    h.saved[0] = e.level;
    h.few[0] = e.values[0];
    h.many[0] = e.values[1];
    h.common[0] = e.values[2];
    h.other[0] = e.values[3];
    h.notes[0] = e.notes;
    std::snprintf(h.parent, sizeof h.parent, "%s", e.parent);
    h.event = e;
    return h;
}

// State for the history screen. It owns key_text, which holds the complete primary key including
// any NUL bytes, so its size and not strlen gives the key's length.
struct history_screen {
    const db_description* d;
    int file;
    std::string key_text;
    const char* decimals;
    history_line line;
};

int history_key(lb_browse* b, void*) {
    // No slot tests are needed for these prompts: au_row_history returns before creating the
    // browse when the list is empty, so there is a line to move to and accept.
    fkeys(fnkey_prompt({"1", "f3_f6_f7_a", "f9_accept", "10"}),
          fnkey_prompt({b->form_pages > 1 ? "up_down_left_right" : "up_down", "f12_toggle_page_size"}));
    allowkey({1, 3, 6, 7, 9, 10, 12, 31, 33, 34, 35, 36, 0});
    const int key = getkey();
    allowkey({0});
    if (key >= 1 && key <= 14) fnkey = key;
    return gotkey;
}

void history_head(const history_screen& s) {
    audit_key_record key{};
    std::snprintf(key.table, sizeof key.table, "%s", s.d->name.c_str());
    // key_text begins at the key itself, so unlike key_of no row offset is added.
    AudExtractPrimaryKey(s.d, &key, s.key_text.c_str());
    show_head(s.d, key, "");
}

int history_open(lb_browse* b, void* data) {
    history_screen& s = *static_cast<history_screen*>(data);
    lb_accept(b, nullptr);
    // The current line opens the live row, read afresh by key. History is switched off with "N",
    // so the user cannot open histories inside one another without end. If the row has gone since
    // the list was built, a message appears instead.
    if (s.line.event.action == 'Z')
        au_show_row_by_key(s.d, 1, s.key_text.c_str(), 2, "N", s.decimals, 1, 0);
    else
        au_event_screen(s.file, &s.line.event, s.decimals);
    // The screen just left may have drawn its own key in the head, so this row's head is restored
    // before the browse form is selected and redrawn.
    history_head(s);
    useform(b->current_form);
    lb_redraw(b);
    return 0;
}

int history_report(lb_browse*, void* data) {
    const history_screen& s = *static_cast<history_screen*>(data);
    au_report_control c{};
    c.kind = 'R';
    std::snprintf(c.table, sizeof c.table, "%s", s.d->name.c_str());
    c.description = s.d;
    // The control block only points at this buffer and at the open table. Both are locals, so they
    // must stay in scope until SpoolAuditReport returns.
    std::vector<char> row(static_cast<size_t>(s.d->reclen) + 1);
    c.row = row.data();
    const dbi_handle master(au_table_open(s.d));
    c.master = master.get();
    c.file = s.file;
    std::snprintf(c.decimals, sizeof c.decimals, "%s", s.decimals ? s.decimals : "");
    c.unchanged = 'N';
    // With no audited file (-1) the event kinds are all set to 'N', while the current row is still
    // requested. With file 0 or above they are all 'Y'.
    const char flag = s.file >= 0 ? 'Y' : 'N';
    c.add = c.change = c.erase = c.batch = c.special = c.single = c.super = c.sub = flag;
    c.current = 'Y';
    c.background = 'N';
    audit_key_record key{};
    std::snprintf(key.table, sizeof key.table, "%s", s.d->name.c_str());
    AudExtractPrimaryKey(s.d, &key, s.key_text.c_str());
    SpoolAuditReport(&c, &key, nullptr, 0, 2);
    return 0;
}

int history_page(lb_browse* b, void*) {
    switch_size(b);
    return 0;
}

// ---------------------------------------------------------------- one event

struct event_screen {
    // State for the single-event screen. The column list is created and freed by au_event_screen;
    // line is the browse's working record for it.
    int file;
    const db_description* d;
    au_event_view view;
    ll_list columns;
    au_column_line line;
    bool all = false;   // F5: every line, with the marks
    bool images = false;
};

const char* mark_shown(const void* value, int32_t argument) {
    // The result lives in a static buffer, so it must be used before the next call. A mark "Y"
    // comes back as "Y" with argument 1 and as an empty string with argument 0.
    static char out[2];
    std::snprintf(out, sizeof out, "%s", argument ? static_cast<const char*>(value) : "");
    return out;
}

// Browse filter: returns 1 for a line with a change mark and 0 for one without. Passing no filter
// lists every column.
int changed_only(lb_browse*, void* record, void*) {
    return static_cast<const au_column_line*>(record)->changed[0] ? 1 : 0;
}

void event_head(const event_screen& s) {
    // Also called to redisplay, so the form is closed and opened again; fields from the earlier
    // display are not carried over.
    closform(kEventForm);
    openform(kEventForm);
    putfield(kEventForm, "table_name", s.d->name, "table_description", s.d->title);
    // The key columns are filled in only for events that au_event_shown accepts; the event and
    // notes fields are put out either way.
    if (au_event_shown(&s.view.event)) {
        const db_key* unique = dd_unique_key(s.d, "au_event_screen");
        char slots[8][21];
        dd_key_fields_put(kEventForm, slots, unique, 0);
        audit_key_record key = s.view.key;
        au_key_column_fields(kEventForm, &key, "", unique, 1);
    }
    au_fields_put(kEventForm, au_event_field_list(&s.view));
    au_fields_put(kEventForm, au_notes_value_list(&s.view.notes, ""));
}

bool has_archive(const audit_event_row& e) {
    // Only a super event with action 'B' is looked up in the archive control file; others return
    // before any read.
    if (e.action != 'B' || !au_event_is_super(&e)) return false;
    archive_control_record a{};
    char key[RECORD_KEY_MAX + 1];
    // The reference is limited to 12 characters and read through key number 4. event_archive
    // builds the same key, so the two must change together.
    std::snprintf(key, sizeof key, "%.12s", e.reference);
    return FileRead(ARCHIVE_CONTROL_FILE, 1, 'D', 4, key, 0, &a, 0) != 0;
}

int event_key(lb_browse* b, void*) {
    // Prompts follow the bound slots, as in values_key. Slot 35 stands for all the movement keys
    // because unbind_empty clears them together.
    const auto bound = [b](int slot) { return b->actions[slot].routine != nullptr; };
    fkeys(fnkey_prompt({"1", bound(2) ? "f2_search" : "", bound(3) ? "f3_f6_f7_a" : "", bound(9) ? "f9_accept" : ""}),
          fnkey_prompt({bound(35) ? (b->form_pages > 1 ? "up_down_left_right" : "up_down") : "",
                        bound(4) ? "f4_audit_notes" : "", bound(5) ? "f5_show_all" : "",
                        bound(11) ? "f11_archive" : "", bound(12) ? "f12_toggle_page_size" : ""}));
    allowkey({1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 31, 33, 34, 35, 36, 0});
    const int key = getkey();
    allowkey({0});
    if (key >= 1 && key <= 14) fnkey = key;
    return gotkey;
}

int event_notes(lb_browse* b, void* data) {
    event_screen& s = *static_cast<event_screen*>(data);
    // Notes can belong to the event as a whole, to the selected column, or to both; the message
    // appears only when neither exists.
    const bool event_notes = s.view.notes.reference[0] != '\0';
    const audit_notes_record* column = nullptr;
    // With an empty column list there is no line to accept, and s.line holds no column, so only
    // the event's notes are considered.
    if (s.columns.count) {
        lb_accept(b, nullptr);
        column = s.line.notes;
    }
    if (!event_notes && !column) {
        fpopmsg("no_audit_notes");
        return 0;
    }
    openform(kNotesForm);
    if (event_notes) au_fields_put(kNotesForm, au_notes_value_list(&s.view.notes, ""));
    // The "col_" prefix sends the column's notes to their own fields, so both sets can be on the
    // form together.
    if (column) au_fields_put(kNotesForm, au_notes_value_list(column, "col_"));
    fkeys(fnkey_prompt({"f9_continue"}));
    allowkey({9});
    getkey();
    allowkey({0});
    closform(kNotesForm);
    lb_redraw(b);
    return 0;
}

// Sets the filter and the mark column together. With only changed lines listed, every line would
// carry the mark, so it is blanked; with all lines listed, the mark tells the changed ones apart.
void event_show_all(lb_browse* b, event_screen& s, bool all) {
    s.all = all;
    lb_set_select(b, all ? nullptr : changed_only, nullptr);
    lb_column_fmt(b, s.line.changed, "value_changed", mark_shown, all ? 1 : 0);
}

int event_switch(lb_browse* b, void* data) {
    event_screen& s = *static_cast<event_screen*>(data);
    event_show_all(b, s, !s.all);
    // The filter has just changed and the selected line may no longer belong to the list, so the
    // browse searches again instead of merely redrawing.
    lb_search(b, "", 1);
    return 0;
}

int event_full(lb_browse* b, void* data) {
    event_screen& s = *static_cast<event_screen*>(data);
    lb_accept(b, nullptr);
    openform(kColumnForm);
    putfield(kColumnForm, "column_name", s.line.name, "column_value", s.line.value);
    // A previous value is shown only for action 'C'; for other actions both the label and the
    // value stay off the form.
    if (s.view.event.action == 'C')
        putfield(kColumnForm, "prev_column_value_:", fmsg("prev_column_value_:"), "prev_column_value", s.line.previous);
    fkeys(fnkey_prompt({"f9_continue"}));
    allowkey({9});
    getkey();
    allowkey({0});
    closform(kColumnForm);
    lb_redraw(b);
    return 0;
}

int event_archive(lb_browse* b, void* data) {
    event_screen& s = *static_cast<event_screen*>(data);
    archive_control_record a{};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%.12s", s.view.event.reference);
    // The control record is read again here because has_archive keeps only a yes or no. If it
    // cannot be read now, the screen is simply redisplayed.
    if (FileRead(ARCHIVE_CONTROL_FILE, 1, 'D', 4, key, 0, &a, 0)) ShowArchiveHistory(&a);
    event_head(s);
    useform(b->current_form);
    lb_redraw(b);
    return 0;
}

int event_page(lb_browse* b, void*) {
    switch_size(b);
    return 0;
}

// Removes the movement, search and accept actions that need a list line. The page-size slot 12 is
// not included, so callers deal with it themselves.
void unbind_empty(lb_browse* b) {
    for (int slot : {2, 3, 6, 7, 9, 33, 34, 35, 36, 31}) lb_clear_action(b, slot);
}

}  // namespace

void au_related_rows_register(au_related_rows_fn routine) { hook_note("au_related_rows_register", static_cast<bool>(routine)); related_rows = routine; }

// An empty hook gives a message and no call, so handlers may call this without testing the hook
// first.
void ShowRelatedRows(const db_description* description, const char* row, const char* decimals) {
    if (!related_rows) {
        fpopmsg("joins_not_available");
        return;
    }
    related_rows(description, row, decimals);
}

// For callers whose head form was overwritten by a nested screen: refills the head from the row,
// then makes the browse's form current again and redraws it. Without a browse it does nothing.
void au_head_redisplay(lb_browse* browse, const db_description* description, const char* row, const char* comment) {
    if (!browse) return;
    show_head(description, key_of(description, row), comment);
    useform(browse->current_form);
    lb_redraw(browse);
}

// head_mode decides who looks after the head: 0 draws none, 1 draws it and closes it at the end,
// and any other value, such as 2, draws it and leaves it open for the caller. The row is only
// borrowed and must outlive the call.
void au_row_enquiry(const db_description* d, const char* row, int head_mode, const char* history,
                    const char* comment, const char* decimals) {
    const app_context_scope context("au", "tables", 0);
    const errcode_kept kept;
    if (head_mode != 0) show_head(d, key_of(d, row), comment);
    values_screen s{d, row, comment ? comment : "", decimals ? decimals : "", {}};
    ll_list list;
    au_row_list_make(&list);
    BuildColValsFromRow(d, row, &list, s.decimals);
    s.empty = list.count == 0;
    // The tests run left to right, so s.file is set only when history was asked for and auditing
    // is on. File number 0 counts as valid, hence the >= 0.
    const bool history_allowed = history && history[0] == 'Y' && AuditOn() && (s.file = audited_file(d)) >= 0;
    lb_browse b;
    // The starting page depends on the number of key parts: a key of 4 parts opens "Abig_row", one
    // of 5 opens "Arow". Slot 12 switches between them.
    lb_init(&b, &list, &s.line, key_parts(d) < 5 ? "Abig_row" : "Arow", "column_name");
    lb_column(&b, s.line.name, "column_name");
    lb_column(&b, s.line.value, "column_value");
    lb_set_action(&b, 0, values_key, &s);
    if (s.empty) unbind_empty(&b);
    else lb_set_action(&b, 12, values_page, &s);
    if (s.empty) lb_clear_action(&b, 12);
    // Related rows are offered only when this system key says yes. Unlike accept and page size,
    // the slot does not depend on the list having lines.
    if (syskey_yes("AUJOIN", "00")) lb_set_action(&b, 8, values_join, &s);
    if (!s.empty) lb_set_action(&b, 9, values_full, &s);
    lb_set_action(&b, 10, values_print, &s);
    if (history_allowed) lb_set_action(&b, 11, values_history, &s);
    lb_set_action(&b, 14, values_notes, &s);
    lb_search(&b, "", 1);
    while (lb_dispatch(&b) != 1) {
    }
    // The browse was given the address of the list, so it is closed before the list is destroyed.
    lb_close(&b);
    fkeys("");
    ll_destroy(&list);
    if (head_mode == 1) closform(kHeadForm);
}

bool au_table_row_enquiry(const char* table, const char* row) {
    db_description* d = db_describe(table, 0);
    if (!d) {
        fpopmsg("table_not_described", trimmed(table ? table : ""));
        return false;
    }
    au_row_enquiry(d, row, 1, "Y", "", "");
    // The description obtained here belongs to this function, and the enquiry uses it throughout,
    // so it is released only after the screen has ended.
    db_undescribe(d);
    return true;
}

bool au_show_row_by_key(const db_description* d, int keyno, const char* key_text, int head_mode,
                        const char* history, const char* decimals, int message_choice, int test_only) {
    dbi_handle table(au_table_open(d));
    const int handle = table.get();
    // One byte longer than the record and zero-filled, so a NUL follows the last byte read.
    std::vector<char> row(static_cast<size_t>(d->reclen) + 1);
    bool found = false;
    if (handle >= 0) {
        // The key is taken whole: a text part of it may end in NULs.
        char key[RECORD_KEY_MAX + 1] = {};
        int length = 0;
        for (const db_key& k : d->keys)
            if (k.number == keyno) length = k.length;
        // The caller must supply as many bytes as the chosen key is long, not just a C string. At
        // most RECORD_KEY_MAX bytes are copied, which keeps the final byte of the buffer zero.
        if (key_text) std::memcpy(key, key_text, static_cast<size_t>(std::min(length, RECORD_KEY_MAX)));
        found = dbi_read(handle, DBI_EQUAL, key, keyno, 0, row.data(), d->reclen) >= 0;
        // Closed before the enquiry, which opens the table itself.
        table.reset();
    }
    // A test-only call stops here with the answer, showing neither message nor screen;
    // au_row_history uses it to see whether the row still exists.
    if (test_only) return found;
    if (!found) {
        fpopmsg(message_choice == 1 ? "no_current_row" : "no_data_found");
        return false;
    }
    au_row_enquiry(d, row.data(), head_mode, history, "", decimals);
    return true;
}

void au_row_history(const db_description* d, int file, const char* key_text, int head_mode, const char* current,
                    const char* decimals) {
    const app_context_scope context("au", "tables", 0);
    const errcode_kept kept;
    // The key text is the primary key as it lies in a row, all of it.
    int key_length = 0;
    PrimaryKeyProperties(d, nullptr, &key_length, nullptr);
    // Takes key_length bytes whatever they contain, so a NUL inside the key does not shorten it. A
    // null pointer gives an empty string and no bytes are read.
    history_screen s{d, file, std::string(key_text ? key_text : "", key_text ? static_cast<size_t>(key_length) : 0),
                     decimals ? decimals : "", {}};
    audit_key_record key{};
    std::snprintf(key.table, sizeof key.table, "%s", d->name.c_str());
    AudExtractPrimaryKey(d, &key, s.key_text.c_str());
    ll_list list{};
    list.data_size = sizeof(history_line);
    list.dup_mode = 'U';
    list.key_count = 1;
    list.key_length[0] = 12;
    ll_create(&list);
    if (file >= 0) {
        const int key_file = AuditKeyFileOf(d->name.c_str());
        audit_key_record row{};
        int first = 1;
        // The same key is passed twice to keep the walk to this one row. A negative key file ends
        // the loop before the first read.
        while (key_file >= 0 && ReadNextAuditKey(key_file, 1, &key, &key, &row, &first)) {
            audit_event_row event{};
            char reference[RECORD_KEY_MAX + 1];
            std::snprintf(reference, sizeof reference, "%.12s", row.reference);
            // A key entry whose event cannot be read, or which au_event_shown rejects, is passed
            // over; the rest of the history still appears.
            if (!FileRead(AUDIT_EVENT_FILE, 1, 'D', 1, reference, 0, &event, 0)) continue;
            if (!au_event_shown(&event)) continue;
            const history_line h = history_of(event);
            ll_write_quiet(&list, &h);
        }
    }
    // Runs after the events are collected, and also when file is negative, so a table without
    // audit data can still show its current row.
    if (current && current[0] == 'Y' && au_show_row_by_key(d, 1, s.key_text.c_str(), 0, "N", s.decimals, 1, 1)) {
        audit_event_row now{};
        std::snprintf(now.reference, sizeof now.reference, "*");
        now.action = 'Z';
        // The rest of the event is zeroed, but the time is set to -1 so that au_time_text does not
        // receive an ordinary 0.
        audit_put_i32(now.time, -1);
        const history_line h = history_of(now);
        ll_write_quiet(&list, &h);
    }
    if (list.count == 0) {
        fpopmsg("no_row_history");
        ll_destroy(&list);
        return;
    }
    if (head_mode != 0) show_head(d, key, "");
    lb_browse b;
    lb_init(&b, &list, &s.line, key_parts(d) < 5 ? "Abig_audit_events" : "Aaudit_events", "name_or_event");
    lb_column(&b, s.line.reference, "audit_reference");
    lb_column(&b, s.line.action, "audit_event");
    lb_column(&b, s.line.text, "name_or_event");
    lb_column(&b, s.line.by, "by");
    lb_column(&b, s.line.user, "audit_user");
    lb_column(&b, s.line.in, "in");
    lb_column(&b, s.line.program, "audit_program");
    lb_column(&b, s.line.date, "audit_date");
    lb_column(&b, s.line.time, "audit_time");
    lb_column(&b, s.line.key_table, "audit_key_table");
    lb_column(&b, s.line.saved, "audit_saved");
    lb_column(&b, s.line.few, "saved_few_char");
    lb_column(&b, s.line.many, "saved_many_char");
    lb_column(&b, s.line.common, "saved_common");
    lb_column(&b, s.line.other, "saved_other");
    lb_column(&b, s.line.notes, "maybe_notes");
    lb_column(&b, s.line.parent, "super_audit_ref");
    lb_set_action(&b, 0, history_key, &s);
    lb_clear_action(&b, 2);
    lb_set_action(&b, 9, history_open, &s);
    lb_set_action(&b, 10, history_report, &s);
    lb_set_action(&b, 12, history_page, &s);
    lb_search(&b, "", 1);
    while (lb_dispatch(&b) != 1) {
    }
    lb_close(&b);
    fkeys("");
    if (head_mode == 1) closform(kHeadForm);
    ll_destroy(&list);
}

// Shows the audited columns of one event. The event argument serves only to find the audit key;
// after that the screen works from its own s.view, so it does not rely on the caller's record
// during the browse.
void au_event_screen(int file, const audit_event_row* event, const char* decimals) {
    const app_context_scope context("au", "tables", 0);
    const int key_file = AuditKeyTableFile(event->key_table, 0);
    audit_key_record key{};
    char reference[RECORD_KEY_MAX + 1];
    std::snprintf(reference, sizeof reference, "%.12s", event->reference);
    event_screen s{};
    s.file = file;
    s.d = FileDbt(file);
    au_column_list_make(&s.columns);
    // The tests depend on their order: a valid key file, then the key record for this reference,
    // then the view and columns built from it. Any failure gives one message, and the list made
    // above is freed before returning.
    if (key_file < 0 || !FileRead(key_file, 1, 'D', 2, reference, 0, &key, 0) ||
        !au_event_view_build(file, &key, &s.view, &s.columns, decimals, 1)) {
        fpopmsg("no_audit_data");
        au_column_list_free(&s.columns);
        return;
    }
    event_head(s);
    const bool change = s.view.event.action == 'C';
    lb_browse b;
    // A 'C' event uses the form for changes, while others share the plain row form with the values
    // screen.
    lb_init(&b, &s.columns, &s.line, change ? "Aaudit_row" : "Arow", "column_name");
    lb_column(&b, s.line.name, "column_name");
    lb_column(&b, s.line.value, "column_value");
    lb_column(&b, s.line.previous, "prev_column_value");
    lb_column_fmt(&b, s.line.changed, "value_changed", mark_shown, 0);
    lb_set_action(&b, 0, event_key, &s);
    // This screen has no print action, and event_key does not let key 10 through either.
    lb_clear_action(&b, 10);
    const bool empty = s.columns.count == 0;
    if (empty) unbind_empty(&b);
    else lb_set_action(&b, 12, event_page, &s);
    if (!empty) lb_set_action(&b, 9, event_full, &s);
    // The notes flag alone is not enough: there must be event notes or at least one column line
    // that could carry some.
    if (s.view.event.notes == 'Y' && (s.view.notes.reference[0] || !empty)) lb_set_action(&b, 4, event_notes, &s);
    if (has_archive(s.view.event)) lb_set_action(&b, 11, event_archive, &s);
    // Only a change of level 'R' with lines gets the F5 switch, and it starts with changed columns
    // only. Other events list all their lines with the mark column blank, from the format argument
    // 0 above.
    if (!empty && change && s.view.event.level == 'R') {
        s.images = true;
        lb_set_action(&b, 5, event_switch, &s);
        event_show_all(&b, s, false);
    }
    lb_search(&b, "", 1);
    while (lb_dispatch(&b) != 1) {
    }
    lb_close(&b);
    fkeys("");
    au_column_list_free(&s.columns);
    closform(kEventForm);
}
