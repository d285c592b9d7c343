/*
 * Prints one purchase contract to the spool as a head, a detail for its lines and a tail, over as
 * many pages as that takes. contract_print_offer asks the user, opens the spool and the nominal
 * coding and hands over to contract_print, which gathers the addresses and the supplier once and
 * then walks the contract's lines in key order. The page structure carries the page number, the
 * running total and the address lines between the steps. Heads and tails draw on one common field
 * list. A detail that does not fit makes next_page end the page and start another, after which the
 * same line is printed again.
 */
#include "purchasing/contracts/contract_print.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_header_view.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/stock/tech_pages/tech_print.h"
#include "common/stock/units/unit_records.h"
#include "extensions/purchasing.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/contracts/contract_line_build.h"
#include "purchasing/contracts/contract_line_entry.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/company_address.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/stock.h"
#include "tables/units.h"

namespace {

// Supplier columns that only the print and the header screen read.
constexpr int SUPPLIER_PAY_TERMS_AT = 234;
// Longer delivery address lines are cut to this many characters.
constexpr size_t ADDRESS_WIDTH = 32;

std::string text(std::string_view v) { return std::string(trim(v)); }

// A negative precision would make printf fall back to six decimals, so it is raised to 0. The
// value 2.5 with 2 decimals gives "2.50".
std::string number_text(double value, int decimals) {
    char out[40];
    std::snprintf(out, sizeof out, "%.*f", decimals < 0 ? 0 : decimals, value);
    return out;
}

// Only trailing blanks go, so an indented address line keeps its indent.
std::string address_text(std::string_view line) {
    std::string t(rtrim(line));
    return t.size() > ADDRESS_WIDTH ? t.substr(0, ADDRESS_WIDTH) : t;
}

// Such a line prints only its number and text, and it counts neither for the total nor for the
// unit of the total.
bool comment_line(const contract_line& line) {
    return line.line_type[0] == 'C' || contract_comment_marker(field_text(line.warehouse));
}

// The decimals are kept as one digit character: '3' gives 3, while a blank or anything else that
// is no digit gives 0.
int qty_decimals(const contract_line& line) {
    const char d = line.unit_qty_decimals[0];
    return d >= '0' && d <= '9' ? d - '0' : 0;
}

// The delivery address as the header shows it: the name and lines the
// header keeps (typed or copied under DA0769), else those of the code's
// address on file; "missing" when the code is found nowhere.
void delivery_lines(const contract_header& header, const contract_header_terms& terms, contract_print_page& page) {
    // contract_print_fields makes the same two tests before it prints these lines, so the two
    // places must change together.
    if (!using_da0238() || trim(field_text(terms.del_addr_code)).empty()) return;
    const char* kept[] = {terms.del_addr_line_0, terms.del_addr_line_1, terms.del_addr_line_2,
                          terms.del_addr_line_3, terms.del_addr_line_4};
    // One filled line is enough to take the kept address whole. Its blank lines then print blank
    // and are not made up from the address on file.
    bool any = false;
    for (const char* l : kept) any = any || !trim(field_text(l, sizeof terms.del_addr_line_0)).empty();
    if (any) {
        for (int i = 0; i < 5; ++i) page.delivery_lines[i] = address_text(field_text(kept[i], sizeof terms.del_addr_line_0));
        return;
    }
    // The look-up fills a copy, as the contract's own terms must not change by printing. The
    // source mark is cleared first, so that a mark found afterwards can only come from this
    // look-up; still blank or null, it means no address was found.
    contract_header_terms found = terms;
    found.del_addr_source[0] = '\0';
    posched_delivery_fill(header, found);
    if (found.del_addr_source[0] == ' ' || found.del_addr_source[0] == '\0') {
        page.delivery_lines[0] = fmsg("missing");
        return;
    }
    const char* lines[] = {found.del_addr_line_0, found.del_addr_line_1, found.del_addr_line_2,
                           found.del_addr_line_3, found.del_addr_line_4};
    for (int i = 0; i < 5; ++i) page.delivery_lines[i] = address_text(field_text(lines[i], sizeof found.del_addr_line_0));
}

// Holds references to the header and terms, so both must outlive the run; the supplier and page
// are its own.
struct print_run {
    const contract_header& header;
    const contract_header_terms& terms;
    plsupp_row supplier{};
    contract_print_page page;
};

// The order matters: the tail still carries the old page number and the total so far, and only
// then does the number go up for the new head. Leaving page 1, the tail shows 1 and the head shows
// 2.
void next_page(print_run& r) {
    contract_print_tail(r.header, r.terms, r.supplier, r.page, false);
    ++r.page.page_number;
    contract_print_header(r.header, r.terms, r.supplier, r.page);
}

// The groups and descriptions of the line's item: the stock record's for a
// warehouse, else the service's (whose groups are D to F only).
void item_fields(const contract_line& line, std::vector<print_pair>& f) {
    const std::string warehouse(field_text(line.warehouse));
    const std::string product = text(field_text(line.product));
    std::string groups[6];
    std::string description;
    std::string long_description;
    if (!trim(warehouse).empty()) {
        stock_row stock{};
        stock_x sx{};
        if (po_stock_record_read(warehouse.c_str(), product.c_str(), &stock, &sx) == 1) {
            // Groups A to C stand in the stock record itself, D to F in its extension.
            const char* g[] = {stock.pgroup_a, stock.pgroup_b, stock.pgroup_c};
            for (int i = 0; i < 3; ++i) groups[i] = text(field_text(g[i], sizeof stock.pgroup_a));
            groups[3] = text(field_text(sx.stanald));
            groups[4] = text(field_text(sx.stanale));
            groups[5] = text(field_text(sx.stanalf));
            description = text(field_text(stock.description));
            long_description = text(field_text(stock.long_description));
        }
    } else {
        poserv_row service{};
        poserv_x vx{};
        if (po_service_record_read(product.c_str(), &service, &vx) == 1) {
            groups[3] = text(field_text(vx.pgroupd));
            groups[4] = text(field_text(vx.pgroupe));
            groups[5] = text(field_text(vx.pgroupf));
            description = text(field_text(service.description));
            long_description = text(field_text(service.long_description));
        }
    }
    static const char* const names[] = {"product_group_a", "product_group_b", "product_group_c",
                                        "product_group_d", "product_group_e", "product_group_f"};
    // All eight fields are added even when no record was found; they are then empty.
    for (int i = 0; i < 6; ++i) f.push_back({names[i], groups[i]});
    f.push_back({"description", description});
    f.push_back({"long_description", long_description});
}

}  // namespace

