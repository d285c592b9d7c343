// The project and expense code look-ups of a requisition line. Under the
// project extension that ties purchases to orders and projects, a line
// may be coded only to order or project types, and a service whose
// revenue value is to be prevented offers expense codes only.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/projects/project_codes/project_code_levels.h"
#include "platform/base/strings.h"
#include "purchasing/requisition_line_entry/requisition_line_entry.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/project_codes.h"
#include "records/services/using.h"

bool poreq_project_choose(char* project) {
    // The browse's filter is two 21-byte texts; the second holds the type
    // letters a project must carry one of.
    char filter[42] = {};
    if (using_project("DA0588", 0)) std::snprintf(filter + 21, 21, "%s", "OoPp");
    return project_code_browse(project, filter);
}

bool poreq_service_check(char* expense) {
    const std::string lengths(trim(std::string(syskey_get("PREXPSTR", "01"))));
    project_code_lengths(1, lengths.c_str(), nullptr, nullptr);
    const std::string prevent(trim(std::string(syskey_get("POSERERVAL", "00"))));
    project_type_letter(1, using_project("DA0588", 0) && prevent == "PREVENT" ? 'E' : 'B');
    project_level_setting(1, 2);
    return project_exprev_browse(expense) == -1;
}
