// The clerk's choice of the layers an issue takes: the browse of the
// product's layers with its searches, the chosen rows with their
// questions and quantity entry, and the issue of the chosen rows.
#include "common/stock/issue_selection/batch_select.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/allocation/batch_screens.h"
#include "common/stock/allocation/queue_attributes.h"
#include "common/stock/issue_reservations/issue_reservations.h"
#include "common/stock/stock_issue/issue_services.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_status/stock_status.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/browse_memory.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/ou_feed.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/dir_table.h"
#include "records/services/using.h"
#include "tables/extensions_stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

// A layer key is the first 28 bytes of a queue row. Allocation and reservation keys begin with it,
// and every sort key of the browse ends with it.
constexpr int LAYER_KEY = 28;            // stock key (22) and sequence (6)
// 56 characters. Order L has no index key, so its first 28 characters are blank and the layer key
// alone decides the place of a row.
constexpr int SORT_KEY = 2 * LAYER_KEY;  // the order's index key, then the layer key
constexpr int PROJECT = 20;
// The cycle of browse orders, read left to right by fifo_next_order. starting_order accepts a
// setting only when its first letter is one of these.
constexpr const char* LETTERS = "LESB";
constexpr const char* FORM = "batch_select";
constexpr int OU_STOCK_QUEUE_FILE = 959;  // oupste.m

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Also cuts longer text, so the result has exactly width characters. Composed keys rely on that,
// as their parts are found again by position.
std::string pad(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

// Relies on the stock key and sequence being the first fields of the queue row. Zero bytes become
// blanks, since one left inside would end the key early wherever it is formatted through c_str().
std::string layer_key_of(const stque_row& layer) {
    std::string key(reinterpret_cast<const char*>(&layer), LAYER_KEY);
    for (char& c : key)
        if (c == '\0') c = ' ';
    return key;
}

// One row the browse shows: the layer and what the issue sees of it.
#pragma pack(push, 1)
struct view_row {
    // The columns of the browse point at the fields of one static view_row, so all they show
    // without a callback must be held here by value.
    stque_row layer;
    double allocated;         // allocated to the document line
    double reserved;          // reserved for the project
    char date_key[11];        // the order's index date, blank for L
    char pallet[21];
    char lot[11];             // the attribute row's lot
    char receipt_time[11];
};
#pragma pack(pop)

struct view {
    // In order E a row sorts by its expiry_key and then by its layer key, in order L by 28 blanks
    // and then its layer key. The second half is also how take_marked gets from a marked row back
    // to its layer.
    std::string key;  // sort key: index date key (28) and layer key
    view_row row;
};

// What one manual selection works with.
struct batch_call {
    fifo_issue_args args;
    stock_row* stock = nullptr;
    std::string stock_key;
    // Selects the filter of the browse: K, N, T and X need free or reserved stock, B adds the
    // batch, and the others go through row_ok. S and W also bring in allocations, and R asks
    // before it is abandoned.
    char letter = ' ';
    char order = 'L';
    int dp = 0;
    int vdp = 2;
    double asked = 0;
    // Has two meanings in turn. During the rounds choose_row counts here what is planned, so that
    // rest_of shrinks; issue_chosen then sets it to zero and counts what the layers really gave.
    double issued = 0;
    double uninspected_issued = 0;
    double reserved_issued = 0;
    // Set once a reservation row has been reduced. It decides whether fifo_project_resv_take is
    // called before the commit.
    bool reserved_used = false;
    std::string project;       // padded to 20, blank for none
    bool resv_on = false;      // the project's reservations may be used
    std::string alloc_ref;     // S and W: letter and document, else empty
    std::string batch_filter;  // B: the batch named
    bool serial = false;       // serial-numbered product
    bool expiry = false;       // STEXPIRY YES
    long today = 0;
    // The three table handles stay at -1 while a table plays no part in this issue, and the code
    // tests for that before it reads or unlocks allocations and reservations.
    int queue = -1;
    int allocs = -1;
    int reservations = -1;
    // The most rows one round can mark, equal to the lines of the form that show_rows fills.
    int rows_limit = 1;
    // The rows of the round under way only. take_marked starts them afresh, and choose_row copies
    // them to chosen once the clerk has agreed.
    std::vector<fifo_batch_row> rows;
    // The pallet filter of the last search that matched several layers.
    bool pallet_on = false;
    std::string pallet_lot, pallet_number;
    // Set in the order the layers are read, which need not be the order the browse shows.
    // code_search falls back on it when the browse has no current key.
    std::string saved_key;     // the last row the filters accepted
    std::vector<view> shown;   // the rows of the browse under way
    // Points into a local buffer of browse_layers, so it is valid only while the browse runs and
    // is null otherwise.
    char* browse_key = nullptr;
    // The key functions only set these two flags. They are acted on after browse_records has
    // returned, because the shown rows must not be replaced under a running browse.
    bool reorder = false;
    bool refilter = false;
    bool failed = false;
    // What the rounds chose, issued together once the clerk has ended the
    // last round, so that no round's browse or question waits with an
    // earlier round's issue written; and what each chosen layer then
    // stands to lose, by layer key, for the later rounds to show and offer
    // the layers as they will be.
    struct pending_take {
        // The four parts are kept apart because a take lowers the layer's quantity in full, but
        // its free quantity only by what neither an allocation nor a reservation covers.
        double quantity = 0, free = 0, allocated = 0, reserved = 0;
    };
    std::vector<fifo_batch_row> chosen;
    std::map<std::string, pending_take> pending;
};

// The browse calls its key functions and row filters without a context argument, so they find the
// call here. It is set only around browse_records and null at other times, when the exported
// filters refuse every row.
batch_call* current = nullptr;

// What an earlier round chose of the layer of key (nothing when none).
batch_call::pending_take pending_of(const batch_call& c, const std::string& key) {
    const auto at = c.pending.find(key);
    return at == c.pending.end() ? batch_call::pending_take{} : at->second;
}

// The layer as read, less what earlier rounds chose of it.
void less_pending(const batch_call& c, stque_row& layer) {
    const batch_call::pending_take p = pending_of(c, layer_key_of(layer));
    layer.quantity = pellround(layer.quantity - p.quantity, c.dp);
    layer.free_quantity = pellround(layer.free_quantity - p.free, c.dp);
}

// The allocation key is the layer key in 28 characters and the letter and document in 15. A
// missing row is an ordinary answer of 0, so errcode is put back and callers do not see the failed
// read.
double allocated_to_line(const batch_call& c, const stque_row& layer) {
    if (c.alloc_ref.empty() || c.allocs < 0) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-28.28s%-15.15s", layer_key_of(layer).c_str(), c.alloc_ref.c_str());
    stalloc_row a{};
    const int kept = errcode;
    const bool found = ARead(c.allocs, DBI_EQUAL, key, 1, 0, &a, sizeof a) >= 0;
    errcode = kept;
    if (!found) return 0;
    // An allocation of 5 of which an earlier round chose 3 leaves 2. The floor of 0 covers an
    // allocation that has become smaller since that round.
    return std::max(0.0, pellround(double(a.alloc_qty) - pending_of(c, layer_key_of(layer)).allocated, c.dp));
}

// What the project still has reserved on the layer after earlier rounds, not below 0. It is 0 at
// once when the project may not use reservations, so callers need no test of their own.
double reserved_of(const batch_call& c, const stque_row& layer) {
    if (!c.resv_on) return 0;
    const double reserved = fifo_reserved_qty(layer, c.project.c_str());
    return std::max(0.0, pellround(reserved - pending_of(c, layer_key_of(layer)).reserved, c.dp));
}

bool held(const stque_row& layer) { return queue_attr_held(layer)[0] == 'y'; }

// The attribute row's lot and pallet of the layer, blank without one.
void attributes_of(const stque_row& layer, std::string& lot, std::string& pallet) {
    stquea_row a{};
    const int kept = errcode;
    if (queue_attr_read(layer_key_of(layer).c_str(), &a, 1)) {
        lot = text_of(a.lotno, 10);
        pallet = text_of(a.pallet_number, 20);
    } else {
        lot.clear();
        pallet.clear();
    }
    errcode = kept;
}

// Allocations, inspection and the held status play no part here. The layer must already be reduced
// by less_pending, while reserved_of takes off its own pending part.
bool row_ok_transfer(const batch_call& c, const stque_row& layer) {
    return pellround(layer.free_quantity, c.dp) > 0 || pellround(reserved_of(c, layer), c.dp) > 0;
}

// An empty filter lets every layer with free or reserved stock through. Otherwise the batch must
// match exactly once trailing blanks are gone.
bool row_ok_batch(const batch_call& c, const stque_row& layer) {
    return row_ok_transfer(c, layer) &&
           (c.batch_filter.empty() || text_of(layer.batch_number, 10) == c.batch_filter);
}

// The full filter. Because of the && the allocation is read only when nothing is free, and the
// reservation only when nothing is allocated either, so most of the cost falls on layers that are
// used up.
bool row_ok(const batch_call& c, const stque_row& layer) {
    if (!(pellround(layer.quantity, c.dp) > 0)) return false;
    // With the setting F a layer marked N cannot be chosen at all. Under other settings it passes,
    // and show_rows may mark it as uninspected.
    if (st_settings().inspect == 'F' && layer.passed[0] == 'N') return false;
    if (!(pellround(layer.free_quantity, c.dp) > 0) && !(pellround(allocated_to_line(c, layer), c.dp) > 0) &&
        !(pellround(reserved_of(c, layer), c.dp) > 0))
        return false;
    if (using_da0545() && held(layer)) return false;
    if (c.pallet_on) {
        std::string lot, pallet;
        attributes_of(layer, lot, pallet);
        // Compares the lot and pallet of the attribute row, the same fields pallet_search matched,
        // so the filtered browse lists the layers that search found.
        if (lot != c.pallet_lot || pallet != c.pallet_number) return false;
    }
    return true;
}

// The filter of the letter; a shown row's key becomes the saved key.
bool passes(batch_call& c, const stque_row& layer) {
    bool ok;
    if (std::strchr("KNTX", c.letter))
        ok = row_ok_transfer(c, layer);
    else if (c.letter == 'B')
        ok = row_ok_batch(c, layer);
    else
        ok = row_ok(c, layer);
    if (ok) c.saved_key = layer_key_of(layer);
    return ok;
}

// Null stands for order L, where load_rows leaves the date column and the first half of the sort
// key blank.
const char* index_key_of(char order, const stque_row& layer) {
    return order == 'E' ? layer.expiry_key : order == 'S' ? layer.sellby_key : order == 'B' ? layer.bestbefore_key
                                                                                            : nullptr;
}

// The rows of the browse in the order of the letter.
void load_rows(batch_call& c) {
    // Rebuilds the whole list, so anything still holding a pointer or an index into shown is
    // invalid afterwards.
    c.shown.clear();
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", c.stock_key.c_str());
    const int kept = errcode;
    // Sets the starting position from the bare 22-character stock key. Its result is not looked
    // at, since the loop below checks the stock key of each row it reads and stops at the first
    // one of another product.
    ARead(c.queue, DBI_EQUAL, key, 1, 0, nullptr, 0);
    stque_row layer{};
    while (ARead(c.queue, DBI_NEXT, nullptr, 1, 0, &layer, sizeof layer) >= 0 &&
           std::memcmp(layer.stock_key, c.stock_key.data(), STOCK_KEY_LENGTH) == 0) {
        // Has to come before the filter: a layer with 10 free, all chosen in an earlier round,
        // then counts as 0 free and drops out unless an allocation or reservation still keeps it
        // in.
        less_pending(c, layer);
        if (!passes(c, layer)) continue;
        view v{};
        v.row.layer = layer;
        v.row.allocated = allocated_to_line(c, layer);
        v.row.reserved = reserved_of(c, layer);
        const char* index_key = index_key_of(c.order, layer);
        std::string sort = index_key ? std::string(field_text(index_key, LAYER_KEY)) : std::string();
        if (index_key)
            std::snprintf(v.row.date_key, sizeof v.row.date_key, "%s", fifo_date_key_text(index_key).c_str());
        std::string lot, pallet;
        attributes_of(layer, lot, pallet);
        std::snprintf(v.row.lot, sizeof v.row.lot, "%s", lot.c_str());
        std::snprintf(v.row.pallet, sizeof v.row.pallet, "%s", pallet.c_str());
        stque_ext ext{};
        stque_attr_fill(layer, ext);
        std::snprintf(v.row.receipt_time, sizeof v.row.receipt_time, "%s", text_of(ext.receipt_time, 10).c_str());
        // Both halves must be exactly 28 characters, as code_search and take_marked cut the key at
        // that position.
        v.key = pad(sort, LAYER_KEY) + layer_key_of(layer);
        c.shown.push_back(v);
    }
    // The loop normally ends on a failed read or on another product's row, neither of which is an
    // error the caller should find in errcode.
    errcode = kept;
    // Layers with equal index keys fall back to layer key order, so the list keeps a steady order
    // each time it is loaded again.
    std::sort(c.shown.begin(), c.shown.end(), [](const view& a, const view& b) { return a.key < b.key; });
}

// Padded with blanks on the right to 20 characters: 7.5 with 2 decimals gives "7.50" and sixteen
// blanks. Text meant for a message has to be trimmed first.
std::string qty_text(double v, int dp) {
    char t[48];
    std::snprintf(t, sizeof t, "%-20.*f", dp, v);
    return t;
}

// ----------------------------------------------------------- browse keys

int reorder_key() {
    // The order itself changes later, in browse_layers, and fifo_batch_select then starts the next
    // browse.
    current->reorder = true;
    BrEnsue(1);
    return 0;
}

// Takes the place of the search on the same key in orders E, S and B, so that searches run only in
// order L.
int bell_key() {
    bell();
    BrEnsue(0);
    return 0;
}

// Moves the browse to the first shown row at or after the current one
// (wrapping to the first) whose code matches; the product's first row
// without a code.
void code_search(batch_call& c) {
    const std::string form = "browse_search";
    char code[21] = "";
    openform(form);
    putfield(form, "prompt", fmsg(c.serial ? "serial_prompt" : "batch_prompt"));
    allowkey({1, 9, 0});
    const int key = getfield(form, 0, {{"code", c.serial ? "S20" : "S10", code}});
    allowkey({0});
    closform(form);
    if (key != 9) return;
    // Trailing blanks go here as they do in text_of, so a short code typed into a wide field can
    // still match.
    const std::string wanted(rtrim(code));
    if (wanted.empty() || c.shown.empty()) {
        WBrRepos("");
        return;
    }
    // From the row under the cursor, else from the last row the filters
    // accepted.
    size_t start = 0;
    // The keys in shown are ascending, so the first one not below the current key is the current
    // row or the next one after it.
    if (c.browse_key && c.browse_key[0]) {
        const std::string from(c.browse_key);
        while (start < c.shown.size() && c.shown[start].key < from) ++start;
    } else {
        while (start < c.shown.size() && c.shown[start].key.compare(LAYER_KEY, LAYER_KEY, c.saved_key) != 0) ++start;
        // No shown row has the saved key, so the search begins at the top.
        if (start == c.shown.size()) start = 0;
    }
    // Visits each row once. With five rows and start 3 the order is 3, 4, 0, 1, 2. When no row
    // matches, the browse is left where it is.
    for (size_t n = 0; n < c.shown.size(); ++n) {
        const view& v = c.shown[(start + n) % c.shown.size()];
        const std::string have = c.serial ? text_of(v.row.layer.serial_number, 20) : text_of(v.row.layer.batch_number, 10);
        if (have == wanted) {
            WBrRepos(v.key.c_str());
            return;
        }
    }
}

// The layers of one lot and pallet: none "pallet_not_found", one the
// browse moves to it, more the pallet filter lists only them.
void pallet_search(batch_call& c) {
    const std::string form = "pallet_search";
    char lot[11] = "";
    char pallet[21] = "";
    openform(form);
    allowkey({1, 9, 0});
    const int key = getfield(form, 0, {{"lot_number", "", lot}, {"pallet_number", "", pallet}});
    allowkey({0});
    closform(form);
    if (key != 9) return;
    const std::string want_lot(rtrim(lot)), want_pallet(rtrim(pallet));
    // The pointers lead into shown, which nothing changes before they are used. Two finds are
    // enough to tell one match from several, so the scan stops there.
    std::vector<const view*> found;
    for (const view& v : c.shown) {
        if (v.row.lot != want_lot || v.row.pallet != want_pallet) continue;
        found.push_back(&v);
        if (found.size() == 2) break;
    }
    if (found.empty()) {
        fpopmsg("pallet_not_found", want_lot, want_pallet);
    } else if (found.size() == 1) {
        WBrRepos(found[0]->key.c_str());
    } else {
        fpopmsg("more_than_one_pallet", want_lot, want_pallet);
        // load_rows reads the filter on its next run, so it has to be complete before the browse
        // ends. It lasts until fifo_batch_select starts its next round.
        c.pallet_on = true;
        c.pallet_lot = want_lot;
        c.pallet_number = want_pallet;
        c.refilter = true;
        BrEnsue(1);
    }
}

int search_key() {
    batch_call& c = *current;
    BrEnsue(-1);
    if (using_da0405() || using_da0545()) {
        // The two entries answer as 2 and 3, not 1 and 2. Any other answer leaves the browse as it
        // was.
        const int pick = pcselbrw({c.serial ? "serial_search" : "batch_search", "pallet_search"});
        if (pick == 2) code_search(c);
        if (pick == 3) pallet_search(c);
        return 0;
    }
    code_search(c);
    return 0;
}

// -------------------------------------------------------------- browse

int held_desc_column(char* out, size_t size, const char*) {
    std::snprintf(out, size, "%s", stock_status_shown().held_desc);
    return 0;
}

int status_desc_column(char* out, size_t size, const char*) {
    std::snprintf(out, size, "%s", stock_status_shown().status_desc);
    return 0;
}

// On entry col is the next free column number, and on return it is one more than the number
// declared, which is why browse_layers passes col - 1. The fields belong to row, which must
// outlive the browse.
void declare_columns(batch_call& c, view_row& row, int& col) {
    const char lifo_fifo = st_settings().lifo_fifo;
    const bool queue_kept = lifo_fifo == 'L' || lifo_fifo == 'F';
    const bool traceable = c.stock->traceability[0] != 'N';
    const bool da0545 = using_da0545() && queue_kept && traceable;
    // Twenty columns in order L and nineteen in the others. Once the limit is reached, later
    // columns are dropped without a message, so the order of the calls below is also their
    // priority.
    const int limit = 20 - (c.order != 'L' ? 1 : 0);
    auto add = [&](const char* title, int type, int width, int decimals, const void* field, int size = 0) {
        if (col > limit) return;
        BrFormat(col++, fmsg(title), type, width, decimals, field, size);
    };
    // The date that orders the browse comes first, taken from the index key. The plain column of
    // the same date is then left out further down, so it does not appear twice.
    if (c.order == 'E') add("expiry_date", BR_TEXT, 10, 0, row.date_key);
    if (c.order == 'S') add("sell_by", BR_TEXT, 10, 0, row.date_key);
    if (c.order == 'B') add("best_before", BR_TEXT, 10, 0, row.date_key);
    if (c.serial) add("serial_number", BR_TEXT, 20, 0, row.layer.serial_number);
    add("batch", BR_TEXT, c.serial ? 11 : 10, 0, row.layer.batch_number);
    add("lotno", BR_TEXT, 11, 0, row.layer.lot_number);
    if (using_da0405() && queue_kept && syskey_yes("STPALINFO", "00") && traceable)
        add("pallet_number", BR_TEXT, 20, 0, row.pallet);
    add("bin", BR_TEXT, 11, 0, row.layer.bin);
    add("date_received", BR_TEXT, 9, 0, row.layer.receipt_date);
    if (using_da0526()) add("txn_time", BR_TEXT, 10, 0, row.receipt_time);
    if (c.order != 'E') add("expiry_date", BR_TEXT, 9, 0, row.layer.expiry_date);
    if (c.order != 'S') add("sell_by", BR_TEXT, 9, 0, row.layer.sellby_date);
    if (c.order != 'B') add("best_before", BR_TEXT, 9, 0, row.layer.bestbefore_date);
    add("source", BR_TEXT, 11, 0, row.layer.source_reference);
    add("conformity", BR_TEXT, 21, 0, row.layer.certificate);
    add("br_free_qty", BR_NUMBER, 8, c.dp, &row.layer.free_quantity, 8);
    if (!c.alloc_ref.empty()) add("allocated", BR_NUMBER, 8, c.dp, &row.allocated, 8);
    if (c.resv_on) add("br_res_qty", BR_NUMBER, 8, c.dp, &row.reserved, 8);
    add("cost", BR_NUMBER, 8, c.vdp, &row.layer.unit_cost, 8);
    add("inspected", BR_TEXT, 1, 0, row.layer.passed);
    add("inspector", BR_TEXT, 5, 0, row.layer.inspector);
    add("inspection_date", BR_TEXT, 9, 0, row.layer.inspection_date);
    // Columns without a field get their text from a callback. The test on col makes sure that add
    // really declared the column; otherwise the callback would be set for a number that has none.
    if (da0545 && std::strchr("TNX", c.letter)) {
        const int first = col;
        add("held_flag", BR_TEXT, 1, 0, nullptr);
        if (col > first) brfmtfld(first, queue_held_flag_column);
        const int second = col;
        add("held_reason", BR_TEXT, 10, 0, nullptr);
        if (col > second) brfmtfld(second, queue_held_reason_column);
    }
    if (da0545) {
        const int at = col;
        add("status_code", BR_TEXT, 10, 0, nullptr);
        if (col > at) brfmtfld(at, queue_status_code_column);
    }
    // The descriptions come from what the code columns of the same row
    // found.
    if (da0545 && std::strchr("TNX", c.letter)) {
        const int at = col;
        add("held_reason_desc", BR_TEXT, 30, 0, nullptr);
        if (col > at) brfmtfld(at, held_desc_column);
    }
    if (da0545) {
        const int at = col;
        add("status_desc", BR_TEXT, 30, 0, nullptr);
        if (col > at) brfmtfld(at, status_desc_column);
    }
}

// The browse of one cycle: the key that ended it (9 with rows marked).
int browse_layers(batch_call& c) {
    // Comes round again only for the pallet filter. A change of order goes back to the caller,
    // which starts a new round with the chosen rows intact.
    for (;;) {
        c.reorder = false;
        c.refilter = false;
        load_rows(c);
        // Static and cleared each time. The columns are declared with addresses inside this row,
        // so it must be the very one browse_records is told to fill.
        static view_row row;
        std::memset(&row, 0, sizeof row);
        char key[SORT_KEY + 1] = {};
        int col = 1;
        BrTitle(fmsg("batch_select_title", c.stock_key));
        declare_columns(c, row, col);
        BrSelect(1, c.rows_limit);
        brfunc(4, reorder_key);
        brfunc(2, c.order == 'L' ? search_key : bell_key);
        brmsg(1, fmsg(c.order == 'L' ? "new_index_search" : "new_index"));
        br_memory<view> src{&c.shown};
        c.browse_key = key;
        // Must be set before browse_records, whose key functions use it without a test, and is
        // cleared as soon as it returns.
        current = &c;
        const int pressed = browse_records(col - 1, br_memory_read<view>, &src, key, SORT_KEY, &row, sizeof row);
        current = nullptr;
        c.browse_key = nullptr;
        if (c.refilter) continue;
        // The key is returned as well, so the caller has to look at reorder before it interprets
        // the key.
        if (c.reorder) c.order = fifo_next_order(c.order);
        return pressed;
    }
}

// ------------------------------------------------------------ the rows

void show_rows(const batch_call& c) {
    // Writes every line of the form up to rows_limit, with blanks beyond the chosen rows, so that
    // nothing of a longer earlier round stays on the screen.
    double total = 0, value = 0;
    for (int i = 1; i <= c.rows_limit; ++i) {
        const bool has = i <= static_cast<int>(c.rows.size());
        stque_row layer{};
        if (has) {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%s", c.rows[i - 1].layer_key.c_str());
            const int kept = errcode;
            // Read again without a lock, just for display. If the layer cannot be read the zeroed
            // row gives blank texts, while quantity and cost still come from the chosen row.
            ARead(c.queue, DBI_EQUAL, key, 1, 0, &layer, sizeof layer);
            errcode = kept;
        }
        const fifo_batch_row* r = has ? &c.rows[i - 1] : nullptr;
        std::string inspected = has ? text_of(layer.passed, 1) : "";
        std::string status;
        if (has && st_settings().inspect != 'N' && layer.passed[0] == 'N') status = fmsg("uninspected");
        if (has && c.expiry) {
            const long day = datchk(field_text(layer.expiry_date, 8));
            // A layer that expires on the day of the issue still counts as good, and a date that
            // gives no day is not treated as expired. Expired replaces the uninspected text set
            // above.
            if (day > 0 && day < c.today) {
                inspected = fmsg("expired_code");
                status = fmsg("expired");
            }
        }
        std::string lot, pallet;
        if (has) attributes_of(layer, lot, pallet);
        putarray(FORM, "batch", i, has ? text_of(layer.batch_number, 10) : "");
        putarray(FORM, "serial", i, has ? text_of(layer.serial_number, 20) : "");
        putarray(FORM, "lotno", i, has ? text_of(layer.lot_number, 10) : "");
        putarray(FORM, "bin", i, has ? text_of(layer.bin, 10) : "");
        putarray(FORM, "quantity", i, has ? qty_text(r->qty, c.dp) : "");
        putarray(FORM, "expiry", i, has ? text_of(layer.expiry_date, 8) : "");
        putarray(FORM, "inspected", i, inspected);
        putarray(FORM, "status", i, status);
        putarray(FORM, "cost", i, has ? qty_text(r->cost, c.vdp) : "");
        putarray(FORM, "inspector", i, has ? text_of(layer.inspector, 4) : "");
        putarray(FORM, "insp_date", i, has ? text_of(layer.inspection_date, 8) : "");
        putarray(FORM, "source", i, has ? text_of(layer.source_reference, 10) : "");
        putarray(FORM, "conformity", i, has ? text_of(layer.certificate, 20) : "");
        putarray(FORM, "pallet", i, pallet);
        if (has) {
            total += r->qty;
            value += r->qty * r->cost;
        }
    }
    putfield(FORM, "total_quantity", c.rows.empty() ? "" : qty_text(total, c.dp));
    // Only the sum is rounded to the value decimals, not each line, so small fractions of the
    // lines are not lost before they are added.
    putfield(FORM, "total_value", c.rows.empty() ? "" : qty_text(pellround(value, c.vdp), c.vdp));
}

double total_of(const batch_call& c) {
    double t = 0;
    for (const fifo_batch_row& r : c.rows) t += r.qty;
    return pellround(t, c.dp);
}

// Asked 10 and issued 4 leaves 6. Never negative, so an overfull choice leaves 0 to take.
double rest_of(const batch_call& c) {
    const double rest = pellround(c.asked - c.issued, c.dp);
    return rest > 0 ? rest : 0;
}

// Reads the layer of key with lock, the pop-up "queue_locked" while
// another user holds it. 1 read (and locked), 0 missing ("queue_gone").
int layer_locked(batch_call& c, const std::string& key, stque_row& layer) {
    const int status = alloc_read_locked(c.queue, 1, key.c_str(), &layer, sizeof layer, "queue_locked", key);
    // Any other negative status also gives 0, but without a message from here. Callers treat both
    // cases as a layer to leave out.
    if (status >= 0) return 1;
    if (status == MISSING) alloc_tell("queue_gone", key);
    return 0;
}

// The marked rows of the browse, each with what it offers.
void take_marked(batch_call& c) {
    // A marked layer that cannot be read is left out, so fewer rows than were marked may remain,
    // or none, which the caller reports as nothing selected.
    c.rows.clear();
    std::vector<std::string> keys;
    for (int n = 0; static_cast<int>(keys.size()) < c.rows_limit; ++n) {
        const std::string k = brselkey(n);
        if (k.empty()) break;
        // Takes the second half of the 56-character sort key. A shorter key is taken from its
        // start.
        keys.push_back(k.substr(k.size() >= SORT_KEY ? LAYER_KEY : 0, LAYER_KEY));
    }
    for (const std::string& key : keys) {
        stque_row layer{};
        if (!layer_locked(c, key, layer)) continue;
        // The lock only makes sure of a current reading. It goes before any question is asked, so
        // no other user waits on the clerk; issue_row locks the layer again.
        dbi_unlock(c.queue, 0);
        less_pending(c, layer);
        fifo_batch_row r;
        r.layer_key = key;
        r.cost = layer.unit_cost;
        // The allocation to the line is offered first, and the free quantity only when there is
        // none. Allocated 4 and free 6 offers 4, though the clerk may raise it to 10 in the
        // quantity entry.
        r.qty = pellround(allocated_to_line(c, layer), c.dp);
        if (!(r.qty > 0)) r.qty = pellround(layer.free_quantity, c.dp);
        const double reserved = pellround(reserved_of(c, layer), c.dp);
        if (reserved > 0) {
            const bool has_free = pellround(layer.free_quantity, c.dp) > 0;
            // With free stock the clerk decides, and key 9 takes the reservation. Without any, the
            // reservation is taken unasked. Free 5 and reserved 3 gives 3 after key 9 and
            // otherwise keeps the quantity found above.
            if (!has_free || poplist_keys({fmsg("ask_free_res", key)}, {1, 9}) == 9) {
                r.qty = reserved;
                r.reserved = reserved;
            }
        }
        if (c.expiry) {
            const long day = datchk(field_text(layer.expiry_date, 8));
            // Only a warning: the row is kept all the same.
            if (day > 0 && day < c.today) fpopmsg("expired_msg", text_of(layer.batch_number, 10));
        }
        c.rows.push_back(r);
    }
}

// What a chosen row may give at most: its allocation to the line plus its
// free quantity (its reservation instead for a reserved row). -1 when the
// layer cannot be read with lock.
double row_limit(batch_call& c, const fifo_batch_row& r) {
    // Locks and releases at once, like take_marked. Allocated 2 and free 5 allows 7; for a
    // reserved row with 3 reserved it is 5.
    stque_row layer{};
    if (!layer_locked(c, r.layer_key, layer)) return -1;
    dbi_unlock(c.queue, 0);
    less_pending(c, layer);
    return allocated_to_line(c, layer) + (r.reserved > 0 ? reserved_of(c, layer) : double(layer.free_quantity));
}

// The quantity entry: true when the entered quantities are to be issued.
bool quantity_entry(batch_call& c) {
    // The entry works on a copy, so leaving it with key 1 keeps the chosen rows as they were.
    std::vector<double> q;
    for (const fifo_batch_row& r : c.rows) q.push_back(r.qty);
    char format[16];
    std::snprintf(format, sizeof format, "N20.%d", c.dp);
    const std::string prompt = fmsg("list_189");
    for (;;) {
        // The first function gives the upper limit of a row. The second gives its label, the six
        // characters of the sequence that follow the 22 of the stock key.
        const int key = batch_qty_entry(
            FORM, q, format, prompt, c.dp, [&](size_t i) { return row_limit(c, c.rows[i]); },
            [&](size_t i) { return text_of(c.rows[i].layer_key.c_str() + 22, 6); });
        if (key == 1) return false;
        double sum = 0;
        for (double v : q) sum += v;
        sum = pellround(sum, c.dp);
        // Key 8 only shows the sum. A sum above what is still to be issued is shown in the same
        // way, and the entry goes on with the figures as typed.
        if (key == 8 || sum > rest_of(c)) {
            fpopmsg("batch_qty_is", std::string(rtrim(qty_text(sum, c.dp))));
            continue;
        }
        for (size_t i = 0; i < q.size(); ++i) {
            c.rows[i].qty = pellround(q[i], c.dp);
            // A reserved row stays reserved for its whole new quantity: 3 reduced to 2 becomes 2
            // reserved. A row from free stock stays at 0.
            c.rows[i].reserved = c.rows[i].reserved > 0 ? c.rows[i].qty : 0;
        }
        show_rows(c);
        return true;
    }
}

enum class next_step { issue, browse };

// The question over the chosen rows (with the quantity entry where it
// leads): issue them or show the browse again.
next_step settle_rows(batch_call& c) {
    const double rest = rest_of(c);
    // A single row that offers too much is cut without a question. Asked 10, issued 4 and a layer
    // offering 20 gives 6, which then meets the asked quantity exactly and goes on to the plain
    // confirmation.
    if (c.rows.size() == 1 && c.rows[0].qty > rest) {
        c.rows[0].qty = rest;
        if (c.rows[0].reserved > 0) c.rows[0].reserved = rest;
    }
    show_rows(c);
    const double total = total_of(c);
    const double asked = pellround(c.asked, c.dp);
    const double after = pellround(c.issued + total, c.dp);
    // Reached only with several rows, as one row has been cut above. The clerk must reduce them or
    // go back, because issuing them as they stand would exceed the asked quantity.
    if (after > asked) {
        if (poplist_keys({fmsg("reduce_qtys")}, {1, 9}) != 9) return next_step::browse;
        return quantity_entry(c) ? next_step::issue : next_step::browse;
    }
    // Serial-numbered stock gets one plain question even when less than asked was chosen; the
    // quantity entry is not offered.
    if (c.serial) return poplist_keys({fmsg("ser_confirm")}, {1, 9}) == 9 ? next_step::issue : next_step::browse;
    if (after < asked) {
        // 9 issues the smaller quantity and leaves the rest for another round, 8 opens the
        // quantity entry, and 1 returns to the browse.
        const int key = poplist_keys({fmsg("amend_qtys")}, {1, 8, 9});
        if (key == 9) return next_step::issue;
        if (key == 8) return quantity_entry(c) ? next_step::issue : next_step::browse;
        return next_step::browse;
    }
    if (poplist_keys({fmsg("confirm")}, {1, 9}) == 9) return next_step::issue;
    // Refusing the confirmation leads to the quantity entry first, and only leaving that returns
    // to the browse.
    return quantity_entry(c) ? next_step::issue : next_step::browse;
}

// ------------------------------------------------------ issuing the rows

// Reads the project's reservation row of the layer with lock: 1 read, 0
// missing ("bad_res_rec") or abandoned.
int reservation_locked(batch_call& c, const std::string& layer_key, stresrv_row& row, std::string& key) {
    // The key is 48 characters, the layer key and the project padded to 20. It is handed back
    // because the later reduction of the row needs it.
    key = layer_key + c.project;
    for (;;) {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key.c_str());
        ARead(c.reservations, DBI_EQUAL, k, 1, 1, &row, sizeof row);
        // Judges the read just made, so nothing may come between the two. Answer 1 goes on, -1
        // gives up, and anything else reads again.
        const int answer = fifo_lock_prompt("res_rec_locked", key.c_str());
        if (answer == 1) break;
        if (answer == -1) return 0;
    }
    // Going on does not mean that a row was found; a read that failed for another reason than a
    // lock shows here.
    if (errcode < 0) {
        alloc_tell("bad_res_rec", key);
        return 0;
    }
    return 1;
}

