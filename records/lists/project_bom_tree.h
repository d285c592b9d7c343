// Reading and walking a project's bill-of-materials tree.
//
// The tree is a set of links (pblink.m); the links of one level form a
// doubly chained list, a link may have a parent link and a sub-link (the
// first link of the level below), its business content is a detail row
// (pbldet.m), and components may be attached before ('B') or after ('A')
// it (pbattcom.m), each side a chain by component number. Every row is
// versioned: a row written at version v stays valid for later versions
// until a version ends it (its stamp). A row is valid for version v when
// its stamp is blank or not below v (text comparison); read without a
// version (null) only rows whose stamp is blank are valid.
//
// A link object (pblink_object) is a position in the tree: the link row,
// its detail and, on an attached component, the component row. Loads
// allocate it; the caller frees it with xfree. Moves change it in place.
// Walking a level visits for each link its 'B' components, the link
// itself (status 'D'), then its 'A' components; backwards the reverse.
//
// Nothing here shows a message: a routine that fails sets pb_error and
// returns 0 or null; the others return -1 (or an object). Reads are plain
// reads without lock, by file number in slot 2. Walks over chains keep a
// visited set and a depth limit, so that a damaged chain that comes back
// on itself ends as "the row does not exist" (2).
#pragma once

// The record layouts come first: the routine pblink_row below hides the
// name of the layout of pblink.m, which is then "struct pblink_row".
#include "tables/project_bom.h"

#include "records/lists/project_bom_links.h"

constexpr int PB_LINK_FILE = 1128;        // pblink.m
constexpr int PB_COMPONENT_FILE = 1130;   // pbattcom.m
constexpr int PB_UNATTACHED_FILE = 1131;  // pbunatt.m
constexpr int PR_UNIT_FILE = 1146;        // prun.m

constexpr int PB_LINK_LENGTH = 59;
constexpr int PB_COMPONENT_LENGTH = 328;
constexpr int PB_UNATTACHED_LENGTH = 259;
constexpr int PB_VERSION_LENGTH = 120;
constexpr int PR_UNIT_LENGTH = 40;

constexpr int PB_LINK_ID = 9;   // width of a link id
constexpr int PB_VERSION = 3;   // width of a version
constexpr int PB_COMPONENT_MAX = 9999;

// Byte places of the rows (the columns of data/tables/project_bom.tbl).
// pblink.m: id 0 (9), version 9 (3), NUL; stamp 13 (3), NUL; status 17;
// next 19, previous 29, parent 39, sub-link 49 (9 each and a NUL).
constexpr int PBL_STAMP = 13, PBL_STATUS = 17, PBL_NEXT = 19, PBL_PREV = 29, PBL_PARENT = 39, PBL_SUB = 49;
// pbldet.m: key 0 (12); stamp 13; status 17; project 19 (20); kind 40;
// item 42 (22); description 65 (40); the two inherited fields 106 and 115
// (8 each); codes 124 (10) and 135 (20); purpose 156 (60); first and last
// component numbers of the 'B' side 220, 224 and of the 'A' side 228, 232
// (int32); values (doubles) from 240; unit code 502 (10).
constexpr int PBD_STAMP = 13, PBD_STATUS = 17, PBD_PROJECT = 19, PBD_KIND = 40, PBD_ITEM = 42,
              PBD_DESCRIPTION = 65, PBD_INHERIT_A = 106, PBD_INHERIT_B = 115, PBD_CODE_SHORT = 124,
              PBD_CODE_LONG = 135, PBD_PURPOSE = 156, PBD_BEFORE_FIRST = 220, PBD_BEFORE_LAST = 224,
              PBD_AFTER_FIRST = 228, PBD_AFTER_LAST = 232;
constexpr int PBD_QUANTITY = 240, PBD_UNIT_SECOND = 248, PBD_COST = 256, PBD_SECOND = 264, PBD_UNIT_SALES = 272,
              PBD_SALES = 280, PBD_MARGIN = 288, PBD_MARGIN_PCT = 296, PBD_VALUE4 = 304, PBD_VALUE5 = 312,
              PBD_VALUE6 = 462, PBD_POSTED_A = 470, PBD_POSTED_B = 478, PBD_ACTUAL_QTY = 486,
              PBD_ACTUAL_VALUE = 494, PBD_UNIT_CODE = 502, PBD_VALUE_TOTAL = 582, PBD_QTY_TOTAL = 590;
// pbattcom.m: key 0 (17: id 9, side 1, number "%04d", version 3), NUL;
// stamp 18; status 22; code 24 (6); description 31 (40); body 72 (246);
// flag 318; next and previous number of the side's chain 320, 324 (int32).
constexpr int PBC_SIDE = 9, PBC_NUMBER = 10, PBC_VERSION = 14, PBC_STAMP = 18, PBC_STATUS = 22, PBC_CODE = 24,
              PBC_DESCRIPTION = 31, PBC_BODY = 72, PBC_FLAG = 318, PBC_NEXT = 320, PBC_PREV = 324;
// pbvers.m: project 0 (20), version 20 (3), description 23, top link 64 (9).
constexpr int PBV_VERSION = 20, PBV_TOP_LINK = 64;

