// What was ordered, received and invoiced against a contract line: the
// purchase-order lines raised from it, the receipts and invoices of one
// order line from its cost variance history, the date range both browses
// may be narrowed to and the reference search of the history.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/contracts/contract_browses.h"
#include "common/stock/po_variance/po_variance.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/tables/table_browse.h"
#include "tables/po_variance.h"
#include "tables/purchase_invoices.h"
#include "tables/purchase_orders.h"

namespace {

constexpr int PODET_FILE = 47;
constexpr int POINVH_FILE = 50;
// 10 + 4 + 10 + 4 characters. The first 14, LINK_PREFIX, are the same for all orders of one
// contract line, which is what lets a browse be confined to them.
constexpr int LINK_KEY = 28;  // contract, contract line, order, order line
constexpr int LINK_PREFIX = 14;

// One range serves both browses, so each of them switches it off when it opens. The bounds count
// only while on is set, and a bound of 0 leaves that side open.
struct date_filter {
    bool on = false;
    long start = 0;
    long end = 0;
} dates;

std::string text(std::string_view field) { return std::string(rtrim(field)); }

// Reads a decimals field of one character: '3' gives 3, while a blank or anything else that is not
// a digit gives the fallback.
int digit(const char* t, int fallback) { return t[0] >= '0' && t[0] <= '9' ? t[0] - '0' : fallback; }

// The order line of a link, the row itself the cache: read only when the
// key differs from the last one read.
struct order_line_cache {
    char key[15] = {};
    bool found = false;
    podet_row row{};
} line_cache;

// The pointer returned leads into the cache, so it holds only until another order line is asked
// for. Null means that the order line does not exist.
const podet_row* order_line_of(const char* order, const char* line) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The fields are fixed width and need not end in a zero byte, so each is first copied by its
    // exact length. The key is always 14 characters, padded with blanks.
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", std::string(order, 10).c_str(), std::string(line, 4).c_str());
    if (std::memcmp(line_cache.key, key, 14) != 0) {
        const errcode_kept keep;
        // The key is noted before the read and whatever its outcome, so a missing order line is
        // remembered too and not looked up again for each column of the row.
        std::memcpy(line_cache.key, key, 14);
        line_cache.found = FileRead(PODET_FILE, 3, 'D', 1, key, 0, &line_cache.row, 0) != 0;
    }
    return line_cache.found ? &line_cache.row : nullptr;
}

// The browse hands its callbacks the raw bytes of the record, which are a link row here.
const podet_row* link_line(const char* row) {
    const auto* link = reinterpret_cast<const contract_po_link*>(row);
    return order_line_of(link->order_number, link->order_line);
}

// The invoice header of a history entry, cached the same way.
struct invoice_cache {
    char key[19] = {};
    bool found = false;
    poinvh_row row{};
} invoice;

// The key is the supplier in 8 characters and the invoice number in 10, since different suppliers
// may use the same number. As with order lines, a failed read is cached and the result lasts until
// the next different key.
const poinvh_row* invoice_of(const povhst_row& h) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s%-10.10s", std::string(h.supplier_code, 8).c_str(),
                  std::string(h.invoice_number, 10).c_str());
    if (std::memcmp(invoice.key, key, 18) != 0) {
        const errcode_kept keep;
        std::memcpy(invoice.key, key, 18);
        invoice.found = FileRead(POINVH_FILE, 2, 'D', 1, key, 0, &invoice.row, 0) != 0;
    }
    return invoice.found ? &invoice.row : nullptr;
}

// Called at the start of each round of a browse. Without it a row would go on showing the order
// line or invoice as it was read before the user went elsewhere.
void caches_clear() {
    line_cache = order_line_cache{};
    invoice = invoice_cache{};
}

// ---------------------------------------------------------------- order lines of a contract line

int col_ordered(char* out, size_t size, const char* row) {
    const podet_row* l = link_line(row);
    if (!l) return out[0] = '\0', 0;
    std::snprintf(out, size, "%-10.*f", digit(l->trans_unit_dp, 0), l->tran_order_qty);
    return 0;
}

int col_date(char* out, size_t size, const char* row) {
    const podet_row* l = link_line(row);
    std::snprintf(out, size, "%s", l ? text(field_text(l->date_required)).c_str() : "");
    return 0;
}

int col_received(char* out, size_t size, const char* row) {
    const podet_row* l = link_line(row);
    if (!l) return out[0] = '\0', 0;
    std::snprintf(out, size, "%-10.*f", digit(l->trans_unit_dp, 0), l->tran_recd_qty);
    return 0;
}

