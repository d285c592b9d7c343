#include "common/ledgers/posting/nl_text_rows.h"

#include <array>
#include <cstdio>
#include <string>

#include "platform/base/globals.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"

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
    for (;;) {
        char probe[256];
        std::snprintf(probe, sizeof probe, "%s", k);
        if (FileRead(kTextFile, kTextSlot, 'D', 1, probe, 1, row.data(), 0)) break;
        if (errcode != LOCKED) return 0;
        const int status = errcode;
        fpopmsg("cegtext_locked", ref);
        errcode = status;
    }
    char link[kLinkWidth + 1];
    std::snprintf(link, sizeof link, "NL001 %-10.10s%-10.10s", ref.c_str(), number ? number : "");
    std::snprintf(row.data() + kLinkAt, kLinkWidth + 1, "%s", link);
    const bool linked = FileRewrite(kTextFile, kTextSlot, row.data()) != 0;
    const int status = errcode;
    FileUnlock(kTextFile, kTextSlot);
    errcode = status;
    return linked ? -1 : 0;
}
