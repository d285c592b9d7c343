// The data dictionary of the runtime: table descriptions by logical name,
// and the four dictionary tables (tables, columns, keys, joins) in the
// directory named by the system key RWDICTDD.
//
// The dictionary rows are made from the table definitions in data/tables/
// when a company is created, and brought up to date when a company is
// opened after the definitions changed.
#pragma once
#include <string>
#include <vector>

// Column type codes of descriptions (the codes the dictionary helpers
// switch on).
enum db_coltype : int {
    DB_TEXT = 1,         // characters of the column width
    DB_YESNO = 2,        // one character 'Y' or 'N'
    DB_LONG = 3,         // 32-bit signed
    DB_DIGITS = 4,       // a number held as digits
    DB_DOUBLE = 5,       // 64-bit floating
    DB_MONEY = 6,        // 64-bit floating
    DB_DATE = 7,         // 32-bit day number
    DB_DATEDIGITS = 8,   // day number in digits
    DB_TIME = 9,         // 32-bit seconds of the day
    DB_TIMEDIGITS = 10,  // time as digits
    DB_SECONDS = 11,     // duration in seconds, 32-bit
    DB_NUMBER = 12,      // 64-bit floating
    DB_YESNO2 = 50,      // one character 'Y' or 'N'
    DB_SHORT = 51,       // 16-bit signed
    DB_INT = 52,         // 32-bit signed
    DB_DATETEXT = 53,    // a date text
    DB_MINUTES = 58,     // duration in minutes, 32-bit
    DB_TIMEMIN = 59,     // time in minutes, 32-bit
    DB_NUMBER2 = 60,     // 64-bit floating
};

// True for the types whose values are characters (keys compare them as
// texts; filters compare them as texts).
bool db_type_is_text(int type);

struct db_column {
    std::string name;      // at most 20 characters
    int type = DB_TEXT;    // db_coltype
    int position = 0;      // byte offset in the row
    int width = 0;         // bytes
    bool terminated = true;  // a text ends with a NUL inside its width
    int decimals = 0;      // decimals of numeric columns
};

struct db_keypart {
    std::string column;  // the column the part starts at
    int position = 0;    // byte offset in the row
    int length = 0;      // bytes of the key taken from there
    bool text = true;    // compared as text (NUL ends it) or as raw bytes
    // A flag in place of the value: '1' when the number there (a double)
    // is above zero, else '0', blank-padded to length. A key led by it and
    // a part before it lists the rows that still hold something.
    bool above_zero = false;
};

struct db_key {
    std::string name;
    int number = 0;          // 1 to 8
    int length = 0;          // sum of the parts' lengths
    bool primary = false;
    bool duplicates = false;
    std::vector<db_keypart> parts;  // 1 to 8
};

// A join of the dictionary: the rows of the related table that belong to
// a row of this one, column for column (at most 8 pairs, in order). type
// is the dictionary's two letters ("MO": many rows of this table to one
// of the related table).
struct db_join {
    std::string name;
    std::string type;
    std::string related;
    std::vector<std::string> columns;          // of this table
    std::vector<std::string> related_columns;  // of the related table, pair by pair
};

// A table description. kind 0 to 4 stand for the letters S, U, T, G, A.
struct db_description {
    std::string name;          // logical name, at most 20 characters
    std::string title;         // the second name text (the description)
    std::string file;          // file name with its dot ("stock.m")
    std::string directory;     // directory system key, "@master" or ""
    int kind = 0;
    int key_selection = 1;     // 1: primary key = first unique key
    int generic = 0;           // the flag handed to dbi_genopen
    int reclen = 0;
    // On the SQL back end: the length of the stored row when it is not the
    // record's (0), and how many of its first bytes are the record's.
    int sql_reclen = 0;
    int sql_common = 0;
    std::vector<db_column> columns;  // in row order
    std::vector<db_key> keys;        // key 1 first
    std::vector<db_join> joins;      // in the order of their names
};

// The description of the table with that logical name (trailing blanks
// ignored), read from the current company's dictionary; null when there is
// none (errcode MISSING) or the dictionary cannot be read (DBI_ERROR). flags
// is not interpreted. The caller releases it with db_undescribe.
db_description* db_describe(const char* name, int flags);
void db_undescribe(db_description* description);
// The column of that name (trailing blanks ignored), or null.
const db_column* db_findcol(const db_description* description, const char* column);

// File names of the dictionary tables, in the RWDICTDD directory.
extern const char dbtablename[];   // "dbtable.m", 209-byte rows
extern const char dbcolumnname[];  // "dbcolumn.m", 98-byte rows
extern const char dbkeyname[];     // "dbkey.m", 262-byte rows
extern const char dbjoinname[];    // "dbjoin.m", 417-byte rows

// Opens the dictionary tables of the current company: tables (key 1 the
// logical name, key 2 the file name without its dot), columns, keys, joins,
// and a second handle on tables. Each variable is kept as by copen. Returns
// the tables handle or a negative status.
int OpenDictionary(int* tables, int* columns, int* keys, int* joins, int* tables2);
// Closes the handles that OpenDictionary opened (those still open).
void CloseDictionary(int* tables, int* columns, int* keys, int* joins, int* tables2);