// Worked out on display from the two transaction quantities and not stored. More received than
// ordered gives a negative figure: 10 ordered and 12 received shows -2.
int col_outstanding(char* out, size_t size, const char* row) {
    const podet_row* l = link_line(row);
    if (!l) return out[0] = '\0', 0;
    std::snprintf(out, size, "%-10.*f", digit(l->trans_unit_dp, 0), l->tran_order_qty - l->tran_recd_qty);
    return 0;
}

int col_status(char* out, size_t size, const char* row) {
    const podet_row* l = link_line(row);
    std::snprintf(out, size, "%s", l ? text(field_text(l->status)).c_str() : "");
    return 0;
}

// Decides whether a link is listed, both for the browse and for the test made before it opens.
// Without a range the order line is not even read.
int link_shown(const char* row) {
    if (!dates.on) return 1;
    const podet_row* l = link_line(row);
    // A link whose order line is gone has no date to lie in the range.
    if (!l) return 0;
    // The required date is stored as text and must become a day number before it can be compared
    // with the bounds.
    return contract_browse_date_passes(datchk(text(field_text(l->date_required)))) ? 1 : 0;
}

// F8: a date range, and the browse starts again from its first row.
int key_dates() {
    // Works on copies, so the form offers the range used last and leaving it with F1 changes
    // nothing.
    long start = dates.start;
    long end = dates.end;
    if (!browse_dates_ask(start, end)) {
        BrEnsue(0);
        return 0;
    }
    contract_browse_dates_set(true, start, end);
    BrEnsue(1);
    return 0;
}

// F5: every date again.
int key_all_dates() {
    // Only the switch is cleared. The two dates stay, so the next F8 in the same browse offers
    // them again.
    dates.on = false;
    BrEnsue(1);
    return 0;
}

// Whether a row of the range from prefix on passes the selection.
template <class Row>
bool any_shown(int handle, const char* prefix, int prefix_length, int (*shown)(const char*)) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, prefix, static_cast<size_t>(prefix_length));
    Row row{};
    const errcode_kept keep;
    int status = ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    // The key holds only the prefix, which seldom equals a full key, so the first real row
    // normally comes from stepping on from there.
    if (status < 0) status = ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row);
    for (; status >= 0; status = ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row)) {
        // Rows come in key order, so the first one with another prefix ends the search. The
        // comparison works on the row itself because the record starts with its key.
        if (std::memcmp(&row, prefix, static_cast<size_t>(prefix_length)) != 0) return false;
        if (shown(reinterpret_cast<const char*>(&row))) return true;
    }
    return false;
}

// ---------------------------------------------------------------- order history

struct history_state {
    int qty_dp = 0;
    int price_dp = 2;
    int handle = -1;
} history;

// A receipt is known by its goods received number and any other entry by its invoice number, so
// one column serves both kinds.
int col_reference(char* out, size_t size, const char* row) {
    const auto* h = reinterpret_cast<const povhst_row*>(row);
    const bool receipt = std::strncmp(h->entry_type, "REC", 3) == 0;
    std::snprintf(out, size, "%s", receipt ? text(field_text(h->grn_number)).c_str()
                                           : text(field_text(h->invoice_number)).c_str());
    return 0;
}

int col_entry_date(char* out, size_t size, const char* row) {
    const auto* h = reinterpret_cast<const povhst_row*>(row);
    std::snprintf(out, size, "%s", datconv(h->entry_date).c_str());
    return 0;
}

int col_quantity(char* out, size_t size, const char* row) {
    const auto* h = reinterpret_cast<const povhst_row*>(row);
    const bool receipt = std::strncmp(h->entry_type, "REC", 3) == 0;
    std::snprintf(out, size, "%8.*f", history.qty_dp, receipt ? h->receipt_qty : h->invoice_qty);
    return 0;
}

int col_price(char* out, size_t size, const char* row) {
    const auto* h = reinterpret_cast<const povhst_row*>(row);
    std::snprintf(out, size, "%8.*f", history.price_dp, h->order_cost);
    return 0;
}

int col_our_ref(char* out, size_t size, const char* row) {
    const auto* h = reinterpret_cast<const povhst_row*>(row);
    // Emptied first, so that a receipt, or an invoice whose header is not found, shows a blank
    // cell and not leftover text.
    out[0] = '\0';
    if (std::strncmp(h->entry_type, "INV", 3) != 0) return 0;
    if (const poinvh_row* inv = invoice_of(*h))
        std::snprintf(out, size, "%s", text(field_text(inv->our_reference)).c_str());
    return 0;
}

