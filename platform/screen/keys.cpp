/*
 * Translates between key numbers, the names used in scripts and the labels shown to the clerk.
 * Both directions search one table, so a key added there is known to all three functions.
 */
#include "platform/screen/keys.h"

#include <cctype>
#include <cstring>

#include "platform/base/messages.h"

namespace {

struct key_name {
    int key;
    const char* script;
    const char* label;
};

// Script names must be in capitals, as the search by name compares them with an upper-cased text.
// Numbers 15 to 28 and 30 have no entry and so give empty names, though they lie within the
// runtime's range.
constexpr key_name names[] = {
    {1, "F1", "F1"},           {2, "F2", "F2"},           {3, "F3", "F3"},
    {4, "F4", "F4"},           {5, "F5", "F5"},           {6, "F6", "F6"},
    {7, "F7", "F7"},           {8, "F8", "F8"},           {9, "F9", "F9"},
    {10, "F10", "F10"},        {11, "F11", "F11"},        {12, "F12", "F12"},
    {13, "F13", "F13"},        {14, "F14", "F14"},        {29, "BTAB", "Shift-Tab"},
    {31, "ENTER", "Enter"},    {32, "TAB", "Tab"},        {33, "LEFT", "Left"},
    {34, "RIGHT", "Right"},    {35, "UP", "Up"},          {36, "DOWN", "Down"},
    {37, "PGUP", "Page Up"},   {38, "PGDN", "Page Down"}, {39, "HOME", "Home"},
    {40, "END", "End"},        {41, "SPACE", "Space"},
};

const key_name* find(int key) {
    for (const key_name& n : names)
        if (n.key == key) return &n;
    return nullptr;
}

}  // namespace

std::string getlabel(int key) {
    const key_name* n = find(key);
    if (!n) return "";
    // The catalogue goes before the built-in label: for key 9 the message "key_9" is looked for
    // first, then "F9" is used.
    const std::string site = "key_" + std::to_string(key);
    if (msg_exists(site)) return fmsg(site);
    return n->label;
}

const char* key_script_name(int key) {
    const key_name* n = find(key);
    return n ? n->script : "";
}

int key_from_script_name(std::string_view name) {
    std::string up;
    for (char c : name) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // ESC and RETURN are extra names accepted on input; key_script_name gives F1 and ENTER for the
    // same keys.
    if (up == "ESC") return KEY_F1;
    if (up == "RETURN") return KEY_ENTER_KEY;
    for (const key_name& n : names)
        if (up == n.script) return n.key;
    return -1;
}