// Serves both head and tail, so the page's address lines must be filled before the first call. A
// date of 0 prints as an empty text.
std::vector<print_pair> contract_print_fields(const contract_header& h, const contract_header_terms& t,
                                              const plsupp_row& supplier, const contract_print_page& page) {
    std::vector<print_pair> f = {
        {"create_date", h.create_date ? datconv(h.create_date) : ""},
        {"expiry_date", h.expiry_date ? datconv(h.expiry_date) : ""},
        {"page_number", std::to_string(page.page_number)},
        {"supplier_name", text(field_text(supplier.name))},
    };
    const char* address[] = {supplier.address1, supplier.address2, supplier.address3, supplier.address4,
                             supplier.address5};
    for (int i = 0; i < 5; ++i)
        f.push_back({"supplier_address[" + std::to_string(i + 1) + "]",
                     text(field_text(address[i], sizeof supplier.address1))});
    f.push_back({"supplier_postcode", text(field_text(supplier.post_code))});
    f.push_back({"currency_code", text(field_text(supplier.currency))});
    f.push_back({"buyer_id", text(field_text(h.buyer))});
    // Read by its byte offset in the supplier record, four characters long, so a change to the
    // layout of plsupp_row must be followed here.
    f.push_back({"supplier_pay_terms", text(field_text(reinterpret_cast<const char*>(&supplier) + SUPPLIER_PAY_TERMS_AT, 4))});
    // Each description is copied at once: the next look-up of the same
    // type overwrites it.
    const std::string payment(narr_code_desc("060", text(field_text(t.payment_terms)).c_str()));
    f.push_back({"payment_terms_desc", text(payment)});
    const std::string delivery(narr_code_desc("059", text(field_text(t.delivery_terms)).c_str()));
    f.push_back({"delivery_terms_desc", text(delivery)});
    if (using_da0238() && !trim(field_text(t.del_addr_code)).empty())
        for (int i = 0; i < 5; ++i) f.push_back({"delivery_address[" + std::to_string(i + 1) + "]", page.delivery_lines[i]});
    for (int i = 0; i < 6; ++i) f.push_back({"company_address[" + std::to_string(i + 1) + "]", page.company_lines[i]});
    // These three messages are added only when their flag is Y; otherwise the field is absent from
    // the list, not empty.
    if (h.suspended == 'Y') f.push_back({"suspended_msg", fmsg("print_suspended")});
    if (t.complete[0] == 'Y') f.push_back({"complete_msg", fmsg("print_complete")});
    if (t.print_status[0] == 'Y') f.push_back({"reprint_msg", fmsg("reprint")});
    // A rate means something only for a contract in a currency of its own:
    // in the base currency, or without a rate, none is printed.
    const std::string currency = text(field_text(supplier.currency));
    const bool foreign = !currency.empty() && currency != text(syskey_basecurr()) && t.contract_rate != 0;
    for (print_pair& p : posched_header_fields(h, t)) {
        // Only the value is emptied and the name stays in the list. With base currency GBP, a USD
        // supplier and a rate of 1.25 keep the rate; a GBP supplier or a rate of 0 clears it.
        if (p.name == "contract_rate" && !foreign) p.value.clear();
        f.push_back(std::move(p));
    }
    return f;
}

