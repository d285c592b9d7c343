/*
 * Lets a buyer pick the contract line that a purchase order line is ordered against, and shows
 * contract lines by a selection form. Both browses run over the index of contract lines: a filter
 * function reads the header and line behind an index row into the shared state, and the column
 * functions format what they find there. As the browse passes them nothing but the raw row, each
 * entry point resets that state before it starts, and one browse uses it at a time. The order
 * browse can run on a private copy of the rows, which is dropped on the way out. The display first
 * narrows the rows in the database where it can, then applies the full test to each row.
 */
#include "purchasing/contracts/contract_line_browse.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/contracts/contract_orders.h"
#include "common/purchasing/contracts/contract_quantity_checks.h"
#include "common/orders/browses/common_browses.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/base/form_fields.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "platform/screen/tmain.h"
#include "platform/base/process.h"
#include "common/screens/startup/programs.h"
#include "purchasing/contracts/contract_line_build.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/stock_groups.h"

namespace {

constexpr int POHEAD_FILE_NUMBER = 48;

// What the filter and the computed columns of one browse look at.
struct browse_state {
    std::string contract;  // "%-10.10s"
    std::string product_key;  // "%-22.22s"
    // Points at the buffer inside the loop of contract_line_browse, so it is good only while that
    // browse runs. The display never sets it.
    const contract_line_index* row = nullptr;  // the browse's record buffer
    long day = 0;
    // Contract and line number of the row whose records are held, 14 characters; empty while
    // nothing is held, which makes the next hold_row read.
    std::string held_key;  // the line of held_line
    contract_header header{};
    contract_header_terms header_terms{};
    contract_line line{};
    contract_line_terms terms{};
};
browse_state state;

void mark_line() {
    if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
}

// The records are cleared before anything is read, so a failure cannot leave the values of an
// earlier line behind. The header comes first: without it the line is not read at all.
bool read_pair(const std::string& contract, const std::string& number, contract_header& header,
               contract_header_terms& header_terms, contract_line& line, contract_line_terms& terms) {
    header = contract_header{};
    header_terms = contract_header_terms{};
    line = contract_line{};
    contract_line_x_init(terms);
    if (contract_header_read(3, contract.c_str(), 0, header, header_terms) < 0) return false;
    char k[CONTRACT_LINE_KEY + 1];
    std::snprintf(k, sizeof k, "%-10.10s000000%-4.4s", contract.c_str(), number.c_str());
    mark_line();
    FileReadx(POSCHEDD_FILE, 3, -1, 'D', 1, k, 0, &line, &terms, 0, sizeof line, sizeof terms);
    return errcode >= 0;
}

// The row's header and line, read again only for another row.
bool hold_row(const contract_line_index& row) {
    // The row's fields are fixed-width without a terminator, so they are taken by length. Filter
    // and columns ask for the same row in turn; this comparison keeps that to a single read.
    const std::string key = std::string(row.contract_ref, 10) + std::string(row.line_number, 4);
    if (key == state.held_key) return true;
    state.held_key = key;
    return read_pair(std::string(row.contract_ref, 10), std::string(row.line_number, 4), state.header,
                     state.header_terms, state.line, state.terms);
}

// The decimals are stored as one character: '2' gives 2, and a blank or other character gives 0.
int qty_decimals(const contract_line& l) {
    return l.unit_qty_decimals[0] >= '0' && l.unit_qty_decimals[0] <= '9' ? l.unit_qty_decimals[0] - '0' : 0;
}

// The cheap tests on the index row come first, so records are read only for lines of the named
// contract. The comparison takes all 10 characters, which is why state.contract must be
// blank-padded.
int row_filter(const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (row.item_type == 'C') return 0;
    if (std::string(row.contract_ref, 10) != state.contract) return 0;
    if (!hold_row(row)) return 0;
    return contract_line_offered(state.header, state.header_terms, state.line, state.terms, state.day) ? 1 : 0;
}

// A quantity of the line, already in its unit, as text; the dash when
// there is none.
int quantity_text(char* out, size_t size, double in_unit, bool none) {
    // The decimals come from the held line, so a column function must have called hold_row before
    // it comes here. With two decimals 12.5 shows as "12.50".
    if (none)
        std::snprintf(out, size, "%s", fmsg("dash_msg").c_str());
    else
        std::snprintf(out, size, "%-20.*f", qty_decimals(state.line), in_unit);
    return 0;
}

// A maximum of 100 with 30 ordered leaves 70, which is then converted to the line's unit. A
// maximum that rounds to 0 means there is none, so a dash is shown rather than a negative
// remainder. When the records cannot be read the cell is left as it was.
int column_remaining(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (!hold_row(row)) return 0;
    const contract_line& l = state.line;
    return quantity_text(out, size, contract_line_qty_in_unit(l, l.max_qty - l.quantity),
                         pellround(l.max_qty, 6, 0) == 0);
}

int column_max_qty(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (!hold_row(row)) return 0;
    // This is the maximum that calls for action, a field apart from max_qty. The test for none is
    // made on the converted figure, the one that is shown.
    const double in_unit = contract_line_qty_in_unit(state.line, state.line.max_qty_action);
    return quantity_text(out, size, in_unit, pellround(in_unit, 6, 0) == 0);
}

int column_unit(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (hold_row(row)) std::snprintf(out, size, "%s", std::string(rtrim(field_text(state.line.unit_code))).c_str());
    return 0;
}

int column_reason(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (hold_row(row)) std::snprintf(out, size, "%s", std::string(rtrim(field_text(state.terms.status_reason))).c_str());
    return 0;
}

int column_call_off(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (hold_row(row))
        std::snprintf(out, size, "%s", std::string(rtrim(field_text(state.terms.contract_call_off_to))).c_str());
    return 0;
}

int column_status(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (!hold_row(row)) return 0;
    // A hold on the contract counts for each of its lines, so either flag is enough, in upper or
    // lower case.
    const bool held = state.header.suspended == 'Y' || state.header.suspended == 'y' ||
                      state.terms.suspended[0] == 'Y' || state.terms.suspended[0] == 'y';
    std::snprintf(out, size, "%s", fmsg(held ? "hold_msg" : "dash_msg").c_str());
    return 0;
}

int column_date(char* out, size_t size, long day) {
    std::snprintf(out, size, "%s", datconv4(day).c_str());
    return 0;
}
int column_start(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (!hold_row(row)) return 0;
    return column_date(out, size, state.terms.line_start_date);
}
int column_end(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (!hold_row(row)) return 0;
    return column_date(out, size, state.terms.line_end_date);
}

// The columns that both browses show, from column first on: what remains
// to be ordered, the unit, whether the line is on hold and why, its
// period and the maximum that calls for action; the display also shows
// the call-off tolerance. The number of the last column.
int common_columns(int first, bool display) {
    // Each column takes two calls with the same number, and the counter moves on in the second.
    // The maximum does not advance it, so c is always the last column in use: from 2 the order
    // browse gets columns 2 to 8.
    int c = first;
    brformat(c, fmsg("contract_qty_rem"), BR_TEXT, 20, 0);
    brfmtfld(c++, column_remaining);
    brformat(c, fmsg("unit"), BR_TEXT, 10, 0);
    brfmtfld(c++, column_unit);
    brformat(c, fmsg("status"), BR_TEXT, 4, 0);
    brfmtfld(c++, column_status);
    brformat(c, fmsg("suspended_reason"), BR_TEXT, 10, 0);
    brfmtfld(c++, column_reason);
    brformat(c, fmsg("start_date"), BR_TEXT, 10, 0);
    brfmtfld(c++, column_start);
    brformat(c, fmsg("end_date"), BR_TEXT, 10, 0);
    brfmtfld(c++, column_end);
    brformat(c, fmsg("contract_max_qty"), BR_TEXT, 20, 0);
    brfmtfld(c, column_max_qty);
    if (display) {
        brformat(++c, fmsg("call_off_tol"), BR_TEXT, 20, 0);
        brfmtfld(c, column_call_off);
    }
    return c;
}

// The contract number sits in the extension of the order header. An order that cannot be read and
// one without a contract both give an empty text, which the caller takes as no contract.
std::string order_contract(const char* order_no) {
    char key[12];
    std::snprintf(key, sizeof key, "%-10.10s", order_no);
    pohead_row head{};
    pohead_x x{};
    FXMarkColumns(POHEAD_FILE_NUMBER, -1);
    FileReadx(POHEAD_FILE_NUMBER, 3, -1, 'D', 1, key, 0, &head, &x, 0, sizeof head, sizeof x);
    if (errcode < 0) return "";
    return std::string(rtrim(field_text(x.contract_no)));
}

void terms_fill(const contract_line& l, const contract_line_terms& t, po_contract_terms& terms) {
    terms = po_contract_terms{};
    terms.present = true;
    std::snprintf(terms.unit, sizeof terms.unit, "%s", std::string(rtrim(field_text(l.unit_code))).c_str());
    // A line without a unit operator multiplies. A negative price is passed on as 0.
    terms.op = l.unit_operator[0] ? l.unit_operator[0] : '*';
    terms.factor = l.unit_factor;
    terms.price = l.price < 0 ? 0 : l.price;
    terms.discount = l.discount;
    // The position in the array carries the meaning: 0 is the quantity delivered, 1 the invoice
    // price, 2 the invoice quantity, 3 the invoice value.
    std::snprintf(terms.tolerance[0], sizeof terms.tolerance[0], "%s", std::string(rtrim(field_text(t.delivery_qty_tol))).c_str());
    std::snprintf(terms.tolerance[1], sizeof terms.tolerance[1], "%s", std::string(rtrim(field_text(t.invoice_price_tol))).c_str());
    std::snprintf(terms.tolerance[2], sizeof terms.tolerance[2], "%s", std::string(rtrim(field_text(t.invoice_quantity_tol))).c_str());
    std::snprintf(terms.tolerance[3], sizeof terms.tolerance[3], "%s", std::string(rtrim(field_text(t.invoice_value_tol))).c_str());
}

// What the clerk typed into the search form of the browses, under the
// prompt; false when he left it with F1.
bool ask_search(const std::string& prompt, char (&text)[23]) {
    const app_context_scope app("pq", "contract_display", 10);
    if (openform("contract_search") < 0) return false;
    putfield("contract_search", "prompt", prompt);
    // Cleared because the form edits the text in place; 22 characters can be typed and the last
    // byte is the terminator.
    std::memset(text, 0, sizeof text);
    usefield(1, "search_text", 0, field_ref(text), "S22");
    fkeys(fmsg("search_keys"));
    allowkey({1, 9});
    const int k = newget(1, 0);
    // The restriction to keys 1 and 9 is lifted again before the browse takes over, which has
    // function keys of its own.
    allowkey({});
    closform("contract_search");
    return k == 9 || k == 0;
}

// F5 of the order browse: the browse goes on from the line of the offered
// contract whose number the clerk gives (the first four characters; a
// number alone is the line's "%4.4d").
int line_search() {
    char text[23];
    std::string prompt;
    {
        // The context is needed only to fetch the prompt and ends with the block; ask_search sets
        // its own.
        const app_context_scope app("pq", "contract_display", 10);
        prompt = fmsg("line_search");
    }
    if (ask_search(prompt, text)) {
        std::string number(trim(text));
        number = number.substr(0, 4);
        // A number alone gets leading zeros, so 7 becomes "0007"; "A7" stays as typed. The text
        // has been cut to four characters before, so the value cannot exceed 9999.
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%4.4d", std::atoi(number.c_str()));
            number = digits;
        }
        // Item (22), contract (10), 'P' and line number (4) make up the 37 bytes of the browse
        // key. An empty number leaves four blanks, which position the browse ahead of the
        // contract's numbered lines.
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-22.22s%-10.10sP%-4.4s", state.product_key.c_str(), state.contract.c_str(),
                      number.c_str());
        WBrRepos(key);
    }
    BrEnsue(-1);
    return 0;
}

