// Maintaining a project's bill-of-materials tree.
#include "common/projects/project_bom/project_bom_links_edit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "common/projects/project_bom/project_bom_edit_scope.h"
#include "common/projects/project_bom/project_bom_values.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/sequence_keys.h"
#include "records/lists/project_bom_tree.h"
#include "records/services/using.h"

namespace {

// Edits a bill held as chains of link rows: a link names its next and previous neighbour, its
// parent and its sub link, and shares its key with a detail row, while numbered components hang on
// its 'A' and 'B' sides. The public calls check the object's position, open an edit scope, write
// the new rows, join them to their neighbours, roll values up the ancestors and commit. The
// caller's object is usually moved on only after the commit. Changes and deletions close rows with
// a version stamp, and a blank stamp marks a current row. Failures return 0 or null with the
// reason in pb_error.
constexpr int PR_PROJECT_FILE = 339;  // prpj.m
// The project row is read with room for the extension columns rolled in
// behind it.
constexpr int PRPJ_LENGTH = 4096, PRPJ_PARENT = 21, PROJECT_KEY = 20;
constexpr int DETAIL_ITEM_KEY = 20;   // the referenced project in a kind '5' item
constexpr int PBLASTLINK_CYCLE = 999999999;
// Longest chain a walk along one level follows: far beyond any real bill,
// so that only a chain that comes back on itself reaches it.
constexpr int LEVEL_LIMIT = 100000;

// Shared by the whole file: while it is set, attaching a subproject and deleting a reference to
// one both call pbom_reassigned.
bool reassign_notes = false;

// The 0 it returns also converts to false, so int and bool functions alike can record an error and
// leave in one statement.
int fail_with(int code) {
    pb_error = code;
    return 0;
}

// Trailing blanks are dropped, so a padded field and a short string with the same content compare
// equal.
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

bool is_blank(const char* field, size_t width) { return text(field, width).empty(); }

// Ids are compared in this trimmed form throughout; an empty result means that there is no such
// link, which is how the chain walks find their end.
std::string link_id(const char* field) { return text(field, PB_LINK_ID); }

// A 9-character id field of a link row with its NUL.
void put_id(char* field, std::string_view id) {
    // An empty id fills the field with blanks, which link_id reads back as empty: the way a
    // neighbour is cleared.
    field_pad(field, PB_LINK_ID, id);
    field[PB_LINK_ID] = '\0';
}

// Numbers lie at arbitrary byte offsets in a row, so they are copied out rather than read through
// a cast pointer, which could be misaligned.
int get_int(const char* at) {
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The counterpart of get_int, writing four bytes in the machine's own byte order.
void put_int(char* at, int value) {
    const int32_t v = value;
    std::memcpy(at, &v, sizeof v);
}

// Pads the id to nine characters and the version to three: "000000042" and "001" give
// "000000042001". An empty version leaves three blanks, which sort before digits, so such a key
// stands ahead of all the numbered versions of the link.
std::string link_key(std::string_view id, std::string_view version) {
    char key[PB_LINK_ID + PB_VERSION + 1];
    std::snprintf(key, sizeof key, "%-9.9s%-3.3s", std::string(id).c_str(), std::string(version).c_str());
    return key;
}

// The latest version row of a link whatever its stamp: the neighbour
// fields are the same in all of them. False with 2 when there is none.
bool link_row_any(std::string_view id, char* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    // '~' sorts after the digits, so this key lies behind every numbered version. With versions
    // 001 and 003 stored, the exact read misses and the step back lands on 003.
    std::snprintf(key, sizeof key, "%s", link_key(id, "~~~").c_str());
    const bool read = FileRead(PB_LINK_FILE, 2, 'D', 1, key, 0, row, 0) ||
                      FileRead(PB_LINK_FILE, 2, 'P', 1, key, 0, row, 0);
    // The step back can land on another link when this one has no rows, so the id is compared
    // before the row is accepted.
    if (!id.empty() && read && link_id(row) == id) return true;
    pb_error = PB_ERR_MISSING;
    return false;
}

// Reads the row of key with its lock into row, waiting for it (run-log
// line when given up) or not: false with 12 when held, 2 when missing.
bool read_locked(int file, const char* key_text, void* row, bool wait) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is copied before the read, so a caller may pass the same buffer as key and as row.
    std::snprintf(key, sizeof key, "%s", key_text);
    const bool read = wait ? FileReadRetry(file, 2, key, row, nullptr, 4, 0) != 0
                           : FileRead(file, 2, 'D', 1, key, 1, row, 0) != 0;
    if (read) return true;
    // Any failure other than a held lock is reported as a missing row.
    pb_error = errcode == LOCKED ? static_cast<int>(PB_ERR_LOCKED) : static_cast<int>(PB_ERR_MISSING);
    return false;
}

// Calls change on every version row of the link, read with its lock, and
// rewrites it. False with 2 (no row), 12 or 8.
template <class Change>
bool each_version(std::string_view id, Change change) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The blank version places the read just ahead of the link's first row; when no row has
    // exactly that key, the 'N' read steps onto the first version.
    std::snprintf(key, sizeof key, "%s", link_key(id, "").c_str());
    char row[PB_LINK_LENGTH + 1] = {};
    bool read = FileRead(PB_LINK_FILE, 2, 'D', 1, key, 1, row, 0);
    // After a held lock the read must not step on, or the locked row would be passed over and left
    // unchanged while its sisters are rewritten.
    if (!read && errcode != LOCKED) read = FileRead(PB_LINK_FILE, 2, 'N', 1, key, 1, row, 0);
    int rows = 0;
    while (read && link_id(row) == id) {
        // change must leave the key alone, because the loop goes on by reading the next row in key
        // order.
        change(row);
        if (!pb_rewrite(PB_LINK_FILE, row)) return fail_with(errcode == LOCKED ? PB_ERR_LOCKED : PB_ERR_WRITE);
        ++rows;
        read = FileRead(PB_LINK_FILE, 2, 'N', 1, key, 1, row, 0);
    }
    // The loop also ends when a row is held by someone else. Without this test a half-changed set
    // of versions would count as a success.
    if (errcode == LOCKED) return fail_with(PB_ERR_LOCKED);
    if (rows == 0) return fail_with(PB_ERR_MISSING);
    return true;
}

