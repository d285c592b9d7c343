// The goods received note of a receipt: its header from the first record,
// a detail block per receipt line with the order line's descriptions, and
// the totals in the order's and the base currency; and the note by
// delivery location, a page per location.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>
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
#include "records/services/company_address.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_order_locations.h"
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

// The order line behind a receipt record, and the quantity decimals of
// the record's stock unit (the company's where it has none).
struct grn_line {
    bool found = false;
    podet_row line{};
    int dp = 0;
};

// The order lines that earlier records of the note were found to be.
std::set<std::string> lines_taken;

// The narrow receipt table keeps the order but not its line: the line is
// the order's line of the record's warehouse and product; where the
// product stands on several, the one of the same date required and unit
// that no earlier record of the note took.
bool narrow_line_of(const porecp2_row& record, int line_handle, podet_row& found) {
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", record.po_line_key);
    const std::string warehouse(rtrim(std::string(record.stock_key, 2)));
    const std::string product(rtrim(std::string(record.stock_key + 2, 20)));
    int best = -1;
    podet_row line{};
    ARead(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.order_no, record.po_line_key, 10) == 0) {
        if (text_of(line.warehouse, sizeof line.warehouse) != warehouse ||
            text_of(line.product, sizeof line.product) != product)
            continue;
        const bool same_date = text_of(line.date_required, sizeof line.date_required) ==
                               text_of(record.date_required, sizeof record.date_required);
        const bool same_unit =
            text_of(line.unit_code, sizeof line.unit_code) == text_of(record.unit_code, sizeof record.unit_code);
        const bool free = lines_taken.count(std::string(line.order_no, 14)) == 0;
        const int score = (free ? 4 : 0) + (same_date ? 2 : 0) + (same_unit ? 1 : 0);
        if (score > best) {
            best = score;
            found = line;
        }
    }
    if (best >= 0) lines_taken.insert(std::string(found.order_no, 14));
    return best >= 0;
}

grn_line grn_line_of(const porecp2_row& record, int line_handle, int qty_dp) {
    grn_line l;
    char key[24];
    std::snprintf(key, sizeof key, "%.14s", record.po_line_key);
    const errcode_kept kept;
    if (line_handle >= 0) {
        if (!trim(std::string(record.po_line_key + 10, 4)).empty())
            l.found = ARead(line_handle, DBI_EQUAL, key, 1, 0, &l.line, sizeof l.line) >= 0;
        else
            l.found = narrow_line_of(record, line_handle, l.line);
    }
    l.dp = record.stock_unit_dp[0] >= '0' && record.stock_unit_dp[0] <= '9' ? record.stock_unit_dp[0] - '0' : qty_dp;
    return l;
}

// The fields of a note's detail line that every layout of the note prints.
std::vector<print_pair> grn_detail_fields(const porecp2_row& record, const grn_line& l, double qty, int cost_dp,
                                          int value_dp, const std::string& bin) {
    return {{"order", std::string(rtrim(std::string(record.po_line_key, 10)))},
            {"order_line", l.found ? std::string(trim(std::string(l.line.order_line_no, 4)))
                                   : std::string(trim(std::string(record.po_line_key + 10, 4)))},
            {"wh", std::string(rtrim(std::string(record.stock_key, 2)))},
            {"product", std::string(rtrim(std::string(record.stock_key + 2, 20)))},
            {"bin", bin},
            {"reqdate", text_of(record.date_required, 10)},
            {"unit", text_of(record.unit_code, 7)},
            {"recqty", number(l.dp, qty)},
            {"forcost", number(cost_dp, record.foreign_cost)},
            {"more", text_of(record.more_to_come, 2)},
            {"loccost", number(value_dp, record.local_cost)},
            {"returned", number(l.dp, record.qty_returned)},
            {"prod_desc", l.found ? text_of(l.line.description, 22) : std::string()},
            {"long_desc", l.found ? text_of(l.line.long_description, 42) : std::string()},
            {"orig_order_qty", l.found ? number(l.dp, l.line.orig_qty) : std::string()}};
}

