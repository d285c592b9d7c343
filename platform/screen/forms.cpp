/*
 * Keeps the open forms in a list whose order is the drawing order and puts texts into their field
 * elements. A change of the current form goes through make_current, which keeps scr().current,
 * _useform and the forms that usefield refers to in step. Texts arrive either by field name,
 * through target, or from bound variables, through show_binding. Hiding a form only clears its
 * visible flag, while closing destroys it and ends every pointer to it. Of the calls here,
 * flushscr is the one that asks for the screen to be drawn.
 */
#include "platform/screen/forms.h"

#include "platform/screen/header_scope.h"

#include <algorithm>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/base/utf8.h"
#include "platform/screen/screen_state.h"

// A copy of the current form's name, written by make_current; nothing in these functions decides
// by it.
char _useform[32] = "";

namespace {

// Null means no current form and empties _useform. The visible flag is left alone, so a hidden
// form can become current and stay hidden.
void make_current(open_form* f) {
    scr().current = f;
    field_set(_useform, f ? std::string_view(f->def->name) : std::string_view());
    screen_forms_select();
}

std::unique_ptr<open_form> new_open_form(const form_def* d) {
    auto f = std::make_unique<open_form>();
    // The definition is pointed to, not copied, and must outlive the open form.
    f->def = d;
    f->values.resize(d->fields.size());
    // Array rows count from 1, so an array of 8 gets nine elements and row 8 is a valid index. A
    // plain field has the single element 0.
    for (size_t i = 0; i < d->fields.size(); ++i)
        f->values[i].resize(static_cast<size_t>(d->fields[i].count > 0 ? d->fields[i].count + 1 : 1));
    f->attrs.assign(d->fields.size(), 0);
    return f;
}

// Finds the element that a put call writes to; null when the form is not open or lacks the field.
// For a plain field the row is ignored. Finding the field also brings a hidden form back on the
// screen.
field_element* target(std::string_view form, std::string_view field, int row, open_form** owner = nullptr) {
    open_form* f = find_open_form(form);
    if (!f) return nullptr;
    const int idx = f->def->find(field);
    if (idx < 0) return nullptr;
    const int elements = f->def->fields[static_cast<size_t>(idx)].count;
    if (elements == 0) row = 0;
    if (owner) *owner = f;
    f->visible = true;
    return f->element(idx, row);
}

void show_binding(open_form& f, const field_binding& b) {
    if (!b.used) return;
    if (field_element* e = f.element(b.field, b.row)) {
        std::string t = binding_text(b);
        // A negative width counts as 0; cast directly to size_t it would become a huge number and
        // cut nothing.
        t.resize(utf8_prefix(t, static_cast<size_t>(b.width < 0 ? 0 : b.width)));
        e->put(std::move(t));
    }
}

}  // namespace

void select_form(open_form* form) {
    if (form) form->visible = true;
    make_current(form);
}

int openform(std::string_view name) {
    screen_state& s = scr();
    const std::string app = s.module + "/" + s.application;
    // The application is compared too, so a form of the same name left open by another application
    // is not taken for this one. The empty name is excluded because find_open_form takes it as the
    // current form.
    if (open_form* f = find_open_form(name); f && !name.empty() && f->def->app == app) {
        // Bring it to the top of the drawing order.
        auto it = std::find_if(s.forms.begin(), s.forms.end(), [&](auto& p) { return p.get() == f; });
        // The form is moved out before its slot is erased; erasing the slot first would destroy
        // it. The object itself stays where it is, so f remains valid.
        std::unique_ptr<open_form> keep = std::move(*it);
        s.forms.erase(it);
        s.forms.push_back(std::move(keep));
        f->visible = true;
        make_current(f);
        errcode = 0;
        return 0;
    }
    const form_def* d = form_find(s.module, s.application, name);
    // On failure the current form stays as it was.
    if (!d) {
        errcode = MISSING;
        return -1;
    }
    s.forms.push_back(new_open_form(d));
    make_current(s.forms.back().get());
    errcode = 0;
    return 0;
}

