// A typed view of the database runtime's data dictionary: tables and
// columns by their logical names, their kinds, types, positions and keys;
// checks and conversions of values a user types for a column; stored
// values as text; comparison of rows column by column; browses of the
// dictionary; and the rows of its tables dictionary.
//
// Descriptions come from db_describe and are released with db_undescribe;
// a check that hands one back leaves it to the caller. "Pop" means a
// pop-up message, shown only when the caller's pop flag is set; the
// results are the same either way. Yes/no results are 0 for no and -1 or 1
// for yes, as each function says. Nothing here touches errcode unless it
// says so.
#pragma once
#include <cstddef>

struct db_description;
struct db_column;
struct db_key;

// Rows of the dictionary tables as read here.
constexpr int DD_TABLE_ROW = 209;
constexpr int DD_COLUMN_ROW = 98;
constexpr int DD_KEY_ROW = 262;
// Which dictionary table dd_dict_open opens.
enum dd_dict_table : int { DD_TABLES = 1, DD_COLUMNS = 2, DD_KEYS = 3, DD_JOINS = 4 };

// ---------------------------------------------------------------- tables and columns

// The description of the logical table name; none ends the program with
// "db_describe_failed" naming the caller.
db_description* dd_describe(const char* name, const char* caller);
// Checks a table name: blank gives 0 (pop "table_blank"); unknown gives 0
// (pop "table_missing"); a kind not in kinds gives 0 (pop
// "invalid_table_type"). Otherwise the kind test's value (-1 or 1), and
// the description goes to *description (released when description is
// null). On failure *description is null.
int dd_table_check(const char* name, const char* kinds, int pop, db_description** description);
// dd_table_check for a non-blank name (the description released); a blank
// name gives blank_result, popping "table_blank" when that is 0.
int dd_table_name_check(const char* name, const char* kinds, int pop, int blank_result);
// Kinds 0 to 4 are the letters S, U, T, G, A. An empty (or null) set of
// letters allows every kind (-1); otherwise 1 when the kind's letter is in
// the set, 0 when not or when the kind has no letter.
int dd_table_kind_allowed(int kind, const char* letters);
// 1 when the description has a column of that name (trailing blanks
// ignored; the first in row order), with the column in *column and its
// index in the column list in *index (each optional); else 0.
int dd_column_find(const db_description* description, const char* name, const db_column** column, int* index);
// A column that must exist (else 0, pop "column_missing") and have a type
// the letter allows (else 0, pop "invalid_column_type"); otherwise the
// type test's value (-1 or 1). Outputs as dd_column_find.
int dd_column_check(const db_description* description, const char* name, char type_letter, int pop,
                    const db_column** column, int* index);
// Letter blank (or NUL): -1 for any type. 'A': 1 for types 1, 3, 5, 7, 53.
// 'E': 1 for those and 8, 9, 52. Else 0.
int dd_column_type_allowed(int type, char letter);
// A blank column gives blank_result (pop "column_blank" when it is 0);
// else dd_table_check and dd_column_check, with the description released.
int dd_table_column_check(const char* column, const char* table, char type_letter, const char* kinds, int pop,
                          int blank_result);
// -1 when the table passes dd_table_check and the key number text is 0 or
// more and not above the table's key count; else 0 (pop "keyno_missing"
// with the text and the table).
int dd_key_number_check(const char* key_number, const char* table, const char* kinds, int pop);
// The length of the longest column name (trailing blanks cut); the first
// of equally long names goes to name (21 bytes, optional). No columns: 0
// and "".
int dd_longest_column_name(const db_description* description, char* name);
// The table's title (the description's second name text) in a buffer
// overwritten by the next call; "" when the table cannot be described.
const char* dd_table_title(const char* name);
// 1 when the SQL back end hands out a statement, else 0 (always 0 while
// the tables are served by the runtime's own store).
int db_stmt_available();

// ---------------------------------------------------------------- column types

// Characters a value of the type takes on a form (the width at most 78 for
// the text-like types).
int dd_display_width(int type, int width);
// The form type letter of a column type: S, Y, N, M or D.
char dd_field_type_letter(int type);
// The decimals character of a form field of the type: '0' for whole
// numbers, decimals for the decimal types, else a blank.
char dd_field_decimals(int type, char decimals);

// ---------------------------------------------------------------- keys

