/*
 * Holds the functions that extension definitions refer to by name and converts keys between stored
 * rows and records. Three maps start with the built-in functions; the register calls add to them
 * and the lookup calls read them, giving null for an unknown name. The row-key functions work both
 * ways: mode 'I' unpacks the key fields of the row into the record, and the other direction builds
 * the key in the row from the record and returns where it starts. A function has to be registered
 * before a definition that names it is run.
 */
#include "records/extensions/fx_functions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/base/hooks.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"

namespace {

struct tables {
    // std::less<> lets the lookups search with a string_view without building a string.
    std::map<std::string, fx_row_key_fn, std::less<>> row_key{
        {"KeysSAD", KeysSAD},       {"KeysCMILT", KeysCMILT},   {"KeysCURRTB", KeysCURRTB},
        {"KeysCURRC", KeysCURRC},   {"KeysCURRJ", KeysCURRJ},   {"KeysCURRA", KeysCURRA},
        {"KeysCURRF", KeysCURRF},   {"KeysCURRD", KeysCURRD},   {"KeysCURRBH", KeysCURRBH},
        {"KeysCURRBD", KeysCURRBD}, {"KeysCURRPAIR", KeysCURRPAIR},
    };
    std::map<std::string, fx_move_fn, std::less<>> move{{"MoveCURRA", MoveCURRA}};
    std::map<std::string, fx_key_fn, std::less<>> key{{"nltran_ext_key", nltran_ext_key}};
};

tables& known() {
    // Built on the first call, so a registration made during static initialisation already finds
    // the built-in entries in place.
    static tables t;
    return t;
}

template <class Map>
typename Map::mapped_type find(const Map& map, std::string_view name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

// Copies the n characters at row position p into record + s as a text,
// as the runtime's substring copy does: the row's text ends at a NUL.
void take(const char* row, int p, int n, char* record, int s) {
    const std::string_view text(row, strnlen(row, static_cast<size_t>(p + n)));
    s_cpsubstr(record + s, static_cast<size_t>(n) + 1, text, static_cast<size_t>(p), static_cast<size_t>(n));
}

// Puts a built key, NUL-terminated, at row + at.
char* put(char* row, int at, const char* key) {
    std::memcpy(row + at, key, std::strlen(key) + 1);
    return row + at;
}

// A text field of the record, read no further than its width.
std::string field(const char* record, int offset, int width) {
    return std::string(record + offset, strnlen(record + offset, static_cast<size_t>(width)));
}

[[noreturn]] void invalid(const char* what, const char* name) { aborterr(std::string(what) + name); }

// Index 0 or 1 is accepted unless the caller raises last_index. The checks come before any
// copying, so a bad call ends the program with row and record untouched.
void check_curr(const char* name, int mode, int key_index, int last_index = 1) {
    if (key_index < 0 || key_index > last_index) invalid("Invalid index for ", name);
    if (mode != 'I' && mode != 'O') invalid("Invalid mode for ", name);
}

// One key field of a row-key function: n characters at row position p,
// at record offset s.
struct key_part {
    // Row positions are packed, while record offsets leave a byte for each NUL: after 20
    // characters at record offset 0 the next field starts at row position 20 but record offset 21.
    int p, n, s;
};

// The row-key functions of the currency-conversion tables differ only in
// their key fields: unpack them in mode 'I', build "%-n.ns..." of them at
// the row's start in mode 'O'.
template <size_t N>
char* curr_keys(const char* name, const key_part (&parts)[N], char* row, char* record, int mode, int key_index) {
    check_curr(name, mode, key_index);
    if (mode == 'I') {
        for (const key_part& k : parts) take(row, k.p, k.n, record, k.s);
        return nullptr;
    }
    std::string key;
    for (const key_part& k : parts) {
        std::string f = field(record, k.s, k.n);
        // field returns at most k.n characters, so this only ever pads. Without the blanks a short
        // value would pull the following fields to the left and the key would no longer match the
        // stored one.
        f.resize(static_cast<size_t>(k.n), ' ');
        key += f;
    }
    return put(row, 0, key.c_str());
}

}  // namespace

// An existing entry of the same name is replaced, built-in ones included.
void fx_register_row_key(std::string_view name, fx_row_key_fn fn) { hook_note("fx_register_row_key", static_cast<bool>(fn)); known().row_key[std::string(name)] = fn; }
void fx_register_move(std::string_view name, fx_move_fn fn) { hook_note("fx_register_move", static_cast<bool>(fn)); known().move[std::string(name)] = fn; }
void fx_register_key(std::string_view name, fx_key_fn fn) { hook_note("fx_register_key", static_cast<bool>(fn)); known().key[std::string(name)] = fn; }

fx_row_key_fn fx_row_key_function(std::string_view name) { return find(known().row_key, name); }
fx_move_fn fx_move_function(std::string_view name) { return find(known().move, name); }
fx_key_fn fx_key_function(std::string_view name) { return find(known().key, name); }

// ---------------------------------------------------------------- sales and letters

char* KeysSAD(char* row, char* record, int mode, int key_index) {
    char* result = nullptr;
    if (mode == 'I') {
        take(row, 0, 8, record, 0);
        take(row, 8, 2, record, 10);
        take(row, 10, 20, record, 14);
        char digits[7];
        take(row, 30, 6, digits, 0);
        const int32_t number = static_cast<int32_t>(std::atol(digits));
        // Copied bytewise, so the record pointer needs no int32_t alignment; the build direction
        // reads it the same way.
        std::memcpy(record + 36, &number, sizeof number);
        take(row, 36, 6, record, 40);
    } else {
        int32_t number = 0;
        std::memcpy(&number, record + 36, sizeof number);
        char key[64];
        // The number is padded with zeros, 42 becoming "000042", to keep its six places. The last
        // field is not padded, so a short value there ends the key early.
        std::snprintf(key, sizeof key, "%-*.*s%-*.*s%-*.*s%0*ld%s", 8, 8, record, 2, 2, record + 10, 20, 20,
                      record + 14, 6, static_cast<long>(number), field(record, 40, 6).c_str());
        result = put(row, 0, key);
    }
    if (key_index != 0 && key_index != 1) invalid("Invalid index for ", "KeysSAD");
    return result;
}

// The key has 1 + 8 + 10 + 3 = 22 characters. Record fields start at even offsets: the 8
// characters at 2 end with their NUL at 10, and the next field starts at 12.
char* KeysCMILT(char* row, char* record, int mode, int key_index) {
    char* result = nullptr;
    if (mode == 'I') {
        take(row, 0, 1, record, 0);
        take(row, 1, 8, record, 2);
        take(row, 9, 10, record, 12);
        take(row, 19, 3, record, 24);
    } else {
        char key[32];
        std::snprintf(key, sizeof key, "%-1.1s%-8.8s%-10.10s%-3.3s", field(record, 0, 1).c_str(),
                      field(record, 2, 8).c_str(), field(record, 12, 10).c_str(), field(record, 24, 3).c_str());
        result = put(row, 0, key);
    }
    if (key_index != 0 && key_index != 1) invalid("Invalid index for ", "KeysCMILT");
    return result;
}

// ---------------------------------------------------------------- currency conversion

char* KeysCURRTB(char* row, char* record, int mode, int key_index) {
    static const key_part parts[] = {{0, 20, 0}};
    return curr_keys("KeysCURRTB", parts, row, record, mode, key_index);
}

char* KeysCURRC(char* row, char* record, int mode, int key_index) {
    static const key_part parts[] = {{0, 20, 0}, {20, 20, 21}};
    return curr_keys("KeysCURRC", parts, row, record, mode, key_index);
}

char* KeysCURRJ(char* row, char* record, int mode, int key_index) {
    static const key_part parts[] = {{0, 20, 0}, {20, 20, 21}, {40, 3, 42}};
    return curr_keys("KeysCURRJ", parts, row, record, mode, key_index);
}

char* KeysCURRF(char* row, char* record, int mode, int key_index) {
    static const key_part parts[] = {{0, 20, 0}, {20, 20, 21}, {40, 3, 42}};
    return curr_keys("KeysCURRF", parts, row, record, mode, key_index);
}

char* KeysCURRD(char* row, char* record, int mode, int key_index) {
    static const key_part parts[] = {{0, 20, 0}};
    return curr_keys("KeysCURRD", parts, row, record, mode, key_index);
}

char* KeysCURRBH(char* row, char* record, int mode, int key_index) {
    static const key_part parts[] = {{0, 20, 0}, {20, 3, 21}};
    return curr_keys("KeysCURRBH", parts, row, record, mode, key_index);
}

char* KeysCURRBD(char* row, char* record, int mode, int key_index) {
    static const key_part parts[] = {{0, 20, 0}, {20, 20, 21}, {40, 3, 42}};
    return curr_keys("KeysCURRBD", parts, row, record, mode, key_index);
}

// The audit row has two keys: the 64 characters at row 0 and the 120 at
// row 65 (a column name of 20 and a value of 100).
char* KeysCURRA(char* row, char* record, int mode, int key_index) {
    check_curr("KeysCURRA", mode, key_index, 2);
    if (mode == 'I') {
        static const key_part parts[] = {{0, 1, 0}, {1, 1, 2}, {2, 16, 4}, {18, 20, 21}, {38, 20, 42}, {58, 6, 63}};
        for (const key_part& k : parts) take(row, k.p, k.n, record, k.s);
        take(row, 85, 120, record, 70);
        return nullptr;
    }
    char first[80];
    // The widths add up to 64, so the NUL lands at row 64, just before the second key.
    std::snprintf(first, sizeof first, "%-1.1s%-1.1s%-16.16s%-20.20s%-20.20s%-6.6s", field(record, 0, 1).c_str(),
                  field(record, 2, 1).c_str(), field(record, 4, 16).c_str(), field(record, 21, 20).c_str(),
                  field(record, 42, 20).c_str(), field(record, 63, 6).c_str());
    char second[140];
    // The column name at record offset 21 is part of both keys, so it is written into the row
    // twice.
    std::snprintf(second, sizeof second, "%-*.*s%-*.*s", 20, 20, field(record, 21, 20).c_str(), 100, 100,
                  field(record, 70, 100).c_str());
    put(row, 0, first);
    put(row, 65, second);
    // Both keys are built on every such call; the index only decides which one is returned, the
    // second for 2 and the first for 0 or 1.
    return key_index == 2 ? row + 65 : row;
}

// Unlike the other row-key functions it returns the row in mode 'I' too, ignores the index and
// takes any other mode as a request to build.
char* KeysCURRPAIR(char* row, char* record, int mode, int) {
    if (mode == 'I') {
        take(row, 0, 3, record, 0);
        take(row, 3, 3, record, 4);
        return row;
    }
    char key[8];
    std::snprintf(key, sizeof key, "%-3.3s%-3.3s", field(record, 0, 3).c_str(), field(record, 4, 3).c_str());
    return put(row, 0, key);
}

void MoveCURRA(char* row, char* record, int mode) {
    // Row of 320 bytes, record of 305: the text has room for 134
    // characters either way.
    constexpr size_t room = 135;
    char* from = mode == 'I' ? row + 185 : record + 170;
    char* to = mode == 'I' ? record + 170 : row + 185;
    // Stops at 134 characters so that the NUL still fits: 185 + 135 = 320 for the row and 170 +
    // 135 = 305 for the record. Bytes behind the NUL keep their old content.
    const size_t n = strnlen(from, room - 1);
    std::memmove(to, from, n);
    to[n] = '\0';
}

const char* nltran_ext_key(const char* base) {
    // One static buffer of 20 + 10 + 10 characters and a NUL. The next call overwrites it, so a
    // caller that needs two keys at once has to copy the first.
    static char key[41];
    std::snprintf(key, sizeof key, "%-20.20s%-10.10s%-10.10s", field(base, 0, 20).c_str(), field(base, 371, 10).c_str(),
                  field(base, 381, 10).c_str());
    return key;
}