void status_update(batch_call& c, const stque_row& layer, double take) {
    stque_ext ext{};
    stque_attr_fill(layer, ext);
    // A failure is kept in the call, not returned. issue_row turns it into its own result, and the
    // whole transaction is then aborted.
    if (issue_layer_status_note(*c.stock, c.stock_key, layer, ext, take) != 0) c.failed = true;
}

// Issues one chosen row; false when the issue failed (a write failed).
bool issue_row(batch_call& c, const fifo_batch_row& r) {
    // Returning true also covers rows that are passed over, so that the other chosen rows still go
    // ahead. False stops everything and undoes the issue.
    if (!(r.qty > 0)) return true;
    if (r.layer_key.compare(0, STOCK_KEY_LENGTH, c.stock_key) != 0) {
        fpopmsg("que_select_error", r.layer_key);
        return true;
    }
    stque_row layer{};
    if (!layer_locked(c, r.layer_key, layer)) return true;
    struct unlock_all {
        batch_call& c;
        // Runs on every return from here on, including the failures, so a row's locks do not last
        // into the next one. The handles that may be -1 are tested first.
        ~unlock_all() {
            dbi_unlock(c.queue, 0);
            if (c.allocs >= 0) dbi_unlock(c.allocs, 0);
            if (c.reservations >= 0) dbi_unlock(c.reservations, 0);
        }
    } unlock{c};

    stresrv_row resv{};
    std::string resv_key;
    double reserved_part = r.reserved > 0 && c.reservations >= 0 ? r.reserved : 0;
    // The locks are taken in a fixed order: layer, reservation, allocation. All are held before
    // the first write, so a row given up on here has changed nothing.
    if (reserved_part > 0 && !reservation_locked(c, r.layer_key, resv, resv_key)) return true;

    stalloc_row alloc{};
    bool has_alloc = false;
    if (!c.alloc_ref.empty() && c.allocs >= 0) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-28.28s%-15.15s", r.layer_key.c_str(), c.alloc_ref.c_str());
        const int status = alloc_read_locked(c.allocs, 1, key, &alloc, sizeof alloc, "alloc_locked", key);
        has_alloc = status >= 0;
        // A missing allocation is no obstacle and counts as 0. One that could not be locked makes
        // the row be passed over.
        if (!has_alloc && status != MISSING) return true;
    }
    const double allocated = has_alloc ? double(alloc.alloc_qty) : 0;

    // What the layer really gave. All sums below use this figure and not the chosen quantity, as
    // the two may differ.
    const double take = fifo_issue_layer_take(c.args, layer, r.qty);
    if (take < 0) return false;
    if (!(take > 0)) return true;
    c.issued = pellround(c.issued + take, c.dp);
    if (layer.passed[0] == 'N') c.uninspected_issued = pellround(c.uninspected_issued + take, c.dp);

    // The allocation covers the take and more. Allocated 8 and take 5 leaves 3 allocated, and the
    // free quantity stays, since allocated stock was not part of it.
    if (has_alloc && pellround(allocated, c.dp) > pellround(take, c.dp)) {
        alloc.alloc_qty = pellround(allocated - take, c.dp);
        if (ARewrite(c.allocs, &alloc, sizeof alloc, 0) < 0) return false;
    } else {
        if (reserved_part > take) reserved_part = take;
        // Only what neither allocation nor reservation covers comes off the free quantity. Take 10
        // with 4 allocated and 3 reserved lowers it by 3. An allocation equal to the take lowers
        // it by nothing and is erased below.
        layer.free_quantity = pellround(layer.free_quantity - (take - allocated - reserved_part), c.dp);
        if (reserved_part > 0) {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%s", resv_key.c_str());
            if (!fifo_resv_reduce(resv, layer, c.project.c_str(), "", key, c.reservations, reserved_part, c.letter,
                                  c.dp, 0))
                return false;
            c.reserved_issued = pellround(c.reserved_issued + reserved_part, c.dp);
            c.reserved_used = true;
        }
        if (allocated > 0 && AErase(c.allocs) < 0) return false;
    }
    // The row is written with 0 <= quantity and free <= quantity whatever the stored figures were.
    // The clerk is told, and the issue goes on.
    if (layer.quantity < layer.free_quantity) {
        fpopmsg("free_qty_error", r.layer_key);
        layer.free_quantity = layer.quantity;
    }
    if (layer.quantity < 0) {
        fpopmsg("que_qty_error", r.layer_key);
        layer.quantity = 0;
        layer.free_quantity = 0;
    }
    layer.quantity = pellround(layer.quantity, c.dp);
    layer.free_quantity = pellround(layer.free_quantity, c.dp);
    if (ARewrite(c.queue, &layer, sizeof layer, 0) < 0) return false;
    if (OuInstalled()) {
        stque_row copy = layer;
        // The feed receives the movement, a negative quantity, and not what remains on the layer.
        // A copy is used so that the layer passed on below keeps its true quantity.
        copy.quantity = -take;
        ou_feed_change(OU_STOCK_QUEUE_FILE, reinterpret_cast<const char*>(&copy), nullptr, 0);
    }
    status_update(c, layer, take);
    return !c.failed;
}