// Receipts and invoices only: the line's own "ORD" entry is where the
// history starts, not something that happened to the order.
int history_shown(const char* row) {
    const auto* h = reinterpret_cast<const povhst_row*>(row);
    if (std::strncmp(h->entry_type, "REC", 3) != 0 && std::strncmp(h->entry_type, "INV", 3) != 0) return 0;
    return contract_browse_date_passes(h->entry_date) ? 1 : 0;
}

// The row under the cursor of the history browse (its key is the row's
// first 18 characters).
povhst_row* history_row = nullptr;

// F2: looks for a reference among the entries of the line being browsed and moves the cursor to
// it. With nothing found the browse carries on where it stands.
int key_search() {
    char current[RECORD_KEY_MAX + 1] = {};
    if (history_row) std::memcpy(current, history_row, POVHST_KEY_LEN);
    char found[RECORD_KEY_MAX + 1] = {};
    if (order_history_search(current, found)) WBrRepos(found);
    else BrEnsue(0);
    return 0;
}

}  // namespace

void contract_browse_dates_set(bool on, long start, long end) {
    dates.on = on;
    dates.start = start;
    dates.end = end;
}

// Both bounds belong to the range, and a bound of 0 is no limit. With start 100 and end 0, day 99
// fails while 100 and 5000 pass.
bool contract_browse_date_passes(long day) {
    if (!dates.on) return true;
    if (dates.start && day < dates.start) return false;
    if (dates.end && day > dates.end) return false;
    return true;
}

// F9 accepts the dates and F1 gives up. The caller's start and end are written only on F9, so
// after false they still hold what was passed in.
bool browse_dates_ask(long& start, long& end) {
    app_context_scope app("pq", "schedule_browse", 9);
    openform("browse_date_range");
    long s = start;
    long e = end;
    int result = 0;
    for (;;) {
        usefield(1, "start_date", 0, &s, "D8");
        usefield(2, "end_date", 0, &e, "D8");
        allowkey({1, 9, 0});
        fkeys(fmsg("dates_keys"));
        newget(1, 0);
        if (fnkey == 1) break;
        if (fnkey != 9) continue;
        // An end of 0 is an open end and must not be taken for a date before the start. A wrong
        // order of dates keeps the form open with both entries as typed.
        if (e != 0 && e < s) {
            fpopmsg("invalid_browse_dates");
            continue;
        }
        start = s;
        end = e;
        result = 1;
        break;
    }
    // Both ways out of the loop come through here, so the form is closed and its keys are released
    // whether or not a range was chosen.
    allowkey({0});
    fkeys("");
    closform("browse_date_range");
    return result != 0;
}

// Runs in rounds: check that something can be listed, set up the browse, show it, then act on the
// key that ended it. A continue starts the next round from whatever key holds. link is filled only
// when a row is chosen, so the caller's value stays if the user just leaves.
void contract_line_po_browse(const contract_line& line, const char* line_number, contract_po_link& link) {
    app_context_scope app("pq", "schedule_browse", 9);
    char prefix[LINK_PREFIX + 1];
    // For contract K1 and line "0001" this gives "K1", eight blanks and "0001". A null line number
    // becomes four blanks.
    std::snprintf(prefix, sizeof prefix, "%-10.10s%4.4s", std::string(line.contract, 10).c_str(),
                  line_number ? line_number : "");
    const int h = FileOpen(POCONPO_FILE, 2);
    if (h < 0) return;
    contract_browse_dates_set(false, 0, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, prefix, LINK_PREFIX);
    for (;;) {
        caches_clear();
        if (!any_shown<contract_po_link>(h, prefix, LINK_PREFIX, link_shown)) {
            // Nothing lies in the chosen range, so the range is dropped and the round repeated.
            // The second time dates.on is false, so an empty list ends the browse and the loop
            // cannot go round forever.
            if (dates.on) {
                fpopmsg("no_pos_for_date");
                dates.on = false;
                std::memset(key, 0, sizeof key);
                std::memcpy(key, prefix, LINK_PREFIX);
                continue;
            }
            fpopmsg("no_pos_for_line");
            return;
        }
        // The columns refer to the fields of this row, so it has to stay in place while the browse
        // runs.
        contract_po_link row{};
        int c = 0;
        BrFormat(++c, fmsg("order_number"), BR_TEXT, 10, 0, row.order_number);
        BrFormat(++c, fmsg("po_line"), BR_TEXT, 4, 0, row.order_line);
        BrFormat(++c, fmsg("quantity_ordered"), BR_TEXT, 10, 0, row.contract);
        brfmtfld(c, col_ordered);
        BrFormat(++c, fmsg("date"), BR_TEXT, 10, 0, row.contract);
        brfmtfld(c, col_date);
        BrFormat(++c, fmsg("quantity_received"), BR_TEXT, 10, 0, row.contract);
        brfmtfld(c, col_received);
        BrFormat(++c, fmsg("quantity_outstand"), BR_TEXT, 11, 0, row.contract);
        brfmtfld(c, col_outstanding);
        BrFormat(++c, fmsg("status"), BR_TEXT, 2, 0, row.contract);
        brfmtfld(c, col_status);
        BrTitle(fmsg("po_for_contract", text(std::string_view(prefix, 10)), std::string(trim(std::string_view(prefix + 10, 4)))));
        brmsg(1, fmsg("conpo_browse_keys"));
        brmsg(2, fmsg("conpo_browse_msg2"));
        // The same prefix as lower and upper bound keeps the browse to the orders of this one
        // contract line.
        brrange(prefix, prefix);
        BrSelrec(link_shown);
        brfunc(8, key_dates);
        brfunc(5, key_all_dates);
        const int k = table_browse(h, 1, key, LINK_KEY, &row, sizeof row, c);
        if (k == 9) {
            link = row;
            // The history of the order line, then this browse again where it was.
            order_history_browse(row.order_number, row.order_line, 0);
            // The full key of 28 characters, not just the prefix, so the browse reopens on the row
            // that was chosen.
            std::memcpy(key, &row, LINK_KEY);
            continue;
        }
        // A changed range may have removed the row the cursor was on, so the browse goes back to
        // the start of the prefix.
        if (k == 8 || k == 5) {
            std::memset(key, 0, sizeof key);
            std::memcpy(key, prefix, LINK_PREFIX);
            continue;
        }
        return;
    }
}

