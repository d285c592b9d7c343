/*
 * Keeps the state of the screen runtime, owns its one terminal and moves values between program
 * variables and form fields. bind_field records which variable stands behind a field; binding_text
 * turns the variable into text, check_field_text tests and normalises typed text, and
 * store_binding writes it back, in that order. show_screen builds a fresh view from the open forms
 * and hands it to the terminal, which term() starts on first use. popup_wait lays a pop-up over
 * that picture and waits for its key.
 */
#include "platform/screen/screen_state.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/base/utf8.h"

namespace {

// An empty pointer means that no terminal is running; term_started and the start-up code go by
// that.
std::unique_ptr<terminal>& the_terminal() {
    static std::unique_ptr<terminal> t;
    return t;
}

// Does nothing when no terminal runs, so it can be called on each change of driver and again at
// the end of the process.
void end_terminal() {
    if (the_terminal()) {
        the_terminal()->end();
        the_terminal().reset();
    }
}

// Strips NULs as well as blanks from the end, so padding of either kind in a text variable is not
// shown.
std::string trim_right(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

std::string free_decimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9f", v);
    std::string s = buf;
    // The test for a point protects the zeros of a whole number. 2.5 prints as "2.500000000" and
    // becomes "2.5"; 100 goes through "100." to "100".
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A tiny negative value such as -1e-10 prints as "-0.000000000" and would otherwise be shown
    // as "-0".
    if (s == "-0") s = "0";
    return s;
}

// The screen runtime's answers for usefield, fieldenq and arraylim.
int bind_field(int number, std::string_view name, int row, const field_ref& value, std::string_view format) {
    open_form* f = scr().current;
    if (!f || number < 1 || number > 400) return -1;
    const int idx = f->def->find(name);
    if (idx < 0) return -1;
    const form_field_def& d = f->def->fields[static_cast<size_t>(idx)];
    field_binding b;
    b.used = true;
    b.field = idx;
    // For an array of 5, row 3 stays 3, row 0 means element 1, and row 6 is refused. A plain field
    // ignores row and uses 0.
    b.row = d.count > 0 ? (row >= 1 && row <= d.count ? row : (row == 0 ? 1 : -1)) : 0;
    if (b.row < 0) return -1;
    b.value = value;
    if (format.empty()) format = d.format;
    if (!parse_field_format(format, b.type, b.width, b.decimals, b.display_only)) return -1;
    // A read-only variable makes its field display-only, so a read does not offer it for typing.
    if (value.read_only) b.display_only = true;
    // Number 1 starts a new set of bindings, so it has to be bound first. The checks come before
    // this, so a refused field 1 leaves the old set in place.
    if (number == 1) f->bindings.clear();
    // Numbers may leave gaps: binding 1 and then 4 also creates slots 2 and 3, which stay unused.
    if (f->bindings.size() < static_cast<size_t>(number)) f->bindings.resize(static_cast<size_t>(number));
    f->bindings[static_cast<size_t>(number - 1)] = b;
    return 0;
}

void fill_info(const form_field_def& d, field_info* info) {
    // A caller that just wants to know whether the field exists passes null.
    if (!info) return;
    *info = field_info{};
    field_set(info->name, d.name);
    field_set(info->format, d.format);
    info->type = d.type;
    info->width = d.width;
    info->decimals = d.decimals;
    info->display_only = d.display_only;
    // A plain field reports 0 to 0 and an array of 5 reports 1 to 5, so first tells the two apart.
    info->first = d.count > 0 ? 1 : 0;
    info->last = d.count;
    info->row = d.row;
    info->col = d.col;
}

// An open form is preferred to looking the name up for the current module and application. An
// empty name means the current form, and null comes back when there is none.
const form_def* form_by_name(std::string_view form) {
    if (form.empty()) return scr().current ? scr().current->def : nullptr;
    if (open_form* f = find_open_form(form)) return f->def;
    return form_find(scr().module, scr().application, form);
}

// Answers -1 for an unknown form, 0 for an unknown field and 1 when info was filled.
int enquire_field(std::string_view form, std::string_view field, field_info* info) {
    const form_def* d = form_by_name(form);
    if (!d) return -1;
    const int idx = d->find(field);
    if (idx < 0) return 0;
    fill_info(d->fields[static_cast<size_t>(idx)], info);
    return 1;
}

int enquire_nth(std::string_view form, int number, field_info* info) {
    const form_def* d = form_by_name(form);
    if (!d) return -1;
    // Fields are numbered from 1 in the order of the form's definition, which is not the numbering
    // of the bindings.
    if (number < 1 || static_cast<size_t>(number) > d->fields.size()) return 0;
    fill_info(d->fields[static_cast<size_t>(number - 1)], info);
    return 1;
}

int field_limits(std::string_view field, int* first, int* last) {
    open_form* f = scr().current;
    if (!f) return -1;
    const int idx = f->def->find(field);
    if (idx < 0) return -1;
    const int count = f->def->fields[static_cast<size_t>(idx)].count;
    if (first) *first = 1;
    // Here a plain field counts as an array of one and gives 1 to 1, so a loop over the limits
    // works for both kinds.
    if (last) *last = count > 0 ? count : 1;
    return count > 0 ? count : 1;
}

const form_runtime screen_forms{bind_field, enquire_field, enquire_nth, field_limits};

// Adds the items of one open form to the view.
// every_label: the labels of optional fields too (the room a form may need).
view_form form_view(const open_form& f, bool every_label = false) {
    view_form v;
    std::vector<unsigned long> changed;  // of each item, to draw the newest last
    v.name = f.def->name;
    v.app = f.def->app;
    v.title = f.def->title;
    for (const form_text_def& t : f.def->texts) {
        view_item it;
        it.row = t.row;
        it.col = t.col;
        it.text = t.text;
        // Widths are counted in characters, not bytes, so an accented letter takes one column.
        it.width = static_cast<int>(utf8_chars(t.text));
        v.items.push_back(it);
        // put gives stamps from 1 upwards, so a stamp of 0 sorts fixed texts and labels below any
        // field that has been changed.
        changed.push_back(0);
    }
    for (size_t i = 0; i < f.def->fields.size(); ++i) {
        const form_field_def& d = f.def->fields[i];
        const int elements = d.count > 0 ? d.count : 1;
        // The label of an optional field appears when the field is bound or one of its elements
        // holds text, so unused optional fields leave no stray labels.
        bool in_use = !d.optional || every_label;
        for (const field_binding& b : f.bindings) in_use = in_use || (b.used && b.field == static_cast<int>(i));
        for (const field_element& el : f.values[i]) in_use = in_use || !el.text.empty();
        if (!d.label.empty() && in_use) {
            view_item l;
            l.row = d.row;
            // Ends the label one blank before the field: "Date" before a field in column 20 starts
            // in column 15 and fills 15 to 18. A label too long for the space starts in column 1.
            l.col = d.col - static_cast<int>(utf8_chars(d.label)) - 1;
            if (l.col < 1) l.col = 1;
            l.text = d.label;
            l.width = static_cast<int>(utf8_chars(d.label));
            v.items.push_back(l);
            changed.push_back(0);
        }
        for (int e = 0; e < elements; ++e) {
            // Arrays keep their elements from index 1 and leave index 0 unused; a plain field has
            // index 0 alone.
            const field_element& el = f.values[i][static_cast<size_t>(d.count > 0 ? e + 1 : 0)];
            view_item it;
            form_element_pos(d, e, &it.row, &it.col);
            it.width = d.width;
            it.text = el.text;
            it.attr = el.attr | f.attrs[i];
            it.input = !d.display_only;
            it.right = (d.type == 'N' || d.type == 'M');
            v.items.push_back(it);
            changed.push_back(el.changed);
            // Array elements are listed when they hold text, under names counted from 1 such as
            // "qty[3]"; a plain field is listed even when empty.
            if (d.count > 0) {
                if (!el.text.empty()) v.values.push_back({d.name + "[" + std::to_string(e + 1) + "]", el.text});
            } else {
                v.values.push_back({d.name, el.text});
            }
        }
    }
    // Fields that share a place stand for one another (a key typed in one of
    // several ways): the one changed last is drawn over the others.
    std::vector<size_t> order(v.items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort is stable, so items with equal stamps keep the order of the form: stamps 0, 5, 0, 3
    // are drawn as 0, 0, 3, 5. Indexes are sorted rather than items, which keeps changed in step
    // with v.items.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return changed[a] < changed[b]; });
    std::vector<view_item> items;
    items.reserve(order.size());
    for (size_t i : order) items.push_back(std::move(v.items[i]));
    v.items = std::move(items);
    return v;
}

}  // namespace

void field_element::put(std::string t) {
    static unsigned long changes = 0;
    // Putting the same text again keeps the old stamp, so a mere redisplay does not bring a field
    // to the front.
    if (t == text) return;
    text = std::move(t);
    // The counter is shared by all elements of all forms, so any two changes can be put in order.
    changed = ++changes;
}

field_element* open_form::element(int field, int row) {
    if (field < 0 || static_cast<size_t>(field) >= values.size()) return nullptr;
    auto& els = values[static_cast<size_t>(field)];
    // An array of 5 holds 6 entries, so rows 1 to 5 are good here; the next test turns row 0 away.
    if (row < 0 || static_cast<size_t>(row) >= els.size()) return nullptr;
    if (els.size() > 1 && row == 0) return nullptr;  // arrays start at element 1
    return &els[static_cast<size_t>(row)];
}

void form_needed_size(const form_def& def, int& lines, int& cols) {
    // A stand-alone form with empty values, laid out as form_view expects: one entry for a plain
    // field, count + 1 for an array. All labels are asked for, so the size still holds when
    // optional fields come into use.
    open_form f;
    f.def = &def;
    f.values.resize(def.fields.size());
    for (size_t i = 0; i < def.fields.size(); ++i)
        f.values[i].resize(static_cast<size_t>(def.fields[i].count > 0 ? def.fields[i].count + 1 : 1));
    f.attrs.assign(def.fields.size(), 0);
    screen_view v;
    v.forms.push_back(form_view(f, true));
    view_needed_size(v, lines, cols);
}

// One state for the whole process. The reference stays good after screen_state_forget, which
// assigns over the object, but pointers to its open forms do not.
screen_state& scr() {
    static screen_state s;
    return s;
}

bool term_started() { return the_terminal() != nullptr; }

bool screen_start(const std::string& script, const std::string& transcript, std::string& error) {
    // A terminal already running is kept and the arguments are ignored; changing the driver takes
    // screen_configure.
    if (the_terminal()) return true;
    std::unique_ptr<terminal> t;
    if (!script.empty()) {
        t = make_script_terminal(script, transcript);
        _testing = 1;
    } else if (isatty(0) && isatty(1)) {
        t = make_curses_terminal();
    } else {
        error = fmsg("no_terminal");
        return false;
    }
    // The new terminal stays in t until begin succeeds, so a failed start leaves none behind and a
    // later call can try again.
    if (!t->begin(error)) return false;
    the_terminal() = std::move(t);
    static bool registered = false;
    // Registered once per process, however often the terminal is ended and started again;
    // end_terminal looks up whichever one is running then.
    if (!registered) onfinish(0, end_terminal);
    registered = true;
    form_runtime_register(FORMS_SCREEN, &screen_forms);
    return true;
}

namespace {
bool configured = false;
std::string configured_script, configured_transcript;
}  // namespace

void screen_configure(const std::string& script, const std::string& transcript) {
    // A driver already running is ended: the next screen call starts the
    // one chosen now (a test answers each part of a run from its own script).
    end_terminal();
    // Kept as a flag of its own, so that an empty script chosen here still overrides the
    // environment.
    configured = true;
    configured_script = script;
    configured_transcript = transcript;
    if (!script.empty()) _testing = 1;
}

void screen_configure_forget() {
    end_terminal();
    configured = false;
    configured_script.clear();
    configured_transcript.clear();
}

void screen_state_forget() {
    // The terminal ends before the forms go. The driver chosen with screen_configure is kept, so
    // the next screen call starts it again.
    end_terminal();
    scr() = screen_state{};
}

bool term_available(std::string* error) {
    if (the_terminal()) return true;
    std::string e;
    const std::string script = configured ? configured_script : env_text("VESTRA_SCRIPT");
    const std::string transcript = configured ? configured_transcript : env_text("VESTRA_TRANSCRIPT");
    const bool ok = screen_start(script, transcript, e);
    // Set to an empty text after a good start, but left untouched when the terminal was already
    // running; callers go by the returned value.
    if (error) *error = e;
    return ok;
}

// Starts the terminal on first use and ends the run when that fails. The reference is good until
// the terminal is ended, so fetch it again after a change of driver.
terminal& term() {
    std::string error;
    if (!term_available(&error)) aborterr(error);
    return *the_terminal();
}

void screen_forms_select() {
    form_runtime_register(FORMS_SCREEN, &screen_forms);
    form_runtime_use(FORMS_SCREEN);
}

open_form* find_open_form(std::string_view name) {
    if (name.empty()) return scr().current;
    auto& forms = scr().forms;
    // Searches from the back, so when a name is open more than once the last in the list is found.
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        if ((*it)->def->name == name) return it->get();
    return nullptr;
}

void show_screen() {
    screen_state& s = scr();
    screen_view v;
    v.title = s.header_title;
    v.left = "";
    std::string right;
    // Joins the header parts with two blanks and skips empty ones, so "A", "" and "C" give "A  C"
    // without a wider gap.
    for (const std::string* t : {&s.header_a, &s.header_b, &s.header_c}) {
        if (t->empty()) continue;
        if (!right.empty()) right += "  ";
        right += *t;
    }
    v.right = right;
    // Forms go into the view in list order, and those not marked visible are left out.
    for (auto& f : s.forms)
        if (f->visible) v.forms.push_back(form_view(*f));
    v.keys[0] = s.keys[0];
    v.keys[1] = s.keys[1];
    term().show(v);
}

// Fields are often bound straight into packed record layouts, so a number
// may sit at any address: it is copied in and out rather than dereferenced.
namespace {
template <typename T>
T load_unaligned(const void* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <typename T>
void store_unaligned(void* at, T v) {
    std::memcpy(at, &v, sizeof v);
}
}  // namespace

std::string binding_text(const field_binding& b) {
    const field_ref& r = b.value;
    switch (r.kind) {
        case field_ref::text:
            return trim_right(std::string(field_text(static_cast<const char*>(r.ptr), r.size)));
        case field_ref::real: {
            const double v = load_unaligned<double>(r.ptr);
            // Dates are held as day numbers, also in a real variable, and are shown through
            // datconv.
            if (b.type == 'D') return datconv(static_cast<long>(v));
            // Negative decimals mean that the field sets no number of places, so the value is
            // shown with as many as it needs, up to nine.
            if (b.decimals >= 0) return encnum(v, b.decimals);
            return free_decimals(v);
        }
        case field_ref::integer:
        case field_ref::longint: {
            const long v = r.kind == field_ref::integer ? load_unaligned<int>(r.ptr) : load_unaligned<long>(r.ptr);
            if (b.type == 'D') return datconv(v);
            return std::to_string(v);
        }
        case field_ref::none:
            break;
    }
    return "";
}

int field_room(char type, int width) {
    constexpr int full_date = 10;  // DD/MM/YYYY
    // A date field 8 wide takes 10 typed characters, so a full year can be entered; one 12 wide
    // keeps 12.
    return type == 'D' && width < full_date ? full_date : width;
}

std::string check_field_text(char type, int width, int decimals, std::string& text, std::vector<std::string>& args) {
    // Control characters never reach a row, a spool or a screen; text that
    // is not UTF-8 is refused rather than stored as it came.
    if (utf8_has_control(text)) return "control_character";
    // Tested before any characters are counted or changed, as the steps below take the text to be
    // UTF-8.
    if (!utf8_valid(text)) return "invalid_text";
    text = trim_right(text);
    const int room = field_room(type, width);
    // Counts characters after trimming, so blanks typed at the end do not make a text too long. A
    // negative room counts as 0.
    if (utf8_chars(text) > static_cast<size_t>(room < 0 ? 0 : room)) {
        args = {std::to_string(room)};
        return "text_too_long";
    }
    switch (type) {
        case 'U':
            text = upcase(text);
            break;
        case 'L':
            for (char& c : text)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            break;
        case 'Y':
            text = upcase(text);
            // An empty answer is accepted, so a yes/no field can be left blank.
            if (!text.empty() && text != "Y" && text != "N") return "invalid_yes_no";
            break;
        case 'D': {
            if (trim(text).empty()) {
                // A date of blanks is right and becomes empty, which store_binding writes as 0.
                text.clear();
                break;
            }
            const long day = datchk(trim(text));
            if (day <= 0) {
                args = {text};
                return "invalid_date";
            }
            // The text is replaced by the usual form of the date, so the field shows that and not
            // what was typed.
            text = datconv(day);
            break;
        }
        case 'N':
        case 'M': {
            const std::string t(trim(text));
            if (t.empty()) {
                text.clear();
                break;
            }
            double v = 0;
            const int rc = numchk(t, decimals, &v);
            if (rc == -1) {
                args = {t};
                return "invalid_number";
            }
            if (rc == -2) {
                args = {std::to_string(decimals)};
                return "too_many_decimals";
            }
            // With negative decimals the number stays as typed, without the blanks around it.
            text = decimals >= 0 ? encnum(v, decimals) : t;
            // The width is tested again because the formatted number can be longer than the typed
            // one that passed the first test.
            if (static_cast<int>(text.size()) > width) {
                args = {std::to_string(width)};
                return "number_too_wide";
            }
            break;
        }
        default:
            break;
    }
    return "";
}

void store_binding(const field_binding& b, const std::string& text) {
    const field_ref& r = b.value;
    // Returns before any write, so a caller need not test for read-only variables itself.
    if (r.read_only) return;
    switch (r.kind) {
        case field_ref::text:
            // Never a character cut in half: what does not fit stays out whole.
            if (r.size > 0) field_set(static_cast<char*>(r.ptr), r.size, std::string_view(text).substr(0, utf8_fit(text, r.size - 1)));
            break;
        case field_ref::real:
            // The text is expected to have passed check_field_text, since the result of datchk is
            // stored here without a test.
            store_unaligned<double>(r.ptr, b.type == 'D' ? static_cast<double>(text.empty() ? 0 : datchk(text)) : numval(text));
            break;
        case field_ref::integer:
        case field_ref::longint: {
            // Fractions are rounded, halves away from zero: 2.5 is stored as 3 and -2.5 as -3.
            const long v = b.type == 'D' ? (text.empty() ? 0 : datchk(text)) : std::lround(numval(text));
            if (r.kind == field_ref::integer)
                store_unaligned<int>(r.ptr, static_cast<int>(v));
            else
                store_unaligned<long>(r.ptr, v);
            break;
        }
        case field_ref::none:
            break;
    }
}

bool key_allowed(int key) {
    const screen_state& s = scr();
    // Without a restriction any number passes, even one that is no key, so callers that want keys
    // alone test for that too.
    if (!s.restricted) return true;
    // The range is tested before the table is indexed, so typed characters are simply not allowed
    // during a restricted read.
    return key >= 0 && key <= KEY_LAST_NUMBER && s.allowed[static_cast<size_t>(key)];
}

std::vector<std::string> popup_wrap(const std::vector<std::string>& lines, int width) {
    // A width of 0 or less would leave the loop below nothing to take off, and it would not end.
    if (width < 1) width = 1;
    const auto w = static_cast<size_t>(width);
    std::vector<std::string> out;
    for (const std::string& whole : lines) {
        std::string_view rest = whole;
        // Lines that fit are passed on whole, which keeps empty lines and indents.
        if (utf8_chars(rest) <= w) {
            out.push_back(whole);
            continue;
        }
        while (!rest.empty()) {
            if (utf8_chars(rest) <= w) {
                out.emplace_back(rest);
                break;
            }
            // The last blank within the width ends the line; a word
            // longer than a whole line is cut at the width.
            const size_t fits = utf8_prefix(rest, w);
            // Looks one place past the width, so a blank just after a full line counts: at width 5
            // "hello world" gives "hello" and "world".
            size_t end = rest.substr(0, fits + 1).find_last_of(' ');
            size_t next = end;
            // No usable blank: at width 5 "abcdefgh" gives "abcde" and "fgh". A blank in first
            // place does not count either, as it would make an empty line.
            if (end == std::string_view::npos || end == 0) {
                end = fits;
                next = fits;
            }
            std::string_view line = rest.substr(0, end);
            while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
            out.emplace_back(line);
            rest.remove_prefix(next);
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        }
    }
    return out;
}

int popup_wait(overlay_view& view, const std::vector<int>& keys) {
    std::string error;
    if (!term_available(&error)) {
        // Nobody can answer: the pop-up goes to the run log before the end.
        for (const std::string& l : view.lines) runlog_write(l);
        aborterr(error);
    }
    // Draws the forms first, so the pop-up stands over their present contents.
    show_screen();
    terminal& t = term();
    // Within the frame and the blank on each side of the text.
    view.lines = popup_wrap(view.lines, t.cols() - 4);
    t.overlay(&view);
    int k = 0;
    for (;;) {
        // The prompt carries the kind and, when there is one, the message key, for example
        // "CONFIRM confirm_delete".
        k = t.read_key(view.what + (view.key.empty() ? "" : " " + view.key));
        if (keys.empty()) break;
        bool ok = false;
        for (int a : keys) ok = ok || a == k;
        if (ok) break;
        t.bell();
    }
    // The view belongs to the caller, so the terminal lets go of it before this returns.
    t.overlay(nullptr);
    return k;
}
