/*
 * Runs the reads that let the clerk fill in the current form, and keeps the filter that says which
 * keys may end them. The three reads share read_bound: it loops over the form's bindings, draws
 * the screen, has the terminal edit one field's text, checks that text and writes it to the bound
 * variable. The filter lives in scr(), where allowkey and setkeys write it and the loops here and
 * the pop-ups consult it. Fields have to be bound before a read starts; getfield does both in one
 * call.
 */
#include "platform/screen/input.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "platform/screen/screen_state.h"

namespace {

char source_location[96] = "";
field_left_fn field_left = nullptr;

// A stored mode of 0 means that setkeys gave the key none, so the usual mode applies: 1 for F1, 2
// for other keys. allowkey does not touch the modes, so those of an earlier setkeys stay in force
// after it.
int key_mode(int key) {
    const screen_state& s = scr();
    if (key >= 0 && key <= KEY_LAST_NUMBER && s.mode[static_cast<size_t>(key)] != 0) return s.mode[static_cast<size_t>(key)];
    return key == KEY_F1 ? 1 : 2;
}

bool ends_read(int key) {
    if (is_function_key(key)) return key_allowed(key);
    // Paging and the sideways keys end a read only when a program asks for them.
    const bool paging = key == KEY_PGUP_KEY || key == KEY_PGDN_KEY || key == KEY_LEFT_KEY || key == KEY_RIGHT_KEY ||
                        key == KEY_HOME_KEY || key == KEY_END_KEY;
    // restricted is tested as well because key_allowed answers true for any key while nothing is
    // restricted; without it Page Up would end an ordinary read.
    return paging && scr().restricted && key_allowed(key);
}

// A slot can be unused when numbers were skipped: binding 1 and then 3 leaves slot 2 empty, and a
// read passes over it.
bool editable(const field_binding& b) { return b.used && !b.display_only && b.value.kind != field_ref::none; }

// Checks the text of one field; shows the fault and answers false when it
// is wrong. The refused text stands in its field while the refusal is up,
// so that the clerk reads what was refused beside why; the field shows
// what it showed before once the pop-up is answered.
bool field_ok(open_form& f, const field_binding& b, std::string& text) {
    // check_field_text rewrites text (trimmed, upper-cased, reformatted), so what the clerk typed
    // is copied first for the refusal.
    const std::string typed = text;
    std::vector<std::string> args;
    std::string fault = check_field_text(b.type, b.width, b.decimals, text, args);
    // Letters outside ASCII take more than one byte: a text that does not
    // fit the variable's bytes is refused whole, never cut.
    if (fault.empty() && b.value.kind == field_ref::text && !b.value.read_only && b.value.size > 0 &&
        text.size() > b.value.size - 1) {
        // size counts the closing NUL: a variable of 11 bytes takes 10, and 10 is the number the
        // message gives.
        fault = "text_no_room";
        args = {std::to_string(b.value.size - 1)};
    }
    if (fault.empty()) return true;
    field_element* e = f.element(b.field, b.row);
    if (!e) {
        fpopmsg_refusal(fault, args);
        return false;
    }
    // The whole element is kept, not just its text, because put also gives it a new changed stamp.
    // Putting back the text alone would leave the field drawn over others that share its place.
    const field_element kept = *e;
    e->put(typed);
    fpopmsg_refusal(fault, args);
    // Looked up again rather than written through e, so nothing depends on that pointer outlasting
    // the pop-up.
    if (field_element* again = f.element(b.field, b.row)) *again = kept;
    return false;
}

void put_text(open_form& f, const field_binding& b, const std::string& text) {
    if (field_element* e = f.element(b.field, b.row)) e->put(text);
}

std::string shown_text(open_form& f, const field_binding& b) {
    if (field_element* e = f.element(b.field, b.row)) return e->text;
    return "";
}

int read_bound(int start, int new_record, bool check_all) {
    open_form* f = scr().current;
    // The code below uses f unchecked and so relies on aborterr not returning.
    if (!f) aborterr(fmsg("read_without_form"));
    f->visible = true;
    // b, order and the field numbers all refer into this vector, so the bindings have to stay as
    // they are until the read returns.
    std::vector<field_binding>& bs = f->bindings;
    if (new_record) {
        for (const field_binding& b : bs) {
            // An integer variable holding 0 reads as "0", which is not empty, so it keeps its
            // value and the initial one is not used.
            if (!editable(b) || !binding_text(b).empty()) continue;
            std::string init = f->def->fields[static_cast<size_t>(b.field)].init;
            std::vector<std::string> args;
            // The initial value passes the same check as typed text, which also brings it into
            // stored form; one that fails is passed over without a message.
            if (!init.empty() && check_field_text(b.type, b.width, b.decimals, init, args).empty())
                store_binding(b, init);
        }
    }
    newput();
    // Holds indexes into bs, one less than the field numbers: with fields 1 and 3 editable it is
    // {0, 2}.
    std::vector<size_t> order;
    for (size_t n = 0; n < bs.size(); ++n)
        if (editable(bs[n])) order.push_back(n);
    // With nothing to edit, Enter or a key that may end a read finishes it, and fieldnum simply
    // repeats start. Other function keys ring the bell; the remaining keys are ignored.
    if (order.empty()) {
        show_screen();
        int k = 0;
        for (;;) {
            k = term().read_key("KEY");
            if (k == KEY_ENTER_KEY || ends_read(k)) break;
            if (is_function_key(k)) term().bell();
        }
        fnkey = k == KEY_ENTER_KEY ? 0 : k;
        fieldnum = start;
        return fnkey;
    }
    // Finds the first editable field numbered start or higher. With order {0, 2} and start 2,
    // field 1 is passed and pos becomes 1, which is field 3. A start below 1 counts as 1, and one
    // past the last editable field goes back to the first.
    size_t pos = 0;
    while (pos < order.size() && order[pos] + 1 < static_cast<size_t>(start < 1 ? 1 : start)) ++pos;
    if (pos == order.size()) pos = 0;
    std::string pending;
    bool have_pending = false;
    // Checks and stores the text of a field; when it is wrong the fault is
    // shown and the text kept for the next edit of the field.
    auto accept = [&](const field_binding& b, std::string& text) {
        if (!field_ok(*f, b, text)) {
            pending = text;
            have_pending = true;
            return false;
        }
        // The variable and the form both hold the checked text before field_left runs, so the
        // routine can compute from either.
        store_binding(b, text);
        put_text(*f, b, text);
        // The field number comes from the address of b, so b must be a reference into bs and not a
        // copy.
        if (field_left) field_left(static_cast<int>(&b - bs.data()) + 1);
        return true;
    };
    for (;;) {
        const field_binding& b = bs[order[pos]];
        const form_field_def& d = f->def->fields[static_cast<size_t>(b.field)];
        std::string text = have_pending ? pending : shown_text(*f, b);
        have_pending = false;
        edit_request r;
        r.form = f->def->name;
        r.field = d.name;
        r.element = b.row;
        // b.row counts array elements from 1 and is 0 for a plain field, while form_element_pos
        // counts from 0.
        form_element_pos(d, b.row > 0 ? b.row - 1 : 0, &r.row, &r.col);
        r.width = b.width;
        r.room = field_room(b.type, b.width);
        r.type = b.type;
        show_screen();
        const int k = term().edit(r, text);
        const bool forward = k == KEY_ENTER_KEY || k == KEY_TAB_KEY || k == KEY_DOWN_KEY;
        const bool backward = k == KEY_UP_KEY || k == KEY_BACKTAB;
        if (forward || backward) {
            if (!accept(b, text)) continue;
            if (forward) {
                if (pos + 1 == order.size()) {
                    if (k != KEY_ENTER_KEY) continue;  // Tab and Down stop at the last field
                    fnkey = 0;
                    fieldnum = static_cast<int>(order[pos] + 1);
                    return fnkey;
                }
                ++pos;
            } else if (pos > 0) {
                // On the first field pos stays 0: Up still checks and stores the text, then the
                // same field is edited again.
                --pos;
            }
            continue;
        }
        if (!ends_read(k)) {
            if (is_function_key(k)) term().bell();
            // The key did not end the read, so the unfinished text goes back into the editor
            // unchecked and unstored.
            pending = text;
            have_pending = true;
            continue;
        }
        // Mode 1 leaves without a refusal: wrong text is dropped, the variable keeps its value,
        // and field_left is not called.
        if (key_mode(k) == 1) {
            std::vector<std::string> args;
            if (check_field_text(b.type, b.width, b.decimals, text, args).empty()) {
                store_binding(b, text);
                put_text(*f, b, text);
            }
        } else {
            if (!accept(b, text)) continue;
            if (check_all) {
                bool all_ok = true;
                // Goes through the fields from the first and stops at the first wrong one, which
                // becomes the field edited next. It tests what the form shows, on a copy, so
                // nothing is stored here.
                for (size_t p = 0; p < order.size() && all_ok; ++p) {
                    const field_binding& o = bs[order[p]];
                    std::string t = shown_text(*f, o);
                    if (!field_ok(*f, o, t)) {
                        pos = p;
                        all_ok = false;
                    }
                }
                if (!all_ok) continue;
            }
        }
        fnkey = k;
        fieldnum = static_cast<int>(order[pos] + 1);
        return fnkey;
    }
}

}  // namespace

