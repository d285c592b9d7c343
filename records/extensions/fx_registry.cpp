/*
 * Reads tab-separated definition files and their index into an fx_registry, and finds definitions
 * and index lines by file number. One Loader goes through the files line by line and appends to
 * the registry, so a line below a def or an item belongs to the last one added. Once the
 * definitions are in, their file numbers are sorted into by_file; this must happen before the
 * index is read, because each index line is checked against that table. The first fault stops the
 * load with a message. The lookups are binary searches and rely on the order set up here.
 */
#include "records/extensions/fx_registry.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "platform/base/data_pack.h"
#include "platform/base/env.h"
#include "platform/base/files.h"
#include "platform/base/process.h"

namespace {

// Large enough for any row, struct or file number, small enough that sums
// of offsets and widths never overflow.
constexpr long max_number = 1000000;

// Keeps empty parts, so "a,,b" gives three and an empty text gives one; the result therefore has
// at least one element and f[0] may be read unchecked. The parts are views into s and last only as
// long as its characters.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) return out;
        start = p + 1;
    }
}

// Accepts the text only if it is a number from end to end: an empty text, "12x", " 12" and "+12"
// all fail. Values outside low to max_number fail too, and out then keeps its old value.
bool number(std::string_view s, int32_t& out, long low = 0) {
    long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < low || v > max_number) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// ROWLEN: "N", "sql:A:B" or "converted:A:B".
bool row_lengths(std::string_view s, fx_row_choice& choice, int32_t& first, int32_t& second) {
    // "420" gives fixed with 420 in both lengths; "sql:420:400" gives ansisql with 420 first and
    // 400 second. "sql:420" has two parts and is refused.
    std::vector<std::string_view> p = split(s, ':');
    if (p.size() == 1) {
        choice = fx_row_choice::fixed;
        if (!number(p[0], first, 1)) return false;
        second = first;
        return true;
    }
    if (p.size() != 3) return false;
    if (p[0] == "sql") {
        choice = fx_row_choice::ansisql;
    } else if (p[0] == "converted") {
        choice = fx_row_choice::st_audit_converted;
    } else {
        return false;
    }
    return number(p[1], first, 1) && number(p[2], second, 1);
}

// "CHARS" between double quotes, taken as they stand.
bool quoted(std::string_view s, std::string& out) {
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    s = s.substr(1, s.size() - 2);
    // There is no escape for a quote inside the text. Nothing between the quotes is accepted here
    // as an empty string; fill_line refuses it itself.
    if (s.find('"') != std::string_view::npos) return false;
    out = std::string(s);
    return true;
}

// A name of a table or function: one word without blanks.
bool word(std::string_view s) {
    // A lone "-" passes, so a caller for which it means no function has to test for it.
    return !s.empty() && s.find_first_of(" \"") == std::string_view::npos;
}

// Holds the position within the current file and turns each line into registry entries. It keeps a
// reference to the registry and a pointer for the message, both of which must outlive it.
class Loader {
public:
    Loader(fx_registry& reg, std::string* error) : reg_(reg), error_(error) {}

    bool load_fx(const std::filesystem::path& path) {
        where_ = path.filename().string();
        // Without this reset, a line ahead of the first def would be added to the last definition
        // of the previous file.
        in_def_ = false;
        in_item_ = false;
        return each_line(path, [this](std::string_view line) { return fx_line(line); });
    }

    bool load_index(const std::filesystem::path& path) {
        where_ = path.filename().string();
        return each_line(path, [this](std::string_view line) { return index_line(line); });
    }

