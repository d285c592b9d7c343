// Maintaining a project's bill-of-materials tree: new links, links
// inserted beside a link or hung under it, links appended at the end of a
// level, another project's bill hung under a link, components attached
// before or after a link, details and components amended, elements
// deleted, and a project version repointed to a new top link.
//
// Rows of an earlier version are never overwritten: an amendment stamps
// the stored row with the version before the new one and writes a copy.
// The neighbour fields of a link (next, previous, sub-link, parent) are
// the same in every version row of it and are always changed over all of
// them.
//
// Every operation returns -1 (or an object) on success and 0 (or null)
// on failure with pb_error (records/lists/project_bom_tree.h) set to one
// of the codes below or of the reading interface. Each runs as one unit
// of work (project_bom_edit_scope.h): on failure it leaves nothing of
// itself in the tables, and inside a caller's transaction it leaves that
// transaction usable. Rows are read with their lock before they are
// rewritten; where a wait is said below, a row another user holds is
// waited for (one second between tries, given up after about a minute
// with a run-log line), otherwise a held row fails at once.
//
// detail: a detail row (PB_DETAIL_LENGTH bytes) built by the caller; the
// operation that writes it puts the new link id, version, stamp and
// status into its key. unattached: the pbunatt.m row of a kind '7' detail
// (PB_UNATTACHED_LENGTH bytes; its key is set here), or null. version: the
// three-character version the new rows are written at.
#pragma once

struct pblink_object;

// The codes the maintenance adds to those of the reading interface.
enum pbom_edit_error {
    PB_ERR_NUMBER = 7,       // PBLASTLINK gave no number
    PB_ERR_WRITE = 8,        // a row was not written or not found again
    PB_ERR_POSITION = 9,     // the operation is not allowed at this position
    PB_ERR_COMPONENTS = 11,  // a side of a link already has 9999 components
    PB_ERR_LOCKED = 12,      // a row is held by another user
};

// What a component attached to a link carries (the caller's content).
struct pbom_attachment {
    char code[7];          // 6 characters
    char description[41];  // 40 characters
    char body[246];
    char flag;
};

// A new link row (PB_LINK_LENGTH bytes into row): the next number of the
// sequence PBLASTLINK (9 characters), the version, a blank stamp, status
// 'C' and blank neighbours; written and found again. A number that is
// already taken (a sequence key set back) is passed over for the next
// one, at most one full cycle of the series. 0 with 7 or 8.
int pbom_link_row_new(const char* version, char* row);

// Sets the given fields (null: left as they are) of every version row of
// the link. 0 with 2 when the link has no row, 12 when one is held.
int pblink_relink(const char* link, const char* next, const char* previous, const char* sub_link);
// Sets the parent field of the link top and of every link of its level to
// parent, over all their versions. 0 with 2 when top is missing.
int pbom_chain_set_parent(const char* top, const char* parent);

// A new link with the detail (or none; then no unattached row either).
// For a detail of kind '5' the referenced project's bill (the detail's
// item) is hung under the new link first. The fully loaded object of the
// new link, or null.
pblink_object* pbom_link_create(char* detail, const char* unattached, const char* version);
// Hangs the top level of the latest version of the project named by the
// kind '5' detail's item under the link of link_row (PB_LINK_LENGTH bytes,
// its sub-link set here too). A project without version or top link
// hangs nothing. With the reassignment notifications on, the reassignment
// hook hears "proj_reassign_add".
int pbom_subproject_attach(char* link_row, const char* detail);
// Writes the detail (and for kind '7' its unattached row) under the key,
// stamp and status of link_row, found again; the value hook hears of a
// cost value when project DA0556 is installed. 0 with 8.
int pbom_detail_new(char* detail, const char* unattached, const char* link_row);

// Whether a new link may go beside the object's position: after it (side
// 'A': not on a 'B' component, nor when the next element is an 'A'
// component) or before it ('B': not on an 'A' component, nor when the
// previous element is a 'B' component). -1 or 0 with 9.
int pbom_link_op_allowed(pblink_object* object, char side);
// Inserts a new link after ('A') or before ('B') the object's link, or
// after it without the position test ('R'); the object moves to the new
// link (status 'D', or 'E' without a detail) and the detail's values are
// rolled up to its ancestors.
int pbom_link_insert(pblink_object* object, char* detail, const char* unattached, const char* version, char side);
int pbom_link_op_a(pblink_object* object, char* detail, const char* unattached, const char* version);
int pbom_link_op_b(pblink_object* object, char* detail, const char* unattached, const char* version);
// Hangs a new link under the object's link (the object on a link, else
// 9): it becomes the link's sub-link, whatever that held before. Waits for
// the new row's lock (12). The direct parent's values become the new
// detail's as the first child, every further ancestor gains them. The
// object stays where it was.
int pbom_link_op_d(pblink_object* object, char* detail, const char* unattached, const char* version);
// Appends a new link at the end of the object's level: the object moves
// to the last link of it and the new link goes after that one. The two
// names are one operation (the explosion calls it validating the level,
// the actuals booking appending to it).
int pbom_link_append(pblink_object* object, char* detail, const char* unattached, const char* version);
int pbom_links_validate(pblink_object* object, char* detail, const char* unattached, const char* version);

// Makes link the top link of the version of version_row (PB_VERSION_LENGTH
// bytes: project 20, version 3). When the project has a parent project,
// the parent's current kind '5' detail that refers to the project becomes
// the parent of the new top link, which becomes its sub-link (2 when
// there is no such detail). 0 with 2 or 12 for the version row.
int pbom_version_repoint(const char* version_row, const char* link);

// The next component number of the link's side into number: the highest
// stored one plus one, from 1. 0 with 11 above 9999.
int pbom_attach_new(const char* link, char side, int* number);
// Attaches a component with data on side ('A' or 'B') of a link, before
// ('B') or after ('A', the direction) the object's element: see the
// definition for how an element of the other side is treated. Waits for
// the detail's lock (12). The object moves to the new component.
int pbom_attach_insert(pblink_object* object, const pbom_attachment* data, char side, const char* version,
                       char direction);
// After the object's element on the 'A' side; before it on the 'B' side.
int pbom_attach_a(pblink_object* object, const pbom_attachment* data, const char* version);
int pbom_attach_b(pblink_object* object, const pbom_attachment* data, const char* version);

// Amends the object's detail with detail: when the quantity, the unit
// second value, the cost value or the project differ and version is later
// than the stored row's, the stored row is stamped (version - 1, status
// 'A') and the amendment written as a new version row; otherwise the
// stored row is rewritten. The change is rolled up.
int pbom_detail_amend(pblink_object* object, char* detail, const char* unattached, const char* version);
// Amends the object's component (status 'A' or 'B', else 5) with data, as
// a new version row when version is later than the stored one.
int pbom_attach_amend(pblink_object* object, const pbom_attachment* data, const char* version);
// Deletes the object's element at version: a link with its sub-tree
// (unless its detail refers to another project), its components, and its
// values out of the ancestors; a component alone.
int pbom_element_delete(pblink_object* object, const char* version);

// The reassignment notifications (off at the start of a run).
void pbom_reassign_msgs_on();
void pbom_reassign_msgs_off();
// -1 while they are on.
int pbom_reassign_msgs();
