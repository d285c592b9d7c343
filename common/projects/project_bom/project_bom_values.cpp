// Values of a project's bill of materials: derived values, roll-up to the
// ancestors, walks, the running total, hooks, project units and the
// default code.
#include "common/projects/project_bom/project_bom_values.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/db/company_forgets.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/projects.h"

namespace {

constexpr int PR_PROJECT_FILE = 339;  // prpj.m
constexpr int PRJ_PARENT = 21, PRJ_INHERIT_A = 146, PRJ_INHERIT_B = 155;  // prpj.m
constexpr int INHERIT_WIDTH = 8;
// A project read by file number fills its extension columns in behind the
// stored row.
constexpr int PR_PROJECT_RECORD = 798;
// The fields are read from a raw buffer by these byte offsets, so a changed row layout must stop
// the build here instead of shifting what is read.
static_assert(offsetof(prpj_row, prpjkey2_string) == PRJ_PARENT && offsetof(prpj_row, contract) == PRJ_INHERIT_A &&
              offsetof(prpj_row, customer) == PRJ_INHERIT_B);

// A sound tree is never deeper than this, nor a project chain longer.
constexpr int DEPTH_LIMIT = 1000;
// Bounds the links one walk may visit, and with them the size of its visited set.
constexpr size_t WALK_LIMIT = 1000000;

// The values a change of a detail carries to its ancestors.
constexpr int SUMMED[] = {PBD_COST, PBD_SECOND, PBD_SALES, PBD_VALUE4, PBD_VALUE5, PBD_VALUE6};

// -1 means not read yet; the next pbom_value_decimals call then reads the system key.
int decimals = -1;
// pbom_top_total starts it afresh from a tree, and pbom_rollup then moves it by the cost of each
// change.
double running_total = 0;
std::string default_code;
pbom_value_hook value_hook = nullptr;
pbom_reassign_hook reassign_hook = nullptr;
pbom_ext_hook ext_hooks[4] = {};
bool ext_registered = false;

// active says that list was created and must be destroyed once. mark_next holds good for one
// record: ancestor_add clears it on using it.
struct ancestor_list {
    ll_list list{};
    bool active = false;
    bool mark_next = false;
};
ancestor_list ancestors;

// The doubles lie at byte offsets in a character row, where alignment is not assured, so they are
// copied out instead of being read through a cast pointer.
double get(const char* row, int at) {
    double d;
    std::memcpy(&d, row + at, sizeof d);
    return d;
}

void put(char* row, int at, double d) { std::memcpy(row + at, &d, sizeof d); }

// A NUL ends the field early, so an empty or zeroed field is blank too, and no more than width
// bytes are read.
bool blank(const char* text, size_t width) {
    for (size_t i = 0; i < width && text[i]; ++i)
        if (text[i] != ' ') return false;
    return true;
}

std::string id_of(const pblink_object* o) { return std::string(o->link_row, PB_LINK_ID); }

// Called by pbom_walk_up, nearest ancestor first. A kind '7' detail returns before the mark is
// used, so 'S' goes to the first detail that is really listed. The 0 keeps the walk going.
int ancestor_add(char* detail, void*) {
    if (detail[PBD_KIND] == '7') return 0;
    char record[PB_ANCESTOR_RECORD] = {};
    record[0] = ancestors.mark_next ? 'S' : 'X';
    ancestors.mark_next = false;
    std::memcpy(record + 1, detail, 12);
    // A detail met twice can only come from a damaged tree: it is
    // adjusted once.
    ll_write_quiet(&ancestors.list, record);
    return 0;
}

// Keeps the skip flag set for a walk and puts it back as it was.
class attachments_skipped {
public:
    // The old value is taken before the flag is switched on. A walk started from another walk's
    // function therefore saves "on" and leaves it on for the outer one.
    attachments_skipped() : kept_(pblink_skip_attach_get()) { pblink_skip_attach_on(); }
    ~attachments_skipped() { pblink_skip_attach_set(kept_); }
    // A copy would put the flag back at the end of its own life as well, perhaps in the middle of
    // a walk.
    attachments_skipped(const attachments_skipped&) = delete;
    attachments_skipped& operator=(const attachments_skipped&) = delete;

private:
    int kept_;
};

// A link object freed at the end of its scope.
struct object_deleter {
    void operator()(pblink_object* o) const { xfree(o); }
};
using object_ptr = std::unique_ptr<pblink_object, object_deleter>;

// One instance serves all levels of a walk, so seen catches a link that returns at any depth, not
// just among its siblings.
struct down_walk {
    int into_references;
    pbom_walk_fn fn;
    void* argument;
    std::set<std::string> seen;
};

// The level below the object's link, and below each of its links in turn.
int walk_level_below(down_walk& w, pblink_object* object, int depth, int level) {
    // A negative depth is handed down unchanged and so never reaches 0; level counts separately to
    // keep even an unlimited walk within DEPTH_LIMIT.
    if (depth == 0 || pblink_no_sub(object)) return 0;
    if (level > DEPTH_LIMIT) {
        pb_error = PB_ERR_MISSING;
        return -1;
    }
    // This call owns sub, and pblink_next moves that same object from sibling to sibling. Each
    // open level thus holds one object, freed on every return.
    const object_ptr sub(pblink_sub(object));
    pblink_object* at = sub.get();
    // pblink_no_sub has already ruled out a link without a level below, so finding no first link
    // here counts as a failed read, not as an empty level.
    if (!at || !pblink_first(at)) return -1;
    do {
        if (!w.seen.insert(id_of(at)).second || w.seen.size() > WALK_LIMIT) {
            pb_error = PB_ERR_MISSING;
            return -1;
        }
        char* detail = pblink_detail(at);
        if (!detail) return -1;
        // A result other than 0 passes up through every open level, so no further sibling or
        // branch is visited.
        if (const int r = w.fn(detail, w.argument)) return r;
        // fn has already had the reference itself; only what lies below it is held back. With
        // depth 2 the first level is visited, its links descend with 1, and theirs stop at 0.
        if (detail[PBD_KIND] != '5' || w.into_references) {
            if (const int r = walk_level_below(w, at, depth < 0 ? depth : depth - 1, level + 1)) return r;
        }
    } while (pblink_next(at));
    return 0;
}

struct project_walk {
    pbom_walk_fn fn;
    void* argument;
    std::set<std::string> seen;
};

// A level of a project's bill from its first link, with the inherited
// fields the level above gives.
int walk_project_level(project_walk& w, pblink_object* level, const char* inherit_a, const char* inherit_b,
                       int depth) {
    if (depth > DEPTH_LIMIT) {
        pb_error = PB_ERR_MISSING;
        return -1;
    }
    // An empty level is a normal end here, unlike in walk_level_below.
    if (!pblink_first(level)) return 0;
    do {
        if (!w.seen.insert(id_of(level)).second || w.seen.size() > WALK_LIMIT) {
            pb_error = PB_ERR_MISSING;
            return -1;
        }
        const char* stored = pblink_detail(level);
        if (!stored) continue;
        // fn gets this copy, so filling in the inherited fields leaves the detail held by the link
        // object as it was.
        char detail[PB_DETAIL_LENGTH];
        std::memcpy(detail, stored, sizeof detail);
        // The two fields are inherited as a pair: a detail that has either of them keeps both as
        // stored, even if the other is blank.
        if (blank(detail + PBD_INHERIT_A, INHERIT_WIDTH) && blank(detail + PBD_INHERIT_B, INHERIT_WIDTH)) {
            // The format pads or cuts to 8 characters and puts a NUL in the byte after the field.
            std::snprintf(detail + PBD_INHERIT_A, INHERIT_WIDTH + 1, "%-8.8s", inherit_a);
            std::snprintf(detail + PBD_INHERIT_B, INHERIT_WIDTH + 1, "%-8.8s", inherit_b);
        }
        const char kind = detail[PBD_KIND];
        // A detail with a level below is not reported itself, since its values already include
        // those of its links and a caller adding them up would count twice. Kinds '6' and '7' are
        // still descended into; kind '5' is neither entered nor reported.
        if (kind != '5' && !pblink_no_sub(level)) {
            const object_ptr sub(pblink_sub(level));
            if (!sub.get()) return -1;
            // The fields are passed after filling in, so a blank detail takes those of the nearest
            // level above that has them. They point into this call's copy, which outlives the
            // deeper call.
            if (const int r = walk_project_level(w, sub.get(), detail + PBD_INHERIT_A, detail + PBD_INHERIT_B,
                                                 depth + 1))
                return r;
        } else if (kind != '5' && kind != '6' && kind != '7') {
            if (const int r = w.fn(detail, w.argument)) return r;
        }
    } while (pblink_next(level));
    return 0;
}

// The fields a project walk inherits: the project's own, and where they
// are blank those of the nearest project above that has them.
bool project_fields(const char* project, char* inherit_a, char* inherit_b) {
    std::string at = project;
    std::set<std::string> seen;
    // Both start blank because the loop fills a field only while it is blank; this is what makes
    // the nearest project win.
    std::snprintf(inherit_a, INHERIT_WIDTH + 1, "%8s", "");
    std::snprintf(inherit_b, INHERIT_WIDTH + 1, "%8s", "");
    for (;;) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-20.20s", at.c_str());
        // Checked on the padded key before the read, so a chain that leads back to a project ends
        // here instead of going round.
        if (!seen.insert(key).second || seen.size() > DEPTH_LIMIT) {
            pb_error = PB_ERR_MISSING;
            return false;
        }
        char raw[PR_PROJECT_RECORD] = {};
        if (!FileRead(PR_PROJECT_FILE, 2, 'D', 1, key, 0, raw, 0)) {
            pb_error = PB_ERR_MISSING;
            return false;
        }
        // Unlike in a detail, each field is looked up on its own: a project with only the first
        // keeps it and takes the second from a project above.
        if (blank(inherit_a, INHERIT_WIDTH)) std::snprintf(inherit_a, INHERIT_WIDTH + 1, "%-8.8s", raw + PRJ_INHERIT_A);
        if (blank(inherit_b, INHERIT_WIDTH)) std::snprintf(inherit_b, INHERIT_WIDTH + 1, "%-8.8s", raw + PRJ_INHERIT_B);
        if (!blank(inherit_a, INHERIT_WIDTH) && !blank(inherit_b, INHERIT_WIDTH)) return true;
        // The top of the chain with either field still blank is a failure, even when the other was
        // found.
        if (blank(raw + PRJ_PARENT, 20)) {
            pb_error = PB_ERR_NO_PARENT_PROJECT;
            return false;
        }
        // The length is given because the parent key is a field of 20 characters that need not end
        // in a NUL.
        at = std::string(raw + PRJ_PARENT, 20);
    }
}

