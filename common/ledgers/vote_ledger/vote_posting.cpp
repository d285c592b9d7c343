#include "common/ledgers/vote_ledger/vote_posting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/ledgers/nominal_posting/nominal_posting.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/base/globals.h"

namespace {

constexpr size_t kPathMax = 81;

std::string with_slash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

}  // namespace

int vl_vote_company(char* company) {
    if (company) company[0] = '\0';
    const std::string dir = buildpath("VLFILESDD", "");
    if (dir.empty()) return -1;
    dbi_handle keys(vl_sysdir_open(2));
    const int handle = keys.get();
    if (handle < 0) return -1;
    char own[32] = "";
    t_rdsys(handle, "NLFILESDD", own, 0, 1);
    // The engine takes the ledger's tables from the directory its system
    // table names; a vote ledger whose keys name another directory would
    // post into that one.
    if (!own[0] || with_slash(db_resolve_path(own)) != with_slash(db_resolve_path(dir))) return -1;
    char code[32] = "";
    t_rdsys(-1, "VLCOMPANY", code, 0, 1);
    if (company) std::snprintf(company, 9, "%s", code);
    // The caller closes the vote ledger's system table.
    return keys.release();
}

void vl_posting_register() { nl_set_vote_company(vl_vote_company); }

int vl_posting_routine(const char* file, const char* journal, const char* mode) {
    const char* vote = std::getenv("VOTE");
    const bool vote_mode = mode && std::strcmp(mode, "V") == 0;
    std::string path = file ? file : "";
    // A longer name is no posting file of this ledger: it is reported as
    // one that cannot be opened.
    if (path.size() > kPathMax) path = "";
    if (vote_mode && !vote) {
        // Without VOTE the company's own ledger takes the postings.
        nl_post_vote_warning("vote_mode_unset");
        return nl_post_vote_run(path.c_str(), journal, "N", "nl");
    }
    const char* module = vote_mode && vote && vote[0] == 'Y' ? "vl" : "nl";
    return nl_post_vote_run(path.c_str(), journal, vote_mode ? "V" : "N", module);
}
