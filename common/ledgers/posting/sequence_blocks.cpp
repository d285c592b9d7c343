/*
 * Hands out blocks of consecutive numbers from rows of sysdir.m and puts them into VAT register
 * rows. A block is taken by reading the key's row with lock, stepping its value n times and
 * rewriting it before the lock goes, so the numbers belong to one caller. When the rewrite gives
 * way to another writer, the whole read and step is repeated from the new value. The start handed
 * out is the value before the block; its first number is one step later. A yes/no key setter and
 * small process-wide slots complete the set.
 */
#include "common/ledgers/posting/sequence_blocks.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/sequence_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "records/services/using.h"

namespace {

constexpr int kRow = sizeof(sysdir_rec);
constexpr int kValueWidth = sizeof(sysdir_rec::value);
constexpr int kWidthMax = kValueWidth - 1;

// The VAT register list's records: the register row key from offset 19.
constexpr int kRegListRecord = 74;
constexpr int kRegListKeyOffset = 19;
constexpr int kRegNumberWidth = 6;
constexpr int kRegRowMax = 1024;

struct register_layout {
    int file;
    int prefix_offset;  // 18-character register prefix, the number follows
};
// In both layouts the number follows the 18-character prefix: at 42 + 18 = 60 or at 55 + 18 = 73.
register_layout register_table() {
    if (using_da0370()) return {224, 55};
    return {10, 42};
}

// The key's row read with lock on handle; the status.
int read_key_locked(int handle, const char* name, sysdir_rec& row) {
    char key[sizeof row.key + 1] = {};
    std::snprintf(key, sizeof key, "%s", name);
    return read_locked_waiting(handle, key, &row, kRow, name, false);
}

// Advances the first width characters of the row's value n times and
// rewrites the row; before_out (width + 1 bytes) gets the value before.
// ROW_GIVEN_WAY when the rewrite gave way to another writer.
int advance_and_store(int handle, sysdir_rec& row, int n, int width, char* before_out) {
    // One byte longer than the field, so the stepped text is terminated even when the value fills
    // its field.
    std::array<char, kValueWidth + 1> counted{};
    std::memcpy(counted.data(), row.value, kValueWidth);
    if (before_out) {
        std::memcpy(before_out, counted.data(), static_cast<size_t>(width));
        before_out[width] = '\0';
    }
    for (int i = 0; i < n; ++i) seq_increment(counted.data(), 1, width);
    std::memcpy(row.value, counted.data(), kValueWidth);
    return give_way_when_locked(handle, ARewrite(handle, &row, kRow, 1));
}

// Takes a block of n on the caller's handle: before_out gets the start. A
// store that gives way to another writer reads the key again; one that
// still gives way answers LOCKED.
int take_block_on(int handle, const char* name, int n, int width, char* before_out) {
    int status = take_giving_way([&] {
        // The row is declared inside the retry, so a second try counts from what the other writer
        // committed, not from the value stepped before.
        sysdir_rec row{};
        const int read = read_key_locked(handle, name, row);
        if (read < 0) {
            dbi_unlock(handle, 0);
            return read;
        }
        const int stored = advance_and_store(handle, row, n, width, before_out);
        dbi_unlock(handle, 0);
        return stored;
    });
    if (status == ROW_GIVEN_WAY) status = LOCKED;
    // Set after the unlocks, which may change errcode, so that the caller sees the status of the
    // block itself.
    errcode = status;
    return status;
}

// The value advanced n steps from start (width characters, terminated).
void advanced(const char* start, int n, int width, char* out) {
    std::memcpy(out, start, static_cast<size_t>(width));
    out[width] = '\0';
    for (int i = 0; i < n; ++i) seq_increment(out, 1, width);
}

}  // namespace

int seqkey_reserve_block(const char* name, int n, char* start_out, char* end_out, int width) {
    if (n <= 0) return 1;
    // A full field is refused: one byte of the value always stays outside the width.
    if (width < 1 || width > kWidthMax) return 0;
    // A store that gives way to another writer ends its transaction and
    // reads the key again.
    int status = take_giving_way([&] {
        // Each try has its own transaction. The failing paths reach the commit as well, so no try
        // leaves one open.
        ABegin();
        dbi_handle sysdir;
        AOpen("sysdir.m", nullptr, 1, sysdir.out(), 1, 0);
        const int handle = sysdir.get();
        // Read straight after the open: without a handle this status is the answer.
        int taken = errcode;
        std::array<char, kValueWidth + 1> value{};
        if (handle >= 0) {
            sysdir_rec row{};
            std::array<char, kValueWidth + 1> before{};
            taken = read_key_locked(handle, name, row);
            if (taken >= 0) taken = advance_and_store(handle, row, n, width, before.data());
            if (taken >= 0) {
                // The start is copied out only after the rewrite succeeded, so a failed call
                // leaves the caller's buffers alone. It takes width + 1 bytes, the end just width.
                std::memcpy(start_out, before.data(), static_cast<size_t>(width) + 1);
                std::memcpy(value.data(), row.value, kValueWidth);
            }
            dbi_unlock(handle, 0);
            sysdir.reset();
        }
        if (taken >= 0) field_fill(end_out, static_cast<size_t>(width), value.data());
        ACommit();
        return taken;
    });
    if (status == ROW_GIVEN_WAY) status = LOCKED;
    errcode = status;
    return status >= 0 ? 1 : 0;
}

