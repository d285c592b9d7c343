// The CSV file of a transport-plan batch for the outside planner: the
// name of the file, one header line with the 51 column names, a planning
// line for each order or line to be planned and a deletion line for each
// member removed; and what an export changes (the batch to '1', exported
// orders and lines to '1', the batch number in their transport records).
#pragma once
#include <cstdio>
#include <string>

struct tpexpb_row;
struct slcsttp_row;

constexpr int TPLAN_EXPORT_COLUMNS = 51;
constexpr int TPLAN_EXPORT_VALUE_MAX = 40;
constexpr int TPLAN_EXPORT_NAME_MAX = 44;

// The values of one line of the file; each is given (set) once before the
// line is written.
struct tplan_export_line {
    std::string values[TPLAN_EXPORT_COLUMNS];
    bool given[TPLAN_EXPORT_COLUMNS] = {};
};

// The name of column n (0 to 50), "" outside.
const char* tplan_export_column_name(int n);

// The full file name of path and name: a path ending in "/" followed by
// the name and ".csv", any other non-blank path by "/", the name and
// ".csv", a blank path the name alone and ".csv". false when the name
// would be longer than TPLAN_EXPORT_NAME_MAX characters (out then "").
bool tplan_export_file_name(const std::string& path, const std::string& name, std::string& out);

// Stores value n (0 to 50), cut to 40 characters, with every comma
// replaced by the first character of OPTPLCOMMA (a blank when the key is
// blank), and marks it given. 0 for an n outside, else 1.
int tplan_export_set_col(tplan_export_line& line, int n, const std::string& value);
// Writes the line when all 51 values are given, then clears them. 1 when
// written; 0 when a value is missing (nothing written) or the write failed
// (errno then set).
int tplan_export_write_line(tplan_export_line& line, FILE* file);
// Writes a deletion line for the order reference. 1 when written.
int tplan_export_delete_line(FILE* file, const std::string& order_reference);

// The order reference of a detail key (14 characters): the first
// max_length characters of the order part followed by the line part
// without its leading blanks.
std::string tplan_export_order_ref(const std::string& key14, int max_length);

// The 7 closed-day characters (by the shared day of the week, 0 Sunday)
// with '3' on every day of a forbidden period of code that overlaps the
// window [plan_date, window_end], clipped to the window. A blank code
// changes nothing.
std::string tplan_closed_days(const std::string& code, const std::string& days, long plan_date, long window_end);

// "HHMM" of a time text read as HH:MM or HHMM; "" for a blank or invalid
// time.
std::string tplan_export_time(const std::string& time);

// Writes the whole file for the batch and closes it: in one transaction,
// so that a failed write or close leaves the batch, its orders and lines
// and their transport records as they were (pop-up "export_write_failed"
// with the file name, result 0). 1 when the file is complete; the batch
// is then in '1'. file_name names the file in messages.
int tplan_export_write(tpexpb_row& batch, FILE* file, const std::string& file_name);
