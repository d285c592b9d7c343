// The extension definitions against the table definitions of the tables
// they name: every extension table is a real table whose row holds the
// registered columns where the definition puts them, after a key as long
// as the key its base rows hand over.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/env.h"
#include "platform/db/table_defs.h"
#include "records/extensions/fx_registry.h"
#include "records/tables/dbfuncs.h"

namespace {

const db_description* table(const std::string& file) { return table_defs_by_file(table_defs_home(), file); }

int key_end(const db_description* d) {
    int first = 0, length = 0;
    PrimaryKeyProperties(d, &first, &length, nullptr);
    return first + length;
}

int key_length(const db_description* d) {
    int length = 0;
    PrimaryKeyProperties(d, nullptr, &length, nullptr);
    return length;
}

// The name a table definition gives a column that the definition names as
// an element of an array ("op_expense [1]" is op_expense_1).
std::string table_column_name(std::string name) {
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    std::replace(name.begin(), name.end(), '[', '_');
    name.erase(std::remove(name.begin(), name.end(), ']'), name.end());
    return name.substr(0, 20);
}

// The registered columns of every extension table lie in its row after its
// key, under the table's own column of that name and width.
TEST(FxTables, EveryExtensionTableHoldsItsColumnsAfterItsKey) {
    int tables = 0;
    for (const fx_def& d : fx_registry_get().defs) {
        for (size_t i = d.row_key_mode ? 1 : 0; i < d.items.size(); ++i) {
            const fx_item_def& it = d.items[i];
            const db_description* t = table(it.table);
            ASSERT_NE(t, nullptr) << d.origin << ": no table definition of " << it.table;
            ++tables;
            const int after_key = key_end(t);
            for (const fx_column_def& c : it.columns) {
                const std::string where = d.origin + " " + it.table + " " + c.column.name.data();
                EXPECT_GE(c.column.row_offset, after_key) << where;
                EXPECT_LE(c.column.row_offset + c.column.width, t->reclen) << where;
                const auto col = std::find_if(t->columns.begin(), t->columns.end(), [&](const db_column& tc) {
                    return tc.name.substr(0, 20) == table_column_name(c.column.name.data());
                });
                ASSERT_NE(col, t->columns.end()) << where;
                EXPECT_EQ(col->position, c.column.row_offset) << where;
                EXPECT_EQ(col->width, c.column.width) << where;
            }
        }
    }
    EXPECT_EQ(tables, 359 - 41);
}

// Every defined base table of an extension holds at least the row the
// callers hold (more where extension columns are rolled into it), and its
// primary key fits the key of each extension table: a longer one would be
// cut and two base rows would share one extension row.
TEST(FxTables, BaseRowsAndKeysFitTheirExtensionTables) {
    int bases = 0;
    for (const fx_def& d : fx_registry_get().defs) {
        for (const std::string& name : d.tables) {
            const db_description* base = table(name);
            if (!base) continue;
            ++bases;
            int r = std::max(d.row_length, d.row_length_other);
            // The stock audit's split header holds the shorter row (the
            // whole page lies in the table of the older form).
            if (d.row_choice == fx_row_choice::st_audit_converted && name.size() > 2 &&
                name.compare(name.size() - 3, 3, "h.m") == 0)
                r = std::min(d.row_length, d.row_length_other);
            EXPECT_GE(base->reclen, r) << name << " is defined with rows of " << base->reclen << " bytes, its extension "
                                       << "definition (" << d.origin << ") with " << r
                                       << ": an extended write would lose the columns past the shorter one";
            if (!d.key_fn.empty()) continue;  // its key is made by a function
            for (size_t i = d.row_key_mode ? 1 : 0; i < d.items.size(); ++i) {
                const db_description* ext = table(d.items[i].table);
                ASSERT_NE(ext, nullptr) << d.items[i].table;
                EXPECT_LE(key_length(base), key_length(ext))
                    << name << "'s key is longer than the key of its extension table " << d.items[i].table
                    << ": base rows that differ past it would share one extension row";
            }
        }
    }
    EXPECT_GE(bases, 3);
}

}  // namespace
