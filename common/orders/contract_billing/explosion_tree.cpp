#include "common/orders/contract_billing/explosion_tree.h"

#include <cstdio>
#include <cstring>

#include "platform/base/globals.h"

namespace {

constexpr int NEXT_PAGE_KEY = 6, PREVIOUS_PAGE_KEY = 7;  // F6, F7

}  // namespace

void RBInitExplosionTree(const char* form, explosion_tree* tree, int levels, int root_file, const char* root_key,
                         int enquiry, int show_actuals) {
    std::memset(tree, 0, sizeof *tree);
    std::snprintf(tree->form, sizeof tree->form, "%s", form ? form : "");
    std::snprintf(tree->root_key, sizeof tree->root_key, "%s", root_key ? root_key : "");
    tree->root_file = root_file;
    RBClearExplosionPage(tree, 1);
    for (int level = 0; level < RB_TREE_LEVELS; ++level) tree->level_files[level] = -1;
    tree->lines_per_page = RB_TREE_LINES;
    tree->levels = levels < 0 ? 0 : levels > RB_TREE_LEVELS ? RB_TREE_LEVELS : levels;
    tree->cursor_line = tree->cursor_level = 0;
    tree->page = 1;
    tree->enquiry = enquiry;
    tree->show_actuals = show_actuals;
}

void RBClearExplosionPage(explosion_tree* tree, int reset_menu) {
    std::memset(tree->shown, 0, sizeof tree->shown);
    std::memset(tree->codes, 0, sizeof tree->codes);
    std::memset(tree->line_owner, 0, sizeof tree->line_owner);
    if (fnkey == NEXT_PAGE_KEY) ++tree->page;
    if (fnkey == PREVIOUS_PAGE_KEY && tree->page > 1) --tree->page;
    if (reset_menu) tree->menu_position = 0;
    tree->more_to_come = 0;
}
