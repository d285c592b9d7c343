/*
 * Shows hierarchy codes level by level and hands back the one chosen. CGHierarchyBrowse asks which
 * list to start from, then browse_levels repeats CGHierBrowseLevel for one list and calls itself
 * for the children when F8 is pressed. The ending key travels in the global gotkey and as the
 * return value, and decides whether one level or all of them close. The caller's code is replaced
 * only after F9.
 */
#include "sales/charges/hierarchy_browse.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/browse.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/lists/code_hierarchy.h"

namespace {

constexpr int KEY_CHILDREN = 8;   // F8: the children of the code
constexpr int KEY_LEAVE_ALL = 13;  // F13: every level left

// Set by CGHierarchyBrowse before it browses and read when F9 is pressed; the other two entry
// points do not set it.
bool lowest_only_flag = false;

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Exactly ten characters, filled with blanks or cut, since codes are compared and joined into keys
// at fixed width.
std::string padded(const std::string& code) {
    char out[16];
    std::snprintf(out, sizeof out, "%-10.10s", code.c_str());
    return out;
}

int end_browse() {
    BrEnsue(1);
    return 1;
}

// One browse of all codes or of the parent's children at the position: 0
// when the choice was refused (browse again), else 1; the key in gotkey.
int CGHierBrowseLevel(int handle, bool all_codes, const std::string& parent, std::string& chosen, hier_row& position) {
    brformat(1, fmsg("hierarchy_code"), BR_TEXT, HIER_CODE, offsetof(hier_row, code));
    brformat(2, fmsg("hierarchy_desc"), BR_TEXT, HIER_DESC, offsetof(hier_row, description));
    if (all_codes) BrTitle(fmsg("hierarchy_codes"));
    else if (!parent.empty()) BrTitle(fmsg("children_of", parent));
    else BrTitle(fmsg("top_hierarchies"));
    // Limits the list to one parent: for "A" the range runs from A and 19 blanks to A, 9 blanks
    // and a code of high characters. An empty parent becomes ten blanks, which selects the top
    // codes.
    if (!all_codes) brrange((padded(parent) + padded("")).c_str(), (padded(parent) + std::string(HIER_CODE, HighChar())).c_str());
    brfunc(KEY_CHILDREN, end_browse);
    brfunc(KEY_LEAVE_ALL, end_browse);
    brmsg(1, fmsg("browse_hier_1"));
    brmsg(2, fmsg("browse_hier_2"));
    char key[RECORD_KEY_MAX + 1] = {};
    hier_row row = position;
    // All codes are read in code order on key 2, with ten characters; children on key 1, parent
    // followed by code, with twenty.
    if (all_codes) std::snprintf(key, sizeof key, "%.10s", position.code);
    else std::snprintf(key, sizeof key, "%.20s", position.parent);
    const int k = all_codes ? browse(2, handle, key, HIER_CODE, 2, &row, sizeof row)
                            : browse(2, handle, key, 2 * HIER_CODE, 1, &row, sizeof row);
    if (k != KEY_CHILDREN && k != KEY_F9) return 1;
    chosen = rtrim(std::string(row.code, HIER_CODE));
    // Kept before the refusals below, so that a refused choice reopens the list on the same row.
    position = row;
    const bool leaf = hier_is_leaf(padded(chosen).c_str(), handle);
    if (k == KEY_F9 && lowest_only_flag && !leaf) {
        fpopmsg("hier_code_not_lowest", chosen);
        return 0;
    }
    if (k == KEY_CHILDREN && leaf) {
        fpopmsg("hier_code_is_lowest", chosen);
        return 0;
    }
    gotkey = k;
    return 1;
}

// Browses a level until a key ends it; F8 descends.
int browse_levels(int handle, bool all_codes, const std::string& parent, const std::string& start, std::string& chosen,
                  int depth) {
    hier_row position{};
    // An empty start becomes blanks, so a level opened by F8 begins at its first child.
    std::memcpy(position.parent, padded(all_codes ? "" : parent).data(), HIER_CODE);
    std::memcpy(position.code, padded(start).data(), HIER_CODE);
    // F8 descends a level at a time; the depth bounds a table with a cycle.
    for (int guard = 0; guard < 10000; ++guard) {
        std::string browsed;
        // A refusal returns 0 and uses up one round; after 10000 rounds the level ends as if F1
        // had been pressed.
        if (!CGHierBrowseLevel(handle, all_codes, parent, browsed, position)) continue;
        const int k = gotkey;
        if (k == KEY_F9) chosen = browsed;
        // At depth 64 F8 is handed back instead of followed, and the level above simply shows its
        // list again.
        if (k != KEY_CHILDREN || depth >= 64) return k;
        const int below = browse_levels(handle, false, browsed, "", chosen, depth + 1);
        // F9 and F13 close every level: with T1 > A > A1, F9 on A1 passes up through A and T1.
        // Another key, such as F1, closes only the lower list and this one is shown again where F8
        // was pressed.
        if (below == KEY_F9 || below == KEY_LEAVE_ALL) {
            gotkey = below;
            return below;
        }
    }
    return KEY_F1;
}

}  // namespace

int CGHierBrowseCodes(int handle, const std::string& start, std::string& chosen) {
    return browse_levels(handle, true, "", start, chosen, 0);
}

int CGHierBrowseChildren(int handle, const std::string& parent, const std::string& start, std::string& chosen) {
    return browse_levels(handle, false, parent, start, chosen, 0);
}

bool CGHierarchyBrowse(int handle, std::string& code, bool lowest_only) {
    lowest_only_flag = lowest_only;
    std::string chosen;
    int k = 0;
    // The answer is one more than the place in the list: 2 is all codes, 3 the top codes. Another
    // answer leaves k at 0, so nothing is chosen.
    switch (pcselbrw({"b_hierarchy_codes", "b_hierarchy_tops"})) {
    case 2: k = CGHierBrowseCodes(handle, code, chosen); break;
    case 3: k = CGHierBrowseChildren(handle, "", code, chosen); break;
    default: break;
    }
    gotkey = k;
    if (k != KEY_F9) return false;
    code = chosen;
    return true;
}
