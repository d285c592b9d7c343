// Code hierarchies: the link rows, the leaf and cycle tests and the changes
// of the maintenance dialogue (adding, deleting and copying links).
#include "records/lists/code_hierarchy.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/lists/code_hierarchy_state.h"

namespace {

// Hierarchies deeper than this are taken as faulty: a walk that reaches it
// answers as if it had found a cycle, so no link is added below it.
constexpr int HIER_MAX_DEPTH = 64;

// For fields of a row, which are padded with blanks and need not end in a NUL: exactly HIER_CODE
// bytes are read, so the argument must have that many. Cutting at a NUL and dropping trailing
// blanks lets codes be compared however they were padded.
std::string code_text(const char* field) {
    std::string s(field, HIER_CODE);
    const size_t nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// For ordinary C strings, which may be shorter than HIER_CODE or null (taken as empty). The bool
// has no meaning but to select this overload; without it the other one would read past the end of
// a short text.
std::string code_text(const char* text, bool) {
    std::string s(text ? text : "");
    if (s.size() > HIER_CODE) s.resize(HIER_CODE);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The key is parent and code, each padded to 10 characters, so "A" and "B" give A, nine blanks, B,
// nine blanks. An empty parent finds a top row. With row null this tests for existence, and it
// still makes the row current for a following AErase.
bool read_link(int handle, const std::string& parent, const std::string& code, hier_row* row) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", parent.c_str(), code.c_str());
    hier_row scratch;
    return ARead(handle, DBI_EQUAL, key, 1, 0, row ? row : &scratch, sizeof(hier_row)) >= 0;
}

// The member rows of code, in code order.
std::vector<hier_row> members_of(int handle, const std::string& code) {
    // The rows are gathered before the caller does anything with them, because further reads on
    // the same handle would move the position DBI_NEXT continues from.
    std::vector<hier_row> rows;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", code.c_str());
    hier_row row;
    int status = ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    // A key with a blank code part seldom matches a row exactly, so the walk starts at the next
    // row after it.
    if (status < 0) status = ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row);
    // Rows are ordered by parent first, so the first row of another parent ends the list.
    while (status >= 0 && code_text(row.parent) == code) {
        rows.push_back(row);
        status = ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row);
    }
    return rows;
}

// Depth-first search for wanted among the members under code. With links A-B and B-C, putting A
// under C searches from A for C, finds it by way of B and answers true.
bool below(int handle, const std::string& code, const std::string& wanted, std::set<std::string>& visited,
           int depth) {
    if (depth > HIER_MAX_DEPTH) return true;
    for (const hier_row& m : members_of(handle, code)) {
        const std::string member = code_text(m.code);
        if (member == wanted) return true;
        // A code reachable by several ways is searched once, which also ends the walk on a cycle
        // already stored.
        if (visited.insert(member).second && below(handle, member, wanted, visited, depth + 1)) return true;
    }
    return false;
}

// Writes no NUL: hier_make_row sets those itself. Longer text is cut to the width, and null gives
// all blanks.
void pad(char* field, size_t width, const char* text) {
    std::memset(field, ' ', width);
    if (!text) return;
    const size_t n = strnlen(text, width);
    std::memcpy(field, text, n);
}

// Erases the rows in reverse order of writing; false when one fails.
bool erase_links(int handle, const std::vector<hier_row>& rows) {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // The read has to come first, as AErase works on the current row.
        if (!read_link(handle, code_text(it->parent), code_text(it->code), nullptr) || AErase(handle) < 0)
            return false;
    }
    return true;
}

}  // namespace

// The one state shared by the functions here; hier_set_table must have set its handle before those
// that take no handle are called.
hier_state& hier_unit() {
    static hier_state s;
    return s;
}

std::string hier_code(const char* field) { return code_text(field); }

void hier_set_table(int handle, hier_leaf_fn leaf, hier_member_fn member, hier_deleted_fn deleted) {
    hier_state& s = hier_unit();
    s.handle = handle;
    s.leaf = leaf;
    s.member = member;
    s.deleted = deleted;
}

hier_row hier_make_row(const char* parent, const char* code, const char* description) {
    hier_row row;
    pad(row.parent, HIER_CODE, parent);
    pad(row.code, HIER_CODE, code);
    row.nul1 = '\0';
    pad(row.description, HIER_DESC, description);
    row.nul2 = '\0';
    return row;
}

// Reads a single row instead of collecting the members. The handle is a parameter, so this works
// without hier_set_table.
bool hier_is_leaf(const char* code, int handle) {
    char key[RECORD_KEY_MAX + 1];
    const std::string c = code_text(code, true);
    std::snprintf(key, sizeof key, "%-10.10s", c.c_str());
    hier_row row;
    int status = ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (status < 0) status = ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row);
    return !(status >= 0 && code_text(row.parent) == c);
}

bool hier_has_members(const hier_row& row) {
    const std::string code = code_text(row.code);
    return !hier_is_leaf(code.c_str(), hier_unit().handle);
}

// The code searched for is kept between calls: with first_call false the parent of the last first
// call is used, not that of candidate. The candidate link itself need not be stored yet.
bool hier_is_recursive(const hier_row& candidate, bool first_call) {
    static std::string wanted;
    if (first_call) wanted = code_text(candidate.parent);
    std::set<std::string> visited;
    return below(hier_unit().handle, code_text(candidate.code), wanted, visited, 0);
}

