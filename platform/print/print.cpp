#include "platform/print/print.h"

#include "platform/print/current_spool.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/base/utf8.h"
#include "platform/print/field_format.h"
#include "platform/print/print_forms.h"
#include "platform/print/runlog.h"
#include "platform/print/spool.h"

int _bkgflag = 0;

namespace {

// ---------------------------------------------------------------- state

struct binding {
    bool set = false;
    std::string name;
    int element = 0;
    field_ref ref;
    bool copied = false;
    std::string copy;
    std::string format;
    // Whether a form held when the field was last bound shows it, and the
    // forms it was looked for in: a document binds the same fields by name
    // for each of its lines.
    bool found = false;
    std::vector<const print_form*> looked_in;
    unsigned generation = 0;
};

using value_key = std::pair<std::string, int>;
using value_map = std::map<value_key, std::string>;

// A field named with its element, "address[3]", fills that element of an
// array field; any other name is a plain field.
value_key key_of(const std::string& name) {
    const size_t open = name.find('[');
    if (open == std::string::npos || open == 0 || name.back() != ']') return {name, 0};
    const std::string digits = name.substr(open + 1, name.size() - open - 2);
    if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
        return {name, 0};
    return {name.substr(0, open), std::stoi(digits)};
}

struct heading {
    const print_form* form = nullptr;
    const print_section* section = nullptr;
    value_map values;
};

struct spool {
    int handle = 0;
    bool system_log = false;
    spool_info info;
    std::string dir;
    std::FILE* file = nullptr;
    int page = 1;                // current page
    int line = 0;                // lines printed on it
    bool body = false;           // a section other than the heading is on it
    bool feed_due = false;       // a form feed goes before the next line
    int pages = 0;               // pages that carry a line
    std::vector<const print_form*> forms;  // attached; the last is current
    heading head;
    std::string refused;  // section refused for lack of room on refused_page
    int refused_page = 0;
    int opened = 0;       // nesting of sysopen
};

std::vector<std::unique_ptr<spool>> spools;
spool loose;                   // forms used while no spool is open
int current = 0;               // handle of the current spool, 0 for none
std::vector<int> before_log;   // current spools saved by sysopen
std::vector<binding> bindings;  // by field number - 1
// Moves on whenever a field number takes another name or the bindings are
// cleared: what a section was found to show stands while it stays.
unsigned binding_names = 0;
bool finish_registered = false;
std::set<std::string> reported;  // missing forms and sections named once

constexpr size_t max_fields = 2000;

void report_once(const std::string& what) {
    if (reported.insert(what).second) printlog(what);
}

// The forms held point into the catalogue of print forms, which a reload
// of the forms frees: the holders let go of the forms taken up before it,
// as a spool closed lets go of its own, instead of reading freed forms.
unsigned forms_held_of = print_forms_generation();

void let_go_of_reloaded_forms() {
    if (forms_held_of == print_forms_generation()) return;
    forms_held_of = print_forms_generation();
    loose.forms.clear();
    loose.head = heading{};
    for (auto& s : spools) {
        s->forms.clear();
        s->head = heading{};
    }
}

spool* find_spool(int handle) {
    let_go_of_reloaded_forms();
    for (auto& s : spools)
        if (s->handle == handle) return s.get();
    return nullptr;
}

spool* current_spool() {
    let_go_of_reloaded_forms();
    return current ? find_spool(current) : nullptr;
}

// The spool whose forms answer field enquiries: the current one, else the
// loose list.
spool& form_holder() {
    spool* s = current_spool();
    return s ? *s : loose;
}

const print_form* current_form() {
    const spool& s = form_holder();
    return s.forms.empty() ? nullptr : s.forms.back();
}

// The forms runtime that usefield went to before the first print form was
// taken up; it gets usefield back once no print form is in use, so that a
// program that prints from a screen finds its screen's bindings as it left
// them.
form_owner owner_before_print = FORMS_SCREEN;

// Gives usefield back to the runtime that had it before printing, once no
// spool and no loose list holds a print form any more.
void release_forms_when_unused() {
    if (form_runtime_current() != FORMS_PRINT) return;
    if (!loose.forms.empty()) return;
    for (const auto& s : spools)
        if (!s->forms.empty()) return;
    form_runtime_use(owner_before_print);
}

// ---------------------------------------------------------------- values

std::string binding_text(const binding& b) {
    if (b.copied) return print_format_text(b.copy, b.format);
    return print_format_value(b.ref, b.format);
}

// The bound fields (their indexes in bindings, in order) that a section
// shows, found once for the section as it stands and the names bound: a
// document prints the same few sections for each of its lines, and binds
// many more fields than any one of them shows.
struct shown_fields {
    const print_section* section = nullptr;
    const print_field* fields = nullptr;
    size_t field_count = 0;
    unsigned forms = 0, names = 0;
    std::vector<size_t> shown;
};
std::vector<shown_fields> shown_cache;
constexpr size_t shown_cache_max = 32;

const std::vector<size_t>& shown_by(const print_section& section) {
    for (const shown_fields& c : shown_cache)
        if (c.section == &section && c.fields == section.fields.data() && c.field_count == section.fields.size() &&
            c.forms == print_forms_generation() && c.names == binding_names)
            return c.shown;
    if (shown_cache.size() >= shown_cache_max) shown_cache.clear();
    shown_fields& c = shown_cache.emplace_back();
    c.section = &section;
    c.fields = section.fields.data();
    c.field_count = section.fields.size();
    c.forms = print_forms_generation();
    c.names = binding_names;
    for (size_t i = 0; i < bindings.size(); ++i)
        if (bindings[i].set && section.has_field(bindings[i].name)) c.shown.push_back(i);
    return c.shown;
}

// The texts of the first count bound fields (all for -1); with only, of
// those that section shows.
value_map bound_values(int count, const print_section* only = nullptr) {
    value_map v;
    const size_t n = count < 0 ? bindings.size() : std::min(bindings.size(), static_cast<size_t>(count));
    if (only) {
        for (const size_t i : shown_by(*only)) {
            if (i >= n) break;
            const binding& b = bindings[i];
            v[{b.name, b.element}] = binding_text(b);
        }
        return v;
    }
    for (size_t i = 0; i < n; ++i) {
        const binding& b = bindings[i];
        if (b.set) v[{b.name, b.element}] = binding_text(b);
    }
    return v;
}

// The bound fields in binding order, for the plain line of a section that
// the catalogue lacks.
std::vector<print_pair> bound_pairs(int count) {
    std::vector<print_pair> p;
    const size_t n = count < 0 ? bindings.size() : std::min(bindings.size(), static_cast<size_t>(count));
    for (size_t i = 0; i < n; ++i) {
        const binding& b = bindings[i];
        if (!b.set) continue;
        std::string name = b.name;
        if (b.element > 0) name += "[" + std::to_string(b.element) + "]";
        p.push_back({name, binding_text(b)});
    }
    return p;
}

const std::string* value_of(const value_map& v, const std::string& name, int element) {
    auto it = v.find({name, element});
    // A plain field and element 1 are the same place.
    if (it == v.end() && element <= 1) it = v.find({name, element == 0 ? 1 : 0});
    return it == v.end() ? nullptr : &it->second;
}

bool looks_numeric(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c)) && !std::strchr("+-.,", c)) return false;
    return true;
}