// pb_error codes.
enum pb_error_code {
    PB_ERR_OBJECT = 1,         // no object, or the object is not valid
    PB_ERR_MISSING = 2,        // the row does not exist (or the chain ends)
    PB_ERR_NOT_VALID = 3,      // the row exists but is not valid for the version
    PB_ERR_OTHER_VERSION = 4,  // the key exists only at another version
    PB_ERR_NOT_ATTACHED = 5,   // not on an attached component / detail not of kind '7'
    PB_ERR_NO_MEMORY = 6,      // no memory for a link object
    PB_ERR_NO_VERSION = 13,    // the project has no version
};

// The error of the last routine of the tree that failed (process-wide,
// stays until changed; the maintenance of the tree sets its own codes in
// it too).
extern int pb_error;

struct pblink_object {
    char version[PB_VERSION + 1];   // the version the object reads at
    int versioned;                  // 0: reads current rows only (no version)
    int valid;                      // -1 when a valid link row is loaded
    int detail_loaded;              // -1 when the detail below was loaded with the link
    char status[2];                 // 'D' on the link, 'A' or 'B' on a component of that side
    char link_row[PB_LINK_LENGTH];
    char detail_row[PB_DETAIL_LENGTH];
    char component_row[PB_COMPONENT_LENGTH];  // while the status is 'A' or 'B'
};

// The version the object reads at, or null for current rows only.
const char* pblink_version(const pblink_object* object);

// ---------------------------------------------------------------- reading rows
// Each: -1 when a row valid for the version (null: none) was read into
// row, else 0 with pb_error 2, 3 or 4 (row then holds what was read, if
// anything).
int pblink_read(const char* id, const char* version, char* row);
int pbldet_read(const char* id, const char* version, char* row);
int pbattcom_read(const char* id, char kind, int number, const char* version, char* row);
// -1 when the stamp is set and lies below the version.
int pb_ended_before(const char* stamp, const char* version);
// pbvers_latest (project_bom_links.h): the highest version of a project;
// without one "001", pb_error 13 and 0.

// ---------------------------------------------------------------- loading
// A new object for the link; null with pb_error 6 or 2. A row that exists
// but is not valid for the version gives an object with valid 0.
pblink_object* pblink_load(const char* id, const char* version);
// A new object with link and detail and, with number not 0, the component
// (kind, number) as its position; status the kind or 'D'. Null when any of
// them is not valid.
pblink_object* pblink_load_full(const char* id, int number, char kind, const char* version);
// The parent link: read at the object's version, or current rows when the
// object's detail is of kind '5' (another project's bill). Null with
// pb_error 1 or 2.
pblink_object* pblink_parent(const pblink_object* object);
// The sub-link, loaded full with current rows; null with pb_error 2 when
// there is none.
pblink_object* pblink_sub(const pblink_object* object);
// The top link of the project at the version (its pbvers.m row must exist,
// else pb_error 2); with a null version at the project's highest version,
// read as current rows.
pblink_object* pblink_load_project(const char* project, const char* version);

// ---------------------------------------------------------------- moving
// Each: -1 when the object now stands on an element, else 0 with pb_error.
int pblink_first(pblink_object* object);
int pblink_last(pblink_object* object);
int pblink_next(pblink_object* object);
int pblink_prev(pblink_object* object);
// Puts the object on link id, or on the nearest valid link from it in the
// direction 'N' (next links) or 'P' (previous links); then, unless the
// skip flag is set, 'N' enters the link's 'B' side at its first component
// and 'P' its 'A' side at its last (staying on the link when there is no
// valid one).
int pblink_position(pblink_object* object, const char* id, char direction);
// Puts the object on the first valid component of the chain (id, kind)
// from number, following next numbers ('N') or previous numbers (any
// other direction). Number 0: pb_error 2.
int pbattcom_walk(pblink_object* object, const char* id, char kind, int number, char direction);
// For an object on a link with a parent: the result of moving a load of
// the parent to its first element (with the skip flag cleared for the
// call); 0 otherwise.
int pblink_parent_first(pblink_object* object);

// ---------------------------------------------------------------- looking
char pblink_status(const pblink_object* object);
char* pblink_row(pblink_object* object);
// The detail row, read at the object's version when it was not loaded
// with the link; null with pb_error when it cannot be had.
char* pblink_detail(pblink_object* object);
// The component row while on a component; else null, pb_error 5.
char* pblink_attach_row(pblink_object* object);
// The link id (9 and a NUL into id); kind and number of the component when
// on one, else 0 and 0. -1, or 0 with pb_error 1 on an invalid object.
int pblink_where(const pblink_object* object, char* id, int* number, char* kind);
// The pbunatt.m row (PB_UNATTACHED_LENGTH bytes into row) of a detail of
// kind '7': -1; else 0 with pb_error 5 (other kind) or 2 (no row).
int pblink_unattached(pblink_object* object, char* row);
// 1 when the link has no sub-link, else 0.
int pblink_no_sub(const pblink_object* object);

// The skip flag (process-wide): while set (-1), walks visit only the links
// and read no details on the way.
void pblink_skip_attach_on();
void pblink_skip_attach_off();
int pblink_skip_attach_get();
void pblink_skip_attach_set(int value);

// Frees a block of this interface (a link object) unless it is null.
void xfree(void* block);

// Forgets the process-wide state (pb_error, the skip flag), as at the
// start of a run.
void pblink_forget();
