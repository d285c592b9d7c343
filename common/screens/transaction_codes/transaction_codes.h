// Transaction codes of order headers and lines: the table bsexhib.m of a
// directory the caller names, a code per row, closed codes marked 'C'.
#pragma once

// -1 when the code is on file in the directory's table and not closed,
// else 0. A blank code gives 0 without opening the table; a table that
// cannot be opened gives 0 after the pop-up "tranco_file".
int tranco_check(const char* directory, const char* code);
// Browses the open codes of the directory's table from code (11 bytes);
// -1 when the clerk chose one with F9 (copied into code), else 0 (fnkey 1
// when the table cannot be opened, after "tranco_file"). title heads the
// browse.
int tranco_browse(const char* directory, char* code, const char* title);
