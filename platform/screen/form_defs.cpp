/*
 * Reads the text files that describe screen forms and looks up a form by module, application and
 * name. form_find loads an application's file on first use and keeps the result in a cache. The
 * loading is done by form_file_check, which splits each line into words with tokenize, decodes
 * field formats with parse_field_format and stops at the first error, returned as text. The forms
 * handed out point into the cache, so they last only until form_defs_reload empties it.
 */
#include "platform/screen/form_defs.h"

#include <cctype>
#include <fstream>
#include <map>
#include <memory>

#include "platform/base/env.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"

namespace {

// Takes 1 to 40 letters, digits, "_" or "-". form_find builds a file path from such names, so
// leaving out "/" and "." keeps a name from leading to another directory.
bool plain_name(std::string_view s) {
    if (s.empty() || s.size() > 40) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

// Field names may also end in ":", the mark of a caption field that shows a
// column's label ("contract_number_:").
bool field_name(std::string_view s) {
    // Just one colon is taken off, so "a::" is refused, and so is ":" alone, which leaves an empty
    // name.
    if (!s.empty() && s.back() == ':') s.remove_suffix(1);
    return plain_name(s);
}

// A line split into words; a word may be "quoted" (with \" and \\ inside)
// and key=value pairs keep the key and the value apart.
struct token {
    std::string key;  // empty for a plain word
    std::string value;
};

// Adds the words of the line to out; an empty line or one with only a remark adds none. The one
// error is an unclosed quote, and out may then already hold earlier words.
bool tokenize(const std::string& line, std::vector<token>& out, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // A "#" starts a remark only where a word could start; inside a word or quotes it is an
        // ordinary character.
        if (line[i] == '#') break;
        token t;
        // Reads one word from i and moves i past it. Unquoted text ends at a blank or "=", so
        // label=Two words gives the label Two and a separate word; a value with blanks needs
        // quotes.
        auto read_value = [&](std::string& v) -> bool {
            if (i < line.size() && line[i] == '"') {
                ++i;
                while (i < line.size() && line[i] != '"') {
                    if (line[i] == '\\' && i + 1 < line.size()) ++i;
                    v += line[i++];
                }
                if (i >= line.size()) {
                    error = "unclosed quote";
                    return false;
                }
                ++i;
                return true;
            }
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '=') v += line[i++];
            return true;
        };
        std::string first;
        // Noted before the read moves i on: a quoted word is not taken as a key, even with "="
        // after it.
        const bool quoted = line[i] == '"';
        if (!read_value(first)) return false;
        if (!quoted && i < line.size() && line[i] == '=') {
            ++i;
            t.key = first;
            if (!read_value(t.value)) return false;
        } else {
            t.value = first;
        }
        out.push_back(std::move(t));
    }
    return true;
}

// Digits only, so signs and blanks fail. At most four digits are accepted, which keeps v from
// overflowing, and out is left alone on failure.
bool to_int(const std::string& s, int lo, int hi, int& out) {
    if (s.empty() || s.size() > 4) return false;
    int v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

struct app_forms {
    std::vector<form_def> forms;
};

std::map<std::string, std::unique_ptr<app_forms>>& cache() {
    static std::map<std::string, std::unique_ptr<app_forms>> c;
    return c;
}

}  // namespace

// Compares the whole name, a closing colon included, so "x" and "x:" are two fields. Gives the
// index in fields, or -1.
int form_def::find(std::string_view field) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == field) return static_cast<int>(i);
    return -1;
}

// Reads an optional "-", a letter in either case, a width from 1 to 999 and an optional "." with
// decimals: "-n8.2" gives type N, width 8, decimals 2 and display_only. On failure some of the
// results may already have been set.
bool parse_field_format(std::string_view f, char& type, int& width, int& decimals, bool& display_only) {
    display_only = false;
    if (!f.empty() && f[0] == '-') {
        display_only = true;
        f.remove_prefix(1);
    }
    if (f.empty() || !std::isalpha(static_cast<unsigned char>(f[0]))) return false;
    type = static_cast<char>(std::toupper(static_cast<unsigned char>(f[0])));
    size_t i = 1;
    int w = 0;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])) && w < 1000) w = w * 10 + (f[i++] - '0');
    // The loop above stops once w reaches 1000, so a long row of digits cannot overflow: "12345"
    // stops at 1234 and is refused here.
    if (w < 1 || w > 999) return false;
    width = w;
    // Without a point, N and M get 0 decimals and other types -1. A point with nothing after it
    // also gives -1, so "N8" and "N8." differ.
    decimals = type == 'N' || type == 'M' ? 0 : -1;
    if (i < f.size() && f[i] == '.') {
        ++i;
        if (i == f.size()) {
            decimals = -1;
        } else {
            int d = 0;
            while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])) && d < 100) d = d * 10 + (f[i++] - '0');
            decimals = d;
        }
    }
    // Anything left over makes the format wrong, as the x in "N8x".
    return i == f.size();
}

