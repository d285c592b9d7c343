// vestra-tablemodgen OUTDIR CATALOGUE FILE.mod...
//
// Reads the generated table modules of data/table_modules (format in its
// README), checks them against the table catalogue and writes, for each
// FILE.mod, OUTDIR/FILE.h and OUTDIR/FILE.cpp: the per-table access
// functions, the key converters, the code-list readers and the maps of the
// tables with two row layouts. Any fault of the data fails the build.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kKeyMax = 120;  // longest key the record layer passes

const std::vector<std::string> kOperations = {"handle", "erase", "findkey", "read", "rewrite", "unlock", "write"};

enum class form { plain, marked, extended, switched };

struct key_pair {
    std::string pack, unpack;  // unpack "" for a pack converter alone
    std::vector<int> widths;
    std::string origin;
};

struct table_entry {
    std::string file;
    int number = 0;
    std::string prefix;
    form kind = form::plain;
    int ext_file = 0;
    std::string ext_switch;
    std::set<std::string> generated;  // which of the seven operations are generated
    std::string custom;               // those written by hand, as listed
    std::string origin;
};

struct code_list {
    std::string reader, type;
};

struct map_field {
    std::string kind;
    int native = 0, sql = -1, width = 0, native_count = 1, sql_count = 1;
    std::string origin;
};

struct row_map {
    std::string name;
    int native_length = 0, sql_length = 0;
    std::vector<std::string> tables;
    std::vector<map_field> fields;
    std::string origin;
};

// One statement of the output, in file order.
struct item {
    enum { table, pair, codelist, rowmap } what;
    size_t index;
};

struct module_file {
    std::string stem;
    std::string title;
    std::vector<table_entry> tables;
    std::vector<key_pair> pairs;
    std::vector<code_list> codelists;
    std::vector<row_map> maps;
    std::vector<item> order;
    // Key pairs of each table, by table index.
    std::map<size_t, std::vector<key_pair>> table_keys;
};

std::vector<std::string> errors;

void fault(const std::string& where, const std::string& text) { errors.push_back(where + ": " + text); }

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

bool number_of(const std::string& s, int& out) {
    if (s.empty() || s.size() > 6) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = std::atoi(s.c_str());
    return true;
}

bool identifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// "20+10+5=35": the widths, checked against the total when one is given.
bool widths_of(const std::string& text, std::vector<int>& widths, const std::string& where) {
    const auto eq = split(text, '=');
    if (eq.size() > 2) return fault(where, "bad widths " + text), false;
    int sum = 0;
    for (const auto& w : split(eq[0], '+')) {
        int n = 0;
        if (!number_of(w, n) || n < 1) return fault(where, "bad width in " + text), false;
        widths.push_back(n);
        sum += n;
    }
    int total = 0;
    if (eq.size() == 2 && (!number_of(eq[1], total) || total != sum))
        return fault(where, "widths of " + text + " add up to " + std::to_string(sum)), false;
    if (sum > kKeyMax) return fault(where, "key of " + std::to_string(sum) + " characters is too long"), false;
    return true;
}

// The catalogue: file number to table name.
std::map<int, std::string> load_catalogue(const std::string& path) {
    std::map<int, std::string> names;
    std::ifstream in(path);
    if (!in) fault(path, "cannot read");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto f = split(line, '\t');
        int n = 0;
        if (f.size() >= 2 && number_of(f[0], n)) names[n] = f[1];
    }
    return names;
}

struct parser {
    module_file& m;
    const std::map<int, std::string>& catalogue;
    std::string source;
    row_map* open_map = nullptr;

