// Stand-in declarations until the values unit is merged.
#pragma once
// The declarations below only take pointers to it, so the struct need not be complete here.
struct pblink_object;
int pbom_ancestors_collect(pblink_object* object, int mark_first);
void pbom_ancestors_drop();
void pbom_rollup_add(const char* detail);
void pbom_value_changed(const char* project);
void pbom_reassignment_note(const char* project, const char* key1, const char* key2, const char* message);
int project_unit_add(const char* project, const char* unit, double value);
// The new detail comes first; both parameters have the same type, so a call with them swapped
// still compiles.
void pbom_rollup(const char* new_detail, const char* old_detail);
void pbom_rollup_remove(const char* detail);
int pbom_walk_down(pblink_object* object, int into_references, int depth, int (*function)(char*, void*), void* argument);