    // Returns false so that a handler can report and stop in one statement. The pointer is written
    // without a test and must not be null.
    bool fail(const std::string& reason) {
        *error_ = where_ + ":" + std::to_string(line_no_) + ": " + reason;
        return false;
    }

private:
    template <class F>
    bool each_line(const std::filesystem::path& path, F f) {
        std::string text;
        line_no_ = 0;
        if (!file_read(path.string(), text)) return fail("cannot be read");
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // Counted before blank and comment lines are skipped, so the number in a message
            // matches the line in the file.
            ++line_no_;
            // Taken off before the test for an empty line, so a line holding just a carriage
            // return is skipped too.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            // The view points into line, which the next getline overwrites; a handler must copy
            // what it keeps.
            if (!f(std::string_view(line))) return false;
        }
        return true;
    }

    // The order of the tests guards the accessors: def() is not reached before a def line has been
    // read, nor item() before the definition has an item. Both call back() on a vector, which is
    // undefined when it is empty.
    bool fx_line(std::string_view line) {
        std::vector<std::string_view> f = split(line, '\t');
        std::string_view kind = f[0];
        if (kind == "def") return def_line(f);
        if (!in_def_) return fail("\"" + std::string(kind) + "\" before the first def");
        if (kind == "rowkey") return rowkey_line(f);
        if (kind == "keyfn") {
            if (in_item_) return fail("keyfn belongs before the items");
            return function_line(f, def().key_fn);
        }
        if (kind == "item") return item_line(f);
        if (!in_item_) return fail("\"" + std::string(kind) + "\" before the definition's first item");
        if (kind == "default") return function_line(f, item().default_fn);
        if (kind == "fill") return fill_line(f);
        if (kind == "move") return function_line(f, item().move_fn);
        if (kind == "col") return col_line(f);
        return fail("unknown line \"" + std::string(kind) + "\"");
    }

    // For example, files "12,13", tables "A,B", length "sql:420:400" and size "900" give one
    // definition that serves both files, with A belonging to 12 and B to 13.
    bool def_line(const std::vector<std::string_view>& f) {
        if (f.size() != 5) return fail("def needs files, tables, row length and struct size");
        fx_def d;
        // Kept because two faults, a definition without items and a file defined twice, show up
        // only after this line has been left.
        d.origin = where_ + ":" + std::to_string(line_no_);
        std::vector<std::string_view> files = split(f[1], ',');
        std::vector<std::string_view> tables = split(f[2], ',');
        if (files.size() > 2 || files.size() != tables.size())
            return fail("def names one or two files, with a table for each");
        for (size_t i = 0; i < files.size(); ++i) {
            int32_t n = 0;
            if (!number(files[i], n)) return fail("bad file number \"" + std::string(files[i]) + "\"");
            if (!word(tables[i])) return fail("bad table name");
            d.files.push_back(n);
            d.tables.emplace_back(tables[i]);
        }
        if (!row_lengths(f[3], d.row_choice, d.row_length, d.row_length_other))
            return fail("bad base row length \"" + std::string(f[3]) + "\"");
        if (!number(f[4], d.struct_size, 1)) return fail("bad struct size");
        // Added once every field has passed, so a refused def leaves no partial entry. Growing the
        // vector may move the earlier definitions, so a reference from def() must not be held
        // across it.
        reg_.defs.push_back(std::move(d));
        in_def_ = true;
        in_item_ = false;
        return true;
    }

    bool rowkey_line(const std::vector<std::string_view>& f) {
        if (f.size() != 3 || !word(f[1]) || (f[2] != "copy" && f[2] != "nocopy"))
            return fail("rowkey needs a function (or -) and copy or nocopy");
        // A row_key_mode already set means a second rowkey line; a filled key_fn means that keyfn
        // came first.
        if (in_item_ || def().row_key_mode || !def().key_fn.empty())
            return fail("rowkey belongs right after its def");
        def().row_key_mode = true;
        // "-" turns row-key mode on with no function, held as an empty name.
        def().row_key_fn = f[1] == "-" ? "" : std::string(f[1]);
        def().whole_row_copy = f[2] == "copy";
        return true;
    }

    bool item_line(const std::vector<std::string_view>& f) {
        if (f.size() != 4) return fail("item needs a file, a table and a rule");
        fx_item_def it;
        if (!number(f[1], it.file)) return fail("bad file number");
        if (!word(f[2])) return fail("bad table name");
        it.table = std::string(f[2]);
        std::string why;
        if (!fx_rule_parse(f[3], it.installed, &why)) return fail(why);
        def().items.push_back(std::move(it));
        in_item_ = true;
        return true;
    }

    // "KIND FUNCTION", at most once where it stands: the name goes to slot.
    bool function_line(const std::vector<std::string_view>& f, std::string& slot) {
        std::string kind(f[0]);
        if (f.size() != 2 || !word(f[1]) || f[1] == "-") return fail(kind + " needs a function");
        // An empty slot means not yet given, which is why "-" is refused above. The slot belongs
        // to the current definition or item, so the same kind may come again under the next one.
        if (!slot.empty()) return fail("second " + kind + " line");
        slot = std::string(f[1]);
        return true;
    }

    bool fill_line(const std::vector<std::string_view>& f) {
        // Fills describe the default row, so the default line has to come before them.
        if (item().default_fn.empty()) return fail("fill without default");
        if (f.size() != 4) return fail("fill needs an offset, a kind and a value");
        fx_fill fill;
        if (!number(f[1], fill.row_offset)) return fail("bad fill offset");
        if (f[2] == "text" || f[2] == "bytes") {
            fill.kind = f[2] == "text" ? fx_fill_kind::text : fx_fill_kind::bytes;
            if (!quoted(f[3], fill.chars) || fill.chars.empty())
                return fail("fill characters stand between double quotes");
        } else if (f[2] == "double") {
            fill.kind = fx_fill_kind::real;
            // The whole field must be used up, as in number(); from_chars reads a decimal point
            // whatever the locale.
            auto [end, ec] = std::from_chars(f[3].data(), f[3].data() + f[3].size(), fill.value);
            if (ec != std::errc() || end != f[3].data() + f[3].size()) return fail("bad double");
        } else {
            return fail("fill kind is text, bytes or double");
        }
        item().default_fills.push_back(std::move(fill));
        return true;
    }

    bool col_line(const std::vector<std::string_view>& f) {
        // The sixth field is the guard rule; without it the guard keeps its default value.
        if (f.size() != 5 && f.size() != 6) return fail("col needs a name, width, row offset and struct offset");
        fx_column_def c;
        if (f[1].empty() || f[1].find('"') != std::string_view::npos) return fail("bad column name");
        // The engine holds the first 20 characters of a name.
        std::string_view held = f[1].substr(0, c.column.name.size() - 1);
        // The array has 21 zeroed characters and at most 20 are copied, so the last stays as the
        // terminator. A name of 25 characters loses its last five.
        std::copy(held.begin(), held.end(), c.column.name.begin());
        if (!number(f[2], c.column.width, 1)) return fail("bad column width");
        // The line gives the row offset before the struct offset, the reverse of their order in
        // fx_column.
        if (!number(f[3], c.column.row_offset)) return fail("bad row offset");
        if (!number(f[4], c.column.struct_offset)) return fail("bad struct offset");
        if (f.size() == 6) {
            std::string why;
            if (!fx_rule_parse(f[5], c.guard, &why)) return fail(why);
        }
        item().columns.push_back(std::move(c));
        return true;
    }

    bool index_line(std::string_view line) {
        std::vector<std::string_view> f = split(line, '\t');
        if (f.size() != 7) return fail("index line needs 7 fields");
        fx_index_entry e;
        if (!number(f[0], e.file)) return fail("bad file number");
        if (!word(f[1])) return fail("bad table name");
        e.table = std::string(f[1]);
        if (!row_lengths(f[2], e.row_choice, e.row_length, e.row_length_other))
            return fail("bad base row length");
        if (!number(f[3], e.struct_size, 1)) return fail("bad struct size");
        if (!number(f[4], e.extension_tables)) return fail("bad extension table count");
        if (f[5] != "0" && f[5] != "1") return fail("row-key mode is 0 or 1");
        e.row_key_mode = f[5] == "1";
        if (!word(f[6])) return fail("bad data file name");
        e.data_file = std::string(f[6]);
        // Equal numbers are refused as well, so a file has at most one index line, and
        // fx_index_find can search by halves.
        if (!reg_.index.empty() && reg_.index.back().file >= e.file)
            return fail("index not in ascending file order");
        // Searches by_file, which must be filled and sorted by now.
        if (!fx_registry_find(reg_, e.file)) return fail("file " + std::to_string(e.file) + " has no definition");
        reg_.index.push_back(std::move(e));
        return true;
    }

    // The definition being read is the last in the vector, so no separate pointer has to be kept
    // up to date as the vector grows.
    fx_def& def() { return reg_.defs.back(); }
    fx_item_def& item() { return def().items.back(); }

    fx_registry& reg_;
    std::string* error_;
    std::string where_;
    int line_no_ = 0;
    bool in_def_ = false;   // a def line has been read in this file
    bool in_item_ = false;  // the current def has an item
};

}  // namespace

