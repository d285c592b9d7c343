// Ship numbers and shipping history. A ship note is numbered once per
// order from a sequence kept per shipping department (system key
// "LASTSHNO" + department), and every print of a ship note leaves a row in
// stshist.m with the range of pre-numbered ship forms it used (system key
// "LASTSHFM" + department holds the last form used). Both keys and the
// history rows are written in the caller's transaction.
#pragma once
#include <cstdint>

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

// What a history row records of the document that travelled with the
// note: the ship number, the source reference ("OP" + order number, "ST"
// + transfer key), the client, the first delivery address line, shippers,
// delivery method and reason, packages, weight and the despatch date
// (a day number, 0 when none).
struct ship_history_entry {
    char ship_number[11] = {};
    char source[13] = {};
    char client[11] = {};
    char address1[33] = {};
    char shipper[3][11] = {};
    char delivery_method[11] = {};
    char delivery_reason[11] = {};
    int32_t total_packages = 0;
    double total_weight = 0;
    int32_t despatch_date = 0;
};

// Writes the history row of this print of entry's ship number:
// the first free sequence 1 to 999 gets the row with "N", and every
// earlier row of the number is set to "Y". With forms numbered (*next_form
// not -1) the note used forms *next_form to *next_form + pages - 1
// (wrapping after 9999999999 to 0): the last one is stored in "LASTSHFM" +
// department unless that would move the stored form backwards, and
// *next_form moves to the form after it. -1 when the row was written; 0
// when all 999 sequences are used or a write failed (a pop-up with the
// status; errcode holds it).
int opdprint_ship_history(const ship_history_entry& entry, const char* department, double* next_form, int pages);
// The same for a sales order's ship note: the entry taken from the order
// header (its ship number, "OP" + order number, customer, despatch date).
int opdprint_ship_history(const ophead_row* header, const char* department, double* next_form, int pages);
