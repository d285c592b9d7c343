/*
 * Runs two pick lists over the contract header table and hands the chosen number back to the
 * caller. Each browse empties the terms cache, opens the table, describes its columns, installs a
 * row test and lets table_browse drive the screen, taking only key 9 as a choice. While it runs,
 * column callbacks and row tests are handed the raw row and fetch the header's terms through a
 * shared one-row cache. The filters are process-wide state, so they must be set before a browse
 * starts and stay set until changed.
 */
#include "common/purchasing/contracts/contract_browses.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/contracts/contract_records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "records/tables/table_browse.h"

namespace {

// An empty string means that filter is off. The header_ pair belongs to contract_header_browse,
// which overwrites both on each call, so it neither reads nor disturbs the filters set through the
// posched_browse_ functions.
struct browse_filters {
    bool contracts = false;
    std::string buyer;
    std::string company;
    std::string supplier;
    bool incomplete = false;
    // The contract header browse's own filters.
    std::string header_supplier;
    std::string header_company;
} filters;

// The one-row cache of a header's terms by number.
struct terms_cache {
    // Ten characters of contract number plus a terminator that is never overwritten. A zero first
    // byte marks the cache as empty.
    char number[11] = {};
    // A failed read is remembered too, so several columns of a row without terms cost one read
    // attempt rather than one each.
    bool found = false;
    contract_header_terms terms{};
} cache;

// Needed whenever terms may have changed since they were read, because a hit is judged by the
// number alone.
void cache_clear() { cache = terms_cache{}; }

// Callers pass the row itself, which works because the schedule number fills the first ten bytes
// of a header row. The result points into the cache, so it holds only until a call with another
// number or a cache_clear. Null means the header could not be read.
const contract_header_terms* terms_of(const char* number) {
    if (std::memcmp(cache.number, number, 10) != 0 || !cache.number[0]) {
        std::memcpy(cache.number, number, 10);
        contract_header h{};
        // The number in a row is compared and copied as ten raw bytes, so the string is built with
        // an explicit length instead of relying on a terminator.
        cache.found = contract_header_read(2, std::string(number, 10).c_str(), 0, h, cache.terms) >= 0;
    }
    return cache.found ? &cache.terms : nullptr;
}

std::string text(std::string_view field) { return std::string(rtrim(field)); }

// Shows the "missing" text when the terms cannot be read, whereas the print status and complete
// columns fall back to a blank.
int col_reason(char* out, size_t size, const char* row) {
    const contract_header_terms* t = terms_of(row);
    std::snprintf(out, size, "%s", t ? text(field_text(t->suspended_reason)).c_str() : fmsg("missing").c_str());
    return 0;
}

int col_print(char* out, size_t size, const char* row) {
    const contract_header_terms* t = terms_of(row);
    std::snprintf(out, size, "%c", t ? t->print_status[0] : ' ');
    return 0;
}

int col_complete(char* out, size_t size, const char* row) {
    const contract_header_terms* t = terms_of(row);
    std::snprintf(out, size, "%c", t ? t->complete[0] : ' ');
    return 0;
}

// Anything but 'B' is labelled as type_C, which is enough because the column exists only when the
// row test admits just kinds B and C. The text is padded or cut to 7 characters, the width given
// to the column.
int col_type(char* out, size_t size, const char* row) {
    const auto* h = reinterpret_cast<const contract_header*>(row);
    std::snprintf(out, size, "%-7.7s", fmsg(h->kind == 'B' ? "type_B" : "type_C").c_str());
    return 0;
}

// A zero date means no expiry and shows as blank instead of being converted.
int col_expiry(char* out, size_t size, const char* row) {
    const auto* h = reinterpret_cast<const contract_header*>(row);
    std::snprintf(out, size, "%s", h->expiry_date ? datconv(h->expiry_date).c_str() : "");
    return 0;
}

// The kind is tested first so that schedules are rejected without fetching their terms. A contract
// whose terms cannot be read is hidden, since it cannot be shown to be incomplete.
int header_row_shown(const char* row) {
    const auto* h = reinterpret_cast<const contract_header*>(row);
    if (h->kind != 'A') return 0;
    const contract_header_terms* t = terms_of(row);
    if (!t || t->complete[0] != 'N') return 0;
    if (!filters.header_supplier.empty() && text(field_text(h->supplier_code)) != filters.header_supplier) return 0;
    if (!filters.header_company.empty() && text(field_text(h->pl_company)) != filters.header_company) return 0;
    return 1;
}

int schedule_row_shown(const char* row) { return posched_browse_row_shown(row) ? 1 : 0; }

// The row under the cursor of the contract header browse.
const contract_header* header_row = nullptr;

// F4: the contract enquiry of the highlighted contract, run as the entry
// program runs it for a preset number; the browse then goes on.
int key_enquiry() {
    // With no row on the page the buffer holds the last row read, one the
    // browse passed over (a schedule, a complete contract): nothing to show.
    if (!header_row || !header_row_shown(reinterpret_cast<const char*>(header_row))) return 0;
    // Taken as a trimmed copy before the enquiry starts, so the call does not depend on the
    // browse's row buffer.
    const std::string number = text(field_text(header_row->schedule));
    if (number.empty()) return 0;
    fnkey = gotkey = 9;
    {
        // The enquiry has the screen to itself: drawn over the caller's
        // forms their labels and values would show between its own.
        screen_aside aside;
        header(fmsg("enquiry_title"), "1.24");
        posched_entry("E", "C", number.c_str(), "");
    }
    // Puts both key globals back to 4, the key this handler is bound to, so that the 9 set for the
    // enquiry is not still there when the browse resumes.
    fnkey = gotkey = 4;
    // The enquiry may have been open for a while, so the terms are read afresh for the rows drawn
    // next.
    cache_clear();
    return 0;
}

contract_order_browse_fn order_browse = nullptr;

}  // namespace

