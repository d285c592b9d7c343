/*
 * Runs the coverage tree and the sections tree as loops of menu, action and refresh. An action
 * reads the key from gotkey, copies the codes of the cursor line into the rb_maint_context and
 * opens the entry or delete routine for that column. Routines such as RBEnterUser leave the key of
 * the changed row in a key store, and the refresh rebuilds the tree at the stored key with the
 * highest stamp. gotkey carries the outcome back to the loops, where 0 means show the menu again.
 * The stop flag ends a loop, except after a failed group or system lock.
 */
#include "common/contracts/billing/contract_trees.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/contracts/billing/charge_enquiry.h"
#include "common/contracts/billing/charges.h"
#include "common/contracts/billing/contract_coverage.h"
#include "common/contracts/billing/contract_users.h"
#include "common/contracts/billing/covered_equipment.h"
#include "common/contracts/billing/form_helpers.h"
#include "common/contracts/billing/installed_components.h"
#include "common/contracts/billing/installed_systems.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/price_categories.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/row_fields.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"

namespace {

constexpr const char* kTreeForm = "explode_contract_cgs";
constexpr const char* kSectionsForm = "explode_sections";
// Values of lock_failure that cost the user one action only: the tree clears the stop flag and is
// shown again. With another value the stop flag stays set and the loops end.
constexpr int kGroupLockFailure = -2, kSystemLockFailure = -3;

// The columns run from the outermost level inwards, so level 0 of the cursor line is the group or
// the user. Trailing blanks are cut, so an empty text means that the line has no node in that
// column.
std::string code_at(const explosion_tree* t, int level) {
    return std::string(rtrim(t->codes[t->cursor_line][level]));
}
bool node_blank(const explosion_tree* t) { return code_at(t, t->cursor_level).empty(); }

void copy(char* target, size_t size, const std::string& text) { std::snprintf(target, size, "%s", text.c_str()); }

// Whether the contract owns a coverage group of that code (a private one).
bool group_owned(const rb_maint_context* c, const char* group) {
    // A shared group is filed under a blank contract. When K1 uses the shared group G1, the read
    // for K1 and G1 finds nothing and the answer is false, which makes the group read-only for K1.
    char key[RECORD_KEY_MAX + 1], row[RB_COVERAGE_GROUP_ROW + 1] = {};
    std::snprintf(key, sizeof key, "%s", RBKey15_10(c->contract, group));
    return FileRead(RB_COVERAGE_GROUP, 1, 'D', 1, key, 0, row, 0) != 0;
}

// Replaces the current application, so callers run saveapp before it and restapp once the screen
// is done.
void select_app(const rb_maint_context* c, const char* enquiry_app, const char* entry_app) {
    setapp("rb", c->enquiry ? enquiry_app : entry_app, 0);
}

}  // namespace

// Asks the four key stores for their last key and rebuilds the tree on the newest one. The depth
// of that key, 1 for a group to 4 for a band, says how many start keys are filled; the deeper ones
// stay blank. Without a stored key the tree is rebuilt with no start position.
void RBRefreshContractTree(rb_maint_context* c, explosion_tree* tree, const char* saved_app) {
    (void)saved_app;
    char cc[64] = {}, ch[64] = {}, pc[64] = {}, pb[64] = {};
    int cc_stamp = 0, ch_stamp = 0, pc_stamp = 0, pb_stamp = 0;
    const int cc_marker = RBCCKeyStore(cc, 'F', 0, &cc_stamp);
    const int ch_marker = RBCHKeyStore(ch, 'F', 0, &ch_stamp);
    const int pc_marker = RBPCKeyStore(pc, 'F', 0, &pc_stamp);
    const int pb_marker = RBPBKeyStore(pb, 'F', 0, &pb_stamp);
    const char* best = nullptr;
    int stamp = -1, depth = 0;
    auto consider = [&](int marker, const char* key, int s, int d) {
        if (marker == -1 || s <= stamp) return;
        best = key;
        stamp = s;
        depth = d;
    };
    // The deepest level is offered first, and a later one must have a strictly higher stamp to
    // replace it. With equal stamps the band therefore wins over its category, charge and group.
    consider(pb_marker, pb, pb_stamp, 4);
    consider(pc_marker, pc, pc_stamp, 3);
    consider(ch_marker, ch, ch_stamp, 2);
    consider(cc_marker, cc, cc_stamp, 1);
    useform(kTreeForm);
    if (!best) {
        RBExplodeContractCoverage(kTreeForm, c, tree, 'R');
        return;
    }
    const std::string key = best;
    // The length test comes first because substr throws when it starts beyond the end; a short key
    // just gives a blank part.
    auto part = [&](size_t from, size_t width) {
        return key.size() > from ? std::string(rtrim(key.substr(from, width))) : std::string();
    };
    for (auto& k : tree->start_keys) k[0] = '\0';
    copy(tree->start_keys[0], sizeof tree->start_keys[0], part(15, 10));
    if (depth >= 2) copy(tree->start_keys[1], sizeof tree->start_keys[1], part(25, 10));
    if (depth >= 3) {
        // The third column holds category and date in one text, with the date from position 10.
        // Category STD with date 9000 becomes STD, seven blanks, 9000. The padding is needed
        // because part() has cut the blanks, and RBContractTreeAction splits the column at the
        // same place.
        char category[21];
        std::snprintf(category, sizeof category, "%-10.10s%s", part(35, 10).c_str(), part(45, 6).c_str());
        copy(tree->start_keys[2], sizeof tree->start_keys[2], category);
    }
    if (depth >= 4) copy(tree->start_keys[3], sizeof tree->start_keys[3], part(51, 3));
    RBExplodeContractCoverage(kTreeForm, c, tree, 'S');
}

