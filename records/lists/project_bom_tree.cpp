// Reading and walking a project's bill-of-materials tree: versioned reads
// of links, details and attached components, and the link object's moves.
#include "records/lists/project_bom_tree.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/base/globals.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"

static_assert(sizeof(struct pblink_row) == PB_LINK_LENGTH);
static_assert(sizeof(pbldet_row) == PB_DETAIL_LENGTH);
static_assert(sizeof(pbattcom_row) == PB_COMPONENT_LENGTH);
static_assert(sizeof(pbunatt_row) == PB_UNATTACHED_LENGTH);
static_assert(sizeof(pbvers_row) == PB_VERSION_LENGTH);
static_assert(sizeof(prun_row) == PR_UNIT_LENGTH);
static_assert(offsetof(struct pblink_row, parent_link) == PBL_PARENT &&
              offsetof(struct pblink_row, sub_link) == PBL_SUB);
static_assert(offsetof(pbldet_row, before_first) == PBD_BEFORE_FIRST && offsetof(pbldet_row, quantity) == PBD_QUANTITY);
static_assert(offsetof(pbldet_row, value6) == PBD_VALUE6 && offsetof(pbldet_row, unit_code) == PBD_UNIT_CODE);
static_assert(offsetof(pbattcom_row, next_number) == PBC_NEXT && offsetof(pbattcom_row, prev_number) == PBC_PREV);
static_assert(offsetof(pbvers_row, top_link) == PBV_TOP_LINK);

int pb_error = 0;