// The note's header: the company the goods came to, then the receipt.
// The shipment heading prints only with a shipment reference after its
// prompt, so that an empty reference leaves no label.
std::vector<print_pair> grn_header_fields(std::vector<print_pair> receipt, const char* heading) {
    std::vector<print_pair> fields = company_address_fields("company");
    const std::string text(heading ? heading : "");
    const bool reference = text.size() > 15 && !trim(text.substr(15)).empty();
    receipt.push_back({"ship_ref_print", reference ? std::string(rtrim(text)) : std::string()});
    fields.insert(fields.end(), receipt.begin(), receipt.end());
    return fields;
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
    lines_taken.clear();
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
        printfld_list("grn_header", grn_header_fields({{"transno", trans}, {"supplier", ""}, {"suppname", ""}}, ""));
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
    printfld_list("grn_header",
                  grn_header_fields({{"transno", trans},
                                     {"supplier", text_of(record.supp_no, 10)},
                                     {"suppname", supplier_name},
                                     {"recdate", text_of(record.date_received, 10)},
                                     {"suppdelno", text_of(record.delivery_number, 21)},
                                     {"comment", text_of(record.comment, 22)},
                                     {"pl_company", text_of(record.pl_company, 9)},
                                     {"supp_cat", text_of(supplier.payment_category, sizeof supplier.payment_category)}},
                                    heading));
    printfld_list("grn_line_headings", {});
    const int stock_handle = stock_installed ? FileOpen(STOCK_FILE, 1) : -1;
    double foreign_total = 0, base_total = 0;
    for (bool more = true; more && std::strncmp(record.grn_key, trans, 6) == 0;
         more = porecp_next(receipt_handle, record, &ext)) {
        if (text_of(record.supp_no, 10) == "dummy") continue;
        const grn_line l = grn_line_of(record, line_handle, qty_dp);
        printfld_list("grn_detail", grn_detail_fields(record, l, record.qty_received, cost_dp, value_dp,
                                                      bin_of(record, stock_installed, stock_handle)));
        foreign_total += pellround(record.foreign_cost * record.qty_received, foreign_dp);
        base_total += pellround(record.local_cost * record.qty_received, local_dp);
    }
    printfld_list("grn_total", {{"totfcost", number(foreign_dp, foreign_total)},
                                {"totlcost", number(local_dp, base_total)}});
    endprint("print_grn");
    spoolcl(spool);
    return 0;
}

namespace {

constexpr int POLOCS_FILE = 450;
constexpr int POLOCROS_FILE = 453;
constexpr int POLOCREC_FILE = 455;

// The ordered quantity of a location row's location: the requisition's
// location row when the row names one, else the order line's; blank when
// there is none.
std::string location_ordered(const polocrec_row& row, int dp) {
    const int h = FileOpen(POLOCROS_FILE, 2);
    if (h < 0) return "";
    const std::string doc(rtrim(field_text(row.doc_no, sizeof row.doc_no)));
    const std::string order(rtrim(field_text(row.order_no, sizeof row.order_no)));
    const bool requisition = !doc.empty() && doc != order;
    char key[24];
    if (requisition)
        std::snprintf(key, sizeof key, "R%-10.10s%-4.4s", doc.c_str(), row.doc_line);
    else
        std::snprintf(key, sizeof key, "P%-10.10s%-4.4s", order.c_str(), row.order_line);
    polocros_row location{};
    if (ARead(h, DBI_EQUAL, key, 1, 0, &location, sizeof location) < 0) return "";
    return number(dp, location.ordered_qty);
}

}  // namespace

