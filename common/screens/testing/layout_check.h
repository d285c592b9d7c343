// Test support for record layouts: a table's definition checked against
// the columns a test lists (name, offset, width), and a row filled with a
// distinct value in every column, written with its extension struct through
// the record layer and read back byte for byte. Extension columns of the
// tables that are installed come back; those of tables that are not read as
// zeros, and such tables get no row.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/db/dbi.h"
#include "platform/db/table_defs.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"

namespace layout_test {

struct column {
    const char* name;
    int offset;
    int width;
};

// Checks that the definition of the table holds exactly these columns.
inline void expect_columns(const char* file, const std::vector<column>& expected) {
    const db_description* d = table_defs_by_file(table_defs_home(), file);
    ASSERT_NE(d, nullptr) << file;
    ASSERT_EQ(d->columns.size(), expected.size()) << file;
    for (size_t i = 0; i < expected.size(); ++i) {
        const db_column& c = d->columns[i];
        EXPECT_EQ(c.name, expected[i].name) << file << " column " << i;
        EXPECT_EQ(c.position, expected[i].offset) << file << " " << expected[i].name;
        EXPECT_EQ(c.width, expected[i].width) << file << " " << expected[i].name;
    }
}

inline bool is_binary(int type) { return db_type_size(type) != 0; }

// Fills the columns of a row with values that differ from column to
// column: texts with letters (to the width, or less its NUL), numbers with
// their index. seed keeps two tables' values apart.
inline void fill_row(const db_description& d, char* row, int seed) {
    int n = seed;
    for (const db_column& c : d.columns) {
        ++n;
        char* at = row + c.position;
        if (c.type == DB_DOUBLE || c.type == DB_MONEY || c.type == DB_NUMBER || c.type == DB_NUMBER2) {
            const double v = 1000.0 + n + 0.25;
            std::memcpy(at, &v, sizeof v);
        } else if (is_binary(c.type)) {
            const int32_t v = 100 + n;
            std::memcpy(at, &v, c.width < 4 ? c.width : 4);
        } else {
            const int chars = c.terminated ? c.width - 1 : c.width;
            for (int i = 0; i < chars; ++i) at[i] = static_cast<char>('A' + (n + i) % 26);
            if (c.terminated) at[chars] = 0;
        }
    }
}

// The primary key of a row as the record layer reads it.
inline std::string row_key(const db_description& d, const char* row) {
    std::string key;
    for (const db_keypart& p : d.keys.front().parts) key.append(row + p.position, p.length);
    return key;
}

// Writes the base row of file with an extension struct of x_size bytes
// (0: none) filled in every column, reads it back and compares; seed
// varies the values (and so the key) from one call to the next. What a
// column of an extension table that is not installed reads back is zero,
// and that table holds no row afterwards.
inline void round_trip(int file, int x_size, int seed = 0) {
    const char* name = FileName(file);
    const db_description* d = table_defs_by_file(table_defs_home(), name);
    ASSERT_NE(d, nullptr) << name;
    std::vector<char> base(d->reclen, 0), x(x_size, 0), expected_x(x_size, 0);
    fill_row(*d, base.data(), seed);
    ASSERT_GE(x_size ? FileOpenx(file, 1, 1) : FileOpen(file, 1), 0) << name << ": " << errcode;
    fx_definition* fx = x_size ? Fxi(file) : nullptr;
    if (fx) {
        ASSERT_EQ(fx->struct_size, x_size) << name;
        int n = 500;
        for (const fx_item& item : fx->items) {
            const db_description* xd = table_defs_by_file(table_defs_home(), FileName(item.file));
            ASSERT_NE(xd, nullptr) << FileName(item.file);
            for (const fx_column& c : item.columns) {
                ++n;
                // The extension table's own column says whether it is a number.
                bool number = false, full = false;
                for (const db_column& xc : xd->columns) {
                    if (xc.position != c.row_offset) continue;
                    number = !db_type_is_text(xc.type);
                    full = !xc.terminated;
                }
                char* at = x.data() + c.struct_offset;
                if (number) {
                    const double v = 2000.0 + n + 0.5;
                    std::memcpy(at, &v, sizeof v);
                } else {
                    for (int i = 0; i < c.width - (full ? 0 : 1); ++i) at[i] = static_cast<char>('a' + (n + i) % 26);
                }
                if (item.installed) std::memcpy(expected_x.data() + c.struct_offset, at, c.width);
            }
        }
    }
    if (fx) FXMarkColumns(file, -1);
    ASSERT_EQ(fx ? FileWritex(file, 1, -1, base.data(), x.data(), 0, 0, x_size) : FileWrite(file, 1, base.data(), 0), 1)
        << name << ": " << errcode;
    std::vector<char> back(d->reclen, 'x'), back_x(x_size, 'x');
    std::string key = row_key(*d, base.data());
    key.resize(RECORD_KEY_MAX + 1, 0);
    if (fx) FXMarkColumns(file, -1);
    ASSERT_EQ(fx ? FileReadx(file, 1, -1, 'D', 1, key.data(), 0, back.data(), back_x.data(), 0, 0, x_size)
                 : FileRead(file, 1, 'D', 1, key.data(), 0, back.data(), 0),
              1)
        << name << ": " << errcode;
    for (const db_column& c : d->columns)
        EXPECT_EQ(std::string(back.data() + c.position, c.width), std::string(base.data() + c.position, c.width))
            << name << " column " << c.name << " at " << c.position;
    if (!fx) return;
    for (const fx_item& item : fx->items)
        for (const fx_column& c : item.columns)
            EXPECT_EQ(std::string(back_x.data() + c.struct_offset, c.width),
                      std::string(expected_x.data() + c.struct_offset, c.width))
                << name << " extension column " << c.name.data() << " of " << FileName(item.file)
                << (item.installed ? "" : " (not installed)");
    // No row under the record's key in the extension tables that are not
    // installed (their rows are keyed by the base row's primary key).
    const std::string ext_key = row_key(*d, base.data());
    for (const fx_item& item : fx->items) {
        if (item.installed) continue;
        char path[300];
        std::snprintf(path, sizeof path, "%s%s", FilePrefix(item.file), FileName(item.file));
        const dbi_handle table(dbi_open(path, 0, 0, 0));
        const int h = table.get();
        if (h < 0) continue;
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", ext_key.c_str());
        EXPECT_LT(dbi_read(h, DBI_EQUAL, k, 1, 0, nullptr, 0), 0) << FileName(item.file) << " got a row";
    }
}

}  // namespace layout_test
