/*
 * Reads a purchasing user with his location columns and returns the first character of his
 * location use as a one-character text.
 */
#include "common/purchasing/purchase_enquiry/user_location_use.h"

#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "extensions/purchasing_stock.h"
#include "records/access/extension_engine.h"

namespace {
constexpr int POUSER_FILE = 26;
constexpr int POUSERX1_FILE = 452;  // the purchase user's location columns
}  // namespace

int pouser_location_use(const char* user, char* out) {
    char row[POUSER_ROW];
    pouser_x ext{};
    out[0] = ' ';
    out[1] = '\0';
    FXMarkColumns(POUSER_FILE, POUSERX1_FILE);
    if (!pouser_read_ext(user, row, &ext)) return 0;
    // An empty column keeps the blank set above, and the user still counts as read.
    if (ext.location_use[0] != '\0') out[0] = ext.location_use[0];
    return 1;
}