    void table_line(const std::vector<std::string>& w, const std::string& where) {
        table_entry t;
        t.origin = where;
        if (w.size() < 3 || !number_of(w[2], t.number)) return fault(where, "table FILE NUMBER [FORM] [as PREFIX]");
        t.file = w[1];
        const auto dot = t.file.rfind(".m");
        if (dot == std::string::npos || dot + 2 != t.file.size()) return fault(where, "table name " + t.file);
        t.prefix = t.file.substr(0, dot);
        const auto cat = catalogue.find(t.number);
        if (cat == catalogue.end() || cat->second != t.file)
            fault(where, "file " + w[2] + " is " + (cat == catalogue.end() ? "not in the catalogue" : cat->second) +
                             ", not " + t.file);
        for (const auto& op : kOperations) t.generated.insert(op);
        size_t i = 3;
        auto ext_number = [&](const std::string& s) {
            if (!number_of(s, t.ext_file) || !catalogue.count(t.ext_file)) fault(where, "extension file " + s);
        };
        if (i < w.size() && w[i] != "as") {
            const std::string f = w[i++];
            if (f == "plain") {
            } else if (f == "marked") {
                t.kind = form::marked;
            } else if (f == "extended" && i < w.size()) {
                t.kind = form::extended;
                ext_number(w[i++]);
            } else if (f == "switched" && i + 1 < w.size()) {
                t.kind = form::switched;
                t.ext_switch = w[i++];
                if (!identifier(t.ext_switch) || t.ext_switch.rfind("using_", 0) != 0)
                    fault(where, "switch " + t.ext_switch);
                ext_number(w[i++]);
            } else if ((f == "only" || f == "custom") && i < w.size()) {
                std::set<std::string> listed;
                for (const auto& op : split(w[i++], ',')) {
                    if (!t.generated.count(op)) fault(where, "operation " + op);
                    listed.insert(op);
                }
                if (f == "only") {
                    t.generated = listed;
                } else {
                    for (const auto& op : listed) t.generated.erase(op);
                    t.custom = w[i - 1];
                }
            } else {
                fault(where, "form " + f);
            }
        }
        if (i + 1 < w.size() && w[i] == "as") {
            t.prefix = w[i + 1];
            i += 2;
        }
        if (i != w.size()) fault(where, "unexpected " + w[i]);
        if (!identifier(t.prefix)) fault(where, "prefix " + t.prefix);
        m.order.push_back({item::table, m.tables.size()});
        m.tables.push_back(t);
    }

    void key_line(const std::vector<std::string>& w, const std::string& where) {
        if (m.tables.empty() || m.order.back().what != item::table)
            return fault(where, "a key line follows its table line");
        if (w.size() != 3) return fault(where, "key NUMBERS WIDTHS");
        std::vector<int> widths;
        if (!widths_of(w[2], widths, where)) return;
        const size_t t = m.tables.size() - 1;
        for (const auto& n : split(w[1], ',')) {
            int k = 0;
            if (!number_of(n, k) || k < 1 || k > 8) {
                fault(where, "key number " + n);
                continue;
            }
            const std::string base = m.tables[t].prefix + "_key" + n;
            m.table_keys[t].push_back({base + "_pack", base + "_unpack", widths, where});
        }
    }

    void pair_line(const std::vector<std::string>& w, const std::string& where) {
        if (w.size() != 4) return fault(where, "pair PACK UNPACK WIDTHS");
        key_pair p;
        p.pack = w[1];
        p.unpack = w[2] == "-" ? "" : w[2];
        p.origin = where;
        if (!identifier(p.pack) || (!p.unpack.empty() && !identifier(p.unpack))) return fault(where, "converter names");
        if (!widths_of(w[3], p.widths, where)) return;
        m.order.push_back({item::pair, m.pairs.size()});
        m.pairs.push_back(p);
    }

    void codelist_line(const std::vector<std::string>& w, const std::string& where) {
        int type = 0;
        if (w.size() != 3 || !identifier(w[1]) || w[2].size() != 3 || !number_of(w[2], type))
            return fault(where, "codelist READER TYPE");
        m.order.push_back({item::codelist, m.codelists.size()});
        m.codelists.push_back({w[1], w[2]});
    }

