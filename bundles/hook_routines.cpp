// The routines that put a service in place (see hook_routines.h).
//
// A small reader of the code's own C++: it knows comments, literals,
// brackets, namespaces, function bodies and the shapes of declarations
// that this code writes, and nothing of templates beyond their brackets.
#include "bundles/hook_routines.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "platform/base/files.h"

namespace {

// pos is the token's offset in the blanked code. hook_code_only keeps every length, so the same
// offset finds the original spelling in the source text; body relies on this to read a note's
// literal.
struct token {
    std::string text;
    size_t pos = 0;
};

bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// Tests the first character only, which is enough for what tokens_of yields. Keywords pass too, so
// callers that need a real name also ask keywords().
bool is_ident(const std::string& s) { return !s.empty() && ident_start(s[0]); }

// Blanks a literal from its opening quote at i; the index after it.
size_t blank_literal(std::string& out, size_t i, char quote) {
    // Both quotes stay, so the literal remains one token of its old length. A backslash is blanked
    // together with the character after it, so the inner quote of "a\"b" does not end the literal;
    // a bare newline does.
    size_t j = i + 1;
    while (j < out.size() && out[j] != quote && out[j] != '\n') {
        if (out[j] == '\\' && j + 1 < out.size()) out[j++] = ' ';
        out[j++] = ' ';
    }
    return j < out.size() ? j + 1 : j;
}

// Expects the output of hook_code_only: escapes inside literals are already blanked, so the next
// quote of the same kind ends a literal.
std::vector<token> tokens_of(const std::string& code) {
    // The first match wins, so three-character operators stand before their shorter beginnings:
    // "<<=" is tried before "<<". A plain ">>" is not listed, so the end of vector<vector<int>>
    // gives two ">" tokens, each lowering the depth in parameters by one.
    static const char* const longer[] = {"<<=", ">>=", "...", "->*", "::", "->", "==", "!=", "<=", ">=", "&&", "||",
                                         "++",  "--",  "+=",  "-=",  "*=", "/=", "%=", "&=", "|=", "^=", "<<"};
    std::vector<token> out;
    for (size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        if (ident_start(c)) {
            while (j < code.size() && ident_char(code[j])) ++j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (j < code.size() && (ident_char(code[j]) || code[j] == '.')) ++j;
        } else if (c == '"' || c == '\'') {
            while (j < code.size() && code[j] != c) ++j;
            if (j < code.size()) ++j;
        } else {
            for (const char* op : longer)
                if (code.compare(i, std::char_traits<char>::length(op), op) == 0) {
                    j = i + std::char_traits<char>::length(op);
                    break;
                }
        }
        out.push_back({code.substr(i, j - i), i});
        i = j;
    }
    return out;
}

// For each bracket token the index of its partner (or the end).
std::vector<size_t> partners(const std::vector<token>& t) {
    // t.size() marks a bracket without a partner and also works as an end bound. In "f ( a [ 0 ]
    // )", tokens 0 to 6, match[1] is 6 and match[3] is 5. Angle brackets are not paired, since "<"
    // may be a comparison.
    std::vector<size_t> match(t.size(), t.size());
    std::vector<size_t> open;
    for (size_t i = 0; i < t.size(); ++i) {
        const std::string& s = t[i].text;
        if (s == "(" || s == "[" || s == "{") {
            open.push_back(i);
        } else if ((s == ")" || s == "]" || s == "}") && !open.empty()) {
            match[i] = open.back();
            match[open.back()] = i;
            open.pop_back();
        }
    }
    return match;
}

// Words that can stand where a name is looked for. function_head refuses them before a bracket, as
// in "if (", and parameters refuses them as the last word of an unnamed parameter, as in "unsigned
// int".
const std::set<std::string>& keywords() {
    static const std::set<std::string> k = {
        "if",     "for",      "while",    "switch",   "catch",  "return",   "sizeof",  "decltype", "alignof",
        "const",  "constexpr", "static",  "inline",   "auto",   "void",     "int",     "char",     "bool",
        "double", "long",     "unsigned", "short",    "float",  "signed",   "struct",  "class",    "enum",
        "union",  "typename", "template", "operator", "new",    "delete",   "noexcept", "volatile", "extern",
        "using",  "typedef",  "size_t",   "nullptr",  "true",   "false",    "this",    "do",       "else"};
    return k;
}

// What makes a type hold a service: a function type (a pointer to a
// function or a std::function), an alias of one or of an array of them,
// and a struct with a member of such a type. A struct that only holds
// another struct (a context with a services pointer) holds none itself.
std::set<std::string> callable_types(const std::vector<std::vector<token>>& all) {
    std::set<std::string> types;
    // Searches the tokens [from, to) for "(*", "::function" or a name already in types. Names are
    // compared bare, whatever namespace or file they come from.
    const auto holds = [&types](const std::vector<token>& t, size_t from, size_t to) {
        for (size_t k = from; k < to && k < t.size(); ++k) {
            if (t[k].text == "(" && k + 1 < to && t[k + 1].text == "*") return true;
            if (t[k].text == "function" && k > 0 && t[k - 1].text == "::") return true;
            if (types.count(t[k].text)) return true;
        }
        return false;
    };
    const auto aliases = [&] {
        // An alias may name another one that is declared later or in a later file, so the passes
        // repeat until one adds nothing. Only a new name sets grew, which is what ends the loop.
        for (bool grew = true; grew;) {
            grew = false;
            for (const std::vector<token>& t : all)
                for (size_t i = 0; i + 2 < t.size(); ++i) {
                    std::string name;
                    if (t[i].text == "using" && is_ident(t[i + 1].text) && t[i + 2].text == "=") {
                        size_t end = i + 3;
                        while (end < t.size() && t[end].text != ";") ++end;
                        if (holds(t, i + 3, end)) name = t[i + 1].text;
                    } else if (t[i].text == "typedef") {
                        for (size_t k = i + 1; k + 2 < t.size() && t[k].text != ";"; ++k)
                            if (t[k].text == "(" && t[k + 1].text == "*" && is_ident(t[k + 2].text))
                                name = t[k + 2].text;
                    }
                    if (!name.empty() && types.insert(name).second) grew = true;
                }
        }
    };
    aliases();
    // Collected apart from types while the scan runs. Added at once, a struct holding an earlier
    // services struct would count as callable itself, and the result would depend on the order of
    // the files.
    std::set<std::string> structs;
    for (const std::vector<token>& t : all) {
        const std::vector<size_t> match = partners(t);
        for (size_t i = 0; i + 2 < t.size(); ++i) {
            if ((t[i].text != "struct" && t[i].text != "class") || !is_ident(t[i + 1].text)) continue;
            // Steps over a base list to the opening brace. A ";" met first is a forward
            // declaration, and a "(" a function that returns the struct; neither has members to
            // search.
            size_t open = i + 2;
            while (open < t.size() && t[open].text != "{" && t[open].text != ";" && t[open].text != "(") ++open;
            if (open < t.size() && t[open].text == "{" && holds(t, open + 1, match[open]))
                structs.insert(t[i + 1].text);
        }
    }
    types.insert(structs.begin(), structs.end());
    // Runs again because an alias can also name one of the structs just added.
    aliases();
    return types;
}

struct parameter {
    std::string name;
    bool callable = false;
};

// Splits the brackets at commas of depth 0, so the comma in map<int, handler> does not end a
// parameter. Each parameter gets its name, if it has one, and whether its type can hold a service.
std::vector<parameter> parameters(const std::vector<token>& t, size_t open, size_t close,
                                  const std::set<std::string>& types) {
    std::vector<parameter> out;
    size_t from = open + 1;
    int depth = 0;
    for (size_t k = open + 1; k <= close; ++k) {
        const std::string& s = t[k].text;
        if (k < close && (s == "(" || s == "[" || s == "{" || s == "<")) ++depth;
        if (k < close && (s == ")" || s == "]" || s == "}" || s == ">")) --depth;
        if (k < close && s == ">>") depth -= 2;
        // The closing bracket ends the last parameter as a comma would. Empty brackets therefore
        // yield one parameter without a name, which body passes over.
        if (!(k == close || (s == "," && depth == 0))) continue;
        parameter p;
        size_t end = k;
        int d = 0;
        for (size_t m = from; m < k; ++m) {
            const std::string& x = t[m].text;
            if (x == "(" || x == "[" || x == "<") ++d;
            if (x == ")" || x == "]" || x == ">") --d;
            // A default value is cut off, so that "handler h = nullptr" is named h and nothing in
            // the default makes the parameter callable.
            if (x == "=" && d == 0) {
                end = m;
                break;
            }
        }
        for (size_t m = from; m < end; ++m) {
            const std::string& x = t[m].text;
            // A function pointer carries its name inside the brackets: "int (*fn)(int)" is
            // callable and named fn, though its last token is a bracket.
            if (x == "(" && m + 2 < end && t[m + 1].text == "*") {
                p.callable = true;
                if (is_ident(t[m + 2].text)) p.name = t[m + 2].text;
            }
            if (x == "function" && m > from && t[m - 1].text == "::") p.callable = true;
            if (types.count(x)) p.callable = true;
        }
        if (p.name.empty()) {
            size_t last = end;
            // Array bounds are stepped over from the right, so "handler table[4]" is named table.
            while (last > from && t[last - 1].text == "]") {
                size_t m = last - 1;
                while (m > from && t[m].text != "[") --m;
                last = m;
            }
            if (last > from + 0 && last - 1 >= from) {
                const std::string& x = t[last - 1].text;
                // A name needs at least one token of type before it. An unnamed parameter written
                // as the single word "handler" would otherwise take its type for its name.
                if (is_ident(x) && !keywords().count(x) && last - 1 > from) p.name = x;
            }
        }
        out.push_back(p);
        from = k + 1;
    }
    return out;
}

bool qualifier(const std::string& s) {
    return s == "const" || s == "noexcept" || s == "override" || s == "final" || s == "&" || s == "&&";
}

// Finds, in one source, the functions that store a callable parameter in something that outlives
// the call. It holds references to the source and the type set, so both must outlive the reader.
class source_reader {
public:
    // Members are initialised in the order they are declared at the end of the class: code_, then
    // t_ from it, then match_ from t_. Reordering those declarations would read a member not yet
    // built.
    source_reader(const hook_source& source, const std::set<std::string>& types)
        : source_(source), code_(hook_code_only(source.text)), t_(tokens_of(code_)), match_(partners(t_)),
          types_(types) {}

