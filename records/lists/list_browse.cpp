/*
 * Shows the records of an ll_list on a form, a screenful at a time, and runs the key loop that
 * moves about in it. All movement goes through browse_read, which adds the browse's direction and
 * the caller's selection to ll_read; the position is the list's own cursor on the chosen key.
 * After a page is drawn that cursor rests on the last line shown, and the key handlers count their
 * steps from there. lb_init must come first, as it binds the default handlers and opens the form;
 * lb_run then draws and dispatches until key 1 or an accepted record closes the browse.
 */
#include "records/lists/list_browse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/screen_helpers/screen_helpers.h"

namespace {

constexpr const char* UNIT = "linkbrow";
constexpr int MAX_FORM_PAGES = 99;
constexpr int PRINT_TEXT = 130;

// Kept by value as a record of the browse's columns list, which is keyed on the first bytes; field
// must therefore stay the first member.
struct column_rec {
    char field[LB_NAME + 1];
    const char* name;
    // The pointer is kept and read at each drawing, so what it points to must outlive the browse.
    // Null hands the whole record to the routine.
    const void* value;
    lb_format_fn routine;
    int32_t argument;
};

bool descending(const lb_browse* b) { return b->order == 'D'; }

// A descending browse runs the chain backwards by exchanging the two ends and the two directions.
// 'D' stays as it is, since a search lands on the same spot either way.
char swapped(const lb_browse* b, char mode) {
    if (!descending(b)) return mode;
    switch (mode) {
        case 'F': return 'L';
        case 'L': return 'F';
        case 'N': return 'P';
        case 'P': return 'N';
        default: return mode;
    }
}

int raw_read(lb_browse* b, char mode, const char* key) {
    // A copy, because ll_read writes key text back on reads other than 'D'; the caller's key,
    // which may be b->first_key, stays as it was.
    char key_text[LL_MAX_KEY_LENGTH + 1] = {};
    if (key) std::snprintf(key_text, sizeof key_text, "%s", key);
    return ll_read(b->list, swapped(b, mode), b->key, key_text, b->record);
}

// Every movement of the browse: order, the ends done as two reads, and the
// selection routine's rejected records passed over in the same direction.
int browse_read(lb_browse* b, char mode, const char* key = nullptr) {
    // Steps off the first record and turns into 'N', so the loop below has a direction to continue
    // in. Repeating 'F' after a rejected record would return the same record without end.
    if (mode == 'F') {
        raw_read(b, 'F', nullptr);
        raw_read(b, 'P', nullptr);
        mode = 'N';
    } else if (mode == 'L') {
        raw_read(b, 'L', nullptr);
        raw_read(b, 'N', nullptr);
        mode = 'P';
    }
    int r = raw_read(b, mode, key);
    // A search whose hit is rejected goes on forwards from there.
    const char onward = mode == 'D' ? 'N' : mode;
    while (r && b->select && !b->select(b, b->record, b->select_data)) r = raw_read(b, onward, nullptr);
    return r;
}

// The key text of the record in the buffer on the browse's chain.
std::string record_key(const lb_browse* b) {
    // Reads the caller's buffer, so it is meaningful after a successful read.
    const int off = b->list->key_offset[b->key];
    const int len = b->list->key_length[b->key];
    const char* rec = static_cast<const char*>(b->record);
    std::string key(rec + off, static_cast<size_t>(len));
    // Cuts at the first NUL; a field that is full has none, and then the string's own terminator
    // ends it.
    key.resize(std::strlen(key.c_str()));
    if (key.size() > LB_KEY_MAX) key.resize(LB_KEY_MAX);
    return key;
}

int page_count(const lb_browse* b) {
    // An empty list still has one page. With 20 lines, 40 records make 39 / 20 + 1 = 2 pages and
    // 41 make 3.
    if (b->list->count <= 0 || b->lines <= 0) return 1;
    return (b->list->count - 1) / b->lines + 1;
}

std::string column_text(const lb_browse* b, const column_rec& c) {
    // A routine goes first, and a null answer from it shows as blank. Without one, value is taken
    // as a C string, and with neither the column stays empty.
    if (c.routine) {
        const char* t = c.routine(c.value ? c.value : b->record, c.argument);
        return t ? t : "";
    }
    return c.value ? static_cast<const char*>(c.value) : "";
}

std::vector<column_rec> columns_in_order(lb_browse* b) {
    std::vector<column_rec> out;
    column_rec c{};
    // The walk moves the cursor of the columns list, not the one of the records, so it can run in
    // the middle of a page. The order is by field name.
    for (int r = ll_read(&b->columns, 'F', 0, nullptr, &c); r; r = ll_read(&b->columns, 'N', 0, nullptr, &c))
        out.push_back(c);
    return out;
}

void show_line(lb_browse* b, int line, bool empty_line) {
    // Removes an end mark that an earlier, shorter page may have put on this line.
    putarray(b->current_form, "end_of_file", line, "");
    for (const column_rec& c : columns_in_order(b)) {
        const std::string text = empty_line ? std::string() : column_text(b, c);
        // The highlight goes to one column, array_field, on the cursor line.
        if (!empty_line && line == b->cursor && b->highlight != 0 && std::strcmp(c.field, b->array_field) == 0)
            PutArrayWithAttribute(b->current_form, c.field, line, b->highlight, text);
        else
            putarray(b->current_form, c.field, line, text);
    }
}

void show_page(lb_browse* b) {
    if (b->paging) {
        putfield(b->current_form, "lines", std::to_string(b->list->count), "page", std::to_string(b->page), "pages",
                 std::to_string(page_count(b)));
    }
    int shown = 0;
    // Starts with the record after the cursor, so callers first place the cursor just before the
    // line that is to come out on top.
    while (shown < b->lines && browse_read(b, 'N')) {
        // Kept so that lb_redraw can find the same page again.
        if (shown == 0) std::snprintf(b->first_key, sizeof b->first_key, "%s", record_key(b).c_str());
        ++shown;
        show_line(b, shown, false);
    }
    b->shown = shown;
    for (int line = shown + 1; line <= b->lines; ++line) show_line(b, line, true);
    if (shown < b->lines) {
        if (!b->paging) putarray(b->current_form, "end_of_file", shown + 1, fmsg("end_of_file"));
        // The last read ran off the end. One step back puts the cursor and the buffer on the last
        // record shown, the same position a full page ends in.
        browse_read(b, 'P');
    }
    if (shown == 0) {
        // No line is shown, so no old record may remain in the caller's buffer.
        std::memset(b->record, 0, static_cast<size_t>(b->list->data_size));
        return;
    }
    // The page got shorter than the cursor line. The buffer still holds the last record, so that
    // line can be drawn again with the highlight.
    if (b->cursor > shown) {
        b->cursor = shown;
        show_line(b, shown, false);
    }
}

void form_open(lb_browse* b, const char* name) {
    std::snprintf(b->current_form, sizeof b->current_form, "%s", name);
    openform(b->current_form);
}

// The search form of the application, or of the list browse's own.
bool open_search_form() {
    // openform returns 0 when the form was opened. Otherwise the application context is saved and
    // switched, and true tells the caller to restore it.
    if (openform("search") == 0) return false;
    saveapp();
    setapp("ce", "linked_list", 0);
    openform("search");
    return true;
}

void bind_defaults(lb_browse* b) {
    // Slot numbers are key numbers, looked up directly by lb_dispatch; slot 0 is the routine that
    // fetches the key.
    lb_set_action(b, 0, lb_get_key, nullptr);
    lb_set_action(b, 1, lb_noop, nullptr);
    lb_set_action(b, 2, lb_search_key, nullptr);
    lb_set_action(b, 3, lb_page_first, nullptr);
    lb_set_action(b, 6, lb_page_next, nullptr);
    lb_set_action(b, 7, lb_page_prev, nullptr);
    lb_set_action(b, 9, lb_accept, nullptr);
    lb_set_action(b, 10, lb_print, nullptr);
    lb_set_action(b, 33, lb_form_page_prev, nullptr);
    lb_set_action(b, 34, lb_form_page_next, nullptr);
    lb_set_action(b, 35, lb_cursor_up, nullptr);
    lb_set_action(b, 36, lb_cursor_down, nullptr);
    lb_set_action(b, 31, lb_cursor_down, nullptr);
}

bool bound(const lb_browse* b, int slot) { return b->actions[slot].routine != nullptr; }

}  // namespace

