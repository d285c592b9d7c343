/*
 * Each function here does nothing with its arguments: the ones that give a result return 0, and
 * the walk never calls the function it is handed.
 */
#include "common/projects/project_bom/project_bom_pending.h"
int pbom_ancestors_collect(pblink_object*, int) { return 0; }
void pbom_ancestors_drop() {}
void pbom_rollup_add(const char*) {}
void pbom_value_changed(const char*) {}
void pbom_reassignment_note(const char*, const char*, const char*, const char*) {}
int project_unit_add(const char*, const char*, double) { return 0; }
void pbom_rollup(const char*, const char*) {}
void pbom_rollup_remove(const char*) {}
int pbom_walk_down(pblink_object*, int, int, int (*)(char*, void*), void*) { return 0; }
