// The shipping note of a warehouse transfer: its header on form
// "ship_head" (application st/shipping_note), the client's addresses, the
// line texts in sttext.m, the totals of packages and weight, the offer to
// print after posting, and the print run on the four print forms, which
// numbers the note per shipping department and records it in the
// shipping history.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/orders/shipping/ship_details.h"
#include "common/orders/shipping/ship_numbers.h"
#include "common/stock/stock_audit/stock_audit.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/tech_pages/tech_print.h"
#include "common/screens/foreign_descriptions/foreign_descriptions.h"
#include "common/stock/units/units.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/popups.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/dir_table.h"
#include "records/services/narrative_codes.h"
#include "records/services/record_services.h"
#include "stock/stock_pages/stock_pages.h"
#include "stock/transfers/transfers.h"
#include "tables/common_browses.h"
#include "tables/goods_in.h"
#include "tables/price_browses.h"
#include "tables/sales_ledger.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

constexpr const char* SHIP_APP = "shipping_note";
constexpr int FILE_SLCUST = 18;
constexpr int FILE_PLSUPP = 19;
constexpr int FILE_CEADDR = 59;
constexpr int LOOKUP_SLOT = 3;
constexpr int CUST_ROW = 1302;
// st_ship_client_address copies the raw row into an slcust_row, so the read buffer must hold at
// least the whole struct.
static_assert(sizeof(slcust_row) <= CUST_ROW);
constexpr int SUPP_ROW = 919;
constexpr int ADDR_ROW = 429;
// Byte offsets of the six address lines in the raw row. The first five lie 34 bytes apart, the
// sixth stands on its own further back, so the offsets are listed and not computed. The supplier
// row differs in the sixth alone.
constexpr int CUSTOMER_LINES[6] = {20, 54, 88, 122, 156, 769};
constexpr int SUPPLIER_LINES[6] = {20, 54, 88, 122, 156, 505};
// The general address row is regular: its six lines follow each other every 33 bytes, at 72, 105,
// 138 and so on up to 237.
constexpr int ADDRESS_FIRST_LINE = 72;
// text_key writes the row number with two digits, so a line's text cannot have more than 99 rows.
constexpr int TEXT_LINES_MAX = 99;
constexpr int STMEM_FILE = 63;
constexpr int STQUE_FILE = 65;
constexpr int PRINT_SLOT = 3;

// A record field without its trailing blanks. A field of blanks comes back empty, which is how the
// code below tells a field that was not filled.
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
// A key that does not exist reads as an empty string, so a comparison with "YES" fails without a
// null check at the caller.
std::string key_text(const char* name) {
    const char* v = syskey_get(name, "00");
    return std::string(rtrim(v ? v : ""));
}

// Keeps the caller's application and gives it back.
struct app_kept {
    char module[8] = {};
    char app[32] = {};
    // The pair given back is fixed, module st and application st_transfers, and not read from the
    // session. A function called between two steps that need shipping_note therefore leaves
    // st_transfers set if it holds one of these.
    app_kept() {
        std::snprintf(module, sizeof module, "%s", "st");
        std::snprintf(app, sizeof app, "%s", "st_transfers");
    }
    ~app_kept() { setapp(module, app, 10); }
};

// Reads page 1 of the transaction with lock and its extension, popup
// pacing the clerk's retries while another user holds it; the status.
int page1_read_locked(trf_run& r, const char* trans_key, const char* popup, goods_in_page& page, stkaud_x& x) {
    // This key names the page in the popup. The reads use one of their own, built anew on each
    // try.
    char key[RECORD_KEY_MAX + 1] = {};
    st_page_key(key, trans_key, 1);
    row_lock_policy policy;
    policy.popup = popup;
    policy.popup_text = key;
    return wait_for_row_lock(
        [&] {
            char k[RECORD_KEY_MAX + 1] = {};
            st_page_key(k, trans_key, 1);
            // After a successful read the row stays locked on r.audit. The caller releases it with
            // dbi_unlock on each way out, after its rewrite if it makes one.
            return st_audit_write(ST_AUDIT_READ_X, r.audit, k, 1, reinterpret_cast<char*>(&page), &x);
        },
        policy);
}

// out must have room for 33 bytes, an address line of 32 and its terminator.
void set_line(char* out, const char* from, int width) {
    std::snprintf(out, 33, "%s", text(from, static_cast<size_t>(width)).c_str());
}

// ---- the client's address

bool read_customer(const char* code, std::vector<char>& row) {
    // Without the sales ledger there is no customer file to read. A code longer than 8 is refused
    // here, because cut to 8 it could find a different customer.
    if (key_text("SL_INSTAL") != "YES" || std::strlen(code) > 8) return false;
    row.assign(CUST_ROW, '\0');
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code);
    const errcode_kept kept;
    return FileRead(FILE_SLCUST, LOOKUP_SLOT, 'D', 1, key, 0, row.data(), 0);
}
bool read_supplier(const char* code, std::vector<char>& row) {
    if (key_text("PL_INSTAL") != "YES" || std::strlen(code) > 8) return false;
    row.assign(SUPP_ROW, '\0');
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code);
    const errcode_kept kept;
    return FileRead(FILE_PLSUPP, LOOKUP_SLOT, 'D', 1, key, 0, row.data(), 0);
}
bool read_address(const char* code, std::vector<char>& row) {
    // No installation key governs the general addresses and no length is checked; an empty code
    // alone ends the lookup before the read.
    if (!*code) return false;
    row.assign(ADDR_ROW, '\0');
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code);
    const errcode_kept kept;
    return FileRead(FILE_CEADDR, LOOKUP_SLOT, 'D', 1, key, 0, row.data(), 0);
}

// ---- sttext.m

int texts_open() {
    char path[256] = {};
    buildpath(path, "STFILESDD", "sttext.m");
    int h = -1;
    if (AOpen(path, nullptr, 0, &h, 1, 0) < 0) return -1;
    return h;
}

void text_key(char* out, const char* page_key, int line, int n) {
    std::snprintf(out, 14, "%-10.10s%d%02d", page_key, line, n);
}

// Reads rows 1, 2, 3 and onwards until one is missing, so a text must be stored without gaps: rows
// 1, 2 and 4 would come back as two lines. Blank rows within a text are therefore stored too.
std::vector<std::string> texts_of(int h, const char* page_key, int line) {
    std::vector<std::string> out;
    for (int n = 1; n <= TEXT_LINES_MAX; ++n) {
        char key[RECORD_KEY_MAX + 1] = {};
        text_key(key, page_key, line, n);
        sttext_row row{};
        if (ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) break;
        out.push_back(text(row.text, 60));
    }
    return out;
}

// Erases the text of line of the page: 0, or the status of a failed
// erase with the key of its row in failed.
int texts_erase_status(int h, const char* page_key, int line, std::string& failed) {
    for (int n = 1; n <= TEXT_LINES_MAX; ++n) {
        char key[RECORD_KEY_MAX + 1] = {};
        text_key(key, page_key, line, n);
        sttext_row row{};
        // Reads with lock, as AErase takes no key and works on the row this read has found.
        if (ARead(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) < 0) break;
        if (AErase(h) < 0) {
            // The status is saved before the unlock, which is a database call of its own and may
            // set errcode again.
            const int status = errcode;
            dbi_unlock(h, 0);
            failed = key;
            return status;
        }
    }
    return 0;
}

// False after "text_not_erased": the line's text is then not what the
// clerk was shown.
bool texts_erase(int h, const char* page_key, int line) {
    std::string failed;
    const int status = texts_erase_status(h, page_key, line, failed);
    if (status < 0) fpopmsg("text_not_erased", failed, status);
    return status == 0;
}

// The key of a line's text kept by the run: page key, line digit.
std::string kept_key(const char* page_key, int line) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%d", page_key, line);
    return key;
}

// ---- the print run's state