// Shows the receipts and invoices of one order line, opening at start_sequence. Null order or line
// numbers are treated as blank.
void order_history_browse(const char* order_number, const char* order_line, int start_sequence) {
    app_context_scope app("pq", "schedule_browse", 9);
    const int h = FileOpen(POVHST_FILE, 1);
    if (h < 0) return;
    char order[11];
    char line[5];
    std::snprintf(order, sizeof order, "%-10.10s", order_number ? order_number : "");
    std::snprintf(line, sizeof line, "%-4.4s", order_line ? order_line : "");
    {
        // The decimals of the line's ordered entry, else of the system.
        const errcode_kept keep;
        char key[RECORD_KEY_MAX + 1] = {};
        // Sequence 1 is the line's own ordered entry. It is never listed, yet it holds the
        // decimals that all the listed quantities and prices are shown with.
        std::snprintf(key, sizeof key, "%s", po_variance_key(order, line, 1));
        povhst_row ord{};
        if (ARead(h, DBI_EQUAL, key, 1, 0, &ord, sizeof ord) >= 0) {
            history.qty_dp = digit(ord.qty_decimals, 0);
            history.price_dp = digit(ord.cost_decimals, 2);
        } else {
            history.qty_dp = syskey_int("STQTYDEC", "00");
            history.price_dp = syskey_int("STVALDEC", "00");
        }
    }
    history.handle = h;
    // Sequences 0 and 9999 enclose every entry of the order line, so they serve as the bounds of
    // the browse. from is also the place where it starts again after a change of dates.
    const std::string from = po_variance_key(order, line, 0);
    const std::string to = po_variance_key(order, line, 9999);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", po_variance_key(order, line, start_sequence));
    contract_browse_dates_set(false, 0, 0);
    for (;;) {
        caches_clear();
        if (!any_shown<povhst_row>(h, from.c_str(), POVHST_LINE_KEY_LEN, history_shown)) {
            if (dates.on) {
                // A range that leaves nothing: every date again.
                fpopmsg("no_variance");
                dates.on = false;
                continue;
            }
            fpopmsg("no_variance");
            return;
        }
        povhst_row row{};
        // Lets key_search see the row under the cursor. The pointer is valid only while this
        // round's row exists, which is why it is set back to null as soon as the browse returns.
        history_row = &row;
        int c = 0;
        BrFormat(++c, fmsg("reference"), BR_TEXT, 10, 0, row.grn_number);
        brfmtfld(c, col_reference);
        BrFormat(++c, fmsg("type"), BR_TEXT, 3, 0, row.entry_type);
        BrFormat(++c, fmsg("date"), BR_TEXT, 8, 0, row.entry_type);
        brfmtfld(c, col_entry_date);
        BrFormat(++c, fmsg("quantity"), BR_TEXT, 8, 0, row.entry_type);
        brfmtfld(c, col_quantity);
        BrFormat(++c, fmsg("unit"), BR_TEXT, 10, 0, row.unit);
        BrFormat(++c, fmsg("order_price"), BR_TEXT, 8, 0, row.entry_type);
        brfmtfld(c, col_price);
        BrFormat(++c, fmsg("currency"), BR_TEXT, 3, 0, row.currency);
        BrFormat(++c, fmsg("our_ref"), BR_TEXT, 11, 0, row.entry_type);
        brfmtfld(c, col_our_ref);
        BrTitle(fmsg("order_history", text(order), std::string(trim(line))));
        brmsg(1, fmsg("f2_search"));
        brmsg(2, fmsg("browse_dates"));
        brrange(from.c_str(), to.c_str());
        // The same test as in any_shown above, so the browse opens only when it has at least one
        // row to list.
        BrSelrec(history_shown);
        BrViewOnly();
        brfunc(2, key_search);
        brfunc(8, key_dates);
        brfunc(5, key_all_dates);
        const int k = table_browse(h, 1, key, POVHST_KEY_LEN, &row, sizeof row, c);
        history_row = nullptr;
        if (k == 8 || k == 5) {
            std::snprintf(key, sizeof key, "%s", from.c_str());
            continue;
        }
        return;
    }
}

