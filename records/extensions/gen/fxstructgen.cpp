// vestra-fxstructgen OUTDIR EXTENSIONS_DIR FILE.tbl...
//
// Writes, for each extension definitions file of EXTENSIONS_DIR, a header
// OUTDIR/<file stem>.h with one packed struct per base table that has an
// extension struct: the columns at their struct offsets, each typed as its
// extension table's definition types it (a double, an integer or text),
// with static_asserts on the size and every offset. The struct of stock.m
// is stock_x; a second base table that shares a definition gets an alias.
// Row-key definitions have no struct of their own (the caller's memory
// record is the base row). Where two columns can never be registered
// together and share struct bytes, the first keeps its place and the other
// is left out. Any fault of the data fails the build.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/table_defs.h"
#include "records/extensions/fx_registry.h"

namespace {

std::string stem_of(const std::string& table) {
    const size_t dot = table.find('.');
    return dot == std::string::npos ? table : table.substr(0, dot);
}

// A C++ name for a column name: other characters than letters, digits and
// '_' become one '_' ("op_expense [2]" gives op_expense_2); a name that
// starts with a digit or is a keyword gets a '_'.
std::string identifier(const std::string& name) {
    static const std::set<std::string> keywords = {"and", "auto", "bool", "break", "case", "char", "class", "const",
        "default", "delete", "do", "double", "else", "enum", "float", "for", "if", "int", "long", "new", "not",
        "or", "private", "public", "return", "short", "signed", "size", "sizeof", "static", "struct", "switch",
        "template", "this", "union", "unsigned", "void", "while"};
    std::string out;
    for (char c : name) {
        const bool word = std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        if (word) out += c;
        else if (!out.empty() && out.back() != '_') out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0])) || keywords.count(out)) out += '_';
    return out;
}

struct member {
    std::string name;
    std::string type;  // "double", "int32_t", "int16_t" or "char"
    int offset = 0;
    int width = 0;
};

// The C++ type of a column of an extension table at row offset, from the
// table's definition; text when the definition does not type it.
std::string column_type(const table_defs& defs, const std::string& table, int row_offset, int width) {
    if (const db_description* d = table_defs_by_file(defs, table))
        for (const db_column& c : d->columns)
            if (c.position == row_offset) {
                const int size = db_type_size(c.type);
                if (size == 8 && width == 8) return "double";
                if (size == 4 && width == 4) return "int32_t";
                if (size == 2 && width == 2) return "int16_t";
            }
    return "char";
}

std::string header(const std::vector<const fx_def*>& defs, const table_defs& tables, const std::string& source) {
    std::ostringstream o;
    o << "// Generated from data/extensions/" << source << " by vestra-fxstructgen: do not edit.\n"
      << "#pragma once\n#include <cstddef>\n#include <cstdint>\n\n";
    for (const fx_def* d : defs) {
        if (d->row_key_mode || d->tables.empty() || d->struct_size <= 0) continue;
        std::vector<member> members;
        std::set<std::string> names;
        for (const fx_item_def& item : d->items)
            for (const fx_column_def& cd : item.columns) {
                const fx_column& c = cd.column;
                member m;
                m.name = identifier(c.name.data());
                m.offset = c.struct_offset;
                m.width = c.width;
                m.type = column_type(tables, item.table, c.row_offset, c.width);
                const bool overlaps = std::any_of(members.begin(), members.end(), [&](const member& e) {
                    return m.offset < e.offset + e.width && e.offset < m.offset + m.width;
                });
                if (overlaps) continue;
                if (!names.insert(m.name).second) m.name += "_" + stem_of(item.table);
                names.insert(m.name);
                members.push_back(m);
            }
        std::sort(members.begin(), members.end(), [](const member& a, const member& b) { return a.offset < b.offset; });
        const std::string s = stem_of(d->tables.front()) + "_x";
        o << "// The extension struct of " << d->tables.front() << " (" << d->struct_size << " bytes).\n"
          << "#pragma pack(push, 1)\nstruct " << s << " {\n"
          << "    static constexpr int size = " << d->struct_size << ";\n";
        int at = 0;
        for (const member& m : members) {
            if (m.offset > at) o << "    char gap_" << at << "[" << (m.offset - at) << "];\n";
            if (m.type == "char")
                o << "    char " << m.name << "[" << m.width << "];\n";
            else
                o << "    " << m.type << " " << m.name << ";\n";
            at = m.offset + m.width;
        }
        if (d->struct_size > at) o << "    char gap_" << at << "[" << (d->struct_size - at) << "];\n";
        o << "};\n#pragma pack(pop)\n"
          << "static_assert(sizeof(" << s << ") == " << d->struct_size << ", \"extension struct of "
          << d->tables.front() << "\");\n";
        for (const member& m : members) o << "static_assert(offsetof(" << s << ", " << m.name << ") == " << m.offset << ");\n";
        for (size_t i = 1; i < d->tables.size(); ++i) o << "using " << stem_of(d->tables[i]) << "_x = " << s << ";\n";
        o << "\n";
    }
    return o.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vestra-fxstructgen OUTDIR EXTENSIONS_DIR FILE.tbl...\n");
        return 2;
    }
    const std::string outdir = argv[1];
    fx_registry reg;
    std::string error;
    if (!fx_registry_load(argv[2], reg, &error)) {
        std::fprintf(stderr, "extension definitions: %s\n", error.c_str());
        return 1;
    }
    table_defs tables;
    for (int i = 3; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string name = argv[i];
        table_defs_parse(ss.str(), name.substr(name.find_last_of('/') + 1), tables);
    }
    // The definitions by their data file, in the order they stand.
    std::map<std::string, std::vector<const fx_def*>> by_source;
    for (const fx_def& d : reg.defs) by_source[d.origin.substr(0, d.origin.find(':'))].push_back(&d);
    for (const auto& [source, defs] : by_source) {
        const std::string stem = source.substr(0, source.find_last_of('.'));
        const std::string out = outdir + "/" + stem + ".h";
        const std::string content = header(defs, tables, source);
        // Rewritten only when it changes, so that nothing rebuilds needlessly.
        std::ifstream old(out, std::ios::binary);
        std::stringstream cur;
        cur << old.rdbuf();
        if (old && cur.str() == content) continue;
        std::ofstream f(out, std::ios::binary | std::ios::trunc);
        f << content;
        if (!f) {
            std::fprintf(stderr, "%s: cannot write\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
