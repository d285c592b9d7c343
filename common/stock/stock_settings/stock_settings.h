// The stock control settings: one block per process, loaded from the stock
// system keys before the first stock movement of a run (the movement
// itself travels as a stock_movement, see stock_movement.h); the check of
// the nominal accounts of the stock movement types; the stock lock test of
// STLOCK.
#pragma once
#include <string>

struct stock_settings {
    int qty_dp;               // STQTYDEC
    char st_dir[32];          // STFILESDD
    char bm_dir[32];          // BMFILESDD
    char op_dir[32];          // OPFILESDD
    int value_dp;             // STVALDEC
    char lifo_fifo;           // 'L', 'F', NUL without a stock queue
    char batch_info;          // 'Y' or 'N'
    char inspect;             // 'N', 'W' or 'F'
    char cost_type;           // 'S', 'C' or 'E'
    char weighted_average;    // 'Y' or 'N'
    int stock_period;         // STPERIOD
    char reject_cost;         // 'Y' or 'N'
    char bin_control;         // 'N', 'W' or 'F'
    char bin_create;          // 'C' or NUL
    char bin_format[12];      // STBINFMT, 10 characters
    char bin_chars[4];        // STBINCHAR, not terminated
    char serial_chars[2];     // STSNCHAR: letter, then digit position; not terminated
    int cost_update_mode;     // 0 none, 1 weighted average, 2 standard cost
    double alloc_value;       // the value of the last automatic allocation
    double alloc_value_2;     // from free stock at the layers' unit cost,
    double alloc_value_3;     // and at each of their three cost
    double alloc_value_4;     // components
    int run_mode;             // below 2 issues talk to the user, 2 or more log and give up
    int po_batch_select_off;  // 0 when POBATCHSEL is YES, else -1
};

// The process's block.
stock_settings& st_settings();

// The path of the stock table name: the block's stock directory, else the
// value of STFILESDD, blanks dropped and ending in a slash, then name.
// errcode is as the system-key read leaves it.
std::string st_table_path(const char* name);

// Loads the block from the stock system keys and copies each key's raw
// value into the caller's buffers (32 bytes each; null skips one; the
// bin-control buffer gets the first word of STBINCTRL only). Resets every
// work field. Tests the stock lock STLOCK (a clerk may end the program,
// go on, or clear the mark) and opens the issue memo and history tables of
// the installed modules once. An invalid key or combination of keys, or a
// memo or history table that cannot be opened, ends the program through
// the fatal end with "bad_system_key", "bad_system_key_0771",
// "bad_key_combo", "no_memo_file" or "no_hist_file". sysdir_handle is not
// used. The application context is as it was on return.
void st_settings_load(int sysdir_handle, char* qty_decimals, char* value_decimals, char* st_dir, char* bm_dir,
                      char* op_dir, char* lifo_fifo, char* batch_info, char* inspect, char* cost_type,
                      char* weighted_average, char* reject_cost, char* bin_control, char* bin_format,
                      char* bin_chars, char* serial_chars);

// The system key holding the nominal account of a stock movement type
// letter: " " for a blank and 'Z' (no account), null for a letter that is
// no movement type.
const char* st_nl_account_key(char letter);
// With NL_INSTAL "YES": checks the account of every movement type of
// STNLMOVTYP, then STNLBSACC when any type is named, and STNLWOIACC when a
// type from 'T' to 'Y' is named. An unknown type letter or an invalid
// account ends the program with "bad_system_key".
void st_nl_accounts_check();
// Checks the account held by system key name against the segment lengths
// (5 entries) of the nominal code structure: it must fill all segments
// exactly; otherwise the program ends with "bad_system_key" (key, value).
void st_nl_account_check(const char* name, const int* lengths);