    void rowmap_line(const std::vector<std::string>& w, const std::string& where) {
        row_map r;
        r.origin = where;
        if (w.size() < 5 || !identifier(w[1]) || !number_of(w[2], r.native_length) ||
            !number_of(w[3], r.sql_length))
            return fault(where, "rowmap NAME NATIVE SQL TABLE...");
        r.name = w[1];
        r.tables.assign(w.begin() + 4, w.end());
        m.order.push_back({item::rowmap, m.maps.size()});
        m.maps.push_back(r);
        open_map = &m.maps.back();
    }

    void field_line(const std::vector<std::string>& w, const std::string& where) {
        static const std::set<std::string> kinds = {"bytes", "text", "char", "double", "int", "native", "none"};
        map_field f;
        f.origin = where;
        f.kind = w[0];
        const bool counted = w.size() == 6;
        if (!kinds.count(f.kind) || (w.size() != 4 && !counted) || !number_of(w[1], f.native) ||
            !number_of(w[3], f.width) || f.width < 1)
            return fault(where, "KIND NATIVEPOS SQLPOS WIDTH [NATIVECOUNT SQLCOUNT]");
        if (f.kind == "native") {
            if (w[2] != "-") fault(where, "a native area has no SQL place");
        } else if (!number_of(w[2], f.sql)) {
            fault(where, "SQL place " + w[2]);
        }
        if (counted && (!number_of(w[4], f.native_count) || !number_of(w[5], f.sql_count) || f.sql_count < 1 ||
                        f.sql_count > f.native_count))
            fault(where, "entry counts");
        if (counted && f.kind != "text" && f.kind != "double" && f.kind != "int" && f.kind != "char")
            fault(where, "only texts, characters and numbers repeat");
        if ((f.kind == "double" && f.width != 8) || (f.kind == "int" && f.width != 4) ||
            (f.kind == "char" && f.width != 1))
            fault(where, "width of a " + f.kind);
        if (f.kind == "native") f.sql_count = 0;
        open_map->fields.push_back(f);
    }

    void line(const std::string& text, int number) {
        const std::string where = source + ":" + std::to_string(number);
        const auto w = words_of(text);
        if (w.empty() || w[0][0] == '#') return;
        if (open_map) {
            if (w[0] == "end" && w.size() == 1)
                open_map = nullptr;
            else
                field_line(w, where);
            return;
        }
        if (m.title.empty() && w[0] != "module") return fault(where, "the file starts with its module line");
        if (w[0] == "module") {
            if (!m.title.empty() || w.size() < 2) return fault(where, "one module line with a title");
            m.title = text.substr(text.find("module") + 7);
        } else if (w[0] == "table") {
            table_line(w, where);
        } else if (w[0] == "key") {
            key_line(w, where);
        } else if (w[0] == "pair") {
            pair_line(w, where);
        } else if (w[0] == "codelist") {
            codelist_line(w, where);
        } else if (w[0] == "rowmap") {
            rowmap_line(w, where);
        } else {
            fault(where, "unknown statement " + w[0]);
        }
    }
};

// Every byte of both rows belongs to exactly one field.
void check_map(const row_map& r) {
    std::vector<int> native(static_cast<size_t>(r.native_length), 0), sql(static_cast<size_t>(r.sql_length), 0);
    auto cover = [&](std::vector<int>& bytes, int at, int width, int count, const char* which, const map_field& f) {
        const long end = at + static_cast<long>(width) * count;
        if (at < 0 || end > static_cast<long>(bytes.size())) return fault(f.origin, std::string("outside the ") + which + " row");
        for (long i = at; i < end; ++i)
            if (bytes[static_cast<size_t>(i)]++) return fault(f.origin, std::string("overlaps in the ") + which + " row");
    };
    for (const auto& f : r.fields) {
        cover(native, f.native, f.width, f.native_count, "native", f);
        if (f.kind != "native") cover(sql, f.sql, f.width, f.sql_count, "SQL", f);
    }
    for (size_t i = 0; i < native.size(); ++i)
        if (!native[i]) return fault(r.origin, "native byte " + std::to_string(i) + " belongs to no field");
    for (size_t i = 0; i < sql.size(); ++i)
        if (!sql[i]) return fault(r.origin, "SQL byte " + std::to_string(i) + " belongs to no field");
}