// F4 of the order browse: the contract of the line under the cursor in
// the contract enquiry; the browse then goes on.
int contract_enquiry() {
    // Without a row on the page the buffer holds the last row read, one
    // that the filter passed over: nothing to show.
    if (!state.row || !row_filter(reinterpret_cast<const char*>(state.row))) return 0;
    const std::string number(rtrim(std::string_view(state.row->contract_ref, 10)));
    fnkey = gotkey = 9;
    {
        // The enquiry has the screen to itself.
        screen_aside aside;
        const app_context_scope app("pq", "schedule_browse", 10);
        header(fmsg("enquiry_title"), "1.24");
        posched_entry("E", "C", number.c_str(), "");
    }
    // The key globals are set back to F4, the key that brought the clerk here, after the enquiry
    // has used them.
    fnkey = gotkey = 4;
    // The contract may have been looked at or altered meanwhile, so the next row is read afresh
    // instead of being taken from the held records.
    state.held_key.clear();
    return 0;
}

// With POCONCURS several buyers order against the same lines at once:
// the lines offered are copied into a work table of this browse when it
// opens, so that what the others order meanwhile does not move the rows
// under the clerk. A fatal end while it is open must not leave the table
// in WORKDD, hence the finish handler.
struct line_work_table {
    // An empty path means there is no table, a negative handle that it is not open.
    // drop_work_table relies on both.
    std::string path;
    int handle = -1;
};
line_work_table work;