// The decimals and the default code are the company's: one opened anew
// starts without them (the hooks the program registered stay).
void forget_company_values() {
    decimals = -1;
    default_code.clear();
}

// The variable exists only so that its initialiser registers the function at program start; the
// comma expression drops the call's own result and yields true.
[[maybe_unused]] const bool forgotten_on_open = (db_on_company_open("project bom values", forget_company_values), true);

}  // namespace

// ---------------------------------------------------------------- values

int pbom_value_decimals() {
    if (decimals < 0) decimals = syskey_int("STVALDEC", "00");
    return decimals;
}

double pbom_round_value(double value) { return pellround(value, pbom_value_decimals(), 0); }

void pbom_blank9(char* field) { std::snprintf(field, PB_LINK_ID + 1, "%9s", ""); }

void pbom_blank3(char* field) { std::snprintf(field, PB_VERSION + 1, "%3s", ""); }

// The inputs are rounded and stored first, so the derived values agree with what the row shows.
// Cost 60, second 40, sales 80 and quantity 4 give margin 20, unit second 10, unit sales 20 and
// margin percent 25. The percent has two decimals whatever the system key says.
void pbom_detail_derive(char* detail) {
    for (const int at : {PBD_COST, PBD_SECOND, PBD_SALES, PBD_VALUE4})
        put(detail, at, pbom_round_value(get(detail, at)));
    const double quantity = get(detail, PBD_QUANTITY);
    const double cost = get(detail, PBD_COST), second = get(detail, PBD_SECOND), sales = get(detail, PBD_SALES);
    put(detail, PBD_MARGIN, pbom_round_value(sales - cost));
    put(detail, PBD_UNIT_SECOND, quantity != 0 ? pbom_round_value(second / quantity) : 0);
    put(detail, PBD_UNIT_SALES, quantity != 0 ? pbom_round_value(sales / quantity) : 0);
    put(detail, PBD_MARGIN_PCT, sales != 0 ? pellround((sales - cost) / sales * 100, 2, 0) : 0);
}

