// The debit note of a batch on the print layout po_debit_note: the header
// with the supplier's and the company's addresses and the batch's status,
// a "receipt_details" section per purchase order with the address the
// goods go back to, and a detail section per line.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "purchasing/debit_notes/debit_notes.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/company_address.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

// Each of these numbers goes to FileOpen, and the row type later given to ARead has to match it:
// pohead_row with 48, poserv_row with 22, stock_row with 8.
constexpr int POHEAD_FILE = 48;
constexpr int POSERV_FILE = 22;
constexpr int STOCK_FILE = 8;

// Trailing blanks are dropped, so a blank field gives an empty string; print_receipt_details
// relies on this to see whether an order has a delivery address.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Rounds with pellround before formatting, so that rule and not printf's decides the last digit.
// The padding to 20 places is trimmed off again: 12.5 with dp 2 gives "12.50".
std::string number(int dp, double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%20.*f", dp, pellround(value, dp));
    return std::string(trim(text));
}

// first is the batch's first line, or null when it has none; the header is then printed without
// supplier details and due date, and with an empty receipt. When the header record cannot be read,
// no header section is printed at all.
void print_header(const char* batch, const podbdet_row* first) {
    const int headers = FileOpen(PODBHD_FILE, 3);
    char key[64];
    std::snprintf(key, sizeof key, "%-4.4s", batch);
    podbhd_row header{};
    if (headers < 0 || ARead(headers, DBI_EQUAL, key, 1, 0, &header, sizeof header) < 0) return;
    std::vector<print_pair> fields;
    if (first) {
        plsupp_row supplier{};
        char code[12];
        std::snprintf(code, sizeof code, "%-8.8s", first->supplier);
        if (supplier_for_company(podeb_config().company.c_str(), code, &supplier)) {
            fields.push_back({"batch", text_of(header.batch, sizeof header.batch)});
            fields.push_back({"supplier", text_of(first->supplier, 8)});
            fields.push_back({"supplier_name", text_of(supplier.name, sizeof supplier.name)});
            const char* lines[5] = {supplier.address1, supplier.address2, supplier.address3, supplier.address4,
                                    supplier.address5};
            // The width of address1 serves for all five lines, so the five fields must stay
            // equally wide.
            for (int i = 0; i < 5; ++i)
                fields.push_back({"supp_addr" + std::to_string(i + 1), text_of(lines[i], sizeof supplier.address1)});
            fields.push_back({"due_date", text_of(first->due_date, sizeof first->due_date)});
        }
    }
    // Status 'A' alone gives the unposted text; any other value, a blank included, counts as
    // posted.
    fields.push_back({"post_status_msg", fmsg(header.posted_status[0] == 'A' ? "unposted" : "posted")});
    const std::array<std::string, 6> company = company_address_lines();
    // The layout's fields count from 1 and the array from 0, so comp_addr1 takes company[0].
    for (int i = 1; i <= 6; ++i) fields.push_back({"comp_addr" + std::to_string(i), company[i - 1]});
    // A line's receipt field holds the transaction number followed by the line sequence; the first
    // 6 characters are the number, so "R00012000003" prints as "R00012".
    fields.push_back({"receipt", first ? text_of(first->receipt, 6) : std::string()});
    fields.push_back({"created_date", text_of(header.created_date, sizeof header.created_date)});
    fields.push_back({"created_time", text_of(header.created_time, sizeof header.created_time)});
    fields.push_back({"posted_date", text_of(header.posted_date, sizeof header.posted_date)});
    fields.push_back({"posted_time", text_of(header.posted_time, sizeof header.posted_time)});
    fields.push_back({"plbatch", text_of(header.plbatch, sizeof header.plbatch)});
    fields.push_back({"posted_status", text_of(header.posted_status, sizeof header.posted_status)});
    fields.push_back({"user_code", text_of(header.user_code, sizeof header.user_code)});
    printfld_list("header", fields);
}