// The text as it fits a field of width w characters: as it is when it
// fits; else without its blanks; a number still too wide shows as stars, so
// that no cut number is ever read as another amount; other text is cut,
// never within a character.
std::string fit(const std::string& text, int w) {
    const size_t width = static_cast<size_t>(w);
    if (utf8_chars(text) <= width) return text;
    std::string t(trim(text));
    if (utf8_chars(t) <= width) return t;
    if (looks_numeric(t)) return std::string(width, '*');
    t.resize(utf8_prefix(t, width));
    return t;
}

// A line as its characters, so that fields are placed by character column
// whatever the bytes of the texts before them.
std::vector<std::string> line_chars(std::string_view line) {
    std::vector<std::string> out;
    for (size_t i = 0; i < line.size();) {
        const size_t n = utf8_prefix(line.substr(i), 1);
        out.emplace_back(line.substr(i, n));
        i += n;
    }
    return out;
}

bool plain_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::vector<std::string> render(const print_section& s, const value_map& values, int page) {
    // The texts of the fields as placed, each at its line and column.
    struct placed_text {
        const print_field* field;
        std::string text;
    };
    std::vector<placed_text> placed;
    placed.reserve(s.fields.size());
    std::vector<bool> filled(s.text.size(), false);
    bool ascii = true;
    for (const std::string& l : s.text) ascii = ascii && plain_ascii(l);
    for (const print_field& f : s.fields) {
        std::string text;
        if (f.name == "$page") {
            text = std::to_string(page);
        } else if (const std::string* v = value_of(values, f.name, f.element)) {
            text = *v;
        } else {
            continue;
        }
        text = fit(text, f.width);
        if (!trim(text).empty()) filled[static_cast<size_t>(f.line - 1)] = true;
        const size_t chars = utf8_chars(text);
        if (f.right && chars < static_cast<size_t>(f.width)) text.insert(0, static_cast<size_t>(f.width) - chars, ' ');
        ascii = ascii && plain_ascii(text);
        placed.push_back({&f, std::move(text)});
    }
    std::vector<std::string> lines;
    if (ascii) {
        // One byte a character: the lines are laid out as they stand.
        lines = s.text;
        for (const placed_text& p : placed) {
            std::string& line = lines[static_cast<size_t>(p.field->line - 1)];
            const size_t at = static_cast<size_t>(p.field->col - 1);
            if (line.size() < at + p.text.size()) line.resize(at + p.text.size(), ' ');
            line.replace(at, p.text.size(), p.text);
        }
    } else {
        // Character by character, however many bytes each takes.
        std::vector<std::vector<std::string>> cells;
        for (const std::string& l : s.text) cells.push_back(line_chars(l));
        for (const placed_text& p : placed) {
            const std::vector<std::string> chars = line_chars(p.text);
            std::vector<std::string>& line = cells[static_cast<size_t>(p.field->line - 1)];
            const size_t at = static_cast<size_t>(p.field->col - 1);
            if (line.size() < at + chars.size()) line.resize(at + chars.size(), " ");
            for (size_t i = 0; i < chars.size(); ++i) line[at + i] = chars[i];
        }
        for (const std::vector<std::string>& c : cells) {
            std::string l;
            for (const std::string& ch : c) l += ch;
            lines.push_back(std::move(l));
        }
    }
    std::vector<std::string> out;
    for (size_t n = 0; n < lines.size(); ++n) {
        if (n < s.optional.size() && s.optional[n] && !filled[n]) continue;
        out.emplace_back(rtrim(lines[n]));
    }
    return out;
}