// ---------------------------------------------------------------- ancestors

int pbom_ancestors_collect(pblink_object* object, int mark_first) {
    // The earlier list must go before the structure is reset, or its storage could no longer be
    // reached.
    pbom_ancestors_drop();
    ancestors.list = ll_list{};
    ancestors.list.data_size = PB_ANCESTOR_RECORD;
    ancestors.list.dup_mode = 'U';
    ancestors.list.key_count = 1;
    ancestors.list.key_offset[0] = 0;
    // The key covers the whole record except the closing NUL, so the mark is part of it.
    ancestors.list.key_length[0] = PB_ANCESTOR_KEY;
    if (!ll_create(&ancestors.list)) return 0;
    ancestors.active = true;
    // Set before the walk, because ancestor_add uses it up on the first detail it lists.
    ancestors.mark_next = mark_first != 0;
    // ancestor_add returns nothing but 0, so any other result is a failed walk; the part already
    // collected is dropped so that pbom_rollup cannot work on half a list.
    if (pbom_walk_up(object, -1, ancestor_add, nullptr) != 0) {
        pbom_ancestors_drop();
        return 0;
    }
    return -1;
}

void pbom_ancestors_drop() {
    // Without the test a second call would destroy a list that is already gone or was never
    // created.
    if (ancestors.active) ll_destroy(&ancestors.list);
    ancestors.active = false;
    ancestors.mark_next = false;
}

