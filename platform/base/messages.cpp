#include "platform/base/messages.h"

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <algorithm>
#include <cctype>

#include "platform/base/env.h"

namespace {

using text_map = std::map<std::string, std::string, std::less<>>;

// The texts of one folder of catalogue files.
struct catalogue_part {
    text_map general;
    std::map<std::string, text_map, std::less<>> sections;
};

struct catalogue {
    bool loaded = false;
    text_map general;
    std::map<std::string, text_map, std::less<>> sections;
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

template <class C>
void load_file(const std::string& path, C& c) {
    std::ifstream in(path);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        size_t k = line.find_first_of(" \t");
        std::string key = line.substr(0, k);
        std::string text;
        if (k != std::string::npos) {
            size_t t = line.find_first_not_of(" \t", k);
            if (t != std::string::npos) text = unescape(std::string_view(line).substr(t));
        }
        if (section.empty())
            c.general[key] = text;
        else
            c.sections[section][key] = text;
    }
}

template <class C>
void load_folder(const std::string& dir, C& c) {
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".msg") == 0) files.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) load_file(f, c);
}

void ensure_loaded() {
    catalogue& c = cat();
    if (c.loaded) return;
    c.loaded = true;
    load_folder(data_path("messages"), c);
}

const catalogue_part& language_part(catalogue& c) {
    auto l = c.languages.find(c.language);
    if (l == c.languages.end()) {
        l = c.languages.emplace(c.language, catalogue_part{}).first;
        load_folder(data_path("messages/" + c.language), l->second);
    }
    return l->second;
}

template <class M>
const std::string* lookup(const M& general, const std::map<std::string, text_map, std::less<>>& sections,
                          const std::string& current, std::string_view key) {
    if (!current.empty()) {
        auto s = sections.find(current);
        if (s != sections.end()) {
            auto m = s->second.find(key);
            if (m != s->second.end()) return &m->second;
        }
    }
    auto m = general.find(key);
    return m == general.end() ? nullptr : &m->second;
}

const std::string* find_text(std::string_view key) {
    ensure_loaded();
    catalogue& c = cat();
    if (!c.language.empty()) {
        const catalogue_part& l = language_part(c);
        if (const std::string* t = lookup(l.general, l.sections, c.current, key)) return t;
    }
    return lookup(c.general, c.sections, c.current, key);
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
    if (const std::string* t = find_text(key)) return substitute(*t, args);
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
