/*
 * Finds, counts, copies and deletes bill and route alternatives, and builds a work table of where
 * components are used. Most lookups go through one prefix scan, rows_with, which copies the
 * matching rows into memory before the caller acts on them. bom_alt_delete and route_alt_copy each
 * run in one transaction and commit as their last step, so an early return commits nothing. The
 * state kept here between calls is the path of the where-used table, which mode 1 sets, mode 2
 * reuses and mode 0 clears.
 */
#include "common/works_orders/alternatives/alternative_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/works_orders/route_load/subcontract_details.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/bundle_structures.h"
#include "tables/stock.h"
#include "tables/works_bills.h"
#include "tables/works_lines.h"
#include "tables/works_routes.h"

namespace {

constexpr int FILE_BMASSD = 52;
constexpr int FILE_BMALTX = 431;
constexpr int FILE_BMALTH = 432;
constexpr int FILE_BMALTD = 433;
constexpr int FILE_WSROUTD = 436;
constexpr int FILE_WSROUTE = 437;
constexpr int FILE_WSROUTM = 438;
constexpr int FILE_WSROUTT = 439;
constexpr int FILE_WSALTRX = 440;
constexpr int FILE_WSALTRH = 441;
// The four tables from here on are read with the same row types as FILE_WSROUTD to FILE_WSROUTT,
// which lets route_alt_copy take its source from either set.
constexpr int FILE_WSALTRD = 442;
constexpr int FILE_WSALTRE = 443;
constexpr int FILE_WSALTRM = 444;
constexpr int FILE_WSALTRT = 445;
// Byte 0 is the kind, 1 to 32 the line key ('M') or the assembly and 10 characters of line key
// ('A'), 34 to 55 the component, 57 its type and, for 'A' only, 58 to 79 the alternative. Bytes 33
// and 56 take the terminators that snprintf writes.
constexpr int WHERE_USED_ROW = 84;

// A blank day and 999999 give the same number, so both count as undated.
long day_of(const char* six) {
    const std::string t(trim(field_text(six, 6)));
    return t.empty() ? 999999 : std::atol(t.c_str());
}

// Every row of a table, in the order of key keyno, whose key (at offset in
// the row) starts with head (length characters).
template <class Row>
std::vector<Row> rows_with(int handle, int keyno, const char* head, int length, size_t offset = 0) {
    // Handing back copies lets a caller erase or write on the same handle while it loops, with no
    // scan position to lose. A negative handle gives an empty list.
    std::vector<Row> out;
    if (handle < 0) return out;
    char key[64];
    std::snprintf(key, sizeof key, "%.*s", length, head);
    // An equal read that finds a row reads it (the scan goes on after it).
    Row r{};
    int status = ARead(handle, DBI_EQUAL, key, keyno, 0, &r, sizeof r);
    // When no key equals head, as with a head shorter than the full key, the next read moves on to
    // the first row above it, which is the first match if there is one.
    if (status < 0) status = ARead(handle, DBI_NEXT, key, keyno, 0, &r, sizeof r);
    for (; status >= 0 &&
           std::memcmp(reinterpret_cast<const char*>(&r) + offset, head, static_cast<size_t>(length)) == 0;
         status = ARead(handle, DBI_NEXT, key, keyno, 0, &r, sizeof r))
        out.push_back(r);
    return out;
}

// Key 2 holds the owner followed by the start day, so a 28-character head ending in 999999 selects
// the undated rows alone. With three such rows n = 3 takes rows[2], while n = 0 or n = 4 gives
// false. The outputs are written only once the header has been read, so they stay untouched on
// false.
template <class Xref, class Header>
bool nth_undated(int xref_file, int header_file, const char* owner, int n, Xref* xref_out, Header* header_out) {
    char head[32];
    std::snprintf(head, sizeof head, "%-22.22s999999", owner);
    const auto rows = rows_with<Xref>(FileOpen(xref_file, 1), 2, head, 28, 46);
    if (n < 1 || n > static_cast<int>(rows.size())) return false;
    const Xref& x = rows[static_cast<size_t>(n - 1)];
    Header h{};
    const int hh = FileOpen(header_file, 1);
    char key[24];
    std::snprintf(key, sizeof key, "%.22s", reinterpret_cast<const char*>(&x) + 22);
    if (hh < 0 || ARead(hh, DBI_EQUAL, key, 1, 0, &h, sizeof h) < 0) return false;
    if (xref_out) *xref_out = x;
    if (header_out) *header_out = h;
    return true;
}

// With start days blank, 999999 and 045000 the count is 2 for undated and 1 for dated. The end day
// and the active flag play no part.
int count_route_xrefs(const char* route, bool dated) {
    char head[24];
    std::snprintf(head, sizeof head, "%-22.22s", route);
    int n = 0;
    for (const wsaltrx_row& x : rows_with<wsaltrx_row>(FileOpen(FILE_WSALTRX, 1), 2, head, 22, 46))
        if ((day_of(x.start_day) != 999999) == dated) ++n;
    return n;
}

// Replaces the rows of new_key in to with copies of from's rows of old_key
// (key head of 22 characters replaced). 0, or the failing status.
template <class Row>
int replace_rows(int to, int from, const char* new_key, const char* old_key) {
    // The rows of new_key go first, so none of them linger beside the copies. If to and from are
    // the same table the two keys must differ, or the erase would take the source rows too.
    char head[24];
    std::snprintf(head, sizeof head, "%-22.22s", new_key);
    char key[64];
    std::snprintf(key, sizeof key, "%s", head);
    // The result is ignored because this read only sets the position for the loop. AErase takes no
    // key and works on the row read last, so each erase must directly follow its read.
    ARead(to, DBI_EQUAL, key, 1, 0, nullptr, 0);
    Row r{};
    while (ARead(to, DBI_NEXT, key, 1, 1, &r, sizeof r) >= 0 && std::memcmp(&r, head, 22) == 0)
        if (AErase(to) < 0) return errcode;
    std::snprintf(head, sizeof head, "%-22.22s", old_key);
    for (Row copy : rows_with<Row>(from, 1, head, 22)) {
        // Only the key head changes and the rest of the row comes across as it is. The 22 bytes
        // are copied raw, so new_key must already be blank-padded to that length.
        std::memcpy(&copy, new_key, 22);
        if (AWrite(to, &copy, sizeof copy, 0) < 0) return errcode;
    }
    return 0;
}

}  // namespace