void lb_init(lb_browse* b, ll_list* list, void* record, const char* form, const char* array_field) {
    *b = lb_browse{};
    b->list = list;
    b->record = record;
    bind_defaults(b);
    // One unique key on the field name, so a field can hold a single column.
    b->columns.data_size = sizeof(column_rec);
    b->columns.dup_mode = 'U';
    b->columns.key_count = 1;
    b->columns.key_offset[0] = 0;
    b->columns.key_length[0] = LB_NAME;
    ll_create(&b->columns);
    lb_set_form(b, form, array_field, 1);
}

// Null for a name and -1 for the highlight leave the present setting alone. Without a form name
// nothing is opened.
void lb_set_form(lb_browse* b, const char* form, const char* array_field, int highlight) {
    if (array_field) std::snprintf(b->array_field, sizeof b->array_field, "%s", array_field);
    if (highlight != -1) b->highlight = highlight;
    if (!form) return;
    std::snprintf(b->form, sizeof b->form, "%s", form);
    form_open(b, b->form);
    int first = 0, last = 0;
    arraylim(b->array_field, &first, &last);
    // Lines are numbered from 1 throughout the browse, so an array that starts elsewhere can't be
    // used.
    if (first != 1) {
        closform(b->current_form);
        aborterr(fmsg("browse_start_not_1", b->form, b->array_field));
        return;
    }
    b->lines = last - first + 1;
    b->form_page = 1;
    b->form_pages = 1;
    // With the suffix "_02" to "_99" a name of 17 characters grows to 20. Extra pages are found by
    // trying to open them, and the first number missing ends the count.
    if (std::strlen(b->form) <= 17) {
        for (int n = 2; n <= MAX_FORM_PAGES; ++n) {
            char name[LB_NAME + 4];
            std::snprintf(name, sizeof name, "%s_%02d", b->form, n);
            if (openform(name) != 0) break;
            closform(name);
            ++b->form_pages;
        }
        useform(b->current_form);
    }
}