// Writes the link row and finds it again.
bool write_found(int file, const char* row) {
    // A failed write leaves errcode for the caller, which pbom_link_row_new needs to recognise a
    // duplicate key.
    if (!pb_write(file, row)) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, row, static_cast<size_t>(pb_key_length(file)));
    char again[PB_DETAIL_LENGTH + 1];
    return FileRead(file, 2, 'D', 1, key, 0, again, 0) != 0;
}

// Reports a new detail only when it carries a cost, since a cost of zero leaves the project's
// value as it was.
void call_value_hook(const char* detail) {
    if (using_da0556() != 0 && field_double(detail + PBD_COST) != 0) pbom_value_changed(detail + PBD_PROJECT);
}

// Writes a new link row and, with a detail, hangs a referenced project
// and writes the detail. The new row in row.
bool new_link(char* detail, const char* unattached, const char* version, char* row) {
    // The order matters: attaching a subproject updates the stored link row, so that row must
    // exist first, and the detail takes its key, stamp and status from it.
    if (!pbom_link_row_new(version, row)) return false;
    if (!detail) return true;
    if (detail[PBD_KIND] == '5' && !pbom_subproject_attach(row, detail)) return false;
    return pbom_detail_new(detail, unattached, row) != 0;
}

// The object now stands on the new link.
void move_to(pblink_object* object, const char* row, const char* detail) {
    // Called only after a successful commit, so a failed insert leaves the caller's object on its
    // old element.
    std::memcpy(object->link_row, row, PB_LINK_LENGTH);
    object->valid = -1;
    if (detail) {
        std::memcpy(object->detail_row, detail, PB_DETAIL_LENGTH);
        object->detail_loaded = -1;
        // 'D' is a link with its detail and 'E' a link without one; 'A' and 'B' stand for
        // components of those sides.
        object->status[0] = 'D';
    } else {
        object->detail_loaded = 0;
        object->status[0] = 'E';
    }
    object->status[1] = '\0';
}

// The element next to the object's in the walk, with components visited
// whatever the skip flag says; the copy is moved, the object stays.
bool neighbour(const pblink_object* object, bool forward, pblink_object* copy) {
    *copy = *object;
    // The skip flag is shared state, so it is saved, switched off for one step and put back
    // whether or not the step succeeds.
    const int skip = pblink_skip_attach_get();
    pblink_skip_attach_off();
    const int moved = forward ? pblink_next(copy) : pblink_prev(copy);
    pblink_skip_attach_set(skip);
    return moved != 0;
}

// Ancestors collected for a roll-up, dropped on every way out.
class ancestors {
public:
    // A failed collection does not stop the edit: collected() is then false and the callers leave
    // out the roll-up.
    ancestors(pblink_object* from, int mark_first) : collected_(pbom_ancestors_collect(from, mark_first) != 0) {}
    ~ancestors() {
        if (collected_) pbom_ancestors_drop();
    }
    // A copy would drop the same collection a second time in its destructor.
    ancestors(const ancestors&) = delete;
    ancestors& operator=(const ancestors&) = delete;
    bool collected() const { return collected_; }

private:
    bool collected_;
};


}  // namespace

// Takes the next free number, writes a blank-stamped current row without neighbours, parent or sub
// link, and leaves it in row. Callers then fill in the neighbours and rewrite it. A number found
// in use is skipped, and so is one that turns out to be a duplicate at the write.
int pbom_link_row_new(const char* version, char* row) {
    // A number that is already taken (the sequence key set back) is passed
    // over; a full cycle of the series means every number is in use.
    for (int tries = 0; tries < PBLASTLINK_CYCLE; ++tries) {
        char number[PB_LINK_ID + 1] = {};
        // The tree's callers tell their users themselves (by the error
        // number): the series shows no pop-up of its own.
        const int messages = seqkey_msgs(0, 0);
        // Messages are put back to the caller's setting straight after the number is fetched,
        // before its result is tested, so the failing return restores them too.
        seqkey_msgs(1, 0);
        const int taken_number = seqkey_next("PBLASTLINK", number, PB_LINK_ID);
        seqkey_msgs(1, messages);
        if (!taken_number) return fail_with(PB_ERR_NUMBER);
        char taken[PB_LINK_LENGTH + 1];
        // A free number makes link_row_any return false and set pb_error, so pb_error can be
        // nonzero after a success and callers must go by the return value.
        if (link_row_any(link_id(number), taken)) continue;
        std::memset(row, 0, PB_LINK_LENGTH);
        std::memcpy(row, link_key(number, version).data(), PB_LINK_ID + PB_VERSION);
        field_pad(row + PBL_STAMP, PB_VERSION, "");
        row[PBL_STATUS] = 'C';
        for (const int at : {PBL_NEXT, PBL_PREV, PBL_PARENT, PBL_SUB}) put_id(row + at, "");
        if (write_found(PB_LINK_FILE, row)) return -1;
        // A duplicate means that the number was taken between the look and the write, so the loop
        // draws another; any other failure ends the attempt.
        if (errcode != DUPLICATE) return fail_with(PB_ERR_WRITE);
    }
    return fail_with(PB_ERR_NUMBER);
}

// A null argument leaves its field as it is, whereas an empty string clears it. The change goes to
// every version row because link_row_any relies on the neighbour fields being the same in all of
// them. Returns -1 when done, 0 with pb_error set otherwise.
int pblink_relink(const char* link, const char* next, const char* previous, const char* sub_link) {
    return each_version(link_id(link), [&](char* row) {
               if (next) put_id(row + PBL_NEXT, text(next, PB_LINK_ID));
               if (previous) put_id(row + PBL_PREV, text(previous, PB_LINK_ID));
               if (sub_link) put_id(row + PBL_SUB, text(sub_link, PB_LINK_ID));
           })
               ? -1
               : 0;
}

