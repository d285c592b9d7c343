// The supplier return note: a header per page with the company, the
// receipt and the supplier, a line section per returned receipt line with
// its return texts, and a trailer per page; the final trailer carries the
// total of the returned goods, or says it is wrong when a line went
// unpriced. A line that does not fit ends the page ("continued") and is
// printed whole at the top of the next one.
#include "purchasing/return_notes/return_note.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchase_contracts.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

// File numbers handed to FileOpen and FileReadx; the row type passed with a read has to belong to
// the same file number, as the size of the read is taken from that row.
constexpr int PODET_FILE = 47;
constexpr int POHEAD_FILE = 48;
constexpr int STOCK_FILE = 8;
constexpr int POSINF_FILE = 28;
constexpr int POCONPO_FILE = 558;
// One layout per copy, in print order. The page count that poret_print_note returns comes from the
// first entry, and its copy loop runs to a fixed 2, so a change in the number of layouts needs a
// change there too.
const char* const LAYOUTS[2] = {"supplier_return_1", "supplier_return_2"};

// Takes a field of fixed width and drops its trailing blanks, so a blank field becomes an empty
// string. The tests with empty() further down rely on this to tell a filled field from a blank
// one.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Compares the whole setting after trimming on the right: "YES" padded with blanks matches "YES",
// while "yes" does not.
bool key_is(const char* name, const char* value) { return std::string(rtrim(syskey_get(name, "00"))) == value; }

// The number is left-justified in 20 characters and the padding is then trimmed off, so fixed(2,
// 12.5) gives "12.50" without blanks on either side.
std::string fixed(int dp, double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%-20.*f", dp, value);
    return std::string(rtrim(text));
}

// Reads a number of decimals kept as one character: '3' gives 3, while a blank or a letter gives
// the fallback, which the callers take from the STQTYDEC setting.
int digit(char c, int fallback) { return c >= '0' && c <= '9' ? c - '0' : fallback; }

// An order header with its extension columns (order type, contract).
struct order_facts {
    pohead_row head{};
    pohead_x x{};
    // When this is false, head and x are zeroed, so their text fields read as empty.
    bool found = false;
};

// Takes the key of an order line and cuts it to its first 10 characters, which are the order; the
// 4 characters after them are the line within the order. The precision in the format also stops
// the copy at 10 characters when the field has no terminator.
order_facts read_order(const char* order_line_key) {
    order_facts o;
    char key[64];
    std::snprintf(key, sizeof key, "%.10s", order_line_key);
    FXMarkColumns(POHEAD_FILE, -1);
    o.found = FileReadx(POHEAD_FILE, 1, -1, 'D', 1, key, 0, &o.head, &o.x, 0, sizeof o.head, sizeof o.x) && errcode >= 0;
    // A failed read may have left part of a row behind, so the result goes back to zeroes before a
    // caller can see it.
    if (!o.found) o = order_facts{};
    return o;
}

// The order type fields (DA0569) of an order.
void order_type_fields(const order_facts& o, std::vector<print_pair>& fields, bool with_message) {
    // Without project DA0569 nothing is added, so the layout gets no order type fields at all
    // rather than blank ones. The message text goes with the header only; the line section asks
    // for the fields without it.
    if (!using_project("DA0569", 0)) return;
    if (with_message) fields.push_back({"po_type_msg", fmsg("po_type_msg")});
    fields.push_back({"po_type", text_of(o.x.typenum, sizeof o.x.typenum)});
    fields.push_back({"po_type_desc", text_of(o.x.type_description, sizeof o.x.type_description)});
}

