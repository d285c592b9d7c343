// Small services of the purchasing programs: the purchase-order user and
// his rights on requisition states, the department mode, the current user
// id as a key, line-type and option tests and a code with its default.
#pragma once

constexpr int POUSER_ROW = 167;
constexpr int POUSER_EXT = 214;

// 1 for ' ', 'N', 'T' and 'V', else 0.
int show_detail_valid(char c);

// Reads the purchase-order user of key (pouser.m, file 26, slot 1) into
// row (167 bytes, cleared first; null only tests) and, with
// pouser_read_ext, its extension struct (214 bytes, cleared first). 1 when
// found; errcode: the read status.
int pouser_read(const char* key, void* row);
int pouser_read_ext(const char* key, void* row, void* extension);

// 1 when the user may give a requisition status: '0', '1', '3', '4' and
// '5' by the user's flag for it ('Y' or 'y'), '2' when his authorisation
// limit is above 0, 'E', 'P' and 'R' always; a missing user and any other
// status: 0.
int pouser_status_allowed(const char* key, char status);

// The analysis code (0 to 2) that carries the user's department, from
// PODEPTCODE (1 to 3); -1 when the key is missing, blank or out of range.
// Asked once per process.
int po_dept_mode();

// The current user as exactly 8 characters, blank-padded or cut (a static
// buffer).
const char* user_id8();

// 1 for the description line types "d ", "dd", "dr" and "dx", else 0.
int is_desc_line_type(const char* type);

// "%-3.3s" of code when it is not blank, else of fallback (a static buffer).
const char* code3_or_default(const char* fallback, const char* code);