    void read(std::vector<hook_routine>& out) {
        // Must come before any body is read: a function may store into a name declared further
        // down the file.
        file_scope_names();
        // One entry per open brace, 'n' for a namespace or extern block and 'o' for anything else.
        // segment is the first token after the last ";" or brace, where the current declaration
        // starts.
        std::vector<char> stack;
        size_t segment = 0;
        for (size_t i = 0; i < t_.size(); ++i) {
            const std::string& s = t_[i].text;
            // True also for an empty stack. Inside a class or an initialiser it is false, so
            // methods defined within a class body are not read, while those defined outside it
            // are.
            const bool file_level = std::all_of(stack.begin(), stack.end(), [](char k) { return k == 'n'; });
            if (s == "{") {
                char kind = 'o';
                if (namespace_opens(segment, i)) {
                    kind = 'n';
                } else if (file_level) {
                    size_t open = 0, close = 0;
                    if (function_head(segment, i, open, close)) {
                        body(open, close, i, match_[i], out);
                        // Jumps to the closing brace, which the loop then steps past. The body's
                        // braces never reach the stack, so nothing has to be popped for them.
                        i = match_[i];
                        segment = i + 1;
                        continue;
                    }
                }
                stack.push_back(kind);
                segment = i + 1;
            } else if (s == "}") {
                if (!stack.empty()) stack.pop_back();
                segment = i + 1;
            } else if (s == ";") {
                segment = i + 1;
            }
        }
    }

private:
    // The names declared outside every function body, bracket and class
    // of the file (and a function pointer declared in its brackets).
    void file_scope_names() {
        // braces counts only the braces that are not namespaces, so names within a namespace still
        // count as file scope. namespace_brace remembers which kind each closing brace ends.
        int braces = 0, parens = 0;
        std::vector<bool> namespace_brace;
        size_t segment = 0;
        for (size_t i = 0; i < t_.size(); ++i) {
            const std::string& s = t_[i].text;
            if (s == "{") {
                size_t open = 0, close = 0;
                const bool ns = namespace_opens(segment, i);
                // A function's body is skipped whole, which keeps its locals out of the file's
                // names. The function's own name was taken before its brackets, so a later
                // "shared().rows = h" finds shared here.
                if (!ns && braces == 0 && parens == 0 && function_head(segment, i, open, close)) {
                    i = match_[i];
                    segment = i + 1;
                    continue;
                }
                namespace_brace.push_back(ns);
                if (!ns) ++braces;
                segment = i + 1;
                continue;
            }
            if (s == "}") {
                if (!namespace_brace.empty()) {
                    if (!namespace_brace.back()) --braces;
                    namespace_brace.pop_back();
                }
                segment = i + 1;
                continue;
            }
            if (s == ";") segment = i + 1;
            if (braces) continue;
            if (s == "(" || s == "[") ++parens;
            if (s == ")" || s == "]") --parens;
            if (!is_ident(s)) continue;
            // Inside brackets a name counts only right after "(*", as in "int (*hook)(int)".
            // Outside them every identifier is taken, types included.
            if (parens == 0 || (i >= 2 && t_[i - 1].text == "*" && t_[i - 2].text == "("))
                file_names_.insert(s);
        }
    }

