/*
 * Reads, steps through, writes and browses pattern headers and details, which lie either in two
 * tables or together in one combined table whose keys begin with H or D. combined() asks for the
 * layout at each call, so nothing about it is kept here. Callers handle the separate-table records
 * in both cases: in combined storage a read lands in a work_record and is unpacked by
 * wspatt_from_combined, and a write is packed by wspatt_to_combined first. The read, find and
 * write calls leave their outcome in the shared errcode, which a later database call can replace.
 */
#include "common/works/works_patterns/works_patterns.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/works/works_tables/works_lines.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/works_patterns.h"

namespace {

constexpr int kHeaderFile = 495;    // wspatth.m
constexpr int kDetailFile = 496;    // wspattd.m
constexpr int kCombinedFile = 497;  // wspatt.m
constexpr int kDetailShift = 2;     // a detail's fields lie 2 bytes earlier in the combined record
constexpr int kBrowseKey = 22;

// convert and the column functions reach fields through casts and fixed places, so a changed
// struct must stop the build here. The 110 bytes of a detail against the 108 of a combined record
// give the kDetailShift of 2.
static_assert(sizeof(wspatth_row) == 82 && sizeof(wspattd_row) == 110 && sizeof(wspatt_row) == 108);
static_assert(sizeof(wspattd_row::pattern_key) == WS_PATTERN_KEY_FIELD);

bool combined() { return ws_combined_tables() != 0; }
bool valid_type(int type) { return type == WS_PATTERN_HEADER || type == WS_PATTERN_DETAIL; }
// Gives D for anything that is not a header, so the type has to pass valid_type first.
char type_letter(int type) { return type == WS_PATTERN_HEADER ? 'H' : 'D'; }
int type_length(int type) { return type == WS_PATTERN_HEADER ? sizeof(wspatth_row) : sizeof(wspattd_row); }
// Turns the errcode of the last database call into -1 for success or 0 for failure; call it before
// anything else can set errcode.
int truth() { return errcode >= 0 ? -1 : 0; }

// A type other than 6 and 7: the pop-up of the operation (of the handle in
// combined storage), DBI_ERROR, and true.
bool refused(int type, const char* popup) {
    if (valid_type(type)) return false;
    fpopmsg(combined() ? "filetype_error" : popup);
    errcode = DBI_ERROR;
    return true;
}

void text_copy(char* to, size_t to_width, const char* from, size_t chars) {
    field_set(to, to_width, field_text(from, chars));
}

// Copies the type's fields between its record and the combined record.
void convert(int type, char* record, char* wide, bool to_combined) {
    if (type == WS_PATTERN_HEADER) {
        auto* h = reinterpret_cast<wspatth_row*>(record);
        auto* c = reinterpret_cast<wspatth_row*>(wide);  // the same places
        wspatth_row* to = to_combined ? c : h;
        const wspatth_row* from = to_combined ? h : c;
        text_copy(to->pattern_key, sizeof to->pattern_key, from->pattern_key, sizeof from->pattern_key - 1);
        text_copy(to->text, sizeof to->text, from->text, sizeof from->text - 1);
        std::memmove(&to->cycle, &from->cycle, sizeof to->cycle);
        text_copy(to->description, sizeof to->description, from->description, sizeof from->description - 1);
        std::memmove(&to->number, &from->number, sizeof to->number);
        return;
    }
    auto* d = reinterpret_cast<wspattd_row*>(record);
    auto* c = reinterpret_cast<wspatt_row*>(wide);
    // The numbers from number to value_8 move as one block, so both structs must keep them in the
    // same order and spacing. A field at byte 30 of a detail, for instance, goes to byte 28 of the
    // combined record.
    constexpr size_t ints_at = offsetof(wspattd_row, number);
    constexpr size_t ints_end = offsetof(wspattd_row, value_8) + sizeof(wspattd_row::value_8);
    if (to_combined) {
        text_copy(c->pattern_key, sizeof c->pattern_key, d->pattern_key, sizeof c->pattern_key - 1);
        std::memmove(wide + ints_at - kDetailShift, record + ints_at, ints_end - ints_at);
    } else {
        text_copy(d->pattern_key, sizeof d->pattern_key, c->pattern_key, sizeof c->pattern_key);
        std::memmove(record + ints_at, wide + ints_at - kDetailShift, ints_end - ints_at);
    }
}

// Starts zeroed, so that the bytes a header does not fill (108 less 82, at least 26) are written
// as zeros and not as stack contents.
struct work_record {
    char bytes[sizeof(wspatt_row)] = {};
};

// Moves one row in the direction of mode. Separate tables read straight into the caller's record;
// combined storage reads into a work record first, because a combined row is longer than a header.
int pattern_step(int type, int mode, char* key, int lock, void* record, int end_status) {
    const int h = wspatt_handle(type);
    if (!combined()) {
        ARead(h, mode, key, 1, lock, record, type_length(type));
        return truth();
    }
    work_record w;
    if (ARead(h, mode, key, 1, lock, w.bytes, sizeof w.bytes) < 0) return 0;
    // The read leaves the found row's key in key. In the combined table a step can cross from the
    // last detail to the first header, or back; that counts as the end for this type, and the
    // caller's record stays as it was.
    if (key[0] != type_letter(type)) {
        errcode = end_status;
        return 0;
    }
    wspatt_from_combined(type, record, w.bytes);
    return truth();
}

int pattern_put(int type, const void* record, int flag, bool rewrite) {
    const int h = wspatt_handle(type);
    const void* row = record;
    int length = type_length(type);
    work_record w;
    if (combined()) {
        wspatt_to_combined(type, record, w.bytes);
        row = w.bytes;
        length = sizeof w.bytes;
    }
    if (rewrite) ARewrite(h, row, length, flag);
    else AWrite(h, row, length, flag);
    return truth();
}

// Browse columns: the kind and code, and the start date.
int code_column(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%c %-10.10s", row[1] ? row[1] : ' ', std::string(field_text(row + 2, 10)).c_str());
    return 0;
}

int date_column(char* out, size_t size, const char* row) {
    // The copy ends the text after six digits. In the row the three digits of the number follow
    // directly, so atol on the row itself would read 045000000 instead of 045000.
    const std::string digits(field_text(row + 12, 6));
    std::snprintf(out, size, "%s", datconv(std::atol(digits.c_str())).c_str());
    return 0;
}

}  // namespace