namespace {

int skip_attach = 0;

// A level of a sound tree never holds more links than this, nor a side
// more components than PB_COMPONENT_MAX: a chain longer than that can only
// come back on itself.
constexpr size_t LEVEL_LIMIT = 1000000;

// The links an object entered by its moves in one direction since its
// load or its last first/last: entering one again going the same way
// means the level's chain comes back on itself.
struct trail {
    char direction = 0;
    std::set<std::string> links;
    std::string at;  // where the last move left the object
};
std::map<const pblink_object*, trail>& trails() {
    static std::map<const pblink_object*, trail> t;
    return t;
}

std::string id_text(const char* id) {
    char text[PB_LINK_ID + 1];
    std::snprintf(text, sizeof text, "%-9.9s", id ? id : "");
    return text;
}

bool blank(const char* text, size_t width) {
    for (size_t i = 0; i < width && text[i]; ++i)
        if (text[i] != ' ') return false;
    return true;
}

int32_t get_int(const char* row, int at) {
    int32_t v;
    std::memcpy(&v, row + at, sizeof v);
    return v;
}

int number_of(const char* text) {
    char digits[5] = {};
    std::memcpy(digits, text, 4);
    return std::atoi(digits);
}

// The version text a key ends in: the highest ("~~~") without a version.
std::string version_text(const char* version) {
    char text[PB_VERSION + 1];
    std::snprintf(text, sizeof text, "%-3.3s", version ? version : "~~~");
    return text;
}

// The versioned read of a row whose key is prefix + version, its stamp at
// stamp: equal, else the last row at or below the version.
int versioned_read(int file, int length, const std::string& prefix, const char* version, int stamp, char* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s%s", prefix.c_str(), version_text(version).c_str());
    char found[PB_DETAIL_LENGTH] = {};
    bool read = FileRead(file, 2, 'D', 1, key, 0, found, 0) != 0;
    if (!read) read = FileRead(file, 2, 'P', 1, key, 0, found, 0) != 0;
    if (!read || std::memcmp(found, prefix.data(), prefix.size()) != 0) {
        pb_error = PB_ERR_MISSING;
        if (version) {
            // Rows of the key at a later version only: the first row not
            // below the bare key.
            char start[RECORD_KEY_MAX + 1] = {};
            std::snprintf(start, sizeof start, "%s", prefix.c_str());
            char later[PB_DETAIL_LENGTH] = {};
            if (!FileRead(file, 2, 'D', 1, start, 0, later, 0)) FileRead(file, 2, 'N', 1, start, 0, later, 0);
            if (errcode >= 0 && std::memcmp(later, prefix.data(), prefix.size()) == 0) {
                pb_error = PB_ERR_OTHER_VERSION;
                std::memcpy(row, later, static_cast<size_t>(length));
            }
        }
        return 0;
    }
    std::memcpy(row, found, static_cast<size_t>(length));
    if (version ? pb_ended_before(found + stamp, version) != 0 : !blank(found + stamp, PB_VERSION)) {
        pb_error = PB_ERR_NOT_VALID;
        return 0;
    }
    return -1;
}

const char* link_id(const pblink_object* o) { return o->link_row; }
const char* next_of(const char* link) { return link + PBL_NEXT; }
const char* prev_of(const char* link) { return link + PBL_PREV; }

void put_link(pblink_object* o, const char* link, const char* detail) {
    std::memcpy(o->link_row, link, PB_LINK_LENGTH);
    std::memcpy(o->detail_row, detail, PB_DETAIL_LENGTH);
    o->status[0] = 'D';
    o->status[1] = 0;
    o->valid = -1;
    o->detail_loaded = -1;
}

pblink_object* new_object(const char* version) {
    auto* o = static_cast<pblink_object*>(std::calloc(1, sizeof(pblink_object)));
    if (!o) {
        pb_error = PB_ERR_NO_MEMORY;
        return nullptr;
    }
    if (version) {
        std::snprintf(o->version, sizeof o->version, "%-3.3s", version);
        o->versioned = 1;
    }
    o->status[0] = 'D';
    trails().erase(o);
    return o;
}

// Where the object stands: the link id, and side and number on a
// component.
std::string element(const pblink_object* o) {
    std::string e = id_text(o->link_row);
    if (o->status[0] == 'A' || o->status[0] == 'B') e += o->status[0] + std::string(o->component_row + PBC_NUMBER, 4);
    return e;
}

// Notes the element a move in the direction reached from `from`; false
// when the walk stood there before since it began going that way.
// An object that its caller put elsewhere since its last move (a
// maintenance step that placed it on a new link) starts a walk afresh.
bool fresh(const pblink_object* o, char direction, const std::string& from) {
    trail& t = trails()[o];
    if (t.direction != direction || t.at != from) {
        t.direction = direction;
        t.links.clear();
        t.links.insert(from);
    }
    t.at = element(o);
    return t.links.insert(t.at).second && t.links.size() <= LEVEL_LIMIT;
}

// Moves along the level from the object's link to the end in the
// direction, reading each link row; the link reached (its id into id).
// False (pb_error 2) when the chain comes back on itself.
bool level_end(pblink_object* o, char direction, std::string& id) {
    char row[PB_LINK_LENGTH];
    std::memcpy(row, o->link_row, PB_LINK_LENGTH);
    id = id_text(link_id(o));
    std::set<std::string> seen{id};
    for (;;) {
        const char* step = direction == 'P' ? prev_of(row) : next_of(row);
        if (blank(step, PB_LINK_ID)) return true;
        const std::string next = id_text(step);
        if (!seen.insert(next).second || seen.size() > LEVEL_LIMIT) {
            pb_error = PB_ERR_MISSING;
            return false;
        }
        char read[PB_LINK_LENGTH] = {};
        if (pblink_read(next.c_str(), pblink_version(o), read))
            o->valid = -1;
        else if (pb_error == PB_ERR_MISSING)
            return true;
        else
            o->valid = 0;
        std::memcpy(row, read, PB_LINK_LENGTH);
        id = next;
    }
}

}  // namespace

const char* pblink_version(const pblink_object* object) {
    return object && object->versioned ? object->version : nullptr;
}

int pblink_read(const char* id, const char* version, char* row) {
    return versioned_read(PB_LINK_FILE, PB_LINK_LENGTH, id_text(id), version, PBL_STAMP, row);
}

int pbldet_read(const char* id, const char* version, char* row) {
    return versioned_read(PB_DETAIL_FILE, PB_DETAIL_LENGTH, id_text(id), version, PBD_STAMP, row);
}