int porecp_print_grn_locations(const char* transaction, int receipt_handle, const char* heading, bool cost_decimals,
                               bool stock_installed, int line_handle) {
    const int qty_dp = syskey_int("STQTYDEC", "00");
    const int spool = spoolopn(2, getprog());
    if (spool < 0) return spool;
    useprint("print_req_con_grn");
    lines_taken.clear();
    const int value_dp = syskey_int("STVALDEC", "00");
    const int local_dp = syskey_int("LOCALDEC", "00");
    const int cost_dp = cost_decimals ? local_dp : value_dp;
    char trans[8];
    std::snprintf(trans, sizeof trans, "%-6.6s", transaction);
    const int rows = FileOpen(POLOCREC_FILE, 2);
    const int locations = FileOpen(POLOCS_FILE, 2);
    const int stock_handle = stock_installed ? FileOpen(STOCK_FILE, 1) : -1;
    polocrec_row row{};
    char key[32];
    std::snprintf(key, sizeof key, "%s", trans);
    bool first = true;
    std::string location_shown;
    std::vector<print_pair> header;
    if (rows >= 0) ARead(rows, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (rows >= 0 && ARead(rows, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
           std::strncmp(row.receipt, trans, PORECP_TRANS_LENGTH) == 0) {
        // The receipt line of the row; rows without one are passed over.
        const std::string line_key = std::string(trans) + std::string(row.receipt_line, 6);
        porecp2_row record{};
        porecp2_x ext{};
        if (!porecp_read(receipt_handle, line_key.c_str(), 0, record, &ext)) continue;
        if (first) {
            plsupp_row supplier{};
            const int h = FileOpen(PLSUPP_FILE, 2);
            char supplier_key[16];
            std::snprintf(supplier_key, sizeof supplier_key, "%-8.8s", record.supp_no);
            const bool known = h >= 0 && ARead(h, DBI_EQUAL, supplier_key, 1, 0, &supplier, sizeof supplier) >= 0;
            char name[40];
            std::snprintf(name, sizeof name, "%-33.33s",
                          known ? text_of(supplier.name, sizeof supplier.name).c_str()
                                : fmsg("supplier_not_found").c_str());
            header = grn_header_fields(
                {{"transno", trans},
                 {"supplier", text_of(record.supp_no, 10)},
                 {"suppname", std::string(rtrim(name))},
                 {"recdate", text_of(record.date_received, 10)},
                 {"suppdelno", text_of(record.delivery_number, 21)},
                 {"comment", text_of(record.comment, 22)},
                 {"pl_company", text_of(record.pl_company, 9)},
                 {"supp_cat", known ? text_of(supplier.payment_category, sizeof supplier.payment_category) : ""}},
                heading);
            printfld_list("grn_header", header);
        }
        const std::string location(rtrim(std::string(row.location, 10)));
        if (first || location != location_shown) {
            if (!first) {
                printpg();
                printfld_list("grn_header", header);
            }
            polocs_row place{};
            char place_key[16];
            std::snprintf(place_key, sizeof place_key, "%-10.10s", location.c_str());
            if (locations < 0 || ARead(locations, DBI_EQUAL, place_key, 1, 0, &place, sizeof place) < 0)
                place = polocs_row{};
            // The address is one field of five lines.
            print_clear_fields();
            usefield_text(1, "location", 0, location);
            usefield_text(2, "loc_desc", 0, text_of(place.location_desc, sizeof place.location_desc));
            usefield_text(3, "post_code", 0, text_of(place.postcode, sizeof place.postcode));
            const char* lines[5] = {place.address_1, place.address_2, place.address_3, place.address_4,
                                    place.address_5};
            for (int i = 0; i < 5; ++i) usefield_text(4 + i, "address", i + 1, text_of(lines[i], 41));
            printout("location_header", 8);
            print_clear_fields();
            printfld_list("grn_line_headings", {});
            location_shown = location;
        }
        first = false;
        const grn_line l = grn_line_of(record, line_handle, qty_dp);
        std::vector<print_pair> fields =
            grn_detail_fields(record, l, row.qty, cost_dp, value_dp, bin_of(record, stock_installed, stock_handle));
        fields.insert(fields.end(), {{"ordqty", location_ordered(row, l.dp)},
                                     {"transno", trans},
                                     {"supplier", text_of(record.supp_no, 10)},
                                     {"recdate", text_of(record.date_received, 10)},
                                     {"suppdelno", text_of(record.delivery_number, 21)},
                                     {"comment", text_of(record.comment, 22)},
                                     {"requisition", text_of(row.doc_no, sizeof row.doc_no)}});
        printfld_list("grn_detail", fields);
    }
    endprint("print_req_con_grn");
    spoolcl(spool);
    return 0;
}
