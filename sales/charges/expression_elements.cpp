// The scanner, the token and condition lists and the text rewriting of
// the charge-scheme expression language.
#include "sales/charges/expression_elements.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/scheme_tables.h"
#include "sales/charges/token_kinds.h"

namespace {

// Not null at any time: CGSetTokenResolver puts the table resolver back when it is given null. The
// functions inside a resolver may be null and are tested before use.
const CGTokenResolver* resolver = &CGTableTokenResolver;

constexpr const char* WORD_START = "_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// A point may open a number, so ".5" is read as one.
constexpr const char* NUMBER_START = "0123456789.";
// The position gives the kind: AND is 2001 and FALSE, the ninth, is 2009. Moving a word changes
// its kind, and scan relies on the range ending below 2010. The empty string ends the search.
const char* const WORD_OPERATORS[] = {"AND", "OR", "MIN", "MAX", "DIV", "MOD", "ROUND", "TRUE", "FALSE", ""};

// The NUL character is in no set.
bool CGCharIn(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

bool is_word_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '"';
}

int CGWordOperatorKind(std::string_view word) {
    for (int i = 0; *WORD_OPERATORS[i]; ++i)
        if (_scomp(word, WORD_OPERATORS[i]) == 0) return 2001 + i;
    return 0;
}

// A decimal number and nothing else: digits with at most one point, an
// optional exponent.
bool CGIsNumberText(std::string_view w) {
    // "12.5e3" is a number. "1.2.3" is not, because the second point stops the loop before the end
    // of the word; "." has no digit and "12e" has no exponent digits.
    size_t i = 0;
    bool digits = false, point = false;
    for (; i < w.size(); ++i) {
        if (w[i] >= '0' && w[i] <= '9') digits = true;
        else if (w[i] == '.' && !point) point = true;
        else break;
    }
    if (!digits) return false;
    if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
        ++i;
        if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
        bool exp_digits = false;
        for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) exp_digits = true;
        if (!exp_digits) return false;
    }
    return i == w.size();
}

// A word runs on over letters, digits, points, underscores and quotes, and
// over anything while a quoted part is open.
size_t CGReadWord(const char* text, size_t at) {
    // An odd count of quotes means that a quoted part is open, and blanks and operators then
    // belong to the word: AB"C D" is one element. An unclosed quote carries the word to the end of
    // the text.
    size_t end = at + 1;
    int quotes = text[at] == '"' ? 1 : 0;
    while (text[end] != '\0' && (is_word_char(text[end]) || quotes % 2 == 1)) {
        if (text[end] == '"') ++quotes;
        ++end;
    }
    return end;
}

// From the opening quote to the next one, or to the end of the text.
size_t CGReadString(const char* text, size_t at) {
    const char* close = std::strchr(text + at + 1, '"');
    return close ? static_cast<size_t>(close - text) + 1 : std::strlen(text);
}

