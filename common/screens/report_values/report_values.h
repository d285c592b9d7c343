// Money and unit-quantity columns of the data dictionary, as the report
// language and the charge schemes read and write them.
//
// A money column (type 6) is an amount that belongs to a currency and an
// exchange-rate type; a unit-quantity column (type 12) a quantity that
// belongs to a unit of measure and shows a number of decimals. Where the
// currency, rate type or unit lie, and what stands in for them when they
// are missing, the column's description says. Codes handed out are
// interned (see money_cache.h): they compare by address.
//
// Bad reference data and impossible cases end the program (er_fatal) with
// the texts of data/messages/common_report_values.msg.
#pragma once
#include <cstddef>
#include <cstdint>

// Column types this unit adds to the dictionary's.
constexpr int RL_MONEY = 6;
constexpr int RL_UNIT = 12;

struct money_value {
    double amount = 0;
    const char* currency = nullptr;   // interned
    const char* rate_type = nullptr;  // interned
};

struct unit_value {
    double quantity = 0;
    int16_t decimals = -1;        // -1 when unknown
    const char* unit = nullptr;   // interned; null when the column is blank
};

// Where the row lies that holds a code: the owning table (table null), or
// a foreign table found through a key of the owning table whose columns
// fill a key of the foreign table.
struct rl_link {
    const char* table = nullptr;  // logical name of the foreign table
    int owner_key = 0;            // key number of the owning table
    int foreign_key = 0;          // key number of the foreign table
};

// What a money or unit column needs besides its own bytes. Column numbers
// count the columns of the table that holds them (its description's order,
// from 0); negative for none.
struct rl_money_unit {
    rl_link code_table;        // the table of the code column
    int code_column = -1;      // currency code or unit code
    int second_column = -1;    // money: rate type (owning table); units:
                               // decimals override (the code's table)
    // Money without a rate-type column: the default rate type of the
    // module and transaction type.
    const char* module = nullptr;
    const char* transaction_type = nullptr;  // fixed, or null
    rl_link transaction_table;               // the table of the column
    int transaction_column = -1;
};

// A column of a dictionary table as this unit reads it.
struct rl_column {
    const char* table = nullptr;   // the owning table's logical name
    int type = 0;                  // dictionary column type
    const rl_money_unit* money_unit = nullptr;  // money and unit columns
    int offset = 0;
    int length = 0;
    int default_decimals = -1;     // unit columns whose unit is unknown
};

// A value of any column type. Text types (1, and 61) are read into the
// caller's buffer that text points to (text_size bytes); yes/no and whole
// number types into integer (dates as day numbers); decimal types into
// number.
struct rl_value {
    char* text = nullptr;
    size_t text_size = 0;
    long integer = 0;
    double number = 0;
    money_value money;
    unit_value unit;
};

// Reads the column of row into value. Any other column type ends the
// program.
void col_read(const rl_column* column, const char* row, rl_value* value);
// Writes value into the column of row: a money column also writes its
// currency and rate type, a unit column its unit and decimals override,
// where those columns lie in the owning row (in a foreign table the
// program ends).
void col_write(const rl_column* column, char* row, const rl_value* value);
// Writes the plain value at destination (the column's bytes).
void _col_write(const rl_column* column, char* destination, const rl_value* value);
// The money value of a money column of row.
void moneycol_read(const rl_column* column, const char* row, money_value* value);
// The unit-quantity value of a unit column of row.
void unitcol_read(const rl_column* column, const char* row, unit_value* value);
