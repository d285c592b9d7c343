// Order sections: groups of lines of one sales order under a section code,
// each with its own descriptions, dates and a status that follows its
// lines (opsect.m, file 1169, one row per section of a base order); the
// section code picture with its automatic numbering, and the queries and
// walks over the sections that order and line entry, picking and the
// section browse make.
//
// Every routine asks using_da0277 first; when it is off it does nothing,
// leaves errcode as it found it and answers 0 (the picture services work
// whatever the switch). Section handles are those of opsect.m and
// original-order handles those of oporigx.m, opened by the caller. A
// section key is "%-10.10s%-10.10s" of the base order and the code.
#pragma once
#include <string>
#include <vector>

struct opsect_row;
struct opdet_row;

constexpr int OPSECT_FILE = 1169;
constexpr int SECT_CODE_SIZE = 11;  // a section code "%-10.10s" and its NUL

// The section key of the base of order and code (20 characters).
std::string sect_key(const char* order, const char* code);

// ---------------------------------------------------------------- record I/O

// Reads of the record I/O convention (operations 1-3 on key 1, 6-8 on
// keyno) into a 302-byte row; key holds OO_KEY_BUFFER bytes.
int sect_read(int op, int keyno, int handle, char* key, opsect_row* record);
// Operation 4 writes, 5 rewrites the row. -1 when errcode is 0 after it.
int sect_write(int op, int handle, opsect_row* record);
// Reads the row of the record's key with lock and erases it. -1 when
// erased.
int sect_delete(int handle, opsect_row* record);
// -1 when code is blank or a section (base of order, code) exists.
int sect_exists(int handle, const char* code, const char* order);
// Copies the code (11), description line 1 (61), status (2) and the three
// dates (9 each) of the section key's row; buffers unchanged when there
// is no row. -1 when found.
int sect_read_fields(int handle, const char* key, char* code, char* description, char* status, char* promise,
                     char* due, char* shipped);
// The rows of the sections of the base of order, in code order.
std::vector<opsect_row> sect_rows(int handle, const char* order);
// The code of the last section of the base of order ("%-10.10s" in code,
// 11 bytes); ten blanks when the order has none.
void sect_last_code(int handle, const char* order, char* code);

// ---------------------------------------------------------------- the picture

// -1 when code fits picture (markers: the letter-place and digit-place
// characters of OPSECCHAR); a blank code and a blank picture give 0.
int sect_code_match(const char* picture, const char* markers, const char* code);
// Steps one place of a code (c) by its picture character; true when the
// place wrapped and the carry goes on to the place before it (always for
// a literal place, which is never changed).
bool sect_code_step(char place, const char* markers, char& c);
// The next code after code (in place, code padded to the picture's length
// within its 11 bytes); a carry off the left end wraps (ZZ99 to AA00).
void sect_code_increment(const char* picture, const char* markers, char* code);
// The code of a new section of order (11 bytes): the last code stepped by
// the picture, or first (OPSECFIRST) when the order has no section. -1;
// 0 after "os_section_exists" when the code so made is taken (a wrap onto
// an existing section), code then as made.
int sect_next_code(int handle, const char* order, const char* picture, const char* markers, const char* first,
                   char* code);

// ---------------------------------------------------------------- sections and lines

// Makes the section of the key when missing: description "os_back_order_sect",
// promise and due date today. -1 when the section is there afterwards.
int sect_ensure(int handle, const char* section_key);
// The status of the section from its lines: 'A', or 'B' / 'D' as the last
// back-ordered or despatched line in key order; rewritten when the row
// exists. A missing line shows "oo_gone" and ends the walk.
void sect_status_refresh(int oo_handle, int sect_handle, const char* section_key, int flag);
// -1 when the section is complete (status 'A', or every line other than a
// comment allocated in full, which then sets 'A'); 0 after "os_gone" for a
// section without lines, or when a line is short.
int oo_section_check(int oo_handle, const char* section_key);
// Takes the section code out of the base order of line: its row is erased
// and its lines are left in no section, in one transaction. A line without
// a record ends the program after "oo_gone". -1 when done.
int sect_remove(int sect_handle, int oo_handle, const char* code, const char* order, const opdet_row& line);

// The section key of line_key (21 bytes) from its original-order record;
// -1 when its code is not blank, 0 when there is no record or no section.
int sect_key_of_line(int oo_handle, const char* line_key, char* section_key);
// The same by an original line key (base order and line number).
int sect_of_original_line(int oo_handle, const char* original_key, char* section_key);
// -1 when the line's record exists and its section differs from code;
// with copy set the recorded code goes into code (11 bytes).
int oo_section_differs(char* code, int oo_handle, const char* line_key, int copy);
// -1 when the first record of the section (base of order, code) belongs to
// a derived order; its line key then in line_key (15 bytes).
int sect_original_order(int oo_handle, const char* code, const char* order, char* line_key);
// The sections of the base order of the line's record (0 without one).
int sect_count_for_line(int oo_handle, int sect_handle, const char* line_key);
