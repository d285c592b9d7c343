// Stock status codes and held stock: per stock item, the quantity that
// stands under each status code (narrative type "062") and each held
// reason ("063") in ststcode.m; the move of quantities between codes when
// a queue layer's codes or quantity change, with an audit row for every
// change of status code (ststataud.m) and of held state (stheldaud.m); the
// held quantity of a stock item; the browse of the quantities; and the
// status and held columns of queue-layer browses.
//
// Quantities are rounded to the stock quantity decimals (STQTYDEC).
#pragma once
#include <cstddef>

constexpr const char* STATUS_CODE_TYPE = "062";
constexpr const char* HELD_REASON_TYPE = "063";

// The handle of the table, opened by path in the stock files directory on
// first use (mode 0 read, 1 write) and kept until the runtime closes it;
// -1 after the pop-up "stcode_file_failure", "saud_file_failure" or
// "haud_file_failure".
int ststcode_open(int mode);
int ststataud_open(int mode);
int stheldaud_open(int mode);

// The quantity held (code type "063") of the stock key (22 characters),
// summed over its rows (on the SQL back end by one sum whose values are
// quoted), rounded. ststcode.m is closed afterwards. 0 when the table
// cannot be opened.
double stock_status_qty(const char* stock_key);

// A change of a queue layer's codes or quantity. The texts are the
// caller's; the "before" values are copies.
struct stock_status_change {
    const char* stock_key;    // 22 characters
    const char* held_now;     // "y" or "n"
    double quantity_now;      // negative for an issue
    const char* reference;    // the layer's key
    const char* lot_number;
    const char* status_now;
    const char* reason_now;
    char held_before[2];
    char status_before[11];
    char reason_before[11];
    double quantity_before;
    int new_record;      // the layer had no codes before
    int add_when_equal;  // add the quantity now even when it equals the one before
};

// Moves the quantities of a change between the code rows and writes its
// audit rows, all in one transaction (joining the caller's). A code row is
// read with lock before it is changed (another process holding it is
// waited for a second at a time; a run without a user gives up after about
// a minute) and created when missing; a held row goes when its total falls
// to 0 or below, a status row when its total is 0 (a negative total stays).
// 0 when done; otherwise the failing status (also in errcode), after a
// pop-up (or, without a user, a run-log line) "stock_status_failed", and
// the transaction aborted.
int stock_status_update(const stock_status_change& change);

// Writes the audit row of a change: the held audit row (held set: held
// flag and reason now) or the status audit row (status code now), keyed by
// the change's reference, today and the time, with its lot and the user.
// The audit table must have been opened for writing (stheldaud_open,
// ststataud_open). 0 when written, else the failing status.
int stock_status_audit_write(const stock_status_change& change, int held);

// Browses the quantities of the stock key under the status codes ("062")
// or the held reasons ("063"); a held row without reason shows "HELD".
// The status of closing ststcode.m.
int stock_status_browse(const char* stock_key, const char* code_type);

// What the column formatters found for the last queue layer they read.
struct stock_status_display {
    char status_code[11];
    char status_desc[31];
    char held_flag;  // 'y' or 'n'
    char held_reason[11];
    char held_desc[31];
};
const stock_status_display& stock_status_shown();

// Browse column formatters over the attribute row of the queue layer whose
// key begins the browsed row (a missing row counts as not held). The held
// flag column gives 'y' or 'n'; the status code column the status code;
// the held reason column the held reason, or "HELD" for a layer held
// without one. Each fills the display block: status code and its "062"
// description, held flag, and, when held, the reason ("HELD" when blank)
// with its "063" description. 0.
int queue_held_flag_column(char* text, size_t size, const char* queue_key);
int queue_status_code_column(char* text, size_t size, const char* queue_key);
int queue_held_reason_column(char* text, size_t size, const char* queue_key);

// The time of day as text into text (9 bytes): "HH:MM:SS" with seconds
// set, else "HH:MM".
void time_text_now(char* text, int with_seconds);
