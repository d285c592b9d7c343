// Values of a project's bill of materials: the rules of a detail's values,
// the roll-up of a change to every ancestor of a link, the walks up and
// down the tree and over a project, the running total of a bill, the hooks
// through which a host program hears of value changes and project
// reassignments, the project units (prun.m) and the remembered default
// code.
//
// Every ancestor's values include those of the links below it. The six
// summed values of a detail are its cost, second, sales, fourth, fifth and
// sixth values; the others are derived from them (pbom_detail_derive).
//
// Results follow the system's truth values: -1 for success, 0 for failure,
// with pb_error (records/lists/project_bom_tree.h) saying why where the
// tree was read. The walks keep a visited set and a depth limit: a tree
// whose links come back on themselves ends the walk as "not found".
#pragma once

#include <cstddef>

#include "records/lists/project_bom_tree.h"

constexpr int PB_ERR_NO_PARENT_PROJECT = 15;  // pb_error: the project chain ended without a parent
constexpr int PB_ANCESTOR_RECORD = 14;         // mark, detail key (12), NUL
constexpr int PB_ANCESTOR_KEY = 13;            // mark and detail key

// The decimals of values (system key STVALDEC), read once for the run.
int pbom_value_decimals();
// The value rounded to pbom_value_decimals.
double pbom_round_value(double value);
// Nine or three blanks and a NUL into field (10 or 4 bytes).
void pbom_blank9(char* field);
void pbom_blank3(char* field);

// Rounds the cost, second, sales and fourth values of the detail and
// derives the margin, the unit second and unit sales values (0 without a
// quantity) and the margin percent (0 without a sales value).
void pbom_detail_derive(char* detail);

// The ancestor list: the details above the object's link (kind '7' passed
// over), each marked 'X' (its values are adjusted by a change below) or,
// for the first one when mark_first is set, 'S' (the direct parent, whose
// values become those of its first child). One list at a time; collecting
// drops the one before. -1 when collected; 0 (and no list) when the walk
// up failed.
int pbom_ancestors_collect(pblink_object* object, int mark_first);
void pbom_ancestors_drop();
// True while a list is collected.
bool pbom_ancestors_active();

// Rolls a change of a detail up to the listed ancestors: new_detail's six
// values added (for the 'S' entry copied in), old_detail's taken off;
// either may be null. Each ancestor is derived and rewritten; with DA0556
// installed the value hook hears of each whose cost value changed. The
// running total gains the new detail's cost and loses the old one's
// (without a list that is all). -1 when every ancestor was rewritten; 0 at
// the first that could not be (the caller's transaction decides).
int pbom_rollup(const char* new_detail, const char* old_detail);
int pbom_rollup_add(const char* new_detail);
int pbom_rollup_remove(const char* old_detail);

// The function of a walk: called with a detail row; 0 goes on, any other
// result ends the walk with it.
using pbom_walk_fn = int (*)(char* detail, void* argument);

// Calls fn with the detail of each link above the object, nearest first,
// for depth levels (-1 unlimited; 0 does nothing). 0 when the top was
// reached (or the next parent exists only at another version), fn's
// result when it ended the walk, -1 when a parent or its detail could not
// be read (pb_error 1 for an invalid object).
int pbom_walk_up(pblink_object* object, int depth, pbom_walk_fn fn, void* argument);
// Calls fn with the detail of each link below the object's link (status
// 'D', else pb_error 5; invalid: 1), level by level from the first link of
// each level, descending into a link's level below before going on,
// except below references to another project's bill (kind '5') unless
// into_references. Attached components are passed over. depth as above.
// 0 when the walk ended, fn's result, or -1 on a read failure.
int pbom_walk_down(pblink_object* object, int into_references, int depth, pbom_walk_fn fn, void* argument);
// Walks the bill of the project's latest version with the two inherited
// fields (from the project, else its parent projects): fn gets each detail
// of a kind other than '5', '6', '7' without a level below, its blank
// inherited fields filled in. fn's result, 0 at the end, or -1 with
// pb_error (2 a missing project, 15 the chain of projects ended without
// the fields).
int pbom_project_walk(const char* project, pbom_walk_fn fn, void* argument = nullptr);

// The running total := the sum of the cost values of the top level of the
// tree whose top link the pbvers.m row names. The total.
double pbom_top_total(const char* version_row);
// The running total.
double pbom_total();

// Hooks. The value hook hears the project key of a detail whose cost value
// changed (only with DA0556 installed); the reassignment hook hears a
// project hung under or taken out of another's bill (project, the detail's
// project key, a key, the message key). Unregistered: skipped.
using pbom_value_hook = void (*)(const char* project_key);
using pbom_reassign_hook = void (*)(const char* project, const char* detail_project, const char* key,
                                    const char* message_key);
void pbom_set_hooks(pbom_value_hook value, pbom_reassign_hook reassign);
// Calls the registered hook, if any.
void pbom_value_changed(const char* project_key);
void pbom_reassigned(const char* project, const char* detail_project, const char* key, const char* message_key);
// Four further services of a host program; unregistered they answer 0.
using pbom_ext_hook = int (*)(void* argument);
void pbom_set_ext_hooks(pbom_ext_hook hook1, pbom_ext_hook hook2, pbom_ext_hook hook3, pbom_ext_hook hook4);
// -1 when the further hooks were registered, else 0.
int pbom_ext_hooks_set();
int pbom_ext_hook1(void* argument);
int pbom_ext_hook2(void* argument);
int pbom_ext_hook3(void* argument);
int pbom_ext_hook4(void* argument);

// Adds value to the project unit (project key 20, unit code 10) in
// prun.m, making the row when it is missing. While another user holds the
// row a clerk paces the tries with the pop-up "record_locked"; a run
// without one tries a second apart and after about a minute gives up with
// the key in the run log. -1 when written; 0 when given up or a read or
// write failed (run log).
int project_unit_add(const char* project, const char* unit, double value);

// A code that is not blank becomes the default for the run; a blank code
// (size bytes of room) receives the default (blank until one was given).
void pbom_code_default(char* code, size_t size);

// Forgets what the run kept (decimals, hooks, total, default code, the
// ancestor list), as at the start of a run.
void pbom_values_forget();
