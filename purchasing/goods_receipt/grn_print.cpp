// The goods received note of a receipt: its header from the first record,
// a detail block per receipt line with the order line's descriptions, and
// the totals in the order's and the base currency.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

constexpr int PLSUPP_FILE = 19;
constexpr int STOCK_FILE = 8;

// The receipt's bin list: receipt line key to the bin of its layer.
std::map<std::string, std::string> bins;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string number(int dp, double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%20.*f", dp, value);
    return std::string(trim(text));
}

std::string bin_key(const porecp2_row& record) {
    return std::string(record.grn_key, PORECP_TRANS_LENGTH) + std::string(record.stock_key, 22);
}

// The bin of a record's line with a warehouse: the bin its layer took
// (DA0432), else the product's default bin with stock installed.
std::string bin_of(const porecp2_row& record, bool stock_installed, int stock_handle) {
    if (std::string(rtrim(std::string(record.stock_key, 2))).empty()) return "";
    if (using_project("DA0432", 0)) {
        const auto it = bins.find(bin_key(record));
        return it == bins.end() ? std::string() : it->second;
    }
    if (!stock_installed || stock_handle < 0) return "";
    char key[24];
    std::snprintf(key, sizeof key, "%.22s", record.stock_key);
    stock_row stock{};
    if (ARead(stock_handle, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) < 0) return "";
    return text_of(stock.standard_bin, sizeof stock.standard_bin);
}

}  // namespace

void porecp_bin_note(const porecp2_row& record, const char* bin) {
    bins[bin_key(record)] = std::string(rtrim(bin));
}

void porecp_bins_clear() { bins.clear(); }

int porecp_print_grn(const char* transaction, int receipt_handle, const char* heading, bool cost_decimals,
                     bool stock_installed, bool stvaldec, int line_handle) {
    const int spool = spoolopn(2, getprog());
    if (spool < 0) return spool;
    useprint("print_grn");
    const int qty_dp = syskey_int("STQTYDEC", "00");
    const int value_dp = syskey_int("STVALDEC", "00");
    const int local_dp = syskey_int("LOCALDEC", "00");
    const int foreign_dp = stvaldec ? value_dp : local_dp;
    const int cost_dp = cost_decimals ? foreign_dp : value_dp;
    char trans[8];
    std::snprintf(trans, sizeof trans, "%-6.6s", transaction);

    porecp2_row record{};
    porecp2_x ext{};
    // The reservation of the number stands first while the receipt runs:
    // the note starts at the first line received after it.
    bool found = porecp_read(receipt_handle, trans, 0, record, &ext);
    while (found && std::strncmp(record.grn_key, trans, 6) == 0 && text_of(record.supp_no, 10) == "dummy")
        found = porecp_next(receipt_handle, record, &ext);
    if (found && std::strncmp(record.grn_key, trans, 6) != 0) found = false;
    if (!found) {
        printfld_list("grn_header", {{"transno", trans}, {"supplier", ""}, {"suppname", ""}});
        printfld_list("grn_error", {{"transno", trans}});
        endprint("print_grn");
        spoolcl(spool);
        return 0;
    }
    plsupp_row supplier{};
    {
        const int h = FileOpen(PLSUPP_FILE, 2);
        char key[16];
        std::snprintf(key, sizeof key, "%-8.8s", record.supp_no);
        if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 0, &supplier, sizeof supplier) < 0) supplier = plsupp_row{};
    }
    const std::string supplier_name = text_of(supplier.name, sizeof supplier.name);
    printfld_list("grn_header", {{"transno", trans},
                                 {"supplier", text_of(record.supp_no, 10)},
                                 {"suppname", supplier_name},
                                 {"recdate", text_of(record.date_received, 10)},
                                 {"suppdelno", text_of(record.delivery_number, 21)},
                                 {"comment", text_of(record.comment, 22)},
                                 {"pl_company", text_of(record.pl_company, 9)},
                                 {"supp_cat", text_of(supplier.payment_category, sizeof supplier.payment_category)},
                                 {"ship_ref_print", heading ? heading : ""}});
    printfld_list("grn_line_headings", {});
    const int stock_handle = stock_installed ? FileOpen(STOCK_FILE, 1) : -1;
    double foreign_total = 0, base_total = 0;
    for (bool more = true; more && std::strncmp(record.grn_key, trans, 6) == 0;
         more = porecp_next(receipt_handle, record, &ext)) {
        if (text_of(record.supp_no, 10) == "dummy") continue;
        podet_row line{};
        char key[24];
        std::snprintf(key, sizeof key, "%.14s", record.po_line_key);
        const bool has_line = line_handle >= 0 && ARead(line_handle, DBI_EQUAL, key, 1, 0, &line, sizeof line) >= 0;
        const int dp = record.stock_unit_dp[0] >= '0' && record.stock_unit_dp[0] <= '9' ? record.stock_unit_dp[0] - '0'
                                                                                          : qty_dp;
        printfld_list("grn_detail",
                      {{"order", std::string(rtrim(std::string(record.po_line_key, 10)))},
                       {"order_line", std::string(trim(std::string(record.po_line_key + 10, 4)))},
                       {"wh", std::string(rtrim(std::string(record.stock_key, 2)))},
                       {"product", std::string(rtrim(std::string(record.stock_key + 2, 20)))},
                       {"bin", bin_of(record, stock_installed, stock_handle)},
                       {"reqdate", text_of(record.date_required, 10)},
                       {"unit", text_of(record.unit_code, 7)},
                       {"recqty", number(dp, record.qty_received)},
                       {"forcost", number(cost_dp, record.foreign_cost)},
                       {"more", text_of(record.more_to_come, 2)},
                       {"loccost", number(value_dp, record.local_cost)},
                       {"returned", number(dp, record.qty_returned)},
                       {"prod_desc", has_line ? text_of(line.description, 22) : std::string()},
                       {"long_desc", has_line ? text_of(line.long_description, 42) : std::string()},
                       {"orig_order_qty", has_line ? number(dp, line.orig_qty) : std::string()}});
        foreign_total += pellround(record.foreign_cost * record.qty_received, foreign_dp);
        base_total += pellround(record.local_cost * record.qty_received, local_dp);
    }
    printfld_list("grn_total", {{"totfcost", number(foreign_dp, foreign_total)},
                                {"totlcost", number(local_dp, base_total)}});
    endprint("print_grn");
    spoolcl(spool);
    return 0;
}
