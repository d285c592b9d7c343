/*
 * Turns the text of table definitions into db_description records, checks them, and finds a table
 * by its file or logical name. table_defs_read gathers the texts from a data pack or a folder,
 * table_defs_of parses them one after the other into a single table_defs, and table_defs_check
 * then judges the whole set. Faults are gathered in errors while the work goes on, so a caller
 * must look there before it relies on the tables. The order of the texts matters: a "like" line
 * finds only tables parsed before it, and the fingerprint is carried on from text to text.
 */
#include "platform/db/table_defs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <charconv>
#include <fstream>
#include <unordered_set>
#include <sstream>
#include <cstdint>
#include <cstdio>

#include "platform/base/data_pack.h"
#include "platform/base/env.h"
#include "platform/base/strings.h"

namespace {

struct type_name {
    const char* name;
    int code;
};
// The words a col line may give as its type. A type can also be given by its number, see
// db_type_code.
constexpr type_name type_names[] = {
    {"text", DB_TEXT},          {"yesno", DB_YESNO},      {"long", DB_LONG},
    {"digits", DB_DIGITS},      {"double", DB_DOUBLE},    {"money", DB_MONEY},
    {"date", DB_DATE},          {"datedigits", DB_DATEDIGITS}, {"time", DB_TIME},
    {"timedigits", DB_TIMEDIGITS}, {"seconds", DB_SECONDS}, {"number", DB_NUMBER},
    {"yesno2", DB_YESNO2},      {"short", DB_SHORT},      {"int", DB_INT},
    {"datetext", DB_DATETEXT},  {"minutes", DB_MINUTES},  {"timemin", DB_TIMEMIN},
    {"number2", DB_NUMBER2},
};

}  // namespace

// w keeps its room from line to line: the definitions have some fifteen
// thousand lines.
void table_defs_words(std::string_view line, std::vector<std::string_view>& w) {
    w.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        // The words are views into the line and live no longer than the text behind it.
        w.push_back(line.substr(i, j - i));
        i = j;
    }
}

namespace {

// The whole text must be the number: "", "12x" and a number too large for int all fail. With "12x"
// out has already become 12, so it means nothing after a false return.
bool to_int(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool plain_name(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    }
    return true;
}

const int kind_letters_size = 5;
// A letter's place is the number stored as the table's kind: S is 0, U 1, T 2, G 3 and A 4.
const char kind_letters[] = "SUTGA";

// Key parts wait for the end of the table, when every column is known.
struct pending_key {
    // Number, name and duplicates are known when the key line is read; parts and length are filled
    // in by finish_table.
    db_key key;
    std::vector<std::string> words;  // column[:length]
    std::string where;
};

}  // namespace

bool db_type_is_text(int type) {
    switch (type) {
        case DB_TEXT: case DB_YESNO: case DB_DIGITS: case DB_DATEDIGITS: case DB_TIMEDIGITS:
        case DB_YESNO2: case DB_DATETEXT:
            return true;
        default:
            // Any code from 13 to 49 that is not listed above counts as text as well.
            return type >= 13 && type <= 49;
    }
}

// Takes a word from type_names or a number from 1 to 99. 0 means unknown, which is why the number
// 0 is not accepted.
int db_type_code(std::string_view word) {
    for (const auto& t : type_names) {
        if (word == t.name) return t.code;
    }
    int code = 0;
    if (to_int(word, code) && code > 0 && code < 100) return code;
    return 0;
}

// The width that a type demands, or 0 where the type sets none; table_defs_check then leaves the
// column's width alone.
int db_type_size(int type) {
    switch (type) {
        case DB_LONG: case DB_DATE: case DB_TIME: case DB_SECONDS: case DB_INT: case DB_MINUTES:
        case DB_TIMEMIN:
            return 4;
        case DB_DOUBLE: case DB_MONEY: case DB_NUMBER: case DB_NUMBER2:
            return 8;
        case DB_SHORT:
            return 2;
        default:
            return 0;
    }
}