bool pbom_ancestors_active() { return ancestors.active; }

// Suppose a first child of cost 30 is added under an 'S' parent of cost 50 whose own parent has
// 200. The parent becomes 30, and the record read after it gets 200 + 30 - 50 = 180. Without an
// 'S' entry each ancestor just gains the new values and loses the old ones.
int pbom_rollup(const char* new_detail, const char* old_detail) {
    int result = -1;
    if (ancestors.active) {
        // Once the direct parent took its first child's values, the change
        // its own ancestors see is that of the parent.
        char adding[PB_DETAIL_LENGTH], taking[PB_DETAIL_LENGTH];
        // Null means there is nothing to add or take off. They point at local copies because an
        // 'S' entry puts the parent's own change in their place for the records that follow.
        const char* plus = nullptr;
        const char* minus = nullptr;
        if (new_detail) {
            std::memcpy(adding, new_detail, sizeof adding);
            plus = adding;
        }
        if (old_detail) {
            std::memcpy(taking, old_detail, sizeof taking);
            minus = taking;
        }
        char record[PB_ANCESTOR_RECORD];
        for (int f = ll_read(&ancestors.list, 'F', 0, nullptr, record); f;
             f = ll_read(&ancestors.list, 'N', 0, nullptr, record)) {
            char key[RECORD_KEY_MAX + 1] = {};
            std::memcpy(key, record + 1, 12);
            char row[PB_DETAIL_LENGTH];
            if (!FileRead(PB_DETAIL_FILE, 2, 'D', 1, key, 0, row, 0)) continue;
            char before[PB_DETAIL_LENGTH];
            // The row as stored is needed twice: as the values to take off further up, and to see
            // whether the cost changed.
            std::memcpy(before, row, sizeof row);
            // On a removal there is nothing to copy in, so an 'S' entry is then adjusted by
            // subtraction like the others.
            const bool replace = record[0] == 'S' && plus;
            for (const int at : SUMMED) {
                if (replace) {
                    put(row, at, get(plus, at));
                } else {
                    put(row, at, get(row, at) + (plus ? get(plus, at) : 0) - (minus ? get(minus, at) : 0));
                }
            }
            pbom_detail_derive(row);
            if (!FileRewrite(PB_DETAIL_FILE, 2, row)) {
                // Building and writing the log line may change errcode, so the status of the
                // rewrite is put back for the caller.
                const int status = errcode;
                printlog(fmsg("pb_detail_not_written", std::string(key, 12), status));
                errcode = status;
                result = 0;
                break;
            }
            // Done after deriving, so the ancestors above take the parent's rounded values, just
            // as they were written.
            if (replace) {
                std::memcpy(adding, row, sizeof adding);
                std::memcpy(taking, before, sizeof taking);
                plus = adding;
                minus = taking;
            }
            // The new cost was rounded by pbom_detail_derive, so a change lost in rounding raises
            // no call. The hook gets a pointer into row: the key is not cut off at its width, and
            // the pointer is good only during the call.
            if (get(row, PBD_COST) != get(before, PBD_COST) && using_da0556())
                pbom_value_changed(row + PBD_PROJECT);
        }
    }
    // Uses the caller's own details, since adding and taking may by now hold the parent's change.
    running_total += (new_detail ? get(new_detail, PBD_COST) : 0) - (old_detail ? get(old_detail, PBD_COST) : 0);
    return result;
}

