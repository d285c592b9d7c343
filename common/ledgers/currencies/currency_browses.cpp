// Browses of currencies and currency types, and the work table from which
// a user picks several currencies for a run.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_internal.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/input.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "records/tables/generic.h"

using namespace currency_detail;

namespace {

// cencur.m holds type rows (no currency) and currency rows (no type) in
// the same order as the rows a browse wants: those are not shown.
int has_currency(const char* row) { return !blank(text_of(reinterpret_cast<const currency_rec*>(row)->currency_b, 3)); }
int has_type(const char* row) { return !blank(text_of(reinterpret_cast<const currency_rec*>(row)->currency_type, 2)); }

// The frequency letters the type browse keeps ("" keeps every type).
std::string& type_filter() {
    static std::string f;
    return f;
}
// Row test called by the browse. It is handed only the row, so the wanted letters come from
// type_filter(), which cecutyp_browse sets beforehand. With "PY" a row with frequency P passes and
// one with S does not; a row with an empty frequency passes only when there is no filter.
int type_passes(const char* row) {
    const std::string& f = type_filter();
    if (blank(f)) return 1;
    const std::string letter = text_of(reinterpret_cast<const cecutyp_row*>(row)->frequency, 2);
    return !letter.empty() && f.find(letter[0]) != std::string::npos;
}

// The one selection table of the process. The name is kept beside the handle because the drop
// needs it after the close; a handle of -1 means no table is open.
struct select_table_state {
    std::string name;
    int handle = -1;
};
select_table_state& select_table() {
    static select_table_state s;
    return s;
}

// Common ending of a browse without a choice: the caller gets a zeroed record and no leftover
// function key.
void abandoned(void* record, size_t size) {
    std::memset(record, 0, size);
    fnkey = 0;
}

}  // namespace

// With the pair tables the handle is not used: cecucod_browse does the work and its row is
// converted to the common record. The classic branch browses the given handle on key 2, starting
// at the code padded with blanks to the key's three characters.
bool currency_browse(int handle, char* code, currency_rec* record) {
    if (pair_family()) {
        cecucod_row row{};
        if (cecucod_browse(code, &row)) {
            curr_record_from_cecucod(record, &row);
            return true;
        }
        abandoned(record, sizeof *record);
        return false;
    }
    currency_rec row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", padded(code ? code : "", 3).c_str());
    BrFormat(1, fmsg("currency_code"), BR_TEXT, 3, 0, row.currency_b, 3);
    BrFormat(2, fmsg("description"), BR_TEXT, 31, 0, row.description);
    // A currency and its rate definitions are separate rows with the same code; without this each
    // would appear as a line of its own.
    BrNodupl(3);
    BrSelrec(has_currency);
    if (browse(2, handle, key, 10, 2, &row, sizeof row) == 9) {
        *record = row;
        field_set(code, 4, text_of(row.currency_b, 3));
        return true;
    }
    abandoned(record, sizeof *record);
    return false;
}