std::string plain_line(std::string_view section, const std::vector<print_pair>& fields) {
    std::string line = "[" + std::string(section) + "]";
    for (const print_pair& p : fields) line += " " + p.name + ": " + std::string(trim(p.value));
    return line;
}

// ---------------------------------------------------------------- output

void put(spool& s, const std::string& text) {
    if (s.system_log) {
        if (!runlog_append(text)) std::fputs(text.c_str(), stderr);
        return;
    }
    std::fputs(text.c_str(), s.file);
}

void write_lines(spool& s, const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
        if (!s.system_log && s.feed_due) {
            out += '\f';
            s.feed_due = false;
        }
        if (!s.system_log && s.line == 0) ++s.pages;
        out += l;
        out += '\n';
        ++s.line;
    }
    put(s, out);
}

void blank_lines(spool& s, int n) {
    if (n > 0) write_lines(s, std::vector<std::string>(static_cast<size_t>(n)));
}

// Ends the page when anything stands on it; the form feed waits for the
// next line, so that a job never ends on an empty page.
void new_page(spool& s) {
    if (s.line == 0) return;
    s.feed_due = true;
    ++s.page;
    s.line = 0;
    s.body = false;
}

void print_heading(spool& s) {
    if (s.head.section) write_lines(s, render(*s.head.section, s.head.values, s.page));
}

