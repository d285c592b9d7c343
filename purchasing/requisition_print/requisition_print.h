// The print of one requisition, header and lines, to the spool, and the
// small program that asks for requisition numbers and prints each.
#pragma once

#include "platform/screen/tmain.h"

struct poreq_row;
struct poreq_x;
struct poreqd_row;

// Prints the requisition: 1 when it went to the spool, 0 when it is not on
// file (nothing is printed), -1 when the spool could not be opened.
int poreq_print(const char* requisition);
// The header block on "print_form"; the page count goes up by one.
void poreq_print_header(const poreq_row& header, int spool, int* pages, int currency_decimals, const poreq_x& ext);
// One line on "print_form_2": 0 printed, -1 the page had no room for it.
int poreq_print_line(const poreqd_row& line, int spool, int currency_decimals);
// The trailer of the page; the final one carries the user's standard
// comment where he has one.
void poreq_print_trailer(int page, int spool, int final_trailer);

// The stand-alone program: requisition numbers typed one after the other,
// each printed (one not on file is said and nothing printed); F1 ends it.
int poreq_print_program(program_params params);