bool bom_alt_nth(const char* assembly, int n, bmaltx_row* xref_out, bmassh_row* header_out) {
    const errcode_kept kept;
    return nth_undated(FILE_BMALTX, FILE_BMALTH, assembly, n, xref_out, header_out);
}

bool route_alt_nth(const char* route, int n, wsaltrx_row* xref_out, wsrouth_row* header_out) {
    const errcode_kept kept;
    return nth_undated(FILE_WSALTRX, FILE_WSALTRH, route, n, xref_out, header_out);
}

int route_alt_count_undated(const char* route) { return count_route_xrefs(route, false); }
int route_alt_count_dated(const char* route) { return count_route_xrefs(route, true); }

// Dated and inactive cross-references count as well, since the scan looks at nothing but the route
// field.
int bom_alt_route_users(const char* route) {
    char head[24];
    std::snprintf(head, sizeof head, "%-22.22s", route);
    return static_cast<int>(rows_with<bmaltx_row>(FileOpen(FILE_BMALTX, 1), 4, head, 22, 296).size());
}

// Success is -1 here, so a caller must not read every negative result as a failure. 0 means the
// header could not be read and nothing was touched.
int bom_alt_delete(int header_handle, int detail_handle, int circuit_handle, const char* key) {
    char k[24];
    std::snprintf(k, sizeof k, "%-22.22s", key);
    bmassh_row h{};
    if (ARead(header_handle, DBI_EQUAL, k, 1, 1, &h, sizeof h) < 0) return 0;
    dbi_transaction txn;
    if (AErase(header_handle) < 0) return errcode;
    const bool refs = syskey_yes("BMCCTREFS", "00") != 0;
    char lk[64];
    std::snprintf(lk, sizeof lk, "%s", k);
    ARead(detail_handle, DBI_EQUAL, lk, 1, 0, nullptr, 0);
    bmassd_row l{};
    while (ARead(detail_handle, DBI_NEXT, lk, 1, 1, &l, sizeof l) >= 0 && std::memcmp(&l, k, 22) == 0) {
        if (AErase(detail_handle) < 0) return errcode;
        if (refs && circuit_handle >= 0) {
            char head[40];
            // The circuit rows hang on the bill key plus a six-digit reference: circuit_ref 42
            // gives 000042, which makes the head 28 characters.
            std::snprintf(head, sizeof head, "%-22.22s%06d", k, static_cast<int>(l.circuit_ref));
            for (const bmassc_row& c : rows_with<bmassc_row>(circuit_handle, 1, head, 28)) {
                char ck[40];
                std::snprintf(ck, sizeof ck, "%.31s", c.line_key);
                // rows_with read these rows without a lock, so each is read again by its own key,
                // locked, to become the row that AErase removes.
                if (ARead(circuit_handle, DBI_EQUAL, ck, 1, 1, nullptr, 0) < 0 || AErase(circuit_handle) < 0)
                    return errcode;
            }
        }
    }
    return txn.commit() < 0 ? errcode : -1;
}