// On an empty page the heading comes first.
void open_page(spool& s, const print_section* printing) {
    if (s.line == 0 && s.head.section && s.head.section != printing) print_heading(s);
}

void move_to(spool& s, int line) {
    if (line <= 0) return;
    if (s.line > line - 1) new_page(s);
    open_page(s, nullptr);
    blank_lines(s, line - 1 - s.line);
}

// Prints a section on a paged spool; see print.h for the rules.
int put_section(spool& s, const print_form& form, const print_section& sect, const value_map& values) {
    if (s.system_log) {
        write_lines(s, render(sect, values, 0));
        printerr = 0;
        return 0;
    }
    if (sect.at > 0)
        move_to(s, sect.at);
    else
        open_page(s, &sect);
    const int limit = sect.upto > 0 ? sect.upto : (form.page > 0 ? form.page : INT_MAX);
    // The section's height as printed: its optional lines without a text
    // take no room. It is printed as laid out here unless a new page (and
    // page number) comes first.
    std::vector<std::string> lines = render(sect, values, s.page);
    const int height = static_cast<int>(lines.size());
    if (s.line + height > limit && s.body) {
        const bool again = s.refused == sect.name && s.refused_page == s.page;
        if (!s.head.section && !again) {
            s.refused = sect.name;
            s.refused_page = s.page;
            printerr = -1;
            return -1;
        }
        new_page(s);
        if (sect.at > 0)
            move_to(s, sect.at);
        else
            open_page(s, &sect);
        lines = render(sect, values, s.page);
    }
    write_lines(s, lines);
    s.body = true;
    printerr = 0;
    return 0;
}

// The section of that name among the spool's forms, the current form first.
const print_section* find_section(const spool& s, std::string_view name, const print_form** form) {
    for (auto it = s.forms.rbegin(); it != s.forms.rend(); ++it) {
        if (const print_section* sect = (*it)->section(name)) {
            *form = *it;
            return sect;
        }
    }
    return nullptr;
}

// plain gives the fields of the plain line, asked for only when the
// section is missing.
int print_values(std::string_view section, const value_map& values,
                 const std::function<std::vector<print_pair>()>& plain) {
    spool* s = current_spool();
    if (!s) {
        report_once(fmsg("print_no_spool", section));
        return -3;
    }
    const print_form* form = nullptr;
    const print_section* sect = find_section(*s, section, &form);
    if (!sect) {
        report_once(fmsg("print_section_missing", section,
                         s->forms.empty() ? std::string("-") : s->forms.back()->name));
        print_section line;
        line.name = std::string(section);
        line.text.push_back(plain_line(section, plain()));
        print_form none;
        put_section(*s, none, line, {});
        return -2;
    }
    return put_section(*s, *form, *sect, values);
}

// ---------------------------------------------------------------- closing

void save_info(spool& s) {
    s.info.pages = s.pages;
    if (!spool_write_info(s.dir, s.info)) printlog(fmsg("print_spool_failed", s.dir, std::strerror(errno)));
}

void close_spool(spool& s, const char* state) {
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    gettime();
    s.info.closed = std::string(sysdate) + " " + systime;
    s.info.state = state;
    s.info.background = _bkgflag == -1;
    save_info(s);
}

void remove_spool(int handle) {
    spools.erase(std::remove_if(spools.begin(), spools.end(), [&](const auto& s) { return s->handle == handle; }),
                 spools.end());
    before_log.erase(std::remove(before_log.begin(), before_log.end(), handle), before_log.end());
    if (current == handle) {
        current = 0;
        for (auto it = spools.rbegin(); it != spools.rend(); ++it) {
            if (!(*it)->system_log) {
                current = (*it)->handle;
                break;
            }
        }
    }
}

