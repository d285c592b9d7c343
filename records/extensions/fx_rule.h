// Installed rules of the extension items: when an extension table is
// installed at the site, and when a column is registered at all.
//
// A rule is kept as parsed data: groups that must all hold, each group
// holding when one of its terms does. Both levels are asked left to right
// and stop as soon as the answer is known, so "a|b" asks b only when a is
// off and "a&b" asks b only when a is on.
//
// The answers of the terms (feature switches, project codes, system keys)
// belong to the configuration services; they reach this unit through one
// hook, fx_set_term_answer, which those services install at start-up.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class fx_term_kind : int32_t {
    always,          // the constant true value
    feature_switch,  // a feature switch by its name ("using_da0370")
    project,         // whether one project code is installed ("DA0609")
    syskey_yes,      // a system key that must be YES ("WP_INSTAL")
    syskey_set,      // a system key whose value is not empty ("STLIFOFIFO")
};

struct fx_term {
    fx_term_kind kind = fx_term_kind::always;
    bool negated = false;  // "!name": holds when the term does not
    std::string name;      // switch name, project code or system key
};

struct fx_rule {
    // Every group must hold; a group holds when one of its terms holds.
    // No group at all: the rule always holds (an unguarded column).
    std::vector<std::vector<fx_term>> all_of;
};

// Parses the data form of a rule ("always", "using_da0370",
// "project:DA0609", "yes:WP_INSTAL", "set:STLIFOFIFO", "!term", "a|b",
// "a&b", "a&(b|c)"). Returns false with a reason in *error on a malformed
// rule; out is then unspecified. Leaves errcode alone.
bool fx_rule_parse(std::string_view text, fx_rule& out, std::string* error);

// The data form of a rule, as fx_rule_parse reads it ("" for no group).
std::string fx_rule_text(const fx_rule& rule);

// True when the rule is the single term "always" or has no group: its
// answer never depends on the site.
bool fx_rule_constant(const fx_rule& rule);

// The site's answer to one term, never for kind always and without the
// negation applied: a feature switch's or project's own answer (0 off, any
// other value on), a system-key test's truth value.
using fx_term_answer_fn = int (*)(const fx_term& term);

// Installs the hook that answers terms (nullptr removes it). The
// configuration services call this once; tests install their own.
void fx_set_term_answer(fx_term_answer_fn fn);

// Evaluates the rule at this site. A rule of one term gives that term's
// answer unchanged (a switch answering 2 gives 2), or 1/0 when negated;
// "always" and a rule without groups give -1; combined rules give 1 or 0.
// Terms are asked left to right and no further than needed. A term that
// needs the hook while none is installed ends the program (aborterr): no
// answer is invented. Leaves errcode alone.
int fx_rule_eval(const fx_rule& rule);
