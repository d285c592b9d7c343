// The page object of a contract-billing tree: a hierarchy of rows shown
// as a paged table, one column per level, one line per path from the top
// level to a leaf. The builders of the trees fill it; here it is set up
// and its page cleared.
#pragma once

constexpr int RB_TREE_LINES = 16;
constexpr int RB_TREE_LEVELS = 6;

struct explosion_tree {
    int shown[RB_TREE_LINES][RB_TREE_LEVELS];       // the node starts on that line
    char codes[RB_TREE_LINES][RB_TREE_LEVELS][21];  // code of each level on each line
    char form[21];
    char field_names[RB_TREE_LEVELS][21];
    char field_types[RB_TREE_LEVELS][10];
    int lines_per_page;
    int levels;
    int cursor_line, cursor_level;
    int page;
    int menu_position;
    char start_keys[RB_TREE_LEVELS][21];  // blank: from the first row
    char line_owner[RB_TREE_LINES][16];   // coverage contract of each line's node
    int root_file;
    char root_key[100];
    int level_files[RB_TREE_LEVELS];      // -1 none
    int more_to_come;
    int enquiry, show_actuals;
};

// Clears the tree and sets its form, levels, root, flags; 16 lines a page,
// page 1, cursor 0, no level fields or start keys, level files -1.
void RBInitExplosionTree(const char* form, explosion_tree* tree, int levels, int root_file, const char* root_key,
                         int enquiry, int show_actuals);
// Empties the 16 lines; the page number goes up after F6 and down after
// F7 (fnkey); with reset_menu the menu position goes back to 0. The
// more-to-come mark is always cleared.
void RBClearExplosionPage(explosion_tree* tree, int reset_menu);
