// The look-ups of a product group field: all groups, the groups allowed in
// the field's letter, the lowest-level codes of the hierarchy, and, when
// the groups are cross-referenced (system key EPPGXREFS YES), the codes of
// group B or C that are allowed in the letter and linked to the code of
// the group before.
//
// A code field holds at most 10 characters and a NUL (11 bytes or more).
// The browses read stkpg.m and sthier.m in slot 1 (the hierarchy test of
// the rows in slot 3) and the cross-references of stkpgxref.m in the stock
// directory, opened by path for the browse or check and closed again.
// Truth values are 1 and 0.
#pragma once

// A menu of "all_product_groups" and "restricted_groups" (and
// "hierarchies" when the letter uses the hierarchy) runs the chosen
// browse. 1 when a code was chosen with F9 (copied into code), else 0.
int pg_browse(char letter, char* code);
// Every product group, from the code on ("all_product_groups").
int pg_browse_all(char* code);
// The product groups allowed in the letter ("restricted_groups").
int pg_browse_restricted(char* code, char letter);
// Row filter of the restricted browse: 1 when the row's code is allowed
// in the letter of the browse running.
int pg_browse_filter(const char* row);
// The lowest-level codes of the hierarchy, each once ("hierarchies").
int pg_hier_browse(char* code);
// Row filter of the hierarchy browse: 1 for a lowest-level code.
int pg_hier_browse_filter(const char* row);

// The cross-referenced browse of letter B (parent: the group A code) or C
// (parent: the group B code), titled "restricted_groups".
int pg_xref_browse(char letter, const char* parent, char* code);
// Row filter of that browse: pg_xref_allowed for the row's code.
int pg_xref_browse_filter(const char* row);
// 1 when the code is allowed in the letter (pg_group_allowed) and, for
// letter B or C, the pair of parent and code is on file; other letters
// need no pair. A letter outside A to F ends the program ("invalid_group").
int pg_xref_allowed(const char* code, char letter, const char* parent);
// 1 when stkpgxref.m holds the pair for letter B ("A", group A code,
// group B code) or C ("B", group B code, group C code); 0 for any other
// letter.
int pg_xref_linked(char letter, const char* parent, const char* code);
