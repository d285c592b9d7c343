// The project coding of purchase documents read project by project (the
// ponlext.m rows by project code), for the purchase order enquiry.
#pragma once

struct ponlext_row;

// Modes of ponl_project_rows_read.
constexpr char PROJECT_ROWS_FIRST = 'F';
constexpr char PROJECT_ROWS_NEXT = 'N';

// The first ('F') or next ('N') project coding row of documents of letter
// for the project in project (21 bytes, in and out). For letters other
// than 'O' the rows of that project whose coding key begins with the
// letter. For 'O' one row per purchase order: the first row of each order
// of the project ('F' with a blank project takes the first project found;
// with a project that has no orders the status is MISSING and project
// becomes the one found); after the last order of a project 'N' goes on to
// the orders of the next project. The row found goes to row and its
// project to project. The status (0 found, MISSING at the end of the
// project, ENDFILE at the end of the table), also in errcode.
int ponl_project_rows_read(char* project, char letter, char mode, ponlext_row* row);
