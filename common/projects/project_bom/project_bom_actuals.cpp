// Booking project actuals on the project's bill of materials.
#include "common/projects/project_bom/project_bom_actuals.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/projects/project_bom/project_bom_edit_scope.h"
#include "common/projects/project_bom/project_bom_links_edit.h"
#include "common/projects/project_bom/project_bom_values.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/project_bom_tree.h"
#include "records/services/using.h"

namespace {

constexpr int PROJECT_KEY = 20, RESOURCE_KEY = 20, EXPENSE_CODE = 22;
constexpr int PRER_LENGTH = 512;  // with room for the rolled extension columns
constexpr int PRER_CODE = 0, PRER_CODE2 = 21, PRER_DESCRIPTION = 34;
constexpr int PRTRPB_FILE = 1137, PRTRPB_LENGTH = 77;
// A level of a bill longer than this is a chain that comes back on itself.
constexpr int SEARCH_LIMIT = 1000000;

// The posting of the current call.
struct posting {
    char project[PROJECT_KEY + 1] = {};
    char resource[RESOURCE_KEY + 1] = {};
    char ledger[5] = {};
    double amount = 0;
    double quantity = 0;
    char version[PB_VERSION + 1] = {};
    char last_link[PB_LINK_ID + 1] = {};
};

// The functions below take the project, resource, version and amounts from here and not as
// parameters, so pb_actuals_post has to fill it before any of them books. last_link stays readable
// after the call has ended.
posting current;
int expense_chars = -1;  // PREXPSTR, read once for the run

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

bool given(const char* link) { return link && !text(link, PB_LINK_ID).empty(); }

// Trailing blanks do not count, so a project padded to 20 characters equals the same code stored
// without them.
bool same(const char* field, const char* value, size_t width) { return text(field, width) == text(value, width); }

pblink_object* load(const char* link) { return pblink_load_full(text(link, PB_LINK_ID).c_str(), 0, ' ', current.version); }

// Frees a link object on every way out.
struct object_guard {
    pblink_object* object;
    ~object_guard() { xfree(object); }
};

// Whether the level of the object has no parent level to walk (no parent,
// a parent that does not load, or one without elements).
bool on_top_level(pblink_object* object) { return pblink_parent_first(object) == 0; }

}  // namespace

// Callers pass only the cause; the project, resource, ledger and figures come from current, which
// must still hold the failed posting.
void pb_actuals_log(const char* message, const char* argument) {
    char amount[32], quantity[32];
    std::snprintf(amount, sizeof amount, "%20.4f", current.amount);
    std::snprintf(quantity, sizeof quantity, "%20.4f", current.quantity);
    printlog(fmsg("pbom_post_failed"));
    printlog(fmsg(message, argument ? argument : ""));
    printlog(fmsg("pbom_post_details", current.project, current.resource));
    printlog(fmsg("pbom_post_quantities", current.ledger, amount, quantity));
}

int pb_detail_has_actuals(const char* detail) {
    for (const int at : {PBD_POSTED_A, PBD_POSTED_B})
        if (pellround(field_double(detail + at), 8) != 0) return -1;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-9.9s", text(detail, PB_LINK_ID).c_str());
    char row[PRTRPB_LENGTH + 1] = {};
    const bool read = FileRead(PRTRPB_FILE, 1, 'D', 2, key, 0, row, 0) || FileRead(PRTRPB_FILE, 1, 'N', 2, key, 0, row, 0);
    // The read by link id may land on the row of another link, so the id stored at offset 67
    // decides.
    return read && text(row + 67, PB_LINK_ID) == text(detail, PB_LINK_ID) ? -1 : 0;
}