std::string widths_text(const std::vector<int>& widths) {
    std::string s;
    int sum = 0;
    for (int w : widths) {
        s += (s.empty() ? "" : "+") + std::to_string(w);
        sum += w;
    }
    return s + " (" + std::to_string(sum) + ")";
}

std::string widths_array(const std::vector<int>& widths) {
    std::string s;
    for (int w : widths) s += (s.empty() ? "" : ", ") + std::to_string(w);
    return "{" + s + "}";
}

// ---------------------------------------------------------------- output

struct writer {
    std::ostringstream h, c;
    bool uses_switches = false, uses_extensions = false, uses_keys = false, uses_maps = false, uses_wrappers = false;

    void declare_keys(const std::vector<key_pair>& keys) {
        for (const auto& k : keys) {
            h << "// " << widths_text(k.widths) << "\n";
            h << "int " << k.pack << "(char* key, const char* fields);\n";
            if (!k.unpack.empty()) h << "int " << k.unpack << "(const char* key, char* fields);\n";
            c << "int " << k.pack << "(char* key, const char* fields) {\n"
              << "    static constexpr int widths[] = " << widths_array(k.widths) << ";\n"
              << "    return key_fields_pack(key, fields, widths);\n}\n";
            if (!k.unpack.empty())
                c << "int " << k.unpack << "(const char* key, char* fields) {\n"
                  << "    static constexpr int widths[] = " << widths_array(k.widths) << ";\n"
                  << "    return key_fields_unpack(key, fields, widths);\n}\n";
            uses_keys = true;
        }
    }