void at_finish() {
    finish_registered = false;
    print_close_all();
}

// ---------------------------------------------------------------- fields

int bind_field(int number, std::string_view name, int row, const field_ref& value, std::string_view format) {
    if (number < 1 || static_cast<size_t>(number) > max_fields) return -1;
    if (bindings.size() < static_cast<size_t>(number)) bindings.resize(static_cast<size_t>(number));
    binding& b = bindings[static_cast<size_t>(number - 1)];
    const bool same_name = b.set && b.name == name;
    if (!same_name) ++binding_names;
    b.set = true;
    b.name.assign(name);
    b.element = row < 0 ? 0 : row;
    b.ref = value;
    b.copied = false;
    b.copy.clear();
    b.format.assign(format);
    const std::vector<const print_form*>& forms = form_holder().forms;
    if (!same_name || b.generation != print_forms_generation() || b.looked_in != forms) {
        b.found = false;
        for (const print_form* f : forms)
            if (f->field(name)) {
                b.found = true;
                break;
            }
        b.looked_in = forms;
        b.generation = print_forms_generation();
    }
    return b.found ? 0 : -1;
}

void fill_info(const print_field& f, field_info* info, const print_form& form) {
    if (!info) return;
    *info = field_info{};
    field_set(info->name, f.name);
    const std::string format = "S" + std::to_string(f.width);
    field_set(info->format, format);
    info->type = 'S';
    info->width = f.width;
    form.field_limits(f.name, &info->first, &info->last);
    info->row = f.line;
    info->col = f.col;
}

const print_form* named_form(std::string_view form) {
    if (form.empty()) return current_form();
    for (const print_form* f : form_holder().forms)
        if (f->name == form) return f;
    return print_form_find(form);
}

int enquire(std::string_view form, std::string_view field, field_info* info) {
    const print_form* f = named_form(form);
    if (!f) return -1;
    const print_field* pf = f->field(field);
    if (!pf) return 0;
    fill_info(*pf, info, *f);
    return 1;
}

int enquire_nth(std::string_view form, int number, field_info* info) {
    const print_form* f = named_form(form);
    if (!f) return -1;
    int n = 0;
    for (const print_section& s : f->sections) {
        for (const print_field& pf : s.fields) {
            if (++n == number) {
                fill_info(pf, info, *f);
                return 1;
            }
        }
    }
    return 0;
}

int limits(std::string_view field, int* first, int* last) {
    const print_form* f = current_form();
    int lo = 0, hi = 0;
    if (!f || !f->field_limits(field, &lo, &hi)) return -1;
    if (first) *first = lo;
    if (last) *last = hi;
    return hi == 0 ? 1 : hi - lo + 1;
}

const form_runtime print_runtime{bind_field, enquire, enquire_nth, limits};

void register_runtime() { form_runtime_register(FORMS_PRINT, &print_runtime); }

const bool registered = (register_runtime(), true);

}  // namespace

// ---------------------------------------------------------------- spools

int spoolopn(int type, std::string_view title, int* handle, int* job) {
    (void)registered;
    if (handle) *handle = -1;
    if (job) *job = -1;
    const std::string dir = spool_dir();
    if (dir.empty()) {
        printlog(spool_company().empty() ? fmsg("print_no_company", getprog())
                                         : fmsg("print_spool_failed", spool_company_dir() + "/spool",
                                                std::strerror(errno)));
        return -1;
    }
    auto s = std::make_unique<spool>();
    s->dir = dir;
    s->file = spool_create(dir, getprog(), s->info);
    if (!s->file) {
        printlog(fmsg("print_spool_failed", dir, std::strerror(errno)));
        return -1;
    }
    s->handle = static_cast<int>(s->info.job);
    s->info.type = type;
    s->info.title = std::string(title.substr(0, 80));
    s->info.user = ch_getuser();
    save_info(*s);
    // A job number may come round again; the older handle must not be
    // taken for the new job.
    if (find_spool(s->handle)) spoolcl(s->handle);
    current = s->handle;
    if (handle) *handle = s->handle;
    if (job) *job = s->handle;
    // The forms used before any spool was open go on with this one.
    s->forms = std::move(loose.forms);
    loose.forms.clear();
    spools.push_back(std::move(s));
    if (!finish_registered) {
        finish_registered = true;
        onfinish(0, at_finish);
    }
    return current;
}

