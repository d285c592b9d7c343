/*
 * Lets the user pick another bill or route for a finished product, and browses the
 * cross-references and headers to pick from. One template, alt_screen, runs both kinds: a kind
 * record supplies the tables and messages, while the sizes of the row types settle which browse
 * and which offsets apply. Each pass of its loop takes four fields and a key, lets F2 fill them
 * from a browse, then checks them; a refusal shows a message and asks again. Codes are handled as
 * 22 blank-padded characters, a 2-character warehouse or variant followed by a 20-character name,
 * and rows are read by byte offset.
 */
#include "common/works_orders/alternatives/alternative_screens.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/works_orders/alternatives/bom_route_alternatives.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/works_bills.h"
#include "tables/works_routes.h"

namespace {

constexpr int FILE_BMASSH = 51;
constexpr int FILE_BMALTX = 431;
constexpr int FILE_BMALTH = 432;
constexpr int FILE_WSROUTH = 435;
constexpr int FILE_WSALTRX = 440;
constexpr int FILE_WSALTRH = 441;
// The day that stands for "no date". A blank day field reads as this too, so both count as
// undated.
constexpr long UNDATED = 999999;

// A null pointer counts as blank, so superseding may be null.
bool blank(const char* text, size_t width) { return !text || trim(field_text(text, width)).empty(); }

// What tells the bill screen from the route screen.
struct alt_screen_kind {
    const char* module;
    const char* application;
    // Tables of the headers a typed master is looked up in, of the alternatives' headers, and of
    // the rows that tie a finished product to an alternative.
    int master_file, alt_file, xref_file;
    const char* no_master;
    const char* no_alt;
};
// The table numbers go in the order master, alternative, cross-reference. All are plain ints, so a
// swap would compile and read rows of the wrong layout.
const alt_screen_kind kBill{"bm", "bom_alternatives", FILE_BMASSH, FILE_BMALTH, FILE_BMALTX, "no_master_assembly",
                            "no_alternative"};
const alt_screen_kind kRoute{"wr", "route_alternatives", FILE_WSROUTH, FILE_WSALTRH, FILE_WSALTRX, "no_master_route",
                             "no_alt_route"};

// False both when the table does not open and when no row has the key. The length must be the size
// of the row behind the pointer.
bool read_header(int file, const char* key, void* row, int length) {
    const int h = FileOpen(file, 1);
    if (h < 0) return false;
    char k[24];
    std::snprintf(k, sizeof k, "%-22.22s", key);
    return ARead(h, DBI_EQUAL, k, 1, 0, row, length) >= 0;
}

// The cross-reference of the finished product and the alternative: its
// start day and active flag. False when missing.
template <class Xref>
bool read_xref(int file, const char* finished, const char* alternative, Xref& row) {
    const int h = FileOpen(file, 1);
    if (h < 0) return false;
    char k[48];
    // Finished product at 0 and alternative at 22, each padded to 22, since the read is by equal
    // key: 44 characters.
    std::snprintf(k, sizeof k, "%-22.22s%-22.22s", finished, alternative);
    return ARead(h, DBI_EQUAL, k, 1, 0, &row, sizeof row) >= 0;
}

// Six blanks give 999999, but "000000" gives 0, which is a date as far as the checks for undated
// rows go.
long day_of(const char* six) {
    const std::string t(trim(field_text(six, 6)));
    return t.empty() ? UNDATED : std::atol(t.c_str());
}

// The screen of either kind. choose_blank answers F9 with nothing typed;
// alt_browse the F2 on the alternative fields (true: a row was chosen
// into variant and name, taken at once).
template <class Header, class Xref>
int alt_screen(const alt_screen_kind& kind, const char* finished, char* key_out, int* master_out, Header* header_out,
               Xref* xref, const char* superseding, bool check_same,
               int (*choose_blank)(char* key_out, const char* superseding, const char* finished, const void* data),
               const void* data) {
    app_context_scope app(kind.module, kind.application, 10);
    if (xref) *xref = Xref{};
    openform("main");
    putfield("main", "finished_wh", std::string(finished, 2));
    putfield("main", "finished_product", rtrim(field_text(finished + 2, 20)));
    if (!blank(superseding, 22)) {
        putfield("main", "super_variant", std::string(superseding, 2));
        putfield("main", "super_name", rtrim(field_text(superseding + 2, 20)));
    }
    char mw[3] = "", mp[21] = "", an[21] = "", av[3] = "";
    int start = 1;
    // Stays 0 when the user leaves with F1; key_out, master_out and header_out are then untouched.
    int result = 0;
    bool done = false;
    fkeys(fmsg("list_129"));
    while (!done) {
        usefield(1, "master_warehouse", 0, field_ref(mw), "S2");
        usefield(2, "master_product", 0, field_ref(mp), "S20");
        usefield(3, "alt_name", 0, field_ref(an), "S20");
        usefield(4, "alt_variant", 0, field_ref(av), "S2");
        allowkey({1, 2, 9});
        const int key = newget(start);
        // Back to the first field unless a branch below names another: 3 after a refused
        // alternative, the current field after F2.
        start = 1;
        if (key == 1) break;
        // "01" and "BOLT" make "01BOLT" and 16 blanks. The variant comes first in the key although
        // its field follows the name on the screen.
        char master[24], alternative[24];
        std::snprintf(master, sizeof master, "%-2.2s%-20.20s", mw, mp);
        std::snprintf(alternative, sizeof alternative, "%-2.2s%-20.20s", av, an);
        if (key == 2) {
            if (fieldnum <= 2) {
                Header h{};
                const int hh = FileOpen(kind.master_file, 1);
                bool chosen = false;
                // The size of the header row tells the kinds apart, so bmassh_row and wsrouth_row
                // must differ in size; otherwise the route screen would open the bill browse.
                if constexpr (sizeof(Header) == sizeof(bmassh_row))
                    chosen = bom_header_browse(hh, reinterpret_cast<bmassh_row*>(&h), master, 0);
                else
                    chosen = route_header_browse(hh, reinterpret_cast<wsrouth_row*>(&h), master, 0);
                if (chosen) {
                    const char* k = reinterpret_cast<const char*>(&h);
                    std::snprintf(mw, sizeof mw, "%.2s", k);
                    std::snprintf(mp, sizeof mp, "%s", std::string(rtrim(field_text(k + 2, 20))).c_str());
                }
                // A chosen master only fills the fields; it is looked up when the user confirms
                // with F9.
                start = fieldnum;
                continue;
            }
            bool chosen = false;
            // With a cross-reference wanted, the browse offers only undated rows of this finished
            // product; without one, the headers of all alternatives.
            if (xref) {
                Xref row{};
                const int xh = FileOpen(kind.xref_file, 1);
                if constexpr (sizeof(Xref) == sizeof(bmaltx_row))
                    chosen = bom_alt_xref_browse(xh, reinterpret_cast<bmaltx_row*>(&row), finished, 1, 0, 1);
                else
                    chosen = route_alt_xref_browse(xh, reinterpret_cast<wsaltrx_row*>(&row), finished, 1, 0, 1);
                if (chosen) {
                    const char* alt = reinterpret_cast<const char*>(&row) + 22;
                    std::snprintf(av, sizeof av, "%.2s", alt);
                    std::snprintf(an, sizeof an, "%s", std::string(rtrim(field_text(alt + 2, 20))).c_str());
                    // Built anew because the key made at the top of the pass still holds what was
                    // typed before the browse.
                    std::snprintf(alternative, sizeof alternative, "%-22.22s", alt);
                }
            } else {
                Header h{};
                const int hh = FileOpen(kind.alt_file, 1);
                if constexpr (sizeof(Header) == sizeof(bmassh_row))
                    chosen = bom_header_browse(hh, reinterpret_cast<bmassh_row*>(&h), alternative, 1);
                else
                    chosen = route_header_browse(hh, reinterpret_cast<wsrouth_row*>(&h), alternative, 1);
                if (chosen) {
                    const char* k = reinterpret_cast<const char*>(&h);
                    std::snprintf(av, sizeof av, "%.2s", k);
                    std::snprintf(an, sizeof an, "%s", std::string(rtrim(field_text(k + 2, 20))).c_str());
                    std::snprintf(alternative, sizeof alternative, "%-22.22s", k);
                }
            }
            // Only a chosen cross-reference goes on to the checks below. A master typed earlier
            // still counts there and leads to "not_both".
            if (!chosen || !xref) {
                start = fieldnum;
                continue;
            }
            // A row chosen from the cross-references is taken as with F9.
        }
        const bool has_master = !blank(master, 22);
        const bool has_alt = !blank(alternative, 22);
        // With nothing typed the kind's own rule settles the answer. header_out is not filled on
        // this path, and master_out is 1 only for the product's own or a master one.
        if (!has_master && !has_alt) {
            result = choose_blank(key_out, superseding, finished, data);
            if (master_out) *master_out = result == ALT_OWN || result == ALT_MASTER ? 1 : 0;
            break;
        }
        if (has_master && has_alt) {
            fpopmsg("not_both");
            continue;
        }
        if (has_master) {
            // Compares all 22 bytes, so finished must be padded with blanks to match a typed code.
            if (check_same && std::memcmp(master, finished, 22) == 0) {
                fpopmsg("same_alt_assembly");
                continue;
            }
            Header h{};
            if (!read_header(kind.master_file, master, &h, sizeof h)) {
                fpopmsg(kind.no_master);
                continue;
            }
            if (header_out) *header_out = h;
            if (xref) *xref = Xref{};
            // 22 characters and the terminator: key_out needs room for 23 bytes.
            std::snprintf(key_out, 23, "%.22s", master);
            if (master_out) *master_out = 1;
            result = ALT_MASTER;
            break;
        }
        if (xref) {
            Xref row{};
            if (!read_xref(kind.xref_file, finished, alternative, row)) {
                fpopmsg("no_cross_ref");
                start = 3;
                continue;
            }
            const char* r = reinterpret_cast<const char*>(&row);
            // A row with a start day is refused here, even one with day 0; only blank or 999999
            // passes.
            if (day_of(r + 68) != UNDATED) {
                fpopmsg("super_not_allowed");
                start = 3;
                continue;
            }
            // The flag follows the end day, whose place depends on the description at 76: for
            // bills 76 + 40 + 2 = 118, plus 8 gives 126; for routes 76 + 30 + 2 = 108, plus 8
            // gives 116. Anything but n or N, a blank included, counts as active.
            const char active = sizeof(Xref) == sizeof(bmaltx_row) ? r[126] : r[116];
            if (active == 'n' || active == 'N') {
                fpopmsg("alt_not_active");
                start = 3;
                continue;
            }
            *xref = row;
        }
        Header h{};
        // A cross-reference does not prove that the alternative's header exists, so it is read as
        // well.
        if (!read_header(kind.alt_file, alternative, &h, sizeof h)) {
            fpopmsg(kind.no_alt);
            start = 3;
            continue;
        }
        if (header_out) *header_out = h;
        std::snprintf(key_out, 23, "%.22s", alternative);
        if (master_out) *master_out = 0;
        result = ALT_CHOSEN;
        break;
    }
    closform("main");
    return result;
}

// A superseding bill wins over the product's own. alt_screen turns ALT_OWN into master_out 1 and
// ALT_SUPERSEDING into 0.
int bill_blank(char* key_out, const char* superseding, const char* finished, const void*) {
    if (!blank(superseding, 22)) {
        std::snprintf(key_out, 23, "%-22.22s", superseding);
        return ALT_SUPERSEDING;
    }
    std::snprintf(key_out, 23, "%-22.22s", finished);
    return ALT_OWN;
}

// The untyped data pointer is the given route text here; route_alt_choose passes "" in place of
// null.
int route_blank(char* key_out, const char* superseding, const char* finished, const void* given) {
    return route_alt_auto(key_out, superseding, static_cast<const char*>(given), finished);
}

// Day columns: blank for 0 and 999999.
void day_text(char* out, size_t size, const char* six) {
    const long d = day_of(six);
    std::snprintf(out, size, "%s", d == 0 || d == UNDATED ? "" : datconv(d).c_str());
}
// Column functions take the whole row and find their own day in it, so the offsets must follow the
// layout of the kind.
int bom_start(char* out, size_t size, const char* row) {
    day_text(out, size, row + 68);
    return 0;
}
int bom_end(char* out, size_t size, const char* row) {
    day_text(out, size, row + 118);
    return 0;
}
int route_start(char* out, size_t size, const char* row) {
    day_text(out, size, row + 68);
    return 0;
}
int route_end(char* out, size_t size, const char* row) {
    day_text(out, size, row + 108);
    return 0;
}
// Row selectors for BrSelrec. They are exact opposites: a row passes one or the other.
int dated_row(const char* row) { return day_of(row + 68) != UNDATED ? 1 : 0; }
int undated_row(const char* row) { return day_of(row + 68) == UNDATED ? 1 : 0; }

// The cross-reference browse of either kind; end_at the offset of the
// end day, description_width 40 or 30, default_route where the row has one.
bool xref_browse(const char* module, const char* application, int handle, char* row, int row_length,
                 const char* owner, int only_owner, int dated_only, int undated_only, int description_width,
                 br_column_fn start_column, br_column_fn end_column, int user_text_at, int default_route_at) {
    if (handle < 0) return false;
    app_context_scope app(module, application, 0);
    int c = 1;
    // c is the next free column, so leaving a column out closes the gap and c - 1 is the count
    // given to browse.
    if (!dated_only) BrFormat(c++, fmsg("assembly"), BR_TEXT, 22, 0, row);
    BrFormat(c++, fmsg("alternative"), BR_TEXT, 20, 0, row + 24);
    BrFormat(c++, fmsg("variant"), BR_TEXT, 2, 0, row + 22);
    BrFormat(c++, fmsg("active_alt"), BR_TEXT, 1, 0, row + (description_width == 40 ? 126 : 116));
    BrFormat(c++, fmsg("description"), BR_TEXT, description_width, 0, row + 76);
    // Only the bill browse of undated rows drops the day columns; the route browse keeps them.
    if (!(undated_only && description_width == 40)) {
        // Not advanced yet, as brfmtfld must name the same column.
        BrFormat(c, fmsg("start_date"), BR_TEXT, 8, 0, row + 68);
        brfmtfld(c++, start_column);
        BrFormat(c, fmsg("end_date"), BR_TEXT, 8, 0, row + 68);
        brfmtfld(c++, end_column);
    }
    if (default_route_at >= 0) BrFormat(c++, fmsg("default_route"), BR_TEXT, 22, 0, row + default_route_at);
    // Four texts of 41 characters and a terminator, 42 apart. For bills they start at 128, 170,
    // 212 and 254 and end at 296, where the default route begins.
    for (int t = 0; t < 4; ++t) BrFormat(c++, fmsg("user_text"), BR_TEXT, 41, 0, row + user_text_at + 42 * t);
    char from[48] = "", to[48] = "";
    // From the bare owner to the owner followed by 22 high characters, which takes in each of its
    // alternatives.
    if (only_owner) {
        std::snprintf(from, sizeof from, "%-22.22s", owner);
        std::snprintf(to, sizeof to, "%-22.22s%s", owner, std::string(22, HighChar()).c_str());
        brrange(from, to);
    }
    int index = 1;
    // Dated rows go by index 2, with a key length of 28 instead of 44, and are for viewing. If
    // both filters are set, this one wins.
    if (dated_only) {
        BrSelrec(dated_row);
        BrViewOnly();
        index = 2;
    } else if (undated_only) {
        BrSelrec(undated_row);
    }
    char key[64] = {};
    if (only_owner) std::snprintf(key, sizeof key, "%-22.22s", owner);
    // True only when the browse ends with 9, a row taken; callers use the row only then.
    return browse(c - 1, handle, key, index == 2 ? 28 : 44, index, row, row_length) == 9;
}

template <class Header>
bool header_browse(const char* module, const char* application, int handle, Header* record, const char* start_key,
                   int alternatives, int description_at, int description_width) {
    if (handle < 0) return false;
    app_context_scope app(module, application, 0);
    char* row = reinterpret_cast<char*>(record);
    int c = 1;
    if (alternatives) {
        BrFormat(c++, fmsg("alternative"), BR_TEXT, 20, 0, row + 2);
        BrFormat(c++, fmsg("variant"), BR_TEXT, 2, 0, row);
    } else {
        BrFormat(c++, fmsg(description_width == 40 ? "assembly_code" : "route"), BR_TEXT, 22, 0, row);
    }
    // The description width doubles as the mark of the kind: 40 for bills, which alone show this
    // column.
    if (description_width == 40) BrFormat(c++, fmsg("alpha_code"), BR_TEXT, 10, 0, row + 24);
    BrFormat(c++, fmsg("description"), BR_TEXT, description_width, 0, row + description_at);
    char key[32] = {};
    // A null start key becomes an empty one.
    std::snprintf(key, sizeof key, "%.22s", start_key ? start_key : "");
    return browse(c - 1, handle, key, 22, 1, record, sizeof(Header)) == 9;
}

}  // namespace