// Can be called at any time and more than once: the failure paths, the scope and the finish
// handler all come here, and after the first call there is nothing left to drop. The table is
// closed before it is dropped.
void drop_work_table() {
    if (work.path.empty()) return;
    if (work.handle >= 0) dbi_close(work.handle, 0);
    dbi_drop(work.path.c_str(), 0, 0);
    work = line_work_table{};
}

// Every way out of the browse drops its work table.
struct work_table_scope {
    work_table_scope() {
        // The flag outlives the browse, so the handler is registered once per process however many
        // browses are opened.
        static bool registered = false;
        if (!registered) onfinish(0, drop_work_table);
        registered = true;
    }
    ~work_table_scope() { drop_work_table(); }
    // A copy would drop the table at its own end, while the browse was still reading it.
    work_table_scope(const work_table_scope&) = delete;
    work_table_scope& operator=(const work_table_scope&) = delete;
};

// The day a line is used up at the pace it is ordered: its ordered share
// of the period; a line without a maximum counts from as far before its
// start as its period is long.
double consumption_day(const contract_line& l, const contract_line_terms& t) {
    // With a start of 1000, an end of 1100 and 50 of 200 ordered, the result is 1000 + 100 * 50 /
    // 200 = 1025. Without a maximum it is 2 * 1000 - 1100 = 900, ahead of a line of the same
    // period that has one. The test on the rounded maximum also keeps the division from running on
    // zero.
    const double span = static_cast<double>(t.line_end_date) - t.line_start_date;
    return pellround(l.max_qty, 6, 0) != 0 ? t.line_start_date + span * l.quantity / l.max_qty
                                           : 2.0 * t.line_start_date - t.line_end_date;
}

