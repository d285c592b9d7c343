// Reading back what a test made: the rows of a table of the open company
// and how often a text shows in a transcript or a log.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/db/dbi.h"

namespace read_back {

// The rows of the table at path (relative to the company) in the order of
// its first key; none when the table cannot be opened. Leaves errcode as
// the last read left it.
template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> out;
    const dbi_handle table(dbi_open(path, 0, 0, 0));
    const int h = table.get();
    if (h < 0) return out;
    Row r{};
    for (int mode = DBI_FIRST; dbi_read(h, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT) out.push_back(r);
    return out;
}

// The row of the table at path whose first key is key; a blank row when
// there is none (errcode then says why).
template <class Row>
Row row_of(const char* path, const std::string& key) {
    Row r{};
    const dbi_handle table(dbi_open(path, 0, 0, 0));
    const int h = table.get();
    char k[256];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    dbi_read(h, DBI_EQUAL, k, 1, 0, &r, sizeof r);
    return r;
}

// How many times what occurs in text, overlapping occurrences counted.
inline int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace read_back