// Returns 1 when written, 0 after a message otherwise. A duplicate leaves errcode as the read left
// it; a failed write puts its status there.
int hier_write_row(const hier_row& row) {
    const int handle = hier_unit().handle;
    if (read_link(handle, code_text(row.parent), code_text(row.code), nullptr)) {
        fpopmsg("duplicate_record", code_text(row.code));
        return 0;
    }
    const int status = AWrite(handle, &row, sizeof row, 0);
    if (status < 0) {
        fpopmsg("hier_write_failed", code_text(row.code), status);
        errcode = status;
        return 0;
    }
    return 1;
}

int hier_add_member(const char* parent, const char* code, const char* description) {
    // Local copies, because hier_prompt_code fills in both when the code is blank.
    char c[HIER_CODE + 1] = {};
    char d[HIER_DESC + 1] = {};
    std::snprintf(c, sizeof c, "%s", code ? code : "");
    std::snprintf(d, sizeof d, "%s", description ? description : "");
    if (code_text(c, true).empty() && !hier_prompt_code(c, d)) return 0;
    const std::string p = code_text(parent, true);
    // Needs its own test: the cycle search looks at the members below the code, so a code without
    // members put under itself would pass.
    if (code_text(c, true) == p) {
        fpopmsg("same_as_parent", p);
        return 0;
    }
    const hier_row row = hier_make_row(p.c_str(), c, d);
    if (hier_is_recursive(row, true)) {
        fpopmsg("recursive_hierarchy", code_text(c, true), p);
        return 0;
    }
    return hier_write_row(row);
}

// A top is a row with a blank parent, so no cycle test is needed.
int hier_create_top(const char* code, const char* description) {
    char c[HIER_CODE + 1] = {};
    char d[HIER_DESC + 1] = {};
    std::snprintf(c, sizeof c, "%s", code ? code : "");
    std::snprintf(d, sizeof d, "%s", description ? description : "");
    if (code_text(c, true).empty() && !hier_prompt_code(c, d)) return 0;
    return hier_write_row(hier_make_row("", c, d));
}

int hier_delete_link(const char* parent, const char* code) {
    hier_state& s = hier_unit();
    hier_row row;
    // The row is read in full because the deleted callback gets it after the erase. A link that
    // does not exist returns 0 without a message.
    if (!read_link(s.handle, code_text(parent, true), code_text(code, true), &row)) return 0;
    const int status = AErase(s.handle);
    if (status < 0) {
        fpopmsg("hier_erase_failed", code_text(row.code), status);
        errcode = status;
        return 0;
    }
    if (s.deleted) s.deleted(row);
    return 1;
}

// Erases the top row and the links to its direct members; links further down, whose parent is a
// member, stay.
int hier_delete_top(const char* code) {
    hier_state& s = hier_unit();
    const std::string c = code_text(code, true);
    std::vector<hier_row> rows = members_of(s.handle, c);
    hier_row top;
    const bool has_top = read_link(s.handle, "", c, &top);
    {
        // The block ends the transaction before the callbacks run, so they hear of deletions only
        // once the commit has succeeded.
        dbi_transaction tx;
        for (const hier_row& m : rows) {
            if (!read_link(s.handle, c, code_text(m.code), nullptr) || AErase(s.handle) < 0) {
                fpopmsg("hier_erase_failed", code_text(m.code), errcode);
                return 0;
            }
        }
        if (has_top && (!read_link(s.handle, "", c, nullptr) || AErase(s.handle) < 0)) {
            fpopmsg("hier_erase_failed", c, errcode);
            return 0;
        }
        if (tx.commit() < 0) {
            fpopmsg("hier_erase_failed", c, errcode);
            return 0;
        }
    }
    if (s.deleted) {
        for (const hier_row& m : rows) s.deleted(m);
        if (has_top) s.deleted(top);
    }
    return 1;
}

// Copies one level: the new top gets links to the same members, whose own members are then shared
// by both hierarchies.
int hier_copy_top(const char* from, const char* to, const char* description) {
    hier_state& s = hier_unit();
    const std::string source = code_text(from, true);
    const std::string target = code_text(to, true);
    const std::vector<hier_row> rows = members_of(s.handle, source);
    dbi_transaction tx;
    const hier_row top = hier_make_row("", target.c_str(), description);
    if (!hier_write_row(top)) return 0;
    // Keeps what has been written so far, top first, so that a refusal halfway can take it back.
    std::vector<hier_row> written{top};
    for (const hier_row& m : rows) {
        const std::string member = code_text(m.code);
        const hier_row copy = hier_make_row(target.c_str(), member.c_str(), std::string(m.description, HIER_DESC).c_str());
        // With A over B and B over T, copying A to T would put B under T and close a circle, so
        // the copy is refused.
        if (member == target || hier_is_recursive(copy, true)) {
            // Nothing of the new hierarchy may stay behind.
            if (!erase_links(s.handle, written)) return 0;
            // The commit closes a transaction whose writes and erases cancel out. If an erase
            // failed, the function has already returned without committing.
            if (tx.commit() < 0) return 0;
            fpopmsg("copy_recursive", source, target);
            return 0;
        }
        if (!hier_write_row(copy)) {
            if (!erase_links(s.handle, written)) return 0;
            tx.commit();
            return 0;
        }
        written.push_back(copy);
    }
    if (tx.commit() < 0) {
        fpopmsg("hier_write_failed", target, errcode);
        return 0;
    }
    return 1;
}