// Makes the work table and fills it with the index rows of the product
// from the key from on that the filter passes; start gets the key of the
// row used up soonest (the first of equals), or keeps the product, the
// named contract and "P" when there is none. The handle of the table, or a
// negative status when it cannot be made or filled (none is left behind).
int fill_work_table(int index, const char* from, char* start, size_t start_size) {
    char name[24];
    std::snprintf(name, sizeof name, "matx%5.5d.t", static_cast<int>(uniqueno() % 100000));
    const std::string path = buildpath("WORKDD", name);
    if (path.empty()) return DBI_ERROR;
    // The first key covers the same 37 bytes as the key the index is browsed by, so browse can be
    // given either table with the same key.
    int status = dbi_create(path.c_str(), 0, sizeof(contract_line_index), 0, 0, {{0, 37}, {23, 15}});
    if (status < 0) return status;
    // Noted before the table is opened, so that a failed open, or an end of the program from here
    // on, still finds the table to drop.
    work.path = path;
    work.handle = dbi_open(path.c_str(), 1, 0, 1);
    if (work.handle < 0) {
        status = work.handle;
        drop_work_table();
        return status;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", from);
    contract_line_index row{};
    // The starting key has no line number and will seldom match a row exactly; on MISSING the read
    // goes on to the next key after it.
    status = ARead(index, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (status == MISSING) status = ARead(index, DBI_NEXT, key, 1, 0, &row, sizeof row);
    double best = 999999999;
    for (; status >= 0; status = ARead(index, DBI_NEXT, key, 1, 0, &row, sizeof row)) {
        // The keys begin with the item, so the first row of another item ends the search.
        if (std::memcmp(&row, from, 22) != 0) break;
        if (!row_filter(reinterpret_cast<const char*>(&row))) continue;
        // The filter has just read the header and line of this row into state; consumption_day
        // below depends on that.
        const int written = AWrite(work.handle, &row, sizeof row, 0);
        if (written < 0) {
            drop_work_table();
            return written;
        }
        const double day = consumption_day(state.line, state.terms);
        // Strictly less, so of two lines used up on the same day the one earlier in key order
        // keeps the cursor.
        if (day < best) {
            best = day;
            std::snprintf(start, start_size, "%.37s", reinterpret_cast<const char*>(&row));
        }
    }
    return work.handle;
}

}  // namespace

// Both ends of the period count: a line is offered on its first and last day, and a contract still
// on its expiry date. An expiry of 0 means none. A hold is not tested here on purpose of the
// display: held lines appear with their status, and contract_line_browse refuses them when they
// are chosen.
bool contract_line_offered(const contract_header& header, const contract_header_terms& header_terms,
                           const contract_line& line, const contract_line_terms& terms, long day) {
    (void)line;
    if (header.expiry_date != 0 && header.expiry_date < day) return false;
    if (day < terms.line_start_date || day > terms.line_end_date) return false;
    return header_terms.complete[0] != 'Y' && terms.complete[0] != 'Y';
}

// True means that the four records hold the line chosen, read at that moment. When the clerk
// leaves the browse they are cleared. product_key must have at least 22 characters, warehouse (2)
// and product (20) blank-padded, because fixed lengths are taken from it.
bool contract_line_browse(contract_header& header, contract_header_terms& header_terms, contract_line& line,
                          contract_line_terms& terms, const char* product_key, const char* contract, long day) {
    const int h = FileOpen(POSCHDDM_FILE, 3);
    if (h < 0) return false;
    state = browse_state{};
    state.contract = contract_number_key(contract);
    {
        char padded[23];
        std::snprintf(padded, sizeof padded, "%-22.22s", product_key);
        state.product_key = padded;
    }
    state.day = day;
    char from[40];
    char to[40];
    std::snprintf(from, sizeof from, "%-22.22s", product_key);
    // The item followed by 15 of the highest character fills the 37 bytes of a key, so the range
    // takes in each line of the item and no other item.
    std::snprintf(to, sizeof to, "%-22.22s%s", product_key, std::string(15, HighChar()).c_str());
    // Declared ahead of the filling, so that each return below drops the table, including the one
    // with a line chosen.
    const work_table_scope work_scope;
    int shown = h;
    char soonest[RECORD_KEY_MAX + 1] = {};
    if (syskey_yes("POCONCURS", "00")) {
        char first[RECORD_KEY_MAX + 1];
        std::snprintf(first, sizeof first, "%-22.22s%-10.10sP", product_key, state.contract.c_str());
        // Starts as the bare item and contract; fill_work_table replaces it when it finds a row
        // that is used up soonest.
        std::snprintf(soonest, sizeof soonest, "%s", first);
        const int made = fill_work_table(h, first, soonest, sizeof soonest);
        if (made >= 0) {
            shown = made;
        } else {
            // The lines can still be ordered against, as they stand.
            fpopmsg("work_table_failed", std::to_string(made));
            soonest[0] = '\0';
        }
    }
    // A refused choice comes back here, and the browse is set up again from the title on. It ends
    // with a line that passes the checks or with a key other than 9.
    for (;;) {
        contract_line_index row{};
        BrTitle(fmsg("contracts_available", std::string(rtrim(std::string_view(product_key, 22))), datconv(day)));
        // Only the named contract's lines are offered: the line number
        // alone tells them apart, and stays in sight when the clerk
        // scrolls to the maximum.
        brformat(1, fmsg("line"), BR_TEXT, 4, offsetof(contract_line_index, line_number));
        const int columns = common_columns(2, false);
        BrHbrowse(1);
        // The work table holds only rows the filter passed when it was
        // filled; they stay as they were then.
        if (shown == h) BrSelrec(row_filter);
        brrange(from, to);
        // The enquiry on F4 reads the row under the cursor through this pointer; row is a new
        // variable each time round, so it is set again.
        state.row = &row;
        brfunc(4, contract_enquiry);
        brfunc(5, line_search);
        brmsg(1, fmsg("contract_lines_prompt"));
        brmsg(2, fmsg("contract_lines_keys"));
        // On the live index the cursor starts at the number in line: the caller's at first, after
        // a refusal that of the refused line, which read_pair has put there. The work table starts
        // at the line used up soonest.
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-22.22s%-10.10sP%-4.4s", product_key, state.contract.c_str(),
                      std::string(line.line_number, 4).c_str());
        if (shown != h) std::snprintf(key, sizeof key, "%s", soonest);
        const int k = browse(columns, shown, key, 37, 1, &row, sizeof row);
        if (k != 9) break;
        // Read again rather than taken from the held records: the browse may have stood open for a
        // while, and rows of the work table are as old as the browse.
        read_pair(std::string(row.contract_ref, 10), std::string(row.line_number, 4), header, header_terms, line, terms);
        // The record must still be for the item asked for. One that has moved to another item
        // since the index row was read, or that could not be read and is empty, sends the clerk
        // back to choose again.
        if (std::memcmp(line.warehouse, product_key, 2) != 0 ||
            std::string(rtrim(field_text(line.product))) != std::string(rtrim(std::string_view(product_key + 2, 20)))) {
            fpopmsg("retry");
            continue;
        }
        char message[80] = {};
        // Completion was tested by the filter already, but another user can have completed the
        // contract since. The hold is tested here for the first time.
        if (header.suspended == 'Y' || header_terms.complete[0] == 'Y') {
            fpopmsg("contract_status", std::string(rtrim(std::string_view(row.contract_ref, 10))),
                    std::string(row.line_number, 4));
            continue;
        }
        if (terms.suspended[0] == 'Y' || terms.complete[0] == 'Y') {
            fpopmsg("contract_line_status", std::string(rtrim(std::string_view(row.contract_ref, 10))),
                    std::string(row.line_number, 4));
            continue;
        }
        (void)message;
        return true;
    }
    // A refused line may still be in the caller's records; they are emptied so that it cannot be
    // taken for a choice.
    header = contract_header{};
    header_terms = contract_header_terms{};
    line = contract_line{};
    terms = contract_line_terms{};
    return false;
}

