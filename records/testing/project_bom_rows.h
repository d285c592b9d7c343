// Rows of the project bill-of-materials tables written straight into the
// company of a test: links, details, attached components and versions.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/db/dbi.h"
#include "records/lists/project_bom_tree.h"

namespace pbom_rows {

// Empties the table by reading along the first key and erasing the row just read, until a read
// gives a negative result; a table without rows ends the loop at once. A failed ASSERT leaves only
// this helper, so the calling test goes on with the rows still there.
inline void empty(const char* path) {
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    std::vector<char> row(1024);
    char key[128] = {};
    for (int mode = DBI_FIRST; dbi_read(h, mode, key, 1, 0, row.data(), 1024) >= 0; mode = DBI_NEXT) dbi_erase(h, 0);
    dbi_close(h, 0);
}

// Writes row as its plain bytes with sizeof row as the length, so Row has to be the row struct of
// the table at path.
template <class Row>
void put(const char* path, const Row& row) {
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    ASSERT_GE(dbi_write(h, &row, static_cast<int>(sizeof row), 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
}

// Reads the row first because dbi_erase takes no key and works on the row last read. key_text
// needs the blank padding of the stored key.
inline void erase(const char* path, const char* key_text) {
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    char key[128] = {};
    std::snprintf(key, sizeof key, "%s", key_text);
    std::vector<char> row(1024);
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, row.data(), 1024), 0) << key_text;
    ASSERT_GE(dbi_erase(h, 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
}

// Cuts a value longer than N; one of N characters or more fills the field with no terminating
// zero, a shorter one is followed by zeros.
template <size_t N>
void text(char (&field)[N], const char* value) {
    std::memset(field, 0, N);
    std::memcpy(field, value, std::min(std::strlen(value), N));
}

// A link row: id, version, stamp; neighbours next, previous, parent, sub.
inline void tree_link(const char* id, const char* version, const char* stamp = "", const char* next = "", const char* prev = "",
          const char* parent = "", const char* sub = "") {
    struct pblink_row r{};
    char key[16];
    // Ids are padded with blanks to nine characters, so "A1" is followed by seven blanks. A
    // neighbour left out becomes nine blanks, not zeros.
    std::snprintf(key, sizeof key, "%-9.9s", id);
    text(r.link_id, key);
    text(r.version, version);
    std::snprintf(r.stamp, sizeof r.stamp, "%-3.3s", stamp);
    r.status[0] = 'C';
    std::snprintf(r.next_link, sizeof r.next_link, "%-9.9s", next);
    std::snprintf(r.prev_link, sizeof r.prev_link, "%-9.9s", prev);
    std::snprintf(r.parent_link, sizeof r.parent_link, "%-9.9s", parent);
    std::snprintf(r.sub_link, sizeof r.sub_link, "%-9.9s", sub);
    put("pb/pblink.m", r);
}

// Component numbers that make_detail copies into a detail row; the default leaves all four at 0.
struct sides {
    int before_first = 0, before_last = 0, after_first = 0, after_last = 0;
};

// Builds the row without writing it, so that a test can change fields before put. The key is nine
// characters of id and three of version.
inline pbldet_row make_detail(const char* id, const char* version, const char* stamp = "", char kind = '1',
                              sides s = {}, const char* project = "PROJ1") {
    pbldet_row d{};
    char key[16];
    std::snprintf(key, sizeof key, "%-9.9s%-3.3s", id, version);
    text(d.detail_key, key);
    std::snprintf(d.stamp, sizeof d.stamp, "%-3.3s", stamp);
    d.record_type[0] = 'C';
    std::snprintf(d.item_ref, sizeof d.item_ref, "%-20.20s", project);
    d.class_[0] = kind;
    d.before_first = s.before_first;
    d.before_last = s.before_last;
    d.after_first = s.after_first;
    d.after_last = s.after_last;
    return d;
}

inline void detail(const char* id, const char* version, const char* stamp = "", char kind = '1', sides s = {},
                   const char* project = "PROJ1") {
    put("pb/pbldet.m", make_detail(id, version, stamp, kind, s, project));
}

// The detail row of id at version as it stands in the table (zeros when
// it is missing).
inline pbldet_row stored_detail(const char* id, const char* version) {
    pbldet_row d{};
    const int h = dbi_open("pb/pbldet.m", 0, 0, 0);
    char key[32];
    std::snprintf(key, sizeof key, "%-9.9s%-3.3s", id, version);
    // EXPECT, since an ASSERT cannot stand in a function that returns a value; on a failure the
    // test goes on.
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &d, sizeof d), 0) << "detail " << key;
    dbi_close(h, 0);
    return d;
}

inline void component(const char* id, char side, int number, const char* version, int next, int prev,
               const char* stamp = "") {
    pbattcom_row c{};
    char key[16];
    std::snprintf(key, sizeof key, "%-9.9s", id);
    text(c.link_id, key);
    c.side = side;
    char digits[8];
    // Number 7 is stored as "0007". Four characters are copied, so number has to lie between 0 and
    // 9999.
    std::snprintf(digits, sizeof digits, "%04d", number);
    std::memcpy(c.number, digits, 4);
    text(c.version, version);
    std::snprintf(c.stamp, sizeof c.stamp, "%-3.3s", stamp);
    c.status[0] = 'C';
    std::snprintf(c.description, sizeof c.description, "%c%d", side, number);
    c.next_number = next;
    c.prev_number = prev;
    put("pb/pbattcom.m", c);
}

inline void version_row(const char* project, const char* version, const char* top) {
    pbvers_row v{};
    char key[32];
    std::snprintf(key, sizeof key, "%-20.20s", project);
    std::memcpy(v.project_key, key, 20);
    // Three bytes are copied without looking for an end, so version must have at least three
    // readable bytes.
    std::memcpy(v.version, version, 3);
    std::snprintf(v.top_link, sizeof v.top_link, "%-9.9s", top);
    put("pb/pbvers.m", v);
}

}  // namespace pbom_rows
