/*
 * Reads and writes works-order and route lines of three kinds, D, M and T, which lie either in a
 * table per kind or together in one combined table. Each public accessor made by WS_LINE_FAMILY
 * passes its family to a shared line_ function; this fetches the handle, asks ws_combined_tables
 * which storage applies and, when combined, goes through a work record that convert maps field by
 * field. Results are drawn from errcode, so nothing may change it between the table call and
 * truth. One process-wide state holds the choice of alternative routes and any handles supplied by
 * a caller.
 */
#include "common/works/works_tables/works_lines.h"

#include <cstddef>
#include <cstring>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/works_lines.h"

namespace {

constexpr int kSlot = 2;
constexpr int kFiller = 6;  // the combined record's filler before the fields
// Indexed by kind: 0 is D, 1 is M, 2 is T. The file number arrays and layout tables below keep the
// same order.
constexpr char kLetters[] = "DMT";

// Catalogue file numbers.
constexpr int kRouteFile[3] = {437, 438, 439};     // wsroute.m, wsroutm.m, wsroutt.m
constexpr int kAltRouteFile[3] = {443, 444, 445};  // wsaltre.m, wsaltrm.m, wsaltrt.m
constexpr int kRouteCombinedFile = 490;            // wsroutx.m
constexpr int kWoFile[3] = {491, 492, 493};        // wswoe.m, wswom.m, wswot.m
constexpr int kWoCombinedFile = 494;               // wswox.m

// convert moves each field by the same kFiller bytes, which holds only while the combined record
// is the M record with that much put in after the key. A change to one struct alone stops the
// build here.
static_assert(sizeof(wswox_row) == sizeof(wswom_row) + kFiller, "the combined works-order record");
static_assert(sizeof(wsroutx_row) == sizeof(wsroutm_row) + kFiller, "the combined route record");
static_assert(sizeof(wswox_row::line_key) == WS_WO_KEY_FIELD && sizeof(wsroutx_row::line_key) == WS_ROUTE_KEY_FIELD);

// One field of a kind's record: its place in the kind's own layout (in
// the combined layout kFiller bytes further), its width, and whether it is
// a text.
struct line_field {
    int at;
    int width;
    // A text is copied through the field functions, other fields byte for byte; an integer handled
    // as text could be cut at a zero byte.
    bool text;
};

// Place and width are taken from the struct itself, so the tables below follow a change of its
// layout.
#define WS_TEXT(row, f) line_field{static_cast<int>(offsetof(row, f)), static_cast<int>(sizeof(row::f)), true}
#define WS_BYTES(row, f) line_field{static_cast<int>(offsetof(row, f)), static_cast<int>(sizeof(row::f)), false}

struct kind_layout {
    // The row length in the kind's own table; the combined length is in line_family.
    int length;
    line_field fields[6];
    int field_count;
};

// Kind D has a single text; its other five entries stay zero and field_count keeps convert from
// reaching them.
const kind_layout kWoKinds[3] = {
    {sizeof(wswoe_row), {WS_TEXT(wswoe_row, text)}, 1},
    {sizeof(wswom_row),
     {WS_TEXT(wswom_row, code), WS_BYTES(wswom_row, amount_1), WS_BYTES(wswom_row, amount_2),
      WS_TEXT(wswom_row, description), WS_TEXT(wswom_row, extra), WS_BYTES(wswom_row, number)},
     6},
    {sizeof(wswot_row),
     {WS_TEXT(wswot_row, code), WS_BYTES(wswot_row, amount_1), WS_BYTES(wswot_row, amount_2),
      WS_TEXT(wswot_row, description), WS_TEXT(wswot_row, extra), WS_BYTES(wswot_row, number)},
     6},
};

const kind_layout kRouteKinds[3] = {
    {sizeof(wsroute_row), {WS_TEXT(wsroute_row, text)}, 1},
    {sizeof(wsroutm_row),
     {WS_TEXT(wsroutm_row, code), WS_BYTES(wsroutm_row, amount_1), WS_BYTES(wsroutm_row, amount_2),
      WS_TEXT(wsroutm_row, description)},
     4},
    {sizeof(wsroutt_row),
     {WS_TEXT(wsroutt_row, code), WS_BYTES(wsroutt_row, amount_1), WS_BYTES(wsroutt_row, amount_2),
      WS_TEXT(wsroutt_row, description)},
     4},
};

#undef WS_TEXT
#undef WS_BYTES

// What tells a works-order family from a route family.
struct line_family {
    int key_field;      // bytes of the key field
    // Counted from 0, and valid for a record as well as a key because the key field comes first in
    // both.
    int letter_at;      // the kind letter's place in the key
    int combined_length;
    const kind_layout* kinds;
};

const line_family kWo = {WS_WO_KEY_FIELD, 14, sizeof(wswox_row), kWoKinds};
const line_family kRoute = {WS_ROUTE_KEY_FIELD, 26, sizeof(wsroutx_row), kRouteKinds};

struct layer_state {
    // Looked at only with a table per kind; combined routes have one table.
    bool alternative_routes = false;
    // While true, the works-order handles come from the array below instead of FileOpen. Routes do
    // not look at it.
    bool caller_handles = false;
    int handles[4] = {-1, -1, -1, -1};  // D, M, T, combined
};

layer_state& state() {
    static layer_state s;
    return s;
}

bool valid_kind(int kind) { return kind >= 0 && kind <= 2; }

// Takes at most width - 1 bytes of the source, so a field of 10 bytes passes on no more than 9
// characters.
void text_copy(char* to, const char* from, int width) { field_set(to, static_cast<size_t>(width), field_text(from, static_cast<size_t>(width - 1))); }

// Copies the kind's fields between the two layouts: into the combined
// record when to_combined, else out of it.
void convert(const line_family& f, int kind, char* record, char* combined, bool to_combined) {
    const kind_layout& k = f.kinds[kind];
    // The key lies at offset 0 in both layouts and is not shifted by the filler.
    if (to_combined) text_copy(combined, record, f.key_field);
    else text_copy(record, combined, f.key_field);
    for (int i = 0; i < k.field_count; ++i) {
        const line_field& field = k.fields[i];
        char* own = record + field.at;
        // A field at 40 in the kind's own record is at 46 in the combined one.
        char* wide = combined + field.at + kFiller;
        char* to = to_combined ? wide : own;
        const char* from = to_combined ? own : wide;
        if (field.text) text_copy(to, from, field.width);
        else std::memmove(to, from, static_cast<size_t>(field.width));
    }
}

void from_combined(const line_family& f, int kind, void* record, const void* combined) {
    // A row of another kind leaves the record untouched, since its fields would be read by the
    // wrong layout.
    if (!valid_kind(kind) || static_cast<const char*>(combined)[f.letter_at] != kLetters[kind]) return;
    // The const is cast away only because convert serves both directions; with false it writes to
    // the record alone.
    convert(f, kind, static_cast<char*>(record), const_cast<char*>(static_cast<const char*>(combined)), false);
}

void to_combined(const line_family& f, int kind, const void* record, void* combined) {
    if (!valid_kind(kind)) return;
    convert(f, kind, const_cast<char*>(static_cast<const char*>(record)), static_cast<char*>(combined), true);
}

// One accessor family: a kind of works-order or route lines.
struct family {
    // Must refer to kWo or kRoute itself: family_handle compares addresses, and a copy of kWo
    // would be taken for routes.
    const line_family& lines;
    int kind;
};

int family_handle(const family& f) { return &f.lines == &kWo ? wswo_handle(f.kind) : wsrout_handle(f.kind); }
int truth() { return errcode >= 0 ? -1 : 0; }
// Reads the key at offset 14 or 26, so the caller's buffer must reach that far even for a short
// key.
bool letter_is_mine(const family& f, const char* key) { return key[f.lines.letter_at] == kLetters[f.kind]; }

// A combined record cleared, with its filler of five blanks.
struct work_record {
    // Large enough for either combined record and zeroed, so bytes that a kind has no field for
    // are stored as zeros.
    char bytes[sizeof(wswox_row) > sizeof(wsroutx_row) ? sizeof(wswox_row) : sizeof(wsroutx_row)] = {};
};

int line_read(const family& f, char* key, int lock, void* record) {
    const int h = family_handle(f);
    if (!ws_combined_tables()) {
        ARead(h, DBI_EQUAL, key, 1, lock, record, f.lines.kinds[f.kind].length);
        return truth();
    }
    // The kind is part of the key, so a key with another letter cannot name a row of this kind.
    // With a table per kind the letter is not tested.
    if (!letter_is_mine(f, key)) {
        errcode = MISSING;
        return 0;
    }
    work_record w;
    // The row goes to the work record first, so a failed read leaves the caller's record as it
    // was.
    if (ARead(h, DBI_EQUAL, key, 1, lock, w.bytes, f.lines.combined_length) >= 0)
        from_combined(f.lines, f.kind, record, w.bytes);
    return truth();
}

// A next (mode DBI_NEXT) or previous read; another kind's row ends the
// scan with end_status.
int line_step(const family& f, int mode, char* key, int lock, void* record, int end_status) {
    const int h = family_handle(f);
    if (!ws_combined_tables()) {
        ARead(h, mode, key, 1, lock, record, f.lines.kinds[f.kind].length);
        return truth();
    }
    work_record w;
    if (ARead(h, mode, key, 1, lock, w.bytes, f.lines.combined_length) < 0) return 0;
    // The key now holds the key of the row just read, so this tests the new row. A D scan that
    // meets an M row ends here, with the position and the key already on that row.
    if (!letter_is_mine(f, key)) {
        errcode = end_status;
        return 0;
    }
    from_combined(f.lines, f.kind, record, w.bytes);
    return truth();
}

int line_find(const family& f, int mode, char* key) {
    // Without a record only the key comes back. The letter is not tested, so in combined storage a
    // true result may stand on a row of another kind; the key tells which.
    ARead(family_handle(f), mode, key, 1, 0, nullptr, 0);
    return truth();
}

int line_put(const family& f, const void* record, bool rewrite) {
    const int h = family_handle(f);
    const void* row = record;
    int length = f.lines.kinds[f.kind].length;
    work_record w;
    if (ws_combined_tables()) {
        // Five blanks go in behind the key field; the sixth filler byte stays zero from the
        // cleared record.
        std::memcpy(w.bytes + f.lines.key_field, "     ", kFiller - 1);
        to_combined(f.lines, f.kind, record, w.bytes);
        row = w.bytes;
        length = f.lines.combined_length;
    }
    if (rewrite) ARewrite(h, row, length, 1);
    else AWrite(h, row, length, 1);
    return truth();
}

int line_unlock(const family& f) {
    const int status = dbi_unlock(family_handle(f), 0);
    return errcode = status;
}

int line_erase(const family& f) { return AErase(family_handle(f)); }

// These keep references to kWo and kRoute, so they are defined after them in the same file.
const family kWoe{kWo, WS_KIND_D}, kWom{kWo, WS_KIND_M}, kWot{kWo, WS_KIND_T};
const family kRoute_d{kRoute, WS_KIND_D}, kRoute_m{kRoute, WS_KIND_M}, kRoute_t{kRoute, WS_KIND_T};

}  // namespace

