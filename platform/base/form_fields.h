// Form fields shared by the screen runtime and the print runtime.
//
// Both runtimes keep forms made of named fields, and a program binds its
// variables to the fields of whichever form is current: the screen
// runtime's after openform/useform, the print runtime's after useprint.
// usefield and arraylim go to the runtime that owns the current form;
// fieldenq asks that runtime first and the other one after it; PFieldenq
// asks the print runtime first. Each runtime registers its handlers here
// once (form_runtime_register) and makes itself current when one of its
// forms is selected (form_runtime_use).
//
// None of these calls touches errcode: it belongs to the table calls.
#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

// A program variable bound to a form field. Text buffers carry their size,
// so that no read ever writes past them; a const text is shown or printed
// but never changed.
struct field_ref {
    enum kind_t : int { none, text, real, integer, longint };
    kind_t kind = none;
    void* ptr = nullptr;
    size_t size = 0;         // bytes of a text buffer, with room for its NUL
    bool read_only = false;  // a const text

    field_ref() = default;
    template <size_t N>
    field_ref(char (&buf)[N]) : kind(text), ptr(buf), size(N) {}
    field_ref(char* buf, size_t bytes) : kind(text), ptr(buf), size(bytes) {}
    field_ref(const char* s)
        : kind(s ? text : none), ptr(const_cast<char*>(s)), size(s ? std::strlen(s) + 1 : 0), read_only(true) {}
    field_ref(double* d) : kind(d ? real : none), ptr(d), size(sizeof(double)) {}
    field_ref(int* i) : kind(i ? integer : none), ptr(i), size(sizeof(int)) {}
    field_ref(long* l) : kind(l ? longint : none), ptr(l), size(sizeof(long)) {}
};

// What a form says about one of its fields.
struct field_info {
    char name[32] = {};
    char format[16] = {};  // as written in the form: "S20", "-D8", "N20.2"
    char type = 'S';       // S, U, L, Y, D, N, M (see the screen forms' format)
    int width = 0;         // characters shown
    int decimals = -1;     // number fields: decimals, -1 for any
    bool display_only = false;
    int first = 0, last = 0;  // array elements; 0 and 0 for a plain field
    int row = 0, col = 0;     // screen position (print forms: line and column)
};

// The handlers through which a runtime answers for its forms.
struct form_runtime {
    // Binds variable to field name (element row, 0 for a plain field) as
    // field number `number` of the current form. 0 when bound, -1 when no
    // form is current or the form has no such field.
    int (*bind)(int number, std::string_view name, int row, const field_ref& value, std::string_view format);
    // 1 when the named form (the current one for "") has the field, 0 when
    // it has not, -1 when there is no such form. Fills info when found.
    int (*enquire)(std::string_view form, std::string_view field, field_info* info);
    // The same for the field at position number (from 1) of the form.
    int (*enquire_nth)(std::string_view form, int number, field_info* info);
    // Elements of an array field of the current form: the element count,
    // first and last element in *first and *last; -1 when not found.
    int (*limits)(std::string_view field, int* first, int* last);
};

enum form_owner : int { FORMS_SCREEN = 0, FORMS_PRINT = 1 };

// Registers the handlers of one runtime (kept by address, never copied).
void form_runtime_register(form_owner owner, const form_runtime* handlers);
// Makes the runtime's forms the current ones for usefield and arraylim.
void form_runtime_use(form_owner owner);
form_owner form_runtime_current();

// Binds a variable to a field of the current form (see form_runtime::bind).
// format "" takes the form's own format. -1 when no runtime answers or the
// binding fails; when it fails because that runtime has no form in use, a
// development build (any but a Release build) instead ends the program
// with "field_not_bound", naming the field.
int usefield(int number, std::string_view name, int row, const field_ref& value, std::string_view format = "");
// Whether a form has a field: 1 yes, 0 no, -1 no such form (either runtime).
int fieldenq(std::string_view form, std::string_view field, field_info* info = nullptr);
// The same, asking the print runtime first; by name or by position.
int PFieldenq(std::string_view form, std::string_view field, field_info* info = nullptr);
int PFieldenq(std::string_view form, int number, field_info* info = nullptr);
// Array limits of a field of the current form: element count, -1 when the
// form has no such field.
int arraylim(std::string_view field, int* first = nullptr, int* last = nullptr);
