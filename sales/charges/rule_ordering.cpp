/*
 * Sorts the rules of a scheme by their place in a hierarchy and renumbers them. Each rule becomes
 * one sort_item, whose key comes from its plain code or from a climb through the hierarchy table
 * to a top code. The items are sorted by that key, and the lines are then copied out rule by rule
 * under new numbers. The lines must arrive grouped by rule.
 */
#include "sales/charges/rule_ordering.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/code_hierarchy.h"
#include "platform/db/dbi.h"
#include "sales/charges/charge_hierarchies.h"

namespace {

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}
template <size_t N>
std::string text_of(const char (&field)[N]) {
    // A field filled to its last character may have no terminator, so the length is bounded by the
    // array.
    return rtrim(std::string(field, strnlen(field, N)));
}

// One rule to be placed.
struct sort_item {
    std::string top;   // 10 characters
    int number = 999;  // 999 less the depth of the top reached; 0 for a plain code
    std::string code;
    std::string rule;  // its number before the ordering
    // Plain text order sorts by top, then number, then code, because top is ten characters wide
    // and the number three digits. With T1 > A > A1 the numbers are 997 for A1, 998 for A and 999
    // for T1, so deeper codes come first.
    std::string text() const {
        char n[8];
        std::snprintf(n, sizeof n, "%03d", number);
        return top + n + code;
    }
};

// The rows of one code, one for each parent it has. They are gathered in full before the climb
// goes on, since the climb reads through the same handle and would move the position that the next
// read continues from.
std::vector<hier_row> rows_of(int handle, const std::string& code) {
    std::vector<hier_row> rows;
    if (handle < 0) return rows;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", code.c_str());
    hier_row row{};
    int status = ARead(handle, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    if (status < 0) status = ARead(handle, DBI_NEXT, key, 2, 0, &row, sizeof row);
    // Ends at the first row of another code, which also covers a code that is not in the table.
    while (status >= 0 && rtrim(std::string(row.code, HIER_CODE)) == code) {
        rows.push_back(row);
        status = ARead(handle, DBI_NEXT, key, 2, 0, &row, sizeof row);
    }
    return rows;
}

// Climbs from code through every chain of parents; each top reached at a
// depth offers itself. A code met again on the way up (a cycle) or a
// chain deeper than the limit ends that way up.
void CGHierDepthWalk(int depth, const std::string& code, sort_item& item, int handle, std::set<std::string>& on_way) {
    // The depth is tested first, so a code beyond the limit is never left behind in the set.
    if (depth > CG_HIER_MAX_DEPTH || !on_way.insert(code).second) return;
    for (const hier_row& row : rows_of(handle, code)) {
        const std::string parent = rtrim(std::string(row.parent, HIER_CODE));
        if (parent.empty() && CGHierChildlessTop(handle, reinterpret_cast<const char*>(&row))) {
            char top[16];
            std::snprintf(top, sizeof top, "%-10.10s", code.c_str());
            const int reached = 999 - depth;
            // The lowest top in text order wins; for the same top the longest way up wins. A code
            // both 2 and 3 levels below T1 keeps 996, not 997.
            if (top < item.top || (top == item.top && reached < item.number)) {
                item.top = top;
                item.number = reached;
            }
        } else if (!parent.empty()) {
            CGHierDepthWalk(depth + 1, parent, item, handle, on_way);
        }
    }
    // The set holds only the present way up, so a code reachable through two parents is climbed
    // from on both ways.
    on_way.erase(code);
}

}  // namespace

void CGOrderRulesByHierarchy(bool by_customer, std::vector<cg_rule_line>& lines) {
    // With a negative handle rows_of finds nothing, and the hierarchy rules sort last, by code
    // alone.
    const int handle = FileOpen(by_customer ? CG_CUSTHIER_FILE : CG_PRODHIER_FILE, 1);
    std::vector<sort_item> items;
    for (const cg_rule_line& l : lines) {
        const std::string rule = text_of(l.rule_number);
        // Only the first line of a rule makes an item. If a rule's lines were not adjacent it
        // would get two items, and its lines would be copied twice.
        if (!items.empty() && items.back().rule == rule) continue;
        sort_item item;
        // Sorts after other tops, so a rule that reaches none comes last, and the first top found
        // replaces it.
        item.top = std::string(10, '\xff');
        item.rule = rule;
        const std::string plain = by_customer ? text_of(l.customer) : text_of(l.product);
        if (!plain.empty()) {
            // Blanks sort ahead of hierarchy tops; with number 0 throughout, plain codes are
            // ordered among themselves by code.
            item.top = std::string(10, ' ');
            item.number = 0;
            item.code = plain;
        } else {
            item.code = by_customer ? text_of(l.cust_hier) : text_of(l.prod_hier);
            std::set<std::string> on_way;
            if (!item.code.empty()) CGHierDepthWalk(0, item.code, item, handle, on_way);
        }
        items.push_back(item);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const sort_item& a, const sort_item& b) { return a.text() < b.text(); });
    std::vector<cg_rule_line> ordered;
    ordered.reserve(lines.size());
    for (size_t i = 0; i < items.size(); ++i)
        for (const cg_rule_line& l : lines)
            if (text_of(l.rule_number) == items[i].rule) {
                // The copy gets the new number while lines keeps the old ones, which later items
                // still have to match.
                cg_rule_line moved = l;
                // The first item becomes 0001 and the twelfth 0012.
                std::snprintf(moved.rule_number, sizeof moved.rule_number, "%4.4d", static_cast<int>(i % 9999) + 1);
                ordered.push_back(moved);
            }
    lines = ordered;
}