// Gives a whole level one parent, starting from any link in it. For a chain 1-2-3 entered at 2, it
// sets 2, follows next to 3, then starts again from 2 and follows previous to 1.
int pbom_chain_set_parent(const char* top, const char* parent) {
    const std::string first = link_id(top);
    char row[PB_LINK_LENGTH + 1] = {};
    // This copy is taken before any change and serves as the starting point for both directions;
    // the parent update does not touch the neighbour fields it holds.
    if (!link_row_any(first, row)) return 0;
    const std::string parent_id = text(parent, PB_LINK_ID);
    // One set serves both directions, so a ring is noticed as soon as either walk meets a link
    // that has already been handled.
    std::set<std::string> seen;
    const auto set_parent = [&](const std::string& id) {
        return each_version(id, [&](char* r) { put_id(r + PBL_PARENT, parent_id); });
    };
    if (!set_parent(first)) return 0;
    seen.insert(first);
    for (const int direction : {PBL_NEXT, PBL_PREV}) {
        char at[PB_LINK_LENGTH + 1];
        std::memcpy(at, row, PB_LINK_LENGTH);
        for (std::string id = link_id(at + direction); !id.empty(); id = link_id(at + direction)) {
            // A chain that comes back on itself, or runs on for ever, is broken.
            if (!seen.insert(id).second || seen.size() > LEVEL_LIMIT) return fail_with(PB_ERR_MISSING);
            // The row is loaded into at before its parent is set, because the loop needs its
            // neighbour field to take the next step.
            if (!link_row_any(id, at) || !set_parent(id)) return 0;
        }
    }
    return -1;
}

// Hangs the top level of the project named in the detail under link_row, which must already be
// stored. Both ends are set: the subproject's links get this link as parent, and this link gets
// their top as sub link. A project without a version or a top link is no error; there is just
// nothing to join.
int pbom_subproject_attach(char* link_row, const char* detail) {
    char project[PROJECT_KEY + 1] = {};
    std::snprintf(project, sizeof project, "%-20.20s", std::string(field_text(detail + PBD_ITEM, DETAIL_ITEM_KEY)).c_str());
    char version[PB_VERSION + 1] = {};
    char version_row[PB_VERSION_LENGTH + 1] = {};
    if (pbvers_latest(version, project, version_row) && !is_blank(version_row + PBV_TOP_LINK, PB_LINK_ID)) {
        const std::string top = link_id(version_row + PBV_TOP_LINK);
        const std::string own = link_id(link_row);
        if (!pbom_chain_set_parent(top.c_str(), own.c_str())) return 0;
        if (!pblink_relink(own.c_str(), nullptr, nullptr, top.c_str())) return 0;
        // The caller's copy is brought into line with the file, since pbom_link_insert rewrites
        // the row from that copy and would otherwise blank the sub link again.
        put_id(link_row + PBL_SUB, top);
    }
    if (reassign_notes) pbom_reassigned(project, detail + PBD_PROJECT, "", "proj_reassign_add");
    return -1;
}

// Writes the detail under the key of its link row, overwriting whatever key, stamp and status the
// caller left in it. A kind '7' detail also gets a row in the unattached file under the same key,
// zero-filled after the key when no data is passed.
int pbom_detail_new(char* detail, const char* unattached, const char* link_row) {
    std::memcpy(detail, link_row, PB_LINK_ID + PB_VERSION);
    detail[PB_LINK_ID + PB_VERSION] = '\0';
    std::memcpy(detail + PBD_STAMP, link_row + PBL_STAMP, PB_VERSION + 1);
    detail[PBD_STATUS] = link_row[PBL_STATUS];
    if (!write_found(PB_DETAIL_FILE, detail)) return fail_with(PB_ERR_WRITE);
    if (detail[PBD_KIND] == '7') {
        char row[PB_UNATTACHED_LENGTH] = {};
        if (unattached) std::memcpy(row, unattached, PB_UNATTACHED_LENGTH);
        std::memcpy(row, detail, PB_LINK_ID + PB_VERSION + 1);
        if (!write_found(PB_UNATTACHED_FILE, row)) {
            // The detail goes again with its unattached row missing.
            pb_erase(PB_DETAIL_FILE, detail);
            return fail_with(PB_ERR_WRITE);
        }
    }
    // Reported last, when both rows are known to be stored.
    call_value_hook(detail);
    return -1;
}

// Creates a link that is joined to nothing yet and returns an object standing on it, which the
// caller must free. Without a detail only the link row is written.
pblink_object* pbom_link_create(char* detail, const char* unattached, const char* version) {
    pb_edit_scope scope;
    char row[PB_LINK_LENGTH + 1] = {};
    if (!new_link(detail, unattached, version, row)) return nullptr;
    const std::string id = link_id(row);
    // The object is loaded inside the scope, so it has to be freed here if the commit then fails.
    pblink_object* object = detail ? pblink_load_full(id.c_str(), 0, ' ', version) : pblink_load(id.c_str(), version);
    if (!object) return nullptr;
    if (!scope.commit()) {
        xfree(object);
        return fail_with(PB_ERR_WRITE), nullptr;
    }
    return object;
}

// A new link may not separate another link from its components. After ('A') is refused on a 'B'
// component or while another 'A' component follows; before ('B') is the mirror image. With a link
// followed by components A1 and A2, only A2 accepts an insert after it. Other values of side pass
// unchecked.
int pbom_link_op_allowed(pblink_object* object, char side) {
    if (!object || !object->valid) return fail_with(PB_ERR_OBJECT);
    const char here = object->status[0];
    pblink_object next{};
    if (side == 'A') {
        if (here == 'B' || (neighbour(object, true, &next) && next.status[0] == 'A')) return fail_with(PB_ERR_POSITION);
    } else if (side == 'B') {
        if (here == 'A' || (neighbour(object, false, &next) && next.status[0] == 'B'))
            return fail_with(PB_ERR_POSITION);
    }
    return -1;
}