// Decides both which table is opened and which layout is used, so the answer must not change
// within an accessor call.
int ws_combined_tables() { return using_da0459() ? 0 : -1; }

// Makes the nine public calls of one family. The two scans differ in how they end at another
// kind's row: ENDFILE going forward, MISSING going back, where the result is dropped and only
// errcode tells.
#define WS_LINE_FAMILY(prefix, fam)                                                                         \
    int prefix##_unlock() { return line_unlock(fam); }                                                      \
    int prefix##_erase() { return line_erase(fam); }                                                        \
    int prefix##_read(char* key, int lock, void* record) { return line_read(fam, key, lock, record); }      \
    int prefix##_find(char* key) { return line_find(fam, DBI_EQUAL, key); }                                 \
    int prefix##_next(char* key, int lock, void* record) {                                                  \
        return line_step(fam, DBI_NEXT, key, lock, record, ENDFILE);                                        \
    }                                                                                                       \
    int prefix##_find_next(char* key) { return line_find(fam, DBI_NEXT, key); }                             \
    void prefix##_prev(char* key, int lock, void* record) { line_step(fam, DBI_PREVIOUS, key, lock, record, MISSING); } \
    int prefix##_write(const void* record) { return line_put(fam, record, false); }                         \
    int prefix##_rewrite(const void* record) { return line_put(fam, record, true); }

