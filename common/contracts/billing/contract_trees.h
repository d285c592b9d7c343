// The two trees of contract entry: the coverage tree of the main screen
// (coverage groups, charges, price categories, bands) and the sections
// tree (users, their groups and live sections, covered systems and
// components). Each action opens the screen that owns the row behind the
// chosen node and shows the tree again on the row that changed.
#pragma once

#include "common/contracts/billing/explosion_tree.h"

// The coverage tree loop; returns on F1, F2 (sections), F8 (header) or the
// stop flag, the key in gotkey.
void RBContractTreeLoop(const char* main_form, rb_maint_context* context, explosion_tree* tree);
// One menu and action on the coverage tree; the key in gotkey.
void RBContractTreeAction(const char* main_form, rb_maint_context* context, explosion_tree* tree);
// Shows the coverage tree again on the last stored key (saved_app: the
// application to restore around the rebuild, or null).
void RBRefreshContractTree(rb_maint_context* context, explosion_tree* tree, const char* saved_app);
// The sections screen; returns on F1 or F2 (gotkey) or the stop flag.
void RBContractSections(const char* main_form, rb_maint_context* context);
void RBSectionTreeAction(const char* main_form, rb_maint_context* context, explosion_tree* tree, int groups);
void RBRefreshSectionTree(rb_maint_context* context, explosion_tree* tree);
