#include "platform/base/messages.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <deque>
#include <map>
#include <unordered_map>
#include <mutex>
#include <algorithm>
#include <cctype>

#include "platform/base/data_pack.h"
#include "platform/base/env.h"

namespace {

// Keys, sections and texts are views into the catalogue files' texts, which
// their part keeps: a program looks up a few dozen of some ten thousand
// messages, so the texts are taken apart (\n) only when one is asked for.
using text_map = std::unordered_map<std::string_view, std::string_view>;

// The texts of one folder of catalogue files.
struct catalogue_part {
    data_pack pack;               // the build's pack of the folder, when it matched
    std::deque<std::string> loose;  // else the folder's files as read
    text_map general;
    std::unordered_map<std::string_view, text_map> sections;
};

struct catalogue {
    bool loaded = false;
    catalogue_part base;   // data/messages
    std::string current;   // "module/application"
    std::string language;  // "" for the default texts
    std::map<std::string, catalogue_part, std::less<>> languages;
};

catalogue& cat() {
    static catalogue c;
    return c;
}

std::string unescape(std::string_view s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            r += '\n';
            ++i;
        } else {
            r += s[i];
        }
    }
    return r;
}

// Adds the messages of one file's text (kept by the caller) to c; a key
// given again overrides the text before it.
void load_text(std::string_view text, catalogue_part& c) {
    text_map* section = &c.general;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[' && line.back() == ']') {
            const std::string_view name = line.substr(1, line.size() - 2);
            section = name.empty() ? &c.general : &c.sections[name];
            continue;
        }
        size_t k = 0;
        while (k < line.size() && line[k] != ' ' && line[k] != '\t') ++k;
        size_t t = k;
        while (t < line.size() && (line[t] == ' ' || line[t] == '\t')) ++t;
        (*section)[line.substr(0, k)] = line.substr(t);
    }
}

// The catalogue files of dir in name order, later files overriding earlier
// ones; from the build's pack of the folder where kind names one and the
// pack still matches it.
void load_folder(const std::string& dir, catalogue_part& c, std::string_view kind = {}) {
    c.general.reserve(16384);
    if (!kind.empty() && data_pack_load(kind, dir, ".msg", c.pack)) {
        for (const data_pack_file& f : c.pack.files) load_text(f.text, c);
        return;
    }
    std::vector<std::string> files;
    data_folder_files(dir, ".msg", files);
    for (const std::string& f : files) {
        std::ifstream in(dir + "/" + f, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        c.loose.push_back(text.str());
        load_text(c.loose.back(), c);
    }
}

void ensure_loaded() {
    catalogue& c = cat();
    if (c.loaded) return;
    c.loaded = true;
    load_folder(data_path("messages"), c.base, "messages");
}

const catalogue_part& language_part(catalogue& c) {
    auto l = c.languages.find(c.language);
    if (l == c.languages.end()) {
        l = c.languages.try_emplace(c.language).first;
        load_folder(data_path("messages/" + c.language), l->second);
    }
    return l->second;
}

const std::string_view* lookup(const catalogue_part& part, const std::string& current, std::string_view key) {
    if (!current.empty()) {
        auto s = part.sections.find(current);
        if (s != part.sections.end()) {
            auto m = s->second.find(key);
            if (m != s->second.end()) return &m->second;
        }
    }
    auto m = part.general.find(key);
    return m == part.general.end() ? nullptr : &m->second;
}

// The text of key as written in its file, or null.
const std::string_view* find_text(std::string_view key) {
    ensure_loaded();
    catalogue& c = cat();
    if (!c.language.empty())
        if (const std::string_view* t = lookup(language_part(c), c.current, key)) return t;
    return lookup(c.base, c.current, key);
}

std::string substitute(const std::string& text, const std::vector<std::string>& args) {
    std::string r;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch != '%' || i + 1 >= text.size()) {
            r += ch;
            continue;
        }
        const char n = text[i + 1];
        if (n == '%') {
            r += '%';
            ++i;
            continue;
        }
        const char after = i + 2 < text.size() ? text[i + 2] : ' ';
        const bool spec_follows = std::isdigit(static_cast<unsigned char>(after)) || after == '.' ||
                                  std::string_view("sdifgecuxlh").find(after) != std::string_view::npos;
        if (n >= '1' && n <= '9' && !spec_follows) {
            const size_t a = static_cast<size_t>(n - '1');
            if (a < args.size()) r += args[a];
            ++i;
            continue;
        }
        // %[-+ 0#]*[0-9]*(.[0-9]*)?[l]*[sdifgecux]
        size_t j = i + 1;
        while (j < text.size() && std::string_view("-+ 0#").find(text[j]) != std::string_view::npos) ++j;
        while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
        while (j < text.size() && (text[j] == 'l' || text[j] == 'h')) ++j;
        if (j < text.size() && std::string_view("sdifgecux").find(text[j]) != std::string_view::npos) {
            if (next < args.size()) r += args[next];
            ++next;
            i = j;
            continue;
        }
        r += ch;
    }
    return r;
}

}  // namespace

std::string msg_arg(long long n) { return std::to_string(n); }

std::string msg_arg(double d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}

std::string fmsg_list(std::string_view key, const std::vector<std::string>& args) {
    if (const std::string_view* t = find_text(key)) return substitute(unescape(*t), args);
    std::string r(key);
    for (const std::string& a : args) r += " " + a;
    return r;
}

bool msg_exists(std::string_view key) { return find_text(key) != nullptr; }

void msg_set_application(std::string_view module, std::string_view application) {
    cat().current = module.empty() && application.empty()
                        ? std::string()
                        : std::string(module) + "/" + std::string(application);
}

std::string msg_application() { return cat().current; }

bool msg_set_language(std::string_view code) {
    if (code.size() > 16) return false;
    for (char ch : code)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_') return false;
    cat().language = std::string(code);
    return true;
}

std::string msg_language() { return cat().language; }

void msg_reload() {
    catalogue& c = cat();
    c = catalogue{};
}