WS_LINE_FAMILY(wswoe, kWoe)
WS_LINE_FAMILY(wswom, kWom)
WS_LINE_FAMILY(wswot, kWot)
WS_LINE_FAMILY(wsroute, kRoute_d)
WS_LINE_FAMILY(wsroutm, kRoute_m)
WS_LINE_FAMILY(wsroutt, kRoute_t)

#undef WS_LINE_FAMILY

int wswo_handle(int kind) {
    const layer_state& s = state();
    const bool combined = ws_combined_tables() != 0;
    // The kind matters only as an index into the per-kind arrays. In combined storage any kind
    // gives the same table, so it is not tested.
    if (!combined && !valid_kind(kind)) {
        fpopmsg("filetype_error");
        return -1;
    }
    // Handles given by a caller are returned as they are, without FileOpen; index 3 is the
    // combined one.
    if (s.caller_handles) return combined ? s.handles[3] : s.handles[kind];
    return FileOpen(combined ? kWoCombinedFile : kWoFile[kind], kSlot);
}

int wswoe_handle() { return wswo_handle(WS_KIND_D); }

// With a table per kind all three are opened, but only the handle of M, opened last, is returned.
int wswo_open() {
    if (ws_combined_tables()) return FileOpen(kWoCombinedFile, kSlot);
    FileOpen(kWoFile[WS_KIND_D], kSlot);
    FileOpen(kWoFile[WS_KIND_T], kSlot);
    return FileOpen(kWoFile[WS_KIND_M], kSlot);
}