    bool namespace_opens(size_t segment, size_t brace) const {
        for (size_t k = segment; k < brace; ++k) {
            if (t_[k].text == "namespace") return true;
            // The literal's text is blanked by now but its quotes are not, so the first character
            // still tells extern "C" from an extern declaration.
            if (t_[k].text == "extern" && k + 1 < brace && t_[k + 1].text[0] == '"') return true;
        }
        return false;
    }

    // True when the tokens before brace end a function's head: the
    // parameter brackets [open, close] after the function's name.
    bool function_head(size_t segment, size_t brace, size_t& open, size_t& close) const {
        // Works backwards from the brace: qualifiers, an optional trailing return type with
        // qualifiers before it, the closing bracket, its partner, then the name. open and close
        // hold the result only when true is returned.
        if (brace == 0 || brace <= segment) return false;
        size_t k = brace;
        while (k > segment && qualifier(t_[k - 1].text)) --k;
        if (k == segment) return false;
        if (t_[k - 1].text != ")") {
            // A trailing return type: "-> type" after the brackets.
            size_t arrow = k;
            while (arrow > segment && t_[arrow - 1].text != "->" && t_[arrow - 1].text != ")") --arrow;
            if (arrow == segment || t_[arrow - 1].text != "->") return false;
            k = arrow - 1;
            while (k > segment && qualifier(t_[k - 1].text)) --k;
            if (k == segment || t_[k - 1].text != ")") return false;
        }
        close = k - 1;
        open = match_[close];
        // A bracket without a partner has match_ equal to the token count and fails the first
        // test; brackets with no name before them fail the second.
        if (open >= close || open <= segment) return false;
        const std::string& name = t_[open - 1].text;
        if (!is_ident(name) || keywords().count(name)) return false;
        // An "=" before the brackets means an initialiser, and the other words a type, so the
        // brace that follows opens no function body.
        for (size_t m = segment; m < open; ++m)
            if (t_[m].text == "=" || t_[m].text == "struct" || t_[m].text == "class" || t_[m].text == "enum")
                return false;
        return true;
    }