// Keeps one chosen row for the issue at the end and counts it as issued:
// what it will take of its layer's quantity, its allocation to the line,
// its free quantity and the project's reservation, as issue_row takes it.
void choose_row(batch_call& c, const fifo_batch_row& r) {
    // A row without quantity or of another product is still kept, so that issue_row deals with it
    // at the end, but it counts neither as pending nor as issued.
    if (!(r.qty > 0) || r.layer_key.compare(0, STOCK_KEY_LENGTH, c.stock_key) != 0) {
        c.chosen.push_back(r);
        return;
    }
    stque_row layer{};
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", r.layer_key.c_str());
    const int kept = errcode;
    // Read without a lock, as nothing is written yet. A layer that has gone is kept among the
    // chosen but not counted, so the next round still asks for its quantity.
    const bool found = ARead(c.queue, DBI_EQUAL, k, 1, 0, &layer, sizeof layer) >= 0;
    errcode = kept;
    c.chosen.push_back(r);
    if (!found) return;
    // Already less what earlier rounds chose of the allocation, so it has to be worked out before
    // the pending entry is changed below.
    const double allocated = allocated_to_line(c, layer);
    const double take = pellround(r.qty, c.dp);
    batch_call::pending_take& p = c.pending[r.layer_key];
    p.quantity = pellround(p.quantity + take, c.dp);
    // The same split as in issue_row and to be changed together with it, or later rounds show
    // wrong figures. Take 10 with 4 allocated and 3 reserved adds 10 to quantity, 4 to allocated,
    // 3 to reserved and 3 to free.
    if (allocated > take) {
        p.allocated = pellround(p.allocated + take, c.dp);
    } else {
        const double reserved = r.reserved > 0 && c.reservations >= 0 ? std::min(r.reserved, take) : 0;
        p.free = pellround(p.free + take - allocated - reserved, c.dp);
        p.allocated = pellround(p.allocated + allocated, c.dp);
        p.reserved = pellround(p.reserved + reserved, c.dp);
    }
    c.issued = pellround(c.issued + take, c.dp);
}

