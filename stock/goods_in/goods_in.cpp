// vstr_stkgrn: the program frame of goods in: its settings and tables, the
// transaction prompt (new, existing, browse, next number), the number held
// in stlock.m, the header, the line screen of a page, moving between
// pages, leaving, posting, and the read-only view of a stored transaction.
#include "stock/goods_in/goods_in.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/browses/common_browses.h"
#include "common/screens/edition/edition_config.h"
#include "common/screens/startup/programs.h"
#include "common/stock/alternatives/alternatives.h"
#include "common/stock/bins/bins.h"
#include "common/stock/rolling_backorders/rolling_backorders.h"
#include "common/stock/stock_audit/stock_audit.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/first_write.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/branches.h"
#include "records/services/close_all.h"
#include "records/services/using.h"
#include "stock/stock_pages/stock_pages.h"
#include "tables/common_browses.h"
#include "tables/goods_in.h"
#include "tables/works_orders.h"

namespace {

constexpr int STOCK_FILE = 8;
constexpr int STKVAX_FILE = 629;
// FileOpen and FileRead take such a number in place of a path. source_lookup also branches on it,
// to pick the width of the key and the place of the name in the row, so a new kind of source needs
// its number handled there as well.
constexpr int WAREHOUSE_FILE = 15;  // stkwh.m
constexpr int CUSTOMER_FILE = 18;   // slcust.m
constexpr int SUPPLIER_FILE = 19;   // plsupp.m
constexpr int WORKS_ORDER_FILE = 837;  // bmwoh.m

// The one run of the program, which grn() also hands out. Its page and x hold the page on screen
// as stored values, while the *_text arrays hold what the clerk types. texts_from_page goes from
// the first to the second, and page_write stores the page when the clerk moves on or posts.
grn_run run_state;

// Stands in until grn_set_works_order_browse sets a browse. It answers false and leaves both
// buffers alone, so blowref keeps the source the clerk had typed.
bool works_order_browse_not_in_use(char*, char*) {
    fpopmsg("wo_browse_not_in_use");
    return false;
}

grn_works_order_browse_fn works_order_browse = works_order_browse_not_in_use;

// A field without its trailing blanks, as a string of its own: a product padded to 20 comes back
// as its bare code and a blank one as "". An empty result for the product is how the code here
// recognises an unused line.
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
// A key that syskey_get does not know reads as "", so a switch compared with "YES" is off when its
// key is missing.
std::string key_text(const char* name) {
    const char* v = syskey_get(name, "00");
    return std::string(rtrim(v ? v : ""));
}
// Only the first character counts: "3" gives 3, while "" or "X" gives the fallback.
int digit_of(const std::string& t, int fallback) {
    return !t.empty() && std::isdigit(static_cast<unsigned char>(t[0])) ? t[0] - '0' : fallback;
}

// The test for main3 is the opposite of the one that sets r.costs in grn_settings_read, so main3
// is the form of a run without costs. Change the two together. It reads type and wtav, so the
// settings must be read first.
const char* main_form(const grn_run& r) {
    if (r.type == 'R' && !using_da0465()) return "main3";
    return r.wtav ? "main2" : "main1";
}

// ---- pages

void page_key(char* out, const char* trans, int n) { st_page_key(out, trans, n); }

// Empties the lines of the page and keeps its header, so that a new page carries the date,
// warehouse and source of the transaction.
void page_clear(grn_run& r) {
    goods_in_page header = r.page;
    r.page = goods_in_page{};
    // Everything declared before product counts as the header and is carried over in one copy. A
    // field added to goods_in_page ahead of product is therefore kept from page to page, and one
    // added after it is cleared.
    std::memcpy(&r.page, &header, offsetof(goods_in_page, product));
    for (int i = 0; i < GRN_LINES; ++i) st_grn_blank_line(r.page, i);
    std::memset(r.x.line_status, 'C', sizeof r.x.line_status);
    std::memset(r.x.posted_quantity, 0, sizeof r.x.posted_quantity);
    for (int i = 0; i < GRN_LINES; ++i)
        r.qty_text[i][0] = r.cost_text[i][0] = r.labour_text[i][0] = r.overhead_text[i][0] = r.material_text[i][0] =
            r.sub_text[i][0] = '\0';
}

// The texts of the lines from the page's numbers.
void texts_from_page(grn_run& r) {
    for (int i = 0; i < GRN_LINES; ++i) {
        if (text(r.page.product[i], 20).empty()) {
            r.qty_text[i][0] = r.cost_text[i][0] = '\0';
            r.labour_text[i][0] = r.overhead_text[i][0] = r.material_text[i][0] = r.sub_text[i][0] = '\0';
            continue;
        }
        const char d = r.page.unit_decimals[i][0];
        char fmt[16];
        // Builds the format first and then uses it: unit_decimals '3' gives "%.3f", so 12.5 is
        // shown as 12.500. A character that is not a digit falls back to the decimals of the run.
        std::snprintf(fmt, sizeof fmt, "%%.%df", d >= '0' && d <= '9' ? d - '0' : r.qty_dp);
        std::snprintf(r.qty_text[i], sizeof r.qty_text[i], fmt, r.page.quantity[i]);
        // A cost is shown either whole or split, never both. The split applies as soon as labour,
        // overhead or sub-contract is above zero, and the whole cost text is then blanked.
        const bool parts = r.page.unit_labour[i] > 0 || r.page.unit_overhead[i] > 0 || r.page.unit_sub[i] > 0;
        std::snprintf(fmt, sizeof fmt, "%%.%df", r.value_dp);
        if (parts) {
            r.cost_text[i][0] = '\0';
            std::snprintf(r.labour_text[i], 21, fmt, r.page.unit_labour[i]);
            std::snprintf(r.overhead_text[i], 21, fmt, r.page.unit_overhead[i]);
            // The material share is not taken from a field of its own but is what the other shares
            // leave of the unit cost: cost 10, labour 2, overhead 1 and sub-contract 0 give
            // material 7. When the shares exceed the cost it is shown as zero.
            double material = r.page.unit_cost[i] - r.page.unit_labour[i] - r.page.unit_overhead[i] - r.page.unit_sub[i];
            if (material < 0) material = 0;
            std::snprintf(r.material_text[i], 21, fmt, material);
            std::snprintf(r.sub_text[i], 21, fmt, r.page.unit_sub[i]);
        } else {
            std::snprintf(r.cost_text[i], 21, fmt, r.page.unit_cost[i]);
            r.labour_text[i][0] = r.overhead_text[i][0] = r.material_text[i][0] = r.sub_text[i][0] = '\0';
        }
    }
}

// Shows the lines of the page (show_line for each).
void show_lines(grn_run& r, bool view) {
    const char* form = main_form(r);
    double posted[GRN_LINES];
    std::memcpy(posted, r.x.posted_quantity, sizeof posted);
    // A line fills its row: the description below the lines is that of the
    // page's last product line, so the clerk sees what the product is.
    std::string description;
    for (int i = 0; i < r.lines_per_page; ++i) {
        const int row = i + 1;
        putarray(form, "product", row, text(r.page.product[i], 20));
        putarray(form, "unit", row, text(r.page.unit[i], 6));
        if (!text(r.page.product[i], 20).empty()) description = text(r.page.description[i], 20);
        std::string qty = r.qty_text[i];
        if (view && !text(r.page.product[i], 20).empty()) {
            double q = r.page.quantity[i];
            // In the per-line mode the quantity of an unposted line lies in posted_quantity and
            // its own field is zero, so the view shows that figure in place of 0.
            if (r.per_line && r.x.line_status[i] == 'U' && q == 0) q = posted[i];
            char t[32];
            // qty_format pads on the right to 20 places, hence the trim before the text goes to
            // the screen.
            std::snprintf(t, sizeof t, r.qty_format, q);
            qty = rtrim(t);
        }
        putarray(form, "quantity", row, qty);
        putarray(form, "unposted", row, r.unposted && r.x.line_status[i] == 'U' ? "*" : "");
        if (r.cost_fields) {
            putarray(form, "cost", row, r.cost_text[i]);
            putarray(form, "labour", row, r.labour_text[i]);
            putarray(form, "overhead", row, r.overhead_text[i]);
            putarray(form, "material", row, r.material_text[i]);
            putarray(form, "sub_contract", row, r.sub_text[i]);
        }
    }
    putfield(form, "description", description);
    putfield(form, "unposted_title", r.unposted ? fmsg("unposted") : "");
    putfield(form, "cost_title", r.cost_fields ? fmsg("cost_title") : "");
    char shown[32];
    std::snprintf(shown, sizeof shown, "%d / %d", r.page_no, r.page_count);
    putfield(form, "page_number", shown);
}

// Writes the current page (rewrite when it exists), and releases it. A
// rewritten page stays as stored (in the per-line mode its quantities
// are the lines still to post).
bool page_write(grn_run& r) {
    page_key(r.page.key, r.trans_key, r.page_no);
    // The swap and the store work on copies, because in the per-line mode the swap moves the
    // quantities to where they are stored. After the first write of a page r.page still has the
    // quantities as the clerk entered them.
    goods_in_page stored = r.page;
    stkaud_x x = r.x;
    if (r.per_line) st_grn_posted_qty_swap(0, stored, x);
    // Whether the page is rewritten or added is decided by page_exists, which page_go, relay and
    // this method keep up to date. It must tell the truth about the page number in r.page_no.
    const bool rewrite = r.page_exists;
    const bool written = st_trans_page_store(r, rewrite, stored, x);
    if (rewrite) r.page = stored;
    if (!written) return false;
    r.page_exists = true;
    r.x = x;
    return true;
}

// Goes to page n (9999: the last); the page shown stays when it is held.
void page_go(grn_run& r, int n) {
    // The page on screen is stored before another is read over it. When it cannot be stored the
    // move is dropped, so nothing typed is lost.
    if (!page_write(r)) return;
    if (n == 9999) n = r.page_count;
    const int status = st_trans_page_read(r, n, 0);
    // page_no changes only after this test, so a refused move leaves the run on the number it had.
    if (status == LOCKED) return;
    r.page_no = n;
    // Moving past the last page is how a page is added. From page 2 of 2, a move to 3 finds no
    // row: page_count becomes 3, the lines are blanked and page_exists is false, so the next
    // page_write adds the page.
    if (n > r.page_count) r.page_count = n;
    if (status < 0) {
        r.page_exists = false;
        page_clear(r);
    } else {
        r.page_exists = true;
        if (r.per_line) st_grn_posted_qty_swap(1, r.page, r.x);
    }
    texts_from_page(r);
    // Reaching the last page counts as having seen them all, which page_prompt asks for before it
    // posts.
    if (r.page_no == r.page_count) r.all_seen = true;
}

// deltran: every page of the transaction erased.
void deltran(grn_run& r) { st_pages_erase(r.audit, r.trans_key); }

// ---- numbers

// next_trans_number: the next free number of the type's sequence key.
bool next_trans_number(grn_run& r) {
    st_number_series series;
    // Each type draws from a sequence of its own, so receipts, returns and production do not use
    // up each other's numbers.
    series.key = r.type == 'G' ? "STLASTGRN" : r.type == 'R' ? "STLASTRET" : "STLASTPRD";
    series.type = r.type;
    series.read_failed_popup = "syskey_locked";
    series.exhausted_popup = "syskey_invalid";
    return st_trans_number_take(r.audit, series, r.trans_key);
}

// ---- header

// The name of the header's source: the supplier (goods received, with the
// purchase ledger), the customer (returns, with the sales ledger) or the
// works order (production, with works orders). True when found or when
// the mode has no table to look in; the name is then in name (33). A
// source not on file is refused with "no_details" naming what it was
// looked up as. A completed works order takes no more receipts: false
// after "wo_completed".
bool source_lookup(const grn_run& r, const char* source, char* name) {
    int file = -1;
    // The name starts at byte 20 of a supplier or customer row and at byte 60 of a works order
    // row. The key differs too: 8 characters for the first two, 10 for a works order, blank-padded
    // in both cases.
    int name_at = 20;
    if (r.type == 'G' && key_text("PL_INSTAL") == "YES") file = SUPPLIER_FILE;
    if (r.type == 'R' && key_text("SL_INSTAL") == "YES") file = CUSTOMER_FILE;
    if (r.type == 'P' && r.bm) {
        file = WORKS_ORDER_FILE;
        name_at = 60;
    }
    // Without the ledger or works orders there is nothing to check against: the source is accepted
    // as typed and name is left as it was.
    if (file < 0) return true;
    char key[RECORD_KEY_MAX + 1] = {};
    if (file == WORKS_ORDER_FILE)
        std::snprintf(key, sizeof key, "%-10.10s", source);
    else
        std::snprintf(key, sizeof key, "%-8.8s", source);
    // FileRead is given no length for this buffer, so it must be at least as long as the longest
    // row of the three tables.
    std::vector<char> row(2048, '\0');
    const errcode_kept kept;
    if (!FileRead(file, 0, 'D', 1, key, 0, row.data(), 0)) {
        const char* kind = file == SUPPLIER_FILE ? "supplier" : file == CUSTOMER_FILE ? "customer" : "wono_prompt";
        fpopmsg("no_details", text(source, 10), fmsg(kind));
        return false;
    }
    if (file == WORKS_ORDER_FILE && reinterpret_cast<const bmwoh_row*>(row.data())->status[0] == 'C') {
        fpopmsg("wo_completed", text(source, 10));
        return false;
    }
    std::snprintf(name, 33, "%.32s", row.data() + name_at);
    return true;
}

// blowref: the browse of the header's source (suppliers, customers, works
// orders); F9 fills source and name. False when there is no browse for the
// mode.
bool blowref(const grn_run& r, char* source, char* name) {
    // False only says that the mode has no browse, and header_entry then rings the bell. A browse
    // left without a choice still answers true, with source and name unchanged. The caller's
    // buffers must hold 11 and 33 characters, as no sizes are passed.
    std::vector<char> row(2048, '\0');
    char code[16] = {};
    std::snprintf(code, sizeof code, "%s", source);
    int chosen = 0;
    if (r.type == 'G' && key_text("PL_INSTAL") == "YES") {
        chosen = browse_generic(FileOpen(SUPPLIER_FILE, 0), code, fmsg("supplier").c_str(), 2, 0, "", 0, 0, row.data());
    } else if (r.type == 'R' && key_text("SL_INSTAL") == "YES") {
        chosen = cust_browse(FileOpen(CUSTOMER_FILE, 0), code, fmsg("customer").c_str(), 0, 0, "", 0, 0, 0, row.data());
    } else if (r.type == 'P' && r.bm) {
        // The browse works on copies of its own, so source and name change only when a works order
        // was chosen.
        char number[11] = {};
        char description[33] = {};
        std::snprintf(number, sizeof number, "%.10s", source);
        if (works_order_browse(number, description)) {
            std::snprintf(source, 11, "%.10s", number);
            std::snprintf(name, 33, "%.32s", description);
        }
        return true;
    } else {
        return false;
    }
    if (chosen) {
        std::snprintf(source, 11, "%.10s", rtrim(code).data());
        std::snprintf(name, 33, "%.32s", row.data() + 20);
    }
    return true;
}

// The header of a new transaction; false when the clerk goes back.
bool header_entry(grn_run& r) {
    const char* form = main_form(r);
    const char* prompt = r.type == 'G' ? "supplier" : r.type == 'R' ? "customer" : "wono_prompt";
    const char* ref = r.type == 'G' ? "sup_ref" : r.type == 'R' ? "cust_ref" : "wo_ref";
    putfield(form, "cust_supp_prompt", fmsg(prompt), "default_ref", fmsg(ref));
    // Comes before sysdate and systime are read below, so that the date offered and the time kept
    // are those of this entry.
    gettime();
    char date[9];
    std::snprintf(date, sizeof date, "%s", sysdate);
    // The entry is typed into local buffers and copied to r.page only when F9 passes the checks,
    // so going back with F1 leaves no half-typed header in the page.
    char wh[3] = {}, source[11] = {}, lot[11] = {}, comment[61] = {}, source_name[33] = {};
    if (r.times) std::snprintf(r.x.txntime, sizeof r.x.txntime, "%s", systime);
    // The number of the field the cursor returns to. Each refusal below sets it to the field at
    // fault: 1 the date, 2 the warehouse, 3 the source. It follows the numbers given to usefield,
    // so inserting a field means changing these as well.
    int start = 1;
    for (;;) {
        useform(form);
        keys_allow_only({1, 2, 8, 9});
        keys_apply();
        fkeys(fmsg("list_19"));
        usefield(1, "date", 0, date, "D8");
        usefield(2, "warehouse", 0, wh, "S2");
        usefield(3, "source", 0, source, "S10");
        usefield(4, "default_lotno", 0, lot, "S10");
        usefield(5, "comment", 0, comment, "S60");
        usefield(6, "source_name", 0, source_name, "S32");
        WRecordSourceLocation("NEWGET", "goods_in", __LINE__);
        const int key = newget(start, 0);
        if (key == 1) return false;
        if (key == 2) {
            if (fieldnum == 2) {
                stkwh_row row{};
                std::snprintf(reinterpret_cast<char*>(&row), 3, "%s", wh);
                int h = FileOpen(WAREHOUSE_FILE, 0);
                // The branch restriction is switched on just for this browse and must be switched
                // off after it, whether or not a warehouse was chosen, or it would stay on for
                // later browses.
                if (r.branches) branch_restrict_flag(1);
                if (wh_browse(h, &row)) std::snprintf(wh, sizeof wh, "%.2s", row.warehouse);
                if (r.branches) branch_restrict_flag(0);
            } else if (!blowref(r, source, source_name)) {
                bell();
            }
            start = fieldnum > 0 ? fieldnum : 1;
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
        char whkey[RECORD_KEY_MAX + 1] = {};
        // The key is blank-padded to the two characters of the warehouse code: "7" is looked up as
        // "7 ".
        std::snprintf(whkey, sizeof whkey, "%-2.2s", wh);
        stkwh_row whrow{};
        if (ARead(FileOpen(WAREHOUSE_FILE, 0), DBI_EQUAL, whkey, 1, 0, &whrow, sizeof whrow) < 0) {
            fpopmsg("wh_not_on_file", wh);
            start = 2;
            continue;
        }
        if (r.branches && !branch_wh_allowed(whkey)) {
            fpopmsg("invalid_branch", branch_of_wh(whkey));
            start = 2;
            continue;
        }
        // A blank source is allowed and skips the lookup. Any other goes through source_lookup,
        // which has already told the clerk the reason when it answers false.
        if (!text(source, 10).empty() && !source_lookup(r, source, source_name)) {
            start = 3;
            continue;
        }
        putfield(form, "source_name", text(source_name, 32));
        // F8 runs the same checks as F9 and shows the name found, but stays on the header. Only F9
        // goes on to store it.
        if (key == 8) {
            start = 1;
            continue;
        }
        std::snprintf(r.page.date, sizeof r.page.date, "%s", date);
        std::snprintf(r.page.warehouse, sizeof r.page.warehouse, "%-2.2s", wh);
        std::snprintf(r.page.warehouse_name, sizeof r.page.warehouse_name, "%.20s", whrow.description);
        std::snprintf(r.page.source, sizeof r.page.source, "%-10.10s", source);
        std::snprintf(r.page.source_name, sizeof r.page.source_name, "%s", source_name);
        std::snprintf(r.page.comment, sizeof r.page.comment, "%s", comment);
        std::snprintf(r.default_lot, sizeof r.default_lot, "%s", lot);
        putfield(form, "warehouse_name", text(r.page.warehouse_name, 20));
        r.page_count = 1;
        r.page_no = 1;
        return true;
    }
}

// ---- family lines

// Lays lines onto the pages from the current one on, ten a page; pages
// after the last one written are erased; the current page is read again.
void relay(grn_run& r, const std::vector<grn_line>& lines) {
    // Each page laid below starts from this copy of the header, so all of them share the date,
    // warehouse and source of the current page.
    const goods_in_page header = r.page;
    size_t at = 0;
    int n = r.page_no;
    int last = n;
    for (;; ++n) {
        goods_in_page p{};
        std::memcpy(&p, &header, offsetof(goods_in_page, product));
        for (int i = 0; i < GRN_LINES; ++i) st_grn_blank_line(p, i);
        page_key(p.key, r.trans_key, n);
        // With 10 lines to a page, 23 lines laid from page 2 on fill pages 2 and 3 and put 3 lines
        // on page 4. When the transaction had 5 pages, page 5 is erased further down.
        for (int i = 0; i < r.lines_per_page && at < lines.size(); ++i, ++at) {
            const grn_line& l = lines[at];
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-2.2s%-20.20s", p.warehouse, l.product.c_str());
            stock_row stock{};
            const errcode_kept kept;
            if (ARead(r.stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) < 0) {
                fpopmsg("record_not_found", key);
                // A product without a stock record in the warehouse is told and dropped. Stepping
                // i back while the loop moves at on gives its row to the next line, so no gap is
                // left on the page.
                --i;
                continue;
            }
            std::snprintf(p.product[i], sizeof p.product[i], "%s", l.product.c_str());
            std::snprintf(p.unit[i], sizeof p.unit[i], "%-6.6s",
                          l.unit.empty() ? text(stock.unit_code, 6).c_str() : l.unit.c_str());
            std::snprintf(p.description[i], sizeof p.description[i], "%.20s", stock.description);
            p.quantity[i] = l.quantity;
            // A serial-numbered product is marked 'S' here, and its unit_decimals become '0' since
            // its quantities are whole. Other products take the decimals of their stock record, or
            // those of the run when that is not a digit.
            p.decimals[i][0] = stock.serial_numbered[0] == 'S'
                                   ? 'S'
                                   : static_cast<char>('0' + digit_of(std::string(1, stock.number_of_dp[0]), r.qty_dp));
            p.unit_decimals[i][0] = p.decimals[i][0] == 'S' ? '0' : p.decimals[i][0];
        }
        stkaud_x x{};
        std::memcpy(x.txntime, r.x.txntime, sizeof x.txntime);
        std::memset(x.line_status, 'C', sizeof x.line_status);
        // The same order as in page_write: the quantities are moved to their stored place before
        // the store, and moved back after a read.
        if (r.per_line) st_grn_posted_qty_swap(0, p, x);
        // A page that cannot be stored is told; the lines go on onto the
        // next one, as the clerk sees them laid.
        st_trans_page_store(r, st_trans_page_written(r, n), p, x);
        last = n;
        // The test stands at the end of the turn, so even an empty list writes one blank page over
        // the current one.
        if (at >= lines.size()) break;
    }
    // The pages the lines no longer reach.
    for (int m = last + 1; m <= r.page_count; ++m) {
        const int erased = st_trans_page_erase(r, m);
        if (erased < 0) {
            char key[RECORD_KEY_MAX + 1] = {};
            page_key(key, r.trans_key, m);
            fpopmsg("page_erase_failed", key, erased);
        }
    }
    r.page_count = last;
    // r.page still holds the lines from before the relay, so the page is read back before the
    // texts are made from it. Without this the next page_write would put the old lines back.
    if (st_trans_page_read(r, r.page_no, 0) >= 0 && r.per_line) st_grn_posted_qty_swap(1, r.page, r.x);
    r.page_exists = true;
    texts_from_page(r);
    // The relaid lines were given no costs, and texts_from_page would print these as zeros.
    // Blanking the texts leaves the cost fields empty for the clerk.
    for (int i = 0; i < GRN_LINES; ++i)
        r.cost_text[i][0] = r.labour_text[i][0] = r.overhead_text[i][0] = r.material_text[i][0] =
            r.sub_text[i][0] = '\0';
}

// On F9 of the line screen: when a line of the page holds the bare code
// of a family on file in the warehouse, the grid runs for every family
// line from this page on and the lines are laid onto the pages again.
// True when a family line was found (the clerk stays on the line screen).
bool family_lines(grn_run& r) {
    vestra_code_config c{};
    sizecol_load_config(&c);
    if (c.family_length <= 0) return false;
    auto is_family = [&](const std::string& product) {
        // Only a code of exactly the family's length can be a bare family code. With a length of
        // 6, a code of 9 characters is an ordinary product and costs no read of the stock table.
        if (static_cast<int>(product.size()) != c.family_length) return false;
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", r.page.warehouse, product.c_str());
        stock_row row{};
        const errcode_kept kept;
        return ARead(r.stock, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    };
    bool found = false;
    for (int i = 0; i < r.lines_per_page && !found; ++i) found = is_family(text(r.page.product[i], 20));
    if (!found) return false;
    // The lines are about to move between pages, so the clerk has to go through to the last page
    // again before posting.
    r.all_seen = false;
    std::vector<grn_line> lines;
    // The current page is taken from what is typed, as it may not have been stored yet. The pages
    // after it are taken from the table, and the pages before it are not touched.
    for (int i = 0; i < r.lines_per_page; ++i) {
        if (text(r.page.product[i], 20).empty()) continue;
        lines.push_back({text(r.page.product[i], 20), text(r.page.unit[i], 6), std::atof(r.qty_text[i])});
    }
    for (int n = r.page_no + 1; n <= r.page_count; ++n) {
        goods_in_page p{};
        stkaud_x x{};
        if (st_trans_page_get(r, n, 0, p, x) < 0) continue;
        // A stored page of the per-line mode has its quantities in posted_quantity, so they are
        // taken from there and not from the quantity field.
        double posted[GRN_LINES];
        std::memcpy(posted, x.posted_quantity, sizeof posted);
        for (int i = 0; i < GRN_LINES; ++i)
            if (!text(p.product[i], 20).empty())
                lines.push_back({text(p.product[i], 20), text(p.unit[i], 6), r.per_line ? posted[i] : p.quantity[i]});
    }
    std::vector<grn_line> laid;
    bool any = false;
    for (const grn_line& l : lines) {
        std::vector<grn_line> made;
        // When the grid gives nothing for a family, its line goes on unchanged in its place among
        // the others.
        if (is_family(l.product) && grn_matrix_family(r, c, l.product.c_str(), made)) {
            any = true;
            laid.insert(laid.end(), made.begin(), made.end());
        } else {
            laid.push_back(l);
        }
    }
    if (any) relay(r, laid);
    // True even when no grid was filled in, so that line_screen goes round again and a bare family
    // code is not passed on as a product.
    return true;
}

// blowprod: the product browse of the header warehouse for line k; the
// clerk may mark as many products as lines are left on the page, which
// fill line k and the lines after it.
void blowprod(grn_run& r, int k) {
    std::vector<int> lines;
    // The rows offered to the browse run from line k to the end of the page. With 10 lines and k =
    // 7 they are 7, 8 and 9, so at most three products can be marked.
    for (int i = k; i < r.lines_per_page; ++i) lines.push_back(i);
    st_page_browse_opts opts;
    opts.warehouse = r.page.warehouse;
    // Goods going back from a customer are counted in selling units, and the other types in buying
    // units.
    opts.selling_units = r.type == 'R';
    opts.buying_units = r.type != 'R';
    opts.costs = !r.hide_costs;
    opts.value_dp = r.value_dp;
    opts.bin = true;
    st_page_product_browse(r.stock, opts, r.page, lines);
}

// chk_alt_line: the alternatives of the product of line k; the product
// chosen replaces the line's, and must be one of the header warehouse.
void chk_alt_line(grn_run& r, int k) {
    st_page_alt_line(r.stock, "st_goods_in", r.page.warehouse, "warehouse_error", r.page, k);
}

// ---- the line screen

// The line screen of the current page; the key that left it (1 abandon,
// 9 the page prompt).
int line_screen(grn_run& r) {
    const char* form = main_form(r);
    // Which lines held a product when the screen opened, and whether the page is new, are noted
    // before the clerk types. st_grn_validate_page is given both, to compare with what it finds
    // afterwards.
    bool had_product[GRN_LINES] = {};
    const bool page_new = !r.page_exists;
    for (int i = 0; i < GRN_LINES; ++i) had_product[i] = !text(r.page.product[i], 20).empty();
    int start = 1;
    for (;;) {
        show_lines(r, false);
        useform(form);
        keys_allow_only({1, 2, 4, 6, 7, 8, 9});
        keys_apply();
        fkeys(fmsg("list_12489"), fmsg(r.mr ? "list_67" : "list_6"));
        // The fields are numbered in the order they are added here, and the line is worked out
        // from that number below. A field added to or removed from a line needs the same change in
        // per_line.
        int n = 1;
        for (int i = 0; i < r.lines_per_page; ++i) {
            usefield(n++, "product", i + 1, r.page.product[i], "S20");
            if (r.multi_unit) usefield(n++, "unit", i + 1, r.page.unit[i], "S6");
            usefield(n++, "quantity", i + 1, r.qty_text[i], "S20");
            if (r.cost_fields) {
                usefield(n++, "cost", i + 1, r.cost_text[i], "S20");
                usefield(n++, "labour", i + 1, r.labour_text[i], "S20");
                usefield(n++, "overhead", i + 1, r.overhead_text[i], "S20");
                usefield(n++, "material", i + 1, r.material_text[i], "S20");
                usefield(n++, "sub_contract", i + 1, r.sub_text[i], "S20");
            }
        }
        WRecordSourceLocation("NEWGET", "goods_in", __LINE__);
        const int key = newget(start, 0);
        const int per_line = 2 + (r.multi_unit ? 1 : 0) + (r.cost_fields ? 5 : 0);
        // With units and costs a line has 8 fields, so field 10 gives (10 - 1) / 8 = 1, the second
        // line, and the remainder 1 is its unit field. With neither, a line has 2 fields and field
        // 4 is also on the second line.
        const int line = fieldnum > 0 ? (fieldnum - 1) / per_line : 0;
        start = fieldnum > 0 ? fieldnum : 1;
        if (key == 1) return 1;
        if (key == 6 || key == 7) {
            if (text(r.page.product[line], 20).empty()) {
                bell();
                continue;
            }
            if (key == 7 && !r.mr) {
                bell();
                continue;
            }
            // Room for the warehouse (2), the product (20) and the end of the string.
            char stock_key[23];
            std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", r.page.warehouse, r.page.product[line]);
            if (key == 6) {
                st_rolling_backorder_show(stock_key, r.qty_format, "st_goods_in", "st");
            } else {
                grn_future_stock()("st", "st_goods_in", stock_key);
            }
            // The screens called above may leave another program name set, so messages would be
            // looked up under it. This puts back that of goods in.
            setapp("st", "st_goods_in", 10);
            continue;
        }
        if (key == 2) {
            const int field_in_line = fieldnum > 0 ? (fieldnum - 1) % per_line : 0;
            // With units on the screen, only the product field has a browse. Without them F2 opens
            // the product browse from whichever field of the line the cursor is on.
            if (r.multi_unit && field_in_line != 0) {
                fpopmsg("no_browse");
                continue;
            }
            blowprod(r, line);
            continue;
        }
        if (key == 4) {
            const int chosen = st_trans_choose_line(r, line, "goods_in");
            if (chosen >= 0) chk_alt_line(r, chosen);
            continue;
        }
        if (key != 8 && key != 9) {
            bell();
            continue;
        }
        // Families are laid out before the page is validated, and only on F9. F8 checks the page
        // as it stands.
        if (key == 9 && family_lines(r)) {
            // The page now holds other lines than when the screen opened, so the note of which
            // lines had a product is taken afresh.
            for (int i = 0; i < GRN_LINES; ++i) had_product[i] = !text(r.page.product[i], 20).empty();
            start = 1;
            continue;
        }
        // A result above zero is the number of the field at fault, and the cursor goes back to it.
        const int refused = st_grn_validate_page(r, page_new, had_product);
        if (refused > 0) {
            start = refused;
            continue;
        }
        // F8 has checked the page and now shows it again; only F9 leaves for the page prompt.
        if (key == 8) {
            start = 1;
            continue;
        }
        return 9;
    }
}

// ---- extra details

// Whether bin, lot and expiry of line i may be entered.
bool tracked(const grn_run& r, int i) {
    // This key opens the details for all products. Otherwise it depends on the traceability of the
    // stock record, 'B' or 'F', and a product without a record has none to enter.
    if (key_text("STBINTRACK") == "YES") return true;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", r.page.warehouse, r.page.product[i]);
    stock_row stock{};
    const errcode_kept kept;
    if (ARead(r.stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) < 0) return false;
    return stock.traceability[0] == 'B' || stock.traceability[0] == 'F';
}

// extra_details: bin, lot and expiry of the lines with a quantity (form
// extra_details). 9 when done (the expiry texts then taken as day numbers),
// 1 when the clerk went back.
int extra_details(grn_run& r) {
    openform("extra_details");
    char shown[32];
    std::snprintf(shown, sizeof shown, "%d / %d", r.page_no, r.page_count);
    putfield("extra_details", "page_number", shown);
    int n = 0;
    int rows[GRN_LINES];
    useform("extra_details");
    for (int i = 0; i < r.lines_per_page; ++i) {
        putarray("extra_details", "product", i + 1, text(r.page.product[i], 20));
        if (r.page.expiry[i] > 0) std::snprintf(r.expiry_text[i], sizeof r.expiry_text[i], "%s", datconv(r.page.expiry[i]).c_str());
        else r.expiry_text[i][0] = '\0';
        putarray("extra_details", "bin", i + 1, text(r.page.bin[i], 10));
        putarray("extra_details", "lotno", i + 1, text(r.page.lot[i], 10));
        putarray("extra_details", "expiry_date", i + 1, r.expiry_text[i]);
        if (text(r.page.product[i], 20).empty() || r.page.quantity[i] == 0 || !tracked(r, i)) continue;
        rows[n / 3] = i;
        usefield(++n, "bin", i + 1, r.page.bin[i], "S10");
        usefield(++n, "lotno", i + 1, r.page.lot[i], "S10");
        usefield(++n, "expiry_date", i + 1, r.expiry_text[i], "S8");
    }
    // No line takes details, so the form is closed and the answer is as for a finished entry: the
    // clerk goes straight on to the page prompt.
    if (n == 0) {
        closform("extra_details");
        useform(r.form);
        return 9;
    }
    int start = 1;
    for (;;) {
        keys_allow_only({1, 6, 7, 9});
        keys_apply();
        fkeys(fmsg(r.mr ? "list_1679" : "list_169"));
        WRecordSourceLocation("NEWGET", "goods_in", __LINE__);
        const int key = newget(start, 0);
        if (key == 1) break;
        if (key != 9) {
            bell();
            start = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        // The bins: always for production and returns, for goods received
        // only when one was entered.
        const std::string control = key_text("STBINCTRL");
        bool refused = false;
        for (int f = 0; f < n / 3 && !refused; ++f) {
            const int i = rows[f];
            if (r.type == 'G' && text(r.page.bin[i], 10).empty()) continue;
            // Bins are checked only when the control key starts with 'F' or 'W'.
            if (control.empty() || (control[0] != 'F' && control[0] != 'W')) continue;
            char path[256] = {};
            buildpath(path, "STFILESDD", "stkbin.m");
            int bins = -1;
            AOpen(path, nullptr, 0, &bins, 1, 0);
            // Closes the bin table at the end of each turn, also when the bin was refused.
            const dbi_handle guard(bins);
            bin_check(bins, r.page.warehouse, r.page.bin[i]);
            // bin_check leaves its answer in gotkey, and 1 means the clerk went back. The cursor
            // then returns to the bin of that line: for f = 1 that is field 4.
            if (gotkey == 1) {
                refused = true;
                start = f * 3 + 1;
            }
        }
        if (refused) continue;
        // The dates are taken over only after the bins have passed. A text that is empty or that
        // datchk does not turn into a day above zero is stored as -1, which the display shows as
        // blank.
        for (int i = 0; i < GRN_LINES; ++i) {
            const long day = text(r.expiry_text[i], 8).empty() ? 0 : datchk(r.expiry_text[i]);
            r.page.expiry[i] = day > 0 ? static_cast<int32_t>(day) : -1;
        }
        closform("extra_details");
        useform(r.form);
        return 9;
    }
    closform("extra_details");
    useform(r.form);
    return 1;
}

// disp_extra: the extra details of the page, shown until F9.
void disp_extra(grn_run& r) {
    openform("extra_details");
    for (int i = 0; i < r.lines_per_page; ++i) {
        putarray("extra_details", "product", i + 1, text(r.page.product[i], 20));
        putarray("extra_details", "unit", i + 1, text(r.page.unit[i], 6));
        putarray("extra_details", "bin", i + 1, text(r.page.bin[i], 10));
        putarray("extra_details", "lotno", i + 1, text(r.page.lot[i], 10));
        putarray("extra_details", "expiry_date", i + 1, r.page.expiry[i] > 0 ? datconv(r.page.expiry[i]) : "");
    }
    fkeys(fmsg("list_9"));
    allowkey({9, 0});
    while (getkey() != 9) {
    }
    closform("extra_details");
    useform(r.form);
}

// The page prompt of a new transaction: the key that ended it (1 the
// transaction abandoned, 9 posted).
int page_prompt(grn_run& r) {
    const char* form = main_form(r);
    for (;;) {
        if (line_screen(r) == 1) return 1;
        // Going back from the extra details returns to the line screen of the same page, not to
        // the prompt.
        if (r.batch_info && extra_details(r) == 1) continue;
        // A transaction of one page never passes through page_go, so its only page is marked as
        // seen here.
        if (r.page_no == r.page_count) r.all_seen = true;
        for (;;) {
            show_lines(r, false);
            if (r.batch_info)
                keys_allow_only({1, 3, 6, 7, 8, 9});
            else
                keys_allow_only({1, 3, 6, 7, 9});
            keys_apply();
            fkeys(fmsg(r.batch_info ? "list_136789" : "list_13679"));
            useform(form);
            const int key = getkey();
            if (key == 1) return 1;
            if (key == 8 && r.batch_info) {
                disp_extra(r);
                continue;
            }
            // F9 on an unfinished round does not post. It moves on to the next page and opens its
            // line screen, so repeated F9 leads through to the last page.
            if (key == 9 && !r.all_seen) {
                fpopmsg("check_all_pages");
                page_go(r, r.page_no + 1);
                break;
            }
            if (key == 9) {
                // The lines' stock records come first in the entry's
                // transaction (see st_grn_stock_hold).
                const dbi_first_write_scope stock_first([&r] { return st_grn_stock_hold(r); },
                                                        [&r] { dbi_unlock(r.stock_hold, 0); });
                // page_go stores a page when it is left, so the page still on screen reaches the
                // table only here, and it must do so before posting. When either store fails the
                // clerk stays at the prompt and nothing is posted.
                if (!page_write(r) || !st_trans_held_store(r)) continue;
                st_grn_post(r);
                return 9;
            }
            if (key == 3 && r.page_no == 1) {
                bell();
                continue;
            }
            // F7 wraps round from page 1 to the last page, asked for as 9999. F6 on the last page
            // opens a new one.
            if (key == 3) page_go(r, 1);
            else if (key == 6) page_go(r, r.page_no + 1);
            else if (key == 7) page_go(r, r.page_no == 1 ? 9999 : r.page_no - 1);
            else {
                bell();
                continue;
            }
            // The page may have changed, so control goes back to the line screen, where the page
            // now current can be edited.
            break;
        }
    }
}

// The read-only view of a stored transaction (F4 posts its 'U' lines).
void view(grn_run& r) {
    const char* form = main_form(r);
    char key[RECORD_KEY_MAX + 1] = {};
    // Finds the number of pages without reading them all. 9999 is the highest page a key can name,
    // so when no such page is stored the row before it is the last page of the transaction.
    page_key(key, r.trans_key, 9999);
    goods_in_page last{};
    stkaud_x x{};
    if (st_audit_write(ST_AUDIT_READ_X, r.audit, key, 0, reinterpret_cast<char*>(&last), &x) < 0) {
        std::snprintf(key, sizeof key, "%s", "");
        page_key(key, r.trans_key, 9999);
        const errcode_kept kept;
        ARead(r.audit, DBI_EQUAL, key, 1, 0, nullptr, 0);
        // The row before may belong to another transaction, hence the comparison of the first six
        // characters. The four after them are the page: "0003" gives a page_count of 3.
        if (st_audit_write(ST_AUDIT_PREVIOUS_X, r.audit, key, 0, reinterpret_cast<char*>(&last), &x) >= 0 &&
            std::strncmp(last.key, r.trans_key, 6) == 0)
            r.page_count = std::atoi(std::string(field_text(last.key + 6, 4)).c_str());
    } else {
        r.page_count = 9999;
    }
    // At least one page is assumed, so a transaction without rows ends with the missing_page
    // message below and not with an empty view.
    if (r.page_count < 1) r.page_count = 1;
    // Needs page_count, so it stands after the count. The result decides whether F4 is offered and
    // whether unposted lines are marked with an asterisk.
    r.unposted = r.per_line && st_grn_unposted_lines(r.audit, r.page_count, r.trans_key, true);
    r.page_no = 1;
    const char* prompt = r.type == 'G' ? "supplier" : r.type == 'R' ? "customer" : "wono_prompt";
    putfield(form, "cust_supp_prompt", fmsg(prompt));
    for (;;) {
        if (st_trans_page_read(r, r.page_no, 0) < 0) aborterr(fmsg("missing_page", r.trans_key, r.page_no));
        texts_from_page(r);
        putfield(form, "date", text(r.page.date, 8), "warehouse", text(r.page.warehouse, 2), "warehouse_name",
                 text(r.page.warehouse_name, 20));
        putfield(form, "source", text(r.page.source, 10), "source_name", text(r.page.source_name, 32), "comment",
                 text(r.page.comment, 60));
        show_lines(r, true);
        if (r.unposted) {
            keys_allow_only({1, 3, 4, 6, 7});
            fkeys(fmsg("list_1367"), fmsg("f4_post"));
        } else {
            keys_allow_only({1, 3, 6, 7});
            fkeys(fmsg("list_1367"));
        }
        keys_apply();
        const int k = getkey();
        if (k == 1) return;
        // F4 works only when unposted lines were found. The view ends after posting, so the marks
        // made on entry are never shown out of date.
        if (k == 4 && r.unposted) {
            st_grn_post(r);
            return;
        }
        // Unlike the page prompt, the view has no page beyond the last: F6 rings the bell there,
        // and F7 on page 1 wraps round to the last.
        if ((k == 3 && r.page_no == 1) || (k == 6 && r.page_no == r.page_count)) {
            bell();
            continue;
        }
        if (k == 3) r.page_no = 1;
        else if (k == 6) ++r.page_no;
        else if (k == 7) r.page_no = r.page_no == 1 ? r.page_count : r.page_no - 1;
        else bell();
    }
}

// A transaction the user's branches reach: its warehouse's.
bool page_allowed(const goods_in_page& page) {
    char wh[3];
    std::snprintf(wh, sizeof wh, "%.2s", page.warehouse);
    return branch_wh_allowed(wh);
}

// An existing transaction the user may see (branches); false with
// "invalid_branch" when its warehouse is not the user's.
bool branch_allowed(grn_run& r) {
    char key[RECORD_KEY_MAX + 1] = {};
    page_key(key, r.trans_key, 1);
    goods_in_page page{};
    if (st_audit_write(ST_AUDIT_READ, r.audit, key, 0, reinterpret_cast<char*>(&page), nullptr) < 0) return true;
    char wh[3];
    std::snprintf(wh, sizeof wh, "%.2s", page.warehouse);
    if (branch_wh_allowed(wh)) return true;
    fpopmsg("invalid_branch", branch_of_wh(wh));
    return false;
}

// The transaction cycle knows only the base state. The cast is valid because vstr_stkgrn passes a
// grn_run to st_trans_cycle, so these callbacks must not be given any other kind of state.
grn_run& of(st_trans_state& s) { return static_cast<grn_run&>(s); }

// The prompt shows nothing of the transaction before.
void prompt_clear(grn_run& r) {
    // page_clear keeps the header in r.page, so the header fields are blanked on the screen
    // separately below.
    page_clear(r);
    r.all_seen = true;
    show_lines(r, false);
    putfield(r.form, "warehouse", "", "warehouse_name", "", "default_lotno", "");
    putfield(r.form, "source", "", "source_name", "", "comment", "");
}

[[noreturn]] void leave(grn_run& r) {
    // The lock on the number is let go first, while the tables are still open. The work file is
    // closed before it is dropped, and finish ends the program, so nothing after it would run.
    st_trans_lock_release(r);
    if (r.work >= 0) dbi_close(r.work, 0);  // the line work file lives as long as the run
    if (!r.work_path.empty()) dbi_drop(r.work_path.c_str(), 1, 0);
    close_all_tables();
    finish(0);
}

void open_tables(grn_run& r) {
    st_trans_tables_open(r);
    char path[256] = {};
    buildpath(path, "STFILESDD", "stock.m");
    // A handle of its own, apart from r.stock. The lines' records are held through it during
    // posting, and page_prompt can unlock them without disturbing the reads on the other handle.
    r.stock_hold = dbi_open(path, 1, 0, 1);
    if (r.stock_hold < 0) aborterr(fmsg("open_failed", "stock.m", r.stock_hold));
    // The unique number in the name below keeps two runs in the same work folder from sharing a
    // file. leave drops the file again.
    buildpath(path, "WORKDD", "");
    // The whole folder, however long (a name cut short would lie elsewhere).
    r.work_path = std::string(path) + "x" + std::to_string(uniqueno()) + ".t";
}

void future_stock_not_in_use(const char*, const char*, const char*) { fpopmsg("future_stock_not_in_use"); }

grn_future_stock_fn future_stock = future_stock_not_in_use;

}  // namespace

grn_run& grn() { return run_state; }

void grn_set_works_order_browse(grn_works_order_browse_fn fn) {
    hook_note("grn_set_works_order_browse", fn != nullptr);
    works_order_browse = fn ? fn : works_order_browse_not_in_use;
}
void grn_set_future_stock(grn_future_stock_fn fn) {
    hook_note("grn_set_future_stock", fn != nullptr);
    future_stock = fn ? fn : future_stock_not_in_use;
}
grn_future_stock_fn grn_future_stock() { return future_stock; }

void grn_settings_read(grn_run& r, char type) {
    // Wipes the whole run, so anything set before this call is lost. vstr_stkgrn therefore sets
    // hide_costs, the period and the table handles after it.
    r = grn_run{};
    r.form = "main1";
    r.type = type;
    const std::string grnval = key_text("STGRNVAL");
    // An unset key becomes a blank, so comparisons with a letter such as 'C' fail and grnval is
    // never read from an empty string.
    r.grnval = grnval.empty() ? ' ' : grnval[0];
    r.maxval = std::atof(key_text("STMAXVAL").c_str());
    r.qty_dp = digit_of(key_text("STQTYDEC"), 0);
    r.value_dp = digit_of(key_text("STVALDEC"), 2);
    r.st_dir = key_text("STFILESDD");
    const std::string wtav = key_text("STWTAVCOST");
    // The first letter is enough for wtav, while wtav_yes needs the full word: "Y" sets only the
    // first, "YES" sets both.
    r.wtav = !wtav.empty() && wtav[0] == 'Y';
    r.wtav_yes = wtav == "YES";
    r.multi_unit = key_text("STMULTUNIT") == "YES";
    r.prodxref = key_text("STPRODXREF") == "YES";
    r.batch_info = key_text("STBATINFO") == "YES";
    r.bm = key_text("BM_INSTAL") == "YES";
    r.mr = key_text("MR_INSTAL") == "YES";
    r.per_line = using_da0651() != 0;
    r.times = using_da0526_alias() != 0;
    r.branches = using_da0744() != 0;
    r.costs = type != 'R' || using_da0465();
    // Cost fields need a type that carries costs, and either grnval 'C' or wtav. The line screen
    // gains five fields per line when this is on.
    r.cost_fields = r.costs && (r.grnval == 'C' || r.wtav);
    r.unit_use = r.multi_unit ? (type == 'G' ? 2 : type == 'R' ? 1 : 0) : 0;
    // With qty_dp 2 this makes "%-20.2f": left-aligned in 20 places, so that what show_lines
    // prints has to be trimmed.
    std::snprintf(r.qty_format, sizeof r.qty_format, "%%-20.%df", r.qty_dp);
    std::snprintf(r.cost_format, sizeof r.cost_format, "%%-20.%df", r.value_dp);
}

int vstr_stkgrn(program_params params) {
    setapp("st", "st_goods_in", 10);
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    // The first parameter gives the type: 'G' goods received, 'R' returns, 'P' production. It is
    // checked before settings or tables are touched, since forms, sequences and lookups all depend
    // on it.
    const char type = params[0][0];
    if (type != 'G' && type != 'P' && type != 'R') aborterr(fmsg("invalid_param"));
    grn_run& r = run_state;
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    setapp("st", "st_goods_in", 10);
    grn_settings_read(r, type);
    // Set after grn_settings_read, which would otherwise reset it.
    r.hide_costs = params[1][0] == 'H';
    if (!r.multi_unit && key_text("STPRODCONV") == "YES") aborterr(fmsg("STPRODCONV_incomp"));
    {
        char period[8] = {}, first[12] = {}, last[12] = {};
        cal_getper(-1, "ST", period, first, last, &r.period_first, &r.period_last);
    }
    open_tables(r);
    blkscn();
    const char* form = main_form(r);
    r.form = form;
    openform(form);
    header(fmsg(type == 'G' ? "title_g" : type == 'R' ? "title_r" : "title_p"), "Z9/6.93");
    useform(form);
    // arraylim names no form, so it must follow useform. The answer is held between 1 and
    // GRN_LINES, because the arrays of a page have GRN_LINES entries: a form with 8 rows gives 8
    // lines, and one reporting none or too many gives GRN_LINES.
    int rows = arraylim("product");
    r.lines_per_page = rows > 0 && rows < GRN_LINES ? rows : GRN_LINES;
    putfield(form, "type", std::string(1, type));
    // From here st_trans_cycle drives the program and calls back into this code for what is
    // particular to goods in. The callbacks capture nothing and reach the run through the state
    // they are handed.
    st_trans_cycle_policy policy;
    policy.unit = "goods_in";
    policy.type = type;
    policy.tell_commit_failure = true;
    policy.tell_lock_failure = true;
    policy.prompt_clear = [](st_trans_state& s) { prompt_clear(of(s)); };
    policy.take_number = [](st_trans_state& s) { return next_trans_number(of(s)); };
    policy.branch_allowed = [](st_trans_state& s) { return branch_allowed(of(s)); };
    policy.page_allowed = page_allowed;
    policy.view = [](st_trans_state& s) { view(of(s)); };
    policy.header = [](st_trans_state& s) { return header_entry(of(s)); };
    policy.pages = [](st_trans_state& s) { return page_prompt(of(s)); };
    policy.abandon = [](st_trans_state& s) { deltran(of(s)); };
    // The normal way out of the program: leave does not return, so the cleaning up belongs there
    // and not after st_trans_cycle.
    policy.leave = [](st_trans_state& s) { leave(of(s)); };
    st_trans_cycle(r, policy);
}