// The stock issue memos of one returned line: the memos of the product's
// queue layers written under this receipt with the line's movement
// reference. They are found from the layers of the line's product, so no
// walk passes the memos of other products.
std::vector<stmem_row> line_memos(const porecp2_row& r) {
    std::vector<stmem_row> memos;
    const std::string reference = text_of(r.movement_ref, sizeof r.movement_ref);
    // A line without a movement reference has no memos of its own; going on with an empty
    // reference would match the memos of this receipt whose second reference is blank.
    if (reference.empty()) return memos;
    dbi_handle table(dbi_open("st/stmem.m", 0, 0, 0));
    if (!table.ok()) return memos;
    char key[64];
    // The first 22 characters of a stock key are 2 for the warehouse and 20 for the product. Layer
    // keys begin with the same 22, which makes them the prefix to walk.
    std::snprintf(key, sizeof key, "%.22s", r.stock_key);
    stmem_row m{};
    // This read only sets the position for the DBI_NEXT walk below, so it passes no row buffer and
    // its result is not tested. The walk ends at the first layer key with another warehouse or
    // product, or when a read fails.
    dbi_read(table.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(table.get(), DBI_NEXT, key, 1, 0, &m, sizeof m) >= 0 &&
           std::strncmp(m.layer_key, r.stock_key, 22) == 0)
        if (std::strncmp(m.document_number, r.grn_key, 6) == 0 &&
            text_of(m.second_reference, sizeof m.second_reference) == reference)
            memos.push_back(m);
    return memos;
}

// The receipt lines with a returned quantity, in key order.
struct returned_line {
    porecp2_row record{};
    porecp2_x ext{};
};

// Reads forward from the six-character transaction number and stops at the first line of another
// receipt. Lines with nothing returned, and lines whose supplier number is "dummy", are passed
// over. An empty result also stands for a receipt table that could not be opened.
std::vector<returned_line> returned_lines(const char* receipt_key) {
    std::vector<returned_line> lines;
    const int handle = porecp_open(0);
    if (handle < 0) return lines;
    char key[64];
    std::snprintf(key, sizeof key, "%.6s", receipt_key);
    returned_line l;
    for (bool more = porecp_read(handle, key, 0, l.record, &l.ext); more && std::strncmp(l.record.grn_key, key, 6) == 0;
         more = porecp_next(handle, l.record, &l.ext))
        if (l.record.qty_returned > 0 && text_of(l.record.supp_no, 10) != "dummy") lines.push_back(l);
    return lines;
}

// One copy of the note on one layout, with its page count.
class note_copy {
public:
    // The list must not be empty, because the first line supplies the order for the header here
    // and the receipt details later; poret_print_note returns before this point when there are no
    // lines. The lines and the supplier are held by reference, so both must outlive the object.
    note_copy(const std::vector<returned_line>& lines, const plsupp_row& supplier, bool supplier_found)
        : lines_(lines), supplier_(supplier), supplier_found_(supplier_found),
          first_order_(read_order(lines.front().record.po_line_key)) {}

    // Prints header, lines and final trailer in that order and returns the number of the last
    // page. Page number, total and state start afresh here, so a second call would not carry over
    // the sums of the first.
    int print(const char* layout) {
        useprint(layout);
        page_ = 1;
        total_ = 0;
        state_ = ' ';
        header();
        for (const returned_line& l : lines_) {
            // Built once per line and kept for a reprint. line_fields adds the line's value to the
            // total and may change the state, so calling it again after a page break would count
            // the line twice.
            const std::vector<print_pair> fields = line_fields(l);
            put("line", fields);
            const std::string t1 = text_of(l.record.return_text_1, sizeof l.record.return_text_1);
            const std::string t2 = text_of(l.record.return_text_2, sizeof l.record.return_text_2);
            if (!t1.empty() || !t2.empty()) {
                const std::vector<print_pair> texts = {{"return_text[1]", t1}, {"return_text[2]", t2}};
                // A result of -1 means the section found no room. The texts must not stand on a
                // page without their line, so the line is repeated on the new page from the same
                // fields before the texts are printed.
                if (printfld_list("extra_text", texts) == -1) {
                    page_break();
                    printfld_list("line", fields);
                    printfld_list("extra_text", texts);
                }
            }
            // With STLIFOFIFO blank no batch details are looked up.
            if (!std::string(rtrim(syskey_get("STLIFOFIFO", "00"))).empty()) batch_details(l);
        }
        scrollcr("line");
        trailer(false);
        endprint(layout);
        return page_;
    }

private:
    // References to data owned by poret_print_note, shared by both copies and not changed here.
    const std::vector<returned_line>& lines_;
    const plsupp_row& supplier_;
    bool supplier_found_;
    order_facts first_order_;
    // Three states: -1 before the first lookup, then 0 or 1. Header and trailer of each page ask
    // for the currency, so a note of three pages asks six times but looks the rate up once per
    // copy.
    int currency_found_ = -1;  // -1 not yet looked up
    std::string currency_desc_;
    int page_ = 1;
    double total_ = 0;
    // 'N' outranks '*': once a line has set 'N', a later unpriced line leaves it alone, and it
    // holds until the next call of print.
    char state_ = ' ';  // '*' a line went unpriced, 'N' no total