void posched_browse_contracts(bool on) { filters.contracts = on; }
// Trailing blanks are dropped here and from the row's field before comparing, so "JO   " matches a
// field padded to any width. The match is otherwise exact: "JO" does not find "JOHN".
void posched_browse_buyer(const char* user) { filters.buyer = user ? text(user) : ""; }
void posched_browse_company(const char* company) { filters.company = company ? text(company) : ""; }
void posched_browse_supplier(const char* supplier) { filters.supplier = supplier ? text(supplier) : ""; }
void posched_browse_incomplete(bool on) { filters.incomplete = on; }

// Filters combine with "and", and the comparisons within the row come before the incomplete test,
// which may need a header read. With contracts off and supplier "S1", a 'B' row of "S1" passes,
// while an 'A' row or a 'B' row of "S2" does not.
bool posched_browse_row_shown(const char* row) {
    const auto* h = reinterpret_cast<const contract_header*>(row);
    if (filters.contracts ? h->kind != 'A' : (h->kind != 'B' && h->kind != 'C')) return false;
    if (!filters.supplier.empty() && text(field_text(h->supplier_code)) != filters.supplier) return false;
    if (!filters.company.empty() && text(field_text(h->pl_company)) != filters.company) return false;
    if (!filters.buyer.empty() && text(field_text(h->buyer)) != filters.buyer) return false;
    if (filters.incomplete) {
        const contract_header_terms* t = terms_of(row);
        if (!t || t->complete[0] != 'N') return false;
    }
    return true;
}

// Covers only the type and the buyer; supplier, company and incomplete are left to
// posched_browse_row_shown. With contracts off, ansi true and buyer "JO" the result is "kind !=
// 'A' and buyer = 'JO'".
std::string posched_browse_sql_filter(bool ansi) {
    const char* column = ansi ? "kind" : "type";
    char condition[128];
    if (filters.contracts && using_da0534_alias())
        std::snprintf(condition, sizeof condition, "%s = '%s'", column, "A");
    else
        std::snprintf(condition, sizeof condition, "%s != '%s'", column, "A");
    std::string out = condition;
    if (!filters.buyer.empty()) {
        char quoted[64];
        // The empty result is a failure signal, not "no condition": po_schedule_browse answers it
        // with "filter_failed".
        if (DBStringToSQL(quoted, sizeof quoted, filters.buyer.c_str(), -1) < 0) return "";
        out += " and buyer = '" + std::string(quoted) + "'";
    }
    return out;
}

