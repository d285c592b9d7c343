// Where the three transaction codes of a purchase order header and its
// lines come from (system keys POTRANCOA, POTRANCOB, POTRANCOC), and small
// key builders of the project postings.
#pragma once

struct pohead_row;
struct podet_row;

// The setting letter of transaction code n (1-3): the first letter of its
// key when one of "SHDNIB", else 'S' (also for a missing key). Read once
// of the company open and kept until a company is opened.
char potranco_letter(int n);
// With a line: sets the line's three codes from the header or from the
// supplier row (plsupp.m, 919 bytes) as the settings say; without a line:
// sets the header's codes from the supplier where the settings say so.
// Codes not concerned are left as they are.
void potranco_code(pohead_row* header, podet_row* line, const void* supplier);

// Joins the nine one-character fields of a project mapping row (bytes 46,
// 48, ..., 62) into output (at least 10 bytes).
void char_fields_join(const void* row, char* output);
// Appends element 1-9 of a project row (its text, up to the field's NUL) to
// the key text in output, a buffer of size bytes. -1 when appended; 0 for
// any other element, and 0 with output unchanged when the text would not
// fit.
int pr_element_append(int element, const void* row, char* output, int size);
// Routes the messages that follow to the log and/or a pop-up and reports
// the project validation result at the warning level (pr_warn_level).
void pr_warn_route(int result, const char* level, int to_log, int as_popup);
