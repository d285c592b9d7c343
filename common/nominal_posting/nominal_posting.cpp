/*
 * The short posting call passes an empty mode to the full one, which empties the journal text that
 * nl_post_last_journal returns and answers -1.
 */
#include "common/nominal_posting/nominal_posting.h"

namespace {
nl_vote_sysdir_fn vote_company = nullptr;
char last_journal[11] = "";
}  // namespace

int nl_post_file(const char* path, const char* journal) { return nl_post_routine(path, journal, ""); }

int nl_post_routine(const char* path, const char* journal, const char* mode) {
    (void)path;
    (void)journal;
    (void)mode;
    last_journal[0] = '\0';
    return -1;  // not built yet
}

const char* nl_post_last_journal() { return last_journal; }

void nl_set_vote_company(nl_vote_sysdir_fn fn) { vote_company = fn; }