    // The leftmost name of the expression that ends before index end.
    std::string root_before(size_t begin, size_t end) const {
        // Walks left over brackets and member operators. For "shared().rows[i]" it jumps from "]"
        // to "[", takes rows, steps over the dot, jumps the call brackets and ends with shared.
        std::string root;
        size_t k = end;
        while (k > begin) {
            const std::string& s = t_[k - 1].text;
            if ((s == ")" || s == "]") && match_[k - 1] < k - 1 && match_[k - 1] >= begin) {
                k = match_[k - 1];
                continue;
            }
            if (!is_ident(s)) break;
            root = s;
            --k;
            if (k > begin && (t_[k - 1].text == "." || t_[k - 1].text == "->" || t_[k - 1].text == "::")) {
                --k;
                continue;
            }
            break;
        }
        return root;
    }

    // True when the expression [from, to) keeps the parameter itself (not
    // a call of it, a test of it or a member of it called).
    bool keeps(const std::string& name, size_t from, size_t to) const {
        // Every occurrence is tried, and one that keeps the parameter is enough. In "hook = h ? h
        // : other" the first h is only tested, but the second is the value stored, so the answer
        // is true.
        for (size_t k = from; k < to; ++k) {
            if (t_[k].text != name) continue;
            const std::string before = k > from ? t_[k - 1].text : "";
            // After a member operator the word is another object's member that merely shares the
            // spelling; after "!", "||" or "&&" it is a truth value.
            if (before == "." || before == "->" || before == "::" || before == "!" || before == "||" ||
                before == "&&")
                continue;
            // A member read, a call, or a test of the parameter keeps nothing.
            const std::string after = k + 1 < to ? t_[k + 1].text : "";
            if (after == "(" || after == "." || after == "->" || after == "[" || after == "==" || after == "!=" ||
                after == "?" || after == "||" || after == "&&")
                continue;
            return true;
        }
        return false;
    }

