// The location rows' own mechanics shared by the location services and the
// order entry's side records: the wait for a held row, the erase of one
// row, the first row of an order and a row made from an order line.
#pragma once
#include <functional>
#include <string>

#include "records/access/waiting_read.h"

struct polocros_row;
struct podet_row;

// Reads through read (a locked read answering its status) until the row is
// free: with a clerk present each try is paced by the pop-up
// "file_row_locked" naming the table and key_text; without one a try a
// second, given up (LOCKED, a run-log line) after the waiting read's bound.
// The status of the last try, also in errcode.
int poloc_wait_popup(const char* key_text, const std::function<int()>& read);

// The wait of the purchase order side records for a row another user
// holds: a try a second; given up after the waiting read's bound with the
// run-log line "file_row_locked" naming table and key.
row_lock_policy po_logged_wait(const std::string& table, const std::string& key);

// Reads the location row of key 1 (the 15 characters at key) with its lock
// through the rows' slot (waiting as poloc_wait_popup) and erases it. 1
// when erased, 0 when it was not there, -1 when the read or erase failed
// (errcode).
int poloc_erase_row(const char* key);

// The first location row of the order (by key 2) into row. True when there
// is one.
bool poloc_first_of_order(const char* order_no, polocros_row& row);

// Fills row as the 'P' row of the order line for location: key 1 'P' and
// the line key, key 2 the line key and location, ordered quantity the
// line's quantity in its own unit and ordered value that times its cost
// per unit in the order's currency; the received and invoiced amounts are
// left as row holds them.
void poloc_row_of_line(polocros_row& row, const podet_row& line, const char* location);