// Puts a new link beside the object's link on the same level: side 'B' before it, any other side
// after it. 'R' also means after but skips the position check, for pbom_link_append, which has
// found the end of the level itself.
int pbom_link_insert(pblink_object* object, char* detail, const char* unattached, const char* version, char side) {
    if (!object || !object->valid) return fail_with(PB_ERR_OBJECT);
    if (side != 'R' && !pbom_link_op_allowed(object, side)) return 0;
    char reference[PB_LINK_LENGTH + 1] = {};
    // The neighbours come from the file and not from the object's copy, which may be older.
    if (!link_row_any(link_id(object->link_row), reference)) return 0;
    const int neighbour_field = side == 'B' ? PBL_PREV : PBL_NEXT;
    const std::string old_neighbour = link_id(reference + neighbour_field);
    char other[PB_LINK_LENGTH + 1] = {};
    // A missing neighbour is noticed here, before anything has been written.
    if (!old_neighbour.empty() && !link_row_any(old_neighbour, other)) return 0;

    pb_edit_scope scope;
    // Collected while the level is still as it was, before the new link is written. Being declared
    // after the scope, it is also dropped before the scope ends.
    const ancestors above(object, 0);
    char row[PB_LINK_LENGTH + 1] = {};
    if (!new_link(detail, unattached, version, row)) return 0;
    const std::string id = link_id(row);
    const std::string ref = link_id(reference);
    std::memcpy(row + PBL_PARENT, reference + PBL_PARENT, PB_LINK_ID + 1);
    if (side == 'B') {
        // With P before R, inserting N before R sets N.next to R and N.prev to P here; the two
        // relinks below then set R.prev to N and P.next to N.
        put_id(row + PBL_NEXT, ref);
        put_id(row + PBL_PREV, old_neighbour);
    } else {
        put_id(row + PBL_PREV, ref);
        put_id(row + PBL_NEXT, old_neighbour);
    }
    if (!pb_rewrite(PB_LINK_FILE, row)) return fail_with(PB_ERR_WRITE);
    const bool before = side == 'B';
    // The null arguments leave the outward neighbour of each link alone; only the side facing the
    // new link changes.
    if (!pblink_relink(ref.c_str(), before ? nullptr : id.c_str(), before ? id.c_str() : nullptr, nullptr)) return 0;
    if (!old_neighbour.empty() &&
        !pblink_relink(old_neighbour.c_str(), before ? id.c_str() : nullptr, before ? nullptr : id.c_str(), nullptr))
        return 0;
    // A link without a detail has no values to roll up.
    if (detail && above.collected() && !pbom_rollup_add(detail)) return fail_with(PB_ERR_WRITE);
    if (!scope.commit()) return fail_with(PB_ERR_WRITE);
    move_to(object, row, detail);
    return -1;
}

int pbom_link_op_a(pblink_object* object, char* detail, const char* unattached, const char* version) {
    return pbom_link_insert(object, detail, unattached, version, 'A');
}

int pbom_link_op_b(pblink_object* object, char* detail, const char* unattached, const char* version) {
    return pbom_link_insert(object, detail, unattached, version, 'B');
}

// Hangs a new link one level below the object's link, which must stand on its detail. The new link
// gets this one as parent and becomes its sub link. The object itself is not moved and its copies
// of the rows are not refreshed.
int pbom_link_op_d(pblink_object* object, char* detail, const char* unattached, const char* version) {
    if (!object || !object->valid) return fail_with(PB_ERR_OBJECT);
    if (object->status[0] != 'D') return fail_with(PB_ERR_POSITION);
    char reference[PB_LINK_LENGTH + 1] = {};
    if (!link_row_any(link_id(object->link_row), reference)) return 0;
    const std::string ref = link_id(reference);

    pb_edit_scope scope;
    char row[PB_LINK_LENGTH + 1] = {};
    if (!new_link(detail, unattached, version, row)) return 0;
    const std::string id = link_id(row);
    // Reads the row back with its lock, which also picks up a sub link that attaching a subproject
    // may have stored.
    if (!read_locked(PB_LINK_FILE, row, row, true)) return 0;
    put_id(row + PBL_PARENT, ref);
    if (!pb_rewrite(PB_LINK_FILE, row)) return fail_with(PB_ERR_WRITE);
    if (!pblink_relink(ref.c_str(), nullptr, nullptr, id.c_str())) return 0;
    if (detail) {
        // Loaded only now that the parent is stored, because the ancestors are collected upwards
        // starting from the new link.
        pblink_object* hung = pblink_load(id.c_str(), version);
        if (!hung) return 0;
        {
            const ancestors above(hung, 1);
            if (above.collected() && !pbom_rollup_add(detail)) {
                xfree(hung);
                return fail_with(PB_ERR_WRITE);
            }
        }
        xfree(hung);
    }
    return scope.commit() ? -1 : fail_with(PB_ERR_WRITE);
}

// Follows the next fields from the object's link to the end of its level and inserts there. The
// object is moved to the last link before the insert, so it stands there even if the insert fails.
int pbom_link_append(pblink_object* object, char* detail, const char* unattached, const char* version) {
    if (!object || !object->valid) return fail_with(PB_ERR_OBJECT);
    char row[PB_LINK_LENGTH + 1] = {};
    std::memcpy(row, object->link_row, PB_LINK_LENGTH);
    std::set<std::string> seen{link_id(row)};
    for (std::string id = link_id(row + PBL_NEXT); !id.empty(); id = link_id(row + PBL_NEXT)) {
        // The object's own link is in the set from the start, so a ring leading straight back to
        // it is caught too.
        if (!seen.insert(id).second || seen.size() > LEVEL_LIMIT) return fail_with(PB_ERR_MISSING);
        char next[PB_LINK_LENGTH + 1] = {};
        if (!link_row_any(id, next)) {
            // The chain names a link that cannot be read, so the object is made unusable for
            // further edits.
            object->valid = 0;
            return fail_with(PB_ERR_MISSING);
        }
        std::memcpy(row, next, PB_LINK_LENGTH);
    }
    std::memcpy(object->link_row, row, PB_LINK_LENGTH);
    object->status[0] = 'D';
    // The object still holds the detail of the link it came from; clearing the mark keeps that
    // from passing as the detail of the last link.
    object->detail_loaded = 0;
    return pbom_link_insert(object, detail, unattached, version, 'R');
}

// Writes just as pbom_link_append does: a call adds a link at the end of the level and is not a
// mere check.
int pbom_links_validate(pblink_object* object, char* detail, const char* unattached, const char* version) {
    return pbom_link_append(object, detail, unattached, version);
}