namespace {

// file_nodot(file) == want, without making the text: the definitions are
// searched by file name at every table a program opens.
bool nodot_is(std::string_view file, std::string_view want) {
    // A dot counts only in the last path component: "a.b/c" has none to drop and is compared as it
    // stands.
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return file == want;
    // For "item.dat" and "itemdat" the dot is at 4: the lengths fit as 7 + 1 = 8, then "item" and
    // "dat" are compared on either side of it. The length test comes first and keeps the substr
    // positions within want.
    return want.size() + 1 == file.size() && want.substr(0, dot) == file.substr(0, dot) &&
           want.substr(dot) == file.substr(dot + 1);
}

}  // namespace

std::string file_nodot(std::string_view file) {
    std::string s(file);
    const size_t slash = s.find_last_of('/');
    const size_t dot = s.find_last_of('.');
    // Drops one dot, the last of the last path component: "x.y.z" becomes "x.yz" and "a.b/c" is
    // unchanged.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.erase(dot, 1);
    return s;
}

// Adds the tables of one text to those already in the set. cur is the table being read, null
// between tables; it points into into.tables, so it is set afresh after each table is added. A
// faulty line is reported with source and line number and the reading goes on with the next.
void table_defs_parse(std::string_view text, std::string_view source, table_defs& into) {
    db_description* cur = nullptr;
    std::vector<pending_key> keys;
    int lineno = 0;
    size_t pos = 0;
    std::vector<std::string_view> w;
    auto fault = [&](const std::string& msg) {
        into.errors.push_back(std::string(source) + ":" + std::to_string(lineno) + ": " + msg);
    };
    // Closes the current table: resolves the waiting key parts against its columns, sorts keys and
    // columns, and clears cur. A part that cannot be resolved is reported and left out, but its
    // key is still added with the parts that remain.
    auto finish_table = [&]() {
        for (auto& pk : keys) {
            for (const auto& w : pk.words) {
                db_keypart part;
                std::string_view name = w;
                int len = -1;
                // The suffix is cut off before the colon is looked for, so "amount>0" is searched
                // as column "amount". A bare ">0" is too short to count and fails as a column
                // name.
                const bool above_zero = name.size() > 2 && name.substr(name.size() - 2) == ">0";
                if (above_zero) name.remove_suffix(2);
                const size_t colon = name.find(':');
                if (colon != std::string_view::npos) {
                    if (!to_int(name.substr(colon + 1), len) || len <= 0) {
                        into.errors.push_back(pk.where + ": bad key part length " + w);
                        continue;
                    }
                    name = name.substr(0, colon);
                }
                const auto col = std::find_if(cur->columns.begin(), cur->columns.end(),
                                              [&](const db_column& c) { return c.name == name; });
                if (col == cur->columns.end()) {
                    into.errors.push_back(pk.where + ": key part names no column: " + std::string(name));
                    continue;
                }
                part.column = col->name;
                part.position = col->position;
                part.text = db_type_is_text(col->type);
                // A length in the key line wins. Otherwise a terminated text column leaves out its
                // closing byte, so width 11 gives 10 key bytes, and every other column takes its
                // full width.
                part.length = len > 0 ? len : (part.text && col->terminated ? col->width - 1 : col->width);
                if (above_zero) {
                    if (col->type != DB_DOUBLE || len > 0) {
                        into.errors.push_back(pk.where + ": only a whole double column takes >0: " + w);
                        continue;
                    }
                    part.above_zero = true;
                    // The flag counts as text in a key though its column is a double. The part
                    // still spans the whole column, as store_layout_parse insists on 8 bytes for
                    // it.
                    part.text = true;
                    part.length = col->width;
                }
                pk.key.parts.push_back(part);
                pk.key.length += part.length;
            }
            cur->keys.push_back(pk.key);
        }
        // table_defs_check relies on both orders: it expects key i + 1 at place i, and it finds
        // overlaps by comparing a column with those before it. Keys copied by "like" are already
        // in the list and fall into place here among the table's own.
        std::sort(cur->keys.begin(), cur->keys.end(),
                  [](const db_key& a, const db_key& b) { return a.number < b.number; });
        std::stable_sort(cur->columns.begin(), cur->columns.end(),
                         [](const db_column& a, const db_column& b) { return a.position < b.position; });
        keys.clear();
        cur = nullptr;
    };
    // The <= lets the last line through when it has no newline. A text that ends in one yields an
    // empty last line, which is skipped.
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineno;
        table_defs_words(line, w);
        if (w.empty() || w[0][0] == '#') continue;
        const std::string_view kw = w[0];
        if (kw == "table") {
            // The open table is closed before the new one starts, or its waiting keys would be
            // resolved against the wrong columns.
            if (cur) fault("table inside a table (missing end)"), finish_table();
            int len = 0;
            // After a bad header cur is null, so the lines that follow are each reported as
            // outside a table until the next good header.
            if (w.size() != 5 || !to_int(w[3], len)) {
                fault("table FILE NAME LENGTH DIRECTORY expected");
                continue;
            }
            into.tables.emplace_back();
            cur = &into.tables.back();
            cur->file = std::string(w[1]);
            cur->name = std::string(w[2]);
            cur->reclen = len;
            // "-" stands for no directory, since every place in the line must be filled.
            cur->directory = w[4] == "-" ? std::string() : std::string(w[4]);
            continue;
        }
        if (!cur) {
            fault("statement outside a table: " + std::string(kw));
            continue;
        }
        if (kw == "end") {
            finish_table();
        } else if (kw == "title") {
            // Cut from the line itself and not from the words, so the spacing inside the title is
            // kept. The first "title" found is the keyword, as it is the line's first word.
            const size_t at = line.find("title") + 5;
            cur->title = std::string(trim(line.substr(at)));
        } else if (kw == "kind") {
            // strchr also finds the closing zero of kind_letters, so a zero byte in the text would
            // match; the test of *k turns it away.
            const char* k = w.size() == 2 && w[1].size() == 1 ? std::strchr(kind_letters, w[1][0]) : nullptr;
            if (!k || !*k) fault("kind S, U, T, G or A expected");
            else cur->kind = static_cast<int>(k - kind_letters);
        } else if (kw == "col") {
            db_column c;
            if (w.size() < 5 || !to_int(w[3], c.position) || !to_int(w[4], c.width)) {
                fault("col NAME TYPE OFFSET WIDTH expected");
                continue;
            }
            c.name = std::string(w[1]);
            c.type = db_type_code(w[2]);
            // The column is kept in spite of the fault, so that keys naming it do not raise a
            // second one.
            if (c.type == 0) fault("unknown type " + std::string(w[2]));
            // Text columns have a closing byte unless the flag "full" says that the text may use
            // the whole width.
            c.terminated = db_type_is_text(c.type);
            // For "dec=2" the condition itself stores the 2 in decimals, which is why its branch
            // is empty.
            for (size_t i = 5; i < w.size(); ++i) {
                if (w[i] == "full") c.terminated = false;
                else if (w[i].substr(0, 4) == "dec=" && to_int(w[i].substr(4), c.decimals)) {
                } else fault("unknown column flag " + std::string(w[i]));
            }
            cur->columns.push_back(std::move(c));
        } else if (kw == "like") {
            // The row of a table defined earlier in the same set: its
            // columns and keys, the keys named after this table.
            const db_description* model = nullptr;
            // The file may be written with or without its dot. The search runs to the end, so of
            // several matches the last one defined is the model.
            if (w.size() == 2)
                for (const auto& t : into.tables)
                    if (&t != cur && (t.file == w[1] || nodot_is(t.file, w[1]))) model = &t;
            if (!model) {
                fault("like FILE expected, naming a table defined before");
                continue;
            }
            // A difference in length is reported, but the columns and keys are copied all the
            // same.
            if (model->reclen != cur->reclen) fault("like " + model->file + ": the row lengths differ");
            cur->columns.insert(cur->columns.end(), model->columns.begin(), model->columns.end());
            // Each key is a copy, so renaming it leaves the model's own keys alone. The model has
            // been closed by now, so its parts are already resolved. Key 2 of a table named
            // "orders" becomes "orders_k2".
            for (db_key k : model->keys) {
                k.name = cur->name.substr(0, 16) + "_k" + std::to_string(k.number);
                cur->keys.push_back(k);
            }
        } else if (kw == "sqlrow") {
            if (w.size() != 3 || !to_int(w[1], cur->sql_reclen) || !to_int(w[2], cur->sql_common))
                fault("sqlrow LENGTH COMMON expected");
        } else if (kw == "key") {
            pending_key pk;
            pk.where = std::string(source) + ":" + std::to_string(lineno);
            if (w.size() < 4 || !to_int(w[1], pk.key.number) || (w[2] != "unique" && w[2] != "dups")) {
                fault("key NUMBER unique|dups PART... expected");
                continue;
            }
            pk.key.duplicates = w[2] == "dups";
            pk.key.name = cur->name.substr(0, 16) + "_k" + std::to_string(pk.key.number);
            // The words are copied as strings and wait for finish_table, so a key line may stand
            // before the col lines it refers to.
            for (size_t i = 3; i < w.size(); ++i) pk.words.emplace_back(w[i]);
            keys.push_back(std::move(pk));
        } else {
            fault("unknown statement " + std::string(kw));
        }
    }
    // The text ended inside a table. It is closed here all the same, so that its keys are resolved
    // and the next text starts with none open.
    if (cur) {
        fault("missing end of table " + cur->file);
        finish_table();
    }
    table_defs_fingerprint_add(into.fingerprint, source, text);
}