// Shows the menu until a key leads to an action, a return or a redisplay. F1, F2 and F8 go back in
// gotkey with the tree untouched. After an action the tree is refreshed and gotkey is 0, so that
// the caller carries on.
void RBContractTreeAction(const char* main_form, rb_maint_context* c, explosion_tree* tree) {
    (void)main_form;
    const bool enquiry = c->enquiry != 0;
    for (;;) {
        useform(kTreeForm);
        fkeys(fnkey_prompt({"f1_abandon", "f_sections", enquiry ? "" : "f_add", enquiry ? "" : "5", "f_header",
                            "f9_select", c->show_actuals ? "f_contract_actuals" : ""}));
        allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 0});
        RBExplodeMenu(tree);
        allowkey({0});
        const int key = gotkey;
        // F4 is left out here, because a new row may be added from a blank line.
        if ((key == 5 || key == 9) && node_blank(tree)) {
            bell();
            continue;
        }
        // The prompt hides F4 and F5 in enquiry, but allowkey still lets them through, so they are
        // refused here.
        if ((key == 4 || key == 5) && enquiry) {
            bell();
            continue;
        }
        if (key == 11) {
            if (c->show_actuals)
                RBChargeEnquiry(1, 0, nullptr, "", "C", "", c->contract, "", "", "", "", "", "");
            continue;
        }
        if (key == 1 || key == 2 || key == 8) return;
        if (key == 3 || key == 6 || key == 7) {
            RBExplodeContractCoverage(kTreeForm, c, tree, 'P');
            gotkey = key;
            return;
        }
        if (key != 4 && key != 5 && key != 9) continue;
        const int level = tree->cursor_level;
        copy(c->coverage_group, sizeof c->coverage_group, code_at(tree, 0));
        copy(c->charge, sizeof c->charge, code_at(tree, 1));
        // Splits the column that the refresh puts together: the first ten characters are the
        // category and the next six its date, 0 when the text ends before them.
        const std::string category = tree->codes[tree->cursor_line][2];
        copy(c->price_cat, sizeof c->price_cat, std::string(rtrim(category.substr(0, std::min<size_t>(10, category.size())))));
        c->price_cat_date = category.size() > 10 ? std::atol(category.substr(10, 6).c_str()) : 0;
        c->group_read_only = c->enquiry;
        // F4 in the group column is about to ask for a new group, so there is no owner to look up.
        // In the other cases the contract is taken as the owner until group_owned finds no private
        // row; a blank coverage_contract then stands for the shared group.
        if (level > 0 || key != 4) copy(c->coverage_contract, sizeof c->coverage_contract, c->contract);
        if (level > 0 || key != 4) {
            if (!group_owned(c, c->coverage_group)) {
                c->coverage_contract[0] = '\0';
                c->group_read_only = 1;
            }
        }
        if (level > 0 && !c->group_read_only) {
            // Changes below a private group need its lock. The break on failure comes before
            // saveapp, so no restapp is owed, and the stop test after the loop decides whether the
            // tree goes on.
            c->group_lock = {1, 1, -1};
            if (!RBContractMaintLock('L', c, RB_COVERAGE_GROUP)) break;
        }
        saveapp();
        select_app(c, "coverage_group_enq", "coverage_group_entry");
        if (level == 0) {
            if (key == 4) RBEnterContractCoverageKey(c);
            if (key == 5) RBDeleteContractCoverage("", c);
            if (key == 9) RBEnterContractCoverage("", c);
        } else if (level == 1) {
            if (key == 4) RBEnterChargeKey(c);
            if (key == 5) {
                if (c->group_read_only)
                    fpopmsg("cannot_delete_charge");
                else
                    RBDeleteCharge("delete_charge", c);
            }
            if (key == 9) RBEnterCharge("", c);
            // Adding goes on until F1; a group left without charges asks
            // for one at once.
            bool ask = (key == 4 && gotkey != 1) || RBCountCharges('N', c->coverage_contract, c->coverage_group) == 0;
            // The refresh comes before each question so that the charge just added is already in
            // the tree. F1 ends the questions even when the group still has no charge.
            while (ask && !c->stop && !c->group_read_only) {
                RBRefreshContractTree(c, tree, nullptr);
                RBEnterChargeKey(c);
                ask = gotkey != 1;
            }
        } else {
            if (key == 4) RBEnterPriceCategoryKey(c);
            if (key == 5) {
                if (c->group_read_only)
                    fpopmsg("cannot_delete_cat");
                else
                    RBDeletePriceCat("delete_price_cat", c);
            }
            if (key == 9) RBEnterPriceCategory("", c);
            // Unlike charges, categories are asked for again only while the charge has none, so a
            // single F4 adds one and returns.
            bool ask = RBCountPriceCats('N', c->coverage_contract, c->coverage_group, c->charge, "") == 0;
            while (ask && !c->stop && !c->group_read_only) {
                RBRefreshContractTree(c, tree, nullptr);
                RBEnterPriceCategoryKey(c);
                ask = gotkey != 1 && RBCountPriceCats('N', c->coverage_contract, c->coverage_group, c->charge, "") == 0;
            }
        }
        restapp();
        break;
    }
    if (c->stop) {
        if (c->lock_failure != kGroupLockFailure) return;
        c->stop = 0;
    }
    RBRefreshContractTree(c, tree, nullptr);
    // The entry screen may have left its own F1 in gotkey, which RBContractTreeLoop would take as
    // leaving the tree.
    gotkey = 0;
}

