// The definitions of the data home, taken apart as far as they are needed.
#include <charconv>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/base/env.h"
#include "platform/base/strings.h"
#include "platform/db/table_defs.h"

struct home_table_defs::state {
    std::mutex guard;
    bool read = false;
    std::string dir;
    table_defs_texts texts;
    std::string fingerprint;
    std::unique_ptr<table_defs> all;  // once the whole set was asked for
    // Which definitions file defines a table first, by its file name
    // without the dot and by its logical name; made at the first search.
    bool indexed = false;
    std::unordered_map<std::string, size_t> file_of, name_of;
    std::map<size_t, std::unique_ptr<table_defs>> alone;  // files taken apart on their own

    void ensure_read() {
        if (read) return;
        read = true;
        dir = data_path("tables");
        table_defs_read(dir, texts);
        for (const auto& f : texts.files) table_defs_fingerprint_add(fingerprint, f.name, f.text);
    }

    const table_defs& whole() {
        ensure_read();
        if (!all) all = std::make_unique<table_defs>(table_defs_of(dir, texts));
        return *all;
    }

    // A table is defined by each line "table FILE NAME LENGTH DIRECTORY"
    // that the parser takes as one, whatever follows it.
    void ensure_indexed() {
        ensure_read();
        if (indexed) return;
        indexed = true;
        std::vector<std::string_view> w;
        for (size_t i = 0; i < texts.files.size(); ++i) {
            const std::string_view text = texts.files[i].text;
            size_t pos = 0;
            while (pos <= text.size()) {
                size_t eol = text.find('\n', pos);
                if (eol == std::string_view::npos) eol = text.size();
                const std::string_view line = text.substr(pos, eol - pos);
                pos = eol + 1;
                const size_t first = line.find_first_not_of(" \t\r");
                if (first == std::string_view::npos || line.compare(first, 5, "table") != 0) continue;
                table_defs_words(line, w);
                int length = 0;
                if (w.size() != 5 || w[0] != "table") continue;
                const auto [end, ec] = std::from_chars(w[3].data(), w[3].data() + w[3].size(), length);
                if (ec != std::errc() || end != w[3].data() + w[3].size()) continue;
                file_of.try_emplace(file_nodot(w[1]), i);
                name_of.try_emplace(std::string(w[2]), i);
            }
        }
    }

    // The definitions of one file alone; null when they do not stand alone
    // (a fault, or a table like one of another file): then only the whole
    // set answers as it would.
    const table_defs* file_alone(size_t i) {
        auto it = alone.find(i);
        if (it == alone.end()) {
            auto one = std::make_unique<table_defs>();
            table_defs_parse(texts.files[i].text, texts.files[i].name, *one);
            table_defs_check(*one);
            if (!one->errors.empty()) one.reset();
            it = alone.emplace(i, std::move(one)).first;
        }
        return it->second.get();
    }

    template <class Find>
    const db_description* search(const std::unordered_map<std::string, size_t>& index, const std::string& key,
                                 Find find) {
        if (all) return find(*all);
        ensure_indexed();
        const auto at = index.find(key);
        if (at == index.end()) return nullptr;
        const table_defs* one = file_alone(at->second);
        return find(one ? *one : whole());
    }
};

home_table_defs::home_table_defs() : s_(std::make_unique<state>()) {}
home_table_defs::~home_table_defs() = default;

home_table_defs::operator const table_defs&() const {
    const std::lock_guard<std::mutex> lock(s_->guard);
    return s_->whole();
}

const std::string& home_table_defs::fingerprint() const {
    const std::lock_guard<std::mutex> lock(s_->guard);
    s_->ensure_read();
    return s_->fingerprint;
}

const db_description* home_table_defs::by_file(std::string_view file) const {
    const std::lock_guard<std::mutex> lock(s_->guard);
    return s_->search(s_->file_of, file_nodot(file),
                      [file](const table_defs& defs) { return table_defs_by_file(defs, file); });
}

const db_description* home_table_defs::by_name(std::string_view name) const {
    const std::lock_guard<std::mutex> lock(s_->guard);
    return s_->search(s_->name_of, std::string(rtrim(name)),
                      [name](const table_defs& defs) { return table_defs_by_name(defs, name); });
}

const home_table_defs& table_defs_home() {
    static const home_table_defs home;
    return home;
}
