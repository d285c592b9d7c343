// vestra-tablegen OUTDIR FILE.tbl...
//
// Checks the table definitions and writes, for each definitions file, a
// header OUTDIR/<file stem>.h with one packed struct per table: the record
// layout that the business code uses, with static_asserts on its size and
// every column's offset. Any fault of the definitions fails the build.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/db/table_defs.h"

namespace {

const std::set<std::string> keywords = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char", "class",
    "const", "constexpr", "continue", "default", "delete", "do", "double", "else", "enum", "explicit",
    "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
    "mutable", "namespace", "new", "not", "operator", "or", "private", "protected", "public", "register",
    "return", "short", "signed", "sizeof", "static", "struct", "switch", "template", "this", "throw",
    "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void",
    "volatile", "while", "xor", "file", "length", "dictionary_name"};

std::string member(const std::string& name) { return keywords.count(name) ? name + "_" : name; }

std::string struct_name(const std::string& file) {
    const size_t dot = file.find('.');
    return (dot == std::string::npos ? file : file.substr(0, dot)) + "_row";
}

std::string declaration(const db_column& c) {
    const std::string m = member(c.name);
    switch (db_type_size(c.type)) {
        case 8: return "double " + m + ";";
        case 4: return "int32_t " + m + ";";
        case 2: return "int16_t " + m + ";";
        default: break;
    }
    if (c.width == 1) return "char " + m + ";";
    return "char " + m + "[" + std::to_string(c.width) + "];";
}

std::string header(const table_defs& defs, const std::string& source) {
    std::ostringstream o;
    o << "// Generated from data/tables/" << source << " by vestra-tablegen: do not edit.\n"
      << "#pragma once\n#include <cstddef>\n#include <cstdint>\n\n";
    for (const auto& t : defs.tables) {
        const std::string s = struct_name(t.file);
        o << "// " << t.title << " (" << t.file << ", " << t.reclen << " bytes).\n"
          << "#pragma pack(push, 1)\nstruct " << s << " {\n"
          << "    static constexpr const char* file = \"" << t.file << "\";\n"
          << "    static constexpr const char* dictionary_name = \"" << t.name << "\";\n"
          << "    static constexpr int length = " << t.reclen << ";\n";
        int at = 0;
        for (const auto& c : t.columns) {
            if (c.position > at) o << "    char gap_" << at << "[" << (c.position - at) << "];\n";
            o << "    " << declaration(c) << "\n";
            at = c.position + c.width;
        }
        if (t.reclen > at) o << "    char gap_" << at << "[" << (t.reclen - at) << "];\n";
        o << "};\n#pragma pack(pop)\n"
          << "static_assert(sizeof(" << s << ") == " << t.reclen << ", \"row length of " << t.file << "\");\n";
        for (const auto& c : t.columns)
            o << "static_assert(offsetof(" << s << ", " << member(c.name) << ") == " << c.position << ");\n";
        o << "\n";
    }
    return o.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vestra-tablegen OUTDIR FILE.tbl...\n");
        return 2;
    }
    const std::string outdir = argv[1];
    table_defs all;
    std::vector<std::pair<std::string, std::string>> files;  // name, text
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            return 1;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        table_defs_parse(ss.str(), name, all);
        files.emplace_back(name, ss.str());
    }
    table_defs_check(all);
    for (const auto& e : all.errors) std::fprintf(stderr, "table definitions: %s\n", e.c_str());
    if (!all.errors.empty()) return 1;
    for (const auto& [name, text] : files) {
        table_defs one;
        table_defs_parse(text, name, one);
        table_defs_check(one);
        const std::string stem = name.substr(0, name.size() - 4);
        const std::string out = outdir + "/" + stem + ".h";
        const std::string content = header(one, name);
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