// The return address of an order: its delivery address when it has one,
// else its supplier address.
void print_receipt_details(const podbdet_row& line) {
    // The first 10 characters of po_line are the order number, which also serves as the key of the
    // order header below. If that header cannot be read, the section is still printed, with the
    // receipt and order number but no address.
    std::vector<print_pair> fields = {{"receipt", text_of(line.receipt, 6)}, {"po_number", text_of(line.po_line, 10)}};
    pohead_row order{};
    char key[64];
    std::snprintf(key, sizeof key, "%.10s", line.po_line);
    const int h = FileOpen(POHEAD_FILE, 1);
    if (h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &order, sizeof order) >= 0) {
        const char* delivery[6] = {order.del_address_1, order.del_address_2, order.del_address_3,
                                   order.del_address_4, order.del_address_5, order.del_address_6};
        bool any = false;
        // One filled line is enough to choose the delivery address. All six lines are then sent,
        // blank ones too, so each keeps its place on the layout.
        for (const char* d : delivery) any = any || !text_of(d, sizeof order.del_address_1).empty();
        if (any) {
            for (int i = 0; i < 6; ++i)
                fields.push_back({"supp_ret_addr" + std::to_string(i + 1), text_of(delivery[i], sizeof order.del_address_1)});
        } else {
            const char* address[5] = {order.address_1, order.address_2, order.address_3, order.address_4,
                                      order.address_5};
            // The supplier address has five lines, so supp_ret_addr6 is not sent in this case.
            for (int i = 0; i < 5; ++i)
                fields.push_back({"supp_ret_addr" + std::to_string(i + 1), text_of(address[i], sizeof order.address_1)});
        }
    }
    printfld_list("receipt_details", fields);
}

