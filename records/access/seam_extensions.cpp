// Seam of the extension engine: until the engine replaces this file, no
// file has installed extension tables and no context is made.
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"

int FXTableCount(int) { return 0; }

bool FileRowKeyMode(int) { return false; }

fx_definition* fx_context_make(int) { return nullptr; }

void fx_context_free(fx_definition*) {}

bool FileHasRolledColumns(int) { return false; }

bool FileRowKeyNoCopy(int) { return false; }
