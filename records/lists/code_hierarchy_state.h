// What the code hierarchy's changes and its dialogue share inside the unit.
#pragma once
#include <string>

#include "records/lists/code_hierarchy.h"

struct hier_state {
    int handle = -1;
    hier_leaf_fn leaf = nullptr;
    hier_member_fn member = nullptr;
    hier_deleted_fn deleted = nullptr;
    int level = 0;           // open member browses
    bool top_view = false;   // "top_hierarchies" instead of every top row
    bool view_changed = false;
    std::string node;        // the node whose members are browsed
    hier_row browsed{};      // the browses' record buffer
    char browse_key[128] = {};  // key buffer of the browses (key and NUL)
};

// The unit's state of the run.
hier_state& hier_unit();
// A code field without its trailing blanks.
std::string hier_code(const char* field);
// Writes the link row unless its key exists ("duplicate_record"); a failed
// write pops up "hier_write_failed". 1 written, else 0.
int hier_write_row(const hier_row& row);
// Asks for code (11 bytes) and description (21 bytes) on form "main"; F9
// with both filled gives true, F1 false.
bool hier_prompt_code(char* code, char* description);