int contract_header_browse(char* number, const char* supplier, const char* company) {
    app_context_scope app("pq", "schedule_browse", 9);
    cache_clear();
    // At most the first 8 characters count, so "ABCDEFGHIJ" filters as "ABCDEFGH"; null or blank
    // leaves the filter off.
    filters.header_supplier = supplier ? text(std::string_view(supplier, std::strlen(supplier) < 8 ? std::strlen(supplier) : 8)) : "";
    filters.header_company = company ? text(std::string_view(company, std::strlen(company) < 8 ? std::strlen(company) : 8)) : "";
    const int h = FileOpen(POSCHED_FILE, 3);
    if (h < 0) return 0;
    contract_header row{};
    BrFormat(1, fmsg("contract"), BR_TEXT, 10, 0, row.schedule);
    BrFormat(2, fmsg("suspended"), BR_TEXT, 1, 0, &row.suspended);
    // Columns 3, 5, 6 and 7 name row.schedule only as a nominal field; the callback attached with
    // brfmtfld produces the text shown.
    BrFormat(3, fmsg("suspended_reason"), BR_TEXT, 10, 0, row.schedule);
    brfmtfld(3, col_reason);
    BrFormat(4, fmsg("description"), BR_TEXT, 20, 0, row.description);
    BrFormat(5, fmsg("expiry_date"), BR_TEXT, 8, 0, row.schedule);
    brfmtfld(5, col_expiry);
    BrFormat(6, fmsg("print_status"), BR_TEXT, 1, 0, row.schedule);
    brfmtfld(6, col_print);
    BrFormat(7, fmsg("complete"), BR_TEXT, 1, 0, row.schedule);
    brfmtfld(7, col_complete);
    brmsg(1, fmsg("contracts"));
    BrSelrec(header_row_shown);
    // Lends the local row buffer to the F4 handler, which has no other way to see the highlighted
    // row. It must be cleared as soon as table_browse returns, or it would point at a dead stack
    // variable.
    header_row = &row;
    brfunc(4, key_enquiry);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", number ? number : "");
    // A blank number starts from a zero-filled key, which sorts ahead of ten spaces in byte order.
    if (number && rtrim(std::string_view(number)).empty()) std::memset(key, 0, sizeof key);
    const int k = table_browse(h, 1, key, 10, &row, sizeof row, 7);
    header_row = nullptr;
    // Any key but F9 leaves the caller's number untouched. On F9 the buffer needs 11 bytes, for
    // ten characters and the terminator.
    if (k != 9) return 0;
    std::snprintf(number, 11, "%s", text(field_text(row.schedule)).c_str());
    return 1;
}