// Issues the rows every round chose, in the order chosen; the issued
// quantity is what the layers gave. False when a write failed.
bool issue_chosen(batch_call& c) {
    // The planned figures give way to real ones: from here on the tables themselves show what has
    // been taken, and the pending amounts would count it twice.
    c.pending.clear();
    c.issued = 0;
    for (const fifo_batch_row& r : c.chosen)
        if (!issue_row(c, r)) return false;
    return true;
}

void header_fields(const batch_call& c) {
    const char* raw = reinterpret_cast<const char*>(c.stock);
    putfield(FORM, "warehouse", text_of(raw, 2));
    putfield(FORM, "product", text_of(raw + 2, 20));
    putfield(FORM, "description", text_of(c.stock->description, 30));
    putfield(FORM, "long_description", text_of(c.stock->long_description, 40));
}

// An empty setting means L without a message, and only the first character counts. A letter
// outside the cycle is reported and then treated as L.
char starting_order() {
    const std::string letter(rtrim(syskey_get("STBATMAN", "00")));
    if (letter.empty()) return 'L';
    if (std::strchr(LETTERS, letter[0])) return letter[0];
    poplist_keys({fmsg("invalid_bat_key", letter), fmsg("valid_values_are", "L E S B"),
                  fmsg("press_label", "F9")},
                 {1, 9, 31});
    return 'L';
}

