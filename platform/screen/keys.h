// Key numbers of the screen runtime.
//
// A read ends with a key number: the function keys F1 to F14 are 1 to 14,
// the moving keys 29 to 40. fnkey holds the key that ended a field read
// (0 when Enter left the last field), gotkey the key answered at a key or
// list prompt. Typed characters reach only the field editor, except the
// space bar, which marks rows in a browse of several choices.
#pragma once
#include <string>
#include <string_view>

constexpr int KEY_F1 = 1;
constexpr int KEY_F9 = 9;
constexpr int KEY_F10 = 10;
constexpr int KEY_F14 = 14;
constexpr int KEY_BACKTAB = 29;  // Shift-Tab
constexpr int KEY_ENTER_KEY = 31;
constexpr int KEY_TAB_KEY = 32;
constexpr int KEY_LEFT_KEY = 33;
constexpr int KEY_RIGHT_KEY = 34;
constexpr int KEY_UP_KEY = 35;
constexpr int KEY_DOWN_KEY = 36;
constexpr int KEY_PGUP_KEY = 37;
constexpr int KEY_PGDN_KEY = 38;
constexpr int KEY_HOME_KEY = 39;
constexpr int KEY_END_KEY = 40;
constexpr int KEY_SPACE_KEY = 41;
// Highest key number that allowkey and setkeys take.
constexpr int KEY_LAST_NUMBER = 41;

// True for F1 to F14.
constexpr bool is_function_key(int key) { return key >= KEY_F1 && key <= KEY_F14; }
// True for a key number of the runtime (not a typed character).
constexpr bool is_runtime_key(int key) { return key >= KEY_F1 && key <= KEY_LAST_NUMBER; }

// The label of a key as the clerk sees it on the keyboard: "F9", "Enter",
// "Page Down"; the text of message "key_<n>" when the catalogue has one,
// so that a site can rename keys. "" for a number that names no key.
std::string getlabel(int key);

// The name of a key in a script and a transcript: "F9", "ENTER", "PGDN".
// "" for a number that names no key.
const char* key_script_name(int key);
// The key number of a script name (any case); -1 when it names no key.
int key_from_script_name(std::string_view name);
