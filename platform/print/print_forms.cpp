#include "platform/print/print_forms.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/env.h"
#include "platform/base/messages.h"
#include "platform/base/utf8.h"

namespace {

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool is_name(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), name_char);
}

// A whole positive number, else -1.
int number_of(std::string_view s) {
    if (s.empty() || s.size() > 6) return -1;
    int n = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// fn(line, its number from 1) for each line of text, the one after its
// last newline included.
template <class Fn>
void each_line(std::string_view text, Fn fn) {
    int number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        fn(text.substr(start, nl - start), ++number);
        start = nl + 1;
    }
}

std::vector<std::string_view> words_of(std::string_view s) {
    std::vector<std::string_view> w;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) w.push_back(s.substr(i, j - i));
        i = j;
    }
    return w;
}

// "name" or "name[n]" into name and element; false when malformed.
bool split_element(std::string_view s, std::string& name, int& element) {
    element = 0;
    const size_t b = s.find('[');
    if (b == std::string_view::npos) {
        name = std::string(s);
        return is_name(s) || s == "$page";
    }
    if (s.back() != ']') return false;
    element = number_of(s.substr(b + 1, s.size() - b - 2));
    name = std::string(s.substr(0, b));
    return is_name(name) && element >= 1;
}

class parser {
  public:
    parser(std::string_view file, std::vector<print_form>& forms, std::vector<std::string>& errors)
        : file_(file), forms_(forms), errors_(errors) {}

    void line(std::string_view text, int number) {
        lineno_ = number;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        const bool optional = text.size() >= 2 && text[0] == '?' && text[1] == '|';
        if (!text.empty() && (text[0] == '|' || optional)) {
            if (!section_open_) return fault("a layout line outside a section");
            layout_.push_back({std::string(text.substr(optional ? 2 : 1)), number, optional});
            return;
        }
        const std::vector<std::string_view> w = words_of(text);
        if (w.empty() || w[0][0] == '#') return;
        if (w[0][0] == '[') return application(text);
        if (w[0] == "form") return form(w);
        if (w[0] == "section") return section(w);
        if (w[0] == "field") return field(w);
        fault("not a form, section, field or layout line: " + std::string(w[0]));
    }

    void end() { close_form(); }

  private:
    struct layout_line {
        std::string text;
        int number;
        bool optional;
    };

    void fault(const std::string& what) {
        errors_.push_back(file_ + ":" + std::to_string(lineno_) + ": " + what);
        if (form_open_) form_bad_ = true;
    }

    void application(std::string_view text) {
        close_form();
        std::string_view t = text;
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
        if (t.size() < 2 || t.back() != ']') return fault("an application line must read [module/application]");
        const std::string_view a = t.substr(1, t.size() - 2);
        const size_t slash = a.find('/');
        if (!a.empty() && (slash == std::string_view::npos || !is_name(a.substr(0, slash)) ||
                           !is_name(a.substr(slash + 1))))
            return fault("an application line must read [module/application]");
        application_ = std::string(a);
    }

    void form(const std::vector<std::string_view>& w) {
        close_form();
        form_open_ = true;
        form_bad_ = false;
        current_ = print_form{};
        current_.application = application_;
        current_.origin = file_ + ":" + std::to_string(lineno_);
        if (w.size() < 2 || !is_name(w[1])) return fault("a form needs a name");
        current_.name = std::string(w[1]);
        for (size_t i = 2; i < w.size(); i += 2) {
            const int n = i + 1 < w.size() ? number_of(w[i + 1]) : -1;
            if (w[i] == "page" && n >= 0)
                current_.page = n;
            else
                return fault("unknown form option or missing number: " + std::string(w[i]));
        }
    }

    void section(const std::vector<std::string_view>& w) {
        close_section();
        if (!form_open_) return fault("a section outside a form");
        section_open_ = true;
        sect_ = print_section{};
        lines_ = 0;
        if (w.size() < 2 || !is_name(w[1])) return fault("a section needs a name");
        sect_.name = std::string(w[1]);
        if (current_.section(sect_.name)) fault("section " + sect_.name + " given twice");
        for (size_t i = 2; i < w.size(); i += 2) {
            const int n = i + 1 < w.size() ? number_of(w[i + 1]) : -1;
            if (n < 1) return fault("option " + std::string(w[i]) + " needs a number from 1");
            if (w[i] == "lines")
                lines_ = n;
            else if (w[i] == "at")
                sect_.at = n;
            else if (w[i] == "upto")
                sect_.upto = n;
            else
                return fault("unknown section option: " + std::string(w[i]));
        }
    }

