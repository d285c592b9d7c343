// A test double of the record layer: the disk calls that change a table
// (write, rewrite, erase) can be made to fail as a full disk or a lost
// connection would, so that a test can show an action leaving nothing half
// done. Programs never arm it.
#pragma once

#include <string_view>

// From now on the nth change (1: the next one) of the file fails with
// status (negative); later changes go through. nth 0 disarms the file.
void FileFailChange(int file, int nth, int status);
// Disarms every file and table.
void FileFailChangesClear();
// The status the coming change of the file is to fail with, or 0; counts
// the change.
int FileChangeFault(int file);

// The same for a table that has no file number and is opened by path
// (AOpen), named by its file name ("stkpsx.m"): the nth change through any
// handle of it opened after this call fails with status.
void TableFailChange(std::string_view table, int nth, int status);
// AOpen's note of a handle opened by path whose table has no file number
// (the file name as in TableFailChange); kept only while that table is
// armed, and forgotten when the handle closes.
void HandleTableOpened(int handle, std::string_view table);
// The status the coming change through a handle without a file number is
// to fail with, or 0; counts the change.
int HandleChangeFault(int handle);
