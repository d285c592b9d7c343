// The resource details of nominal journal lines (rljx.m): their removal
// with the line or the page they belong to.
#pragma once

// Erases the resource details of line line_number of the page of
// page_key (its page number at characters 12 to 14) of the journal; line
// number 0 erases those of every line of the page (lines 0 to 999), and
// none of the next page. 0, or for a single line the status of the erase
// when its row was found.
int rljx_remove_reference(const char* page_key, const char* journal, int line_number);
