/*
 * Small lookups and text builders. The two record readers pad their key to its full width, look
 * for an exact match and keep the table open only for the call; a table that won't open is
 * answered like a missing record. The rest work out free stock or build screen text, and write
 * nothing to the tables.
 */
#include "common/stock/stock_reservations/reservation_screen_support.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_tables.h"
#include "common/stock/stock_reservations/reservations.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/input.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/dir_table.h"
#include "tables/projects.h"

std::string resv_pad(const char* text, int width) {
    char out[RESV_KEY_BUFFER];
    // Width is both minimum and maximum: at width 4, "P1" gains two blanks and "ABCDE" becomes
    // "ABCD". Null gives all blanks. A width of RESV_KEY_BUFFER or more would be cut to 127
    // characters.
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text ? text : "");
    return out;
}

bool resv_read_stock(const std::string& stock_key, stock_row& row) {
    dir_table stock("STFILESDD", "stock.m", 0, 0);
    if (!stock.ok()) return false;
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", resv_pad(stock_key.c_str(), RESV_STOCK_KEY).c_str());
    return dbi_read(stock.handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

std::string resv_project_description(const std::string& project, bool* found) {
    if (found) *found = false;
    if (rtrim(project).empty()) return "";
    dir_table projects("PRFILESDD", "prpj.m", 0, 0);
    if (!projects.ok()) return "";
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", resv_pad(project.c_str(), RESV_PROJECT).c_str());
    prpj_row row{};
    if (dbi_read(projects.handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return "";
    if (found) *found = true;
    return std::string(rtrim(field_text(row.description)));
}

double resv_item_free(const stock_row& stock) {
    const std::string key(stock_row_key(stock));
    // With 10 in stock, 2 allocated and 3 reserved this gives 5. Nothing here holds the result at
    // zero.
    return stock.units - st_alloc_item_total(key.c_str(), nullptr) - st_resv_item_total(key.c_str(), nullptr);
}

std::string resv_qty_text(double qty, int decimals) {
    char out[32];
    std::snprintf(out, sizeof out, "%-10.*f", decimals, qty);
    return out;
}

void resv_keys(std::initializer_list<const char*> labels) {
    std::string line;
    for (const char* label : labels) {
        if (!label || !*label) continue;
        // The gap goes in only once the line has text, so a skipped label leaves no stray blanks.
        if (!line.empty()) line += "  ";
        line += fmsg(label);
    }
    fkeys(line);
}
