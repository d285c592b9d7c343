/*
 * Links a text row to its nominal transaction in one locked read, patch and rewrite: the
 * 26-character link is laid over the row in memory and the row goes back before the lock is
 * released.
 */
#include "common/ledgers/posting/nl_text_rows.h"

#include <array>
#include <cstdio>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/base/messages.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"

namespace {
constexpr int kTextFile = 599;
constexpr int kTextSlot = 2;
constexpr int kTextRow = 575;
constexpr int kLinkAt = 47;
constexpr int kLinkWidth = 26;
}  // namespace

int cegtext_nl001_set(const char* key, const char* reference, const char* number) {
    std::array<char, kTextRow> row{};
    char k[256] = {};
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    const std::string ref = reference ? reference : "";
    // The clerk is told before each new try; a run without one gives up
    // after about a minute.
    const int got = wait_for_row_lock(
        [&] {
            char probe[256];
            std::snprintf(probe, sizeof probe, "%s", k);
            if (FileRead(kTextFile, kTextSlot, 'D', 1, probe, 1, row.data(), 0)) return 0;
            return errcode < 0 ? errcode : static_cast<int>(DBI_ERROR);
        },
        row_lock_told("cegtext_locked", ref));
    if (got < 0) return 0;
    char link[kLinkWidth + 1];
    // The prefix of 6 characters and two fields of 10 fill the 26 exactly; longer parts are cut
    // and shorter ones padded with blanks.
    std::snprintf(link, sizeof link, "NL001 %-10.10s%-10.10s", ref.c_str(), number ? number : "");
    std::snprintf(row.data() + kLinkAt, kLinkWidth + 1, "%s", link);
    const bool linked = FileRewrite(kTextFile, kTextSlot, row.data()) != 0;
    // Taken before the unlock, which may set errcode itself, so that the caller sees the status of
    // the rewrite.
    const int status = errcode;
    FileUnlock(kTextFile, kTextSlot);
    errcode = status;
    return linked ? -1 : 0;
}
