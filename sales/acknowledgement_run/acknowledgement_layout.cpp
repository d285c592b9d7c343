// The layout of one acknowledgement: page headers, the size by colour
// summary rows with their grids, the other lines with their texts and
// technical pages, comments, the order value discount and the total line,
// and the export rows of an order exported to the static tables. Every
// block that finds the page full ends the page with the page total line
// ("total_line" with the page count only), prints the continuation header
// and is printed again in full.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/payment_terms/payterms.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/shipping/ship_totals.h"
#include "common/screens/foreign_descriptions/foreign_descriptions.h"
#include "common/stock/ean_codes/ean_codes.h"
#include "common/stock/free_quantity/free_quantity.h"
#include "common/stock/tech_pages/tech_print.h"
#include "common/stock/units/units.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/tax/tax.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/address_postcode.h"
#include "records/services/narrative_codes.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/acknowledgement_run/acknowledgement_run.h"
#include "sales/invoice_print/invoice_print.h"
#include "sales/order_line_walk/order_line_walk.h"
#include "sales/order_print_fields/order_print_fields.h"
#include "sales/quotation_run/quotation_run.h"
#include "sales/size_grids/size_grids.h"
#include "tables/common_browses.h"
#include "tables/back_to_back.h"
#include "tables/cost_helpers.h"
#include "tables/extended_texts.h"
#include "tables/payment_terms.h"
#include "tables/stock.h"