bool fx_registry_load(const std::string& dir, fx_registry& out, std::string* error) {
    namespace fs = std::filesystem;
    // Drops whatever out held. After a failed load it keeps the entries read up to the fault, so
    // the result counts only when true is returned.
    out = fx_registry{};
    Loader loader(out, error);
    std::vector<std::string> names;
    if (!data_folder_files(dir, ".fx", names)) {
        *error = dir + ": " + std::strerror(errno);
        return false;
    }
    std::vector<fs::path> files;
    for (const std::string& name : names) files.push_back(fs::path(dir) / name);
    if (files.empty()) {
        *error = dir + ": no definition files";
        return false;
    }
    // Fixes the order of defs, and with it which fault is reported first, whatever order the
    // folder was listed in.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        size_t before = out.defs.size();
        if (!loader.load_fx(p)) return false;
        // Looks just at the definitions this file added. That one has no items is certain only at
        // the end of its file.
        for (size_t i = before; i < out.defs.size(); ++i) {
            if (out.defs[i].items.empty()) {
                *error = out.defs[i].origin + ": definition without items";
                return false;
            }
        }
    }
    // Holds positions in defs, not pointers. A definition at position 4 that serves files 12 and
    // 13 adds (12, 4) and (13, 4).
    for (size_t d = 0; d < out.defs.size(); ++d) {
        for (int32_t f : out.defs[d].files) out.by_file.emplace_back(f, static_cast<int32_t>(d));
    }
    std::sort(out.by_file.begin(), out.by_file.end());
    // Sorting has put equal file numbers side by side, so comparing neighbours finds every
    // duplicate. With (12, 2) and (12, 5) the message names the definition at 5, the later one.
    for (size_t i = 1; i < out.by_file.size(); ++i) {
        if (out.by_file[i].first == out.by_file[i - 1].first) {
            *error = out.defs[out.by_file[i].second].origin + ": file " +
                     std::to_string(out.by_file[i].first) + " is defined twice";
            return false;
        }
    }
    return loader.load_index(fs::path(dir) / "index.tsv");
}

