// The small services of transport planning (projects DA0746 and DA0820):
// the 14-character key of an order or order line in the transport tables,
// the slot of each product type (weight, volume) in a transport detail row
// (optrnsd.m, 650 bytes), the weight and the volume of an order line taken
// from its stock record, the filling of a detail row, and the one-line
// error log of the planning runs on the system log.
#pragma once
#include <string>

struct opdet_row;
struct ophead_x;
struct stock_row;

constexpr int TPLAN_DETAIL_ROW = 650;     // optrnsd.m
constexpr int TPLAN_KEY_LENGTH = 14;      // order number 10, line number 4
constexpr int TPLAN_PRODUCT_TYPES = 25;   // name and quantity slots of a detail row
// Fields of a detail row.
constexpr int TPLAN_D_KEY = 0;            // plan key, 16
constexpr int TPLAN_D_LEVEL = 16;         // planning level, 2
constexpr int TPLAN_D_REFERENCE = 18;     // batch 8, load 8, drop 3
constexpr int TPLAN_D_STATUS = 38;        // 'A' active, 'D' kept after the line left planning
constexpr int TPLAN_D_ARRIVAL_DATE = 40;  // day number (int32)
constexpr int TPLAN_D_ARRIVAL_TIME = 44;  // 6
constexpr int TPLAN_D_TYPE_NAMES = 50;    // 25 names of 16
constexpr int TPLAN_D_QUANTITIES = 450;   // 25 doubles

// The plan key "%-10.10s%4.4s" of an order number and the 4-character line
// part (positions 11 to 14 of the line's key; "" or null for the key of a
// whole order, which ends in four blanks). The caller owns the text, so two
// keys in one expression stay apart.
std::string tplan_line_key(const char* order, const char* line_text);

// The quantity slot of product type name ("WEIGHT" or "VOLUME") in a detail
// row: 0 or 1, or -1 when the type is not configured or the name is neither.
// The first call reads OPTPLTYP01 and OPTPLTYP02 and keeps the slots for the
// rest of the run; a configuration naming one type twice ends the program
// with "OPTPLTYP_incorrect", a first key naming neither with
// "unknown_syskey_value".
int tplan_prodtype_index(const char* name);
// Forgets the kept slots, so that the next call reads the keys again (a
// run that changes company).
void tplan_prodtype_forget();

// The weight of the line from its stock record by STWEIGHT ('H' high, 'L'
// low, otherwise the mean of the two), and its volume by OPTPLVOLF ("MIN"
// the low weight figure, "MAX" the high one, otherwise length x width x
// height); each times the allocated quantity when use_allocated is -1, else
// the ordered quantity, rounded to a whole number when to_whole is set.
double tplan_line_weight(const stock_row& stock, const opdet_row& line, int to_whole, int use_allocated);
double tplan_line_volume(const stock_row& stock, const opdet_row& line, int to_whole, int use_allocated);

// Puts the weight and the volume of the line into their quantity slots of
// the detail row. -1 when done; 0 when the line's stock record is missing
// (after "missing_stock_item" on the system log; the row is unchanged).
int tplan_weight_vol(const opdet_row& line, char* detail, int to_whole, int use_allocated);

// Fills the plan key (the order alone at planning level '0', the order and
// the line's number at level '1'), the planning level, the transport
// reference (19 characters, null or "" for blank), the row status and the
// product-type names of the detail row; the quantities are left as they are.
// line may be null for a whole order.
void tplan_details_fill(const char* row_status, const char* order, const ophead_x& header_x, const opdet_row* line,
                        const char* transport_ref, char* detail);

// Prints one error line (at most 40 characters of text, the date, time and
// user) on the system log, which it opens and closes again.
void tplan_log_error(const char* text);