// Gives a project version a new top link. When the project has a parent, the link in the parent's
// bill that refers to it is joined to the new top as well. Without a parent only the version row
// changes.
int pbom_version_repoint(const char* version_row, const char* link) {
    pb_edit_scope scope;
    char row[PB_VERSION_LENGTH + 1] = {};
    char key[PROJECT_KEY + PB_VERSION + 1];
    std::snprintf(key, sizeof key, "%-20.20s%-3.3s", std::string(field_text(version_row, PROJECT_KEY)).c_str(),
                  std::string(field_text(version_row + PBV_VERSION, PB_VERSION)).c_str());
    // Does not wait: a version row held elsewhere fails at once with the locked error.
    if (!read_locked(PB_VERSION_FILE, key, row, false)) return 0;
    const std::string top = link_id(link);
    put_id(row + PBV_TOP_LINK, top);
    if (!pb_rewrite(PB_VERSION_FILE, row)) return fail_with(PB_ERR_WRITE);

    char project_key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(project_key, key, PROJECT_KEY);
    char project[PRPJ_LENGTH + 1] = {};
    const bool has_parent = FileRead(PR_PROJECT_FILE, 1, 'D', 1, project_key, 0, project, 0) &&
                            !is_blank(project + PRPJ_PARENT, PROJECT_KEY);
    if (has_parent) {
        // The parent's bill refers to this project through a current kind
        // '5' detail: that link holds the new top level.
        const std::string parent = std::string(field_text(project + PRPJ_PARENT, PROJECT_KEY));
        char from[RECORD_KEY_MAX + 1] = {};
        std::snprintf(from, sizeof from, "%-20.20s", parent.c_str());
        char detail[PB_DETAIL_LENGTH + 1] = {};
        // The second index is read by project, so this lands on the first detail of the parent and
        // the loop runs through the rest.
        bool read = FileRead(PB_DETAIL_FILE, 2, 'D', 2, from, 0, detail, 0) ||
                    FileRead(PB_DETAIL_FILE, 2, 'N', 2, from, 0, detail, 0);
        const std::string own = text(key, PROJECT_KEY);
        std::string holder;
        for (; read && text(detail + PBD_PROJECT, PROJECT_KEY) == rtrim(parent);
             read = FileRead(PB_DETAIL_FILE, 2, 'N', 2, from, 0, detail, 0)) {
            // Closed details and other kinds are passed over, so the holder is the current
            // reference to this very project.
            if (detail[PBD_STATUS] == 'C' && detail[PBD_KIND] == '5' &&
                text(detail + PBD_ITEM, DETAIL_ITEM_KEY) == own) {
                holder = link_id(detail);
                break;
            }
        }
        if (holder.empty()) return fail_with(PB_ERR_MISSING);
        // Sets the parent on the top link alone, unlike pbom_chain_set_parent, which goes through
        // the whole level.
        if (!each_version(top, [&](char* r) { put_id(r + PBL_PARENT, holder); })) return 0;
        if (!pblink_relink(holder.c_str(), nullptr, nullptr, top.c_str())) return 0;
    }
    return scope.commit() ? -1 : fail_with(PB_ERR_WRITE);
}

// Finds the next component number for one side of a link. The key sorts behind all of that side's
// components, so the step back gives the highest: after 0007 it hands out 8, and on an empty side
// 1. Closed components keep their numbers, as their rows stay in the file. Zero is not handed out,
// because it marks the end of a chain.
int pbom_attach_new(const char* link, char side, int* number) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-9.9s%c~~~", std::string(field_text(link, PB_LINK_ID)).c_str(), side);
    const std::string prefix(key, PB_LINK_ID + 1);
    char row[PB_COMPONENT_LENGTH + 1] = {};
    const bool read = FileRead(PB_COMPONENT_FILE, 2, 'D', 1, key, 0, row, 0) ||
                      FileRead(PB_COMPONENT_FILE, 2, 'P', 1, key, 0, row, 0);
    int last = 0;
    // The row found may belong to the other side or to another link, so link and side are compared
    // before its number is used.
    if (read && std::memcmp(row, prefix.data(), prefix.size()) == 0)
        last = std::atoi(std::string(row + PBC_NUMBER, 4).c_str());
    if (last >= PB_COMPONENT_MAX) return fail_with(PB_ERR_COMPONENTS);
    *number = last + 1;
    return -1;
}

namespace {

// Sets a chain number (next or previous, at field) of every version row
// of component number of the link's side to value.
bool component_chain_set(const std::string& link, char side, int number, int field, int value) {
    char prefix[PB_LINK_ID + 6];
    // The version is left out of the key, so the reads start at the component's first version row
    // and the loop covers them all.
    std::snprintf(prefix, sizeof prefix, "%-9.9s%c%04d", link.c_str(), side, number);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", prefix);
    char row[PB_COMPONENT_LENGTH + 1] = {};
    bool read = FileRead(PB_COMPONENT_FILE, 2, 'D', 1, key, 1, row, 0);
    if (!read && errcode != LOCKED) read = FileRead(PB_COMPONENT_FILE, 2, 'N', 1, key, 1, row, 0);
    int rows = 0;
    while (read && std::memcmp(row, prefix, PB_LINK_ID + 5) == 0) {
        put_int(row + field, value);
        if (!pb_rewrite(PB_COMPONENT_FILE, row)) return fail_with(errcode == LOCKED ? PB_ERR_LOCKED : PB_ERR_WRITE);
        ++rows;
        read = FileRead(PB_COMPONENT_FILE, 2, 'N', 1, key, 1, row, 0);
    }
    // As in each_version, a held row also ends the loop and must not pass for the end of the
    // versions.
    if (errcode == LOCKED) return fail_with(PB_ERR_LOCKED);
    return rows > 0 ? true : fail_with(PB_ERR_MISSING);
}

int component_number(const char* row) { return std::atoi(std::string(row + PBC_NUMBER, 4).c_str()); }

}  // namespace