void lb_set_key(lb_browse* b, int key, char order) {
    if (key != -1) b->key = key;
    if (order) b->order = order;
}

void lb_set_paging(lb_browse* b) {
    // Page numbers come from the count of the whole list, which doesn't match the lines when a
    // selection leaves records out. lb_set_select settles the same conflict by switching paging
    // off.
    if (b->select) {
        fpopmsg("paging_and_select");
        return;
    }
    b->paging = -1;
}

void lb_set_select(lb_browse* b, lb_select_fn routine, void* data) {
    b->select = routine;
    b->select_data = data;
    if (b->paging) {
        fpopmsg("paging_and_select");
        b->paging = 0;
    }
}

void lb_column(lb_browse* b, const void* value, const char* field) { lb_column_fmt(b, value, field, nullptr, 0); }

void lb_column_fmt(lb_browse* b, const void* value, const char* field, lb_format_fn routine, int32_t argument) {
    column_rec c{};
    std::snprintf(c.field, sizeof c.field, "%s", field ? field : "");
    c.name = field;
    c.value = value;
    c.routine = routine;
    c.argument = argument;
    char key[LB_NAME + 1] = {};
    std::memcpy(key, c.field, LB_NAME);
    // A field bound before is replaced: the search puts the cursor on the old column and the erase
    // removes it, as the unique key would otherwise refuse the new one.
    if (ll_read(&b->columns, 'D', 0, key, nullptr)) ll_erase(&b->columns);
    ll_write(&b->columns, &c);
}

