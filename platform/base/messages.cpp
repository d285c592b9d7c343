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

struct catalogue {
    bool loaded = false;
    std::map<std::string, std::string, std::less<>> general;
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> sections;
    std::string current;  // "module/application"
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

void load_file(const std::string& path, catalogue& c) {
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

void ensure_loaded() {
    catalogue& c = cat();
    if (c.loaded) return;
    c.loaded = true;
    const std::string dir = data_path("messages");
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

const std::string* find_text(std::string_view key) {
    ensure_loaded();
    catalogue& c = cat();
    if (!c.current.empty()) {
        auto s = c.sections.find(c.current);
        if (s != c.sections.end()) {
            auto m = s->second.find(key);
            if (m != s->second.end()) return &m->second;
        }
    }
    auto m = c.general.find(key);
    return m == c.general.end() ? nullptr : &m->second;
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

void msg_reload() {
    catalogue& c = cat();
    c = catalogue{};
}