// The primary key: with the description's key selection set, the first
// key that allows no duplicates; else the first key marked primary. None:
// with a caller name the program ends ("failed to find primary key in
// <caller>"); without, null.
const db_key* dd_unique_key(const db_description* description, const char* caller);
// The primary key's row position of its first column, its length and its
// number of parts (each output optional). A first part that names no
// column ends the program.
void PrimaryKeyProperties(const db_description* description, int* first_pos, int* key_len, int* part_count);
// 1 when one of the key's parts is the column, else 0.
int dd_key_has_column(const char* column, const db_key* key);
// Fills the 8 slots with "%-18.18s :" of the key's part names (empty past
// its parts) and shows them in the array "key_column_name" (S20), and "-"
// (range set, within the parts) or "" in "range_separator" (S1), binding
// each as the next field number from *counter. Returns *counter.
int dd_key_fields(char slots[8][21], int* counter, const db_key* key, int range);
// The same texts put into the arrays of form.
void dd_key_fields_put(const char* form, char slots[8][21], const db_key* key, int range);

// ---------------------------------------------------------------- values

// The text of the stored value of column (out: size bytes): texts (at most
// 200 characters), whole and decimal numbers, dates, times. -1, or 0 for a
// type it does not show (out untouched).
int dd_value_text(const db_column* column, char* out, size_t size, const void* value, int decimals);
// The date text of a day number into out (9 bytes): "DD/MM/YY" inside the
// two-digit window, "DDMMYYYY" outside it, so that datchk reads it back to
// the same day; "" for 0 or below.
void dd_date_text(char* out, long day);
// -1 when text is a valid value for the column; else 0 and the pop of the
// fault. For whole numbers errcode holds the number check's status.
int dd_value_check(const db_column* column, const char* text, int pop);
// Converts text between its displayed and its stored form by type
// (direction 'I' towards the stored form, any other letter towards the
// displayed one) into out (size bytes; out may be text). -1, or 0 after a
// pop-up of the fault.
int dd_value_convert(char* out, size_t size, const char* text, int type, char direction);
// The order of value a against value b of the column: negative, 0 or
// positive. Texts compare by text (case_sensitive 0 upper-cases both),
// numbers by value (decimals >= 0 rounds decimal numbers first), date texts
// by their day. Types it cannot order compare equal.
int dd_compare_values(const db_column* column, const void* a, const void* b, int decimals, int case_sensitive);
// 0 when the column is equal in both rows; a text column is compared up to
// its text's end.
int dd_compare_column(const db_column* column, const char* row_a, const char* row_b);
// index >= 0: dd_compare_column of that column. -1: 0 when the rows are
// equal, else the first column difference (0 when every column compares
// equal).
int dd_compare_rows(const db_description* description, int index, const char* row_a, const char* row_b);
// The text of a stored value of the type into out (out_len characters and
// a NUL): width is the column width (0: the whole text), decimals a text
// of digits (empty: the value's own). -1, or 0 for a type it does not know
// (out untouched).
int DbValToString(char* out, const void* value, int type, int width, const char* decimals, int out_len);
// The display text of a stored value into out (out_len characters and a
// NUL): a period-unit code's text with period_unit set, else DbValToString
// then dd_value_convert towards the displayed form. -1 or 1 on success, 0
// on failure (out then "unknown_value" when unknown is 1).
int DbValToExternal(char* out, const void* value, int type, int period_unit, int width, const char* decimals,
                    int out_len, int unknown);
// 1 when the column of the contract-billing table holds a period unit.
int dd_period_unit_column(const char* table, const char* column);

// ---------------------------------------------------------------- browses

// Each opens the dictionary, browses it, closes it, and returns 1 when the
// user chose a row with F9, else 0.

// Tables whose kind letter is in kinds (all when empty), from table (in:
// start, out: the chosen name, 21 bytes).
int dd_table_browse(char* table, const char* kinds);
// Columns of table, from column (in: start, out: chosen, 21 bytes).
int dd_column_browse(char* column, const char* table);
// Keys of table; a chosen key numbered 1 to 9 is written into key_number
// (3 bytes) as "%d", another number leaves it as it was.
int dd_key_browse(char* key_number, const char* table, const char* title);
int dd_key_browse_plain(char* key_number, const char* table);

// ---------------------------------------------------------------- dictionary tables

// Opens the dictionary table (DD_TABLES ...) in the directory of
// RWDICTDD with the open mode; the handle or a negative status (errcode).
int dd_dict_open(int which, int mode);
// Reads the definitions of the table file file_name ("name.ext"; searched
// without its first dot) from the tables dictionary by its key 2: the
// rows of kind S or A whose owner is owner (any owner when null). The
// number found (0 or 1), the row in row (209 bytes); a second one ends the
// program ("More than 1 table definition for <name>").
int dd_table_def_read(int tables_handle, const char* file_name, const char* owner, char* row);