struct print_run {
    // Borrowed from the caller for the length of the run; its open stock and audit handles serve
    // the reads.
    trf_run* r = nullptr;
    goods_in_page page1{};
    bool layers = false;       // one detail line per issued layer
    char batch_info = ' ';     // STDNBATINF: 'A', 'T', 'S'
    bool uplift = false;
    double uplift_pct = 0;
    // line_out adds to both totals for each detail line it prints, and tail_out prints them at the
    // end of the note.
    double total_value = 0;
    double total_weight = 0;
    // run_page goes on across the notes of one spool job through the caller's page counter.
    // note_page starts at 0 for each note, chooses the header sections and goes to the shipping
    // history as the number of pages printed.
    int run_page = 0;
    int note_page = 0;
    int pages_printed = 0;     // transaction pages printed so far
    std::string page_def;
    // While either handle is -1, lines_out prints undivided lines and reads no layers.
    int stque = -1;
    int stmem = -1;
    // Filled once by header_fields and printed again at the top of each page, with the two page
    // numbers added by header_out.
    std::vector<std::pair<std::string, std::string>> head;
};

// Starts a page. The first page of a note gets the sections header_1, 2, 3 and 5, a following page
// header_4 and 5. The detail form is chosen last because detail_section prints on whatever form is
// current.
void header_out(print_run& p) {
    ++p.run_page;
    ++p.note_page;
    std::vector<print_pair> fields;
    for (const auto& [k, v] : p.head) fields.push_back({k, v});
    fields.push_back({"run_page", std::to_string(p.run_page)});
    fields.push_back({"shp_page", std::to_string(p.note_page)});
    useprint("ship_note_head_1");
    printfld_list(p.note_page == 1 ? "header_1" : "header_4", fields);
    if (p.note_page == 1) {
        printfld_list("header_2", fields);
        printfld_list("header_3", fields);
    }
    printfld_list("header_5", fields);
    useprint("ship_note_detail");
}

// Ends a page. With end false it prints the continuation mark, throws the page and goes back to
// the detail form. With end true it prints the totals, and the uplift where the note has one.
void tail_out(print_run& p, bool end) {
    useprint("ship_note_tail");
    if (!end) {
        printfld("tail_continue", "continued", fmsg("continued"));
        printpg();
        useprint("ship_note_detail");
        return;
    }
    const int dp = st_settings().value_dp;
    char value[32], weight[32];
    std::snprintf(value, sizeof value, "%20.*f", dp, p.total_value);
    std::snprintf(weight, sizeof weight, "%20.5f", p.total_weight);
    printfld("tail_end", "total_value", std::string(value), "total_lines_weight", std::string(weight));
    if (p.uplift) {
        // Rounded to the value decimals before it is added, so the printed total is the sum of the
        // printed amounts. With 7.5 percent on 1234.56 and two decimals, 92.592 becomes 92.59 and
        // the total 1327.15.
        const double up = std::round(p.uplift_pct / 100.0 * p.total_value * std::pow(10, dp)) / std::pow(10, dp);
        char a[32], b[32];
        std::snprintf(a, sizeof a, "%20.*f", dp, up);
        std::snprintf(b, sizeof b, "%20.*f", dp, p.total_value + up);
        printfld("tail_uplift", "uplift_value", std::string(a), "tot_val_uplift", std::string(b));
    }
}

// A section of the detail form; one that does not fit on the page ends
// it ("tail_continue"), starts the next with a new header and is printed
// there.
void detail_section(print_run& p, const char* section, const std::vector<print_pair>& fields) {
    // A result of -1 means that the section did not fit and has to be printed again on the next
    // page.
    if (printfld_list(section, fields) != -1) return;
    // The tail must come first, as it throws the page. header_out then leaves the detail form
    // chosen, which the second attempt needs.
    tail_out(p, false);
    header_out(p);
    printfld_list(section, fields);
}

void detail_out(print_run& p, const std::vector<print_pair>& fields) { detail_section(p, "detail_line", fields); }

void texts_out(print_run& p, const char* page_key, int line) {
    const int h = texts_open();
    // If the text file cannot be opened the note is printed without its texts, and no message is
    // shown.
    if (h < 0) return;
    const dbi_handle guard(h);
    for (const std::string& t : texts_of(h, page_key, line)) detail_section(p, "detail_text", {{"text", t}});
}

// The client's own code and descriptions of the product of the source
// warehouse: from the customer product information (OP_INSTAL), else from
// the supplier product information (PO_INSTAL): code, short, long.
std::array<std::string, 3> customer_product(const char* client, const char* product);

std::array<std::string, 3> client_product(const char* client, const char* warehouse, const char* product) {
    std::array<std::string, 3> out = customer_product(client, product);
    // One filled field is enough for the customer's entry to win. The two sources are not mixed,
    // so a customer entry with just a code keeps its empty descriptions.
    if (!out[0].empty() || !out[1].empty() || !out[2].empty()) return out;
    if (key_text("PO_INSTAL") != "YES" || std::strlen(client) > 8 || !client[0]) return out;
    char code[23] = {}, short_text[23] = {}, long_text[76] = {};
    const errcode_kept kept;
    // Here -1 is the result for an entry that was found; any other leaves the three texts empty.
    if (po_supp_prod_info(warehouse, product, client, code, short_text, long_text) != -1) return out;
    out[0] = std::string(rtrim(code));
    out[1] = std::string(rtrim(short_text));
    out[2] = std::string(rtrim(long_text));
    return out;
}

