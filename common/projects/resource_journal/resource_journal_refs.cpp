#include "common/projects/resource_journal/resource_journal_refs.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/projects/journal_projects/journal_projects.h"
#include "platform/base/globals.h"
#include "records/access/record_access.h"
#include "table_modules/resource.h"
#include "tables/resource_ledger.h"

namespace {

constexpr int RLJX_FILE = 847;
constexpr int SLOT = 1;
// Journal number, separator, page and the first digit of the line: the
// rows of one page's lines 0 to 999.
constexpr size_t PAGE_PREFIX = 15;

}  // namespace

int rljx_remove_reference(const char* page_key, const char* journal, int line_number) {
    const int page = page_key && std::strlen(page_key) >= 14 ? std::atoi(std::string(page_key + 11, 3).c_str()) : 0;
    char key[RECORD_KEY_MAX + 1] = {};
    ref_with_seq_format(journal, page, line_number, key);
    rljx_row row{};
    if (line_number != 0) {
        char k[RECORD_KEY_MAX + 1];
        std::memcpy(k, key, sizeof k);
        if (!rljx_read(&row, 1, SLOT, 'D', 1, k)) return 0;
        const int status = rljx_erase(SLOT);
        FileUnlock(RLJX_FILE, SLOT);
        return status;
    }
    // The page's line 0 is the key itself: it goes first, then the rows
    // after it while they are lines of the page.
    char k[RECORD_KEY_MAX + 1];
    std::memcpy(k, key, sizeof k);
    bool found = rljx_read(&row, 1, SLOT, 'D', 1, k) != 0;
    if (!found) found = rljx_read(&row, 1, SLOT, 'N', 1, k) != 0;
    while (found && std::memcmp(row.line_ref, key, PAGE_PREFIX) == 0) {
        if (rljx_erase(SLOT) < 0) break;
        found = rljx_read(&row, 1, SLOT, 'N', 1, k) != 0;
    }
    FileUnlock(RLJX_FILE, SLOT);
    return 0;
}
