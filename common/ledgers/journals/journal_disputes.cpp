#include "common/ledgers/journals/journal_disputes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "records/tables/journal_io.h"
#include "tables/ledger_controls.h"

namespace {

constexpr int TEXT_FILE = 599;  // cegtext.m
constexpr int TEXT_KEY = 46;

bool texts_in_use() { return using_project("DA0583", 0) > 0; }

bool disputed(const cegtext_row& row) { return !rtrim(field_text(row.dispute_date)).empty(); }

}  // namespace

void nljrn_text_key(char* key, const char* journal, const char* page_part, int line) {
    std::snprintf(key, TEXT_KEY + 1, "%-6.6s%-10.10s%-10.10s%4d%-16.16s", "NL001 ", journal ? journal : "",
                  page_part ? page_part : "", line, "");
}

int nljrn_has_dispute(const char* journal) {
    if (!texts_in_use()) return 0;
    const std::string j(field_text(journal ? journal : "", 10));
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "NL001 %-10.10s", j.c_str());
    const int saved = errcode;
    cegtext_row row{};
    int answer = 0;
    // From the journal's first text row on while the rows are its own.
    bool more = FileRead(TEXT_FILE, 1, 'D', 1, key, 0, &row, 0) && errcode >= 0;
    if (!more) {
        std::snprintf(key, sizeof key, "NL001 %-10.10s", j.c_str());
        FileFindKey(TEXT_FILE, 1, 'D', 1, key);
        more = FileRead(TEXT_FILE, 1, 'N', 1, key, 0, &row, 0) && errcode >= 0;
    }
    while (more && std::strncmp(row.text_key, "NL001 ", 6) == 0 && std::strncmp(row.text_key + 6, j.c_str(), 10) == 0) {
        if (disputed(row)) {
            answer = -1;
            break;
        }
        more = FileRead(TEXT_FILE, 1, 'N', 1, key, 0, &row, 0) && errcode >= 0;
    }
    errcode = saved;
    return answer;
}

int nljrn_line_disputed(const char* record_key, int slot) {
    if (!texts_in_use()) return 0;
    char part[11] = {};
    std::memcpy(part, record_key + 10, 4);
    for (char& c : part)
        if (c == '\0') c = ' ';
    const int continuation = record_key[10] == '/' ? std::atoi(std::string(record_key + 11, 3).c_str()) : 0;
    const int line = slot + continuation * (nljrn_native_layout() ? 30 : 10);
    char key[RECORD_KEY_MAX] = {};
    nljrn_text_key(key, std::string(record_key, 10).c_str(), part, line);
    const int saved = errcode;
    cegtext_row row{};
    const bool found = FileRead(TEXT_FILE, 1, 'D', 1, key, 0, &row, 0) && errcode >= 0;
    errcode = saved;
    return found && disputed(row) ? -1 : 0;
}