// Reads opcustin.m by product padded to 20 and client padded to 8; the warehouse is no part of the
// key. A missing installation, file or row gives three empty strings, on which client_product
// turns to the supplier information.
std::array<std::string, 3> customer_product(const char* client, const char* product) {
    std::array<std::string, 3> out;
    if (key_text("OP_INSTAL") != "YES" || std::strlen(client) > 8 || !client[0]) return out;
    char path[256] = {};
    buildpath(path, "OPFILESDD", "opcustin.m");
    const errcode_kept kept;
    int h = -1;
    if (AOpen(path, nullptr, 0, &h, 0, 0) < 0 || h < 0) return out;
    const dbi_handle guard(h);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", product, client);
    opcustin_row row{};
    if (ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return out;
    out[0] = text(row.customer_product, 20);
    out[1] = text(row.short_description, 20);
    out[2] = text(row.long_description, 40);
    return out;
}

// Aligned left and then trimmed, so the text starts with its first digit: 12.5 with three decimals
// is "12.500". line_out relies on this when it puts the quantity into boxes one character at a
// time.
std::string dp_text(double v, int dp) {
    char t[40];
    std::snprintf(t, sizeof t, "%-20.*f", dp, v);
    return std::string(rtrim(t));
}

// Prints one detail line and adds its weight and value to the totals. qty and unit_weight are both
// in the line's own unit. A line split by layers comes here once for each layer, with that layer's
// share; layer is null for an undivided line.
void line_out(print_run& p, const goods_in_page& page, int i, const stock_row& stock, double qty, double value,
              double unit_weight, const stque_row* layer) {
    const char d = page.unit_decimals[i][0];
    // The line's own decimals hold if they are a digit; with any other character the quantity
    // decimals of the stock settings apply.
    const int udp = d >= '0' && d <= '9' ? d - '0' : st_settings().qty_dp;
    // The weight is rounded to the decimals of the quantity, and the total adds the rounded figure
    // so that it agrees with the printed lines. With two decimals, 3 units of 0.456 make 1.368,
    // kept as 1.37 and printed as 1.37000.
    const double weight = std::round(qty * unit_weight * std::pow(10, udp)) / std::pow(10, udp);
    p.total_weight += weight;
    p.total_value += value;
    const std::string q = dp_text(qty, udp);
    const transfer_tail& t = trf_tail(page);
    const std::array<std::string, 3> cu =
        client_product(text(t.client, 10).c_str(), text(page.warehouse2, 2).c_str(), text(page.product[i], 20).c_str());
    char language[11] = {}, fshort[21] = {}, flong[41] = {};
    std::snprintf(language, sizeof language, "%s", text(t.client_lang, 10).c_str());
    // Without a client language the call is left out and both foreign descriptions print as
    // blanks.
    if (language[0]) st_foreign_desc(page.warehouse2, text(page.product[i], 20).c_str(), language, fshort, flong, 0, 0);
    // The order line number runs on over the pages of the transaction at ten lines a page. After
    // two printed pages, the line with index 4 gets 4 + 20 + 1 = 25.
    std::vector<print_pair> fields = {
        {"cu_product", cu[0]},
        {"cu_description", cu[1]},
        {"cu_ldescription", cu[2]},
        {"foreign_desc", text(flong, 40)},
        {"foreign_short", text(fshort, 20)},
        {"unit_desc", unit_description(1, text(page.unit[i], 6).c_str())},
        {"pgroupa", text(stock.pgroup_a, 10)},
        {"pgroupb", text(stock.pgroup_b, 10)},
        {"pgroupc", text(stock.pgroup_c, 10)},
        {"reference", text(page.lot[i], 10)},
        {"product", text(page.product[i], 20)},
        {"short_description", text(page.description[i], 20)},
        {"description", text(stock.description, 30)},
        {"unit_code", text(page.unit[i], 6)},
        {"package", narr_code_desc("019", trf_tail(page).package[i])},
        {"serial_ind", page.decimals[i][0] == 'S' ? "S" : ""},
        {"backord_ind", text(page.back_ind[i], 1)},
        {"quantity", q},
        {"line_weight", dp_text(weight, 5)},
        {"line_value", dp_text(value, st_settings().value_dp)},
        {"order_line_number", std::to_string(i + 10 * p.pages_printed + 1)},
    };
    char uw[32];
    std::snprintf(uw, sizeof uw, "%20.5f", unit_weight);
    fields.push_back({"unit_weight", uw});
    // The quantity a character a box, for notes printed on boxed forms.
    for (size_t c = 0; c < 14; ++c)
        fields.push_back({"bolla_qty[" + std::to_string(c + 1) + "]", c < q.size() ? std::string(1, q[c]) : ""});
    // Batch, lot, serial number, certificate and bin belong to one layer, so an undivided line
    // does not pass these fields at all.
    if (layer) {
        fields.push_back({"batch", text(layer->batch_number, 10)});
        fields.push_back({"lot", text(layer->lot_number, 10)});
        fields.push_back({"serial_number", text(layer->serial_number, 20)});
        fields.push_back({"c_o_c", text(layer->certificate, 20)});
        fields.push_back({"bin", text(layer->bin, 10)});
    }
    detail_out(p, fields);
}

// Decides by the setting whether a product's lines are split: 'A' splits all products, 'T' those
// with traceability B or F, 'S' the serial numbered ones. Any other value, or stock not kept by
// LIFO or FIFO, splits none.
bool layer_detail(const print_run& p, const stock_row& stock) {
    if (!p.layers) return false;
    if (p.batch_info == 'A') return true;
    if (p.batch_info == 'T') return stock.traceability[0] == 'B' || stock.traceability[0] == 'F';
    if (p.batch_info == 'S') return stock.serial_numbered[0] == 'S';
    return false;
}

// st_shipnote_lines: the lines of one page.
void lines_out(print_run& p, goods_in_page& page) {
    for (int i = 0; i < GRN_LINES; ++i) {
        // An empty line is skipped but keeps its index, as i is part of the memo reference, the
        // text key and the printed line number.
        if (text(page.product[i], 20).empty()) continue;
        char key[RECORD_KEY_MAX + 1] = {};
        // Warehouse padded to 2 and product padded to 20. These 22 characters find the stock row
        // here and mark off the product's memo rows further down.
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", page.warehouse2, page.product[i]);
        stock_row stock{};
        {
            const errcode_kept kept;
            // The result is not tested. Without a stock row the struct stays zeroed and the line
            // is still printed, with its stock description and product groups blank.
            ARead(p.r->stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock);
        }
        const char d = page.unit_decimals[i][0];
        const int udp = d >= '0' && d <= '9' ? d - '0' : st_settings().qty_dp;
        // The stock row has the weight of one stock unit; it is converted to the line's unit
        // because line_out multiplies it by a quantity in that unit.
        const double unit_weight = unit_qty_apply3(stock.weight, udp, page.factor[i], page.op[i]);
        bool printed = false;
        if (layer_detail(p, stock) && p.stmem >= 0 && p.stque >= 0) {
            char reference[16];
            // The page key and the line counted from 0, 11 characters in all. Memo rows of other
            // movements of the same product differ from it and are passed over.
            std::snprintf(reference, sizeof reference, "%-10.10s%d", page.key, i);
            // The memo rows of the movement: those of the source's layers
            // (their key begins with the stock key) that carry the line's
            // reference.
            char k[RECORD_KEY_MAX + 1] = {};
            std::snprintf(k, sizeof k, "%.22s", key);
            stmem_row memo{};
            // The bare stock key is shorter than a full layer key, so this read mainly sets the
            // position. When it finds no row, the next read takes the first key behind it.
            int first = ARead(p.stmem, DBI_EQUAL, k, 1, 0, &memo, sizeof memo);
            if (first < 0) first = ARead(p.stmem, DBI_NEXT, nullptr, 1, 0, &memo, sizeof memo);
            // The rows come in key order, so the first key with other leading 22 characters ends
            // the product. The status is tested first because after a failed read memo has nothing
            // new to compare.
            for (int status = first; status >= 0 && std::memcmp(memo.layer_key, key, 22) == 0;
                 status = ARead(p.stmem, DBI_NEXT, nullptr, 1, 0, &memo, sizeof memo)) {
                if (text(memo.full_reference, 12) != reference) continue;
                char lk[RECORD_KEY_MAX + 1] = {};
                // The first 28 characters of the memo's layer key are the key of the layer itself
                // in the stock queue.
                std::snprintf(lk, sizeof lk, "%.28s", memo.layer_key);
                stque_row layer{};
                const errcode_kept kept;
                // A memo whose layer is no longer in the queue prints nothing. If this holds for
                // all memos of the line, printed stays false and the undivided line is printed
                // instead.
                if (ARead(p.stque, DBI_EQUAL, lk, 1, 0, &layer, sizeof layer) < 0) continue;
                // The memo counts in stock units. The quantity is converted back to the line's
                // unit for printing.
                const double q = unit_qty_unapply(memo.quantity, udp, page.factor[i], page.op[i]);
                const int vdp = st_settings().value_dp;
                // The value uses the unconverted memo quantity, as the layer's cost is per stock
                // unit. With two value decimals, 24 units at 1.255 make 30.12.
                const double v = std::round(memo.quantity * layer.unit_cost * std::pow(10, vdp)) / std::pow(10, vdp);
                std::snprintf(page.bin[i], sizeof page.bin[i], "%.10s", layer.bin);
                line_out(p, page, i, stock, q, v, unit_weight, &layer);
                printed = true;
            }
        }
        // Reached when the product is not split or no layer line came out. The page's own quantity
        // and posted value then stand for the whole line.
        if (!printed) line_out(p, page, i, stock, page.quantity[i], page.posted_value[i], unit_weight, nullptr);
        texts_out(p, page.key, i);
        if (!p.page_def.empty()) {
            char skey[23];
            std::snprintf(skey, sizeof skey, "%2.2s%20.20s", page.warehouse2, page.product[i]);
            // A result of 4 asks for a new page: the current one is closed, the next is headed and
            // the same call is made again, until it returns something else.
            while (tech_print(skey, p.page_def.c_str(), "detail_line") == 4) {
                tail_out(p, false);
                header_out(p);
            }
        }
    }
}

// Collects what the header forms may print, once for each note and before the first header_out.
// Names that do not apply to a note are left out of the list, such as the destination warehouse
// when the key does not begin with T.
void header_fields(print_run& p, const goods_in_page& page1) {
    const transfer_tail& t = trf_tail(page1);
    auto& h = p.head;
    // Must come before the list is built, because sysdate and systime are copied into it on the
    // next lines.
    gettime();
    h = {{"spool_date", sysdate},
         {"spool_time", systime},
         {"shipno", text(t.ship_number, 10)},
         {"tranno", text(page1.key, 6)},
         {"date_trans", text(page1.date, 8)},
         {"client_code", text(t.client, 10)},
         {"shipdept", text(t.shipdept, 2)},
         {"delmeth_code", text(t.delmeth, 10)},
         {"delmeth_desc", narr_code_desc("002", t.delmeth)},
         {"payer_reference", text(t.payer_ref, 10)},
         {"payer_ref_desc", narr_code_desc("017", t.payer_ref)},
         {"payer_response", text(t.payer_response, 10)},
         {"payer_resp_desc", narr_code_desc("018", t.payer_response)},
         {"delreason", text(t.delreason, 10)},
         {"delreason_desc", narr_code_desc("004", t.delreason)},
         {"shiptext", text(t.shiptext, 60)},
         {"appear", text(t.appear, 60)},
         {"totpack", std::to_string(t.total_packages)},
         {"warehouse", text(page1.warehouse2, 2)},
         {"warehouse_name", text(page1.warehouse2_name, 20)},
         {"source_code", text(page1.warehouse2, 2)},
         {"source_name", text(page1.warehouse2_name, 20)}};
    char wt[32];
    std::snprintf(wt, sizeof wt, "%20.5f", t.total_weight);
    h.push_back({"shipwt", wt});
    for (int i = 0; i < 6; ++i)
        h.push_back({"del_add_" + std::to_string(i + 1), text(t.address[i], 32)});
    for (int i = 0; i < 6; ++i) h.push_back({"company_name_" + std::to_string(i + 1), key_text(("COMPADDR" + std::to_string(i + 1)).c_str())});
    for (int s = 0; s < 3; ++s) {
        const std::string n = std::to_string(s + 1);
        h.push_back({"shipper" + n, text(t.shipper[s], 10)});
        ship_address lines = {};
        if (!text(t.shipper[s], 10).empty()) pl_supplier_addr(text(t.shipper[s], 10).c_str(), &lines);
        h.push_back({"shipper" + n + "_name", text(lines[0], 32)});
        for (int l = 1; l < 6; ++l)
            h.push_back({"shipper" + n + "_address[" + std::to_string(l) + "]", text(lines[l], 32)});
    }
    // The ship site: the general address the source warehouse names.
    {
        stkwh_row wh{};
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%.2s", page1.warehouse2);
        const errcode_kept kept;
        // The site code is taken by its offset in the row, up to 10 bytes from 666. The length is
        // cut to what the struct still has from there, so the read does not run past its end.
        if (ARead(FileOpen(15, 0), DBI_EQUAL, key, 1, 0, &wh, sizeof wh) >= 0 && sizeof wh > 666) {
            const std::string site = text(reinterpret_cast<const char*>(&wh) + 666, std::min<size_t>(sizeof wh - 666, 10));
            std::vector<char> row;
            h.push_back({"ship_site", site});
            if (read_address(site.c_str(), row)) {
                h.push_back({"ship_site_name", text(row.data() + ADDRESS_FIRST_LINE, 32)});
                for (int l = 1; l < 6; ++l)
                    h.push_back({"shipsite_address[" + std::to_string(l) + "]", text(row.data() + ADDRESS_FIRST_LINE + 33 * l, 32)});
            }
        }
    }
    // On a transfer, warehouse is the destination and warehouse2 the source; the source has been
    // passed above for all kinds of transaction.
    if (page1.key[0] == 'T') {
        h.push_back({"dest_wh", text(page1.warehouse, 2)});
        h.push_back({"dest_wh_name", text(page1.warehouse_name, 20)});
    }
    // The client: customer, then supplier, then general address.
    const std::string client = text(t.client, 10);
    std::vector<char> row;
    ship_address lines = {};
    bool found = false;
    if (read_customer(client.c_str(), row)) {
        for (int i = 0; i < 6; ++i) set_line(lines[i], row.data() + CUSTOMER_LINES[i], 32);
        found = true;
    }
    // Not an else: each file that knows the code overwrites the lines. A code found in all three
    // therefore prints the general address, whereas st_ship_client_address starts from the
    // customer and lets the clerk choose.
    if (read_supplier(client.c_str(), row)) {
        for (int i = 0; i < 6; ++i) set_line(lines[i], row.data() + SUPPLIER_LINES[i], 32);
        found = true;
    }
    if (read_address(client.c_str(), row)) {
        for (int i = 0; i < 6; ++i) set_line(lines[i], row.data() + ADDRESS_FIRST_LINE + 33 * i, 32);
        found = true;
    }
    // For a code found in none of the files the group reference is left out altogether.
    if (found) {
        h.push_back({"group_ref", client});
        h.push_back({"group_ref_name", text(lines[0], 32)});
        for (int l = 1; l < 6; ++l) h.push_back({"groupref_address[" + std::to_string(l) + "]", text(lines[l], 32)});
    }
    // The comment of an uplifted transfer begins with the uplift mark, so the note prints the
    // percentage and its label in place of the raw comment.
    if (p.uplift && page1.key[0] == 'T') {
        char pct[32];
        std::snprintf(pct, sizeof pct, "%g", p.uplift_pct);
        h.push_back({"uplift_pct", pct});
        h.push_back({"uplift_pr", fmsg("uplift_pr")});
    } else {
        h.push_back({"comment", text(page1.comment, 60)});
    }
}

}  // namespace

