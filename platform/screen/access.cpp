#include "platform/screen/access.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"

namespace {

// Row layouts of the two tables (data/tables/security.tbl).
constexpr int user_row = 32;
constexpr int access_row = 48;
constexpr int group_width = 10;
constexpr int code_width = 10;

struct secured_table {
    std::string name;  // logical name
    std::string file;  // file name with its dot, "" when unknown
    int position = -1;  // of the access code column, -1 when it has none
    int width = 0;
};

std::vector<secured_table>& secured() {
    static std::vector<secured_table> s;
    return s;
}

bool noted = false;
std::string noted_code;

int access_handle = -1;
int user_handle = -1;

int open_table(int& handle, const char* file) {
    if (handle >= 0) return handle;
    char path[512];
    buildpath(path, "CEFILESDD", file);
    if (!*path) return -1;
    copenr(path, 0, &handle);
    return handle;
}

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// The current user group; loaded from secuser.m when the runtime has none.
std::string user_group() {
    if (!*_ugroup) {
        if (open_table(user_handle, "secuser.m") < 0) return "";
        char key[16] = {};
        std::snprintf(key, sizeof key, "%-8.8s", ch_getuser().c_str());
        char row[user_row] = {};
        if (dbi_read(user_handle, DBI_EQUAL, key, 1, 0, row, user_row) >= 0)
            field_set(_ugroup, trimmed(field_text(row + 9, group_width + 1)));
    }
    return trimmed(_ugroup);
}

const secured_table* find_secured(const char* table) {
    if (!table) return nullptr;
    const std::string t = trimmed(table);
    for (const secured_table& s : secured())
        if (t == s.name || (!s.file.empty() && t == s.file)) return &s;
    return nullptr;
}

// The access code of a row of a secured table; false when the table has
// no access code column.
bool row_code(const secured_table& s, const void* row, std::string& code) {
    if (s.position < 0 || !row) return false;
    code = trimmed(field_text(static_cast<const char*>(row) + s.position, static_cast<size_t>(s.width)));
    return true;
}

}  // namespace

int SecAccessCode(const char* code, int mode) {
    errcode_kept keep;
    std::string c;
    if (code && !trimmed(code).empty()) {
        c = trimmed(code);
    } else {
        if (!noted) return 0;
        c = noted_code;
    }
    if (c.empty()) return 1;  // a row without an access code is not protected
    const std::string group = user_group();
    if (group.empty() || c.size() > static_cast<size_t>(code_width)) return 0;
    if (open_table(access_handle, "secacc.m") < 0) return 0;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", group.c_str(), c.c_str());
    char row[access_row] = {};
    if (dbi_read(access_handle, DBI_EQUAL, key, 1, 0, row, access_row) < 0) return 0;
    const char flag = row[mode == 1 ? 23 : 22];
    return flag == 'Y' || flag == 'y' ? 1 : 0;
}

int AddSecTables(const char* table, int, int, int) {
    errcode_kept keep;
    if (!table) return -1;
    const std::string name = trimmed(table);
    if (name.empty() || name.size() > 20) return -1;
    if (find_secured(name.c_str())) return 0;
    secured_table s;
    s.name = name;
    if (db_description* d = db_describe(name.c_str(), 0)) {
        s.file = d->file;
        if (const db_column* c = db_findcol(d, "access_code")) {
            s.position = c->position;
            s.width = c->width;
        }
        db_undescribe(d);
    }
    secured().push_back(s);
    return 0;
}

void DeleteSecTables(const char* table) {
    auto& s = secured();
    if (!table) {
        s.clear();
        return;
    }
    const std::string t = trimmed(table);
    for (auto it = s.begin(); it != s.end(); ++it)
        if (it->name == t) {
            s.erase(it);
            return;
        }
}

bool SecTableSecured(const char* table) { return find_secured(table) != nullptr; }

int SecAccessNote(const char* table, const void* row) {
    const secured_table* s = find_secured(table);
    if (!s) return 0;
    noted = true;
    // A secured row whose code cannot be found is refused: note a code
    // that no group holds rather than none.
    if (!row_code(*s, row, noted_code)) noted_code = std::string(static_cast<size_t>(code_width) + 1, '?');
    return 1;
}

int SecAccessRow(const char* table, const void* row, int mode) {
    const secured_table* s = find_secured(table);
    if (!s) return 1;
    std::string code;
    if (!row_code(*s, row, code)) return 0;
    if (code.empty()) return 1;
    return SecAccessCode(code.c_str(), mode);
}
