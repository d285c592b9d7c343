/*
 * Keeps posting lines in memory lists and pairs each list with its posting file through a fixed
 * table of slots. A caller asks updlist_linked for its list, appends and reads lines through it,
 * may dump them to a file, and then asks for its removal. Whether the register is on is decided at
 * the first call and kept until updlist_linked_reset, which also runs when a company is opened.
 * The list objects belong to the callers: a slot holds just the address.
 */
#include "common/ledgers/posting/posting_lists.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"

namespace {

struct register_slot {
    int handle = 0;  // 0: the slot is free
    std::array<char, POSTLIST_NAME + 1> name{};
    ll_list* list = nullptr;
};

enum class register_state { undecided, on, off };

// Whether the register is on is the open company's (its CONLINKEDL and
// projects), and so are the lists of its posting files: a company opened
// anew decides again and finds none of the other company's lists under a
// name its own postings use.
register_state state = register_state::undecided;
std::array<register_slot, POSTLIST_SLOTS> slots{};

// The comma expression gives this constant a value, while its initialiser does the real work of
// registering the reset when the program starts.
[[maybe_unused]] const bool register_forgotten_on_open =
    (db_on_company_open("posting line lists", updlist_linked_reset), true);

bool register_on() {
    if (state == register_state::undecided) {
        const bool on = syskey_yes("CONLINKEDL", "00") != 0 && using_da0651() != 0;
        state = on ? register_state::on : register_state::off;
        if (on) slots.fill(register_slot{});
    }
    return state == register_state::on;
}

bool name_matches(const register_slot& slot, const char* name) {
    // Comparing 14 characters takes in the terminator, so "post1" does not match "post10".
    return slot.handle != 0 && name && std::strncmp(slot.name.data(), name, POSTLIST_NAME + 1) == 0;
}

}  // namespace

int updlist_linked_find(int create, int by, int handle, const char* name) {
    for (int i = 0; i < POSTLIST_SLOTS; ++i) {
        const register_slot& s = slots[static_cast<size_t>(i)];
        if (by == POSTLIST_BY_HANDLE ? (s.handle != 0 && s.handle == handle) : name_matches(s, name)) return i;
    }
    if (create == 1) {
        // 1000 lies above the 45 slot numbers, so one int tells the two answers apart: 3 means
        // found in slot 3, 1003 means slot 3 is free.
        for (int i = 0; i < POSTLIST_SLOTS; ++i)
            if (slots[static_cast<size_t>(i)].handle == 0) return 1000 + i;
    }
    return -1;
}

ll_list* updlist_linked(int op, int by, int handle, ll_list* list, const char* name, int* active_out) {
    if (!register_on()) {
        *active_out = 0;
        return nullptr;
    }
    *active_out = 1;
    if (by == POSTLIST_BY_NAME && (!name || std::strlen(name) > POSTLIST_NAME)) {
        // A name the register cannot hold: the caller keeps to its file.
        *active_out = 0;
        return nullptr;
    }
    const int found = updlist_linked_find(op == POSTLIST_FIND_OR_CREATE ? 1 : 0, by, handle, name);
    if (found < 0) {
        // Nothing registered (find, remove) or no slot free (create): the
        // file is used instead.
        *active_out = 0;
        return nullptr;
    }
    if (found >= 1000) {
        register_slot& s = slots[static_cast<size_t>(found - 1000)];
        // The list object is the caller's and must live until the slot is removed or the register
        // is reset.
        std::memset(list, 0, sizeof *list);
        list->data_size = POSTLIST_RECORD;
        list->key_count = 0;
        ll_create(list);
        s.list = list;
        // Handle 0 marks a free slot, so a list created without a handle is stored under -1 and
        // its slot still counts as taken.
        s.handle = handle != 0 ? handle : -1;
        std::snprintf(s.name.data(), s.name.size(), "%s", name ? name : "");
        return list;
    }
    register_slot& s = slots[static_cast<size_t>(found)];
    if (op == POSTLIST_REMOVE) {
        ll_destroy(s.list);
        s = register_slot{};
        return nullptr;
    }
    if (by == POSTLIST_BY_NAME && handle != 0) s.handle = handle;
    return s.list;
}

void list_append_line(ll_list* list, char* line) {
    std::array<char, POSTLIST_RECORD> record{};
    // The zeroed record is one byte longer than the 264 characters copied at most, so it ends in a
    // terminator.
    std::memcpy(record.data(), line, strnlen(line, POSTLIST_LINE));
    ll_add(list, record.data());
    std::memset(line, 0, 4);
}

bool list_first_next(int first, char* line_out, ll_list* list) {
    if (first != 0 && first != 1) return false;
    return ll_read0(list, first == 1 ? 'F' : 'N', line_out) != 0;
}

void list_dump_to_file(ll_list* list, char* path_out, int path_size) {
    char name[32];
    std::snprintf(name, sizeof name, "wll%06ld.tmp", uniqueno());
    char path[512] = {};
    buildpath(path, "WORKDD", name);
    if (path_out && path_size > 0) std::snprintf(path_out, static_cast<size_t>(path_size), "%s", path);
    if (!path[0]) {
        errcode = -1;
        return;
    }
    file_make_dirs(std::filesystem::path(path).parent_path().string());
    FILE* out = topen(path, "w");
    if (!out) {
        errcode = -1;
        return;
    }
    bool ok = true;
    std::array<char, POSTLIST_RECORD> line{};
    // The fputs stands before ok in the condition so that the remaining lines are still written
    // after one has failed.
    for (bool more = list_first_next(1, line.data(), list); more; more = list_first_next(0, line.data(), list))
        ok = std::fputs(line.data(), out) >= 0 && ok;
    // tclose stands first so that the file is closed after a failed write too; text still buffered
    // may fail to be written only here.
    ok = tclose(out) == 0 && ok;
    errcode = ok ? 0 : -1;
}

void updlist_linked_reset() {
    state = register_state::undecided;
    slots.fill(register_slot{});
}