// Page 1 has a head layout of its own. The detail layout is selected again at the end because
// contract_line_print selects none itself.
void contract_print_header(const contract_header& header, const contract_header_terms& terms,
                           const plsupp_row& supplier, const contract_print_page& page) {
    useprint(page.page_number == 1 ? "print_contract_head1" : "print_contract_head2");
    printfld_list("header", contract_print_fields(header, terms, supplier, page));
    useprint("print_contract_det");
    printfld_list("detail_header", {});
}

// The total is the one reached when the tail is printed, so on any page but the last it is a
// subtotal. Like the head, it leaves the detail layout selected for the lines that may follow.
void contract_print_tail(const contract_header& header, const contract_header_terms& terms,
                         const plsupp_row& supplier, const contract_print_page& page, bool last) {
    useprint(last ? "print_contract_tail2" : "print_contract_tail1");
    std::vector<print_pair> f = contract_print_fields(header, terms, supplier, page);
    f.push_back({"total_value", number_text(page.total_value, contract_value_decimals())});
    f.push_back({"total_unit", page.total_unit});
    printfld_list("tail", f);
    useprint("print_contract_det");
}

// Expects the detail layout to be selected and the nominal coding to be set up. The result of
// printfld_list is handed back unchanged, since contract_print reads from it whether the line has
// to be repeated on a new page.
int contract_line_print(const contract_header& header, const contract_line& line, const contract_line_terms& terms) {
    (void)header;
    const std::string number = std::to_string(contract_line_number(line));
    if (comment_line(line))
        return printfld_list("comment_text", {{"line_number", number}, {"comment_text", text(field_text(terms.description))}});
    const po_settings& settings = *po_settings_load();
    const int qd = qty_decimals(line);
    char coding_key[PONL_LINE_KEY + 1];
    // The look-up key is padded with blanks, or cut, to exactly 22 characters.
    std::snprintf(coding_key, sizeof coding_key, "%-22.22s", contract_line_key_of(line).c_str());
    char category[4] = {};
    std::memcpy(category, line.nominal_category, 3);
    // Takes 33 bytes from the start of analysis_a, so this depends on how the record is laid out
    // from that field on.
    char analysis[33];
    std::memcpy(analysis, line.analysis_a, sizeof analysis);
    char project[21] = {};
    char exprev[21] = {};
    // The project codes come from the same look-up as the account. Their buffers start zeroed, so
    // they print empty when nothing is put in them.
    const std::string account = text(ponl_code_find(coding_key, category, analysis, "", nullptr, 'S', project, exprev));
    std::vector<print_pair> f = {{"line_number", number}};
    item_fields(line, f);
    if (settings.st_installed == 'Y') {
        f.push_back({"warehouse", text(field_text(line.warehouse))});
        f.push_back({"product", text(field_text(line.product))});
    }
    f.push_back({"unit_code", text(field_text(line.unit_code))});
    f.push_back({"analysis_a", text(field_text(line.analysis_a))});
    f.push_back({"analysis_b", text(field_text(line.analysis_b))});
    f.push_back({"analysis_c", text(field_text(line.analysis_c))});
    f.push_back({"max_qty", number_text(line.max_qty, qd)});
    f.push_back({"max_qty_action", number_text(line.max_qty_action, qd)});
    f.push_back({"price", text(contract_price_text(line))});
    f.push_back({"discount", number_text(line.discount, settings.value_decimals)});
    f.push_back({"line_start_date", terms.line_start_date ? datconv(terms.line_start_date) : ""});
    f.push_back({"line_end_date", terms.line_end_date ? datconv(terms.line_end_date) : ""});
    // A null flag prints as N; any other character prints as it stands.
    f.push_back({"suspended", std::string(1, terms.suspended[0] ? terms.suspended[0] : 'N')});
    f.push_back({"status_reason", text(field_text(terms.status_reason))});
    f.push_back({"complete", std::string(1, terms.complete[0] ? terms.complete[0] : 'N')});
    f.push_back({"call_off_tol", text(field_text(terms.contract_call_off_to))});
    f.push_back({"delivery_qty_tol", text(field_text(terms.delivery_qty_tol))});
    f.push_back({"invoice_value_tol", text(field_text(terms.invoice_value_tol))});
    f.push_back({"invoice_price_tol", text(field_text(terms.invoice_price_tol))});
    f.push_back({"invoice_quantity_tol", text(field_text(terms.invoice_quantity_tol))});
    f.push_back({"nl_code", account});
    if (ponl_nominal_installed() && ponl_projects_installed()) {
        f.push_back({"pr_proj_code", text(project)});
        f.push_back({"pr_exprev_code", text(exprev)});
    }
    f.push_back({"value", number_text(contract_line_value(line), contract_value_decimals())});
    // A maximum of 10 with a quantity of 4 prints 6. The difference is not held at zero, so a
    // quantity above the maximum prints as a negative number.
    f.push_back({"remaining", number_text(line.max_qty - line.quantity, qd)});
    return printfld_list("detail", f);
}