int pbattcom_read(const char* id, char kind, int number, const char* version, char* row) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%-9.9s%c%04d", id ? id : "", kind, number);
    return versioned_read(PB_COMPONENT_FILE, PB_COMPONENT_LENGTH, prefix, version, PBC_STAMP, row);
}

int pb_ended_before(const char* stamp, const char* version) {
    if (!stamp || blank(stamp, PB_VERSION)) return 0;
    return std::strncmp(stamp, version_text(version).c_str(), PB_VERSION) < 0 ? -1 : 0;
}

// ---------------------------------------------------------------- loading

pblink_object* pblink_load(const char* id, const char* version) {
    pblink_object* o = new_object(version);
    if (!o) return nullptr;
    if (pblink_read(id, version, o->link_row)) {
        o->valid = -1;
    } else if (pb_error == PB_ERR_MISSING) {
        xfree(o);
        return nullptr;
    }
    return o;
}

pblink_object* pblink_load_full(const char* id, int number, char kind, const char* version) {
    pblink_object* o = pblink_load(id, version);
    if (!o) return nullptr;
    bool ok = o->valid && pbldet_read(id, version, o->detail_row);
    if (ok) {
        o->detail_loaded = -1;
        if (number != 0) {
            ok = pbattcom_read(id, kind, number, version, o->component_row) != 0;
            o->status[0] = kind;
        }
    }
    if (!ok) {
        xfree(o);
        return nullptr;
    }
    return o;
}

pblink_object* pblink_parent(const pblink_object* object) {
    if (!object || !object->valid) {
        pb_error = PB_ERR_OBJECT;
        return nullptr;
    }
    const char* parent = object->link_row + PBL_PARENT;
    if (blank(parent, PB_LINK_ID)) {
        pb_error = PB_ERR_MISSING;
        return nullptr;
    }
    // A link for another project's bill hangs that project's tree below
    // it; its parent is read as it stands now.
    char detail[PB_DETAIL_LENGTH] = {};
    const char* kind_from = object->detail_row;
    if (!object->detail_loaded) {
        const int kept = pb_error;
        kind_from = pbldet_read(link_id(object), pblink_version(object), detail) ? detail : nullptr;
        pb_error = kept;
    }
    const bool reference = kind_from && kind_from[PBD_KIND] == '5';
    pblink_object* p = pblink_load(parent, reference ? nullptr : pblink_version(object));
    if (p && !p->valid) {
        xfree(p);
        return nullptr;
    }
    return p;
}

pblink_object* pblink_sub(const pblink_object* object) {
    if (!object || !object->valid) {
        pb_error = PB_ERR_OBJECT;
        return nullptr;
    }
    const char* sub = object->link_row + PBL_SUB;
    if (blank(sub, PB_LINK_ID)) {
        pb_error = PB_ERR_MISSING;
        return nullptr;
    }
    return pblink_load_full(sub, 0, 0, nullptr);
}

pblink_object* pblink_load_project(const char* project, const char* version) {
    char row[PB_VERSION_LENGTH] = {};
    if (version) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-20.20s%-3.3s", project ? project : "", version);
        if (!FileRead(PB_VERSION_FILE, 2, 'D', 1, key, 0, row, 0)) {
            pb_error = PB_ERR_MISSING;
            return nullptr;
        }
    } else {
        char latest[PB_VERSION + 1];
        if (!pbvers_latest(latest, project ? project : "", row)) return nullptr;
    }
    const char* top = row + PBV_TOP_LINK;
    if (blank(top, PB_LINK_ID)) {
        pb_error = PB_ERR_MISSING;
        return nullptr;
    }
    return pblink_load(top, version);
}

// ---------------------------------------------------------------- moving

