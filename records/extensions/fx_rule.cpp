/*
 * Turns rule text into groups of terms, writes such groups back as text, and evaluates them for
 * the site. Parsing splits first at & and then at |, and hands each piece to parse_term;
 * evaluation walks the same two levels and gets each answer from term_value. Parsing and writing
 * depend on their arguments alone, whereas evaluation reads the process-wide hook term_answer,
 * which must be installed before any term other than always is asked. A rule that was parsed can
 * be written out and parsed again to the same groups.
 */
#include "records/extensions/fx_rule.h"

#include "platform/base/hooks.h"
#include "platform/base/process.h"

namespace {

fx_term_answer_fn term_answer = nullptr;

// The ranges are spelled out so that the locale has no say, and a negative char simply fails the
// test.
bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool parse_term(std::string_view text, fx_term& out, std::string* error) {
    std::string_view s = text;
    out = fx_term{};
    if (!s.empty() && s.front() == '!') {
        out.negated = true;
        s.remove_prefix(1);
    }
    struct Prefix {
        std::string_view text;
        fx_term_kind kind;
    };
    static const Prefix prefixes[] = {
        {"project:", fx_term_kind::project},
        {"yes:", fx_term_kind::syskey_yes},
        {"set:", fx_term_kind::syskey_set},
    };
    out.kind = fx_term_kind::feature_switch;
    for (const Prefix& p : prefixes) {
        // substr cuts the length to what is left, so a text shorter than the prefix compares
        // unequal and does not throw.
        if (s.substr(0, p.text.size()) == p.text) {
            out.kind = p.kind;
            s.remove_prefix(p.text.size());
            break;
        }
    }
    // The word is special only without a prefix: "project:always" keeps its kind and takes
    // "always" as the project code.
    if (out.kind == fx_term_kind::feature_switch && s == "always") {
        if (out.negated) {
            *error = "\"!always\" is not a rule";
            return false;
        }
        out.kind = fx_term_kind::always;
        return true;
    }
    // Reached by a bare "!", by a prefix with nothing after it, and by the empty pieces split_top
    // yields for "a|" or "a&&b".
    if (s.empty()) {
        *error = "empty term in \"" + std::string(text) + "\"";
        return false;
    }
    // Brackets are not name characters, so nested ones end here: in "a&(b|(c))" the outer pair is
    // removed and the term "(c)" is refused.
    for (char c : s) {
        if (!name_char(c)) {
            *error = "bad character in term \"" + std::string(text) + "\"";
            return false;
        }
    }
    out.name = std::string(s);
    return true;
}

// Splits at sep outside brackets; false when the brackets do not pair.
bool split_top(std::string_view s, char sep, std::vector<std::string_view>& parts) {
    parts.clear();
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(') {
            ++depth;
        } else if (s[i] == ')') {
            if (--depth < 0) return false;
        } else if (s[i] == sep && depth == 0) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last piece is added even when empty, so that a trailing separator reaches parse_term as
    // an empty term. "a&(b|c)" split at & gives "a" and "(b|c)", since the | lies inside brackets
    // and is not the separator asked for.
    parts.push_back(s.substr(start));
    return depth == 0;
}

std::string term_text(const fx_term& t) {
    std::string s = t.negated ? "!" : "";
    switch (t.kind) {
        case fx_term_kind::always: return "always";
        case fx_term_kind::feature_switch: break;
        case fx_term_kind::project: s += "project:"; break;
        case fx_term_kind::syskey_yes: s += "yes:"; break;
        case fx_term_kind::syskey_set: s += "set:"; break;
    }
    return s + t.name;
}

// The term's truth value at this site, negation applied.
int term_value(const fx_term& t) {
    // Answered before the hook is looked at, so "always" works at any time, even with no hook
    // installed.
    if (t.kind == fx_term_kind::always) return -1;
    if (!term_answer) {
        aborterr("Extension rule \"" + term_text(t) +
                 "\" asked before the site's switches can be answered");
    }
    int answer = term_answer(t);
    // Negation reduces the answer to a truth value: 7 becomes 0, and 0 becomes 1.
    if (t.negated) return answer == 0 ? 1 : 0;
    return answer;
}

}  // namespace

bool fx_rule_parse(std::string_view text, fx_rule& out, std::string* error) {
    out.all_of.clear();
    // These are views into text; only the names stored by parse_term are copies, so the finished
    // rule does not depend on the caller's string.
    std::vector<std::string_view> groups;
    if (text.empty() || !split_top(text, '&', groups)) {
        *error = "malformed rule \"" + std::string(text) + "\"";
        return false;
    }
    bool combined = groups.size() > 1;
    for (std::string_view g : groups) {
        bool bracketed = g.size() >= 2 && g.front() == '(' && g.back() == ')';
        if (bracketed) g = g.substr(1, g.size() - 2);
        std::vector<std::string_view> terms;
        split_top(g, '|', terms);
        // "a|b&c" reads two ways; a group of several terms next to another
        // group must stand in brackets.
        if (combined && terms.size() > 1 && !bracketed) {
            *error = "ambiguous rule \"" + std::string(text) + "\": bracket the | group";
            return false;
        }
        std::vector<fx_term> group;
        for (std::string_view t : terms) {
            fx_term term;
            if (!parse_term(t, term, error)) return false;
            group.push_back(term);
        }
        out.all_of.push_back(std::move(group));
    }
    return true;
}

std::string fx_rule_text(const fx_rule& rule) {
    std::string s;
    for (size_t g = 0; g < rule.all_of.size(); ++g) {
        const std::vector<fx_term>& group = rule.all_of[g];
        // Brackets are written just where the parser demands them: "a|b" alone stays bare, but
        // next to another group it becomes "(a|b)&c".
        bool bracket = rule.all_of.size() > 1 && group.size() > 1;
        if (g) s += '&';
        if (bracket) s += '(';
        for (size_t t = 0; t < group.size(); ++t) {
            if (t) s += '|';
            s += term_text(group[t]);
        }
        if (bracket) s += ')';
    }
    return s;
}

// Judges the shape of the rule only. "always|x" is not reported as constant, although evaluating
// it gives 1 without asking for x.
bool fx_rule_constant(const fx_rule& rule) {
    return rule.all_of.empty() ||
           (rule.all_of.size() == 1 && rule.all_of[0].size() == 1 &&
            rule.all_of[0][0].kind == fx_term_kind::always);
}

void fx_set_term_answer(fx_term_answer_fn fn) { hook_note("fx_set_term_answer", fn != nullptr); term_answer = fn; }

int fx_rule_eval(const fx_rule& rule) {
    if (rule.all_of.empty()) return -1;
    // Must come before the loop, which would turn a switch's answer of 2 into 1.
    if (rule.all_of.size() == 1 && rule.all_of[0].size() == 1) return term_value(rule.all_of[0][0]);
    // For "a&(b|c)" with a on, b off and c answering 7, the terms are asked in that order and the
    // result is 1. With a off, the first group fails and 0 is returned before b is asked.
    for (const std::vector<fx_term>& group : rule.all_of) {
        bool holds = false;
        for (const fx_term& t : group) {
            if (term_value(t) != 0) {
                holds = true;
                break;
            }
        }
        if (!holds) return 0;
    }
    return 1;
}