    // Prints a section; when the page has no room for it the page ends
    // and it is printed whole on the next.
    void put(const char* section, const std::vector<print_pair>& fields) {
        if (printfld_list(section, fields) != -1) return;
        page_break();
        printfld_list(section, fields);
    }

    // The trailer must come before the page number goes up, as it prints the number of the page
    // being ended; the header after it prints the new one.
    void page_break() {
        trailer(true);
        ++page_;
        header();
    }

    // The supplier's currency and its description, when its rate is found.
    std::vector<print_pair> currency_fields() {
        const std::string code = text_of(supplier_.currency, sizeof supplier_.currency);
        if (code.empty()) return {};
        if (currency_found_ < 0) {
            const porecp2_row& r = lines_.front().record;
            currency_found_ =
                currency_rate_for_company(text_of(r.pl_company, sizeof r.pl_company).c_str(), code.c_str(), nullptr,
                                          nullptr) != 0;
            if (currency_found_) currency_desc_ = std::string(rtrim(curr_description(code.c_str())));
        }
        if (!currency_found_) return {};
        return {{"currency_code", code}, {"currency_desc", currency_desc_}};
    }

    // The batch and serial details of a returned line (stock kept in
    // queue layers): a heading, then a section per memo; a section that
    // does not fit starts the next page under the heading again.
    void batch_details(const returned_line& l) {
        const std::vector<stmem_row> memos = line_memos(l.record);
        if (memos.empty()) return;
        const int unit_dp = digit(l.record.stock_unit_dp[0], syskey_int("STQTYDEC", "00"));
        dbi_handle queue(dbi_open("st/stque.m", 0, 0, 0));
        printfld_list("batch_header", {});
        for (const stmem_row& m : memos) {
            std::vector<print_pair> fields = {{"lot_number", text_of(m.lot_number, sizeof m.lot_number)}};
            const std::string serial = text_of(m.serial_number, sizeof m.serial_number);
            // A serial number takes the place of the quantity: a memo shows one or the other.
            if (!serial.empty())
                fields.push_back({"serial_number", serial});
            else
                fields.push_back({"batch_quantity", fixed(unit_dp, m.quantity)});
            stque_row layer{};
            char key[64];
            // 28 characters of the layer key name one queue layer: the 22 of warehouse and product
            // and 6 more that tell the layers of a product apart.
            std::snprintf(key, sizeof key, "%.28s", m.layer_key);
            // When the queue table did not open or the layer is not found, the memo is still
            // printed, with its lot number and its serial number or quantity alone.
            if (queue.ok() && dbi_read(queue.get(), DBI_EQUAL, key, 1, 0, &layer, sizeof layer) >= 0) {
                fields.push_back({"batch_number", text_of(layer.batch_number, sizeof layer.batch_number)});
                fields.push_back({"batch_date", text_of(layer.receipt_date, sizeof layer.receipt_date)});
                fields.push_back({"expiry_date", text_of(layer.expiry_date, sizeof layer.expiry_date)});
                fields.push_back({"sell_date", text_of(layer.sellby_date, sizeof layer.sellby_date)});
                fields.push_back({"best_date", text_of(layer.bestbefore_date, sizeof layer.bestbefore_date)});
                fields.push_back({"passed_inspection", text_of(layer.passed, sizeof layer.passed)});
                fields.push_back({"inspector", text_of(layer.inspector, sizeof layer.inspector)});
                fields.push_back({"inspection_date", text_of(layer.inspection_date, sizeof layer.inspection_date)});
                fields.push_back({"coc_reference", text_of(layer.certificate, sizeof layer.certificate)});
            }
            // The failed section is repeated from the same fields, after the heading, so the
            // details on the new page do not stand without one.
            if (printfld_list("batch_details", fields) == -1) {
                page_break();
                printfld_list("batch_header", {});
                printfld_list("batch_details", fields);
            }
        }
    }

