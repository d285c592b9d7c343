// Forms of the screen runtime: opening and selecting forms, putting values
// into their fields and binding program variables to them.
//
// A form belongs to the application selected with setapp (see appctx.h)
// and is read from data/forms/<module>/<application>.frm. Several forms may
// be open at once; they are drawn in the order they were opened, and the
// one last opened or selected is the current form (_useform), to which
// usefield, AccessScreen, get and the array calls refer.
//
// Binding: usefield(n, name, row, variable, format) (platform/base/
// form_fields.h) makes variable the n-th field of the current form. The
// reads of input.h show the bound variables and store what the clerk typed
// back into them. Binding field 1 starts a new list: every binding above 1
// is dropped, so a screen that declares its fields again on each pass never
// keeps a field of an earlier pass.
//
// None of these calls touches errcode unless it says so.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/form_fields.h"

// Screen attributes (bits) of chattr and PutArrayWithAttribute.
constexpr int ATTR_NORMAL = 0;
constexpr int ATTR_REVERSE = 1;
constexpr int ATTR_BOLD = 2;
constexpr int ATTR_UNDERLINE = 4;
constexpr int ATTR_DIM = 8;

// Name of the current form, "" when none.
extern char _useform[32];

// Opens form name of the current application and makes it the current
// form. A form already open is selected again with its values kept.
// Returns 0, or -1 when the application has no such form; the status is
// also left in errcode (0 or MISSING).
int openform(std::string_view name);
// Makes an open form the current one (opening it when it is not open).
// Returns 0, or -1 when there is no such form.
int useform(std::string_view name);
// Closes an open form (the current one for ""); its bindings go with it.
// Returns 0, or -1 when it was not open.
int closform(std::string_view name = "");
// Closes every open form.
void closeall_forms();
// Takes an open form off the screen: it stays open with its values and
// comes back when a value is put into it or it is read (a page that
// stands where another form stood). Returns 0, or -1 when it is not open.
int hideform(std::string_view name);
// Clears the screen: open forms stay open but are not shown until a value
// is put into them or they are read; the header and key lines are cleared.
void blkscn();
// A screen of its own run over the caller's (an enquiry started from a
// browse key): while it lives the caller's forms, header and key lines are
// off the screen; at its end they stand again as they were, the caller's
// current form current again (a form closed meanwhile is not brought back).
class screen_aside {
public:
    screen_aside();
    ~screen_aside();
    screen_aside(const screen_aside&) = delete;
    screen_aside& operator=(const screen_aside&) = delete;

private:
    std::vector<std::pair<const void*, bool>> shown_;
    const void* current_ = nullptr;
    std::string title_, a_, b_, c_, keys_[2];
};
// The program header at the top of the screen: a title and up to three
// further texts (the version tag among them).
void header(std::string_view title, std::string_view a = "", std::string_view b = "", std::string_view c = "");

// Blanks every value of the sub-form that holds field on the open form
// (a form here is one sub-form: all its fields), keeping it open and its
// bindings. -1 when the form is not open or has no such field.
int clearsub(std::string_view form, std::string_view field);

// Puts a text into a field of the named open form ("" for the current).
// Field "*" with an empty text shows every bound variable again (as
// newput). Returns 0, or -1 when the form is not open or has no such
// field.
int putfield(std::string_view form, std::string_view field, std::string_view text);
// The same for several fields: putfield(form, field, text, field, text...).
template <class... Rest>
int putfield(std::string_view form, std::string_view field, std::string_view text, std::string_view field2,
             std::string_view text2, Rest... rest) {
    const int a = putfield(form, field, text);
    const int b = putfield(form, field2, text2, rest...);
    return a < 0 ? a : b;
}
// Puts a text into element row (from 1) of an array field.
int putarray(std::string_view form, std::string_view field, int row, std::string_view text);
// The same with a screen attribute for that element.
int PutArrayWithAttribute(std::string_view form, std::string_view field, int row, int attribute, std::string_view text);
// Shows every variable bound to the current form again.
void newput();
// Draws the screen as it stands now, without waiting for a key: a run
// that works through many rows shows its progress this way.
void flushscr();
// Sets the attribute with which a field of the current form is shown from
// now on; attribute -1 only asks. Returns the attribute it had, or -1
// when the current form has no such field.
int chattr(std::string_view field, int attribute);

// The field number under which field name (element row) is bound to the
// current form; 0 when it is not bound.
int getfieldno(std::string_view field, int row = 0);
// Copies the initial value that the current form gives the field into out
// (at most size-1 characters and a NUL). 0, or -1 when there is no such
// field (out is then empty).
int getinitval(std::string_view field, char* out, size_t size);
template <size_t N>
int getinitval(std::string_view field, char (&out)[N]) {
    return getinitval(field, out, N);
}

// Field access by number. Mode 0 binds variable as field number n of the
// current form (as usefield); mode 6 binds it and shows its value at once.
// Any other mode is refused with -1.
int AccessScreen(int mode, int number, std::string_view field, int row, const field_ref& value,
                 std::string_view format = "");

// Does form (of the application "module/application", "" for the current)
// have the field? 0 no such form, 1 the form but not the field, 2 the field.
int FieldExistence(std::string_view app, std::string_view form, std::string_view field);

// Makes the screen runtime's forms the ones usefield and arraylim refer to
// (openform and useform do this themselves; the print runtime's useprint
// takes them over).
void screen_forms_select();
