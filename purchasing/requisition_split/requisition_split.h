// The split of a requisition: the lines the clerk marked in line entry move
// to a new requisition that copies the old header (its approval dates
// cleared), numbered from 0001 with their nominal coding and extension
// columns; the old requisition keeps its other lines, renumbered from
// 0001. The whole split is one transaction: a failure keeps the old
// requisition whole and leaves no new one.
#pragma once

struct poreq_row;

constexpr int POREQ_SPLIT_KEY_LEN = 15;

// Splits the lines of keys (count keys of 15 bytes; blank ones are passed
// over) off the requisition of header. 1 done: header's split_requisition
// names the new requisition (the caller rewrites the header); 0 failed,
// nothing changed.
int poreq_split(poreq_row& header, const char (*keys)[POREQ_SPLIT_KEY_LEN], int count);

// Writes the new header, a copy of old with the approval dates cleared,
// under the next requisition number, and reads it back with lock into
// fresh. True when written and read back.
bool poreq_split_header(int handle, poreq_row& fresh, const poreq_row& old);

// Copies the lines of keys (sorted, blank ones passed over) with their
// extension columns and coding to the requisition number, numbered from
// 0001; *total receives the sum of their total_cost. True when every
// line was copied.
bool poreq_split_lines(int handle, const char (*keys)[POREQ_SPLIT_KEY_LEN], int count, const char* number,
                       double* total);