    // These details come from the first returned line and stand for the whole receipt. Header and
    // trailer both append them, so the two layout sections can use the same names.
    std::vector<print_pair> receipt_fields() const {
        const porecp2_row& r = lines_.front().record;
        return {{"grn_number", std::string(r.grn_key, 6)},
                {"received_date", text_of(r.date_received, sizeof r.date_received)},
                {"received_time", text_of(lines_.front().ext.rctime, sizeof lines_.front().ext.rctime)},
                {"entered_date", text_of(r.date_written, sizeof r.date_written)},
                {"delivery_number", text_of(r.delivery_number, sizeof r.delivery_number)},
                {"comment", text_of(r.comment, sizeof r.comment)},
                {"pl_company", text_of(r.pl_company, sizeof r.pl_company)},
                {"user_id", text_of(r.user_id, sizeof r.user_id)}};
    }

    void header() {
        std::vector<print_pair> fields;
        if (key_is("POPRNT", "YES")) {
            // With PLMULTCOMP set to YES the address settings are kept per company, told apart by
            // the first character of the supplier number: for a supplier starting with "A" the
            // first address line is read from ACOMPADDR1, otherwise from COMPADDR1.
            const std::string prefix =
                key_is("PLMULTCOMP", "YES") ? std::string(1, lines_.front().record.supp_no[0]) : std::string();
            for (int i = 1; i <= 6; ++i) {
                const std::string name = prefix + "COMPADDR" + std::to_string(i);
                // Company address lines are cut to 31 characters.
                fields.push_back({"company[" + std::to_string(i) + "]",
                                  std::string(rtrim(syskey_get(name.c_str(), "00"))).substr(0, 31)});
            }
        }
        for (const print_pair& p : receipt_fields()) fields.push_back(p);
        // The order type in the header is that of the first returned line's order; lines from
        // other orders show their own type in their line section.
        order_type_fields(first_order_, fields, true);
        // Without a supplier record the header is still printed, and the supplier, address and
        // currency fields are left out.
        if (supplier_found_) {
            fields.push_back({"supplier_code", text_of(supplier_.supplier, sizeof supplier_.supplier)});
            fields.push_back({"supplier_alpha", text_of(supplier_.alpha, sizeof supplier_.alpha)});
            fields.push_back({"supplier_name", text_of(supplier_.name, sizeof supplier_.name)});
            const char* address[5] = {supplier_.address1, supplier_.address2, supplier_.address3, supplier_.address4,
                                      supplier_.address5};
            for (int i = 0; i < 5; ++i)
                fields.push_back({"address[" + std::to_string(i + 1) + "]", text_of(address[i], sizeof supplier_.address1)});
            // The post code fills the sixth address slot, after the five address lines.
            fields.push_back({"address[6]", text_of(supplier_.post_code, sizeof supplier_.post_code)});
            for (const print_pair& p : currency_fields()) fields.push_back(p);
        }
        fields.push_back({"page_number", std::to_string(page_)});
        printfld_list("header", fields);
    }

    // Called with true for a page that goes on and with false once at the end. Only the final one
    // may carry the total, as the sum is not complete before the last line.
    void trailer(bool continued) {
        std::vector<print_pair> fields = {{"page_number", std::to_string(page_)}};
        if (continued) {
            fields.push_back({"continued", fmsg("continued")});
        } else {
            // State 'N' keeps the total off the note, since some line has had its value withheld
            // or marked as to be advised. With state '*' the sum of the priced lines is still
            // printed: one line of 100.00 and one unpriced line give 100.00 together with the
            // total_wrong text.
            if (state_ != 'N' && key_is("POPRTPRICE", "YES"))
                fields.push_back({"total", fixed(syskey_int("STVALDEC", "00"), total_)});
            if (state_ == '*') fields.push_back({"total_wrong", fmsg("total_wrong")});
        }
        for (const print_pair& p : receipt_fields()) fields.push_back(p);
        if (supplier_found_)
            for (const print_pair& p : currency_fields()) fields.push_back(p);
        printfld_list("trailer", fields);
    }

