// The requisition header (poreq.m, file 70, 595-byte row with a 371-byte
// extension struct): its creation, the change test that stamps the amend
// date, the supplier and delivery address copied into it, the decimals of
// its currency, the approver of each status and the acting user of a run.
//
// A requisition number is always keyed "%-10.10s"; a new requisition is
// written at status '0'. The header is the lock of a requisition: every
// program that changes one reads its header with lock first.
#pragma once

struct poreq_row;
struct poreq_x;

constexpr int POREQ_FILE = 70;
constexpr int POREQ_NUMBER_LEN = 10;
constexpr int POREQ_USER_LEN = 8;

// What the requisition screens hand on to each other.
struct poreq_context {
    int new_requisition = 0;   // the number screen created it
    int description_only = 0;  // "description_only" answered 'Y' at level '0'
    int read_only = 0;         // enquiry: no F6, no new numbers
    char level = '0';          // activity level '0'..'5', 'E', 'P' or 'R'
    int amended = 0;           // the header was changed in this run
    int foreign_total_done = 0;
    double foreign_total = 0;  // the lines' foreign total, once done
};

// The status as one character ("%c"), in a static buffer.
const char* poreq_status_char(char status);
// The message text of "status_%c" for the status.
const char* poreq_status_text(char status);

// The acting user of the run: a non-empty user id is stored first, blank
// padded to 8 characters. The process-wide buffer.
const char* poreq_acting_user(const char* user);

// The user's name (20 characters) from pouser.m; blank for a blank id or a
// missing user. Static buffer.
const char* poreq_user_name(const char* user);

// The user who passed the status ('0' the requisitioner, '1' buyer, '2'
// manager, '3' budget holder, '4' final authoriser, '5' the committing
// user); 8 blanks for any other character. Static buffer.
const char* poreq_approver_of(const poreq_row& header, char status);

// Writes a new requisition number (cleared row and struct, status '0',
// today's create_date, the user as requisitioner, rate 1.0) through the
// open poreq.m handle and reads it back locked into header and ext. 1 when
// created and locked; 0 with "write_failed" (nothing written),
// "record_locked" or "record_gone".
int poreq_create(int handle, const char* number, const char* user, poreq_row& header, poreq_x& ext);

// 1 when the stored header differs from the given one in what the
// requisition's amend date follows (the comment aside), or cannot be read.
int poreq_header_changed(const poreq_row& header, const poreq_x& ext);

// Decimals of amounts in the currency within the PL company.
int poreq_currency_decimals(const char* pl_company, const char* currency);

// Copies the supplier (pl_company, supplier_code of the header) into the
// header. 0 when the company has no rate for the supplier's currency and
// either DA0659 is on or that currency is not blank (the header's currency
// is then blank at rate 1); otherwise 1, also for a supplier not on file,
// whose fields are blanked.
int poreq_supplier_fill(poreq_row& header, int refresh_price_list, poreq_x& ext);

// Non-zero when the delivery address code is blank or found; with DA0769
// the source ('G' general, 'C' customer, 'S' supplier, blank any) says
// where to look and is set to where it was found. 0 when not found.
int poreq_delivery_address(const char* code, char* source);
// Copies the delivery address of ext's code and source into ext.
void poreq_delivery_fill(poreq_row& header, poreq_x& ext);

// True when the location code has a row in polocs.m.
bool poreq_location_exists(const char* location);
