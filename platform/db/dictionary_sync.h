// Bringing the current company's dictionary tables up to date.
#pragma once
#include "platform/db/table_defs.h"

// Rewrites, in one transaction, the dictionary rows of every definition
// (rows of tables that are not defined stay). Faults of the definitions
// are written to the run log. 0 or a negative status.
int dictionary_sync(const table_defs& defs);