    // Collects the fields of one line from the receipt, the order, the order line, the stock
    // record and the supplier's product details, where later sources may replace earlier texts. It
    // also adds to total_ and sets state_, so it must run exactly once per line and copy.
    std::vector<print_pair> line_fields(const returned_line& l) {
        const porecp2_row& r = l.record;
        std::vector<print_pair> fields;
        const int value_dp = syskey_int("STVALDEC", "00");
        // Starts from the decimals of the local currency; an order with a currency code of its own
        // switches the line value to the decimals found for the supplier.
        int amount_dp = syskey_int("LOCALDEC", "00");
        char key[64];
        std::snprintf(key, sizeof key, "%.10s", r.po_line_key);
        const order_facts facts = read_order(r.po_line_key);
        const pohead_row& order = facts.head;
        // A line whose order is not found goes on without these fields, and its value keeps the
        // LOCALDEC decimals.
        if (facts.found) {
            fields.push_back({"order_number", text_of(order.order_no, sizeof order.order_no)});
            fields.push_back({"entered_date", text_of(order.order_date, sizeof order.order_date)});
            fields.push_back({"required_date", text_of(order.required_date, sizeof order.required_date)});
            fields.push_back({"supplier_ref", text_of(order.reference, sizeof order.reference)});
            if (!text_of(order.currency_code, sizeof order.currency_code).empty())
                amount_dp = supplier_currency_decimals(text_of(r.pl_company, sizeof r.pl_company).c_str(),
                                                       text_of(r.supp_no, 10).c_str());
            order_type_fields(facts, fields, false);
            // The wide receipt table keeps its order line, whose contract
            // link names the contract line; the narrow one only the order,
            // under whose contract it was placed.
            if (using_project("DA0534", 0)) {
                std::string contract, contract_line;
                if (porecp_wide()) {
                    poconpo_row link{};
                    char link_key[32];
                    // Pads the order to 10 and the line to 4 characters, so the key is 14 long
                    // even when a part is shorter.
                    std::snprintf(link_key, sizeof link_key, "%-10.10s%-4.4s", r.po_line_key, r.po_line_key + 10);
                    const int links = FileOpen(POCONPO_FILE, 1);
                    if (links >= 0 && ARead(links, DBI_EQUAL, link_key, 2, 0, &link, sizeof link) >= 0) {
                        contract = text_of(link.contract, sizeof link.contract);
                        contract_line = text_of(link.contract_line, sizeof link.contract_line);
                    }
                } else {
                    contract = text_of(facts.x.contract_no, sizeof facts.x.contract_no);
                }
                // Both fields are added even when no contract was found, and contract_line stays
                // empty on the narrow table.
                fields.push_back({"contract", contract});
                fields.push_back({"contract_line", contract_line});
            }
        }
        podet_row line{};
        std::snprintf(key, sizeof key, "%.14s", r.po_line_key);
        const int details = FileOpen(PODET_FILE, 1);
        // A failed read clears the row: the descriptions start out empty and the original order
        // quantity prints as zero.
        if (details < 0 || ARead(details, DBI_EQUAL, key, 1, 0, &line, sizeof line) < 0) line = podet_row{};
        // The receipt line's own decimals win; for example '2' gives 2, and a blank falls back to
        // STQTYDEC.
        const int unit_dp = digit(r.stock_unit_dp[0], syskey_int("STQTYDEC", "00"));
        std::string warehouse(rtrim(std::string(r.stock_key, 2)));
        std::string product(rtrim(std::string(r.stock_key + 2, 20)));
        std::string short_desc = text_of(line.description, sizeof line.description);
        std::string long_desc = text_of(line.long_description, sizeof line.long_description);
        stock_row stock{};
        bool stock_found = false;
        // A line without a warehouse is not a stock line: no stock record is read, catalog and
        // product_alpha are not added, and the conversion to purchase units further down does not
        // apply.
        if (!warehouse.empty()) {
            std::snprintf(key, sizeof key, "%.22s", r.stock_key);
            const int h = FileOpen(STOCK_FILE, 1);
            stock_found = h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0;
            fields.push_back({"catalog", stock_found ? text_of(stock.catalogue_no, sizeof stock.catalogue_no) : ""});
            fields.push_back({"product_alpha", stock_found ? text_of(stock.alpha_code, sizeof stock.alpha_code) : ""});
        }
        posinf_row info{};
        // The key is 8 characters of supplier, 2 of warehouse and 20 of product, each padded so
        // that the parts stay in their places.
        std::snprintf(key, sizeof key, "%-8.8s%-2.2s%-20.20s", r.supp_no, r.stock_key, r.stock_key + 2);
        const int infos = FileOpen(POSINF_FILE, 1);
        if (infos >= 0 && ARead(infos, DBI_EQUAL, key, 1, 0, &info, sizeof info) >= 0) {
            const std::string code = text_of(info.supplier_code, sizeof info.supplier_code);
            // The supplier's own product code takes the place of ours, and the warehouse is
            // blanked because it belongs to our code. The two descriptions are replaced one by
            // one, so an empty one keeps the text of the order line.
            if (!code.empty()) {
                product = code;
                warehouse.clear();
            }
            const std::string s = text_of(info.short_description, sizeof info.short_description);
            const std::string lg = text_of(info.long_description, sizeof info.long_description);
            if (!s.empty()) short_desc = s;
            if (!lg.empty()) long_desc = lg;
        }
        fields.push_back({"warehouse", warehouse});
        fields.push_back({"product_code", product});
        fields.push_back({"short_description", short_desc});
        fields.push_back({"long_description", long_desc});
        fields.push_back({"orig_order_qty", fixed(unit_dp, line.orig_qty)});
        // Characters 11 to 14 of the order line key, the line number within the order.
        fields.push_back({"order_line", std::string(trim(std::string(r.po_line_key + 10, 4)))});

        std::string units = text_of(r.unit_code, sizeof r.unit_code);
        int qty_dp = unit_dp;
        double received = r.qty_received, returned = r.qty_returned, price = r.foreign_cost;
        // Quantities are multiplied by the purchase factor and the price divided by it, so the
        // line stays worth the same. With factor 0.5, 24 units at 3.00 become 12 at 6.00, both
        // 72.00. The factor must be above zero because it divides the price.
        if (key_is("POMULTUNIT", "BUY") && stock_found && !text_of(stock.purchase_units, sizeof stock.purchase_units).empty() &&
            stock.purchase_factor > 0) {
            units = text_of(stock.purchase_units, sizeof stock.purchase_units);
            qty_dp = syskey_int("STQTYDEC", "00");
            received = pellround(received * stock.purchase_factor, qty_dp);
            returned = pellround(returned * stock.purchase_factor, qty_dp);
            // Uses the value decimals, not those of the quantity, as this is a price.
            price = pellround(price / stock.purchase_factor, value_dp);
        } else if (key_is("POMULTUNIT", "MULTIPLE") && r.unit_factor != 0 && r.unit_factor != 1) {
            // Back into the unit the goods were received in.
            const std::string op = text_of(r.unit_operand, sizeof r.unit_operand);
            received = unit_qty_unapply(received, qty_dp, r.unit_factor, op.c_str());
            returned = unit_qty_unapply(returned, qty_dp, r.unit_factor, op.c_str());
            price = unit_qty_apply3(price, value_dp, r.unit_factor, op.c_str());
        }
        // Worked out from the stored quantity and cost, not from the converted figures, so
        // rounding of the printed price does not get into it. With a purchase factor of 3, 2 units
        // at 10.00 print as 6 at 3.33, which would make 19.98, while the value stays 20.00.
        const double value = pellround(r.qty_returned * r.foreign_cost, amount_dp);
        std::string received_text, returned_text, price_text, value_text;
        // A unit code starting with '*' leaves the line unpriced even where the site prints
        // prices.
        const bool priced = key_is("POPRTPRICE", "YES") && r.unit_code[0] != '*';
        if (priced) {
            // A unit code starting with '&' shows the value alone; the quantity and price texts
            // stay empty, but the value still counts in the total.
            if (r.unit_code[0] == '&') {
                value_text = fixed(amount_dp, value);
            } else {
                received_text = fixed(qty_dp, received);
                returned_text = fixed(qty_dp, returned);
                price_text = fixed(value_dp, price);
                value_text = fixed(amount_dp, value);
            }
            total_ += value;
        } else {
            received_text = fixed(qty_dp, received);
            returned_text = fixed(qty_dp, returned);
            // Does not overwrite 'N', which would bring back a total that an earlier line has
            // ruled out.
            if (state_ != 'N') state_ = '*';
        }
        // Decides which of the prepared texts reach the layout. This comes after the pricing
        // above, so 'N' and 'T' can replace a '*' set for the same line.
        const char type = r.level_of_detail[0];
        // No quantities, units, price or value are added for this line.
        if (type == 'N') {
            state_ = 'N';
        } else if (type == 'T') {
            fields.push_back({"received", received_text});
            fields.push_back({"returned", returned_text});
            fields.push_back({"units", units});
            // The quantities are shown, but the value is replaced by a message text, so the note
            // can have no total either.
            fields.push_back({"value", fmsg("tba")});
            state_ = 'N';
        } else if (type == 'V') {
            fields.push_back({"value", value_text});
        } else {
            fields.push_back({"received", received_text});
            fields.push_back({"returned", returned_text});
            fields.push_back({"units", units});
            fields.push_back({"price", price_text});
            fields.push_back({"value", value_text});
        }
        // Lines that hide their quantities must not give away the ordered quantity, which was
        // added further up. The field stays in the list with an empty value.
        if (type == 'N' || type == 'V')
            for (print_pair& p : fields)
                if (p.name == "orig_order_qty") p.value.clear();
        const std::string reason = text_of(r.return_code, sizeof r.return_code);
        fields.push_back({"more", text_of(r.more_to_come, sizeof r.more_to_come)});
        fields.push_back({"reason_code", reason});
        // The description is looked up only for a line that has a return code.
        fields.push_back({"reason", reason.empty() ? "" : std::string(rtrim(narr_code_desc("010", reason.c_str())))});
        return fields;
    }
};

}  // namespace