// The next element from at: its end and kind (0 at the end of the text).
size_t CGNextElement(const char* text, size_t at, int* kind) {
    // Each character other than the terminator leads to an end beyond at, so the loop in scan
    // moves on with every call. Where two characters can form one operator, the second is looked
    // at before the kind is chosen.
    const char c = text[at];
    const char next = c ? text[at + 1] : '\0';
    if (c == '\0') {
        *kind = 0;
        return at;
    }
    if (CGCharIn(c, WORD_START) || CGCharIn(c, NUMBER_START)) {
        const size_t end = CGReadWord(text, at);
        const std::string_view word(text + at, end - at);
        // Starting with a digit does not make a word a number: 001_NET is read whole, fails the
        // number test and becomes a token.
        if (CGCharIn(c, NUMBER_START) && CGIsNumberText(word)) *kind = CG_KIND_NUMBER;
        else if (const int op = CGWordOperatorKind(word)) *kind = op;
        else *kind = CG_KIND_TOKEN;
        return end;
    }
    if (c == '"') {
        *kind = CG_KIND_STRING;
        return CGReadString(text, at);
    }
    struct One {
        char c;
        int kind;
    };
    static const One ones[] = {{'(', 401}, {')', 402}, {'^', 601}, {'@', 602}, {'[', 701}, {']', 702},
                               {'*', 801}, {'/', 802}, {'%', 803}, {'{', 804}, {'+', 901}, {'-', 902}};
    for (const One& o : ones)
        if (c == o.c) {
            *kind = o.kind;
            return at + 1;
        }
    // Has to come before the test for "!" and "=" below, which takes any "!" that gets there as
    // "!=".
    if (c == '!' && next != '=') {
        *kind = 503;
        return at + 1;
    }
    if (c == '<' || c == '>') {
        const bool eq = next == '=';
        *kind = c == '<' ? (eq ? 1003 : 1001) : (eq ? 1004 : 1002);
        return at + (eq ? 2 : 1);
    }
    if (c == '!' || c == '=') {
        const bool eq = next == '=';
        *kind = c == '!' ? 1101 : (eq ? 1102 : 1103);
        return at + (eq ? 2 : 1);
    }
    if (c == '&' || c == '|') {
        // "&" gives 1201 and "&&" gives 1202; "|" gives 1301 and "||" gives 1302.
        const bool twice = next == c;
        *kind = (c == '&' ? 1201 : 1301) + (twice ? 1 : 0);
        return at + (twice ? 2 : 1);
    }
    if (c == ' ' || c == '\t') {
        *kind = c == ' ' ? 3001 : 3002;
        return at + 1;
    }
    *kind = CG_KIND_UNKNOWN;
    // An unknown character is an element of one character, so scanning goes on after it.
    return at + 1;
}

bool is_blank(int kind) { return kind >= 3000 && kind <= 3099; }
bool is_unary(int kind) { return kind >= 501 && kind <= 599; }
bool is_and(int kind) { return kind >= 1201 && kind <= 1299; }
bool is_or(int kind) { return kind >= 1301 && kind <= 1399; }
// The range starts at 400, so brackets count as operators too. CGOperandBoundaryOk depends on this
// when an operand stands directly inside a bracket.
bool is_operator(int kind) { return kind >= 400 && kind <= 1999; }

// The element list of a text, with scheme codes taken as tokens. False
// when a kind came out negative above the unknown character.
bool scan(const char* text, CGElementList& out) {
    // Sequence numbers start at 1 and depth at 0. Both brackets of a pair get the depth outside
    // them: in "(a)" the depths are 0, 1 and 0. GetCondition uses this to find where an operand
    // begins.
    out.clear();
    int depth = 0;
    int kind = 0;
    for (size_t at = 0; text[at] != '\0';) {
        const size_t end = CGNextElement(text, at, &kind);
        CGElement e;
        e.sequence = static_cast<int>(out.size()) + 1;
        e.text.assign(text + at, end - at);
        e.kind = kind;
        // A scheme code may look like a number or an operator word, so a text of up to four
        // characters that names an existing scheme is taken as a token instead.
        if ((kind == CG_KIND_NUMBER || kind == CG_KIND_TOKEN || (kind > 2000 && kind < 2010)) &&
            e.text.size() <= 4 && cg_scheme_exists(e.text.c_str()))
            e.kind = CG_KIND_TOKEN;
        if (kind == CG_KIND_OPEN) {
            e.depth = depth++;
        } else if (kind == CG_KIND_CLOSE) {
            e.depth = --depth;
        } else {
            e.depth = depth;
        }
        if (e.kind < 0 && e.kind > -100) return false;
        out.push_back(std::move(e));
        at = end;
    }
    return true;
}