// Unlike openform, selecting a form that is already open leaves its place in the drawing order
// unchanged and does not ask which application it belongs to.
int useform(std::string_view name) {
    if (open_form* f = find_open_form(name)) {
        f->visible = true;
        make_current(f);
        return 0;
    }
    // openform sets errcode on success and on failure alike; it is put back so that only the
    // return value tells the outcome.
    const int saved = errcode;
    const int rc = openform(name);
    errcode = saved;
    return rc;
}

int closform(std::string_view name) {
    screen_state& s = scr();
    open_form* f = find_open_form(name);
    if (!f) return -1;
    // Must be asked before the erase, which destroys the form. The form then last in the drawing
    // order takes over as current.
    const bool was_current = s.current == f;
    s.forms.erase(std::remove_if(s.forms.begin(), s.forms.end(), [&](auto& p) { return p.get() == f; }),
                  s.forms.end());
    if (was_current) make_current(s.forms.empty() ? nullptr : s.forms.back().get());
    return 0;
}

void closeall_forms() {
    scr().forms.clear();
    make_current(nullptr);
}

// Compares the names itself, so "" does not stand for the current form here. A hidden form that
// was current remains current.
int hideform(std::string_view name) {
    for (auto& f : scr().forms)
        if (f->def->name == name) {
            f->visible = false;
            return 0;
        }
    return -1;
}

void blkscn() {
    screen_state& s = scr();
    for (auto& f : s.forms) f->visible = false;
    s.header_title.clear();
    s.header_a.clear();
    s.header_b.clear();
    s.header_c.clear();
    s.keys[0].clear();
    s.keys[1].clear();
}

screen_aside::screen_aside() {
    screen_state& s = scr();
    for (auto& f : s.forms) shown_.emplace_back(f.get(), f->visible);
    current_ = s.current;
    title_ = s.header_title;
    a_ = s.header_a;
    b_ = s.header_b;
    c_ = s.header_c;
    keys_[0] = s.keys[0];
    keys_[1] = s.keys[1];
    // Comes last, because it clears the very flags and texts saved above.
    blkscn();
}

screen_aside::~screen_aside() {
    screen_state& s = scr();
    for (auto& f : s.forms) {
        bool kept = false;
        // The saved addresses are only compared with the forms still open, never followed, so a
        // form closed meanwhile does no harm. Forms opened meanwhile are hidden but stay open.
        for (const auto& [form, visible] : shown_)
            if (form == f.get()) {
                f->visible = visible;
                kept = true;
            }
        if (!kept) f->visible = false;
    }
    // When the caller's current form has been closed nothing matches, and the current form is left
    // as it is.
    for (auto& f : s.forms)
        if (f.get() == current_) make_current(f.get());
    s.header_title = title_;
    s.header_a = a_;
    s.header_b = b_;
    s.header_c = c_;
    s.keys[0] = keys_[0];
    s.keys[1] = keys_[1];
}

void header(std::string_view title, std::string_view a, std::string_view b, std::string_view c) {
    screen_state& s = scr();
    s.header_title = std::string(title);
    s.header_a = std::string(a);
    s.header_b = std::string(b);
    s.header_c = std::string(c);
}

header_scope::header_scope()
    : title_(scr().header_title), a_(scr().header_a), b_(scr().header_b), c_(scr().header_c) {}

// Puts back the four header texts only; the key lines are not kept, as they are in screen_aside.
header_scope::~header_scope() { header(title_, a_, b_, c_); }

int putfield(std::string_view form, std::string_view field, std::string_view text) {
    if (field == "*" && text.empty()) {
        open_form* f = find_open_form(form);
        if (!f) return -1;
        for (const field_binding& b : f->bindings) show_binding(*f, b);
        f->visible = true;
        return 0;
    }
    field_element* e = target(form, field, 0);
    if (!e) return -1;
    e->put(std::string(text));
    return 0;
}