const fx_registry& fx_registry_get() {
    static fx_registry reg;
    static bool loaded = false;
    if (!loaded) {
        std::string error;
        if (!fx_registry_load(data_path("extensions"), reg, &error))
            aborterr("Extension definitions cannot be loaded: " + error);
        // Set only after a successful load; later calls go straight to the return. The object is
        // static, so pointers into it stay usable until the program ends.
        loaded = true;
    }
    return reg;
}

const fx_def* fx_registry_find(const fx_registry& reg, int file) {
    // INT32_MIN sorts below any position, so the search stops at the first pair for the file. With
    // files 10, 12 and 15, looking for 13 stops at 15, which the next test turns into null.
    auto it = std::lower_bound(reg.by_file.begin(), reg.by_file.end(), std::make_pair(file, INT32_MIN));
    if (it == reg.by_file.end() || it->first != file) return nullptr;
    // Points into reg.defs, so it holds only while the registry is neither reloaded nor changed.
    return &reg.defs[it->second];
}

const fx_def* fx_def_find(int file) { return fx_registry_find(fx_registry_get(), file); }

const fx_index_entry* fx_index_find(const fx_registry& reg, int file) {
    auto it = std::lower_bound(reg.index.begin(), reg.index.end(), file,
                               [](const fx_index_entry& e, int f) { return e.file < f; });
    if (it == reg.index.end() || it->file != file) return nullptr;
    return &*it;
}

int32_t fx_def_row_length(const fx_def& def, int chooser_answer) {
    // With lengths 420 and 400 and a choice other than fixed, an answer of 1 gives 420 and 0 gives
    // 400.
    if (def.row_choice == fx_row_choice::fixed || chooser_answer != 0) return def.row_length;
    return def.row_length_other;
}
