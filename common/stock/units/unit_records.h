// Unit records: the row of a unit of measure with the decimals, edit
// format and field picture of its quantities, and the unit tables' handles
// shared by the whole run.
#pragma once

struct stunitd_row;

// Room for the edit format and picture of unit_record_read ("%-20.9f").
constexpr int UNIT_FORMAT_SIZE = 12;

// Reads the unit row of code into row (a leading '*' ignored): 1 when the
// unit exists or the code is blank, 0 when it is missing. A blank code
// leaves an empty row with the default decimals digit; a missing unit
// leaves its first 6 characters, the text of "unit_not_found" (30 and 10
// characters) and the override digit, else the default. The decimals are
// the override's when one is given, else the row's digit (the default
// where the row's is blank); they go to decimals_out and, as "%-20.Nf" and
// "N20.Nf", to edit_format and picture (UNIT_FORMAT_SIZE bytes each). Any
// output may be null. errcode: the status of the read.
int unit_record_read(const char* code, stunitd_row& row, const char* override_decimals, char* edit_format,
                     char* picture, int* decimals_out);

// Reads STFILESDD and STQTYDEC for the run and keeps the first character
// of STQTYDEC as the default decimals digit; errcode unchanged. Done by the
// first unit_record_read on its own.
void unit_settings_load();
// The default decimals digit as a number (0 when STQTYDEC is blank).
int unit_default_decimals();

// The handle of stunitd.m (file 20, slot 1) or of stunitc.m (file 21,
// slot 1), opened on first use and kept as the unit tables' shared
// handles; negative when the table cannot be opened.
int unit_desc_open();
int unit_conv_open();
// The shared handles as last opened (-1 before the first open).
int unit_desc_handle();
int unit_conv_handle();
// The programs call these before they finish; the tables stay open until
// the close-all, so they do nothing.
void unit_desc_close();
void unit_conv_close();