namespace {

int component_walk(pblink_object* object, const char* id, char kind, int number, char direction) {
    if (!object) {
        pb_error = PB_ERR_OBJECT;
        return 0;
    }
    std::set<int> seen;
    char row[PB_COMPONENT_LENGTH];
    for (;;) {
        if (number <= 0 || number > PB_COMPONENT_MAX || !seen.insert(number).second) {
            pb_error = PB_ERR_MISSING;
            return 0;
        }
        std::memset(row, 0, sizeof row);
        if (pbattcom_read(id, kind, number, pblink_version(object), row)) {
            std::memcpy(object->component_row, row, PB_COMPONENT_LENGTH);
            object->status[0] = kind;
            object->status[1] = 0;
            return -1;
        }
        if (pb_error == PB_ERR_MISSING) return 0;
        number = get_int(row, direction == 'N' ? PBC_NEXT : PBC_PREV);
    }
}

int position_in_level(pblink_object* object, const char* id, char direction) {
    if (!object) {
        pb_error = PB_ERR_OBJECT;
        return 0;
    }
    std::string at = id_text(id);
    std::set<std::string> seen;
    char link[PB_LINK_LENGTH];
    char detail[PB_DETAIL_LENGTH];
    for (;;) {
        if (blank(at.c_str(), PB_LINK_ID) || !seen.insert(at).second || seen.size() > LEVEL_LIMIT) {
            pb_error = PB_ERR_MISSING;
            return 0;
        }
        std::memset(link, 0, sizeof link);
        const bool link_ok = pblink_read(at.c_str(), pblink_version(object), link) != 0;
        if (!link_ok && pb_error == PB_ERR_MISSING) return 0;
        if (link_ok && pbldet_read(at.c_str(), pblink_version(object), detail)) break;
        at = id_text(direction == 'N' ? next_of(link) : prev_of(link));
    }
    put_link(object, link, detail);
    if (skip_attach) return -1;
    const int32_t entry = get_int(detail, direction == 'N' ? PBD_BEFORE_FIRST : PBD_AFTER_LAST);
    if (entry != 0) component_walk(object, at.c_str(), direction == 'N' ? 'B' : 'A', entry, direction);
    return -1;
}

// One element on along the walk order ('N') or back ('P'): through the
// chain of components the object stands in, into the link's chain on the
// side the walk goes to, then to the neighbouring link.
int step(pblink_object* object, char direction) {
    const bool forward = direction == 'N';
    const std::string id = id_text(link_id(object));
    const char status = object->status[0];
    if (status == 'A' || status == 'B') {
        const int32_t number = get_int(object->component_row, forward ? PBC_NEXT : PBC_PREV);
        if (component_walk(object, id.c_str(), status, number, direction)) return -1;
        // The end of the chain that stands before the link in this
        // direction leads to the link itself.
        if (status == (forward ? 'B' : 'A')) {
            object->status[0] = 'D';
            return -1;
        }
    } else if (!skip_attach) {
        const char* detail = pblink_detail(object);
        const int32_t entry = detail ? get_int(detail, forward ? PBD_AFTER_FIRST : PBD_BEFORE_LAST) : 0;
        if (entry != 0 && component_walk(object, id.c_str(), forward ? 'A' : 'B', entry, direction)) return -1;
    }
    const std::string neighbour = id_text(forward ? next_of(object->link_row) : prev_of(object->link_row));
    if (blank(neighbour.c_str(), PB_LINK_ID)) {
        pb_error = PB_ERR_MISSING;
        return 0;
    }
    return position_in_level(object, neighbour.c_str(), direction);
}

// A walk that comes back to an element it passed going the same way
// follows a chain that closes on itself: it ends as "not found".
int checked_move(pblink_object* object, char direction) {
    if (!object || !object->valid) {
        pb_error = PB_ERR_OBJECT;
        return 0;
    }
    const std::string from = element(object);
    if (!step(object, direction)) return 0;
    if (fresh(object, direction, from)) return -1;
    pb_error = PB_ERR_MISSING;
    return 0;
}

}  // namespace

// Put in place by the caller, the object starts a walk afresh.
int pbattcom_walk(pblink_object* object, const char* id, char kind, int number, char direction) {
    trails().erase(object);
    return component_walk(object, id, kind, number, direction);
}