// ---- entry

int st_ship_client_address(goods_in_page& page) {
    transfer_tail& t = trf_tail(page);
    const std::string client = text(t.client, 10);
    if (client.empty()) return 0;
    std::vector<char> cust, supp, addr;
    const bool c = read_customer(client.c_str(), cust);
    const bool s = read_supplier(client.c_str(), supp);
    const bool a = read_address(client.c_str(), addr);
    int chosen = c ? 1 : s ? 2 : a ? 3 : 0;
    // The clerk is asked when at least two files know the code. The popup offers just the files
    // that have it.
    if ((c ? 1 : 0) + (s ? 1 : 0) + (a ? 1 : 0) > 1) {
        std::vector<std::string> lines = {fmsg("confirm_addr", client)};
        std::vector<int> keys;
        if (c) { lines.push_back(fmsg("2_cadr")); keys.push_back(2); }
        if (s) { lines.push_back(fmsg("4_sadr")); keys.push_back(4); }
        if (a) { lines.push_back(fmsg("6_gadr")); keys.push_back(6); }
        keys.push_back(0);
        // The popup comes back until one of the offered keys is pressed; there is no way out
        // without a choice. The 0 pushed last ends the key list for allowkey.
        for (;;) {
            allowkey(keys.data());
            const int k = poplist(lines);
            if (k == 2 && c) { chosen = 1; break; }
            if (k == 4 && s) { chosen = 2; break; }
            if (k == 6 && a) { chosen = 3; break; }
        }
    }
    if (chosen == 1) {
        for (int i = 0; i < 6; ++i) set_line(t.address[i], cust.data() + CUSTOMER_LINES[i], 32);
        // The customer's shipping settings come with the address.
        slcust_row c{};
        // The bytes are copied into a struct because the buffer is a plain character array. Inside
        // this block c is the customer's row and hides the flag c of the outer scope.
        std::memcpy(&c, cust.data(), std::min(sizeof c, cust.size()));
        // The customer's settings replace those on the page even where they are blank, down to the
        // three shippers and the language. The note flag below is the exception.
        std::snprintf(t.delmeth, sizeof t.delmeth, "%s", text(c.delivery_method, 10).c_str());
        std::snprintf(t.payer_ref, sizeof t.payer_ref, "%s", text(c.payer_reference, 10).c_str());
        std::snprintf(t.payer_response, sizeof t.payer_response, "%s", text(c.payer_response, 10).c_str());
        std::snprintf(t.delreason, sizeof t.delreason, "%s", text(c.delivery_reason, 10).c_str());
        std::snprintf(t.shipper[0], sizeof t.shipper[0], "%s", text(c.shipper1, 10).c_str());
        std::snprintf(t.shipper[1], sizeof t.shipper[1], "%s", text(c.shipper2, 10).c_str());
        std::snprintf(t.shipper[2], sizeof t.shipper[2], "%s", text(c.shipper3, 10).c_str());
        std::snprintf(t.client_lang, sizeof t.client_lang, "%s", text(c.language, 10).c_str());
        // 'H' counts as 'Y'. Any other flag than Y or N leaves the page's mark alone, so a
        // customer without a setting does not clear it.
        const char note = c.ship_note_flag[0] == 'H' ? 'Y' : c.ship_note_flag[0];
        if (note == 'Y' || note == 'N') {
            t.shipnote[0] = note;
            t.shipnote[1] = '\0';
        }
    }
    if (chosen == 2) for (int i = 0; i < 6; ++i) set_line(t.address[i], supp.data() + SUPPLIER_LINES[i], 32);
    if (chosen == 3)
        for (int i = 0; i < 6; ++i) set_line(t.address[i], addr.data() + ADDRESS_FIRST_LINE + 33 * i, 32);
    return chosen;
}

