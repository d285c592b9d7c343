/*
 * Converts audit and archive records between the roomy memory structs and the packed stored rows.
 * In the key, value and notes rows a key of blank-padded fields comes first, closed by one
 * terminator, and the move functions place their data directly behind it, so key widths and move
 * offsets must change together. The named functions are mostly thin wrappers that pick a layout
 * for a shared routine, and they are registered by name when the program starts. AuditControlKey
 * and the two Extract functions answer static texts, which their next call overwrites.
 */
#include "records/audit/audit_tables.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/process.h"
#include "records/access/waiting_read.h"
#include "records/extensions/fx_functions.h"

namespace {

constexpr int kTableWidth = 20;
constexpr int kReferenceWidth = 12;
constexpr int kColumnWidth = 20;

// Copies width characters of the stored row into a memory field and ends
// them with a terminator.
void unpack(char* to, const char* from, int width) {
    // The target needs width + 1 bytes. Padding blanks are kept, so a value packed as "AB" into 4
    // characters comes back as "AB" and two blanks.
    std::memcpy(to, from, static_cast<size_t>(width));
    to[width] = '\0';
}

// Writes text left-aligned and blank-padded or cut to exactly width
// characters at to, and answers the position after it.
char* pack(char* to, const char* text, int width) {
    // Writes no terminator, so that calls can be chained; the caller ends the finished key itself.
    const size_t n = strnlen(text, static_cast<size_t>(width));
    std::memcpy(to, text, n);
    std::memset(to + n, ' ', static_cast<size_t>(width) - n);
    return to + width;
}

// A text field of the memory record copied into a stored field of width
// bytes (at most width - 1 characters and a terminator), and back.
void text_out(char* row_field, const char* record_field, int width) {
    // The rest of the stored field is zeroed, so no leftovers of an earlier row are stored. With
    // width 9, at most 8 characters survive.
    const size_t n = strnlen(record_field, static_cast<size_t>(width - 1));
    std::memcpy(row_field, record_field, n);
    std::memset(row_field + n, 0, static_cast<size_t>(width) - n);
}
void text_in(char* record_field, const char* row_field, int width) {
    // The memory field must hold width bytes; what lies behind the new terminator is not cleared.
    const size_t n = strnlen(row_field, static_cast<size_t>(width - 1));
    std::memcpy(record_field, row_field, n);
    record_field[n] = '\0';
}

// The layout of one audit key table: the widths of the key columns held in
// its key.
struct key_layout {
    // Used only in the message for an invalid index.
    const char* name;
    int count;
    std::array<int, 6> widths;
};

// The key is 20 characters of table, the widths below and 12 of reference. KeysCEAUK1 gives 20 +
// 30 + 12 = 62; the last five layouts all have widths adding up to 88 and give 120.
constexpr std::array<key_layout, 8> kKeyLayouts{{
    {"KeysCEAUK1", 1, {30}},
    {"KeysCEAUK2", 2, {30, 22}},
    {"KeysCEAUK3", 3, {22, 22, 22}},
    {"KeysCEAUK4", 4, {22, 22, 22, 22}},
    {"KeysCEAUK5", 5, {18, 20, 20, 20, 10}},
    {"KeysCEAUK6", 6, {20, 20, 20, 10, 10, 8}},
    {"KeysCEAUK7", 6, {20, 20, 18, 10, 10, 10}},
    {"KeysCEAUK8", 6, {20, 20, 10, 10, 18, 10}},
}};

char* audit_key(const key_layout& layout, char* row, char* record, int direction, int index) {
    // The index is checked when unpacking too, although only the building direction uses it.
    if (index < 0 || index > 2) aborterr(std::string("Invalid index for ") + layout.name);
    audit_key_record* r = reinterpret_cast<audit_key_record*>(record);
    if (direction == 'I') {
        const char* at = row;
        unpack(r->table, at, kTableWidth);
        at += kTableWidth;
        for (int i = 0; i < layout.count; ++i) {
            unpack(r->values[i], at, layout.widths[i]);
            at += layout.widths[i];
        }
        unpack(r->reference, at, kReferenceWidth);
        return nullptr;
    }
    // The order of the fields must mirror the unpacking above, since the stored key carries no
    // separators.
    char* at = pack(row, r->table, kTableWidth);
    for (int i = 0; i < layout.count; ++i) at = pack(at, r->values[i], layout.widths[i]);
    char* reference = at;
    at = pack(at, r->reference, kReferenceWidth);
    *at = '\0';
    // The reference is the last field and ends at the terminator, so its start can serve as a key
    // of its own.
    return index == 2 ? reference : row;
}

// Value positions of one column type in a value table's stored row: the
// value after the event and the one before a change, and their width
// (text types keep a terminator inside the width).
struct value_slot {
    int type;
    int value_at;
    int previous_at;
    int width;
    bool text;
};

// The slots follow each other without gaps or overlap: type 53 takes 38 to 48 for the value and 49
// to 59 for the previous one, and type 7 goes on at 60. Widening one slot moves all later ones.
constexpr std::array<value_slot, 5> kCommonSlots{{
    {53, 38, 49, 11, true},
    {7, 60, 64, 4, false},
    {52, 68, 72, 4, false},
    {3, 76, 80, 4, false},
    {5, 84, 92, 8, false},
}};

// Same scheme as above for the remaining types, running from 38 to 119.
constexpr std::array<value_slot, 9> kOtherSlots{{
    {4, 38, 47, 9, true},
    {8, 56, 63, 7, true},
    {10, 70, 76, 6, true},
    {2, 82, 83, 1, false},
    {51, 84, 86, 2, false},
    {9, 88, 92, 4, false},
    {59, 96, 100, 4, false},
    {11, 104, 108, 4, false},
    {58, 112, 116, 4, false},
}};

// The value tables' key is 12 + 20 = 32 characters with its terminator at 32, so the data starts
// at 33.
constexpr int kTypeAt = 33;

// The type is moved first because it selects the slot. In either direction just the pair of fields
// of that type is moved; a type without a slot moves nothing but itself.
template <size_t N>
void move_typed(const std::array<value_slot, N>& slots, char* row, char* record, int direction) {
    audit_value_record* r = reinterpret_cast<audit_value_record*>(record);
    if (direction == 'I') {
        char type[5];
        unpack(type, row + kTypeAt, 4);
        audit_put_i32(r->type, std::atoi(type));
    } else {
        char type[6];
        // Stored as four right-aligned characters and a terminator: 53 becomes two blanks and
        // "53". These 5 bytes end at 37, just before the first slot at 38.
        std::snprintf(type, sizeof type, "%*d", 4, static_cast<int>(audit_get_i32(r->type)));
        std::memcpy(row + kTypeAt, type, 5);
    }
    const int type = audit_get_i32(r->type);
    for (const value_slot& s : slots) {
        if (s.type != type) continue;
        if (direction == 'I') {
            if (s.text) {
                text_in(r->value, row + s.value_at, s.width);
                text_in(r->previous, row + s.previous_at, s.width);
            } else {
                // Non-text values are copied as raw bytes; memcpy also copes with slots that are
                // not aligned, such as the 8-byte one at 84.
                std::memcpy(r->value, row + s.value_at, static_cast<size_t>(s.width));
                std::memcpy(r->previous, row + s.previous_at, static_cast<size_t>(s.width));
            }
        } else if (s.text) {
            text_out(row + s.value_at, r->value, s.width);
            text_out(row + s.previous_at, r->previous, s.width);
        } else {
            std::memcpy(row + s.value_at, r->value, static_cast<size_t>(s.width));
            std::memcpy(row + s.previous_at, r->previous, static_cast<size_t>(s.width));
        }
        return;
    }
}

// The two texts of a short or long text value table.
void move_texts(char* row, char* record, int direction, int width, char kind) {
    audit_value_record* r = reinterpret_cast<audit_value_record*>(record);
    const int value_at = kTypeAt;
    // The previous text follows the value directly: with width 33 they start at 33 and 66, with
    // width 81 at 33 and 114.
    const int previous_at = kTypeAt + width;
    if (direction == 'I') {
        text_in(r->value, row + value_at, width);
        text_in(r->previous, row + previous_at, width);
        // The stored row holds neither type nor kind, so both are supplied from the table being
        // read.
        audit_put_i32(r->type, 1);
        audit_put_i32(r->kind, kind);
    } else {
        text_out(row + value_at, r->value, width);
        text_out(row + previous_at, r->previous, width);
    }
}

// The text of a memory field of width bytes that may lack its terminator.
std::string field_string(const char* field, int width) {
    return std::string(field, strnlen(field, static_cast<size_t>(width)));
}

}  // namespace