    void table(const table_entry& t, const std::vector<key_pair>& keys) {
        const std::string p = t.prefix, f = std::to_string(t.number);
        const std::string x = std::to_string(t.ext_file);
        h << "\n// " << t.file << " (file " << f << ")";
        if (t.kind == form::marked) h << ": read, rewrite and write take every extension table along";
        if (t.kind == form::extended) h << ": the extended calls use extension file " << x;
        if (t.kind == form::switched) h << ": extension file " << x << " while " << t.ext_switch << " is on";
        if (!t.custom.empty()) h << "; " << t.custom << " are written by hand";
        h << "\n";
        c << "\n// " << t.file << "\n";
        uses_wrappers = true;
        const bool sw = t.kind == form::switched;
        auto has = [&](const char* op) { return t.generated.count(op) > 0; };
        if (has("handle")) {
            h << "int " << p << "_handle(int request, int slot);\n";
            c << "int " << p << "_handle(int request, int slot) { return tw_handle(" << f << ", request, slot); }\n";
        }
        if (has("erase")) {
            if (sw) {
                h << "int " << p << "_erase(int slot, const void* x);\n";
                c << "int " << p << "_erase(int slot, const void*) {\n    return tw_switched_erase(" << f << ", "
                  << x << ", " << t.ext_switch << "(), slot);\n}\n";
            } else {
                h << "int " << p << "_erase(int slot);\n";
                c << "int " << p << "_erase(int slot) { return FileErase(" << f << ", slot); }\n";
            }
        }
        if (has("findkey")) {
            h << "int " << p << "_findkey(char* key, int slot, char mode, int keyno);\n";
            c << "int " << p << "_findkey(char* key, int slot, char mode, int keyno) {\n    return FileFindKey(" << f
              << ", slot, mode, keyno, key);\n}\n";
        }
        const std::string mark = t.kind == form::marked ? "    FXMarkColumns(" + f + ", -1);\n" : "";
        if (has("read")) {
            if (sw) {
                h << "int " << p << "_read(void* record, int lock, int slot, char mode, int keyno, char* key, void* x);\n";
                c << "int " << p << "_read(void* record, int lock, int slot, char mode, int keyno, char* key, void* x) {\n"
                  << "    return tw_switched_read(" << f << ", " << x << ", " << t.ext_switch
                  << "(), record, lock, slot, mode, keyno, key, x);\n}\n";
            } else {
                h << "int " << p << "_read(void* record, int lock, int slot, char mode, int keyno, char* key);\n";
                c << "int " << p << "_read(void* record, int lock, int slot, char mode, int keyno, char* key) {\n"
                  << mark << "    return FileRead(" << f << ", slot, mode, keyno, key, lock, record, 0);\n}\n";
            }
        }
        if (has("rewrite")) {
            if (sw) {
                h << "int " << p << "_rewrite(const void* record, int slot, const void* x);\n";
                c << "int " << p << "_rewrite(const void* record, int slot, const void* x) {\n"
                  << "    return tw_switched_rewrite(" << f << ", " << x << ", " << t.ext_switch
                  << "(), record, slot, x);\n}\n";
            } else {
                h << "int " << p << "_rewrite(const void* record, int slot);\n";
                c << "int " << p << "_rewrite(const void* record, int slot) {\n"
                  << mark << "    return FileRewrite(" << f << ", slot, record);\n}\n";
            }
        }
        if (has("unlock")) {
            h << "int " << p << "_unlock(int slot);\n";
            c << "int " << p << "_unlock(int slot) { return tw_unlock(" << f << ", slot); }\n";
        }
        if (has("write")) {
            if (sw) {
                h << "int " << p << "_write(const void* record, int slot, int flag, const void* x);\n";
                c << "int " << p << "_write(const void* record, int slot, int flag, const void* x) {\n"
                  << "    return tw_switched_write(" << f << ", " << x << ", " << t.ext_switch
                  << "(), record, slot, flag, x);\n}\n";
            } else {
                h << "int " << p << "_write(const void* record, int slot, int flag);\n";
                c << "int " << p << "_write(const void* record, int slot, int flag) {\n"
                  << mark << "    return FileWrite(" << f << ", slot, record, flag);\n}\n";
            }
        }
        if (t.kind == form::extended) {
            h << "int " << p << "_erasex(int slot, const char* key);\n"
              << "int " << p << "_readx(void* record, void* x, int lock, int slot, char mode, int keyno, char* key);\n"
              << "int " << p << "_rewritex(const void* record, const void* x, int slot);\n"
              << "int " << p << "_writex(const void* record, const void* x, int slot, int flag);\n";
            c << "int " << p << "_erasex(int slot, const char* key) {\n    FXMarkColumns(" << f << ", " << x
              << ");\n    return FileErasex(" << f << ", slot, -1, key, -1);\n}\n"
              << "int " << p << "_readx(void* record, void* x, int lock, int slot, char mode, int keyno, char* key) {\n"
              << "    FXMarkColumns(" << f << ", " << x << ");\n    return FileReadx(" << f
              << ", slot, -1, mode, keyno, key, lock, record, x, 0, 0, 0);\n}\n"
              << "int " << p << "_rewritex(const void* record, const void* x, int slot) {\n    FXMarkColumns(" << f
              << ", " << x << ");\n    return FileRewritex(" << f << ", slot, -1, record, x, nullptr, 0, 0);\n}\n"
              << "int " << p << "_writex(const void* record, const void* x, int slot, int flag) {\n    FXMarkColumns("
              << f << ", " << x << ");\n    return FileWritex(" << f << ", slot, -1, record, x, flag, 0, 0);\n}\n";
        }
        if (t.kind == form::marked || t.kind == form::extended) uses_extensions = true;
        if (sw) uses_switches = true;
        declare_keys(keys);
    }