// Carries a running hash on from one text to the next: the hex text so far is read back as the
// starting value. The result therefore depends on the order of the files as well as on their
// content. A fingerprint that is not empty must be hexadecimal, or std::stoull throws.
void table_defs_fingerprint_add(std::string& fingerprint, std::string_view source, std::string_view text) {
    // FNV-1a over every file's name and text.
    uint64_t h = fingerprint.empty() ? 1469598103934665603ull : std::stoull(fingerprint, nullptr, 16);
    // The newline keeps name and text apart: name "ab" with text "c" hashes otherwise than "a"
    // with "bc".
    for (std::string_view part : {source, std::string_view("\n"), text}) {
        for (unsigned char c : part) h = (h ^ c) * 1099511628211ull;
    }
    // Sixteen hex digits and the closing zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    fingerprint = hex;
}

// Checks the complete set, since doubled names can only be seen across all tables. It expects keys
// and columns in the order finish_table leaves them, and it reports every fault it meets instead
// of stopping at the first.
void table_defs_check(table_defs& defs) {
    std::unordered_set<std::string> files, names;
    files.reserve(defs.tables.size());
    names.reserve(defs.tables.size());
    for (auto& t : defs.tables) {
        const std::string where = "table " + t.file + ": ";
        auto fault = [&](const std::string& m) { defs.errors.push_back(where + m); };
        const std::string nodot = file_nodot(t.file);
        if (!plain_name(nodot) || t.file.size() > 20) fault("file name must be a plain name of at most 20 characters");
        if (!plain_name(t.name) || t.name.size() > 20) fault("logical name must be a plain name of at most 20 characters");
        // Compared without the dot: "item.dat" and "itemdat" would be the same table to
        // table_defs_by_file.
        if (!files.insert(nodot).second) fault("file defined twice");
        if (!names.insert(t.name).second) fault("logical name " + t.name + " defined twice");
        if (t.reclen <= 0 || t.reclen > 65536) fault("row length must be 1 to 65536");
        std::unordered_set<std::string_view> cols;
        int end = 0;
        std::string prev;
        for (const auto& c : t.columns) {
            if (!plain_name(c.name) || c.name.size() > 20) fault("column name " + c.name + " must be a plain name of at most 20 characters");
            if (!cols.insert(c.name).second) fault("column " + c.name + " defined twice");
            // A column may end exactly at the row length: in a row of 96 bytes, offset 90 with
            // width 6 fits and offset 91 does not.
            if (c.width <= 0 || c.position < 0 || c.position + c.width > t.reclen)
                fault("column " + c.name + " lies outside the row");
            const int size = db_type_size(c.type);
            if (size && c.width != size)
                fault("column " + c.name + " must be " + std::to_string(size) + " bytes for its type");
            // Gaps between columns are allowed. After a column at 0 of width 11, one at 10
            // overlaps and one at 12 is accepted.
            if (c.position < end) fault("column " + c.name + " overlaps " + prev);
            // The furthest end so far is kept, so a short column inside a long one does not hide
            // an overlap of the next.
            end = std::max(end, c.position + c.width);
            prev = c.name;
        }
        if (t.keys.empty() || t.keys.size() > 8) fault("a table needs 1 to 8 keys");
        for (size_t i = 0; i < t.keys.size(); ++i) {
            const auto& k = t.keys[i];
            // Because the keys are sorted, a gap shows at the first key after it: numbers 1, 3
            // fail at the second place.
            if (k.number != static_cast<int>(i) + 1) fault("keys must be numbered 1, 2, ... in order");
            if (k.parts.empty() || k.parts.size() > 8) fault("key " + std::to_string(k.number) + " needs 1 to 8 parts");
            for (const auto& p : k.parts) {
                if (p.length <= 0 || p.position + p.length > t.reclen)
                    fault("key " + std::to_string(k.number) + " part " + p.column + " lies outside the row");
            }
        }
        // A length of 0 means the table has no sqlrow line, and there is nothing to compare.
        if (t.sql_reclen != 0) {
            if (t.sql_reclen < 0 || t.sql_reclen > 65536 || t.sql_common < 0 ||
                t.sql_common > std::min(t.reclen, t.sql_reclen))
                fault("sqlrow needs a length of 1 to 65536 and a common part within both rows");
            // Key parts must lie in the bytes that both row forms share, so that a key is found at
            // the same place in either. With a common part of 40, a part at 36 of length 4 passes
            // and one of length 5 does not.
            for (const auto& k : t.keys) {
                for (const auto& p : k.parts) {
                    if (p.position + p.length > t.sql_common)
                        fault("key " + std::to_string(k.number) + " part " + p.column + " lies outside the common part of sqlrow");
                }
            }
        }
        // After the sort the first entry is the key with the lowest number, and this one becomes
        // the primary key.
        if (!t.keys.empty()) t.keys[0].primary = true;
    }
}