// For an existing order line the contract line is found through its link, without any screen; for
// a new one the clerk chooses. The result is 1 with terms filled, or 0 with terms untouched when
// there is no contract, no link, or no choice.
int contract_po_line(bool existing, const pohead_row& head, podet_row& line, po_contract_terms& terms) {
    contract_header h{};
    contract_header_terms ht{};
    contract_line l{};
    contract_line_terms lt{};
    if (existing) {
        contract_po_link link{};
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s%-4.4s", std::string(line.order_no, 10).c_str(),
                      std::string(line.order_line_no, 4).c_str());
        if (!contract_link_of_order_line(key, link)) return 0;
        if (!read_pair(std::string(link.contract, 10), std::string(link.contract_line, 4), h, ht, l, lt)) return 0;
        terms_fill(l, lt, terms);
        return 1;
    }
    const std::string contract = order_contract(head.order_no);
    if (contract.empty()) return 0;
    // A required date that is empty or not valid gives way to today, so the lines are always
    // tested against a real day.
    long day = datchk(std::string(trim(field_text(line.date_required))));
    if (day <= 0) day = today();
    char product_key[23];
    std::snprintf(product_key, sizeof product_key, "%-2.2s%-20.20s", std::string(field_text(line.warehouse)).c_str(),
                  std::string(field_text(line.product)).c_str());
    // A choice the clerk made among several lines of the item is the line
    // the order line is checked and booked against, not a guess.
    const std::string order(head.order_no, 10);
    // An empty line number is passed before the browse and the chosen one after it, so when the
    // clerk leaves without choosing only the empty one has been given.
    contract_item_line_choose(contract.c_str(), order.c_str(), line, "");
    if (!contract_line_browse(h, ht, l, lt, product_key, contract.c_str(), day)) return 0;
    contract_item_line_choose(contract.c_str(), order.c_str(), line, std::string(l.line_number, 4).c_str());
    // The day the line was offered for is written back, so the order line and the contract's
    // period agree even where the date was empty before.
    field_set(line.date_required, datconv(day));
    terms_fill(l, lt, terms);
    return 1;
}


// ---------------------------------------------------------------- display

namespace {

constexpr int STKWH_FILE_NUMBER = 15;
constexpr int POSERV_FILE_NUMBER = 22;
constexpr int PG_FILE_NUMBER = 447;

// The filter and the search key have no other way to see the selection, as the browse calls them
// without it.
contract_display_selection shown_selection;

// The item of the row on screen, read again only for another item.
struct display_item_cache {
    std::string key;
    contract_display_item item;
};
display_item_cache held_item;

// An empty bound is open, and both bounds are included. Texts compare character by character, so
// an upper bound of "B" admits "B" but not "BA".
bool within(const std::string& value, const std::string& from, const std::string& to) {
    if (!from.empty() && value < from) return false;
    return to.empty() || value <= to;
}

// The reference leads into the one held item and changes its contents with the next other item. An
// item that is not on file is held too, with found false, so it is not looked up again for each of
// its lines.
const contract_display_item& hold_item(const contract_line_index& row) {
    const std::string key(row.item_key, 22);
    if (key == held_item.key) return held_item.item;
    held_item.key = key;
    held_item.item = contract_display_item{};
    contract_display_item& item = held_item.item;
    char k[RECORD_KEY_MAX + 1] = {};
    // A blank warehouse marks a service. Its table is keyed by the code alone, hence the two
    // characters are left off; it fills three product groups and no alpha code.
    if (std::string(rtrim(key.substr(0, 2))).empty()) {
        poserv_row service{};
        std::snprintf(k, sizeof k, "%s", std::string(rtrim(key.substr(2))).c_str());
        const int h = FileOpen(POSERV_FILE_NUMBER, 3);
        if (h >= 0 && ARead(h, DBI_EQUAL, k, 1, 0, &service, sizeof service) >= 0) {
            item.found = true;
            item.groups[0] = rtrim(field_text(service.pgroup_a));
            item.groups[1] = rtrim(field_text(service.pgroup_b));
            item.groups[2] = rtrim(field_text(service.pgroup_c));
            item.description = rtrim(field_text(service.description));
        }
        return item;
    }
    stock_row stock{};
    stock_x x{};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    FXMarkColumns(STOCK_FILE, -1);
    // The groups A to C come from the stock record and D to F from its extension, so both are read
    // together.
    if (FileReadx(STOCK_FILE, 3, -1, 'D', 1, k, 0, &stock, &x, 0, sizeof stock, sizeof x) && errcode >= 0) {
        item.found = true;
        item.alpha = rtrim(field_text(stock.alpha_code));
        item.description = rtrim(field_text(stock.description));
        const std::string_view groups[6] = {field_text(stock.pgroup_a), field_text(stock.pgroup_b),
                                            field_text(stock.pgroup_c), field_text(x.stanald),
                                            field_text(x.stanale), field_text(x.stanalf)};
        for (int g = 0; g < 6; ++g) item.groups[g] = rtrim(groups[g]);
    }
    return item;
}

int display_filter(const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (row.item_type == 'C') return 0;
    // The row's records and then its item are brought in here, so the columns drawn for the same
    // row find them held.
    if (!hold_row(row)) return 0;
    return contract_display_shows(shown_selection, state.header, state.header_terms, state.line, state.terms,
                                  hold_item(row))
               ? 1
               : 0;
}

int column_supplier(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (hold_row(row)) std::snprintf(out, size, "%s", std::string(rtrim(field_text(state.header.supplier_code))).c_str());
    return 0;
}

int column_description(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    std::snprintf(out, size, "%s", hold_item(row).description.c_str());
    return 0;
}

// F5 of the display: the browse goes on from the product (or service)
// that the clerk gives; a product is the warehouse (2) and its code.
int display_search() {
    char text[23];
    const bool services = shown_selection.services;
    if (ask_search(fmsg(services ? "service_search" : "product_search"), text)) {
        char key[RECORD_KEY_MAX + 1] = {};
        // Services sort under a blank warehouse, so two blanks go in front of the code. A product
        // is trimmed on the right only, because its first two characters are the warehouse and a
        // leading blank would count.
        if (services)
            std::snprintf(key, sizeof key, "  %-20.20s", std::string(trim(text)).c_str());
        else
            std::snprintf(key, sizeof key, "%-22.22s", std::string(rtrim(text)).c_str());
        WBrRepos(key);
    }
    BrEnsue(-1);
    return 0;
}

// The text of a bound padded to its width and quoted for SQL; false when
// it does not fit.
bool quoted(const std::string& bound, int width, std::string& out) {
    // Padded because the columns compared have fixed widths. The widths in use are 2 and 20, and
    // the buffer takes up to 31.
    char padded[32];
    std::snprintf(padded, sizeof padded, "%-*.*s", width, width, bound.c_str());
    char q[72];
    // The text is escaped before it goes between quotes, so a quote typed in a bound stays part of
    // the value. On failure out keeps what it had.
    if (DBStringToSQL(q, sizeof q, padded, -1) < 0) return false;
    out = q;
    return true;
}

// Whether a row from start on passes the display's filter: a selection
// that shows nothing says so instead of an empty browse.
bool any_shown(int handle, const char* start) {
    // Stops at the first row that passes. It reads through the same handle as the browse, so a
    // condition set on that handle applies here too.
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", start);
    contract_line_index row{};
    int status = ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (status < 0) status = ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row);
    for (; status >= 0; status = ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row))
        if (display_filter(reinterpret_cast<const char*>(&row))) return true;
    return false;
}