int wspatt_handle(int type) {
    if (!valid_type(type)) {
        fpopmsg("filetype_error");
        return -1;
    }
    if (combined()) return FileOpen(kCombinedFile, type == WS_PATTERN_HEADER ? 2 : 4);
    return FileOpen(type == WS_PATTERN_HEADER ? kHeaderFile : kDetailFile, 2);
}

int wspatt_unlock(int type) {
    const int status = dbi_unlock(wspatt_handle(type), 0);
    return errcode = status;
}

int wspatt_erase(int type) { return AErase(wspatt_handle(type)); }

int ReadPA(int type, char* key, int lock, void* record) {
    if (refused(type, "readpa_error")) return 0;
    const int h = wspatt_handle(type);
    if (!combined()) {
        ARead(h, DBI_EQUAL, key, 1, lock, record, type_length(type));
        return truth();
    }
    // A key with the other type's letter could find a row of that type in the combined table, so
    // it is answered as missing without a read.
    if (key[0] != type_letter(type)) {
        errcode = MISSING;
        return 0;
    }
    work_record w;
    if (ARead(h, DBI_EQUAL, key, 1, lock, w.bytes, sizeof w.bytes) >= 0) wspatt_from_combined(type, record, w.bytes);
    return truth();
}

// Passes no record, so only the key is looked up. Neither this nor wspatt_find_next compares the
// letter with the type; ws_pattern_type_matches does that for a key.
int wspatt_find(int type, char* key) {
    ARead(wspatt_handle(type), DBI_EQUAL, key, 1, 0, nullptr, 0);
    return truth();
}

int ReadNEXTPA(int type, char* key, int lock, void* record) {
    if (refused(type, "readnextpa_error")) return 0;
    return pattern_step(type, DBI_NEXT, key, lock, record, ENDFILE);
}

int wspatt_find_next(int type, char* key) {
    ARead(wspatt_handle(type), DBI_NEXT, key, 1, 0, nullptr, 0);
    return truth();
}

// Returns nothing: the outcome is in errcode alone, MISSING when the step in combined storage
// leaves the type.
void ReadPREVPA(int type, char* key, int lock, void* record) {
    if (refused(type, "readprevpa_error")) return;
    pattern_step(type, DBI_PREVIOUS, key, lock, record, MISSING);
}

int WritePA(int type, const void* record) {
    if (refused(type, "writepa_error")) return 0;
    return pattern_put(type, record, 1, false);
}

int WritePA0(int type, const void* record) {
    if (refused(type, "writepa_error")) return 0;
    return pattern_put(type, record, 0, false);
}

int ReWritePA(int type, const void* record) {
    if (refused(type, "rewritepa_error")) return 0;
    return pattern_put(type, record, 1, true);
}