int route_alt_copy(const char* new_key, const char* old_key, wsrouth_row& header, const wsrouth_row& /*source*/,
                   int* header_written, int header_handle, int operation_handle, int text_handle,
                   int material_handle, int tool_handle, int from_routes) {
    dbi_transaction txn;
    std::memcpy(header.assembly, new_key, 22);
    int status;
    // A repeated copy into the same alternative rewrites the header already there, where a second
    // write would meet its key.
    if (header_written && *header_written) {
        char k[24];
        std::snprintf(k, sizeof k, "%-22.22s", new_key);
        status = ARead(header_handle, DBI_EQUAL, k, 1, 1, nullptr, 0);
        if (status >= 0) status = ARewrite(header_handle, &header, sizeof header, 0);
    } else {
        status = AWrite(header_handle, &header, sizeof header, 0);
        if (status >= 0 && header_written) *header_written = 1;
    }
    if (status < 0) return status;
    const int ops = FileOpen(from_routes ? FILE_WSROUTD : FILE_WSALTRD, 3);
    const int texts = FileOpen(from_routes ? FILE_WSROUTE : FILE_WSALTRE, 3);
    const int materials = FileOpen(from_routes ? FILE_WSROUTM : FILE_WSALTRM, 3);
    const int tools = FileOpen(from_routes ? FILE_WSROUTT : FILE_WSALTRT, 3);
    if ((status = replace_rows<wsroutd_row>(operation_handle, ops, new_key, old_key)) != 0) return status;
    if ((status = replace_rows<wsroute_row>(text_handle, texts, new_key, old_key)) != 0) return status;
    if ((status = replace_rows<wsroutm_row>(material_handle, materials, new_key, old_key)) != 0) return status;
    if ((status = replace_rows<wsroutt_row>(tool_handle, tools, new_key, old_key)) != 0) return status;
    if (using_project("DA0553", 0)) {
        // What new_key had is deleted before the copy, so only the details of old_key remain under
        // it.
        sc_details_delete(new_key, 22);
        sc_xrefs_delete(new_key, 22, 0);
        sc_details_copy_route(old_key, new_key);
    }
    return txn.commit();
}