namespace {
// Copies the page into the block that the ship_ functions of the form work on. The block is
// cleared first, so whatever is not set here starts at zero.
void to_block(ship_details& b, const goods_in_page& page) {
    const transfer_tail& t = trf_tail(page);
    b = ship_details{};
    for (int i = 0; i < 6; ++i) std::snprintf(b.address[i], sizeof b.address[i], "%s", text(t.address[i], 32).c_str());
    std::snprintf(b.delmeth, sizeof b.delmeth, "%s", text(t.delmeth, 10).c_str());
    std::snprintf(b.payer_ref, sizeof b.payer_ref, "%s", text(t.payer_ref, 10).c_str());
    std::snprintf(b.payer_response, sizeof b.payer_response, "%s", text(t.payer_response, 10).c_str());
    std::snprintf(b.delreason, sizeof b.delreason, "%s", text(t.delreason, 10).c_str());
    std::snprintf(b.shipnote, sizeof b.shipnote, "%.1s", t.shipnote);
    for (int s = 0; s < 3; ++s) std::snprintf(b.shipper[s], sizeof b.shipper[s], "%s", text(t.shipper[s], 10).c_str());
    std::snprintf(b.shiptext, sizeof b.shiptext, "%s", text(t.shiptext, 60).c_str());
    std::snprintf(b.appear, sizeof b.appear, "%s", text(t.appear, 60).c_str());
    std::snprintf(b.clientlang, sizeof b.clientlang, "%s", text(t.client_lang, 10).c_str());
    std::snprintf(b.shipdept, sizeof b.shipdept, "%s", text(t.shipdept, 2).c_str());
    // The loaded copies are taken from the block's own fields, so both start out equal and a later
    // change by the clerk shows as a difference.
    std::snprintf(b.loaded_shipnote, sizeof b.loaded_shipnote, "%s", b.shipnote);
    std::snprintf(b.loaded_shipdept, sizeof b.loaded_shipdept, "%s", b.shipdept);
    b.use_address = 1;
    b.use_delmeth = 1;
    b.use_clientlang = 1;
    b.use_date_vehicle = 0;
    std::snprintf(b.form, sizeof b.form, "ship_head");
}
void from_block(const ship_details& b, goods_in_page& page) {
    transfer_tail& t = trf_tail(page);
    for (int i = 0; i < 5; ++i) std::snprintf(t.address[i], sizeof t.address[i], "%.32s", b.address[i]);
    std::snprintf(t.delmeth, sizeof t.delmeth, "%s", b.delmeth);
    std::snprintf(t.payer_ref, sizeof t.payer_ref, "%s", b.payer_ref);
    std::snprintf(t.payer_response, sizeof t.payer_response, "%s", b.payer_response);
    std::snprintf(t.delreason, sizeof t.delreason, "%s", b.delreason);
    // The page knows 'Y' and not 'H': st_ship_print_offer and st_ship_number_take look for Y or P,
    // and an 'H' left here would mean no number and no print.
    t.shipnote[0] = b.shipnote[0] == 'H' ? 'Y' : b.shipnote[0];
    t.shipnote[1] = '\0';
    for (int s = 0; s < 3; ++s) std::snprintf(t.shipper[s], sizeof t.shipper[s], "%s", b.shipper[s]);
    std::snprintf(t.shiptext, sizeof t.shiptext, "%s", b.shiptext);
    std::snprintf(t.appear, sizeof t.appear, "%s", b.appear);
    std::snprintf(t.client_lang, sizeof t.client_lang, "%s", b.clientlang);
    std::snprintf(t.shipdept, sizeof t.shipdept, "%s", b.shipdept);
}
}  // namespace

// Returns 1 when the header was accepted, 0 when the clerk left with key 1, and 2 when the form
// has no fields to enter. The typed values reach the page on acceptance alone, but the client's
// address and settings are put there before the form opens.
int st_ship_header_entry(goods_in_page& page, bool* entered) {
    const app_kept kept;
    setapp("st", SHIP_APP, 0);
    st_ship_client_address(page);
    ship_details b;
    to_block(b, page);
    openform("ship_head");
    useform("ship_head");
    // The defaults are filled in until the header has been accepted once; after that they would
    // overwrite what the clerk entered.
    if (!*entered) ship_defaults(&b);
    int result = 2;
    const int last = ship_fields(&b, 0);
    if (last > 0) {
        ship_show_fields(&b);
        int start = 1;
        for (;;) {
            useform("ship_head");
            keys_allow_only({1, 2, 9});
            keys_apply();
            fkeys(fmsg("list_129_ship"));
            ship_fields(&b, 0);
            WRecordSourceLocation("NEWGET", "transfers", __LINE__);
            const int key = newget(start, 0);
            // The next pass starts in the field the clerk was in, or in the first if none is
            // reported.
            start = fieldnum > 0 ? fieldnum : 1;
            if (key == 1) {
                result = 0;
                break;
            }
            if (key == 2) {
                ship_field_desc(&b, fieldnum, 1);
                continue;
            }
            if (key != 9) {
                bell();
                continue;
            }
            ship_show_descs(&b);
            // Values go back to the page after a successful check. Otherwise the loop puts the
            // cursor on the field that failed, or on the first if the check names none.
            if (ship_validate(&b)) {
                from_block(b, page);
                *entered = true;
                result = 1;
                break;
            }
            start = b.failed_field > 0 ? b.failed_field : 1;
        }
    }
    closform("ship_head");
    return result;
}

