// State of the screen runtime (internal to platform/screen): the open
// forms with their values and bindings, the header and key lines, the
// allowed keys and the terminal in use.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/form_fields.h"
#include "platform/screen/form_defs.h"
#include "platform/screen/forms.h"
#include "platform/screen/keys.h"
#include "platform/screen/terminal.h"

struct field_element {
    std::string text;
    int attr = 0;
    // When the text last changed: of fields that share a place on the
    // form, the one changed last is the one the clerk sees.
    unsigned long changed = 0;

    void put(std::string t);
};

// A program variable bound to a field of an open form by number.
struct field_binding {
    bool used = false;
    int field = -1;  // index in the form's fields
    int row = 0;     // element; 0 for a plain field
    field_ref value;
    char type = 'S';
    int width = 0;
    int decimals = -1;
    bool display_only = false;
};

struct open_form {
    const form_def* def = nullptr;
    // Per field: element 0 for a plain field, 1..count for an array.
    std::vector<std::vector<field_element>> values;
    std::vector<int> attrs;  // attribute set by chattr, per field
    std::vector<field_binding> bindings;  // field number n at n-1
    bool visible = true;

    field_element* element(int field, int row);
};

struct screen_state {
    std::vector<std::unique_ptr<open_form>> forms;  // in the order opened
    open_form* current = nullptr;
    std::string header_title, header_a, header_b, header_c;
    std::string keys[2];
    // Allowed keys: none restricted means every key is allowed.
    bool restricted = false;
    std::array<bool, KEY_LAST_NUMBER + 1> allowed{};
    // Key modes of setkeys: 1 ends a read without checking the field,
    // 2 checks the field first.
    std::array<int, KEY_LAST_NUMBER + 1> mode{};
    std::string module, application;
    int app_n = 0;
};

screen_state& scr();

// The terminal in use; started at the first call from VESTRA_SCRIPT (the
// script driver) or the real terminal. A process without either ends with
// a clear message.
terminal& term();
bool term_started();
// Starts the terminal when it is not started yet; false (with the reason)
// when there is neither a script nor a terminal.
bool term_available(std::string* error);
// Starts the runtime on a terminal: the script driver when script is not
// empty, else the real terminal. Registers the end of the terminal with
// onfinish. False with the reason when it cannot start.
bool screen_start(const std::string& script, const std::string& transcript, std::string& error);

// Chooses the driver that term() starts: the script driver with script
// and transcript, or (script "") the real terminal; without this call
// VESTRA_SCRIPT and VESTRA_TRANSCRIPT decide. A driver already running is
// ended first (its transcript closed), so that a test can answer each
// part of one process's run from a script of its own.
void screen_configure(const std::string& script, const std::string& transcript);
// Ends a running driver and forgets the choice of screen_configure: the
// next screen call starts the driver VESTRA_SCRIPT and VESTRA_TRANSCRIPT
// decide, as in a process that never chose.
void screen_configure_forget();
// Ends a running driver and starts the screen as a process starts it: no
// form open, every key allowed, no application chosen. For a test that runs
// one program after another in its own process.
void screen_state_forget();

// The terminal a form needs on its own, its fields empty: lines and
// columns as view_needed_size counts them.
void form_needed_size(const form_def& def, int& lines, int& cols);

// Draws the screen as the state says (before every wait).
void show_screen();

open_form* find_open_form(std::string_view name);
// Makes an open form (or none) the current one.
void select_form(open_form* form);

// Text of a bound variable as the field shows it.
std::string binding_text(const field_binding& b);
// Checks typed text against the field's type; on success the text is put
// in its normal form ("1/2/24" becomes "01/02/24") and "" is returned,
// otherwise the message key of the fault, with its arguments in args.
// The characters a field of the type and width takes as typed: its width,
// and for a date the ten of a date typed with its year in full.
int field_room(char type, int width);
std::string check_field_text(char type, int width, int decimals, std::string& text, std::vector<std::string>& args);
// Stores checked text into the bound variable (never past its buffer).
void store_binding(const field_binding& b, const std::string& text);

// Is key allowed to end a read or answer a prompt now?
bool key_allowed(int key);

// The lines of a pop-up within width characters: a line that is longer
// is broken at its last blank within the width (the blanks there are
// dropped), a word longer than the width at the width itself.
std::vector<std::string> popup_wrap(const std::vector<std::string>& lines, int width);

// Shows a pop-up, its lines wrapped within the terminal's width, and waits for one key (any key when keys is empty, else
// one of keys); returns the key.
int popup_wait(overlay_view& view, const std::vector<int>& keys);