int pblink_position(pblink_object* object, const char* id, char direction) {
    trails().erase(object);
    return position_in_level(object, id, direction);
}

int pblink_next(pblink_object* object) { return checked_move(object, 'N'); }

int pblink_prev(pblink_object* object) { return checked_move(object, 'P'); }

int pblink_first(pblink_object* object) {
    if (!object) {
        pb_error = PB_ERR_OBJECT;
        return 0;
    }
    std::string id;
    if (!level_end(object, 'P', id)) return 0;
    trails().erase(object);
    return pblink_position(object, id.c_str(), 'N');
}

int pblink_last(pblink_object* object) {
    if (!object) {
        pb_error = PB_ERR_OBJECT;
        return 0;
    }
    std::string id;
    if (!level_end(object, 'N', id)) return 0;
    trails().erase(object);
    return pblink_position(object, id.c_str(), 'P');
}

int pblink_parent_first(pblink_object* object) {
    if (!object || !object->valid || object->status[0] != 'D') return 0;
    if (blank(object->link_row + PBL_PARENT, PB_LINK_ID)) return 0;
    pblink_object* parent = pblink_parent(object);
    if (!parent) return 0;
    const int kept = skip_attach;
    skip_attach = 0;
    const int result = pblink_first(parent);
    skip_attach = kept;
    xfree(parent);
    return result;
}

// ---------------------------------------------------------------- looking

char pblink_status(const pblink_object* object) { return object ? object->status[0] : 0; }

char* pblink_row(pblink_object* object) { return object ? object->link_row : nullptr; }

char* pblink_detail(pblink_object* object) {
    if (!object || !object->valid) {
        pb_error = PB_ERR_OBJECT;
        return nullptr;
    }
    if (object->detail_loaded) return object->detail_row;
    char detail[PB_DETAIL_LENGTH];
    if (!pbldet_read(link_id(object), pblink_version(object), detail)) return nullptr;
    std::memcpy(object->detail_row, detail, PB_DETAIL_LENGTH);
    object->detail_loaded = -1;
    return object->detail_row;
}

char* pblink_attach_row(pblink_object* object) {
    if (!object || (object->status[0] != 'A' && object->status[0] != 'B')) {
        pb_error = PB_ERR_NOT_ATTACHED;
        return nullptr;
    }
    return object->component_row;
}

int pblink_where(const pblink_object* object, char* id, int* number, char* kind) {
    if (!object || !object->valid) {
        pb_error = PB_ERR_OBJECT;
        return 0;
    }
    if (id) std::snprintf(id, PB_LINK_ID + 1, "%.9s", link_id(object));
    const bool on_component = object->status[0] == 'A' || object->status[0] == 'B';
    if (number) *number = on_component ? number_of(object->component_row + PBC_NUMBER) : 0;
    if (kind) *kind = on_component ? object->status[0] : 0;
    return -1;
}

int pblink_unattached(pblink_object* object, char* row) {
    const char* detail = pblink_detail(object);
    if (!detail) return 0;
    if (detail[PBD_KIND] != '7') {
        pb_error = PB_ERR_NOT_ATTACHED;
        return 0;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, detail, 12);
    if (!FileRead(PB_UNATTACHED_FILE, 2, 'D', 1, key, 0, row, 0)) {
        pb_error = PB_ERR_MISSING;
        return 0;
    }
    return -1;
}

int pblink_no_sub(const pblink_object* object) {
    return !object || blank(object->link_row + PBL_SUB, PB_LINK_ID) ? 1 : 0;
}

void pblink_skip_attach_on() { skip_attach = -1; }
void pblink_skip_attach_off() { skip_attach = 0; }
int pblink_skip_attach_get() { return skip_attach; }
void pblink_skip_attach_set(int value) { skip_attach = value ? -1 : 0; }

void xfree(void* block) {
    if (!block) return;
    trails().erase(static_cast<const pblink_object*>(block));
    std::free(block);
}

void pblink_forget() {
    pb_error = 0;
    skip_attach = 0;
    trails().clear();
}