    // The end of the expression that begins at from: its ';' or ',' or the
    // bracket that closes round it.
    size_t expression_end(size_t from, size_t limit) const {
        // Bracket pairs are jumped whole, so the comma in "wrap(h, 2);" does not end the
        // expression; its ";" does. Without any end the limit is returned.
        for (size_t k = from; k < limit; ++k) {
            const std::string& s = t_[k].text;
            if ((s == "(" || s == "[" || s == "{") && match_[k] < limit) {
                k = match_[k];
                continue;
            }
            if (s == ";" || s == "," || s == ")" || s == "]" || s == "}") return k;
        }
        return limit;
    }

    // Gathers the names that last beyond the call, then looks for the first assignment or
    // insertion that puts a callable parameter into one of them. Functions without one add nothing
    // to out.
    void body(size_t open, size_t close, size_t begin, size_t end, std::vector<hook_routine>& out) const {
        const std::vector<parameter> params = parameters(t_, open, close, types_);
        std::set<std::string> names;
        for (const parameter& p : params)
            if (!p.name.empty()) names.insert(p.name);
        std::set<std::string> statics;
        // Each identifier between static and the first ";", "=" or "{" is taken, so "static table
        // rows{}" adds both table and rows.
        for (size_t k = begin + 1; k < end; ++k)
            if (t_[k].text == "static")
                for (size_t m = k + 1; m < end && t_[m].text != ";" && t_[m].text != "=" && t_[m].text != "{"; ++m)
                    if (is_ident(t_[m].text)) statics.insert(t_[m].text);
        // A parameter hides a file-scope name of the same spelling, so a store through a parameter
        // does not count. statics is captured by reference, so names added below are seen at once.
        const auto lasting = [&](const std::string& root) {
            return !root.empty() && !names.count(root) && (file_names_.count(root) || statics.count(root));
        };
        // References into lasting storage: "auto& t = table();" and the
        // element of a range loop over it.
        for (size_t k = begin + 1; k + 2 < end; ++k) {
            // Going through the body in order lets references chain: after "auto& a = table();"
            // the line "auto& b = a.rows;" makes b lasting too. A copy, "auto a = table();", is
            // not followed, since a store into it ends with the call.
            if (t_[k].text == "&" && is_ident(t_[k + 1].text) && t_[k + 2].text == "=") {
                const size_t to = expression_end(k + 3, end);
                if (lasting(root_before(k + 3, to))) statics.insert(t_[k + 1].text);
            }
            if (t_[k].text == "for" && t_[k + 1].text == "(") {
                const size_t close_for = match_[k + 1];
                for (size_t m = k + 2; m + 2 < close_for; ++m)
                    if (t_[m].text == "&" && is_ident(t_[m + 1].text) && t_[m + 2].text == ":" &&
                        lasting(root_before(m + 3, close_for)))
                        statics.insert(t_[m + 1].text);
            }
        }
        hook_routine r;
        r.name = t_[open - 1].text;
        r.file = source_.path;
        // Stops at the first parameter kept, so a function is reported once at most, however many
        // stores it makes.
        for (size_t k = begin + 1; k < end && r.kept.empty(); ++k) {
            const std::string& s = t_[k].text;
            const bool assigns = s == "=";
            const bool adds = (s == "push_back" || s == "emplace_back" || s == "push_front" || s == "insert" ||
                               s == "emplace") &&
                              k + 1 < end && t_[k + 1].text == "(" && k >= 2 &&
                              (t_[k - 1].text == "." || t_[k - 1].text == "->");
            if (!assigns && !adds) continue;
            // For an insertion the object ends before the "." or "->" in front of the method name,
            // hence k - 1. In "table.push_back(h)" the root is table and the range searched for h
            // is what the call's brackets hold.
            const std::string root = root_before(begin + 1, adds ? k - 1 : k);
            if (!lasting(root)) continue;
            const size_t from = adds ? k + 2 : k + 1;
            const size_t to = adds ? match_[k + 1] : expression_end(from, end);
            // Only callable parameters are tried, in declaration order. A context pointer stored
            // beside the callback does not make a function a hook routine.
            for (const parameter& p : params)
                if (p.callable && !p.name.empty() && keeps(p.name, from, to)) {
                    // appends tells a routine that adds to a list from one that assigns.
                    r.kept = p.name;
                    r.appends = adds;
                    break;
                }
        }
        if (r.kept.empty()) return;
        // Only the first hook_note call is looked at. notes is set by the call itself, while noted
        // stays empty unless its first argument begins with a literal.
        for (size_t k = begin + 1; k + 1 < end; ++k) {
            if (t_[k].text != "hook_note" || t_[k + 1].text != "(") continue;
            r.notes = true;
            if (k + 2 < end && t_[k + 2].text[0] == '"') {
                const token& literal = t_[k + 2];
                // Read from the source text, because code_ has only blanks between the quotes. The
                // token's length less 2 leaves out both quotes, and escapes stay as they were
                // written.
                r.noted = source_.text.substr(literal.pos + 1, literal.text.size() - 2);
            }
            break;
        }
        out.push_back(r);
    }