    void codelist(const code_list& l) {
        h << "\n// The codes of narrative type \"" << l.type << "\" as rows.\n"
          << "int " << l.reader << "(void* record, int lock, int slot, char mode, int keyno, char* code);\n";
        c << "\nint " << l.reader << "(void* record, int, int, char, int, char* code) {\n"
          << "    return tw_code_read(\"" << l.type << "\", record, code);\n}\n";
        uses_wrappers = true;
    }

    void rowmap(const row_map& r) {
        h << "\n// " << r.name << ": native record " << r.native_length << " bytes, SQL row " << r.sql_length
          << " bytes (";
        for (size_t i = 0; i < r.tables.size(); ++i) h << (i ? ", " : "") << r.tables[i];
        h << ").\nextern const row_map " << r.name << "_layout;\n";
        c << "\nnamespace {\nconstexpr row_field " << r.name << "_fields[] = {\n";
        for (const auto& f : r.fields) {
            const char kind = f.kind == "bytes" ? 'B' : f.kind == "text" ? 'T' : f.kind == "char" ? 'C' :
                              f.kind == "double" ? 'F' : f.kind == "int" ? 'I' : f.kind == "native" ? 'N' : 'X';
            c << "    {'" << kind << "', " << f.native << ", " << f.sql << ", " << f.width << ", " << f.native_count
              << ", " << f.sql_count << "},\n";
        }
        c << "};\n}  // namespace\n"
          << "const row_map " << r.name << "_layout = {\"" << r.tables.front() << "\", " << r.native_length << ", "
          << r.sql_length << ", " << r.name << "_fields, " << r.fields.size() << "};\n";
        uses_maps = true;
    }
};

bool write_if_changed(const std::string& path, const std::string& content) {
    std::ifstream old(path, std::ios::binary);
    std::stringstream cur;
    cur << old.rdbuf();
    if (old && cur.str() == content) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) std::fprintf(stderr, "%s: cannot write\n", path.c_str());
    return static_cast<bool>(out);
}