// The sub-tokens of a token: its parts between underscores, after any
// condition-group prefix. -1 with the list (null when the token is of one
// part), 0 when the parts could not be tokenised.
int split_sub_tokens(CGToken& token, const char* option) {
    // 001_NET_VALUE loses its prefix and becomes "NET VALUE", which gives two sub-tokens. 001_NET
    // has one part left and gets none.
    std::string rest = token.text;
    const size_t first = rest.find('_');
    if (first == 3 && CGIsLevelPrefix(rest.substr(0, 3).c_str())) rest.erase(0, 4);
    if (rest.find('_') == std::string::npos) return -1;
    for (char& c : rest)
        if (c == '_') c = ' ';
    CGTrace("token    = %s\n", token.text.c_str());
    CGTrace("test_ptr = %s\n", rest.c_str());
    auto sub = std::make_unique<CGTokenList>();
    int error = 0;
    // All underscores are blanks by now, so the parts have nothing more to split and the recursion
    // goes one level deep.
    if (!CreateElementLists(rest.c_str(), nullptr, sub.get(), nullptr, option, true, &error)) return 0;
    token.sub_tokens = std::move(sub);
    return -1;
}

}  // namespace

// The value points into a copy that the token owns, so the caller's string may go away. A second
// call replaces the copy, and pointers taken from the first value then no longer hold.
void CGToken::set_text_value(const std::string& text) {
    owned_text_ = std::make_unique<std::string>(text);
    value.type = 'S';
    value.v.s = owned_text_->c_str();
}

// The pointers lead into the list itself and hold only until tokens are added or removed.
std::vector<const CGToken*> CGTokenList::of_level(const char* level) const {
    std::vector<const CGToken*> out;
    for (const CGToken& t : tokens)
        if (std::strncmp(t.level, level, 3) == 0) out.push_back(&t);
    return out;
}

void CGSetTokenResolver(const CGTokenResolver* r) { hook_note("CGSetTokenResolver", static_cast<bool>(r)); resolver = r ? r : &CGTableTokenResolver; }

// The text has to be one operator and nothing more: "&&" gives 1202, while "&& " with a blank
// after it gives 0.
int CGOperatorKind(const char* text) {
    if (!text || !*text) return 0;
    int kind = 0;
    const size_t end = CGNextElement(text, 0, &kind);
    return text[end] == '\0' && is_operator(kind) ? kind : 0;
}

int CGIsLevelPrefix(const char* text) {
    if (!text || std::strlen(text) != 3) return 0;
    for (int i = 0; i < 3; ++i)
        if (text[i] < '0' || text[i] > '9') return 0;
    return -1;
}

// Reads at most three leading digits after any blanks: "001_NET" gives "001", "12.5" gives "012"
// and "NET" gives "000". The level needs room for four bytes.
void CGTokenLevel(const char* text, char* level) {
    const char* p = text ? text : "";
    while (*p == ' ') ++p;
    int n = 0;
    for (int i = 0; i < 3 && p[i] >= '0' && p[i] <= '9'; ++i) n = n * 10 + (p[i] - '0');
    std::snprintf(level, 4, "%03d", n % 1000);
}

// The capacity leaves out the terminator, for which one more byte is allocated each time. A
// negative length takes the whole source. The source must not lie in the buffer, because growing
// may move it.
void CGStrAppend(const char* source, int length, char** buffer, size_t* capacity, int step) {
    if (!source) source = "";
    const size_t add = length < 0 ? std::strlen(source) : static_cast<size_t>(length);
    const size_t grow = step > 0 ? static_cast<size_t>(step) : 1;
    if (*capacity == 0 || !*buffer) {
        *buffer = static_cast<char*>(CGCalloc(grow + 1, 1));
        if (!*buffer) aborterr(fmsg("memory_aloc_err"));
        *capacity = grow;
    }
    const size_t used = std::strlen(*buffer);
    // Grows in whole steps: with step 50, 40 characters used and 25 to add, a capacity of 50
    // becomes 100.
    size_t wanted = *capacity;
    while (wanted - used < add) wanted += grow;
    if (wanted != *capacity) {
        char* bigger = static_cast<char*>(CGRealloc(*buffer, wanted + 1));
        if (!bigger) aborterr(fmsg("memory_aloc_err"));
        *buffer = bigger;
        *capacity = wanted;
    }
    std::memcpy(*buffer + used, source, add);
    (*buffer)[used + add] = '\0';
}