// When the user leaves without F9, code and row stay as they were; currency_browse does the
// clearing for its own callers.
bool cecucod_browse(char* code, cecucod_row* row) {
    // The columns point into this local row, and the browse is given the same row as its buffer,
    // so the two must stay together.
    cecucod_row shown{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", padded(code ? code : "", 3).c_str());
    BrFormat(1, col_caption("currency_code"), BR_TEXT, 3, 0, shown.currency_code);
    BrFormat(2, col_caption("description"), BR_TEXT, 31, 0, shown.description);
    int columns = 2;
    // The increment numbers the extra column and also raises the count passed to browse, so the
    // two agree: 2 columns without the indicator, 3 with it.
    if (using_da0659()) BrFormat(++columns, col_caption("obsolete_indicator"), BR_TEXT, 1, 0, shown.obsolete_indicator);
    if (browse(columns, FileOpen(FILE_CECUCOD, 1), key, 3, 1, &shown, sizeof shown) != 9) return false;
    // The chosen row is read again, so that a row deleted meanwhile is not
    // handed out.
    const std::string chosen = text_of(shown.currency_code, sizeof shown.currency_code);
    if (!pair_table_read(FILE_CECUCOD, 1, padded(chosen, 3), row)) {
        // A chosen row that has vanished is reported as if the user had pressed F1.
        fnkey = gotkey = 1;
        return false;
    }
    field_set(code, 4, chosen);
    return true;
}

bool currency_type_browse(int handle, char* type, currency_rec* record) {
    if (pair_family()) {
        cecutyp_row row{};
        // The empty filter also replaces any letters left from an earlier filtered browse.
        if (cecutyp_browse(type, &row, "")) {
            curr_type_record_from_cecutyp(record, &row);
            return true;
        }
        abandoned(record, sizeof *record);
        return false;
    }
    currency_rec row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", padded(type ? type : "", 2).c_str());
    BrFormat(1, fmsg("currency_type"), BR_TEXT, 2, 0, row.currency_type, 2);
    BrFormat(2, fmsg("description"), BR_TEXT, 31, 0, row.type_description);
    BrNodupl(2);
    BrSelrec(has_type);
    if (browse(2, handle, key, 10, 3, &row, sizeof row) == 9) {
        *record = row;
        field_set(type, 3, text_of(row.currency_type, 2));
        return true;
    }
    abandoned(record, sizeof *record);
    return false;
}

bool cecutyp_browse(char* type, cecutyp_row* row, const char* filter) {
    cecutyp_row shown{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", padded(type ? type : "", 2).c_str());
    // Set on every call, since the static keeps its value between browses; a null filter counts as
    // none.
    type_filter() = filter ? filter : "";
    BrFormat(1, col_caption("currency_type"), BR_TEXT, 2, 0, shown.currency_type);
    BrFormat(2, col_caption("description"), BR_TEXT, 31, 0, shown.description);
    BrFormat(3, col_caption("frequency"), BR_TEXT, 1, 0, shown.frequency);
    BrSelrec(type_passes);
    if (browse(3, FileOpen(FILE_CECUTYP, 1), key, 2, 1, &shown, sizeof shown) != 9) return false;
    const std::string chosen = text_of(shown.currency_type, sizeof shown.currency_type);
    if (!pair_table_read(FILE_CECUTYP, 1, padded(chosen, 2), row)) {
        fnkey = gotkey = 1;
        return false;
    }
    field_set(type, 3, chosen);
    return true;
}

// Any action other than 'C' and 'D' changes nothing and just returns the current handle.
int currency_select_table(char action) {
    select_table_state& s = select_table();
    if (action == 'C') {
        std::string dir = std::string(rtrim(syskey_get("WORKDD", "00")));
        // A slash is added only to a non-empty directory that lacks one: "/work" gives
        // "/work/cu17.t" for unique number 17, while an empty setting gives the bare file name.
        if (!dir.empty() && dir.back() != '/') dir += '/';
        char name[512];
        std::snprintf(name, sizeof name, "%scu%ld.t", dir.c_str(), uniqueno());
        s.name = name;
        dbi_create(name, 0, static_cast<int>(sizeof(currency_select_row)), -1, 1, {{0, 3}});
        AOpen(name, nullptr, 1, &s.handle, 1, 0);
        if (s.handle < 0) s.handle = -1;
    } else if (action == 'D') {
        // The selection table stays open from 'C' across calls until here.
        if (s.handle >= 0) dbi_close(s.handle, 0);
        // The close comes before the drop. Clearing the name and handle afterwards makes a second
        // 'D' do nothing but return -1.
        if (!s.name.empty()) dbi_drop(s.name.c_str(), 0, 1);
        s.name.clear();
        s.handle = -1;
    }
    return s.handle;
}

int currency_select_table_drop() { return currency_select_table('D'); }

int currency_select_table_fill(int* handle, int popup) {
    *handle = currency_select_table('C');
    // Without a table there is nothing to fill: the caller sees a negative handle and 0 rows.
    if (*handle < 0) return 0;
    // The work takes a moment on large tables: the key line says so.
    if (popup == -1) fkeys(fmsg("creating_temp"));
    const bool pairs = pair_family();
    // Comparing with the last code written is enough only because the rows are read in code order:
    // CHF, CHF, EUR gives two rows. Rows with a blank code are passed over and leave this value
    // alone.
    std::string previous;
    int written = 0;
    char key[RECORD_KEY_MAX + 1] = {};
    // The first pass reads the first row, and each later one, also after a continue, the next; the
    // loop ends at the first read that returns nothing.
    for (char mode = 'F';; mode = 'N') {
        std::string code, description;
        if (pairs) {
            cecucod_row row{};
            if (!FileRead(FILE_CECUCOD, 1, mode, 1, key, 0, &row, 0)) break;
            code = text_of(row.currency_code, sizeof row.currency_code);
            description = text_of(row.description, sizeof row.description);
        } else {
            currency_rec row{};
            if (!FileRead(FILE_CENCUR, 1, mode, 2, key, 0, &row, 0)) break;
            code = text_of(row.currency_b, 3);
            description = text_of(row.description, sizeof row.description);
        }
        // cencur.m holds several rows per code (the currency and its rate
        // definitions): each code once.
        if (blank(code) || same(code, previous)) continue;
        previous = code;
        currency_select_row out{};
        field_set(out.code, code);
        field_set(out.description, description);
        // Only rows really written are counted, so the result can be lower than the number of
        // distinct codes.
        if (AWrite(*handle, &out, sizeof out, 0) >= 0) ++written;
    }
    if (popup == -1) fkeys("");
    return written;
}

int currency_select_browse(int handle, int most, char* code) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The start position is taken from code before the next line blanks it; in the other order the
    // browse would lose its starting point. Blanking it early means that the returns of 0 below
    // leave it empty.
    std::snprintf(key, sizeof key, "%s", padded(code, 3).c_str());
    field_set(code, 4, "");
    if (most == 0) return 0;
    currency_select_row row{};
    BrFormat(1, fmsg("currency_code"), BR_TEXT, 3, 0, row.code);
    BrFormat(2, fmsg("description"), BR_TEXT, 31, 0, row.description);
    BrSelect(0, most);
    // Only F1 abandons the selection; after any other key the marked rows are collected.
    if (browse(2, handle, key, 3, 1, &row, sizeof row) == 1) return 0;
    int chosen = 0;
    std::string only;
    // Marked keys are fetched by index until a blank one comes back.
    for (int i = 0;; ++i) {
        const std::string selected = brselkey(i);
        if (blank(selected)) break;
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", selected.c_str());
        currency_select_row r{};
        if (ARead(handle, DBI_EQUAL, k, 1, 1, &r, sizeof r) < 0) continue;
        field_set(r.selected, "Y");
        // A row that cannot be read or rewritten is skipped without being counted, so the result
        // equals the number of rows that received the flag here.
        if (ARewrite(handle, &r, sizeof r, 0) < 0) continue;
        ++chosen;
        only = text_of(r.code, sizeof r.code);
    }
    // The loop leaves the last flagged code in only, which is the answer just when the count is 1:
    // EUR alone gives 1 and "EUR", EUR with GBP gives 2 and "".
    field_set(code, 4, chosen == 1 ? only : std::string());
    return chosen;
}
