// The keys of a receipt line beside its quantity: the technical pages of
// the page's lines (F2), the quantity on the supplier's delivery note
// (F5), the conversion from another unit (F7), the stock roll (F8) and the
// look-up of the order's lines (F10) over a work table made when an order
// is counted.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/stock/unit_entry/unit_entry.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "purchasing/goods_receipt/receipt_internal.h"
#include "purchasing/supplier_info/tech_pages_view.h"
#include "records/access/record_access.h"
#include "tables/receipt_helpers.h"

namespace {

// A row of the line look-up's work table: the order line as the clerk
// looks for it, by its product, the supplier's code or either's words.
#pragma pack(push, 1)
struct line_row {
    char line[7];           // "%06d", the key
    char warehouse[4];
    char product[22];
    char qty_os[21];        // outstanding, "%20.3f"
    char os_orig[21];       // outstanding against the original order (DA0533)
    char orig_qty[21];      // original order quantity
    char unit[12];
    char short_desc[22];    // the product's
    char long_desc[42];
    char supp_product[22];  // the supplier's (posinf.m)
    char supp_short[22];
    char supp_long[42];
    char own_short[22];     // the order line's own
    char own_long[42];
    char spare[13];
};
#pragma pack(pop)
static_assert(sizeof(line_row) == 335);
static_assert(offsetof(line_row, product) == 11);
static_assert(offsetof(line_row, own_long) == 280);

constexpr int LINE_KEY = 6;

// The work table of this run: made on first use, emptied for each order,
// dropped when the program ends.
struct line_table {
    char path[512] = {};
    int handle = -1;
    bool filled = false;
};
line_table table;

porecp_stock_roll_fn stock_roll_hook = nullptr;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

void table_drop() {
    if (!table.path[0]) return;
    dbi_drop(table.path, 0, 0);
    table = line_table{};
}

// Opens the work table, making it the first time. False when it cannot
// be had: the look-up then finds nothing.
bool table_open() {
    if (table.handle >= 0) return true;
    char name[32];
    std::snprintf(name, sizeof name, "por%ld.t", uniqueno());
    buildpath(table.path, "WORKDD", name);
    if (!table.path[0] || dbi_create(table.path, 0, sizeof(line_row), -1, 1, {{0, LINE_KEY}}) < 0 ||
        copen(table.path, 1, &table.handle) < 0) {
        table = line_table{};
        return false;
    }
    onfinish(0, table_drop);
    return true;
}

std::string qty_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%20.3f", value);
    return text;
}

// The line number of a work row without its leading zeros.
int line_column(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%d", std::atoi(std::string(row, LINE_KEY).c_str()));
    return 0;
}

// The lines of the order into the work table (made the first time).
void table_fill(porecp_run& r) {
    if (!table_open()) return;
    table.filled = true;
    char path[512] = {};
    buildpath(path, "POFILESDD", "posinf.m");
    const dbi_handle info(dbi_open(path, 0, 0, 0));
    const std::string supplier = text_of(r.o.header.supplier_no, sizeof r.o.header.supplier_no);
    for (const std::string& key_text : r.o.keys) {
        char key[24];
        std::snprintf(key, sizeof key, "%s", key_text.c_str());
        podet_row l{};
        if (ARead(r.t.line, DBI_EQUAL, key, 1, 0, &l, sizeof l) < 0) continue;
        line_row row{};
        std::snprintf(row.line, sizeof row.line, "%06d", std::atoi(std::string(l.order_line_no, 4).c_str()));
        field_set(row.warehouse, text_of(l.warehouse, sizeof l.warehouse));
        field_set(row.product, text_of(l.product, sizeof l.product));
        field_set(row.qty_os, qty_text(std::max(0.0, l.qty_ordered - l.qty_received)));
        field_set(row.os_orig, qty_text(std::max(0.0, l.orig_qty - l.qty_received)));
        field_set(row.orig_qty, qty_text(l.orig_qty));
        field_set(row.unit, text_of(l.unit_code, sizeof l.unit_code));
        field_set(row.own_short, text_of(l.description, sizeof l.description));
        field_set(row.own_long, text_of(l.long_description, sizeof l.long_description));
        char stock_key[24];
        std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", l.warehouse, l.product);
        stock_row stock{};
        if (r.t.stock >= 0 && dbi_read(r.t.stock, DBI_EQUAL, stock_key, 1, 0, &stock, sizeof stock) >= 0) {
            field_set(row.short_desc, text_of(stock.description, sizeof stock.description));
            field_set(row.long_desc, text_of(stock.long_description, sizeof stock.long_description));
        }
        posinf_row supp{};
        char info_key[40];
        std::snprintf(info_key, sizeof info_key, "%-8s%-2s%-20s", supplier.c_str(),
                      text_of(l.warehouse, sizeof l.warehouse).c_str(), text_of(l.product, sizeof l.product).c_str());
        if (info.ok() && dbi_read(info.get(), DBI_EQUAL, info_key, 1, 0, &supp, sizeof supp) >= 0) {
            field_set(row.supp_product, text_of(supp.supplier_code, sizeof supp.supplier_code));
            field_set(row.supp_short, text_of(supp.short_description, sizeof supp.short_description));
            field_set(row.supp_long, text_of(supp.long_description, sizeof supp.long_description));
        }
        dbi_write(table.handle, &row, sizeof row, 0);
    }
}

}  // namespace