void lb_set_action(lb_browse* b, int slot, lb_action_fn routine, void* data) {
    if (slot < 0 || slot >= LB_ACTIONS) return;
    // lb_dispatch calls slot 0 without a test, so it must keep a routine. In the other slots null
    // unbinds the key.
    if (slot == 0 && !routine) return;
    b->actions[slot] = {routine, data};
}

void lb_clear_action(lb_browse* b, int slot) {
    if (slot >= 1 && slot < LB_ACTIONS) b->actions[slot] = {};
}

void lb_search(lb_browse* b, const char* key, int line) {
    // Without a key the search goes to the record now in the buffer, which is how lb_run opens on
    // the caller's record.
    const std::string wanted = key ? std::string(key).substr(0, LB_KEY_MAX) : record_key(b);
    if (wanted.empty()) {
        // Nothing to look for: the first page in the browse's own order
        // (also when it is descending).
        browse_read(b, 'F');
        browse_read(b, 'P');
        b->page = 1;
        b->cursor = 1;
    } else if (b->paging) {
        browse_read(b, 'D', wanted.c_str());
        int count = 1;
        while (browse_read(b, 'P')) ++count;
        b->page = (count - 1) / std::max(1, b->lines) + 1;
        b->cursor = (count - 1) % std::max(1, b->lines) + 1;
        for (int i = 0; i < (b->page - 1) * b->lines; ++i) browse_read(b, 'N');
    } else {
        browse_read(b, 'D', wanted.c_str());
        // The line the record should appear on, by default the middle one: 10 of 20.
        const int n = line > 0 ? line : (b->lines + 1) / 2;
        int done = 0;
        while (done < n && browse_read(b, 'P')) ++done;
        b->cursor = done == n ? n : done + 1;
    }
    show_page(b);
}

void lb_redraw(lb_browse* b) {
    if (b->paging) {
        const int pages = page_count(b);
        // Records may have gone since the last drawing. The cursor is set to the bottom line, and
        // show_page lowers it if the page is not full.
        if (b->page > pages) {
            b->page = pages;
            b->cursor = b->lines;
        }
        browse_read(b, 'F');
        browse_read(b, 'P');
        for (int i = 0; i < (b->page - 1) * b->lines; ++i) browse_read(b, 'N');
    } else {
        // If the old top record is gone, the missed search leaves the cursor in the gap where it
        // stood, and drawing goes on from there.
        if (browse_read(b, 'D', b->first_key)) browse_read(b, 'P');
        // A look ahead, taken back at once: is there still something to show from here?
        if (browse_read(b, 'N')) {
            browse_read(b, 'P');
        } else {
            // Nothing follows, so the page is built from the end: the first step lands on the last
            // record, and lines more stand just before the final screenful.
            for (int i = 0; i < b->lines + 1; ++i) browse_read(b, 'P');
            b->cursor = b->lines;
        }
    }
    show_page(b);
}

int lb_dispatch(lb_browse* b) {
    b->last_key = b->actions[0].routine(b, b->actions[0].data);
    const int key = b->last_key;
    // A key without a handler, or a number outside the table, rings the bell. The number is
    // returned in either case.
    if (key >= 1 && key < LB_ACTIONS && bound(b, key)) b->actions[key].routine(b, b->actions[key].data);
    else bell();
    return b->last_key;
}