int poret_print_note(const char* receipt_key) {
    const app_context_scope app("po", "supplier_returns", 0);
    const std::vector<returned_line> lines = returned_lines(receipt_key);
    if (lines.empty()) return 0;
    plsupp_row supplier{};
    char code[16];
    // Pads the supplier number to the 8 characters used as the key of the supplier lookup.
    std::snprintf(code, sizeof code, "%-8.8s", lines.front().record.supp_no);
    // A supplier that is not found does not stop the note; its fields are left out of the headers
    // and trailers.
    const bool found =
        supplier_for_company(text_of(lines.front().record.pl_company, sizeof lines.front().record.pl_company).c_str(),
                             code, &supplier) != 0;
    const int spool = spoolopn(8, getprog());
    // A spool file that cannot be opened also gives 0, so a caller cannot tell this from a receipt
    // without returned lines.
    if (spool < 0) return 0;
    int pages = 0;
    for (int copy = 0; copy < 2; ++copy) {
        // Runs between the two copies and not before the first, as both go into the same spool
        // file.
        if (copy) printpg();
        // A new object per copy, so total, state and currency lookup start clean and the second
        // layout may break its pages in other places.
        note_copy note(lines, supplier, found);
        const int printed = note.print(LAYOUTS[copy]);
        // The count of the first copy is the one reported, even if the second layout needs a
        // different number of pages.
        if (copy == 0) pages = printed;
    }
    spoolcl(spool);
    return pages;
}