int splopen(int type, std::string_view title, int* handle, int* job) {
    return spoolopn(type, title, handle, job) > 0 ? 0 : -1;
}

int spoolcl(int handle) {
    spool* s = handle ? find_spool(handle) : current_spool();
    if (!s || s->system_log) return -1;
    close_spool(*s, "closed");
    remove_spool(s->handle);
    release_forms_when_unused();
    return 0;
}

int sp_setpr(int handle, std::string_view paper) {
    spool* s = handle ? find_spool(handle) : current_spool();
    if (!s || s->system_log) return -1;
    if (paper.find('.') != std::string_view::npos || !spool_plain_name(paper, 10)) return -1;
    s->info.paper = std::string(paper);
    save_info(*s);
    return 0;
}

int printspc(std::string_view text) {
    spool* s = current_spool();
    if (!s || s->system_log) return -1;
    s->info.heading = std::string(text.substr(0, 200));
    save_info(*s);
    return 0;
}

void print_close_all() {
    while (!spools.empty()) {
        spool& s = *spools.back();
        if (!s.system_log) {
            close_spool(s, "ended");
            printlog(fmsg("print_spool_ended", s.info.file));
        }
        spools.pop_back();
    }
    current = 0;
    before_log.clear();
    loose.forms.clear();
    bindings.clear();
    ++binding_names;
    release_forms_when_unused();
}

// ---------------------------------------------------------------- forms

int useprint(std::string_view form, int handle) {
    register_runtime();
    if (form_runtime_current() != FORMS_PRINT) owner_before_print = form_runtime_current();
    form_runtime_use(FORMS_PRINT);
    spool* s = handle ? find_spool(handle) : current_spool();
    if (handle && !s) return -1;
    const print_form* f = print_form_find(form);
    if (!f) {
        report_once(fmsg("print_form_missing", form, msg_application().empty() ? "-" : msg_application()));
        return -1;
    }
    spool& holder = s ? *s : loose;
    holder.forms.erase(std::remove(holder.forms.begin(), holder.forms.end(), f), holder.forms.end());
    holder.forms.push_back(f);
    if (s) current = s->handle;
    return 0;
}

int print_use_spool(int handle) {
    if (handle && !find_spool(handle)) return -1;
    current = handle;
    return 0;
}

int endprint(std::string_view form) {
    auto detach = [&](spool& s) {
        if (s.forms.empty()) return false;
        auto it = form.empty() ? s.forms.end() - 1
                               : std::find_if(s.forms.begin(), s.forms.end(),
                                              [&](const print_form* f) { return f->name == form; });
        if (it == s.forms.end()) return false;
        s.forms.erase(it);
        return true;
    };
    const auto detached = [] {
        release_forms_when_unused();
        return 0;
    };
    spool* cur = current_spool();
    if (cur && detach(*cur)) return detached();
    if (detach(loose)) return detached();
    if (form.empty()) return -1;
    for (auto& s : spools)
        if (detach(*s)) return detached();
    return -1;
}

int usefield_text(int number, std::string_view name, int element, std::string_view text, std::string_view format) {
    const int r = bind_field(number, name, element, field_ref{}, format);
    if (number >= 1 && static_cast<size_t>(number) <= bindings.size()) {
        binding& b = bindings[static_cast<size_t>(number - 1)];
        b.copied = true;
        b.copy.assign(text);
    }
    return r;
}

void print_clear_fields() {
    bindings.clear();
    ++binding_names;
}

// ---------------------------------------------------------------- printing