// Shows the stored header and waits for key 1. The page is read without a lock, and if it cannot
// be read the function returns before a form is opened.
void st_ship_header_show(int audit, const char* trans_key) {
    const app_kept kept;
    setapp("st", SHIP_APP, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    st_page_key(key, trans_key, 1);
    goods_in_page page{};
    if (st_audit_write(ST_AUDIT_READ, audit, key, 0, reinterpret_cast<char*>(&page), nullptr) < 0) return;
    ship_details b;
    to_block(b, page);
    openform("ship_head");
    useform("ship_head");
    ship_fields(&b, 0);
    ship_show_fields(&b);
    fkeys(fmsg("list_1"));
    allowkey({1, 0});
    while (getkey() != 1) {
    }
    closform("ship_head");
}

// Adds up the quantities as packages, each in its line's own unit, and the weight over all pages.
// The sum of the packages is rounded once at the end: 2.5 and 1 make 3.5, which gives 4.
int st_ship_totals(trf_run& r, long* packages, double* weight) {
    double pk = 0, wt = 0;
    for (int n = 1; n < 10000; ++n) {
        goods_in_page page{};
        stkaud_x x{};
        if (st_trans_page_get(r, n, 0, page, x) < 0) break;
        double posted[GRN_LINES];
        std::memcpy(posted, x.posted_quantity, sizeof posted);
        for (int i = 0; i < GRN_LINES; ++i) {
            if (text(page.product[i], 20).empty()) continue;
            // In a run with per_line set, a line whose quantity is 0 counts with the posted
            // quantity kept in the page's extension.
            const double q = r.per_line && page.quantity[i] == 0 ? posted[i] : page.quantity[i];
            pk += q;
            char skey[RECORD_KEY_MAX + 1] = {};
            std::snprintf(skey, sizeof skey, "%-2.2s%-20.20s", page.warehouse2, page.product[i]);
            stock_row stock{};
            const errcode_kept kept;
            // Comes after the packages are added: a product without a stock row counts as packages
            // but adds no weight.
            if (ARead(r.stock, DBI_EQUAL, skey, 1, 0, &stock, sizeof stock) < 0) continue;
            const char d = page.decimals[i][0];
            // Serial numbered lines ('S') count in whole units, a digit gives the decimals, and
            // anything else takes those of the run.
            const int dp = d == 'S' ? 0 : d >= '0' && d <= '9' ? d - '0' : r.qty_dp;
            // The quantity is converted to stock units first, as the stock row's weight is for one
            // of those.
            wt += unit_qty_apply(q, dp, page.factor[i], page.op[i]) * stock.weight;
        }
    }
    *packages = std::lround(pk);
    *weight = wt;
    return 0;
}

// Edits the text of one line in one of two places. With held the text stays in that map and the
// file is not opened, until st_ship_texts_store writes it. Without held the rows in sttext.m are
// replaced at once.
void st_ship_text_entry(const goods_in_page& page, int line, st_ship_texts* held) {
    if (text(page.product[line], 20).empty()) {
        fpopmsg("no_prod_for_text");
        return;
    }
    const app_kept kept;
    setapp("st", SHIP_APP, 0);
    const int h = held ? -1 : texts_open();
    if (!held && h < 0) {
        fpopmsg("open_failed", "sttext.m", errcode);
        return;
    }
    const dbi_handle guard(h);
    const std::string held_key = kept_key(page.key, line);
    openform("text");
    useform("text");
    constexpr int FORM_ROWS_MAX = 20;
    // Limited by both the form's array and the local buffer, and at least one row.
    const int rows = std::max(1, std::min(arraylim("text"), FORM_ROWS_MAX));
    char lines[FORM_ROWS_MAX][61] = {};
    std::vector<std::string> stored;
    if (!held) stored = texts_of(h, page.key, line);
    else if (const auto found = held->find(held_key); found != held->end()) stored = found->second;
    for (int i = 0; i < rows; ++i)
        std::snprintf(lines[i], 61, "%s", i < static_cast<int>(stored.size()) ? stored[i].c_str() : "");
    putfield("text", "line", std::to_string(line + 1), "product", text(page.product[line], 20), "desc",
             text(page.description[line], 20));
    for (;;) {
        useform("text");
        keys_allow_only({1, 5, 9});
        keys_apply();
        fkeys(fmsg("list_159_text"));
        for (int i = 0; i < rows; ++i) usefield(i + 1, "text", i + 1, lines[i], "S60");
        WRecordSourceLocation("NEWGET", "transfers", __LINE__);
        const int key = newget(1, 0);
        if (key == 1) break;
        if (key == 5) {
            // -1 is the clerk's yes; with any other answer the form goes on with the typed text
            // unchanged.
            if (confirm(fmsg("delete_text")) != -1) continue;
            if (held) held->erase(held_key);
            else texts_erase(h, page.key, line);
            break;
        }
        if (key != 9) {
            bell();
            continue;
        }
        // Finds the last filled row. Blank rows after it are dropped, those before it are kept:
        // with rows 1, 2 and 4 filled, last is 3 and four rows are stored, the third blank.
        int last = rows - 1;
        while (last >= 0 && text(lines[last], 60).empty()) --last;
        if (held) {
            std::vector<std::string>& text_lines = (*held)[held_key];
            text_lines.clear();
            for (int i = 0; i <= last; ++i) text_lines.push_back(lines[i]);
            // The lookup above creates the entry if there was none, so an empty text is taken out
            // again and the map holds just the lines that have one.
            if (text_lines.empty()) held->erase(held_key);
            break;
        }
        // The old text goes first; where it cannot, the new one is not
        // written over what is left of it.
        bool failed = !texts_erase(h, page.key, line);
        // Written from the last row to the first because texts_of stops at the first missing
        // number. If row 3 of 5 fails, rows 1 to 3 are absent and the line reads as having no
        // text, not as a text cut short.
        for (int i = last; i >= 0 && !failed; --i) {
            sttext_row row{};
            text_key(row.text_key, page.key, line, i + 1);
            std::snprintf(row.text, sizeof row.text, "%s", lines[i]);
            if (AWrite(h, &row, sizeof row, 0) < 0) {
                fpopmsg("text_not_written", row.text_key, errcode);
                failed = true;
            }
        }
        break;
    }
    closform("text");
}

// Shows the stored texts one line at a time. The clerk types line numbers from 1, while the page's
// arrays and the text keys count from 0.
void st_ship_text_show(const goods_in_page& page) {
    const app_kept kept;
    setapp("st", SHIP_APP, 0);
    const int h = texts_open();
    if (h < 0) return;
    const dbi_handle guard(h);
    openform("text");
    char number[4] = {};
    for (;;) {
        useform("text");
        keys_allow_only({1, 9});
        keys_apply();
        fkeys(fmsg("f9_display_text"));
        usefield(1, "line", 0, number, "S2");
        WRecordSourceLocation("NEWGET", "transfers", __LINE__);
        if (newget(1, 0) == 1) break;
        const int n = std::atoi(number);
        // atoi gives 0 for an empty field or letters, so these are refused together with numbers
        // out of range and lines without a product.
        if (n < 1 || n > GRN_LINES || text(page.product[n - 1], 20).empty()) {
            fpopmsg("no_prod_for_text");
            continue;
        }
        putfield("text", "product", text(page.product[n - 1], 20), "desc", text(page.description[n - 1], 20));
        const std::vector<std::string> stored = texts_of(h, page.key, n - 1);
        const int rows = arraylim("text");
        // All rows of the array are written, with blanks after the end of the text, so nothing of
        // the line shown before remains.
        for (int i = 0; i < rows; ++i) putarray("text", "text", i + 1, i < static_cast<int>(stored.size()) ? stored[i] : "");
    }
    closform("text");
}

void st_ship_line_text_erase(const char* page_key, int line) {
    const int h = texts_open();
    if (h < 0) return;
    const dbi_handle guard(h);
    texts_erase(h, page_key, line);
}

// Writes the texts held during entry under the keys of their pages. Returns 0, or a negative
// status with the failing row's key, or the file's name, in failed. It opens no transaction, so
// undoing rows written before a failure is up to the caller.
int st_ship_texts_store(const char* trans_key, const std::vector<st_held_page>& pages, const st_ship_texts& held,
                        std::string& failed) {
    const int h = texts_open();
    if (h < 0) {
        failed = "sttext.m";
        // A failure must not come back as 0, so DBI_ERROR stands in when errcode holds no negative
        // status.
        return errcode < 0 ? errcode : DBI_ERROR;
    }
    const dbi_handle guard(h);
    // What an entry of this number that was never posted left goes first.
    for (;;) {
        char probe[RECORD_KEY_MAX + 1] = {};
        std::snprintf(probe, sizeof probe, "%.6s", trans_key);
        sttext_row row{};
        // The six characters of the transaction number are shorter than any row key, so this read
        // sets the position and the next one takes the first row behind it. Since that row is
        // erased, each pass starts from the same point again.
        ARead(h, DBI_EQUAL, probe, 1, 0, nullptr, 0);
        if (ARead(h, DBI_NEXT, probe, 1, 1, &row, sizeof row) < 0 || std::strncmp(row.text_key, trans_key, 6) != 0) {
            // The read that ends the loop may have locked the first row of another transaction,
            // which has to be released.
            dbi_unlock(h, 0);
            break;
        }
        if (AErase(h) < 0) {
            const int status = errcode;
            dbi_unlock(h, 0);
            failed = text(row.text_key, 13);
            return status;
        }
    }
    for (const st_held_page& page : pages) {
        if (!page.page.key[0]) continue;
        for (int line = 0; line < GRN_LINES; ++line) {
            if (text(page.page.product[line], 20).empty()) continue;
            const auto found = held.find(kept_key(page.page.key, line));
            if (found == held.end()) continue;
            // Rows above 99 would not fit the two digits of the key.
            const int count = std::min(static_cast<int>(found->second.size()), TEXT_LINES_MAX);
            for (int i = 0; i < count; ++i) {
                sttext_row row{};
                char key[RECORD_KEY_MAX + 1] = {};
                text_key(key, page.page.key, line, i + 1);
                std::memcpy(row.text_key, key, sizeof row.text_key);
                std::snprintf(row.text, sizeof row.text, "%s", found->second[static_cast<size_t>(i)].c_str());
                if (AWrite(h, &row, sizeof row, 0) < 0) {
                    failed = text(row.text_key, 13);
                    return errcode < 0 ? errcode : DBI_ERROR;
                }
            }
        }
    }
    return 0;
}

// Erases the texts of all pages of a transaction and shows a message for each line that cannot be
// erased.
void st_ship_texts_erase(const char* trans_key) {
    const int h = texts_open();
    if (h < 0) return;
    const dbi_handle guard(h);
    for (int n = 1; n < 10000; ++n) {
        char key[11];
        st_page_key(key, trans_key, n);
        char probe[RECORD_KEY_MAX + 1] = {};
        std::snprintf(probe, sizeof probe, "%.10s", key);
        sttext_row row{};
        ARead(h, DBI_EQUAL, probe, 1, 0, nullptr, 0);
        // Looks for any text of this transaction from the current page onwards, not just on it.
        // With texts on pages 1 and 3, page 2 still finds the row of page 3 and the loop goes on;
        // after page 3 the next row belongs to another number and ends it.
        if (ARead(h, DBI_NEXT, probe, 1, 0, &row, sizeof row) < 0 || std::strncmp(row.text_key, trans_key, 6) != 0)
            break;
        for (int i = 0; i < GRN_LINES; ++i) texts_erase(h, key, i);
    }
}

// ---- print

int st_ship_pagedef_prompt(char* page_def, double* form_number) {
    openform("pagedef");
    char def[31] = {};
    std::snprintf(def, sizeof def, "%s", page_def);
    char number[12] = {};
    // Shown with leading zeros to ten digits: 42 appears as 0000000042.
    if (*form_number != -1) std::snprintf(number, sizeof number, "%010.0f", *form_number);
    int result = 0;
    int start = 1;
    for (;;) {
        useform("pagedef");
        keys_allow_only({1, 9});
        keys_apply();
        fkeys(fmsg("list_19_pagedef"));
        usefield(1, "pagedef", 0, def, "S30");
        usefield(2, "shipform", 0, number, "S10");
        WRecordSourceLocation("NEWGET", "transfers", __LINE__);
        const int key = newget(start, 0);
        if (key == 1) break;
        if (key != 9) {
            bell();
            continue;
        }
        // An empty page definition is accepted without a check; the lines are then printed without
        // tech pages.
        if (!text(def, 30).empty() && !tech_pages_valid(def)) {
            fpopmsg("page_def_invalid");
            start = 1;
            continue;
        }
        const std::string n(trim(std::string_view(number)));
        double f = -1;
        if (!n.empty()) {
            char* end = nullptr;
            f = std::strtod(n.c_str(), &end);
            // strtod stops at the first character it cannot use, so "12a" is refused by what is
            // left over. It also reads words such as "inf" and "nan", which the finite test turns
            // away.
            if (!end || *end != '\0' || !std::isfinite(f)) {
                fpopmsg("shipform_invalid");
                start = 2;
                continue;
            }
            if (f < 0) {
                fpopmsg("shipform_negative");
                start = 2;
                continue;
            }
        }
        std::snprintf(page_def, 31, "%s", text(def, 30).c_str());
        *form_number = f;
        result = 1;
        break;
    }
    closform("pagedef");
    return result;
}

// Returns -1 when the note was sent to print, and 0 when there is nothing to print, the clerk
// declined, or something needed was missing.
int st_ship_print_offer(trf_run& r, const char* trans_key) {
    const app_kept kept;
    setapp("st", SHIP_APP, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    st_page_key(key, trans_key, 1);
    goods_in_page page{};
    // A first read without a lock, so that a transaction which has no note to print neither waits
    // for another user nor holds the row.
    if (st_audit_write(ST_AUDIT_READ, r.audit, key, 0, reinterpret_cast<char*>(&page), nullptr) < 0) return 0;
    const char ind = trf_tail(page).shipnote[0];
    if (ind != 'Y' && ind != 'P') return 0;
    row_lock_policy policy;
    policy.popup = "record_locked";
    policy.popup_text = key;
    // Reads page 1 again into the same buffer, now with lock, so the note is printed from its
    // state at this moment and stays unchanged while the clerk answers.
    if (wait_for_row_lock(
            [&] {
                char k[RECORD_KEY_MAX + 1] = {};
                st_page_key(k, trans_key, 1);
                return st_audit_write(ST_AUDIT_READ, r.audit, k, 1, reinterpret_cast<char*>(&page), nullptr);
            },
            policy) < 0)
        return 0;
    keys_allow_only({1, 10});
    keys_apply();
    fkeys(fmsg("list_1"), fmsg(ind == 'Y' ? "f10_print_shipnote" : "f10_reprint_shipnote"));
    const int k = getkey();
    int result = 0;
    if (k == 10) {
        char page_def[31] = {};
        std::snprintf(page_def, sizeof page_def, "%s", key_text("STTECHPAGE").c_str());
        const std::string dept = text(trf_tail(page).shipdept, 2);
        int missing = 0;
        // No value is fetched; the call just tells whether the department has a key for its last
        // note number.
        syskey(("LASTSHNO" + dept).c_str(), SYSKEY_TRIM, nullptr, &missing);
        double form_number = -1;
        if (missing) {
            fpopmsg("shipno_missing", dept);
        } else if (shipform_read(dept.c_str(), &form_number) && st_ship_pagedef_prompt(page_def, &form_number)) {
            // The print run locks and rewrites page 1 by itself, so the lock held during the
            // questions is given up first.
            dbi_unlock(r.audit, 0);
            st_ship_print(r, page, page_def, form_number);
            result = -1;
        }
    }
    dbi_unlock(r.audit, 0);
    fkeys("");
    return result;
}

// Prints a single note as a spool job of its own. The page counter starts at 0, so the note's
// first page is page 1 of the run. The print is ended before the job is closed.
void st_ship_print(trf_run& r, goods_in_page& page1, const char* page_def, double form_number) {
    fkeys(fmsg("print_in_progress"));
    flushscr();
    int job = 0;
    spoolopn(9, "st_transfers", nullptr, &job);
    int pages = 0;
    st_shipnote_print_run(r, page1, page_def, trf_tail(page1).shipdept, form_number, &pages);
    endprint();
    spoolcl(job);
}

// Prints one note within an open spool job: number, header, lines, tail, then the record of the
// print. page_counter may be null; otherwise it brings the last page of the run so far and takes
// back the new one. The result is -1 on each path, and failures of recording are told by message.
int st_shipnote_print_run(trf_run& r, goods_in_page& page1, const char* page_def, const char* department,
                          double form_number, int* page_counter) {
    print_run p;
    p.r = &r;
    p.page_def = page_def ? page_def : "";
    const std::string lf = key_text("STLIFOFIFO");
    p.layers = lf == "LIFO" || lf == "FIFO";
    const std::string bi = key_text("STDNBATINF");
    p.batch_info = bi.empty() ? ' ' : bi[0];
    const std::string c = text(page1.comment, 60);
    const std::string mark = fmsg("cost_uplift_mark");
    // The search is tied to position 0, so the mark counts only at the very start of the comment.
    // The percentage is read from the 20 characters after it, leading blanks skipped.
    if (c.rfind(mark, 0) == 0) {
        p.uplift = true;
        p.uplift_pct = std::atof(c.substr(mark.size(), 20).c_str());
    }
    char dept[3];
    std::snprintf(dept, sizeof dept, "%.2s", department);
    transfer_tail& t = trf_tail(page1);
    char trans[7];
    std::snprintf(trans, sizeof trans, "%.6s", page1.key);
    if (text(t.ship_number, 10).empty()) {
        // A transfer posted before its department had a number key: the
        // number is on the books before a note carries it, so that no
        // second note can be given it.
        char number[11] = {};
        dbi_transaction numbering;
        const bool taken = st_ship_number_take(r, trans, number);
        // st_ship_number_take goes back to st_transfers when it returns, and the print forms and
        // messages that follow belong to shipping_note.
        setapp("st", SHIP_APP, 0);
        // A call that succeeded can still bring an empty number, when the page wants no note or
        // the department has no number key. Nothing is printed then.
        if (!taken || !*number || numbering.commit() < 0) return -1;
        // The number was written to the stored page. The caller's copy needs it too, as the header
        // and the history entry are filled from that.
        std::snprintf(t.ship_number, sizeof t.ship_number, "%s", number);
    }
    // The catalogue's handles know the memo's keys; a slot of their own
    // keeps the positions.
    if (p.layers) {
        p.stque = FileOpen(STQUE_FILE, PRINT_SLOT);
        p.stmem = FileOpen(STMEM_FILE, PRINT_SLOT);
    }
    p.run_page = page_counter ? *page_counter : 0;
    // The fields must be collected before header_out, which prints them from p.head.
    header_fields(p, page1);
    header_out(p);
    for (int n = 1; n < 10000; ++n) {
        char key[RECORD_KEY_MAX + 1] = {};
        st_page_key(key, trans, n);
        goods_in_page page{};
        // The first page that cannot be read is taken as the end of the transaction.
        if (st_audit_write(ST_AUDIT_READ, r.audit, key, 0, reinterpret_cast<char*>(&page), nullptr) < 0) break;
        lines_out(p, page);
        ++p.pages_printed;
    }
    tail_out(p, true);
    if (page_counter) *page_counter = p.run_page;
    // The note is printed: page 1 says so, and the history keeps the
    // print, both in one commit.
    dbi_transaction recorded;
    bool kept = true;
    char key[RECORD_KEY_MAX + 1] = {};
    st_page_key(key, trans, 1);
    goods_in_page stored{};
    stkaud_x sx{};
    // Page 1 is read anew with lock and just the mark and the number are changed in it, so the
    // rewrite does not put the older copy used for printing over later changes.
    const int status = page1_read_locked(r, trans, "stock_rec_locked", stored, sx);
    if (status >= 0) {
        trf_tail(stored).shipnote[0] = 'P';
        std::snprintf(trf_tail(stored).ship_number, sizeof trf_tail(stored).ship_number, "%s", t.ship_number);
        st_page_key(key, trans, 1);
        if (st_audit_write(ST_AUDIT_REWRITE_X, r.audit, key, 0, reinterpret_cast<char*>(&stored), &sx) < 0) {
            fpopmsg("page_write_failed", key, errcode);
            kept = false;
        }
        dbi_unlock(r.audit, 0);
    }
    ship_history_entry entry;
    std::snprintf(entry.ship_number, sizeof entry.ship_number, "%s", t.ship_number);
    // The history's source is "ST" and the transaction number padded to 10 characters.
    std::snprintf(entry.source, sizeof entry.source, "ST%-10.10s", trans);
    std::snprintf(entry.client, sizeof entry.client, "%s", text(t.client, 10).c_str());
    std::snprintf(entry.address1, sizeof entry.address1, "%s", text(t.address[0], 32).c_str());
    for (int s = 0; s < 3; ++s) std::snprintf(entry.shipper[s], sizeof entry.shipper[s], "%s", text(t.shipper[s], 10).c_str());
    std::snprintf(entry.delivery_method, sizeof entry.delivery_method, "%s", text(t.delmeth, 10).c_str());
    std::snprintf(entry.delivery_reason, sizeof entry.delivery_reason, "%s", text(t.delreason, 10).c_str());
    entry.total_packages = t.total_packages;
    entry.total_weight = t.total_weight;
    const long day = datchk(page1.date);
    // A date that datchk does not turn into a positive day number is recorded as 0.
    entry.despatch_date = static_cast<int32_t>(day > 0 ? day : 0);
    double next = form_number;
    // The history reports success with -1. The order matters: a failed rewrite of page 1 skips the
    // history, and a failure of either skips the commit, so mark and history entry are kept
    // together or not at all.
    if (kept && opdprint_ship_history(entry, dept, &next, p.note_page) == -1 && recorded.commit() >= 0) return -1;
    // Saved before the abort, which may set errcode itself. The paper is already printed at this
    // point, so the clerk is told which note has no record.
    const int failed = errcode;
    recorded.abort();
    fpopmsg("note_not_recorded", t.ship_number, failed);
    return -1;
}

// Gives the transaction a note number and writes it to page 1. False means that reading, taking or
// writing failed. True with an empty number means there was nothing to number. It does not commit:
// the number and the page are made final by the caller's transaction.
bool st_ship_number_take(trf_run& r, const char* trans_key, char* number) {
    const app_kept kept;
    setapp("st", SHIP_APP, 0);
    number[0] = '\0';
    char key[RECORD_KEY_MAX + 1] = {};
    st_page_key(key, trans_key, 1);
    goods_in_page page{};
    stkaud_x x{};
    const int status = page1_read_locked(r, trans_key, "record_locked", page, x);
    if (status < 0) {
        fpopmsg("page_read_failed", key, status);
        return false;
    }
    transfer_tail& t = trf_tail(page);
    const char ind = t.shipnote[0];
    const std::string dept = text(t.shipdept, 2);
    int missing = 0;
    if (ind == 'Y' || ind == 'P') {
        // A number already on the page is returned as it is, so a second call does not use up
        // another.
        if (!text(t.ship_number, 10).empty()) {
            std::snprintf(number, 11, "%s", text(t.ship_number, 10).c_str());
        } else {
            syskey(("LASTSHNO" + dept).c_str(), SYSKEY_TRIM, nullptr, &missing);
        }
    }
    // Nothing to take: no note is wanted, the page has its number, or the department has no number
    // key. The lock goes and the caller tells the cases apart by number.
    if ((ind != 'Y' && ind != 'P') || *number || missing) {
        dbi_unlock(r.audit, 0);
        return true;
    }
    char taken[11] = {};
    if (!opdprint_ship_number(taken, dept.c_str())) {
        dbi_unlock(r.audit, 0);
        return false;
    }
    std::snprintf(t.ship_number, sizeof t.ship_number, "%s", taken);
    st_page_key(key, trans_key, 1);
    const bool written = st_audit_write(ST_AUDIT_REWRITE_X, r.audit, key, 0, reinterpret_cast<char*>(&page), &x) >= 0;
    // Saved before the unlock so that the message shows the status of the rewrite.
    const int saved = errcode;
    dbi_unlock(r.audit, 0);
    if (!written) {
        fpopmsg("page_write_failed", key, saved);
        return false;
    }
    // Handed out after the rewrite has succeeded, so the caller does not get a number that the
    // page does not carry.
    std::snprintf(number, 11, "%s", taken);
    return true;
}
