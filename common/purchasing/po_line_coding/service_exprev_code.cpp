/*
 * Reads one service row from poserv.m together with its extension columns and returns the
 * right-trimmed sv_exp_rev_code in a static buffer. The buffer is emptied first, so an early
 * return gives blank text.
 */
#include <cstdio>
#include <string>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "extensions/purchasing.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/common_browses.h"

namespace {
constexpr int POSERV_FILE = 22;  // poserv.m
}

const char* po_service_exprev_code(const char* service) {
    static char code[22];
    code[0] = '\0';
    if (!using_da0588()) return code;
    // A handle of its own: the caller's slots and positions stay as they were.
    const std::string path = std::string(FilePrefix(POSERV_FILE)) + "poserv.m";
    const dbi_handle table(dbi_open(path.c_str(), 0, 0, 0));
    if (table.get() < 0) return code;
    char key[32];
    std::snprintf(key, sizeof key, "%s", service ? service : "");
    poserv_row row{};
    poserv_x x{};
    // The read can change errcode, so the value from before it is put back afterwards: a service
    // that is not on file leaves no new status for the caller.
    const int saved = errcode;
    FXMarkColumns(POSERV_FILE, -1);
    if (readx(POSERV_FILE, table.get(), 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x) && errcode == 0)
        std::snprintf(code, sizeof code, "%s", std::string(rtrim(field_text(x.sv_exp_rev_code))).c_str());
    errcode = saved;
    return code;
}
