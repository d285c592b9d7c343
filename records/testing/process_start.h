// What a process keeps for its whole life, forgotten in a test as if a
// program started now: the switches' kept answers, the installed projects
// read, the projects' extension columns of each file, the narrative-code
// caches and the INTPHASE answer. A program never forgets these: it keeps
// them by design until it ends. A test that would otherwise need a process
// of its own only to start without them calls this instead (in_process
// does, and so does the start of every test). What a unit keeps of the
// company open is forgotten by the opening itself (db_on_company_open),
// not here.
#pragma once

#include "platform/db/company.h"
#include "records/catalogue/catalogue.h"
#include "records/services/narrative_codes.h"
#include "records/services/record_services.h"
#include "records/services/using.h"

inline void forget_process_kept() {
    projects_forget();
    using_forget_kept();
    FileExtensionsForget();
    narr_cache_reset();
    intphase_forget_kept();
}