// The work table is the clerk's own: its changes are saved at once rather
// than with the receipt, whose transaction would otherwise hold the work
// store of every clerk until this one's receipt ends.
void porecp_line_table_reset() {
    dbi_discrete_beginx();
    if (table.handle >= 0) dbi_drop(table.path, 1, 0);
    if (table.handle >= 0 && copen(table.path, 1, &table.handle) < 0) table.handle = -1;
    dbi_discrete_commitx();
    table.filled = false;
}

void porecp_line_table_fill(porecp_run& r) {
    if (table.filled) return;
    dbi_discrete_beginx();
    table_fill(r);
    dbi_discrete_commitx();
}

int porecp_line_lookup(porecp_run& r) {
    if (!table.filled) porecp_line_table_fill(r);
    if (table.handle < 0) return -1;
    line_row row{};
    int c = 1;
    BrTitle(fmsg("lines_title"));
    BrFormat(c, fmsg("line"), BR_TEXT, 6, 0, row.line);
    brfmtfld(c++, line_column);
    BrFormat(c++, fmsg("Wh"), BR_TEXT, 2, 0, row.warehouse);
    BrFormat(c++, fmsg("Product"), BR_TEXT, 20, 0, row.product);
    BrFormat(c++, fmsg("QtyOutstanding"), BR_TEXT, 20, 0, row.qty_os);
    BrFormat(c++, fmsg("OrigOrderQty"), BR_TEXT, 20, 0, row.orig_qty);
    if (r.s.da0533) BrFormat(c++, fmsg("OutstandingOrigQty"), BR_TEXT, 20, 0, row.os_orig);
    BrFormat(c++, fmsg("Units"), BR_TEXT, 11, 0, row.unit);
    BrFormat(c++, fmsg("ShortDesc"), BR_TEXT, 21, 0, row.short_desc);
    BrFormat(c++, fmsg("LongDesc"), BR_TEXT, 41, 0, row.long_desc);
    BrFormat(c++, fmsg("SuppProduct"), BR_TEXT, 21, 0, row.supp_product);
    BrFormat(c++, fmsg("SuppShortDesc"), BR_TEXT, 21, 0, row.supp_short);
    BrFormat(c++, fmsg("SuppLongDesc"), BR_TEXT, 41, 0, row.supp_long);
    BrFormat(c++, fmsg("OverriddenShortDesc"), BR_TEXT, 21, 0, row.own_short);
    BrFormat(c++, fmsg("OverriddenLongDesc"), BR_TEXT, 41, 0, row.own_long);
    char key[LINE_KEY + 1] = {};
    const int k = browse(c - 1, table.handle, key, LINE_KEY, 1, &row, sizeof row);
    useform("receipt_details");
    if (k != 9) return -1;
    const int number = std::atoi(std::string(row.line, LINE_KEY).c_str());
    if (number < 1 || number > r.o.last_line) return -1;
    for (size_t i = 0; i < r.o.keys.size(); ++i)
        if (std::atoi(r.o.keys[i].substr(10, 4).c_str()) == number) return static_cast<int>(i);
    return -1;
}