int printout(std::string_view section, int count) {
    // Only the fields the section shows are formatted: a document binds
    // many more for each of its lines.
    const print_section* sect = nullptr;
    if (const spool* s = current_spool()) {
        const print_form* form = nullptr;
        sect = find_section(*s, section, &form);
    }
    const print_section none;
    return print_values(section, bound_values(count, sect ? sect : &none), [count] { return bound_pairs(count); });
}

int newprintout(std::string_view section, int count) { return printout(section, count); }

int printblk(std::string_view section) { return printout(section, -1); }

int printblk(int handle, int line) {
    spool* s = handle ? find_spool(handle) : current_spool();
    if (!s) return -3;
    if (!s->system_log) move_to(*s, line);
    return 0;
}

int printtxt(std::string_view section) {
    return print_values(section, {}, [] { return std::vector<print_pair>{}; });
}

std::string print_arg(std::string_view s) { return std::string(s); }
std::string print_arg(long long n) { return std::to_string(n); }
std::string print_arg(double d) {
    if (!std::isfinite(d)) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

int printfld_list(std::string_view section, const std::vector<print_pair>& fields) {
    value_map v;
    for (const print_pair& p : fields) v[key_of(p.name)] = p.value;
    return print_values(section, v, [&fields] { return fields; });
}

std::vector<std::string> print_section_lines(std::string_view form, std::string_view section,
                                             const std::vector<print_pair>& fields) {
    value_map v;
    for (const print_pair& p : fields) v[key_of(p.name)] = p.value;
    const print_form* f = print_form_find(form);
    const print_section* sect = f ? f->section(section) : nullptr;
    if (!sect) return {plain_line(section, fields)};
    return render(*sect, v, 1);
}

int printhdx(std::string_view section, int count) {
    spool* s = current_spool();
    if (!s) return -3;
    const print_form* form = nullptr;
    const print_section* sect = find_section(*s, section, &form);
    if (!sect) {
        report_once(fmsg("print_section_missing", section,
                         s->forms.empty() ? std::string("-") : s->forms.back()->name));
        return -2;
    }
    if (s->system_log) return put_section(*s, *form, *sect, bound_values(count));
    const bool same = s->head.section == sect;
    s->head.form = form;
    s->head.section = sect;
    s->head.values = bound_values(count);
    if (s->line == 0 && !same) print_heading(*s);
    return 0;
}

int printpg() {
    spool* s = current_spool();
    if (!s) return -3;
    if (!s->system_log) new_page(*s);
    return 0;
}

int scrollcr(std::string_view section) {
    spool* s = current_spool();
    if (!s) return -3;
    const print_form* form = nullptr;
    const print_section* sect = find_section(*s, section, &form);
    if (!sect) return -2;
    if (!s->system_log && s->body && sect->upto > s->line) blank_lines(*s, sect->upto - s->line);
    return 0;
}

// ---------------------------------------------------------------- system log

int sysopen() {
    register_runtime();
    spool* log = find_spool(SYSTEM_LOG);
    if (!log) {
        auto s = std::make_unique<spool>();
        s->handle = SYSTEM_LOG;
        s->system_log = true;
        log = s.get();
        spools.push_back(std::move(s));
    }
    ++log->opened;
    before_log.push_back(current);
    current = SYSTEM_LOG;
    return 0;
}

int sysclose() {
    spool* log = find_spool(SYSTEM_LOG);
    if (!log) return -1;
    int back = 0;
    if (!before_log.empty()) {
        back = before_log.back();
        before_log.pop_back();
    }
    if (--log->opened <= 0) {
        spools.erase(std::remove_if(spools.begin(), spools.end(),
                                    [](const auto& s) { return s->handle == SYSTEM_LOG; }),
                     spools.end());
    }
    current = find_spool(back) ? back : 0;
    return 0;
}

int print_page() {
    const spool* s = current_spool();
    return s ? s->page : 0;
}

int print_line() {
    const spool* s = current_spool();
    return s ? s->line : 0;
}

int print_current_spool() { return current; }