    const hook_source& source_;
    std::string code_;
    std::vector<token> t_;
    std::vector<size_t> match_;
    const std::set<std::string>& types_;
    std::set<std::string> file_names_;
};

// A file counts as a test by "_test" anywhere in its name, by a "test_" prefix, or by a directory
// called exactly "testing".
bool test_source(const std::filesystem::path& p) {
    const std::string name = p.filename().string();
    if (name.find("_test") != std::string::npos || name.rfind("test_", 0) == 0) return true;
    for (const auto& part : p)
        if (part == "testing") return true;
    return false;
}

}  // namespace

// Replaces preprocessor lines, comments and the contents of literals with spaces. Length and
// newlines are kept, so an offset in the result is the same offset in the text. Whichever
// construct opens first is consumed whole, so "//" inside a literal starts no comment.
std::string hook_code_only(const std::string& text) {
    std::string out = text;
    bool line_start = true;
    for (size_t i = 0; i < out.size();) {
        const char c = out[i];
        if (c == '\n') {
            line_start = true;
            ++i;
            continue;
        }
        // Only blanks may come before the "#". Macro bodies go too, since an odd bracket in one
        // would upset the pairing in partners.
        if (line_start && c == '#') {
            // A preprocessor line, with its continuations.
            while (i < out.size() && out[i] != '\n') {
                if (out[i] == '\\' && i + 1 < out.size() && out[i + 1] == '\n') {
                    out[i] = ' ';
                    i += 2;
                    continue;
                }
                out[i++] = ' ';
            }
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) line_start = false;
        if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            // A comment that is never closed runs to the end of the text.
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n') out[i] = ' ';
        } else if (c == '"' && i > 0 && out[i - 1] == 'R' && (i < 2 || !ident_char(out[i - 2]))) {
            // The closing mark repeats the delimiter. For R"x(a"b)x" the quote is at 1 and the
            // bracket at 3, so close is )x" and is found at 7; stop is 7 + 3 - 1 = 9, the last
            // quote, which stays.
            const size_t paren = out.find('(', i);
            const std::string close = ")" + out.substr(i + 1, paren == std::string::npos ? 0 : paren - i - 1) + "\"";
            const size_t end = paren == std::string::npos ? std::string::npos : out.find(close, paren);
            const size_t stop = end == std::string::npos ? out.size() : end + close.size() - 1;
            for (size_t k = i + 1; k < stop; ++k)
                if (out[k] != '\n') out[k] = ' ';
            i = stop + 1;
        } else if (c == '"' || c == '\'') {
            i = blank_literal(out, i, c);
        } else {
            ++i;
        }
    }
    return out;
}