// A row passes when either number begins with the reference. An empty reference is searched as a
// single blank, so the pattern is never built from nothing.
std::string order_history_search_filter(const char* reference) {
    const std::string ref(rtrim(std::string_view(reference ? reference : "")));
    // The reference as typed begins the number: its '%' and '_' match
    // only themselves.
    const std::string pattern = DBLikeToSQL(ref.empty() ? " " : ref, false, true);
    return "grn_number like " + pattern + " or invoice_number like " + pattern;
}

// Asks for a reference and searches once: F9 ends the form whether or not it is found. key_out
// needs room for POVHST_KEY_LEN characters and the closing zero, and is written only when the
// result is true.
bool order_history_search(const char* current_key, char* key_out) {
    app_context_scope app("pq", "schedule_browse", 9);
    openform("reference_search");
    char reference[11] = {};
    bool found = false;
    for (;;) {
        usefield(1, "reference", 0, reference, "S10");
        allowkey({1, 9, 0});
        fkeys(fmsg("search_keys"));
        newget(1, 0);
        if (fnkey == 1) break;
        if (fnkey != 9) continue;
        const std::string ref(rtrim(std::string_view(reference)));
        fkeys(fmsg("please_wait"));
        const int h = FileOpen(POVHST_FILE, 3);
        bool filtered = false;
        // The filter only cuts down the rows read from a database table. The loop below compares
        // each row itself, so the search also works when the filter fails or the file is not such
        // a table.
        if (h >= 0 && DBIsTablefd(h)) {
            const std::string condition = order_history_search_filter(ref.c_str());
            if (condition.empty() || DBFilter(h, condition.c_str()) < 0)
                fpopmsg("filter_failed");
            else
                filtered = true;
        }
        char line_key[POVHST_LINE_KEY_LEN + 1] = {};
        // Only the order and line part of the current key is kept, so the search begins at the
        // line's first entry and not at the cursor. An earlier entry can be found as well.
        std::snprintf(line_key, sizeof line_key, "%-14.14s", current_key ? current_key : "");
        if (h >= 0) {
            const errcode_kept keep;
            char key[RECORD_KEY_MAX + 1] = {};
            std::memcpy(key, line_key, POVHST_LINE_KEY_LEN);
            povhst_row row{};
            int status = ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
            if (status < 0) status = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row);
            for (; status >= 0; status = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row)) {
                if (std::memcmp(&row, line_key, POVHST_LINE_KEY_LEN) != 0) break;
                const std::string grn(rtrim(field_text(row.grn_number)));
                const std::string inv(rtrim(field_text(row.invoice_number)));
                // An entry with a goods received number is judged by that number alone; the
                // invoice number counts only where the other is blank. The reference must begin
                // the number: "12" finds "1234" but not "0123".
                const bool hit = grn.empty() ? inv.compare(0, ref.size(), ref) == 0 && inv.size() >= ref.size()
                                             : grn.compare(0, ref.size(), ref) == 0 && grn.size() >= ref.size();
                if (hit) {
                    std::memcpy(key_out, &row, POVHST_KEY_LEN);
                    key_out[POVHST_KEY_LEN] = '\0';
                    found = true;
                    break;
                }
            }
        }
        // The filter belongs to the file handle, so it has to be cleared before the handle is used
        // again, or later reads would still see only the matching rows.
        if (filtered) dbi_clrfltr(h);
        if (!found) fpopmsg("ref_not_found", ref);
        break;
    }
    allowkey({0});
    fkeys("");
    closform("reference_search");
    return found;
}