// Prints one line in one of three ways: a comment line with its text alone, a product line
// described from the stock record, and any other type described from the purchase service record.
// receipt_handle may be negative; the receipt's fields then stay empty.
void print_detail(const podbdet_row& line, int receipt_handle) {
    const podeb_settings& s = podeb_config();
    std::vector<print_pair> fields;
    if (line.line_type[0] == 'C') {
        fields.push_back({"product_desc", text_of(line.comment, sizeof line.comment)});
        printfld_list("detail", fields);
        return;
    }
    std::string description;
    char key[64];
    if (line.line_type[0] == 'P') {
        stock_row stock{};
        // The stock key is the warehouse in 2 characters and the product padded to 20, so product
        // "AB" in warehouse "01" is looked up as "01AB" and 18 blanks. A missing record leaves the
        // description empty and the line is still printed.
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
        const int h = FileOpen(STOCK_FILE, 1);
        if (h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0)
            description = text_of(stock.description, sizeof stock.description);
    } else {
        poserv_row service{};
        std::snprintf(key, sizeof key, "%-20.20s", line.product);
        const int h = FileOpen(POSERV_FILE, 1);
        if (h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &service, sizeof service) >= 0)
            description = text_of(service.description, sizeof service.description);
    }
    porecp2_row rec{};
    porecp2_x ext{};
    // Origin 'A' marks an added line, such as the VAT lines of podeb_batch_vat, which has no
    // receipt line of its own to read.
    const bool generated = line.line_origin[0] != 'A';
    char receipt_key[16];
    // All 12 characters are needed here: a key of 6 would make porecp_read return the first record
    // of the transaction instead of this line's.
    std::snprintf(receipt_key, sizeof receipt_key, "%.12s", line.receipt);
    // Both rows are cleared after a failed read, so nothing it left behind is printed, and the
    // zero local_cost also keeps the exchange rate off the line.
    if (!generated || receipt_handle < 0 || !porecp_read(receipt_handle, receipt_key, 0, rec, &ext)) {
        rec = porecp2_row{};
        ext = porecp2_x{};
    }
    // Some values go out under two names: foreign_cost is also the unit_price, and the unit is
    // both unit_code and purchase_unit.
    fields = {{"warehouse", text_of(line.warehouse, sizeof line.warehouse)},
              {"product", text_of(line.product, sizeof line.product)},
              {"product_desc", description},
              {"qty_returned", number(s.qty_dp, line.return_qty)},
              {"unit_price", number(s.local_dp, line.foreign_cost)},
              {"unit_code", text_of(line.unit, sizeof line.unit)},
              {"purchase_unit", text_of(line.unit, sizeof line.unit)},
              {"comment_line", text_of(rec.comment, sizeof rec.comment)},
              {"currency", text_of(line.currency, sizeof line.currency)},
              {"receipt", text_of(line.receipt, 6)},
              {"qty_received", number(s.qty_dp, line.received_qty)},
              {"qty_invoiced", number(s.qty_dp, line.invoiced_qty)},
              {"debit_qty", number(s.qty_dp, line.debit_qty)},
              {"orig_debit_qty", number(s.qty_dp, line.orig_debit_qty)},
              {"local_value", number(s.local_dp, line.local_value)},
              {"foreign_value", number(s.local_dp, line.foreign_value)},
              {"local_cost", number(s.local_dp, line.local_cost)},
              {"foreign_cost", number(s.local_dp, line.foreign_cost)}};
    if (generated) {
        fields.push_back({"supp_ret_no", text_of(ext.supp_ret_no, sizeof ext.supp_ret_no)});
        fields.push_back({"return_code", text_of(rec.return_code, sizeof rec.return_code)});
        fields.push_back({"reason_text1", text_of(rec.return_text_1, sizeof rec.return_text_1)});
        fields.push_back({"reason_text2", text_of(rec.return_text_2, sizeof rec.return_text_2)});
    }
    // The test guards the division below and also skips lines without a receipt record. A recorded
    // rate comes first; otherwise the rate is worked out from the receipt's costs, so foreign 150
    // over local 100 gives 1.50 at two decimals.
    if (rec.local_cost != 0) {
        podbdet_x x{};
        if (s.da0659) podeb_line_read_x(line, x);
        const podeb_rates rates(line, x);
        fields.push_back({"exchange_rate", rates.recorded ? rates.text(s.local_dp)
                                                          : number(s.local_dp, rec.foreign_cost / rec.local_cost)});
    }
    printfld_list("detail", fields);
}

}  // namespace

// Collects the batch's lines first, because the header needs the first of them, then prints the
// header, the order sections and the details. Without a spool nothing is printed; if the line
// table cannot be opened, the header still is.
void podeb_print_batch(const char* batch) {
    const int spool = spoolopn(4, "po_header_details");
    if (spool < 0) return;
    useprint("po_debit_note");
    const int receipts = porecp_open(0);
    const int details = FileOpen(PODBDET_FILE, 2);
    std::vector<podbdet_row> lines;
    char key[64];
    std::snprintf(key, sizeof key, "%-4.4s", batch);
    podbdet_row line{};
    if (details >= 0) {
        // This read just positions on the batch, and its status is not looked at: the loop ends at
        // the first row of another batch. The comparison uses batch as passed, so a short number
        // must come padded to 4 characters.
        ARead(details, DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (ARead(details, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 && std::strncmp(line.batch, batch, 4) == 0)
            lines.push_back(line);
    }
    print_header(batch, lines.empty() ? nullptr : &lines.front());
    std::string last_order;
    for (const podbdet_row& l : lines) {
        const std::string order(l.po_line, 10);
        // A section opens whenever the order differs from the last one printed. Added lines
        // neither open a section nor change last_order, so lines of orders X, X, an added line, X
        // and Y give two sections.
        if (l.line_origin[0] != 'A' && order != last_order) {
            print_receipt_details(l);
            last_order = order;
        }
        print_detail(l, receipts);
    }
    endprint("po_debit_note");
    spoolcl(spool);
}