// The spool must be open and ponl_setup done before this is called. The page returned holds the
// last page number, the final total and its unit.
contract_print_page contract_print(const contract_header& header, const contract_header_terms& terms) {
    print_run r{header, terms, plsupp_row{}, contract_print_page{}};
    // The address lines and the supplier must be in place before the first head, which already
    // prints them.
    delivery_lines(header, terms, r.page);
    const std::array<std::string, 6> company = company_address_lines();
    for (int i = 0; i < 6; ++i) r.page.company_lines[i] = company[i];
    // A supplier that cannot be read does not stop the print: the record is emptied, so its fields
    // come out blank.
    if (supplier_for_company(text(field_text(header.pl_company)).c_str(), text(field_text(header.supplier_code)).c_str(),
                             &r.supplier) != 1)
        r.supplier = plsupp_row{};
    contract_print_header(header, terms, r.supplier, r.page);
    std::set<std::string> printed_products;
    const int h = FileOpen(POSCHEDD_FILE, 4);
    const std::string prefix = contract_number_key(header.schedule);
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", prefix.c_str());
    const std::string pages = text(syskey_get("POCONPAGE", "00"));
    bool first_unit = true;
    bool page_full = false;  // the last print filled the page
    // When the line file does not open, the contract still prints, with its head and last tail but
    // no lines.
    if (h >= 0) {
        // Places the index at the bare contract number. The result is not looked at, as only the
        // position counts for the next read in the loop.
        ARead(h, DBI_EQUAL, k, 1, 0, nullptr, 0);
        for (;;) {
            contract_line line{};
            contract_line_terms lt{};
            contract_line_x_init(lt);
            if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
            FileReadx(POSCHEDD_FILE, 0, h, 'N', 1, k, 0, &line, &lt, 0, sizeof line, sizeof lt);
            // The walk ends at a read error, the end of the file, or the first line whose leading
            // ten bytes belong to another contract.
            if (errcode < 0 || std::memcmp(&line, prefix.data(), 10) != 0) break;
            // Keeps this line's key so that the end of the loop can return to it.
            std::snprintf(k, sizeof k, "%s", contract_line_key_of(line).c_str());
            const bool comment = comment_line(line);
            // The total is labelled with the unit of the first line that is no comment; later
            // lines in other units do not change it. A unit not on file brings a message, but the
            // print goes on with its code.
            if (!comment && first_unit) {
                first_unit = false;
                r.page.total_unit = text(field_text(line.unit_code));
                stunitd_row unit{};
                if (!unit_record_read(r.page.total_unit.c_str(), unit, nullptr, nullptr, nullptr, nullptr))
                    fpopmsg("no_first_unit", r.page.total_unit);
            }
            // Printed in the line's unit, the price per line unit at the
            // value decimals; the total adds the stored values.
            contract_line shown = line;
            if (!comment) contract_line_to_line_unit(shown, po_settings_load()->value_decimals);
            // Both values must be -1 for the page to count as full; any other failure is not tried
            // again. The line's value is added only afterwards, so the old page's tail leaves it
            // out: with lines of 20 and 30 where the second does not fit, page 1 ends with 20 and
            // the last tail shows 50.
            if (contract_line_print(header, shown, lt) == -1 && printerr == -1) {
                next_page(r);
                contract_line_print(header, shown, lt);
            }
            page_full = false;
            // Rounded at each addition, so that small binary remainders cannot build up over many
            // lines.
            if (!comment)
                r.page.total_value =
                    pellround(r.page.total_value + contract_line_value(line), contract_value_decimals(), 0);
            if (line.line_type[0] == 'P' && !pages.empty()) {
                char stock_key[32];
                // Fixed widths give each product one key: warehouse 01 and product P1 become
                // "01P1" followed by 18 blanks.
                std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", line.warehouse, line.product);
                // A product's technical pages go on the contract once,
                // however many lines it stands on.
                if (printed_products.insert(stock_key).second) {
                    int result = TECH_PRINT_DONE;
                    // Each call that reports more text gets a new page and is made again. The
                    // limit of 1000 rounds keeps a text that never reports its end from printing
                    // without end.
                    for (int guard = 0; guard < 1000; ++guard) {
                        result = tech_print(stock_key, pages.c_str(), "technical_desc");
                        if (result != TECH_PRINT_MORE) break;
                        next_page(r);
                    }
                    // Set when the technical text ended just as the page filled; the next line
                    // printed clears it.
                    page_full = result == TECH_PRINT_FULL_END;
                }
            }
            // The look-ups and prints above may have moved the position in the file, so it is put
            // back on this line for the next read to give the one after it.
            ARead(h, DBI_EQUAL, k, 1, 0, nullptr, 0);
        }
    }
    // Moves on from the detail before the last tail, unless technical pages have already filled
    // the page. A contract without lines gets this step too.
    if (!page_full) scrollcr("detail");
    contract_print_tail(header, terms, r.supplier, r.page, true);
    endprint("print_contract_det");
    return r.page;
}

// Returns 1 once the contract has been printed, and 0 when the user leaves with another key than
// F10 or the spool does not open.
int contract_print_offer(const contract_header& header, const contract_header_terms& terms) {
    allowkey({1, 10, 0});
    const int k = poplist({fmsg("F10_print_F1")});
    if (k != 10) return 0;
    // The spool is opened before the nominal coding, so leaving here has nothing to close.
    if (spoolopn(4, getprog()) < 0) {
        fpopmsg("spool_failed");
        return 0;
    }
    // Must come before the print, as the detail lines look up their accounts through it;
    // ponl_close ends it after the spool is closed.
    ponl_setup(text(field_text(header.pl_company)).c_str(), 1.0);
    contract_print(header, terms);
    spoolcl();
    ponl_close();
    return 1;
}
