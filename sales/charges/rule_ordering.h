// The rules of a scheme put in hierarchy order before they are written
// back: rules for a plain customer (or product) code first, then those for
// hierarchy codes grouped by the top code of their hierarchy, deeper codes
// before their ancestors, and the rules that reach no top last; the rules
// are then numbered 0001 upward, the lines of each kept together.
#pragma once
#include <string>
#include <vector>

#include "sales/charges/charge_compilation.h"

// Reorders and renumbers the rule lines (in rule and line order) by the
// customer hierarchy (by_customer) or the product hierarchy.
void CGOrderRulesByHierarchy(bool by_customer, std::vector<cg_rule_line>& lines);
