// Rows of a table on PostgreSQL: the fixed-width record becomes one SQL
// column per dictionary column, and back.
//
// A column is carried when its type has an SQL form and its name is free
// for the server: texts become char(width) (blank-padded, so that 'AB' and
// 'AB  ' are the same value, as they are the same key), 2- and 4-byte
// integers smallint and integer, the 8-byte floating types double precision,
// day numbers date (no date, 0, is NULL). Every other byte of the row (gaps,
// what follows a text's NUL, values that have no SQL form) is kept by
// keeping the whole record in the column vx_row, but only when the columns
// alone would not give the record back byte for byte. A column changed by
// plain SQL wins over the kept record: reading takes the kept record and
// writes over it every column whose value differs from what the record
// holds.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dictionary.h"

class pg_params;
class pg_result;

enum class pg_kind : char { text = 't', i2 = 's', i4 = 'i', f8 = 'f', date = 'd' };

struct pg_column {
    std::string name;  // lower case
    pg_kind kind = pg_kind::text;
    int position = 0;
    int width = 0;
    bool full = false;  // a text without NUL: padded with blanks, not NULs
};

// The carried columns of the definition d for rows of reclen bytes: all of
// them for rows of the record's length, those of the common part for the
// SQL row of sqlrow, none for any other length or without d.
std::vector<pg_column> pg_columns_of(const db_description* d, int reclen);
// The columns as kept in the store's catalogue, and back (false for a text
// that is damaged or does not fit rows of reclen bytes).
std::string pg_columns_text(const std::vector<pg_column>& columns);
bool pg_columns_parse(std::string_view text, int reclen, std::vector<pg_column>& columns);
// The column's SQL type ("char(12)", "integer", ...).
std::string pg_column_type(const pg_column& c);
// The server's type number of the column.
unsigned pg_column_oid(const pg_column& c);

// Adds the values of the row's columns to p, in column order, then the
// record for vx_row (null when the columns give the record back as it is).
// scratch is working space.
void pg_row_pack(const std::vector<pg_column>& columns, const unsigned char* row, int reclen, pg_params& p,
                 std::vector<unsigned char>& scratch);
// Makes the record of row i of r into out (reclen bytes): the kept record
// in field raw (or zeros), then the columns from field first on. False when
// a value has not the form of its column.
bool pg_row_unpack(const std::vector<pg_column>& columns, const pg_result& r, int i, int raw, int first,
                   unsigned char* out, int reclen);