    void field(const std::vector<std::string_view>& w) {
        if (!section_open_) return fault("a field outside a section");
        print_field f;
        const bool right = w.size() == 6 && w[5] == "right";
        if ((w.size() != 5 && !right) || !split_element(w[1], f.name, f.element) || f.name == "$page")
            return fault("a field line reads: field name[element] line column width [right]");
        f.line = number_of(w[2]);
        f.col = number_of(w[3]);
        f.width = number_of(w[4]);
        f.right = right;
        if (f.line < 1 || f.col < 1 || f.width < 1) return fault("field line, column and width count from 1");
        extra_.push_back({f, lineno_});
    }

    // Turns a layout line into its printed text and the fields it holds.
    void take_layout(const layout_line& l, int line_in_section) {
        lineno_ = l.number;
        std::string out;
        const std::string& t = l.text;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] != '{') {
                out += t[i];
                continue;
            }
            if (i + 1 < t.size() && t[i + 1] == '{') {
                out += '{';
                ++i;
                continue;
            }
            const size_t close = t.find('}', i);
            if (close == std::string::npos) {
                fault("a placeholder without its closing brace");
                out += t.substr(i);
                break;
            }
            std::string_view inner = std::string_view(t).substr(i + 1, close - i - 1);
            print_field f;
            f.right = !inner.empty() && inner[0] == '>';
            if (f.right) inner.remove_prefix(1);
            while (!inner.empty() && inner.back() == ' ') inner.remove_suffix(1);
            if (!split_element(inner, f.name, f.element)) fault("not a field name: {" + std::string(inner) + "}");
            f.line = line_in_section;
            f.col = static_cast<int>(utf8_chars(out)) + 1;
            f.width = static_cast<int>(close - i + 1);
            out.append(static_cast<size_t>(f.width), ' ');
            sect_.fields.push_back(f);
            i = close;
        }
        sect_.text.push_back(out);
        sect_.optional.push_back(l.optional);
    }

    void close_section() {
        if (!section_open_) return;
        section_open_ = false;
        const int here = lineno_;
        for (size_t i = 0; i < layout_.size(); ++i) take_layout(layout_[i], static_cast<int>(i) + 1);
        if (lines_ > 0 && lines_ < sect_.height())
            fault("section " + sect_.name + " has more layout lines than its lines " + std::to_string(lines_));
        while (sect_.height() < lines_) sect_.text.emplace_back();
        if (sect_.text.empty()) sect_.text.emplace_back();  // a section prints at least one line
        sect_.optional.resize(sect_.text.size(), false);
        for (const auto& [f, number] : extra_) {
            lineno_ = number;
            if (f.line > sect_.height()) fault("field " + f.name + " lies below its section");
            sect_.fields.push_back(f);
        }
        if (sect_.upto > 0 && sect_.at > 0 && sect_.at + sect_.height() - 1 > sect_.upto)
            fault("section " + sect_.name + " cannot fit between its at and upto lines");
        if (current_.page > 0 && (sect_.height() > current_.page || sect_.upto > current_.page ||
                                  sect_.at + sect_.height() - 1 > current_.page))
            fault("section " + sect_.name + " does not fit the page");
        layout_.clear();
        extra_.clear();
        lineno_ = here;
        current_.sections.push_back(std::move(sect_));
    }

    void close_form() {
        close_section();
        if (!form_open_) return;
        form_open_ = false;
        if (form_bad_) return;
        for (const print_form& f : forms_) {
            if (f.name == current_.name && f.application == current_.application) {
                errors_.push_back(current_.origin + ": form " + current_.name + " is already defined at " +
                                  f.origin);
                return;
            }
        }
        forms_.push_back(std::move(current_));
    }

    std::string file_;
    std::vector<print_form>& forms_;
    std::vector<std::string>& errors_;
    int lineno_ = 0;
    std::string application_;
    bool form_open_ = false, form_bad_ = false, section_open_ = false;
    print_form current_;
    print_section sect_;
    int lines_ = 0;
    std::vector<layout_line> layout_;
    std::vector<std::pair<print_field, int>> extra_;
};

// A file of the catalogue: its text and the names of the forms it
// defines, read at the first look-up; its forms and faults once a form it
// defines is looked for. A program prints a few forms out of many files.
struct catalogue_file {
    std::string name;  // as faults name it: "data/print/x.prt"
    std::string text;
    bool parsed = false;
    std::vector<print_form> forms;
    std::vector<std::string> errors;
};

