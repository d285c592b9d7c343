// The undo journal behind pb_edit_scope.
#include "common/projects/project_bom/project_bom_edit_scope.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"

namespace {

enum class change { written, rewritten, erased };

struct journal_entry {
    int file;
    change what;
    std::string key;
    std::string before;  // the row as it was (rewritten and erased rows)
};

// One journal for the process: scopes nest by their marks into it.
std::vector<journal_entry>& journal() {
    static std::vector<journal_entry> entries;
    return entries;
}

std::string key_of(int file, const void* row) {
    return std::string(static_cast<const char*>(row), static_cast<size_t>(pb_key_length(file)));
}

// Reads the row of key in slot 2 with its lock into buffer.
bool read_locked(int file, const std::string& key, std::vector<char>& buffer) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, key.data(), key.size() < RECORD_KEY_MAX ? key.size() : RECORD_KEY_MAX);
    buffer.assign(static_cast<size_t>(FileRecLen(file)) + 1, '\0');
    return FileRead(file, 2, 'D', 1, k, 1, buffer.data(), 0) != 0;
}

// Puts one change back; best effort, as there is nothing left to fall
// back on when the undo itself cannot write.
void undo(const journal_entry& e) {
    std::vector<char> row;
    switch (e.what) {
    case change::written:
        if (read_locked(e.file, e.key, row)) FileErase(e.file, 2);
        break;
    case change::rewritten:
        if (read_locked(e.file, e.key, row)) FileRewrite(e.file, 2, e.before.data());
        break;
    case change::erased: FileWrite(e.file, 2, e.before.data(), 0); break;
    }
}

}  // namespace

int pb_key_length(int file) {
    switch (file) {
    case 1126: return 23;  // pbvers.m: project and version
    case 1130: return 17;  // pbattcom.m: link, side, number, version
    case 1146: return 30;  // prun.m: project and unit
    default: return 12;    // pblink.m, pbldet.m, pbunatt.m: link and version
    }
}

pb_edit_scope::pb_edit_scope()
    : in_caller_transaction_(dbi_intrans() != 0), begun_(dbi_beginx()), mark_(static_cast<unsigned>(journal().size())) {}

pb_edit_scope::~pb_edit_scope() {
    if (!done_) fail();
}

int pb_edit_scope::commit() {
    done_ = true;
    if (begun_ < 0) {
        errcode = begun_;
        return 0;
    }
    const int status = dbi_commitx();
    if (!in_caller_transaction_) journal().resize(mark_);
    if (status < 0) {
        errcode = status;
        return 0;
    }
    return -1;
}

void pb_edit_scope::fail() {
    if (done_) return;
    done_ = true;
    const int kept = errcode;
    auto& entries = journal();
    if (in_caller_transaction_) {
        for (size_t i = entries.size(); i > mark_; --i) undo(entries[i - 1]);
        if (begun_ >= 0) dbi_commitx();
    } else if (begun_ >= 0) {
        dbi_abortx();
    }
    entries.resize(mark_);
    errcode = kept;
}

bool pb_write(int file, const void* row) {
    if (!FileWrite(file, 2, row, 0)) return false;
    journal().push_back({file, change::written, key_of(file, row), {}});
    return true;
}

bool pb_rewrite(int file, const void* row) {
    std::vector<char> before;
    const std::string key = key_of(file, row);
    if (!read_locked(file, key, before)) return false;
    if (!FileRewrite(file, 2, row)) return false;
    journal().push_back({file, change::rewritten, key, std::string(before.data(), before.size() - 1)});
    return true;
}

bool pb_erase(int file, const char* key) {
    std::vector<char> before;
    const std::string k(key, static_cast<size_t>(pb_key_length(file)));
    if (!read_locked(file, k, before)) return false;
    if (!FileErase(file, 2)) return false;
    journal().push_back({file, change::erased, k, std::string(before.data(), before.size() - 1)});
    return true;
}