int newget(int start, int new_record) { return read_bound(start, new_record, false); }

int get(int start, int new_record) { return read_bound(start, new_record, false); }

int enewget(int start, int new_record) { return read_bound(start, new_record, true); }

int getfield(std::string_view form, int mode, std::initializer_list<field_spec> fields) {
    if (!form.empty() && useform(form) != 0) return -1;
    if (!scr().current) return -1;
    // Has to come before usefield, so that the fields are bound by this runtime's bind_field.
    screen_forms_select();
    // Numbering from 1 matters: binding number 1 clears the form's earlier bindings. With an empty
    // list nothing is bound anew, and the read runs on the bindings already there.
    int n = 0;
    for (const field_spec& s : fields)
        if (usefield(++n, s.name, s.row, s.value, s.format) != 0) return -1;
    return newget(1, mode);
}

field_left_fn set_field_left(field_left_fn routine) {
    const field_left_fn before = field_left;
    field_left = routine;
    return before;
}

int getkey() {
    show_screen();
    int k = 0;
    for (;;) {
        k = term().read_key("GETKEY");
        // is_runtime_key keeps typed characters out, since key_allowed alone would accept them
        // while no restriction is set.
        if (is_runtime_key(k) && key_allowed(k)) break;
        term().bell();
    }
    gotkey = k;
    return k;
}