int pbom_rollup_add(const char* new_detail) { return pbom_rollup(new_detail, nullptr); }

int pbom_rollup_remove(const char* old_detail) { return pbom_rollup(nullptr, old_detail); }

// ---------------------------------------------------------------- walks

int pbom_walk_up(pblink_object* object, int depth, pbom_walk_fn fn, void* argument) {
    // Tested before the object, so a walk of no levels gives 0 even for a null object.
    if (depth == 0) return 0;
    if (!object || !object->valid) {
        pb_error = PB_ERR_OBJECT;
        return -1;
    }
    // The starting link counts as visited, so a chain of parents that leads back to it is noticed
    // at once.
    std::set<std::string> seen{id_of(object)};
    object_ptr owned;  // the parent the walk goes on from
    pblink_object* at = object;
    for (int levels = 0;; ++levels) {
        // A link that names no parent is the top of the tree, the normal end.
        if (blank(at->link_row + PBL_PARENT, PB_LINK_ID)) return 0;
        object_ptr parent(pblink_parent(at));
        if (!parent) return pb_error == PB_ERR_NOT_VALID ? 0 : -1;
        if (!seen.insert(id_of(parent.get())).second || levels >= DEPTH_LIMIT) {
            pb_error = PB_ERR_MISSING;
            return -1;
        }
        char* detail = pblink_detail(parent.get());
        if (!detail) return -1;
        if (const int r = fn(detail, argument)) return r;
        // Counted after the call: depth 2 visits the parent and the grandparent, then stops. A
        // negative depth is never counted down.
        if (depth > 0 && --depth == 0) return 0;
        // The move frees the link climbed from, so it must come after the last use of at. The
        // caller's object is never put in owned and stays the caller's.
        owned = std::move(parent);
        at = owned.get();
    }
}

int pbom_walk_down(pblink_object* object, int into_references, int depth, pbom_walk_fn fn, void* argument) {
    if (!object || !object->valid) {
        pb_error = PB_ERR_OBJECT;
        return -1;
    }
    if (pblink_status(object) != 'D') {
        pb_error = PB_ERR_NOT_ATTACHED;
        return -1;
    }
    const attachments_skipped skipped;
    // seen starts with the object's own link, so a branch leading back to it ends the walk.
    down_walk w{into_references, fn, argument, {id_of(object)}};
    return walk_level_below(w, object, depth, 1);
}

int pbom_project_walk(const char* project, pbom_walk_fn fn, void* argument) {
    const object_ptr top(pblink_load_project(project, nullptr));
    if (!top.get()) return -1;
    char inherit_a[INHERIT_WIDTH + 1], inherit_b[INHERIT_WIDTH + 1];
    if (!project_fields(project, inherit_a, inherit_b)) return -1;
    const attachments_skipped skipped;
    // seen starts empty because the walk begins with the links of the top level themselves.
    project_walk w{fn, argument, {}};
    return walk_project_level(w, top.get(), inherit_a, inherit_b, 0);
}

double pbom_top_total(const char* version_row) {
    // Cleared before anything is read, so a version without a top link, or one that cannot be
    // loaded, leaves 0 and not the total of an earlier bill.
    running_total = 0;
    const char* top = version_row + PBV_TOP_LINK;
    if (blank(top, PB_LINK_ID)) return running_total;
    const object_ptr level(pblink_load(top, nullptr));
    if (!level.get()) return running_total;
    const attachments_skipped skipped;
    if (!pblink_first(level.get())) return running_total;
    // The links below are already summed into those of the top level.
    do {
        if (const char* detail = pblink_detail(level.get())) running_total += get(detail, PBD_COST);
    } while (pblink_next(level.get()));
    return running_total;
}

double pbom_total() { return running_total; }

// ---------------------------------------------------------------- hooks

void pbom_set_hooks(pbom_value_hook value, pbom_reassign_hook reassign) {
    // Both hooks are replaced together, so passing null for one unregisters it.
    value_hook = value;
    reassign_hook = reassign;
    hook_note("pbom_set_hooks", value || reassign);
}