// What the clerk does after leaving the browse with key 1: 8 browse
// again, 4 the rest automatically, 1 end (abandoned is set for an R the
// clerk abandons).
int after_leaving(const batch_call& c, bool& abandoned) {
    for (;;) {
        const int key = poplist_keys({fmsg("select_batches", c.stock_key)}, {1, 4, 8});
        // For any letter but R key 1 ends at once. For R it needs a second confirmation, and
        // without it the first question comes back.
        if (key != 1 || c.letter != 'R') return key;
        if (poplist_keys({fmsg("abandon_reverse")}, {1, 9}) == 9) {
            abandoned = true;
            return 1;
        }
    }
}

}  // namespace

char fifo_next_order(char letter) {
    // The test for zero matters: strchr finds the terminator when asked for it, and at[1] would
    // then lie beyond the string. L gives E, E gives S, S gives B, and B or an unknown letter
    // gives L.
    const char* at = letter ? std::strchr(LETTERS, letter) : nullptr;
    return at && at[1] ? at[1] : 'L';
}

std::string fifo_date_key_text(const char* index_key) {
    const std::string key(field_text(index_key ? index_key : "", LAYER_KEY));
    // The date is the last six characters of the index key, as a number for datconv. A shorter
    // key, all zeros or anything but digits means no date and gives empty text.
    if (key.size() < 6) return std::string();
    const std::string digits = key.substr(key.size() - 6);
    if (digits == "000000" || digits.find_first_not_of("0123456789") != std::string::npos) return std::string();
    return datconv(std::stol(digits));
}

