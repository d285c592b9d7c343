// The audit trail's tables as the programs hold their rows: the memory
// records of the audit control, event, key, value and notes tables and of
// the archive control table, and the row-key and move functions through
// which the extension engine turns the key, value, notes and archive
// records into their shorter stored rows and back.
//
// Row-key functions take (stored row, memory record, direction, key index):
// direction 'I' unpacks the key fields of the stored row into the memory
// record and answers null; any other direction builds the key at the start
// of the row buffer and answers the start of the requested key. A key index
// the table does not have ends the program. Move functions take (stored
// row, memory record, direction) and move the fields behind the key, 'I'
// towards the memory record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Whole-number fields of these records lie at offsets that are not
// aligned; they are read and written through these two.
inline int32_t audit_get_i32(const char* at) {
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
inline void audit_put_i32(char* at, int32_t v) { std::memcpy(at, &v, sizeof v); }

constexpr int AUDIT_CONTROL_FILE = 160;  // ceauctl.m
constexpr int AUDIT_EVENT_FILE = 164;    // ceaueve.m
constexpr int AUDIT_KEY_FILE_FIRST = 165;  // ceaukon.m ... ceaukei.m (165 to 172)
constexpr int AUDIT_VALUE_FEW = 173;     // ceauvf.m
constexpr int AUDIT_VALUE_MANY = 174;    // ceauvm.m
constexpr int AUDIT_VALUE_COMMON = 175;  // ceauvc.m
constexpr int AUDIT_VALUE_OTHER = 176;   // ceauvo.m
constexpr int AUDIT_NOTES_FILE = 177;    // ceaunot.m
constexpr int AUDIT_SPECIAL_FILE = 184;  // ceaucts.m
constexpr int ARCHIVE_CONTROL_FILE = 187;  // cearc.m

// One row of the audit control: the 65 stored bytes of ceauctl.m, then the
// mark of the current operation and the column's index in the table's
// description (-1 for "ALL"), both 32-bit.
struct audit_control_row {
    char table[20];
    char column[20];
    char terminator;
    char add[2];     // letter for add and special events
    char change[2];
    char erase[2];   // letter for delete
    char clear[2];
    char add_notes[4];  // notes types, blank for none
    char change_notes[4];
    char erase_notes[4];
    char clear_notes[4];
    char mark[4];
    char column_index[4];
};
static_assert(sizeof(audit_control_row) == 73);
static_assert(offsetof(audit_control_row, add) == 41 && offsetof(audit_control_row, add_notes) == 49 &&
              offsetof(audit_control_row, mark) == 65 && offsetof(audit_control_row, column_index) == 69);
constexpr int AUDIT_CONTROL_STORED = 65;

// A row of ceaueve.m.
struct audit_event_row {
    char reference[13];
    char action;
    char user[9];
    char program[33];
    char date[4];  // 32-bit day number
    char time[4];  // 32-bit seconds of the day
    char key_table;  // '1' to '8'
    char level;      // 'E', 'C' or 'R'
    char values[4];  // 'Y' when value rows went to 173, 174, 175, 176
    char notes;      // 'Y' when notes may have been typed
    char parent[13];
    char program_name[21];
    char event_code[11];
};
static_assert(sizeof(audit_event_row) == 116);
static_assert(offsetof(audit_event_row, date) == 56 && offsetof(audit_event_row, key_table) == 64 &&
              offsetof(audit_event_row, parent) == 71 && offsetof(audit_event_row, program_name) == 84 &&
              offsetof(audit_event_row, event_code) == 105);

// The memory record of the audit key tables: the audited table, up to 8
// key column values (at most 78 characters each), the shown form of date
// key columns (filled only for display) and the audit reference.
struct audit_key_record {
    char table[21];
    char values[8][79];
    char dates[8][9];
    char reference[13];
};
static_assert(sizeof(audit_key_record) == 738);
static_assert(offsetof(audit_key_record, values) == 21 && offsetof(audit_key_record, reference) == 725);

// The memory record of the value tables: the column, its dictionary type,
// its text kind ('F' short, 'M' long text, 0 otherwise), its value after
// the event and its value before a change, in their stored form.
struct audit_value_record {
    char reference[13];
    char column[21];
    char type[4];
    char kind[4];
    char value[81];
    char previous[81];
};
static_assert(sizeof(audit_value_record) == 204);
static_assert(offsetof(audit_value_record, type) == 34 && offsetof(audit_value_record, value) == 42 &&
              offsetof(audit_value_record, previous) == 123);

// The memory record of ceaunot.m.
struct audit_notes_record {
    char reference[13];
    char column[21];
    char type[4];
    char code[11];
    char line1[61];
    char line2[61];
};
static_assert(sizeof(audit_notes_record) == 171);
static_assert(offsetof(audit_notes_record, type) == 34 && offsetof(audit_notes_record, line1) == 49 &&
              offsetof(audit_notes_record, line2) == 110);

// The memory record of cearc.m.
struct archive_control_record {
    char name[9];
    char reserved[7];
    char sequence[7];  // right-aligned
    char table[21];
    char date[4];      // 32-bit day number
    char parent[13];
    char file[9];
    char archive_path[31];
    char archive_user[9];
    char archive_time[4];
    char completed[2];
    char rows_written[4];
    char rows_missed[4];
};
static_assert(sizeof(archive_control_record) == 124);
static_assert(offsetof(archive_control_record, table) == 23 && offsetof(archive_control_record, date) == 44 &&
              offsetof(archive_control_record, parent) == 48 && offsetof(archive_control_record, file) == 61 &&
              offsetof(archive_control_record, archive_path) == 70 &&
              offsetof(archive_control_record, rows_missed) == 120);

// Row-key functions of the audit key tables 165 to 172 (key indexes 0 and
// 1 the whole key, 2 its audit reference), of the value and notes tables
// 173 to 177 (0 and 1) and of cearc.m (0 to 5).
char* KeysCEAUK1(char* row, char* record, int direction, int index);
char* KeysCEAUK2(char* row, char* record, int direction, int index);
char* KeysCEAUK3(char* row, char* record, int direction, int index);
char* KeysCEAUK4(char* row, char* record, int direction, int index);
char* KeysCEAUK5(char* row, char* record, int direction, int index);
char* KeysCEAUK6(char* row, char* record, int direction, int index);
char* KeysCEAUK7(char* row, char* record, int direction, int index);
char* KeysCEAUK8(char* row, char* record, int direction, int index);
char* AudRefColNameKey(char* row, char* record, int direction, int index);
char* KeysCEAUVF(char* row, char* record, int direction, int index);
char* KeysCEAUVM(char* row, char* record, int direction, int index);
char* KeysCEAUVC(char* row, char* record, int direction, int index);
char* KeysCEAUVO(char* row, char* record, int direction, int index);
char* KeysCEAUNOT(char* row, char* record, int direction, int index);
char* KeysCEAH(char* row, char* record, int direction, int index);

// Move functions: the 7th (and 8th) key values of the two widest key
// tables, and the values of the four value tables.
void MoveCEAUK7(char* row, char* record, int direction);
void MoveCEAUK8(char* row, char* record, int direction);
void MoveCEAUVF(char* row, char* record, int direction);
void MoveCEAUVM(char* row, char* record, int direction);
void MoveCEAUVC(char* row, char* record, int direction);
void MoveCEAUVO(char* row, char* record, int direction);

// Makes the row-key and move functions above known to the extension
// engine under the names its data gives them (once; also done when the
// program starts).
void audit_tables_register();

// The 40-character key of a ceauctl.m row (one static text).
const char* AuditControlKey(const char* table, const char* column);
// The table name (first 20 characters) and the column name (20 from
// offset 20) of a control row of file 160, in static texts. Any other file
// number shows the routine's pop-up "File not defined", empties the row's
// first character and answers the static text as it was.
const char* ExtractAuditTableName(char* row, int file);
const char* ExtractAuditColumnName(char* row, int file);
