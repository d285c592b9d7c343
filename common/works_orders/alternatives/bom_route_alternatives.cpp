/*
 * Settles which route to use for a finished product (its own, a dated alternative that supersedes
 * it, or a chosen one) and finds the dated alternative of a bill. One template walk does the date
 * search for both kinds, with a small view function for each row type. route_alt_lookup ties the
 * route side together: it searches by date, may ask the user, then passes the result to
 * route_alt_auto or to the screen. The searches put errcode back, so one that finds nothing leaves
 * no error behind.
 */
#include "common/works_orders/alternatives/bom_route_alternatives.h"

#include "common/works_orders/alternatives/alternative_screens.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/works_bills.h"
#include "tables/works_routes.h"

namespace {

constexpr int FILE_BMALTX = 431;
constexpr int FILE_BMALTH = 432;
constexpr int FILE_WSROUTH = 435;
constexpr int FILE_WSALTRX = 440;
constexpr int FILE_WSALTRH = 441;
constexpr int KEY_LENGTH = 22;
// This serves as the missing start day and also as the open end, because no real day is expected
// to lie above it.
constexpr long UNDATED = 999999;

// The day number of a 6-digit day field; blank gives open_value.
long day_field(const char* field, long open_value) {
    const std::string text(trim(field_text(field, 6)));
    return text.empty() ? open_value : std::atol(text.c_str());
}

// What a cross-reference row of either kind offers the date walk.
struct xref_view {
    // The pointers lead into the row just read, so a view is good only until the next read
    // overwrites that row.
    const char* head;  // the assembly or route (22)
    const char* alternative;
    const char* start;
    const char* end;
    char active;
};

// Walks the active cross-references of owner in start order (key 2 of
// the table) and answers true at the first that covers day and whose
// alternative header (header_file) exists, leaving both rows read.
template <class Xref, class Header>
bool dated_lookup(int xref_file, int header_file, const char* owner, long day, Xref& xref, Header& header,
                  xref_view (*view)(const Xref&)) {
    const int xh = FileOpen(xref_file, 1);
    const int hh = FileOpen(header_file, 1);
    if (xh < 0 || hh < 0) return false;
    char key[64];
    // Six blanks sort before any digits, so the walk begins at the owner's earliest start day.
    std::snprintf(key, sizeof key, "%-22.22s      ", owner);
    int status = ARead(xh, DBI_EQUAL, key, 2, 0, &xref, sizeof xref);
    if (status < 0) status = ARead(xh, DBI_NEXT, key, 2, 0, &xref, sizeof xref);
    for (; status >= 0; status = ARead(xh, DBI_NEXT, key, 2, 0, &xref, sizeof xref)) {
        const xref_view v = view(xref);
        if (std::memcmp(v.head, owner, KEY_LENGTH) != 0) break;
        if (v.active == 'n' || v.active == 'N') continue;
        const long start = day_field(v.start, UNDATED);
        const long end = day_field(v.end, UNDATED);
        // Day 0 accepts any active row, dated or not. Otherwise a start of 45000 with a blank end
        // covers day 45010 but not 44999, and a row with a blank start covers nothing.
        const bool covers = day == 0 || (start != UNDATED && day >= start && day <= end);
        if (!covers) continue;
        char hkey[KEY_LENGTH + 1];
        std::snprintf(hkey, sizeof hkey, "%.22s", v.alternative);
        // A row whose alternative has no header is passed over and the walk goes on to the next
        // one.
        if (ARead(hh, DBI_EQUAL, hkey, 1, 0, &header, sizeof header) >= 0) return true;
    }
    return false;
}

xref_view bom_view(const bmaltx_row& r) {
    return {r.assembly, r.alternative, r.start_day, r.end_day, r.active[0]};
}
xref_view route_view(const wsaltrx_row& r) {
    return {r.route_key, r.alternative, r.start_day, r.end_day, r.active[0]};
}

bool header_exists(int file, const char* key) {
    const int h = FileOpen(file, 1);
    if (h < 0) return false;
    char k[KEY_LENGTH + 1];
    std::snprintf(k, sizeof k, "%-22.22s", key);
    return ARead(h, DBI_EQUAL, k, 1, 0, nullptr, 0) >= 0;
}

bool blank(const char* text) { return !text || trim(field_text(text, KEY_LENGTH)).empty(); }

}  // namespace

