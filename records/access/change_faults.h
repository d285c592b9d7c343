// A test double of the record layer: the disk calls that change a table
// (write, rewrite, erase) can be made to fail as a full disk or a lost
// connection would, so that a test can show an action leaving nothing half
// done. Programs never arm it.
#pragma once

// From now on the nth change (1: the next one) of the file fails with
// status (negative); later changes go through. nth 0 disarms the file.
void FileFailChange(int file, int nth, int status);
// Disarms every file.
void FileFailChangesClear();
// The status the coming change of the file is to fail with, or 0; counts
// the change.
int FileChangeFault(int file);
