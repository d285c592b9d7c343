// The ship-note print's view of the charge repository.
#include "sales/charges/ship_note_charges.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/globals.h"
#include "records/access/record_access.h"
#include "sales/charges/scheme_tables.h"
#include "sales/document_print/engine_lines.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"

namespace {

// Walks and plain reads use slot 1; writes and erasures use slot 2, so they do not move a walk.
constexpr int WALK_SLOT = 1;
constexpr int WRITE_SLOT = 2;
constexpr int ORDER_LEN = 10;
constexpr int PRINT_FLAG = 'y';

// Entries are copied to and from rows as raw bytes, so both sizes have to agree.
static_assert(CG_ENTRY_BYTES == CG_REPOS_SIZE);

// One place is kept for the whole process, so two walks of "DISC" entries cannot run interleaved.
std::string last_disc_key;  // key 1 of the "DISC" entry delivered last

// Reads the master on keyno from the row of key start on: that row itself
// unless after is set, else the row following its place.
bool read_from(int keyno, const std::string& start, bool after, cgrepos_row* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", start.c_str());
    const bool equal = FileRead(CG_REPOS_FILE, WALK_SLOT, 'D', keyno, key, 0, row, 0) && errcode == 0;
    if (equal && !after) return true;
    // Clears the result of a missed read, so the test below sees just that of the next one.
    errcode = 0;
    return FileRead(CG_REPOS_FILE, WALK_SLOT, 'N', keyno, key, 0, row, 0) && errcode == 0;
}

// Padding keeps order "R1" from also matching "R10": the prefix holds "R1" and eight blanks.
std::string order_part(const char* order) {
    char text[ORDER_LEN + 1] = {};
    std::snprintf(text, sizeof text, "%-10.10s", order ? order : "");
    return text;
}

bool next_disc_entry(const char* order, bool start, char* entry) {
    errcode_kept kept;
    // Flag, class, qualifier and the order number: the order's own
    // entries and those of its lines.
    const std::string prefix = std::string(CGRepKey('Y', "DISC", "OPORD", order_part(order).c_str(), "")).substr(0, 20);
    cgrepos_row row{};
    // Going on by key and not by file position lets the walk survive the erasure of the row
    // delivered last: the exact read misses and the next row is taken.
    const bool got = start ? read_from(1, prefix, false, &row) : read_from(1, last_disc_key, true, &row);
    if (!got || std::strncmp(row.repos_key1, prefix.c_str(), prefix.size()) != 0) return false;
    last_disc_key.assign(row.repos_key1, CG_KEY1_LEN);
    std::memcpy(entry, &row, CG_ENTRY_BYTES);
    return true;
}

// An entry whose charge code has no row counts as not flagged.
bool code_flagged(const char* entry) {
    errcode_kept kept;
    cgrepos_row row{};
    std::memcpy(&row, entry, sizeof row);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", CGExtractChargeCode(row.repos_key2, CG_REPOS_FILE));
    cgchcode_row code{};
    return FileRead(CG_CODES_FILE, WALK_SLOT, 'D', 1, key, 0, &code, 0) && errcode == 0 &&
           code.split_discount[0] == PRINT_FLAG;
}

int write_entry(const char* entry) {
    cgrepos_row row{};
    std::memcpy(&row, entry, sizeof row);
    if (FileWrite(CG_REPOS_FILE, WRITE_SLOT, &row, 0) && errcode == 0) return 0;
    // A failure without an errcode becomes -1, so it cannot be taken for the 0 of success.
    return errcode ? errcode : -1;
}

// position is the index of the row delivered last, so -1 starts the walk: it delivers row 0 and
// sets 0, the next call delivers row 1. The count begins anew at the order's first row in each
// call. After an erasure the later rows move down by one, and position has to go back by one or a
// row is passed over.
bool next_order_row(const char* order, int* position, char* entry) {
    errcode_kept kept;
    const std::string prefix = std::string(CGEntityKey("OPORD", order_part(order).c_str(), "")).substr(0, 15);
    cgrepos_row row{};
    int n = 0;
    char key[RECORD_KEY_MAX + 1] = {};
    for (bool got = read_from(3, prefix, false, &row); got && std::strncmp(row.repos_key3, prefix.c_str(), 15) == 0;
         got = FileRead(CG_REPOS_FILE, WALK_SLOT, 'N', 3, key, 0, &row, 0) && errcode == 0) {
        if (n++ <= *position) continue;
        *position = n - 1;
        std::memcpy(entry, &row, CG_ENTRY_BYTES);
        return true;
    }
    return false;
}

// Key 1 is the start of the entry. The row is read on the write slot first because FileErase takes
// no key.
int erase_row(const char* entry) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.*s", CG_KEY1_LEN, entry);
    cgrepos_row row{};
    if (!FileRead(CG_REPOS_FILE, WRITE_SLOT, 'D', 1, key, 1, &row, 0) || errcode != 0) return errcode ? errcode : -1;
    if (!FileErase(CG_REPOS_FILE, WRITE_SLOT) || errcode != 0) return errcode ? errcode : -1;
    return 0;
}

// The caller's buffer needs 5 bytes: four characters and the terminator.
void scheme_of(const char* entry, char* scheme) {
    std::snprintf(scheme, 5, "%s", CGExtractChargeScheme(entry + offsetof(cgrepos_row, repos_key2), CG_REPOS_FILE));
}

// Initialised by position, so the order must follow the members of opdprint_cg_ops.
const opdprint_cg_ops ops = {next_disc_entry, code_flagged, write_entry, next_order_row, erase_row, scheme_of};

}  // namespace

const opdprint_cg_ops* cg_ship_note_ops() { return &ops; }
