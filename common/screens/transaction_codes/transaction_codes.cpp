/*
 * Looks up a transaction code, or lets the clerk pick one, in the table of the caller's directory.
 * Both entry points hold the table open through a guard for the length of one call, and must test
 * its handle before reading, since a failed open only shows the pop-up. The same status test
 * serves both, so a closed code is neither passed by the check nor offered by the browse.
 */
#include "common/screens/transaction_codes/transaction_codes.h"

#include <cstdio>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/transaction_codes.h"

namespace {

// The directory's table, open while the guard lives; -1 after the pop-up
// "tranco_file" when it cannot be opened.
class tranco_table {
public:
    explicit tranco_table(const char* directory) {
        std::string path = directory ? directory : "";
        // The slash is added only where it is missing: "op" and "op/" both give "op/bsexhib.m",
        // and an empty directory gives the bare file name.
        if (!path.empty() && path.back() != '/') path += '/';
        path += "bsexhib.m";
        if (AOpen(path.c_str(), nullptr, 0, handle_.out(), 0, 0) < 0) handle_.reset();
        if (!handle_.ok()) {
            const errcode_kept kept;
            fpopmsg("tranco_file");
        }
    }
    ~tranco_table() {
        const errcode_kept kept;
        handle_.reset();
    }
    tranco_table(const tranco_table&) = delete;
    tranco_table& operator=(const tranco_table&) = delete;
    int handle() const { return handle_.get(); }

private:
    dbi_handle handle_;
};

bool closed(const bsexhib_row& row) { return row.status[0] == 'C'; }

int open_row(const char* row) { return !closed(*reinterpret_cast<const bsexhib_row*>(row)); }

}  // namespace

int tranco_check(const char* directory, const char* code) {
    if (!code || trim(code).empty()) return 0;
    const tranco_table table(directory);
    if (table.handle() < 0) return 0;
    char key[16];
    // The key is blank-padded or cut to exactly ten characters, so "SHUT" is looked up with six
    // blanks after it.
    std::snprintf(key, sizeof key, "%-10.10s", code);
    bsexhib_row row{};
    if (ARead(table.handle(), 1, key, 1, 0, &row, static_cast<int>(sizeof row)) < 0) return 0;
    return closed(row) ? 0 : -1;
}

int tranco_browse(const char* directory, char* code, const char* title) {
    const tranco_table table(directory);
    if (table.handle() < 0) {
        fnkey = 1;
        return 0;
    }
    bsexhib_row row{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", code ? code : "");
    // A key other than F9 or F1 opens the browse again, with title, columns and row filter set
    // anew.
    for (;;) {
        BrTitle(title ? title : "");
        BrFormat(1, fmsg("code"), BR_TEXT, 10, 0, row.code);
        BrFormat(2, fmsg("description"), BR_TEXT, 40, 0, row.description);
        BrFormat(3, fmsg("type"), BR_TEXT, 3, 0, row.type);
        BrFormat(4, fmsg("last_open_date"), BR_TEXT, 8, 0, row.last_open_date);
        BrSelrec(open_row);
        const int key_pressed = browse(4, table.handle(), key, 10, 1, &row, static_cast<int>(sizeof row));
        if (key_pressed == 9) {
            field_set(code, 11, rtrim(field_text(row.code)));
            return -1;
        }
        if (key_pressed == 1) return 0;
    }
}
