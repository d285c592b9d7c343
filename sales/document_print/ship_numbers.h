// Ship numbers and shipping history. A ship note is numbered once per
// order from a sequence kept per shipping department (system key
// "LASTSHNO" + department), and every print of a ship note leaves a row in
// stshist.m with the range of pre-numbered ship forms it used (system key
// "LASTSHFM" + department holds the last form used). Both keys and the
// history rows are written in the caller's transaction.
#pragma once

struct ophead_row;

// The highest ship number and ship form; the sequences wrap after it.
constexpr double SHIP_NUMBER_MAX = 9999999999.0;

// Gives the order the next ship number of the department: the key's value
// n (a value that is not a number, or below 0, counts as 0) moves to n + 1,
// or to 1 after 9999999999, and is written "%010.0f" into ship_number
// (at least 11 bytes) and the key. A key held by another user is waited
// for ("ship_key_locked" paces the tries of a clerk). A missing key shows
// "ship_key_missing"; a failed rewrite shows "ship_key_not_written" with
// its status; either leaves ship_number blank. -1 when numbered, else 0;
// errcode holds the status of the last table call.
int opdprint_ship_number(char* ship_number, const char* department);

// Writes the history row of this print of the order's current ship number:
// the first free sequence 1 to 999 gets the row with "N", and every
// earlier row of the number is set to "Y". With forms numbered (*next_form
// not -1) the note used forms *next_form to *next_form + pages - 1
// (wrapping after 9999999999 to 0): the last one is stored in "LASTSHFM" +
// department unless that would move the stored form backwards, and
// *next_form moves to the form after it. -1 when the row was written; 0
// when all 999 sequences are used or a write failed (a pop-up with the
// status; errcode holds it).
int opdprint_ship_history(const ophead_row* header, const char* department, double* next_form, int pages);