bool emit(const module_file& m, const std::string& outdir) {
    writer w;
    for (const auto& it : m.order) {
        switch (it.what) {
            case item::table: {
                const auto k = m.table_keys.find(it.index);
                w.table(m.tables[it.index], k == m.table_keys.end() ? std::vector<key_pair>{} : k->second);
                break;
            }
            case item::pair:
                w.h << "\n";
                w.declare_keys({m.pairs[it.index]});
                break;
            case item::codelist: w.codelist(m.codelists[it.index]); break;
            case item::rowmap: w.rowmap(m.maps[it.index]); break;
        }
    }
    const std::string banner = "// Generated from data/table_modules/" + m.stem + ".mod by vestra-tablemodgen: do not edit.\n";
    std::ostringstream h;
    h << banner << "// " << m.title << ".\n//\n";
    if (w.uses_wrappers)
        h << "// Access functions of a table (records/tables/table_wrappers.h): each fixes\n"
          << "// the table's file number and forwards to the record access by file\n"
          << "// number and slot; the result is 1 when errcode is 0 or more, else 0, with\n"
          << "// the status of the forwarded call in errcode. PREFIX_handle(3, slot)\n"
          << "// answers the slot's handle (opening the table), any other request -1.\n"
          << "// PREFIX_unlock releases the slot's locks. A code-list reader answers -1\n"
          << "// with the description at record + 11 for a code of its type, else 0 with\n"
          << "// errcode MISSING.\n//\n";
    if (w.uses_switches)
        h << "// A table with a switched extension table: while its switch is on, read,\n"
          << "// rewrite and write move the caller's extension struct x with the row and\n"
          << "// erase also erases the extension row of the slot's current row (x is not\n"
          << "// used); while it is off they are the plain calls and x is not touched.\n//\n";
    if (w.uses_extensions)
        h << "// Marked tables take every installed extension table along in read,\n"
          << "// rewrite and write. An extended table's erasex erases the slot's current\n"
          << "// row and the extension rows of key; readx, rewritex and writex move the\n"
          << "// extension struct x with the row.\n//\n";
    if (w.uses_keys)
        h << "// Key converters (records/lists/project_keys.h): pack writes each field of\n"
          << "// the field list (every field its width and a NUL) left-justified and\n"
          << "// blank-padded to its width, the key ending with a NUL; unpack writes each\n"
          << "// field of the key to the list, blank-padded, with its NUL. The key is\n"
          << "// first, the field list second.\n";
    if (w.uses_maps)
        h << "// Maps between the native record and the SQL row of the tables that have\n"
          << "// both (records/tables/row_layout.h).\n";
    h << "#pragma once\n";
    if (w.uses_maps) h << "\n#include \"records/tables/row_layout.h\"\n";
    h << w.h.str();

    std::ostringstream c;
    c << banner << "#include \"table_modules/" << m.stem << ".h\"\n\n";
    if (w.uses_wrappers) c << "#include \"records/access/record_access.h\"\n";
    if (w.uses_extensions) c << "#include \"records/access/extension_engine.h\"\n";
    if (w.uses_keys) c << "#include \"records/lists/project_keys.h\"\n";
    if (w.uses_switches) c << "#include \"records/services/using.h\"\n";
    if (w.uses_wrappers) c << "#include \"records/tables/table_wrappers.h\"\n";
    c << w.c.str();
    return write_if_changed(outdir + "/" + m.stem + ".h", h.str()) &&
           write_if_changed(outdir + "/" + m.stem + ".cpp", c.str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: vestra-tablemodgen OUTDIR CATALOGUE FILE.mod...\n");
        return 2;
    }
    const std::string outdir = argv[1];
    const auto catalogue = load_catalogue(argv[2]);
    std::vector<module_file> modules;
    for (int i = 3; i < argc; ++i) {
        std::string path = argv[i];
        std::ifstream in(path);
        const std::string name = path.substr(path.find_last_of('/') + 1);
        module_file m;
        m.stem = name.substr(0, name.rfind('.'));
        parser p{m, catalogue, name};
        if (!in) fault(name, "cannot read");
        int n = 0;
        for (std::string line; std::getline(in, line);) p.line(line, ++n);
        if (p.open_map) fault(p.open_map->origin, "rowmap without end");
        if (m.title.empty()) fault(name, "no module line");
        for (const auto& r : m.maps) check_map(r);
        modules.push_back(std::move(m));
    }
    // Every function name once over all modules.
    std::map<std::string, std::string> names;
    auto claim = [&](const std::string& name, const std::string& where) {
        if (name.empty()) return;
        const auto [at, fresh] = names.emplace(name, where);
        if (!fresh) fault(where, name + " is already made at " + at->second);
    };
    for (const auto& m : modules) {
        for (const auto& t : m.tables) {
            for (const auto& op : t.generated) claim(t.prefix + "_" + op, t.origin);
            if (t.kind == form::extended)
                for (const char* op : {"_erasex", "_readx", "_rewritex", "_writex"}) claim(t.prefix + op, t.origin);
        }
        for (const auto& [t, keys] : m.table_keys)
            for (const auto& k : keys) claim(k.pack, k.origin), claim(k.unpack, k.origin);
        for (const auto& k : m.pairs) claim(k.pack, k.origin), claim(k.unpack, k.origin);
        for (const auto& l : m.codelists) claim(l.reader, l.type);
        for (const auto& r : m.maps) claim(r.name + "_layout", r.origin);
    }
    for (const auto& e : errors) std::fprintf(stderr, "table modules: %s\n", e.c_str());
    if (!errors.empty()) return 1;
    for (const auto& m : modules)
        if (!emit(m, outdir)) return 1;
    return 0;
}