int po_schedule_browse(char* number) {
    app_context_scope app("pq", "schedule_browse", 9);
    cache_clear();
    const int h = FileOpen(POSCHED_FILE, 3);
    if (h < 0) return 0;
    contract_header row{};
    // Counts the columns as they are added, because which ones appear depends on the filters; the
    // final value is the column count for table_browse. With contracts off and no filters it
    // reaches 8.
    int c = 0;
    const bool da0534 = filters.contracts && using_da0534_alias();
    if (filters.contracts) {
        BrFormat(++c, fmsg("contract"), BR_TEXT, 10, 0, row.schedule);
    } else {
        BrFormat(++c, fmsg("schedule"), BR_TEXT, 10, 0, row.schedule);
        BrFormat(++c, fmsg("type"), BR_TEXT, 7, 0, row.schedule);
        brfmtfld(c, col_type);
    }
    BrFormat(++c, fmsg("suspended"), BR_TEXT, 1, 0, &row.suspended);
    if (da0534) {
        BrFormat(++c, fmsg("suspended_reason"), BR_TEXT, 10, 0, row.schedule);
        brfmtfld(c, col_reason);
    }
    // A column whose value a filter already fixes would be the same on every row, so it is left
    // out; supplier and buyer are treated alike.
    if (filters.company.empty()) BrFormat(++c, fmsg("pl_company"), BR_TEXT, 8, 0, row.pl_company);
    if (filters.supplier.empty()) BrFormat(++c, fmsg("supplier_code"), BR_TEXT, 8, 0, row.supplier_code);
    BrFormat(++c, fmsg("description"), BR_TEXT, 20, 0, row.description);
    if (filters.buyer.empty()) BrFormat(++c, fmsg("user"), BR_TEXT, 8, 0, row.buyer);
    BrFormat(++c, fmsg("expiry_date"), BR_TEXT, 8, 0, row.schedule);
    brfmtfld(c, col_expiry);
    if (da0534) {
        BrFormat(++c, fmsg("print_status"), BR_TEXT, 1, 0, row.schedule);
        brfmtfld(c, col_print);
        BrFormat(++c, fmsg("complete"), BR_TEXT, 1, 0, row.schedule);
        brfmtfld(c, col_complete);
    }
    BrSelrec(schedule_row_shown);
    bool filtered = false;
    // The SQL condition applies only to handles that are database tables. If it cannot be built or
    // set, the user is told and the browse still runs, with schedule_row_shown testing type and
    // buyer row by row.
    if (DBIsTablefd(h)) {
        const std::string condition = posched_browse_sql_filter(Ansisql() != 0);
        if (condition.empty() || DBFilter(h, condition.c_str()) < 0)
            fpopmsg("filter_failed");
        else
            filtered = true;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    if (number && !rtrim(std::string_view(number)).empty()) std::snprintf(key, sizeof key, "%-10.10s", number);
    const int k = table_browse(h, 1, key, 10, &row, sizeof row, c);
    // Removes the condition from the handle once the browse ends, and only if it was actually set.
    if (filtered) dbi_clrfltr(h);
    if (k != 9) return 0;
    std::snprintf(number, 11, "%s", text(field_text(row.schedule)).c_str());
    return 1;
}

// The first entry comes back as 2 and limits the browse to the user's own rows. After either
// browse the buyer filter is switched off, including one the caller had set beforehand; only the
// early return leaves it alone.
int posched_browse_choice(const char* user, char* number) {
    const int choice = filters.contracts ? pcselbrw({"part_browse_con", "full_browse_con"})
                                         : pcselbrw({"part_browse", "full_browse"});
    if (choice == 0) return 0;
    if (choice == 2) posched_browse_buyer(user);
    const int chosen = po_schedule_browse(number);
    posched_browse_buyer(nullptr);
    return chosen;
}

// Passing null unregisters the browse, after which cross_reference_browse answers "no_browse" for
// purchase orders.
void contract_set_order_browse(contract_order_browse_fn fn) {
    hook_note("contract_set_order_browse", fn != nullptr);
    order_browse = fn;
}

// The pick list is the header screen's own (its texts there).
int cross_reference_browse(char* code) {
    // Both browses work on this copy, so code changes only after a confirmed choice.
    char number[11];
    std::snprintf(number, sizeof number, "%s", code ? text(std::string_view(code)).c_str() : "");
    const int choice = pcselbrw({"purchase_orders", "contracts"});
    int chosen = 0;
    if (choice == 2) {
        if (!order_browse) {
            fpopmsg("no_browse");
            return 0;
        }
        chosen = order_browse(number) == 9 ? 1 : 0;
    } else if (choice == 3) {
        // The contracts switch is shared with the entry program's browse, so its earlier value is
        // put back afterwards. Other filters in force still narrow this list.
        const bool was = filters.contracts;
        posched_browse_contracts(true);
        chosen = po_schedule_browse(number);
        posched_browse_contracts(was);
    }
    if (!chosen) return 0;
    std::snprintf(code, 11, "%s", text(std::string_view(number)).c_str());
    return 1;
}