namespace {

using fields = std::vector<print_pair>;

// The page header is printed from the first form and the other blocks from the second. A page turn
// leaves the header form selected, so code that prints a block after it has to select LINES_FORM
// again.
constexpr const char* HEAD_FORM = "print_form";
constexpr const char* LINES_FORM = "print_form_2";

// The services of later work the quotation run declares; the same set
// serves the acknowledgement.
const opquote_services* later() { return opquote_services_registered(); }

// Reads at most N bytes, so a field filled to its end without a terminating zero is read
// correctly, and drops the trailing blanks. It needs the array itself: a pointer to a field would
// not match the template.
template <size_t N>
std::string text(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

// value in one of the program's own one-number formats (never data).
std::string format_double(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// The formats pad to a width of 20; the trim takes the padding off, so 12.5 under "%20.2f" becomes
// "12.50".
std::string trimmed_number(const char* format, double value) { return std::string(trim(format_double(format, value))); }

// Writes a printf format into out, which must hold 16 bytes: 3 decimals give "%20.3f". A count
// outside 0 to 9 is taken as 0.
void number_format(char* out, int decimals) {
    if (decimals < 0 || decimals > 9) decimals = 0;
    std::snprintf(out, 16, "%%20.%df", decimals);
}

// True only when a project that uses charge lines is on and the service is registered. Callers
// rely on this to call later()->charge_lines without testing the pointers again.
bool charges_on() {
    return (using_project("DA0514", 0) != 0 || using_da0263() != 0) && later() && later()->charge_lines;
}

void spool_stamp(std::string* date, std::string* time_text) {
    // Refreshes the globals sysdate and systime, which are then copied, so each stamp shows the
    // moment its block is printed and not the start of the run.
    gettime();
    *date = sysdate;
    *time_text = systime;
}

// Prints block of the form with the fields: through the charge lines when
// they are in use and registered, else plainly. Results as printout.
int print_block(opack_run& run, const char* form, const char* block, const fields& f, const char* key,
                const char* mode) {
    useprint(form);
    print_clear_fields();
    int n = 0;
    // Fields are numbered from 1 in list order, and the last number is also the count handed to
    // the print call.
    for (const print_pair& p : f) usefield_text(++n, p.name, 0, p.value);
    // A null mode means a plain printout even while charge lines are on; comment lines and
    // document texts are printed that way. An empty mode still goes through the charge lines, so
    // the two must not be mixed up. A result of -1 tells the callers that the page is full.
    if (mode && charges_on())
        return later()->charge_lines(form, block, run.charge_classes, key, run.charge_state, n, mode);
    return printout(block, n);
}

void page_header(opack_run& run);

// The page total line: the page count and the stamp only.
void page_total(opack_run& run) {
    std::string date, time_text;
    spool_stamp(&date, &time_text);
    // Printed directly and not through print_lines_block, which would answer a full page by
    // turning the page again from within the turn.
    useprint(LINES_FORM);
    printfld_list("total_line", {{"page_count", std::to_string(run.page)}, {"spool_date", date},
                                 {"spool_time", time_text}});
}

// The order matters: the page total prints run.page as it stands, and page_header then raises it.
// Swapped, the finished page would carry the number of the next one.
void turn_page(opack_run& run) {
    page_total(run);
    page_header(run);
}

// A block of the lines form; a full page is turned and the block printed
// again with the same values.
void print_lines_block(opack_run& run, const char* block, const fields& f, const char* key = "",
                       const char* mode = nullptr) {
    // The block is tried twice at most. The result of the second try is not looked at, so a block
    // that does not fit even on a fresh page cannot turn pages for ever.
    if (print_block(run, LINES_FORM, block, f, key, mode) != -1) return;
    turn_page(run);
    print_block(run, LINES_FORM, block, f, key, mode);
}

// A component carries a link character of its bundle; both a zero byte and a blank mean that the
// line belongs to none.
bool bundle_component(const opdet_row& l) { return l.bundle_link[0] != '\0' && l.bundle_link[0] != ' '; }

// ---------------------------------------------------------------- customers

bool read_customer(const opack_run& run, const std::string& number, slcust_row* row) {
    // An empty number is refused before the read, as it would otherwise become a key of eight
    // blanks. A number such as "C12" is looked up with five blanks behind it. False also covers a
    // customer file that is not open and a row that is not found.
    if (number.empty() || run.customers < 0) return false;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", number.c_str());
    return ARead(run.customers, DBI_EQUAL, key, 1, 0, row, sizeof *row) >= 0;
}

// Copies name, address and postcode from the customer row, but takes the reference from the
// caller, which passes the account it looked up.
void statement_from(opack_statement& s, const std::string& reference, const slcust_row& c) {
    field_set(s.reference, reference);
    field_set(s.name, field_text(c.name));
    field_set(s.address[0], field_text(c.address1));
    field_set(s.address[1], field_text(c.address2));
    field_set(s.address[2], field_text(c.address3));
    field_set(s.address[3], field_text(c.address4));
    field_set(s.postcode, field_text(c.postcode));
}

void order_address_as_customer(opack_run& run);

// The customer of the acknowledgement: the invoice customer, else the
// name and address of the order; the statement block (DA0743); with
// DA0282 the invoice reference and address by the invoice-address type.
void document_customer(opack_run& run) {
    // Settles three things before the first header is printed: the statement block, run.customer
    // and run.invoice_reference. page_header only reads them, so continuation pages show the same
    // customer as the first page.
    const ophead_row& h = run.header;
    run.statement = opack_statement{};
    const std::string statement = text(h.statement_account).substr(0, 8);
    if (run.distribution) {
        slcust_row c{};
        if (read_customer(run, statement, &c)) statement_from(run.statement, statement, c);
    }
    // The order's own customer stands in when there is no invoice account. Account fields are cut
    // to eight characters to fit the customer key.
    std::string invoice = text(h.invoice_account).substr(0, 8);
    if (invoice.empty()) invoice = text(h.customer).substr(0, 8);
    run.customer = slcust_row{};
    run.customer_found = read_customer(run, invoice, &run.customer);
    // When the statement account is empty or has no customer row, the statement block takes the
    // invoice customer, under the invoice account as its reference.
    if (run.distribution && run.statement.reference[0] == '\0' && run.customer_found)
        statement_from(run.statement, invoice, run.customer);
    run.invoice_reference = invoice;
    if (run.customer_found) {
        // With DA0820 the postcode is printed as a field of its own, so the row is left as it was
        // read.
        if (!using_da0820()) addr_postcode_fmt(reinterpret_cast<char*>(&run.customer), "OP");
    } else {
        order_address_as_customer(run);
    }
    if (!using_da0282()) return;
    // The invoice reference and address by the invoice-address type, the
    // first character of the carrier code.
    const char type = h.carrier[0];
    const std::string account = type == 'D'   ? text(h.customer).substr(0, 8)
                                : type == 'S' ? text(h.statement_account).substr(0, 8)
                                              : std::string();
    if (type == 'I') return;
    if (type != 'D' && type != 'S') {
        run.invoice_reference = text(h.customer);
        order_address_as_customer(run);
        return;
    }
    slcust_row c{};
    // Customer and reference are replaced together, and only after a successful read. When the row
    // is missing both keep the values of the invoice customer, so name and reference never come
    // from different accounts.
    if (!read_customer(run, account, &c)) return;
    if (!using_da0820()) addr_postcode_fmt(reinterpret_cast<char*>(&c), "OP");
    run.customer = c;
    run.invoice_reference = account;
}

// The order's address lines in place of the customer's.
void order_address_as_customer(opack_run& run) {
    const ophead_row& h = run.header;
    run.customer = slcust_row{};
    field_set(run.customer.name, field_text(h.address1));
    field_set(run.customer.address1, field_text(h.address2));
    field_set(run.customer.address2, field_text(h.address3));
    field_set(run.customer.address3, field_text(h.address4));
    field_set(run.customer.address4, field_text(h.address5));
    if (using_da0820()) field_set(run.customer.postcode, field_text(run.header_x.postcode));
}

// The currency code printed: with DA0659 the print list's, else the
// customer's own.
std::string currency_code(opack_run& run) {
    if (using_da0659()) return std::string(trim(op_doc_list(nullptr, OP_DOC_CUSTOMER, -3)));
    return run.currency_code;
}
std::string alt_currency_code() {
    return using_da0659() ? std::string(trim(op_doc_list(nullptr, OP_DOC_ALT_CODE, -3))) : std::string();
}
// The alternative-currency text of an amount text (DA0659), else blank.
std::string alt_amount(const std::string& amount, char operation = OP_DOC_DETAIL) {
    // An empty amount stays empty instead of being converted, so that a price left blank on the
    // line has a blank alternative too.
    if (!using_da0659() || amount.empty()) return std::string();
    return std::string(trim(op_doc_list(amount.c_str(), operation, -3)));
}

// ---------------------------------------------------------------- page header

void page_header(opack_run& run) {
    const ophead_row& h = run.header;
    // opack_print_order sets the count to 0, so the first header makes it 1. The raise comes
    // before the printing because the page total at the foot uses the same number.
    ++run.page;
    useprint(HEAD_FORM);
    print_clear_fields();
    int n = 0;
    // With the company print off the six lines are bound as 30 blanks rather than left out.
    for (int i = 0; i < 6; ++i)
        usefield_text(++n, "company_name", i + 1,
                      run.print_company ? std::string(rtrim(run.company[i])) : std::string(30, ' '));
    order_print_context context;
    context.read_customer = 1;
    op_get_print_addresses(&h, &context);
    // The ship fields take the counter n by address, so the fields bound below carry on from the
    // number it then holds.
    op_put_ship_fields(&h, &context, &n, nullptr, 0);
    auto bind = [&](const char* name, const std::string& value) { usefield_text(++n, name, 0, value); };
    if (using_da0431()) {
        bind("hr_tran_code_1", text(h.tran_code1));
        bind("hr_tran_code_2", text(h.tran_code2));
        bind("hr_tran_code_3", text(h.tran_code3));
    }
    if (using_da0417()) {
        const std::string method = text(run.header_x.payment_category);
        cmpaycat_row category{};
        const int handle = cm_paycat_file(CM_OPEN, 0);
        const bool found = handle >= 0 && cm_paycat_read(method.c_str(), 0, &category) != 0;
        cm_paycat_file(CM_CLOSE, 0);
        bind("pay_meth", method);
        bind("pay_meth_desc",
             found ? std::string(rtrim(field_text(reinterpret_cast<const char*>(&category) + 6, 32))) : std::string());
        const char* raw = reinterpret_cast<const char*>(&h);
        char terms_key[16];
        // The key is 14 characters: four of payment method, eight from byte 594 of the order row
        // and two from byte 603. Each part is padded to its width, since a short method would
        // otherwise shift the parts behind it.
        std::snprintf(terms_key, sizeof terms_key, "%-4.4s%-8.8s%-2.2s", method.c_str(),
                      std::string(rtrim(field_text(raw + 594, 8))).c_str(),
                      std::string(rtrim(field_text(raw + 603, 2))).c_str());
        cmpayt_row terms{};
        const errcode_kept kept;
        const bool has_terms = payterms_read(terms_key, 0, &terms) != 0;
        bind("pay_term_key", std::string(rtrim(terms_key)));
        bind("pay_term_desc", has_terms ? text(terms.description) : std::string());
    }
    const slcust_row& c = run.customer;
    bind("invoice_ref", using_da0282() ? run.invoice_reference : text(h.invoice_account));
    bind("customer_number", text(h.customer));
    bind("customer_name", text(c.name));
    bind("address_1", text(h.address1));
    if (using_da0399()) {
        // The four settlement terms: the first in the header, the others
        // beside it at the end of the row.
        const char* raw = reinterpret_cast<const char*>(&h);
        // Byte offsets in the order row: the first term stands apart from the other three, which
        // follow each other in steps of 4 for the days and 8 for the percentages. Offsets such as
        // 933 are not aligned for their type, so the values are copied out with memcpy and not
        // read through a cast pointer.
        const int days_at[4] = {422, 933, 937, 941};
        const int percent_at[4] = {390, 945, 953, 961};
        for (int i = 0; i < 4; ++i) {
            int32_t days = 0;
            double percent = 0;
            std::memcpy(&days, raw + days_at[i], sizeof days);
            std::memcpy(&percent, raw + percent_at[i], sizeof percent);
            char d[24], p[32];
            std::snprintf(d, sizeof d, "%10d", static_cast<int>(days));
            std::snprintf(p, sizeof p, "%20.5f", percent);
            usefield_text(++n, "smtdys", i + 1, d);
            usefield_text(++n, "smtpc", i + 1, p);
        }
        const std::string carrier = text(h.carrier), method = text(h.delivery_method);
        bind("carrier_code", carrier);
        bind("carrier_desc", std::string(rtrim(narr_code_desc("003", carrier.c_str()))));
        bind("delmeth_code", method);
        bind("delmeth_desc", std::string(rtrim(narr_code_desc("002", method.c_str()))));
    }
    std::string date, time_text;
    spool_stamp(&date, &time_text);
    // The first page carries the full set of addresses and references; later pages take the
    // shorter set with the "continued" texts. The flag is cleared here, so each further header of
    // the order is a continuation.
    if (run.first_page) {
        run.first_page = false;
        bind("order_number", text(h.order_number));
        bind("customer_order", text(h.customer_order));
        const char* ord[4] = {h.address2, h.address3, h.address4, h.address5};
        const char* cust[4] = {c.address1, c.address2, c.address3, c.address4};
        // A country other than 0 changes the address layout: the third line takes the whole
        // formatted address, and the fourth is not bound at all. With 0 the four lines are printed
        // as they are stored.
        int country = using_da0263() ? GetCountryInd(text(h.customer).c_str()) : 0;
        for (int i = 0; i < 4; ++i) {
            const std::string name = "ord_address_" + std::to_string(i + 1);
            if (country != 0 && i == 2) {
                char formatted[TAX_ADDRESS] = {};
                TaxFormatAddress(country, h.address1, h.address2, h.address3, h.address4, h.address5, formatted);
                bind(name.c_str(), std::string(rtrim(formatted)));
            } else if (!(country != 0 && i == 3)) {
                bind(name.c_str(), std::string(rtrim(field_text(ord[i], sizeof h.address2))));
            }
        }
        // The second address belongs to the invoice account, so its country is looked up again.
        // Without an invoice account the country of the order's customer stays in force.
        if (using_da0263() && !text(h.invoice_account).empty())
            country = GetCountryInd(text(h.invoice_account).c_str());
        for (int i = 0; i < 4; ++i) {
            const std::string name = "cust_address_" + std::to_string(i + 1);
            if (country != 0 && i == 2) {
                char formatted[TAX_ADDRESS] = {};
                TaxFormatAddress(country, c.name, c.address1, c.address2, c.address3, c.address4, formatted);
                bind(name.c_str(), std::string(rtrim(formatted)));
            } else if (!(country != 0 && i == 3)) {
                bind(name.c_str(), std::string(rtrim(field_text(cust[i], sizeof c.address1))));
            }
        }
        if (using_da0820()) {
            bind("ord_postcode", text(run.header_x.postcode));
            bind("cust_postcode", text(c.postcode));
        }
        bind("date_received", text(h.date_received));
        bind("date_required", text(h.date_required));
        bind("territory", text(h.territory));
        bind("ind_class", text(h.industry_class));
        bind("region", text(h.grid_code));
        bind("currcode", currency_code(run));
        if (using_da0659()) bind("alt_currcode", alt_currency_code());
        bind("spool_date", date);
        bind("spool_time", time_text);
        bind("date_promised", text(h.date_promised));
        if (using_da0399())
            bind("vatregno", std::string(rtrim(field_text(reinterpret_cast<const char*>(&c) + 691, 16))));
        if (run.distribution) {
            const opack_statement& st = run.statement;
            bind("statement_reference", st.reference);
            bind("statement_cust_name", st.name);
            for (int i = 0; i < 4; ++i) bind(("statement_address" + std::to_string(i + 1)).c_str(), st.address[i]);
            bind("statement_postcode", st.postcode);
        }
    } else {
        bind("continued_msg_1", fmsg("continued"));
        bind("continued_msg_2", fmsg("continued"));
        bind("date_received", text(h.date_received));
        bind("date_required", text(h.date_required));
        bind("territory", text(h.territory));
        bind("ind_class", text(h.industry_class));
        bind("region", text(h.grid_code));
        bind("order_number", text(h.order_number));
        bind("date_promised", text(h.date_promised));
    }
    char key[OPHEAD_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%-10.10s", h.order_number);
    // The header's result is not acted on: a header that asked for a new page would call itself
    // again.
    if (charges_on())
        later()->charge_lines(HEAD_FORM, "print_header_1", run.charge_classes, key, run.charge_state, n, "");
    else
        printout("print_header_1", n);
}

// ---------------------------------------------------------------- export rows

void put_text(char* row, int offset, int width, std::string_view value) {
    // Copies at most width bytes and adds no terminating zero. The rest of the column keeps what
    // the row was cleared to, so a short value is followed by zeros and a long one cannot run into
    // the next column.
    const size_t n = std::min(value.size(), static_cast<size_t>(width));
    std::memcpy(row + offset, value.data(), n);
}

// Logs a failed export write with the order and the status; the order
// still prints.
void export_write(opack_run& run, int handle, const char* row, int length) {
    if (AWrite(handle, row, length, 0) >= 0) return;
    printlog(fmsg("export_write_failed", text(run.header.order_number), errcode));
}

void write_export_header(opack_run& run) {
    const ophead_row& h = run.header;
    char row[OPACK_EXPORT_HEADER] = {};
    put_text(row, 0, 12, text(h.order_number));
    // INVOICE and GROUP choose their own account; any other choice, a blank one included, exports
    // the statement account.
    const std::string choice(rtrim(run.export_account));
    const std::string account = choice == "INVOICE" ? text(h.invoice_account)
                                : choice == "GROUP" ? text(h.group_reference)
                                                    : text(h.statement_account);
    put_text(row, 22, 10, account);
    put_text(row, 32, 10, text(h.customer));
    // One byte of the export settings row picks the source of the address: C reads the customer's
    // record, O takes the lines of the order. With another value, or when the customer is not
    // found, the address columns stay zero bytes.
    const char type = run.export_row[896];
    if (type == 'C') {
        slcust_row c{};
        if (read_customer(run, text(h.customer).substr(0, 8), &c)) {
            put_text(row, 60, 34, text(c.name));
            put_text(row, 94, 34, text(c.address1));
            put_text(row, 128, 34, text(c.address2));
            put_text(row, 162, 34, text(c.address3));
            put_text(row, 196, 34, text(c.address4));
            put_text(row, 230, 10, rtrim(field_text(c.postcode)).substr(0, 10));
            put_text(row, 242, 34, rtrim(field_text(reinterpret_cast<const char*>(&c) + 190, 33)));
        }
    } else if (type == 'O') {
        put_text(row, 60, 34, text(h.address1));
        put_text(row, 94, 34, text(h.address2));
        put_text(row, 128, 34, text(h.address3));
        put_text(row, 162, 34, text(h.address4));
        put_text(row, 196, 34, text(h.address5));
    }
    put_text(row, 276, 12, text(h.date_entered));
    put_text(row, 288, 22, text(h.customer_order));
    put_text(row, 310, 12, text(h.date_required));
    put_text(row, 322, 10, text(h.date_received));
    put_text(row, 332, 11, text(h.carrier));
    const double zero = 0.0;
    // The two amounts are written as 8-byte doubles side by side at 443 and 451, copied as bytes
    // because neither offset is aligned for a double.
    std::memcpy(row + 443, &zero, sizeof zero);
    std::memcpy(row + 451, &zero, sizeof zero);
    export_write(run, run.export_header, row, sizeof row);
}

void write_export_detail(opack_run& run, const opdet_row& l) {
    char row[OPACK_EXPORT_DETAIL] = {};
    char key[19];
    // The line key is padded with blanks to its full 18 characters, unlike the text columns, which
    // are followed by zeros. The array has one byte more for the terminator, and that byte is not
    // copied.
    std::snprintf(key, sizeof key, "%-*s", 18, text(l.line_key).c_str());
    std::memcpy(row, key, 18);
    put_text(row, 20, 4, text(l.warehouse));
    put_text(row, 24, 22, text(l.product));
    put_text(row, 46, 12, text(l.unit));
    put_text(row, 58, 42, text(l.long_description));
    put_text(row, 100, 12, text(run.header.date_required));
    // Quantities and prices go out as doubles in 8-byte steps from 112 to 136. They are the line's
    // allocated_qty, list_price, net_price and ordered_qty, not the converted figures that the
    // printed line may show.
    std::memcpy(row + 112, &l.allocated_qty, 8);
    std::memcpy(row + 120, &l.list_price, 8);
    std::memcpy(row + 128, &l.net_price, 8);
    std::memcpy(row + 136, &l.ordered_qty, 8);
    export_write(run, run.export_detail, row, sizeof row);
}

// ---------------------------------------------------------------- line texts

// The quantity and price texts of one line by unit mode.
struct line_texts {
    // Names with st_ hold figures in stock units and names with pr_ figures per pricing unit. A
    // text that the line's unit mode does not fill stays empty and prints as blank.
    // quantity_format goes on to the size grid, so that its cells get the same decimals as the
    // line.
    std::string order_quantity, quantity, orig_quantity, alloc_qty;
    std::string list_price, price, units, st_units;
    std::string st_quantity, st_list_price, st_price, st_orig_quantity, st_alloc_qty;
    std::string conv_fact, conv_op;
    std::string pr_list_price, pr_discount, pr_price;
    std::string discount;
    double quantity_value = 0;
    char quantity_format[16] = "%20.0f";
};

// The stock record of a stock product (stock control installed).
bool line_stock(const opack_run& run, const opdet_row& l, stock_row* stock) {
    *stock = stock_row{};
    // The record is cleared before any test, so a caller that ignores the result finds blank units
    // and not those of the line before. Only type P lines are looked up, by two characters of
    // warehouse and twenty of product.
    if (!run.stock_installed || run.stock < 0 || l.line_type[0] != 'P') return false;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", std::string(field_text(l.warehouse)).c_str(),
                  std::string(field_text(l.product)).c_str());
    return ARead(run.stock, DBI_EQUAL, key, 1, 0, stock, sizeof *stock) >= 0;
}

void make_line_texts(opack_run& run, const opdet_row& l, line_texts& t) {
    // Leaves all the texts empty, so a description line prints neither quantities nor prices.
    if (l.unit[0] == '*') return;  // descriptions only
    const char* P = run.order_price_format;
    if (run.pricing_unit) {
        t.pr_list_price = trimmed_number(P, l.price_list_price);
        t.pr_discount = trimmed_number(P, l.price_discount);
        t.pr_price = trimmed_number(P, l.price_net_price);
    }
    stock_row stock{};
    const bool stock_found = line_stock(run, l, &stock);
    std::string stock_unit;
    // The decimals stored on the line come first; when that character is blank, the stock record's
    // are used. The second element ends the single character as a string.
    char own_decimals[2] = {l.stock_qty_decs[0], '\0'};
    if (l.line_type[0] == 'P' && run.stock_installed) {
        stock_unit = text(l.unit).substr(0, 6);
        if ((own_decimals[0] == '\0' || own_decimals[0] == ' ') && stock_found) own_decimals[0] = stock.number_of_dp[0];
    } else if (run.services >= 0) {
        opserv_row service{};
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%s", text(l.product).c_str());
        if (ARead(run.services, DBI_EQUAL, key, 1, 0, &service, sizeof service) >= 0) stock_unit = text(service.unit);
    }
    char decimals_text[2] = {};
    // Two counts of decimals are worked out, one for the stock unit and one for the unit of the
    // line, as the two can differ: a line sold in whole boxes may be stocked in metres with two
    // decimals.
    const int st_dp = unit_decimals(run.multi_unit > 0, stock_unit.c_str(), decimals_text, own_decimals, run.qty_dp);
    const int line_dp =
        unit_decimals(run.multi_unit > 0, text(l.unit).c_str(), decimals_text, l.sell_qty_decs, run.qty_dp);
    char QS[16], QL[16];
    number_format(QS, st_dp);
    number_format(QL, line_dp);
    const char* Q = run.qty_format;
    const bool by_alloc = l.line_state[0] != 'B';

    // One of three modes applies. A negative multi_unit converts to the selling unit of the stock
    // record, provided it has a unit and a factor. A positive one uses the sell_ figures of the
    // line when its factor is neither 0 nor 1. All other lines print their stock figures directly.
    const double stock_factor = stock_found ? stock.selling_factor : 0;
    const bool selling = run.multi_unit < 0 && stock_found && stock.selling_units[0] != '\0' &&
                         stock.selling_units[0] != ' ' && stock_factor != 0;
    const bool multiple = !selling && run.multi_unit > 0 && l.unit_factor != 0 && l.unit_factor != 1;
    if (selling) {
        const double f = stock_factor;
        // Quantities are divided by the factor and prices multiplied by it, so that the value of
        // the line holds: 24 pieces at 1.50 with a factor of 12 print as 2 at 18.00.
        auto q = [&](double v) { return opack_selling_quantity(v, f, run.qty_dp); };
        const double shown = by_alloc && l.allocated_qty > 0 ? l.allocated_qty : l.ordered_qty;
        t.order_quantity = trimmed_number(Q, q(l.line_state[0] == 'B' ? l.ordered_qty : shown));
        t.quantity_value = q(l.ordered_qty);
        t.quantity = trimmed_number(Q, t.quantity_value);
        t.list_price = trimmed_number(P, l.list_price * f);
        t.price = trimmed_number(P, l.net_price * f);
        t.units = text(stock.selling_units);
        t.st_units = t.units;
        std::snprintf(t.quantity_format, sizeof t.quantity_format, "%s", Q);
    } else if (multiple) {
        // order_quantity shows what is allocated, if anything is, while quantity shows what was
        // ordered: with 10 ordered and 4 allocated they read 4 and 10. In line state B both show
        // the 10.
        const double shown = by_alloc && l.sell_allocated_qty > 0 ? l.sell_allocated_qty : l.sell_ordered_qty;
        t.order_quantity = trimmed_number(QL, l.line_state[0] == 'B' ? l.sell_ordered_qty : shown);
        t.quantity_value = l.sell_ordered_qty;
        t.quantity = trimmed_number(QL, l.sell_ordered_qty);
        t.list_price = trimmed_number(P, l.sell_list_price);
        t.price = trimmed_number(P, l.sell_net_price);
        t.units = text(l.unit);
        // The allocated quantity is printed only when it is neither zero nor the whole order, so a
        // fully allocated line does not repeat its quantity.
        if (l.allocated_qty != 0 && l.allocated_qty != l.ordered_qty) {
            t.alloc_qty = trimmed_number(QL, l.sell_allocated_qty);
            t.st_alloc_qty = trimmed_number(QS, l.allocated_qty);
        }
        t.st_quantity = trimmed_number(QS, l.ordered_qty);
        t.st_list_price = trimmed_number(P, l.list_price);
        t.st_price = trimmed_number(P, l.net_price);
        t.conv_fact = format_double("%20.6f", l.unit_factor);
        t.conv_op = text(l.unit_operator);
        t.st_units = stock_unit;
        std::snprintf(t.quantity_format, sizeof t.quantity_format, "%s", QL);
    } else {
        const double shown = by_alloc && l.allocated_qty > 0 ? l.allocated_qty : l.ordered_qty;
        t.order_quantity = trimmed_number(QS, l.line_state[0] == 'B' ? l.ordered_qty : shown);
        t.quantity_value = l.ordered_qty;
        t.quantity = trimmed_number(QS, l.ordered_qty);
        t.list_price = trimmed_number(P, l.list_price);
        t.price = trimmed_number(P, l.net_price);
        t.units = text(l.unit);
        t.alloc_qty = trimmed_number(QS, l.allocated_qty);
        // Without conversion the stock-unit fields repeat the line's own texts, so a form that
        // prints those fields has no gaps.
        if (run.no_conversion) {
            t.st_quantity = t.quantity;
            t.st_list_price = t.list_price;
            t.st_price = t.price;
            if (l.allocated_qty != 0 && l.allocated_qty != l.ordered_qty) t.st_alloc_qty = t.alloc_qty;
        }
        t.st_units = stock_unit;
        std::snprintf(t.quantity_format, sizeof t.quantity_format, "%s", QS);
    }
    // The original quantity is the quantity first ordered, kept beside the
    // selling-unit quantities.
    const double original = l.bundle_qty;
    // Zero or less leaves the original quantity blank. The quantity is divided by the factor in
    // selling mode only; in the multiple mode it is printed as stored, with the decimals of the
    // line's unit.
    if (original > 0) {
        if (selling) t.orig_quantity = trimmed_number(Q, opack_selling_quantity(original, stock_factor, run.qty_dp));
        else if (multiple) t.orig_quantity = trimmed_number(QL, original);
        else t.orig_quantity = trimmed_number(QS, original);
        if (multiple || run.no_conversion) t.st_orig_quantity = trimmed_number(QS, original);
    }
    t.discount = opack_discount_text(l, run.local_dp);
}

// ---------------------------------------------------------------- bundle money texts

// The money texts of a line: what a bundle head prints in place of its
// own under DA0861.
struct money_texts {
    std::string value, list_price, price, discount;
    std::string st_list_price, st_price;
    std::string pr_list_price, pr_discount, pr_price;
};

// The values are matched to the members by position. All of them are strings, so a changed order
// would still compile and put prices under the wrong names.
money_texts opack_money_texts_save(const line_texts& t, const std::string& value) {
    return {value, t.list_price, t.price, t.discount, t.st_list_price, t.st_price, t.pr_list_price, t.pr_discount,
            t.pr_price};
}

// Puts back the money texts only; quantities and units keep what make_line_texts worked out for
// the head.
void opack_money_texts_restore(const money_texts& m, line_texts& t, std::string& value) {
    value = m.value;
    t.list_price = m.list_price;
    t.price = m.price;
    t.discount = m.discount;
    t.st_list_price = m.st_list_price;
    t.st_price = m.st_price;
    t.pr_list_price = m.pr_list_price;
    t.pr_discount = m.pr_discount;
    t.pr_price = m.pr_price;
}

// The decimals of one of the run's "%20.Nf" formats.
int format_decimals(const char* format) {
    // "%20.3f" gives 3. A format without a point, or with a number outside 0 to 9 behind it, gives
    // 2.
    const char* dot = std::strchr(format, '.');
    const int d = dot ? std::atoi(dot + 1) : 2;
    return d < 0 || d > 9 ? 2 : d;
}

// The money texts of a bundle head worked out from its components (flags
// 0x10: the ordered quantities) into kept: their value, the list and net
// prices per unit of the head and the discount. The texts a layout mode
// leaves blank stay blank. The value discount of the order prints on its
// own line, so it is not spread over the components here.
void order_multiple_vat_check(opack_run& run, int flags, int handle, const ophead_row& header, const opdet_row& line,
                              money_texts& kept) {
    const auto key = [](const char* name) { return std::string(rtrim(syskey_get(name, "00"))); };
    line_tax_flags tax;
    tax.settlement_on = key("OPSMTDISC") == "YES" ? -1 : 0;
    // CESETTDISC decides when the key exists, else OPVATCALC. Either switches the flag on unless
    // it reads NO, so a blank key counts as on. The split flag below works the other way: blank
    // counts as off.
    tax.settlement_off = (syskey_exists("CESETTDISC") ? key("CESETTDISC") != "NO" : key("OPVATCALC") != "NO") ? -1 : 0;
    tax.split_on = !key("OPSPLITVAT").empty() && key("OPSPLITVAT") != "NO" ? -1 : 0;
    // The line belongs to the caller and is const here, so a copy is handed to the calculation.
    opdet_row kit = line;
    invp_bundle_block block;
    order_bundle_values(header, kit, flags, handle, format_decimals(run.value_format), tax, 0, block);
    const char* P = run.order_price_format;
    kept.value = trimmed_number(run.value_format, block.net);
    // list net and discounted net per unit of the line and per stock unit
    kept.list_price = trimmed_number(P, block.price_tr[0]);
    kept.price = trimmed_number(P, block.price_tr[2]);
    // An empty stock-unit text means that the unit mode does not print it. Only texts already
    // filled are replaced, which keeps the layout of the head like that of other lines.
    if (!kept.st_list_price.empty()) kept.st_list_price = trimmed_number(P, block.price_st[0]);
    if (!kept.st_price.empty()) kept.st_price = trimmed_number(P, block.price_st[2]);
    if (run.pricing_unit) {
        kept.pr_list_price = trimmed_number(P, block.price_st[0]);
        kept.pr_price = trimmed_number(P, block.price_st[2]);
        // The discount is the gap between list and net price: 10.00 and 8.50 give 1.50.
        kept.pr_discount = trimmed_number(P, block.price_st[0] - block.price_st[2]);
    }
    // A zero discount clears the text. This also removes a "free of charge" that the head got from
    // its own zero price, although its components have a value.
    kept.discount = block.discount != 0 ? trimmed_number(P, block.discount) : std::string();
}

// ---------------------------------------------------------------- comments and texts

void print_comment(opack_run& run, const opdet_row& l) {
    const std::string wh = text(l.warehouse);
    // Comment lines of these warehouses are not printed, and leave without touching the page.
    if (wh == "dx" || wh == "dd" || ship_ds_pseudo_wh(wh.c_str())) return;
    const std::string shortd(field_text(l.description));
    std::string comment;
    // The description starts with the ten characters "Back order", and the ten behind them are
    // passed to the message. The length is tested first because substr throws when its start lies
    // beyond the end.
    if (shortd.compare(0, 10, "Back order") == 0) {
        comment = fmsg("back_order_to_follow", std::string(trim(shortd.size() > 10 ? shortd.substr(10, 10) : "")));
        comment = comment.substr(0, 40);
    } else if (text(l.tran_code1) == "Fully back") {
        comment = fmsg("prod_full_backord", text(l.tran_code2), text(l.product), text(l.description),
                       text(l.rate_code));
        comment = comment.substr(0, 40);
    } else {
        comment = text(l.long_description);
    }
    print_lines_block(run, "comment_line", {{"comment", comment}});
}

// The document texts of the order or of a line, each printed as field
// name of "comment_line".
void print_texts(opack_run& run, order_text_source source, const char* key_text, const char* name) {
    // Each piece of text is printed as a block of its own, so a long text can run on over a page
    // end without earlier pieces being printed again.
    order_texts_walk(source, key_text,
                     [&](const std::string& body) { print_lines_block(run, "comment_line", {{name, body}}); });
}

// The size grid knows only a plain callback with a context pointer; print_line passes the run as
// that pointer, and it has to be the same type here.
void grid_page_break(void* context) { turn_page(*static_cast<opack_run*>(context)); }

void print_tech_pages(opack_run& run, const opdet_row& l) {
    char key[24];
    // The precision in the format bounds the reading, as the row fields need not end in a zero.
    std::snprintf(key, sizeof key, "%2.2s%20.20s", l.warehouse, l.product);
    const char* block = l.line_type[0] == 'B' || l.line_type[0] == 'b' ? "detail_line_bh"
                        : bundle_component(l)                          ? "detail_line_bd"
                                                                       : "detail_line";
    // TECH_PRINT_MORE means that pages are left over: the page is turned and the same call made
    // again. The form is selected on each round because the turn leaves the header form in place.
    // The guard ends the loop should the result never change.
    for (int guard = 0; guard < 10000; ++guard) {
        useprint(LINES_FORM);
        const int result = tech_print(key, run.page_list, block);
        if (result != TECH_PRINT_MORE) {
            // A page filled by the last technical page is not turned here. The next line or the
            // value discount turns it before printing, so no turn is made before it is known that
            // one of them follows.
            run.page_break_pending = printerr == -1;
            return;
        }
        turn_page(run);
    }
}

// ---------------------------------------------------------------- one line

void distribution_units(opack_run& run, const opdet_row& l, fields& f) {
    stock_row stock{};
    line_stock(run, l, &stock);
    const bool service = l.line_type[0] == 'S';
    if (l.unit[0] != '*') {
        // Works on a copy with the quantities set to zero, so that the conversion gives the
        // figures of this line alone; they are then added to the order's five unit totals. Using
        // run.units itself would carry one line's figures into the next.
        unit_block block = run.units;
        for (double& q : block.quantities) q = 0;
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", std::string(field_text(l.warehouse)).c_str(),
                      std::string(field_text(l.product)).c_str());
        char order[OPHEAD_KEY_SIZE] = {};
        std::snprintf(order, sizeof order, "%-10.10s", run.header.order_number);
        const errcode_kept kept;
        // A service has no stock record, so it is converted with an empty stock key.
        unit_conv_list(text(l.unit).c_str(), l.sell_ordered_qty, run.qty_dp, service ? "" : key, block, order, 0);
        for (int i = 0; i < 5; ++i) run.totals.units[i] += block.quantities[i];
    }
    f.push_back({"despatch_unit", text(stock.despatch_units)});
    f.push_back({"sell_unit", text(stock.selling_units)});
}

void bind_ean(const opdet_row& l, int* n) {
    const std::string warehouse = text(l.warehouse), product = text(l.product);
    // Services load six fields, products and type b heads the full set, and other lines none. The
    // counter moves on with what is bound, so this has to run after the fields of the list.
    if (l.line_type[0] == 'S') ean_load_fields(n, 6, warehouse.c_str(), product.c_str());
    else if (l.line_type[0] == 'P' || l.line_type[0] == 'b') ean_load_all_fields(n, warehouse.c_str(), product.c_str());
}

// The detail fields of a line, in the order they are bound.
fields line_fields(opack_run& run, const opdet_row& l, const line_texts& t, const std::string& value) {
    const ophead_row& h = run.header;
    fields f;
    // Values are added even when empty, apart from the fields that belong to a project or setting
    // and the customer's own product texts.
    auto add = [&](const char* name, const std::string& v) { f.push_back({name, v}); };
    add("warehouse", text(l.warehouse));
    add("product", text(l.product));
    add("description", text(l.long_description));
    add("short_desc", text(l.description));
    add("value", value);
    add("value_alt", alt_amount(value));
    add("pgroupa", text(l.product_group1));
    add("pgroupb", text(l.product_group2));
    add("pgroupc", text(l.product_group3));
    if (using_da0431() || using_da0399()) {
        const char* codes[3] = {l.tran_code1, l.tran_code2, l.tran_code3};
        const char* types[3] = {"011", "012", "013"};
        for (int i = 0; i < 3; ++i) {
            const std::string code(rtrim(field_text(codes[i], 11)));
            f.push_back({"analysis_" + std::to_string(i + 1) + "_desc",
                         std::string(rtrim(narr_code_desc(types[i], code.c_str())))});
            f.push_back({"analysis_code_" + std::to_string(i + 1), code});
        }
    }
    // The unit's names in the print language.
    char unit_short[21] = {}, unit_long[41] = {};
    // The unit's names are looked up only when a print language applies. The company's language
    // goes before the language of the order.
    if (run.company_language[0] || run.customer_language) {
        char language[11] = {};
        field_set(language, run.company_language[0] ? std::string_view(run.company_language) : field_text(h.language));
        const errcode_kept kept;
        st_foreign_desc("dd", text(l.unit).c_str(), language, unit_short, unit_long, FDESC_LOOKUP, 0);
    }
    // A description line has no unit text of its own, so its '*' is passed on to the form.
    add("units", t.units.empty() && l.unit[0] == '*' ? text(l.unit) : t.units);
    add("short_for_unit", unit_short);
    add("long_for_unit", unit_long);
    add("orig_quantity", t.orig_quantity);
    add("order_quantity", t.order_quantity);
    add("quantity", t.quantity);
    add("alloc_qty", t.alloc_qty);
    add("list_price", t.list_price);
    add("list_price_alt", alt_amount(t.list_price));
    add("discount", t.discount);
    add("discount_alt", alt_amount(t.discount));
    add("price", t.price);
    add("price_alt", alt_amount(t.price));
    if (run.pricing_unit) {
        add("pricing_unit", text(l.price_unit));
        add("pricing_unit_desc", std::string(rtrim(unit_description(1, text(l.price_unit).c_str()))));
        add("pr_list_price", t.pr_list_price);
        add("pr_list_price_alt", alt_amount(t.pr_list_price));
        add("pr_discount", t.pr_discount);
        add("pr_discount_alt", alt_amount(t.pr_discount));
        add("pr_price", t.pr_price);
        add("pr_price_alt", alt_amount(t.pr_price));
    }
    add("conv_fact", t.conv_fact);
    add("conv_op", t.conv_op);
    add("st_orig_quantity", t.st_orig_quantity);
    add("st_quantity", t.st_quantity);
    add("st_alloc_qty", t.st_alloc_qty);
    add("st_list_price", t.st_list_price);
    add("st_list_price_alt", alt_amount(t.st_list_price));
    add("st_price", t.st_price);
    add("st_price_alt", alt_amount(t.st_price));
    // The unit stands beside the quantity in stock units: without one it
    // would be a line of its own saying nothing.
    add("st_units", l.unit[0] == '*' || t.st_quantity.empty() ? std::string() : t.st_units);
    if (run.distribution) distribution_units(run, l, f);
    // The product's description in the order language.
    char language[11] = {};
    field_set(language, field_text(h.language));
    char foreign_short[21] = {}, foreign_long[41] = {};
    {
        const errcode_kept kept;
        st_foreign_desc(text(l.warehouse).c_str(), text(l.product).c_str(), language, foreign_short, foreign_long,
                        FDESC_LOOKUP, 0);
    }
    add("fdescription", foreign_long);
    add("fshort_desc", foreign_short);
    char cu_product[21] = {}, cu_description[21] = {}, cu_long[41] = {};
    {
        const errcode_kept kept;
        // The row found stays locked (file 68, slot 2): released at once.
        if (op_cust_prod_info(text(l.product).c_str(), text(h.customer).c_str(), cu_product, cu_description, cu_long))
            FileUnlock(68, 2);
    }
    // These three are added only when the customer has product texts of his own; otherwise the
    // fields are not bound at all.
    if (cu_product[0]) add("cu_product", cu_product);
    if (cu_description[0]) add("cu_description", cu_description);
    if (cu_long[0]) add("cu_ldescription", cu_long);
    add("crsd", syskey_yes("OPSHIPDATE", "00") ? text(l.ship_date) : std::string());
    if (syskey_yes("OPPOBACK", "00")) {
        optopo_row link{};
        char key[OPDET_KEY_SIZE] = {};
        // Fourteen characters of the line key find the purchase link. The date is bound blank when
        // there is no link or POSHIPDATE is off.
        std::snprintf(key, sizeof key, "%-14.14s", l.line_key);
        const errcode_kept kept;
        const bool linked = b2b_link_read_key(key, 1, &link) != 0;
        add("ssd", linked && syskey_yes("POSHIPDATE", "00") ? text(link.ship_date) : std::string());
    }
    if (run.original_order) {
        const std::string key = text(l.line_key);
        // The line number is what follows the ten characters of the order number: "0000012345"
        // followed by "20" gives "20". The min keeps substr from throwing on a shorter key.
        add("line_no", std::string(trim(key.substr(std::min<size_t>(10, key.size())))));
    }
    if (using_da0277()) {
        std::vector<std::pair<std::string, std::string>> sections;
        if (later() && later()->section_fields) later()->section_fields(&h, &l, &sections);
        // Without section data the nine names are still bound, as blanks, so the form gets the
        // same fields either way.
        if (sections.empty())
            for (const char* name : {"section", "sect_desc1", "sect_desc2", "sect_desc3", "sect_desc4", "sect_status",
                                     "sect_prom", "sect_due", "sect_ship"})
                sections.push_back({name, ""});
        for (const auto& [name, v] : sections) f.push_back({name, v});
    }
    add("tranco1", text(l.tran_code1));
    add("tranco2", text(l.tran_code2));
    add("tranco3", text(l.tran_code3));
    return f;
}

// The contract fields of the line (contract billing), element 1.
void bind_contract(const opdet_x& x, int* n) {
    // Continues the numbering of the line's fields and adds nothing when contract billing is not
    // in use.
    if (!using_rb()) return;
    usefield_text(++*n, "contract_number", 1, text(x.contract_number));
    usefield_text(++*n, "coverage_group", 1, text(x.coverage_group));
    usefield_text(++*n, "system_number", 1, text(x.system_number));
    usefield_text(++*n, "main_component", 1, text(x.main_component));
    usefield_text(++*n, "model_number", 1, text(x.model_number));
}

void print_detail(opack_run& run, const opdet_row& l, const opdet_x& lx, const fields& f) {
    const bool head = l.line_type[0] == 'B' || l.line_type[0] == 'b';
    // Heads of either bundle type share one block, components have their own, and the remaining
    // lines use "detail". The head is tested first, so a head that also carries a link is still
    // printed as a head.
    const char* block = head ? "bundle_head" : bundle_component(l) ? "bundle_detail" : "detail";
    char key[OPDET_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%.14s", l.line_key);
    // This loop does the work of print_lines_block, which cannot be used here because the EAN and
    // contract fields are bound directly and are not in the list. A page turn clears the bound
    // fields, so the second try binds them all again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        useprint(LINES_FORM);
        print_clear_fields();
        int n = 0;
        for (const print_pair& p : f) usefield_text(++n, p.name, 0, p.value);
        bind_ean(l, &n);
        bind_contract(lx, &n);
        const int status = charges_on() ? later()->charge_lines(LINES_FORM, block, run.charge_classes, key,
                                                                 run.charge_state, n, "")
                                        : printout(block, n);
        if (status != -1) return;
        turn_page(run);
    }
}

void print_line(opack_run& run, const opdet_row& l, const opdet_x& lx, const char* summary_key) {
    // A turn left over by technical pages is made before anything of this line is printed. The
    // flag is cleared first so that the page is turned once.
    if (run.page_break_pending) {
        run.page_break_pending = false;
        turn_page(run);
    }
    run.totals.weight += value_unless_b_line(&l, l.unit_weight * l.ordered_qty);
    // A comment has been counted for weight but leaves before the value and quantity totals.
    if (l.line_type[0] == 'C') {
        print_comment(run, l);
        return;
    }
    const double line_value = value_unless_b_line(&l, l.net_value);
    // Two totals grow together: run.totals starts afresh with each order, while run.run_total is
    // not reset by this code and carries on over the orders of the run.
    run.totals.value += line_value;
    run.run_total += line_value;
    line_texts t;
    make_line_texts(run, l, t);
    // A component of a set priced on its bundle line shows what goes with
    // the set, not a price of its own (nor "Free of charge").
    if (l.bundle_link[0] == 'B') {
        // Cleared after make_line_texts, which would have filled the prices, and before
        // line_fields, so that the alternative-currency texts made from them stay blank too.
        for (std::string* price : {&t.list_price, &t.price, &t.st_list_price, &t.st_price, &t.pr_list_price,
                                   &t.pr_price, &t.pr_discount, &t.discount})
            price->clear();
    }
    // The total adds the printed text, not the stored quantity, so it agrees with what a reader
    // adds up: two lines of 1.4 printed without decimals count as 1 each and give 2, not 3.
    run.totals.quantity += t.quantity.empty() ? 0 : std::atof(t.quantity.c_str());
    // A type b head and the components of a set priced on its bundle line print no value. For such
    // a head the DA0861 step below can still fill it in.
    const bool no_value = l.line_type[0] == 'b' || l.bundle_link[0] == 'B';
    std::string value = no_value ? std::string() : trimmed_number(run.value_format, l.net_value);
    // A kit priced from its components (DA0861) prints what they come to.
    if (l.line_type[0] == 'b' && l.unit[0] != '*' && using_da0861()) {
        // The texts are saved first because the calculation looks at which of them are blank; they
        // have to be those of the finished line.
        money_texts kept = opack_money_texts_save(t, value);
        order_multiple_vat_check(run, 0x10, run.lines, run.header, l, kept);
        opack_money_texts_restore(kept, t, value);
    }
    // The list is built once, after the last change to the texts, and serves both tries of
    // print_detail.
    const fields f = line_fields(run, l, t, value);
    print_detail(run, l, lx, f);
    if (using_da0720()) {
        char key[OPDET_KEY_SIZE] = {};
        std::snprintf(key, sizeof key, "%-14.14s", l.line_key);
        print_texts(run, ORDER_LINE_TEXTS, key, "extra_text");
    }
    if (charges_on()) {
        char key[OPDET_KEY_SIZE] = {};
        std::snprintf(key, sizeof key, "%.14s", l.line_key);
        // The empty block name and mode D print the charges that belong to the line just printed.
        // The result -1 turns the page and calls again with the same charge state; any other
        // result ends the loop, and the guard limits it to 1000 rounds.
        for (int guard = 0; guard < 1000; ++guard) {
            useprint(LINES_FORM);
            if (later()->charge_lines(LINES_FORM, "", run.charge_classes, key, run.charge_state, 0, "D") != -1) break;
            turn_page(run);
        }
    }
    // Only summary rows have a key. The grid is shared, so it is given this line's quantity format
    // each time, and it turns pages through the callback with the run as context.
    if (summary_key) {
        sizecol_grid* grid = opack_sizecol_grid();
        std::snprintf(grid->quantity_format, sizeof grid->quantity_format, "%s", t.quantity_format);
        useprint(LINES_FORM);
        sizecol_grid_print(grid, summary_key, grid_page_break, &run);
    }
    // Technical pages come last because they can leave a page break pending, which would otherwise
    // fall between the line and its own texts, charges or grid.
    if (run.stock_installed && run.page_list[0]) print_tech_pages(run, l);
}

// ---------------------------------------------------------------- discount and total

void print_value_discount(opack_run& run) {
    const double discount = run.header.order_discount;
    // An order without a value discount leaves before the pending page break is looked at, so no
    // page is turned for it.
    if (discount == 0) return;
    if (run.page_break_pending) {
        run.page_break_pending = false;
        turn_page(run);
    }
    // The discount is stored negative; it prints as the amount taken off.
    const std::string shown = trimmed_number(run.value_format, -discount);
    char key[OPHEAD_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%-10.10s", run.header.order_number);
    // With charge lines on, the discount is printed by the service in mode S under an empty block
    // name; otherwise it is a message in a block of its own.
    if (charges_on())
        print_lines_block(run, "", {}, key, "S");
    else
        print_lines_block(run, "value_discount", {{"discount_msg", fmsg("order_value_discount", shown)}});
    // The stored discount is negative, so adding it lowers the totals: 200.00 with -25.00 becomes
    // 175.00. The total line is printed from this sum, so this has to come first.
    run.totals.value += discount;
    run.run_total += discount;
}

void print_total(opack_run& run) {
    const opack_totals& t = run.totals;
    scrollcr("detail");
    std::string date, time_text;
    spool_stamp(&date, &time_text);
    const std::string total = trimmed_number(run.value_format, t.value);
    char qty[64];
    // The total quantity uses the decimals of the run and not of a line, as lines with different
    // units are added together. The clamp keeps the count between 0 and 9, which bounds the
    // decimals printed.
    std::snprintf(qty, sizeof qty, "%20.*f", std::clamp(run.qty_dp, 0, 9), t.quantity);
    fields f = {{"total_value", total},
                {"total_value_alt", alt_amount(total)},
                {"page_count", std::to_string(run.page)},
                {"total_qty", std::string(trim(qty))},
                {"spool_date", date},
                {"spool_time", time_text},
                {"currcode", currency_code(run)}};
    if (using_da0659()) f.push_back({"alt_currcode", alt_currency_code()});
    if (run.distribution) {
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i + 1);
            const std::string unit(rtrim(field_text(run.units.units[i])));
            char q[64] = "";
            const int decimals = std::clamp(run.units.decimals[i], 0, 9);
            // A unit without a name leaves its quantity blank as well. The figure is rounded
            // before it is formatted, so pellround decides how a half is rounded and not printf.
            if (!unit.empty()) std::snprintf(q, sizeof q, "%-20.*f", decimals, pellround(t.units[i], decimals));
            f.push_back({"distribution_unit_" + n, unit});
            f.push_back({"distribtn_unit_qty_" + n, std::string(rtrim(q))});
        }
        f.push_back({"total_weight", std::string(rtrim(format_double("%-20.5f", t.weight)))});
    }
    char key[OPHEAD_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%-10.10s", run.header.order_number);
    // The empty mode sends the total through the charge lines when they are on; a null mode would
    // bypass them.
    print_lines_block(run, "total_line", f, key, "");
}

}  // namespace

// A negative discount is an amount and prints without its sign, so -2.5 with two decimals reads
// 2.50. Zero with a zero net price is free of charge. Zero with differing list and net prices
// prints a percentage. A positive discount, or equal prices other than zero, gives an empty text.
std::string opack_discount_text(const opdet_row& l, int decimals) {
    std::string t;
    if (l.discount < 0) {
        t = encnum(-l.discount, decimals);
    } else if (l.discount == 0 && l.net_price == 0) {
        t = fmsg("free_of_charge");
    } else if (l.discount == 0 && l.list_price != l.net_price) {
        if (l.discount_type[0] == 'Y' && l.list_price != 0) {
            // A list price of 20 and a net price of 15 give 25. The list price is tested above
            // because it is the divisor.
            t = encnum(pellround((l.list_price - l.net_price) * 100 / l.list_price, decimals), decimals);
        } else {
            char pct[21] = {};
            oi_discount_pct(pct, l.list_price, l.net_price, 0);
            t = std::string(trim(pct));
        }
    }
    return t.substr(0, 80);
}

double opack_selling_quantity(double quantity, double factor, int decimals) {
    // A factor of 0 gives 0 instead of a division by zero. Otherwise 30 with a factor of 12 gives
    // 2.5, which roundup then brings to the given number of decimals.
    if (factor == 0) return 0;
    return roundup(quantity / factor, decimals);
}

void opack_print_order(opack_run& run) {
    const ophead_row& h = run.header;
    // The customer reads the pages of his own acknowledgement.
    run.page = 0;
    // The page count, flags, totals and charge state are set back for each order. Without this an
    // order would start on a continuation header or carry the totals of the one before.
    run.first_page = true;
    run.page_break_pending = false;
    run.totals = opack_totals{};
    std::memset(run.charge_state, 0, sizeof run.charge_state);
    // Has to come before the header, which prints the customer and references settled here.
    document_customer(run);
    page_header(run);
    if (run.exported) write_export_header(run);

    char order[OPHEAD_KEY_SIZE] = {};
    std::snprintf(order, sizeof order, "%-10.10s", h.order_number);
    // stock.m is open for this order's lines only.
    dbi_handle stock;
    if (run.stock_installed) {
        char path[512];
        buildpath(path, "STFILESDD", "stock.m");
        if (AOpen(path, nullptr, 0, stock.out(), 0, 0) < 0) stock.reset();
    }
    run.stock = stock.get();
    // Has to come before the lines are walked: the walk uses the grid for its summary rows, and
    // opack_sizecol_member tells which lines those rows already cover.
    opack_sizecol_build(run.lines, run.stock, order);

    const dbi_handle history(order_line_history_open(!run.original_order));
    // Order texts stand between the header and the first line, so they are printed before the walk
    // starts.
    if (using_da0720()) print_texts(run, ORDER_TEXTS, order, "header_text");

    sizecol_grid* grid = opack_sizecol_grid();
    const opack_origin_services* origin = opack_origin();
    // The acknowledgement of an original order takes its lines from the
    // origin's combination in place of the line source.
    const bool combined = run.original_order && origin && origin->line_combine;
    order_line_walk walk;
    walk.order = order;
    walk.grid = grid;
    walk.lines = run.lines;
    walk.history = history.get();
    // A summary row stands for several lines and is exported and printed as one, with the key that
    // makes print_line add its size grid.
    walk.summary_row = [&run](opdet_row& l, opdet_x& lx, const char* summary_key) {
        if (run.exported) write_export_detail(run, l);
        print_line(run, l, lx, summary_key);
    };
    // In the combined case no line callback is set; the ordinary lines come from the loop after
    // the walk, so setting it as well could print lines twice.
    if (!combined)
        walk.line = [&run](opdet_row& l, opdet_x& lx) {
            // A member line is already part of a summary row; printing it here would count its
            // value and quantity twice in the totals.
            if (opack_sizecol_member(l.line_key)) return true;
            // Comment lines are printed but not exported.
            if (run.exported && l.line_type[0] != 'C') write_export_detail(run, l);
            print_line(run, l, lx, nullptr);
            return true;
        };
    opdet_row l{};
    opdet_x lx{};
    order_lines_walk(walk, l, lx);
    if (combined) {
        // The position starts at 0 and is handed back by address on each call; the service ends
        // the loop by returning false. Members of summary rows are passed over as in the walk.
        int position = 0;
        while (origin->line_combine(&h, &position, &l, &lx)) {
            if (opack_sizecol_member(l.line_key)) continue;
            if (run.exported && l.line_type[0] != 'C') write_export_detail(run, l);
            print_line(run, l, lx, nullptr);
        }
    }
    stock.reset();
    // The handle number means nothing once the file is closed. With -1 line_stock reports no
    // record instead of reading through it.
    run.stock = -1;
    sizecol_grid_drop(grid);
    // The discount changes the order's value, so it has to be printed and added before the total
    // line.
    print_value_discount(run);
    print_total(run);
}