struct catalogue {
    bool loaded = false;
    std::vector<catalogue_file> files;  // in name order
    // The files that define a form of the name, in name order.
    std::unordered_map<std::string, std::vector<size_t>> files_of;
    bool all_parsed = false;
    std::vector<std::string> errors;  // every file's, in file order
};

catalogue& cat() {
    static catalogue c;
    return c;
}

// The names after "form" on the form lines of text, found as the parser
// finds its form lines.
void note_form_names(catalogue& c, size_t file) {
    each_line(c.files[file].text, [&](std::string_view line, int) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '|' || (line.size() >= 2 && line[0] == '?' && line[1] == '|')) return;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line.compare(first, 4, "form") != 0) return;
        const std::vector<std::string_view> w = words_of(line);
        if (w.size() < 2 || w[0] != "form") return;
        std::vector<size_t>& files = c.files_of[std::string(w[1])];
        if (files.empty() || files.back() != file) files.push_back(file);
    });
}

void ensure_loaded() {
    catalogue& c = cat();
    if (c.loaded) return;
    c.loaded = true;
    const std::string dir = data_path("print");
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".prt") == 0) files.push_back(n);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    c.files.resize(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        std::ifstream in(dir + "/" + files[i]);
        std::stringstream text;
        text << in.rdbuf();
        c.files[i].name = "data/print/" + files[i];
        c.files[i].text = text.str();
        note_form_names(c, i);
    }
}

const std::vector<print_form>& forms_of(catalogue_file& f) {
    if (!f.parsed) {
        f.parsed = true;
        print_forms_parse(f.text, f.name, f.forms, f.errors);
    }
    return f.forms;
}

}  // namespace

const print_section* print_form::section(std::string_view n) const {
    for (const print_section& s : sections)
        if (s.name == n) return &s;
    return nullptr;
}

const print_field* print_form::field(std::string_view n) const {
    size_t fields = 0;
    for (const print_section& s : sections) fields += s.fields.size();
    if (index_.sections != sections.data() || index_.fields != fields) {
        index_.first.clear();
        for (const print_section& s : sections)
            for (const print_field& f : s.fields) index_.first.emplace(f.name, &f);
        index_.sections = sections.data();
        index_.fields = fields;
    }
    const auto it = index_.first.find(n);
    return it == index_.first.end() ? nullptr : it->second;
}

bool print_section::has_field(std::string_view n) const {
    if (index_.fields != fields.data() || index_.count != fields.size()) {
        index_.names.clear();
        for (const print_field& f : fields) index_.names.emplace(f.name, true);
        index_.fields = fields.data();
        index_.count = fields.size();
    }
    return index_.names.count(n) != 0;
}

bool print_form::field_limits(std::string_view n, int* first, int* last) const {
    bool found = false;
    int lo = 0, hi = 0;
    for (const print_section& s : sections) {
        for (const print_field& f : s.fields) {
            if (f.name != n) continue;
            if (!found || f.element < lo) lo = f.element;
            if (!found || f.element > hi) hi = f.element;
            found = true;
        }
    }
    if (first) *first = lo;
    if (last) *last = hi;
    return found;
}

void print_forms_parse(std::string_view text, std::string_view file, std::vector<print_form>& forms,
                       std::vector<std::string>& errors) {
    parser p(file, forms, errors);
    each_line(text, [&p](std::string_view line, int number) { p.line(line, number); });
    p.end();
}

const print_form* print_form_find(std::string_view name) {
    ensure_loaded();
    catalogue& c = cat();
    const auto files = c.files_of.find(std::string(name));
    if (files == c.files_of.end()) return nullptr;
    const std::string application = msg_application();
    const print_form* general = nullptr;
    for (const size_t file : files->second) {
        for (const print_form& f : forms_of(c.files[file])) {
            if (f.name != name) continue;
            if (!application.empty() && f.application == application) return &f;
            if (f.application.empty()) general = &f;
        }
    }
    return general;
}

namespace {
unsigned generation = 0;
}

void print_forms_reload() {
    cat() = catalogue{};
    ++generation;
}

unsigned print_forms_generation() { return generation; }

const std::vector<std::string>& print_forms_errors() {
    ensure_loaded();
    catalogue& c = cat();
    if (!c.all_parsed) {
        c.all_parsed = true;
        for (catalogue_file& f : c.files) {
            forms_of(f);
            c.errors.insert(c.errors.end(), f.errors.begin(), f.errors.end());
        }
    }
    return c.errors;
}
