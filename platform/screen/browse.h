// Browses, choice lists and menus of the screen runtime.
//
// A browse shows the rows of a table (or of any record source) a page at
// a time, one line per row, and lets the clerk move with the arrows,
// Page Up / Page Down (also F7 / F6), Home (also F3) and End, and choose a
// row with F9 or Enter; F1 leaves. Before each browse the program declares
// its columns and options with the Br... calls below; browse() runs it and
// forgets them, so that every browse starts from nothing.
//
// The browse reads every row into the caller's record buffer, so a column
// declared with the address of a field of that buffer shows the field of
// each row. When the browse ends with F9 (fnkey and gotkey 9) the chosen
// row is in the record buffer and its key in the key buffer; when it ends
// with a key of brfunc/brhold they hold the row under the cursor; when it
// ends with F1 both are as they were before the browse.
//
// None of these calls touches errcode, except that the table browse leaves
// the status of its last read there.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

// Column types of BrFormat.
constexpr int BR_TEXT = 'S';
constexpr int BR_NUMBER = 'N';

// Declares column (from 1, at most 21) with its title. Text columns
// ('S') show up to width characters of the text at field (up to its NUL);
// number columns ('N') show the number at field, right-aligned in width
// with decimals: a double when size is 8 or 0, a 32-bit integer for 4, a
// 16-bit integer for 2. -1 when the column number or type is wrong.
int BrFormat(int column, std::string_view title, int type, int width, int decimals, const void* field, int size = 0);
// The same for a field at offset in the record buffer.
int brformat(int column, std::string_view title, int type, int width, int offset, int decimals = 0, int size = 0);
// Makes a declared column computed: routine writes the column's text for
// the row into out (a buffer of size bytes, NUL included).
using br_column_fn = int (*)(char* out, size_t size, const char* row);
int brfmtfld(int column, br_column_fn routine);
// Row filter: a row for which routine answers 0 is not shown.
using br_filter_fn = int (*)(const char* row);
void BrSelrec(br_filter_fn routine, int flag = 0);
// Several choices: the clerk may mark up to count rows with the space bar
// (count 0 or less: one choice, the default). After F9 the keys of the
// marked rows are read with brselkey; without a mark the row under the
// cursor counts as marked.
void BrSelect(int mode, int count, int a = 0, int b = 0);
// Key of the n-th marked row of the last browse (from 0, in the order they
// were marked); "" past the last.
const char* brselkey(int n);
// Rows whose first length key characters equal those of the row before
// are not shown, so that each such key is shown once.
void BrNodupl(int length);
// Shows only rows whose key lies from from to to: the key's first
// strlen(from) characters are not below from and its first strlen(to)
// characters are not above to.
void brrange(const char* from, const char* to);
void BrTitle(std::string_view title);
// Adds a function key: routine runs with the row under the cursor in the
// record buffer (and its key in the key buffer); afterwards the browse
// shows its page again, unless the routine asked it to end (BrEnsue(1)).
using br_key_fn = int (*)();
void brfunc(int key, br_key_fn routine);
// A prompt line (1 or 2) shown under the browse instead of the usual one.
void brmsg(int line, std::string_view text);
// The routine that ends the browse with its key: brfunc(8, brhold).
int brhold();
// From a key routine: 1 ends the browse with the routine's key, -1 reads
// the page again (the default), 0 leaves the page as it is.
void BrEnsue(int how);
// From a key routine: shows the page from key on.
void WBrRepos(const char* key);
// From a key routine: gives column (from 1) of the browse that runs the
// routine the title title, and its prompt line (1 or 2) the text text;
// the page shows them when the browse goes on. A column that was not
// declared, or a line other than 1 and 2, is left as it is.
void BrRetitle(int column, std::string_view title);
void BrReprompt(int line, std::string_view text);
// The browse only shows its rows: F9 and Enter choose nothing (they ring
// the bell, as any key the browse does not offer), and the usual prompt
// line offers no choice.
void BrViewOnly();
// Rows may be wider than the browse line: Right moves the columns after
// the first fixed ones one column to the left, out of sight, while a
// column beyond the line's edge is left to bring in; Left brings one back.
// The fixed columns stay in place, so that the clerk still sees which row
// he is on.
void BrHbrowse(int fixed);
// The characters one browse line has on this terminal: the columns of a
// row and the blanks between them fit in it.
int browse_line_width();

// A record source for browse_records: read the row asked by mode into row
// and its key into key (key_length bytes); mode 1 the row with the key in
// key, or, when there is none, a failing status with the position left
// where that key would stand, so that 2 gives the first row after it and 3
// the last row before it; 2 next, 3 previous, 4 first, 5 last. Returns 0
// or a negative status (ENDFILE at either end).
using br_read_fn = int (*)(int mode, char* key, int key_length, void* row, int row_length, void* data);
// Runs a browse over a record source, starting at the first row whose key
// is not below key (the first row when key is all NUL). Returns the key
// that ended it (also in fnkey and gotkey).
int browse_records(int columns, br_read_fn read, void* data, char* key, int key_length, void* row, int row_length);

// Runs a browse over an open table: its rows in the order of key number
// index (dbi_read of platform/db/dbi.h, without locks), starting at the
// first row whose key is not below key. key_length is the length of the
// key buffer's text that the browse compares (ranges, BrNodupl) and hands
// back. Returns the key that ended it (also in fnkey and gotkey); errcode
// holds the status of the browse's last read.
int browse(int columns, int handle, char* key, int key_length, int index, void* row, int row_length);

// Lets the clerk choose one entry of a list of message keys (their texts
// are shown): 2 for the first entry, 3 for the second and so on; 0 when he
// leaves with F1. The key is left in gotkey.
int pcselbrw(std::initializer_list<std::string_view> entries);
// The same for a list made at run time.
int pcselbrw_list(const std::vector<std::string_view>& entries);

// A menu over the fields bound to the current form as numbers 1 to count:
// the arrows move a bar from field start; an allowed function key ends it
// (Enter counts as F9 when F9 is allowed). The key is returned and left in
// fnkey, the field in fieldnum.
int menu(int count, int start, int flag);