void display_browse(const contract_display_selection& sel) {
    // The three shared values are replaced together: held records or items left from an earlier
    // display would otherwise answer for rows of this one.
    shown_selection = sel;
    state = browse_state{};
    held_item = display_item_cache{};
    const int h = FileOpen(POSCHDDM_FILE, 3);
    if (h < 0) return;
    bool filtered = false;
    if (DBIsTablefd(h)) {
        const std::string condition = contract_display_condition(sel);
        // The condition only saves reading. If it cannot be set the display still shows the right
        // lines, since display_filter tests the item bounds again along with the rest.
        if (DBFilter(h, condition.c_str()) < 0)
            fpopmsg("filter_failed", condition);
        else
            filtered = true;
    }
    contract_line_index row{};
    BrTitle(fmsg("contracts_available2"));
    // The contract and line stay in sight while the clerk scrolls
    // sideways through the rest.
    brformat(1, fmsg("contract"), BR_TEXT, 10, offsetof(contract_line_index, contract_ref));
    brformat(2, fmsg("line"), BR_TEXT, 4, offsetof(contract_line_index, line_number));
    brformat(3, fmsg("supplier"), BR_TEXT, 8, 0);
    brfmtfld(3, column_supplier);
    // The warehouse column is left out for services, so the later columns move up by one: the
    // common ones start at 7 for products and at 6 for services.
    int c = 4;
    if (!sel.services) brformat(c++, fmsg("warehouse"), BR_TEXT, 2, offsetof(contract_line_index, item_key));
    brformat(c++, fmsg(sel.services ? "service" : "product"), BR_TEXT, 20,
             offsetof(contract_line_index, item_key) + 2);
    brformat(c, fmsg("description"), BR_TEXT, 22, 0);
    brfmtfld(c, column_description);
    const int columns = common_columns(c + 1, true);
    BrHbrowse(2);
    BrSelrec(display_filter);
    brfunc(5, display_search);
    brmsg(1, fmsg("display_browse_keys"));
    brmsg(2, fmsg("display_scroll_keys"));
    BrViewOnly();
    char key[RECORD_KEY_MAX + 1] = {};
    // The starting key is the lower bound of the item. For services the warehouse part becomes two
    // blanks, the way their rows are keyed.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", sel.services ? "" : sel.wh_start.c_str(), sel.product_start.c_str());
    if (any_shown(h, key)) browse(columns, h, key, 37, 1, &row, sizeof row);
    else fpopmsg("nothing_to_show");
    // The handle stays open after this function, so a condition left on it would hide rows from
    // whoever reads through it next.
    if (filtered) dbi_clrfltr(h);
}

// The fields of the selection form in the order they are read; the
// product groups D to F only with DA0512.
enum display_field {
    // The groups follow in pairs from F_GROUP_FIRST, which is 11: the start of group C is 11 + 2 *
    // 2 = 15 and its end 16. field_names has to keep the same order as these numbers.
    F_WH_START = 1, F_WH_END, F_PRODUCT_START, F_PRODUCT_END, F_SUPPLIER_START, F_SUPPLIER_END,
    F_ALPHA_START, F_ALPHA_END, F_DATE_START, F_DATE_END, F_GROUP_FIRST  // start A, end A, start B ...
};

struct display_form {
    // In each pair index 0 is the start and 1 the end of the range. The form outlives a display,
    // so what was typed is still there for the next one.
    char wh[2][3] = {};
    char product[2][21] = {};
    char supplier[2][12] = {};
    char alpha[2][11] = {};
    char date[2][9] = {};
    char group[6][2][11] = {};
    int groups = 3;
};

const char* const field_names[] = {"",           "wh_start",       "wh_end",       "product_start",
                                   "product_end", "supplier_start", "supplier_end", "alpha_start",
                                   "alpha_end",   "date_start",     "date_end"};

std::string group_field(int g, bool end) {
    return std::string("prod_grp_") + static_cast<char>('a' + g) + (end ? "_end" : "_start");
}

// The way back from a name to its number: "prod_grp_c_end" gives 11 + 4 + 1 = 16. A name that is
// not on the form gives the first field, so the cursor always has somewhere to go.
int field_number(const std::string& name, int groups) {
    for (int i = 1; i < F_GROUP_FIRST; ++i)
        if (name == field_names[i]) return i;
    for (int g = 0; g < groups; ++g)
        for (int e = 0; e < 2; ++e)
            if (name == group_field(g, e == 1)) return F_GROUP_FIRST + 2 * g + e;
    return 1;
}

// The fields are bound under their display_field numbers, so the fieldnum left by newget can be
// handed straight to field_browse.
void bind_form(display_form& f) {
    usefield(F_WH_START, "wh_start", 0, field_ref(f.wh[0]), "S2");
    usefield(F_WH_END, "wh_end", 0, field_ref(f.wh[1]), "S2");
    usefield(F_PRODUCT_START, "product_start", 0, field_ref(f.product[0]), "S20");
    usefield(F_PRODUCT_END, "product_end", 0, field_ref(f.product[1]), "S20");
    usefield(F_SUPPLIER_START, "supplier_start", 0, field_ref(f.supplier[0]), "S8");
    usefield(F_SUPPLIER_END, "supplier_end", 0, field_ref(f.supplier[1]), "S8");
    usefield(F_ALPHA_START, "alpha_start", 0, field_ref(f.alpha[0]), "S10");
    usefield(F_ALPHA_END, "alpha_end", 0, field_ref(f.alpha[1]), "S10");
    usefield(F_DATE_START, "date_start", 0, field_ref(f.date[0]), "S8");
    usefield(F_DATE_END, "date_end", 0, field_ref(f.date[1]), "S8");
    for (int g = 0; g < f.groups; ++g)
        for (int e = 0; e < 2; ++e)
            usefield(F_GROUP_FIRST + 2 * g + e, group_field(g, e == 1), 0, field_ref(f.group[g][e]), "S10");
}