void RBContractTreeLoop(const char* main_form, rb_maint_context* c, explosion_tree* tree) {
    // A contract without coverage has no tree to show, so a first group is asked for at once. If
    // there is still none afterwards, the caller gets F1 as if the user had abandoned.
    if (RBCountContractCoverage('N', c->contract) == 0) {
        saveapp();
        select_app(c, "coverage_group_enq", "coverage_group_entry");
        RBEnterContractCoverageKey(c);
        restapp();
        if (c->stop) return;
        RBRefreshContractTree(c, tree, nullptr);
        if (RBCountContractCoverage('N', c->contract) == 0) {
            gotkey = 1;
            return;
        }
    }
    for (;;) {
        RBContractTreeAction(main_form, c, tree);
        // The key is kept aside while the group lock is released, then handed back in gotkey. The
        // lock is held for one action, not while the user looks through the tree.
        const int key = gotkey;
        c->group_lock.wanted = 0;
        RBContractMaintLock('U', c, RB_COVERAGE_GROUP);
        if (key == 1 || key == 2 || key == 8 || c->stop) {
            gotkey = key;
            return;
        }
    }
}

// Works like RBRefreshContractTree, but on keys made of contract (15), user (8), group (10),
// system (10) and component (10). An installed component's key begins with its system instead and
// names no contract, so its place in the tree has to be looked up.
void RBRefreshSectionTree(rb_maint_context* c, explosion_tree* tree) {
    char au[64] = {}, ls[64] = {}, ce[64] = {}, ic[64] = {};
    int au_stamp = 0, ls_stamp = 0, ce_stamp = 0, ic_stamp = 0;
    const int au_marker = RBAUKeyStore(au, 'F', 0, &au_stamp);
    const int ls_marker = RBLSKeyStore(ls, 'F', 0, &ls_stamp);
    const int ce_marker = RBCEKeyStore(ce, 'F', 0, &ce_stamp);
    const int ic_marker = RBICKeyStore(ic, 'F', 0, &ic_stamp);
    const char* best = nullptr;
    int stamp = -1;
    char kind = 0;
    auto consider = [&](int marker, const char* key, int s, char k) {
        if (marker == -1 || s <= stamp) return;
        best = key;
        stamp = s;
        kind = k;
    };
    consider(ce_marker, ce, ce_stamp, 'E');
    consider(ls_marker, ls, ls_stamp, 'L');
    consider(au_marker, au, au_stamp, 'U');
    consider(ic_marker, ic, ic_stamp, 'C');
    useform(kSectionsForm);
    if (!best) {
        RBExplodeSections(kSectionsForm, c, tree, 'R');
        return;
    }
    const std::string key = best;
    auto part = [&](size_t from, size_t width) {
        return key.size() > from ? std::string(rtrim(key.substr(from, width))) : std::string();
    };
    for (auto& k : tree->start_keys) k[0] = '\0';
    if (kind == 'C') {
        // An installed component positions on the first covered row of
        // its system.
        char row[RB_EQUIPMENT_ROW + 1] = {};
        const std::string system = part(0, 10);
        bool found = false;
        for (int first = 1; RBNextCoveredEquipByGroup(1, c->contract, "", "", row, &first);) {
            // The system starts at byte 33 of a covered equipment row, behind contract, user and
            // group. The user and group of the first match become the start keys, as the same
            // system may be listed under several.
            if (rb_text(row, 33, 10) != system) continue;
            copy(tree->start_keys[0], sizeof tree->start_keys[0], rb_text(row, 15, 8));
            copy(tree->start_keys[1], sizeof tree->start_keys[1], rb_text(row, 23, 10));
            copy(tree->start_keys[2], sizeof tree->start_keys[2], system);
            found = true;
            break;
        }
        RBExplodeSections(kSectionsForm, c, tree, found ? 'S' : 'R');
        return;
    }
    copy(tree->start_keys[0], sizeof tree->start_keys[0], part(15, 8));
    if (kind == 'L' || kind == 'E') copy(tree->start_keys[1], sizeof tree->start_keys[1], part(23, 10));
    if (kind == 'E') {
        copy(tree->start_keys[2], sizeof tree->start_keys[2], part(33, 10));
        copy(tree->start_keys[3], sizeof tree->start_keys[3], part(43, 10));
    }
    RBExplodeSections(kSectionsForm, c, tree, 'S');
}