void wswo_set_handles(int handle_d, int handle_m, int handle_t, int handle_combined) {
    layer_state& s = state();
    s.handles[0] = handle_d;
    s.handles[1] = handle_m;
    s.handles[2] = handle_t;
    s.handles[3] = handle_combined;
    s.caller_handles = true;
}

// The four numbers stay stored but are not used until wswo_set_handles replaces them and sets the
// flag again.
void wswo_clear_handles() { state().caller_handles = false; }

int wswox_open_company(const char* company) { return FileOpenCompany(company, kWoCombinedFile, kSlot, 1); }

void wswox_close() { FileClosex(kWoCombinedFile, kSlot); }

int wsrout_handle(int kind) {
    // Comes before the look at alternative_routes, so that switch has no effect in combined
    // storage.
    if (ws_combined_tables()) return FileOpen(kRouteCombinedFile, kSlot);
    const bool alternative = state().alternative_routes;
    // Either way an invalid kind gives -1 before it can be used as an index; the pop-up appears
    // only while alternative routes are in use.
    if (!valid_kind(kind)) {
        if (alternative) fpopmsg("filetype_error");
        return -1;
    }
    return FileOpen(alternative ? kAltRouteFile[kind] : kRouteFile[kind], kSlot);
}

int wsroute_handle() { return wsrout_handle(WS_KIND_D); }

// Opens the tables of the main or the alternative routes, whichever is in use, and returns the
// handle of T. In combined storage the three calls ask for the same table.
int wsrout_open() {
    wsrout_handle(WS_KIND_D);
    wsrout_handle(WS_KIND_M);
    return wsrout_handle(WS_KIND_T);
}

// Holds for the whole process and for all later route calls until ws_use_main_routes.
void ws_use_alt_routes() { state().alternative_routes = true; }
void ws_use_main_routes() { state().alternative_routes = false; }

void wswo_from_combined(int kind, void* record, const void* combined) { from_combined(kWo, kind, record, combined); }
void wsrout_from_combined(int kind, void* record, const void* combined) { from_combined(kRoute, kind, record, combined); }
void wswo_to_combined(int kind, const void* record, void* combined) { to_combined(kWo, kind, record, combined); }
void wsrout_to_combined(int kind, const void* record, void* combined) { to_combined(kRoute, kind, record, combined); }

// The letter is at offset 14 here and at 26 for routes, so the two tests cannot stand in for each
// other. An invalid kind gives 0 without indexing the letters.
int ws_kind_matches(const char* record_or_key, int kind) {
    return valid_kind(kind) && record_or_key[kWo.letter_at] == kLetters[kind] ? -1 : 0;
}

int ws_route_kind_matches(const char* record_or_key, int kind) {
    return valid_kind(kind) && record_or_key[kRoute.letter_at] == kLetters[kind] ? -1 : 0;
}