int ws_pattern_type_matches(const char* record_or_key, int type) {
    return valid_type(type) && record_or_key[0] == type_letter(type) ? -1 : 0;
}

// Leaves record untouched when the combined row is of the other type. The const_cast holds because
// convert only reads the wide side in this direction.
void wspatt_from_combined(int type, void* record, const void* combined_record) {
    const char* wide = static_cast<const char*>(combined_record);
    if (!valid_type(type) || wide[0] != type_letter(type)) return;
    convert(type, static_cast<char*>(record), const_cast<char*>(wide), false);
}

void wspatt_to_combined(int type, const void* record, void* combined_record) {
    if (!valid_type(type)) return;
    convert(type, const_cast<char*>(static_cast<const char*>(record)), static_cast<char*>(combined_record), true);
}

// Returns -1 when a header was chosen, which is then in header, and 0 otherwise. The start key is
// written into header before browsing, so its key can change even when nothing is chosen.
int ws_pattern_choose(char kind, const char* code, void* header) {
    app_context_scope context("ws", "patterns", 10);
    char* rec = static_cast<char*>(header);
    const std::string code_text(field_text(code ? code : "", 10));
    const char high = HighChar();
    const bool all_kinds = kind == ' ' || kind == '\0';
    char key[32] = {};
    // With all kinds allowed and a header key already in the record, the browse starts at that
    // key. Otherwise the key is built from kind and code with date and number zero: kind X and
    // code AB give HX, AB padded to ten places, then nine zeros, ahead of that code's dated
    // patterns.
    if (!all_kinds || rec[0] != 'H') {
        const char k = all_kinds ? (rec[1] ? rec[1] : ' ') : kind;
        std::snprintf(key, sizeof key, "H%c%-10.10s000000000", k, code_text.c_str());
        field_set(rec, sizeof(wspatth_row::pattern_key), key);
    }
    std::snprintf(key, sizeof key, "%s", std::string(field_text(rec, sizeof(wspatth_row::pattern_key) - 1)).c_str());
    const std::string highs(10, high);
    // Both limits begin with H, which keeps the details of the combined table out of the list. For
    // one kind they also share the second letter; for all kinds it runs from a space to the high
    // character.
    const std::string from = std::string("H") + (all_kinds ? ' ' : kind) + std::string(10, ' ') + "000000000";
    const std::string to = std::string("H") + (all_kinds ? high : kind) + highs + "999999000";

    BrFormat(1, fmsg("pattern_code"), BR_TEXT, 13, 0, nullptr);
    brfmtfld(1, code_column);
    BrFormat(2, fmsg("start_date"), BR_TEXT, 8, 0, nullptr);
    brfmtfld(2, date_column);
    // Headers have the same places in the combined record, so these offsets serve both layouts.
    brformat(3, fmsg("cycle"), BR_NUMBER, 9, offsetof(wspatth_row, cycle), 0, 4);
    brformat(4, fmsg("description"), BR_TEXT, 41, offsetof(wspatth_row, description));
    brrange(from.c_str(), to.c_str());
    const int h = wspatt_handle(WS_PATTERN_HEADER);
    if (!combined()) return browse(4, h, key, kBrowseKey, 1, header, sizeof(wspatth_row)) == 9 ? -1 : 0;
    work_record w;
    if (browse(4, h, key, kBrowseKey, 1, w.bytes, sizeof w.bytes) != 9) return 0;
    wspatt_from_combined(WS_PATTERN_HEADER, header, w.bytes);
    return -1;
}

int ws_pattern_exists(char kind, const char* code, void* work) {
    char* w = static_cast<char*>(work);
    const std::string code_text(field_text(code ? code : "", 10));
    char key[WS_PATTERN_KEY_FIELD + 8] = {};
    std::snprintf(key, sizeof key, "H%c%-10.10s%06d%03d", kind, code_text.c_str(), 0, 0);
    field_set(w, sizeof(wspatth_row::pattern_key), key);
    // The exact key has date and number zero; when no such header is on file, the next one in key
    // order is the earliest dated one of the code, if it has any.
    if (!ReadPA(WS_PATTERN_HEADER, key, 0, work)) ReadNEXTPA(WS_PATTERN_HEADER, key, 0, work);
    char padded[11];
    std::snprintf(padded, sizeof padded, "%-10.10s", code_text.c_str());
    // errcode has to be tested as well, because work was given the wanted key beforehand and would
    // match after a failed read. Comparing all ten padded places keeps AB from matching ABC.
    return errcode >= 0 && w[0] == 'H' && w[1] == kind && std::memcmp(w + 2, padded, 10) == 0 ? -1 : 0;
}