void pbom_value_changed(const char* project_key) {
    // Declared before the hook is called so that its lifetime spans the call.
    const errcode_kept kept;
    if (value_hook) value_hook(project_key);
}

void pbom_reassigned(const char* project, const char* detail_project, const char* key, const char* message_key) {
    const errcode_kept kept;
    if (reassign_hook) reassign_hook(project, detail_project, key, message_key);
}

void pbom_set_ext_hooks(pbom_ext_hook hook1, pbom_ext_hook hook2, pbom_ext_hook hook3, pbom_ext_hook hook4) {
    ext_hooks[0] = hook1;
    ext_hooks[1] = hook2;
    ext_hooks[2] = hook3;
    ext_hooks[3] = hook4;
    // One hook is enough to count as registered; the others may still be null and answer 0.
    ext_registered = hook1 || hook2 || hook3 || hook4;
    hook_note("pbom_set_ext_hooks", ext_registered);
}

int pbom_ext_hooks_set() { return ext_registered ? -1 : 0; }

// A 0 may come from the hook itself or from its absence.
int pbom_ext_hook1(void* argument) { return ext_hooks[0] ? ext_hooks[0](argument) : 0; }
int pbom_ext_hook2(void* argument) { return ext_hooks[1] ? ext_hooks[1](argument) : 0; }
int pbom_ext_hook3(void* argument) { return ext_hooks[2] ? ext_hooks[2](argument) : 0; }
int pbom_ext_hook4(void* argument) { return ext_hooks[3] ? ext_hooks[3](argument) : 0; }

// ---------------------------------------------------------------- units and codes

int project_unit_add(const char* project, const char* unit, double value) {
    char key[RECORD_KEY_MAX + 1] = {};
    // Project "P1" and unit "H" give "P1" with 18 blanks, then "H" with 9. A null argument counts
    // as blanks.
    std::snprintf(key, sizeof key, "%-20.20s%-10.10s", project ? project : "", unit ? unit : "");
    const int handle = FileOpen(PR_UNIT_FILE, 2);
    if (handle < 0) {
        printlog(fmsg("prun_not_written", key, handle));
        return 0;
    }
    prun_row row{};
    const int status = read_locked_waiting(handle, key, &row, PR_UNIT_LENGTH, key, true);
    if (status == LOCKED) return 0;
    // Handled before the general test below, so a missing row leads to a new one and not to a read
    // error. The new row starts at value itself: adding 5 and then 3 leaves 5, then 8.
    if (status == MISSING) {
        std::snprintf(row.project_key, sizeof row.project_key, "%-20.20s", project ? project : "");
        std::snprintf(row.unit_code, sizeof row.unit_code, "%-10.10s", unit ? unit : "");
        row.value = value;
        if (FileWrite(PR_UNIT_FILE, 2, &row, 0)) return -1;
        printlog(fmsg("prun_not_written", key, errcode));
        return 0;
    }
    if (status < 0) {
        printlog(fmsg("prun_not_read", key, status));
        return 0;
    }
    row.value += value;
    const bool written = FileRewrite(PR_UNIT_FILE, 2, &row) != 0;
    // Taken before the unlock, which may change errcode; the unlock itself is done whether or not
    // the rewrite worked.
    const int rewrite_status = errcode;
    FileUnlock(PR_UNIT_FILE, 2);
    if (written) return -1;
    printlog(fmsg("prun_not_written", key, rewrite_status));
    return 0;
}

// The same buffer serves both ways: "A1" is remembered, and a later blank buffer receives "A1". A
// default longer than the room is cut to size - 1 characters and a NUL.
void pbom_code_default(char* code, size_t size) {
    if (!code || size == 0) return;
    if (!blank(code, size)) {
        // strnlen keeps the read within size when the code fills its buffer without a NUL.
        default_code.assign(code, strnlen(code, size));
        return;
    }
    std::snprintf(code, size, "%s", default_code.c_str());
}

// Goes further than forget_company_values: the hooks go too, so a host program must register them
// again afterwards.
void pbom_values_forget() {
    decimals = -1;
    running_total = 0;
    default_code.clear();
    value_hook = nullptr;
    reassign_hook = nullptr;
    for (pbom_ext_hook& h : ext_hooks) h = nullptr;
    ext_registered = false;
    pbom_ancestors_drop();
}