// The product group browse: the codes of stkpg.m from code on. 1 when
// one was chosen (copied into code, 11 bytes).
int group_browse(char* code) {
    // The code serves as starting key and as result; unless a row is chosen with key 9 it is left
    // alone.
    const int h = FileOpen(PG_FILE_NUMBER, 3);
    if (h < 0) return 0;
    stkpg_row row{};
    brformat(1, fmsg("product_group"), BR_TEXT, 11, offsetof(stkpg_row, code));
    brformat(2, fmsg("description"), BR_TEXT, 21, offsetof(stkpg_row, description));
    BrTitle(fmsg("product_groups"));
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.10s", code);
    if (browse(2, h, key, 10, 1, &row, sizeof row) != 9) return 0;
    std::snprintf(code, 11, "%s", std::string(rtrim(field_text(row.code))).c_str());
    return 1;
}

// Key 2 on a field of the selection form: the browse of what the field
// holds; the dates have none.
void field_browse(display_form& f, int field) {
    if (field == F_WH_START || field == F_WH_END) {
        char row[669] = {};
        char* wh = f.wh[field - F_WH_START];
        std::snprintf(row, 3, "%-2.2s", wh);
        if (wh_browse(FileOpen(STKWH_FILE_NUMBER, 1), row) == 1 || fnkey == 9) std::snprintf(wh, 3, "%.2s", row);
        return;
    }
    if (field == F_PRODUCT_START || field == F_PRODUCT_END) {
        // The side of the range, 0 or 1. A product chosen for one side also sets the warehouse of
        // that side, since the two together name a stock item.
        const int end = field - F_PRODUCT_START;
        const int chosen = pcselbrw({"product_browse", "service_browse"});
        if (chosen == 2) {
            char row[1734] = {};
            std::snprintf(row, 23, "%-2.2s%-20.20s", f.wh[end], f.product[end]);
            if (stock_browse(nullptr, row) == 0) return;
            std::snprintf(f.wh[end], 3, "%.2s", row);
            std::snprintf(f.product[end], 21, "%s", std::string(rtrim(field_text(row + 2, 20))).c_str());
        } else if (chosen == 3) {
            char service[22] = {};
            std::snprintf(service, sizeof service, "%.20s", f.product[end]);
            if (!service_browse_select(service, 0)) return;
            // A service has no warehouse, so the one on this side is emptied.
            std::snprintf(f.wh[end], 3, "%s", "");
            std::snprintf(f.product[end], 21, "%s", std::string(rtrim(field_text(service, 20))).c_str());
        }
        return;
    }
    if (field == F_SUPPLIER_START || field == F_SUPPLIER_END) {
        char* code = f.supplier[field - F_SUPPLIER_START];
        char chosen[12] = {};
        std::snprintf(chosen, sizeof chosen, "%s", code);
        if (supp_browse_in(-1, chosen, "", 2, 0, "", 1, 0, nullptr, 0) == 1)
            std::snprintf(code, 9, "%s", std::string(rtrim(chosen)).c_str());
        return;
    }
    if (field == F_ALPHA_START || field == F_ALPHA_END) {
        char* alpha = f.alpha[field - F_ALPHA_START];
        char row[1734] = {};
        // The alpha code is at byte 24 of a stock record; the browse starts from it there and the
        // chosen one is read from the same place.
        std::snprintf(row + 24, 11, "%.10s", alpha);
        if (stock_alpha_browse(nullptr, row, nullptr) == 0) return;
        std::snprintf(alpha, 11, "%s", std::string(rtrim(field_text(row + 24, 10))).c_str());
        return;
    }
    if (field >= F_GROUP_FIRST && field < F_GROUP_FIRST + 2 * f.groups) {
        // Field 16 gives group (16 - 11) / 2 = 2, which is C, and side 5 % 2 = 1, its end.
        const int g = (field - F_GROUP_FIRST) / 2;
        group_browse(f.group[g][(field - F_GROUP_FIRST) % 2]);
        return;
    }
    fpopmsg("no_browse");
}

}  // namespace

// The complete test of a line against the selection; the database condition covers just the item
// part of it. Held lines are let through and show their status. An item that is not on file hides
// the line, even with all bounds open.
bool contract_display_shows(const contract_display_selection& sel, const contract_header& header,
                            const contract_header_terms& header_terms, const contract_line& line,
                            const contract_line_terms& terms, const contract_display_item& item) {
    const std::string warehouse(rtrim(field_text(line.warehouse)));
    // Equal here means the wrong sort: services must have a blank warehouse and products must have
    // one filled in.
    if (sel.services != warehouse.empty()) return false;
    if (!sel.services && !within(warehouse, sel.wh_start, sel.wh_end)) return false;
    if (!within(std::string(rtrim(field_text(line.product))), sel.product_start, sel.product_end)) return false;
    if (header.kind != 'A') return false;
    if (header.expiry_date != 0 && header.expiry_date < sel.date_start) return false;
    // An end date of 0 is open and becomes a date beyond all others.
    const long end = sel.date_end ? sel.date_end : 99999999;
    // A line is shown when its period overlaps the one asked for. For 100 to 200, a line from 50
    // to 120 passes, one that starts at 210 is out here, and one that ends at 90 is out by the
    // next test.
    if (terms.line_start_date > sel.date_start && terms.line_start_date > end) return false;
    if (terms.line_end_date < sel.date_start && terms.line_end_date < end) return false;
    if (!within(std::string(rtrim(field_text(header.supplier_code))), sel.supplier_start, sel.supplier_end)) return false;
    if (header_terms.complete[0] == 'Y' || terms.complete[0] == 'Y') return false;
    if (!item.found) return false;
    // A service record carries the groups A to C only, and has no alpha code to test below.
    const int groups = sel.services ? 3 : 6;
    for (int g = 0; g < groups; ++g)
        if (!within(item.groups[g], sel.group_start[g], sel.group_end[g])) return false;
    return sel.services || within(item.alpha, sel.alpha_start, sel.alpha_end);
}

