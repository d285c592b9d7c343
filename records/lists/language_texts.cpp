// Language texts: cheque languages and the '?' marks of texts.
#include "records/lists/language_texts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/screen/browse.h"
#include "platform/screen/keys.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"

// Fills '?' marks in texts and serves the cheque language table through a browse, a keyed read and
// descriptions. The descriptions come from message texts, not from the row's own description
// field. The browse hands back a row only after reading it a second time by its code.
char* lang_fill_marks(char* text, const char* chars) {
    if (!text || !chars) return text;
    const char* from = chars;
    for (char* p = text; *p; ++p) {
        if (*p != '?') continue;
        while (*from == ' ') ++from;
        // Marks left over when chars runs out stay as they are: "a?b?c?" with "x y" becomes
        // "axbyc?".
        if (!*from) break;
        *p = *from++;
    }
    return text;
}

const char* cheque_lang_desc(const char* code) {
    static char text[41];
    text[0] = '\0';
    if (!code) return text;
    // The bounded length lets code be a 3-byte field without a NUL.
    std::string c(code, strnlen(code, 3));
    while (!c.empty() && c.back() == ' ') c.pop_back();
    if (c.empty()) return text;
    const std::string key = "cheque_lang_desc_" + c;
    const std::string desc = msg_exists(key) ? fmsg(key) : std::string();
    std::snprintf(text, sizeof text, "%.40s", desc.c_str());
    return text;
}

namespace {

int desc_column(char* out, size_t size, const char* row) {
    // The row pointer serves as the code because code is the first field of cheqlan_row.
    std::snprintf(out, size, "%s", cheque_lang_desc(row));
    return 0;
}

}  // namespace

bool cheque_lang_browse(char* code, cheqlan_row* record) {
    const int handle = FileOpen(CHEQLAN_FILE, 1);
    if (handle < 0) return false;
    cheqlan_row row{};
    char key[8] = {};
    std::snprintf(key, sizeof key, "%.3s", code ? code : "");
    brformat(1, fmsg("c_cheque_lang"), BR_TEXT, 3, offsetof(cheqlan_row, code));
    brformat(2, fmsg("c_description"), BR_TEXT, 40, offsetof(cheqlan_row, description));
    brfmtfld(2, desc_column);
    const int ending = browse(2, handle, key, 3, 1, &row, sizeof row);
    // Any other ending leaves the caller's code and record untouched.
    if (ending != KEY_F9) return false;
    // The row may have gone while the clerk looked at the list.
    char again[8] = {};
    // The key needs its own buffer, since row is also the read's destination when record is null.
    std::snprintf(again, sizeof again, "%.3s", row.code);
    if (!FileRead(CHEQLAN_FILE, 1, 'D', 1, again, 0, record ? record : &row, 0)) {
        fnkey = 1;
        gotkey = 1;
        return false;
    }
    if (code) std::snprintf(code, 4, "%.3s", row.code);
    return true;
}

int cheqlan_read(const char* key, cheqlan_row* record, int missing_reaction, int blank_reaction) {
    char work[RECORD_KEY_MAX + 1] = {};
    // A null key is read as an empty one, and a key longer than RECORD_KEY_MAX is cut.
    std::snprintf(work, sizeof work, "%s", key ? key : "");
    cheqlan_row scratch{};
    return FileReadKey(CHEQLAN_FILE, 1, work, record ? record : &scratch, nullptr, missing_reaction, blank_reaction);
}
