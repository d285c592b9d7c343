// The change log of the payroll tables (pylog.m): an entry is a first line
// and any further lines, all under one head of the two codes, the
// reference, the date stamp and the entry's sequence within its day. The
// date stamp is the day number ("%06d"), or yymmdd in a log whose first
// row was stamped that way (a log of the 1990s keeps its form).
#pragma once

// Opens the log; while another program holds the table "log_locked" is
// shown and the open tried again. False when it cannot be opened.
bool py_log_open();
// Starts an entry with its first line: the sequence is that of the day's
// last entry plus one, 000000 for the day's first. A day whose sequences
// are all used gives "numbers_exhausted" and writes nothing. The status
// of the write (negative when nothing was written).
int py_log_begin(const char* code1, const char* code2, const char* reference, const char* text);
// A further line of the entry. The status of the write.
int py_log_line(const char* text);
void py_log_close();
// The head of the current entry (40 characters), for the tests and the
// programs that show it.
const char* py_log_head();

// The line builders (each line through py_log_line).
void py_log_new_texts(const char* label, const char* values, int count, int width);
void py_log_new_amount(const char* label, double value, int decimals);
void py_log_new_amounts(const char* label, const double* values, int decimals, int count);
void py_log_change_texts(const char* label, const char* old_values, const char* new_values, int count, int width);
void py_log_change_amount(const char* label, double old_value, double new_value, int decimals);
void py_log_change_amounts(const char* label, const double* old_values, const double* new_values, int decimals,
                           int count);
// A range: "log_range" with the label's text, from and to; the whole range
// ("log_range_all") when from is blank and to is blank or all '~'.
void py_log_range(const char* label_key, const char* from, const char* to);
void py_log_group(const char* label_key, const char* group);