// Adds a component to one side of a link. side names the chain it joins; direction says whether it
// goes after ('A') or before ('B') the current element. All the work is done on a copy, and the
// object is replaced only after the commit.
int pbom_attach_insert(pblink_object* object, const pbom_attachment* data, char side, const char* version,
                       char direction) {
    if (!object || !object->valid || !data) return fail_with(PB_ERR_OBJECT);
    if ((side != 'A' && side != 'B') || (direction != 'A' && direction != 'B')) return fail_with(PB_ERR_POSITION);
    pblink_object at = *object;
    const char here = at.status[0];
    if (direction == side && here != 'D' && here != side) return fail_with(PB_ERR_POSITION);
    if (direction != side && here != side) {
        // A component of one side placed beside an element of the other
        // (or beside the link) belongs to the neighbouring element: before
        // a link as an 'A' component is after the element before it.
        pblink_object moved{};
        // An 'A' component looks backwards for its link and a 'B' component forwards. If the
        // element found there is a component of the opposite side, the new one would stand among
        // those of another side, so the position is refused.
        if (!neighbour(&at, side == 'B', &moved) || moved.status[0] == (side == 'A' ? 'B' : 'A'))
            return fail_with(PB_ERR_POSITION);
        at = moved;
        // From here the new component goes directly after (side 'A') or before (side 'B') the
        // element just found.
        direction = side;
    }
    // Where the new component goes in its chain: between prev and next
    // (0 at an end of the chain).
    const std::string link = link_id(at.link_row);
    char* det = pblink_detail(&at);
    if (!det) return 0;
    const int first_field = side == 'A' ? PBD_AFTER_FIRST : PBD_BEFORE_FIRST;
    const int last_field = side == 'A' ? PBD_AFTER_LAST : PBD_BEFORE_LAST;
    int prev = 0, next = 0;
    if (at.status[0] == 'D') {
        // Beside the link itself: first of its 'A' side, last of its 'B' side.
        if (side == 'A')
            next = get_int(det + first_field);
        else
            prev = get_int(det + last_field);
    } else {
        // On a component: after it or before it, as the direction says.
        const int n = component_number(at.component_row);
        // In a chain 1-3, placing after 1 gives prev 1 and next 3. If the new number is 4, the
        // order becomes 1-4-3, so order comes from the chain and not from the numbers.
        if (direction == 'A') {
            prev = n;
            next = get_int(at.component_row + PBC_NEXT);
        } else {
            next = n;
            prev = get_int(at.component_row + PBC_PREV);
        }
    }

    pb_edit_scope scope;
    char detail[PB_DETAIL_LENGTH + 1] = {};
    // Locked because the first and last component numbers are kept in the detail and may be
    // rewritten below.
    if (!read_locked(PB_DETAIL_FILE, std::string(det, PB_LINK_ID + PB_VERSION).c_str(), detail, true)) return 0;
    int number = 0;
    if (!pbom_attach_new(link.c_str(), side, &number)) return 0;
    char row[PB_COMPONENT_LENGTH + 1] = {};
    std::snprintf(row, PBC_VERSION + PB_VERSION + 1, "%-9.9s%c%04d%-3.3s", link.c_str(), side, number, version);
    field_pad(row + PBC_STAMP, PB_VERSION, "");
    row[PBC_STATUS] = 'C';
    field_set(row + PBC_CODE, 7, field_text(data->code, 6));
    field_set(row + PBC_DESCRIPTION, 41, field_text(data->description, 40));
    std::memcpy(row + PBC_BODY, data->body, sizeof data->body);
    row[PBC_FLAG] = data->flag;
    put_int(row + PBC_NEXT, next);
    put_int(row + PBC_PREV, prev);
    if (!write_found(PB_COMPONENT_FILE, row)) return fail_with(PB_ERR_WRITE);
    // No predecessor makes this the first of its side and no successor the last; on an empty side
    // both hold and both fields get the new number.
    if (prev == 0) put_int(detail + first_field, number);
    if (next == 0) put_int(detail + last_field, number);
    if ((prev == 0 || next == 0) && !pb_rewrite(PB_DETAIL_FILE, detail)) return fail_with(PB_ERR_WRITE);
    // The neighbours are updated in every version row, so the chain reads the same whichever
    // version is looked at.
    if (prev != 0 && !component_chain_set(link, side, prev, PBC_NEXT, number)) return 0;
    if (next != 0 && !component_chain_set(link, side, next, PBC_PREV, number)) return 0;
    if (!scope.commit()) return fail_with(PB_ERR_WRITE);
    at.status[0] = side;
    std::memcpy(at.component_row, row, PB_COMPONENT_LENGTH);
    std::memcpy(at.detail_row, detail, PB_DETAIL_LENGTH);
    *object = at;
    return -1;
}

// Adds an 'A' component after the current element, which must be the link itself or one of its 'A'
// components.
int pbom_attach_a(pblink_object* object, const pbom_attachment* data, const char* version) {
    return pbom_attach_insert(object, data, 'A', version, 'A');
}

// Adds a 'B' component before the current element, which must be the link itself or one of its 'B'
// components.
int pbom_attach_b(pblink_object* object, const pbom_attachment* data, const char* version) {
    return pbom_attach_insert(object, data, 'B', version, 'B');
}

void pbom_reassign_msgs_on() { reassign_notes = true; }
void pbom_reassign_msgs_off() { reassign_notes = false; }
int pbom_reassign_msgs() { return reassign_notes ? -1 : 0; }