int putarray(std::string_view form, std::string_view field, int row, std::string_view text) {
    field_element* e = target(form, field, row);
    if (!e) return -1;
    e->put(std::string(text));
    return 0;
}

int PutArrayWithAttribute(std::string_view form, std::string_view field, int row, int attribute, std::string_view text) {
    field_element* e = target(form, field, row);
    if (!e) return -1;
    e->put(std::string(text));
    // A negative attribute is stored as 0, whereas chattr takes it as a question.
    e->attr = attribute < 0 ? 0 : attribute;
    return 0;
}

void flushscr() { show_screen(); }

void newput() {
    open_form* f = scr().current;
    if (!f) return;
    for (const field_binding& b : f->bindings) show_binding(*f, b);
    f->visible = true;
}

// The field only has to exist; whichever it is, all values of the form are blanked. The bound
// variables are not touched, so newput would show their values again.
int clearsub(std::string_view form, std::string_view field) {
    open_form* f = find_open_form(form);
    if (!f || f->def->find(field) < 0) return -1;
    for (std::vector<field_element>& elements : f->values)
        for (field_element& e : elements) e.put("");
    return 0;
}

// The attribute belongs to the whole field. If it was 0, setting ATTR_BOLD returns 0, and asking
// with -1 then returns 2 and changes nothing.
int chattr(std::string_view field, int attribute) {
    open_form* f = scr().current;
    if (!f) return -1;
    const int idx = f->def->find(field);
    if (idx < 0) return -1;
    int& a = f->attrs[static_cast<size_t>(idx)];
    const int old = a;
    if (attribute >= 0) a = attribute;
    return old;
}

int getfieldno(std::string_view field, int row) {
    open_form* f = scr().current;
    if (!f) return 0;
    const int idx = f->def->find(field);
    if (idx < 0) return 0;
    for (size_t n = 0; n < f->bindings.size(); ++n) {
        const field_binding& b = f->bindings[n];
        // Row 0 accepts any row and so gives the lowest number: with rows 1 and 2 bound as fields
        // 3 and 4, row 2 gives 4 and row 0 gives 3.
        if (b.used && b.field == idx && (row == 0 || b.row == row)) return static_cast<int>(n + 1);
    }
    return 0;
}

int getinitval(std::string_view field, char* out, size_t size) {
    // Emptied before anything can fail, so out never keeps an old text. With no buffer the call
    // still tells whether the field exists.
    if (out && size) out[0] = '\0';
    open_form* f = scr().current;
    if (!f) return -1;
    const int idx = f->def->find(field);
    if (idx < 0) return -1;
    if (out && size) field_set(out, size, f->def->fields[static_cast<size_t>(idx)].init);
    return 0;
}

int AccessScreen(int mode, int number, std::string_view field, int row, const field_ref& value, std::string_view format) {
    if (mode != 0 && mode != 6) return -1;
    open_form* f = scr().current;
    if (!f) return -1;
    // The print runtime may have taken over usefield, so the screen's forms are selected again
    // before binding.
    screen_forms_select();
    if (usefield(number, field, row, value, format) != 0) return -1;
    // Field numbers start at 1 and the list at 0; the index is used only after usefield has
    // accepted the number.
    if (mode == 6) show_binding(*f, f->bindings[static_cast<size_t>(number - 1)]);
    return 0;
}

// Looks only at the definition, so the form need not be open and the current form does not change.
// An application given without a slash counts as no such form.
int FieldExistence(std::string_view app, std::string_view form, std::string_view field) {
    const form_def* d = nullptr;
    if (app.empty()) {
        d = form_find(scr().module, scr().application, form);
    } else {
        const size_t slash = app.find('/');
        if (slash == std::string_view::npos) return 0;
        d = form_find(app.substr(0, slash), app.substr(slash + 1), form);
    }
    if (!d) return 0;
    return d->find(field) >= 0 ? 2 : 1;
}