// Compares the number of opening and closing brackets. It works on scanned elements, so a bracket
// inside a quoted string is not counted.
int SimpleBracket(const char* text) {
    CGElementList elements;
    if (!text || !scan(text, elements)) return 0;
    int open = 0, close = 0;
    for (const CGElement& e : elements) {
        if (e.kind == CG_KIND_OPEN) ++open;
        if (e.kind == CG_KIND_CLOSE) ++close;
    }
    return open == close ? -1 : 0;
}

// Cuts the operand that ends at a connective out of the element list and appends its text to
// condition. For "(a & b) | c" the calls yield "a", "b" and "c": the first removes "a &", the
// second gets "( b) |" and drops the brackets, the last takes the rest. Sequence numbers are not
// renewed, so later connectives are still found by their keys.
int GetCondition(CGElementList& elements, int operator_key, int depth, std::string& condition) {
    // The operator's place, or the end for a key above every element.
    size_t op = 0;
    while (op < elements.size() && elements[op].sequence < operator_key) ++op;
    const bool has_operator = op < elements.size() && elements[op].sequence == operator_key;
    size_t start = op;
    int trailing = 0;
    size_t first_trailing = op;
    bool only_closing = true;
    // Walks back as far as the depth is not below that of the connective; an opening bracket
    // around both has a lower depth and stops it. Closing brackets at the very end are counted, as
    // they may belong to groups opened before this operand.
    for (size_t i = op; i > 0 && elements[i - 1].depth >= depth; --i) {
        const CGElement& e = elements[i - 1];
        if (only_closing && e.kind == CG_KIND_CLOSE) {
            ++trailing;
            first_trailing = i - 1;
        } else if (!is_blank(e.kind)) {
            only_closing = false;
        }
        start = i - 1;
    }
    // Nothing stands before the connective, as in "& a", or nothing is left after the last one, as
    // in "a &". CreateElementLists reports this as error 4.
    if (start == op) {
        CGTrace("Starkey... condition = %s\n", condition.c_str());
        return 0;
    }
    std::string taken;
    int opened = 0;
    bool stripping = true;
    int countdown = trailing;
    for (size_t i = start; i < op; ++i) {
        const CGElement& e = elements[i];
        if (stripping) {
            // Blanks and a leading "!" do not become part of the condition's text.
            if (is_blank(e.kind) || is_unary(e.kind)) continue;
            if (e.kind == CG_KIND_OPEN && opened < trailing) {
                ++opened;
                continue;
            }
            stripping = false;
        }
        if (trailing > 0 && i >= first_trailing) {
            // Drops as many closing brackets as opening ones were stripped, counted from the end.
            // In "(f(x))" two close at the end and one was stripped, so the first is kept and the
            // second dropped, which leaves "f(x)".
            const bool drop = countdown <= opened;
            --countdown;
            if (drop) continue;
        }
        taken += e.text;
    }
    // The connective goes with its operand, so the next call starts behind it. With the end key
    // there is no connective to remove.
    elements.erase(elements.begin() + static_cast<long>(start),
                   elements.begin() + static_cast<long>(has_operator ? op + 1 : op));
    const size_t b = taken.find_first_not_of(" \t");
    const size_t t = taken.find_last_not_of(" \t");
    taken = b == std::string::npos ? std::string() : taken.substr(b, t - b + 1);
    condition += taken;
    CGTrace("GetCondition... condition = %s\n", condition.c_str());
    if (!SimpleBracket(taken.c_str())) {
        CGTrace("SimpleBracket... condition = %s\n", condition.c_str());
        return 0;
    }
    return -1;
}