namespace {

// The stamp of a row that a change at version ends: the version before it.
std::string stamp_before(const char* version) {
    char stamp[16];
    // A change at version "005" closes the old row with "004", the last version for which it still
    // holds.
    std::snprintf(stamp, sizeof stamp, "%03d", std::atoi(std::string(field_text(version, PB_VERSION)).c_str()) - 1);
    return stamp;
}

// Whether version is later than the version in a row's key (at).
bool later_than(const char* version, const char* key_version) {
    // Compared as text, which agrees with numeric order because versions are padded with zeros:
    // "010" is later than "009".
    return std::string(field_text(version, PB_VERSION)) > std::string(key_version, PB_VERSION);
}

// Ends a row (link, detail or component; stamp and status at the given
// places) with the stamp and the status.
void end_row(char* row, int stamp_at, int status_at, const std::string& stamp, char status) {
    // An empty stamp makes the row current again, which the amend functions use for the new row
    // they copy from an old one.
    field_pad(row + stamp_at, PB_VERSION, stamp);
    row[stamp_at + PB_VERSION] = '\0';
    row[status_at] = status;
}

// Decides whether an amendment deserves a version row of its own: a change in quantity, second
// unit, cost or project does, while other fields are simply overwritten.
bool values_differ(const char* a, const char* b) {
    for (const int at : {PBD_QUANTITY, PBD_UNIT_SECOND, PBD_COST})
        if (field_double(a + at) != field_double(b + at)) return true;
    return std::memcmp(a + PBD_PROJECT, b + PBD_PROJECT, PROJECT_KEY) != 0;
}

// Ends the current rows of a link and of its detail: every version row of
// the link and the detail rows with a blank stamp.
bool end_link(const std::string& id, const std::string& stamp, char status) {
    if (!each_version(id, [&](char* r) {
            // Rows that already carry a stamp were closed by an earlier version and keep it.
            if (is_blank(r + PBL_STAMP, PB_VERSION)) end_row(r, PBL_STAMP, PBL_STATUS, stamp, status);
        }))
        return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", link_key(id, "").c_str());
    char row[PB_DETAIL_LENGTH + 1] = {};
    bool read = FileRead(PB_DETAIL_FILE, 2, 'D', 1, key, 1, row, 0) || FileRead(PB_DETAIL_FILE, 2, 'N', 1, key, 1, row, 0);
    // A link without detail rows passes straight through here, whereas a missing link has already
    // failed in each_version.
    while (read && link_id(row) == id) {
        if (is_blank(row + PBD_STAMP, PB_VERSION)) {
            end_row(row, PBD_STAMP, PBD_STATUS, stamp, status);
            if (!pb_rewrite(PB_DETAIL_FILE, row)) return fail_with(PB_ERR_WRITE);
        }
        read = FileRead(PB_DETAIL_FILE, 2, 'N', 1, key, 1, row, 0);
    }
    // Tells the end of the rows from a row held by someone else, which would otherwise stay
    // current unnoticed.
    return errcode == LOCKED ? fail_with(PB_ERR_LOCKED) : true;
}

// Ends every current component of the link's two sides.
bool end_components(const std::string& id, const std::string& stamp) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", link_key(id, "").c_str());
    char row[PB_COMPONENT_LENGTH + 1] = {};
    bool read = FileRead(PB_COMPONENT_FILE, 2, 'D', 1, key, 1, row, 0) ||
                FileRead(PB_COMPONENT_FILE, 2, 'N', 1, key, 1, row, 0);
    while (read && link_id(row) == id) {
        if (is_blank(row + PBC_STAMP, PB_VERSION)) {
            // Only stamp and status change; the chain numbers stay, so the older versions can
            // still be walked.
            end_row(row, PBC_STAMP, PBC_STATUS, stamp, 'D');
            if (!pb_rewrite(PB_COMPONENT_FILE, row)) return fail_with(PB_ERR_WRITE);
        }
        read = FileRead(PB_COMPONENT_FILE, 2, 'N', 1, key, 1, row, 0);
    }
    return errcode == LOCKED ? fail_with(PB_ERR_LOCKED) : true;
}

// Carries the stamp through the untyped argument of the walk.
struct deletion {
    std::string stamp;
};

// Marks a link of a deleted branch (the walk's function): 0 to go on.
int pbom_link_mark_deleted(char* detail, void* argument) {
    const auto* d = static_cast<const deletion*>(argument);
    // The small 'd' marks links that went with a branch, as against 'D' for the element that was
    // deleted itself. Returning 1 stops the walk and leaves pb_error as end_link set it.
    return end_link(link_id(detail), d->stamp, 'd') ? 0 : 1;
}

}  // namespace

// Changes the detail the object stands on. If the values differ and version is later than the
// stored row's, the old row is closed and a new one written: a row of 002 amended at 005 gets
// stamp 004, and a current row 005 appears. Otherwise the stored row is overwritten. The caller's
// detail buffer receives the final key, stamp and status.
int pbom_detail_amend(pblink_object* object, char* detail, const char* unattached, const char* version) {
    if (!object || !object->valid || !detail) return fail_with(PB_ERR_OBJECT);
    if (object->status[0] != 'D') return fail_with(PB_ERR_POSITION);
    const char* shown = pblink_detail(object);
    if (!shown) return 0;
    pb_edit_scope scope;
    char stored[PB_DETAIL_LENGTH + 1] = {};
    if (!read_locked(PB_DETAIL_FILE, std::string(shown, PB_LINK_ID + PB_VERSION).c_str(), stored, true)) return 0;
    const ancestors above(object, 0);
    char old_values[PB_DETAIL_LENGTH + 1];
    // Kept before any change, since the roll-up and the cost comparison need the values as they
    // stood.
    std::memcpy(old_values, stored, sizeof old_values);
    if (values_differ(detail, stored) && later_than(version, stored + PB_LINK_ID)) {
        // The stored row stays for the versions before this one.
        end_row(stored, PBD_STAMP, PBD_STATUS, stamp_before(version), 'A');
        if (!pb_rewrite(PB_DETAIL_FILE, stored)) return fail_with(PB_ERR_WRITE);
        std::memcpy(detail, link_key(link_id(stored), field_text(version, PB_VERSION)).data(), PB_LINK_ID + PB_VERSION);
        detail[PB_LINK_ID + PB_VERSION] = '\0';
        end_row(detail, PBD_STAMP, PBD_STATUS, "", 'C');
        if (!write_found(PB_DETAIL_FILE, detail)) return fail_with(PB_ERR_WRITE);
    } else {
        // Key, stamp and status come from the stored row, so whatever the caller put there cannot
        // redirect the rewrite.
        std::memcpy(detail, stored, PBD_STATUS + 1);
        if (!pb_rewrite(PB_DETAIL_FILE, detail)) return fail_with(PB_ERR_WRITE);
    }
    if (detail[PBD_KIND] == '7' && unattached) {
        char row[PB_UNATTACHED_LENGTH] = {};
        std::memcpy(row, unattached, PB_UNATTACHED_LENGTH);
        std::memcpy(row, detail, PB_LINK_ID + PB_VERSION + 1);
        char again[PB_UNATTACHED_LENGTH + 1];
        // The row exists when the detail was overwritten in place, but usually not yet when the
        // detail has just been given a new version key.
        const bool exists = FileRead(PB_UNATTACHED_FILE, 2, 'D', 1, row, 0, again, 0) != 0;
        if (!(exists ? pb_rewrite(PB_UNATTACHED_FILE, row) : write_found(PB_UNATTACHED_FILE, row)))
            return fail_with(PB_ERR_WRITE);
    }
    if (field_double(detail + PBD_COST) != field_double(old_values + PBD_COST) && using_da0556() != 0)
        pbom_value_changed(detail + PBD_PROJECT);
    // Passes both sets of values, so the ancestors can be adjusted from the old to the new.
    if (above.collected() && !pbom_rollup(detail, old_values)) return fail_with(PB_ERR_WRITE);
    if (!scope.commit()) return fail_with(PB_ERR_WRITE);
    std::memcpy(object->detail_row, detail, PB_DETAIL_LENGTH);
    object->detail_loaded = -1;
    return -1;
}