// Uses the call of the browse under way, so it answers 0 outside one. An accepted row also becomes
// the saved key that code_search may start from. The two functions below work alike with their own
// filters.
int fifo_row_ok_transfer(const char* row) {
    if (!current || !row) return 0;
    const stque_row& layer = *reinterpret_cast<const stque_row*>(row);
    if (!row_ok_transfer(*current, layer)) return 0;
    current->saved_key = layer_key_of(layer);
    return 1;
}

int fifo_row_ok_batch(const char* row) {
    if (!current || !row) return 0;
    const stque_row& layer = *reinterpret_cast<const stque_row*>(row);
    if (!row_ok_batch(*current, layer)) return 0;
    current->saved_key = layer_key_of(layer);
    return 1;
}

int fifo_row_ok(const char* row) {
    if (!current || !row) return 0;
    const stque_row& layer = *reinterpret_cast<const stque_row*>(row);
    if (!row_ok(*current, layer)) return 0;
    current->saved_key = layer_key_of(layer);
    return 1;
}

// Sets up the call, lets the clerk choose in rounds and writes nothing to the layers until the
// last round is over. The chosen rows and the stock record then go through in one transaction, and
// what is left may go to the automatic issue. Returns the quantity issued, or 0 when it could not
// start or was undone.
double fifo_batch_select(char letter, char* mode, int stock_handle, stock_row& stock, double qty,
                         const char* movement_date, const char* account, const char* document,
                         const char* movement_code, const char* description, const char* second_ref,
                         char* batch, const char* full_reference, const char* movement_time, int* failure,
                         const char* project, stock_movement& move) {
    batch_call c;
    c.letter = letter;
    c.stock = &stock;
    c.stock_key = std::string(stock_row_key(stock));
    // Padded to full length because the layers' stock keys are compared over that many characters.
    c.stock_key.resize(STOCK_KEY_LENGTH, ' ');
    c.args.letter = letter;
    c.args.mode = mode ? mode : "st";
    c.args.stock_handle = stock_handle;
    c.args.stock = &stock;
    c.args.date = movement_date;
    c.args.account = account;
    c.args.document = document;
    c.args.move_code = movement_code;
    c.args.description = description;
    c.args.second_ref = second_ref;
    c.args.batch_text = batch;
    c.args.full_reference = full_reference;
    c.args.move_time = movement_time;
    c.args.failure = failure;
    c.args.project = project;
    c.args.move = &move;
    const std::string own_dp(rtrim(field_text(stock.number_of_dp)));
    // The product's own number of decimals wins, and the general setting applies only when it is
    // blank. Every comparison of quantities below is rounded to it.
    c.dp = own_dp.empty() ? st_settings().qty_dp : std::atoi(own_dp.c_str());
    c.vdp = st_settings().value_dp;
    c.asked = pellround(qty, c.dp);
    c.serial = stock.serial_numbered[0] == 'S';
    c.expiry = syskey_yes("STEXPIRY", "00");
    // Expiry is judged on the movement's date, so a back-dated issue uses its own day. Without a
    // usable date the current day is taken.
    c.today = movement_date ? datchk(field_text(movement_date, 8)) : 0;
    if (c.today <= 0) c.today = today();
    c.project = pad(std::string(rtrim(field_text(project ? project : "", PROJECT))), PROJECT);
    const bool with_project = using_pr_da0558() && !rtrim(c.project).empty();
    c.resv_on = with_project && fifo_resv_check(c.project.c_str());
    if (letter == 'S' || letter == 'W') {
        char ref[ALLOC_REF_LENGTH + 1];
        fifo_order_ref(ref, letter, document ? document : "");
        c.alloc_ref = ref;
    }
    if (letter == 'B') c.batch_filter = std::string(rtrim(field_text(batch ? batch : "", 10)));

    // The issue's own tables: the subcontract queue and allocations when
    // the issue is of subcontract stock. The unfiltered queue handle.
    int allocations = -1;
    if (!issue_walk_tables(c.queue, allocations)) return 0;
    // Stays at -1 for letters other than S and W, and allocations are then neither read nor
    // unlocked.
    if (!c.alloc_ref.empty()) c.allocs = allocations;
    dir_table reservations("STFILESDD", "stresrv.m", 1, 1);
    if (with_project) {
        // The missing table matters only when a project is to be used. The call ends here, before
        // the transaction and the form are opened.
        if (!reservations.ok()) {
            alloc_tell("strs_no_res_file", "stresrv.m");
            return 0;
        }
        c.reservations = reservations.handle;
    }

    dbi_transaction transaction;
    openform(FORM);
    header_fields(c);
    int first = 0, last = 0;
    arraylim("batch", &first, &last);
    // The number of lines is last - first + 1, at least 1 and at most FIFO_BATCH_ROWS. Limits of 1
    // and 8 give 8.
    c.rows_limit = std::max(1, std::min(FIFO_BATCH_ROWS - 1, last - first) + 1);
    c.order = starting_order();

    bool automatic = false;
    bool abandoned = false;
    for (;;) {
        dbi_unlock(c.queue, 0);
        putfield(FORM, "required_quantity", qty_text(rest_of(c), c.dp));
        c.pallet_on = false;
        const int pressed = browse_layers(c);
        // Looked at before the key, as a change of order is not a choice by the clerk.
        if (c.reorder) continue;
        if (pressed == 1) {
            const int key = after_leaving(c, abandoned);
            if (key == 8) continue;
            automatic = key == 4;
            break;
        }
        if (pressed != 9) {
            // Any key other than 1 and 9 ends the rounds and leaves the rest to the automatic
            // issue.
            automatic = true;
            break;
        }
        take_marked(c);
        if (c.rows.empty()) {
            show_rows(c);
            fpopmsg("nothing_selected");
            continue;
        }
        if (settle_rows(c) == next_step::browse) continue;
        for (const fifo_batch_row& r : c.rows) choose_row(c, r);
        // Another round follows while less than asked has been chosen, and its browse shows the
        // layers without what is already taken.
        if (!(pellround(c.issued, c.dp) < c.asked)) break;
    }
    // Also runs when the clerk left the browse, so rows agreed in earlier rounds are still issued.
    if (!issue_chosen(c)) c.failed = true;
    closform(FORM);
    if (c.failed) {
        transaction.abort();
        return 0;
    }

    if (c.issued > 0) {
        fifo_issue_totals_out(move);
        // The stock record is changed once for the whole issue, by the negative sum of what the
        // layers gave. A failure here undoes the layers as well.
        if (fifo_issue_stock_update(letter, stock_handle, stock, movement_date, -c.issued, c.args.mode, failure,
                                    c.uninspected_issued, project, c.reserved_issued, move) < 0) {
            transaction.abort();
            return 0;
        }
    } else {
        issue_stock_reread(stock_handle, c.stock_key, stock, c.args.mode, failure);
    }
    if (using_da0651() && failure && *failure) return 0;
    dbi_unlock(c.queue, 0);
    // Must stay ahead of the commit, so that it belongs to the same transaction as the reduced
    // reservation rows.
    if (c.reserved_used) fifo_project_resv_take(c.project.c_str(), stock);
    if (c.allocs >= 0) dbi_unlock(c.allocs, 0);
    if (transaction.commit() < 0) return 0;
    // Set only after the commit, so the forms and questions above cannot overwrite the key the
    // caller is to find.
    if (abandoned) fnkey = gotkey = 1;
    double issued = c.issued;
    // Starts after the manual part is committed, and only for the rest: asked 10 and issued 6
    // sends 4. Its result is added to what the clerk's rows gave.
    if (automatic && pellround(c.asked - issued, c.dp) > 0)
        issued += fifo_issue_queue(letter, c.args.mode, stock_handle, stock, c.asked - issued, movement_date, account,
                                   document, movement_code, description, second_ref, batch ? batch : "",
                                   full_reference, movement_time, failure, project, move);
    return issued;
}