// Scans once and derives the lists that were asked for; a null list is skipped. On failure every
// list is emptied and error tells the step: 1 scanning, 2 sub-tokens, 3 a token's kind, 4 cutting
// a condition, 5 the tokens of a condition, 6 the column data.
int CreateElementLists(const char* text, CGElementList* elements, CGTokenList* tokens, CGConditionList* conditions,
                       const char* option, bool sub_token_mode, int* error) {
    int dummy = 0;
    if (!error) error = &dummy;
    *error = 0;
    // Sub-token mode yields tokens only. This refusal leaves error at 0 and does not touch the
    // lists.
    if (sub_token_mode && (elements || conditions)) return 0;
    if (!text) text = "";
    if (!option) option = "";
    CGTrace("%s\n", text);
    if (elements) elements->clear();
    if (tokens) tokens->tokens.clear();
    if (conditions) conditions->clear();
    auto fail = [&](int code) {
        *error = code;
        CGFreeElementLists(elements, tokens, conditions);
        return 0;
    };
    CGElementList own;
    if (!scan(text, own)) return fail(1);
    // Copied before the conditions are made, because GetCondition removes elements from own.
    if (elements) *elements = own;
    if (tokens) {
        for (const CGElement& e : own) {
            const bool token = e.kind >= 100 && e.kind <= 199;
            const bool literal = sub_token_mode && e.kind >= 300 && e.kind <= 399;
            const bool number = sub_token_mode && e.kind >= 200 && e.kind <= 299;
            if (!token && !literal && !number) continue;
            CGToken t;
            t.sequence = static_cast<int>(tokens->tokens.size()) + 1;
            t.text = e.text;
            // Parts belong to group "000" whatever group their token is in, and the join-map
            // verification looks for them under that group.
            if (sub_token_mode) std::snprintf(t.level, sizeof t.level, "000");
            else CGTokenLevel(t.text.c_str(), t.level);
            if (literal) {
                t.kind = CG_TOKEN_LITERALPARAM;
            } else if (number) {
                // The place decides: a number that comes first among the parts is the condition
                // group, and a later one is a criteria group.
                t.kind = tokens->tokens.empty() ? CG_TOKEN_CONDGRP : CG_TOKEN_CRITGROUP;
            } else {
                // Split before the kind is asked for, so the resolver already sees the sub-tokens.
                if (!split_sub_tokens(t, option)) return fail(2);
                t.kind = resolver && resolver->kind ? resolver->kind(t, option) : 0;
                if (t.kind <= 0) {
                    CGTrace("\nCreateElementLists: Token [%s]\n", t.text.c_str());
                    return fail(3);
                }
            }
            tokens->tokens.push_back(std::move(t));
        }
    }
    if (conditions) {
        std::vector<std::pair<int, int>> points;  // sequence and depth of each connective
        // Gathered before the first cut, while every connective is still in the list.
        for (const CGElement& e : own)
            if (is_and(e.kind) || is_or(e.kind)) points.emplace_back(e.sequence, e.depth);
        // No element reaches this key, so the last condition is everything left after the final
        // connective.
        points.emplace_back(INT_MAX, 0);
        for (const auto& [key, depth] : points) {
            std::string condition;
            if (!GetCondition(own, key, depth, condition)) return fail(4);
            if (condition.empty()) continue;
            CGTokenList temporary;
            int inner = 0;
            // Asks for tokens but not for conditions, so the recursion does not cut the condition
            // again.
            if (!CreateElementLists(condition.c_str(), nullptr, &temporary, nullptr, option, false, &inner))
                return fail(5);
            CGCondition c;
            c.sequence = static_cast<int>(conditions->size()) + 1;
            // A condition takes the group of its first token; without a token it belongs to "000".
            std::snprintf(c.level, sizeof c.level, "%s",
                          temporary.tokens.empty() ? "000" : temporary.tokens.front().level);
            c.text = condition;
            conditions->push_back(std::move(c));
        }
    }
    // Runs once the list is complete, since the resolver gets all the tokens together. An empty
    // option skips it.
    if (tokens && *option && resolver && resolver->column_info && !resolver->column_info(tokens, option))
        return fail(6);
    return -1;
}