// Reads the .h and .cpp files under each floor, test sources left out. A floor that does not exist
// is skipped, and paths are given relative to root.
std::vector<hook_source> hook_sources(const std::filesystem::path& root, const std::vector<std::string>& floors) {
    std::vector<hook_source> out;
    for (const std::string& floor : floors) {
        std::error_code ec;
        if (!std::filesystem::exists(root / floor, ec)) continue;
        std::vector<std::filesystem::path> paths;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / floor, ec)) {
            const std::string ext = e.path().extension().string();
            if ((ext == ".h" || ext == ".cpp") && !test_source(e.path())) paths.push_back(e.path());
        }
        // Directory iteration has no fixed order; sorting gives the same order of sources, and so
        // of routines found, on each run.
        std::sort(paths.begin(), paths.end());
        for (const auto& p : paths) {
            std::string text;
            file_read(p.string(), text);
            out.push_back({std::filesystem::relative(p, root).string(), text});
        }
    }
    return out;
}

// Takes two passes, because a callback type declared in one file is used by routines in others:
// types must be complete before the first reader runs. Results follow the order of the sources,
// then of the functions within each.
std::vector<hook_routine> hook_routines_find(const std::vector<hook_source>& sources) {
    std::vector<std::vector<token>> all;
    for (const hook_source& s : sources) all.push_back(tokens_of(hook_code_only(s.text)));
    const std::set<std::string> types = callable_types(all);
    std::vector<hook_routine> out;
    for (const hook_source& s : sources) source_reader(s, types).read(out);
    return out;
}

// Collects names by spelling alone, without looking at parameters, so the result can be set
// against what hook_routines_find reads from the bodies.
std::set<std::string> hook_setters_declared(const std::vector<hook_source>& sources) {
    std::set<std::string> names;
    for (const hook_source& s : sources) {
        // The length test comes first, as size() - 2 would wrap round on a shorter path.
        if (s.path.size() < 2 || s.path.compare(s.path.size() - 2, 2, ".h") != 0) continue;
        const std::vector<token> t = tokens_of(hook_code_only(s.text));
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            const std::string& x = t[i].text;
            // "_set_" has to stand inside the name: poline_set_later_hooks( is taken, set_hooks(
            // is not. Names with capitals or a leading underscore are dropped below, and a
            // repeated name is kept once.
            if (t[i + 1].text != "(" || x.find("_set_") == std::string::npos || !is_ident(x)) continue;
            if (std::all_of(x.begin(), x.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)) ||
                                                                    std::isdigit(static_cast<unsigned char>(c)) ||
                                                                    c == '_'; }) &&
                x.front() != '_')
                names.insert(x);
        }
    }
    return names;
}