// Same pattern as the coverage tree, with the columns user, group, system and component. The codes
// are read before an action starts, since the refresh rebuilds the tree they come from.
void RBSectionTreeAction(const char* main_form, rb_maint_context* c, explosion_tree* tree, int groups) {
    (void)main_form;
    const bool enquiry = c->enquiry != 0;
    for (;;) {
        useform(kSectionsForm);
        fkeys(fnkey_prompt({"f1_abandon", "f_cov_groups", enquiry ? "" : "f_add", enquiry ? "" : "5", "f_coverage",
                            "f9_select", c->show_actuals ? "f_contract_actuals" : ""}));
        allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 0});
        RBExplodeMenu(tree);
        allowkey({0});
        const int key = gotkey;
        const int level = tree->cursor_level;
        const bool no_user = code_at(tree, 0).empty();
        const bool no_system = code_at(tree, 2).empty();
        const std::string user = code_at(tree, 0), group = code_at(tree, 1);
        // A group may appear under a user who has no live section for it; F5 in the group column
        // needs the section row itself. The file is read only when that key is pressed there.
        auto has_section = [&] {
            char k[RECORD_KEY_MAX + 1], row[RB_SECTION_ROW + 1] = {};
            std::snprintf(k, sizeof k, "%s", RBKey15_8_10(c->contract, user.c_str(), group.c_str()));
            return FileRead(RB_SECTION, 1, 'D', 1, k, 0, row, 0) != 0;
        };
        if (key == 11) {
            if (c->show_actuals) RBChargeEnquiry(1, 0, nullptr, "", "C", "", c->contract, "", "", "", "", "", "");
            continue;
        }
        if (key == 1 || key == 2) return;
        if (key == 3 || key == 6 || key == 7) {
            RBExplodeSections(kSectionsForm, c, tree, 'P');
            gotkey = 0;
            return;
        }
        // Lists the pairs of key and column that have no action. For example F4 in the group
        // column rings the bell, since sections are opened there with F8, and F9 works on a user,
        // system or component but not on a group.
        const bool refused = (key == 8 && level == 0) || (key == 4 && level == 1) || (key == 5 && level > 1) ||
                             (key == 9 && level == 1) || ((key == 8 || key == 9) && level == 2 && no_system) ||
                             (key == 9 && level == 0 && no_user) || (key == 4 && level > 2) ||
                             (key == 5 && level == 1 && !has_section()) || (key == 5 && level == 0 && no_user) ||
                             ((key == 4 || key == 5) && enquiry);
        if (refused) {
            bell();
            continue;
        }
        if (key != 4 && key != 5 && key != 8 && key != 9) continue;
        copy(c->user, sizeof c->user, user);
        copy(c->coverage_group, sizeof c->coverage_group, group);
        copy(c->system, sizeof c->system, code_at(tree, 2));
        copy(c->component, sizeof c->component, code_at(tree, 3));
        // Clears a category left over from the coverage tree, so that it does not go along to the
        // section screens.
        c->price_cat[0] = '\0';
        copy(c->coverage_contract, sizeof c->coverage_contract,
             !group.empty() && group_owned(c, group.c_str()) ? std::string(c->contract) : std::string());
        saveapp();
        if (key == 9 && level > 1)
            select_app(c, "system_enquiry", "system_entry");
        else
            setapp("rb", "system", 0);
        if (level == 0) {
            if (key == 4) {
                do {
                    // RBEnterUserKey leaves 4 in gotkey after a user has been taken and 1 on F1,
                    // so users are added one after another until F1.
                    RBEnterUserKey(c);
                    if (gotkey == 4) RBRefreshSectionTree(c, tree);
                } while (gotkey == 4 && !c->stop);
            }
            if (key == 5) RBDeleteUser("", c);
            if (key == 9) RBEnterUser("", c);
        } else if (level == 1) {
            if (key == 5) RBDeleteLiveSection(c);
            if (key == 8) RBEnterLiveSection("", c);
        } else if (level == 2 && (key == 4 || no_system)) {
            const int users = RBCountUsers('M', c->contract);
            do {
                RBAttachSystem(c, users, groups);
                if (gotkey == 4) RBRefreshSectionTree(c, tree);
            } while (gotkey == 4 && !c->stop);
        } else if (key == 4 || key == 8) {
            RBEnterCoveredEquip(c);
        } else if (level > 2 && c->component[0]) {
            RBEnterComponent("", c);
        } else {
            // Reached with F9 in the system column, or in the component column when the line names
            // no component.
            RBEnterSystem(c);
        }
        restapp();
        break;
    }
    if (c->stop) {
        if (c->lock_failure != kSystemLockFailure) return;
        c->stop = 0;
    }
    RBRefreshSectionTree(c, tree);
    gotkey = 0;
}

void RBContractSections(const char* main_form, rb_maint_context* c) {
    // Empties the four stores, so that the first refresh does not jump to a row changed on an
    // earlier visit.
    RBAUKeyStore(nullptr, 'I', 0, nullptr);
    RBLSKeyStore(nullptr, 'I', 0, nullptr);
    RBCEKeyStore(nullptr, 'I', 0, nullptr);
    RBICKeyStore(nullptr, 'I', 0, nullptr);
    // The sections tree takes the coverage tree's place on the screen.
    hideform(kTreeForm);
    openform(kSectionsForm);
    explosion_tree tree{};
    RBExplodeSections(kSectionsForm, c, &tree, 'I');
    // Counted once and handed to each action, which passes it on when a system is attached.
    const int groups = RBCountContractCoverage('M', c->contract);
    int key = 0;
    for (;;) {
        RBSectionTreeAction(main_form, c, &tree, groups);
        key = gotkey;
        if (key == 1 || key == 2 || c->stop) break;
    }
    closform(kSectionsForm);
    // Set again after closform, so that the caller sees the key that ended the loop.
    gotkey = key;
}