// Changes the component the object stands on. Unlike a detail, it gets a new version row whenever
// version is later, even if the data are the same. Its number does not change, so neither the
// neighbours nor the detail's first and last fields need touching.
int pbom_attach_amend(pblink_object* object, const pbom_attachment* data, const char* version) {
    if (!object || !object->valid || !data) return fail_with(PB_ERR_OBJECT);
    if (object->status[0] != 'A' && object->status[0] != 'B') return fail_with(PB_ERR_NOT_ATTACHED);
    pb_edit_scope scope;
    char row[PB_COMPONENT_LENGTH + 1] = {};
    // The key is everything in front of the stamp except its NUL: link, side, number and version.
    if (!read_locked(PB_COMPONENT_FILE, std::string(object->component_row, PBC_STAMP - 1).c_str(), row, true)) return 0;
    const auto fill = [&](char* r) {
        field_set(r + PBC_CODE, 7, field_text(data->code, 6));
        field_set(r + PBC_DESCRIPTION, 41, field_text(data->description, 40));
        std::memcpy(r + PBC_BODY, data->body, sizeof data->body);
        r[PBC_FLAG] = data->flag;
    };
    if (later_than(version, row + PBC_VERSION)) {
        char amended[PB_COMPONENT_LENGTH + 1];
        // Copied before the old row is closed, so the new version takes over the chain numbers
        // next and prev.
        std::memcpy(amended, row, sizeof amended);
        end_row(row, PBC_STAMP, PBC_STATUS, stamp_before(version), row[PBC_STATUS]);
        if (!pb_rewrite(PB_COMPONENT_FILE, row)) return fail_with(PB_ERR_WRITE);
        field_pad(amended + PBC_VERSION, PB_VERSION, field_text(version, PB_VERSION));
        end_row(amended, PBC_STAMP, PBC_STATUS, "", 'C');
        fill(amended);
        if (!write_found(PB_COMPONENT_FILE, amended)) return fail_with(PB_ERR_WRITE);
        std::memcpy(row, amended, sizeof row);
    } else {
        fill(row);
        if (!pb_rewrite(PB_COMPONENT_FILE, row)) return fail_with(PB_ERR_WRITE);
    }
    if (!scope.commit()) return fail_with(PB_ERR_WRITE);
    std::memcpy(object->component_row, row, PB_COMPONENT_LENGTH);
    return -1;
}

// Closes an element with the version before this one and erases nothing; neighbours keep pointing
// at it, so older versions of the bill stay readable. A component is closed alone. A link takes
// its detail, its components and its own lower levels with it, and the object is invalid
// afterwards.
int pbom_element_delete(pblink_object* object, const char* version) {
    if (!object || !object->valid) return fail_with(PB_ERR_OBJECT);
    const deletion gone{stamp_before(version)};
    pb_edit_scope scope;
    const char status = object->status[0];
    if (status == 'A' || status == 'B') {
        char row[PB_COMPONENT_LENGTH + 1] = {};
        if (!read_locked(PB_COMPONENT_FILE, std::string(object->component_row, PBC_STAMP - 1).c_str(), row, true))
            return 0;
        end_row(row, PBC_STAMP, PBC_STATUS, gone.stamp, 'D');
        if (!pb_rewrite(PB_COMPONENT_FILE, row)) return fail_with(PB_ERR_WRITE);
        if (!scope.commit()) return fail_with(PB_ERR_WRITE);
        std::memcpy(object->component_row, row, PB_COMPONENT_LENGTH);
        return -1;
    }
    const std::string id = link_id(object->link_row);
    char* shown = object->detail_loaded || status == 'D' ? pblink_detail(object) : nullptr;
    char old_values[PB_DETAIL_LENGTH + 1] = {};
    // Saved before the rows are closed, because the roll-up must take off exactly the values that
    // were there.
    if (shown) std::memcpy(old_values, shown, PB_DETAIL_LENGTH);
    const bool reference = shown && shown[PBD_KIND] == '5';
    const ancestors above(object, 0);
    // Another project's bill under the link stays that project's.
    if (shown && !reference && !pblink_no_sub(object) &&
        pbom_walk_down(object, 0, -1, pbom_link_mark_deleted, const_cast<deletion*>(&gone)) != 0)
        return pb_error == 0 ? fail_with(PB_ERR_WRITE) : 0;
    if (!end_link(id, gone.stamp, 'D')) return 0;
    if (shown) {
        char row[PB_DETAIL_LENGTH + 1] = {};
        // Read again after end_link, so the rewrite keeps the new stamp and status; the object's
        // older copy would make the row current again.
        if (!read_locked(PB_DETAIL_FILE, std::string(shown, PB_LINK_ID + PB_VERSION).c_str(), row, true)) return 0;
        field_put_double(row + PBD_POSTED_A, 0);
        field_put_double(row + PBD_POSTED_B, 0);
        if (!pb_rewrite(PB_DETAIL_FILE, row)) return fail_with(PB_ERR_WRITE);
        if (reference && reassign_notes) {
            char project[PROJECT_KEY + 1] = {};
            std::snprintf(project, sizeof project, "%-20.20s", std::string(field_text(row + PBD_ITEM, DETAIL_ITEM_KEY)).c_str());
            pbom_reassigned(project, row + PBD_PROJECT, "", "proj_reassign_del");
        }
    }
    if (!end_components(id, gone.stamp)) return 0;
    if (shown && above.collected() && !pbom_rollup_remove(old_values)) return fail_with(PB_ERR_WRITE);
    if (!scope.commit()) return fail_with(PB_ERR_WRITE);
    // Set only after the commit, so a failed deletion leaves the object usable.
    object->valid = 0;
    return -1;
}
