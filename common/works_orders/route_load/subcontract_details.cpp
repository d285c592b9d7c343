/*
 * Keeps the subcontract details (wsscrd) and the cross references of route lines (wsscrx) in step
 * when a route's operations are deleted, moved, copied or renumbered. The public functions only
 * build keys; reading, erasing and writing happen in a few templates that treat the key as the
 * first bytes of a row. Functions working on a whole route first gather the matching rows and then
 * change them one by one. Renumbering keeps its pairs in shared state between calls, so it has to
 * run as begin, add for each operation, apply, end.
 */
#include "common/works_orders/route_load/subcontract_details.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/works/works_tables/works_lines.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/stock_code_lookups.h"
#include "tables/works_lines.h"
#include "tables/works_routes.h"

namespace {

constexpr int FILE_WSSCRD = 852;
constexpr int FILE_WSSCRX = 853;
constexpr int SLOT = 2;
constexpr int DETAIL_KEY = 25;  // route (22) and operation number (3)
constexpr int XREF_KEY = 31;    // route line key

// Cuts or blank-fills the key to exactly length characters, as the keys in the rows are fixed
// width without a terminator. The length must stay below 64.
std::string padded(const char* key, int length) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", length, length, key);
    return out;
}

template <class Row>
void erase_one(int file, const char* key, int length) {
    const int h = FileOpen(file, SLOT);
    if (h < 0) return;
    std::string k = padded(key, length);
    Row r{};
    // AErase takes no key and removes the row just read, so nothing may be read on this handle in
    // between. A missing row is passed over silently.
    if (ARead(h, DBI_EQUAL, k.data(), 1, 1, &r, sizeof r) >= 0) AErase(h);
    dbi_unlock(h, 0);
}

// Returns copies of the rows starting with the first length bytes of key, which must really hold
// that many since memcmp reads them. Gathering them before the caller acts matters: the callers
// erase or write through the same file and slot, which would disturb a scan still going on.
template <class Row>
std::vector<Row> rows_from(int h, const char* key, int length) {
    std::vector<Row> out;
    char k[64];
    std::snprintf(k, sizeof k, "%.*s", length, key);
    // An equal read that finds a row reads it (the scan goes on after it).
    Row r{};
    int status = ARead(h, DBI_EQUAL, k, 1, 0, &r, sizeof r);
    if (status < 0) status = ARead(h, DBI_NEXT, k, 1, 0, &r, sizeof r);
    for (; status >= 0 && std::memcmp(reinterpret_cast<const char*>(&r), key, static_cast<size_t>(length)) == 0;
         status = ARead(h, DBI_NEXT, k, 1, 0, &r, sizeof r))
        out.push_back(r);
    return out;
}

// Gives the row a new key by overwriting its first length bytes; the other fields are carried
// over. For a move, erase and write share one transaction, and commit is reached only when both
// succeeded, so a failed write does not commit the loss of the old row.
template <class Row>
void copy_one(int file, const char* old_key, const char* new_key, int length, bool move) {
    const int h = FileOpen(file, SLOT);
    if (h < 0) return;
    std::string k = padded(old_key, length);
    Row r{};
    if (ARead(h, DBI_EQUAL, k.data(), 1, move ? 1 : 0, &r, sizeof r) < 0) return;
    dbi_transaction txn;
    if (move && AErase(h) < 0) return;
    const std::string nk = padded(new_key, length);
    std::memcpy(&r, nk.data(), static_cast<size_t>(length));
    if (AWrite(h, &r, sizeof r, 0) < 0) return;
    txn.commit();
}

struct renumber_entry {
    std::string old_op, new_op;  // number (3) and kind (1)
    int group;
};
// Keyed by the old operation, so each one is moved at most once.
std::map<std::string, renumber_entry> renumbering;
std::string renumber_route;
int renumber_group = -1;

}  // namespace

void sc_detail_delete(const char* key) { erase_one<wsscrd_row>(FILE_WSSCRD, key, DETAIL_KEY); }
void sc_xref_delete(const char* key) { erase_one<wsscrx_row>(FILE_WSSCRX, key, XREF_KEY); }

// The length sets the reach: 22 takes in a whole route, 25 a single operation.
void sc_details_delete(const char* key, int length) {
    const int h = FileOpen(FILE_WSSCRD, SLOT);
    if (h < 0) return;
    // Reading 25 bytes from assembly runs on into sequence, the field after it; together they form
    // the detail key.
    for (const wsscrd_row& r : rows_from<wsscrd_row>(h, key, length))
        sc_detail_delete(std::string(r.assembly, DETAIL_KEY).c_str());
}

