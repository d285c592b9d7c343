// The sections screen: the descriptions and dates of one order section,
// opened from a line of it, and the promise date that the section then
// gives to the lines in it.
//
// Every routine asks using_da0277 first; when it is off it does nothing,
// leaves errcode as it found it and answers 0.
#pragma once

struct opdet_row;

// Every line of the section (section_key, "%-10.10s%-10.10s") but line
// takes promise (a "DD/MM/YY" date) as its required ship date and is
// rewritten. A line that has vanished shows "oo_gone" and ends the walk
// (the lines before it keep their new date: the caller's transaction
// decides); its messages wait for the end of the caller's transaction. -1 when the walk ran to its end; 0 after "oo_gone", or after
// "os_line_write_failed" when a line could not be had or rewritten
// (errcode its status).
int sect_promise_to_lines(int oo_handle, const char* section_key, const char* promise, const opdet_row& line);

// The sections screen of section code on the base order of line_key, in
// application "op"/"sections": a section not yet on file is offered with
// the line's required ship date as its promise date. The clerk edits the
// four description lines and the promise, due and shipped dates; F1
// leaves without saving; F9 saves, but never without a promise date
// ("no_promise_date"). Saving writes or rewrites the section, gives line
// (the caller's copy, not rewritten here) and every other line of the
// section the promise date as their required ship date, all in one
// transaction: a failed write shows "os_write_failed" and leaves every row
// as it was. -1 when saved, 0 otherwise. The application context is as
// it was on return.
int sections_screen(int sect_handle, int oo_handle, const char* code, const char* line_key, opdet_row& line);

// The sections screen of a comment line being entered on order (no line
// on file yet): as sections_screen on the order's tables, for a line of
// the order without a number, warehouse or product.
int sect_comment_line_screen(const char* order, const char* section);
