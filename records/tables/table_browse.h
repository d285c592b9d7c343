// A browse of the screen runtime over a table handle: the rows are read
// with ARead on one key, so an associated handle gets the record layer's
// reads. Columns, range, filter and title are declared with the Br...
// calls of platform/screen/browse.h before the call, as for any browse.
#pragma once

// Browses the table of handle in the order of key keyno from the first row
// whose key is not below key (key_length bytes; all NUL: from the first
// row). row (row_length bytes) receives each row read; after F9 it holds
// the chosen row and key its key, after F1 both are as they were. The key
// that ended the browse (also in fnkey and gotkey). errcode: the status of
// the last read.
int table_browse(int handle, int keyno, char* key, int key_length, void* row, int row_length, int columns);