bool files_ending(const std::string& dir, std::string_view suffix, std::vector<std::string>& files) {
    return data_folder_files(dir, suffix, files);
}

void table_defs_read(const std::string& dir, table_defs_texts& out) {
    out.files.clear();
    out.loose.clear();
    out.readable = true;
    // A pack that loads is used alone; the folder is then not searched for loose files.
    if (data_pack_load("tables", dir, ".tbl", out.pack)) {
        for (const data_pack_file& f : out.pack.files) out.files.push_back({f.name, f.text});
        return;
    }
    std::vector<std::string> names;
    out.readable = files_ending(dir, ".tbl", names);
    for (const auto& f : names) {
        std::ifstream in(dir + "/" + f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // Each text has its own allocation, so its address stays the same while the vector grows.
        out.loose.push_back(std::make_unique<std::string>(ss.str()));
        out.files.push_back({f, *out.loose.back()});
    }
}

table_defs table_defs_of(const std::string& dir, const table_defs_texts& texts) {
    table_defs defs;
    // An unreadable folder becomes an entry in errors, so it is not mistaken for a folder without
    // tables.
    if (!texts.readable) defs.errors.push_back(dir + ": cannot read the table definitions");
    for (const auto& f : texts.files) table_defs_parse(f.text, f.name, defs);
    table_defs_check(defs);
    return defs;
}

table_defs table_defs_load_dir(const std::string& dir) {
    table_defs_texts texts;
    table_defs_read(dir, texts);
    return table_defs_of(dir, texts);
}

// Takes the file name with or without its dot and drops the dot once, before the search. The
// result points into defs and is good only while defs lives unchanged; null means no such table.
const db_description* table_defs_by_file(const table_defs& defs, std::string_view file) {
    const std::string want = file_nodot(file);
    for (const auto& t : defs.tables) {
        if (nodot_is(t.file, want)) return &t;
    }
    return nullptr;
}

const db_description* table_defs_by_name(const table_defs& defs, std::string_view name) {
    // Blanks at the end are ignored, so a name from a padded field is found too.
    name = rtrim(name);
    for (const auto& t : defs.tables) {
        if (t.name == name) return &t;
    }
    return nullptr;
}