// This and the next seven differ only in their layout. The entry is one less than the number in
// the name, so the order of kKeyLayouts must not change.
char* KeysCEAUK1(char* row, char* record, int direction, int index) {
    return audit_key(kKeyLayouts[0], row, record, direction, index);
}
char* KeysCEAUK2(char* row, char* record, int direction, int index) {
    return audit_key(kKeyLayouts[1], row, record, direction, index);
}
char* KeysCEAUK3(char* row, char* record, int direction, int index) {
    return audit_key(kKeyLayouts[2], row, record, direction, index);
}
char* KeysCEAUK4(char* row, char* record, int direction, int index) {
    return audit_key(kKeyLayouts[3], row, record, direction, index);
}
char* KeysCEAUK5(char* row, char* record, int direction, int index) {
    return audit_key(kKeyLayouts[4], row, record, direction, index);
}
char* KeysCEAUK6(char* row, char* record, int direction, int index) {
    return audit_key(kKeyLayouts[5], row, record, direction, index);
}
char* KeysCEAUK7(char* row, char* record, int direction, int index) {
    return audit_key(kKeyLayouts[6], row, record, direction, index);
}
char* KeysCEAUK8(char* row, char* record, int direction, int index) {
    return audit_key(kKeyLayouts[7], row, record, direction, index);
}