void CGFreeElementLists(CGElementList* elements, CGTokenList* tokens, CGConditionList* conditions) {
    if (elements) elements->clear();
    if (tokens) tokens->tokens.clear();
    if (conditions) conditions->clear();
}

// A text that cannot be tokenised and a text without tokens both give 0, which no token has as its
// kind.
int CGFirstTokenKind(const char* text, const char* option) {
    CGTokenList tokens;
    int error = 0;
    if (!CreateElementLists(text, nullptr, &tokens, nullptr, option, false, &error) || tokens.tokens.empty())
        return 0;
    return tokens.tokens.front().kind;
}

namespace {

// The first element of list that is not passed over, from its end
// (backwards) or from its start; null when none.
const CGElement* first_other(const CGElementList& list, bool backwards, bool (*pass)(int)) {
    if (backwards) {
        for (size_t i = list.size(); i > 0; --i)
            if (!pass(list[i - 1].kind)) return &list[i - 1];
    } else {
        for (const CGElement& e : list)
            if (!pass(e.kind)) return &e;
    }
    return nullptr;
}

// Scans what lies on either side of a match to see whether the match is a whole operand. In
// context 1 an operator or the end must follow on each side: NET is accepted in "NET*2" but not in
// "NETT", where a token follows. In any other context the match has to be a whole condition, so
// "a" is refused in "a*2 & b" and "a*2" is accepted.
bool CGOperandBoundaryOk(const std::string& before, const std::string& after, int context) {
    CGElementList b, a;
    if (!scan(before.c_str(), b) || !scan(after.c_str(), a)) return false;
    if (context == 1) {
        const CGElement* p = first_other(b, true, [](int k) { return is_blank(k); });
        const CGElement* n = first_other(a, false, [](int k) { return is_blank(k) || k == CG_KIND_CLOSE; });
        return (!p || is_operator(p->kind)) && (!n || is_operator(n->kind));
    }
    const CGElement* p =
        first_other(b, true, [](int k) { return is_blank(k) || k == CG_KIND_OPEN || is_unary(k); });
    const CGElement* n = first_other(a, false, [](int k) { return is_blank(k) || k == CG_KIND_CLOSE; });
    return (!p || is_and(p->kind) || is_or(p->kind)) && (!n || is_and(n->kind) || is_or(n->kind));
}

}  // namespace

// Each replacement builds a new buffer and frees the old one, so other pointers into *text no
// longer hold afterwards. Neither replacement nor pattern may point into *text, as both are read
// again after the free.
int CGReplaceOperand(char** text, size_t* capacity, const char* replacement, const char* pattern, int context,
                     bool once) {
    if (!text || !*text || !pattern || !*pattern) return 0;
    if (!replacement) replacement = "";
    const size_t plen = std::strlen(pattern);
    int replaced = 0;
    size_t at = 0;
    // The length is taken anew on each turn because replacements change it. The first test keeps
    // the subtraction from wrapping when the text is shorter than the pattern.
    while (std::strlen(*text) >= plen && at <= std::strlen(*text) - plen) {
        if (std::strncmp(*text + at, pattern, plen) != 0) {
            ++at;
            continue;
        }
        const std::string before(*text, at);
        const std::string after(*text + at + plen);
        if (!CGOperandBoundaryOk(before, after, context)) {
            ++at;
            continue;
        }
        char* rebuilt = nullptr;
        size_t room = 0;
        CGStrAppend(before.c_str(), -1, &rebuilt, &room, 50);
        CGStrAppend(replacement, -1, &rebuilt, &room, 50);
        CGStrAppend(after.c_str(), -1, &rebuilt, &room, 50);
        CGFree(*text);
        *text = rebuilt;
        *capacity = room;
        ++replaced;
        // Goes on behind the inserted text, so replacing "a" with "(a+1)" does not find the new
        // "a" again.
        at = before.size() + std::strlen(replacement);
        if (once) break;
    }
    return replaced;
}