int bom_where_used_table(int* handle, int mode) {
    static char path[512] = "";
    if (mode == 0) {
        // The caller's handle stays open across calls until mode 0.
        if (*handle >= 0) dbi_close(*handle, 0);
        *handle = -1;
        if (path[0]) dbi_drop(path, 0, 0);
        path[0] = '\0';
        return 0;
    }
    if (mode == 1) {
        char name[64];
        std::snprintf(name, sizeof name, "mr%05ld.t", uniqueno() % 100000);
        std::snprintf(path, sizeof path, "%s%s", std::string(rtrim(syskey_get("WORKDD", "00"))).c_str(), name);
        // DUPLICATE is accepted, so a table already there under this name is used again.
        const int made = dbi_create(path, 0, WHERE_USED_ROW, 0, 0, {{0, 56}});
        if (made < 0 && made != DUPLICATE) return made;
    }
    if (!path[0]) return MISSING;
    if (*handle < 0) *handle = dbi_open(path, 1, 0, 1);
    if (*handle < 0 || mode != 1) return *handle;
    // One row per bill line: "M", the line's key head, its component and type.
    char row[WHERE_USED_ROW];
    char key[64];
    const int lines = FileOpen(FILE_BMASSD, 2);
    bmassd_row l{};
    for (int st = lines < 0 ? -1 : ARead(lines, DBI_FIRST, key, 1, 0, &l, sizeof l); st >= 0;
         st = ARead(lines, DBI_NEXT, key, 1, 0, &l, sizeof l)) {
        std::memset(row, ' ', sizeof row);
        std::snprintf(row, 34, "M%-32.32s", reinterpret_cast<const char*>(&l));
        std::snprintf(row + 34, 23, "%-2.2s%-20.20s", l.comp_warehouse, std::string(field_text(l.comp_product)).c_str());
        row[57] = l.comp_type[0];
        // A row whose key is already in the table is passed over and the first one stays.
        if (dbi_write(*handle, row, sizeof row, 0) < 0 && errcode != DUPLICATE) return errcode;
    }
    // Per alternative bill line, a row for each assembly naming the alternative.
    const int alt_lines = FileOpen(FILE_BMALTD, 2);
    const int xrefs = FileOpen(FILE_BMALTX, 2);
    for (int st = alt_lines < 0 ? -1 : ARead(alt_lines, DBI_FIRST, key, 1, 0, &l, sizeof l); st >= 0;
         st = ARead(alt_lines, DBI_NEXT, key, 1, 0, &l, sizeof l)) {
        char alt[24];
        std::snprintf(alt, sizeof alt, "%.22s", reinterpret_cast<const char*>(&l));
        // An alternative named by three assemblies gives three 'A' rows for each of its lines, and
        // one that no assembly names gives none.
        for (const bmaltx_row& x : rows_with<bmaltx_row>(xrefs, 3, alt, 22, 22)) {
            std::memset(row, ' ', sizeof row);
            std::snprintf(row, 34, "A%-22.22s%-10.10s", x.assembly, reinterpret_cast<const char*>(&l) + 22);
            std::snprintf(row + 34, 23, "%-2.2s%-20.20s", l.comp_warehouse,
                          std::string(field_text(l.comp_product)).c_str());
            row[57] = l.comp_type[0];
            std::memcpy(row + 58, alt, 22);
            if (dbi_write(*handle, row, sizeof row, 0) < 0 && errcode != DUPLICATE) return errcode;
        }
    }
    return *handle;
}

bool stock_code_browse(int handle, void* record) {
    if (handle < 0) return false;
    app_context_scope app("bm", "bom_alternatives", 0);
    char* row = static_cast<char*>(record);
    // The columns point into record itself, so the caller's buffer must hold a whole stock_row.
    BrFormat(1, fmsg("stock_code"), BR_TEXT, 22, 0, row);
    BrFormat(2, fmsg("alpha_code"), BR_TEXT, 10, 0, row + 24);
    BrFormat(3, fmsg("description"), BR_TEXT, 20, 0, row + 36);
    char key[32] = {};
    return browse(3, handle, key, 22, 1, record, sizeof(stock_row)) == 9;
}