void allowkey(std::initializer_list<int> keys) {
    std::vector<int> v(keys);
    // The pointer form reads up to a 0, so one is added; an empty list becomes {0}, which lifts
    // the restriction.
    v.push_back(0);
    allowkey(v.data());
}

void allowkey(const int* keys) {
    screen_state& s = scr();
    s.allowed.fill(false);
    // {5, 9, 0} restricts the keys to 5 and 9; a null pointer or a leading 0 leaves restricted
    // false, and key_allowed then ignores the cleared table.
    s.restricted = keys && keys[0] != 0;
    for (const int* k = keys; k && *k != 0; ++k)
        if (*k > 0 && *k <= KEY_LAST_NUMBER) s.allowed[static_cast<size_t>(*k)] = true;
}

void setkeys(std::initializer_list<std::pair<int, int>> key_modes) {
    screen_state& s = scr();
    s.allowed.fill(false);
    s.mode.fill(0);
    s.restricted = key_modes.size() > 0;
    for (const auto& [k, m] : key_modes) {
        if (k <= 0 || k > KEY_LAST_NUMBER) continue;
        s.allowed[static_cast<size_t>(k)] = true;
        // Anything but 1 is stored as 2, because 0 in the table stands for "no mode given".
        s.mode[static_cast<size_t>(k)] = m == 1 ? 1 : 2;
    }
}

void fkeys(std::string_view line1, std::string_view line2) {
    // The lines are just kept here; show_screen copies them into the next view it draws.
    scr().keys[0] = std::string(line1);
    scr().keys[1] = std::string(line2);
}

void WRecordSourceLocation(std::string_view kind, std::string_view unit, int line) {
    // The views need not end in a NUL, hence the explicit lengths. At most 20 + 1 + 60 + 1 + 11
    // characters and the NUL make 94, within the 96 bytes.
    std::snprintf(source_location, sizeof source_location, "%.*s %.*s %d", static_cast<int>(kind.size() > 20 ? 20 : kind.size()),
                  kind.data(), static_cast<int>(unit.size() > 60 ? 60 : unit.size()), unit.data(), line);
}

const char* last_source_location() { return source_location; }