// Stops at the first range that runs backwards and names the field for the cursor. An empty end is
// open and cannot be wrong, so it is passed over. The result is the message key, or empty when the
// selection can be used.
std::string contract_display_check(const contract_display_selection& sel, std::string& field) {
    field.clear();
    if (sel.date_end != 0 && sel.date_end < sel.date_start) field = "date_start";
    else if (!sel.product_end.empty() && sel.product_end < sel.product_start) field = "product_end";
    else if (!sel.supplier_end.empty() && sel.supplier_end < sel.supplier_start) field = "supplier_end";
    else if (!sel.alpha_end.empty() && sel.alpha_end < sel.alpha_start) field = "alpha_end";
    else
        for (int g = 0; g < 6 && field.empty(); ++g)
            if (!sel.group_end[g].empty() && sel.group_end[g] < sel.group_start[g]) field = group_field(g, true);
    return field.empty() ? "" : "invalid_range";
}

std::string contract_display_condition(const contract_display_selection& sel) {
    // The collation compares by byte, as within does. Under a language's own order the database
    // could leave out rows that the filter would show.
    const std::string wh = std::string(DBBuiltInFD(7, "item_key", 1, 2)) + " COLLATE \"C\"";
    const std::string product = std::string(DBBuiltInFD(7, "item_key", 3, 20)) + " COLLATE \"C\"";
    std::string condition = wh + (sel.services ? " = '  '" : " <> '  '");
    std::string q;
    if (!sel.services) {
        // A bound that cannot be quoted is simply left out: more rows come back, and
        // display_filter drops the surplus.
        if (!sel.wh_end.empty() && quoted(sel.wh_end, 2, q)) condition += " and " + wh + " <= '" + q + "'";
        if (!sel.wh_start.empty() && quoted(sel.wh_start, 2, q)) condition += " and " + wh + " >= '" + q + "'";
    }
    if (!sel.product_end.empty() && quoted(sel.product_end, 20, q)) condition += " and " + product + " <= '" + q + "'";
    if (!sel.product_start.empty() && quoted(sel.product_start, 20, q))
        condition += " and " + product + " >= '" + q + "'";
    return condition;
}

void contract_display() {
    openform("user_input");
    display_form f;
    f.groups = using_da0512_alias() ? 6 : 3;
    // The field the cursor starts on: kept across a field browse, moved to the offending field
    // after a refusal, and back to the first after a display.
    int start = 1;
    for (;;) {
        // Bound again each time round, since the browses and the search form in between bind or
        // use fields of their own.
        bind_form(f);
        fkeys(fmsg("display_keys"));
        allowkey({1, 2, 8, 9});
        const int k = newget(start, 0);
        start = fieldnum > 0 ? fieldnum : 1;
        if (k == 1) break;
        if (k == 2) {
            field_browse(f, fieldnum);
            // Makes the selection form current again after the browse, before the loop binds its
            // fields.
            useform("user_input");
            continue;
        }
        if (k != 8 && k != 9) continue;
        contract_display_selection sel;
        // Key 8 asks for services, key 9 for products.
        sel.services = k == 8;
        if (sel.services) {
            // Service rows have no warehouse, so the bounds are emptied both in the buffers and on
            // the screen; what the clerk sees is then what was used.
            f.wh[0][0] = f.wh[1][0] = '\0';
            putfield("user_input", "wh_start", "");
            putfield("user_input", "wh_end", "");
        }
        sel.wh_start = std::string(trim(f.wh[0]));
        sel.wh_end = std::string(trim(f.wh[1]));
        sel.product_start = std::string(trim(f.product[0]));
        sel.product_end = std::string(trim(f.product[1]));
        sel.supplier_start = std::string(trim(f.supplier[0]));
        sel.supplier_end = std::string(trim(f.supplier[1]));
        sel.alpha_start = std::string(trim(f.alpha[0]));
        sel.alpha_end = std::string(trim(f.alpha[1]));
        // Groups that the form does not show keep empty bounds in the selection, and empty bounds
        // let everything through.
        for (int g = 0; g < f.groups; ++g) {
            sel.group_start[g] = std::string(trim(f.group[g][0]));
            sel.group_end[g] = std::string(trim(f.group[g][1]));
        }
        const long ds = datchk(std::string(trim(f.date[0])));
        const long de = datchk(std::string(trim(f.date[1])));
        // A negative result marks a date that is not valid. With both wrong, the cursor goes to
        // the start date first.
        if (ds < 0 || de < 0) {
            fpopmsg("invalid_date");
            start = ds < 0 ? F_DATE_START : F_DATE_END;
            continue;
        }
        sel.date_start = ds;
        sel.date_end = de;
        std::string field;
        const std::string refusal = contract_display_check(sel, field);
        if (!refusal.empty()) {
            fpopmsg(refusal);
            start = field_number(field, f.groups);
            continue;
        }
        display_browse(sel);
        useform("user_input");
        start = 1;
    }
    shown_selection = contract_display_selection{};
    closform("user_input");
}

int contract_display_program(program_params) {
    setapp("pq", "contract_display", 10);
    blkscn();
    header(fmsg("display_title"), "1.14");
    // The display depends on this option being installed; without it the clerk gets a message and
    // the program ends before the form opens.
    if (!using_da0534_alias()) {
        fpopmsg("proj_not_installed", "DA0534");
        finish(1);
    }
    contract_display();
    finish(0);
}
