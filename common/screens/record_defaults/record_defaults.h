// New records preset from the initial values of a form's fields: each
// column of a table takes the initial value of the form field of the same
// name, so that an installation presets what its clerks enter.
#pragma once

struct db_description;

// Fills record (a row of the table with that logical name) from the
// initial values of form's fields, column by column from first_column
// (counted from 0 in the description's order). "?" in a text column gives
// today's date text, "=" the time. An empty initial value is written (as
// the column's empty value) only with all set, and never into a date
// column. Money, unit and other columns the conversion does not know are
// left alone. 1 when done; 0 after the pop-up "bad_dbtable_name" when the
// dictionary has no such table (record untouched). The form is opened
// (its status in errcode) and left open.
int dd_init_record(const char* table, const char* form, void* record, int first_column, int all);

// The widest column from first_column on, at least 10.
int dd_value_width(const db_description* description, int first_column);