int pb_actuals_add(const char* detail) {
    const std::string id = text(detail, PB_LINK_ID);
    // Set before the first read, so it names the link that was tried even when the booking fails.
    std::snprintf(current.last_link, sizeof current.last_link, "%s", id.c_str());
    char row[PB_DETAIL_LENGTH + 1] = {};
    if (!pbldet_read(id.c_str(), current.version, row)) {
        pb_actuals_log("pbom_link_read_error", id.c_str());
        return 0;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    // The first read finds the row by id and version; its leading bytes are the full key for the
    // second read, which takes the row for update. The sums below therefore build on the row as it
    // stands then, not on the first copy.
    std::memcpy(key, row, PB_LINK_ID + PB_VERSION);
    if (!FileRead(PB_DETAIL_FILE, 2, 'D', 1, key, 1, row, 0)) {
        pb_actuals_log("pbom_link_locked", id.c_str());
        return 0;
    }
    field_put_double(row + PBD_QTY_TOTAL, field_double(row + PBD_QTY_TOTAL) + current.quantity);
    field_put_double(row + PBD_VALUE_TOTAL, field_double(row + PBD_VALUE_TOTAL) + current.amount);
    // The totals grow for each kind of line, the actual fields only for kind '0'. Booking quantity
    // 2 and amount 50 on a kind '0' line adds 2 and 50 to both pairs.
    if (row[PBD_KIND] == '0') {
        field_put_double(row + PBD_ACTUAL_QTY, field_double(row + PBD_ACTUAL_QTY) + current.quantity);
        field_put_double(row + PBD_ACTUAL_VALUE, field_double(row + PBD_ACTUAL_VALUE) + current.amount);
    }
    if (!pb_rewrite(PB_DETAIL_FILE, row)) {
        pb_actuals_log("pbom_link_write_error", id.c_str());
        return 0;
    }
    // Comes after the row is rewritten; when it fails, the 0 makes pb_actuals_post leave its edit
    // scope without a commit.
    if (using_da0556() != 0 && !project_unit_add(current.project, text(row + PBD_UNIT_CODE, 10).c_str(), current.amount)) {
        pb_actuals_log("pbom_unit_error", text(row + PBD_UNIT_CODE, 10).c_str());
        return 0;
    }
    return -1;
}

// A 0 is not logged, because it is no failure: pb_actuals_post then looks for a line through
// pb_actuals_place.
int pb_actuals_target_ok(const char* link) {
    if (!given(link)) return 0;
    const std::string id = text(link, PB_LINK_ID);
    char detail[PB_DETAIL_LENGTH + 1] = {};
    char row[PB_LINK_LENGTH + 1] = {};
    if (!pbldet_read(id.c_str(), current.version, detail)) return 0;
    if (!same(detail + PBD_PROJECT, current.project, PROJECT_KEY) ||
        !same(detail + PBD_RESOURCE, current.resource, RESOURCE_KEY))
        return 0;
    if (!pblink_read(id.c_str(), current.version, row) || detail[PBD_KIND] == '5') return 0;
    const object_guard target{load(id.c_str())};
    return target.object && on_top_level(target.object) ? -1 : 0;
}

int pb_actuals_new_detail(const char* expense, pblink_object* walk, pblink_object* start, const char* version_row) {
    char resource[PRER_LENGTH + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", current.resource);
    FileRead(PR_CODE_FILE, 1, 'D', 1, key, 0, resource, 0);

    if (expense_chars < 0) expense_chars = syskey_int("PREXPSTR", "");
    // Held between 0 and 20, as the target field has 21 bytes with its NUL: a key of 25 takes 20
    // characters of the code.
    const int code_chars = expense_chars < 0 ? 0 : expense_chars > 20 ? 20 : expense_chars;
    char detail[PB_DETAIL_LENGTH + 1] = {};
    detail[PBD_KIND] = '0';
    field_set(detail + PBD_ITEM, EXPENSE_CODE + 1, field_text(expense, EXPENSE_CODE));
    field_set(detail + PBD_DESCRIPTION, 41, field_text(resource + PRER_DESCRIPTION, 40));
    std::snprintf(detail + PBD_PROJECT, PROJECT_KEY + 1, "%-20.20s", current.project);
    field_set(detail + PBD_RESOURCE, RESOURCE_KEY + 1, current.resource);
    field_set(detail + PBD_CODE_SHORT, 11, field_text(resource + PRER_CODE2, 10));
    field_set(detail + PBD_CODE_LONG, 21, field_text(resource + PRER_CODE, static_cast<size_t>(code_chars)));
    field_set(detail + PBD_PURPOSE, 61, fmsg("purpose_string"));

    bool inserted;
    if (walk) {
        // A level with elements takes the line at its last one; an empty level has none to insert
        // at and gets it by appending.
        inserted = pblink_last(walk) ? pbom_link_op_a(walk, detail, nullptr, current.version) != 0
                                     : pbom_link_append(walk, detail, nullptr, current.version) != 0;
    } else if (start) {
        // There is a start link but no level to walk, so the line is placed from the start link
        // itself.
        inserted = pbom_link_op_d(start, detail, nullptr, current.version) != 0;
    } else {
        // Neither a level nor a start link exists: the new line becomes the list, and the version
        // row has to be pointed at it.
        pblink_object* tree = pbom_link_create(detail, nullptr, current.version);
        inserted = tree != nullptr;
        xfree(tree);
        if (inserted && !pbom_version_repoint(version_row, detail))
            pb_actuals_log("pbom_set_list_id_err", text(detail, PB_LINK_ID).c_str());
    }
    if (!inserted) {
        pb_actuals_log("pbom_insert_error", "");
        return 0;
    }
    // The link id must have been put at the front of detail by the insertion, since the row is
    // found by it. The line starts without amounts and is booked like an existing one.
    return pb_actuals_add(detail);
}

int pb_actuals_place(const char* start_link, const char* top_link, const char* version_row) {
    char name[16];
    // The ledger code is filled with blanks to 4 characters, so "GL" asks for PBPOSTGL and two
    // blanks.
    std::snprintf(name, sizeof name, "PBPOST%-4.4s", current.ledger);
    char expense[EXPENSE_CODE + 1] = {};
    std::snprintf(expense, sizeof expense, "%.22s", syskey_value(name));
    // The expense code is what a line is searched for and created with, so nothing can be placed
    // without it.
    if (text(expense, EXPENSE_CODE).empty()) {
        pb_actuals_log("syskey_missing", name);
        return 0;
    }

    object_guard search{nullptr}, start{nullptr};
    char detail[PB_DETAIL_LENGTH + 1] = {};
    // The tests depend on their order: pbldet_read fills detail before its fields are compared,
    // and the object is loaded last, once the others hold. If one fails, the search falls back to
    // the top link.
    if (given(start_link) && pbldet_read(text(start_link, PB_LINK_ID).c_str(), current.version, detail) &&
        same(detail + PBD_PROJECT, current.project, PROJECT_KEY) && detail[PBD_KIND] != '0' &&
        !pb_detail_has_actuals(detail) && (start.object = load(start_link)) != nullptr) {
        search.object = pblink_parent(start.object);
    } else if (given(top_link)) {
        search.object = pblink_load(text(top_link, PB_LINK_ID).c_str(), current.version);
        if (!search.object || !search.object->valid) {
            pb_actuals_log("pbom_id_open_error", text(top_link, PB_LINK_ID).c_str());
            return 0;
        }
    }

    if (search.object) {
        // Copied out because the walk moves the object on, and it is freed before the level is
        // loaded again.
        const std::string level = text(search.object->link_row, PB_LINK_ID);
        int seen = 0;
        for (int at = pblink_first(search.object); at && seen < SEARCH_LIMIT; at = pblink_next(search.object), ++seen) {
            if (pblink_status(search.object) != 'D') continue;
            const char* d = pblink_detail(search.object);
            // pb_actuals_new_detail writes this same kind, item and resource, so a second posting
            // of the same expense and resource lands on the line the first one made. d belongs to
            // the search object, which the guard frees only after pb_actuals_add has returned.
            if (d && d[PBD_KIND] == '0' && same(d + PBD_ITEM, expense, EXPENSE_CODE) &&
                same(d + PBD_RESOURCE, current.resource, RESOURCE_KEY) && on_top_level(search.object))
                return pb_actuals_add(d);
        }
        // The search ran off the end of the level: the new line goes
        // after its last element, found again from where the search began.
        xfree(search.object);
        search.object = pblink_load(level.c_str(), current.version);
    }
    return pb_actuals_new_detail(expense, search.object, start.object, version_row);
}

int pb_actuals_post(const char* project, const char* resource, const char* ledger_code, const char* target_link,
                    const char* start_link, double amount, double quantity) {
    // Clears last_link as well, so a posting that fails early does not report the link of the one
    // before.
    current = posting{};
    std::snprintf(current.project, sizeof current.project, "%-20.20s", project ? project : "");
    std::snprintf(current.resource, sizeof current.resource, "%.20s", resource ? resource : "");
    std::snprintf(current.ledger, sizeof current.ledger, "%.4s", ledger_code ? ledger_code : "");
    current.amount = amount;
    current.quantity = quantity;
    char version_row[PB_VERSION_LENGTH + 1] = {};
    // The version is settled first because each later read and insertion uses it; without one, the
    // posting ends before the edit scope opens.
    if (!pbvers_latest(current.version, current.project, version_row)) return 0;

    const app_context_scope context("pb", "pb_actuals_posting", 0);
    // Opened before the first write, so that the new line, its amounts and the unit posting stand
    // or fall with the one commit.
    pb_edit_scope scope;
    const int booked = pb_actuals_target_ok(target_link)
                           ? pb_actuals_add(target_link)
                           : pb_actuals_place(start_link, version_row + PBV_TOP_LINK, version_row);
    if (!booked) return 0;
    // A booking counts only once the commit has succeeded.
    return scope.commit() ? -1 : 0;
}

const char* pb_actuals_last_link() { return current.last_link; }

// Setting expense_chars back to -1 makes the next new line read the key again; the last link is
// dropped too.
void pb_actuals_forget() {
    current = posting{};
    expense_chars = -1;
}

namespace {

// PREXPSTR is the company's key: one opened anew reads its own.
[[maybe_unused]] const bool forgotten_on_open = (db_on_company_open("project bom actuals", pb_actuals_forget), true);

}  // namespace
