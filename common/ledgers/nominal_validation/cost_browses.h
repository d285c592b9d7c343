// The cost-centre browse of nominal screens, and the exit state that the
// form loops of other screens pass along.
#pragma once

// Browses the cost centres (nlcost.m rows of 244 bytes) of the open
// handle; row holds the starting code and receives the chosen row. mode
// 'H' shows the first-level cost centres (with a prefix: all but the
// prefix), 'D' only complete ones, any other every code; with a prefix
// (not 'H') only the codes whose first segment is the prefix. create_filter
// 'C' means mode 'D' and only cost centres that allow creation. The key
// that ended the browse (9 chosen).
int nl_cost_browse(int handle, void* row, int select_length, int code_width, char mode, const char* create_filter,
                   const char* prefix);

// The exit state of a form loop: 0 go on, 1 abandon, 2 accept.
void form_exit_set(int value);
int form_exit_get();