int lb_run(lb_browse* b) {
    lb_search(b, nullptr, 0);
    for (;;) {
        const int key = lb_dispatch(b);
        // The handler has already run, so for key 9 lb_accept has put the chosen record in the
        // buffer. With no line shown, key 9 doesn't end the browse.
        if (key == 1 || (key == 9 && b->shown > 0)) {
            lb_close(b);
            return key;
        }
    }
}

void lb_close(lb_browse* b) {
    closform(b->current_form);
    // The columns belong to the browse and go with it; the list of records stays with the caller.
    ll_destroy(&b->columns);
}

int lb_get_key(lb_browse* b, void*) {
    // The paging prompt is one text for three keys, so it appears when all three are bound.
    const bool pages = bound(b, 3) && bound(b, 6) && bound(b, 7);
    const std::string line1 = fnkey_prompt({bound(b, 1) ? "1" : "", bound(b, 2) ? "f2_search" : "",
                                            pages ? "f3_f6_f7_a" : "", bound(b, 9) ? "f9_accept" : "",
                                            bound(b, 10) ? "10" : ""});
    std::string line2;
    if (bound(b, 35) && bound(b, 36) && bound(b, 33) && bound(b, 34) && b->form_pages > 1)
        line2 = fnkey_prompt({"up_down_left_right"});
    else if (bound(b, 35) && bound(b, 36))
        line2 = fnkey_prompt({"up_down"});
    fkeys(line1, line2);
    allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 35, 36, 33, 34, 31, 0});
    WRecordSourceLocation("GETKEY", UNIT);
    const int key = getkey();
    // Withdraws the allowed keys, so that they don't carry over to the next input.
    allowkey({0});
    if (key >= 1 && key <= 14) fnkey = key;
    return gotkey;
}

int lb_noop(lb_browse*, void*) { return 0; }

int lb_search_key(lb_browse* b, void*) {
    const bool switched = open_search_form();
    fkeys(fnkey_prompt({"f1_abandon", "f9_accept"}));
    allowkey({1, 9, 0});
    // At most 78 characters are asked for; a key of length 10 gives the format "S10".
    const int length = std::min(78, b->list->key_length[b->key]);
    char format[8];
    std::snprintf(format, sizeof format, "S%d", std::max(1, length));
    char text[LB_KEY_MAX + 1] = {};
    WRecordSourceLocation("GET", UNIT);
    getfield("search", 0, {{"search_key", format, field_ref(text, static_cast<size_t>(length) + 1), 1}});
    allowkey({0});
    // The search form is closed before the application context is restored, in the reverse order
    // of its opening, and then the browse's form is selected again.
    closform("search");
    if (switched) restapp();
    useform(b->current_form);
    // Leaving with key 1 keeps the page as it is. Accepting an empty text goes to the first page,
    // through lb_search.
    if (fnkey == 9) lb_search(b, text, 0);
    return -1;
}

int lb_page_first(lb_browse* b, void*) {
    browse_read(b, 'F');
    browse_read(b, 'P');
    b->cursor = 1;
    if (b->paging) b->page = 1;
    show_page(b);
    return 0;
}

int lb_page_next(lb_browse* b, void*) {
    // A look ahead from the last line shown. If a record follows, the step is taken back, because
    // show_page reads it again as its first line.
    if (browse_read(b, 'N')) {
        browse_read(b, 'P');
        if (b->paging) {
            ++b->page;
            b->cursor = 1;
        }
        show_page(b);
    } else {
        fpopmsg("end_of_file");
        // Returns from behind the end to the last line shown, where the next handler expects the
        // cursor.
        browse_read(b, 'P');
    }
    return 0;
}

int lb_page_prev(lb_browse* b, void*) {
    // From the last line to the first. With ten lines showing records 21 to 30, nine steps reach
    // 21, the next reaches 20, and ten more stop at 10, so the new page begins with 11.
    for (int i = 0; i < b->shown - 1; ++i) browse_read(b, 'P');
    if (browse_read(b, 'P')) {
        for (int i = 0; i < b->lines; ++i) browse_read(b, 'P');
        if (b->paging) {
            --b->page;
            b->cursor = 1;
        }
        show_page(b);
    } else {
        fpopmsg("file_start");
        // The cursor ran off the start; as many steps as lines shown bring it back to the last
        // line.
        for (int i = 0; i < b->shown; ++i) browse_read(b, 'N');
    }
    return 0;
}