char* AudRefColNameKey(char* row, char* record, int direction, int index) {
    if (index < 0 || index > 1) aborterr("Invalid index in AudRefColNameKey");
    if (direction == 'I') {
        unpack(record, row, kReferenceWidth);
        // Offset 13 is the column field, right behind the reference, in both audit_value_record
        // and audit_notes_record. That shared beginning lets one function serve all five tables.
        unpack(record + 13, row + kReferenceWidth, kColumnWidth);
        return nullptr;
    }
    char* at = pack(row, record, kReferenceWidth);
    at = pack(at, record + 13, kColumnWidth);
    *at = '\0';
    // Indexes 0 and 1 both start at the beginning of the row.
    return row;
}

char* KeysCEAUVF(char* row, char* record, int direction, int index) {
    return AudRefColNameKey(row, record, direction, index);
}
char* KeysCEAUVM(char* row, char* record, int direction, int index) {
    return AudRefColNameKey(row, record, direction, index);
}
char* KeysCEAUVC(char* row, char* record, int direction, int index) {
    return AudRefColNameKey(row, record, direction, index);
}
char* KeysCEAUVO(char* row, char* record, int direction, int index) {
    return AudRefColNameKey(row, record, direction, index);
}
char* KeysCEAUNOT(char* row, char* record, int direction, int index) {
    return AudRefColNameKey(row, record, direction, index);
}

// The row holds several keys side by side, each with its own terminator: name, reserved and
// sequence from 0, table and date from 21, parent from 48 and file from 61. All are built on each
// call, and the index only chooses which start is answered.
char* KeysCEAH(char* row, char* record, int direction, int index) {
    if (index < 0 || index > 5) aborterr("Invalid index for KeysCEAH");
    archive_control_record* r = reinterpret_cast<archive_control_record*>(record);
    if (direction == 'I') {
        unpack(r->name, row, 8);
        unpack(r->reserved, row + 8, 6);
        unpack(r->sequence, row + 14, 6);
        unpack(r->table, row + 21, kTableWidth);
        char digits[7];
        unpack(digits, row + 41, 6);
        audit_put_i32(r->date, std::atoi(digits));
        text_in(r->parent, row + 48, 13);
        text_in(r->file, row + 61, 9);
        return nullptr;
    }
    char* at = pack(row, r->name, 8);
    at = pack(at, r->reserved, 6);
    at = pack(at, r->sequence, 6);
    *at = '\0';
    at = pack(row + 21, r->table, kTableWidth);
    char day[16];
    // Leading zeros keep text order equal to number order for day numbers up to six digits: 9876
    // is stored as "009876" and sorts before "012345".
    std::snprintf(day, sizeof day, "%0*ld", 6, static_cast<long>(audit_get_i32(r->date)));
    std::memcpy(at, day, 6);
    at[6] = '\0';
    // The parent is right-aligned in 12 characters, unlike the other fields: "ABC" is stored
    // behind nine blanks. Reading it back keeps those blanks.
    std::snprintf(row + 48, 13, "%*.*s", kReferenceWidth, kReferenceWidth, field_string(r->parent, 13).c_str());
    text_out(row + 61, r->file, 9);
    // Indexes 0 and 1 start at the sequence inside the first key, index 2 at the name; 3, 4 and 5
    // are the table with date, the parent and the file.
    static constexpr int kKeyAt[] = {14, 14, 0, 21, 48, 61};
    return row + kKeyAt[index];
}

