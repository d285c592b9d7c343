// The page object of a contract-billing tree: a hierarchy of rows shown
// as a paged table, one column per level, one line per path from the top
// level to a leaf, a node shown only on the line where its subtree starts.
// The builders fill it from the rows under the context; the menu moves a
// cursor over the shown nodes.
#pragma once

#include "common/contracts/billing/maint_context.h"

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
    char next_keys[RB_TREE_LEVELS][21];   // where the page after this one starts
    long line_dates[RB_TREE_LINES];       // effective date of the line's price category, 0 none
};

// Clears the tree and sets its form, levels, root, flags; 16 lines a page,
// page 1, cursor 0, no level fields or start keys, level files -1.
void RBInitExplosionTree(const char* form, explosion_tree* tree, int levels, int root_file, const char* root_key,
                         int enquiry, int show_actuals);
// Empties the 16 lines; the page number goes up after F6 and down after
// F7 (fnkey); with reset_menu the menu position goes back to 0. The
// more-to-come mark is always cleared.
void RBClearExplosionPage(explosion_tree* tree, int reset_menu);

// Declares a level: its form field, field type ("S10") and table. Level 0
// sets the lines per page from the rows of its field (at most 16); every
// further level must have as many rows. A form that breaks these rules,
// or one level too many, ends the program.
void AddSelRec(explosion_tree* tree, int level, const char* field, const char* type, int file);

// The builders: mode 'I' sets the tree up and shows page 1, 'R' shows the
// current page again, 'P' pages by fnkey (F6 next, F7 previous, F3 top),
// 'S' shows the page holding the node of the start keys with the cursor
// on it. The result is the number of lines used.
int RBExplodeContractCoverage(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode);
int RBExplodeCharges(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode);
int RBExplodeActivities(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode);
int RBExplodeChargePriceCats(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode);
int RBExplodePriceCats(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode);
int RBExplodeSections(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode);
int RBExplodeSystems(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode);
int RBExplodeComponents(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode);

// The menu over the shown nodes. The key is left in gotkey; unless it is
// F1, F3, F6 or F7 the cursor line, level and menu position name the
// chosen node. F12 (actual charges), F14 (notes) and, in enquiry, F4
// (the other right-hand columns) are dealt with here and the menu runs on.
void RBExplodeMenu(explosion_tree* tree);
// The actual charges enquiry of the node at line and level.
void RBExplodeActualCharges(explosion_tree* tree, int line, int level, const char* code);
// The right-hand columns of the sections tree: 'P' price categories, 'B'
// bill-to, 'T' the other one, anything else the current choice.
void RBSectionColumns(char mode, explosion_tree* tree);
// The bill-to of covered equipment, a live section or a user (each row
// may be null): the first that is set of the equipment's, the section's,
// the user's and the contract's default; else the user. result: 9 bytes.
void RBEffectiveBillTo(const rb_maint_context* context, const char* user_row, const char* section_row,
                       const char* equipment_row, char* result);