int lb_accept(lb_browse* b, void*) {
    if (b->shown == 0) {
        bell();
        return 0;
    }
    // Steps back from the last line to the cursor line, which leaves the chosen record in the
    // caller's buffer.
    for (int i = 0; i < b->shown - b->cursor; ++i) browse_read(b, 'P');
    return 0;
}

int lb_cursor_up(lb_browse* b, void*) {
    if (b->shown == 0) {
        bell();
        return 0;
    }
    // Wraps from the top line to the last one shown. The redraw moves the highlight and brings the
    // list cursor back to the last line.
    b->cursor = b->cursor <= 1 ? b->shown : b->cursor - 1;
    lb_redraw(b);
    return 0;
}

int lb_cursor_down(lb_browse* b, void*) {
    if (b->shown == 0) {
        bell();
        return 0;
    }
    b->cursor = b->cursor >= b->shown ? 1 : b->cursor + 1;
    lb_redraw(b);
    return 0;
}

namespace {

int form_page_move(lb_browse* b, int step) {
    if (b->form_pages <= 1) {
        bell();
        return 0;
    }
    b->form_page += step;
    // The pages form a ring: before the first comes the last, and after the last the first.
    if (b->form_page < 1) b->form_page = b->form_pages;
    if (b->form_page > b->form_pages) b->form_page = 1;
    closform(b->current_form);
    // The first page carries the plain form name and the others a two-digit suffix. The records
    // stay the same; the redraw fills them into the newly opened form.
    if (b->form_page == 1) {
        form_open(b, b->form);
    } else {
        char name[LB_NAME + 4];
        std::snprintf(name, sizeof name, "%s_%02d", b->form, b->form_page);
        form_open(b, name);
    }
    lb_redraw(b);
    return 0;
}

}  // namespace

int lb_form_page_prev(lb_browse* b, void*) { return form_page_move(b, -1); }
int lb_form_page_next(lb_browse* b, void*) { return form_page_move(b, 1); }

int lb_print(lb_browse* b, void*) {
    if (std::strlen(b->form) >= 18) {
        bell();
        return 0;
    }
    // Back to the first line shown, then count the records before it. That number is needed to
    // find the page again, as printing moves the cursor through the whole list.
    for (int i = 0; i < b->shown - 1; ++i) browse_read(b, 'P');
    int before = 0;
    while (browse_read(b, 'P')) ++before;
    const std::string base(b->form);
    spoolopn(4, getprog());
    useprint(base + "_PF");
    printhdx(base + "_PH");
    const std::vector<column_rec> cols = columns_in_order(b);
    browse_read(b, 'F');
    browse_read(b, 'P');
    while (browse_read(b, 'N')) {
        int number = 0;
        for (const column_rec& c : cols) {
            std::string text = column_text(b, c);
            // Text from a formatting routine is cut to the print width; plain values go out at
            // their full length.
            if (c.routine && text.size() > PRINT_TEXT) text.resize(PRINT_TEXT);
            // Fields are numbered from 1 in column order, and the last number tells printout how
            // many there are.
            usefield_text(++number, c.field, 0, text);
        }
        printout(base + "_PS", number);
    }
    print_clear_fields();
    endprint(base + "_PF");
    spoolcl();
    // Restores the position: with 20 records before the page and 10 shown, 30 steps from the start
    // end on the last line.
    browse_read(b, 'F');
    browse_read(b, 'P');
    for (int i = 0; i < before + b->shown; ++i) browse_read(b, 'N');
    return 0;
}