bool bom_alt_lookup(const char* assembly, bmassh_row* header_out, bmaltx_row* xref_out, long day) {
    bmaltx_row xref{};
    bmassh_row header{};
    const int kept = errcode;
    const bool found = dated_lookup(FILE_BMALTX, FILE_BMALTH, assembly, day, xref, header, bom_view);
    errcode = kept;
    // The walk may leave rows in the local buffers even when it fails, so the caller's are filled
    // only on success.
    if (found && header_out) *header_out = header;
    if (found && xref_out) *xref_out = xref;
    return found;
}

bool route_alt_find(const char* route, wsrouth_row* header_out, wsaltrx_row* xref_out, long day) {
    wsaltrx_row xref{};
    wsrouth_row header{};
    const int kept = errcode;
    const bool found = dated_lookup(FILE_WSALTRX, FILE_WSALTRH, route, day, xref, header, route_view);
    errcode = kept;
    if (found && header_out) *header_out = header;
    if (found && xref_out) *xref_out = xref;
    return found;
}

int route_alt_code(int choice) {
    if (choice == ALT_SUPERSEDING) return -3;
    if (choice == ALT_CHOSEN) return -2;
    return 0;
}

// A key that starts with two blanks is looked up only among the alternatives. is_route_out is 0
// both for an alternative and for no header at all, so the return value must be tested first.
bool route_header_find(const char* key, int* is_route_out) {
    if (is_route_out) *is_route_out = 0;
    const int kept = errcode;
    bool found = false;
    if (std::memcmp(key, "  ", 2) != 0 && header_exists(FILE_WSROUTH, key)) {
        if (is_route_out) *is_route_out = 1;
        found = true;
    } else {
        found = header_exists(FILE_WSALTRH, key);
    }
    errcode = kept;
    return found;
}

// The superseding key wins and is taken without a check that its header exists. The given key
// counts only if a header is found, and it yields ALT_MASTER from the route table or ALT_CHOSEN
// from the alternatives. Failing both, the product's own key is used.
int route_alt_auto(char* key_out, const char* superseding, const char* given, const char* finished_product) {
    if (!blank(superseding)) {
        std::snprintf(key_out, KEY_LENGTH + 1, "%-22.22s", superseding);
        return ALT_SUPERSEDING;
    }
    int is_route = 0;
    if (!blank(given) && route_header_find(given, &is_route)) {
        std::snprintf(key_out, KEY_LENGTH + 1, "%-22.22s", given);
        return is_route ? ALT_MASTER : ALT_CHOSEN;
    }
    std::snprintf(key_out, KEY_LENGTH + 1, "%-22.22s", finished_product);
    return ALT_OWN;
}

int route_alt_lookup(const char* product, char* key_out, int mode, long day, int dated, char* superseding_out,
                     const char* given) {
    app_context_scope app("wr", "route_alternatives", 10);
    std::snprintf(superseding_out, KEY_LENGTH + 1, "%-22s", "");
    if (dated != 0) {
        wsrouth_row header{};
        wsaltrx_row xref{};
        if (route_alt_find(product, &header, &xref, day)) {
            std::snprintf(superseding_out, KEY_LENGTH + 1, "%.22s", xref.alternative);
            // Only dated 1 asks the user. Any other nonzero value keeps the superseding key
            // without asking and passes it on below.
            if (dated == 1) {
                const std::string name(rtrim(field_text(xref.alternative + 2, 20)));
                const std::string variant(rtrim(field_text(xref.alternative, 2)));
                const int key = poplist_keys({fmsg("route_superseded", rtrim(field_text(product, KEY_LENGTH)), name,
                                                   variant),
                                              fmsg("list_19")},
                                             {1, 9});
                if (key == 9) {
                    std::snprintf(key_out, KEY_LENGTH + 1, "%s", superseding_out);
                    return ALT_SUPERSEDING;
                }
                // Blanking the key again makes the steps below act as if no dated alternative had
                // been found.
                std::snprintf(superseding_out, KEY_LENGTH + 1, "%-22s", "");
            }
        }
    }
    if (mode == 9) return route_alt_auto(key_out, superseding_out, given, product);
    int master = 0;
    // The screen gets a buffer so that it checks the cross-reference of a typed alternative. The
    // row and the master flag are dropped afterwards, and the caller sees only the key and the
    // choice.
    wsaltrx_row xref{};
    return route_alt_choose(product, key_out, &master, &xref, superseding_out, given);
}