void sc_xrefs_delete(const char* key, int length, int with_lines) {
    const int h = FileOpen(FILE_WSSCRX, SLOT);
    if (h < 0) return;
    for (const wsscrx_row& r : rows_from<wsscrx_row>(h, key, length)) {
        const std::string k(r.line_key, XREF_KEY);
        sc_xref_delete(k.c_str());
        if (with_lines && (r.kind == 'C' || r.kind == 'M')) {
            char line[40];
            // Turns the 31 character reference key into the 30 character key of the material line:
            // the first 26 stay, the next becomes M, three digits follow and the last character is
            // dropped. An ending 0010C0021 gives 0010M002.
            std::snprintf(line, sizeof line, "%.26sM%.3s", k.c_str(), k.c_str() + 27);
            wsroutm_row m{};
            if (wsroutm_read(line, 1, &m)) wsroutm_erase();
        }
    }
}

void sc_detail_move(const char* old_key, const char* new_key) {
    copy_one<wsscrd_row>(FILE_WSSCRD, old_key, new_key, DETAIL_KEY, true);
}
void sc_detail_copy(const char* old_key, const char* new_key) {
    copy_one<wsscrd_row>(FILE_WSSCRD, old_key, new_key, DETAIL_KEY, false);
}
void sc_xref_copy(const char* old_key, const char* new_key) {
    copy_one<wsscrx_row>(FILE_WSSCRX, old_key, new_key, XREF_KEY, false);
}

void sc_details_copy_route(const char* old_route, const char* new_route) {
    const int d = FileOpen(FILE_WSSCRD, SLOT);
    if (d >= 0)
        for (const wsscrd_row& r : rows_from<wsscrd_row>(d, padded(old_route, 22).c_str(), 22)) {
            char nk[40];
            std::snprintf(nk, sizeof nk, "%-22.22s%.3s", new_route, r.sequence);
            sc_detail_copy(std::string(r.assembly, DETAIL_KEY).c_str(), nk);
        }
    const int x = FileOpen(FILE_WSSCRX, SLOT);
    if (x >= 0)
        for (const wsscrx_row& r : rows_from<wsscrx_row>(x, padded(old_route, 22).c_str(), 22)) {
            char nk[48];
            std::snprintf(nk, sizeof nk, "%-22.22s%-8.8s", new_route, r.line_key + 22);
            sc_xref_copy(std::string(r.line_key, XREF_KEY).c_str(), nk);
        }
    FileClose(FILE_WSSCRD, SLOT);
    FileClose(FILE_WSSCRX, SLOT);
}

void sc_renumber_begin() {
    renumbering.clear();
    renumber_route.clear();
    renumber_group = -1;
}

// Both keys need at least 26 characters: route, number and kind. A second pair for the same old
// operation is ignored. All pairs must belong to one route, as only one is remembered.
void sc_renumber_add(const char* old_key, const char* new_key) {
    const std::string old_op(old_key + 22, 4);
    if (renumbering.count(old_op)) return;
    renumber_route.assign(old_key, 22);
    renumbering[old_op] = {old_op, std::string(new_key + 22, 4), ++renumber_group};
}

void sc_renumber_apply() {
    if (renumber_route.empty()) return;
    // Leaves out the kind, since a detail key ends with the number.
    auto key_of = [](const std::string& op) { return renumber_route + op.substr(0, 3); };
    // First pass: every detail leaves its old number for its temporary one before any takes its
    // final number. An operation without a detail is simply skipped by the move.
    for (const auto& [old_op, e] : renumbering) {
        char group[8];
        std::snprintf(group, sizeof group, "%03d", e.group % 1000);
        sc_detail_move(key_of(old_op).c_str(), (renumber_route + group).c_str());
    }
    for (auto it = renumbering.rbegin(); it != renumbering.rend(); ++it) {
        char group[8];
        std::snprintf(group, sizeof group, "%03d", it->second.group % 1000);
        sc_detail_move((renumber_route + group).c_str(), key_of(it->second.new_op).c_str());
    }
    FileClose(FILE_WSSCRD, SLOT);
}

// Apply leaves the pairs in place, so they are cleared here.
void sc_renumber_end() { sc_renumber_begin(); }