int nl_seq_reserve(char* seq_out, char* grp_out, int n_groups, int n_transactions, int sysdir_handle) {
    // Both buffers need 11 bytes. They hold "unused" until their own block is taken, so that a
    // number not reserved cannot pass for one.
    std::snprintf(seq_out, 11, "unused");
    std::snprintf(grp_out, 11, "unused");
    int ok = 1;
    int status = 0;
    if (n_transactions > 0) {
        char before[11] = {};
        status = take_block_on(sysdir_handle, "NLSEQUENCE", n_transactions, 10, before);
        if (status >= 0) std::memcpy(seq_out, before, sizeof before);
        else ok = 0;
    }
    // Tried even when the transaction block failed; a block already taken is not given back when
    // the other fails.
    if (n_groups > 0) {
        char before[11] = {};
        const int s = take_block_on(sysdir_handle, "NLSEQGROUP", n_groups, 10, before);
        if (s >= 0) std::memcpy(grp_out, before, sizeof before);
        else ok = 0;
        status = s;
    }
    errcode = status;
    return ok;
}

int vat_register_numbers(int n, ll_list* list, int sysdir_handle, const char* key_name) {
    char start[kRegNumberWidth + 1] = {};
    if (n <= 0) return 0;
    // Without a block start the rows would receive no defined number: they
    // keep their positions and the posting sees the failure.
    if (take_block_on(sysdir_handle, key_name, n, kRegNumberWidth, start) < 0) return -1;
    const register_layout table = register_table();
    std::array<char, kRegListRecord> entry{};
    int failed = 0;
    int status = 0;
    for (int more = ll_read0(list, 'F', entry.data()); more; more = ll_read0(list, 'N', entry.data())) {
        char key[kRegListRecord - kRegListKeyOffset + 1] = {};
        std::memcpy(key, entry.data() + kRegListKeyOffset, kRegListRecord - kRegListKeyOffset);
        std::array<char, kRegRowMax> row{};
        const int handle = FileOpen(table.file, 2);
        status = handle < 0 ? handle
                            : read_locked_waiting(handle, key, row.data(), FileRecLen(table.file), "cevatreg", false);
        if (status < 0) {
            ++failed;
            continue;
        }
        char* number = row.data() + table.prefix_offset + 18;
        // In the row other data may follow the six digits directly, so they are copied and
        // terminated before atoi reads them.
        char position_text[kRegNumberWidth + 1] = {};
        std::memcpy(position_text, number, kRegNumberWidth);
        const int position = std::atoi(position_text);
        if (position < 1 || position > n) {
            // Not a position of this run: numbering it would reuse another
            // entry's number.
            FileUnlock(table.file, 2);
            ++failed;
            continue;
        }
        char value[kRegNumberWidth + 1] = {};
        // Start 000120 and position 2 give 000122, whatever the order of the list.
        advanced(start, position, kRegNumberWidth, value);
        std::memcpy(number, value, kRegNumberWidth);
        status = FileRewrite(table.file, 2, row.data());
        if (status < 0) ++failed;
    }
    // The status is that of the last row handled; when that one raised no error but an earlier row
    // failed, -1 stands for the failure.
    errcode = failed ? (status < 0 ? status : -1) : 0;
    return failed;
}

// Reads without a lock first, and locks and rewrites just when the value differs, so a key that is
// already right does not make other users wait. The row passes through the global syrec, whose
// former contents are lost.
int syskey_set_yes_no(const char* name, int sysdir_handle, int yes) {
    const char* wanted = yes ? "YES" : "NO";
    char key[sizeof syrec.key + 1] = {};
    std::snprintf(key, sizeof key, "%s", name);
    int status = ARead(sysdir_handle, DBI_EQUAL, key, 1, 0, &syrec, kRow);
    if (status >= 0) {
        char current[kValueWidth + 1] = {};
        std::memcpy(current, syrec.value, kValueWidth);
        // Trailing blanks and zero bytes are cut, so a padded "YES" counts as equal and is not
        // written again.
        for (int i = kValueWidth - 1; i >= 0 && (current[i] == ' ' || current[i] == '\0'); --i) current[i] = '\0';
        if (std::strcmp(current, wanted) != 0) {
            status = read_key_locked(sysdir_handle, name, syrec);
            if (status >= 0) {
                // The whole field is cleared first, so nothing of a longer old value stays behind
                // "NO".
                std::memset(syrec.value, 0, kValueWidth);
                std::snprintf(syrec.value, kValueWidth, "%s", wanted);
                status = ARewrite(sysdir_handle, &syrec, kRow, 1);
            }
        }
    }
    dbi_unlock(sysdir_handle, 0);
    errcode = status;
    return status;
}

namespace {
ll_list* slot_a = nullptr;
ll_list* slot_b = nullptr;
int counter = 0;
char text_copy[32] = {};
int flag = 0;
}  // namespace

// Ops 0 and 3 store, 1 and 4 read. The slots keep the bare pointer and do not own the list, so it
// must still exist when it is read back.
ll_list* list_slot_store(ll_list* list, int op) {
    switch (op) {
    case 0: slot_a = list; return list;
    case 1: return slot_a;
    case 3: slot_b = list; return list;
    case 4: return slot_b;
    default: return list;
    }
}

int counter_slot(int op) {
    if (op == 0) counter = 0;
    else if (op == 1) ++counter;
    return counter;
}

const char* text_slot_store(const char* text, int op) {
    if (op == 0) {
        // Keeps a copy of at most 31 characters, so op 1 still works after the caller's text is
        // gone; op 0 itself returns the caller's pointer, not the copy.
        std::snprintf(text_copy, sizeof text_copy, "%s", text ? text : "");
        return text;
    }
    return op == 1 ? text_copy : nullptr;
}

// Op 0 sets the flag and nothing resets it, so other ops read 1 from then on.
int once_flag(int op) {
    if (op == 0) flag = 1;
    return flag;
}

void* arg2_identity(void*, void* b, void*, void*) { return b; }
