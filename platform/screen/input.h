// The field and key loop of the screen runtime.
//
// A read shows the variables bound to the current form (forms.h), lets the
// clerk type into the fields that are not display-only, and stores what
// was typed back into the variables. Enter, Tab and Down go to the next
// field, Up and Shift-Tab to the one before. A function key ends the read
// when it is allowed (allowkey, setkeys; all are allowed until a program
// restricts them): the key is left in fnkey and the number of the field on
// which the read ended in fieldnum. Enter on the last field ends the read
// with fnkey 0. A key that is not allowed rings the bell.
//
// Every field takes only text of its type: a date field a valid date
// (shown again as DD/MM/YY), a number field a number within its decimals
// and width, a yes/no field Y or N; U fields are upper-cased, L fields
// lower-cased. Wrong input is refused with the runtime's own pop-up
// ("invalid_date", "invalid_number", "too_many_decimals", ...) and the
// field is read again with the clerk's text in it; nothing wrong is ever
// stored. A key of mode 1 (F1 unless setkeys says otherwise) ends the read
// without that check: right text is stored, wrong text is dropped.
//
// None of these calls touches errcode.
#pragma once
#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/base/form_fields.h"

// Reads the fields bound to the current form from field number start.
// With new_record set, a bound variable that is empty first takes the
// field's initial value from the form. Returns the key that ended the read
// (also in fnkey); fieldnum holds the field. When no bound field takes
// input, one key is read instead. get is the older name of the same read.
int newget(int start = 1, int new_record = 0);
int get(int start = 1, int new_record = 0);
// The checking read: a key of mode 2 also checks every other bound field
// and, when one holds text of the wrong kind, shows the fault and reads
// from that field on.
int enewget(int start = 1, int new_record = 0);

// One field of getfield.
struct field_spec {
    std::string_view name;
    std::string_view format;  // "" for the form's own
    field_ref value;
    int row = 0;  // element of an array field
};
// Selects form (the current one for "") and binds the fields as numbers
// 1, 2, ..., then reads them (newget(1, mode)). Returns the ending key, or
// -1 with nothing read when the form or a field does not exist.
int getfield(std::string_view form, int mode, std::initializer_list<field_spec> fields);

// A routine of the program that the reads call each time the text of a
// field has been checked and stored as the clerk leaves the field (Enter,
// Tab, the arrows, or a key that ends the read after checking it), with
// the field's number; what it puts on the forms shows at once, so that a
// total can follow the fields it adds up. Set for the reads that follow
// until it is set again; null for none. Returns the routine it replaces.
using field_left_fn = void (*)(int field);
field_left_fn set_field_left(field_left_fn routine);
// Holds a field-left routine for the reads of a scope and gives the one
// before back at its end.
class field_left_scope {
public:
    explicit field_left_scope(field_left_fn routine) : saved_(set_field_left(routine)) {}
    ~field_left_scope() { set_field_left(saved_); }
    field_left_scope(const field_left_scope&) = delete;
    field_left_scope& operator=(const field_left_scope&) = delete;

private:
    field_left_fn saved_;
};

// Reads one key among the allowed ones; returns it, also in gotkey. Enter
// gives 31.
int getkey();

// Allows only the listed keys (key numbers, a 0 ends the list) to end a
// read or answer a prompt; an empty list (or one starting with 0) allows
// every key again. Keys above KEY_LAST_NUMBER are ignored.
void allowkey(std::initializer_list<int> keys);
void allowkey(const int* keys);
// Allows exactly the listed keys, each with its mode: 1 ends a read
// without checking the field, 2 checks it first. An empty list allows
// every key again and gives every key its usual mode.
void setkeys(std::initializer_list<std::pair<int, int>> key_modes);

// Shows the key prompt lines at the foot of the screen.
void fkeys(std::string_view line1, std::string_view line2 = "");

// Notes where the program waits for input (kind "GET", "GETKEY", the unit
// and line); kept for diagnostics, never fails.
void WRecordSourceLocation(std::string_view kind, std::string_view unit, int line = 0);
// The last location noted, "" when none.
const char* last_source_location();
