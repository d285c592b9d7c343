// st_transfers: the program frame of stock transfers: its parameters,
// settings and tables, the transaction prompt (new, existing, browse, next
// number), the number held in stlock.m, the header, the lines of a page
// and their checks, moving between pages, and the read-only view of a
// stored transaction.
#include "stock/transfers/transfers.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/shipping/ship_details.h"
#include "common/orders/browses/common_browses.h"
#include "common/screens/startup/programs.h"
#include "common/stock/alternatives/alternatives.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_audit/stock_audit.h"
#include "common/stock/stock_queue/stock_queue.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/units/units.h"
#include "common/tax/ec_trade/ec_records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/branches.h"
#include "records/services/close_all.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "stock/goods_in/goods_in.h"
#include "tables/extensions_stock.h"
#include "stock/stock_pages/stock_pages.h"
#include "stock/stock_take/card_maint.h"
#include "tables/common_browses.h"
#include "tables/stock.h"

namespace {

constexpr int WAREHOUSE_FILE = 15;  // stkwh.m
constexpr const char* APP = "st_transfers";

// The single run of the process. trf() hands it out to the other units, and trf_settings_read
// assigns a fresh trf_run over it, so nothing stored here before that call survives.
trf_run run_state;

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
// A null value becomes an empty string and trailing blanks are cut, so callers can compare with
// plain literals such as "YES". A key that yields null and a blank one look the same to them.
std::string key_text(const char* name) {
    const char* v = syskey_get(name, "00");
    return std::string(rtrim(v ? v : ""));
}
// Only the first character counts: "3" gives 3, "12" gives 1, and an empty or non-numeric text
// gives the fallback.
int digit_of(const std::string& t, int fallback) {
    return !t.empty() && std::isdigit(static_cast<unsigned char>(t[0])) ? t[0] - '0' : fallback;
}
std::string line_no(int i) { return std::to_string(i + 1); }

// ---- pages

void blank_details(goods_in_page& page, int i) {
    st_grn_blank_line(page, i);
    // The package code is kept as ten blanks and a terminator, the width at which the line screen
    // and show_lines read it.
    std::memset(trf_tail(page).package[i], ' ', 10);
    trf_tail(page).package[i][10] = '\0';
}

// Empties the lines but keeps the header. The header is whatever lies before product, plus the
// part of rest behind its first GRN_LINES * 11 bytes, which are per-line data. A header field
// added between or after these areas would be lost on each new page.
void page_clear(trf_run& r) {
    const goods_in_page header = r.page;
    r.page = goods_in_page{};
    std::memcpy(&r.page, &header, offsetof(goods_in_page, product));
    std::memcpy(r.page.rest + GRN_LINES * 11, header.rest + GRN_LINES * 11, sizeof r.page.rest - GRN_LINES * 11);
    for (int i = 0; i < GRN_LINES; ++i) blank_details(r.page, i);
    // Line status, posted quantities and typed texts belong to the lines too. Left as they were,
    // the marks and amounts of the previous page would be taken for those of the new one.
    std::memset(r.x.line_status, 'C', sizeof r.x.line_status);
    std::memset(r.x.posted_quantity, 0, sizeof r.x.posted_quantity);
    for (auto& t : r.qty_text) t[0] = '\0';
}

// A serial numbered line ('S') has whole quantities; a digit is the line's own number of decimals;
// anything else falls back to the setting. With qty_dp 2, '3' gives 3 and a blank gives 2.
int line_dp(const trf_run& r, const goods_in_page& p, int i) {
    const char d = p.decimals[i][0];
    if (d == 'S') return 0;
    return d >= '0' && d <= '9' ? d - '0' : r.qty_dp;
}

void texts_from_page(trf_run& r, bool view) {
    double posted[GRN_LINES];
    std::memcpy(posted, r.x.posted_quantity, sizeof posted);
    for (int i = 0; i < GRN_LINES; ++i) {
        // The screen edits these texts, not the doubles, so they must be rebuilt whenever another
        // page comes into the run. A quantity of 2.5 at two decimals becomes "2.50"; a line
        // without a product keeps an empty text.
        r.qty_text[i][0] = '\0';
        if (text(r.page.product[i], 20).empty()) continue;
        double q = r.page.quantity[i];
        // In the view, an unposted line whose quantity reads 0 after the swap in page_read shows
        // the amount held beside it, so the clerk does not see a zero on a line marked with an
        // asterisk.
        if (view && r.per_line && r.x.line_status[i] == 'U' && q == 0) q = posted[i];
        std::snprintf(r.qty_text[i], sizeof r.qty_text[i], "%.*f", line_dp(r, r.page, i), q);
    }
}

void show_lines(trf_run& r) {
    for (int i = 0; i < r.lines_per_page; ++i) {
        const int row = i + 1;
        // Form rows count from 1 while page lines count from 0. Without a product the descriptive
        // columns are shown blank, whatever the page still holds in them.
        const bool has = !text(r.page.product[i], 20).empty();
        putarray(r.form, "product", row, text(r.page.product[i], 20));
        putarray(r.form, "quantity", row, r.qty_text[i]);
        putarray(r.form, "unit", row, has ? text(r.page.unit[i], 6) : "");
        putarray(r.form, "description", row, has ? text(r.page.description[i], 20) : "");
        putarray(r.form, "back_ind", row, has ? text(r.page.back_ind[i], 1) : "");
        putarray(r.form, "serial_ind", row, has && r.page.decimals[i][0] == 'S' ? "S" : "");
        putarray(r.form, "unposted", row, r.unposted && r.x.line_status[i] == 'U' ? "*" : "");
        if (r.mode == 'T') putarray(r.form, "package", row, text(trf_tail(r.page).package[i], 10));
    }
    putfield(r.form, "unposted_title", r.unposted ? fmsg("unposted") : "");
    putfield(r.form, "page_number", fmsg("page_number", r.page_no, r.page_count));
}

// Reads page n (with lock when lock is 1) into the run: 0, LOCKED after
// "trans_locked", or the negative status of a missing page. In the
// per-line commit mode the page's quantities are the lines still to post.
int page_read(trf_run& r, int n, int lock) {
    const int status = st_trans_page_read(r, n, lock);
    // The swap is made only on a page really read. page_write makes the opposite swap on its
    // copies before storing, so the two calls must stay a pair.
    if (status == 0 && r.per_line) st_grn_posted_qty_swap(1, r.page, r.x);
    return status;
}

// Writes the current page (an audited rewrite when it exists) and lets it
// go; false after the pop-up when the write failed.
// The EC details key of line i of the current page: page key, line digit.
std::string ec_line_key(const trf_run& r, int i) {
    char key[RECORD_KEY_MAX + 1] = {};
    st_page_key(key, r.trans_key, r.page_no);
    char out[24];
    // The ten characters are the mode, five of number and four of page; the line index from 0
    // follows. Type T, number 12345, page 2, fourth line gives "T1234500023". trf_kept_store
    // builds the same key to find the kept rows again, so both formats must agree.
    std::snprintf(out, sizeof out, "%-10.10s%d", key, i);
    return out;
}

std::string source_stock_key(const trf_run& r, int i) {
    char key[23];
    // warehouse2 is the source warehouse and warehouse the destination. The key is blank padded to
    // 2 + 20 characters, which with the terminator fills the 23 bytes.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", r.page.warehouse2, r.page.product[i]);
    return key;
}

// The EC details kept of a new entry's lines while its pages are held;
// none (the table) otherwise.
ec_transfer_rows* ec_kept(trf_run& r) { return r.holding ? &r.ec_kept : nullptr; }

// Every line of a warehouse transfer keeps EC details: a line without
// them gets the header's defaults; an emptied line loses its own.
void ec_lines_write(trf_run& r) {
    if (r.mode != 'T' || !r.ec_installed) return;
    for (int i = 0; i < r.lines_per_page; ++i) {
        // The key rests on the line's position, not on its product. That is why an emptied line
        // must drop its row: another product typed there later would otherwise pick up the details
        // of the former one.
        const std::string key = ec_line_key(r, i);
        if (!text(r.page.product[i], 20).empty())
            ec_transfer_line_screen(key.c_str(), r.ec_block, 1, -1, 0, source_stock_key(r, i).c_str(), ec_kept(r));
        else if (r.holding)
            r.ec_kept.erase(key);
        else
            trf_ec_delete()(EC_TRANSFER_LINE, key.c_str());
    }
}

// F14 on the page: the EC details of each line with a product in turn;
// F1 there ends the series.
void ec_lines_enter(trf_run& r) {
    for (int i = 0; i < r.lines_per_page; ++i) {
        if (text(r.page.product[i], 20).empty()) continue;
        const int done = ec_transfer_line_screen(ec_line_key(r, i).c_str(), r.ec_block, 0, -1, 0,
                                                 source_stock_key(r, i).c_str(), ec_kept(r));
        if (done == 0) break;
    }
    // Makes this program's application and form current again after the EC screens. The same is
    // done after other calls into shared screens.
    setapp("st", APP, 10);
    useform(r.form);
}

// Stores the page under the number and page now in the run. The EC details follow only once the
// page itself is stored, and page_exists is then set so that the next write of this page is a
// rewrite. On false the run still holds the page as typed.
bool page_write(trf_run& r) {
    st_page_key(r.page.key, r.trans_key, r.page_no);
    goods_in_page stored = r.page;
    stkaud_x x = r.x;
    // The swap works on copies, so the page on the screen keeps its quantities in the form
    // page_read gave them and can be edited on after the write.
    if (r.per_line) st_grn_posted_qty_swap(0, stored, x);
    if (!st_trans_page_store(r, r.page_exists, stored, x)) return false;
    r.page_exists = true;
    ec_lines_write(r);
    return true;
}

// Goes to page n; the page shown stays when the new one is held.
void page_go(trf_run& r, int n) {
    // The current page is stored first, under the old page_no. If that fails nothing moves and the
    // clerk keeps the page with its entries.
    if (!page_write(r)) return;
    // The header is set aside before the read, because a page that does not exist yet takes its
    // date, warehouses and comment from the page just left.
    const goods_in_page header = r.page;
    const int status = page_read(r, n, 1);
    if (status == LOCKED) return;
    // The page number changes only after the new page is obtained, since page_write builds its key
    // from it. Moving on from page 3 of 3 raises page_count to 4.
    r.page_no = n;
    if (n > r.page_count) r.page_count = n;
    if (status < 0) {
        r.page = header;
        r.page_exists = false;
        page_clear(r);
    } else {
        r.page_exists = true;
    }
    texts_from_page(r, false);
}

// ---- numbers

// next_trans_number: the next free number of the mode's key, which is
// rewritten with it. A search that finds every number up to the last one
// taken stops there ("numbers_exhausted").
bool next_trans_number(trf_run& r) {
    // The two modes count in separate keys. The page key begins with the mode, so the same number
    // can stand once as a warehouse transfer and once as a bin transfer.
    const char* name = r.mode == 'T' ? "STLASTTRN" : "STLASTBIN";
    // The key's own wait ends held when the clerk leaves it: "syskey_locked"
    // then says so and the key is read again. A run without a clerk gives up.
    row_lock_policy policy;
    policy.bound = 1;
    policy.popup = "syskey_locked";
    policy.popup_text = name;
    policy.give_up = [name] { runlog_write(fmsg("syskey_locked", name)); };
    st_number_series series;
    series.key = name;
    series.type = r.mode;
    series.wait = &policy;
    series.read_failed_popup = "syskey_not_found";
    series.exhausted_popup = "numbers_exhausted";
    return st_trans_number_take(r.audit, series, r.trans_key);
}

// The comment of a page as the browse and the view show it.
std::string comment_shown(const goods_in_page& p) {
    const std::string c = text(p.comment, 60);
    const std::string mark = fmsg("cost_uplift_mark");
    // The mark counts only at the very start of the comment. What follows it is the percent as
    // header_entry wrote it, and this is put into the uplift message, cut to the 60 characters of
    // the browse column.
    if (c.rfind(mark, 0) == 0) return fmsg("uplift_text", c.substr(mark.size())).substr(0, 60);
    return c;
}

// tr_browse: the transactions of the mode (page 1 of each); F9 puts the
// chosen number into number (6 bytes).
struct tr_row_state {
    char mode;
    bool branches;
};
// The filter is handed to the browse as a plain function that receives just the raw record, so its
// mode and branch choice travel through this variable. tr_browse must fill it before the browse
// starts.
tr_row_state tr_state;

int tr_filter(const char* raw) {
    const goods_in_page& p = *reinterpret_cast<const goods_in_page*>(raw);
    // Characters 6 to 9 of the key are the page number. Letting only "0001" through gives one row
    // for each transaction, however many pages it has.
    if (p.key[0] != tr_state.mode || std::strncmp(p.key + 6, "0001", 4) != 0) return 0;
    // Both warehouses must be open to the user; a transaction with one foreign side is left out of
    // the list.
    if (tr_state.branches) {
        char wh[3];
        std::snprintf(wh, sizeof wh, "%.2s", p.warehouse);
        if (!branch_wh_allowed(wh)) return 0;
        std::snprintf(wh, sizeof wh, "%.2s", p.warehouse2);
        if (!branch_wh_allowed(wh)) return 0;
    }
    return 1;
}
int tr_comment(char* out, size_t size, const char* raw) {
    std::snprintf(out, size, "%s", comment_shown(*reinterpret_cast<const goods_in_page*>(raw)).c_str());
    return 0;
}

void tr_browse(trf_run& r, char* number) {
    tr_state = {r.mode, r.branches};
    // The columns are bound to the fields of this row, so it has to live until browse returns; the
    // chosen transaction is read from it as well.
    goods_in_page row{};
    int column = 1;
    BrTitle(fmsg("trans_browse"));
    BrFormat(column++, fmsg("transaction"), BR_TEXT, 6, 0, row.key);
    BrFormat(column++, fmsg("date"), BR_TEXT, 8, 0, row.date);
    BrFormat(column++, fmsg("from_warehouse"), BR_TEXT, 2, 0, row.warehouse2);
    BrFormat(column++, fmsg("to_warehouse"), BR_TEXT, 2, 0, row.warehouse);
    brformat(column, fmsg("comment"), BR_TEXT, 60, 0);
    // The comment column has no field of its own: its text comes from tr_comment. The column
    // number is therefore raised here and not in the call before, so that the function lands on
    // the same column.
    brfmtfld(column++, tr_comment);
    BrSelrec(tr_filter);
    char from[2] = {r.mode, '\0'};
    char to[3] = {r.mode, HighChar(), '\0'};
    // From the bare mode letter to the letter followed by the highest character covers the keys of
    // this mode and no others.
    brrange(from, to);
    char key[RECORD_KEY_MAX + 1] = {};
    key[0] = r.mode;
    const int got = browse(column - 1, r.audit, key, 10, 1, &row, sizeof row);
    // The filter is taken off again so that the next browse of the program does not run through
    // it.
    BrSelrec(nullptr);
    // Five characters after the mode letter are the number. Any key other than F9 leaves the
    // caller's number untouched.
    if (got == 9) std::snprintf(number, 6, "%.5s", row.key + 1);
}

// ---- header

bool wh_read(const char* code, stkwh_row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s", code);
    const errcode_kept kept;
    // A blank code counts as not found even when the read succeeds, so an empty warehouse field
    // never passes the header.
    return ARead(FileOpen(WAREHOUSE_FILE, 0), DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0 &&
           !text(code, 2).empty();
}

// True when the warehouse keeps a currency of its own (stkwhmt.m) that is
// not the base currency: stock valued in it cannot be received at the
// issued base cost.
bool wh_currency_differs(const char* code) {
    char path[256] = {};
    buildpath(path, "STFILESDD", "stkwhmt.m");
    const errcode_kept kept;
    dbi_handle handle;
    // Without a readable table there are no warehouse currencies to compare, so the answer is
    // false and the transfer is not held up.
    if (AOpen(path, nullptr, 1, handle.out(), 0, 0) < 0 || !handle.ok()) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.2s", code);
    stkwhmt_row row{};
    const bool found = ARead(handle.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    handle.reset();
    if (!found) return false;
    const std::string currency = text(row.currency, 3);
    // A blank currency means the base currency. With BASECURR "GBP", a row with "USD" gives true,
    // while "GBP" or blank gives false.
    return !currency.empty() && currency != key_text("BASECURR");
}

// The general address code of a warehouse (offset 666 of its record).
std::string wh_address_code(const stkwh_row& row) {
    const char* raw = reinterpret_cast<const char*>(&row);
    const size_t at = 666;
    // The code is taken by its byte offset, so the length of the record is checked first; the read
    // then stops after 10 characters or at the end of the record, whichever comes first.
    if (sizeof row <= at) return "";
    return text(raw + at, std::min<size_t>(sizeof row - at, 10));
}

// A percent typed at the header: blank is 0; false when it is no number.
bool percent_of(const char* typed, double& pct) {
    const std::string t(trim(std::string_view(typed)));
    if (t.empty()) {
        pct = 0;
        return true;
    }
    char* end = nullptr;
    pct = std::strtod(t.c_str(), &end);
    // The whole text must be a finite number: "7.5" passes, while "5%" and "inf" are refused. A
    // negative percent passes here and is refused by header_entry.
    return end && *end == '\0' && std::isfinite(pct);
}

// The header of a new transaction; false when the clerk goes back.
bool header_entry(trf_run& r) {
    const char* form = r.form;
    gettime();
    char date[9];
    std::snprintf(date, sizeof date, "%s", sysdate);
    char from[3] = {}, to[3] = {}, comment[61] = {}, pct[21] = {}, client[11] = {}, retain[2] = {'N', '\0'};
    // Where the queue keeps its sequence dates anyway, the clerk has no choice: retain is fixed at
    // 'Y' and its field is left off the screen.
    const bool fixed_retain = fifo_seqdate_mode();
    if (fixed_retain) retain[0] = 'Y';
    if (r.times) std::snprintf(r.x.txntime, sizeof r.x.txntime, "%s", systime);
    int start = 1;
    for (;;) {
        useform(form);
        const bool ec = r.mode == 'T' && r.ec_installed;
        if (ec) keys_allow_only({1, 2, 8, 9, 14});
        else keys_allow_only({1, 2, 8, 9});
        keys_apply();
        fkeys(fmsg(ec ? "list_1289_hdr_ec" : r.mode == 'T' ? "list_1289_hdr" : "list_129_wh"));
        // Field numbers follow the order of the usefield calls, which changes with the mode. Mode
        // T has date 1, from 2, to 3, comment 4, client 5; mode B has retain as 3 if offered, then
        // the comment. An absent field is -1, which no cursor position matches.
        int n = 1;
        usefield(n++, "date", 0, date, "D8");
        usefield(n++, "from_warehouse", 0, from, "S2");
        const int to_field = r.mode == 'T' ? n : -1;
        if (r.mode == 'T') usefield(n++, "to_warehouse", 0, to, "S2");
        const int retain_field = r.mode == 'B' && !fixed_retain ? n : -1;
        if (retain_field > 0) usefield(n++, "retain_date", 0, retain, "S1");
        const int comment_field = n;
        if (r.uplift) usefield(n++, "uplift_percent", 0, pct, "S20");
        else usefield(n++, "comment", 0, comment, "S60");
        const int client_field = r.mode == 'T' ? n : -1;
        if (r.mode == 'T') usefield(n++, "client", 0, client, "S10");
        WRecordSourceLocation("NEWGET", "transfers", __LINE__);
        const int key = newget(start, 0);
        if (key == 1) return false;
        // The next prompt starts where the cursor was, unless a check below sends it to the field
        // it refused. The typed values live outside the loop, so they are still there on each
        // return.
        start = fieldnum > 0 ? fieldnum : 1;
        if (key == 14 && ec) {
            ec_transfer_head_screen(r.ec_block);
            setapp("st", APP, 10);
            continue;
        }
        if (key == 2) {
            if (fieldnum == 2 || fieldnum == to_field) {
                char chosen[3] = {};
                if (st_take_wh_choose(chosen, key_text("STWHBROWSE") == "YES"))
                    std::snprintf(fieldnum == 2 ? from : to, 3, "%.2s", chosen);
                setapp("st", APP, 10);
            } else if (fieldnum == client_field) {
                char code[11] = {};
                if (ship_addr_choose(code)) std::snprintf(client, sizeof client, "%.10s", code);
                setapp("st", APP, 10);
            } else {
                fpopmsg("no_browse");
            }
            continue;
        }
        if (key != 8 && key != 9) {
            bell();
            continue;
        }
        if (!st_trans_date_valid(r, date)) {
            start = 1;
            continue;
        }
        stkwh_row src{}, dst{};
        if (!wh_read(from, src)) {
            fpopmsg("from_wh_not_found", from);
            start = 2;
            continue;
        }
        if (r.branches && !branch_wh_allowed(from)) {
            fpopmsg("invalid_branch", branch_of_wh(from));
            start = 2;
            continue;
        }
        // A bin transfer stays within one warehouse. The destination is set to the source here, so
        // the later code can read warehouse and warehouse2 without asking for the mode.
        if (r.mode == 'B') {
            const char c = retain[0];
            if (c != 'N' && c != 'n' && c != 'Y' && c != 'y' && c != ' ' && c != '\0') {
                fpopmsg("batch_date_invalid");
                start = retain_field;
                continue;
            }
            // A blank answer counts as 'N'.
            r.retain = (c == 'Y' || c == 'y') ? 'Y' : 'N';
            std::snprintf(to, sizeof to, "%.2s", from);
            dst = src;
        } else {
            if (!wh_read(to, dst)) {
                fpopmsg("to_wh_not_found", to);
                start = to_field;
                continue;
            }
            if (std::strncmp(to, from, 2) == 0) {
                fpopmsg("must_be_different");
                start = to_field;
                continue;
            }
            if (r.currency_check && wh_currency_differs(to)) {
                fpopmsg("curr_differs");
                start = to_field;
                continue;
            }
            if (r.branches && !branch_wh_allowed(to)) {
                fpopmsg("invalid_branch", branch_of_wh(to));
                start = to_field;
                continue;
            }
        }
        // An uplift run has no free comment. The percent is written behind the mark into the
        // comment field, which is how it stays with the stored pages: "7.5" becomes the mark
        // followed by 7.5, and a blank becomes the mark and 0.
        if (r.uplift) {
            double p = 0;
            if (!percent_of(pct, p) || p < 0) {
                fpopmsg("uplift_invalid", pct);
                start = comment_field;
                continue;
            }
            r.uplift_pct = p;
            if (text(pct, 20).empty()) std::snprintf(pct, sizeof pct, "0");
            std::snprintf(comment, sizeof comment, "%s%s", fmsg("cost_uplift_mark").c_str(), text(pct, 20).c_str());
        }
        // F8 runs all the checks above and then returns to the first field. The page is filled
        // only below this point, so it is still untouched.
        if (key == 8) {
            start = 1;
            continue;
        }
        // The posting reads this switch from shared state, so it is set for both modes; otherwise
        // the choice of an earlier transaction in the same run would still apply.
        fifo_transfer().carry_date_time = r.mode == 'B' && r.retain == 'Y' ? 1 : 0;
        std::snprintf(r.page.date, sizeof r.page.date, "%s", date);
        std::snprintf(r.page.warehouse, sizeof r.page.warehouse, "%-2.2s", to);
        std::snprintf(r.page.warehouse2, sizeof r.page.warehouse2, "%-2.2s", from);
        std::snprintf(r.page.warehouse_name, sizeof r.page.warehouse_name, "%.20s", dst.description);
        std::snprintf(r.page.warehouse2_name, sizeof r.page.warehouse2_name, "%.20s", src.description);
        std::memset(r.page.source, ' ', 10);
        std::memset(r.page.source_name, ' ', 32);
        std::snprintf(r.page.comment, sizeof r.page.comment, "%s", comment);
        putfield(form, "from_name", text(r.page.warehouse2_name, 20), "to_name", text(r.page.warehouse_name, 20));
        if (r.mode == 'T') {
            transfer_tail& t = trf_tail(r.page);
            // A blank client takes the address code of the destination warehouse. This must come
            // before the shipping header is entered, which works on the page with the client
            // filled in.
            if (text(client, 10).empty()) std::snprintf(client, sizeof client, "%.10s", wh_address_code(dst).c_str());
            std::snprintf(t.client, sizeof t.client, "%s", client);
            putfield(form, "client", client);
            const int shipped = st_ship_header_entry(r.page, &r.ship_entered);
            setapp("st", APP, 10);
            useform(form);
            // Going back from the shipping header returns to this header with the typed values
            // kept, and no transaction is begun.
            if (shipped == 0) {
                start = 1;
                continue;
            }
            putfield(form, "package_head", fmsg("package_head"));
        }
        r.page_count = 1;
        r.page_no = 1;
        return true;
    }
}

// ---- the line check

bool stock_read(const trf_run& r, const char* wh, const char* product, stock_row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", wh, product);
    const errcode_kept kept;
    return ARead(r.stock, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// -1 stands for a record without a number of decimals, which callers must keep apart from 0, a
// true limit to whole units.
int record_dp(const stock_row& s) {
    const char d = s.number_of_dp[0];
    return d >= '0' && d <= '9' ? d - '0' : -1;
}

// The decimals typed in a quantity text.
int decimals_typed(const char* t) {
    // Counts what was typed, trailing zeros included: "2.50" gives 2, while "2." and "2" give 0.
    const char* dot = std::strchr(t, '.');
    if (!dot) return 0;
    int n = 0;
    for (const char* p = dot + 1; *p && *p != ' '; ++p) ++n;
    return n;
}

// The columns at which a refused line stops.
enum line_column { COL_PRODUCT = 0, COL_QUANTITY = 1, COL_PACKAGE = 2, COL_UNIT = 3 };

// The field offset of a column within a line of the line screen: product,
// the unit in multi-unit mode, quantity, and the package in mode T.
int column_offset(const trf_run& r, int column) {
    // The offsets mirror the order of the usefield calls in line_screen. In mode T with multi-unit
    // they are product 0, unit 1, quantity 2, package 3; without multi-unit, quantity 1 and
    // package 2. Without a unit column, a unit refusal points at the product.
    const int unit = r.multi_unit ? 1 : 0;
    switch (column) {
    case COL_UNIT: return r.multi_unit ? 1 : 0;
    case COL_QUANTITY: return 1 + unit;
    case COL_PACKAGE: return r.mode == 'T' ? 2 + unit : 1 + unit;
    default: return 0;
    }
}

// Must equal the number of usefield calls per line in line_screen, since both the cursor's line
// and the field to return to are computed from it: 2 in plain mode B, 4 in mode T with multi-unit.
int fields_per_line(const trf_run& r) { return 2 + (r.mode == 'T' ? 1 : 0) + (r.multi_unit ? 1 : 0); }

// A superseding product the clerk takes in the warehouse wh replaces the
// line's product; one lying in another warehouse gives message. 0 when
// the line stands refused, 1 when it goes on (row then holds the record).
int take_successor(trf_run& r, const char* wh, int i, const char* message, stock_row& row) {
    goods_in_page& p = r.page;
    char skey[23];
    std::snprintf(skey, sizeof skey, "%-2.2s%-20.20s", wh, p.product[i]);
    const int answer = supersession_find(skey, r.stock);
    // The search holds the record it ends on; the posting reads both
    // records again with lock, so a page checked holds no stock record.
    dbi_unlock(r.stock, 0);
    // Only 9 means that a successor was taken, with its key now in skey. Any other answer leaves
    // the product as typed and the check goes on with it.
    if (answer != 9) return 1;
    setapp("st", APP, 10);
    if (std::strncmp(skey, wh, 2) != 0) {
        fpopmsg(message, line_no(i));
        return 0;
    }
    stock_row taken{};
    if (!stock_read(r, wh, text(skey + 2, 20).c_str(), taken)) {
        // This compares the pointers, not the characters, so callers must pass the page's own
        // warehouse or warehouse2 field. A copy of the source code would bring up the message for
        // the destination.
        fpopmsg(wh == p.warehouse2 ? "not_in_from_wh" : "not_in_to_wh", line_no(i));
        return 0;
    }
    // The page and the caller's record change together and only after the successor has been read,
    // so a refused line still shows the product the clerk typed.
    std::snprintf(p.product[i], sizeof p.product[i], "%s", text(skey + 2, 20).c_str());
    row = taken;
    return 1;
}

// A record's buying or selling conversion, absent when its unit is blank
// or the stock unit, or its factor is exactly 0 or 1.
bool conversion_present(const stock_row& s, const char* unit, double factor) {
    const std::string u = text(unit, 6);
    return !u.empty() && u != text(s.unit_code, 6) && factor != 0 && factor != 1;
}

bool factors_equal(double a, double b) { return std::round((a - b) * 1e9) == 0; }

// Warehouse transfers under STPRODCONV: where either record converts
// its buying or selling unit, both must convert alike.
bool product_conversions_agree(const stock_row& a, const stock_row& b) {
    const bool any = conversion_present(a, a.purchase_units, a.purchase_factor) ||
                     conversion_present(a, a.selling_units, a.selling_factor) ||
                     conversion_present(b, b.purchase_units, b.purchase_factor) ||
                     conversion_present(b, b.selling_units, b.selling_factor);
    if (!any) return true;
    // Once one conversion exists, both units and both factors are compared as stored, including
    // the pair that converts nothing. A box of 12 on one side and a blank purchase unit on the
    // other is refused.
    return text(a.purchase_units, 6) == text(b.purchase_units, 6) &&
           text(a.selling_units, 6) == text(b.selling_units, 6) &&
           factors_equal(a.purchase_factor, b.purchase_factor) && factors_equal(a.selling_factor, b.selling_factor);
}

// The line's unit settled against one record: its decimals, factor,
// operator and minimum quantity. False after the unit library's message.
bool settle_unit(const trf_run& r, const stock_row& s, char* unit, int* decimals, char* op, double* factor,
                 double* step) {
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", s.warehouse, s.product);
    char decimals_text[2] = {};
    // Multiply by 1 is the neutral start, meaning no conversion, which the unit library may
    // overwrite.
    op[0] = '*';
    op[1] = '\0';
    *factor = 1;
    double to_from = 0;
    if (!unit_check(key, &s, unit, decimals_text, UNIT_USE_STOCK, op, factor, 1, r.qty_dp, -1, step, &to_from,
                    UNIT_OPT_PRODUCT, 0))
        return false;
    // A factor of 0 counts as 1 and a missing operator as multiplication, so the conversion in
    // check_line always has a usable pair to work with.
    if (*factor == 0) *factor = 1;
    if (!op[0]) op[0] = '*';
    // The unit's own decimals come first, then those of the stock record, and last the setting.
    const int d = decimals_text[0] >= '0' && decimals_text[0] <= '9' ? decimals_text[0] - '0' : record_dp(s);
    *decimals = d < 0 ? r.qty_dp : d;
    return true;
}

// The check of line i; -1 when it passes, else the column (line_column)
// at which the line stops, after the pop-up.
int check_line(trf_run& r, int i) {
    // The page line is filled in as the check proceeds: unit, factor, cost and description are set
    // before the quantity is judged. A refused line may therefore already carry new values, and
    // the next check overwrites them.
    goods_in_page& p = r.page;
    transfer_tail& t = trf_tail(p);
    if (r.mode == 'T') {
        char pkg[11];
        std::snprintf(pkg, sizeof pkg, "%.10s", t.package[i]);
        // The description is only shown; the package code itself does not stop the line here.
        putarray(r.form, "package_desc", i + 1, narr_code_desc("019", pkg));
    }
    stock_row src{};
    if (!stock_read(r, p.warehouse2, p.product[i], src)) {
        // Clears what a former product left in the line, so the screen does not show its
        // description and unit beside a product the warehouse lacks.
        std::memset(p.description[i], 0, sizeof p.description[i]);
        std::memset(p.unit[i], 0, sizeof p.unit[i]);
        fpopmsg("not_in_from_wh", line_no(i));
        return COL_PRODUCT;
    }
    // Without bin tracking, moving between bins makes sense only for traceable products, so one
    // with traceability 'N' is turned away.
    if (r.mode == 'B' && !r.bin_track && src.traceability[0] == 'N') {
        fpopmsg("tracked_only", line_no(i));
        return COL_PRODUCT;
    }
    // Taken before the successor question, because that may replace the product. The comparison
    // below then drops a unit that belonged to the former one.
    const std::string before = text(p.product[i], 20);
    if (!take_successor(r, p.warehouse2, i, "from_wh_error", src)) return COL_PRODUCT;
    // The unit: the stock unit outside multi-unit mode; there the clerk's,
    // a blank one (or one left from a product since replaced) taking the
    // product's own.
    char unit[7] = {};
    if (!r.multi_unit || text(p.unit[i], 6).empty() || before != text(p.product[i], 20))
        unit_code_of(unit, &src, UNIT_USE_STOCK);
    else
        std::snprintf(unit, sizeof unit, "%-6.6s", p.unit[i]);
    int unit_dp = record_dp(src) < 0 ? r.qty_dp : record_dp(src);
    char op[2] = "*";
    double factor = 1, step = 0;
    if (r.multi_unit && !settle_unit(r, src, unit, &unit_dp, op, &factor, &step)) return COL_UNIT;
    std::snprintf(p.unit[i], sizeof p.unit[i], "%-6.6s", unit);
    p.factor[i] = factor;
    p.op[i][0] = op[0];
    p.op[i][1] = '\0';
    st_cost_default_copy(src, i, p, r.value_dp, r.multi_unit);
    std::snprintf(p.description[i], sizeof p.description[i], "%.20s", src.description);
    // In mode B both warehouse fields are the same, so this reads the source record again and the
    // comparisons below hold by themselves.
    stock_row dst{};
    if (!stock_read(r, p.warehouse, p.product[i], dst)) {
        fpopmsg("not_in_to_wh", line_no(i));
        return COL_PRODUCT;
    }
    if (r.mode == 'T') {
        const std::string kept = text(p.product[i], 20);
        if (!take_successor(r, p.warehouse, i, "to_wh_error", dst)) return COL_PRODUCT;
        if (kept != text(p.product[i], 20)) {
            // The successor taken in the destination is what moves: the
            // source must hold it too.
            if (!stock_read(r, p.warehouse2, p.product[i], src)) {
                fpopmsg("not_in_from_wh", line_no(i));
                return COL_PRODUCT;
            }
            // Description and cost were taken from the product typed first and are set again from
            // the record of the successor.
            std::snprintf(p.description[i], sizeof p.description[i], "%.20s", src.description);
            st_cost_default_copy(src, i, p, r.value_dp, r.multi_unit);
        }
        if (r.prod_conv && !product_conversions_agree(src, dst)) {
            fpopmsg("inv_prod_spec_convs", line_no(i));
            return COL_PRODUCT;
        }
        if (std::strncmp(src.unit_code, dst.unit_code, 6) != 0) {
            // Unlike stock units are only announced when no unit is entered on the line, and the
            // check goes on. In multi-unit mode the line stops at its unit.
            fpopmsg("different_units", text(src.unit_code, 6), text(dst.unit_code, 6));
            if (r.multi_unit) return COL_UNIT;
        }
        if (r.multi_unit) {
            char dunit[7];
            // The destination settles a copy of the unit, so the page keeps the unit and factor
            // found for the source. Only the decimals are taken over, and the stricter side wins:
            // 3 at the source and 2 at the destination allow 2.
            std::snprintf(dunit, sizeof dunit, "%-6.6s", unit);
            int dst_dp = unit_dp;
            char dop[2] = "*";
            double dfactor = 1, dstep = 0;
            if (!settle_unit(r, dst, dunit, &dst_dp, dop, &dfactor, &dstep)) return COL_UNIT;
            unit_dp = std::min(unit_dp, dst_dp);
        }
    }
    // A product must be serial numbered in both warehouses or in neither, as one line can carry
    // serial numbers for both sides or for none.
    if ((src.serial_numbered[0] == 'S') != (dst.serial_numbered[0] == 'S')) {
        fpopmsg("serial_no_mismatch", line_no(i));
        return COL_PRODUCT;
    }
    int dp;
    if (src.serial_numbered[0] == 'S') {
        p.decimals[i][0] = 'S';
        dp = 0;
    } else {
        const int a = record_dp(src), b = record_dp(dst);
        // The stricter record decides, and one without decimals has no say: 3 and 1 give 1, unset
        // and 2 give 2, both unset give the setting.
        dp = a < 0 && b < 0 ? r.qty_dp : a < 0 ? b : b < 0 ? a : std::min(a, b);
        p.decimals[i][0] = static_cast<char>('0' + dp);
    }
    // Without multi-unit the line is typed in the stock unit, so both counts are the same. With
    // it, unit_dp limits what is typed and dp the quantity converted to stock units.
    if (!r.multi_unit) unit_dp = dp;
    else if (src.serial_numbered[0] == 'S') unit_dp = 0;
    p.unit_decimals[i][0] = static_cast<char>('0' + unit_dp);
    p.back_ind[i][0] = src.back_order_qty > 0 ? 'B' : ' ';
    // The typed text is judged, not its value: "1.50" is refused where one decimal is allowed,
    // although 1.5 would fit.
    if (decimals_typed(r.qty_text[i]) > unit_dp) {
        fpopmsg("decimals_invalid", line_no(i));
        return COL_QUANTITY;
    }
    const std::string typed(trim(std::string_view(r.qty_text[i])));
    char* end = nullptr;
    // Blank text counts as 0 and is refused further down as a zero quantity. Other text must be a
    // number to its last character, so "5x" stops here.
    const double qty = typed.empty() ? 0 : std::strtod(typed.c_str(), &end);
    if (!typed.empty() && (!end || *end != '\0' || !std::isfinite(qty))) {
        fpopmsg("quantity_invalid", line_no(i));
        return COL_QUANTITY;
    }
    p.quantity[i] = qty;
    if (r.multi_unit && qty != 0 && step > 0 && !qty_is_multiple(qty, step)) {
        fpopmsg("min_qty_invalid", text(unit, 6));
        return COL_QUANTITY;
    }
    // From here on the stock is compared in stock units: 2 boxes with operator '*' and factor 12
    // are checked as 24. The page keeps the 2 as typed.
    const double stock_qty = r.multi_unit ? unit_qty_apply(qty, dp, p.factor[i], p.op[i]) : qty;
    // The moved stock is valued at the source's cost. 100 units at 5 in the destination plus 10
    // arriving at 6 give 560, which must not exceed STMAXVAL.
    const double dest_value = dst.units * dst.standard_cost + stock_qty * src.standard_cost;
    if (dest_value > r.maxval) {
        fpopmsg("excess_value", line_no(i));
        return COL_QUANTITY;
    }
    if (qty <= 0) {
        fpopmsg("zero_quantity", line_no(i));
        return COL_QUANTITY;
    }
    char skey[23];
    std::snprintf(skey, sizeof skey, "%-2.2s%-20.20s", src.warehouse, src.product);
    double allocated = sum_stock_allocations(skey);
    // With split allocations and no back orders, the allocated figure of the stock record replaces
    // the sum for warehouse transfers.
    if (r.mode == 'T' && spall_enabled() && backorders_off()) allocated = src.allocated_qty;
    // First the stock left after allocations: 10 units with 4 allocated leave 6, so 7 is too many.
    // This can be confirmed only where negative stock is provided for, and not under LIFO or FIFO
    // costing; otherwise the line is refused.
    if (src.units - allocated < stock_qty) {
        if (r.negative_confirm && r.costing != 'L' && r.costing != 'F') {
            allowkey({1, 9, 0});
            if (poplist({fmsg("no_phy_stock", text(src.product, 20)), fmsg("list_19c")}) == 1) return COL_QUANTITY;
        } else {
            fpopmsg("no_phy_stock", text(src.product, 20));
            return COL_QUANTITY;
        }
    } else if (src.units - spall_allocated_total(src) < stock_qty) {
        // Enough by the first measure but not by the split allocation total is only a question: F1
        // returns to the quantity, F9 lets the line pass.
        allowkey({1, 9, 0});
        if (poplist({fmsg("no_stock", text(src.product, 20)), fmsg("list_19c")}) == 1) return COL_QUANTITY;
    }
    return -1;
}

// Checks every line of the page; -1 when all passed, else the field
// number to return to.
int validate_page(trf_run& r) {
    const int per_line_fields = fields_per_line(r);
    for (int i = 0; i < r.lines_per_page; ++i) {
        if (text(r.page.product[i], 20).empty()) {
            // A line whose product was removed loses its quantity, unit and package too, so that
            // no remains are stored with the page.
            blank_details(r.page, i);
            r.qty_text[i][0] = '\0';
            if (r.texts_entered) {
                char key[11];
                st_page_key(key, r.trans_key, r.page_no);
                // A text belongs to a line position, so it goes with the product. While pages are
                // held it exists only in texts_kept; otherwise it is already in the table and is
                // erased there.
                if (!r.holding) {
                    st_ship_line_text_erase(key, i);
                } else {
                    char kept[24];
                    std::snprintf(kept, sizeof kept, "%-10.10s%d", key, i);
                    r.texts_kept.erase(kept);
                }
            }
            continue;
        }
        const int column = check_line(r, i);
        // Shown after each line, refused or not, so the screen carries the product, unit and
        // description that the check has just put into the page.
        show_lines(r);
        // Field numbers count from 1 across the lines. In mode T without multi-unit, a refused
        // quantity on the third line gives 2 * 3 + 1 + 1 = 8. Later lines are not checked until
        // this one passes.
        if (column >= 0) return i * per_line_fields + 1 + column_offset(r, column);
    }
    // A page with no products at all passes as well.
    return -1;
}

// blowprod: the product browse of the source warehouse for the empty
// lines of the page (the line under the cursor counts as empty).
void blowprod(trf_run& r, int k) {
    // The product under the cursor is set aside so that its line counts as empty. It is put back
    // when the clerk leaves the choice with F1 or the browse fills nothing.
    const std::string kept = text(r.page.product[k], 20);
    std::memset(r.page.product[k], 0, sizeof r.page.product[k]);
    std::vector<int> lines;
    for (int i = 0; i < r.lines_per_page; ++i)
        if (text(r.page.product[i], 20).empty()) lines.push_back(i);
    st_page_browse_opts opts;
    opts.warehouse = r.page.warehouse2;
    opts.free_stock = true;
    opts.qty_dp = r.qty_dp;
    opts.split_alloc = spall_enabled() && backorders_off();
    if (r.negative_confirm && !lines.empty()) {
        allowkey({1, 2, 4, 0});
        const int k2 = poplist({fmsg("stock_choice"), fmsg("list_124")});
        // The choice between free stock and all stock is put only where negative stock can be
        // confirmed; F4 asks for all of it, and elsewhere free stock alone is listed.
        if (k2 == 1) {
            std::snprintf(r.page.product[k], sizeof r.page.product[k], "%s", kept.c_str());
            return;
        }
        opts.all_stock = k2 == 4;
    } else {
        opts.all_stock = false;
    }
    if (st_page_product_browse(r.stock, opts, r.page, lines) <= 0)
        std::snprintf(r.page.product[k], sizeof r.page.product[k], "%s", kept.c_str());
}

// chk_alt_line: lines picked one by one; the alternative product chosen
// replaces the line's product (it must lie in the source warehouse).
void chk_alt_line(trf_run& r) {
    for (int line = 0;;) {
        // The line just handled is passed back as the starting point of the next choice, and a
        // negative answer ends the loop.
        line = st_trans_choose_line(r, line, "transfers");
        if (line < 0) return;
        if (st_page_alt_line(r.stock, APP, r.page.warehouse2, "from_wh_error", r.page, line)) show_lines(r);
    }
}

// The line screen of the current page: 1 abandoned, 9 accepted.
int line_screen(trf_run& r) {
    const int per = fields_per_line(r);
    int start = 1;
    for (;;) {
        show_lines(r);
        useform(r.form);
        keys_allow_only({1, 2, 4, 8, 9, 11});
        keys_apply();
        fkeys(fmsg(r.mode == 'T' ? "list_lines_t" : "list_lines_b"));
        int n = 1;
        // The order of these calls fixes the field numbers that fields_per_line and column_offset
        // compute. A field added or moved here must be changed there too.
        for (int i = 0; i < r.lines_per_page; ++i) {
            usefield(n++, "product", i + 1, r.page.product[i], "S20");
            if (r.multi_unit) usefield(n++, "unit", i + 1, r.page.unit[i], "S6");
            usefield(n++, "quantity", i + 1, r.qty_text[i], "S20");
            if (r.mode == 'T') usefield(n++, "package", i + 1, trf_tail(r.page).package[i], "S10");
        }
        WRecordSourceLocation("NEWGET", "transfers", __LINE__);
        const int key = newget(start, 0);
        const int line = fieldnum > 0 ? (fieldnum - 1) / per : 0;
        start = fieldnum > 0 ? fieldnum : 1;
        if (key == 1) return 1;
        if (key == 2) {
            const int column = (fieldnum - 1) % per;
            if (column == column_offset(r, COL_PRODUCT)) blowprod(r, line);
            else if (r.multi_unit && column == column_offset(r, COL_UNIT)) {
                char code[7] = {};
                std::snprintf(code, sizeof code, "%.6s", r.page.unit[line]);
                unit_browse(code, nullptr);
                std::snprintf(r.page.unit[line], sizeof r.page.unit[line], "%-6.6s", code);
                setapp("st", APP, 10);
            } else if (r.mode == 'T' && column == column_offset(r, COL_PACKAGE)) {
                char code[11] = {};
                std::snprintf(code, sizeof code, "%.10s", trf_tail(r.page).package[line]);
                char description[64] = {};
                if (narr_code_browse("019", code, description))
                    std::snprintf(trf_tail(r.page).package[line], 11, "%-10.10s", code);
            } else {
                fpopmsg("no_browse");
            }
            continue;
        }
        if (key == 4) {
            chk_alt_line(r);
            continue;
        }
        if (key == 11) {
            if (r.mode != 'T') {
                bell();
                continue;
            }
            if (text(r.page.product[line], 20).empty()) {
                fpopmsg("no_prod_for_text");
                continue;
            }
            // A text is filed under the key of its page, so a page not yet written is stored
            // first; if that fails no text is taken.
            if (!r.page_exists && !page_write(r)) continue;
            st_ship_text_entry(r.page, line, r.holding ? &r.texts_kept : nullptr);
            setapp("st", APP, 10);
            useform(r.form);
            // From now on validate_page drops the texts of emptied lines, and trf_kept_store
            // writes the kept ones. Without this flag both would pass them over.
            r.texts_entered = true;
            continue;
        }
        if (key != 8 && key != 9) {
            bell();
            continue;
        }
        const int refused = validate_page(r);
        if (refused > 0) {
            start = refused;
            continue;
        }
        // F8 checks the page and stays on it with the completed lines shown; only F9 leaves the
        // line screen.
        if (key == 8) continue;
        return 9;
    }
}

// The key prompt after a page: 1 abandoned (deltran), 9 posted.
int page_prompt(trf_run& r) {
    // The outer loop enters lines, the inner one asks what to do with the page. Continue in the
    // inner loop repeats the question, while the break at its end, after a move between pages,
    // leads back to line entry on the page then current.
    for (;;) {
        if (line_screen(r) == 1) return 1;
        for (;;) {
            show_lines(r);
            const bool ec = r.mode == 'T' && r.ec_installed;
            if (ec) keys_allow_only({1, 3, 6, 7, 9, 14});
            else keys_allow_only({1, 3, 6, 7, 9});
            keys_apply();
            fkeys(fmsg(ec ? "list_13679_ec" : "list_13679"));
            useform(r.form);
            const int key = getkey();
            if (key == 1) return 1;
            if (key == 14 && ec) {
                ec_lines_enter(r);
                continue;
            }
            if (key == 9) {
                // Order matters here: the current page is stored first, so the shipping totals and
                // the held pages include it. Each step that fails or is declined returns to the
                // question, and nothing is posted.
                if (!page_write(r)) continue;
                if (r.mode == 'T' && r.ship_totals) {
                    long packages = 0;
                    double weight = 0;
                    st_ship_totals(r, &packages, &weight);
                    if (!ship_tail(&packages, &weight, 1)) {
                        setapp("st", APP, 10);
                        useform(r.form);
                        continue;
                    }
                    setapp("st", APP, 10);
                    r.ship_packages = packages;
                    r.ship_weight = weight;
                    r.ship_totals_set = true;
                }
                if (!st_trans_held_store(r)) continue;
                trf_post(r);
                return 9;
            }
            // F6 on the last page opens a new one, as page_go treats a missing page as blank. F7
            // on page 1 goes round to the last page.
            if (key == 3) page_go(r, 1);
            else if (key == 6) page_go(r, r.page_no + 1);
            else if (key == 7) page_go(r, r.page_no == 1 ? r.page_count : r.page_no - 1);
            else {
                bell();
                continue;
            }
            break;
        }
    }
}

// The header of a stored transaction on the form.
void show_header(trf_run& r) {
    putfield(r.form, "date", text(r.page.date, 8), "from_warehouse", text(r.page.warehouse2, 2), "from_name",
             text(r.page.warehouse2_name, 20));
    if (r.mode == 'T') {
        putfield(r.form, "to_warehouse", text(r.page.warehouse, 2), "to_name", text(r.page.warehouse_name, 20));
        putfield(r.form, "client", text(trf_tail(r.page).client, 10));
    } else {
        putfield(r.form, "bin_transfers", fmsg("bin_to_bin"));
    }
    const std::string c = text(r.page.comment, 60);
    const std::string mark = fmsg("cost_uplift_mark");
    // Cuts off the mark that header_entry put before the percent, so its field shows only the
    // number.
    if (r.uplift && c.rfind(mark, 0) == 0) putfield(r.form, "uplift_percent", c.substr(mark.size()));
    else putfield(r.form, "comment", c);
}

// The read-only view of a stored transaction (F4 posts its 'U' lines).
void view(trf_run& r) {
    r.page_count = 0;
    // Pages are numbered without gaps, so the first one missing ends the count. The page number
    // has four digits in the key, hence 9999 at most.
    for (int n = 1; n < 10000; ++n) {
        char key[RECORD_KEY_MAX + 1] = {};
        st_page_key(key, r.trans_key, n);
        goods_in_page page{};
        if (st_audit_write(ST_AUDIT_READ, r.audit, key, 0, reinterpret_cast<char*>(&page), nullptr) < 0) break;
        r.page_count = n;
    }
    // Keeps page 1 as the page to show when none was found; the read below then ends the program
    // with the message for a missing page.
    if (r.page_count < 1) r.page_count = 1;
    r.unposted = r.per_line && st_grn_unposted_lines(r.audit, r.page_count, r.trans_key, true);
    r.page_no = 1;
    for (;;) {
        // The page is read again, without lock, on each turn of the loop, so the screen follows
        // what is stored.
        if (page_read(r, r.page_no, 0) < 0) aborterr(fmsg("missing_page", r.trans_key, r.page_no));
        if (r.page_no == 1) {
            // F4 posts with the transaction's own retain choice; the posting
            // takes the uplift from the page's comment itself.
            // The keep-dates choice is not kept on the page: a later post
            // keeps the dates only where the queue always does.
            fifo_transfer().carry_date_time = r.mode == 'B' && fifo_seqdate_mode() ? 1 : 0;
        }
        texts_from_page(r, true);
        show_header(r);
        show_lines(r);
        std::string legend = fmsg("list_1367");
        if (r.mode == 'T') legend += "  " + fmsg("f8_header") + "  " + fmsg("f11_text");
        if (r.unposted) {
            keys_allow_only({1, 3, 4, 6, 7, 8, 11});
            fkeys(legend, fmsg("f4_post"));
        } else {
            keys_allow_only({1, 3, 6, 7, 8, 11});
            fkeys(legend);
        }
        keys_apply();
        const int k = getkey();
        if (k == 1) return;
        if (k == 4 && r.unposted) {
            // The posting covers the whole transaction, so the view ends with it and does not show
            // pages read before.
            trf_post(r);
            return;
        }
        if (k == 8 && r.mode == 'T') {
            st_ship_header_show(r.audit, r.trans_key);
            setapp("st", APP, 10);
            continue;
        }
        if (k == 11 && r.mode == 'T') {
            st_ship_text_show(r.page);
            setapp("st", APP, 10);
            continue;
        }
        // The view stays within the stored pages: F6 on the last and F7 on the first change
        // nothing, unlike the same keys during entry.
        if (k == 3) r.page_no = 1;
        else if (k == 6 && r.page_no < r.page_count) ++r.page_no;
        else if (k == 7 && r.page_no > 1) --r.page_no;
    }
}

// A transaction the user's branches reach: both its warehouses'.
bool page_allowed(const goods_in_page& page) {
    char a[3], b[3];
    std::snprintf(a, sizeof a, "%.2s", page.warehouse);
    std::snprintf(b, sizeof b, "%.2s", page.warehouse2);
    return branch_wh_allowed(a) && branch_wh_allowed(b);
}

bool branch_allowed(trf_run& r) {
    char key[RECORD_KEY_MAX + 1] = {};
    st_page_key(key, r.trans_key, 1);
    goods_in_page page{};
    // A number without a first page has no warehouses to refuse, so it is let through here.
    if (st_audit_write(ST_AUDIT_READ, r.audit, key, 0, reinterpret_cast<char*>(&page), nullptr) < 0) return true;
    char to[3], from[3];
    std::snprintf(to, sizeof to, "%.2s", page.warehouse);
    std::snprintf(from, sizeof from, "%.2s", page.warehouse2);
    // A bin transfer has the same warehouse on both sides, so one check is enough and its message
    // names one branch.
    if (r.mode == 'B') {
        if (branch_wh_allowed(to)) return true;
        fpopmsg("invalid_branch", branch_of_wh(to));
        return false;
    }
    if (branch_wh_allowed(to) && branch_wh_allowed(from)) return true;
    const std::string a = branch_of_wh(to);
    fpopmsg("invalid_branch_trf", a, branch_of_wh(from));
    return false;
}

// The cast holds because st_transfers starts the cycle with run_state, which is a trf_run. The
// shared cycle knows only the base type, and each callback comes back through here.
trf_run& of(st_trans_state& s) { return static_cast<trf_run&>(s); }

// The prompt shows nothing of the transaction before.
void prompt_clear(trf_run& r) {
    page_clear(r);
    // Kept rows and flags belong to one number. Carried over, the texts, EC details or shipping
    // totals of an abandoned entry could reach the next transaction.
    r.ec_kept.clear();
    r.texts_kept.clear();
    r.ship_entered = false;
    r.texts_entered = false;
    r.ship_totals_set = false;
    show_lines(r);
    putfield(r.form, "date", "", "from_warehouse", "", "from_name", "", "comment", "");
    if (r.mode == 'T') putfield(r.form, "to_warehouse", "", "to_name", "", "client", "", "package_head", "");
    if (r.uplift) putfield(r.form, "uplift_percent", "");
}

// The header of a new transaction, its pages then cleared of it.
bool header_taken(trf_run& r) {
    if (!header_entry(r)) return false;
    // With each page stored as it is left, texts are stored as they are
    // typed: a terminal cut off before its posting may have left some under
    // this number. Held with the pages, they are written (and what was left
    // erased) with the posting.
    if (r.mode == 'T' && !r.holding) st_ship_texts_erase(r.trans_key);
    page_clear(r);
    return true;
}

[[noreturn]] void leave(trf_run& r) {
    // The number is let go while the tables are still open, since its lock lives in one of them.
    st_trans_lock_release(r);
    close_all_tables();
    finish(0);
}

void open_tables(trf_run& r) {
    st_trans_tables_open(r);
    char path[256] = {};
    if (r.costing == 'L' || r.costing == 'F') {
        // A site without its queue tables stops here, not at the first post.
        for (const char* name : {"stque.m", "stmem.m"}) {
            buildpath(path, "STFILESDD", name);
            dbi_handle h;
            if (AOpen(path, nullptr, 0, h.out(), 1, 0) < 0 || !h.ok()) aborterr(fmsg("open_failed", name, errcode));
        }
    }
}

}  // namespace

trf_run& trf() { return run_state; }

int trf_kept_store(trf_run& r, std::string& page_key) {
    if (r.mode == 'T' && r.texts_entered) {
        // Returns 0 or a negative status, with page_key naming the page that failed. Texts are
        // written before the EC rows. A store key is longer than a page key, so its first ten
        // characters are taken.
        std::string failed;
        if (const int status = st_ship_texts_store(r.trans_key, r.held, r.texts_kept, failed); status < 0) {
            page_key = failed.substr(0, 10);
            return status;
        }
    }
    for (const st_held_page& held : r.held) {
        // A slot without a key holds no page, and a line without a product writes no EC row even
        // if one is still kept under its key.
        if (!held.page.key[0]) continue;
        for (int i = 0; i < GRN_LINES; ++i) {
            if (text(held.page.product[i], 20).empty()) continue;
            char key[16];
            std::snprintf(key, sizeof key, "%-10.10s%d", held.page.key, i);
            const auto kept = r.ec_kept.find(key);
            if (kept == r.ec_kept.end()) continue;
            // A row left by an entry of this number that was never posted
            // is written over.
            if (!ec_transfer_line_save(&kept->second, true)) {
                // Callers take a negative value as failure, so a failed save must not return an
                // errcode of 0 or above; DBI_ERROR stands in for it.
                const int status = errcode < 0 ? errcode : DBI_ERROR;
                page_key = text(held.page.key, 10);
                return status;
            }
        }
    }
    return 0;
}

void trf_lock_release(trf_run& r) { st_trans_lock_release(r); }

bool trf_settings_read(trf_run& r, char mode, bool uplift) {
    // Starts from an empty run, so the function can be called again. Whatever was set on the run
    // beforehand, held_beside included, is gone.
    r = trf_run{};
    r.mode = mode;
    r.uplift = uplift;
    r.form = mode == 'T' ? "main_1" : "main_2";
    r.lifo_fifo = key_text("STLIFOFIFO");
    if (mode != 'T' && mode != 'B') return false;
    // Bin transfers exist only with a LIFO or FIFO setting other than blank or "NONE", and they
    // take no uplift.
    if (mode == 'B' && (uplift || r.lifo_fifo.empty() || r.lifo_fifo == "NONE")) return false;
    r.maxval = std::atof(key_text("STMAXVAL").c_str());
    r.qty_dp = digit_of(key_text("STQTYDEC"), 0);
    r.value_dp = digit_of(key_text("STVALDEC"), 2);
    r.st_dir = key_text("STFILESDD");
    const char lf = st_settings().lifo_fifo;
    // Anything but 'L' or 'F' becomes a blank, so later tests need to know just these two letters.
    r.costing = lf == 'L' || lf == 'F' ? lf : ' ';
    r.bin_track = key_text("STBINTRACK") == "YES";
    r.ship_totals = mode == 'T' && key_text("STSHIPTOT") == "YES";
    r.ec_installed = key_text("IS_INSTAL") == "YES";
    r.negative_confirm = (key_text("OP_INSTAL") == "YES" && key_text("OPBACKORD") == "NO") ||
                         (key_text("BM_INSTAL") == "YES" && key_text("BMWOBOMODE") == "NEGATIVE");
    r.per_line = using_da0651() != 0;
    r.times = using_da0526_alias() != 0;
    r.branches = using_da0744() != 0;
    r.multi_unit = key_text("STMULTUNIT") == "YES";
    r.prod_conv = key_text("STPRODCONV") == "YES";
    r.currency_check = using_project("DA0398", 0) != 0;
    // The doubled percent sign leaves one in the result: with qty_dp 2 the format is "%-20.2f".
    std::snprintf(r.qty_format, sizeof r.qty_format, "%%-20.%df", r.qty_dp);
    return true;
}

int st_transfers(program_params params) {
    setapp("st", APP, 10);
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    trf_run& r = run_state;
    const char mode = params[0][0];
    // The parameters are judged before any setting is loaded.
    if (!trf_settings_read(r, mode, params[1][0] == 'U')) aborterr(fmsg("invalid_param"));
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    setapp("st", APP, 10);
    // Read a second time because the costing comes from st_settings(), which st_settings_load has
    // just filled. The first call served to judge the parameters.
    trf_settings_read(r, mode, params[1][0] == 'U');
    // Must follow the second reading, which resets the run and would wipe the function.
    r.held_beside = [&r](std::string& page_key) { return trf_kept_store(r, page_key); };
    // Comparing product conversions depends on units per line, so STPRODCONV without STMULTUNIT
    // ends the program before a table is opened.
    if (!r.multi_unit && r.prod_conv) aborterr(fmsg("STPRODCONV_incomp"));
    char period[8] = {}, first[12] = {}, last[12] = {};
    cal_getper(-1, "ST", period, first, last, &r.period_first, &r.period_last);
    open_tables(r);
    blkscn();
    openform(r.form);
    header(fmsg(mode == 'T' ? (r.uplift ? "title_u" : "title_t") : "title_b", period, first, last), "6.96.1.6");
    useform(r.form);
    const int rows = arraylim("product");
    // The form decides how many lines a page shows, up to the GRN_LINES a page can hold; no rows,
    // or more than that, gives GRN_LINES.
    r.lines_per_page = rows > 0 && rows < GRN_LINES ? rows : GRN_LINES;
    putfield(r.form, "type", std::string(1, mode));
    putfield(r.form, "comment_prompt", fmsg(r.uplift ? "uplift_prompt" : "comment_prompt"));
    sum_stock_allocations(SUM_ALLOC_FORGET);
    // The shared cycle runs the prompt and calls back for what is particular to transfers. The
    // functions capture nothing and get the run as their argument. The policy is a local that has
    // to last as long as the cycle does.
    st_trans_cycle_policy policy;
    policy.unit = "transfers";
    policy.type = mode;
    policy.tell_commit_failure = true;
    policy.tell_lock_failure = true;
    policy.prompt_clear = [](st_trans_state& s) { prompt_clear(of(s)); };
    policy.browse = [](st_trans_state& s, char* number) { tr_browse(of(s), number); };
    policy.take_number = [](st_trans_state& s) { return next_trans_number(of(s)); };
    policy.branch_allowed = [](st_trans_state& s) { return branch_allowed(of(s)); };
    policy.page_allowed = page_allowed;
    policy.view = [](st_trans_state& s) { view(of(s)); };
    policy.header = [](st_trans_state& s) { return header_taken(of(s)); };
    policy.pages = [](st_trans_state& s) { return page_prompt(of(s)); };
    policy.abandon = [](st_trans_state& s) { deltran(of(s)); };
    policy.leave = [](st_trans_state& s) { leave(of(s)); };
    st_trans_cycle(r, policy);
}