// The key of this table takes bytes 0 to 119 and its terminator 120, so the seventh value starts
// at 121. It keeps at most 22 characters.
void MoveCEAUK7(char* row, char* record, int direction) {
    audit_key_record* r = reinterpret_cast<audit_key_record*>(record);
    if (direction == 'I')
        text_in(r->values[6], row + 121, 23);
    else
        text_out(row + 121, r->values[6], 23);
}

// Shares the seventh value with MoveCEAUK7 and adds the eighth right behind it, at 121 + 23 = 144.
void MoveCEAUK8(char* row, char* record, int direction) {
    MoveCEAUK7(row, record, direction);
    audit_key_record* r = reinterpret_cast<audit_key_record*>(record);
    if (direction == 'I')
        text_in(r->values[7], row + 144, 23);
    else
        text_out(row + 144, r->values[7], 23);
}

// The widths include a terminator for each text, so they hold 32 and 80 characters.
void MoveCEAUVF(char* row, char* record, int direction) { move_texts(row, record, direction, 33, 'F'); }
void MoveCEAUVM(char* row, char* record, int direction) { move_texts(row, record, direction, 81, 'M'); }
void MoveCEAUVC(char* row, char* record, int direction) { move_typed(kCommonSlots, row, record, direction); }
void MoveCEAUVO(char* row, char* record, int direction) { move_typed(kOtherSlots, row, record, direction); }

void audit_tables_register() {
    // The static initialiser runs once, however often the function is called, so no name is
    // registered twice from here.
    static const bool done = [] {
        static constexpr std::pair<std::string_view, fx_row_key_fn> kKeys[] = {
            {"KeysCEAUK1", KeysCEAUK1},   {"KeysCEAUK2", KeysCEAUK2}, {"KeysCEAUK3", KeysCEAUK3},
            {"KeysCEAUK4", KeysCEAUK4},   {"KeysCEAUK5", KeysCEAUK5}, {"KeysCEAUK6", KeysCEAUK6},
            {"KeysCEAUK7", KeysCEAUK7},   {"KeysCEAUK8", KeysCEAUK8}, {"KeysCEAUVF", KeysCEAUVF},
            {"KeysCEAUVM", KeysCEAUVM},   {"KeysCEAUVC", KeysCEAUVC}, {"KeysCEAUVO", KeysCEAUVO},
            {"KeysCEAUNOT", KeysCEAUNOT}, {"KeysCEAH", KeysCEAH},
        };
        static constexpr std::pair<std::string_view, fx_move_fn> kMoves[] = {
            {"MoveCEAUK7", MoveCEAUK7}, {"MoveCEAUK8", MoveCEAUK8}, {"MoveCEAUVF", MoveCEAUVF},
            {"MoveCEAUVM", MoveCEAUVM}, {"MoveCEAUVC", MoveCEAUVC}, {"MoveCEAUVO", MoveCEAUVO},
        };
        // Can run before main, through registered_at_start below, so the registering functions
        // must not depend on anything set up later.
        for (const auto& [name, fn] : kKeys) fx_register_row_key(name, fn);
        for (const auto& [name, fn] : kMoves) fx_register_move(name, fn);
        return true;
    }();
    (void)done;
}

namespace {
// The audit tables can be read by any unit from the program's start.
const bool registered_at_start = (audit_tables_register(), true);
}  // namespace

// Both names are padded or cut to 20 characters: "ophead" and "ALL" give "ophead", 14 blanks,
// "ALL" and 17 blanks. A second call changes the text an earlier pointer refers to.
const char* AuditControlKey(const char* table, const char* column) {
    static char key[41];
    std::snprintf(key, sizeof key, "%-*.*s%-*.*s", kTableWidth, kTableWidth, table, kColumnWidth, kColumnWidth,
                  column);
    return key;
}

namespace {
// Two buffers, so a table name and a column name can be held at the same time.
char extracted_table[21];
char extracted_column[21];

const char* extract(char* row, int file, int at, char* out, const char* routine) {
    if (file == 160) {
        // The name keeps its padding blanks; a caller comparing it with an unpadded name has to
        // trim it first.
        unpack(out, row + at, 20);
        return out;
    }
    FileNotDefined(routine, file, row);
    return out;
}
}  // namespace

const char* ExtractAuditTableName(char* row, int file) {
    return extract(row, file, 0, extracted_table, "ExtractAuditTableName");
}

const char* ExtractAuditColumnName(char* row, int file) {
    return extract(row, file, 20, extracted_column, "ExtractAuditColumnName");
}