// Returns "" for a good file, otherwise the path, mostly a line number, and the error. out is
// replaced only when the whole file is good; a null out just checks the file.
std::string form_file_check(const std::string& path, std::vector<form_def>* out) {
    std::ifstream in(path);
    if (!in) return path + ": cannot be read";
    std::vector<form_def> forms;
    // Points at the open form inside forms. Growing the vector could move the forms, but one is
    // added only while cur is null, and cur is set again right after.
    form_def* cur = nullptr;
    std::string line;
    int n = 0;
    // Captures n by reference, so the message carries the number of the line being read at that
    // moment.
    auto fail = [&](const std::string& what) { return path + ":" + std::to_string(n) + ": " + what; };
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<token> t;
        std::string err;
        if (!tokenize(line, t, err)) return fail(err);
        if (t.empty()) continue;
        const std::string& word = t[0].value;
        if (!t[0].key.empty()) return fail("a line starts with form, text, field or end");
        if (word == "form") {
            if (cur) return fail("form " + cur->name + " has no end");
            if (t.size() < 2 || !plain_name(t[1].value)) return fail("form needs a plain name");
            for (const form_def& f : forms)
                if (f.name == t[1].value) return fail("form " + t[1].value + " defined twice");
            forms.emplace_back();
            cur = &forms.back();
            cur->name = t[1].value;
            for (size_t k = 2; k < t.size(); ++k) {
                if (t[k].key == "title")
                    cur->title = t[k].value;
                else
                    return fail("form takes only title=");
            }
        } else if (word == "end") {
            if (!cur) return fail("end without form");
            cur = nullptr;
        } else if (word == "text") {
            if (!cur) return fail("text outside a form");
            form_text_def d;
            if (t.size() != 4 || !t[3].key.empty() || !to_int(t[1].value, 1, 200, d.row) ||
                !to_int(t[2].value, 1, 400, d.col))
                return fail("text needs ROW COL \"TEXT\"");
            d.text = t[3].value;
            cur->texts.push_back(std::move(d));
        } else if (word == "field") {
            if (!cur) return fail("field outside a form");
            form_field_def d;
            if (t.size() < 5 || !t[1].key.empty() || !t[2].key.empty() || !t[3].key.empty() || !t[4].key.empty())
                return fail("field needs NAME FORMAT ROW COL");
            d.name = t[1].value;
            // The limit of 30 counts the closing colon too, and is tighter than the 40 of
            // plain_name.
            if (!field_name(d.name) || d.name.size() > 30) return fail("field name " + d.name + " is not a plain name");
            if (cur->find(d.name) >= 0) return fail("field " + d.name + " defined twice");
            d.format = t[2].value;
            if (!parse_field_format(d.format, d.type, d.width, d.decimals, d.display_only))
                return fail("field " + d.name + ": bad format " + d.format);
            if (!to_int(t[3].value, 1, 200, d.row) || !to_int(t[4].value, 1, 400, d.col))
                return fail("field " + d.name + ": bad position");
            for (size_t k = 5; k < t.size(); ++k) {
                const token& o = t[k];
                if (o.key == "label")
                    d.label = o.value;
                else if (o.key == "init")
                    d.init = o.value;
                else if (o.key == "array") {
                    // Options may come in any order after the first five words; a value that is no
                    // number or out of range rejects the whole file.
                    if (!to_int(o.value, 1, 200, d.count)) return fail("field " + d.name + ": bad array size");
                } else if (o.key == "step") {
                    if (!to_int(o.value, 0, 50, d.step)) return fail("field " + d.name + ": bad step");
                } else if (o.key == "wrap") {
                    if (!to_int(o.value, 1, 200, d.wrap)) return fail("field " + d.name + ": bad wrap");
                } else if (o.key == "colstep") {
                    if (!to_int(o.value, 0, 200, d.colstep)) return fail("field " + d.name + ": bad colstep");
                } else if (o.key.empty() && o.value == "optional") {
                    d.optional = true;
                } else
                    return fail("field " + d.name + ": unknown option " + (o.key.empty() ? o.value : o.key));
            }
            cur->fields.push_back(std::move(d));
        } else {
            return fail("unknown word " + word);
        }
    }
    if (cur) return path + ": form " + cur->name + " has no end";
    if (out) *out = std::move(forms);
    return "";
}

// Null means a module or application name that is not plain, an application without a readable
// file, or no form of that name. name needs no check of its own, as it is only compared and never
// becomes part of a path.
const form_def* form_find(std::string_view module, std::string_view application, std::string_view name) {
    if (!plain_name(module) || !plain_name(application)) return nullptr;
    const std::string app = std::string(module) + "/" + std::string(application);
    auto& c = cache();
    auto it = c.find(app);
    if (it == c.end()) {
        auto forms = std::make_unique<app_forms>();
        const std::string path = data_path("forms/" + app + ".frm");
        std::ifstream probe(path);
        // A file that cannot be opened is no error: the application is cached with no forms and
        // not looked for again until a reload. A file that opens but has a mistake goes to
        // aborterr.
        if (probe) {
            const std::string err = form_file_check(path, &forms->forms);
            if (!err.empty()) aborterr(fmsg("form_file_bad", err));
            for (form_def& f : forms->forms) f.app = app;
        }
        it = c.emplace(app, std::move(forms)).first;
    }
    for (const form_def& f : it->second->forms)
        if (f.name == name) return &f;
    return nullptr;
}

// Frees every loaded form, so pointers from form_find must not be used after this; the next lookup
// reads the file again.
void form_defs_reload() { cache().clear(); }