void porecp_tech_pages(porecp_run& r, porecp_entry& e) {
    potech_line_list lines{};
    lines.elements = r.rows;
    const size_t first = static_cast<size_t>((r.o.page - 1) * r.rows);
    for (size_t i = first; i < r.o.keys.size() && lines.filled < r.rows && lines.filled < 20; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "%s", r.o.keys[i].c_str());
        podet_row l{};
        if (ARead(r.t.line, DBI_EQUAL, key, 1, 0, &l, sizeof l) < 0) continue;
        const int n = lines.filled++;
        std::memcpy(lines.warehouse[n], l.warehouse, sizeof lines.warehouse[n]);
        std::memcpy(lines.product[n], l.product, sizeof lines.product[n]);
        lines.line_type[n][0] = l.line_type[0];
    }
    potech_line_choose(r.o.header, lines, r.t.stock, "receipt_details");
    // The line's own stock record is held again as before the pages.
    if (e.has_stock && !porecp_stock_read(r, e, !r.s.deferred))
        porecp_error_end(r, "stock_missing", text_of(e.line.warehouse, 4) + text_of(e.line.product, 22));
}

void porecp_dnq_entry(porecp_entry& e) {
    openform("pop_receipt_dnq");
    char text[24] = "";
    if (e.ext.delivery_note_qty != 0) std::snprintf(text, sizeof text, "%.*f", e.tran_dp, e.ext.delivery_note_qty);
    putfield("pop_receipt_dnq", "unit", text_of(e.line.unit_code, sizeof e.line.unit_code));
    fkeys(fmsg("list_19"));
    allowkey({1, 9, 0});
    for (;;) {
        const int k = getfield("pop_receipt_dnq", 0, {{"delivery_note_qty", "", field_ref(text)}});
        if (k == 1) break;
        if (k != 9) continue;
        double value = 0;
        const std::string_view typed = trim(text);
        if (!typed.empty() && (numchk(typed, e.tran_dp, &value) != 0 || !std::isfinite(value) || value < 0)) {
            fpopmsg("invalid_dnq");
            continue;
        }
        e.ext.delivery_note_qty = value;
        e.ext_given = true;
        break;
    }
    allowkey({});
    closform("pop_receipt_dnq");
    useform("receipt_details");
}

bool porecp_units_allowed(const porecp_run& r, const porecp_entry& e) {
    if (!e.has_stock) return false;
    if (r.s.multi_unit < 0)
        return !text_of(e.stock.purchase_units, sizeof e.stock.purchase_units).empty() && e.stock.purchase_factor > 0;
    if (r.s.multi_unit > 0) return e.line.unit_factor != 0 && e.line.unit_factor != 1;
    return false;
}

void porecp_units_convert(porecp_run& r, porecp_entry& e, char* field, size_t size) {
    double qty = std::atof(field);
    if (r.s.multi_unit > 0) {
        const char* text = po_mult_units(e.stock, &qty, e.line.unit_factor, e.line.unit_operand, e.stock_dp, e.tran_dp, 0);
        std::snprintf(field, size, "%s", std::string(trim(text)).c_str());
        return;
    }
    // The buying unit works in stock units, at whole units for serial-
    // numbered goods.
    const int own = e.stock.number_of_dp[0] >= '0' && e.stock.number_of_dp[0] <= '9' ? e.stock.number_of_dp[0] - '0'
                                                                                      : r.s.qty_dp;
    const int dp = e.stock.serial_numbered[0] == 'S' ? 0 : own;
    po_purchase_units(e.stock, &qty, dp);
    useform("receipt_details");
    if (fnkey == 9) std::snprintf(field, size, "%.*f", e.tran_dp, qty);
}

void porecp_set_stock_roll(porecp_stock_roll_fn fn) {
    hook_note("porecp_set_stock_roll", fn != nullptr);
    stock_roll_hook = fn;
}

bool porecp_stock_roll_offered() { return stock_roll_hook != nullptr; }

void porecp_stock_roll(porecp_run& r, porecp_entry& e) {
    if (!stock_roll_hook) {
        fpopmsg("stock_roll_unavailable");
        return;
    }
    char key[24];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", e.line.warehouse, e.line.product);
    // The roll stores its own work rows as it makes them, apart from the
    // receipt's transaction.
    stock_roll_hook(key);
    useform("receipt_details");
    if (e.has_stock && !porecp_stock_read(r, e, !r.s.deferred)) porecp_error_end(r, "stock_missing", key);
}