// With xref null, F2 browses the alternative headers and the checks on the cross-reference are
// skipped. The result is 0 when the user leaves without a choice.
int bom_alt_maint(const char* finished_product, char* key_out, int* is_assembly_out, bmassh_row* header_out,
                  bmaltx_row* xref, const char* superseding, int check_same) {
    return alt_screen<bmassh_row, bmaltx_row>(kBill, finished_product, key_out, is_assembly_out, header_out, xref,
                                              superseding, check_same != 0, bill_blank, nullptr);
}

// A route may be its own master here, as the check for the same code is off, and no header is
// handed back.
int route_alt_choose(const char* finished_product, char* key_out, int* is_master_out, wsaltrx_row* xref,
                     const char* superseding, const char* given) {
    return alt_screen<wsrouth_row, wsaltrx_row>(kRoute, finished_product, key_out, is_master_out, nullptr, xref,
                                                superseding, false, route_blank, given ? given : "");
}

bool bom_alt_xref_browse(int handle, bmaltx_row* record, const char* assembly, int only_assembly, int dated_only,
                         int undated_only) {
    return xref_browse("bm", "bom_alt_xref_br", handle, reinterpret_cast<char*>(record), sizeof *record, assembly,
                       only_assembly, dated_only, undated_only, 40, bom_start, bom_end, 128, 296);
}

bool route_alt_xref_browse(int handle, wsaltrx_row* record, const char* route, int only_assembly, int dated_only,
                           int undated_only) {
    // The -1 leaves out the default route column.
    return xref_browse("wr", "route_alt_xref_br", handle, reinterpret_cast<char*>(record), sizeof *record, route,
                       only_assembly, dated_only, undated_only, 30, route_start, route_end, 118, -1);
}

bool bom_header_browse(int handle, bmassh_row* record, const char* start_key, int alternatives) {
    return header_browse("bm", "bom_alternatives", handle, record, start_key, alternatives, 50, 40);
}

bool route_header_browse(int handle, wsrouth_row* record, const char* start_key, int alternatives) {
    return header_browse("wr", "route_alternatives", handle, record, start_key, alternatives, 34, 30);
}
